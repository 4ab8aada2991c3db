# What an install carries besides the programs (AppStream metadata, the
# copyright file, the changelog), and the Debian package that CPack makes
# of it: scripts/package runs `cpack -G DEB` in a Release build.

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${packaging_dir}/changelog ${packaging_dir}/orvanta.metainfo.xml.in)

set(ORVANTA_MAINTAINER "Orvanta maintainers <maintainers@orvanta.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(ORVANTA_APPSTREAM_ID org.orvanta.orvanta)

configure_file(${packaging_dir}/orvanta.metainfo.xml.in
               ${packaging_out}/${ORVANTA_APPSTREAM_ID}.metainfo.xml @ONLY)

# Debian wants the changelog at the highest compression, without a stored
# name or time stamp so that the same text always gives the same bytes.
find_program(ORVANTA_GZIP gzip REQUIRED)
execute_process(COMMAND ${ORVANTA_GZIP} -9 -n -c
                INPUT_FILE ${packaging_dir}/changelog
                OUTPUT_FILE ${packaging_out}/changelog.gz
                RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip of packaging/changelog failed: ${gzip_result}")
endif()

install(FILES ${packaging_out}/${ORVANTA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta)

# One source, a package for each Debian release it is built on: the
# version carries the release (1.0+deb12, 1.0+deb13), so the builds differ
# by name and an upgrade of the system replaces the one with the other.
set(ORVANTA_PACKAGE_VERSION ${PROJECT_VERSION})
if(EXISTS /etc/os-release)
  file(STRINGS /etc/os-release os_release REGEX "^(ID|VERSION_ID)=")
  if("ID=debian" IN_LIST os_release AND os_release MATCHES "VERSION_ID=\"?([0-9]+)")
    set(ORVANTA_PACKAGE_VERSION ${PROJECT_VERSION}+deb${CMAKE_MATCH_1})
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${ORVANTA_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "the Orvanta authors")
set(CPACK_PACKAGE_CONTACT ${ORVANTA_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test tone generator writing WAVE files")
set(CPACK_PACKAGE_DESCRIPTION [=[
Orvanta writes a pure test tone into a RIFF/WAVE file: a sine or square
wave with one frequency per channel from 0 to 10000 Hz, mono or stereo,
8 or 16 bit, at 11025, 22050 or 44100 samples per second, 0.1 to 10.0
seconds long. It does not play sound and needs no sound hardware.

The desktop program shows the exact size of the file before writing it and
a progress bar while it writes; orvanta-cli writes the same files from
scripts.]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVANTA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from dpkg-shlibdeps. It cannot see the font file that
# the window loads by path at run time: its text is drawn in that face, and
# the fixed pixel layout is measured for its metrics. (Qt's X11 platform
# plugin, also loaded at run time, ships in libqt6gui6 itself.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-extra")
# Qt's Wayland platform plugin, for running natively on a Wayland session;
# without it the window needs X11 (or Xwayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# CPack stages the files and writes the control files; dpkg-deb makes the
# archive from them, with every time stamp at the build's source date.
set(CPACK_ORVANTA_SOURCE_DATE_EPOCH ${ORVANTA_SOURCE_DATE_EPOCH})
set(CPACK_POST_BUILD_SCRIPTS ${packaging_dir}/dpkg_deb.cmake)

include(CPack)

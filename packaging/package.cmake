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

# The changelog's newest entry names the version being released and its
# date; a version bump without an entry stops the configure step here.
file(STRINGS ${packaging_dir}/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^orvanta \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: no entry at the top")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the newest entry is ${CMAKE_MATCH_1}, "
                      "the project is ${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
foreach(line IN LISTS changelog_lines)
  # The trailer line: " -- Name <address>  Wed, 16 Dec 2026 12:00:00 +0000"
  if(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(release_day ${CMAKE_MATCH_1})
    set(release_month_name ${CMAKE_MATCH_2})
    set(release_year ${CMAKE_MATCH_3})
    break()
  endif()
endforeach()
if(NOT DEFINED release_year)
  message(FATAL_ERROR "packaging/changelog: the newest entry has no dated trailer line")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${release_month_name} month_index)
if(month_index EQUAL -1)
  message(FATAL_ERROR "packaging/changelog: unknown month ${release_month_name}")
endif()
math(EXPR release_month "${month_index} + 1")
foreach(part release_month release_day)
  if(${part} LESS 10)
    set(${part} 0${${part}})
  endif()
endforeach()
set(ORVANTA_RELEASE_DATE ${release_year}-${release_month}-${release_day})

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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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

include(CPack)

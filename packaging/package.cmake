# What an install carries besides the programs: the AppStream metadata, and
# (for an install without a package) the copyright file and the changelog.
# The Debian package is built by debian/rules, whose helpers install those
# two documents themselves.

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${packaging_dir}/changelog ${packaging_dir}/orvanta.metainfo.xml.in)

set(ORVANTA_APPSTREAM_ID org.orvanta.orvanta)

configure_file(${packaging_dir}/orvanta.metainfo.xml.in
               ${packaging_out}/${ORVANTA_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${ORVANTA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

option(ORVANTA_INSTALL_DOCS "Install the copyright file and the changelog (a package's tools do that)" ON)
if(ORVANTA_INSTALL_DOCS)
  # Compressed as distributions install it, at the highest level and
  # without a stored name or time, so the same text gives the same bytes.
  find_program(ORVANTA_GZIP gzip REQUIRED)
  execute_process(COMMAND ${ORVANTA_GZIP} -9 -n -c
                  INPUT_FILE ${packaging_dir}/changelog
                  OUTPUT_FILE ${packaging_out}/changelog.gz
                  COMMAND_ERROR_IS_FATAL ANY)
  # The machine-readable copyright file is the packaging's; an upstream
  # tarball, which leaves debian/ out, has the licence alone.
  set(copyright ${PROJECT_SOURCE_DIR}/debian/copyright)
  if(NOT EXISTS ${copyright})
    set(copyright ${PROJECT_SOURCE_DIR}/LICENSE)
  endif()
  install(FILES ${copyright} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta RENAME copyright)
  install(FILES ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta)
endif()

# Installs the build into a scratch prefix (made with mktemp under $TMPDIR and
# removed whatever the outcome) and checks the desktop delivery: both
# programs, the menu entry and the icon it names.
if(DEFINED ENV{TMPDIR} AND NOT "$ENV{TMPDIR}" STREQUAL "")
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
execute_process(COMMAND mktemp -d "${tmp}/orvanta-install-XXXXXX"
                OUTPUT_VARIABLE PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# `cmake --install` writes its list of files into the build folder, where a
# real installation keeps the list it is uninstalled by: put back what was
# there.
set(manifest ${BUILD_DIR}/install_manifest.txt)
set(had_manifest FALSE)
if(EXISTS ${manifest})
  file(READ ${manifest} kept_manifest)
  set(had_manifest TRUE)
endif()

set(problem "")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(had_manifest)
  file(WRITE ${manifest} "${kept_manifest}")
else()
  file(REMOVE ${manifest})
endif()
if(NOT result EQUAL 0)
  set(problem "install failed: ${result}")
endif()
if(problem STREQUAL "")
  foreach(path bin/orvanta bin/orvanta-cli share/applications/orvanta.desktop
               share/icons/hicolor/32x32/apps/orvanta.png)
    if(NOT EXISTS ${PREFIX}/${path})
      set(problem "not installed: ${path}")
      break()
    endif()
  endforeach()
endif()
if(problem STREQUAL "")
  # Whole lines, searched as text: the categories hold semicolons.
  file(READ ${PREFIX}/share/applications/orvanta.desktop entry)
  foreach(line "Name=Orvanta" "Exec=orvanta" "Icon=orvanta")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
      set(problem "desktop entry lacks ${line}")
      break()
    endif()
  endforeach()
  string(FIND "${entry}" "\nCategories=AudioVideo;Audio;\n" at)
  if(problem STREQUAL "" AND at EQUAL -1)
    set(problem "desktop entry lacks its categories")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
if(NOT problem STREQUAL "")
  message(FATAL_ERROR "${problem}")
endif()

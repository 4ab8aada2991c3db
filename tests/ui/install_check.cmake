# Installs the build into a scratch prefix and checks the desktop delivery:
# both programs, the menu entry and the icon it names.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(path bin/orvanta bin/orvanta-cli share/applications/orvanta.desktop
             share/icons/hicolor/32x32/apps/orvanta.png)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# Whole lines, searched as text: the categories hold semicolons.
file(READ ${PREFIX}/share/applications/orvanta.desktop entry)
foreach(line "Name=Orvanta" "Exec=orvanta" "Icon=orvanta")
  string(FIND "${entry}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
string(FIND "${entry}" "\nCategories=AudioVideo;Audio;\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "desktop entry lacks its categories")
endif()
file(REMOVE_RECURSE ${PREFIX})

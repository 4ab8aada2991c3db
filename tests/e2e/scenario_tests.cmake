# Run by ctest (from scenario_settings.cmake, which sets E2E_PYTHON,
# E2E_SOURCE and E2E_OPTIONS): asks pytest for the desktop scenarios and adds
# one test for each, named e2e.FILE.SCENARIO[.PARAMETERS] after its node,
# e.g. test_window.py::test_layout[800x600] is e2e.window.layout.800x600.
set(ENV{PYTHONDONTWRITEBYTECODE} 1)  # keep the source tree free of caches
execute_process(COMMAND ${E2E_PYTHON} -m pytest --collect-only -q ${E2E_SOURCE}
                WORKING_DIRECTORY ${E2E_SOURCE}
                OUTPUT_VARIABLE collected ERROR_VARIABLE collect_errors RESULT_VARIABLE collect_status)
if(NOT collect_status EQUAL 0)
  # A scenario file that does not load shows as a failing test, not as
  # scenarios that quietly went missing.
  add_test(e2e.collect ${E2E_PYTHON} -m pytest --collect-only -q ${E2E_SOURCE})
  set_tests_properties(e2e.collect PROPERTIES LABELS e2e WORKING_DIRECTORY ${E2E_SOURCE})
  return()
endif()

string(REPLACE "\n" ";" lines "${collected}")
foreach(node IN LISTS lines)
  if(NOT node MATCHES "^test_([a-z0-9_]+)\\.py::test_([a-z0-9_]+)(\\[(.*)\\])?$")
    continue()
  endif()
  set(name e2e.${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
  if(CMAKE_MATCH_4)
    string(REPLACE "-" "." parameters "${CMAKE_MATCH_4}")
    string(APPEND name .${parameters})
  endif()
  add_test(${name} ${E2E_PYTHON} -m pytest -q -s -rs ${E2E_SOURCE}/${node} ${E2E_OPTIONS})
  # pytest passes a skipped scenario; its summary says it was skipped.
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT 150
                       SKIP_REGULAR_EXPRESSION "(^|\n)[0-9]+ skipped in "
                       ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endforeach()

# The newest entry of packaging/changelog: the version being released, and
# its date as the AppStream metadata gives it (ORVANTA_RELEASE_DATE) and in
# seconds since 1970 (ORVANTA_RELEASE_EPOCH).

# A version bump without an entry stops the configure step here.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog_lines)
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
  if(line MATCHES "^ -- .*>  ([A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) [0-9:]+ [-+][0-9]+)$")
    set(release_stamp "${CMAKE_MATCH_1}")
    set(release_day ${CMAKE_MATCH_2})
    set(release_month_name ${CMAKE_MATCH_3})
    set(release_year ${CMAKE_MATCH_4})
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

# The trailer's time in seconds, as the trailer's own offset places it.
execute_process(COMMAND date -u -d "${release_stamp}" +%s
                OUTPUT_VARIABLE ORVANTA_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE date_result)
if(NOT date_result EQUAL 0 OR NOT ORVANTA_RELEASE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "packaging/changelog: cannot read the time \"${release_stamp}\"")
endif()

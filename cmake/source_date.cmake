# The one time that everything this build makes carries where a time is
# written (the manual page's date, the file times in the Debian package), so
# that the same source gives the same bytes wherever and whenever it is
# built. As the reproducible-builds convention has it: SOURCE_DATE_EPOCH
# when it is set; otherwise the time of the source's last commit; in a
# source tree without git history, the time of the newest changelog entry.
#
# Sets ORVANTA_SOURCE_DATE_EPOCH (seconds since 1970), also kept in the
# cache for scripts/package to read.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date "$ENV{SOURCE_DATE_EPOCH}")
  set(source_date_from "SOURCE_DATE_EPOCH")
  if(NOT source_date MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${source_date}\", not a number of seconds")
  endif()
else()
  set(source_date "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    # Only the source's own history counts, not that of a repository the
    # unpacked source happens to sit in.
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                    OUTPUT_VARIABLE git_top OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_result ERROR_QUIET)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_real)
    if(git_result EQUAL 0 AND git_top STREQUAL source_real)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                      OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE git_result ERROR_QUIET)
      set(source_date_from "the last commit")
    endif()
  endif()
  if(NOT source_date MATCHES "^[0-9]+$")
    set(source_date ${ORVANTA_RELEASE_EPOCH})
    set(source_date_from "the newest entry of packaging/changelog")
  endif()
endif()
set(ORVANTA_SOURCE_DATE_EPOCH ${source_date} CACHE INTERNAL
    "Seconds since 1970 that the build's outputs carry as their time")
execute_process(COMMAND date -u -d @${source_date} "+%Y-%m-%d %H:%M:%S UTC"
                OUTPUT_VARIABLE source_date_text OUTPUT_STRIP_TRAILING_WHITESPACE)
message(STATUS "Time stamps of the build's outputs: ${source_date_text}, from ${source_date_from}")

# Running this build's programs on this machine, through the emulator when
# cross compiling.
#
# orvanta_runnable(TARGET VAR): sets VAR to a program path that runs the
# executable TARGET with the arguments it is given: the executable itself,
# or in a cross build a small script that hands it to
# CMAKE_CROSSCOMPILING_EMULATOR. Tests that start the program through a
# shell need a path the system can execute. Under qemu-user the program is
# told that script as its own name (argv[0]), so a program that executes
# itself again, as GoogleTest's death tests do, runs emulated again.
function(orvanta_runnable target var)
  if(NOT CMAKE_CROSSCOMPILING)
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "a cross build needs CMAKE_CROSSCOMPILING_EMULATOR to run ${target}")
  endif()
  set(command)
  set(first TRUE)
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND command "'${word}' ")
    if(first AND word MATCHES "(^|/)qemu-[^/]*$")
      string(APPEND command "-0 \"$0\" ")
    endif()
    set(first FALSE)
  endforeach()
  set(script ${PROJECT_BINARY_DIR}/emulated/${target})
  file(GENERATE OUTPUT ${script}
       CONTENT "#!/bin/sh\nexec ${command}'$<TARGET_FILE:${target}>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(${var} ${script} PARENT_SCOPE)
endfunction()

# orvanta_emulate_runnable(TARGET...): in a cross build, ctest and test
# discovery run each TARGET through its orvanta_runnable script rather than
# the bare emulator, so that it can execute itself again.
function(orvanta_emulate_runnable)
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    orvanta_runnable(${target} script)
    # ctest runs EMULATOR PROGRAM ARGS...: the shell drops PROGRAM ($0).
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR sh -c "exec '${script}' \"$@\"")
  endforeach()
endfunction()

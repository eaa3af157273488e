# Runs the program for 60 frames from a fresh directory outside the source and build trees,
# so that it must find its data from where it is itself. With BUILD_DIR, the build is first
# installed into a scratch prefix and the installed program is the one run.
#   cmake -DPROGRAM=<path to game> -P RunFromElsewhere.cmake
#   cmake -DBUILD_DIR=<build tree> -P RunFromElsewhere.cmake
set(temp_root "$ENV{TMPDIR}")
if(NOT temp_root)
  set(temp_root /tmp)
endif()
string(RANDOM LENGTH 12 suffix)
set(scratch "${temp_root}/game_run_${suffix}")
file(MAKE_DIRECTORY "${scratch}/elsewhere")

if(BUILD_DIR)
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${scratch}/prefix"
                  RESULT_VARIABLE installed OUTPUT_QUIET)
  if(NOT installed EQUAL 0)
    file(REMOVE_RECURSE "${scratch}")
    message(FATAL_ERROR "cmake --install failed (${installed})")
  endif()
  set(PROGRAM "${scratch}/prefix/bin/game")
endif()

execute_process(COMMAND "${PROGRAM}" -engineframes=60
                WORKING_DIRECTORY "${scratch}/elsewhere"
                RESULT_VARIABLE exit_value OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${scratch}")
if(NOT exit_value EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -engineframes=60 from another directory ended with ${exit_value}:\n${output}")
endif()

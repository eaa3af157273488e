# Copies the program into a fresh directory outside the source and build trees and runs it
# there, with no data beside it, above it or in the working directory: it must end with 1 and
# name the missing data directory.
#   cmake -DPROGRAM=<path to game> -P RunWithoutData.cmake
set(temp_root "$ENV{TMPDIR}")
if(NOT temp_root)
  set(temp_root /tmp)
endif()
string(RANDOM LENGTH 12 suffix)
set(scratch "${temp_root}/game_nodata_${suffix}")
file(MAKE_DIRECTORY "${scratch}")
file(COPY "${PROGRAM}" DESTINATION "${scratch}")
get_filename_component(name "${PROGRAM}" NAME)

execute_process(COMMAND "${scratch}/${name}" -engineframes=1
                WORKING_DIRECTORY "${scratch}"
                RESULT_VARIABLE exit_value OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${scratch}")
set(expected "start-up failed: no data directory beside the program or the working directory, or above them")
if(NOT exit_value EQUAL 1 OR NOT output MATCHES "${expected}")
  message(FATAL_ERROR "${PROGRAM} without data ended with ${exit_value}, where 1 and \"${expected}\" were expected:\n${output}")
endif()

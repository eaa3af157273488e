# game_directory([RUNS_PROGRAM]): adds this directory's sources to the game objects and turns
# its tests/*_test.cpp into one GoogleTest binary named after the directory path. RUNS_PROGRAM
# is for a binary whose tests start the program itself: it is built first and its path is
# GAME_BINARY.
function(game_test_binary name)
  if(NOT GAME_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  # The watchdog fails a test that hangs, naming it, before the runner's timeout.
  add_executable(${name} ${test_sources} ${CMAKE_SOURCE_DIR}/tools/test_watchdog.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Tests that read the sources find them here, wherever the build directory is.
  target_compile_definitions(${name} PRIVATE GAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Tests that run the program read the data it finds beside the build.
  add_dependencies(${name} game_data)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

function(game_directory)
  cmake_parse_arguments(PARSE_ARGV 0 dir "RUNS_PROGRAM" "" "")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  if(sources)
    target_sources(game_objs PRIVATE ${sources})
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name ${rel})
  game_test_binary(${name}_tests game_tests_lib)
  if(dir_RUNS_PROGRAM AND TARGET ${name}_tests)
    add_dependencies(${name}_tests game_main)
    target_compile_definitions(${name}_tests PRIVATE GAME_BINARY="$<TARGET_FILE:game_main>")
  endif()

  # Child directories with a CMakeLists.txt of their own (app/frame, character/core, ...).
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Finds RapidJSON's headers and sets GAME_RAPIDJSON_INCLUDE_DIR, the directory to build against.
#
# Debian's RapidJSON 1.1.0 assigns to a const member in GenericStringRef::operator=, which
# clang 19 and later reject even though nothing calls it. Where the installed headers do not
# compile, the build makes its own include directory in the build tree: links to the installed
# headers, except document.h, read from the installed one with that operator declared deleted
# (which the const members make it in any case). Nothing of RapidJSON is kept in the source tree.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_INCLUDES ${RAPIDJSON_INCLUDE_DIR})
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("#include <rapidjson/document.h>\nint main() { return 0; }"
                          GAME_RAPIDJSON_HEADERS_COMPILE)
unset(CMAKE_REQUIRED_INCLUDES)

set(GAME_RAPIDJSON_INCLUDE_DIR ${RAPIDJSON_INCLUDE_DIR})
if(NOT GAME_RAPIDJSON_HEADERS_COMPILE)
  set(fixed_root ${CMAKE_BINARY_DIR}/rapidjson-include)
  set(fixed_dir ${fixed_root}/rapidjson)
  set(installed_dir ${RAPIDJSON_INCLUDE_DIR}/rapidjson)
  file(REMOVE_RECURSE ${fixed_root})
  file(GLOB_RECURSE installed_headers RELATIVE ${installed_dir} ${installed_dir}/*.h)
  foreach(header ${installed_headers})
    get_filename_component(header_dir ${fixed_dir}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${header_dir})
    if(NOT header STREQUAL "document.h")
      file(CREATE_LINK ${installed_dir}/${header} ${fixed_dir}/${header} SYMBOLIC)
    endif()
  endforeach()
  file(READ ${installed_dir}/document.h document)
  set(faulty "GenericStringRef& operator=(const GenericStringRef& rhs) { s = rhs.s; length = rhs.length; }")
  string(FIND "${document}" "${faulty}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "RapidJSON's headers in ${RAPIDJSON_INCLUDE_DIR} do not compile with this compiler")
  endif()
  string(REPLACE "${faulty}" "GenericStringRef& operator=(const GenericStringRef&) = delete;" document "${document}")
  file(WRITE ${fixed_dir}/document.h "${document}")
  set(GAME_RAPIDJSON_INCLUDE_DIR ${fixed_root})
  message(STATUS "RapidJSON: building against ${fixed_root}, the installed headers with GenericStringRef's "
                 "faulty assignment deleted")
endif()

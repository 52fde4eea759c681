# One static library per folder of the layout. Sources are globbed so that a new
# class file needs no edit here; CONFIGURE_DEPENDS re-globs on every build.
function(vorn_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_options(${name} PRIVATE ${VORN_FUZZ_COVERAGE})
endfunction()

# One test program per library: every .cpp below tests/<folder>.
function(vorn_test_suite name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} vorn_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # The code under test keeps its build's level; the tests' own code, mostly
  # assertion templates, is compiled for speed of building: optimising it was
  # most of the optimised and the sanitized builds' time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${name} PRIVATE -Og)
  elseif(VORN_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # g++ spares a test file's own fixtures from this warning, but not once the file
  # is merged into a unity batch, where it is no longer the main file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_UNITY_BUILD)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  vorn_test_suites(${name} "VORN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# ctest runs each test suite of a program (a fixture's tests) as one process:
# starting a sanitized test program costs more than most tests take, and there
# are some two thousand tests. The list is written after each link; a program
# not built yet shows as one failing test.
function(vorn_test_suites target env)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${list_file} -DENV=${env}
                             -P ${PROJECT_SOURCE_DIR}/cmake/VornSuites.cmake
                     BYPRODUCTS ${list_file} VERBATIM)
  # The list is written after a link: a change to the script that writes it links again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/VornSuites.cmake)
  file(WRITE ${include_file}
       "if(EXISTS \"${list_file}\")\n  include(\"${list_file}\")\nelse()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

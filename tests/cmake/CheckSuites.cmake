# Runs cmake/VornSuites.cmake on stand-in test programs in WORK and checks the
# ctest list it writes: every suite of a listing once, whatever the parameters
# printed on its test lines, and no list left behind by a listing that fails.
#   cmake -DROOT=<source folder> -DWORK=<work folder> -P CheckSuites.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failures "")

# A stand-in program: prints LISTING whatever its arguments, then exits with CODE.
function(stand_in name listing code)
  file(WRITE "${WORK}/${name}.txt" "${listing}")
  file(WRITE "${WORK}/${name}" "#!/bin/sh\ncat '${WORK}/${name}.txt'\nexit ${code}\n")
  file(CHMOD "${WORK}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

function(list_suites name out_var)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DPROGRAM=${WORK}/${name} -DOUT=${WORK}/${name}.cmake
                          -DENV=VORN_TEST_DATA=/data -P "${ROOT}/cmake/VornSuites.cmake"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  set(suites "")
  if(EXISTS "${WORK}/${name}.cmake")
    file(STRINGS "${WORK}/${name}.cmake" calls REGEX "^add_test")
    foreach(call IN LISTS calls)
      string(REGEX REPLACE "^add_test\\(\\[=\\[([^]]*)\\]=\\].*" "\\1" suite "${call}")
      list(APPEND suites "${suite}")
    endforeach()
  endif()
  set(${out_var} "${suites}" PARENT_SCOPE)
  set(${out_var}_status "${status}" PARENT_SCOPE)
endfunction()

stand_in(listing [==[Running main() from gtest_main.cc
Plain.
  Works
  DISABLED_Later
DISABLED_Off.
  Works
Inst/DISABLED_Param.
  Works/0  # GetParam() = 1
Cases/Reader.
  Parses/0  # GetParam() = [section
  Parses/1  # GetParam() = a=1;b=2\
  Parses/2  # GetParam() = ]]=] \
Typed/0.  # TypeParam = std::array<int, 2>
  Holds
Typed/1.  # TypeParam = int[3]
  Holds
Last.
  Works
]==] 0)
list_suites(listing suites)
set(expected "Plain;DISABLED_Off;Inst/DISABLED_Param;Cases/Reader;Typed/0;Typed/1;Last")
if(NOT suites STREQUAL expected)
  string(APPEND failures "listed suites: '${suites}', expected '${expected}'\n")
endif()
file(READ "${WORK}/listing.cmake" script)
if(NOT script MATCHES "--gtest_filter=Cases/Reader\\.\\*" OR NOT script MATCHES "VORN_TEST_DATA=/data")
  string(APPEND failures "the tests' filter or environment is missing:\n${script}\n")
endif()
# Disabled suites show as not run; the others run.
string(REGEX MATCHALL "set_tests_properties\\(\\[=\\[[^]]*\\]=\\] PROPERTIES DISABLED TRUE\\)" disabled "${script}")
if(NOT disabled STREQUAL "set_tests_properties([=[DISABLED_Off]=] PROPERTIES DISABLED TRUE);set_tests_properties([=[Inst/DISABLED_Param]=] PROPERTIES DISABLED TRUE)")
  string(APPEND failures "disabled suites: '${disabled}'\n")
endif()

# A listing that fails after a good one: the old list goes, and the build fails.
file(COPY_FILE "${WORK}/listing.cmake" "${WORK}/broken.cmake")
stand_in(broken "Old.\n  Works\n" 1)
list_suites(broken suites)
if(suites_status EQUAL 0 OR EXISTS "${WORK}/broken.cmake")
  string(APPEND failures "a failed listing gave status ${suites_status} and left '${suites}'\n")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the suites' list holds every suite once")

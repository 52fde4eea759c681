# Writes OUT: one ctest test per test suite of PROGRAM, which runs that suite's
# tests in one process. Run after each link of PROGRAM. ENV is the environment
# each test gets.
# A listing that fails leaves no list behind, so that ctest shows the program as
# not built rather than running the suites of an older build.
file(REMOVE "${OUT}")
# The filter on the command line wins over a GTEST_FILTER left in the environment.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests --gtest_filter=*
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()
# Parameters are printed as they are, on the test lines. Brackets and backslashes,
# never part of a suite's name, would join the lines after them into one list item
# (and hide their suites): they go before the listing is split into lines.
string(REGEX REPLACE "[][\\;]" "_" lines "${listing}")
string(REPLACE "\n" ";" lines "${lines}")
set(script "")
# Each suite's process, and the programs it starts, get a runtime folder of their
# own: the single-instance lock falls back to the runtime folder, and a lock left
# there by one suite must not refuse the programs of another running at once.
get_filename_component(runtime_root "${OUT}" DIRECTORY)
get_filename_component(program_name "${PROGRAM}" NAME)
set(runtime_root "${runtime_root}/runtime/${program_name}")
foreach(line IN LISTS lines)
  # Suites start in the first column and end with a dot; a typed suite's line
  # goes on with a comment after two spaces. Test names are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(REPLACE "/" "_" folder "${suite}")
    set(runtime "${runtime_root}/${folder}")
    file(MAKE_DIRECTORY "${runtime}")
    file(CHMOD "${runtime}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    string(APPEND script "add_test([=[${suite}]=] [==[${PROGRAM}]==] [=[--gtest_filter=${suite}.*]=])\n"
                         "set_tests_properties([=[${suite}]=] PROPERTIES ENVIRONMENT [==[${ENV};XDG_RUNTIME_DIR=${runtime}]==])\n")
    # gtest runs none of a disabled suite's tests: ctest shows it as not run, not as passed.
    if(suite MATCHES "(^|/)DISABLED_")
      string(APPEND script "set_tests_properties([=[${suite}]=] PROPERTIES DISABLED TRUE)\n")
    endif()
  endif()
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no test suites:\n${listing}")
endif()
file(WRITE "${OUT}" "${script}")

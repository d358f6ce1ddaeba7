# Run after each build of a GoogleTest program (see QuorTestSuites.cmake):
# reads the program's --gtest_list_tests and writes CTEST_FILE, one CTest test
# per test suite.
#
#   cmake -D PROGRAM=<path> -D PROGRAM_NAME=<name> -D WORKING_DIR=<dir>
#         -D CTEST_FILE=<file> -P QuorTestSuitesAdd.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)

# The exit code of a process whose tests all skipped (the test main returns it
# when QUOR_ALL_SKIPPED_EXIT_CODE names it); CTest reports such a test skipped.
set(all_skipped_code 77)

execute_process(
  COMMAND ${PROGRAM} --gtest_list_tests
  WORKING_DIRECTORY ${WORKING_DIR}
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# The listing: "Suite." (a typed suite adds "  # TypeParam = ..."), then one
# line per test, indented by two spaces (a parameterised test adds
# "  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(enabled_${suite} 0)
  elseif(line MATCHES "^  ([^ #]+)" AND NOT suite STREQUAL "")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
    endif()
  endif()
endforeach()
if(suites STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no tests:\n${listing}")
endif()

set(script "# Written by QuorTestSuitesAdd.cmake from ${PROGRAM_NAME} --gtest_list_tests.\n")
foreach(suite IN LISTS suites)
  set(name "${PROGRAM_NAME}:${suite}")
  string(APPEND script "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
         " SKIP_RETURN_CODE ${all_skipped_code} ENVIRONMENT QUOR_ALL_SKIPPED_EXIT_CODE=${all_skipped_code})\n")
  quor_test_cost(${name} cost)
  if(NOT cost STREQUAL "")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES COST ${cost})\n")
  endif()
  if(enabled_${suite} EQUAL 0)
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
  endif()
endforeach()
file(WRITE ${CTEST_FILE} "${script}")

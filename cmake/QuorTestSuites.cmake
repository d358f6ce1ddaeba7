# quor_add_test_suites(<target>): registers the GoogleTest program <target>
# with CTest, one CTest test per test suite.
#
# A sanitized test process spends most of its time starting and ending
# (loading, registering its instrumented globals, LeakSanitizer's scan at
# exit), so one process per suite instead of one per test makes the run several
# times faster. Every test still runs: the CTest test `<target>:<Suite>` runs
# `<target> --gtest_filter=<Suite>.*`, and GoogleTest names each failing test in
# its output ("[  FAILED  ] Suite.Test"; a crash follows the "[ RUN      ]" line
# of its test; the test main names the test behind a leak found at exit).
#
# The suites are read from the program's --gtest_list_tests after every build
# of it (as gtest_discover_tests does), so new tests and suites need no change
# here. A suite whose tests are all disabled is registered as disabled; a suite
# whose tests all skip is reported as skipped.
#
# Tests of one suite share a process and run in their order in the file: a
# test must not leave process state behind for the next one.
set(QUOR_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QuorTestSuitesAdd.cmake)

function(quor_add_test_suites target)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS ${ctest_file}
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D PROGRAM_NAME=${target}
            -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D CTEST_FILE=${ctest_file} -P
            ${QUOR_TEST_SUITES_SCRIPT}
    VERBATIM)
  file(WRITE ${include_file}
       "if(EXISTS \"${ctest_file}\")\n"
       "  include(\"${ctest_file}\")\n"
       "else()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

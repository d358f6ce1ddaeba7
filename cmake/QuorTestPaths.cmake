# The folders and programs that the tests and the fuzz replays open, written
# into one generated header (QuorTestPaths.h) instead of compile definitions.
# A definition that holds an absolute path differs between two clones of the
# same commit, so the compiler cache could not share any object of a program
# that carries it; a header is hashed only into the sources that include it.
# Directories that include this file put the header's folder on their include
# path.
set(QUOR_TEST_PATHS_DIR ${CMAKE_BINARY_DIR}/generated)
include_directories(${QUOR_TEST_PATHS_DIR})
get_property(quor_test_paths_written GLOBAL PROPERTY QUOR_TEST_PATHS_WRITTEN)
if(NOT quor_test_paths_written)
  set_property(GLOBAL PROPERTY QUOR_TEST_PATHS_WRITTEN ON)
  string(CONCAT content "// Written by the build (cmake/QuorTestPaths.cmake): where this build keeps\n"
                "// what the tests open.\n#pragma once\n\n")
  macro(quor_test_path name value)
    string(APPEND content "#define ${name} \"${value}\"\n")
  endmacro()
  quor_test_path(QUOR_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
  quor_test_path(QUOR_STARTER_CONTENT "$<TARGET_PROPERTY:content,QUOR_CONTENT_DIR>")
  quor_test_path(QUOR_STARTER_CONTENT_DIR "$<TARGET_PROPERTY:content,QUOR_CONTENT_DIR>/")
  quor_test_path(QUOR_FUZZ_CONTENT_DIR "$<TARGET_PROPERTY:content,QUOR_CONTENT_DIR>")
  quor_test_path(QUOR_AI_FIXTURES "${CMAKE_SOURCE_DIR}/tools/content/ai")
  quor_test_path(QUOR_REGRESSION_DIR "${CMAKE_SOURCE_DIR}/tests/regression")
  if(QUOR_BUILD_TESTS)
    quor_test_path(QUOR_REGRESSION_GAME "$<TARGET_FILE:regression_game>")
    quor_test_path(QUOR_CRASH_CHILD "$<TARGET_FILE:crash_child>")
    quor_test_path(QUOR_RANDOMMAP_CHILD "$<TARGET_FILE:randommap_child>")
    quor_test_path(QUOR_EDITED_MAP_CHILD "$<TARGET_FILE:editedmap_child>")
    quor_test_path(QUOR_EDIT_LIBRARY "$<TARGET_FILE:QuorEdit>")
    quor_test_path(QUORPACK_PROGRAM "$<TARGET_FILE:quorpack>")
    quor_test_path(QUOR_RLEWRITE_PROGRAM "$<TARGET_FILE:rlewrite>")
    quor_test_path(QUOR_DDVMAKE_PROGRAM "$<TARGET_FILE:DdvMake>")
    quor_test_path(QUOR_FONT_PROGRAM "$<TARGET_FILE:quorfont>")
    quor_test_path(QUOR_CONTENT_PROGRAM "$<TARGET_FILE:quorcontent>")
    quor_test_path(QUOR_AIDUEL_PROGRAM "$<TARGET_FILE:aiduel>")
    quor_test_path(QUOR_CONTACTSHEET_PROGRAM "$<TARGET_FILE:quorcontactsheet>")
    quor_test_path(QUOR_SCREENSSHEET_PROGRAM "$<TARGET_FILE:quorscreenssheet>")
    quor_test_path(QUOR_GAME_PROGRAM "$<TARGET_FILE:quor>")
  endif()
  file(GENERATE OUTPUT ${QUOR_TEST_PATHS_DIR}/QuorTestPaths.h CONTENT "${content}")
endif()

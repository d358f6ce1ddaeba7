# How long the long tests take, in seconds of a run of the test build at
# `ctest -j3`. CTest starts the tests of the highest cost first, so that the
# long ones run beside the many short ones instead of after them and the
# whole run lasts little more than its longest test. Once a build folder has
# been tested, CTest keeps the times it measured (Testing/Temporary/
# CTestCostData.txt) and orders by them; these costs order the first run of
# a fresh build folder, as CI's is. A test not listed costs nothing and
# starts after the listed ones. Add a test here when it takes ten seconds or
# more.
#
# Read by QuorTestSuitesAdd.cmake for the suites of the GoogleTest programs
# and by the folders that add tests of their own.
set(QUOR_TEST_COSTS
  # The network games between running programs.
  netgame_programs 200
  netgame_desync 150
  netgame_doors 95
  netgame_surrender 50
  netgame_lobby_stop 35
  netgame_ids 15
  # Whole games in the game tests, and every order of each civilisation's
  # menus given in the running program.
  game_tests:StarterMaps/ProgramStartViewTest 60
  game_tests:ComputerWarGameTest 50
  game_tests:RegressionDemo/EightComputers 40
  game_tests:RegressionSave/EightComputers 39
  game_tests:ComputerEconomyGameTest 33
  game_tests:RegressionGolden/EightComputers 29
  game_tests:ProgramOrdersArabianTest 27
  game_tests:ProgramOrdersEuropeanTest 27
  game_tests:ProgramOrdersAsianTest 26
  game_tests:GameProgramTest 25
  game_tests:SavedGameTest 16
  game_tests:DefinitionSaveTest 13
)

# quor_test_cost(<test name> <variable>): sets <variable> to the test's cost,
# or to the empty string when it is not listed.
function(quor_test_cost name variable)
  set(costs ${QUOR_TEST_COSTS})
  set(result "")
  while(costs)
    list(POP_FRONT costs test seconds)
    if(test STREQUAL name)
      set(result ${seconds})
      break()
    endif()
  endwhile()
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()

# quor_set_test_cost(<test name>...): gives each listed test of the current
# folder its COST.
function(quor_set_test_cost)
  foreach(name IN LISTS ARGN)
    quor_test_cost(${name} seconds)
    if(NOT seconds STREQUAL "")
      set_tests_properties(${name} PROPERTIES COST ${seconds})
    endif()
  endforeach()
endfunction()

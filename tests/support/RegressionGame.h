// The scripted games of the regression suite: every starter map listed in
// the starter content's MAPS\maps.ini is played headless (CHeadlessGame) with
// the orders of a fixed script, given through the local player's command
// issuers at their ticks. What the game went through is kept as its per-tick
// history; a compact "golden" text of that history (a line per block of
// ticks, the final digest) is stored under tests/regression/golden and must
// come out the same on every machine and every build.
//
// The script table (tests/regression/scripts.txt) has a section per map name
// and a section "*" for maps without their own:
//
//   [Two Camps]
//   ticks 3600          the ticks the game runs
//   save 1800           the tick of the saved game of the save test
//   players 2           the players taking part (default: the map's)
//   5 move 0 10 4       at tick 5: a command (see TScriptCommand)
//
// A section that names a map of its own is a game of its own on that map,
// played beside the map's scripted game (its golden file named after the
// section):
//   map Eight Realms    the starter map it is played on
//   computers 8         kingdoms 1 to 8 are played by the computer
//   difficulty 2        the computer players' difficulty (0 to 2)
//   suites save         the suites that play it (of golden, demo, save,
//                       quicksave; default all)
//
// Commands, units and buildings being the local kingdom's (1) by their place
// in its lists at that tick:
//   move U dx dy       default action at the unit's cell moved by (dx, dy)
//   goto U x y         default action at a cell
//   attack U K V       "attack" order on unit V of kingdom K
//   guard U K V        "guard" order on unit V of kingdom K
//   patrol U dx dy     "patrol" between the unit's cell and that cell + (dx, dy)
//   stop U             "stop" order
//   order U name n     the unit's order `name` with the one argument n
//   border B name n    the building's order `name` with the one argument n
#pragma once

#include "tests/support/HeadlessGame.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct TScriptCommand {
    std::uint32_t tick = 0;
    std::string verb;
    std::string name;         // the order name of "order" and "border"
    std::vector<int> numbers; // the other arguments, in their order
    int line = 0;             // in the script table, for messages
};

struct TRegressionScript {
    std::uint32_t ticks = 2400;
    std::uint32_t saveTick = 1200;
    int players = 0; // 0: the map's own count
    std::string map; // the map of a game of its own; empty: the section's name
    int computers = 0;
    int difficulty = -1;             // -1: the game's own
    std::vector<std::string> suites; // empty: every suite
    std::vector<TScriptCommand> commands;
};

// The suites of the regression suite, by the names that `suites` takes.
constexpr const char* kRegressionSuites[] = {"golden", "demo", "save", "quicksave"};
// Whether a game's script plays a suite.
bool PlaysSuite(const TRegressionScript& script, const std::string& suite);

// The map names of the starter content's MAPS\maps.ini, in their order; empty
// when the file is missing.
std::vector<std::string> StarterMapNames();
// A map name as an identifier: its letters and digits ("Two Camps" ->
// "TwoCamps").
std::string MapIdentifier(const std::string& name);

// Reads the script table. False with a message naming the line for anything
// it does not understand.
bool ReadRegressionScripts(const std::string& path, std::map<std::string, TRegressionScript>& scripts,
                           std::string& error);
// The games of the regression suite: every starter map, then every section
// of the table that names a map of its own. With `suite`, only the games
// that play it.
std::vector<std::string> RegressionGameNames(const std::map<std::string, TRegressionScript>& scripts,
                                             const char* suite = nullptr);
// The map a game is played on.
std::string PlayedMap(const std::string& game, const TRegressionScript& script);

// The script of a map: its own section, else "*", else an empty script.
TRegressionScript ScriptForMap(const std::map<std::string, TRegressionScript>& scripts,
                               const std::string& map);

// The players of a starter map (its header's count, at least 1); 0 when the
// map does not open. Needs the starter file system of a CHeadlessGame.
int StarterMapPlayers(const std::string& map);

// Issues the script's commands that fall due at the game's current tick.
// Each command that the issuers refused, or whose unit or target was not
// there, is added to `refused` as a message.
void IssueDueCommands(CHeadlessGame& game, const TRegressionScript& script,
                      std::vector<std::string>& refused);
// The orders of the players other than the local one, as the other machines
// of a network game would send them: at every tick t with t % 300 == 30, each
// kingdom 2 to `players` sends its soldiers (its units when it has none)
// against the first unit of the next kingdom in the ring, by a command of its
// own player slot scheduled in the session. The number of orders scheduled.
int ScheduleOtherPlayersOrders(CHeadlessGame& game, int players);
// The command records of a demo file (a host path) whose player is not 0;
// -1 when the file cannot be read or its stream does not hold together.
int CountDemoCommandsOfOtherPlayers(const std::string& path);

// Runs the game to tick `end`, giving the script's commands on the way;
// `afterTick`, when given, runs after every tick.
void RunScript(CHeadlessGame& game, const TRegressionScript& script, std::uint32_t end,
               std::vector<std::string>& refused, const std::function<void()>& afterTick = {});

// Starts a headless game of the game's map with the script's players (the
// map's own count without one), its computer players at the script's
// difficulty. The result of CHeadlessGame::StartMap; 1 when the map does not
// open.
int StartScriptedGame(CHeadlessGame& game, const std::string& map, const TRegressionScript& script);

// The golden text of a history: a header naming the map, then one line per
// block of kGoldenBlock ticks ("<last tick> <its sync value> <digest of the
// block's syncs and world digests>"), then the final world digest.
constexpr std::uint32_t kGoldenBlock = 100;
std::string GoldenText(const std::string& map, const std::map<std::uint32_t, CHeadlessGame::TTick>& history);
// The golden file of a map below `folder`.
std::string GoldenPath(const std::string& folder, const std::string& map);
// The command that writes the golden files again, for messages.
constexpr const char* kRegenerateGoldenCommand = "tools/regen-golden.sh (program tools/regression)";
// Compares a golden text with the stored file: an empty string when they are
// the same, else a message naming the first differing line (or the missing
// file) and the regeneration command.
std::string CompareWithGolden(const std::string& path, const std::string& text);

// The whole history, a line per tick ("<tick> <sync> <world>"), as the other
// process of the two-process test writes it, and read back; false for a
// malformed file.
std::string HistoryText(const std::map<std::uint32_t, CHeadlessGame::TTick>& history);
bool ParseHistory(const std::string& text, std::map<std::uint32_t, CHeadlessGame::TTick>& history);

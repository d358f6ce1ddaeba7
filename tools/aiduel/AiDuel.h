// Headless games of computer kingdoms against each other on a starter map,
// each kingdom at its own difficulty (or doing nothing at all), played until
// one of them is destroyed or the time runs out. The aiduel program and the
// whole-game tests of the computer players share it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A kingdom that takes part but does nothing: no computer plays it and no
// order is given to it.
constexpr int kDuelIdle = -1;

struct TDuelSettings {
    std::string map = "Two Camps";
    // The difficulty of each kingdom from kingdom 1 on (0 easy, 1 normal,
    // 2 hard, or kDuelIdle); the map must have a start for each.
    std::vector<int> difficulties = {2, 0};
    // 0 plays the game's own random sequence; any other number starts the
    // sequence from a state made of it once the map is loaded.
    std::uint32_t seed = 0;
    std::uint32_t limitMs = 60 * 60 * 1000;
    // The game stops at the first kingdom destroyed (else it runs until one
    // kingdom is left or the time is up).
    bool stopAtFirst = true;
    // With a path: the game is saved there once saveAtMs of game time are
    // played, and goes on (ResumeDuel continues it from the file).
    std::string savePath;
    std::uint32_t saveAtMs = 0;
};

// What a kingdom had when the game stopped.
struct TDuelKingdom {
    std::uint32_t units = 0;
    std::uint32_t soldiers = 0;
    // Its soldiers that stand on land cut off from its first building's land
    // but by bridges (across a river from home).
    std::uint32_t soldiersAcross = 0;
    std::uint32_t buildings = 0;
    std::uint32_t groupsSent = 0;
    // Gold, stone, food and wood in the treasury.
    std::uint32_t resources[4] = {};
    // Its computer player's peons by work: diggers of the four resources,
    // builders, free peons; and the diggers it wants per resource.
    std::uint32_t diggers[4] = {}, wanted[4] = {};
    std::uint32_t builders = 0, freePeons = 0;
    // The people it counts and the most its housing holds.
    std::uint32_t population = 0, populationLimit = 0;
    // The kinds of its objects: (class id, count), by class id.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> kinds;
    // The game time at which it was destroyed (0 while it stands).
    std::uint32_t destroyedMs = 0;
    // The seconds of fire of its towers: at each once-a-second look, one
    // for every tower of it that is shooting at an enemy.
    std::uint32_t towerFireSeconds = 0;
};

struct TDuelResult {
    bool started = false;
    std::string error;
    // The game time at which the map started (game times below count from
    // it), and whether the save that the settings asked for was written.
    std::uint32_t startMs = 0;
    bool saved = false;
    // The game time played.
    std::uint32_t playedMs = 0;
    // The first kingdom destroyed and when (0 when none was).
    int firstDestroyed = 0;
    std::uint32_t firstDestroyedMs = 0;
    // With two kingdoms, the one left standing when the other was destroyed
    // (0 for none).
    int winner = 0;
    std::vector<TDuelKingdom> kingdoms; // index 0 is kingdom 1
    // The computer players' checksums and the world's digest folded together:
    // two runs of the same settings give the same value.
    std::uint64_t digest = 0;
};

// Called once a minute of game time with the game time and the kingdoms'
// figures at that moment.
using TDuelTrace = std::function<void(std::uint32_t ms, const std::vector<TDuelKingdom>&)>;

// Plays one game headless on the starter content.
TDuelResult PlayDuel(const TDuelSettings& settings, const TDuelTrace& trace = nullptr);

// Loads the game that PlayDuel saved (settings.savePath) and plays it on to
// the end under the same settings; startMs is the first game's. The result
// of a game that went on without the save is the same.
TDuelResult ResumeDuel(const TDuelSettings& settings, std::uint32_t startMs);

// "mm:ss" of a game time.
std::string DuelClock(std::uint32_t ms);

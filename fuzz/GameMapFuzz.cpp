// Whole maps as the game opens them: the bytes are served as a map file under
// MAPS and a game is created on it over the starter content, as a player
// starts a prepared map (the header and its checks, the map's sections, the
// placed objects, the kingdoms, the scenario script with its actions, events,
// rules and conversations). A game that is created runs a few ticks, so that
// its rules and objects take their first messages, and is destroyed again
// with everything the fixture set up.
#include "fuzz/FuzzSupport.h"
#include "game/session/GameSession.h"
#include "tests/support/HeadlessGame.h"

namespace {

// Ticks a created game runs: the rules are tested 1 ms after loading, the
// objects' first messages come within the first ticks.
constexpr std::uint32_t kTicks = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzServeFile("MAPS\\fuzz.wmp", data, size);
    {
        CHeadlessGame game;
        if (!game.IsReady())
            FuzzFail("the starter content does not load");
        if (game.StartMap("fuzz") == 0) {
            if (!GetGameSessionState().gameExists)
                FuzzFail("a game created on a map does not exist");
            game.RunTicks(kTicks);
        }
    }
    FuzzForgetServedFiles();
    FuzzClearLogs();
    return 0;
}

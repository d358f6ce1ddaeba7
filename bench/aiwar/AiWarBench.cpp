// A whole game of eight computer kingdoms at level "full" on the hard
// difficulty on the starter map "Eight Realms", run headless for minutes of
// game time (the argument), beside the same game with nobody playing any
// kingdom as the reference of the same run.
//   EightComputers  every kingdom played by the computer
//   NobodyPlays     the same map and time, no computer player
// Reported: the game time simulated per second of wall time ("x_realtime"),
// the peak resident memory of the process ("peak_MB"), the
// share of the wall time that the computer players took ("ai_share": their
// thinks, from their own think timers, and the unit-level AI that the
// units' steps run, from its own clock) and the units left at the end.
#include "tests/support/HeadlessGame.h"

#include "compat/Exceptions.h"

#include "game/ai/AiManager.h"
#include "game/ai/PlayerAi.h"
#include "game/ai/UnitAi.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

constexpr int kKingdoms = 8;
constexpr std::uint32_t kMinute = 60000;

double PeakMegabytes() {
    return double(GetPeakResidentBytes()) / (1024.0 * 1024.0);
}

// The think time of the computer players still in the game and the time of
// the unit-level AI (microseconds).
std::uint64_t ThinkMicroseconds() {
    std::uint64_t total = 0;
    if (AiManager* manager = TheAiManager())
        for (int k = 1; k <= kKingdoms; ++k)
            if (const PlayerAi* ai = manager->GetAi(k))
                total += ai->ThinkTimes.total;
    // The unit-level AI's time, which the units' steps run on the
    // computer players' behalf.
    return total + UnitAiStats().micros;
}

void RunGame(benchmark::State& state, bool computers) {
    const std::uint32_t gameMs = std::uint32_t(state.range(0)) * kMinute;
    double gameSeconds = 0, wallSeconds = 0, aiSeconds = 0;
    std::size_t unitsLeft = 0;
    for (auto _ : state) {
        CHeadlessGame game(kKingdoms);
        if (!game.IsReady()) {
            state.SkipWithError("the starter content is missing");
            return;
        }
        TGameSessionState& session = GetGameSessionState();
        const std::uint8_t difficulty = session.difficulty;
        if (computers) {
            for (int k = 1; k <= kKingdoms; ++k)
                GetPlayerSetup(k)->controller = kControllerComputer;
            session.difficulty = 2;
        }
        if (game.StartMap("Eight Realms") != 0) {
            session.difficulty = difficulty;
            state.SkipWithError("the map \"Eight Realms\" does not start");
            return;
        }
        game.SetKeepHistory(false);
        // This machine watches: no kingdom is its own, so that the fall of
        // one ends nothing and the war goes on for the whole time.
        if (computers)
            GetPlayerSetupTable().localPlayer = 0;
        const std::uint32_t start = GetSessionGameTime();
        std::uint64_t thinkBefore = ThinkMicroseconds();
        std::uint64_t think = 0;
        const auto begin = std::chrono::steady_clock::now();
        // Minute by minute, so that the think time of a kingdom destroyed
        // on the way is counted up to its end.
        for (std::uint32_t t = 0; t < gameMs; t += kMinute) {
            game.RunFor(kMinute);
            const std::uint64_t now = ThinkMicroseconds();
            think += now >= thinkBefore ? now - thinkBefore : 0;
            thinkBefore = now;
        }
        const auto end = std::chrono::steady_clock::now();
        const double wall = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(wall);
        wallSeconds += wall;
        aiSeconds += double(think) / 1e6;
        gameSeconds += double(GetSessionGameTime() - start) / 1000.0;
        unitsLeft = 0;
        for (std::uint8_t k = 1; k <= kKingdoms; ++k)
            unitsLeft += game.Units(k).size();
        session.difficulty = difficulty;
    }
    state.counters["x_realtime"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["ai_share"] = wallSeconds > 0 ? aiSeconds / wallSeconds : 0;
    state.counters["units_left"] = double(unitsLeft);
}

void BM_EightComputers(benchmark::State& state) {
    RunGame(state, true);
}

void BM_NobodyPlays(benchmark::State& state) {
    RunGame(state, false);
}

} // namespace

BENCHMARK(BM_EightComputers)->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_NobodyPlays)->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();

// A whole game of eight kingdoms on the starter map "Eight Realms": every
// army (forty soldiers) is sent against the army across the middle through
// its kingdom's default action on an enemy soldier, then the game runs
// headless for minutes of game time (the argument). Reported: the game time
// simulated per second of wall time ("x_realtime"), the peak resident memory
// of the process ("peak_MB", from getrusage) and the units left at the end.
#include "tests/support/HeadlessGame.h"

#include "game/objects/object/VisualObject.h"
#include "game/session/GameSession.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint8_t kKingdoms = 8;
constexpr std::uint32_t kMinute = 60000;

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_EightRealmsBattle(benchmark::State& state) {
    const std::uint32_t gameMs = std::uint32_t(state.range(0)) * kMinute;
    double gameSeconds = 0, wallSeconds = 0;
    std::size_t unitsLeft = 0, unitsAtStart = 0;
    for (auto _ : state) {
        CHeadlessGame game(kKingdoms);
        if (!game.IsReady() || game.StartMap("Eight Realms") != 0) {
            state.SkipWithError("the starter content or the map \"Eight Realms\" is missing");
            return;
        }
        game.SetKeepHistory(false);
        unitsAtStart = 0;
        for (std::uint8_t k = 1; k <= kKingdoms; ++k)
            unitsAtStart += game.Units(k).size();
        game.SendArmiesAcross(kKingdoms);
        const std::uint32_t start = GetSessionGameTime();
        const auto begin = std::chrono::steady_clock::now();
        game.RunFor(gameMs);
        const auto end = std::chrono::steady_clock::now();
        const double wall = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(wall);
        wallSeconds += wall;
        gameSeconds += double(GetSessionGameTime() - start) / 1000.0;
        unitsLeft = 0;
        for (std::uint8_t k = 1; k <= kKingdoms; ++k)
            unitsLeft += game.Units(k).size();
    }
    state.counters["x_realtime"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["units_start"] = double(unitsAtStart);
    state.counters["units_left"] = double(unitsLeft);
}

} // namespace

BENCHMARK(BM_EightRealmsBattle)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();

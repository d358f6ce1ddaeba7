// A whole game of eight kingdoms on the starter map "Eight Realms": every
// army is sent against the army across the middle through its kingdom's
// default action on an enemy soldier, then the game runs headless for
// minutes of game time (the argument).
//   EightRealmsBattle  the map's own armies (forty soldiers each)
//   LargeBattle        every army grown to 250 units (2,000 in all) before the orders, the
//                      new soldiers of the army's own classes standing on the
//                      free cells nearest to it
// Reported: the game time simulated per second of wall time over the whole
// run ("x_realtime") and over the fighting phase alone
// ("x_realtime_fighting": from the orders to the end of the last five seconds
// of game time in which a unit fell; "fighting_s" its length in game
// seconds), the peak resident memory of the process ("peak_MB") and the
// units at the start and left at the end.
#include "tests/support/HeadlessGame.h"

#include "compat/Exceptions.h"

#include "game/objects/core/ObjectFactory.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/session/GameSession.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint8_t kKingdoms = 8;
constexpr std::uint32_t kMinute = 60000;
constexpr std::uint32_t kSliceMs = 5000;

double PeakMegabytes() {
    return double(GetPeakResidentBytes()) / (1024.0 * 1024.0);
}

// Grows the army of kingdom k to `size` units: soldiers of its own classes
// in turn, on the free cells nearest to its first soldier, ring by ring.
void GrowArmy(CHeadlessGame& game, std::uint8_t k, std::size_t size) {
    const std::vector<CWVisualObject*> soldiers = game.Soldiers(k);
    if (soldiers.empty())
        return;
    const std::int32_t cx = soldiers.front()->tileX;
    const std::int32_t cy = soldiers.front()->tileY;
    std::size_t next = 0;
    for (std::int32_t r = 1; r < 64 && game.Units(k).size() < size; ++r) {
        for (std::int32_t y = cy - r; y <= cy + r; ++y) {
            for (std::int32_t x = cx - r; x <= cx + r; ++x) {
                if ((std::abs(x - cx) != r && std::abs(y - cy) != r) || !IsCellInMap(x, y) ||
                    GroundStepCost(nullptr, nullptr, x, y) == kStepImpossible)
                    continue;
                if (game.Units(k).size() >= size)
                    return;
                const CWVisualObject* model = soldiers[next++ % soldiers.size()];
                tagObjCreateData record;
                CreateObjData(record, std::int16_t(x), std::int16_t(y), WORD(model->GetClassId()),
                              model->race, k, 0);
                CreateObject(model->GetClassId(), &record, kCreateScenarioObject);
            }
        }
    }
}

// Sends every army against the army across the middle, in groups that one
// command packet carries.
void SendLargeArmiesAcross(CHeadlessGame& game) {
    constexpr std::size_t kGroup = 50;
    for (std::uint8_t k = 1; k <= kKingdoms; ++k) {
        const std::vector<CWVisualObject*> enemies =
            game.Soldiers(static_cast<std::uint8_t>((k - 1 + kKingdoms / 2) % kKingdoms + 1));
        const std::vector<CWVisualObject*> soldiers = game.Soldiers(k);
        if (enemies.empty())
            continue;
        for (std::size_t i = 0; i < soldiers.size(); i += kGroup) {
            const std::vector<CWVisualObject*> group(
                soldiers.begin() + std::ptrdiff_t(i),
                soldiers.begin() + std::ptrdiff_t(std::min(soldiers.size(), i + kGroup)));
            game.OrderAsOwner(group, enemies.front()->tileX, enemies.front()->tileY);
        }
    }
}

void RunBattle(benchmark::State& state, std::size_t armySize) {
    const std::uint32_t gameMs = std::uint32_t(state.range(0)) * kMinute;
    double gameSeconds = 0, wallSeconds = 0, fightGame = 0, fightWall = 0;
    std::size_t unitsLeft = 0, unitsAtStart = 0;
    for (auto _ : state) {
        CHeadlessGame game(kKingdoms);
        if (!game.IsReady() || game.StartMap("Eight Realms") != 0) {
            state.SkipWithError("the starter content or the map \"Eight Realms\" is missing");
            return;
        }
        game.SetKeepHistory(false);
        if (armySize > 0) {
            for (std::uint8_t k = 1; k <= kKingdoms; ++k)
                GrowArmy(game, k, armySize);
        }
        unitsAtStart = 0;
        for (std::uint8_t k = 1; k <= kKingdoms; ++k)
            unitsAtStart += game.Units(k).size();
        if (armySize > 0)
            SendLargeArmiesAcross(game);
        else
            game.SendArmiesAcross(kKingdoms);
        // The run in slices of game time, the units counted after each: the
        // fighting phase lasts until the last slice in which units fell.
        const std::uint32_t start = GetSessionGameTime();
        std::vector<double> sliceWall;
        std::vector<double> sliceGame;
        std::size_t lastFall = 0;
        std::size_t units = unitsAtStart;
        for (std::uint32_t done = 0; done < gameMs; done += kSliceMs) {
            const std::uint32_t before = GetSessionGameTime();
            const auto begin = std::chrono::steady_clock::now();
            game.RunFor(std::min(kSliceMs, gameMs - done));
            const auto end = std::chrono::steady_clock::now();
            sliceWall.push_back(std::chrono::duration<double>(end - begin).count());
            sliceGame.push_back(double(GetSessionGameTime() - before) / 1000.0);
            std::size_t now = 0;
            for (std::uint8_t k = 1; k <= kKingdoms; ++k)
                now += game.Units(k).size();
            if (now < units)
                lastFall = sliceWall.size();
            units = now;
        }
        double wall = 0;
        for (std::size_t i = 0; i < sliceWall.size(); ++i) {
            wall += sliceWall[i];
            if (i < lastFall) {
                fightWall += sliceWall[i];
                fightGame += sliceGame[i];
            }
        }
        state.SetIterationTime(wall);
        wallSeconds += wall;
        gameSeconds += double(GetSessionGameTime() - start) / 1000.0;
        unitsLeft = units;
    }
    state.counters["x_realtime"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["x_realtime_fighting"] = fightWall > 0 ? fightGame / fightWall : 0;
    state.counters["fighting_s"] = fightGame;
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["units_start"] = double(unitsAtStart);
    state.counters["units_left"] = double(unitsLeft);
}

void BM_EightRealmsBattle(benchmark::State& state) {
    RunBattle(state, 0);
}

void BM_LargeBattle(benchmark::State& state) {
    RunBattle(state, 250);
}

} // namespace

BENCHMARK(BM_EightRealmsBattle)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LargeBattle)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();

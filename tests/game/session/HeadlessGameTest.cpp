// The first whole games: a starter map loaded into a game of two people, run
// for minutes of game time with orders given through the command issuers,
// and a game saved at a tick and loaded again, which must run on exactly as
// the game that was never interrupted.
#include "tests/support/HeadlessGame.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "game/buildings/Building.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameSession.h"
#include "game/session/SavedGame.h"
#include "game/session/ScenarioLoader.h"
#include "game/session/SyncCheck.h"
#include "gamedata/defs/DrawDefs.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr std::uint32_t kMinute = 60000;

// The orders of the test game: at a tick, a unit of a kingdom (by its place
// in the kingdom's unit list) goes to a cell.
struct TOrder {
    std::uint32_t tick;
    std::uint8_t kingdom;
    std::size_t unit;
    std::int16_t x, y;
};

const std::vector<TOrder>& TestOrders() {
    static const std::vector<TOrder> orders = {
        {5, 1, 0, 38, 9},    {5, 1, 1, 40, 12},  {40, 1, 2, 30, 17},   {300, 1, 0, 48, 10},
        {700, 1, 1, 36, 20}, {900, 1, 2, 26, 2}, {1500, 1, 0, 32, 12}, {2000, 1, 1, 42, 16},
    };
    return orders;
}

// Runs the game from its current tick to `end`, giving the test orders that
// fall due on the way.
void RunWithOrders(CHeadlessGame& game, std::uint32_t end) {
    while (game.CurrentTick() < end) {
        for (const TOrder& order : TestOrders()) {
            if (order.tick != game.CurrentTick())
                continue;
            const std::vector<CWVisualObject*> units = game.Units(order.kingdom);
            ASSERT_GT(units.size(), order.unit);
            EXPECT_TRUE(game.Order(*units[order.unit], order.x, order.y)) << "tick " << order.tick;
        }
        game.RunTicks(1);
    }
}

std::vector<std::pair<std::int16_t, std::int16_t>> Places(const std::vector<CWVisualObject*>& objects) {
    std::vector<std::pair<std::int16_t, std::int16_t>> places;
    for (const CWVisualObject* object : objects)
        places.emplace_back(object->tileX, object->tileY);
    return places;
}

TEST(HeadlessGameTest, TwoCampsRunsForMinutesAndTheOrderedUnitsMove) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    EXPECT_EQ(game.TickLength(), 50u);
    // Each camp: a keep and three workers of its kingdom.
    ASSERT_EQ(game.Units(1).size(), 3u);
    ASSERT_EQ(game.Units(2).size(), 3u);
    const auto before = Places(game.Units(1));
    const auto otherBefore = Places(game.Units(2));

    RunWithOrders(game, 2500);
    game.RunFor(3 * kMinute - GetSessionGameTime());
    EXPECT_GE(GetSessionGameTime(), 3 * kMinute);
    EXPECT_EQ(game.History().size(), game.CurrentTick());

    // The ordered units went where their last orders sent them; the other
    // camp, which got none, stands where the map placed it.
    const auto after = Places(game.Units(1));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(after, before);
    // (A unit stops next to its goal when another stands on it.)
    const std::pair<std::int16_t, std::int16_t> goals[] = {{32, 12}, {42, 16}, {26, 2}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_LE(std::abs(after[i].first - goals[i].first), 1) << i;
        EXPECT_LE(std::abs(after[i].second - goals[i].second), 1) << i;
    }
    EXPECT_EQ(Places(game.Units(2)), otherBefore);

    // The synchronisation values flowed from the first ticks on and change
    // as the game goes.
    std::set<std::uint32_t> values;
    for (const auto& [tick, record] : game.History())
        values.insert(record.sync);
    EXPECT_GT(values.size(), 10u);
}

// The last order id counts in the synchronisation value: a game started from
// a map has none, whatever the game before it in this process ordered last.
TEST(HeadlessGameTest, ANewGameStartsWithoutTheLastOrderOfTheGameBefore) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    GetSyncState().lastOrderId = 77;
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    EXPECT_EQ(GetSyncState().lastOrderId, 0u);
}

// The footprints of the draw definitions, read with the definitions and
// again by whatever of a game needs them, go when the next game is loaded:
// a game keeps fewer than the definitions read, and the pictures of the
// winter game before (its trees, its ground) no longer hold theirs in the
// green game after it.
TEST(HeadlessGameTest, EachGameKeepsNoFootprintOfTheGameBefore) {
    const auto withFootprint = [] {
        std::set<const tagDrawDef*> defs;
        for (int i = 0; g_pDrawDef && i < g_wDrawDefCount; ++i) {
            const tagDrawDef* def = g_pDrawDef[i];
            if (def && (def->footprintLoaded || def->pFootprintMask || def->pFootprintGrid || def->pPoints))
                defs.insert(def);
        }
        return defs;
    };
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    // As the definitions' load at the program's start leaves them (a game
    // before this one in the process may have released them).
    for (int i = 0; g_pDrawDef && i < g_wDrawDefCount; ++i)
        LoadDrawDefFootprint(g_pDrawDef[i]);
    const std::set<const tagDrawDef*> loaded = withFootprint();
    ASSERT_FALSE(loaded.empty());

    ASSERT_EQ(game.StartMap("Winter Camps"), 0);
    game.RunTicks(40);
    const std::set<const tagDrawDef*> first = withFootprint();
    EXPECT_LT(first.size(), loaded.size());

    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(40);
    const std::set<const tagDrawDef*> second = withFootprint();
    EXPECT_LT(second.size(), loaded.size());
    std::size_t gone = 0;
    for (const tagDrawDef* def : first)
        gone += second.count(def) == 0;
    EXPECT_GT(gone, 0u) << "every footprint of the winter game stayed";
}

TEST(HeadlessGameTest, ALoadedGameRunsOnAsTheUninterruptedGame) {
    CTempFolder tmp;
    const std::string save = tmp.Dir() + "middle.wsv";
    constexpr std::uint32_t kSaveTick = 800;
    constexpr std::uint32_t kEnd = 2600;

    std::map<std::uint32_t, CHeadlessGame::TTick> uninterrupted;
    // What the kingdoms count (their population, their housing) comes back
    // as it was saved.
    std::vector<std::pair<int, int>> counts;
    const auto countsNow = [] {
        std::vector<std::pair<int, int>> now;
        for (std::uint8_t k = 1; k <= 2; ++k)
            if (const TKingdom* kingdom = GetKingdom(k))
                now.emplace_back(kingdom->population, kingdom->housingCapacity);
        return now;
    };
    {
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        RunWithOrders(game, kSaveTick);
        ASSERT_EQ(game.SaveGame(save), kSavedGameOk);
        counts = countsNow();
        RunWithOrders(game, kEnd);
        uninterrupted = game.History();
    }
    ASSERT_EQ(uninterrupted.size(), kEnd);

    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.LoadGame(save), 0);
    EXPECT_EQ(game.CurrentTick(), kSaveTick);
    EXPECT_EQ(CHeadlessGame::WorldDigest(), uninterrupted.at(kSaveTick).world);
    EXPECT_EQ(countsNow(), counts);
    EXPECT_EQ(counts.size(), 2u);
    RunWithOrders(game, kEnd);
    ASSERT_EQ(game.History().size(), kEnd - kSaveTick);
    for (const auto& [tick, record] : game.History()) {
        const CHeadlessGame::TTick& expected = uninterrupted.at(tick);
        ASSERT_EQ(record.sync, expected.sync) << "tick " << tick;
        ASSERT_EQ(record.world, expected.world) << "tick " << tick;
    }
}

// A building that stands idle when the game is saved and is destroyed after
// the load falls as it does in the game that was never saved.
TEST(HeadlessGameTest, ABuildingIdleAtASaveAndKilledAfterTheLoadFallsAsInTheUnsavedGame) {
    CTempFolder tmp;
    const std::string save = tmp.Dir() + "idle.wsv";
    constexpr std::uint32_t kSaveTick = 200;
    constexpr std::uint32_t kAfterKill = 200;
    const auto kill = [](CHeadlessGame& game) -> std::size_t {
        const std::vector<CWVisualObject*> buildings = game.Buildings(1);
        EXPECT_FALSE(buildings.empty());
        if (buildings.empty())
            return 0;
        CWVisualObject* building = buildings.front();
        EXPECT_EQ(building->program, nullptr);
        EXPECT_EQ(building->TakeDamage(0, 0xFFFF, 0), 0u);
        EXPECT_TRUE(building->GetFlags() & kObjDying);
        return buildings.size();
    };
    std::size_t before = 0, after = 0;
    std::map<std::uint32_t, CHeadlessGame::TTick> uninterrupted;
    {
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        game.RunTicks(kSaveTick);
        ASSERT_EQ(game.SaveGame(save), kSavedGameOk);
        game.RunTicks(1);
        before = kill(game);
        game.RunTicks(kAfterKill);
        after = game.Buildings(1).size();
        uninterrupted = game.History();
    }
    ASSERT_GT(before, 0u);
    EXPECT_EQ(after, before - 1);

    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.LoadGame(save), 0);
    game.RunTicks(1);
    EXPECT_EQ(kill(game), before);
    game.RunTicks(kAfterKill);
    EXPECT_EQ(game.Buildings(1).size(), after);
    for (const auto& [tick, record] : game.History())
        ASSERT_EQ(record, uninterrupted.at(tick)) << "tick " << tick;
}

// A game on a generated map: the session keeps the generator's settings and
// a restart makes the same map again from them, from the terrain set the
// map names, and runs. A kept record without a seed would make another map on
// every machine and is refused.
TEST(HeadlessGameTest, ARandomMapGameRestartsOnTheSameMap) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    CGameSessionModules& modules = GetGameSessionModules();
    ASSERT_TRUE(modules.LoadTerrainGraphics("meadow"));
    const BYTE races[8] = {1, 2, 3, 1, 2, 3, 1, 2};
    tagNewMapSettings* settings = CreateMapStruct(nullptr, 64, 2, 0, 4711, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1,
                                                  0, 0, 0, 0, 0, races, nullptr, nullptr, 0);
    std::uint8_t stored[kRandomMapSettingsSize];
    StoreNewMapSettings(*settings, stored);
    DeleteMapStruct(settings);

    tagMapHandle* map = modules.GenerateRandomMap(stored, "meadow");
    ASSERT_NE(map, nullptr);
    KeepRandomMapSettings(stored);
    ASSERT_EQ(CreateGame(map, nullptr, nullptr), 0);
    KeepRandomMapSettings(nullptr);
    const TGameSessionState& state = GetGameSessionState();
    EXPECT_EQ(state.randomMap, 1u);
    EXPECT_EQ(std::memcmp(state.randomMapSettings, stored, sizeof stored), 0);
    const auto units = Places(game.Units(1));
    const auto buildings = Places(game.Buildings(2));
    ASSERT_FALSE(units.empty());
    game.RunTicks(40);

    ASSERT_EQ(RestartGame(), 0);
    EXPECT_EQ(game.CurrentTick(), 0u);
    EXPECT_EQ(Places(game.Units(1)), units);
    EXPECT_EQ(Places(game.Buildings(2)), buildings);
    game.RunTicks(40);
    EXPECT_EQ(game.CurrentTick(), 40u);

    std::uint8_t unseeded[kRandomMapSettingsSize];
    std::memcpy(unseeded, stored, sizeof unseeded);
    std::memset(unseeded + 4, 0, 4);
    EXPECT_EQ(modules.GenerateRandomMap(unseeded, "meadow"), nullptr);
}

// A demo replays the same on a machine whose frames take another time: the
// tick lengths come from the recorded game, not from the replaying machine.
class CDemoReplayTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(CDemoReplayTest, ARecordedGameReplaysAsADemoWithTheSameValuesAtEveryTick) {
    CTempFolder tmp;
    const std::string demo = tmp.Dir() + "two camps.wdm";
    constexpr std::uint32_t kEnd = 2600;

    std::map<std::uint32_t, CHeadlessGame::TTick> recorded;
    {
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        // The record switch of the command line: the loader starts recording.
        TStartSettings& start = GetStartSettings();
        start.recordDemo = 1;
        ASSERT_LT(demo.size(), sizeof start.demoFile);
        std::strcpy(start.demoFile, demo.c_str());
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        ASSERT_EQ(GetDemoState().recording, 1u);
        RunWithOrders(game, kEnd);
        recorded = game.History();
        ASSERT_EQ(StopDemoRecording(), nullptr);
    }
    ASSERT_EQ(recorded.size(), kEnd);

    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    game.SetFrameMs(GetParam());
    ASSERT_EQ(PlayDemo(demo.c_str()), kDemoOk);
    ASSERT_EQ(GetDemoState().playing, 1u);
    // No orders now: they come from the demo.
    game.RunTicks(kEnd);
    ASSERT_EQ(game.History().size(), kEnd);
    for (const auto& [tick, record] : game.History()) {
        const CHeadlessGame::TTick& expected = recorded.at(tick);
        ASSERT_EQ(record.sync, expected.sync) << "tick " << tick;
        ASSERT_EQ(record.world, expected.world) << "tick " << tick;
    }
    // The units stand where the recorded orders sent them.
    EXPECT_NE(recorded.at(kEnd).world, recorded.at(1).world);
}

INSTANTIATE_TEST_SUITE_P(FrameLengths, CDemoReplayTest,
                         ::testing::Values(CHeadlessGame::kFrameMs, 20u, 120u));

} // namespace

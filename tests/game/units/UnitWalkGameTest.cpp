// A walk in a whole game of "Two Isles" that cannot reach its goal: a
// swordsman sent into the middle of the strait walks as near as the shore
// lets it and stands idle there, heading for no other block than its own
// (the computer players count a unit heading elsewhere as still coming
// there, and wait for it); units that stop on a bridge of "Four Fords" step
// off it, and the crossing stays open.
#include "tests/support/HeadlessGame.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"
#include "game/units/Unit.h"
#include "tests/support/RegressionGame.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/core/ObjectTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <string>

namespace {

// The deep middle of the strait.
constexpr std::int16_t kStraitX = 24, kStraitY = 32;
constexpr std::uint16_t kKindSwordsman = 3;
// The object flag of a field, which its workers stand on.
constexpr std::uint32_t kFieldFlag = 0x40000;

TEST(UnitWalkGameTest, AWalkThatEndsShortOfItsGoalLeavesTheIdleUnitHeadingForItsOwnBlock) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Isles"), 0);
    game.RunTicks(3);
    CWUnit* soldier = nullptr;
    for (CWVisualObject* unit : game.Units(1))
        if (!soldier && unit->GetClassId() == kKindSwordsman)
            soldier = AsUnit(unit);
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(game.Order(*soldier, kStraitX, kStraitY));
    // On its way it heads for the strait's block.
    game.RunFor(2000);
    EXPECT_EQ(soldier->destSlot, GetMapBlockOfCell(kStraitX, kStraitY));
    bool idle = false;
    for (int i = 0; i < 120 && !idle; ++i) {
        game.RunFor(1000);
        const TProgram* program = soldier->program;
        idle = program && program->Kind() == kProgIdle;
    }
    ASSERT_TRUE(idle);
    // It stopped on the shore, short of the lake's block.
    EXPECT_GT(std::abs(soldier->tileX - kStraitX) + std::abs(soldier->tileY - kStraitY), 4);
    EXPECT_NE(GetMapBlockOfCell(soldier->tileX, soldier->tileY), GetMapBlockOfCell(kStraitX, kStraitY));
    EXPECT_EQ(soldier->destSlot, GetMapBlockOfCell(soldier->tileX, soldier->tileY));
}

// The lane of the north bridge of "Four Fords": the middle row of its
// pieces, over the river between the north-west and north-east quarters.
constexpr std::int16_t kLaneY = 20;
constexpr std::int16_t kLaneFirstX = 44, kLaneLastX = 51;

bool IsOnBridgeLane(const CWVisualObject& unit) {
    const TMapCell* cell = GetMapCell(unit.tileX, unit.tileY);
    return cell && (cell->word & kCellGroundOpen) && !(cell->word & kCellClosed);
}

CWVisualObject* MakeSwordsman(std::int16_t x, std::int16_t y) {
    tagObjCreateData record;
    CreateObjData(record, x, y, kKindSwordsman, 1, 1, 0);
    return CreateObject(kKindSwordsman, &record, kCreateScenarioObject);
}

TEST(UnitWalkGameTest, NobodyStandsIdleOnABridgeAndTheCrossingStaysOpen) {
    // Units that stop on a bridge's lane (a walk given up there, two walkers
    // that met head on) step off it: one standing there closes the crossing
    // to every walker, and a line of them closed a river for good. A soldier
    // sent over the bridge then crosses.
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Four Fords"), 0);
    game.RunTicks(3);
    std::vector<CWVisualObject*> standing;
    for (std::int16_t x : {std::int16_t(46), std::int16_t(48), std::int16_t(50)}) {
        CWVisualObject* unit = MakeSwordsman(x, kLaneY);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(IsOnBridgeLane(*unit)) << x;
        standing.push_back(unit);
    }
    CWVisualObject* walker = MakeSwordsman(kLaneFirstX - 4, kLaneY);
    ASSERT_NE(walker, nullptr);
    game.RunFor(20 * 1000);
    for (const CWVisualObject* unit : standing) {
        SCOPED_TRACE(unit->GetHandle());
        EXPECT_FALSE(IsOnBridgeLane(*unit)) << unit->tileX << "," << unit->tileY;
        const TProgram* program = unit->program;
        EXPECT_TRUE(program && program->Kind() == kProgIdle);
    }
    ASSERT_TRUE(game.Order(*AsUnit(walker), kLaneLastX + 5, kLaneY));
    game.RunFor(40 * 1000);
    EXPECT_GT(walker->tileX, kLaneLastX) << walker->tileX << "," << walker->tileY;
}

// On every starter map, at the start and a while into the game, no unit
// stands on a cell that a building takes (a bridge and a gate are for
// crossing, a field for working on).
TEST(UnitWalkGameTest, NoUnitStandsOnTheCellsOfABuildingOnAnyStarterMap) {
    const std::vector<std::string> maps = StarterMapNames();
    ASSERT_FALSE(maps.empty());
    for (const std::string& map : maps) {
        SCOPED_TRACE(map);
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(game.StartMap(map.c_str()), 0);
        for (int round = 0; round < 2; ++round) {
            std::string standing;
            for (std::uint32_t h = 1; h < 65535; ++h) {
                CWVisualObject* b = GetObjectByHandle(static_cast<TObjectHandle>(h));
                if (!b || !(b->GetFlags() & kObjBuilding) || (b->GetFlags() & (kObjNotOnMap | kObjInside)))
                    continue;
                const std::uint16_t kind = b->GetClassId();
                if (kind == kClassBridge || kind == kClassGateWood || kind == kClassGateStone ||
                    (b->GetFlags() & kFieldFlag))
                    continue;
                TShortRect cells;
                b->GetTileRect(cells);
                for (std::uint32_t k = 1; k < 65535; ++k) {
                    CWVisualObject* u = GetObjectByHandle(static_cast<TObjectHandle>(k));
                    if (!u || !(u->GetFlags() & kObjUnit) ||
                        (u->GetFlags() & (kObjNotOnMap | kObjInside | kObjDying)) || u->layer != 0)
                        continue;
                    if (u->tileX >= cells.left && u->tileX <= cells.right && u->tileY >= cells.top &&
                        u->tileY <= cells.bottom)
                        standing += " " + std::to_string(u->GetClassId()) + "@" + std::to_string(u->tileX) +
                                    "," + std::to_string(u->tileY) + " on " + std::to_string(kind);
                }
            }
            EXPECT_EQ(standing, "") << "round " << round;
            game.RunFor(60000);
        }
    }
}

} // namespace

// A walk in a whole game of "Two Isles" that cannot reach its goal: a
// swordsman sent into the middle of the strait walks as near as the shore
// lets it and stands idle there, heading for no other block than its own
// (the computer players count a unit heading elsewhere as still coming
// there, and wait for it).
#include "tests/support/HeadlessGame.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"
#include "game/units/Unit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The deep middle of the strait.
constexpr std::int16_t kStraitX = 24, kStraitY = 32;
constexpr std::uint16_t kKindSwordsman = 3;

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

} // namespace

// The largest starter map in a whole game: eight kingdoms, each with a camp
// and an army of forty soldiers, the armies sent against each other across
// the middle; within minutes of game time soldiers are hurt and fall.
#include "tests/support/HeadlessGame.h"

#include "game/objects/object/VisualObject.h"
#include "game/session/GameSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kMinute = 60000;
constexpr std::uint8_t kKingdoms = 8;
constexpr std::size_t kArmy = 40;
constexpr std::size_t kWorkers = 3;

struct TStrength {
    std::size_t units = 0;
    std::uint32_t health = 0;
};

TStrength Strength(const CHeadlessGame& game, std::uint8_t kingdom) {
    TStrength s;
    for (const CWVisualObject* unit : game.Units(kingdom)) {
        ++s.units;
        s.health += unit->health;
    }
    return s;
}

TEST(EightRealmsGameTest, TheArmiesOfEightKingdomsMeetAndFight) {
    CHeadlessGame game(kKingdoms);
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Eight Realms"), 0);

    // Every kingdom: its keep among its buildings, three workers and its army.
    TStrength before[kKingdoms + 1];
    for (std::uint8_t k = 1; k <= kKingdoms; ++k) {
        SCOPED_TRACE(int(k));
        ASSERT_FALSE(game.Buildings(k).empty());
        ASSERT_EQ(game.Units(k).size(), kWorkers + kArmy);
        ASSERT_EQ(game.Soldiers(k).size(), kArmy);
        before[k] = Strength(game, k);
        for (const CWVisualObject* unit : game.Units(k))
            ASSERT_GT(unit->health, 0u);
    }

    // Each army is sent against the army across the middle: the default
    // action on an enemy soldier is an attack.
    EXPECT_EQ(game.SendArmiesAcross(kKingdoms), kKingdoms);
    game.RunFor(4 * kMinute);
    EXPECT_GE(GetSessionGameTime(), 4 * kMinute);

    // Soldiers of every kingdom were hurt, and many fell on the field.
    std::size_t fallen = 0;
    for (std::uint8_t k = 1; k <= kKingdoms; ++k) {
        const TStrength after = Strength(game, k);
        EXPECT_LT(after.health, before[k].health) << int(k);
        fallen += before[k].units - after.units;
    }
    EXPECT_GT(fallen, kKingdoms * kArmy / 4);
}

} // namespace

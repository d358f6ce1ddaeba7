#include "game/objects/core/LocalRandom.h"

#include "game/objects/core/GameRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Draws made on one machine only must leave the game's sequence where it
// was: the game's next numbers are the same whether or not local draws came
// in between.
TEST(LocalRandomTest, LocalDrawsLeaveTheGameSequenceAlone) {
    InitGameRandom();
    std::vector<std::int32_t> plain;
    for (int i = 0; i < 20; ++i)
        plain.push_back(GetGameRandom(0, 1000, 1));

    InitGameRandom();
    SeedLocalRandom(kLocalRandomSeed);
    for (int i = 0; i < 20; ++i) {
        for (int k = 0; k < i % 3; ++k) {
            const std::int32_t local = GetLocalRandom(0, 1000);
            EXPECT_GE(local, 0);
            EXPECT_LE(local, 1000);
        }
        EXPECT_EQ(GetGameRandom(0, 1000, 1), plain[i]);
    }
    DoneGameRandom();
}

TEST(LocalRandomTest, ASeedStartsTheSameSequenceAgainAndAnEmptyRangeGivesItsLowEnd) {
    SeedLocalRandom(42);
    std::vector<std::int32_t> first;
    for (int i = 0; i < 10; ++i)
        first.push_back(GetLocalRandom(-5, 5));
    SeedLocalRandom(42);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(GetLocalRandom(-5, 5), first[i]);
    EXPECT_EQ(GetLocalRandom(7, 7), 7);
    EXPECT_EQ(GetLocalRandom(9, 3), 9);
    SeedLocalRandom(kLocalRandomSeed);
}

} // namespace

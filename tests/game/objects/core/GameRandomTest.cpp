/*
 * Checks that the game's random numbers are a reproducible sequence: the same seed gives the same
 * draws as a plain CParityRnd, and initialising again restarts them. The generator is global
 * state, so the fixture initialises it before a test and releases it afterwards. The third
 * argument of a draw is a tag that reaches the trace callback but has no influence on the number.
 */
#include "game/objects/core/GameRandom.h"

#include "engine/core/Rnd.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class GameRandomTest : public ::testing::Test {
protected:
    void SetUp() override { InitGameRandom(); }
    void TearDown() override { DoneGameRandom(); }
};

struct TRange {
    std::int32_t lo, hi;
};
// Besides ordinary ranges this holds a single value, an inverted range and the full 32-bit span,
// where hi - lo + 1 does not fit in 32 bits.
const TRange kRanges[] = {{0, 3}, {-50, 50}, {1, 1000000}, {7, 7}, {10, 3}, {0, 1}, {INT32_MIN, INT32_MAX}};

TEST_F(GameRandomTest, GivesTheParityGeneratorsSequenceForSeed666) {
    CParityRnd expected;
    expected.SetSeed(666);
    for (int round = 0; round < 20; ++round)
        for (const TRange& r : kRanges)
            ASSERT_EQ(GetGameRandom(r.lo, r.hi, round), expected.Get(r.lo, r.hi)) << r.lo << ".." << r.hi;
}

TEST_F(GameRandomTest, EveryGameStartsTheSameSequenceAgain) {
    std::vector<std::int32_t> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(GetGameRandom(0, 1000, 1));
    InitGameRandom();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(GetGameRandom(0, 1000, 1), first[i]);
}

void Collect(std::int32_t tag, std::int32_t result, void* context) {
    static_cast<std::vector<std::pair<std::int32_t, std::int32_t>>*>(context)->emplace_back(tag, result);
}

TEST_F(GameRandomTest, StaysInItsRangeWhateverTheTagAndShowsEachDrawToTheTrace) {
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    SetGameRandomTrace(Collect, &seen);
    std::vector<std::int32_t> tagged;
    for (int i = 0; i < 200; ++i) {
        // The tag runs from 67 to 76, so draw 5 carries tag 72, the one looked up in the trace
        // below.
        const std::int32_t value = GetGameRandom(0, 3, 67 + i % 10);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 3);
        tagged.push_back(value);
    }
    ASSERT_EQ(seen.size(), 200u);
    EXPECT_EQ(seen[5], std::make_pair(72, tagged[5]));

    // The trace points at a local vector, so it is taken off before that vector goes away. The
    // replay with tag -1 must repeat the values and add nothing to the 200 recorded draws.
    SetGameRandomTrace(nullptr, nullptr);
    InitGameRandom();
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(GetGameRandom(0, 3, -1), tagged[i]);
    EXPECT_EQ(seen.size(), 200u);
}

} // namespace

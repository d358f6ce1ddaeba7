#include "game/platform/support/Timer.h"

#include "compat/Timer.h"

#include <gtest/gtest.h>

namespace {

// The clocks stand still unless the test moves them.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestClock(true); }
    void TearDown() override {
        SetTestClock(false);
        SetPerformanceCounterAvailable(true);
        InitTimer();
    }
};

TEST_F(TimerTest, MeasuresMicrosecondsOnThePerformanceCounter) {
    SetPerformanceCounterAvailable(true);
    InitTimer();
    std::uint64_t stamp = 0;
    ReadTimer(&stamp);
    EXPECT_EQ(ElapsedMicroseconds(stamp), 0u);
    AdvanceTestClock(3250);
    EXPECT_EQ(ElapsedMicroseconds(stamp), 3250u);
    AdvanceTestClock(1);
    EXPECT_EQ(ElapsedMicroseconds(stamp), 3251u);
}

TEST_F(TimerTest, WithoutAPerformanceCounterMeasuresWholeMilliseconds) {
    SetPerformanceCounterAvailable(false);
    InitTimer();
    std::uint64_t stamp = ~0ull;
    ReadTimer(&stamp);
    EXPECT_EQ(stamp >> 32, 0u); // the tick count in the low 32 bits
    AdvanceTestClock(3999);
    EXPECT_EQ(ElapsedMicroseconds(stamp), 3000u); // the part millisecond is not counted
    AdvanceTestClock(1);
    EXPECT_EQ(ElapsedMicroseconds(stamp), 4000u);
}

TEST_F(TimerTest, AStampFromTheFutureWrapsInsteadOfFailing) {
    SetPerformanceCounterAvailable(true);
    InitTimer();
    std::uint64_t stamp = 0;
    ReadTimer(&stamp);
    // A stamp ahead of now gives a negative difference, which wraps to a large
    // unsigned value; a difference far beyond 32 bits still converts without
    // fault.
    std::uint32_t ahead = ElapsedMicroseconds(stamp + 1000000000000ull);
    EXPECT_GT(ahead, 0x80000000u);
    ElapsedMicroseconds(stamp - 0x7000000000000000ull);
}

} // namespace

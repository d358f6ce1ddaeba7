/*
 * Checks the tick count and the performance counter, on the real clock and on a test clock that
 * stands still until it is advanced.
 */
#include "compat/Timer.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerClockTest, ClocksRunForwardAndTheCounterCanBeMissing) {
    std::int64_t frequency = 0, first = 0, second = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_GT(frequency, 0);
    QueryPerformanceCounter(&first);
    QueryPerformanceCounter(&second);
    EXPECT_GE(second, first);
    SetPerformanceCounterAvailable(false);
    EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency, 0);
    EXPECT_FALSE(QueryPerformanceCounter(&first));
    // The switch outlives the test, so it is put back for the next one.
    SetPerformanceCounterAvailable(true);
}

TEST(TimerClockTest, TheTestClockMovesOnlyWhenMoved) {
    SetTestClock(true);
    const DWORD ticks = GetTickCount();
    std::int64_t first = 0, second = 0;
    QueryPerformanceCounter(&first);
    QueryPerformanceCounter(&second);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first % 1000000, 0); // stopped on a whole millisecond
    AdvanceTestClock(2500);
    QueryPerformanceCounter(&second);
    EXPECT_EQ(second - first, 2500000);
    // 2500 microseconds are 2,500,000 counter steps but 2 whole ticks; starting on a whole
    // millisecond keeps the rest from rounding up to a third.
    EXPECT_EQ(GetTickCount() - ticks, 2u);
    SetTestClock(false);
}

} // namespace

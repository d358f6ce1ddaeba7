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
    SetPerformanceCounterAvailable(true);
}

} // namespace

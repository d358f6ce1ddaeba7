#include "game/platform/support/Timer.h"

#include "compat/Timer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(TimerTest, MeasuresMicrosecondsOnThePerformanceCounter) {
    SetPerformanceCounterAvailable(true);
    InitTimer();
    std::uint64_t stamp = 0;
    ReadTimer(&stamp);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    std::uint32_t elapsed = ElapsedMicroseconds(stamp);
    EXPECT_GE(elapsed, 3000u);
    EXPECT_LT(elapsed, 10u * 1000 * 1000);
}

TEST(TimerTest, WithoutAPerformanceCounterMeasuresWholeMilliseconds) {
    SetPerformanceCounterAvailable(false);
    InitTimer();
    std::uint64_t stamp = ~0ull;
    ReadTimer(&stamp);
    EXPECT_EQ(stamp >> 32, 0u); // the tick count in the low 32 bits
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    std::uint32_t elapsed = ElapsedMicroseconds(stamp);
    EXPECT_EQ(elapsed % 1000, 0u);
    EXPECT_GE(elapsed, 2000u);
    SetPerformanceCounterAvailable(true);
    InitTimer();
}

TEST(TimerTest, AStampFromTheFutureWrapsInsteadOfFailing) {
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

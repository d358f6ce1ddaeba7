/*
 * The tick counts and the performance counter all scale one nanosecond reading of CLOCK_MONOTONIC,
 * so setting the wall clock does not move them. An atomic flag makes the two counter queries
 * answer FALSE and 0; the tick counts ignore it.
 */
#include "compat/Timer.h"

#include <atomic>
#include <time.h>

namespace {

std::atomic<bool> g_counterAvailable{true};

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

DWORD GetTickCount() {
    // Keeps the low 32 bits: at 4294967296 ms the count reads 0 again.
    return static_cast<DWORD>(static_cast<std::uint64_t>(MonotonicNanoseconds() / 1000000));
}

std::uint64_t GetTickCount64() {
    return static_cast<std::uint64_t>(MonotonicNanoseconds() / 1000000);
}

BOOL QueryPerformanceFrequency(std::int64_t* frequency) {
    bool available = g_counterAvailable.load();
    if (frequency)
        *frequency = available ? 1000000000 : 0;
    return available ? TRUE : FALSE;
}

BOOL QueryPerformanceCounter(std::int64_t* counter) {
    bool available = g_counterAvailable.load();
    if (counter)
        *counter = available ? MonotonicNanoseconds() : 0;
    return available ? TRUE : FALSE;
}

void SetPerformanceCounterAvailable(bool available) {
    g_counterAvailable.store(available);
}

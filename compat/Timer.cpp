#include "compat/Timer.h"

#include <atomic>
#include <time.h>

namespace {

std::atomic<bool> g_counterAvailable{true};
std::atomic<bool> g_testClock{false};
std::atomic<std::int64_t> g_testNow{0};

std::int64_t SystemNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t MonotonicNanoseconds() {
    return g_testClock.load() ? g_testNow.load() : SystemNanoseconds();
}

} // namespace

DWORD GetTickCount() {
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

void SetTestClock(bool manual) {
    if (manual) {
        // The next whole millisecond: the clocks never run backwards, and the
        // tick count moves by exactly the whole milliseconds a test adds.
        const std::int64_t now = SystemNanoseconds();
        g_testNow.store((now / 1000000 + 1) * 1000000);
    }
    g_testClock.store(manual);
}

void AdvanceTestClock(std::uint64_t microseconds) {
    g_testNow.fetch_add(static_cast<std::int64_t>(microseconds) * 1000);
}

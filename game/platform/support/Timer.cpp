/*
 * Takes time stamps and measures from them, in performance counter ticks or milliseconds as
 * g_timer says. InitTimer picks the unit, so a stamp must be measured in the mode it was taken in.
 */
#include "game/platform/support/Timer.h"

#include "compat/Timer.h"

namespace {

struct TTimerState {
    bool noCounter = true;
    double ticksPerMicrosecond = 0.0;
};

TTimerState g_timer;

} // namespace

void InitTimer() {
    std::int64_t frequency = 0;
    if (QueryPerformanceFrequency(&frequency) && frequency > 0) {
        g_timer.noCounter = false;
        // A 10 MHz counter gives 10, so 25,000 ticks are 2,500 microseconds.
        g_timer.ticksPerMicrosecond = static_cast<double>(frequency) * 0.000001;
    } else {
        g_timer.noCounter = true;
        g_timer.ticksPerMicrosecond = 0.0;
    }
}

void ReadTimer(std::uint64_t* stamp) {
    if (!stamp)
        return;
    if (g_timer.noCounter) {
        *stamp = GetTickCount();
        return;
    }
    std::int64_t counter = 0;
    QueryPerformanceCounter(&counter);
    *stamp = static_cast<std::uint64_t>(counter);
}

std::uint32_t ElapsedMicroseconds(std::uint64_t stamp) {
    if (g_timer.noCounter || g_timer.ticksPerMicrosecond <= 0.0) {
        // Unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        std::uint32_t elapsed = GetTickCount() - static_cast<std::uint32_t>(stamp);
        return elapsed * 1000u;
    }
    std::int64_t counter = 0;
    QueryPerformanceCounter(&counter);
    double micro =
        static_cast<double>(counter - static_cast<std::int64_t>(stamp)) / g_timer.ticksPerMicrosecond;
    // Toward zero, then the low 32 bits; values beyond 64 bits are clamped
    // first so that the conversion stays defined.
    if (micro >= 9.2e18)
        micro = 9.2e18;
    if (micro <= -9.2e18)
        micro = -9.2e18;
    // Going through the signed type keeps a negative value defined: -1.5 gives 0xFFFFFFFF.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(micro)));
}

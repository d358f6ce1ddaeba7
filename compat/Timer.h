// Clocks of the platform layer, on the system's monotonic clock: the
// millisecond tick count and a high-resolution performance counter.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

// Milliseconds since an arbitrary start; wraps after about 49.7 days.
DWORD GetTickCount();
// Milliseconds since the same start, without the wrap.
std::uint64_t GetTickCount64();

// Counts per second of the performance counter; FALSE (and 0) when the machine
// has none.
BOOL QueryPerformanceFrequency(std::int64_t* frequency);
// The performance counter; FALSE (and 0) when the machine has none.
BOOL QueryPerformanceCounter(std::int64_t* counter);

// Headless control for tests: makes the performance counter appear missing
// (false) or present again (true, the default).
void SetPerformanceCounterAvailable(bool available);

// The microsecond timer for measurements (AI time statistics, the sound
// mixer). A time stamp is the performance counter, or the millisecond tick
// count in its low 32 bits when the machine has no performance counter.
// Measurements never feed the simulation.
#pragma once

#include <cstdint>

// Reads the counter's frequency. Until it is called, and on a machine without
// a performance counter, stamps are tick counts.
void InitTimer();

void ReadTimer(std::uint64_t* stamp);

// Microseconds since the stamp, as an unsigned 32-bit value (wrapping);
// whole milliseconds without a performance counter.
std::uint32_t ElapsedMicroseconds(std::uint64_t stamp);

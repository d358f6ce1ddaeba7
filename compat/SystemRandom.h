// The system's source of randomness, for values that must differ between
// runs and machines and that nobody may guess (never for anything the
// lock-step game computes).
#pragma once

#include <cstddef>

// Fills `size` bytes from the system's randomness (the kernel's generator,
// /dev/urandom where the call is missing). False, with the bytes left as
// they were, when none could be had.
bool GetSystemRandom(void* out, std::size_t size);

// Growth of arrays of records in steps of a fixed granularity.
#pragma once

#include "engine/core/Errors.h"

#include <cstddef>
#include <cstdint>

// Resizes the array at *array from oldCount to newCount elements of
// elementSize bytes. Counts are rounded up to a multiple of granularity (a power
// of two); when both counts are non-zero and round to the same size nothing
// happens. A new count of 0 frees the array and sets it to null.
//
// Returns the distance in bytes by which the array moved (0 when it did not
// move, or when there was no array before), so that offset-linked lists inside
// it can be rebased. When memory is short the array is left as it was, 0 is
// returned and *error (when given) is set to ERR_ALLOCFAIL; otherwise *error is
// set to null.
std::ptrdiff_t GrowArray(void** array, std::uint32_t oldCount, std::uint32_t newCount,
                         std::uint32_t granularity, std::size_t elementSize, TError* error = nullptr);

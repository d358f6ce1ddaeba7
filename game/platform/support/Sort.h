// The game's own sorts over arrays of fixed-size elements. The simulation and
// the AI rely on the exact order these give to equal elements, so they are
// used instead of any library sort wherever the order of ties matters.
#pragma once

#include <cstddef>
#include <cstdint>

// Compares two elements by address: positive when the first belongs after the
// second, zero when they are equal, negative otherwise.
using TCompareFunc = std::int16_t (*)(const void* first, const void* second);

// Stable bubble sort: passes over the array while the previous pass swapped,
// each pass one element shorter than the last.
void BubbleSort(void* base, std::size_t elementSize, std::size_t count, TCompareFunc compare);

// Quicksort with the middle element as pivot; parts of fewer than 8 elements are
// finished with BubbleSort. Not stable, but its order of ties is fixed.
void QuickSort(void* base, std::size_t elementSize, std::size_t count, TCompareFunc compare);

/*
 * Resizes a block in whole steps of granularity, so a small change of count often needs no new
 * memory, and reports how far the block moved so that addresses into it can be corrected.
 */
#include "game/platform/support/GrowArray.h"

#include "game/platform/support/SupportMemory.h"

namespace {

std::uint64_t RoundUp(std::uint32_t count, std::uint32_t granularity) {
    if (granularity == 0)
        granularity = 1;
    std::uint64_t mask = granularity - 1;
    // With granularity 8 the mask is 7: a count of 9 becomes 16, while 8 stays 8. The 64-bit sum
    // keeps counts near the 32-bit limit from wrapping.
    return (static_cast<std::uint64_t>(count) + mask) & ~mask;
}

} // namespace

std::ptrdiff_t GrowArray(void** array, std::uint32_t oldCount, std::uint32_t newCount,
                         std::uint32_t granularity, std::size_t elementSize, TError* error) {
    if (error)
        *error = nullptr;
    if (!array)
        return 0;
    std::uint64_t oldRounded = RoundUp(oldCount, granularity);
    std::uint64_t newRounded = RoundUp(newCount, granularity);
    // A zero count must not leave here: it still has to reach the allocation or the free below.
    if (oldCount != 0 && newCount != 0 && oldRounded == newRounded)
        return 0;
    if (newCount == 0) {
        SupportFree(*array);
        *array = nullptr;
        return 0;
    }
    // A size that does not fit the address space cannot be had.
    if (elementSize != 0 && newRounded > SIZE_MAX / elementSize) {
        if (error)
            *error = ERR_ALLOCFAIL;
        return 0;
    }
    std::size_t bytes = static_cast<std::size_t>(newRounded) * elementSize;
    void* old = *array;
    void* moved = old ? SupportRealloc(old, bytes) : SupportAlloc(bytes);
    if (!moved) {
        if (error)
            *error = ERR_ALLOCFAIL;
        return 0;
    }
    *array = moved;
    if (!old)
        return 0;
    // Subtracted as integers, because pointer arithmetic between two separate blocks is undefined.
    return reinterpret_cast<std::intptr_t>(moved) - reinterpret_cast<std::intptr_t>(old);
}

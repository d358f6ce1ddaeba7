// A binary min-heap of pointers in a fixed array, ordered by a compare
// function. Positions are 1-based: entry i sits at array index i - 1 and its
// children are 2i and 2i + 1.
#pragma once

#include "engine/core/Errors.h"

#include <cstdint>

// Orders two entries: negative when the first comes before the second.
using THeapCompare = std::int16_t (*)(const void* first, const void* second);
// Called on every entry still held when the heap is destroyed.
using THeapFreeFunc = void (*)(void* entry);

class CPtrHeap {
public:
    CPtrHeap(std::uint32_t capacity, THeapCompare compare, THeapFreeFunc freeFunc);
    ~CPtrHeap();
    CPtrHeap(const CPtrHeap&) = delete;
    CPtrHeap& operator=(const CPtrHeap&) = delete;

    // ERR_ALLOCFAIL without an array, ERR_UNKNOWN when full.
    TError Push(void* entry);
    // The earliest entry, removed; null when empty.
    void* Pop();
    // The entry at a position from 1 to the count, else null.
    void* At(std::uint32_t position) const;
    // Replaces the entry at a position (1 to the count); used to blank entries
    // before Rebuild.
    void SetAt(std::uint32_t position, void* entry);
    // Drops null entries keeping the order of the others, then restores the
    // heap order.
    void Rebuild();

    std::uint32_t GetCount() const { return m_count; }
    std::uint32_t GetCapacity() const { return m_capacity; }

private:
    void SiftUp(std::uint32_t position);
    void SiftDown(std::uint32_t position);
    // a before b?
    bool Less(const void* a, const void* b) const { return m_compare(a, b) < 0; }

    void** m_entries;
    std::uint32_t m_capacity;
    std::uint32_t m_count;
    THeapCompare m_compare;
    THeapFreeFunc m_freeFunc;
};

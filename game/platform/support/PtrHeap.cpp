/*
 * Keeps a fixed-size array of pointers in min-heap order, so that the earliest entry is at the
 * front. Push adds at the end and sifts up; Pop moves the last entry to the front and sifts it
 * down. SetAt can break the order and Rebuild restores it, so the two belong together.
 */
#include "game/platform/support/PtrHeap.h"

#include "game/platform/support/SupportMemory.h"

CPtrHeap::CPtrHeap(std::uint32_t capacity, THeapCompare compare, THeapFreeFunc freeFunc)
    : m_entries(static_cast<void**>(SupportAlloc(static_cast<std::size_t>(capacity) * sizeof(void*)))),
      m_capacity(capacity), m_count(0), m_compare(compare), m_freeFunc(freeFunc) {
    // A capacity of 0 goes with the missing array, so GetCapacity does not promise room.
    if (!m_entries)
        m_capacity = 0;
}

CPtrHeap::~CPtrHeap() {
    if (m_freeFunc) {
        for (std::uint32_t i = 0; i < m_count; ++i)
            m_freeFunc(m_entries[i]);
    }
    SupportFree(m_entries);
}

TError CPtrHeap::Push(void* entry) {
    if (!m_entries)
        return ERR_ALLOCFAIL;
    if (m_count >= m_capacity)
        return ERR_UNKNOWN;
    m_entries[m_count++] = entry;
    SiftUp(m_count);
    return nullptr;
}

void* CPtrHeap::Pop() {
    if (m_count == 0)
        return nullptr;
    void* root = m_entries[0];
    m_entries[0] = m_entries[m_count - 1];
    --m_count;
    // A single remaining entry is already in order.
    if (m_count > 1)
        SiftDown(1);
    return root;
}

void* CPtrHeap::At(std::uint32_t position) const {
    if (position == 0 || position > m_count)
        return nullptr;
    return m_entries[position - 1];
}

// A null put here can reach the compare function if Push or Pop runs before Rebuild.
void CPtrHeap::SetAt(std::uint32_t position, void* entry) {
    if (position == 0 || position > m_count)
        return;
    m_entries[position - 1] = entry;
}

void CPtrHeap::Rebuild() {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (m_entries[i])
            m_entries[kept++] = m_entries[i];
    }
    m_count = kept;
    if (m_count >= 2) {
        // Works from the last parent back to the root, so both subtrees are heaps before their
        // parent is sifted; with 5 kept entries it sifts positions 2 and 1.
        for (std::uint32_t position = m_count / 2; position >= 1; --position)
            SiftDown(position);
    }
}

void CPtrHeap::SiftUp(std::uint32_t position) {
    // Moves up past equal parents too: a parent only stays when it is smaller.
    while (position > 1) {
        std::uint32_t parent = position / 2;
        void*& up = m_entries[parent - 1];
        void*& down = m_entries[position - 1];
        if (Less(up, down))
            break;
        void* t = up;
        up = down;
        down = t;
        position = parent;
    }
}

void CPtrHeap::SiftDown(std::uint32_t position) {
    for (;;) {
        // 64 bits, since doubling a position of 2^31 or more would wrap and pass the test below.
        std::uint64_t left = static_cast<std::uint64_t>(position) * 2;
        if (left > m_count)
            break;
        std::uint32_t child = static_cast<std::uint32_t>(left);
        if (child + 1 <= m_count && Less(m_entries[child], m_entries[child - 1]))
            ++child; // the right child only when strictly smaller
        void*& moving = m_entries[position - 1];
        void*& smaller = m_entries[child - 1];
        if (!Less(smaller, moving))
            break;
        void* t = moving;
        moving = smaller;
        smaller = t;
        position = child;
    }
}

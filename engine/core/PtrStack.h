// CPtrStack: a stack of untyped pointers on singly linked nodes.
#pragma once

#include <cstdint>

class CPtrStack {
public:
    CPtrStack() = default;
    CPtrStack(const CPtrStack&) = delete;
    CPtrStack& operator=(const CPtrStack&) = delete;
    ~CPtrStack();

    // False when no node could be had.
    bool Push(void* item);
    // The top item, or null when empty.
    void* Pop();
    std::uint32_t GetCount() const { return m_count; }

private:
    struct TNode {
        void* item;
        TNode* next;
    };
    TNode* m_head = nullptr;
    std::uint32_t m_count = 0;
};

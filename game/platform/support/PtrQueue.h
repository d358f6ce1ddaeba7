// First-in first-out queue of pointers. The queue does not own what the
// pointers point to.
#pragma once

#include <cstdint>

class PtrQueue {
public:
    PtrQueue();
    virtual ~PtrQueue();
    PtrQueue(const PtrQueue&) = delete;
    PtrQueue& operator=(const PtrQueue&) = delete;

    // Appends at the tail; returns the new count, or -1 (queue unchanged) when
    // no node could be allocated.
    std::int32_t Push(void* pointer);
    // Removes the head and returns its pointer; null when the queue is empty.
    void* Pop();
    // Frees every node.
    void Clear();

    std::int32_t GetCount() const { return m_count; }

private:
    struct TNode {
        void* pointer;
        TNode* next;
    };

    TNode* m_head;
    TNode* m_tail;
    std::int32_t m_count;
};

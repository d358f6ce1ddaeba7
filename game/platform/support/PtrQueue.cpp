/*
 * Chains one SupportAlloc node per pointer from m_head to m_tail; Push links at the tail and Pop
 * unlinks at the head, so neither walks the chain.
 */
#include "game/platform/support/PtrQueue.h"

#include "game/platform/support/SupportMemory.h"

PtrQueue::PtrQueue() : m_head(nullptr), m_tail(nullptr), m_count(0) {}

PtrQueue::~PtrQueue() {
    Clear();
}

std::int32_t PtrQueue::Push(void* pointer) {
    TNode* node = static_cast<TNode*>(SupportAlloc(sizeof(TNode)));
    if (!node)
        return -1;
    node->pointer = pointer;
    node->next = nullptr;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    return ++m_count;
}

void* PtrQueue::Pop() {
    TNode* node = m_head;
    if (!node)
        return nullptr;
    void* pointer = node->pointer;
    m_head = node->next;
    // Otherwise m_tail would keep the freed node's address and the next Push would write into it.
    if (!m_head)
        m_tail = nullptr;
    --m_count;
    SupportFree(node);
    return pointer;
}

void PtrQueue::Clear() {
    while (m_head) {
        TNode* next = m_head->next;
        SupportFree(m_head);
        m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
}

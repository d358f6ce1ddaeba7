/*
 * Keeps each pushed pointer in a node from the process-wide pointer pool; the items themselves are
 * never freed.
 */
#include "engine/core/PtrStack.h"

#include "engine/core/Pools.h"

#include <new>

CPtrStack::~CPtrStack() {
    while (m_head)
        Pop();
}

bool CPtrStack::Push(void* item) {
    void* memory = GetPtrPool().Alloc(sizeof(TNode));
    if (!memory)
        return false;
    m_head = new (memory) TNode{item, m_head};
    ++m_count;
    return true;
}

void* CPtrStack::Pop() {
    // A null item can also be pushed, so only GetCount tells the two cases apart.
    if (!m_head)
        return nullptr;
    TNode* node = m_head;
    void* item = node->item;
    m_head = node->next;
    --m_count;
    GetPtrPool().Free(node);
    return item;
}

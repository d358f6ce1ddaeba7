/*
 * Keeps item pointers in pool-allocated nodes chained from m_head. Add picks the position, and the
 * removal methods find a node with its predecessor and hand both to Unlink, which alone detaches
 * nodes. Unlink also repairs the cursor, so GetFirst and GetNext can go on while items are being
 * removed.
 */
#include "engine/core/ItemList.h"

#include "engine/core/Pools.h"
#include "engine/core/StringUtil.h"

#include <new>

CItemList::CItemList(bool sorted) : m_sorted(sorted) {}

CItemList::~CItemList() {
    // Always takes the head, so RemoveNode finds it at the first step. Inside a destructor the
    // virtual call runs this class's version, not an override.
    while (m_head)
        RemoveNode(m_head);
}

CItemList::TNode* CItemList::NewNode(void* item, TNode* next) {
    void* memory = GetPtrPool().Alloc(sizeof(TNode));
    if (!memory)
        return nullptr;
    return new (memory) TNode{item, next};
}

void* CItemList::Add(void* item) {
    TNode* previous = nullptr;
    TNode* at = m_head;
    if (m_sorted) {
        if (m_compare) {
            // Stops at the first item that is not before the new one, so among equal items the
            // latest comes first. The address order below passes equals instead and puts the
            // latest last.
            while (at && m_compare(item, at->item) > 0) {
                previous = at;
                at = at->next;
            }
        } else {
            auto key = reinterpret_cast<std::uintptr_t>(item);
            while (at && reinterpret_cast<std::uintptr_t>(at->item) <= key) {
                previous = at;
                at = at->next;
            }
        }
    }
    TNode* node = NewNode(item, at);
    if (!node)
        return nullptr;
    if (previous)
        previous->next = node;
    else
        m_head = node;
    ++m_count;
    return item;
}

void* CItemList::AddTail(void* item) {
    // A sorted list must keep its order, so the item goes where Add puts it, which need not be the
    // end.
    if (!m_head || m_sorted)
        return Add(item);
    TNode* last = m_head;
    while (last->next)
        last = last->next;
    TNode* node = NewNode(item, nullptr);
    if (!node)
        return nullptr;
    last->next = node;
    ++m_count;
    return item;
}

void* CItemList::Unlink(TNode* node, TNode* previous) {
    if (previous)
        previous->next = node->next;
    else
        m_head = node->next;
    // The cursor cannot stay on a freed node, so the predecessor is remembered instead. In A, B, C
    // with the cursor on B, removing B stores A, and GetNext yields C. If A goes too before that,
    // the second branch stores null and GetNext starts from the head, again C.
    if (m_cursor == node) {
        m_cursor = nullptr;
        m_cursorRemoved = true;
        m_cursorBefore = previous;
    } else if (m_cursorRemoved && m_cursorBefore == node) {
        m_cursorBefore = previous;
    }
    --m_count;
    // The item is read before its node is freed. TNode has a trivial destructor, so returning the
    // memory to the pool is enough.
    void* item = node->item;
    GetPtrPool().Free(node);
    if (m_free) {
        m_free(item);
        return nullptr;
    }
    return item;
}

void* CItemList::RemoveNode(TNode* node) {
    TNode* previous = nullptr;
    for (TNode* at = m_head; at; previous = at, at = at->next) {
        if (at == node)
            return Unlink(at, previous);
    }
    return nullptr;
}

bool CItemList::Equal(const void* a, const void* b) const {
    return m_compare ? m_compare(a, b) == 0 : a == b;
}

void* CItemList::RemoveItem(void* item) {
    TNode* previous = nullptr;
    for (TNode* at = m_head; at; previous = at, at = at->next) {
        if (Equal(item, at->item))
            return Unlink(at, previous);
    }
    return nullptr;
}

void* CItemList::GetAt(std::uint32_t index) const {
    if (index >= m_count)
        return nullptr;
    TNode* at = m_head;
    while (index-- && at)
        at = at->next;
    return at ? at->item : nullptr;
}

void* CItemList::RemoveHead(int) {
    return RemoveHead();
}

void* CItemList::RemoveHead() {
    // The head has no predecessor, hence null. A null result means an empty list or an item taken
    // by the free callback.
    return m_head ? Unlink(m_head, nullptr) : nullptr;
}

void* CItemList::GetFirst() {
    m_cursorRemoved = false;
    m_cursor = m_head;
    return m_cursor ? m_cursor->item : nullptr;
}

void* CItemList::GetNext() {
    if (m_cursorRemoved) {
        m_cursorRemoved = false;
        m_cursor = m_cursorBefore ? m_cursorBefore->next : m_head;
    } else if (m_cursor) {
        m_cursor = m_cursor->next;
    }
    // Past the end the cursor is null and stays so until GetFirst. A stored null item looks the
    // same as the end to the caller.
    return m_cursor ? m_cursor->item : nullptr;
}

std::int16_t CItemList::CompareNames(const void* a, const void* b) {
    return std::int16_t(StrCompareNoCase(static_cast<const char*>(a), static_cast<const char*>(b)));
}

std::int16_t CItemList::CompareDwords(const void* a, const void* b) {
    auto x = *static_cast<const std::uint32_t*>(a);
    auto y = *static_cast<const std::uint32_t*>(b);
    // Compares instead of subtracting, since a 32-bit difference can wrap: 1 against 0xFFFFFFFF
    // gives -1 here, while the subtraction would give 2.
    return x < y ? -1 : (x > y ? 1 : 0);
}

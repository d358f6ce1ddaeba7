// CItemList: a singly linked list of untyped item pointers with one cursor,
// optional compare and free callbacks, and an optional sorted order.
#pragma once

#include <cstdint>

class CItemList {
public:
    // Negative, 0 or positive as a is before, equal to or after b.
    using CompareFn = std::int16_t (*)(const void* a, const void* b);
    using FreeFn = void (*)(void* item);

    struct TNode {
        void* item;
        TNode* next;
    };

    explicit CItemList(bool sorted = false);
    CItemList(const CItemList&) = delete;
    CItemList& operator=(const CItemList&) = delete;
    // Removes every node; the free callback runs for every item.
    virtual ~CItemList();

    // Unsorted: the new item becomes the head. Sorted without compare callback:
    // after every item at a lower or equal address. Sorted with a compare
    // callback: before the first item that compares equal or greater.
    // Returns the item, or null when no node could be had.
    virtual void* Add(void* item);
    // Unlinks the node; with a free callback the item is freed and 0 returned.
    virtual void* RemoveNode(TNode* node);
    // Unlinks the first item that compares equal (the same address without a
    // compare callback); 0 when not found, and 0 when the free callback took it.
    virtual void* RemoveItem(void* item);
    virtual void* GetAt(std::uint32_t index) const;
    virtual void* RemoveHead(int ignored);
    virtual void* RemoveHead();

    // Appends at the end; an empty or sorted list goes through Add.
    void* AddTail(void* item);

    // One cursor per list: GetFirst puts it on the head, GetNext moves it on.
    // Removing the node under the cursor leaves the walk on the next node.
    void* GetFirst();
    void* GetNext();

    std::uint32_t GetCount() const { return m_count; }
    TNode* GetHeadNode() const { return m_head; }
    bool IsSorted() const { return m_sorted; }

    void SetCompare(CompareFn compare) { m_compare = compare; }
    void SetFree(FreeFn free) { m_free = free; }

    // Ready-made compare callbacks: two names, case-insensitive; two unsigned
    // 32-bit values read through their pointers.
    static std::int16_t CompareNames(const void* a, const void* b);
    static std::int16_t CompareDwords(const void* a, const void* b);

private:
    TNode* NewNode(void* item, TNode* next);
    void* Unlink(TNode* node, TNode* previous);
    bool Equal(const void* a, const void* b) const;

    CompareFn m_compare = nullptr;
    FreeFn m_free = nullptr;
    std::uint32_t m_count = 0;
    TNode* m_head = nullptr;
    TNode* m_cursor = nullptr;
    // The cursor's node was removed: GetNext continues with this node's successor
    // (or with the head when it is null).
    bool m_cursorRemoved = false;
    TNode* m_cursorBefore = nullptr;
    bool m_sorted;
};

// Intrusive lists whose records carry their links at fixed byte offsets, so that
// one record can sit in several lists and a whole array of records can move in
// memory (see GrowArray) with the links rebased afterwards.
//
// A link is a pointer-sized word inside the record holding the address of the
// next (or previous) record; a null link ends the list.
#pragma once

#include "engine/core/Errors.h"
#include "game/platform/support/Sort.h"

#include <cstddef>
#include <cstdint>

// Called with a record that the list lets go of (cleared or removed).
using TLinkFreeFunc = void (*)(void* record, std::uint32_t context);

// Singly linked list.
class CSLinkList {
public:
    CSLinkList(TLinkFreeFunc freeFunc, std::size_t linkOffset);
    virtual ~CSLinkList();
    CSLinkList(const CSLinkList&) = delete;
    CSLinkList& operator=(const CSLinkList&) = delete;

    // Lets go of every record (through the free callback) and empties the list.
    virtual void Clear();
    // Inserts after `after`, or after the tail when `after` is null.
    virtual TError InsertAfter(void* record, void* after);
    // Inserts before `before`, or before the head when `before` is null;
    // ERR_BADPARAMS when `before` is not in the list.
    virtual TError InsertBefore(void* record, void* before);
    // Removes the record after `previous`, or the head when `previous` is null,
    // and gives it to the free callback; nothing happens when there is none.
    virtual void RemoveAfter(void* previous);
    // The record whose link is `record`; null for the head.
    virtual void* Prev(void* record) const;
    virtual void* Next(void* record) const;
    // Reorders the records with QuickSort over their addresses; `compare` gets
    // two record addresses. ERR_OUTOFRANGE when the links disagree with the
    // count, ERR_ALLOCFAIL when the work array cannot be had.
    virtual TError Sort(TCompareFunc compare);
    // After the records' memory moved by delta bytes: moves every address the
    // list holds by the same distance.
    virtual void Rebase(std::ptrdiff_t delta);

    std::uint32_t GetCount() const { return m_count; }
    void* GetHead() const { return m_head; }
    void* GetTail() const { return m_tail; }

protected:
    static void* ReadLink(const void* record, std::size_t offset);
    static void WriteLink(void* record, std::size_t offset, void* value);
    static void* Moved(void* address, std::ptrdiff_t delta);
    void* NextOf(const void* record) const { return ReadLink(record, m_linkOffset); }
    void SetNext(void* record, void* next) const { WriteLink(record, m_linkOffset, next); }
    void Release(void* record) const;
    void ReleaseAll();
    // Collects the records into a new array in list order, sorts it and relinks
    // the records in that order; sets head and tail.
    TError SortLinks(TCompareFunc compare);

    std::uint32_t m_count;
    void* m_head;
    void* m_tail;
    TLinkFreeFunc m_freeFunc;
    std::size_t m_linkOffset;
    std::uint32_t m_context;
};

// Doubly linked list: every record also carries a link to its predecessor.
class CLinkList : public CSLinkList {
public:
    CLinkList(TLinkFreeFunc freeFunc, std::size_t nextOffset, std::size_t prevOffset);

    void Clear() override;
    TError InsertAfter(void* record, void* after) override;
    TError InsertBefore(void* record, void* before) override;
    // Keeps the previous link of the record after the removed one.
    void RemoveAfter(void* previous) override;
    void* Prev(void* record) const override;
    void* Next(void* record) const override;
    TError Sort(TCompareFunc compare) override;
    void Rebase(std::ptrdiff_t delta) override;

    // Unlinks a record in both directions and gives it to the free callback;
    // ERR_BADPARAMS when its links show that it is not in the list.
    TError Remove(void* record);

private:
    void* PrevOf(const void* record) const { return ReadLink(record, m_prevOffset); }
    void SetPrev(void* record, void* prev) const { WriteLink(record, m_prevOffset, prev); }

    std::size_t m_prevOffset;
};

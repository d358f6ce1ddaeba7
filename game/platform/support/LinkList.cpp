/*
 * Keeps records in order through links stored inside the records themselves, so inserting and
 * removing allocate nothing; only sorting needs a temporary array. The singly linked list
 * maintains head, tail, count and forward links, and the doubly linked one builds on it by
 * repairing the backward links after the shared work is done. Records that leave the list go to
 * the free callback, which may destroy them, so links are read before it is called. Walks that
 * follow possibly damaged links are bounded by the count.
 */
#include "game/platform/support/LinkList.h"

#include "game/platform/support/SupportMemory.h"

#include <cstring>

namespace {

// The caller's comparison during a list sort. Sorts therefore do not nest.
TCompareFunc g_listCompare = nullptr;

// QuickSort passes the addresses of two array slots, not of two records, so each record address is
// copied out of its slot before the caller's comparison sees it.
std::int16_t CompareRecordPointers(const void* first, const void* second) {
    void* a;
    void* b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    return g_listCompare(a, b);
}

} // namespace

CSLinkList::CSLinkList(TLinkFreeFunc freeFunc, std::size_t linkOffset)
    : m_count(0), m_head(nullptr), m_tail(nullptr), m_freeFunc(freeFunc), m_linkOffset(linkOffset),
      m_context(0) {}

CSLinkList::~CSLinkList() {
    ReleaseAll();
}

void* CSLinkList::ReadLink(const void* record, std::size_t offset) {
    void* link;
    // Copying the bytes lets a link sit at any offset, even one not aligned for a pointer.
    std::memcpy(&link, static_cast<const unsigned char*>(record) + offset, sizeof link);
    return link;
}

void CSLinkList::WriteLink(void* record, std::size_t offset, void* value) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

void* CSLinkList::Moved(void* address, std::ptrdiff_t delta) {
    // Null marks the end of a list and must stay null; shifting it would turn it into a bogus
    // address.
    if (!address)
        return nullptr;
    return reinterpret_cast<void*>(reinterpret_cast<std::intptr_t>(address) + delta);
}

void CSLinkList::Release(void* record) const {
    if (m_freeFunc)
        m_freeFunc(record, m_context);
}

void CSLinkList::ReleaseAll() {
    // Bounded by the count so that damaged links cannot loop for ever.
    void* record = m_head;
    for (std::uint32_t i = 0; record && i < m_count; ++i) {
        // The successor is read first because the callback may free the record and its link with
        // it.
        void* next = NextOf(record);
        Release(record);
        record = next;
    }
}

void CSLinkList::Clear() {
    ReleaseAll();
    m_count = 0;
    m_head = nullptr;
    m_tail = nullptr;
}

TError CSLinkList::InsertAfter(void* record, void* after) {
    if (!m_head) {
        SetNext(record, nullptr);
        m_head = m_tail = record;
    } else {
        if (!after)
            after = m_tail;
        // The record takes over the successor before `after` is pointed at it; in the reverse
        // order the record would end up linked to itself.
        SetNext(record, NextOf(after));
        SetNext(after, record);
        if (after == m_tail)
            m_tail = record;
    }
    ++m_count;
    return nullptr;
}

TError CSLinkList::InsertBefore(void* record, void* before) {
    if (!m_head) {
        SetNext(record, nullptr);
        m_head = m_tail = record;
        ++m_count;
        return nullptr;
    }
    if (!before)
        before = m_head;
    SetNext(record, before);
    if (before == m_head) {
        m_head = record;
    } else {
        // With forward links only, the predecessor has to be found by walking from the head, so
        // the cost grows with the position of `before`.
        void* prev = CSLinkList::Prev(before);
        if (!prev)
            return ERR_BADPARAMS;
        SetNext(prev, record);
    }
    ++m_count;
    return nullptr;
}

void CSLinkList::RemoveAfter(void* previous) {
    void* removed = previous ? NextOf(previous) : m_head;
    if (!removed)
        return;
    void* next = NextOf(removed);
    Release(removed);
    if (previous)
        SetNext(previous, next);
    else
        m_head = next;
    // When the last record goes, its predecessor becomes the tail. If it was the only record,
    // `previous` is null, so head and tail both end up null.
    if (removed == m_tail)
        m_tail = previous;
    --m_count;
}

// Null comes back both for the head and for a record that is not found, so a caller such as
// InsertBefore has to deal with the head beforehand.
void* CSLinkList::Prev(void* record) const {
    if (!record || record == m_head)
        return nullptr;
    void* walk = m_head;
    for (std::uint32_t i = 0; walk && i < m_count; ++i) {
        void* next = NextOf(walk);
        if (next == record)
            return walk;
        walk = next;
    }
    return nullptr;
}

void* CSLinkList::Next(void* record) const {
    return record ? NextOf(record) : nullptr;
}

// Needs a count of at least 1, since the relinking indexes records[m_count - 1]; both Sort methods
// return early for an empty list.
TError CSLinkList::SortLinks(TCompareFunc compare) {
    void** records = static_cast<void**>(SupportAlloc(static_cast<std::size_t>(m_count) * sizeof(void*)));
    if (!records)
        return ERR_ALLOCFAIL;
    std::uint32_t found = 0;
    for (void* walk = m_head; walk; walk = NextOf(walk)) {
        if (found == m_count) { // more records than the count: damaged links
            ++found;
            break;
        }
        records[found++] = walk;
    }
    // No link has been changed yet, so a failure up to this point leaves the list in its old
    // order.
    if (found != m_count) {
        SupportFree(records);
        return ERR_OUTOFRANGE;
    }
    g_listCompare = compare;
    QuickSort(records, sizeof(void*), m_count, CompareRecordPointers);
    g_listCompare = nullptr;
    // For sorted records B, C, A this writes B to C and C to A; the last link is then set to null,
    // because A may still point at its former successor.
    for (std::uint32_t i = 0; i + 1 < m_count; ++i)
        SetNext(records[i], records[i + 1]);
    SetNext(records[m_count - 1], nullptr);
    m_head = records[0];
    m_tail = records[m_count - 1];
    SupportFree(records);
    return nullptr;
}

TError CSLinkList::Sort(TCompareFunc compare) {
    if (m_count == 0)
        return nullptr;
    return SortLinks(compare);
}

// Call this after the memory has moved. Head and tail are shifted first, so the walk starts in the
// new memory, where the copied links still hold old addresses. Each link is shifted, stored and
// then followed: with a delta of 64, a link of 1000 becomes 1064.
void CSLinkList::Rebase(std::ptrdiff_t delta) {
    m_head = Moved(m_head, delta);
    m_tail = Moved(m_tail, delta);
    void* walk = m_head;
    for (std::uint32_t i = 0; walk && i < m_count; ++i) {
        void* next = Moved(NextOf(walk), delta);
        SetNext(walk, next);
        walk = next;
    }
}

CLinkList::CLinkList(TLinkFreeFunc freeFunc, std::size_t nextOffset, std::size_t prevOffset)
    : CSLinkList(freeFunc, nextOffset), m_prevOffset(prevOffset) {}

void CLinkList::Clear() {
    CSLinkList::Clear();
}

TError CLinkList::InsertAfter(void* record, void* after) {
    if (!m_head) {
        SetNext(record, nullptr);
        SetPrev(record, nullptr);
        m_head = m_tail = record;
    } else {
        if (!after)
            after = m_tail;
        void* next = NextOf(after);
        SetNext(record, next);
        SetPrev(record, after);
        SetNext(after, record);
        if (next)
            SetPrev(next, record);
        if (after == m_tail)
            m_tail = record;
    }
    ++m_count;
    return nullptr;
}

TError CLinkList::InsertBefore(void* record, void* before) {
    if (!m_head) {
        SetNext(record, nullptr);
        SetPrev(record, nullptr);
        m_head = m_tail = record;
        ++m_count;
        return nullptr;
    }
    if (!before)
        before = m_head;
    void* prev = PrevOf(before);
    // Only the head may lack a predecessor. Testing this before the first write leaves both the
    // list and the new record untouched on failure.
    if (before != m_head && !prev)
        return ERR_BADPARAMS;
    SetNext(record, before);
    SetPrev(record, prev);
    SetPrev(before, record);
    if (before == m_head)
        m_head = record;
    else
        SetNext(prev, record);
    ++m_count;
    return nullptr;
}

void CLinkList::RemoveAfter(void* previous) {
    void* removed = previous ? NextOf(previous) : m_head;
    if (!removed)
        return;
    // Fetched before the base method runs, because that hands the removed record to the free
    // callback.
    void* next = NextOf(removed);
    CSLinkList::RemoveAfter(previous);
    if (next)
        SetPrev(next, previous);
}

void* CLinkList::Prev(void* record) const {
    return record ? PrevOf(record) : nullptr;
}

void* CLinkList::Next(void* record) const {
    return record ? NextOf(record) : nullptr;
}

TError CLinkList::Sort(TCompareFunc compare) {
    if (m_count == 0)
        return nullptr;
    TError error = SortLinks(compare);
    if (error)
        return error;
    // SortLinks rewrites the forward links only, so one pass in the new order rebuilds the
    // backward links.
    void* prev = nullptr;
    for (void* walk = m_head; walk; walk = NextOf(walk)) {
        SetPrev(walk, prev);
        prev = walk;
    }
    m_tail = prev;
    return nullptr;
}

void CLinkList::Rebase(std::ptrdiff_t delta) {
    // The base pass must come first: the loop below follows forward links, which have to hold the
    // new addresses by then.
    CSLinkList::Rebase(delta);
    void* walk = m_head;
    for (std::uint32_t i = 0; walk && i < m_count; ++i) {
        SetPrev(walk, Moved(PrevOf(walk), delta));
        walk = NextOf(walk);
    }
}

TError CLinkList::Remove(void* record) {
    if (!record || m_count == 0)
        return ERR_BADPARAMS;
    void* prev = PrevOf(record);
    void* next = NextOf(record);
    // A missing predecessor is valid only for the head and a missing successor only for the tail;
    // other combinations mean that the record is not linked here.
    if ((!prev && record != m_head) || (!next && record != m_tail))
        return ERR_BADPARAMS;
    // Catches a record whose backward link is stale, before a neighbour is changed on the strength
    // of it.
    if (prev && NextOf(prev) != record)
        return ERR_BADPARAMS;
    if (prev)
        SetNext(prev, next);
    else
        m_head = next;
    if (next)
        SetPrev(next, prev);
    else
        m_tail = prev;
    --m_count;
    // Released last, when neighbours, ends and count no longer involve the record.
    Release(record);
    return nullptr;
}

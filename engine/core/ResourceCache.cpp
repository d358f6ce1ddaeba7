/*
 * Items sit on one doubly linked list ordered by last use, beside a second list of per-type
 * records with size and limit. Add and Take count a use and put the item at the tail, Release only
 * lowers the count, and Purge walks from the head destroying unused items. Sizes are asked of the
 * item anew at each step, so the stored sums are running counts that Recount can correct. A use
 * count above 0 protects an item from eviction and Remove, but not from Detach.
 */
#include "engine/core/ResourceCache.h"

#include <new>

namespace {

// Sizes of items may change while they are cached; a stale sum never wraps
// below zero (Recount rebuilds it).
DWORD SubtractSize(DWORD total, DWORD size) {
    // With 10 counted and an item grown to 30, the result is 0 instead of a huge unsigned value.
    return total > size ? total - size : 0;
}

} // namespace

// ---- CCacheItem ----

CCacheItem::~CCacheItem() = default;

const char* CCacheItem::Report() const {
    return DebugPrintf("[%s] [%d]", GetClassID(), m_nUseCount);
}

// ---- CResourceCache ----

CResourceCache::CResourceCache(DWORD generalLimit) : m_dwGeneralLimit(generalLimit) {}

CResourceCache::~CResourceCache() {
    while (m_pTypes != nullptr) {
        TTypeRecord* next = m_pTypes->next;
        delete m_pTypes;
        m_pTypes = next;
    }
    CCacheItem* item = m_pHead;
    while (item != nullptr) {
        CCacheItem* next = item->m_pNext;
        // Links are cleared on held items too, so that what outlives the cache does not point at
        // destroyed neighbours.
        item->m_pNext = nullptr;
        item->m_pPrev = nullptr;
        item->m_bLinked = false;
        if (item->m_nUseCount == 0)
            delete item;
        item = next;
    }
    m_pHead = m_pTail = nullptr;
}

CResourceCache::TTypeRecord* CResourceCache::FindType(WORD type) const {
    for (TTypeRecord* rec = m_pTypes; rec != nullptr; rec = rec->next)
        if (rec->type == type)
            return rec;
    return nullptr;
}

CResourceCache::TTypeRecord* CResourceCache::GetOrCreateType(WORD type) {
    if (TTypeRecord* rec = FindType(type))
        return rec;
    // Starts with the general limit of this moment. The nothrow form turns a lack of memory into
    // null, which callers report as ERR_ALLOCFAIL.
    auto* rec = new (std::nothrow) TTypeRecord{type, 0, m_dwGeneralLimit, m_pTypes};
    if (rec != nullptr)
        m_pTypes = rec;
    return rec;
}

void CResourceCache::Append(CCacheItem* item) {
    item->m_pPrev = m_pTail;
    item->m_pNext = nullptr;
    if (m_pTail != nullptr)
        m_pTail->m_pNext = item;
    else
        m_pHead = item;
    m_pTail = item;
    item->m_bLinked = true;
}

// The item must be in the list: with both links null it is taken for the sole element, and head
// and tail become null.
void CResourceCache::Unlink(CCacheItem* item) {
    if (item->m_pPrev != nullptr)
        item->m_pPrev->m_pNext = item->m_pNext;
    else
        m_pHead = item->m_pNext;
    if (item->m_pNext != nullptr)
        item->m_pNext->m_pPrev = item->m_pPrev;
    else
        m_pTail = item->m_pPrev;
    item->m_pNext = nullptr;
    item->m_pPrev = nullptr;
    item->m_bLinked = false;
}

void CResourceCache::TakeOut(CCacheItem* item) {
    Unlink(item);
    const DWORD size = item->GetSize();
    if (TTypeRecord* rec = FindType(item->GetType()))
        rec->size = SubtractSize(rec->size, size);
    m_dwTotalSize = SubtractSize(m_dwTotalSize, size);
}

void CResourceCache::Evict(CCacheItem* item) {
    TakeOut(item);
    delete item;
}

CCacheItem* CResourceCache::Find(WORD type, const void* key, const char* name) const {
    // Searches from the oldest item. Add does not look for duplicates, so of two matching items
    // the one nearer the head is found.
    for (CCacheItem* item = m_pHead; item != nullptr; item = item->m_pNext)
        if (item->GetType() == type && item->Matches(key, name))
            return item;
    return nullptr;
}

TError CResourceCache::Add(CCacheItem* item) {
    // Type 0 stands for "all types" in the operations below, so no item may
    // have it; an item already in a list would corrupt that list.
    if (item == nullptr || item->m_bLinked)
        return ERR_BADPARAMS;
    const WORD type = item->GetType();
    if (type == 0)
        return ERR_BADPARAMS;
    // The record comes first, so that a failure leaves the item out of the cache.
    TTypeRecord* rec = GetOrCreateType(type);
    if (rec == nullptr)
        return ERR_ALLOCFAIL;

    // Counted before any purge, so the new item cannot be evicted by its own arrival.
    ++item->m_nUseCount;
    Append(item);
    const DWORD size = item->GetSize();
    m_dwTotalSize += size;
    rec->size += size;

    // Only the excess is asked for: at 120 with a limit of 100, unused items of this type go until
    // 20 bytes are covered. The record stays valid meanwhile, as records are freed only in the
    // destructor.
    if (rec->size > rec->limit) {
        Purge(rec->size - rec->limit, type);
        if (rec->size > rec->limit)
            return ERR_CMAN_EXCEEDTYPELIMIT;
    }
    if (m_dwTotalSize > m_dwGeneralLimit) {
        // Asking for 1 byte ends the purge at the first evicted item whose size is not 0.
        Purge(1, 0);
        if (m_dwTotalSize > m_dwGeneralLimit)
            return ERR_CMAN_EXCEEDGENERALLIMIT;
    }
    return nullptr;
}

CCacheItem* CResourceCache::Take(WORD type, const void* key, const char* name) {
    CCacheItem* item = Find(type, key, name);
    if (item == nullptr)
        return nullptr;
    ++item->m_nUseCount;
    // Moving the item to the tail makes it the last candidate for eviction; the size counts are
    // not touched.
    Unlink(item);
    Append(item);
    return item;
}

void CResourceCache::Release(CCacheItem* item) {
    if (item != nullptr && item->m_nUseCount > 0)
        --item->m_nUseCount;
}

void CResourceCache::TakeAndRelease(WORD type, const void* key, const char* name) {
    Release(Find(type, key, name));
}

TError CResourceCache::SetLimit(DWORD limit, WORD type) {
    if (type == 0) {
        // Existing type records keep their own limits, and nothing is evicted here; the new limit
        // is applied by the next Add.
        m_dwGeneralLimit = limit;
        return nullptr;
    }
    TTypeRecord* rec = GetOrCreateType(type);
    if (rec == nullptr)
        return ERR_ALLOCFAIL;
    rec->limit = limit;
    return nullptr;
}

DWORD CResourceCache::Recount(WORD type) {
    DWORD sum = 0;
    for (CCacheItem* item = m_pHead; item != nullptr; item = item->m_pNext)
        if (type == 0 || item->GetType() == type)
            sum += item->GetSize();
    if (type == 0)
        m_dwTotalSize = sum;
    else if (TTypeRecord* rec = FindType(type))
        rec->size = sum;
    return sum;
}

DWORD CResourceCache::GetSize(WORD type) const {
    if (type == 0)
        return m_dwTotalSize;
    const TTypeRecord* rec = FindType(type);
    return rec != nullptr ? rec->size : 0;
}

TError CResourceCache::Purge(DWORD bytes, WORD type) {
    DWORD remaining = bytes;
    CCacheItem* item = m_pHead;
    while (item != nullptr) {
        // Read before Evict destroys the item and its links.
        CCacheItem* next = item->m_pNext;
        if (item->m_nUseCount == 0 && (type == 0 || item->GetType() == type)) {
            const DWORD size = item->GetSize();
            Evict(item);
            // Asked for 100 with unused items of 40, 30 and 50, the rest falls to 60, then 30, and
            // the third item ends the walk. Stopping here also keeps the subtraction from
            // wrapping.
            if (size >= remaining)
                break;
            remaining -= size;
        }
        item = next;
    }
    return nullptr;
}

TError CResourceCache::Remove(WORD type, const void* key, const char* name) {
    CCacheItem* item = Find(type, key, name);
    if (item == nullptr)
        return nullptr;
    // Holders keep pointers to an item in use: it must not be destroyed under them.
    if (item->m_nUseCount != 0)
        return ERR_LOCKFAIL;
    Evict(item);
    return nullptr;
}

CCacheItem* CResourceCache::Detach(WORD type, const void* key, const char* name) {
    CCacheItem* item = Find(type, key, name);
    if (item != nullptr)
        TakeOut(item);
    return item;
}

void CResourceCache::PurgeType(WORD type) {
    // The largest DWORD as target carries the walk on to the end of the list while the evicted
    // sizes sum to less. Type 0 covers all types.
    Purge(0xFFFFFFFF, type);
}

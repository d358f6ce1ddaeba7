// Resource cache: keeps loaded resources (images, sounds and the like) in
// least-recently-used order, counts their sizes per resource type and in total,
// and evicts unused items when a per-type limit or the general limit is passed.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

class CResourceCache;

// One cached resource. A holder raises its use count through the cache (Add,
// Take) and lowers it through Release; only items with use count 0 may be
// evicted. Answers CObject's id.
class CCacheItem : public CObject {
public:
    CCacheItem() = default;
    CCacheItem(const CCacheItem&) = delete;
    CCacheItem& operator=(const CCacheItem&) = delete;
    ~CCacheItem() override;

    // The name of the resource (for traces).
    virtual const char* GetName() const = 0;
    // The resource type; 0 is not a type.
    virtual WORD GetType() const = 0;
    // Bytes the resource holds.
    virtual DWORD GetSize() const = 0;
    // Whether this item is the resource named by the two keys.
    virtual bool Matches(const void* key, const char* name) const = 0;
    // A one-line description: "[class name] [use count]", in DebugPrintf's buffer.
    virtual const char* Report() const;

    SHORT GetUseCount() const { return m_nUseCount; }

private:
    friend class CResourceCache;

    SHORT m_nUseCount = 0;
    bool m_bLinked = false; // in a cache's list
    CCacheItem* m_pNext = nullptr;
    CCacheItem* m_pPrev = nullptr;
};

class CResourceCache : public CObject {
public:
    explicit CResourceCache(DWORD generalLimit);
    CResourceCache(const CResourceCache&) = delete;
    CResourceCache& operator=(const CResourceCache&) = delete;
    // Frees the type records, unlinks every item and destroys the unused ones;
    // items still held are left to their holders.
    ~CResourceCache() override;

    // Takes the item in with one use, as the most recently used, and counts its
    // size. When its type then passes its limit, unused items of the type are
    // evicted, oldest first (EXCEEDTYPELIMIT when that is not enough); then, when
    // the total passes the general limit, the oldest unused item goes
    // (EXCEEDGENERALLIMIT when still above). After a limit error the item stays
    // cached. ALLOCFAIL or BADPARAMS (no item, type 0, item already cached) leave
    // the item out of the cache.
    virtual TError Add(CCacheItem* item);
    // The oldest item of `type` matching the keys, with its use count raised and
    // moved to the most recently used end; null when there is none.
    virtual CCacheItem* Take(WORD type, const void* key, const char* name);
    // Lowers the use count; never below 0. Nothing is freed here.
    virtual void Release(CCacheItem* item);
    // Finds as Take does, without counting or moving, and releases the result.
    virtual void TakeAndRelease(WORD type, const void* key, const char* name);
    // Type 0 sets the general limit (and the limit new type records start with);
    // otherwise the limit of that type.
    virtual TError SetLimit(DWORD limit, WORD type);
    // Sums the sizes of the items of `type` (all items for 0), stores the sum
    // as that type's size (or the total) and returns it.
    virtual DWORD Recount(WORD type);
    // The total for type 0, else the size counted for the type (0 when unknown).
    virtual DWORD GetSize(WORD type) const;
    // Evicts unused items of `type` (of any type for 0), oldest first, until an
    // evicted item's size reaches the bytes still to free. Returns null.
    virtual TError Purge(DWORD bytes, WORD type);
    // Takes the matching item out and destroys it. An item still in use stays
    // cached and LOCKFAIL is returned. Null when removed or when nothing matches.
    virtual TError Remove(WORD type, const void* key, const char* name);
    // Evicts every unused item of the type.
    virtual void PurgeType(WORD type);
    // Takes the oldest matching item out of the cache, used or not, its size
    // off the counts, and hands it to the caller, who then owns it; null when
    // nothing matches.
    CCacheItem* Detach(WORD type, const void* key, const char* name);

private:
    struct TTypeRecord {
        WORD type;
        DWORD size;
        DWORD limit;
        TTypeRecord* next;
    };

    TTypeRecord* FindType(WORD type) const;
    // The record of the type, created with the general limit when missing;
    // null when it cannot be allocated.
    TTypeRecord* GetOrCreateType(WORD type);
    CCacheItem* Find(WORD type, const void* key, const char* name) const;
    void Append(CCacheItem* item);
    void Unlink(CCacheItem* item);
    // Unlinks the item and takes its size off its type and the total.
    void TakeOut(CCacheItem* item);
    // TakeOut, then destroys the item.
    void Evict(CCacheItem* item);

    CCacheItem* m_pHead = nullptr; // least recently used
    CCacheItem* m_pTail = nullptr; // most recently used
    TTypeRecord* m_pTypes = nullptr;
    DWORD m_dwGeneralLimit;
    DWORD m_dwTotalSize = 0;
};

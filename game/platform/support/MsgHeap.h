// CMsgHeap: the time-ordered queue of window messages posted with a delay.
//
// A fixed block of records with a free list, a min-heap of record pointers
// ordered by (due time, sequence number), and a short table of filter hooks
// that see every record before the normal delivery. The window system's desktop
// owns a subclass that delivers records to their target windows.
#pragma once

#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "game/platform/support/PtrHeap.h"
#include "game/platform/support/WndMsg.h"

#include <cstdint>

// A filter hook sees a record with a result cell that holds the record's
// address; returning 0 consumes the record, and the cell is then the result of
// the delivery.
using TMsgHook = int (*)(tagWndMsg* msg, LRESULT* result);

class CMsgHeap : public CObject {
public:
    CMsgHeap(std::uint32_t capacity, std::uint16_t hookCapacity);
    ~CMsgHeap() override;
    CMsgHeap(const CMsgHeap&) = delete;
    CMsgHeap& operator=(const CMsgHeap&) = delete;

    // The normal delivery: kind 2 calls the function at the target, kind 3 the
    // object's OnWndMsg; other kinds answer 0.
    virtual LRESULT DeliverCallback(tagWndMsg* msg);
    // Delivers at most maxCount records whose due time is not later than now,
    // earliest first, and returns their records to the free list.
    virtual void DispatchDue(DWORD now, DWORD maxCount);
    // Due time of the earliest record, 0 when the heap is empty.
    virtual DWORD PeekDueTime() const;
    // Cancels the record at a heap position (1 to the count).
    virtual void CancelAt(std::uint32_t position);
    // Cancels every record aimed at the window and forgets the window as the
    // sender of the others. Cancelled records stay queued until popped or purged.
    virtual void CancelWindow(const void* window);
    // Hooks run in falling priority; a new hook goes before older hooks of the
    // same priority. ERR_UNKNOWN when the table is full or missing.
    virtual TError AddHook(TMsgHook hook, std::int32_t priority);
    // ERR_UNKNOWN when the hook is not in the table.
    virtual TError RemoveHook(TMsgHook hook);
    // Queues a copy of the record. A full heap is purged of cancelled records
    // first; ERR_MHFULLHEAP when no record is free after that. A failed post
    // leaves the queue unchanged.
    virtual TError Post(const tagWndMsg* msg);
    // Runs the hooks and then, unless one consumed it, DeliverCallback.
    // Cancelled records answer 0 untouched.
    virtual LRESULT Deliver(tagWndMsg* msg);
    virtual tagWndMsg* AllocRecord();
    virtual void FreeRecord(tagWndMsg* msg);
    // Frees every cancelled record and compacts the heap.
    virtual void Purge();

    std::uint32_t GetCount() const { return m_heap.GetCount(); }
    std::uint32_t GetCapacity() const { return m_heap.GetCapacity(); }
    std::uint16_t GetHookCount() const { return m_hookCount; }

private:
    struct THook {
        std::int32_t priority;
        TMsgHook hook;
    };

    static std::int16_t CompareRecords(const void* first, const void* second);

    CPtrHeap m_heap;
    tagWndMsg* m_records;
    std::uint32_t m_recordCount;
    // Free records are chained through their sequence word, which holds the
    // index + 1 of the next free record (0 ends the chain); the head is a
    // record index + 1 too.
    std::uint32_t m_freeHead;
    THook* m_hooks;
    std::uint16_t m_hookCapacity;
    std::uint16_t m_hookCount;
};

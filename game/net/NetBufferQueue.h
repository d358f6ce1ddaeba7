// The transfer queues of a gate: one record per queued buffer, in order.
#pragma once

#include "compat/WinTypes.h"

class CNetAddr;
class CPoolBase;

// No time-out.
constexpr DWORD NET_NO_TIMEOUT = 0xFFFFFFFFu;

// One queued transfer. A completed receive's bytes are at pData (dwDone of
// them).
struct tagNetTransfer {
    BYTE* pData;        // the caller's buffer, or the pool's copy of it
    DWORD dwRemaining;  // bytes still to move
    DWORD dwDone;       // bytes moved
    CNetAddr* pAddress; // the peer address handed to the send or receive, or null
    DWORD dwTimeout;    // ms, NET_NO_TIMEOUT for none
    tagNetTransfer* pNext;
    bool bPooled; // pData is a block of the queue's pool
};

// A queue of transfer records. With a pool, every queued buffer is copied into
// a block of the pool, which goes back to the pool with its record.
//
// The gate takes a finished head out with DetachHead while it tells its
// receiver about it; the record stays readable until Release (or the queue's
// end, should the receiver delete the gate meanwhile).
class TNetBufferQueue {
public:
    explicit TNetBufferQueue(CPoolBase* pool = nullptr, bool ownsPool = false);
    ~TNetBufferQueue();
    TNetBufferQueue(const TNetBufferQueue&) = delete;
    TNetBufferQueue& operator=(const TNetBufferQueue&) = delete;

    // A new record at the tail; null when memory is short.
    tagNetTransfer* Append(const void* data, DWORD length, DWORD timeout, CNetAddr* address);
    tagNetTransfer* GetHead() const { return m_pHead; }
    bool IsEmpty() const { return m_pHead == nullptr; }
    DWORD GetCount() const;
    // Unlinks the head (null when empty); it is freed by Release.
    tagNetTransfer* DetachHead();
    void Release(tagNetTransfer* record);

private:
    void Free(tagNetTransfer* record);

    tagNetTransfer* m_pHead;
    tagNetTransfer* m_pTail;
    CPoolBase* m_pPool;
    bool m_bOwnsPool;
    tagNetTransfer* m_pDetached; // detached records not yet released
};

/*
 * Keeps transfer records in two linked lists, the waiting ones in order and the detached ones.
 * Append adds at the tail, DetachHead moves the head to the detached list, and Release frees it
 * from there. A record still on either list is freed by the destructor.
 */
#include "game/net/NetBufferQueue.h"

#include "engine/core/Pools.h"
#include "game/platform/support/SupportMemory.h"

#include <cstring>

TNetBufferQueue::TNetBufferQueue(CPoolBase* pool, bool ownsPool)
    : m_pHead(nullptr), m_pTail(nullptr), m_pPool(pool), m_bOwnsPool(ownsPool && pool), m_pDetached(nullptr) {
}

TNetBufferQueue::~TNetBufferQueue() {
    // Both lists must go before the pool, since Free hands their blocks back to it.
    while (m_pHead) {
        tagNetTransfer* next = m_pHead->pNext;
        Free(m_pHead);
        m_pHead = next;
    }
    while (m_pDetached) {
        tagNetTransfer* next = m_pDetached->pNext;
        Free(m_pDetached);
        m_pDetached = next;
    }
    if (m_bOwnsPool)
        delete m_pPool;
}

tagNetTransfer* TNetBufferQueue::Append(const void* data, DWORD length, DWORD timeout, CNetAddr* address) {
    auto* record = static_cast<tagNetTransfer*>(SupportAlloc(sizeof(tagNetTransfer)));
    if (!record)
        return nullptr;
    record->pData = static_cast<BYTE*>(const_cast<void*>(data));
    record->bPooled = false;
    // Without a pool, or with length 0, the record keeps the caller's pointer, so that buffer must
    // outlive the record.
    if (m_pPool && length > 0) {
        void* block = m_pPool->Alloc(length);
        if (!block) {
            SupportFree(record);
            return nullptr;
        }
        // Null data with a length gets a block with nothing copied in.
        if (data)
            std::memcpy(block, data, length);
        record->pData = static_cast<BYTE*>(block);
        record->bPooled = true;
    }
    record->dwRemaining = length;
    record->dwDone = 0;
    record->pAddress = address;
    record->dwTimeout = timeout;
    record->pNext = nullptr;
    if (m_pTail)
        m_pTail->pNext = record;
    else
        m_pHead = record;
    m_pTail = record;
    return record;
}

DWORD TNetBufferQueue::GetCount() const {
    DWORD count = 0;
    for (const tagNetTransfer* record = m_pHead; record; record = record->pNext)
        ++count;
    return count;
}

tagNetTransfer* TNetBufferQueue::DetachHead() {
    tagNetTransfer* record = m_pHead;
    if (!record)
        return nullptr;
    m_pHead = record->pNext;
    // Taking the last record must clear the tail too, or the next Append would link onto the
    // detached record.
    if (!m_pHead)
        m_pTail = nullptr;
    record->pNext = m_pDetached;
    m_pDetached = record;
    return record;
}

void TNetBufferQueue::Release(tagNetTransfer* record) {
    // Walking the links themselves lets the first record be unlinked like any other. A pointer
    // that is not on the detached list is ignored.
    for (tagNetTransfer** link = &m_pDetached; *link; link = &(*link)->pNext) {
        if (*link == record) {
            *link = record->pNext;
            Free(record);
            return;
        }
    }
}

void TNetBufferQueue::Free(tagNetTransfer* record) {
    if (record->bPooled && m_pPool)
        m_pPool->Free(record->pData);
    SupportFree(record);
}

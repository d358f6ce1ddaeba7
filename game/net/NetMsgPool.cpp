/*
 * Hands out memory blocks by handle and keeps a list of those it made, so that Lock, Unlock and
 * Free ignore foreign or already freed handles and the destructor can free what is left.
 */
#include "game/net/NetMsgPool.h"

#include <algorithm>

CNetMsgPool::~CNetMsgPool() {
    for (HMEM handle : m_handles) {
        while (GetHandleLockCount(handle) > 0)
            UnlockHandle(handle);
        FreeHandle(handle);
    }
}

bool CNetMsgPool::Owns(HMEM handle) const {
    return handle != 0 && std::find(m_handles.begin(), m_handles.end(), handle) != m_handles.end();
}

HMEM CNetMsgPool::Alloc(std::size_t size) {
    // Size 0 still asks for a one-byte block.
    HMEM handle = AllocHandle(size ? size : 1);
    if (handle == 0)
        return 0;
    m_handles.push_back(handle);
    return handle;
}

BYTE* CNetMsgPool::Lock(HMEM handle) {
    if (!Owns(handle))
        return nullptr;
    return static_cast<BYTE*>(LockHandle(handle));
}

void CNetMsgPool::Unlock(HMEM handle) {
    if (Owns(handle) && GetHandleLockCount(handle) > 0)
        UnlockHandle(handle);
}

bool CNetMsgPool::IsLocked(HMEM handle) const {
    return Owns(handle) && GetHandleLockCount(handle) > 0;
}

void CNetMsgPool::Free(HMEM handle) {
    auto it = std::find(m_handles.begin(), m_handles.end(), handle);
    if (it == m_handles.end())
        return;
    m_handles.erase(it);
    // Remaining locks are dropped first, so no address from Lock may be used afterwards.
    while (GetHandleLockCount(handle) > 0)
        UnlockHandle(handle);
    FreeHandle(handle);
}

HMEM CNetMsgPool::Find(const void* address) const {
    if (!address)
        return 0;
    // Unlocked blocks are skipped, as their address is not fixed.
    for (HMEM handle : m_handles)
        if (GetHandleLockCount(handle) > 0 && GetHandleAddress(handle) == address)
            return handle;
    return 0;
}

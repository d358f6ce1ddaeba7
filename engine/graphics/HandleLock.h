// Scoped lock of a moveable memory handle: the block has an address only while
// the lock is held. A handle of 0, or one that cannot be locked, gives null.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Pools.h"

class CHandleLock {
public:
    explicit CHandleLock(DWORD handle)
        : m_handle(handle), m_data(handle ? static_cast<BYTE*>(LockHandle(handle)) : nullptr) {}
    ~CHandleLock() {
        if (m_data)
            UnlockHandle(m_handle);
    }
    CHandleLock(const CHandleLock&) = delete;
    CHandleLock& operator=(const CHandleLock&) = delete;

    BYTE* Get() const { return m_data; }

private:
    DWORD m_handle;
    BYTE* m_data;
};

// The game shell's pool of message buffers: moveable memory blocks that are
// locked once for every send queued from them and unlocked when the gate
// releases that send, so that one message built once can go to several
// players. A block's address stays fixed while it is locked.
#pragma once

#include "engine/core/Pools.h"

#include <cstddef>
#include <vector>

class CNetMsgPool {
public:
    CNetMsgPool() = default;
    // Frees every block still held.
    ~CNetMsgPool();
    CNetMsgPool(const CNetMsgPool&) = delete;
    CNetMsgPool& operator=(const CNetMsgPool&) = delete;

    // A new unlocked block of `size` bytes; 0 when memory is short.
    HMEM Alloc(std::size_t size);
    // The block's address, counting one lock; null for a handle not of this
    // pool or when the block cannot be locked.
    BYTE* Lock(HMEM handle);
    // Releases one lock.
    void Unlock(HMEM handle);
    bool IsLocked(HMEM handle) const;
    void Free(HMEM handle);
    // The locked block at that address, or 0.
    HMEM Find(const void* address) const;
    // Blocks held.
    std::size_t GetCount() const { return m_handles.size(); }

private:
    bool Owns(HMEM handle) const;

    std::vector<HMEM> m_handles;
};

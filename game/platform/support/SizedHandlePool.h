// CSizedHandlePool: a handle pool over the engine's moveable handles that
// records each block's usable size in front of the user data.
#pragma once

#include "engine/core/Pools.h"

#include <cstddef>

class CSizedHandlePool : public CHandlePool {
public:
    // Room in front of the user data for the size word; it keeps the data
    // aligned for any type.
    static constexpr std::size_t kSizePrefix = 16;

    explicit CSizedHandlePool(std::size_t defaultSize);
    ~CSizedHandlePool() override;

    // A handle to a block of `size` usable bytes (SIZE_MAX or 0xFFFFFFFF: the
    // default size), or 0.
    THandleBlock Alloc(std::size_t size) override;
    // Resizes; ERR_REALLOCFAIL or ERR_LOCKFAIL and 0 on failure.
    THandleBlock Realloc(THandleBlock handle, std::size_t size) override;
    void Free(THandleBlock handle) override;
    // The user data, or null when the handle cannot be locked.
    void* Lock(THandleBlock handle) override;
    void Unlock(THandleBlock handle, bool dirty) override;
    // The usable size; ERR_LOCKFAIL and 0 when the handle cannot be locked.
    std::size_t Size(THandleBlock handle) override;
    // Copy out of / into the block from an offset (clamped to the size), at
    // most size - offset bytes; count SIZE_MAX or 0xFFFFFFFF means the default
    // size, 0 copies nothing. ERR_LOCKFAIL when the handle cannot be locked.
    TError Read(THandleBlock handle, void* destination, std::size_t offset, std::size_t count) override;
    TError Write(THandleBlock handle, const void* source, std::size_t offset, std::size_t count) override;

    std::size_t GetDefaultSize() const { return m_defaultSize; }

private:
    // Locks the handle and reads its size; null when it cannot be locked.
    unsigned char* LockBlock(THandleBlock handle, std::size_t* size);

    std::size_t m_defaultSize;
};

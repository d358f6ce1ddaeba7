/*
 * Stores each block's usable size in a 16-byte prefix, ahead of the bytes the caller sees. Alloc
 * and Realloc write the size word; Size, Read and Write get it back through LockBlock, and the
 * copies are clamped to it. These operations hold the lock just for their own duration, while a
 * successful Lock lasts until the caller's Unlock. Failures are left in m_lastError.
 */
#include "game/platform/support/SizedHandlePool.h"

#include <cstring>

namespace {

// On a 64-bit build the two values differ, so a 32-bit all-ones size counts as the default as
// well.
bool MeansDefault(std::size_t size) {
    return size == SIZE_MAX || size == 0xFFFFFFFFu;
}

// A value too wide for 32 bits becomes 0 rather than being cut down to some other block's handle.
HMEM ToHandle(THandleBlock block) {
    return block <= 0xFFFFFFFFu ? static_cast<HMEM>(block) : 0;
}

} // namespace

CSizedHandlePool::CSizedHandlePool(std::size_t defaultSize) : m_defaultSize(defaultSize) {}

CSizedHandlePool::~CSizedHandlePool() = default;

THandleBlock CSizedHandlePool::Alloc(std::size_t size) {
    if (MeansDefault(size))
        size = m_defaultSize;
    // Near SIZE_MAX the added prefix would wrap to a tiny allocation.
    if (size > SIZE_MAX - kSizePrefix) {
        m_lastError = ERR_ALLOCFAIL;
        return 0;
    }
    HMEM handle = AllocHandle(size + kSizePrefix);
    if (!handle) {
        m_lastError = ERR_ALLOCFAIL;
        return 0;
    }
    void* block = LockHandle(handle);
    if (!block) {
        FreeHandle(handle);
        m_lastError = ERR_LOCKFAIL;
        return 0;
    }
    std::memcpy(block, &size, sizeof size);
    UnlockHandle(handle);
    m_lastError = nullptr;
    return handle;
}

// The default-size values have no special meaning here: SIZE_MAX fails the range check.
THandleBlock CSizedHandlePool::Realloc(THandleBlock block, std::size_t size) {
    HMEM handle = ToHandle(block);
    if (size > SIZE_MAX - kSizePrefix || !ReallocHandle(handle, size + kSizePrefix)) {
        m_lastError = ERR_REALLOCFAIL;
        return 0;
    }
    void* data = LockHandle(handle);
    if (!data) {
        m_lastError = ERR_LOCKFAIL;
        return 0;
    }
    std::memcpy(data, &size, sizeof size);
    UnlockHandle(handle);
    m_lastError = nullptr;
    return handle;
}

void CSizedHandlePool::Free(THandleBlock block) {
    FreeHandle(ToHandle(block));
    m_lastError = nullptr;
}

void* CSizedHandlePool::Lock(THandleBlock block) {
    unsigned char* data = static_cast<unsigned char*>(LockHandle(ToHandle(block)));
    if (!data) {
        m_lastError = ERR_LOCKFAIL;
        return nullptr;
    }
    m_lastError = nullptr;
    return data + kSizePrefix;
}

void CSizedHandlePool::Unlock(THandleBlock block, bool) {
    UnlockHandle(ToHandle(block));
}

// On success the handle stays locked, and the caller must unlock it.
unsigned char* CSizedHandlePool::LockBlock(THandleBlock block, std::size_t* size) {
    unsigned char* data = static_cast<unsigned char*>(LockHandle(ToHandle(block)));
    if (!data) {
        m_lastError = ERR_LOCKFAIL;
        return nullptr;
    }
    std::memcpy(size, data, sizeof *size);
    return data;
}

std::size_t CSizedHandlePool::Size(THandleBlock block) {
    std::size_t size = 0;
    if (!LockBlock(block, &size))
        return 0;
    UnlockHandle(ToHandle(block));
    m_lastError = nullptr;
    return size;
}

TError CSizedHandlePool::Read(THandleBlock block, void* destination, std::size_t offset, std::size_t count) {
    if (MeansDefault(count))
        count = m_defaultSize;
    if (count == 0)
        return nullptr;
    std::size_t size = 0;
    unsigned char* data = LockBlock(block, &size);
    if (!data)
        return ERR_LOCKFAIL;
    // With a size of 100, offset 90 and count 20 copy 10 bytes; offset 120 becomes 100 and copies
    // none, still a success.
    if (offset > size)
        offset = size;
    if (count > size - offset)
        count = size - offset;
    std::memcpy(destination, data + kSizePrefix + offset, count);
    UnlockHandle(ToHandle(block));
    m_lastError = nullptr;
    return nullptr;
}

// Never grows the block or alters its size word; bytes that do not fit are dropped.
TError CSizedHandlePool::Write(THandleBlock block, const void* source, std::size_t offset,
                               std::size_t count) {
    if (MeansDefault(count))
        count = m_defaultSize;
    if (count == 0)
        return nullptr;
    std::size_t size = 0;
    unsigned char* data = LockBlock(block, &size);
    if (!data)
        return ERR_LOCKFAIL;
    if (offset > size)
        offset = size;
    if (count > size - offset)
        count = size - offset;
    std::memcpy(data + kSizePrefix + offset, source, count);
    UnlockHandle(ToHandle(block));
    m_lastError = nullptr;
    return nullptr;
}

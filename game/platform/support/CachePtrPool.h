// CachePtrPool: keeps freed blocks of small sizes on one free list per size and
// hands them out again for the same size, counting hits and misses. Everything
// else passes to the backing pool.
#pragma once

#include "engine/core/Pools.h"

#include <cstddef>
#include <cstdint>

class CachePtrPool : public CPoolBase {
public:
    // Caches sizes from minSize (at least a pointer, which a cached block holds)
    // to maxSize, while fewer than maxBlocks blocks and maxBytes bytes are held.
    CachePtrPool(CPoolBase* backing, bool ownsBacking, std::size_t minSize, std::size_t maxSize,
                 std::uint32_t maxBlocks, std::size_t maxBytes);
    ~CachePtrPool() override;

    void* Alloc(std::size_t size) override;
    // The same block (a hit) when it already has that size; otherwise a new
    // block with the contents copied, the old one freed. Null, with the old
    // block kept, when no new block can be had.
    void* Realloc(void* block, std::size_t size) override;
    void Free(void* block) override;
    // The backing pool's answer.
    std::size_t Size(void* block) override;

    // Gives the cached blocks of one size (SIZE_MAX or 0xFFFFFFFF: all sizes)
    // back to the backing pool.
    virtual void FlushCache(std::size_t size);

    std::uint32_t GetHits() const { return m_hits; }
    std::uint32_t GetMisses() const { return m_misses; }
    std::uint32_t GetCachedBlocks() const { return m_cachedBlocks; }
    std::size_t GetCachedBytes() const { return m_cachedBytes; }
    // True when freed blocks go back to the sanitizer's allocator
    // (SanitizerPools.h); the counts are kept as if they were cached.
    bool UsesSanitizerAllocator() const { return m_sanitizer; }

private:
    bool Caches(std::size_t size) const { return m_heads && size >= m_minSize && size <= m_maxSize; }
    void FlushList(std::size_t size);

    bool m_ownsBacking;
    CPoolBase* m_backing;
    // One free list per size from m_minSize to m_maxSize; with the
    // sanitizer's allocator, the number of blocks the list would hold.
    void** m_heads;
    std::size_t m_minSize;
    std::size_t m_maxSize;
    std::uint32_t m_hits;
    std::uint32_t m_misses;
    std::uint32_t m_maxBlocks;
    std::uint32_t m_cachedBlocks;
    std::size_t m_maxBytes;
    std::size_t m_cachedBytes;
    bool m_sanitizer;
};

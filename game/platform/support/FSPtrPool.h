// FSPtrPool: a pool of fixed-size blocks carved from chunks, with a free list
// threaded through the free blocks and a step-wise compaction that empties the
// first chunk by moving its used blocks elsewhere.
#pragma once

#include "engine/core/Pools.h"

#include <cstddef>
#include <cstdint>

// Asked to move a used block's contents to a free block during compaction;
// returns 0 when it moved them (and updated every reference), else non-zero.
using TMoveBlockFunc = int (*)(void* oldBlock, void* newBlock, void* context);

class FSPtrPool : public CPoolBase {
public:
    FSPtrPool();
    ~FSPtrPool() override;

    // A block of the pool's block size. `size` is what the caller needs:
    // SIZE_MAX (or 0xFFFFFFFF) means the block size; a size above the block
    // size gets ERR_POOL_OVERMAXSIZE and null.
    void* Alloc(std::size_t size) override;
    // The same block for a size up to the block size (SIZE_MAX or 0xFFFFFFFF:
    // the block size); a larger size gets ERR_POOL_OVERMAXSIZE and null.
    void* Realloc(void* block, std::size_t size) override;
    // Returns the block to the pool and restarts compaction.
    void Free(void* block) override;
    // The block size, for any block.
    std::size_t Size(void* block) override;
    // One compaction step without a move callback.
    TError Compact() override;

    // One step of compaction; ERR_POOL_COMPACTED once a round is over.
    virtual TError CompactStep(TMoveBlockFunc move, void* context);
    // Sets the block size (at least a pointer, rounded up to whole pointers) and
    // the blocks per chunk (at least 16). Only while the pool has no chunk and no block:
    // afterwards ERR_BADPARAMS and nothing changes.
    virtual void SetBlockSize(std::size_t blockSize, std::uint32_t blocksPerChunk);
    // Repeats CompactStep until a round is over; null then, else the error.
    virtual TError CompactAll(TMoveBlockFunc move, void* context);

    std::size_t GetBlockSize() const { return m_blockSize; }
    std::uint32_t GetBlocksPerChunk() const { return m_blocksPerChunk; }
    std::uint32_t GetChunkCount() const { return m_chunkCount; }
    std::size_t GetBytesInUse() const { return m_bytesInUse; }
    std::size_t GetPeakBytesInUse() const { return m_peakBytesInUse; }
    // True when the pool takes its blocks from the sanitizer's allocator
    // (SanitizerPools.h): no chunks then, and nothing to compact.
    bool UsesSanitizerAllocator() const { return m_sanitizer; }

private:
    // In front of each block taken from the sanitizer's allocator: the links
    // of the list of blocks in use, which the destructor frees.
    struct TLiveBlock {
        TLiveBlock* prev;
        TLiveBlock* next;
        alignas(std::max_align_t) unsigned char data[1];
    };
    void* AllocLive();
    void FreeLive(void* block);

    static void* LinkOf(const void* block);
    static void SetLink(void* block, void* next);
    bool AddChunk();
    void ReleaseChunk(std::uint32_t index);
    bool IsInChunk(const void* block, const unsigned char* chunk) const;

    void** m_chunks;
    std::uint32_t m_chunkCount;
    std::uint32_t m_chunkCapacity;
    std::size_t m_blockSize;
    std::uint32_t m_blocksPerChunk;
    void* m_freeHead;
    std::uint32_t m_compactChunk; // the chunk that compaction empties
    std::int32_t m_compactCursor; // -1 at creation, 0 after every free
    std::size_t m_bytesInUse;
    std::size_t m_peakBytesInUse;
    bool m_sanitizer;
    TLiveBlock* m_live; // the blocks in use, taken from the sanitizer's allocator
};

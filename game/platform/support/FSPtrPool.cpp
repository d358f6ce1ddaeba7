/*
 * Deals out blocks of one fixed size, cut from larger chunks and threaded on a single free list
 * through their first bytes. Alloc pops the head, adding a chunk when the list is empty, and Free
 * pushes the block back. Compaction tries to empty a chunk by moving its used blocks into free
 * blocks of other chunks through the caller's callback, then releases it. With the sanitizer's
 * allocator no chunks are made: each block is its own allocation on a doubly linked list of live
 * blocks. The block size has to be set before the first Alloc.
 */
#include "game/platform/support/FSPtrPool.h"

#include "game/platform/support/DebugLog.h"
#include "game/platform/support/SanitizerPools.h"
#include "game/platform/support/SupportMemory.h"

#include <cinttypes>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::uint32_t kChunkTableStep = 16;
constexpr std::uint32_t kMinBlocksPerChunk = 16;

// Both all-ones values ask for a block of the pool's own size, and so skip the size limit in Alloc
// and Realloc.
bool MeansBlockSize(std::size_t size) {
    return size == SIZE_MAX || size == 0xFFFFFFFFu;
}

} // namespace

FSPtrPool::FSPtrPool()
    : m_chunks(nullptr), m_chunkCount(0), m_chunkCapacity(0), m_blockSize(sizeof(void*)),
      m_blocksPerChunk(kMinBlocksPerChunk), m_freeHead(nullptr), m_compactChunk(0), m_compactCursor(-1),
      m_bytesInUse(0), m_peakBytesInUse(0), m_sanitizer(PoolsUseSanitizerAllocator()), m_live(nullptr) {}

FSPtrPool::~FSPtrPool() {
    // Blocks still in use are released too, so no pointer from this pool may outlive it.
    while (m_live) {
        TLiveBlock* live = m_live;
        m_live = live->next;
        SupportFree(live);
    }
    for (std::uint32_t i = m_chunkCount; i > 0; --i)
        SupportFree(m_chunks[i - 1]);
    SupportFree(m_chunks);
    std::size_t maxBlocks = m_blockSize ? m_peakBytesInUse / m_blockSize : 0;
    DebugLogPrintf("FSPtrPool %08" PRIxPTR ", block size %zu, max blocks %zu, max mem %zu\n",
                   reinterpret_cast<std::uintptr_t>(this), m_blockSize, maxBlocks, m_peakBytesInUse);
}

void* FSPtrPool::LinkOf(const void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void FSPtrPool::SetLink(void* block, void* next) {
    std::memcpy(block, &next, sizeof next);
}

// The range is half open: the address just past the last block may already belong to another
// chunk.
bool FSPtrPool::IsInChunk(const void* block, const unsigned char* chunk) const {
    const unsigned char* p = static_cast<const unsigned char*>(block);
    return p >= chunk && p < chunk + m_blockSize * m_blocksPerChunk;
}

void FSPtrPool::SetBlockSize(std::size_t blockSize, std::uint32_t blocksPerChunk) {
    // Existing chunks are cut at the old size, so a change would break the free list and
    // IsInChunk. Chunks stay after their blocks are freed, so freeing everything does not lift
    // this refusal.
    if (m_chunkCount != 0 || m_live) {
        m_lastError = ERR_BADPARAMS;
        return;
    }
    // A free block holds the free-list link, and every block stays aligned
    // for the pointers the records keep.
    constexpr std::size_t kUnit = sizeof(void*);
    if (blockSize < kUnit)
        blockSize = kUnit;
    // The cap keeps the rounding below from overflowing.
    if (blockSize > SIZE_MAX / 2)
        blockSize = SIZE_MAX / 2;
    // Rounds up to a multiple of the pointer size: with 8-byte pointers, 20 becomes (20 + 7) / 8 *
    // 8 = 24.
    m_blockSize = (blockSize + kUnit - 1) / kUnit * kUnit;
    m_blocksPerChunk = blocksPerChunk < kMinBlocksPerChunk ? kMinBlocksPerChunk : blocksPerChunk;
    m_lastError = nullptr;
}

bool FSPtrPool::AddChunk() {
    if (m_chunkCount == m_chunkCapacity) {
        std::uint32_t capacity = m_chunkCapacity + kChunkTableStep;
        // The old table stays in place until the new one is known to exist, so a failure loses no
        // chunk.
        void* table = m_chunks ? SupportRealloc(m_chunks, capacity * sizeof(void*))
                               : SupportAlloc(capacity * sizeof(void*));
        if (!table) {
            m_lastError = ERR_ALLOCFAIL;
            return false;
        }
        m_chunks = static_cast<void**>(table);
        m_chunkCapacity = capacity;
    }
    if (m_blocksPerChunk != 0 && m_blockSize > SIZE_MAX / m_blocksPerChunk) {
        m_lastError = ERR_ALLOCFAIL;
        return false;
    }
    unsigned char* chunk = static_cast<unsigned char*>(SupportAlloc(m_blockSize * m_blocksPerChunk));
    if (!chunk) {
        m_lastError = ERR_ALLOCFAIL;
        return false;
    }
    for (std::uint32_t i = 0; i + 1 < m_blocksPerChunk; ++i)
        SetLink(chunk + i * m_blockSize, chunk + (i + 1) * m_blockSize);
    // The last block leads on to the former free list, so no free block is lost when the new chunk
    // becomes the head.
    SetLink(chunk + (m_blocksPerChunk - 1) * m_blockSize, m_freeHead);
    m_chunks[m_chunkCount++] = chunk;
    m_freeHead = chunk;
    return true;
}

// The last chunk takes the freed slot, so chunk indexes are not stable. The caller must already
// have taken this chunk's blocks off the free list.
void FSPtrPool::ReleaseChunk(std::uint32_t index) {
    SupportFree(m_chunks[index]);
    m_chunks[index] = m_chunks[m_chunkCount - 1];
    --m_chunkCount;
}

void* FSPtrPool::Alloc(std::size_t size) {
    if (!MeansBlockSize(size) && size > m_blockSize) {
        m_lastError = ERR_POOL_OVERMAXSIZE;
        return nullptr;
    }
    void* block = nullptr;
    if (m_sanitizer) {
        block = AllocLive();
        if (!block)
            return nullptr;
    } else {
        if (!m_freeHead && !AddChunk())
            return nullptr;
        block = m_freeHead;
        m_freeHead = LinkOf(block);
    }
    // A whole block is charged whatever size was asked for, which lets Free subtract the same
    // amount.
    m_bytesInUse += m_blockSize;
    if (m_bytesInUse > m_peakBytesInUse)
        m_peakBytesInUse = m_bytesInUse;
    m_lastError = nullptr;
    return block;
}

// Any accepted size fits the fixed block, so the same pointer comes back and nothing is copied.
void* FSPtrPool::Realloc(void* block, std::size_t size) {
    if (!block) {
        m_lastError = ERR_POOL_NULLPOINTER;
        return nullptr;
    }
    if (!MeansBlockSize(size) && size > m_blockSize) {
        m_lastError = ERR_POOL_OVERMAXSIZE;
        return nullptr;
    }
    m_lastError = nullptr;
    return block;
}

// The block must have come from this pool and still be in use, as its first bytes are overwritten
// by the link or its header is unlinked.
void FSPtrPool::Free(void* block) {
    if (!block) {
        m_lastError = ERR_POOL_NULLPOINTER;
        return;
    }
    if (m_sanitizer) {
        FreeLive(block);
    } else {
        SetLink(block, m_freeHead);
        m_freeHead = block;
    }
    m_compactCursor = 0;
    m_bytesInUse -= m_blockSize;
    m_lastError = nullptr;
}

// The caller gets the address of the data behind the header; FreeLive steps back by the same
// offset to find the links.
void* FSPtrPool::AllocLive() {
    constexpr std::size_t kHeader = offsetof(TLiveBlock, data);
    if (m_blockSize > SIZE_MAX - kHeader) {
        m_lastError = ERR_ALLOCFAIL;
        return nullptr;
    }
    auto* live = static_cast<TLiveBlock*>(SupportAlloc(kHeader + m_blockSize));
    if (!live) {
        m_lastError = ERR_ALLOCFAIL;
        return nullptr;
    }
    live->prev = nullptr;
    live->next = m_live;
    if (m_live)
        m_live->prev = live;
    m_live = live;
    return live->data;
}

void FSPtrPool::FreeLive(void* block) {
    auto* live =
        reinterpret_cast<TLiveBlock*>(static_cast<unsigned char*>(block) - offsetof(TLiveBlock, data));
    if (live->prev)
        live->prev->next = live->next;
    else
        m_live = live->next;
    if (live->next)
        live->next->prev = live->prev;
    SupportFree(live);
}

std::size_t FSPtrPool::Size(void*) {
    return m_blockSize;
}

// Without a callback no block can be moved, so only a chunk that is already wholly free is
// released.
TError FSPtrPool::Compact() {
    return CompactStep(nullptr, nullptr);
}

TError FSPtrPool::CompactStep(TMoveBlockFunc move, void* context) {
    // The cursor counts steps, and a round ends when it reaches the chunk count. From -1 with 3
    // chunks, none released and no Free between, four steps run and the fifth call answers
    // ERR_POOL_COMPACTED.
    if (m_compactCursor >= static_cast<std::int64_t>(m_chunkCount)) {
        m_compactCursor = -1;
        return ERR_POOL_COMPACTED;
    }
    ++m_compactCursor;
    // With a single chunk there is nowhere to move blocks to. The sanitizer mode also ends here,
    // having no chunks.
    if (m_chunkCount < 2 || !m_freeHead)
        return nullptr;

    unsigned char* chunk = static_cast<unsigned char*>(m_chunks[m_compactChunk]);
    // Split the free list into the blocks inside the chunk and those outside,
    // each keeping its order.
    void* insideHead = nullptr;
    void* insideTail = nullptr;
    void* outsideHead = nullptr;
    void* outsideTail = nullptr;
    std::uint32_t insideCount = 0;
    std::uint32_t outsideCount = 0;
    for (void* block = m_freeHead; block;) {
        void* next = LinkOf(block);
        // The next block was read before this clears the link; clearing it makes the block a
        // proper end for whichever list it joins.
        SetLink(block, nullptr);
        if (IsInChunk(block, chunk)) {
            if (insideTail)
                SetLink(insideTail, block);
            else
                insideHead = block;
            insideTail = block;
            ++insideCount;
        } else {
            if (outsideTail)
                SetLink(outsideTail, block);
            else
                outsideHead = block;
            outsideTail = block;
            ++outsideCount;
        }
        block = next;
    }

    bool emptied = insideCount >= m_blocksPerChunk;
    std::uint32_t used = m_blocksPerChunk - (emptied ? m_blocksPerChunk : insideCount);
    // Moving starts only when the other chunks can take every used block. With 16 blocks in the
    // chunk and 10 of them free, 6 are used, so at least 6 free blocks are needed outside. This
    // also guarantees that the target below is never null.
    if (!emptied && move && used <= outsideCount) {
        // Mark the free blocks of the chunk; every other block is in use.
        bool* isFree = static_cast<bool*>(SupportAlloc(m_blocksPerChunk * sizeof(bool)));
        // Without memory for the marks nothing is moved, and the free list is simply rebuilt.
        if (isFree) {
            std::memset(isFree, 0, m_blocksPerChunk * sizeof(bool));
            for (void* block = insideHead; block; block = LinkOf(block))
                isFree[(static_cast<unsigned char*>(block) - chunk) / m_blockSize] = true;
            bool refused = false;
            for (std::uint32_t i = 0; i < m_blocksPerChunk && !refused; ++i) {
                if (isFree[i])
                    continue;
                void* target = outsideHead;
                outsideHead = LinkOf(target);
                if (!outsideHead)
                    outsideTail = nullptr;
                --outsideCount;
                void* old = chunk + i * m_blockSize;
                // An answer of 0 means the contents now live at the target, so the old place
                // becomes a free block of this chunk. The bytes in use do not change.
                if (move(old, target, context) == 0) {
                    SetLink(old, insideHead);
                    insideHead = old;
                    if (!insideTail)
                        insideTail = old;
                    ++insideCount;
                } else {
                    // The block stays where it is; the target goes back.
                    SetLink(target, outsideHead);
                    outsideHead = target;
                    if (!outsideTail)
                        outsideTail = target;
                    ++outsideCount;
                    // Blocks moved before the refusal stay moved; their old places are on the
                    // inside list, and the chunk is kept.
                    refused = true;
                }
            }
            SupportFree(isFree);
            emptied = !refused;
        }
    }

    if (emptied) {
        // The inside list lies in the memory released here, so only the outside list may become
        // the free list.
        ReleaseChunk(m_compactChunk);
        m_freeHead = outsideHead;
        return nullptr;
    }
    // Rebuild one free list from both parts.
    if (outsideTail) {
        // Outside blocks go first, so later allocations use up the other chunks before refilling
        // this one.
        SetLink(outsideTail, insideHead);
        m_freeHead = outsideHead;
    } else {
        m_freeHead = insideHead;
    }
    return nullptr;
}

// The end of a round is the normal way out and is reported as success.
TError FSPtrPool::CompactAll(TMoveBlockFunc move, void* context) {
    for (;;) {
        TError error = CompactStep(move, context);
        if (error)
            return error == ERR_POOL_COMPACTED ? nullptr : error;
    }
}

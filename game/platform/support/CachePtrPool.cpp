/*
 * Puts a cache of freed blocks in front of another pool, with one last-in, first-out list for each
 * byte size in a range. Free files a block under the size the backing pool reports, and Alloc
 * takes from the list of exactly the requested size before asking the backing pool. The list links
 * live inside the cached blocks themselves, so caching needs no memory beyond the table of heads.
 * With the sanitizer's allocator the table holds counts instead of pointers, and blocks really go
 * back to the backing pool while hits, misses and limits work as before.
 */
#include "game/platform/support/CachePtrPool.h"

#include "game/platform/support/DebugLog.h"
#include "game/platform/support/SanitizerPools.h"

#include <cinttypes>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define QUOR_POOL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOR_POOL_POISONING 1
#endif
#endif
#ifdef QUOR_POOL_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under the address sanitizer a cached block (of a pool that recycles its
// blocks itself) is out of bounds until it is handed out again, so that a
// use of a freed object is reported until then rather than read from the
// free list.
void Poison(const void* block, std::size_t size) {
#ifdef QUOR_POOL_POISONING
    ASAN_POISON_MEMORY_REGION(block, size);
#else
    (void)block, (void)size;
#endif
}

void Unpoison(const void* block, std::size_t size) {
#ifdef QUOR_POOL_POISONING
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
    (void)block, (void)size;
#endif
}

// The first bytes of a cached block hold the address of the next one, null at the end of the list.
void* LinkOf(const void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void SetLink(void* block, void* next) {
    std::memcpy(block, &next, sizeof next);
}

// With the sanitizer's allocator a list head holds the number of blocks the
// list would hold.
std::uintptr_t CountOf(void* head) {
    std::uintptr_t count;
    std::memcpy(&count, &head, sizeof count);
    return count;
}

// The number is stored bit for bit in the pointer slot and must never be followed as an address. A
// zeroed table therefore reads as empty lists in both modes.
void SetCount(void*& head, std::uintptr_t count) {
    std::memcpy(&head, &count, sizeof count);
}

} // namespace

CachePtrPool::CachePtrPool(CPoolBase* backing, bool ownsBacking, std::size_t minSize, std::size_t maxSize,
                           std::uint32_t maxBlocks, std::size_t maxBytes)
    : m_ownsBacking(ownsBacking), m_backing(backing), m_heads(nullptr),
      m_minSize(minSize < sizeof(void*) ? sizeof(void*) : minSize), m_maxSize(maxSize), m_hits(0),
      m_misses(0), m_maxBlocks(maxBlocks), m_cachedBlocks(0), m_maxBytes(maxBytes), m_cachedBytes(0),
      m_sanitizer(PoolsUseSanitizerAllocator()) {
    if (!m_backing) {
        m_lastError = ERR_BADPARAMS;
        return;
    }
    // The order is tested first so that the subtraction cannot wrap, and the second test keeps the
    // table's byte size from overflowing. Sizes 8 to 64 give 57 lists. For an empty range m_heads
    // stays null, Caches is false for every size, and all calls pass through.
    if (m_maxSize >= m_minSize && m_maxSize - m_minSize < SIZE_MAX / sizeof(void*)) {
        std::size_t lists = m_maxSize - m_minSize + 1;
        m_heads = static_cast<void**>(m_backing->Alloc(lists * sizeof(void*)));
        if (m_heads)
            std::memset(m_heads, 0, lists * sizeof(void*));
        else
            m_lastError = ERR_ALLOCFAIL;
    }
}

CachePtrPool::~CachePtrPool() {
    if (m_backing) {
        // Order matters: cached blocks and the head table both belong to the backing pool, so they
        // go back before it may be deleted.
        FlushCache(SIZE_MAX);
        if (m_heads)
            m_backing->Free(m_heads);
        if (m_ownsBacking)
            delete m_backing;
    }
    DebugLogPrintf("CachePtrPool %08" PRIxPTR " hits %u, misses %u\n", reinterpret_cast<std::uintptr_t>(this),
                   m_hits, m_misses);
}

void* CachePtrPool::Alloc(std::size_t size) {
    if (!m_backing) {
        m_lastError = ERR_BADPARAMS;
        return nullptr;
    }
    if (Caches(size)) {
        void*& head = m_heads[size - m_minSize];
        if (m_sanitizer && CountOf(head) != 0) {
            // A hit, served by fresh memory: the freed block stays with the
            // sanitizer.
            void* block = m_backing->Alloc(size);
            if (!block) {
                m_lastError = m_backing->GetLastError() ? m_backing->GetLastError() : ERR_ALLOCFAIL;
                return nullptr;
            }
            // The counts change only after the backing pool has delivered, so a failed allocation
            // leaves the list as it was.
            SetCount(head, CountOf(head) - 1);
            --m_cachedBlocks;
            m_cachedBytes -= size;
            ++m_hits;
            m_lastError = nullptr;
            return block;
        }
        if (head) {
            void* block = head;
            // Must come before LinkOf, which reads the link from the block's own poisoned bytes.
            Unpoison(block, size);
            head = LinkOf(block);
            --m_cachedBlocks;
            m_cachedBytes -= size;
            ++m_hits;
            m_lastError = nullptr;
            return block;
        }
        // Only sizes within the cached range count as misses; others leave both counters alone.
        ++m_misses;
    }
    void* block = m_backing->Alloc(size);
    m_lastError = block ? nullptr : (m_backing->GetLastError() ? m_backing->GetLastError() : ERR_ALLOCFAIL);
    return block;
}

void CachePtrPool::Free(void* block) {
    if (!m_backing) {
        m_lastError = ERR_BADPARAMS;
        return;
    }
    std::size_t size = block ? m_backing->Size(block) : 0;
    // The limits are tested before the block is added, so the byte total can pass its limit by
    // part of one block: with a limit of 100 and 90 held, a freed block of 64 is still cached,
    // making 154.
    if (size == 0 || !Caches(size) || m_cachedBlocks >= m_maxBlocks || m_cachedBytes >= m_maxBytes) {
        m_backing->Free(block);
        m_lastError = m_backing->GetLastError();
        return;
    }
    void*& head = m_heads[size - m_minSize];
    if (m_sanitizer) {
        m_backing->Free(block);
        SetCount(head, CountOf(head) + 1);
    } else {
        // The link is written before the block is poisoned, since writing it afterwards would
        // itself be reported.
        SetLink(block, head);
        Poison(block, size);
        head = block;
    }
    ++m_cachedBlocks;
    m_cachedBytes += size;
    m_lastError = nullptr;
}

void* CachePtrPool::Realloc(void* block, std::size_t size) {
    if (!block) {
        m_lastError = ERR_POOL_NULLPOINTER;
        return nullptr;
    }
    std::size_t oldSize = Size(block);
    if (oldSize == size) {
        // Counted as a hit for any size, even one outside the cached range.
        ++m_hits;
        m_lastError = nullptr;
        return block;
    }
    void* moved = Alloc(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    Free(block);
    return moved;
}

std::size_t CachePtrPool::Size(void* block) {
    return m_backing ? m_backing->Size(block) : 0;
}

// The size must already have passed Caches, because it indexes the head table directly. With the
// sanitizer's allocator the blocks went back in Free, so only the counts are taken down.
void CachePtrPool::FlushList(std::size_t size) {
    void*& head = m_heads[size - m_minSize];
    if (m_sanitizer) {
        m_cachedBlocks -= std::uint32_t(CountOf(head));
        m_cachedBytes -= CountOf(head) * size;
        SetCount(head, 0);
        return;
    }
    while (head) {
        void* block = head;
        Unpoison(block, size);
        head = LinkOf(block);
        m_backing->Free(block);
        --m_cachedBlocks;
        m_cachedBytes -= size;
    }
}

void CachePtrPool::FlushCache(std::size_t size) {
    if (!m_heads)
        return;
    if (size == SIZE_MAX || size == 0xFFFFFFFFu) {
        for (std::size_t s = m_minSize; s <= m_maxSize; ++s)
            FlushList(s);
    } else if (Caches(size)) {
        FlushList(size);
    }
}

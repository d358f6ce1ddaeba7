/*
 * Puts a cache pool in front of a counting backing pool and watches which blocks it keeps for
 * reuse and which go back. Freed blocks are held by size and given out again for the same size,
 * within limits on block size, number of blocks and total bytes. Hits and misses count only
 * requests in the cached size range. On destruction the pool returns what it holds, logs its
 * counts and, if it owns the backing pool, deletes that too.
 */
#include "game/platform/support/CachePtrPool.h"

#include "game/platform/support/DebugLog.h"
#include "game/platform/support/SanitizerPools.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// A backing pool that counts what reaches it.
class CCountingPool : public CPtrPool {
public:
    void* Alloc(std::size_t size) override {
        ++allocs;
        return CPtrPool::Alloc(size);
    }
    void Free(void* p) override {
        ++frees;
        CPtrPool::Free(p);
    }
    int allocs = 0;
    int frees = 0;
};

class CachePtrPoolTest : public ::testing::Test {
protected:
    CPoolRecyclingScope recycling; // the cache's own recycling is the subject
    CDebugLogCapture log;
    // Outlives the pools on top of it, which are locals of the tests and still free blocks into it
    // while they are destroyed.
    CCountingPool backing;
};

TEST_F(CachePtrPoolTest, FreedBlocksOfASizeAreHandedOutAgain) {
    CachePtrPool pool(&backing, false, 4, 64, 10, 1000);
    void* a = pool.Alloc(24);
    void* b = pool.Alloc(24);
    EXPECT_EQ(pool.GetMisses(), 2u);
    pool.Free(a);
    EXPECT_EQ(pool.GetCachedBlocks(), 1u);
    EXPECT_EQ(pool.GetCachedBytes(), 24u);
    void* other = pool.Alloc(32); // another size misses
    EXPECT_NE(other, a);
    EXPECT_EQ(pool.GetMisses(), 3u);
    EXPECT_EQ(pool.Alloc(24), a);
    EXPECT_EQ(pool.GetHits(), 1u);
    EXPECT_EQ(pool.GetCachedBlocks(), 0u);
    pool.Free(a);
    pool.Free(b);
    pool.Free(other);
    int freesBefore = backing.frees;
    // Returns a and b, and leaves the 32-byte block cached; SIZE_MAX below empties the cache
    // whatever the size.
    pool.FlushCache(24);
    EXPECT_EQ(backing.frees, freesBefore + 2);
    EXPECT_EQ(pool.GetCachedBlocks(), 1u);
    pool.FlushCache(SIZE_MAX);
    EXPECT_EQ(pool.GetCachedBlocks(), 0u);
    EXPECT_EQ(pool.GetCachedBytes(), 0u);
}

TEST_F(CachePtrPoolTest, SizesOutsideTheRangeAndAFullCachePassThrough) {
    CachePtrPool pool(&backing, false, 1, 64, 2, 1000);
    void* small = pool.Alloc(4); // below a pointer: not cached
    void* big = pool.Alloc(100);
    // Requests outside the cached sizes count neither as hit nor as miss.
    EXPECT_EQ(pool.GetMisses(), 0u);
    pool.Free(small);
    pool.Free(big);
    EXPECT_EQ(pool.GetCachedBlocks(), 0u);

    // All three are allocated before the first is freed, otherwise the cache would hand one block
    // out again and never fill up.
    void* blocks[3] = {pool.Alloc(16), pool.Alloc(16), pool.Alloc(16)};
    int freesBefore = backing.frees;
    for (void* block : blocks)
        pool.Free(block);
    EXPECT_EQ(pool.GetCachedBlocks(), 2u);
    EXPECT_EQ(backing.frees, freesBefore + 1); // the third went straight back

    CachePtrPool byBytes(&backing, false, 8, 64, 100, 40);
    void* c[3] = {byBytes.Alloc(32), byBytes.Alloc(32), byBytes.Alloc(32)};
    for (void* block : c)
        byBytes.Free(block);
    // The limit is compared with the bytes held before a block is added: 0 and 32 are below 40, so
    // two blocks go in, and at 64 the third is turned away.
    EXPECT_EQ(byBytes.GetCachedBlocks(), 2u); // 64 bytes held reach the limit of 40
}

TEST_F(CachePtrPoolTest, ReallocationKeepsTheContents) {
    CachePtrPool pool(&backing, false, 4, 64, 10, 1000);
    // Unlike the C realloc, a null pointer is an error here and allocates nothing.
    EXPECT_EQ(pool.Realloc(nullptr, 8), nullptr);
    EXPECT_EQ(pool.GetLastError(), ERR_POOL_NULLPOINTER);
    char* block = static_cast<char*>(pool.Alloc(16));
    std::memcpy(block, "0123456789abcdef", 16);
    EXPECT_EQ(pool.Realloc(block, 16), block);
    // The first Alloc was a miss, so this hit is the reallocation to an unchanged size.
    EXPECT_EQ(pool.GetHits(), 1u);
    // Growing takes a new block, copies the 16 old bytes and frees the old block into the cache,
    // where the shrinking call below finds it.
    char* bigger = static_cast<char*>(pool.Realloc(block, 40));
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(std::memcmp(bigger, "0123456789abcdef", 16), 0);
    EXPECT_EQ(pool.GetCachedBlocks(), 1u); // the old block was cached
    char* smaller = static_cast<char*>(pool.Realloc(bigger, 16));
    EXPECT_EQ(smaller, block); // from the cache
    EXPECT_EQ(std::memcmp(smaller, "0123456789abcdef", 16), 0);
    pool.Free(smaller);
}

TEST_F(CachePtrPoolTest, DestructionFlushesAndReportsHitsAndMisses) {
    const void* address = nullptr;
    int freesBefore = 0;
    {
        CachePtrPool pool(&backing, false, 4, 64, 10, 1000);
        address = &pool;
        void* a = pool.Alloc(8);
        pool.Free(a);
        // The result can be dropped because this hit returns a again, which makes the second
        // Free(a) valid.
        pool.Alloc(8);
        pool.Free(a);
        pool.Free(pool.Alloc(12));
        // Read last in the scope, so the difference below covers just the frees of the destructor.
        freesBefore = backing.frees;
    }
    EXPECT_EQ(backing.frees, freesBefore + 3); // two cached blocks and the list heads
    char line[96];
    std::snprintf(line, sizeof line, "CachePtrPool %08" PRIxPTR " hits 1, misses 2\n",
                  reinterpret_cast<std::uintptr_t>(address));
    EXPECT_EQ(log.GetText(), line);
}

TEST_F(CachePtrPoolTest, AnOwnedBackingPoolIsDeletedWithIt) {
    // The 20-byte block is still cached at the delete, so it has to go back before the backing
    // pool is destroyed.
    CachePtrPool* pool = new CachePtrPool(new CPtrPool, true, 4, 64, 10, 1000);
    pool->Free(pool->Alloc(20));
    delete pool; // the sanitizer reports a leak if the backing pool stays
}

} // namespace

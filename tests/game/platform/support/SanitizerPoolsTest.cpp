// The pools of the test build: blocks from the sanitizer's allocator, the
// same counts and statistics as the pools' own recycling, every block freed
// with the pool, and a stale use of a freed block reported whatever was made
// after it.
#include "game/platform/support/SanitizerPools.h"

#include "game/platform/support/CachePtrPool.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/FSPtrPool.h"
#include "game/platform/support/NamedPool.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Skipping in SetUp keeps the test body from running. Without the sanitizer both runs of a
// comparison would recycle, and a stale use would go unreported.
class SanitizerPoolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PoolsUseSanitizerAllocator())
            GTEST_SKIP() << "without the address sanitizer the pools recycle their blocks";
    }
};

// The statistics line of a block pool without its address.
std::string WithoutAddress(const std::string& text, const void* pool) {
    // The format has to match the one in the log: hex digits, zero-padded to at least eight. The
    // address differs from run to run, so two logs could not be compared with it left in.
    char address[32];
    std::snprintf(address, sizeof address, "%08" PRIxPTR, reinterpret_cast<std::uintptr_t>(pool));
    std::string line = text;
    const std::size_t at = line.find(address);
    // Text without the address comes back unchanged. Removing it leaves the space before the
    // comma, as in "FSPtrPool , block size 40".
    return at == std::string::npos ? line : line.erase(at, std::string(address).size());
}

// One sequence of allocations and frees, with the statistics it leaves.
struct TPoolRun {
    std::string log;
    std::size_t bytesInUse = 0;
    std::size_t peak = 0;
    // Distinct addresses, so a block handed out twice makes the set smaller than the number of
    // allocations.
    std::set<void*> handedOut;
    bool freedHandedOutAgain = false;
};

TPoolRun RunNamedPool() {
    TPoolRun run;
    // The capture stands outside the block below because the pool writes its statistics on
    // destruction.
    CDebugLogCapture log;
    const void* address = nullptr;
    {
        CNamedPool pool("VIEW ITEMS", 40, 16);
        // Kept for the text search after the pool is gone; it is printed as a number and not
        // dereferenced.
        address = &pool;
        std::vector<void*> blocks;
        std::set<void*> freed;
        // Live blocks per round: 20, half freed, 10 left; 30, 15 freed, 15 left; 35, the 18 at
        // even indexes freed, 17 left. The peak is therefore 35 blocks, and 17 are still in use
        // when the counters are read.
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 20; ++i) {
                void* block = pool.Alloc(SIZE_MAX);
                // Addresses are never taken out of freed, so reuse in a later round is noticed
                // however long ago the block was freed.
                run.freedHandedOutAgain |= freed.count(block) != 0;
                run.handedOut.insert(block);
                blocks.push_back(block);
            }
            for (std::size_t i = 0; i < blocks.size(); i += 2) {
                freed.insert(blocks[i]);
                pool.Free(blocks[i]);
                blocks[i] = nullptr;
            }
            // Closing the gaps lets the next round pick its even indexes among live blocks and
            // keeps null out of Free.
            std::erase(blocks, nullptr);
        }
        run.bytesInUse = pool.GetBytesInUse();
        run.peak = pool.GetPeakBytesInUse();
        // The blocks still in use go with the pool (the leak checker would
        // name any that stayed).
    }
    run.log = WithoutAddress(log.GetText(), address);
    return run;
}

TEST_F(SanitizerPoolsTest, ABlockPoolCountsAsItsRecyclingDoesAndNeverHandsAFreedBlockOut) {
    const TPoolRun checked = RunNamedPool();
    TPoolRun recycled;
    {
        // The scope ends with this block, so recycling is on for the second run and not for the
        // first.
        CPoolRecyclingScope recycling;
        recycled = RunNamedPool();
    }
    EXPECT_FALSE(checked.freedHandedOutAgain);
    // Three rounds of 20 allocations, each at an address of its own.
    EXPECT_EQ(checked.handedOut.size(), 60u);
    EXPECT_TRUE(recycled.freedHandedOutAgain); // the designed pool's order
    EXPECT_EQ(checked.bytesInUse, recycled.bytesInUse);
    EXPECT_EQ(checked.peak, recycled.peak);
    EXPECT_EQ(checked.log, recycled.log);
    EXPECT_NE(checked.log.find("\nMemCache: VIEW ITEMS\nFSPtrPool , block size 40, max blocks "),
              std::string::npos)
        << checked.log;
}

struct TCacheRun {
    std::uint32_t hits = 0, misses = 0, cached = 0;
    std::size_t cachedBytes = 0;
    std::uint32_t cachedAfterFlush = 0;
    bool freedHandedOutAgain = false;
};

TCacheRun RunCache() {
    TCacheRun run;
    // Declared before the cache so that it is destroyed after it.
    CPtrPool backing;
    CachePtrPool pool(&backing, false, 4, 64, 6, 1000);
    std::set<void*> freed;
    std::vector<void*> blocks;
    const std::size_t sizes[] = {8, 24, 24, 100, 40, 8, 24, 2};
    // A whole round is allocated before any of it is freed, so reuse of a freed block can begin in
    // the second round at the earliest.
    for (int round = 0; round < 4; ++round) {
        for (std::size_t size : sizes) {
            void* block = pool.Alloc(size);
            run.freedHandedOutAgain |= freed.count(block) != 0;
            blocks.push_back(block);
        }
        for (void* block : blocks) {
            freed.insert(block);
            pool.Free(block);
        }
        blocks.clear();
    }
    // The counters are copied before the flush, which may change what is cached; the count after
    // it is kept apart.
    run.hits = pool.GetHits();
    run.misses = pool.GetMisses();
    run.cached = pool.GetCachedBlocks();
    run.cachedBytes = pool.GetCachedBytes();
    pool.FlushCache(24);
    run.cachedAfterFlush = pool.GetCachedBlocks();
    return run;
}

TEST_F(SanitizerPoolsTest, ACacheCountsItsHitsAsItsRecyclingDoes) {
    const TCacheRun checked = RunCache();
    TCacheRun recycled;
    {
        CPoolRecyclingScope recycling;
        recycled = RunCache();
    }
    EXPECT_FALSE(checked.freedHandedOutAgain);
    EXPECT_TRUE(recycled.freedHandedOutAgain);
    // Without this the equal counts below could both be zero and prove nothing.
    EXPECT_GT(recycled.hits, 0u);
    EXPECT_EQ(checked.hits, recycled.hits);
    EXPECT_EQ(checked.misses, recycled.misses);
    EXPECT_EQ(checked.cached, recycled.cached);
    EXPECT_EQ(checked.cachedBytes, recycled.cachedBytes);
    EXPECT_EQ(checked.cachedAfterFlush, recycled.cachedAfterFlush);
}

// Each pool: a block freed, another of its size made, the freed one read.
TEST_F(SanitizerPoolsTest, AStaleUseIsReportedAfterAnotherBlockIsMade) {
    // In this style the child process runs the test binary afresh up to the death statement
    // instead of continuing from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct TCase {
        const char* pool;
        std::function<void()> staleUse;
    };
    const TCase cases[] = {
        {"FSPtrPool",
         [] {
             FSPtrPool pool;
             pool.SetBlockSize(24, 16);
             // The volatile access keeps the compiler from dropping a read whose result is unused.
             auto* freed = static_cast<volatile char*>(pool.Alloc(SIZE_MAX));
             pool.Free(const_cast<char*>(freed));
             // A recycling pool could hand the freed address out again here, and the stale read
             // would then hit a live block without a report.
             pool.Alloc(SIZE_MAX);
             const char c = freed[8];
             (void)c;
         }},
        {"CNamedPool",
         [] {
             CNamedPool pool("DRAW MEMORY", 16, 512);
             auto* freed = static_cast<volatile char*>(pool.Alloc(16));
             pool.Free(const_cast<char*>(freed));
             for (int i = 0; i < 100; ++i)
                 pool.Alloc(16);
             freed[0] = 1;
         }},
        {"CachePtrPool",
         [] {
             CPtrPool backing;
             CachePtrPool pool(&backing, false, 4, 64, 10, 1000);
             auto* freed = static_cast<volatile char*>(pool.Alloc(32));
             pool.Free(const_cast<char*>(freed));
             pool.Alloc(32); // a hit
             // The last byte of the 32, so the report must cover the block to its end.
             const char c = freed[31];
             (void)c;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.pool);
        // The statement dies in a child process, so the loop goes on to the next pool. The text is
        // matched against the child's error output.
        EXPECT_DEATH(c.staleUse(), "heap-use-after-free");
    }
}

} // namespace

/*
 * Checks fixed-size block pools that carry a name: the stored block size and chunk capacity they
 * derive, the report they write when destroyed, and the shared draw memory pool between its start
 * and shutdown calls. Reports go to the debug log, so a capture has to be alive before the pool it
 * watches is destroyed.
 */
#include "game/platform/support/NamedPool.h"

#include "game/platform/support/DebugLog.h"
#include "game/platform/support/SanitizerPools.h"

#include <gtest/gtest.h>

namespace {

// A chunk holds the pool's count of blocks, at least 16, and no more than
// fit in 256 KB.
TEST(NamedPoolTest, ChunksHoldTheCountOfBlocks) {
    CPoolRecyclingScope recycling;
    struct TCase {
        const char* name;
        std::size_t blockSize;
        std::uint32_t count;
        std::size_t storedSize;
        std::uint32_t perChunk;
    };
    // Stored sizes here are multiples of 8: 10 becomes 16 and 2054 becomes 2056. The last row
    // meets the 256 KB limit, 262144 / 2056 = 127 blocks.
    const TCase cases[] = {
        {"OBJECT HASH", 10, 2048, 16, 2048},
        {"UNIT MOVES", 16, 4096, 16, 4096},
        {"THREAD MANAGER", 24, 256, 24, 256},
        {"few", 8, 3, 8, 16},
        {"rule nodes", 2054, 65535, 2056, std::uint32_t(256 * 1024 / 2056)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDebugLogCapture log;
        CNamedPool pool(c.name, c.blockSize, c.count);
        EXPECT_STREQ(pool.GetName(), c.name);
        EXPECT_EQ(pool.GetBlockSize(), c.storedSize);
        EXPECT_EQ(pool.GetBlocksPerChunk(), c.perChunk);
        // The bound is inclusive, so one block more than a chunk holds is taken and a second chunk
        // must appear.
        for (std::uint32_t i = 0; i <= c.perChunk; ++i)
            ASSERT_NE(pool.Alloc(SIZE_MAX), nullptr);
        EXPECT_EQ(pool.GetChunkCount(), 2u);
    }
}

TEST(NamedPoolTest, DestructionReportsTheNameBeforeTheBlockPoolLine) {
    CDebugLogCapture log;
    {
        CNamedPool pool("rule nodes", 2054, 65535);
        pool.Alloc(2054);
    }
    const std::string& text = log.GetText();
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    ASSERT_EQ(text.rfind("\nMemCache: rule nodes\nFSPtrPool ", 0), 0u) << text;
    EXPECT_NE(text.find(", block size 2056, max blocks 1, max mem 2056\n"), std::string::npos) << text;
}

TEST(NamedPoolTest, DrawMemoryLivesFromStartToShutdown) {
    CDebugLogCapture log;
    EXPECT_EQ(GetDrawMemory(), nullptr);
    InitDrawMemory();
    ASSERT_NE(GetDrawMemory(), nullptr);
    EXPECT_STREQ(GetDrawMemory()->GetName(), "DRAW MEMORY");
    EXPECT_EQ(GetDrawMemory()->GetBlockSize(), kDrawMemoryBlockSize);
    void* block = GetDrawMemory()->Alloc(16);
    EXPECT_NE(block, nullptr);
    GetDrawMemory()->Free(block);
    DoneDrawMemory();
    EXPECT_EQ(GetDrawMemory(), nullptr);
    EXPECT_EQ(log.GetText().rfind("\nMemCache: DRAW MEMORY\n", 0), 0u);
}

} // namespace

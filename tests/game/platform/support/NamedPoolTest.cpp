#include "game/platform/support/NamedPool.h"

#include "game/platform/support/DebugLog.h"

#include <gtest/gtest.h>

namespace {

TEST(NamedPoolTest, ChunksHold256BlocksWhateverTheCount) {
    CDebugLogCapture log;
    CNamedPool pool("OBJECT HASH", 10, 2048);
    EXPECT_STREQ(pool.GetName(), "OBJECT HASH");
    EXPECT_EQ(pool.GetBlocksPerChunk(), 256u);
    EXPECT_EQ(pool.GetBlockSize(), 16u);
    for (int i = 0; i < 257; ++i)
        ASSERT_NE(pool.Alloc(SIZE_MAX), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 2u);
}

TEST(NamedPoolTest, DestructionReportsTheNameBeforeTheBlockPoolLine) {
    CDebugLogCapture log;
    {
        CNamedPool pool("rule nodes", 2054, 65535);
        pool.Alloc(2054);
    }
    const std::string& text = log.GetText();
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

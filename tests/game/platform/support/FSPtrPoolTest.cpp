/*
 * Checks a pool that hands out fixed-size blocks carved from larger chunks, first for sizing,
 * reuse, errors and the line logged at destruction, then for compaction. SetBlockSize comes before
 * any Alloc. Compaction empties a chunk by asking a callback to move its used blocks into free
 * blocks elsewhere, then drops the chunk. The compaction fixture starts from two completely full
 * chunks; each test frees chosen blocks to shape the case and judges the outcome by chunk count,
 * recorded moves and the number of blocks still free.
 */
#include "game/platform/support/FSPtrPool.h"

#include "game/platform/support/DebugLog.h"
#include "game/platform/support/SanitizerPools.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

// Builds the expected text with the pool's own address in it. The address is padded to eight hex
// digits but not cut, so a longer one is printed whole.
std::string StatisticsLine(const void* pool, std::size_t blockSize, std::size_t maxBlocks,
                           std::size_t maxMem) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "FSPtrPool %08" PRIxPTR ", block size %zu, max blocks %zu, max mem %zu\n",
                  reinterpret_cast<std::uintptr_t>(pool), blockSize, maxBlocks, maxMem);
    return line;
}

TEST(FSPtrPoolTest, BlockSizeHoldsAPointerAndChunksHoldSixteenBlocksAtLeast) {
    struct Case {
        std::size_t asked;
        std::uint32_t perChunk;
        std::size_t blockSize;
        std::uint32_t blocksPerChunk;
    };
    // The asked size is rounded up to a multiple of 8, so 10 becomes 16 and 102 becomes 104. A
    // chunk gets no fewer than 16 blocks: asking for 1 gives 16, while 64 stays 64.
    const Case cases[] = {
        {1, 1, 8, 16}, {8, 16, 8, 16}, {10, 512, 16, 512}, {20, 256, 24, 256}, {102, 64, 104, 64}};
    for (const Case& c : cases) {
        FSPtrPool pool;
        pool.SetBlockSize(c.asked, c.perChunk);
        EXPECT_EQ(pool.GetBlockSize(), c.blockSize) << c.asked;
        EXPECT_EQ(pool.GetBlocksPerChunk(), c.blocksPerChunk) << c.asked;
        EXPECT_EQ(pool.Size(nullptr), c.blockSize);
    }
}

TEST(FSPtrPoolTest, BlocksHoldWhatWasAskedAndFreedBlocksAreReused) {
    CPoolRecyclingScope recycling;
    CDebugLogCapture log;
    FSPtrPool pool;
    pool.SetBlockSize(20, 16);
    EXPECT_EQ(pool.Alloc(25), nullptr); // more than a block holds
    EXPECT_EQ(pool.GetLastError(), ERR_POOL_OVERMAXSIZE);
    EXPECT_EQ(pool.GetChunkCount(), 0u);

    std::vector<void*> blocks;
    for (int i = 0; i < 17; ++i) {
        // Odd rounds ask for the full 24 bytes and even rounds for SIZE_MAX, which stands for "one
        // whole block" and is not an oversized request. The seventeenth block no longer fits the
        // first chunk of 16.
        void* block = pool.Alloc(i % 2 ? 24 : SIZE_MAX);
        ASSERT_NE(block, nullptr);
        std::memset(block, i, 24);
        blocks.push_back(block);
    }
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 17u);
    EXPECT_NE(pool.Alloc(0xFFFFFFFFu), nullptr); // the block size too
    // The 17 blocks of the loop and the one just taken make 18, counted at the rounded size of 24
    // bytes and not at the 20 asked for.
    EXPECT_EQ(pool.GetBytesInUse(), 18u * 24);

    EXPECT_EQ(pool.Realloc(blocks[3], 24), blocks[3]);
    EXPECT_EQ(pool.Realloc(blocks[3], SIZE_MAX), blocks[3]);
    EXPECT_EQ(pool.Realloc(blocks[3], 25), nullptr);
    EXPECT_EQ(pool.GetLastError(), ERR_POOL_OVERMAXSIZE);

    // Freed blocks are reused last in, first out: 9 was freed after 5, so it comes back first.
    pool.Free(blocks[5]);
    pool.Free(blocks[9]);
    EXPECT_EQ(pool.Alloc(8), blocks[9]);
    EXPECT_EQ(pool.Alloc(8), blocks[5]);
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    pool.Free(nullptr);
    EXPECT_EQ(pool.GetLastError(), ERR_POOL_NULLPOINTER);
    EXPECT_EQ(log.GetText(), "");
}

TEST(FSPtrPoolTest, DestructionWritesTheStatisticsLine) {
    CDebugLogCapture log;
    const void* address = nullptr;
    {
        FSPtrPool pool;
        address = &pool;
        pool.SetBlockSize(24, 16);
        void* a = pool.Alloc(SIZE_MAX);
        void* b = pool.Alloc(SIZE_MAX);
        pool.Free(a);
        void* c = pool.Alloc(SIZE_MAX);
        // This block is never freed. It brings the blocks in use to b, c and itself, so the peak
        // is 3 blocks or 3 * 24 = 72 bytes; the frees that follow do not lower the maximum.
        pool.Alloc(SIZE_MAX);
        pool.Free(b);
        pool.Free(c);
    }
    EXPECT_EQ(log.GetText(), StatisticsLine(address, 24, 3, 72));
}

// Moves a block's contents and remembers where each block went.
struct TMover {
    std::map<void*, void*> moved;
    int refuseAfter = -1; // refuse the move with this index
    int calls = 0;
};

// Compaction callback: 0 accepts the move and 1 refuses it. The call counter also advances on a
// refusal, and the default refuseAfter of -1 never matches it. The 16 bytes copied are the
// fixture's block size, so both must change together.
int MoveBlock(void* oldBlock, void* newBlock, void* context) {
    TMover* mover = static_cast<TMover*>(context);
    if (mover->calls++ == mover->refuseAfter)
        return 1;
    std::memcpy(newBlock, oldBlock, 16);
    mover->moved[oldBlock] = newBlock;
    return 0;
}

class FSPtrPoolCompactionTest : public ::testing::Test {
protected:
    CPoolRecyclingScope recycling; // before the pool: the chunks are the subject
    // Two chunks of 16 blocks: the first 16 allocations fill the first chunk.
    void SetUp() override {
        pool.SetBlockSize(16, 16);
        for (int i = 0; i < 32; ++i) {
            blocks.push_back(pool.Alloc(SIZE_MAX));
            std::memset(blocks.back(), i, 16);
        }
        ASSERT_EQ(pool.GetChunkCount(), 2u);
    }
    // Number of blocks the pool hands out before it needs a new chunk.
    int FreeBlocks() {
        std::vector<void*> taken;
        std::uint32_t chunks = pool.GetChunkCount();
        while (pool.GetChunkCount() == chunks)
            taken.push_back(pool.Alloc(SIZE_MAX));
        // The last block taken is the one that forced a new chunk, so it is not counted. That
        // chunk remains after the blocks are freed, which changes the chunk count; the tests
        // therefore call this last.
        int count = static_cast<int>(taken.size()) - 1;
        for (void* block : taken)
            pool.Free(block);
        return count;
    }
    CDebugLogCapture log;
    FSPtrPool pool;
    std::vector<void*> blocks;
};

TEST_F(FSPtrPoolCompactionTest, UsedBlocksAreMovedOutOfTheFirstChunk) {
    for (int i = 0; i < 16; ++i) {
        if (i != 2 && i != 7 && i != 11)
            pool.Free(blocks[i]); // three blocks stay in use in the first chunk
    }
    for (int i = 16; i < 24; ++i)
        pool.Free(blocks[i]); // room for them in the second
    std::size_t inUse = pool.GetBytesInUse();

    TMover mover;
    EXPECT_EQ(pool.CompactStep(MoveBlock, &mover), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    ASSERT_EQ(mover.moved.size(), 3u);
    const int kept[] = {2, 7, 11};
    for (int i : kept) {
        unsigned char* now = static_cast<unsigned char*>(mover.moved.at(blocks[i]));
        EXPECT_EQ(now[0], i);
        EXPECT_EQ(now[15], i);
        // The new addresses must lie among blocks 16 to 23, the only places freed in the second
        // chunk.
        EXPECT_GE(now, static_cast<unsigned char*>(blocks[16]));
        EXPECT_LT(now, static_cast<unsigned char*>(blocks[24]));
    }
    EXPECT_EQ(pool.GetBytesInUse(), inUse);
    EXPECT_EQ(FreeBlocks(), 5); // 8 freed in the second chunk, 3 taken by the moves
}

TEST_F(FSPtrPoolCompactionTest, AFullyFreeChunkIsReleasedWithoutACallback) {
    for (int i = 0; i < 16; ++i)
        pool.Free(blocks[i]);
    EXPECT_EQ(pool.Compact(), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    // The chunk that was released held all 16 free blocks, and the one left is still full.
    EXPECT_EQ(FreeBlocks(), 0);
}

TEST_F(FSPtrPoolCompactionTest, ARefusedMoveKeepsEveryFreeBlock) {
    for (int i = 0; i < 14; ++i)
        pool.Free(blocks[i]); // 2 used in the first chunk
    for (int i = 16; i < 20; ++i)
        pool.Free(blocks[i]);
    TMover mover;
    mover.refuseAfter = 1; // the first move goes, the second is refused
    EXPECT_EQ(pool.CompactStep(MoveBlock, &mover), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    EXPECT_EQ(mover.moved.size(), 1u);
    // 14 free blocks in the first chunk and 4 in the second make 18. A completed move uses one
    // free block and frees another, so the total holds even though the compaction stopped halfway.
    EXPECT_EQ(FreeBlocks(), 18);
}

TEST_F(FSPtrPoolCompactionTest, TooFewFreeBlocksOutsideMoveNothing) {
    for (int i = 0; i < 14; ++i)
        pool.Free(blocks[i]); // 2 used in the first chunk
    pool.Free(blocks[16]);    // 1 free outside it
    TMover none;
    EXPECT_EQ(pool.CompactStep(MoveBlock, &none), nullptr);
    // Two used blocks cannot fit into one free block, so the callback is not tried even once, and
    // the 14 + 1 free blocks stay as they were.
    EXPECT_EQ(none.calls, 0);
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    EXPECT_EQ(FreeBlocks(), 15);
}

TEST_F(FSPtrPoolCompactionTest, FreeingRestartsTheCompactionRound) {
    // A round takes one step per chunk and one more, then answers COMPACTED.
    EXPECT_EQ(pool.CompactStep(nullptr, nullptr), nullptr);
    EXPECT_EQ(pool.CompactStep(nullptr, nullptr), nullptr);
    EXPECT_EQ(pool.CompactStep(nullptr, nullptr), nullptr);
    EXPECT_EQ(pool.CompactStep(nullptr, nullptr), ERR_POOL_COMPACTED);
    EXPECT_EQ(pool.CompactStep(nullptr, nullptr), nullptr); // a new round
    EXPECT_EQ(pool.CompactStep(nullptr, nullptr), nullptr);
    // Two steps of the new round are already done. Without the restart the second call after this
    // Free would be the round's fourth and answer ERR_POOL_COMPACTED; it still answers nullptr.
    pool.Free(blocks[0]); // back to the start of the round
    EXPECT_EQ(pool.CompactStep(nullptr, nullptr), nullptr);
    EXPECT_EQ(pool.CompactStep(nullptr, nullptr), nullptr);
    EXPECT_EQ(pool.CompactStep(nullptr, nullptr), ERR_POOL_COMPACTED);
    // MoveBlock would dereference the null context if it ran. It is not needed here: with a single
    // free block in the pool, neither chunk can be emptied.
    EXPECT_EQ(pool.CompactAll(MoveBlock, nullptr), nullptr);
}

} // namespace

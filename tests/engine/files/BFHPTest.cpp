/*
 * Tests a pool that keeps variable-sized data in a file of fixed-size blocks. A handle is the
 * number of its head block, which stores the size and the depth of an index tree leading to the
 * data blocks; block 0 starts with a 32-byte header. The tests follow blocks through allocation,
 * growth, release and reuse, lock handles in memory, and reopen flushed bytes in a second pool. A
 * pool keeps a file that it created or opened successfully, so tests copy the bytes out before the
 * pool is destroyed. The later tests feed it damaged headers and blocks.
 */
#include "engine/files/BFHP.h"

#include "engine/core/ByteOrder.h"

#include "tests/engine/files/ArchiveTestFile.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using Bytes = std::vector<BYTE>;

// The same length and seed give the same bytes, so a failing case can be repeated.
Bytes Pattern(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) {
        x = static_cast<BYTE>(rng());
    }
    return b;
}

// Reads a whole handle; an empty one gives an empty vector without calling Read.
Bytes ReadHandle(CBFHP& pool, THandleBlock h) {
    Bytes out(pool.Size(h));
    if (!out.empty()) {
        EXPECT_EQ(pool.Read(h, out.data(), 0, out.size()), nullptr);
    }
    return out;
}

TEST(BFHP, NewFileAndFirstHandle) {
    CArchiveTestFile* file = new CArchiveTestFile;
    CBFHP pool;
    ASSERT_EQ(pool.Create(file, 512, BFHP_NOLIMIT), nullptr);
    EXPECT_EQ(pool.GetNextBlock(), 1u);
    // Even an empty handle takes one block for its head, and block 0 is the header, so the first
    // handle is 1.
    EXPECT_EQ(pool.Alloc(0), 1u);
    ASSERT_EQ(pool.Flush(), nullptr);
    const Bytes& d = file->Data();
    ASSERT_GE(d.size(), 32u);
    EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "HPFS");
    // Header numbers are little-endian: bytes 0 and 2 make 512.
    EXPECT_EQ(d[4] | d[5] << 8, 512);
    EXPECT_EQ(d[8], 2);  // next never-used block
    EXPECT_EQ(d[24], 8); // head size

    // Bad block sizes and no file.
    CBFHP other;
    EXPECT_EQ(other.Create(static_cast<CFile*>(nullptr), 512, BFHP_NOLIMIT), ERR_BADPARAMS);
    // The sizes 0, 4 and 12 are too small, 514 is not a multiple of 4, and 2 MB is too large. The
    // file is on the stack, so a refused Create must not take it over.
    for (DWORD bs : {0u, 4u, 12u, 514u, (1u << 21)}) {
        CArchiveTestFile f;
        EXPECT_EQ(other.Create(&f, bs, BFHP_NOLIMIT), ERR_BADPARAMS) << bs;
    }
}

// With 512-byte blocks, the 8-byte head leaves 504 bytes for 126 block numbers of 4 bytes. Depth 0
// therefore reaches 126 * 512 = 64512 bytes, and one byte more needs a level of index blocks.
TEST(BFHP, TreeDepthFollowsTheSize) {
    CBFHP pool;
    ASSERT_EQ(pool.Create(new CArchiveTestFile, 512, BFHP_NOLIMIT), nullptr);
    const THandleBlock h = pool.Alloc(504);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(pool.GetDepth(h), 0);
    EXPECT_EQ(pool.GetNextBlock(), 3u); // head and one data block
    ASSERT_EQ(pool.Realloc(h, 126 * 512), h);
    EXPECT_EQ(pool.GetDepth(h), 0);
    ASSERT_EQ(pool.Realloc(h, 126 * 512 + 1), h);
    EXPECT_EQ(pool.GetDepth(h), 1);
    // Shrinking keeps the depth until the handle is empty.
    ASSERT_EQ(pool.Realloc(h, 10), h);
    EXPECT_EQ(pool.GetDepth(h), 1);
    ASSERT_EQ(pool.Realloc(h, 0), h);
    EXPECT_EQ(pool.GetDepth(h), 0);
}

TEST(BFHP, FreedBlocksGoBackToTheEndOrTheFreeList) {
    CArchiveTestFile* file = new CArchiveTestFile;
    CBFHP pool;
    ASSERT_EQ(pool.Create(file, 512, BFHP_NOLIMIT), nullptr);
    const THandleBlock a = pool.Alloc(512); // blocks 1, 2
    const THandleBlock b = pool.Alloc(512); // blocks 3, 4
    ASSERT_EQ(a, 1u);
    ASSERT_EQ(b, 3u);
    Bytes data = Pattern(512, 1);
    ASSERT_EQ(pool.Write(b, data.data(), 0, 512), nullptr);
    ASSERT_EQ(pool.Flush(), nullptr);
    // The header block plus blocks 1 to 4.
    EXPECT_EQ(file->Data().size(), 5u * 512);

    // The highest block returns to the end: the file gets shorter.
    ASSERT_EQ(pool.Realloc(b, 0), b);
    // Block 4 held the data of b and was the last one in use, so the next-block number drops from
    // 5 to 4. The head, block 3, stays because the handle still exists. The file shrinks at once,
    // without a flush.
    EXPECT_EQ(pool.GetNextBlock(), 4u);
    EXPECT_EQ(file->Data().size(), 4u * 512);
    EXPECT_EQ(pool.GetFreeCount(), 0u);

    // Another block goes on the free list; the size stays and it is reused.
    ASSERT_EQ(pool.Realloc(a, 0), a);
    // The data of a was in block 2, which lies below blocks still in use and so cannot be cut off
    // the end.
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.GetNextBlock(), 4u);
    const THandleBlock c = pool.Alloc(0);
    // The free list is used before the file grows, so the new head lands in block 2 and not in
    // block 4.
    EXPECT_EQ(c, 2u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST(BFHP, FullFileRefusesToGrow) {
    CBFHP pool;
    // The limit of 6 counts all blocks, 0 to 5. The header and the head take two, which leaves
    // four for data: 4 * 64 bytes fit and 5 * 64 do not.
    ASSERT_EQ(pool.Create(new CArchiveTestFile, 64, 6), nullptr); // block 0 is the header
    const THandleBlock h = pool.Alloc(0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(pool.Realloc(h, 4 * 64), h);
    EXPECT_EQ(pool.Realloc(h, 5 * 64), 0u);
    EXPECT_EQ(pool.GetLastError(), ERR_FILE_DISKFULL);
    // A refused Realloc leaves the handle at its old size.
    EXPECT_EQ(pool.Size(h), 4u * 64);
    // An empty handle needs a head block too, and none is left.
    EXPECT_EQ(pool.Alloc(0), 0u);
}

// Many handles grown, shrunk and written at random on small blocks (deep
// trees, long free lists), checked against copies, then reopened.
TEST(BFHP, RandomHandlesRoundTrip) {
    for (DWORD bs : {16u, 64u, 512u}) {
        CArchiveTestFile* file = new CArchiveTestFile;
        // Holds the bytes expected behind each live handle. The handle works as a key because
        // Realloc returns the same one whether it grows or shrinks.
        std::map<THandleBlock, Bytes> model;
        Bytes bytes;
        std::mt19937 rng(bs);
        {
            CBFHP pool;
            ASSERT_EQ(pool.Create(file, bs, BFHP_NOLIMIT), nullptr);
            for (int step = 0; step < 400; ++step) {
                const int what = static_cast<int>(rng() % 10);
                // Of the ten draws, 0 and 1 allocate, 2 to 4 resize, 5 and 6 overwrite, 7 frees,
                // and 8 and 9 compare. An empty model forces an allocation, and an overwrite drawn
                // for an empty handle frees it.
                if (what < 2 || model.empty()) {
                    const std::size_t size = rng() % (bs * 40);
                    const THandleBlock h = pool.Alloc(size);
                    ASSERT_NE(h, 0u);
                    // A new handle must not have the number of one that is still live.
                    ASSERT_EQ(model.count(h), 0u);
                    Bytes d = Pattern(size, static_cast<std::uint32_t>(step));
                    if (size != 0) {
                        ASSERT_EQ(pool.Write(h, d.data(), 0, size), nullptr);
                    }
                    model[h] = d;
                    continue;
                }
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                const THandleBlock h = it->first;
                Bytes& d = it->second;
                if (what < 5) {
                    // About one resize in eight may go up to 700 blocks, so that trees become deep
                    // and long runs of blocks are freed later.
                    const std::size_t size = rng() % 8 == 0 ? rng() % (bs * 700) : rng() % (bs * 60);
                    ASSERT_EQ(pool.Realloc(h, size), h);
                    const std::size_t old = d.size();
                    d.resize(size);
                    if (size > old) {
                        Bytes fill = Pattern(size - old, static_cast<std::uint32_t>(step));
                        // The grown part is written at once, so the model makes no assumption
                        // about what new blocks contain.
                        ASSERT_EQ(pool.Write(h, fill.data(), old, fill.size()), nullptr);
                        std::copy(fill.begin(), fill.end(), d.begin() + static_cast<std::ptrdiff_t>(old));
                    }
                } else if (what < 7 && !d.empty()) {
                    const std::size_t at = rng() % d.size();
                    const std::size_t len = 1 + rng() % (bs * 3);
                    Bytes chunk = Pattern(len, static_cast<std::uint32_t>(step * 7));
                    ASSERT_EQ(pool.Write(h, chunk.data(), at, len), nullptr);
                    // The pool is expected to stop at the end of the handle and still report
                    // success, so the model clips in the same way: writing 30 bytes at 90 into 100
                    // changes only 10.
                    for (std::size_t i = 0; i < len && at + i < d.size(); ++i) {
                        d[at + i] = chunk[i];
                    }
                } else if (what < 8) {
                    pool.Free(h);
                    model.erase(it);
                } else {
                    ASSERT_EQ(ReadHandle(pool, h), d) << step;
                }
            }
            pool.SetUserValue(7);
            ASSERT_EQ(pool.Flush(), nullptr);
            // Copied here because the file goes away with the pool at the end of this scope.
            bytes = file->Data();
        }
        // A second pool over the flushed bytes reads it all.
        CBFHP again;
        ASSERT_EQ(again.Open(new CArchiveTestFile(bytes)), nullptr);
        EXPECT_EQ(again.GetUserValue(), 7u);
        for (const auto& [h, d] : model) {
            EXPECT_EQ(ReadHandle(again, h), d) << bs << " handle " << h;
        }
        // Freeing everything returns every block.
        for (const auto& [h, d] : model) {
            again.Free(h);
        }
        // Every block below the next-block number is now either free or part of the header. The
        // 32-byte header takes 31 / 16 + 1 = 2 blocks of 16 bytes, but only one block of 64 or
        // 512.
        EXPECT_EQ(again.GetNextBlock() - again.GetFreeCount(), (31 / bs + 1));
    }
}

TEST(BFHP, LockedHandlesAreCachedAndWrittenBack) {
    CBFHP pool;
    ASSERT_EQ(pool.Create(new CArchiveTestFile, 512, BFHP_NOLIMIT), nullptr);
    const THandleBlock h = pool.Alloc(1000);
    Bytes d = Pattern(1000, 3);
    ASSERT_EQ(pool.Write(h, d.data(), 0, 1000), nullptr);
    BYTE* p = static_cast<BYTE*>(pool.Lock(h));
    ASSERT_NE(p, nullptr);
    // A second Lock returns the same memory and raises the count, so each Lock needs its own
    // Unlock.
    EXPECT_EQ(pool.Lock(h), p);
    EXPECT_EQ(pool.GetLockCount(h), 2);
    EXPECT_EQ(pool.HandleOf(p), h);
    EXPECT_EQ(Bytes(p, p + 1000), d);
    BYTE x[4] = {1, 2, 3, 4};
    EXPECT_EQ(pool.WriteLocked(h, x, 998, 4), nullptr); // stops at the end
    // An offset equal to the size is refused, whereas the write above began inside and was
    // shortened to two bytes.
    EXPECT_EQ(pool.WriteLocked(h, x, 1000, 4), ERR_POOL_OVERMAXSIZE);
    EXPECT_EQ(pool.ReadLocked(h + 1, x, 0, 4), ERR_NOTLOCKED);
    pool.Unlock(h, false);
    // One lock remains, so the memory is still there; the next Unlock releases it.
    EXPECT_EQ(pool.Find(h), p);
    pool.Unlock(h, false);
    EXPECT_EQ(pool.Find(h), nullptr);
    Bytes back = ReadHandle(pool, h);
    // Bytes 998 and 999 reached the blocks although both unlocks passed false: the flag does not
    // discard changes made through WriteLocked.
    EXPECT_EQ(back[998], 1);
    EXPECT_EQ(back[999], 2);
    // A write-back that fails keeps the handle locked once, with its changes.
    CArchiveTestFile* file = static_cast<CArchiveTestFile*>(pool.GetFile());
    ASSERT_NE(pool.Lock(h), nullptr);
    BYTE y[2] = {9, 9};
    EXPECT_EQ(pool.WriteLocked(h, y, 0, 2), nullptr);
    file->SetFailWrites(true);
    pool.Unlock(h, true);
    EXPECT_EQ(pool.GetLockCount(h), 1);
    EXPECT_EQ(pool.GetLastError(), ERR_FILE_WRITEFAIL);
    file->SetFailWrites(false);
    // With writes working again, a further Unlock repeats the write-back and releases the handle.
    pool.Unlock(h, false);
    EXPECT_EQ(pool.GetLockCount(h), 0);
    EXPECT_EQ(ReadHandle(pool, h)[0], 9);
    // An empty handle can be locked too.
    const THandleBlock e = pool.Alloc(0);
    EXPECT_NE(pool.Lock(e), nullptr);
    pool.Unlock(e, true);
}

// Builds a flushed file with handles of 0 to 1500 bytes. The 600-byte one is freed while later
// handles lie above it, so its blocks go on the free list and the damage tests have one to work
// with.
Bytes GoodFile(DWORD bs = 64) {
    CArchiveTestFile* file = new CArchiveTestFile;
    CBFHP pool;
    EXPECT_EQ(pool.Create(file, bs, BFHP_NOLIMIT), nullptr);
    THandleBlock middle = 0;
    for (int i = 0; i < 6; ++i) {
        const THandleBlock h = pool.Alloc(static_cast<std::size_t>(i) * 300);
        Bytes d = Pattern(static_cast<std::size_t>(i) * 300, static_cast<std::uint32_t>(i));
        if (!d.empty()) {
            EXPECT_EQ(pool.Write(h, d.data(), 0, d.size()), nullptr);
        }
        if (i == 2) {
            middle = h;
        }
    }
    pool.Free(middle);
    EXPECT_GT(pool.GetFreeCount(), 0u);
    EXPECT_EQ(pool.Flush(), nullptr);
    return file->Data();
}

TEST(BFHP, DamagedHeadersAreRefused) {
    const Bytes good = GoodFile();
    // Returns a copy of the good file with one little-endian header field replaced, so each case
    // has a single fault. The first case changes the magic from HPFS to IPFS, one letter.
    auto set32 = [&](std::size_t at, DWORD v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) {
            b[at + i] = static_cast<BYTE>(v >> (8 * i));
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"magic", set32(0, 0x53465049)},
        {"block size 0", set32(4, 0)},
        {"block size not a multiple of 4", set32(4, 66)},
        {"block size huge", set32(4, 0x80000000)},
        {"next block inside the header", set32(8, 0)},
        {"next block past 4 GB", set32(8, 0x10000000)},
        {"more free blocks than blocks", set32(16, 1000)},
        {"free-list block out of range", set32(20, 5000)},
        {"head size", set32(24, 12)},
        {"next block past the end of the file", set32(8, static_cast<DWORD>(good.size() / 64 + 2))},
    };
    for (const Case& c : cases) {
        CArchiveTestFile* file = new CArchiveTestFile(c.bytes);
        CBFHP pool;
        EXPECT_EQ(pool.Open(file), ERR_INVALIDFORMAT) << c.what;
        // Deletes the file only if the pool does not hold it; otherwise it would be freed twice.
        if (pool.GetFile() != file) {
            delete file;
        }
    }
    // Covers each length too short for the 32-byte header. The file is on the stack, so a refused
    // Open must leave it to the caller.
    for (std::size_t cut = 0; cut < 32; ++cut) {
        CArchiveTestFile file(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        CBFHP pool;
        EXPECT_EQ(pool.Open(&file), ERR_INVALIDFORMAT) << cut;
    }
}

// Builds the 32-byte header: the magic and seven numbers, of which the sixth is the head size and
// the last the user value.
Bytes Header(DWORD blockSize, DWORD next, DWORD user) {
    Bytes b;
    ByteWriter w(b);
    w.Raw("HPFS", 4);
    for (DWORD v : {blockSize, next, 0xFFFFFFFFu, 0u, 0u, 8u, user}) {
        w.U32(v);
    }
    return b;
}

// A size field that the blocks in use cannot hold is refused before anything
// is allocated for it: the 517-byte file below claims close to 4 GB for its
// root directory, with an index tree deep enough to hold that.
TEST(BFHP, SizesBeyondTheBlocksInUseAreRefused) {
    Bytes bytes = Header(512, 2, 1);
    bytes.resize(512);
    ByteWriter w(bytes);
    w.U32(0xFFFFFFF0);
    w.U8(3);
    ASSERT_EQ(bytes.size(), 517u);
    CBFHP pool;
    // Open succeeds because the header agrees with the file length: block 1, the last in use,
    // starts at byte 512. The false size shows up only when the handle is used.
    ASSERT_EQ(pool.Open(new CArchiveTestFile(bytes)), nullptr);
    EXPECT_EQ(pool.Size(1), 0u);
    EXPECT_EQ(pool.GetLastError(), ERR_INVALIDFORMAT);
    EXPECT_EQ(pool.Lock(1), nullptr);

    // A tree deeper than any size needs is damage too.
    Bytes deep = Header(512, 2, 1);
    deep.resize(512);
    ByteWriter d(deep);
    d.U32(0);
    // With 126 entries in the head and 128 in an index block, depth 2 reaches about 1 GB and depth
    // 3 more than the 4 GB a size can state, so depth 4 is never needed.
    d.U8(4);
    CBFHP other;
    ASSERT_EQ(other.Open(new CArchiveTestFile(deep)), nullptr);
    EXPECT_EQ(other.GetDepth(1), -1);

    // Enough blocks in the file, but a tree of zeros (what a compressed stream
    // of zeros reads as) that does not reach the blocks its size needs.
    Bytes zeros = Header(512, 40, 1);
    zeros.resize(512);
    ByteWriter z(zeros);
    z.U32(10 * 512);
    // Extends the file to the first byte of block 39, the last in use, so that Open accepts it.
    // The ten index entries that 5120 bytes need are then all 0, which is the header block.
    z.Zeros(39 * 512 + 1 - zeros.size());
    CBFHP third;
    ASSERT_EQ(third.Open(new CArchiveTestFile(zeros)), nullptr);
    EXPECT_EQ(third.Size(1), 0u);
    EXPECT_EQ(third.GetLastError(), ERR_INVALIDFORMAT);
}

// Blocks handed out but never written still lie inside the flushed file, so
// that it opens again.
TEST(BFHP, FlushCoversBlocksNeverWritten) {
    CArchiveTestFile* file = new CArchiveTestFile;
    Bytes bytes;
    THandleBlock h = 0;
    {
        CBFHP pool;
        ASSERT_EQ(pool.Create(file, 64, BFHP_NOLIMIT), nullptr);
        // At 64 bytes a block, 1000 bytes need 16 data blocks, more than the 14 entries that fit
        // in the head, so an index block is involved as well.
        h = pool.Alloc(1000);
        ASSERT_NE(h, 0u);
        ASSERT_EQ(pool.Flush(), nullptr);
        bytes = file->Data();
        // The last block must at least begin inside the file, or Open would refuse the next-block
        // number.
        EXPECT_GT(bytes.size(), static_cast<std::size_t>(pool.GetNextBlock() - 1) * 64);
    }
    CBFHP again;
    ASSERT_EQ(again.Open(new CArchiveTestFile(bytes)), nullptr);
    EXPECT_EQ(again.Size(h), 1000u);
    EXPECT_EQ(ReadHandle(again, h), Bytes(1000, 0));
}

// Changed bytes anywhere in the blocks give errors or wrong data, never a
// crash, an overread or an endless loop.
TEST(BFHP, DamagedBlocksNeverCrash) {
    const Bytes good = GoodFile();
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        Bytes bad = good;
        for (int i = 0; i < 3; ++i) {
            // Leaves the 32 header bytes alone, so that the damage gets past Open and reaches the
            // heads, indexes, data and free list.
            const std::size_t at = 32 + rng() % (bad.size() - 32);
            bad[at] = static_cast<BYTE>(rng());
        }
        CBFHP pool;
        CArchiveTestFile* file = new CArchiveTestFile(bad);
        if (pool.Open(file) != nullptr) {
            delete file;
            continue;
        }
        // Tries plain numbers and not known handles, so index and data blocks are also read as if
        // they were heads.
        for (THandleBlock h = 0; h < 40; ++h) {
            const std::size_t size = pool.Size(h);
            // The good handles have at most 1500 bytes; the bound keeps a false size from asking
            // for a huge buffer.
            if (size != 0 && size < 100000) {
                Bytes d(size);
                pool.Read(h, d.data(), 0, size);
                // Usually shrinks the handle (300 becomes 157), which frees blocks through
                // possibly damaged indexes; sizes below 14 grow.
                pool.Realloc(h, size / 2 + 7);
            }
        }
        // Allocates last, when the free list may contain damaged links. Its result is not checked,
        // because returning at all is what counts.
        pool.Alloc(500);
    }
}

} // namespace

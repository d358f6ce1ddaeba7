/*
 * Exercises CMemFile, a file kept in one resizable memory block, by running short sequences of
 * calls and checking contents, size and capacity after them. The capacities expected after
 * allocation or growth fit one rule: (size / step + 1) * step, cut to the maximum size. The middle
 * tests cover seeking, moving and lent pointers. The last two cover the end of a file's life: who
 * frees the block, and when changes reach an inner file.
 */
#include "engine/core/Pools.h"
#include "engine/files/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes a snapshot of the whole file from offset 0. The position is saved and put back, so that a
// check between two calls of a test can't shift the next read or write.
std::string Contents(CMemFile& f) {
    std::string s(f.GetSize(), '\0');
    DWORD done = 0;
    DWORD pos = f.Tell();
    f.ReadAt(s.data(), 0, static_cast<DWORD>(s.size()), &done);
    f.Seek(static_cast<LONG>(pos), FILESEEK_BEGIN);
    return s;
}

TEST(MemFileTest, CapacityFollowsTheGrowthStep) {
    CMemFile f(0, 0, MEMFILE_NOMAXSIZE, 1024, true);
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetCapacity(), 1024u);
    EXPECT_EQ(f.GetSize(), 0u);
    EXPECT_EQ(f.GetClassID(), CLASSID_CFile);
    std::string data(1500, 'x');
    DWORD done = 0;
    EXPECT_EQ(f.Write(data.data(), 1500, &done), nullptr);
    EXPECT_EQ(done, 1500u);
    EXPECT_EQ(f.GetCapacity(), 2048u);
    EXPECT_EQ(f.GetSize(), 1500u);

    CMemFile sized(0, 100, 150, 64, true);
    // 100 / 64 + 1 gives two steps, 128, which the maximum of 150 leaves alone.
    EXPECT_EQ(sized.GetCapacity(), 128u);
    EXPECT_EQ(sized.GetSize(), 100u);
    // Growth 0 would divide by zero: it counts as 1.
    CMemFile zero(0, 10, MEMFILE_NOMAXSIZE, 0, true);
    EXPECT_TRUE(zero.IsOpen());
    EXPECT_EQ(zero.GetCapacity(), 11u);
}

TEST(MemFileTest, MaximumSizeLimitsWrites) {
    CMemFile f(0, 0, 100, 64, true);
    std::string data(100, 'a');
    DWORD done = 0;
    EXPECT_EQ(f.Write(data.data(), 60, &done), nullptr);
    EXPECT_EQ(f.GetCapacity(), 64u);
    EXPECT_EQ(f.Write(data.data(), 40, &done), nullptr);
    // Two steps would be 128; the maximum cuts this to 100.
    EXPECT_EQ(f.GetCapacity(), 100u);
    EXPECT_EQ(f.GetSize(), 100u);
    EXPECT_EQ(f.Write("b", 1, &done), ERR_MEM_EXCEEDMAXSIZE);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(f.GetSize(), 100u);
    // Seeking past the maximum is allowed, since it changes no size. Truncate would set the size
    // to 200 and so fails.
    EXPECT_EQ(f.Seek(200, FILESEEK_BEGIN), nullptr);
    EXPECT_EQ(f.Truncate(), ERR_MEM_EXCEEDMAXSIZE);
}

TEST(MemFileTest, ReadsSeeksAndTruncates) {
    CMemFile f(0, 0, MEMFILE_NOMAXSIZE, 16, true);
    DWORD done = 0;
    EXPECT_EQ(f.Write("hello world", 11, &done), nullptr);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 4, &done), ERR_FILE_EOF);
    EXPECT_EQ(done, 0u);
    // Five before the end of 11 is offset 6. A short read still delivers its 5 bytes along with
    // the error, so callers must look at the count too.
    EXPECT_EQ(f.Seek(-5, FILESEEK_END), nullptr);
    EXPECT_EQ(f.Read(buf, 10, &done), ERR_FILE_EOF);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(f.Seek(-1, FILESEEK_BEGIN), ERR_FILE_SEEKFAIL);
    EXPECT_EQ(f.Seek(-20, FILESEEK_CURRENT), ERR_FILE_SEEKFAIL);
    EXPECT_EQ(f.Seek(0, 7), ERR_FILE_SEEKFAIL);
    // A write after a seek past the end leaves zeros in the gap.
    EXPECT_EQ(f.Seek(14, FILESEEK_BEGIN), nullptr);
    EXPECT_EQ(f.Write("!", 1, &done), nullptr);
    EXPECT_EQ(Contents(f), std::string("hello world\0\0\0!", 15));
    EXPECT_EQ(f.Seek(5, FILESEEK_BEGIN), nullptr);
    EXPECT_EQ(f.Truncate(), nullptr);
    EXPECT_EQ(f.GetSize(), 5u);
    EXPECT_EQ(f.GetCapacity(), 16u);
    EXPECT_EQ(Contents(f), "hello");
    // Truncating beyond the end lengthens the file with zeros.
    EXPECT_EQ(f.Seek(7, FILESEEK_BEGIN), nullptr);
    EXPECT_EQ(f.Truncate(), nullptr);
    EXPECT_EQ(Contents(f), std::string("hello\0\0", 7));
}

TEST(MemFileTest, MoveDataIsOverlapSafeAndGrows) {
    CMemFile f(0, 0, MEMFILE_NOMAXSIZE, 8, true);
    DWORD done = 0;
    f.Write("abcdefgh", 8, &done);
    // Arguments are destination, source, count. Copying upwards byte by byte would overwrite its
    // own source and give abababab.
    EXPECT_EQ(f.MoveData(2, 0, 6, 0, nullptr), nullptr);
    EXPECT_EQ(Contents(f), "ababcdef");
    // Only 6 bytes follow offset 2, so the count of 100 is cut to 6 and the tail ef stays.
    EXPECT_EQ(f.MoveData(0, 2, 100, 0, nullptr), nullptr);
    EXPECT_EQ(Contents(f), "abcdefef");
    EXPECT_EQ(f.MoveData(6, 0, 8, 0, nullptr), nullptr);
    EXPECT_EQ(Contents(f), "abcdefabcdefef");
    EXPECT_EQ(f.GetCapacity(), 16u);
    EXPECT_EQ(f.MoveData(0, 20, 4, 0, nullptr), nullptr);
    EXPECT_EQ(f.GetSize(), 14u);
}

TEST(MemFileTest, ReadAllocPointsIntoTheBlockAndHoldsItInPlace) {
    CMemFile f(0, 0, MEMFILE_NOMAXSIZE, 4, true);
    DWORD done = 0;
    f.Write("0123456789", 10, &done);
    void* p = nullptr;
    DWORD available = 0;
    EXPECT_EQ(f.ReadAlloc(6, 10, &p, &available), nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(available, 4u);
    EXPECT_EQ(std::string(static_cast<char*>(p), 4), "6789");
    EXPECT_EQ(GetHandleLockCount(f.GetBlock()), 1);
    // The block may not move while a pointer into it is out.
    std::string more(100, 'x');
    EXPECT_EQ(f.Seek(0, FILESEEK_END), nullptr);
    // Size 110 doesn't fit the capacity of 12, and the lock taken by ReadAlloc forbids a move.
    EXPECT_EQ(f.Write(more.data(), 100, &done), ERR_REALLOCFAIL);
    f.FreeBuffer(p);
    EXPECT_EQ(GetHandleLockCount(f.GetBlock()), 0);
    EXPECT_EQ(f.Write(more.data(), 100, &done), nullptr);
    // The refused write left the position at 10, so the repeated one ends the file at 110 and
    // nothing can be read there.
    EXPECT_EQ(f.ReadAlloc(110, 1, &p, &available), ERR_FILE_EOF);
    EXPECT_EQ(p, nullptr);
}

TEST(MemFileTest, UsesAGivenBlockAndFreesItOnlyWhenOwned) {
    HMEM block = AllocHandle(6);
    ASSERT_NE(block, 0u);
    std::memcpy(LockHandle(block), "abcdef", 6);
    UnlockHandle(block);
    {
        CMemFile f(block, 6, MEMFILE_NOMAXSIZE, 4, false);
        // A given block keeps its own size as capacity; the step counts only once the file grows,
        // here to 8 / 4 + 1 steps of 4.
        EXPECT_EQ(f.GetCapacity(), 6u);
        EXPECT_EQ(Contents(f), "abcdef");
        DWORD done = 0;
        f.Seek(0, FILESEEK_END);
        EXPECT_EQ(f.Write("gh", 2, &done), nullptr);
        EXPECT_EQ(f.GetCapacity(), 12u);
    }
    EXPECT_EQ(std::string(static_cast<char*>(LockHandle(block)), 8), "abcdefgh");
    UnlockHandle(block);
    EXPECT_EQ(FreeHandle(block), 1);
}

TEST(MemFileTest, WriteBackFlushesTheDirtyRangeToTheInnerFile) {
    // Declared outside the scope because the mirror writes to it from its destructor.
    CMemFile inner(0, 0, MEMFILE_NOMAXSIZE, 16, true);
    DWORD done = 0;
    inner.Write("0123456789", 10, &done);
    {
        CMemFile mirror(0, 0, MEMFILE_NOMAXSIZE, 16, true);
        mirror.Write("0123456789", 10, &done);
        mirror.SetWriteBack(&inner);
        EXPECT_FALSE(mirror.IsDirty());
        // Offsets 4 and 5 aren't written, but both files hold 45 there, so flushing one span or
        // two pieces gives the same result.
        mirror.WriteAt("AB", 2, 2, &done);
        mirror.WriteAt("C", 6, 1, &done);
        EXPECT_TRUE(mirror.IsDirty());
        EXPECT_EQ(Contents(inner), "0123456789");
        EXPECT_EQ(mirror.Flush(), nullptr);
        EXPECT_FALSE(mirror.IsDirty());
        EXPECT_EQ(Contents(inner), "01AB45C789");
        // A shorter mirror cuts the inner file; the destructor flushes.
        mirror.Seek(8, FILESEEK_BEGIN);
        mirror.Truncate();
    }
    EXPECT_EQ(Contents(inner), "01AB45C7");
}

} // namespace

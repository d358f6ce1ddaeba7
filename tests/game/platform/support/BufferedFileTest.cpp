/*
 * Builds memory files of known bytes, hands them to a buffered file and reads back through it, to
 * pin down that the constructor takes in the whole source and that later reads need only the held
 * copy. A failure shows through IsOpen, so a broken or null source must leave a closed file. An
 * empty source is no failure: it opens with size zero.
 */
#include "game/platform/support/BufferedFile.h"

#include "engine/core/Pools.h"
#include "engine/files/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A memory file holding `size` bytes 0, 1, 2 ...
CMemFile* Source(DWORD size) {
    // The caller owns the file and has to delete it.
    auto* file = new CMemFile(0, 0, MEMFILE_NOMAXSIZE, 64, true);
    std::vector<BYTE> bytes(size);
    // Byte i is i * 7 + 3 modulo 256, which repeats only after 256 bytes, so a read from a wrong
    // offset shows up in these short files.
    for (DWORD i = 0; i < size; ++i)
        bytes[i] = BYTE(i * 7 + 3);
    DWORD done = 0;
    EXPECT_EQ(file->Write(bytes.data(), size, &done), nullptr);
    return file;
}

// A file that reports a size but fails to read.
class CBrokenFile : public CFile {
public:
    TError Read(void*, DWORD, DWORD* done) override {
        if (done)
            *done = 0;
        return ERR_FILE_READFAIL;
    }
    TError Seek(LONG, int) override { return nullptr; }
    DWORD GetSize() override { return 100; }
};

} // namespace

TEST(BufferedFileTest, HoldsTheWholeSourceInWholeBlocks) {
    CMemFile* source = Source(40);
    CBufferedFile file(source, FILEMODE_READONLY, 77, 16);
    delete source; // the contents are held: the source is not used again
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetClassID(), CLASSID_CFile);
    EXPECT_EQ(file.GetOpenMode(), FILEMODE_READONLY);
    EXPECT_EQ(file.GetCallerValue(), 77u);
    // Both capacities tested here fit size / block + 1 blocks: 40 / 16 + 1 = 3 blocks of 16 bytes,
    // and 10 / 1 + 1 = 11 below.
    EXPECT_EQ(file.GetCapacity(), 48u);
    EXPECT_EQ(file.GetSize(), 40u);

    BYTE bytes[64];
    DWORD done = 0;
    ASSERT_EQ(file.ReadAt(bytes, 5, 10, &done), nullptr);
    EXPECT_EQ(done, 10u);
    for (DWORD i = 0; i < 10; ++i)
        EXPECT_EQ(bytes[i], BYTE((i + 5) * 7 + 3));
    // ReadAt moves the cursor behind what it read, 5 + 10, which leaves 40 - 15 = 25 bytes for the
    // next read.
    EXPECT_EQ(file.Tell(), 15u);
    // A read past the end gives what there is, and EOF.
    EXPECT_EQ(file.Read(bytes, 64, &done), ERR_FILE_EOF);
    EXPECT_EQ(done, 25u);
    EXPECT_EQ(bytes[24], BYTE(39 * 7 + 3));
    EXPECT_EQ(file.Read(bytes, 1, &done), ERR_FILE_EOF);
    EXPECT_EQ(done, 0u);
    // The end is the size of 40, not the capacity of 48.
    EXPECT_EQ(file.Seek(-1, FILESEEK_END), nullptr);
    EXPECT_EQ(file.Tell(), 39u);
    EXPECT_EQ(file.Seek(-1, FILESEEK_BEGIN), ERR_FILE_SEEKFAIL);
}

TEST(BufferedFileTest, BlockSizeZeroCountsAsOne) {
    CMemFile* source = Source(10);
    CBufferedFile file(source, FILEMODE_READONLY, 0, 0);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetBlockSize(), 1u);
    EXPECT_EQ(file.GetCapacity(), 11u);
    BYTE bytes[10];
    DWORD done = 0;
    EXPECT_EQ(file.Read(bytes, 10, &done), nullptr);
    EXPECT_EQ(done, 10u);
    delete source;
}

TEST(BufferedFileTest, AFailedReadLeavesTheFileClosed) {
    CBrokenFile broken;
    CBufferedFile file(&broken, FILEMODE_READONLY, 0, 4096);
    EXPECT_FALSE(file.IsOpen());
    BYTE byte;
    // Starts at 1 so that the zero below proves the failing read wrote it.
    DWORD done = 1;
    EXPECT_EQ(file.Read(&byte, 1, &done), ERR_FILE_READFAIL);
    EXPECT_EQ(done, 0u);
    CBufferedFile none(nullptr, FILEMODE_READONLY, 0, 16);
    EXPECT_FALSE(none.IsOpen());
}

TEST(BufferedFileTest, AnEmptySourceIsAnOpenEmptyFile) {
    CMemFile* source = Source(0);
    CBufferedFile file(source, FILEMODE_READONLY, 0, 8);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 0u);
    BYTE byte;
    DWORD done = 0;
    EXPECT_EQ(file.Read(&byte, 0, &done), nullptr);
    EXPECT_EQ(file.Read(&byte, 1, &done), ERR_FILE_EOF);
    delete source;
}

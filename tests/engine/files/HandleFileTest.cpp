/*
 * Checks that a CHandleFile laid over part of a parent file behaves as a read-only file with its
 * own size and position. A memory file supplies 18 bytes and the window takes 14 of them from
 * offset 2. The steps share that one window, so a step may rely on the position an earlier one
 * left.
 */
#include "engine/files/HandleFile.h"
#include "engine/files/MemFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HandleFileTest, WindowReadsItsRangeOfTheParent) {
    CMemFile parent(0, 0, MEMFILE_NOMAXSIZE, 16, true);
    DWORD done = 0;
    parent.Write("xxHEADERbodyTAILyy", 18, &done);
    CHandleFile w(&parent, 2, 14);
    EXPECT_EQ(w.GetClassID(), CLASSID_CFile);
    EXPECT_EQ(w.GetSize(), 14u);
    char buf[20] = {};
    EXPECT_EQ(w.Read(buf, 6, &done), nullptr);
    EXPECT_EQ(std::string(buf, 6), "HEADER");
    EXPECT_EQ(w.Tell(), 6u);
    // Crossing the end: shortened with a count, refused without one.
    EXPECT_EQ(w.Seek(-2, FILESEEK_END), nullptr);
    // Position 12 of 14 leaves two bytes; the refused read must not move, or the next one would
    // miss them.
    EXPECT_EQ(w.Read(buf, 5, nullptr), ERR_FILE_EOF);
    EXPECT_EQ(w.Tell(), 12u);
    EXPECT_EQ(w.Read(buf, 5, &done), ERR_FILE_EOF);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(std::string(buf, 2), "IL");
    EXPECT_EQ(w.Read(buf, 1, &done), ERR_FILE_EOF);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(w.Seek(-15, FILESEEK_END), ERR_UNKNOWN);
    EXPECT_EQ(w.Seek(4, FILESEEK_BEGIN), nullptr);
    EXPECT_EQ(w.Seek(2, FILESEEK_CURRENT), nullptr);
    EXPECT_EQ(w.Read(buf, 4, &done), nullptr);
    EXPECT_EQ(std::string(buf, 4), "body");
    EXPECT_EQ(w.Write("z", 1, &done), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(w.Truncate(), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(w.Flush(), nullptr);
    EXPECT_EQ(w.ReadAt(buf, 10, 4, &done), nullptr);
    EXPECT_EQ(std::string(buf, 4), "TAIL");
}

} // namespace

/*
 * Pins down what the base file service answers when nothing overrides it: opening gives null,
 * existence and size give 0, and the operations that return an error give ERR_NOTIMPLEMENTED.
 */
#include "engine/files/FileService.h"

#include <gtest/gtest.h>

namespace {

TEST(FileServiceTest, BaseServiceImplementsNothing) {
    CFileService s;
    EXPECT_EQ(s.GetClassID(), CLASSID_CFileService);
    EXPECT_EQ(s.IsA(CLASSID_CObject), &s);
    TError err = ERR_WHATAMESS;
    EXPECT_EQ(s.Open("x", FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(s.Exists("x"), 0);
    EXPECT_EQ(s.Delete("x"), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(s.Rename("x", "y"), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(s.MakeDir("x", "y"), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(s.RemoveDir("x", "y"), ERR_NOTIMPLEMENTED);
    TFindRecord r;
    EXPECT_EQ(s.FindFirst(&r, "x"), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(s.FindNext(&r), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(s.FindClose(&r), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(s.Query("x", FILEQUERY_FULLPATH, nullptr), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(s.Control("x", 0, 0), ERR_NOTIMPLEMENTED);
    // The size of 0 comes with a null error, so err does not tell it from a truly empty file.
    EXPECT_EQ(s.GetFileSize("x", &err), 0u);
    EXPECT_EQ(err, nullptr);
}

} // namespace

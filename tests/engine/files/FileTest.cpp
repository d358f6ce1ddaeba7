/*
 * Checks the defaults of the base stream and who destroys a wrapped inner stream. Basic stream
 * calls succeed without moving any data, while property calls fail, and a counting subclass shows
 * which destructors have run.
 */
#include "engine/files/File.h"

#include <gtest/gtest.h>

namespace {

// A stream that counts its own destruction.
class CCountedFile : public CFile {
public:
    // The counter belongs to the test and must outlive the stream, whose destructor writes to it.
    explicit CCountedFile(int* destroyed) : m_destroyed(destroyed) {}
    ~CCountedFile() override { ++*m_destroyed; }
    void Wrap(CFile* inner, bool owns) { SetInner(inner, owns); }

private:
    int* m_destroyed;
};

TEST(FileTest, BaseStreamDoesNothingAndAnswersItsClass) {
    CFile f;
    EXPECT_EQ(f.GetClassID(), CLASSID_CFile);
    EXPECT_EQ(f.IsA(CLASSID_CFile), &f);
    EXPECT_EQ(f.IsA(CLASSID_CObject), &f);
    EXPECT_EQ(f.IsA(CLASSID_CFileService), nullptr);
    EXPECT_FALSE(f.IsOpen());
    char buf[4];
    // Starting at 5 proves that the 0 below was stored by Read.
    DWORD done = 5;
    EXPECT_EQ(f.Read(buf, 4, &done), nullptr);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(f.Write(buf, 4, &done), nullptr);
    EXPECT_EQ(f.Seek(3, FILESEEK_BEGIN), nullptr);
    EXPECT_EQ(f.GetSize(), 0u);
    EXPECT_EQ(f.Tell(), 0u);
    EXPECT_EQ(f.Flush(), nullptr);
    EXPECT_EQ(f.Truncate(), nullptr);
    EXPECT_EQ(f.Reserved15(), 0u);
    EXPECT_EQ(f.Reserved16(), nullptr);
    std::uintptr_t value = 0;
    EXPECT_EQ(f.GetProperty(FILEPROP_OSHANDLE, &value), ERR_FILE_UNKNOWNPID);
    EXPECT_EQ(f.SetProperty(1, 2), ERR_FILE_UNKNOWNPID);
    EXPECT_EQ(f.MoveData(0, 1, 1, 16, nullptr), nullptr);
}

TEST(FileTest, OwnedInnerFileDiesWithItsOuterFile) {
    int destroyed = 0;
    {
        CCountedFile outer(&destroyed);
        outer.Wrap(new CCountedFile(&destroyed), true);
        EXPECT_NE(outer.GetInner(), nullptr);
    }
    EXPECT_EQ(destroyed, 2);
    destroyed = 0;
    // Declared after the counter, so its destructor at the end of the test still finds the counter
    // alive.
    CCountedFile kept(&destroyed);
    {
        CCountedFile outer(&destroyed);
        outer.Wrap(&kept, false);
    }
    // Only the outer stream has died; an inner stream wrapped without ownership is left alone.
    EXPECT_EQ(destroyed, 1);
}

} // namespace

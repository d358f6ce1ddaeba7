/*
 * Runs a disk service against a fresh temporary folder and checks three things: the error
 * returned, the data in the stream and the files left on the host. Paths go in with backslashes,
 * drive prefixes or different letter case, while the folder helper looks for results under the
 * host's own spelling, so both sides must agree on one real file. Streams returned by an open
 * belong to the test and are closed by destroying them. The last two tests need no folder: they
 * cover the mapping of system error numbers and the shared drive table, which has to be built
 * before it is read.
 */
#include "engine/files/DiskService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VfsFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(DiskServiceTest, OpenModesCreateReplaceOrRequireTheFile) {
    CTempFolder tmp;
    CDiskService disk;
    const std::string path = tmp.Dir() + "Save\\Game.wsv";
    // The folder is SAVE but the path says Save, so opening the file depends on matching folder
    // names without regard to case.
    tmp.MakeDir("SAVE");
    TError err = nullptr;
    // Neither create bit: the file must exist.
    EXPECT_EQ(disk.Open(path.c_str(), FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(err, ERR_FILE_FILENOTFOUND);
    std::unique_ptr<CFile> f(disk.Open(path.c_str(), FILEMODE_CREATE_RW, &err));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetOpenMode(), FILEMODE_CREATE_RW);
    EXPECT_EQ(f->GetClassID(), CLASSID_CFile);
    DWORD done = 0;
    EXPECT_EQ(f->Write("abcdef", 6, &done), nullptr);
    EXPECT_EQ(done, 6u);
    // The stream is destroyed before the helper reads the file, so no written byte can still be
    // held back in it.
    f.reset();
    EXPECT_EQ(tmp.Read("SAVE/Game.wsv"), "abcdef");
    // Create alone fails when the file exists.
    err = nullptr;
    EXPECT_EQ(disk.Open(path.c_str(), FILEMODE_CREATE | FILEMODE_WRITE, &err), nullptr);
    EXPECT_EQ(err, ERR_FILE_FILEEXIST);
    // Create or replace empties it.
    f.reset(disk.Open((tmp.Dir() + "save/GAME.WSV").c_str(), FILEMODE_CREATE_SEQWRITE, &err));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetSize(), 0u);
    f.reset();
    // A missing folder inside the path gives a different error from a missing last name, which
    // gave ERR_FILE_FILENOTFOUND above.
    EXPECT_EQ(disk.Open((tmp.Dir() + "nodir\\x").c_str(), FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(err, ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(disk.Open(nullptr, FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(err, ERR_BADPARAMS);
    // A name longer than the host allows fails cleanly.
    err = nullptr;
    EXPECT_EQ(disk.Open((tmp.Dir() + std::string(5000, 'n')).c_str(), FILEMODE_CREATE_RW, &err), nullptr);
    EXPECT_EQ(err, ERR_FILE_OPENFAIL);
    // The host has no sharing modes: two opens that share everything both work.
    std::unique_ptr<CFile> a(disk.Open(path.c_str(), FILEMODE_CREATE_RW_SHAREALL, &err));
    std::unique_ptr<CFile> b(disk.Open(path.c_str(), FILEMODE_READ_SHAREALL, &err));
    EXPECT_TRUE(a && b);
}

TEST(DiskServiceTest, FileReadsWritesSeeksAndTruncates) {
    CTempFolder tmp;
    tmp.Write("f.bin", "0123456789");
    CDiskService disk;
    // The error pointer is optional: null is passed here and the open must still work.
    std::unique_ptr<CFile> f(disk.Open((tmp.Dir() + "F.BIN").c_str(), FILEMODE_RW_SHAREREAD, nullptr));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetSize(), 10u);
    char buf[8] = {};
    DWORD done = 0;
    // Ten bytes read from offset 7 leave only three. The call returns ERR_FILE_EOF for the eight
    // requested, yet still stores "789" and reports 3, so a caller may use the partial data.
    EXPECT_EQ(f->ReadAt(buf, 7, 8, &done), ERR_FILE_EOF);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    // ReadAt moves the stream position too: 7 + 3 = 10.
    EXPECT_EQ(f->Tell(), 10u);
    EXPECT_EQ(f->Seek(-4, FILESEEK_END), nullptr);
    EXPECT_EQ(f->Tell(), 6u);
    // From position 6, going back 7 would land at -1, so the seek is refused.
    EXPECT_EQ(f->Seek(-7, FILESEEK_CURRENT), ERR_FILE_SEEKFAIL);
    EXPECT_EQ(f->Seek(0, 3), ERR_FILE_SEEKFAIL);
    EXPECT_EQ(f->WriteAt("AB", 2, 2, &done), nullptr);
    // Truncate cuts at the current position, so the seek decides the new length. The text goes
    // from 0123456789 to 01AB456789 after the write, then to 01AB4.
    EXPECT_EQ(f->Seek(5, FILESEEK_BEGIN), nullptr);
    EXPECT_EQ(f->Truncate(), nullptr);
    EXPECT_EQ(f->Flush(), nullptr);
    EXPECT_EQ(ReadWholeFile(f.get()), "01AB4");
    std::uintptr_t handle = 0;
    EXPECT_EQ(f->GetProperty(FILEPROP_OSHANDLE, &handle), nullptr);
    // Descriptors 0 to 2 are the standard streams on a POSIX host, so a file opened here gets a
    // higher one.
    EXPECT_GT(handle, 2u);
    EXPECT_EQ(f->GetProperty(5, &handle), ERR_FILE_UNKNOWNPID);
    // The handle can be read but not set, and setting it gives the same error as an unknown
    // property.
    EXPECT_EQ(f->SetProperty(FILEPROP_OSHANDLE, 0), ERR_FILE_UNKNOWNPID);
}

TEST(DiskServiceTest, BaseMoveDataAndReadAllocWorkThroughReadAtAndWriteAt) {
    CTempFolder tmp;
    tmp.Write("m.bin", "abcdefghij");
    CDiskService disk;
    std::unique_ptr<CFile> f(disk.Open((tmp.Dir() + "m.bin").c_str(), FILEMODE_RW_SHAREREAD, nullptr));
    ASSERT_TRUE(f);
    // Overlapping moves both ways, in chunks smaller than the range.
    EXPECT_EQ(f->MoveData(2, 0, 6, 3, nullptr), nullptr);
    EXPECT_EQ(ReadWholeFile(f.get()), "ababcdefij");
    // The length of 100 is cut to the 7 bytes that follow offset 3. They move to the front, and
    // the old tail "fij" stays because a move does not shorten the file.
    EXPECT_EQ(f->MoveData(0, 3, 100, 4, nullptr), nullptr);
    EXPECT_EQ(ReadWholeFile(f.get()), "bcdefijfij");
    // Past the end: nothing to move.
    EXPECT_EQ(f->MoveData(0, 10, 5, 4, nullptr), nullptr);
    char own[2];
    // With the caller's two-byte buffer the four bytes take two chunks. Writing them at offset 8
    // of a ten-byte file makes it grow to 12.
    EXPECT_EQ(f->MoveData(8, 0, 4, sizeof own, own), nullptr);
    EXPECT_EQ(ReadWholeFile(f.get()), "bcdefijfbcde");

    void* p = nullptr;
    DWORD available = 0;
    EXPECT_EQ(f->ReadAlloc(2, 3, &p, &available), nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(available, 3u);
    EXPECT_EQ(std::string(static_cast<char*>(p), 3), "def");
    EXPECT_EQ(f->GetAllocCount(), 1);
    // The buffer goes back to the stream that allocated it, which keeps the count of outstanding
    // buffers.
    f->FreeBuffer(p);
    EXPECT_EQ(f->GetAllocCount(), 0);
    // A read past the end fails and leaves nothing allocated.
    EXPECT_EQ(f->ReadAlloc(10, 5, &p, nullptr), ERR_FILE_EOF);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(f->GetAllocCount(), 0);
}

TEST(DiskServiceTest, NamesDirectoriesAndQueries) {
    CTempFolder tmp;
    CDiskService disk;
    const std::string game = tmp.Dir() + "GAME";
    tmp.MakeDir("Game");
    EXPECT_EQ(disk.MakeDir(game.c_str(), "SAVE"), nullptr);
    EXPECT_TRUE(tmp.Exists("Game/SAVE"));
    // A trailing backslash on the parent is accepted, and "save" collides with the existing SAVE.
    EXPECT_EQ(disk.MakeDir((game + "\\").c_str(), "save"), ERR_FILE_ALREADYEXISTS);
    // A drive letter names the host's one root.
    EXPECT_EQ(disk.MakeDir(("C:" + game).c_str(), "Maps"), nullptr);
    EXPECT_TRUE(tmp.Exists("Game/Maps"));
    // The new name must be a single path component, so separators and drive prefixes are refused.
    EXPECT_EQ(disk.MakeDir(game.c_str(), "A\\B"), ERR_BADPARAMS);
    EXPECT_EQ(disk.MakeDir(game.c_str(), "C:x"), ERR_BADPARAMS);
    EXPECT_EQ(disk.MakeDir(nullptr, "x"), ERR_BADPARAMS);
    EXPECT_EQ(disk.RemoveDir(game.c_str(), "Save"), nullptr);
    EXPECT_FALSE(tmp.Exists("Game/SAVE"));
    EXPECT_EQ(disk.RemoveDir(game.c_str(), "Save"), ERR_FILE_FILENOTFOUND);

    tmp.Write("Game/a.txt", "a");
    EXPECT_EQ(disk.Exists((game + "\\A.TXT").c_str()), 1);
    // Exists answers for files only here: a folder gives 0.
    EXPECT_EQ(disk.Exists(game.c_str()), 0);
    EXPECT_EQ(disk.Rename((game + "\\A.TXT").c_str(), (game + "\\b.txt").c_str()), nullptr);
    EXPECT_EQ(tmp.Read("Game/b.txt"), "a");
    tmp.Write("Game/c.txt", "c");
    // Rename does not replace an existing target, even one spelled in another case. The source
    // stays, which is why b.txt can still be deleted next.
    EXPECT_EQ(disk.Rename((game + "\\b.txt").c_str(), (game + "\\C.TXT").c_str()), ERR_FILE_ALREADYEXISTS);
    EXPECT_EQ(disk.Delete((game + "\\B.txt").c_str()), nullptr);
    EXPECT_EQ(disk.Delete((game + "\\B.txt").c_str()), ERR_FILE_FILENOTFOUND);

    char full[FILEQUERY_FULLPATH_SIZE];
    // The answer uses the host's form: forward slashes and the stored spelling c.txt, not the
    // c.TXT asked for.
    EXPECT_EQ(disk.Query((game + "\\c.TXT").c_str(), FILEQUERY_FULLPATH, full), nullptr);
    EXPECT_EQ(std::string(full), tmp.Dir() + "Game/c.txt");
    EXPECT_EQ(disk.Query(game.c_str(), 1, full), ERR_NOTIMPLEMENTED);
    std::string deep = tmp.Dir() + std::string(300, 'x');
    // A path this long gives an error instead of a cut-off result.
    EXPECT_EQ(disk.Query(deep.c_str(), FILEQUERY_FULLPATH, full), ERR_UNKNOWN);
    EXPECT_EQ(disk.Control(game.c_str(), 0, 0), ERR_NOTIMPLEMENTED);
}

TEST(DiskServiceTest, SearchesSkipDotEntriesAndEndWithNoMoreFiles) {
    CTempFolder tmp;
    tmp.MakeDir("Empty");
    tmp.Write("Full/One.txt", "1");
    tmp.MakeDir("Full/Two");
    CDiskService disk;
    TFindRecord r;
    EXPECT_EQ(disk.FindFirst(&r, (tmp.Dir() + "EMPTY").c_str()), ERR_FILE_NOMOREFILES);
    // A failed search leaves nothing open.
    EXPECT_EQ(r.pData, nullptr);
    EXPECT_EQ(disk.FindClose(&r), ERR_BADPARAMS);
    EXPECT_EQ(disk.FindNext(&r), ERR_BADPARAMS);
    EXPECT_EQ(disk.FindFirst(&r, (tmp.Dir() + "none").c_str()), ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(disk.FindFirst(&r, nullptr), ERR_BADPARAMS);

    ASSERT_EQ(disk.FindFirst(&r, (tmp.Dir() + "full\\").c_str()), nullptr);
    EXPECT_EQ(r.pService, &disk);
    std::vector<std::pair<std::string, DWORD>> seen;
    // FindFirst has already delivered an entry, so the record is used before FindNext overwrites
    // it.
    do
        seen.emplace_back(r.pszName, r.dwAttributes);
    while (disk.FindNext(&r) == nullptr);
    // Running off the end does not close the search: the same error comes again, and FindClose is
    // still needed.
    EXPECT_EQ(disk.FindNext(&r), ERR_FILE_NOMOREFILES);
    EXPECT_EQ(disk.FindClose(&r), nullptr);
    EXPECT_EQ(r.pService, nullptr);
    ASSERT_EQ(seen.size(), 2u);
    // Entries are compared by position, so the test relies on One.txt coming before Two.
    EXPECT_EQ(seen[0], std::make_pair(std::string("One.txt"), DWORD{FILEATTR_NORMAL}));
    EXPECT_EQ(seen[1], std::make_pair(std::string("Two"), DWORD{FILEATTR_DIRECTORY}));
}

TEST(DiskServiceTest, SystemErrorsMapToErrorNames) {
    // The loop passes ERR_FILE_WRITEFAIL as the fallback. 0 must give null despite it, while 145
    // and 1117 are expected to come back as that fallback.
    struct {
        DWORD system;
        TError expected;
    } cases[] = {
        {0, nullptr},
        {2, ERR_FILE_FILENOTFOUND},
        {3, ERR_FILE_PATHNOTFOUND},
        {4, ERR_FILE_TOOMANYOPENFILES},
        {5, ERR_FILE_ACCESSDENIED},
        {15, ERR_FILE_VOLUMENOTFOUND},
        {18, ERR_FILE_NOMOREFILES},
        {19, ERR_FILE_WRITEPROTECTED},
        {21, ERR_FILE_NOTREADY},
        {26, ERR_FILE_BADVOLUME},
        {32, ERR_FILE_SHARING},
        {80, ERR_FILE_FILEEXIST},
        {112, ERR_FILE_DISKFULL},
        {131, ERR_FILE_SEEKFAIL},
        {183, ERR_FILE_ALREADYEXISTS},
        {145, ERR_FILE_WRITEFAIL},
        {1117, ERR_FILE_WRITEFAIL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapSystemError(c.system, ERR_FILE_WRITEFAIL), c.expected) << c.system;
}

TEST(DiskServiceTest, DriveTableHasOneRootHoldingTheDirectories) {
    // The override has no trailing slash, but the directory record is expected to hold one. It is
    // set before the build, which fills the records.
    SetProgramDirectoryOverride("/opt/quor");
    BuildDriveTable();
    ASSERT_EQ(GetDriveCount(), 1);
    const TDriveRecord* root = GetDriveRecord(0);
    EXPECT_EQ(root->dwLetter, DWORD{'C'});
    EXPECT_EQ(root->wFlags, DRIVE_FLAG_FIXED | DRIVE_FLAG_PROGRAMDIR | DRIVE_FLAG_CURRENTDIR);
    EXPECT_STREQ(root->szRoot, "C:\\");
    EXPECT_EQ(GetDriveRecord(1), nullptr);
    EXPECT_EQ(GetDirectoryRecord(DIRREC_PROGRAM)->path, "/opt/quor/");
    // The directory record carries '/' as its letter, although the root it lies on is listed as
    // 'C'.
    EXPECT_EQ(GetDirectoryRecord(DIRREC_PROGRAM)->dwLetter, DWORD{'/'});
    EXPECT_EQ(GetDirectoryRecord(DIRREC_PROGRAM)->dwFlags, root->wFlags);
    EXPECT_EQ(GetDirectoryRecord(DIRREC_CURRENT)->path.back(), '/');
    EXPECT_TRUE(GetDirectoryRecord(DIRREC_SYSTEM)->path.empty());
    // Dropping the override and building again keeps the made-up directory out of later tests,
    // since the table outlives this one.
    SetProgramDirectoryOverride(nullptr);
    BuildDriveTable();
    EXPECT_NE(GetDirectoryRecord(DIRREC_PROGRAM)->path, "/opt/quor/");
    ClearDriveTable();
    EXPECT_EQ(GetDriveCount(), 0);
}

} // namespace

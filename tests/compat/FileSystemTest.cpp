/*
 * Checks a file layer that accepts Windows-style paths, with backslashes, drive letters and any
 * case, on a disk where case matters. Each test builds a small tree in a temporary folder, calls
 * the layer with other spellings and checks the resolved path, the contents or the error. A
 * failing call says only that it failed, so its reason is read with FsGetLastError before the next
 * call.
 */
#include "compat/FileSystem.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Gives the names in the order the search returns them. A search that cannot be opened also gives
// an empty list, so tests of that failure call FsFindOpen themselves.
std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    TFsFind find = FsFindOpen(pattern.c_str());
    if (!find)
        return names;
    TFsFindEntry entry;
    while (FsFindNext(find, &entry))
        names.push_back(entry.name);
    // Running out of entries is reported as an error number too, which tells a normal end from a
    // broken search. It is read before the search is closed.
    EXPECT_EQ(FsGetLastError(), FSERR_NO_MORE_FILES);
    FsFindClose(find);
    return names;
}

TEST(FileSystemTest, ResolvesEachComponentWhateverItsCaseAndSlash) {
    CTempFolder tmp;
    tmp.Write("Data/Objects/Peon.ini", "x");
    // A neighbour that merely begins like Objects and must not be taken for it.
    tmp.MakeDir("Data/objects2");
    const std::string base = tmp.Dir();
    // A missing folder followed by ".." cancels out although it is not on disk. Below a missing
    // folder nothing can be matched, so the names keep their spelling and only the dot and slashes
    // are tidied: Nowhere\Deeper\.\New.ini becomes Nowhere/Deeper/New.ini.
    struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"DATA\\OBJECTS\\PEON.INI", "Data/Objects/Peon.ini"},
        {"data/objects/peon.ini", "Data/Objects/Peon.ini"},
        {"Data\\Objects/Peon.ini", "Data/Objects/Peon.ini"},
        {"DATA\\\\Objects\\.\\peon.ini", "Data/Objects/Peon.ini"},
        {"DATA\\Missing\\..\\Objects\\PEON.INI", "Data/Objects/Peon.ini"},
        // Names that do not exist are kept as written.
        {"DATA\\OBJECTS\\New.ini", "Data/Objects/New.ini"},
        {"DATA\\Nowhere\\New.ini", "Data/Nowhere/New.ini"},
        {"DATA\\Nowhere\\Deeper\\.\\New.ini", "Data/Nowhere/Deeper/New.ini"},
        {"data\\nowhere\\deeper\\..\\..\\objects\\peon.ini", "Data/Objects/Peon.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FsResolvePath((base + c.path).c_str()), base + c.expected) << c.path;
    // A drive letter names the one root.
    EXPECT_EQ(FsResolvePath(("C:" + base + "DATA\\OBJECTS").c_str()), base + "Data/Objects");
}

// Both files exist side by side. A third spelling matches neither exactly and gets File.txt, the
// first in byte order, since "F" comes before "f".
TEST(FileSystemTest, ExactNameWinsOverAnotherCase) {
    CTempFolder tmp;
    tmp.Write("a/File.txt", "upper");
    tmp.Write("a/file.txt", "lower");
    EXPECT_EQ(FsResolvePath((tmp.Dir() + "a/file.txt").c_str()), tmp.Dir() + "a/file.txt");
    EXPECT_EQ(FsResolvePath((tmp.Dir() + "a/File.txt").c_str()), tmp.Dir() + "a/File.txt");
    // Another case picks one of them the same way every time.
    EXPECT_EQ(FsResolvePath((tmp.Dir() + "A/FILE.TXT").c_str()), tmp.Dir() + "a/File.txt");
}

TEST(FileSystemTest, CachedListingSeesFilesAddedLater) {
    CTempFolder tmp;
    tmp.Write("d/one.txt", "1");
    // This lookup lists the folder while it holds one.txt alone, so the later names are not in
    // that listing.
    EXPECT_EQ(FsResolvePath((tmp.Dir() + "d/ONE.TXT").c_str()), tmp.Dir() + "d/one.txt");
    // Created behind the cache's back, right after the listing was taken.
    tmp.Write("d/Two.txt", "2");
    EXPECT_EQ(FsResolvePath((tmp.Dir() + "D/TWO.TXT").c_str()), tmp.Dir() + "d/Two.txt");
    // The spelling found earlier is now gone and another has taken its place; an answer from the
    // old listing would name a file that no longer exists.
    std::filesystem::remove(tmp.Path() / "d/one.txt");
    tmp.Write("d/ONE.txt", "3");
    EXPECT_EQ(FsResolvePath((tmp.Dir() + "d/one.TXT").c_str()), tmp.Dir() + "d/ONE.txt");
}

TEST(FileSystemTest, OpenReadWriteSeekTruncate) {
    CTempFolder tmp;
    const std::string path = tmp.Dir() + "F.bin";
    TFsFile f = FsOpenFile(path.c_str(), true, true, FS_CREATE_NEW, FS_ACCESS_NORMAL);
    ASSERT_NE(f, FS_INVALID_FILE);
    DWORD done = 0;
    ASSERT_TRUE(FsWriteFile(f, "hello world", 11, &done));
    EXPECT_EQ(done, 11u);
    std::int64_t pos = 0;
    // Origin 2 counts from the end: 11 - 5 = 6, the start of "world".
    ASSERT_TRUE(FsSeekFile(f, -5, 2, &pos));
    EXPECT_EQ(pos, 6);
    char buf[16] = {};
    // Asking for more than is left succeeds, and the count tells how much came: 5 of 16.
    ASSERT_TRUE(FsReadFile(f, buf, 16, &done));
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    // Origin 1 counts from the current position, now 11, so the target would be -89.
    EXPECT_FALSE(FsSeekFile(f, -100, 1, &pos));
    EXPECT_EQ(FsGetLastError(), FSERR_NEGATIVE_SEEK);
    ASSERT_TRUE(FsSeekFile(f, 5, 0, &pos));
    // Cuts at the current position, which is why the seek to 5 comes first.
    ASSERT_TRUE(FsTruncateFile(f));
    std::uint64_t size = 0;
    ASSERT_TRUE(FsGetFileSize(f, &size));
    EXPECT_EQ(size, 5u);
    ASSERT_TRUE(FsCloseFile(f));

    // Create-new on an existing file, in another case.
    EXPECT_EQ(FsOpenFile((tmp.Dir() + "f.BIN").c_str(), true, true, FS_CREATE_NEW, 0), FS_INVALID_FILE);
    EXPECT_EQ(FsGetLastError(), FSERR_FILE_EXISTS);
    // Create-always replaces the file of the other case instead of making a second.
    f = FsOpenFile((tmp.Dir() + "f.BIN").c_str(), false, true, FS_CREATE_ALWAYS, FS_ACCESS_SEQUENTIAL);
    ASSERT_NE(f, FS_INVALID_FILE);
    FsCloseFile(f);
    // A single entry in the old spelling proves that the existing file was reused; its empty
    // content proves that it was cleared.
    EXPECT_EQ(List(tmp.Dir() + "*.*"), std::vector<std::string>{"F.bin"});
    EXPECT_EQ(tmp.Read("F.bin"), "");
}

TEST(FileSystemTest, ErrorsAreMappedToSystemNumbers) {
    CTempFolder tmp;
    tmp.MakeDir("Dir");
    EXPECT_EQ(FsOpenFile((tmp.Dir() + "none.txt").c_str(), true, false, FS_OPEN_EXISTING, 0),
              FS_INVALID_FILE);
    // A missing file in an existing folder and a missing folder, tested next, have different
    // numbers.
    EXPECT_EQ(FsGetLastError(), FSERR_FILE_NOT_FOUND);
    EXPECT_EQ(FsOpenFile((tmp.Dir() + "nodir/none.txt").c_str(), true, false, FS_OPEN_EXISTING, 0),
              FS_INVALID_FILE);
    EXPECT_EQ(FsGetLastError(), FSERR_PATH_NOT_FOUND);
    // A directory is not a file.
    EXPECT_EQ(FsOpenFile((tmp.Dir() + "DIR").c_str(), true, false, FS_OPEN_EXISTING, 0), FS_INVALID_FILE);
    EXPECT_EQ(FsGetLastError(), FSERR_ACCESS_DENIED);
    EXPECT_FALSE(FsDeleteFile((tmp.Dir() + "dir").c_str()));
    EXPECT_EQ(FsGetLastError(), FSERR_ACCESS_DENIED);
    EXPECT_FALSE(FsCreateDirectory((tmp.Dir() + "DIR").c_str()));
    EXPECT_EQ(FsGetLastError(), FSERR_ALREADY_EXISTS);
    tmp.Write("a.txt", "a");
    tmp.Write("b.txt", "b");
    // The target is another file, so the plain move refuses. In the next move the target resolves
    // to the source itself, which must not count as already existing.
    EXPECT_FALSE(FsMoveFile((tmp.Dir() + "A.TXT").c_str(), (tmp.Dir() + "B.txt").c_str()));
    EXPECT_EQ(FsGetLastError(), FSERR_ALREADY_EXISTS);
    // Renaming to another case of the same name changes its spelling.
    EXPECT_TRUE(FsMoveFile((tmp.Dir() + "b.txt").c_str(), (tmp.Dir() + "B.Txt").c_str()));
    EXPECT_EQ(tmp.Read("B.Txt"), "b");
    EXPECT_FALSE(tmp.Exists("b.txt"));
    EXPECT_TRUE(FsMoveFile((tmp.Dir() + "A.TXT").c_str(), (tmp.Dir() + "dir/c.txt").c_str()));
    EXPECT_EQ(tmp.Read("Dir/c.txt"), "a");
    tmp.Write("Dir/sub/x", "x");
    EXPECT_FALSE(FsRemoveDirectory((tmp.Dir() + "dir").c_str()));
    EXPECT_EQ(FsGetLastError(), FSERR_DIR_NOT_EMPTY);
}

// The replacing move puts a file in the place of another of any spelling in
// one step, and leaves directories alone on either side.
TEST(FileSystemTest, AReplacingMoveTakesThePlaceOfAFileButNeverOfADirectory) {
    CTempFolder tmp;
    tmp.Write("new.ini", "new");
    tmp.Write("Old.ini", "old");
    const std::string fresh = tmp.Dir() + "new.ini";
    EXPECT_FALSE(FsMoveFile(fresh.c_str(), (tmp.Dir() + "old.ini").c_str()));
    EXPECT_EQ(FsGetLastError(), FSERR_ALREADY_EXISTS);
    // The third argument permits replacing. The target keeps its own spelling, Old.ini, although
    // the call wrote old.ini.
    EXPECT_TRUE(FsMoveFile(fresh.c_str(), (tmp.Dir() + "old.ini").c_str(), true));
    EXPECT_EQ(List(tmp.Dir() + "*.*"), std::vector<std::string>{"Old.ini"});
    EXPECT_EQ(tmp.Read("Old.ini"), "new");
    // Onto a name that is not there yet it is a plain move.
    EXPECT_TRUE(FsMoveFile((tmp.Dir() + "Old.ini").c_str(), (tmp.Dir() + "moved.ini").c_str(), true));
    EXPECT_EQ(tmp.Read("moved.ini"), "new");

    tmp.MakeDir("Dir");
    tmp.MakeDir("Other");
    EXPECT_FALSE(FsMoveFile((tmp.Dir() + "moved.ini").c_str(), (tmp.Dir() + "dir").c_str(), true));
    EXPECT_EQ(FsGetLastError(), FSERR_ALREADY_EXISTS);
    EXPECT_FALSE(FsMoveFile((tmp.Dir() + "Other").c_str(), (tmp.Dir() + "Dir").c_str(), true));
    EXPECT_FALSE(FsMoveFile((tmp.Dir() + "Other").c_str(), (tmp.Dir() + "moved.ini").c_str(), true));
    EXPECT_EQ(tmp.Read("moved.ini"), "new");
    // A missing source must fail before the target is touched; the listing below still has
    // moved.ini.
    EXPECT_FALSE(FsMoveFile((tmp.Dir() + "none.ini").c_str(), (tmp.Dir() + "moved.ini").c_str(), true));
    EXPECT_EQ(FsGetLastError(), FSERR_FILE_NOT_FOUND);
    // The order ignores case: in byte order "Other" would come before "moved.ini".
    EXPECT_EQ(List(tmp.Dir() + "*.*"), (std::vector<std::string>{"Dir", "moved.ini", "Other"}));
}

TEST(FileSystemTest, SearchesListInNameOrderWithPatternsAndAttributes) {
    CTempFolder tmp;
    tmp.Write("Packs/b.WDT", "b");
    tmp.Write("Packs/A.wdt", "a");
    tmp.Write("Packs/readme.txt", "r");
    tmp.Write("Packs/.hidden", "h");
    tmp.MakeDir("Packs/Sub");
    // As on Windows, *.* also matches names without a dot, such as Sub. Names starting with a dot
    // are listed too.
    EXPECT_EQ(List(tmp.Dir() + "PACKS\\*.*"),
              (std::vector<std::string>{".hidden", "A.wdt", "b.WDT", "readme.txt", "Sub"}));
    EXPECT_EQ(List(tmp.Dir() + "packs/*.wdt"), (std::vector<std::string>{"A.wdt", "b.WDT"}));
    // The question mark stands for one character, so readme.txt is not matched by length or by
    // ending.
    EXPECT_EQ(List(tmp.Dir() + "packs/?.WDT"), (std::vector<std::string>{"A.wdt", "b.WDT"}));
    EXPECT_EQ(List(tmp.Dir() + "packs/r*t"), (std::vector<std::string>{"readme.txt"}));

    TFsFind find = FsFindOpen((tmp.Dir() + "packs/*").c_str());
    ASSERT_NE(find, nullptr);
    TFsFindEntry e;
    std::vector<std::pair<std::string, DWORD>> seen;
    while (FsFindNext(find, &e))
        seen.emplace_back(e.name, e.attributes);
    FsFindClose(find);
    // The attribute values are those of Windows: 2 for hidden, here given to a name starting with
    // a dot, 128 for a normal file and 16 for a directory. The indices follow the sorted order
    // checked above.
    EXPECT_EQ(seen[0], std::make_pair(std::string(".hidden"), DWORD{2}));
    EXPECT_EQ(seen[1], std::make_pair(std::string("A.wdt"), DWORD{128}));
    EXPECT_EQ(seen[4], std::make_pair(std::string("Sub"), DWORD{16}));

    // A missing folder already fails at the opening, unlike an empty one.
    EXPECT_EQ(FsFindOpen((tmp.Dir() + "nothere/*.*").c_str()), nullptr);
    EXPECT_EQ(FsGetLastError(), FSERR_PATH_NOT_FOUND);
    tmp.MakeDir("Empty");
    EXPECT_TRUE(List(tmp.Dir() + "empty/*.*").empty());
}

TEST(FileSystemTest, AttributesFullPathAndDirectories) {
    CTempFolder tmp;
    tmp.Write("x/File", "1");
    DWORD attributes = 0;
    ASSERT_TRUE(FsGetAttributes((tmp.Dir() + "X").c_str(), &attributes));
    EXPECT_EQ(attributes, 16u);
    ASSERT_TRUE(FsGetAttributes((tmp.Dir() + "X/FILE").c_str(), &attributes));
    EXPECT_EQ(attributes, 128u);
    // Only files count as existing here; the folder x itself gives false.
    EXPECT_TRUE(FsFileExists((tmp.Dir() + "x\\file").c_str()));
    EXPECT_FALSE(FsFileExists((tmp.Dir() + "x").c_str()));
    std::string full;
    ASSERT_TRUE(FsGetFullPathName((tmp.Dir() + "X\\FILE").c_str(), &full));
    EXPECT_EQ(full, tmp.Dir() + "x/File");
    // The trailing slash lets callers append a name directly.
    EXPECT_EQ(FsGetProgramDirectory().back(), '/');
    EXPECT_EQ(FsGetCurrentDirectory().back(), '/');
    EXPECT_TRUE(FsSetOpenFileLimit(64));
}

} // namespace

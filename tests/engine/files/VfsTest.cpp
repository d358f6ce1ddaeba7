/*
 * Checks the virtual file system in layers, from a bare table of path prefixes up to directories
 * mounted over one another and files replaced whole. The early tests fill the table by hand with
 * services that note the path they were given, or leave it empty to see what the entry points
 * answer. The fixture then starts the disk service and the builtin roots over a temporary folder
 * tree, and its tests mount parts of that tree and read them back through prefixes such as DATA
 * and SAVE. The table, mounts and entry points are global, so a test that changes them puts them
 * back.
 */
#include "engine/files/DiskService.h"
#include "engine/files/Vfs.h"
#include "engine/files/WholeFileWrite.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VfsFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the path each call reaches it with.
class CRecordingService : public CFileService {
public:
    // Fails with an error of its own, so that a test can see the service's error arrive at the
    // caller of VfsOpen.
    CFile* Open(const char* path, DWORD, TError* error) override {
        last = path;
        if (error)
            *error = ERR_FILE_FILENOTFOUND;
        return nullptr;
    }
    int Exists(const char* path) override {
        last = path;
        return 1;
    }
    // Both paths go into one string, so a single comparison shows that the prefix was cut from
    // each of them.
    TError Rename(const char* a, const char* b) override {
        last = std::string(a) + "|" + b;
        return nullptr;
    }
    std::string last;
};

// Collects names until a find call returns an error, which is also how the end of a listing shows.
// Each name is copied into a string because the next call reuses the same record. An empty result
// can therefore mean a failed search as well as an empty directory.
std::vector<std::string> Search(const char* directory) {
    std::vector<std::string> names;
    TFindRecord r;
    for (TError err = VfsFindFirst(&r, directory); !err; err = VfsFindNext(&r))
        names.emplace_back(r.pszName);
    VfsFindClose(&r);
    return names;
}

TEST(RootTableTest, LongestPrefixWinsAndTheRestGoesToItsService) {
    ASSERT_EQ(InitRootTable(4), 0);
    auto* disk = new CRecordingService;
    auto* data = new CRecordingService;
    auto* d = new CRecordingService;
    EXPECT_EQ(AddRoot("DATA", data, 0), nullptr);
    EXPECT_EQ(AddRoot("", disk, 0), nullptr);
    EXPECT_EQ(AddRoot("D", d, 0), nullptr);
    // A prefix matches without regard to case and needs no separator after it: DATAX\a matches
    // DATA and hands on X\a. DAT is too short for DATA, so D takes it and AT is left. MAPS matches
    // just the empty prefix, which cuts nothing off.
    struct {
        const char* path;
        CRecordingService* service;
        const char* rest;
    } cases[] = {
        {"data\\units.txt", data, "\\units.txt"}, {"DATAX\\a", data, "X\\a"}, {"Doc\\x", d, "oc\\x"},
        {"MAPS\\m.wmp", disk, "MAPS\\m.wmp"},     {"DAT", d, "AT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VfsExists(c.path), 1) << c.path;
        EXPECT_EQ(c.service->last, c.rest) << c.path;
    }
    // Both values go in and come out. The limit enters as the longest prefix allowed and leaves as
    // the length of the one found, 4 for DATA; start leaves as its index in the table.
    DWORD start = 0;
    DWORD limit = 65535;
    EXPECT_EQ(FindRoot("Data\\x", &start, &limit), data);
    EXPECT_EQ(limit, 4u);
    EXPECT_EQ(start, 2u); // "", "D", "DATA"
    // A limit shorter than a prefix ends the scan there.
    start = 0;
    limit = 1;
    // Four letters are over the limit of 1, so DATA is passed over and D is the longest prefix
    // left.
    EXPECT_EQ(FindRoot("Data\\x", &start, &limit), d);

    TError err = nullptr;
    EXPECT_EQ(VfsOpen("DATA\\u", FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(err, ERR_FILE_FILENOTFOUND);
    EXPECT_EQ(VfsRename("DATA\\a", "data\\b"), nullptr);
    EXPECT_EQ(data->last, "\\a|\\b");
    // The two paths lead to different services here, and a rename is handed on just when one
    // service holds both ends.
    EXPECT_EQ(VfsRename("DATA\\a", "MAPS\\b"), ERR_NOTIMPLEMENTED);

    // The table is full at four entries.
    auto* extra = new CRecordingService;
    EXPECT_EQ(AddRoot("MAPS", extra, 0), nullptr);
    CRecordingService spare;
    // The spare lives on the stack, so a refused AddRoot must neither keep it nor delete it.
    EXPECT_EQ(AddRoot("SOUND", &spare, 0), ERR_BUFFERTOOSMALL);
    EXPECT_EQ(GetRootCount(), 4u);
    // RemoveRoot hands the service back and the test deletes it. The other three stay with the
    // table until DoneRootTable.
    EXPECT_EQ(RemoveRoot("maps"), extra);
    delete extra;
    EXPECT_EQ(RemoveRoot("maps"), nullptr);
    EXPECT_EQ(GetRootCount(), 3u);
    DoneRootTable();
    EXPECT_EQ(GetRootCount(), 0u);
}

TEST(RootTableTest, EntryPointsWithoutARoot) {
    ASSERT_EQ(InitRootTable(2), 0);
    // Seeded with an unrelated error to show that VfsOpen leaves it untouched when no root
    // matches.
    TError err = ERR_WHATAMESS;
    EXPECT_EQ(VfsOpen("x", FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(err, ERR_WHATAMESS);
    EXPECT_EQ(VfsDelete("x"), ERR_FILE);
    EXPECT_EQ(VfsRename("x", "y"), ERR_NOTIMPLEMENTED);
    TFindRecord r;
    // A non-null pointer that is no service: the null found after VfsFindFirst proves that the
    // failed search cleared it. The find calls that follow can then refuse the record instead of
    // calling through it.
    r.pService = reinterpret_cast<CFileService*>(&r);
    EXPECT_EQ(VfsFindFirst(&r, "x"), ERR_FILE);
    EXPECT_EQ(r.pService, nullptr);
    EXPECT_EQ(VfsFindNext(&r), ERR_FILE);
    EXPECT_EQ(VfsFindClose(&r), ERR_FILE);
    EXPECT_EQ(VfsMakeDir("x", "y"), ERR_FILE);
    EXPECT_EQ(VfsRemoveDir("x", "y"), ERR_FILE);
    EXPECT_EQ(VfsExists("x"), 0);
    EXPECT_EQ(VfsQuery("x", FILEQUERY_FULLPATH, nullptr), ERR_FILE);
    EXPECT_EQ(VfsControl("x", 1, 2), ERR_FILE);
    EXPECT_EQ(VfsExists(nullptr), 0);
    EXPECT_EQ(InitBuiltinRoots(), ERR_FILE); // no disk root
    DoneRootTable();
}

TEST(RootTableTest, EntryPointTableCanBeReplaced) {
    GetVfsEntryPoints().pfnExists = [](const char*) { return 7; };
    EXPECT_EQ(VfsExists("anything"), 7);
    // The replaced table would answer 7 in later tests too. After the reset the usual lookup runs,
    // finds no root and gives 0.
    ResetVfsEntryPoints();
    EXPECT_EQ(VfsExists("anything"), 0);
}

// Builds a small installation in a temporary folder and starts the file system over it, with the
// builtin roots registered but nothing mounted. Each test mounts what it needs.
class VfsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Units.ini lies in Game, Extra and Map with a different text in each, so the text read
        // tells which source served it. The spelling varies in case on purpose.
        tmp.Write("Game/DATA/Units.ini", "program units");
        tmp.Write("Game/DATA/Program.txt", "program only");
        tmp.Write("Game/Save/slot1.wsv", "save");
        tmp.Write("Extra/Data/units.INI", "extra units");
        tmp.Write("Extra/Data/Extra.txt", "extra only");
        tmp.Write("Extra/Save/slot9.wsv", "not a root of data directories");
        tmp.Write("Map/DATA/Units.ini", "map units");
        tmp.Write("plain.bin", "neither a block file nor a pack archive");
        SetProgramDirectoryOverride((tmp.Dir() + "Game").c_str());
        // The order matters: the table must exist before services are added, and InitBuiltinRoots
        // returns ERR_FILE when there is no disk root yet. TearDown goes through the same steps
        // backwards.
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
    }
    void TearDown() override {
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
    }
    // The folder name from tmp ends in a separator, so a relative path can be appended as it is.
    std::string Dir(const char* relative) const { return tmp.Dir() + relative; }

    CTempFolder tmp;
};

TEST_F(VfsTest, StartUpRegistersTheDiskAndTheBuiltinRoots) {
    EXPECT_EQ(GetRootCount(), 13u);
    EXPECT_EQ(std::string(GetProgramDirectory()), Dir("Game/"));
    for (int r = 1; r < ROOT_COUNT; ++r) {
        ASSERT_NE(GetBuiltinRoot(r), nullptr);
        EXPECT_EQ(GetBuiltinRoot(r)->GetClassID(), CLASSID_CFileService);
    }
    EXPECT_STREQ(GetBuiltinRootName(ROOT_CAMPAIGN), "CAMPAIGN");
    EXPECT_EQ(GetBuiltinRootName(ROOT_COUNT), nullptr);
    // A second start replaces the roots of the first.
    DoneBuiltinRoots();
    ASSERT_EQ(InitBuiltinRoots(), nullptr);
    EXPECT_EQ(GetRootCount(), 13u);
    // Without a DoneBuiltinRoots in between, another start is refused, and the roots already there
    // are left in place.
    EXPECT_EQ(InitBuiltinRoots(), ERR_BADPARAMS);
    // Nothing mounted: the roots hold nothing yet.
    EXPECT_EQ(ReadVfsFile("DATA\\Units.ini"), "<PATHNOTFOUND>");
    // The disk root serves every other path.
    EXPECT_EQ(ReadVfsFile((Dir("GAME/data/UNITS.INI")).c_str()), "program units");
}

TEST_F(VfsTest, SourcesAreSearchedByPriorityThenLatestMountFirst) {
    DWORD extra = MountPackFile(Dir("Extra").c_str(), MOUNT_DATADIR, 0);
    EXPECT_EQ(extra, 1u);
    EXPECT_EQ(ReadVfsFile("DATA\\units.ini"), "extra units");
    DWORD program = MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0);
    EXPECT_EQ(program, 2u);
    // Units.ini is now in both sources, and the program's copy hides the one from Extra, which was
    // mounted earlier.
    EXPECT_EQ(ReadVfsFile("data\\UNITS.ini"), "program units");
    // The program has no Extra.txt, so the lookup goes on to the next source.
    EXPECT_EQ(ReadVfsFile("DATA/Extra.txt"), "extra only");
    // SAVE belongs to the program's set only.
    EXPECT_EQ(ReadVfsFile("SAVE\\slot1.wsv"), "save");
    EXPECT_EQ(VfsExists("SAVE\\slot9.wsv"), 0);
    DWORD map = MountPackFile(Dir("Map").c_str(), MOUNT_MAPFILE, 0);
    EXPECT_EQ(map, 3u);
    EXPECT_EQ(ReadVfsFile("DATA\\Units.ini"), "map units");
    // A search lists source after source and does not drop repeated names: one file from Map, two
    // from Game, two from Extra, in name order within each source.
    EXPECT_EQ(Search("DATA"),
              (std::vector<std::string>{"Units.ini", "Program.txt", "Units.ini", "Extra.txt", "units.INI"}));
    // Stops lookups and searches at the first source, here Map. The switch is global and has to be
    // cleared before the checks below, which need the lower sources again.
    SetFirstSourceOnly(1);
    EXPECT_EQ(VfsExists("DATA\\Program.txt"), 0);
    EXPECT_EQ(Search("DATA"), (std::vector<std::string>{"Units.ini"}));
    SetFirstSourceOnly(0);
    // A directory source is served by the disk service itself.
    EXPECT_EQ(GetPackFileService(map), GetPackFileService(program));
    UnmountPackFile(map);
    EXPECT_EQ(GetPackFileService(map), nullptr);
    EXPECT_EQ(ReadVfsFile("DATA\\Units.ini"), "program units");
    // Keys go on from the highest in use.
    EXPECT_EQ(MountPackFile(Dir("Map").c_str(), MOUNT_CAMPAIGN, 0), 3u);
    // Key 0 stands for all mounts. With none left, numbering starts again at 1.
    UnmountPackFile(0);
    EXPECT_EQ(GetPackFileService(extra), nullptr);
    EXPECT_EQ(VfsExists("DATA\\Units.ini"), 0);
    EXPECT_EQ(MountPackFile(Dir("Map").c_str(), MOUNT_MAPFILE, 0), 1u);
}

TEST_F(VfsTest, TheSameSourceIsNotMountedTwice) {
    ASSERT_EQ(MountPackFile(Dir("Extra").c_str(), MOUNT_DATADIR, 0), 1u);
    EXPECT_EQ(MountPackFile(Dir("Extra").c_str(), MOUNT_DATADIR, 0), 0u);
    // A trailing separator, another mount kind or another case does not make it a different
    // source; each of these attempts returns 0, the value for a failed mount.
    EXPECT_EQ(MountPackFile(Dir("Extra/").c_str(), MOUNT_DATADIR, 0), 0u);
    EXPECT_EQ(MountPackFile(Dir("Extra\\").c_str(), MOUNT_PROGRAM, 0), 0u);
    std::string upper = Dir("EXTRA");
    EXPECT_EQ(MountPackFile(upper.c_str(), MOUNT_DATADIR, 0), 0u);
    // Extra/Data holds two files, so a source mounted twice would list four.
    EXPECT_EQ(Search("DATA").size(), 2u);
}

TEST_F(VfsTest, FailedMountsLeaveNothingBehind) {
    EXPECT_EQ(MountPackFile(Dir("nothing.wdt").c_str(), MOUNT_DATADIR, 0), 0u);
    EXPECT_EQ(MountPackFile(Dir("plain.bin").c_str(), MOUNT_MAPFILE, 0), 0u);
    EXPECT_EQ(MountPackFile(nullptr, MOUNT_MAPFILE, 0), 0u);
    EXPECT_EQ(MountPackFile(Dir("Extra").c_str(), 4, 0), 0u);
    EXPECT_EQ(GetPackFileService(1), nullptr);
    // The first mount that works still gets key 1.
    EXPECT_EQ(MountPackFile(Dir("Extra").c_str(), MOUNT_DATADIR, 0), 1u);
    // The plain file can still be opened and written: nothing holds it.
    std::unique_ptr<CFile> f(VfsOpen(Dir("plain.bin").c_str(), FILEMODE_CREATE_RW, nullptr));
    EXPECT_TRUE(f);
    FlushPackFile(1);
    // No mount has key 99, and flushing it must simply do nothing.
    FlushPackFile(99);
}

TEST_F(VfsTest, MountWithCreateOnADirectoryKeepsIt) {
    // The last argument asks for creation. An existing directory must come through it with its
    // files, which the read below confirms.
    EXPECT_EQ(MountPackFile(Dir("Extra").c_str(), MOUNT_DATADIR, 1), 1u);
    EXPECT_EQ(ReadVfsFile("DATA\\Extra.txt"), "extra only");
}

TEST_F(VfsTest, WritesRenamesAndDirectoriesGoThroughTheMergedRoots) {
    MountPackFile(Dir("Extra").c_str(), MOUNT_DATADIR, 0);
    MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0);
    TError err = nullptr;
    // Extra has a Save folder too, but it is mounted as a data directory, so the new file lands in
    // the program's Save.
    std::unique_ptr<CFile> f(VfsOpen("SAVE\\new.wsv", FILEMODE_CREATE_SEQWRITE, &err));
    ASSERT_TRUE(f) << err;
    DWORD done = 0;
    EXPECT_EQ(f->Write("game", 4, &done), nullptr);
    // Closes the file before its contents are checked and before it is renamed.
    f.reset();
    EXPECT_EQ(tmp.Read("Game/Save/new.wsv"), "game");
    EXPECT_EQ(VfsRename("SAVE\\new.wsv", "SAVE\\renamed.wsv"), nullptr);
    EXPECT_EQ(tmp.Read("Game/Save/renamed.wsv"), "game");
    EXPECT_EQ(VfsDelete("save\\RENAMED.WSV"), nullptr);
    EXPECT_FALSE(tmp.Exists("Game/Save/renamed.wsv"));
    EXPECT_EQ(VfsMakeDir("SAVE", "Slots"), nullptr);
    EXPECT_TRUE(tmp.Exists("Game/Save/Slots"));
    EXPECT_EQ(VfsRemoveDir("SAVE\\", "slots"), nullptr);
    char full[FILEQUERY_FULLPATH_SIZE];
    // The path comes back spelled as on disk, Program.txt, although it was asked for in capitals.
    EXPECT_EQ(VfsQuery("DATA\\PROGRAM.TXT", FILEQUERY_FULLPATH, full), nullptr);
    EXPECT_EQ(std::string(full), Dir("Game/DATA/Program.txt"));
}

// A file written whole beside its old self takes its place only once the
// write succeeded: a reader that holds the old file reads it whole to its
// end, a failed write leaves it as it was, and no temporary file stays.
TEST_F(VfsTest, AReplacingWriteLeavesTheOldFileWholeUntilTheNewOneIsDone) {
    MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0);
    tmp.Write("Game/Save/slot.ini", "old contents");
    // Returns the callback that VfsWriteReplacing runs on the new file. The text is captured by
    // value, so the callback does not depend on the temporary string it was made from.
    const auto writeText = [](const std::string& text) {
        return [text](CFile* file) {
            DWORD done = 0;
            return file->Write(text.data(), DWORD(text.size()), &done);
        };
    };
    // Opened before the replacement and read after it. Had the file been rewritten in place, this
    // stream would give the new text.
    std::ifstream reader(Dir("Game/Save/slot.ini"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(VfsWriteReplacing("SAVE\\slot.ini", writeText("new contents, longer")), nullptr);
    EXPECT_EQ(tmp.Read("Game/Save/slot.ini"), "new contents, longer");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old contents");

    // A write that fails halfway.
    const auto failing = [](CFile* file) {
        DWORD done = 0;
        file->Write("half", 4, &done);
        return ERR_FILE_WRITEFAIL;
    };
    EXPECT_EQ(VfsWriteReplacing("SAVE\\slot.ini", failing), ERR_FILE_WRITEFAIL);
    EXPECT_EQ(tmp.Read("Game/Save/slot.ini"), "new contents, longer");
    EXPECT_FALSE(tmp.Exists("Game/Save/slot.ini.tmp"));
    // A temporary file that a write cut short left behind is written over.
    tmp.Write("Game/Save/slot.ini.tmp", "left over, and longer than the new file");
    EXPECT_EQ(VfsWriteReplacing("SAVE\\slot.ini", writeText("third")), nullptr);
    EXPECT_EQ(tmp.Read("Game/Save/slot.ini"), "third");
    // The listing shows that the temporary name is gone as well, and the text above that nothing
    // of the longer leftover remains.
    EXPECT_EQ(Search("SAVE"), (std::vector<std::string>{"slot.ini", "slot1.wsv"}));
    // Those of other files, and of earlier versions, go at the next start;
    // nothing else does.
    tmp.Write("Game/Save/quick.wsv.tmp", "cut short");
    tmp.Write("Game/Save/quor.ini.tmp12", "cut short");
    tmp.Write("Game/Save/notes.tmpfile", "kept");
    // The two removed names end in .tmp, alone or followed by digits; notes.tmpfile goes on with
    // letters and stays.
    EXPECT_EQ(VfsRemoveWriteLeftovers("SAVE\\"), 2);
    EXPECT_EQ(Search("SAVE"), (std::vector<std::string>{"notes.tmpfile", "slot.ini", "slot1.wsv"}));
    // A new file, and nowhere to write one.
    EXPECT_EQ(VfsWriteReplacing("SAVE\\fresh.ini", writeText("fresh")), nullptr);
    EXPECT_EQ(tmp.Read("Game/Save/fresh.ini"), "fresh");
    EXPECT_NE(VfsWriteReplacing(Dir("Missing/x.ini").c_str(), writeText("x")), nullptr);
    EXPECT_FALSE(tmp.Exists("Missing"));
    EXPECT_EQ(VfsWriteReplacing(nullptr, writeText("x")), ERR_BADPARAMS);
}

TEST_F(VfsTest, CreateDirectoryPathMakesOneLevelAndAcceptsAnExistingOne) {
    EXPECT_EQ(CreateDirectoryPath(Dir("NewDir\\").c_str()), nullptr);
    EXPECT_TRUE(tmp.Exists("NewDir"));
    EXPECT_EQ(CreateDirectoryPath(Dir("newdir").c_str()), nullptr);
    // The parent is missing, and it is not created along the way.
    EXPECT_EQ(CreateDirectoryPath(Dir("Missing\\Deeper").c_str()), ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(CreateDirectoryPath(nullptr), ERR_BADPARAMS);
    EXPECT_EQ(IsDirectoryPath(Dir("NEWDIR").c_str()), 1);
    EXPECT_EQ(IsDirectoryPath(Dir("plain.bin").c_str()), 0);
    EXPECT_EQ(IsDirectoryPath(Dir("none").c_str()), 0);
    EXPECT_EQ(IsDirectoryPath(""), 0);
}

} // namespace

/*
 * Tests the search for the packs folder on CD drives, with the drive table and the file check
 * replaced by fakes that read one shared world. A test fills in drives and files, runs
 * FindCdPacksPath and reads the answer from the global path, because the return value is 0 whether
 * or not a folder was found. The fakes and the path are global state, so set-up installs and
 * clears them and tear-down undoes this.
 */
#include "game/platform/gamedata/CdPacks.h"

#include "engine/files/Vfs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A drive table and a file system that know only what a test puts in them.
struct TFakeWorld {
    std::vector<TDriveRecord> drives;
    std::set<std::string> files;
    // Counts how often the drive table was built, so that a test can tell one search from repeated
    // rebuilding.
    int builds = 0;
};

// The fakes are captureless lambdas used as plain function pointers, so they reach their data
// through this function.
TFakeWorld& World() {
    static TFakeWorld world;
    return world;
}

TDriveRecord Drive(char letter, WORD flags) {
    TDriveRecord d;
    d.dwLetter = DWORD(letter);
    d.wFlags = flags;
    std::snprintf(d.szRoot, sizeof d.szRoot, "%c:\\", letter);
    return d;
}

// The fake file check compares whole strings, so this must match the path the search builds,
// letter case included.
std::string Marker(char letter) {
    return std::string(1, letter) + ":\\" + kCdPacksMarker;
}

class CdPacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        World() = TFakeWorld{};
        // The first function builds the table and returns its length, the second returns a record
        // by index or null outside the range. The records live in the world's vector, so a pointer
        // is good only until the drives are assigned again.
        const TDriveTableSource fake = {[] {
                                            ++World().builds;
                                            return int(World().drives.size());
                                        },
                                        [](int index) -> const TDriveRecord* {
                                            return index >= 0 && std::size_t(index) < World().drives.size()
                                                       ? &World().drives[index]
                                                       : nullptr;
                                        }};
        SetDriveTableSource(&fake);
        GetVfsEntryPoints().pfnExists = [](const char* path) { return World().files.count(path) ? 1 : 0; };
        ClearCdPacksPath();
    }
    void TearDown() override {
        SetDriveTableSource(nullptr);
        ResetVfsEntryPoints();
        ClearCdPacksPath();
    }
};

// C is not a CD, D lacks the marker, and E and F both have it, so E wins by table order. One table
// build serves the whole search.
TEST_F(CdPacksTest, TheFirstCdDriveWithTheMarkerWins) {
    World().drives = {Drive('C', DRIVE_FLAG_FIXED), Drive('D', DRIVE_FLAG_CDROM),
                      Drive('E', DRIVE_FLAG_CDROM), Drive('F', DRIVE_FLAG_CDROM)};
    World().files = {Marker('E'), Marker('F')};
    EXPECT_EQ(FindCdPacksPath(), 0);
    EXPECT_STREQ(g_szCdPacksPath, "E:\\setup\\quor\\packs\\");
    EXPECT_EQ(World().builds, 1);
}

TEST_F(CdPacksTest, OnlyCdDrivesHoldingTheMarkerAreTaken) {
    struct Case {
        const char* what;
        std::vector<TDriveRecord> drives;
        std::set<std::string> files;
    } cases[] = {
        {"a CD without the marker", {Drive('D', DRIVE_FLAG_CDROM)}, {"D:\\setup\\quor\\packs\\other.wdt"}},
        {"a fixed drive with the marker", {Drive('C', DRIVE_FLAG_FIXED)}, {Marker('C')}},
        {"removable and remote drives",
         {Drive('A', DRIVE_FLAG_REMOVABLE), Drive('N', DRIVE_FLAG_REMOTE)},
         {Marker('A'), Marker('N')}},
        {"no drives at all", {}, {Marker('D')}},
    };
    // The path is not cleared between cases. As a failed search leaves an older path in place, a
    // case that wrongly found one would fail the later cases too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World().drives = c.drives;
        World().files = c.files;
        EXPECT_EQ(FindCdPacksPath(), 0);
        EXPECT_STREQ(g_szCdPacksPath, "");
    }
    // A path found earlier stays when a later look finds nothing.
    World().drives = {Drive('D', DRIVE_FLAG_CDROM | DRIVE_FLAG_REMOVABLE)};
    World().files = {Marker('D')};
    // The drive is flagged removable as well, which must not rule it out: the CD flag is tested as
    // a bit, not by equality.
    FindCdPacksPath();
    EXPECT_STREQ(g_szCdPacksPath, "D:\\setup\\quor\\packs\\");
    World().files.clear();
    FindCdPacksPath();
    EXPECT_STREQ(g_szCdPacksPath, "D:\\setup\\quor\\packs\\");
}

TEST_F(CdPacksTest, DriveRecordsAndTheMarkerQuery) {
    World().drives = {Drive('C', DRIVE_FLAG_FIXED), Drive('D', DRIVE_FLAG_CDROM)};
    // Starts as drive Z so that a successful call visibly overwrites it; the failed call for index
    // 2 must then leave D in place.
    TDriveRecord record = Drive('Z', 0);
    EXPECT_EQ(GetDriveRecord(BYTE(1), &record), 0);
    EXPECT_STREQ(record.szRoot, "D:\\");
    EXPECT_EQ(record.wFlags, DRIVE_FLAG_CDROM);
    EXPECT_EQ(GetDriveRecord(BYTE(2), &record), -1);
    EXPECT_STREQ(record.szRoot, "D:\\");
    // Index 0 is valid here, so the failure comes from the null record alone.
    EXPECT_EQ(GetDriveRecord(BYTE(0), nullptr), -1);

    World().files = {Marker('D')};
    EXPECT_EQ(CdDriveHasPacks("D:\\"), 1);
    EXPECT_EQ(CdDriveHasPacks("E:\\"), 0);
    EXPECT_EQ(CdDriveHasPacks(nullptr), 0);
}

TEST_F(CdPacksTest, TheEngineDriveTableHasNoCdDrive) {
    // Removes the fakes installed by set-up, so this search runs on the engine's own table and
    // file functions.
    SetDriveTableSource(nullptr);
    ResetVfsEntryPoints();
    EXPECT_EQ(FindCdPacksPath(), 0);
    EXPECT_STREQ(g_szCdPacksPath, "");
    ClearDriveTable();
}

} // namespace

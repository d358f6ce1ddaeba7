// The load and save dialogs' lists from real files in a temporary program
// folder: saved games of the wanted kind and demos whose headers are whole,
// newest first by the files' write times, damaged and foreign files left
// out; the clock names of new saves; the names the dialogs refuse.
#include "game/ui/frontend/SaveDialogs.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/DiskService.h"
#include "engine/files/Vfs.h"
#include "game/session/Demo.h"
#include "game/session/SavedGame.h"
#include "gamedata/Versions.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test gets its own program folder on disk, mounted in the engine's file layer, so
// ListSaveFiles and IsValidSaveFile run against real files. The static helpers build file contents
// in memory, Put writes them with a chosen age, and Names reduces a list to what the tests
// compare.
class SaveListTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.MakeDir("Game/Save");
        tmp.MakeDir("Game/Demos");
        // Has to come before the mount below, which asks GetProgramDirectory for the folder to
        // mount.
        SetProgramDirectoryOverride((tmp.Dir() + "Game").c_str());
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
        ASSERT_NE(MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0), 0u);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. The temporary folder itself goes later, with the tmp
        // member, so the mount is gone before its files are.
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
    }

    // Gives a header with no game data after it, which is enough for the lists. The defaults make
    // a header that is accepted; a test passes another magic to get a foreign file.
    static std::string SaveBytes(const char* title, std::uint32_t campaign,
                                 std::uint32_t magic = kSaveMagic) {
        tagSaveHeader header;
        header.magic = magic;
        header.version = GetSaveGameVersion();
        std::snprintf(header.title, sizeof header.title, "%s", title);
        header.campaign = campaign;
        std::string bytes(kSaveHeaderSize, '\0');
        // Writes the header in its file form instead of copying the struct's memory, so the bytes
        // don't depend on the struct's padding.
        StoreSaveHeader(header, reinterpret_cast<std::uint8_t*>(bytes.data()));
        return bytes;
    }
    // Magic at offset 0, version at offset 4, and zeros for the rest of the header.
    static std::string DemoBytes() {
        std::string bytes(kDemoHeaderSize, '\0');
        StoreLE32(reinterpret_cast<std::uint8_t*>(bytes.data()), kDemoMagic);
        StoreLE32(reinterpret_cast<std::uint8_t*>(bytes.data()) + 4, GetDemoVersion());
        return bytes;
    }
    // Writes a file and sets its write time `age` seconds back from a fixed
    // point.
    void Put(const std::string& relative, const std::string& bytes, int age) {
        tmp.Write("Game/" + relative, bytes);
        // The larger the age, the older the file: 300 gives a time one hour and 300 seconds ago,
        // 10 one hour and 10 seconds ago.
        const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(tmp.Path() / ("Game/" + relative), base - std::chrono::seconds(age));
    }
    // Keeps the list's order, so one comparison checks both which files are listed and how they
    // are sorted.
    static std::vector<std::string> Names(const std::vector<tagSaveListEntry>& list) {
        std::vector<std::string> names;
        for (const tagSaveListEntry& e : list)
            names.emplace_back(e.fileName);
        return names;
    }

    CTempFolder tmp;
};

TEST_F(SaveListTest, SavedGamesOfTheKindComeNewestFirstAndBrokenFilesStayOut) {
    // Written out of age order (300, 10, 100), so the expected order can only come from sorting by
    // time.
    Put("Save/old.wsv", SaveBytes("The old one", 0), 300);
    Put("Save/NEW.WSV", SaveBytes("The new one", 0), 10);
    Put("Save/middle.wsv", SaveBytes("In between", 0), 100);
    // At age 5 this would head the saved games if the campaign field were not checked.
    Put("Save/campaign.wsv", SaveBytes("A mission", 1), 5);
    // A header cut short, a foreign file under the extension, another
    // extension, an older version.
    Put("Save/short.wsv", SaveBytes("Short", 0).substr(0, 100), 1);
    // Only the magic differs from a good header. Like the other rejected files it has age 1, so it
    // would come first if it were let in.
    Put("Save/foreign.wsv", SaveBytes("Foreign", 0, 0x12345678), 1);
    Put("Save/notes.txt", SaveBytes("Text", 0), 1);
    std::string old = SaveBytes("Old version", 0);
    // The version field sits at offset 4. The stored number is one above the current one, and the
    // rest of the header stays good.
    StoreLE32(reinterpret_cast<std::uint8_t*>(old.data()) + 4, GetSaveGameVersion() + 1);
    Put("Save/version.wsv", old, 1);

    const std::vector<tagSaveListEntry> games = ListSaveFiles(kListSavedGames);
    EXPECT_EQ(Names(games), (std::vector<std::string>{"new.wsv", "middle.wsv", "old.wsv"}));
    ASSERT_EQ(games.size(), 3u);
    EXPECT_STREQ(games[0].title, "The new one");
    EXPECT_GT(games[0].writeTime, games[1].writeTime);

    const std::vector<tagSaveListEntry> missions = ListSaveFiles(kListCampaignSaves);
    EXPECT_EQ(Names(missions), (std::vector<std::string>{"campaign.wsv"}));

    EXPECT_TRUE(IsValidSaveFile("SAVE\\old.wsv", 0));
    // The same sound file is refused when the wanted campaign value differs from the one in its
    // header.
    EXPECT_FALSE(IsValidSaveFile("SAVE\\old.wsv", 1));
    EXPECT_FALSE(IsValidSaveFile("SAVE\\short.wsv", 0));
    EXPECT_FALSE(IsValidSaveFile("SAVE\\missing.wsv", 0));
}

TEST_F(SaveListTest, EqualTimesListTheLaterFoundFirstAndDemosComeFromTheirFolder) {
    Put("Save/a.wsv", SaveBytes("A", 0), 50);
    Put("Save/b.wsv", SaveBytes("B", 0), 50);
    Put("Save/c.wsv", SaveBytes("C", 0), 50);
    const std::vector<tagSaveListEntry> games = ListSaveFiles(kListSavedGames);
    ASSERT_EQ(games.size(), 3u);
    // The folder lists in name order; among equals the later one goes first.
    EXPECT_EQ(Names(games), (std::vector<std::string>{"c.wsv", "b.wsv", "a.wsv"}));

    Put("Demos/first.wdm", DemoBytes(), 200);
    Put("Demos/second.wdm", DemoBytes(), 20);
    // The first 64 bytes still hold a good magic and version, so it is the missing length that
    // keeps this file out.
    Put("Demos/broken.wdm", DemoBytes().substr(0, 64), 1);
    const std::vector<tagSaveListEntry> demos = ListSaveFiles(kListDemos);
    EXPECT_EQ(Names(demos), (std::vector<std::string>{"second.wdm", "first.wdm"}));
    ASSERT_EQ(demos.size(), 2u);
    // A demo shows its file name.
    EXPECT_STREQ(demos[0].title, "second.wdm");
}

TEST_F(SaveListTest, AnEmptyOrMissingFolderGivesAnEmptyList) {
    // SetUp made the Save folder but put nothing in it, so this is the empty case; removing Demos
    // below gives the missing one.
    EXPECT_TRUE(ListSaveFiles(kListSavedGames).empty());
    std::filesystem::remove_all(tmp.Path() / "Game/Demos");
    EXPECT_TRUE(ListSaveFiles(kListDemos).empty());
}

TEST(SaveNamesTest, NewSavesAreNamedFromTheClock) {
    struct TCase {
        int year, month, day, hour, minute, second;
        const char* name;
    };
    // The tm fields go in raw: years since 1900 and months from 0. So 126, 11, 13, 22, 5, 9 gives
    // 126 11 13 22 05 09, which is 13 December 2026. All but the year are padded to two digits, so
    // year 99 gives a shorter name.
    const TCase cases[] = {
        {126, 11, 13, 22, 5, 9, "1261113220509.wsv"},
        {99, 0, 1, 0, 0, 0, "990001000000.wsv"},
        {126, 5, 30, 23, 59, 59, "1260530235959.wsv"},
    };
    for (const TCase& c : cases) {
        std::tm t = {};
        t.tm_year = c.year;
        t.tm_mon = c.month;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(MakeClockSaveName(t), c.name);
    }
}

// Refused are an empty or null name, either slash, a colon, and two dots in a row even inside a
// name, as in x..y.wsv.
TEST(SaveNamesTest, OnlyPlainNamesFollowTheFolder) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"quick.wsv", true}, {"", false},           {"..\\quor.ini", false}, {"../etc/passwd", false},
        {"a/b.wsv", false},  {"c:boot.wsv", false}, {"x..y.wsv", false},     {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainSaveFileName(c.name), c.plain) << (c.name ? c.name : "null");
    // The size counts the closing zero, so the longest accepted name has one character less.
    const std::string longest(kSaveListNameSize - 1, 'a');
    EXPECT_TRUE(IsPlainSaveFileName(longest.c_str()));
    const std::string tooLong(kSaveListNameSize, 'a');
    EXPECT_FALSE(IsPlainSaveFileName(tooLong.c_str()));
}

} // namespace

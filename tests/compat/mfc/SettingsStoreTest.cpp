/*
 * Checks a settings store kept as INI text, and the recent-file list that is saved through it. The
 * first tests work on text in memory: parsing, defaults and the round trip through Text(). The
 * later ones write real files in a folder made for each test and look at sharing between two
 * stores, failed writes, refused files and the path built from the environment. Most results are
 * read back through a second store, so that they come from the text or file and not from the
 * writer's memory.
 */
#include "compat/mfc/SettingsStore.h"
#include "compat/mfc/App.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using mfc::CRecentFileList;
using mfc::CSettingsStore;
using mfc::ID_FILE_MRU_FILE1;

namespace {

// A folder of its own for each test, removed afterwards.
class SettingsStore : public ::testing::Test {
protected:
    // The process id and test name keep runs side by side apart. Removing the folder first clears
    // what an earlier run with the same id may have left.
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("mfc_settings_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    // Permissions are given back first, since a folder without them could not be emptied. The
    // error codes keep a failed cleanup from throwing.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string Path(const char* name) const { return (m_folder / name).string(); }
    // A file that cannot be opened reads as empty text.
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_folder;
};

TEST_F(SettingsStore, ParsesSectionsKeysAndSkipsDamagedLines) {
    CSettingsStore store;
    ASSERT_TRUE(store.Parse("CampaignsDir=/games/c\n"
                            "; comment\n"
                            "# comment\n"
                            "[Settings]\n"
                            "  NewEmptyMapSize = 128  \r\n"
                            "LastMapPath=C:\\\\maps\\nnext\n"
                            "no equals sign\n"
                            "=no key\n"
                            "[broken\n"
                            "[settings]\n"
                            "newemptymapsize=256\n"));
    // The three are the line without an equals sign, the one without a key and the section header
    // that is never closed; comments do not count.
    EXPECT_EQ(store.SkippedLines(), 3);
    // Keys ahead of the first section header belong to the section with the empty name.
    EXPECT_EQ(store.GetString("", "campaignsdir", "x"), "/games/c");
    // Names compare without case; a later value of the same key wins.
    EXPECT_EQ(store.GetInt("SETTINGS", "NewEmptyMapSize", 0), 256);
    // After the C++ escapes the line holds C:\\maps\nnext; the parser turns the double backslash
    // into one and \n into a line break.
    EXPECT_EQ(store.GetString("Settings", "LastMapPath", ""), "C:\\maps\nnext");
    EXPECT_EQ(store.GetInt("Settings", "Missing", 7), 7);
    EXPECT_EQ(store.GetString("Other", "LastMapPath", "d"), "d");
}

TEST_F(SettingsStore, NumbersThatDoNotParseGiveTheDefault) {
    // The whole text has to be a number that fits an int: "12x" gives the default 9, as does
    // 99999999999, while 2147483647, the largest 32-bit int, is still accepted.
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"12", 12},
                 {"-5", -5},
                 {"", 9},
                 {"12x", 9},
                 {"x", 9},
                 {"99999999999", 9},
                 {"2147483647", 2147483647}};
    for (const auto& c : cases) {
        CSettingsStore store;
        store.Set("S", "K", c.text);
        EXPECT_EQ(store.GetInt("S", "K", 9), c.expected) << c.text;
    }
}

TEST_F(SettingsStore, TextReadsBackToTheSameValues) {
    CSettingsStore store;
    store.Set("", "MapsDir", "/m");
    // Written as they are, the line breaks would cut the value in two, and the backslash could be
    // taken for the start of an escape.
    store.Set("Settings", "Path", "a\\b\nc\rd");
    store.Set("BarState", "Size", "-3");
    // Blanks at the edges must survive too, although the INI form allows loose spacing around a
    // value.
    store.Set("BarState", "Blanks", " padded\t ");
    CSettingsStore again;
    ASSERT_TRUE(again.Parse(store.Text()));
    EXPECT_EQ(again.GetString("", "MapsDir", ""), "/m");
    EXPECT_EQ(again.GetString("Settings", "Path", ""), "a\\b\nc\rd");
    EXPECT_EQ(again.GetInt("BarState", "Size", 0), -3);
    EXPECT_EQ(again.GetString("BarState", "Blanks", ""), " padded\t ");
    // Writing the parsed values again gives identical text, so repeated saves do not change the
    // file.
    EXPECT_EQ(again.Text(), store.Text());
}

TEST_F(SettingsStore, WritesGoThroughAndKeepWhatAnotherEditorWrote) {
    // The folders do not exist yet, so the first write has to make them.
    const std::string path = Path("sub/dir/QuorEdit.ini");
    CSettingsStore mapEditor(path);
    CSettingsStore campaignEditor(path);
    // Both stores load before anything is written, so neither has seen the other's values. If the
    // third write saved only what mapEditor knows, CampaignsDir would be lost; a write must
    // therefore take in what the file holds by then.
    ASSERT_TRUE(mapEditor.Load());
    ASSERT_TRUE(campaignEditor.Load());
    ASSERT_TRUE(mapEditor.WriteInt("Settings", "NewRndMapSize", 256));
    ASSERT_TRUE(campaignEditor.WriteString("", "CampaignsDir", "/c"));
    ASSERT_TRUE(mapEditor.WriteString("Settings", "LastMapPath", "/maps"));

    CSettingsStore reader(path);
    ASSERT_TRUE(reader.Load());
    EXPECT_EQ(reader.GetInt("Settings", "NewRndMapSize", 0), 256);
    EXPECT_EQ(reader.GetString("", "CampaignsDir", ""), "/c");
    EXPECT_EQ(reader.GetString("Settings", "LastMapPath", ""), "/maps");
    // No temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder / "sub/dir"))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsStore, AFailedWriteKeepsTheOldFile) {
    const std::string path = Path("QuorEdit.ini");
    CSettingsStore store(path);
    ASSERT_TRUE(store.WriteInt("Settings", "A", 1));
    // The temporary file cannot be made: a folder holds its name.
    std::filesystem::create_directory(path + ".tmp" + std::to_string(getpid()));
    // The name blocked above must match the one the store uses, the path plus ".tmp" and the
    // process id; otherwise the write would succeed and this check would fail.
    EXPECT_FALSE(store.WriteInt("Settings", "A", 2));
    // The comparison is exact, down to the blank line that closes a section.
    EXPECT_EQ(Read(path), "[Settings]\nA=1\n\n");
}

TEST_F(SettingsStore, DamagedOrOversizedFilesAreRefused) {
    const std::string path = Path("big.ini");
    {
        std::ofstream out(path);
        // The header adds four bytes to a body that already has the full permitted size, so the
        // file is just over the limit.
        out << "[S]\n" << std::string(CSettingsStore::kMaxFileSize, 'x');
    }
    CSettingsStore store(path);
    EXPECT_FALSE(store.Load());
    EXPECT_FALSE(store.Has("S", "x"));
    // A missing file is an empty store, not a fault.
    CSettingsStore missing(Path("none.ini"));
    // This lets a first start, with no settings file yet, go on with defaults.
    EXPECT_TRUE(missing.Load());
    // A folder in the file's place cannot be read.
    CSettingsStore folder(m_folder.string());
    EXPECT_FALSE(folder.Load());
}

TEST_F(SettingsStore, PathFollowsTheKeyAndProfileUnderTheConfigurationFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because a later setenv may invalidate the pointer; after that, old is
    // only compared with null.
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // Each backslash in the key starts a subfolder, and the profile names the file. In the next
    // case the empty, "." and ".." parts are dropped, which leaves a/b.
    EXPECT_EQ(CSettingsStore::PathFor("Brennick\\Quor", "QuorEdit"), "/cfg/Brennick/Quor/QuorEdit.ini");
    // Nothing climbs out of the folder.
    EXPECT_EQ(CSettingsStore::PathFor("..\\a\\\\.\\b", "P"), "/cfg/a/b/P.ini");
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config under HOME.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(CSettingsStore::PathFor("K", "P"), "/home/u/.config/K/P.ini");
    // A variable that was not set before is removed again, not left behind as an empty one.
    if (old != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// The recent-file list keeps each file once, newest first, drops the oldest
// of a full list, shows '&' in a path as itself, and reads back what it
// wrote, a shorter list leaving no old entries behind.
TEST_F(SettingsStore, RecentFilesStayUniqueNewestFirstAndReadBack) {
    CRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File", 3);
    // With room for three the list goes a; b, a; a, b; c&d, a, b; e, c&d, a. The second a.wmp only
    // moves to the front, so b.wmp is the oldest when e.wmp arrives and drops out.
    for (const char* name : {"a.wmp", "b.wmp", "a.wmp", "c&d.wmp", "e.wmp"})
        list.Add(Path(name));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[0], Path("e.wmp"));
    EXPECT_EQ(list[1], Path("c&d.wmp"));
    EXPECT_EQ(list[2], Path("a.wmp"));
    // Labels count from 1, so index 1 starts with "&2 ", where the & marks the menu shortcut; an &
    // in the path is doubled to show as itself.
    const std::string text = list.MenuText(1);
    EXPECT_EQ(text.rfind("&2 ", 0), 0u) << text;
    EXPECT_NE(text.find("c&&d.wmp"), std::string::npos) << text;
    // Index 3 is one past the last entry and gives empty text.
    EXPECT_EQ(list.MenuText(3), "");

    CSettingsStore store(Path("settings.ini"));
    ASSERT_TRUE(list.WriteList(store));
    // Removing index 0 moves the rest up, so the two calls take e.wmp and then c&d.wmp and leave
    // a.wmp.
    list.Remove(0);
    list.Remove(0);
    // The file still holds three entries here, and writing one must also clear the second and
    // third, or the read below would count 3.
    ASSERT_TRUE(list.WriteList(store));
    CSettingsStore again(Path("settings.ini"));
    ASSERT_TRUE(again.Load());
    CRecentFileList read(ID_FILE_MRU_FILE1, "Recent File List", "File", 3);
    read.ReadList(again);
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read[0], Path("a.wmp"));
}

} // namespace

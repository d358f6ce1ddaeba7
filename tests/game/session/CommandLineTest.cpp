#include "game/session/CommandLine.h"

#include "gamedata/Versions.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TLineCase {
    const char* line;
    std::int32_t startScreen;
    const char* startFile;
    int fog, explore, record, lockView, dumpVideo, dumpAudio, noNetCheck, multiInst, autoSave;
    const char* demoFile;
};

void PrintTo(const TLineCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class CommandLineTest : public ::testing::TestWithParam<TLineCase> {
protected:
    void SetUp() override { InitStartSettings(); }
    void TearDown() override { InitStartSettings(); }
};

TEST_P(CommandLineTest, FillsTheStartSettings) {
    const TLineCase& c = GetParam();
    SetCommandLine("", c.line);
    ParseCommandLine();
    const TStartSettings& s = GetStartSettings();
    EXPECT_EQ(s.startScreen, c.startScreen);
    EXPECT_STREQ(s.startFile, c.startFile);
    EXPECT_EQ(s.fogOfWar, c.fog);
    EXPECT_EQ(s.exploreMap, c.explore);
    EXPECT_EQ(s.recordDemo, c.record);
    EXPECT_EQ(s.lockView, c.lockView);
    EXPECT_EQ(s.dumpVideo, c.dumpVideo);
    EXPECT_EQ(s.dumpAudio, c.dumpAudio);
    EXPECT_EQ(s.noNetVersionCheck, c.noNetCheck);
    EXPECT_EQ(s.multiInstance, c.multiInst);
    EXPECT_EQ(s.autoSave, c.autoSave);
    EXPECT_STREQ(s.demoFile, c.demoFile);
}

const char* const kDemo = "demos\\quor.wdm";

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        TLineCase{"", 0, "", 1, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"   ", 0, "", 1, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"x.wsv", 14, "x.wsv", 1, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"-nofog x.wmp", 16, "x.wmp", 0, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"camp.wcm", 13, "camp.wcm", 1, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"replay.wdm -lockview", 17, "replay.wdm", 1, 0, 0, 1, 0, 0, 0, 0, 1, kDemo},
        // Quotes keep blanks inside them and are not copied.
        TLineCase{"-map \"my maps\\big one.wmp\" -explore", 16, "my maps\\big one.wmp", 1, 1, 0, 0, 0, 0, 0,
                  0, 1, kDemo},
        TLineCase{"-MAP a.wmp -NoFog", 16, "a.wmp", 0, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        // "-map" without a blank after it does not match and is skipped.
        TLineCase{"-nofog -map", 0, "", 0, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"-demo d.wdm", 17, "d.wdm", 1, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"-record out.wdm -dumpvideo -dumpaudio", 0, "", 1, 0, 1, 0, 1, 1, 0, 0, 1, "out.wdm"},
        // The last three switches act only as the last word of the line.
        TLineCase{"-nofog -multiinst", 0, "", 0, 0, 0, 0, 0, 0, 0, 1, 1, kDemo},
        TLineCase{"-multiinst -nofog", 0, "", 0, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"-noautosave", 0, "", 1, 0, 0, 0, 0, 0, 0, 0, 0, kDemo},
        TLineCase{"-noautosave -explore", 0, "", 1, 1, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"x.wmp -NONETVERSIONCHECK", 16, "x.wmp", 1, 0, 0, 0, 0, 0, 1, 0, 1, kDemo},
        // An unknown word is skipped up to the next dash, and with it every word before that dash.
        TLineCase{"hello x.wsv", 0, "", 1, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"hello -nofog x.wsv", 14, "x.wsv", 0, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        TLineCase{"junk-nofog", 0, "", 0, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        // Upper-case extensions are not recognised.
        TLineCase{"X.WSV", 0, "", 1, 0, 0, 0, 0, 0, 0, 0, 1, kDemo},
        // A name with blanks in quotes, as the program quotes a word of its
        // arguments that holds a blank (the shell's quoted name, the
        // desktop's file): each kind starts with it.
        TLineCase{"\"CAMPAIGN/The First Realm.wcm\"", 13, "CAMPAIGN/The First Realm.wcm", 1, 0, 0, 0, 0, 0, 0,
                  0, 1, kDemo},
        TLineCase{"\"MAPS/Four Fords.wmp\" -nofog", 16, "MAPS/Four Fords.wmp", 0, 0, 0, 0, 0, 0, 0, 0, 1,
                  kDemo},
        TLineCase{"-explore \"/home/me/my saves/a b.wsv\"", 14, "/home/me/my saves/a b.wsv", 1, 1, 0, 0, 0, 0,
                  0, 0, 1, kDemo},
        TLineCase{"\"old game.wdm\" -lockview", 17, "old game.wdm", 1, 0, 0, 1, 0, 0, 0, 0, 1, kDemo},
        // Without quotes, words that name no file there stay skipped.
        TLineCase{"my old.wsv", 0, "", 1, 0, 0, 0, 0, 0, 0, 0, 1, kDemo}));

// A name with blanks that the shell split into words, which the program joins
// again: the words up to the extension are taken when they name a file that
// is there, and no switch stands between them.
TEST(CommandLine, AnUnquotedNameWithBlanksIsTakenWhenTheFileIsThere) {
    CTempFolder folder;
    folder.Write("my old game.wsv", "x");
    const std::string name = folder.Dir() + "my old game.wsv";
    struct TCase {
        std::string line;
        std::int32_t screen;
        std::string file;
        int fog;
    };
    const TCase cases[] = {
        {name, START_SAVED_GAME, name, 1},
        {"-nofog " + name + " -multiinst", START_SAVED_GAME, name, 0},
        // A switch between the words: they are no one name.
        {folder.Dir() + "my -nofog old game.wsv", START_MAIN_MENU, "", 0},
        {folder.Dir() + "my other game.wsv", START_MAIN_MENU, "", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        InitStartSettings();
        SetCommandLine("", c.line.c_str());
        ParseCommandLine();
        EXPECT_EQ(GetStartSettings().startScreen, c.screen);
        EXPECT_EQ(std::string(GetStartSettings().startFile), c.file);
        EXPECT_EQ(GetStartSettings().fogOfWar, c.fog);
    }
    InitStartSettings();
}

TEST(CommandLine, EntryLineReplacesTheDefaultOnlyWhenNotEmpty) {
    InitStartSettings();
    SetCommandLine("-nofog", "");
    EXPECT_STREQ(GetStartSettings().commandLine, "-nofog");
    SetCommandLine("-nofog", nullptr);
    EXPECT_STREQ(GetStartSettings().commandLine, "-nofog");
    SetCommandLine("-nofog", "-explore");
    EXPECT_STREQ(GetStartSettings().commandLine, "-explore");
    InitStartSettings();
}

TEST(CommandLine, LongLinesAndTokensAreCutToTheirBuffers) {
    InitStartSettings();
    // A 600-character line keeps its first 200 characters.
    std::string line = "-map " + std::string(595, 'a');
    SetCommandLine("", line.c_str());
    EXPECT_EQ(std::string(GetStartSettings().commandLine).size(), kCommandLineSize - 1);
    ParseCommandLine();
    EXPECT_EQ(GetStartSettings().startScreen, START_MAP);
    EXPECT_EQ(std::string(GetStartSettings().startFile), std::string(kCommandLineSize - 1 - 5, 'a'));

    // A token longer than the file name buffer is cut; the cursor still passes it whole.
    std::string longToken = std::string(400, 'b') + " -nofog";
    const char* cursor = longToken.c_str();
    char target[16];
    ReadCommandToken(target, sizeof target, &cursor);
    EXPECT_EQ(std::string(target), std::string(15, 'b'));
    EXPECT_STREQ(cursor, " -nofog");
    InitStartSettings();
}

TEST(CommandLine, TokenReaderStopsAtBlanksOutsideQuotes) {
    const char* line = "\"a b\"c d";
    const char* cursor = line;
    char target[32];
    ReadCommandToken(target, sizeof target, &cursor);
    EXPECT_STREQ(target, "a bc");
    EXPECT_STREQ(cursor, " d");
    const char* empty = "";
    cursor = empty;
    ReadCommandToken(target, sizeof target, &cursor);
    EXPECT_STREQ(target, "");
    EXPECT_EQ(cursor, empty);
}

TEST(CommandLine, NetVersionFollowsTheSwitch) {
    InitStartSettings();
    EXPECT_EQ(GetNetVersion(), 33u);
    SetCommandLine("", "-nonetversioncheck");
    ParseCommandLine();
    EXPECT_EQ(GetNetVersion(), 666u);
    InitStartSettings();
}

} // namespace

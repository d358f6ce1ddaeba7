/*
 * Opens start screens against a recorder that writes each logged service call as one line, then
 * compares the whole log, so both the calls and their order are checked. The fixture resets the
 * global start settings and frame loop state around each test and installs the recorder. A table
 * runs single screen ids through OpenStartScreen, and the tests after it follow the cases that
 * depend on more: the network, the intro's progress, a campaign's missions, and a command line
 * file across a restart.
 */
#include "game/session/StartScreens.h"

#include "engine/files/HashIni.h"
#include "game/session/CommandLine.h"
#include "game/session/StartScreenServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

// Writes every call as one line, and answers starts as told.
class CRecordingScreens : public CStartScreenServices {
public:
    void ShowGameScreen() override { log += "game screen\n"; }
    void OpenMainMenu(CDesktop*) override { log += "main menu\n"; }
    void OpenSinglePlayerMenu(CDesktop*) override { log += "single player\n"; }
    void OpenBrowseScreen(CDesktop*) override { log += "browse\n"; }
    void OpenMapList(CDesktop*) override { log += "map list\n"; }
    void ShowTitle(CDesktop*, const char* picture, int ms) override {
        log += std::string("title ") + picture + " " + std::to_string(ms) + "\n";
    }
    void PlayMovie(CDesktop*, const char* movie) override { log += std::string("movie ") + movie + "\n"; }
    // Like the campaign, saved game and demo calls, this returns `starts`, so one flag lets a test
    // play a start that fails.
    bool OpenCustomMapSetup(CDesktop*, const char* file) override {
        log += std::string("map setup ") + file + "\n";
        return starts;
    }
    // A null argument adds nothing, not even a blank, so "message nonet" is the complete line for
    // a message without one.
    void ShowErrorMessage(const char* key, const char* argument) override {
        log += std::string("message ") + key + (argument ? std::string(" ") + argument : "") + "\n";
    }
    // Not written to the log, so the expected texts show only the outcome of the probe.
    bool ProbeTcpIp() override { return tcp; }
    // Hands out a new object on each call and keeps no pointer to it, so freeing it is left to the
    // caller. Null plays a campaign file that cannot be read.
    CHashIni* ReadCampaignMaps(const char* file) override {
        log += std::string("campaign maps ") + file + "\n";
        if (campaignMaps.empty())
            return nullptr;
        auto* ini = new CHashIni();
        std::string text = campaignMaps;
        // Lines "key=value" of section "maps".
        std::size_t at = 0;
        // With "intro=no\nsecond=YES", the first round finds the break at 8, stores "intro" and
        // goes on at 9. The last line has no break, so the rest is taken and `at` moves to the
        // end.
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            std::size_t eq = line.find('=');
            ini->Set("maps", line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return ini;
    }
    bool StartCampaign(const char* file, const char* mission) override {
        log += std::string("campaign ") + file + " " + mission + "\n";
        return starts;
    }
    bool LoadSavedGame(const char* file) override {
        log += std::string("saved game ") + file + "\n";
        return starts;
    }
    bool PlayDemo(const char* file) override {
        log += std::string("demo ") + file + "\n";
        return starts;
    }
    std::string log;
    bool starts = true;
    bool tcp = true;
    std::string campaignMaps;
};

class StartScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitStartSettings();
        InitFrameLoopState();
        SetStartScreenServices(&screens);
    }
    // The recorder is a member of the fixture and dies with it, so the global pointer to it has to
    // be cleared first.
    void TearDown() override {
        SetStartScreenServices(nullptr);
        InitStartSettings();
        InitFrameLoopState();
    }
    // The log is emptied just before opening, so it holds one opening only. Without a file
    // argument, the name left by an earlier start is cleared.
    void Start(std::int32_t id, const char* file = "") {
        GetStartSettings().startScreen = id;
        std::strcpy(GetStartSettings().startFile, file);
        screens.log.clear();
        OpenStartScreen(nullptr);
    }
    CRecordingScreens screens;
};

struct TDispatchCase {
    std::int32_t id;
    bool starts;
    const char* log; // after the game screen line
    // The id left in the settings. Saved game, map and demo (14, 16, 17) fall back to 0 whether or
    // not they start, so they are not opened again; the other ids in the table stay.
    std::int32_t idAfter;
};

// GoogleTest finds this by its name and argument type and prints it for a failing case, such as
// "id 14 failing", where it would otherwise dump raw bytes.
void PrintTo(const TDispatchCase& c, std::ostream* os) {
    *os << "id " << c.id << (c.starts ? "" : " failing");
}

class StartScreenDispatchTest : public StartScreensTest,
                                public ::testing::WithParamInterface<TDispatchCase> {};

TEST_P(StartScreenDispatchTest, OpensTheScreenOfTheId) {
    const TDispatchCase& c = GetParam();
    // Has to be set before Start(), which opens the screen at once.
    screens.starts = c.starts;
    Start(c.id, "f.x");
    EXPECT_EQ(screens.log, std::string("game screen\n") + c.log);
    EXPECT_EQ(GetStartSettings().startScreen, c.idAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, StartScreenDispatchTest,
    ::testing::Values(
        TDispatchCase{0, true, "main menu\n", 0}, TDispatchCase{1, true, "single player\n", 1},
        TDispatchCase{2, true, "browse\n", 2},
        TDispatchCase{4, true, "main menu\ntitle title.bmp 20000\n", 4},
        TDispatchCase{10, true, "main menu\ntitle title.bmp 20000\n", 10}, TDispatchCase{11, true, "", 11},
        TDispatchCase{12, true, "map list\n", 12}, TDispatchCase{14, true, "saved game f.x\n", 0},
        TDispatchCase{14, false, "saved game f.x\nmain menu\n", 0},
        TDispatchCase{15, true, "title title.bmp 20000\n", 15}, TDispatchCase{16, true, "map setup f.x\n", 0},
        // A map that cannot be loaded: the message, then the main menu.
        TDispatchCase{16, false, "map setup f.x\nmessage gameload2 f.x\ngame screen\nmain menu\n", 0},
        TDispatchCase{17, true, "demo f.x\n", 0}, TDispatchCase{17, false, "demo f.x\nmain menu\n", 0},
        TDispatchCase{18, true, "", 18}, TDispatchCase{-1, true, "", -1}));

// The menu is opened before the message, so the message lies over a screen the player can go on
// from.
TEST_F(StartScreensTest, BrowseWithoutNetworkFallsBackToTheMenu) {
    screens.tcp = false;
    Start(START_NET_BROWSE);
    EXPECT_EQ(screens.log, "game screen\nmain menu\nmessage nonet\n");
}

// Start() sets the same id in all five rounds, so the progress must be remembered elsewhere: three
// rounds play a movie each, the fourth shows the title over the menu, the fifth only the menu.
TEST_F(StartScreensTest, IntroPlaysEachMovieOnceThenTheTitleOnce) {
    std::string all;
    for (int i = 0; i < 5; ++i) {
        Start(START_INTRO);
        all += screens.log;
    }
    EXPECT_EQ(all, "game screen\nmovie MOVIES\\rovo.ddv\n"
                   "game screen\nmovie MOVIES\\zyk.ddv\n"
                   "game screen\nmovie MOVIES\\quor.ddv\n"
                   "game screen\nmain menu\ntitle title.bmp 20000\n"
                   "game screen\nmain menu\n");
}

TEST_F(StartScreensTest, CampaignStartsAtTheFirstMissionMarkedYes) {
    // "YES" has to match without regard to case, and "third" is never reached because the first
    // match in file order wins. The mission name becomes MAPS\second.wmp.
    screens.campaignMaps = "intro=no\nsecond=YES\nthird=yes";
    Start(START_CAMPAIGN, "c.wcm");
    EXPECT_EQ(screens.log, "game screen\ncampaign maps c.wcm\ncampaign c.wcm MAPS\\second.wmp\n");
    EXPECT_EQ(GetStartSettings().startScreen, START_MAIN_MENU);

    // A campaign that opens no mission, or cannot be read (a damaged file),
    // is said over the main menu.
    screens.campaignMaps = "intro=no";
    Start(START_CAMPAIGN, "c.wcm");
    EXPECT_EQ(screens.log, "game screen\ncampaign maps c.wcm\nmain menu\nmessage campaigndamaged c.wcm\n");

    // An empty text makes the recorder return null, and the player sees the same message as for a
    // campaign with no open mission.
    screens.campaignMaps.clear();
    Start(START_CAMPAIGN, "c.wcm");
    EXPECT_EQ(screens.log, "game screen\ncampaign maps c.wcm\nmain menu\nmessage campaigndamaged c.wcm\n");

    // Here a mission is found but does not start: the main menu follows without a message.
    screens.campaignMaps = "a=yes";
    screens.starts = false;
    Start(START_CAMPAIGN, "c.wcm");
    EXPECT_EQ(screens.log, "game screen\ncampaign maps c.wcm\ncampaign c.wcm MAPS\\a.wmp\nmain menu\n");
}

// Kept outside the test because the quit handler below is a lambda without captures.
int g_quits = 0;

TEST_F(StartScreensTest, ACommandLineFileIsUsedOnceAndExitRequestsEndTheLoop) {
    SetCommandLine("", "-map x.wmp");
    ParseCommandLine();
    // Set by hand, as no loop runs here; otherwise the 0 after RequestExit() would prove nothing.
    GetFrameLoopState().running = 1;
    screens.log.clear();
    OpenStartScreen(nullptr);
    EXPECT_EQ(screens.log, "game screen\nmap setup x.wmp\n");

    g_quits = 0;
    SetQuitRequestHandler([] { ++g_quits; });
    // A restart ends the loop and drops the start file, but must not call the quit handler; only
    // the final exit further down does.
    RequestExit(1);
    EXPECT_EQ(GetFrameLoopState().running, 0);
    EXPECT_EQ(GetFrameLoopState().restart, 1);
    EXPECT_STREQ(GetStartSettings().startFile, "");
    EXPECT_EQ(g_quits, 0);
    // After the restart the main menu opens, not the map again.
    screens.log.clear();
    OpenStartScreen(nullptr);
    EXPECT_EQ(screens.log, "game screen\nmain menu\n");

    RequestExit(0);
    EXPECT_EQ(GetFrameLoopState().restart, 0);
    EXPECT_EQ(g_quits, 1);
    // The handler is global and would otherwise stay installed for later tests.
    SetQuitRequestHandler(nullptr);

    EXPECT_EQ(IsAppActive(), 1);
    GetFrameLoopState().appDeactivated = 1;
    EXPECT_EQ(IsAppActive(), 0);
}

} // namespace

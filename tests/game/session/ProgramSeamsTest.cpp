// The production services that the program installs for the layers below it,
// each against a real game: the toolkit's message window pauses a
// single-player game, the game data's terrain loader reports a missing set
// in the game's own message box, and report lines land in the crash
// handler's log.
#include "game/app/ProgramSeams.h"

#include "compat/MessageBox.h"
#include "game/platform/gamedata/ReportLine.h"
#include "game/platform/gamedata/TerrainGraphics.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/session/CrashHandler.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "gamedata/defs/DataLoader.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class ProgramSeamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearHeadlessMessageBoxLog();
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        game.RunTicks(2);
        SetToolkitSessionServices(&toolkit);
        SetGameDataSessionServices(&gameData);
    }
    void TearDown() override {
        SetToolkitSessionServices(nullptr);
        SetGameDataSessionServices(nullptr);
        ResetLog();
    }
    CHeadlessGame game;
    CGameToolkitSession toolkit;
    CGameDataSession gameData;
};

TEST_F(ProgramSeamsTest, AMessageWindowPausesASinglePlayerGameWhileItIsOpen) {
    std::unique_ptr<CBMPFont> font(MakeTestFont<CBMPFont>(BlockFontDef()));
    CFakeToolkitInterface ui;
    ui.font = font.get();
    CFakeToolkitWeather weather;
    CTestDesktop screen(800, 600, PIXEL_KIND_565);
    ASSERT_EQ(LoadData(LOADDATA_DRAWDEFS), nullptr);
    struct TCase {
        const char* name;
        std::uint32_t networkGame;
        std::uint32_t pausedWhileOpen;
    };
    for (const TCase& c : {TCase{"single player", 0, kPauseDeactivated}, TCase{"network game", 1, 0}}) {
        SCOPED_TRACE(c.name);
        GetGameSessionState().networkGame = c.networkGame;
        auto* window = new CMsgWnd(screen.Desktop(), "The bridge is out.", "Scout", nullptr);
        EXPECT_EQ(GetGameSessionState().pauseReasons, c.pausedWhileOpen);
        delete window;
        EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
        EXPECT_EQ(GetGameSessionState().gameTicking, 1u);
    }
    GetGameSessionState().networkGame = 0;
}

TEST_F(ProgramSeamsTest, AMissingTerrainSetIsReportedInTheGamesMessageBox) {
    // Without the game's dialog the box is the platform's (as before the
    // game screen exists); once shown, one box with the formatted text.
    GetProgramState().useNativeMessageBox = 1;
    EXPECT_EQ(LoadTerrainGraphics("Nowhere", 0), 1);
    const std::string log = GetHeadlessMessageBoxLog();
    EXPECT_NE(log.find("Nowhere"), std::string::npos) << log;
    EXPECT_EQ(log.find('\n'), log.rfind('\n')) << log; // one box
}

TEST_F(ProgramSeamsTest, ReportLinesExtendTheCrashHandlersLog) {
    ResetLog();
    ReportPrintf("head ");
    LogPrintf("%c", 'a');
    LogPrintf("%c", 'b');
    ReportPrintf(" tail %d", 7);
    EXPECT_EQ(std::string(GetLogText()), "head ab tail 7");
    EXPECT_EQ(GetLogLength(), 14u);
}

} // namespace

namespace {

// The network probes of the start screen answer from the transports
// themselves: TCP/IP is there on any machine with a loopback interface, IPX
// is not on this platform.
TEST(ProgramStartScreens, TheNetworkProbesAskTheTransports) {
    CGameStartScreens screens;
    EXPECT_TRUE(screens.ProbeTcpIp());
    EXPECT_FALSE(screens.ProbeIpx());
}

} // namespace

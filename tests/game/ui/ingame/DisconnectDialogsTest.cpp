// The disconnect and wait-for-players dialogs of network games, driven by a
// session of the in-process harness: who the wait dialog lists as its
// players arrive, that it closes itself once the session advances, what the
// session's slow-player reports show, and the quit of a network game.
#include "game/net/NetSession.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreens.h"
#include "game/ui/ingame/DisconnectDialogs.h"
#include "game/ui/ingame/InGameInterface.h"
#include "tests/game/net/SessionHarness.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class DisconnectDialogsTest : public cmdtest::CCommandWorldTest {
protected:
    WORD Players() const override { return 3; }

    void SetUp() override {
        CCommandWorldTest::SetUp();
        screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        toolkit.desktop = screen->Desktop();
        toolkitSession.screen = screen->Desktop();
        m_loop = GetFrameLoopState();
        const TGameSessionState& s = GetGameSessionState();
        m_netSession = s.netSession;
        m_networkGame = s.networkGame;
        m_gameExists = s.gameExists;
    }
    void TearDown() override {
        SetInterfaceServices(&ui);
        DeleteNetworkDialogs();
        TGameSessionState& s = GetGameSessionState();
        s.netSession = m_netSession;
        s.networkGame = m_networkGame;
        s.gameExists = m_gameExists;
        GetFrameLoopState() = m_loop;
        screen.reset();
        CCommandWorldTest::TearDown();
    }
    void Click(const CWindow* control) {
        ASSERT_NE(control, nullptr);
        const TRect& r = control->Rect();
        screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen->Pump();
        screen->Pump();
    }

    CGameInterface m_interface;
    CFakeToolkitInterface toolkit;
    CFakeToolkitWeather weather;
    CFakeToolkitSession toolkitSession;
    std::unique_ptr<CTestDesktop> screen;
    TFrameLoopState m_loop;
    TNetSession* m_netSession = nullptr;
    decltype(TGameSessionState::networkGame) m_networkGame{};
    decltype(TGameSessionState::gameExists) m_gameExists{};
};

TEST_F(DisconnectDialogsTest, TheWaitDialogListsTheLatePlayersAndClosesOnceTheSessionAdvances) {
    // Three players; the third one's datagrams come late.
    nettest::CSessionHarness net(3, 100, 7);
    net.SetSenderDelay(2, 2000);
    TGameSessionState& s = GetGameSessionState();
    s.netSession = net.sessions[0].get();
    s.networkGame = 1;
    s.gameExists = 1;
    SetInterfaceServices(&m_interface);

    m_interface.OpenWaitForPlayers();
    CWaitPlayersDialog* dialog = GetWaitPlayersDialog();
    ASSERT_NE(dialog, nullptr);
    const DWORD start = net.sessions[0]->GetCurrentTick();
    // While it is open the player gives no commands.
    EXPECT_FALSE(m_interface.IsInterfaceEnabled());
    EXPECT_EQ(AwaitedPlayerLines(*net.sessions[0], start), (Lines{"Bo", "Cy"}));

    net.ResumeAll();
    net.Run(200);
    // Bo is there; Cy is still awaited, so the dialog stays.
    EXPECT_EQ(AwaitedPlayerLines(*net.sessions[0], start), (Lines{"Cy"}));
    EXPECT_FALSE(dialog->OnTimer());
    EXPECT_EQ(GetWaitPlayersDialog(), dialog);

    // A player of the computer is not awaited.
    GetPlayerSetup(3)->controller = kControllerComputer;
    EXPECT_TRUE(AwaitedPlayerLines(*net.sessions[0], start).empty());
    GetPlayerSetup(3)->controller = kControllerPerson;

    // Everybody arrived and the session advanced: nobody is listed, and the
    // next timer closes the dialog and gives the commands back.
    net.Run(3000);
    ASSERT_GT(net.sessions[0]->GetCurrentTick(), start);
    EXPECT_TRUE(AwaitedPlayerLines(*net.sessions[0], start).empty());
    EXPECT_TRUE(dialog->OnTimer());
    EXPECT_EQ(GetWaitPlayersDialog(), nullptr);
    EXPECT_TRUE(m_interface.IsInterfaceEnabled());
}

TEST_F(DisconnectDialogsTest, SlowPlayerReportsNameOnlyTheSessionsOtherPlayers) {
    nettest::CSessionHarness net(3, 100, 11);
    GetGameSessionState().netSession = net.sessions[0].get();
    struct TCase {
        std::uint16_t mask;
        std::vector<std::string> shown;
    };
    const TCase cases[] = {
        {0x0000, {}},
        {0x0001, {}}, // the local player
        {0x0002, {"viewmsg:wait_response:Bo"}},
        {0x0006, {"viewmsg:wait_response:Bo", "viewmsg:wait_response:Cy"}},
        {0x8208, {}}, // bits beyond the session's three players
    };
    for (const TCase& c : cases) {
        ui.messages.clear();
        ShowWaitResponse(c.mask);
        EXPECT_EQ(ui.messages, c.shown) << c.mask;
    }
    // The session reports its slow players through the game's side.
    net.SetSenderDelay(2, 100000);
    net.ResumeAll();
    net.Run(60000);
    ASSERT_NE(net.games[0]->waitingShown & 0x4, 0);
    ui.messages.clear();
    ShowWaitResponse(net.games[0]->waitingShown);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"viewmsg:wait_response:Cy"}));
}

TEST_F(DisconnectDialogsTest, QuittingANetworkGameOffersToLeaveAtOnce) {
    SetInterfaceServices(&m_interface);
    // A single-player game quits without a dialog.
    GetGameSessionState().networkGame = 0;
    const std::uint8_t restart = 1;
    ASSERT_TRUE(IssueQuitGame(&restart));
    EXPECT_EQ(GetDisconnectDialog(), nullptr);

    GetGameSessionState().networkGame = 1;
    const std::uint8_t noRestart = 0;
    ASSERT_TRUE(IssueQuitGame(&noRestart));
    CDisconnectDialog* dialog = GetDisconnectDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetRestart(), 0u);
    EXPECT_TRUE(m_interface.IsInterfaceEnabled());
    // Both quits are on their way as commands.
    ASSERT_EQ(lockstep->GetCommands().size(), 2u);
    for (const tagSessionCommand& c : lockstep->GetCommands()) {
        TCommandFields f;
        ASSERT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), f), nullptr);
        EXPECT_EQ(f.code, kCommandQuitGame);
    }

    // Leaving now ends the game's loop (here without a restart).
    GetFrameLoopState().running = 1;
    GetFrameLoopState().restart = 1;
    Click(dialog->GetButton());
    EXPECT_EQ(GetDisconnectDialog(), nullptr);
    EXPECT_EQ(GetFrameLoopState().running, 0);
    EXPECT_EQ(GetFrameLoopState().restart, 0);
}

} // namespace

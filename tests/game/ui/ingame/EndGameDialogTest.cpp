// The end-game dialog as the session opens it through the interface's
// services: its texts, picture and which buttons may be used, the choice
// handed back to the session, and hiding it to look at the map.
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreens.h"
#include "game/ui/ingame/DiplomacyDialogs.h"
#include "game/ui/ingame/EndGameDialog.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "gamedata/defs/Strings.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Drives the end-game dialog on a 1024 by 768 test desktop, with the toolkit fakes pointed at that
// desktop so that clicks can reach the dialog's buttons. The dialog opens either through
// ShowEndGameScreen, which needs m_interface installed as the services first, or by a direct call
// of OpenEndGameDialog. What a button did is then read from the session and frame-loop state. That
// state is shared by the whole process, so TearDown has to put it back before another test runs.
class EndGameDialogTest : public cmdtest::CCommandWorldTest {
protected:
    // The desktop must exist before the fakes take its pointer. The frame-loop state is copied
    // here because tests overwrite its running flag and the menu button changes it.
    void SetUp() override {
        CCommandWorldTest::SetUp();
        screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        toolkit.desktop = screen->Desktop();
        toolkitSession.screen = screen->Desktop();
        m_loop = GetFrameLoopState();
    }
    // The order matters: the services go back to the fixture's ui so that m_interface does not
    // stay installed after its fixture is gone, and the dialog is deleted while the desktop it
    // stands on still exists.
    void TearDown() override {
        SetInterfaceServices(&ui);
        DeleteEndGameDialog();
        GetFrameLoopState() = m_loop;
        TGameSessionState& s = GetGameSessionState();
        // These fields have no saved copy, unlike the frame-loop state, so they are simply set to
        // zero.
        s.gameOver = 0;
        s.victory.endGameShown = 0;
        s.networkGame = 0;
        s.pauseReasons = 0;
        screen.reset();
        CCommandWorldTest::TearDown();
    }
    // Clicks the middle of the control's rectangle: edges 10 and 30 give 20. A null control fails
    // the test but returns only from this helper, so the caller's next lines still run.
    void Click(const CWindow* control) {
        ASSERT_NE(control, nullptr);
        const TRect& r = control->Rect();
        screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen->Pump();
        screen->Pump();
    }
    // A missing string gives an empty text, because building a std::string from a null pointer is
    // undefined.
    static std::string Text(const char* key) {
        const char* text = GetString("endgamedlg", key, 0);
        return text ? text : "";
    }

    CGameInterface m_interface;
    CFakeToolkitInterface toolkit;
    CFakeToolkitWeather weather;
    CFakeToolkitSession toolkitSession;
    std::unique_ptr<CTestDesktop> screen;
    TFrameLoopState m_loop;
};

TEST_F(EndGameDialogTest, TheSessionsEndOpensTheDialogWithItsTextsAndAllowedButtons) {
    SetInterfaceServices(&m_interface);
    // An open diplomacy dialog closes when the game ends.
    OpenDiplomacyDialog();
    // Without this check the null result after the game's end would prove nothing about closing.
    ASSERT_NE(GetDiplomacyDialog(), nullptr);
    // True picks the winner's texts, "win1" and "win2"; false picks the loser's.
    ShowEndGameScreen(true);
    EXPECT_EQ(GetDiplomacyDialog(), nullptr);
    CEndGameDialog* dialog = GetEndGameDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetLabelText(0), Text("win1"));
    EXPECT_EQ(dialog->GetLabelText(1), Text("win2"));
    EXPECT_NE(dialog->GetPicture(), nullptr);
    // The order is that of the button indexes, so index 2 is the menu button clicked further down.
    const char* keys[kEndGameButtons] = {"restart", "load", "menu", "stay"};
    for (int i = 0; i < kEndGameButtons; ++i) {
        EXPECT_EQ(dialog->GetButton(i)->GetCaption()->GetText(), Text(keys[i])) << i;
        EXPECT_NE(dialog->GetButton(i)->GetState(), BTN_DISABLED) << i;
    }
    // The same path twice leaves one picture; none takes it away.
    dialog->SetPicture("IMAGES\\screens\\lose.bmp");
    dialog->SetPicture("IMAGES\\screens\\lose.bmp");
    EXPECT_NE(dialog->GetPicture(), nullptr);
    dialog->SetPicture(nullptr);
    EXPECT_EQ(dialog->GetPicture(), nullptr);

    // Back to the menu: the session ends the game's loop for the front end.
    GetFrameLoopState().running = 1;
    // Running was set to 1 just before, so the 0 below can only come from this click.
    Click(dialog->GetButton(2));
    EXPECT_EQ(GetFrameLoopState().running, 0);
    EXPECT_EQ(GetFrameLoopState().restart, 1);

    // The game goes, and the dialog with it.
    m_interface.DeleteEndGamePicture();
    EXPECT_EQ(GetEndGameDialog(), nullptr);
}

TEST_F(EndGameDialogTest, ButtonsThatDoNotApplyAreDisabledAndDoNothing) {
    struct TCase {
        bool restart, load;
    };
    for (const TCase c : {TCase{true, true}, TCase{false, true}, TCase{true, false}, TCase{false, false}}) {
        // Called on the interface itself, so the two permissions come from the table and not from
        // the session's own decision.
        m_interface.OpenEndGameDialog("lose1", "lose2", "IMAGES\\screens\\lose.bmp", c.restart, c.load);
        CEndGameDialog* dialog = GetEndGameDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetLabelText(0), Text("lose1"));
        // Both sides are truth values: for the case {false, true} button 0 must be disabled and
        // button 1 must not be.
        EXPECT_EQ(dialog->GetButton(0)->GetState() == BTN_DISABLED, !c.restart);
        EXPECT_EQ(dialog->GetButton(1)->GetState() == BTN_DISABLED, !c.load);
        EXPECT_NE(dialog->GetButton(2)->GetState(), BTN_DISABLED);
    }
    // A network game (as the session decides) allows neither, and a click
    // on the disabled restart does not restart.
    GetGameSessionState().networkGame = 1;
    SetInterfaceServices(&m_interface);
    ShowEndGameScreen(false);
    CEndGameDialog* dialog = GetEndGameDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetLabelText(1), Text("lose2"));
    EXPECT_EQ(dialog->GetButton(0)->GetState(), BTN_DISABLED);
    EXPECT_EQ(dialog->GetButton(1)->GetState(), BTN_DISABLED);
    GetFrameLoopState().running = 1;
    Click(dialog->GetButton(0));
    // The same pointer shows that the refused click neither closed nor replaced the dialog, and
    // running still at 1 shows that the loop was left alone.
    EXPECT_EQ(GetEndGameDialog(), dialog);
    EXPECT_EQ(GetFrameLoopState().running, 1);
}

TEST_F(EndGameDialogTest, TheMenuButtonAndWatchOnHideAndShowTheDialog) {
    InstallInGameDialogs();
    // Held by reference, so the same variable sees the hooks filled in here and emptied again by
    // RemoveInGameDialogs.
    TGameScreenDialogs& hud = GetGameScreenDialogs();
    ASSERT_TRUE(hud.isEndGameOpen);
    EXPECT_FALSE(hud.isEndGameOpen());
    m_interface.OpenEndGameDialog("win1", "win2", "IMAGES\\screens\\win.bmp", true, true);
    CEndGameDialog* dialog = GetEndGameDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(hud.isEndGameOpen());
    EXPECT_TRUE(GetViewKeyHooks().isEndDialogOpen());
    // Toggling changes only the visible style; the dialog object lives on, which is why the same
    // pointer can be used after each call.
    hud.toggleEndGame();
    EXPECT_FALSE(dialog->HasStyle(WS_VISIBLE));
    hud.toggleEndGame();
    EXPECT_TRUE(dialog->HasStyle(WS_VISIBLE));
    // "Watch on" hides it; F1 shows it again.
    Click(dialog->GetButton(kEndGameStayButton));
    EXPECT_EQ(GetEndGameDialog(), dialog);
    EXPECT_FALSE(dialog->HasStyle(WS_VISIBLE));
    // The key hook acts on the same dialog as the HUD hook, so it can bring back what the button
    // hid.
    GetViewKeyHooks().toggleEndDialog();
    EXPECT_TRUE(dialog->HasStyle(WS_VISIBLE));
    RemoveInGameDialogs();
    EXPECT_FALSE(hud.isEndGameOpen);
    EXPECT_EQ(GetViewKeyHooks().toggleEndDialog, nullptr);
}

} // namespace

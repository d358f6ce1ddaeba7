// The chat dialog on the memory terminal: recipients by team, the custom
// rows, the history of typed lines, and Enter handing the line to the
// interpreter; and the real program, where Enter in the main view opens the
// dialog over the paused game and a typed cheat reaches the game as a
// command.
#include "compat/VirtualKeys.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/ingame/ChatCommands.h"
#include "game/ui/ingame/ChatDialog.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/Notifications.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Drives the chat dialog over a table of four players, first on a bare test desktop and then
// inside a full program run. The dialog's state, the chat log, the player table and the HUD layout
// are globals shared by the tests, so the fixture resets them before and after each one. Tests
// either hand a command straight to the open dialog or queue keys on the desktop and pump it, and
// then read the globals to see the effect. The program test instead gets a callback that plays a
// script of input, one step per call, and checks what it recorded after the run.
class ChatDialogTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        session.settings.localKingdom = 1;
        GetHudLayout() = tagHudLayout{};
        ResetChatDialogState();
        ResetChatLog();
        InitPlayerSetupTable();
        static const char* const kNames[] = {"Ann", "Bo", "Cy", "Di"};
        TPlayerSetupTable& table = GetPlayerSetupTable();
        for (int n = 1; n <= 4; ++n) {
            tagPlayerSetup* p = GetPlayerSetup(n);
            p->inUse = 1;
            p->colour = static_cast<std::uint8_t>(n);
            // Player numbers start at 1 and the names at 0, so player 1 is "Ann" and player 4 is
            // "Di".
            std::strcpy(p->name, kNames[n - 1]);
        }
        table.playerCount = 4;
        table.localPlayer = 1;
        // Players 1 and 2 share a team, player 3 has another and player 4 has none. This gives the
        // local player one ally and two kinds of non-ally.
        SetTeams(1, 1, 2, kChatNoTeam);
        m_screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        m_gameScreen = new CGameScreen(m_screen->Desktop());
    }
    void TearDown() override {
        // The dialog goes before the desktop it was opened on. A test that has already closed it
        // leaves null here, and deleting null does nothing.
        delete GetChatDialog();
        m_screen.reset();
        GetHudLayout() = tagHudLayout{};
        ResetChatDialogState();
        ResetChatLog();
        InitPlayerSetupTable();
        CObjectWorldTest::TearDown();
    }

    void SetTeams(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        const std::uint8_t teams[] = {a, b, c, d};
        for (int n = 1; n <= 4; ++n)
            GetPlayerSetup(n)->team = teams[n - 1];
    }

    // Returns null if no dialog came up, so callers assert on the result before using it.
    CChatDialog* Open() {
        OpenChatDialog();
        m_screen->Pump();
        return GetChatDialog();
    }
    // Calls the dialog's handler directly, without mouse or pump, so a dialog must be open. For
    // kChatPlayerId the second argument is the row, counted from 0.
    void Press(DWORD id, DWORD user = 0) { GetChatDialog()->OnCommand(id, user); }
    // Character i stands for player i + 1, so "1100" means that players 1 and 2 receive the line.
    std::string Flags() const {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s += GetChatDialogState().recipients[i] ? '1' : '0';
        return s;
    }

    std::unique_ptr<CTestDesktop> m_screen;
    CGameScreen* m_gameScreen = nullptr; // owned by the desktop
};

TEST_F(ChatDialogTest, OpensOnceWithTheEntryFocusedAndTheRememberedMode) {
    CChatDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // A second call while the dialog is up must leave the same object in place.
    OpenChatDialog();
    EXPECT_EQ(GetChatDialog(), dialog);
    EXPECT_EQ(m_screen->Desktop()->GetFocus(), dialog->GetEntry());
    EXPECT_EQ(dialog->GetRowCount(), 4);
    EXPECT_STREQ(dialog->GetNameCaption(2)->GetText(), "Cy");
    EXPECT_EQ(dialog->GetModeButton(2)->GetState(), BTN_PRESSED);
    // Small without the player rows until Custom is chosen.
    EXPECT_FALSE(dialog->GetCheckButton(0)->GetStyle() & WS_VISIBLE);
}

TEST_F(ChatDialogTest, RecipientModesFollowTheTeams) {
    struct Case {
        std::uint8_t teams[4];
        DWORD mode;
        const char* flags;
    } cases[] = {
        {{1, 1, 2, kChatNoTeam}, kChatAlliesId, "1100"},
        {{1, 1, 2, kChatNoTeam}, kChatEnemiesId, "0011"},
        {{1, 1, 2, kChatNoTeam}, kChatAllId, "1111"},
        // Without a team only the local player is an ally.
        {{kChatNoTeam, kChatNoTeam, 2, 2}, kChatAlliesId, "1000"},
        {{kChatNoTeam, kChatNoTeam, 2, 2}, kChatEnemiesId, "0111"},
    };
    ASSERT_NE(Open(), nullptr);
    for (const Case& c : cases) {
        // The teams change under the open dialog, so each press has to work out the recipients
        // from the table as it is now. With teams 1, 1, 2 and none, Allies gives "1100" and
        // Enemies the rest, "0011": a player without a team counts as an enemy.
        SetTeams(c.teams[0], c.teams[1], c.teams[2], c.teams[3]);
        Press(c.mode);
        EXPECT_EQ(Flags(), c.flags) << c.mode;
        EXPECT_EQ(GetChatDialogState().mode, c.mode);
        // A mode's button index is its command id less kChatAlliesId.
        EXPECT_EQ(GetChatDialog()->GetModeButton(int(c.mode - kChatAlliesId))->GetState(), BTN_PRESSED);
    }
}

TEST_F(ChatDialogTest, CustomShowsTheRowsAndTwiceReturnsWithoutChangingAFlag) {
    CChatDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Starts from known flags, "1100", and from a mode that the first press of Custom must leave
    // alone.
    Press(kChatAlliesId);
    TRect small;
    dialog->GetRect(&small);
    Press(kChatCustomId);
    EXPECT_EQ(GetChatDialogState().expanded, 1);
    EXPECT_TRUE(dialog->GetCheckButton(3)->GetStyle() & WS_VISIBLE);
    TRect big;
    dialog->GetRect(&big);
    EXPECT_GT(big.bottom - big.top, small.bottom - small.top);
    EXPECT_EQ(GetChatDialogState().mode, kChatAlliesId);
    // A row's check button toggles its player and makes the choice custom.
    Press(kChatPlayerId, 3);
    // Row 3 is the fourth player, so "1100" becomes "1101".
    EXPECT_EQ(Flags(), "1101");
    EXPECT_EQ(GetChatDialogState().mode, kChatCustomId);
    EXPECT_EQ(dialog->GetCheckButton(3)->GetState(), BTN_PRESSED);
    Press(kChatPlayerId, 9); // no such row
    EXPECT_EQ(Flags(), "1101");
    Press(kChatCustomId);
    EXPECT_EQ(GetChatDialogState().expanded, 0);
    EXPECT_EQ(Flags(), "1101");
    EXPECT_FALSE(dialog->GetCheckButton(3)->GetStyle() & WS_VISIBLE);
    // The choice stays for the next opening.
    delete dialog;
    // The choice lives in the global state, not in the dialog, so it outlasts the deleted one.
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(GetChatDialogState().mode, kChatCustomId);
    EXPECT_EQ(GetChatDialog()->GetModeButton(3)->GetState(), BTN_PRESSED);
}

TEST_F(ChatDialogTest, HistoryKeepsTheLast64LinesCutTo31Characters) {
    for (int i = 0; i < 70; ++i)
        AddChatHistory(("line " + std::to_string(i)).c_str());
    AddChatHistory("a line much longer than thirty-one characters");
    const TChatDialogState& s = GetChatDialogState();
    ASSERT_EQ(s.historyCount, kChatHistorySize);
    EXPECT_STREQ(s.history[0], "line 7");
    EXPECT_STREQ(s.history[62], "line 69");
    EXPECT_STREQ(s.history[63], "a line much longer than thirty-");
}

TEST_F(ChatDialogTest, UpAndDownStepThroughTheHistoryAndEnterSendsTheLine) {
    AddChatHistory("first");
    AddChatHistory("second");
    CChatDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // A position equal to the count lies past the newest line, where the entry is empty.
    EXPECT_EQ(dialog->GetHistoryPosition(), 2);
    m_screen->PressKey(VK_UP);
    m_screen->Pump();
    EXPECT_STREQ(dialog->GetText(), "second");
    // The first of these reaches the oldest line, position 0; the second must stay there and not
    // run off the front.
    m_screen->PressKey(VK_UP);
    m_screen->PressKey(VK_UP);
    m_screen->Pump();
    EXPECT_STREQ(dialog->GetText(), "first");
    // From position 0 two steps lead to 2, past the newest line, which clears the entry for the
    // typing below.
    m_screen->PressKey(VK_DOWN);
    m_screen->PressKey(VK_DOWN);
    m_screen->Pump();
    EXPECT_STREQ(dialog->GetText(), "");

    m_screen->TypeText("hello there");
    m_screen->Pump();
    EXPECT_STREQ(dialog->GetText(), "hello there");
    m_screen->PressKey(VK_RETURN);
    m_screen->Pump();
    // Enter destroys the dialog, so from here on the local pointer must not be used.
    EXPECT_EQ(GetChatDialog(), nullptr);
    EXPECT_EQ(GetChatDialogState().historyCount, 3);
    EXPECT_STREQ(GetChatDialogState().history[2], "hello there");
    ASSERT_EQ(GetChatLog().count, 1);
    EXPECT_STREQ(GetChatLog().records[0].text, "Ann: hello there");
}

TEST_F(ChatDialogTest, EscapeClosesWithoutSending) {
    ASSERT_NE(Open(), nullptr);
    m_screen->TypeText("never mind");
    m_screen->PressKey(VK_ESCAPE);
    m_screen->Pump();
    EXPECT_EQ(GetChatDialog(), nullptr);
    // The abandoned text is not remembered in the history either.
    EXPECT_EQ(GetChatDialogState().historyCount, 0);
    EXPECT_EQ(GetChatLog().count, 0);
}

TEST_F(ChatDialogTest, ANewGameSendsToEverybodyAgain) {
    ASSERT_NE(Open(), nullptr);
    Press(kChatEnemiesId);
    // Opens the player rows first, to show that the reset restores recipients and mode but leaves
    // the expanded layout as it was.
    Press(kChatCustomId);
    ResetChatRecipients();
    EXPECT_EQ(Flags(), "1111");
    EXPECT_EQ(GetChatDialogState().mode, kChatAllId);
    EXPECT_EQ(GetChatDialogState().expanded, 1);
}

// ---- The real program ----

class ProgramChatTest : public CProgramRunTest {
protected:
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }
    CTempFolder m_folder;
};

TEST_F(ProgramChatTest, EnterOpensTheChatAndATypedCheatReachesTheGame) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    bool installed = false;
    bool opened = false;
    bool paused = false;
    bool closed = false;
    std::uint32_t goldBefore = 0;
    std::uint32_t goldAfter = 0;
    int frames = 0;
    int step = 0;
    // Yields 0 when the kingdom has no treasury.
    auto gold = [] {
        const CTreasury* t = GetKingdomTreasury(GetGameSettings().localKingdom);
        return t ? t->GetAmount(0) : 0u;
    };
    // The quotes keep the save's path one argument even if the folder name holds spaces.
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      auto* window = dynamic_cast<CMemoryWindow*>(GetProgramState().window);
                      // The counter comes last in the condition, so it advances only once view,
                      // window and game all exist. The script begins on the tenth such call.
                      if (!GetGameView() || !window || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      // Each call takes one step. The empty steps give the program time to handle
                      // the queued keys before the next check.
                      switch (step++) {
                      case 0:
                          installed = IsChatInstalled();
                          goldBefore = gold();
                          window->QueueKey(true, VK_RETURN);
                          window->QueueKey(false, VK_RETURN);
                          return false;
                      case 1:
                      case 2:
                          return false;
                      case 3:
                          opened = GetChatDialog() != nullptr;
                          paused = GetGameSessionState().pauseReasons != 0;
                          for (const char* c = "hm rbqewxl"; *c; ++c)
                              window->QueueChar(static_cast<BYTE>(*c));
                          window->QueueKey(true, VK_RETURN);
                          window->QueueKey(false, VK_RETURN);
                          return false;
                      case 4:
                      case 5:
                          return false;
                      case 6:
                          closed = GetChatDialog() == nullptr;
                          return false;
                      default:
                          // The cheat takes effect as a command some time after Enter, so the gold
                          // is read on each call until it changes. The limit on steps ends the run
                          // if it never does, and the amount check below then fails instead of the
                          // test hanging.
                          goldAfter = gold();
                          return goldAfter != goldBefore || step > 200;
                      }
                  }),
              0);
    EXPECT_TRUE(installed);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(closed);
    EXPECT_EQ(goldAfter, goldBefore + kCheatMoneyAmount);
    // The program must have taken its chat hooks out again by the time the run returns.
    EXPECT_FALSE(IsChatInstalled());
}

} // namespace

// The main game screen on the memory terminal over a small world: the
// resource and population counters, the clock, and when the HUD buttons open
// their dialogs.
#include "game/ui/ingame/GameScreen.h"

#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/ingame/HudLayout.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Puts a CGameScreen on an 800 by 600 test desktop over the object world, with kingdom 1 as the
// local one, and drives it from outside. Counters are refreshed by notifications after the kingdom
// data has changed, the clock is set directly, and button presses are hand-made messages that end
// in the hooks of TGameScreenDialogs. The layout boxes and the hooks are global, so they are
// cleared both before and after a test, and each test fills in just what it needs.
class GameScreenTest : public CObjectWorldTest {
protected:
    // The layout is emptied before the screen is built, so that the screen cannot pick up boxes
    // left by an earlier test.
    void SetUp() override {
        CObjectWorldTest::SetUp();
        session.settings.localKingdom = 1;
        GetHudLayout() = tagHudLayout{};
        m_screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        m_gameScreen = new CGameScreen(m_screen->Desktop());
        GetGameScreenDialogs() = TGameScreenDialogs{};
    }
    // The services and the hooks go first: a test may have installed an object local to its body,
    // or lambdas that capture its locals by reference, and those are gone by now.
    void TearDown() override {
        SetInterfaceServices(nullptr);
        GetGameScreenDialogs() = TGameScreenDialogs{};
        m_screen.reset();
        GetHudLayout() = tagHudLayout{};
        GetGameSessionState().diplomacyAllowed = 1;
        CObjectWorldTest::TearDown();
    }

    // Hands the click straight to the screen, past the mouse and the button itself. It therefore
    // works while the buttons are still hidden, and what is tested is the screen's own decision
    // for the id in wParam.
    void Press(DWORD id) {
        tagWndMsg msg{};
        msg.dwMessage = BN_CLICKED;
        msg.wParam = id;
        m_gameScreen->OnMessage(&msg);
    }

    std::unique_ptr<CTestDesktop> m_screen;
    CGameScreen* m_gameScreen = nullptr; // owned by the desktop
};

// The limit is 16777215, which is 2^24 - 1: that amount is still written out, and one more turns
// into stars.
TEST_F(GameScreenTest, CountersShowTheAmountOrStarsAboveTheLimit) {
    const struct {
        std::uint32_t amount;
        const char* text;
    } cases[] = {{0, "0"}, {1234, "1234"}, {16777215, "16777215"}, {16777216, "***"}, {0xFFFFFFFF, "***"}};
    for (const auto& c : cases) {
        char text[kCounterTextSize];
        FormatCounter(c.amount, text);
        EXPECT_STREQ(text, c.text) << c.amount;
    }
}

// The counters read the shown kingdom's treasury: one resource by its
// index, all four with -1; other kingdoms' stocks are not shown.
TEST_F(GameScreenTest, CountersFollowTheShownKingdomsTreasury) {
    EXPECT_STREQ(m_gameScreen->GetCounterText(kResourceGold), "0");
    CTreasury* own = GetKingdomTreasury(1);
    CTreasury* other = GetKingdomTreasury(2);
    ASSERT_TRUE(own && other);
    // Setting a stock does not refresh the shown text by itself. Gold is 120 from here on, yet its
    // counter still reads "0" after the notification for wood alone.
    own->Set(kResourceGold, 120);
    own->Set(kResourceStone, 16777216);
    own->Set(kResourceFood, 5);
    own->Set(kResourceWood, 77);
    // A different amount of the same resource, so that reading the wrong kingdom would show as 999
    // instead of 77.
    other->Set(kResourceWood, 999);
    NotifyGameScreen(kResourceWood);
    EXPECT_STREQ(m_gameScreen->GetCounterText(kResourceWood), "77");
    EXPECT_STREQ(m_gameScreen->GetCounterText(kResourceGold), "0");
    NotifyGameScreen(kCounterAll);
    EXPECT_STREQ(m_gameScreen->GetCounterText(kResourceGold), "120");
    EXPECT_STREQ(m_gameScreen->GetCounterText(kResourceStone), "***");
    EXPECT_STREQ(m_gameScreen->GetCounterText(kResourceFood), "5");
    // An index that is no counter changes nothing.
    NotifyGameScreen(7);
    EXPECT_STREQ(m_gameScreen->GetCounterText(kResourceWood), "77");
}

TEST_F(GameScreenTest, ThePopulationCounterShowsOnlyTheShownKingdom) {
    UpdatePopulationCounter(1);
    // Kept as a copy, to be compared once kingdom 2 has changed. The text is the population and
    // the limit with a slash between them.
    const std::string own = GetPopulationText();
    const TKingdom* kingdom = GetKingdom(1);
    ASSERT_NE(kingdom, nullptr);
    EXPECT_EQ(own, std::to_string(kingdom->population) + "/" + std::to_string(GetPopulationLimit(1)));
    GetKingdom(2)->population = 42;
    UpdatePopulationCounter(2);
    // Kingdom 2 now has 42 people, but an update for a kingdom that is not shown must leave the
    // text alone.
    EXPECT_EQ(GetPopulationText(), own);
}

// The hour is the minute of the day divided by 60, rounded down: 12 * 60 + 30 is 750 and gives 12,
// while 59 still gives 0.
TEST_F(GameScreenTest, TheClockShowsTheHourOfTheMinute) {
    const struct {
        std::uint32_t minute;
        std::uint32_t hour;
    } cases[] = {{0, 0}, {59, 0}, {60, 1}, {12 * 60 + 30, 12}, {23 * 60 + 59, 23}};
    for (const auto& c : cases) {
        m_gameScreen->SetClock(c.minute);
        EXPECT_EQ(m_gameScreen->GetHour(), c.hour) << c.minute;
    }
}

// Answers the one question the screen asks before it acts on a press. It starts enabled, and the
// test switches it off for its last part.
class CDisabledInterface : public CInterfaceServices {
public:
    bool IsInterfaceEnabled() override { return enabled; }
    bool enabled = true;
};

// The menu button shows and hides an open end-game dialog instead of the
// menu; the buttons do nothing while the interface is disabled; diplomacy
// waits for the game to allow it and for a player who is not defeated.
TEST_F(GameScreenTest, TheButtonsOpenTheirDialogsOnlyWhenAllowed) {
    CDisabledInterface ui;
    SetInterfaceServices(&ui);
    // The counts add up over the whole test and are not reset, so a count that stays at 1 means
    // the later press was refused.
    int menu = 0, diplomacy = 0, chat = 0, toggles = 0;
    bool endGameOpen = false;
    TGameScreenDialogs& d = GetGameScreenDialogs();
    d.openMenu = [&] { ++menu; };
    d.openDiplomacy = [&] { ++diplomacy; };
    d.openChat = [&] { ++chat; };
    d.isEndGameOpen = [&] { return endGameOpen; };
    d.toggleEndGame = [&] { ++toggles; };

    Press(kGameScreenMenuId);
    Press(kGameScreenDiplomacyId);
    Press(kGameScreenChatId);
    EXPECT_EQ(menu, 1);
    EXPECT_EQ(diplomacy, 1);
    EXPECT_EQ(chat, 1);

    // The screen asks the hook at the moment of the press, so changing this local is enough to
    // turn the menu button into a toggle.
    endGameOpen = true;
    Press(kGameScreenMenuId);
    EXPECT_EQ(menu, 1);
    EXPECT_EQ(toggles, 1);
    endGameOpen = false;

    GetGameSessionState().diplomacyAllowed = 0;
    Press(kGameScreenDiplomacyId);
    EXPECT_EQ(diplomacy, 1);
    GetGameSessionState().diplomacyAllowed = 1;
    // The defeated flag is looked up for the local player, so player 1 has to be the local one.
    // Diplomacy is allowed again first, which leaves defeat as the only reason for the refusal.
    GetPlayerSetupTable().localPlayer = 1;
    GetPlayerSetup(1)->defeated = 1;
    Press(kGameScreenDiplomacyId);
    EXPECT_EQ(diplomacy, 1);
    GetPlayerSetup(1)->defeated = 0;

    // The other obstacles have been lifted by now, so the three refusals below come from the
    // disabled interface alone.
    ui.enabled = false;
    Press(kGameScreenMenuId);
    Press(kGameScreenDiplomacyId);
    Press(kGameScreenChatId);
    EXPECT_EQ(menu, 1);
    EXPECT_EQ(diplomacy, 1);
    EXPECT_EQ(chat, 1);
    // TearDown does not reset the player table, so the changed local player is undone here.
    InitPlayerSetupTable();
}

// The three buttons stand in their layout boxes, hidden until a game shows
// them (placed again, they stay as they were), and the panels' switch
// disables and enables them together.
TEST_F(GameScreenTest, TheButtonsStandInTheirBoxesAndAreSwitchedTogether) {
    GetHudLayout().boxes[kHudMenuButton] = {518, 3, 613, 24};
    GetHudLayout().boxes[kHudDiplomacyButton] = {618, 3, 657, 24};
    GetHudLayout().boxes[kHudChatButton] = {662, 3, 701, 24};
    // The boxes must be filled in before this call, because SetUp left the layout empty.
    m_gameScreen->PlaceButtons();
    // The middle of the menu button's box: (518 + 613) / 2 is 565 and (3 + 24) / 2 is 13, rounded
    // down.
    const TPoint middle = {565, 13};
    EXPECT_FALSE(m_gameScreen->GetButton(0)->HasStyle(WS_VISIBLE));
    // A hidden button is passed over by the hit test, so the point belongs to the screen beneath
    // it.
    EXPECT_EQ(m_screen->Desktop()->WindowFromPoint(&middle), m_gameScreen);
    m_gameScreen->ShowButtons(true);
    m_gameScreen->PlaceButtons();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_gameScreen->GetButton(i)->HasStyle(WS_VISIBLE)) << i;
    EXPECT_EQ(m_screen->Desktop()->WindowFromPoint(&middle), m_gameScreen->GetButton(0));
    m_gameScreen->ShowButtons(false);
    EXPECT_EQ(m_screen->Desktop()->WindowFromPoint(&middle), m_gameScreen);
    const DWORD ids[3] = {kGameScreenMenuId, kGameScreenDiplomacyId, kGameScreenChatId};
    for (int i = 0; i < 3; ++i) {
        CStateButton* button = m_gameScreen->GetButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetControlID(), ids[i]);
        // Relies on the three box indexes following each other in button order: i = 1 must give
        // the diplomacy box, from 618 to 657.
        const THudBox& box = GetHudLayout().boxes[kHudMenuButton + i];
        EXPECT_EQ(button->Rect().left, box.left);
        EXPECT_EQ(button->Rect().right, box.right);
    }
    // The buttons are hidden again at this point; enabling and disabling changes their state
    // whether or not they are visible.
    m_gameScreen->EnableButtons(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_gameScreen->GetButton(i)->GetState(), BTN_DISABLED);
    m_gameScreen->EnableButtons(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_gameScreen->GetButton(i)->GetState(), BTN_NORMAL);
}

} // namespace

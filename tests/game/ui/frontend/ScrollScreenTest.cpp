// The story scroll screen on the memory terminal over the starter content:
// the two layouts, the crawl that takes the duration, a click that pauses
// and resumes it, the end with and without closing, Enter and the OK button
// closing it, the pause it holds on the game, and the two openers that the
// scenario scripts and the scroll items reach.
#include "compat/VirtualKeys.h"
#include "game/buildings/Items.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/ui/frontend/ScrollScreen.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/ingame/InGameInterface.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

const char kStory[] = "The realm awakes.\nThe lake lies still.\nThe camps wait for the spring.";
const char kPicture[] = "IMAGES\\screens\\S_Scrplay\\lake.bmp";
// The 800 x 600 background stands centred on the 1024 x 768 screen.
constexpr int kLeft = 112;
constexpr int kTop = 84;

class ScrollScreenTest : public ::testing::Test {
protected:
    ScrollScreenTest() : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(1024, 768, PIXEL_KIND_565) {
        started = content.Start() && LoadData(LOADDATA_DRAWDEFS) == nullptr;
        ui.font = font.get();
        session.screen = screen.Desktop();
    }
    ~ScrollScreenTest() override {
        while (CWindow* child = screen.Desktop()->GetFirstChild())
            delete child;
    }

    // The text box's top after the crawl ran `elapsed` of `duration` ms.
    static int TopAt(const CScrollScreen& s, int elapsed, int duration) {
        const TRect& f = s.GetFrame()->Rect();
        return f.bottom - (f.bottom - f.top + 1 + s.GetTextHeight()) * elapsed / duration;
    }
    static int Top(const CScrollScreen& s) { return s.GetTextBox()->Rect().top; }
    void ClickOn(CWindow* w) {
        const TRect& r = w->Rect();
        screen.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen.Pump();
    }

    CStarterContent content;
    bool started = false;
    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CFakeToolkitSession session;
    CFakeToolkitWeather weather;
    CTestDesktop screen;
};

TEST_F(ScrollScreenTest, TheTextCrawlsThroughTheFramePausesOnAClickAndWaitsAtTheEnd) {
    ASSERT_TRUE(started);
    CScrollScreen* s = OpenScrollScreen(kStory, "", "", "", 0, 1000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(GetScrollScreen(), s);
    // The game stands while the screen does; Enter and Escape are bound.
    ASSERT_EQ(session.pauses.size(), 1u);
    EXPECT_EQ(session.pauses[0].first, 7);
    EXPECT_EQ(ui.bindings.size(), 2u);

    // Without a picture: the wide frame and button.
    EXPECT_TRUE(s->IsWide());
    EXPECT_EQ(s->GetFrame()->Rect().left, kLeft + 333);
    EXPECT_EQ(s->GetFrame()->Rect().bottom, kTop + 534);
    EXPECT_EQ(s->GetOkButton()->Rect().left, kLeft + 113);
    EXPECT_EQ(s->GetOkButton()->Rect().top, kTop + 510);
    EXPECT_STREQ(s->GetOkButton()->GetCaptionText(), "Close");
    ASSERT_NE(s->GetTextBox(), nullptr);
    EXPECT_GT(s->GetTextHeight(), 0);
    EXPECT_EQ(Top(*s), kTop + 534);

    // Half the time: half the way from the bottom edge to out of sight.
    screen.Advance(500);
    EXPECT_NEAR(Top(*s), TopAt(*s, 500, 1000), 6);
    EXPECT_TRUE(s->IsRunning());

    // A click stops the crawl where it is; a second one goes on from there.
    screen.Click(kLeft + 50, kTop + 50);
    screen.Pump();
    EXPECT_FALSE(s->IsRunning());
    const int stopped = Top(*s);
    screen.Advance(300);
    EXPECT_EQ(Top(*s), stopped);
    screen.Click(kLeft + 50, kTop + 50);
    screen.Pump();
    EXPECT_TRUE(s->IsRunning());
    screen.Advance(200);
    EXPECT_LT(Top(*s), stopped);
    EXPECT_NEAR(Top(*s), TopAt(*s, 700, 1000), 6);

    // Past the end: the text has left the frame, and the screen waits.
    screen.Advance(400);
    EXPECT_TRUE(s->IsFinished());
    EXPECT_FALSE(s->IsRunning());
    EXPECT_EQ(GetScrollScreen(), s);
    EXPECT_EQ(session.resumes, 0);
    screen.Click(kLeft + 50, kTop + 50);
    screen.Pump();
    EXPECT_FALSE(s->IsRunning());

    // Enter closes it, and the game goes on.
    ASSERT_TRUE(ui.DispatchKey(VK_RETURN));
    screen.Pump();
    EXPECT_EQ(GetScrollScreen(), nullptr);
    EXPECT_EQ(session.resumes, 1);
    EXPECT_TRUE(ui.groups.empty());
}

TEST_F(ScrollScreenTest, ADurationOfNothingClosesAtOnceOrLeavesTheTextBelowTheFrame) {
    ASSERT_TRUE(started);
    struct TCase {
        const char* text;
        DWORD closeAtEnd;
        bool stays;
    };
    const TCase cases[] = {
        {kStory, 1, false},
        {kStory, 0, true},
        // No text: the timer runs only to close the screen.
        {"", 1, false},
        {"", 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.text).empty() ? "no text" : "text");
        SCOPED_TRACE(c.closeAtEnd);
        CScrollScreen* s = OpenScrollScreen(c.text, "", "", "", c.closeAtEnd, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetTextBox() != nullptr, *c.text != 0);
        screen.Advance(20);
        EXPECT_EQ(GetScrollScreen() != nullptr, c.stays);
        if (c.stays && s->GetTextBox()) {
            EXPECT_EQ(Top(*s), s->GetFrame()->Rect().bottom);
        }
        if (GetScrollScreen())
            GetScrollScreen()->Close();
    }
    EXPECT_EQ(session.pauses.size(), 4u);
    EXPECT_EQ(session.resumes, 4);
}

TEST_F(ScrollScreenTest, WithAPictureTheTextStandsBesideItAndOkCloses) {
    ASSERT_TRUE(started);
    CScrollScreen* s = OpenScrollScreen(kStory, kPicture, "SOUND\\Story\\lake.wav", "MUSIC\\4.mid", 0, 45000);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->IsWide());
    EXPECT_TRUE(s->HasPicture());
    EXPECT_EQ(s->GetFrame()->Rect().left, kLeft + 509);
    EXPECT_EQ(s->GetFrame()->Rect().top, kTop + 250);
    EXPECT_EQ(s->GetOkButton()->Rect().left, kLeft + 168);
    EXPECT_EQ(s->GetOkButton()->Rect().top, kTop + 538);
    // Clicks anywhere but on OK belong to the screen.
    const TPoint inFrame = {std::int16_t(kLeft + 600), std::int16_t(kTop + 400)};
    EXPECT_EQ(s->ChildFromPoint(&inFrame), nullptr);
    screen.Advance(50);
    ClickOn(s->GetOkButton());
    EXPECT_EQ(GetScrollScreen(), nullptr);
    EXPECT_EQ(session.resumes, 1);
}

TEST_F(ScrollScreenTest, TheScriptsAndTheScrollItemsOpenIt) {
    ASSERT_TRUE(started);
    CGameInterface game;
    EXPECT_FALSE(game.IsStoryScreenOpen());
    game.OpenStoryScreen(kStory, kPicture, "", "", 1, 2000);
    ASSERT_TRUE(game.IsStoryScreenOpen());
    EXPECT_EQ(GetScrollScreen()->GetDuration(), 2000u);
    EXPECT_FALSE(GetScrollScreen()->IsWide());
    // A negative duration is none.
    game.OpenStoryScreen(kStory, "", "", "", 0, -5);
    EXPECT_EQ(GetScrollScreen()->GetDuration(), 0u);
    GetScrollScreen()->Close();

    CGameViewServices view;
    view.OpenScrollScreen(kStory, "", "", "", kScrollNoSelector, 0, 1);
    ASSERT_NE(GetScrollScreen(), nullptr);
    // A scroll without a close-at-end choice waits for the player.
    screen.Advance(20);
    EXPECT_NE(GetScrollScreen(), nullptr);
    GetScrollScreen()->Close();
    EXPECT_FALSE(game.IsStoryScreenOpen());
}

// A window that takes the mouse over from another gives it back when it
// closes, unless the other one went meanwhile: a story screen that closes
// itself at the end of its crawl under a message, and a message deleted
// under a story screen. The owner handed back is never the dead window, and
// the mouse moving afterwards reaches the desktop's windows as before (the
// sanitizers see that nothing dead is asked).
TEST_F(ScrollScreenTest, AMouseOwnerThatGoesUnderAnotherIsNotHandedBack) {
    ASSERT_TRUE(started);
    struct TRow {
        const char* name;
        std::function<CWindow*(CWindow*)> open;
    };
    const TRow overStory[] = {
        {"message window", [](CWindow* d) { return new CMsgWnd(d, "The bridge is out.", "Scout", ""); }},
        {"message box",
         [](CWindow* d) { return new CMsgBox(d, "Really?", "Question", "Yes", "No", nullptr); }},
        {"title screen", [](CWindow* d) { return new CTitleScreen(d, "", 0, 100000); }},
    };
    CDesktop* desktop = screen.Desktop();
    for (const TRow& row : overStory) {
        SCOPED_TRACE(row.name);
        CScrollScreen* story = OpenScrollScreen(kStory, "", "", "", 1, 300);
        ASSERT_NE(story, nullptr);
        ASSERT_EQ(desktop->GetMouseOwner(), story);
        CWindow* over = row.open(desktop);
        ASSERT_EQ(desktop->GetMouseOwner(), over);
        // The crawl ends and the story screen closes itself from its timer.
        screen.Advance(400);
        ASSERT_EQ(GetScrollScreen(), nullptr);
        delete over;
        EXPECT_EQ(desktop->GetMouseOwner(), nullptr);
        screen.MouseMove(kLeft + 50, kTop + 50);
        screen.Click(kLeft + 60, kTop + 60);
        screen.Pump();
        EXPECT_EQ(desktop->GetMouseOwner(), nullptr);
    }

    // The other way round: the story screen opens over a message that is
    // deleted before the story ends.
    auto* box = new CMsgBox(desktop, "Really?", "Question", "Yes", "No", nullptr);
    CScrollScreen* story = OpenScrollScreen(kStory, "", "", "", 1, 300);
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(desktop->GetMouseOwner(), story);
    delete box;
    EXPECT_EQ(desktop->GetMouseOwner(), story);
    screen.Advance(400);
    EXPECT_EQ(GetScrollScreen(), nullptr);
    EXPECT_EQ(desktop->GetMouseOwner(), nullptr);
    screen.MouseMove(kLeft + 50, kTop + 50);
    screen.Pump();
}

} // namespace

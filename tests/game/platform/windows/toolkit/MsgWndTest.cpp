/*
 * Opens the modal message window and message box over a recording window and checks their layout,
 * how they close and what they leave behind. While one is open it holds the modal key handler and
 * the mouse, and the message window also pauses a game that is not networked. Keys go in through
 * the toolkit fake and clicks through the desktop; results are read from the global accessors and
 * the fakes' records. Each way of closing must give back what opening took, so many checks come in
 * pairs, before and after. The starter content has to load first, because the dialogs are laid out
 * from it.
 */
#include "game/platform/windows/toolkit/MsgWnd.h"

#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The starter content's dialogs on an 800 x 600 screen: the message window
// (480 x 300) lies at (160, 150), the message box (496 x 320) at (152, 140).
// Behind them a window records every click that gets through.
class MsgWndTest : public ::testing::Test {
protected:
    MsgWndTest() : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(800, 600, PIXEL_KIND_565) {
        // LoadData returns null on success and is skipped if the content did not start. The
        // outcome is stored because a fatal assertion cannot be used in a constructor; each test
        // asserts it first.
        started = content.Start() && LoadData(LOADDATA_DRAWDEFS) == nullptr;
        ui.font = font.get();
        behind = new CTestWindow(screen.Desktop(), 0, 0, 799, 599, 0);
    }
    // Removes a dialog that a failed assertion left open. After a normal close both accessors give
    // null, and deleting null does nothing.
    ~MsgWndTest() override {
        delete GetCurrentMsgBox();
        delete GetCurrentMsgWnd();
        delete behind;
    }

    // Counts presses only, adding 0 or 1 per event, so the release and any movement do not make
    // one click count twice.
    int Clicks() const {
        int count = 0;
        for (const CTestWindow::TEvent& e : behind->events)
            count += e.kind == CTestWindow::TEvent::Mouse && e.code == WMSG_LBUTTONDOWN;
        return count;
    }
    CWindow* ModalHandler() const {
        CWindow* handler = nullptr;
        GetToolkitInterfaceServices().GetModalKeyHandler(&handler, nullptr);
        return handler;
    }

    CStarterContent content;
    bool started = false;
    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    // The session and weather fakes stand before the desktop so that they are destroyed after it.
    CFakeToolkitSession session;
    CFakeToolkitWeather weather;
    CTestDesktop screen;
    CTestWindow* behind;
};

} // namespace

TEST_F(MsgWndTest, MessageWindowPausesAndEnterClosesAndResumes) {
    ASSERT_TRUE(started);
    // The portrait path names no existing image; the window must still open, only without a
    // portrait.
    auto* window =
        new CMsgWnd(screen.Desktop(), "The bridge is out.", "Scout", "IMAGES\\no such portrait.bmp");
    EXPECT_EQ(GetCurrentMsgWnd(), window);
    // Centred on the screen: (800 - 480) / 2 = 160 and (600 - 300) / 2 = 150. The right edge is
    // inclusive, 160 + 480 - 1 = 639.
    EXPECT_EQ(window->Rect().left, 160);
    EXPECT_EQ(window->Rect().top, 150);
    EXPECT_EQ(window->Rect().right, 639);
    EXPECT_EQ(window->GetTextBox()->Rect().left, 160 + 167);
    EXPECT_EQ(window->GetTextBox()->Rect().bottom, 150 + 226);
    EXPECT_EQ(window->GetCloseButton()->Rect().left, 160 + 206);
    EXPECT_EQ(window->GetCloseButton()->Rect().right, 160 + 206 + 209);
    EXPECT_STREQ(window->GetCloseButton()->GetCaptionText(), "Close");
    EXPECT_STREQ(window->GetCaption()->GetText(), "Scout");
    EXPECT_FALSE(window->HasPortrait());
    EXPECT_EQ(session.pauses, (std::vector<std::pair<int, int>>{{7, 0}}));
    EXPECT_EQ(ModalHandler(), window);
    EXPECT_EQ(screen.Desktop()->GetMouseOwner(), window);
    // One weather call on opening and a second on closing, which takes the window's area out
    // again.
    ASSERT_EQ(weather.calls.size(), 1u);
    // Clicks outside reach nothing.
    screen.Click(20, 20);
    screen.Pump();
    EXPECT_EQ(Clicks(), 0);
    // The key closes the window within the call, so the checks that follow need no pump.
    EXPECT_TRUE(ui.DispatchKey(VK_RETURN));
    EXPECT_EQ(GetCurrentMsgWnd(), nullptr);
    EXPECT_EQ(session.resumes, 1);
    EXPECT_EQ(ModalHandler(), nullptr);
    EXPECT_TRUE(ui.groups.empty());
    EXPECT_EQ(screen.Desktop()->GetMouseOwner(), nullptr);
    ASSERT_EQ(weather.calls.size(), 2u);
    EXPECT_FALSE(weather.calls[1].add);
    // The same click as before now gets through, which proves that the open window held back the
    // first one and that the spot itself was not at fault.
    screen.Click(20, 20);
    screen.Pump();
    EXPECT_EQ(Clicks(), 1);
    EXPECT_TRUE(CStarterContent::Missing().empty());
}

TEST_F(MsgWndTest, CloseButtonClosesAndANetworkGameIsNotPaused) {
    ASSERT_TRUE(started);
    // Has to be set before the window is built, since the window pauses the game as it opens.
    session.network = true;
    auto* window = new CMsgWnd(screen.Desktop(), "Text", "", nullptr);
    // Escape and Enter are bound to the window's key group.
    ASSERT_EQ(ui.bindings.size(), 2u);
    EXPECT_EQ(ui.bindings[0].key, VK_ESCAPE);
    EXPECT_EQ(ui.bindings[1].key, VK_RETURN);
    // A reference into the button, which goes away with the window; it must not be read once the
    // pumps below have run.
    const TRect& close = window->GetCloseButton()->Rect();
    screen.Click((close.left + close.right) / 2, (close.top + close.bottom) / 2);
    screen.Pump();
    screen.Pump();
    EXPECT_EQ(GetCurrentMsgWnd(), nullptr);
    EXPECT_TRUE(session.pauses.empty());
    // No pause was made, so none may be undone: a resume here would be one too many.
    EXPECT_EQ(session.resumes, 0);
}

TEST_F(MsgWndTest, APortraitIsShownCentredInItsBox) {
    ASSERT_TRUE(started);
    // The button frame (199 x 37) stands in for a portrait.
    auto* window = new CMsgWnd(screen.Desktop(), "Hello", "Ally", "IMAGES\\SCREENS\\D_MSGWND\\btn_frame.bmp");
    EXPECT_TRUE(window->HasPortrait());
    screen.Pump();
    // Screen point (250, 242) lies in the portrait's area; any value but 0 shows that the image
    // was painted there.
    EXPECT_NE(screen.FramePixel(160 + 90, 150 + 92), 0);
    // However it goes, the game runs again and the key handler comes back.
    delete window;
    EXPECT_EQ(GetCurrentMsgWnd(), nullptr);
    EXPECT_EQ(session.resumes, 1);
    EXPECT_EQ(ModalHandler(), nullptr);
    EXPECT_TRUE(CStarterContent::Missing().empty());
}

// One combination of button captions and key, with the result expected: 1 for the first button, 2
// for the second. A null caption means that button is not created.
struct TBoxCase {
    const char* first;
    const char* second;
    int key;
    std::uint16_t result;
};

TEST_F(MsgWndTest, EnterAndEscapeChooseTheButtons) {
    ASSERT_TRUE(started);
    // Escape picks the second button only if there is one. With a single button, or with none at
    // all, it still closes the box and gives 1.
    const TBoxCase cases[] = {
        {"Yes", "No", VK_RETURN, 1},   {"Yes", "No", VK_ESCAPE, 2},      {"OK", nullptr, VK_ESCAPE, 1},
        {"OK", nullptr, VK_RETURN, 1}, {nullptr, nullptr, VK_ESCAPE, 1},
    };
    for (const TBoxCase& c : cases) {
        // A new recorder for each round, so that exactly one message per box can be demanded
        // below.
        auto* result = new CTestWindow(screen.Desktop(), 0, 0, 0, 0, 0, 0);
        auto* box = new CMsgBox(screen.Desktop(), "Really?", "Question", c.first, c.second, result);
        // Opening a box resets the last result; from the second round on, this would otherwise
        // still show the previous answer.
        EXPECT_EQ(GetLastMsgBoxResult(), MSGBOX_NO_RESULT);
        EXPECT_EQ(GetCurrentMsgBox(), box);
        EXPECT_EQ(ModalHandler(), box);
        EXPECT_EQ(box->GetFirstButton() != nullptr, c.first != nullptr);
        EXPECT_EQ(box->GetSecondButton() != nullptr, c.second != nullptr);
        EXPECT_TRUE(ui.DispatchKey(c.key));
        EXPECT_EQ(GetCurrentMsgBox(), nullptr);
        EXPECT_EQ(GetLastMsgBoxResult(), c.result) << c.first << " " << c.key;
        ASSERT_EQ(result->MessageCodes(), std::vector<DWORD>{1001u});
        // The message carries the same number that GetLastMsgBoxResult returns, so the receiver
        // need not ask for it.
        EXPECT_EQ(result->events[0].param1, WPARAM(c.result));
        EXPECT_EQ(ModalHandler(), nullptr);
        EXPECT_EQ(screen.Desktop()->GetMouseOwner(), nullptr);
        delete result;
    }
}

TEST_F(MsgWndTest, MessageBoxLayoutAndAClickOnTheSecondButton) {
    ASSERT_TRUE(started);
    // Without a result window the answer can be read only from GetLastMsgBoxResult.
    auto* box = new CMsgBox(screen.Desktop(), "Short.", "Title", "Yes", "No", nullptr);
    EXPECT_EQ(box->Rect().left, 152);
    EXPECT_EQ(box->Rect().top, 140);
    EXPECT_EQ(box->GetTitle()->Rect().left, 152 + 44);
    EXPECT_EQ(box->GetTitle()->Rect().right, 152 + 44 + 406);
    // Two buttons of 189 with 40 between them, centred; 35 pixels above the
    // bottom edge.
    EXPECT_EQ(box->GetFirstButton()->Rect().left, 152 + (496 - 418) / 2);
    EXPECT_EQ(box->GetSecondButton()->Rect().left, 152 + (496 - 418) / 2 + 189 + 40);
    EXPECT_EQ(box->GetFirstButton()->Rect().bottom, box->Rect().bottom - 35);
    EXPECT_STREQ(box->GetSecondButton()->GetCaption()->GetText(), "No");
    EXPECT_EQ(box->GetScrollBar(), nullptr);
    // The box comes ahead of the full-screen window that was created before it.
    EXPECT_EQ(screen.Desktop()->GetFirstChild(), box);
    const TRect& no = box->GetSecondButton()->Rect();
    screen.Click((no.left + no.right) / 2, (no.top + no.bottom) / 2);
    screen.Pump();
    screen.Pump();
    EXPECT_EQ(GetCurrentMsgBox(), nullptr);
    EXPECT_EQ(GetLastMsgBoxResult(), 2);
    // The click that closed the box must not also reach the window behind it.
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(MsgWndTest, ALongTextGetsAScrollBar) {
    ASSERT_TRUE(started);
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line\n";
    auto* box = new CMsgBox(screen.Desktop(), text.c_str(), nullptr, "OK", nullptr, nullptr);
    // Forty lines are too tall for the text box. The short text in the test above gets no bar, so
    // callers must expect null here.
    ASSERT_NE(box->GetScrollBar(), nullptr);
    EXPECT_EQ(box->GetScrollBar()->GetParent(), box->GetTextBox());
    EXPECT_GT(box->GetScrollBar()->GetMax(), 0u);
    // A null title creates no title control at all, rather than an empty one.
    EXPECT_EQ(box->GetTitle(), nullptr);
    screen.Pump();
    delete box;
    EXPECT_EQ(GetCurrentMsgBox(), nullptr);
}

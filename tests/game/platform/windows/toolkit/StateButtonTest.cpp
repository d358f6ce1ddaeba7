/*
 * Drives a CStateButton with simulated mouse input on an in-memory 640 x 480 desktop and checks
 * its state, its notifications, the mouse capture and the frame on the screen. Input goes through
 * the desktop, Pump() lets it take effect, and the button's messages collect in the dialog until
 * Notes() or Clicks() reads and discards them. Each frame of the sheet has one solid colour, so a
 * single pixel tells which frame was painted. The repeat tests move the desktop's clock by exact
 * amounts.
 */
#include "game/platform/windows/toolkit/StateButton.h"

#include "game/platform/windows/RectList.h"
#include "tests/game/platform/windows/toolkit/ToolkitTestImages.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The casts are needed because braces do not allow an int variable to narrow to 16 bits. Right and
// bottom are inclusive: 100 to 119 is 20 pixels.
TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// A 20 x 10 button at (100, 100) over a dialog that records what reaches it.
class StateButtonTest : public ::testing::Test {
protected:
    // The desktop has the same 5-6-5 pixel kind as the sheet, so a painted frame reads back as its
    // exact FrameValue. Four columns give one frame for each letter of "NRSD"; the second row is
    // for SetRow.
    StateButtonTest() : screen(640, 480, PIXEL_KIND_565) {
        dialog = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, 0);
        sheet = MakeSolidSheet(20, 10, 4, 2);
    }
    // The dialog is deleted before the sheet that the button under it draws from, and both go
    // before the members, so the desktop still exists at that point.
    ~StateButtonTest() override {
        delete dialog;
        FreeSpriteSheet(sheet, true);
    }

    // The letters name the sheet's columns in order, so "NRSD" puts N in column 0 and D in column
    // 3. The 7 and the 99 come back as param1 and param2 of every notification, where Notes()
    // checks them. The pump paints the button before a test reads a pixel.
    CStateButton* Make(DWORD style, const char* letters = "NRSD") {
        const TRect r = Rc(100, 100, 119, 109);
        button = new CStateButton(dialog, &r, sheet, 7, letters, WS_VISIBLE | style, 99);
        screen.Pump();
        return button;
    }
    // The button's notifications that reached the dialog since the last call.
    std::vector<DWORD> Notes() {
        std::vector<DWORD> codes;
        for (const CTestWindow::TEvent& e : dialog->events)
            if (e.kind == CTestWindow::TEvent::Message && e.code >= BN_CLICKED && e.code <= BN_RRELEASED) {
                EXPECT_EQ(e.param1, WPARAM(7));
                EXPECT_EQ(e.param2, LPARAM(99));
                codes.push_back(e.code);
            }
        // Drops the recorded mouse events as well as the messages, so a test that needs
        // MouseCodes() must read them before it calls Notes().
        dialog->Clear();
        return codes;
    }
    // Only the clicks (left and right) since the last call.
    std::vector<DWORD> Clicks() {
        std::vector<DWORD> clicks;
        // Reads through Notes(), so the other notifications are used up too and a later Notes()
        // will not see them.
        for (DWORD code : Notes())
            if (code == BN_CLICKED || code == BN_RCLICKED)
                clicks.push_back(code);
        return clicks;
    }
    // The point lies 10 pixels right and 5 down inside the button. Column 2 of row 0, for example,
    // reads 0x1205.
    std::int32_t Shown() const { return screen.FramePixel(110, 105); }
    CWindow* Capture() const { return screen.Desktop()->GetCapture(); }

    CFakeToolkitInterface ui;
    CTestDesktop screen;
    CTestWindow* dialog;
    tagSpriteSheet* sheet;
    CStateButton* button = nullptr;
};

using Codes = std::vector<DWORD>;

} // namespace

TEST_F(StateButtonTest, PressDragOffDragBackAndReleaseClick) {
    Make(BS_NOTIFY);
    EXPECT_EQ(Shown(), std::int32_t(FrameValue(0, 0)));

    screen.MouseMove(110, 105);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_ROLLOVER);
    EXPECT_EQ(Notes(), Codes({BN_ENTERED}));
    EXPECT_EQ(Shown(), std::int32_t(FrameValue(1, 0)));

    screen.LeftDown(110, 105);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_PRESSED);
    EXPECT_EQ(Capture(), button);
    EXPECT_EQ(Notes(), Codes({BN_PRESSED}));
    EXPECT_EQ(Shown(), std::int32_t(FrameValue(2, 0)));

    // The capture keeps the button informed although the pointer is far outside its rectangle;
    // without it the change to BTN_PRESSEDOUTSIDE and the later return would go unnoticed.
    screen.MouseMove(300, 300);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_PRESSEDOUTSIDE);
    EXPECT_EQ(Notes(), Codes({BN_LEFT}));
    EXPECT_EQ(Shown(), std::int32_t(FrameValue(0, 0))); // pressed outside shows the normal frame
    EXPECT_EQ(Capture(), button);

    screen.MouseMove(105, 102);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_PRESSED);
    EXPECT_EQ(Notes(), Codes({BN_ENTERED}));

    // The release comes at another point than the press; it only has to be on the button. The
    // click is posted before BN_RELEASED.
    screen.LeftUp(105, 102);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_ROLLOVER);
    EXPECT_EQ(Notes(), Codes({BN_CLICKED, BN_RELEASED}));
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_EQ(Shown(), std::int32_t(FrameValue(1, 0)));
    // Every mouse event went to the game view's edge scrolling first.
    EXPECT_FALSE(ui.edgeScroll.empty());
}

TEST_F(StateButtonTest, ReleasingOutsideGivesNoClick) {
    Make(BS_NOTIFY);
    screen.MouseMove(110, 105);
    screen.LeftDown(110, 105);
    screen.Pump();
    screen.MouseMove(300, 300);
    screen.Pump();
    // Throws away the notifications of entering, pressing and leaving, so that the last check sees
    // only what the release posts.
    Notes();
    screen.LeftUp(300, 300);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_NORMAL);
    EXPECT_EQ(Notes(), Codes({BN_RELEASED}));
    EXPECT_EQ(Capture(), nullptr);
}

TEST_F(StateButtonTest, WithoutNotifyStyleOnlyClicksArePosted) {
    Make(0);
    // Entering, pressing and releasing happen here as well but post nothing without BS_NOTIFY. The
    // same holds for the right button below.
    screen.Click(110, 105);
    screen.Pump();
    EXPECT_EQ(Notes(), Codes({BN_CLICKED}));
    screen.RightDown(110, 105);
    screen.Pump();
    screen.RightUp(110, 105);
    screen.Pump();
    EXPECT_EQ(Notes(), Codes({BN_RCLICKED}));
}

TEST_F(StateButtonTest, RightButtonHasItsOwnNotifications) {
    Make(BS_NOTIFY);
    screen.MouseMove(110, 105);
    screen.Pump();
    Notes();
    screen.RightDown(110, 105);
    screen.Pump();
    screen.RightUp(110, 105);
    screen.Pump();
    EXPECT_EQ(Notes(), Codes({BN_RPRESSED, BN_RCLICKED, BN_RRELEASED}));
}

TEST_F(StateButtonTest, PressWithoutEnteringFirstChangesNothing) {
    Make(BS_NOTIFY);
    // Delivered straight to the button: it never got "entered".
    TPoint p = {110, 105};
    button->OnMouse(WMSG_LBUTTONDOWN, &p);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_NORMAL);
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(StateButtonTest, DisabledButtonIgnoresPressesReleasesAndDoubleClicks) {
    Make(BS_NOTIFY);
    button->SetState(BTN_DISABLED);
    button->Invalidate(nullptr, TRUE);
    screen.MouseMove(110, 105);
    screen.Pump();
    EXPECT_EQ(Notes(), Codes({BN_ENTERED}));
    // Taken after the pump that painted the disabled frame, so a repaint caused by any of the
    // ignored events would raise the counter above this value.
    const DWORD repaints = screen.Desktop()->GetRepaintCounter();
    screen.LeftDown(110, 105);
    screen.Pump();
    screen.LeftUp(110, 105);
    screen.Pump();
    screen.LeftDoubleClick(110, 105);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_DISABLED);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_EQ(screen.Desktop()->GetRepaintCounter(), repaints);
    EXPECT_EQ(Shown(), std::int32_t(FrameValue(3, 0)));
}

TEST_F(StateButtonTest, DoubleClickIsASecondPressOnlyWithItsStyle) {
    Make(BS_NOTIFY);
    screen.MouseMove(110, 105);
    screen.Click(110, 105);
    screen.LeftDoubleClick(110, 105);
    screen.LeftUp(110, 105);
    screen.Pump();
    // The second press arrives as a double click: without BS_DBLCLKPRESS it posts BN_DBLCLK, and
    // its release gives BN_RELEASED but no second BN_CLICKED.
    EXPECT_EQ(Notes(), Codes({BN_ENTERED, BN_PRESSED, BN_CLICKED, BN_RELEASED, BN_DBLCLK, BN_RELEASED}));
    delete button;
    Make(BS_NOTIFY | BS_DBLCLKPRESS);
    screen.MouseMove(111, 105);
    screen.Click(111, 105);
    screen.LeftDoubleClick(111, 105);
    screen.LeftUp(111, 105);
    screen.Pump();
    EXPECT_EQ(Notes(),
              Codes({BN_ENTERED, BN_PRESSED, BN_CLICKED, BN_RELEASED, BN_PRESSED, BN_CLICKED, BN_RELEASED}));
}

TEST_F(StateButtonTest, AutoRepeatRunsOnTheTerminalsClock) {
    // Visible with auto-repeat (0x1012) has the notify bits too, as the
    // scroll arrows are made; only the clicks are counted here.
    Make(BS_AUTOREPEAT);
    screen.MouseMove(110, 105);
    screen.LeftDown(110, 105);
    screen.Pump();
    screen.Advance(999, 1);
    EXPECT_TRUE(Clicks().empty());
    screen.Advance(1, 1);
    EXPECT_EQ(Clicks(), Codes({BN_CLICKED})); // 1000 ms after the press
    screen.Advance(49, 1);
    EXPECT_TRUE(Clicks().empty());
    screen.Advance(1, 1);
    EXPECT_EQ(Clicks(), Codes({BN_CLICKED})); // then every 50 ms
    // Two intervals of 50 ms fit into 100 ms, hence two clicks.
    screen.Advance(100, 1);
    EXPECT_EQ(Clicks().size(), 2u);

    // Off the button the repeat stops; coming back it resumes after the
    // interval, not the delay.
    screen.MouseMove(300, 300);
    screen.Pump();
    // Ten intervals long, so a repeat that went on outside the button would show up here.
    screen.Advance(500, 10);
    EXPECT_TRUE(Clicks().empty());
    screen.MouseMove(110, 105);
    screen.Pump();
    screen.Advance(49, 1);
    EXPECT_TRUE(Clicks().empty());
    screen.Advance(1, 1);
    EXPECT_EQ(Clicks(), Codes({BN_CLICKED}));

    // The release clicks once more and ends the repeat.
    screen.LeftUp(110, 105);
    screen.Pump();
    EXPECT_EQ(Clicks(), Codes({BN_CLICKED}));
    // Longer than both the delay of 1000 ms and the interval, so a timer still running would click
    // at least once.
    screen.Advance(2000, 10);
    EXPECT_TRUE(Clicks().empty());
}

TEST_F(StateButtonTest, RightButtonRepeatResumesAsRightClicks) {
    Make(BS_AUTOREPEAT);
    button->SetRepeatDelay(200);
    button->SetRepeatInterval(20);
    EXPECT_EQ(button->GetRepeatDelay(), 200u);
    screen.MouseMove(110, 105);
    screen.RightDown(110, 105);
    screen.Pump();
    screen.Advance(200, 1);
    EXPECT_EQ(Clicks(), Codes({BN_RCLICKED}));
    screen.MouseMove(300, 300);
    screen.Pump();
    // On re-entry the repeat must remember which button is held: the next click comes after the 20
    // ms interval, not the 200 ms delay, and is again a right click.
    screen.MouseMove(110, 105);
    screen.Pump();
    screen.Advance(20, 1);
    EXPECT_EQ(Clicks(), Codes({BN_RCLICKED}));
    screen.RightUp(110, 105);
    screen.Pump();
}

TEST_F(StateButtonTest, FrameLettersMapStatesToColumns) {
    // Only normal and pressed have a column. Pressed outside shares the normal one, and a state
    // without a letter gives -1.
    Make(0, "NS");
    EXPECT_EQ(button->StateToFrame(BTN_NORMAL), 0);
    EXPECT_EQ(button->StateToFrame(BTN_ROLLOVER), -1);
    EXPECT_EQ(button->StateToFrame(BTN_PRESSED), 1);
    EXPECT_EQ(button->StateToFrame(BTN_DISABLED), -1);
    EXPECT_EQ(button->StateToFrame(BTN_PRESSEDOUTSIDE), 0);
    EXPECT_EQ(button->StateToFrame(5), -1);
    // Rollover and disabled have no frame: column 0 is shown.
    screen.MouseMove(110, 105);
    screen.Pump();
    EXPECT_EQ(Shown(), std::int32_t(FrameValue(0, 0)));
    button->SetState(BTN_DISABLED);
    button->Invalidate(nullptr, TRUE);
    screen.Pump();
    EXPECT_EQ(Shown(), std::int32_t(FrameValue(0, 0)));
    // The row picks the sheet row.
    button->SetRow(1, TRUE);
    screen.Pump();
    EXPECT_EQ(Shown(), std::int32_t(FrameValue(0, 1)));

    // Unknown letters and a short string show no state.
    delete button;
    // An unknown letter still takes up its column, so R stays at column 1 and does not move to 0.
    Make(0, "XRq");
    EXPECT_EQ(button->StateToFrame(BTN_NORMAL), -1);
    EXPECT_EQ(button->StateToFrame(BTN_ROLLOVER), 1);
}

TEST_F(StateButtonTest, TransparentPixelsAreNotHit) {
    // The left half of every frame is the colour key.
    const DWORD key = 0x07E0;
    // Two columns by two rows of 20 x 10 frames. In each frame x 0 to 9 is the key and x 10 to 19
    // is solid; both columns use the colour of column 0, so only the row changes it.
    CBitmapImage* image =
        MakeTestImage(40, 20, [&](int x, int y) { return x % 20 < 10 ? key : FrameValue(0, y / 10); });
    tagSpriteSheet* round = InitSpriteSheet(nullptr, image, 20, 10, 2, 2, key, true);
    const TRect r = Rc(100, 100, 119, 109);
    button = new CStateButton(dialog, &r, round, 7, "NS", WS_VISIBLE, 0);
    screen.Pump();
    // Three pixels into the frame, on the key; the other point is 13 pixels in, on the solid half.
    TPoint left = {103, 105};
    TPoint right = {113, 105};
    EXPECT_FALSE(button->HitTest(&left));
    EXPECT_TRUE(button->HitTest(&right));
    // The transparent part shows the dialog behind.
    EXPECT_EQ(screen.FramePixel(103, 105), 0);
    EXPECT_EQ(screen.FramePixel(113, 105), std::int32_t(FrameValue(0, 0)));
    // A click there reaches the dialog instead of the button.
    screen.Click(103, 105);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_NORMAL);
    EXPECT_FALSE(dialog->MouseCodes().empty());
    // With the whole-rectangle style the pixel test is not made.
    button->ModifyStyle(BS_WHOLERECT, 0, FALSE);
    EXPECT_TRUE(button->HitTest(&left));
    // This sheet is not the fixture's, so the test frees it itself, and the button that draws from
    // it has to go first.
    delete button;
    button = nullptr;
    FreeSpriteSheet(round, true);
}

TEST_F(StateButtonTest, ButtonWithoutSheetIsHitEverywhereAndDrawsNothing) {
    const TRect r = Rc(100, 100, 119, 109);
    button = new CStateButton(dialog, &r, nullptr, 7, "NRSD", WS_VISIBLE, 0);
    screen.Pump();
    // There are no pixels to test, so every point in the rectangle counts as a hit, even near the
    // corner.
    TPoint p = {101, 101};
    EXPECT_TRUE(button->HitTest(&p));
}

/*
 * Checks how the desktop routes mouse and keyboard input, collects and repaints dirty rectangles,
 * and follows changes of its terminal window. Input is queued on the simulated screen and handed
 * out by Pump, where the desktop picks a target window by capture, mouse owner, pointer position
 * or focus; the test windows record what they get. Invalidated areas gather in a dirty list that
 * Pump paints and presents, unless repainting is suspended, which is how several tests inspect the
 * list. Direct calls such as SetCapture and SetFocus take effect at once, so their results are
 * checked without pumping.
 */
#include "game/platform/windows/Desktop.h"

#include "engine/graphics/MemoryDC.h"
#include "game/platform/windows/Control.h"
#include "game/platform/windows/RectList.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The corners are inclusive: 100 to 199 covers 100 pixels, which the area sums and box sizes in
// the tests below count on.
TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// Messages that pass the queue's hooks, by code.
std::vector<DWORD> g_seen;
int RecordHook(tagWndMsg* msg, LRESULT*) {
    // The list is global because the hook is a plain function with no object to write to; SetUp
    // empties it so that no test sees another's codes.
    g_seen.push_back(msg->dwMessage);
    return 1; // not consumed
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        desktop = screen.Desktop();
    }
    // The mouse codes a window got, without "entered" and "left".
    static std::vector<DWORD> Presses(const CTestWindow* w) {
        std::vector<DWORD> codes;
        for (DWORD c : w->MouseCodes())
            if (c > MOUSE_CAPTURELOST && c != WMSG_MOUSEMOVE)
                codes.push_back(c);
        return codes;
    }

    CTestDesktop screen{640, 480};
    CDesktop* desktop = nullptr;
};

} // namespace

TEST_F(DesktopTest, DoubleClickWithoutAPressBeforeItCountsAsAPress) {
    CTestWindow* a = new CTestWindow(desktop, 0, 0, 99, 99, 1);
    CTestWindow* b = new CTestWindow(desktop, 200, 0, 299, 99, 2);
    // The press goes to a, the system then reports a double click over b.
    screen.LeftDown(50, 50);
    screen.LeftUp(50, 50);
    // Window b has seen no press yet, so it must get WMSG_LBUTTONDOWN here. Passing the double
    // click on would give it the second half of a pair whose first half went to a.
    screen.LeftDoubleClick(250, 50);
    screen.LeftUp(250, 50);
    // A press and a double click both over b stay what they are.
    screen.LeftDown(250, 50);
    screen.LeftUp(250, 50);
    screen.LeftDoubleClick(250, 50);
    // The same for the right button.
    screen.RightDoubleClick(50, 50);
    screen.RightDown(50, 50);
    screen.RightDoubleClick(50, 50);
    screen.Pump();
    EXPECT_EQ(Presses(a), (std::vector<DWORD>{WMSG_LBUTTONDOWN, WMSG_LBUTTONUP, WMSG_RBUTTONDOWN,
                                              WMSG_RBUTTONDOWN, WMSG_RBUTTONDBLCLK}));
    EXPECT_EQ(Presses(b), (std::vector<DWORD>{WMSG_LBUTTONDOWN, WMSG_LBUTTONUP, WMSG_LBUTTONDOWN,
                                              WMSG_LBUTTONUP, WMSG_LBUTTONDBLCLK}));
}

TEST_F(DesktopTest, MouseOverWindowGetsEnteredAndLeft) {
    CTestWindow* a = new CTestWindow(desktop, 0, 0, 99, 99, 1);
    CTestWindow* b = new CTestWindow(desktop, 200, 0, 299, 99, 2);
    screen.MouseMove(10, 10);
    screen.MouseMove(20, 10);
    screen.MouseMove(210, 10);
    screen.Pump();
    EXPECT_EQ(a->MouseCodes(),
              (std::vector<DWORD>{MOUSE_ENTERED, WMSG_MOUSEMOVE, WMSG_MOUSEMOVE, MOUSE_LEFT}));
    EXPECT_EQ(b->MouseCodes(), (std::vector<DWORD>{MOUSE_ENTERED, WMSG_MOUSEMOVE}));
    EXPECT_EQ(desktop->GetMouseOverWindow(), b);
    screen.MouseLeaves();
    screen.Pump();
    EXPECT_EQ(b->MouseCodes().back(), MOUSE_LEFT);
    EXPECT_EQ(desktop->GetMouseOverWindow(), nullptr);
}

TEST_F(DesktopTest, CaptureTakesAllMouseInputAndTheWindowUnderThePointerLeavesAtOnce) {
    CTestWindow* a = new CTestWindow(desktop, 0, 0, 99, 99, 1);
    CTestWindow* b = new CTestWindow(desktop, 200, 0, 299, 99, 2);
    screen.MouseMove(250, 50);
    screen.Pump();
    ASSERT_EQ(desktop->GetMouseOverWindow(), b);

    // No Pump follows: b is told that the pointer left during this very call, and the terminal's
    // capture is set so that input from outside the window keeps coming.
    desktop->SetCapture(a);
    EXPECT_EQ(b->MouseCodes().back(), MOUSE_LEFT);
    EXPECT_EQ(desktop->GetMouseOverWindow(), nullptr);
    EXPECT_EQ(screen.Terminal()->GetCapture(), screen.Window());

    a->Clear();
    b->Clear();
    screen.MouseMove(260, 50);
    screen.LeftDown(260, 50);
    screen.LeftUp(600, 400);
    screen.Pump();
    EXPECT_TRUE(b->events.empty());
    // While captured, a gets no MOUSE_ENTERED, although the pointer is over b and later over
    // neither window.
    EXPECT_EQ(a->MouseCodes(), (std::vector<DWORD>{WMSG_MOUSEMOVE, WMSG_LBUTTONDOWN, WMSG_LBUTTONUP}));
    // The point is passed on as it is, not clamped to the captured window, whose right edge is at
    // 99.
    EXPECT_EQ(a->events[2].point.x, 600);

    desktop->SetCapture(nullptr);
    EXPECT_EQ(a->MouseCodes().back(), MOUSE_CAPTURELOST);
    EXPECT_EQ(screen.Terminal()->GetCapture(), nullptr);
    screen.MouseMove(250, 50);
    screen.Pump();
    // Once capture has ended, the pointer counts as newly arrived, so b is entered again before it
    // gets the move.
    EXPECT_EQ(b->MouseCodes().front(), MOUSE_ENTERED);
}

TEST_F(DesktopTest, PointerLeavingTheTerminalTakesCaptureAway) {
    CTestWindow* a = new CTestWindow(desktop, 0, 0, 99, 99, 1);
    screen.MouseMove(50, 50);
    screen.Pump();
    desktop->SetCapture(a);
    a->Clear();
    screen.MouseLeaves();
    screen.Pump();
    // Just one notice arrives. The capture call had already left no window under the pointer, so
    // no MOUSE_LEFT follows.
    EXPECT_EQ(a->MouseCodes(), (std::vector<DWORD>{MOUSE_CAPTURELOST}));
    EXPECT_EQ(desktop->GetCapture(), nullptr);
    EXPECT_EQ(screen.Terminal()->GetCapture(), nullptr);
}

TEST_F(DesktopTest, MouseOwnerReceivesEverythingOutsideItself) {
    CTestWindow* under = new CTestWindow(desktop, 0, 0, 639, 479, 1);
    CTestWindow* owner = new CTestWindow(desktop, 100, 100, 199, 199, 2);
    CTestWindow* inner = new CTestWindow(owner, 110, 110, 120, 120, 3);
    desktop->SetMouseOwner(owner);
    EXPECT_EQ(screen.Terminal()->GetCapture(), screen.Window());
    screen.LeftDown(10, 10);
    // Inside the owner the normal search for the window under the point still applies, so this
    // press goes to inner, whereas the one at (10, 10) was diverted from under to owner.
    screen.LeftDown(115, 115);
    screen.Pump();
    EXPECT_TRUE(Presses(under).empty());
    EXPECT_EQ(Presses(owner), (std::vector<DWORD>{WMSG_LBUTTONDOWN}));
    EXPECT_EQ(Presses(inner), (std::vector<DWORD>{WMSG_LBUTTONDOWN}));
    // The desktop must drop its pointer to the owner and give back the terminal's capture when the
    // window is destroyed; otherwise the next press could not reach under.
    delete owner;
    EXPECT_EQ(desktop->GetMouseOwner(), nullptr);
    EXPECT_EQ(screen.Terminal()->GetCapture(), nullptr);
    screen.LeftDown(10, 10);
    screen.Pump();
    EXPECT_EQ(Presses(under), (std::vector<DWORD>{WMSG_LBUTTONDOWN}));
}

TEST_F(DesktopTest, WindowDestroyedWhileLeavingIsNotEntered) {
    CTestWindow* a = new CTestWindow(desktop, 0, 0, 99, 99, 1);
    CTestWindow* b = new CTestWindow(desktop, 200, 0, 299, 99, 2);
    screen.MouseMove(50, 50);
    screen.Pump();
    bool bGone = false;
    // The move to b first tells a that the pointer left, and this handler deletes b at that
    // moment. The desktop must therefore look again before it enters the window it had found. The
    // flag keeps a second MOUSE_LEFT from deleting b twice.
    a->onMouse = [&](CTestWindow*, DWORD code, const TPoint&) {
        if (code == MOUSE_LEFT && !bGone) {
            bGone = true;
            delete b;
        }
    };
    screen.MouseMove(250, 50);
    screen.LeftDown(250, 50);
    screen.Pump();
    EXPECT_TRUE(bGone);
    // With b gone, the desktop itself is the window under (250, 50), so it takes the place of the
    // deleted target.
    EXPECT_EQ(desktop->GetMouseOverWindow(), desktop);
}

TEST_F(DesktopTest, FocusMovesWithSetFocusAndActivation) {
    CTestWindow* a = new CTestWindow(desktop, 0, 0, 99, 99, 1);
    CTestWindow* b = new CTestWindow(desktop, 200, 0, 299, 99, 2);
    desktop->SetFocus(a);
    desktop->SetFocus(b);
    ASSERT_EQ(a->events.size(), 2u);
    EXPECT_EQ(a->events[0].code, WMSG_SETFOCUS);
    EXPECT_EQ(a->events[1].code, WMSG_KILLFOCUS);
    // High tells why the focus changed: 0 for a move between windows, 1 when the whole terminal
    // window is deactivated or activated, as checked further down.
    EXPECT_EQ(a->events[1].high, 0);
    EXPECT_EQ(desktop->GetFocus(), b);

    screen.KeyDown(VK_RETURN);
    screen.Pump();
    ASSERT_EQ(b->events.back().code, WMSG_KEYDOWN);
    EXPECT_EQ(b->events.back().high, VK_RETURN);
    // A key arrives with the virtual key in high and its character in low; for Return both are 13.
    EXPECT_EQ(b->events.back().low, 13);

    b->Clear();
    screen.Deactivate();
    screen.Pump();
    EXPECT_EQ(desktop->GetFocus(), nullptr);
    ASSERT_EQ(b->events.size(), 1u);
    EXPECT_EQ(b->events[0].code, WMSG_KILLFOCUS);
    EXPECT_EQ(b->events[0].high, 1);
    // Typed while no window has the focus, this key is lost and not kept for later: b ends up with
    // just WMSG_KILLFOCUS and WMSG_SETFOCUS.
    screen.KeyDown('A');
    screen.Activate();
    screen.Pump();
    EXPECT_EQ(desktop->GetFocus(), b);
    ASSERT_EQ(b->events.size(), 2u);
    EXPECT_EQ(b->events[1].code, WMSG_SETFOCUS);
    EXPECT_EQ(b->events[1].high, 1);
}

TEST_F(DesktopTest, DestroyingTheFocusWindowLeavesNoFocusAndPostsTheNotice) {
    screen.Queue()->AddHook(RecordHook, 0);
    CTestWindow* panel = new CTestWindow(desktop, 0, 0, 99, 99, 1);
    CTestWindow* field = new CTestWindow(panel, 10, 10, 20, 20, 2);
    desktop->SetFocus(field);
    // The focus sits on a child of the deleted window, so clearing it has to work for nested
    // windows too. The remembered last focus must go as well, or activation would restore a dead
    // pointer.
    delete panel;
    EXPECT_EQ(desktop->GetFocus(), nullptr);
    EXPECT_EQ(desktop->GetLastFocus(), nullptr);
    screen.Pump();
    // The notice is posted and not sent, so the hook sees it only once the queue has been pumped.
    EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), WMSG_FOCUSGONE), g_seen.end());
    // Activation finds no window to give the focus back to.
    screen.Deactivate();
    screen.Activate();
    screen.Pump();
    EXPECT_EQ(desktop->GetFocus(), nullptr);
}

TEST_F(DesktopTest, TheFiftyFirstDirtyRectangleIsFoldedIntoTheLast) {
    desktop->SetDesktopStyle(DS_SUSPENDREPAINT, 0);
    for (int i = 0; i < 50; ++i) {
        // Single pixels 10 apart do not merge: the box around two neighbours is 11 pixels, more
        // than their 1 + 1. That fills the list with 50 separate entries.
        TRect r = Rc(i * 10, 0, i * 10, 0);
        desktop->InvalidateRect(&r, nullptr, FALSE);
    }
    ASSERT_EQ(desktop->GetDirtyCount(), 50);
    // A copy is needed because the next call changes the desktop's own list.
    const std::vector<TRect> before(desktop->GetDirtyList(), desktop->GetDirtyList() + 50);
    TRect extra = Rc(495, 5, 495, 5);
    desktop->InvalidateRect(&extra, nullptr, FALSE);
    ASSERT_EQ(desktop->GetDirtyCount(), 50);
    for (int i = 0; i < 49; ++i)
        EXPECT_TRUE(IsSameRect(desktop->GetDirtyList()[i], before[std::size_t(i)]));
    // The list is full, so the cost rule no longer decides. The last entry (490, 0) grows to take
    // in (495, 5), a box of 36 pixels for 2 dirty ones, and the other 49 stay as they were.
    EXPECT_TRUE(IsSameRect(desktop->GetDirtyList()[49], Rc(490, 0, 495, 5)));
}

TEST_F(DesktopTest, OverlappingDirtyRectanglesMergeWhenTheirBoxIsCheaper) {
    desktop->SetDesktopStyle(DS_SUSPENDREPAINT, 0);
    TRect a = Rc(0, 0, 9, 9);
    TRect b = Rc(3, 3, 12, 12);   // box 169 < 100 + 100
    TRect c = Rc(100, 0, 109, 9); // far: stays apart
    TRect d = Rc(102, 2, 103, 3); // inside c
    for (TRect* r : {&a, &b, &c, &d})
        desktop->InvalidateRect(r, nullptr, FALSE);
    // The first two become one box of 13 x 13 = 169 pixels, and the fourth disappears into the
    // third, which leaves 2 entries.
    ASSERT_EQ(desktop->GetDirtyCount(), 2);
    EXPECT_TRUE(IsSameRect(desktop->GetDirtyList()[0], Rc(0, 0, 12, 12)));
    // A box no cheaper than the two keeps them apart.
    TRect e = Rc(200, 0, 209, 9);
    TRect f = Rc(205, 5, 214, 14); // box 225 > 100 + 100
    desktop->InvalidateRect(&e, nullptr, FALSE);
    desktop->InvalidateRect(&f, nullptr, FALSE);
    EXPECT_EQ(desktop->GetDirtyCount(), 4);
    EXPECT_TRUE(IsSameRect(desktop->GetDirtyList()[1], Rc(100, 0, 109, 9)));
}

TEST_F(DesktopTest, OpaqueWindowsInFrontTrimTheRepaintRectangle) {
    CTestWindow* back = new CTestWindow(desktop, 0, 0, 199, 199, 1);
    CTestWindow* bar = new CTestWindow(desktop, 0, 0, 199, 49, 2); // covers the top edge across
    screen.Pump();
    desktop->SetDesktopStyle(DS_SUSPENDREPAINT, 0);
    TRect r = Rc(10, 10, 100, 100);
    // TRUE asks for the rectangle to be cut down by what covers it; the FALSE used in the tests
    // above records it as given.
    desktop->InvalidateRect(&r, back, TRUE);
    ASSERT_EQ(desktop->GetDirtyCount(), 1);
    // The bar spans the full width of the rectangle, so its top can move down. It moves to 49, the
    // bar's last row, which leaves one row of overlap.
    EXPECT_TRUE(IsSameRect(desktop->GetDirtyList()[0], Rc(10, 49, 100, 100)));

    // A transparent window does not trim.
    bar->ModifyStyle(WS_TRANSPARENT, 0, FALSE);
    TRect far = Rc(300, 10, 310, 100); // outside back: cut away entirely
    desktop->InvalidateRect(&far, back, TRUE);
    EXPECT_EQ(desktop->GetDirtyCount(), 1);
    TRect again = Rc(150, 10, 160, 100);
    desktop->InvalidateRect(&again, back, TRUE);
    // It keeps its top at 10 because the bar no longer hides anything. It also stays a separate
    // entry, as the box around both would cost 151 * 91 = 13741 pixels against 4732 + 1001.
    EXPECT_TRUE(IsSameRect(desktop->GetDirtyList()[1], Rc(150, 10, 160, 100)));

    // A window covered whole by an opaque child records nothing.
    CTestWindow* holder = new CTestWindow(desktop, 300, 300, 339, 339, 3);
    new CTestWindow(holder, 300, 300, 339, 339, 4);
    // Repainting is resumed and pumped so that the list is empty and the counts below start from
    // 0.
    desktop->SetDesktopStyle(0, DS_SUSPENDREPAINT);
    screen.Pump();
    ASSERT_EQ(desktop->GetDirtyCount(), 0);
    holder->Invalidate(nullptr, TRUE);
    EXPECT_EQ(desktop->GetDirtyCount(), 0);
    // Without trimming, the same hidden area is recorded after all.
    holder->Invalidate(nullptr, FALSE);
    EXPECT_EQ(desktop->GetDirtyCount(), 1);
}

TEST_F(DesktopTest, RepaintPresentsOnlyTheDirtyRectangles) {
    CTestWindow* w = new CTestWindow(desktop, 0, 0, 199, 199, 9);
    screen.Pump();
    // Creating the windows has already presented something, so the test compares with this count
    // and not with 0.
    const int presents = screen.Window()->GetPresentCount();
    TRect part = Rc(20, 30, 40, 50);
    // The new fill value holds for the whole window but only a part is invalidated. Pixel (19,
    // 30), one column outside, must therefore keep the old 9.
    w->fill = 11;
    w->Invalidate(&part, TRUE);
    screen.Pump();
    EXPECT_EQ(screen.Window()->GetPresentCount(), presents + 1);
    ASSERT_EQ(screen.Window()->GetPresentedRects().size(), 1u);
    EXPECT_TRUE(IsSameRect(screen.Window()->GetPresentedRects()[0], part));
    EXPECT_EQ(screen.FramePixel(20, 30), 11);
    EXPECT_EQ(screen.FramePixel(19, 30), 9);
    // Nothing dirty: nothing presented.
    screen.Pump();
    EXPECT_EQ(screen.Window()->GetPresentCount(), presents + 1);
    // Suspended repaint keeps the list until it is resumed.
    desktop->SetDesktopStyle(DS_SUSPENDREPAINT, 0);
    // This Pump may neither paint nor lose the rectangle; the one after resuming presents it,
    // which makes 2 presents since the start.
    w->Invalidate(&part, TRUE);
    screen.Pump();
    EXPECT_EQ(desktop->GetDirtyCount(), 1);
    desktop->SetDesktopStyle(0, DS_SUSPENDREPAINT);
    screen.Pump();
    EXPECT_EQ(desktop->GetDirtyCount(), 0);
    EXPECT_EQ(screen.Window()->GetPresentCount(), presents + 2);
}

TEST_F(DesktopTest, ChildCoveringMostOfTheRectangleKeepsItsParentFromPaintingBehindIt) {
    CTestWindow* parent = new CTestWindow(desktop, 0, 0, 99, 99, 1);
    // The child covers 80 of the parent's 100 columns, so the parent should paint only the strip
    // from 80 to 99. It may do so in several pieces, which is why each recorded clip is checked.
    CTestWindow* child = new CTestWindow(parent, 0, 0, 79, 99, 2);
    CBitmap bitmap;
    // Create returns nullptr on success.
    ASSERT_EQ(bitmap.Create(100, 100, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    {
        // The inner block ends the DC before the pixels are read and before a second DC is put on
        // the same bitmap.
        CMemoryDC dc(&bitmap);
        TRect all = Rc(0, 0, 99, 99);
        desktop->PaintRect(&dc, &all, desktop);
    }
    ASSERT_FALSE(parent->paints.empty());
    for (const TRect& clip : parent->paints)
        EXPECT_FALSE(RectsOverlap(clip, child->Rect())) << clip.left << "," << clip.top;
    ASSERT_EQ(child->paints.size(), 1u);
    EXPECT_TRUE(IsSameRect(child->paints[0], child->Rect()));
    EXPECT_EQ(bitmap.GetPixel(50, 50), 2);
    EXPECT_EQ(bitmap.GetPixel(90, 50), 1);

    // A transparent child lets its parent paint first.
    parent->Clear();
    child->Clear();
    child->ModifyStyle(WS_TRANSPARENT, 0, FALSE);
    {
        CMemoryDC dc(&bitmap);
        TRect all = Rc(0, 0, 99, 99);
        desktop->PaintRect(&dc, &all, desktop);
    }
    bool paintedBehind = false;
    for (const TRect& clip : parent->paints)
        paintedBehind = paintedBehind || RectsOverlap(clip, child->Rect());
    EXPECT_TRUE(paintedBehind);
    EXPECT_FALSE(parent->paintOvers.empty());
}

TEST_F(DesktopTest, RegionListLeavesOutWindowsThatCutThemselvesOut) {
    CTestWindow* movie = new CTestWindow(desktop, 100, 100, 199, 199, 5, WS_VISIBLE | WS_NOREGION);
    screen.Pump();
    const TRect* region = nullptr;
    int count = 0;
    ASSERT_TRUE(screen.Window()->GetClipRegion(&region, &count));
    std::int64_t area = 0;
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(RectsOverlap(region[i], movie->Rect()));
        area += RectArea(region[i]);
    }
    // The pieces must add up to 307200 - 10000 = 297200 pixels. Together with the overlap check
    // above, this catches a gap in the region or pieces that cover each other.
    EXPECT_EQ(area, 640 * 480 - 100 * 100);
    // The movie window's pixels are drawn into the back bitmap but not shown.
    EXPECT_EQ(screen.BackPixel(150, 150), 5);
    EXPECT_EQ(screen.FramePixel(150, 150), 0);

    movie->ModifyStyle(0, WS_NOREGION, TRUE);
    screen.Pump();
    // With no window cutting itself out, no clip region is left at all, and the frame shows the
    // window's pixels again.
    EXPECT_FALSE(screen.Window()->GetClipRegion(&region, &count));
    EXPECT_EQ(screen.FramePixel(150, 150), 5);
}

TEST_F(DesktopTest, TerminalResizeResizesTheDesktopAndTellsTopLevelWindows) {
    CTestWindow* top = new CTestWindow(desktop, 0, 0, 99, 99, 1);
    CTestWindow* nested = new CTestWindow(top, 0, 0, 9, 9, 2);
    // 800x600 in the same pixel kind.
    WORD mode = FindMode(screen.Terminal(), 800, 600, PIXEL_KIND_8);
    ASSERT_NE(mode, NO_DISPLAY_MODE);
    ASSERT_TRUE(screen.Terminal()->SetMode(mode));
    EXPECT_TRUE(IsSameRect(desktop->Rect(), Rc(0, 0, 799, 599)));
    // SetMode tells the windows directly, before any Pump. Only children of the desktop hear of
    // it, and exactly once; passing it further down is left to them.
    EXPECT_EQ(top->MessageCodes(), (std::vector<DWORD>{WMSG_DESKTOPRESIZED}));
    EXPECT_TRUE(nested->MessageCodes().empty());
    screen.Pump();
    EXPECT_EQ(screen.Frame()->GetWidth(), 800);
    EXPECT_EQ(screen.FramePixel(50, 50), 1);
}

TEST_F(DesktopTest, FixedSizeDesktopKeepsItsRectangleAndScrolls) {
    desktop->SetDesktopStyle(DS_FIXEDSIZE, 0);
    CTestWindow* w = new CTestWindow(desktop, 600, 400, 639, 479, 3);
    // The window shrinks to 320x240 (not fitting the display any more).
    screen.Window()->SetFitToDisplay(FALSE);
    TRect small = Rc(0, 0, 319, 239);
    screen.Window()->SetRect(&small, 1);
    EXPECT_TRUE(IsSameRect(desktop->Rect(), Rc(0, 0, 639, 479)));
    int maxX = 0, maxY = 0;
    screen.Window()->GetScrollRange(&maxX, &maxY);
    // The range is what does not fit: 640 - 320 = 320 across and 480 - 240 = 240 down.
    EXPECT_EQ(maxX, 320);
    EXPECT_EQ(maxY, 240);

    // Scrolling to the far corner shows the window at the terminal's corner,
    // and mouse points arrive in desktop coordinates.
    screen.Window()->QueueEvent(TEV_SCROLLED, 5000, 5000);
    screen.LeftDown(310, 230);
    screen.Pump();
    EXPECT_EQ(desktop->GetScrollOffset().x, 320);
    EXPECT_EQ(desktop->GetScrollOffset().y, 240);
    EXPECT_EQ(screen.FramePixel(300, 220), 3);
    ASSERT_FALSE(w->events.empty());
    EXPECT_EQ(w->events.back().point.x, 630);
    EXPECT_EQ(w->events.back().point.y, 470);

    // A larger window clamps the scroll offset.
    TRect larger = Rc(0, 0, 479, 399);
    screen.Window()->SetRect(&larger, 1);
    // A 480 x 400 window leaves just 640 - 480 = 160 and 480 - 400 = 80 to scroll, so the old
    // offset has to shrink with the range.
    EXPECT_EQ(desktop->GetScrollOffset().x, 160);
    EXPECT_EQ(desktop->GetScrollOffset().y, 80);
}

TEST_F(DesktopTest, TerminalWindowGoingEndsTheDesktopAndItsWindows) {
    static int destroyed = 0;
    destroyed = 0;
    new CControl(desktop, nullptr, WS_VISIBLE, 1, 0, [](CControl*) { ++destroyed; });
    CTestWindow* w = new CTestWindow(desktop, 0, 0, 10, 10, 1);
    // Due only after 100, this message still waits in the queue when its target is destroyed. It
    // must lose its target but may keep its place until its time has come.
    w->PostMessage(w, 1234, 0, 0, 100);
    screen.Terminal()->RemoveWindow(screen.Window());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(screen.Desktop(), nullptr);
    EXPECT_EQ(screen.Queue()->GetCount(), 1u); // voided, popped later
    screen.Advance(200);
    EXPECT_EQ(screen.Queue()->GetCount(), 0u);
}

TEST_F(DesktopTest, FullRepaintMarksFullPaintWindowsAndRepaintsEverything) {
    CTestWindow* w = new CTestWindow(desktop, 0, 0, 99, 99, 1, WS_VISIBLE | WS_FULLPAINT);
    EXPECT_TRUE(w->HasStyle(WS_FULLPAINTPENDING));
    // Creation sets the flag already, so it is cleared here; finding it set again later can then
    // only come from the full repaint event.
    w->ModifyStyle(0, WS_FULLPAINTPENDING, FALSE);
    screen.Pump();
    const int presents = screen.Window()->GetPresentCount();
    screen.Window()->QueueEvent(TEV_FULLREPAINT, 0, 0);
    screen.Pump();
    EXPECT_TRUE(w->HasStyle(WS_FULLPAINTPENDING));
    EXPECT_EQ(screen.Window()->GetPresentCount(), presents + 1);
    ASSERT_EQ(screen.Window()->GetPresentedRects().size(), 1u);
    EXPECT_TRUE(IsSameRect(screen.Window()->GetPresentedRects()[0], Rc(0, 0, 639, 479)));
}

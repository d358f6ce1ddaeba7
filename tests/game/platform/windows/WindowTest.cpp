/*
 * Exercises painting, hit tests, visible areas, cursors and messages of windows on a test screen.
 * Windows are created with new and attach themselves to the parent they are given; the desktop
 * deletes those still attached, so a test deletes one itself only after detaching it or to see
 * what deletion does. Changes reach the frame when the screen is pumped, and posted messages wait
 * in a queue until Pump or Advance finds them due. Rectangles are in screen coordinates, for
 * children too, and include their right and bottom edges. Of two overlapping siblings, the one
 * created later starts in front.
 */
#include "game/platform/windows/Window.h"

#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The casts are needed because braces refuse to narrow an int to the 16-bit members.
TPoint Pt(int x, int y) {
    return {std::int16_t(x), std::int16_t(y)};
}

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// Two pixel values that exist in each kind.
struct TKindCase {
    int kind;
    DWORD first;
    DWORD second;
    DWORD third;
};

} // namespace

// Runs the same painting steps once for each pixel kind, as the values written to the frame differ
// in width and layout.
class WindowPaintingTest : public ::testing::TestWithParam<TKindCase> {};

TEST_P(WindowPaintingTest, OverlappingWindowsArePaintedBackToFrontOnTheFrame) {
    const TKindCase k = GetParam();
    CTestDesktop screen(200, 150, k.kind);
    CTestWindow* back = new CTestWindow(screen.Desktop(), 10, 10, 59, 59, k.first);
    CTestWindow* front = new CTestWindow(screen.Desktop(), 40, 40, 89, 89, k.second);
    // A child that reaches out of its parent is cut to it.
    new CTestWindow(back, 50, 20, 70, 30, k.third);
    screen.Pump();

    EXPECT_EQ(screen.FramePixel(5, 5), 0); // the desktop's black
    EXPECT_EQ(screen.FramePixel(20, 20), std::int32_t(k.first));
    EXPECT_EQ(screen.FramePixel(50, 50), std::int32_t(k.second));
    EXPECT_EQ(screen.FramePixel(89, 89), std::int32_t(k.second));
    EXPECT_EQ(screen.FramePixel(90, 90), 0);
    EXPECT_EQ(screen.FramePixel(55, 25), std::int32_t(k.third));
    EXPECT_EQ(screen.FramePixel(65, 25), 0);

    // Both windows cover (50, 50), so that pixel tells which is in front; (70, 70) belongs to the
    // other window alone and must not change.
    screen.Desktop()->BringChildToTop(back, TRUE);
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(50, 50), std::int32_t(k.first));
    EXPECT_EQ(screen.FramePixel(70, 70), std::int32_t(k.second));

    // Hiding with repaint shows what lies behind.
    back->ModifyStyle(0, WS_VISIBLE, TRUE);
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(50, 50), std::int32_t(k.second));
    EXPECT_EQ(screen.FramePixel(20, 20), 0);
    // The child was not hidden itself; it goes with its parent.
    EXPECT_EQ(screen.FramePixel(55, 25), 0);

    // Removing a window with repaint clears its place.
    screen.Desktop()->RemoveChild(front, TRUE);
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(50, 50), 0);
    delete front;
}

INSTANTIATE_TEST_SUITE_P(PixelKinds, WindowPaintingTest,
                         ::testing::Values(TKindCase{PIXEL_KIND_8, 200, 100, 50},
                                           TKindCase{PIXEL_KIND_555, 0x7C00, 0x03E0, 0x001F},
                                           TKindCase{PIXEL_KIND_565, 0xF800, 0x07E0, 0x001F},
                                           TKindCase{PIXEL_KIND_24, 0xFF0000, 0x00FF00, 0x123456},
                                           TKindCase{PIXEL_KIND_32, 0xFF0000, 0x00FF00, 0x123456}),
                         [](const ::testing::TestParamInfo<TKindCase>& info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores; each case has a different kind, so its number is
                             // enough.
                             return "Kind" + std::to_string(info.param.kind);
                         });

TEST(WindowTest, ConstructionWithoutRectangleIsEmptyAndNeverHit) {
    CTestDesktop screen(100, 100);
    CTestWindow* w = new CTestWindow(screen.Desktop(), EMPTY_RECT, WS_VISIBLE, 1);
    // An empty rectangle has its right and bottom edges before its left and top ones, so even its
    // own corner (1, 1) is not inside.
    EXPECT_TRUE(IsSameRect(w->Rect(), Rc(1, 1, 0, 0)));
    TPoint p = Pt(1, 1);
    EXPECT_FALSE(w->HitTest(&p));
    EXPECT_EQ(screen.Desktop()->WindowFromPoint(&p), screen.Desktop());
}

TEST(WindowTest, HitTestsIncludeEdgesAndSkipHiddenWindows) {
    CTestDesktop screen(100, 100);
    CTestWindow* back = new CTestWindow(screen.Desktop(), 10, 10, 50, 50, 1);
    CTestWindow* front = new CTestWindow(screen.Desktop(), 30, 30, 70, 70, 2);
    CTestWindow* child = new CTestWindow(front, 40, 40, 45, 45, 3);
    struct {
        int x, y;
        CWindow* expected;
    } cases[] = {{10, 10, back},  {50, 50, front}, {70, 70, front}, {71, 70, screen.Desktop()},
                 {45, 45, child}, {46, 45, front}, {20, 20, back}};
    for (auto& c : cases) {
        TPoint p = Pt(c.x, c.y);
        EXPECT_EQ(screen.Desktop()->WindowFromPoint(&p), c.expected) << c.x << "," << c.y;
    }
    // Hiding the front window takes its child out of the search as well, so the point reaches the
    // window behind.
    front->ModifyStyle(0, WS_VISIBLE, FALSE);
    TPoint p = Pt(45, 45);
    EXPECT_EQ(screen.Desktop()->WindowFromPoint(&p), back);
    EXPECT_EQ(screen.Desktop()->ChildFromPoint(&p), back);
}

TEST(WindowTest, SetRectMovesChildrenByTheMoveOfTheTopLeftCornerOnly) {
    CTestDesktop screen(200, 200);
    CTestWindow* parent = new CTestWindow(screen.Desktop(), 10, 10, 50, 50, 1);
    CTestWindow* child = new CTestWindow(parent, 20, 20, 30, 30, 2);
    TRect grown = Rc(10, 10, 80, 90);
    // The corner stays at (10, 10) and only the size grows, so the child keeps its place.
    parent->SetRect(&grown, FALSE, TRUE);
    EXPECT_TRUE(IsSameRect(child->Rect(), Rc(20, 20, 30, 30)));
    TRect moved = Rc(15, 5, 85, 85);
    // The corner goes from (10, 10) to (15, 5), a move of +5 and -5, and takes the child from (20,
    // 20) to (25, 15).
    parent->SetRect(&moved, FALSE, TRUE);
    EXPECT_TRUE(IsSameRect(child->Rect(), Rc(25, 15, 35, 25)));
    TRect back = Rc(0, 0, 70, 80);
    // With the last argument FALSE the children stay where they are, although the corner moves by
    // -15 and -5.
    parent->SetRect(&back, FALSE, FALSE);
    EXPECT_TRUE(IsSameRect(child->Rect(), Rc(25, 15, 35, 25)));
}

TEST(WindowTest, MovingWithRepaintUncoversTheOldPlace) {
    CTestDesktop screen(100, 100);
    CTestWindow* w = new CTestWindow(screen.Desktop(), 10, 10, 29, 29, 7);
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(12, 12), 7);
    TRect moved = Rc(20, 20, 39, 39);
    w->SetRect(&moved, TRUE, TRUE);
    screen.Pump();
    // (12, 12) lies in the old place only, so it has to go back to the desktop's black.
    EXPECT_EQ(screen.FramePixel(12, 12), 0);
    EXPECT_EQ(screen.FramePixel(35, 35), 7);
    EXPECT_EQ(screen.FrameSolidValue(Rc(20, 20, 39, 39)), 7);
}

// A window that goes shows what lies behind it in its place, children and
// all, without a repaint asked for; a hidden one or one off the desktop asks
// for none.
TEST(WindowTest, DeletingAWindowUncoversWhatLiesBehind) {
    CTestDesktop screen(100, 100);
    CTestWindow* back = new CTestWindow(screen.Desktop(), 0, 0, 99, 99, 3);
    // Lies partly under the front window, so that its pixels at (65, 65) have to come back
    // together with those of its parent.
    new CTestWindow(back, 60, 60, 79, 79, 4);
    CTestWindow* front = new CTestWindow(screen.Desktop(), 10, 10, 69, 69, 7);
    new CTestWindow(front, 20, 20, 29, 29, 8);
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(25, 25), 8);
    EXPECT_EQ(screen.FramePixel(65, 65), 7);
    delete front;
    screen.Pump();
    // Stops at 59 because the other window's child starts at 60 and would break the single value.
    EXPECT_EQ(screen.FrameSolidValue(Rc(10, 10, 59, 59)), 3);
    EXPECT_EQ(screen.FramePixel(65, 65), 4);

    CTestWindow* hidden = new CTestWindow(screen.Desktop(), 10, 10, 19, 19, 9);
    hidden->ModifyStyle(0, WS_VISIBLE, TRUE);
    CTestWindow* loose = new CTestWindow(nullptr, 30, 30, 39, 39, 9);
    // Knows the desktop but has no parent, so it is not part of what the desktop shows.
    loose->SetDesktop(screen.Desktop());
    new CTestWindow(loose, 32, 32, 35, 35, 9);
    screen.Pump();
    // Hiding with repaint has marked an area dirty, and the pump must have used it up; otherwise
    // the zero after the deletions would prove nothing.
    ASSERT_EQ(screen.Desktop()->GetDirtyCount(), 0);
    delete hidden;
    delete loose;
    EXPECT_EQ(screen.Desktop()->GetDirtyCount(), 0);
}

TEST(WindowTest, IsRectUnobscuredLooksAtWindowsInFrontAndAncestors) {
    CTestDesktop screen(200, 200);
    CTestWindow* parent = new CTestWindow(screen.Desktop(), 0, 0, 99, 99, 1);
    CTestWindow* w = new CTestWindow(parent, 10, 10, 60, 60, 2);
    CTestWindow* cover = new CTestWindow(parent, 50, 50, 80, 80, 3);
    TRect covered = Rc(45, 45, 55, 55);
    TRect free = Rc(10, 10, 40, 40);
    // The cover starts at 50 and so takes the corner 50 to 55 of this rectangle. One covered pixel
    // is enough for a no.
    EXPECT_FALSE(w->IsRectUnobscured(&covered));
    EXPECT_TRUE(w->IsRectUnobscured(&free));
    // Null stands for the whole window, 10 to 60, which the cover reaches into until it is hidden.
    EXPECT_FALSE(w->IsRectUnobscured(nullptr));
    cover->ModifyStyle(0, WS_VISIBLE, FALSE);
    EXPECT_TRUE(w->IsRectUnobscured(nullptr));
    // A window in front of an ancestor covers too.
    new CTestWindow(screen.Desktop(), 0, 35, 199, 36, 4);
    EXPECT_FALSE(w->IsRectUnobscured(&free));
    parent->ModifyStyle(0, WS_VISIBLE, FALSE);
    // Nothing in front touches this corner; the answer is no only because the parent is hidden.
    TRect corner = Rc(10, 10, 12, 12);
    EXPECT_FALSE(w->IsRectUnobscured(&corner));
}

TEST(WindowTest, VisibleRectsAreTheWindowLessEverythingInFront) {
    CTestDesktop screen(200, 200);
    CTestWindow* parent = new CTestWindow(screen.Desktop(), 0, 0, 99, 99, 1);
    CTestWindow* w = new CTestWindow(parent, 10, 10, 120, 60, 2);
    new CTestWindow(parent, 30, 30, 80, 40, 3);           // in front, inside
    new CTestWindow(parent, 0, 0, 99, 99, 4, 0);          // hidden: covers nothing
    new CTestWindow(screen.Desktop(), 50, 0, 70, 199, 5); // in front of the parent
    TRect rects[RECT_LIST_CAPACITY];
    // Goes in as the room in the array and comes out as the number of rectangles, so it has to be
    // set again before each call.
    int count = RECT_LIST_CAPACITY;
    ASSERT_EQ(w->GetVisibleRects(rects, &count, nullptr), nullptr);

    std::vector<int> mask(200 * 200, 0);
    for (int i = 0; i < count; ++i)
        for (int y = rects[i].top; y <= rects[i].bottom; ++y)
            for (int x = rects[i].left; x <= rects[i].right; ++x)
                ++mask[std::size_t(y * 200 + x)];
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The window reaches to 120 but its parent cuts it at 99. The sibling's and the
            // strip's areas are then taken out, and the hidden sibling takes nothing.
            const bool expected = x >= 10 && x <= 99 && y >= 10 && y <= 60 &&
                                  !(x >= 30 && x <= 80 && y >= 30 && y <= 40) && !(x >= 50 && x <= 70);
            ASSERT_EQ(mask[std::size_t(y * 200 + x)], expected ? 1 : 0) << x << "," << y;
        }
    }

    TRect clip = Rc(0, 0, 20, 20);
    count = RECT_LIST_CAPACITY;
    ASSERT_EQ(w->GetVisibleRects(rects, &count, &clip), nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(IsSameRect(rects[0], Rc(10, 10, 20, 20)));

    // The strip alone splits the visible area in two, so one rectangle cannot hold it.
    count = 1;
    EXPECT_EQ(w->GetVisibleRects(rects, &count, nullptr), ERR_BUFFERTOOSMALL);

    parent->ModifyStyle(0, WS_VISIBLE, FALSE);
    count = RECT_LIST_CAPACITY;
    // A hidden parent is no error: the call succeeds with an empty list.
    EXPECT_EQ(w->GetVisibleRects(rects, &count, nullptr), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(WindowTest, CursorIsHandedDownOrOwnedByTheWindowUnderThePoint) {
    CTestDesktop screen(200, 200);
    alignas(8) static char cursors[3];
    // The addresses only stand for cursors that can be told apart; the test compares pointers.
    CCursor* outer = reinterpret_cast<CCursor*>(&cursors[0]);
    CCursor* inner = reinterpret_cast<CCursor*>(&cursors[1]);
    CCursor* fallback = reinterpret_cast<CCursor*>(&cursors[2]);
    CTestWindow* panel = new CTestWindow(screen.Desktop(), 0, 0, 99, 99, 1, WS_VISIBLE | WS_CURSORDOWN);
    panel->SetCursorID(outer);
    CTestWindow* button = new CTestWindow(panel, 10, 10, 20, 20, 2, WS_VISIBLE | WS_OWNCURSOR);
    button->SetCursorID(inner);
    CTestWindow* plain = new CTestWindow(panel, 30, 30, 40, 40, 3);
    // An arrow button that asks for a cursor of its own and has none set.
    CTestWindow* arrow = new CTestWindow(screen.Desktop(), 120, 10, 140, 30, 4, WS_VISIBLE | WS_OWNCURSOR);

    struct {
        int x, y;
        CWindow* window;
        // The button uses its own cursor, while the plain window has none and gets the panel's
        // through WS_CURSORDOWN. The desktop and the arrow have nothing to offer.
        CCursor* cursor;
    } cases[] = {{15, 15, button, inner},
                 {35, 35, plain, outer},
                 {50, 50, panel, outer},
                 {150, 150, screen.Desktop(), fallback},
                 {130, 20, arrow, fallback}};
    for (auto& c : cases) {
        TPoint p = Pt(c.x, c.y);
        // Set before each call, because a window without a cursor leaves the caller's value in
        // place.
        CCursor* cursor = fallback;
        EXPECT_EQ(screen.Desktop()->GetCursorWindow(&p, &cursor), c.window);
        EXPECT_EQ(cursor, c.cursor);
    }

    // The desktop shows it through the terminal window after a move.
    screen.Window()->SetCursor(fallback);
    screen.MouseMove(15, 15);
    screen.Pump();
    EXPECT_EQ(screen.Window()->GetCursor(), inner);

    // Over the button without a cursor and off it again: the terminal
    // window's cursor stays the one it had, never the system's (null).
    screen.Window()->SetCursor(fallback);
    screen.MouseMove(130, 20);
    screen.Pump();
    EXPECT_EQ(screen.Window()->GetCursor(), fallback);
    screen.MouseMove(150, 150);
    screen.Pump();
    EXPECT_EQ(screen.Window()->GetCursor(), fallback);
}

TEST(WindowTest, PostedMessagesArriveWhenDueAndSendAnswersAtOnce) {
    CTestDesktop screen(100, 100);
    CTestWindow* a = new CTestWindow(screen.Desktop(), 0, 0, 10, 10, 1);
    CTestWindow* b = new CTestWindow(screen.Desktop(), 20, 20, 30, 30, 2);
    // The doubled wParam shows that the answer of SendMessage comes from the receiver: 21 gives
    // 42.
    b->onMessage = [](CTestWindow*, tagWndMsg* msg) { return LRESULT(msg->wParam * 2); };

    a->PostMessage(b, 5000, 1, 0, 50);
    a->PostMessage(b, 5001, 2, 0, 0);
    a->PostMessage(b, 5002, 3, 0, 0); // same due time: order of posting
    // Sent after three messages were posted, yet it arrives first, because sending calls the
    // receiver without using the queue.
    EXPECT_EQ(a->SendMessage(b, 5003, 21, 0, 0), 42);
    EXPECT_EQ(b->MessageCodes(), (std::vector<DWORD>{5003}));
    screen.Pump();
    EXPECT_EQ(b->MessageCodes(), (std::vector<DWORD>{5003, 5001, 5002}));
    // The first message was posted with a delay of 50: after 40 it still waits, and the next 10
    // bring it.
    screen.Advance(40);
    EXPECT_EQ(b->MessageCodes().size(), 3u);
    screen.Advance(10);
    EXPECT_EQ(b->MessageCodes(), (std::vector<DWORD>{5003, 5001, 5002, 5000}));
    EXPECT_EQ(b->events.back().param1, 1u);
}

TEST(WindowTest, MessagesToADestroyedWindowAreNeverDelivered) {
    CTestDesktop screen(100, 100);
    CTestWindow* a = new CTestWindow(screen.Desktop(), 0, 0, 10, 10, 1);
    CTestWindow* b = new CTestWindow(screen.Desktop(), 20, 20, 30, 30, 2);
    a->PostMessage(b, 6000, 0, 0, 10);
    // The reverse direction is the control: its sender is gone when it falls due, but its receiver
    // lives, so it still arrives.
    b->PostMessage(a, 6001, 0, 0, 10);
    delete b;
    screen.Advance(20);
    EXPECT_EQ(a->MessageCodes(), (std::vector<DWORD>{6001}));
    EXPECT_EQ(screen.Queue()->GetCount(), 0u);
}

TEST(WindowTest, PostingIntoAFullQueueDropsTheMessageSilently) {
    CTestDesktop screen(100, 100);
    CTestWindow* a = new CTestWindow(screen.Desktop(), 0, 0, 10, 10, 1);
    // The queue holds 100, so codes 7000 to 7099 stay and the last 30 are dropped. Older messages
    // are not pushed out by newer ones.
    for (int i = 0; i < 130; ++i)
        a->PostMessage(a, 7000 + DWORD(i), 0, 0, 5);
    EXPECT_EQ(screen.Queue()->GetCount(), 100u);
    screen.Advance(5, 5);
    EXPECT_EQ(a->MessageCodes().size(), 100u);
    EXPECT_EQ(a->MessageCodes().back(), 7099u);
}

TEST(WindowTest, WithoutATerminalPostingDropsAndSendingAnswersZero) {
    CDesktop desktop(nullptr);
    CTestWindow* a = new CTestWindow(&desktop, 0, 0, 10, 10, 1);
    // Would answer 9 if it were ever called, so the 0 below and the empty event list show that
    // nothing reached the window.
    a->onMessage = [](CTestWindow*, tagWndMsg*) { return LRESULT(9); };
    a->PostMessage(a, 1, 0, 0, 0);
    EXPECT_EQ(a->SendMessage(a, 1, 0, 0, 0), 0);
    EXPECT_TRUE(a->events.empty());
}

TEST(WindowTest, QueriesGoToTheChildUnderThePoint) {
    struct CAnswering : CWindow {
        CAnswering(CWindow* parent, TRect r, LRESULT a) : CWindow(parent, &r, WS_VISIBLE), answer(a) {}
        LRESULT QueryPoint(const TPoint*) override { return answer; }
        // Asks the windows below it first and gives its own answer only when they return 0, which
        // counts as no answer.
        LRESULT QueryPointAll(const TPoint* p) override {
            LRESULT below = CWindow::QueryPointAll(p);
            return below ? below : answer;
        }
        LRESULT answer;
    };
    CTestDesktop screen(100, 100);
    new CAnswering(screen.Desktop(), Rc(0, 0, 50, 50), 1);
    CAnswering* front = new CAnswering(screen.Desktop(), Rc(0, 0, 20, 20), 0);
    TPoint p = Pt(10, 10);
    // QueryPoint stops at the frontmost window under the point and takes its 0 as the result;
    // QueryPointAll goes on to the window behind until one gives something other than 0.
    EXPECT_EQ(screen.Desktop()->QueryPoint(&p), 0);    // the front window answers 0
    EXPECT_EQ(screen.Desktop()->QueryPointAll(&p), 1); // the next one under the point answers
    front->answer = 2;
    EXPECT_EQ(screen.Desktop()->QueryPointAll(&p), 2);
}

TEST(WindowTest, ReparentingMovesTheWindowToTheFrontOfItsNewParent) {
    CTestDesktop screen(100, 100);
    CTestWindow* a = new CTestWindow(screen.Desktop(), 0, 0, 50, 50, 1);
    CTestWindow* b = new CTestWindow(screen.Desktop(), 0, 0, 50, 50, 2);
    CTestWindow* c = new CTestWindow(a, 0, 0, 10, 10, 3);
    new CTestWindow(a, 20, 20, 30, 30, 4);
    // Has to take the window out of the old parent's list as well: the sibling left there must be
    // first and have nothing after it.
    c->SetParent(b, TRUE);
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_EQ(b->GetFirstChild(), c);
    EXPECT_EQ(a->FindChild(0), a->GetFirstChild());
    EXPECT_EQ(a->GetFirstChild()->GetNextSibling(), nullptr);
    // The window now belongs to another parent, and removing works only on direct children, so the
    // call refuses with 0.
    EXPECT_EQ(screen.Desktop()->RemoveChild(c, FALSE), 0); // not its child
}

#include "game/platform/windows/Dialog.h"

#include "game/platform/windows/Control.h"
#include "game/platform/windows/RectList.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

namespace {

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

alignas(8) char g_cursors[2];
CCursor* const kMoveCursor = reinterpret_cast<CCursor*>(&g_cursors[0]);
CCursor* const kSizeCursor = reinterpret_cast<CCursor*>(&g_cursors[1]);

// A dialog with a frame: the top two rows size the top edge, the next eight
// rows are the caption that moves it, and four pixels at the other edges size
// them.
class CFrameDialog : public CDialog {
public:
    CFrameDialog(CWindow* parent, const TRect& rect, DWORD style) : CDialog(parent, &rect, style) {
        SetSizeLimits(120, 60, 400, 300);
    }
    WORD HitFrame(const TPoint* p, CCursor** cursor) override {
        const TRect& r = Rect();
        WORD code = 0;
        if (p->y < r.top + 2)
            code = FRAME_TOP;
        else if (p->y < r.top + 10)
            code = FRAME_MOVE;
        else {
            if (p->x <= r.left + 3)
                code |= FRAME_LEFT;
            if (p->x >= r.right - 3)
                code |= FRAME_RIGHT;
            if (p->y >= r.bottom - 3)
                code |= FRAME_BOTTOM;
        }
        if (cursor && code)
            *cursor = code == FRAME_MOVE ? kMoveCursor : kSizeCursor;
        return code;
    }
    void Paint(CDC* dc, const TRect* clip) override { dc->FillRect(clip, 40); }
};

class DialogTest : public ::testing::Test {
protected:
    CTestDesktop screen{640, 480};
};

} // namespace

TEST_F(DialogTest, DraggingTheCaptionMovesTheDialogAndItsControls) {
    CFrameDialog* dialog = new CFrameDialog(screen.Desktop(), Rc(100, 100, 299, 199), WS_VISIBLE);
    TRect place = Rc(120, 120, 169, 139);
    CControl* control = new CControl(dialog, &place, WS_VISIBLE, 1, 0, nullptr);
    dialog->Open();
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(150, 150), 40);

    screen.MouseMove(150, 105);
    screen.LeftDown(150, 105);
    screen.MouseMove(160, 110);
    screen.Pump();
    EXPECT_EQ(screen.Desktop()->GetCapture(), dialog);
    EXPECT_EQ(screen.Desktop()->GetFocus(), dialog);
    EXPECT_EQ(dialog->GetDragCode(), FRAME_MOVE);
    screen.MouseMove(180, 125);
    screen.LeftUp(180, 125);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(dialog->Rect(), Rc(130, 120, 329, 219)));
    EXPECT_TRUE(IsSameRect(control->Rect(), Rc(150, 140, 199, 159)));
    EXPECT_EQ(screen.Desktop()->GetCapture(), nullptr);
    EXPECT_EQ(dialog->GetDragCode(), 0);
    // The frame shows the dialog at its new place and the old place cleared.
    EXPECT_EQ(screen.FramePixel(320, 210), 40);
    EXPECT_EQ(screen.FramePixel(105, 105), 0);
}

TEST_F(DialogTest, SizingStopsTheDraggedEdgeAtTheLimitsAndFollowsBackFromThere) {
    CFrameDialog* dialog = new CFrameDialog(screen.Desktop(), Rc(100, 100, 299, 199), WS_VISIBLE);
    dialog->Open();

    // The right edge dragged past the minimum width of 120 stops there.
    screen.LeftDown(298, 150);
    screen.MouseMove(198, 150);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(dialog->Rect(), Rc(100, 100, 219, 199)));
    // Moving back, the edge stays until the pointer passes where it was held
    // (the pointer grabbed the edge one pixel left of it).
    screen.MouseMove(210, 150);
    screen.Pump();
    EXPECT_EQ(dialog->Rect().right, 219);
    screen.MouseMove(230, 150);
    screen.LeftUp(230, 150);
    screen.Pump();
    EXPECT_EQ(dialog->Rect().right, 231);

    // The left edge dragged beyond the maximum width of 400 stops there.
    screen.LeftDown(101, 150);
    screen.MouseMove(-200, 150);
    screen.LeftUp(-200, 150);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(dialog->Rect(), Rc(-168, 100, 231, 199)));

    // The bottom-right corner sizes both, the height held by its minimum of 60.
    screen.LeftDown(228, 197);
    screen.MouseMove(300, 100);
    screen.LeftUp(300, 100);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(dialog->Rect(), Rc(-168, 100, 231, 159)));
}

TEST_F(DialogTest, ThePlainDialogDoesNotDragAndLosingCaptureEndsADrag) {
    TRect r = Rc(100, 100, 299, 199);
    CDialog* plain = new CDialog(screen.Desktop(), &r, WS_VISIBLE);
    screen.Drag(150, 105, 200, 150);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(plain->Rect(), r));
    EXPECT_EQ(screen.Desktop()->GetCapture(), nullptr);

    CFrameDialog* framed = new CFrameDialog(screen.Desktop(), Rc(300, 300, 499, 399), WS_VISIBLE);
    screen.LeftDown(350, 305);
    screen.Pump();
    EXPECT_EQ(framed->GetDragCode(), FRAME_MOVE);
    screen.Desktop()->SetCapture(nullptr);
    EXPECT_EQ(framed->GetDragCode(), 0);
    screen.MouseMove(400, 400);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(framed->Rect(), Rc(300, 300, 499, 399)));
}

TEST_F(DialogTest, FrameCursorShowsOverTheFrameAndChildrenKeepTheirs) {
    CFrameDialog* dialog = new CFrameDialog(screen.Desktop(), Rc(100, 100, 299, 199), WS_VISIBLE);
    new CControl(dialog, nullptr, WS_VISIBLE, 1, 0, nullptr);
    TRect place = Rc(150, 150, 160, 160);
    CTestWindow* child = new CTestWindow(dialog, place, WS_VISIBLE, 5);
    TPoint caption = {150, 105};
    CCursor* cursor = nullptr;
    EXPECT_EQ(dialog->GetCursorWindow(&caption, &cursor), dialog);
    EXPECT_EQ(cursor, kMoveCursor);
    TPoint inside = {155, 155};
    cursor = nullptr;
    EXPECT_EQ(screen.Desktop()->GetCursorWindow(&inside, &cursor), child);
    EXPECT_EQ(cursor, nullptr);

    screen.MouseMove(298, 150);
    screen.Pump();
    EXPECT_EQ(screen.Window()->GetCursor(), kSizeCursor);
}

TEST_F(DialogTest, ModalDialogOwnsTheMouseAndClosingHandsItToTheNextModalDialog) {
    CTestWindow* parent = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, 1);
    CFrameDialog* first = new CFrameDialog(parent, Rc(10, 10, 209, 109), WS_VISIBLE | DLGS_MODAL);
    first->Open();
    EXPECT_EQ(screen.Desktop()->GetMouseOwner(), first);
    // A window of another class with the same style bit is not a modal dialog.
    new CTestWindow(parent, 300, 300, 310, 310, 2, WS_VISIBLE | DLGS_MODAL);
    CFrameDialog* second = new CFrameDialog(parent, Rc(100, 100, 299, 199), WS_VISIBLE | DLGS_MODAL);
    second->Open();
    EXPECT_EQ(screen.Desktop()->GetMouseOwner(), second);

    // Clicks outside the modal dialog reach it and nothing else.
    screen.LeftDown(500, 400);
    screen.Pump();
    EXPECT_TRUE(parent->MouseCodes().empty());

    // The parent may refuse the close.
    parent->onMessage = [](CTestWindow*, tagWndMsg* msg) -> LRESULT {
        return msg->dwMessage == WMSG_CLOSEQUERY && msg->wParam == 5 ? 1 : 0;
    };
    EXPECT_EQ(second->Close(5), 1);
    EXPECT_EQ(parent->GetFirstChild(), second);
    EXPECT_EQ(second->Close(6), 0);
    EXPECT_EQ(screen.Desktop()->GetMouseOwner(), first);
    EXPECT_EQ(parent->MessageCodes(), (std::vector<DWORD>{WMSG_CLOSEQUERY, WMSG_CLOSEQUERY}));
    EXPECT_EQ(parent->events[1].param1, 6u);
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(250, 150), 1); // the closed dialog's place is repainted
}

TEST_F(DialogTest, ChildrenAreEnabledDisabledAndFoundByClass) {
    TRect r = Rc(100, 100, 299, 199);
    CDialog* dialog = new CDialog(screen.Desktop(), &r, WS_VISIBLE);
    TRect place = Rc(110, 110, 150, 130);
    CControl* control = new CControl(dialog, &place, WS_VISIBLE, 12, 0, nullptr);
    dialog->DisableChild(12, TRUE);
    EXPECT_TRUE(control->HasStyle(CS_DISABLED));
    dialog->EnableChild(12, TRUE);
    EXPECT_FALSE(control->HasStyle(CS_DISABLED));
    dialog->DisableChild(99, TRUE); // nobody: nothing happens
    EXPECT_EQ(dialog->FindChildOfClass(12, CLASSID_CControl), static_cast<void*>(control));
    EXPECT_EQ(dialog->FindChildOfClass(12, CLASSID_CDialog), nullptr);
    EXPECT_EQ(dialog->FindChildOfClass(13, CLASSID_CControl), nullptr);
}

// Scrolling views and the keyboard of the window layer: keys arrive as
// virtual keys with key-up and system-key messages, the modifier state
// follows them, and a scrolling view clamps its position, steps by lines and
// pages and paints through a context prepared with its position.
#include "compat/mfc/View.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <tuple>
#include <vector>

using namespace mfc;

namespace {

class CKeyWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
            message == WM_SYSKEYUP)
            keys.emplace_back(message, static_cast<UINT>(wParam),
                              HIWORD(static_cast<std::uintptr_t>(lParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::tuple<UINT, UINT, UINT>> keys;
};

void SendKey(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
             bool repeat = false) {
    QKeyEvent event(type, key, modifiers, QString(), repeat);
    QApplication::sendEvent(widget, &event);
}

TEST(Keys, ArriveAsVirtualKeysWithKeyUpAndSystemKeyMessages) {
    struct TCase {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        UINT down;
        UINT up;
        UINT virtualKey;
    };
    const TCase cases[] = {
        {Qt::Key_Left, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, VK_LEFT},
        {Qt::Key_Down, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, VK_DOWN},
        {Qt::Key_Delete, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, VK_DELETE},
        {Qt::Key_Escape, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, VK_ESCAPE},
        {Qt::Key_Tab, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, VK_TAB},
        {Qt::Key_Backtab, Qt::ShiftModifier, WM_KEYDOWN, WM_KEYUP, VK_TAB},
        {Qt::Key_Control, Qt::ControlModifier, WM_KEYDOWN, WM_KEYUP, VK_CONTROL},
        {Qt::Key_7, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, '7'},
        {Qt::Key_O, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, 'O'},
        {Qt::Key_F2, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, VK_F1 + 1},
        // Alt, and keys pressed with Alt held, are system keys.
        {Qt::Key_Alt, Qt::AltModifier, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU},
        {Qt::Key_C, Qt::AltModifier, WM_SYSKEYDOWN, WM_SYSKEYUP, 'C'},
    };
    CKeyWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "k", 0, CRect(0, 0, 100, 100), nullptr, 0));
    for (const TCase& c : cases) {
        wnd.keys.clear();
        SendKey(wnd.GetWidget(), QEvent::KeyPress, c.qtKey, c.modifiers);
        SendKey(wnd.GetWidget(), QEvent::KeyPress, c.qtKey, c.modifiers, true);
        SendKey(wnd.GetWidget(), QEvent::KeyRelease, c.qtKey, c.modifiers);
        ASSERT_EQ(wnd.keys.size(), 3u) << c.qtKey;
        EXPECT_EQ(wnd.keys[0], std::make_tuple(c.down, c.virtualKey, 0u)) << c.qtKey;
        EXPECT_EQ(wnd.keys[1], std::make_tuple(c.down, c.virtualKey, 0x4000u)) << "a repeat: " << c.qtKey;
        EXPECT_EQ(wnd.keys[2], std::make_tuple(c.up, c.virtualKey, 0xC000u)) << c.qtKey;
    }
    // A key without a virtual key sends nothing.
    wnd.keys.clear();
    SendKey(wnd.GetWidget(), QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier);
    EXPECT_TRUE(wnd.keys.empty());
}

TEST(Keys, TheModifierStateFollowsTheKeys) {
    CKeyWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "k", 0, CRect(0, 0, 100, 100), nullptr, 0));
    for (const auto& [qtKey, modifier, virtualKey] :
         {std::tuple{Qt::Key_Shift, Qt::ShiftModifier, VK_SHIFT},
          std::tuple{Qt::Key_Control, Qt::ControlModifier, VK_CONTROL},
          std::tuple{Qt::Key_Alt, Qt::AltModifier, VK_MENU}}) {
        // The press of a modifier key may or may not carry its own bit.
        SendKey(wnd.GetWidget(), QEvent::KeyPress, qtKey, Qt::NoModifier);
        EXPECT_NE(GetKeyState(int(virtualKey)) & 0x8000, 0) << qtKey;
        SendKey(wnd.GetWidget(), QEvent::KeyRelease, qtKey, modifier);
        EXPECT_EQ(GetKeyState(int(virtualKey)) & 0x8000, 0) << qtKey;
    }
    SendKey(wnd.GetWidget(), QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
    SendKey(wnd.GetWidget(), QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
}

TEST(Cursor, MovingItIsReportedTruthfully) {
    // Some windowing systems refuse to move the cursor; the answer says so.
    const BOOL moved = SetCursorPos(40, 30);
    POINT at{0, 0};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(moved != FALSE, at.x == 40 && at.y == 30);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
}

class CPaintedView : public CScrollView {
public:
    void OnDraw(CDC* dc) override {
        origins.push_back(dc->GetViewportOrg());
        CRect box;
        dc->GetClipBox(&box);
        boxes.push_back(box);
    }
    std::vector<CPoint> origins;
    std::vector<CRect> boxes;
};

TEST(ScrollView, ClampsItsPositionStepsAndPaintsThroughIt) {
    CPaintedView view;
    ASSERT_TRUE(view.Create(nullptr, "v", 0, CRect(0, 0, 300, 200), nullptr, 0));
    view.SetScrollSizes(MM_TEXT, CSize(1000, 800), CSize(), CSize(32, 32));
    CRect client;
    view.GetClientRect(&client);
    // Both bars show and take their room from the client area.
    EXPECT_LT(client.Width(), 300);
    EXPECT_LT(client.Height(), 200);
    EXPECT_EQ(view.GetScrollLimit(SB_HORZ), 1000 - client.Width());
    EXPECT_EQ(view.GetScrollLimit(SB_VERT), 800 - client.Height());

    view.ScrollToPosition(CPoint(5000, -20));
    EXPECT_EQ(view.GetScrollPosition(), CPoint(1000 - client.Width(), 0));
    view.SendMessage(WM_HSCROLL, SB_LINELEFT);
    view.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(view.GetScrollPosition(), CPoint(1000 - client.Width() - 32, 32));
    view.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(view.GetScrollPosition().y, 32 + 80) << "the default page is a tenth";
    view.SendMessage(WM_HSCROLL, SB_TOP);
    EXPECT_EQ(view.GetScrollPosition().x, 0);
    // The bar the user drags moves the view.
    auto bars = view.GetWidget()->findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 2);
    QScrollBar* vertical = bars[0]->orientation() == Qt::Vertical ? bars[0] : bars[1];
    vertical->setValue(200);
    EXPECT_EQ(view.GetScrollPosition().y, 200);
    // The wheel scrolls three lines a notch.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.GetWidget(), &wheel);
    EXPECT_EQ(view.GetScrollPosition().y, 200 + 96);

    // A paint draws with the position as the logical origin.
    view.GetWidget()->grab();
    ASSERT_FALSE(view.origins.empty());
    EXPECT_EQ(view.origins.back(), CPoint(0, -(200 + 96)));
    EXPECT_EQ(view.boxes.back().top, 200 + 96);
    EXPECT_EQ(view.boxes.back().left, 0);

    // A window larger than the area scrolls no more.
    view.GetWidget()->resize(1200, 1000);
    EXPECT_EQ(view.GetScrollLimit(SB_HORZ), 0);
    EXPECT_EQ(view.GetScrollPosition(), CPoint(0, 0));
    view.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 1200, 1000));
}

} // namespace

/*
 * Builds a small tool window from a QWidget and works out its size and place. Create attaches the
 * widget to this object before it sends WM_CREATE, so a handler already finds a window with its
 * title and geometry, and shows it only afterwards. CenterWindow needs that window and does
 * nothing before it exists.
 */
#include "compat/mfc/MiniFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace mfc {

IMPLEMENT_DYNAMIC(CMiniFrameWnd, CWnd)

BOOL CMiniFrameWnd::Create(const char*, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                           UINT id) {
    if (GetWidget() != nullptr)
        return FALSE;
    QWidget* owner = parent != nullptr ? parent->GetWidget() : nullptr;
    auto* widget = new QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowCloseButtonHint);
    if (title != nullptr)
        widget->setWindowTitle(QString::fromUtf8(title));
    widget->move(rect.left, rect.top);
    // A rectangle with swapped edges gives size 0 instead of a negative one.
    widget->resize(std::max(0, static_cast<int>(rect.right - rect.left)),
                   std::max(0, static_cast<int>(rect.bottom - rect.top)));
    AttachWidget(widget, parent, id);
    SendMessage(WM_CREATE);
    if (style & WS_VISIBLE)
        widget->show();
    return TRUE;
}

// The whole frame allowance goes to the right and bottom edges, so the top left corner stays where
// it was.
void CMiniFrameWnd::CalcWindowRect(RECT* rect) const {
    if (rect == nullptr)
        return;
    const CSize extra = FrameExtra();
    rect->right += extra.cx;
    rect->bottom += extra.cy;
}

void CMiniFrameWnd::CenterWindow(CWnd* over) {
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return;
    if (over == nullptr)
        over = GetParent();
    QRect area;
    if (over != nullptr && over->GetWidget() != nullptr) {
        RECT r{};
        over->GetWindowRect(&r);
        area = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    RECT mine{};
    GetWindowRect(&mine);
    const int width = mine.right - mine.left;
    const int height = mine.bottom - mine.top;
    // Half the spare room goes on each side: an area 800 wide starting at 100 puts a frame 200
    // wide at 400.
    SetWindowPos(nullptr, area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace mfc

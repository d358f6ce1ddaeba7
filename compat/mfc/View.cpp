/*
 * Gives a view its paint sequence and adds scrolling by two child scroll bars. m_position is the
 * scroll position that counts: bars, messages and the wheel all change it through SetScrollPos,
 * which clamps it and sets the bar to match. A bar moved by the user sends WM_HSCROLL or
 * WM_VSCROLL to its own window, and WindowProc leads that back through Scroll to SetScrollPos.
 * m_updating marks changes made by the code, so they don't come back as messages.
 */
#include "compat/mfc/View.h"

#include <QObject>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace mfc {

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)

// ---- CView ----

void CView::OnPrepareDC(CDC*) {}

void CView::OnUpdate(CView*, LPARAM, void*) {
    Invalidate(TRUE);
}

// The first update goes through the virtual OnUpdate with no sender or hint, so an override there
// also handles the first fill.
void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnActivateFrame(UINT, CWnd*) {}

void CView::OnPaint() {
    CDC* dc = GetPaintDC();
    if (dc == nullptr)
        return;
    // The device context is prepared before drawing, so that OnDraw already works with the
    // scrolled origin.
    OnPrepareDC(dc);
    OnDraw(dc);
}

// ---- CScrollView ----

CScrollView::CScrollView() = default;

CScrollView::~CScrollView() = default;

BOOL CScrollView::Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                         CWnd* parent, UINT id) {
    if (!CWnd::Create(className, windowName, style, rect, parent, id))
        return FALSE;
    QWidget* widget = GetWidget();
    // A scrolling view takes the keyboard focus when clicked, hears every
    // mouse move (not only those with a button held) and draws all of its
    // pixels itself, so nothing is erased beneath it first.
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    // SB_HORZ and SB_VERT also serve as indexes into m_bars. The bars start hidden, and UpdateBars
    // decides which to show.
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        auto* scrollBar = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, widget);
        scrollBar->hide();
        QObject::connect(scrollBar, &QScrollBar::valueChanged, BindingContext(), [this, bar](int value) {
            // setValue and setRange emit valueChanged too. Without this check a position set by
            // the code would be sent round again as a scroll message.
            if (m_updating)
                return;
            SendMessage(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                        MAKEWPARAM(SB_THUMBPOSITION, static_cast<UINT>(value)), 0);
        });
        m_bars[bar] = scrollBar;
    }
    // Sizes given to SetScrollSizes before the window existed were just stored; here they reach
    // the bars.
    UpdateBars();
    return TRUE;
}

// Negative totals count as 0. A page or line that isn't positive becomes a tenth or a hundredth of
// the total: 2000 gives 200 and 20.
void CScrollView::SetScrollSizes(int, CSize total, CSize page, CSize line) {
    m_total = CSize(std::max(total.cx, 0), std::max(total.cy, 0));
    m_page = CSize(page.cx > 0 ? page.cx : m_total.cx / 10, page.cy > 0 ? page.cy : m_total.cy / 10);
    m_line = CSize(line.cx > 0 ? line.cx : m_total.cx / 100, line.cy > 0 ? line.cy : m_total.cy / 100);
    UpdateBars();
}

void CScrollView::GetDeviceScrollSizes(int& mapMode, CSize& total, CSize& page, CSize& line) const {
    mapMode = MM_TEXT;
    total = m_total;
    page = m_page;
    line = m_line;
}

// The furthest position at which the client area is still filled: a total of 1000 in a client
// width of 300 gives 700, and content that fits gives 0.
int CScrollView::GetScrollLimit(int bar) const {
    CRect client;
    GetClientRect(&client);
    return bar == SB_HORZ ? std::max(m_total.cx - client.Width(), 0)
                          : std::max(m_total.cy - client.Height(), 0);
}

int CScrollView::GetScrollPos(int bar) const {
    return bar == SB_HORZ ? m_position.x : m_position.y;
}

// Returns the position before the change. The bar is set even when the clamped position is the
// same, since its own value may differ. m_updating is false on return, so a caller that needs it
// set must set it again.
int CScrollView::SetScrollPos(int bar, int position, BOOL redraw) {
    const int previous = GetScrollPos(bar);
    const int clamped = std::clamp(position, 0, GetScrollLimit(bar));
    if (bar == SB_HORZ)
        m_position.x = clamped;
    else
        m_position.y = clamped;
    if (m_bars[bar] != nullptr) {
        m_updating = true;
        m_bars[bar]->setValue(clamped);
        m_updating = false;
    }
    if (redraw && previous != clamped)
        Invalidate(FALSE);
    return previous;
}

// Both directions change without a redraw, so one repaint shows the final position.
void CScrollView::ScrollToPosition(CPoint position) {
    SetScrollPos(SB_HORZ, position.x, FALSE);
    SetScrollPos(SB_VERT, position.y, FALSE);
    Invalidate(FALSE);
}

// Shifts the origin against the scroll: at position y = 200, a point drawn at y = 250 appears at
// 50 in the window.
void CScrollView::OnPrepareDC(CDC* dc) {
    dc->SetViewportOrg(-m_position.x, -m_position.y);
}

void CScrollView::UpdateBars() {
    QWidget* widget = GetWidget();
    if (widget == nullptr || m_bars[SB_HORZ] == nullptr)
        return;
    const int barWidth = m_bars[SB_VERT]->sizeHint().width();
    const int barHeight = m_bars[SB_HORZ]->sizeHint().height();
    const int width = widget->width();
    const int height = widget->height();
    // A bar takes room from the other direction, which may then need its
    // bar too.
    bool horizontal = m_total.cx > width;
    bool vertical = m_total.cy > height;
    // Each direction is tested again with the other's bar in mind. With 15-pixel bars, a total of
    // 500 x 400 in a window of 500 x 350 needs the vertical bar, which leaves a width of 485 and
    // so calls for the horizontal one too.
    horizontal = m_total.cx > width - (vertical ? barWidth : 0);
    vertical = m_total.cy > height - (horizontal ? barHeight : 0);
    // Set before the client rectangle is read, as the bars are placed along that rectangle's right
    // and lower edges.
    m_clientReserve = CSize(vertical ? barWidth : 0, horizontal ? barHeight : 0);
    CRect client;
    GetClientRect(&client);
    // A new range can change a bar's value by itself; the flag keeps that from being taken for a
    // scroll by the user.
    m_updating = true;
    QScrollBar* h = m_bars[SB_HORZ];
    h->setVisible(horizontal);
    h->setGeometry(0, client.Height(), client.Width(), barHeight);
    h->setRange(0, GetScrollLimit(SB_HORZ));
    h->setPageStep(std::max(client.Width(), 1));
    h->setSingleStep(std::max(m_line.cx, 1));
    QScrollBar* v = m_bars[SB_VERT];
    v->setVisible(vertical);
    v->setGeometry(client.Width(), 0, barWidth, client.Height());
    v->setRange(0, GetScrollLimit(SB_VERT));
    v->setPageStep(std::max(client.Height(), 1));
    v->setSingleStep(std::max(m_line.cy, 1));
    m_updating = false;
    // A larger window may show more than the old position allows.
    SetScrollPos(SB_HORZ, m_position.x, TRUE);
    SetScrollPos(SB_VERT, m_position.y, TRUE);
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    UpdateBars();
}

// Steps may run past either end, as SetScrollPos clamps the result. Thumb codes carry an absolute
// position; codes not listed change nothing.
void CScrollView::Scroll(int bar, UINT code, UINT position) {
    const int line = bar == SB_HORZ ? m_line.cx : m_line.cy;
    const int page = bar == SB_HORZ ? m_page.cx : m_page.cy;
    int to = GetScrollPos(bar);
    switch (code) {
    case SB_LINEUP:
        to -= line;
        break;
    case SB_LINEDOWN:
        to += line;
        break;
    case SB_PAGEUP:
        to -= page;
        break;
    case SB_PAGEDOWN:
        to += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        to = static_cast<int>(position);
        break;
    case SB_TOP:
        to = 0;
        break;
    case SB_BOTTOM:
        to = GetScrollLimit(bar);
        break;
    default:
        return;
    }
    SetScrollPos(bar, to, TRUE);
}

void CScrollView::OnHScroll(UINT code, UINT position) {
    Scroll(SB_HORZ, code, position);
}

void CScrollView::OnVScroll(UINT code, UINT position) {
    Scroll(SB_VERT, code, position);
}

BOOL CScrollView::OnMouseWheel(UINT flags, short delta, CPoint) {
    const int bar = (flags & MK_SHIFT) != 0 ? SB_HORZ : SB_VERT;
    const int line = bar == SB_HORZ ? m_line.cx : m_line.cy;
    // Whole steps of 120 count, three lines each: a delta of 120 gives -3, towards the start, and
    // -240 gives 6. A delta of 60 divides to 0, and the message is answered as not handled.
    const int steps = -delta / 120 * 3;
    if (steps == 0)
        return FALSE;
    // A line size of 0, which a total under 100 gives by default, still scrolls one pixel a line.
    SetScrollPos(bar, GetScrollPos(bar) + steps * std::max(line, 1), TRUE);
    return TRUE;
}

LRESULT CScrollView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        // The wheel delta and the coordinates are signed 16-bit halves. Without the casts a turn
        // towards the user, or a point left of or above the origin, would read as a large positive
        // number.
        return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)),
                            CPoint(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                                   static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)))));
    default:
        return CView::WindowProc(message, wParam, lParam);
    }
}

} // namespace mfc

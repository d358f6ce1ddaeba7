/*
 * Hit-tests, drags and paints a rectangle with up to eight handles. Track and TrackRubberBand
 * choose a handle and pass it to TrackHandle, which blocks in a CTrackLoop: an event filter on the
 * window turns mouse moves into new values of m_rect until the button is released or the drag is
 * cancelled. Painting and hit-testing share GetHandleMask and GetHandleRect, so a handle is
 * grabbed where it is drawn. m_rect may be inside out during and after a drag that allows it, so
 * the geometry methods work on a normalized copy.
 */
#include "compat/mfc/Tracker.h"

#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cstdlib>

namespace mfc {

namespace {

// Which edges a handle moves: left, top, right, lower (−1 none).
struct TEdges {
    bool left, top, right, bottom;
};

// The one table of which edges a handle moves; the drag, AdjustRect and NormalizeHit all use it.
// The default, which hitMiddle takes, sets all four edges.
TEdges EdgesOf(int handle) {
    switch (handle) {
    case CRectTracker::hitTopLeft:
        return {true, true, false, false};
    case CRectTracker::hitTopRight:
        return {false, true, true, false};
    case CRectTracker::hitBottomRight:
        return {false, false, true, true};
    case CRectTracker::hitBottomLeft:
        return {true, false, false, true};
    case CRectTracker::hitTop:
        return {false, true, false, false};
    case CRectTracker::hitRight:
        return {false, false, true, false};
    case CRectTracker::hitBottom:
        return {false, false, false, true};
    case CRectTracker::hitLeft:
        return {true, false, false, false};
    default:
        return {true, true, true, true};
    }
}

// Runs until the drag ends; the filter sees the captured window's events.
class CTrackLoop : public QObject {
public:
    // Saves the rectangle as it was before the drag. Moves are computed from it, a cancelled drag
    // goes back to it, and Run compares with it to tell whether anything changed.
    CTrackLoop(CRectTracker& tracker, int handle, CPoint start, bool allowInvert, CWnd* wnd)
        : m_tracker(tracker), m_handle(handle), m_start(start), m_allowInvert(allowInvert), m_wnd(wnd),
          m_original(tracker.m_rect) {}

    // Blocks in a nested event loop, so the tracker and the window must outlive the call. The
    // filter is installed before the loop starts and removed after it, which keeps this object
    // from being called once it is gone.
    bool Run() {
        QWidget* widget = m_wnd->GetWidget();
        widget->installEventFilter(this);
        m_wnd->SetCapture();
        m_loop.exec();
        widget->removeEventFilter(this);
        // The capture may have passed to another window during the drag; then it isn't this loop's
        // to release.
        if (CWnd::GetCapture() == m_wnd)
            ReleaseCapture();
        if (m_cancelled) {
            // OnChangedRect gets the rectangle being left, as in Move, so an override sees the way
            // back as one more change. It isn't called when nothing had moved.
            const CRect old = m_tracker.m_rect;
            m_tracker.m_rect = m_original;
            if (!(old == m_original))
                m_tracker.OnChangedRect(old);
            m_wnd->Invalidate();
            return false;
        }
        return !(m_tracker.m_rect == m_original);
    }

protected:
    // Mouse moves, releases and key presses are swallowed, so the window's own handlers don't act
    // on them during the drag. Hiding and deactivation cancel the drag but are passed on, since
    // the widget still has to handle them.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseMove:
            Move(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // The release may come at a point that no move event reported, so the rectangle is
                // brought there before the loop ends.
                Move(static_cast<QMouseEvent*>(event)->position().toPoint());
                m_loop.quit();
            }
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                m_cancelled = true;
                m_loop.quit();
            }
            return true;
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            m_cancelled = true;
            m_loop.quit();
            return false;
        default:
            return false;
        }
    }

private:
    void Move(QPoint at) {
        // The offset is counted from the press and applied to m_original, not added to the last
        // step, so limits applied on the way leave no error behind. After a press at x = 10, moves
        // to 15 and then 12 give offsets of 5 and 2.
        const int dx = at.x() - m_start.x;
        const int dy = at.y() - m_start.y;
        CRect r = m_original;
        const TEdges e = EdgesOf(m_handle);
        if (m_handle == CRectTracker::hitMiddle) {
            r.OffsetRect(dx, dy);
        } else {
            if (e.left)
                r.left += dx;
            if (e.top)
                r.top += dy;
            if (e.right)
                r.right += dx;
            if (e.bottom)
                r.bottom += dy;
            // The minimum size is applied before normalizing, while the sign still shows which
            // side of the fixed edge the moving one is on. Without inversion, a left edge dragged
            // from 10 to 70 past a right edge at 50 gives 50 to 70.
            m_tracker.AdjustRect(m_handle, &r);
            if (!m_allowInvert)
                r.NormalizeRect();
        }
        // A step that leaves the rectangle as it was causes no OnChangedRect call and no repaint.
        if (r == m_tracker.m_rect)
            return;
        const CRect old = m_tracker.m_rect;
        m_tracker.m_rect = r;
        m_tracker.OnChangedRect(old);
        m_wnd->Invalidate();
    }

    CRectTracker& m_tracker;
    int m_handle;
    CPoint m_start;
    bool m_allowInvert;
    CWnd* m_wnd;
    CRect m_original;
    bool m_cancelled = false;
    QEventLoop m_loop;
};

} // namespace

CRectTracker::CRectTracker(const RECT* rect, UINT style) : m_rect(*rect), m_nStyle(style) {}

// Bits 0 to 3, the corners, are always set here. A middle handle needs more than three handle
// sizes: with size 7, a width of 21 shows no top or bottom handle and 22 shows both.
UINT CRectTracker::GetHandleMask() const {
    UINT mask = 0x0F;
    CRect r = m_rect;
    r.NormalizeRect();
    // The middle handles only where they fit between the corners.
    if (r.Width() > 3 * m_nHandleSize)
        mask |= (1u << hitTop) | (1u << hitBottom);
    if (r.Height() > 3 * m_nHandleSize)
        mask |= (1u << hitLeft) | (1u << hitRight);
    return mask;
}

// For a rectangle 100 wide at x = 0 and size 7, the left handles span 0 to 7 inside or -7 to 0
// outside, and the top one 46 to 53 in both styles. A code that is no handle gives the whole
// normalized rectangle.
void CRectTracker::GetHandleRect(int handle, CRect* rect) const {
    CRect r = m_rect;
    r.NormalizeRect();
    const int size = m_nHandleSize;
    // Inside handles sit within the rectangle, outside ones around it.
    const bool outside = (m_nStyle & resizeOutside) != 0;
    const int left = outside ? r.left - size : r.left;
    const int right = outside ? r.right : r.right - size;
    const int top = outside ? r.top - size : r.top;
    const int bottom = outside ? r.bottom : r.bottom - size;
    const int midX = r.left + (r.Width() - size) / 2;
    const int midY = r.top + (r.Height() - size) / 2;
    int x = left, y = top;
    switch (handle) {
    case hitTopLeft:
        x = left, y = top;
        break;
    case hitTopRight:
        x = right, y = top;
        break;
    case hitBottomRight:
        x = right, y = bottom;
        break;
    case hitBottomLeft:
        x = left, y = bottom;
        break;
    case hitTop:
        x = midX, y = top;
        break;
    case hitRight:
        x = right, y = midY;
        break;
    case hitBottom:
        x = midX, y = bottom;
        break;
    case hitLeft:
        x = left, y = midY;
        break;
    default:
        *rect = r;
        return;
    }
    *rect = CRect(x, y, x + size, y + size);
}

// The two margins add up: outside handles of size 7 with a solid line turn 10 to 50 into 2 to 58.
void CRectTracker::GetTrueRect(RECT* rect) const {
    CRect r = m_rect;
    r.NormalizeRect();
    if (m_nStyle & resizeOutside)
        r.InflateRect(m_nHandleSize, m_nHandleSize);
    if (m_nStyle & (solidLine | dottedLine | hatchedBorder))
        r.InflateRect(1, 1);
    *rect = r;
}

// Handles are tried before the middle, because inside handles lie within the rectangle and would
// otherwise be hidden by it. The corners come first among them.
int CRectTracker::HitTest(CPoint point) const {
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const UINT mask = GetHandleMask();
        for (int handle = hitTopLeft; handle <= hitLeft; ++handle) {
            if ((mask & (1u << handle)) == 0)
                continue;
            CRect r;
            GetHandleRect(handle, &r);
            if (r.PtInRect(point))
                return handle;
        }
    }
    CRect r = m_rect;
    r.NormalizeRect();
    return r.PtInRect(point) ? hitMiddle : hitNothing;
}

// Swaps the edges of each flipped direction and looks up the handle that moves the result. With
// left 50 and right 10 the width is negative, so hitTopLeft becomes hitTopRight. The middle and
// hitNothing pass through unchanged.
int CRectTracker::NormalizeHit(int hit) const {
    if (hit < hitTopLeft || hit > hitLeft)
        return hit;
    const bool flipX = m_rect.Width() < 0;
    const bool flipY = m_rect.Height() < 0;
    TEdges e = EdgesOf(hit);
    if (flipX)
        std::swap(e.left, e.right);
    if (flipY)
        std::swap(e.top, e.bottom);
    for (int h = hitTopLeft; h <= hitLeft; ++h) {
        const TEdges f = EdgesOf(h);
        if (f.left == e.left && f.top == e.top && f.right == e.right && f.bottom == e.bottom)
            return h;
    }
    return hit;
}

BOOL CRectTracker::SetCursor(CWnd* wnd, UINT hitTest) const {
    if (hitTest != 1 || wnd == nullptr || wnd->GetWidget() == nullptr)
        return FALSE;
    // QCursor::pos is in screen coordinates, while HitTest expects those of the window.
    const QPoint at = wnd->GetWidget()->mapFromGlobal(QCursor::pos());
    const int hit = NormalizeHit(HitTest(CPoint(at.x(), at.y())));
    UINT cursor = 0;
    switch (hit) {
    case hitTopLeft:
    case hitBottomRight:
        cursor = IDC_SIZENWSE;
        break;
    case hitTopRight:
    case hitBottomLeft:
        cursor = IDC_SIZENESW;
        break;
    case hitTop:
    case hitBottom:
        cursor = IDC_SIZENS;
        break;
    case hitLeft:
    case hitRight:
        cursor = IDC_SIZEWE;
        break;
    case hitMiddle:
        cursor = IDC_SIZEALL;
        break;
    default:
        return FALSE;
    }
    // The qualifier is needed: within the class, the member SetCursor hides the free function of
    // that name.
    mfc::SetCursor(LoadStandardCursor(cursor));
    return TRUE;
}

void CRectTracker::AdjustRect(int handle, RECT* rect) {
    const TEdges e = EdgesOf(handle);
    // Moves the dragged edge away from the fixed one until the minimum is met, on the side where
    // it already is. With minimum 10 and right fixed at 50, left 48 becomes 40, and left 53,
    // already past it, becomes 60. A size of 0 counts as not inverted.
    const auto grow = [](LONG& moving, LONG fixed, LONG minimum, bool movingIsLow) {
        const LONG size = movingIsLow ? fixed - moving : moving - fixed;
        if (std::abs(size) >= minimum)
            return;
        const LONG sign = size < 0 ? -1 : 1;
        moving = movingIsLow ? fixed - sign * minimum : fixed + sign * minimum;
    };
    // An edge is adjusted when its opposite stays put, so the middle, which moves all four, is
    // left alone.
    if (e.left && !e.right)
        grow(rect->left, rect->right, m_sizeMin.cx, true);
    if (e.right && !e.left)
        grow(rect->right, rect->left, m_sizeMin.cx, false);
    if (e.top && !e.bottom)
        grow(rect->top, rect->bottom, m_sizeMin.cy, true);
    if (e.bottom && !e.top)
        grow(rect->bottom, rect->top, m_sizeMin.cy, false);
}

void CRectTracker::OnChangedRect(const CRect&) {}

BOOL CRectTracker::TrackHandle(int handle, CWnd* wnd, CPoint point, bool allowInvert) {
    if (wnd == nullptr || wnd->GetWidget() == nullptr)
        return FALSE;
    CTrackLoop loop(*this, handle, point, allowInvert, wnd);
    return loop.Run() ? TRUE : FALSE;
}

BOOL CRectTracker::Track(CWnd* wnd, CPoint point, BOOL allowInvert, CWnd*) {
    const int hit = HitTest(point);
    if (hit < 0)
        return FALSE;
    return TrackHandle(hit, wnd, point, allowInvert != FALSE);
}

// The band starts empty at the press and its lower right corner follows the mouse. From (20,30) to
// (5,40) it ends with left 20 and right 5 if inversion is allowed, else with 5 and 20. After a
// cancel m_rect is the empty rectangle at `point`, not the one held before the call.
BOOL CRectTracker::TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert) {
    m_rect = CRect(point.x, point.y, point.x, point.y);
    const CSize minimum = m_sizeMin;
    // A band may start empty.
    m_sizeMin = CSize(0, 0);
    // With a zero minimum AdjustRect changes nothing; otherwise the first small move would make
    // the band jump to m_sizeMin.
    const BOOL changed = TrackHandle(hitBottomRight, wnd, point, allowInvert != FALSE);
    m_sizeMin = minimum;
    return changed;
}

void CRectTracker::Draw(CDC* dc) const {
    QPainter* painter = dc != nullptr ? dc->GetPainter() : nullptr;
    if (painter == nullptr)
        return;
    CRect r = m_rect;
    r.NormalizeRect();
    painter->save();
    if (m_nStyle & (solidLine | dottedLine)) {
        painter->setPen(QPen(Qt::black, 1, (m_nStyle & dottedLine) ? Qt::DotLine : Qt::SolidLine));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and lower lines just past the given size, so one less
        // keeps the outline within the rectangle.
        painter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    }
    if (m_nStyle & hatchedBorder) {
        CRect outer = r;
        outer.InflateRect(m_nHandleSize - 1, m_nHandleSize - 1);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(Qt::black, Qt::BDiagPattern));
        // A painter path fills by the odd-even rule by default, so the inner rectangle cuts a hole
        // in the outer one and just the frame between them is hatched.
        QPainterPath path;
        path.addRect(QRect(outer.left, outer.top, outer.Width(), outer.Height()));
        path.addRect(QRect(r.left, r.top, r.Width(), r.Height()));
        painter->drawPath(path);
    }
    if (m_nStyle & hatchInside) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(Qt::black, Qt::BDiagPattern));
        painter->drawRect(QRect(r.left, r.top, r.Width(), r.Height()));
    }
    // Handles are painted last so that the hatching doesn't cover them.
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const UINT mask = GetHandleMask();
        for (int handle = hitTopLeft; handle <= hitLeft; ++handle) {
            if ((mask & (1u << handle)) == 0)
                continue;
            CRect h;
            GetHandleRect(handle, &h);
            painter->fillRect(QRect(h.left, h.top, h.Width(), h.Height()), Qt::black);
        }
    }
    painter->restore();
}

} // namespace mfc

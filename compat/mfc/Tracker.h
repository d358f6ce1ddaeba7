// The rectangle tracker: a rectangle with resize handles that the user drags
// with the mouse. Track and TrackRubberBand run their own loop with the mouse
// captured; each step changes m_rect, calls OnChangedRect and repaints the
// window, whose drawing shows the tracker (on its back buffer).
#pragma once

#include "compat/mfc/Wnd.h"

namespace mfc {

class CRectTracker {
public:
    enum EStyle : UINT {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum EHit : int {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    CRectTracker(const RECT* rect, UINT style);
    virtual ~CRectTracker() = default;

    // Outline by style, then the handles of a resizable tracker.
    virtual void Draw(CDC* dc) const;
    // The rectangle with its outside handles and border.
    void GetTrueRect(RECT* rect) const;
    // The handle (or middle) under a point in the window's client
    // coordinates; hitNothing outside.
    int HitTest(CPoint point) const;
    // The handle that a hit means once the rectangle is turned inside out.
    int NormalizeHit(int hit) const;
    // Sets the cursor of the handle under the mouse; FALSE when the mouse is
    // not over the tracker or the hit code is not the client area (1).
    BOOL SetCursor(CWnd* wnd, UINT hitTest) const;
    // Drags the handle under `point` (or the whole rectangle) until the left
    // button is released: TRUE when the rectangle changed; Escape or a lost
    // capture restores it and answers FALSE. A press outside answers FALSE.
    BOOL Track(CWnd* wnd, CPoint point, BOOL allowInvert = FALSE, CWnd* after = nullptr);
    // Drags a new rectangle from `point`.
    BOOL TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert = TRUE);

    // Keeps a dragged rectangle at least m_sizeMin large (the edge that
    // moves gives way).
    virtual void AdjustRect(int handle, RECT* rect);
    virtual void OnChangedRect(const CRect& oldRect);
    // Bit n: handle n is shown.
    virtual UINT GetHandleMask() const;
    void GetHandleRect(int handle, CRect* rect) const;

    CRect m_rect;
    CSize m_sizeMin;
    int m_nHandleSize = 7;
    UINT m_nStyle = 0;

private:
    BOOL TrackHandle(int handle, CWnd* wnd, CPoint point, bool allowInvert);
};

} // namespace mfc

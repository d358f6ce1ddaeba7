// Views: a window that shows a document, and the scrolling view that shows a
// part of a larger logical area through two scroll bars. Logical units are
// pixels (MM_TEXT); the scroll position is the logical point at the client's
// top-left corner. A paint runs OnDraw with a drawing context whose viewport
// origin is prepared from the scroll position.
#pragma once

#include "compat/mfc/Wnd.h"

class QScrollBar;

namespace mfc {

constexpr int MM_TEXT = 1;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
// Scroll-bar request codes of WM_HSCROLL and WM_VSCROLL.
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    // Draws the view's contents into `dc` (its clip box says what is needed).
    virtual void OnDraw(CDC* dc) = 0;
    // Prepares a drawing context for logical coordinates.
    virtual void OnPrepareDC(CDC* dc);
    // The document changed: `hint` and `hintObject` say what.
    virtual void OnUpdate(CView* sender, LPARAM hint, void* hintObject);
    virtual void OnInitialUpdate();
    virtual void OnActivateView(BOOL activate, CView* activeView, CView* deactiveView);
    virtual void OnActivateFrame(UINT state, CWnd* frame);

    void OnPaint() override;
};

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView();
    ~CScrollView() override;

    BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;

    // The logical size, the page and line steps; a zero page is a tenth and
    // a zero line a hundredth of the total size.
    void SetScrollSizes(int mapMode, CSize total, CSize page = CSize(), CSize line = CSize());
    void GetDeviceScrollSizes(int& mapMode, CSize& total, CSize& page, CSize& line) const;
    CSize GetTotalSize() const { return m_total; }
    // The logical point at the client's top-left corner.
    CPoint GetScrollPosition() const { return m_position; }
    CPoint GetDeviceScrollPosition() const { return m_position; }
    // Scrolls to a logical point, clamped to the limits, and repaints.
    void ScrollToPosition(CPoint position);
    // The largest position of a bar (0 when everything fits).
    int GetScrollLimit(int bar) const;
    int GetScrollPos(int bar) const;
    // Sets one bar's position, clamped; returns the previous one.
    int SetScrollPos(int bar, int position, BOOL redraw = TRUE);

    void OnPrepareDC(CDC* dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    // Scroll-bar requests (SB_ codes): lines, pages, the thumb, the ends.
    virtual void OnHScroll(UINT code, UINT position);
    virtual void OnVScroll(UINT code, UINT position);
    // Mouse wheel: three lines per notch.
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);

private:
    void UpdateBars();
    void Scroll(int bar, UINT code, UINT position);

    QScrollBar* m_bars[2] = {nullptr, nullptr};
    CSize m_total;
    CSize m_page;
    CSize m_line;
    CPoint m_position;
    bool m_updating = false;
};

} // namespace mfc

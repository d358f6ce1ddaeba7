// CDesktop: the root window of the window system, and CWndMsgQueue, its
// message queue.
//
// The desktop is bound to one terminal window (COSWindow) and, through it, to
// the terminal (CTerminal), which holds the message queue and the clock. It
// receives the terminal's events as messages, routes mouse input to the window
// under the pointer or to the capture window and keyboard input to the focus
// window, keeps the cursor and the window under the pointer up to date,
// collects invalidated rectangles and repaints them at each update event, and
// tells the terminal window which screen regions the windows occupy.
#pragma once

#include "game/platform/support/MsgHeap.h"
#include "game/platform/windows/Window.h"

class COSWindow;
class CTerminal;

extern const char* const CLASSID_CDesktop;

// Desktop style bits.
constexpr DWORD DS_TRIMREPAINT = 0x100;    // trim repaint rectangles by opaque windows in front
constexpr DWORD DS_FLASHREPAINT = 0x200;   // flash repainted rectangles in 255 and 0 (debugging)
constexpr DWORD DS_SUSPENDREPAINT = 0x400; // the dirty list stays but is not painted
constexpr DWORD DS_PRESENTALL = 0x800;     // present the whole surface after a repaint
constexpr DWORD DS_LEFTPRESSED = 0x1000;   // a left press went to the current mouse-over window
constexpr DWORD DS_RIGHTPRESSED = 0x2000;  // a right press went to the current mouse-over window
constexpr DWORD DS_FIXEDSIZE = 0x4000;     // keep the rectangle on terminal resize and scroll instead

// Capacity of the dirty list and of the region list.
constexpr int DESKTOP_LIST_CAPACITY = 50;

// The desktop's message queue: records aimed at a window (kind 16) go to the
// window's OnMessage (0 for none); other kinds to the heap's own delivery.
class CWndMsgQueue : public CMsgHeap {
public:
    CWndMsgQueue(std::uint32_t capacity, std::uint16_t hookCapacity);
    LRESULT DeliverCallback(tagWndMsg* msg) override;
};

class CDesktop : public CWindow {
public:
    // Takes the terminal window's rectangle and registers as the receiver of
    // its events. A null terminal window gives a desktop without a display.
    explicit CDesktop(COSWindow* terminal);
    // Deletes every child, stops receiving the terminal window's events and
    // voids its queued messages.
    ~CDesktop() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Fills the clip with the background: black in the context's pixel format.
    void Paint(CDC* dc, const TRect* clip) override;
    // With a mouse owner, the owner's answer: the window under the pointer is
    // always the owner or one of its descendants.
    CWindow* GetCursorWindow(const TPoint* point, CCursor** cursor) override;
    // Terminal events by class (message & ~0xFF): update, mouse, keyboard,
    // repaint, resize, gone, pointer left, activation, scrolling.
    LRESULT OnMessage(tagWndMsg* msg) override;

    // While set, the window under the pointer is looked for within it only,
    // and the terminal holds the mouse.
    virtual void SetMouseOwner(CWindow* window);
    virtual CWindow* GetCapture();
    // The capture window receives all mouse input.
    virtual void SetCapture(CWindow* window);
    // Finds the window under the pointer, sends it "entered" and the previous
    // one "left", and shows the cursor. Never runs inside itself.
    virtual void UpdateMouse(BOOL force);
    virtual CWindow* GetFocus();
    // While a key or character event of the terminal is being handed to the
    // focus window: true, with the event's own modifier bits (TEV_MOD_*) in
    // `modifiers`. The key table may already hold later events of the same
    // batch (a Ctrl released in the frame it was pressed); the event's bits
    // say what was held when the key went.
    bool GetKeyEventModifiers(DWORD* modifiers) const;
    // The old focus window gets OnKey(WMSG_KILLFOCUS, 0, 0), the new one
    // OnKey(WMSG_SETFOCUS, 0, 0).
    virtual void SetFocus(CWindow* window);
    // Records a rectangle for repaint on behalf of `window` (see
    // CWindow::Invalidate): cut to the window's visible ancestors, trimmed by
    // opaque windows in front, merged into the dirty list of 50 entries.
    virtual void InvalidateRect(const TRect* rect, CWindow* window, BOOL withWindow);
    // Hands the region list (the visible windows' rectangles, less those with
    // WS_NOREGION) to the terminal window when stale or forced.
    virtual void UpdateRegions(BOOL force);
    // Paints the dirty list through the terminal window and presents it.
    virtual void Repaint();
    // Paints `rect` of `window`: a child covering more than half of it takes
    // its part and the rest is painted around it.
    virtual void PaintRect(CDC* dc, const TRect* rect, CWindow* window);
    // Paints `rect` from the nearest opaque ancestor-or-self of `window`, then
    // everything in front of it.
    virtual void PaintRectFrom(CDC* dc, const TRect* rect, CWindow* window);
    // Every window with WS_FULLPAINT gets WS_FULLPAINTPENDING.
    virtual void MarkFullRepaint();
    // A window was destroyed or moved to another desktop.
    virtual int OnWindowGone(CWindow* window);

    // The terminal window (null once it has gone) and the terminal.
    COSWindow* GetTerminalWindow() const { return m_pTerminalWindow; }
    CTerminal* GetTerminal() const { return m_pTerminal; }
    // The queue that posting and sending use: null unless the desktop has its
    // terminal window and the terminal its queue.
    CMsgHeap* GetMsgQueue() const;
    // The queue in which a window's messages are voided when it goes; stays
    // reachable after the terminal window has gone.
    CMsgHeap* GetCancelQueue() const;
    // The terminal's clock (0 without a terminal).
    DWORD GetTime() const;
    void MarkStale(bool regions, bool mouse);

    CWindow* GetMouseOwner() const { return m_pMouseOwner; }
    CWindow* GetMouseOverWindow() const { return m_pMouseOver; }
    CWindow* GetLastFocus() const { return m_pLastFocus; }
    int GetDirtyCount() const { return m_nDirtyCount; }
    const TRect* GetDirtyList() const { return m_dirty; }
    DWORD GetRepaintCounter() const { return m_dwRepaintCounter; }
    DWORD GetRegionCounter() const { return m_dwRegionCounter; }
    TPoint GetScrollOffset() const { return m_ptScroll; }
    TPoint GetLastMousePoint() const { return m_ptLastMouse; }
    BOOL IsMouseInside() const { return m_bMouseInside; }
    // Desktop style bits without repaint or stale marks.
    void SetDesktopStyle(DWORD add, DWORD remove) { SetStyleBitsQuietly(add, remove); }

private:
    void RouteMouse(tagWndMsg* msg);
    void Resize();
    void ScrollTo(int x, int y);
    // Points the terminal's mouse hold at the terminal window while a capture
    // window or a mouse owner is set, and releases it otherwise.
    void SyncMouseHold();
    // Trims `r` by the opaque windows painted above `window` (step 2 of InvalidateRect).
    void TrimByWindowsInFront(TRect* r, CWindow* window, BOOL withWindow) const;
    void TrimBySubtree(TRect* r, const CWindow* w, const TRect& visible, const CWindow* given) const;
    // Paints one window with its children and PaintOver, clipped to `rect`.
    void PaintWindow(CDC* dc, const TRect& rect, CWindow* window);
    // The window under the pointer, with capture taken into account.
    CWindow* FindMouseWindow(const TPoint* point, CCursor** cursor);
    void ClearMouseOver();
    CCursor* DefaultCursor() const;

    COSWindow* m_pTerminalWindow;
    CTerminal* m_pTerminal;
    TRect m_dirty[DESKTOP_LIST_CAPACITY];
    int m_nDirtyCount = 0;
    TRect m_paint[DESKTOP_LIST_CAPACITY];
    int m_nPaintCount = 0;
    DWORD m_dwRepaintCounter = 0xFFFFFFFF;
    CWindow* m_pMouseOver = nullptr;
    CWindow* m_pCapture = nullptr;
    CWindow* m_pFocus = nullptr;
    DWORD m_dwKeyModifiers = 0;
    bool m_bInKeyEvent = false;
    CWindow* m_pLastFocus = nullptr;
    CWindow* m_pMouseOwner = nullptr;
    DWORD m_dwRegionCounter = 0xFFFFFFFF;
    BOOL m_bMouseStale = 1;
    BOOL m_bRegionsStale = 1;
    DWORD m_dwBackground = 0;
    TPoint m_ptLastMouse = {-1, -1};
    BOOL m_bMouseInside = 0;
    TPoint m_ptScroll = {0, 0};
};

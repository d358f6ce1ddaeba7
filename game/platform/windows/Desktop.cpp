/*
 * Runs the root of the window tree, turning terminal messages into mouse, key, focus and paint
 * calls on windows. It keeps plain pointers to the windows with focus, capture and mouse, which
 * OnWindowGone clears, because a handler may destroy windows or move these roles. Changes set
 * stale flags and fill a dirty list; message 0 works them off as mouse, clip regions, then
 * painting. Window rectangles are in desktop coordinates: the scroll offset is added to points and
 * rectangles coming from the terminal and subtracted from those going to it.
 */
#include "game/platform/windows/Desktop.h"

#include "game/platform/display/OSWindow.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/windows/RectList.h"

#include <vector>

namespace {

const char kCDesktop[] = "CDesktop";

// The window system's one guard: a mouse update never runs inside another,
// whichever desktop started it (handlers of "entered" and "left" may change
// capture, focus or windows).
bool g_bUpdatingMouse = false;

class CMouseUpdateGuard {
public:
    // The destructor can simply set false, because UpdateMouse returns before making a guard when
    // one is already active.
    CMouseUpdateGuard() { g_bUpdatingMouse = true; }
    ~CMouseUpdateGuard() { g_bUpdatingMouse = false; }
    CMouseUpdateGuard(const CMouseUpdateGuard&) = delete;
    CMouseUpdateGuard& operator=(const CMouseUpdateGuard&) = delete;
};

inline bool IsVisible(const CWindow* w) {
    return (w->GetStyle() & WS_VISIBLE) != 0;
}

inline WORD LowHalf(std::uintptr_t value) {
    return WORD(value & 0xFFFF);
}

inline WORD HighHalf(std::uintptr_t value) {
    return WORD((value >> 16) & 0xFFFF);
}

// The part of the desktop in which `w`'s children can show: its rectangle cut
// to every ancestor's.
TRect ShowableRect(const CWindow* w) {
    TRect r = w->Rect();
    for (const CWindow* a = w->GetParent(); a; a = a->GetParent())
        IntersectRect(&r, r, a->Rect());
    return r;
}

} // namespace

const char* const CLASSID_CDesktop = kCDesktop;

// ---------------------------------------------------------------------------
// CWndMsgQueue

CWndMsgQueue::CWndMsgQueue(std::uint32_t capacity, std::uint16_t hookCapacity)
    : CMsgHeap(capacity, hookCapacity) {}

LRESULT CWndMsgQueue::DeliverCallback(tagWndMsg* msg) {
    if (msg->wKind != WNDMSG_WINDOW)
        return CMsgHeap::DeliverCallback(msg);
    // The target travels as a void pointer, so it must have been stored as a CWindow*; that is why
    // the constructor casts before it registers the desktop as event target.
    CWindow* target = static_cast<CWindow*>(msg->pTarget);
    return target ? target->OnMessage(msg) : 0;
}

// ---------------------------------------------------------------------------
// CDesktop: construction and bookkeeping

CDesktop::CDesktop(COSWindow* terminal)
    : CWindow(), m_pTerminalWindow(terminal), m_pTerminal(terminal ? terminal->GetTerminal() : nullptr) {
    m_pDesktop = this;
    m_dwStyle |= DS_TRIMREPAINT;
    if (m_pTerminalWindow) {
        m_pTerminalWindow->GetRect(&m_rect, 1);
        m_pTerminalWindow->SetEventTarget(static_cast<CWindow*>(this), WNDMSG_WINDOW);
    }
}

CDesktop::~CDesktop() {
    // The loop reads the list head afresh each turn and relies on a child's destructor to unlink
    // it. Children go first, while the desktop's members still exist for calls such as
    // OnWindowGone.
    while (m_pFirstChild)
        delete m_pFirstChild;
    // With both pointers null, the sync that follows releases the terminal's capture.
    m_pCapture = nullptr;
    m_pMouseOwner = nullptr;
    SyncMouseHold();
    // Another target may have been set since; only the desktop's own registration is withdrawn.
    if (m_pTerminalWindow && m_pTerminalWindow->GetEventTarget() == static_cast<CWindow*>(this))
        m_pTerminalWindow->SetEventTarget(nullptr, 1);
    // The CWindow part voids the desktop's own queued messages.
}

TClassID CDesktop::GetClassID() const {
    return CLASSID_CDesktop;
}

void* CDesktop::IsA(TClassID id) {
    if (id == CLASSID_CDesktop)
        return this;
    return CWindow::IsA(id);
}

CMsgHeap* CDesktop::GetMsgQueue() const {
    return m_pTerminalWindow && m_pTerminal ? m_pTerminal->GetEventSink() : nullptr;
}

CMsgHeap* CDesktop::GetCancelQueue() const {
    // Unlike GetMsgQueue this does not ask for a terminal window, so the queue can still be
    // reached after the window's destroyed event has cleared that pointer.
    return m_pTerminal ? m_pTerminal->GetEventSink() : nullptr;
}

DWORD CDesktop::GetTime() const {
    return m_pTerminal ? m_pTerminal->GetTime() : 0;
}

void CDesktop::MarkStale(bool regions, bool mouse) {
    if (regions)
        m_bRegionsStale = 1;
    if (mouse)
        m_bMouseStale = 1;
}

CCursor* CDesktop::DefaultCursor() const {
    return m_pTerminalWindow ? m_pTerminalWindow->GetCursor() : nullptr;
}

void CDesktop::SyncMouseHold() {
    if (!m_pTerminal)
        return;
    // Derived from both pointers together, so ending a capture keeps the terminal's hold while a
    // mouse owner remains, and the other way round.
    const bool hold = m_pTerminalWindow && (m_pCapture || m_pMouseOwner);
    m_pTerminal->SetCapture(hold ? m_pTerminalWindow : nullptr);
}

void CDesktop::ClearMouseOver() {
    m_pMouseOver = nullptr;
    // The pressed bits describe presses to the window under the mouse and mean nothing once that
    // window changes.
    m_dwStyle &= ~(DS_LEFTPRESSED | DS_RIGHTPRESSED);
}

// ---------------------------------------------------------------------------
// Messages

bool CDesktop::GetKeyEventModifiers(DWORD* modifiers) const {
    if (modifiers)
        *modifiers = m_bInKeyEvent ? m_dwKeyModifiers : 0;
    return m_bInKeyEvent;
}

LRESULT CDesktop::OnMessage(tagWndMsg* msg) {
    const std::uintptr_t p1 = msg->wParam;
    const std::uintptr_t p2 = std::uintptr_t(msg->lParam);
    // The low byte is masked off, so 0x201 lands in the 0x200 group. Codes outside the listed
    // groups, such as the layout protocol's, fall to the default and answer 0.
    switch (msg->dwMessage & ~DWORD(0xFF)) {
    case 0x000:
        // The order matters: mouse handlers may move or hide windows, which makes regions stale
        // and adds dirty rectangles, and the two later steps then pick that up in the same pass.
        UpdateMouse(0);
        UpdateRegions(0);
        Repaint();
        return 0;
    case 0x100:
        RouteMouse(msg);
        return 0;
    case 0x200:
        if (m_pFocus) {
            // Saved and put back because a key handler may cause another key message to be
            // delivered before it returns; the outer one must then find its own modifiers again.
            const DWORD savedModifiers = m_dwKeyModifiers;
            const bool savedInKey = m_bInKeyEvent;
            m_dwKeyModifiers = DWORD(p2);
            m_bInKeyEvent = true;
            // The focus window may end the desktop's children, never the
            // desktop itself, while it handles the key.
            m_pFocus->OnKey(msg->dwMessage, HighHalf(p1), LowHalf(p1));
            m_dwKeyModifiers = savedModifiers;
            m_bInKeyEvent = savedInKey;
        }
        return 0;
    case 0x400: {
        // Ignored while the terminal shows a secondary surface (none of ours does).
        TRect r = {std::int16_t(HighHalf(p1)), std::int16_t(LowHalf(p1)), std::int16_t(HighHalf(p2)),
                   std::int16_t(LowHalf(p2))};
        // The rectangle comes in terminal coordinates, while the dirty list holds desktop
        // coordinates.
        OffsetRect(&r, m_ptScroll.x, m_ptScroll.y);
        InvalidateRect(&r, this, FALSE);
        UpdateRegions(0);
        Repaint();
        return 0;
    }
    case 0x500:
        // Nothing is painted here; the rectangle waits in the dirty list for a later Repaint.
        MarkFullRepaint();
        InvalidateRect(&m_rect, this, FALSE);
        return 0;
    case 0x900:
        Resize();
        return 0;
    case 0xB00:
        // Only the terminal window's own "destroyed" event ends the desktop.
        if (m_pTerminalWindow && msg->wSenderKind == WNDMSG_SENDER_TERMINAL_WINDOW &&
            msg->pSender == m_pTerminalWindow) {
            // Cleared first so that the destructor makes no calls on a terminal window that is
            // going away. After the delete no member may be touched, hence the plain return.
            m_pTerminalWindow = nullptr;
            delete this;
        }
        return 0;
    case 0xC00:
        m_bMouseInside = 0;
        // Forced, because the mouse may have left without anything having marked it stale.
        UpdateMouse(1);
        return 0;
    case 0xD00:
        // Focus returns to the remembered window only if no other window took it meanwhile. The 1
        // in the key call sets this apart from SetFocus, which passes 0.
        if (m_pLastFocus && !m_pFocus) {
            m_pFocus = m_pLastFocus;
            m_pLastFocus = nullptr;
            m_pFocus->OnKey(WMSG_SETFOCUS, 1, 0);
        }
        return 0;
    case 0xE00:
        if (m_pFocus) {
            CWindow* focus = m_pFocus;
            // The members change before the call, so the handler already sees a desktop without
            // focus and the window remembered for later.
            m_pLastFocus = focus;
            m_pFocus = nullptr;
            focus->OnKey(WMSG_KILLFOCUS, 1, 0);
        }
        return 0;
    case 0x1000:
    case 0x1100:
        ScrollTo(std::int16_t(LowHalf(p1)), std::int16_t(LowHalf(p2)));
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Mouse

CWindow* CDesktop::GetCursorWindow(const TPoint* point, CCursor** cursor) {
    // A mouse owner limits the search to itself and what it contains.
    if (m_pMouseOwner)
        return m_pMouseOwner->GetCursorWindow(point, cursor);
    return CWindow::GetCursorWindow(point, cursor);
}

CWindow* CDesktop::FindMouseWindow(const TPoint* point, CCursor** cursor) {
    CWindow* found = GetCursorWindow(point, cursor);
    // During a capture only the capturing window counts as being under the mouse; a hit on another
    // window is reported as none. RouteMouse still delivers the event to the capture.
    if (m_pCapture && found != m_pCapture)
        return nullptr;
    return found;
}

void CDesktop::RouteMouse(tagWndMsg* msg) {
    TPoint point = {std::int16_t(LowHalf(msg->wParam) + m_ptScroll.x),
                    std::int16_t(HighHalf(msg->wParam) + m_ptScroll.y)};
    // The message is rewritten too, so that whoever reads it later gets desktop coordinates like
    // the handlers.
    msg->wParam = PackEventPoint(point.x, point.y);
    m_bMouseInside = 1;
    m_ptLastMouse = point;

    CCursor* cursor = m_pTerminal ? m_pTerminal->GetCursor() : nullptr;
    CWindow* found = FindMouseWindow(&point, &cursor);
    if (found != m_pMouseOver) {
        if (CWindow* old = m_pMouseOver) {
            // The old window is forgotten before it is told, so a change of capture made in its
            // handler does not tell it a second time.
            ClearMouseOver();
            // Cleared so that a set flag after the call can only come from what the handler did.
            m_bMouseStale = 0;
            old->OnMouse(MOUSE_LEFT, &point);
            // The handler may have changed or destroyed windows: look again.
            if (m_bMouseStale)
                found = FindMouseWindow(&point, &cursor);
        }
        // Stored before the call: if the window is destroyed while entering, OnWindowGone clears
        // the member and the comparison below notices.
        m_pMouseOver = found;
        m_dwStyle &= ~(DS_LEFTPRESSED | DS_RIGHTPRESSED);
        if (found) {
            found->OnMouse(MOUSE_ENTERED, &point);
            if (m_pMouseOver != found) // it went while entering
                found = nullptr;
        }
    }
    // The cursor found above is not applied here; the stale flag leaves that to the next
    // UpdateMouse.
    m_bMouseStale = 1;

    // A double click that was not preceded by a press to this window counts
    // as a press.
    DWORD code = msg->dwMessage;
    // For example, a press in one window followed by a quick click in another reaches the second
    // as a plain press, since the change of window cleared the bits.
    if (code == WMSG_LBUTTONDBLCLK && !(m_dwStyle & DS_LEFTPRESSED))
        code = WMSG_LBUTTONDOWN;
    else if (code == WMSG_RBUTTONDBLCLK && !(m_dwStyle & DS_RIGHTPRESSED))
        code = WMSG_RBUTTONDOWN;

    CWindow* target = m_pCapture ? m_pCapture : found;
    if (!target)
        return;
    target->OnMouse(code, &point);
    // The bits outlast the release, because the double click they are kept for comes after it; a
    // change of the window under the mouse clears them.
    if (code == WMSG_LBUTTONDOWN)
        m_dwStyle |= DS_LEFTPRESSED;
    else if (code == WMSG_RBUTTONDOWN)
        m_dwStyle |= DS_RIGHTPRESSED;
}

void CDesktop::UpdateMouse(BOOL force) {
    if (!m_pTerminalWindow || (!m_bMouseStale && !force) || g_bUpdatingMouse)
        return;
    CMouseUpdateGuard guard;
    // Cleared before any handler runs, so that changes made by handlers set it again.
    m_bMouseStale = 0;
    const TPoint point = m_ptLastMouse;

    if (!m_bMouseInside) {
        // Once the mouse is outside, a capture is taken away and its window gets MOUSE_CAPTURELOST
        // alone; without a capture, the window last under the mouse gets MOUSE_LEFT.
        if (CWindow* capture = m_pCapture) {
            m_pCapture = nullptr;
            ClearMouseOver();
            SyncMouseHold();
            capture->OnMouse(MOUSE_CAPTURELOST, &point);
        } else if (CWindow* over = m_pMouseOver) {
            ClearMouseOver();
            over->OnMouse(MOUSE_LEFT, &point);
        }
        return;
    }

    CCursor* cursor = DefaultCursor();
    CWindow* found = FindMouseWindow(&point, &cursor);
    // The search may have picked the cursor of a window that gets no input during the capture, so
    // the default replaces it.
    if (m_pCapture && !found)
        cursor = DefaultCursor();
    if (found != m_pMouseOver) {
        if (CWindow* old = m_pMouseOver) {
            ClearMouseOver();
            old->OnMouse(MOUSE_LEFT, &point);
            if (m_bMouseStale) {
                cursor = DefaultCursor();
                found = FindMouseWindow(&point, &cursor);
                if (m_pCapture && !found)
                    cursor = DefaultCursor();
                // The second search already covers what MOUSE_LEFT changed. Whatever MOUSE_ENTERED
                // changes below leaves the flag set for the next update.
                m_bMouseStale = 0;
            }
        }
        m_pMouseOver = found;
        m_dwStyle &= ~(DS_LEFTPRESSED | DS_RIGHTPRESSED);
        if (found)
            found->OnMouse(MOUSE_ENTERED, &point);
    }
    if (m_pTerminalWindow)
        m_pTerminalWindow->SetCursor(cursor);
}

void CDesktop::SetMouseOwner(CWindow* window) {
    m_pMouseOwner = window;
    m_bMouseStale = 1;
    SyncMouseHold();
}

CWindow* CDesktop::GetCapture() {
    return m_pCapture;
}

void CDesktop::SetCapture(CWindow* window) {
    // Setting the same window again must not tell it that its capture was lost.
    if (window == m_pCapture)
        return;
    m_bMouseStale = 1;
    CWindow* old = m_pCapture;
    // The new state is in place before the old window is told, so GetCapture in its handler gives
    // the new window.
    m_pCapture = window;
    SyncMouseHold();
    if (old)
        old->OnMouse(MOUSE_CAPTURELOST, &m_ptLastMouse);
    // Reads the member again, not the argument, because the handler just called may have changed
    // the capture.
    if (m_pCapture && m_pMouseOver && m_pMouseOver != m_pCapture) {
        CWindow* over = m_pMouseOver;
        ClearMouseOver();
        over->OnMouse(MOUSE_LEFT, &m_ptLastMouse);
    }
}

// ---------------------------------------------------------------------------
// Focus and departures

CWindow* CDesktop::GetFocus() {
    return m_pFocus;
}

void CDesktop::SetFocus(CWindow* window) {
    if (window == m_pFocus)
        return;
    CWindow* old = m_pFocus;
    m_pLastFocus = old;
    m_pFocus = window;
    if (old)
        old->OnKey(WMSG_KILLFOCUS, 0, 0);
    // The old window's handler may have destroyed the new one.
    if (window && m_pFocus == window)
        window->OnKey(WMSG_SETFOCUS, 0, 0);
    // After SetFocus(nullptr) this is null as well, so a later return of the terminal's focus
    // restores nothing.
    m_pLastFocus = m_pFocus;
    if (m_pFocus && m_pTerminal && m_pTerminalWindow)
        m_pTerminal->SetFocus(m_pTerminalWindow);
}

// Drops every role the departing window holds without calling its handlers, as it is being
// destroyed. The window under the mouse and the regions are worked out anew at the next update.
int CDesktop::OnWindowGone(CWindow* window) {
    if (window == m_pFocus) {
        m_pFocus = nullptr;
        // Posted and not sent, so that it is handled later and not in the middle of the
        // destruction.
        PostMessage(this, WMSG_FOCUSGONE, 0, 0, 0);
    }
    if (window == m_pLastFocus)
        m_pLastFocus = nullptr;
    if (window == m_pCapture) {
        m_pCapture = nullptr;
        SyncMouseHold();
    }
    if (window == m_pMouseOwner) {
        m_pMouseOwner = nullptr;
        SyncMouseHold();
    }
    if (window == m_pMouseOver)
        ClearMouseOver();
    m_bMouseStale = 1;
    m_bRegionsStale = 1;
    return 1;
}

// ---------------------------------------------------------------------------
// Invalidation and regions

void CDesktop::TrimBySubtree(TRect* r, const CWindow* w, const TRect& showable, const CWindow* given) const {
    if (IsRectEmpty(*r) || !IsVisible(w))
        return;
    TRect cover;
    if (!IntersectRect(&cover, w->Rect(), showable))
        return;
    if (w != given && !(w->GetStyle() & WS_TRANSPARENT)) {
        // A window that covers a whole edge of the rectangle moves that edge
        // onto its own edge (one row or column of overlap stays in).
        if (cover.left <= r->left && cover.right >= r->right) {
            // Edges are inclusive. With rows 0 to 99 dirty, a full-width window on rows 0 to 39
            // moves the top to 39. One on rows 0 to 99 moves the top to 99 and then the bottom to
            // 0, which leaves the rectangle empty.
            if (cover.top <= r->top && cover.bottom >= r->top)
                r->top = cover.bottom;
            if (cover.top <= r->bottom && cover.bottom >= r->bottom)
                r->bottom = cover.top;
        }
        if (cover.top <= r->top && cover.bottom >= r->bottom) {
            if (cover.left <= r->left && cover.right >= r->left)
                r->left = cover.right;
            if (cover.left <= r->right && cover.right >= r->right)
                r->right = cover.left;
        }
        if (IsRectEmpty(*r))
            return;
    }
    // Children are cut to this cover, so if it spans the rectangle in neither direction, no child
    // can move an edge and the subtree is skipped. A transparent window hides nothing itself but
    // gets this far, as its children may be opaque.
    const bool spans = (cover.left <= r->left && cover.right >= r->right) ||
                       (cover.top <= r->top && cover.bottom >= r->bottom);
    if (!spans)
        return;
    for (const CWindow* child = w->GetLastChild(); child; child = child->GetPrevSibling())
        TrimBySubtree(r, child, cover, given);
}

void CDesktop::TrimByWindowsInFront(TRect* r, CWindow* window, BOOL withWindow) const {
    if (!window)
        return;
    // Children lie over the window, so they hide part of it only when the window itself is to be
    // repainted.
    if (withWindow) {
        const TRect showable = ShowableRect(window);
        for (const CWindow* child = window->GetLastChild(); child; child = child->GetPrevSibling())
            TrimBySubtree(r, child, showable, window);
    }
    // At each level the siblings in front hide the rectangle, then those in front of the parent,
    // and so on up to the desktop.
    for (const CWindow* w = window; w && !IsRectEmpty(*r); w = w->GetParent()) {
        const CWindow* parent = w->GetParent();
        if (!parent)
            break;
        const TRect showable = ShowableRect(parent);
        for (const CWindow* front = w->GetPrevSibling(); front; front = front->GetPrevSibling())
            TrimBySubtree(r, front, showable, window);
    }
}

void CDesktop::InvalidateRect(const TRect* rect, CWindow* window, BOOL withWindow) {
    TRect r = *rect;
    if (window) {
        // Without the window the cut starts at its parent, so its own rectangle and visibility do
        // not matter; this serves for the area a window leaves behind. A hidden ancestor means
        // nothing there shows.
        for (const CWindow* w = withWindow ? window : window->GetParent(); w; w = w->GetParent()) {
            if (!IsVisible(w))
                return;
            IntersectRect(&r, r, w->Rect());
        }
    }
    if (m_dwStyle & DS_TRIMREPAINT)
        TrimByWindowsInFront(&r, window, withWindow);
    if (IsRectEmpty(r))
        return;

    for (;;) {
        bool merged = false;
        for (int i = 0; i < m_nDirtyCount; ++i) {
            const TRect box = BoundingRect(r, m_dirty[i]);
            // Merges only if one box is smaller than the two apart. Two 10 by 10 squares
            // overlapping by half make a box of 150 against 200 and merge; side by side they make
            // 200 against 200 and stay separate.
            if (RectArea(box) < RectArea(r) + RectArea(m_dirty[i])) {
                // The last entry fills the gap. The search then restarts with the larger
                // rectangle, which may now meet entries it missed before; each merge shortens the
                // list, so this ends.
                m_dirty[i] = m_dirty[--m_nDirtyCount];
                r = box;
                merged = true;
                break;
            }
        }
        if (merged)
            continue;
        if (m_nDirtyCount < DESKTOP_LIST_CAPACITY)
            break;
        // Full: the last entry is folded into the rectangle.
        r = BoundingRect(r, m_dirty[--m_nDirtyCount]);
    }
    // The loop is left only with a free entry, so this stays within the array.
    m_dirty[m_nDirtyCount++] = r;
}

void CDesktop::UpdateRegions(BOOL force) {
    if (!m_pTerminalWindow || (!m_bRegionsStale && !force))
        return;
    m_bRegionsStale = 0;

    TRect list[DESKTOP_LIST_CAPACITY];
    int count = 0;
    // Each window before its children, children back to front, each cut to
    // its ancestors; hidden windows are left out with their children.
    struct TVisit {
        const CWindow* window;
        TRect clip;
    };
    std::vector<TVisit> stack;
    // The widest 16-bit rectangle, so the desktop itself is cut by nothing.
    const TRect everything = {-32768, -32768, 32767, 32767};
    stack.push_back({this, everything});
    while (!stack.empty()) {
        const TVisit visit = stack.back();
        stack.pop_back();
        const CWindow* w = visit.window;
        TRect area;
        if (!IsVisible(w) || !IntersectRect(&area, w->Rect(), visit.clip))
            continue;
        // A window without region takes its area out of what the windows visited earlier added;
        // its children and windows further in front can add parts back. The visiting order
        // therefore decides the result.
        if (w->GetStyle() & WS_NOREGION)
            SubtractRectList(list, &count, DESKTOP_LIST_CAPACITY, &area, 1);
        else
            AddRectList(list, &count, DESKTOP_LIST_CAPACITY, &area, 1); // a full list takes no more
        // Pushed front to back so that the back-most child is visited first.
        for (const CWindow* child = w->GetFirstChild(); child; child = child->GetNextSibling())
            stack.push_back({child, area});
    }
    // The list was built in desktop coordinates, but the terminal window wants its own.
    for (int i = 0; i < count; ++i)
        OffsetRect(&list[i], -m_ptScroll.x, -m_ptScroll.y);
    m_pTerminalWindow->SetClipRegion(list, count);
    ++m_dwRegionCounter;
}

// ---------------------------------------------------------------------------
// Painting

void CDesktop::Repaint() {
    // A non-zero paint count means a repaint is under way, so a Paint handler that calls back in
    // here returns at once.
    if ((m_dwStyle & DS_SUSPENDREPAINT) || m_nPaintCount != 0 || !m_pTerminalWindow || m_nDirtyCount == 0)
        return;
    for (int i = 0; i < m_nDirtyCount; ++i)
        m_paint[i] = m_dirty[i];
    // The dirty list is emptied before painting starts, so what handlers invalidate meanwhile
    // collects there for the next repaint.
    m_nPaintCount = m_nDirtyCount;
    m_nDirtyCount = 0;

    CDC* dc = m_pTerminalWindow->GetDC(TRUE);
    if (!dc) {
        // Nothing to draw into yet: the rectangles stay dirty.
        for (int i = 0; i < m_nPaintCount; ++i)
            InvalidateRect(&m_paint[i], nullptr, FALSE);
        // Left non-zero, this count would block all later repaints.
        m_nPaintCount = 0;
        return;
    }
    dc->MoveOrigin(-m_ptScroll.x, -m_ptScroll.y);
    for (int i = 0; i < m_nPaintCount; ++i) {
        PaintRect(dc, &m_paint[i], this);
        // Shifted only after painting: PaintRect needs desktop coordinates, Present those of the
        // terminal.
        OffsetRect(&m_paint[i], -m_ptScroll.x, -m_ptScroll.y);
    }
    dc->MoveOrigin(m_ptScroll.x, m_ptScroll.y);
    if (m_dwStyle & DS_PRESENTALL)
        m_pTerminalWindow->Present(dc, nullptr, 0);
    else
        m_pTerminalWindow->Present(dc, m_paint, m_nPaintCount);
    m_nPaintCount = 0;
    ++m_dwRepaintCounter;
}

void CDesktop::PaintRect(CDC* dc, const TRect* rect, CWindow* window) {
    if (!window || IsRectEmpty(*rect))
        return;
    const std::int64_t area = RectArea(*rect);
    for (CWindow* child = window->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!IsVisible(child))
            continue;
        // Only a child covering more than half is taken: for an area of 100, an overlap of 50 is
        // passed over and 51 accepted.
        TRect inside;
        if (!IntersectRect(&inside, *rect, child->Rect()) || RectArea(inside) * 2 <= area)
            continue;
        // The child covers most of the rectangle: what lies around it is
        // painted on its own, so the windows behind the child are not.
        TRect pieces[4];
        // The pieces together are less than half of the rectangle, so the recursion works on ever
        // smaller areas. They do not overlap the child's part, so the order of painting does not
        // matter.
        SubtractRect(*rect, child->Rect(), pieces);
        for (const TRect& piece : pieces)
            if (!IsRectEmpty(piece))
                PaintRect(dc, &piece, window);
        PaintRect(dc, &inside, child);
        return;
    }
    PaintRectFrom(dc, rect, window);
}

void CDesktop::PaintWindow(CDC* dc, const TRect& rect, CWindow* window) {
    if (!IsVisible(window))
        return;
    TRect clip;
    if (!IntersectRect(&clip, rect, window->Rect()))
        return;
    dc->SetClipRect(&clip);
    window->Paint(dc, &clip);
    window->PaintChildren(dc, &clip);
    window->PaintOver(dc, &clip);
}

void CDesktop::PaintRectFrom(CDC* dc, const TRect* rect, CWindow* window) {
    if (!window || IsRectEmpty(*rect))
        return;
    // A transparent window needs what lies behind it, so painting starts at the nearest ancestor
    // that is not transparent.
    CWindow* start = window;
    while (start && (start->GetStyle() & WS_TRANSPARENT))
        start = start->GetParent();
    // Even the desktop is transparent here: the area is first filled with 0, then painted from the
    // desktop up.
    if (!start) {
        dc->SetClipRect(rect);
        dc->FillRect(rect, 0);
        start = this;
    }
    PaintWindow(dc, *rect, start);
    // PaintWindow has drawn the start window with its children. What lies above follows level by
    // level: the siblings in front, then the parent's PaintOver, which belongs on top of its
    // children. The desktop's own PaintOver comes with its top-level child, so the loop can stop
    // before it.
    for (CWindow* w = start; w && w != this; w = w->GetParent()) {
        for (CWindow* front = w->GetPrevSibling(); front; front = front->GetPrevSibling())
            PaintWindow(dc, *rect, front);
        if (CWindow* parent = w->GetParent()) {
            TRect clip;
            if (IntersectRect(&clip, *rect, parent->Rect()) && IsVisible(parent)) {
                dc->SetClipRect(&clip);
                parent->PaintOver(dc, &clip);
            }
        }
    }
    // Fills each painted area over with 0 or 255, changing with every repaint, so that repainted
    // areas show.
    if (m_dwStyle & DS_FLASHREPAINT) {
        dc->SetClipRect(rect);
        dc->FillRect(rect, (m_dwRepaintCounter & 1) ? 0 : 255);
    }
}

void CDesktop::Paint(CDC* dc, const TRect* clip) {
    // The pixel value of black depends on the surface, so it is worked out at a paint, when there
    // is a device context to ask, and kept until a full paint is pending again.
    if (m_dwStyle & WS_FULLPAINTPENDING) {
        const BYTE black[3] = {0, 0, 0};
        DWORD pixel = 0;
        dc->ColorToPixel(black, &pixel);
        m_dwBackground = pixel;
        ClearFullPaintPending();
    }
    dc->FillRect(clip, m_dwBackground);
}

void CDesktop::MarkFullRepaint() {
    // Goes through the whole tree, hidden windows included, so those are up to date when they are
    // shown later.
    std::vector<CWindow*> stack = {this};
    while (!stack.empty()) {
        CWindow* w = stack.back();
        stack.pop_back();
        if (w->m_dwStyle & WS_FULLPAINT)
            w->m_dwStyle |= WS_FULLPAINTPENDING;
        for (CWindow* child = w->GetFirstChild(); child; child = child->GetNextSibling())
            stack.push_back(child);
    }
}

// ---------------------------------------------------------------------------
// Size and scrolling

void CDesktop::Resize() {
    if (!m_pTerminalWindow)
        return;
    TRect terminal;
    m_pTerminalWindow->GetRect(&terminal, 1);
    const int width = int(terminal.right) - terminal.left;
    const int height = int(terminal.bottom) - terminal.top;
    if (!(m_dwStyle & DS_FIXEDSIZE)) {
        // With nothing changed, windows are not told and nothing is made dirty; only stale regions
        // are brought up to date.
        if (m_ptScroll.x != 0 || m_ptScroll.y != 0 || width != int(m_rect.right) - m_rect.left ||
            height != int(m_rect.bottom) - m_rect.top) {
            m_ptScroll = {0, 0};
            SetRect(&terminal, FALSE, TRUE);
            // Tell each top-level window; a handler may remove others, so
            // each is checked to still be ours before it is told.
            std::vector<CWindow*> topLevel;
            for (CWindow* child = m_pFirstChild; child; child = child->GetNextSibling())
                topLevel.push_back(child);
            // The copied pointers may be dangling by now, so they are only compared with the live
            // list until one is found there.
            for (CWindow* child : topLevel) {
                bool present = false;
                for (CWindow* c = m_pFirstChild; c && !present; c = c->GetNextSibling())
                    present = c == child;
                if (present)
                    SendMessage(child, WMSG_DESKTOPRESIZED, 0, 0, 0);
            }
            InvalidateRect(&m_rect, this, FALSE);
        }
        UpdateRegions(0);
        return;
    }
    // Right and bottom are inclusive: a desktop from 0 to 639 is 640 wide. The range must be set
    // before the limits are read back below.
    m_pTerminalWindow->SetScrollRange(int(m_rect.right) - m_rect.left + 1,
                                      int(m_rect.bottom) - m_rect.top + 1);
    int maxX = 0;
    int maxY = 0;
    m_pTerminalWindow->GetScrollRange(&maxX, &maxY);
    // A scroll of 200 with a limit of 120 becomes 120; taking the larger of that and 0 last keeps
    // the result from going negative.
    const TPoint clamped = {std::int16_t(std::max(0, std::min<int>(m_ptScroll.x, maxX))),
                            std::int16_t(std::max(0, std::min<int>(m_ptScroll.y, maxY)))};
    if (clamped.x != m_ptScroll.x || clamped.y != m_ptScroll.y)
        m_bRegionsStale = 1;
    m_ptScroll = clamped;
    InvalidateRect(&m_rect, this, FALSE);
    UpdateRegions(0);
    Repaint();
}

void CDesktop::ScrollTo(int x, int y) {
    // Without a terminal window both limits stay 0, so any request ends at the origin.
    int maxX = 0;
    int maxY = 0;
    if (m_pTerminalWindow)
        m_pTerminalWindow->GetScrollRange(&maxX, &maxY);
    x = std::max(0, std::min(x, maxX));
    y = std::max(0, std::min(y, maxY));
    // Compared after clamping, so a request past the limit costs nothing when the desktop is
    // already there.
    if (x == m_ptScroll.x && y == m_ptScroll.y)
        return;
    m_ptScroll = {std::int16_t(x), std::int16_t(y)};
    m_bRegionsStale = 1; // the regions are kept in terminal coordinates
    InvalidateRect(&m_rect, this, FALSE);
    UpdateRegions(0);
    Repaint();
}

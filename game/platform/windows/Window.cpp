/*
 * Holds windows in a tree, paints them, finds them by point and works out which parts of them can
 * be seen. Siblings form a list with the front window first: hit tests walk it forwards, painting
 * walks it backwards, and the windows in front of one are reached through m_pPrev. Rectangles of
 * parents and children share one coordinate system, so they are compared directly and a moved
 * window must shift its children. Changes to the tree, a rectangle or a style mark the desktop
 * stale, and repaint requests and messages go through the desktop too.
 */
#include "game/platform/windows/Window.h"

#include "game/platform/windows/WindowWatch.h"

#include "game/platform/display/OSWindow.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/support/MsgHeap.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"

namespace {
const char kCWindow[] = "CWindow";
} // namespace

const char* const CLASSID_CWindow = kCWindow;

CWindow::CWindow() : m_dwStyle(WS_VISIBLE | WS_FULLPAINTPENDING | WS_FULLPAINT) {}

CWindow::CWindow(CWindow* parent, const TRect* rect, DWORD style)
    : m_pDesktop(parent ? parent->m_pDesktop : nullptr), m_rect(rect ? *rect : EMPTY_RECT), m_dwStyle(style) {
    // A window that asks for full painting starts with one pending.
    if (m_dwStyle & WS_FULLPAINT)
        m_dwStyle |= WS_FULLPAINTPENDING;
    if (parent)
        parent->AddChild(this, TRUE);
    MarkDesktopStale(true, true);
}

CWindow::~CWindow() {
    // Whoever watches the window learns that it is gone.
    CWindowWatch::WindowGone(this);
    // Whatever it showed on the desktop is painted again as the windows
    // behind look without it; its children go with it unseen.
    if (m_pParent)
        m_pParent->RemoveChild(this, (m_dwStyle & WS_VISIBLE) && IsOnDesktop() ? TRUE : FALSE);
    // Each child's destructor removes it from this list, which moves m_pFirstChild on and ends the
    // loop.
    while (m_pFirstChild)
        delete m_pFirstChild;
    // Unlinking leaves m_pDesktop set, so the message heap and the desktop can still be reached
    // here to drop what they hold about this window.
    if (CMsgHeap* heap = GetMsgHeap())
        heap->CancelWindow(static_cast<CWindow*>(this));
    // The desktop is itself a window and must not be called about its own end.
    if (m_pDesktop && static_cast<CWindow*>(m_pDesktop) != this)
        m_pDesktop->OnWindowGone(this);
}

TClassID CWindow::GetClassID() const {
    return CLASSID_CWindow;
}

void* CWindow::IsA(TClassID id) {
    if (id == CLASSID_CWindow)
        return static_cast<CWindow*>(this);
    return CObject::IsA(id);
}

void CWindow::GetRect(TRect* rect) const {
    *rect = m_rect;
}

void CWindow::SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) {
    if (IsSameRect(*rect, m_rect))
        return;
    const TRect old = m_rect;
    m_rect = *rect;
    MarkDesktopStale(true, true);
    const int dx = int(m_rect.left) - old.left;
    const int dy = int(m_rect.top) - old.top;
    // A change of only the right or bottom edge gives dx = dy = 0 and leaves the children where
    // they are.
    if (moveChildren && (dx != 0 || dy != 0)) {
        for (CWindow* child = m_pFirstChild; child; child = child->m_pNext) {
            TRect moved = child->m_rect;
            OffsetRect(&moved, dx, dy);
            // The children move without repainting, because the parent's own repaint below is left
            // to cover them.
            child->SetRect(&moved, FALSE, TRUE);
        }
    }
    if (repaint) {
        TRect pieces[4];
        // What the old rectangle uncovered is repainted without the window. Moving (10, 10, 20,
        // 20) to (15, 10, 25, 20) leaves the strip (10, 10, 14, 20).
        SubtractRect(old, m_rect, pieces);
        for (const TRect& piece : pieces)
            if (!IsRectEmpty(piece))
                Invalidate(&piece, FALSE);
        Invalidate(nullptr, TRUE);
    }
}

DWORD CWindow::GetStyle() const {
    return m_dwStyle;
}

void CWindow::SetStyle(DWORD style, BOOL repaint) {
    if (style == m_dwStyle)
        return;
    const DWORD changed = style ^ m_dwStyle;
    // Visible regions depend on just these two bits, while the mouse state is marked stale for any
    // style change.
    MarkDesktopStale((changed & (WS_VISIBLE | WS_NOREGION)) != 0, true);
    const bool hiding = (m_dwStyle & WS_VISIBLE) && !(style & WS_VISIBLE);
    if (repaint && hiding) {
        // The area is repainted as it will look without the window.
        Invalidate(nullptr, FALSE);
        m_dwStyle = style;
        return;
    }
    m_dwStyle = style;
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CWindow::SetParent(CWindow* parent, BOOL repaint) {
    if (parent == m_pParent)
        return;
    // RemoveChild does not clear m_pDesktop, so with a null parent the window is detached but
    // still refers to its old desktop.
    if (m_pParent)
        m_pParent->RemoveChild(this, repaint);
    if (parent)
        parent->AddChild(this, repaint);
}

void CWindow::SetDesktop(CDesktop* desktop) {
    // Stopping here without visiting the children relies on them sharing their parent's desktop,
    // which AddChild and the loop below keep true.
    if (desktop == m_pDesktop)
        return;
    // The old desktop is told while m_pDesktop still points to it.
    if (m_pDesktop)
        m_pDesktop->OnWindowGone(this);
    m_pDesktop = desktop;
    for (CWindow* child = m_pFirstChild; child; child = child->m_pNext)
        child->SetDesktop(desktop);
}

DWORD CWindow::GetID() const {
    return 0;
}

CWindow* CWindow::FindChild(DWORD id) const {
    // Looks at direct children only and returns the front one of equal ids. GetID gives 0 unless
    // overridden, so id 0 finds a child without an id of its own.
    for (CWindow* child = m_pFirstChild; child; child = child->m_pNext)
        if (child->GetID() == id)
            return child;
    return nullptr;
}

void CWindow::Paint(CDC*, const TRect*) {}

void CWindow::PaintOver(CDC*, const TRect*) {}

void CWindow::Invalidate(const TRect* rect, BOOL withWindow) {
    if (m_pDesktop)
        m_pDesktop->InvalidateRect(rect ? rect : &m_rect, this, withWindow);
}

BOOL CWindow::HitTest(const TPoint* point) {
    return (m_dwStyle & WS_VISIBLE) && PtInRect(m_rect, point->x, point->y) ? TRUE : FALSE;
}

CWindow* CWindow::ChildFromPoint(const TPoint* point) {
    // The list starts with the front window, so the first hit is the one seen at the point.
    for (CWindow* child = m_pFirstChild; child; child = child->m_pNext)
        if (child->HitTest(point))
            return child;
    return nullptr;
}

CWindow* CWindow::WindowFromPoint(const TPoint* point) {
    if (!HitTest(point))
        return nullptr;
    // Goes down to the deepest window hit. Once a child is chosen, the siblings behind it are not
    // tried.
    CWindow* child = ChildFromPoint(point);
    return child ? child->WindowFromPoint(point) : this;
}

BOOL CWindow::IsRectUnobscured(const TRect* rect) {
    TRect r;
    if (!IntersectRect(&r, rect ? *rect : m_rect, m_rect))
        return TRUE; // nothing of the window is asked about
    // At each level up, no visible sibling in front may touch the rectangle, and the parent must
    // be visible and contain it whole, since PaintChildren clips to the parent. The window's own
    // children do not count as covering it.
    for (const CWindow* w = this; w; w = w->m_pParent) {
        for (const CWindow* front = w->m_pPrev; front; front = front->m_pPrev)
            if ((front->m_dwStyle & WS_VISIBLE) && RectsOverlap(front->m_rect, r))
                return FALSE;
        const CWindow* parent = w->m_pParent;
        if (parent && (!(parent->m_dwStyle & WS_VISIBLE) || !RectInRect(r, parent->m_rect)))
            return FALSE;
    }
    return TRUE;
}

TError CWindow::GetVisibleRects(TRect* rects, int* count, const TRect* clip) {
    // The count is the capacity of rects on entry and the number written on return; zeroing it now
    // makes the early returns report nothing.
    const int capacity = *count;
    *count = 0;
    TRect list[RECT_LIST_CAPACITY];
    int n = 0;
    TRect start = m_rect;
    if (clip)
        IntersectRect(&start, start, *clip);
    if (!IsRectEmpty(start))
        list[n++] = start;
    // Starts from the window's rectangle and takes away what covers it, level by level. A window
    // (0, 0, 99, 99) with a front sibling (50, 0, 149, 49) ends as (0, 0, 49, 49) and (0, 50, 99,
    // 99) when no parent cuts it further.
    for (const CWindow* w = this; w && n > 0; w = w->m_pParent) {
        for (const CWindow* front = w->m_pPrev; front && n > 0; front = front->m_pPrev) {
            if (!(front->m_dwStyle & WS_VISIBLE))
                continue;
            if (TError error = SubtractRectList(list, &n, RECT_LIST_CAPACITY, &front->m_rect, 1))
                return error;
        }
        const CWindow* parent = w->m_pParent;
        if (!parent)
            break;
        // Under a hidden parent nothing shows; this is a normal result with count 0, not an error.
        if (!(parent->m_dwStyle & WS_VISIBLE))
            return nullptr;
        n = CutRectList(list, n, parent->m_rect);
    }
    return NormalizeRectList(list, n, rects, capacity, count);
}

// A window that has no cursor of its own set (a control whose style asks
// for one, given none) leaves the cursor found so far: a null cursor would
// put the system's pointer in place of the game's, and that one would then
// stay as the terminal window's default.
CWindow* CWindow::GetCursorWindow(const TPoint* point, CCursor** cursor) {
    // Set before going down, so that a window further down can replace it.
    if ((m_dwStyle & WS_CURSORDOWN) && m_pCursor)
        *cursor = m_pCursor;
    if (CWindow* child = ChildFromPoint(point))
        return child->GetCursorWindow(point, cursor);
    // Reached only when no child is hit, so this cursor does not apply over the window's children.
    if ((m_dwStyle & WS_OWNCURSOR) && m_pCursor)
        *cursor = m_pCursor;
    return this;
}

LRESULT CWindow::OnMessage(tagWndMsg*) {
    return 0;
}

void CWindow::OnKey(DWORD, WORD, WORD) {}

void CWindow::OnMouse(DWORD, const TPoint*) {}

LRESULT CWindow::QueryPoint(const TPoint* point) {
    CWindow* child = ChildFromPoint(point);
    return child ? child->QueryPoint(point) : 0;
}

LRESULT CWindow::QueryPointAll(const TPoint* point) {
    for (CWindow* child = m_pFirstChild; child; child = child->m_pNext) {
        if (!child->HitTest(point))
            continue;
        // Unlike QueryPoint, an answer of 0 passes the question on to the siblings behind.
        if (LRESULT answer = child->QueryPointAll(point))
            return answer;
    }
    return 0;
}

void CWindow::ModifyStyle(DWORD add, DWORD remove, BOOL repaint) {
    // Removal comes first, so a bit in both masks ends up set: style 6 with remove 2 and add 3
    // gives 7.
    SetStyle((m_dwStyle & ~remove) | add, repaint);
}

void CWindow::OffsetRectToWindow(TRect* rect) const {
    // Turns coordinates relative to the window into the shared ones: with the window at (100, 50),
    // (5, 5, 14, 14) becomes (105, 55, 114, 64). OffsetRectFromWindow reverses it.
    OffsetRect(rect, m_rect.left, m_rect.top);
}

void CWindow::OffsetRectFromWindow(TRect* rect) const {
    OffsetRect(rect, -m_rect.left, -m_rect.top);
}

void CWindow::AddChild(CWindow* child, BOOL repaint) {
    if (!child)
        return;
    // A window has one place in one tree.
    if (child->m_pParent)
        child->m_pParent->RemoveChild(child, FALSE);
    // The child goes to the front of the list, so a newly added window covers its siblings.
    child->m_pPrev = nullptr;
    child->m_pNext = m_pFirstChild;
    if (m_pFirstChild)
        m_pFirstChild->m_pPrev = child;
    else
        m_pLastChild = child;
    m_pFirstChild = child;
    child->m_pParent = this;
    // Must precede the repaint request below, which goes to the child's desktop.
    child->SetDesktop(m_pDesktop);
    MarkDesktopStale(true, true);
    if (repaint)
        child->Invalidate(nullptr, TRUE);
}

int CWindow::RemoveChild(CWindow* child, BOOL repaint) {
    if (!child || child->m_pParent != this)
        return 0;
    MarkDesktopStale(true, true);
    // Asked for while the child is still linked, so its place in the tree is known.
    if (repaint)
        child->Invalidate(nullptr, FALSE);
    Unlink(child);
    return 1;
}

void CWindow::Unlink(CWindow* child) {
    if (child->m_pPrev)
        child->m_pPrev->m_pNext = child->m_pNext;
    else
        m_pFirstChild = child->m_pNext;
    if (child->m_pNext)
        child->m_pNext->m_pPrev = child->m_pPrev;
    else
        m_pLastChild = child->m_pPrev;
    // The cleared links matter: a null m_pPrev means that nothing lies in front, and a null
    // m_pParent lets AddChild skip the removal.
    child->m_pNext = nullptr;
    child->m_pPrev = nullptr;
    child->m_pParent = nullptr;
}

int CWindow::BringChildToTop(CWindow* child, BOOL repaint) {
    // Removing without a repaint and adding again puts the child in front; a window that is not a
    // child here gives 0 and is left alone.
    const int removed = RemoveChild(child, FALSE);
    if (removed)
        AddChild(child, repaint);
    return removed;
}

void CWindow::PaintChildren(CDC* dc, const TRect* clip) {
    // Paints from back to front, so that front windows draw over the others.
    for (CWindow* child = m_pLastChild; child; child = child->m_pPrev) {
        if (!(child->m_dwStyle & WS_VISIBLE))
            continue;
        TRect cut;
        if (!IntersectRect(&cut, *clip, child->m_rect))
            continue;
        dc->SetClipRect(&cut);
        child->Paint(dc, &cut);
        // Restores the clip to cut before it returns, so PaintOver draws above the children under
        // the same limits as Paint.
        child->PaintChildren(dc, &cut);
        child->PaintOver(dc, &cut);
    }
    dc->SetClipRect(clip);
}

bool CWindow::BuildMessage(tagWndMsg* msg, CWindow* target, DWORD message, WPARAM param1, LPARAM param2,
                           DWORD delay) const {
    // Without a desktop queue no message is built: PostMessage then does nothing and SendMessage
    // returns 0, which a receiver may also answer.
    if (!m_pDesktop || !m_pDesktop->GetMsgQueue())
        return false;
    const DWORD now = m_pDesktop->GetTime();
    *msg = tagWndMsg{};
    msg->wKind = WNDMSG_WINDOW;
    msg->pTarget = target;
    msg->wSenderKind = WNDMSG_SENDER_WINDOW;
    msg->pSender = const_cast<CWindow*>(this);
    msg->dwMessage = message;
    msg->wParam = param1;
    msg->lParam = param2;
    msg->dwTimePosted = now;
    msg->dwDueTime = now + delay;
    msg->dwSequence = TakeWndMsgSequence();
    return true;
}

void CWindow::PostMessage(CWindow* target, DWORD message, WPARAM param1, LPARAM param2, DWORD delay) {
    tagWndMsg msg;
    if (BuildMessage(&msg, target, message, param1, param2, delay))
        m_pDesktop->GetMsgQueue()->Post(&msg); // a full queue drops the message
}

LRESULT CWindow::SendMessage(CWindow* target, DWORD message, WPARAM param1, LPARAM param2, DWORD delay) {
    tagWndMsg msg;
    if (!BuildMessage(&msg, target, message, param1, param2, delay))
        return 0;
    return m_pDesktop->GetMsgQueue()->Deliver(&msg);
}

bool CWindow::IsAncestorOf(const CWindow* window) const {
    // The search starts at the window itself, so a window counts as its own ancestor; null gives
    // false.
    for (; window; window = window->m_pParent)
        if (window == this)
            return true;
    return false;
}

bool CWindow::IsOnDesktop() const {
    // A set m_pDesktop is not enough, as a detached window keeps it; the chain of parents has to
    // lead there.
    for (const CWindow* w = this; w; w = w->m_pParent)
        if (w == static_cast<const CWindow*>(m_pDesktop))
            return m_pDesktop != nullptr;
    return false;
}

bool CWindow::Holds(const CWindow* window) const {
    // Searches downwards and compares only the address, so the argument is never dereferenced,
    // unlike in IsAncestorOf.
    if (window == this)
        return true;
    for (const CWindow* child = m_pFirstChild; child; child = child->m_pNext)
        if (child->Holds(window))
            return true;
    return false;
}

CMsgHeap* CWindow::GetMsgHeap() const {
    return m_pDesktop ? m_pDesktop->GetCancelQueue() : nullptr;
}

void CWindow::MarkDesktopStale(bool regions, bool mouse) const {
    if (m_pDesktop)
        m_pDesktop->MarkStale(regions, mouse);
}

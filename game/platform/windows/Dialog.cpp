#include "game/platform/windows/Dialog.h"

#include "game/platform/windows/Control.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"

namespace {

const char kCDialog[] = "CDialog";

// Moves one edge by `delta` and holds the size between the limits by putting
// the moved edge back; returns how far it was put back.
int MoveEdge(int* edge, int delta, int fixed, bool low, int minSize, int maxSize) {
    const int wanted = *edge + delta;
    int placed = wanted;
    const int size = low ? fixed - wanted + 1 : wanted - fixed + 1;
    if (size < minSize)
        placed = low ? fixed - minSize + 1 : fixed + minSize - 1;
    else if (size > maxSize)
        placed = low ? fixed - maxSize + 1 : fixed + maxSize - 1;
    *edge = placed;
    return placed - wanted;
}

} // namespace

const char* const CLASSID_CDialog = kCDialog;

CDialog::CDialog(CWindow* parent, const TRect* rect, DWORD style)
    : CWindow(parent, rect, style), m_rcLayout(m_rect) {}

TClassID CDialog::GetClassID() const {
    return CLASSID_CDialog;
}

void* CDialog::IsA(TClassID id) {
    if (id == CLASSID_CDialog)
        return this;
    return CWindow::IsA(id);
}

void CDialog::SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) {
    if (IsSameRect(*rect, m_rect))
        return;
    if (!moveChildren) {
        CWindow::SetRect(rect, repaint, FALSE);
        return;
    }
    TRect newRect = *rect;
    TRect layout = m_rcLayout;
    for (CWindow* child = m_pLastChild; child;) {
        CWindow* front = child->GetPrevSibling();
        if (!SendMessage(child, WMSG_LAYOUT, WPARAM(&newRect), LPARAM(&layout), 0)) {
            TRect moved = child->Rect();
            OffsetRect(&moved, int(newRect.left) - m_rect.left, int(newRect.top) - m_rect.top);
            child->SetRect(&moved, FALSE, TRUE);
        }
        child = front;
    }
    CWindow::SetRect(&newRect, TRUE, FALSE);
}

CWindow* CDialog::GetCursorWindow(const TPoint* point, CCursor** cursor) {
    CWindow* found = CWindow::GetCursorWindow(point, cursor);
    if (found != this)
        return found;
    HitFrame(point, cursor);
    return this;
}

void CDialog::OnMouse(DWORD code, const TPoint* point) {
    switch (code) {
    case WMSG_LBUTTONDOWN:
        m_ptDrag = *point;
        if (m_pDesktop)
            m_pDesktop->SetFocus(this);
        m_wDragCode = HitFrame(point, nullptr);
        if (m_wDragCode && m_pDesktop)
            m_pDesktop->SetCapture(this);
        break;
    case WMSG_MOUSEMOVE: {
        if (!m_wDragCode)
            break;
        const int dx = int(point->x) - m_ptDrag.x;
        const int dy = int(point->y) - m_ptDrag.y;
        int left = m_rect.left;
        int top = m_rect.top;
        int right = m_rect.right;
        int bottom = m_rect.bottom;
        int backX = 0;
        int backY = 0;
        if (m_wDragCode == FRAME_MOVE) {
            left += dx;
            right += dx;
            top += dy;
            bottom += dy;
        } else {
            if (m_wDragCode & FRAME_TOP)
                backY = MoveEdge(&top, dy, bottom, true, m_nMinHeight, m_nMaxHeight);
            if (m_wDragCode & FRAME_BOTTOM)
                backY = MoveEdge(&bottom, dy, top, false, m_nMinHeight, m_nMaxHeight);
            if (m_wDragCode & FRAME_LEFT)
                backX = MoveEdge(&left, dx, right, true, m_nMinWidth, m_nMaxWidth);
            if (m_wDragCode & FRAME_RIGHT)
                backX = MoveEdge(&right, dx, left, false, m_nMinWidth, m_nMaxWidth);
        }
        const TRect placed = {std::int16_t(left), std::int16_t(top), std::int16_t(right),
                              std::int16_t(bottom)};
        SetRect(&placed, TRUE, TRUE);
        m_ptDrag = {std::int16_t(point->x + backX), std::int16_t(point->y + backY)};
        break;
    }
    case WMSG_LBUTTONUP:
        if (m_pDesktop)
            m_pDesktop->SetCapture(nullptr);
        m_wDragCode = 0;
        break;
    case MOUSE_CAPTURELOST:
        m_wDragCode = 0;
        break;
    default:
        break;
    }
}

LRESULT CDialog::Open() {
    if ((m_dwStyle & DLGS_MODAL) && m_pDesktop)
        m_pDesktop->SetMouseOwner(this);
    m_rcLayout = m_rect;
    for (CWindow* child = m_pLastChild; child;) {
        CWindow* front = child->GetPrevSibling();
        SendMessage(child, WMSG_LAYOUTOPEN, 0, 0, 0);
        child = front;
    }
    Invalidate(nullptr, TRUE);
    return 0;
}

LRESULT CDialog::Refresh() {
    m_rcLayout = m_rect;
    for (CWindow* child = m_pLastChild; child;) {
        CWindow* front = child->GetPrevSibling();
        SendMessage(child, WMSG_LAYOUTREFRESH, 0, 0, 0);
        child = front;
    }
    return 0;
}

LRESULT CDialog::Close(LRESULT result) {
    if (LRESULT refused = SendMessage(m_pParent, WMSG_CLOSEQUERY, WPARAM(result), 0, 0))
        return refused;
    Invalidate(nullptr, FALSE);
    CWindow* parent = m_pParent;
    CDesktop* desktop = m_pDesktop;
    delete this;
    if (!parent || !desktop)
        return 0;
    // The mouse goes to the front-most modal dialog left, if any.
    for (CWindow* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
        if ((child->GetStyle() & DLGS_MODAL) && child->IsA(CLASSID_CDialog)) {
            desktop->SetMouseOwner(child);
            break;
        }
    }
    return 0;
}

WORD CDialog::HitFrame(const TPoint*, CCursor**) {
    return 0;
}

void CDialog::EnableChild(DWORD id, BOOL repaint) {
    if (CWindow* child = FindChild(id))
        child->ModifyStyle(0, CS_DISABLED, repaint);
}

void CDialog::DisableChild(DWORD id, BOOL repaint) {
    if (CWindow* child = FindChild(id))
        child->ModifyStyle(CS_DISABLED, 0, repaint);
}

void* CDialog::FindChildOfClass(DWORD id, TClassID classID) {
    CWindow* child = FindChild(id);
    return child ? child->IsA(classID) : nullptr;
}

void CDialog::SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    m_nMinWidth = std::int16_t(minWidth);
    m_nMinHeight = std::int16_t(minHeight);
    m_nMaxWidth = std::int16_t(maxWidth);
    m_nMaxHeight = std::int16_t(maxHeight);
}

/*
 * Gives dialog controls their layout, input passing and notification. A layout message carries the
 * dialog's new and previous rectangles, and ComputeLayout applies the difference to the base
 * rectangle; the open and refresh messages make the current rectangle the new base. The previous
 * rectangle must therefore be the one the dialog had when the base was taken, or the result is off
 * by the change in between.
 */
#include "game/platform/windows/Control.h"

namespace {

const char kCControl[] = "CControl";

// The share `weight` of `delta` out of `sum`, truncated towards zero; a sum of
// 0 gives no share (the control keeps its place and size on that axis).
int Share(int weight, int delta, int sum) {
    // Share(1, 5, 3) is 1 and Share(1, -5, 3) is -1; the lost remainder falls to the far margin,
    // which is not computed.
    return sum == 0 ? 0 : weight * delta / sum;
}

} // namespace

const char* const CLASSID_CControl = kCControl;

CControl::CControl(CWindow* parent, const TRect* rect, DWORD style, DWORD id, DWORD notifyID,
                   TControlDestroyCallback destroyCallback)
    : CWindow(parent, rect, style), m_dwID(id), m_dwNotifyID(notifyID), m_rcBase(m_rect),
      m_pDestroyCallback(destroyCallback) {}

CControl::~CControl() {
    // Derived parts are already destroyed here, so virtual calls made by the callback reach this
    // class's versions.
    if (m_pDestroyCallback)
        m_pDestroyCallback(this);
}

TClassID CControl::GetClassID() const {
    return CLASSID_CControl;
}

void* CControl::IsA(TClassID id) {
    if (id == CLASSID_CControl)
        return this;
    return CWindow::IsA(id);
}

DWORD CControl::GetID() const {
    return m_dwID;
}

BOOL CControl::HitTest(const TPoint* point) {
    if (m_dwStyle & CS_MOUSETHROUGH)
        return FALSE;
    return CWindow::HitTest(point);
}

void CControl::ComputeLayout(const TRect& n, const TRect& p, TRect* out) const {
    const int dW = (int(n.right) - n.left) - (int(p.right) - p.left);
    const int dH = (int(n.bottom) - n.top) - (int(p.bottom) - p.top);
    // With weights 1, 1, 1 and a dialog 60 wider, the control moves right by 20 and grows by 20,
    // leaving 20 to the right margin.
    const int sx = int(m_hWeights[0]) + m_hWeights[1] + m_hWeights[2];
    const int sy = int(m_vWeights[0]) + m_vWeights[1] + m_vWeights[2];
    const int xShift = (int(n.left) - p.left) + Share(m_hWeights[0], dW, sx);
    const int yShift = (int(n.top) - p.top) + Share(m_vWeights[0], dH, sy);
    // Starting from the base and not from the current rectangle keeps rounding losses from adding
    // up over many resizes.
    out->left = std::int16_t(m_rcBase.left + xShift);
    out->top = std::int16_t(m_rcBase.top + yShift);
    out->right = std::int16_t(m_rcBase.right + xShift + Share(m_hWeights[1], dW, sx));
    out->bottom = std::int16_t(m_rcBase.bottom + yShift + Share(m_vWeights[1], dH, sy));
}

LRESULT CControl::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case WMSG_ISCONTROL:
        // The number is the address as a CControl*, so the receiver has to cast it back to that
        // type.
        return LRESULT(static_cast<CControl*>(this));
    case WMSG_LAYOUT: {
        const TRect* dialog = reinterpret_cast<const TRect*>(msg->wParam);
        const TRect* previous = reinterpret_cast<const TRect*>(msg->lParam);
        if (!dialog || !previous)
            return 0;
        TRect placed;
        ComputeLayout(*dialog, *previous, &placed);
        SetRect(&placed, FALSE, TRUE);
        return 1;
    }
    case WMSG_LAYOUTOPEN:
    case WMSG_LAYOUTREFRESH:
        for (CWindow* child = m_pLastChild; child;) {
            // Fetched before the message goes out, since the child may be gone afterwards.
            CWindow* front = child->GetPrevSibling();
            SendMessage(child, msg->dwMessage, 0, 0, 0);
            child = front;
        }
        m_rcBase = m_rect;
        return 1;
    default:
        return CWindow::OnMessage(msg);
    }
}

void CControl::OnKey(DWORD code, WORD high, WORD low) {
    // Each control on the way up adds the offset again: 0x200 arrives as 0x8200 at the parent and,
    // if that is a plain CControl too, as 0x10200 one level higher.
    if (m_pParent)
        m_pParent->OnKey(code + CONTROL_CLIMB, high, low);
}

void CControl::OnMouse(DWORD code, const TPoint* point) {
    if (m_pParent)
        m_pParent->OnMouse(code + CONTROL_CLIMB, point);
}

LRESULT CControl::Notify(DWORD targetID, DWORD message, WPARAM param1, LPARAM param2, DWORD delay) {
    CWindow* target = nullptr;
    if (targetID != 0) {
        target = FindChild(targetID);
        if (!target && m_pParent)
            target = m_pParent->FindChild(targetID);
    }
    if (!target)
        target = m_pParent;
    if (!target)
        return 0;
    if (delay == NOTIFY_SEND)
        return SendMessage(target, message, param1, param2, 0);
    // A posted message has no answer yet, so the 0 returned here says nothing about the outcome.
    PostMessage(target, message, param1, param2, delay);
    return 0;
}

void CControl::SetLayoutWeights(std::int16_t left, std::int16_t width, std::int16_t right, std::int16_t top,
                                std::int16_t height, std::int16_t bottom) {
    m_hWeights[0] = left;
    m_hWeights[1] = width;
    m_hWeights[2] = right;
    m_vWeights[0] = top;
    m_vWeights[1] = height;
    m_vWeights[2] = bottom;
}

void CControl::GetLayoutWeights(std::int16_t weights[6]) const {
    weights[0] = m_hWeights[0];
    weights[1] = m_hWeights[1];
    weights[2] = m_hWeights[2];
    weights[3] = m_vWeights[0];
    weights[4] = m_vWeights[1];
    weights[5] = m_vWeights[2];
}

/*
 * Keeps a scroll bar's range and position and passes its enabled and visible state on to two arrow
 * buttons. SetRange stores the limits, lets SetPos clamp the position, then works out one pair of
 * style masks and applies it to the arrows and to the bar. The arrows are looked up by id through
 * Notify at that moment, so no pointer to them is kept.
 */
#include "game/platform/windows/ScrollCtl.h"

#include <algorithm>

namespace {
const char kCScrollCtl[] = "CScrollCtl";
const char kCButton[] = "CButton";
} // namespace

const char* const CLASSID_CScrollCtl = kCScrollCtl;
const char* const CLASSID_CButton = kCButton;

CButton::CButton(CWindow* parent, const TRect* rect, DWORD style, DWORD id)
    : CControl(parent, rect, style, id, 0, nullptr) {}

TClassID CButton::GetClassID() const {
    return CLASSID_CButton;
}

void* CButton::IsA(TClassID id) {
    return id == CLASSID_CButton ? this : CControl::IsA(id);
}

void CButton::SetRepeat(DWORD delay, DWORD interval) {
    m_dwRepeatDelay = delay;
    m_dwRepeatInterval = interval;
}

CScrollCtl::CScrollCtl(CWindow* parent, const TRect* rect, DWORD style, DWORD id, DWORD firstArrowID,
                       DWORD secondArrowID)
    : CControl(parent, rect, style, id, 0, nullptr), m_dwArrowIDs{firstArrowID, secondArrowID} {}

TClassID CScrollCtl::GetClassID() const {
    return CLASSID_CScrollCtl;
}

void* CScrollCtl::IsA(TClassID id) {
    return id == CLASSID_CScrollCtl ? this : CControl::IsA(id);
}

CButton* CScrollCtl::FindArrow(DWORD id) {
    if (id == 0)
        return nullptr;
    // Only a control answers the query, and only a button is an arrow.
    auto* control = reinterpret_cast<CControl*>(Notify(id, WMSG_ISCONTROL, 0, 0, NOTIFY_SEND));
    // IsA answers with the CButton pointer as void*, so casting it straight back is exact.
    return control ? static_cast<CButton*>(control->IsA(CLASSID_CButton)) : nullptr;
}

void CScrollCtl::SetRepeat(DWORD delay, DWORD interval) {
    m_dwRepeatDelay = delay;
    m_dwRepeatInterval = interval;
}

void CScrollCtl::SetPos(int position, BOOL repaint) {
    // std::clamp needs a minimum no greater than the maximum; SetRange ensures that, and the
    // initial range 0 to 0 meets it.
    m_nPos = std::clamp(position, m_nMin, m_nMax);
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CScrollCtl::SetRange(int minimum, int maximum, int page, int step, int position, BOOL repaint) {
    if (maximum < minimum)
        maximum = minimum;
    m_nMin = minimum;
    m_nMax = maximum;
    m_nPage = page;
    m_nStep = step;
    // The limits must be stored before this, since SetPos clamps to them: position 50 in a range 0
    // to 20 becomes 20.
    SetPos(position, repaint);
    if (!(m_dwStyle & (SBS_AUTODISABLE | SBS_AUTOHIDE)))
        return;
    const bool empty = minimum == maximum;
    // For the range 0 to 0 with SBS_AUTOHIDE and without SBS_NOEMPTYMARK, add becomes CS_DISABLED
    // | SBS_EMPTYMARK and remove becomes WS_VISIBLE.
    DWORD add = 0;
    DWORD remove = 0;
    (empty ? add : remove) |= CS_DISABLED;
    if (m_dwStyle & SBS_AUTOHIDE)
        (empty ? remove : add) |= WS_VISIBLE;
    (m_dwStyle & SBS_NOEMPTYMARK ? remove : add) |= SBS_EMPTYMARK;
    for (DWORD id : m_dwArrowIDs) {
        if (CButton* arrow = FindArrow(id)) {
            arrow->ModifyStyle(add, remove, repaint);
            arrow->SetRepeat(m_dwRepeatDelay, m_dwRepeatInterval);
        }
    }
    ModifyStyle(add, remove, repaint);
}

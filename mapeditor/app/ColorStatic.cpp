/*
 * Supplies the colours and brush with which the control is painted, and switches them on its
 * timer. The setters store colours and flags, OnTimer flips a phase of 0 or 1 for each flashing
 * part and asks for a repaint, and CtlColor then picks by phase. Each brush must match its stored
 * colour, so the two are replaced together.
 */
#include "mapeditor/app/ColorStatic.h"

using namespace mfc;

CColorStatic::CColorStatic()
    : m_textColor(GetSysColor(COLOR_BTNTEXT)), m_flashTextColors{GetSysColor(COLOR_BTNTEXT),
                                                                 GetSysColor(COLOR_BTNTEXT)},
      m_bkColor(GetSysColor(COLOR_BTNFACE)), m_flashBkColors{GetSysColor(COLOR_BTNFACE),
                                                             GetSysColor(COLOR_BTNFACE)} {
    m_bkBrush.CreateSolidBrush(m_bkColor);
    m_flashBrushes[0].CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    m_flashBrushes[1].CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

void CColorStatic::SetBkColor(COLORREF color) {
    m_bkColor = color == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_BTNFACE) : color;
    // The brush object is reused, so it gives up its old brush before taking a new one.
    m_bkBrush.DeleteObject();
    m_bkBrush.CreateSolidBrush(m_bkColor);
    RedrawErased();
}

void CColorStatic::SetFlashTextColors(COLORREF first, COLORREF second) {
    m_flashTextColors[0] = first;
    m_flashTextColors[1] = second;
}

void CColorStatic::SetFlashBkColors(COLORREF first, COLORREF second) {
    m_flashBkColors[0] = first;
    m_flashBkColors[1] = second;
    m_flashBrushes[0].DeleteObject();
    m_flashBrushes[0].CreateSolidBrush(first);
    m_flashBrushes[1].DeleteObject();
    m_flashBrushes[1].CreateSolidBrush(second);
}

const CBrush* CColorStatic::CtlColor(CDC* dc, UINT) {
    dc->SetTextColor(m_textFlashing ? m_flashTextColors[m_textPhase] : m_textColor);
    if (m_bkFlashing) {
        dc->SetBkColor(m_flashBkColors[m_bkPhase]);
        return &m_flashBrushes[m_bkPhase];
    }
    dc->SetBkColor(m_bkColor);
    return &m_bkBrush;
}

void CColorStatic::OnTimer(UINT_PTR id) {
    // An id of 0 means no flash timer is set, so such ticks go to the base class, as do those of
    // other timers.
    if (id != m_timerId || m_timerId == 0) {
        CStatic::OnTimer(id);
        return;
    }
    if (!m_textFlashing && !m_bkFlashing)
        return;
    if (m_textFlashing)
        m_textPhase ^= 1;
    if (m_bkFlashing)
        m_bkPhase ^= 1;
    RedrawErased();
    // Either phase is enough: with both parts flashing in step, the message is posted on every
    // second tick.
    if (m_notifyWnd != nullptr && (m_textPhase == 1 || m_bkPhase == 1))
        m_notifyWnd->PostMessage(m_notifyMessage, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CColorStatic::OnDestroy() {
    CStatic::OnDestroy();
    if (m_timerId != 0)
        KillTimer(m_timerId);
    m_bkBrush.DeleteObject();
    m_flashBrushes[0].DeleteObject();
    m_flashBrushes[1].DeleteObject();
}

void CColorStatic::RedrawErased() {
    ApplyColors();
    Invalidate(TRUE);
}

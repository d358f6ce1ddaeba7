/*
 * Gives popups the rectangle they are centred on and lets the left mouse button drag them. OnMouse
 * stores where in the window the pointer took hold, captures the mouse, and on each move derives a
 * new position that is limited by GetScreenRect. The rain mask follows the window at every step.
 */
#include "game/platform/windows/toolkit/PopupWnd.h"

#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/WeatherServices.h"

#include <algorithm>

CPopupWnd::CPopupWnd(CWindow* parent, const TRect* rect, DWORD style) : CWindow(parent, rect, style) {}

// Prefers the session's screen window and falls back to the desktop. On false the output is left
// untouched, so callers must set it beforehand or check the result.
bool CPopupWnd::GetScreenRect(TRect* screen) const {
    CWindow* root = GetToolkitSessionServices().GetScreenWindow();
    if (!root)
        root = m_pDesktop;
    if (!root)
        return false;
    root->GetRect(screen);
    return true;
}

void CPopupWnd::OnMouse(DWORD code, const TPoint* point) {
    switch (code) {
    case WMSG_LBUTTONDOWN:
        if (point->x >= m_rect.left && point->x <= m_rect.right && point->y >= m_rect.top &&
            point->y <= m_rect.bottom) {
            m_dragging = 1;
            // The hold is kept as an offset from the window's corner, so a position cut off at the
            // screen edge does not shift it.
            m_grabX = std::int16_t(point->x - m_rect.left);
            m_grabY = std::int16_t(point->y - m_rect.top);
            if (m_pDesktop)
                m_pDesktop->SetCapture(this);
        }
        break;
    case WMSG_LBUTTONUP:
        m_dragging = 0;
        if (m_pDesktop && m_pDesktop->GetCapture() == this)
            m_pDesktop->SetCapture(nullptr);
        break;
    case WMSG_MOUSEMOVE: {
        TRect screen;
        if (!m_dragging || !GetScreenRect(&screen))
            break;
        const int width = m_rect.right - m_rect.left + 1;
        const int height = m_rect.bottom - m_rect.top + 1;
        const int screenWidth = screen.right - screen.left + 1;
        const int screenHeight = screen.bottom - screen.top + 1;
        int left = point->x - m_grabX;
        int top = point->y - m_grabY;
        // At least POPUP_KEEP_VISIBLE pixels stay on the screen on every side.
        left = std::max(left, screen.left + POPUP_KEEP_VISIBLE - width);
        left = std::min(left, screen.left + screenWidth - POPUP_KEEP_VISIBLE);
        top = std::max(top, screen.top + POPUP_KEEP_VISIBLE - height);
        top = std::min(top, screen.top + screenHeight - POPUP_KEEP_VISIBLE);
        const TRect moved = {std::int16_t(left), std::int16_t(top), std::int16_t(left + width - 1),
                             std::int16_t(top + height - 1)};
        CToolkitWeatherServices& weather = GetToolkitWeatherServices();
        // The old mask must be removed before SetRect changes m_rect, which is the only record of
        // where it was.
        weather.RemoveRainMaskRect(m_rect);
        weather.AddRainMaskRect(moved);
        SetRect(&moved, TRUE, TRUE);
        break;
    }
    default:
        break;
    }
}

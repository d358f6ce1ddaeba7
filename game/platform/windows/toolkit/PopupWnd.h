// CPopupWnd: the base of the game's popup dialogs. A window under the desktop
// that the user drags by any point not covered by a control, and that always
// keeps at least 50 pixels of itself on the screen. Its painting and messages
// are left to the derived dialogs.
#pragma once

#include "game/platform/windows/Window.h"

#include <cstdint>

// How much of a popup stays on the screen on every side while it is dragged.
constexpr int POPUP_KEEP_VISIBLE = 50;

class CPopupWnd : public CWindow {
public:
    // The game's popups pass the desktop, no rectangle and style 3 or 2, and
    // set their rectangle afterwards.
    CPopupWnd(CWindow* parent, const TRect* rect, DWORD style);

    // A left press inside the window grabs it (and the mouse capture); moves
    // drag it, kept on the screen; the release lets it go.
    void OnMouse(DWORD code, const TPoint* point) override;

    bool IsDragging() const { return m_dragging != 0; }

protected:
    // The screen: the game's root window, or the desktop when the game has
    // not set one. False when there is neither.
    bool GetScreenRect(TRect* screen) const;

    DWORD m_dragging = 0;
    std::int16_t m_grabX = 0;
    std::int16_t m_grabY = 0;
};

// A static control whose text and background colours can be set and made to
// flash: while a flashing flag is on, each tick of the control's flash timer
// switches between the two flash colours of that part.
#pragma once

#include "compat/mfc/Controls.h"

class CColorStatic : public mfc::CStatic {
public:
    CColorStatic();

    // -1 means the system button-face colour. Replaces the background colour
    // and its brush and repaints the control.
    void SetBkColor(mfc::COLORREF color);

    // What the Parts that show player colours set; none of these repaints or
    // starts anything by itself.
    void SetTextColor(mfc::COLORREF color) { m_textColor = color; }
    void SetFlashTextColors(mfc::COLORREF first, mfc::COLORREF second);
    void SetFlashBkColors(mfc::COLORREF first, mfc::COLORREF second);
    void SetTextFlashing(BOOL on) { m_textFlashing = on; }
    void SetBkFlashing(BOOL on) { m_bkFlashing = on; }
    // The id of the flash timer (0: none); the caller starts the timer.
    void SetFlashTimerId(UINT id) { m_timerId = id; }
    // The window told (with `message`, wParam the control id, lParam 0)
    // whenever a flash phase turns on; null for none.
    void SetNotify(mfc::CWnd* wnd, UINT message = mfc::WM_USER) {
        m_notifyWnd = wnd;
        m_notifyMessage = message;
    }

    mfc::COLORREF GetBkColor() const { return m_bkColor; }
    int GetTextPhase() const { return m_textPhase; }
    int GetBkPhase() const { return m_bkPhase; }
    UINT GetFlashTimerId() const { return m_timerId; }

    // Reflected control colour: the colours of the current phase while
    // flashing, else the plain ones.
    const mfc::CBrush* CtlColor(mfc::CDC* dc, UINT kind) override;
    void OnTimer(mfc::UINT_PTR id) override;
    void OnDestroy() override;

protected:
    // Repaints the control with its background erased.
    virtual void RedrawErased();

private:
    UINT m_timerId = 0;
    mfc::COLORREF m_textColor;
    mfc::COLORREF m_flashTextColors[2];
    BOOL m_textFlashing = 0;
    int m_textPhase = 0;
    mfc::COLORREF m_bkColor;
    mfc::COLORREF m_flashBkColors[2];
    BOOL m_bkFlashing = 0;
    int m_bkPhase = 0;
    mfc::CBrush m_bkBrush;
    mfc::CBrush m_flashBrushes[2];
    mfc::CWnd* m_notifyWnd = nullptr;
    UINT m_notifyMessage = mfc::WM_USER;
};

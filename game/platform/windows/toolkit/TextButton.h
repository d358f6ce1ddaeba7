// CTextButton: a state button with a text on it. The text comes from the
// string tables and is shown by a mouse-transparent caption child that
// changes colour with the button's state and moves one pixel down and right
// while the button is pressed. Its whole rectangle is hit.
#pragma once

#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/StateButton.h"

constexpr int TEXT_BUTTON_TEXT_SIZE = 256;

class CTextButton : public CStateButton {
public:
    // The caption's text is the string-table text of (section, key) cut to
    // 255 characters, empty when missing, and one space when either is null.
    // A colour of -1 falls back to the normal colour.
    CTextButton(CWindow* parent, const TRect* rect, tagSpriteSheet* sheet, const char* letters,
                const char* section, const char* key, CFont* font, DWORD alignment, TColorRGB normal,
                TColorRGB rollover, TColorRGB pressed, TColorRGB disabled, DWORD id, DWORD userValue,
                DWORD style, TColorRGB shadow);

    // The window's test only: no pixel test.
    BOOL HitTest(const TPoint* point) override;
    // The state button's handling, then the caption follows the state.
    void OnMouse(DWORD code, const TPoint* point) override;
    // Moves the window and the caption's two rectangles with it.
    void SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) override;
    // Stores the state and gives the caption that state's colour (without
    // moving it).
    void SetState(DWORD state) override;

    CCaptionCtl* GetCaption() const { return m_pCaption; }
    const char* GetCaptionText() const { return m_captionText; }
    DWORD GetLastStateShown() const { return m_lastState; }

private:
    TColorRGB StateColour(DWORD state) const;
    void ShowState();

    char m_captionText[TEXT_BUTTON_TEXT_SIZE] = {};
    CCaptionCtl* m_pCaption = nullptr;
    TColorRGB m_colours[4];
    TColorRGB m_shadow;
    DWORD m_lastState;
    TRect m_restRect;
    TRect m_pressedRect;
};

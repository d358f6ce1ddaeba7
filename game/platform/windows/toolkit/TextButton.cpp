/*
 * Joins a state button to a caption child that carries its text. The constructor fetches the text,
 * derives a resting and a pressed rectangle from the button's own and builds the caption. Mouse
 * events go to the base class first and then to ShowState, which compares the new state with the
 * one last shown and updates the caption only on a difference. SetRect derives both rectangles
 * afresh, so the offset survives a move.
 */
#include "game/platform/windows/toolkit/TextButton.h"

#include "game/platform/windows/toolkit/StringServices.h"

#include <cstring>

CTextButton::CTextButton(CWindow* parent, const TRect* rect, tagSpriteSheet* sheet, const char* letters,
                         const char* section, const char* key, CFont* font, DWORD alignment, TColorRGB normal,
                         TColorRGB rollover, TColorRGB pressed, TColorRGB disabled, DWORD id, DWORD userValue,
                         DWORD style, TColorRGB shadow)
    : CStateButton(parent, rect, sheet, id, letters, style, userValue), m_colours{normal, rollover, pressed,
                                                                                  disabled},
      m_shadow(shadow), m_restRect(m_rect), m_pressedRect(m_rect) {
    // All four edges move by one, which shifts the caption without resizing it: left 10, right 110
    // becomes 11 and 111.
    m_pressedRect.left = std::int16_t(m_pressedRect.left + 1);
    m_pressedRect.right = std::int16_t(m_pressedRect.right + 1);
    m_pressedRect.top = std::int16_t(m_pressedRect.top + 1);
    m_pressedRect.bottom = std::int16_t(m_pressedRect.bottom + 1);
    if (section && key) {
        const char* text = GetToolkitStringServices().GetString(section, key, 0);
        if (text) {
            // strncpy writes no terminator when the text fills the count, so the last byte is set
            // by hand.
            std::strncpy(m_captionText, text, TEXT_BUTTON_TEXT_SIZE - 1);
            m_captionText[TEXT_BUTTON_TEXT_SIZE - 1] = 0;
        }
    } else {
        m_captionText[0] = ' ';
    }
    m_pCaption = new CCaptionCtl(this, &m_restRect, 0, HS_MOUSETHROUGH | WS_VISIBLE | WS_TRANSPARENT);
    m_pCaption->SetFont(font, TRUE);
    m_pCaption->SetAlign(alignment, TRUE);
    m_pCaption->SetColors(normal, CAPTION_NO_COLOUR, shadow, TRUE);
    m_pCaption->SetText(m_captionText, TRUE);
    m_lastState = m_state;
}

BOOL CTextButton::HitTest(const TPoint* point) {
    return CHelpCtl::HitTest(point);
}

// The state indexes m_colours directly, so a value outside BTN_ROLLOVER to BTN_DISABLED keeps the
// normal colour instead of reading past the array.
TColorRGB CTextButton::StateColour(DWORD state) const {
    TColorRGB colour = m_colours[0];
    if (state >= BTN_ROLLOVER && state <= BTN_DISABLED)
        colour = m_colours[state];
    return colour == CAPTION_NO_COLOUR ? m_colours[0] : colour;
}

void CTextButton::ShowState() {
    if (m_state == m_lastState)
        return;
    // The caption moves only on entering or leaving the pressed state; other changes just recolour
    // it.
    const bool wasPressed = m_lastState == BTN_PRESSED;
    if (m_state == BTN_PRESSED) {
        if (!wasPressed)
            m_pCaption->SetRect(&m_pressedRect, TRUE, FALSE);
    } else if (wasPressed) {
        m_pCaption->SetRect(&m_restRect, TRUE, FALSE);
    }
    m_pCaption->SetColors(StateColour(m_state), CAPTION_NO_COLOUR, m_shadow, FALSE);
    m_lastState = m_state;
    m_pCaption->Layout();
    m_pCaption->Invalidate(nullptr, TRUE);
}

void CTextButton::OnMouse(DWORD code, const TPoint* point) {
    CStateButton::OnMouse(code, point);
    ShowState();
}

void CTextButton::SetState(DWORD state) {
    CStateButton::SetState(state);
    // A caption whose colour changes (enabled again after being dimmed) is
    // drawn again at once.
    const TColorRGB colour = StateColour(state);
    m_pCaption->SetColors(colour, CAPTION_NO_COLOUR, m_shadow, colour != m_pCaption->GetTextColour());
}

// The base call must come first, because both rectangles are copied from the m_rect it updates.
// m_lastState picks between them, as it records where ShowState last put the caption.
void CTextButton::SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) {
    CStateButton::SetRect(rect, repaint, moveChildren);
    m_restRect = m_rect;
    m_pressedRect = {std::int16_t(m_rect.left + 1), std::int16_t(m_rect.top + 1),
                     std::int16_t(m_rect.right + 1), std::int16_t(m_rect.bottom + 1)};
    m_pCaption->SetRect(m_lastState == BTN_PRESSED ? &m_pressedRect : &m_restRect, FALSE, FALSE);
    m_pCaption->Layout();
    m_pCaption->Invalidate(nullptr, TRUE);
}

/*
 * Places and draws one line of text inside a window rectangle. A change of rectangle, text or font
 * runs Layout, which stores the position and the number of characters that fit; Paint works from
 * those stored values and measures nothing itself. Left button presses and releases go to the
 * parent at once as messages carrying the control id.
 */
#include "game/platform/windows/toolkit/CaptionCtl.h"

#include "game/platform/windows/toolkit/InterfaceServices.h"

CCaptionCtl::CCaptionCtl(CWindow* parent, const TRect* rect, DWORD id, DWORD style)
    : CHelpCtl(parent, rect, id, style), m_pFont(GetToolkitInterfaceServices().GetInterfaceFont()),
      m_textColour(GetToolkitInterfaceServices().GetDefaultTextColour()) {}

void CCaptionCtl::SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) {
    CHelpCtl::SetRect(rect, repaint, moveChildren);
    Layout();
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CCaptionCtl::SetText(const char* text, BOOL repaint) {
    m_pText = text;
    Layout();
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CCaptionCtl::SetFont(CFont* font, BOOL repaint) {
    m_pFont = font;
    Layout();
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CCaptionCtl::SetColors(TColorRGB text, TColorRGB background, TColorRGB shadow, BOOL repaint) {
    m_textColour = text;
    m_backgroundColour = background;
    m_shadowColour = shadow;
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CCaptionCtl::SetAlign(DWORD alignment, BOOL repaint) {
    m_alignment = alignment;
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CCaptionCtl::Layout() {
    // Without a text the previous count and position stay as they were, so Paint has to test the
    // text pointer as well as the count.
    if (!m_pFont || !m_pText)
        return;
    const int width = Width();
    const int height = Height();
    const int visible = m_pFont->FitChars(width, m_pText, -1);
    m_visibleCount = DWORD(visible < 0 ? 0 : visible);
    const int textWidth = m_pFont->GetTextWidth(m_pText, int(m_visibleCount));
    m_textY = std::int16_t(m_rect.top + (height - m_pFont->GetHeight()) / 2);
    switch (m_alignment) {
    case CAPTION_LEFT:
        m_textX = m_rect.left;
        break;
    case CAPTION_CENTRE:
        m_textX = std::int16_t(m_rect.left + (width - textWidth) / 2);
        break;
    case CAPTION_RIGHT:
        // The right edge belongs to the rectangle, hence the + 1: with right = 99 and a text 30
        // wide, the text starts at 70 and fills 70 to 99.
        m_textX = std::int16_t(m_rect.right + 1 - textWidth);
        break;
    default:
        break;
    }
}

void CCaptionCtl::Paint(CDC* dc, const TRect* clip) {
    if (m_backgroundColour != CAPTION_NO_COLOUR) {
        const BYTE rgb[3] = {BYTE(m_backgroundColour), BYTE(m_backgroundColour >> 8),
                             BYTE(m_backgroundColour >> 16)};
        DWORD pixel = 0;
        dc->ColorToPixel(rgb, &pixel);
        dc->FillRect(&m_rect, pixel);
    }
    if (m_pFont && m_pText && m_visibleCount > 0) {
        // The shadow goes first so that the text covers it where the two overlap.
        if (m_shadowColour != CAPTION_NO_COLOUR)
            m_pFont->DrawTextColoured(dc, m_textX + 1, m_textY + 1, m_pText, int(m_visibleCount),
                                      &m_shadowColour, 1);
        m_pFont->DrawTextColoured(dc, m_textX, m_textY, m_pText, int(m_visibleCount), &m_textColour, 1);
    }
    CHelpCtl::Paint(dc, clip);
}

LRESULT CCaptionCtl::OnMessage(tagWndMsg* msg) {
    return HandleHelp(msg);
}

void CCaptionCtl::OnMouse(DWORD code, const TPoint*) {
    if (!m_pParent)
        return;
    // The parent's handler runs inside SendMessage and may delete this caption, so nothing of the
    // object is touched after the call.
    if (code == WMSG_LBUTTONDOWN)
        SendMessage(m_pParent, CN_PRESSED, WPARAM(m_controlID), 0, 0);
    else if (code == WMSG_LBUTTONUP)
        SendMessage(m_pParent, CN_RELEASED, WPARAM(m_controlID), 0, 0);
}

// CCaptionCtl: the toolkit's single-line label. A text in a font, aligned in
// its rectangle, with optional background and shadow colours. The text is not
// copied: the caller keeps it alive while the caption shows it.
#pragma once

#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/HelpCtl.h"

#include <cstdint>

// Alignments.
constexpr DWORD CAPTION_LEFT = 1;
constexpr DWORD CAPTION_CENTRE = 2;
constexpr DWORD CAPTION_RIGHT = 3;

// The colour that stands for "none".
constexpr TColorRGB CAPTION_NO_COLOUR = 0xFFFFFFFF;

// Sent to the parent at once with (control id, 0).
constexpr DWORD CN_PRESSED = 119;
constexpr DWORD CN_RELEASED = 120;

class CCaptionCtl : public CHelpCtl {
public:
    // Centred, in the interface's default font and text colour, without
    // background or shadow, without text.
    CCaptionCtl(CWindow* parent, const TRect* rect, DWORD id, DWORD style);

    // The window's SetRect, then the layout; invalidated with repaint.
    void SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) override;
    // Background, shadow at (x + 1, y + 1), the visible characters, then the
    // highlight frame.
    void Paint(CDC* dc, const TRect* clip) override;
    // The help request; every other message answers 0.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // CN_PRESSED on a left press, CN_RELEASED on a left release.
    void OnMouse(DWORD code, const TPoint* point) override;

    // Stores the pointer (not copied) and lays out.
    void SetText(const char* text, BOOL repaint);
    // Stores the font (not owned) and lays out.
    void SetFont(CFont* font, BOOL repaint);
    void SetColors(TColorRGB text, TColorRGB background, TColorRGB shadow, BOOL repaint);
    // Does not lay out: the alignment takes effect at the next SetText,
    // SetFont or SetRect.
    void SetAlign(DWORD alignment, BOOL repaint);
    // Places the text: the characters that fit in the width, aligned, and
    // centred in the height. Nothing changes without a font or a text.
    void Layout();

    const char* GetText() const { return m_pText; }
    CFont* GetFont() const { return m_pFont; }
    DWORD GetAlign() const { return m_alignment; }
    int GetTextX() const { return m_textX; }
    int GetTextY() const { return m_textY; }
    DWORD GetVisibleCount() const { return m_visibleCount; }
    TColorRGB GetTextColour() const { return m_textColour; }
    TColorRGB GetBackgroundColour() const { return m_backgroundColour; }
    TColorRGB GetShadowColour() const { return m_shadowColour; }

private:
    DWORD m_alignment = CAPTION_CENTRE;
    CFont* m_pFont;
    const char* m_pText = nullptr;
    std::int16_t m_textX = 0;
    std::int16_t m_textY = 0;
    DWORD m_visibleCount = 0;
    TColorRGB m_textColour;
    TColorRGB m_backgroundColour = CAPTION_NO_COLOUR;
    TColorRGB m_shadowColour = CAPTION_NO_COLOUR;
};

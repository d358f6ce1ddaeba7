// CTextCtl: a control that shows a text, word-wrapped to its width and
// aligned left, centred or right, in one font and colour, on a background
// colour unless it is transparent.
#pragma once

#include "game/platform/windows/Control.h"
#include "game/platform/windows/Font.h"

extern const char* const CLASSID_CTextCtl;

// Alignment styles; a text with none of the three is not drawn.
constexpr DWORD TS_CENTRE = 0x1000000;
constexpr DWORD TS_LEFT = 0x2000000;
constexpr DWORD TS_RIGHT = 0x4000000;

// The colour that stands for "none" where a colour may be left out.
constexpr TColorRGB NO_COLOUR = 0xFFFFFFFF;

// One line of wrapped text, as the text and edit controls lay it out: `count`
// characters drawn from `start`; the next line starts at `next`, after a space
// at a wrap and one line break (CR, LF, or a CR LF or LF CR pair), which
// `hardBreak` tells.
struct TTextLine {
    const char* start;
    int count;
    const char* next;
    bool hardBreak;
};

// Lays out the line that starts at `p`: it runs to the next zero, CR or LF;
// when it is wider than `wrapWidth` it is cut after the characters that fit
// (FitChars), back to the last space among them or right after them, so that
// words are not split; a single word wider than the line keeps the part that
// fits, and at least one character, so that every line moves on. False at the
// end of the text.
bool LayoutTextLine(const CFont& font, int wrapWidth, const char* p, TTextLine* line);

class CTextCtl : public CControl {
public:
    // Notify target 0 (the parent), no destroy callback; no text, no font.
    CTextCtl(CWindow* parent, const TRect* rect, DWORD style, DWORD id);
    // Frees the text.
    ~CTextCtl() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Fills the background (unless transparent) and draws the wrapped lines
    // from the top while their tops lie inside the control.
    void Paint(CDC* dc, const TRect* clip) override;

    // Copies the text into the control's buffer, growing it when the text is
    // longer; when it cannot grow, as much as fits is kept. Null empties the
    // text. Does not repaint.
    virtual void SetText(const char* text);

    // Both colours; the control is repainted in full next time.
    void SetColors(TColorRGB text, TColorRGB background);
    // SetText, the font (not owned), SetColors, and the wrap width becomes the
    // control's width; returns 0.
    int Setup(const char* text, CFont* font, TColorRGB textColour, TColorRGB background);

    const char* GetText() const { return m_pText ? m_pText : ""; }
    DWORD GetCapacity() const { return m_dwCapacity; }
    CFont* GetFont() const { return m_pFont; }
    void SetFont(CFont* font) { m_pFont = font; }
    TColorRGB GetTextColour() const { return m_dwColour[0]; }
    TColorRGB GetBackgroundColour() const { return m_dwColour[1]; }
    int GetXOffset() const { return m_nXOffset; }
    void SetXOffset(int offset) { m_nXOffset = std::int16_t(offset); }
    int GetWrapWidth() const { return m_nWrapWidth; }
    void SetWrapWidth(int width) { m_nWrapWidth = std::int16_t(width); }
    // The pixels from one line to the next: the font's height and line gap,
    // at least 1; 1 without a font.
    int LineHeight() const;
    int Width() const { return m_rect.right - m_rect.left + 1; }
    int Height() const { return m_rect.bottom - m_rect.top + 1; }

protected:
    // Converts both colours to the context's pixel values while a full paint
    // is pending.
    void UpdatePixelValues(CDC* dc);
    // Makes room for `size` bytes (text and terminator); false when it cannot.
    bool Reserve(DWORD size);

    DWORD m_dwCapacity = 0;
    char* m_pText = nullptr;
    CFont* m_pFont = nullptr;
    TColorRGB m_dwColour[2] = {0, 0};
    DWORD m_dwPixel[2] = {0, 0};
    std::int16_t m_nXOffset = 0;
    std::int16_t m_nWrapWidth = 0;
};

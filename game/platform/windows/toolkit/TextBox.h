// CTextBox: a text of several lines. It breaks the text into lines that fit
// its width (word wrap after spaces, hyphens, commas and colons), honours
// explicit line breaks and in-text codes that switch fonts, keeps the lines
// as a linked list pointing into the caller's text, shows the lines that fit
// from a first visible one, and can be scrolled by an attached scroll bar.
//
// In-text codes: 0x03 breaks the line; 0x04 and one byte is a drawing
// attribute (no width; kept for the text's sake, drawn as nothing); 0x05 and
// a digit '0' to '4' switches to that font. A digit out of range, or a font
// that was never set, gives font 0.
#pragma once

#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/HelpCtl.h"

#include <cstdint>

class CListBox;

// Style bits.
constexpr DWORD TBS_SHRINK = 0x400;  // the control shrinks to the text's height
constexpr DWORD TBS_CENTRED = 0x800; // lines are centred in the text rectangle

constexpr BYTE TEXT_CODE_BREAK = 0x03;
constexpr BYTE TEXT_CODE_ATTRIBUTE = 0x04;
constexpr BYTE TEXT_CODE_FONT = 0x05;
constexpr int TEXTBOX_FONTS = 5;

// One line: a run of the caller's text.
struct tagTextLine {
    const char* start;
    std::uint16_t count;
    tagTextLine* next;
    BYTE font;           // the font in use where the line starts
    std::int16_t height; // the font height at the line's end plus the spacing
};

class CTextBox : public CHelpCtl {
public:
    CTextBox(CWindow* parent, const TRect* rect, DWORD id, DWORD style);
    ~CTextBox() override;

    // The window's SetRect; the text rectangle moves with it.
    void SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) override;
    void Paint(CDC* dc, const TRect* clip) override;
    // The attached bar's position and the help request.
    LRESULT OnMessage(tagWndMsg* msg) override;

    // Lays the text out. Line feeds inside the text become 0x03 in the
    // caller's buffer (one at the very end stays). The text stays the
    // caller's and must live while it is shown; null is taken as empty.
    void SetText(char* text, BOOL repaint);
    // Counts the lines that fit from the first visible one; sets the bar's
    // maximum.
    void UpdateVisibleLines();
    // The bar becomes a child and the control grows to hold it.
    void AttachScrollBar(CListBox* bar);
    void SetShadowColour(TColorRGB colour);
    // Font 0 to 4 (not owned); others are ignored.
    void SetFont(int index, CFont* font);
    void SetLineSpacing(int spacing) { m_lineSpacing = std::uint16_t(spacing); }
    void SetTextColour(TColorRGB colour) { m_textColour = colour; }
    void SetBackgroundColour(TColorRGB colour) { m_backgroundColour = colour; }

    DWORD GetLineCount() const { return m_lineCount; }
    DWORD GetVisibleCount() const { return m_visibleCount; }
    const tagTextLine* GetFirstLine() const { return m_pFirstLine; }
    const tagTextLine* GetFirstVisibleLine() const { return m_pFirstVisible; }
    const tagTextLine* GetLastVisibleLine() const { return m_pLastVisible; }
    const tagTextLine* LineAt(DWORD index) const;
    const TRect& GetTextRect() const { return m_textRect; }
    int GetTextHeight() const { return m_textHeight; }
    CListBox* GetScrollBar() const { return m_pScrollBar; }

private:
    CFont* Font(int index) const;
    void FreeLines();
    // Applies the code at p (0x04 or 0x05) and answers its length.
    int CodeLength(const char* p, int* font) const;
    int CharWidth(int font, BYTE c) const;

    CFont* m_fonts[TEXTBOX_FONTS] = {};
    BYTE m_currentFont = 0;
    DWORD m_lineCount = 0;
    DWORD m_visibleCount = 0;
    tagTextLine* m_pFirstLine = nullptr;
    tagTextLine* m_pFirstVisible = nullptr;
    tagTextLine* m_pLastVisible = nullptr;
    std::uint16_t m_scrollOffset = 0;
    TRect m_textRect;
    CListBox* m_pScrollBar = nullptr;
    std::uint16_t m_lineSpacing = 5;
    TColorRGB m_backgroundColour = 0xFFFFFFFF;
    TColorRGB m_textColour;
    TColorRGB m_shadowColour = 0xFFFFFFFF;
    int m_textHeight = 0;
};

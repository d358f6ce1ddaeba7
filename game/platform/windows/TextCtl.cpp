/*
 * Stores a text in a growing buffer and draws it line by line, wrapping as it goes. Paint keeps no
 * list of lines: it calls LayoutTextLine again and again, each call starting where the last one
 * said the next line begins. SetColors only records the colours and raises the pending bit; the
 * next Paint turns them into pixel values for its context before it draws.
 */
#include "game/platform/windows/TextCtl.h"

#include "engine/graphics/DC.h"
#include "game/platform/support/SupportMemory.h"

#include <algorithm>
#include <cstring>

namespace {

const char kCTextCtl[] = "CTextCtl";

bool IsLineEnd(char c) {
    return c == 0 || c == '\r' || c == '\n';
}

// Skips one line break: CR, LF, or a CR LF or LF CR pair as one.
const char* SkipLineBreak(const char* p, bool* skipped) {
    *skipped = false;
    if (*p == '\r' || *p == '\n') {
        const char first = *p++;
        *skipped = true;
        // The second character joins only when it differs from the first: CR LF is one break, but
        // LF LF is two, so blank lines survive.
        if ((*p == '\r' || *p == '\n') && *p != first)
            ++p;
    }
    return p;
}

} // namespace

const char* const CLASSID_CTextCtl = kCTextCtl;

bool LayoutTextLine(const CFont& font, int wrapWidth, const char* p, TTextLine* line) {
    if (!p || *p == 0)
        return false;
    int end = 0;
    while (!IsLineEnd(p[end]))
        ++end;
    int count = font.FitChars(wrapWidth, p, end);
    const char* next;
    if (count < end) {
        // Back to the last space among the fitting characters or right after them.
        int space = count;
        // The search starts at the first character that does not fit, so a space there still ends
        // the line. "hello world" with 5 or 7 fitting characters is cut to 5, and the next line
        // starts at index 6.
        while (space >= 0 && p[space] != ' ')
            --space;
        if (space >= 0) {
            count = space;
            next = p + space + 1;
        } else {
            // Without this minimum a width too small for one character would leave next at p, and
            // a loop over the lines would not end.
            count = std::max(count, 1);
            next = p + count;
        }
    } else {
        count = end;
        next = p + end;
    }
    line->start = p;
    line->count = count;
    // A line break right behind the space of a wrap is taken along, so it does not add an empty
    // line.
    line->next = SkipLineBreak(next, &line->hardBreak);
    return true;
}

CTextCtl::CTextCtl(CWindow* parent, const TRect* rect, DWORD style, DWORD id)
    : CControl(parent, rect, style, id, 0, nullptr) {}

CTextCtl::~CTextCtl() {
    SupportFree(m_pText);
    m_pText = nullptr;
}

TClassID CTextCtl::GetClassID() const {
    return CLASSID_CTextCtl;
}

void* CTextCtl::IsA(TClassID id) {
    return id == CLASSID_CTextCtl ? this : CControl::IsA(id);
}

bool CTextCtl::Reserve(DWORD size) {
    if (size <= m_dwCapacity && m_pText)
        return true;
    char* grown = static_cast<char*>(m_pText ? SupportRealloc(m_pText, size) : SupportAlloc(size));
    // The old buffer and capacity stay in place on failure; SetText then uses them for a shortened
    // text.
    if (!grown)
        return false;
    // A fresh buffer starts as an empty string, so that m_pText is terminated whenever it is not
    // null.
    if (!m_pText)
        grown[0] = 0;
    m_pText = grown;
    m_dwCapacity = size;
    return true;
}

void CTextCtl::SetText(const char* text) {
    if (!text) {
        if (m_pText)
            m_pText[0] = 0;
        return;
    }
    const std::size_t length = std::strlen(text);
    // Keeps length + 1 within a DWORD; for a longer text the old one stays.
    if (length >= 0x7FFFFFFF)
        return;
    if (Reserve(DWORD(length + 1))) {
        // A text that lies in this control's own buffer fits without growing, so the buffer does
        // not move under it, and memmove allows the overlap.
        std::memmove(m_pText, text, length + 1);
        return;
    }
    // No room for all of it: keep what fits.
    if (m_pText && m_dwCapacity > 0) {
        std::memmove(m_pText, text, m_dwCapacity - 1);
        m_pText[m_dwCapacity - 1] = 0;
    }
}

void CTextCtl::SetColors(TColorRGB text, TColorRGB background) {
    m_dwColour[0] = text;
    m_dwColour[1] = background;
    m_dwStyle |= WS_FULLPAINT | WS_FULLPAINTPENDING;
}

int CTextCtl::Setup(const char* text, CFont* font, TColorRGB textColour, TColorRGB background) {
    SetText(text);
    m_pFont = font;
    SetColors(textColour, background);
    m_nWrapWidth = std::int16_t(Width());
    return 0;
}

int CTextCtl::LineHeight() const {
    if (!m_pFont)
        return 1;
    return std::max(1, m_pFont->GetHeight() + m_pFont->GetLineGap());
}

void CTextCtl::UpdatePixelValues(CDC* dc) {
    if (!(m_dwStyle & WS_FULLPAINTPENDING))
        return;
    for (int i = 0; i < 2; ++i) {
        const BYTE rgb[3] = {BYTE(m_dwColour[i]), BYTE(m_dwColour[i] >> 8), BYTE(m_dwColour[i] >> 16)};
        m_dwPixel[i] = 0;
        dc->ColorToPixel(rgb, &m_dwPixel[i]);
    }
    ClearFullPaintPending();
}

void CTextCtl::Paint(CDC* dc, const TRect* clip) {
    // Must come first, because the fill and the text below use m_dwPixel.
    UpdatePixelValues(dc);
    if (!(m_dwStyle & WS_TRANSPARENT))
        dc->FillRect(clip, m_dwPixel[1]);
    if (!m_pText || !m_pFont)
        return;
    auto* font = static_cast<CBMPFont*>(m_pFont->IsA(CLASSID_CBMPFont));
    const int height = Height();
    const int step = LineHeight();
    const char* p = m_pText;
    TTextLine line;
    for (int offset = 0; offset < height && LayoutTextLine(*m_pFont, m_nWrapWidth, p, &line);
         offset += step) {
        p = line.next;
        const int width = m_pFont->GetTextWidth(line.start, line.count);
        int x;
        if (m_dwStyle & TS_LEFT)
            x = m_rect.left + m_nXOffset;
        else if (m_dwStyle & TS_CENTRE)
            x = m_rect.left + m_nXOffset + (Width() - width) / 2;
        else if (m_dwStyle & TS_RIGHT)
            x = m_rect.right + m_nXOffset - width;
        else
            return;
        // With another class of font the lines are laid out but not drawn.
        if (font)
            font->DrawTextRemapped(dc, x, m_rect.top + offset, line.start, line.count, &m_dwPixel[0], 1);
    }
}

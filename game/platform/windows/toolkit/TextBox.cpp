/*
 * Breaks a text into a linked list of lines and draws them from the first visible one. The lines
 * point into the caller's buffer, so that buffer must stay alive and unchanged until the next
 * SetText or the box's end. Codes inside the text switch fonts or force a line break, and layout
 * and painting step over them through the same CodeLength. The text rectangle is kept apart from
 * the window rectangle, which may also enclose a scroll bar. SetText clears the visible count, and
 * UpdateVisibleLines computes it afresh along with the bar's range.
 */
#include "game/platform/windows/toolkit/TextBox.h"

#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"

#include <algorithm>
#include <cstring>

namespace {

// Marks a background or shadow that is not drawn. Colours use the low three bytes, so none of them
// needs this value.
constexpr TColorRGB kNone = 0xFFFFFFFF;

bool IsWordBreak(char c) {
    return c == ' ' || c == '-' || c == ',' || c == ':';
}

TColorRGB ColourPixel(CDC* dc, TColorRGB colour) {
    // The lowest byte comes first: 0x332211 is passed on as 0x11, 0x22, 0x33.
    const BYTE rgb[3] = {BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16)};
    DWORD pixel = 0;
    dc->ColorToPixel(rgb, &pixel);
    return pixel;
}

} // namespace

CTextBox::CTextBox(CWindow* parent, const TRect* rect, DWORD id, DWORD style)
    : CHelpCtl(parent, rect, id, style), m_textRect(m_rect),
      m_textColour(GetToolkitInterfaceServices().GetDefaultTextColour()) {
    m_fonts[0] = GetToolkitInterfaceServices().GetInterfaceFont();
}

CTextBox::~CTextBox() {
    FreeLines();
}

// Deletes the line records only; the characters belong to whoever called SetText. The visible
// pointers are cleared too, since they point into the same list.
void CTextBox::FreeLines() {
    while (m_pFirstLine) {
        tagTextLine* next = m_pFirstLine->next;
        delete m_pFirstLine;
        m_pFirstLine = next;
    }
    m_pFirstVisible = m_pLastVisible = nullptr;
    m_lineCount = 0;
    m_visibleCount = 0;
}

void CTextBox::SetFont(int index, CFont* font) {
    if (index >= 0 && index < TEXTBOX_FONTS)
        m_fonts[index] = font;
}

CFont* CTextBox::Font(int index) const {
    CFont* font = index >= 0 && index < TEXTBOX_FONTS ? m_fonts[index] : nullptr;
    // Slot 0 stands in for an empty or unknown slot. It may be null itself, so callers still test
    // the result.
    return font ? font : m_fonts[0];
}

// Returns how many bytes to skip and updates `font` on a font code. A digit that is out of range
// or names an empty slot selects font 0; an attribute code is skipped without effect.
int CTextBox::CodeLength(const char* p, int* font) const {
    const BYTE code = BYTE(p[0]);
    if (p[1] == 0) // a code cut off by the end of the text
        return 1;
    if (code == TEXT_CODE_FONT) {
        const int digit = int(BYTE(p[1])) - '0';
        *font = digit >= 0 && digit < TEXTBOX_FONTS && m_fonts[digit] ? digit : 0;
    }
    return 2;
}

int CTextBox::CharWidth(int font, BYTE c) const {
    const CFont* f = Font(font);
    // Neighbouring characters share the overlap, so one 9 wide with an overlap of 1 advances by 8.
    return f ? f->GetCharWidth(c) - f->GetOverlap() : 0;
}

void CTextBox::SetText(char* text, BOOL repaint) {
    FreeLines();
    static char empty[1] = {0};
    if (!text)
        text = empty;
    const std::size_t length = std::strlen(text);
    // The buffer is changed in place and must be writable. The last character is left alone, so a
    // newline at the very end does not become a break code; the form i + 1 < length also holds for
    // an empty text.
    for (std::size_t i = 0; i + 1 < length; ++i)
        if (text[i] == '\n')
            text[i] = char(TEXT_CODE_BREAK);

    // Five pixels are held back and the test below is strict: a rectangle 200 wide gives 195, so a
    // line is at most 194 wide.
    const int available = (m_textRect.right - m_textRect.left + 1) - 5;
    int font = 0;
    int height = 0;
    tagTextLine** link = &m_pFirstLine;
    const char* p = text;
    while (*p) {
        // The font carries over from line to line. Storing the one each line starts with lets
        // Paint begin at any line without reading the earlier ones.
        const int startFont = font;
        int width = 0;
        int i = 0;
        int lastBreak = -1;
        int fontAtBreak = font;
        bool full = false;
        bool explicitBreak = false;
        while (p[i]) {
            const BYTE c = BYTE(p[i]);
            if (c == TEXT_CODE_BREAK) {
                explicitBreak = true;
                break;
            }
            if (c == TEXT_CODE_ATTRIBUTE || c == TEXT_CODE_FONT) {
                i += CodeLength(p + i, &font);
                continue;
            }
            const int w = CharWidth(font, c);
            if (width + w >= available) {
                full = true;
                break;
            }
            width += w;
            if (IsWordBreak(char(c))) {
                lastBreak = i;
                // Going back to this break must also bring back its font, because the codes after
                // it are read again on the next line.
                fontAtBreak = font;
            }
            ++i;
        }
        int count = i;
        int next = i;
        if (explicitBreak) {
            // The break code is skipped but not counted in the line. Two in a row give an empty
            // line that still takes up height.
            next = i + 1;
        } else if (full) {
            // In "one two three" cut inside "three", the last break is at index 7, so this line
            // takes 8 characters and the next starts at "three".
            if (!IsWordBreak(p[i]) && lastBreak >= 0) {
                count = lastBreak + 1;
                next = count;
                font = fontAtBreak;
            }
            if (count == 0) {
                // Not even one character fits: it goes on a line of its own,
                // so that the layout always moves on.
                count = next = 1;
            }
            // A break character that begins the next line ends this one.
            if (IsWordBreak(p[next])) {
                ++count;
                ++next;
            }
            // Nor do the blanks after it ("again, or" cut at the comma):
            // a wrapped line starts with its first word.
            while (p[next] == ' ') {
                ++count;
                ++next;
            }
        }
        // The height follows the font in use at the line's end, plus the spacing.
        CFont* lineFont = Font(font);
        auto* line = new tagTextLine{p, std::uint16_t(std::min(count, 0xFFFF)), nullptr, BYTE(startFont),
                                     std::int16_t((lineFont ? lineFont->GetHeight() : 0) + m_lineSpacing)};
        *link = line;
        // `link` is the pointer to fill next, first the list's head and then each line's `next`,
        // so the first line needs no special case.
        link = &line->next;
        ++m_lineCount;
        height += line->height;
        p += next;
    }
    m_currentFont = BYTE(font);
    m_textHeight = height;
    // Three lines of 16 from a top of 100 give a height of 48 and a bottom of 147. The box only
    // shrinks: a longer text set later does not make it grow back.
    if (HasStyle(TBS_SHRINK) && height < m_textRect.bottom - m_textRect.top + 1) {
        m_textRect.bottom = std::int16_t(m_textRect.top + height - 1);
        TRect cut = m_rect;
        cut.bottom = std::int16_t(m_rect.top + (m_textRect.bottom - m_rect.top));
        const TRect textRect = m_textRect;
        SetRect(&cut, repaint, FALSE);
        m_textRect = textRect;
    }
    m_pFirstVisible = m_pFirstLine;
    if (repaint)
        Invalidate(nullptr, TRUE);
}

// Walks the list from the start; an index past the end gives null.
const tagTextLine* CTextBox::LineAt(DWORD index) const {
    const tagTextLine* line = m_pFirstLine;
    for (DWORD i = 0; line && i < index; ++i)
        line = line->next;
    return line;
}

void CTextBox::UpdateVisibleLines() {
    m_visibleCount = 0;
    m_pLastVisible = nullptr;
    int y = m_textRect.top - m_scrollOffset;
    for (tagTextLine* line = m_pFirstVisible; line; line = line->next) {
        if (y + line->height - 1 > m_textRect.bottom)
            break;
        y += line->height;
        ++m_visibleCount;
        m_pLastVisible = line;
    }
    if (m_pScrollBar)
        m_pScrollBar->SetMax(m_lineCount > m_visibleCount ? m_lineCount - 2 : 0);
}

void CTextBox::AttachScrollBar(CListBox* bar) {
    m_pScrollBar = bar;
    if (!bar)
        return;
    bar->SetParent(this, TRUE);
    const TRect& b = bar->Rect();
    TRect grown = {std::min(m_textRect.left, b.left), std::min(m_textRect.top, b.top),
                   std::max(m_textRect.right, b.right), std::max(m_textRect.bottom, b.bottom)};
    // SetRect shifts the text rectangle along with the window's corner, so it is saved and put
    // back. Without that, a bar 20 pixels left of the text would pull the text 20 pixels to the
    // left.
    const TRect textRect = m_textRect;
    SetRect(&grown, TRUE, FALSE);
    m_textRect = textRect;
}

void CTextBox::SetShadowColour(TColorRGB colour) {
    if (colour == m_shadowColour)
        return;
    m_shadowColour = colour;
    Invalidate(nullptr, TRUE);
}

void CTextBox::SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) {
    // The shift must be taken before the base class replaces m_rect. The text rectangle moves but
    // keeps its size, so a new window size does not wrap the text again.
    const int dx = rect->left - m_rect.left;
    const int dy = rect->top - m_rect.top;
    CHelpCtl::SetRect(rect, repaint, moveChildren);
    m_textRect.left = std::int16_t(m_textRect.left + dx);
    m_textRect.right = std::int16_t(m_textRect.right + dx);
    m_textRect.top = std::int16_t(m_textRect.top + dy);
    m_textRect.bottom = std::int16_t(m_textRect.bottom + dy);
}

LRESULT CTextBox::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == SBN_POSCHANGED && m_pScrollBar &&
        msg->pSender == static_cast<CWindow*>(m_pScrollBar)) {
        tagTextLine* line = m_pFirstLine;
        // The position is a line index. The walk stops at the last line, so a position that is too
        // large shows that line and not an empty box.
        for (LPARAM i = 0; line && line->next && i < msg->lParam; ++i)
            line = line->next;
        if (line != m_pFirstVisible) {
            m_pFirstVisible = line;
            UpdateVisibleLines();
            Invalidate(nullptr, TRUE);
        }
        return 0;
    }
    return HandleHelp(msg);
}

void CTextBox::Paint(CDC* dc, const TRect* clip) {
    if (m_backgroundColour != kNone)
        dc->FillRect(&m_textRect, ColourPixel(dc, m_backgroundColour));
    int y = m_textRect.top - m_scrollOffset;
    for (const tagTextLine* line = m_pFirstVisible; line; line = line->next) {
        CFont* startFont = Font(line->font);
        if (!startFont || y + startFont->GetHeight() - 1 > m_textRect.bottom)
            break;
        // The line's width, for centred lines.
        int font = line->font;
        int width = 0;
        for (int i = 0; i < line->count;) {
            const BYTE c = BYTE(line->start[i]);
            if (c == TEXT_CODE_ATTRIBUTE || c == TEXT_CODE_FONT) {
                i += CodeLength(line->start + i, &font);
                continue;
            }
            if (c != TEXT_CODE_BREAK)
                width += CharWidth(font, c);
            ++i;
        }
        int x = m_textRect.left;
        if (HasStyle(TBS_CENTRED))
            x += std::max(0, (m_textRect.right - m_textRect.left + 1 - width) / 2);
        // Runs of characters in one font, drawn between the codes.
        font = line->font;
        int runStart = 0;
        auto drawRun = [&](int end) {
            CFont* f = Font(font);
            if (!f || end <= runStart)
                return;
            const char* run = line->start + runStart;
            // The shadow goes first, one pixel right and down, so that the text covers it.
            if (m_shadowColour != kNone)
                f->DrawTextColoured(dc, x + 1, y + 1, run, end - runStart, &m_shadowColour, 1);
            f->DrawTextColoured(dc, x, y, run, end - runStart, &m_textColour, 1);
            x += f->GetTextWidth(run, end - runStart);
        };
        for (int i = 0; i < line->count;) {
            const BYTE c = BYTE(line->start[i]);
            if (c == TEXT_CODE_ATTRIBUTE || c == TEXT_CODE_FONT || c == TEXT_CODE_BREAK) {
                // The run must be drawn before CodeLength changes `font`, because drawRun uses the
                // font current at the call.
                drawRun(i);
                i += c == TEXT_CODE_BREAK ? 1 : CodeLength(line->start + i, &font);
                runStart = i;
                continue;
            }
            ++i;
        }
        // The characters after the last code have not been drawn yet.
        drawRun(line->count);
        y += line->height;
    }
    CHelpCtl::Paint(dc, clip);
}

#include "game/platform/windows/EditCtl.h"

#include "engine/graphics/DC.h"
#include "game/platform/support/SupportMemory.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/ScrollCtl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

const char kCEditCtl[] = "CEditCtl";

// Text starts this many pixels right of the left edge (and ends as many
// before the right one when it is aligned).
constexpr int kTextMargin = 3;

// The process-wide cut-and-paste buffer.
struct TCutBuffer {
    char* text = nullptr;
    DWORD capacity = 0;
};
TCutBuffer g_cutBuffer;

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

const char* const CLASSID_CEditCtl = kCEditCtl;

const char* GetEditCutBuffer() {
    return g_cutBuffer.text ? g_cutBuffer.text : "";
}

void SetEditCutBuffer(const char* text, int length) {
    if (!text || length < 0)
        return;
    const DWORD need = DWORD(length) + 1;
    if (need > g_cutBuffer.capacity) {
        char* grown = static_cast<char*>(g_cutBuffer.text ? SupportRealloc(g_cutBuffer.text, need)
                                                          : SupportAlloc(need));
        if (grown) {
            g_cutBuffer.text = grown;
            g_cutBuffer.capacity = need;
        }
    }
    if (g_cutBuffer.capacity == 0)
        return;
    const DWORD copied = std::min(DWORD(length), g_cutBuffer.capacity - 1);
    std::memmove(g_cutBuffer.text, text, copied);
    g_cutBuffer.text[copied] = 0;
}

void FreeEditCutBuffer() {
    SupportFree(g_cutBuffer.text);
    g_cutBuffer = TCutBuffer();
}

CEditCtl::CEditCtl(CWindow* parent, const TRect* rect, DWORD style, DWORD id)
    : CTextCtl(parent, rect, style, id) {}

CEditCtl::~CEditCtl() {
    if (m_pDesktop && m_pDesktop->GetFocus() == this)
        m_pDesktop->SetFocus(nullptr);
}

TClassID CEditCtl::GetClassID() const {
    return CLASSID_CEditCtl;
}

void* CEditCtl::IsA(TClassID id) {
    return id == CLASSID_CEditCtl ? this : CTextCtl::IsA(id);
}

int CEditCtl::Setup(const char* text, CFont* font, TColorRGB textColour, TColorRGB background,
                    TColorRGB frame) {
    m_dwFrameColour = frame;
    CTextCtl::Setup(text, font, textColour, background);
    PlaceCaret();
    return 0;
}

void CEditCtl::SetScrollBarIDs(DWORD horizontal, DWORD vertical) {
    m_dwHScrollID = horizontal;
    m_dwVScrollID = vertical;
}

CScrollCtl* CEditCtl::GetVerticalScrollBar() const {
    if (!m_bBarsLinked || !m_dwVScrollID || !m_pParent)
        return nullptr;
    CWindow* bar = m_pParent->FindChild(m_dwVScrollID);
    return bar ? static_cast<CScrollCtl*>(bar->IsA(CLASSID_CScrollCtl)) : nullptr;
}

CScrollCtl* CEditCtl::GetHorizontalScrollBar() const {
    if (!m_bBarsLinked || !m_dwHScrollID || !m_pParent)
        return nullptr;
    CWindow* bar = m_pParent->FindChild(m_dwHScrollID);
    return bar ? static_cast<CScrollCtl*>(bar->IsA(CLASSID_CScrollCtl)) : nullptr;
}

void CEditCtl::SetText(const char* text) {
    const bool hadText = m_pText != nullptr;
    std::string cut;
    if (text && m_nMaxLength > 0 && std::strlen(text) > std::size_t(m_nMaxLength)) {
        cut.assign(text, std::size_t(m_nMaxLength));
        text = cut.c_str();
    }
    CTextCtl::SetText(text);
    m_nCaret = 0;
    m_nAnchor = -1;
    m_nFirstLine = 0;
    m_nFirstLineStart = 0;
    m_nHScroll = 0;
    m_dwUsed = DWORD(std::strlen(GetText())) + 1;
    PlaceCaret();
    UpdateScrollBar(TRUE);
    Invalidate(nullptr, TRUE);
    if (hadText && m_bNotify)
        NotifyOwner(EDIT_NOTIFY_CHANGED);
}

// ---------------------------------------------------------------------------
// Layout

std::vector<TTextLine> CEditCtl::Lines() const {
    std::vector<TTextLine> lines;
    const char* text = GetText();
    const int length = int(std::strlen(text));
    if (!m_pFont || (m_dwStyle & ES_PASSWORD)) {
        // A password is one line of asterisks; without a font nothing wraps.
        lines.push_back({text, length, text + length, false});
        return lines;
    }
    const char* p = text;
    TTextLine line;
    while (LayoutTextLine(*m_pFont, m_nWrapWidth, p, &line)) {
        lines.push_back(line);
        p = line.next;
    }
    if (lines.empty() || lines.back().hardBreak)
        lines.push_back({p, 0, p, false});
    return lines;
}

int CEditCtl::LineOf(const std::vector<TTextLine>& lines, int position, const char* text) {
    for (int i = int(lines.size()) - 1; i > 0; --i) {
        if (lines[std::size_t(i)].start - text <= position)
            return i;
    }
    return 0;
}

int CEditCtl::AsteriskWidth() const {
    return m_pFont ? m_pFont->GetCharWidth('*') : 0;
}

int CEditCtl::PageLines() const {
    return std::max(1, (Height() - 3) / LineHeight());
}

int CEditCtl::AdvanceTo(const TTextLine& line, int column) const {
    column = std::clamp(column, 0, line.count);
    if (!m_pFont)
        return 0;
    if (m_dwStyle & ES_PASSWORD)
        return column * AsteriskWidth();
    const int overlap = m_pFont->GetOverlap();
    int x = 0;
    for (int i = 0; i < column; ++i)
        x += m_pFont->GetCharWidth(BYTE(line.start[i])) - overlap;
    return x;
}

int CEditCtl::ColumnFromX(const TTextLine& line, int x) const {
    if (!m_pFont)
        return 0;
    const bool password = (m_dwStyle & ES_PASSWORD) != 0;
    const int overlap = m_pFont->GetOverlap();
    int at = 0;
    for (int column = 0; column < line.count; ++column) {
        const int advance =
            password ? AsteriskWidth() : m_pFont->GetCharWidth(BYTE(line.start[column])) - overlap;
        // The nearer boundary: before the character until its middle.
        if (x < at + advance / 2)
            return column;
        at += advance;
    }
    return line.count;
}

int CEditCtl::LineOffsetX(const TTextLine& line) const {
    if (!m_pFont || !(m_dwStyle & (TS_CENTRE | TS_RIGHT)))
        return 0;
    const int room = Width() - 2 * kTextMargin;
    const int width = (m_dwStyle & ES_PASSWORD) ? line.count * AsteriskWidth()
                                                : m_pFont->GetTextWidth(line.start, line.count);
    if (m_dwStyle & TS_CENTRE)
        return (room - width) / 2;
    return room - width;
}

int CEditCtl::WrapLines(const char* text, int length, int maxLines, const char** lastStart) {
    if (!text || !m_pFont || maxLines <= 0)
        return 0;
    const char* original = text;
    std::string bounded;
    if (length >= 0 && std::strlen(text) > std::size_t(length)) {
        bounded.assign(text, std::size_t(length));
        text = bounded.c_str();
    }
    const char* p = text;
    const char* last = text;
    int count = 0;
    TTextLine line;
    bool hardBreak = true;
    while (count < maxLines && LayoutTextLine(*m_pFont, m_nWrapWidth, p, &line)) {
        last = line.start;
        hardBreak = line.hardBreak;
        p = line.next;
        ++count;
    }
    // A text that ends with a line break (or is empty) has one more, empty line.
    if (count < maxLines && hardBreak && *p == 0) {
        last = p;
        ++count;
    }
    if (lastStart)
        *lastStart = original + (last - text);
    return count;
}

// ---------------------------------------------------------------------------
// Caret

void CEditCtl::UpdateCaretPosition(int column, int line) {
    const std::vector<TTextLine> lines = Lines();
    const char* text = GetText();
    m_nCaret = std::clamp(m_nCaret, 0, int(std::strlen(text)));
    if (column > 65534 || line == -1) {
        const int i = LineOf(lines, m_nCaret, text);
        m_nCaretLine = std::int16_t(i);
        m_nCaretColumn = std::int16_t(m_nCaret - int(lines[std::size_t(i)].start - text));
        return;
    }
    const int i = std::clamp(m_nFirstLine + line, 0, int(lines.size()) - 1);
    const TTextLine& target = lines[std::size_t(i)];
    const int col = std::clamp(column, 0, target.count);
    m_nCaret = int(target.start - text) + col;
    m_nCaretLine = std::int16_t(i);
    m_nCaretColumn = std::int16_t(col);
}

void CEditCtl::SetCaretFromPoint(int x, int y) {
    const std::vector<TTextLine> lines = Lines();
    const char* text = GetText();
    const int count = int(lines.size());
    if (x == -1 && y == -1) {
        m_nCaret = std::clamp(m_nCaret, 0, int(std::strlen(text)));
        const int i = LineOf(lines, m_nCaret, text);
        const TTextLine& line = lines[std::size_t(i)];
        const int column = m_nCaret - int(line.start - text);
        m_nCaretLine = std::int16_t(i);
        m_nCaretColumn = std::int16_t(column);
        m_nCaretX = std::int16_t(LineOffsetX(line) + AdvanceTo(line, column));
        m_nCaretY = std::int16_t((i - m_nFirstLine) * LineHeight());
        return;
    }
    int i = m_nCaretLine;
    if (m_dwStyle & ES_MULTILINE)
        i = m_nFirstLine + FloorDiv(y - (m_rect.top + m_nTextTop), LineHeight());
    i = std::clamp(i, 0, count - 1);
    const TTextLine& line = lines[std::size_t(i)];
    const int relative = x - (m_rect.left + kTextMargin - m_nHScroll) - LineOffsetX(line);
    m_nCaret = int(line.start - text) + ColumnFromX(line, relative);
    SetCaretFromPoint(-1, -1);
}

void CEditCtl::PlaceCaret() {
    UpdateCaretPosition(65535, -1);
    SetCaretFromPoint(-1, -1);
}

void CEditCtl::FollowCaret() {
    if (!m_pFont)
        return;
    const std::vector<TTextLine> lines = Lines();
    const int count = int(lines.size());
    const int page = PageLines();
    int first = m_nFirstLine;
    if (m_nCaretLine < first)
        first = m_nCaretLine;
    else if (m_nCaretLine >= first + page)
        first = m_nCaretLine - page + 1;
    first = std::clamp(first, 0, count - 1);

    // Horizontally by whole steps of a quarter of the visible width.
    const int visible = std::max(1, Width() - 2 * kTextMargin);
    const int step = std::max(1, visible / 4);
    int scroll = m_nHScroll;
    if (m_nCaretX >= scroll + visible)
        scroll += ((m_nCaretX - scroll - visible) / step + 1) * step;
    else if (m_nCaretX < scroll)
        scroll = std::max(0, scroll - ((scroll - m_nCaretX + step - 1) / step) * step);

    // Never further than the wrap width reaches past the control.
    scroll = std::clamp(scroll, 0, std::max(0, m_nWrapWidth - Width()));

    const bool vertical = first != m_nFirstLine;
    const bool horizontal = scroll != m_nHScroll;
    m_nFirstLine = std::int16_t(first);
    m_nFirstLineStart = int(lines[std::size_t(first)].start - GetText());
    m_nHScroll = std::int16_t(scroll);
    if (!vertical && !horizontal)
        return;
    SetCaretFromPoint(-1, -1);
    if (vertical)
        ScrollToFirstLine();
    if (horizontal)
        SyncHorizontalScroll();
    Invalidate(nullptr, TRUE);
}

void CEditCtl::MoveCaretToLine(int line) {
    const std::vector<TTextLine> lines = Lines();
    line = std::clamp(line, 0, int(lines.size()) - 1);
    const TTextLine& target = lines[std::size_t(line)];
    m_nCaret = int(target.start - GetText()) + ColumnFromX(target, m_nCaretX - LineOffsetX(target));
    PlaceCaret();
}

void CEditCtl::InvalidateCaret() {
    const char* text = GetText();
    int width = 10;
    if (m_pFont && text[m_nCaret] != 0)
        width =
            ((m_dwStyle & ES_PASSWORD) ? AsteriskWidth() : m_pFont->GetCharWidth(BYTE(text[m_nCaret]))) + 3;
    const int x = m_rect.left + kTextMargin + m_nCaretX - m_nHScroll;
    const int y = m_rect.top + m_nTextTop + m_nCaretY;
    TRect caret = {std::int16_t(std::clamp(x, -32768, 32767)), std::int16_t(std::clamp(y, -32768, 32767)),
                   std::int16_t(std::clamp(x + width - 1, -32768, 32767)),
                   std::int16_t(std::clamp(y + LineHeight() - 1, -32768, 32767))};
    TRect visible;
    if (IntersectRect(&visible, caret, m_rect))
        Invalidate(&visible, TRUE);
}

// ---------------------------------------------------------------------------
// Selection and editing

bool CEditCtl::GetSelection(int* start, int* end) const {
    if (m_nAnchor < 0 || m_nAnchor == m_nCaret)
        return false;
    *start = std::min(m_nAnchor, m_nCaret);
    *end = std::max(m_nAnchor, m_nCaret);
    return true;
}

void CEditCtl::EndSelection() {
    if (m_nAnchor >= 0 && m_nAnchor != m_nCaret)
        Invalidate(nullptr, TRUE);
    m_nAnchor = -1;
}

void CEditCtl::DeleteChars(int position, int count) {
    const int length = int(std::strlen(GetText()));
    position = std::clamp(position, 0, length);
    count = std::clamp(count, 0, length - position);
    if (count == 0 || !m_pText)
        return;
    std::memmove(m_pText + position, m_pText + position + count, std::size_t(length - position - count + 1));
    m_dwUsed = DWORD(length - count + 1);
}

bool CEditCtl::DeleteSelection() {
    int start = 0;
    int end = 0;
    const bool any = GetSelection(&start, &end);
    m_nAnchor = -1;
    if (!any)
        return false;
    DeleteChars(start, end - start);
    m_nCaret = start;
    return true;
}

void CEditCtl::NotifyOwner(DWORD code) {
    Notify(m_dwNotifyID, code, GetID(), 0, 0);
}

// ---------------------------------------------------------------------------
// Scroll bars

void CEditCtl::UpdateScrollBar(BOOL repaint) {
    CScrollCtl* bar = GetVerticalScrollBar();
    if (!(m_dwStyle & ES_MULTILINE) || !m_pText || !bar)
        return;
    const int lines = WrapLines(m_pText, -1, INT_MAX, nullptr);
    const int visible = int(std::min<DWORD>(m_dwVisibleLines, 0x7FFF));
    if (lines <= visible)
        bar->SetRange(0, 0, 10, 1, m_nFirstLine, repaint);
    else
        bar->SetRange(0, lines - visible + 1, visible, 1, m_nFirstLine, repaint);
    if (repaint)
        ScrollToFirstLine();
}

void CEditCtl::SyncHorizontalScroll() {
    if (!(m_dwStyle & ES_MULTILINE))
        return;
    if (CScrollCtl* bar = GetHorizontalScrollBar())
        bar->SetPos(m_nHScroll, TRUE);
}

void CEditCtl::ScrollToFirstLine() {
    if (CScrollCtl* bar = GetVerticalScrollBar())
        bar->SetPos(m_nFirstLine, TRUE);
}

// ---------------------------------------------------------------------------
// Messages

LRESULT CEditCtl::OnMessage(tagWndMsg* msg) {
    const LRESULT result = CTextCtl::OnMessage(msg);
    const DWORD code = msg->dwMessage;
    if (code >= SCROLL_NOTIFY_FIRST && code <= SCROLL_NOTIFY_LAST) {
        const void* sender = msg->wSenderKind == WNDMSG_SENDER_WINDOW ? msg->pSender : nullptr;
        CScrollCtl* horizontal = GetHorizontalScrollBar();
        CScrollCtl* vertical = GetVerticalScrollBar();
        const int position = int(std::intptr_t(msg->wParam));
        if (sender && horizontal && sender == static_cast<CWindow*>(horizontal)) {
            m_nHScroll = std::int16_t(std::clamp(position, 0, 32767));
            Invalidate(nullptr, TRUE);
        } else if (sender && vertical && sender == static_cast<CWindow*>(vertical)) {
            const std::vector<TTextLine> lines = Lines();
            m_nFirstLine = std::int16_t(std::clamp(position, 0, int(lines.size()) - 1));
            m_nFirstLineStart = int(lines[std::size_t(m_nFirstLine)].start - GetText());
            SetCaretFromPoint(-1, -1);
            Invalidate(nullptr, TRUE);
        }
        return result;
    }
    switch (code) {
    case WMSG_LAYOUTOPEN: {
        m_bBarsLinked = 1;
        if (CScrollCtl* bar = GetHorizontalScrollBar()) {
            if (m_nWrapWidth > Width())
                bar->SetRange(0, m_nWrapWidth - Width(), Width(), 1, m_nHScroll, TRUE);
            else
                bar->SetRange(0, 0, 10, 1, 0, TRUE);
        }
        if (CScrollCtl* bar = GetVerticalScrollBar())
            bar->ModifyStyle(SBS_LINKED, 0, FALSE);
        m_dwVisibleLines = DWORD(std::max(1, Height() / LineHeight()));
        UpdateScrollBar(TRUE);
        break;
    }
    case WMSG_LAYOUT:
        PlaceCaret();
        break;
    case EDIT_MSG_BLINK:
        if (msg->wParam != m_dwBlink)
            break; // a stale counter ends that chain
        if (m_pDesktop && m_pDesktop->GetFocus() == this) {
            m_bCaretShown = !m_bCaretShown;
            PostMessage(this, EDIT_MSG_BLINK, m_dwBlink, 0, EDIT_BLINK_MS);
        } else {
            m_bCaretShown = 0;
        }
        InvalidateCaret();
        break;
    case EDIT_MSG_CUT:
        Cut();
        break;
    case EDIT_MSG_COPY:
        Copy();
        break;
    case EDIT_MSG_PASTE:
        Paste();
        break;
    default:
        break;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Mouse

void CEditCtl::OnMouse(DWORD code, const TPoint* point) {
    if (m_pFont && point) {
        switch (code) {
        case WMSG_LBUTTONDOWN:
        case WMSG_LBUTTONDBLCLK:
            if (m_pDesktop)
                m_pDesktop->SetCapture(this);
            m_bSelecting = 1;
            EndSelection();
            SetCaretFromPoint(point->x, point->y);
            if (!(m_dwStyle & ES_PASSWORD))
                m_nAnchor = m_nCaret;
            Invalidate(nullptr, TRUE);
            break;
        case WMSG_MOUSEMOVE:
            if (!m_bSelecting)
                break;
            if (!m_pDesktop || m_pDesktop->GetFocus() != this) {
                EndSelection();
                break;
            }
            // Past the last whole line the view moves down one line.
            if (m_dwStyle & ES_MULTILINE) {
                const std::vector<TTextLine> lines = Lines();
                if (point->y >= m_rect.top + m_nTextTop + PageLines() * LineHeight() &&
                    m_nFirstLine + PageLines() < int(lines.size())) {
                    ++m_nFirstLine;
                    m_nFirstLineStart = int(lines[std::size_t(m_nFirstLine)].start - GetText());
                    ScrollToFirstLine();
                }
            }
            SetCaretFromPoint(point->x, point->y);
            Invalidate(nullptr, TRUE);
            break;
        case WMSG_LBUTTONUP:
            if (!m_bSelecting)
                break;
            m_bSelecting = 0;
            if (m_pDesktop) {
                m_pDesktop->SetCapture(nullptr);
                if (m_pDesktop->GetFocus() != this) {
                    m_pDesktop->SetFocus(this);
                    if (!(m_dwStyle & ES_PASSWORD)) {
                        m_nAnchor = 0;
                        m_nCaret = GetTextLength();
                        PlaceCaret();
                    }
                }
            }
            if (m_nAnchor == m_nCaret)
                m_nAnchor = -1;
            Invalidate(nullptr, TRUE);
            break;
        case MOUSE_CAPTURELOST:
            m_bSelecting = 0;
            break;
        default:
            break;
        }
    }
    CTextCtl::OnMouse(code, point);
}

// ---------------------------------------------------------------------------
// Painting

void CEditCtl::Paint(CDC* dc, const TRect* clip) {
    UpdatePixelValues(dc);
    auto toPixel = [dc](TColorRGB colour) {
        const BYTE rgb[3] = {BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16)};
        DWORD value = 0;
        dc->ColorToPixel(rgb, &value);
        return value;
    };
    if (!(m_dwStyle & ES_NOFRAME) && m_dwFrameColour != NO_COLOUR)
        dc->DrawFrame(&m_rect, toPixel(m_dwFrameColour), LINE_PATTERN_SOLID);
    const TRect inner = {std::int16_t(m_rect.left + 1), std::int16_t(m_rect.top + 1),
                         std::int16_t(m_rect.right - 1), std::int16_t(m_rect.bottom - 1)};
    if (!(m_dwStyle & WS_TRANSPARENT) && m_dwColour[1] != NO_COLOUR)
        dc->FillRect(&inner, m_dwPixel[1]);
    TRect area;
    if (!m_pText || !m_pFont || !IntersectRect(&area, inner, *clip))
        return;
    dc->SetClipRect(&area);

    const bool password = (m_dwStyle & ES_PASSWORD) != 0;
    const std::vector<TTextLine> lines = Lines();
    const char* text = GetText();
    const int height = LineHeight();
    const DWORD selection = toPixel(m_dwSelectionColour);
    int selStart = 0;
    int selEnd = 0;
    const bool selected = !password && GetSelection(&selStart, &selEnd);
    for (int i = std::max(0, int(m_nFirstLine)); i < int(lines.size()); ++i) {
        const int y = m_rect.top + m_nTextTop + (i - m_nFirstLine) * height;
        if (y > inner.bottom)
            break;
        const TTextLine& line = lines[std::size_t(i)];
        const int x = m_rect.left + kTextMargin - m_nHScroll + LineOffsetX(line);
        const int lineStart = int(line.start - text);
        if (selected) {
            const int from = std::max(selStart, lineStart);
            const int to = std::min(selEnd, lineStart + line.count);
            if (from < to) {
                const TRect band = {std::int16_t(x + AdvanceTo(line, from - lineStart)), std::int16_t(y),
                                    std::int16_t(x + AdvanceTo(line, to - lineStart) - 1),
                                    std::int16_t(y + height - 1)};
                dc->FillRect(&band, selection);
            }
        }
        if (password) {
            // As many asterisks as fit the wrap width, one at a time.
            const int width = AsteriskWidth();
            const int shown = width > 0 ? std::min(line.count, m_nWrapWidth / width) : line.count;
            for (int n = 0; n < shown; ++n)
                m_pFont->DrawTextColoured(dc, x + n * width, y, "*", 1, &m_dwColour[0], 1);
        } else {
            m_pFont->DrawTextColoured(dc, x, y, line.start, line.count, &m_dwColour[0], 1);
        }
    }
    if (m_bCaretShown) {
        const int x = m_rect.left + kTextMargin + m_nCaretX - m_nHScroll;
        const int y = m_rect.top + m_nTextTop + m_nCaretY;
        if (PtInRect(inner, x, y))
            dc->DrawLine(x, y, x, y + height - 3, m_dwPixel[0], LINE_PATTERN_SOLID);
    }
    dc->SetClipRect(clip);
}

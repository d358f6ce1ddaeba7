/*
 * Draws, hit-tests and scrolls a singly linked list of entries from one shared starting point: the
 * first visible entry and the number of its pixels hidden above the list. Painting and hit-testing
 * walk down from there, adding the same entry heights, so what is drawn and what is clicked agree.
 * Clicks change the selection flags and tell the parent, while scroll bar messages move the
 * starting point. Adding or removing entries leaves the bar's range alone, so UpdateScrollBar has
 * to be called afterwards.
 */
#include "game/platform/windows/toolkit/ListCtl.h"

#include "game/platform/windows/WindowWatch.h"

#include "engine/graphics/Image.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/toolkit/ListBox.h"

#include <algorithm>

namespace {

constexpr DWORD kNone = 0xFFFFFFFF;
constexpr DWORD kNoHoverFill = 0xFFFF;

DWORD Pixel(CDC* dc, TColorRGB colour) {
    const BYTE rgb[3] = {BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16)};
    DWORD pixel = 0;
    dc->ColorToPixel(rgb, &pixel);
    return pixel;
}

} // namespace

// m_listRect is the area of the rows alone. It starts equal to the window's rectangle, and
// AttachScrollBar later enlarges the window without changing it.
CListCtl::CListCtl(CWindow* parent, const TRect* rect, DWORD id, DWORD style)
    : CHelpCtl(parent, rect, id, style), m_listRect(m_rect) {}

CListCtl::~CListCtl() {
    while (m_pFirst) {
        tagListEntry* next = m_pFirst->next;
        DeleteEntry(m_pFirst);
        m_pFirst = next;
    }
}

// The icon goes with the entry; the text and font are only pointed to, so they must stay valid
// while the entry is in the list.
void CListCtl::DeleteEntry(tagListEntry* entry) {
    delete entry->icon;
    delete entry;
}

void CListCtl::SetDefaultX(int textX, int iconX) {
    m_defaultTextX = std::uint16_t(textX);
    m_defaultIconX = std::uint16_t(iconX);
}

void CListCtl::SetColours(DWORD text, DWORD highlightText, DWORD highlightFill, DWORD background) {
    m_textColour = text;
    m_highlightTextColour = highlightText;
    m_highlightFillColour = highlightFill;
    m_backgroundColour = background;
}

tagListEntry* CListCtl::AddEntry(int index, const char* text, int textX, CImage* icon, int iconX, DWORD flags,
                                 DWORD value1, DWORD value2, CFont* font) {
    auto* entry = new tagListEntry{};
    entry->text = text;
    entry->textX = std::int16_t(textX);
    entry->icon = icon;
    entry->iconX = std::int16_t(iconX);
    entry->value1 = value1;
    entry->value2 = value2;
    entry->flags = flags;
    entry->font = font;
    // The first font passed in becomes the list's default; until there is one, Paint draws no
    // entries.
    if (!m_pDefaultFont)
        m_pDefaultFont = font;
    const CFont* measure = font ? font : m_pDefaultFont;
    // The height is fixed here as the taller of icon and font: a 16-pixel icon beside a 12-pixel
    // font gives 16. EntryHeight adds the spacing later.
    entry->height = std::int16_t(std::max(icon ? icon->GetHeight() : 0, measure ? measure->GetHeight() : 0));
    if (!m_pFirst) {
        m_pFirst = m_pLast = entry;
        m_pFirstVisible = entry;
    } else {
        // With three entries, indexes 0 and 1 both link after the first, 2 after the second, and 3
        // or more after the last.
        tagListEntry* after = index - 1 >= m_count ? m_pLast : EntryAt(std::max(index, 1) - 1);
        if (!after)
            after = m_pLast;
        entry->next = after->next;
        after->next = entry;
        if (after == m_pLast)
            m_pLast = entry;
    }
    if (flags & LCE_SELECTED)
        m_pSelected = entry;
    ++m_count;
    return entry;
}

// Compares pointers without reading through the one passed in, so OnMessage can test a pointer
// that may not belong to an entry.
int CListCtl::IndexOf(const tagListEntry* entry) const {
    int index = 0;
    for (const tagListEntry* e = m_pFirst; e; e = e->next, ++index)
        if (e == entry)
            return index;
    return -1;
}

tagListEntry* CListCtl::EntryAt(int index) const {
    if (index < 0 || index >= m_count)
        return nullptr;
    tagListEntry* e = m_pFirst;
    for (int i = 0; e && i < index; ++i)
        e = e->next;
    return e;
}

void CListCtl::RemoveAt(int index) {
    tagListEntry* entry = EntryAt(index);
    if (!entry)
        return;
    tagListEntry* before = index > 0 ? EntryAt(index - 1) : nullptr;
    if (before)
        before->next = entry->next;
    else
        m_pFirst = entry->next;
    if (m_pLast == entry)
        m_pLast = before;
    // The members that may point to the entry are moved on or cleared before it is deleted. The
    // view then starts at the following entry, or at the one before if there is none.
    if (m_pFirstVisible == entry) {
        m_pFirstVisible = entry->next ? entry->next : before;
        m_pixelOffset = 0;
    }
    if (m_pSelected == entry)
        m_pSelected = nullptr;
    if (m_pHovered == entry)
        m_pHovered = nullptr;
    if (m_pPressed == entry)
        m_pPressed = nullptr;
    DeleteEntry(entry);
    --m_count;
    Invalidate(nullptr, TRUE);
}

void CListCtl::ClearSelection() {
    if (!m_pSelected)
        return;
    m_pSelected->flags &= ~LCE_SELECTED;
    RepaintEntry(m_pSelected);
    m_pSelected = nullptr;
}

void CListCtl::AttachScrollBar(CListBox* bar) {
    m_pScrollBar = bar;
    if (!bar)
        return;
    // As the bar's parent, the list receives its SBN_POSCHANGED messages in OnMessage.
    bar->SetParent(this, TRUE);
    const TRect& b = bar->Rect();
    // The window grows to enclose both: rows at x 0 to 99 and a bar at 104 to 119 give 0 to 119.
    // Children are not moved, so the bar keeps its place.
    const TRect grown = {std::min(m_listRect.left, b.left), std::min(m_listRect.top, b.top),
                         std::max(m_listRect.right, b.right), std::max(m_listRect.bottom, b.bottom)};
    SetRect(&grown, TRUE, FALSE);
}

void CListCtl::UpdateScrollBar() {
    if (!m_pScrollBar || !m_pFirst)
        return;
    if (m_scrollUnit == LC_UNIT_ENTRIES) {
        // Positions are entry indexes here, so five entries give a maximum of 4.
        m_pScrollBar->SetMax(DWORD(m_count - 1));
    } else {
        DWORD sum = 0;
        for (const tagListEntry* e = m_pFirst; e; e = e->next)
            sum += DWORD(EntryHeight(e));
        m_pScrollBar->SetMax(sum);
    }
    // The page is estimated from the first entry's height, taken as at least 1 to avoid dividing
    // by zero: 100 pixels of list and 25-pixel entries give 4.
    const int unit = std::max(EntryHeight(m_pFirst), 1);
    m_pScrollBar->SetPage(DWORD((m_listRect.bottom - m_listRect.top + 1) / unit));
}

// Rectangles are inclusive and may start above the list. With a list top of 10, an offset of 8 and
// heights of 25, the first two visible entries span 2 to 26 and 27 to 51.
bool CListCtl::EntryRect(const tagListEntry* entry, TRect* rect) const {
    int top = m_listRect.top - int(m_pixelOffset);
    for (const tagListEntry* e = m_pFirstVisible; e && top <= m_listRect.bottom; e = e->next) {
        if (e == entry) {
            *rect = {m_listRect.left, std::int16_t(top), m_listRect.right,
                     std::int16_t(top + EntryHeight(e) - 1)};
            return true;
        }
        top += EntryHeight(e);
    }
    return false;
}

// The bounds test is needed because the first and last visible entries may reach beyond the list.
// The spacing under a row counts as part of that row.
tagListEntry* CListCtl::EntryFromPoint(const TPoint& point) const {
    if (point.x < m_listRect.left || point.x > m_listRect.right || point.y < m_listRect.top ||
        point.y > m_listRect.bottom)
        return nullptr;
    int top = m_listRect.top - int(m_pixelOffset);
    for (tagListEntry* e = m_pFirstVisible; e && top <= m_listRect.bottom; e = e->next) {
        if (point.y >= top && point.y < top + EntryHeight(e))
            return e;
        top += EntryHeight(e);
    }
    return nullptr;
}

void CListCtl::RepaintEntry(const tagListEntry* entry) {
    TRect rect;
    if (entry && EntryRect(entry, &rect))
        Invalidate(&rect, TRUE);
}

// m_pSelected is updated before the notice, so the parent can already read it. The notice comes
// last because it may delete the list, after which no member may be touched.
void CListCtl::Toggle(tagListEntry* entry, bool exclusive) {
    // In a list of one selection the selected entry loses its mark first, so
    // a click on it keeps it selected: the first click of a double click on
    // the selected row does not take the row away from the double click.
    if (exclusive && m_pSelected) {
        m_pSelected->flags &= ~LCE_SELECTED;
        RepaintEntry(m_pSelected);
    }
    entry->flags ^= LCE_SELECTED;
    RepaintEntry(entry);
    if (entry->flags & LCE_SELECTED) {
        m_pSelected = entry;
        if (m_pParent)
            SendMessage(m_pParent, LCN_SELECTED, WPARAM(m_controlID), LPARAM(entry), 0);
    } else {
        m_pSelected = nullptr;
        if (m_pParent)
            SendMessage(m_pParent, LCN_DESELECTED, WPARAM(m_controlID), LPARAM(entry), 0);
    }
}

void CListCtl::OnMouse(DWORD code, const TPoint* point) {
    tagListEntry* under = EntryFromPoint(*point);
    // The parent may delete the list (with itself) from inside a notice: a
    // double click that loads a saved game closes the dialog that asked.
    const CWindowWatch alive(this);
    switch (code) {
    case WMSG_LBUTTONDOWN:
        if (under)
            m_pPressed = under;
        break;
    case MOUSE_ENTERED:
        if (under && m_pParent)
            SendMessage(m_pParent, LCN_ENTERED, WPARAM(m_controlID), LPARAM(under), 0);
        break;
    case WMSG_MOUSEMOVE:
        // Work is done only when the entry under the pointer changes; moving off the rows makes it
        // null and empties the hover rectangle.
        if (HasStyle(LCS_HOVER) && under != m_pHovered) {
            if (under) {
                under->flags |= LCE_HOVERED;
                RepaintEntry(under);
            }
            if (m_pHovered) {
                m_pHovered->flags &= ~LCE_HOVERED;
                RepaintEntry(m_pHovered);
            }
            m_pHovered = under;
            if (!under || !EntryRect(under, &m_hoverRect))
                m_hoverRect = {1, 1, 0, 0};
        }
        break;
    case WMSG_LBUTTONUP:
        // The release must fall on the entry that was pressed. One directly after a double click
        // is ignored, so the double click does not toggle the entry again.
        if (under && under == m_pPressed && m_lastMouseCode != WMSG_LBUTTONDBLCLK)
            Toggle(under, !HasStyle(LCS_MULTIPLE));
        break;
    case WMSG_LBUTTONDBLCLK:
        if (under && under == m_pPressed && m_pParent)
            SendMessage(m_pParent, LCN_DBLCLK, WPARAM(m_controlID), LPARAM(under), 0);
        break;
    default:
        return;
    }
    if (alive.Alive())
        m_lastMouseCode = code;
}

LRESULT CListCtl::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == LCM_TOGGLE) {
        auto* entry = reinterpret_cast<tagListEntry*>(msg->wParam);
        // Only an entry of this list is toggled.
        if (entry && IndexOf(entry) >= 0) {
            // Unlike a click, the message removes the old mark even with LCS_MULTIPLE, and sending
            // it for the selected entry deselects that entry without a notice.
            if (m_pSelected && m_pSelected != entry) {
                m_pSelected->flags ^= LCE_SELECTED;
                RepaintEntry(m_pSelected);
            }
            entry->flags ^= LCE_SELECTED;
            RepaintEntry(entry);
            if (entry->flags & LCE_SELECTED) {
                m_pSelected = entry;
                if (m_pParent)
                    SendMessage(m_pParent, LCN_SELECTED, WPARAM(m_controlID), LPARAM(entry), 0);
            } else if (m_pSelected == entry) {
                m_pSelected = nullptr;
            }
        }
        return 0;
    }
    if (msg->dwMessage == SBN_POSCHANGED && m_pScrollBar &&
        msg->pSender == static_cast<CWindow*>(m_pScrollBar)) {
        const DWORD p = DWORD(msg->lParam);
        if (m_scrollUnit == LC_UNIT_ENTRIES) {
            tagListEntry* e = m_pFirst;
            for (DWORD i = 0; e && e->next && i < p; ++i)
                e = e->next;
            m_pFirstVisible = e;
            m_pixelOffset = 0;
        } else {
            // The position becomes pixels, from which whole entries are taken off: with a unit of
            // 1, position 60 and heights of 25, two entries use 50 and the third is shifted up by
            // 10.
            DWORD offset = p * m_scrollUnit;
            tagListEntry* e = m_pFirst;
            while (e && e->next && offset >= DWORD(EntryHeight(e))) {
                offset -= DWORD(EntryHeight(e));
                e = e->next;
            }
            m_pFirstVisible = e;
            // On the last entry the remaining offset can exceed its height; the cap keeps its
            // bottom pixel row in view.
            m_pixelOffset = e ? std::min(offset, DWORD(EntryHeight(e) - 1)) : 0;
        }
        Invalidate(nullptr, TRUE);
        return 0;
    }
    return HandleHelp(msg);
}

void CListCtl::Paint(CDC* dc, const TRect* clip) {
    if (m_dwStyle & LCS_FRAMED) {
        if (m_backgroundColour == kNone)
            m_backgroundColour = MakeColorRGB(128, 128, 128);
        dc->FillRect(&m_listRect, Pixel(dc, m_backgroundColour));
    }
    if (m_pFirst && m_pDefaultFont && m_pFirstVisible) {
        // An unset text colour stands for the whole set: all three colours take their defaults
        // together and keep them for later paints.
        if (m_textColour == kNone) {
            m_textColour = MakeColorRGB(230, 210, 160);
            m_highlightTextColour = MakeColorRGB(255, 255, 255);
            m_highlightFillColour = MakeColorRGB(0, 0, 0);
        }
        TRect old;
        dc->GetClipRect(&old);
        TRect area;
        // Rows reaching past the list are cut at its edges; the previous clip is put back after
        // the loop.
        if (IntersectRect(&area, old, m_listRect))
            dc->SetClipRect(&area);
        int top = m_listRect.top - int(m_pixelOffset);
        for (const tagListEntry* e = m_pFirstVisible; e && top <= m_listRect.bottom; e = e->next) {
            CFont* font = e->font ? e->font : m_pDefaultFont;
            // A fill of 0xFFFF turns off the hover highlight only; a selected row is still lit
            // with it.
            const bool hovered = (e->flags & LCE_HOVERED) && m_highlightFillColour != kNoHoverFill;
            const bool selected = (e->flags & LCE_SELECTED) && m_highlightFillColour != kNone;
            const bool lit = hovered || selected;
            if (lit) {
                // The highlight uses the bare height, leaving the spacing under the row unlit.
                const TRect row = {m_listRect.left, std::int16_t(top), m_listRect.right,
                                   std::int16_t(top + e->height - 1)};
                dc->FillRect(&row, Pixel(dc, m_highlightFillColour));
            }
            if (e->icon) {
                const int iconX = e->iconX == LC_DEFAULT_X ? m_defaultIconX : e->iconX;
                e->icon->Draw(dc, m_listRect.left + iconX, top, e->icon->GetWidth(), e->icon->GetHeight(), 0,
                              0);
            }
            if (e->text && font) {
                const int textX = m_listRect.left + (e->textX == LC_DEFAULT_X ? m_defaultTextX : e->textX);
                // The width runs to the list's inclusive right edge: text at 20 in a list ending
                // at 199 has 180 pixels.
                const int count = std::max(font->FitChars(m_listRect.right - textX + 1, e->text, -1), 0);
                const TColorRGB colour = lit ? m_highlightTextColour : m_textColour;
                if (count > 0)
                    font->DrawTextColoured(dc, textX, top, e->text, count, &colour, 1);
            }
            top += EntryHeight(e);
        }
        dc->SetClipRect(&old);
    }
    if (m_dwStyle & LCS_FRAMED)
        dc->DrawFrame(&m_listRect, Pixel(dc, MakeColorRGB(0, 0, 0)), LINE_PATTERN_SOLID);
    CHelpCtl::Paint(dc, clip);
}

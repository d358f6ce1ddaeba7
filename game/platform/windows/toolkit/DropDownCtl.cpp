/*
 * Lets the user step through a fixed set of text entries, one shown at a time in a caption between
 * two arrow buttons. Arrow clicks arrive as messages and clicks on the control itself as mouse
 * input; both end in Previous or Next, which look for an enabled entry, show it and post
 * DDN_STEPPED to the parent. The entries live in one block owned by the control, and the caption
 * points straight into it, so the block must outlast the caption's use of the text.
 */
#include "game/platform/windows/toolkit/DropDownCtl.h"

#include "engine/core/Pools.h"
#include "engine/graphics/Image.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/StringServices.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD kArrowStyle = 0x100B;
constexpr TColorRGB kShadow = 1;

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

} // namespace

CDropDownCtl::CDropDownCtl(CWindow* parent, const TRect* rect, tagSpriteSheet* backSheet,
                           const char* backLetters, tagSpriteSheet* forwardSheet, const char* forwardLetters,
                           int capacity, CFont* font, TColorRGB textColour, TColorRGB hoverColour,
                           TColorRGB reservedColour, TColorRGB normalColour, DWORD alignment, DWORD id,
                           DWORD style)
    : CHelpCtl(parent, rect, id, style), m_capacity(BYTE(std::clamp(capacity, 0, DD_MAX_ENTRIES))),
      m_textColour(textColour), m_hoverColour(hoverColour), m_reservedColour(reservedColour),
      m_normalColour(normalColour) {
    // The block starts cleared: every slot is off and empty until set.
    const std::size_t size = std::size_t(std::max<int>(m_capacity, 1)) * DD_ENTRY_SIZE;
    // At least one slot is requested even for capacity 0. If the allocation fails the capacity
    // drops to 0, and the range checks on the entries then reject every index.
    m_pEntries = static_cast<BYTE*>(GetPtrPool().Alloc(DWORD(size)));
    if (m_pEntries)
        std::memset(m_pEntries, 0, size);
    else
        m_capacity = 0;

    const int backWidth = backSheet ? backSheet->frameWidth : 0;
    const int backHeight = backSheet ? backSheet->frameHeight : 0;
    const int forwardWidth = forwardSheet ? forwardSheet->frameWidth : 0;
    const int forwardHeight = forwardSheet ? forwardSheet->frameHeight : 0;
    m_frameWidth = backWidth;
    const int middle = (m_rect.top + m_rect.bottom) / 2;
    // Edges are inclusive, so a width of w spans left to left + w - 1. With top 100, bottom 129
    // and a frame 20 high, middle is 114 and the arrow covers rows 104 to 123.
    const TRect back = Rc(m_rect.left, middle - backHeight / 2, m_rect.left + backWidth - 1,
                          middle - backHeight / 2 + backHeight - 1);
    m_pBack = new CStateButton(this, &back, backSheet, DD_BACK_ID, backLetters, kArrowStyle, 0);
    // The forward arrow stops two short of the right edge: with right = 199 and a frame 16 wide it
    // covers columns 182 to 197.
    const TRect forward = Rc(m_rect.right - forwardWidth - 1, middle - forwardHeight / 2, m_rect.right - 2,
                             middle - forwardHeight / 2 + forwardHeight - 1);
    m_pForward =
        new CStateButton(this, &forward, forwardSheet, DD_FORWARD_ID, forwardLetters, kArrowStyle, 0);
    const TRect caption = Rc(back.right + 1, m_rect.top, forward.left - 1, m_rect.bottom);
    m_pCaption = new CCaptionCtl(this, &caption, 0, 0x103);
    m_pCaption->SetFont(font, TRUE);
    // SetAlign does not lay out, but the caption has no text yet; the first Show lays it out with
    // this alignment.
    m_pCaption->SetAlign(alignment, TRUE);
    m_pCaption->SetColors(textColour, CAPTION_NO_COLOUR, CAPTION_NO_COLOUR, TRUE);
}

CDropDownCtl::~CDropDownCtl() {
    // The caption is a child and is deleted later, by the base destructor, so it must let go of
    // its pointer into the block before the block is freed.
    if (m_pCaption)
        m_pCaption->SetText(nullptr, FALSE);
    FreeMemory(m_pEntries);
    m_pEntries = nullptr;
}

void CDropDownCtl::LayoutCaption() {
    if (!m_pCaption || !m_pBack || !m_pForward)
        return;
    const TRect caption =
        Rc(m_pBack->Rect().right + 1, m_rect.top, m_pForward->Rect().left - 1, m_rect.bottom);
    m_pCaption->SetRect(&caption, FALSE, FALSE);
    m_pCaption->Invalidate(nullptr, TRUE);
}

void CDropDownCtl::SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) {
    // This has to come first: with moveChildren the arrows move along with the window, and
    // LayoutCaption reads their rectangles to fit the caption between them.
    CHelpCtl::SetRect(rect, repaint, moveChildren);
    LayoutCaption();
}

void CDropDownCtl::Paint(CDC* dc, const TRect* clip) {
    if (m_pBackground) {
        const int width = m_pBackground->GetWidth();
        const int height = m_pBackground->GetHeight();
        m_pBackground->Draw(dc, m_rect.left + (Width() - width) / 2, m_rect.top + (Height() - height) / 2,
                            width, height, 0, 0);
    }
    CHelpCtl::Paint(dc, clip);
}

void CDropDownCtl::SetEntryText(int index, const char* text, bool enabled) {
    if (index < 0 || index >= m_capacity)
        return;
    BYTE* entry = Entry(index);
    // Byte 0 of a slot is the enabled flag and the text starts at byte 1. That leaves room for
    // DD_ENTRY_SIZE - 2 characters and a terminator in the slot's last byte; longer text is cut,
    // and null is stored as empty text.
    entry[0] = enabled ? 1 : 0;
    char* target = reinterpret_cast<char*>(entry + 1);
    std::strncpy(target, text ? text : "", DD_ENTRY_SIZE - 2);
    target[DD_ENTRY_SIZE - 2] = 0;
}

void CDropDownCtl::SetEntryFromStrings(int index, const char* section, const char* key, bool enabled) {
    if (index < 0 || index >= m_capacity)
        return;
    SetEntryText(index, GetToolkitStringServices().GetString(section, key, 0), enabled);
}

void CDropDownCtl::SetEntryEnabled(int index, bool enabled) {
    if (index >= 0 && index < m_capacity)
        Entry(index)[0] = enabled ? 1 : 0;
}

const char* CDropDownCtl::GetEntryText(int index) const {
    if (index < 0 || index >= m_capacity)
        return "";
    // The pointer leads into the entry block, so it is valid only while the control exists, and a
    // later SetEntryText on this slot changes what it reads.
    return reinterpret_cast<const char*>(Entry(index) + 1);
}

bool CDropDownCtl::IsEntryEnabled(int index) const {
    return index >= 0 && index < m_capacity && Entry(index)[0] != 0;
}

// Blanks the caption but leaves m_current alone, so stepping goes on from the last shown entry
// even when nothing is displayed.
void CDropDownCtl::ClearCaption() {
    m_pCaption->SetText(nullptr, FALSE);
    m_pCaption->Invalidate(nullptr, TRUE);
}

// Does no range check: callers pass only an index that IsEntryEnabled has accepted.
void CDropDownCtl::Show(int index) {
    m_current = BYTE(index);
    m_pCaption->SetText(reinterpret_cast<const char*>(Entry(index) + 1), TRUE);
}

// With no enabled entry the caption stays blank and m_current keeps its value. Unlike stepping,
// this does not notify the parent.
void CDropDownCtl::SelectFirst() {
    ClearCaption();
    for (int i = 0; i < m_capacity; ++i)
        if (IsEntryEnabled(i)) {
            Show(i);
            return;
        }
}

// The caption is cleared before the check, so a refused index returns 0 with a blank caption and
// m_current unchanged.
int CDropDownCtl::Select(int index) {
    ClearCaption();
    if (!IsEntryEnabled(index))
        return 0;
    Show(index);
    return 1;
}

// Posted rather than sent, so the parent reacts later from the queue and not in the middle of the
// click. It goes out even when no enabled entry was found, then carrying the old index.
void CDropDownCtl::Stepped() {
    m_pCaption->Invalidate(nullptr, TRUE);
    if (m_pParent)
        PostMessage(m_pParent, DDN_STEPPED, WPARAM(m_controlID), LPARAM(m_current), 0);
}

void CDropDownCtl::Previous() {
    ClearCaption();
    if (m_capacity > 0) {
        // Searches down from the entry before the current one, then once more from the top. With
        // capacity 5, entries 1 and 4 enabled and 1 current, the first pass tries 0 and the second
        // finds 4. If only the current entry is enabled, the second pass comes back to it.
        const int start = m_current == 0 ? m_capacity - 1 : m_current - 1;
        int found = -1;
        for (int i = start; i >= 0 && found < 0; --i)
            if (IsEntryEnabled(i))
                found = i;
        for (int i = m_capacity - 1; i >= 0 && found < 0; --i)
            if (IsEntryEnabled(i))
                found = i;
        if (found >= 0)
            Show(found);
    }
    Stepped();
}

void CDropDownCtl::Next() {
    ClearCaption();
    if (m_capacity > 0) {
        // The mirror of Previous: with capacity 5, entries 1 and 3 enabled and 3 current, the
        // first pass tries 4, and the second tries 0 and finds 1.
        const int start = m_current + 1 >= m_capacity ? 0 : m_current + 1;
        int found = -1;
        for (int i = start; i < m_capacity && found < 0; ++i)
            if (IsEntryEnabled(i))
                found = i;
        for (int i = 0; i < m_capacity && found < 0; ++i)
            if (IsEntryEnabled(i))
                found = i;
        if (found >= 0)
            Show(found);
    }
    Stepped();
}

void CDropDownCtl::SetDisabled(bool disabled) {
    const BYTE flag = disabled ? 1 : 0;
    // An unchanged flag must not reach the arrows, because setting BTN_NORMAL again would wipe out
    // a rollover state.
    if (flag == m_disabled)
        return;
    m_disabled = flag;
    m_pBack->SetState(disabled ? BTN_DISABLED : BTN_NORMAL);
    m_pForward->SetState(disabled ? BTN_DISABLED : BTN_NORMAL);
    m_pBack->Invalidate(nullptr, TRUE);
    m_pForward->Invalidate(nullptr, TRUE);
}

void CDropDownCtl::SetBackground(CImage* image, BOOL repaint) {
    m_pBackground = image;
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CDropDownCtl::SetHover(bool on) {
    m_hover = on;
    for (CStateButton* arrow : {m_pBack, m_pForward}) {
        const DWORD wanted = on ? BTN_ROLLOVER : BTN_NORMAL;
        if (arrow->GetState() != wanted) {
            arrow->SetState(wanted);
            arrow->Invalidate(nullptr, TRUE);
        }
    }
    // The constructor's text colour without shadow lasts only until the first call here; after
    // that the caption switches between the hover and normal colours, with a shadow in both.
    m_pCaption->SetColors(on ? m_hoverColour : m_normalColour, CAPTION_NO_COLOUR, kShadow, TRUE);
}

LRESULT CDropDownCtl::OnMessage(tagWndMsg* msg) {
    const DWORD code = msg->dwMessage;
    // Handled ahead of the disabled test, so a disabled control still answers help requests.
    if (code == WMSG_HELPREQUEST)
        return HandleHelp(msg);
    if (m_disabled)
        return 0;
    const bool fromArrow =
        msg->pSender == static_cast<CWindow*>(m_pBack) || msg->pSender == static_cast<CWindow*>(m_pForward);
    if (!fromArrow)
        return 0;
    switch (code) {
    case BN_CLICKED:
        if (msg->wParam == DD_BACK_ID)
            Previous();
        else if (msg->wParam == DD_FORWARD_ID)
            Next();
        break;
    case BN_ENTERED:
        SetHover(true);
        break;
    case BN_LEFT: {
        TPoint pointer;
        // Leaving an arrow for the caption is still inside the control, so the highlight stays on.
        // A pointer position that cannot be read counts as outside.
        const bool inside = GetToolkitInterfaceServices().GetMousePos(&pointer) && pointer.x >= m_rect.left &&
                            pointer.x <= m_rect.right && pointer.y >= m_rect.top &&
                            pointer.y <= m_rect.bottom;
        if (!inside)
            SetHover(false);
        break;
    }
    default:
        break;
    }
    return 0;
}

void CDropDownCtl::OnMouse(DWORD code, const TPoint*) {
    if (m_disabled)
        return;
    switch (code) {
    case WMSG_LBUTTONUP:
        Next();
        break;
    case WMSG_RBUTTONUP:
        Previous();
        break;
    case MOUSE_ENTERED:
        SetHover(true);
        break;
    case MOUSE_LEFT:
        SetHover(false);
        break;
    default:
        break;
    }
}

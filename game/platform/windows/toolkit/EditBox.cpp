/*
 * Edits a zero-terminated text in place, in the buffer m_pText points at, and keeps the caret, the
 * selection, the first visible character and the asterisk copy in step with it. OnKey hands
 * characters to OnChar and key codes to OnKeyDown; typing and pasting change the buffer, then pass
 * through SetText, which rebuilds the asterisks and notifies the parent, and SetCaret, which
 * scrolls. Drawing and measuring read Shown(), so a masked field behaves as if its text were the
 * asterisks. The parent may delete the field while it handles a sent message: a CWindowWatch, or
 * null from SetText, says that members must not be touched any more.
 */
#include "game/platform/windows/toolkit/EditBox.h"

#include "game/platform/windows/WindowWatch.h"

#include "compat/VirtualKeys.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/support/ClipboardText.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"

#include <algorithm>
#include <cstring>

namespace {

// The band under selected characters.
constexpr TColorRGB kEditSelectionColour = 255;

} // namespace

// The maximum is forced into 16 bits, so 70000 becomes 65535 and a negative value 0. No
// EBN_CHANGED is sent for the initial text.
CEditBox::CEditBox(CWindow* parent, CFont* font, const TRect* rect, char* text, int maxLength, DWORD style,
                   DWORD id)
    : CHelpCtl(parent, rect, id, style), m_maxLength(std::uint16_t(std::clamp(maxLength, 0, 0xFFFF))),
      m_pText(nullptr), m_pFont(font) {
    // The style bit is read here only; later code tests m_pMasked, so setting the bit afterwards
    // does not mask the field.
    if (m_dwStyle & EBS_MASKED)
        m_pMasked = new char[std::size_t(m_maxLength) + 1]();
    m_pText = text;
    if (!m_pText) {
        m_ownBuffer.assign(std::size_t(m_maxLength) + 1, 0);
        m_pText = m_ownBuffer.data();
    } else if (std::strlen(m_pText) > m_maxLength) {
        m_pText[m_maxLength] = 0;
    }
    // Must follow the choice and cutting of the text, because the asterisks are counted from it.
    RefreshMask();
    ModifyStyle(WS_TRANSPARENT, 0, TRUE);
}

// The text is not deleted here: it belongs to the owner or to m_ownBuffer, which frees itself.
CEditBox::~CEditBox() {
    if (m_ownsFont)
        delete m_pFont;
    delete[] m_pMasked;
}

// Writes n + 1 bytes, so the buffer needs room for the terminator; n = 3 gives "***" and a zero. A
// negative n counts as 0.
void CEditBox::FillAsterisks(char* buffer, int n) {
    std::memset(buffer, '*', std::size_t(std::max(n, 0)));
    buffer[std::max(n, 0)] = 0;
}

int CEditBox::Length() const {
    return int(std::strlen(m_pText));
}

void CEditBox::RefreshMask() {
    // Never more asterisks than the buffer holds, whatever the text.
    if (m_pMasked)
        FillAsterisks(m_pMasked, std::min(Length(), int(m_maxLength)));
}

// The editing methods call this with m_pText itself after changing the buffer, to bring the
// dependent state up to date and notify the parent. Null is returned only when the parent deleted
// the field during the notice; the caller must then stop at once.
char* CEditBox::SetText(char* text) {
    if (!text) {
        if (m_ownBuffer.empty())
            m_ownBuffer.assign(std::size_t(m_maxLength) + 1, 0);
        m_ownBuffer[0] = 0;
        text = m_ownBuffer.data();
    } else if (std::strlen(text) > m_maxLength) {
        // The cut is made in the caller's own buffer, so the owner loses the tail too.
        text[m_maxLength] = 0;
    }
    m_pText = text;
    RefreshMask();
    const DWORD length = DWORD(Length());
    // Positions past the new end are pulled back to it: with the caret at 8 and the new text
    // "abc", the caret becomes 3. This moves m_caret directly, without EBN_CARET.
    m_selStart = std::min(m_selStart, length);
    m_selEnd = std::min(m_selEnd, length);
    if (m_caret > length)
        m_caret = std::uint16_t(length);
    Repaint();
    if (m_pParent) {
        // The owner may delete the field from inside the notice.
        const CWindowWatch alive(this);
        SendMessage(m_pParent, EBN_CHANGED, WPARAM(m_pText), LPARAM(m_controlID), 0);
        if (!alive.Alive())
            return nullptr;
    }
    return m_pText;
}

// Changes the bytes only; asterisks, caret, selection and notice are left to the SetText call that
// follows. The copy is a memcpy, so the given string must not lie in the field's buffer.
void CEditBox::StoreText(const std::string& text) {
    const std::size_t length = std::min(text.size(), std::size_t(m_maxLength));
    std::memcpy(m_pText, text.data(), length);
    m_pText[length] = 0;
}

void CEditBox::SetFirstVisible(int index, BOOL repaint) {
    m_firstVisible = std::int16_t(std::clamp(index, 0, Length()));
    if (repaint)
        Repaint();
}

// Measures what is displayed, asterisks when masked, so the caret and the selection band line up
// with the drawn characters. Without a font every width is 0.
int CEditBox::ShownWidth(int from, int to) const {
    if (!m_pFont || to <= from)
        return 0;
    return m_pFont->GetTextWidth(Shown() + from, to - from);
}

void CEditBox::SetCaret(int index) {
    m_caret = std::uint16_t(std::clamp(index, 0, Length()));
    if (m_pFont) {
        // A caret at or left of the first visible character scrolls the text back until the caret
        // stands at the left edge.
        if (m_caret <= m_firstVisible) {
            m_firstVisible = std::int16_t(m_caret);
        } else {
            // One pixel is kept free on each side: a field from 10 to 60 has room for 48.
            // Characters are dropped from the left one at a time until the part before the caret
            // fits; at the latest this ends at the caret, where the width is 0.
            const int room = m_rect.right - m_rect.left - 2;
            while (m_firstVisible < m_caret && ShownWidth(m_firstVisible, m_caret) > room)
                ++m_firstVisible;
        }
    }
    m_caretShown = 1;
    Repaint();
    // The notice comes last because the parent may delete the field in it. Callers that go on
    // afterwards need a watch of their own.
    if (HasStyle(EBS_NOTIFY) && m_pParent)
        SendMessage(m_pParent, EBN_CARET, WPARAM(m_caret), 0, 0);
}

void CEditBox::SetColors(TColorRGB fill, TColorRGB text) {
    m_fillColour = fill;
    m_textColour = text;
}

void CEditBox::SetFont(CFont* font, bool owned) {
    // Passing the current font again must not delete it; such a call only changes who owns it.
    if (m_ownsFont && font != m_pFont)
        delete m_pFont;
    m_pFont = font;
    m_ownsFont = owned ? 1 : 0;
}

void CEditBox::Disable(BOOL repaint) {
    // The focus is given up before m_disabled is set, since OnKey ignores everything,
    // WMSG_KILLFOCUS included, once the field is disabled.
    if (m_focused && m_pDesktop && m_pDesktop->GetFocus() == this)
        m_pDesktop->SetFocus(nullptr);
    m_focused = 0;
    m_caretShown = 0;
    m_disabled = 1;
    if (repaint)
        Repaint();
}

void CEditBox::Enable(BOOL repaint) {
    m_disabled = 0;
    if (repaint)
        Repaint();
}

void CEditBox::SelectAll() {
    m_selStart = 0;
    m_selEnd = DWORD(Length());
    Repaint();
}

void CEditBox::ClearSelection() {
    m_selStart = m_selEnd = 0;
    Repaint();
}

// Does not go through SetText, so it refreshes the asterisks itself.
void CEditBox::DeleteSelection() {
    if (!HasSelection())
        return;
    const int length = Length();
    // The ends may come in either order, as after a drag to the left, and are limited to the
    // present length. With "abcdef" and a selection from 4 to 2, from is 2 and to is 4; three
    // bytes, "ef" and the terminator, move down and leave "abef".
    const int from = std::min(int(std::min(m_selStart, m_selEnd)), length);
    const int to = std::min(int(std::max(m_selStart, m_selEnd)), length);
    std::memmove(m_pText + from, m_pText + to, std::size_t(length - to) + 1);
    RefreshMask();
    m_selStart = m_selEnd = DWORD(from);
    const CWindowWatch alive(this);
    SetCaret(from);
    if (alive.Alive())
        Repaint();
}

bool CEditBox::KeyHeld(int virtualKey) const {
    // A key of the terminal says itself whether Ctrl or Shift went with it.
    // (Shift is left out of the bits in full screen: there the key table
    // answers too.)
    DWORD modifiers = 0;
    // For Ctrl the modifiers of the key event are final, even when they say no. For Shift below
    // only a yes is final; otherwise the key tables are asked.
    if (virtualKey == VK_CONTROL && m_pDesktop && m_pDesktop->GetKeyEventModifiers(&modifiers))
        return (modifiers & TEV_MOD_CTRL) != 0;
    if (virtualKey == VK_SHIFT && m_pDesktop && m_pDesktop->GetKeyEventModifiers(&modifiers) &&
        (modifiers & TEV_MOD_SHIFT))
        return true;
    if (GetToolkitInterfaceServices().IsKeyDown(virtualKey))
        return true;
    return m_pDesktop && m_pDesktop->GetTerminal() && m_pDesktop->GetTerminal()->IsKeyDown(virtualKey);
}

void CEditBox::Copy() const {
    // A masked field never gives its hidden text away.
    if (!HasSelection() || m_pMasked)
        return;
    const int length = Length();
    const int from = std::min(int(std::min(m_selStart, m_selEnd)), length);
    const int to = std::min(int(std::max(m_selStart, m_selEnd)), length);
    if (to <= from)
        return;
    const std::string selected(m_pText + from, std::size_t(std::min(to - from, EDITBOX_COPY_MAX)));
    CopyTextToClipboard(selected.c_str());
}

// The pasted text goes in at the caret and the caret stays in front of it. With a maximum of 5,
// "abcd" and the caret at 2, pasting "XY" builds "abXYcd", which is stored as "abXYc".
void CEditBox::Paste() {
    DeleteSelection();
    std::vector<char> clip(std::size_t(m_maxLength) + 1, 0);
    // An unreadable clipboard counts as empty text; the selection is already gone by then.
    if (!GetClipboardText(clip.data(), clip.size()))
        clip[0] = 0;
    const int caret = m_caret;
    // The result is built apart and cut to the maximum before it goes into
    // the owner's buffer.
    std::string result(m_pText, std::size_t(caret));
    result += clip.data();
    result += m_pText + caret;
    StoreText(result);
    if (SetText(m_pText))
        SetCaret(std::min(caret, int(m_maxLength)));
}

// Takes printable characters and backspace (8). Other codes below 32 are dropped, so Enter, Tab
// and the control codes of Ctrl combinations never get into the text.
void CEditBox::OnChar(BYTE character, WORD key) {
    if ((character < 32 && character != 8) || key == VK_DELETE)
        return;
    const CWindowWatch alive(this);
    if (character == 8) {
        if (HasSelection()) {
            DeleteSelection();
            return;
        }
        if (m_caret == 0)
            return;
        // SetText pulls a caret past the shorter text's end back to it: the
        // new caret comes from the old one.
        const int caret = m_caret;
        std::memmove(m_pText + caret - 1, m_pText + caret, std::strlen(m_pText + caret) + 1);
        if (!SetText(m_pText))
            return;
        SetCaret(caret - 1);
        // When the caret has reached the left edge, five more characters are scrolled in so that
        // the user sees what comes before it. Deleting at 8 with the first visible at 8 moves both
        // to 7, then the view starts at 2.
        if (alive.Alive() && m_caret == m_firstVisible && m_firstVisible - 5 >= 0)
            SetFirstVisible(m_firstVisible - 5, TRUE);
        return;
    }
    // The selection goes before the length check, so typing over selected characters works in a
    // full field as well.
    DeleteSelection();
    if (!alive.Alive())
        return;
    const int length = Length();
    if (length >= m_maxLength)
        return;
    // The tail moves up with its terminator: for "abc" with the caret at 1, three bytes ("bc" and
    // the zero) move to index 2 and free index 1.
    std::memmove(m_pText + m_caret + 1, m_pText + m_caret, std::size_t(length - m_caret) + 1);
    m_pText[m_caret] = char(character);
    if (SetText(m_pText))
        SetCaret(m_caret + 1);
}

void CEditBox::OnKeyDown(int key) {
    const bool control = KeyHeld(VK_CONTROL);
    const bool shift = KeyHeld(VK_SHIFT);
    // Taken before the cases below clear or change the selection; the Shift branches need to know
    // whether one existed when the key came.
    const bool selection = HasSelection();
    const DWORD length = DWORD(Length());
    // A caret or text notice may end the field (its owner deletes it).
    const CWindowWatch alive(this);
    if (control && key == 'C') {
        Copy();
        return;
    }
    if (control && key == 'A') {
        // The whole text, so that what is typed next takes its place.
        SelectAll();
        SetCaret(int(length));
        return;
    }
    if (control && key == 'V') {
        Paste();
        return;
    }
    switch (key) {
    case VK_LEFT: {
        if (!shift)
            ClearSelection();
        if (m_caret == 0)
            break;
        SetCaret(m_caret - 1);
        if (!alive.Alive())
            return;
        if (!shift)
            break;
        const DWORD caret = m_caret;
        // Shift+Left at 5 without a selection gives 4 to 5. Pressed again, the caret 3 lies before
        // the start, so the start follows to 3. A caret still at or after the start means the
        // right end is being drawn back.
        if (!selection) {
            m_selStart = caret;
            m_selEnd = caret + 1;
        } else if (caret >= m_selStart) {
            m_selEnd = caret;
        } else {
            m_selStart = caret;
        }
        break;
    }
    case VK_RIGHT: {
        if (!shift)
            ClearSelection();
        if (length == 0 || m_caret >= length)
            break;
        SetCaret(m_caret + 1);
        if (!alive.Alive())
            return;
        if (!shift)
            break;
        const DWORD caret = m_caret;
        if (!selection) {
            m_selStart = caret - 1;
            // Mirror of the left case. With 3 to 5 selected and the caret at 3, Shift+Right brings
            // the caret to 4, inside the selection, and shrinks it to 4 to 5; a caret beyond the
            // end extends the end instead.
            m_selEnd = caret;
        } else if (caret > m_selStart && caret <= m_selEnd) {
            m_selStart = caret;
        } else {
            m_selEnd = caret;
        }
        break;
    }
    case VK_HOME:
        if (!shift) {
            ClearSelection();
        } else {
            // The end must be set before the start is zeroed, because it may be read from the
            // start, and before SetCaret(0) moves the caret it may be read from.
            m_selEnd = selection ? m_selStart : m_caret;
            m_selStart = 0;
        }
        SetCaret(0);
        break;
    case VK_END:
        if (shift) {
            m_selStart = selection ? m_selEnd : m_caret;
            m_selEnd = length;
        } else {
            ClearSelection();
        }
        SetCaret(int(length));
        break;
    case VK_DELETE:
        if (selection) {
            DeleteSelection();
        } else if (m_caret < length) {
            // The count covers the terminator: in "abcd" with the caret at 1, three bytes ("cd"
            // and the zero) move down one place. The caret itself stays.
            std::memmove(m_pText + m_caret, m_pText + m_caret + 1, length - m_caret);
            SetText(m_pText);
        }
        break;
    default:
        return;
    }
    if (alive.Alive())
        Repaint();
}

void CEditBox::OnKey(DWORD code, WORD high, WORD low) {
    if (m_disabled)
        return;
    switch (code) {
    case WMSG_SETFOCUS:
        m_focused = 1;
        m_caretShown = 1;
        SelectAll();
        // One blink runs at a time, however often the focus comes back.
        CancelPending();
        PostMessage(this, EBM_BLINK, 0, 0, EDITBOX_BLINK_MS);
        return;
    case WMSG_KILLFOCUS:
        m_focused = 0;
        m_caretShown = 0;
        Repaint();
        return;
    default:
        break;
    }
    // These notices are posted, not sent, so the parent does not handle them in the middle of the
    // edit below.
    if (HasStyle(EBS_NOTIFY) && m_pParent) {
        if (code == WMSG_KEYDOWN)
            PostMessage(m_pParent, EBN_KEYDOWN, WPARAM(high), LPARAM(low), 0);
        else if (code == WMSG_KEYUP)
            PostMessage(m_pParent, EBN_KEYUP, WPARAM(high), LPARAM(low), 0);
        else if (code == WMSG_CHAR)
            PostMessage(m_pParent, EBN_CHAR, WPARAM(high), LPARAM(low), 0);
    }
    if (code == WMSG_CHAR)
        OnChar(BYTE(low), high);
    else if (code == WMSG_KEYDOWN)
        OnKeyDown(high);
}

int CEditBox::IndexFromX(int x) const {
    // Left of the text, or without a font, the first visible character is the answer, so a click
    // or drag there does not scroll.
    if (!m_pFont || x <= m_rect.left + 1)
        return m_firstVisible;
    const int fit = m_pFont->FitChars(x - m_rect.left - 1, Shown() + m_firstVisible, -1);
    return std::min(m_firstVisible + std::max(fit, 0), Length());
}

void CEditBox::OnMouse(DWORD code, const TPoint* point) {
    // The parent hears of the mouse first and may delete the field.
    const CWindowWatch alive(this);
    CHelpCtl::OnMouse(code, point);
    if (!alive.Alive() || m_disabled)
        return;
    const bool masked = m_pMasked != nullptr;
    const bool capture = m_pDesktop && m_pDesktop->GetCapture() == this;
    switch (code) {
    case MOUSE_ENTERED:
    case MOUSE_LEFT:
        if (HasStyle(EBS_NOTIFY) && m_pParent)
            SendMessage(m_pParent, code == MOUSE_ENTERED ? EBN_ENTERED : EBN_LEFT, 0, 0, 0);
        break;
    case WMSG_LBUTTONDOWN:
        // The press that brings the focus does not place the caret: taking the focus selects the
        // whole text. Only a press in a focused field sets the caret.
        if (!m_focused) {
            if (m_pDesktop)
                m_pDesktop->SetFocus(this);
            if (!m_focused) // no desktop to tell the field
                OnKey(WMSG_SETFOCUS, 0, 0);
            Repaint();
            break;
        }
        SetCaret(IndexFromX(point->x));
        if (alive.Alive() && !masked) {
            // The press is the fixed end of the drag; moves change m_selEnd only, which may
            // therefore end up left of m_selStart. The capture keeps the moves coming when the
            // mouse leaves the field. A masked field starts no drag.
            m_selStart = m_selEnd = m_caret;
            if (m_pDesktop)
                m_pDesktop->SetCapture(this);
        }
        break;
    case WMSG_MOUSEMOVE:
        if (capture) {
            // Positions outside are drawn back to the field's edge, so a drag reaches only the
            // characters in view.
            const int x = std::clamp<int>(point->x, m_rect.left, m_rect.right - 1);
            const DWORD index = DWORD(IndexFromX(x));
            if (index != m_selEnd) {
                m_selEnd = index;
                Repaint();
            }
        }
        break;
    case WMSG_LBUTTONUP:
        if (capture)
            m_pDesktop->SetCapture(nullptr);
        break;
    case WMSG_LBUTTONDBLCLK:
        if (!masked)
            SelectAll();
        break;
    default:
        break;
    }
}

LRESULT CEditBox::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == EBM_BLINK && msg->pSender == static_cast<CWindow*>(this)) {
        // Not posting again is what ends the blinking once the focus is lost.
        if (!m_focused)
            return 0;
        m_caretShown ^= 1;
        if (m_pFont) {
            // Only the caret's own pixel column is invalidated; its x must be computed as in
            // Paint, or the blink would leave the caret standing.
            const int x = m_rect.left + 1 + ShownWidth(m_firstVisible, m_caret);
            const TRect column = {std::int16_t(x), m_rect.top, std::int16_t(x + 1), m_rect.bottom};
            Invalidate(&column, TRUE);
        }
        PostMessage(this, EBM_BLINK, 0, 0, EDITBOX_BLINK_MS);
        return 0;
    }
    return HandleHelp(msg);
}

void CEditBox::Paint(CDC* dc, const TRect* clip) {
    // Splits a colour low byte first, so 255 becomes the bytes 255, 0, 0, and converts it to the
    // pixel value of the given device context.
    auto pixel = [dc](TColorRGB colour) {
        const BYTE rgb[3] = {BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16)};
        DWORD value = 0;
        dc->ColorToPixel(rgb, &value);
        return value;
    };
    if (m_dwStyle & EBS_FILL)
        dc->FillRect(&m_rect, pixel(m_fillColour));
    if (m_dwStyle & EBS_OUTLINE)
        dc->DrawFrame(&m_rect, pixel(m_fillColour), LINE_PATTERN_SOLID);
    // A field created without a font takes the interface font at its first paint and keeps it.
    // Until then SetCaret cannot scroll.
    if (!m_pFont)
        m_pFont = GetToolkitInterfaceServices().GetInterfaceFont();
    if (m_pFont) {
        const char* shown = Shown() + m_firstVisible;
        const int left = m_rect.left + 1;
        const int top = m_rect.top + (Height() - m_pFont->GetHeight()) / 2;
        const int count = std::max(m_pFont->FitChars(Width() - 2, shown, -1), 0);
        // The selected part is marked by a band under its characters.
        const int selFrom = std::max(int(std::min(m_selStart, m_selEnd)), int(m_firstVisible));
        const int selTo = std::min(int(std::max(m_selStart, m_selEnd)), m_firstVisible + count);
        if (selTo > selFrom) {
            const int x0 = left + ShownWidth(m_firstVisible, selFrom);
            const int x1 = left + ShownWidth(m_firstVisible, selTo) - 1;
            const TRect band = {std::int16_t(x0), std::int16_t(top), std::int16_t(x1),
                                std::int16_t(top + m_pFont->GetHeight() - 1)};
            // The lists' selection colour: the characters stay readable on
            // it, as they do not on the caret's.
            dc->FillRect(&band, pixel(kEditSelectionColour));
        }
        if (count > 0)
            m_pFont->DrawTextColoured(dc, left, top, shown, count, &m_textColour, 1);
        if (m_focused && m_caretShown) {
            const int x = left + ShownWidth(m_firstVisible, m_caret);
            dc->DrawLine(x, top, x, top + m_pFont->GetHeight() - 1, pixel(m_caretColour), LINE_PATTERN_SOLID);
        }
    }
    CHelpCtl::Paint(dc, clip);
}

// CEditCtl: keys, typing, focus and the cut-and-paste buffer.
#include "game/platform/windows/EditCtl.h"

#include "compat/VirtualKeys.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/windows/Desktop.h"

#include <algorithm>
#include <cstring>

namespace {

// Typed characters that are keys of the control, never text.
constexpr BYTE kCtrlC = 3;
constexpr BYTE kCtrlV = 22;
constexpr BYTE kCtrlX = 24;
constexpr BYTE kEscape = 27;

// Either order counts as one break, but two equal characters do not: "\n\n" is two breaks, which
// the keys below cross or delete one at a time.
bool IsBreakPair(char a, char b) {
    return (a == '\r' && b == '\n') || (a == '\n' && b == '\r');
}

} // namespace

void CEditCtl::OnKey(DWORD code, WORD high, WORD low) {
    // Without a font the control takes nothing, focus changes included.
    if (!m_pFont)
        return;
    switch (code) {
    case WMSG_SETFOCUS:
        m_bCaretShown = 1;
        EndSelection();
        NotifyOwner(EDIT_NOTIFY_FOCUS);
        // The counter goes up before it is posted, so a blink message still queued from an earlier
        // focus carries a different number from this one.
        ++m_dwBlink;
        PostMessage(this, EDIT_MSG_BLINK, m_dwBlink, 0, EDIT_BLINK_MS);
        Invalidate(nullptr, TRUE);
        return;
    case WMSG_KILLFOCUS:
        m_bCaretShown = 0;
        EndSelection();
        InvalidateCaret();
        NotifyOwner(EDIT_NOTIFY_UNFOCUS);
        return;
    case WMSG_KEYDOWN:
        // While m_bSelecting is set, key downs and characters are dropped before they can touch
        // the text, caret or anchor; focus changes above still go through.
        if (m_bSelecting)
            return;
        if (!OnKeyDown(high))
            CTextCtl::OnKey(code, high, low);
        return;
    case WMSG_CHAR:
        if (!m_bSelecting)
            OnChar(BYTE(low));
        return;
    default:
        CTextCtl::OnKey(code, high, low);
        return;
    }
}

// Returns true when the key is used up, even if it changed nothing, and false to let OnKey hand it
// to CTextCtl. Editing keys finish inside the first switch; movement keys break out of it and
// share the selection and caret handling below.
bool CEditCtl::OnKeyDown(int key) {
    const bool multiLine = (m_dwStyle & ES_MULTILINE) != 0;
    const bool readOnly = (m_dwStyle & ES_READONLY) != 0;
    const bool password = (m_dwStyle & ES_PASSWORD) != 0;
    const char* text = GetText();
    const int linesBefore = multiLine ? int(Lines().size()) : 0;

    // Must run after the deletion: linesBefore was counted ahead of it, and the scroll bar is
    // updated only if the number of lines differs. PlaceCaret recounts line and column from the
    // offset before FollowCaret scrolls to them.
    auto afterEdit = [&] {
        NotifyOwner(EDIT_NOTIFY_CHANGED);
        PlaceCaret();
        if (multiLine && int(Lines().size()) != linesBefore)
            UpdateScrollBar(TRUE);
        FollowCaret();
        Invalidate(nullptr, TRUE);
    };

    switch (key) {
    case VK_BACK:
        if (readOnly)
            return true;
        if (DeleteSelection()) {
            afterEdit();
        } else if (m_nCaret > 0) {
            // A line-break pair goes as one.
            const int count = m_nCaret >= 2 && IsBreakPair(text[m_nCaret - 2], text[m_nCaret - 1]) ? 2 : 1;
            // The caret steps back first because DeleteChars takes the position of the first
            // character to go. In "ab\r\n" with the caret at 4, count is 2, the caret becomes 2
            // and characters 2 and 3 are deleted.
            m_nCaret -= count;
            DeleteChars(m_nCaret, count);
            afterEdit();
        }
        return true;
    case VK_DELETE:
        if (readOnly)
            return true;
        if (DeleteSelection()) {
            afterEdit();
        } else if (text[m_nCaret] != 0) {
            // Looking one character ahead stays inside the text, since the current one is not the
            // terminating zero.
            DeleteChars(m_nCaret, IsBreakPair(text[m_nCaret], text[m_nCaret + 1]) ? 2 : 1);
            afterEdit();
        }
        return true;
    case VK_RETURN:
        // In a multi-line control the key down does nothing; the line break is inserted by OnChar
        // when the character arrives.
        if (!multiLine && !readOnly)
            NotifyOwner(EDIT_NOTIFY_ENTER);
        return true;
    case VK_ESCAPE:
        EndSelection();
        NotifyOwner(EDIT_NOTIFY_ESCAPE);
        return true;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        if (!multiLine)
            return false;
        break;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        break;
    default:
        return false;
    }

    // A movement key: Shift (outside password fields) runs a selection from
    // where the caret was; without it the selection ends.
    const bool shift =
        m_pDesktop && m_pDesktop->GetTerminal() && m_pDesktop->GetTerminal()->IsKeyDown(VK_SHIFT);
    // The anchor is set only when there is none, so repeated Shift moves extend one selection:
    // from caret 5, two steps right leave the anchor at 5 and the caret at 7.
    if (shift && !password) {
        if (m_nAnchor < 0)
            m_nAnchor = m_nCaret;
    } else {
        EndSelection();
    }
    // The line number is used as an index just below, so it is recounted from the offset first.
    PlaceCaret();
    const std::vector<TTextLine> lines = Lines();
    const TTextLine& line = lines[std::size_t(m_nCaretLine < int(lines.size()) ? m_nCaretLine : 0)];
    switch (key) {
    case VK_HOME:
        // The laid-out lines point into the text, so subtracting its start gives an offset.
        m_nCaret = int(line.start - text);
        break;
    case VK_END:
        m_nCaret = int(line.start - text) + line.count;
        break;
    case VK_LEFT:
        if (m_nCaret > 0)
            m_nCaret -= m_nCaret >= 2 && IsBreakPair(text[m_nCaret - 2], text[m_nCaret - 1]) ? 2 : 1;
        break;
    case VK_RIGHT:
        if (text[m_nCaret] != 0)
            m_nCaret += IsBreakPair(text[m_nCaret], text[m_nCaret + 1]) ? 2 : 1;
        break;
    case VK_UP:
        if (m_nCaretLine > 0)
            MoveCaretToLine(m_nCaretLine - 1);
        break;
    case VK_DOWN:
        if (m_nCaretLine + 1 < int(lines.size()))
            MoveCaretToLine(m_nCaretLine + 1);
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        const int page = PageLines();
        const int delta = key == VK_PRIOR ? -page : page;
        const int lastFirst = std::max(0, int(lines.size()) - page);
        const int first = std::clamp(m_nFirstLine + delta, 0, lastFirst);
        if (first != m_nFirstLine) {
            // The first line's number and its start offset describe the same place and must change
            // together.
            m_nFirstLine = std::int16_t(first);
            m_nFirstLineStart = int(lines[std::size_t(first)].start - text);
            ScrollToFirstLine();
        }
        MoveCaretToLine(m_nCaretLine + delta);
        break;
    }
    default:
        break;
    }
    PlaceCaret();
    FollowCaret();
    Invalidate(nullptr, TRUE);
    return true;
}

void CEditCtl::OnChar(BYTE character) {
    const bool password = (m_dwStyle & ES_PASSWORD) != 0;
    if ((m_dwStyle & ES_READONLY) || character == 8)
        return;
    switch (character) {
    // These return before DeleteSelection is reached, so the selection is still there when the
    // posted copy, cut or paste is handled.
    case kCtrlC:
    case kCtrlX:
    case kCtrlV:
    case kEscape:
        // Clipboard keys post their work; a password field takes none of them.
        if (!password && character != kEscape)
            PostMessage(this,
                        character == kCtrlC   ? EDIT_MSG_COPY
                        : character == kCtrlX ? EDIT_MSG_CUT
                                              : EDIT_MSG_PASTE,
                        0, 0, 0);
        return;
    default:
        break;
    }

    const bool multiLine = (m_dwStyle & ES_MULTILINE) != 0;
    const int linesBefore = multiLine ? int(Lines().size()) : 0;
    // The selection goes before the checks, so they measure the text that remains: with a limit of
    // 5, a full text with 2 characters selected still takes a new one.
    const bool cut = DeleteSelection();
    const int length = GetTextLength();
    auto refuse = [&] {
        // The selection that typing replaced is gone even when the character
        // is not taken.
        if (cut) {
            NotifyOwner(EDIT_NOTIFY_CHANGED);
            PlaceCaret();
            Invalidate(nullptr, TRUE);
        }
    };

    if (!multiLine) {
        if (character == '\r' || character == '\n')
            return refuse();
        // A single line takes only what fits m_nWrapWidth. A password is measured as asterisks: at
        // 6 pixels each and a width of 60, the tenth is taken and the eleventh refused.
        const int needed = password ? (length + 1) * AsteriskWidth()
                                    : m_pFont->GetTextWidth(GetText(), -1) + m_pFont->GetCharWidth(character);
        if (needed > m_nWrapWidth)
            return refuse();
    }
    if (m_nMaxLength > 0 && m_nMaxLength < length + 1)
        return refuse();
    if ((m_dwStyle & ES_DIGITS) && (character < '0' || character > '9'))
        return refuse();
    // Room is needed for the new character and the zero. Asking for 256 more than the present text
    // needs spares a growth on each keystroke.
    if (DWORD(length) + 2 > m_dwCapacity || !m_pText) {
        if (!Reserve(DWORD(length) + 1 + 256))
            return refuse();
    }

    NotifyOwner(EDIT_NOTIFY_CHANGED);
    // The ranges overlap, hence memmove. The count includes the zero: in "abcd" with the caret at
    // 1, four bytes move from 1 to 2.
    std::memmove(m_pText + m_nCaret + 1, m_pText + m_nCaret, std::size_t(length - m_nCaret + 1));
    m_pText[m_nCaret] = char(character);
    ++m_nCaret;
    // m_dwUsed counts the terminating zero, which GetTextLength takes off again.
    m_dwUsed = DWORD(length + 2);
    PlaceCaret();
    if (multiLine && int(Lines().size()) != linesBefore)
        UpdateScrollBar(TRUE);
    FollowCaret();
    Invalidate(nullptr, TRUE);
}

void CEditCtl::Copy() {
    int start = 0;
    int end = 0;
    if (!m_pText || (m_dwStyle & ES_PASSWORD) || !GetSelection(&start, &end))
        return;
    SetEditCutBuffer(m_pText + start, end - start);
    NotifyOwner(EDIT_NOTIFY_CHANGED);
    PlaceCaret();
}

void CEditCtl::Cut() {
    int start = 0;
    int end = 0;
    if (!m_pText || (m_dwStyle & (ES_PASSWORD | ES_READONLY)) || !GetSelection(&start, &end))
        return;
    // The characters must be saved before DeleteSelection removes them from the text.
    SetEditCutBuffer(m_pText + start, end - start);
    DeleteSelection();
    NotifyOwner(EDIT_NOTIFY_CHANGED);
    PlaceCaret();
    UpdateScrollBar(TRUE);
    FollowCaret();
    Invalidate(nullptr, TRUE);
}

void CEditCtl::Paste() {
    const char* buffer = GetEditCutBuffer();
    if (*buffer == 0 || (m_dwStyle & (ES_PASSWORD | ES_READONLY)))
        return;
    const int added = int(std::strlen(buffer));
    // Without a selection the replaced range is empty and the text goes in at the caret.
    int start = m_nCaret;
    int end = m_nCaret;
    if (!GetSelection(&start, &end))
        start = end = m_nCaret;
    const int length = GetTextLength();
    // With 10 characters, 2 to 5 selected and 4 to paste, this is 10 - 3 + 4 + 1 = 12, the zero
    // included.
    const DWORD needed = DWORD(length - (end - start) + added + 1);
    // The buffer grows to exactly what is needed; without it nothing is pasted.
    if (needed > m_dwCapacity || !m_pText) {
        if (!Reserve(needed))
            return;
    }
    // The tail, with its zero, moves before the pasted text is written, or a paste longer than the
    // selection would overwrite it.
    std::memmove(m_pText + start + added, m_pText + end, std::size_t(length - end + 1));
    std::memcpy(m_pText + start, buffer, std::size_t(added));
    m_nCaret = start + added;
    m_nAnchor = -1;
    // The limit cuts the end of the whole text, not the pasted part: 4 characters pasted at the
    // start of 6 with a limit of 8 lose the last 2 old ones. The caret is pulled back if it would
    // lie past the cut.
    if (m_nMaxLength > 0 && int(std::strlen(m_pText)) > m_nMaxLength) {
        m_pText[m_nMaxLength] = 0;
        m_nCaret = std::min(m_nCaret, int(m_nMaxLength));
    }
    m_dwUsed = DWORD(std::strlen(m_pText)) + 1;
    NotifyOwner(EDIT_NOTIFY_CHANGED);
    PlaceCaret();
    UpdateScrollBar(TRUE);
    FollowCaret();
    Invalidate(nullptr, TRUE);
}

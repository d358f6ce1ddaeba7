// CEditBox: the game's single-line text entry. It edits a text in a buffer
// that its owner supplies, up to a maximum length, with a blinking caret, a
// selection, horizontal scrolling when the text is wider than the field, copy
// and paste through the system clipboard, and a masked mode that shows one
// asterisk per character (passwords). Mouse events still reach the parent as
// for every toolkit control; text and caret changes are reported with the
// field's own messages.
#pragma once

#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/HelpCtl.h"

#include <cstdint>
#include <string>
#include <vector>

// Style bits.
constexpr DWORD EBS_MASKED = 0x400000;  // asterisks in place of the characters
constexpr DWORD EBS_FILL = 0x200000;    // the background is filled with the fill colour
constexpr DWORD EBS_OUTLINE = 0x100000; // the outline is drawn in the fill colour
constexpr DWORD EBS_NOTIFY = 0x1002;    // enter, leave, caret and key messages to the parent

// Messages to the parent.
constexpr DWORD EBN_ENTERED = 38912; // sent (0, 0)
constexpr DWORD EBN_LEFT = 38913;    // sent (0, 0)
constexpr DWORD EBN_KEYDOWN = 38914; // posted (key code, character)
constexpr DWORD EBN_CHANGED = 38915; // sent (text, control id)
constexpr DWORD EBN_CARET = 38916;   // sent (caret, 0)
constexpr DWORD EBN_KEYUP = 38917;   // posted (key code, character)
constexpr DWORD EBN_CHAR = 38918;    // posted (key code, character)
constexpr DWORD EBM_BLINK = 38922;   // posted to itself every 500 ms while focused
constexpr DWORD EDITBOX_BLINK_MS = 500;
// The most characters that Ctrl+C puts on the clipboard.
constexpr int EDITBOX_COPY_MAX = 1023;

class CEditBox : public CHelpCtl {
public:
    // `text` is the owner's buffer of at least maxLength + 1 bytes, edited in
    // place; a null buffer gives the field an empty one of its own. A text
    // longer than maxLength is cut there. The font may be null.
    CEditBox(CWindow* parent, CFont* font, const TRect* rect, char* text, int maxLength, DWORD style,
             DWORD id);
    ~CEditBox() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The caret blink and the help request.
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;
    void OnMouse(DWORD code, const TPoint* point) override;

    // The field edits this buffer from now on (cut to the maximum length; null
    // gives the field's own empty buffer), refreshes the asterisks,
    // invalidates and sends EBN_CHANGED. Returns the text.
    char* SetText(char* text);
    char* GetText() const { return m_pText; }
    // Null unless masked.
    const char* GetMaskedText() const { return m_pMasked; }
    int GetCaret() const { return m_caret; }
    int GetFirstVisible() const { return m_firstVisible; }
    void SetFirstVisible(int index, BOOL repaint);
    // The caret becomes min(index, length); the first visible character
    // follows it so that it stays in the field. Sends EBN_CARET (notify).
    void SetCaret(int index);
    void SetCaretShown(BOOL shown) { m_caretShown = shown ? 1 : 0; }
    bool IsCaretShown() const { return m_caretShown != 0; }
    bool IsFocused() const { return m_focused != 0; }
    DWORD GetCaretColour() const { return m_caretColour; }
    void SetCaretColour(TColorRGB colour) { m_caretColour = colour; }
    void SetColors(TColorRGB fill, TColorRGB text);
    // The font is deleted with the field when owned.
    void SetFont(CFont* font, bool owned);
    CFont* GetFont() const { return m_pFont; }
    int GetMaxLength() const { return m_maxLength; }

    // Takes the focus away when focused, hides the caret; input is ignored
    // (help requests are still answered).
    void Disable(BOOL repaint);
    void Enable(BOOL repaint);
    bool IsDisabled() const { return m_disabled != 0; }
    void SelectAll();
    void ClearSelection();
    // Removes the selected characters and puts the caret there; no EBN_CHANGED.
    void DeleteSelection();
    DWORD GetSelectionStart() const { return m_selStart; }
    DWORD GetSelectionEnd() const { return m_selEnd; }

    // Writes n asterisks and a terminator.
    static void FillAsterisks(char* buffer, int n);

private:
    int Length() const;
    bool HasSelection() const { return m_selStart != m_selEnd; }
    // What the field shows: the asterisks in masked mode, else the text.
    const char* Shown() const { return m_pMasked ? m_pMasked : m_pText; }
    void RefreshMask();
    // Replaces the buffer's text (cut to the maximum length).
    void StoreText(const std::string& text);
    // The character index under a desktop x.
    int IndexFromX(int x) const;
    int ShownWidth(int from, int to) const;
    bool KeyHeld(int virtualKey) const;
    void OnChar(BYTE character, WORD key);
    void OnKeyDown(int key);
    void Paste();
    void Copy() const;
    void Repaint() { Invalidate(nullptr, TRUE); }

    std::uint16_t m_caret = 0;
    std::uint16_t m_maxLength;
    char* m_pText;
    char* m_pMasked = nullptr;
    CFont* m_pFont;
    DWORD m_ownsFont = 0;
    DWORD m_caretShown = 0;
    DWORD m_focused = 0;
    std::int16_t m_firstVisible = 0;
    TColorRGB m_caretColour = 1;
    TColorRGB m_textColour = 0;
    TColorRGB m_fillColour = 1;
    DWORD m_selStart = 0;
    DWORD m_selEnd = 0;
    DWORD m_disabled = 0;
    // The buffer the field edits when its owner gave none.
    std::vector<char> m_ownBuffer;
};

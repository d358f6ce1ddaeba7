// CEditCtl: a single- or multi-line text editor on the text control, with a
// caret, a selection, a cut-and-paste buffer shared by every edit control of
// the process, a length limit, a digits-only mode, a password mode and
// notifications to its owner. A multi-line control keeps its scroll bars
// (CScrollCtl, found among its siblings by id when its dialog opens) in step
// with its text.
//
// Positions in the text (caret, selection anchor, first visible line) are kept
// as offsets, so that growing the text buffer never leaves one dangling. Lines
// are laid out as the text control lays them out (LayoutTextLine); a text that
// ends with a line break has one more, empty, line where the caret can stand.
#pragma once

#include "game/platform/windows/TextCtl.h"

#include <vector>

class CScrollCtl;

extern const char* const CLASSID_CEditCtl;

// Edit style bits.
constexpr DWORD ES_READONLY = 0x800;     // no key edits, no typing
constexpr DWORD ES_NOFRAME = 0x100000;   // no frame is drawn
constexpr DWORD ES_MULTILINE = 0x200000; // Enter inserts a line break; Up, Down, Page Up and Down move
constexpr DWORD ES_PASSWORD = 0x400000;  // shown as asterisks; no selection, no clipboard keys
constexpr DWORD ES_DIGITS = 0x800000;    // typed characters must be decimal digits

// Notifications to the owner (Notify with the notify target id; param1: the
// control id), posted with no delay.
constexpr DWORD EDIT_NOTIFY_CHANGED = 0x8820001;
constexpr DWORD EDIT_NOTIFY_ENTER = 0x8820005;
constexpr DWORD EDIT_NOTIFY_FOCUS = 0x8820006;
constexpr DWORD EDIT_NOTIFY_UNFOCUS = 0x8820007;
constexpr DWORD EDIT_NOTIFY_ESCAPE = 0x8820008;

// Messages the control posts to itself.
constexpr DWORD EDIT_MSG_BLINK = 0x8820000; // param1: the blink counter
constexpr DWORD EDIT_MSG_CUT = 0x8820002;
constexpr DWORD EDIT_MSG_COPY = 0x8820003;
constexpr DWORD EDIT_MSG_PASTE = 0x8820004;

// Caret blink period in ms.
constexpr DWORD EDIT_BLINK_MS = 250;

// The cut-and-paste buffer of the edit controls: grown as needed, never
// shrunk. Empty ("") when nothing was cut or copied.
const char* GetEditCutBuffer();
// Puts `length` bytes of text into it; when it cannot grow, the old buffer
// stays and takes what fits.
void SetEditCutBuffer(const char* text, int length);
// Frees the buffer (at shutdown, and between tests).
void FreeEditCutBuffer();

class CEditCtl : public CTextCtl {
public:
    CEditCtl(CWindow* parent, const TRect* rect, DWORD style, DWORD id);
    // A control that holds the focus clears the desktop's focus first.
    ~CEditCtl() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;
    void OnMouse(DWORD code, const TPoint* point) override;

    // Cuts the text to the maximum length, sets it, puts the caret and the
    // view at the start and notifies a change when the control had a text
    // before and notifications are on.
    void SetText(const char* text) override;

    // With a column above 65534 or a line of -1, the caret's line and column
    // are counted again from its position; otherwise the caret goes to that
    // line (counted from the first visible line) and at most that column,
    // never past the line's end.
    virtual void UpdateCaretPosition(int column, int line);
    // With (-1, -1), computes the caret's pixel position from its place in
    // the text; with a point (desktop coordinates), moves the caret to the
    // character boundary nearest to it.
    virtual void SetCaretFromPoint(int x, int y);
    // A multi-line control with a text and a vertical scroll bar gives the
    // bar its range: 0 to 0 with page 10 when every line fits, else 0 to
    // (lines - visible lines + 1) with the visible lines as page; step 1.
    // With repaint the bar then shows the first visible line.
    virtual void UpdateScrollBar(BOOL repaint);
    // A multi-line control hands its horizontal offset to its horizontal bar.
    virtual void SyncHorizontalScroll();
    // Lays `length` characters of text (-1: up to the zero) out in lines,
    // counting at most `maxLines`; the number counted, and the start of the
    // last one in `lastStart` (when given).
    virtual int WrapLines(const char* text, int length, int maxLines, const char** lastStart);
    // The vertical scroll bar shows the first visible line.
    virtual void ScrollToFirstLine();

    // Stores the frame colour (NO_COLOUR: none), CTextCtl::Setup, and places
    // the caret; returns 0.
    int Setup(const char* text, CFont* font, TColorRGB textColour, TColorRGB background, TColorRGB frame);

    // 0: no limit.
    void SetMaxLength(int length) { m_nMaxLength = std::int16_t(length < 0 ? 0 : length); }
    int GetMaxLength() const { return m_nMaxLength; }
    void SetSelectionColour(TColorRGB colour) { m_dwSelectionColour = colour; }
    // Ids of the scroll bars among the control's siblings (0: none), looked
    // up when the dialog opens.
    void SetScrollBarIDs(DWORD horizontal, DWORD vertical);
    // Whether SetText notifies a change (on at construction).
    void SetNotify(BOOL notify) { m_bNotify = notify; }

    // The caret as an offset into the text, its line (absolute) and column.
    int GetCaret() const { return m_nCaret; }
    int GetCaretLine() const { return m_nCaretLine; }
    int GetCaretColumn() const { return m_nCaretColumn; }
    int GetCaretX() const { return m_nCaretX; }
    int GetCaretY() const { return m_nCaretY; }
    BOOL IsCaretShown() const { return m_bCaretShown; }
    // The selected range [*start, *end); false when there is no selection.
    bool GetSelection(int* start, int* end) const;
    int GetFirstLine() const { return m_nFirstLine; }
    int GetHorizontalScroll() const { return m_nHScroll; }
    DWORD GetVisibleLines() const { return m_dwVisibleLines; }
    int GetTextLength() const { return int(m_dwUsed) - 1; }
    DWORD GetBlinkCounter() const { return m_dwBlink; }
    CScrollCtl* GetVerticalScrollBar() const;
    CScrollCtl* GetHorizontalScrollBar() const;

protected:
    // The lines of the text (at least one).
    std::vector<TTextLine> Lines() const;
    // The line that holds a position.
    static int LineOf(const std::vector<TTextLine>& lines, int position, const char* text);
    // Pixels from the text's left edge to the start of a line, by alignment.
    int LineOffsetX(const TTextLine& line) const;
    // Pixels from the line's start to a column.
    int AdvanceTo(const TTextLine& line, int column) const;
    // The column of a line nearest to x pixels from the line's start.
    int ColumnFromX(const TTextLine& line, int x) const;
    // The width of the password's asterisk.
    int AsteriskWidth() const;
    // Whole lines that fit the height.
    int PageLines() const;

    // Recounts line and column from the caret's offset and computes its pixels.
    void PlaceCaret();
    // Scrolls so that the caret is visible.
    void FollowCaret();
    // Moves the caret to a line (absolute) at the pixel x of the caret.
    void MoveCaretToLine(int line);
    // Deletes the selected characters; true when any were deleted. The
    // selection ends either way.
    bool DeleteSelection();
    void EndSelection();
    // Deletes `count` characters at `position`.
    void DeleteChars(int position, int count);
    void NotifyOwner(DWORD code);
    // The caret's rectangle for repainting.
    void InvalidateCaret();

    bool OnKeyDown(int key);
    void OnChar(BYTE character);
    void Cut();
    void Copy();
    void Paste();

    std::int16_t m_nFirstLine = 0;
    std::int16_t m_nTextTop = 2; // pixels from the top edge to the first visible line
    int m_nFirstLineStart = 0;
    std::int16_t m_nCaretColumn = 0;
    std::int16_t m_nCaretLine = 0;
    BOOL m_bCaretShown = 0;
    std::int16_t m_nCaretX = 0;
    std::int16_t m_nCaretY = 0;
    std::int16_t m_nHScroll = 0;
    int m_nCaret = 0;
    DWORD m_dwBlink = 0;
    DWORD m_dwVisibleLines = 1;
    DWORD m_dwUsed = 1;
    TColorRGB m_dwFrameColour = NO_COLOUR;
    TColorRGB m_dwSelectionColour = MakeColorRGB(0, 0, 128);
    DWORD m_dwHScrollID = 0;
    DWORD m_dwVScrollID = 0;
    BOOL m_bBarsLinked = 0;
    int m_nAnchor = -1; // -1: no selection
    BOOL m_bSelecting = 0;
    BOOL m_bNotify = 1;
    std::int16_t m_nMaxLength = 0;
};

// CHelpCtl: the base of every control of the game's toolkit. A window with a
// control id, a state value that derived controls interpret, an optional
// highlight frame and a help key.
//
// It does not handle its own mouse input: every mouse event other than a plain
// move is sent to the parent with the control id, so that the dialog that owns
// the control decides what a click means. A help request is answered from the
// help text table under the control's key, or climbs to the parent.
#pragma once

#include "game/platform/windows/Window.h"

// Style bits of the toolkit's controls.
constexpr DWORD HS_MOUSETHROUGH = 0x100; // never hit: the window behind gets the mouse
constexpr DWORD HS_CANHIGHLIGHT = 0x200; // the highlight frame may be shown

// The help request. The first parameter is the asker's text buffer, the
// second its size in bytes; the answer is the length of the text copied (0:
// nobody knew any help).
constexpr DWORD WMSG_HELPREQUEST = 78787878;

// The section of the help text table that holds the controls' help texts.
extern const char HELP_SECTION[];

constexpr int HELP_KEY_SIZE = 256;

class CHelpCtl : public CWindow {
public:
    CHelpCtl(CWindow* parent, const TRect* rect, DWORD id, DWORD style);

    // The highlight frame when highlighted; derived controls draw their
    // content first and call this last.
    void Paint(CDC* dc, const TRect* clip) override;
    // Never hit with HS_MOUSETHROUGH.
    BOOL HitTest(const TPoint* point) override;
    // Answers the help request; every other message answers 0.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Sends the parent every code but a move: SendMessage(parent, code,
    // point, control id).
    void OnMouse(DWORD code, const TPoint* point) override;

    virtual void SetState(DWORD state);
    virtual DWORD GetState() const;

    // Copies a non-empty key (at most 255 characters); a null or empty key
    // keeps the old one.
    void SetHelpKey(const char* key);
    const char* GetHelpKey() const { return m_helpKey; }
    // Shows the highlight frame when the style has HS_CANHIGHLIGHT and the
    // highlight colour is not -1; with repaint the control is invalidated.
    void SetHighlight(BOOL repaint);
    void ClearHighlight(BOOL repaint);
    bool IsHighlighted() const { return m_highlighted != 0; }
    void SetHighlightColour(DWORD colour) { m_highlightColour = colour; }
    DWORD GetHighlightColour() const { return m_highlightColour; }
    DWORD GetControlID() const { return m_controlID; }

protected:
    // Answers a help request from the table; 0 when the control has no key
    // or the table does not know it (the caller then asks the parent).
    LRESULT AnswerHelp(tagWndMsg* msg) const;
    // The help request, answered or passed to the parent; every other message
    // answers 0.
    LRESULT HandleHelp(tagWndMsg* msg);
    // Cancels every message pending for this control on the desktop's queue.
    void CancelPending();
    // The window's rectangle relative to itself: its width and height.
    int Width() const { return m_rect.right - m_rect.left + 1; }
    int Height() const { return m_rect.bottom - m_rect.top + 1; }

    DWORD m_controlID;
    DWORD m_state = 0;
    DWORD m_highlightColour = 0xFFFFFFFF; // a pixel value; -1: never highlighted
    DWORD m_highlighted = 0;
    char m_helpKey[HELP_KEY_SIZE] = {};
};

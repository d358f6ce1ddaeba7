// CScrollCtl: the scroll bar that an edit control keeps in step with its
// text, and CButton, the kind of control its two arrows are.
//
// Here the bar is its model: a range (minimum to maximum), a page, a step, a
// position, the ids of its two arrow buttons and their repeat timings.
// SetRange keeps the arrows' and the bar's look in step with whether there is
// anything to scroll. A bar reports a new position to its owner with one of
// the messages SCROLL_NOTIFY_FIRST .. SCROLL_NOTIFY_LAST, the position in the
// first parameter.
#pragma once

#include "game/platform/windows/Control.h"

extern const char* const CLASSID_CScrollCtl;
extern const char* const CLASSID_CButton;

// Style bits of the scroll bar. With SBS_AUTODISABLE or SBS_AUTOHIDE, SetRange
// disables the bar and its arrows (CS_DISABLED) while minimum equals maximum;
// with SBS_AUTOHIDE it also hides them then. SBS_EMPTYMARK is set on them
// unless the bar has SBS_NOEMPTYMARK. SBS_LINKED is given to the vertical bar
// of a multi-line edit control.
constexpr DWORD SBS_NOEMPTYMARK = 0x20000;
constexpr DWORD SBS_AUTODISABLE = 0x40000;
constexpr DWORD SBS_LINKED = 0x80000;
constexpr DWORD SBS_AUTOHIDE = 0x100000;
constexpr DWORD SBS_EMPTYMARK = 0x1000000;

// Position messages of a scroll bar to its owner (param1: the new position).
constexpr DWORD SCROLL_NOTIFY_FIRST = 0x23432301;
constexpr DWORD SCROLL_NOTIFY_LAST = 0x23432304;

// A push button of the window system: an id, a style and the repeat timings
// of a held press, given by its owner.
class CButton : public CControl {
public:
    CButton(CWindow* parent, const TRect* rect, DWORD style, DWORD id);

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Milliseconds before the first repeat and between repeats.
    void SetRepeat(DWORD delay, DWORD interval);
    DWORD GetRepeatDelay() const { return m_dwRepeatDelay; }
    DWORD GetRepeatInterval() const { return m_dwRepeatInterval; }

private:
    DWORD m_dwRepeatDelay = 0;
    DWORD m_dwRepeatInterval = 0;
};

class CScrollCtl : public CControl {
public:
    // The arrows are found by their ids (0: none) through Notify, so they may
    // be children of the bar or its siblings.
    CScrollCtl(CWindow* parent, const TRect* rect, DWORD style, DWORD id, DWORD firstArrowID,
               DWORD secondArrowID);

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // A maximum below the minimum becomes the minimum. Stores the four values
    // and sets the position (clamped). With SBS_AUTODISABLE or SBS_AUTOHIDE the
    // styles of the bar and of its two arrows follow the range (see above, with
    // `repaint`), and each arrow takes the bar's repeat timings.
    virtual void SetRange(int minimum, int maximum, int page, int step, int position, BOOL repaint);
    // Clamps the position to the range and stores it; repaints when asked.
    virtual void SetPos(int position, BOOL repaint);
    int GetPos() const { return m_nPos; }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }
    int GetPage() const { return m_nPage; }
    int GetStep() const { return m_nStep; }

    void SetRepeat(DWORD delay, DWORD interval);
    DWORD GetRepeatDelay() const { return m_dwRepeatDelay; }
    DWORD GetRepeatInterval() const { return m_dwRepeatInterval; }
    // The arrow with that id seen as a button, or null.
    CButton* FindArrow(DWORD id);

private:
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nPage = 10;
    int m_nStep = 1;
    int m_nPos = 0;
    DWORD m_dwArrowIDs[2];
    DWORD m_dwRepeatDelay = 500;
    DWORD m_dwRepeatInterval = 50;
};

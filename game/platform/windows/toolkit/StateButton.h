// CStateButton: a button drawn from a sprite sheet, one frame per visual state
// (normal, rollover, pressed, disabled). It tracks the mouse itself, holds the
// mouse capture while pressed, repeats while held when asked to, and posts its
// notifications to the parent with the control id and a user value.
#pragma once

#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"

#include <cstdint>

// Visual states (the state value of the control).
constexpr DWORD BTN_NORMAL = 0;
constexpr DWORD BTN_ROLLOVER = 1;
constexpr DWORD BTN_PRESSED = 2;
constexpr DWORD BTN_DISABLED = 3;
constexpr DWORD BTN_PRESSEDOUTSIDE = 4; // held down with the pointer off the button

// Style bits; each test requires all bits of its mask.
constexpr DWORD BS_NOTIFY = 0x1002;      // enter, leave, press and release notifications
constexpr DWORD BS_WHOLERECT = 0x1004;   // hit on the whole rectangle, no pixel test
constexpr DWORD BS_DBLCLKPRESS = 0x1008; // a double click counts as a press
constexpr DWORD BS_AUTOREPEAT = 0x1010;  // repeat the click while held

// Notifications, posted to the parent with (control id, user value).
constexpr DWORD BN_CLICKED = 1001;   // left release while pressed, and every left repeat
constexpr DWORD BN_DBLCLK = 1002;    // left double click
constexpr DWORD BN_ENTERED = 1003;   // BS_NOTIFY
constexpr DWORD BN_LEFT = 1004;      // BS_NOTIFY
constexpr DWORD BN_PRESSED = 1005;   // BS_NOTIFY
constexpr DWORD BN_RELEASED = 1006;  // BS_NOTIFY
constexpr DWORD BN_RCLICKED = 1007;  // right release while pressed, and every right repeat
constexpr DWORD BN_RDBLCLK = 1008;   // right double click
constexpr DWORD BN_RPRESSED = 1009;  // BS_NOTIFY
constexpr DWORD BN_RRELEASED = 1010; // BS_NOTIFY

// The frame letter of a column that shows no state.
constexpr BYTE BTN_NO_FRAME = 255;

class CStateButton : public CHelpCtl {
public:
    // `letters` names the state of each frame column ("NRSD", "NS" ...): at
    // most four characters of N, R, S, D; anything else shows no state.
    CStateButton(CWindow* parent, const TRect* rect, tagSpriteSheet* sheet, DWORD id, const char* letters,
                 DWORD style, DWORD userValue);

    // The frame of the state (column 0 when the state has none) of the
    // current row, then the highlight frame.
    void Paint(CDC* dc, const TRect* clip) override;
    // The window test, then the sheet's pixel under the point must differ from
    // the colour key (unless there is no sheet or key, or BS_WHOLERECT).
    BOOL HitTest(const TPoint* point) override;
    // Its own repeats (BN_CLICKED and BN_RCLICKED) and the help request.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // The state machine.
    void OnMouse(DWORD code, const TPoint* point) override;

    virtual void SetRow(int row, BOOL repaint);
    virtual DWORD GetRepeatDelay() const;
    virtual void SetRepeatDelay(DWORD ms);
    virtual DWORD GetRepeatInterval() const;
    virtual void SetRepeatInterval(DWORD ms);
    // The frame column of a state value, -1 when no column shows it.
    virtual int StateToFrame(DWORD state) const;

    tagSpriteSheet* GetSheet() const { return m_pSheet; }
    int GetRow() const { return m_row; }
    DWORD GetUserValue() const { return m_userValue; }

protected:
    // One button's press, release and double click, for the left (click
    // BN_CLICKED, press BN_PRESSED, release BN_RELEASED, double BN_DBLCLK)
    // and the right button.
    void Press(DWORD repeatMessage, DWORD pressNotification);
    void Release(DWORD clickNotification, DWORD releaseNotification);
    void DoubleClick(DWORD doubleNotification);
    void Notify(DWORD code);

    tagSpriteSheet* m_pSheet;
    DWORD m_repeatDelay = 1000;
    DWORD m_repeatInterval = 50;
    BYTE m_frameLetters[4];
    std::uint16_t m_row = 0;
    DWORD m_userValue;
    // The repeat of the button held down (left or right), which a pointer
    // coming back over the button resumes.
    DWORD m_repeatMessage = BN_CLICKED;
};

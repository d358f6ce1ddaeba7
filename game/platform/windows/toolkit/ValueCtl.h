// CValueCtl: an animation control. It shows the frames of one row of a sprite
// sheet one after another at a fixed delay, once, in a loop or back and forth,
// driven by messages it posts to itself on the desktop's queue. It can tell its
// parent when a single run has ended and report presses on itself.
#pragma once

#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"

#include <cstdint>

// Modes.
constexpr BYTE ANIM_ONCE = 1;
constexpr BYTE ANIM_LOOP = 2;
constexpr BYTE ANIM_PINGPONG = 3;

// Flag bit: tell the parent when a single run ends.
constexpr DWORD ANIM_NOTIFYEND = 0x1;

// Style bit: report left presses and releases to the parent.
constexpr DWORD VS_REPORTPRESS = 0x400;

constexpr DWORD VCM_STEP = 989898;     // posted to itself to advance
constexpr DWORD VCN_ENDED = 989899;    // sent to the parent (control id)
constexpr DWORD VCN_PRESSED = 989888;  // sent to the parent (control id, 0)
constexpr DWORD VCN_RELEASED = 989889; // sent to the parent (control id, 0)

class CValueCtl : public CHelpCtl {
public:
    CValueCtl(CWindow* parent, tagSpriteSheet* sheet, const TRect* rect, DWORD id, DWORD style);

    // The control's size of the sheet from the frame's top-left corner, then
    // the highlight frame.
    void Paint(CDC* dc, const TRect* clip) override;
    // Its steps and the help request.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Left presses and releases with VS_REPORTPRESS; nothing is passed on.
    void OnMouse(DWORD code, const TPoint* point) override;

    // Stores the four values and takes the first step at once.
    void Start(BYTE mode, DWORD delay, DWORD flags, std::int16_t direction);
    // Voids every pending message of the control, so no further step comes.
    void Stop();

    // The frame the next step shows, and the frame shown now.
    int GetFrame() const { return m_frame; }
    int GetShownFrame() const { return m_shownFrame; }
    void SetFrame(int frame) { m_frame = m_shownFrame = BYTE(frame); }
    int GetRow() const { return m_row; }
    void SetRow(int row) { m_row = BYTE(row); }
    int GetDirection() const { return m_direction; }
    // The last column of the sheet (0 without a sheet).
    int LastFrame() const;

private:
    void Step();

    std::int16_t m_direction = 1;
    BYTE m_mode = ANIM_LOOP;
    DWORD m_flags = 0;
    tagSpriteSheet* m_pSheet;
    BYTE m_frame = 0;
    BYTE m_row = 0;
    DWORD m_delay = 0;
    BYTE m_shownFrame = 0;
};

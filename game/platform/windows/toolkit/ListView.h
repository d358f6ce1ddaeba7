// CListView: the model of the toolkit's scroll bar. A position between 0 and a
// maximum, a page and a step, repeat timings, the mapping between the position
// and the pixel offset of a thumb on a track, and the notification of every
// position change to the parent.
#pragma once

#include "game/platform/windows/toolkit/HelpCtl.h"

#include <cstdint>

// Thumb states.
constexpr std::uint16_t THUMB_NORMAL = 0;
constexpr std::uint16_t THUMB_ROLLOVER = 1;
constexpr std::uint16_t THUMB_DRAGGED = 2;
constexpr std::uint16_t THUMB_DISABLED = 3;

// Notifications, posted to the parent while notify is set.
constexpr DWORD SBN_POSCHANGED = 0x8800;  // old position, new position
constexpr DWORD SBN_PAGEFORWARD = 0x8801; // the track was pressed after the thumb
constexpr DWORD SBN_PAGEBACK = 0x8802;    // the track was pressed before the thumb
constexpr DWORD SBN_THUMBSTATE = 0x8803;  // old thumb state, new thumb state
constexpr DWORD SBN_ENTERED = 0x8804;     // the pointer entered the bar or an arrow
constexpr DWORD SBN_LEFT = 0x8805;        // the pointer left the bar or an arrow
constexpr DWORD SBN_STEPBACK = 0x8806;    // first arrow clicked, or the back key
constexpr DWORD SBN_STEPFORWARD = 0x8807; // second arrow clicked, or the forward key

class CListView : public CHelpCtl {
public:
    CListView(CWindow* parent, const TRect* rect, DWORD style, DWORD id);

    // Clamps to 0 to maximum, stores, posts SBN_POSCHANGED (old, new) and
    // invalidates; returns the position.
    virtual DWORD SetPos(std::int64_t pos);
    virtual DWORD GetPos() const;
    virtual DWORD GetRepeatDelay() const;
    virtual void SetRepeat(DWORD delay, DWORD interval);
    virtual DWORD GetRepeatInterval() const;
    // Stores the maximum; a position beyond it moves back to it.
    virtual void SetMax(DWORD max);
    virtual DWORD GetMax() const;
    virtual void SetPage(DWORD page);
    virtual DWORD GetPage() const;
    virtual void SetStep(DWORD step);
    virtual DWORD GetStep() const;
    // Back by a page less one (to 0 when the position is below a page).
    virtual DWORD PageUp();
    // Forward by a page less one, at most to the maximum.
    virtual DWORD PageDown();
    // The thumb's leading edge: track start + track length x pos / maximum
    // (the track start with maximum 0); while dragged, where the pointer holds it.
    virtual int ThumbFromPos() const;
    // The position for a thumb pixel, clamped, stored (SetPos); returns the
    // thumb pixel of that position, so the thumb snaps to whole positions. A
    // track without length keeps the position.
    virtual int PosFromThumb(int pixel);
    // The pixel range of the thumb's leading edge; an end before the start
    // is taken as the start.
    virtual void SetTrack(int start, int end);
    // With 0 the bar posts nothing to its parent.
    virtual void SetNotify(DWORD notify);

    std::uint16_t GetThumbState() const { return m_thumbState; }
    int GetTrackStart() const { return m_trackStart; }
    int GetTrackEnd() const { return m_trackEnd; }
    DWORD GetNotify() const { return m_notify; }

protected:
    // Posts to the parent while notify is set.
    void NotifyParent(DWORD code, WPARAM first, LPARAM second);

    std::uint16_t m_thumbState = THUMB_NORMAL;
    DWORD m_pos = 0;
    DWORD m_max = 0;
    DWORD m_page = 20;
    DWORD m_step = 1;
    std::uint16_t m_trackSide = 0; // 1 before the thumb, 2 after it, while the track is held
    DWORD m_repeatInterval = 50;
    DWORD m_repeatDelay = 1500;
    std::int16_t m_dragOffset = 0; // the pointer's offset inside the thumb along the bar
    std::uint16_t m_trackStart = 0;
    std::uint16_t m_trackEnd = 0;
    DWORD m_notify = 1;
    // Where the pointer holds the thumb's leading edge while it is dragged.
    int m_dragPixel = 0;
};

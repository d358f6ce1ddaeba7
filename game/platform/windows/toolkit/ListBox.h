// CListBox: the toolkit's visible scroll bar over the CListView model. A track,
// a thumb drawn from a sprite sheet with its own states, and two arrow buttons
// at the ends; vertical unless the style has SBS_HORIZONTAL. The owner reads
// the position and scrolls its content; with SBS_NOTIFYONLY the bar only
// reports the arrow, key and track requests and leaves moving to the owner.
#pragma once

#include "game/platform/windows/toolkit/ListView.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"

class CStateButton;

// Style bits.
constexpr DWORD SBS_DRAWTRACK = 0x200;    // the track is filled and outlined
constexpr DWORD SBS_HORIZONTAL = 0x2000;  // arrows at the left and right ends
constexpr DWORD SBS_NOTIFYONLY = 0x4000;  // requests are reported, the position stays
constexpr DWORD SBS_HOVERNOTIFY = 0x8000; // hover and thumb-state notifications

// Where the arrows and the thumb sit across the bar.
constexpr DWORD SBA_FAR = 1;  // against the right or bottom edge
constexpr DWORD SBA_NEAR = 2; // against the left or top edge
constexpr DWORD SBA_CENTRE = 3;

// The bar posts itself this to repeat a held track press.
constexpr DWORD SBM_TRACKREPEAT = 0x8814;

class CListBox : public CListView {
public:
    // The arrows are state buttons (visible, notify, auto-repeat) from the two
    // arrow sheets, one arrow long each; a missing sheet gives no arrow. The
    // thumb letters give the thumb sheet's frame of each thumb state ("N",
    // "R", "S", "D" by column).
    CListBox(CWindow* parent, tagSpriteSheet* thumbSheet, tagSpriteSheet* firstArrowSheet,
             tagSpriteSheet* secondArrowSheet, const TRect* rect, DWORD style, DWORD id,
             const char* arrowLetters, const char* thumbLetters, DWORD alignment);
    // Deletes the arrows; frees the sheets when it owns them.
    ~CListBox() override;

    void SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) override;
    void Paint(CDC* dc, const TRect* clip) override;
    // The arrows' notifications, the track repeat and the help request.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Up and Down (Left and Right when horizontal) step back and forward.
    void OnKey(DWORD code, WORD high, WORD low) override;
    // Thumb hover and drag, track presses.
    void OnMouse(DWORD code, const TPoint* point) override;
    DWORD SetPos(std::int64_t pos) override;
    // Also gives both arrows the delay and interval.
    void SetRepeat(DWORD delay, DWORD interval) override;
    void SetMax(DWORD max) override;

    // Arrows disabled, thumb disabled when it has a "D" frame; input ignored.
    void Disable(BOOL repaint);
    void Enable(BOOL repaint);
    bool IsDisabled() const { return m_disabled != 0; }
    void SetKeyboardEnabled(bool enabled) { m_keyboard = enabled ? 1 : 0; }
    // The sheets are freed with the bar (with their images) when set.
    void SetOwnsSheets(bool owns) { m_ownsSheets = owns ? 1 : 0; }
    // A pixel value of the track's fill; -1: the colour nearest to grey.
    void SetTrackColour(DWORD colour) { m_trackColour = colour; }

    CStateButton* GetFirstArrow() const { return m_pFirstArrow; }
    CStateButton* GetSecondArrow() const { return m_pSecondArrow; }
    int GetCurrentFrame() const { return m_currentFrame; }
    // The thumb's rectangle in desktop coordinates.
    TRect GetThumbRect() const;
    // The track's rectangle (the thumb's whole range) in desktop coordinates.
    TRect GetTrackRect() const;

private:
    bool Horizontal() const { return HasStyle(SBS_HORIZONTAL); }
    // Along and across the bar, relative to its top-left corner.
    int Along(const TPoint& point) const;
    int ThumbLength() const { return Horizontal() ? m_thumbWidth : m_thumbHeight; }
    int ThumbThickness() const { return Horizontal() ? m_thumbHeight : m_thumbWidth; }
    int CrossOffset(int thickness) const;
    // Places the arrows, the thumb across the bar and the track.
    void Layout();
    void SetThumbState(std::uint16_t state);
    bool OverThumb(const TPoint& point) const;
    void Step(bool forward);
    // Pages towards the held side and posts its request; false once the
    // thumb has reached the pointer.
    bool PageTowardsPointer();
    void EndTrackPress();

    tagSpriteSheet* m_pThumbSheet;
    tagSpriteSheet* m_pFirstArrowSheet;
    tagSpriteSheet* m_pSecondArrowSheet;
    DWORD m_ownsSheets = 0;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    int m_arrowWidth = 0;
    int m_arrowHeight = 0;
    std::int16_t m_crossOffset = 0;
    BYTE m_thumbFrames[4];
    int m_lastFrame = 0;
    int m_currentFrame = 0;
    DWORD m_alignment;
    DWORD m_disabled = 0;
    DWORD m_keyboard = 1;
    DWORD m_trackColour = 0xFFFFFFFF;
    CStateButton* m_pFirstArrow = nullptr;
    CStateButton* m_pSecondArrow = nullptr;
    // The held track press: its number (so that repeats of an earlier press
    // are ignored) and where the pointer is along the bar.
    DWORD m_trackPress = 0;
    int m_trackPointer = 0;
};

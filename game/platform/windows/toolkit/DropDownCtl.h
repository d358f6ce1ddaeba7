// CDropDownCtl: the option selector. It chooses one entry of a fixed table of
// texts by stepping through it: a caption in the middle shows the current
// entry, an arrow button on each side steps back or forward, skipping entries
// that are switched off and wrapping around at the ends. A click on the
// control itself steps too (left forward, right back). Every step is posted
// to the parent as DDN_STEPPED (control id, new index).
#pragma once

#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"

#include <cstdint>

class CCaptionCtl;
class CImage;
class CStateButton;

constexpr DWORD DDN_STEPPED = 23413;
// Control ids of the two arrows.
constexpr DWORD DD_BACK_ID = 513;
constexpr DWORD DD_FORWARD_ID = 514;
// An entry: byte 0 the enabled flag, bytes 1 to 255 the text.
constexpr int DD_ENTRY_SIZE = 256;
constexpr int DD_MAX_ENTRIES = 255;

class CDropDownCtl : public CHelpCtl {
public:
    // `capacity` entry slots (at most 255), cleared; the arrows are state
    // buttons one frame in size at the two ends, vertically centred; the
    // caption between them shows the current entry in `textColour`.
    CDropDownCtl(CWindow* parent, const TRect* rect, tagSpriteSheet* backSheet, const char* backLetters,
                 tagSpriteSheet* forwardSheet, const char* forwardLetters, int capacity, CFont* font,
                 TColorRGB textColour, TColorRGB hoverColour, TColorRGB reservedColour,
                 TColorRGB normalColour, DWORD alignment, DWORD id, DWORD style);
    ~CDropDownCtl() override;

    // The window's SetRect, then the caption lays out again.
    void SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) override;
    // The background image centred, then the highlight frame.
    void Paint(CDC* dc, const TRect* clip) override;
    // The arrows' clicks and hover, and the help request.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Left release forward, right release back, hover on entering and leaving.
    void OnMouse(DWORD code, const TPoint* point) override;

    // The text from the string tables (section, key), cut to 255 characters.
    // Indices at or above the capacity are ignored.
    void SetEntryFromStrings(int index, const char* section, const char* key, bool enabled);
    void SetEntryText(int index, const char* text, bool enabled);
    void SetEntryEnabled(int index, bool enabled);
    // The first enabled entry becomes current; none: the caption stays empty.
    void SelectFirst();
    // Shows an enabled entry and makes it current; 0 (caption empty) for an
    // entry that is off or does not exist. No notification.
    int Select(int index);
    void Previous();
    void Next();
    void SetDisabled(bool disabled);
    bool IsDisabled() const { return m_disabled != 0; }
    // Not owned.
    void SetBackground(CImage* image, BOOL repaint);

    int GetCurrent() const { return m_current; }
    int GetCapacity() const { return m_capacity; }
    const char* GetEntryText(int index) const;
    bool IsEntryEnabled(int index) const;
    CCaptionCtl* GetCaption() const { return m_pCaption; }
    CStateButton* GetBackArrow() const { return m_pBack; }
    CStateButton* GetForwardArrow() const { return m_pForward; }
    bool IsHovered() const { return m_hover; }

private:
    BYTE* Entry(int index) const { return m_pEntries + std::size_t(index) * DD_ENTRY_SIZE; }
    void Show(int index);
    void ClearCaption();
    void Stepped();
    void SetHover(bool on);
    void LayoutCaption();

    BYTE m_disabled = 0;
    BYTE m_capacity;
    BYTE m_current = 0;
    BYTE* m_pEntries;
    CCaptionCtl* m_pCaption = nullptr;
    TColorRGB m_textColour;
    TColorRGB m_hoverColour;
    TColorRGB m_reservedColour;
    TColorRGB m_normalColour;
    CImage* m_pBackground = nullptr;
    CStateButton* m_pBack = nullptr;
    CStateButton* m_pForward = nullptr;
    bool m_hover = false;
    int m_frameWidth = 0;
};

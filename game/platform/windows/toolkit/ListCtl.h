// CListCtl: a vertical list of entries, each a line of text with an optional
// icon, its own height, font and selection state. The user points at entries
// (with an optional hover highlight), selects one by clicking and confirms
// one by double-clicking; an attached scroll bar scrolls the list by whole
// entries or by pixels.
#pragma once

#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/HelpCtl.h"

#include <cstdint>

class CImage;
class CListBox;

// Style bits.
constexpr DWORD LCS_FRAMED = 0x80;  // background and outline are drawn
constexpr DWORD LCS_HOVER = 0x800;  // the hover highlight follows the pointer
constexpr DWORD LCS_MULTIPLE = 0x8; // more than one entry may be selected

// Entry flags.
constexpr DWORD LCE_SELECTED = 1;
constexpr DWORD LCE_HOVERED = 2;

// Messages to the parent: (control id, entry).
constexpr DWORD LCN_ENTERED = 5001;
constexpr DWORD LCN_SELECTED = 5002;
constexpr DWORD LCN_DBLCLK = 5004;
constexpr DWORD LCN_DESELECTED = 5005;
// Sent to the list with an entry: toggles it as a click would.
constexpr DWORD LCM_TOGGLE = 9000;

// The text x or icon x that takes the list's default.
constexpr std::int16_t LC_DEFAULT_X = -1;
// The scroll unit whose bar positions count entries.
constexpr BYTE LC_UNIT_ENTRIES = 255;

struct tagListEntry {
    tagListEntry* next;
    const char* text; // not copied
    std::int16_t textX;
    CImage* icon; // owned
    std::int16_t iconX;
    std::int16_t height;
    DWORD value1;
    DWORD value2;
    DWORD flags;
    CFont* font; // null: the list's default
};

class CListCtl : public CHelpCtl {
public:
    CListCtl(CWindow* parent, const TRect* rect, DWORD id, DWORD style);
    // Deletes every entry with its icon.
    ~CListCtl() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The bar's position, the toggle message and the help request.
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnMouse(DWORD code, const TPoint* point) override;

    // Makes an entry (the icon is owned from now on) and links it after the
    // entry at max(index, 1) - 1, at the end when index passes it: a new
    // entry never goes in front of the first. Returns the entry.
    tagListEntry* AddEntry(int index, const char* text, int textX, CImage* icon, int iconX, DWORD flags,
                           DWORD value1, DWORD value2, CFont* font);
    int IndexOf(const tagListEntry* entry) const;
    tagListEntry* EntryAt(int index) const;
    // Nothing for an index past the end.
    void RemoveAt(int index);
    void ClearSelection();
    void AttachScrollBar(CListBox* bar);
    void UpdateScrollBar();
    tagListEntry* EntryFromPoint(const TPoint& point) const;
    // False when the entry is not shown.
    bool EntryRect(const tagListEntry* entry, TRect* rect) const;

    void SetScrollUnit(BYTE unit) { m_scrollUnit = unit; }
    void SetSpacing(int spacing) { m_spacing = std::uint16_t(spacing); }
    void SetDefaultX(int textX, int iconX);
    // Colours (TColorRGB); -1 looks the defaults up at the first paint. A
    // highlight fill of 0xFFFF shows no hover highlight.
    void SetColours(DWORD text, DWORD highlightText, DWORD highlightFill, DWORD background);

    int GetCount() const { return m_count; }
    tagListEntry* GetSelected() const { return m_pSelected; }
    tagListEntry* GetHovered() const { return m_pHovered; }
    tagListEntry* GetFirstVisible() const { return m_pFirstVisible; }
    DWORD GetPixelOffset() const { return m_pixelOffset; }
    CFont* GetDefaultFont() const { return m_pDefaultFont; }
    const TRect& GetListRect() const { return m_listRect; }

private:
    int EntryHeight(const tagListEntry* entry) const { return entry->height + m_spacing; }
    void RepaintEntry(const tagListEntry* entry);
    void Toggle(tagListEntry* entry, bool exclusive);
    void DeleteEntry(tagListEntry* entry);

    std::uint16_t m_spacing = 5;
    tagListEntry* m_pFirstVisible = nullptr;
    DWORD m_pixelOffset = 0;
    CListBox* m_pScrollBar = nullptr;
    TRect m_listRect;
    tagListEntry* m_pSelected = nullptr;
    tagListEntry* m_pHovered = nullptr;
    TRect m_hoverRect = {1, 1, 0, 0};
    tagListEntry* m_pFirst = nullptr;
    tagListEntry* m_pLast = nullptr;
    std::uint16_t m_count = 0;
    std::uint16_t m_defaultTextX = 0;
    std::uint16_t m_defaultIconX = 0;
    CFont* m_pDefaultFont = nullptr;
    DWORD m_textColour = 0xFFFFFFFF;
    DWORD m_highlightTextColour = 0xFFFFFFFF;
    DWORD m_highlightFillColour = 0xFFFFFFFF;
    DWORD m_backgroundColour = 0xFFFFFFFF;
    BYTE m_scrollUnit = 1;
    tagListEntry* m_pPressed = nullptr;
    DWORD m_lastMouseCode = 0;
};

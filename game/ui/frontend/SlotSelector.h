// The slot selector: the small pop-up with which the host of a network game
// says what a player row holds (open for a person, the computer, or closed).
// It reports the chosen row kind to its parent as kSlotSelectorChoice
// (control id, kind) and goes; a left press beside its list closes it
// without a choice.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Window.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"

class CImage;
class CListCtl;

// The entries, in the list's order: open 3, computer 1, closed 2.
constexpr int kSlotSelectorEntries = 3;
constexpr DWORD kSlotSelectorListId = 20000001;
// What the selector posts to itself to go once a choice or a press is done.
constexpr DWORD kSlotSelectorClose = 84534707;

class CSlotSelector : public CWindow, public CPanelledWindow {
public:
    // Over the whole of `parent` (so that a press beside the list closes it),
    // its picture at (x, y); the list only for the slot button's id.
    CSlotSelector(CWindow* parent, DWORD id, int x, int y);
    ~CSlotSelector() override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnMouse(DWORD code, const TPoint* point) override;

    // The picture, a field with a thin rim that the list stands in.
    std::vector<TScreenPanel> GetPanels() const override;

    CListCtl* GetList() const { return m_list; }
    DWORD GetControlId() const { return m_id; }

private:
    void Close();

    DWORD m_id;
    int m_x;
    int m_y;
    bool m_closing = false;
    CImage* m_image = nullptr;
    CListCtl* m_list = nullptr;
    char m_texts[kSlotSelectorEntries][64] = {};
};

// Opens the selector for the control `id` of `parent` at (x, y) (absolute
// coordinates); null without a parent.
CSlotSelector* OpenSlotSelector(CWindow* parent, DWORD id, int x, int y);
// The open selector, null when none.
CSlotSelector* GetSlotSelector();

// Beside the order buttons the HUD shows what is selected: COrdersList draws
// the picture, name, health and values of the selection and holds the three
// small buttons that page the order buttons and switch between orders and
// contents; COrdersItems shows, in the orders' grid, the units or items
// inside a container. The kingdom views (heroes, spies, items) are lists of
// the local kingdom's objects that the order buttons window shows as object
// buttons.
#pragma once

#include "compat/WinTypes.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/platform/windows/Window.h"

#include <cstdint>
#include <vector>

class COrdersFrame;
class CStateButton;
class CWVisualObject;
class ObjList;
struct tagSpriteSheet;

// The kingdom views.
constexpr int kOrdersViewHeroes = 0;
constexpr int kOrdersViewSpies = 1;
constexpr int kOrdersViewItems = 2;

// A new list of the kingdom's objects that pass the view's filter: heroes
// (named units), objects in which the kingdom has a spy, the items it owns.
// Null when none pass.
ObjList* BuildKingdomView(int view, std::uint8_t kingdom);

// The information area's rectangle in a HUD layout at a screen width.
TRect GetOrdersListRect(int layoutStyle, int screenWidth);

// What the main view tells the selection panel of its placements.
constexpr DWORD kPlacementStarted = 0x20001001;
constexpr DWORD kPlacementEnded = 0x20001002;
// The contents grid's rectangle: the order grid's, two pixels right and down.
TRect GetOrdersItemsRect(int layoutStyle, int screenWidth);

class COrdersList : public CWindow {
public:
    explicit COrdersList(CWindow* parent);
    ~COrdersList() override;

    // Takes the rectangle of the HUD layout and places the small buttons.
    void SetLayout();
    // Fills the information record from the selection; one object becomes
    // the panel's first target. Enables the toggle when the object holds
    // something the local kingdom may see.
    void SetSelection(ObjList* selection);
    // Shows one object alone (the pointer on a contents button).
    void ShowObject(CWVisualObject* object);
    // Enables (state 0) or disables (state 3) the two page buttons.
    void SetPageButtons(bool enabled);
    bool ArePageButtonsEnabled() const;
    bool IsToggleEnabled() const;
    // The name edit is not offered: renaming is not a command of the game.
    bool IsNameEditActive() const { return false; }
    CWVisualObject* GetContainer() const;
    const std::uint8_t* GetInfoRecord() const { return m_info; }
    std::uint32_t GetShownCount() const { return m_count; }
    CStateButton* GetButton(DWORD id) const;
    std::uint16_t GetHotkeyGroup() const { return m_hotkeyGroup; }

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;
    // The page and toggle commands (8001, 8002, 8003).
    void OnCommand(DWORD id);
    // Between the view's placement started and ended messages.
    bool IsPlacementPending() const { return m_placing; }

private:
    void PlaceButtons();
    void Fill(ObjList* selection);

    std::uint8_t m_info[kObjectInfoSize] = {};
    std::uint32_t m_count = 0;
    std::uint16_t m_containerHandle = 0;
    std::uint16_t m_shownHandle = 0;
    std::uint16_t m_hotkeyGroup = 0;
    tagSpriteSheet* m_sheets[3] = {};
    tagSpriteSheet* m_multiselect = nullptr;
    tagSpriteSheet* m_icons = nullptr;
    tagSpriteSheet* m_frames[2] = {};
    CStateButton* m_buttons[3] = {};
    bool m_placing = false;
};

class COrdersItems : public CWindow {
public:
    explicit COrdersItems(CWindow* parent);
    ~COrdersItems() override;

    void SetLayout();
    // One object button per object that the container holds, then page 0.
    void SetContents(CWVisualObject* container);
    // Shows the grid in place of the order buttons (mode bit 3).
    void ShowItems();
    void ShowPage(int page);
    int GetPage() const { return m_page; }
    int GetPageCount() const { return m_extraPages + 1; }
    std::size_t GetButtonCount() const { return m_buttons.size(); }
    CWVisualObject* GetButtonObject(std::size_t index) const;
    COrdersFrame* GetButtonFrame(std::size_t index) const;

    LRESULT OnMessage(tagWndMsg* msg) override;

private:
    struct TItemButton {
        int page = 0;
        COrdersFrame* frame = nullptr;
        std::uint16_t handle = 0;
    };
    void Clear();
    CWVisualObject* ObjectOf(DWORD id) const;
    void TakeOut(CWVisualObject* object);

    std::int16_t m_page = -1;
    std::int16_t m_extraPages = 0;
    std::vector<TItemButton> m_buttons;
    tagSpriteSheet* m_sheet = nullptr;
};

COrdersList* GetOrdersList();
COrdersItems* GetOrdersItems();

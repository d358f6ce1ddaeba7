// The orders panel: the block of square order buttons in the HUD. For the
// current selection it shows the orders that every selected object shares
// (with nothing selected, the kingdom-wide "ownership" orders), split into
// pages, and turns a click or a hotkey on a button into an order: an Exec
// Order command for the selection, the start of a building placement, a
// sub-menu, one of the kingdom views or one of the order dialogs.
//
// Three windows make up the panel and live for the whole game: the button
// grid (COrdersButtons, here), the selection information area with the page
// buttons (COrdersList) and the contents grid (COrdersItems); the grid makes
// the other two. The panel changes nothing of the game itself: every order
// goes out through the command issuers.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/StateButton.h"

#include <cstdint>
#include <string>
#include <vector>

class CFont;
class CWVisualObject;
class ObjList;
struct TObjectDef;
struct tagMenuDef;
struct tagMenuEntry;
struct tagOrderDef;
struct tagSpriteSheet;

// Private messages of an order button: start and stop blinking.
constexpr DWORD kOrdersBlinkStart = 15151515;
constexpr DWORD kOrdersBlinkStop = 15151516;
constexpr DWORD kOrdersBlinkMs = 400;

// Commands of the panel and of the information area's small buttons.
constexpr DWORD kOrdersPrevPage = 8001;
constexpr DWORD kOrdersToggle = 8002;
constexpr DWORD kOrdersNextPage = 8003;
constexpr DWORD kOrdersEscape = 27;
constexpr DWORD kOrdersTab = 9;
constexpr DWORD kFirstOrderButtonId = 9001;

// The panel's mode flags.
constexpr std::uint32_t kPanelOneSelected = 0x1;
constexpr std::uint32_t kPanelSeveralSelected = 0x2;
constexpr std::uint32_t kPanelMenuShown = 0x4;
constexpr std::uint32_t kPanelContentsShown = 0x8;

// Style of the panel's order buttons; a disabled button shows state 3.
constexpr DWORD kOrderButtonStyle = 0x120B;

constexpr int kMenuPathDepth = 10;
constexpr int kMenuNameSize = 256;
// Player colour indices from this one up draw no colour.
constexpr int kNoButtonColour = 9;
// The default frame of an order button.
constexpr char kOrderFrameImage[] = "IMAGES\\ORDERS\\frame1.bmp";
constexpr char kOrderIconSheet[] = "IMAGES\\ORDERS\\buttons.bmp";
constexpr char kObjectIconSheet[] = "IMAGES\\ICONS\\icons.bmp";

// The framed icon button of the panel, its views and its dialogs: the icon
// (a frame of a vertical sheet of 48 x 48 icons) in a player's colour, and a
// frame picture over it. It starts with blinking switched on: message
// 15151515 toggles its highlight and, while blinking is on, comes back after
// 400 ms; 15151516 switches blinking off and clears the highlight.
class COrdersFrame : public CStateButton {
public:
    // `colourIndex` picks a colour of the player setup table (9 and above:
    // none); `framePath` null takes the default frame; with `fit` the
    // rectangle takes the frame picture's size.
    COrdersFrame(CWindow* parent, const TRect* rect, tagSpriteSheet* sheet, int colourIndex,
                 std::uint16_t icon, DWORD id, const char* letters, DWORD style, void* userData,
                 const char* framePath, bool fit);
    // Frees the frame picture.
    ~COrdersFrame() override;

    void Paint(CDC* dc, const TRect* clip) override;
    BOOL HitTest(const TPoint* point) override;
    LRESULT OnMessage(tagWndMsg* msg) override;

    std::uint16_t GetIcon() const { return m_icon; }
    void* GetUserData() const { return m_userData; }
    bool IsBlinking() const { return m_blinking; }
    // Lit by the blink.
    bool IsLit() const { return m_blinkLit; }
    // Selected: shown highlighted until cleared.
    void SetSelected(bool on);
    bool IsSelected() const { return m_selected; }
    // Text colour of the count drawn over the button (the quest blink).
    void SetTextColour(TColorRGB colour) { m_textColour = colour; }
    TColorRGB GetTextColour() const { return m_textColour; }

private:
    tagSpriteSheet* m_frame = nullptr;
    int m_colourIndex;
    std::uint16_t m_icon;
    void* m_userData;
    bool m_blinking = true;
    bool m_blinkLit = false;
    bool m_selected = false;
    TColorRGB m_textColour;
};

// One shown menu entry (a copy of the definition's entry).
struct TPanelEntry {
    tagOrderDef* order = nullptr;
    char text[16] = {};
    std::uint8_t count = 0;
};

// One button of the grid.
struct tagOrderButton {
    std::uint16_t page = 0;
    COrdersFrame* frame = nullptr;
    const TPanelEntry* entry = nullptr; // null in the object views
    CWVisualObject* object = nullptr;   // the object views only
    std::uint16_t objectHandle = 0;
    const TObjectDef* classDef = nullptr; // the class the order's CLASSNAME names
};

// Grid geometry of a HUD layout at a screen width.
struct TOrdersGrid {
    std::uint8_t rows = 2;
    std::uint8_t columns = 4;
    std::int16_t gapX = 8;
    std::int16_t gapY = 3;
    TRect rect{0, 0, 0, 0};
    bool columnFirst = true; // cells fill down a column first (the bottom bar)
};
TOrdersGrid GetOrdersGrid(int layoutStyle, int screenWidth);
// The rectangle of a cell's button (origin + 3 to origin + 56 on both axes).
TRect GetOrdersCellRect(const TOrdersGrid& grid, int cell);
// The window of a grid: its rectangle, grown where the buttons of its last
// column or row reach beyond it (they lie up to three pixels past the
// rectangle's right and bottom), so that every button is whole inside the
// window that takes its clicks.
TRect GetOrdersWindowRect(const TOrdersGrid& grid);

class COrdersButtons : public CWindow {
public:
    // Makes the information area and the contents grid when they do not
    // exist, loads the two icon sheets and lays itself out for the HUD.
    explicit COrdersButtons(CWindow* parent);
    // Clears the panel, deletes the targets and the kingdom views, frees the
    // sheets and resets the mode flags and the blinking state.
    ~COrdersButtons() override;

    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;
    void OnMouse(DWORD code, const TPoint* point) override;
    void Paint(CDC* dc, const TRect* clip) override;
    void PaintOver(CDC* dc, const TRect* clip) override;

    // Sets the grid and the rectangle from the HUD layout and rebuilds.
    void SetOrdersGrid();
    // Shows a menu by name; "heroes", "spys" and "items" open the kingdom
    // views. A name that is not found leaves the panel empty.
    void ShowOrdersMenu(const char* name);
    // Shows the buttons of a page (-1 hides them all), each enabled when its
    // order can be given.
    void ShowOrdersPage(int page);
    // Shows the orders that the selection shares.
    void ShowSelectionOrders(ObjList* selection);
    // The dispatcher: what a click on an order's button does.
    void ExecuteOrderButton(const tagOrderDef* order);
    // A right-click on an order's button: a building takes one back (five
    // with Shift for "create").
    void CancelOrderButton(const tagOrderDef* order);
    // Clicks the button of a given command id as the player would.
    void ClickButton(DWORD id);
    // Shows the grid (clears the contents flag, sets the page buttons).
    void ShowGrid();

    const std::vector<tagOrderButton>& GetButtons() const { return m_buttons; }
    const std::vector<TPanelEntry>& GetEntries() const { return m_entries; }
    const char* GetMenuName() const { return m_menuName; }
    int GetPage() const { return m_page; }
    int GetPageCount() const { return m_extraPages + 1; }
    const TOrdersGrid& GetGrid() const { return m_grid; }
    const tagOrderButton* FindButton(const char* orderName) const;
    const tagOrderButton* GetSelectedButton() const;
    std::uint16_t GetHotkeyGroup() const { return m_hotkeyGroup; }
    const tagOrderDef* GetDefaultOrder() const { return m_defaultOrder; }
    ObjList* GetHeroesView() const { return m_views[0]; }
    ObjList* GetSpiesView() const { return m_views[1]; }
    ObjList* GetItemsView() const { return m_views[2]; }
    bool IsViewOpen() const;
    void SetSelectionSeen(std::uint32_t count) { m_selectionSeen = count; }
    std::uint32_t GetSelectionSeen() const { return m_selectionSeen; }
    // While set, showing the same orders again keeps the buttons.
    void SetRefreshOnly(bool on) { m_refreshOnly = on; }
    // The quest button's blink state, kept over rebuilds.
    void SetQuestButtonBlink(bool on);
    // Whether an order can be given now (its class available, its ENABLE
    // formula non-zero, the kingdom views not empty).
    bool CanGiveOrder(const tagOrderDef* order) const;
    // The hover text of an order's button.
    std::string OrderHint(const tagMenuEntry& entry) const;
    std::string OrderHint(const TPanelEntry& entry) const;

private:
    void ClearButtons();
    void BuildButtons();
    void RebuildOrRefresh(const std::vector<TPanelEntry>& before, bool wasView);
    void BuildObjectButtons(ObjList* list);
    void SetEntries(const tagMenuDef* menu);
    void SelectButton(tagOrderButton* button);
    void RegisterHotkeys();
    void RegisterCaptureKeys(const tagMenuDef* menu);
    void PushMenu();
    void IssueOrder(const tagOrderDef* order);
    void CycleTab();
    void StepOutOfContents();
    void OnButtonNotify(DWORD code, DWORD id);
    tagOrderButton* ButtonById(DWORD id);
    int ColourIndex() const;
    void OpenKingdomView(int view);

    TOrdersGrid m_grid;
    std::uint32_t m_selectionSeen = 0;
    std::uint8_t m_captureKeys = 0;
    char m_menuName[kMenuNameSize] = {};
    const tagOrderDef* m_defaultOrder = nullptr;
    std::vector<TPanelEntry> m_entries;
    std::vector<tagOrderButton> m_buttons;
    int m_selected = -1;
    std::uint16_t m_tabHandle = 0;
    std::int16_t m_page = -1;
    std::int16_t m_extraPages = 0;
    std::uint16_t m_hotkeyGroup = 0;
    tagSpriteSheet* m_orderSheet = nullptr;
    tagSpriteSheet* m_objectSheet = nullptr;
    ObjList* m_views[3] = {};
    int m_openView = -1;
    bool m_questBlink = false;
    bool m_refreshOnly = false;
};

// ---- The panel's state ----

// The panel's target objects (the Tab member, the container shown, the
// market of a trade); always there.
ObjList* GetOrdersTargets();
CWVisualObject* GetFirstOrdersTarget();
std::uint32_t& OrdersPanelMode();
COrdersButtons* GetOrdersButtons();
// The menu path stack: the menus that the orders opening a dialog or a
// sub-menu came from.
int GetMenuPathDepth();
const char* GetMenuPathEntry(int index);
bool PushMenuPath(const char* name);
bool PopMenuPath(char (&name)[kMenuNameSize]);
void ClearMenuPath();
// The global group of the capture-keys menus' hotkeys, 0 when none.
std::uint16_t GetMenuCaptureKeysGroup();

// Makes the panel on the game screen (or `parent`); deletes it again.
COrdersButtons* CreateOrdersPanel(CWindow* parent);
void DestroyOrdersPanel();

// Rebuilds the panel for a selection; nothing while no game runs or
// without a panel.
void UpdateOrdersPanel(ObjList* selection, bool reset);
// The order issued for the selection: Exec Order (Multi) with the order's
// name and no arguments.
void IssuePanelOrder(const tagOrderDef* order, std::uint32_t argument);
// Whether the panel was last built for exactly these objects.
bool OrdersPanelShowsSelection(ObjList* selection);
// Starts or stops the blinking of the "view_quests" button.
void SetQuestButtonBlink(bool on);
// Installs the panel's side of the order dialog entries.
void InstallOrdersPanelHooks();
void RemoveOrdersPanelHooks();

/*
 * Turns the selection, a named menu or a kingdom view into a paged grid of buttons, and turns
 * clicks and hot keys on them into game commands, placements, dialogs or further menus. One static
 * state record holds the targets, mode bits, menu path and captured keys that the window and the
 * free functions share. Data runs from the selection through an entry list to the button frames;
 * input runs back by button id or bound key to the order. Building leaves the new frames hidden,
 * so a page has to be shown afterwards. A reset drops the menu path and targets, while a refresh
 * keeps the open menu and page.
 */
#include "game/ui/ingame/OrdersPanel.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "game/ai/AiManager.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/Market.h"
#include "game/buildings/Tavern.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameUtilities.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/OrdersList.h"
#include "game/ui/ingame/Selection.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/Equations.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kIconSize = 48;
constexpr int kCellSize = 54;
constexpr std::uint32_t kTabMark = kObjBlink;
constexpr std::uint32_t kRelationAllied = 4;
// How many orders one click gives while Shift is held. Giving and cancelling a "create" order both
// use it, so a Shift click that asks for five is matched by a Shift right click that takes five
// back.
constexpr int kCreateRepeat = 5;
// The text colour of the quest button while it blinks.
constexpr TColorRGB kQuestBlinkColour = MakeColorRGB(255, 255, 128);

// The state is kept outside the window because the free functions and hooks must work while no
// panel exists; the quest blink, for instance, can be switched on before the window is made. The
// window's destructor puts the fields back to their empty values.
struct TPanelState {
    COrdersButtons* buttons = nullptr;
    // The order matters. The first target decides kingdom and civilisation for availability and
    // receives the orders; the last one is the container opened most recently, which is where
    // stepping out starts.
    ObjList targets;
    std::uint32_t mode = 0;
    char path[kMenuPathDepth][kMenuNameSize] = {};
    int pathCount = 0;
    // Zero means that no capture group is registered. It is set and cleared together with
    // captureMenu, and both belong to RegisterCaptureKeys and RemoveCaptureKeys.
    std::uint16_t captureGroup = 0;
    // The menu whose entries (and sub-menus') the capture group binds.
    const tagMenuDef* captureMenu = nullptr;
    bool questBlink = false;
    // The handles of the selection the panel was last built for.
    std::vector<std::uint16_t> shown;
};

TPanelState& Panel() {
    // A function-local static is built on first use, so code that runs before the panel exists
    // still finds a valid record.
    static TPanelState state;
    return state;
}

std::uint8_t LocalKingdom() {
    return GetGameSettings().localKingdom;
}

bool IsAction(const tagOrderDef& order, const char* action) {
    return strcasecmp(order.action, action) == 0;
}

bool IsNamed(const tagOrderDef& order, const char* name) {
    return strcasecmp(order.name, name) == 0;
}

std::string Text(const char* section, const char* key, const char* fallback) {
    // A string that is missing and one that is present but empty are treated alike: both give the
    // fallback, so a caller gets no blank label from the string table.
    const char* text = GetString(section, key, 0);
    return text && *text ? std::string(text) : std::string(fallback);
}

void SetHint(const char* text) {
    GetViewServices().SetHintText(text ? text : "", -1);
}

// The kingdom and civilisation that an order's availability is judged for:
// the first target's, else the local kingdom's.
void JudgedKingdom(std::uint8_t& kingdom, int& race) {
    if (CWVisualObject* target = GetFirstOrdersTarget()) {
        kingdom = target->kingdom;
        race = target->race;
        return;
    }
    // Without a target the local kingdom stands in. If it has no record the race falls back to 0,
    // so the caller's output values are set on each path.
    kingdom = LocalKingdom();
    const TKingdom* record = GetKingdom(kingdom);
    race = record ? record->race : 0;
}

// The AI level of the local kingdom: 0 none, 1 economy, 2 war, 3 both.
int LocalAiMode() {
    AiManager* manager = TheAiManager();
    const PlayerAi* ai = manager ? manager->GetAi(LocalKingdom()) : nullptr;
    // Masking with the two level bits keeps the result usable as an index into the four AI order
    // names in BuildButtons. No manager or no AI for the kingdom counts as level 0.
    return ai ? (ai->Level & (kAiLevelEconomy | kAiLevelWar)) : 0;
}

bool MenuHoldsOrder(const tagMenuDef* menu, const tagOrderDef* order) {
    if (!menu || !order)
        return false;
    // Orders match by pointer or by name without regard to case, so two menus that hold separate
    // definitions under one name still count as sharing the order. A null menu holds nothing,
    // which is how an object without a menu removes an order from a mixed selection.
    for (const tagMenuEntry* e = menu->first; e; e = e->next)
        if (e->order == order || (e->order && strcasecmp(e->order->name, order->name) == 0))
            return true;
    return false;
}

// Pass 0 gives the menu definition of the object, pass 1 its own menu. When both are the same menu
// the second pass gives null; otherwise ShowSelectionOrders would list its entries twice.
tagMenuDef* ObjectMenu(CWVisualObject& object, int pass) {
    tagMenuDef* first = object.GetObjectMenuDef();
    if (pass == 0)
        return first;
    tagMenuDef* second = object.GetOwnMenu();
    return second == first ? nullptr : second;
}

bool IsSummoningOrder(const tagOrderDef& order) {
    if (!IsAction(order, "spell"))
        return false;
    const int spell = GetUnitServices().FindSpell(order.params);
    return std::find(std::begin(kSummoningSpells), std::end(kSummoningSpells), spell) !=
           std::end(kSummoningSpells);
}

// The class an order places: PLACE when it names a class, else CLASSNAME.
std::uint16_t PlacedClass(const tagOrderDef& order) {
    // An empty PLACE field means that the order places nothing, even if CLASSNAME is filled, and 0
    // tells IssueOrder to send it as a plain command. CLASSNAME is consulted when PLACE has text
    // that names no class.
    if (!order.place[0])
        return 0;
    if (const WORD placed = GetClass(order.place))
        return placed;
    return order.className[0] ? GetClass(order.className) : 0;
}

bool HasHeroes(std::uint8_t kingdom);
bool HasItems(std::uint8_t kingdom);

LRESULT OnCaptureKey(DWORD message, DWORD keyCode, LPARAM argument);

COrdersButtons* Buttons() {
    return Panel().buttons;
}

} // namespace

// ---- The grid ----

TOrdersGrid GetOrdersGrid(int layoutStyle, int screenWidth) {
    TOrdersGrid grid;
    // The threshold picks between two fixed sets of coordinates, not a scaled one: from 1024
    // pixels the right column starts at x 892 instead of 668, and the bottom grid at y 633 instead
    // of 465. The left column is the same at both widths.
    const bool wide = screenWidth >= 1024;
    switch (layoutStyle) {
    case kHudStyleLeft:
        grid.rows = 4;
        grid.columns = 2;
        grid.gapX = 8;
        grid.gapY = 3;
        grid.rect = {16, 332, 131, 555};
        grid.columnFirst = false;
        break;
    case kHudStyleRight:
        grid.rows = 4;
        grid.columns = 2;
        grid.gapX = 8;
        grid.gapY = 3;
        grid.rect = wide ? TRect{892, 332, 1007, 555} : TRect{668, 332, 783, 555};
        grid.columnFirst = false;
        break;
    default:
        grid.rows = 2;
        grid.columns = 4;
        grid.gapX = 8;
        grid.gapY = 14;
        grid.rect = wide ? TRect{401, 633, 641, 755} : TRect{401, 465, 641, 587};
        grid.columnFirst = true;
        break;
    }
    return grid;
}

// Widens the layout's rectangle until the last cell fits, because a cell ends 56 pixels after its
// origin. For the left style, 2 columns with gap 8 give right = 16 + 62 + 56 = 134 instead of 131,
// and 4 rows with gap 3 give bottom = 332 + 171 + 56 = 559 instead of 555. The maximum means that
// it can grow but not shrink.
TRect GetOrdersWindowRect(const TOrdersGrid& grid) {
    TRect rect = grid.rect;
    const int columns = std::max(1, int(grid.columns)), rows = std::max(1, int(grid.rows));
    const int right = grid.rect.left + (columns - 1) * (54 + grid.gapX) + 56;
    const int bottom = grid.rect.top + (rows - 1) * (54 + grid.gapY) + 56;
    rect.right = std::int16_t(std::max<int>(rect.right, right));
    rect.bottom = std::int16_t(std::max<int>(rect.bottom, bottom));
    return rect;
}

// Takes a running cell number and wraps it to one page, so callers may pass an index from a later
// page. An empty grid gives cell 0 instead of dividing by zero. In the bottom layout at 1024, cell
// 5 fills by columns: column 5 / 2 = 2, row 5 % 2 = 1, origin 401 + 124 = 525 and 633 + 68 = 701,
// so the result is {528, 704, 581, 757}.
TRect GetOrdersCellRect(const TOrdersGrid& grid, int cell) {
    const int perPage = grid.rows * grid.columns;
    cell = perPage > 0 ? cell % perPage : 0;
    int column = 0, row = 0;
    if (grid.columnFirst) {
        column = cell / grid.rows;
        row = cell % grid.rows;
    } else {
        row = cell / grid.columns;
        column = cell % grid.columns;
    }
    const int x = grid.rect.left + column * (kCellSize + grid.gapX);
    const int y = grid.rect.top + row * (kCellSize + grid.gapY);
    // Rectangles include their right and bottom edges, so +3 to +56 is 54 pixels, the full cell
    // size. The offsets have to agree with the 56 used by GetOrdersWindowRect, or the last row and
    // column would stick out of the window.
    return TRect{static_cast<std::int16_t>(x + 3), static_cast<std::int16_t>(y + 3),
                 static_cast<std::int16_t>(x + 56), static_cast<std::int16_t>(y + 56)};
}

// ---- COrdersFrame ----

COrdersFrame::COrdersFrame(CWindow* parent, const TRect* rect, tagSpriteSheet* sheet, int colourIndex,
                           std::uint16_t icon, DWORD id, const char* letters, DWORD style, void* userData,
                           const char* framePath, bool fit)
    : CStateButton(parent, rect, sheet, id, letters, style, 0), m_colourIndex(colourIndex), m_icon(icon),
      m_userData(userData), m_textColour(kCaptionColour) {
    // Each button loads and owns its own frame sheet, whereas the icon sheet passed to the base
    // class is shared and belongs to the panel. That is why the destructor frees m_frame and
    // leaves the icons alone.
    m_frame =
        CreateSpriteSheet(nullptr, framePath ? framePath : kOrderFrameImage, 0, 0, 1, 1, SHEET_NO_KEY, false);
    if (m_frame && m_frame->image) {
        m_frame->frameWidth = static_cast<std::uint16_t>(m_frame->image->GetWidth());
        m_frame->frameHeight = static_cast<std::uint16_t>(m_frame->image->GetHeight());
        // With fit set, the button keeps its top left corner and takes the size of the frame
        // picture. The -1 is there because the edges are inclusive: a 54 pixel picture at left 10
        // ends at 63. If the picture did not load, the given rectangle stays.
        if (fit && rect) {
            TRect fitted = *rect;
            fitted.right = static_cast<std::int16_t>(fitted.left + m_frame->frameWidth - 1);
            fitted.bottom = static_cast<std::int16_t>(fitted.top + m_frame->frameHeight - 1);
            SetRect(&fitted, FALSE, FALSE);
        }
    }
    SetHighlightColour(0xFFFFFFFF);
}

COrdersFrame::~COrdersFrame() {
    // Pending work is cancelled before the frame sheet is freed, while the object is still whole.
    CancelPending();
    FreeSpriteSheet(m_frame, true);
}

void COrdersFrame::SetSelected(bool on) {
    // The early return spares a repaint when SelectButton sets the same value again on the buttons
    // that did not change.
    if (m_selected == on)
        return;
    m_selected = on;
    Invalidate(nullptr, TRUE);
}

void COrdersFrame::Paint(CDC* dc, const TRect*) {
    const bool disabled = m_state == BTN_DISABLED;
    const int shift = m_state == BTN_PRESSED ? 1 : 0;
    if (m_pSheet && m_pSheet->image) {
        CImage* icons = m_pSheet->image;
        const int rows = std::max(1, icons->GetHeight() / kIconSize);
        // The icon number comes from order or object definitions, so it is clamped to the rows
        // that the sheet has: number 70 in a sheet of 50 rows draws row 49 instead of reading past
        // the picture. The row count is at least 1, which keeps the clamp's bounds in order.
        const int row = std::clamp(static_cast<int>(m_icon), 0, rows - 1);
        // The player colour is set just for this draw and put back to 0 below, because the icon
        // image is shared by the other buttons, which may have a different colour or none. A
        // disabled button is drawn without it.
        icons->SetDrawMode(IMAGE_MODE_NORMAL, 0,
                           !disabled && m_colourIndex < kNoButtonColour ? GetPlayerSetupColour(m_colourIndex)
                                                                        : 0);
        const int width = Width();
        const int height = Height();
        // The 48 pixel icon is centred: in a 54 pixel button it starts (54 - 48) / 2 = 3 pixels
        // in. A button smaller than the icon starts at its own corner because negative offsets are
        // cut to 0. While pressed, the icon moves one pixel right and down, but the frame drawn
        // over it stays put.
        const int x = m_rect.left + std::max(0, (width - kIconSize) / 2) + shift;
        const int y = m_rect.top + std::max(0, (height - kIconSize) / 2) + shift;
        icons->Draw(dc, x, y, kIconSize, kIconSize, 0, row * kIconSize);
        icons->SetDrawMode(IMAGE_MODE_NORMAL, 0, 0);
    }
    if (m_frame && m_frame->image) {
        CImage* frame = m_frame->image;
        frame->Draw(dc, m_rect.left, m_rect.top, m_frame->frameWidth, m_frame->frameHeight, 0, 0);
    }
    if (disabled) {
        // Greyed: every other pixel of the button darkened, in a checker.
        const BYTE grey[3] = {48, 48, 48}; // blue, green, red
        DWORD pixel = 0;
        dc->ColorToPixel(grey, &pixel);
        for (int y = m_rect.top; y <= m_rect.bottom; ++y)
            dc->DrawLine(m_rect.left, y, m_rect.right, y, pixel, (y & 1) ? 0x5555 : 0xAAAA);
    } else if (m_blinkLit || m_selected) {
        // The highlight: a bright rim inside the frame.
        const BYTE rgb[3] = {96, 232, 255}; // blue, green, red: a warm yellow
        DWORD pixel = 0;
        dc->ColorToPixel(rgb, &pixel);
        TRect rim = m_rect;
        // Two nested outlines make the rim two pixels thick, each pass shrinking the rectangle by
        // one pixel on all four sides. Disabled wins over this branch, so a greyed button shows no
        // highlight even if it is selected.
        for (int i = 0; i < 2; ++i) {
            dc->DrawFrame(&rim, pixel, 0xFFFF);
            rim.left = static_cast<std::int16_t>(rim.left + 1);
            rim.top = static_cast<std::int16_t>(rim.top + 1);
            rim.right = static_cast<std::int16_t>(rim.right - 1);
            rim.bottom = static_cast<std::int16_t>(rim.bottom - 1);
        }
    }
}

BOOL COrdersFrame::HitTest(const TPoint* point) {
    // The whole square counts: the icon's transparent corners too.
    return CHelpCtl::HitTest(point);
}

LRESULT COrdersFrame::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case kOrdersBlinkStart:
        if (!m_blinking) {
            m_blinking = true;
            return 0;
        }
        m_blinkLit = !m_blinkLit;
        Invalidate(nullptr, TRUE);
        PostMessage(this, kOrdersBlinkStart, 0, 0, kOrdersBlinkMs);
        return 0;
    case kOrdersBlinkStop:
        m_blinking = false;
        if (m_blinkLit) {
            m_blinkLit = false;
            Invalidate(nullptr, TRUE);
        }
        return 0;
    default:
        return CStateButton::OnMessage(msg);
    }
}

// ---- The panel's state ----

ObjList* GetOrdersTargets() {
    return &Panel().targets;
}

CWVisualObject* GetFirstOrdersTarget() {
    ObjList::TNode* node = nullptr;
    return Panel().targets.First(node);
}

std::uint32_t& OrdersPanelMode() {
    return Panel().mode;
}

COrdersButtons* GetOrdersButtons() {
    return Panel().buttons;
}

int GetMenuPathDepth() {
    return Panel().pathCount;
}

const char* GetMenuPathEntry(int index) {
    TPanelState& s = Panel();
    return index >= 0 && index < s.pathCount ? s.path[index] : nullptr;
}

// Stores the menu to come back to, cut to kMenuNameSize - 1 characters. A full path refuses the
// push and leaves its entries as they are. A null name is stored as an empty one.
bool PushMenuPath(const char* name) {
    TPanelState& s = Panel();
    if (s.pathCount >= kMenuPathDepth)
        return false;
    std::snprintf(s.path[s.pathCount], kMenuNameSize, "%s", name ? name : "");
    ++s.pathCount;
    return true;
}

// Hands back the entry pushed last and removes it. With an empty path it returns false and leaves
// the buffer untouched, so the caller must test the result before reading the name. The whole
// fixed-size entry is copied, including its terminator.
bool PopMenuPath(char (&name)[kMenuNameSize]) {
    TPanelState& s = Panel();
    if (s.pathCount == 0)
        return false;
    --s.pathCount;
    std::memcpy(name, s.path[s.pathCount], kMenuNameSize);
    s.path[s.pathCount][0] = '\0';
    return true;
}

void ClearMenuPath() {
    TPanelState& s = Panel();
    s.pathCount = 0;
    for (auto& entry : s.path)
        entry[0] = '\0';
}

std::uint16_t GetMenuCaptureKeysGroup() {
    return Panel().captureGroup;
}

namespace {

void RemoveCaptureKeys() {
    TPanelState& s = Panel();
    if (s.captureGroup)
        RemoveHotkeyGroup(s.captureGroup);
    s.captureGroup = 0;
    s.captureMenu = nullptr;
}

// The menus a capture group binds: the menu, then its sub-menus in turn,
// each followed once, so that menus naming each other end.
std::vector<const tagMenuDef*> CaptureMenus(const tagMenuDef* root) {
    std::vector<const tagMenuDef*> menus;
    std::vector<const tagMenuDef*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        const tagMenuDef* m = pending.front();
        pending.erase(pending.begin());
        if (std::find(menus.begin(), menus.end(), m) != menus.end())
            continue;
        menus.push_back(m);
        for (const tagMenuEntry* e = m->first; e; e = e->next)
            if (e->order && e->order->submenu[0])
                if (const tagMenuDef* sub = FindMenuDef(e->order->submenu))
                    pending.push_back(sub);
    }
    return menus;
}

// The button of the panel as it is shown whose hot key is the key, or null.
const tagOrderButton* ButtonOfKey(const COrdersButtons& panel, DWORD keyCode) {
    // The buttons of a kingdom view stand for objects and have no entry, so no letter can belong
    // to them.
    if (panel.IsViewOpen())
        return nullptr;
    for (const tagOrderButton& b : panel.GetButtons()) {
        if (!b.entry || !b.frame)
            continue;
        // The text is copied and closed with a zero before it is parsed, so that an entry filling
        // its whole field cannot make the parser run on past it.
        char key[sizeof b.entry->text];
        std::memcpy(key, b.entry->text, sizeof key);
        key[sizeof key - 1] = '\0';
        if (HotkeyCodeOfText(key) == keyCode)
            return &b;
    }
    return nullptr;
}

// The marked object is found through the target list, so this has to run before ClearTargets. In
// the other order the list would already be empty and the object would keep its mark.
void ReleaseTabObject() {
    TPanelState& s = Panel();
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* o = s.targets.First(node); o; o = s.targets.Next(node))
        if (o->GetFlags() & kTabMark)
            o->ClearFlags(kTabMark);
}

void ClearTargets() {
    TPanelState& s = Panel();
    while (s.targets.GetCount() != 0)
        s.targets.PopFront();
}

// Handles are kept instead of pointers so that a remembered selection can be compared later even
// if its objects are gone. They follow the list's order, so the same objects in another order
// count as a different selection.
std::vector<std::uint16_t> Handles(ObjList* list) {
    std::vector<std::uint16_t> handles;
    if (!list)
        return handles;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* o = list->First(node); o; o = list->Next(node))
        handles.push_back(o->GetHandle());
    return handles;
}

bool HasHeroes(std::uint8_t kingdom) {
    // BuildKingdomView gives null when nothing passes the filter, so the pointer alone answers the
    // question. The list belongs to the caller and is deleted here. The whole list is built for
    // one yes or no, a cost to remember since CanGiveOrder runs each time a page is shown.
    ObjList* view = BuildKingdomView(kOrdersViewHeroes, kingdom);
    const bool any = view != nullptr;
    delete view;
    return any;
}

bool HasItems(std::uint8_t kingdom) {
    ObjList* view = BuildKingdomView(kOrdersViewItems, kingdom);
    const bool any = view != nullptr;
    delete view;
    return any;
}

// Handles a letter of the captured menus. With Ctrl or Alt down the key goes to the next group;
// otherwise the release of the key counts and other messages are ignored. The argument is the
// order pointer that RegisterCaptureKeys bound. If the order can be given, its menu is opened when
// it is not the one shown, and the button is then clicked as with the mouse.
LRESULT OnCaptureKey(DWORD message, DWORD keyCode, LPARAM argument) {
    const std::uint16_t group = Panel().captureGroup;
    if (IsKeyDown(VK_CONTROL) || IsKeyDown(VK_MENU)) {
        if (const std::uint16_t next = NextHotkeyGroup(keyCode, group))
            return DispatchHotkey(message, keyCode, next);
        return 0;
    }
    COrdersButtons* panel = Buttons();
    const auto* order = reinterpret_cast<const tagOrderDef*>(argument);
    if (message != WMSG_KEYUP || !panel || !order)
        return 0;
    // The letter of a button the player sees is that button's, whichever
    // of the captured menus bound the letter first.
    if (const tagOrderButton* shown = ButtonOfKey(*panel, keyCode)) {
        // The click goes by control id, not by the button pointer, since executing an order may
        // open another menu and destroy the buttons.
        panel->ClickButton(shown->frame->GetControlID());
        return 0;
    }
    if (!panel->CanGiveOrder(order))
        return 0;
    // The menu that holds the order is one of those the keys were bound
    // from (the menu shown, or one of its sub-menus), never another
    // civilisation's menu that lists the same order.
    const tagMenuDef* menu = nullptr;
    for (const tagMenuDef* m : CaptureMenus(Panel().captureMenu))
        if (MenuHoldsOrder(m, order)) {
            menu = m;
            break;
        }
    if (!menu)
        return 0;
    if (strcasecmp(panel->GetMenuName(), menu->name) != 0) {
        panel->ShowOrdersMenu(menu->name);
        panel->ShowOrdersPage(0);
    }
    OrdersPanelMode() |= kPanelMenuShown;
    // The button is looked up after the menu change, because the earlier buttons are gone by then.
    // It may lie on a later page than the one just shown; ClickButton turns to that page itself.
    if (const tagOrderButton* button = panel->FindButton(order->name))
        panel->ClickButton(button->frame->GetControlID());
    return 0;
}

} // namespace

// ---- COrdersButtons ----

COrdersButtons::COrdersButtons(CWindow* parent) : CWindow(parent, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    // Registering itself first lets the code called from here on reach the panel through
    // GetOrdersButtons.
    Panel().buttons = this;
    m_orderSheet =
        CreateSpriteSheet(nullptr, kOrderIconSheet, kIconSize, kIconSize, 1, 1, SHEET_NO_KEY, false);
    m_objectSheet =
        CreateSpriteSheet(nullptr, kObjectIconSheet, kIconSize, kIconSize, 1, 1, SHEET_NO_KEY, false);
    // The sheets are created with a row count of 1; the true number follows from the loaded
    // picture's height, so a picture 2400 pixels high has 2400 / 48 = 50 icons. A picture that did
    // not load leaves its sheet as created.
    for (tagSpriteSheet* sheet : {m_orderSheet, m_objectSheet})
        if (sheet && sheet->image)
            sheet->rows = static_cast<std::uint16_t>(std::max(1, sheet->image->GetHeight() / kIconSize));
    // The information area and the contents grid are separate windows under the same parent. They
    // are made when absent and kept when the button window alone is replaced, and they must exist
    // before SetOrdersGrid, which lays them out too.
    if (!GetOrdersList())
        new COrdersList(parent);
    if (!GetOrdersItems())
        new COrdersItems(parent);
    SetOrdersGrid();
}

COrdersButtons::~COrdersButtons() {
    // The buttons go before the icon sheets because they draw from them. The Tab mark likewise
    // goes before the target list through which it is found.
    ClearButtons();
    RemoveHotkeyGroup(m_hotkeyGroup);
    m_hotkeyGroup = 0;
    RemoveCaptureKeys();
    ReleaseTabObject();
    ClearTargets();
    for (ObjList*& view : m_views) {
        delete view;
        view = nullptr;
    }
    FreeSpriteSheet(m_orderSheet, true);
    FreeSpriteSheet(m_objectSheet, true);
    TPanelState& s = Panel();
    s.mode = 0;
    s.questBlink = false;
    s.shown.clear();
    ClearMenuPath();
    // The shared pointer is cleared just when it still names this window, so that destroying an
    // older panel cannot unhook a newer one.
    if (s.buttons == this)
        s.buttons = nullptr;
}

void COrdersButtons::SetOrdersGrid() {
    const CDesktop* desktop = GetDesktop();
    // The desktop's edges are inclusive, so a right edge of 1023 with left 0 gives 1024. Without
    // the +1 that screen would fall below the wide threshold in GetOrdersGrid. With no desktop
    // yet, 800 is assumed.
    const int width = desktop ? desktop->Rect().right - desktop->Rect().left + 1 : 800;
    m_grid = GetOrdersGrid(GetHudLayout().style, width);
    const TRect window = GetOrdersWindowRect(m_grid);
    SetRect(&window, TRUE, FALSE);
    if (COrdersList* list = GetOrdersList())
        list->SetLayout();
    if (COrdersItems* items = GetOrdersItems())
        items->SetLayout();
    // Buttons keep the rectangles they were made with, so a new grid means building them again
    // from the entries or from the open view's list. The page is read beforehand and shown again;
    // if the new build has fewer pages, ShowOrdersPage clamps it.
    if (!m_entries.empty() || m_openView >= 0) {
        const int page = m_page;
        if (m_openView >= 0)
            BuildObjectButtons(m_views[m_openView]);
        else
            BuildButtons();
        ShowOrdersPage(page < 0 ? 0 : page);
    }
}

// The panel owns its frames through these records, so deleting here ends each one exactly once.
// Pointers from FindButton or ButtonById are invalid afterwards. m_page is left alone, which lets
// a rebuild return to the page the player was on.
void COrdersButtons::ClearButtons() {
    for (tagOrderButton& b : m_buttons)
        delete b.frame;
    m_buttons.clear();
    m_selected = -1;
    m_extraPages = 0;
    Invalidate(nullptr, FALSE);
}

int COrdersButtons::ColourIndex() const {
    if (CWVisualObject* target = GetFirstOrdersTarget())
        return target->kingdom;
    return LocalKingdom();
}

bool COrdersButtons::IsViewOpen() const {
    return m_openView >= 0;
}

// Replaces the entries with those of one menu and closes any kingdom view. A null menu leaves an
// empty list with no default order and no captured keys. Entries without an order are dropped, so
// an entry's index may differ from its position in the menu. Existing buttons still point at the
// old entries until RebuildOrRefresh runs.
void COrdersButtons::SetEntries(const tagMenuDef* menu) {
    m_entries.clear();
    m_openView = -1;
    m_captureKeys = menu ? menu->captureKeys : 0;
    m_defaultOrder = menu ? menu->defaultOrder : nullptr;
    if (!menu)
        return;
    for (const tagMenuEntry* e = menu->first; e; e = e->next) {
        if (!e->order)
            continue;
        TPanelEntry entry;
        entry.order = e->order;
        std::memcpy(entry.text, e->text, sizeof entry.text);
        entry.text[sizeof entry.text - 1] = '\0';
        m_entries.push_back(entry);
    }
}

void COrdersButtons::RegisterHotkeys() {
    // The old group is removed first, so letters of the previous menu cannot fire against the new
    // buttons.
    RemoveHotkeyGroup(m_hotkeyGroup);
    m_hotkeyGroup = AddHotkeyGroup(this);
    // The control keys are bound with argument 0, while order letters carry their entry index plus
    // one. OnKey relies on that difference to tell a letter from a key that has no button. Shift
    // is bound just when there is a default order, and Tab just when something is selected.
    BindHotkey(m_hotkeyGroup, VK_ESCAPE, 0, 0, 0);
    if (m_defaultOrder)
        BindHotkey(m_hotkeyGroup, VK_SHIFT, 0, 0, 0);
    if (OrdersPanelMode() != 0)
        BindHotkey(m_hotkeyGroup, VK_TAB, 0, 0, 0);
}

// Makes one frame per entry, so that entry i, button i and id kFirstOrderButtonId + i belong
// together; clicks, hints and hot keys depend on this. With 8 cells per page, 10 entries put 0 to
// 7 on page 0 and 8 and 9 on page 1, and m_extraPages becomes 1. All frames start hidden.
void COrdersButtons::BuildButtons() {
    ClearButtons();
    RegisterHotkeys();
    const int perPage = std::max(1, m_grid.rows * m_grid.columns);
    const int aiMode = LocalAiMode();
    static const char* const kAiOrders[] = {"set_ai_none", "set_ai_eco", "set_ai_war", "set_ai_full"};
    int cell = 0;
    int page = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const TPanelEntry& entry = m_entries[i];
        if (cell == perPage) {
            ++m_extraPages;
            ++page;
            cell = 0;
        }
        const TRect rect = GetOrdersCellRect(m_grid, cell);
        auto* frame = new COrdersFrame(
            this, &rect, m_orderSheet, ColourIndex(), static_cast<std::uint16_t>(entry.order->image),
            kFirstOrderButtonId + DWORD(i), "N", kOrderButtonStyle, nullptr, nullptr, false);
        // ModifyStyle takes the bits to add first and the bits to remove second, so this hides the
        // frame. ShowOrdersPage uses the reverse form to reveal the frames of its page.
        frame->ModifyStyle(0, WS_VISIBLE, FALSE);
        frame->SetHelpKey(entry.order->name);
        tagOrderButton button;
        button.page = static_cast<std::uint16_t>(page);
        button.frame = frame;
        button.classDef =
            entry.order->className[0] ? FindObjectDef(entry.order->className, LocalKingdom()) : nullptr;
        m_buttons.push_back(button);
        // The order that matches the present AI level is highlighted: level 2, war, picks
        // "set_ai_war". The default order is checked later in the same pass, so on one entry or a
        // later one it takes the highlight over.
        if (IsNamed(*entry.order, kAiOrders[aiMode & 3]))
            m_selected = static_cast<int>(i);
        if (IsNamed(*entry.order, "view_quests") && Panel().questBlink) {
            frame->SetTextColour(kQuestBlinkColour);
            PostMessage(frame, kOrdersBlinkStart, 0, 0, 0);
        }
        if (m_defaultOrder && entry.order == m_defaultOrder)
            m_selected = static_cast<int>(i);
        char key[sizeof entry.text];
        std::memcpy(key, entry.text, sizeof key);
        if (const DWORD code = HotkeyCodeOfText(key))
            BindHotkey(m_hotkeyGroup, code, 0, LPARAM(i + 1), 0);
        ++cell;
    }
    // The buttons point into the entry list, which no longer changes.
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i].entry = &m_entries[i];
    if (m_selected >= 0)
        m_buttons[std::size_t(m_selected)].frame->SetSelected(true);
    // A menu with the capture flag binds its own keys. One without it leaves the captured keys
    // alone if it is among the menus they came from, so entering a sub-menu keeps the letters
    // working.
    if (m_captureKeys) {
        RegisterCaptureKeys(FindMenuDef(m_menuName));
    } else if (Panel().captureGroup) {
        // A menu that is none of the captured ones (a building busy with a
        // research shows only Stop) takes the captured letters with it: a
        // key gives no order that the panel does not offer.
        const std::vector<const tagMenuDef*> captured = CaptureMenus(Panel().captureMenu);
        if (std::find(captured.begin(), captured.end(), FindMenuDef(m_menuName)) == captured.end())
            RemoveCaptureKeys();
    }
    if (COrdersList* list = GetOrdersList())
        list->SetPageButtons(m_extraPages > 0);
}

void COrdersButtons::RegisterCaptureKeys(const tagMenuDef* menu) {
    if (!menu)
        return;
    TPanelState& s = Panel();
    // Another menu's keys never stay bound beside this one's: a letter means
    // what the menu shown now (or one of its sub-menus) gives it.
    if (s.captureGroup && s.captureMenu != menu)
        RemoveCaptureKeys();
    if (!s.captureGroup)
        s.captureGroup = AddHotkeyFunc(OnCaptureKey);
    s.captureMenu = menu;
    for (const tagMenuDef* m : CaptureMenus(menu)) {
        for (const tagMenuEntry* e = m->first; e; e = e->next) {
            if (!e->order)
                continue;
            char key[sizeof e->text];
            std::memcpy(key, e->text, sizeof key);
            key[sizeof key - 1] = '\0';
            const DWORD code = HotkeyCodeOfText(key);
            // The first binding of a letter wins. Since CaptureMenus lists the shown menu before
            // its sub-menus, the letter of a visible entry beats the same letter further down. The
            // test also makes a repeated call for the same menu harmless: the group is kept and
            // nothing is bound twice.
            if (code && !FindHotkeyBinding(code, s.captureGroup))
                BindHotkey(s.captureGroup, code, 0, reinterpret_cast<LPARAM>(e->order), 0);
        }
    }
}

// The counterpart of BuildButtons for a list of objects. Pages are counted the same way, but each
// frame takes the colour of its own object's kingdom, and no letters are bound. A null list gives
// an empty grid.
void COrdersButtons::BuildObjectButtons(ObjList* list) {
    ClearButtons();
    RegisterHotkeys();
    const int perPage = std::max(1, m_grid.rows * m_grid.columns);
    int cell = 0;
    int page = 0;
    DWORD id = kFirstOrderButtonId;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* o = list ? list->First(node) : nullptr; o; o = list->Next(node)) {
        if (cell == perPage) {
            ++m_extraPages;
            ++page;
            cell = 0;
        }
        const TRect rect = GetOrdersCellRect(m_grid, cell);
        const tagIconDef* icon = o->GetIcon();
        auto* frame = new COrdersFrame(this, &rect, m_objectSheet, o->kingdom,
                                       static_cast<std::uint16_t>(icon ? icon->index : 0), id++, "N",
                                       kOrderButtonStyle, o, nullptr, false);
        frame->ModifyStyle(0, WS_VISIBLE, FALSE);
        tagOrderButton button;
        button.page = static_cast<std::uint16_t>(page);
        button.frame = frame;
        button.object = o;
        // The handle is kept beside the pointer so that a click can check that the object still
        // exists before using it. The list and the buttons may outlive the object.
        button.objectHandle = o->GetHandle();
        m_buttons.push_back(button);
        ++cell;
    }
    if (COrdersList* list2 = GetOrdersList())
        list2->SetPageButtons(m_extraPages > 0);
}

// Fills the panel from a menu name; three names are reserved for the kingdom views and take
// another path. A name that matches no menu leaves the panel without entries. Apart from the
// views, the caller has to show a page afterwards, because newly made frames are hidden.
void COrdersButtons::ShowOrdersMenu(const char* name) {
    if (!name)
        return;
    if (strcasecmp(name, "heroes") == 0) {
        OpenKingdomView(kOrdersViewHeroes);
        return;
    }
    if (strcasecmp(name, "spys") == 0) {
        OpenKingdomView(kOrdersViewSpies);
        return;
    }
    if (strcasecmp(name, "items") == 0) {
        OpenKingdomView(kOrdersViewItems);
        return;
    }
    // A caller may pass m_menuName itself. Printing a buffer into itself is undefined, so the copy
    // is skipped when both are the same address.
    if (name != m_menuName)
        std::snprintf(m_menuName, sizeof m_menuName, "%s", name);
    // The old entries and the view flag have to be saved before SetEntries overwrites them;
    // RebuildOrRefresh compares against them.
    const std::vector<TPanelEntry> before = m_entries;
    const bool wasView = m_openView >= 0;
    const tagMenuDef* menu = FindMenuDef(m_menuName);
    SetEntries(menu);
    RebuildOrRefresh(before, wasView);
}

void COrdersButtons::RebuildOrRefresh(const std::vector<TPanelEntry>& before, bool wasView) {
    // A refresh of the same orders keeps the buttons (a button held down
    // stays pressed); only the counts change.
    bool same = m_refreshOnly && !wasView && before.size() == m_entries.size() &&
                m_buttons.size() == m_entries.size();
    for (std::size_t i = 0; same && i < before.size(); ++i)
        same = before[i].order == m_entries[i].order && std::strcmp(before[i].text, m_entries[i].text) == 0;
    if (!same) {
        BuildButtons();
        return;
    }
    // Even when the orders are equal, the entry vector was refilled and may have moved, so each
    // button is pointed at its new entry.
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i].entry = &m_entries[i];
    Invalidate(nullptr, TRUE);
}

// The previous list of this view is deleted and built anew, so reopening shows the kingdom as it
// is now. The view's name goes into m_menuName, which lets a refresh reopen it and PushMenu record
// it. Clearing the entries keeps order lookups from matching object buttons.
void COrdersButtons::OpenKingdomView(int view) {
    static const char* const kViewNames[] = {"heroes", "spys", "items"};
    delete m_views[view];
    m_views[view] = BuildKingdomView(view, LocalKingdom());
    std::snprintf(m_menuName, sizeof m_menuName, "%s", kViewNames[view]);
    m_entries.clear();
    m_defaultOrder = nullptr;
    m_captureKeys = 0;
    m_openView = view;
    BuildObjectButtons(m_views[view]);
    ShowOrdersPage(0);
}

// Builds the orders that the whole selection has in common. The first object's menus give the
// order of the entries, and each entry stays if the same pass of each other object holds it: with
// a, b, c on the first and b, c, d on the second, b and c remain. An empty selection shows the
// kingdom's own menu instead. The caller shows a page afterwards.
void COrdersButtons::ShowSelectionOrders(ObjList* selection) {
    const std::vector<TPanelEntry> before = m_entries;
    const bool wasView = m_openView >= 0;
    m_openView = -1;
    ObjList::TNode* node = nullptr;
    CWVisualObject* first = selection ? selection->First(node) : nullptr;
    if (!first) {
        ShowOrdersMenu(IsAiAssistAvailable() ? "ownership_ai" : "ownership");
        return;
    }
    std::vector<CWVisualObject*> objects;
    for (CWVisualObject* o = first; o; o = selection->Next(node))
        objects.push_back(o);
    const bool several = objects.size() > 1;
    const tagMenuDef* firstMenu = ObjectMenu(*first, 0);
    std::snprintf(m_menuName, sizeof m_menuName, "%s", firstMenu ? firstMenu->name : "");
    m_captureKeys = firstMenu ? firstMenu->captureKeys : 0;
    m_defaultOrder = nullptr;
    m_entries.clear();
    for (int pass = 0; pass < 2; ++pass) {
        const tagMenuDef* menu = ObjectMenu(*first, pass);
        if (!menu)
            continue;
        for (const tagMenuEntry* e = menu->first; e; e = e->next) {
            tagOrderDef* order = e->order;
            if (!order)
                continue;
            // Trading is dropped as soon as more than one object is selected, even if all of them
            // offer it.
            if (several && IsAction(*order, "trade"))
                continue;
            bool shared = true;
            for (std::size_t i = 1; i < objects.size() && shared; ++i)
                shared = MenuHoldsOrder(ObjectMenu(*objects[i], pass), order);
            if (!shared)
                continue;
            // Availability is checked for the object menu alone. An order with a class is judged
            // by that class and the first object's race, and stays if the class is unknown; one
            // without a class is judged by the first object's kingdom. Unavailable orders get no
            // button, in contrast to those failing CanGiveOrder, which are shown greyed.
            if (pass == 0) {
                if (order->className[0]) {
                    const TObjectDef* def = FindObjectDef(order->className, first->kingdom);
                    if (def && !IsAvail(def, first->race))
                        continue;
                } else if (!IsAvail(order, first->kingdom)) {
                    continue;
                }
            }
            TPanelEntry entry;
            entry.order = order;
            std::memcpy(entry.text, e->text, sizeof entry.text);
            entry.text[sizeof entry.text - 1] = '\0';
            // The first object answers the query by filling in the count, which PaintOver later
            // draws on the button.
            TQueryOrderCount count;
            count.order = order;
            first->Query(kQueryOrderCount, reinterpret_cast<std::uintptr_t>(&count));
            entry.count = count.count;
            m_entries.push_back(entry);
        }
    }
    // Objects of a kingdom allied with the local one offer the spy orders.
    bool oneKingdom = true;
    for (CWVisualObject* o : objects)
        oneKingdom = oneKingdom && o->kingdom == first->kingdom;
    if (oneKingdom && first->kingdom != 0 && first->kingdom != LocalKingdom() &&
        TestDiplomacy(first->kingdom, LocalKingdom(), kRelationAllied))
        if (const tagMenuDef* spy = FindMenuDef("spy_add"))
            for (const tagMenuEntry* e = spy->first; e; e = e->next) {
                if (!e->order)
                    continue;
                TPanelEntry entry;
                entry.order = e->order;
                std::memcpy(entry.text, e->text, sizeof entry.text);
                entry.text[sizeof entry.text - 1] = '\0';
                m_entries.push_back(entry);
            }
    // The Shift order survives if the first menu of each selected object names the very same
    // definition. It may still be absent from the entries after filtering; OnKey looks for its
    // button and does nothing when there is none.
    if (firstMenu && firstMenu->defaultOrder) {
        bool shared = true;
        for (CWVisualObject* o : objects) {
            const tagMenuDef* menu = ObjectMenu(*o, 0);
            shared = shared && menu && menu->defaultOrder == firstMenu->defaultOrder;
        }
        if (shared)
            m_defaultOrder = firstMenu->defaultOrder;
    }
    RebuildOrRefresh(before, wasView);
}

// Decides whether a button is live or greyed. A class must be enabled for the judged race, and an
// enabling formula must not evaluate to 0; a class or formula that cannot be found does not block
// the order. The result depends on the first target, so the targets have to be set before a page
// is shown.
bool COrdersButtons::CanGiveOrder(const tagOrderDef* order) const {
    if (!order)
        return false;
    std::uint8_t kingdom = 0;
    int race = 0;
    JudgedKingdom(kingdom, race);
    if (order->className[0]) {
        const TObjectDef* def = FindObjectDef(order->className, kingdom);
        if (def && !IsEnabled(def, race))
            return false;
    }
    if (order->enable[0]) {
        if (const TEquation* formula = FindEquation(order->enable)) {
            std::int32_t value = 0;
            EvaluateEquation(formula, &value);
            if (value == 0)
                return false;
        }
    }
    // With no target the panel shows the kingdom's own orders, and a view that would open empty is
    // greyed.
    if (!GetFirstOrdersTarget()) {
        const std::uint8_t local = LocalKingdom();
        if (IsNamed(*order, "view_heroes"))
            return HasHeroes(local);
        if (IsNamed(*order, "view_spys")) {
            const TKingdom* record = GetKingdom(local);
            return record && record->spyCount != 0;
        }
        if (IsNamed(*order, "view_items"))
            return HasItems(local);
    }
    return true;
}

// Shows one page, hides the frames of the others and brings the enabled states up to date. A
// negative page hides the lot and is remembered as -1, which callers turn into page 0 when they
// show the grid again. Too high a page is clamped, as when a view has shrunk since the page was
// read.
void COrdersButtons::ShowOrdersPage(int page) {
    if (page < 0) {
        for (tagOrderButton& b : m_buttons)
            b.frame->ModifyStyle(0, WS_VISIBLE, TRUE);
        m_page = -1;
        return;
    }
    page = std::clamp(page, 0, static_cast<int>(m_extraPages));
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        tagOrderButton& b = m_buttons[i];
        if (b.page != page) {
            b.frame->ModifyStyle(0, WS_VISIBLE, TRUE);
            continue;
        }
        const bool enabled = m_openView >= 0 || (i < m_entries.size() && CanGiveOrder(m_entries[i].order));
        // Only a button that was disabled is set back to normal. Setting the state unconditionally
        // would release a button that the player is holding down during a refresh.
        if (!enabled)
            b.frame->SetState(BTN_DISABLED);
        else if (b.frame->GetState() == BTN_DISABLED)
            b.frame->SetState(BTN_NORMAL);
        b.frame->ModifyStyle(WS_VISIBLE, 0, TRUE);
    }
    m_page = static_cast<std::int16_t>(page);
    Invalidate(nullptr, FALSE);
}

// Swaps the contents grid for the order buttons. The page buttons are set again from this grid's
// own page count, since they serve whichever grid is shown.
void COrdersButtons::ShowGrid() {
    OrdersPanelMode() &= ~kPanelContentsShown;
    if (COrdersItems* items = GetOrdersItems())
        items->ModifyStyle(0, WS_VISIBLE, TRUE);
    ModifyStyle(WS_VISIBLE, 0, TRUE);
    if (COrdersList* list = GetOrdersList())
        list->SetPageButtons(m_extraPages > 0);
    ShowOrdersPage(m_page < 0 ? 0 : m_page);
}

const tagOrderButton* COrdersButtons::FindButton(const char* orderName) const {
    // In a kingdom view the entry list is empty, so the double bound ends the search at once and
    // gives null. The pointer returned is good until the buttons are next built.
    for (std::size_t i = 0; i < m_buttons.size() && i < m_entries.size(); ++i)
        if (orderName && strcasecmp(m_entries[i].order->name, orderName) == 0)
            return &m_buttons[i];
    return nullptr;
}

const tagOrderButton* COrdersButtons::GetSelectedButton() const {
    return m_selected >= 0 && std::size_t(m_selected) < m_buttons.size() ? &m_buttons[std::size_t(m_selected)]
                                                                         : nullptr;
}

tagOrderButton* COrdersButtons::ButtonById(DWORD id) {
    // The lower bound is tested before the subtraction because ids are unsigned; a smaller id
    // would wrap round to a huge index.
    if (id < kFirstOrderButtonId)
        return nullptr;
    const std::size_t index = id - kFirstOrderButtonId;
    return index < m_buttons.size() ? &m_buttons[index] : nullptr;
}

void COrdersButtons::SelectButton(tagOrderButton* button) {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const bool on = &m_buttons[i] == button;
        m_buttons[i].frame->SetSelected(on);
        if (on)
            m_selected = static_cast<int>(i);
    }
}

void COrdersButtons::PushMenu() {
    PushMenuPath(m_menuName);
}

// Sorts an order by what it needs: AI level, dialog, kingdom view, sub-menu, or else a command.
// The dialogs and views are tested first, so such an order does not reach the sub-menu or command
// branch. The order is a definition and not part of the entry list, so it stays usable after the
// entries are replaced here.
void COrdersButtons::ExecuteOrderButton(const tagOrderDef* order) {
    if (!order)
        return;
    TOrderDialogHooks& dialogs = GetOrderDialogHooks();
    std::uint32_t& mode = OrdersPanelMode();
    if (strncasecmp(order->name, "set_ai_", 7) == 0) {
        // The seven characters of the prefix are cut off, so "set_ai_eco" sends "eco".
        IssueAiCommand(LocalKingdom(), order->name + 7);
        return;
    }
    // The order dialogs take the place of the buttons; Esc and their own
    // way back return to the menu shown now.
    auto openDialog = [&](const char* action, bool menuShown) {
        PushMenu();
        if (menuShown)
            mode |= kPanelMenuShown;
        if (dialogs.openOrderDialog)
            dialogs.openOrderDialog(action, this, GetFirstOrdersTarget());
    };
    if (IsAction(*order, "trade")) {
        openDialog("trade", true);
        return;
    }
    if (IsAction(*order, "trade1")) {
        // The kingdom's converter must be free: one exchange at a time.
        const TKingdom* record = GetKingdom(LocalKingdom());
        if (record && record->secondFlag != 0)
            openDialog("trade1", true);
        return;
    }
    if (IsAction(*order, "view_quests")) {
        mode |= kPanelMenuShown;
        if (dialogs.openQuests)
            dialogs.openQuests();
        return;
    }
    if (IsAction(*order, "build_item")) {
        openDialog("build_item", true);
        return;
    }
    if (IsAction(*order, "gamble")) {
        openDialog("gamble", false);
        return;
    }
    if (IsAction(*order, "view_heroes") || IsAction(*order, "view_spys") || IsAction(*order, "view_items")) {
        // The push has to come before ShowOrdersMenu, because it records m_menuName, which the new
        // menu overwrites. Esc would otherwise return to the menu being left.
        PushMenu();
        ShowOrdersMenu(IsAction(*order, "view_heroes") ? "heroes"
                       : IsAction(*order, "view_spys") ? "spys"
                                                       : "items");
        mode |= kPanelMenuShown;
        return;
    }
    if (order->submenu[0]) {
        PushMenu();
        // The name is copied because the selected object gets a writable buffer and may replace
        // the name in it; the order definition has to stay as it is. The copy is cut to the
        // smaller of the two sizes and closed with a zero.
        char submenu[kSubMenuNameSize] = {};
        std::memcpy(submenu, order->submenu, std::min(sizeof submenu, sizeof order->submenu));
        submenu[sizeof submenu - 1] = '\0';
        // The first selected object picks its own version of the menu (its
        // civilisation's buildings, its spells).
        if (CWVisualObject* first = GetFirstSelected())
            first->ReactToSubMenu(reinterpret_cast<std::uintptr_t>(submenu));
        ShowOrdersMenu(submenu);
        mode |= kPanelMenuShown;
        ShowOrdersPage(0);
        return;
    }
    const int repeat = IsAction(*order, "create") && IsKeyDown(VK_SHIFT) ? kCreateRepeat : 1;
    for (int i = 0; i < repeat; ++i)
        IssueOrder(order);
}

// Carries out an order that opens nothing. A summoning spell is stopped with a message when the
// population is full. An order that places a class starts a placement and issues no command here.
// Any other goes to the first target if there is one, else by name to the selection; after Tab has
// chosen one object, that object alone is the target.
void COrdersButtons::IssueOrder(const tagOrderDef* order) {
    CWVisualObject* first = GetFirstSelected();
    CViewServices& view = GetViewServices();
    if (IsSummoningOrder(*order)) {
        const TKingdom* kingdom = GetKingdom(LocalKingdom());
        if (kingdom && IsPopulationFull(LocalKingdom())) {
            // Two texts explain a full population. With a population limit of 80 and housing for
            // 100 the limit is the smaller, which gives "poplimit1"; with a limit of 100 and
            // housing for 80 it is "poplimit2". If the string is missing, the key itself is shown.
            const char* key = kingdom->popLimit < kingdom->housingCapacity ? "poplimit1" : "poplimit2";
            const std::string text = Text("viewmsg", key, key);
            view.AddMessage(text.c_str(), kViewMessageColour);
            return;
        }
    }
    // An upgrade can carry class fields too, but it is sent as a command and must not start a
    // placement.
    if (!IsAction(*order, "upgrade"))
        if (const std::uint16_t placed = PlacedClass(*order)) {
            view.BeginPlacement(placed, first ? first->race : 0, order);
            return;
        }
    if (first && (first->GetFlags() & kObjBuilding) && IsAction(*order, "technology")) {
        GetBuildingServices().SetResearchMark(*first);
        first->OnStateChanged(1);
    }
    if (CWVisualObject* target = GetFirstOrdersTarget())
        IssueExecOrder(target, order, 0, nullptr, 0);
    else
        IssuePanelOrder(order, 0);
}

// The right click's counterpart of IssueOrder. It applies when the first selected object is a
// building, and it skips orders that merely open a sub-menu. The reverse command goes by order
// name to that building alone.
void COrdersButtons::CancelOrderButton(const tagOrderDef* order) {
    if (!order || order->submenu[0])
        return;
    CWVisualObject* first = GetFirstSelected();
    if (!first || !(first->GetFlags() & kObjBuilding))
        return;
    const int repeat = IsAction(*order, "create") && IsKeyDown(VK_SHIFT) ? kCreateRepeat : 1;
    for (int i = 0; i < repeat; ++i)
        IssueReverseOrder(first, order->name);
}

void COrdersButtons::ClickButton(DWORD id) {
    tagOrderButton* button = ButtonById(id);
    if (!button)
        return;
    if (m_openView >= 0) {
        // The handle has to lead back to the very object the button was made for. A null means
        // that it is gone, and a different pointer that the handle now belongs to something else;
        // in both cases the click does nothing.
        CWVisualObject* object = GetObjectByHandle(button->objectHandle);
        if (object && object == button->object) {
            ClearSelection();
            SelectObject(object);
        }
        return;
    }
    const std::size_t index = id - kFirstOrderButtonId;
    if (index >= m_entries.size())
        return;
    // A key can reach a button on another page. Turning to that page first also brings its enabled
    // state up to date, so the test for a disabled button below judges the present situation.
    if (button->page != m_page || !button->frame->HasStyle(WS_VISIBLE))
        ShowOrdersPage(button->page);
    if (button->frame->GetState() == BTN_DISABLED)
        return;
    // Selecting comes before executing because the order may open a menu, which deletes the frames
    // and leaves this button pointer dangling.
    SelectButton(button);
    ExecuteOrderButton(m_entries[index].order);
}

// Steps through a multiple selection one object at a time without changing the selection itself.
// Of three objects with the last one chosen, (2 + 1) % 3 = 0 goes back to the first; if the
// remembered object is no longer selected, the first is taken as well. The chosen one becomes the
// sole target, so later orders go to it alone.
void COrdersButtons::CycleTab() {
    if (!(OrdersPanelMode() & kPanelSeveralSelected))
        return;
    ObjList* selection = GetSelectionList();
    std::vector<CWVisualObject*> objects;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* o = selection->First(node); o; o = selection->Next(node))
        objects.push_back(o);
    if (objects.empty())
        return;
    std::size_t next = 0;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i]->GetHandle() == m_tabHandle) {
            next = (i + 1) % objects.size();
            break;
        }
    // The previous object is looked up by handle, since it may have vanished since the last step.
    // Both objects have their marks redrawn, the old to lose it and the new to show it.
    if (CWVisualObject* old = m_tabHandle ? GetObjectByHandle(m_tabHandle) : nullptr) {
        old->ClearFlags(kTabMark);
        old->InvalidateMarks();
    }
    CWVisualObject* chosen = objects[next];
    m_tabHandle = chosen->GetHandle();
    chosen->SetFlags(kTabMark);
    chosen->InvalidateMarks();
    ClearTargets();
    Panel().targets.Add(chosen);
    ObjList one;
    one.Add(chosen);
    if (COrdersList* list = GetOrdersList())
        list->SetSelection(&one);
    ShowSelectionOrders(&one);
    ShowOrdersPage(0);
}

// Goes back one level. Of targets A, B, C it drops C and shows what B holds; of A, B it drops B
// and brings back the order buttons; of A alone it resets the panel to the selection.
void COrdersButtons::StepOutOfContents() {
    TPanelState& s = Panel();
    if (s.targets.GetCount() == 0)
        return;
    // The last target is the container opened last.
    CWVisualObject* last = nullptr;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* o = s.targets.First(node); o; o = s.targets.Next(node))
        last = o;
    if (last)
        s.targets.Remove(last);
    if (s.targets.GetCount() == 0) {
        UpdateOrdersPanel(GetSelectionList(), true);
        return;
    }
    if (s.targets.GetCount() == 1) {
        ShowGrid();
        if (COrdersList* list = GetOrdersList())
            list->Invalidate(nullptr, TRUE);
        return;
    }
    CWVisualObject* shown = nullptr;
    for (CWVisualObject* o = s.targets.First(node); o; o = s.targets.Next(node))
        shown = o;
    if (COrdersItems* items = GetOrdersItems())
        items->SetContents(shown);
}

std::string COrdersButtons::OrderHint(const tagMenuEntry& entry) const {
    TPanelEntry copy;
    copy.order = entry.order;
    std::memcpy(copy.text, entry.text, sizeof copy.text);
    copy.text[sizeof copy.text - 1] = '\0';
    return OrderHint(copy);
}

// Builds the hint in parts: name, letter, cost and missing requirements. Costs of 100 gold and 50
// wood, for example, add " ( Gold:100 Wood:50 )" if the string table has those names; resources
// that cost nothing are left out. The caption is preferred, then the display name, then the
// order's internal name.
std::string COrdersButtons::OrderHint(const TPanelEntry& entry) const {
    const tagOrderDef* order = entry.order;
    if (!order)
        return "";
    std::string text = order->caption[0]       ? order->caption
                       : order->displayName[0] ? order->displayName
                                               : order->name;
    char part[128];
    if (entry.text[0]) {
        std::snprintf(part, sizeof part, " - '%s'", entry.text);
        text += part;
    }
    CWVisualObject* first = GetFirstSelected();
    std::uint32_t costs[5] = {};
    if (first && first->GetObjectCost(order, costs) != 0) {
        static const char* const kKeys[5] = {"gold", "stone", "food", "wood", "manna"};
        static const char* const kNames[5] = {"Золото", "Камень", "Еда", "Дерево", "Мана"};
        text += " ( ";
        for (int i = 0; i < 5; ++i) {
            if (costs[i] == 0)
                continue;
            const std::string name = Text("resources", kKeys[i], kNames[i]);
            std::snprintf(part, sizeof part, "%s:%d ", name.c_str(), static_cast<int>(costs[i]));
            text += part;
        }
        text += ")";
    }
    std::uint8_t kingdom = LocalKingdom();
    int race = 0;
    if (first) {
        kingdom = first->kingdom;
        race = first->race;
    } else if (const TKingdom* record = GetKingdom(kingdom)) {
        race = record->race;
    }
    // The class that the requirements are read from is looked for under the order's parameters
    // first and under its class name second, so an order that uses both is explained by its
    // parameters.
    const TObjectDef* def = order->params[0] ? FindObjectDef(order->params, kingdom) : nullptr;
    if (!def && order->className[0])
        def = FindObjectDef(order->className, kingdom);
    const tagRaceDef* part2 = def ? GetRaceDef(def, race) : nullptr;
    if (def && part2 && !IsEnabled(def, race) && part2->required && part2->required->count != 0) {
        std::string missing;
        for (std::uint32_t i = 0; i < part2->required->count; ++i) {
            const TObjectDef* needed = part2->required->items[i];
            // A required class counts as met when its alive value is neither 0 nor equal to its
            // doneMark; the others are listed by name. The list is made just for a class that is
            // not enabled, and an empty list adds no heading.
            if (!needed || (needed->alive != 0 && needed->alive != needed->doneMark))
                continue;
            const char* name = GetClassName(needed, race);
            if (!missing.empty())
                missing += ", ";
            missing += name ? name : needed->className;
        }
        if (!missing.empty())
            text += " " + Text("selview", "requires", "Требуется:") + " " + missing;
    }
    return text;
}

void COrdersButtons::OnButtonNotify(DWORD code, DWORD id) {
    switch (code) {
    case BN_RELEASED:
        if (id == kOrdersPrevPage) {
            // Paging wraps at both ends. With three pages m_extraPages is 2, so next runs 0, 1, 2,
            // 0 and previous runs 0, 2, 1, 0. The order of these tests matters too: the page, Esc
            // and Tab ids are taken out before the rest is treated as a grid button.
            ShowOrdersPage(m_page <= 0 ? m_extraPages : m_page - 1);
        } else if (id == kOrdersNextPage) {
            ShowOrdersPage(m_page >= m_extraPages ? 0 : m_page + 1);
        } else if (id == kOrdersEscape) {
            SetHint("");
            COrdersList* list = GetOrdersList();
            if (!list || !list->IsNameEditActive())
                StepOutOfContents();
        } else if (id == kOrdersTab) {
            CycleTab();
        } else {
            ClickButton(id);
        }
        break;
    case BN_ENTERED: {
        tagOrderButton* button = ButtonById(id);
        if (!button)
            break;
        if (m_openView >= 0) {
            CWVisualObject* object = GetObjectByHandle(button->objectHandle);
            if (object && object == button->object && object->GetDisplayName())
                SetHint(object->GetDisplayName());
            break;
        }
        const std::size_t index = id - kFirstOrderButtonId;
        if (index >= m_entries.size())
            break;
        const tagOrderDef* order = m_entries[index].order;
        CWVisualObject* first = GetFirstSelected();
        // A market or a tavern may write its own hint for an order. When it returns true, the
        // general hint must not follow, as it would overwrite the text.
        if (CWMarket* market = AsMarket(first))
            if (market->ShowOrderHint(order))
                break;
        if (auto* tavern = dynamic_cast<CWTavern*>(first))
            if (tavern->ShowOrderHint(order))
                break;
        SetHint(OrderHint(m_entries[index]).c_str());
        break;
    }
    case BN_LEFT:
        SetHint("");
        break;
    case BN_RRELEASED: {
        const std::size_t index = id - kFirstOrderButtonId;
        // The id is checked before the index is trusted: for an id below the first button the
        // subtraction above wraps to a large unsigned value. In a kingdom view a right click does
        // nothing.
        if (m_openView < 0 && id >= kFirstOrderButtonId && index < m_entries.size())
            CancelOrderButton(m_entries[index].order);
        break;
    }
    default:
        break;
    }
}

LRESULT COrdersButtons::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case BN_RELEASED:
    case BN_ENTERED:
    case BN_LEFT:
    case BN_RRELEASED:
        OnButtonNotify(msg->dwMessage, static_cast<DWORD>(msg->wParam));
        return 0;
    default:
        return CWindow::OnMessage(msg);
    }
}

// Takes the key code from the high word. Keys with Ctrl or Alt belong to other groups and are
// passed on. Esc goes back, Shift gives the default order, Tab steps through the selection, and
// the rest are order letters, which act on release.
void COrdersButtons::OnKey(DWORD code, WORD high, WORD) {
    const DWORD key = high;
    if (code != WMSG_KEYDOWN && code != WMSG_KEYUP)
        return;
    auto passOn = [&] {
        if (const std::uint16_t next = NextHotkeyGroup(key, m_hotkeyGroup))
            DispatchHotkey(code, key, next);
    };
    if (IsKeyDown(VK_CONTROL) || IsKeyDown(VK_MENU)) {
        passOn();
        return;
    }
    if (key == VK_ESCAPE) {
        // A pending placement is the main view's to cancel first.
        const CGameView* view = GetGameView();
        if (code != WMSG_KEYUP || (view && view->GetPlacementGhost()))
            return passOn();
        TOrderDialogHooks& dialogs = GetOrderDialogHooks();
        // Whether a dialog was open has to be read before the dialogs are deleted. An Esc that
        // closed one is used up here even when the menu path is empty; otherwise the same key
        // press would also reach the next group.
        const bool dialogOpen = dialogs.isOrderDialogOpen && dialogs.isOrderDialogOpen();
        if (dialogs.deleteOrderDialogs)
            dialogs.deleteOrderDialogs();
        char name[kMenuNameSize];
        if (PopMenuPath(name)) {
            SetHint("");
            // With A shown, then B, then C, the path holds A, B. The first Esc pops B and shows
            // it, as A is still below. The second pops A and leaves the path empty; the orders are
            // then worked out from the selection again instead of from A's name, since they depend
            // on all the selected objects.
            if (GetMenuPathDepth() == 0) {
                // Back at the selection's own orders.
                OrdersPanelMode() &= ~kPanelMenuShown;
                ShowSelectionOrders(GetSelectionList());
            } else {
                ShowOrdersMenu(name);
            }
            ShowOrdersPage(0);
            return;
        }
        if (!dialogOpen)
            passOn();
        return;
    }
    if (key == VK_SHIFT) {
        // The default order fires on the press, unlike the letters. It needs a button that is
        // present and not greyed. The key is passed on in any case, so other groups still see
        // Shift.
        if (code == WMSG_KEYDOWN && m_defaultOrder) {
            const tagOrderButton* button = FindButton(m_defaultOrder->name);
            if (button && button->frame->GetState() != BTN_DISABLED) {
                ShowOrdersPage(button->page);
                SelectButton(const_cast<tagOrderButton*>(button));
                ExecuteOrderButton(m_defaultOrder);
            }
        }
        passOn();
        return;
    }
    if (key == VK_TAB) {
        if (!(OrdersPanelMode() & kPanelSeveralSelected))
            passOn();
        else if (code == WMSG_KEYUP)
            CycleTab();
        return;
    }
    if (code != WMSG_KEYUP)
        return;
    const tagHotkeyBinding* binding = FindHotkeyBinding(key, m_hotkeyGroup);
    // Undoes the offset from BuildButtons: the third entry was bound with 3 and gives id
    // kFirstOrderButtonId + 2. The value 0 marks the control keys, which have no button.
    if (!binding || binding->first <= 0)
        return;
    ClickButton(kFirstOrderButtonId + DWORD(binding->first - 1));
}

void COrdersButtons::OnMouse(DWORD code, const TPoint* point) {
    if (code == WMSG_MOUSEMOVE && point)
        GetToolkitInterfaceServices().UpdateEdgeScroll(*point);
}

void COrdersButtons::Paint(CDC*, const TRect*) {}

void COrdersButtons::PaintOver(CDC* dc, const TRect*) {
    // A single selected building shows the queued count on its buttons.
    if (!(OrdersPanelMode() & kPanelOneSelected) || m_openView >= 0)
        return;
    CWVisualObject* first = GetFirstSelected();
    CFont* font = GetInterfaceFont(kFontArial12Bold);
    if (!first || !(first->GetFlags() & kObjBuilding) || !font)
        return;
    // Both bounds are needed because entries and buttons are parallel vectors. Counts of 0 and
    // buttons on hidden pages are skipped.
    for (std::size_t i = 0; i < m_buttons.size() && i < m_entries.size(); ++i) {
        const tagOrderButton& b = m_buttons[i];
        if (m_entries[i].count == 0 || !b.frame->HasStyle(WS_VISIBLE))
            continue;
        char text[16];
        std::snprintf(text, sizeof text, "% 3d", static_cast<int>(m_entries[i].count));
        TColorRGB colours[256];
        // The font takes a table of colours instead of one, so the whole table is filled with the
        // button's text colour. This also lets the number follow the colour that the quest button
        // is given.
        std::fill(std::begin(colours), std::end(colours), b.frame->GetTextColour());
        const TRect& r = b.frame->Rect();
        font->DrawTextColoured(dc, r.right - 24, r.bottom - 17, text, -1, colours, 256);
    }
}

void COrdersButtons::SetQuestButtonBlink(bool on) {
    const bool was = Panel().questBlink;
    // The wish is recorded even if the present menu has no quest button, and BuildButtons applies
    // it when such a button is next made.
    Panel().questBlink = on;
    const tagOrderButton* button = FindButton("view_quests");
    if (!button)
        return;
    button->frame->SetTextColour(on ? kQuestBlinkColour : kCaptionColour);
    // A button that blinks already keeps its one round of messages.
    if (on && was)
        return;
    PostMessage(button->frame, on ? kOrdersBlinkStart : kOrdersBlinkStop, 0, 0, 0);
}

// ---- Making, updating and the hooks ----

COrdersButtons* CreateOrdersPanel(CWindow* parent) {
    // The old window goes first, so that its destructor clears the shared state before the new one
    // starts to fill it. This happens even if no parent is found, in which case no panel is left
    // and null is returned.
    delete Panel().buttons;
    if (!parent)
        parent = GetGameScreen();
    if (!parent)
        return nullptr;
    return new COrdersButtons(parent);
}

// The information area and the contents grid are not deleted by the button window's destructor, so
// they are taken down here as well. Deleting a null pointer does nothing, which allows a repeated
// call.
void DestroyOrdersPanel() {
    delete Panel().buttons;
    delete GetOrdersList();
    delete GetOrdersItems();
}

// Brings the panel into line with the selection. A reset closes dialogs, forgets path and targets
// and starts at page 0. A refresh rewrites just the two selection bits of the mode and builds
// again what is on show: a named menu, the contents of a container or the selection's orders. It
// does nothing without a panel or a game.
void UpdateOrdersPanel(ObjList* selection, bool reset) {
    TPanelState& s = Panel();
    COrdersButtons* panel = s.buttons;
    if (!panel || !GetGameSessionState().gameExists)
        return;
    const std::uint32_t count = selection ? selection->GetCount() : 0;
    COrdersList* list = GetOrdersList();
    if (reset) {
        TOrderDialogHooks& dialogs = GetOrderDialogHooks();
        if (dialogs.deleteOrderDialogs)
            dialogs.deleteOrderDialogs();
        ClearMenuPath();
        RemoveCaptureKeys();
        ReleaseTabObject();
        ClearTargets();
        // The mode has to be set before the orders are built, because RegisterHotkeys reads it to
        // decide on Tab. The information list takes the selection before the page is shown, since
        // it supplies the target that CanGiveOrder judges by.
        s.mode = count == 0 ? 0 : count == 1 ? kPanelOneSelected : kPanelSeveralSelected;
        panel->ShowGrid();
        if (list)
            list->SetSelection(selection);
        panel->ShowSelectionOrders(selection);
        panel->ShowOrdersPage(0);
    } else {
        panel->SetRefreshOnly(true);
        s.mode &= ~(kPanelOneSelected | kPanelSeveralSelected);
        s.mode |= count == 0 ? 0 : count == 1 ? kPanelOneSelected : kPanelSeveralSelected;
        if (list && !((s.mode & kPanelContentsShown) && s.targets.GetCount() >= 2))
            list->SetSelection(selection);
        // The page is read before rebuilding because reopening a kingdom view jumps to page 0.
        // Showing it again afterwards keeps the player's place, clamped if there are fewer pages
        // now.
        const int page = panel->GetPage();
        if (s.mode & kPanelMenuShown) {
            char name[kMenuNameSize];
            std::snprintf(name, sizeof name, "%s", panel->GetMenuName());
            panel->ShowOrdersMenu(name);
        } else if (s.mode & kPanelContentsShown) {
            if (COrdersItems* items = GetOrdersItems())
                items->SetContents(GetFirstOrdersTarget());
        } else {
            panel->ShowSelectionOrders(selection);
        }
        if (!(s.mode & kPanelContentsShown))
            panel->ShowOrdersPage(page < 0 ? 0 : page);
        panel->SetRefreshOnly(false);
    }
    panel->SetSelectionSeen(count);
    // Remembering the handles is what lets the next call tell a changed selection from the same
    // one.
    s.shown = Handles(selection);
}

void IssuePanelOrder(const tagOrderDef* order, std::uint32_t) {
    // The order travels by name and without a target object, so it applies to the selection as a
    // whole. The second parameter is not used.
    if (order)
        IssueExecOrderMulti(order->name, 0, nullptr, 0);
}

void SetQuestButtonBlink(bool on) {
    if (COrdersButtons* panel = Panel().buttons)
        panel->SetQuestButtonBlink(on);
    else
        Panel().questBlink = on;
}

namespace {

void ReturnToPanel() {
    UpdateOrdersPanel(GetSelectionList(), true);
}

CWVisualObject* FirstTargetHook() {
    return GetFirstOrdersTarget();
}

} // namespace

void InstallOrdersPanelHooks() {
    TOrdersPanelHooks& hooks = GetOrdersPanelHooks();
    hooks.returnToPanel = ReturnToPanel;
    hooks.setQuestButtonBlink = SetQuestButtonBlink;
    hooks.firstTarget = FirstTargetHook;
}

// Each hook is cleared only while it still holds this panel's function, so one that something else
// has installed since then stays in place.
void RemoveOrdersPanelHooks() {
    TOrdersPanelHooks& hooks = GetOrdersPanelHooks();
    if (hooks.returnToPanel == ReturnToPanel)
        hooks.returnToPanel = nullptr;
    if (hooks.setQuestButtonBlink == SetQuestButtonBlink)
        hooks.setQuestButtonBlink = nullptr;
    if (hooks.firstTarget == FirstTargetHook)
        hooks.firstTarget = nullptr;
}

bool OrdersPanelShowsSelection(ObjList* selection) {
    return Panel().shown == Handles(selection);
}

// ---- The view services' entry ----

void CGameViewServices::UpdateOrdersPanel(std::uint32_t) {
    // A member of the same name hides the free function, hence the leading colons; without them
    // the call would look for the member. The same objects in the same order lead to a refresh,
    // which keeps menu and page, and a different selection leads to a reset.
    ObjList* selection = ::GetSelectionList();
    ::UpdateOrdersPanel(selection, !OrdersPanelShowsSelection(selection));
}

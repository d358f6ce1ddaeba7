// The orders panel on the memory terminal over a small world with a
// lock-step session: the grid and its pages, the orders a selection shares,
// every kind of order turned into its command (or its placement, sub-menu,
// view or dialog), the hotkeys, the hover texts and the blinking button.
#include "game/ui/ingame/OrdersPanel.h"

#include "compat/VirtualKeys.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/OrdersList.h"
#include "game/ui/ingame/Selection.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "gamedata/defs/Equations.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/Strings.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cmdtest;

// SetUp gives the first three kinds classes whose menus a test can set. The farm is never created
// here; its number is the kind expected when a placement starts.
constexpr std::uint16_t kWorker = 1;
constexpr std::uint16_t kSoldier = 3;
constexpr std::uint16_t kKeep = 44;
constexpr std::uint16_t kFarm = 47;

// A unit whose menus, costs and queued counts the test sets.
class CMenuUnit : public CTestUnit {
public:
    tagMenuDef* GetObjectMenuDef() override { return menu; }
    // A second menu beside the main one. The panel lists its orders after those of the main menu.
    tagMenuDef* GetOwnMenu() override { return extra; }
    std::uint32_t GetObjectCost(const tagOrderDef*, std::uint32_t costs[5]) override {
        // The size is taken from the member array, which has five elements. The parameter costs is
        // really a pointer, so its sizeof would copy too little.
        std::memcpy(costs, cost, sizeof cost);
        // Not zero as soon as one cost is set. The value is no sum: costs of 100 and 25 give 100 |
        // 25 = 125 by chance of their bits, while 100 and 100 would give 100.
        return cost[0] | cost[1] | cost[2] | cost[3] | cost[4];
    }
    tagMenuDef* menu = nullptr;
    tagMenuDef* extra = nullptr;
    std::uint32_t cost[5] = {};
};

class CMenuBuilding : public CTestBuilding {
public:
    tagMenuDef* GetObjectMenuDef() override { return menu; }
    // Answers the query for an order's count itself and passes all others to the base class, also
    // a count query without an argument. Only the order named "train" has a count; for the rest
    // the answer is 0.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override {
        if (id == kQueryOrderCount && argument) {
            auto* count = reinterpret_cast<TQueryOrderCount*>(argument);
            count->count = count->order && std::strcmp(count->order->name, "train") == 0 ? queued : 0;
            return count->count;
        }
        return CTestBuilding::Query(id, argument);
    }
    tagMenuDef* menu = nullptr;
    std::uint8_t queued = 0;
};

// One recorded call of the dialog hook. The action is copied into a string, as the hook receives
// just a pointer to characters.
struct TDialogCall {
    std::string action;
    CWVisualObject* target;
};
// These records are global because the hook lambdas that fill them capture nothing. SetUp clears
// them, since they would otherwise keep what the previous test left.
std::vector<TDialogCall> g_dialogCalls;
int g_dialogDeletes = 0;
int g_questOpens = 0;

class OrdersPanelTest : public CCommandWorldTest {
protected:
    void SetUp() override {
        CCommandWorldTest::SetUp();
        FreeMenuDefs();
        GetGameSessionState().gameExists = 1;
        GetHudLayout() = tagHudLayout{};
        GetHudLayout().style = kHudStyleBottom;
        m_screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        CreateHotkeyWindow(m_screen->Desktop());
        // The factories are replaced before any object is made. Unit() and the building tests cast
        // what Create returns to these classes and would get null otherwise.
        units.classes[kWorker] = [] { return new (std::nothrow) CMenuUnit(); };
        units.classes[kSoldier] = [] { return new (std::nothrow) CMenuUnit(); };
        buildings.classes[kKeep] = [] { return new (std::nothrow) CMenuBuilding(); };
        g_dialogCalls.clear();
        g_dialogDeletes = 0;
        g_questOpens = 0;
        TOrderDialogHooks& hooks = GetOrderDialogHooks();
        // Opens no dialog but reports success, so the panel goes on as if one had appeared.
        hooks.openOrderDialog = [](const char* action, CWindow*, CWVisualObject* target) {
            g_dialogCalls.push_back({action, target});
            return true;
        };
        hooks.deleteOrderDialogs = [] { ++g_dialogDeletes; };
        hooks.openQuests = [] { ++g_questOpens; };
        view.selectionList = GetSelectionList();
        m_panel = CreateOrdersPanel(m_screen->Desktop());
        ASSERT_NE(m_panel, nullptr);
        // Connects the hooks through which some tests reach the panel, such as returnToPanel and
        // setQuestButtonBlink.
        InstallOrdersPanelHooks();
        m_screen->Pump();
    }
    // The panel goes while its desktop still exists, and then its hooks are removed. The dialog
    // hooks return to their defaults so that this fixture's lambdas are not called later, and the
    // equations are reset because one test adds a formula.
    void TearDown() override {
        DestroyOrdersPanel();
        RemoveOrdersPanelHooks();
        GetOrderDialogHooks() = TOrderDialogHooks{};
        ResetSelection();
        view.selectionList = nullptr;
        DestroyHotkeyWindow();
        RemoveAllHotkeyGroups();
        m_screen.reset();
        GetHudLayout() = tagHudLayout{};
        GetGameSessionState().gameExists = 0;
        FreeMenuDefs();
        ResetEquations();
        CCommandWorldTest::TearDown();
    }

    // Finds the order by name or makes it. This lets a test change a field with Order("x")->field
    // after the menu was built. The action counts just when the order is first made; a later call
    // returns the known order unchanged.
    tagOrderDef* Order(const char* name, const char* action = nullptr) {
        if (tagOrderDef* known = FindOrderDef(name))
            return known;
        tagOrderDef* order = AddTestOrder(name, action ? action : name);
        std::snprintf(order->displayName, sizeof order->displayName, "%s", name);
        std::snprintf(order->caption, sizeof order->caption, "%s", name);
        return order;
    }
    // A menu of orders; each entry's hotkey is the letter given (or none).
    tagMenuDef* Menu(const char* name, const std::vector<std::pair<const char*, char>>& entries,
                     const char* defaultOrder = nullptr) {
        tagMenuDef* menu = AddMenuDef(name);
        // Two menus that name the same order share one definition, which is what lets a mixed
        // selection find the orders it has in common.
        for (const auto& [order, key] : entries)
            AddMenuEntry(menu, Order(order), key);
        if (defaultOrder)
            menu->defaultOrder = Order(defaultOrder);
        return menu;
    }
    CMenuUnit* Unit(std::uint16_t kind, tagMenuDef* menu, std::int16_t x = 10, std::int16_t y = 10,
                    std::uint8_t kingdom = 1) {
        // Null if the object could not be created or its kind has no CMenuUnit factory. The menu
        // is attached after creation, so it takes effect with the next update of the panel.
        auto* unit = dynamic_cast<CMenuUnit*>(Create(kind, x, y, kingdom));
        if (unit)
            unit->menu = menu;
        return unit;
    }
    // Objects are selected in the order given. The group command's handle list and the Tab key's
    // steps are checked against that order.
    void Select(std::initializer_list<CWVisualObject*> objects) {
        ClearSelection();
        for (CWVisualObject* o : objects)
            SelectObject(o);
        UpdateOrdersPanel(GetSelectionList(), true);
        m_screen->Pump();
    }
    // Names the entries of all pages in panel order, whether their buttons are visible at the
    // moment or not.
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (const TPanelEntry& e : m_panel->GetEntries())
            names.push_back(e.order->name);
        return names;
    }
    // Holds the commands of the whole test so far, so the tests below expect growing totals and
    // look at the newest indexes.
    std::vector<TCommandFields> Issued() {
        std::vector<TCommandFields> found;
        for (const tagSessionCommand& c : lockstep->GetCommands()) {
            TCommandFields f;
            EXPECT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), f), nullptr);
            found.push_back(f);
        }
        return found;
    }
    void ClickOrder(const char* name) {
        const tagOrderButton* button = m_panel->FindButton(name);
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with its next line.
        ASSERT_NE(button, nullptr) << name;
        // A button on another page is hidden and cannot be hit, so its page is turned up first.
        if (m_panel->GetPage() != button->page)
            m_panel->ShowOrdersPage(button->page);
        m_screen->Pump();
        const TRect& r = button->frame->Rect();
        m_screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_screen->Pump();
        m_screen->Pump();
    }
    // One full press and release. A modifier that must stay down around another key is pressed by
    // the test itself.
    void Key(int key) {
        m_screen->KeyDown(key);
        m_screen->KeyUp(key);
        m_screen->Pump();
        m_screen->Pump();
    }

    std::unique_ptr<CTestDesktop> m_screen;
    COrdersButtons* m_panel = nullptr;
};

TEST_F(OrdersPanelTest, TheGridOfEachLayoutAndWidthPlacesItsCells) {
    struct TCase {
        int style;
        int width;
        TRect rect;
        int rows, columns;
        TRect secondCell; // the cell after the first in filling order
    };
    // The second cell shows the direction of filling. In the bottom bar it keeps the left edge 404
    // = 401 + 3 and lies 71 below the grid's top, 465 + 71 = 536. In the left column it lies 65 to
    // the right, 16 + 65 = 81.
    const TCase cases[] = {
        // The bottom bar fills down a column first.
        {kHudStyleBottom, 800, {401, 465, 641, 587}, 2, 4, {404, 536, 457, 589}},
        {kHudStyleBottom, 1024, {401, 633, 641, 755}, 2, 4, {404, 704, 457, 757}},
        // The columns fill along a row first.
        {kHudStyleLeft, 800, {16, 332, 131, 555}, 4, 2, {81, 335, 134, 388}},
        {kHudStyleRight, 800, {668, 332, 783, 555}, 4, 2, {733, 335, 786, 388}},
        {kHudStyleRight, 1024, {892, 332, 1007, 555}, 4, 2, {957, 335, 1010, 388}},
    };
    for (const TCase& c : cases) {
        const TOrdersGrid grid = GetOrdersGrid(c.style, c.width);
        EXPECT_EQ(grid.rect.left, c.rect.left);
        EXPECT_EQ(grid.rect.top, c.rect.top);
        EXPECT_EQ(grid.rect.right, c.rect.right);
        EXPECT_EQ(grid.rect.bottom, c.rect.bottom);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.columns, c.columns);
        const TRect first = GetOrdersCellRect(grid, 0);
        // A cell begins 3 pixels inside the grid and ends at 56, so it is 53 wide.
        EXPECT_EQ(first.left, c.rect.left + 3);
        EXPECT_EQ(first.right, c.rect.left + 56);
        const TRect second = GetOrdersCellRect(grid, 1);
        EXPECT_EQ(second.left, c.secondCell.left) << c.style << " " << c.width;
        EXPECT_EQ(second.top, c.secondCell.top) << c.style << " " << c.width;
        EXPECT_EQ(second.right, c.secondCell.right);
        EXPECT_EQ(second.bottom, c.secondCell.bottom);
        // The ninth entry starts the next page in the first cell.
        const TRect ninth = GetOrdersCellRect(grid, c.rows * c.columns);
        // Both layouts hold eight cells, so index 8 wraps round to cell 0. The page is not part of
        // the rectangle.
        EXPECT_EQ(ninth.left, first.left);
        EXPECT_EQ(ninth.top, first.top);
    }
}

TEST_F(OrdersPanelTest, NineOrdersMakeTwoPagesThatThePageButtonsAndKeysTurn) {
    std::vector<std::pair<const char*, char>> entries;
    static const char* const kNames[] = {"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "o9"};
    for (const char* name : kNames)
        entries.push_back({name, 0});
    CMenuUnit* unit = Unit(kWorker, Menu("nine", entries));
    ASSERT_NE(unit, nullptr);
    Select({unit});
    ASSERT_EQ(m_panel->GetButtons().size(), 9u);
    EXPECT_EQ(m_panel->GetPageCount(), 2);
    // The page is the index divided by eight: o8 has index 7 and page 0, o9 has index 8 and page
    // 1.
    EXPECT_EQ(m_panel->FindButton("o8")->page, 0);
    EXPECT_EQ(m_panel->FindButton("o9")->page, 1);
    EXPECT_EQ(m_panel->GetPage(), 0);
    EXPECT_TRUE(m_panel->FindButton("o1")->frame->HasStyle(WS_VISIBLE));
    // All nine frames exist at once; those of the other page are just hidden.
    EXPECT_FALSE(m_panel->FindButton("o9")->frame->HasStyle(WS_VISIBLE));
    COrdersList* list = GetOrdersList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->ArePageButtonsEnabled());

    // The "." key turns to the next page, and from the last back to the first.
    Key(190);
    EXPECT_EQ(m_panel->GetPage(), 1);
    EXPECT_TRUE(m_panel->FindButton("o9")->frame->HasStyle(WS_VISIBLE));
    EXPECT_FALSE(m_panel->FindButton("o1")->frame->HasStyle(WS_VISIBLE));
    Key(190);
    // Turning past the end wraps: from page 1 of 2 the next page is 0 again.
    EXPECT_EQ(m_panel->GetPage(), 0);
    // The previous-page button goes from the first page to the last.
    const TRect& prev = list->GetButton(kOrdersPrevPage)->Rect();
    m_screen->Click((prev.left + prev.right) / 2, (prev.top + prev.bottom) / 2);
    m_screen->Pump();
    m_screen->Pump();
    EXPECT_EQ(m_panel->GetPage(), 1);
    // The ninth button sits in the first cell of its page.
    const TRect cell = GetOrdersCellRect(m_panel->GetGrid(), 0);
    // o1 and o9 have the same place on the screen, and the visible page decides which of them can
    // be clicked.
    EXPECT_EQ(m_panel->FindButton("o9")->frame->Rect().left, cell.left);
    EXPECT_EQ(m_panel->FindButton("o9")->frame->Rect().top, cell.top);
}

TEST_F(OrdersPanelTest, OnePageDisablesThePageButtonsAndTheirKeys) {
    CMenuUnit* unit = Unit(kWorker, Menu("few", {{"o1", 0}, {"o2", 0}}));
    Select({unit});
    COrdersList* list = GetOrdersList();
    // With a single page there is nothing to turn, so the buttons are disabled, and the two keys,
    // 190 for the full stop and 188 for the comma, leave the page at 0.
    EXPECT_FALSE(list->ArePageButtonsEnabled());
    Key(190);
    Key(188);
    EXPECT_EQ(m_panel->GetPage(), 0);
    EXPECT_EQ(m_panel->GetPageCount(), 1);
}

TEST_F(OrdersPanelTest, AnEmptySelectionShowsTheOwnershipMenu) {
    Menu("ownership", {{"view_quests", 'q'}});
    // Both menus are defined so that the test holds whichever one IsAiAssistAvailable() selects.
    Menu("ownership_ai", {{"view_quests", 'q'}, {"set_ai_none", 'n'}});
    UpdateOrdersPanel(GetSelectionList(), true);
    EXPECT_STREQ(m_panel->GetMenuName(), IsAiAssistAvailable() ? "ownership_ai" : "ownership");
    // With nothing selected and no sub-menu open none of the mode bits is set.
    EXPECT_EQ(OrdersPanelMode(), 0u);
    // A menu that does not exist leaves the panel empty.
    m_panel->ShowOrdersMenu("no_such_menu");
    EXPECT_TRUE(m_panel->GetButtons().empty());
}

TEST_F(OrdersPanelTest, MixedSelectionsShowOnlySharedOrdersAndNeverTrade) {
    tagMenuDef* workerMenu =
        Menu("worker", {{"move", 'm'}, {"stop", 's'}, {"build", 'b'}, {"trade", 't'}}, "move");
    tagMenuDef* soldierMenu =
        Menu("soldier", {{"move", 'm'}, {"attack", 'a'}, {"stop", 's'}, {"trade", 't'}}, "move");
    tagMenuDef* extra = Menu("extra", {{"guard", 'g'}});
    CMenuUnit* worker = Unit(kWorker, workerMenu, 10, 10);
    CMenuUnit* soldier = Unit(kSoldier, soldierMenu, 12, 10);
    CMenuUnit* other = Unit(kSoldier, soldierMenu, 14, 10);
    ASSERT_TRUE(worker && soldier && other);
    // The worker and the first soldier carry the extra menu, the other soldier does not. The pairs
    // below depend on this difference.
    worker->extra = extra;
    soldier->extra = extra;

    Select({worker});
    // A single object shows its own menu in menu order, trade included, and then the extra one.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"move", "stop", "build", "trade", "guard"}));
    EXPECT_EQ(OrdersPanelMode() & (kPanelOneSelected | kPanelSeveralSelected), kPanelOneSelected);

    Select({worker, soldier});
    // Build drops out because the soldier lacks it, attack because the worker lacks it, and trade
    // because more than one object is selected although both list it.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"move", "stop", "guard"}));
    EXPECT_EQ(OrdersPanelMode() & (kPanelOneSelected | kPanelSeveralSelected), kPanelSeveralSelected);
    // Both menus name the same default order, so the group keeps it.
    EXPECT_STREQ(m_panel->GetDefaultOrder()->name, "move");
    // The extra menu counts only where every selected object has it.
    Select({worker, other});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"move", "stop"}));
    // The same kind twice still leaves out trade.
    Select({soldier, other});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"move", "attack", "stop"}));
}

// Every kind of order, clicked on the panel, and what goes out for it.
TEST_F(OrdersPanelTest, EveryOrderKindTurnsIntoItsCommand) {
    tagMenuDef* menu = Menu(
        "all", {{"stop", 's'}, {"train", 't'}, {"set_ai_war", 'w'}, {"build_farm", 'f'}, {"research", 'r'}});
    Order("train")->action[0] = '\0';
    // The fields set here decide what a click does: the action "create" makes an order repeatable
    // with Shift, a filled place starts a placement, and className tells which building is to be
    // placed.
    std::strcpy(Order("train")->action, "create");
    std::strcpy(Order("build_farm")->place, "1");
    std::strcpy(Order("build_farm")->className, "farm");
    std::strcpy(Order("research")->action, "technology");
    CMenuUnit* first = Unit(kWorker, menu, 10, 10);
    CMenuUnit* second = Unit(kWorker, menu, 12, 10);
    ASSERT_TRUE(first && second);

    // One selected: Exec Order for that object.
    Select({first});
    ClickOrder("stop");
    std::vector<TCommandFields> issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, kCommandExecOrder);
    EXPECT_EQ(issued[0].object, first->GetHandle());
    EXPECT_EQ(issued[0].orderId, Order("stop")->id);

    // Several: Exec Order (Multi) for the selection.
    Select({first, second});
    ClickOrder("stop");
    issued = Issued();
    // One command from the single selection before plus one for the group. The group gets a single
    // command with all handles, not one for each unit.
    ASSERT_EQ(issued.size(), 2u);
    EXPECT_EQ(issued[1].code, kCommandExecOrderMulti);
    EXPECT_EQ(issued[1].orderId, Order("stop")->id);
    EXPECT_EQ(issued[1].selection, (std::vector<TObjectHandle>{first->GetHandle(), second->GetHandle()}));

    // A "create" order with Shift held goes out five times.
    Select({first});
    // Shift is pressed and pumped before the click so that the panel sees it held. Shift alone
    // gives a menu's default order, but this menu has none, so the five repeats are all that is
    // added.
    m_screen->KeyDown(VK_SHIFT);
    m_screen->Pump();
    ClickOrder("train");
    m_screen->KeyUp(VK_SHIFT);
    m_screen->Pump();
    issued = Issued();
    // Two commands from before and five from the click, at the indexes 2 to 6.
    ASSERT_EQ(issued.size(), 7u);
    for (std::size_t i = 2; i < 7; ++i)
        EXPECT_EQ(issued[i].orderId, Order("train")->id);

    // The computer's help goes out as an AI command for the local kingdom.
    ClickOrder("set_ai_war");
    issued = Issued();
    ASSERT_EQ(issued.size(), 8u);
    EXPECT_EQ(issued[7].code, kCommandAiCommand);

    // An order that places a building starts the placement and issues
    // nothing yet.
    ClickOrder("build_farm");
    EXPECT_EQ(Issued().size(), 8u);
    // The placement is recorded by the test's view services. The building command itself would
    // follow once a place is chosen.
    ASSERT_EQ(view.placements.size(), 1u);
    EXPECT_EQ(view.placements[0], kFarm);

    // Research marks nothing on a unit and is issued.
    ClickOrder("research");
    EXPECT_EQ(Issued().size(), 9u);
}

TEST_F(OrdersPanelTest, ARightClickOnABuildingsOrderTakesOneBackAndFiveWithShift) {
    auto* keep = dynamic_cast<CMenuBuilding*>(Create(kKeep, 20, 20, 1));
    ASSERT_NE(keep, nullptr);
    keep->menu = Menu("keep", {{"train", 't'}, {"stop", 's'}});
    std::strcpy(Order("train")->action, "create");
    // Set before the selection is made, because the panel reads the count when it builds its
    // entries.
    keep->queued = 3;
    Select({keep});
    // The queued count stands beside the order.
    EXPECT_EQ(m_panel->GetEntries()[0].count, 3);
    EXPECT_EQ(m_panel->GetEntries()[1].count, 0);
    // A refresh of the same orders keeps the buttons and takes the new count.
    const COrdersFrame* before = m_panel->FindButton("train")->frame;
    keep->queued = 4;
    // The program's own view services are used here instead of the test's, to go through the
    // refresh that a change of state causes.
    CGameViewServices production;
    production.UpdateOrdersPanel(0);
    // The same pointer means that the button was kept and not built anew; only the number beside
    // it changed.
    EXPECT_EQ(m_panel->FindButton("train")->frame, before);
    EXPECT_EQ(m_panel->GetEntries()[0].count, 4);
    const TRect r = m_panel->FindButton("train")->frame->Rect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // The pointer is moved onto the button before the right button goes down there.
    m_screen->MouseMove(x, y);
    m_screen->RightDown(x, y);
    m_screen->RightUp(x, y);
    m_screen->Pump();
    m_screen->Pump();
    std::vector<TCommandFields> issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, kCommandReverseOrder);
    EXPECT_EQ(issued[0].object, keep->GetHandle());
    m_screen->KeyDown(VK_SHIFT);
    m_screen->Pump();
    m_screen->RightDown(x, y);
    m_screen->RightUp(x, y);
    m_screen->Pump();
    m_screen->Pump();
    m_screen->KeyUp(VK_SHIFT);
    m_screen->Pump();
    // One from the plain right click and five with Shift held. The keep's menu has no default
    // order, so pressing Shift adds nothing of its own.
    EXPECT_EQ(Issued().size(), 6u);
}

TEST_F(OrdersPanelTest, SubMenusOpenAndEscapeStepsBackOneLevel) {
    tagMenuDef* workerMenu = Menu("worker", {{"move", 'm'}, {"build", 'b'}});
    Menu("build_list", {{"build_farm", 'f'}, {"build_more", 'x'}});
    Menu("build_more_list", {{"build_keep", 'k'}});
    // A filled submenu field makes the order open that menu instead of sending a command.
    std::strcpy(Order("build")->submenu, "build_list");
    std::strcpy(Order("build_more")->submenu, "build_more_list");
    CMenuUnit* worker = Unit(kWorker, workerMenu);
    Select({worker});

    ClickOrder("build");
    EXPECT_STREQ(m_panel->GetMenuName(), "build_list");
    // The path keeps the menus that were left, not the one shown: after the first step it holds
    // "worker" while "build_list" is on the panel.
    EXPECT_EQ(GetMenuPathDepth(), 1);
    EXPECT_STREQ(GetMenuPathEntry(0), "worker");
    EXPECT_NE(OrdersPanelMode() & kPanelMenuShown, 0u);
    // The sub-menu brings its own hotkeys, so the key 'X' works just like a click on build_more
    // and adds "build_list" to the path.
    Key('X');
    EXPECT_STREQ(m_panel->GetMenuName(), "build_more_list");
    EXPECT_EQ(GetMenuPathDepth(), 2);

    // A change of state of the same selection keeps the sub-menu.
    CGameViewServices production;
    production.UpdateOrdersPanel(0);
    // The selection did not change, so the refresh must not throw the player back to the first
    // menu.
    EXPECT_STREQ(m_panel->GetMenuName(), "build_more_list");
    EXPECT_EQ(GetMenuPathDepth(), 2);

    Key(VK_ESCAPE);
    EXPECT_STREQ(m_panel->GetMenuName(), "build_list");
    EXPECT_EQ(GetMenuPathDepth(), 1);
    Key(VK_ESCAPE);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"move", "build"}));
    EXPECT_EQ(GetMenuPathDepth(), 0);
    // The bit is set while a sub-menu is open and goes with the last step back.
    EXPECT_EQ(OrdersPanelMode() & kPanelMenuShown, 0u);
    // With the path empty Esc only closes an open dialog.
    const int deletes = g_dialogDeletes;
    Key(VK_ESCAPE);
    // Compared with the value before the key, since earlier steps may have closed dialogs as well.
    EXPECT_EQ(g_dialogDeletes, deletes + 1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"move", "build"}));
    EXPECT_TRUE(Issued().empty());

    // Another selection starts again from its own orders.
    ClickOrder("build");
    CMenuUnit* other = Unit(kWorker, workerMenu, 14, 10);
    ASSERT_NE(other, nullptr);
    // Added without clearing, so the selection grows from one unit to two. The call that kept the
    // sub-menu above now sees another selection and empties the path.
    SelectObject(other);
    production.UpdateOrdersPanel(0);
    EXPECT_EQ(GetMenuPathDepth(), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"move", "build"}));
}

TEST_F(OrdersPanelTest, TheMenuPathHoldsTenLevels) {
    // The path belongs to the interface as a whole and not to one panel object, so the test starts
    // and ends by clearing it.
    ClearMenuPath();
    for (int i = 0; i < kMenuPathDepth; ++i)
        EXPECT_TRUE(PushMenuPath(("m" + std::to_string(i)).c_str()));
    // A full path refuses the new name and leaves its entries alone, as the depth and the popped
    // "m9" show.
    EXPECT_FALSE(PushMenuPath("one too many"));
    EXPECT_EQ(GetMenuPathDepth(), kMenuPathDepth);
    char name[kMenuNameSize];
    ASSERT_TRUE(PopMenuPath(name));
    EXPECT_STREQ(name, "m9");
    // A name longer than an entry is cut, never overrun.
    const std::string longName(400, 'x');
    // There is room again because one entry was popped just before.
    EXPECT_TRUE(PushMenuPath(longName.c_str()));
    ASSERT_TRUE(PopMenuPath(name));
    // Of the 400 letters kMenuNameSize - 1 remain, with the last character kept for the
    // terminator.
    EXPECT_EQ(std::strlen(name), std::size_t(kMenuNameSize - 1));
    ClearMenuPath();
    // An empty path reports false, so the caller must not use the name in that case.
    EXPECT_FALSE(PopMenuPath(name));
}

TEST_F(OrdersPanelTest, DialogOrdersOpenTheirDialogsThroughTheHooks) {
    tagMenuDef* menu =
        Menu("market",
             {{"trade", 't'}, {"exchange", 'e'}, {"gamble", 'g'}, {"build_item", 'i'}, {"view_quests", 'q'}});
    std::strcpy(Order("exchange")->action, "trade1");
    CMenuUnit* unit = Unit(kWorker, menu);
    Select({unit});
    // For each order the row tells which dialog action is expected, whether the menu path gains an
    // entry and whether the menu bit is set.
    struct TCase {
        const char* order;
        const char* action; // null: no dialog
        bool pushes;
        bool menuBit;
    };
    // While the kingdom's converter is busy the exchange is not offered.
    GetKingdom(1)->secondFlag = 0;
    // The last two columns are separate facts: gamble adds to the path but leaves the menu bit
    // clear, while trade and build_item do both.
    const TCase cases[] = {
        {"trade", "trade", true, true},
        {"exchange", nullptr, false, false},
        {"gamble", "gamble", true, false},
        {"build_item", "build_item", true, true},
    };
    for (const TCase& c : cases) {
        // Selecting again resets the panel, so each row starts with an empty path and no entry
        // left by the row before.
        Select({unit});
        g_dialogCalls.clear();
        ClickOrder(c.order);
        if (c.action) {
            ASSERT_EQ(g_dialogCalls.size(), 1u) << c.order;
            EXPECT_EQ(g_dialogCalls[0].action, c.action);
            EXPECT_EQ(g_dialogCalls[0].target, unit);
        } else {
            EXPECT_TRUE(g_dialogCalls.empty()) << c.order;
        }
        EXPECT_EQ(GetMenuPathDepth(), c.pushes ? 1 : 0) << c.order;
        EXPECT_EQ((OrdersPanelMode() & kPanelMenuShown) != 0, c.menuBit) << c.order;
    }
    // Once the converter is free again the exchange opens.
    GetKingdom(1)->secondFlag = 1;
    // The kingdom's flag is looked at when the panel is built up, so the selection is made again
    // after the change.
    Select({unit});
    g_dialogCalls.clear();
    ClickOrder("exchange");
    ASSERT_EQ(g_dialogCalls.size(), 1u);
    EXPECT_EQ(g_dialogCalls[0].action, "trade1");
    ClickOrder("view_quests");
    // Quests have a hook of their own and do not pass through openOrderDialog.
    EXPECT_EQ(g_questOpens, 1);
    // The way back from a dialog resets the panel and closes dialogs.
    const int deletes = g_dialogDeletes;
    GetOrdersPanelHooks().returnToPanel();
    EXPECT_EQ(GetMenuPathDepth(), 0);
    EXPECT_EQ(g_dialogDeletes, deletes + 1);
    // The selection outlasts the way back, and the unit is still the target of the next order.
    EXPECT_EQ(GetOrdersPanelHooks().firstTarget(), unit);
    EXPECT_TRUE(Issued().empty());
}

TEST_F(OrdersPanelTest, HotkeysClickTheirButtonsAndCtrlPassesTheKeyOn) {
    tagMenuDef* menu = Menu("worker", {{"move", 'm'}, {"stop", 's'}}, "move");
    CMenuUnit* unit = Unit(kWorker, menu);
    Select({unit});
    // The menu lists the letter in lower case while the key code is the capital; the two have to
    // match.
    Key('S');
    std::vector<TCommandFields> issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].orderId, Order("stop")->id);
    // A hotkey also marks its button as the selected one, as a look at the panel should show the
    // order just given.
    EXPECT_EQ(m_panel->GetSelectedButton(), m_panel->FindButton("stop"));
    // With Ctrl the key is not the panel's.
    m_screen->KeyDown(VK_CONTROL);
    Key('S');
    m_screen->KeyUp(VK_CONTROL);
    m_screen->Pump();
    // The total stays at 1, so the press with Ctrl held gave no order.
    EXPECT_EQ(Issued().size(), 1u);
    // Shift gives the menu's default order.
    Key(VK_SHIFT);
    issued = Issued();
    ASSERT_EQ(issued.size(), 2u);
    EXPECT_EQ(issued[1].orderId, Order("move")->id);
    EXPECT_EQ(m_panel->GetSelectedButton(), m_panel->FindButton("move"));
}

TEST_F(OrdersPanelTest, CaptureKeysReachOrdersOfSubMenusAndDisabledOrdersStayQuiet) {
    tagMenuDef* keepMenu = Menu("keep", {{"upgrades", 'u'}, {"stop", 's'}});
    // With this mark the letters of the menu's sub-menus work while the first menu is still shown.
    keepMenu->captureKeys = 1;
    Menu("upgrade_list", {{"better_walls", 'w'}, {"locked", 'l'}});
    std::strcpy(Order("upgrades")->submenu, "upgrade_list");
    // The field names a formula. It evaluates to 0 here, which disables the order.
    std::strcpy(Order("locked")->enable, "never_formula");
    ASSERT_EQ(AddEquation("never_formula", "0"), 0);
    auto* keep = dynamic_cast<CMenuBuilding*>(Create(kKeep, 20, 20, 1));
    ASSERT_NE(keep, nullptr);
    keep->menu = keepMenu;
    Select({keep});
    // A group number other than 0 means that the capture keys are in place.
    ASSERT_NE(GetMenuCaptureKeysGroup(), 0);
    // The key of an order in the sub-menu opens that menu and gives it.
    Key('W');
    EXPECT_STREQ(m_panel->GetMenuName(), "upgrade_list");
    std::vector<TCommandFields> issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].orderId, Order("better_walls")->id);
    // A disabled order shows its button disabled; click and key do nothing.
    EXPECT_EQ(m_panel->FindButton("locked")->frame->GetState(), BTN_DISABLED);
    // The click does reach the button; it is the button's disabled state that keeps the order from
    // going out.
    ClickOrder("locked");
    Key('L');
    EXPECT_EQ(Issued().size(), 1u);
    // The reset takes the capture keys away.
    UpdateOrdersPanel(GetSelectionList(), true);
    ClearSelection();
    // The reset before this one still had the keep selected. With the selection cleared there is
    // no capturing menu left, so the group has to be 0 after this one.
    UpdateOrdersPanel(GetSelectionList(), true);
    EXPECT_EQ(GetMenuCaptureKeysGroup(), 0);
}

// Another civilisation's menu that lists the same orders under other letters
// (and comes first) changes nothing: each key gives the order whose button
// shows it, in any order and again, and the panel keeps its menu. A menu
// that is not among the captured ones (the stop menu of a building at work)
// takes the captured letters with it.
TEST_F(OrdersPanelTest, CaptureKeysGiveTheShownButtonsOrdersWhateverMenuListsThemFirst) {
    // The letters are crossed on purpose: 'T' is train_a here but train_b in the building's own
    // menu. If the first menu found had decided, 'T' would give train_a and the loop below would
    // fail.
    tagMenuDef* first = Menu("first_barracks", {{"train_a", 't'}, {"train_b", 'n'}});
    first->captureKeys = 1;
    tagMenuDef* own = Menu("own_barracks", {{"train_b", 't'}, {"train_a", 'n'}, {"stop", 's'}});
    own->captureKeys = 1;
    Menu("busy_menu", {{"stop", 's'}});
    auto* barracks = dynamic_cast<CMenuBuilding*>(Create(kKeep, 20, 20, 1));
    ASSERT_NE(barracks, nullptr);
    barracks->menu = own;
    Select({barracks});
    // Each key is pressed both after the other one and twice running, so a key that changes the
    // meaning of the next press would be noticed.
    const std::pair<char, const char*> presses[] = {
        {'T', "train_b"}, {'N', "train_a"}, {'N', "train_a"}, {'T', "train_b"}, {'T', "train_b"}};
    std::size_t count = 0;
    for (const auto& [key, order] : presses) {
        Key(key);
        const std::vector<TCommandFields> issued = Issued();
        // The count is raised inside the check, which gtest evaluates once, so each press must add
        // exactly one command.
        ASSERT_EQ(issued.size(), ++count) << key;
        EXPECT_EQ(issued.back().orderId, Order(order)->id) << key << " " << count;
        EXPECT_STREQ(m_panel->GetMenuName(), "own_barracks");
    }
    // The building at work shows only Stop: the training letters give nothing.
    barracks->menu = FindMenuDef("busy_menu");
    // No reset is asked for, yet the panel must take up the building's new menu and drop the
    // captured letters.
    UpdateOrdersPanel(GetSelectionList(), false);
    ASSERT_STREQ(m_panel->GetMenuName(), "busy_menu");
    EXPECT_EQ(GetMenuCaptureKeysGroup(), 0);
    Key('N');
    EXPECT_EQ(Issued().size(), count);
}

TEST_F(OrdersPanelTest, TheHoverTextNamesTheOrderItsKeyAndItsCosts) {
    tagMenuDef* menu = Menu("worker", {{"build_farm", 'f'}, {"stop", 0}});
    std::snprintf(Order("build_farm")->caption, sizeof Order("build_farm")->caption, "Build a farm");
    CMenuUnit* unit = Unit(kWorker, menu);
    // Two of the five costs are set, and not side by side, so the text has to pick each amount by
    // its index.
    unit->cost[0] = 100;
    unit->cost[3] = 25;
    Select({unit});
    const TRect r = m_panel->FindButton("build_farm")->frame->Rect();
    m_screen->MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    m_screen->Pump();
    m_screen->Pump();
    const std::string hint = view.hintText;
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins: caption, key, then the opening bracket of the costs.
    EXPECT_EQ(hint.rfind("Build a farm - 'f' ( ", 0), 0u) << hint;
    EXPECT_NE(hint.find(":100 "), std::string::npos) << hint;
    EXPECT_NE(hint.find(":25 "), std::string::npos) << hint;
    EXPECT_EQ(hint.back(), ')');
    // The pointer leaving clears it.
    m_screen->MouseMove(5, 5);
    m_screen->Pump();
    m_screen->Pump();
    EXPECT_EQ(view.hintText, "");
    // Without a key and without costs only the text.
    unit->cost[0] = unit->cost[3] = 0;
    // The text is made at the moment of the call, so the costs just set to 0 count without a new
    // selection.
    EXPECT_EQ(m_panel->OrderHint(m_panel->GetEntries()[1]), "stop");
}

TEST_F(OrdersPanelTest, AnOrderButtonBlinksUntilStoppedAndTheQuestButtonKeepsItsBlink) {
    Menu("ownership", {{"view_heroes", 'h'}, {"view_quests", 'q'}});
    // Both variants get the same entries, as the panel may show either of them for an empty
    // selection.
    Menu("ownership_ai", {{"view_heroes", 'h'}, {"view_quests", 'q'}});
    UpdateOrdersPanel(GetSelectionList(), true);
    const tagOrderButton* quest = m_panel->FindButton("view_quests");
    ASSERT_NE(quest, nullptr);
    // Blinking and lit are two states: the button is ready to blink from the start, but its
    // highlight is still off.
    EXPECT_TRUE(quest->frame->IsBlinking());
    EXPECT_FALSE(quest->frame->IsLit());
    // No heroes: the heroes view is not offered.
    EXPECT_EQ(m_panel->FindButton("view_heroes")->frame->GetState(), BTN_DISABLED);

    GetOrdersPanelHooks().setQuestButtonBlink(true);
    m_screen->Pump();
    EXPECT_TRUE(quest->frame->IsLit());
    EXPECT_NE(quest->frame->GetTextColour(), kCaptionColour);
    // The highlight flips every 400 ms.
    m_screen->Advance(400, 50);
    // After 400 ms, advanced in steps of 50, the highlight is off, and after another 400 ms it is
    // on again.
    EXPECT_FALSE(quest->frame->IsLit());
    m_screen->Advance(400, 50);
    EXPECT_TRUE(quest->frame->IsLit());

    // A rebuilt button blinks again.
    UpdateOrdersPanel(GetSelectionList(), true);
    // The reset builds new buttons, so the old pointer must not be used any more and is fetched
    // afresh.
    quest = m_panel->FindButton("view_quests");
    m_screen->Pump();
    EXPECT_TRUE(quest->frame->IsLit());

    SetQuestButtonBlink(false);
    m_screen->Pump();
    EXPECT_FALSE(quest->frame->IsBlinking());
    EXPECT_FALSE(quest->frame->IsLit());
    // Stopping puts the caption's colour back too, so a blink stopped while lit leaves no trace.
    EXPECT_EQ(quest->frame->GetTextColour(), kCaptionColour);
    // The blink message still on its way only switches blinking on again,
    // without lighting the button.
    m_screen->Advance(500, 50);
    EXPECT_TRUE(quest->frame->IsBlinking());
    EXPECT_FALSE(quest->frame->IsLit());
    // Long enough for two more turns of 400 ms, in which the highlight must stay off.
    m_screen->Advance(1000, 50);
    EXPECT_FALSE(quest->frame->IsLit());
}

TEST_F(OrdersPanelTest, TabStepsThroughTheSelectionAndOrdersGoToTheChosenOne) {
    tagMenuDef* menu = Menu("worker", {{"stop", 's'}});
    CMenuUnit* first = Unit(kWorker, menu, 10, 10);
    CMenuUnit* second = Unit(kWorker, menu, 12, 10);
    ASSERT_TRUE(first && second);
    Select({first, second});
    EXPECT_EQ(GetFirstOrdersTarget(), nullptr);
    Key(VK_TAB);
    EXPECT_EQ(GetFirstOrdersTarget(), first);
    // The chosen object is marked by a flag on the object itself, so the panel must remove it
    // again when the choice moves on.
    EXPECT_NE(first->GetFlags() & kObjBlink, 0u);
    ClickOrder("stop");
    std::vector<TCommandFields> issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    // Although two are selected, the order goes out in its form for one object and names the
    // chosen one.
    EXPECT_EQ(issued[0].code, kCommandExecOrder);
    EXPECT_EQ(issued[0].object, first->GetHandle());
    Key(VK_TAB);
    EXPECT_EQ(GetFirstOrdersTarget(), second);
    EXPECT_EQ(first->GetFlags() & kObjBlink, 0u);
    EXPECT_NE(second->GetFlags() & kObjBlink, 0u);
    // After the last comes the first again.
    Key(VK_TAB);
    EXPECT_EQ(GetFirstOrdersTarget(), first);
    // The reset lets the chosen one go.
    UpdateOrdersPanel(GetSelectionList(), true);
    EXPECT_EQ(first->GetFlags() & kObjBlink, 0u);
    EXPECT_EQ(GetFirstOrdersTarget(), nullptr);
    // One selected object: Tab is not the panel's.
    Select({first});
    Key(VK_TAB);
    // Tab singles out a member only in a group; a lone object is the target already.
    EXPECT_EQ(first->GetFlags() & kObjBlink, 0u);
}

TEST_F(OrdersPanelTest, ASummoningAtTheLimitOnlyTellsAndResearchMarksTheBuilding) {
    // The two spells get different values here, and the checks below expect just "raise" to be
    // held back by the population limit.
    units.spells["raise"] = 3;
    units.spells["bolt"] = 1;
    tagMenuDef* menu = Menu("caster", {{"summon", 's'}, {"zap", 'z'}});
    std::strcpy(Order("summon")->action, "spell");
    // The action says that the order is a spell, and params gives its name in units.spells.
    std::strcpy(Order("summon")->params, "raise");
    std::strcpy(Order("zap")->action, "spell");
    std::strcpy(Order("zap")->params, "bolt");
    CMenuUnit* caster = Unit(kSoldier, menu);
    ASSERT_NE(caster, nullptr);
    TKingdom* kingdom = GetKingdom(1);
    kingdom->housingCapacity = 20;
    kingdom->popLimit = 10;
    // The kingdom stands exactly at its limit, 10 of 10, while housing for 20 leaves room. It is
    // therefore the population limit and not the housing that stops the summoning, and the message
    // must say so.
    kingdom->population = 10;
    Select({caster});
    ClickOrder("summon");
    EXPECT_TRUE(Issued().empty());
    // Instead of a command the player gets one message.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, GetString("viewmsg", "poplimit1", 0));
    // Any other spell goes out.
    ClickOrder("zap");
    EXPECT_EQ(Issued().size(), 1u);
    // Room again: the summoning goes out.
    kingdom->population = 3;
    // There is no new selection in between, so the limit is checked at the click and not when the
    // panel was built.
    ClickOrder("summon");
    EXPECT_EQ(Issued().size(), 2u);

    auto* keep = dynamic_cast<CMenuBuilding*>(Create(kKeep, 20, 20, 1));
    ASSERT_NE(keep, nullptr);
    keep->menu = Menu("keep", {{"research", 'r'}});
    std::strcpy(Order("research")->action, "technology");
    Select({keep});
    ClickOrder("research");
    // For a building the research is marked at once through the building services, in addition to
    // the command that is sent.
    ASSERT_EQ(buildings.researchMarks.size(), 1u);
    EXPECT_EQ(buildings.researchMarks[0], keep);
    // The zap, the second summoning and now the research; the refused summoning left no command.
    EXPECT_EQ(Issued().size(), 3u);
}

} // namespace

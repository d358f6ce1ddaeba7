// The small world of the tavern and market tests: the unit world with the
// tavern (48), the market (53) and the items as their real classes, both
// buildings with a 2 x 2 picture, a barrack menu of soldiers for the
// tavern's offers, and the orders the two buildings use. The order table is
// put back after every test.
#pragma once

#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/buildings/Items.h"
#include "game/buildings/Market.h"
#include "game/buildings/Tavern.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/ObjectQueries.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/KeptDefs.h"
#include "tests/support/TestSave.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

// SetUp first saves the shared tables, then registers classes, then makes pictures, orders, menus
// and finally edits the object definitions. That order matters because menus look up orders by
// name and definitions point at the finished menus and picture. Tests then place buildings with
// Tavern and Market and read results through Stock, Count and EntryNames.
class CTradeWorldTest : public CUnitWorldTest {
protected:
    // Written as the build time of both buildings in each race part, so a test can run the clock
    // against a known figure.
    static constexpr std::int32_t kBuildMs = 5000;

    void SetUp() override {
        CUnitWorldTest::SetUp();
        // Count, next id and the whole table are copied before the first Order call. Order
        // rewrites the action of entries that already exist, so putting back the count alone would
        // leave those edits behind.
        m_orderCount = GetOrderDefCount();
        m_nextOrderId = GetNextOrderID();
        m_orderTable.assign(GetOrderDefTable(), GetOrderDefTable() + kMaxOrderDefs);
        buildings.classes[kKindTavern] = [] { return ConstructTradeBuilding(kKindTavern); };
        buildings.classes[kKindMarket] = [] { return ConstructTradeBuilding(kKindMarket); };
        // The lambda captures kind by value, since it is called long after this loop variable is
        // gone.
        for (std::uint16_t kind : {kKindItemPlusplus, kKindItemMagic, kKindItemHealth})
            buildings.classes[kind] = [kind] { return ConstructItem(kind); };
        AddKingdom(1);
        AddKingdom(2);
        for (const char* name : {"item_sword1", "item_bow1", "item_shield1", "item_book1", "item_potion1",
                                 "item_potion2", "item_potion3"})
            if (!FindDrawDef(name))
                AddTestPicture(name, 1, 1);
        m_picture = AddTestPicture("t_trade_building", 1, 1);
        m_picture->objWidth = 2;
        m_picture->objHeight = 2;

        // Orders: the templates the buildings look for, and a soldier's
        // training order for the barrack menu.
        for (const char* name : {"tavern_merc", "tavern_hero", "loan", "loan_return", "market_items", "stop"})
            Order(name, name);
        // The order names its class through className, taken from the soldier kind itself, so the
        // barrack menu leads to the same soldier that Count and the cost below refer to.
        tagOrderDef* train = Order("t_train_soldier", "Create");
        std::strncpy(train->className, GetClass(kSoldierKind), sizeof train->className - 1);
        // loan_gold and loan_stone share the action "loan" and differ only in className, which
        // tells the resource.
        tagOrderDef* loanGold = Order("loan_gold", "loan");
        std::strcpy(loanGold->className, "gold");
        tagOrderDef* loanStone = Order("loan_stone", "loan");
        std::strcpy(loanStone->className, "stone");
        // Menus come after the orders because Menu resolves each name with FindOrderDef at once; a
        // name not yet added would be passed on as a null order.
        m_barrackMenu = Menu("t_barrack", {"stop", "t_train_soldier"});
        m_tavernMenu = Menu("t_tavern", {"tavern_merc", "tavern_hero", "loan", "stop"});
        m_marketMenu = Menu("t_market", {"market_items", "stop"});
        if (!FindMenuDef("menu_stop"))
            AddMenuDef("menu_stop");

        for (std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
            // Keep has to run before the edits below, or Restore in TearDown would have only the
            // changed definitions to put back.
            m_defs.Keep(kKindTavern, block);
            m_defs.Keep(kKindMarket, block);
            m_defs.Keep(kKindBarracks, block);
            m_defs.Keep(kSoldierKind, block);
            for (std::uint16_t kind : {kKindTavern, kKindMarket}) {
                TObjectDef* def = FindObjectDef(kind, block);
                // Each race part gets the same values, so a test does not depend on the race of
                // its kingdom.
                for (tagRaceDef& part : def->race) {
                    part.pictures[PIC_CURRENT] = m_picture;
                    part.pictures[PIC_BASE] = m_picture;
                    part.pictures[PIC_C] = nullptr;
                    part.sounds[SND_DIE] = nullptr;
                    part.buildTime = kBuildMs;
                    part.health = 100;
                    part.popCount = 0;
                    part.menu = kind == kKindTavern ? m_tavernMenu : m_marketMenu;
                }
                def->hasResistance = 0;
                def->terrain = 1;
            }
            for (tagRaceDef& part : FindObjectDef(kKindBarracks, block)->race)
                part.menu = m_barrackMenu;
            for (tagRaceDef& part : FindObjectDef(kSoldierKind, block)->race) {
                // A soldier costs 50 of the first resource and nothing else, which keeps treasury
                // sums easy to follow by hand.
                const std::int32_t cost[5] = {50, 0, 0, 0, 0};
                std::memcpy(part.cost, cost, sizeof cost);
                part.pictures[PIC_CURRENT] = m_idle;
            }
        }
        session.settings.gameRunning = 1;
        RunUntil(0);
    }
    void TearDown() override {
        // Objects go first, while the definitions, menus and orders they were made with are still
        // in place; only then are the tables put back and the base world closed.
        DeleteAllObjects();
        ResetItems();
        m_defs.Restore();
        RestoreOrderDefs(m_orderTable.data(), m_orderCount, m_nextOrderId);
        CUnitWorldTest::TearDown();
    }
    // The order of the name, made with the action when it does not exist.
    static tagOrderDef* Order(const char* name, const char* action) {
        tagOrderDef* order = FindOrderDef(name);
        if (!order)
            order = AddOrderDef(name, nullptr);
        // Clearing the whole field removes the tail of a longer old action, and copying at most
        // size - 1 characters keeps the final zero. Other fields of an existing order stay as they
        // were.
        std::memset(order->action, 0, sizeof order->action);
        std::strncpy(order->action, action, sizeof order->action - 1);
        return order;
    }
    // A menu of the name holding the named orders (emptied first when it
    // exists).
    static tagMenuDef* Menu(const char* name, const std::vector<const char*>& orders) {
        tagMenuDef* menu = FindMenuDef(name);
        if (!menu)
            menu = AddMenuDef(name);
        FreeMenuEntries(menu->first);
        // The head is cleared together with the freed entries, so AddMenuEntry starts on an empty
        // list and not on freed memory.
        menu->first = nullptr;
        for (const char* order : orders)
            AddMenuEntry(menu, FindOrderDef(order), 0);
        return menu;
    }
    // A null menu gives an empty list. An entry without an order gives an empty string, so the
    // later names keep their positions.
    static std::vector<std::string> EntryNames(const tagMenuDef* menu) {
        std::vector<std::string> names;
        for (const tagMenuEntry* e = menu ? menu->first : nullptr; e; e = e->next)
            names.emplace_back(e->order ? e->order->name : "");
        return names;
    }
    // With built set, the whole of buildNeeded is added in one step, so the tavern is finished
    // without running the clock; otherwise it stays a building site. The result is null when the
    // created object is not a CWTavern.
    CWTavern* Tavern(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1, bool built = true) {
        auto* tavern = dynamic_cast<CWTavern*>(Create(kKindTavern, x, y, kingdom));
        if (tavern && built)
            tavern->AddBuildProgress(tavern->buildNeeded);
        return tavern;
    }
    CWMarket* Market(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1, bool built = true) {
        CWMarket* market = AsMarket(Create(kKindMarket, x, y, kingdom));
        if (market && built)
            market->AddBuildProgress(market->buildNeeded);
        return market;
    }
    // A saved game holding the one object, and the object read back from it.
    static std::vector<std::uint8_t> SaveObject(CWVisualObject* object) { return SaveTestObject(object); }
    template <class T> static T* LoadObject(CTestSaveLoad& load) {
        return dynamic_cast<T*>(LoadTestObject(load));
    }
    static std::uint32_t Stock(int resource, std::uint8_t kingdom = 1) {
        return GetKingdomTreasury(kingdom)->GetAvailable(resource);
    }
    static void SetStock(int resource, std::uint32_t amount, std::uint8_t kingdom = 1) {
        GetKingdomTreasury(kingdom)->Set(resource, amount);
    }
    // Walks the handles 1 to 3999 and skips empty ones, so an object with a higher handle is not
    // counted.
    std::size_t Count(std::uint16_t kind, std::uint8_t kingdom) {
        std::size_t n = 0;
        for (TObjectHandle h = 1; h < 4000; ++h)
            if (CWVisualObject* o = GetObjectByHandle(h);
                o && o->GetClassId() == kind && o->kingdom == kingdom)
                ++n;
        return n;
    }

    tagDrawDef* m_picture = nullptr;
    tagMenuDef* m_barrackMenu = nullptr;
    tagMenuDef* m_tavernMenu = nullptr;
    tagMenuDef* m_marketMenu = nullptr;
    CKeptDefs m_defs;
    // Holds kMaxOrderDefs entries, not just those in use, so the restore covers the full table.
    std::vector<tagOrderDef> m_orderTable;
    int m_orderCount = 0;
    DWORD m_nextOrderId = 0;
};

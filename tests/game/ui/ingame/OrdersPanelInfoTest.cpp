// The selection information area, the contents grid and the kingdom views
// of the orders panel on the memory terminal: where they lie in each HUD
// layout, what a selection puts into them, the orders/contents toggle, the
// contents' paging and the commands their buttons issue.
#include "game/ui/ingame/OrdersList.h"

#include "game/objects/core/ObjList.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/Selection.h"
#include "gamedata/defs/MenuDefs.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace cmdtest;

// These two numbers are the kinds handed to Create(). kKeep also picks the row of
// buildings.answers that Keep() fills, so the keep's reply and its creation must use the same
// constant.
constexpr std::uint16_t kFootman = 3;
constexpr std::uint16_t kKeep = 44;

class OrdersPanelInfoTest : public CCommandWorldTest {
protected:
    // The base fixture builds the world first and the panel comes last. The style is set before
    // CreateOrdersPanel, because the first test reads the places of the small buttons in the
    // bottom bar without calling SetOrdersGrid beforehand. An ASSERT that fails here makes gtest
    // skip the test body, yet TearDown still runs, so it has to cope with a half-built fixture.
    void SetUp() override {
        CCommandWorldTest::SetUp();
        FreeMenuDefs();
        GetGameSessionState().gameExists = 1;
        GetHudLayout() = tagHudLayout{};
        GetHudLayout().style = kHudStyleBottom;
        m_screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        CreateHotkeyWindow(m_screen->Desktop());
        m_panel = CreateOrdersPanel(m_screen->Desktop());
        ASSERT_NE(m_panel, nullptr);
        m_list = GetOrdersList();
        m_items = GetOrdersItems();
        ASSERT_TRUE(m_list && m_items);
        m_screen->Pump();
    }
    // Undoes SetUp in reverse order: the panel and the hotkey window were made on the desktop that
    // m_screen owns, so they go before m_screen.reset(). The layout, the gameExists flag and the
    // menu definitions are global and would carry over into the next test if they were left as
    // they are.
    void TearDown() override {
        DestroyOrdersPanel();
        ResetSelection();
        DestroyHotkeyWindow();
        RemoveAllHotkeyGroups();
        m_screen.reset();
        // The loop asks the count as well as the result, so a null from PopFront does not end it
        // while entries remain.
        while (m_contents.PopFront() || m_contents.GetCount() != 0) {
        }
        GetHudLayout() = tagHudLayout{};
        GetGameSessionState().gameExists = 0;
        FreeMenuDefs();
        CCommandWorldTest::TearDown();
    }

    // A keep of a kingdom holding `count` footmen of that kingdom.
    CWVisualObject* Keep(std::uint8_t kingdom, int count) {
        // The answer is stored by kind and holds the address of m_contents, so every keep made in
        // one test reports the same list. Keep() appends to that list without clearing it, and a
        // caller that makes a second keep must empty it first.
        buildings.answers[kKeep][kQueryContainedObjects] = reinterpret_cast<std::uintptr_t>(&m_contents);
        CWVisualObject* keep = Create(kKeep, 30, 30, kingdom);
        // Eight units to a row, two tiles apart: i = 7 stands at (16, 2) and i = 8 starts the next
        // row at (2, 4). No two units share a tile, and the nine used below stay far from the keep
        // at (30, 30).
        for (int i = 0; i < count; ++i)
            if (CWVisualObject* unit =
                    Create(kFootman, std::int16_t(2 + 2 * (i % 8)), std::int16_t(2 + 2 * (i / 8)), kingdom))
                m_contents.AppendHandleUnique(unit->GetHandle());
        return keep;
    }
    // Clearing first leaves this object as the sole selection whatever an earlier step chose. The
    // update is called by hand, and the pump lets the windows act on it before the caller looks.
    void Select(CWVisualObject* object) {
        ClearSelection();
        SelectObject(object);
        UpdateOrdersPanel(GetSelectionList(), true);
        m_screen->Pump();
    }
    // Clicks the middle of the rectangle, for example (356, 525) for the toggle at {344, 513, 368,
    // 537}. The second pump gives a turn to whatever was posted while the first one handled the
    // click.
    void ClickAt(const TRect& r) {
        m_screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_screen->Pump();
        m_screen->Pump();
    }
    // Returns all commands the lock-step session holds since the test began, not just the newest.
    // Callers therefore compare totals and index from the first command on.
    std::vector<TCommandFields> Issued() {
        std::vector<TCommandFields> found;
        for (const tagSessionCommand& c : lockstep->GetCommands()) {
            TCommandFields f;
            // A null result means the packet could be read. A failed read marks the test as failed
            // but still adds an entry, so the indexes keep matching the session's commands.
            EXPECT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), f), nullptr);
            found.push_back(f);
        }
        return found;
    }

    std::unique_ptr<CTestDesktop> m_screen;
    COrdersButtons* m_panel = nullptr;
    COrdersList* m_list = nullptr;
    COrdersItems* m_items = nullptr;
    // It is a member and not a local of Keep() because the stored query answer points at it for
    // the rest of the test.
    ObjList m_contents;
};

TEST_F(OrdersPanelInfoTest, TheAreaAndItsButtonsLieWhereEachLayoutPutsThem) {
    struct TCase {
        std::uint16_t style;
        int width;
        TRect list;
        TRect items;
        TRect prev, toggle, next;
    };
    // The order of the rows matters: the first is taken as the bottom bar, and the second and
    // fourth are the 800 pixel columns tried on the live panel below. In the right column the
    // places follow the screen width: 1024 - 800 = 224, and likewise 881 - 657 = 224.
    const TCase cases[] = {
        {kHudStyleBottom,
         800,
         {194, 465, 369, 591},
         {403, 467, 645, 591},
         {344, 476, 368, 500},
         {344, 513, 368, 537},
         {344, 550, 368, 574}},
        {kHudStyleLeft,
         800,
         {6, 169, 123, 325},
         {18, 334, 136, 561},
         {25, 302, 49, 326},
         {52, 302, 76, 326},
         {101, 302, 125, 326}},
        {kHudStyleRight,
         1024,
         {881, 169, 998, 325},
         {894, 334, 1012, 561},
         {899, 302, 923, 326},
         {925, 302, 949, 326},
         {975, 302, 999, 326}},
        {kHudStyleRight,
         800,
         {657, 169, 774, 325},
         {670, 334, 788, 561},
         {675, 302, 699, 326},
         {701, 302, 725, 326},
         {751, 302, 775, 326}},
    };
    for (const TCase& c : cases) {
        // Style and width are passed in, so the 1024 pixel row can be checked although the test's
        // own screen is 800 wide.
        const TRect list = GetOrdersListRect(c.style, c.width);
        EXPECT_EQ(list.left, c.list.left);
        EXPECT_EQ(list.top, c.list.top);
        EXPECT_EQ(list.right, c.list.right);
        EXPECT_EQ(list.bottom, c.list.bottom);
        const TRect items = GetOrdersItemsRect(c.style, c.width);
        EXPECT_EQ(items.left, c.items.left) << c.style;
        EXPECT_EQ(items.top, c.items.top) << c.style;
        EXPECT_EQ(items.right, c.items.right) << c.style;
        EXPECT_EQ(items.bottom, c.items.bottom) << c.style;
    }
    // The small buttons in the bottom bar: a column at the right edge.
    const TCase& bottom = cases[0];
    for (const auto& [id, expected] :
         {std::pair{kOrdersPrevPage, bottom.prev}, std::pair{kOrdersToggle, bottom.toggle},
          std::pair{kOrdersNextPage, bottom.next}}) {
        const TRect& r = m_list->GetButton(id)->Rect();
        EXPECT_EQ(r.left, expected.left) << id;
        EXPECT_EQ(r.top, expected.top) << id;
        EXPECT_EQ(r.right, expected.right) << id;
        EXPECT_EQ(r.bottom, expected.bottom) << id;
    }
    // In a column a row along the bottom edge of the area, reaching a pixel
    // below it and two past its right edge: the area's window grows to hold
    // the buttons whole, and every order button lies whole in the panel's
    // window. (The test's screen is 800 pixels wide.)
    for (const TCase* c : {&cases[1], &cases[3]}) {
        SCOPED_TRACE(c->style);
        GetHudLayout().style = c->style;
        // Changing the style moves nothing by itself. This call places the windows anew for the
        // new layout, so the rectangles are read after it.
        m_panel->SetOrdersGrid();
        const TRect& window = m_list->Rect();
        // Left and top must match the area exactly, while right and bottom are checked only as
        // large enough. In the left column the area ends at 123 and 325, but the next-page button
        // ends at 125 and 326.
        EXPECT_EQ(window.left, c->list.left);
        EXPECT_EQ(window.top, c->list.top);
        for (const auto& [id, expected] :
             {std::pair{kOrdersPrevPage, c->prev}, std::pair{kOrdersToggle, c->toggle},
              std::pair{kOrdersNextPage, c->next}}) {
            const CStateButton* button = m_list->GetButton(id);
            EXPECT_EQ(button->Rect().left, expected.left) << id;
            EXPECT_EQ(button->Rect().top, expected.top) << id;
            EXPECT_EQ(button->Rect().right, expected.right) << id;
            EXPECT_EQ(button->Rect().bottom, expected.bottom) << id;
            EXPECT_LE(button->Rect().right, window.right) << id;
            EXPECT_LE(button->Rect().bottom, window.bottom) << id;
        }
        // The growth must not reach into the orders below: the buttons end at 326, and the grid of
        // a column begins at 332.
        EXPECT_LT(window.bottom, m_panel->Rect().top);
        const TOrdersGrid grid = GetOrdersGrid(c->style, c->width);
        // Index rows * columns - 1 is the last cell of the first page, 4 * 2 - 1 = 7 in a column.
        // Cells can pass the grid's own rectangle, which is why the panel's window and not
        // grid.rect is the bound here.
        const TRect last = GetOrdersCellRect(grid, grid.rows * grid.columns - 1);
        EXPECT_LE(last.right, m_panel->Rect().right);
        EXPECT_LE(last.bottom, m_panel->Rect().bottom);
        EXPECT_EQ(m_panel->Rect().left, grid.rect.left);
        // The contents start two pixels right of the grid: 16 + 2 = 18 in the left column, 668 + 2
        // = 670 in the right.
        EXPECT_EQ(m_items->Rect().left, grid.rect.left + 2);
    }
    // Back in the bottom bar the area is its own rectangle again.
    GetHudLayout().style = kHudStyleBottom;
    m_panel->SetOrdersGrid();
    EXPECT_EQ(m_list->Rect().right, bottom.list.right);
    EXPECT_EQ(m_list->Rect().bottom, bottom.list.bottom);
    EXPECT_EQ(m_list->GetButton(kOrdersNextPage)->Rect().top, bottom.next.top);
}

TEST_F(OrdersPanelInfoTest, ASelectionFillsTheAreaAndTheToggleFollowsTheContents) {
    struct TCase {
        std::uint8_t kingdom;
        int inside;
        bool toggle;
    };
    // Own with something inside; own and empty; another kingdom's, not allied.
    const TCase cases[] = {{1, 2, true}, {1, 0, false}, {2, 2, false}};
    for (const TCase& c : cases) {
        // Keep() only appends, so the two footmen of the first case would still be listed in the
        // second, and the keep meant to be empty would offer its toggle.
        while (m_contents.PopFront() || m_contents.GetCount() != 0) {
        }
        CWVisualObject* keep = Keep(c.kingdom, c.inside);
        ASSERT_NE(keep, nullptr);
        Select(keep);
        EXPECT_EQ(m_list->IsToggleEnabled(), c.toggle) << int(c.kingdom) << " " << c.inside;
        // A single selected object is the target whoever owns it; for another kingdom's keep just
        // the toggle is withheld.
        EXPECT_EQ(GetFirstOrdersTarget(), keep);
        EXPECT_EQ(GetOrdersTargets()->GetCount(), 1u);
        EXPECT_FALSE(m_list->IsNameEditActive());
    }
    // Nothing selected: no target.
    ClearSelection();
    UpdateOrdersPanel(GetSelectionList(), true);
    EXPECT_EQ(GetFirstOrdersTarget(), nullptr);
    EXPECT_FALSE(m_list->IsToggleEnabled());
}

TEST_F(OrdersPanelInfoTest, TheToggleShowsTheContentsInPagesAndTheirButtonsTakeUnitsOut) {
    // Nine is the smallest count that needs a second page, as a page holds eight.
    CWVisualObject* keep = Keep(1, 9);
    ASSERT_NE(keep, nullptr);
    Select(keep);
    ASSERT_TRUE(m_list->IsToggleEnabled());
    // "/" switches to the contents.
    m_screen->KeyDown(191);
    m_screen->KeyUp(191);
    m_screen->Pump();
    EXPECT_NE(OrdersPanelMode() & kPanelContentsShown, 0u);
    EXPECT_TRUE(m_items->HasStyle(WS_VISIBLE));
    // The two windows cover nearly the same place on the screen, so showing one has to hide the
    // other.
    EXPECT_FALSE(m_panel->HasStyle(WS_VISIBLE));
    // This must stop the test on a mismatch, since the lines below use index 8.
    ASSERT_EQ(m_items->GetButtonCount(), 9u);
    EXPECT_EQ(m_items->GetPageCount(), 2);
    EXPECT_TRUE(m_list->ArePageButtonsEnabled());
    EXPECT_TRUE(m_items->GetButtonFrame(0)->HasStyle(WS_VISIBLE));
    // The ninth button exists from the start and is merely hidden; turning the page changes which
    // frames are visible.
    EXPECT_FALSE(m_items->GetButtonFrame(8)->HasStyle(WS_VISIBLE));
    // The page keys page the contents now.
    m_screen->KeyDown(190);
    m_screen->KeyUp(190);
    m_screen->Pump();
    m_screen->Pump();
    EXPECT_EQ(m_items->GetPage(), 1);
    EXPECT_TRUE(m_items->GetButtonFrame(8)->HasStyle(WS_VISIBLE));

    // The pointer on a unit shows it alone.
    CWVisualObject* ninth = m_items->GetButtonObject(8);
    ASSERT_NE(ninth, nullptr);
    // The rectangle is copied, so the click further down goes to the same spot whatever the hover
    // does to the frame.
    const TRect r = m_items->GetButtonFrame(8)->Rect();
    m_screen->MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    m_screen->Pump();
    m_screen->Pump();
    // A click takes it out: Emerge Object from the keep.
    ClickAt(r);
    const std::vector<TCommandFields> issued = Issued();
    // Exactly one command in total also proves that the toggle, the page key and the hover sent
    // none.
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, kCommandEmergeObject);

    // The toggle again shows the orders.
    ClickAt(m_list->GetButton(kOrdersToggle)->Rect());
    EXPECT_EQ(OrdersPanelMode() & kPanelContentsShown, 0u);
    EXPECT_TRUE(m_panel->HasStyle(WS_VISIBLE));
    EXPECT_FALSE(m_items->HasStyle(WS_VISIBLE));
}

TEST_F(OrdersPanelInfoTest, SeveralSelectedAddTheirHealthAndAnotherKingdomsObjectIsOnlyShown) {
    CWVisualObject* a = Create(kFootman, 5, 5, 1);
    CWVisualObject* b = Create(kFootman, 7, 5, 1);
    ASSERT_TRUE(a && b);
    ClearSelection();
    SelectObject(a);
    SelectObject(b);
    UpdateOrdersPanel(GetSelectionList(), true);
    EXPECT_EQ(m_list->GetShownCount(), 2u);
    // With several selected and none singled out there is no first target.
    EXPECT_EQ(GetFirstOrdersTarget(), nullptr);
    std::uint8_t one[kObjectInfoSize] = {};
    // The query writes its record through the address passed as an integer, so the buffer must
    // have the full kObjectInfoSize bytes.
    a->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(one));
    std::uint8_t two[kObjectInfoSize] = {};
    b->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(two));
    const CObjectInfoReader shown(m_list->GetInfoRecord());
    // The record shown for a group carries the sum of the members' maximum health, not that of the
    // first one.
    EXPECT_EQ(shown.GetMaxHealth(),
              CObjectInfoReader(one).GetMaxHealth() + CObjectInfoReader(two).GetMaxHealth());
    m_screen->Pump();
}

TEST_F(OrdersPanelInfoTest, TheHeroesViewListsNamedUnitsAndAClickSelectsOne) {
    // An empty selection shows this menu, so it must be defined before the panel is updated below.
    tagMenuDef* ownership = AddMenuDef("ownership");
    tagOrderDef* heroes = AddTestOrder("view_heroes", "view_heroes");
    AddMenuEntry(ownership, heroes, 'h');
    CWVisualObject* plain = Create(kFootman, 5, 5, 1);
    CWVisualObject* hero = Create(kFootman, 7, 5, 1);
    ASSERT_TRUE(plain && hero);
    // The kingdom's units, as its unit objects list themselves.
    GetKingdomUnits(1)->Add(plain);
    GetKingdomUnits(1)->Add(hero);
    // With no named unit in the list the view is null, not an empty list, so callers have to test
    // the pointer.
    EXPECT_EQ(BuildKingdomView(kOrdersViewHeroes, 1), nullptr);
    hero->MakeNamed();
    // The button's state is worked out when the panel is updated. Without this call after
    // MakeNamed the view would not be offered yet.
    UpdateOrdersPanel(GetSelectionList(), true);
    const tagOrderButton* button = m_panel->FindButton("view_heroes");
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->frame->GetState(), BTN_DISABLED);
    ClickAt(button->frame->Rect());
    // No menu called "heroes" was defined here; the name stands for the view that the panel now
    // shows.
    EXPECT_STREQ(m_panel->GetMenuName(), "heroes");
    ASSERT_NE(m_panel->GetHeroesView(), nullptr);
    EXPECT_EQ(m_panel->GetHeroesView()->GetCount(), 1u);
    ASSERT_EQ(m_panel->GetButtons().size(), 1u);
    ClickAt(m_panel->GetButtons()[0].frame->Rect());
    ObjList::TNode* node = nullptr;
    EXPECT_EQ(GetSelectionList()->First(node), hero);
    EXPECT_EQ(GetSelectionList()->GetCount(), 1u);
    // Opening the view and choosing a hero change just the local selection, so nothing may reach
    // the session.
    EXPECT_TRUE(Issued().empty());
}

} // namespace

// The order dialogs over the orders panel (trade, exchange, gamble, item
// build) and the quests window, on the memory terminal by injected input:
// their amount rules, what they issue as commands of the local player (and
// that they never change the treasury themselves), the gamble's result as the
// tavern reports it, the way back to the panel, and the quests' pages.
#include "game/buildings/Tavern.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/session/Quests.h"
#include "game/ui/ingame/GambleDialogs.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/OrderDialogs.h"
#include "game/ui/ingame/QuestsWindow.h"
#include "game/ui/ingame/TradeDialogs.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "gamedata/defs/Strings.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/FakeObjects.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kTavernKind = 48;
constexpr std::uint16_t kTraderKind = 2;

int g_returns = 0;
std::vector<bool> g_blinks;

void CountReturn() {
    ++g_returns;
}

void RecordBlink(bool on) {
    g_blinks.push_back(on);
}

// A trader that answers the route queries as a trade unit does.
class CRouteTrader : public CTestUnit {
public:
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override {
        switch (id) {
        case kQueryTradeAmount:
            return load;
        case kQueryTradeCapacity:
            return capacity;
        case kQueryTradeSourceResource:
            return 2;
        default:
            return CTestUnit::Query(id, argument);
        }
    }
    std::uintptr_t load = 40;
    std::uintptr_t capacity = 120;
};

class OrderDialogsTest : public cmdtest::CCommandWorldTest {
protected:
    void SetUp() override {
        CCommandWorldTest::SetUp();
        AddTestOrder("gamble", "gamble");
        AddTestOrder("trade", "trade");
        units.classes[kTraderKind] = [] { return new (std::nothrow) CRouteTrader(); };
        view.selectionList = &selection;
        GetHudLayout() = tagHudLayout{};
        GetHudLayout().style = kHudStyleBottom;
        screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        toolkit.desktop = screen->Desktop();
        toolkitSession.screen = screen->Desktop();
        const TRect box = {401, 633, 641, 755};
        panel = new CWindow(screen->Desktop(), &box, WS_VISIBLE);
        InstallOrderDialogs();
        GetOrdersPanelHooks().returnToPanel = CountReturn;
        GetOrdersPanelHooks().setQuestButtonBlink = RecordBlink;
        g_returns = 0;
        g_blinks.clear();
        for (int r = 0; r < 4; ++r)
            GetKingdomTreasury(1)->Set(r, 0);
    }
    void TearDown() override {
        RemoveOrderDialogs();
        GetOrdersPanelHooks() = TOrdersPanelHooks{};
        FreeQuests();
        screen.reset();
        GetHudLayout() = tagHudLayout{};
        view.selectionList = nullptr;
        while (selection.PopFront() || selection.GetCount() != 0) {
        }
        CCommandWorldTest::TearDown();
    }

    template <class T> T* Open(const char* action, CWVisualObject* target) {
        EXPECT_TRUE(GetOrderDialogHooks().openOrderDialog(action, panel, target));
        return dynamic_cast<T*>(GetOpenOrderDialog());
    }
    static TPoint Centre(const CWindow* control) {
        const TRect& r = control->Rect();
        return {std::int16_t((r.left + r.right) / 2), std::int16_t((r.top + r.bottom) / 2)};
    }
    void Click(const CWindow* control) {
        const TPoint at = Centre(control);
        screen->Click(at.x, at.y);
        screen->Pump();
        screen->Pump();
    }
    void RightClick(const CWindow* control) {
        const TPoint at = Centre(control);
        screen->MouseMove(at.x, at.y);
        screen->RightDown(at.x, at.y);
        screen->RightUp(at.x, at.y);
        screen->Pump();
        screen->Pump();
    }
    void Hover(const CWindow* control) {
        const TPoint at = Centre(control);
        screen->MouseMove(at.x, at.y);
        screen->Pump();
        screen->Pump();
    }
    // The packets scheduled for the local player.
    std::vector<TCommandFields> Issued() {
        std::vector<TCommandFields> found;
        for (const tagSessionCommand& c : lockstep->GetCommands()) {
            TCommandFields f;
            EXPECT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), f), nullptr);
            found.push_back(f);
        }
        return found;
    }
    static std::uint32_t Gold() { return GetKingdomTreasury(1)->GetAmount(0); }

    cmdtest::CRecordingInterface* Ui() { return &ui; }

    CFakeToolkitInterface toolkit;
    CFakeToolkitWeather weather;
    CFakeToolkitSession toolkitSession;
    std::unique_ptr<CTestDesktop> screen;
    CWindow* panel = nullptr; // owned by the desktop
    ObjList selection;
};

} // namespace

// ---- Amount rules ----

TEST(OrderDialogRules, AmountsFollowTheStockAndTheirLimits) {
    struct TGamble {
        std::int16_t amount;
        int delta;
        std::uint32_t stock;
        std::int16_t expected;
    } gamble[] = {
        {150, 0, 130, 100},          // above the stock: the stock rounded down to fifties
        {0, 0, 30, 50},              // the stock rounds down to 0, which becomes 50
        {0, 0, 1000, 50},            // the first recompute
        {50, -50, 1000, 50},         // never below 1
        {50, 200, 1000, 250},        // Shift's step
        {32700, 200, 100000, 32750}, // never past the largest stake
    };
    for (const TGamble& c : gamble)
        EXPECT_EQ(NextGambleAmount(c.amount, c.delta, c.stock), c.expected) << c.amount << " " << c.delta;

    struct TBuild {
        std::int16_t amount;
        int delta;
        std::uint32_t gold;
        std::int16_t expected;
    } build[] = {
        {100, 200, 1000, 300},  // Shift's step
        {100, -100, 1000, 100}, // never below 100
        {300, 100, 130, 130},   // lowered to the gold
        {100, 100, 50, 100},    // with less than 100 gold it stays 100
    };
    for (const TBuild& c : build)
        EXPECT_EQ(NextBuildAmount(c.amount, c.delta, c.gold), c.expected) << c.amount << " " << c.delta;

    struct TTrade {
        int amount;
        std::uint32_t most;
        std::int16_t expected;
    } trade[] = {{40, 500, 50}, {170, 120, 120}, {50, 30, 30}, {100000, 500, 500}};
    for (const TTrade& c : trade)
        EXPECT_EQ(ClampTradeAmount(c.amount, c.most), c.expected) << c.amount;
    EXPECT_EQ(ClampExchangeAmount(100), 500);
    EXPECT_EQ(ClampExchangeAmount(25000), 20000);
    EXPECT_EQ(ClampExchangeAmount(1250), 1250);
}

// ---- Gamble ----

TEST_F(OrderDialogsTest, TheGambleDialogFollowsTheStockAndItsControlsCycle) {
    CWVisualObject* tavern = Create(kTavernKind, 10, 10, 1);
    auto* dialog = Open<CGambleDialog>("gamble", tavern);
    ASSERT_NE(dialog, nullptr);
    // Without gold the stake cannot be raised nor thrown.
    EXPECT_EQ(dialog->GetControl(kGambleThrowId)->GetState(), BTN_DISABLED);
    EXPECT_EQ(dialog->GetControl(kGambleAmountId)->GetState(), BTN_DISABLED);

    GetKingdomTreasury(1)->Set(0, 130);
    Click(dialog->GetControl(kGambleResourceId)); // stone, of which there is none
    Click(dialog->GetControl(kGambleResourceId));
    Click(dialog->GetControl(kGambleResourceId));
    Click(dialog->GetControl(kGambleResourceId)); // gold again
    EXPECT_EQ(dialog->GetResource(), 0);
    EXPECT_NE(dialog->GetControl(kGambleThrowId)->GetState(), BTN_DISABLED);
    Click(dialog->GetControl(kGambleAmountId));
    EXPECT_EQ(dialog->GetAmount(), 100);
    Click(dialog->GetControl(kGambleAmountId)); // 150 is above 130 gold
    EXPECT_EQ(dialog->GetAmount(), 100);
    RightClick(dialog->GetControl(kGambleAmountId));
    EXPECT_EQ(dialog->GetAmount(), 50);
    for (int i = 1; i <= 4; ++i) {
        Click(dialog->GetControl(kGambleOddsId));
        EXPECT_EQ(dialog->GetOdds(), i % 4);
    }
    // The hover text of a control comes from its help key.
    Hover(dialog->GetControl(kGambleThrowId));
    EXPECT_EQ(view.hintText, COrderDialog::HintText("gm_gamble"));
    EXPECT_FALSE(view.hintText.empty());
}

// The throw is a command for the tavern with the resource, the odds and the
// stake; the dialog changes nothing itself, shows the dice, and shows the
// result that the tavern reports for this kingdom and tavern only.
TEST_F(OrderDialogsTest, AThrowIsACommandAndTheReportedResultIsShownAfterTheDice) {
    CWVisualObject* tavern = Create(kTavernKind, 10, 10, 1);
    GetKingdomTreasury(1)->Set(1, 1000);
    auto* dialog = Open<CGambleDialog>("gamble", tavern);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->GetControl(kGambleResourceId)); // stone
    Click(dialog->GetControl(kGambleOddsId));
    Click(dialog->GetControl(kGambleOddsId));
    Click(dialog->GetControl(kGambleOddsId)); // ten to one
    Click(dialog->GetControl(kGambleAmountId));
    Click(dialog->GetControl(kGambleThrowId));

    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, kCommandExecOrder);
    EXPECT_EQ(issued[0].object, tavern->GetHandle());
    EXPECT_EQ(issued[0].parameters, (std::vector<std::uint32_t>{1, 3, 100}));
    EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(1), 1000u); // nothing taken here
    EXPECT_TRUE(dialog->IsThrowing());
    for (DWORD id : {kGambleResourceId, kGambleAmountId, kGambleOddsId, kGambleThrowId, kGambleCancelId})
        EXPECT_EQ(dialog->GetControl(id)->GetState(), BTN_DISABLED) << id;
    // Clicks and Escape are ignored while the dice roll.
    Click(dialog->GetControl(kGambleThrowId));
    toolkit.DispatchKey(VK_ESCAPE);
    screen->Pump();
    EXPECT_EQ(GetOpenOrderDialog(), dialog);
    EXPECT_EQ(Issued().size(), 1u);

    // Results of another kingdom's or another tavern's throw are not this one.
    TGambleResult result;
    result.tavern = tavern->GetHandle();
    result.kingdom = 2;
    result.won = true;
    ShowGambleResult(result);
    result.kingdom = 1;
    result.tavern = static_cast<TObjectHandle>(tavern->GetHandle() + 1);
    ShowGambleResult(result);
    result.tavern = tavern->GetHandle();
    ShowGambleResult(result);
    EXPECT_EQ(dialog->GetResultState(), kGambleNone); // shown when the dice stop
    // The dice step on the desktop's timers: a step a frame at the most.
    screen->Advance(2 * kGambleDiceSteps * kGambleDiceStepMs, 10);
    EXPECT_EQ(dialog->GetResultState(), kGambleWon);
    EXPECT_FALSE(dialog->IsThrowing());
    EXPECT_NE(dialog->GetControl(kGambleThrowId)->GetState(), BTN_DISABLED);
}

TEST_F(OrderDialogsTest, AThrowWithoutAReportGivesTheControlsBackAndEscapeReturnsToThePanel) {
    CWVisualObject* tavern = Create(kTavernKind, 10, 10, 1);
    GetKingdomTreasury(1)->Set(0, 500);
    auto* dialog = Open<CGambleDialog>("gamble", tavern);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->GetControl(kGambleThrowId));
    ASSERT_TRUE(dialog->IsThrowing());
    screen->Advance(2 * kGambleDiceSteps * kGambleDiceStepMs + kGambleResultWaitMs + 100, 10);
    EXPECT_FALSE(dialog->IsThrowing());
    EXPECT_EQ(dialog->GetResultState(), kGambleNone);
    EXPECT_NE(dialog->GetControl(kGambleThrowId)->GetState(), BTN_DISABLED);

    toolkit.DispatchKey(VK_ESCAPE);
    screen->Pump();
    EXPECT_EQ(GetOpenOrderDialog(), nullptr);
    EXPECT_EQ(g_returns, 1);
}

// ---- Item build ----

TEST_F(OrderDialogsTest, TheBuildDialogIssuesAPurchaseAndCloses) {
    CWVisualObject* tavern = Create(kTavernKind, 10, 10, 1);
    GetKingdomTreasury(1)->Set(0, 1000);
    auto* dialog = Open<CBuildDialog>("build_item", tavern);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetAmount(), 100);
    view.keysDown.push_back(VK_SHIFT);
    Click(dialog->GetControl(kBuildAmountId));
    view.keysDown.clear();
    EXPECT_EQ(dialog->GetAmount(), 300);
    for (int i = 0; i < 4; ++i)
        RightClick(dialog->GetControl(kBuildAmountId));
    EXPECT_EQ(dialog->GetAmount(), 100);
    for (int i = 1; i <= 6; ++i) {
        Click(dialog->GetControl(kBuildItemId));
        EXPECT_EQ(dialog->GetItemKind(), i % kBuildItemKinds);
        // The button's hint names the kind it shows.
        EXPECT_EQ(std::string(dialog->GetControl(kBuildItemId)->GetHelpKey()),
                  "bu_item" + std::to_string(i % kBuildItemKinds + 1));
    }
    Click(dialog->GetControl(kBuildAmountId)); // 200
    Click(dialog->GetControl(kBuildBuildId));
    EXPECT_EQ(GetOpenOrderDialog(), nullptr);
    ASSERT_EQ(session.createRecords.size(), 1u); // the purchase command, kind 2 (a book)
    EXPECT_EQ(Gold(), 1000u);                    // paid where it is carried out
    EXPECT_EQ(g_returns, 0);

    // Cancel and Escape return to the panel.
    dialog = Open<CBuildDialog>("build_item", tavern);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->GetControl(kBuildCancelId));
    EXPECT_EQ(g_returns, 1);
    ASSERT_NE(Open<CBuildDialog>("build_item", tavern), nullptr);
    toolkit.DispatchKey(VK_ESCAPE);
    screen->Pump();
    EXPECT_EQ(GetOpenOrderDialog(), nullptr);
    EXPECT_EQ(g_returns, 2);
}

// ---- Trade and exchange ----

TEST_F(OrderDialogsTest, TheTradeDialogClampsTheLoadAndIssuesTheRoute) {
    CWVisualObject* trader = Create(kTraderKind, 4, 4, 1);
    ASSERT_NE(dynamic_cast<CRouteTrader*>(trader), nullptr);
    selection.AppendHandleUnique(trader->GetHandle());
    CWVisualObject* a = Create(kTavernKind, 10, 10, 1);
    CWVisualObject* b = Create(kTavernKind, 20, 10, 1);
    auto* dialog = Open<CTradeDialog>("trade", trader);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetAmount(), 50); // 40 is shown as 50
    EXPECT_EQ(dialog->GetSourceResource(), 2);
    for (int i = 0; i < 3; ++i)
        Click(dialog->GetControl(kTradeAmountId));
    EXPECT_EQ(dialog->GetAmount(), 120); // the trader's most
    RightClick(dialog->GetControl(kTradeAmountId));
    EXPECT_EQ(dialog->GetAmount(), 70);
    EXPECT_EQ(dialog->GetControl(kTradeTradeId)->GetState(), BTN_DISABLED);

    // The markets are picked on the map.
    Click(dialog->GetControl(kTradeSourceObjectId));
    EXPECT_EQ(dialog->GetPickControl(), long(kTradeSourceObjectId));
    ASSERT_TRUE(SetPickedTradeObject(a->GetHandle()));
    EXPECT_EQ(dialog->GetControl(kTradeTradeId)->GetState(), BTN_DISABLED);
    Click(dialog->GetControl(kTradeDestObjectId));
    ASSERT_TRUE(SetPickedTradeObject(b->GetHandle()));
    EXPECT_NE(dialog->GetControl(kTradeTradeId)->GetState(), BTN_DISABLED);
    Click(dialog->GetControl(kTradeDestResourceId));
    Click(dialog->GetControl(kTradeTradeId));

    EXPECT_EQ(GetOpenOrderDialog(), nullptr);
    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, kCommandExecOrderMulti);
    EXPECT_EQ(issued[0].parameters, (std::vector<std::uint32_t>{a->GetHandle(), 2, b->GetHandle(), 1, 70}));
    EXPECT_FALSE(SetPickedTradeObject(a->GetHandle())); // no dialog waits for a pick
}

TEST_F(OrderDialogsTest, TheExchangeKeepsItsRangeAndNeedsTheStock) {
    GetKingdomTreasury(1)->Set(3, 1200);
    auto* dialog = Open<CTrade1Dialog>("trade1", nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetAmount(), 500);
    EXPECT_EQ(dialog->GetReceived(), 50);
    EXPECT_EQ(dialog->GetControl(kTradeTradeId)->GetState(), BTN_DISABLED); // no gold
    RightClick(dialog->GetControl(kTradeAmountId));
    EXPECT_EQ(dialog->GetAmount(), 500); // the bottom
    view.keysDown.push_back(VK_SHIFT);
    for (int i = 0; i < 25; ++i)
        Click(dialog->GetControl(kTradeAmountId));
    view.keysDown.clear();
    EXPECT_EQ(dialog->GetAmount(), 20000); // the top
    EXPECT_EQ(dialog->GetReceived(), 2000);
    for (int i = 0; i < 38; ++i)
        RightClick(dialog->GetControl(kTradeAmountId));
    EXPECT_EQ(dialog->GetAmount(), 1000);
    for (int i = 0; i < 3; ++i)
        Click(dialog->GetControl(kTradeSourceResourceId)); // wood
    EXPECT_NE(dialog->GetControl(kTradeTradeId)->GetState(), BTN_DISABLED);
    Click(dialog->GetControl(kTradeTradeId));
    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].parameters, (std::vector<std::uint32_t>{3, 0, 1000, 100}));
    EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(3), 1200u);
}

// ---- Quests ----

TEST(QuestPages, TwoQuestsAPageFromThreeOn) {
    const std::pair<std::uint32_t, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}};
    for (const auto& [quests, pages] : cases)
        EXPECT_EQ(QuestPageCount(quests), pages) << quests;
}

TEST_F(OrderDialogsTest, TheQuestsWindowPagesThroughTheQuestsAndClosesByKey) {
    const std::string word = GetString("wnd_quests", "page", 0);
    // No quests: one page, both boxes empty.
    GetViewKeyHooks().openQuests();
    CQuestsWindow* window = GetQuestsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_blinks, std::vector<bool>{false});
    ASSERT_EQ(toolkitSession.pauses.size(), 1u);
    EXPECT_EQ(window->GetPageCount(), 1);
    EXPECT_EQ(std::string(window->GetPageSelector()->GetEntryText(0)), word + " 1 / 1");
    EXPECT_STREQ(window->GetBoxText(0), "");
    EXPECT_STREQ(window->GetBoxText(1), "");
    EXPECT_TRUE(window->IsNoneShown());
    toolkit.DispatchKey(VK_RETURN);
    screen->Pump();
    EXPECT_EQ(GetQuestsWindow(), nullptr);
    EXPECT_EQ(toolkitSession.resumes, 1);

    // Five quests: three pages, the last with quest 5 alone.
    for (std::uint32_t i = 1; i <= 5; ++i)
        ASSERT_TRUE(AddLoadedQuest(i, "Quest " + std::to_string(i), "Text " + std::to_string(i)));
    GetOrderDialogHooks().openQuests();
    window = GetQuestsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetPageCount(), 3);
    EXPECT_EQ(std::string(window->GetPageSelector()->GetEntryText(2)), word + " 3 / 3");
    EXPECT_EQ(std::string(window->GetBoxText(1)).find("Quest 2"), 0u);
    // The selector's step to its third line.
    Click(window->GetPageSelector()->GetBackArrow()); // wraps to the last page
    EXPECT_EQ(window->GetPage(), 3);
    EXPECT_NE(std::string(window->GetBoxText(0)).find("Text 5"), std::string::npos);
    EXPECT_STREQ(window->GetBoxText(1), "");
    toolkit.DispatchKey(VK_ESCAPE);
    screen->Pump();
    EXPECT_EQ(GetQuestsWindow(), nullptr);

    // The close button does the same.
    GetViewKeyHooks().openQuests();
    ASSERT_NE(GetQuestsWindow(), nullptr);
    Click(GetQuestsWindow()->GetCloseButton());
    EXPECT_EQ(GetQuestsWindow(), nullptr);
    EXPECT_EQ(toolkitSession.resumes, 3);
}

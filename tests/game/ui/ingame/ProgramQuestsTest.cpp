// The real program, started on a saved game as main starts it (headless):
// its start-up installs the order dialogs and the quests window where the
// orders panel, the main view's keys, the trade marker and the tavern reach
// them, F8 opens the quests window over the paused game, Escape closes it,
// and the shutdown takes it all out again.
#include "compat/VirtualKeys.h"
#include "game/buildings/Tavern.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GambleDialogs.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/OrderDialogs.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/Selection.h"
#include "game/session/Quests.h"
#include "gamedata/defs/Equations.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/ui/ingame/QuestsWindow.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ProgramQuestsTest : public CProgramRunTest {
protected:
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }
    CTempFolder m_folder;
};

TEST_F(ProgramQuestsTest, TheProgramInstallsTheDialogsAndF8OpensTheQuestsWindow) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    bool installed = false;
    bool opened = false;
    bool paused = false;
    bool closed = false;
    int frames = 0;
    int step = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      auto* window = dynamic_cast<CMemoryWindow*>(GetProgramState().window);
                      if (!GetGameView() || !window || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      switch (step++) {
                      case 0:
                          installed = AreOrderDialogsInstalled() && GetGambleResultHook() == ShowGambleResult;
                          window->QueueKey(true, VK_F1 + 7);
                          window->QueueKey(false, VK_F1 + 7);
                          return false;
                      case 1:
                      case 2:
                          return false;
                      case 3:
                          opened = GetQuestsWindow() != nullptr;
                          paused = GetGameSessionState().pauseReasons != 0;
                          window->QueueKey(true, VK_ESCAPE);
                          window->QueueKey(false, VK_ESCAPE);
                          return false;
                      case 4:
                      case 5:
                          return false;
                      default:
                          closed = GetQuestsWindow() == nullptr;
                          return true;
                      }
                  }),
              0);
    EXPECT_TRUE(installed);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(closed);
    // The shutdown took the entries out.
    EXPECT_FALSE(AreOrderDialogsInstalled());
    EXPECT_EQ(GetViewKeyHooks().openQuests, nullptr);
    EXPECT_EQ(GetGambleResultHook(), nullptr);
}

// The game loads the formula table: the quests order of the empty
// selection names the formula "quests_given" (QuestCount > 0) as its ENABLE,
// so it is offered while the map's quest stands, refused once no quest is
// left, offered again when a quest is given, and refused when it goes.
TEST_F(ProgramQuestsTest, TheQuestsOrderIsOfferedOnlyWhileItsFormulaGivesNonZero) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    std::string formula;
    bool loaded = false;
    std::uint32_t questsAtStart = 0;
    int frames = 0;
    int step = 0;
    // The order's button state (0 enabled, 3 disabled) and whether the panel
    // gives it, before a quest, with one, and after it went.
    DWORD state[3] = {99, 99, 99};
    bool given[3] = {true, false, true};
    std::int32_t value[3] = {-1, -1, -1};
    auto look = [&](int i) {
        COrdersButtons* panel = GetOrdersButtons();
        const tagOrderDef* order = FindOrderDef("view_quests");
        const tagOrderButton* button = panel ? panel->FindButton("view_quests") : nullptr;
        if (!order || !button || !button->frame)
            return;
        state[i] = button->frame->GetState();
        given[i] = panel->CanGiveOrder(order);
        EvaluateEquation(FindEquation(order->enable), &value[i]);
    };
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      if (!GetGameView() || !GetOrdersButtons() || !GetGameSessionState().gameExists ||
                          ++frames < 5)
                          return false;
                      switch (step++) {
                      case 0:
                          if (const tagOrderDef* order = FindOrderDef("view_quests"))
                              formula = order->enable;
                          loaded = FindEquation("quests_given") != nullptr;
                          // The map's own quest goes: no quest is left.
                          questsAtStart = CountQuests();
                          while (const TQuest* quest = GetQuest(0))
                              RemoveQuest(quest->id);
                          ClearSelection();
                          return false;
                      case 1:
                          look(0);
                          OnNewQuest(7, "The ford", "Hold the ford.");
                          return false;
                      case 2:
                          look(1);
                          RemoveQuest(7);
                          return false;
                      default:
                          look(2);
                          return true;
                      }
                  }),
              0);
    EXPECT_EQ(formula, "quests_given");
    EXPECT_TRUE(loaded);
    EXPECT_GT(questsAtStart, 0u) << "the map gives its quest at the start";
    EXPECT_EQ(value[0], 0);
    EXPECT_EQ(state[0], 3u);
    EXPECT_FALSE(given[0]);
    EXPECT_EQ(value[1], 1);
    EXPECT_EQ(state[1], 0u);
    EXPECT_TRUE(given[1]);
    EXPECT_EQ(value[2], 0);
    EXPECT_EQ(state[2], 3u);
    EXPECT_FALSE(given[2]);
}

} // namespace

// The real program, started on a saved game as main starts it (headless):
// its start-up installs the order dialogs and the quests window where the
// orders panel, the main view's keys, the trade marker and the tavern reach
// them, F8 opens the quests window over the paused game, Escape closes it,
// and the shutdown takes it all out again.
#include "compat/VirtualKeys.h"
#include "game/buildings/Tavern.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/session/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GambleDialogs.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/OrderDialogs.h"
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

} // namespace

// The real program, started on a saved game as main starts it (headless):
// its start-up installs the diplomacy, tribute and end-game dialogs where the
// main view's keys and the HUD reach them, F5 opens the diplomacy dialog
// over the paused game and Escape closes it, and the shutdown takes them out
// again; every pair of lines of the end-game dialog fits its labels.
#include "compat/MessageBox.h"
#include "compat/VirtualKeys.h"
#include "game/objects/core/SessionServices.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/ui/ingame/DiplomacyDialogs.h"
#include "game/ui/ingame/EndGameDialog.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

class ProgramDialogsTest : public CProgramRunTest {
protected:
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }
    CTempFolder m_folder;
};

TEST_F(ProgramDialogsTest, TheProgramInstallsTheDialogsAndF5OpensDiplomacy) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    bool installed = false;
    bool opened = false;
    int rows = -1;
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
                          installed = AreInGameDialogsInstalled();
                          window->QueueKey(true, VK_F1 + 4);
                          window->QueueKey(false, VK_F1 + 4);
                          return false;
                      case 1:
                      case 2:
                          return false;
                      case 3:
                          opened = GetDiplomacyDialog() != nullptr;
                          rows = opened ? GetDiplomacyDialog()->GetRowCount() : -1;
                          paused = GetGameSessionState().pauseReasons != 0;
                          window->QueueKey(true, VK_ESCAPE);
                          window->QueueKey(false, VK_ESCAPE);
                          return false;
                      case 4:
                      case 5:
                          return false;
                      default:
                          closed = GetDiplomacyDialog() == nullptr;
                          return true;
                      }
                  }),
              0);
    EXPECT_TRUE(installed);
    EXPECT_TRUE(opened);
    EXPECT_GE(rows, 1);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(AreInGameDialogsInstalled());
    EXPECT_EQ(GetViewKeyHooks().openDiplomacy, nullptr);
}

// Every pair of lines that the session shows at the end of a game (a
// victory, a defeat, a network game left, one left out of step) stands whole
// in the dialog's labels, in the program's own font: a label cuts what is
// wider than it.
TEST_F(ProgramDialogsTest, EveryLineOfTheEndOfAGameFitsItsLabel) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    const struct {
        const char* first;
        const char* second;
    } pairs[] = {{"win1", "win2"}, {"lose1", "lose2"}, {"left1", "left2"}, {"left1", "left_async"}};
    struct TShown {
        std::string key, text;
        int width = -1, room = 0;
    };
    std::vector<TShown> shown;
    int frames = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      if (!GetGameView() || !GetGameSessionState().gameExists || ++frames < 5)
                          return false;
                      for (const auto& pair : pairs) {
                          GetInterfaceServices().OpenEndGameDialog(pair.first, pair.second,
                                                                   "IMAGES\\screens\\lose.bmp", false, false);
                          const CEndGameDialog* dialog = GetEndGameDialog();
                          for (int j = 0; dialog && j < kEndGameLabels; ++j) {
                              const CCaptionCtl* label = dialog->GetLabel(j);
                              TShown line{j == 0 ? pair.first : pair.second, dialog->GetLabelText(j)};
                              if (label && label->GetFont()) {
                                  line.width = label->GetFont()->GetTextWidth(line.text.c_str(), -1);
                                  line.room = label->Rect().right - label->Rect().left + 1;
                              }
                              shown.push_back(line);
                          }
                      }
                      return true;
                  }),
              0);
    ASSERT_EQ(shown.size(), 2 * std::size(pairs));
    for (const TShown& line : shown) {
        EXPECT_FALSE(line.text.empty()) << line.key;
        EXPECT_GT(line.width, 0) << line.key;
        EXPECT_LE(line.width, line.room) << line.key << ": \"" << line.text << "\"";
    }
}

// A program with a window: its own message boxes are the game's.
int WindowedBox(HWND, const char*, const char*, UINT) {
    return IDOK;
}

// A question asked while a game runs stands in the game's own message box
// until the player answers it: the frame loop goes on under it (the box is
// drawn and takes the keys) while the game waits, and Escape answers with the
// second button.
TEST_F(ProgramDialogsTest, TheGamesMessageBoxWaitsForTheAnswerWhileTheGameWaits) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    int answer = 0;
    int passesUnder = 0;
    bool boxShown = false;
    std::uint32_t timeBefore = 0;
    std::uint32_t timeUnder = 0;
    bool asked = false;
    int frames = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      auto* window = dynamic_cast<CMemoryWindow*>(GetProgramState().window);
                      if (!GetGameView() || !window || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      if (asked) {
                          // A pass under the box.
                          boxShown = boxShown || GetCurrentMsgBox() != nullptr;
                          timeUnder = GetGameTime();
                          if (++passesUnder == 5) {
                              window->QueueKey(true, VK_ESCAPE);
                              window->QueueKey(false, VK_ESCAPE);
                          }
                          return false;
                      }
                      if (answer)
                          return true;
                      asked = true;
                      timeBefore = GetGameTime();
                      SetMessageBoxBackend(WindowedBox);
                      answer = SystemMessageBox("Leave the game?", "Question", MB_YESNO);
                      SetMessageBoxBackend(nullptr);
                      asked = false;
                      return false;
                  }),
              0);
    EXPECT_TRUE(boxShown);
    EXPECT_GE(passesUnder, 5);
    EXPECT_EQ(timeUnder, timeBefore);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(GetCurrentMsgBox(), nullptr);
}

} // namespace

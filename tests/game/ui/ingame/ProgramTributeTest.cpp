// The real program, headless on "Two Camps": the tribute dialog played with
// the pointer and the keys as a player does. Digits go into the cell under
// the pointer; a click gives 100 and what is typed next takes its place;
// with the pointer over no cell the digits go on into the cell last used;
// Enter sends, and the amounts leave the kingdom's stock once the commands
// ran.
#include "compat/VirtualKeys.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/DiplomacyDialogs.h"
#include "game/ui/ingame/GameView.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kGold = 0;
constexpr int kStone = 1;

void TypeKeys(const std::vector<int>& keys) {
    for (int key : keys) {
        Window()->QueueKey(true, key);
        Window()->QueueKey(false, key);
    }
}

void PointAt(const CWindow* control) {
    if (!control)
        return;
    const TRect& r = control->Rect();
    Window()->QueueMouse(TEV_MOUSEMOVE, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class ProgramTributeTest : public CProgramRunTest {
protected:
    CTempFolder m_folder;
};

TEST_F(ProgramTributeTest, DigitsGoWhereThePointerIsAClickIsTypedOverAndEnterSends) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20);
    ASSERT_FALSE(save.empty());
    int frames = 0;
    int step = 0;
    int wait = 0;
    std::uint8_t local = 0, other = 0;
    std::uint32_t localGold = 0, localStone = 0;
    std::vector<std::string> failures;
    std::int32_t stoneTyped = -1, goldClicked = -1, goldTyped = -1, goldGoneOn = -1;
    bool sentAndClosed = false;
    std::uint32_t spentGold = 0, spentStone = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      if (!GetGameView() || !Window() || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      if (Window()->GetQueuedInputCount() > 0 || (wait > 0 && wait--))
                          return false;
                      CTributeDialog* dialog = GetTributeDialog();
                      switch (step++) {
                      case 0:
                          local = GetSessionServices().GetGameSettings().localKingdom;
                          OpenTributeDialog();
                          wait = 2;
                          return false;
                      case 1:
                          if (!dialog || dialog->GetRowCount() < 1)
                              return true;
                          other = dialog->GetRow(0).kingdom;
                          localGold = GetKingdomTreasury(local)->GetAvailable(kGold);
                          localStone = GetKingdomTreasury(local)->GetAvailable(kStone);
                          // No click: the pointer over the stone cell.
                          PointAt(dialog->GetAmountButton(0, kStone));
                          wait = 1;
                          return false;
                      case 2:
                          TypeKeys({'2', '5'});
                          wait = 1;
                          return false;
                      case 3:
                          stoneTyped = dialog ? dialog->GetAmount(0, kStone) : -1;
                          Click(dialog ? dialog->GetAmountButton(0, kGold) : nullptr);
                          wait = 1;
                          return false;
                      case 4:
                          goldClicked = dialog ? dialog->GetAmount(0, kGold) : -1;
                          TypeKeys({'7'});
                          wait = 1;
                          return false;
                      case 5:
                          goldTyped = dialog ? dialog->GetAmount(0, kGold) : -1;
                          // The pointer leaves the cells (over the title).
                          if (dialog)
                              Window()->QueueMouse(TEV_MOUSEMOVE, dialog->Rect().left + 120,
                                                   dialog->Rect().top + 40);
                          wait = 1;
                          return false;
                      case 6:
                          TypeKeys({VK_NUMPAD0 + 5});
                          wait = 1;
                          return false;
                      case 7:
                          goldGoneOn = dialog ? dialog->GetAmount(0, kGold) : -1;
                          // The stone cell is what it was.
                          if (dialog && dialog->GetAmount(0, kStone) != stoneTyped)
                              failures.push_back("the stone cell changed to " +
                                                 std::to_string(dialog->GetAmount(0, kStone)));
                          TypeKeys({VK_RETURN});
                          wait = 2;
                          return false;
                      case 8:
                          sentAndClosed = dialog == nullptr;
                          return false;
                      default:
                          // The commands run at their tick. (The computer
                          // kingdom's own stock moves on as it plays: only
                          // the local kingdom, whose workers stand idle, is
                          // counted to the coin.)
                          spentGold = localGold - GetKingdomTreasury(local)->GetAvailable(kGold);
                          spentStone = localStone - GetKingdomTreasury(local)->GetAvailable(kStone);
                          return (spentGold != 0 && spentStone != 0) || step > 600;
                      }
                  }),
              0);
    ASSERT_NE(other, 0);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(stoneTyped, 25);
    EXPECT_EQ(goldClicked, 100);
    EXPECT_EQ(goldTyped, 7);
    EXPECT_EQ(goldGoneOn, 75);
    EXPECT_TRUE(sentAndClosed);
    EXPECT_EQ(spentGold, 75u);
    EXPECT_EQ(spentStone, 25u);
}

} // namespace

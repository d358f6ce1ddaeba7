// The real program, started as main starts it (headless, on the test clock)
// on a saved game of the starter map "Two Camps": with the keep selected, a
// right-click on the battlefield with Shift, or with Ctrl and Shift, gives
// the keep its rally point of that kind, and a worker trained there walks to
// it.
#include "compat/VirtualKeys.h"
#include "game/buildings/Building.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/session/CommandIssuers.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Selection.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Class id by which Keep() picks its building out of the kingdom's list.
constexpr std::uint16_t kKindKeep = 44;
// A free place in the meadow north of kingdom 1's camp.
constexpr int kRallyX = 16;
constexpr int kRallyY = 4;

class ProgramRallyTest : public CProgramClockTest {
protected:
    CTempFolder m_folder;
};

// Null when the program has no window yet or one of another type, since the pointer form of
// dynamic_cast gives null on a mismatch. The run's callback then waits for a later call.
CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

// Walks kingdom 1's building list and returns the first match, or null when the list is missing or
// holds no keep.
CWBuilding* Keep() {
    const ObjList* list = GetKingdomBuildings(1);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = list ? list->First(it) : nullptr; o; o = list->Next(it))
        if (o->GetClassId() == kKindKeep)
            return AsBuilding(o);
    return nullptr;
}

// A snapshot of kingdom 1's units as pointers. The test takes one before the training order and
// compares later ones with it, so a unit missing from the first is the new worker.
std::set<CWVisualObject*> Units() {
    std::set<CWVisualObject*> units;
    const ObjList* list = GetKingdomUnits(1);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = list ? list->First(it) : nullptr; o; o = list->Next(it))
        units.insert(o);
    return units;
}

// Each case runs the program once, and the callback moves one stage further as its condition is
// met: select, click, train, walk. Returning false asks for another call, returning true ends the
// run.
TEST_F(ProgramRallyTest, ATrainedWorkerWalksToTheRallyPointSetWithShiftOrCtrlShift) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20);
    ASSERT_FALSE(save.empty());
    struct TCase {
        const char* what;
        bool control;
        std::uint32_t kind;
    };
    const TCase cases[] = {
        {"Shift: the default action at the point", false, kRallyDefaultAction},
        {"Ctrl+Shift: a move in the advancing mode", true, kRallyMoveAdvance},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Declared outside the callback and captured by reference, so the stage lasts from call to
        // call and can be checked after the run.
        enum EStage { kSelect, kClick, kTrain, kWalk, kDone } stage = kSelect;
        std::set<CWVisualObject*> before;
        std::uint32_t rallyKind = 99;
        int rallyX = -1, rallyY = -1, wait = 0;
        int distance = 1000;
        const int ended = Run(
            "\"" + save + "\"",
            [&] {
                CMemoryWindow* window = Window();
                CGameView* view = GetGameView();
                // Waiting for the input queue to empty keeps a later stage from judging a click
                // that is still queued.
                if (!window || !view || !GetGameSessionState().gameExists ||
                    window->GetQueuedInputCount() > 0)
                    return false;
                CWBuilding* keep = Keep();
                if (!keep)
                    return true;
                // Each call that gets this far adds a tenth of a second, so the 1800 calls allowed
                // for the walk make 180 seconds.
                AdvanceTestClock(100 * 1000);
                switch (stage) {
                case kSelect:
                    ClearSelection();
                    SelectObject(keep);
                    view->ScrollTo(kRallyX * 32, kRallyY * 32, true, true);
                    stage = kClick;
                    return false;
                case kClick: {
                    if (GetFirstSelected() != keep)
                        return false;
                    // Turns the centre of the rally cell into window coordinates: 16 * 32 + 16 =
                    // 528 map pixels across, less the view's scroll origin, plus its left edge.
                    // With an origin of 200 and a left edge of 0, x is 328.
                    const int x = kRallyX * 32 + 16 - view->GetOriginX() + view->Rect().left;
                    const int y = kRallyY * 32 + 16 - view->GetOriginY() + view->Rect().top;
                    // The modifiers go down before the mouse events and come up after them, so
                    // they are held during the click.
                    if (c.control)
                        window->QueueKey(true, VK_CONTROL);
                    window->QueueKey(true, VK_SHIFT);
                    window->QueueMouse(TEV_MOUSEMOVE, x, y);
                    window->QueueMouse(TEV_RBUTTONDOWN, x, y);
                    window->QueueMouse(TEV_RBUTTONUP, x, y);
                    window->QueueKey(false, VK_SHIFT);
                    if (c.control)
                        window->QueueKey(false, VK_CONTROL);
                    stage = kTrain;
                    return false;
                }
                case kTrain:
                    // A negative rallyX counts as not set yet. After 100 calls the stage goes on
                    // regardless, and the expectations below report the missing point.
                    if (keep->rallyX < 0 && ++wait < 100)
                        return false;
                    rallyKind = keep->rallyKind;
                    rallyX = keep->rallyX;
                    rallyY = keep->rallyY;
                    before = Units();
                    IssueExecOrder(keep, "train_peon", 1, nullptr, 0);
                    stage = kWalk;
                    wait = 0;
                    return false;
                case kWalk:
                    // Three minutes of game time at most.
                    if (++wait > 1800)
                        return true;
                    // Distance is the larger of the two axis offsets: a worker at (18, 7) is
                    // max(2, 3) = 3 cells away and has arrived. Until a new unit appears it stays
                    // at 1000.
                    for (CWVisualObject* unit : Units())
                        if (!before.count(unit))
                            distance =
                                std::max(std::abs(unit->tileX - kRallyX), std::abs(unit->tileY - kRallyY));
                    if (distance <= 3) {
                        stage = kDone;
                        return true;
                    }
                    return false;
                case kDone:
                    return true;
                }
                return true;
            },
            20000);
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(rallyKind, c.kind);
        EXPECT_EQ(rallyX, kRallyX);
        EXPECT_EQ(rallyY, kRallyY);
        // Only arrival sets kDone, so a missing keep or a walk that runs out of time fails here.
        EXPECT_EQ(stage, kDone) << "the trained worker is " << distance << " cells from the rally point";
    }
}

} // namespace

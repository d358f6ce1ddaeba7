// The real program, started as main starts it (headless) on a saved game of
// a starter map, with the orders panel that its own start-up makes: a worker
// clicked on the battlefield, the "build" order chosen on the panel, the farm
// chosen in the build menu and placed with the ghost; the farm then stands
// finished in the world.
#include "game/buildings/Building.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/windows/Desktop.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/OrdersList.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/Selection.h"
#include "game/units/Peon.h"
#include "gamedata/defs/OrderDefs.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The class id by which FindFarm recognises a farm.
constexpr std::uint16_t kKindFarm = 47;
// A free place in the meadow north-east of kingdom 1's camp.
constexpr std::int16_t kFreeX = 37;
// Both values are tiles. The tests turn them into pixels with 32 to a tile plus 16 for the middle,
// so (37, 1) becomes the world point (1200, 48).
constexpr std::int16_t kFreeY = 1;

// Runs the whole program on a save written into a temporary folder. The callback given to Run
// looks at the running game again and again; it returns false to let the game go on and true to
// end the run.
class OrdersPanelProgramTest : public CProgramRunTest {
protected:
    // An empty path means that the save could not be made, so both tests check for it before they
    // start the program.
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }
    std::string WriteScript(const std::string& text) {
        const std::string path = m_folder.Dir() + "script.txt";
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before its path is handed out.
        std::ofstream(path) << text;
        return path;
    }
    // Gives the "x y" form that the input script's click and move lines take: {344, 550, 368, 574}
    // becomes "356 562".
    static std::string Centre(const TRect& r) {
        return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    }

    // Holds the save and the script. As a member it outlives both runs of a test. File names are
    // appended straight to Dir().
    CTempFolder m_folder;
};

// With finished false a farm still under construction counts as well; with true the building
// services must call it complete. Returns null when the kingdom has no building list or no farm
// matches.
CWVisualObject* FindFarm(std::uint8_t kingdom, bool finished) {
    ObjList* buildings = GetKingdomBuildings(kingdom);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* b = buildings ? buildings->First(it) : nullptr; b; b = buildings->Next(it))
        if (b->GetClassId() == kKindFarm && (!finished || GetBuildingServices().IsBuildingComplete(*b)))
            return b;
    return nullptr;
}

TEST_F(OrdersPanelProgramTest, AWorkerGivenTheBuildOrderOnThePanelBuildsAFarm) {
    // One save serves both runs, so that the screen places measured in the first still hold when
    // the second clicks on them.
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    // First run: where the worker, the panel's buttons and the free place
    // show on the screen, and that the program's start-up made the panel.
    std::string worker, build, farm, place, nextPage;
    int farmPage = 0;
    // Starts at -1, so the check for 0 fails if the callback never got as far as looking for
    // farms.
    int farmsBefore = -1;
    bool installed = false;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      // The view and the panel come into being during start-up. Until both exist
                      // and the game is running, the callback just asks to be called again.
                      CGameView* view = GetGameView();
                      COrdersButtons* panel = GetOrdersButtons();
                      if (!view || !panel || !GetGameSessionState().gameExists)
                          return false;
                      installed = GetOrdersPanelHooks().returnToPanel != nullptr && GetOrdersList() &&
                                  GetOrdersItems();
                      farmsBefore = FindFarm(GetGameSettings().localKingdom, false) ? 1 : 0;
                      ObjList* units = GetKingdomUnits(GetGameSettings().localKingdom);
                      ObjList::TNode* it = nullptr;
                      CWVisualObject* peon = nullptr;
                      // Takes the first worker that is in view, because the second run has to
                      // click on it at a place on the screen.
                      for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
                          if (u->GetClassId() == kKindPeon && view->IsObjectVisible(*u)) {
                              peon = u;
                              break;
                          }
                      if (!peon)
                          return true;
                      // World pixels become screen pixels by adding the view's corner and taking
                      // away the scroll origin. With the view at 10, the worker at 500 and the
                      // origin at 300 the click goes to 210.
                      worker = std::to_string(view->Rect().left + peon->pixelX - view->GetOriginX()) + " " +
                               std::to_string(view->Rect().top + peon->pixelY - view->GetOriginY());
                      place = std::to_string(view->Rect().left + kFreeX * 32 + 16 - view->GetOriginX()) +
                              " " + std::to_string(view->Rect().top + kFreeY * 32 + 16 - view->GetOriginY());
                      // The panel as the selection of the worker shows it.
                      SelectObject(peon);
                      if (const tagOrderButton* b = panel->FindButton("build"))
                          build = Centre(b->frame->Rect());
                      const tagOrderDef* order = FindOrderDef("build");
                      if (order) {
                          // The worker's own civilisation's buildings, as the
                          // panel shows them.
                          char submenu[kSubMenuNameSize] = {};
                          // The name is copied into a writable buffer because the worker gets its
                          // address. Whatever name the buffer holds after ReactToSubMenu is the
                          // menu that is opened, and the order's definition stays as it was.
                          std::snprintf(submenu, sizeof submenu, "%s", order->submenu);
                          peon->ReactToSubMenu(reinterpret_cast<std::uintptr_t>(submenu));
                          panel->ShowOrdersMenu(submenu);
                      }
                      if (const tagOrderButton* b = panel->FindButton("build_farm")) {
                          farm = Centre(b->frame->Rect());
                          // The farm may lie on a later page. The page number, counted from 0, is
                          // the number of clicks on the next-page button that the script needs.
                          farmPage = b->page;
                      }
                      if (GetOrdersList())
                          nextPage = Centre(GetOrdersList()->GetButton(kOrdersNextPage)->Rect());
                      ClearSelection();
                      return true;
                  }),
              0);
    EXPECT_TRUE(installed);
    // A missing worker, build button or farm button leaves its string empty. The test stops here,
    // as the script would otherwise contain clicks without a place.
    ASSERT_FALSE(worker.empty());
    ASSERT_FALSE(build.empty());
    ASSERT_FALSE(farm.empty());
    // No farm may stand before the second run, or FindFarm could report an old one as the
    // worker's.
    EXPECT_EQ(farmsBefore, 0);

    // Second run: the player's clicks.
    Reset();
    // The script waits for the game first, and some frames pass after each click, so the panel can
    // rebuild its buttons before the next click lands on one of them.
    std::string script =
        "wait-game\nwait-frames 3\nclick " + worker + "\nwait-frames 3\nclick " + build + "\nwait-frames 3\n";
    // On page 0 nothing is added; on page 1 the next-page button is clicked once.
    for (int i = 0; i < farmPage; ++i)
        script += "click " + nextPage + "\nwait-frames 2\n";
    // The pointer moves to the free place and rests there for three frames before the click, so
    // the ghost has time to follow it.
    script += "click " + farm + "\nwait-frames 3\nmove " + place + "\nwait-frames 3\nclick " + place + "\n";
    // The script is set after Reset() and before Run(), so that the second run is the one that
    // reads it.
    GetProgramState().entry.inputScript = WriteScript(script);
    bool sped = false;
    bool started = false;
    bool finished = false;
    ASSERT_EQ(Run(
                  "\"" + save + "\"",
                  [&] {
                      if (!GetGameSessionState().gameExists)
                          return false;
                      const std::uint8_t local = GetGameSettings().localKingdom;
                      // Any farm will do here, finished or not, so the site is noticed as soon as
                      // the worker has started it. The position may be up to three tiles off in
                      // each direction: x from 34 to 40 for the place at 37.
                      if (CWVisualObject* site = FindFarm(local, false)) {
                          // Where the ghost was put down.
                          started =
                              std::abs(site->tileX - kFreeX) <= 3 && std::abs(site->tileY - kFreeY) <= 3;
                          if (!sped)
                              sped = IssueGameSpeed(20);
                      }
                      finished = FindFarm(local, true) != nullptr;
                      return finished;
                  },
                  60000),
              0);
    EXPECT_TRUE(started);
    EXPECT_TRUE(finished);
    // The run must not have raised a message box either.
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    // Taken down with the game.
    EXPECT_EQ(GetOrdersButtons(), nullptr);
    EXPECT_EQ(GetOrdersList(), nullptr);
}

// Move chosen on the panel waits for its place under the pointer: a click on
// an empty slot of the panel does nothing, and the click on the battlefield
// sends the worker there.
TEST_F(OrdersPanelProgramTest, TheMoveOrderWaitsForItsPlaceAndAnEmptySlotDoesNothing) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    // The worker is remembered by handle, with 0 for none chosen yet, and looked up again on each
    // call. A pointer kept from one call to the next could outlive the object.
    TObjectHandle worker = 0;
    TPoint moveButton{}, emptySlot{}, place{};
    TShortPoint start{};
    bool waiting = false, slotFound = false, stillWaiting = false, stayed = false, went = false;
    // Each step reads the effect of the previous click and then queues the next: 0 picks the
    // worker and clicks Move, 1 clicks the empty slot, 2 clicks the battlefield, and the last
    // compares the positions.
    int step = 0;
    std::uint32_t until = 0;
    auto cellOf = [](CWVisualObject& o) { return TShortPoint{o.tileX, o.tileY}; };
    // Events are only queued here and take effect after the callback has returned. That is why no
    // step checks the click it has just made.
    auto click = [](const TPoint& p) {
        auto* window = dynamic_cast<CMemoryWindow*>(GetProgramState().window);
        if (!window)
            return;
        // The move comes first, so the pointer is already in place when the button goes down.
        window->QueueMouse(TEV_MOUSEMOVE, p.x, p.y);
        window->QueueMouse(TEV_LBUTTONDOWN, p.x, p.y);
        window->QueueMouse(TEV_LBUTTONUP, p.x, p.y);
    };
    ASSERT_EQ(
        Run(
            "\"" + save + "\"",
            [&] {
                CGameView* view = GetGameView();
                COrdersButtons* panel = GetOrdersButtons();
                if (!view || !panel || !GetGameSessionState().gameExists)
                    return false;
                // Waiting is counted in game time: a step that sets until to now + 300 holds back
                // the next one until the game has advanced that far. Zero means no wait.
                if (until && GetGameTime() < until)
                    return false;
                until = 0;
                CWVisualObject* peon = worker ? GetObjectByHandle(worker) : nullptr;
                switch (step) {
                case 0: {
                    ObjList* units = GetKingdomUnits(GetGameSettings().localKingdom);
                    ObjList::TNode* it = nullptr;
                    for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
                        if (u->GetClassId() == kKindPeon && view->IsObjectVisible(*u)) {
                            peon = u;
                            break;
                        }
                    if (!peon)
                        return true;
                    worker = peon->GetHandle();
                    start = cellOf(*peon);
                    SelectObject(peon);
                    const tagOrderButton* b = panel->FindButton("move");
                    // Without a Move button the run ends at once and the flags stay false, so the
                    // checks at the end report it.
                    if (!b)
                        return true;
                    const TRect& r = b->frame->Rect();
                    moveButton =
                        TPoint{std::int16_t((r.left + r.right) / 2), std::int16_t((r.top + r.bottom) / 2)};
                    // A point of the panel that no button covers.
                    const TRect& grid = panel->Rect();
                    // Tries points 10 pixels apart from the bottom of the panel upwards and keeps
                    // the first for which the desktop names the panel itself. Over a button it
                    // would name the button's window instead.
                    for (int y = grid.bottom - 10; y > grid.top && !slotFound; y -= 10)
                        for (int x = grid.left + 10; x < grid.right && !slotFound; x += 10) {
                            TPoint p{std::int16_t(x), std::int16_t(y)};
                            CCursor* cursor = nullptr;
                            if (GetProgramState().desktop->GetCursorWindow(&p, &cursor) == panel) {
                                emptySlot = p;
                                slotFound = true;
                            }
                        }
                    place = TPoint{std::int16_t(view->Rect().left + (kFreeX * 32 + 16) - view->GetOriginX()),
                                   std::int16_t(view->Rect().top + (kFreeY * 32 + 16) - view->GetOriginY())};
                    click(moveButton);
                    step = 1;
                    until = GetGameTime() + 300;
                    return false;
                }
                case 1:
                    // The ghost must be the marker of the Move order and not just any placement.
                    waiting = view->GetPlacementGhost() &&
                              view->GetPlacementGhost()->GetClassId() == kKindCommandMove;
                    if (!slotFound)
                        return true;
                    click(emptySlot);
                    step = 2;
                    until = GetGameTime() + 3000;
                    return false;
                case 2:
                    stillWaiting = view->GetPlacementGhost() != nullptr;
                    // The worker has to stand on its starting tile still; a click on the empty
                    // slot taken for a destination would have set it walking.
                    stayed = peon && peon->tileX == start.x && peon->tileY == start.y;
                    click(place);
                    step = 3;
                    until = GetGameTime() + 8000;
                    return false;
                default:
                    // The worker need not have arrived, just come closer, measured as steps in x
                    // plus steps in y. From (30, 6) the distance to (37, 1) is 7 + 5 = 12; at (33,
                    // 4) it is 4 + 3 = 7, which passes.
                    went = peon && std::abs(peon->tileX - kFreeX) + std::abs(peon->tileY - kFreeY) <
                                       std::abs(start.x - kFreeX) + std::abs(start.y - kFreeY);
                    return true;
                }
            },
            20000),
        0);
    // A zero handle means that no visible worker was found, which makes the checks below
    // pointless.
    ASSERT_NE(worker, 0);
    EXPECT_TRUE(waiting) << "Move waits for its place";
    EXPECT_TRUE(slotFound);
    EXPECT_TRUE(stillWaiting) << "the click on the panel placed nothing";
    EXPECT_TRUE(stayed) << "the worker went nowhere";
    EXPECT_TRUE(went) << "the click on the battlefield sent the worker there";
}

} // namespace

// The main view's draw list in the real program on a running game: the
// camp's workers chop wood and carry it into the keep while barracks are
// placed again and again in sight of them (each ghost made, moved with the
// pointer, placed or given up, and replaced by the next), units of the camp
// die in sight, and the view repaints on every pass. No object that has left
// the world is still listed: the walk over the list below touches every
// listed object, and the test build's sanitizers (which see the game
// objects' freed memory) report any that is gone.
#include "game/app/GameMain.h"

#include "game/buildings/Tavern.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/Terminal.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/units/Gatherer.h"
#include "game/units/Unit.h"
#include "game/ui/ingame/ChatCommands.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Selection.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/MapSelectionScreen.h"
#include "tests/game/ui/frontend/SinglePlayerGame.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ProgramViewListTest : public CProgramClockTest {
protected:
    CTempFolder m_folder;
};

// The local kingdom's workers.
std::vector<CWVisualObject*> Workers(std::uint8_t kingdom) {
    std::vector<CWVisualObject*> workers;
    if (const ObjList* list = GetKingdomUnits(kingdom)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = list->First(it); o; o = list->Next(it))
            if (dynamic_cast<CWGatherer*>(o))
                workers.push_back(o);
    }
    return workers;
}

TEST_F(ProgramViewListTest, NothingThatLeftTheWorldStaysInTheViewsList) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20, true);
    ASSERT_FALSE(save.empty());
    int frames = 0, placements = 0, placed = 0, died = 0, deliveries = 0, walked = 0;
    bool ordered = false;
    std::uint32_t startTime = 0;
    std::vector<TObjectHandle> carrying;
    ASSERT_EQ(Run(
                  "\"" + save + "\"",
                  [&] {
                      AdvanceTestClock(100000);
                      CGameView* view = GetGameView();
                      CMemoryWindow* window = Window();
                      if (!view || !window || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      // Every listed object is touched: one that is gone is
                      // reported here by the sanitizers.
                      for (const TViewNode* n = view->GetFirstNode(); n; n = n->next)
                          if (const CWVisualObject* o = n->record.object)
                              walked += (o->GetFlags() & kObjDying) ? 0 : 1;
                      if (window->GetQueuedInputCount() > 0)
                          return false;
                      const std::uint8_t local = GetGameSettings().localKingdom;
                      if (!ordered) {
                          // The view between the camp's workers and their
                          // wood; all of them sent to chop.
                          int x = 0, y = 0, middleX = 0, middleY = 0;
                          if (!FindTreeNearAWorker(local, x, y, middleX, middleY))
                              return true;
                          view->ScrollTo(middleX, middleY, true, true);
                          CViewServices& services = GetViewServices();
                          services.ClearSelection();
                          for (CWVisualObject* worker : Workers(local))
                              services.SelectObject(*worker);
                          IssueDefaultAction(static_cast<std::int16_t>(x * 32 + 16),
                                             static_cast<std::int16_t>(y * 32 + 16), false);
                          ordered = true;
                          startTime = GetSessionGameTime();
                          return false;
                      }
                      // A worker that carried wood and carries none now has
                      // been into the keep with it.
                      for (CWVisualObject* worker : Workers(local)) {
                          const auto* g = dynamic_cast<const CWGatherer*>(worker);
                          const TObjectHandle h = worker->GetHandle();
                          const bool was = std::find(carrying.begin(), carrying.end(), h) != carrying.end();
                          if (g->carriedAmount != 0 && !was)
                              carrying.push_back(h);
                          if (g->carriedAmount == 0 && was) {
                              carrying.erase(std::find(carrying.begin(), carrying.end(), h));
                              ++deliveries;
                          }
                      }
                      // A barracks placement in sight of them every few
                      // passes: the ghost follows the pointer over the view
                      // and is placed with a click or given up.
                      const TRect& r = view->Rect();
                      const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
                      switch (frames % 6) {
                      case 0:
                          if (view->BeginPlacement(kKindBarracks, 0, 0))
                              ++placements;
                          window->QueueMouse(TEV_MOUSEMOVE, cx - 60 + frames % 120, cy - 40 + frames % 80);
                          break;
                      case 2:
                          window->QueueMouse(TEV_MOUSEMOVE, cx + 50, cy + 30);
                          break;
                      case 4:
                          if (!view->GetPlacementGhost())
                              break;
                          if (frames % 12 == 4) {
                              window->QueueMouse(TEV_LBUTTONDOWN, cx + 50, cy + 30);
                              window->QueueMouse(TEV_LBUTTONUP, cx + 50, cy + 30);
                              ++placed;
                          } else {
                              view->CancelPlacement();
                          }
                          break;
                      default:
                          break;
                      }
                      // Now and then a unit of the camp dies in sight (a
                      // worker too once the wood has come in, one kept).
                      if (frames % 97 == 50) {
                          const std::size_t workers = Workers(local).size();
                          const bool spare = workers > 3 || (workers > 1 && deliveries >= 2);
                          for (const TViewNode* n = view->GetFirstNode(); n; n = n->next) {
                              CWVisualObject* o = n->record.object;
                              if (o && o->kingdom == local && (o->GetFlags() & kObjUnit) &&
                                  !(o->GetFlags() & kObjDying) && (spare || !dynamic_cast<CWGatherer*>(o))) {
                                  DestroyObject(o);
                                  ++died;
                                  break;
                              }
                          }
                      }
                      return GetSessionGameTime() - startTime >= 120000 && deliveries >= 2;
                  },
                  12000),
              0);
    EXPECT_GE(deliveries, 2);
    EXPECT_GE(placements, 20);
    EXPECT_GE(placed, 5);
    EXPECT_GT(walked, 1000);
    EXPECT_GE(died, 1);
    EXPECT_EQ(GetGameView(), nullptr);
    RecordProperty("died", died);
    std::printf("view list: %d placements (%d placed), %d deliveries, %d died, %d objects walked\n",
                placements, placed, deliveries, died, walked);
}

// The long run: a four-kingdom game on "Four Fords" (the person and three
// computer players, the map explored) set up from the menus and played at
// the fastest speed for an hour of game time (QUOR_LONG_GAME_MINUTES sets
// another length), the view going from camp to camp so that it draws each
// kingdom's work.
class ProgramLongGameTest : public CSinglePlayerGameTest {};

TEST_F(ProgramLongGameTest, FourKingdomsAtTheFastestSpeedWithTheViewDrawing) {
    const char* minutes = std::getenv("QUOR_LONG_GAME_MINUTES");
    const int length = minutes && std::atoi(minutes) > 0 ? std::atoi(minutes) : 60;
    m_playMs = std::uint32_t(length) * 60000u;
    // The session runs at most one tick a pass.
    m_maxPasses = 200 + int(m_playMs);
    const std::vector<TMenuStep> steps = {
        ChooseStarterMap("Four Fords.wmp"),
        ToCustomMapSetup(),
        {"map explored", [] { return GetCustomMapSetup()->Settings().explore != 0; },
         [] { Click(GetCustomMapSetup()->ExploreBox()); }},
        PlayTheSetup(),
    };
    std::uint32_t lastMove = 0, passes = 0;
    int camp = 0;
    bool speedAsked = false, ended = false;
    std::uint64_t walked = 0;
    m_onGamePass = [&] {
        ++passes;
        ended = ended || GetGameSessionState().gameOver;
        CGameView* view = GetGameView();
        if (!view)
            return;
        if (!speedAsked) {
            IssueGameSpeed(20);
            // The person stands aside: its first unit is made invulnerable
            // with the god cheat, so that the person is not defeated (which
            // ends the game) while the three computer kingdoms play the
            // hour out against it and each other.
            const ObjList* units = GetKingdomUnits(GetPlayerSetupTable().localPlayer);
            ObjList::TNode* it = nullptr;
            if (CWVisualObject* unit = units ? units->First(it) : nullptr) {
                ClearSelection();
                SelectObject(unit);
                IssueCheat(kCheatInvulnerable, "", 0);
                ClearSelection();
            }
            speedAsked = true;
        }
        // Every listed object is touched on every pass.
        for (const TViewNode* n = view->GetFirstNode(); n; n = n->next)
            if (const CWVisualObject* o = n->record.object)
                walked += (o->GetFlags() & kObjDying) ? 0 : 1;
        if (m_playedMs - lastMove < 20000 && lastMove != 0)
            return;
        lastMove = m_playedMs;
        // The next kingdom's first building in the middle of the view.
        for (int tried = 0; tried < 4; ++tried) {
            camp = camp % 4 + 1;
            const ObjList* list = GetKingdomBuildings(std::uint32_t(camp));
            ObjList::TNode* it = nullptr;
            if (CWVisualObject* b = list ? list->First(it) : nullptr) {
                view->ScrollTo(b->pixelX, b->pixelY, true, true);
                break;
            }
        }
    };
    EXPECT_EQ(PlayFromMenu(1, steps), 0);
    EXPECT_TRUE(m_started);
    EXPECT_FALSE(ended) << "the game ended after " << m_playedMs << " ms";
    EXPECT_GE(m_playedMs, m_playMs);
    RecordProperty("passes", int(passes));
    std::printf("long game: %u ms of game time in %u passes at speed %d, %zu computer kingdoms, %llu listed "
                "objects walked\n",
                m_playedMs, passes, GetGameSpeed(), m_computers.size(),
                static_cast<unsigned long long>(walked));
}

} // namespace

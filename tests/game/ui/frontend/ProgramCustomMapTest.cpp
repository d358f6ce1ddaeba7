// The real program, headless on the starter content, started on a map
// ("-map"): the custom-map setup screen opens, a game against two computer
// players is set up by clicks (three of the map's four kingdoms, the map's
// settings: difficulty 1) and started; ten
// minutes of game time later both computer kingdoms have gathered and built.
#include "compat/Timer.h"
#include "game/buildings/Building.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/Kingdoms.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/units/Gatherer.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr std::uint32_t kPlayMs = 10 * 60 * 1000;

CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

void Click(const CWindow* control) {
    if (!control || !Window())
        return;
    const TRect& r = control->Rect();
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    Window()->QueueMouse(TEV_MOUSEMOVE, x, y);
    Window()->QueueMouse(TEV_LBUTTONDOWN, x, y);
    Window()->QueueMouse(TEV_LBUTTONUP, x, y);
}

// The finished buildings of a kingdom, by object.
std::set<const CWVisualObject*> Built(std::uint8_t kingdom) {
    std::set<const CWVisualObject*> built;
    const ObjList* list = GetKingdomBuildings(kingdom);
    if (!list)
        return built;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = list->First(it); o; o = list->Next(it))
        if (const CWBuilding* b = AsBuilding(o); b && b->IsBuilt())
            built.insert(o);
    return built;
}

bool Carries(std::uint8_t kingdom) {
    const ObjList* list = GetKingdomUnits(kingdom);
    if (!list)
        return false;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = list->First(it); o; o = list->Next(it))
        if (const auto* g = dynamic_cast<const CWGatherer*>(o); g && g->carriedAmount != 0)
            return true;
    return false;
}

class ProgramCustomMapTest : public CProgramRunTest {
protected:
    void SetUp() override {
        CProgramRunTest::SetUp();
        SetTestClock(true);
    }
    void TearDown() override {
        SetTestClock(false);
        CProgramRunTest::TearDown();
    }
};

TEST_F(ProgramCustomMapTest, AGameSetUpByClicksAgainstTwoComputersGathersAndBuilds) {
    int step = 0;
    int wait = 0;
    bool opened = false;
    int slotCount = 0;
    int playersAfterClick = 0;
    int difficulty = -1;
    std::set<const CWVisualObject*> builtAtStart[4];
    bool carried[4] = {};
    std::size_t newBuildings[4] = {};
    std::uint32_t gameTime = 0;
    const int result = Run(
        "-map \"Four Fords.wmp\"",
        [&] {
            const TGameSessionState& s = GetGameSessionState();
            AdvanceTestClock(s.gameExists ? 500000 : 50000);
            if (wait > 0) {
                --wait;
                return false;
            }
            CustomMapSetup* setup = GetCustomMapSetup();
            switch (step) {
            case 0:
                if (!setup)
                    return false;
                opened = true;
                slotCount = setup->Slots().slotCount;
                // Three players: the players list one step back.
                Click(setup->PlayersList()->GetBackArrow());
                wait = 3;
                ++step;
                return false;
            case 1:
                if (!setup)
                    return true;
                playersAfterClick = setup->Slots().players;
                difficulty = setup->Settings().difficulty;
                Click(setup->PlayButton());
                ++step;
                return false;
            case 2:
                if (!s.gameExists)
                    return false;
                for (std::uint8_t k = 2; k <= 3; ++k)
                    builtAtStart[k] = Built(k);
                ++step;
                return false;
            default:
                gameTime = GetSessionGameTime();
                for (std::uint8_t k = 2; k <= 3; ++k)
                    carried[k] = carried[k] || Carries(k);
                if (gameTime < kPlayMs)
                    return false;
                for (std::uint8_t k = 2; k <= 3; ++k)
                    for (const CWVisualObject* o : Built(k))
                        newBuildings[k] += builtAtStart[k].count(o) ? 0 : 1;
                return true;
            }
        },
        4000);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(opened);
    EXPECT_EQ(slotCount, 4);
    EXPECT_EQ(playersAfterClick, 3);
    EXPECT_EQ(difficulty, 1);
    ASSERT_GE(step, 3) << "the game did not start";
    EXPECT_GE(gameTime, kPlayMs);

    const TPlayerSetupTable& table = GetPlayerSetupTable();
    EXPECT_EQ(table.localPlayer, 1);
    EXPECT_EQ(table.playerCount, 3);
    EXPECT_EQ(table.players[1].controller, kControllerPerson);
    for (int n = 2; n <= 3; ++n) {
        EXPECT_EQ(table.players[n].inUse, 1u) << n;
        EXPECT_EQ(table.players[n].controller, kControllerComputer) << n;
    }
    EXPECT_EQ(table.players[4].inUse, 0u);
    EXPECT_EQ(GetGameSessionState().difficulty, 1);
    for (int k = 2; k <= 3; ++k) {
        SCOPED_TRACE("kingdom " + std::to_string(k));
        EXPECT_TRUE(carried[k]);
        EXPECT_GE(newBuildings[k], 1u);
    }
}

} // namespace

// The real program, headless on the starter content: the random-map setup
// opened on its desktop, a game against two computer players at difficulty 1
// set up by the player's clicks and started, the map made by the generator
// and played for ten minutes of game time, in which the computer kingdoms
// gather and build.
#include "game/ai/AiManager.h"
#include "game/buildings/Building.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/Kingdoms.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/RandomMapSetup.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/units/Gatherer.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

constexpr std::uint32_t kPlayMs = 10 * 60 * 1000;
// Game time that each frame pass adds beyond the real clock, so that ten
// minutes of play take far less.
constexpr DWORD kExtraMsPerPass = 400;

CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

void Click(const CWindow* control) {
    const TRect& r = control->Rect();
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    Window()->QueueMouse(TEV_MOUSEMOVE, x, y);
    Window()->QueueMouse(TEV_LBUTTONDOWN, x, y);
    Window()->QueueMouse(TEV_LBUTTONUP, x, y);
}

// The built buildings of a kingdom, by object.
std::set<const void*> BuiltBuildings(std::uint8_t kingdom) {
    std::set<const void*> built;
    if (const ObjList* list = GetKingdomBuildings(kingdom)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = list->First(it); o; o = list->Next(it))
            if (const CWBuilding* building = AsBuilding(o); building && building->IsBuilt())
                built.insert(o);
    }
    return built;
}

bool Carries(std::uint8_t kingdom) {
    if (const ObjList* list = GetKingdomUnits(kingdom)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = list->First(it); o; o = list->Next(it))
            if (const auto* g = dynamic_cast<const CWGatherer*>(o);
                g && g->carriedType < 4 && g->carriedAmount)
                return true;
    }
    return false;
}

class ProgramRandomMapTest : public CProgramRunTest {};

TEST_F(ProgramRandomMapTest, TheClicksOfTheSetupStartAGameWhoseComputerKingdomsGatherAndBuild) {
    int step = 0;
    int wait = 0;
    bool opened = false;
    std::uint32_t startTime = 0;
    std::set<const void*> firstBuilt[4];
    bool gathered[4] = {};
    bool builtNew[4] = {};
    int computers = 0;
    std::uint8_t difficulty = 0;
    std::uint16_t mapSize = 0;
    bool setupLeft = false;
    int tries = 0;
    ASSERT_EQ(
        Run(
            "",
            [&] {
                CDesktop* desktop = GetProgramState().desktop;
                if (!Window() || !desktop || ++wait < 5)
                    return false;
                RandomMapSetup* setup = GetRandomMapSetup();
                switch (step) {
                case 0: {
                    // The start's title and main menu give way, and the
                    // setup opens as the single-player menu's "random" opens
                    // it.
                    std::vector<CWindow*> start;
                    for (CWindow* w = desktop->GetFirstChild(); w; w = w->GetNextSibling())
                        if (dynamic_cast<CTitleScreen*>(w) || dynamic_cast<CMainMenu*>(w))
                            start.push_back(w);
                    for (CWindow* w : start)
                        delete w;
                    opened = OpenRandomMapSetupScreen(desktop) != nullptr;
                    step = opened ? 1 : 99;
                    return !opened;
                }
                case 1:
                    // Three players, the person and two computers; each
                    // click waits until the screen has taken it.
                    if (setup->GetSettings().players != 3) {
                        if (++tries % 25 == 1)
                            Click(setup->GetDropDown(kRmPlayersId)->GetForwardArrow());
                        return tries > 500;
                    }
                    tries = 0;
                    ++step;
                    return false;
                case 2:
                    // Difficulty 1.
                    if (setup->GetSettings().difficulty != 1) {
                        if (++tries % 25 == 1)
                            Click(setup->GetDropDown(kRmDifficultyId)->GetForwardArrow());
                        return tries > 500;
                    }
                    tries = 0;
                    ++step;
                    return false;
                case 3:
                    Click(setup->GetPlayButton());
                    ++step;
                    return false;
                case 4:
                    if (!GetGameSessionState().gameExists) {
                        setupLeft = setup != nullptr;
                        return ++wait > 2000;
                    }
                    startTime = GetSessionGameTime();
                    difficulty = GetGameSessionState().difficulty;
                    mapSize = GetGameSessionState().mapSize;
                    for (std::uint8_t k = 1; k <= 3; ++k) {
                        const tagPlayerSetup* p = GetPlayerSetup(k);
                        if (p && p->inUse && p->controller == kControllerComputer)
                            ++computers;
                        firstBuilt[k] = BuiltBuildings(k);
                    }
                    ++step;
                    return false;
                default:
                    // Faster than the real clock.
                    static_cast<CMemoryTerminal*>(GetProgramState().terminal)->AdvanceTime(kExtraMsPerPass);
                    for (std::uint8_t k = 2; k <= 3; ++k) {
                        gathered[k] = gathered[k] || Carries(k);
                        for (const void* b : BuiltBuildings(k))
                            builtNew[k] = builtNew[k] || !firstBuilt[k].count(b);
                    }
                    return GetSessionGameTime() - startTime >= kPlayMs;
                }
            },
            60000),
        0);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(setupLeft);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    ASSERT_EQ(step, 5);
    EXPECT_EQ(mapSize, 128);
    EXPECT_EQ(difficulty, 1);
    EXPECT_EQ(computers, 2);
    const TPlayerSetupTable& table = GetPlayerSetupTable();
    EXPECT_EQ(table.localPlayer, 1);
    EXPECT_EQ(table.playerCount, 3);
    EXPECT_EQ(GetPlayerSetup(1)->controller, kControllerPerson);
    for (std::uint8_t k = 1; k <= 3; ++k)
        EXPECT_GE(GetPlayerSetup(k)->civilisation, 1) << int(k);
    EXPECT_EQ(GetPlayerSetup(4)->inUse, 0u);
    EXPECT_EQ(GetPlayerSetup(8)->inUse, 0u);
    for (std::uint8_t k = 2; k <= 3; ++k) {
        SCOPED_TRACE("kingdom " + std::to_string(k));
        EXPECT_TRUE(gathered[k]);
        EXPECT_TRUE(builtNew[k]);
    }
}

} // namespace

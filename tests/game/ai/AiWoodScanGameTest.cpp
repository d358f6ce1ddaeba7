// The computer players' wood in whole games on the starter maps: a camp finds
// the trees next to its keep and its lumber camp by the area search that
// starts at the building's centre (and so must first cross the building's own
// cells), and the sliced wood scan finds a tree on every map.
#include "game/ai/AiManager.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/GameAiServices.h"
#include "game/ai/PlayerAi.h"
#include "game/objects/world/GameMap.h"
#include "game/session/PlayerSetup.h"
#include "tests/support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

constexpr std::uint32_t kScanMs = 20 * 1000;
// The reach of the search round a camp's building.
constexpr std::int32_t kNearBuilding = 8;

// Starts `map` with `players` computer kingdoms at level "eco".
void StartComputerGame(CHeadlessGame& game, const char* map, int players) {
    ASSERT_TRUE(game.IsReady());
    for (int n = 1; n <= players; ++n)
        GetPlayerSetup(n)->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap(map), 0);
    ASSERT_TRUE(AreAiServicesInstalled());
    for (int k = 1; k <= players; ++k) {
        const std::string line = "AI " + std::to_string(k) + " eco";
        ASSERT_EQ(GetAiServices().ChatSetAiLevel(line.c_str()), 1);
    }
}

TEST(AiWoodSiteGameTest, ACampFindsTheTreesNextToItsKeep) {
    CHeadlessGame game;
    StartComputerGame(game, "Two Camps", 2);
    game.RunFor(kScanMs);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    for (std::uint8_t k = 1; k <= 2; ++k) {
        SCOPED_TRACE("kingdom " + std::to_string(k));
        PlayerAi* ai = manager->GetAi(k);
        ASSERT_NE(ai, nullptr);
        ASSERT_FALSE(ai->Castles.empty());
        // The wood lies within reach of each keep: its search never gave up.
        const TAiListEntry& keep = ai->Castles.front();
        EXPECT_EQ(keep.mark, 0);
        ai->WoodPoint = kAiNoPoint;
        std::int16_t x = 0;
        std::int16_t y = 0;
        CWVisualObject* site = nullptr;
        ASSERT_EQ(ai->FindDigSite(kAiWood, x, y, site, nullptr), 1);
        EXPECT_EQ(site, nullptr);
        EXPECT_TRUE(ai->IsUsableTreeCell(x, y));
        const TAiRect r = AiObjectRect(keep.object);
        const std::int32_t cx = (r.x1 + r.x2) / 2;
        const std::int32_t cy = (r.y1 + r.y2) / 2;
        EXPECT_LE(std::max(std::abs(x - cx), std::abs(y - cy)), kNearBuilding);
    }
}

class AiWoodScanGameTest : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(AiWoodScanGameTest, EveryCampsScanFindsATree) {
    const int players = GetParam().second;
    CHeadlessGame game(players);
    StartComputerGame(game, GetParam().first, players);
    game.RunFor(kScanMs);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    for (std::uint8_t k = 1; k <= players; ++k) {
        SCOPED_TRACE("kingdom " + std::to_string(k));
        PlayerAi* ai = manager->GetAi(k);
        ASSERT_NE(ai, nullptr);
        ASSERT_NE(ai->HomeKnown, 0u);
        EXPECT_EQ(ai->NoWoodLeft, 0);
        ASSERT_NE(ai->WoodPoint, kAiNoPoint);
        EXPECT_TRUE(ai->IsUsableTreeCell(PointX(ai->WoodPoint), PointY(ai->WoodPoint)));
    }
}

INSTANTIATE_TEST_SUITE_P(StarterMaps, AiWoodScanGameTest,
                         ::testing::Values(std::make_pair("Two Camps", 2), std::make_pair("Four Fords", 4),
                                           std::make_pair("Wild Meadow", 4),
                                           std::make_pair("Eight Realms", 8)));

} // namespace

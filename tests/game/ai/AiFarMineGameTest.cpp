// A computer kingdom whose mines by its keep are spent, and which lacks the
// gold for a storehouse by another, digs on at a mine farther off and carries
// the gold to its keep (before, it waited for gold that only the new mine
// could bring, and stood idle to the end of the game); a mine by an enemy's
// buildings is left alone.
#include "game/ai/AiManager.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/GameAiServices.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/Deposits.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/session/PlayerSetup.h"
#include "tests/support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kPlayMs = 8 * 60 * 1000;
constexpr int kGold = 0;
// Less than a storehouse costs.
constexpr std::uint32_t kStartGold = 250;

struct TFarMineCase {
    const char* map;
    // Whether the map has gold mines far from both kingdoms' buildings.
    bool freeMines;
};

std::vector<CWRes*> GoldDeposits() {
    std::vector<CWRes*> gold;
    if (ObjList* deposits = GetDepositList()) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = deposits->First(it); o; o = deposits->Next(it))
            if (auto* deposit = dynamic_cast<CWRes*>(o); deposit && deposit->resource == kGold)
                gold.push_back(deposit);
    }
    return gold;
}

// The nearest distance from the deposit to a building of the kingdom.
std::int32_t DistanceToKingdom(CHeadlessGame& game, std::uint8_t k, const CWVisualObject& deposit) {
    std::int32_t nearest = 0x7FFFFFFF;
    for (CWVisualObject* b : game.Buildings(k))
        nearest = std::min(nearest, CentreDistance(AiObjectRect(b), AiObjectRect(&deposit)));
    return nearest;
}

class AiFarMineGameTest : public ::testing::TestWithParam<TFarMineCase> {};

TEST_P(AiFarMineGameTest, AKingdomWithoutANearMineDigsFartherOff) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    // Kingdom 1 is the only computer player; kingdom 2 stands idle, an enemy.
    GetPlayerSetup(1)->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap(GetParam().map), 0);
    ASSERT_TRUE(AreAiServicesInstalled());
    ASSERT_EQ(GetAiServices().ChatSetAiLevel("AI 1 eco"), 1);
    // The gold mines by kingdom 1's buildings give out at the first dig; the
    // others lie by the enemy's buildings or free between the kingdoms.
    std::map<CWRes*, std::uint32_t> byEnemy, free;
    for (CWRes* deposit : GoldDeposits()) {
        if (DistanceToKingdom(game, 1, *deposit) <= kAiNearDepositBand)
            deposit->remaining = 1;
        else if (DistanceToKingdom(game, 2, *deposit) <= kAiNearDepositBand)
            byEnemy[deposit] = deposit->remaining;
        else
            free[deposit] = deposit->remaining;
    }
    ASSERT_FALSE(byEnemy.empty());
    ASSERT_EQ(free.empty(), !GetParam().freeMines);
    CTreasury* treasury = GetKingdomTreasury(1);
    ASSERT_NE(treasury, nullptr);
    treasury->Set(kGold, kStartGold);

    game.RunFor(kPlayMs);

    auto dug = [](const std::map<CWRes*, std::uint32_t>& deposits) {
        std::uint32_t taken = 0;
        for (CWRes* deposit : GoldDeposits())
            if (auto at = deposits.find(deposit); at != deposits.end())
                taken += at->second - deposit->remaining;
        return taken;
    };
    EXPECT_EQ(dug(byEnemy), 0u);
    if (GetParam().freeMines) {
        EXPECT_GT(dug(free), 0u);
        EXPECT_GT(treasury->GetAvailable(kGold), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(StarterMaps, AiFarMineGameTest,
                         // "Two Camps": the only other gold mine lies by the enemy's keep.
                         ::testing::Values(TFarMineCase{"Wild Meadow", true},
                                           TFarMineCase{"Two Camps", false}),
                         [](const ::testing::TestParamInfo<TFarMineCase>& info) {
                             std::string name = info.param.map;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

} // namespace

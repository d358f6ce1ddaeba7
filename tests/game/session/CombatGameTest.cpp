// Fighting and crossing in whole games on the starter maps: two soldiers of
// kingdoms at war, put side by side on open ground, fight on their own until
// one falls, each blow taking hit points off; a soldier sent over a river
// on "Four Fords" crosses on the bridge and reaches the far bank.
#include "tests/support/HeadlessGame.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/LandAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Open meadow of "Eight Realms" between the camps, away from the armies.
constexpr std::int16_t kFieldX = 128;
constexpr std::int16_t kFieldY = 100;

TEST(CombatGameTest, TwoSoldiersOfKingdomsAtWarFightUntilOneFalls) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Eight Realms"), 0);
    SetDiplomacy(1, 2, GetDiplomacy(1, 2) | kDiploEnemy);
    SetDiplomacy(2, 1, GetDiplomacy(2, 1) | kDiploEnemy);
    game.RunTicks(3);
    const std::vector<CWVisualObject*> ours = game.Soldiers(1);
    const std::vector<CWVisualObject*> theirs = game.Soldiers(2);
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(theirs.empty());
    CWVisualObject* a = ours.front();
    CWVisualObject* b = theirs.front();
    ASSERT_EQ(a->GetClassId(), b->GetClassId()); // two of a kind: a fair fight
    const TObjectHandle ha = a->GetHandle();
    const TObjectHandle hb = b->GetHandle();
    a->SetTilePosition(kFieldX, kFieldY, 0);
    b->SetTilePosition(static_cast<std::int16_t>(kFieldX + 1), kFieldY, 0);
    const std::uint16_t fullA = a->health;
    const std::uint16_t fullB = b->health;
    ASSERT_GT(fullA, 0);

    // Each blow takes at least one point, one blow per attack (about a
    // second): the weaker falls within a blow a point and a half minute to
    // come together and start.
    const std::uint32_t limitMs = static_cast<std::uint32_t>(std::max(fullA, fullB)) * 1000 + 30000;
    std::uint32_t elapsed = 0;
    bool hurt = false;
    std::uint16_t lastA = fullA, lastB = fullB;
    while (elapsed < limitMs) {
        game.RunFor(500);
        elapsed += 500;
        const CWVisualObject* pa = GetObjectByHandle(ha);
        const CWVisualObject* pb = GetObjectByHandle(hb);
        const bool aDown = !pa || (pa->GetFlags() & kObjDying);
        const bool bDown = !pb || (pb->GetFlags() & kObjDying);
        if (aDown || bDown)
            break;
        // Hit points only fall while they fight.
        EXPECT_LE(pa->health, lastA);
        EXPECT_LE(pb->health, lastB);
        lastA = pa->health;
        lastB = pb->health;
        hurt = hurt || pa->health < fullA || pb->health < fullB;
    }
    EXPECT_TRUE(hurt);
    const CWVisualObject* pa = GetObjectByHandle(ha);
    const CWVisualObject* pb = GetObjectByHandle(hb);
    const bool aDown = !pa || (pa->GetFlags() & kObjDying);
    const bool bDown = !pb || (pb->GetFlags() & kObjDying);
    // Two of a kind trade blow for blow: one falls, or both at the same
    // stroke.
    EXPECT_TRUE(aDown || bDown) << "after " << elapsed << " ms";
    if (!(aDown && bDown)) {
        // The survivor bears the marks of the fight.
        const CWVisualObject* survivor = aDown ? pb : pa;
        ASSERT_NE(survivor, nullptr);
        EXPECT_LT(survivor->health, aDown ? fullB : fullA);
    }
}

// Kingdom 1's camp lies north-west of the two rivers; the bridge over the
// river that runs north to south is a row of pieces at cells 44-51, 19-21.
TEST(BridgeGameTest, ASoldierSentOverTheRiverCrossesOnTheBridge) {
    CHeadlessGame game(4);
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Four Fords"), 0);
    game.RunTicks(3);
    std::vector<CWVisualObject*> units = game.Units(1);
    ASSERT_FALSE(units.empty());
    CWVisualObject* walker = units.front();
    const TObjectHandle handle = walker->GetHandle();
    // The two banks are land of their own that the bridge joins, as the
    // computer players' analysis of the land sees them.
    CLandAnalysis analysis;
    analysis.Build();
    const CLandAnalysis* land = GetLandAnalysis();
    ASSERT_EQ(land, &analysis);
    const std::uint8_t home = land->GetRegion(walker->tileX, walker->tileY);
    const std::uint8_t far = land->GetRegion(60, 20);
    ASSERT_NE(home, far);
    EXPECT_NE(land->GetPair(home, far) & kPairBridge, 0);

    ASSERT_TRUE(game.Order(*walker, 60, 20));
    bool onBridge = false;
    for (int second = 0; second < 120; ++second) {
        game.RunFor(1000);
        walker = GetObjectByHandle(handle);
        ASSERT_NE(walker, nullptr);
        onBridge = onBridge || (walker->tileX >= 46 && walker->tileX <= 50 && walker->tileY == 20);
        if (std::abs(walker->tileX - 60) <= 1 && std::abs(walker->tileY - 20) <= 1)
            break;
    }
    EXPECT_TRUE(onBridge);
    EXPECT_LE(std::abs(walker->tileX - 60), 1);
    EXPECT_LE(std::abs(walker->tileY - 20), 1);
    EXPECT_EQ(land->GetRegion(walker->tileX, walker->tileY), far);
}

} // namespace

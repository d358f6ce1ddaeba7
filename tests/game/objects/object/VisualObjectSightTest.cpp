// The root object's sight: counted where it stands and taken away where it
// leaves, exploring for its kingdom, the fogged state of the objects it
// comes to see, radius changes and vision shared with other kingdoms.
#include "game/objects/world/ObjectHash.h"
#include "game/objects/object/CircleTables.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class VisualObjectSightTest : public CObjectWorldTest {
protected:
    // A unit of the kingdom that explores and whose sight is counted.
    CWVisualObject* Scout(std::int16_t x, std::int16_t y, std::uint8_t radius, std::uint8_t kingdom = 1) {
        CWVisualObject* unit = Create(3, x, y, kingdom);
        EXPECT_NE(unit, nullptr);
        unit->SetFlags(kObjHasSight);
        unit->currentSight = radius;
        unit->sightRadius = radius;
        unit->SetSightActive(true);
        return unit;
    }

    static std::uint32_t TotalCount() {
        std::uint32_t total = 0;
        for (int y = 0; y <= GetSightMapSize(); ++y)
            for (int x = 0; x <= GetSightMapSize(); ++x)
                total += GetSightCount(x, y);
        return total;
    }
};

TEST_F(VisualObjectSightTest, AUnitWalkingAcrossTheMapLeavesNoCountBehind) {
    CWVisualObject* scout = Scout(10, 10, 4);
    EXPECT_EQ(TotalCount(), std::size_t{CircleTableCount(GetCircleTable(4))});
    EXPECT_TRUE(IsCellSeen(10, 10));
    CWVisualObject* other = Scout(12, 12, 2);
    // Across the map and over its edge (where only the corners inside count).
    for (std::int16_t step = 11; step < 64; ++step)
        scout->SetTilePosition(step, static_cast<std::int16_t>(step / 2), 0);
    EXPECT_TRUE(IsCellSeen(63, 31));
    EXPECT_FALSE(IsCellSeen(9, 10));
    scout->SetTilePosition(40, 40, 0);
    EXPECT_EQ(TotalCount(), std::size_t{CircleTableCount(GetCircleTable(4))} +
                                std::size_t{CircleTableCount(GetCircleTable(2))});
    // The path is explored for the kingdom and nobody else.
    EXPECT_TRUE(IsCornerExplored(30, 15, 1));
    EXPECT_FALSE(IsCornerExplored(30, 15, 2));
    DestroyObject(scout);
    DestroyObject(other);
    EXPECT_EQ(TotalCount(), 0u);
}

TEST_F(VisualObjectSightTest, SightIsCountedOnceAndTheCellRectangleFormCountsItsCorners) {
    CWVisualObject* scout = Scout(10, 10, 3);
    scout->SetSightActive(true);
    EXPECT_EQ(TotalCount(), std::size_t{CircleTableCount(GetCircleTable(3))});
    scout->SetSightActive(false);
    scout->SetSightActive(false);
    EXPECT_EQ(TotalCount(), 0u);
    // A 2 x 2 object with the cell rectangle counts the 3 x 3 corners.
    scout->width = scout->length = 2;
    scout->currentSight = 255;
    scout->SetSightActive(true);
    EXPECT_EQ(TotalCount(), 9u);
    EXPECT_EQ(GetSightCount(12, 12), 1u);
    EXPECT_EQ(GetSightCount(13, 12), 0u);
    scout->SetSightActive(false);
    EXPECT_EQ(TotalCount(), 0u);
    scout->width = scout->length = 1;
    // An object without sight of its own counts nothing.
    CWVisualObject* blind = Create(3, 20, 20, 1);
    blind->SetSightActive(true);
    EXPECT_FALSE(blind->GetFlags() & kObjSightActive);
    EXPECT_EQ(TotalCount(), 0u);
}

TEST_F(VisualObjectSightTest, ARadiusChangeRecountsTheSight) {
    CWVisualObject* scout = Scout(30, 30, 2);
    scout->SetSightRadius(5);
    EXPECT_EQ(scout->currentSight, 5);
    EXPECT_EQ(TotalCount(), std::size_t{CircleTableCount(GetCircleTable(5))});
    EXPECT_TRUE(IsCornerExplored(34, 30, 1));
    scout->SetSightActive(false);
    scout->SetSightRadius(7); // not counted: only explores
    EXPECT_EQ(TotalCount(), 0u);
    EXPECT_TRUE(IsCornerExplored(36, 30, 1));
}

TEST_F(VisualObjectSightTest, ObjectsOutOfSightAreFoggedAndComeIntoSight) {
    ASSERT_TRUE(InitObjectHash());
    CWVisualObject* enemy = Create(3, 20, 20, 2);
    ASSERT_NE(enemy, nullptr);
    ObjectHash_Insert(20, 20, enemy->GetHandle());
    EXPECT_TRUE(enemy->IsFogged());
    enemy->SetFogged(true);
    CWVisualObject* scout = Scout(17, 20, 4);
    EXPECT_FALSE(enemy->GetFlags() & kObjFogged);
    scout->SetTilePosition(5, 5, 0);
    EXPECT_TRUE(enemy->GetFlags() & kObjFogged);
    // Objects whose own sight is counted are not fogged by the others'.
    scout->SetTilePosition(18, 20, 0);
    EXPECT_FALSE(enemy->GetFlags() & kObjFogged);
    // Without the fog of war nothing is fogged.
    session.settings.fogOfWar = 0;
    EXPECT_FALSE(enemy->IsFogged());
    ObjectHash_Remove(20, 20, enemy->GetHandle());
    DestroyObjectHash();
}

TEST_F(VisualObjectSightTest, VisionIsSharedWithTheKingdomsThatAreToldSo) {
    CWVisualObject* unit = Create(3, 5, 5, 2);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->SharesVisionWith(0), 1u);
    EXPECT_EQ(unit->SharesVisionWith(1), 1u); // visible to all since it was made
    unit->SetVisibleToAll(false);
    EXPECT_EQ(unit->SharesVisionWith(1), 0u);
    SetDiplomacy(2, 1, kDiploSharedVision);
    EXPECT_EQ(unit->SharesVisionWith(1), 1u);
}

} // namespace

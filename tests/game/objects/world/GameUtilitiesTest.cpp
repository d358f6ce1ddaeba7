// Tests of the game utilities: grid geometry, the take-in test, the free-land
// test, block show and hide, the order-button actions, sound variants, the
// configuration checks and roman numerals.
#include "game/objects/world/GameUtilities.h"

#include "engine/graphics/DrawDef.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kCastleKind = 44;

// ---- Geometry ----

TEST(GameUtilitiesGeometryTest, ChebyshevDistanceIsTheLargerAxisDifference) {
    struct Case {
        std::int32_t x1, y1, x2, y2, expected;
    };
    const Case cases[] = {
        {0, 0, 3, -5, 5},
        {0, 0, 0, 0, 0},
        {3, -5, 0, 0, 5},
        {-7, 2, 1, 3, 8},
        {10, 10, 12, 4, 6},
        {-32768, 0, 32767, 0, 65535},
        {0, -32768, 0, 32767, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChebyshevDistance(c.x1, c.y1, c.x2, c.y2), c.expected)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    EXPECT_EQ(PointDistance(TShortPoint{0, 0}, TShortPoint{3, -5}), 5);
    EXPECT_EQ(PointDistance(TShortPoint{-4, 9}, TShortPoint{-4, 9}), 0);
}

TEST(GameUtilitiesGeometryTest, PointInRectCountsTheEdgesAsInside) {
    const TShortRect rect{2, 3, 5, 7};
    struct Case {
        std::int32_t x, y;
        int expected;
    };
    const Case cases[] = {
        {2, 3, 1}, {5, 7, 1}, {2, 7, 1}, {5, 3, 1}, {3, 5, 1}, // corners and inside
        {1, 3, 0}, {6, 3, 0}, {2, 2, 0}, {2, 8, 0}, {6, 8, 0}, // one step outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInRect(c.x, c.y, rect), c.expected) << c.x << "," << c.y;
    // A one-cell rectangle holds its cell; a reversed one holds nothing.
    EXPECT_EQ(PointInRect(4, 4, TShortRect{4, 4, 4, 4}), 1);
    EXPECT_EQ(PointInRect(3, 5, TShortRect{5, 7, 2, 3}), 0);
}

TEST(GameUtilitiesGeometryTest, NormalizeRectOrdersBothAxes) {
    struct Case {
        TShortRect in, out;
    };
    const Case cases[] = {
        {{5, 7, 2, 9}, {2, 7, 5, 9}}, {{1, 9, 4, 2}, {1, 2, 4, 9}},     {{8, 6, -3, -1}, {-3, -1, 8, 6}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}}, {{-5, -5, 5, 5}, {-5, -5, 5, 5}},
    };
    for (const Case& c : cases) {
        const TShortRect r = NormalizeRect(c.in);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

class GameUtilitiesTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ASSERT_TRUE(InitObjectHash());
    }
    void TearDown() override {
        DestroyObjectHash();
        CObjectWorldTest::TearDown();
    }

    // An object of the kind registered in the hash at its cell.
    CWVisualObject* Place(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        if (object)
            ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                              object->GetHandle());
        return object;
    }
};

TEST_F(GameUtilitiesTest, ObjectCentreAddsHalfTheFootprintTruncated) {
    CWVisualObject* castle = Create(kCastleKind, 10, 20, 1);
    CWVisualObject* unit = Create(kUnitKind, 14, 13, 1);
    ASSERT_NE(castle, nullptr);
    ASSERT_NE(unit, nullptr);
    const tagDrawDef* drawDef = castle->GetCurrentDrawDef();
    ASSERT_NE(drawDef, nullptr);
    const TShortPoint centre = GetObjectCentre(*castle);
    EXPECT_EQ(centre.x, 10 + drawDef->objWidth / 2);
    EXPECT_EQ(centre.y, 20 + drawDef->objHeight / 2);
    EXPECT_EQ(DistanceToObject(centre.x, centre.y, *castle), 0);
    EXPECT_EQ(DistanceToObject(centre.x - 3, centre.y + 7, *castle), 7);
    const TShortPoint unitCentre = GetObjectCentre(*unit);
    EXPECT_EQ(ObjectDistance(*castle, *unit), PointDistance(centre, unitCentre));
    EXPECT_EQ(ObjectDistance(*unit, *castle), ObjectDistance(*castle, *unit));
    EXPECT_EQ(ObjectDistance(*unit, *unit), 0);
}

// ---- Cells and blocks ----

TEST_F(GameUtilitiesTest, EmptyLandCellNeedsLandAndNoSynchronisedObject) {
    TMapCell* cell = GetMapCell(5, 6);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(IsEmptyLandCell(5, 6), 0) << "terrain bits 0 are no land";
    struct Case {
        std::uint32_t word;
        int expected;
    };
    const Case cases[] = {
        {0x20000, 1}, {0x40000, 0}, {0x60000, 0}, {0x20000 | 0x80000 | 0xF800, 1}, {0x1FFFF, 0},
    };
    for (const Case& c : cases) {
        cell->word = c.word;
        EXPECT_EQ(IsEmptyLandCell(5, 6), c.expected) << std::hex << c.word;
    }
    cell->word = kCellTerrainLand;
    CWVisualObject* unit = Place(kUnitKind, 5, 6, 1);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(IsEmptyLandCell(5, 6), 0);
    ObjectHash_Remove(5, 6, unit->GetHandle());
    EXPECT_EQ(IsEmptyLandCell(5, 6), 1);
    // An object of this machine only (a local handle) does not count.
    ObjectHash_Insert(5, 6, 64600);
    EXPECT_EQ(IsEmptyLandCell(5, 6), 1);
    ObjectHash_Remove(5, 6, 64600);
    // Outside the map.
    EXPECT_EQ(IsEmptyLandCell(-1, 6), 0);
    EXPECT_EQ(IsEmptyLandCell(5, kTestMapSize), 0);
}

TEST_F(GameUtilitiesTest, BlocksShowAndHideTheirObjects) {
    CWVisualObject* a = Create(kUnitKind, 17, 9, 1); // block (2, 1)
    CWVisualObject* b = Create(kUnitKind, 22, 14, 2);
    CWVisualObject* other = Create(kUnitKind, 25, 9, 1); // block (3, 1)
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(other, nullptr);
    for (CWVisualObject* object : {a, b, other})
        object->Show();
    TMapBlock* block = GetMapBlockOfCell(17, 9);
    ASSERT_EQ(block, GetMapBlockOfCell(22, 14));
    ASSERT_EQ(block, GetMapBlock(1 * GetMapBlocksPerRow() + 2));
    const std::uint16_t kingdomMask = block->kingdomMask;

    AttachBlockToView(2, 1);
    EXPECT_EQ(block->viewFlags & kBlockAttachedToView, kBlockAttachedToView);
    EXPECT_EQ(block->kingdomMask, kingdomMask) << "the kingdom mask is no view mark";
    EXPECT_NE(a->GetFlags() & kObjHidden, 0u);
    EXPECT_NE(b->GetFlags() & kObjHidden, 0u);
    EXPECT_EQ(other->GetFlags() & kObjHidden, 0u);

    DetachBlockFromView(2, 1);
    EXPECT_EQ(block->viewFlags & kBlockAttachedToView, 0);
    EXPECT_EQ(block->kingdomMask, kingdomMask);
    EXPECT_EQ(a->GetFlags() & kObjHidden, 0u);
    EXPECT_EQ(b->GetFlags() & kObjHidden, 0u);

    // Blocks outside the map are left alone.
    for (const auto& [bx, by] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{8, 0}, std::pair{0, 8}}) {
        AttachBlockToView(bx, by);
        DetachBlockFromView(bx, by);
    }
    EXPECT_EQ(other->GetFlags() & kObjHidden, 0u);
}

} // namespace

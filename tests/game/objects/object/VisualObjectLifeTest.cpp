// The root object's placement: Init's free-place search and clamping, the
// block chains and their kingdom counters, show and hide with the game view,
// the per-layer cell bits, and Done taking the object out of the world.
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/world/MapCells.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

class VisualObjectLifeTest : public CObjectWorldTest {
protected:
    // A root object of `width` x `length` cells, initialised from a record.
    CWVisualObject* MakeSized(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t l,
                              std::uint16_t radius = 0) {
        CWVisualObject* object = CreateObject(kKindVisualObject, nullptr, kCreateConstructOnly);
        object->width = w;
        object->length = l;
        tagObjCreateData record = MakeRecord(kKindVisualObject, x, y, 1);
        record.placementRadius = radius;
        EXPECT_EQ(object->Init(&record), 0u);
        return object;
    }
    static std::int32_t Count(const std::vector<CWVisualObject*>& list, const CWVisualObject* object) {
        return static_cast<std::int32_t>(std::count(list.begin(), list.end(), object));
    }
};

TEST_F(VisualObjectLifeTest, ARecordOutsideTheMapIsClampedWhenItHasNoPlacementRadius) {
    MakeMap(128);
    CWVisualObject* object = MakeSized(-3, 500, 1, 1);
    EXPECT_EQ(object->tileX, 0);
    EXPECT_EQ(object->tileY, 127);
    EXPECT_EQ(object->pixelX, 0);
    EXPECT_EQ(object->pixelY, 127 * 32);
    EXPECT_EQ(object->mapBlock, GetMapBlockOfCell(0, 127));
    DestroyObject(object);
}

TEST_F(VisualObjectLifeTest, APlaceThatCannotBeTakenIsSearchedNearbyTheSameWayForTheSameSeed) {
    for (int i = 0; i < kTestMapSize * kTestMapSize; ++i)
        GetMapCells()[i].word = 1u << kCellLayerShift;
    auto place = [this]() {
        InitGameRandom();
        CWVisualObject* object = MakeSized(20, 20, 1, 1, 4); // the root's CanPlaceAt refuses
        const auto cell = std::make_pair(object->tileX, object->tileY);
        EXPECT_EQ(object->pixelX, object->tileX * 32);
        EXPECT_EQ(object->mapBlock, GetMapBlockOfCell(object->tileX, object->tileY));
        DestroyObject(object);
        return cell;
    };
    const auto first = place();
    EXPECT_EQ(place(), first);
    EXPECT_LT(std::max(std::abs(first.first - 20), std::abs(first.second - 20)), 4);
}

TEST_F(VisualObjectLifeTest, ShowAndHideFollowTheViewAndTheObjectsSize) {
    struct TCase {
        std::int16_t width, length;
        bool visible;
        bool shownAtStart;
        bool hiddenAfterHide;
    };
    const TCase cases[] = {
        {1, 1, false, false, true},                             // not in the view: stays hidden
        {1, 1, true, true, true},                               // in the view: shown, and Hide hides it
        {8, 8, false, false, true}, {9, 1, false, true, false}, // wider than 8: always shown, never hidden
        {1, 9, false, true, false},
    };
    for (const TCase& c : cases) {
        view.everythingVisible = c.visible;
        view.addedObjects.clear();
        view.removedObjects.clear();
        view.deselected.clear();
        CWVisualObject* object = MakeSized(10, 10, c.width, c.length);
        const bool shown = !(object->GetFlags() & kObjHidden);
        EXPECT_EQ(shown, c.shownAtStart) << c.width << "x" << c.length;
        EXPECT_EQ(Count(view.addedObjects, object), shown ? 1 : 0);
        EXPECT_EQ(object->viewRecords[0] != nullptr, shown);
        EXPECT_EQ(object->viewRecords[1], nullptr); // no height: one record

        object->Show();
        object->Show();
        EXPECT_EQ(Count(view.addedObjects, object), 1) << "registered once";
        object->Hide();
        EXPECT_EQ((object->GetFlags() & kObjHidden) != 0, c.hiddenAfterHide);
        EXPECT_EQ(object->viewRecords[0] == nullptr, c.hiddenAfterHide);

        // Done takes a shown object out of the view.
        object->Show();
        view.removedObjects.clear();
        DestroyObject(object);
        EXPECT_EQ(Count(view.removedObjects, object), 1);
        EXPECT_EQ(Count(view.deselected, object), 1);
    }
}

TEST_F(VisualObjectLifeTest, MovingAcrossBlocksKeepsTheKingdomMasksAndCountersRight) {
    CWVisualObject* a = Create(3, 5, 5, 1); // units of kingdom 1
    CWVisualObject* b = Create(3, 6, 5, 1);
    ASSERT_TRUE(a && b);
    TMapBlock* left = GetMapBlockOfCell(5, 5);
    TMapBlock* right = GetMapBlockOfCell(9, 5);
    EXPECT_EQ(left->count, 2);
    EXPECT_EQ(left->kingdomCount[1], 2);

    a->SetTilePosition(9, 5, 0);
    EXPECT_EQ(a->mapBlock, right);
    EXPECT_EQ(a->pixelX, 9 * 32);
    EXPECT_EQ(left->kingdomMask, 1u << 1); // b is still there
    EXPECT_EQ(right->kingdomMask, 1u << 1);
    EXPECT_EQ(right->head, a);

    b->SetTilePosition(10, 6, 1); // mode bit 0: the pixel position stays
    EXPECT_EQ(b->pixelX, 6 * 32);
    EXPECT_EQ(left->kingdomMask, 0u);
    EXPECT_EQ(left->count, 0);
    EXPECT_EQ(right->count, 2);
    EXPECT_EQ(right->kingdomCount[1], 2);

    // A unit that dies stops counting for its kingdom.
    DestroyObject(a);
    EXPECT_EQ(right->count, 1);
    EXPECT_EQ(right->kingdomCount[1], 1);
    DestroyObject(b);
    EXPECT_EQ(right->kingdomMask, 0u);
}

TEST_F(VisualObjectLifeTest, AHolderTakesWhatItHoldsAlong) {
    CWVisualObject* holder = Create(3, 5, 5, 1);
    tagObjCreateData record = MakeRecord(3, 0, 0, 1);
    record.flags = 0x4;
    CWVisualObject* inside = CreateObject(3, &record, kCreateScenarioObject);
    ASSERT_TRUE(holder && inside);
    inside->pixelX = 99;
    if (!holder->containedObjects)
        holder->containedObjects = new ObjList();
    holder->containedObjects->Add(inside);

    holder->SetTilePosition(20, 21, 0);
    EXPECT_EQ(inside->tileX, 20);
    EXPECT_EQ(inside->tileY, 21);
    EXPECT_EQ(inside->pixelX, 0);
    EXPECT_EQ(inside->pixelY, 0);
    EXPECT_EQ(inside->mapBlock, nullptr); // still inside: in no block's chain

    // The holder's Done destroys what it holds and deletes its list.
    DestroyObject(holder);
}

TEST_F(VisualObjectLifeTest, CellBitsBelongToTheObjectsLayer) {
    struct TCase {
        std::uint8_t layer;
        std::uint32_t blocked, reserved;
    };
    const TCase cases[] = {
        {0, 0x800000, 0x4000000},
        {1, 0x1000000, 0x8000000},
        {2, 0x2000000, 0x10000000},
        {3, 0, 0}, // no bits of its own: nothing changes
    };
    CWVisualObject* object = Create(kKindVisualObject, 1, 1, 1);
    const TShortPoint cell{12, 13};
    for (const TCase& c : cases) {
        object->layer = c.layer;
        GetMapCell(12, 13)->word = 0;
        object->SetCellBlocked(cell, true);
        EXPECT_EQ(GetMapCell(12, 13)->word, c.blocked) << int(c.layer);
        EXPECT_EQ(object->CanStandAt(cell), false) << int(c.layer);
        object->SetCellBlocked(cell, false);
        EXPECT_EQ(object->CanStandAt(cell), c.layer <= 2) << int(c.layer);
        object->SetCellReserved(cell, true);
        EXPECT_EQ(GetMapCell(12, 13)->word, c.reserved) << int(c.layer);
        EXPECT_EQ(object->IsCellReserved(cell), c.reserved != 0);
        // A reserved cell stops ground movers and ships, not layer 0.
        EXPECT_EQ(object->CanStandAt(cell), c.layer == 0) << int(c.layer);
        object->SetCellReserved(cell, false);
        EXPECT_EQ(GetMapCell(12, 13)->word, 0u);
    }
    const TShortPoint outside{-1, 3};
    object->layer = 1;
    object->SetCellBlocked(outside, true); // nothing to change
    EXPECT_FALSE(object->IsCellReserved(outside));
    EXPECT_FALSE(object->CanStandAt(outside));
}

TEST_F(VisualObjectLifeTest, RectanglesFollowTheTileAndTheSize) {
    CWVisualObject* object = MakeSized(10, 20, 3, 2);
    TShortRect rect;
    object->GetTileRect(rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 12);
    EXPECT_EQ(rect.bottom, 21);
    object->GetPixelTileRect(rect);
    EXPECT_EQ(rect.left, 320);
    EXPECT_EQ(rect.top, 640);
    EXPECT_EQ(rect.right, 12 * 32 + 31);
    EXPECT_EQ(rect.bottom, 21 * 32 + 31);
    DestroyObject(object);
}

} // namespace

// The root object's contained objects: taking objects inside (capacity, the
// pass rule, a hook that does not keep the object), putting them out at a
// point or around the holder, putting all of them out, destroying them
// inside, the walk and the search for an object with a pass, and what a
// holder's Done does with what it holds.
#include "engine/graphics/DrawDef.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/MapCells.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kCastleKind = 44; // a building that holds 5
constexpr std::uint32_t kLandLayer = 1u << kCellLayerShift;

// An object whose hooks a test scripts: what it does when it enters a
// holder, and whether it takes the cell it is put out on.
class CGuest : public CWVisualObject {
public:
    enum EOnEnter { kStay, kRefuse, kDestroySelf, kDestroyHolder };

    std::int32_t OnEnterHolder(CWVisualObject* holder) override {
        ++entered;
        switch (onEnter) {
        case kRefuse:
            return -1;
        case kDestroySelf:
            DestroyObject(this);
            return -1;
        case kDestroyHolder:
            DestroyObject(holder);
            return 0;
        default:
            return 0;
        }
    }
    std::int32_t OnLeaveHolder(CWVisualObject* holder) override {
        if (leaves)
            ++*leaves;
        if (takesCell)
            GetMapCell(tileX, tileY)->word |= kCellOccupied;
        if (destroysHolderOnLeave)
            DestroyObject(holder);
        return 0;
    }

    EOnEnter onEnter = kStay;
    bool takesCell = false;
    bool destroysHolderOnLeave = false;
    int entered = 0;
    int* leaves = nullptr; // counted outside: the guest may be gone
};

class VisualObjectContentsTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        // Ground for the put-out searches.
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                GetMapCell(x, y)->word |= kLandLayer;
    }

    CWVisualObject* Holder(std::int16_t x = 20, std::int16_t y = 20, std::uint8_t kingdom = 1) {
        CWVisualObject* holder = Create(kCastleKind, x, y, kingdom);
        EXPECT_TRUE(holder && holder->containedObjects);
        return holder;
    }
    CWVisualObject* Unit(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        CWVisualObject* unit = Create(kUnitKind, x, y, kingdom);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    CGuest* Guest(std::int16_t x, std::int16_t y) {
        auto* guest = new CGuest();
        guest->SetKind(kUnitKind);
        guest->SetFlags(kObjSelectable | kObjUnit);
        tagObjCreateData record = MakeRecord(kUnitKind, x, y, 1);
        EXPECT_EQ(guest->Init(&record), 0u);
        return guest;
    }
    bool Lists(const CWVisualObject* holder, const CWVisualObject* object) const {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* inside = holder->FirstContained(it); inside; inside = holder->NextContained(it))
            if (inside == object)
                return true;
        return false;
    }
    // The holder's footprint as PutOutside sees it: its draw size.
    static TShortRect Footprint(const CWVisualObject& holder) {
        const tagDrawDef* drawDef = holder.GetCurrentDrawDef();
        const int w = drawDef ? drawDef->objWidth : 1;
        const int h = drawDef ? drawDef->objHeight : 1;
        return {holder.tileX, holder.tileY, static_cast<std::int16_t>(holder.tileX + w - 1),
                static_cast<std::int16_t>(holder.tileY + h - 1)};
    }
    // The ring around the footprint that holds a cell (0 on the footprint).
    static int RingOf(const CWVisualObject& holder, int x, int y) {
        const TShortRect rect = Footprint(holder);
        const int dx = x < rect.left ? rect.left - x : (x > rect.right ? x - rect.right : 0);
        const int dy = y < rect.top ? rect.top - y : (y > rect.bottom ? y - rect.bottom : 0);
        return dx > dy ? dx : dy;
    }
    // Every cell within `ring` of the holder's footprint is taken.
    void SurroundHolder(const CWVisualObject& holder, int ring) {
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                if (RingOf(holder, x, y) <= ring)
                    OccupyCell(x, y);
    }
    void OccupyAll() {
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                OccupyCell(x, y);
    }
};

TEST_F(VisualObjectContentsTest, TakeInsideHoldsObjectsUpToTheCapacity) {
    CWVisualObject* holder = Holder();
    ASSERT_EQ(holder->containedObjects->GetCapacity(), 5);
    std::vector<CWVisualObject*> units;
    for (int i = 0; i < 6; ++i)
        units.push_back(Unit(static_cast<std::int16_t>(5 + i), 7));

    for (int i = 0; i < 5; ++i) {
        CWVisualObject* unit = units[i];
        unit->SetFlags(kObjSelected);
        ASSERT_EQ(holder->TakeInside(unit), 1u) << i;
        EXPECT_EQ(unit->holderHandle, holder->GetHandle());
        EXPECT_EQ(unit->GetFlags() & (kObjInside | kObjUnseen | kObjSelectable), kObjInside | kObjUnseen);
        // At the holder's cell, with the cell it came from kept.
        EXPECT_EQ(unit->tileX, 20);
        EXPECT_EQ(unit->tileY, 20);
        EXPECT_EQ(unit->pixelX, 5 + i);
        EXPECT_EQ(unit->pixelY, 7);
        EXPECT_TRUE(Lists(holder, unit));
        EXPECT_EQ(view.deselected.back(), unit);
    }
    // Full: the sixth stays where it is.
    CWVisualObject* sixth = units[5];
    const std::uint32_t flags = sixth->GetFlags();
    EXPECT_EQ(holder->TakeInside(sixth), 0u);
    EXPECT_EQ(sixth->GetFlags(), flags);
    EXPECT_EQ(sixth->tileX, 10);
    EXPECT_EQ(sixth->holderHandle, 0);
    EXPECT_EQ(holder->containedObjects->GetCount(), 5u);

    // An object that holds nothing answers 1 and changes nothing; nothing is
    // taken into itself or into a second holder.
    EXPECT_EQ(units[0]->containedObjects, nullptr);
    EXPECT_EQ(sixth->TakeInside(units[1]), 1u);
    EXPECT_EQ(units[1]->holderHandle, holder->GetHandle());
    CWVisualObject* other = Holder(40, 40);
    EXPECT_EQ(other->TakeInside(units[1]), 0u);
    EXPECT_EQ(other->TakeInside(other), 0u);
    EXPECT_EQ(other->TakeInside(nullptr), 0u);
    EXPECT_TRUE(other->containedObjects->IsEmpty());
}

TEST_F(VisualObjectContentsTest, AnObjectThatNeedsAPassEntersOnlyWithIt) {
    struct TCase {
        std::uint32_t flags;
        std::uint32_t taken;
        std::uint32_t flagsAfter; // of the two pass bits
    };
    const TCase cases[] = {
        {0, 1, 0},
        {kObjNeedsPass, 0, kObjNeedsPass},
        {kObjNeedsPass | kObjHasPass, 1, kObjNeedsPass | kObjHasPass},
        {kObjHasPass, 1, kObjHasPass}, // a pass alone is not looked at
    };
    for (const TCase& c : cases) {
        CWVisualObject* holder = Holder();
        CWVisualObject* unit = Unit(5, 5);
        unit->ClearFlags(kObjNeedsPass | kObjHasPass);
        unit->SetFlags(c.flags);
        EXPECT_EQ(holder->TakeInside(unit), c.taken) << c.flags;
        EXPECT_EQ(unit->GetFlags() & (kObjNeedsPass | kObjHasPass), c.flagsAfter) << c.flags;
        EXPECT_EQ(Lists(holder, unit), c.taken == 1) << c.flags;
        const TObjectHandle handle = unit->GetHandle();
        DestroyObject(holder); // with what it holds
        if (GetObjectByHandle(handle))
            DestroyObject(unit);
    }
}

TEST_F(VisualObjectContentsTest, AnObjectWhoseHookRefusesIsNotKept) {
    CWVisualObject* holder = Holder();
    holder->SetFlags(kObjSelected);
    CGuest* guest = Guest(6, 6);
    guest->onEnter = CGuest::kRefuse;
    EXPECT_EQ(holder->TakeInside(guest), 1u);
    EXPECT_EQ(guest->entered, 1);
    EXPECT_TRUE(holder->containedObjects->IsEmpty());
    EXPECT_EQ(view.ordersPanelUpdates, (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(view.deselected.empty());
    // Not listed: it may be taken in again.
    guest->onEnter = CGuest::kStay;
    EXPECT_EQ(holder->TakeInside(guest), 1u);
    EXPECT_TRUE(Lists(holder, guest));
    ASSERT_EQ(holder->PutOutside(guest, 30, 30, 0), 1u);

    // A hook that ends the object, or its holder, leaves nothing dangling.
    CGuest* eaten = Guest(7, 7);
    const TObjectHandle eatenHandle = eaten->GetHandle();
    eaten->onEnter = CGuest::kDestroySelf;
    EXPECT_EQ(holder->TakeInside(eaten), 1u);
    EXPECT_EQ(GetObjectByHandle(eatenHandle), nullptr);
    EXPECT_TRUE(holder->containedObjects->IsEmpty());

    CGuest* wrecker = Guest(8, 8);
    const TObjectHandle holderHandle = holder->GetHandle();
    const TObjectHandle wreckerHandle = wrecker->GetHandle();
    wrecker->onEnter = CGuest::kDestroyHolder;
    EXPECT_EQ(holder->TakeInside(wrecker), 1u);
    EXPECT_EQ(GetObjectByHandle(holderHandle), nullptr);
    EXPECT_EQ(GetObjectByHandle(wreckerHandle), nullptr); // went with its holder
}

TEST_F(VisualObjectContentsTest, PutOutsideFindsTheCell) {
    enum EWhere { kAtPoint, kAtEntryCell, kAroundFootprint, kRefused };
    struct TCase {
        const char* name;
        std::int16_t x, y, radius;
        std::int16_t entryX, entryY; // the cell the object entered from
        bool blockPoint;             // the given point or the entry cell is taken
        EWhere where;
    };
    const TCase cases[] = {
        {"given point, radius 0", 30, 31, 0, 5, 6, false, kAtPoint},
        {"given point taken, radius 0", 30, 31, 0, 5, 6, true, kRefused},
        {"given point taken, radius -3", 30, 31, -3, 5, 6, true, kRefused},
        {"no point: the entry cell", -1, -1, 0, 5, 6, false, kAtEntryCell},
        {"no point, y only missing", 30, -1, 0, 5, 6, false, kAtEntryCell},
        {"no point, entry column 0: around the holder", -1, -1, 0, 0, 6, false, kAroundFootprint},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWVisualObject* holder = Holder();
        CGuest* guest = Guest(c.entryX, c.entryY);
        int leaves = 0;
        guest->leaves = &leaves;
        const TObjectHandle guestHandle = guest->GetHandle();
        ASSERT_EQ(holder->TakeInside(guest), 1u);
        if (c.blockPoint)
            OccupyCell(c.x, c.y);
        GetMapCell(20, 20)->word &= ~kCellBlockedBits[holder->layer];

        const std::uint32_t put = holder->PutOutside(guest, c.x, c.y, c.radius);
        if (c.where == kRefused) {
            EXPECT_EQ(put, 0u);
            EXPECT_TRUE(Lists(holder, guest));
            EXPECT_EQ(guest->holderHandle, holder->GetHandle());
            EXPECT_EQ(leaves, 0);
        } else {
            EXPECT_EQ(put, 1u);
            EXPECT_FALSE(Lists(holder, guest));
            EXPECT_EQ(guest->holderHandle, 0);
            EXPECT_EQ(guest->GetFlags() & (kObjInside | kObjUnseen | kObjSelectable), kObjSelectable);
            EXPECT_EQ(leaves, 1);
            EXPECT_TRUE(GetMapCell(20, 20)->word & kCellBlockedBits[holder->layer]); // the holder's own cell
            EXPECT_EQ(guest->pixelX, guest->tileX * 32);
            if (c.where == kAtPoint) {
                EXPECT_EQ(guest->tileX, c.x);
                EXPECT_EQ(guest->tileY, c.y);
            } else if (c.where == kAtEntryCell) {
                EXPECT_EQ(guest->tileX, c.entryX);
                EXPECT_EQ(guest->tileY, c.entryY);
            } else {
                // On the ring right around the footprint.
                EXPECT_EQ(RingOf(*holder, guest->tileX, guest->tileY), 1)
                    << guest->tileX << "," << guest->tileY;
            }
        }
        DestroyObject(holder);
        if (GetObjectByHandle(guestHandle))
            DestroyObject(guest);
    }

    // Nothing to put out, or nowhere to put it from.
    CWVisualObject* holder = Holder();
    EXPECT_EQ(holder->PutOutside(nullptr, -1, -1, 8), 1u);
    CWVisualObject* unit = Unit(3, 3);
    EXPECT_EQ(unit->PutOutside(holder, -1, -1, 8), 1u);
}

TEST_F(VisualObjectContentsTest, PutOutsideSearchesAroundTheHolderWithin8Rings) {
    CWVisualObject* holder = Holder();
    CWVisualObject* unit = Unit(0, 9); // entry column 0: the search goes around the footprint
    ASSERT_EQ(holder->TakeInside(unit), 1u);

    // Seven rings taken: the eighth still has room.
    SurroundHolder(*holder, 7);
    ASSERT_EQ(holder->PutOutside(unit, -1, -1, 0), 1u);
    EXPECT_EQ(RingOf(*holder, unit->tileX, unit->tileY), 8) << unit->tileX << "," << unit->tileY;

    // Eight rings taken: no place.
    unit->SetTilePosition(0, 9, 0);
    ASSERT_EQ(holder->TakeInside(unit), 1u);
    SurroundHolder(*holder, 8);
    EXPECT_EQ(holder->PutOutside(unit, -1, -1, 0), 0u);
    EXPECT_TRUE(Lists(holder, unit));
}

TEST_F(VisualObjectContentsTest, AHolderOffTheMapPutsOutAroundItsCentre) {
    tagObjCreateData record = MakeRecord(kCastleKind, 30, 30, 1);
    record.flags = 0x4; // created inside: no map position, no block
    CWVisualObject* holder = CreateObject(kCastleKind, &record, kCreateScenarioObject);
    ASSERT_TRUE(holder && holder->containedObjects);
    ASSERT_EQ(holder->mapBlock, nullptr);
    CWVisualObject* unit = Unit(12, 12);
    ASSERT_EQ(holder->TakeInside(unit), 1u);

    ASSERT_EQ(holder->PutOutside(unit, -1, -1, 0), 1u);
    // Not at the entry cell: around the centre of the holder at (0, 0).
    const tagDrawDef* drawDef = holder->GetCurrentDrawDef();
    const int cx = (drawDef ? drawDef->objWidth : 1) / 2;
    const int cy = (drawDef ? drawDef->objHeight : 1) / 2;
    EXPECT_LE(std::abs(unit->tileX - cx), 1);
    EXPECT_LE(std::abs(unit->tileY - cy), 1);
    EXPECT_FALSE(unit->tileX == cx && unit->tileY == cy);
    DestroyObject(holder);
}

TEST_F(VisualObjectContentsTest, PutAllOutsideStopsAtTheFirstObjectWithoutAPlace) {
    CWVisualObject* holder = Holder();
    EXPECT_EQ(holder->PutAllOutside(30, 30, 0), 1u); // empty

    // Each guest takes the cell it is put on: the second finds the point taken.
    std::vector<CGuest*> guests;
    for (int i = 0; i < 3; ++i) {
        CGuest* guest = Guest(static_cast<std::int16_t>(5 + i), 5);
        guest->takesCell = true;
        ASSERT_EQ(holder->TakeInside(guest), 1u);
        guests.push_back(guest);
    }
    // The node of an object that died inside.
    holder->containedObjects->AddHandle(60000);
    EXPECT_EQ(holder->PutAllOutside(30, 30, 0), 0u);
    EXPECT_EQ(guests[2]->tileX, 30); // the last taken in is the first in the list
    EXPECT_EQ(guests[2]->holderHandle, 0);
    EXPECT_TRUE(Lists(holder, guests[0]) && Lists(holder, guests[1]));
    EXPECT_EQ(holder->containedObjects->GetCount(), 3u);

    // Around the entry cells there is room for all; the dead node is
    // dropped at the end.
    EXPECT_EQ(holder->PutAllOutside(-1, -1, 0), 1u);
    EXPECT_TRUE(holder->containedObjects->IsEmpty());
    EXPECT_EQ(guests[0]->tileX, 5);
    EXPECT_EQ(guests[1]->tileX, 6);

    // A guest that ends its holder as it leaves: the walk stops there, and
    // the one still inside goes with the holder.
    CGuest* stayer = Guest(8, 5);
    CGuest* wrecker = Guest(9, 5);
    wrecker->destroysHolderOnLeave = true;
    ASSERT_EQ(holder->TakeInside(stayer), 1u);
    ASSERT_EQ(holder->TakeInside(wrecker), 1u);
    const TObjectHandle holderHandle = holder->GetHandle();
    const TObjectHandle stayerHandle = stayer->GetHandle();
    EXPECT_EQ(holder->PutAllOutside(-1, -1, 0), 0u);
    EXPECT_EQ(GetObjectByHandle(holderHandle), nullptr);
    EXPECT_EQ(GetObjectByHandle(stayerHandle), nullptr);
    EXPECT_EQ(wrecker->tileX, 9);
    EXPECT_EQ(wrecker->holderHandle, 0);
    EXPECT_FALSE(wrecker->GetFlags() & kObjUnseen);
}

TEST_F(VisualObjectContentsTest, ObjectsDestroyedInsideLeaveTheList) {
    CWVisualObject* holder = Holder();
    CGuest* first = Guest(5, 5);
    CGuest* second = Guest(6, 6);
    ASSERT_EQ(holder->TakeInside(first), 1u);
    ASSERT_EQ(holder->TakeInside(second), 1u);

    const TObjectHandle firstHandle = first->GetHandle();
    GetMapCell(20, 20)->word &= ~kCellBlockedBits[holder->layer];
    holder->DestroyContained(first);
    EXPECT_EQ(GetObjectByHandle(firstHandle), nullptr);
    EXPECT_EQ(holder->containedObjects->GetCount(), 1u);
    EXPECT_TRUE(GetMapCell(20, 20)->word & kCellBlockedBits[holder->layer]);

    // An object that dies by itself while inside is put out by its holder
    // first and leaves the list, told once that it left.
    const TObjectHandle secondHandle = second->GetHandle();
    int leaves = 0;
    second->leaves = &leaves;
    DestroyObject(second);
    EXPECT_EQ(GetObjectByHandle(secondHandle), nullptr);
    EXPECT_TRUE(holder->containedObjects->IsEmpty());
    EXPECT_EQ(leaves, 1);

    // No place outside: it still leaves the list when it dies.
    CWVisualObject* unit = Unit(0, 9);
    ASSERT_EQ(holder->TakeInside(unit), 1u);
    SurroundHolder(*holder, 8);
    DestroyObject(unit);
    EXPECT_EQ(holder->containedObjects->GetCount(), 0u);
}

TEST_F(VisualObjectContentsTest, TheWalkSkipsDeadObjectsAndTheSearchFindsPasses) {
    CWVisualObject* holder = Holder();
    ObjList::TNode* it = nullptr;
    EXPECT_EQ(holder->FirstContained(it), nullptr);
    EXPECT_EQ(Unit(1, 1)->FirstContained(it), nullptr); // no list
    EXPECT_EQ(holder->FindContainedWithPass(nullptr), nullptr);

    CWVisualObject* plain = Unit(5, 5);
    CWVisualObject* key = Unit(6, 5);
    CWVisualObject* seal = Unit(7, 5);
    auto* keyUnit = dynamic_cast<CTestUnit*>(key);
    auto* sealUnit = dynamic_cast<CTestUnit*>(seal);
    ASSERT_TRUE(keyUnit && sealUnit);
    // Items answer their draw definition, whose key names them.
    tagDrawDef keyLook{};
    tagDrawDef sealLook{};
    std::strcpy(keyLook.name, "key");
    std::strcpy(sealLook.name, "seal");
    keyUnit->answers[kQueryItemDrawDef] = reinterpret_cast<std::uintptr_t>(&keyLook);
    sealUnit->answers[kQueryItemDrawDef] = reinterpret_cast<std::uintptr_t>(&sealLook);
    for (CWVisualObject* unit : {key, seal})
        unit->SetFlags(kObjNeedsPass | kObjHasPass);
    for (CWVisualObject* unit : {key, seal, plain}) // the last in is the first listed
        ASSERT_EQ(holder->TakeInside(unit), 1u);
    holder->containedObjects->AddHandle(60000); // a dead handle in front

    std::vector<CWVisualObject*> walked;
    for (CWVisualObject* o = holder->FirstContained(it); o; o = holder->NextContained(it))
        walked.push_back(o);
    EXPECT_EQ(walked, (std::vector<CWVisualObject*>{plain, seal, key}));

    EXPECT_EQ(holder->FindContainedWithPass(nullptr), seal);
    EXPECT_EQ(holder->FindContainedWithPass("key"), key);
    EXPECT_EQ(holder->FindContainedWithPass("seal"), seal);
    EXPECT_EQ(holder->FindContainedWithPass("ring"), nullptr);
}

TEST_F(VisualObjectContentsTest, DoneOfAHolderPutsOutWhileTheGameRunsAndDestroysTheRest) {
    ai.managerExists = true;
    struct TCase {
        bool running;
        bool room;
        bool survive;
    };
    const TCase cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.running << c.room);
        session.settings.gameRunning = c.running ? 1 : 0;
        ai.unitEvents.clear();
        CWVisualObject* holder = Holder();
        CWVisualObject* unit = Unit(4, 4);
        CGuest* guest = Guest(5, 5);
        guest->ClearFlags(kObjUnit);
        ASSERT_EQ(holder->TakeInside(unit), 1u);
        ASSERT_EQ(holder->TakeInside(guest), 1u);
        const TObjectHandle unitHandle = unit->GetHandle();
        const TObjectHandle guestHandle = guest->GetHandle();
        if (!c.room)
            OccupyAll();

        DestroyObject(holder);
        EXPECT_EQ(GetObjectByHandle(unitHandle) != nullptr, c.survive);
        EXPECT_EQ(GetObjectByHandle(guestHandle) != nullptr, c.survive);
        if (c.survive) {
            EXPECT_EQ(unit->holderHandle, 0);
            EXPECT_EQ(unit->tileX, 4);
            EXPECT_EQ(guest->tileX, 5);
            EXPECT_TRUE(ai.unitEvents.empty());
            DestroyObject(unit);
            DestroyObject(guest);
        } else {
            // Only the unit is reported to the computer players.
            EXPECT_EQ(ai.unitEvents, (std::vector<CWVisualObject*>{unit}));
        }
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                GetMapCell(x, y)->word = kLandLayer;
    }
}

} // namespace

// The object hash and the area queries: the bucket of a cell, the exact-cell
// lookup, the cell and block walks with their filters and selectors against
// a brute-force scan of the same world, the stop flag, the object under a
// pixel, the kingdom masks, and the chunk 'find'.
#include "engine/core/ByteOrder.h"
#include "engine/core/HashTable.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Builds small worlds through a fixture that opens an empty object hash for each test, then checks
// query results against answers worked out independently. Place creates an object, enters its
// footprint in the hash and records it in placed; ByCells and ByBlocks recompute the expected sets
// from placed alone, so a mistake in the hash or the walks shows up as a difference. The later
// tests skip the walks and hand single objects to the filters and selectors, where a true answer
// means accepted, or better than the current best. Diplomacy, build progress and map cells are
// shared world state, so the steps inside a test depend on their order.
constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kCastleKind = 44;

class AreaQueriesTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        // The world is set up first and the hash on top of it; TearDown undoes the two in the
        // reverse order. The assertion ends the set-up when the table cannot be made, because the
        // tests insert into it straight away.
        ASSERT_TRUE(InitObjectHash());
    }
    void TearDown() override {
        DestroyObjectHash();
        CObjectWorldTest::TearDown();
    }

    // An object of the kind and size, registered on every cell it covers.
    CWVisualObject* Place(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom,
                          std::int16_t w = 1, std::int16_t l = 1) {
        // Create alone does not enter the hash, which is what lets the 64-cell test register a
        // unit somewhere else. The size is set after creation, so the entries have to be made here
        // from the final width and length.
        CWVisualObject* object = Create(kind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        object->width = w;
        object->length = l;
        // One entry is made per covered cell, each with the same handle: a 3 x 2 object at (10,
        // 10) gets six entries, for columns 10 to 12 and rows 10 to 11. A cell walk can therefore
        // meet one object several times and must still report it once.
        for (int cy = y; cy < y + l; ++cy)
            for (int cx = x; cx < x + w; ++cx)
                ObjectHash_Insert(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy),
                                  object->GetHandle());
        // ByCells and ByBlocks read every object in this list through its pointer, so they may be
        // called only while all placed objects are still alive.
        placed.push_back(object);
        return object;
    }

    // A world of 300 units, castles and plain objects of sizes 1-3.
    void MakeWorld() {
        // The fixed seed makes a failure repeatable with the same build. The draws inside the
        // argument list of Place may be evaluated in a different order by another compiler, giving
        // another world, which does no harm because the expected sets are computed from whatever
        // was placed.
        std::mt19937 random(24);
        const std::uint16_t kinds[] = {kUnitKind, kCastleKind, kKindVisualObject};
        for (int i = 0; i < 300; ++i) {
            const std::uint16_t kind = kinds[random() % 3];
            const auto size = static_cast<std::int16_t>(1 + random() % 3);
            // Starting positions stop at kTestMapSize - 3, so an object of the largest size, 3,
            // ends on the last row or column, kTestMapSize - 1, and its footprint stays on the
            // map.
            Place(kind, static_cast<std::int16_t>(random() % (kTestMapSize - 2)),
                  static_cast<std::int16_t>(random() % (kTestMapSize - 2)),
                  static_cast<std::uint8_t>(1 + random() % 2), size, size);
        }
    }

    static std::set<CWVisualObject*> SetOf(const ObjList* list) {
        std::set<CWVisualObject*> objects;
        // The collecting queries return null instead of an empty list when nothing matches, so
        // null has to count as the empty set here.
        if (!list)
            return objects;
        ObjList::TNode* it = nullptr;
        // The end of the list is told by the iterator, which First and Next update by reference,
        // not by the returned object. Turning the list into a set drops order and duplicates, so a
        // caller that cares about either must check it separately.
        for (CWVisualObject* o = list->First(it); it; o = list->Next(it))
            objects.insert(o);
        return objects;
    }

    // What the cell walk must find: the objects registered (in the hash) at
    // a cell of the rectangle.
    std::set<CWVisualObject*> ByCells(const TShortRect& r, ObjectFilterFn filter, std::uintptr_t param,
                                      std::uint8_t viewer) {
        std::set<CWVisualObject*> found;
        for (CWVisualObject* o : placed) {
            // Each object gets a fresh stop flag and its value is ignored afterwards. The expected
            // set is thus right only for filters that do not end the walk early; the stopping
            // filters have their own test.
            int stop = 0;
            bool registered = false;
            // The footprint stands in for the hash entries, which holds for objects made by Place.
            // With the one-cell rectangle (20, 20), a 3 x 3 object at (18, 18) counts because its
            // last cell is (20, 20). The flag is accumulated over all cells, so several hits still
            // give one object.
            for (int y = o->tileY; y < o->tileY + o->length; ++y)
                for (int x = o->tileX; x < o->tileX + o->width; ++x)
                    registered |= x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
            if (registered && IsSeenBy(*o, viewer) && (!filter || filter(o, &stop, param)))
                found.insert(o);
        }
        return found;
    }
    // What the block walk must find: objects whose footprint overlaps the
    // rectangle in a block whose kingdom mask meets the block mask.
    std::set<CWVisualObject*> ByBlocks(const TShortRect& r, ObjectFilterFn filter, std::uintptr_t param,
                                       std::uint8_t viewer, std::uint16_t blockMask) {
        std::set<CWVisualObject*> found;
        for (CWVisualObject* o : placed) {
            int stop = 0;
            // Two inclusive ranges overlap when each starts no later than the other ends; the - 1
            // turns a width into the last covered column. An object at column 14 of width 3 ends
            // at column 16 and so touches a rectangle that starts at 16.
            const bool overlaps = o->tileX <= r.right && o->tileX + o->width - 1 >= r.left &&
                                  o->tileY <= r.bottom && o->tileY + o->length - 1 >= r.top;
            // Only the chains of the blocks that cover the rectangle are
            // walked: an object standing in a block outside them is not
            // found, though its footprint may reach in.
            const int x0 = std::max<int>(r.left, 0) / 8, x1 = std::min<int>(r.right, kTestMapSize - 1) / 8;
            // Blocks are 8 cells wide and high. For columns 16 to 23 both bounds become block 2,
            // so an object at column 14 stands in block 1 and is left out even when it reaches
            // column 16. Clamping to the map first keeps a rectangle such as -5 to 80 within
            // existing blocks.
            const int y0 = std::max<int>(r.top, 0) / 8, y1 = std::min<int>(r.bottom, kTestMapSize - 1) / 8;
            const bool inBlocks =
                o->tileX / 8 >= x0 && o->tileX / 8 <= x1 && o->tileY / 8 >= y0 && o->tileY / 8 <= y1;
            // The mask tested is that of the block the object stands in, not the object's own
            // kingdom, so an object of another kingdom is still expected when its block's mask
            // meets blockMask.
            if (overlaps && inBlocks && (o->mapBlock->kingdomMask & blockMask) && IsSeenBy(*o, viewer) &&
                (!filter || filter(o, &stop, param)))
                found.insert(o);
        }
        return found;
    }

    std::vector<CWVisualObject*> placed;
};

TEST_F(AreaQueriesTest, CellsShareBucketsByTheirHighBits) {
    struct TCase {
        std::uint16_t x, y;
        std::uint32_t bucket;
    };
    // The values fit an interleaving of y bits 2 to 7 with x bits 3 to 7, the lowest bits landing
    // highest. For (100, 37), y bit 2 gives 1024, x bit 5 gives 32, y bit 5 gives 16 and x bit 6
    // gives 8, together 1080. Bits from 8 up drop out, so (356, 293), which is 256 more on both
    // axes, shares that bucket. Different cells in one bucket are normal, hence the need for an
    // exact comparison after hashing.
    const TCase cases[] = {{0, 0, 0},    {1, 0, 0},        {7, 3, 0},       {0, 1, 0},       {8, 0, 512},
                           {0, 4, 1024}, {255, 255, 2047}, {100, 37, 1080}, {356, 293, 1080}};
    for (const TCase& c : cases) {
        TObjectHashKeyHead key;
        key.x = c.x;
        key.y = c.y;
        EXPECT_EQ(ObjectHash_Hash(&key, kObjectHashBuckets), c.bucket) << c.x << "," << c.y;
    }
}

TEST_F(AreaQueriesTest, FindObjectAtCellTakesOnlyTheExactCellAndEverySynchronisedHandle) {
    CWVisualObject* a = Place(kUnitKind, 1, 0, 1);
    CWVisualObject* b = Place(kUnitKind, 0, 1, 1); // the same bucket as (1, 0)
    EXPECT_EQ(FindObjectAtCell({1, 0}, nullptr, 0, 0), a);
    EXPECT_EQ(FindObjectAtCell({0, 1}, nullptr, 0, 0), b);
    // Cell (0, 0) hashes to the same bucket 0 as the two units, so a lookup that trusted the
    // bucket alone would return one of them here.
    EXPECT_EQ(FindObjectAtCell({0, 0}, nullptr, 0, 0), nullptr);

    // The highest synchronised handle is an answer like any other; a local
    // handle never is.
    tagObjCreateData record = MakeRecord(kUnitKind, 5, 5, 1, 1, kLastSyncedHandle);
    CWVisualObject* last = CreateObject(kUnitKind, &record, kCreateScenarioObject);
    ASSERT_EQ(last->GetHandle(), kLastSyncedHandle);
    ObjectHash_Insert(5, 5, kLastSyncedHandle);
    EXPECT_EQ(FindObjectAtCell({5, 5}, nullptr, 0, 0), last);
    record = MakeRecord(kUnitKind, 6, 5, 1, 1, kFirstLocalHandle);
    CWVisualObject* local = CreateObject(kUnitKind, &record, kCreateScenarioObject);
    ASSERT_EQ(local->GetHandle(), kFirstLocalHandle);
    ObjectHash_Insert(6, 5, kFirstLocalHandle);
    EXPECT_EQ(FindObjectAtCell({6, 5}, nullptr, 0, 0), nullptr);

    // A dead handle is skipped; removing what is not there changes nothing.
    const std::uint32_t count = GetObjectHashCount();
    // The handle of b is in this bucket, but under cell (0, 1). Removal must match the cell as
    // well as the handle, or this call would take b out of the hash.
    ObjectHash_Remove(1, 0, b->GetHandle());
    ObjectHash_Remove(1, 0, 0);
    ObjectHash_Insert(2, 2, 0); // handle 0 names nothing and is not entered
    EXPECT_EQ(GetObjectHashCount(), count);
    DestroyObject(a);
    EXPECT_EQ(FindObjectAtCell({1, 0}, nullptr, 0, 0), nullptr);
}

TEST_F(AreaQueriesTest, AProbeMatchesObjectsByAreaAndFlags) {
    CWVisualObject* castle = Place(kCastleKind, 10, 10, 1, 3, 2);
    TObjectHashKey entry;
    entry.head.x = 10;
    entry.head.y = 10;
    entry.head.handle = castle->GetHandle();
    struct TCase {
        std::uint16_t x, y;
        std::uint32_t any, all;
        int result;
    };
    // The castle covers columns 10 to 12 and rows 10 to 11, so (12, 11) is its last cell and (13,
    // 11) and (12, 12) lie just outside. Zero means a match and 1 a difference. One bit of the any
    // mask is enough, while the all mask needs each of its bits. The entry is filed under (10,
    // 10), yet a probe at (12, 11) matches it, because the area of the object behind the handle is
    // compared.
    const TCase cases[] = {
        {12, 11, kObjBuilding, 0, 0},
        {13, 11, kObjBuilding, 0, 1},
        {12, 12, kObjBuilding, 0, 1},
        {10, 10, kObjUnit, 0, 1},
        {10, 10, kObjBuilding, kObjSelectable, 0},
        {10, 10, kObjBuilding, kObjUnit, 1},
    };
    for (const TCase& c : cases) {
        TObjectHashProbe probe;
        probe.head.x = c.x;
        probe.head.y = c.y;
        probe.anyMask = c.any;
        probe.allMask = c.all;
        EXPECT_EQ(ObjectHash_Compare(&probe, &entry), c.result) << c.x << "," << c.y;
        // The comparison has to recognise the probe on either side, since a caller may pass the
        // two keys in either order.
        EXPECT_EQ(ObjectHash_Compare(&entry, &probe), c.result);
    }
    TObjectHashKey other = entry;
    // Between two plain entries there is no area test: cell and handle must be equal, so moving
    // the copy down one row makes them differ although the castle covers both cells.
    EXPECT_EQ(ObjectHash_Compare(&entry, &other), 0);
    other.head.y = 11;
    EXPECT_EQ(ObjectHash_Compare(&entry, &other), 1);
}

TEST_F(AreaQueriesTest, QueriesAgreeWithABruteForceScanOfTheSameWorld) {
    MakeWorld();
    // Only the reference cell is filled in. The other fields keep their defaults, which must
    // exclude nothing, because the selector's choice is compared below with the unfiltered set.
    TObjectMatch match;
    match.x = 30;
    match.y = 30;
    struct TCase {
        const char* what;
        TShortRect rect;
        ObjectFilterFn filter;
        std::uintptr_t param;
        std::uint8_t viewer;
        std::uint16_t blockMask;
    };
    const TCase cases[] = {
        {"one cell", {20, 20, 20, 20}, nullptr, 0, 0, kAllBlocks},
        {"7 x 9 by cells", {3, 40, 9, 48}, nullptr, 0, 0, kAllBlocks},
        {"8 x 8 by blocks", {16, 16, 23, 23}, nullptr, 0, 0, kAllBlocks},
        {"the whole map and beyond", {-5, -5, 80, 80}, nullptr, 0, 0, kAllBlocks},
        {"units", {10, 10, 40, 40}, FilterFlagsAny, kObjUnit, 0, kAllBlocks},
        {"every bit of selectable building",
         {0, 0, 63, 5},
         FilterFlagsAll,
         kObjSelectable | kObjBuilding,
         0,
         kAllBlocks},
        {"castles of kingdom 2", {0, 0, 63, 63}, FilterKingdomCastle, 2, 0, kAllBlocks},
        {"castles of kingdom 2, small", {30, 30, 35, 35}, FilterKingdomCastle, 2, 0, kAllBlocks},
        {"by class id", {5, 5, 50, 12}, FilterByClassId, kKindVisualObject, 0, kAllBlocks},
        {"blocks of kingdom 1 only", {0, 0, 63, 63}, nullptr, 0, 0, 1u << 1},
        {"blocks of kingdom 3 only", {0, 0, 63, 63}, nullptr, 0, 0, 1u << 3},
        {"viewer 2", {10, 10, 30, 30}, nullptr, 0, 2, kAllBlocks},
        {"an empty rectangle", {30, 30, 29, 40}, nullptr, 0, 0, kAllBlocks},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both edges are inclusive, hence the + 1. Columns 3 to 9 and rows 40 to 48 give 7 x 9 =
        // 63 cells, columns and rows 16 to 23 give 64, and the empty rectangle gives 0 x 11 = 0.
        // This repeats the size rule by which FindObjectInRect chooses its walk.
        const std::int32_t cells = (c.rect.right - c.rect.left + 1) * (c.rect.bottom - c.rect.top + 1);
        const bool byBlocks = cells >= kBlockWalkCells;
        const auto cellSet = ByCells(c.rect, c.filter, c.param, c.viewer);
        const auto blockSet = ByBlocks(c.rect, c.filter, c.param, c.viewer, c.blockMask);
        // FindObjectInRect takes no block mask, so its answer is compared with this set and not
        // with the one narrowed to the case's mask.
        const auto blockAllSet = ByBlocks(c.rect, c.filter, c.param, c.viewer, kAllBlocks);

        ObjList* byCells = CollectObjectsInRectByCells(c.rect, c.filter, c.param, c.viewer);
        EXPECT_EQ(SetOf(byCells), cellSet);
        if (byCells) {
            // SetOf would hide an object listed twice; only the count shows that one registered on
            // several cells of the rectangle was collected once.
            EXPECT_EQ(byCells->GetCount(), cellSet.size()) << "each object once";
        }
        delete byCells;
        ObjList* inBlocks = CollectObjectsInRect(c.rect, c.filter, c.param, c.viewer, c.blockMask);
        EXPECT_EQ(SetOf(inBlocks), blockSet);
        EXPECT_EQ(inBlocks == nullptr, blockSet.empty());
        delete inBlocks;

        const auto& expected = byBlocks ? blockAllSet : cellSet;
        CWVisualObject* first = FindObjectInRect(c.rect, c.filter, c.param, c.viewer);
        // Which object comes first depends on the order of the walk, so the test asks for an
        // object exactly when one is expected, and for one that belongs to the expected set.
        EXPECT_EQ(first == nullptr, expected.empty());
        if (first) {
            EXPECT_TRUE(expected.count(first));
        }

        // The nearest to (30, 30) among what the filter accepts: the selector
        // sees the walk's candidates, the filter is applied by the scan.
        std::int32_t nearest = 1 << 30;
        for (CWVisualObject* o : expected)
            nearest = std::min(nearest, DistanceToObject(30, 30, *o));
        // SelectBestInRect takes a selector and no filter, so a minimum over a filtered set would
        // not be comparable. Distances are compared instead of pointers because several objects
        // may be equally near. When nothing is expected, nearest keeps its large starting value
        // and is not read.
        if (c.filter == nullptr) {
            CWVisualObject* best = SelectBestInRect(c.rect, SelectNearestMatching,
                                                    reinterpret_cast<std::uintptr_t>(&match), c.viewer);
            EXPECT_EQ(best == nullptr, expected.empty());
            if (best) {
                EXPECT_EQ(DistanceToObject(30, 30, *best), nearest);
            }
        }
    }
}

TEST_F(AreaQueriesTest, SixtyFourCellsGoThroughTheBlocksAndSixtyThreeThroughTheHash) {
    // Registered in the hash away from where it stands: the block walk finds
    // it by its footprint, the cell walk only where it is registered.
    CWVisualObject* unit = Create(kUnitKind, 12, 12, 1);
    placed.push_back(unit);
    // The unit stands at (12, 12) but is filed under (40, 40), so each result tells which walk
    // ran. Both rectangles below cover (12, 12): the one of 64 cells finds the unit through its
    // block, the one of 63 looks in the hash and finds nothing. The small radius around (40, 40)
    // finds it through the misplaced entry.
    ObjectHash_Insert(40, 40, unit->GetHandle());
    EXPECT_EQ(FindObjectInRect({8, 8, 15, 15}, nullptr, 0, 0), unit);    // 8 x 8
    EXPECT_EQ(FindObjectInRect({8, 8, 16, 14}, nullptr, 0, 0), nullptr); // 9 x 7
    EXPECT_EQ(FindObjectInRadius(40, 40, 1, nullptr, 0, 0), unit);
    EXPECT_EQ(SelectBestInRect({8, 8, 15, 15}, SelectNearestOtherUnit, 0, 0), nullptr); // no looker
}

int StopAtSecond(CWVisualObject*, int* stop, std::uintptr_t param) {
    // The parameter carries the address of the caller's counter. The second object is accepted in
    // the same call that raises the flag, so a walk that honours the flag must still keep it. The
    // counter has to be back at 0 before reuse: from 2 it would go on to 3 and the flag would not
    // be raised.
    int& seen = *reinterpret_cast<int*>(param);
    if (++seen == 2)
        *stop = 1;
    return 1;
}

// Refusing and stopping at once tells the two results apart: a search that mistook the raised flag
// for a hit would return the object.
int RejectAndStop(CWVisualObject*, int* stop, std::uintptr_t) {
    *stop = 1;
    return 0;
}

TEST_F(AreaQueriesTest, TheStopFlagAndTheOrderOfCollectedLists) {
    CWVisualObject* a = Place(kUnitKind, 10, 10, 1);
    CWVisualObject* b = Place(kUnitKind, 10, 11, 1);
    CWVisualObject* c = Place(kUnitKind, 11, 10, 1);
    int seen = 0;
    // The cell walk goes x outer, y inner: a, b, then c. Lists hold the last
    // accepted first; the stop flag after the second ends the walk.
    ObjList* list = CollectObjectsInRectByCells({10, 10, 11, 11}, StopAtSecond,
                                                reinterpret_cast<std::uintptr_t>(&seen), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetAt(0), b);
    EXPECT_EQ(list->GetAt(1), a);
    EXPECT_EQ(list->GetCount(), 2u);

    // Over a list: FilterObjectList stops once the flag is up, FindFirstInList
    // ends with null on a rejection that sets it.
    seen = 0;
    ObjList all;
    // Add puts an object at the front, so adding c, b, a gives the list a, b, c. That makes a the
    // first one examined, and makes a and b the two that StopAtSecond lets through.
    all.Add(c);
    all.Add(b);
    all.Add(a);
    ObjList* filtered = FilterObjectList(&all, StopAtSecond, reinterpret_cast<std::uintptr_t>(&seen), 0);
    EXPECT_EQ(SetOf(filtered), (std::set<CWVisualObject*>{a, b}));
    EXPECT_EQ(FindFirstInList(&all, RejectAndStop, 0, 0), nullptr);
    EXPECT_EQ(FindFirstInList(&all, FilterFlagsAny, kObjUnit, 0), a);
    EXPECT_EQ(FindObjectInRectByBlocks({0, 0, 20, 20}, RejectAndStop, 0, 0, kAllBlocks), nullptr);

    // Distance is the larger of the two axis differences: from (30, 30), b at (10, 11) differs by
    // 20 and 19 and c at (11, 10) by 19 and 20, so both tie with a. The unit added later at (25,
    // 25) is 5 away and beats them.
    CWVisualObject* looker = Place(kUnitKind, 30, 30, 1);
    // All three are 20 cells away: the first of equals stays.
    EXPECT_EQ(SelectBestInList(&all, SelectNearestOtherUnit, reinterpret_cast<std::uintptr_t>(looker), 0), a);
    all.Add(Place(kUnitKind, 25, 25, 2));
    EXPECT_EQ(SelectBestInList(&all, SelectNearestOtherUnit, reinterpret_cast<std::uintptr_t>(looker), 0),
              all.GetAt(0));
    // Lists returned by the collecting and filtering calls belong to the caller and are deleted
    // here, while the list named all lives on the stack.
    delete list;
    delete filtered;
}

// A root object whose pixel rectangle is its tile rectangle in pixels and
// that every kingdom sees.
class CPixelObject : public CWVisualObject {
public:
    void GetRect(TShortRect& rect) override { GetPixelTileRect(rect); }
    std::uint32_t SharesVisionWith(std::uint8_t) override { return 1; }
};

TEST_F(AreaQueriesTest, PickObjectAtPointTakesTheNearestCentreWithinThirtyPixels) {
    auto make = [this](std::int16_t x, std::int16_t y) {
        // Built by hand so that the overrides of CPixelObject take effect, which means the kind,
        // the initialisation and the hash entry are all supplied here. It does not join placed.
        CWVisualObject* object = new CPixelObject();
        object->SetKind(kKindVisualObject);
        tagObjCreateData record = MakeRecord(kKindVisualObject, x, y, 1);
        EXPECT_EQ(object->Init(&record), 0u);
        ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), object->GetHandle());
        return object;
    };
    CWVisualObject* left = make(10, 10);  // centre (336, 336)
    CWVisualObject* right = make(11, 10); // centre (368, 336)
    // A cell is 32 pixels wide, so column 10 has its centre at 10 * 32 + 16 = 336. This point is 4
    // and 6 pixels off the left centre but 28 and 6 off the right one.
    EXPECT_EQ(PickObjectAtPoint({340, 330}, nullptr, 0), left);
    // Equally near: the first of the collected list wins, which is the one
    // found last (the walk reaches column 11 after column 10).
    EXPECT_EQ(PickObjectAtPoint({352, 336}, nullptr, 0), right);
    EXPECT_EQ(PickObjectAtPoint({370, 350}, nullptr, 0), right);
    // The limit is exclusive: 366 - 336 = 30 is already too far, while 29 pixels in the next check
    // still hits.
    EXPECT_EQ(PickObjectAtPoint({336, 366}, nullptr, 0), nullptr); // 30 pixels away
    EXPECT_EQ(PickObjectAtPoint({336, 365}, nullptr, 0), left);
    DestroyObject(left);
    DestroyObject(right);
}

TEST_F(AreaQueriesTest, KingdomMasksTakeTheRelationsAsked) {
    // A kingdom's own bit is in the mask even when no relation is asked for. Several relation bits
    // form a union: a kingdom that has one of them is included, as 5 and 7 are in the last check.
    EXPECT_EQ(GetKingdomMask(3, 0), 1u << 3);
    SetDiplomacy(3, 5, kDiploAlly);
    SetDiplomacy(3, 7, kDiploEnemy);
    EXPECT_EQ(GetKingdomMask(3, kDiploAlly), (1u << 3) | (1u << 5));
    EXPECT_EQ(GetKingdomMask(3, kDiploAlly | kDiploEnemy), (1u << 3) | (1u << 5) | (1u << 7));
}

TEST_F(AreaQueriesTest, ADropTestAcceptsAnItemOfTheSameResourceOnlyLate) {
    CWVisualObject* item = Place(kClassResItem, 20, 20, 0);
    dynamic_cast<CTestObjectTraits*>(item)->resourceKind = 2;
    GetMapCell(20, 20)->word |= kCellObjectOn;
    // On the occupied cell the last argument decides for a matching resource: with true the item
    // of resource 2 keeps out key 2, with false it is accepted. Key 3 is refused even with false,
    // because the resources differ. kAnyDropKey passes with the item standing there.
    EXPECT_TRUE(CanDropAtCell(20, 20, kAnyDropKey, true));
    EXPECT_TRUE(CanDropAtCell(21, 20, 2, true)); // nothing stands there
    EXPECT_FALSE(CanDropAtCell(20, 20, 2, true));
    EXPECT_TRUE(CanDropAtCell(20, 20, 2, false));
    EXPECT_FALSE(CanDropAtCell(20, 20, 3, false));
}

// The chains of the hash, bucket by bucket, as (x, y, handle).
std::vector<std::vector<std::uint32_t>> Chains() {
    std::vector<std::vector<std::uint32_t>> chains(kObjectHashBuckets);
    CHashTable* table = GetObjectHashTable();
    for (std::uint32_t b = 0; b < kObjectHashBuckets; ++b)
        for (void* item = table->GetBucket(b); item; item = table->GetNextItem(item)) {
            const TObjectHashKeyHead& h = static_cast<TObjectHashKey*>(item)->head;
            // Packs an entry into one number so that whole chains can be compared. The row and the
            // handle have ten bits each, so distinct entries stay distinct while both are below
            // 1024; cell (3, 3) with handle 7 becomes 3 * 1048576 + 3 * 1024 + 7 = 3148807.
            chains[b].push_back((std::uint32_t{h.x} << 20) | (std::uint32_t{h.y} << 10) | h.handle);
        }
    return chains;
}

TEST_F(AreaQueriesTest, FindSavedAndLoadedKeepsEveryChainInItsOrder) {
    MakeWorld();
    ObjectHash_Insert(3, 3, placed[0]->GetHandle()); // the same entry twice is allowed
    ObjectHash_Insert(3, 3, placed[0]->GetHandle());
    // The snapshot keeps each chain as a sequence, so a load that restored the same entries in
    // another order would fail the comparison. It is taken after the double insertion so that
    // duplicates must survive as well.
    const auto before = Chains();
    const std::uint32_t count = GetObjectHashCount();
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveObjectHash(w) == kSaveOk; }, bytes));
    const std::size_t data = GetTestSaveDataOffset(bytes);
    // The tag is stored as a little-endian 32-bit number, so the letters of 'find' appear reversed
    // in the bytes. Tag and count take 8 bytes, and each entry then takes 6; three entries would
    // make 26 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[data]), 4), "dnif");
    EXPECT_EQ(LoadLE32(&bytes[data + 4]), count);
    EXPECT_EQ(bytes.size() - data, 8 + 6 * std::size_t{count});

    ASSERT_TRUE(InitObjectHash()); // an empty table, as when a saved game is loaded
    // This entry must be gone after the load. If loading added to the table instead of replacing
    // its contents, the count would be one too high and one chain too long.
    ObjectHash_Insert(1, 1, 7);    // what a load replaces
    {
        CTestSaveLoad load(bytes);
        ASSERT_EQ(LoadObjectHash(load.Modules()), kLoadOk);
    }
    EXPECT_EQ(GetObjectHashCount(), count);
    EXPECT_EQ(Chains(), before);

    // Another tag, and a chunk cut short, leave the table as it was.
    std::vector<std::uint8_t> other = bytes;
    other[data] = 'x';
    std::vector<std::uint8_t> cut = bytes;
    cut.resize(cut.size() - 3);
    // The length stored at offset 4 is lowered by the same three bytes that were cut off, so the
    // container still agrees with its size and the failure comes from the chunk, whose last entry
    // is only half there.
    StoreLE32(cut.data() + 4, LoadLE32(cut.data() + 4) - 3);
    {
        CTestSaveLoad load(other);
        EXPECT_EQ(LoadObjectHash(load.Modules()), kLoadWrongTag);
    }
    {
        CTestSaveLoad load(cut);
        EXPECT_EQ(LoadObjectHash(load.Modules()), kLoadFailed);
    }
    // Checked after both failed loads: a loader that emptied or partly filled the table before
    // noticing the problem would be caught here.
    EXPECT_EQ(Chains(), before);
}

} // namespace

namespace {

// Casts sideways from the visual object to the test traits that fixture-made objects also derive
// from. The result is dereferenced unchecked, so the object must have those traits; a
// CPixelObject, for one, does not.
CTestObjectTraits& Traits(CWVisualObject* object) {
    return *dynamic_cast<CTestObjectTraits*>(object);
}

TEST_F(AreaQueriesTest, FiltersAcceptWhatTheyNameAndNothingElse) {
    struct TCase {
        const char* what;
        ObjectFilterFn filter;
        std::uint16_t kind;
        std::function<void(CWVisualObject&)> setup;
        std::uintptr_t param;
        int accepts;
    };
    auto none = [](CWVisualObject&) {};
    auto notLiving = [](CWVisualObject& o) { Traits(&o).answers[kQueryNotLiving] = 1; };
    auto magical = [](CWVisualObject& o) { Traits(&o).answers[kQueryMagical] = 1; };
    // A trader with a whole route, and one that runs a program of a kind.
    auto trader = [](CWVisualObject& o) {
        // The trade filter needs a non-zero answer to all four queries, so this set-up gives the
        // complete route and single cases then take one part away.
        for (std::uint32_t id :
             {kQueryTradeCapacity, kQueryTradeSourceMarket, kQueryTradeDestMarket, kQueryTradeAmount})
            Traits(&o).answers[id] = 1;
    };
    auto trading = [trader](std::uint16_t kind) {
        // The inner lambda copies the set-up and the kind because it is stored in the table and
        // runs long after trading has returned. The program is made when it runs, so each object
        // receives its own.
        return [trader, kind](CWVisualObject& o) {
            trader(o);
            o.program = NewProgram(kind, 0);
        };
    };
    const auto own = reinterpret_cast<std::uintptr_t>(Create(kUnitKind, 5, 5, 1));
    const auto enemy = reinterpret_cast<std::uintptr_t>(Create(kUnitKind, 6, 5, 2));
    // The cases come in pairs that differ in one property, which shows what caused a refusal.
    // Levels 10 and 11 bracket the limit of the low-experience filter. For the spy filter asked
    // about kingdom 1, master 2 is accepted, while master 3, an ally, and master 1, the kingdom
    // itself, are refused.
    const TCase cases[] = {
        {"flags any", FilterFlagsAnyNoBit22, kUnitKind, none, kObjUnit | kObjBuilding, 1},
        {"flags any, untargetable", FilterFlagsAnyNoBit22, kUnitKind,
         [](CWVisualObject& o) { o.SetFlags(0x400000); }, kObjUnit, 0},
        {"flags any, living", FilterFlagsAnyNoQuery10009, kUnitKind, none, kObjUnit, 1},
        {"flags any, not living", FilterFlagsAnyNoQuery10009, kUnitKind, notLiving, kObjUnit, 0},
        {"level 10", FilterLowExpUnit, kUnitKind, [](CWVisualObject& o) { o.level = 10; }, 0, 1},
        {"level 11", FilterLowExpUnit, kUnitKind, [](CWVisualObject& o) { o.level = 11; }, 0, 0},
        {"a building has no level", FilterLowExpUnit, kCastleKind, none, 0, 0},
        {"class id", FilterByClassId, kUnitKind, none, kUnitKind, 1},
        {"class id, dying", FilterByClassId, kUnitKind, [](CWVisualObject& o) { o.SetFlags(kObjDying); },
         kUnitKind, 0},
        {"castle of kingdom 1", FilterKingdomCastle, kCastleKind, none, 1, 1},
        {"castle of another kingdom", FilterKingdomCastle, kCastleKind, none, 2, 0},
        {"a spy of kingdom 2", FilterForeignMarkKingdom, kUnitKind,
         [](CWVisualObject& o) { Traits(&o).spyMaster = 2; }, 1, 1},
        {"a spy of an ally", FilterForeignMarkKingdom, kUnitKind,
         [](CWVisualObject& o) { Traits(&o).spyMaster = 3; }, 1, 0},
        {"a spy of its own kingdom", FilterForeignMarkKingdom, kUnitKind,
         [](CWVisualObject& o) { Traits(&o).spyMaster = 1; }, 1, 0},
        {"may be impersonated", FilterFlagsAllSlot48, kUnitKind,
         [](CWVisualObject& o) { Traits(&o).impersonable = 1; }, kObjUnit, 1},
        {"may not be impersonated", FilterFlagsAllSlot48, kUnitKind, none, kObjUnit, 0},
        {"a peon of race 3", FilterRace3Units, kClassPeon, [](CWVisualObject& o) { o.race = 3; }, 0, 1},
        {"a peon of race 1", FilterRace3Units, kClassPeon, none, 0, 0},
        {"a galleon", FilterShip, kClassGalleon, none, 0, 1},
        {"no ship", FilterShip, kUnitKind, none, 0, 0},
        {"a ready unit", FilterNavalUnitReady, kUnitKind, none, 0, 1},
        {"a magical unit", FilterNavalUnitReady, kUnitKind, magical, 0, 0},
        {"a magical mage", FilterNavalUnitReady, kClassMage, magical, 0, 1},
        {"a dying being", FilterFlag2NoQuery10009And10012, kUnitKind,
         [](CWVisualObject& o) { o.SetFlags(kObjDying); }, 0, 1},
        {"a living being", FilterFlag2NoQuery10009And10012, kUnitKind, none, 0, 0},
        {"a trader on its route", FilterQuery10019NotEnemy, kUnitKind, trader, own, 1},
        {"a trader seen by its enemy", FilterQuery10019NotEnemy, kUnitKind, trader, enemy, 0},
        {"a trader without goods", FilterQuery10019NotEnemy, kUnitKind,
         [trader](CWVisualObject& o) {
             // The full route must be set first and the amount cleared afterwards; the other way
             // round, trader would put the answer back to 1 and the case would test nothing.
             trader(o);
             Traits(&o).answers[kQueryTradeAmount] = 0;
         },
         own, 0},
        {"a dying trader", FilterQuery10019NotEnemy, kUnitKind,
         [trader](CWVisualObject& o) {
             trader(o);
             o.SetFlags(kObjDying);
         },
         own, 0},
        {"no trader", FilterQuery10019NotEnemy, kUnitKind, none, own, 0},
        {"an idle trading galleon", FilterQuery10019NotEnemy, kClassGalleon, trader, own, 1},
        {"a galleon that trades", FilterQuery10019NotEnemy, kClassGalleon, trading(kProgTrade), own, 1},
        {"a galleon on another errand", FilterQuery10019NotEnemy, kClassGalleon, trading(kProgMove), own, 0},
        {"a trader on another errand", FilterQuery10019NotEnemy, kUnitKind, trading(kProgMove), own, 1},
        {"an enemy unit", FilterHostileUnit, kUnitKind, none, 2, 1},
        {"an untargetable enemy unit", FilterHostileUnit, kUnitKind,
         [](CWVisualObject& o) { o.SetFlags(0x400000); }, 2, 0},
        {"an enemy that is no living being", FilterHostileUnit, kUnitKind, notLiving, 2, 0},
        {"a unit at peace", FilterHostileUnit, kUnitKind, none, 1, 0},
        {"an enemy building", FilterHostileUnit, kCastleKind, none, 2, 0},
    };
    // The objects under test belong to kingdom 1. Kingdom 2 regards it as an enemy, which the
    // hostile cases with parameter 2 and the looker named enemy rely on; kingdom 3 is the ally in
    // the spy cases.
    SetDiplomacy(1, 3, kDiploAlly);
    SetDiplomacy(2, 1, kDiploEnemy);
    for (const TCase& c : cases) {
        CWVisualObject* object = Create(c.kind, 10, 10, 1);
        ASSERT_NE(object, nullptr) << c.what;
        c.setup(*object);
        int stop = 0;
        // Both sides are reduced to true or false, so a filter may return a masked flag value
        // instead of 1. The next check makes sure that a plain filter leaves the stop flag alone.
        EXPECT_EQ(c.filter(object, &stop, c.param) != 0, c.accepts != 0) << c.what;
        EXPECT_EQ(stop, 0) << c.what;
        // Some set-ups raise kObjDying; clearing it hands each object to DestroyObject in the same
        // state. Destroying it leaves cell (10, 10) free for the next case.
        object->ClearFlags(kObjDying);
        DestroyObject(object);
    }
}

TEST_F(AreaQueriesTest, SelectorsTakeTheNearestOfWhatTheyAccept) {
    CWVisualObject* looker = Create(kUnitKind, 20, 20, 1);
    looker->level = 5;
    const auto param = reinterpret_cast<std::uintptr_t>(looker);
    SetDiplomacy(2, 1, kDiploAlly | kDiploSharedUnits);
    // All candidates stand in the looker's row, so distance is the difference in x: with the
    // looker at 20, far is 10 away, near 4 and healthy 1. The healthy unit is the nearest, so only
    // its full health can rule it out.
    auto make = [&](std::uint16_t kind, std::int16_t x, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kind, x, 20, kingdom);
        EXPECT_NE(object, nullptr);
        return object;
    };
    int stop = 0;

    // Damaged allies: the nearer wins, ties keep the first.
    CWVisualObject* far = make(kUnitKind, 30, 2);
    CWVisualObject* near = make(kUnitKind, 24, 2);
    CWVisualObject* healthy = make(kUnitKind, 21, 2);
    far->maxHealth = near->maxHealth = healthy->maxHealth = 10;
    far->health = near->health = 5;
    healthy->health = 10;
    EXPECT_TRUE(SelectNearestDamagedAllyUnit(nullptr, far, &stop, param));
    EXPECT_TRUE(SelectNearestDamagedAllyUnit(far, near, &stop, param));
    EXPECT_FALSE(SelectNearestDamagedAllyUnit(near, far, &stop, param));
    EXPECT_FALSE(SelectNearestDamagedAllyUnit(nullptr, healthy, &stop, param));
    EXPECT_FALSE(SelectNearestDamagedAllyUnit(near, make(kUnitKind, 16, 2), &stop, param)) << "as near: no";
    CWVisualObject* stranger = make(kUnitKind, 22, 1); // kingdom 1 is no ally of itself here
    stranger->maxHealth = 10;
    stranger->health = 1;
    EXPECT_FALSE(SelectNearestDamagedAllyUnit(nullptr, stranger, &stop, param));
    EXPECT_FALSE(SelectNearestOtherUnit(nullptr, looker, &stop, param));
    EXPECT_TRUE(SelectNearestOtherUnit(far, near, &stop, param));

    // Unfinished buildings of a kingdom that shares its units; one flagged
    // 0x800 only once started.
    CWVisualObject* site = make(kCastleKind, 25, 2);
    EXPECT_TRUE(SelectNearestUnfinishedSharedBuilding(nullptr, site, &stop, param));
    site->SetFlags(0x800);
    EXPECT_FALSE(SelectNearestUnfinishedSharedBuilding(nullptr, site, &stop, param));
    // Build progress ends at 1000. With 0x800 set, a site without progress is refused and one at 1
    // accepted; at 1000 it is finished and no longer a candidate.
    GetBuildingServices().SetBuildProgress(*site, 1);
    EXPECT_TRUE(SelectNearestUnfinishedSharedBuilding(nullptr, site, &stop, param));
    GetBuildingServices().SetBuildProgress(*site, 1000);
    EXPECT_FALSE(SelectNearestUnfinishedSharedBuilding(nullptr, site, &stop, param)) << "finished";

    // Full cows of an ally, not under a spell that keeps them.
    CWVisualObject* cow = make(kClassCow, 26, 2);
    cow->maxManna = 20;
    cow->manna = 19;
    EXPECT_FALSE(SelectNearestFullCow(nullptr, cow, &stop, param));
    // The cow counts as full only when manna equals maxManna: 19 of 20 is refused, 20 of 20
    // accepted.
    cow->manna = 20;
    EXPECT_TRUE(SelectNearestFullCow(nullptr, cow, &stop, param));
    cow->spellEffects = 0x4000;
    EXPECT_FALSE(SelectNearestFullCow(nullptr, cow, &stop, param));

    // The matching record: race, flags, class, and its own reference cell.
    TObjectMatch match;
    match.x = 40;
    match.y = 20;
    match.flags = kObjBuilding;
    const auto record = reinterpret_cast<std::uintptr_t>(&match);
    EXPECT_FALSE(SelectNearestMatching(nullptr, near, &stop, record));
    EXPECT_TRUE(SelectNearestMatching(nullptr, site, &stop, record));
    match.flags = 0;
    // Distance is measured from the record's cell (40, 20), not from a looker: far at column 30 is
    // 10 away and near at column 24 is 16, so the order of the earlier checks is turned round.
    EXPECT_TRUE(SelectNearestMatching(near, far, &stop, record)) << "far is nearer to (40, 20)";
    match.race = 3;
    EXPECT_FALSE(SelectNearestMatching(nullptr, far, &stop, record));
    // The value 255 lifts the race condition again. Without this the next refusal could still come
    // from the race and would say nothing about the class.
    match.race = 255;
    match.classId = kCastleKind;
    EXPECT_FALSE(SelectNearestMatching(nullptr, far, &stop, record));
    match.finishedOnly = 1;
    // The site has the class asked for, so its refusal can come only from finishedOnly together
    // with a progress of 0.
    GetBuildingServices().SetBuildProgress(*site, 0);
    EXPECT_FALSE(SelectNearestMatching(nullptr, site, &stop, record));
    EXPECT_EQ(stop, 0);
}

// Land everywhere but for a lake across the map from x = 30 to 33 (the
// cell's class: 1 land, 2 water), closed to ground movers.
void MakeLakeAcross() {
    SetMapHeightLimit(10);
    const std::uint32_t land = 1u << kCellLayerShift;
    const std::uint32_t water = (2u << kCellLayerShift) | kCellBlockedBits[1];
    for (int y = 0; y < kTestMapSize; ++y)
        for (int x = 0; x < kTestMapSize; ++x)
            GetMapCell(x, y)->word = x >= 30 && x <= 33 ? water : land;
}

TEST_F(AreaQueriesTest, WorkersAndFightersPickWhatTheyMayReach) {
    CWVisualObject* looker = Create(kUnitKind, 20, 20, 1);
    ASSERT_NE(looker, nullptr);
    const auto param = reinterpret_cast<std::uintptr_t>(looker);
    auto make = [&](std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        return object;
    };
    auto run = [](CWVisualObject* object, std::uint16_t kind) {
        // The object holds a raw pointer to its program, so the old one must be freed before the
        // pointer is replaced or it would leak.
        FreeObjectProgram(&object->program);
        object->program = NewProgram(kind, 0);
    };
    int stop = 0;
    SetDiplomacy(1, 2, kDiploSharedUnits);

    // Busy peons of a kingdom whose units are shared; the nearer wins.
    CWVisualObject* chopper = make(kClassPeon, 26, 20, 2);
    CWVisualObject* builder = make(kClassPeon, 23, 20, 2);
    run(chopper, kProgChop);
    run(builder, kProgBuild);
    EXPECT_TRUE(SelectNearestBusyAllyPeon(nullptr, chopper, &stop, param));
    EXPECT_TRUE(SelectNearestBusyAllyPeon(chopper, builder, &stop, param));
    EXPECT_FALSE(SelectNearestBusyAllyPeon(builder, chopper, &stop, param));
    // Moving, attacking and idling do not count as work. The same peon was accepted while
    // chopping, so only the program explains these refusals.
    for (std::uint16_t idle : {kProgIdle, kProgMove, kProgAttack}) {
        run(chopper, idle);
        EXPECT_FALSE(SelectNearestBusyAllyPeon(nullptr, chopper, &stop, param)) << idle;
    }
    FreeObjectProgram(&chopper->program);
    EXPECT_FALSE(SelectNearestBusyAllyPeon(nullptr, chopper, &stop, param)) << "no program";
    run(builder, kProgMine);
    SetDiplomacy(1, 2, 0);
    EXPECT_FALSE(SelectNearestBusyAllyPeon(nullptr, builder, &stop, param)) << "units not shared";
    run(looker, kProgRepair);
    EXPECT_FALSE(SelectNearestBusyAllyPeon(nullptr, looker, &stop, param)) << "not itself";

    // Resource items: a cell the looker can stand on beats a nearer one it
    // cannot; one that tends cows takes only resource 2.
    MakeLakeAcross();
    CWVisualObject* onLand = make(kClassResItem, 27, 20, 0);
    CWVisualObject* onWater = make(kClassResItem, 31, 20, 0);
    CWVisualObject* nearOnLand = make(kClassResItem, 25, 20, 0);
    Traits(onLand).resourceKind = 2;
    // These two assertions confirm what the item checks depend on: column 27 is land, while 31
    // lies in the lake and is closed to the looker. If the map helper changed, the test would stop
    // here instead of failing in a misleading way.
    ASSERT_TRUE(looker->CanStandAt(TShortPoint{27, 20}));
    ASSERT_FALSE(looker->CanStandAt(TShortPoint{31, 20}));
    run(looker, kProgMove);
    // With no best so far, even an item on a cell the looker cannot stand on is accepted. Standing
    // room only ranks the items; it does not exclude them.
    EXPECT_TRUE(SelectResItemNearest(nullptr, onWater, &stop, param));
    EXPECT_TRUE(SelectResItemNearest(onWater, onLand, &stop, param)) << "standable though farther";
    EXPECT_FALSE(SelectResItemNearest(onLand, onWater, &stop, param));
    EXPECT_TRUE(SelectResItemNearest(onLand, nearOnLand, &stop, param)) << "both standable: nearer";
    EXPECT_FALSE(SelectResItemNearest(nullptr, chopper, &stop, param)) << "no item";
    run(looker, kProgTendCows);
    // The nearer item was not given resource 2, so a looker that tends cows refuses it although
    // nothing competes with it, and then takes the farther one that has it.
    EXPECT_FALSE(SelectResItemNearest(nullptr, nearOnLand, &stop, param));
    EXPECT_TRUE(SelectResItemNearest(nullptr, onLand, &stop, param));

    // Enemies next to the looker, which it can attack.
    SetDiplomacy(1, 2, kDiploEnemy);
    CWVisualObject* foe = make(kUnitKind, 21, 21, 2);
    CWVisualObject* fort = make(kCastleKind, 18, 18, 2);
    GetBuildingServices().SetBuildProgress(*fort, 1000);
    // The selectors are expected to refuse targets for their flags, class or kingdom. Making sure
    // first that both can be attacked at all keeps those refusals from having another cause.
    ASSERT_TRUE(looker->CanAttack(foe, 1));
    ASSERT_TRUE(looker->CanAttack(fort, 1));
    EXPECT_TRUE(SelectNearestHostileUnit(nullptr, foe, &stop, param));
    EXPECT_FALSE(SelectNearestHostileUnit(nullptr, fort, &stop, param));
    EXPECT_FALSE(SelectNearestHostileUnit(nullptr, make(kUnitKind, 19, 21, 1), &stop, param)) << "own";
    EXPECT_TRUE(SelectNearestHostileBuilding(nullptr, fort, &stop, param));
    EXPECT_FALSE(SelectNearestHostileBuilding(nullptr, foe, &stop, param));
    // Each flag is raised alone and cleared again, so each is shown to exclude the unit by itself
    // and foe is a valid target again for the later checks. The loop over the fort's flags works
    // the same way.
    for (std::uint32_t flag : {0x400000u, 0x2u}) {
        foe->SetFlags(flag);
        EXPECT_FALSE(SelectNearestHostileUnit(nullptr, foe, &stop, param)) << flag;
        foe->ClearFlags(flag);
    }
    for (std::uint32_t flag : {0x800u, 0x1000u}) {
        fort->SetFlags(flag);
        EXPECT_FALSE(SelectNearestHostileBuilding(nullptr, fort, &stop, param)) << flag;
        fort->ClearFlags(flag);
    }
    EXPECT_FALSE(SelectNearestHostileBuilding(nullptr, make(kClassBridge, 21, 19, 2), &stop, param));
    SetDiplomacy(1, 2, 0);
    EXPECT_FALSE(SelectNearestHostileUnit(nullptr, foe, &stop, param)) << "at peace";
    EXPECT_FALSE(SelectNearestHostileBuilding(nullptr, fort, &stop, param)) << "at peace";

    // The AI's choice: nothing without it, else its answer with the
    // arguments handed on.
    EXPECT_FALSE(SelectBetterTarget(nullptr, foe, &stop, param));
    ai.pickBetterTarget = [&](CWVisualObject* best, CWVisualObject* candidate, int* flag, std::uintptr_t p) {
        // The answer is 7 only when all four arguments arrive unchanged, and being neither 0 nor 1
        // it also shows that the result is handed back as it is. The lambda refers to local
        // variables, so it must not be called once this test has ended.
        return best == foe && candidate == fort && flag == &stop && p == param ? 7 : 0;
    };
    EXPECT_EQ(SelectBetterTarget(foe, fort, &stop, param), 7);
    EXPECT_EQ(stop, 0);
    // These three were given programs during the test. The chopper's was already freed above, so
    // its emptied pointer goes through the call a second time.
    for (CWVisualObject* object : {chopper, builder, looker})
        FreeObjectProgram(&object->program);
}

TEST_F(AreaQueriesTest, DepotsAreFinishedSharedAndOnConnectedLand) {
    CWVisualObject* looker = Create(kClassPeon, 20, 20, 1);
    ASSERT_NE(looker, nullptr);
    const auto param = reinterpret_cast<std::uintptr_t>(looker);
    SetDiplomacy(1, 2, kDiploSharedResources);
    auto depot = [&](std::uint16_t kind, std::int16_t x, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kind, x, 20, kingdom);
        EXPECT_NE(object, nullptr);
        // Finished by default, so that a refusal in the table comes from the kind. The test lowers
        // the progress of one depot later to check the unfinished case by itself.
        GetBuildingServices().SetBuildProgress(*object, 1000);
        return object;
    };
    CWVisualObject* lumber = depot(kClassLumber, 26, 2);
    CWVisualObject* farm = depot(kClassFarm, 25, 1);
    CWVisualObject* storage = depot(kClassStorage, 24, 1);
    CWVisualObject* castle = depot(kCastleKind, 22, 1);
    CWVisualObject* across = depot(kClassLumber, 40, 1);

    struct TCase {
        const char* what;
        ObjectSelectFn select;
        CWVisualObject* accepted;
        CWVisualObject* other; // a depot of another kind
    };
    const TCase cases[] = {
        {"lumber", SelectNearestDepotLumber, lumber, farm},
        {"farm", SelectNearestDepotFarm, farm, storage},
        {"storage", SelectNearestDepotStorage, storage, lumber},
    };
    int stop = 0;
    // Without a land analysis every place counts as connected.
    for (const TCase& c : cases) {
        EXPECT_TRUE(c.select(nullptr, c.accepted, &stop, param)) << c.what;
        EXPECT_FALSE(c.select(nullptr, c.other, &stop, param)) << c.what;
        // A castle serves all three selectors. At column 22 it is 2 cells from the looker, against
        // 6, 5 and 4 for the lumber, farm and storage depots, so it wins over each and is not
        // displaced by them.
        EXPECT_TRUE(c.select(c.accepted, castle, &stop, param)) << c.what << ": a nearer castle";
        EXPECT_FALSE(c.select(castle, c.accepted, &stop, param)) << c.what;
    }
    EXPECT_TRUE(SelectNearestDepotLumber(nullptr, across, &stop, param));
    SetDiplomacy(1, 2, 0);
    EXPECT_FALSE(SelectNearestDepotLumber(nullptr, lumber, &stop, param)) << "resources not shared";
    // Sharing and, further down, full progress are restored after each refusal, because the
    // closing loop expects this lumber depot to be accepted again.
    SetDiplomacy(1, 2, kDiploSharedResources);
    GetBuildingServices().SetBuildProgress(*lumber, 10);
    EXPECT_FALSE(SelectNearestDepotLumber(nullptr, lumber, &stop, param)) << "unfinished";
    GetBuildingServices().SetBuildProgress(*lumber, 1000);

    // With the analysis, a depot across the lake is out of reach.
    MakeLakeAcross();
    // The lake must be in the map before Build reads it. The analysis is not passed to the
    // selectors, yet their answers change once it exists, so it has to stay alive until the last
    // check.
    auto land = std::make_unique<CLandAnalysis>();
    land->Build();
    // The looker stands at column 20 and this depot at column 40, on the other side of the lake at
    // 30 to 33. It was accepted above, so the refusal comes from the connection and not from
    // distance.
    EXPECT_FALSE(SelectNearestDepotLumber(nullptr, across, &stop, param));
    for (const TCase& c : cases)
        EXPECT_TRUE(c.select(nullptr, c.accepted, &stop, param)) << c.what;
    EXPECT_EQ(stop, 0);
}

} // namespace

TEST_F(AreaQueriesTest, WorkersTakeTheUntendedFieldsWithinReach) {
    CWVisualObject* looker = Create(kUnitKind, 20, 20, 1);
    CWVisualObject* tender = Create(kUnitKind, 40, 40, 1);
    ASSERT_NE(looker, nullptr);
    ASSERT_NE(tender, nullptr);
    const auto param = reinterpret_cast<std::uintptr_t>(looker);
    auto field = [&](std::int16_t x, std::int16_t y, std::uint32_t owner, std::uint16_t priority) {
        CWVisualObject* object = Create(kCastleKind, x, y, 0);
        EXPECT_NE(object, nullptr);
        // A field needs both the flag 0x40000 and the isField trait; each is taken away separately
        // further down. The claim starts with worker 0, which means untended, followed by the
        // owner and the priority.
        object->SetFlags(0x40000);
        Traits(object).isField = true;
        Traits(object).fieldClaim = TFieldClaim{0, owner, priority};
        return object;
    };
    int stop = 0;
    CWVisualObject* near = field(22, 20, 2, 5);
    CWVisualObject* far = field(30, 20, 2, 5);
    CWVisualObject* urgent = field(34, 20, 2, 1);

    EXPECT_TRUE(SelectNearestUnclaimedSite(nullptr, far, &stop, param));
    EXPECT_TRUE(SelectNearestUnclaimedSite(far, near, &stop, param)) << "same priority: nearer";
    EXPECT_FALSE(SelectNearestUnclaimedSite(near, far, &stop, param));
    EXPECT_TRUE(SelectNearestUnclaimedSite(near, urgent, &stop, param)) << "lower priority though farther";
    // A candidate wins when it has a lower priority value or when it is nearer, so near and urgent
    // each displace the other. The rule is no strict ranking, and the result of a scan can depend
    // on the order in which fields are visited.
    EXPECT_TRUE(SelectNearestUnclaimedSite(urgent, near, &stop, param)) << "higher priority but nearer";
    // Column 41 is 21 cells from the looker at 20. The priority of 0 beats all the others here, so
    // only the distance limit can refuse it.
    EXPECT_FALSE(SelectNearestUnclaimedSite(nullptr, field(41, 20, 2, 0), &stop, param)) << "past 20 cells";

    // A field tended by a living worker is taken; its worker gone, it is free.
    Traits(near).fieldClaim.worker = tender->GetHandle();
    EXPECT_FALSE(SelectNearestUnclaimedSite(nullptr, near, &stop, param));
    // The claim still holds the worker's handle after this. The field becomes free because the
    // handle no longer leads to a living object, not because the claim was cleared.
    DestroyObject(tender, 0);
    EXPECT_TRUE(SelectNearestUnclaimedSite(nullptr, near, &stop, param));

    // Without the field flag, or no field, nothing.
    near->ClearFlags(0x40000);
    EXPECT_FALSE(SelectNearestUnclaimedSite(nullptr, near, &stop, param));
    // The flag is put back before the trait is removed, so that the second refusal comes from
    // isField alone.
    near->SetFlags(0x40000);
    Traits(near).isField = false;
    EXPECT_FALSE(SelectNearestUnclaimedSite(nullptr, near, &stop, param));
    Traits(near).isField = true;

    // A computer player's worker takes only its own kingdom's fields, unless
    // it is flagged to take any.
    ai.computerPlayers.insert(1);
    // The same field, owned by kingdom 2, was accepted while kingdom 1 was not a computer player.
    // Owner 1 then makes it acceptable again, and with owner 2 restored the flag 0x8000000 on the
    // looker lifts the restriction.
    EXPECT_FALSE(SelectNearestUnclaimedSite(nullptr, near, &stop, param));
    Traits(near).fieldClaim.owner = 1;
    EXPECT_TRUE(SelectNearestUnclaimedSite(nullptr, near, &stop, param));
    Traits(near).fieldClaim.owner = 2;
    looker->SetFlags(0x8000000);
    EXPECT_TRUE(SelectNearestUnclaimedSite(nullptr, near, &stop, param));
}

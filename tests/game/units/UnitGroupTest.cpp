/*
 * Checks that units ordered together share path searches, end on cells of their own and come
 * through a save as one group. The fixture makes the soldiers and wraps them in a CWUnitGroup; the
 * tests then either ask FindDestSlot directly or give out move programs and let the world run.
 * Both ways leave their results in the group's chain of routes, whose taken slots the tests count.
 * Programs are set before the group is made, because a new order takes a unit out of its group.
 * The save tests read a written group back, whole or with one field spoilt.
 */
#include "game/units/UnitGroup.h"

#include "engine/core/ByteOrder.h"
#include "game/buildings/GameBuildingServices.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/TestSave.h"
#include "tests/support/WorldChunks.h"

#include <set>
#include <utility>

namespace {

class UnitGroupTest : public CUnitWorldTest {
protected:
    // The base world must stand before the kingdoms are added. The save type is registered for
    // every test, as both the group chunks and the reload of a whole world depend on it.
    void SetUp() override {
        CUnitWorldTest::SetUp();
        AddKingdom(1);
        AddKingdom(2);
        ASSERT_TRUE(RegisterUnitGroupSaveType());
    }

    // The result keeps the order of the cells, so a test can tell its units apart by index. They
    // belong to kingdom 1, the default of Soldier.
    std::vector<CWUnit*> Soldiers(const std::vector<std::pair<std::int16_t, std::int16_t>>& cells) {
        std::vector<CWUnit*> made;
        for (const auto& [x, y] : cells)
            made.push_back(Soldier(x, y));
        return made;
    }
    // Hands out a bare pointer that the tests mostly leave alone: the group ends by itself when
    // its members go. Once that may have happened, look at the units' group pointers and not at
    // this one.
    static CWUnitGroup* Group(const std::vector<CWUnit*>& members) {
        std::vector<TObjectHandle> handles;
        for (const CWUnit* unit : members)
            handles.push_back(unit->GetHandle());
        return new CWUnitGroup(static_cast<std::uint16_t>(handles.size()), handles.data());
    }
    // The last cell of a move list (freed), (-1, -1) for none.
    static std::pair<std::int16_t, std::int16_t> EndOf(TUnitMove* moves) {
        std::pair<std::int16_t, std::int16_t> end{-1, -1};
        for (const TUnitMove* move = moves; move; move = move->next)
            end = {move->x, move->y};
        // Released only after the last cell has been copied out. Callers that drop the result
        // still rely on this to free their list.
        FreeMoveList(moves);
        return end;
    }
    static std::size_t CountRoutes(const CWUnitGroup& group) {
        std::size_t count = 0;
        for (const TGroupRoute* route = group.GetRoutes(); route; route = route->next)
            ++count;
        return count;
    }
    // Counts up to the first empty slot, which is enough because the entries are packed from the
    // front. An entry behind a gap would not be counted.
    static std::size_t CountTaken(const TGroupRoute& route) {
        std::size_t count = 0;
        while (count < kRouteTakenSlots && !route.taken[count].IsEmpty())
            ++count;
        return count;
    }
};

// True for cells inside the rectangle that touch one of its edges. For {39, 29, 41, 31} the cell
// (39, 30) passes, while the middle (40, 30) does not.
bool OnBorder(std::pair<std::int16_t, std::int16_t> cell, const TShortRect& rect) {
    const bool inside = cell.first >= rect.left && cell.first <= rect.right && cell.second >= rect.top &&
                        cell.second <= rect.bottom;
    return inside && (cell.first == rect.left || cell.first == rect.right || cell.second == rect.top ||
                      cell.second == rect.bottom);
}

} // namespace

// ---- Members ----

TEST_F(UnitGroupTest, MembersJoinLeaveAndTheLastButOneEndsTheGroup) {
    std::vector<CWUnit*> units = Soldiers({{5, 5}, {6, 5}, {7, 5}});
    CWUnitGroup* first = Group({units[0], units[1]});
    ASSERT_EQ(first->GetMemberCount(), 2u);
    EXPECT_EQ(units[0]->group, first);

    // Joining another group leaves the old one, which ends with one member
    // left and frees that member.
    CWUnitGroup* second = Group({units[2]});
    // A group made with a single member stands until someone leaves it, so there is still a group
    // here for the second unit to join.
    second->AddUnit(*units[0]);
    EXPECT_EQ(units[0]->group, second);
    EXPECT_EQ(units[1]->group, nullptr);
    EXPECT_EQ(second->GetMemberCount(), 2u);

    // A unit that dies leaves its group: the group ends and clears the other.
    DestroyObject(units[2]);
    EXPECT_EQ(units[0]->group, nullptr);
}

TEST_F(UnitGroupTest, AGroupEndsWithItsLastRealMemberWhateverItsListSays) {
    // A group whose list names a unit that is in no group (as a forged save
    // may leave it) still ends when its last but one real member goes.
    std::vector<CWUnit*> units = Soldiers({{5, 5}, {6, 5}, {7, 5}});
    Group(units);
    // The list still names three units, but only two point to the group. When the first dies the
    // list would say two are left, yet just one is real, and that has to be enough to end the
    // group.
    units[2]->group = nullptr;
    DestroyObject(units[0]);
    EXPECT_EQ(units[1]->group, nullptr);
}

TEST_F(UnitGroupTest, OnlyLiveUnitsJoin) {
    std::vector<CWUnit*> units = Soldiers({{5, 5}, {6, 5}});
    // Of the five entries one is 0, one names no object and one repeats a unit, which leaves two
    // members.
    const TObjectHandle handles[] = {units[0]->GetHandle(), 0, 999, units[1]->GetHandle(),
                                     units[1]->GetHandle()};
    auto* group = new CWUnitGroup(5, handles);
    EXPECT_EQ(group->GetMemberCount(), 2u);
    // Deleting a group by hand must clear the pointers of its members too, or they would go on
    // pointing at freed memory.
    delete group;
    EXPECT_EQ(units[0]->group, nullptr);
    EXPECT_EQ(units[1]->group, nullptr);
}

TEST_F(UnitGroupTest, AnOrderToSeveralUnitsGroupsThemAndAnOrderToOneDoesNot) {
    std::vector<CWUnit*> units = Soldiers({{5, 5}, {6, 5}});
    CGameBuildingServices services;
    // Two handles, but only one live unit. The choice to make a group has to rest on the units
    // found, not on the length of the list.
    const TObjectHandle one[] = {units[0]->GetHandle(), 777};
    services.MakeUnitGroup(one, 2);
    EXPECT_EQ(units[0]->group, nullptr);
    const TObjectHandle both[] = {units[0]->GetHandle(), units[1]->GetHandle()};
    services.MakeUnitGroup(both, 2);
    ASSERT_NE(units[0]->group, nullptr);
    EXPECT_EQ(units[1]->group, units[0]->group);
    // A new order to one of them takes it out, and the group ends.
    units[1]->SetProgram(MakeMoveProgram(20, 20, 0, 0, 0), kProgramPriorityDefault);
    // The unit that got no new order loses its group as well, because it would be the only one
    // left in it.
    EXPECT_EQ(units[0]->group, nullptr);
    EXPECT_EQ(units[1]->group, nullptr);
}

// ---- Destination cells ----

TEST_F(UnitGroupTest, UnitsOrderedToATargetEndOnDistinctCellsAroundIt) {
    CWUnit* target = Soldier(40, 30, 2);
    std::vector<CWUnit*> units =
        Soldiers({{8, 8}, {9, 8}, {10, 8}, {8, 9}, {9, 9}, {10, 9}, {8, 10}, {9, 10}});
    CWUnitGroup* group = Group(units);
    // The eight cells around the target at (40, 30), exactly one for each of the eight units.
    const TShortRect ring{39, 29, 41, 31};
    std::set<std::pair<std::int16_t, std::int16_t>> ends;
    for (CWUnit* unit : units) {
        const auto end =
            EndOf(group->FindDestSlot(*unit, TShortRect{40, 30, 40, 30}, target->GetHandle(), 1));
        EXPECT_TRUE(OnBorder(end, ring)) << end.first << ',' << end.second;
        ends.insert(end);
    }
    EXPECT_EQ(ends.size(), units.size());
    // They shared one path search.
    EXPECT_EQ(CountRoutes(*group), 1u);
    // One entry for each unit in the one shared route; these entries are what keeps a later member
    // off a cell already given out.
    EXPECT_EQ(CountTaken(*group->GetRoutes()), units.size());

    // Ordered again, a member gives up its cell first: it takes the same
    // cell back and holds one entry.
    const auto again = EndOf(group->FindDestSlot(*units[3], TShortRect{}, target->GetHandle(), 1));
    EXPECT_TRUE(ends.count(again));
    // Still eight entries. Had the old one stayed, the member would have found its own cell taken
    // and the ring full. The empty rectangle passed above does no harm, as the target's handle
    // settles where the ring lies.
    EXPECT_EQ(CountTaken(*group->GetRoutes()), units.size());

    // A ninth member finds the ring full: it gets the shared way only, cut
    // near the target.
    CWUnit* ninth = Soldier(9, 11);
    group->AddUnit(*ninth);
    const auto cut = EndOf(group->FindDestSlot(*ninth, TShortRect{}, target->GetHandle(), 1));
    EXPECT_FALSE(ends.count(cut));
    // The larger of the column and row distances must be at most kRouteCutDistance, so the ninth
    // unit still comes close without being given a cell.
    EXPECT_LT(std::max(std::abs(cut.first - 40), std::abs(cut.second - 30)), kRouteCutDistance + 1);
}

TEST_F(UnitGroupTest, UnitsOrderedToOneCellKeepTheirFormation) {
    // Seen from the first unit the others stand at (2, 0) and (0, 3), and the same offsets must
    // come back between the end cells. No target handle is passed, only a one-cell area.
    std::vector<CWUnit*> units = Soldiers({{10, 10}, {12, 10}, {10, 13}});
    CWUnitGroup* group = Group(units);
    std::vector<std::pair<std::int16_t, std::int16_t>> ends;
    for (CWUnit* unit : units)
        ends.push_back(EndOf(group->FindDestSlot(*unit, TShortRect{40, 40, 40, 40}, 0, 0)));
    for (std::size_t i = 1; i < units.size(); ++i) {
        EXPECT_EQ(ends[i].first - ends[0].first, units[i]->tileX - units[0]->tileX);
        EXPECT_EQ(ends[i].second - ends[0].second, units[i]->tileY - units[0]->tileY);
    }
    EXPECT_EQ(CountRoutes(*group), 1u);
}

TEST_F(UnitGroupTest, AMemberFarFromTheOthersStartsARouteOfItsOwn) {
    // The first two stand side by side and share a route. The third is ten rows away, too far to
    // join their way, so it adds the second one.
    std::vector<CWUnit*> units = Soldiers({{10, 10}, {11, 10}, {10, 20}});
    CWUnitGroup* group = Group(units);
    const TShortRect area{40, 40, 43, 43};
    for (CWUnit* unit : units)
        EndOf(group->FindDestSlot(*unit, area, 0, 0));
    EXPECT_EQ(CountRoutes(*group), 2u);
    // Another area is another route, even for the same members.
    EndOf(group->FindDestSlot(*units[0], TShortRect{30, 30, 32, 32}, 0, 0));
    EXPECT_EQ(CountRoutes(*group), 3u);
}

TEST_F(UnitGroupTest, MembersWalkToTheirFormationCells) {
    std::vector<CWUnit*> units = Soldiers({{10, 10}, {12, 10}, {10, 12}});
    // The order comes first and the group after it. The other way round each SetProgram would take
    // its unit out of the group, and the formation would be lost.
    for (CWUnit* unit : units)
        unit->SetProgram(MakeMoveProgram(30, 30, 0, 0, 0), kProgramPriorityDefault);
    Group(units);
    RunFor(20000);
    for (std::size_t i = 1; i < units.size(); ++i) {
        // The second unit started two columns right of the first and the third two rows below it,
        // so the expected offsets are (2, 0) and (0, 2).
        EXPECT_EQ(units[i]->tileX - units[0]->tileX, i == 1 ? 2 : 0) << i;
        EXPECT_EQ(units[i]->tileY - units[0]->tileY, i == 2 ? 2 : 0) << i;
    }
    // The first unit need not stand on the ordered cell itself. Columns and rows added together,
    // it may be up to four cells off, while the offsets above have to be exact.
    EXPECT_LE(std::abs(units[0]->tileX - 30) + std::abs(units[0]->tileY - 30), 4);
}

TEST_F(UnitGroupTest, AGroupSavedMidWalkComesBackWithItsMembersAndKeepsItsFormation) {
    std::vector<CWUnit*> units = Soldiers({{10, 10}, {12, 10}, {10, 12}});
    std::vector<TObjectHandle> handles;
    for (CWUnit* unit : units) {
        unit->SetProgram(MakeMoveProgram(30, 30, 0, 0, 0), kProgramPriorityDefault);
        // Handles are kept because the reload builds the objects anew: the pointers in units are
        // of no use after it, and the loaded soldiers are looked up by handle.
        handles.push_back(unit->GetHandle());
    }
    Group(units);
    // Long enough for the route to be planned, yet too short for the twenty columns and rows to
    // the goal, so the save catches the group on its way.
    RunFor(1500);
    ASSERT_NO_FATAL_FAILURE(SaveAndReloadWorld());

    std::vector<CWUnit*> loaded;
    for (TObjectHandle handle : handles)
        loaded.push_back(AsUnit(GetObjectByHandle(handle)));
    ASSERT_TRUE(loaded[0] && loaded[1] && loaded[2]);
    ASSERT_NE(loaded[0]->group, nullptr);
    EXPECT_EQ(loaded[1]->group, loaded[0]->group);
    EXPECT_EQ(loaded[2]->group, loaded[0]->group);
    EXPECT_EQ(loaded[0]->group->GetMemberCount(), 3u);
    // The shared route came back with the group, and the second half of the walk must still end in
    // the old formation.
    EXPECT_EQ(CountRoutes(*loaded[0]->group), 1u);
    RunFor(20000);
    EXPECT_EQ(loaded[1]->tileX - loaded[0]->tileX, 2);
    EXPECT_EQ(loaded[2]->tileY - loaded[0]->tileY, 2);
}

TEST_F(UnitGroupTest, MembersOrderedToATargetStandOnDistinctCellsAroundIt) {
    CWUnit* target = Soldier(40, 30, 1);
    std::vector<CWUnit*> units = Soldiers({{8, 8}, {9, 8}, {10, 8}, {8, 9}, {9, 9}, {10, 9}});
    for (CWUnit* unit : units)
        unit->SetProgram(MakeMoveProgram(40, 30, target->GetHandle(), 0, 1), kProgramPriorityDefault);
    CWUnitGroup* group = Group(units);
    // The move planning of every member asked the group: one shared search,
    // a border cell each.
    RunFor(500);
    ASSERT_EQ(CountRoutes(*group), 1u);
    // Checked early in the walk: the cells are given out when the moves are planned, not when the
    // units arrive.
    EXPECT_EQ(CountTaken(*group->GetRoutes()), units.size());
    RunFor(60000);
    std::set<std::pair<std::int16_t, std::int16_t>> cells;
    for (const CWUnit* unit : units) {
        // Looks at where the units really stand after the walk, not at the cells they were
        // promised.
        EXPECT_TRUE(OnBorder({unit->tileX, unit->tileY}, TShortRect{39, 29, 41, 31}))
            << unit->tileX << ',' << unit->tileY;
        cells.insert({unit->tileX, unit->tileY});
    }
    EXPECT_EQ(cells.size(), units.size());
}

// ---- The taken cells of a route ----

TEST_F(UnitGroupTest, TakenCellsCloseTheirGapsAndStopAtTheEndSlot) {
    TGroupRoute route;
    EXPECT_TRUE(CWUnitGroup::IsCellFree(route, TShortPoint{3, 4}));
    // Cells outside the map count as not free, so a caller needs no bounds check of its own. The
    // last valid row is kTestMapSize - 1.
    EXPECT_FALSE(CWUnitGroup::IsCellFree(route, TShortPoint{-1, 4}));
    EXPECT_FALSE(CWUnitGroup::IsCellFree(route, TShortPoint{3, kTestMapSize}));
    for (std::uint16_t i = 0; i < kRouteTakenCapacity; ++i)
        EXPECT_TRUE(CWUnitGroup::AddTaken(route, TShortPoint{static_cast<std::int16_t>(i), 1}, i));
    EXPECT_FALSE(CWUnitGroup::AddTaken(route, TShortPoint{40, 1}, 99));
    // One slot past the capacity stays empty as the end mark, so a reader that runs to the first
    // empty slot stops inside the array even when the list is full.
    EXPECT_TRUE(route.taken[kRouteTakenCapacity].IsEmpty());
    EXPECT_FALSE(CWUnitGroup::IsCellFree(route, TShortPoint{5, 1}));

    CWUnitGroup::RemoveTaken(route, 5);
    EXPECT_TRUE(CWUnitGroup::IsCellFree(route, TShortPoint{5, 1}));
    // Removal goes by handle, and the later entries move down one place: the entry of handle 6 now
    // sits in slot 5. A hole there would hide all that follows from a reader stopping at the first
    // empty slot.
    EXPECT_EQ(route.taken[5].handle, 6);
    // Slot 0 holds cell (0, 1) with handle 0 and is counted like the others, so a zero handle
    // alone does not make a slot empty.
    EXPECT_EQ(CountTaken(route), kRouteTakenCapacity - 1);
    EXPECT_FALSE(CWUnitGroup::IsCellFree(route, TShortPoint{31, 1}));
}

TEST_F(UnitGroupTest, TheBorderWalkGoesRoundFromTheNearestCell) {
    struct TCase {
        TShortRect rect;
        TShortPoint from;
        std::vector<std::pair<std::int16_t, std::int16_t>> walk;
    };
    // The walk starts on the border cell nearest to the given point and goes round with x growing
    // along the top row. From (9, 1) the nearest cell of the 3 by 3 square is (2, 1), followed by
    // (2, 2) and (1, 2). Step 8 of the first case is back at the start. A rectangle one cell wide
    // is walked as a line that wraps round: (5, 7), then (5, 5), then (5, 6).
    const TCase cases[] = {
        {{0, 0, 2, 2}, {0, 0}, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}},
        {{0, 0, 2, 2}, {9, 1}, {{2, 1}, {2, 2}, {1, 2}}},
        {{5, 5, 5, 7}, {5, 9}, {{5, 7}, {5, 5}, {5, 6}}},
        {{5, 5, 7, 5}, {0, 0}, {{5, 5}, {6, 5}, {7, 5}, {5, 5}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.left << ',' << c.rect.top << ' ' << c.from.x << ',' << c.from.y);
        for (std::uint32_t step = 0; step < c.walk.size(); ++step) {
            const TShortPoint cell = CWUnitGroup::NextBorderCell(c.rect, c.from, step);
            EXPECT_EQ(std::make_pair(cell.x, cell.y), c.walk[step]) << step;
        }
    }
    // Five by three cells are 15, less the three inner ones makes 12. In a single column every
    // cell lies on the border and counts once, which gives 4.
    EXPECT_EQ(CWUnitGroup::CountBorderCells(TShortRect{0, 0, 4, 2}), 12u);
    EXPECT_EQ(CWUnitGroup::CountBorderCells(TShortRect{0, 0, 0, 3}), 4u);
}

// ---- Save ----

namespace {

std::vector<std::uint8_t> SaveGroup(const CWUnitGroup* group) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            // The id of the group's chunk is written first, for LoadGroup to read back. The
            // pointer goes in as a CTimedObject and is cast back through the same type on loading,
            // so the two ends agree on the address.
            WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(group), kSaveTypeUnitGroup));
            return true;
        },
        bytes));
    return bytes;
}

// Gives null when the save cannot be opened and when the loader refuses the group. A group that
// does load belongs to the caller, who has to delete it.
CWUnitGroup* LoadGroup(const std::vector<std::uint8_t>& bytes) {
    CTestSaveLoad load(bytes);
    if (!load.IsOpen())
        return nullptr;
    const std::uint32_t id = ReadSaveU32(load.Modules());
    auto* object = static_cast<CTimedObject*>(LoadSavedObject(load.Modules(), id, kSaveTypeUnitGroup));
    return static_cast<CWUnitGroup*>(object);
}

} // namespace

TEST_F(UnitGroupTest, AGroupSavesItsMembersRoutesAndTakenCells) {
    CWUnit* target = Soldier(40, 30, 2);
    // The unit at (30, 8) is too far from the other two to share their way, so the saved chain has
    // two routes and its order can be checked.
    std::vector<CWUnit*> units = Soldiers({{8, 8}, {9, 8}, {30, 8}});
    CWUnitGroup* group = Group(units);
    for (CWUnit* unit : units)
        EndOf(group->FindDestSlot(*unit, TShortRect{}, target->GetHandle(), 1));
    ASSERT_EQ(CountRoutes(*group), 2u);
    const std::vector<std::uint8_t> saved = SaveGroup(group);

    CWUnitGroup* loaded = LoadGroup(saved);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetMemberCount(), 3u);
    EXPECT_EQ(loaded->GetMembers()->GetCount(), 3u);
    ASSERT_EQ(CountRoutes(*loaded), 2u);
    // The chain keeps its order; every record keeps its cells and waypoints.
    const TGroupRoute* a = group->GetRoutes();
    const TGroupRoute* b = loaded->GetRoutes();
    // Both chains were just found to hold two routes, so they end together and no record goes
    // unchecked.
    for (; a && b; a = a->next, b = b->next) {
        std::uint8_t left[kRouteRecordSize];
        std::uint8_t right[kRouteRecordSize];
        // The encoded bytes are compared and not the structures themselves, whose next pointers
        // differ between the two chains.
        CWUnitGroup::EncodeRoute(*a, left);
        CWUnitGroup::EncodeRoute(*b, right);
        EXPECT_EQ(std::vector<std::uint8_t>(left, left + kRouteRecordSize),
                  std::vector<std::uint8_t>(right, right + kRouteRecordSize));
    }
    for (const CWUnit* unit : units)
        EXPECT_TRUE(loaded->GetMembers()->ContainsHandle(unit->GetHandle(), 0));
    // The loaded group is not the members' own (they still point to the
    // first): it must not clear their pointers when it goes.
    delete loaded;
    EXPECT_EQ(units[0]->group, group);
}

TEST_F(UnitGroupTest, SpoiltGroupRecordsAreRefused) {
    CWUnit* target = Soldier(40, 30, 2);
    std::vector<CWUnit*> units = Soldiers({{8, 8}, {9, 8}});
    CWUnitGroup* group = Group(units);
    for (CWUnit* unit : units)
        EndOf(group->FindDestSlot(*unit, TShortRect{}, target->GetHandle(), 1));
    const std::vector<std::uint8_t> good = SaveGroup(group);
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeUnitGroup, 0, &offset, &size));
    // The group's chunk: 8 bytes of the timed object, list id, member count,
    // route count, then the first record.
    const std::size_t record = offset + 20;
    // The taken cells start 26 bytes into the record, six bytes to a slot: x, y and handle, low
    // byte first. {1, 0, 1, 0, 7, 0} is thus cell (1, 1) held by handle 7.
    const std::size_t taken = record + 26;
    struct TCase {
        const char* label;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    // Each case breaks one rule the loader has to check. The two units fill slots 0 and 1, so an
    // entry in slot 5 follows empty ones, and slot 32 is the end mark. The waypoint count comes
    // right after the fixed record, and the first waypoint four bytes later.
    const TCase cases[] = {
        {"a member count other than the list's", offset + 12, {3, 0, 0, 0}},
        {"a route count past the chunk", offset + 16, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"a rectangle right of the map", record + 8, {0x40, 0}},
        {"a taken cell below the map", taken + 2, {0x40, 0}},
        {"a taken cell after an empty slot", taken + 6 * 5, {1, 0, 1, 0, 7, 0}},
        {"the end slot in use", taken + 6 * 32, {1, 0, 1, 0, 7, 0}},
        {"a waypoint count past the chunk", record + kRouteRecordSize, {0xFF, 0xFF, 0xFF, 0x0F}},
        {"a waypoint outside the map", record + kRouteRecordSize + 4, {0xFF, 0x7F}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from an intact copy, so a refusal can be put down to the one field
        // changed.
        std::vector<std::uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(LoadGroup(bytes), nullptr);
    }
    // A chunk cut inside its record.
    std::vector<std::uint8_t> cut = good;
    SetTestSaveChunkSize(cut, kSaveTypeUnitGroup, 0, static_cast<std::uint32_t>(size - 3));
    EXPECT_EQ(LoadGroup(cut), nullptr);
    // The members are untouched.
    EXPECT_EQ(units[0]->group, group);
    // A refused load must not have touched the living units: both still point to the group that
    // was saved.
    EXPECT_EQ(units[1]->group, group);
}

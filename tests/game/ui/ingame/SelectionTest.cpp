// The selection set and the nine groups over a world of the object fixture,
// with the interface's own view services answering the objects.
#include "game/ui/ingame/Selection.h"

#include "game/objects/core/ObjList.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "game/ui/ingame/InGameInterface.h"
#include "tests/game/ui/ingame/InterfaceWorldTest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kFootman = 3;
constexpr std::uint16_t kBarrack = 45;

class SelectionTest : public uitest::CInterfaceWorldTest {};

TEST_F(SelectionTest, AtMostFiftyObjectsAreSelected) {
    std::vector<CWVisualObject*> footmen;
    for (int i = 0; i < 51; ++i) {
        footmen.push_back(
            Make(kFootman, static_cast<std::int16_t>(i % 10 * 2), static_cast<std::int16_t>(i / 10 * 2), 1));
        ASSERT_NE(footmen.back(), nullptr);
        SelectObject(footmen.back());
    }
    const auto selected = Selected();
    ASSERT_EQ(selected.size(), kMaxSelection);
    EXPECT_EQ(selected.front(), footmen.front()); // in the order of selection
    EXPECT_EQ(selected.back(), footmen[49]);
    EXPECT_FALSE(footmen[50]->GetFlags() & kObjSelected);
    EXPECT_TRUE(footmen[49]->GetFlags() & kObjSelected);
}

TEST_F(SelectionTest, OnlyCommandableUnitsAreSelectedTogether) {
    struct TCase {
        const char* name;
        std::uint16_t firstKind;
        std::uint8_t firstKingdom;
        std::uint16_t secondKind;
        std::uint8_t secondKingdom;
        bool together;
    };
    const TCase cases[] = {
        {"two own units", kFootman, 1, kFootman, 1, true},
        {"an enemy unit replaces own units", kFootman, 1, kFootman, 2, false},
        {"an own building replaces own units", kFootman, 1, kBarrack, 1, false},
        {"an own unit replaces a building", kBarrack, 1, kFootman, 1, false},
        {"an own unit replaces an enemy", kFootman, 2, kFootman, 1, false},
    };
    std::int16_t x = 2;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSelection();
        CWVisualObject* first = Make(c.firstKind, x, 4, c.firstKingdom);
        CWVisualObject* second = Make(c.secondKind, x, 12, c.secondKingdom);
        x = static_cast<std::int16_t>(x + 6);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        SelectObject(first);
        SelectObject(second);
        const auto selected = Selected();
        if (c.together) {
            EXPECT_EQ(selected, (std::vector<CWVisualObject*>{first, second}));
        } else {
            EXPECT_EQ(selected, std::vector<CWVisualObject*>{second});
            EXPECT_FALSE(first->GetFlags() & kObjSelected);
        }
    }
}

TEST_F(SelectionTest, ClearingCountsEvenWhenEmptyButNotWhileDisabled) {
    const std::uint32_t before = GetSelectionChangeCounter();
    const int updates = m_panelView.panelUpdates;
    ClearSelection();
    EXPECT_EQ(GetSelectionChangeCounter(), before + 1);
    EXPECT_EQ(m_panelView.panelUpdates, updates + 1);

    CWVisualObject* footman = Make(kFootman, 5, 5, 1);
    SelectObject(footman);
    GetSelectionSwitches().selectionEnabled = 0;
    ClearSelection();
    SelectObject(Make(kFootman, 7, 5, 1));
    EXPECT_EQ(GetSelectionChangeCounter(), before + 1);
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{footman});
    GetSelectionSwitches().selectionEnabled = 1;

    // A selected object that dies leaves the selection through the view
    // services.
    DestroyObject(footman);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(GetSelectionList()->GetCount(), 0u);
}

TEST_F(SelectionTest, AGroupHoldsOnlyItsLastAssignment) {
    CWVisualObject* a = Make(kFootman, 2, 2, 1);
    CWVisualObject* b = Make(kFootman, 4, 2, 1);
    CWVisualObject* c = Make(kFootman, 6, 2, 1);
    SelectObject(a);
    SelectObject(b);
    AssignGroup(3);
    EXPECT_EQ(a->groupNumber, 3);
    EXPECT_EQ(GetGroupList(3)->GetCount(), 2u);

    ClearSelection();
    SelectObject(c);
    AssignGroup(3);
    EXPECT_EQ(a->groupNumber, 0);
    EXPECT_EQ(b->groupNumber, 0);
    EXPECT_EQ(c->groupNumber, 3);
    EXPECT_EQ(GetGroupList(3)->GetCount(), 1u);

    // Another group takes c out of group 3.
    AssignGroup(5);
    EXPECT_EQ(c->groupNumber, 5);
    EXPECT_TRUE(GetGroupList(3)->IsEmpty());
    // Group 0 takes the selected objects out of every group.
    AssignGroup(0);
    EXPECT_EQ(c->groupNumber, 0);
    EXPECT_TRUE(GetGroupList(5)->IsEmpty());
    EXPECT_EQ(GetGroupList(0), nullptr);
    EXPECT_EQ(GetGroupList(10), nullptr);
}

TEST_F(SelectionTest, RecallingAGroupSelectsWhatStandsOnTheMap) {
    CWVisualObject* a = Make(kFootman, 2, 2, 1);
    CWVisualObject* b = Make(kFootman, 4, 2, 1);
    CWVisualObject* other = Make(kFootman, 8, 8, 1);
    SelectObject(a);
    SelectObject(b);
    AssignGroup(2);
    ClearSelection();
    SelectObject(other);

    // Adding keeps the selection; replacing clears it first.
    SelectGroup(2, false);
    EXPECT_EQ(Selected(), (std::vector<CWVisualObject*>{other, a, b}));
    SelectGroup(2, true);
    EXPECT_EQ(Selected(), (std::vector<CWVisualObject*>{a, b}));

    // Objects that left the map are not selected, but replace still clears.
    a->ClearFlags(kObjSelectable);
    b->ClearFlags(kObjSelectable);
    SelectObject(other);
    ClearSelection();
    SelectObject(other);
    SelectGroup(2, true);
    EXPECT_TRUE(Selected().empty());
    // An empty group changes nothing.
    SelectObject(other);
    SelectGroup(7, true);
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{other});
}

TEST_F(SelectionTest, ABoxSelectsOnlyTheLocalPlayersUnits) {
    CWVisualObject* own1 = Make(kFootman, 3, 3, 1);
    CWVisualObject* own2 = Make(kFootman, 5, 4, 1);
    Make(kFootman, 4, 6, 2);
    Make(kBarrack, 10, 10, 1);
    Make(kFootman, 20, 20, 1); // outside the box

    SelectObjectsInBox(TShortPoint{2 * 32, 2 * 32}, TShortPoint{14 * 32, 14 * 32}, false);
    const auto selected = Selected();
    EXPECT_EQ(std::set<CWVisualObject*>(selected.begin(), selected.end()),
              (std::set<CWVisualObject*>{own1, own2}));

    // Toggling takes them out again.
    SelectObjectsInBox(TShortPoint{14 * 32, 14 * 32}, TShortPoint{2 * 32, 2 * 32}, true);
    EXPECT_TRUE(Selected().empty());

    // Enemies only: nothing.
    ClearSelection();
    SelectObjectsInBox(TShortPoint{4 * 32, 6 * 32}, TShortPoint{4 * 32 + 31, 6 * 32 + 31}, false);
    EXPECT_TRUE(Selected().empty());

    // With box selection off nothing is taken.
    GetSelectionSwitches().boxSelectionEnabled = 0;
    SelectObjectsInBox(TShortPoint{2 * 32, 2 * 32}, TShortPoint{14 * 32, 14 * 32}, false);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(SelectionTest, APointSelectsOrTogglesTheObjectUnderIt) {
    CWVisualObject* footman = Make(kFootman, 6, 6, 1);
    TShortRect r;
    footman->GetRect(r);
    const TShortPoint centre{static_cast<std::int16_t>((r.left + r.right) / 2),
                             static_cast<std::int16_t>((r.top + r.bottom) / 2)};
    SelectObjectAt(centre, false);
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{footman});
    SelectObjectAt(centre, true);
    EXPECT_TRUE(Selected().empty());
    // Empty ground selects nothing.
    SelectObjectAt(TShortPoint{40 * 32, 40 * 32}, false);
    EXPECT_TRUE(Selected().empty());

    // A tree cell is selected through a tree selection of this machine only.
    GetMapCell(30, 31)->word |= 5u << kCellHeightShift;
    SetCornerWood(30, 31, 6);
    SelectObjectAt(TShortPoint{30 * 32 + 10, 31 * 32 + 20}, false);
    const auto selected = Selected();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->GetClassId(), kKindTreeSelection);
    EXPECT_EQ(selected[0]->tileX, 30);
    EXPECT_EQ(selected[0]->tileY, 31);
    EXPECT_EQ(selected[0]->GetHandle(), 0);
    // Deselected, it goes away by itself.
    ClearSelection();
    RunUntil(50);
}

} // namespace

namespace {

// A ship let go of while its passengers are on their way: the interface's
// current list exists, so those still walking to it (or leaving it) go back
// to what they did before, while those aboard stay.
TEST_F(SelectionTest, PassengersOnTheirWayToAReleasedShipTurnBack) {
    CWVisualObject* walking = Make(kFootman, 5, 5, 1);
    CWVisualObject* aboard = Make(kFootman, 7, 7, 1);
    ASSERT_TRUE(walking && aboard);
    ASSERT_NE(GetViewServices().GetCurrentObjectList(), nullptr);
    FreeObjectProgram(&walking->program);
    walking->program = MakeUseTransportProgram(1, 2, 3, 0);
    walking->program->SetCurrent(2); // still walking to the ship
    FreeObjectProgram(&aboard->program);
    aboard->program = MakeUseTransportProgram(1, 2, 3, 0);
    aboard->program->SetCurrent(6); // inside

    TProgram* ship = MakeTransportProgram(10, 12);
    ObjList* passengers = MakeProgramPassengers(ship);
    passengers->AddUnique(walking);
    passengers->AddUnique(aboard);
    FreeObjectProgram(&ship);
    EXPECT_TRUE(walking->program == nullptr || walking->program->Kind() != kProgUseTransport);
    ASSERT_NE(aboard->program, nullptr);
    EXPECT_EQ(aboard->program->Kind(), kProgUseTransport);
}

} // namespace

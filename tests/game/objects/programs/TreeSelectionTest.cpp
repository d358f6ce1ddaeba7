// The tree selection: it takes the wood of its tree, follows it while it is
// cut, deselects itself within 100 ms once the tree is felled and goes when
// it is deselected; its information record and icon.
#include "game/objects/programs/TreeSelection.h"

#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr std::int16_t kTreeX = 7;
constexpr std::int16_t kTreeY = 9;

class TreeSelectionTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        GetMapCell(kTreeX, kTreeY)->word |= 5u << kCellHeightShift;
        SetCornerWood(kTreeX, kTreeY, 6);
    }

    // A selected tree selection on the tree, as the interface makes it.
    CWTreeselection* Select() {
        auto* tree = static_cast<CWTreeselection*>(Create(kKindTreeSelection, kTreeX, kTreeY, 0));
        EXPECT_NE(tree, nullptr);
        if (tree) {
            tree->SetFlags(kObjSelected);
            view.selected.push_back(tree);
        }
        return tree;
    }

    static void FellTree() { GetMapCell(kTreeX, kTreeY)->word &= ~kCellHeightMask; }
};

TEST_F(TreeSelectionTest, FollowsTheWoodWhileTheTreeStands) {
    CWTreeselection* tree = Select();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->GetFlags() & kObjSelectable);
    EXPECT_EQ(tree->GetTreeAmount(), 6);
    view.ordersPanelUpdates.clear();

    RunUntil(100);
    EXPECT_TRUE(view.ordersPanelUpdates.empty()); // the same wood
    SetCornerWood(kTreeX, kTreeY, 4);
    RunUntil(200);
    EXPECT_EQ(tree->GetTreeAmount(), 4);
    EXPECT_EQ(view.ordersPanelUpdates.size(), 1u); // the selected object's panel is redrawn
    EXPECT_TRUE(view.deselected.empty());
    DestroyObject(tree);
}

TEST_F(TreeSelectionTest, ACutTreeDeselectsItselfWithin100MsAndGoes) {
    struct TCut {
        const char* name;
        void (*cut)();
    };
    const TCut cuts[] = {
        {"felled", [] { FellTree(); }},
        {"waived", [] { GetMapCell(kTreeX, kTreeY)->word |= kCellHeightWaived; }},
    };
    std::uint32_t now = 0;
    for (const TCut& test : cuts) {
        SCOPED_TRACE(test.name);
        GetMapCell(kTreeX, kTreeY)->word = 5u << kCellHeightShift;
        SetCornerWood(kTreeX, kTreeY, 6);
        view.deselected.clear();
        CWTreeselection* tree = Select();
        ASSERT_NE(tree, nullptr);
        const TObjectHandle handle = tree->GetHandle();
        now += 50;
        RunUntil(now);
        test.cut();
        now += 100;
        RunUntil(now);
        EXPECT_EQ(view.deselected, (std::vector<CWVisualObject*>{tree}));
        // The interface clears its selected mark; 1 ms later it is gone.
        tree->ClearFlags(kObjSelected);
        EXPECT_EQ(GetObjectByHandle(handle), tree);
        now += 1;
        RunUntil(now);
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    }
}

// A tree nobody has cut yet has a wood count of 0 (the first load takes it
// round to 15): its selection, and the mark of an order on it, stay while it
// stands.
TEST_F(TreeSelectionTest, AnUncutTreeKeepsItsSelectionAndItsMark) {
    SetCornerWood(kTreeX, kTreeY, 0);
    CWTreeselection* tree = Select();
    ASSERT_NE(tree, nullptr);
    auto* mark = static_cast<CWTreeselection*>(Create(kKindTreeSelection, kTreeX, kTreeY, 0));
    ASSERT_NE(mark, nullptr);
    const TObjectHandle handle = mark->GetHandle();
    RunUntil(1000);
    EXPECT_TRUE(view.deselected.empty());
    EXPECT_EQ(GetObjectByHandle(handle), mark);
    EXPECT_TRUE(tree->GetFlags() & kObjSelected);
}

TEST_F(TreeSelectionTest, GoesWhenDeselectedOrWhenItsTreeFallsUnselected) {
    CWTreeselection* tree = Select();
    ASSERT_NE(tree, nullptr);
    const TObjectHandle handle = tree->GetHandle();
    tree->ClearFlags(kObjSelected); // the selection moved on
    tree->ClearFlags(kObjSelected); // a second clear posts nothing more
    EXPECT_EQ(GetObjectByHandle(handle), tree);
    RunUntil(1);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);

    // One that the interface never selected learns of no deselection: it goes
    // by itself once its tree is felled.
    auto* unselected = static_cast<CWTreeselection*>(Create(kKindTreeSelection, kTreeX, kTreeY, 0));
    ASSERT_NE(unselected, nullptr);
    const TObjectHandle second = unselected->GetHandle();
    FellTree();
    RunUntil(101);
    EXPECT_EQ(GetObjectByHandle(second), unselected);
    RunUntil(102);
    EXPECT_EQ(GetObjectByHandle(second), nullptr);
}

TEST_F(TreeSelectionTest, DestroyingTheSelectionLeavesNothingPending) {
    CWTreeselection* tree = Select();
    ASSERT_NE(tree, nullptr);
    DestroyObject(tree); // its Done deselects it
    EXPECT_EQ(Manager().FindThread(tree, kMsgTreeDestroy), nullptr);
    RunUntil(500);
}

TEST_F(TreeSelectionTest, TheInformationRecordShowsTheWoodAsHealth) {
    CWTreeselection* tree = Select();
    ASSERT_NE(tree, nullptr);
    std::uint8_t record[kObjectInfoSize];
    std::memset(record, 0xAB, sizeof record);
    tree->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
    CObjectInfoReader info(record);
    EXPECT_EQ(info.GetHealth(), 60);
    EXPECT_EQ(info.GetMaxHealth(), 100);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + kObjectInfoNameOffset[0]), "");
    EXPECT_STREQ(reinterpret_cast<const char*>(record + kObjectInfoNameOffset[1]),
                 GetString("msg", "tree", 0));
    EXPECT_EQ(info.GetSecondBarMax(), 0);
    EXPECT_EQ(tree->GetIcon(), FindIconDef("tree"));
    DestroyObject(tree);
}

} // namespace

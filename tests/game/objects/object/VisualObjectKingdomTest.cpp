// The root object's change of kingdom: the refusals, "Nature" set up on
// demand, and the steps in their order as the computer players, the
// kingdoms' lists, the map block counters, the definitions, the stop order,
// the sight, the objects inside and the selection see them.
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kCastleKind = 44;

// Computer players that note, for every event, what the object was at that
// moment: its kingdom, its definition and its kingdoms' counts in its block.
class CRecordingAi : public CAiServices {
public:
    struct TEvent {
        std::string what;
        std::uint8_t kingdom;
        const TObjectDef* definition;
        std::uint16_t oldCount; // the block's count of kingdom 1
        std::uint16_t newCount; // of kingdom 2
    };

    CRecordingAi() : m_previous(&GetAiServices()) { SetAiServices(this); }
    ~CRecordingAi() override { SetAiServices(m_previous); }
    bool HasAiManager() override { return true; }
    void OnUnitEvent(CWVisualObject& object) override { Note("unit", object); }
    void OnBuildingEvent(CWVisualObject& object, std::uint32_t event) override {
        Note("building " + std::to_string(event), object);
    }

    std::vector<TEvent> events;

private:
    CAiServices* m_previous;

    void Note(const std::string& what, const CWVisualObject& object) {
        const TMapBlock* block = object.mapBlock;
        events.push_back({what, object.kingdom, object.definition,
                          block ? block->kingdomCount[1] : std::uint16_t(0),
                          block ? block->kingdomCount[2] : std::uint16_t(0)});
    }
};

// A unit that notes the orders it is given, may gain the flag that survives
// the stop order from them, and says with which kingdom it is allied.
class CProbe : public CWVisualObject {
public:
    void UsePower(tagOrderDef* order) override {
        orders.push_back(order ? order->name : "(none)");
        if (keptByOrder)
            SetFlags(kObjKeptOnStop);
        CWVisualObject::UsePower(order);
    }
    std::uint32_t IsAlliedWith(std::uint8_t k) override { return k == alliedWith ? 1 : 0; }

    std::vector<std::string> orders;
    bool keptByOrder = false;
    std::uint8_t alliedWith = 0;
};

class VisualObjectKingdomTest : public CObjectWorldTest {
protected:
    void TearDown() override {
        DeleteAllObjects();
        DoneProgramTables();
        CObjectWorldTest::TearDown();
    }

    // An object of the kind made by the factory and entered into its
    // kingdom, as the units and buildings do when they are made.
    CWVisualObject* Make(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        if (object)
            AddKingdomObject(object, kingdom);
        return object;
    }
    CProbe* Probe(std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        auto* probe = new CProbe();
        probe->SetKind(kUnitKind);
        probe->SetFlags(kObjSelectable | kObjUnit);
        tagObjCreateData record = MakeRecord(kUnitKind, x, y, kingdom);
        EXPECT_EQ(probe->Init(&record), 0u);
        AddKingdomObject(probe, kingdom);
        return probe;
    }
    static bool Lists(const ObjList* list, const CWVisualObject* object) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = list ? list->First(it) : nullptr; o; o = list->Next(it))
            if (o == object)
                return true;
        return false;
    }
};

TEST_F(VisualObjectKingdomTest, TheOwnKingdomOrAnUnusedOneChangesNothing) {
    ai.managerExists = true;
    CWVisualObject* unit = Make(kUnitKind, 10, 10, 1);
    const TObjectDef* definition = unit->definition;
    const TMapBlock before = *unit->mapBlock;

    EXPECT_EQ(unit->ChangeKingdom(1), 1u);
    for (std::uint8_t unused : {std::uint8_t(5), std::uint8_t(9), std::uint8_t(0), std::uint8_t(12)})
        EXPECT_EQ(unit->ChangeKingdom(unused), 0u) << int(unused);

    EXPECT_EQ(unit->kingdom, 1);
    EXPECT_EQ(unit->definition, definition);
    EXPECT_TRUE(Lists(GetKingdomUnits(1), unit));
    EXPECT_EQ(unit->mapBlock->kingdomMask, before.kingdomMask);
    EXPECT_EQ(unit->mapBlock->kingdomCount[1], before.kingdomCount[1]);
    EXPECT_TRUE(ai.unitEvents.empty());
    EXPECT_TRUE(ai.buildingEvents.empty());
    EXPECT_EQ(GetKingdom(5), nullptr);
    EXPECT_EQ(GetKingdom(9), nullptr);
}

TEST_F(VisualObjectKingdomTest, NatureIsSetUpWhenFirstNeeded) {
    ASSERT_EQ(GetKingdom(kKingdomNature), nullptr);
    CWVisualObject* unit = Make(kUnitKind, 10, 10, 1);
    EXPECT_EQ(unit->ChangeKingdom(kKingdomNature), 1u);
    const TKingdom* nature = GetKingdom(kKingdomNature);
    ASSERT_NE(nature, nullptr);
    EXPECT_STREQ(nature->name, "Nature");
    EXPECT_EQ(unit->kingdom, kKingdomNature);
    EXPECT_TRUE(Lists(GetKingdomUnits(kKingdomNature), unit));
    EXPECT_EQ(unit->definition, FindObjectDef(kUnitKind, kKingdomNature));
}

TEST_F(VisualObjectKingdomTest, TheStepsComeInTheirOrder) {
    CRecordingAi recorder;
    CWVisualObject* unit = Make(kUnitKind, 10, 10, 1);
    CWVisualObject* neighbour = Make(kUnitKind, 11, 10, 1); // same block, same kingdom
    TMapBlock* block = unit->mapBlock;
    ASSERT_EQ(block, neighbour->mapBlock);
    TObjectDef* oldDef = unit->definition;
    TObjectDef* newDef = FindObjectDef(kUnitKind, 2);
    ASSERT_TRUE(oldDef && newDef && oldDef != newDef);
    const std::int32_t oldDestroyed = oldDef->destroyed;
    const std::int32_t newCreated = newDef->created;

    EXPECT_EQ(unit->ChangeKingdom(2), 1u);

    // The computer players hear of it first as of its old kingdom, before
    // the counts change, then as of the new one with its new definition.
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].what, "unit");
    EXPECT_EQ(recorder.events[0].kingdom, 1);
    EXPECT_EQ(recorder.events[0].definition, oldDef);
    EXPECT_EQ(recorder.events[0].oldCount, 2);
    EXPECT_EQ(recorder.events[0].newCount, 0);
    EXPECT_EQ(recorder.events[1].what, "building 1");
    EXPECT_EQ(recorder.events[1].kingdom, 2);
    EXPECT_EQ(recorder.events[1].definition, newDef);
    EXPECT_EQ(recorder.events[1].oldCount, 1);
    EXPECT_EQ(recorder.events[1].newCount, 1);

    EXPECT_EQ(unit->kingdom, 2);
    EXPECT_EQ(oldDef->destroyed, oldDestroyed + 1);
    EXPECT_EQ(newDef->created, newCreated + 1);
    EXPECT_FALSE(Lists(GetKingdomUnits(1), unit));
    EXPECT_TRUE(Lists(GetKingdomUnits(2), unit));
    // The old kingdom keeps its bit while the neighbour stands there.
    EXPECT_EQ(block->kingdomMask, (1u << 1) | (1u << 2));
    EXPECT_EQ(neighbour->ChangeKingdom(2), 1u);
    EXPECT_EQ(block->kingdomCount[1], 0);
    EXPECT_EQ(block->kingdomCount[2], 2);
    EXPECT_EQ(block->kingdomMask, 1u << 2);
}

TEST_F(VisualObjectKingdomTest, TheStopOrderComesTwiceAndTheKeptFlagOnlySurvivesWhenItWasThere) {
    for (const bool keptBefore : {false, true}) {
        CProbe* probe = Probe(10, 10, 1);
        probe->keptByOrder = true;
        if (keptBefore)
            probe->SetFlags(kObjKeptOnStop);
        EXPECT_EQ(probe->ChangeKingdom(2), 1u);
        EXPECT_EQ(probe->orders, (std::vector<std::string>{"stop", "stop"}));
        EXPECT_EQ((probe->GetFlags() & kObjKeptOnStop) != 0, keptBefore);
    }
}

TEST_F(VisualObjectKingdomTest, TheLocalPlayerSeesThroughItWhenAllied) {
    CProbe* probe = Probe(10, 10, 2);
    probe->SetFlags(kObjHasSight);
    probe->alliedWith = 1; // the local player's kingdom
    ASSERT_FALSE(probe->GetFlags() & kObjSightActive);
    EXPECT_EQ(probe->ChangeKingdom(1), 1u);
    EXPECT_TRUE(probe->GetFlags() & kObjSightActive);

    probe->alliedWith = 0;
    EXPECT_EQ(probe->ChangeKingdom(2), 1u);
    EXPECT_FALSE(probe->GetFlags() & kObjSightActive);
}

TEST_F(VisualObjectKingdomTest, WhatAHolderHoldsChangesWithIt) {
    CWVisualObject* holder = Make(kCastleKind, 20, 20, 1);
    ASSERT_TRUE(holder && holder->containedObjects);
    CWVisualObject* soldier = Make(kUnitKind, 5, 5, 1);
    CWVisualObject* stray = Make(kUnitKind, 6, 5, 1);
    ASSERT_EQ(holder->TakeInside(soldier), 1u);
    ASSERT_EQ(holder->TakeInside(stray), 1u);
    stray->kingdom = 0; // belongs to no kingdom

    EXPECT_EQ(holder->ChangeKingdom(2), 1u);
    EXPECT_EQ(holder->kingdom, 2);
    EXPECT_TRUE(Lists(GetKingdomBuildings(2), holder));
    EXPECT_EQ(soldier->kingdom, 2);
    EXPECT_TRUE(Lists(GetKingdomUnits(2), soldier));
    EXPECT_EQ(stray->kingdom, 0);
}

TEST_F(VisualObjectKingdomTest, ItLeavesASharedSelectionOfAPlayerWhoMayNotCommandIt) {
    struct TCase {
        bool selected;
        std::uint32_t selectionSize;
        bool commandable; // the new kingdom shares its units with the local player
        bool deselected;
    };
    const TCase cases[] = {
        {true, 2, false, true},
        {true, 1, false, false},
        {false, 2, false, false},
        {true, 2, true, false},
    };
    ObjList selection;
    view.selectionList = &selection;
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << c.selectionSize << c.commandable);
        CWVisualObject* unit = Make(kUnitKind, 10, 10, 1);
        CWVisualObject* other = Make(kUnitKind, 12, 10, 1);
        while (!selection.IsEmpty())
            selection.PopFront();
        selection.Add(unit);
        if (c.selectionSize > 1)
            selection.Add(other);
        if (c.selected)
            unit->SetFlags(kObjSelected);
        SetDiplomacy(2, 1, c.commandable ? std::uint32_t(kDiploSharedUnits) : 0u);
        view.deselected.clear();

        EXPECT_EQ(unit->ChangeKingdom(2), 1u);
        EXPECT_EQ(view.deselected == std::vector<CWVisualObject*>{unit}, c.deselected);
        EXPECT_EQ(view.deselected.empty(), !c.deselected);
    }
    while (!selection.IsEmpty())
        selection.PopFront();
    view.selectionList = nullptr;
}

} // namespace

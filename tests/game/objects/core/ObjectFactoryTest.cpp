// The object factory over the world fixture: objects made and ended by kind
// through the fake unit and building constructors, every check that refuses
// a creation, buildings made already built, objects that end themselves
// inside their own operations, and the object system's tear-down.
#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/core/ObjList.h"
#include "game/platform/support/CachePtrPool.h"
#include "game/platform/support/NamedPool.h"
#include "game/platform/support/SanitizerPools.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class ObjectFactoryTest : public CObjectWorldTest {
protected:
    // The definition counters of a kind in a kingdom's block.
    struct TCounts {
        std::int32_t created, destroyed, alive;
    };
    // A kind without a definition gives zeros. Tests compare a snapshot taken before with one
    // taken after, since the counters live in the definition and not in an object.
    static TCounts Counts(std::uint16_t kind, std::uint8_t kingdom) {
        const TObjectDef* def = FindObjectDef(kind, kingdom);
        return def ? TCounts{def->created, def->destroyed, def->alive} : TCounts{0, 0, 0};
    }

    // Makes the kingdom's population full: one counted unit with room for one.
    void FillPopulation(std::uint8_t kingdom) {
        TKingdom* record = GetKingdom(kingdom);
        ASSERT_NE(record, nullptr);
        // Housing and population are set directly, without making a unit, so the next counted unit
        // is one too many.
        record->housingCapacity = 1;
        record->population = 1;
    }
};

// ---- Kinds ----

TEST_F(ObjectFactoryTest, EveryKindIsMadeByItsSubsystemOrNotAtAll) {
    struct TCase {
        std::uint16_t kind;
        EObjectKindOwner owner;
        bool made; // with the fakes and the core's classes of today
    };
    const TCase cases[] = {
        {1, kKindUnits, true},      {38, kKindUnits, true},        {74, kKindUnits, true},
        {136, kKindUnits, true},    {39, kKindBuildings, true},    {44, kKindBuildings, true},
        {79, kKindBuildings, true}, {143, kKindBuildings, true},   {122, kKindCore, true},
        {131, kKindCore, true},     {82, kKindCore, false},        {142, kKindCore, false},
        {9, kKindNoClass, false},   {57, kKindNoClass, false},     {75, kKindNoClass, false},
        {85, kKindNoClass, false},  {86, kKindNoClass, false},     {88, kKindNoClass, false},
        {89, kKindNoClass, false},  {111, kKindNoClass, false},    {0, kKindNoClass, false},
        {144, kKindNoClass, false}, {0xFFFF, kKindNoClass, false},
    };
    // The fakes' constructed lists grow across the loop, so the sizes are taken before each
    // creation and only the difference is checked. This also proves that a refused kind reached
    // neither constructor.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(GetObjectKindOwner(c.kind), c.owner);
        const std::size_t unitsBefore = units.constructed.size();
        const std::size_t buildingsBefore = buildings.constructed.size();
        CWVisualObject* object = Create(c.kind, 5, 5, 1);
        ASSERT_EQ(object != nullptr, c.made);
        EXPECT_EQ(units.constructed.size() - unitsBefore, c.made && c.owner == kKindUnits ? 1u : 0u);
        EXPECT_EQ(buildings.constructed.size() - buildingsBefore,
                  c.made && c.owner == kKindBuildings ? 1u : 0u);
        if (!object)
            continue;
        EXPECT_EQ(object->GetKind(), c.kind);
        EXPECT_TRUE(object->GetFlags() & kObjVisibleToAll);
        const TObjectHandle handle = object->GetHandle();
        EXPECT_NE(handle, 0);
        EXPECT_EQ(GetObjectByHandle(handle), object);
        DestroyObject(object);
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    }
    // Eight of the 143 kinds have no class at all.
    int classless = 0;
    // Adds 1 for each kind without a class. Kinds 0, 144 and 0xFFFF also report kKindNoClass, but
    // they lie outside the range walked here and do not count.
    for (std::uint16_t kind = kFirstObjectKind; kind <= kLastObjectKind; ++kind)
        classless += GetObjectKindOwner(kind) == kKindNoClass;
    EXPECT_EQ(classless, 8);
}

TEST_F(ObjectFactoryTest, TheSoundObjectCarriesItsOwnFlag) {
    CWVisualObject* sound = Create(kKindSoundObject, 3, 3, 0);
    ASSERT_NE(sound, nullptr);
    // Both bits are compared at once, so the sound object must have kObjUnseen in addition to the
    // general visibility flag, not in place of it.
    EXPECT_EQ(sound->GetFlags() & (kObjUnseen | kObjVisibleToAll), kObjUnseen | kObjVisibleToAll);
    CWVisualObject* plain = Create(kKindVisualObject, 3, 3, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->GetFlags() & kObjUnseen);
}

TEST_F(ObjectFactoryTest, ACreatedObjectStandsInTheWorldAndLeavesItWhenDestroyed) {
    const TCounts before = Counts(44, 1);
    CWVisualObject* keep = Create(44, 20, 9, 1);
    ASSERT_NE(keep, nullptr);
    // Initialised from its record and its kingdom's definition block.
    EXPECT_EQ(keep->kingdom, 1);
    EXPECT_EQ(keep->race, 1);
    EXPECT_EQ(keep->definition, FindObjectDef(44, 1));
    EXPECT_EQ(keep->raceDef, GetRaceDef(FindObjectDef(44, 1), 1));
    EXPECT_EQ(keep->health, static_cast<std::uint16_t>(keep->raceDef->health));
    EXPECT_EQ(keep->tileX, 20);
    EXPECT_EQ(keep->tileY, 9);
    // A tile is 32 pixels wide, so tile 20 starts at pixel 640.
    EXPECT_EQ(keep->pixelX, 20 * 32);
    EXPECT_EQ(keep->mapBlock, GetMapBlockOfCell(20, 9));
    EXPECT_EQ(keep->mapBlock->head, keep);
    // The block's mask has one bit for each kingdom present: kingdom 1 alone gives 1 << 1, which
    // is 2.
    EXPECT_EQ(keep->mapBlock->kingdomMask, 1u << 1);
    EXPECT_EQ(Counts(44, 1).created, before.created + 1);
    EXPECT_EQ(Counts(44, 1).alive, before.alive + 1);

    const TObjectHandle handle = keep->GetHandle();
    // The handle and the block are copied out first, because keep must not be read once
    // DestroyObject has run.
    TMapBlock* block = keep->mapBlock;
    DestroyObject(keep);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    EXPECT_EQ(block->head, nullptr);
    EXPECT_EQ(block->count, 0);
    EXPECT_EQ(Counts(44, 1).destroyed, before.destroyed + 1);
    EXPECT_EQ(Counts(44, 1).alive, before.alive);

    // Units (and objects not on the map) are not counted as destroyed.
    const TCounts peons = Counts(1, 1);
    // The unit raises the created counter like the building did, but its end leaves the destroyed
    // counter alone.
    DestroyObject(Create(1, 2, 2, 1));
    EXPECT_EQ(Counts(1, 1).created, peons.created + 1);
    EXPECT_EQ(Counts(1, 1).destroyed, peons.destroyed);

    DestroyObject(nullptr);
}

// ---- Refusals ----

TEST_F(ObjectFactoryTest, TheChecksRefuseCreationsAsTheRulesSay) {
    struct TCase {
        const char* name;
        std::uint16_t kind;
        std::uint8_t kingdom;
        std::uint32_t flags;
        std::function<void()> prepare;
        bool made;
        const char* message; // key of "viewmsg" shown to the local player, or null
    };
    auto fullPopulation = [this] { FillPopulation(1); };
    auto fullPopulationOfTwo = [this] { FillPopulation(2); };
    // Housing would allow 50, so it is the limit of 20 that stops the unit here. This separates
    // the message about the maximum from the one that asks for more housing.
    auto maximumReached = [] {
        TKingdom* record = GetKingdom(1);
        record->housingCapacity = 50;
        record->popLimit = 20;
        record->population = 20;
    };
    // The population is just as full as before. The unit passes only because its class answers the
    // query that it stands outside the population.
    auto cowOutsidePopulation = [this] {
        FillPopulation(1);
        units.answers[110][kQueryOutsidePopulation] = 1;
    };
    // Objects are made at 20, 10, so cell 21, 11 lies inside the building's footprint but is not
    // its origin. This shows that the whole footprint is tested, not just its first cell.
    auto occupied = [this] {
        SetScenarioLoaded(true);
        OccupyCell(21, 11);
    };
    auto occupiedBeforeScenario = [this] { OccupyCell(21, 11); };
    // Empties the treasury, so that any price above zero is too high.
    auto poor = [] {
        SetScenarioLoaded(true);
        const std::uint32_t none[kSpentResources] = {};
        GetKingdomTreasury(1)->SetAll(none);
    };
    auto loaded = [] { SetScenarioLoaded(true); };
    auto nothing = [] {};

    // The population, placement and cost refusals are followed by variants of the same setup in
    // which a flag, another kind or an earlier scenario state lets the creation through. A refusal
    // shows a message only when the local player is concerned: kingdom 1 gets one for a full
    // population, kingdom 2 is refused silently. Kingdoms that are not in use, 12 and 200
    // included, are refused without a message, so an index beyond the table must not be looked up.
    const TCase cases[] = {
        {"kingdom not in use", 1, 3, kCreateScenarioObject, nothing, false, nullptr},
        {"kingdom beyond the table", 1, 12, kCreateScenarioObject, nothing, false, nullptr},
        {"kingdom far beyond the table", 1, 200, kCreateScenarioObject, nothing, false, nullptr},
        {"neutral object", 1, 0, 0, nothing, true, nullptr},
        {"Nature set up on the spot", 26, 10, kCreateScenarioObject, nothing, true, nullptr},
        {"population full: more housing needed", 3, 1, 0, fullPopulation, false, "poplimit2"},
        {"population maximum reached", 3, 1, 0, maximumReached, false, "poplimit1"},
        {"population full, not the local player", 3, 2, 0, fullPopulationOfTwo, false, nullptr},
        {"population full, no check", 3, 1, kCreateNoPopulationCheck, fullPopulation, true, nullptr},
        {"population full, local object", 3, 1, kCreateLocal, fullPopulation, true, nullptr},
        {"population full, outside the population", 110, 1, 0, cowOutsidePopulation, true, nullptr},
        {"population full, a building", 66, 1, 0, fullPopulation, true, nullptr},
        {"footprint occupied", 44, 1, kCreateScenarioObject, occupied, false, nullptr},
        {"footprint occupied before the scenario is placed", 44, 1, kCreateScenarioObject,
         occupiedBeforeScenario, true, nullptr},
        {"footprint occupied, no placement check", 44, 1, kCreateScenarioObject | kCreateNoPlacementCheck,
         occupied, true, nullptr},
        {"footprint occupied, local object", 44, 1, kCreateLocal, occupied, true, nullptr},
        {"footprint occupied, a unit", 3, 1, kCreateScenarioObject, occupied, true, nullptr},
        {"cost not affordable", 66, 1, 0, poor, false, "notres"},
        {"cost not affordable, no cost", 66, 1, kCreateNoCost, poor, true, nullptr},
        {"cost affordable", 66, 1, 0, loaded, true, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Preparation runs before the creation and may change the scenario state, the map, the
        // kingdoms or the fake answers. All of these are put back at the end of the loop body.
        c.prepare();
        view.messages.clear();
        CWVisualObject* object = Create(c.kind, 20, 10, c.kingdom, c.flags);
        EXPECT_EQ(object != nullptr, c.made);
        if (c.message) {
            ASSERT_EQ(view.messages.size(), 1u);
            const std::string key = c.message;
            // This text names the resource that is short, so it is compared with the finished
            // sentence and not with the string table's entry.
            if (key == "notres")
                EXPECT_EQ(view.messages[0].text, "Not enough gold.");
            else
                EXPECT_EQ(view.messages[0].text, GetString("viewmsg", c.message, 0));
            EXPECT_FALSE(view.messages[0].text.empty());
        } else {
            EXPECT_TRUE(view.messages.empty());
        }
        // A refused case passes null here, which DestroyObject accepts. The objects go before the
        // map and the kingdoms are renewed, since they are linked into map blocks and belong to
        // kingdoms.
        DestroyObject(object);
        // Back to the fixture's world for the next case.
        DeleteAllObjects();
        SetScenarioLoaded(false);
        MakeMap(kTestMapSize);
        units.answers.clear();
        ResetKingdoms();
        AddKingdom(1);
        AddKingdom(2);
    }
}

TEST_F(ObjectFactoryTest, NatureIsSetUpOnlyForItsOwnObjects) {
    EXPECT_EQ(GetKingdom(kKingdomNature), nullptr);
    EXPECT_EQ(Create(9, 4, 4, kKingdomNature), nullptr); // a kind without a class still sets it up
    const TKingdom* nature = GetKingdom(kKingdomNature);
    ASSERT_NE(nature, nullptr);
    EXPECT_STREQ(nature->name, "Nature");
    EXPECT_STREQ(nature->player, "Nature");
    EXPECT_EQ(GetKingdom(kKingdomRescue), nullptr);
    // Kind 26 can be made for Nature, as the table above shows. For the rescue kingdom the same
    // call is refused and does not bring the kingdom into being.
    EXPECT_EQ(Create(26, 4, 4, kKingdomRescue), nullptr);
    EXPECT_EQ(GetKingdom(kKingdomRescue), nullptr);
}

TEST_F(ObjectFactoryTest, AFootprintReachingOffTheMapIsRefused) {
    SetScenarioLoaded(true);
    // The footprint size comes from the picture's definition, so the edge cases hold whatever its
    // numbers are. The checks for more than one cell make sure that a corner on the map can still
    // leave part of the building outside.
    const tagDrawDef* picture = GetDrawDef(FindObjectDef(44, 1), 1);
    ASSERT_NE(picture, nullptr);
    const std::int16_t width = picture->objWidth;
    const std::int16_t height = picture->objHeight;
    ASSERT_GT(width, 1);
    ASSERT_GT(height, 1);
    // Flush with the right and lower edges: fits; one cell further: refused.
    EXPECT_NE(Create(44, static_cast<std::int16_t>(kTestMapSize - width), 0, 1), nullptr);
    // With a width of 3 on a map of size N, x = N - 3 covers the columns up to N - 1 and fits,
    // while x = N - 2 would need column N.
    EXPECT_EQ(Create(44, static_cast<std::int16_t>(kTestMapSize - width + 1), 10, 1), nullptr);
    EXPECT_EQ(Create(44, 20, static_cast<std::int16_t>(kTestMapSize - height + 1), 1), nullptr);
    EXPECT_EQ(Create(44, -1, 20, 1), nullptr);
    // The cell beyond the right edge is not the first cell of the next row.
    OccupyCell(0, 31);
    // The building stands in row 30 against the right edge. If cells were counted straight on past
    // the edge, the one after the last cell of row 30 would be the occupied 0, 31, and the
    // building would be refused.
    EXPECT_NE(Create(44, static_cast<std::int16_t>(kTestMapSize - width), 30, 1), nullptr);
    // Fields and bridges are not tested.
    EXPECT_NE(Create(kKindField, static_cast<std::int16_t>(kTestMapSize - 1), 40, 1), nullptr);
}

TEST_F(ObjectFactoryTest, TheCostIsTakenFromTheTreasury) {
    SetScenarioLoaded(true);
    std::uint32_t cost[kSpentResources];
    GetRaceCost(FindObjectDef(66, 1), 1, cost);
    // Without a price above zero the comparison below would pass even if nothing were taken.
    ASSERT_GT(cost[kResourceGold], 0u);
    // The flags are 0, so neither kCreateNoCost nor kCreateScenarioObject is in play and the
    // kingdom pays the full cost.
    ASSERT_NE(Create(66, 30, 30, 1, 0), nullptr);
    for (int r = 0; r < kSpentResources; ++r)
        EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(r), kTestKingdomStock - cost[r]) << r;
    // Kingdom 0 pays nothing.
    ASSERT_NE(Create(66, 40, 30, 0, 0), nullptr);
}

TEST_F(ObjectFactoryTest, AFailedInitEndsTheObject) {
    units.failingInitKinds.insert(3);
    // The cursor names the handle that the next synced allocation will use. It is read before the
    // attempt because a failed creation returns no object to ask.
    const TObjectHandle cursor = GetSyncedHandleCursor();
    EXPECT_EQ(Create(3, 8, 8, 1), nullptr);
    // Its handle was given back, its block chain is empty, the trace says so.
    EXPECT_EQ(GetObjectByHandle(cursor), nullptr);
    EXPECT_EQ(GetMapBlockOfCell(8, 8)->head, nullptr);
    EXPECT_NE(debugLog.GetText().find("Fail to create object: footman\n"), std::string::npos);

    // An object that was paid for and then refuses to begin (a second
    // crusade while one marches) leaves the treasury as it was.
    SetScenarioLoaded(true);
    std::uint32_t cost[kSpentResources];
    GetRaceCost(FindObjectDef(3, 1), 1, cost);
    ASSERT_GT(cost[kResourceGold], 0u);
    // The price is taken before the object's init runs, so a failing init has to give it back. The
    // full stock in every resource shows that no part of it stays spent.
    EXPECT_EQ(Create(3, 8, 8, 1, 0), nullptr);
    for (int r = 0; r < kSpentResources; ++r)
        EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(r), kTestKingdomStock) << r;
}

TEST_F(ObjectFactoryTest, TheRecordKeepsItsFlagsAndTakesTheKind) {
    tagObjCreateData record = MakeRecord(3, 4, 4, 1);
    record.flags = 0x12340000;
    record.classId = 0;
    CWVisualObject* object = CreateObject(3, &record, kCreateScenarioObject | kCreateBuilt);
    // The caller's record is changed in one place only here: classId becomes the kind passed to
    // CreateObject. The flags are neither cleared nor merged with the creation flags, and number
    // still reads 0, so a caller that wants the handle has to ask the object for it.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(record.flags, 0x12340000u);
    EXPECT_EQ(record.classId, 3);
    EXPECT_EQ(record.number, 0);
}

TEST_F(ObjectFactoryTest, ALocalObjectHasNoHandleAndIsNotCounted) {
    const TCounts before = Counts(44, 1);
    // The record asks for handle 77, but a local creation overrides the request in the record
    // itself. A caller that reuses the record must set the number again.
    tagObjCreateData record = MakeRecord(44, 4, 4, 1, 1, 77);
    CWVisualObject* ghost = CreateObject(44, &record, kCreateLocal);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetHandle(), 0);
    EXPECT_EQ(record.number, kNoHandleRequested);
    EXPECT_EQ(GetObjectByHandle(77), nullptr);
    // Made as an object that is not on the map (the placement ghost).
    EXPECT_TRUE(ghost->GetFlags() & kObjNotOnMap);
    // Neither counter moves, at creation or at the end. Counting only one of the two would shift
    // the kingdom's totals with every ghost.
    EXPECT_EQ(Counts(44, 1).created, before.created);
    EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(kResourceGold), kTestKingdomStock);
    DestroyObject(ghost);
    EXPECT_EQ(Counts(44, 1).destroyed, before.destroyed);
}

TEST_F(ObjectFactoryTest, ConstructOnlyReturnsTheObjectWithoutChecksOrInit) {
    // A full population and a loaded scenario would refuse an ordinary footman. That the object is
    // still made shows that the checks were passed over.
    FillPopulation(1);
    SetScenarioLoaded(true);
    tagObjCreateData record = MakeRecord(3, 4, 4, 1);
    CWVisualObject* object = CreateObject(3, &record, kCreateConstructOnly);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetKind(), 3);
    EXPECT_EQ(object->GetHandle(), 0);
    EXPECT_EQ(object->mapBlock, nullptr);
    EXPECT_EQ(object->definition, nullptr);
    // The object was never initialised and has no block, definition or handle, yet DestroyObject
    // must be able to end it.
    DestroyObject(object);

    // The saved-game loader passes no record; nothing else may.
    object = CreateObject(44, nullptr, kCreateConstructOnly);
    ASSERT_NE(object, nullptr);
    DestroyObject(object);
    EXPECT_EQ(CreateObject(44, nullptr, 0), nullptr);
    // Only the construct-only call reached the building constructor. The call without a record was
    // turned down before anything was constructed.
    EXPECT_TRUE(buildings.constructed.size() == 1u);
}

TEST_F(ObjectFactoryTest, ABuildingAskedForBuiltIsCompleted) {
    CWVisualObject* built = Create(45, 10, 10, 1, kCreateScenarioObject | kCreateBuilt);
    ASSERT_NE(built, nullptr);
    auto* building = static_cast<CTestBuilding*>(built);
    // Built means that the progress equals the build time of the race's definition. The assignment
    // alone is not enough: the completion step must run too, and exactly once, as the counter
    // below shows.
    EXPECT_EQ(building->buildProgress, static_cast<std::uint32_t>(built->raceDef->buildTime));
    EXPECT_GT(building->buildProgress, 0u);
    EXPECT_EQ(building->completions, 1);

    auto* unbuilt = static_cast<CTestBuilding*>(Create(45, 20, 20, 1));
    ASSERT_NE(unbuilt, nullptr);
    EXPECT_EQ(unbuilt->buildProgress, 0u);
    EXPECT_EQ(unbuilt->completions, 0);

    // Units are not completed.
    CWVisualObject* unit = Create(3, 30, 30, 1, kCreateScenarioObject | kCreateBuilt);
    ASSERT_NE(unit, nullptr);
    // The list holds the two buildings made above. The same kCreateBuilt flag on a unit adds none
    // and does not stop the unit from being made.
    EXPECT_TRUE(buildings.constructed.size() == 2u);
}

// ---- Objects that end inside their own operations ----

TEST_F(ObjectFactoryTest, AnObjectMayDestroyItselfInItsMessageHandler) {
    auto* doomed = static_cast<CTestUnit*>(Create(3, 5, 5, 1));
    auto* other = static_cast<CTestUnit*>(Create(3, 6, 5, 1));
    ASSERT_TRUE(doomed && other);
    const TObjectHandle handle = doomed->GetHandle();
    int doomedCalls = 0;
    int otherCalls = 0;
    // The object is gone when the handler returns, so the thread manager must not touch it
    // afterwards. The counter is captured by reference because it has to outlive the object.
    doomed->onMessage = [&doomedCalls](CWVisualObject& self, TCmdThread&) -> std::uint32_t {
        ++doomedCalls;
        DestroyObject(&self);
        return 100; // asks to come again: the record must still end
    };
    other->onMessage = [&otherCalls](CWVisualObject&, TCmdThread&) -> std::uint32_t {
        ++otherCalls;
        return 100;
    };
    // The other unit is called at 10 and, as it asks for 100 ms more each time, again at 110 and
    // 210. The next call at 310 lies past the end, which makes three. The doomed unit's message at
    // 20 must be dropped together with its object, so its count stays at 1.
    Manager().PostMessage(doomed, 10, 1, 0, 0);
    Manager().PostMessage(doomed, 20, kMsgProgramStep, 0, 0); // a later message of the same object
    Manager().PostMessage(other, 10, 1, 0, 0);
    RunUntil(300);
    EXPECT_EQ(doomedCalls, 1);
    EXPECT_EQ(otherCalls, 3);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    // Both units stood in the same map block, so the survivor must now head the chain.
    EXPECT_EQ(GetMapBlockOfCell(5, 5)->head, other);
    EXPECT_TRUE(session.messageBoxes.empty());
}

TEST_F(ObjectFactoryTest, DestroyingAnObjectFromItsOwnDoneDoesNothingMore) {
    auto* a = static_cast<CTestUnit*>(Create(3, 5, 5, 1));
    auto* b = static_cast<CTestUnit*>(Create(3, 6, 5, 1));
    ASSERT_TRUE(a && b);
    int doneCalls = 0;
    // The handler runs while its object is already being destroyed. A nested call for the same
    // object has to return without running the handler again, or the two would call each other
    // without end, while a nested call for another object must be carried out in full.
    a->onDone = [&doneCalls, b](CWVisualObject& self) {
        ++doneCalls;
        DestroyObject(&self); // already being destroyed: nothing
        DestroyObject(b);     // another object ends with it
    };
    DestroyObject(a);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(GetMapBlockOfCell(5, 5)->head, nullptr);
    // No handle is left in use, so both units gave theirs back although one ended inside the
    // other's destruction.
    EXPECT_EQ(GetHighestHandleInUse(), 0);
}

// ---- The object system ----

TEST_F(ObjectFactoryTest, DeleteAllObjectsEndsObjectsWithAndWithoutHandles) {
    std::vector<CWVisualObject*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(Create(3, static_cast<std::int16_t>(i * 9), static_cast<std::int16_t>(i * 11), 1));
    // This building cannot be found through the handle table, so deleting by handle alone would
    // leave it behind in its map block.
    tagObjCreateData record = MakeRecord(44, 50, 50, 2, 1, kNoHandleRequested);
    CWVisualObject* unhandled = CreateObject(44, &record, kCreateScenarioObject);
    ASSERT_NE(unhandled, nullptr);
    EXPECT_EQ(unhandled->GetHandle(), 0);
    CWVisualObject* local = Create(3, 1, 1, 1);
    ASSERT_NE(local, nullptr);
    // The synced handle is freed before the new one is set, because SetHandle replaces the only
    // place where the object keeps it. The object then has a handle from the local range, a third
    // case for the deletion.
    FreeObjectHandle(local->GetHandle());
    local->SetHandle(AllocUnsyncedObjectHandle(local));
    EXPECT_GE(local->GetHandle(), kFirstLocalHandle);

    DeleteAllObjects();
    EXPECT_EQ(GetHighestHandleInUse(), 0);
    // An empty handle table says nothing about objects without a handle, so each map block is
    // checked as well for a leftover chain or count.
    for (int i = 0; i < GetMapBlockCount(); ++i) {
        EXPECT_EQ(GetMapBlock(i)->head, nullptr);
        EXPECT_EQ(GetMapBlock(i)->count, 0);
    }
    // The pools report themselves when the system is shut down.
    debugLog.Clear();
    // The log was cleared just before, so the pool reports found below come from the shutdown
    // itself.
    ShutdownObjectSystem();
    EXPECT_NE(debugLog.GetText().find("\nCWVisualObject pool\n"), std::string::npos);
    EXPECT_NE(debugLog.GetText().find("\nObjList::TNode pool\n"), std::string::npos);
    EXPECT_FALSE(IsObjectSystemReady());
    EXPECT_EQ(Create(3, 2, 2, 1), nullptr); // no object memory without a system
}

TEST_F(ObjectFactoryTest, ObjectMemoryComesFromTheObjectPool) {
    CachePtrPool* pool = GetObjectPool();
    ASSERT_NE(pool, nullptr);
    // The first pair leaves a freed block of this size behind. The hit counter is read only after
    // that, so the second creation must raise it by exactly one, whatever was allocated earlier.
    DestroyObject(Create(3, 2, 2, 1));
    const std::uint32_t hits = pool->GetHits();
    DestroyObject(Create(3, 2, 2, 1)); // the same size again: the freed block
    EXPECT_EQ(pool->GetHits(), hits + 1);
}

// In the test build a block freed to any of the game's pools is not handed
// out again while the sanitizer would keep freed memory: an object ended,
// another of the same size made, and the stale pointer used is reported,
// as the view's draw list once needed. (Without the sanitizer the pools
// recycle their blocks, and nothing could report it.)
TEST_F(ObjectFactoryTest, AStaleUseIsReportedAfterAnotherIsMadeInItsPlace) {
    if (!PoolsUseSanitizerAllocator())
        GTEST_SKIP() << "the pools recycle their blocks without the address sanitizer";
    // In this style the death test's child process starts the test program anew instead of going
    // on from a plain fork, which is the dependable way when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct TCase {
        const char* pool;
        std::function<void()> staleUse;
    };
    const TCase cases[] = {
        {"object pool",
         [this] {
             CWVisualObject* ended = Create(3, 2, 2, 1);
             ASSERT_NE(ended, nullptr);
             DestroyObject(ended);
             // The second object is what makes the case meaningful. If it were given the freed
             // block, the stale pointer would read a live object and nothing would be reported.
             CWVisualObject* made = Create(3, 2, 2, 1);
             ASSERT_NE(made, nullptr);
             // The read goes into a volatile variable so that the compiler has to keep the value,
             // although it is not used for anything.
             volatile std::int16_t x = ended->pixelX;
             (void)x;
         }},
        {"list nodes",
         [this] {
             ObjList list;
             CWVisualObject* first = Create(3, 2, 2, 1);
             CWVisualObject* second = Create(3, 3, 3, 1);
             ASSERT_TRUE(first && second);
             list.Add(first);
             ObjList::TNode* node = nullptr;
             list.First(node);
             ASSERT_NE(node, nullptr);
             // Removing the object frees its list node, while node still points there. The Add
             // that follows asks for a node of the same size and must not receive that block.
             list.Remove(first);
             list.Add(second);
             volatile TObjectHandle handle = node->handle;
             (void)handle;
         }},
        {"named pool",
         [] {
             CNamedPool* pool = GetThreadPool();
             ASSERT_NE(pool, nullptr);
             auto* ended = static_cast<volatile std::uint8_t*>(pool->Alloc(SIZE_MAX));
             pool->Free(const_cast<std::uint8_t*>(ended));
             // Allocates again after the free, so that a recycled block would hide the stale read
             // that follows.
             void* made = pool->Alloc(SIZE_MAX);
             ASSERT_NE(made, nullptr);
             volatile std::uint8_t byte = ended[0];
             (void)byte;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.pool);
        // The stale use runs in a child process, and the pattern is looked for in that child's
        // error output. A failed ASSERT inside the lambda would only return from it, so the child
        // would live on and the check would fail.
        EXPECT_DEATH(c.staleUse(), "heap-use-after-free");
    }
}

} // namespace

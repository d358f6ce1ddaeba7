// The soldier classes: the kinds' query table and classes, the archers'
// arrows, the pikeman's counter-blow and the trader's death and default
// action.
#include "game/units/Soldiers.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/units/UnitQueries.h"
#include "tests/game/units/SoldierWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

// Adds nothing of its own: each test starts from the world that CSoldierWorldTest::SetUp builds,
// where missiles keep their creation record and units of the recorder kind list the blows they
// take.
class SoldiersTest : public CSoldierWorldTest {};

// Needs no world, because the table is asked by kind number alone and no object is made.
TEST(UnitQueryTableTest, KindsAnswerTheirOwnIdsAndHandTheRestOn) {
    struct TCase {
        std::uint16_t kind;
        std::uint32_t id;
        // False means the kind has no entry for the id. That differs from an entry whose answer is
        // 0, as with kind 22 and kQueryRepairable, so both columns are needed.
        bool answered;
        std::uintptr_t answer;
    };
    const TCase cases[] = {
        {3, kQueryInfantry, true, 1},
        {3, kQueryMagical, false, 0},
        {17, kQueryMagical, true, 1},
        {27, kQueryInfantry, true, 1},
        {11, kQueryMounted, true, 1},
        {8, kQueryInfantry, false, 0},
        {8, kQueryMounted, false, 0},
        {22, kQueryRepairable, true, 0},
        {22, kQueryNoLevel, true, 1},
        {16, kQueryNoDummyTraining, true, 1},
        {30, kQueryNotLiving, false, 0},
        {31, kQueryNotLiving, true, 1},
        {36, kQueryRepairable, true, 0},
        {15, kQueryNoLevel, false, 0},
        {15, kQueryNoDummyTraining, true, 1},
        {119, kQueryAnimal, true, 1},
        {112, kQueryAnimal, true, 1},
        {26, kQueryAnimal, true, 1},
        {110, kQueryOutsidePopulation, true, 1},
        {23, kQueryTradeCapacity, true, 1000},
        {24, kQueryTradeCapacity, true, 500},
        {25, kQueryTradeCapacity, true, 300},
        {136, kQueryTradeCapacity, true, 0},
        {136, kQueryFishes, true, 1},
        {34, kQueryInfantry, false, 0},
        {1, kQueryInfantry, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " id " << c.id);
        // No row expects 12345, so a lookup that claims an answer without writing it fails the
        // comparison below.
        std::uintptr_t answer = 12345;
        EXPECT_EQ(FindUnitQueryAnswer(c.kind, c.id, answer), c.answered);
        // For a row without an answer only the returned false counts; its 0 in the table is a
        // filler.
        if (c.answered) {
            EXPECT_EQ(answer, c.answer);
        }
    }
    EXPECT_STREQ(GetUnitBirthAnimation(36), "skeleton_rise");
    EXPECT_STREQ(GetUnitBirthAnimation(30), "spawn");
    // Null stands for a kind without a birth animation, so this compares the pointer, while the
    // two lines above compare text.
    EXPECT_EQ(GetUnitBirthAnimation(3), nullptr);
}

TEST_F(SoldiersTest, EachKindHasItsClassAndOnlyTheFightersAttackOnTheirOwn) {
    struct TCase {
        std::uint16_t kind;
        // A reference is enough, since type_info objects live until the program ends.
        const std::type_info& type;
        bool aggressive;
    };
    const TCase cases[] = {
        {2, typeid(CWTrader), false},       {3, typeid(CWFootman), true},
        {4, typeid(CWArcher), true},        {5, typeid(CWMaceman), true},
        {6, typeid(CWLongbowman), true},    {7, typeid(CWPikeman), true},
        {8, typeid(CWKnight), true},        {10, typeid(CWHorseArcher), true},
        {12, typeid(CWMonk), true},         {17, typeid(CWMage), true},
        {18, typeid(CWPriest), true},       {19, typeid(CWCatapult), true},
        {20, typeid(CWHcatapult), true},    {21, typeid(CWBallista), true},
        {22, typeid(CWCarpet), false},      {23, typeid(CWGalleon), true},
        {24, typeid(CWHulk), true},         {25, typeid(CWXebec), true},
        {27, typeid(CWDwarf), true},        {28, typeid(CWOrk), true},
        {29, typeid(CWEnichar), true},      {30, typeid(CWJinn), true},
        {33, typeid(CWJihadWarrior), true}, {34, typeid(CWHorseSamurai), true},
        {35, typeid(CWHeavyCavalry), true}, {36, typeid(CWSkeleton), true},
        {37, typeid(CWChariot), true},      {136, typeid(CWFishingBoat), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // The object is built directly and never enters the world, so the unique_ptr owns it and
        // deletes it at the end of the row.
        std::unique_ptr<CWVisualObject> made(ConstructSoldierClass(c.kind));
        ASSERT_NE(made, nullptr);
        // typeid gives the exact class of the object, so a base or a derived class of the expected
        // one fails here.
        EXPECT_EQ(typeid(*made), c.type);
        EXPECT_EQ((made->GetFlags() & kObjAttacksOnItsOwn) != 0, c.aggressive);
    }
    // The worker, the samurai and the creatures are not made here.
    for (std::uint16_t kind : {0, 1, 9, 11, 13, 14, 15, 16, 26, 31, 32, 38, 39, 110, 119})
        EXPECT_EQ(ConstructSoldierClass(kind), nullptr) << kind;

    // A class answers its table first and hands the rest to its base: the
    // carpet is magical, not living and not repairable, the galleon a
    // warship that is not living.
    std::unique_ptr<CWVisualObject> carpet(ConstructSoldierClass(22));
    EXPECT_EQ(carpet->Query(kQueryMagical, 0), 1u);
    EXPECT_EQ(carpet->Query(kQueryRepairable, 0), 0u);
    std::unique_ptr<CWVisualObject> galleon(ConstructSoldierClass(23));
    EXPECT_EQ(galleon->Query(kQueryTradeCapacity, 0), 1000u);
    EXPECT_EQ(galleon->Query(kQueryNotLiving, 0), 1u);
    std::unique_ptr<CWVisualObject> footman(ConstructSoldierClass(3));
    EXPECT_EQ(footman->Query(kQueryInfantry, 0), 1u);
    // Query returns a bare number, so a 0 may come from the table or from a base class.
    // UnitQueryTableTest is where the two are told apart.
    EXPECT_EQ(footman->Query(kQueryAnimal, 0), 0u);
}

TEST_F(SoldiersTest, ArchersShootFromTheOffsetOfTheirFacing) {
    struct TCase {
        std::uint16_t kind;
        std::uint8_t facing;
        // The expected start of the arrow, in pixels from the top left corner of the archer's
        // picture. It changes with both kind and facing.
        std::int16_t dx, dy;
        const char* image;
    };
    const TCase cases[] = {
        {4, 0, 34, 36, "arrow"},     {4, 3, 50, 22, "arrow"},     {4, 7, 27, 30, "arrow"},
        {10, 5, 33, 16, "arrow"},    {6, 0, 48, 45, "arrow_big"}, {6, 4, 71, 43, "arrow_big"},
        {6, 6, 58, 39, "arrow_big"},
    };
    // One target serves every row. A recorder fits because it loses no health, however often it is
    // struck.
    CWVisualObject* target = Recorder(20, 14);
    ASSERT_NE(target, nullptr);
    // The aim is the centre of the target's cells, whatever the local view
    // draws around it (a selected elite unit's badge, status bars).
    target->SetFlags(kObjSelected | kObjNamed);
    view.statusBarOption = 1;
    const TShortPoint aim = Centre(*target);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " facing " << int(c.facing));
        CWUnit* archer = Make(c.kind, 10, 10);
        ASSERT_NE(archer, nullptr);
        // A picture of a row for each direction.
        archer->SetDrawDef(m_attack, -1, 0, 0);
        archer->SetFacing(c.facing);
        // If the facing did not take, the row would measure the offset of another direction, so it
        // stops here.
        ASSERT_EQ(archer->GetFacing(), c.facing);
        // Called directly, without an attack program or any passing of time, so the arrow must
        // exist as soon as the call returns.
        archer->StrikeTarget(target);
        // The pointer leads into the arrow itself, so every field must be read before the arrows
        // are destroyed below.
        const tagArrowCreateData* arrow = OnlyRecord<CRecordedArrow>(kKindArrow);
        ASSERT_NE(arrow, nullptr);
        const tagDrawDef* def = archer->drawState ? archer->drawState->GetDrawDef() : nullptr;
        // Position minus hot spot gives the picture's corner. Without a picture the hot spot
        // counts as 0, and a kind 4 archer facing 0 then shoots from pixelX + 34, pixelY + 36.
        EXPECT_EQ(arrow->sourceX, archer->pixelX - (def ? def->hotX : 0) + c.dx);
        EXPECT_EQ(arrow->sourceY, archer->pixelY - (def ? def->hotY : 0) + c.dy);
        EXPECT_EQ(arrow->targetX, aim.x);
        EXPECT_EQ(arrow->targetY, aim.y);
        EXPECT_EQ(arrow->speed, 500);
        EXPECT_EQ(arrow->launcher, archer->GetHandle());
        EXPECT_STREQ(arrow->image, c.image);
        // OnlyRecord demands exactly one arrow, so each row must remove its own. Objects returns a
        // separate list, so destroying while looping over it does not disturb the walk.
        for (CWVisualObject* o : Objects(kKindArrow))
            DestroyObject(o);
        DestroyObject(archer);
    }
    // Without a target nothing flies.
    CWUnit* archer = Make(4, 12, 12);
    ASSERT_NE(archer, nullptr);
    archer->StrikeTarget(nullptr);
    EXPECT_TRUE(Objects(kKindArrow).empty());
}

TEST_F(SoldiersTest, APikemanHitInMeleeStrikesBack) {
    struct TCase {
        const char* what;
        std::uint16_t pikemanAttack;
        std::uint16_t blowKind;
        bool byPikeman;
        std::uint16_t expected; // 0: no blow back
    };
    // The expected blow is attack / 5 in whole numbers, but at least 1: 50 gives 10, 24 gives 4
    // and 4 gives 0, raised to 1.
    const TCase cases[] = {
        {"a fifth of the attack", 50, 0, false, 10},
        {"whole numbers", 24, 0, false, 4},
        {"at least 1", 4, 0, false, 1},
        {"not for an arrow", 50, 1, false, 0},
        {"not against a pikeman", 50, 0, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* pikeman = Make<CWPikeman>(7, 10, 10);
        ASSERT_NE(pikeman, nullptr);
        // Enough health to outlive the blow, since a pikeman that dies from it does not strike
        // back.
        pikeman->health = pikeman->maxHealth = 5000;
        pikeman->attack = c.pikemanAttack;
        pikeman->level = 0;
        // Both kinds of attacker belong to kingdom 2, against the pikeman's kingdom 1.
        CWUnit* attacker = c.byPikeman ? Make(7, 11, 10, 2) : Recorder(11, 10);
        ASSERT_NE(attacker, nullptr);
        const std::uint16_t attackerHealth = attacker->health;
        EXPECT_EQ(pikeman->TakeDamage(c.blowKind, 1, attacker->GetHandle()), 1u);
        // A recorder lists what reached it. The attacking pikeman has no such list, so for it
        // unchanged health shows that no blow came back.
        if (auto* recorder = dynamic_cast<CBlowRecorder*>(attacker)) {
            if (c.expected == 0) {
                EXPECT_TRUE(recorder->blows.empty());
            } else {
                ASSERT_EQ(recorder->blows.size(), 1u);
                EXPECT_EQ(recorder->blows[0].kind, 0);
                // The recorder stores the amount as it was passed, before any defence could lower
                // it.
                EXPECT_EQ(recorder->blows[0].amount, c.expected);
                EXPECT_EQ(recorder->blows[0].attacker, pikeman->GetHandle());
            }
        } else {
            EXPECT_EQ(attacker->health, attackerHealth);
        }
        DestroyObject(attacker);
        DestroyObject(pikeman);
    }
    EXPECT_EQ(GetPikemanCounterDamage(0), 1);
    // The step lies between 9 and 10: 9 / 5 is 1 and 10 / 5 is 2.
    EXPECT_EQ(GetPikemanCounterDamage(9), 1);
    EXPECT_EQ(GetPikemanCounterDamage(10), 2);
}

TEST_F(SoldiersTest, APikemanKilledByTheBlowDoesNotStrikeBack) {
    auto* pikeman = Make<CWPikeman>(7, 10, 10);
    CBlowRecorder* attacker = Recorder(11, 10);
    ASSERT_TRUE(pikeman && attacker);
    pikeman->attack = 50;
    pikeman->health = 1;
    pikeman->defence = 0;
    // The return value is 0 for a blow that kills, against 1 in the test above, where the pikeman
    // survives.
    EXPECT_EQ(pikeman->TakeDamage(0, 500, attacker->GetHandle()), 0u);
    EXPECT_TRUE(attacker->blows.empty());
}

TEST_F(SoldiersTest, ATraderOffersToUnloadAtItsOwnMarketsHarboursAndCastles) {
    auto* trader = Make<CWTrader>(2, 10, 10);
    ASSERT_NE(trader, nullptr);
    struct TCase {
        std::uint16_t kind;
        std::uint8_t kingdom;
        bool unloads;
    };
    // Owner and kind both matter: kind 53 is refused when it belongs to kingdom 2, and kind 45
    // even when it is the trader's own.
    const TCase cases[] = {{53, 1, true}, {54, 1, true}, {44, 1, true}, {53, 2, false}, {45, 1, false}};
    std::int16_t x = 20;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " kingdom " << int(c.kingdom));
        CWVisualObject* building = Create(c.kind, x, 20, c.kingdom);
        ASSERT_NE(building, nullptr);
        // The test buildings stand in the position hash on their corner cell.
        ObjectHash_Insert(static_cast<std::uint16_t>(x), 20, building->GetHandle());
        std::uint16_t action = 0;
        TObjectHandle target = 0;
        // Cells are 32 pixels wide, so the point lies 5 pixels inside the building's corner cell:
        // 20 * 32 + 5 = 645 both ways for the first row.
        EXPECT_EQ(trader->GetDefaultAction(Point(static_cast<std::int16_t>(x * 32 + 5), 20 * 32 + 5), action,
                                           target),
                  1u);
        if (c.unloads) {
            EXPECT_EQ(action, kProgUnloadResource);
            EXPECT_EQ(target, building->GetHandle());
        } else {
            // The call still returns 1 in these rows, so a default action is found, only not the
            // unloading.
            EXPECT_NE(action, kProgUnloadResource);
        }
        // Earlier buildings stay standing, so each new one goes 6 cells further on: 20, 26, 32,
        // 38, 44.
        x = static_cast<std::int16_t>(x + 6);
    }
}

TEST_F(SoldiersTest, ADyingTraderDropsItsLoad) {
    auto* trader = Make<CWTrader>(2, 10, 10);
    ASSERT_NE(trader, nullptr);
    trader->SetCarry(1, 40, 0);
    // Counted beforehand, so that the check rests on the growth by one and not on the world having
    // no such items.
    const std::size_t before = Objects(kClassResItem).size();
    // The die program is set directly, so the drop is tested without a blow or an attacker.
    trader->SetProgram(MakeDieProgram(0), 0);
    RunFor(500);
    EXPECT_EQ(Objects(kClassResItem).size(), before + 1);
}

} // namespace

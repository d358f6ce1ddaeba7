// The kingdom-object base: the hooks between objects and their lifetime, the
// automatic-attack switch as the object core asks it, the class bonus on a
// hit (flat and per cent, negative values, the clamp to 16 bits, classes
// outside the table, dead attackers), the under-attack notice, the reaction to
// hostile attackers and converters, the attack program of buildings, plain
// units and units of computer players, and the save record.
#include "game/units/KingdomObject.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SmallTables.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/platform/gamedata/DefLookups.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <new>
#include <vector>

namespace {

// Kinds (and class ids) with entries in the starter content's bonus table:
// a euro knight adds 20 against a catapult, a pikeman 50 % against a knight,
// a catapult 100 % against a castle.
constexpr std::uint16_t kPikeman = 7;
constexpr std::uint16_t kKnight = 8;
constexpr std::uint16_t kCatapult = 19;
constexpr std::uint16_t kCastle = 44;
// A unit and a building whose classes lie outside the bonus table.
constexpr std::uint16_t kCow = 110;
constexpr std::uint16_t kDummy = 133;

constexpr std::uint16_t kMagic = 3; // damage past the armour
constexpr std::uint32_t kAggressive = 0x10000;
constexpr std::uint32_t kOrderedByPlayer = 0x10000000;

class CTestKingdomObject : public CWKingdomObject {
public:
    explicit CTestKingdomObject(std::uint32_t flags) { SetFlags(flags); }
};

class KingdomObjectTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        for (std::uint16_t kind : {kPikeman, kKnight, kCatapult, kCow})
            units.classes[kind] = [] {
                return new (std::nothrow) CTestKingdomObject(kObjUnit | kObjSelectable);
            };
        for (std::uint16_t kind : {kCastle, kDummy})
            buildings.classes[kind] = [] {
                return new (std::nothrow) CTestKingdomObject(kObjBuilding | kObjSelectable);
            };
        SetDiplomacy(1, 2, kDiploEnemy);
        SetDiplomacy(2, 1, kDiploEnemy);
    }
    void TearDown() override {
        for (const TCellBackup& backup : bonusBackups)
            *backup.value = backup.saved;
        DeleteAllObjects();
        DoneProgramTables();
        CObjectWorldTest::TearDown();
    }

    CWKingdomObject* Make(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom,
                          std::uint8_t race = 1) {
        tagObjCreateData record = MakeRecord(kind, x, y, kingdom, race);
        CWVisualObject* object = CreateObject(kind, &record, kCreateScenarioObject);
        EXPECT_NE(object, nullptr) << kind;
        return static_cast<CWKingdomObject*>(object);
    }
    // A target that takes exactly the damage it is handed: its own race part
    // with full factors, no defence, the given health.
    // Each one stands on a cell of its own in the lower half of the map.
    CWKingdomObject* Target(std::uint16_t kind, std::uint8_t kingdom = 1, std::uint16_t health = 60000) {
        nextTargetX = static_cast<std::int16_t>(nextTargetX + 5);
        CWKingdomObject* object =
            Make(kind, nextTargetX % 60, static_cast<std::int16_t>(30 + nextTargetX / 60 * 6), kingdom);
        OwnRacePart(object);
        for (auto& factor : object->raceDef->damage) {
            factor[0] = 100;
            factor[1] = 0;
        }
        object->defence = 0;
        object->health = object->maxHealth = health;
        return object;
    }
    // Gives the object a copy of its race part that the test may change.
    void OwnRacePart(CWKingdomObject* object) {
        ASSERT_NE(object->raceDef, nullptr);
        races.push_back(*object->raceDef);
        object->raceDef = &races.back();
    }
    // The health that magic damage of `amount` by `attacker` takes.
    static std::uint32_t HealthLost(CWKingdomObject* target, std::uint16_t amount, TObjectHandle attacker) {
        const std::uint16_t before = target->health;
        target->TakeDamage(kMagic, amount, attacker);
        return static_cast<std::uint32_t>(before - target->health);
    }
    // Sets the value of a bonus cell (euro against euro) for this test.
    void SetBonus(std::uint16_t attacker, std::uint16_t target, std::int16_t value) {
        TBonusCell* cell =
            GetBonusCell(static_cast<std::int16_t>(attacker), static_cast<std::int16_t>(target));
        ASSERT_NE(cell, nullptr);
        bonusBackups.push_back({&cell->value[0], cell->value[0]});
        cell->value[0] = value;
    }

    struct TCellBackup {
        std::int16_t* value;
        std::int16_t saved;
    };
    std::vector<TCellBackup> bonusBackups;
    std::deque<tagRaceDef> races;
    std::int16_t nextTargetX = 0;
};

std::uint32_t ListCount(const ObjList* list) {
    return list ? list->GetCount() : 0;
}

// ---- Hooks ----

TEST_F(KingdomObjectTest, HookToTwiceChangesNothingAndTheFrontIsThePrimaryObject) {
    CWKingdomObject* guard = Make(kKnight, 5, 5, 1);
    CWKingdomObject* first = Make(kPikeman, 6, 5, 1);
    CWKingdomObject* second = Make(kPikeman, 7, 5, 1);
    EXPECT_EQ(guard->GetFirstHookedTo(), nullptr);
    EXPECT_EQ(guard->HookTo(first), 0u);
    EXPECT_NE(guard->HookTo(first), 0u);
    EXPECT_EQ(ListCount(guard->hookedTo), 1u);
    EXPECT_EQ(guard->GetFirstHookedTo(), first);
    EXPECT_EQ(guard->HookTo(second), 0u);
    EXPECT_EQ(ListCount(guard->hookedTo), 2u);
    EXPECT_EQ(guard->GetFirstHookedTo(), second);
    EXPECT_NE(guard->HookTo(first), 0u);
    EXPECT_NE(guard->HookTo(nullptr), 0u);
    EXPECT_EQ(ListCount(guard->hookedTo), 2u);
    EXPECT_EQ(guard->hookedBy, nullptr);
}

TEST_F(KingdomObjectTest, TheLastRemovalDeletesEitherList) {
    CWKingdomObject* a = Make(kKnight, 5, 5, 1);
    CWKingdomObject* b = Make(kPikeman, 6, 5, 1);
    CWKingdomObject* c = Make(kPikeman, 7, 5, 1);
    a->HookTo(b);
    a->HookTo(c);
    a->UnhookFrom(c);
    EXPECT_EQ(a->GetFirstHookedTo(), b);
    a->UnhookFrom(b);
    EXPECT_EQ(a->hookedTo, nullptr);
    EXPECT_EQ(a->GetFirstHookedTo(), nullptr);
    a->UnhookFrom(b); // without a list: nothing

    a->AddHookedBy(b);
    a->AddHookedBy(c);
    EXPECT_EQ(ListCount(a->hookedBy), 2u);
    a->RemoveHookedBy(b);
    ASSERT_NE(a->hookedBy, nullptr);
    a->RemoveHookedBy(c);
    EXPECT_EQ(a->hookedBy, nullptr);
    a->AddHookedBy(nullptr);
    EXPECT_EQ(a->hookedBy, nullptr);
}

TEST_F(KingdomObjectTest, DeadHandlesAreSkippedAndDoNotKeepAListAlive) {
    CWKingdomObject* a = Make(kKnight, 5, 5, 1);
    CWKingdomObject* b = Make(kPikeman, 6, 5, 1);
    CWKingdomObject* c = Make(kPikeman, 7, 5, 1);
    // One-sided hooks: the dead objects' nodes stay in a's lists.
    a->HookTo(b);
    a->HookTo(c);
    a->AddHookedBy(b);
    a->AddHookedBy(c);
    DestroyObject(c);
    EXPECT_EQ(a->GetFirstHookedTo(), b);
    EXPECT_EQ(ListCount(a->hookedTo), 2u);
    // Taking out the last live object deletes the list with its dead node.
    a->UnhookFrom(b);
    EXPECT_EQ(a->hookedTo, nullptr);
    a->RemoveHookedBy(b);
    EXPECT_EQ(a->hookedBy, nullptr);

    // A hooked object that died is passed over by UnhookAll and
    // ReleaseHookedBy.
    CWKingdomObject* d = Make(kPikeman, 8, 5, 1);
    a->HookTo(b);
    a->HookTo(d);
    b->AddHookedBy(a);
    a->AddHookedBy(d);
    d->HookTo(a);
    DestroyObject(d);
    a->SetHookValue(7);
    a->UnhookAll();
    a->ReleaseHookedBy();
    EXPECT_EQ(a->hookedTo, nullptr);
    EXPECT_EQ(a->hookedBy, nullptr);
    EXPECT_EQ(b->hookedBy, nullptr);
    EXPECT_EQ(a->hookValue, 0);
}

TEST_F(KingdomObjectTest, HookPairsComeUndoneFromEitherSide) {
    CWKingdomObject* guarded = Make(kKnight, 5, 5, 1);
    CWKingdomObject* guard1 = Make(kPikeman, 6, 5, 1);
    CWKingdomObject* guard2 = Make(kPikeman, 7, 5, 1);
    auto pair = [&](CWKingdomObject* guard) {
        guarded->AddHookedBy(guard);
        guard->HookTo(guarded);
        guard->SetHookValue(3);
    };
    pair(guard1);
    pair(guard2);
    EXPECT_EQ(ListCount(guarded->hookedBy), 2u);

    // The guard lets go: its pair is gone from both sides.
    guard1->UnhookAll();
    EXPECT_EQ(guard1->hookedTo, nullptr);
    EXPECT_EQ(guard1->hookValue, 0);
    EXPECT_EQ(ListCount(guarded->hookedBy), 1u);
    EXPECT_EQ(guard2->GetFirstHookedTo(), guarded);

    // The guarded object lets go of all its guards.
    pair(guard1);
    guarded->ReleaseHookedBy();
    EXPECT_EQ(guarded->hookedBy, nullptr);
    EXPECT_EQ(guard1->hookedTo, nullptr);
    EXPECT_EQ(guard2->hookedTo, nullptr);
    EXPECT_EQ(guard2->hookValue, 3); // only UnhookAll clears it
}

TEST_F(KingdomObjectTest, NewOrdersAndTheEndOfAnObjectReleaseItsHooks) {
    CWKingdomObject* guarded = Make(kKnight, 5, 5, 1);
    CWKingdomObject* guard = Make(kPikeman, 6, 5, 1);
    guarded->AddHookedBy(guard);
    guard->HookTo(guarded);
    guard->SetHookValue(9);
    // An order hooks the object for that order only.
    guard->GiveOrder(0, 0, kProgMove);
    EXPECT_EQ(guard->hookedTo, nullptr);
    EXPECT_EQ(guard->hookValue, 0);
    EXPECT_EQ(guarded->hookedBy, nullptr);

    // The guarded object goes: its guards let go of it.
    guarded->AddHookedBy(guard);
    guard->HookTo(guarded);
    DestroyObject(guarded);
    EXPECT_EQ(guard->hookedTo, nullptr);
    // The guard goes: what it guarded forgets it.
    CWKingdomObject* other = Make(kKnight, 8, 5, 1);
    other->AddHookedBy(guard);
    guard->HookTo(other);
    DestroyObject(guard);
    EXPECT_EQ(other->hookedBy, nullptr);
}

// ---- Automatic attack and target filter ----

TEST_F(KingdomObjectTest, TheObjectCoreReachesTheAttackSwitchAndTheFilter) {
    CWKingdomObject* unit = Make(kKnight, 5, 5, 1);
    CWKingdomObject* target = Make(kPikeman, 40, 40, 2);
    EXPECT_EQ(unit->GetAutoAttack(), 1u);
    // Out of range, a target may be attacked only by an object that engages
    // on its own.
    EXPECT_TRUE(unit->CanAttack(target, 1));
    unit->SetAutoAttack(0);
    EXPECT_EQ(unit->autoAttack, 0u);
    EXPECT_FALSE(unit->CanAttack(target, 1));
    EXPECT_TRUE(unit->CanAttack(target, 0));

    // Every new program resets the filter.
    unit->SetAttackTypeFilter(kPikeman);
    EXPECT_EQ(unit->attackTypeFilter, kPikeman);
    unit->SetProgram(MakeIdleProgram(), kProgramPriorityIdle);
    EXPECT_EQ(unit->attackTypeFilter, 0);
}

// ---- Damage bonus ----

TEST_F(KingdomObjectTest, TheClassBonusAddsItsValueOrItsPercentage) {
    struct TCase {
        const char* label;
        std::uint16_t attackerKind, targetKind;
        std::uint8_t attackerRace;
        std::uint16_t amount;
        std::uint32_t lost;
    } cases[] = {
        {"flat value on a small hit", kKnight, kCatapult, 1, 1, 21},
        {"flat value of the euro row only", kKnight, kCatapult, 2, 1, 1},
        {"per cent", kPikeman, kKnight, 1, 10, 15},
        {"per cent truncated", kPikeman, kKnight, 1, 3, 4},
        {"against a building", kCatapult, kCastle, 1, 10, 20},
        {"no cell for the pair", kKnight, kPikeman, 1, 10, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        CWKingdomObject* attacker = Make(c.attackerKind, 5, 5, 2, c.attackerRace);
        CWKingdomObject* target = Target(c.targetKind);
        EXPECT_EQ(HealthLost(target, c.amount, attacker->GetHandle()), c.lost);
        DestroyObject(attacker);
        DestroyObject(target);
    }
}

TEST_F(KingdomObjectTest, NegativeAndLargeBonusesStayWithinTheDamageRange) {
    CWKingdomObject* knight = Make(kKnight, 5, 5, 2);
    CWKingdomObject* pikeman = Make(kPikeman, 6, 5, 2);
    CWKingdomObject* catapult = Make(kCatapult, 7, 5, 2);
    struct TCase {
        const char* label;
        CWKingdomObject* attacker;
        std::uint16_t targetKind;
        std::int16_t value;
        std::uint16_t amount;
        std::uint16_t health;
        std::uint32_t lost;
    } cases[] = {
        {"negative value", knight, kCatapult, -5, 10, 60000, 5},
        {"negative per cent", pikeman, kKnight, -50, 10, 60000, 5},
        {"negative per cent truncated toward zero", pikeman, kKnight, -50, 3, 60000, 2},
        // Below zero the hit is 0: the root takes nothing.
        {"below zero", knight, kCatapult, -30000, 10, 60000, 0},
        {"per cent below zero", pikeman, kKnight, -300, 10, 60000, 0},
        // Above the 16-bit range the hit is 65535, not what is left of it.
        {"above the range", catapult, kCastle, 32767, 1000, 65535, 65535},
        {"flat above the range", knight, kCatapult, 32767, 40000, 65535, 65535},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetBonus(c.attacker->GetClassId(), c.targetKind, c.value);
        CWKingdomObject* target = Target(c.targetKind, 1, c.health);
        EXPECT_EQ(HealthLost(target, c.amount, c.attacker->GetHandle()), c.lost);
        DestroyObject(target);
    }
}

TEST_F(KingdomObjectTest, AttackersOutsideTheTableOrGoneGetNoBonusAndDrawNoReaction) {
    // A bonus for the cow's row exists, but its class lies outside the
    // table's columns: it is not used.
    SetBonus(kCow, kKnight, 50);
    CWKingdomObject* cow = Make(kCow, 5, 5, 2);
    CWKingdomObject* target = Target(kKnight);
    EXPECT_EQ(HealthLost(target, 10, cow->GetHandle()), 10u);
    EXPECT_TRUE(ai.reactions.empty());

    // An attacker that is gone.
    CWKingdomObject* knight = Make(kKnight, 6, 5, 2);
    const TObjectHandle gone = knight->GetHandle();
    DestroyObject(knight);
    CWKingdomObject* catapult = Target(kCatapult);
    EXPECT_EQ(HealthLost(catapult, 1, gone), 1u);
    EXPECT_EQ(HealthLost(catapult, 1, 0), 1u);
    EXPECT_TRUE(ai.reactions.empty());

    // A target whose class lies outside the table takes the plain damage.
    CWKingdomObject* dummy = Target(kDummy);
    CWKingdomObject* knight2 = Make(kKnight, 7, 5, 2);
    EXPECT_EQ(HealthLost(dummy, 10, knight2->GetHandle()), 10u);
}

// ---- Notice and reaction ----

TEST_F(KingdomObjectTest, TheUnderAttackNoticeIsForTheLocalPlayersObjectsButNotTheDummy) {
    CWKingdomObject* attacker = Make(kKnight, 5, 5, 2);
    CWKingdomObject* own = Target(kPikeman, 1);
    own->width = 3;
    own->length = 2;
    own->TakeDamage(kMagic, 1, attacker->GetHandle());
    const std::vector<CFakeView::TEvent> expected = {
        {kNoticeUnderAttack, static_cast<std::int16_t>(own->tileX + 1),
         static_cast<std::int16_t>(own->tileY + 1), own->GetHandle()}};
    EXPECT_EQ(view.events, expected);

    view.events.clear();
    Target(kPikeman, 2)->TakeDamage(kMagic, 1, 0);
    Target(kDummy, 1)->TakeDamage(kMagic, 1, attacker->GetHandle());
    EXPECT_TRUE(view.events.empty());

    // The resistance gives the notice to every object of the local player.
    CWKingdomObject* dummy = Target(kDummy, 1);
    dummy->capturePoints = 100;
    dummy->ReduceCapturePoints(1, nullptr);
    EXPECT_EQ(view.events.size(), 1u);
}

TEST_F(KingdomObjectTest, AHostileAttackerIsConsideredWhileTheObjectLivesAndAlwaysAlarmsItsSurroundings) {
    using TReaction = CFakeAi::TReaction;
    CWKingdomObject* enemy = Make(kKnight, 5, 5, 2);
    CWKingdomObject* friendly = Make(kKnight, 6, 5, 1);
    CWKingdomObject* target = Target(kPikeman, 1, 100);

    target->TakeDamage(kMagic, 10, enemy->GetHandle());
    EXPECT_EQ(ai.reactions, (std::vector<TReaction>{{false, target, enemy}, {true, target, enemy}}));

    // No reaction to a friend.
    ai.reactions.clear();
    target->TakeDamage(kMagic, 10, friendly->GetHandle());
    EXPECT_TRUE(ai.reactions.empty());

    // A held object never reacts.
    target->SetFlags(kObjInside);
    target->TakeDamage(kMagic, 10, enemy->GetHandle());
    EXPECT_TRUE(ai.reactions.empty());
    target->ClearFlags(kObjInside);

    // A killing hit: the object does not turn on the attacker, but its
    // surroundings are alarmed.
    target->TakeDamage(kMagic, 1000, enemy->GetHandle());
    EXPECT_EQ(target->health, 0);
    EXPECT_EQ(ai.reactions, (std::vector<TReaction>{{true, target, enemy}}));
}

TEST_F(KingdomObjectTest, AnObjectDestroyedByTheHitDoesNotReact) {
    CWKingdomObject* enemy = Make(kKnight, 5, 5, 2);
    CWKingdomObject* target = Target(kPikeman, 1, 10);
    const TObjectHandle handle = target->GetHandle();
    // Killed inside a holder, an object is destroyed at once.
    target->SetFlags(kObjInside);
    EXPECT_EQ(target->TakeDamage(kMagic, 50, enemy->GetHandle()), 0u);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    EXPECT_TRUE(ai.reactions.empty());
}

TEST_F(KingdomObjectTest, AConverterIsTreatedAsAnAttacker) {
    using TReaction = CFakeAi::TReaction;
    CWKingdomObject* converter = Make(kKnight, 5, 5, 2);
    CWKingdomObject* target = Target(kCastle, 1);
    target->capturePoints = 10;
    EXPECT_EQ(target->ReduceCapturePoints(3, converter), 1u);
    EXPECT_EQ(target->capturePoints, 7);
    EXPECT_EQ(ai.reactions, (std::vector<TReaction>{{false, target, converter}, {true, target, converter}}));

    // Converted: the object is the converter's now, and has no enemy in it.
    ai.reactions.clear();
    EXPECT_EQ(target->ReduceCapturePoints(20, converter), 0u);
    EXPECT_EQ(target->kingdom, 2);
    EXPECT_TRUE(ai.reactions.empty());

    // Objects flagged as held never react.
    CWKingdomObject* held = Target(kCastle, 1);
    held->capturePoints = 10;
    held->SetFlags(kObjInside);
    held->ReduceCapturePoints(3, converter);
    EXPECT_TRUE(ai.reactions.empty());
}

// ---- Attack program ----

TEST_F(KingdomObjectTest, ABuildingAttacksFromWhereItStands) {
    ai.managerExists = true;
    ai.computerPlayers = {1};
    CWKingdomObject* castle = Make(kCastle, 10, 10, 1);
    CWKingdomObject* enemy = Make(kKnight, 20, 20, 2);
    TProgram* program = castle->MakeAttackProgram(enemy);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->Kind(), kProgAttack);
    EXPECT_EQ(program->Count(), 5);
    EXPECT_EQ(program->Cmd(1)->Id(), kCmdAttack);
    EXPECT_EQ(program->Cmd(1)->Handle(), enemy->GetHandle());
    EXPECT_EQ(program->Cmd(4)->A(), 0u);
    EXPECT_TRUE(ai.attackProgramRequests.empty());
    FreeObjectProgram(&program);
}

TEST_F(KingdomObjectTest, APlainUnitApproachesToItsRangeAndPursuesOnlyForAComputerPlayer) {
    CWKingdomObject* enemy = Make(kKnight, 20, 20, 2);
    CWKingdomObject* unit = Make(kPikeman, 10, 10, 1);
    OwnRacePart(unit);
    unit->raceDef->range = 4;
    struct TCase {
        const char* label;
        bool manager;
        bool computerPlayer;
        std::uint32_t flags;
        std::uint16_t afterUnhook; // 11 pursues the target, 4 looks for another enemy
    } cases[] = {
        {"human player", true, false, 0, 4},
        {"no AI manager", false, true, 0, 4},
        {"computer player", true, true, 0, 11},
        {"aggressive unit of a computer player", true, true, kAggressive, 4},
        {"unit ordered by a player", true, true, kOrderedByPlayer, 4},
        {"unit kept from computer players", true, true, 0x08000000, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        ai.managerExists = c.manager;
        ai.computerPlayers.clear();
        if (c.computerPlayer)
            ai.computerPlayers.insert(1);
        unit->SetFlags(c.flags);
        TProgram* program = unit->MakeAttackProgram(enemy);
        unit->ClearFlags(c.flags);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->Kind(), kProgAttack);
        EXPECT_EQ(program->Count(), 14);
        EXPECT_EQ(program->Cmd(1)->Id(), kCmdMove);
        EXPECT_EQ(program->Cmd(1)->Handle(), enemy->GetHandle());
        EXPECT_EQ(program->Cmd(1)->A(), 4u);
        EXPECT_EQ(program->Cmd(9)->Id(), kCmdAttackUnhook);
        EXPECT_EQ(program->Cmd(9)->Next1(), c.afterUnhook);
        EXPECT_EQ(program->Cmd(10)->A(), 0u); // any class
        FreeObjectProgram(&program);
    }
}

TEST_F(KingdomObjectTest, AComputerPlayersUnitTakesItsPlayersProgram) {
    ai.managerExists = true;
    ai.computerPlayers = {2};
    CWKingdomObject* unit = Make(kKnight, 10, 10, 2);
    CWKingdomObject* enemy = Make(kPikeman, 20, 20, 1);
    TProgram* own = MakeIdleProgram();
    ai.computerAttackProgram = [&](std::uint8_t, CWVisualObject&, CWVisualObject*) { return own; };
    TProgram* program = unit->MakeAttackProgram(enemy);
    EXPECT_EQ(program, own);
    ASSERT_EQ(ai.attackProgramRequests.size(), 1u);
    EXPECT_EQ(ai.attackProgramRequests[0].kingdom, 2);
    EXPECT_EQ(ai.attackProgramRequests[0].unit, unit);
    EXPECT_EQ(ai.attackProgramRequests[0].target, enemy);
    FreeObjectProgram(&program);

    // Without a program of the player's own the unit makes its attack,
    // pursuing the target.
    ai.computerAttackProgram = nullptr;
    program = unit->MakeAttackProgram(enemy);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->Count(), 14);
    EXPECT_EQ(program->Cmd(9)->Next1(), 11);
    FreeObjectProgram(&program);
    EXPECT_EQ(unit->MakeAttackProgram(nullptr), nullptr);
}

// ---- Save record ----

constexpr std::size_t kRootRecordSize = 162;
constexpr std::size_t kRecordSize = kRootRecordSize + 20;

class KingdomObjectSaveTest : public KingdomObjectTest {
protected:
    std::vector<std::uint8_t> SaveObject(CWVisualObject* object) {
        return SaveBytes([&](CSaveWriter& w) {
            const CTimedObject* timed = object;
            WriteSaveU32(w, w.AddSaveChunk(timed, kSaveTypeGameObject));
            return true;
        });
    }
    // The first object chunk of such a save (the saved object's own) and
    // where it lies.
    static std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& bytes,
                                            std::size_t* at = nullptr) {
        std::size_t offset = 0, size = 0;
        EXPECT_TRUE(FindTestSaveChunk(bytes, kSaveTypeGameObject, 0, &offset, &size));
        if (at)
            *at = offset;
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    // The save type of the chunk with that id in the save's directory.
    static std::uint16_t TypeOfId(const std::vector<std::uint8_t>& bytes, std::uint32_t id) {
        const std::uint32_t count = LoadLE32(bytes.data());
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* record = bytes.data() + kTestSaveHeaderSize + i * kTestSaveRecordSize;
            if (LoadLE32(record) == id)
                return LoadLE16(record + 4);
        }
        return 0;
    }
    static CWKingdomObject* Restore(CTestSaveLoad& load) {
        return static_cast<CWKingdomObject*>(static_cast<CTimedObject*>(load.Modules().GetSavedObject(1)));
    }
};

TEST_F(KingdomObjectSaveTest, TheRecordAddsTheListsAndFieldsBehindTheRootsAndComesBack) {
    CWKingdomObject* a = Make(kKnight, 10, 12, 1);
    CWKingdomObject* guarded = Make(kCatapult, 11, 12, 1);
    CWKingdomObject* guard = Make(kPikeman, 9, 12, 1);
    guarded->AddHookedBy(a);
    a->HookTo(guarded);
    a->AddHookedBy(guard);
    guard->HookTo(a);
    a->hookValue = 0x1234;
    a->attackTypeFilter = 0x0042;
    a->extraValue = 0xDEADBEEF;
    a->autoAttack = 0;
    const TObjectHandle handles[3] = {a->GetHandle(), guarded->GetHandle(), guard->GetHandle()};

    const std::vector<std::uint8_t> bytes = SaveObject(a);
    const std::vector<std::uint8_t> record = Record(bytes);
    ASSERT_EQ(record.size(), kRecordSize);
    const std::uint8_t* own = record.data() + kRootRecordSize;
    const std::uint32_t byId = LoadLE32(own);
    const std::uint32_t toId = LoadLE32(own + 4);
    EXPECT_NE(byId, 0u);
    EXPECT_NE(toId, 0u);
    EXPECT_NE(byId, toId);
    EXPECT_EQ(TypeOfId(bytes, byId), kSaveTypeObjList);
    EXPECT_EQ(TypeOfId(bytes, toId), kSaveTypeObjList);
    EXPECT_EQ(LoadLE16(own + 8), 0x1234);
    EXPECT_EQ(LoadLE16(own + 10), 0x0042);
    EXPECT_EQ(LoadLE32(own + 12), 0xDEADBEEFu);
    EXPECT_EQ(LoadLE32(own + 16), 0u);

    // Loaded into a world where all three are gone.
    for (CWKingdomObject* object : {a, guarded, guard})
        DestroyObject(object);
    CTestSaveLoad load(bytes);
    CWKingdomObject* restored = Restore(load);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(GetObjectByHandle(handles[0]), restored);
    EXPECT_EQ(restored->hookValue, 0x1234);
    EXPECT_EQ(restored->attackTypeFilter, 0x0042);
    EXPECT_EQ(restored->extraValue, 0xDEADBEEFu);
    EXPECT_EQ(restored->autoAttack, 0u);
    auto* newGuarded = static_cast<CWKingdomObject*>(GetObjectByHandle(handles[1]));
    auto* newGuard = static_cast<CWKingdomObject*>(GetObjectByHandle(handles[2]));
    ASSERT_TRUE(newGuarded && newGuard);
    EXPECT_EQ(restored->GetFirstHookedTo(), newGuarded);
    ASSERT_NE(restored->hookedBy, nullptr);
    ObjList::TNode* iterator = nullptr;
    EXPECT_EQ(restored->hookedBy->First(iterator), newGuard);
    EXPECT_EQ(newGuard->GetFirstHookedTo(), restored);
    ASSERT_NE(newGuarded->hookedBy, nullptr);
    EXPECT_TRUE(newGuarded->hookedBy->ContainsHandle(handles[0], 0));
    EXPECT_EQ(Record(SaveObject(restored)), record);

    // The pairs work as before: the restored object lets go of everything.
    DestroyObject(restored);
    EXPECT_EQ(newGuarded->hookedBy, nullptr);
    EXPECT_EQ(newGuard->hookedTo, nullptr);
}

TEST_F(KingdomObjectSaveTest, AnObjectWithoutHooksSavesNoLists) {
    CWKingdomObject* a = Make(kKnight, 10, 12, 1);
    const std::vector<std::uint8_t> bytes = SaveObject(a);
    const std::vector<std::uint8_t> record = Record(bytes);
    ASSERT_EQ(record.size(), kRecordSize);
    const std::uint8_t* own = record.data() + kRootRecordSize;
    EXPECT_EQ(LoadLE32(own), 0u);
    EXPECT_EQ(LoadLE32(own + 4), 0u);
    EXPECT_EQ(LoadLE32(own + 16), 1u);
    DestroyObject(a);
    CTestSaveLoad load(bytes);
    CWKingdomObject* restored = Restore(load);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->hookedBy, nullptr);
    EXPECT_EQ(restored->hookedTo, nullptr);
    EXPECT_EQ(restored->autoAttack, 1u);
}

TEST_F(KingdomObjectSaveTest, ABadRecordIsRefusedAndLeavesTheWorldClean) {
    CWKingdomObject* a = Make(kKnight, 10, 12, 1);
    CWKingdomObject* guarded = Make(kCatapult, 11, 12, 1);
    CWKingdomObject* guard = Make(kPikeman, 9, 12, 1);
    guarded->AddHookedBy(a);
    a->HookTo(guarded);
    a->AddHookedBy(guard);
    guard->HookTo(a);
    const TObjectHandle handles[3] = {a->GetHandle(), guarded->GetHandle(), guard->GetHandle()};
    const std::vector<std::uint8_t> good = SaveObject(a);
    std::size_t offset = 0;
    const std::vector<std::uint8_t> record = Record(good, &offset);
    const std::size_t own = offset + kRootRecordSize;
    const std::uint32_t toId = LoadLE32(record.data() + kRootRecordSize + 4);
    for (CWKingdomObject* object : {a, guarded, guard})
        DestroyObject(object);

    auto patched = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = good;
        StoreLE32(bytes.data() + at, value);
        return bytes;
    };
    // The object's chunk cut short within its own fields.
    std::vector<std::uint8_t> cut = good;
    const std::uint32_t count = LoadLE32(cut.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* entry = cut.data() + kTestSaveHeaderSize + i * kTestSaveRecordSize;
        if (LoadLE32(entry) == 1)
            StoreLE32(entry + 6, static_cast<std::uint32_t>(kRootRecordSize + 10));
    }
    struct TCase {
        const char* label;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a list id naming a game object", patched(own, 1)},
        {"a list id naming nothing", patched(own + 4, 0x7777)},
        {"the same list twice", patched(own, toId)},
        {"cut short", cut},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        {
            CTestSaveLoad load(c.bytes);
            ASSERT_TRUE(load.IsOpen());
            EXPECT_EQ(Restore(load), nullptr);
        }
        EXPECT_EQ(GetObjectByHandle(handles[0]), nullptr);
        for (const CWVisualObject* o = GetMapBlockOfCell(10, 12)->head; o; o = o->blockNext)
            EXPECT_EQ(GetObjectByHandle(o->GetHandle()), o);
        // What the lists restored before the refusal stays in the world; it
        // is taken away before the next case.
        for (TObjectHandle handle : {handles[1], handles[2]})
            DestroyObject(GetObjectByHandle(handle));
    }
}

} // namespace

// The root object's damage, healing, death and capture: the armour formula
// (large amounts included), damage kind 3, the race part's factors, the share
// passed to the objects inside, invulnerability, the kill with its score and
// Die program, a kill inside a holder, DestroySelf and the killer's
// experience, the maximum health and the capture points.
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/MapCells.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace {

constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kCastleKind = 44;
constexpr std::uint32_t kInvulnerable = 1u << 14;

class VisualObjectDamageTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        // Ground, for the objects put out of a holder.
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                GetMapCell(x, y)->word |= 1u << kCellLayerShift;
    }
    void TearDown() override {
        DeleteAllObjects();
        DoneProgramTables();
        CObjectWorldTest::TearDown();
    }

    // An object with its own copy of its race part, so that a test may set
    // the damage factors, and the given health.
    CWVisualObject* Target(std::uint16_t kind, std::uint16_t health, std::uint16_t maxHealth = 0xFFFF,
                           std::uint8_t kingdom = 1) {
        CWVisualObject* object = Create(kind, 10, 10, kingdom);
        EXPECT_TRUE(object && object->raceDef);
        races.push_back(*object->raceDef);
        object->raceDef = &races.back();
        SetFactors(*object, 100, 0);
        object->health = health;
        object->maxHealth = maxHealth;
        object->defence = 0;
        object->level = 0;
        return object;
    }
    static void SetFactors(CWVisualObject& object, std::uint8_t own, std::uint8_t passed) {
        for (auto& factor : object.raceDef->damage) {
            factor[0] = own;
            factor[1] = passed;
        }
    }

    std::deque<tagRaceDef> races; // stays in place as it grows
};

TEST_F(VisualObjectDamageTest, DamageGoesThroughTheArmourAndTheFactors) {
    struct TCase {
        std::uint16_t kind, amount, defence, level;
        std::uint8_t own;
        std::uint16_t health;
        std::uint16_t healthAfter;
        std::uint32_t result;
    };
    const TCase cases[] = {
        {0, 10, 10, 0, 100, 100, 95, 1},           // 10 * 10 / 20
        {0, 1, 500, 0, 100, 100, 99, 1},           // always at least 1
        {0, 2, 500, 0, 100, 100, 99, 1},           // 4 / 502 = 0 becomes 1
        {0, 6, 4, 3, 100, 100, 97, 1},             // defence 4 + (3 + 1) / 2 = 6: 36 / 12
        {3, 10, 10, 0, 100, 100, 90, 1},           // kind 3 ignores the armour
        {1, 40, 0, 0, 50, 100, 80, 1},             // half of it
        {5, 40, 0, 0, 0, 100, 100, 1},             // own share 0: no loss
        {0, 60000, 0, 0, 100, 65000, 5000, 1},     // 60000² fits in 32 unsigned bits
        {0, 50000, 10, 0, 100, 65000, 15010, 1},   // 50000² / 50010 = 49990
        {0, 65535, 65535, 0, 100, 40000, 7233, 1}, // 65535² / 131070 = 32767
        {2, 65535, 0, 0, 100, 65535, 0, 0},        // all of it: killed
        {7, 10, 10, 0, 100, 5, 0, 0},              // 5 of 5: killed
        {8, 10, 0, 0, 100, 100, 100, 0},           // no such kind: nothing
        {0, 0, 0, 0, 100, 100, 100, 0},            // nothing to take
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " amount " << c.amount);
        CWVisualObject* object = Target(kUnitKind, c.health);
        SetFactors(*object, c.own, 0);
        object->defence = c.defence;
        object->level = c.level;
        EXPECT_EQ(object->TakeDamage(c.kind, c.amount, 0), c.result);
        EXPECT_EQ(object->health, c.healthAfter);
        DestroyObject(object);
    }
}

TEST_F(VisualObjectDamageTest, InvulnerableOrDyingObjectsTakeNoDamageAndInvulnerableOnesNoHealing) {
    CWVisualObject* object = Target(kUnitKind, 50, 100);
    object->spellEffects = kInvulnerable;
    EXPECT_EQ(object->TakeDamage(3, 40, 0), 0u);
    EXPECT_EQ(object->Heal(10), 0u);
    EXPECT_EQ(object->health, 50);

    object->spellEffects = 0;
    object->SetFlags(kObjDying);
    EXPECT_EQ(object->TakeDamage(3, 40, 0), 0u);
    EXPECT_EQ(object->health, 50);
}

TEST_F(VisualObjectDamageTest, HealingStopsAtTheMaximum) {
    struct TCase {
        std::uint16_t health, maxHealth, amount;
        std::uint16_t healthAfter;
        std::uint32_t result;
    };
    const TCase cases[] = {
        {50, 100, 30, 80, 1},  {90, 100, 30, 100, 0},          {99, 100, 1, 100, 0},
        {100, 100, 5, 100, 0}, {65000, 65535, 1000, 65535, 0}, // no wrap past 16 bits
        {0, 10, 0, 0, 1},
    };
    CWVisualObject* object = Target(kUnitKind, 1);
    for (const TCase& c : cases) {
        object->health = c.health;
        object->maxHealth = c.maxHealth;
        EXPECT_EQ(object->Heal(c.amount), c.result) << c.health << "+" << c.amount;
        EXPECT_EQ(object->health, c.healthAfter) << c.health << "+" << c.amount;
    }
}

TEST_F(VisualObjectDamageTest, AKillQueuesTheDieProgramAndScoresForTheKiller) {
    struct TCase {
        std::uint16_t kind;
        bool withAttacker;
        std::uint32_t reason; // 0: no score
    };
    const TCase cases[] = {{kCastleKind, true, 1}, {kUnitKind, true, 2}, {kUnitKind, false, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        session.scores.clear();
        CWVisualObject* killer = Create(kUnitKind, 30, 30, 2);
        CWVisualObject* victim = Target(c.kind, 20);
        const std::uint32_t waiting = GetDeferredProgramCount();
        EXPECT_EQ(victim->TakeDamage(3, 25, c.withAttacker ? killer->GetHandle() : 0), 0u);
        EXPECT_EQ(victim->health, 0);
        EXPECT_TRUE(victim->GetFlags() & kObjDying);
        EXPECT_EQ(GetDeferredProgramCount(), waiting + 1);
        EXPECT_NE(Manager().FindThread(victim, kMsgDeferredProgram), nullptr);
        if (c.reason != 0) {
            ASSERT_EQ(session.scores.size(), 1u);
            EXPECT_EQ(session.scores[0].kingdom, 2);
            EXPECT_EQ(session.scores[0].reason, c.reason);
            EXPECT_EQ(session.scores[0].amount, 0);
        } else {
            EXPECT_TRUE(session.scores.empty());
        }
        // Dying: further damage does nothing.
        EXPECT_EQ(victim->TakeDamage(3, 25, killer->GetHandle()), 0u);
        EXPECT_EQ(session.scores.size(), c.reason != 0 ? 1u : 0u);
    }
}

TEST_F(VisualObjectDamageTest, AHolderPassesAShareToWhatItHolds) {
    ai.managerExists = true;
    CWVisualObject* holder = Target(kCastleKind, 500);
    ASSERT_NE(holder->containedObjects, nullptr);
    std::vector<CWVisualObject*> inside;
    for (std::uint16_t health : {30, 8, 30}) {
        CWVisualObject* unit = Target(kUnitKind, health);
        unit->tileX = static_cast<std::int16_t>(2 + inside.size());
        ASSERT_EQ(holder->TakeInside(unit), 1u);
        inside.push_back(unit);
    }
    const TObjectHandle frail = inside[1]->GetHandle();

    // Own share 0, passed share 90% of 40 = 36, 12 for each of the three.
    SetFactors(*holder, 0, 90);
    session.scores.clear();
    EXPECT_EQ(holder->TakeDamage(3, 40, 0), 1u);
    EXPECT_EQ(holder->health, 500);
    EXPECT_EQ(inside[0]->health, 18);
    EXPECT_EQ(inside[2]->health, 18);
    // Killed inside: destroyed at once, told to the computer players, no score.
    EXPECT_EQ(GetObjectByHandle(frail), nullptr);
    EXPECT_EQ(ai.unitEvents, (std::vector<CWVisualObject*>{inside[1]}));
    EXPECT_TRUE(session.scores.empty());
    EXPECT_EQ(holder->containedObjects->GetCount(), 2u);

    // A share below 1 is 1; with nothing inside nothing is shared.
    SetFactors(*holder, 100, 1);
    EXPECT_EQ(holder->TakeDamage(3, 100, 0), 1u); // passed 1, share 1 for each
    EXPECT_EQ(inside[0]->health, 17);
    EXPECT_EQ(holder->health, 400);
    ASSERT_EQ(holder->PutAllOutside(-1, -1, 0), 1u);
    EXPECT_EQ(holder->TakeDamage(3, 100, 0), 1u);
    EXPECT_EQ(holder->health, 300);
}

TEST_F(VisualObjectDamageTest, DestroySelfEndsTheObjectAndTheKillerLearns) {
    CWVisualObject* killer = Create(kUnitKind, 30, 30, 2);
    GetKingdom(2)->maxExp = 10;
    GetKingdom(2)->expSpeed = 1;
    CWVisualObject* victim = Target(kUnitKind, 20);
    victim->SetFlags(kObjSelected);
    const TObjectHandle handle = victim->GetHandle();
    view.ordersPanelUpdates.clear();

    victim->DestroySelf(killer->GetHandle());
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    // Deselected as selected, then once more by its Done.
    EXPECT_EQ(view.deselected, (std::vector<CWVisualObject*>{victim, victim}));
    EXPECT_EQ(killer->level, 1); // one point of experience at level 0
    EXPECT_EQ(view.ordersPanelUpdates.front(), 1u);

    // A dying killer learns nothing, nor one whose victim is unknown.
    killer->OnVictimKilled(handle);
    EXPECT_EQ(killer->level, 1);
    CWVisualObject* other = Target(kUnitKind, 20);
    killer->SetFlags(kObjDying);
    killer->OnVictimKilled(other->GetHandle());
    EXPECT_EQ(killer->level, 1);

    // Without a killer, and unselected: just gone.
    const TObjectHandle otherHandle = other->GetHandle();
    view.deselected.clear();
    view.ordersPanelUpdates.clear();
    other->DestroySelf(0);
    EXPECT_EQ(GetObjectByHandle(otherHandle), nullptr);
    EXPECT_EQ(view.deselected.size(), 1u); // by its Done only
    EXPECT_TRUE(view.ordersPanelUpdates.empty());
}

TEST_F(VisualObjectDamageTest, MaxHealthAndCapturePoints) {
    CWVisualObject* object = Target(kCastleKind, 50, 100);
    object->SetFlags(kObjSelected);
    view.ordersPanelUpdates.clear();
    object->SetMaxHealth(300);
    EXPECT_EQ(object->maxHealth, 300);
    EXPECT_EQ(object->health, 50);
    EXPECT_EQ(view.ordersPanelUpdates, (std::vector<std::uint32_t>{0}));

    struct TCase {
        std::uint16_t points;
        std::int16_t amount;
        std::uint16_t after;
        std::uint32_t result;
    };
    const TCase cases[] = {
        {10, 3, 7, 1},
        {65530, -100, 65535, 1}, // points given back stop at the field's limit
        {5, -1, 6, 1},
    };
    for (const TCase& c : cases) {
        object->capturePoints = c.points;
        EXPECT_EQ(object->ReduceCapturePoints(c.amount, nullptr), c.result) << c.points;
        EXPECT_EQ(object->capturePoints, c.after) << c.points;
        EXPECT_EQ(object->kingdom, 1);
    }

    // Worn down: the capturer's kingdom takes it over.
    CWVisualObject* capturer = Create(kUnitKind, 30, 30, 2);
    object->capturePoints = 7;
    EXPECT_EQ(object->ReduceCapturePoints(7, capturer), 0u);
    EXPECT_EQ(object->capturePoints, 0);
    EXPECT_EQ(object->kingdom, 2);
    // Without a capturer nothing changes hands.
    EXPECT_EQ(object->ReduceCapturePoints(1, nullptr), 0u);
    EXPECT_EQ(object->kingdom, 2);
}

} // namespace

// The spells: the table and its refusals, the manna rules (exact cost,
// summons by multiples, a ninja's cloak, a free cast), the range test, each
// spell's effect on a few units of a small map (what it does to the caster
// and the targets, and the records of the effect objects it asks for), the
// resource side of a cast, the fire-rain spawner dropping, ending inside its
// own message and being saved, and chunk 'magk'.
#include "game/units/Spells.h"

#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/FireRainSpell.h"
#include "game/units/Missiles.h"
#include "game/units/SpellEffectRecords.h"
#include "game/units/Unit.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace {

// Make uses kind 3 unless a test names another. The bat kind is what kSpawnBatSpell makes and the
// skeleton kind what kRaiseDeadSpell makes, so both need a class in SetUp before those spells can
// create anything.
constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kBatKind = 15;
constexpr std::uint16_t kSkeletonKind = 36;

// A unit that notes the points of each AddExperience call and then lets the base class handle
// them, so a test sees the calls themselves and not merely a changed level.
class CSpellUnit : public CWUnit {
public:
    CSpellUnit() = default;
    void AddExperience(std::uint32_t points, std::uint32_t unused) override {
        experienceAdded.push_back(points);
        CWUnit::AddExperience(points, unused);
    }
    std::vector<std::uint32_t> experienceAdded;
};

// The records of the effect objects that the spells asked for, by kind.
struct TRecorded {
    // The class number the object was asked for. RecordedOf selects by it.
    std::uint16_t kind;
    // A copy of the create record, at most 512 bytes long. It stays readable after the object and
    // the caller's record are gone.
    std::vector<std::uint8_t> bytes;
};
// Global because the class factories are lambdas without captures and the effect objects have no
// link to the fixture. SetUp and TearDown both clear it, so no test sees the records of another.
std::vector<TRecorded> g_recorded;

// An effect object of a kind whose class is not built here: it keeps a copy
// of its record and otherwise is a plain root object.
class CRecordedEffect : public CWVisualObject {
public:
    std::uint32_t Init(tagObjCreateData* data) override {
        // The record's own size field says how many bytes follow, because each effect kind passes
        // a longer struct through the common base pointer. The cap of 512 bounds the copy if that
        // field holds a large number.
        const std::size_t size = std::min<std::size_t>(data->size, 512);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        // Recorded before the base Init runs, so a request is counted even when Init then refuses
        // the object.
        g_recorded.push_back({data->classId, std::vector<std::uint8_t>(bytes, bytes + size)});
        return CWVisualObject::Init(data);
    }
};

// Reads a recorded copy back as the struct of its kind. The struct starts zeroed and the shorter
// of the two lengths is copied, so a short record leaves zeros in the last fields instead of
// reading past the vector. The caller must pick the struct that matches the kind.
template <class TRecord> TRecord RecordAs(const TRecorded& recorded) {
    TRecord record{};
    std::memcpy(static_cast<void*>(&record), recorded.bytes.data(),
                std::min(sizeof record, recorded.bytes.size()));
    return record;
}

// The fixture adds hash, pathfinding, clock and unit classes to the base world. Units under test
// are real CWUnit objects, while the effects of the spells are recorders. Kingdom 1 is the local
// player and the default owner of what Make creates.
class SpellTest : public CObjectWorldTest {
protected:
    // The base world comes first because the later steps use its session, map and class tables. A
    // failed ASSERT leaves SetUp at once, so a test does not go on with half a world.
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ASSERT_TRUE(InitObjectHash());
        ASSERT_EQ(InitPathfinding(), 0);
        ASSERT_EQ(CreateGameClock(), 0);
        ResetUnitRules();
        session.settings.fogOfWar = 0;
        // The casters belong to kingdom 1, and the shortage message in the resource test is
        // expected for the local player.
        session.settings.localKingdom = 1;
        // Puts a 1 into the layer bits of each map cell. The OR keeps whatever the other bits of
        // the cell word already hold.
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                GetMapCell(x, y)->word |= 1u << kCellLayerShift;
        // Make casts its result to CSpellUnit without a check, so a kind passed to it has to be in
        // this list.
        for (std::uint16_t kind : std::initializer_list<std::uint16_t>{kUnitKind, kClassPeon, kClassNinja,
                                                                       kBatKind, kSkeletonKind})
            units.classes[kind] = [] { return new (std::nothrow) CSpellUnit(); };
        // With these kinds a spell finds a class to create, but the object made just stores its
        // record. Missiles therefore neither fly nor hit anything, and the tests judge the request
        // alone.
        for (std::uint16_t kind :
             {kKindLightning, kKindMagic, kKindWhirlpool, kKindFireRain, kKindFreezeBolt, kKindFlameBall})
            units.classes[kind] = [] { return new (std::nothrow) CRecordedEffect(); };
        // Class 125 is the soul item. It sits in the building table, not the unit table, which is
        // why the soul test makes it fail through buildings.failingKinds.
        buildings.classes[125] = [] { return new (std::nothrow) CRecordedEffect(); };
        g_recorded.clear();
        // The fire-rain spawner is saved under its own type, which has to be registered before the
        // save test.
        ASSERT_TRUE(RegisterFireRainSpellSaveType());
    }
    // Spells and objects go while the base world still stands; pathfinding and the object hash are
    // taken down after it.
    void TearDown() override {
        TakeDownSpells();
        DeleteAllObjects();
        DoneProgramTables();
        CObjectWorldTest::TearDown();
        DonePathfinding();
        DestroyObjectHash();
        ResetUnitRules();
        // The definitions outlive a test, so the costs changed by SetSummonCost are put back here,
        // or later tests would see them.
        for (auto& [definition, cost] : m_savedMannaCosts)
            definition->cost[kResourceManna] = cost;
        g_recorded.clear();
    }

    // Creates a unit of the kind on a cell and returns it as a CSpellUnit. EXPECT_NE reports a
    // failed creation but does not stop the test, so the caller still receives the null pointer.
    CSpellUnit* Make(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1,
                     std::uint16_t kind = kUnitKind) {
        CWVisualObject* made = Create(kind, x, y, kingdom);
        EXPECT_NE(made, nullptr);
        return static_cast<CSpellUnit*>(made);
    }
    // Makes a unit of kingdom 1 that is ready to cast. The maximum is raised to 1000 before the
    // amount is set, so the amounts used here, 1000 at most, lie within it. The sight radius of 5
    // matters to Curse, which takes its reach from it.
    CSpellUnit* Caster(std::int16_t x, std::int16_t y, std::uint16_t manna, std::uint16_t kind = kUnitKind) {
        CSpellUnit* caster = Make(x, y, 1, kind);
        caster->SetMaxManna(1000);
        caster->SetManna(manna);
        caster->sightRadius = 5;
        return caster;
    }
    // The manna cost of one summoned creature of the class for kingdom 1.
    void SetSummonCost(std::uint16_t classId, std::int32_t cost) {
        // The cost belongs to a race's part of the definition, so the part for kingdom 1 is looked
        // up first. An ASSERT failing here leaves this helper, not the calling test.
        TObjectDef* definition = FindObjectDef(classId, 1);
        ASSERT_NE(definition, nullptr);
        tagRaceDef* part = GetRaceDef(definition, 1);
        ASSERT_NE(part, nullptr);
        // The old cost is kept before it is overwritten. Call this once per class in a test, since
        // TearDown writes the saved values back in the order of the calls.
        m_savedMannaCosts.emplace_back(part, part->cost[kResourceManna]);
        part->cost[kResourceManna] = cost;
    }
    // Returns copies in the order of creation, so index 0 is the first object asked for, and the
    // result stays valid after g_recorded is cleared.
    static std::vector<TRecorded> RecordedOf(std::uint16_t kind) {
        std::vector<TRecorded> found;
        for (const TRecorded& recorded : g_recorded)
            if (recorded.kind == kind)
                found.push_back(recorded);
        return found;
    }
    // Walks the handles from 1, since 0 stands for no object, and skips the unused ones. Dying
    // objects do not count, so a corpse is not taken for a living unit.
    static int CountOfKind(std::uint16_t kind) {
        int count = 0;
        for (TObjectHandle handle = 1; handle <= GetHighestHandleInUse(); ++handle)
            if (CWVisualObject* object = GetObjectByHandle(handle))
                count += object->GetKind() == kind && !(object->GetFlags() & kObjDying);
        return count;
    }
    // Spell number n owns bit n of spellEffects; Curse, number 20, is bit 20.
    static bool HasEffect(const CWVisualObject& object, int spell) {
        return (object.spellEffects & (1u << spell)) != 0;
    }
    // The parameter and the time left of an effect's pending end.
    static const TCmdThread* EffectEnd(CWVisualObject& object, int spell) {
        return GetThreadManager()->FindThread(&object,
                                              static_cast<std::uint16_t>(kMsgSpellEffectEnd + spell));
    }

    // The race part and its manna cost as it was before SetSummonCost, for TearDown to restore.
    std::vector<std::pair<tagRaceDef*, std::int32_t>> m_savedMannaCosts;
};

// ---- The table ----

TEST_F(SpellTest, TheTableNamesEverySpellAndRefusesNumbersOutsideIt) {
    // Each identifier must lead back to its own number, which also rules out duplicates, and must
    // be shorter than the buffer size so that its terminating zero fits.
    for (int spell = 0; spell < kSpellCount; ++spell) {
        EXPECT_EQ(FindSpell(GetSpellIdentifier(spell)), spell) << spell;
        EXPECT_LT(std::strlen(GetSpellIdentifier(spell)), kSpellIdentifierSize);
    }
    // Pins both ends of the table. The numbers serve as effect bits, message offsets and places in
    // the saved table, so reordering the spells would change all of these.
    EXPECT_STREQ(GetSpellIdentifier(0), "spell_firerain");
    EXPECT_STREQ(GetSpellIdentifier(20), "spell_curse");
    EXPECT_EQ(FindSpell("spell_unknown"), -1);
    EXPECT_EQ(FindSpell("SPELL_HEAL"), -1); // exact comparison
    EXPECT_EQ(FindSpell(""), -1);
    EXPECT_EQ(FindSpell(nullptr), -1);
    // Without a caster the functions give the plain values of the table; with one, range and cost
    // may depend on the unit, its kingdom or its manna.
    EXPECT_EQ(GetSpellRange(kMagicVisionSpell, nullptr), 1024);
    EXPECT_EQ(GetSpellRange(kFlameBoltSpell, nullptr), 18);
    EXPECT_EQ(GetSpellManaCost(kFireRainSpell, nullptr), 100);
    EXPECT_EQ(GetSpellCursor(kFireRainSpell), kSpellCursorAttack);
    EXPECT_EQ(GetSpellCursor(kHealSpell), kSpellCursorCast);
    // The numbers just below and just above the table, and one far outside. Each query answers
    // with an empty string, zero or false, and a cast is refused even when it is free.
    for (int spell : {-1, 21, 1000}) {
        EXPECT_STREQ(GetSpellIdentifier(spell), "");
        EXPECT_STREQ(GetSpellDisplayName(spell), "");
        EXPECT_EQ(GetSpellRange(spell, nullptr), 0);
        EXPECT_EQ(GetSpellManaCost(spell, nullptr), 0);
        EXPECT_EQ(GetSpellCursor(spell), 0u);
        EXPECT_FALSE(CanCastSpellAt(spell, 5, 5));
        EXPECT_EQ(CastSpell(spell, 5, 5, 0, 0, kCastSpellFree), 0u);
        EXPECT_EQ(GetSpellClass(spell), 0);
    }
    // A summoning spell names the class it creates, and 0 marks a spell that summons nothing.
    EXPECT_EQ(GetSummonClass(kSpawnCarpetSpell), 22);
    EXPECT_EQ(GetSummonClass(kSpawnStoneGolemSpell), 16);
    EXPECT_EQ(GetSummonClass(kBlessSpell), 0);
}

TEST_F(SpellTest, HealReachesAsFarAsTheCasterKingdomAllows) {
    CSpellUnit* caster = Caster(10, 10, 100);
    EXPECT_EQ(GetSpellRange(kHealSpell, nullptr), 3);
    TKingdom* kingdom = GetKingdom(1);
    // The kingdom's value replaces the 3 of the table once a caster is given, so the range becomes
    // 7, not 10.
    kingdom->healRange = 7;
    EXPECT_EQ(GetSpellRange(kHealSpell, caster), 7);
}

TEST_F(SpellTest, AimingTestsLookAtWhatStandsOnTheCell) {
    Make(20, 20, 2);
    // Fire rain accepts bare ground, while Lightning and Soul Bind need something on the aimed
    // cell. The unit stands on 20, 20, so 21, 20 is already a miss.
    EXPECT_TRUE(CanCastSpellAt(kFireRainSpell, 5, 5));
    EXPECT_FALSE(CanCastSpellAt(kLightningSpell, 5, 5));
    EXPECT_TRUE(CanCastSpellAt(kLightningSpell, 20, 20));
    EXPECT_TRUE(CanCastSpellAt(kSoulBindSpell, 20, 20));
    EXPECT_FALSE(CanCastSpellAt(kSoulBindSpell, 21, 20));
    EXPECT_TRUE(CanCastSpellAt(kHypnotizeSpell, 20, 20));
    // No peon of race 3 there to teach.
    EXPECT_FALSE(CanCastSpellAt(kRaiseExpSpell, 20, 20));
    // The peon belongs to kingdom 2, so the aiming test for teaching does not ask for a unit of
    // the caster's side.
    CSpellUnit* peon = Make(30, 30, 2, kClassPeon);
    peon->race = 3;
    EXPECT_TRUE(CanCastSpellAt(kRaiseExpSpell, 30, 30));
}

TEST_F(SpellTest, MageMenusGiveTheByteOfTheSpellsEntry) {
    tagOrderDef heal{};
    std::strcpy(heal.name, "spell_heal");
    tagOrderDef other{};
    std::strcpy(other.name, "spell_bless");
    // The entries form a linked list, built from the end because the first one needs the address
    // of the second. Heal is therefore found only by following the link past Bless.
    tagMenuEntry second{&heal, "3", 0, nullptr};
    tagMenuEntry first{&other, "7", 0, &second};
    tagMenuDef menu{};
    menu.first = &first;
    // The result is the character code of the entry's text, 51 for '3', and not the number 3. A
    // spell the menu lacks, a null menu and a spell number outside the table give 0.
    EXPECT_EQ(GetMenuSpellLevel(&menu, kHealSpell), static_cast<std::uint8_t>('3'));
    EXPECT_EQ(GetMenuSpellLevel(&menu, kBlessSpell), static_cast<std::uint8_t>('7'));
    EXPECT_EQ(GetMenuSpellLevel(&menu, kCurseSpell), 0);
    EXPECT_EQ(GetMenuSpellLevel(nullptr, kHealSpell), 0);
    EXPECT_EQ(GetMenuSpellLevel(&menu, 40), 0);
}

// ---- Manna and range ----

TEST_F(SpellTest, ACasterWithExactlyTheCostCastsAndOneLessCannot) {
    // Bless costs 50, so 49 is the largest amount that must fail. The arguments of CastSpell are
    // spell, cell x and y, target handle, caster handle and flags.
    CSpellUnit* poor = Caster(10, 10, 49);
    EXPECT_EQ(CastSpell(kBlessSpell, 10, 11, 0, poor->GetHandle(), 0), 0u);
    EXPECT_EQ(poor->GetManna(), 49);
    EXPECT_FALSE(HasEffect(*poor, kBlessSpell));

    poor->SetManna(50);
    // The comparison includes equality: 50 pays for the cast and leaves 0.
    EXPECT_EQ(CastSpell(kBlessSpell, 10, 11, 0, poor->GetHandle(), 0), 1u);
    EXPECT_EQ(poor->GetManna(), 0);
    EXPECT_TRUE(HasEffect(*poor, kBlessSpell));

    // A free cast needs and spends nothing.
    CSpellUnit* other = Caster(30, 30, 0);
    EXPECT_EQ(CastSpell(kBlessSpell, 30, 31, 0, other->GetHandle(), kCastSpellFree), 1u);
    EXPECT_EQ(other->GetManna(), 0);
    EXPECT_TRUE(HasEffect(*other, kBlessSpell));
}

TEST_F(SpellTest, ACastOutOfRangeIsRefusedAndSpendsNothing) {
    CSpellUnit* caster = Caster(40, 40, 500);
    // Bless reaches 8 cells plus one from the caster's centre.
    EXPECT_EQ(CastSpell(kBlessSpell, 49, 40, 0, caster->GetHandle(), 0), 1u);
    // Column 49 is 9 cells from the caster at 40, just the limit of 8 plus 1, so the cast is paid:
    // 500 - 50 = 450. Column 50 is 10 cells away and is refused before any payment.
    EXPECT_EQ(caster->GetManna(), 450);
    EXPECT_EQ(CastSpell(kBlessSpell, 50, 40, 0, caster->GetHandle(), 0), 0u);
    EXPECT_EQ(caster->GetManna(), 450);
    // The top-left cell of the map is measured like any other.
    EXPECT_EQ(CastSpell(kBlessSpell, 0, 0, 0, caster->GetHandle(), 0), 0u);
    EXPECT_EQ(caster->GetManna(), 450);
    // A target object is measured to its centre, its half width allowed.
    CSpellUnit* far = Make(52, 40, 2);
    // With a target handle the cell arguments do not matter. They are 0, 0 here, while the unit
    // measured stands 12 cells to the right of the caster.
    EXPECT_EQ(CastSpell(kCurseSpell, 0, 0, far->GetHandle(), caster->GetHandle(), 0), 0u);
    CSpellUnit* near = Make(49, 42, 2);
    // The same cell 0, 0 lies 40 cells off both ways, so this success shows that the target's
    // place is measured and not the cell.
    EXPECT_EQ(CastSpell(kCloakSpell, 0, 0, near->GetHandle(), caster->GetHandle(), 0), 1u);
    EXPECT_TRUE(HasEffect(*near, kCloakSpell));
    // A cell off the map is refused even for a free cast without a caster.
    EXPECT_EQ(CastSpell(kBlessSpell, -1, 5, 0, 0, kCastSpellFree), 0u);
    // Valid rows run from 0 to kTestMapSize - 1, so this is the first row below the map.
    EXPECT_EQ(CastSpell(kBlessSpell, 5, kTestMapSize, 0, 0, kCastSpellFree), 0u);
}

// ---- The spells ----

TEST_F(SpellTest, ASummonByACasterWithTwoAndAHalfTimesTheCostMakesTwo) {
    // The cost is fixed at 40 so that the sums below do not depend on the game data.
    SetSummonCost(kBatKind, 40);
    CSpellUnit* caster = Caster(10, 10, 100);
    // The unit cost is the price of one bat. The mana cost is the price of the whole cast: 100 /
    // 40 gives 2 bats, 2 * 40 = 80, and 20 of the 100 remain.
    EXPECT_EQ(GetSummonUnitCost(kSpawnBatSpell, caster), 40);
    EXPECT_EQ(GetSpellManaCost(kSpawnBatSpell, caster), 80);
    EXPECT_EQ(CastSpell(kSpawnBatSpell, 12, 12, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 20);
    EXPECT_EQ(CountOfKind(kBatKind), 2);
    // With less than one creature's cost the cost is the unit cost.
    caster->SetManna(30);
    // 30 / 40 would give no bat, but the count is held at one, so the cost is 40. That exceeds the
    // 30 at hand and the cast is refused, where a cost of 0 would have let it through.
    EXPECT_EQ(GetSpellManaCost(kSpawnBatSpell, caster), 40);
    EXPECT_EQ(CastSpell(kSpawnBatSpell, 12, 12, 0, caster->GetHandle(), 0), 0u);
    // A class without a manna cost summons one for nothing.
    EXPECT_EQ(GetSummonCount(0, 0), 1u);
    // The results are those of dividing the manna by a cost of at least 1 and returning at least
    // 1: 100 with cost 0 gives 100, and 10 with cost 40 gives 1.
    EXPECT_EQ(GetSummonCount(100, 0), 100u);
    EXPECT_EQ(GetSummonCount(10, 40), 1u);
}

TEST_F(SpellTest, ASummonThatMakesNothingSpendsNothing) {
    SetSummonCost(kBatKind, 40);
    // The class table now fails to create bats, although the caster can pay for two.
    units.failingKinds.insert(kBatKind);
    CSpellUnit* caster = Caster(10, 10, 100);
    // A result of 1 means that the cast was accepted, not that it achieved something. The payment
    // depends on what was made, so the manna stays at 100.
    EXPECT_EQ(CastSpell(kSpawnBatSpell, 12, 12, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 100);
    EXPECT_EQ(CountOfKind(kBatKind), 0);
}

TEST_F(SpellTest, ANinjasCloakCostsTwentyAndLastsTwoSeconds) {
    CSpellUnit* ninja = Caster(10, 10, 100, kClassNinja);
    ASSERT_EQ(ninja->GetClassId(), kClassNinja);
    // The ninja pays 20 where the ordinary unit below pays 50 for the same spell.
    EXPECT_EQ(GetSpellManaCost(kCloakSpell, ninja), 20);
    EXPECT_EQ(CastSpell(kCloakSpell, 0, 0, ninja->GetHandle(), ninja->GetHandle(), 0), 1u);
    EXPECT_EQ(ninja->GetManna(), 80);
    ASSERT_TRUE(HasEffect(*ninja, kCloakSpell));
    // Stops the test before the next line would follow a null pointer.
    ASSERT_NE(EffectEnd(*ninja, kCloakSpell), nullptr);
    // Times are in milliseconds: 2000 for a ninja, against 45000 when another unit casts the
    // cloak.
    EXPECT_EQ(EffectEnd(*ninja, kCloakSpell)->Time, GetGameTime() + 2000);

    CSpellUnit* mage = Caster(20, 20, 100);
    CSpellUnit* friendUnit = Make(21, 20);
    EXPECT_EQ(CastSpell(kCloakSpell, 0, 0, friendUnit->GetHandle(), mage->GetHandle(), 0), 1u);
    EXPECT_EQ(mage->GetManna(), 50);
    EXPECT_EQ(EffectEnd(*friendUnit, kCloakSpell)->Time, GetGameTime() + 45000);
    // No spell animation shows over a cloaked unit.
    EXPECT_EQ(ShowSpellAnimation(friendUnit, "bless", 1), nullptr);
}

TEST_F(SpellTest, TeachRaisesOnlyALowerLevelWorkerOfTheThirdRace) {
    CSpellUnit* teacher = Caster(10, 10, 100);
    // The cases change one condition at a time. Here the race is right but the levels are equal, 3
    // and 3, and equal is not low enough.
    teacher->level = 3;
    CSpellUnit* pupil = Make(11, 10, 1, kClassPeon);
    pupil->race = 3;
    pupil->level = 3;
    EXPECT_EQ(CastSpell(kRaiseExpSpell, 11, 10, 0, teacher->GetHandle(), 0), 1u);
    EXPECT_EQ(teacher->GetManna(), 100);
    EXPECT_TRUE(pupil->experienceAdded.empty());

    // Now the level is low enough but the race is wrong. The cast is again accepted without
    // payment.
    pupil->level = 2;
    pupil->race = 1;
    EXPECT_EQ(CastSpell(kRaiseExpSpell, 11, 10, 0, teacher->GetHandle(), 0), 1u);
    EXPECT_EQ(teacher->GetManna(), 100);

    pupil->race = 3;
    EXPECT_EQ(CastSpell(kRaiseExpSpell, 11, 10, 0, teacher->GetHandle(), 0), 1u);
    // Both conditions hold, so the 10 manna are paid: 100 - 10 = 90.
    EXPECT_EQ(teacher->GetManna(), 90);
    // The whole list is compared, so it also shows that the two earlier casts gave no experience.
    EXPECT_EQ(pupil->experienceAdded, std::vector<std::uint32_t>{1});
}

TEST_F(SpellTest, LightningStrikesItsTargetWithThreeBolts) {
    CSpellUnit* caster = Caster(10, 10, 100);
    CSpellUnit* victim = Make(15, 12, 2);
    // Plenty of health, so that the strike shows as a loss. The amount of damage is not pinned,
    // only that there is some.
    victim->maxHealth = 500;
    victim->health = 500;
    EXPECT_EQ(CastSpell(kLightningSpell, 15, 12, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 50);
    EXPECT_LT(victim->health, 500);

    // The bolts are recorded in the order of creation, and the first is the main one.
    const std::vector<TRecorded> bolts = RecordedOf(kKindLightning);
    ASSERT_EQ(bolts.size(), 3u);
    for (std::size_t i = 0; i < bolts.size(); ++i) {
        const auto record = RecordAs<tagLightningCreateData>(bolts[i]);
        // The size field must match the struct; otherwise RecordAs would have left fields at zero.
        // The braces here and below copy a field into a temporary, so the macro's reference binds
        // to that and not to the record.
        EXPECT_EQ(std::size_t{record.size}, sizeof(tagLightningCreateData));
        // Pixel coordinates of cell centres: a cell is 32 pixels wide, so column 10 gives 10 * 32
        // + 16 = 336 and column 15 gives 496.
        EXPECT_EQ(record.sourceX, 10 * 32 + 16);
        EXPECT_EQ(record.sourceY, 10 * 32 + 16);
        EXPECT_EQ(record.targetX, 15 * 32 + 16);
        EXPECT_EQ(record.targetY, 12 * 32 + 16);
        EXPECT_EQ(record.segmentLength, 4);
        EXPECT_EQ(record.stepLimit, 3);
        // The main bolt differs from its two companions in the outward bias, 9 against 5, and in
        // the mainBolt flag.
        EXPECT_EQ(record.outwardBias, i == 0 ? 9 : 5);
        EXPECT_EQ(record.inwardBias, 1);
        EXPECT_EQ(std::uint32_t{record.lifetime}, 700u);
        EXPECT_EQ(record.haloPairs, 10);
        EXPECT_EQ(std::uint32_t{record.mainBolt}, i == 0 ? 1u : 0u);
    }

    // Without anything to strike nothing happens and nothing is spent.
    g_recorded.clear();
    EXPECT_EQ(CastSpell(kLightningSpell, 12, 14, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 50);
    EXPECT_TRUE(g_recorded.empty());
}

TEST_F(SpellTest, HealRestoresUpToSixButNotToStone) {
    CSpellUnit* priest = Caster(10, 10, 100);
    CSpellUnit* wounded = Make(11, 10);
    wounded->maxHealth = 50;
    wounded->health = 40;
    // The first cast adds the full 6, from 40 to 46. The second would reach 52 and stops at the
    // maximum of 50. Each costs 4 however much it restores, which leaves 92.
    EXPECT_EQ(CastSpell(kHealSpell, 11, 10, 0, priest->GetHandle(), 0), 1u);
    EXPECT_EQ(wounded->health, 46);
    EXPECT_EQ(CastSpell(kHealSpell, 11, 10, 0, priest->GetHandle(), 0), 1u);
    EXPECT_EQ(wounded->health, 50);
    EXPECT_EQ(priest->GetManna(), 92);

    wounded->health = 20;
    // The bit is set by hand, without a message that would end the effect, so the test also has to
    // clear it.
    wounded->spellEffects |= 1u << kTurnToStoneSpell;
    EXPECT_EQ(CastSpell(kHealSpell, 11, 10, 0, priest->GetHandle(), 0), 1u);
    EXPECT_EQ(wounded->health, 20);
    wounded->spellEffects &= ~(1u << kTurnToStoneSpell);
    // No unit there: nothing spent.
    EXPECT_EQ(CastSpell(kHealSpell, 11, 11, 0, priest->GetHandle(), 0), 1u);
    // From 92 to 88 is one payment of 4: the cast at the stone unit is charged although it heals
    // nothing, and the one at the empty cell is not.
    EXPECT_EQ(priest->GetManna(), 88);
}

TEST_F(SpellTest, AreaSpellsChooseTheirUnits) {
    CSpellUnit* caster = Caster(20, 20, 1000);
    // The distances tell the spells apart: ownNear is 3 cells away on both axes, ownFar 6 on one,
    // and enemyNear 1 on both.
    CSpellUnit* ownNear = Make(23, 23);
    CSpellUnit* ownFar = Make(26, 20);
    CSpellUnit* enemyNear = Make(21, 21, 2);
    // The attitude of each kingdom towards the other is set separately, so both directions are
    // given.
    SetDiplomacy(1, 2, kDiploEnemy);
    SetDiplomacy(2, 1, kDiploEnemy);
    // Read before the cast, because Bless adds its 5 points directly to this field.
    const std::uint16_t attackBefore = ownNear->attack;

    // Bless: the caster's friends within 4 cells.
    EXPECT_EQ(CastSpell(kBlessSpell, 20, 20, 0, caster->GetHandle(), 0), 1u);
    EXPECT_TRUE(HasEffect(*caster, kBlessSpell));
    EXPECT_TRUE(HasEffect(*ownNear, kBlessSpell));
    EXPECT_EQ(ownNear->attack, attackBefore + 5);
    EXPECT_FALSE(HasEffect(*ownFar, kBlessSpell));
    EXPECT_FALSE(HasEffect(*enemyNear, kBlessSpell));
    EXPECT_EQ(EffectEnd(*ownNear, kBlessSpell)->Time, GetGameTime() + 30000);

    // Curse: the enemies within the caster's sight (5).
    EXPECT_EQ(CastSpell(kCurseSpell, 20, 20, 0, caster->GetHandle(), 0), 1u);
    EXPECT_TRUE(HasEffect(*enemyNear, kCurseSpell));
    EXPECT_FALSE(HasEffect(*ownNear, kCurseSpell));
    EXPECT_FALSE(HasEffect(*caster, kCurseSpell));

    // Berserk: every unit within 2 cells but the caster.
    EXPECT_EQ(CastSpell(kBerserkSpell, 20, 20, 0, caster->GetHandle(), 0), 1u);
    EXPECT_FALSE(HasEffect(*caster, kBerserkSpell));
    EXPECT_TRUE(HasEffect(*enemyNear, kBerserkSpell));
    // At 3 cells ownNear is inside the reach of Bless but outside the 2 cells of Berserk. It is
    // distance that spares it, since Berserk does not ask for friend or foe.
    EXPECT_FALSE(HasEffect(*ownNear, kBerserkSpell));
    // Bless costs 50, Curse nothing and Berserk 70, so 880 remain.
    EXPECT_EQ(caster->GetManna(), 1000 - 50 - 0 - 70);
}

TEST_F(SpellTest, MagicVisionShowsTheUnitToTheKingdomsThatShareTheCastersVision) {
    // Adds a third kingdom, which can share vision without being the caster's or the target's
    // owner.
    AddKingdom(3);
    CSpellUnit* caster = Caster(10, 10, 100);
    caster->sightRadius = 10;
    CSpellUnit* spied = Make(30, 30, 2);
    SetDiplomacy(1, 3, kDiploSharedVision);
    EXPECT_EQ(CastSpell(kMagicVisionSpell, 30, 30, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 70);
    ASSERT_TRUE(HasEffect(*spied, kMagicVisionSpell));
    // Bit k stands for kingdom k: the caster's own and kingdom 3.
    EXPECT_EQ(EffectEnd(*spied, kMagicVisionSpell)->Params, (1u << 1) | (1u << 3));
    // The entry is set for the two kingdoms in the mask. The owner, kingdom 2, and the uninvolved
    // kingdom 4 stay at 0.
    EXPECT_EQ(spied->allianceOverrides[1], 1);
    EXPECT_EQ(spied->allianceOverrides[3], 1);
    EXPECT_EQ(spied->allianceOverrides[2], 0);
    EXPECT_EQ(spied->allianceOverrides[4], 0);
    // A revealer shows the far place to the caster's kingdom.
    EXPECT_EQ(CountOfKind(77), 1);
    // The cloud of stars over the place, clamped to the map.
    const std::vector<TRecorded> clouds = RecordedOf(kKindMagic);
    ASSERT_EQ(clouds.size(), 1u);
    const auto cloud = RecordAs<tagMagicCreateData>(clouds[0]);
    // 30 * 32 - 48 = 912 on both axes, which is 64 pixels left of and above the centre of the
    // aimed cell, 976.
    EXPECT_EQ(std::uint32_t{cloud.topLeft}, PackPixelPoint(30 * 32 - 48, 30 * 32 - 48));
    EXPECT_EQ(cloud.count, 16);
    EXPECT_STREQ(cloud.name, "magic_star");
}

TEST_F(SpellTest, HypnotiseHandsTheTargetToTheKingdomsThatCommandTheCaster) {
    CSpellUnit* caster = Caster(10, 10, 100);
    CSpellUnit* target = Make(12, 12, 2);
    EXPECT_EQ(CastSpell(kHypnotizeSpell, 0, 0, target->GetHandle(), caster->GetHandle(), 0), 1u);
    ASSERT_TRUE(HasEffect(*target, kHypnotizeSpell));
    // Only the caster's own kingdom commands it here, so the mask is the single bit 1, a value of
    // 2.
    EXPECT_EQ(EffectEnd(*target, kHypnotizeSpell)->Params, 1u << 1);
    // The two entries get different marks: 1 for the kingdom that gains the unit and 2 for kingdom
    // 2, which owns it.
    EXPECT_EQ(target->commandOverrides[1], 1);
    EXPECT_EQ(target->commandOverrides[2], 2);
    EXPECT_EQ(caster->GetManna(), 50);
}

TEST_F(SpellTest, TurnToStoneLastsTwoToFiveMinutes) {
    CSpellUnit* caster = Caster(10, 10, 100);
    CSpellUnit* target = Make(12, 12, 2);
    EXPECT_EQ(CastSpell(kTurnToStoneSpell, 12, 12, 0, caster->GetHandle(), 0), 1u);
    ASSERT_TRUE(HasEffect(*target, kTurnToStoneSpell));
    // The duration is not one fixed number, so the test checks its limits, 120000 and 300000
    // milliseconds, instead of an exact time.
    const std::uint32_t left = EffectEnd(*target, kTurnToStoneSpell)->Time - GetGameTime();
    EXPECT_GE(left, 120000u);
    EXPECT_LE(left, 300000u);
}

TEST_F(SpellTest, MissileSpellsLaunchFromTheCasterAndCostNothingWhenNoMissileIsMade) {
    CSpellUnit* caster = Caster(10, 10, 200);
    EXPECT_EQ(CastSpell(kFlameBoltSpell, 20, 14, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 150);
    ASSERT_EQ(RecordedOf(kKindFlameBall).size(), 1u);
    const auto ball = RecordAs<tagMissileCreateData>(RecordedOf(kKindFlameBall)[0]);
    // The missile starts at the centre of the caster's cell, 336, 336, and aims at the centre of
    // the chosen one: 20 * 32 + 16 = 656 and 14 * 32 + 16 = 464.
    EXPECT_EQ(ball.sourceX, 10 * 32 + 16);
    EXPECT_EQ(ball.sourceY, 10 * 32 + 16);
    EXPECT_EQ(ball.targetX, 20 * 32 + 16);
    EXPECT_EQ(ball.targetY, 14 * 32 + 16);
    EXPECT_EQ(ball.speed, 700);
    EXPECT_EQ(ball.period, 50);

    EXPECT_EQ(CastSpell(kFreezeSpell, 20, 14, 0, caster->GetHandle(), 0), 1u);
    // The freeze bolt costs 60, taken from the 150 that the flame bolt left.
    EXPECT_EQ(caster->GetManna(), 90);
    ASSERT_EQ(RecordedOf(kKindFreezeBolt).size(), 1u);
    const auto bolt = RecordAs<tagMissileCreateData>(RecordedOf(kKindFreezeBolt)[0]);
    EXPECT_EQ(bolt.targetX, 20 * 32 + 16);
    EXPECT_EQ(bolt.period, 50);

    // Set after the successful casts, so the same spells now fail to create their object. They
    // still return 1, but the manna stays at 90.
    units.failingKinds.insert(kKindFreezeBolt);
    units.failingKinds.insert(kKindWhirlpool);
    EXPECT_EQ(CastSpell(kFreezeSpell, 20, 14, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(CastSpell(kWhirlpoolSpell, 20, 14, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 90);
    // Without a whirlpool class no water accepts one.
    EXPECT_FALSE(CanCastSpellAt(kWhirlpoolSpell, 20, 14));
}

TEST_F(SpellTest, WhirlpoolIsMadeAroundTheAimForTheCaster) {
    CSpellUnit* caster = Caster(10, 10, 100);
    EXPECT_EQ(CastSpell(kWhirlpoolSpell, 20, 14, 0, caster->GetHandle(), 0), 1u);
    ASSERT_EQ(RecordedOf(kKindWhirlpool).size(), 1u);
    const auto record = RecordAs<tagWhirlpoolCreateData>(RecordedOf(kKindWhirlpool)[0]);
    EXPECT_EQ(record.size, 58);
    // The aim is 20, 14 and the record holds one cell less on each axis: it names the top-left
    // cell of an area around the aim.
    EXPECT_EQ(record.x, 19);
    EXPECT_EQ(record.y, 13);
    // The caster is passed as a handle, which can be looked up later, when the unit may be gone.
    EXPECT_EQ(record.casterHandle, caster->GetHandle());
    EXPECT_EQ(caster->GetManna(), 50);
}

TEST_F(SpellTest, SoulBindPutsTheSoulItemIntoTheCaster) {
    CSpellUnit* caster = Caster(10, 10, 100);
    CSpellUnit* target = Make(11, 11, 2);
    EXPECT_EQ(CastSpell(kSoulBindSpell, 11, 11, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 50);
    const std::vector<TRecorded> souls = RecordedOf(125);
    // One item is asked for, and its record names the unit on the aimed cell, which the spell
    // found without a target handle.
    ASSERT_EQ(souls.size(), 1u);
    const auto soul = RecordAs<tagItemSoulCreateData>(souls[0]);
    EXPECT_EQ(soul.unitHandle, target->GetHandle());
    EXPECT_STREQ(soul.name, "Soul Gem");

    // Without an item nothing is spent.
    buildings.failingKinds.insert(125);
    EXPECT_EQ(CastSpell(kSoulBindSpell, 11, 11, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 50);
}

TEST_F(SpellTest, RaiseDeadTurnsCorpsesIntoSkeletons) {
    CSpellUnit* caster = Caster(10, 10, 200);
    // Nothing to raise: nothing spent.
    EXPECT_EQ(CastSpell(kRaiseDeadSpell, 10, 10, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 200);

    CSpellUnit* corpse = Make(14, 12, 2);
    // The handle is kept because the spell removes the corpse; after the cast the old pointer may
    // be compared but not followed.
    const TObjectHandle corpseHandle = corpse->GetHandle();
    // A corpse lies on its cell without taking it.
    corpse->SetFlags(kObjDying);
    // Creating the unit marked its cell as occupied, and setting the dying flag does not undo
    // that. With the bit left on, the cell would count as taken when the skeleton needs it.
    GetMapCell(14, 12)->word &= ~kCellOccupied;
    EXPECT_EQ(CastSpell(kRaiseDeadSpell, 10, 10, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 130);
    // Compared with the old pointer and not with null, since the freed handle may already belong
    // to another object.
    EXPECT_NE(GetObjectByHandle(corpseHandle), corpse);
    EXPECT_EQ(CountOfKind(kSkeletonKind), 1);
    // The skeleton must stand where the corpse lay, not at the aimed cell 10, 10, and it belongs
    // to the caster's kingdom 1 although the corpse was of kingdom 2.
    CWVisualObject* skeleton = FindObjectAtCell(TShortPoint{14, 12}, FilterFlagsAny, kObjUnit, 0);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetKind(), kSkeletonKind);
    EXPECT_EQ(skeleton->kingdom, 1);
}

// ---- The resource side ----

TEST_F(SpellTest, ASummonPaysItsResourcesAtTheStartAndGetsThemBackWhenCutShort) {
    CSpellUnit* caster = Caster(10, 10, 100);
    CTreasury* treasury = GetKingdomTreasury(1);
    std::uint32_t cost[kSpentResources];
    // The expected price comes from the game data for the caster's race, so the test holds when
    // that price changes.
    GetRaceCost(FindObjectDef(kBatKind, 1), caster->race, cost);
    const std::uint32_t goldBefore = treasury->GetAmount(kResourceGold);
    // With a price of 0 the comparisons below would pass without showing anything.
    ASSERT_GT(cost[kResourceGold], 0u);

    EXPECT_EQ(PrepareSpellCast(kSpawnBatSpell, caster->GetHandle()), 1u);
    EXPECT_EQ(treasury->GetAmount(kResourceGold), goldBefore - cost[kResourceGold]);
    // The last argument decides about the refund: with 1 the resources stay spent, with 0 they
    // return to the treasury.
    CancelSpellCast(kSpawnBatSpell, caster->GetHandle(), 1);
    EXPECT_EQ(treasury->GetAmount(kResourceGold), goldBefore - cost[kResourceGold]);
    CancelSpellCast(kSpawnBatSpell, caster->GetHandle(), 0);
    EXPECT_EQ(treasury->GetAmount(kResourceGold), goldBefore);

    // Too poor: refused with the shortage message for the local player.
    treasury->Set(kResourceGold, 0);
    // Drops earlier messages so that the count below covers this refusal alone.
    view.messages.clear();
    EXPECT_EQ(PrepareSpellCast(kSpawnBatSpell, caster->GetHandle()), 0u);
    EXPECT_EQ(view.messages.size(), 1u);
    // Other spells and numbers past the summons go on.
    EXPECT_EQ(PrepareSpellCast(kBlessSpell, caster->GetHandle()), 1u);
    // Curse, number 20, lies past the summoning spells and so has no resources to pay. A missing
    // caster, handle 0, does not block the start either.
    EXPECT_EQ(PrepareSpellCast(kCurseSpell, caster->GetHandle()), 1u);
    EXPECT_EQ(PrepareSpellCast(kSpawnBatSpell, 0), 1u);
}

TEST_F(SpellTest, AComputerPlayersUnitsGiveWayToItsOwnFireRain) {
    ai.computerPlayers.insert(1);
    CSpellUnit* caster = Caster(10, 10, 200);
    // The fire rain's place is read from the caster's current command, so the caster needs a
    // running cast program before PrepareSpellCast is called.
    caster->SetProgram(MakeCastSpellProgram(kFireRainSpell, 20, 20, 0, 1), kProgramPriorityDefault);
    ASSERT_NE(caster->currentCmd, nullptr);
    // The aim is taken from the command itself, one cell in from its first corner, instead of
    // assuming the 20, 20 given to the program.
    const TShortPoint aim{static_cast<std::int16_t>(caster->currentCmd->X1() + 1),
                          static_cast<std::int16_t>(caster->currentCmd->Y1() + 1)};
    // Three cells below the aim is the last row of the 7 x 7 area, which reaches 3 cells each way;
    // the next unit, 4 cells off, is just outside.
    CSpellUnit* inside = Make(aim.x, static_cast<std::int16_t>(aim.y + 3));
    Make(static_cast<std::int16_t>(aim.x + 4), aim.y);    // outside the 7 x 7 cells
    Make(aim.x, static_cast<std::int16_t>(aim.y - 1), 2); // not its own
    EXPECT_EQ(PrepareSpellCast(kFireRainSpell, caster->GetHandle()), 1u);
    ASSERT_EQ(ai.moveRequests.size(), 1u);
    // The request names the unit to move and gives the aim as the point, with a distance of 5
    // cells and 100 milliseconds.
    EXPECT_EQ(ai.moveRequests[0].unit, inside);
    EXPECT_EQ(ai.moveRequests[0].x, aim.x);
    EXPECT_EQ(ai.moveRequests[0].y, aim.y);
    EXPECT_EQ(ai.moveRequests[0].distance, 5u);
    EXPECT_EQ(ai.moveRequests[0].ms, 100u);

    // A human player's units stay.
    ai.computerPlayers.clear();
    // The request from the first call must go, or the check for an empty list would fail on it.
    // Caster and program stay as they were, so the kind of player is the one difference.
    ai.moveRequests.clear();
    EXPECT_EQ(PrepareSpellCast(kFireRainSpell, caster->GetHandle()), 1u);
    EXPECT_TRUE(ai.moveRequests.empty());
}

// ---- Fire rain ----

TEST_F(SpellTest, FireRainDropsTwentyTimesAroundItsPointAndEndsInItsOwnMessage) {
    CSpellUnit* caster = Caster(10, 10, 200);
    EXPECT_EQ(CastSpell(kFireRainSpell, 15, 12, 0, caster->GetHandle(), 0), 1u);
    EXPECT_EQ(caster->GetManna(), 100);
    // The cast leaves one spawner waiting. It makes the drops later, from its own timed messages.
    ASSERT_EQ(GetFireRainSpellCount(), 1u);

    // The first drop falls after a full interval of 170 milliseconds, not at the moment of the
    // cast.
    RunUntil(169);
    EXPECT_TRUE(RecordedOf(kKindFireRain).empty());
    RunUntil(170);
    EXPECT_EQ(RecordedOf(kKindFireRain).size(), 1u);
    // Twenty intervals end at 3400. The extra 1000 milliseconds leave time for about five more
    // drops, so a spawner that failed to stop would show.
    RunUntil(170 * 20 + 1000);
    const std::vector<TRecorded> drops = RecordedOf(kKindFireRain);
    ASSERT_EQ(drops.size(), 20u);
    for (const TRecorded& drop : drops) {
        const auto record = RecordAs<tagMissileCreateData>(drop);
        EXPECT_GE(record.targetX, 15 * 32 - 64);
        // The scatter is 64 pixels each way around 15 * 32 = 480, so from 416 to 544. The centre
        // is the top-left corner of the aimed cell, not its middle.
        EXPECT_LE(record.targetX, 15 * 32 + 64);
        EXPECT_GE(record.targetY, 12 * 32 - 64);
        EXPECT_LE(record.targetY, 12 * 32 + 64);
        EXPECT_EQ(record.sourceX, record.targetX);
        // Each drop starts 150 pixels straight above its own target and falls vertically.
        EXPECT_EQ(record.sourceY, record.targetY - 150);
        EXPECT_EQ(record.speed, 400);
        EXPECT_EQ(record.period, 30);
    }
    // The spawner deleted itself after the last drop.
    EXPECT_EQ(GetFireRainSpellCount(), 0u);
}

TEST_F(SpellTest, AFireRainSpawnerKeepsItsPointThroughASave) {
    CWFireRainSpell* spawner = CWFireRainSpell::Create(PackPixelPoint(100, 200), 5);
    ASSERT_NE(spawner, nullptr);
    CByteSaveWriter writer;
    EXPECT_EQ(spawner->Save(writer), 0u);
    // The timed object's 8 bytes, the point and the reserved word.
    ASSERT_EQ(writer.out.size(), 8u + 4 + 2);

    {
        // Plain local objects stand in for spawners created by a load. Their block must end before
        // DestroyFireRainSpells runs, since that call deletes the spawners still counted and these
        // are not on the heap.
        CWFireRainSpell loaded;
        CByteSaveReader reader(writer.out.data(), writer.out.size());
        EXPECT_EQ(loaded.Load(reader), 0u);
        EXPECT_EQ(loaded.GetPoint(), PackPixelPoint(100, 200));
        EXPECT_EQ(loaded.GetSaveType(), kSaveTypeFireRainSpell);
        // One byte less cuts the last field, and Load has to report that instead of accepting a
        // partial spawner.
        CByteSaveReader shortReader(writer.out.data(), writer.out.size() - 1);
        CWFireRainSpell cut;
        EXPECT_NE(cut.Load(shortReader), 0u);
        // The count is 3: the first spawner, the loaded one and the one whose Load failed. A
        // spawner is counted from its construction, and its destructor takes it out again.
        EXPECT_EQ(GetFireRainSpellCount(), 3u);
    }
    // The end of a game deletes the spawners still waiting, and their
    // messages with them.
    EXPECT_EQ(GetFireRainSpellCount(), 1u);
    DestroyFireRainSpells();
    EXPECT_EQ(GetFireRainSpellCount(), 0u);
    // Running past the time of the next drop shows that no message still reaches the deleted
    // spawner.
    RunUntil(1000);
    // A second argument of 0 yields no spawner at all.
    EXPECT_EQ(CWFireRainSpell::Create(PackPixelPoint(1, 1), 0), nullptr);
}

// ---- Chunk 'magk' ----

TEST_F(SpellTest, TheClassTableSavesAndLoadsAsChunkMagk) {
    InitSpellClassTable();
    // Distinct values, 100 to 120, show an entry that lands in the wrong place. They fit into one
    // byte, so the checks below can read single bytes.
    for (int spell = 0; spell < kSpellCount; ++spell)
        SetSpellClass(spell, static_cast<std::uint16_t>(100 + spell));
    CByteSaveWriter writer;
    EXPECT_EQ(SaveSpellClassTable(writer), kSaveOk);
    ASSERT_EQ(writer.out.size(), kSpellClassChunkSize);
    // The tag 'magk' is stored with its low byte first, so its letters appear reversed in the
    // chunk.
    EXPECT_EQ(std::memcmp(writer.out.data(), "kgam", 4), 0);
    EXPECT_EQ(writer.out[4], 100);
    // Entries are 2 bytes wide and follow the 4-byte tag, so spell 20 begins at byte 44. The entry
    // after it, at byte 46, belongs to no spell and is written as 0.
    EXPECT_EQ(writer.out[4 + 2 * 20], 120);
    EXPECT_EQ(writer.out[4 + 2 * 21], 0);

    // Emptied first, so that the values found afterwards must come from the chunk.
    ClearSpellClassTable();
    CByteSaveReader reader(writer.out.data(), writer.out.size());
    EXPECT_EQ(LoadSpellClassTable(reader), kLoadOk);
    EXPECT_EQ(GetSpellClass(kCurseSpell), 120);

    // Another tag and a chunk cut short change nothing.
    std::vector<std::uint8_t> other = writer.out;
    other[0] = 'x';
    // Zeroes everything behind the altered first letter. If the load ignored the tag, it would
    // overwrite the table with zeros, which the last check would notice.
    for (std::uint8_t& byte : other)
        if (&byte != other.data())
            byte = 0;
    CByteSaveReader wrongTag(other.data(), other.size());
    EXPECT_EQ(LoadSpellClassTable(wrongTag), kLoadWrongTag);
    CByteSaveReader cut(writer.out.data(), writer.out.size() - 1);
    // Changed to differ from the 120 in the chunk, so that a load which copied entries before
    // noticing the missing byte would show.
    SetSpellClass(kCurseSpell, 7);
    EXPECT_EQ(LoadSpellClassTable(cut), kLoadFailed);
    EXPECT_EQ(GetSpellClass(kCurseSpell), 7);
    // Still 100 from the good load, so neither the zeros under the wrong tag nor the short chunk
    // reached the table.
    EXPECT_EQ(GetSpellClass(kFireRainSpell), 100);
}

} // namespace

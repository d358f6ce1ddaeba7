// The ninja and the spy: murder on the Murder command (91, not the Guard
// command 71), the ninja's cloak, the unmasking of disguised enemies that
// costs manna or disguise value, the spy's own disguise, and the ninja's
// save record.
#include "game/units/Ninja.h"

#include "gamedata/defs/IconDefs.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "tests/game/units/CreatureWorld.h"

#include <gtest/gtest.h>

namespace {

// Puts ninjas and spies into a small simulated world and checks what their commands, spell effects
// and disguises leave behind. Where behaviour needs time, a test hands a unit a program and
// advances the clock with RunFor or Step; elsewhere it calls the unit directly and reads its
// fields. Kingdom 1 is the tested side and kingdom 2 the enemy. Murder victims are followed by
// handle because the world frees them while the clock runs, so a kept pointer could not be asked
// afterwards.
class NinjaTest : public CCreatureWorldTest {
protected:
    // A program of one command `id` aimed at the victim.
    static TProgram* OneCommandAt(std::uint16_t id, const CWVisualObject& victim) {
        // The program kind stays kProgMurder whatever the id, so the guard command 71 runs under
        // the same kind and a difference in outcome comes from the command alone.
        TProgram* p = NewProgram(kProgMurder, 1);
        SetProgramCmd(p, 1, id, 0, 0, 1, 1)->SetB(victim.GetHandle());
        return p;
    }
    // Death has two stages: the object first carries kObjDying, then its handle resolves to null.
    // Both count, so a test can ask at any moment after the blow.
    static bool Dead(TObjectHandle handle) {
        const CWVisualObject* object = GetObjectByHandle(handle);
        return !object || (object->GetFlags() & kObjDying);
    }
};

TEST_F(NinjaTest, TheNinjaAndTheSpyMurderOnCommand91AndNotOnTheGuardCommand) {
    for (std::uint16_t kind : {kKindNinja, kKindSpy}) {
        SCOPED_TRACE(kind);
        auto* killer = Make<CWUnit>(kind, 10, 10);
        CWVisualObject* guarded = Soldier(11, 10, 2);
        CWVisualObject* victim = Soldier(10, 11, 2);
        ASSERT_TRUE(killer && guarded && victim);
        const TObjectHandle guardedHandle = guarded->GetHandle();
        const TObjectHandle victimHandle = victim->GetHandle();

        killer->SetProgram(OneCommandAt(71, *guarded), kProgramPriorityDefault);
        RunFor(500);
        EXPECT_FALSE(Dead(guardedHandle));

        killer->SetProgram(OneCommandAt(kCmdMurder, *victim), kProgramPriorityDefault);
        RunFor(500);
        EXPECT_TRUE(Dead(victimHandle));
        RunFor(5000);
        EXPECT_EQ(GetObjectByHandle(victimHandle), nullptr);
        DeleteAllObjects();
    }
}

TEST_F(NinjaTest, AMurdererWalksUpToAVictimOutOfReach) {
    auto* ninja = Make<CWNinja>(kKindNinja, 10, 10);
    CWVisualObject* victim = Soldier(16, 10, 2);
    ASSERT_TRUE(ninja && victim);
    const TObjectHandle victimHandle = victim->GetHandle();
    ninja->SetProgram(MakeMurderProgram(victimHandle, 1), kProgramPriorityDefault);
    // Six columns lie between the two, too far to cover in 300 ms: a victim dead by now would have
    // been struck from a distance.
    RunFor(300);
    EXPECT_FALSE(Dead(victimHandle));
    RunFor(15000);
    EXPECT_TRUE(Dead(victimHandle));
    EXPECT_LE(std::abs(ninja->tileX - 16), 2);
}

TEST_F(NinjaTest, TheCloakMarksTheNinjaUnlessItKeepsItselfUncloaked) {
    auto* ninja = Make<CWNinja>(kKindNinja, 10, 10);
    ASSERT_NE(ninja, nullptr);
    ninja->StartSpellEffect(9, 2000, 0);
    EXPECT_EQ(ninja->cloaked, 1u);
    ninja->EndSpellEffect(9, 1, 0);
    EXPECT_EQ(ninja->cloaked, 0u);
    ninja->SetFlags(0x200);
    ninja->StartSpellEffect(9, 2000, 0);
    EXPECT_EQ(ninja->cloaked, 0u);
    // Another effect does not cloak.
    ninja->ClearFlags(0x200);
    // Effect 9 was started under the flag, so it is ended before effect 5 begins; otherwise a
    // cloak seen afterwards could be its doing.
    ninja->EndSpellEffect(9, 1, 0);
    ninja->StartSpellEffect(5, 1000, 0);
    EXPECT_EQ(ninja->cloaked, 0u);
}

TEST_F(NinjaTest, AComputerPlayersNinjaCloaksForASneakingWalkWhenItHasTheManna) {
    ai.managerExists = true;
    ai.computerPlayers.insert(1);
    struct TCase {
        const char* label;
        std::uint16_t manna;
        std::uint32_t mode;
        std::uint32_t flags;
        bool cloaks;
    };
    // 90 and 89 pin the manna limit from both sides. The last two rows hold 200, well above it, so
    // that mode 0 or flag 0x200 must be what prevents the cloak.
    const TCase cases[] = {
        {"sneaking with 90", 90, 2, 0, true},
        {"sneaking with 89", 89, 2, 0, false},
        {"walking plainly", 200, 0, 0, false},
        {"kept uncloaked", 200, 2, 0x200, false},
    };
    std::int16_t y = 5;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto* ninja = Make<CWNinja>(kKindNinja, 10, y);
        ASSERT_NE(ninja, nullptr);
        ninja->maxManna = 500;
        ninja->manna = c.manna;
        ninja->SetFlags(c.flags);
        ninja->SetProgram(MakeMoveProgram(20, y, 0, c.mode, 0), kProgramPriorityDefault);
        RunFor(100);
        EXPECT_EQ((ninja->spellEffects & (1u << 9)) != 0, c.cloaks);
        EXPECT_EQ(ninja->cloaked != 0, c.cloaks);
        y = static_cast<std::int16_t>(y + 3);
    }
}

TEST_F(NinjaTest, TheNinjasPanelShowsItsMannaWithThePowerIcon) {
    auto* ninja = Make<CWNinja>(kKindNinja, 10, 10);
    ASSERT_NE(ninja, nullptr);
    ninja->maxManna = 100;
    ninja->manna = 42;
    std::uint8_t record[kObjectInfoSize] = {};
    ninja->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
    CObjectInfoReader info(record);
    EXPECT_STREQ(info.GetValueText(3), "42");
    EXPECT_EQ(info.GetValueIcon(3), FindIconDef("powericon"));
}

TEST_F(NinjaTest, TheSpyWearsADisguiseOfItsOwnAndItFollowsItsExperience) {
    auto* spy = Make<CWSpy>(kKindSpy, 10, 10);
    ASSERT_NE(spy, nullptr);
    ASSERT_NE(spy->disguise, nullptr);
    EXPECT_EQ(spy->disguise->kingdom, 1);
    EXPECT_EQ(spy->disguise->value, 100);
    EXPECT_EQ(spy->disguise->level, spy->level);
    spy->AddExperience(500, 0);
    EXPECT_EQ(spy->disguise->level, spy->level);
    EXPECT_EQ(spy->disguise->points, spy->experience);
}

TEST_F(NinjaTest, UnmaskingCostsFiftyAPieceAndOnlyReachesDisguisedEnemiesInSight) {
    auto* ninja = Make<CWNinja>(kKindNinja, 10, 10);
    auto* near1 = Make<CWSpy>(kKindSpy, 12, 10, 2);
    auto* near2 = Make<CWSpy>(kKindSpy, 10, 13, 2);
    auto* near3 = Make<CWSpy>(kKindSpy, 8, 8, 2);
    auto* far = Make<CWSpy>(kKindSpy, 30, 30, 2);
    auto* friendly = Make<CWSpy>(kKindSpy, 11, 11, 1);
    ASSERT_TRUE(ninja && near1 && near2 && near3 && far && friendly);

    std::uint16_t budget = 120;
    const std::uint32_t idleBefore = ninja->idleTime;
    // 120 pays for two at 50 and leaves 20, so one of the three near spies goes untouched. The 0
    // names no posed kingdom: spies in their default disguise are reached.
    EXPECT_EQ(UnmaskDisguisedAround(*ninja, 0, budget), 2u);
    EXPECT_EQ(budget, 20);
    // The idle time grows by one kUnmaskIdleMs for the whole call, not once for each spy unmasked.
    EXPECT_EQ(ninja->idleTime, idleBefore + kUnmaskIdleMs);
    int unmasked = 0;
    // Which two are picked is left open, so the test counts them. An unmasked spy is known by its
    // disguise value falling from 100 to 50 and by the program that reveals it.
    for (CWSpy* spy : {near1, near2, near3}) {
        if (spy->disguise && spy->disguise->value == 50) {
            ++unmasked;
            ASSERT_NE(spy->program, nullptr);
            EXPECT_EQ(spy->program->Kind(), kProgRevealSelf);
        }
    }
    EXPECT_EQ(unmasked, 2);
    EXPECT_EQ(far->disguise->value, 100);
    EXPECT_EQ(friendly->disguise->value, 100);

    // Less than the price of one unmasks nobody.
    budget = 49;
    EXPECT_EQ(UnmaskDisguisedAround(*ninja, 0, budget), 0u);
    EXPECT_EQ(budget, 49);
}

TEST_F(NinjaTest, TheNinjaJumpsAWallOfTwoCellsButNotOfThree) {
    // A wall across the whole map, two cells thick at x 12-13 (a third
    // column at 14 for the second case), closed to every other walker.
    struct TCase {
        std::int16_t thickness;
        bool crosses;
    };
    for (const TCase c : {TCase{2, true}, TCase{3, false}}) {
        SCOPED_TRACE(c.thickness);
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 12; x < 12 + c.thickness; ++x)
                GetMapCell(x, y)->word |= kCellGateBits | kCellGroundTaken;
        auto* ninja = Make<CWNinja>(kKindNinja, 10, 10);
        CWUnit* soldier = Soldier(10, 20, 1);
        ASSERT_TRUE(ninja && soldier);
        ninja->SetProgram(MakeMoveProgram(20, 10, 0, 0, 0), kProgramPriorityDefault);
        soldier->SetProgram(MakeMoveProgram(20, 20, 0, 0, 0), kProgramPriorityDefault);
        bool jumped = false;
        // Single steps let the test catch the jump while it lasts and check the ninja's tile after
        // each advance; one long run would show just the end.
        for (int i = 0; i < 200; ++i) {
            Step();
            jumped = jumped || ninja->jumping != 0;
            // Never standing in the wall.
            EXPECT_FALSE(ninja->tileX >= 12 && ninja->tileX < 12 + c.thickness);
        }
        EXPECT_EQ(ninja->tileX > 12, c.crosses);
        EXPECT_EQ(jumped, c.crosses);
        if (c.crosses) {
            EXPECT_EQ(ninja->tileX, 20);
        }
        EXPECT_LT(soldier->tileX, 12);
        DeleteAllObjects();
        // The wall is bits in the map cells, not an object, so DeleteAllObjects does not remove
        // it.
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 12; x < 12 + c.thickness; ++x)
                GetMapCell(x, y)->word &= ~(kCellGateBits | kCellGroundTaken);
    }
}

TEST_F(NinjaTest, ASpyUnmasksOnlyEnemiesPosingAsItsOwnKingdomAndPaysWithItsDisguise) {
    auto* spy = Make<CWSpy>(kKindSpy, 10, 10);
    auto* posing = Make<CWSpy>(kKindSpy, 12, 10, 2);
    auto* plain = Make<CWSpy>(kKindSpy, 10, 12, 2);
    ASSERT_TRUE(spy && posing && plain && posing->disguise);
    // Copying the existing disguise and changing the kingdom alone keeps its value at 100, so the
    // price of 50 shows in the result.
    TUnitDisguise asOurs = *posing->disguise;
    asOurs.kingdom = 1;
    posing->Disguise(asOurs);
    ASSERT_NE(posing->disguise, nullptr);

    std::uint16_t budget = spy->disguise->value;
    // The second argument limits the search to enemies posing as that kingdom: posing wears
    // kingdom 1 and is found, plain keeps its own disguise and stays at 100. The budget goes from
    // 100 to 50.
    EXPECT_EQ(UnmaskDisguisedAround(*spy, spy->kingdom, budget), 1u);
    EXPECT_EQ(budget, 50);
    EXPECT_EQ(posing->disguise ? posing->disguise->value : 0, 50);
    EXPECT_EQ(plain->disguise->value, 100);
}

TEST_F(NinjaTest, TheNinjaRoundTripsItsRecordAndRefusesACutOne) {
    auto* ninja = Make<CWNinja>(kKindNinja, 10, 10);
    ASSERT_NE(ninja, nullptr);
    // The bytes differ from one another so that a swapped or misplaced field would show. Saved low
    // byte first, the three fields read 4 3 2 1, 1 0 0 0 and 6 5, the ending by which the cut
    // below finds the ninja's chunk.
    ninja->jumping = 0x01020304;
    ninja->cloaked = 1;
    ninja->jumpFrame = 0x0506;
    const TObjectHandle handle = ninja->GetHandle();
    const std::vector<std::uint8_t> good = SaveWorld();
    ASSERT_EQ(Reload(good), kLoadOk);
    const auto* loaded = dynamic_cast<CWNinja*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->jumping, 0x01020304u);
    EXPECT_EQ(loaded->cloaked, 1u);
    EXPECT_EQ(loaded->jumpFrame, 0x0506);
    EXPECT_EQ(SaveBytes(SaveWorldChunks), good);

    EXPECT_EQ(Reload(CutChunkEndingWith(good, {4, 3, 2, 1, 1, 0, 0, 0, 6, 5})), kLoadFailed);
}

} // namespace

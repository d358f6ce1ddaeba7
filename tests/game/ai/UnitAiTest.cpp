// The unit-level AI on a small world of real units: the alarm's throttle and
// square, the target priorities and the ranking's tie-breaks, the combat
// balance, a caster's spell choice, and the reactions of a person's units
// to an attack.
#include "game/ai/UnitAi.h"

#include "game/ai/AiClasses.h"
#include "game/ai/AiManager.h"
#include "game/ai/GameAiServices.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/Walls.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/units/Spells.h"
#include "gamedata/defs/SmallTables.h"
#include "tests/game/ai/AiTestScripts.h"
#include "tests/game/units/SoldierWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kScript = "RULE start\n    HAVE 4 peons\nEND\n";
constexpr std::uint16_t kMageKind = 17;
constexpr std::uint16_t kGalleonKind = 23;
constexpr std::uint16_t kDummyKind = 133;

class UnitAiTest : public CSoldierWorldTest {
protected:
    void SetUp() override {
        CSoldierWorldTest::SetUp();
        m_scripts.Add("data\\ai\\random.ais", kScript);
        m_scripts.Add("data\\ai\\dm.ais", kScript);
        SetAiServices(nullptr);
        InstallAiServices();
        for (std::uint8_t k : {1, 2, 3})
            if (!GetKingdom(k))
                AddKingdom(k);
        for (std::uint8_t k : {1, 2, 3})
            SetDiplomacy(k, k, kDiploSharedVision | kDiploSharedResources | kDiploSharedUnits | kDiploAlly);
        ResetUnitAiState();
        for (std::uint16_t kind : {kKindWallWood, kKindFakeWall})
            buildings.classes[kind] = [kind] { return ConstructWallClass(kind); };
    }
    void TearDown() override {
        DumpAiStatistics();
        SetAiServices(nullptr);
        FreeBonusTable();
        TakeDownSpells();
        DeleteAllObjects();
        FreeBuildingLists();
        CSoldierWorldTest::TearDown();
    }
    // Gives kingdom k a computer player and starts the AI.
    void StartComputerPlayer(std::uint8_t k) {
        GetKingdom(k)->aiFlags = 3;
        GetKingdom(k)->race = 1;
        LoadAiState(false);
        ASSERT_NE(TheAiManager(), nullptr);
        ASSERT_NE(TheAiManager()->GetAi(k), nullptr);
    }
    // An armed soldier (kind 3) of a kingdom with a range of its own.
    CWUnit* Armed(std::int16_t x, std::int16_t y, std::uint8_t kingdom, std::uint8_t range = 1) {
        CWUnit* unit = Soldier(x, y, kingdom);
        if (unit) {
            unit->SetFlags(kAiObjMilitary);
            const_cast<tagRaceDef*>(unit->raceDef)->range = range;
        }
        return unit;
    }
    static bool Attacks(const CWVisualObject* unit, const CWVisualObject* target) {
        return unit && unit->program && unit->program->Kind() == kProgAttack && unit->program->Count() > 1 &&
               unit->program->Cmd(1)->Handle() == target->GetHandle();
    }

    static constexpr std::int16_t kWallX = 20;
    static constexpr std::int16_t kRow = 16;
    // A finished wooden wall piece of a kingdom.
    CWVisualObject* Wall(std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        tagObjCreateData record = MakeRecord(kKindWallWood, x, y, kingdom, 1);
        auto* piece = dynamic_cast<CWWall*>(CreateObject(kKindWallWood, &record, kCreateScenarioObject));
        EXPECT_NE(piece, nullptr);
        if (piece)
            piece->AddBuildProgress(piece->buildNeeded);
        return piece;
    }
    // A wall of a kingdom across the whole map at column kWallX.
    std::vector<CWVisualObject*> WallAcross(std::uint8_t kingdom) {
        std::vector<CWVisualObject*> pieces;
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            if (CWVisualObject* piece = Wall(kWallX, y, kingdom))
                pieces.push_back(piece);
        return pieces;
    }
    // Closes the map to walkers except along row kRow and the wall's
    // column: the way from the west to the east side leads through the
    // wall, and the searches stay within the ground movers' limit.
    static void Corridor(bool on) {
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                if (y != kRow && x != kWallX) {
                    if (on)
                        GetMapCell(x, y)->word |= kCellClosed;
                    else
                        GetMapCell(x, y)->word &= ~kCellClosed;
                }
    }
    // The rows of the marked pieces.
    static std::vector<std::int16_t> Marked(const std::vector<CWVisualObject*>& pieces) {
        std::vector<std::int16_t> rows;
        for (CWVisualObject* piece : pieces)
            if (IsMarkedBlockingWall(*piece))
                rows.push_back(piece->tileY);
        return rows;
    }

    aitest::CMemoryScripts m_scripts;
};

// Two alarms on one object 99 ms apart: the second does nothing; 100 ms
// apart both run.
TEST_F(UnitAiTest, TheAlarmRunsAtMostOncePer100MsOfGameTime) {
    struct TCase {
        std::uint32_t gap;
        bool secondRuns;
    } cases[] = {{99, false}, {100, true}, {1, false}, {250, true}};
    for (const TCase& c : cases) {
        ResetUnitAiState();
        CWUnit* watch = Armed(10, 10, 1);
        CWUnit* intruder = Armed(12, 10, 2);
        CWUnit* neighbour = Armed(11, 12, 1);
        ASSERT_TRUE(watch && intruder && neighbour);
        session.SetGameTime(5000);
        ScanUnitSurroundings(*watch, *intruder);
        EXPECT_EQ(GetLastAlarmTime(*watch), 5000u);
        EXPECT_TRUE(Attacks(neighbour, intruder)) << c.gap;
        neighbour->SetProgram(MakeIdleProgram(), kProgramPriorityDefault);

        session.SetGameTime(5000 + c.gap);
        ScanUnitSurroundings(*watch, *intruder);
        EXPECT_EQ(UnitAiStats().alarms, 2u);
        EXPECT_EQ(UnitAiStats().skippedAlarms, c.secondRuns ? 0u : 1u) << c.gap;
        EXPECT_EQ(GetLastAlarmTime(*watch), c.secondRuns ? 5000 + c.gap : 5000u) << c.gap;
        EXPECT_EQ(Attacks(neighbour, intruder), c.secondRuns) << c.gap;
        DeleteAllObjects();
    }
}

// An object at (2, 2) of a computer player alarms the square (0, 0) to
// (8, 8); of a person, (0, 0) to (5, 5). Only armed objects of kingdoms that
// share units with it answer.
TEST_F(UnitAiTest, TheAlarmSquareIsSixCellsForAComputerPlayerAndThreeForAPerson) {
    struct TPlace {
        std::int16_t x, y;
        std::uint8_t kingdom;
        bool armed;
    };
    const TPlace places[] = {{5, 5, 1, true}, {6, 6, 1, true},  {8, 8, 1, true},
                             {9, 8, 1, true}, {4, 4, 1, false}, {3, 3, 3, true}};
    struct TCase {
        bool computer;
        bool answers[6];
    } cases[] = {
        {false, {true, false, false, false, false, false}},
        {true, {true, true, true, false, false, false}},
    };
    for (const TCase& c : cases) {
        ResetUnitAiState();
        std::vector<CWUnit*> around;
        for (const TPlace& p : places) {
            around.push_back(Armed(p.x, p.y, p.kingdom));
            ASSERT_NE(around.back(), nullptr);
            if (!p.armed)
                around.back()->ClearFlags(kAiObjMilitary);
            // Their own alarms as they take the intruder up are throttled,
            // so that only the square of the first one shows.
            around.back()->extraValue = 1000;
        }
        // The intruder comes last: nobody has seen it by itself.
        CWUnit* watch = Armed(2, 2, 1);
        CWUnit* intruder = Armed(1, 5, 2);
        ASSERT_TRUE(watch && intruder);
        if (c.computer)
            StartComputerPlayer(1);
        session.SetGameTime(1000);
        ScanUnitSurroundings(*watch, *intruder);
        for (std::size_t i = 0; i < around.size(); ++i)
            EXPECT_EQ(Attacks(around[i], intruder), c.answers[i]) << c.computer << " place " << i;
        DumpAiStatistics();
        DeleteAllObjects();
        Corridor(false);
        GetKingdom(1)->aiFlags = 0;
    }
}

// The priority of a target: the preferred class outranks every table value;
// otherwise the category's value for the attacker.
TEST_F(UnitAiTest, TargetPriorityByCategoryAndPreferredClass) {
    struct TCase {
        bool military;
        bool preferred;
        std::int32_t expected;
    } cases[] = {{true, false, 4000}, {false, false, 3000}, {true, true, 9000}, {false, true, 9000}};
    for (const TCase& c : cases) {
        CWUnit* unit = Armed(10, 10, 1);
        CWUnit* target = Soldier(12, 10, 2);
        ASSERT_TRUE(unit && target);
        if (c.military)
            target->SetFlags(kAiObjMilitary);
        else
            target->ClearFlags(kAiObjMilitary);
        unit->attackTypeFilter = c.preferred ? target->GetClassId() : 0;
        EXPECT_EQ(TargetPriority(*unit, *target), c.expected) << c.military << c.preferred;
        DeleteAllObjects();
    }
}

// The ranking of two targets of equal priority for a person's unit at
// (20, 20): range first, then health when the distances differ by less than
// 2, then distance.
TEST_F(UnitAiTest, TheRankingBreaksTiesByRangeHealthAndDistance) {
    struct TCase {
        const char* name;
        std::uint8_t range;
        std::int16_t bestCells, candidateCells;
        std::uint16_t bestHealth, candidateHealth;
        int expected;
    } cases[] = {
        {"weaker one a cell farther", 6, 3, 4, 100, 70, 1},
        {"stronger one a cell farther", 6, 3, 4, 70, 100, 0},
        {"health gap of 10 only: nearer", 6, 4, 3, 100, 90, 1},
        {"health gap of 10 only: farther", 6, 3, 4, 100, 90, 0},
        {"in range beats out of range", 2, 6, 3, 50, 100, 1},
        {"out of range never beats in range", 2, 3, 6, 100, 50, 0},
        {"far apart: nearer wins", 12, 3, 8, 100, 10, 0},
        {"equal distance: the best stays", 6, 4, 4, 100, 100, 0},
    };
    for (const TCase& c : cases) {
        CWUnit* unit = Armed(20, 20, 1, c.range);
        CWUnit* best = Armed(static_cast<std::int16_t>(20 + c.bestCells), 20, 2);
        CWUnit* candidate = Armed(20, static_cast<std::int16_t>(20 + c.candidateCells), 2);
        ASSERT_TRUE(unit && best && candidate);
        best->health = c.bestHealth;
        candidate->health = c.candidateHealth;
        EXPECT_EQ(PickBetterTarget(best, candidate, *unit), c.expected) << c.name;
        DeleteAllObjects();
    }
}

// What the ranking refuses outright, and a higher priority that wins over
// distance.
TEST_F(UnitAiTest, TheRankingRefusesFriendsAndPrefersHigherPriorities) {
    CWUnit* unit = Armed(20, 20, 1, 6);
    CWUnit* friendUnit = Armed(21, 20, 1);
    CWUnit* worker = Soldier(22, 20, 2);
    CWUnit* soldier = Armed(26, 20, 2);
    ASSERT_TRUE(unit && friendUnit && worker && soldier);
    worker->ClearFlags(kAiObjMilitary);
    EXPECT_EQ(PickBetterTarget(nullptr, friendUnit, *unit), 0);
    EXPECT_EQ(PickBetterTarget(nullptr, nullptr, *unit), 0);
    EXPECT_EQ(PickBetterTarget(nullptr, worker, *unit), 1);
    // The soldier (4000) beats the nearer worker (3000), never the reverse.
    EXPECT_EQ(PickBetterTarget(worker, soldier, *unit), 1);
    EXPECT_EQ(PickBetterTarget(soldier, worker, *unit), 0);
    // The preferred class outranks the table.
    unit->attackTypeFilter = worker->GetClassId();
    worker->SetFlags(kAiObjMilitary);
    soldier->ClearFlags(kAiObjMilitary);
    EXPECT_EQ(TargetPriority(*unit, *worker), kPreferredTargetPriority);
}

// The balance is the attack times the bonus cell of the attacker's race row
// and the target's race column, divided by 100 toward zero; race 0 counts as
// race 1.
TEST_F(UnitAiTest, CombatBalanceWeighsTheAttackByTheRacesBonusCell) {
    ASSERT_EQ(LoadBonusTable(), 0);
    struct TCase {
        std::uint8_t attackerRace, targetRace;
        std::int16_t factor;
        std::int32_t expected;
    } cases[] = {{1, 1, 150, 45}, {0, 1, 150, 45}, {2, 3, -55, -16}, {3, 2, 33, 9}, {1, 2, 0, 0}};
    for (const TCase& c : cases) {
        CWUnit* attacker = Armed(10, 10, 1);
        CWUnit* target = Armed(12, 10, 2);
        ASSERT_TRUE(attacker && target);
        attacker->race = c.attackerRace;
        target->race = c.targetRace;
        attacker->attack = 30;
        TBonusCell* cell = GetBonusCell(static_cast<std::int16_t>(attacker->GetClassId()),
                                        static_cast<std::int16_t>(target->GetClassId()));
        ASSERT_NE(cell, nullptr);
        std::memset(cell, 0, sizeof *cell);
        const int row = c.attackerRace == 0 ? 0 : c.attackerRace - 1;
        const int column = c.targetRace == 0 ? 0 : c.targetRace - 1;
        cell->value[row * 3 + column] = c.factor;
        std::int16_t value = 0;
        BYTE percent = 0;
        ASSERT_TRUE(GetBonus(attacker->GetClassId(), target->GetClassId(), attacker->race, target->race,
                             value, percent));
        ASSERT_EQ(attacker->GetAttack(), 30u);
        EXPECT_EQ(CombatBalance(*attacker, *target), c.expected) << int(c.attackerRace) << int(c.targetRace);
        DeleteAllObjects();
    }
}

// The spell program a mage opens with: none for a weak target or a dummy;
// a bolt of lightning for a strong or a dangerous one; fire rain over a
// crowd of enemies, but never where it would fall on the mage itself or on
// a unit of its own side (a freeze holds the crowd then); a whirlpool for a
// warship.
TEST_F(UnitAiTest, AMageChoosesItsSpellByTheTarget) {
    struct TCase {
        const char* name;
        std::uint16_t targetKind;
        std::uint16_t health;
        bool attacksMage;
        int crowd; // other enemies next to the target
        int spell; // -1 none
        // The mage's cell (x; 0 for the usual, far away) and a soldier of
        // its own beside the crowd.
        std::int16_t mageX = 0;
        bool ownBeside = false;
    } cases[] = {
        {"weak target", 3, 10, false, 0, -1},
        {"dummy", kDummyKind, 200, false, 0, -1},
        {"healthy soldier", 3, 120, false, 0, kLightningSpell},
        {"soldier of middling health", 3, 60, false, 0, -1},
        {"dangerous soldier", 3, 60, true, 0, kLightningSpell},
        {"crowd", 3, 60, false, 2, kFireRainSpell},
        {"crowd beside a soldier of the mage's own: freeze instead", 3, 60, false, 2, kFreezeSpell, 0, true},
        {"crowd within the rain's reach of the mage: freeze instead", 3, 60, false, 2, kFreezeSpell, 27},
        {"crowd just out of the rain's reach", 3, 60, false, 2, kFireRainSpell, 25},
        {"warship", kGalleonKind, 60, false, 0, kWhirlpoolSpell},
    };
    for (const TCase& c : cases) {
        auto* mage = Make<CWUnit>(kMageKind, c.mageX != 0 ? c.mageX : 10, 10, 1);
        ASSERT_NE(mage, nullptr);
        mage->SetMaxManna(1000);
        mage->SetManna(1000);
        // Far enough from the mage that nobody attacks by itself.
        CWVisualObject* target = c.targetKind == 3 ? Armed(30, 10, 2) : nullptr;
        if (!target) {
            tagObjCreateData record = MakeRecord(c.targetKind, 30, 10, 2);
            target = CreateObject(c.targetKind, &record, kCreateScenarioObject);
        }
        if (!target) {
            ADD_FAILURE() << c.name << ": no target";
            DeleteAllObjects();
            continue;
        }
        target->health = c.health;
        for (int i = 0; i < c.crowd; ++i)
            Armed(30, static_cast<std::int16_t>(11 + i), 2);
        if (c.ownBeside)
            Armed(32, 12, 1);
        if (c.attacksMage)
            target->SetProgram(MakeAttackProgram(mage, 1, 0, 0), 0);
        TProgram* chosen = ChooseSpell(*mage, *target);
        if (c.spell < 0) {
            EXPECT_EQ(chosen, nullptr) << c.name << ": spell " << (chosen ? int(chosen->Cmd(2)->A()) : -1)
                                       << " kind " << (chosen ? chosen->Kind() : 0) << " program "
                                       << (target->program ? target->program->Kind() : 0);
        } else if (!chosen) {
            ADD_FAILURE() << c.name << ": no spell";
        } else {
            EXPECT_EQ(chosen->Kind(), kProgCastSpell) << c.name;
            EXPECT_EQ(chosen->Cmd(2)->Id(), kCmdSpell) << c.name;
            EXPECT_EQ(static_cast<int>(chosen->Cmd(2)->A()), c.spell) << c.name;
        }
        FreeObjectProgram(&chosen);
        DeleteAllObjects();
    }
}

// A caster is worth a spell only as a unit and only while the caster has
// more than 59 manna.
TEST_F(UnitAiTest, WhatIsWorthASpell) {
    struct TCase {
        std::uint16_t manna;
        std::uint16_t health;
        bool expected;
    } cases[] = {{60, 120, true}, {59, 120, false}, {60, 50, false}, {200, 100, true}};
    for (const TCase& c : cases) {
        auto* mage = Make<CWUnit>(kMageKind, 10, 10, 1);
        CWUnit* target = Armed(12, 10, 2);
        ASSERT_TRUE(mage && target);
        mage->SetMaxManna(500);
        mage->SetManna(c.manna);
        target->health = c.health;
        EXPECT_EQ(IsWorthASpell(*mage, *target), c.expected) << c.manna << " " << c.health;
        DeleteAllObjects();
    }
}

} // namespace

namespace {

// Taking up a target and fleeing keep what a person's unit was doing, so
// that it goes on with it afterwards; a computer player's unit keeps
// nothing (its player gives it new work).
TEST_F(UnitAiTest, APersonsUnitKeepsItsWorkAcrossAFightOrAFlight) {
    struct TCase {
        const char* name;
        bool computer;
        bool flee;
        std::uint16_t program; // the kind it runs afterwards
        std::uint16_t priority;
        bool kept;
    } cases[] = {
        {"person fights", false, false, kProgAttack, kEngagePriority, true},
        {"person flees", false, true, kProgRunaway, kFlightPriority, true},
        {"computer fights", true, false, kProgAttack, kEngagePriority, false},
        {"computer flees", true, true, kProgRunaway, kFlightPriority, false},
    };
    for (const TCase& c : cases) {
        CWUnit* unit = Armed(20, 20, 1);
        CWUnit* enemy = Armed(24, 20, 2);
        ASSERT_TRUE(unit && enemy);
        const TShortPoint patrol[] = {{20, 30}};
        unit->SetProgram(MakePatrolProgram(20, 20, 1, patrol), kProgramPriorityDefault);
        ASSERT_NE(unit->program, nullptr);
        ASSERT_EQ(unit->program->Kind(), kProgPatrol);
        if (c.computer)
            StartComputerPlayer(1);
        if (c.flee)
            EXPECT_EQ(SetUnitMoveProgram(*unit, enemy->tileX, enemy->tileY, 5, 3000), 1u) << c.name;
        else
            EXPECT_TRUE(EngageTarget(*unit, *enemy)) << c.name;
        ASSERT_NE(unit->program, nullptr) << c.name;
        EXPECT_EQ(unit->program->Kind(), c.program) << c.name;
        EXPECT_EQ(unit->program->Priority(), c.priority) << c.name;
        ASSERT_EQ(unit->preIdleProgram != nullptr, c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(unit->preIdleProgram->Kind(), kProgPatrol) << c.name;
        }
        DumpAiStatistics();
        DeleteAllObjects();
        GetKingdom(1)->aiFlags = 0;
    }
}

// A unit its own kingdom may not command (the peace of the session) neither
// fights nor flees for the AI.
TEST_F(UnitAiTest, NothingHappensToAUnitItsKingdomMayNotCommand) {
    CWUnit* unit = Armed(20, 20, 1);
    CWUnit* enemy = Armed(23, 20, 2);
    ASSERT_TRUE(unit && enemy);
    unit->SetProgram(MakeIdleProgram(), kProgramPriorityDefault);
    session.settings.peace = 1;
    EXPECT_FALSE(EngageTarget(*unit, *enemy));
    EXPECT_EQ(ConsiderTarget(*unit, *enemy), 0u);
    EXPECT_EQ(SetUnitMoveProgram(*unit, enemy->tileX, enemy->tileY, 5, 3000), 0u);
    EXPECT_EQ(unit->program->Kind(), kProgIdle);
    EXPECT_EQ(unit->preIdleProgram, nullptr);
}

// A line of enemy wall pieces across the map between a computer player's
// soldier and its goal: the search stops short of the goal, a way through
// the wall is found, and the pieces within 3 cells of the crossing are
// marked as targets of their own, whom the soldier then takes up. Another
// search finds a piece marked already and marks nothing more; a person's
// soldier marks nothing.
TEST_F(UnitAiTest, AnEnemyWallInTheWayOfAComputerPlayersUnitBecomesItsTarget) {
    for (const bool computer : {false, true}) {
        ResetUnitAiState();
        if (computer)
            StartComputerPlayer(1);
        SetDiplomacy(1, 2, GetDiplomacy(1, 2) | kDiploEnemy);
        SetDiplomacy(2, 1, GetDiplomacy(2, 1) | kDiploEnemy);
        const std::vector<CWVisualObject*> pieces = WallAcross(2);
        ASSERT_EQ(pieces.size(), std::size_t(kTestMapSize));
        Corridor(true);
        CWUnit* soldier = Armed(kWallX - 6, kRow, 1);
        ASSERT_NE(soldier, nullptr);
        TUnitMove* moves = nullptr;
        std::uint16_t reached = 0;
        EXPECT_EQ(soldier->FindUnitPath({kWallX + 6, kRow, kWallX + 6, kRow}, 0, moves, reached, 0), 1u);
        FreeMoveList(moves);

        const std::vector<std::int16_t> marked = Marked(pieces);
        if (!computer) {
            EXPECT_TRUE(marked.empty());
        } else {
            ASSERT_EQ(marked.size(), 7u);
            const std::int16_t crossing = marked[3];
            EXPECT_LE(std::abs(crossing - kRow), 1);
            EXPECT_EQ(marked.front(), crossing - 3);
            EXPECT_EQ(GetAiCategory(pieces[crossing]), 13);
            EXPECT_EQ(GetAiCategory(pieces[crossing + 4]), 1);
            // A piece marked already: another search marks no more.
            pieces[crossing + 3]->holderHandle = 0;
            EXPECT_EQ(soldier->FindUnitPath({kWallX + 6, kRow, kWallX + 6, kRow}, 0, moves, reached, 0), 1u);
            FreeMoveList(moves);
            EXPECT_FALSE(IsMarkedBlockingWall(*pieces[crossing + 3]));
            // The soldier goes for a marked piece.
            CWVisualObject* target = FindTargetForUnit(*TheAiManager()->GetAi(1), *soldier);
            ASSERT_NE(target, nullptr);
            EXPECT_TRUE(IsMarkedBlockingWall(*target));
        }
        DeleteAllObjects();
        GetKingdom(1)->aiFlags = 0;
    }
}

// The second search of the wall marking runs under the ground movers'
// expansion limit once the computer players are installed, and is left out
// while no wall piece exists. On a map whose way is blocked by terrain
// alone only the soldier's own search runs, with or without the limit; a
// wall of the kingdom's own elsewhere brings the second search back (and it
// marks nothing); through an enemy wall the limited search marks the same
// pieces as the unlimited one.
TEST_F(UnitAiTest, TheWallSearchIsLeftOutOnlyWhereNoWallCanLieOnTheWay) {
    StartComputerPlayer(1);
    struct TRun {
        std::vector<std::int16_t> marked;
        std::uint32_t searches = 0;
    };
    // The searches of a soldier from the west across to the east side.
    auto run = [&](const std::vector<CWVisualObject*>& pieces, bool limited) {
        SetAiStepCostRule(limited ? GroundGateStepCost : nullptr);
        ResetUnitAiState();
        for (CWVisualObject* piece : pieces)
            piece->holderHandle = 0;
        TRun result;
        CWUnit* soldier = Armed(kWallX - 6, kRow, 1);
        EXPECT_NE(soldier, nullptr);
        if (!soldier)
            return result;
        TUnitMove* moves = nullptr;
        std::uint16_t reached = 0;
        const std::uint32_t before = GetPathStats().searches;
        soldier->FindUnitPath({kWallX + 6, kRow, kWallX + 6, kRow}, 0, moves, reached, 0);
        result.searches = GetPathStats().searches - before;
        FreeMoveList(moves);
        result.marked = Marked(pieces);
        DestroyObject(soldier);
        return result;
    };
    auto same = [&](const char* what, const std::vector<CWVisualObject*>& pieces) {
        SCOPED_TRACE(what);
        const TRun full = run(pieces, false);
        const TRun limited = run(pieces, true);
        EXPECT_EQ(limited.marked, full.marked);
        EXPECT_EQ(limited.searches, full.searches);
        return limited;
    };
    Corridor(true);
    // The wall's column closed as well: no way across at all.
    for (std::int16_t y = 0; y < kTestMapSize; ++y)
        GetMapCell(kWallX, y)->word |= kCellClosed;
    EXPECT_EQ(CWWallSegment::CountExisting(), 0u);
    const TRun alone = same("no wall anywhere", {});
    EXPECT_TRUE(alone.marked.empty());
    const std::vector<CWVisualObject*> own = {Wall(4, kRow, 1)};
    const TRun ours = same("a wall of the kingdom's own", own);
    EXPECT_TRUE(ours.marked.empty());
    EXPECT_EQ(ours.searches, alone.searches + 1);
    for (CWVisualObject* piece : own)
        DestroyObject(piece);
    for (std::int16_t y = 0; y < kTestMapSize; ++y)
        GetMapCell(kWallX, y)->word &= ~kCellClosed;
    const TRun walled = same("an enemy wall across the way", WallAcross(2));
    EXPECT_EQ(walled.marked.size(), 7u);
    EXPECT_EQ(walled.searches, alone.searches + 1);
    DeleteAllObjects();
    Corridor(false);
    SetAiStepCostRule(GroundGateStepCost);
}

} // namespace

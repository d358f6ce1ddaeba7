// The war planners of a computer player on a small world: the pace of its
// attacks by difficulty, one group a step that never goes where it stands,
// the area buildings it wishes for, and its wishes for ships by water size
// with the crossing decision.
#include "game/ai/AiClasses.h"
#include "game/ai/AiManager.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/AiTransport.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/Tower.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/units/Unit.h"
#include "gamedata/defs/ClassNames.h"
#include "tests/game/objects/path/TextMap.h"
#include "tests/game/units/UnitWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class CDifficultyServices : public CAiSessionServices {
public:
    std::uint8_t GetDifficulty() override { return difficulty; }
    std::uint8_t difficulty = 1;
};

class AiWarPlannersTest : public CUnitWorldTest {
protected:
    void SetUp() override {
        CUnitWorldTest::SetUp();
        SetAiSessionServices(&m_services);
        m_land = std::make_unique<CLandAnalysis>();
        m_land->Build();
        m_manager = std::make_unique<AiManager>();
    }
    void TearDown() override {
        for (int k = 0; k < kAiSlots; ++k)
            m_manager->SetAi(k, nullptr);
        m_ais.clear();
        m_manager.reset();
        m_land.reset();
        ClearAiReachCache();
        SetAiSessionServices(nullptr);
        CUnitWorldTest::TearDown();
    }
    // The computer player of kingdom 1 at the difficulty, with its home at
    // (10, 10); it keeps records of the areas made afterwards.
    PlayerAi& Ai(std::uint8_t difficulty) {
        m_services.difficulty = difficulty;
        m_ais.push_back(std::make_unique<PlayerAi>());
        PlayerAi& ai = *m_ais.back();
        ai.Setup(1, 1, 3);
        ai.HomeKnown = 1;
        ai.HomeX = 10;
        ai.HomeY = 10;
        m_manager->SetAi(1, &ai);
        return ai;
    }
    CWVisualObject* Armed(std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* soldier = Soldier(x, y, kingdom);
        soldier->SetFlags(kAiObjMilitary);
        return soldier;
    }
    void Enlist(PlayerAi& ai, CWVisualObject* unit) { ai.Army.push_back({unit, unit->GetHandle(), 0}); }
    TAiArea* Area(std::uint16_t kind, std::uint32_t param, TAiRect rect) {
        TAiArea* area = m_manager->CreateArea(kind, param, rect, nullptr);
        EXPECT_NE(area, nullptr);
        return area;
    }
    static std::uint16_t ProgramKindOf(CWVisualObject* unit) {
        return unit->program ? unit->program->Kind() : 0;
    }
    // Two soldiers of kingdom 1 sent as a group to the first of two places
    // where enemy troops stand, each needing more than is there.
    struct TMarch {
        CWVisualObject* marcher = nullptr;
        CWVisualObject* follower = nullptr;
        CWVisualObject* enemy = nullptr; // the first place's
        TAiArea* first = nullptr;
        TAiArea* second = nullptr;
        TAiAreaRecord* to = nullptr;
        TAiAreaRecord* other = nullptr;
    };
    bool SendTwoToTheFirstOfTwoPlaces(PlayerAi& ai, TMarch& m) {
        m.marcher = Armed(12, 12, 1);
        m.follower = Armed(13, 12, 1);
        Enlist(ai, m.marcher);
        Enlist(ai, m.follower);
        m.first = Area(kAreaUnits, 2, {40, 40, 55, 55});
        m.second = Area(kAreaUnits, 2, {0, 40, 15, 55});
        if (!m.first || !m.second)
            return false;
        m.enemy = Armed(50, 50, 2);
        m.first->present[2].Add(*m.enemy);
        m.second->present[2].Add(*Armed(5, 50, 2));
        m.to = ai.AreaRecord(m.first->id);
        m.other = ai.AreaRecord(m.second->id);
        if (!m.to || !m.other)
            return false;
        ai.RateArea(*m.to, true);
        std::uint32_t strength = 0;
        return ai.SendForce(*m.to, strength) == 1 && ProgramKindOf(m.marcher) == kProgApproach &&
               ProgramKindOf(m.follower) == kProgApproach;
    }

    CDifficultyServices m_services;
    std::unique_ptr<CLandAnalysis> m_land;
    std::unique_ptr<AiManager> m_manager;
    std::vector<std::unique_ptr<PlayerAi>> m_ais;
};

TEST_F(AiWarPlannersTest, AttacksOnForeignHomesFollowTheDifficultysPace) {
    struct TCase {
        const char* what;
        std::uint8_t difficulty;
        std::uint32_t now;
        std::uint32_t initial;
        int sent;
        std::uint32_t next;
    };
    const TCase cases[] = {
        {"easy: no attack in the first 30 minutes", 0, 1000, kAiEasyPeaceMs, 0, kAiEasyPeaceMs},
        {"easy: after 30 minutes, then 15 minutes later", 0, kAiEasyPeaceMs, kAiEasyPeaceMs, 1,
         kAiEasyPeaceMs + kAiAttackPauseMs},
        {"hard: at once and without a pause", 2, 1000, 0, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteAllObjects();
        session.SetGameTime(c.now);
        PlayerAi& ai = Ai(c.difficulty);
        EXPECT_EQ(ai.NextAttackTime, c.initial);
        CWVisualObject* mine = Armed(8, 8, 1);
        Enlist(ai, mine);
        TAiArea* home = Area(kAreaHome, 2, {40, 40, 55, 55});
        ASSERT_NE(home, nullptr);
        CWVisualObject* keeper = Soldier(48, 48, 2);
        home->present[2].Add(*keeper);
        TAiAreaRecord* record = ai.AreaRecord(home->id);
        ASSERT_NE(record, nullptr);
        ai.RateArea(*record, true);
        std::uint32_t strength = 0;
        EXPECT_EQ(ai.SendForce(*record, strength), c.sent);
        EXPECT_EQ(ai.NextAttackTime, c.next);
        EXPECT_EQ(ProgramKindOf(mine) == kProgApproach, c.sent == 1);
        m_manager->DeleteArea(home);
    }
}

TEST_F(AiWarPlannersTest, OneGroupAStepAndNoneToWhereItStands) {
    PlayerAi& ai = Ai(1);
    CWVisualObject* inside = Armed(44, 44, 1);
    CWVisualObject* away = Armed(12, 12, 1);
    CWVisualObject* third = Armed(14, 12, 1);
    for (CWVisualObject* u : {inside, away, third})
        Enlist(ai, u);
    // Two places where enemy troops stand, each needing more than is there.
    TAiArea* first = Area(kAreaUnits, 2, {40, 40, 55, 55});
    TAiArea* second = Area(kAreaUnits, 2, {0, 40, 15, 55});
    ASSERT_TRUE(first && second);
    first->present[2].Add(*Armed(50, 50, 2));
    first->present[2].Add(*Armed(51, 50, 2));
    first->present[1].Add(*inside);
    second->present[2].Add(*Armed(5, 50, 2));
    m_manager->AdvanceStamp(first);
    m_manager->AdvanceStamp(second);
    ai.PlanMilitary();
    EXPECT_EQ(ai.ForcesSent, 1u);
    EXPECT_NE(ProgramKindOf(inside), kProgApproach) << "already in the area it was rated for";
    EXPECT_TRUE(ProgramKindOf(away) == kProgApproach || ProgramKindOf(third) == kProgApproach);
    // The list stays sorted by priority, highest first.
    for (std::size_t i = 1; i < ai.AreaChain.size(); ++i)
        EXPECT_GE(ai.AreaRecord(ai.AreaChain[i - 1])->Priority, ai.AreaRecord(ai.AreaChain[i])->Priority);
    // An area that holds its need gets nobody.
    TAiAreaRecord* record = ai.AreaRecord(first->id);
    record->NeedForce = 0;
    EXPECT_EQ(ai.TryArea(*record), 0);
}

// A soldier on its way to an area that needs it is no free force for
// another area: it is counted for another area only once the one it marches
// to can spare it.
TEST_F(AiWarPlannersTest, ASoldierOnItsWayIsFreeOnlyWhenItsAreaCanSpareIt) {
    PlayerAi& ai = Ai(1);
    TMarch m;
    ASSERT_TRUE(SendTwoToTheFirstOfTwoPlaces(ai, m));
    // A later step: on the march, heading for the first area and counted
    // there as coming.
    m.to->Assigned = 0;
    for (CWVisualObject* unit : {m.marcher, m.follower}) {
        AsUnit(unit)->destSlot = GetMapBlockOfCell(48, 48);
        m.first->incoming[1].Add(*unit);
    }
    m_manager->AdvanceStamp(m.first);
    ai.RateArea(*m.to, true);
    ai.RateArea(*m.other, true);
    std::uint32_t nearForce = 0, farForce = 0;
    EXPECT_EQ(ai.ChooseForce(*m.other, nearForce, farForce), 0);
    EXPECT_EQ(nearForce + farForce, 0u);
    // The first area's enemy is gone: it can spare the soldier.
    m.first->present[2].Remove(*m.enemy);
    m_manager->AdvanceStamp(m.first);
    ai.RateArea(*m.to, true);
    ai.ChooseForce(*m.other, nearForce, farForce);
    EXPECT_GT(nearForce + farForce, 0u);
    for (CWVisualObject* unit : {m.marcher, m.follower})
        AsUnit(unit)->destSlot = nullptr;
}

// A group sent to an area first gathers on its way and heads for the
// gathering place, where no area counts it as coming. It is still no free
// force: neither another area nor a second call of its own area takes it
// while its area needs it. Before, a kingdom whose groups gathered far from
// every area sent the same soldiers to one enemy home after another, every
// few seconds, for the rest of the game, and none of them ever arrived.
TEST_F(AiWarPlannersTest, AGroupGatheringOnItsWayIsNoFreeForceForAnotherArea) {
    PlayerAi& ai = Ai(1);
    TMarch m;
    ASSERT_TRUE(SendTwoToTheFirstOfTwoPlaces(ai, m));
    // A later step: gathering near where they stood, outside every area.
    m.to->Assigned = 0;
    for (CWVisualObject* unit : {m.marcher, m.follower})
        AsUnit(unit)->destSlot = GetMapBlockOfCell(20, 20);
    ai.RateArea(*m.to, true);
    ai.RateArea(*m.other, true);
    std::uint32_t nearForce = 0, farForce = 0;
    EXPECT_EQ(ai.ChooseForce(*m.other, nearForce, farForce), 0);
    EXPECT_EQ(nearForce + farForce, 0u) << "called away from the area they gather for";
    const std::uint32_t sent = ai.ForcesSent;
    std::uint32_t strength = 0;
    EXPECT_EQ(ai.SendForce(*m.to, strength), 0) << "sent again to the area they gather for";
    EXPECT_EQ(ai.ForcesSent, sent);
    for (CWVisualObject* unit : {m.marcher, m.follower})
        AsUnit(unit)->destSlot = nullptr;
}

// A soldier struck down on its way still finishes the step it was taking,
// and its death begins only afterwards. That step moves it in the records of
// the areas like any other: the area it walked into counts it as there and
// no longer as coming, and its death then takes it out. Before, the step of
// a dying soldier was not recorded, and the area counted it as coming for
// the rest of the game; a kingdom whose base showed soldiers of a beaten
// enemy on their way never attacked that enemy's home again.
TEST_F(AiWarPlannersTest, ASoldierThatDiesOnItsWayLeavesNoCountBehind) {
    Ai(1);
    // The area of a unit of kingdom 1, which stays while that unit stands.
    TAiArea* area = m_manager->CreateArea(kAreaUnits, 1, {32, 32, 47, 47}, Armed(44, 44, 1));
    ASSERT_NE(area, nullptr);
    CWVisualObject* soldier = Armed(28, 40, 2);
    TMapBlock* start = soldier->mapBlock;
    TMapBlock* goal = GetMapBlockOfCell(40, 40);
    TMapBlock* next = GetMapBlockOfCell(33, 40);
    ASSERT_TRUE(start && goal && next && start != next);
    m_manager->OnUnitAreaChange(soldier, nullptr, goal);
    AsUnit(soldier)->destSlot = goal;
    ASSERT_EQ(area->incoming[2].Count(kAiMaskMilUnits), 1u);
    ASSERT_EQ(area->present[2].Count(kAiMaskMilUnits), 0u);

    soldier->SetFlags(kObjDying);
    UnlinkObjectFromBlock(*soldier, true);
    LinkObjectToBlock(*soldier, *next, true);
    m_manager->OnObjectMoved(soldier, start, next);
    EXPECT_EQ(area->incoming[2].Count(kAiMaskMilUnits), 0u);
    EXPECT_EQ(area->present[2].Count(kAiMaskMilUnits), 1u);

    // Its death: the destination it had is cleared, then it leaves the
    // records.
    m_manager->OnUnitAreaChange(soldier, goal, next);
    AsUnit(soldier)->destSlot = next;
    m_manager->OnUnitEvent(soldier);
    EXPECT_EQ(area->incoming[2].Count(kAiMaskAll), 0u);
    EXPECT_EQ(area->incoming[2].Sum(kAiMaskAll), 0u);
    EXPECT_EQ(area->present[2].Count(kAiMaskAll), 0u);
    EXPECT_EQ(area->present[2].Sum(kAiMaskAll), 0u);
    AsUnit(soldier)->destSlot = nullptr;
}

// A peon's score for being called away from its work: what the areas of its
// block want of soldiers and do not hold of the kingdom's own, weighed by
// what it does (an idle one half as much again).
TEST_F(AiWarPlannersTest, APeonsScoreIsTheForceItsAreaWantsAndDoesNotHold) {
    PlayerAi& ai = Ai(1);
    CWVisualObject* peon = Soldier(44, 44, 1);
    TAiArea* area = Area(kAreaUnits, 2, {40, 40, 55, 55});
    ASSERT_TRUE(peon && area);
    for (std::int16_t x : {50, 51, 52})
        area->present[2].Add(*Armed(x, 50, 2));
    TAiAreaRecord* record = ai.AreaRecord(area->id);
    ASSERT_NE(record, nullptr);
    ai.RateArea(*record, true);
    const std::int64_t wanted = record->NeedForce;
    ASSERT_GT(wanted, 0);
    peon->SetProgram(MakeIdleProgram(), 4000);
    EXPECT_EQ(ai.ScoreUnit(peon), wanted * 3 / 2 + 1);
    // An own soldier in the area makes up part of the want.
    CWVisualObject* guard = Armed(45, 45, 1);
    area->present[1].Add(*guard);
    const std::int64_t held = area->present[1].Sum(kAiMaskMilUnits);
    ASSERT_LT(held, wanted);
    EXPECT_EQ(ai.ScoreUnit(peon), (wanted - held) * 3 / 2 + 1);
}

TEST_F(AiWarPlannersTest, PeonsNearestToAnIntruderTakeItOnUntilTheyMatchIt) {
    PlayerAi& ai = Ai(1);
    TAiArea* home = Area(kAreaHome, 1, {0, 0, 23, 23});
    ASSERT_NE(home, nullptr);
    // Three workers at home (civil units), the nearest first.
    std::vector<CWVisualObject*> workers = {Soldier(12, 10, 1), Soldier(6, 6, 1), Soldier(2, 2, 1)};
    for (CWVisualObject* w : workers) {
        PlayerAi::AddToList(ai.Peons, w);
        home->present[1].Add(*w);
    }
    CWVisualObject* intruder = Armed(14, 10, 2);
    home->present[2].Add(*intruder);
    m_manager->AdvanceStamp(home);
    ai.OnEnemyObject(intruder);
    // One and a half times the intruder's strength: the two nearest go.
    EXPECT_EQ(ProgramKindOf(workers[0]), kProgAttack);
    EXPECT_EQ(ProgramKindOf(workers[1]), kProgAttack);
    EXPECT_NE(ProgramKindOf(workers[2]), kProgAttack);
}

TEST_F(AiWarPlannersTest, AreaBuildingWishesByDifficulty) {
    constexpr std::uint16_t kTower = kAiKindTowerFirst + 1;
    struct TCase {
        const char* what;
        std::uint8_t difficulty;
        std::uint16_t towers, barracks;
        std::vector<std::uint16_t> wished;
    };
    const TCase cases[] = {
        {"home without towers or barracks", 0, 0, 0, {kTower, kAiKindBarrack}},
        {"easy home stops at five towers", 0, 5, 0, {kAiKindBarrack}},
        {"normal home wants ten", 1, 5, 2, {kTower}},
        {"normal: nothing after ten towers and two barracks", 1, 10, 2, {}},
        {"hard: an outpost after two barracks", 2, 10, 2, {kAiKindOutpost}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerAi& ai = Ai(c.difficulty);
        TAiArea* home = Area(kAreaHome, 1, {0, 0, 23, 23});
        ASSERT_NE(home, nullptr);
        home->present[1].count[kAiTowers] = c.towers;
        home->present[1].count[kAiBarracks] = c.barracks;
        TAiAreaRecord* record = ai.AreaRecord(home->id);
        ai.RateArea(*record, true);
        EXPECT_EQ(record->Wants, kAiWantsTowers | kAiWantsMilitary | kAiWantsDefend);
        // Not allowed to build: every wish goes to demand row 4.
        EXPECT_EQ(ai.PlanArea(*record, false), 0);
        std::int32_t expected[4] = {};
        for (std::uint16_t kind : c.wished) {
            std::int32_t cost[4] = {};
            ai.GetCost(kind, cost);
            for (int r = 0; r < 4; ++r)
                expected[r] += cost[r];
        }
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(ai.Demand[4][r], expected[r]) << r;
        m_manager->DeleteArea(home);
    }
}

// In a game of one difficulty each computer player may be set to its own
// (a duel of unequal players): its planners, its pace of attacks and its
// think period follow its own, not the game's.
TEST_F(AiWarPlannersTest, AComputerPlayerSetToItsOwnDifficultyPlansByIt) {
    PlayerAi& ai = Ai(1);
    EXPECT_EQ(ai.Difficulty, 1);
    EXPECT_EQ(ai.NextAttackTime, 0u);
    ai.SetDifficulty(0);
    EXPECT_EQ(ai.NextAttackTime, kAiEasyPeaceMs);
    ai.SetDifficulty(9); // out of range: the hardest
    EXPECT_EQ(ai.Difficulty, 2);
    EXPECT_EQ(ai.NextAttackTime, 0u);
    EXPECT_EQ(m_services.difficulty, 1);
    // Only the hard planner wishes for an outpost once the home has its
    // towers and barracks.
    TAiArea* home = Area(kAreaHome, 1, {0, 0, 23, 23});
    ASSERT_NE(home, nullptr);
    home->present[1].count[kAiTowers] = 10;
    home->present[1].count[kAiBarracks] = 2;
    TAiAreaRecord* record = ai.AreaRecord(home->id);
    ai.RateArea(*record, true);
    EXPECT_EQ(ai.PlanArea(*record, false), 0);
    std::int32_t outpost[4] = {};
    ai.GetCost(kAiKindOutpost, outpost);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(ai.Demand[4][r], outpost[r]) << r;
    m_manager->DeleteArea(home);
}

// The script compiler's tests put the class names back to the built-in
// ones; the names that the starter definitions added (the tower upgrades
// among them) are given back here.
void NameStarterClasses() {
    for (int id = kBuiltInClasses; id < kClassSlots; ++id) {
        const TObjectDef* def = FindObjectDef(static_cast<WORD>(id), 0);
        if (!def)
            def = FindObjectDef(static_cast<WORD>(id), 1);
        if (def && def->className[0] && GetClassTable().names[id][0] == 0)
            std::strncpy(GetClassTable().names[id], def->className, kClassNameSize - 1);
    }
}

TEST_F(AiWarPlannersTest, EachTowerUpgradeIsAskedForOnceAndNeverChargedTwice) {
    for (std::uint16_t kind : {std::uint16_t{40}, std::uint16_t{41}})
        buildings.classes[kind] = [kind] { return ConstructTower(kind); };
    NameStarterClasses();
    const TObjectDef* wood2 = FindObjectDef("to_wtower2", 1);
    ASSERT_NE(wood2, nullptr);
    std::int32_t woodCost[4];
    struct TCase {
        const char* what;
        std::uint8_t difficulty;
        bool stoneWished;
    };
    const TCase cases[] = {{"easy: wooden towers only", 0, false}, {"normal: stone ones too", 1, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteAllObjects();
        PlayerAi& ai = Ai(c.difficulty);
        ai.GetCost(wood2->classId, woodCost);
        std::vector<CWVisualObject*> towers = {Create(40, 10, 10, 1), Create(40, 20, 10, 1),
                                               Create(41, 30, 10, 1)};
        for (CWVisualObject* t : towers) {
            CWBuilding* tower = AsBuilding(t);
            ASSERT_NE(tower, nullptr);
            tower->buildDone = tower->buildNeeded; // finished
            PlayerAi::AddToList(ai.Towers, t);
        }
        // Nothing affordable: each kind of upgrade is wished for once.
        for (std::int32_t& s : ai.Stock)
            s = 0;
        EXPECT_EQ(ai.UpgradeTowers(), 0);
        std::int32_t stone[4] = {};
        for (int r = 0; r < 4; ++r)
            stone[r] = ai.Demand[4][r] - woodCost[r];
        const bool anyStone = stone[0] != 0 || stone[1] != 0 || stone[2] != 0 || stone[3] != 0;
        EXPECT_EQ(anyStone, c.stoneWished);
        for (int r = 0; r < 4; ++r)
            EXPECT_GE(stone[r], 0) << r;
        // With money the first wooden tower starts its upgrade and pays once.
        for (auto& row : ai.Demand)
            for (std::int32_t& d : row)
                d = 0;
        for (std::int32_t& s : ai.Stock)
            s = 10000;
        EXPECT_EQ(ai.UpgradeTowers(), 1);
        ASSERT_NE(towers[0]->program, nullptr);
        EXPECT_EQ(towers[0]->program->Kind(), kProgUpgrade);
        EXPECT_EQ(ai.Stock[0], 10000 - woodCost[0]);
        EXPECT_EQ(ai.UpgradeTowers(), 1);
        EXPECT_EQ(towers[1]->program ? towers[1]->program->Kind() : 0, kProgUpgrade)
            << "the next wooden tower";
        EXPECT_EQ(ai.Stock[0], 10000 - 2 * woodCost[0]);
    }
}

// Water: a lake of 64 cells between two shores, and a channel of 32.
const std::vector<std::string> kLake = {
    "......~~~~......", "......~~~~......", "......~~~~......", "......~~~~......",
    "......~~~~......", "......~~~~......", "......~~~~......", "......~~~~......",
    "......~~~~......", "......~~~~......", "......~~~~......", "......~~~~......",
    "......~~~~......", "......~~~~......", "......~~~~......", "......~~~~......"};
const std::vector<std::string> kPond = {
    "......~~........", "......~~........", "......~~........", "......~~........",
    "......~~........", "......~~........", "......~~........", "......~~........",
    "......~~........", "......~~........", "......~~........", "......~~........",
    "......~~........", "......~~........", "......~~........", "......~~........"};

class AiWaterTest : public CObjectWorldTest {};

TEST_F(AiWaterTest, ShipWishesGrowWithTheWaterAndCrossingsNeedAShip) {
    struct TCase {
        const char* what;
        const std::vector<std::string>* map;
        std::uint16_t wishAfterOneAsk;
    };
    const TCase cases[] = {{"a lake of 64 cells", &kLake, 1}, {"a channel of 32 cells", &kPond, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTextMap(*c.map);
        CLandAnalysis land;
        land.Build();
        const std::uint8_t west = land.GetRegion(0, 0), water = land.GetRegion(7, 7),
                           east = land.GetRegion(15, 15);
        ASSERT_EQ(land.GetRegionRecord(water).kind, kRegionWater);
        SCOPED_TRACE("water of " + std::to_string(land.GetRegionRecord(water).cellCount) + " cells");
        PlayerAi ai;
        ai.Setup(1, 1, 3);
        EXPECT_EQ(ai.FindShipInRegion(water, east, nullptr), nullptr);
        ASSERT_GT(ai.WantedShips.size(), water);
        EXPECT_EQ(ai.WantedShips[water], c.wishAfterOneAsk);
        // Without a ship in its list the wish does not climb on its own.
        ai.FindShipInRegion(water, east, nullptr);
        EXPECT_EQ(ai.WantedShips[water], c.wishAfterOneAsk);
        EXPECT_EQ(ai.FindShipForCrossing(west, east, nullptr), nullptr);
        EXPECT_EQ(ai.FindShipForCrossing(west, west, nullptr), nullptr) << "the same land needs no ship";

        // A unit of a kingdom without a computer player: the same shore
        // needs no crossing, the far shore needs a ship it does not have.
        CWVisualObject* walker = Create(1, 1, 1, 1);
        ASSERT_NE(walker, nullptr);
        EXPECT_EQ(ArrangeTransport(walker, 3, 12, 0, 1), 0);
        EXPECT_EQ(ArrangeTransport(walker, 14, 3, 0, 1), 2);
        EXPECT_EQ(ArrangeTransport(walker, 14, 3, west, 1), 0) << "a destination region given";
        DestroyObject(walker, 0);
        ClearAiReachCache();
    }
}

} // namespace

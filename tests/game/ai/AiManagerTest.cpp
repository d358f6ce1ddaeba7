// The AI manager and the per-player AI on a small world: staggered first
// thinks, the think phases by level, the level words, the areas with their
// strength records, the object registry and region reachability.
#include "engine/core/Pools.h"
#include "game/ai/AiClasses.h"
#include "game/ai/AiManager.h"
#include "game/ai/CompiledAiScript.h"
#include "game/ai/GameAiServices.h"
#include "game/ai/PlayerAi.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/AiLink.h"
#include "game/units/Unit.h"
#include "tests/game/ai/AiTestScripts.h"
#include "tests/game/units/UnitWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kScript = "RULE start\n    HAVE 4 peons\nEND\n";

class AiManagerTest : public CUnitWorldTest {
protected:
    void SetUp() override {
        CUnitWorldTest::SetUp();
        m_scripts.Add("data\\ai\\random.ais", kScript);
        m_scripts.Add("data\\ai\\dm.ais", kScript);
        SetAiServices(nullptr);
        InstallAiServices();
        AiActive() = 1;
    }
    void TearDown() override {
        DumpAiStatistics();
        SetAiServices(nullptr);
        CUnitWorldTest::TearDown();
    }
    // Kingdom k in use with a computer player at `level`.
    void ComputerKingdom(std::uint8_t k, std::uint16_t level = 3) {
        TKingdom* record = GetKingdom(k) ? GetKingdom(k) : AddKingdom(k);
        ASSERT_NE(record, nullptr);
        record->aiFlags = level;
        record->race = 1;
    }
    // A soldier that counts as armed (military).
    CWVisualObject* ArmedSoldier(std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* soldier = Soldier(x, y, kingdom);
        if (soldier)
            soldier->SetFlags(kAiObjMilitary);
        return soldier;
    }
    PlayerAi* Ai(int k) { return TheAiManager() ? TheAiManager()->GetAi(k) : nullptr; }

    aitest::CMemoryScripts m_scripts;
};

TEST_F(AiManagerTest, ThreeComputerKingdomsThinkFirstOverOnePeriod) {
    AddKingdom(3);
    for (std::uint8_t k = 1; k <= 3; ++k) {
        ComputerKingdom(k);
        Soldier(static_cast<std::int16_t>(10 + 10 * k), 10, k);
    }
    LoadAiState(false);
    ASSERT_NE(TheAiManager(), nullptr);
    EXPECT_EQ(AiThinkPeriod(), 1500u);
    // Each think after the home is known runs one phase; the first think
    // finds the home and thinks at once.
    const std::uint32_t times[] = {0, 500, 1000};
    for (int i = 0; i < 3; ++i) {
        RunUntil(times[i]);
        for (int k = 1; k <= 3; ++k) {
            ASSERT_NE(Ai(k), nullptr);
            EXPECT_EQ(Ai(k)->ThinkTimes.count, k <= i + 1 ? 1u : 0u) << "kingdom " << k << " at " << times[i];
        }
    }
    RunUntil(1500);
    EXPECT_EQ(Ai(1)->ThinkTimes.count, 2u);
    EXPECT_EQ(Ai(1)->HomeKnown, 1u);
    EXPECT_EQ(Ai(1)->HomeX, 20);
}

TEST_F(AiManagerTest, NoComputerKingdomLeavesNoManagerAndHashZero) {
    Soldier(10, 10, 1);
    LoadAiState(false);
    EXPECT_EQ(TheAiManager(), nullptr);
    EXPECT_EQ(AiActive(), 0u);
    EXPECT_EQ(GetAiServices().GetSyncHash(), 0);
}

TEST_F(AiManagerTest, PhasesRunByLevelAndTheCounterAlwaysAdvances) {
    struct TCase {
        std::uint16_t level;
        std::uint32_t runs[kAiPhases];
    };
    const TCase cases[] = {
        {1, {2, 2, 2, 0, 2}},
        {2, {0, 0, 0, 2, 2}},
        {3, {2, 2, 2, 2, 2}},
    };
    for (const TCase& c : cases) {
        PlayerAi ai;
        ai.Setup(1, 1, c.level);
        ai.HomeKnown = 1;
        for (int i = 0; i < 10; ++i)
            ai.ThinkStep();
        EXPECT_EQ(ai.Phase, 0);
        for (int p = 0; p < kAiPhases; ++p)
            EXPECT_EQ(ai.PhaseRuns[p], c.runs[p]) << "level " << c.level << " phase " << p;
        // Every think folds its plans into the checksum.
        const std::uint32_t before = ai.Checksum;
        ai.ThinkStep();
        EXPECT_NE(ai.Checksum, before);
    }
}

TEST_F(AiManagerTest, LevelWords) {
    struct TCase {
        const char* word;
        std::uint8_t kingdom;
        bool aiAfter;        // kingdom 2 has an AI afterwards
        std::uint16_t level; // its level then
        bool managerAfter;
    };
    const TCase cases[] = {
        {"full", 2, true, 3, true},  {"  WAR", 2, true, 2, true}, {"eco", 2, true, 1, true},
        {"none", 2, false, 0, true}, {"bogus", 2, true, 3, true}, {"war", 9, true, 3, true},
        {"war", 5, true, 3, true},   {"off", 2, false, 0, false},
    };
    Soldier(10, 10, 1);
    Soldier(40, 40, 2);
    for (const TCase& c : cases) {
        DumpAiStatistics();
        ComputerKingdom(1);
        ComputerKingdom(2);
        LoadAiState(false);
        ASSERT_NE(Ai(2), nullptr);
        SetAiLevel(c.word, c.kingdom);
        EXPECT_EQ(TheAiManager() != nullptr, c.managerAfter) << c.word;
        EXPECT_EQ(Ai(2) != nullptr, c.aiAfter) << c.word;
        if (c.aiAfter && Ai(2)) {
            EXPECT_EQ(Ai(2)->Level, c.level) << c.word;
        }
    }
    // "on" after "off" builds every AI of the setup again; "on" while the AI
    // runs changes nothing.
    SetAiLevel("on", 0);
    ASSERT_NE(TheAiManager(), nullptr);
    PlayerAi* before = Ai(1);
    EXPECT_NE(before, nullptr);
    EXPECT_NE(Ai(2), nullptr);
    SetAiLevel("on", 0);
    EXPECT_EQ(Ai(1), before);
}

TEST_F(AiManagerTest, ChatLineSetsTheLevelOfANamedOrTheLocalKingdom) {
    Soldier(10, 10, 1);
    Soldier(40, 40, 2);
    ComputerKingdom(1);
    LoadAiState(false);
    ASSERT_NE(Ai(1), nullptr);
    EXPECT_EQ(Ai(2), nullptr);
    EXPECT_EQ(ChatSetAiLevel("ai 2 war"), 1);
    ASSERT_NE(Ai(2), nullptr);
    EXPECT_EQ(Ai(2)->Level, 2);
    EXPECT_EQ(ChatSetAiLevel("AI none"), 1); // the local player's kingdom 1
    EXPECT_EQ(Ai(1), nullptr);
    EXPECT_EQ(ChatSetAiLevel("hello AI war"), 0);
}

// The kingdom keeps its own copy of a compiled script: the container can go
// at once, and "off" then "on" loads the script again from the copy.
TEST_F(AiManagerTest, AKingdomOwnsItsCompiledScript) {
    Soldier(10, 10, 1);
    ComputerKingdom(1);
    BYTE* container = nullptr;
    DWORD length = 0;
    ASSERT_EQ(CompileAiScript("random.ais", &container, &length), nullptr);
    ASSERT_TRUE(SetKingdomCompiledScript(1, container, length));
    FreeMemory(container);
    EXPECT_FALSE(SetKingdomCompiledScript(7, container, length)); // not in use
    LoadAiState(false);
    ASSERT_NE(Ai(1), nullptr);
    EXPECT_EQ(Ai(1)->RuleSet.GetRuleCount(), 1u);
    SetAiLevel("off", 0);
    SetAiLevel("on", 0);
    ASSERT_NE(Ai(1), nullptr);
    EXPECT_EQ(Ai(1)->RuleSet.GetRuleCount(), 1u);
}

TEST_F(AiManagerTest, LevelWordsDuringAThinkWaitUntilItEnds) {
    Soldier(10, 10, 1);
    ComputerKingdom(1);
    LoadAiState(false);
    ASSERT_NE(Ai(1), nullptr);
    BeginAiThink();
    SetAiLevel("none", 1);
    SetAiLevel("off", 0);
    EXPECT_NE(Ai(1), nullptr);
    EndAiThink();
    EXPECT_EQ(TheAiManager(), nullptr);
}

TEST_F(AiManagerTest, AreasComeWithObjectsAndCountsNeverGoNegative) {
    Soldier(50, 50, 2);
    ComputerKingdom(1);
    CWVisualObject* soldier = Soldier(12, 12, 1);
    LoadAiState(false);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    // Each soldier's block got an area of kind Units, anchored by it.
    EXPECT_EQ(manager->GetAreaCount(), 2u);
    const auto& ids = manager->BlockAreas(soldier->mapBlock);
    ASSERT_EQ(ids.size(), 1u);
    TAiArea* area = manager->GetArea(ids.front());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->kind, kAreaUnits);
    EXPECT_EQ(area->anchor, soldier);
    EXPECT_TRUE(soldier->GetFlags() & kAiObjAnchor);
    EXPECT_EQ(area->present[1].Count(kAiMaskAll), 1u);
    EXPECT_EQ(manager->AreaLabel(area).rfind("(", 0), 0u);
    EXPECT_NE(manager->AreaLabel(area).find("Units of 1 at (0, 0, 23, 23)"), std::string::npos);

    const std::uint32_t stamp = manager->GetAreaStamp();
    TAiStrength& strength = manager->Strength(1);
    EXPECT_EQ(strength.Count(kAiMaskCivUnits), 1u);
    strength.Remove(*soldier);
    strength.Remove(*soldier);
    EXPECT_EQ(strength.Count(kAiMaskAll), 0u);
    EXPECT_EQ(strength.Sum(kAiMaskAll), 0u);
    // The soldier stops counting twice: the area loses its anchor, and no
    // count goes below 0.
    manager->OnUnitEvent(soldier);
    manager->OnUnitEvent(soldier);
    EXPECT_EQ(area->present[1].Count(kAiMaskAll), 0u);
    EXPECT_EQ(area->present[1].Sum(kAiMaskAll), 0u);
    EXPECT_EQ(manager->Strength(1).Count(kAiMaskAll), 0u);
    EXPECT_NE(manager->GetAreaStamp(), stamp);
}

TEST_F(AiManagerTest, AUnitAreaIsReanchoredToAnotherUnitOfTheKingdom) {
    ComputerKingdom(1);
    CWVisualObject* first = Soldier(10, 10, 1);
    CWVisualObject* second = Soldier(12, 10, 1);
    LoadAiState(false);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetAreaCount(), 1u);
    TAiArea* area = manager->GetArea(manager->BlockAreas(first->mapBlock).front());
    ASSERT_TRUE(area->anchor == first || area->anchor == second);
    CWVisualObject* other = area->anchor == first ? second : first;
    EXPECT_EQ(area->present[1].Count(kAiMaskAll), 2u);
    // The anchor dies: it stops counting, then leaves the world.
    CWVisualObject* dead = area->anchor;
    manager->OnUnitEvent(dead);
    DestroyObject(dead, 0);
    EXPECT_EQ(area->present[1].Count(kAiMaskAll), 1u);
    EXPECT_FALSE(manager->IsAreaObsolete(area));
    EXPECT_EQ(area->anchor, other);
    EXPECT_EQ(manager->GetAreaCount(), 1u);
}

// An area that goes leaves the objects of its blocks that no other area
// covers with areas of their own, whether or not the local screen shows
// them: what the screen shows differs between the machines of one game.
TEST_F(AiManagerTest, ObjectsLeftWithoutAnAreaGetOneWhateverTheScreenShows) {
    for (const bool onScreen : {true, false}) {
        SCOPED_TRACE(onScreen ? "on the screen" : "off the screen");
        ComputerKingdom(1);
        CWVisualObject* first = Soldier(10, 10, 1);
        // In the next block, inside the first soldier's area.
        CWVisualObject* second = Soldier(17, 10, 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(first->mapBlock, second->mapBlock);
        LoadAiState(false);
        AiManager* manager = TheAiManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->GetAreaCount(), 1u);
        TAiArea* area = manager->GetArea(manager->BlockAreas(first->mapBlock).front());
        ASSERT_NE(area, nullptr);
        if (onScreen)
            second->ClearFlags(kObjHidden);
        else
            second->SetFlags(kObjHidden);
        manager->DeleteArea(area);
        const std::vector<std::uint16_t>& ids = manager->BlockAreas(second->mapBlock);
        ASSERT_EQ(ids.size(), 1u);
        const TAiArea* own = manager->GetArea(ids.front());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->kind, kAreaUnits);
        EXPECT_EQ(own->present[1].Count(kAiMaskAll), 2u);
        DumpAiStatistics();
        DestroyObject(first, 0);
        DestroyObject(second, 0);
    }
}

// The anchor of an area that goes is an object of its blocks like the
// others: while it stands it gets an area of its own. Passed over, the last
// building of a kingdom would lie in no area that any computer player rates
// or sends an army to.
TEST_F(AiManagerTest, TheAnchorOfAnAreaThatGoesGetsAnAreaOfItsOwn) {
    ComputerKingdom(1);
    CWVisualObject* soldier = Soldier(10, 10, 2);
    ASSERT_NE(soldier, nullptr);
    LoadAiState(false);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->BlockAreas(soldier->mapBlock).size(), 1u);
    TAiArea* area = manager->GetArea(manager->BlockAreas(soldier->mapBlock).front());
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->anchor, soldier);
    manager->DeleteArea(area);
    const std::vector<std::uint16_t>& ids = manager->BlockAreas(soldier->mapBlock);
    ASSERT_EQ(ids.size(), 1u);
    const TAiArea* own = manager->GetArea(ids.front());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->kind, kAreaUnits);
    EXPECT_EQ(own->param, 2u);
    EXPECT_EQ(own->anchor, soldier);
    EXPECT_TRUE(soldier->GetFlags() & kAiObjAnchor);
    EXPECT_EQ(own->present[2].Count(kAiMaskAll), 1u);
    EXPECT_EQ(manager->GetAreaCount(), 1u);
    // Kingdom 1's player keeps a record of it.
    PlayerAi* ai = Ai(1);
    ASSERT_NE(ai, nullptr);
    EXPECT_NE(std::find(ai->AreaChain.begin(), ai->AreaChain.end(), own->id), ai->AreaChain.end());
}

// A dying object has been taken out of its areas already, and stands in
// its block a moment longer: an area made in that moment, or a kingdom's
// records rebuilt then, must not count it, or the area would hold a unit
// that is not there for the rest of the game and armies would wait for it.
TEST_F(AiManagerTest, ADyingObjectIsNotCountedInANewAreaNorInRebuiltRecords) {
    ComputerKingdom(1);
    CWVisualObject* dying = ArmedSoldier(40, 40, 2);
    CWVisualObject* standing = ArmedSoldier(42, 40, 2);
    ASSERT_NE(dying, nullptr);
    ASSERT_NE(standing, nullptr);
    ASSERT_EQ(dying->mapBlock, standing->mapBlock);
    LoadAiState(false);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    manager->OnUnitEvent(dying);
    dying->SetFlags(kObjDying);
    TAiArea* area = manager->CreateArea(kAreaSuffered, 1, {32, 32, 47, 47}, nullptr);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->present[2].Count(kAiMaskAll), 1u);
    EXPECT_EQ(area->present[2].Sum(kAiMaskAll), static_cast<std::uint32_t>(GetCombatValue(*standing)));
    manager->OnTechnologyResearched(2);
    EXPECT_EQ(area->present[2].Count(kAiMaskAll), 1u);
    EXPECT_EQ(manager->Strength(2).Count(kAiMaskAll), 1u);
    DestroyObject(dying, 0);
}

// A blessed soldier struck down still counts until its death begins; when the
// blessing runs out in between, its strength falls with it, so that its death
// takes away all it added. Were the fall ignored, the area would keep the
// difference for ever: a phantom enemy that freezes every attack the planner
// weighs against that area.
TEST_F(AiManagerTest, ABlessingThatEndsWhileAUnitDiesLeavesNoStrengthBehind) {
    ComputerKingdom(1);
    CWVisualObject* soldier = ArmedSoldier(40, 40, 2);
    CWVisualObject* killer = ArmedSoldier(60, 40, 1);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(killer, nullptr);
    LoadAiState(false);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    // What kingdom 2 counts in the areas round the soldier (the kill adds an
    // area of its own there).
    auto counted = [&](std::uint32_t mask, bool count) {
        std::uint32_t sum = 0;
        for (std::uint16_t id : manager->BlockAreas(soldier->mapBlock))
            if (const TAiArea* area = manager->GetArea(id))
                sum += count ? area->present[2].Count(mask) : area->present[2].Sum(mask);
        return sum;
    };
    const std::uint32_t plain = counted(kAiMaskMilUnits, false);
    ASSERT_GT(plain, 0u);

    CWUnit* unit = AsUnit(soldier);
    ASSERT_NE(unit, nullptr);
    constexpr std::uint8_t kBless = 5;
    unit->StartSpellEffect(kBless, 60000, 0);
    const std::uint32_t blessed = counted(kAiMaskMilUnits, false);
    ASSERT_GT(blessed, plain);
    EXPECT_EQ(manager->Strength(2).Sum(kAiMaskMilUnits), blessed);

    soldier->TakeDamage(0, 60000, killer->GetHandle());
    ASSERT_TRUE(soldier->GetFlags() & kObjDying);
    const std::uint32_t areas = counted(kAiMaskMilUnits, true);
    ASSERT_GT(areas, 0u);
    const std::uint32_t struck = counted(kAiMaskMilUnits, false);
    unit->EndSpellEffect(kBless, 1, 0);
    EXPECT_EQ(counted(kAiMaskMilUnits, false), struck - areas * (blessed - plain));
    EXPECT_EQ(manager->Strength(2).Sum(kAiMaskMilUnits), plain);
    // Its death begins: it leaves the records with nothing left over.
    manager->OnUnitEvent(soldier);
    EXPECT_EQ(counted(kAiMaskAll, true), 0u);
    EXPECT_EQ(counted(kAiMaskAll, false), 0u);
    EXPECT_EQ(manager->Strength(2).Sum(kAiMaskAll), 0u);
}

TEST_F(AiManagerTest, TheFiveHundredThirteenthAreaIsRefused) {
    ComputerKingdom(1);
    Soldier(10, 10, 1);
    // An armed enemy keeps the suffered areas of kingdom 1 from going.
    ArmedSoldier(3, 3, 2);
    LoadAiState(false);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    CDebugLogCapture log;
    for (int i = 0; i < kAiMaxAreas && manager->GetAreaCount() < kAiMaxAreas; ++i)
        ASSERT_NE(manager->CreateArea(kAreaSuffered, 1, {0, 0, 7, 7}, nullptr), nullptr);
    ASSERT_EQ(manager->GetAreaCount(), kAiMaxAreas);
    EXPECT_EQ(manager->CreateArea(kAreaSuffered, 1, {0, 0, 7, 7}, nullptr), nullptr);
    EXPECT_NE(log.GetText().find(kAiAreaOverflowLine), std::string::npos);
}

// An area of one kingdom (a home, a base, a group of units) names its
// kingdom, which indexes the area's strength records: a saved area naming a
// kingdom past the last is refused with its saved game and a line in the log.
TEST_F(AiManagerTest, ASavedAreaOfNoKingdomIsRefused) {
    struct TCase {
        std::uint16_t kind;
        std::uint32_t param;
        bool loads;
    };
    const TCase cases[] = {
        {kAreaHome, 12, true},
        {kAreaHome, 13, false},
        {kAreaHome, 0xFFFFFFFFu, false},
        {kAreaBase, 0x80000000u, false},
        {kAreaUnits, 200, false},
        {kAreaUnits, 3, true},
        {kAreaSuffered, 0xFFFFFFFFu, true},
        {kAreaResource, 0xFFFFFFFFu, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " param " << c.param);
        CByteSaveWriter writer;
        {
            AiManager saved;
            ASSERT_NE(saved.CreateArea(c.kind, c.param, {0, 0, 7, 7}, nullptr), nullptr);
            saved.Save(writer);
        }
        CDebugLogCapture log;
        AiManager loaded;
        CByteSaveReader reader(writer.out.data(), writer.out.size());
        EXPECT_EQ(loaded.Load(reader), c.loads);
        EXPECT_EQ(log.GetText().find("the saved game is damaged") != std::string::npos, !c.loads)
            << log.GetText();
    }
}

TEST_F(AiManagerTest, AKillByAnEnemyMarksASufferedArea) {
    ComputerKingdom(1);
    CWVisualObject* victim = Soldier(40, 40, 1);
    CWVisualObject* killer = ArmedSoldier(60, 40, 2);
    LoadAiState(false);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    manager->OnObjectKilled(victim, killer);
    EXPECT_EQ(manager->Losses(1).Count(kAiMaskAll), 1u);
    // A suffered area spans both blocks, one block wider above and below.
    const std::uint16_t after = manager->GetAreaCount();
    bool found = false;
    for (std::uint16_t id : manager->BlockAreas(victim->mapBlock))
        if (const TAiArea* area = manager->GetArea(id); area && area->kind == kAreaSuffered) {
            found = true;
            EXPECT_EQ(area->param, 1u);
            EXPECT_EQ(area->rect, (TAiRect{40, 32, 63, 55}));
            EXPECT_EQ(area->anchor, nullptr);
        }
    EXPECT_TRUE(found);
    manager->OnObjectKilled(victim, killer);
    EXPECT_EQ(manager->GetAreaCount(), after);
    EXPECT_EQ(manager->Losses(1).Count(kAiMaskAll), 2u);
}

// The object code reports a kill: the victim's kingdom counts the loss.
TEST_F(AiManagerTest, AKillInTheWorldReachesTheManager) {
    ComputerKingdom(1);
    CWVisualObject* victim = Soldier(40, 40, 1);
    CWVisualObject* killer = ArmedSoldier(60, 40, 2);
    LoadAiState(false);
    ASSERT_NE(TheAiManager(), nullptr);
    victim->TakeDamage(0, 60000, killer->GetHandle());
    EXPECT_EQ(TheAiManager()->Losses(1).Count(kAiMaskAll), 1u);
}

// The base survey of a kingdom with units only: the unit nearest to the mean
// of them all is the home, which stays tentative; a kingdom without objects
// has none.
TEST_F(AiManagerTest, TheBaseSurveyFindsTheHome) {
    struct TPlace {
        std::uint16_t kind;
        std::int16_t x, y;
    };
    struct TCase {
        const char* name;
        std::vector<TPlace> buildings;
        std::vector<TPlace> soldiers;
        std::int16_t homeX, homeY;
        std::uint32_t tentative;
    };
    const TCase cases[] = {
        {"units only", {}, {{0, 12, 12}, {0, 20, 20}, {0, 40, 40}}, 20, 20, 1},
        {"units in a row", {}, {{0, 5, 30}, {0, 30, 30}, {0, 34, 30}}, 30, 30, 1},
    };
    for (const TCase& c : cases) {
        DeleteAllObjects();
        for (const TPlace& b : c.buildings)
            ASSERT_NE(Create(b.kind, b.x, b.y, 1), nullptr) << c.name;
        for (const TPlace& u : c.soldiers)
            Soldier(u.x, u.y, 1);
        PlayerAi ai;
        ai.Setup(1, 1, 3);
        ai.SurveyBase();
        EXPECT_EQ(ai.HomeKnown, 1u) << c.name;
        EXPECT_EQ(ai.HomeX, c.homeX) << c.name;
        EXPECT_EQ(ai.HomeY, c.homeY) << c.name;
        EXPECT_EQ(ai.HomeTentative, c.tentative) << c.name;
    }
    DeleteAllObjects();
    PlayerAi empty;
    empty.Setup(1, 1, 3);
    empty.SurveyBase();
    EXPECT_EQ(empty.HomeKnown, 0u);
    EXPECT_EQ(empty.HomeTentative, 1u);
}

TEST_F(AiManagerTest, TheRegistryFilesObjectsByRole) {
    PlayerAi ai;
    ai.Setup(1, 1, 3);
    CWVisualObject* soldier = ArmedSoldier(10, 10, 1);
    ai.AddObject(soldier);
    ai.AddObject(soldier);
    ASSERT_EQ(ai.Army.size(), 1u);
    EXPECT_EQ(GetAiCategory(soldier), 5);
    const std::uint32_t checksum = ai.Checksum;
    ai.RemoveObject(soldier);
    EXPECT_TRUE(ai.Army.empty());
    EXPECT_NE(ai.Checksum, checksum);
    TAiList list;
    PlayerAi::AddToList(list, soldier);
    PlayerAi::AddToList(list, soldier);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_NE(PlayerAi::FindInList(list, soldier), nullptr);
}

TEST_F(AiManagerTest, ReachabilityByLandIsCachedAndFoldedIntoTheChecksum) {
    CLandAnalysis land;
    land.Build();
    PlayerAi ai;
    ai.Setup(1, 1, 3);
    const std::uint8_t region = land.GetRegion(10, 10);
    ASSERT_NE(region, kRegionNone);
    EXPECT_EQ(ai.CanReachRegion(0, region), 0);
    EXPECT_EQ(ai.CanReachRegion(region, region), 1);
    EXPECT_EQ(ai.Checksum, 0u); // answered before any search
    EXPECT_EQ(ai.CanReachRect(10, 10, {20, 20, 30, 30}), 1);
    EXPECT_EQ(ai.CanReachRect(10, 10, {20, 20, 30, 30}), 1);
    EXPECT_EQ(ai.ReachSearches, 0u);
    ClearAiReachCache();
}

TEST(AiDistanceTest, DistancesAndTheRingWalk) {
    EXPECT_EQ(DistancePoints(PackPoint(0, 0), PackPoint(5, 2)), 4);
    EXPECT_EQ(DistancePoints(PackPoint(3, 3), PackPoint(3, 3)), 0);
    EXPECT_EQ(DistancePointRect(PackPoint(0, 0), {4, 1, 6, 2}), 3);
    EXPECT_EQ(DistanceRects({0, 0, 1, 1}, {5, 0, 6, 1}), 3);
    // A 3 x 3 ring inside a map of 10: eight points clockwise.
    const std::uint32_t ul = PackPoint(2, 2), lr = PackPoint(4, 4);
    std::vector<std::uint32_t> walk;
    for (std::uint32_t p = FirstRingPoint(ul, lr, 10); p != kAiNoPoint; p = NextRingPoint(ul, lr, p, 10))
        walk.push_back(p);
    const std::vector<std::uint32_t> expected = {PackPoint(2, 2), PackPoint(3, 2), PackPoint(4, 2),
                                                 PackPoint(4, 3), PackPoint(4, 4), PackPoint(3, 4),
                                                 PackPoint(2, 4), PackPoint(2, 3)};
    EXPECT_EQ(walk, expected);
    EXPECT_EQ(FirstRingPoint(PackPoint(12, 0), PackPoint(14, 3), 10), kAiNoPoint);
    EXPECT_EQ(FirstRingPoint(PackPoint(-2, -2), PackPoint(3, 3), 10), PackPoint(3, 0));
}

TEST(AiStartUpTest, TheProgramInstallsTheComputerPlayers) {
    SetAiServices(nullptr);
    EXPECT_FALSE(AreAiServicesInstalled());
    InstallComputerPlayers();
    EXPECT_TRUE(AreAiServicesInstalled());
    RemoveComputerPlayers();
    EXPECT_FALSE(AreAiServicesInstalled());
}

} // namespace

// Building placement of a computer player on a small world: margins and
// spacing of the footprint, a builder near the site building at once and a
// far one walking there first, and one pending search per player.
#include "game/ai/AiClasses.h"
#include "game/ai/AiManager.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/BuildingClasses.h"
#include "game/buildings/Tower.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "tests/game/ai/AiTestScripts.h"
#include "tests/game/buildings/BuildingWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr std::uint16_t kHouse = 66;
constexpr std::uint16_t kStorage = 51;
constexpr std::uint16_t kField = 63;
constexpr std::uint16_t kCastle = 44;
constexpr std::uint16_t kTowerWood = 40;

class AiPlacementTest : public CBuildingWorldTest {
protected:
    void SetUp() override {
        CBuildingWorldTest::SetUp();
        for (std::uint16_t kind : {kHouse, kStorage, kField, kCastle})
            buildings.classes[kind] = [kind] { return ConstructBuildingClass(kind); };
        buildings.classes[kTowerWood] = [] { return ConstructTower(kTowerWood); };
        AddKingdom(1);
        m_land = std::make_unique<CLandAnalysis>();
        m_land->Build();
        NewAi();
    }
    // A fresh computer player of kingdom 1 at home at (20, 20).
    void NewAi() {
        m_player = std::make_unique<PlayerAi>();
        m_player->Setup(1, 1, 1);
        m_player->HomeX = 20;
        m_player->HomeY = 20;
        m_player->HomeKnown = 1;
        m_player->HomeRegion = m_land->GetRegion(20, 20);
    }
    void TearDown() override {
        m_player.reset();
        DeleteAllObjects();
        m_land.reset();
        ClearAiReachCache();
        CBuildingWorldTest::TearDown();
    }
    CWVisualObject* Peon(std::int16_t x, std::int16_t y) {
        CWVisualObject* peon = Create(1, x, y, 1);
        EXPECT_NE(peon, nullptr);
        if (peon)
            m_player->AddObject(peon);
        return peon;
    }
    // Kingdom 1's buildings of a kind.
    static std::vector<CWVisualObject*> BuildingsOf(std::uint16_t kind) {
        std::vector<CWVisualObject*> found;
        ObjList* list = GetKingdomBuildings(1);
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = list ? list->First(it) : nullptr; o; o = list->Next(it))
            if (o->GetClassId() == kind)
                found.push_back(o);
        return found;
    }
    static std::vector<CWVisualObject*> Houses() { return BuildingsOf(kHouse); }
    static int CountHouses() { return static_cast<int>(Houses().size()); }
    static std::uint16_t ProgramKind(CWVisualObject* unit) {
        const TProgram* p = GetCurrentProgram(unit, false);
        return p ? p->Kind() : 0;
    }

    std::unique_ptr<CLandAnalysis> m_land;
    std::unique_ptr<PlayerAi> m_player;
};

TEST_F(AiPlacementTest, MarginsAndSpacingByKind) {
    ASSERT_NE(Create(kStorage, 20, 20, 1), nullptr);
    ASSERT_NE(Create(kTowerWood, 40, 20, 1), nullptr);
    OccupyCell(10, 40);
    struct TCase {
        const char* what;
        std::uint16_t kind;
        std::int16_t x, y;
        bool fits;
    };
    // Footprints of 2 x 2; the taken cell (10, 40) lies beside them.
    const TCase cases[] = {
        {"field packed against the taken cell", kField, 11, 40, true},
        {"house keeps 1 cell", kHouse, 11, 40, false},
        {"house 1 cell away", kHouse, 12, 40, true},
        {"castle keeps 2 cells", kCastle, 12, 40, false},
        {"castle 2 cells away", kCastle, 13, 40, true},
        {"storage near the own storage", kStorage, 26, 20, false},
        {"storage 8 away from it", kStorage, 29, 20, true},
        {"house near the storage", kHouse, 26, 20, true},
        {"tower near another tower kind", 39, 45, 20, false},
        {"tower 8 away", 39, 49, 20, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(m_player->FootprintTest(c.kind, c.x, c.y, 2, 2), c.fits) << c.what;
}

TEST_F(AiPlacementTest, ANearBuilderBuildsAtOnceAFarOneWalksThereFirst) {
    struct TCase {
        const char* what;
        std::int16_t x, y;
        std::uint16_t program;
    };
    const TCase cases[] = {
        {"near", 23, 23, kProgBuild},
        {"far", 55, 55, kProgAiFarBuild},
    };
    for (const TCase& c : cases) {
        CWVisualObject* peon = Peon(c.x, c.y);
        ASSERT_NE(peon, nullptr);
        CWVisualObject* house = m_player->PlaceBuilding(kHouse, PackPoint(20, 20), 1, 10);
        ASSERT_NE(house, nullptr) << c.what;
        EXPECT_EQ(house->GetClassId(), kHouse);
        EXPECT_LE(DistancePointRect(PackPoint(20, 20),
                                    {house->tileX, house->tileY,
                                     static_cast<std::int16_t>(house->tileX + house->width - 1),
                                     static_cast<std::int16_t>(house->tileY + house->length - 1)}),
                  10);
        EXPECT_EQ(ProgramKind(peon), c.program) << c.what;
        if (c.program == kProgAiFarBuild) {
            // The walker's site stands off the map until it arrives; then
            // the one house goes up there.
            EXPECT_NE(house->GetFlags() & kAiObjFarBuild, 0u);
            EXPECT_EQ(CountHouses(), 0);
            const std::uint32_t requests = m_player->Placements.requests;
            peon->SetTilePosition(static_cast<std::int16_t>(house->tileX - 1), house->tileY, 0);
            m_player->FarBuildArrived(peon, house);
            EXPECT_EQ(m_player->Placements.requests, requests + 1);
            EXPECT_EQ(m_player->Placements.placed, 1u);
            EXPECT_EQ(CountHouses(), 1);
        }
        NewAi();
        DeleteAllObjects();
    }
}

// A computer player's building fights and takes blows as any other: its
// attack and defence are those of its kind, not raised by an experience
// level.
TEST_F(AiPlacementTest, APlacedBuildingHasTheCombatValuesOfItsKind) {
    CWVisualObject* peon = Peon(23, 23);
    ASSERT_NE(peon, nullptr);
    CWVisualObject* tower = m_player->PlaceBuilding(kTowerWood, PackPoint(20, 20), 1, 10);
    ASSERT_NE(tower, nullptr);
    CWVisualObject* standard = Create(kTowerWood, 40, 40, 1);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(tower->level, 0);
    EXPECT_EQ(tower->GetAttack(), standard->GetAttack());
    EXPECT_EQ(tower->GetDefence(), standard->GetDefence());
}

// A building site that no builder works on (its builder died or was taken
// for other work) gets a free peon, once: the next step leaves it to the
// builder on its way.
TEST_F(AiPlacementTest, AnAbandonedSiteGetsABuilderOnce) {
    CWVisualObject* house = Create(kHouse, 26, 20, 1, 0);
    ASSERT_NE(house, nullptr);
    ASSERT_FALSE(static_cast<CWBuilding*>(house)->IsBuilt());
    m_player->AddObject(house);
    CWVisualObject* peon = Peon(23, 23);
    ASSERT_NE(peon, nullptr);
    EXPECT_EQ(m_player->FinishAbandonedSites(), 1);
    EXPECT_EQ(ProgramKind(peon), kProgBuild);
    EXPECT_EQ(AiProgramTarget(peon), house);
    CWVisualObject* other = Peon(24, 24);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(m_player->FinishAbandonedSites(), 0);
    EXPECT_NE(ProgramKind(other), kProgBuild);
}

// A woodcutter's work cell is the tree of its chopping program, and the
// lumber camp it lacks goes up by that tree. Before, the cell was read from
// the program's empty slot 0, (0, 0): a woodcutter by its home wood sent
// its fellows to put up a lumber camp in the map's corner, which on "Two
// Camps" lies in the other kingdom's camp.
TEST_F(AiPlacementTest, AWoodcutterWithoutALumberCampNearGetsOneByItsTree) {
    buildings.classes[kAiKindLumber] = [] { return ConstructBuildingClass(kAiKindLumber); };
    CWVisualObject* peon = Peon(28, 27);
    ASSERT_NE(peon, nullptr);
    ASSERT_TRUE(m_player->GiveUnitProgram(peon, MakeChopProgram(31, 27), 31, 27, nullptr));
    m_player->ClassifyPeon(peon);
    ASSERT_EQ(m_player->Diggers[kAiWood].size(), 1u);
    std::int16_t x = -1, y = -1;
    ASSERT_TRUE(AiWorkCell(peon, x, y));
    EXPECT_EQ(x, 31);
    EXPECT_EQ(y, 27);
    m_player->ReadStock();
    EXPECT_EQ(m_player->PlanDropBuilding(kAiWood, 0, 0, nullptr), 1);
    std::vector<CWVisualObject*> camps;
    ObjList* list = GetKingdomBuildings(1);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = list ? list->First(it) : nullptr; o; o = list->Next(it))
        if (o->GetClassId() == kAiKindLumber)
            camps.push_back(o);
    for (const TAiFarSite& f : m_player->FarSites)
        if (f.site && f.site->GetClassId() == kAiKindLumber)
            camps.push_back(f.site);
    ASSERT_EQ(camps.size(), 1u);
    const CWVisualObject* camp = camps[0];
    EXPECT_LE(
        DistancePointRect(PackPoint(31, 27),
                          {camp->tileX, camp->tileY, static_cast<std::int16_t>(camp->tileX + camp->width - 1),
                           static_cast<std::int16_t>(camp->tileY + camp->length - 1)}),
        8)
        << camp->tileX << ", " << camp->tileY;
}

// A rule on all units ("units N") is looked at again whenever a unit of the
// kingdom comes or goes. Before, only the watchers of the unit's own class
// were told, and the houses that the starter scripts order by the count of
// units were never built once the first look had failed.
TEST_F(AiPlacementTest, ARuleOnAllUnitsFollowsTheUnitsThatComeAndGo) {
    aitest::CMemoryScripts scripts;
    scripts.Add("data\\ai\\t.ais", "RULE grown\n    WHEN units 3\nEND\n");
    ASSERT_EQ(aitest::CompileError(&m_player->RuleSet, "t.ais"), "");
    auto made = [this] { return (m_player->RuleSet.GetRule(0).flags & 0x10) != 0; };
    // As in a game: units join their kingdom's list.
    SetScenarioLoaded(true);
    m_player->RunScriptRules();
    EXPECT_FALSE(made());
    std::vector<CWVisualObject*> peons;
    for (std::int16_t i = 0; i < 3; ++i) {
        peons.push_back(Peon(static_cast<std::int16_t>(23 + 2 * i), 23));
        ASSERT_NE(peons.back(), nullptr);
        if (GetKingdomUnits(1)->GetCount() < static_cast<std::uint32_t>(i + 1))
            AddKingdomObject(peons.back(), 1);
        ASSERT_EQ(GetKingdomUnits(1)->GetCount(), static_cast<std::uint32_t>(i + 1));
        m_player->RunScriptRules();
        EXPECT_EQ(made(), i == 2) << i + 1 << " units";
    }
    m_player->RemoveObject(peons.back());
    RemoveKingdomObject(peons.back(), 1);
    ASSERT_EQ(GetKingdomUnits(1)->GetCount(), 2u);
    m_player->RunScriptRules();
    EXPECT_FALSE(made()) << "a unit gone";
    SetScenarioLoaded(false);
}

// A far builder's site: made off the map under a handle of its own and
// counted as the kingdom's building under construction, holding the house's
// cost in the ledger while the treasury keeps it; on the builder's arrival
// the house goes up there, paid then, and the site is gone.
class AiFarBuildTest : public AiPlacementTest {
protected:
    void SetUp() override {
        AiPlacementTest::SetUp();
        tagRaceDef* part = GetRaceDef(FindObjectDef(kHouse, 1), 1);
        ASSERT_NE(part, nullptr);
        part->cost[0] = 40;
        part->cost[3] = 25;
        m_def = FindObjectDef(kHouse, 1);
        m_alive = m_def->alive;
        m_reserved = m_def->reserved;
        // As in a game: the factory charges the treasury.
        SetScenarioLoaded(true);
    }
    void TearDown() override {
        SetScenarioLoaded(false);
        AiPlacementTest::TearDown();
    }
    // Sends a peon from far away to build a house near home; the site.
    CWVisualObject* SendFarBuilder() {
        m_peon = Peon(55, 55);
        if (!m_peon)
            return nullptr;
        m_gold = GetKingdomTreasury(1)->GetAvailable(0);
        m_player->ReadStock();
        CWVisualObject* site = m_player->PlaceBuilding(kHouse, PackPoint(20, 20), 1, 10);
        EXPECT_NE(site, nullptr);
        return site;
    }
    // The builder walks up to the site and reports its arrival.
    void Arrive(CWVisualObject* site) {
        m_peon->SetTilePosition(static_cast<std::int16_t>(site->tileX - 1), site->tileY, 0);
        m_player->FarBuildArrived(m_peon, site);
    }
    // Everything the site held is given back.
    void ExpectDropped(TObjectHandle handle) {
        EXPECT_TRUE(m_player->FarSites.empty());
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
        for (std::int32_t v : m_player->Reserved)
            EXPECT_EQ(v, 0);
        EXPECT_EQ(m_def->alive, m_alive);
        EXPECT_EQ(m_def->reserved, m_reserved);
    }

    TObjectDef* m_def = nullptr;
    std::int32_t m_alive = 0, m_reserved = 0;
    std::uint32_t m_gold = 0;
    CWVisualObject* m_peon = nullptr;
};

TEST_F(AiFarBuildTest, TheSiteHoldsItsCostUntilTheBuilderArrivesAndTheHouseGoesUp) {
    CWVisualObject* site = SendFarBuilder();
    ASSERT_NE(site, nullptr);
    const TObjectHandle handle = site->GetHandle();
    ASSERT_NE(handle, 0);
    EXPECT_EQ(GetObjectByHandle(handle), site);
    EXPECT_NE(site->GetFlags() & kAiObjFarBuild, 0u);
    EXPECT_EQ(site->mapBlock, nullptr);
    ASSERT_EQ(m_player->FarSites.size(), 1u);
    EXPECT_EQ(m_player->FarSites[0].builder, m_peon->GetHandle());
    EXPECT_EQ(m_player->Reserved[0], 40);
    EXPECT_EQ(m_player->Reserved[3], 25);
    EXPECT_EQ(GetKingdomTreasury(1)->GetAvailable(0), m_gold);
    EXPECT_EQ(m_def->alive, m_alive + 1);
    EXPECT_EQ(m_def->reserved, m_reserved + 1);
    EXPECT_EQ(CountHouses(), 0);
    EXPECT_EQ(AiProgramTarget(m_peon), site);
    // A think step keeps a site that its builder walks to.
    m_player->CheckFarSites();
    EXPECT_EQ(m_player->FarSites.size(), 1u);

    const std::int16_t x = site->tileX, y = site->tileY;
    Arrive(site);
    ASSERT_EQ(CountHouses(), 1);
    CWVisualObject* house = Houses()[0];
    EXPECT_LE(std::abs(house->tileX - x) + std::abs(house->tileY - y), 20);
    EXPECT_EQ(GetKingdomTreasury(1)->GetAvailable(0), m_gold - 40);
    // The builder takes its build program once its arrival step is over.
    RunUntil(50);
    EXPECT_EQ(AiProgramTarget(m_peon), house);
    EXPECT_EQ(ProgramKind(m_peon), kProgBuild);
    // The site's count went to the house.
    EXPECT_EQ(m_def->alive, m_alive + 1);
    EXPECT_EQ(m_def->reserved, m_reserved + 1);
    EXPECT_TRUE(m_player->FarSites.empty());
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    for (std::int32_t v : m_player->Reserved)
        EXPECT_EQ(v, 0);
}

// A builder whose walk ended short of its site, ten to twenty cells from
// it (the site stands where it cannot come nearer, or the walk counted it
// there while the search measures between centres), reports its arrival
// from where it stands. The house goes up near the site and the builder
// walks to it with a build program; no new far site is made for it to walk
// to and arrive at again, over and over.
TEST_F(AiFarBuildTest, ABuilderThatArrivesShortOfItsSiteBuildsThereAndIsNotSentOffAgain) {
    std::uint32_t now = 0;
    for (const std::int16_t shortBy : {11, 13, 16, 20}) {
        SCOPED_TRACE(shortBy);
        CWVisualObject* site = SendFarBuilder();
        ASSERT_NE(site, nullptr);
        const TObjectHandle handle = site->GetHandle();
        m_peon->SetTilePosition(static_cast<std::int16_t>(site->tileX + shortBy), site->tileY, 0);
        const std::uint32_t farBuilds = m_player->Placements.farBuilds;
        m_player->FarBuildArrived(m_peon, site);
        EXPECT_EQ(m_player->Placements.farBuilds, farBuilds);
        EXPECT_TRUE(m_player->FarSites.empty());
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
        ASSERT_EQ(CountHouses(), 1);
        CWVisualObject* house = Houses()[0];
        now += 50;
        RunUntil(now);
        EXPECT_EQ(AiProgramTarget(m_peon), house);
        EXPECT_EQ(ProgramKind(m_peon), kProgBuild);
        for (std::int32_t v : m_player->Reserved)
            EXPECT_EQ(v, 0);
        NewAi();
        DeleteAllObjects();
        GetKingdomTreasury(1)->Set(0, kTestKingdomStock);
    }
}

// A site that cannot become its building is dropped with nothing held: its
// builder died or was given other work on the way, a building took its
// place, or the treasury cannot pay when the builder arrives.
TEST_F(AiFarBuildTest, ASiteThatCannotBeBuiltIsDroppedWithItsCostGivenBack) {
    struct TCase {
        const char* what;
        std::function<void(CWVisualObject* site)> happen;
        bool arrives;
    };
    const TCase cases[] = {
        {"the builder dies", [this](CWVisualObject*) { DestroyObject(m_peon); }, false},
        {"the builder is given other work", [this](CWVisualObject*) { m_peon->EndProgram(); }, false},
        {"a building takes the site",
         [this](CWVisualObject* site) { EXPECT_NE(Create(kCastle, site->tileX, site->tileY, 2), nullptr); },
         false},
        {"the treasury cannot pay", [](CWVisualObject*) { GetKingdomTreasury(1)->Set(0, 10); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!GetKingdom(2))
            AddKingdom(2);
        CWVisualObject* site = SendFarBuilder();
        ASSERT_NE(site, nullptr);
        ASSERT_EQ(m_player->FarSites.size(), 1u);
        const TObjectHandle handle = site->GetHandle();
        c.happen(site);
        if (c.arrives)
            Arrive(site);
        else
            m_player->CheckFarSites();
        ExpectDropped(handle);
        EXPECT_EQ(CountHouses(), 0);
        NewAi();
        DeleteAllObjects();
        GetKingdomTreasury(1)->Set(0, kTestKingdomStock);
    }
}

// Storehouses, lumber camps and towers keep their distance from others of
// their kind, and the site that a far builder walks to is one of them: on
// arrival the building goes up on that site, not eight cells off where the
// site no longer stands in its way.
TEST_F(AiFarBuildTest, AKindThatKeepsItsDistanceGoesUpOnItsOwnSite) {
    for (const std::uint16_t kind : {kStorage, kTowerWood}) {
        SCOPED_TRACE(kind);
        m_peon = Peon(55, 55);
        ASSERT_NE(m_peon, nullptr);
        m_player->ReadStock();
        CWVisualObject* site = m_player->PlaceBuilding(kind, PackPoint(20, 20), 1, 10);
        ASSERT_NE(site, nullptr);
        ASSERT_NE(site->GetFlags() & kAiObjFarBuild, 0u);
        const std::int16_t x = site->tileX, y = site->tileY;
        Arrive(site);
        EXPECT_TRUE(m_player->FarSites.empty());
        const std::vector<CWVisualObject*> built = BuildingsOf(kind);
        ASSERT_EQ(built.size(), 1u);
        EXPECT_EQ(built[0]->tileX, x);
        EXPECT_EQ(built[0]->tileY, y);
        NewAi();
        DeleteAllObjects();
        GetKingdomTreasury(1)->Set(0, kTestKingdomStock);
    }
}

TEST_F(AiPlacementTest, NoPeonNoBuilding) {
    EXPECT_EQ(m_player->PlaceBuilding(kHouse, PackPoint(20, 20), 1, 10), nullptr);
    EXPECT_EQ(m_player->Placements.failed, 1u);
}

} // namespace

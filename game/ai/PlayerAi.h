// PlayerAi: the computer player of one kingdom. A timed object that owns the
// kingdom's compiled rule set, its money ledger, its object lists by role and
// a checksum that folds in every decision it takes. Each think (message
// 16897) runs one of five phases in turn; the first thinks only look for the
// kingdom's home. It changes the game only through unit programs given to
// its kingdom's objects and through the kingdom's treasury.
#pragma once

#include "game/ai/AiManager.h"
#include "game/ai/AiRuleSet.h"
#include "game/objects/core/TimedObject.h"
#include "game/objects/object/VisualObject.h"

#include <cstdint>
#include <vector>

class CAreaSearch;
struct TProgram;
struct TPlacementRequest;

constexpr std::uint16_t kSaveTypePlayerAi = 25;
constexpr int kAiPhases = 5;
constexpr int kAiLedgerResources = 5;
constexpr int kAiDemandRows = 5;
constexpr int kAiMaxArmy = 512;
// The game time before which a computer player of the easy difficulty plans
// no attack (30 minutes).
constexpr std::uint32_t kAiEasyPeaceMs = 1800000;
// Packed points: x in the low, y in the high 16 bits; (0xFFFF, 0xFFFF) none.
constexpr std::uint32_t kAiNoPoint = 0xFFFFFFFF;

// Level bits.
constexpr std::uint16_t kAiLevelEconomy = 1;
constexpr std::uint16_t kAiLevelWar = 2;

// One entry of an object list of the AI: the object with its handle (to see
// that it still is the same object) and a mark of the planners.
struct TAiListEntry {
    CWVisualObject* object = nullptr;
    TObjectHandle handle = 0;
    std::uint32_t mark = 0;
};
using TAiList = std::vector<TAiListEntry>;

struct TAiArmyEntry {
    CWVisualObject* unit = nullptr;
    TObjectHandle handle = 0;
    std::uint16_t score = 0;
};

// A far-build site: the building that a builder walks to, made (with its
// handle, counted for its kingdom as a building under construction) but not
// on the map, its cost held in the ledger until the builder arrives and the
// real building goes up in its place.
struct TAiFarSite {
    CWVisualObject* site = nullptr;
    TObjectHandle handle = 0;
    // The peon sent to it first (others may help on the way).
    TObjectHandle builder = 0;
    std::int32_t cost[4] = {};
};

// The work a peon is filed under.
enum class EPeonWork : std::uint8_t { Free, Builder, CowTender, Digger };

// The computer player's own record of a map area: how much it matters, what
// the area wants and how much strength it needs, rated from the strength of
// friends and foes in and heading into it.
struct TAiAreaRecord {
    std::uint16_t id = 0;
    std::int32_t Priority = 0;
    std::int32_t HomeDistance = 0;
    // Wants bits: 1 towers, 2 military buildings, 4 defend.
    std::uint16_t Wants = 0;
    std::uint32_t NeedForce = 0;
    std::uint32_t MaxForce = 0;
    std::uint32_t Assigned = 0;
    std::uint32_t RatedStamp = 0;
    bool Rated = false;
    TAiStrength FriendlyPresent, HostilePresent, FriendlyIncoming, HostileIncoming;
};
constexpr std::uint16_t kAiWantsTowers = 1;
constexpr std::uint16_t kAiWantsMilitary = 2;
constexpr std::uint16_t kAiWantsDefend = 4;
// The pause between two attacks on foreign homes (15 minutes).
constexpr std::uint32_t kAiAttackPauseMs = 900000;

struct TAiRegionEntry {
    std::uint32_t word = 0xFFFFFFFF;
    std::uint16_t mark1 = 0;
    std::uint16_t mark2 = 0;
};

class PlayerAi : public CTimedObject {
public:
    PlayerAi();
    ~PlayerAi() override;

    // Stores the kingdom, race and level, the population limit and the
    // treasury's counters, and clears the home and the ledger.
    void Setup(std::uint8_t player, std::uint8_t civilisation, std::uint16_t level);

    std::uint32_t Init(tagObjCreateData* createData) override;
    // Message 16897 thinks and returns the think period; message 8706 runs a
    // slice of the wood scan. Any other message: 0.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The saved form of the computer player (see AiSave.cpp). Load answers
    // non-zero, with the player's state undefined but safe to destroy, when
    // the chunk is cut short or names what cannot be.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    // ---- Hooks from the AI manager ----
    void OnObjectChanged(CWVisualObject* object);
    void OnObjectGone(CWVisualObject* object);
    void OnPeonEvent(CWVisualObject* peon);
    // The AI's record for an area comes or goes with the area.
    void AddAreaRecord(TAiArea* area);
    void DropAreaRecord(TAiArea* area);

    // ---- Think ----
    void ThinkStep();
    void SurveyBase();
    void ReadStock();
    // Folds a value plus 1 into the checksum.
    void Fold(std::uint32_t value) { Checksum ^= value + 1; }

    // ---- Money ledger ----
    // The four costs of a class for the kingdom's race (0 without a
    // definition).
    void GetCost(std::uint16_t classId, std::int32_t cost[4]) const;
    void AddDemand(const std::int32_t cost[4], int row, std::int32_t count);
    void Reserve(const std::int32_t cost[4]);
    void Unreserve(const std::int32_t cost[4]);
    // Whether the stock (with the reserve when `useReserve` is set and the
    // kingdom has neither a lumber camp nor a castle) pays `count` times the
    // cost on top of demand rows 0 to rows - 1.
    bool CanAfford(const std::int32_t cost[4], int rows, std::int32_t count, bool useReserve) const;
    void SubtractCost(const std::int32_t cost[4]);
    // Takes the cost off the stock and spends it from the kingdom's treasury:
    // the price of an order just given.
    void PayCost(const std::int32_t cost[4]);

    // ---- Economy: peons on resources ----
    void AllocateDiggers();
    void KeepFieldsTended(std::uint64_t peons, bool keep, bool foodInStock = false);
    void PlaceDiggers();
    // Sends up to missing diggers to the resource's sites; what is still missing.
    std::int32_t SendMissingDiggers(int resource, std::int32_t missing);
    // The next work site of a resource after `after` (null for the first):
    // 1 with its cell and object (none for a tree), else 0.
    int FindDigSite(int resource, std::int16_t& x, std::int16_t& y, CWVisualObject*& site,
                    CWVisualObject* after);
    // The nearest drop building of a resource (or castle) within
    // `maxDistance` of a site and connected to it by land; a builder's
    // site of those kinds is taken first. Null for none.
    CWVisualObject* FindDropSite(int resource, std::int16_t x, std::int16_t y, CWVisualObject* site,
                                 std::int32_t maxDistance);
    // The nearest finished drop building of a resource (or castle) at any
    // distance that is joined to the deposit by land, or null.
    CWVisualObject* FindFarDropSite(int resource, CWVisualObject* site);
    // Whether a gold or stone deposit without a drop building of the
    // kingdom near it lies by an enemy's buildings.
    bool IsEnemyDeposit(int resource, std::int16_t x, std::int16_t y, CWVisualObject* site);
    bool SendDiggers(int resource, std::int32_t& count, std::int16_t x, std::int16_t y, CWVisualObject* site);
    bool WithdrawDiggers(int resource, std::int32_t count);
    // Hands a program to a unit (folded into the checksum); false when
    // there is no program or unit.
    bool GiveUnitProgram(CWVisualObject* unit, TProgram* program, std::int16_t x, std::int16_t y,
                         CWVisualObject* site);
    bool IsSiteSafe(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) const;
    void BuildSiteLists(bool keepWood);
    void RebuildPeonLists();
    void StartWoodScan();
    int WoodScanSlice();
    bool IsUsableTreeCell(std::int32_t x, std::int32_t y, bool* failedReach = nullptr);
    // The busy test of the planners (the build pass of the rules lifts the
    // gathering conditions).
    static bool IsPeonBusy(CWVisualObject* peon);
    // How many of the resource's diggers work at `site`.
    std::int32_t DiggersAt(int resource, const CWVisualObject* site) const;

    // ---- Rules (the Build phase) ----
    void RunScriptRules();
    void ExamineRule(DWORD i);
    int EvaluateCondition(DWORD c);
    void MarkWatchers(DWORD head);
    void MarkClassWatchers(std::uint16_t classId);
    CWVisualObject* ProduceOne(std::uint16_t classId);
    // Object count and those under construction of a class for the
    // kingdom; fields count the field list.
    void CountOwned(std::uint16_t classId, std::int32_t& count, std::int32_t& building) const;
    // A 16-bit count with bit 15 as a percentage of the population limit.
    std::int32_t ConvertCount(DWORD count) const;
    int ClassCategory(std::uint16_t classId) const;
    int ScoreUnit(CWVisualObject* peon) const;
    CWVisualObject* FindIdleProducer(std::uint16_t producerClass) const;
    bool FindAnchorSite(std::int16_t& x, std::int16_t& y) const;

    // ---- Building placement ----
    CWVisualObject* PlaceBuilding(std::uint16_t classId, std::uint32_t point, std::int32_t minDistance,
                                  std::int32_t maxDistance);
    CWVisualObject* StartPlacementSearch(CWVisualObject* ghost, std::uint32_t point, std::int32_t minDistance,
                                         std::int32_t maxDistance);
    bool FootprintTest(std::uint16_t classId, std::int16_t x, std::int16_t y, std::int16_t width,
                       std::int16_t height) const;
    CWVisualObject* PlaceAt(CWVisualObject* ghost, std::int16_t x, std::int16_t y, bool costPaid);
    CWVisualObject* FindBuilder(CWVisualObject* building);
    void FarBuildArrived(CWVisualObject* peon, CWVisualObject* site);
    // Makes a far-build site of the class at (x, y) for `builder`, holding
    // `cost` in the ledger; null (nothing held) when it cannot be made.
    CWVisualObject* MakeFarSite(std::uint16_t classId, std::int16_t x, std::int16_t y,
                                CWVisualObject* builder, const std::int32_t cost[4]);
    // The record of a far-build site, or null.
    TAiFarSite* FindFarSite(const CWVisualObject* site);
    // Ends the site at `index`: gives its held cost back, takes it out of its
    // kingdom's counts and destroys it.
    void DropFarSite(std::size_t index);
    // Drops the sites that nobody walks to any more (the builder died or was
    // given other work) and those whose footprint another object took.
    void CheckFarSites();
    // The shore cell for a harbour: 1 with its corner, else 0.
    int FindHarborSite(CWVisualObject* ghost, std::uint32_t point, std::int16_t& x, std::int16_t& y);
    void CancelPendingSearch();
    // The pending placement's request in the saved form, and its making
    // again around a restored search (the ghost made anew, the search's
    // callbacks set again). False for a request that cannot be.
    void SavePlacementRequest(CSaveWriter& writer) const;
    bool LoadPlacementRequest(CSaveReader& reader, CAreaSearch* search);

    // ---- Drop buildings ----
    int PlanDropBuildings();
    int FinishAbandonedSites();
    int PlanDropBuilding(int resource, std::int16_t x, std::int16_t y, CWVisualObject* site);
    CWVisualObject* PlaceDropBuilding(int resource, std::int16_t x, std::int16_t y, std::int32_t maxDistance);

    // ---- Object registry ----
    void AddObject(CWVisualObject* object);
    void RemoveObject(CWVisualObject* object);
    // Appends an entry with a clear mark unless the object is in the list.
    static void AddToList(TAiList& list, CWVisualObject* object);
    static TAiListEntry* FindInList(TAiList& list, const CWVisualObject* object);
    static void RemoveFromList(TAiList& list, const CWVisualObject* object);
    // A field laid by this kingdom (fields belong to no kingdom).
    bool IsOwnField(const CWVisualObject* object) const;
    // Files a peon again by its current program.
    void ClassifyPeon(CWVisualObject* peon);
    void TakePeonOutOfWork(CWVisualObject* peon);

    // ---- Reachability ----
    // 0 unreachable, 1 by land, 2 only over water with a ship for the
    // crossing.
    int CanReachRegion(std::uint8_t a, std::uint8_t b);
    int CanReachRect(std::int16_t x, std::int16_t y, const TAiRect& rect);
    int SearchRegions(std::uint8_t from, std::uint8_t to);
    // The nearest usable ship of the AI on a water that touches both land
    // regions (the first one found without a unit), or null.
    CWVisualObject* FindShipForCrossing(std::uint8_t a, std::uint8_t b, CWVisualObject* unit);
    CWVisualObject* FindShipInRegion(std::uint8_t water, std::uint8_t destination, CWVisualObject* unit);

    // ---- Military planner ----
    int PlanMilitary();
    TAiAreaRecord* AreaRecord(std::uint16_t id);
    // Rates the record when asked to in full or when its area changed;
    // true when the priority changed.
    bool RateArea(TAiAreaRecord& record, bool full);
    int TryArea(TAiAreaRecord& record);
    int ChooseForce(TAiAreaRecord& record, std::uint32_t& nearForce, std::uint32_t& farForce);
    bool IsEnough(std::uint32_t force, const TAiAreaRecord& record);
    // With a landing region, the group goes to a cell of the area on that
    // land whatever the neighbouring areas hold (a kingdom's last units).
    int SendForce(TAiAreaRecord& record, std::uint32_t& strength, std::uint8_t landing = 0);
    // Against an enemy kingdom that holds no building: its last units are
    // sought out wherever the army can reach them, and its ships hunted.
    int FinishKingdoms();
    void HuntShips(const std::vector<CWVisualObject*>& prey);
    void ShootShipsFromShore(const std::vector<CWVisualObject*>& prey);
    void OnEnemyObject(CWVisualObject* object);
    std::uint32_t AreaShortfall(CWVisualObject* object);
    CWVisualObject* FindNeediestBuilding(std::uint16_t classId);
    // Keeps the area chain sorted by priority, highest first (stable).
    void SortAreas();

    // ---- Defence planner ----
    int PlanAreaBuildings();
    int PlanArea(TAiAreaRecord& record, bool mayBuild);
    std::int32_t CountInArea(std::uint16_t classId, const TAiList& list, const TAiArea& area);
    int UpgradeTowers();

    // ---- Water transport ----
    int PlanShips();
    // 1 with a shoal (and the harbour that serves it, when the AI has one).
    CWVisualObject* FindFishingSite(CWVisualObject** harbour, std::uint8_t water);
    void AddShip(CWVisualObject* ship);
    void RemoveShip(CWVisualObject* ship);
    void AddHarbour(CWVisualObject* harbour);
    void RemoveHarbour(CWVisualObject* harbour);
    // Gives the per-water tables (ships, harbours, wishes, harbour sites) a
    // record for every region once.
    void SizeRegionTables();

    // ---- Fields ----
    AiRuleSet RuleSet;
    std::int16_t HomeX = 0;
    std::int16_t HomeY = 0;
    std::uint32_t HomeKnown = 0;
    std::uint32_t HomeTentative = 0;
    std::uint8_t HomeRegion = 0;
    std::uint8_t Player = 0;
    std::uint8_t Civilisation = 0;
    std::uint16_t Level = 0;
    std::uint16_t LastPopLimit = 0;
    std::int32_t Stock[kAiLedgerResources] = {};
    std::int32_t Reserved[4] = {};
    std::int32_t Demand[kAiDemandRows][4] = {};
    std::uint8_t Phase = 0;
    std::uint32_t Checksum = 0;
    std::uint32_t NextAttackTime = 0;
    // The difficulty the planners play at (0 easy, 1 normal, 2 hard): the
    // game's setting when the AI is made. A duel of unequal computer players
    // sets it per kingdom before the game runs (SetDifficulty).
    std::uint8_t Difficulty = 1;
    void SetDifficulty(std::uint8_t difficulty);
    std::uint8_t ResourceOrder[4] = {0, 1, 2, 3};
    std::uint16_t WantedDiggers[4] = {};
    std::uint8_t ResourceUnavailable[4] = {};
    std::uint8_t FieldWanted = 0;
    std::uint8_t NoWoodLeft = 0;
    // The lumber camp's cost is held back while the kingdom has neither a
    // lumber camp nor a castle.
    std::uint8_t StartReserve = 0;
    std::uint16_t PlannerWord = 0;
    std::uint32_t WoodScanCounter = 0;
    std::uint32_t WoodScanRunning = 0;
    std::uint32_t WoodPoint = kAiNoPoint;
    std::uint32_t WoodScanPoint = kAiNoPoint;
    std::int32_t WoodScanRadius = 0;
    std::int32_t WoodScanRestart = 0;
    // The placing bit: a placement search is pending.
    std::uint32_t Placing = 0;
    CAreaSearch* PendingSearch = nullptr;
    TPlacementRequest* PendingRequest = nullptr;
    // The far-build sites, in the order they were made.
    std::vector<TAiFarSite> FarSites;
    // Placement statistics.
    struct TPlacementStats {
        std::uint32_t requests = 0, searches = 0, pending = 0, cells = 0, placed = 0, failed = 0,
                      farBuilds = 0;
    } Placements;

    // The object lists by role.
    TAiList Peons, Castles, BuildingSites, Mages, Storages, Lumbers, Farms, Towers, Outposts, Workshops,
        Dummies, FishingBoats, Carried, Deposits, Fields;
    // The peon work lists: free peons, builders, cow tenders and the diggers
    // of each resource.
    TAiList FreePeons, Builders, CowTenders, Diggers[4];
    std::vector<TAiArmyEntry> Army;
    // The ids of the areas the AI keeps a record for, in the order they came.
    std::vector<std::uint16_t> AreaChain;
    std::vector<TAiRegionEntry> Regions;
    // The records of the areas, by area id.
    std::vector<TAiAreaRecord> AreaRecords;
    std::uint32_t GroupSerial = 0;
    // Per water region: the AI's transport ships and harbours, how many of
    // each it wants there, and the shoal near which a wanted harbour goes.
    std::vector<TAiList> ShipsByRegion, HarboursByRegion;
    std::vector<std::uint16_t> WantedShips, WantedHarbours;
    std::vector<std::uint32_t> HarbourSites;
    // The water region that the next harbour placement is to serve (0 any);
    // read and cleared by the shore search.
    std::uint8_t HarbourRegionHint = 0;
    // Dispatches of the military planner and orders of the defence planner.
    std::uint32_t ForcesSent = 0;
    std::uint32_t StrengthSent = 0;
    std::uint32_t AreaBuildingsOrdered = 0;
    std::uint32_t TowerUpgrades = 0;

    // Statistics of the think phases (microseconds).
    struct TPhaseTimes {
        std::uint32_t count = 0;
        std::uint64_t total = 0;
        std::uint32_t max = 0;
        std::uint32_t last = 0;
    };
    TPhaseTimes ThinkTimes;
    TPhaseTimes PhaseTimes[kAiPhases];
    // What each phase ran in the last thinks, for the statistics and tests.
    std::uint32_t PhaseRuns[kAiPhases] = {};
    std::uint32_t ReachSearches = 0;
    // Rule engine statistics.
    std::uint32_t RulePasses = 0;
    std::uint32_t RuleVisits = 0;

private:
    void StartPlanners();
    int RunPhase(int phase);
    void FoldPlans();
    std::uint32_t ListCountsFold() const;
    bool IsPeonIn(const TAiList& list, const CWVisualObject* peon) const;
};

// ---- Distances in cells (the larger of the two gaps, never below 0) ----
std::int32_t DistancePoints(std::uint32_t a, std::uint32_t b);
std::int32_t DistancePointRect(std::uint32_t p, const TAiRect& r);
std::int32_t DistanceRects(const TAiRect& a, const TAiRect& b);
inline std::uint32_t PackPoint(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}
inline std::int16_t PointX(std::uint32_t p) {
    return static_cast<std::int16_t>(p & 0xFFFF);
}
inline std::int16_t PointY(std::uint32_t p) {
    return static_cast<std::int16_t>(p >> 16);
}

// ---- The ring walk over a rectangle's border, clipped to a map of s cells ----
std::uint32_t FirstRingPoint(std::uint32_t upperLeft, std::uint32_t lowerRight, std::int32_t s);
std::uint32_t NextRingPoint(std::uint32_t upperLeft, std::uint32_t lowerRight, std::uint32_t current,
                            std::int32_t s);

// ---- Programs ----
// The program that decides what the unit does: the pending one unless it is
// missing or the running one has a strictly higher priority. With `resolve`
// a "use transport" program stands for the one the unit takes up after it.
TProgram* GetCurrentProgram(CWVisualObject* unit, bool resolve);
// Whether two objects do the same thing (for selecting alike objects).
int IsSameTask(CWVisualObject* a, CWVisualObject* b);
// The category (0 to 13) of an object for the unit-level AI's target tables.
int GetAiCategory(CWVisualObject* object);

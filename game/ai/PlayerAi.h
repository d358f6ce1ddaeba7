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

struct TProgram;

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

// The work a peon is filed under.
enum class EPeonWork : std::uint8_t { Free, Builder, CowTender, Digger };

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

    // ---- Object registry ----
    void AddObject(CWVisualObject* object);
    void RemoveObject(CWVisualObject* object);
    // Appends an entry with a clear mark unless the object is in the list.
    static void AddToList(TAiList& list, CWVisualObject* object);
    static TAiListEntry* FindInList(TAiList& list, const CWVisualObject* object);
    static void RemoveFromList(TAiList& list, const CWVisualObject* object);
    // Files a peon again by its current program.
    void ClassifyPeon(CWVisualObject* peon);
    void TakePeonOutOfWork(CWVisualObject* peon);

    // ---- Reachability ----
    // 0 unreachable, 1 by land, 2 only over water with a ship for the
    // crossing.
    int CanReachRegion(std::uint8_t a, std::uint8_t b);
    int CanReachRect(std::int16_t x, std::int16_t y, const TAiRect& rect);
    int SearchRegions(std::uint8_t from, std::uint8_t to);
    // A ship of the AI's kingdom for crossing between two land regions.
    // The AI keeps no fleet yet: none.
    bool FindShipForCrossing(std::uint8_t a, std::uint8_t b);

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
    std::int32_t Reserved = 0;
    std::int32_t Demand[kAiDemandRows][4] = {};
    std::uint8_t Phase = 0;
    std::uint32_t Checksum = 0;
    std::uint32_t NextAttackTime = 0;
    std::uint8_t ResourceOrder[4] = {0, 1, 2, 3};
    std::uint16_t WantedDiggers = 0;
    std::uint8_t ResourceFlags[4] = {};
    std::uint16_t PlannerWord = 0;
    std::uint32_t WoodScanCounter = 0;
    std::uint32_t WoodScanRunning = 0;

    // The object lists by role.
    TAiList Peons, Castles, BuildingSites, Mages, Storages, Lumbers, Farms, Towers, Outposts, Workshops,
        Dummies, FishingBoats, Carried, Deposits;
    // The peon work lists: free peons, builders, cow tenders and the diggers
    // of each resource.
    TAiList FreePeons, Builders, CowTenders, Diggers[4];
    std::vector<TAiArmyEntry> Army;
    // The ids of the areas the AI keeps a record for, in the order they came.
    std::vector<std::uint16_t> AreaChain;
    std::vector<TAiRegionEntry> Regions;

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

/*
 * Drives the computer player of one kingdom: its thinks look for a home first, then run one of
 * five planning phases at a time and fold the outcome into a checksum. The object hooks keep the
 * lists by role current but do nothing until the home is known; at that moment StartPlanners files
 * the objects that already exist. The phases share the money ledger (Stock, Reserved, Demand),
 * which the last phase reads afresh from the treasury. Setup has to come before the first think,
 * since it stores the kingdom that the survey, the ledger and the hooks work for. The free
 * functions ahead of the class measure distances in cells, walk a rectangle's border and compare
 * what two units are doing.
 */
#include "game/ai/PlayerAi.h"

#include "game/ai/AiClasses.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/AiStatistics.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/Timer.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint16_t kProgramMove = 1;
constexpr std::uint16_t kProgramIdle = 10;
constexpr std::uint16_t kProgramTargetWord = 18;
constexpr std::uint16_t kProgramUseTransport = 44;
constexpr std::uint32_t kSmallHomeRegion = 3000;
constexpr int kSurveyWidenings = 5;

std::int32_t Abs(std::int32_t v) {
    return v < 0 ? -v : v;
}

// Takes the signed gaps on both axes and keeps the larger. Gaps are negative where things overlap,
// so the result is held at 0 before the cast to unsigned.
std::uint32_t Distance2(std::int32_t dx, std::int32_t dy) {
    return static_cast<std::uint32_t>(std::max<std::int32_t>(0, std::max(dx, dy)));
}

std::uint32_t ObjectPoint(CWVisualObject* object) {
    std::int16_t x = 0;
    std::int16_t y = 0;
    object->GetPosition(x, y);
    return PackPoint(x, y);
}

TAiRect ObjectRect(CWVisualObject* object) {
    TShortRect r;
    object->GetTileRect(r);
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

// ---- Distances ----

std::int32_t DistancePoints(std::uint32_t a, std::uint32_t b) {
    // The 1 taken off counts the cells between the points, so neighbours and equal points both
    // give 0. For (10,10) and (14,11) the gaps are 3 and 0, and the distance is 3.
    return static_cast<std::int32_t>(
        Distance2(Abs(PointX(a) - PointX(b)) - 1, Abs(PointY(a) - PointY(b)) - 1));
}

std::int32_t DistancePointRect(std::uint32_t p, const TAiRect& r) {
    const std::int32_t x = PointX(p);
    const std::int32_t y = PointY(p);
    // The rectangle's far edges belong to it: with x1 = 5, x2 = 9 and x = 12 the gap is 12 - 9 - 1
    // = 2, the cells 10 and 11. A point inside gives a negative gap, which Distance2 turns into 0.
    const std::int32_t dx = (x < r.x1 ? r.x1 - x : x - r.x2) - 1;
    const std::int32_t dy = (y < r.y1 ? r.y1 - y : y - r.y2) - 1;
    return static_cast<std::int32_t>(Distance2(dx, dy));
}

std::int32_t DistanceRects(const TAiRect& a, const TAiRect& b) {
    // The centres decide which rectangle lies further along the axis, and the gap runs from the
    // near one's far edge to the other's near edge. Spans 0..3 and 6..8 have centres 1 and 7, so
    // the gap is 6 - 3 - 1 = 2. Overlapping spans come out negative and count as 0.
    const std::int32_t dx = (a.x1 + a.x2) / 2 >= (b.x1 + b.x2) / 2 ? a.x1 - b.x2 - 1 : b.x1 - a.x2 - 1;
    const std::int32_t dy = (a.y1 + a.y2) / 2 >= (b.y1 + b.y2) / 2 ? a.y1 - b.y2 - 1 : b.y1 - a.y2 - 1;
    return static_cast<std::int32_t>(Distance2(dx, dy));
}

// ---- Ring walk ----

namespace {

// Walks the border of the rectangle clockwise, clipped to the map: the upper
// row to the right, the right column down, the lower row to the left, the
// left column up. `visit` answers true to stop; the point it stopped at, or
// kAiNoPoint.
template <class F>
std::uint32_t WalkRing(std::uint32_t upperLeft, std::uint32_t lowerRight, std::int32_t s, F visit) {
    const std::int32_t x1 = PointX(upperLeft), y1 = PointY(upperLeft);
    const std::int32_t x2 = PointX(lowerRight), y2 = PointY(lowerRight);
    // A rectangle wholly off the map has no cell to visit. One that is partly off goes on, and
    // each side below is tested by itself.
    if (y1 >= s || y2 < 0 || x1 >= s || x2 < 0)
        return kAiNoPoint;
    // A side that lies off the map is left out, not moved to the map's edge; only the ends of a
    // side that is on the map are clipped.
    if (y1 >= 0)
        for (std::int32_t x = std::max(x1, 0); x <= std::min(x2, s - 1); ++x)
            if (visit(PackPoint(x, y1)))
                return PackPoint(x, y1);
    // Starts one below the upper row, which has already visited the corner. Each later side skips
    // the visited corners in the same way, so no cell comes up twice: a 3 by 3 border gives 3 + 2
    // + 2 + 1 = 8 cells.
    if (x2 < s)
        for (std::int32_t y = std::max(y1 + 1, 0); y <= std::min(y2, s - 1); ++y)
            if (visit(PackPoint(x2, y)))
                return PackPoint(x2, y);
    // In a rectangle one row high the lower row is the upper row, and without the second test its
    // cells would be visited again. The left column has the same guard for a width of one.
    if (y2 < s && y2 != y1)
        for (std::int32_t x = std::min(x2 - 1, s - 1); x >= std::max(x1, 0); --x)
            if (visit(PackPoint(x, y2)))
                return PackPoint(x, y2);
    if (x1 >= 0 && x1 != x2)
        for (std::int32_t y = std::min(y2 - 1, s - 1); y >= std::max(y1 + 1, 0); --y)
            if (visit(PackPoint(x1, y)))
                return PackPoint(x1, y);
    return kAiNoPoint;
}

} // namespace

std::uint32_t FirstRingPoint(std::uint32_t upperLeft, std::uint32_t lowerRight, std::int32_t s) {
    return WalkRing(upperLeft, lowerRight, s, [](std::uint32_t) { return true; });
}

// Walks the ring again from its start on each call, so stepping through a whole border costs
// quadratic time. The walk does not wrap round: kAiNoPoint comes back when `current` is the last
// cell, and also when it is not on the clipped border.
std::uint32_t NextRingPoint(std::uint32_t upperLeft, std::uint32_t lowerRight, std::uint32_t current,
                            std::int32_t s) {
    bool found = false;
    return WalkRing(upperLeft, lowerRight, s, [&](std::uint32_t p) {
        // Tested before the comparison below, so the walk stops at the cell after `current` and
        // not at `current` itself.
        if (found)
            return true;
        found = p == current;
        return false;
    });
}

// ---- Programs ----

TProgram* GetCurrentProgram(CWVisualObject* unit, bool resolve) {
    if (!unit)
        return nullptr;
    TProgram* running = unit->program;
    TProgram* pending = unit->waitingProgram;
    TProgram* current = pending;
    if (!pending || (running && running->Priority() > pending->Priority()))
        current = running;
    // The unit rides a transport: its own task is the program it takes up
    // again afterwards, which the transport keeps as the waiting one.
    if (resolve && current && current->Kind() == kProgramUseTransport && current == running && pending)
        current = pending;
    // Null when the unit has neither a running nor a pending program; callers have to allow for
    // that.
    return current;
}

namespace {

std::uint16_t TargetHandle(const TProgram* program) {
    if (!program || program->Count() == 0)
        return 0;
    // A current index at or past the end falls back to the first command: with 3 commands and an
    // index of 3, the handle of command 0 is used. The count was found non-zero above, so command
    // 0 exists.
    const std::uint16_t at = program->Current() < program->Count() ? program->Current() : 0;
    return program->Cmd(at)->Handle();
}

} // namespace

int IsSameTask(CWVisualObject* a, CWVisualObject* b) {
    const TProgram* pa = GetCurrentProgram(a, true);
    const TProgram* pb = GetCurrentProgram(b, true);
    if (!pa && !pb)
        return 1;
    // Having no program counts as being idle, so a unit without one matches a unit whose program
    // is the idle kind and no other.
    if (!pa || !pb)
        return (pa ? pa : pb)->Kind() == kProgramIdle ? 1 : 0;
    const std::uint16_t kind = pa->Kind();
    if (kind != pb->Kind())
        return 0;
    // The kinds are equal from here on. Kind 0 and the kinds above 18 are alike by kind alone;
    // only some of those between look at targets or values.
    if (kind == 0 || kind > kProgramTargetWord)
        return 1;
    switch (kind) {
    case kProgramMove: {
        const std::uint16_t ta = TargetHandle(pa);
        // Different targets settle it at once, and a shared non-zero target is enough for a match.
        // Two moves without a target both give handle 0 and go on to the group and area tests.
        if (ta != TargetHandle(pb))
            return 0;
        if (ta != 0)
            return 1;
        // Members of one group count as moving together even if their own destination areas
        // differ. Group number 0 means no group and must not match. Both pointers are non-null
        // here, since each gave a program.
        if (a->groupNumber != 0 && a->groupNumber == b->groupNumber)
            return 1;
        // Ungrouped moves to a place match only with the same destination rectangle and the same
        // value.
        return pa->AreaX1() == pb->AreaX1() && pa->AreaY1() == pb->AreaY1() && pa->AreaX2() == pb->AreaX2() &&
                       pa->AreaY2() == pb->AreaY2() && pa->Value() == pb->Value()
                   ? 1
                   : 0;
    }
    case 3:
    case 8:
    case 13:
        // Two programs of these kinds without a target both give handle 0 and so count as the same
        // task.
        return TargetHandle(pa) == TargetHandle(pb) ? 1 : 0;
    case kProgramTargetWord:
        // Only the low 16 bits are compared; programs that differ in the high half alone still
        // match.
        return (pa->Value() & 0xFFFF) == (pb->Value() & 0xFFFF) ? 1 : 0;
    default:
        return 1;
    }
}

// ---- PlayerAi ----

PlayerAi::PlayerAi() {
    SetSaveType(kSaveTypePlayerAi);
    SetDifficulty(GetAiSessionServices().GetDifficulty());
    // Sized once, one entry per land region. Without a land analysis the table stays empty, which
    // is why SurveyBase checks its size before indexing.
    if (const CLandAnalysis* land = GetLandAnalysis())
        Regions.resize(land->GetRegionCount());
}

void PlayerAi::SetDifficulty(std::uint8_t difficulty) {
    // Values above 2 are taken as 2, so 5 plays as hard. The next line overwrites NextAttackTime
    // whatever it held, so a call in mid-game would also reset the wait for the next attack.
    Difficulty = std::min<std::uint8_t>(difficulty, 2);
    NextAttackTime = Difficulty == 0 ? kAiEasyPeaceMs : 0;
}

PlayerAi::~PlayerAi() {
    // The areas are looked up by id because one may have gone since its id was stored. Clearing
    // the flag tells those that remain that this player keeps no record for them any longer.
    if (AiManager* manager = TheAiManager())
        for (std::uint16_t id : AreaChain)
            if (TAiArea* area = manager->GetArea(id))
                area->aiRecords[Player] = false;
    CancelPendingSearch();
    // Far-build sites that still stand go with the computer player.
    for (const TAiFarSite& f : FarSites)
        if (f.site && GetObjectByHandle(f.handle) == f.site)
            DestroyObject(f.site);
    if (CThreadManager* threads = GetThreadManager())
        threads->CancelObjectThreads(this);
}

void PlayerAi::Setup(std::uint8_t player, std::uint8_t civilisation, std::uint16_t level) {
    Player = player;
    Civilisation = civilisation;
    Level = level;
    LastPopLimit = GetPopulationLimit(player);
    HomeKnown = 0;
    HomeTentative = 0;
    // Must be cleared before ReadStock, which takes the reserves off the treasury's amounts; old
    // values would make the new stock too small.
    for (std::int32_t& r : Reserved)
        r = 0;
    ReadStock();
    for (auto& row : Demand)
        for (std::int32_t& d : row)
            d = 0;
    for (std::uint8_t r = 0; r < 4; ++r) {
        ResourceOrder[r] = r;
        ResourceUnavailable[r] = 0;
        WantedDiggers[r] = 0;
    }
    FieldWanted = 0;
    NoWoodLeft = 0;
    StartReserve = 0;
    WoodPoint = kAiNoPoint;
    WoodScanPoint = kAiNoPoint;
    Phase = 0;
    AreaChain.clear();
    PlannerWord = 0;
}

std::uint32_t PlayerAi::Init(tagObjCreateData*) {
    return 0;
}

std::uintptr_t PlayerAi::OnEvent(std::uint32_t, std::uintptr_t, std::uintptr_t) {
    return 0;
}

std::uintptr_t PlayerAi::Query(std::uint32_t, std::uintptr_t) {
    return 0;
}

// Rebuilds the stock from the treasury less what is held back, dropping whatever the planners had
// taken off it in between.
void PlayerAi::ReadStock() {
    const CTreasury* treasury = GetKingdomTreasury(Player);
    for (std::uint8_t r = 0; r < kAiLedgerResources; ++r) {
        const std::uint32_t amount = treasury ? treasury->GetAmount(r) : 0;
        // The treasury counts unsigned and the ledger signed, so larger amounts are held at the
        // signed maximum. Only the first four resources have a reserve. The result can be
        // negative: 200 in the treasury with 300 reserved gives -100.
        Stock[r] = static_cast<std::int32_t>(std::min<std::uint32_t>(amount, 0x7FFFFFFF));
        if (r < 4)
            Stock[r] -= Reserved[r];
    }
}

std::uint32_t PlayerAi::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    const std::uint16_t id = thread->MessageID;
    if (id == kAiMsgWoodScan) {
        // The wood scan of the economy planner: one slice per message, the
        // next one after a pause while it goes on.
        Fold(WoodScanCounter);
        ++WoodScanCounter;
        // WoodScanSlice is not called while there is no home. Either case clears the running mark
        // and returns 0 instead of the pause.
        if (!HomeKnown || WoodScanSlice() == 0) {
            WoodScanRunning = 0;
            return 0;
        }
        return kAiWoodScanPause;
    }
    if (id != kAiMsgThink)
        return 0;
    BeginAiThink();
    // Kept from before the survey, so that StartPlanners runs only in the think that first finds a
    // home. A tentative home is surveyed again in later thinks, and filing everything anew each
    // time is not wanted.
    const bool hadHome = HomeKnown != 0;
    if (!HomeKnown || HomeTentative) {
        SurveyBase();
        if (HomeKnown)
            Fold(PackPoint(HomeX, HomeY));
        if (!hadHome && HomeKnown)
            StartPlanners();
    }
    // The think that finds the home goes straight on to its first phase, with the lists just
    // filled by StartPlanners.
    if (HomeKnown && AiActive())
        ThinkStep();
    EndAiThink();
    // A player whose own difficulty differs from the session's setting keeps the think period of
    // its own difficulty.
    return Difficulty == GetAiSessionServices().GetDifficulty() ? AiThinkPeriod()
                                                                : ThinkPeriodForDifficulty(Difficulty);
}

void PlayerAi::StartPlanners() {
    // The planners begin with every object of the kingdom filed by role.
    for (int list = 0; list < 2; ++list) {
        ObjList* objects = list == 0 ? GetKingdomBuildings(Player) : GetKingdomUnits(Player);
        if (!objects)
            continue;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = objects->First(it); o; o = objects->Next(it))
            AddObject(o);
    }
    BuildSiteLists(false);
    RebuildPeonLists();
    // The first drop building must be paid: while the kingdom has neither a
    // lumber camp nor a castle, the lumber camp's cost is held back.
    if (Lumbers.empty() && Castles.empty() && !StartReserve) {
        // The test above relies on the lists that the AddObject loop has just filled. StartReserve
        // records that the cost is held, so that it is not reserved twice.
        std::int32_t cost[4];
        GetCost(kAiKindLumber, cost);
        Reserve(cost);
        StartReserve = 1;
    }
}

int PlayerAi::RunPhase(int phase) {
    switch (phase) {
    // The economy phases. In phase 2 the two planners are joined with | and not ||, so abandoned
    // sites are looked after even when the first planner reports work done.
    case 0:
    case 1:
    case 2:
        if (!(Level & kAiLevelEconomy))
            return 0;
        // Counted after the level test, so a phase that the level switches off does not show up as
        // run.
        ++PhaseRuns[phase];
        if (phase == 0) {
            std::uint64_t start = 0;
            ReadTimer(&start);
            RunScriptRules();
            AiStatistics().script.Add(ElapsedMicroseconds(start));
        } else if (phase == 1)
            PlaceDiggers();
        else
            return PlanDropBuildings() | FinishAbandonedSites();
        return 0;
    case 3:
        if (!(Level & kAiLevelWar))
            return 0;
        ++PhaseRuns[phase];
        return PlanMilitary();
    default: {
        ++PhaseRuns[4];
        // The ledger is brought back in line with the treasury before anything in this phase plans
        // with it. Demand row 0 starts from zero at the same point.
        ReadStock();
        for (std::int32_t& d : Demand[0])
            d = 0;
        // Ships are planned whatever the level bits say; the area buildings and tower upgrades
        // below need the war bit.
        int result = PlanShips();
        if (Level & kAiLevelWar) {
            for (std::int32_t& d : Demand[4])
                d = 0;
            // Both results are stored before they are tested, so the tower upgrades run even if an
            // area building was ordered.
            const int built = PlanAreaBuildings();
            const int upgraded = UpgradeTowers();
            if (built || upgraded)
                result = 1;
        }
        return result;
    }
    }
}

// Each size goes in plus 1, so an empty list still changes the value: sizes 3 and 0 give 4 ^ 1 =
// 5. Carried, Deposits and Fields are not part of it. Adding a list here changes the checksum.
std::uint32_t PlayerAi::ListCountsFold() const {
    std::uint32_t x = 0;
    for (const TAiList* list : {&Peons, &Castles, &BuildingSites, &Mages, &Storages, &Lumbers, &Farms,
                                &Towers, &Outposts, &Workshops, &Dummies, &FishingBoats, &FreePeons,
                                &Builders, &CowTenders, &Diggers[0], &Diggers[1], &Diggers[2], &Diggers[3]})
        x ^= static_cast<std::uint32_t>(list->size()) + 1;
    x ^= static_cast<std::uint32_t>(Army.size()) + 1;
    return x;
}

// Runs after the phase's work but before ThinkStep moves Phase on, so the phase folded is the one
// just run. Negative amounts wrap as unsigned: -1 is folded as 0.
void PlayerAi::FoldPlans() {
    Fold(Phase);
    for (int r = 0; r < 4; ++r)
        Fold(static_cast<std::uint32_t>(Stock[r]));
    for (std::int32_t r : Reserved)
        Fold(static_cast<std::uint32_t>(r));
    for (const auto& row : Demand)
        for (std::int32_t d : row)
            Fold(static_cast<std::uint32_t>(d));
    for (std::uint16_t w : WantedDiggers)
        Fold(w);
    for (std::uint8_t f : ResourceUnavailable)
        Fold(f);
    // Folded directly and not through Fold, as each size has had its 1 added already.
    Checksum ^= ListCountsFold();
}

void PlayerAi::ThinkStep() {
    std::uint64_t start = 0;
    ReadTimer(&start);
    const int phase = Phase % kAiPhases;
    // Comes before the phase on every step, so that sites dropped here no longer hold money when
    // the phase plans.
    CheckFarSites();
    RunPhase(phase);
    FoldPlans();
    const auto elapsed = ElapsedMicroseconds(start);
    for (TPhaseTimes* t : {&ThinkTimes, &PhaseTimes[phase]}) {
        ++t->count;
        t->total += elapsed;
        t->max = std::max(t->max, elapsed);
        t->last = elapsed;
    }
    TAiStatistics& stats = AiStatistics();
    stats.think[0].Add(elapsed);
    // Slot 0 takes every step and slots 1 to 5 one phase each; phase 4 goes to slot 5, after which
    // Phase wraps to 0.
    stats.think[phase + 1].Add(elapsed);
    Phase = static_cast<std::uint8_t>((phase + 1) % kAiPhases);
}

void PlayerAi::SurveyBase() {
    // Set first, so that an early return below leaves the player looking again at its next think.
    HomeTentative = 1;
    const TKingdom* record = GetKingdom(Player);
    ObjList* buildings = GetKingdomBuildings(Player);
    ObjList* units = GetKingdomUnits(Player);
    const std::uint32_t buildingCount = buildings ? buildings->GetCount() : 0;
    const std::uint32_t unitCount = units ? units->GetCount() : 0;
    if (!record || (buildingCount == 0 && unitCount == 0))
        return;

    std::int64_t sumX = 0, sumY = 0;
    std::int64_t n = 0;
    std::vector<CWVisualObject*> castles;
    std::vector<CWVisualObject*> ownBuildings;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = buildings ? buildings->First(it) : nullptr; o; o = buildings->Next(it)) {
        if (!(o->GetFlags() & kAiObjBuilding))
            continue;
        const std::uint32_t p = ObjectPoint(o);
        sumX += PointX(p);
        sumY += PointY(p);
        ++n;
        ownBuildings.push_back(o);
        if (o->GetClassId() == kAiKindCastle)
            castles.push_back(o);
    }
    CWVisualObject* home = nullptr;
    if (castles.size() == 1) {
        home = castles.front();
    } else if (castles.size() >= 2) {
        // With several castles the home is the one nearest to the mean position of all the
        // kingdom's buildings. n cannot be 0 here, since each castle was counted. On equal
        // distances the first castle in the list stays.
        const std::uint32_t mean =
            PackPoint(static_cast<std::int32_t>(sumX / n), static_cast<std::int32_t>(sumY / n));
        std::int32_t best = 0;
        for (CWVisualObject* c : castles) {
            const std::int32_t d = DistancePointRect(mean, ObjectRect(c));
            if (!home || d < best) {
                home = c;
                best = d;
            }
        }
    }
    if (home) {
        HomeTentative = 0;
    } else {
        std::vector<CWVisualObject*> ownUnits;
        it = nullptr;
        // The sums go on from the buildings, so the mean covers both: a building at (10,10) and
        // units at (20,10) and (30,10) give (20,10).
        for (CWVisualObject* o = units ? units->First(it) : nullptr; o; o = units->Next(it)) {
            const std::uint32_t p = ObjectPoint(o);
            sumX += PointX(p);
            sumY += PointY(p);
            ++n;
            ownUnits.push_back(o);
        }
        if (n == 0)
            return;
        const std::uint32_t mean =
            PackPoint(static_cast<std::int32_t>(sumX / n), static_cast<std::int32_t>(sumY / n));
        // Units pull the mean, but a unit becomes the home only when the kingdom has no building
        // at all.
        const std::vector<CWVisualObject*>& pool = ownBuildings.empty() ? ownUnits : ownBuildings;
        std::int32_t best = 0;
        for (CWVisualObject* o : pool) {
            const std::int32_t d = DistancePointRect(mean, ObjectRect(o));
            if (!home || d < best) {
                home = o;
                best = d;
            }
        }
        if (!home)
            return;
        // A home taken from a building is final, while one taken from a unit is surveyed again,
        // since units move and a building may follow.
        HomeTentative = ownBuildings.empty() ? 1 : 0;
    }
    const std::uint32_t at = ObjectPoint(home);
    HomeX = PointX(at);
    HomeY = PointY(at);

    std::uint8_t region = 0;
    // Looks in squares of 1, 3, 5, 7 and 9 cells a side around the home and stops at the first
    // usable region. If none gives one, the region is left at 0, which the code below treats as no
    // region.
    for (int w = 0; w < kSurveyWidenings; ++w) {
        region = FindNearestRegion(HomeX - w, HomeY - w, HomeX + w, HomeY + w, 0);
        if (region != kRegionNone && region != kRegionGivenUp)
            break;
        region = 0;
    }
    HomeRegion = region;

    const CLandAnalysis* land = GetLandAnalysis();
    if (land && region != 0) {
        const TLandRegion& r = land->GetRegionRecord(region);
        // A home region under 3000 cells that has land links gets its largest touching neighbour
        // marked as well. A home of 2000 cells touching regions of 5000 and 8000 marks the one of
        // 8000.
        if (r.cellCount < kSmallHomeRegion && r.landLinks != 0) {
            std::uint8_t chosen = 0;
            std::uint32_t size = 0;
            for (int w = 1; w < land->GetRegionCount(); ++w) {
                const auto other = static_cast<std::uint8_t>(w);
                if (other == region || !(land->GetPair(region, other) & kPairTouch))
                    continue;
                const std::uint32_t s = land->GetRegionRecord(other).cellCount;
                if (chosen == 0 || s > size) {
                    chosen = other;
                    size = s;
                }
            }
            // An entry that already carries a mark keeps its value, so a repeated survey does not
            // overwrite it.
            if (chosen != 0 && chosen < Regions.size() && Regions[chosen].mark1 == 0)
                Regions[chosen].mark1 = 1;
        }
    }
    // Set last, and even when no region was found: a position is enough for the planners and hooks
    // to start.
    HomeKnown = 1;
}

// ---- Hooks ----

void PlayerAi::OnObjectChanged(CWVisualObject* object) {
    // Changes before the home is known can be ignored, because StartPlanners goes through all the
    // kingdom's buildings and units once it is found.
    if (!HomeKnown || !object)
        return;
    if ((object->GetFlags() & kAiObjCarried) && object->kingdom == Player)
        AddToList(Carried, object);
    // A foe's object near the AI's people: the peons may take it on.
    if (!(object->GetFlags() & kAiObjFarBuild) && object->kingdom != Player && object->kingdom != 0 &&
        TestDiplomacy(Player, object->kingdom, kDiploEnemy))
        OnEnemyObject(object);
    // Fields belong to no kingdom, so the kingdom test alone would leave out those this player
    // laid.
    if (object->kingdom == Player || IsOwnField(object))
        AddObject(object);
}

void PlayerAi::OnObjectGone(CWVisualObject* object) {
    if (!HomeKnown || !object)
        return;
    // Not limited to the player's own objects, as the deposit list may hold things that belong to
    // no kingdom.
    if (object->GetFlags() & kAiObjDeposit)
        RemoveFromList(Deposits, object);
    // A field belongs to no kingdom, so no kingdom's count tells the rules
    // that it withered or was burnt: a rule that asks for fields looks
    // again here, or it would go on counting the fields it once had.
    if (FindInList(Fields, object)) {
        RemoveFromList(Fields, object);
        MarkClassWatchers(kAiKindField);
    }
    if ((object->GetFlags() & kAiObjCarried) && object->kingdom == Player)
        RemoveFromList(Carried, object);
    // Comes after the field, deposit and carried lists have been dealt with, and concerns only the
    // kingdom's own units and buildings.
    if (object->kingdom == Player && (object->GetFlags() & (kAiObjUnit | kAiObjBuilding)))
        RemoveObject(object);
}

void PlayerAi::OnPeonEvent(CWVisualObject* peon) {
    // Events for other kingdoms' peons or other classes are dropped here, so ClassifyPeon is
    // reached only with a peon of this player.
    if (!HomeKnown || !peon || peon->kingdom != Player || peon->GetClassId() != kAiKindPeon)
        return;
    ClassifyPeon(peon);
}

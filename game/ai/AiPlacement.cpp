// Building placement of a computer player: an unfinished building of the
// kind is finished first; otherwise a footprint is looked for near a point
// with an area search that may run over several ticks (one pending search
// per player), the building is made through the object factory and a peon
// is sent to build it, at once when it stands near, or first walking to the
// site when it is far.
#include "game/ai/AiClasses.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/path/AreaSearch.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <algorithm>
#include <memory>
#include <vector>

struct TPlacementRequest {
    PlayerAi* ai = nullptr;
    CWVisualObject* ghost = nullptr;
    std::uint16_t classId = 0;
    std::int16_t width = 1;
    std::int16_t height = 1;
    std::int32_t minDistance = 0;
    std::int32_t maxDistance = 0;
    std::int16_t startX = 0;
    std::int16_t startY = 0;
    CWVisualObject* reference = nullptr;
    std::int16_t originX = 0;
    std::int16_t originY = 0;
    bool costPaid = false;
    bool pending = false;
    bool reachedOpen = false;
    bool finished = false;
    CWVisualObject* placed = nullptr;
};

namespace {

constexpr std::uint32_t kPlaceModeAi = 3;

bool Alive(const TAiListEntry& e) {
    return e.object && GetObjectByHandle(e.handle) == e.object && !(e.object->GetFlags() & kAiObjDead);
}

// Margin around the footprint by kind, and whether the kind keeps 8 cells
// from its own kind.
int MarginOf(std::uint16_t kind) {
    switch (kind) {
    case 39:
    case 40:
    case 41:
    case 42:
    case kAiKindLumber:
    case kAiKindStorage:
    case kAiKindBarrack:
    case kAiKindCathedral:
    case kAiKindAcademy:
    case kAiKindMagetower:
    case kAiKindTcguild:
    case kAiKindHouse:
    case kAiKindShaolinn:
    case kAiKindMosque:
    case kAiKindDummy:
        return 1;
    case kAiKindField:
        return 0;
    default:
        return 2;
    }
}

bool KeepsSpacing(std::uint16_t kind) {
    return (kind >= 39 && kind <= 42) || kind == kAiKindLumber || kind == kAiKindStorage;
}

bool SameSpacingKind(std::uint16_t kind, std::uint16_t other) {
    if (kind >= 39 && kind <= 42)
        return IsTowerKind(other);
    return other == kind;
}

TAiRect Footprint(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
    return {x, y, static_cast<std::int16_t>(x + w - 1), static_cast<std::int16_t>(y + h - 1)};
}

// The ghost: an object of the kind, made but not in the world, that gives
// the footprint and its own placement test.
CWVisualObject* MakeGhost(std::uint16_t kind, std::uint8_t kingdom, std::uint8_t race) {
    TObjectDef* def = FindObjectDef(kind, kingdom);
    tagRaceDef* part = def ? GetRaceDef(def, race) : nullptr;
    const tagDrawDef* picture =
        part ? (part->pictures[PIC_CURRENT] ? part->pictures[PIC_CURRENT] : part->pictures[PIC_BASE])
             : nullptr;
    if (!picture)
        return nullptr;
    CWVisualObject* ghost = ConstructObject(kind);
    if (!ghost)
        return nullptr;
    if (!(ghost->GetFlags() & kAiObjBuilding)) {
        delete ghost;
        return nullptr;
    }
    ghost->definition = def;
    ghost->raceDef = part;
    ghost->kingdom = kingdom;
    ghost->race = race;
    ghost->width = picture->objWidth > 0 ? picture->objWidth : 1;
    ghost->length = picture->objHeight > 0 ? picture->objHeight : 1;
    return ghost;
}

// Whether a building on the map covers a cell of the rectangle. A building is
// chained to the block of its corner cell, so the blocks up to the widest
// footprint (8 cells) above and left of the rectangle are looked at too.
bool IsTakenByBuilding(const TAiRect& rect) {
    constexpr std::int32_t kBlock = 8;
    const std::int32_t firstX = std::max<std::int32_t>(0, rect.x1 - kBlock) / kBlock * kBlock;
    const std::int32_t firstY = std::max<std::int32_t>(0, rect.y1 - kBlock) / kBlock * kBlock;
    for (std::int32_t by = firstY; by <= rect.y2; by += kBlock)
        for (std::int32_t bx = firstX; bx <= rect.x2; bx += kBlock) {
            const TMapBlock* block = GetMapBlockOfCell(bx, by);
            for (const CWVisualObject* o = block ? block->head : nullptr; o; o = o->blockNext) {
                if (!(o->GetFlags() & kAiObjBuilding) || (o->GetFlags() & kAiObjDead))
                    continue;
                const TAiRect r = AiObjectRect(o);
                if (r.x1 <= rect.x2 && rect.x1 <= r.x2 && r.y1 <= rect.y2 && rect.y1 <= r.y2)
                    return true;
            }
        }
    return false;
}

void DestroyGhost(CWVisualObject*& ghost) {
    delete ghost;
    ghost = nullptr;
}

int TestCell(CAreaSearch* search, std::int32_t x, std::int32_t y, int* found) {
    auto* req = static_cast<TPlacementRequest*>(search->GetContext());
    PlayerAi* ai = req->ai;
    ++ai->Placements.cells;
    const bool open = GroundCellCost(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) != -1;
    const int spread = open ? 1 : (req->reachedOpen ? 0 : 1);
    if (open)
        req->reachedOpen = true;
    const TAiRect foot =
        Footprint(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), req->width, req->height);
    std::int32_t distance = 0;
    if (req->reference)
        distance = CentreDistance(AiObjectRect(req->reference), foot);
    else
        distance = DistancePointRect(PackPoint(req->startX, req->startY), foot);
    if (distance < req->minDistance || distance > req->maxDistance)
        return spread;
    if (!ai->FootprintTest(req->classId, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                           req->width, req->height))
        return spread;
    if (!req->ghost->CanPlaceAt(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kPlaceModeAi))
        return spread;
    const TAiRect around{static_cast<std::int16_t>(foot.x1 - 1), static_cast<std::int16_t>(foot.y1 - 1),
                         static_cast<std::int16_t>(foot.x2 + 1), static_cast<std::int16_t>(foot.y2 + 1)};
    if (!ai->CanReachRect(req->originX, req->originY, around))
        return spread;
    if (!ai->IsSiteSafe(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), req->width, req->height))
        return spread;
    *found = 1;
    return 0;
}

// The search has ended (found or not): places the ghost or drops it.
void FinishSearch(CAreaSearch* search, TPlacementRequest* req) {
    PlayerAi* ai = req->ai;
    if (req->pending && !req->costPaid) {
        std::int32_t cost[4];
        ai->GetCost(req->classId, cost);
        ai->Unreserve(cost);
    }
    if (!search->IsFound()) {
        ++ai->Placements.failed;
        DestroyGhost(req->ghost);
    } else {
        const std::uint32_t cell = search->GetFoundCell();
        ai->Fold(cell);
        req->placed = ai->PlaceAt(req->ghost, PointX(cell), PointY(cell), req->costPaid);
        req->ghost = nullptr;
    }
    req->finished = true;
    if (req->pending) {
        ai->Placing = 0;
    }
}

int SearchEnded(CAreaSearch* search) {
    auto* req = static_cast<TPlacementRequest*>(search->GetContext());
    if (req && !req->finished)
        FinishSearch(search, req);
    return 0;
}

} // namespace

bool PlayerAi::FootprintTest(std::uint16_t classId, std::int16_t x, std::int16_t y, std::int16_t width,
                             std::int16_t height) const {
    const std::int32_t s = GetMapSize();
    const int margin = MarginOf(classId);
    const std::int32_t x1 = std::max<std::int32_t>(0, x - margin), y1 = std::max<std::int32_t>(0, y - margin);
    const std::int32_t x2 = std::min<std::int32_t>(s - 1, x + width - 1 + margin);
    const std::int32_t y2 = std::min<std::int32_t>(s - 1, y + height - 1 + margin);
    // The layer the kind stands on (land for most).
    const TObjectDef* def = FindObjectDef(classId, Player);
    const std::int16_t layer = def && def->terrain != 0 ? def->terrain : 1;
    if (x2 < x1 || y2 < y1 ||
        !IsRectFree(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                    static_cast<std::int16_t>(x2 - x1 + 1), static_cast<std::int16_t>(y2 - y1 + 1), layer))
        return false;
    if (!KeepsSpacing(classId))
        return true;
    const TAiRect foot = Footprint(x, y, width, height);
    if (ObjList* buildings = GetKingdomBuildings(Player)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = buildings->First(it); o; o = buildings->Next(it))
            if (SameSpacingKind(classId, o->GetClassId()) && CentreDistance(AiObjectRect(o), foot) < 8)
                return false;
    }
    // The far-build site whose builder has just arrived is the building
    // being placed: it keeps no distance from itself.
    const CWVisualObject* ownSite = AiArrivedBuilder() ? AiProgramTarget(AiArrivedBuilder()) : nullptr;
    for (const TAiListEntry& e : Builders) {
        if (!Alive(e))
            continue;
        CWVisualObject* target = AiProgramTarget(e.object);
        if (target && target != ownSite && SameSpacingKind(classId, target->GetClassId()) &&
            CentreDistance(AiObjectRect(target), foot) < 8)
            return false;
    }
    return true;
}

CWVisualObject* PlayerAi::FindBuilder(CWVisualObject* building) {
    if (AiForcedBuilder())
        return AiForcedBuilder();
    if (!building)
        return nullptr;
    const TAiRect site = AiObjectRect(building);
    CWVisualObject* free = nullptr;
    std::int32_t freeDistance = 0;
    for (TAiListEntry& e : FreePeons) {
        if (!Alive(e) || IsPeonBusy(e.object))
            continue;
        const TAiRect around{static_cast<std::int16_t>(site.x1 - 1), static_cast<std::int16_t>(site.y1 - 1),
                             static_cast<std::int16_t>(site.x2 + 1), static_cast<std::int16_t>(site.y2 + 1)};
        if (!CanReachRect(e.object->tileX, e.object->tileY, around))
            continue;
        const std::int32_t d = CentreDistance(AiObjectRect(e.object), site);
        if (!free || d < freeDistance) {
            free = e.object;
            freeDistance = d;
        }
    }
    if (free && freeDistance < kAiFarBuildDistance)
        return free;
    const std::int32_t limit = free ? freeDistance * 2 / 3 : 0x7FFFFFFF;
    for (int i = 3; i >= 0; --i) {
        CWVisualObject* best = nullptr;
        std::int32_t bestDistance = 0;
        for (TAiListEntry& e : Diggers[ResourceOrder[i]]) {
            if (!Alive(e) || IsPeonBusy(e.object))
                continue;
            const std::int32_t d = CentreDistance(AiObjectRect(e.object), site);
            if (d < limit && (!best || d < bestDistance)) {
                best = e.object;
                bestDistance = d;
            }
        }
        if (best)
            return best;
    }
    return free;
}

CWVisualObject* PlayerAi::PlaceBuilding(std::uint16_t classId, std::uint32_t point, std::int32_t minDistance,
                                        std::int32_t maxDistance) {
    Checksum ^= (static_cast<std::uint32_t>(classId) + 1) ^ (point + 1);
    ++Placements.requests;
    // A search that ended since the last request is cleared away.
    if (PendingSearch && !PendingSearch->IsRunning())
        CancelPendingSearch();
    // Finish an unfinished building of the kind first.
    for (TAiListEntry& e : BuildingSites) {
        if (!Alive(e) || e.object->GetClassId() != classId)
            continue;
        const CWBuilding* b = AsBuilding(e.object);
        if (!b || b->IsBuilt())
            continue;
        const TAiRect r = AiObjectRect(e.object);
        const std::int32_t d = DistancePointRect(point, r);
        if (classId != kAiKindHarbor && (d < minDistance || d > maxDistance))
            continue;
        CWVisualObject* builder = FindBuilder(e.object);
        const std::int32_t s = GetMapSize();
        const std::int16_t x1 = static_cast<std::int16_t>(std::clamp<std::int32_t>(r.x1, 0, s - 1));
        const std::int16_t y1 = static_cast<std::int16_t>(std::clamp<std::int32_t>(r.y1, 0, s - 1));
        if (builder && IsSiteSafe(x1, y1, static_cast<std::int16_t>(r.x2 - r.x1 + 1),
                                  static_cast<std::int16_t>(r.y2 - r.y1 + 1))) {
            GiveUnitProgram(builder, MakeBuildProgram(e.object), e.object->tileX, e.object->tileY, e.object);
            ClassifyPeon(builder);
            return e.object;
        }
    }
    if (Peons.empty()) {
        ++Placements.failed;
        return nullptr;
    }
    if (!AiForcedBuilder()) {
        bool anyFree = false;
        for (TAiList* list : {&FreePeons, &Diggers[0], &Diggers[1], &Diggers[2], &Diggers[3]})
            for (TAiListEntry& e : *list)
                anyFree = anyFree || (Alive(e) && !IsPeonBusy(e.object));
        if (!anyFree) {
            ++Placements.failed;
            return nullptr;
        }
    }
    CWVisualObject* ghost = MakeGhost(classId, Player, Civilisation);
    if (!ghost) {
        ++Placements.failed;
        return nullptr;
    }
    return StartPlacementSearch(ghost, point, minDistance, maxDistance);
}

namespace {

// The water region beside a cell (one of its eight neighbours), `wanted` when
// it is one of them, else the first; 0 for none. The cells where land and
// water meet belong to whichever region took them, so a shore cell's
// water is told by the region's kind, not by the cell's ground.
std::uint8_t WaterBeside(const CLandAnalysis& land, std::int32_t x, std::int32_t y, std::uint8_t wanted) {
    std::uint8_t first = 0;
    for (std::int32_t dy = -1; dy <= 1; ++dy)
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || !IsCellInMap(x + dx, y + dy))
                continue;
            const std::uint8_t r = land.GetRegion(x + dx, y + dy);
            if (r == kRegionNone || r == kRegionGivenUp || land.GetRegionRecord(r).kind != kRegionWater)
                continue;
            if (wanted == 0 || r == wanted)
                return r;
            if (first == 0)
                first = r;
        }
    return wanted == 0 ? first : 0;
}

} // namespace

int PlayerAi::FindHarborSite(CWVisualObject* ghost, std::uint32_t point, std::int16_t& bx, std::int16_t& by) {
    const CLandAnalysis* land = GetLandAnalysis();
    const std::int32_t s = GetMapSize();
    if (!land || s <= 0)
        return 0;
    std::int32_t bestCost = 0x7FFFFFFF;
    bool found = false;
    const std::int16_t w = ghost->width, h = ghost->length;
    // The water the harbour is to serve, when the shipbuilding asked for one.
    const std::uint8_t wantedWater = HarbourRegionHint;
    HarbourRegionHint = 0;
    // Whether the land of a shore cell is the kingdom's own: its home region
    // or land joined to it (the answer kept for the last region asked).
    std::uint8_t askedRegion = 0;
    bool askedOwn = false;
    auto ownLand = [&](std::uint8_t region) {
        if (region == HomeRegion)
            return true;
        if (region == kRegionNone || region == kRegionGivenUp ||
            land->GetRegionRecord(region).kind != kRegionLand)
            return false;
        if (region != askedRegion) {
            askedRegion = region;
            askedOwn = CanReachRegion(region, HomeRegion) == 1;
        }
        return askedOwn;
    };
    // The shore cells of the kingdom's land, ring by ring around the point:
    // land cells with water next to them. First the harbour is tried over
    // such a cell (a corner of its footprint on it); where no shore cell
    // takes one (a straight shore whose land cells keep no harbour), it is
    // tried in the water beside the cell, its footprint touching the cell.
    auto search = [&](bool beside) {
        for (std::int32_t ring = 0; ring < s; ++ring) {
            if (found && ring > bestCost)
                break;
            const std::uint32_t ul = PackPoint(PointX(point) - ring, PointY(point) - ring);
            const std::uint32_t lr = PackPoint(PointX(point) + ring, PointY(point) + ring);
            for (std::uint32_t p = FirstRingPoint(ul, lr, s); p != kAiNoPoint;
                 p = NextRingPoint(ul, lr, p, s)) {
                const std::int32_t x = PointX(p), y = PointY(p);
                if (!ownLand(land->GetRegion(x, y)))
                    continue;
                const std::uint8_t water = WaterBeside(*land, x, y, wantedWater);
                if (water == 0)
                    continue;
                // Nearer to the request and to the shoal remembered for that water.
                std::int32_t cost = DistancePoints(p, point);
                if (water < HarbourSites.size() && HarbourSites[water] != kAiNoPoint)
                    cost += DistancePoints(p, HarbourSites[water]);
                if (found && cost >= bestCost)
                    continue;
                std::vector<std::pair<std::int32_t, std::int32_t>> tries;
                if (!beside) {
                    tries = {{x, y}, {x - (w - 1), y}, {x - (w - 1), y - (h - 1)}, {x, y - (h - 1)}};
                } else {
                    for (std::int32_t ty = y - h; ty <= y + 1; ++ty)
                        for (std::int32_t tx = x - w; tx <= x + 1; ++tx)
                            if (!(tx <= x && x < tx + w && ty <= y && y < ty + h))
                                tries.emplace_back(tx, ty);
                }
                for (const auto& [tx, ty] : tries) {
                    const auto cx = static_cast<std::int16_t>(tx), cy = static_cast<std::int16_t>(ty);
                    if (!IsCellInMap(cx, cy) || !ghost->CanPlaceAt(cx, cy, kPlaceModeAi) ||
                        !IsSiteSafe(cx, cy, w, h))
                        continue;
                    bx = cx;
                    by = cy;
                    bestCost = cost;
                    found = true;
                    break;
                }
            }
        }
    };
    search(false);
    if (!found)
        search(true);
    if (found)
        Fold(PackPoint(bx, by));
    return found ? 1 : 0;
}

CWVisualObject* PlayerAi::StartPlacementSearch(CWVisualObject* ghost, std::uint32_t point,
                                               std::int32_t minDistance, std::int32_t maxDistance) {
    const std::uint16_t classId = ghost->GetClassId();
    if (classId == kAiKindHarbor) {
        std::int16_t x = 0, y = 0;
        if (!FindHarborSite(ghost, point, x, y)) {
            DestroyGhost(ghost);
            ++Placements.failed;
            return nullptr;
        }
        return PlaceAt(ghost, x, y, AiCostPaid());
    }
    if (PendingSearch) {
        // One search at a time per computer player.
        DestroyGhost(ghost);
        return nullptr;
    }
    auto* req = new TPlacementRequest;
    req->ai = this;
    req->ghost = ghost;
    req->classId = classId;
    req->width = ghost->width;
    req->height = ghost->length;
    req->minDistance = minDistance;
    req->maxDistance = maxDistance;
    req->startX = PointX(point);
    req->startY = PointY(point);
    req->originX = HomeX;
    req->originY = HomeY;
    if (CWVisualObject* forced = AiForcedBuilder()) {
        req->originX = forced->tileX;
        req->originY = forced->tileY;
    }
    if (classId == kAiKindStorage)
        if (TMapBlock* block = GetMapBlockOfCell(req->startX, req->startY))
            for (CWVisualObject* o = block->head; o; o = o->blockNext)
                if ((o->GetFlags() & kAiObjDeposit) && o->tileX <= req->startX &&
                    req->startX < o->tileX + o->width && o->tileY <= req->startY &&
                    req->startY < o->tileY + o->length) {
                    req->reference = o;
                    break;
                }
    req->costPaid = AiCostPaid();
    auto* search = new CAreaSearch;
    search->SetContext(req);
    search->SetCallbacks(TestCell, nullptr, SearchEnded);
    search->SetStart(req->startX, req->startY);
    const std::int32_t s = GetMapSize();
    search->SetRect(
        static_cast<std::int16_t>(std::clamp<std::int32_t>(req->startX - maxDistance - req->width, 0, s - 1)),
        static_cast<std::int16_t>(
            std::clamp<std::int32_t>(req->startY - maxDistance - req->height, 0, s - 1)),
        static_cast<std::int16_t>(std::clamp<std::int32_t>(req->startX + maxDistance, 0, s - 1)),
        static_cast<std::int16_t>(std::clamp<std::int32_t>(req->startY + maxDistance, 0, s - 1)));
    search->SetCellsPerStep(kAiPlacementSlice);
    ++Placements.searches;
    search->Run(1);
    if (req->finished || !search->IsRunning()) {
        if (!req->finished)
            FinishSearch(search, req);
        CWVisualObject* placed = req->placed;
        if (req->ghost)
            DestroyGhost(req->ghost);
        delete search;
        delete req;
        return placed;
    }
    PendingSearch = search;
    PendingRequest = req;
    req->pending = true;
    Placing = 1;
    if (!req->costPaid) {
        std::int32_t cost[4];
        GetCost(classId, cost);
        Reserve(cost);
    }
    ++Placements.pending;
    return nullptr;
}

void PlayerAi::CancelPendingSearch() {
    if (!PendingSearch)
        return;
    if (PendingSearch->IsRunning()) {
        PendingSearch->SetCallbacks(nullptr, nullptr, nullptr);
        PendingSearch->Stop(0);
        if (PendingRequest && PendingRequest->pending && !PendingRequest->costPaid) {
            std::int32_t cost[4];
            GetCost(PendingRequest->classId, cost);
            Unreserve(cost);
        }
    }
    if (PendingRequest && PendingRequest->ghost)
        DestroyGhost(PendingRequest->ghost);
    delete PendingSearch;
    delete PendingRequest;
    PendingSearch = nullptr;
    PendingRequest = nullptr;
    Placing = 0;
}

CWVisualObject* PlayerAi::PlaceAt(CWVisualObject* ghost, std::int16_t x, std::int16_t y, bool costPaid) {
    if (!ghost)
        return nullptr;
    if (!(ghost->GetFlags() & kAiObjBuilding)) {
        DestroyGhost(ghost);
        return nullptr;
    }
    ReadStock();
    const std::uint16_t classId = ghost->GetClassId();
    std::int32_t cost[4];
    GetCost(classId, cost);
    if ((classId == kAiKindCastle || classId == kAiKindLumber) && StartReserve) {
        std::int32_t start[4];
        GetCost(kAiKindLumber, start);
        Unreserve(start);
        StartReserve = 0;
    }
    if (!costPaid && !CanAfford(cost, 0, 1, true)) {
        DestroyGhost(ghost);
        ++Placements.failed;
        return nullptr;
    }
    const std::int32_t s = GetMapSize();
    x = static_cast<std::int16_t>(std::clamp<std::int32_t>(x, 0, s - 1));
    y = static_cast<std::int16_t>(std::clamp<std::int32_t>(y, 0, s - 1));
    ghost->tileX = x;
    ghost->tileY = y;
    CWVisualObject* builder = FindBuilder(ghost);
    bool far = false;
    if (builder && classId != kAiKindField) {
        const TAiRect site = AiObjectRect(ghost);
        const TAiRect around{static_cast<std::int16_t>(site.x1 - 1), static_cast<std::int16_t>(site.y1 - 1),
                             static_cast<std::int16_t>(site.x2 + 1), static_cast<std::int16_t>(site.y2 + 1)};
        const std::int32_t d = CanReachRect(builder->tileX, builder->tileY, around)
                                   ? CentreDistance(AiObjectRect(builder), site)
                                   : s;
        // A builder that reported its arrival at a far site builds from
        // where it stands: its walk ended as near as it gets, and sending
        // it off to another site would only bring it back here.
        far = d > kAiFarBuildDistance && builder != AiArrivedBuilder();
    }
    DestroyGhost(ghost);
    if (far) {
        // The builder walks to the site first; the site holds the cost in
        // the ledger until it arrives and hands the site to FarBuildArrived,
        // which puts the building up.
        CWVisualObject* site = MakeFarSite(classId, x, y, builder, cost);
        if (!site) {
            ++Placements.failed;
            return nullptr;
        }
        ++Placements.farBuilds;
        GiveUnitProgram(builder, MakeAiFarBuildProgram(site), x, y, site);
        ClassifyPeon(builder);
        return site;
    }
    tagObjCreateData record{};
    // The record's experience level stays 0, as for every other building: a
    // level of 255 would add 255 to the building's attack and 128 to its
    // defence, and a computer player's buildings would take a single point
    // from each blow.
    CreateObjData(record, x, y, classId, Civilisation, Player, 0);
    CWVisualObject* building = CreateObject(classId, &record, 0);
    if (!building) {
        ++Placements.failed;
        return nullptr;
    }
    ++Placements.placed;
    // Filed at once (the object hooks file it too), so that the next
    // request finds the site.
    AddObject(building);
    if (!costPaid)
        SubtractCost(cost);
    if (classId != kAiKindField && builder) {
        GiveUnitProgram(builder, MakeBuildProgram(building), x, y, building);
        ClassifyPeon(builder);
    }
    return building;
}

CWVisualObject* PlayerAi::MakeFarSite(std::uint16_t classId, std::int16_t x, std::int16_t y,
                                      CWVisualObject* builder, const std::int32_t cost[4]) {
    // Made as an object off the map (the factory's local objects stand
    // nowhere and pay nothing), then given a synchronised handle: the
    // builder's program and a saved game know it by that handle.
    tagObjCreateData record{};
    CreateObjData(record, x, y, classId, Civilisation, Player, 0);
    CWVisualObject* site = CreateObject(classId, &record, kCreateLocal);
    if (!site)
        return nullptr;
    const TObjectHandle handle = (site->GetFlags() & kAiObjBuilding) && (site->GetFlags() & kAiObjFarBuild)
                                     ? AllocObjectHandle(site)
                                     : 0;
    if (handle == 0) {
        DestroyObject(site);
        return nullptr;
    }
    site->SetHandle(handle);
    site->tileX = x;
    site->tileY = y;
    site->pixelX = static_cast<std::int16_t>(x * 32);
    site->pixelY = static_cast<std::int16_t>(y * 32);
    // Counted as a building of the kingdom under construction, so that the
    // rules see it ordered.
    if (TObjectDef* def = FindObjectDef(classId, Player)) {
        ObjCreated(def);
        ++def->reserved;
    }
    TAiFarSite far;
    far.site = site;
    far.handle = handle;
    far.builder = builder ? builder->GetHandle() : 0;
    std::copy(cost, cost + 4, far.cost);
    Reserve(far.cost);
    FarSites.push_back(far);
    Fold(handle);
    return site;
}

TAiFarSite* PlayerAi::FindFarSite(const CWVisualObject* site) {
    for (TAiFarSite& f : FarSites)
        if (site && f.site == site && GetObjectByHandle(f.handle) == site)
            return &f;
    return nullptr;
}

void PlayerAi::DropFarSite(std::size_t index) {
    if (index >= FarSites.size())
        return;
    const TAiFarSite f = FarSites[index];
    FarSites.erase(FarSites.begin() + static_cast<std::ptrdiff_t>(index));
    Unreserve(f.cost);
    Fold(f.handle);
    if (GetObjectByHandle(f.handle) != f.site)
        return;
    if (TObjectDef* def = FindObjectDef(f.site->GetClassId(), Player)) {
        --def->created;
        --def->alive;
        if (def->reserved > 0)
            --def->reserved;
    }
    DestroyObject(f.site);
}

void PlayerAi::CheckFarSites() {
    for (std::size_t i = FarSites.size(); i-- > 0;) {
        const TAiFarSite& f = FarSites[i];
        bool keep = GetObjectByHandle(f.handle) == f.site;
        if (keep) {
            // Somebody of the kingdom still walks to it.
            keep = false;
            for (const TAiListEntry& e : Peons)
                if (Alive(e) && AiProgramTarget(e.object) == f.site) {
                    keep = true;
                    break;
                }
        }
        // Its footprint taken by a building meanwhile.
        if (keep)
            keep = !IsTakenByBuilding(AiObjectRect(f.site));
        if (!keep)
            DropFarSite(i);
    }
}

// The builder has reached a far-build site: the building goes up there (or
// near it, within 10 cells) with the arriving peon as its builder, paid from
// the cost that the site held. A site that can no longer be built (blocked
// round about, or the kingdom cannot pay) ends with nothing built.
void PlayerAi::FarBuildArrived(CWVisualObject* peon, CWVisualObject* site) {
    if (!peon || !site)
        return;
    Fold(peon->GetHandle());
    TAiFarSite* record = FindFarSite(site);
    if (!record)
        return;
    const std::uint16_t classId = site->GetClassId();
    const std::uint32_t cell = PackPoint(site->tileX, site->tileY);
    // The held cost is given back first: the building is paid from the
    // stock as it goes up. A kingdom that cannot pay it now builds nothing.
    std::int32_t cost[4];
    std::copy(record->cost, record->cost + 4, cost);
    Unreserve(cost);
    std::fill(record->cost, record->cost + 4, 0);
    ReadStock();
    if (!CanAfford(cost, 0, 1, true)) {
        ++Placements.failed;
        DropFarSite(static_cast<std::size_t>(record - FarSites.data()));
        return;
    }
    AiForcedBuilder() = peon;
    AiArrivedBuilder() = peon;
    AiCostPaid() = true;
    CWVisualObject* placed = PlaceBuilding(classId, cell, 0, 10);
    AiForcedBuilder() = nullptr;
    AiArrivedBuilder() = nullptr;
    AiCostPaid() = false;
    if (placed && placed != site && !(placed->GetFlags() & kAiObjFarBuild)) {
        for (TAiListEntry& e : Builders) {
            if (!Alive(e) || e.object == peon)
                continue;
            if (AiProgramTarget(e.object) == site)
                GiveUnitProgram(e.object, MakeBuildProgram(placed), placed->tileX, placed->tileY, placed);
        }
    }
    // The placement may have made or dropped sites: the record is looked up
    // again.
    for (std::size_t i = 0; i < FarSites.size(); ++i)
        if (FarSites[i].site == site) {
            DropFarSite(i);
            break;
        }
}

// ---- The pending placement in a saved game ----
//
// Layout: u16 class, i16 width, i16 height, i32 minimum and maximum
// distance, i16 start x and y, u32 id of the reference object (0 none),
// i16 origin x and y, u8 flags (1 cost paid, 2 pending, 4 open ground
// reached). The ghost is not saved: it is made again from the class, as the
// request made it, since it stands nowhere until it is placed.

void PlayerAi::SavePlacementRequest(CSaveWriter& writer) const {
    const TPlacementRequest* req = PendingRequest;
    if (!req)
        return;
    WriteSaveU16(writer, req->classId);
    WriteSaveU16(writer, static_cast<std::uint16_t>(req->width));
    WriteSaveU16(writer, static_cast<std::uint16_t>(req->height));
    WriteSaveU32(writer, static_cast<std::uint32_t>(req->minDistance));
    WriteSaveU32(writer, static_cast<std::uint32_t>(req->maxDistance));
    WriteSaveU16(writer, static_cast<std::uint16_t>(req->startX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(req->startY));
    std::uint32_t reference = 0;
    if (req->reference && writer.IsRegistering() &&
        GetObjectByHandle(req->reference->GetHandle()) == req->reference)
        reference =
            writer.AddSaveChunk(static_cast<const CTimedObject*>(req->reference), kSaveTypeGameObject);
    WriteSaveU32(writer, reference);
    WriteSaveU16(writer, static_cast<std::uint16_t>(req->originX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(req->originY));
    WriteSaveU8(writer, static_cast<std::uint8_t>((req->costPaid ? 1 : 0) | (req->pending ? 2 : 0) |
                                                  (req->reachedOpen ? 4 : 0)));
}

bool PlayerAi::LoadPlacementRequest(CSaveReader& reader, CAreaSearch* search) {
    auto req = std::make_unique<TPlacementRequest>();
    req->ai = this;
    req->classId = ReadSaveU16(reader);
    req->width = static_cast<std::int16_t>(ReadSaveU16(reader));
    req->height = static_cast<std::int16_t>(ReadSaveU16(reader));
    req->minDistance = static_cast<std::int32_t>(ReadSaveU32(reader));
    req->maxDistance = static_cast<std::int32_t>(ReadSaveU32(reader));
    req->startX = static_cast<std::int16_t>(ReadSaveU16(reader));
    req->startY = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint32_t reference = ReadSaveU32(reader);
    req->originX = static_cast<std::int16_t>(ReadSaveU16(reader));
    req->originY = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint8_t flags = ReadSaveU8(reader);
    if (reader.Failed() || flags > 7 || req->width < 1 || req->height < 1 || req->width > 64 ||
        req->height > 64)
        return false;
    req->costPaid = (flags & 1) != 0;
    req->pending = (flags & 2) != 0;
    req->reachedOpen = (flags & 4) != 0;
    if (reference != 0 && reader.IsRemapping()) {
        void* restored = LoadSavedObject(reader, reference, kSaveTypeGameObject);
        if (!restored)
            return false;
        req->reference = static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored));
    }
    // A request without its search (a reader that does not restore objects)
    // is read past and dropped.
    if (!search)
        return true;
    req->ghost = MakeGhost(req->classId, Player, Civilisation);
    if (!req->ghost)
        return false;
    search->SetContext(req.get());
    search->SetCallbacks(TestCell, nullptr, SearchEnded);
    PendingRequest = req.release();
    return true;
}

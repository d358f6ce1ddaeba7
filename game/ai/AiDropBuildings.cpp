// The drop-building planner of a computer player: a storage near the worked
// mines, a farm near the fields and a lumber camp near the woodcutters, and
// gatherers sent to finish such a building that stands unfinished nearby;
// and a builder for a building site that every builder has left.
#include "game/ai/AiClasses.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/Deposits.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"

#include <algorithm>

namespace {

// Tries to keep a finished drop building close to where peons gather, by ordering a new one or by
// sending gatherers to complete one already begun. PlanDropBuildings takes the resources in the
// player's order and passes one site after another to PlanDropBuilding until that returns 1; for
// wood there is no site, and the woodcutters' own work cells take its place. FinishAbandonedSites
// works apart from this, on the list of building sites. List entries are checked against the
// object table before their objects are used.
constexpr std::int32_t kNear = 8;
constexpr std::int32_t kFirstDropBand = 16;

bool Alive(const TAiListEntry& e) {
    return e.object && GetObjectByHandle(e.handle) == e.object && !(e.object->GetFlags() & kAiObjDead);
}

// Anything that is not a building counts as unfinished.
bool IsFinished(const CWVisualObject* building) {
    const CWBuilding* b = AsBuilding(building);
    return b && b->IsBuilt();
}

TAiRect CellRect(std::int16_t x, std::int16_t y) {
    return {x, y, x, y};
}

} // namespace

CWVisualObject* PlayerAi::PlaceDropBuilding(int resource, std::int16_t x, std::int16_t y,
                                            std::int32_t maxDistance) {
    return PlaceBuilding(DropKindOf(resource), PackPoint(x, y), 1, maxDistance);
}

int PlayerAi::PlanDropBuildings() {
    // Demand row 1 is built anew on each call, so earlier wishes do not pile up.
    for (std::int32_t& d : Demand[1])
        d = 0;
    int result = 0;
    for (std::uint8_t r : ResourceOrder) {
        if (r == kAiGold || r == kAiStone) {
            for (TAiListEntry& e : Deposits) {
                if (!Alive(e) || e.mark == 0)
                    continue;
                const auto* deposit = dynamic_cast<const CWRes*>(e.object);
                if (!deposit || deposit->resource != r)
                    continue;
                const TAiRect rect = AiObjectRect(e.object);
                if (PlanDropBuilding(r, static_cast<std::int16_t>((rect.x1 + rect.x2) / 2),
                                     static_cast<std::int16_t>((rect.y1 + rect.y2) / 2), e.object)) {
                    // This ends the walk for one resource only; the next one still gets its turn,
                    // so a single call can order for several.
                    result = 1;
                    break;
                }
            }
        } else if (r == kAiFood) {
            for (TAiListEntry& e : Fields) {
                if (!Alive(e))
                    continue;
                const TAiRect rect = AiObjectRect(e.object);
                if (PlanDropBuilding(r, static_cast<std::int16_t>((rect.x1 + rect.x2) / 2),
                                     static_cast<std::int16_t>((rect.y1 + rect.y2) / 2), e.object)) {
                    result = 1;
                    break;
                }
            }
        } else if (PlanDropBuilding(kAiWood, 0, 0, nullptr)) {
            result = 1;
        }
    }
    return result;
}

// Returns 1 once a placing was tried, even if no place was found, which also ends the caller's
// walk over sites. Noting demand or only helping at a begun building gives 0.
int PlayerAi::PlanDropBuilding(int resource, std::int16_t x, std::int16_t y, CWVisualObject* site) {
    std::int32_t cost[4];
    GetCost(DropKindOf(resource), cost);
    CWVisualObject* drop = nullptr;
    std::int32_t distance = kFirstDropBand;
    const TAiRect siteRect = site ? AiObjectRect(site) : CellRect(x, y);
    if (resource != kAiWood) {
        drop = FindDropSite(resource, x, y, site, kFirstDropBand);
        if (drop)
            distance = CentreDistance(AiObjectRect(drop), siteRect);
        // A finished drop building at distance 8 needs nothing more. An unfinished one at 8 goes
        // on to the helpers below without a money test. At 9, finished or not, it is too far, and
        // a new one must be affordable.
        if (drop && IsFinished(drop) && distance <= kNear)
            return 0;
        if (!drop || distance > kNear) {
            if (!CanAfford(cost, 1, 1, false)) {
                AddDemand(cost, 1, 1);
                return 0;
            }
            if (Diggers[resource].empty()) {
                // A drop building beyond 8 narrows the search to 8, so that the new one lands
                // nearer; with none at all, 16 will do.
                PlaceDropBuilding(resource, x, y, drop ? kNear : kFirstDropBand);
                return 1;
            }
        }
    }
    int result = 0;
    // The walk may hand out programs: it goes over a copy.
    const TAiList diggers = Diggers[resource];
    for (const TAiListEntry& e : diggers) {
        if (!Alive(e) || IsPeonBusy(e.object))
            continue;
        CWVisualObject* peon = e.object;
        std::int16_t wx = 0, wy = 0;
        if (!AiWorkCell(peon, wx, wy))
            continue;
        TAiRect place = siteRect;
        if (resource == kAiWood) {
            place = CellRect(wx, wy);
            // Each woodcutter is judged by its own cell, so drop and distance are set afresh for
            // every peon; with no camp found, 16 stands for too far.
            drop = FindDropSite(kAiWood, wx, wy, nullptr, kFirstDropBand);
            distance = drop ? DistanceRects(AiObjectRect(drop), place) : kFirstDropBand;
            if (drop && distance <= kNear && IsFinished(drop))
                continue;
            if (!(drop && distance <= kNear) && !CanAfford(cost, 1, 1, true)) {
                AddDemand(cost, 1, 1);
                // Leaving the loop keeps the demand to a single camp, however many woodcutters
                // lack one.
                break;
            }
        } else {
            // The list is per resource, not per site, so peons working another deposit or field
            // are passed over.
            if (!site || AiProgramTarget(peon) != site)
                continue;
        }
        if (!drop || distance > kNear) {
            result = 1;
            // The forced builder is shared state: it must be cleared right after the placing, or
            // later placings would still see this peon.
            AiForcedBuilder() = peon;
            CWVisualObject* placed = PlaceDropBuilding(resource, static_cast<std::int16_t>(place.x1),
                                                       static_cast<std::int16_t>(place.y1), kNear);
            AiForcedBuilder() = nullptr;
            if (!placed)
                break;
            // The new site becomes the drop building for the rest of the walk, so later diggers of
            // the same deposit or field help to build it if it lies within 8.
            drop = placed;
            distance = CentreDistance(AiObjectRect(drop), siteRect);
            continue;
        }
        if (!IsFinished(drop)) {
            // Help to finish the drop building nearby.
            TProgram* program =
                (drop->GetFlags() & kAiObjFarBuild) ? MakeAiFarBuildProgram(drop) : MakeBuildProgram(drop);
            GiveUnitProgram(peon, program, drop->tileX, drop->tileY, drop);
            ClassifyPeon(peon);
        }
    }
    return result;
}

// A building site whose builders all left it (they died, or were taken for
// other work) would stand unfinished for ever: the script counts it as
// ordered and orders no other of its kind. One such site a step gets a
// builder; far-build sites have their own walk.
int PlayerAi::FinishAbandonedSites() {
    for (const TAiListEntry& e : BuildingSites) {
        if (!Alive(e) || e.object->kingdom != Player || (e.object->GetFlags() & kAiObjFarBuild) ||
            IsFinished(e.object))
            continue;
        bool worked = false;
        for (const TAiListEntry& b : Builders)
            if (Alive(b) && AiProgramTarget(b.object) == e.object) {
                worked = true;
                break;
            }
        if (worked)
            continue;
        const TAiRect r = AiObjectRect(e.object);
        const std::int32_t s = GetMapSize();
        // The corner is clamped to the map, while the size comes from the unclamped rectangle with
        // both ends included: x from 5 to 7 is 3 cells.
        const auto x1 = static_cast<std::int16_t>(std::clamp<std::int32_t>(r.x1, 0, s - 1));
        const auto y1 = static_cast<std::int16_t>(std::clamp<std::int32_t>(r.y1, 0, s - 1));
        if (!IsSiteSafe(x1, y1, static_cast<std::int16_t>(r.x2 - r.x1 + 1),
                        static_cast<std::int16_t>(r.y2 - r.y1 + 1)))
            continue;
        CWVisualObject* builder = FindBuilder(e.object);
        if (!builder)
            continue;
        CWVisualObject* site = e.object;
        Fold(e.handle);
        GiveUnitProgram(builder, MakeBuildProgram(site), site->tileX, site->tileY, site);
        ClassifyPeon(builder);
        // The walk runs over the member list itself, not a copy, so it ends as soon as a program
        // has been handed out.
        return 1;
    }
    return 0;
}

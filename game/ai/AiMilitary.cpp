// The military planner of a computer player: it rates every area it keeps a
// record for (its own home, allied homes, mines, gateways, bases and enemy
// troops), keeps its list of areas sorted by priority and sends one group of
// its army a step to the first area that needs one and can be served. It
// also puts peons to the defence of their work place when an enemy turns up
// there, and seeks out the last units and ships of an enemy kingdom that
// holds no building any more.
#include "game/ai/AiClasses.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/AiTransport.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/support/Sort.h"
#include "game/units/Unit.h"
#include "game/units/UnitGroup.h"
#include "gamedata/defs/ObjectDefs.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The tag handed to the random calls of this file: the half-need chance in IsEnough, the target
// cell and the spread of a group.
constexpr std::int32_t kRandomTag = 0x4D4C; // the military planner's draws
// Splits the army in ChooseForce: units within this many cells of an area's rectangle add to the
// near force, the others to the far force. If the near force is enough by itself, SendForce stops
// adding units once their sum reaches it.
constexpr std::int32_t kNearCells = 32;
constexpr int kTargetDraws = 100;
// An approach program whose current step is below this index counts as only just begun, so
// DropAreaRecord may still recall its unit.
constexpr std::uint16_t kRemovedApproachSteps = 3;
constexpr int kFirstKingdom = 1;
constexpr int kLastKingdom = 8;
// The most archers sent to the shore against ships in one step.
constexpr int kShoreShooters = 6;

// The handle is looked up before the object is read, because the lists keep plain pointers that
// can outlive their object. Only when the table still gives this same pointer for the handle are
// the flags touched.
bool IsLive(const CWVisualObject* object, TObjectHandle handle) {
    return object && GetObjectByHandle(handle) == object && !(object->GetFlags() & kAiObjDead);
}

// Turns cells into block numbers, both ends inclusive. With blocks of 8 cells the range 8 to 23
// becomes 1 to 2, and a rectangle that starts inside a block takes in that whole block.
TAiRect BlockRectOf(const TAiRect& r) {
    return {
        static_cast<std::int16_t>(r.x1 / kMapBlockCells), static_cast<std::int16_t>(r.y1 / kMapBlockCells),
        static_cast<std::int16_t>(r.x2 / kMapBlockCells), static_cast<std::int16_t>(r.y2 / kMapBlockCells)};
}

// The test works on whole blocks: a cell just outside the rectangle still passes when it shares a
// block with the rectangle's edge.
bool CellBlockInside(std::int32_t x, std::int32_t y, const TAiRect& rect) {
    const TAiRect b = BlockRectOf(rect);
    const std::int32_t bx = x / kMapBlockCells, by = y / kMapBlockCells;
    return bx >= b.x1 && bx <= b.x2 && by >= b.y1 && by <= b.y2;
}

bool BlockInside(const TMapBlock* block, const TAiRect& rect) {
    if (!block)
        return false;
    const TAiRect b = BlockRectOf(rect);
    return block->x >= b.x1 && block->x <= b.x2 && block->y >= b.y1 && block->y <= b.y2;
}

// The block a unit heads for (its own for a unit that stands).
const TMapBlock* HeadingBlock(const CWVisualObject* object) {
    if (const CWUnit* unit = AsUnit(object))
        if (unit->destSlot)
            return unit->destSlot;
    return object->mapBlock;
}

// Whether the rectangle touches the land region of (x, y) itself. A war
// machine stands on two by two cells and passes no bridge (walkers cross on
// its single middle lane): the reach over bridges that serves the soldiers
// would send it to stand at a bridge's end, in the army's way.
bool OnOwnLand(std::int32_t x, std::int32_t y, const TAiRect& rect) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return false;
    // The unit's own region is compared directly, with no search over bridges. The scan below is
    // clipped to the map and ends at the first cell of that region, so one matching cell anywhere
    // in the area is enough.
    const std::uint8_t region = land->GetRegion(x, y);
    const std::int32_t size = GetMapSize();
    for (std::int32_t cy = std::max<std::int32_t>(rect.y1, 0);
         cy <= std::min<std::int32_t>(rect.y2, size - 1); ++cy)
        for (std::int32_t cx = std::max<std::int32_t>(rect.x1, 0);
             cx <= std::min<std::int32_t>(rect.x2, size - 1); ++cx)
            if (land->GetRegion(cx, cy) == region)
                return true;
    return false;
}

// The block a unit marches for: for a group's approach, the block of the
// cell it is sent to, which it heads for only once the group has gathered
// on the way (until then it heads for the gathering place, and would count
// as a free force that any other area may call away); else the block it
// heads for.
const TMapBlock* MarchBlock(CWVisualObject* unit) {
    // The last command holds the group's real goal. A program of one command, a last command other
    // than a move, or a cell without a block falls back to the block the unit heads for.
    const TProgram* program = GetCurrentProgram(unit, false);
    if (program && program->Kind() == kProgApproach && program->Count() > 1) {
        const TProgramCmd* last = program->Cmd(program->Count() - 1u);
        if (last->Id() == kCmdMove)
            if (const TMapBlock* block = GetMapBlockOfCell(last->X1(), last->Y1()))
                return block;
    }
    return HeadingBlock(unit);
}

TAiRect CellRect(std::int32_t x, std::int32_t y) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
            static_cast<std::int16_t>(y)};
}

// A unit without a program answers 0, which ShootShipsFromShore treats as standing idle.
std::uint16_t ProgramKind(CWVisualObject* unit) {
    const TProgram* program = GetCurrentProgram(unit, false);
    return program ? program->Kind() : 0;
}

// Sorts the higher score to the front, so the entries that ChooseForce left at 0 gather at the
// tail, where SendForce stops reading.
std::int16_t CompareArmyEntries(const void* a, const void* b) {
    const auto& x = *static_cast<const TAiArmyEntry*>(a);
    const auto& y = *static_cast<const TAiArmyEntry*>(b);
    return static_cast<std::int16_t>(x.score < y.score ? 1 : (x.score > y.score ? -1 : 0));
}

// The land region where a force sent to the area should arrive. The anchor's own region is
// preferred, but only when it is land: an anchor on water, or one that is gone, leads to the
// region nearest to the anchor's rectangle instead.
std::uint8_t RegionOfArea(const TAiArea& area) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return 0;
    // An anchor that is gone (its area not yet looked at again) is not read.
    if (area.anchor && area.anchorHandle != 0 && GetObjectByHandle(area.anchorHandle) == area.anchor) {
        const std::uint8_t r = land->GetRegion(area.anchor->tileX, area.anchor->tileY);
        if (r != kRegionNone && r != kRegionGivenUp && land->GetRegionRecord(r).kind == kRegionLand)
            return r;
    }
    return FindNearestRegion(area.anchorRect.x1, area.anchorRect.y1, area.anchorRect.x2, area.anchorRect.y2,
                             0);
}

} // namespace

// Ids run from 1 to 512, so the table has 513 entries and entry 0 stays unused. The first call
// sizes it in full, and later calls here do not resize it again, which lets callers hold a record
// pointer while they look up others.
TAiAreaRecord* PlayerAi::AreaRecord(std::uint16_t id) {
    if (id == 0 || id > kAiMaxAreas)
        return nullptr;
    if (AreaRecords.size() <= id)
        AreaRecords.resize(kAiMaxAreas + 1);
    return &AreaRecords[id];
}

// ---- Rating ----

bool PlayerAi::RateArea(TAiAreaRecord& record, bool full) {
    // Refreshes a record from the area's live strength tables and works out its wants, its force
    // limits and its priority. The answer is true only when the priority changed, which tells
    // PlanMilitary that the chain has to be sorted again.
    AiManager* manager = TheAiManager();
    TAiArea* area = manager ? manager->GetArea(record.id) : nullptr;
    if (!area || !HomeKnown)
        return false;
    // The area's stamp stands for its state at the last rating: while it is the same, the old
    // figures are kept. A full rating, as for a new record, skips this test.
    if (!full && record.Rated && record.RatedStamp == area->stamp)
        return false;
    record.Rated = true;
    record.RatedStamp = area->stamp;
    Fold(record.id);

    const std::int32_t mapSize = GetMapSize();
    const std::uint8_t difficulty = Difficulty;
    record.HomeDistance = DistancePointRect(PackPoint(HomeX, HomeY), area->rect);
    const std::int32_t d = record.HomeDistance;
    const std::uint32_t own = manager->Strength(Player).Sum(kAiMaskMilUnits);

    // The loop below adds to these four sums, so they have to start from zero or each rating would
    // pile on top of the last.
    record.FriendlyPresent.Clear();
    record.HostilePresent.Clear();
    record.FriendlyIncoming.Clear();
    record.HostileIncoming.Clear();
    for (int k = kFirstKingdom; k <= kLastKingdom; ++k) {
        // Whoever is neither this kingdom nor an ally lands on the hostile side, so a kingdom that
        // is merely neutral also raises the force the area needs.
        const bool friendly = k == Player || TestDiplomacy(Player, k, kDiploAlly);
        TAiStrength& present = friendly ? record.FriendlyPresent : record.HostilePresent;
        TAiStrength& incoming = friendly ? record.FriendlyIncoming : record.HostileIncoming;
        for (int c = 0; c < kAiStrengthCategories; ++c) {
            present.count[c] = static_cast<std::uint16_t>(present.count[c] + area->present[k].count[c]);
            present.value[c] += area->present[k].value[c];
            incoming.count[c] = static_cast<std::uint16_t>(incoming.count[c] + area->incoming[k].count[c]);
            incoming.value[c] += area->incoming[k].value[c];
        }
    }

    std::uint16_t wants = 0;
    std::uint32_t minNeed = 0, minMax = 0;
    std::int32_t priority = 0;
    switch (area->kind) {
    case kAreaHome:
        // For the kingdom's own home the garrison grows with the army: a military strength of 1000
        // gives a least need of 100 and a least maximum of 125. The floor of 1 keeps the need
        // above zero even when there is no army yet.
        if (area->param == Player) {
            wants = kAiWantsTowers | kAiWantsMilitary | kAiWantsDefend;
            minNeed = std::max<std::uint32_t>(own / 10, 1);
            minMax = std::max<std::uint32_t>(own / 8, 1);
        } else if (area->param < 12 && TestDiplomacy(Player, area->param, kDiploAlly)) {
            // An ally's home gets a token share: from an army of 1000 the least need is 20 and the
            // least maximum 100. With an army below 50 the need rounds down to 0.
            wants = kAiWantsMilitary | kAiWantsDefend;
            minNeed = own / 50;
            minMax = own / 10;
        }
        // One and a half times the usual rating, so homes come before other areas at the same
        // distance. On a map of 128 cells, a home 20 cells away gets (384 - 60) / 2 = 162, where a
        // base gets 108.
        priority = (3 * mapSize - 3 * d) / 2;
        break;
    case kAreaResource: {
        // On the easy level a resource asks for nothing, and neither does one within 15 cells of
        // home. From 16 to 31 cells it asks for towers, and from 32 cells on for troops as well,
        // with a need of at least 1.
        if (difficulty != 0 && d > 15) {
            if (d < 32) {
                wants = kAiWantsTowers;
            } else {
                wants = kAiWantsTowers | kAiWantsMilitary | kAiWantsDefend;
                minNeed = minMax = 1;
            }
        }
        const bool digging =
            area->anchor && area->param < 4 && DiggersAt(static_cast<int>(area->param & 3), area->anchor) > 0;
        // Active digging halves the penalty for distance. On a map of 128 cells, a mine 40 cells
        // away is rated 108 while it is worked and 88 while it is not.
        priority = digging ? mapSize - d / 2 : mapSize - d;
        break;
    }
    case kAreaSuffered: {
        bool ally = false;
        // The parameter is a bit mask of kingdoms in which bit k - 1 stands for kingdom k. One
        // ally among them is enough to give the area a rating; otherwise it drops to 0.
        for (int k = 1; k <= 12; ++k)
            if ((area->param & (1u << (k - 1))) && k != Player && TestDiplomacy(Player, k, kDiploAlly))
                ally = true;
        priority = ally ? mapSize - d : 0;
        break;
    }
    case kAreaGateway:
        wants = kAiWantsDefend;
        minNeed = minMax = 1;
        priority = mapSize - d;
        break;
    case kAreaBase:
        if (difficulty == 2 && area->param == Player)
            wants = kAiWantsTowers;
        priority = mapSize - d;
        break;
    case kAreaUnits:
        priority = (mapSize - d) * 2 / 3;
        break;
    default:
        break;
    }
    record.Wants = wants;
    // Armed enemies set the scale when there are any: one and a half times their strength is
    // needed and three times is the most to send. At an own home with an army of 2000, enemies
    // worth 100 give a need of max(150, 200) = 200 and a maximum of max(300, 250) = 300.
    const std::uint32_t e =
        record.HostileIncoming.Sum(kAiMaskMilUnits) + record.HostilePresent.Sum(kAiMaskArmed);
    if (e != 0) {
        record.NeedForce = std::max(3 * e / 2, minNeed);
        record.MaxForce = std::max(3 * e, minMax);
    } else {
        // With no armed enemy about, the force is measured against buildings and civilians, which
        // takes far less: a value of 100 gives a need of 20 and a maximum of 200, unless the least
        // values of the area kind are higher.
        const std::uint32_t o = record.HostileIncoming.Sum(kAiMaskBuildings) +
                                record.HostilePresent.Sum(kAiMaskCivUnits | kAiMaskCivBuildings);
        record.NeedForce = std::max(o / 5, minNeed);
        record.MaxForce = std::max(2 * o, minMax);
    }
    // Only the priority is compared, as it alone decides the place in the chain. New wants or
    // force limits take effect without a new sort.
    const bool changed = record.Priority != priority;
    record.Priority = priority;
    return changed;
}

void PlayerAi::SortAreas() {
    // A bubble sort over the chain keeps equal priorities in their order.
    std::vector<std::uint16_t>& chain = AreaChain;
    // Highest priority first. After each pass the lowest of the first n entries stands at the end
    // of them, so the next pass can leave it out, and a pass without a swap ends the sort early.
    for (std::size_t n = chain.size(); n > 1; --n) {
        bool swapped = false;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const TAiAreaRecord* a = AreaRecord(chain[i]);
            const TAiAreaRecord* b = AreaRecord(chain[i + 1]);
            if (a && b && a->Priority < b->Priority) {
                std::swap(chain[i], chain[i + 1]);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
}

// ---- Phase 3 ----

int PlayerAi::PlanMilitary() {
    AiManager* manager = TheAiManager();
    if (!manager)
        return 0;
    Fold(manager->Strength(Player).Sum(kAiMaskAll));
    // The strengths assigned in the last step are cleared for every record before any force is
    // chosen, because ChooseForce subtracts them when it asks what an area can spare.
    for (std::uint16_t id : AreaChain)
        if (TAiAreaRecord* r = AreaRecord(id))
            r->Assigned = 0;
    bool resort = false;
    int sent = 0;
    // The chain may change while units get their orders: walk a copy.
    const std::vector<std::uint16_t> chain = AreaChain;
    for (std::uint16_t id : chain) {
        // An area may have gone since the copy was made, so both the record and the area are
        // looked up again for each id.
        TAiAreaRecord* record = AreaRecord(id);
        if (!record || !manager->GetArea(id))
            continue;
        // The rating has to come before TryArea, which compares the friendly force with the need
        // worked out here. The sort waits until the walk is over, so a changed priority moves an
        // area from the next step on.
        if (RateArea(*record, false))
            resort = true;
        if (TryArea(*record)) {
            sent = 1;
            break;
        }
    }
    if (resort)
        SortAreas();
    // The remains of broken kingdoms are hunted only in a step in which no area received a force,
    // so defence and ordinary attacks come first.
    if (!sent)
        sent = FinishKingdoms();
    return sent;
}

int PlayerAi::TryArea(TAiAreaRecord& record) {
    // Troops already there and those on their way both count. A need of 0 is therefore met from
    // the start, and such an area gets no force by this path.
    if (record.FriendlyPresent.Sum(kAiMaskMilUnits) + record.FriendlyIncoming.Sum(kAiMaskMilUnits) >=
        record.NeedForce)
        return 0;
    std::uint32_t strength = 0;
    if (!SendForce(record, strength))
        return 0;
    Fold(record.id);
    return 1;
}

// Asks whether a force, together with what the allies have at the area, meets the need. This
// kingdom's own share is taken out because the force may contain those very units. With 120
// friendly, 80 of them own, the allies give 40, so a need of 150 calls for a force of 110.
bool PlayerAi::IsEnough(std::uint32_t force, const TAiAreaRecord& record) {
    AiManager* manager = TheAiManager();
    const TAiArea* area = manager ? manager->GetArea(record.id) : nullptr;
    std::int64_t others = static_cast<std::int64_t>(record.FriendlyPresent.Sum(kAiMaskMilUnits)) +
                          record.FriendlyIncoming.Sum(kAiMaskMilUnits);
    if (area)
        others -= static_cast<std::int64_t>(area->present[Player].Sum(kAiMaskMilUnits)) +
                  area->incoming[Player].Sum(kAiMaskMilUnits);
    // The record's sums date from its last rating while the area's own tables are read now, so the
    // difference can fall below zero and is held at 0.
    others = std::max<std::int64_t>(others, 0);
    // Now and then a group goes with half of what the area needs.
    const std::int32_t draw = GetGameRandom(1, 100, kRandomTag);
    // About one draw in ten halves the need. Each call takes its own draw, so ChooseForce, which
    // may ask twice, can get a different measure for the near force and for the whole army.
    const std::uint32_t need = draw > 10 ? record.NeedForce : record.NeedForce / 2;
    return static_cast<std::uint64_t>(force) + static_cast<std::uint64_t>(others) >= need;
}

// Scores every unit of the army for the area and sorts the army by that score. The answer is 0
// when the force is too small, 1 when the near units suffice and 2 when the far ones are needed
// too. SendForce relies on the order left behind.
int PlayerAi::ChooseForce(TAiAreaRecord& record, std::uint32_t& nearForce, std::uint32_t& farForce) {
    AiManager* manager = TheAiManager();
    const TAiArea* area = manager ? manager->GetArea(record.id) : nullptr;
    nearForce = farForce = 0;
    if (!area)
        return 0;
    const std::int32_t mapSize = GetMapSize();
    const TAiRect areaBlocks = BlockRectOf(area->rect);
    for (TAiArmyEntry& e : Army) {
        // Zero marks a unit as not available. It is set before the tests, so that each continue
        // below leaves the unit out and no score from an earlier area survives.
        e.score = 0;
        if (!IsLive(e.unit, e.handle))
            continue;
        CWVisualObject* unit = e.unit;
        const TProgram* program = GetCurrentProgram(unit, false);
        const std::uint16_t kind = program ? program->Kind() : 0;
        // Free units are those without a program and those that move, approach or idle. A unit
        // that attacks is left to its fight unless its target is of the dummy class.
        bool fit = !program || kind == kProgMove || kind == kProgApproach || kind == kProgIdle;
        if (kind == kProgAttack) {
            const CWVisualObject* target = AiProgramTarget(unit);
            fit = target && target->GetClassId() == kAiKindDummy;
        }
        // Ships carry the army; they are not sent as part of it.
        if (!fit || (unit->GetFlags() & kAiObjCarried) || IsTransportShipKind(unit->GetClassId()) ||
            unit->GetClassId() == kAiKindFishingBoat)
            continue;
        if (!CanReachRect(unit->tileX, unit->tileY, area->rect))
            continue;
        if ((unit->width > 1 || unit->length > 1) && !OnOwnLand(unit->tileX, unit->tileY, area->rect))
            continue;
        // A unit that guards another area, or is on its way to one, goes
        // only when that area can spare it: a group on the march is no free
        // force that the next area may call away.
        bool spare = true;
        auto spareFrom = [&](const TMapBlock* block) {
            if (!block)
                return;
            for (std::uint16_t other : manager->BlockAreas(block)) {
                if (!spare)
                    return;
                if (other == record.id)
                    continue;
                const TAiAreaRecord* o = AreaRecord(other);
                const TAiArea* otherArea = manager->GetArea(other);
                if (!o || !otherArea || !otherArea->aiRecords[Player])
                    continue;
                // What the area holds beyond its need must cover this unit's combat value, and
                // strength assigned in this step is not offered again. With 300 present, a need of
                // 150 and nothing assigned, a unit worth 100 may leave, while one worth 200 has to
                // stay.
                const std::int64_t have = static_cast<std::int64_t>(o->FriendlyPresent.Sum(kAiMaskMilUnits)) +
                                          o->FriendlyIncoming.Sum(kAiMaskMilUnits) - o->Assigned;
                if (have - static_cast<std::int64_t>(o->NeedForce) < GetCombatValue(*unit))
                    spare = false;
            }
        };
        spareFrom(unit->mapBlock);
        if (kind == kProgApproach) {
            // A unit on the approach can matter to three places: where it stands, where its group
            // gathers and where it finally goes. Each distinct block is asked once.
            const TMapBlock* heading = HeadingBlock(unit);
            const TMapBlock* march = MarchBlock(unit);
            if (heading != unit->mapBlock)
                spareFrom(heading);
            if (march != heading && march != unit->mapBlock)
                spareFrom(march);
        }
        if (!spare)
            continue;
        const TAiRect unitBlock = BlockRectOf(CellRect(unit->tileX, unit->tileY));
        // Nearness in blocks: on a map of 128 cells, a distance of 3 blocks gives 16 - 3 = 13. A
        // unit that is busy attacking gets two thirds of that, here 8, so that a free unit at the
        // same distance goes first.
        std::int32_t score = mapSize / 8 - DistanceRects(unitBlock, areaBlocks);
        if (kind == kProgAttack)
            score = score * 2 / 3;
        // The lower bound of 1 keeps very distant units in the choice, since 0 would mean that
        // they cannot go at all.
        e.score = static_cast<std::uint16_t>(std::clamp<std::int32_t>(score, 1, 0xFFFF));
        const std::uint32_t value =
            static_cast<std::uint32_t>(std::max<std::int32_t>(GetCombatValue(*unit), 0));
        if (DistanceRects(CellRect(unit->tileX, unit->tileY), area->rect) <= kNearCells)
            nearForce += value;
        else
            farForce += value;
    }
    int mode = 0;
    if (IsEnough(nearForce, record))
        mode = 1;
    else if (IsEnough(nearForce + farForce, record))
        mode = 2;
    // For an ally's home with hostile buildings in it, the army goes even when it is too weak by
    // the count above.
    if (area->kind == kAreaHome && area->param != Player) {
        const bool ally = area->param < 12 && TestDiplomacy(Player, area->param, kDiploAlly);
        if (ally && mode == 0 && record.HostilePresent.Count(kAiMaskBuildings) != 0)
            mode = 2;
    }
    // Sorting moves the entries, so it has to wait until the loop over the army is done.
    if (Army.size() > 1)
        QuickSort(Army.data(), sizeof(TAiArmyEntry), Army.size(), CompareArmyEntries);
    return mode;
}

// Picks units for the area, groups them and gives each an approach program. A landing region other
// than 0 replaces the area's own region as the goal and skips the check of the neighbours. On
// success the strength is what was sent; when the force is too small it is what was available.
int PlayerAi::SendForce(TAiAreaRecord& record, std::uint32_t& strength, std::uint8_t landing) {
    AiManager* manager = TheAiManager();
    TAiArea* area = manager ? manager->GetArea(record.id) : nullptr;
    strength = 0;
    if (!area)
        return 0;
    const bool foreignHome = area->kind == kAreaHome && area->param != Player &&
                             !TestDiplomacy(Player, area->param, kDiploSharedUnits);
    // Enemy held means that something hostile is there and nothing friendly at all. Such an area
    // has to wait out the attack pause like a foreign home; one with a friendly presence can be
    // reinforced at once.
    const bool enemyHeld =
        record.HostilePresent.Sum(kAiMaskAll) != 0 && record.FriendlyPresent.Sum(kAiMaskAll) == 0;
    // An attack time of 0 means that no pause applies, so it must not be compared with the clock.
    if ((foreignHome || enemyHeld) && NextAttackTime != 0 && GetGameTime() < NextAttackTime)
        return 0;
    // A neighbour of higher priority that faces armed enemies holds this area back, so that the
    // army is not drawn past the more urgent place. Neighbours of equal or lower priority do not
    // count.
    for (std::uint16_t n : area->neighbours) {
        const TAiAreaRecord* other = AreaRecord(n);
        if (landing != 0 || !other || !manager->GetArea(n) || other->Priority <= record.Priority)
            continue;
        if (other->HostilePresent.Sum(kAiMaskArmed) != 0 || other->HostileIncoming.Sum(kAiMaskMilUnits) != 0)
            return 0;
    }
    std::uint32_t nearForce = 0, farForce = 0;
    const int mode = ChooseForce(record, nearForce, farForce);
    strength = nearForce + farForce;
    if (mode == 0)
        return 0;

    std::vector<CWVisualObject*> units;
    std::vector<TObjectHandle> handles;
    std::uint32_t sum = 0;
    for (const TAiArmyEntry& e : Army) {
        if (e.score == 0)
            break;
        CWVisualObject* unit = e.unit;
        // Units that already stand in the area or march for it are passed over. A new approach
        // program would make them start again.
        if (BlockInside(unit->mapBlock, area->rect) || BlockInside(MarchBlock(unit), area->rect))
            continue;
        units.push_back(unit);
        handles.push_back(e.handle);
        sum += static_cast<std::uint32_t>(std::max<std::int32_t>(GetCombatValue(*unit), 0));
        // The unit that reaches the limit is still taken: with a maximum of 300 and units worth
        // 120 each, three go, worth 360. In mode 1 the total of the near force ends the choice as
        // well.
        if (sum >= record.MaxForce || (mode == 1 && sum >= nearForce))
            break;
    }
    if (units.empty())
        return 0;
    Fold(static_cast<std::uint32_t>(units.size()));
    // A single unit needs no group. The constructor may end up with fewer members than it was
    // given handles, and a group of less than two is deleted again.
    if (units.size() > 1) {
        auto* group = new CWUnitGroup(static_cast<std::uint16_t>(handles.size()), handles.data());
        if (group->GetMemberCount() < 2)
            delete group;
    }

    // The target cell: a random cell of the area on the region of its
    // object.
    std::int32_t tx = (area->rect.x1 + area->rect.x2) / 2;
    // The middle of the area is the goal when there is no usable region or no land analysis.
    // Otherwise cells are drawn until one lies on the region or the draws run out, which spreads
    // the arrivals of different groups over the area.
    std::int32_t ty = (area->rect.y1 + area->rect.y2) / 2;
    const std::uint8_t region = landing != 0 ? landing : RegionOfArea(*area);
    if (region != kRegionNone && region != kRegionGivenUp)
        if (const CLandAnalysis* land = GetLandAnalysis())
            for (int i = 0; i < kTargetDraws; ++i) {
                tx = GetGameRandom(area->rect.x1, area->rect.x2, kRandomTag);
                ty = GetGameRandom(area->rect.y1, area->rect.y2, kRandomTag);
                if (land->GetRegion(tx, ty) == region)
                    break;
            }
    Fold(PackPoint(tx, ty));

    TApproachGroup gathering;
    gathering.area = {area->rect.x1, area->rect.y1, area->rect.x2, area->rect.y2};
    // All members carry the same number, by which they belong together: the kingdom in the top 8
    // bits and a running serial in the lower 24. Kingdom 3 with serial 5 gives 0x03000005. The
    // serial is raised before use, so each force gets a new one.
    gathering.value = (static_cast<std::uint32_t>(Player) << 24) | (++GroupSerial & 0xFFFFFF);
    // Drawn once, outside the loop, so that the whole group shares one spread.
    const auto spread = static_cast<std::uint32_t>(GetGameRandom(24, 32, kRandomTag));
    for (CWVisualObject* unit : units)
        GiveUnitProgram(unit,
                        MakeApproachProgram(static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                                            gathering, spread),
                        static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty), nullptr);
    record.Assigned += sum;
    // An attack on a foreign home starts the pause anew, but only when a pause is in use: a time
    // of 0 stays 0.
    if (foreignHome && NextAttackTime != 0)
        NextAttackTime = GetGameTime() + kAiAttackPauseMs;
    ++ForcesSent;
    StrengthSent += sum;
    strength = sum;
    return 1;
}

// ---- Peon defence ----

void PlayerAi::OnEnemyObject(CWVisualObject* object) {
    // Answers an enemy object by picking one area on its block where this kingdom has civilians
    // and sending peons from that area against it. Without a known home, or without such an area,
    // nothing happens.
    AiManager* manager = TheAiManager();
    if (!manager || !object || !object->mapBlock || !HomeKnown)
        return;
    Fold(object->GetHandle());
    const bool visible = IsSeenBy(*object, Player);
    TAiArea* chosen = nullptr;
    bool homeHere = false;
    std::uint32_t mostCivil = 0;
    for (std::uint16_t id : manager->BlockAreas(object->mapBlock)) {
        TAiArea* area = manager->GetArea(id);
        TAiAreaRecord* record = AreaRecord(id);
        if (!area || !record || !area->aiRecords[Player])
            continue;
        if (area->kind == kAreaHome && area->param == Player)
            homeHere = true;
        const std::uint32_t civil = area->present[Player].Sum(kAiMaskCivUnits);
        if (civil == 0)
            continue;
        // For an object the kingdom cannot see, the balance of strength decides, so the record is
        // rated first. For one in sight, the area with the greatest civilian strength is chosen.
        if (!visible) {
            RateArea(*record, false);
            const std::uint32_t hostile = record->HostilePresent.Sum(kAiMaskArmed);
            const std::uint32_t friendly = record->FriendlyPresent.Sum(kAiMaskMilUnits);
            // Against a hostile strength of 100, more than 150 of own and allied troops deal with
            // it and the peons keep working. Otherwise the peons join in only when troops and
            // civilians together reach 300.
            if (friendly > hostile * 3 / 2)
                return;
            if (friendly + civil >= 3 * hostile) {
                chosen = area;
                break;
            }
        } else if (!chosen || civil > mostCivil) {
            chosen = area;
            mostCivil = civil;
        }
    }
    if (!chosen)
        return;
    Fold(chosen->id);
    const TAiAreaRecord* record = AreaRecord(chosen->id);
    const bool ownHome = chosen->kind == kAreaHome && chosen->param == Player;
    // Away from the own home, peons fight only when troops and civilians together at least match
    // the armed enemies. At home they fight whatever the odds.
    if (!ownHome && (!record || record->FriendlyPresent.Sum(kAiMaskMilUnits | kAiMaskCivUnits) <
                                    record->HostilePresent.Sum(kAiMaskArmed)))
        return;
    (void)homeHere;

    const TAiRect rect = chosen->rect;
    // Only live peons inside the chosen area may go. Those already attacking or capturing are left
    // alone, so repeated calls do not restart their orders.
    auto usable = [&](CWVisualObject* peon, TObjectHandle handle) {
        if (!IsLive(peon, handle) || !BlockInside(peon->mapBlock, rect) || (peon->GetFlags() & kAiObjCarried))
            return false;
        const std::uint16_t kind = ProgramKind(peon);
        return kind != kProgAttack && kind != kProgCapture;
    };
    std::vector<std::pair<std::int32_t, CWVisualObject*>> order;
    for (const TAiListEntry& e : Peons) {
        if (!usable(e.object, e.handle))
            continue;
        order.emplace_back(DistanceRects(AiObjectRect(e.object), AiObjectRect(object)), e.object);
    }
    // The nearest peons go first. The stable sort keeps equal distances in the order of the peon
    // list, which makes the choice repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool isUnit = (object->GetFlags() & kAiObjUnit) != 0;
    // Against a unit the goal is one and a half times its combat value, so a value of 40 asks for
    // 60. Against anything else peons are counted by head: health 300 of 450 asks for 750 / 15 + 1
    // = 51.
    const std::int64_t wanted =
        isUnit ? static_cast<std::int64_t>(GetCombatValue(*object)) * 3 / 2
               : (static_cast<std::int64_t>(object->health) + object->maxHealth) / 15 + 1;
    std::int64_t have = 0;
    for (const auto& [distance, peon] : order) {
        if (have >= wanted)
            break;
        TProgram* program = MakeAttackProgram(object, 0, 0, 0);
        if (!GiveUnitProgram(peon, program, object->tileX, object->tileY, object))
            break;
        ClassifyPeon(peon);
        have += isUnit ? GetCombatValue(*peon) : 1;
    }
}

// Adds up the military strength missing in all areas that cover the object's block. Only troops
// present count, not those on the way, and a surplus in one area does not offset a lack in
// another: needs of 150 and 40 against 100 and 60 give 50.
std::uint32_t PlayerAi::AreaShortfall(CWVisualObject* object) {
    AiManager* manager = TheAiManager();
    if (!manager || !object || !object->mapBlock)
        return 0;
    std::uint32_t sum = 0;
    for (std::uint16_t id : manager->BlockAreas(object->mapBlock)) {
        const TAiAreaRecord* record = AreaRecord(id);
        if (!record || !manager->GetArea(id))
            continue;
        const std::uint32_t have = record->FriendlyPresent.Sum(kAiMaskMilUnits);
        if (record->NeedForce > have)
            sum += record->NeedForce - have;
    }
    return sum;
}

CWVisualObject* PlayerAi::FindNeediestBuilding(std::uint16_t classId) {
    ObjList* buildings = GetKingdomBuildings(Player);
    if (!buildings)
        return nullptr;
    CWVisualObject* best = nullptr;
    std::uint32_t bestShortfall = 0;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = buildings->First(it); o; o = buildings->Next(it)) {
        if (o->GetClassId() != classId || (o->GetFlags() & kAiObjDead))
            continue;
        const CWBuilding* building = AsBuilding(o);
        if (!building || !building->IsBuilt())
            continue;
        // Idle: not making anything.
        const TProgram* program = GetCurrentProgram(o, false);
        if (program && (program->Kind() == kProgCreate || program->Kind() == kProgUpgrade))
            continue;
        const std::uint32_t shortfall = AreaShortfall(o);
        // The first idle building is taken even when its areas lack nothing, so the answer is null
        // only when no idle finished building of the class exists. Among equals the earlier one in
        // the list stays.
        if (!best || shortfall > bestShortfall) {
            best = o;
            bestShortfall = shortfall;
        }
    }
    return best;
}

// ---- Area records ----

void PlayerAi::AddAreaRecord(TAiArea* area) {
    // The flag in the area guards against a second record, which would put the id into the chain
    // twice.
    if (!area || area->aiRecords[Player])
        return;
    area->aiRecords[Player] = true;
    TAiAreaRecord* record = AreaRecord(area->id);
    if (!record)
        return;
    *record = TAiAreaRecord();
    record->id = area->id;
    AreaChain.push_back(area->id);
    // A full rating, because the fresh record has no stamp to compare with. It has to come before
    // the move below, which goes by the priority.
    RateArea(*record, true);
    // To its place by priority: towards the head past lower priorities,
    // then towards the tail past higher ones.
    std::size_t at = AreaChain.size() - 1;
    auto priorityAt = [&](std::size_t i) { return AreaRecord(AreaChain[i])->Priority; };
    // The strict comparison puts a newcomer behind its equals: in a chain of 90, 60 and 30, a new
    // 60 passes the 30 and stops after the old 60.
    while (at > 0 && priorityAt(at - 1) < record->Priority) {
        std::swap(AreaChain[at - 1], AreaChain[at]);
        --at;
    }
    while (at + 1 < AreaChain.size() && priorityAt(at + 1) > record->Priority) {
        std::swap(AreaChain[at + 1], AreaChain[at]);
        ++at;
    }
}

// Forgets the area for this kingdom. It must run while the manager's slot still holds the area,
// because the chain entry is found by comparing the slot's pointer with it.
void PlayerAi::DropAreaRecord(TAiArea* area) {
    if (!area)
        return;
    area->aiRecords[Player] = false;
    AiManager* manager = TheAiManager();
    if (!manager)
        return;
    // Units that have only just set out for the area stop and idle.
    std::vector<CWVisualObject*> recalled;
    if (ObjList* units = GetKingdomUnits(Player)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = units->First(it); o; o = units->Next(it)) {
            const TProgram* program = o->program;
            if (!program || program->Kind() != kProgApproach || program->Current() >= kRemovedApproachSteps ||
                program->Count() < 5)
                continue;
            // In an approach program of five or more commands, the one at index 4 holds the cell
            // the unit is sent to. The length is tested above, before it is read.
            const TProgramCmd* last = program->Cmd(4);
            if (CellBlockInside(last->X1(), last->Y1(), area->rect) && !(o->GetFlags() & kAiObjDead))
                recalled.push_back(o);
        }
    }
    // The programs are changed only after the walk, so that the unit list is not disturbed while
    // it is being read.
    for (CWVisualObject* o : recalled)
        o->SetProgram(o->GetDefaultProgram(), kProgramPriorityDefault);
    // The area is being removed: its id is 0 by now, so find it by slot.
    for (auto it = AreaChain.begin(); it != AreaChain.end(); ++it)
        if (manager->GetArea(*it) == area) {
            if (TAiAreaRecord* record = AreaRecord(*it))
                *record = TAiAreaRecord();
            // Erasing invalidates the iterator, so the loop has to end here; an id stands in the
            // chain once.
            AreaChain.erase(it);
            break;
        }
}

// ---- The end of a kingdom ----

namespace {

bool IsShip(const CWVisualObject* object) {
    return IsTransportShipKind(object->GetClassId()) || object->GetClassId() == kAiKindFishingBoat;
}

// Whether the kingdom holds a building: one that has lost them all trains
// and raises nothing more, and what it still has is all it will ever have.
bool HoldsBuilding(int kingdom) {
    // One entry in the list is enough, and an unfinished building counts as well.
    ObjList* buildings = GetKingdomBuildings(static_cast<std::uint32_t>(kingdom));
    ObjList::TNode* it = nullptr;
    return buildings && buildings->First(it) != nullptr;
}

} // namespace

int PlayerAi::FinishKingdoms() {
    // Orders go out on two paths: the ships are handed to HuntShips, and at most one group marches
    // against units ashore. The answer reports only the group, so it can be 0 although ships were
    // given targets.
    AiManager* manager = TheAiManager();
    if (!manager)
        return 0;
    // The enemies that hold no building: the combat value of their units
    // ashore (all they can still fight with), and their ships.
    std::uint32_t ashore[kLastKingdom + 1] = {};
    bool broken[kLastKingdom + 1] = {};
    std::vector<CWVisualObject*> ships;
    for (int k = kFirstKingdom; k <= kLastKingdom; ++k) {
        if (k == Player || !GetKingdom(static_cast<std::uint32_t>(k)) ||
            !TestDiplomacy(Player, static_cast<std::uint32_t>(k), kDiploEnemy) || HoldsBuilding(k))
            continue;
        ObjList* units = GetKingdomUnits(static_cast<std::uint32_t>(k));
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = units ? units->First(it) : nullptr; o; o = units->Next(it)) {
            if (o->GetFlags() & kAiObjDead)
                continue;
            // A kingdom counts as broken only once a live unit of it is found, so one with nothing
            // left at all is passed over.
            broken[k] = true;
            if (IsShip(o))
                ships.push_back(o);
            else
                ashore[k] += static_cast<std::uint32_t>(std::max<std::int32_t>(GetCombatValue(*o), 0));
        }
    }
    if (!ships.empty())
        HuntShips(ships);
    // A group to the first area, by priority, where such a kingdom's units
    // stand ashore, when the army matches all that the kingdom has left:
    // its units wait for nothing, and a kingdom that holds nothing but a few
    // soldiers stands as long as nobody comes for them.
    const std::vector<std::uint16_t> chain = AreaChain;
    for (std::uint16_t id : chain) {
        TAiAreaRecord* record = AreaRecord(id);
        const TAiArea* area = manager->GetArea(id);
        if (!record || !area || area->kind != kAreaUnits ||
            area->param > static_cast<std::uint32_t>(kLastKingdom) || !broken[area->param] ||
            ashore[area->param] == 0)
            continue;
        const int k = static_cast<int>(area->param);
        // The land the kingdom's units stand on in the area.
        std::uint8_t landing = 0;
        const CLandAnalysis* land = GetLandAnalysis();
        ObjList* units = GetKingdomUnits(static_cast<std::uint32_t>(k));
        ObjList::TNode* it = nullptr;
        // The first live unit of the kingdom that stands on land inside the area decides the
        // region. Carried units and ships are left out, as they give no land to march to.
        for (CWVisualObject* o = units ? units->First(it) : nullptr; o && land && landing == 0;
             o = units->Next(it)) {
            if ((o->GetFlags() & (kAiObjDead | kAiObjCarried)) || IsShip(o) ||
                !BlockInside(o->mapBlock, area->rect))
                continue;
            const std::uint8_t r = land->GetRegion(o->tileX, o->tileY);
            if (r != kRegionNone && r != kRegionGivenUp && land->GetRegionRecord(r).kind == kRegionLand)
                landing = r;
        }
        if (landing == 0)
            continue;
        // The usual limits are replaced for this one call: units worth 80 ashore give a need of 80
        // and a maximum of 160. Both are put back afterwards, since the next step may keep the
        // record's rating and would otherwise work with these figures.
        const std::uint32_t need = record->NeedForce, most = record->MaxForce;
        record->NeedForce = ashore[k];
        record->MaxForce = 2 * ashore[k];
        std::uint32_t strength = 0;
        const bool enough =
            record->FriendlyPresent.Sum(kAiMaskMilUnits) + record->FriendlyIncoming.Sum(kAiMaskMilUnits) >=
            record->NeedForce;
        // The landing region is not 0 here, so SendForce aims at the land where the units really
        // stand and lets no neighbouring area hold the group back.
        const int sent = enough ? 0 : SendForce(*record, strength, landing);
        record->NeedForce = need;
        record->MaxForce = most;
        if (sent) {
            Fold(record->id);
            return 1;
        }
    }
    return 0;
}

// Armed ships go for the nearest of the prey on their water; a kingdom
// without one launches one at an idle harbour on the water of the prey.
void PlayerAi::HuntShips(const std::vector<CWVisualObject*>& prey) {
    std::uint16_t armedClass = 0;
    for (std::uint16_t kind : {kAiKindGalleon, kAiKindXebec}) {
        // Open to the civilisation; a harbour, which launches it, may not
        // stand yet.
        const TObjectDef* def = FindObjectDef(kind, Player);
        // The first of the two classes that is open to the civilisation is used. With neither, no
        // ship is launched below, but existing armed ships and the archers still act.
        if (def && IsAvail(def, Civilisation)) {
            armedClass = kind;
            break;
        }
    }
    bool armed = false;
    for (TAiList& list : ShipsByRegion)
        for (const TAiListEntry& e : list) {
            CWVisualObject* ship = e.object;
            if (!IsLive(ship, e.handle) || (ship->GetAttack() & 0xFFFF) == 0)
                continue;
            // A ship counts as armed before its program is looked at, so one that is busy fighting
            // or transporting also keeps a new one from being launched.
            armed = true;
            const std::uint16_t kind = ProgramKind(ship);
            if (kind == kProgAttack || kind == kProgTransport)
                continue;
            const std::uint8_t water = WaterRegionOf(ship);
            CWVisualObject* target = nullptr;
            std::int32_t best = 0;
            for (CWVisualObject* p : prey) {
                // Only prey on the same water region can be reached by the ship. Of those the
                // nearest is taken, and the first found wins a tie.
                if (WaterRegionOf(p) != water)
                    continue;
                const std::int32_t d = DistanceRects(AiObjectRect(ship), AiObjectRect(p));
                if (!target || d < best) {
                    target = p;
                    best = d;
                }
            }
            if (target)
                GiveUnitProgram(ship, MakeAttackProgram(target, 0, 0, 0), target->tileX, target->tileY,
                                target);
        }
    ShootShipsFromShore(prey);
    // The launch below is for a kingdom with no armed ship at all, so no more than one is ordered
    // before the first exists.
    if (armed || armedClass == 0)
        return;
    for (CWVisualObject* p : prey) {
        const std::uint8_t water = WaterRegionOf(p);
        if (water == 0 || water >= HarboursByRegion.size())
            continue;
        bool harbour = false;
        for (const TAiListEntry& h : HarboursByRegion[water]) {
            if (!IsLive(h.object, h.handle))
                continue;
            harbour = true;
            const CWBuilding* building = AsBuilding(h.object);
            // A harbour that is unfinished or busy cannot launch now, but it has already been
            // noted as present, so no second harbour is asked for on this water.
            if (!building || !building->IsBuilt() || h.object->program)
                continue;
            std::int32_t cost[4];
            GetCost(armedClass, cost);
            // When the cost cannot be met it is entered as a demand and the step ends, leaving the
            // launch to a later step.
            if (!CanAfford(cost, 0, 1, false)) {
                AddDemand(cost, 0, 1);
                return;
            }
            // The cost is paid only after the harbour has accepted the order, so a refused order
            // costs nothing.
            if (GiveUnitProgram(h.object, MakeCreateProgram(armedClass, kCmdCreate), h.object->tileX,
                                h.object->tileY, nullptr)) {
                PayCost(cost);
            }
            return;
        }
        // The mark asks for a harbour on this water and is set only when no live one stands there.
        if (!harbour && water < WantedHarbours.size())
            WantedHarbours[water] = 1;
        return;
    }
}

// Archers and the like that stand idle go to the shore nearest to a ship of
// the prey that lies within a shot of the land, over the water when they
// must; once there they take it up of their own accord.
void PlayerAi::ShootShipsFromShore(const std::vector<CWVisualObject*>& prey) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return;
    const std::int32_t size = GetMapSize();
    // The count runs over all the prey together, so the limit holds for the whole call and not for
    // each ship.
    int sent = 0;
    for (CWVisualObject* ship : prey) {
        const TAiRect at = AiObjectRect(ship);
        for (const TAiArmyEntry& e : Army) {
            if (sent >= kShoreShooters)
                return;
            CWVisualObject* unit = e.unit;
            if (!IsLive(unit, e.handle) || (unit->GetFlags() & kAiObjCarried) || IsShip(unit))
                continue;
            const std::int32_t range = unit->GetAttackRange() & 0xFF;
            const std::uint16_t kind = ProgramKind(unit);
            // A range of 1 or less means a unit that fights hand to hand and is of no use here.
            // Busy units keep their orders, and one that is already within range of the ship need
            // not move.
            if (range <= 1 || (kind != 0 && kind != kProgIdle) ||
                DistanceRects(AiObjectRect(unit), at) <= range)
                continue;
            // The land cell nearest to the ship within the unit's shot.
            std::int32_t tx = -1, ty = -1, best = 0;
            // One cell less than the full range leaves a margin. A range of 5 gives a reach of 4,
            // so for a ship on cells 20 to 21 the search covers 16 to 25 in that direction, cut
            // off at the map's edge.
            const std::int32_t reach = range - 1;
            for (std::int32_t y = std::max<std::int32_t>(at.y1 - reach, 0);
                 y <= std::min<std::int32_t>(at.y2 + reach, size - 1); ++y)
                for (std::int32_t x = std::max<std::int32_t>(at.x1 - reach, 0);
                     x <= std::min<std::int32_t>(at.x2 + reach, size - 1); ++x) {
                    const std::uint8_t r = land->GetRegion(x, y);
                    const TMapCell* cell = GetMapCell(x, y);
                    if (r == kRegionNone || r == kRegionGivenUp ||
                        land->GetRegionRecord(r).kind != kRegionLand || !cell ||
                        (cell->word & kCellTerrainMask) != kCellTerrainLand)
                        continue;
                    const std::int32_t d = DistanceRects(CellRect(x, y), at);
                    // While tx is negative no cell has been found yet. Equal distances keep the
                    // first cell in row order, so the result does not depend on chance.
                    if (tx < 0 || d < best) {
                        tx = x;
                        ty = y;
                        best = d;
                    }
                }
            // The check is made once, for the best cell only: when the unit cannot get there it
            // stays where it is, and no second-best cell is tried.
            if (tx < 0 || CanReachRect(unit->tileX, unit->tileY, CellRect(tx, ty)) == 0)
                continue;
            GiveUnitProgram(
                unit, MakeMoveProgram(static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty), 0, 0, 0),
                static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty), nullptr);
            ++sent;
        }
    }
}

/*
 * Decides what single units and armed buildings do on their own: whom to attack, when to flee,
 * what to do while idle and which spell to cast. An alarm collects the objects around its source,
 * and each one weighs the intruder against its current program before that program is replaced by
 * an attack. The idle step picks a routine by the unit's kind and location, and that routine tries
 * its errands in a fixed order until one applies. Reactions may destroy objects, so lists are kept
 * as handles and looked up again before use. The target ranking is shared by the alarm and the
 * area search, so a change to its order alters both.
 */
#include "game/ai/UnitAi.h"

#include "game/ai/AiClasses.h"
#include "game/ai/AiManager.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/AiTransport.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/Fishpatch.h"
#include "game/buildings/Items.h"
#include "game/buildings/Walls.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/platform/support/Timer.h"
#include "game/units/FlyingUnit.h"
#include "game/units/Spells.h"
#include "game/units/Unit.h"
#include "gamedata/defs/ObjectDefs.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Objects that are not under their kingdom's computer player.
constexpr std::uint32_t kObjNotUnderAi = 0x18000000;
constexpr std::uint32_t kObjInsideHolder = 0x400000;
// Has answers true for a single matching bit, so testing this mask rules out an object that is
// dead or inside, not just one that is both.
constexpr std::uint32_t kDeadOrInside = kAiObjDead | kObjInsideHolder;

constexpr std::uint16_t kKindCatapult = 19;
constexpr std::uint16_t kKindHCatapult = 20;
constexpr std::uint16_t kKindPriest = 18;
constexpr std::uint16_t kKindItemPlusPlus = 100;
constexpr std::uint16_t kKindItemHealth = 102;

// A unit's attack is handed to it with a move of this many cells before.
constexpr std::uint32_t kEngageApproach = 0;
// Cells around a unit in which the idle steps look for items and work.
constexpr std::int32_t kItemReach = 16;
constexpr std::int32_t kHelpReach = 15;
// Inclusive: a damaged ally with a gap of exactly 64 cells is still healed.
constexpr std::int32_t kHealReach = 64;
// Compared with a strict less-than, so a holder with a gap of 24 cells qualifies and one with 25
// does not.
constexpr std::int32_t kHealingPlaceReach = 25;
constexpr std::uint32_t kLetOutRadius = 8;
// Radius 3 gives a square of 7 by 7 cells around the aim, unless the map's edge cuts it.
constexpr std::int32_t kDangerRadius = 3;

// Target priorities by category 1 to 13: unit without and with a computer
// player, catapult without and with one.
constexpr std::int32_t kPriorities[4][13] = {
    {0, 2000, 3000, 4000, 4000, 6000, 7000, 8000, 500, 4000, 2800, 2200, 0},
    {0, 2000, 3000, 4000, 4000, 6000, 7000, 8000, 500, 5000, 2800, 2200, 2800},
    {4000, 5000, 1000, 6000, 3000, 2000, 2500, 7000, 0, 3000, 5500, 5200, 4000},
    {0, 5000, 1000, 6000, 3000, 2000, 2500, 7000, 0, 3000, 5500, 5200, 6000},
};

// All resettable state sits in this one struct, so that ResetUnitAiState can clear it with a
// single assignment.
struct TUnitAiState {
    TUnitAiStats stats;
};

// The function-local static is built on the first call, so callers do not depend on the order in
// which static objects are initialised.
TUnitAiState& State() {
    static TUnitAiState state;
    return state;
}

// True when at least one of the given bits is set; a mask of several bits is not required in full.
bool Has(const CWVisualObject& object, std::uint32_t flags) {
    return (object.GetFlags() & flags) != 0;
}

// Accepts null, which counts as not live. An object already being destroyed fails as well, even if
// its dead flag is not set yet.
bool IsLive(const CWVisualObject* object) {
    return object && !object->IsBeingDestroyed() && !(object->GetFlags() & kAiObjDead);
}

// Null has several causes: the AI is not active, there is no manager, or the manager has no
// computer player for this kingdom. Callers read each of them as a kingdom led by a person.
PlayerAi* AiOfKingdom(std::uint8_t kingdom) {
    AiManager* manager = AiActive() ? TheAiManager() : nullptr;
    return manager ? manager->GetAi(kingdom) : nullptr;
}

// Whether the kingdom itself may command the object.
bool CommandableByOwnKingdom(CWVisualObject& object) {
    return object.IsFriendOf(object.kingdom) != 0;
}

// The gap between two objects' footprints in cells.
std::int32_t GapDistance(const CWVisualObject& a, const CWVisualObject& b) {
    return DistanceRects(AiObjectRect(&a), AiObjectRect(&b));
}

// Cuts a square of radius r to the map so that searches stay on existing cells. On a map of 128
// cells, x = 120 with r = 16 gives 104 to 127, and x = 5 gives 0 to 21.
TShortRect ClampedSquare(std::int32_t x, std::int32_t y, std::int32_t r) {
    const std::int32_t last = GetMapSize() - 1;
    auto low = [](std::int32_t v) { return static_cast<std::int16_t>(v < 1 ? 0 : v); };
    auto high = [last](std::int32_t v) { return static_cast<std::int16_t>(v >= last ? last : v); };
    return TShortRect{low(x - r), low(y - r), high(x + r), high(y + r)};
}

// Carries a pointer through the integer parameter of the searches. The callback must cast it back
// to the very same type, and the pointed-to object must outlive the search.
std::uintptr_t Param(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// The program that runs now, the current command of it, or null.
const TProgramCmd* RunningCommand(const CWVisualObject& object) {
    const TProgram* program = object.program;
    // A current index at or past the count means that no command is running, and the check keeps
    // Cmd from being asked for one that does not exist.
    if (!program || program->Current() >= program->Count())
        return nullptr;
    return program->Cmd(program->Current());
}

// The object that an attack program aims at: the handle its approach
// carries (the first command).
CWVisualObject* ProgramTargetOf(const CWVisualObject& object) {
    const TProgram* program = object.program;
    // Index 1 is read below, so a program with fewer than two commands has no aim to report.
    if (!program || program->Kind() != kProgAttack || program->Count() < 2)
        return nullptr;
    const TObjectHandle handle = program->Cmd(1)->Handle();
    return handle != 0 ? GetObjectByHandle(handle) : nullptr;
}

// Keeps the running program of a person's unit so that it goes on with it
// after the fight or the flight.
void KeepProgramForLater(CWVisualObject& object) {
    CWUnit* unit = AsUnit(&object);
    if (!unit || !object.program)
        return;
    // A move kept earlier stays. Without this, a second fight would overwrite the person's
    // original order with whatever the unit was doing in between.
    if (unit->preIdleProgram && unit->preIdleProgram->Kind() == kProgMove)
        return;
    FreeObjectProgram(&unit->preIdleProgram);
    TProgram* copy = CloneProgram(object.program);
    if (!copy)
        return;
    // A program that still stands at index 0 resumes at 1, while one at index 3 resumes at 3, so
    // the unit goes on where it was interrupted.
    const std::uint16_t current = object.program->Current();
    copy->SetStart(current != 0 ? current : 1);
    unit->preIdleProgram = copy;
}

// The alarm's search: every armed live object of a kingdom that shares its
// units with the source may take up the intruder.
struct TAlarm {
    CWVisualObject* source = nullptr;
    CWVisualObject* intruder = nullptr;
    // Stays true once any candidate has taken the intruder up, even if the intruder is destroyed
    // afterwards.
    bool found = false;
};

// Offers the intruder to one candidate. A candidate must be a unit or building, military, and
// neither dead nor inside a holder; whether it really attacks is left to ConsiderTarget.
void TryAlarmCandidate(TAlarm& alarm, CWVisualObject* candidate) {
    if (!candidate || candidate == alarm.intruder || candidate->IsBeingDestroyed())
        return;
    const std::uint32_t flags = candidate->GetFlags();
    if (!(flags & (kAiObjUnit | kAiObjBuilding)) || !(flags & kAiObjMilitary) || (flags & kDeadOrInside))
        return;
    // The own kingdom passes without a diplomacy query; any other kingdom must share its units
    // with the source's kingdom.
    if (candidate->kingdom != alarm.source->kingdom &&
        TestDiplomacy(candidate->kingdom, alarm.source->kingdom, kDiploSharedUnits) == 0)
        return;
    // Taken before the reaction, because afterwards the intruder may no longer exist. The later
    // check only compares the pointer with the lookup and does not read through it.
    const TObjectHandle intruderHandle = alarm.intruder->GetHandle();
    if (ConsiderTarget(*candidate, *alarm.intruder))
        alarm.found = true;
    // The intruder may have died of the reaction.
    if (GetObjectByHandle(intruderHandle) != alarm.intruder)
        alarm.intruder = nullptr;
}

// Collects the handles of the square's objects, so that no reaction runs
// while the map's blocks are walked.
int CollectHandles(CWVisualObject* candidate, int*, std::uintptr_t param) {
    if (candidate)
        reinterpret_cast<std::vector<TObjectHandle>*>(param)->push_back(candidate->GetHandle());
    // Zero keeps the search going, so the whole square is collected instead of stopping at the
    // first object.
    return 0;
}

// Each handle is resolved just before its turn, so a candidate destroyed by an earlier reaction
// comes back as null and is skipped. The loop ends as soon as the intruder is gone.
void TryAlarmCandidates(TAlarm& alarm, const std::vector<TObjectHandle>& handles) {
    for (TObjectHandle h : handles) {
        if (!alarm.intruder)
            return;
        TryAlarmCandidate(alarm, GetObjectByHandle(h));
    }
}

// Among peons, just the AI categories 6 and 7 count. PickBetterTarget uses this to break ties
// between targets of equal priority.
bool IsHuntedPeon(CWVisualObject* object) {
    if (!object || object->GetClassId() != kAiKindPeon)
        return false;
    const int category = GetAiCategory(object);
    return category == 6 || category == 7;
}

std::int32_t Health(const CWVisualObject& object) {
    return object.health;
}

// The mode of a unit that the ranking compares: its attack kind.
std::int32_t ModeOf(const CWVisualObject& object) {
    return object.movementKind;
}

// Tests the upper bound only; a minimum range has to be checked separately by the caller.
bool InRange(CWVisualObject& unit, std::int32_t d) {
    return d <= unit.GetAttackRange();
}

// ---- Spells ----

// A ready magic book of the spell that the caster carries, or null.
CWVisualObject* ReadyBook(CWVisualObject& caster, int spell) {
    // Walks the caster's contents and returns the first match, so with two charged books of the
    // same spell the earlier one in the list is used.
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* item = caster.FirstContained(it); item; item = caster.NextContained(it)) {
        if (item->GetClassId() != kKindItemMagic)
            continue;
        auto* book = static_cast<CWItemMagic*>(item);
        // A book is ready only at full charge: with a maximum of 100, a book holding 99 is passed
        // over.
        if (book->spell == spell && book->manna >= book->maxManna)
            return item;
    }
    return nullptr;
}

// The book decides the form of the cast. With one, the program uses the item and neither the spell
// number nor the kingdom goes into it; with null, the caster casts the spell itself. The book must
// therefore belong to the same spell that CanCastSpell was just asked about.
TProgram* CastProgram(CWVisualObject& caster, int spell, std::int16_t x, std::int16_t y, TObjectHandle target,
                      CWVisualObject* book) {
    if (book)
        return MakeUseItemProgram(x, y, target, book->GetHandle());
    return MakeCastSpellProgram(spell, x, y, target, caster.kingdom);
}

struct TDangerScan {
    CWVisualObject* caster = nullptr;
    EDangerFilter filter = EDangerFilter::Movement;
    TAiStrength hostile;
    TAiStrength friendly;
};

// Sums strengths instead of selecting anything: it returns 0 on every path, so the search visits
// the whole square and the result is left in the scan.
int DangerFilter(CWVisualObject* object, int*, std::uintptr_t param) {
    auto& scan = *reinterpret_cast<TDangerScan*>(param);
    if (!object || !(object->GetFlags() & (kAiObjUnit | kAiObjBuilding)) || (object->GetFlags() & kAiObjDead))
        return 0;
    const TProgramCmd* cmd = RunningCommand(*object);
    const bool moving = cmd && cmd->Id() == kCmdMove;
    if (scan.filter == EDangerFilter::Movement) {
        // In this mode moving units are left out, since they may have left the spot before the
        // spell lands, while buildings count.
        if ((object->GetFlags() & kAiObjUnit) && moving)
            return 0;
    } else {
        // The freeze mode counts standing, living units only. Buildings, moving units, objects
        // that answer the not-living query and units with a health of exactly 1 add nothing to
        // either side.
        if (!(object->GetFlags() & kAiObjUnit) || moving || object->Query(kQueryNotLiving, 0) != 0 ||
            object->health == 1)
            return 0;
    }
    // Whatever is not hostile to the caster's kingdom adds to the friendly sum, the caster
    // included when it stands in the square. That raises the hostile strength which DangerAround
    // asks for.
    if (IsHostileObject(scan.caster->kingdom, object))
        scan.hostile.Add(*object);
    else
        scan.friendly.Add(*object);
    return 0;
}

// Whether a computer player's walker could never come within reach of a
// unit it would attack: a ship that it cannot shoot at from where it stands
// (one that fights hand to hand never gets at a ship), or a target out of its
// attack range now that stands on water. Soldiers that took up a ship passing their shore chased it from
// the beach for the rest of the game, and counted as busy for the war
// planner all the while. (The regions' reach cache is not asked: what it
// holds goes into the computer players' checksums, and a loaded game starts
// it empty.)
bool BeyondLandReach(CWVisualObject& unit, CWVisualObject& target) {
    // Applies only between two units, and only when the attacker is under a computer player. A
    // person's units and buildings are never held back here.
    if (!(unit.GetFlags() & kAiObjUnit) || !(target.GetFlags() & kAiObjUnit) || !HasUnitAi(unit))
        return false;
    const std::uint16_t kind = unit.GetClassId();
    // Flyers, transport ships and fishing boats are not bound to the land, so the land test does
    // not apply to them.
    if (dynamic_cast<const CWFlyingUnit*>(&unit) || IsTransportShipKind(kind) || kind == kAiKindFishingBoat)
        return false;
    // A ship is never walked up to: one moored by the shore may stand on a
    // cell that the regions count to the land, or next to the beach, and
    // swordsmen that took it up stood there for good, swinging at it out of
    // reach. Only a shot from the shore gets at it.
    const std::uint16_t prey = target.GetClassId();
    const std::int32_t range = unit.GetAttackRange();
    // A range of 1 or less gives true even right beside the ship. With a range of 5, a ship at a
    // gap of 5 can be shot at and one at 6 is out of reach.
    if (IsTransportShipKind(prey) || prey == kAiKindFishingBoat)
        return range <= 1 || GapDistance(unit, target) > range;
    if (GapDistance(unit, target) <= range)
        return false;
    const CLandAnalysis* land = GetLandAnalysis();
    // Without a land analysis there is nothing to judge by, and the target counts as reachable.
    if (!land)
        return false;
    const std::uint8_t from = land->GetRegion(unit.tileX, unit.tileY);
    const std::uint8_t to = land->GetRegion(target.tileX, target.tileY);
    // Refusing needs certain knowledge: the same region, an unassigned region on either side or a
    // start that is not on land all count as reachable. The region numbers are checked before
    // their records are read.
    if (from == to || from == kRegionNone || from == kRegionGivenUp || to == kRegionNone ||
        to == kRegionGivenUp || land->GetRegionRecord(from).kind != kRegionLand)
        return false;
    // A target in another land region is not refused here, even if no path leads there; only a
    // region that is not land is.
    return land->GetRegionRecord(to).kind != kRegionLand;
}

// ---- Idle steps ----

struct TNearest {
    CWVisualObject* looker = nullptr;
    std::int32_t best = 0x7FFFFFFF;
    CWVisualObject* found = nullptr;
};

// Selection callback: 1 makes the candidate the new best and 0 keeps the old one. The parameter is
// the looking unit itself, not a search struct.
int SelectNearestPickableItem(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    const CWVisualObject* looker = reinterpret_cast<const CWVisualObject*>(param);
    if (!candidate || !looker || Has(*candidate, kDeadOrInside))
        return 0;
    const std::uint16_t kind = candidate->GetClassId();
    if (kind != kKindItemPlusPlus && kind != kKindItemMagic && kind != kKindItemHealth)
        return 0;
    if (!best)
        return 1;
    // Strictly nearer is required, so of two items at the same distance the one met first stays.
    return GapDistance(*looker, *candidate) < GapDistance(*looker, *best) ? 1 : 0;
}

int SelectNearestResItem(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    const CWVisualObject* looker = reinterpret_cast<const CWVisualObject*>(param);
    if (!candidate || !looker || candidate->GetClassId() != kClassResItem || Has(*candidate, kDeadOrInside))
        return 0;
    if (!best)
        return 1;
    return GapDistance(*looker, *candidate) < GapDistance(*looker, *best) ? 1 : 0;
}

bool Alive(const TAiListEntry& e) {
    // The handle lookup comes before the flags are read, because a list entry can outlast its
    // object and the stored pointer must not be followed until it is confirmed.
    return e.object && GetObjectByHandle(e.handle) == e.object && !(e.object->GetFlags() & kAiObjDead);
}

// The nearest of a list's holders with room left that the unit may enter
// within 25 cells (the first of equal distances), and its distance.
CWVisualObject* NearestHolder(const TAiList& list, CWVisualObject& unit, std::int32_t& distance) {
    CWVisualObject* best = nullptr;
    // The largest value stands for no holder found, so a caller can tell the distance apart from a
    // real one.
    distance = 0x7FFFFFFF;
    for (const TAiListEntry& e : list) {
        if (!Alive(e))
            continue;
        const CWBuilding* holder = AsBuilding(e.object);
        if (!holder || !holder->IsBuilt())
            continue;
        std::uint32_t inside = 0;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = e.object->FirstContained(it); o; o = e.object->NextContained(it))
            ++inside;
        // A holder without a race definition has 0 places. Even when empty it then fails the next
        // test, since 0 occupants are not fewer than 0 places.
        const std::int32_t places = e.object->raceDef ? e.object->raceDef->holderCapacity : 0;
        if (static_cast<std::int32_t>(inside) >= places || CanActOn(&unit, e.object) == 0)
            continue;
        const std::int32_t d = GapDistance(unit, *e.object);
        if (d < kHealingPlaceReach && d < distance) {
            distance = d;
            best = e.object;
        }
    }
    return best;
}

CWVisualObject* FindHealingPlace(PlayerAi& ai, CWVisualObject& unit) {
    std::int32_t castleDistance = 0;
    std::int32_t outpostDistance = 0;
    CWVisualObject* castle = NearestHolder(ai.Castles, unit, castleDistance);
    CWVisualObject* outpost = NearestHolder(ai.Outposts, unit, outpostDistance);
    // The castle wins only when strictly nearer: with both at 10 cells the unit goes to the
    // outpost.
    if (castle && (!outpost || castleDistance < outpostDistance))
        return castle;
    return outpost;
}

std::uint32_t HolderStep(CWVisualObject& unit) {
    CWVisualObject* holder = unit.holderHandle ? GetObjectByHandle(unit.holderHandle) : nullptr;
    // A damaged unit stays inside until it is healed. Only the asking unit is tested; others of
    // its kind leave with it whatever their health.
    if (!holder || unit.IsDamaged())
        return 0;
    const std::uint16_t kind = holder->GetClassId();
    if (kind != kAiKindCastle && kind != kAiKindOutpost)
        return 0;
    // Every occupant of the unit's kind goes out together.
    std::vector<TObjectHandle> leaving;
    // The occupants are noted down first, because putting one outside changes the list that this
    // loop walks.
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = holder->FirstContained(it); o; o = holder->NextContained(it))
        if (o->GetClassId() == unit.GetClassId())
            leaving.push_back(o->GetHandle());
    // The exit point is the middle of the holder's footprint: a holder at x = 40 that is 5 cells
    // wide gives 42.
    const auto x = static_cast<std::int16_t>(holder->tileX + holder->width / 2);
    const auto y = static_cast<std::int16_t>(holder->tileY + holder->length / 2);
    for (TObjectHandle h : leaving)
        if (CWVisualObject* o = GetObjectByHandle(h))
            if (GetObjectByHandle(holder->GetHandle()) == holder)
                holder->PutOutside(o, x, y, kLetOutRadius);
    return 1;
}

// The sum of this player's strength over the AI areas of a block.
std::uint32_t BlockStrength(AiManager& manager, const TMapBlock* block, std::uint8_t kingdom) {
    // An area that is listed for several blocks adds its full strength to each of them, so these
    // sums compare blocks but do not add up to the player's total.
    std::uint32_t sum = 0;
    for (std::uint16_t id : manager.BlockAreas(block))
        if (const TAiArea* area = manager.GetArea(id))
            sum += area->present[kingdom].Sum(kAiMaskAll);
    return sum;
}

// Tries its steps from a to d and stops at the first that applies. A result of 1 tells the caller
// that the idle unit was dealt with in this call.
std::uint32_t GeneralStep(PlayerAi& ai, CWVisualObject& unit) {
    // Units that are not military, and all units of a player with difficulty 0, get none of these
    // steps.
    if (!Has(unit, kAiObjMilitary) || ai.Difficulty == 0)
        return 0;
    AiManager* manager = TheAiManager();
    if (!manager || !unit.mapBlock)
        return 0;
    // a. A gateway of a stranger in the unit's own area.
    for (std::uint16_t id : manager->BlockAreas(unit.mapBlock)) {
        const TAiArea* area = manager->GetArea(id);
        if (!area || area->kind != kAreaGateway || !area->anchor ||
            GetObjectByHandle(area->anchorHandle) != area->anchor)
            continue;
        CWVisualObject* gate = area->anchor;
        // Kingdom numbers from 9 upwards are taken as strangers without a query, which keeps them
        // out of the diplomacy test. Below that, a gate counts as a stranger's unless the kingdoms
        // are allied.
        if (gate->kingdom >= 9 || TestDiplomacy(gate->kingdom, unit.kingdom, kDiploAlly) == 0) {
            ai.GiveUnitProgram(&unit, MakeMoveProgram(gate->tileX, gate->tileY, gate->GetHandle(), 0, 0),
                               gate->tileX, gate->tileY, gate);
            return 1;
        }
        // Only the first gateway area with an existing anchor is looked at; if it is an ally's,
        // the unit goes on to the item step.
        break;
    }
    // b. An item worth picking up.
    const TShortRect reach = ClampedSquare(unit.tileX, unit.tileY, kItemReach);
    if (CWVisualObject* item =
            SelectBestInRectByBlocks(reach, SelectNearestPickableItem, Param(&unit), 0, kAllBlocks)) {
        ai.GiveUnitProgram(&unit, MakePickItemProgram(item->tileX, item->tileY, 0), item->tileX, item->tileY,
                           item);
        return 1;
    }
    // c. The strongest block of this player around the unit.
    const std::int32_t blocks = GetMapSize() / kMapBlockCells;
    const TMapBlock* own = unit.mapBlock;
    const TMapBlock* chosen = nullptr;
    // Starting at 0 means that a block without any of the player's strength is never chosen. On
    // equal values the block scanned first wins, and the scan runs from the lowest row and column
    // upwards.
    std::uint32_t best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::int32_t bx = own->x + dx;
            const std::int32_t by = own->y + dy;
            // Blocks beyond the map's edge are skipped, so a unit in a corner compares four blocks
            // instead of nine.
            if (bx < 0 || by < 0 || bx >= blocks || by >= blocks)
                continue;
            const TMapBlock* block = GetMapBlockOfCell(bx * kMapBlockCells, by * kMapBlockCells);
            const std::uint32_t value = block ? BlockStrength(*manager, block, ai.Player) : 0;
            if (value > best) {
                best = value;
                chosen = block;
            }
        }
    // A unit that stands in that block already stays.
    if (chosen && chosen != own) {
        // The unit heads for the middle cell of the chosen block.
        const auto x = static_cast<std::int16_t>(chosen->x * kMapBlockCells + kMapBlockCells / 2);
        const auto y = static_cast<std::int16_t>(chosen->y * kMapBlockCells + kMapBlockCells / 2);
        ai.Fold(PackPoint(x, y));
        unit.SetProgram(MakeMoveProgram(x, y, 0, 0, 0), kProgramPriorityIdle);
        return 1;
    }
    // d. A damaged unit heals in a holder.
    if (unit.IsDamaged())
        if (CWVisualObject* holder = FindHealingPlace(ai, unit)) {
            // Reached only when the unit already stands in the strongest block around it or no
            // block has any strength. Otherwise even a damaged unit first moves there and looks
            // for a holder in a later step.
            ai.Fold(holder->GetHandle());
            unit.SetProgram(MakeEnterHolderProgram(holder), kProgramPriorityIdle);
            return 1;
        }
    return 0;
}

// The drop building of a carried resource nearest to the peon that it can
// reach.
CWVisualObject* NearestDropFor(PlayerAi& ai, CWVisualObject& peon, int resource) {
    // Walks all buildings of the peon's kingdom and keeps the nearest that is finished, alive,
    // reachable and fit for the resource.
    ObjList* buildings = GetKingdomBuildings(peon.kingdom);
    if (!buildings)
        return nullptr;
    CWVisualObject* best = nullptr;
    std::int32_t bestDistance = 0x7FFFFFFF;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* b = buildings->First(it); b; b = buildings->Next(it)) {
        const std::uint16_t kind = b->GetClassId();
        // A castle takes every resource, a storage gold and stone, a farm food and a lumber
        // building wood.
        const bool takes = kind == kAiKindCastle ||
                           (kind == kAiKindStorage && (resource == kAiGold || resource == kAiStone)) ||
                           (kind == kAiKindFarm && resource == kAiFood) ||
                           (kind == kAiKindLumber && resource == kAiWood);
        const CWBuilding* building = AsBuilding(b);
        if (!takes || !building || !building->IsBuilt() || Has(*b, kAiObjDead))
            continue;
        const std::int32_t d = GapDistance(peon, *b);
        // The distance is compared first, so the costlier reach query is only made for a building
        // that would beat the best so far. Anything but a clear 1 counts as unreachable.
        if (d >= bestDistance || ai.CanReachRect(peon.tileX, peon.tileY, AiObjectRect(b)) != 1)
            continue;
        bestDistance = d;
        best = b;
    }
    return best;
}

// Carried goods go first, then resource items lying nearby, then repairs. Once a step has found
// its object, the result of handing over the program is final: a refusal gives 0 and the later
// steps are not tried.
std::uint32_t PeonStep(PlayerAi& ai, CWVisualObject& peon) {
    CWUnit* unit = AsUnit(&peon);
    if (!unit)
        return 0;
    std::uint8_t type = 255;
    std::uint16_t amount = 0;
    unit->GetCarriedResource(type, amount);
    // An amount of 0 means that nothing is carried. When no drop building can be reached, the peon
    // falls through to the items below with its load still in hand.
    if (type <= kAiWood && amount > 0)
        if (CWVisualObject* drop = NearestDropFor(ai, peon, type))
            return ai.GiveUnitProgram(&peon, MakeReturnGoodsProgram(drop), drop->tileX, drop->tileY, drop)
                       ? 1
                       : 0;
    const TShortRect reach = ClampedSquare(peon.tileX, peon.tileY, kItemReach);
    if (CWVisualObject* item =
            SelectBestInRectByBlocks(reach, SelectNearestResItem, Param(&peon), 0, kAllBlocks))
        return ai.GiveUnitProgram(&peon, MakeGatherResourceItemsProgram(item->tileX, item->tileY),
                                  item->tileX, item->tileY, item)
                   ? 1
                   : 0;
    // Repairs wait until the peon has been idle for two think periods, which leaves time for other
    // work to claim it first.
    if (unit->idleTime >= 2 * AiThinkPeriod()) {
        const TShortRect help = ClampedSquare(peon.tileX, peon.tileY, kHelpReach);
        if (CWVisualObject* repair =
                SelectBestInRectByBlocks(help, SelectNearestDamagedAllyQuery10010, Param(&peon), 0,
                                         GetKingdomMask(peon.kingdom, kDiploAlly)))
            return ai.GiveUnitProgram(&peon, MakeRepairProgram(repair), repair->tileX, repair->tileY, repair)
                       ? 1
                       : 0;
    }
    return 0;
}

std::uint32_t BoatStep(PlayerAi& ai, CWVisualObject& boat) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return 0;
    std::uint8_t region = land->GetRegion(boat.tileX, boat.tileY);
    // A boat may lie on a cell that belongs to no water region. In that case the cells directly
    // around it are asked for one. The values 0 and 255 are tested first so that no region record
    // is read for them.
    if (region == 0 || region == 255 || land->GetRegionRecord(region).kind != kRegionWater)
        region = FindNearestRegion(boat.tileX - 1, boat.tileY - 1, boat.tileX + 1, boat.tileY + 1, 0);
    if (region == 0 || region == 255)
        return 0;
    CWVisualObject* harbour = nullptr;
    CWVisualObject* patch = ai.FindFishingSite(&harbour, region);
    if (!patch)
        return 0;
    return ai.GiveUnitProgram(&boat, MakeFishingProgram(patch->GetHandle()), patch->tileX, patch->tileY,
                              patch)
               ? 1
               : 0;
}

struct TBlessSearch {
    PlayerAi* ai = nullptr;
    CWVisualObject* priest = nullptr;
};

// Picks the nearest living military unit of the priest's own or an allied kingdom that stands
// where the player's AI finds the site safe. On equal distance the first one stays.
int SelectBlessTarget(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    const auto& search = *reinterpret_cast<const TBlessSearch*>(param);
    if (!candidate || !Has(*candidate, kAiObjUnit) || !Has(*candidate, kAiObjMilitary) ||
        Has(*candidate, kAiObjDead))
        return 0;
    if (candidate->kingdom != search.priest->kingdom &&
        TestDiplomacy(candidate->kingdom, search.priest->kingdom, kDiploAlly) == 0)
        return 0;
    if (!search.ai->IsSiteSafe(candidate->tileX, candidate->tileY, 1, 1))
        return 0;
    if (!best)
        return 1;
    return DistanceToObject(search.priest->tileX, search.priest->tileY, *candidate) <
                   DistanceToObject(search.priest->tileX, search.priest->tileY, *best)
               ? 1
               : 0;
}

std::uint32_t PriestStep(PlayerAi& ai, CWVisualObject& priest) {
    CWVisualObject* book = nullptr;
    // Two draws split the work. A 0 here with a castable heal ends in healing or in nothing;
    // otherwise the second draw must also be 0 before training or blessing is looked at.
    if (GetGameRandom(0, 1, 0) == 0) {
        if (CanCastSpell(priest, kHealSpell, &book)) {
            ObjList* units = GetKingdomUnits(priest.kingdom);
            CWVisualObject* damaged =
                units ? SelectBestInList(units, SelectNearestDamagedAllyUnit, Param(&priest), 0) : nullptr;
            // With nobody damaged within reach the step ends here, and the priest does not go on
            // to its other spells in this call.
            if (!damaged || GapDistance(priest, *damaged) > kHealReach)
                return 0;
            return ai.GiveUnitProgram(&priest, MakeHealProgram(&priest, damaged->GetHandle()), damaged->tileX,
                                      damaged->tileY, damaged)
                       ? 1
                       : 0;
        }
    }
    if (GetGameRandom(0, 1, 0) == 1)
        return 0;
    const TShortRect square = ClampedSquare(priest.tileX, priest.tileY, kHelpReach);
    // Once this spell can be cast, the branch returns whether or not a pupil is found, so such a
    // priest does not reach the blessing below in the same call.
    if (priest.race == 3 && CanCastSpell(priest, kRaiseExpSpell, &book)) {
        CWVisualObject* pupil =
            SelectBestInRectByBlocks(square, SelectNearestLowerExpRace3Ally, Param(&priest), 0,
                                     GetKingdomMask(priest.kingdom, kDiploAlly));
        if (!pupil)
            return 0;
        return ai.GiveUnitProgram(&priest, MakeTrainProgram(&priest, pupil->GetHandle()), pupil->tileX,
                                  pupil->tileY, pupil)
                   ? 1
                   : 0;
    }
    // CanCastSpell writes the book only when it finds one. Clearing it before each question keeps
    // a book of an earlier spell from reaching CastProgram.
    book = nullptr;
    if (CanCastSpell(priest, kBlessSpell, &book)) {
        TBlessSearch search{&ai, &priest};
        CWVisualObject* blessed = SelectBestInRectByBlocks(square, SelectBlessTarget, Param(&search), 0,
                                                           GetKingdomMask(priest.kingdom, kDiploAlly));
        if (blessed) {
            TProgram* program =
                CastProgram(priest, kBlessSpell, blessed->tileX, blessed->tileY, blessed->GetHandle(), book);
            return ai.GiveUnitProgram(&priest, program, blessed->tileX, blessed->tileY, blessed) ? 1 : 0;
        }
    }
    return 0;
}

} // namespace

// ---- State ----

TUnitAiStats& UnitAiStats() {
    return State().stats;
}

namespace {
// Counts the clocks alive at the moment, so that nested measured calls can tell whether an outer
// one is already running.
int g_clockDepth = 0;
} // namespace

// Only the clock that finds the depth at 0 measures. If a measured function calls another one, the
// inner clock sees depth 1 and stays silent, so the shared time is added once and not twice.
CUnitAiClock::CUnitAiClock() : m_outer(g_clockDepth++ == 0) {
    if (m_outer)
        ReadTimer(&m_start);
}

CUnitAiClock::~CUnitAiClock() {
    // Every clock lowers the depth, including the silent inner ones; otherwise no later clock
    // would ever see 0 and measure again.
    --g_clockDepth;
    if (m_outer)
        UnitAiStats().micros += ElapsedMicroseconds(m_start);
}

void ResetUnitAiState() {
    // Clears the statistics only. The alarm times live in the objects themselves, and the casting
    // switch and the clock depth keep their values.
    State() = TUnitAiState();
}

std::uint32_t GetLastAlarmTime(const CWVisualObject& object) {
    // Zero stands both for an object that has raised no alarm and for one that is not a kingdom
    // object and so has no place to keep the time.
    const auto* kept = dynamic_cast<const CWKingdomObject*>(&object);
    return kept ? kept->extraValue : 0;
}

// Returns a reference, so callers switch it by assignment. It is off at the start and changes how
// much hostile strength DangerAround asks for.
bool& AiCastingSwitch() {
    static bool on = false;
    return on;
}

bool HasUnitAi(const CWVisualObject& object) {
    // Either bit of the mask is enough to take the object away from the computer player, even if
    // its kingdom has one.
    return !(object.GetFlags() & kObjNotUnderAi) && AiOfKingdom(object.kingdom) != nullptr;
}

// ---- The alarm ----

std::uint32_t ScanUnitSurroundings(CWVisualObject& object, CWVisualObject& intruder) {
    // The result does not simply say whether someone reacted. It can be 1 only when the object
    // itself was destroyed or has a list of contents; an object without contents gives 0 even
    // after a neighbour took the intruder up.
    TUnitAiState& state = State();
    ++state.stats.alarms;
    const std::uint32_t now = GetGameTime();
    // A kingdom object keeps the time of its last alarm in its saved extra
    // value, so that a loaded game throttles as the running one did.
    auto* kept = dynamic_cast<CWKingdomObject*>(&object);
    // A last time of 0 means no earlier alarm and passes the throttle. An object that is not a
    // kingdom object has no stored time, so its alarms are not throttled at all.
    const std::uint32_t last = kept ? kept->extraValue : 0;
    if (last != 0 && now < last + kAlarmThrottleMs) {
        ++state.stats.skippedAlarms;
        return 0;
    }
    // Written before any reaction runs, so a further alarm for the same object that is raised
    // during those reactions already meets the throttle.
    if (kept)
        kept->extraValue = now;

    PlayerAi* ai = AiOfKingdom(object.kingdom);
    const std::int32_t r = ai ? kAlarmRadiusComputer : kAlarmRadiusPerson;
    const TShortRect square = ClampedSquare(object.tileX, object.tileY, r);
    const TObjectHandle self = object.GetHandle();
    const TObjectHandle intruderHandle = intruder.GetHandle();
    TAlarm alarm{&object, &intruder, false};
    std::vector<TObjectHandle> around;
    // This walk only gathers handles, from kingdoms that share units with the object's own; the
    // reactions start after it has ended.
    FindObjectInRectByBlocks(square, CollectHandles, Param(&around), 0,
                             GetKingdomMask(object.kingdom, kDiploSharedUnits));
    TryAlarmCandidates(alarm, around);
    // A reaction may have destroyed the object, and its contents are read below, so this check has
    // to come first.
    if (GetObjectByHandle(self) != &object)
        return alarm.found ? 1 : 0;
    // The occupants are offered the intruder too. An object that has a contents list ends here,
    // without the call for the workers further down.
    if (object.containedObjects) {
        std::vector<TObjectHandle> inside;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = object.FirstContained(it); o; o = object.NextContained(it))
            inside.push_back(o->GetHandle());
        TryAlarmCandidates(alarm, inside);
        return alarm.found ? 1 : 0;
    }
    if (alarm.found || !ai || GetObjectByHandle(intruderHandle) != &intruder)
        return 0;
    // Nobody took the intruder up: the computer player's workers may take it
    // on themselves (the military planner's peon defence).
    ai->OnEnemyObject(&intruder);
    return 0;
}

// ---- Taking up a target ----

std::uint32_t ConsiderTarget(CWVisualObject& unit, CWVisualObject& target) {
    // Returns 1 when the unit turns on the new target and 0 when it keeps what it was doing. The
    // cheap refusals come first, then distance, then the running program.
    const std::uint32_t flags = unit.GetFlags();
    if ((flags & kDeadOrInside) || !(flags & kAiObjMilitary) || unit.IsBeingDestroyed() ||
        !CommandableByOwnKingdom(unit) || !unit.CanAttack(&target, 0) || BeyondLandReach(unit, target))
        return 0;
    const std::int32_t d = GapDistance(unit, target);
    const std::int32_t minimum = unit.GetMinAttackRange();
    // A building cannot walk, so the target must lie between its minimum and maximum range right
    // now: with 2 and 8, gaps from 2 to 8 pass. A unit is refused here only when the target is too
    // near, since it can close a longer gap.
    if (flags & kAiObjBuilding) {
        if (unit.GetAttack() == 0 || unit.GetAutoAttack() == 0 || d < minimum || d > unit.GetAttackRange())
            return 0;
    } else if (minimum != 0 && d < minimum) {
        return 0;
    }
    // A unit without automatic attack does not go after anything: it takes up only what is already
    // within its range.
    if (unit.GetAutoAttack() == 0 && d > unit.GetAttackRange())
        return 0;

    const TProgram* program = unit.program;
    auto engage = [&]() -> std::uint32_t {
        EngageTarget(unit, target);
        return 1;
    };
    // An idle object, or one whose target is gone: the better of its
    // current target and the new one.
    auto asIdle = [&]() -> std::uint32_t {
        CWUnit* u = AsUnit(&unit);
        if (!(flags & kAiObjUnit) || !u)
            return engage();
        CWVisualObject* current = u->target ? GetObjectByHandle(u->target) : nullptr;
        if (!current || current == &target || !IsLive(current))
            return engage();
        // The arguments are turned round on purpose: the newcomer stands as the best and the
        // current target must beat it. On a tie the newcomer is therefore engaged.
        if (PickBetterTarget(&target, current, unit)) {
            // The old target is better, so the idle unit gets a new attack on it, and 0 reports
            // that the newcomer was not taken.
            unit.SetProgram(u->MakeAttackProgram(current), kEngagePriority);
            return 0;
        }
        return engage();
    };
    if (!program)
        return engage();
    const std::uint16_t kind = program->Kind();
    if (kind == kProgIdle)
        return asIdle();
    const TProgramCmd* cmd = RunningCommand(unit);
    // A move gives way only if one of the two lowest bits of C is set: 1, 2 or 5 is interrupted,
    // while 4 is walked to its end. Waiting for others is broken off as well.
    if (cmd && ((cmd->Id() == kCmdMove && (cmd->C() & 3) != 0) || cmd->Id() == kCmdWaitOthers))
        return engage();
    if (kind == kProgAttack) {
        CWVisualObject* aimed = ProgramTargetOf(unit);
        // An attack whose target is gone, dead or out of a walker's reach binds the unit no more
        // than idling does.
        if (!aimed || !IsLive(aimed) || BeyondLandReach(unit, *aimed))
            return asIdle();
        // A live target is left only if it is a dummy or if the attack does not rank above the
        // engage priority, so an order of higher priority stands. Here the present target keeps a
        // tie.
        if ((aimed->GetClassId() == kAiKindDummy || program->Priority() <= kEngagePriority) &&
            PickBetterTarget(aimed, &target, unit))
            return engage();
        return 0;
    }
    if (kind == kProgCastSpell && unit.GetClassId() == kAiKindMage && HasUnitAi(unit)) {
        // The spell itself has not begun yet, so the mage can still drop the cast for a fight.
        if (!cmd || cmd->Id() != kCmdSpell)
            return engage();
        // A cast whose manna need lies well above the mage's own gives way.
        if (static_cast<std::uint16_t>(cmd->A()) > unit.GetManna() + 50u)
            return engage();
    }
    // Every other kind of program goes on undisturbed.
    return 0;
}

bool EngageTarget(CWVisualObject& unit, CWVisualObject& target) {
    if (!CommandableByOwnKingdom(unit))
        return false;
    auto* fighter = dynamic_cast<CWKingdomObject*>(&unit);
    if (!fighter)
        return false;
    // This must happen while the old program is still in place, since a copy of it is what the
    // person's unit resumes later.
    if ((unit.GetFlags() & kAiObjUnit) && AiOfKingdom(unit.kingdom) == nullptr)
        KeepProgramForLater(unit);
    // Brings the running program to the same priority as the attack, so that it does not outrank
    // the one about to replace it.
    if (unit.program)
        unit.program->SetPriority(kEngagePriority);
    // The preferred target kind is remembered across the change of program and put back
    // afterwards, but only if the unit still exists under its handle.
    const std::uint16_t preferred = fighter->attackTypeFilter;
    TProgram* attack = fighter->MakeAttackProgram(&target);
    if (!attack)
        return false;
    attack->SetPriority(kEngagePriority);
    const TObjectHandle self = unit.GetHandle();
    unit.SetProgram(attack, kEngagePriority);
    if (GetObjectByHandle(self) == &unit)
        fighter->attackTypeFilter = preferred;
    return true;
}

// ---- Ranking targets ----

std::int32_t TargetPriority(CWVisualObject& unit, CWVisualObject& target) {
    const auto* fighter = dynamic_cast<CWKingdomObject*>(&unit);
    // A preferred kind overrides the table altogether; a filter of 0 means that the unit has no
    // preference.
    if (fighter && fighter->attackTypeFilter != 0 && fighter->attackTypeFilter == target.GetClassId())
        return kPreferredTargetPriority;
    const int category = GetAiCategory(&target);
    // Categories count from 1. One outside the table yields 0, which PickBetterTarget treats as
    // not worth attacking.
    if (category < 1 || category > 13)
        return 0;
    const std::uint16_t kind = unit.GetClassId();
    const int catapult = kind == kKindCatapult || kind == kKindHCatapult ? 2 : 0;
    const int withAi = HasUnitAi(unit) ? 1 : 0;
    // The rows come in pairs: a catapult adds 2 and a computer player adds 1. A catapult under a
    // computer player uses row 3, where category 3 is read at index 2 and gives 1000.
    return kPriorities[catapult + withAi][category - 1];
}

std::int32_t CombatBalance(CWVisualObject& attacker, CWVisualObject& target) {
    std::int16_t factor = 0;
    BYTE percent = 0;
    // Without a bonus entry for the pair the result is 0, not the plain attack value.
    if (!GetBonus(attacker.GetClassId(), target.GetClassId(), attacker.race, target.race, factor, percent))
        return 0;
    // The factor is a percentage: attack 40 with factor 150 gives 60, and attack 15 gives 22
    // because the division cuts off. The product is taken in 64 bits so that it cannot overflow.
    const std::int64_t value = static_cast<std::int64_t>(attacker.GetAttack()) * factor;
    return static_cast<std::int32_t>(value / 100);
}

// Returns 1 if the candidate should replace the best. The tests run from the strongest reason to
// the weakest and each one decides only where it finds a difference, so moving one changes which
// targets win. A full tie keeps the best.
int PickBetterTarget(CWVisualObject* best, CWVisualObject* candidate, CWVisualObject& unit) {
    if (!candidate || !IsLive(candidate))
        return 0;
    const std::uint16_t kind = candidate->GetClassId();
    if (kind == kClassBridge)
        return 0;
    const bool withAi = HasUnitAi(unit);
    // Gates are targets only for units under a computer player.
    if ((kind == kClassGateWood || kind == kClassGateStone) && !withAi)
        return 0;
    if (!IsHostileObject(unit.kingdom, candidate) || !unit.CanAttack(candidate, 0) ||
        BeyondLandReach(unit, *candidate))
        return 0;
    const std::int32_t dc = GapDistance(unit, *candidate);
    if (unit.GetMinAttackRange() != 0 && dc < unit.GetMinAttackRange())
        return 0;
    const std::int32_t pc = TargetPriority(unit, *candidate);
    // Without a live rival, any priority other than 0 is enough.
    if (!best || !IsLive(best))
        return pc != 0 ? 1 : 0;
    const std::int32_t pb = TargetPriority(unit, *best);
    if (pc == 0 || pc < pb)
        return 0;
    if (pc > pb)
        return 1;
    const bool huntC = IsHuntedPeon(candidate);
    const bool huntB = IsHuntedPeon(best);
    if (huntC != huntB)
        return huntC ? 1 : 0;
    const std::int32_t db = GapDistance(unit, *best);
    // A target that can be hit at once beats one that must be walked to, whatever the exact
    // distances.
    const bool inC = InRange(unit, dc);
    const bool inB = InRange(unit, db);
    if (inC && !inB)
        return 1;
    if (!inC && inB)
        return 0;
    const std::int32_t gap = std::abs(dc - db);
    // The fight is weighed only if the distances differ by at most 3 cells. A unit that deals 60
    // and takes 50 scores 10, one that deals 40 and takes 10 scores 30, and the second target
    // wins.
    if (withAi && gap < 4) {
        const std::int32_t balanceC = CombatBalance(unit, *candidate) - CombatBalance(*candidate, unit);
        const std::int32_t balanceB = CombatBalance(unit, *best) - CombatBalance(*best, unit);
        if (balanceC != balanceB)
            return balanceC > balanceB ? 1 : 0;
    }
    if (gap < 2) {
        if ((candidate->GetFlags() & kAiObjUnit) && (best->GetFlags() & kAiObjUnit)) {
            // The kind nearest to 2 is preferred: 2 scores 0, 1 and 3 score 1, and 0 scores 2,
            // with the lower score winning.
            const std::int32_t modeC = std::abs(ModeOf(*candidate) - 2);
            const std::int32_t modeB = std::abs(ModeOf(*best) - 2);
            if (modeC != modeB)
                return modeC < modeB ? 1 : 0;
        }
        const std::int32_t hc = Health(*candidate);
        const std::int32_t hb = Health(*best);
        // Small differences in health are ignored: 80 against 60 falls through to the distance,
        // while 80 against 59 picks the weaker one.
        if (std::abs(hc - hb) > 20)
            return hc < hb ? 1 : 0;
    }
    return dc < db ? 1 : 0;
}

CWVisualObject* FindTargetForUnit(PlayerAi& ai, CWVisualObject& unit) {
    // The asking unit is folded in here and the answer at the end, with a fixed value for no
    // target, so each search leaves its trace even when it finds nothing.
    ai.Fold(unit.GetHandle());
    const std::int32_t range = unit.GetAttackRange();
    const TShortRect square = ClampedSquare(unit.tileX, unit.tileY, range);
    const std::uint16_t hostile = GetKingdomMask(unit.kingdom, kDiploEnemy | kDiploNeutral);
    CWVisualObject* best = nullptr;
    bool searched = false;
    AiManager* manager = TheAiManager();
    if ((unit.GetFlags() & kAiObjUnit) && manager && unit.mapBlock) {
        const std::vector<std::uint16_t> ids = manager->BlockAreas(unit.mapBlock);
        for (std::uint16_t id : ids) {
            const TAiArea* area = manager->GetArea(id);
            if (!area || !area->aiRecords[ai.Player])
                continue;
            std::uint32_t present = 0;
            for (int k = 0; k < kAiSlots - 1; ++k)
                if (hostile & (1u << k))
                    present += area->present[k].Count(kAiMaskAll);
            // The first area with hostile strength settles the matter: all areas of the unit's
            // block that hold a record for this player are searched, and the outer loop ends. A
            // target found this way may lie beyond the unit's attack range.
            if (present != 0) {
                for (std::uint16_t other : ids) {
                    const TAiArea* a = manager->GetArea(other);
                    if (!a || !a->aiRecords[ai.Player])
                        continue;
                    // Widens the area to whole map blocks. If a block had 16 cells, columns 20 to
                    // 40 would become 16 to 47; the far edge is cut at the map's last cell.
                    const TShortRect blocks{
                        static_cast<std::int16_t>(a->rect.x1 / kMapBlockCells * kMapBlockCells),
                        static_cast<std::int16_t>(a->rect.y1 / kMapBlockCells * kMapBlockCells),
                        static_cast<std::int16_t>(std::min<std::int32_t>(
                            GetMapSize() - 1, (a->rect.x2 / kMapBlockCells + 1) * kMapBlockCells - 1)),
                        static_cast<std::int16_t>(std::min<std::int32_t>(
                            GetMapSize() - 1, (a->rect.y2 / kMapBlockCells + 1) * kMapBlockCells - 1))};
                    CWVisualObject* found =
                        SelectBestInRectByBlocks(blocks, SelectBetterTarget, Param(&unit), 0, hostile);
                    // The same object may turn up again through a second area, and the comparison
                    // of pointers saves ranking it against itself.
                    if (found && (found == best || PickBetterTarget(best, found, unit)))
                        best = found;
                }
                searched = true;
                break;
            }
            // This area holds no hostile strength and covers the whole attack square, so there is
            // nothing to find and the search is saved.
            if (square.left >= area->rect.x1 && square.right <= area->rect.x2 &&
                square.top >= area->rect.y1 && square.bottom <= area->rect.y2) {
                searched = true;
                break;
            }
        }
    }
    // The areas gave no answer for the whole square, so the square itself is searched.
    if (!searched)
        best = SelectBestInRectByBlocks(square, SelectBetterTarget, Param(&unit), 0, hostile);
    ai.Fold(best ? best->GetHandle() : 0xFFFFFFFFu);
    return best;
}

// ---- Walls in the way ----

namespace {

// Wider than the marking radius, so that a mark left by another unit a few cells away is noticed
// before a new one is set.
constexpr std::int32_t kWallLookRadius = 6;
constexpr std::int32_t kWallMarkRadius = 3;
constexpr std::uint32_t kNearGoalSteps = 8;

struct TWallScan {
    std::uint8_t kingdom = 0;
    std::vector<TObjectHandle> pieces;
};

int CollectHostileWalls(CWVisualObject* candidate, int*, std::uintptr_t param) {
    auto* scan = reinterpret_cast<TWallScan*>(param);
    if (candidate && (candidate->GetFlags() & kAiObjNotCivil) && IsHostileObject(scan->kingdom, candidate))
        scan->pieces.push_back(candidate->GetHandle());
    return 0;
}

// Returns handles, not pointers, so the caller looks each piece up again before touching it.
std::vector<TObjectHandle> HostileWallsAround(std::uint8_t kingdom, std::int32_t x, std::int32_t y,
                                              std::int32_t radius) {
    TWallScan scan;
    scan.kingdom = kingdom;
    FindObjectInRectByBlocks(ClampedSquare(x, y, radius), CollectHostileWalls, Param(&scan), 0,
                             GetKingdomMask(kingdom, kDiploEnemy));
    return scan.pieces;
}

} // namespace

bool IsMarkedBlockingWall(const CWVisualObject& piece) {
    // Any holder link on such a piece counts as the mark, not just a link to the piece itself.
    return (piece.GetFlags() & kAiObjNotCivil) && piece.holderHandle != 0;
}

// Returns 1 only when the path reaches its goal in fewer than kNearGoalSteps steps. Every other
// exit gives 0, including the one after walls were marked, so the result does not tell whether a
// mark was set.
std::uint32_t MarkBlockingWalls(CWVisualObject& unit, const TPathRequest& request, bool found) {
    bool reachesGoal = false;
    if (found) {
        const TUnitMove* last = request.moves;
        while (last && last->next)
            last = last->next;
        TPathNode end;
        // A path without moves ends where it began, so the start is tested against the goal.
        end.x = last ? last->x : request.startX;
        end.y = last ? last->y : request.startY;
        // The goal test takes a request it may write to, so it gets a copy and the caller's
        // request stays as it was.
        TPathRequest asked = request;
        reachesGoal = request.goal && request.goal(&asked, &end) != 0;
        if (reachesGoal && request.stepCount < kNearGoalSteps)
            return 1;
    }
    // A path that stops short of the goal is worth a look whatever its
    // length; one that reaches it only when it is a detour of twice the way.
    const std::int32_t dx = (request.goalX0 + request.goalX1) / 2 - request.startX;
    const std::int32_t dy = (request.goalY0 + request.goalY1) / 2 - request.startY;
    const auto distance = static_cast<std::int32_t>(IntegerSquareRoot(std::uint32_t(dx * dx + dy * dy)));
    // Only goals 2 to 63 cells away are looked at, and only paths searched with the plain ground
    // cost; a goal 12 columns and 5 rows off is 13 away.
    if (distance < 2 || distance > 63 || request.cost != GroundStepCost)
        return 0;
    const bool detour = found && reachesGoal;
    // At a distance of 13, a path of 25 steps is still accepted and one of 26 counts as a detour.
    if (detour && std::uint32_t(2 * distance) > request.stepCount)
        return 0;
    if (!found)
        return 0;
    // Only wall and gate pieces take the mark: while the world holds none,
    // no piece can lie on the way and the second search would mark nothing.
    if (CWWallSegment::CountExisting() == 0)
        return 0;

    TPathRequest through;
    through.startX = request.startX;
    through.startY = request.startY;
    through.width = request.width;
    through.height = request.height;
    through.goal = request.goal;
    // The same search is repeated with a cost that also deals with gate cells, to learn where the
    // way would lead if the wall were open.
    through.cost = GroundGateStepCost;
    through.goalX0 = request.goalX0;
    through.goalY0 = request.goalY0;
    through.goalX1 = request.goalX1;
    through.goalY1 = request.goalY1;
    through.radius = IntegerSquareRoot(request.radius); // the search squared it
    through.flags = request.flags;
    if (!FindPath(through)) {
        // The move list is released on failure too, since the search may have left a partial one.
        FreeMoveList(through.moves);
        return 0;
    }
    // For a detour, the way through must save at least about a third: 20 steps count as 30 and
    // beat a path of 40, but not one of 30. A path that stopped short of its goal needs no such
    // comparison.
    bool shorter = !detour || through.stepCount * 3 / 2 < request.stepCount;
    const TUnitMove* wall = nullptr;
    for (const TUnitMove* move = through.moves; move && shorter; move = move->next) {
        const TMapCell* cell = GetMapCell(move->x, move->y);
        if (cell && (cell->word & kCellGateBits)) {
            wall = move;
            break;
        }
    }
    // The position is copied out before the list is freed, because wall points into that list.
    const std::int32_t wx = wall ? wall->x : 0;
    const std::int32_t wy = wall ? wall->y : 0;
    FreeMoveList(through.moves);
    if (!wall)
        return 0;

    // One mark around a wall is enough: a piece marked already means that
    // another unit is on it.
    bool seen = false;
    for (TObjectHandle h : HostileWallsAround(unit.kingdom, wx, wy, kWallLookRadius)) {
        const CWVisualObject* piece = GetObjectByHandle(h);
        if (!piece)
            continue;
        if (IsMarkedBlockingWall(*piece))
            return 0;
        seen = true;
    }
    // No hostile piece stands near the crossing, so there is nothing to mark.
    if (!seen)
        return 0;
    // The mark is the piece's link to a holder, set to the piece itself: no
    // holder that would put it outside or be told of it.
    for (TObjectHandle h : HostileWallsAround(unit.kingdom, wx, wy, kWallMarkRadius))
        if (CWVisualObject* piece = GetObjectByHandle(h))
            piece->holderHandle = piece->GetHandle();
    return 0;
}

// ---- Flight ----

std::uint32_t SetUnitMoveProgram(CWVisualObject& unit, std::int16_t x, std::int16_t y, std::uint32_t distance,
                                 std::uint32_t ms) {
    if (!CommandableByOwnKingdom(unit))
        return 0;
    // A unit already in flight keeps nothing, otherwise the flight itself would become the program
    // it returns to.
    const bool running = unit.program && unit.program->Kind() == kProgRunaway;
    if (!running && !HasUnitAi(unit))
        KeepProgramForLater(unit);
    // Raised to the flight's own priority so that the running program cannot outrank the flight.
    if (unit.program)
        unit.program->SetPriority(kFlightPriority);
    const TProgramCmd* cmd = RunningCommand(unit);
    // An idle command that carries a handle belongs to a unit with a target, and that target is
    // dropped before it runs.
    if (cmd && cmd->Id() == kCmdIdle && cmd->Handle() != 0)
        if (CWUnit* u = AsUnit(&unit))
            u->ClearTarget();
    TProgram* flight =
        MakeRunawayProgram(unit.tileX, unit.tileY, x, y, static_cast<std::int16_t>(distance), ms);
    flight->SetPriority(kFlightPriority);
    unit.SetProgram(flight, kFlightPriority);
    return 1;
}

// ---- Idle step ----

std::uint32_t RunUnitSubAi(PlayerAi& ai, CWVisualObject& unit) {
    // Checked before the kind, so that a peon or priest inside a holder also gets only the step
    // that lets it out.
    if (unit.GetFlags() & kObjInsideHolder)
        return HolderStep(unit);
    const std::uint16_t kind = unit.GetClassId();
    if (kind == kAiKindPeon)
        return PeonStep(ai, unit);
    if (kind == kAiKindFishingBoat)
        return BoatStep(ai, unit);
    if (kind == kKindPriest)
        return PriestStep(ai, unit);
    // A transport ship waits for its passengers where it lies: the general
    // steps would send it towards the land blocks of its kingdom's strength,
    // where it never arrives, and a ship on that move is refused for every
    // crossing.
    if (IsTransportShipKind(kind))
        return 0;
    // The kinds with their own routines have returned by now, so the rest of this range shares the
    // general steps.
    if (kind >= 2 && kind <= 135)
        return GeneralStep(ai, unit);
    return 0;
}

// ---- Spells ----

bool CanCastSpell(CWVisualObject& caster, int spell, CWVisualObject** item) {
    // A charged book is enough on its own: neither manna, learning nor the requirements below are
    // asked. The item is written only in this case, so an untouched null tells the caller to cast
    // from the caster's own manna.
    if (CWVisualObject* book = ReadyBook(caster, spell)) {
        if (item)
            *item = book;
        return true;
    }
    if (caster.GetMaxManna() == 0)
        return false;
    CWUnit* unit = AsUnit(&caster);
    // A learned spell skips the checks on the caster's kind and on the required class, but not the
    // one on manna at the end.
    if (!unit || !unit->HasLearnedSpell(spell)) {
        const std::uint16_t kind = caster.GetClassId();
        if (kind == kKindPriest) {
            // An unlearned spell is open to a priest only if it is healing, blessing or, for race
            // 3, raising experience. A mage has no such list and is held back only by the
            // requirement below.
            if (spell != kHealSpell && spell != kBlessSpell && !(spell == kRaiseExpSpell && caster.race == 3))
                return false;
        } else if (kind != kAiKindMage) {
            return false;
        }
        if (!GetAllEnabled()) {
            const std::uint16_t required = GetSpellClass(spell);
            // A value of 0 means that the spell needs no enabled class.
            if (required != 0) {
                const TObjectDef* def = FindObjectDef(required, caster.kingdom);
                if (!def || !IsEnabled(def, caster.race))
                    return false;
            }
        }
    }
    return caster.GetManna() >= GetSpellManaCost(spell, &caster);
}

bool DangerAround(CWVisualObject& caster, std::int16_t x, std::int16_t y, std::int32_t radius,
                  EDangerFilter filter) {
    TDangerScan scan;
    scan.caster = &caster;
    scan.filter = filter;
    FindObjectInRectByBlocks(ClampedSquare(x, y, radius), DangerFilter, Param(&scan), 0, kAllBlocks);
    // A single hostile object never justifies an area spell, however strong it is.
    if (scan.hostile.Count(kAiMaskAll) < 2)
        return false;
    const std::uint32_t hostile = scan.hostile.Sum(kAiMaskAll);
    const std::uint32_t friendly = scan.friendly.Sum(kAiMaskAll);
    if (AiCastingSwitch())
        return hostile >= friendly;
    // With hostile strength 30 against friendly 16, the normal rule refuses because 30 is below
    // 32, while the switched rule above accepts. Without the switch, less than 20 hostile strength
    // is never enough.
    return hostile >= 20 && hostile >= 2 * friendly;
}

// The drops of a fire rain land up to two cells from its aim and burn
// everything within two cells of where they land.
constexpr std::int32_t kFireRainReach = 4;

int OwnObjectFilter(CWVisualObject* object, int*, std::uintptr_t param) {
    const auto* caster = reinterpret_cast<const CWVisualObject*>(param);
    if (!object || !(object->GetFlags() & (kAiObjUnit | kAiObjBuilding)) ||
        (object->GetFlags() & kAiObjDead) || object->kingdom == 0)
        return 0;
    // The caster is named explicitly, so it counts as its own side whatever the hostility test
    // says of it. Returning 1 makes the search report this object.
    return object == caster || !IsHostileObject(caster->kingdom, object) ? 1 : 0;
}

// Whether a fire rain aimed at (x, y) would fall on the caster itself or on
// anything of its own side: the rain burns friend and foe alike.
bool OwnSideInRainReach(CWVisualObject& caster, std::int16_t x, std::int16_t y) {
    return FindObjectInRectByBlocks(ClampedSquare(x, y, kFireRainReach), OwnObjectFilter, Param(&caster), 0,
                                    kAllBlocks) != nullptr;
}

TProgram* ChooseSpell(CWVisualObject& caster, CWVisualObject& target) {
    // A target with 10 health or less is not worth the manna, and neither is a dummy. Null means
    // that no spell fits.
    if (target.health <= 10 || target.GetClassId() == kAiKindDummy)
        return nullptr;
    bool dangerous = false;
    // A target is dangerous when it attacks the caster itself or another mage of the caster's
    // kingdom. That lifts the health threshold for the single-target spells further down.
    if (target.program && target.program->Kind() == kProgAttack) {
        CWVisualObject* aimed = ProgramTargetOf(target);
        dangerous = aimed == &caster ||
                    (aimed && aimed->GetClassId() == kAiKindMage && aimed->kingdom == caster.kingdom);
    }
    const TObjectHandle handle = target.GetHandle();
    CWVisualObject* book = nullptr;
    const std::uint16_t kind = target.GetClassId();
    // These ships are tried with the whirlpool first, aimed at a cell without a target handle. If
    // it cannot be cast, the ship goes on to the other spells like any target.
    if (kind == kAiKindGalleon || kind == kAiKindHulk || kind == kAiKindXebec) {
        if (CanCastSpell(caster, kWhirlpoolSpell, &book))
            return CastProgram(caster, kWhirlpoolSpell, target.tileX, target.tileY, 0, book);
        book = nullptr;
    }
    // The middle of the footprint: a target at x = 10 that is 3 cells wide is aimed at 11.
    const auto cx = static_cast<std::int16_t>(target.tileX + target.width / 2);
    const auto cy = static_cast<std::int16_t>(target.tileY + target.length / 2);
    // Never on its own side: a cleric that rained fire on the enemies at
    // its keep burnt down the keep, the houses and its own soldiers with
    // them.
    if (CanCastSpell(caster, kFireRainSpell, &book) &&
        DangerAround(caster, cx, cy, kDangerRadius, EDangerFilter::Movement) &&
        !OwnSideInRainReach(caster, cx, cy))
        return CastProgram(caster, kFireRainSpell, cx, cy, 0, book);
    book = nullptr;
    if (CanCastSpell(caster, kFreezeSpell, &book) &&
        DangerAround(caster, cx, cy, kDangerRadius, EDangerFilter::Freeze))
        return CastProgram(caster, kFreezeSpell, cx, cy, 0, book);
    // Tried in this order, so flame bolt is used only if lightning cannot be cast.
    for (int spell : {static_cast<int>(kLightningSpell), static_cast<int>(kFlameBoltSpell)}) {
        book = nullptr;
        // Against a harmless target the spell needs at least 100 health to be worth it; a
        // dangerous one is struck at any health above 10.
        if (CanCastSpell(caster, spell, &book) && (dangerous || target.health > 99))
            return CastProgram(caster, spell, cx, cy, handle, book);
    }
    return nullptr;
}

bool IsWorthASpell(CWVisualObject& caster, CWVisualObject& target) {
    // Only units qualify, and the caster must hold at least 60 manna of its own; a charged book
    // does not count here.
    if (!(target.GetFlags() & kAiObjUnit) || caster.GetManna() <= 59)
        return false;
    if (target.GetClassId() == kAiKindMage || target.health > 99)
        return true;
    // A weaker target still qualifies if it has manna, since it may cast spells itself.
    return target.GetMaxManna() != 0;
}

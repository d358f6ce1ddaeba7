/*
 * Yes-or-no callbacks for object searches, which keep no state of their own between calls. A
 * filter judges one object against a parameter that carries flag bits, a class id, a kingdom
 * number or a pointer. A selector gets the best object so far and a candidate, and answers
 * non-zero when the candidate should take over. Most selectors first turn away unsuitable
 * candidates, then leave the choice to a shared distance test, so the best object travels through
 * the arguments and ties depend on the visiting order. Game state is read through the object
 * itself and the building, unit, view, AI and land services.
 */
#include "game/objects/world/ObjectFilters.h"

#include "engine/graphics/DrawDef.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameUtilities.h"

#include <initializer_list>

// The whole parameter is compared with kAnyResource before it is cut to its low byte. A parameter
// of 255 has the same low byte as the wildcard but still matches only items of kind 255.
int FilterResItem(CWVisualObject* object, int*, std::uintptr_t param) {
    if (!object || object->GetClassId() != kClassResItem)
        return 0;
    return param == kAnyResource ||
           GetBuildingServices().GetResourceItemKind(*object) == static_cast<std::uint8_t>(param & 0xFF);
}

namespace {

constexpr std::uint32_t kFlagNotTargetable = 0x400000;
constexpr std::uint32_t kFlagUnderConstruction = 0x800; // must have progress
// The same bit as kFlagField under a second name: the repair selector turns away what the site
// selector asks for, so the two values must change together.
constexpr std::uint32_t kFlagNoRepair = 0x40000;        // fields
constexpr std::uint32_t kFlagField = 0x40000;
// A looker with one of these takes any field, whoever plays its kingdom.
constexpr std::uint32_t kFlagAnyField = 0x18000000;
// Inclusive: a field exactly 20 cells away is still taken, one at 21 is not.
constexpr std::int32_t kFieldReach = 20;
constexpr std::uint32_t kFlagNotTargetableOrDying = kFlagNotTargetable | kObjDying;
constexpr std::uint32_t kFlagNotAttackedBuilding = kObjNoCompletion | kObjDying;
constexpr std::uint8_t kResourceForCows = 2;
// Exclusive bound: level 10 passes, level 11 does not.
constexpr std::uint16_t kMaxLowLevel = 11;
constexpr std::int32_t kCathedralReach = 20;
constexpr std::uint8_t kRaceThree = 3;
// Spell effects that keep a cow from being milked.
constexpr std::uint32_t kCowBlockingSpells = 0x40 | 0x4000;

// One shared bit is enough. With a combined mask such as kFlagNotTargetableOrDying the answer is
// true when either flag is set, which suits rejections; a test that needs both bits must compare
// the masked value instead.
bool Has(const CWVisualObject* object, std::uint32_t flags) {
    return (object->GetFlags() & flags) != 0;
}

// The query answers non-zero for things that are not living, hence the inverted test.
bool IsLiving(CWVisualObject* object) {
    return object->Query(kQueryNotLiving, 0) == 0;
}

bool IsMagical(CWVisualObject* object) {
    return object->Query(kQueryMagical, 0) != 0;
}

bool IsOneOf(std::uint16_t classId, std::initializer_list<std::uint16_t> classes) {
    for (std::uint16_t c : classes)
        if (c == classId)
            return true;
    return false;
}

// Fishing boats count as ships here, while the trade filter lists its three ship classes itself
// and leaves them out.
bool IsShipClass(std::uint16_t classId) {
    return IsOneOf(classId, {kClassGalleon, kClassHulk, kClassXebec, kClassFishingBoat});
}

// Valid only for callbacks whose parameter is an object pointer. Others receive a kingdom number,
// flag bits or a TObjectMatch in the same argument, and casting those would give a pointer to
// nothing. A zero parameter becomes null, which callers test before use.
CWVisualObject* Looker(std::uintptr_t param) {
    return reinterpret_cast<CWVisualObject*>(param);
}

// Accept when there is no best yet, or when the candidate is strictly
// nearer to (x, y) than the best.
int Nearer(const CWVisualObject* best, const CWVisualObject& candidate, std::int32_t x, std::int32_t y) {
    // The null test must come first, since the second half dereferences best. With best at
    // distance 5, a candidate at 5 gives 0 and one at 4 gives 1.
    return !best || DistanceToObject(x, y, candidate) < DistanceToObject(x, y, *best);
}

// Measures from the looker's tile, not from its centre as FilterCathedralNear does.
int NearerToLooker(const CWVisualObject* best, const CWVisualObject& candidate,
                   const CWVisualObject& looker) {
    return Nearer(best, candidate, looker.tileX, looker.tileY);
}

bool IsFinished(const CWVisualObject& building) {
    return GetBuildingServices().IsBuildingComplete(building);
}

// The kind of the program the object runs, or -1 when it runs none.
std::int32_t ProgramKind(const CWVisualObject& object) {
    return object.program ? object.program->Kind() : -1;
}

bool CanStandOn(CWVisualObject& looker, const CWVisualObject& object) {
    return looker.CanStandAt(TShortPoint{object.tileX, object.tileY});
}

// Copies the four edges unchanged into the rectangle type that the land analysis takes.
TLandRect SurroundRect(const CWVisualObject& object) {
    TShortRect rect;
    object.GetSurroundRect(rect);
    return TLandRect{rect.left, rect.top, rect.right, rect.bottom};
}

// Whether the one that looks may reach the candidate over land: the land
// analysis connects their surrounding rectangles. Without an analysis (a game
// without computer players) nothing is known against it, so it counts as
// reachable and the path search decides.
bool IsLandConnected(const CWVisualObject& looker, const CWVisualObject& candidate) {
    CLandAnalysis* land = GetLandAnalysis();
    return !land || land->AreRectsConnected(SurroundRect(looker), SurroundRect(candidate)) != 0;
}

// Shared body of the three depot selectors. A castle serves for every depot class, so the nearer
// of castle and special depot wins. The null tests lead because the later conditions dereference
// both objects, and the land test comes last, so it is asked only for finished depots that passed
// the rest.
int SelectNearestDepot(CWVisualObject* best, CWVisualObject* candidate, std::uintptr_t param,
                       std::uint16_t depotClass) {
    const CWVisualObject* looker = Looker(param);
    // The looker's kingdom is the first argument here, whereas the ally selectors put the
    // candidate's first. Keep the order when copying the test, because the relation is asked from
    // one side.
    if (!candidate || !looker || !TestDiplomacy(looker->kingdom, candidate->kingdom, kDiploSharedResources) ||
        !IsOneOf(candidate->GetClassId(), {kClassCastle, depotClass}) || !IsFinished(*candidate) ||
        !IsLandConnected(*looker, *candidate))
        return 0;
    return NearerToLooker(best, *candidate, *looker);
}

} // namespace

// ---- Filters ----

int FilterFlagsAny(CWVisualObject* object, int*, std::uintptr_t param) {
    // A parameter of 0 shares no bit with anything, so it accepts nothing.
    return object && Has(object, static_cast<std::uint32_t>(param));
}

int FilterFlagsAnyNoBit22(CWVisualObject* object, int*, std::uintptr_t param) {
    return object && Has(object, static_cast<std::uint32_t>(param)) && !Has(object, kFlagNotTargetable);
}

// With flags 0x6 and a mask of 0x5 the common part is 0x4, so this filter rejects what
// FilterFlagsAny accepts. A mask of 0 accepts every non-null object.
int FilterFlagsAll(CWVisualObject* object, int*, std::uintptr_t param) {
    const auto mask = static_cast<std::uint32_t>(param);
    return object && (object->GetFlags() & mask) == mask;
}

int FilterKingdomCastle(CWVisualObject* object, int*, std::uintptr_t param) {
    return object && Has(object, kObjBuilding) && object->GetClassId() == kClassCastle &&
           object->kingdom == static_cast<std::uint8_t>(param & 0xFF);
}

int FilterFlagsAnyNoQuery10009(CWVisualObject* object, int*, std::uintptr_t param) {
    return object && Has(object, static_cast<std::uint32_t>(param)) && IsLiving(object);
}

int FilterLowExpUnit(CWVisualObject* object, int*, std::uintptr_t) {
    return object && Has(object, kObjUnit) && object->level < kMaxLowLevel;
}

int FilterByClassId(CWVisualObject* object, int*, std::uintptr_t param) {
    // The parameter is cut to 16 bits before the comparison, so higher bits are ignored.
    return object && !Has(object, kObjDying) && object->GetClassId() == static_cast<std::uint16_t>(param);
}

int FilterForeignMarkKingdom(CWVisualObject* object, int*, std::uintptr_t param) {
    if (!object)
        return 0;
    // A master of 0 means there is none to judge, and a master equal to the object's own kingdom
    // is no disguise. Only then is the kingdom in the low byte of the parameter asked about the
    // master, not about the kingdom the object shows.
    const std::uint8_t master = object->GetSpyMasterKingdom();
    return master != 0 && master != object->kingdom &&
           TestDiplomacy(static_cast<std::uint8_t>(param & 0xFF), master, kDiploAlly) == 0;
}

int FilterFlagsAllSlot48(CWVisualObject* object, int* stop, std::uintptr_t param) {
    // FilterFlagsAll also rejects null, so it has to stay on the left of the call through object.
    return FilterFlagsAll(object, stop, param) && object->CanBeImpersonated() != 0;
}

int FilterCathedralNear(CWVisualObject* object, int*, std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    if (!object || !looker || object->GetClassId() != kClassCathedral)
        return 0;
    // Measured from centre to centre, with a distance of exactly 20 still accepted.
    const TShortPoint centre = GetObjectCentre(*looker);
    return DistanceToObject(centre.x, centre.y, *object) <= kCathedralReach;
}

// The cheap flag test comes first, so the selection is walked only for objects that pass it. With
// no selection list, or an empty one, nothing is accepted.
int FilterFlagsAllAttackableBySelection(CWVisualObject* object, int* stop, std::uintptr_t param) {
    if (!FilterFlagsAll(object, stop, param))
        return 0;
    const ObjList* selection = GetViewServices().GetSelectionList();
    if (!selection)
        return 0;
    ObjList::TNode* it = nullptr;
    // The loop ends when the node runs out, not when a member is null; a null member is skipped
    // and the walk goes on. One member able to attack is enough.
    for (CWVisualObject* member = selection->First(it); it; member = selection->Next(it))
        if (member && member->CanAttack(object, 1))
            return 1;
    return 0;
}

int FilterShip(CWVisualObject* object, int*, std::uintptr_t) {
    return object && Has(object, kObjSelectable) && IsShipClass(object->GetClassId());
}

int FilterFlag2NoQuery10009And10012(CWVisualObject* object, int*, std::uintptr_t) {
    // Here the dying flag is demanded, while most other callbacks use it to reject.
    return object && Has(object, kObjDying) && IsLiving(object) && !IsMagical(object);
}

int FilterRace3Units(CWVisualObject* object, int*, std::uintptr_t) {
    return object && !Has(object, kObjDying) && object->race == kRaceThree &&
           IsOneOf(object->GetClassId(), {kClassPeon, kClassNinja, kClassMonk, kClassPriest});
}

int FilterNavalUnitReady(CWVisualObject* object, int*, std::uintptr_t) {
    // Both bits must be set, so the masked value is compared with the full mask; Has would let
    // through an object with just one of them.
    if (!object || (object->GetFlags() & (kObjUnit | kObjSelectable)) != (kObjUnit | kObjSelectable) ||
        !IsLiving(object))
        return 0;
    return !IsMagical(object) || object->GetClassId() == kClassMage;
}

int FilterQuery10019NotEnemy(CWVisualObject* object, int*, std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    // A zero answer to one of the trade queries means the route is incomplete, and the object is
    // dropped before its program or its kingdom is looked at.
    if (!object || !looker || object->Query(kQueryTradeCapacity, 0) == 0 || Has(object, kObjDying) ||
        object->Query(kQueryTradeSourceMarket, 0) == 0 || object->Query(kQueryTradeDestMarket, 0) == 0 ||
        object->Query(kQueryTradeAmount, 0) == 0)
        return 0;
    // Only these classes have their program checked. A ship without a program gives -1 and passes,
    // as does one that trades; a ship running anything else is refused. Other traders pass
    // whatever they run.
    if (IsOneOf(object->GetClassId(), {kClassGalleon, kClassHulk, kClassXebec})) {
        const std::int32_t kind = ProgramKind(*object);
        if (kind != -1 && kind != kProgTrade)
            return 0;
    }
    return TestDiplomacy(looker->kingdom, object->kingdom, kDiploEnemy) == 0;
}

int FilterHostileUnit(CWVisualObject* object, int*, std::uintptr_t param) {
    // The parameter is a kingdom number here, not an object pointer as in
    // SelectNearestHostileUnit.
    return object && Has(object, kObjUnit) && !Has(object, kFlagNotTargetable) && IsLiving(object) &&
           IsHostileObject(static_cast<std::uint32_t>(param & 0xFF), object);
}

// ---- Selectors ----

int SelectNearestOtherUnit(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    // The looker is excluded explicitly, since it would otherwise win its own search at distance
    // zero.
    if (!candidate || !looker || !Has(candidate, kObjUnit) || candidate == looker)
        return 0;
    return NearerToLooker(best, *candidate, *looker);
}

int SelectNearestDamagedAllyUnit(CWVisualObject* best, CWVisualObject* candidate, int*,
                                 std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    // Unlike the repair selector, this one wants living units, so damaged machines and buildings
    // are left to that search.
    if (!candidate || !looker || !Has(candidate, kObjUnit) || Has(candidate, kObjDying) ||
        !candidate->IsDamaged() || !IsLiving(candidate) ||
        !TestDiplomacy(candidate->kingdom, looker->kingdom, kDiploAlly))
        return 0;
    return NearerToLooker(best, *candidate, *looker);
}

int SelectNearestLowerExpRace3Ally(CWVisualObject* best, CWVisualObject* candidate, int*,
                                   std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    // Levels are compared strictly, so a candidate of the looker's own level is refused: a level 5
    // looker accepts level 4 but not 5.
    if (!candidate || !looker || !Has(candidate, kObjUnit) || Has(candidate, kObjDying) ||
        candidate->race != kRaceThree ||
        !IsOneOf(candidate->GetClassId(), {kClassPeon, kClassNinja, kClassMonk, kClassPriest}) ||
        candidate->level >= looker->level || !IsLiving(candidate) ||
        !TestDiplomacy(candidate->kingdom, looker->kingdom, kDiploAlly))
        return 0;
    return NearerToLooker(best, *candidate, *looker);
}

int SelectNearestUnfinishedSharedBuilding(CWVisualObject* best, CWVisualObject* candidate, int*,
                                          std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    if (!candidate || !looker || !Has(candidate, kObjBuilding) || IsFinished(*candidate) ||
        Has(candidate, kObjDying) || !TestDiplomacy(candidate->kingdom, looker->kingdom, kDiploSharedUnits))
        return 0;
    // Distance is settled before progress is asked, so the service is consulted only for a
    // candidate that would win.
    if (!NearerToLooker(best, *candidate, *looker))
        return 0;
    // A building flagged 0x800 with progress 0 is refused even when it is the nearest, and the
    // previous best stays. Without the flag, progress does not matter.
    return !Has(candidate, kFlagUnderConstruction) || GetBuildingServices().GetBuildProgress(*candidate) != 0;
}

int SelectNearestDamagedAllyQuery10010(CWVisualObject* best, CWVisualObject* candidate, int*,
                                       std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    if (!candidate || !looker || candidate->Query(kQueryRepairable, 0) == 0 || Has(candidate, kObjDying) ||
        !candidate->IsDamaged() || Has(candidate, kFlagNoRepair) ||
        !TestDiplomacy(candidate->kingdom, looker->kingdom, kDiploAlly))
        return 0;
    // A ship away from the coast is dropped before distances are compared, so it cannot displace a
    // best that can be repaired.
    if (IsShipClass(candidate->GetClassId()) && !GetUnitServices().IsNearCoast(*candidate, 1))
        return 0;
    if (!NearerToLooker(best, *candidate, *looker))
        return 0;
    return !Has(candidate, kFlagUnderConstruction) || GetBuildingServices().GetBuildProgress(*candidate) != 0;
}

int SelectNearestFullCow(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    // Full means manna at or above the maximum: 9 of 10 is refused, 10 of 10 accepted. One of the
    // blocking spell bits is enough to rule the cow out.
    if (!candidate || !looker || candidate->GetClassId() != kClassCow ||
        Has(candidate, kFlagNotTargetable | kObjDying) || (candidate->spellEffects & kCowBlockingSpells) ||
        candidate->GetManna() < candidate->GetMaxManna() ||
        !TestDiplomacy(candidate->kingdom, looker->kingdom, kDiploAlly))
        return 0;
    return NearerToLooker(best, *candidate, *looker);
}

// The parameter is a TObjectMatch record, not a looker, so distances run from the cell in the
// record. Each criterion left at its default value is skipped.
int SelectNearestMatching(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    const auto* match = reinterpret_cast<const TObjectMatch*>(param);
    if (!candidate || !match)
        return 0;
    if (match->race != 255 && match->race != candidate->race)
        return 0;
    // One common bit satisfies the flags criterion, as in FilterFlagsAny; the candidate need not
    // hold them all.
    if (match->flags != 0 && !Has(candidate, match->flags))
        return 0;
    if (match->classId != 0 && match->classId != candidate->GetClassId())
        return 0;
    // Applies to buildings only, so units still pass when finishedOnly is set.
    if (match->finishedOnly && Has(candidate, kObjBuilding) && !IsFinished(*candidate))
        return 0;
    return Nearer(best, *candidate, match->x, match->y);
}

int SelectResItemNearest(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    CWVisualObject* looker = Looker(param);
    if (!candidate || !looker || candidate->GetClassId() != kClassResItem)
        return 0;
    if (ProgramKind(*looker) == kProgTendCows &&
        GetBuildingServices().GetResourceItemKind(*candidate) != kResourceForCows)
        return 0;
    // Must precede the standing tests below, which dereference best.
    if (!best)
        return 1;
    const bool standsOnBest = CanStandOn(*looker, *best);
    const bool standsOnCandidate = CanStandOn(*looker, *candidate);
    // When just one of the two cells can be stood on, it wins whatever the distance: a candidate 9
    // cells away on an open cell beats a best 2 cells away on a blocked one. Distance decides only
    // when both answers agree.
    if (standsOnBest != standsOnCandidate)
        return standsOnCandidate;
    return NearerToLooker(best, *candidate, *looker);
}

int SelectNearestBusyAllyPeon(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    if (!candidate || !looker || candidate == looker || Has(candidate, kFlagNotTargetableOrDying) ||
        candidate->GetClassId() != kClassPeon ||
        !TestDiplomacy(looker->kingdom, candidate->kingdom, kDiploSharedUnits))
        return 0;
    const std::int32_t kind = ProgramKind(*candidate);
    // The test for -1 must come before the cast, which would turn it into 65535 and compare it as
    // if it were a program kind.
    if (kind == -1 || !IsOneOf(static_cast<std::uint16_t>(kind),
                               {kProgChop, kProgMine, kProgCapture, kProgBuild, kProgRepair,
                                kProgGatherResourceItems, kProgTendCows, kProgMoveRepair}))
        return 0;
    return NearerToLooker(best, *candidate, *looker);
}

int SelectNearestUnclaimedSite(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    const CWVisualObject* looker = Looker(param);
    TFieldClaim claim;
    // GetFieldClaim fills the claim that the handle lookup then reads, so their order matters. A
    // worker handle that still leads to an object means the field is taken.
    if (!candidate || !looker || !Has(candidate, kFlagField) ||
        !GetBuildingServices().GetFieldClaim(*candidate, claim) || GetObjectByHandle(claim.worker))
        return 0;
    // The owner test binds only kingdoms with a computer player, and a looker with one of the
    // kFlagAnyField bits is exempt even there.
    if (!Has(looker, kFlagAnyField) && GetAiServices().HasComputerPlayer(looker->kingdom) &&
        claim.owner != looker->kingdom)
        return 0;
    if (DistanceToObject(looker->tileX, looker->tileY, *candidate) > kFieldReach)
        return 0;
    TFieldClaim bestClaim;
    // The best's claim is read only after it was fetched successfully. A candidate wins at once
    // when there is no best, when the best has no claim, or when its own priority number is lower,
    // say 1 against 2, even if it lies farther away.
    if (!best || !GetBuildingServices().GetFieldClaim(*best, bestClaim) ||
        claim.priority < bestClaim.priority)
        return 1;
    return NearerToLooker(best, *candidate, *looker);
}

// The only selector that hands the stop pointer on; the others ignore it.
int SelectBetterTarget(CWVisualObject* best, CWVisualObject* candidate, int* stop, std::uintptr_t param) {
    return GetAiServices().PickBetterTarget(best, candidate, stop, param);
}

int SelectNearestHostileBuilding(CWVisualObject* best, CWVisualObject* candidate, int*,
                                 std::uintptr_t param) {
    CWVisualObject* looker = Looker(param);
    // The null tests guard the calls through looker and candidate, and the flag and class tests
    // spare the attack and hostility checks for buildings that are ruled out anyway.
    if (!candidate || !looker || Has(candidate, kFlagNotAttackedBuilding) ||
        IsOneOf(candidate->GetClassId(), {kClassBridge, kClassGateStone, kClassGateWood}) ||
        Has(candidate, kObjNoPlacementCheck) || !looker->CanAttack(candidate, 1) ||
        !IsHostileObject(looker->kingdom, candidate) || !Has(candidate, kObjBuilding))
        return 0;
    return NearerToLooker(best, *candidate, *looker);
}

int SelectNearestHostileUnit(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    CWVisualObject* looker = Looker(param);
    // The looker's own CanAttack and its kingdom's hostility must both agree; being an enemy is
    // not enough if the looker cannot attack the unit.
    if (!candidate || !looker || Has(candidate, kFlagNotTargetableOrDying) ||
        !looker->CanAttack(candidate, 1) || !IsHostileObject(looker->kingdom, candidate) ||
        !Has(candidate, kObjUnit))
        return 0;
    return NearerToLooker(best, *candidate, *looker);
}

// The three depot selectors differ only in the class accepted beside the castle. They exist as
// separate functions because the parameter already carries the looker, leaving no room for the
// class.
int SelectNearestDepotLumber(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    return SelectNearestDepot(best, candidate, param, kClassLumber);
}

int SelectNearestDepotFarm(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    return SelectNearestDepot(best, candidate, param, kClassFarm);
}

int SelectNearestDepotStorage(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    return SelectNearestDepot(best, candidate, param, kClassStorage);
}

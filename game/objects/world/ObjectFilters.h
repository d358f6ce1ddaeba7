// The filter and selector callbacks of the area queries (AreaQueries.h and
// FindObjectAtCell): plain functions that target searches, damage, the
// selection, the computer players and the workers hand to the queries.
//
// A selector's "nearer" accepts the candidate when there is no best yet, else
// only when the candidate is strictly nearer to the reference point than the
// best (DistanceToObject of GameUtilities.h: the Chebyshev distance from the
// point to the object's centre), so the first of equally near candidates
// stays. The reference point is the parameter object's cell unless said
// otherwise.
#pragma once

#include "game/objects/world/ObjectHash.h"

#include <cstdint>

// Class ids that the callbacks test.
constexpr std::uint16_t kClassPeon = 1;
constexpr std::uint16_t kClassMonk = 12;
constexpr std::uint16_t kClassNinja = 13;
constexpr std::uint16_t kClassMage = 17;
constexpr std::uint16_t kClassPriest = 18;
constexpr std::uint16_t kClassGalleon = 23;
constexpr std::uint16_t kClassHulk = 24;
constexpr std::uint16_t kClassXebec = 25;
constexpr std::uint16_t kClassCastle = 44;
constexpr std::uint16_t kClassLumber = 46;
constexpr std::uint16_t kClassFarm = 47;
constexpr std::uint16_t kClassStorage = 51;
constexpr std::uint16_t kClassCathedral = 55;
constexpr std::uint16_t kClassBridge = 64;
constexpr std::uint16_t kClassGateWood = 67;
constexpr std::uint16_t kClassGateStone = 68;
constexpr std::uint16_t kClassResItem = 80;
constexpr std::uint16_t kClassCow = 110;
constexpr std::uint16_t kClassFishingBoat = 136;

// Any resource: the parameter of FilterResItem that accepts every resource
// item.
constexpr std::uintptr_t kAnyResource = static_cast<std::uintptr_t>(-1);

// A resource item (class 80) of any resource (param kAnyResource) or of the
// resource in the low byte of param.
int FilterResItem(CWVisualObject* object, int* stop, std::uintptr_t param);

// ---- Filters ----

// Flags that share a bit with param.
int FilterFlagsAny(CWVisualObject* object, int* stop, std::uintptr_t param);
// The same, and flag 0x400000 clear.
int FilterFlagsAnyNoBit22(CWVisualObject* object, int* stop, std::uintptr_t param);
// Flags that hold every bit of param.
int FilterFlagsAll(CWVisualObject* object, int* stop, std::uintptr_t param);
// A castle building (class 44) of the kingdom in the low byte of param.
int FilterKingdomCastle(CWVisualObject* object, int* stop, std::uintptr_t param);
// Flags that share a bit with param, and a living being (query 10009 no).
int FilterFlagsAnyNoQuery10009(CWVisualObject* object, int* stop, std::uintptr_t param);
// A unit below experience level 11.
int FilterLowExpUnit(CWVisualObject* object, int* stop, std::uintptr_t param);
// Not dying, of the class id in param.
int FilterByClassId(CWVisualObject* object, int* stop, std::uintptr_t param);
// A disguised spy (it serves a kingdom other than its own) whose master is
// not an ally of the kingdom in param.
int FilterForeignMarkKingdom(CWVisualObject* object, int* stop, std::uintptr_t param);
// Flags that hold every bit of param, and a spy may take on its looks.
int FilterFlagsAllSlot48(CWVisualObject* object, int* stop, std::uintptr_t param);
// A cathedral (class 55) whose centre is at most 20 cells from the centre of
// the object in param.
int FilterCathedralNear(CWVisualObject* object, int* stop, std::uintptr_t param);
// Flags that hold every bit of param, and some object of the selection can
// attack it.
int FilterFlagsAllAttackableBySelection(CWVisualObject* object, int* stop, std::uintptr_t param);
// A selectable ship: a galleon, hulk, xebec or fishing boat.
int FilterShip(CWVisualObject* object, int* stop, std::uintptr_t param);
// A dying living being that is no magical creature.
int FilterFlag2NoQuery10009And10012(CWVisualObject* object, int* stop, std::uintptr_t param);
// A peon, ninja, monk or priest of race 3 that is not dying.
int FilterRace3Units(CWVisualObject* object, int* stop, std::uintptr_t param);
// A selectable living unit that is no magical creature (mages excepted).
int FilterNavalUnitReady(CWVisualObject* object, int* stop, std::uintptr_t param);
// A trader (param: the object that looks) that is not dying and has a whole
// route (both markets and an amount), whose kingdom the one that looks is
// not at war with; a galleon, hulk or xebec only while it runs no program or
// its trade program.
int FilterQuery10019NotEnemy(CWVisualObject* object, int* stop, std::uintptr_t param);
// A living, targetable unit that the kingdom in the low byte of param takes
// for an enemy.
int FilterHostileUnit(CWVisualObject* object, int* stop, std::uintptr_t param);

// ---- Selectors ----

// param: the object that looks (CWVisualObject*).

// A unit other than the one that looks, nearer.
int SelectNearestOtherUnit(CWVisualObject* best, CWVisualObject* candidate, int* stop, std::uintptr_t param);
// A damaged living unit, not dying, allied towards the one that looks,
// nearer.
int SelectNearestDamagedAllyUnit(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                                 std::uintptr_t param);
// A living peon, ninja, monk or priest of race 3 of a lower level, allied
// towards the one that looks, nearer.
int SelectNearestLowerExpRace3Ally(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                                   std::uintptr_t param);
// An unfinished building whose kingdom shares its units with the one that
// looks, nearer; one flagged 0x800 must have been started.
int SelectNearestUnfinishedSharedBuilding(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                                          std::uintptr_t param);
// A damaged repairable object, allied towards the one that looks; ships
// only near a coast; nearer.
int SelectNearestDamagedAllyQuery10010(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                                       std::uintptr_t param);
// A cow full of milk, allied towards the one that looks, nearer.
int SelectNearestFullCow(CWVisualObject* best, CWVisualObject* candidate, int* stop, std::uintptr_t param);

// A resource item; one that tends cows takes only items of resource 2. A
// cell the one that looks can stand on beats one it cannot; else nearer.
int SelectResItemNearest(CWVisualObject* best, CWVisualObject* candidate, int* stop, std::uintptr_t param);
// A targetable peon, not the one that looks, of a kingdom whose units the
// looker's kingdom shares, busy chopping, mining, capturing, building,
// repairing, gathering, tending cows or going to repair; nearer.
int SelectNearestBusyAllyPeon(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                              std::uintptr_t param);
// The AI's choice between two targets (CAiServices::PickBetterTarget).
int SelectBetterTarget(CWVisualObject* best, CWVisualObject* candidate, int* stop, std::uintptr_t param);
// A building that the one that looks can attack and takes for an enemy: not
// dying, not a bridge or gate, neither flagged 0x800 nor 0x1000; nearer.
int SelectNearestHostileBuilding(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                                 std::uintptr_t param);
// A targetable unit, not dying, that the one that looks can attack and takes
// for an enemy; nearer.
int SelectNearestHostileUnit(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                             std::uintptr_t param);
// A finished castle or depot of the kind of a kingdom that shares its
// resources with the one that looks, on land connected with the looker's
// (the surrounding rectangles of both; without a land analysis every place
// counts as connected, the path search then decides); nearer. Lumber: the
// lumber mill, farm: the farm, storage: the storehouse.
int SelectNearestDepotLumber(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                             std::uintptr_t param);
int SelectNearestDepotFarm(CWVisualObject* best, CWVisualObject* candidate, int* stop, std::uintptr_t param);
int SelectNearestDepotStorage(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                              std::uintptr_t param);
// A field (flag 0x40000) within 20 cells of the looker that nobody tends;
// a computer player's worker takes only its own kingdom's. Of two, the lower
// priority, else the nearer.
int SelectNearestUnclaimedSite(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                               std::uintptr_t param);

// The record of SelectNearestMatching (param: TObjectMatch*).
struct TObjectMatch {
    std::uint16_t x = 0; // the reference cell
    std::uint16_t y = 0;
    std::uint32_t flags = 0;        // 0: any
    std::uint8_t race = 255;        // 255: any
    std::uint16_t classId = 0;      // 0: any
    std::uint32_t finishedOnly = 0; // non-zero: buildings must be finished
};
// A candidate of the record's race, flags and class, nearer to its cell.
int SelectNearestMatching(CWVisualObject* best, CWVisualObject* candidate, int* stop, std::uintptr_t param);

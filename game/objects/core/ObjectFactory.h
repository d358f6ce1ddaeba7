// The object factory: every map object is made by CreateObject from a kind
// (a class id, 1 to 143) and a create-data record, and ends through
// DestroyObject.
//
// CreateObject constructs the kind's class (the object core's own classes
// here, the units' and the buildings' through their services), applies the
// kingdom's population and cost rules and the placement rule, calls the
// object's Init and, for a building asked for as already built, completes it.
#pragma once

#include "game/objects/core/SaveTypes.h"

#include <cstdint>

class CWVisualObject;
struct tagObjCreateData;

// The factory's third argument.
enum ECreateFlags : std::uint32_t {
    kCreateBuilt = 0x1, // a building is created already built
    kCreateLocal = 0x4, // no handle, no population, placement or cost check, not counted
    kCreateNoCost = 0x8,
    kCreateNoPopulationCheck = 0x10,
    kCreateConstructOnly = 0x20, // return the object right after its constructor
    kCreateNoPlacementCheck = 0x8000,
};
// Objects that the scenario loader and scenario actions place.
constexpr std::uint32_t kCreateScenarioObject = kCreateNoCost | kCreateNoPopulationCheck;

constexpr std::uint16_t kFirstObjectKind = 1;
constexpr std::uint16_t kLastObjectKind = 143;
constexpr std::uint16_t kKindField = 63;
constexpr std::uint16_t kKindBridge = 64;
constexpr std::uint16_t kKindVisualObject = 122;
constexpr std::uint16_t kKindSoundObject = 131;

// Which subsystem makes the objects of a kind.
enum EObjectKindOwner : std::uint8_t {
    kKindNoClass = 0,   // no class: the factory makes nothing
    kKindCore = 1,      // the object core's own classes
    kKindUnits = 2,     // units, missiles and spells
    kKindBuildings = 3, // buildings, items and map features
};
EObjectKindOwner GetObjectKindOwner(std::uint16_t kind);

// Constructs an object of the kind (null for a kind without a class, or when
// memory is short) and sets its kind word; nothing else.
CWVisualObject* ConstructObject(std::uint16_t kind);

// Makes an object; null when it is refused (an unknown or unused kingdom, a
// kind without a class, the population limit, an occupied or off-map
// footprint, the cost, a failed Init). The record's flags field is the same
// afterwards; its class id takes the kind and, with kCreateLocal, its handle
// 65535. The record may be null only with kCreateConstructOnly.
CWVisualObject* CreateObject(std::uint16_t kind, tagObjCreateData* createData, std::uint32_t flags);
// Ends an object: its Done, then its deleting destructor; the definition
// counts the object as destroyed unless it was a unit or not on the map.
// Null, and an object already being destroyed, do nothing.
void DestroyObject(CWVisualObject* object, std::uint32_t unused = 0);

// The save type of game objects (10): made by kind (the first field of their
// chunk) with kCreateConstructOnly, then read and written by their Load and
// Save.
const TSaveTypeOps& GetGameObjectSaveOps();

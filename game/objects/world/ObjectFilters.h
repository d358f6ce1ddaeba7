// The filter and selector callbacks of the area queries (AreaQueries.h and
// FindObjectAtCell): plain functions that target searches, damage, the
// selection, the computer players and the workers hand to the queries.
//
// A selector's "nearer" accepts the candidate when there is no best yet, else
// only when the candidate is strictly nearer to the reference point than the
// best (the Chebyshev distance from the point to the object's centre), so the
// first of equally near candidates stays. The reference point is the
// parameter object's cell unless said otherwise.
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

// The object classes and object flags that the computer players look at.
#pragma once

#include <cstdint>

constexpr std::uint16_t kAiKindPeon = 1;
constexpr std::uint16_t kAiKindBat = 15;
constexpr std::uint16_t kAiKindTroll = 16;
constexpr std::uint16_t kAiKindMage = 17;
constexpr std::uint16_t kAiKindCarpet = 22;
constexpr std::uint16_t kAiKindGalleon = 23;
constexpr std::uint16_t kAiKindHulk = 24;
constexpr std::uint16_t kAiKindXebec = 25;
constexpr std::uint16_t kAiKindJinn = 30;
constexpr std::uint16_t kAiKindDragon = 32;
constexpr std::uint16_t kAiKindTowerFirst = 39; // tower_stone
constexpr std::uint16_t kAiKindTowerLast = 43;  // tower_rocket
constexpr std::uint16_t kAiKindCastle = 44;
constexpr std::uint16_t kAiKindBarrack = 45;
constexpr std::uint16_t kAiKindLumber = 46;
constexpr std::uint16_t kAiKindFarm = 47;
constexpr std::uint16_t kAiKindChurch = 49;
constexpr std::uint16_t kAiKindStorage = 51;
constexpr std::uint16_t kAiKindOutpost = 52;
constexpr std::uint16_t kAiKindHarbor = 54;
constexpr std::uint16_t kAiKindCathedral = 55;
constexpr std::uint16_t kAiKindAcademy = 56;
constexpr std::uint16_t kAiKindWorkshop = 59;
constexpr std::uint16_t kAiKindMagetower = 60;
constexpr std::uint16_t kAiKindTcguild = 65;
constexpr std::uint16_t kAiKindShaolinn = 70;
constexpr std::uint16_t kAiKindMosque = 71;
constexpr std::uint16_t kAiKindGateway = 72;
constexpr std::uint16_t kAiKindCountedLimit = 74; // classes below it count in areas
constexpr std::uint16_t kAiKindResGold = 76;
constexpr std::uint16_t kAiKindResStone = 78;
constexpr std::uint16_t kAiKindCow = 110;
constexpr std::uint16_t kAiKindDummy = 133;
constexpr std::uint16_t kAiKindFishingBoat = 136;

// The building event with which a peon's far-build step reports that it
// has reached its site.
constexpr std::uint32_t kAiEventFarBuildArrived = 0;

// Object flags that the AI tests or sets.
constexpr std::uint32_t kAiObjDead = 0x2;
constexpr std::uint32_t kAiObjUnit = 0x10;
constexpr std::uint32_t kAiObjBuilding = 0x20;
constexpr std::uint32_t kAiObjDeposit = 0x800;
constexpr std::uint32_t kAiObjNotCivil = 0x1000;
constexpr std::uint32_t kAiObjMilitary = 0x10000;
constexpr std::uint32_t kAiObjCarried = 0x40000;   // tracked with a recorded kingdom
constexpr std::uint32_t kAiObjFarBuild = 0x200000; // a far-build site
constexpr std::uint32_t kAiObjCountMark = 0x10000000;
constexpr std::uint32_t kAiObjAnchor = 0x80000000; // anchors an AI area
// Objects that no new area is looked for when their area goes.
constexpr std::uint32_t kAiObjNoArea = 0x80001802;
// Objects that never get an area of their own.
constexpr std::uint32_t kAiObjNoEnsure = 0x201002;

inline bool IsTowerKind(std::uint16_t kind) {
    return kind >= kAiKindTowerFirst && kind <= kAiKindTowerLast;
}

// Whether an object of the class counts in the AI's areas.
inline bool IsCountedKind(std::uint16_t kind) {
    return kind < kAiKindCountedLimit || kind == kAiKindCow || kind == kAiKindDummy ||
           kind == kAiKindFishingBoat;
}

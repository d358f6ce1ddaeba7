// Missiles: the short-lived map objects that fly from a launcher to a target
// point and deliver their damage there (arrows, rocket arrows, cannon balls,
// ballista bolts, flame bolts, flame balls, freeze bolts and the drops of the
// fire rain).
//
// A launcher fills a missile creation record with one of the makers below and
// asks the factory for an object of the missile's kind:
//
//     tagArrowCreateData record;
//     MakeArrowData(record, sx, sy, tx, ty, 500, launcher->handle, "arrow");
//     CreateObject(kKindArrow, &record, 0);
//
// The records live only in memory while the object is made (they are never
// stored or sent), so the names and definitions they carry are pointers. The
// record's size word holds the record size the missile classes expect of
// their kind; Init refuses a record whose size word is smaller.
#pragma once

#include "compat/WinTypes.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <cstdint>

struct tagDrawDef;

// The factory kinds of the missiles.
constexpr std::uint16_t kKindArrow = 74;
constexpr std::uint16_t kKindCannon = 96;
constexpr std::uint16_t kKindFireRain = 98;
constexpr std::uint16_t kKindBolt = 120;
constexpr std::uint16_t kKindFlameBolt = 121;
constexpr std::uint16_t kKindFreezeBolt = 124;
constexpr std::uint16_t kKindFlameBall = 132;
constexpr std::uint16_t kKindRocketArrow = 134;

// The size words of the records.
constexpr WORD kMissileDataSize = 68;
constexpr WORD kArrowDataSize = 74;
constexpr WORD kRocketArrowDataSize = 88;
constexpr WORD kCannonDataSize = 96;
constexpr WORD kBoltDataSize = 88;
constexpr WORD kFlameBoltDataSize = 80;
constexpr WORD kFlameBallDataSize = 88;
constexpr WORD kFreezeBoltDataSize = 88;

// The fixed speeds and step periods of the makers (speeds in pixels per
// second, periods in ms between two flight steps).
constexpr WORD kArrowPeriod = 75;
constexpr WORD kRocketArrowSpeed = 400;
constexpr WORD kRocketArrowPeriod = 35;
constexpr WORD kCannonSpeed = 100;
constexpr WORD kCannonPeriod = 5;
constexpr WORD kBoltSpeed = 100;
constexpr WORD kBoltPeriod = 5;
constexpr WORD kFlameBallPeriod = 40;
constexpr WORD kFireRainSpeed = 400;
constexpr WORD kFireRainPeriod = 30;
// How far above its target a freeze bolt starts, in pixels.
constexpr std::int16_t kFreezeBoltDrop = 500;

// Every missile's record: the base record (class "animation", tile of the
// source point, kingdom 0, race 0, handle none), then the flight line and
// its pace.
struct tagMissileCreateData : tagObjCreateData {
    std::int16_t sourceX = 0; // 56: pixels
    std::int16_t sourceY = 0;
    std::int16_t targetX = 0; // 60: pixels
    std::int16_t targetY = 0;
    WORD speed = 0;  // 64: pixels per second
    WORD period = 0; // 66: ms between two flight steps
};

struct tagArrowCreateData : tagMissileCreateData {
    WORD launcher = 0;           // handle of the launcher
    const char* image = nullptr; // draw definition of the arrow's picture
};

// The maker fills the launcher; the caller fills the rest.
struct tagRocketArrowCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* image = nullptr;
    tagDrawDef* trail = nullptr; // animation left behind, none when null
    WORD directDamage = 0;       // to the objects whose cells the target point lies in
    WORD splashDamage = 0;       // to the others within 2 cells
    BYTE sightRange = 0;         // cells; carried for the launcher, unused by the missile
    DWORD trailInterval = 0;     // ms between two trail animations
};

// The maker fills the launcher; the caller fills the rest.
struct tagCannonCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* ballImage = nullptr; // the ball, drawn by the companion at its height
    const char* image = nullptr;     // the missile's own picture on the ground (the shadow)
    tagDrawDef* trail = nullptr;
    std::int16_t arc = 0; // twice the height at half way
    WORD startHeight = 0; // height at launch, pixels
    WORD directDamage = 0;
    WORD splashDamage = 0;
    BYTE sightRange = 0; // cells; carried for the launcher, unused by the missile
    DWORD trailInterval = 0;
};

// The maker fills the launcher; the caller fills the rest.
struct tagBoltCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* boltImage = nullptr; // the bolt, drawn by the companion at its height
    const char* image = nullptr;     // the missile's own picture on the ground
    std::int16_t arc = 0;
    WORD startHeight = 0;
    WORD damage = 0;
};

// The draw mode and its level are given to the picture when it is opened.
struct tagFlameBoltCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* image = nullptr;
    BYTE drawMode = 0;
    DWORD drawLevel = 0;
};

struct tagFlameBallCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* image = nullptr;
    tagDrawDef* trail = nullptr;
    BYTE drawMode = 0;
    DWORD drawLevel = 0;
    DWORD trailInterval = 0;
};

struct tagFreezeBoltCreateData : tagFlameBallCreateData {};

// Fills the common part of a missile record (every byte of the base record
// that it does not name is 0) and sets the size word to 68. The kind makers
// call it first; the fire-rain drop uses it as it stands (speed 400, period
// 30).
void MakeMissileData(tagMissileCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                     std::int16_t targetX, std::int16_t targetY, WORD speed, WORD period);

// Arrow: the caller's speed (500 or 600), period 75, size 74.
void MakeArrowData(tagArrowCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                   std::int16_t targetX, std::int16_t targetY, WORD speed, WORD launcher, const char* image);
// Rocket arrow: speed 400, period 35, size 88; the caller fills the image,
// trail, damages, sight range and trail interval.
void MakeRocketArrowData(tagRocketArrowCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                         std::int16_t targetX, std::int16_t targetY, WORD launcher);
// Cannon ball: speed 100, period 5, size 96; the caller fills the images,
// trail, arc, start height, damages, sight range and trail interval.
void MakeCannonData(tagCannonCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                    std::int16_t targetX, std::int16_t targetY, WORD launcher);
// Ballista bolt: speed 100, period 5, size 88; the caller fills the images,
// arc, start height and damage.
void MakeBoltData(tagBoltCreateData& record, std::int16_t sourceX, std::int16_t sourceY, std::int16_t targetX,
                  std::int16_t targetY, WORD launcher);
// Flame bolt: `pace` is written as both speed and period (the launchers then
// set the period to 50), size 80.
void MakeFlameBoltData(tagFlameBoltCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                       std::int16_t targetX, std::int16_t targetY, WORD pace, WORD launcher,
                       const char* image, BYTE drawMode, DWORD drawLevel);
// Flame ball: the caller's speed, period 40, size 88.
void MakeFlameBallData(tagFlameBallCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                       std::int16_t targetX, std::int16_t targetY, WORD speed, WORD launcher,
                       const char* image, tagDrawDef* trail, BYTE drawMode, DWORD drawLevel,
                       DWORD trailInterval);
// Freeze bolt: falls onto its target from 500 pixels above it (the start's y
// is clamped at 0); `pace` is written as both speed and period (the launcher
// then sets the period to 50), size 88.
void MakeFreezeBoltData(tagFreezeBoltCreateData& record, std::int16_t targetX, std::int16_t targetY,
                        WORD pace, WORD launcher, const char* image, tagDrawDef* trail, BYTE drawMode,
                        DWORD drawLevel, DWORD trailInterval);

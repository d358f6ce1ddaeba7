// The creation records of the objects that spells make and that belong to
// other classes: the lightning bolt (kind 101), the "magic" cloud of
// animations (kind 105) and the whirlpool (kind 130). Each is the 56-byte
// base record followed by the fields of its kind, little-endian without
// padding, as CreateObject hands it to the object's Init.
#pragma once

#include "gamedata/mapfile/ObjCreateData.h"

#include <cstddef>
#include <cstdint>

constexpr std::uint16_t kKindLightning = 101;
constexpr std::uint16_t kKindMagic = 105;
constexpr std::uint16_t kKindWhirlpool = 130;
constexpr std::size_t kMagicNameSize = 32;

// The two colours a lightning bolt fades between (0x00RRGGBB).
constexpr std::uint32_t kLightningStartColour = 0x00FFFFFF;
constexpr std::uint32_t kLightningEndColour = 0x004060FF;

#pragma pack(push, 1)
struct tagLightningCreateData : tagObjCreateData {
    std::int16_t sourceX;        // 56: pixels
    std::int16_t sourceY;        // 58
    std::int16_t targetX;        // 60
    std::int16_t targetY;        // 62
    std::uint16_t segmentLength; // 64
    std::uint16_t stepLimit;     // 66
    std::uint16_t outwardBias;   // 68
    std::uint16_t inwardBias;    // 70
    std::uint32_t lifetime;      // 72: ms
    std::uint32_t startColour;   // 76
    std::uint32_t endColour;     // 80
    std::uint16_t haloPairs;     // 84
    std::uint32_t mainBolt;      // 86: 1 for the first bolt of a cast
};

struct tagMagicCreateData : tagObjCreateData {
    std::uint32_t topLeft;     // 56: pixel point, x in the low half
    std::uint32_t lowerRight;  // 60
    std::uint32_t duration;    // 64: ms
    std::uint16_t count;       // 68: animations
    char name[kMagicNameSize]; // 70: draw definition, zero-terminated
};

struct tagWhirlpoolCreateData : tagObjCreateData {
    std::uint16_t casterHandle; // 56
};
#pragma pack(pop)

static_assert(sizeof(tagLightningCreateData) == 90);
static_assert(sizeof(tagMagicCreateData) == 102);
static_assert(sizeof(tagWhirlpoolCreateData) == 58);

// A pixel point packed as the records hold it.
constexpr std::uint32_t PackPixelPoint(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(y) << 16) | (static_cast<std::uint32_t>(x) & 0xFFFF);
}

// The lightning objects that exist: the lightning class counts itself in
// (+1) and out (-1); the count never falls below 0. Many bolts at once are
// drawn coarser.
std::uint32_t GetLightningObjectCount();
void ChangeLightningObjectCount(std::int32_t delta);

// The whirlpool's record: class 130 at tile (x, y), kingdom 0, race 0,
// handle 0, the caster's handle, and `value` in the base record's flags.
void MakeWhirlpoolData(tagWhirlpoolCreateData& record, std::int16_t x, std::int16_t y,
                       std::uint16_t casterHandle, std::uint32_t value);

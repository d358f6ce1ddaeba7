// The creation records of placed objects, as the objects section of a map file
// stores them after each record head: a 56-byte base record whose first field
// is its own length, followed by the fields of the record's kind. All fields
// are little-endian without padding; the structures are the stored bytes
// (this host is little-endian, MapFile.h), so a record is written as it lies.
// CreateObjData fills a record with the values the game expects at creation;
// every byte it does not name is 0.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

#include <cstddef>
#include <cstdint>

constexpr int kItemNameSize = 40;
constexpr int kAnimNameSize = 32;

#pragma pack(push, 1)
struct QUOR_API tagObjCreateData {
    WORD size;              // 0: length of the whole record
    WORD classId;           // 2
    DWORD flags;            // 4: create flags (the editors use the low 16 bits)
    std::int16_t x;         // 8: tile
    std::int16_t y;         // 10
    BYTE owner;             // 12: definition block (player)
    BYTE race;              // 13
    WORD number;            // 14: the last argument of every variant
    BYTE frameColumn;       // 16
    BYTE frameRow;          // 17
    std::int16_t health;    // 18: the race part's health (table value 2)
    std::int16_t maxHealth; // 20
    std::int16_t attack;    // 22: the race part's attack (table value 3)
    std::int16_t defence;   // 24: the race part's defence (table value 4)
    std::int16_t fogRange;  // 26
    WORD level;             // 28: experience level (units)
    BYTE reserved30[4];     // 30 (a building keeps a u32 value at 32)
    WORD placementRadius;   // 34: rings searched for a free cell when the place is taken, 0 none
    WORD manna;             // 36
    WORD maxManna;          // 38
    BYTE reserved40[16];    // 40
};

struct QUOR_API tagResCreateData : tagObjCreateData {
    WORD kind;    // 56
    DWORD amount; // 58
    BYTE valueA;  // 62: value A, also stored at 17
    BYTE valueB;  // 63: value B
    BYTE reserved64[8];
};

struct QUOR_API tagWallCreateData : tagObjCreateData {
    std::int16_t shape; // 56
};

struct QUOR_API tagGateCreateData : tagObjCreateData {
    BYTE direction; // 56
    BYTE open;      // 57
};

struct QUOR_API tagBridgeCreateData : tagObjCreateData {
    BYTE vertical; // 56
    BYTE reserved57;
};

struct QUOR_API tagItemCreateData : tagObjCreateData {
    char name[kItemNameSize]; // 56: image name, zero-terminated
};

// Bonus items: the bonuses stand in the base record's health (power), attack
// (low byte hand, high byte bow), defence, level and manna words.
struct QUOR_API tagItemAddCreateData : tagItemCreateData {
    WORD bonusFlags; // 96: which bonuses are given (1 attack, 2 defence, 4 power, 8 level, 16 manna)
    BYTE reserved98[8];
};

struct QUOR_API tagItemSoulCreateData : tagItemCreateData {
    WORD unitHandle; // 96: the unit whose soul the item holds
    BYTE reserved98[8];
};

struct QUOR_API tagItemMagicCreateData : tagItemCreateData {
    BYTE spell;            // 96
    BYTE spellArgument;    // 97
    BYTE hasRecharge;      // 98
    BYTE hasCharges;       // 99
    std::int16_t recharge; // 100: the manna the item recharges to
    WORD charges;          // 102
    BYTE reserved104[8];
};

struct QUOR_API tagItemScrollCreateData : tagItemCreateData {
    char text[1024];       // 96: the text the scroll shows
    char picture[64];      // 1120: picture file
    char caption1[64];     // 1184
    char caption2[64];     // 1248
    std::int32_t selector; // 1312: sound or picture selector, -1 for none
    WORD parameter;        // 1316
};

struct QUOR_API tagResItemCreateData : tagObjCreateData {
    char name[kItemNameSize]; // 56: item_gold, item_stone, item_food or item_wood
    BYTE index;               // 96: resource index
    BYTE reserved97;
    WORD amount; // 98
};

struct QUOR_API tagAnimCreateData : tagObjCreateData {
    char name[kAnimNameSize];     // 56: draw definition
    std::int16_t framesPerSecond; // 88: 0 or 10 take the draw definition's rate
    DWORD loops;                  // 90: cycles to play, 0xFFFFFFFF for ever
    WORD depth;                   // 94
    DWORD linger;                 // 96: milliseconds to stay after the last cycle
    BYTE destroyAtEnd;            // 100
    BYTE axis;                    // 101: which frame index steps, 0 or 1
    std::int16_t pixelX;          // 102
    std::int16_t pixelY;          // 104
    BYTE drawMode;                // 106
    BYTE drawLevel;               // 107
    BYTE reserved108[8];
};
#pragma pack(pop)

static_assert(sizeof(tagObjCreateData) == 56);
static_assert(offsetof(tagObjCreateData, health) == 18 && offsetof(tagObjCreateData, level) == 28 &&
              offsetof(tagObjCreateData, manna) == 36);
static_assert(offsetof(tagObjCreateData, placementRadius) == 34 &&
              offsetof(tagObjCreateData, maxManna) == 38);
static_assert(sizeof(tagResCreateData) == 72);
static_assert(sizeof(tagWallCreateData) == 58 && sizeof(tagGateCreateData) == 58 &&
              sizeof(tagBridgeCreateData) == 58);
static_assert(sizeof(tagItemCreateData) == 96);
static_assert(sizeof(tagItemAddCreateData) == 106 && sizeof(tagItemSoulCreateData) == 106);
static_assert(sizeof(tagItemMagicCreateData) == 112);
static_assert(sizeof(tagItemScrollCreateData) == 1318);
static_assert(sizeof(tagResItemCreateData) == 100);
static_assert(sizeof(tagAnimCreateData) == 116);
// The offsets of the derived records are checked byte by byte by their tests.

// Base record: health (twice), attack, defence and the fog range come from the
// race part of the class's definition in block `owner`; without a definition
// 50, 50, 1, 0 and 5.
QUOR_API void CreateObjData(tagObjCreateData& rec, std::int16_t x, std::int16_t y, WORD classId, BYTE race,
                            BYTE owner, WORD number);
// res_gold for kind 0, res_stone for kind 1, class 0 otherwise.
QUOR_API void CreateObjData(tagResCreateData& rec, std::int16_t x, std::int16_t y, WORD kind, DWORD amount,
                            BYTE valueB, BYTE valueA, WORD number);
QUOR_API void CreateObjData(tagWallCreateData& rec, std::int16_t x, std::int16_t y, WORD classId,
                            std::int16_t shape, BYTE owner, WORD number);
QUOR_API void CreateObjData(tagGateCreateData& rec, std::int16_t x, std::int16_t y, BYTE direction, BYTE open,
                            BYTE owner, WORD number);
QUOR_API void CreateObjData(tagBridgeCreateData& rec, std::int16_t x, std::int16_t y, BYTE vertical,
                            BYTE owner, WORD number);
// Item names longer than 39 characters are cut.
QUOR_API void CreateObjData(tagItemCreateData& rec, std::int16_t x, std::int16_t y, const char* name,
                            WORD number);
QUOR_API void CreateObjData(tagItemAddCreateData& rec, std::int16_t x, std::int16_t y, const char* name,
                            WORD number);
QUOR_API void CreateObjData(tagItemSoulCreateData& rec, std::int16_t x, std::int16_t y, const char* name,
                            WORD unitHandle, WORD number);
QUOR_API void CreateObjData(tagItemMagicCreateData& rec, std::int16_t x, std::int16_t y, const char* name,
                            BYTE spell, WORD number);
QUOR_API void CreateObjData(tagItemScrollCreateData& rec, std::int16_t x, std::int16_t y, const char* name,
                            WORD number);
// An index above 3 leaves the name empty.
QUOR_API void CreateObjData(tagResItemCreateData& rec, std::int16_t x, std::int16_t y, BYTE index,
                            WORD amount, WORD number);
// Placed at a pixel: the tile is the pixel position / 32 (signed division).
QUOR_API void CreateObjData(tagAnimCreateData& rec, std::int16_t pixelX, std::int16_t pixelY,
                            const char* name, std::int16_t framesPerSecond, DWORD loops, WORD depth,
                            WORD number, DWORD linger, BYTE destroyAtEnd, BYTE axis, BYTE drawMode,
                            BYTE drawLevel);

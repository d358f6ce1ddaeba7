// The settings of a new random map (tagNewMapSettings): size, players, map
// type, seed, the on/off options and the per-player choices. The editor fills
// one with CreateMapStruct and hands it to QuorCreateRandomMap.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

constexpr int kRandomMapPlayers = 8;

// The sizes a random map can have, smallest first; every table of the
// generator that depends on the map size is indexed in this order.
constexpr int kRandomMapSizeCount = 7;
constexpr WORD kRandomMapSizes[kRandomMapSizeCount] = {64, 96, 128, 192, 256, 384, 512};

// The index of `size` in kRandomMapSizes, or -1 for any other size.
constexpr int RandomMapSizeIndex(int size) {
    for (int i = 0; i < kRandomMapSizeCount; ++i) {
        if (kRandomMapSizes[i] == size)
            return i;
    }
    return -1;
}

// In-memory record passed between the editor and the library; it is never
// stored, so its fields are plain members in record order.
struct tagNewMapSettings {
    WORD mapSize; // 64, 96, 128, 192, 256, 384 or 512
    BYTE playerCount;
    DWORD seed;                     // 0 = take a fresh seed
    BYTE style;                     // map type 0-5
    BYTE plainMap;                  // 1st option
    BYTE plainKind;                 // 2nd option, low 3 bits
    BYTE patches;                   // 3rd
    BYTE rocks;                     // 4th
    BYTE cliffs;                    // 5th
    BYTE animals;                   // 6th
    BYTE option7;                   // 7th, carried as given
    BYTE trees;                     // 8th
    BYTE resources;                 // 9th: gold and stone level 0 low, 1 medium, 2 high
    BYTE items;                     // 10th
    BYTE towers;                    // 11th
    BYTE startResources;            // 12th: row of DATA\Res.ini, 0 Low, 1 Medium, 2 High
    BYTE option13;                  // 13th, carried as given
    BYTE ruins;                     // 14th: 1 = ruins, and no far pass of gold and stone
    WORD value16;                   // carried as given
    DWORD value32;                  // carried as given
    BYTE value8;                    // carried as given
    BYTE race[kRandomMapPlayers];   // 1-3; 0 = random
    BYTE order[kRandomMapPlayers];  // orders the hand-out of player areas; 0 = not given
    BYTE number[kRandomMapPlayers]; // player number, 1-based
    BYTE gateways;
};

// Fills `record` (allocates one when it is null) and returns it. A zero seed
// is replaced by a fresh one from the library's generator, and so is a race
// of 0 (by 1-3). Null arrays give race 0 (then drawn), order 0 and the player
// number slot + 1.
QUOR_API tagNewMapSettings* CreateMapStruct(tagNewMapSettings* record, WORD mapSize, BYTE playerCount,
                                            BYTE style, DWORD seed, BYTE plainMap, BYTE plainKind,
                                            BYTE patches, BYTE rocks, BYTE cliffs, BYTE animals, BYTE option7,
                                            BYTE trees, BYTE resources, BYTE items, BYTE towers,
                                            BYTE startResources, BYTE option13, BYTE ruins, WORD value16,
                                            DWORD value32, BYTE value8, const BYTE* races, const BYTE* orders,
                                            const BYTE* numbers, BYTE gateways);
// Frees a record that CreateMapStruct allocated.
QUOR_API void DeleteMapStruct(tagNewMapSettings* record);

// The record as it is kept in saved games and demos: 56 bytes, the fields in
// record order, 16- and 32-bit fields on even offsets (a pad byte after the
// player count and after the fourteen options).
constexpr int kNewMapSettingsStoredSize = 56;
QUOR_API void StoreNewMapSettings(const tagNewMapSettings& settings, BYTE* out);
QUOR_API tagNewMapSettings LoadNewMapSettings(const BYTE* in);

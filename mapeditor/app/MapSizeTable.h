// The map sizes the editor makes, with the most players each allows, the
// caption of each size and the map types the random map generator offers for
// it (in the order the new-map dialog lists them); and the checks that the
// stored new-map settings pass before they are used.
#pragma once

#include "compat/WinTypes.h"

#include <span>

struct TMapType {
    int type;
    UINT captionId;
};

struct TMapSizeRow {
    int size;
    int maxPlayers;
    UINT captionId;
    std::span<const TMapType> types;
};

std::span<const TMapSizeRow> MapSizeTable();
// The row of a size; null for a size the editor does not make.
const TMapSizeRow* FindMapSize(int size);

bool IsValidMapSize(int size);
// The 16-bit set number is below the number of installed terrain sets.
bool IsValidTerrainSet(int set);
bool IsValidStartTerrain(int terrain, int set);
bool IsValidMapType(int type, int size);
bool IsValidPlayerCount(int players, int type, int size);

struct TNewMapSettings;
// Replaces every invalid value by its default: the sizes by 128 (empty) and
// 256 (random), terrain sets and the start terrain by 1 (or, where the
// installed sets have no set 1 or the set no start terrain 1, by the first
// that is valid), the map type by 0, the players by 2; flags become 0 or 1.
void ValidateNewMapSettings(TNewMapSettings& settings);

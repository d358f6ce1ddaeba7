// The library's entry to the random map generator: a map made from settings
// and written, through the map-file writers, into a map in memory.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"
#include "gamedata/randommap/MapSettings.h"
#include "gamedata/randommap/RandomMapSource.h"

#include <vector>

class CRnd;
struct TRandomMap;
struct tagMapHandle;

// The working record of one generation.
struct tagRndMS {
    DWORD seed;
    WORD mapSize;
    BYTE style;
    std::vector<TRandomTerrainRow> rows; // the loaded set's random terrain rows
    int treeRow;                         // row of the random tree table by map size
};

// Makes a map with the library's generator and the loaded tables; the memory
// map file "RandomMap", or null when the settings are unusable or a write fails.
// A map size that is none of kRandomMapSizes, or more than 8 players, is
// refused before the terrain set's per-map tables are sized.
QUOR_API tagMapHandle* QuorCreateRandomMap(tagNewMapSettings* settings);
QUOR_API tagMapHandle* CreateRandomMap(tagNewMapSettings* settings);
QUOR_API tagMapHandle* CreateRandomMap(tagNewMapSettings* settings, tagRndMS& work);
// The same with a given generator and source (tests and tools).
tagMapHandle* CreateRandomMap(tagNewMapSettings* settings, CRnd& rnd, const CRandomMapSource& source);

// Writes a generated map into an open map: header fields, the objects
// section, tiles, kingdom records, and the header last.
TError WriteRandomMap(tagMapHandle* map, const TRandomMap& generated, int headerPlayers);

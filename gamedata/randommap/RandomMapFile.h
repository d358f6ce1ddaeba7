// The library's entry to the random map generator: a map made from settings
// and written, through the map-file writers, into a map in memory.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"
#include "gamedata/randommap/MapSettings.h"
#include "gamedata/randommap/RandomMapSource.h"

#include <array>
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
    std::array<int, 8> trees;            // that row's eight values
};

// Makes a map with the library's generator and the loaded tables; the memory
// map file "RandomMap", or null when the settings are unusable or a write fails.
// A map size that is none of kRandomMapSizes, or more than 8 players, is
// refused before the terrain set's per-map tables are sized.
QUOR_API tagMapHandle* QuorCreateRandomMap(tagNewMapSettings* settings);
QUOR_API tagMapHandle* CreateRandomMap(tagNewMapSettings* settings);
QUOR_API tagMapHandle* CreateRandomMap(tagNewMapSettings* settings, tagRndMS& work);
// Makes a map from a working record that its caller filled and may have
// changed (the image tool's settings dialog): the record's seed, size and
// style stand in for the settings', its terrain rows and tree values for the
// loaded set's. The record and the settings get the seed used; a zero seed
// is replaced from the library's generator. Null as
// CreateRandomMap gives it (an unknown size, rows that name no kind or
// divide by zero).
tagMapHandle* CreateRandomMapFrom(tagNewMapSettings* settings, tagRndMS& work);
// The same with a given generator and source (tests and tools).
tagMapHandle* CreateRandomMap(tagNewMapSettings* settings, CRnd& rnd, const CRandomMapSource& source);

// Writes a generated map into an open map: header fields, the objects
// section, tiles, kingdom records, and the header last.
TError WriteRandomMap(tagMapHandle* map, const TRandomMap& generated, int headerPlayers);

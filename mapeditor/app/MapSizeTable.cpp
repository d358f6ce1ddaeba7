/*
 * Answers which map sizes, map types, player counts and terrains a new map may have, from one
 * constant table of sizes and the number of installed terrain sets. The checks build on each
 * other: those for type and players first look up the row of the size, and the one for the start
 * terrain first needs a valid set. ValidateNewMapSettings repairs a settings record in that order,
 * so each later check works with values already repaired.
 */
#include "mapeditor/app/MapSizeTable.h"

#include "gamedata/defs/TerrainSets.h"
#include "mapeditor/model/NewMapSettings.h"

namespace {

constexpr TMapType kTypes64[] = {{0, 10035}, {5, 10042}, {4, 10041}};
constexpr TMapType kTypes96[] = {{0, 10035}, {5, 10042}, {4, 10041}, {2, 10039}, {3, 10040}};
constexpr TMapType kTypes192[] = {{0, 10035}, {5, 10042}, {4, 10041}, {1, 10038}, {2, 10039}, {3, 10040}};

// The rows only refer to the type arrays above; all of them are static, so returned rows and spans
// stay usable.
constexpr TMapSizeRow kRows[] = {
    {64, 4, 10018, kTypes64},   {96, 6, 10019, kTypes96},   {128, 8, 10020, kTypes96},
    {192, 8, 10021, kTypes192}, {256, 8, 10022, kTypes192}, {384, 8, 10023, kTypes192},
    {512, 8, 10024, kTypes192},
};

const TMapType* FindType(const TMapSizeRow& row, int type) {
    for (const TMapType& t : row.types)
        if (t.type == type)
            return &t;
    return nullptr;
}

int Flag(int value) {
    return value != 0 ? 1 : 0;
}

// The default set 1, or the first installed set when there is no set 1.
WORD DefaultTerrainSet() {
    // Valid sets are numbered from 0 without gaps, so when set 1 is missing only set 0 can be
    // there.
    return IsValidTerrainSet(1) ? 1 : 0;
}

// The default start terrain 1, or the set's first start terrain.
BYTE DefaultStartTerrain(int set) {
    if (IsValidStartTerrain(1, set))
        return 1;
    for (int kind = 0; kind < 8; ++kind)
        if (IsValidStartTerrain(kind, set))
            return BYTE(kind);
    return 1;
}

} // namespace

std::span<const TMapSizeRow> MapSizeTable() {
    return kRows;
}

const TMapSizeRow* FindMapSize(int size) {
    for (const TMapSizeRow& row : kRows)
        if (row.size == size)
            return &row;
    return nullptr;
}

bool IsValidMapSize(int size) {
    return FindMapSize(size) != nullptr;
}

bool IsValidTerrainSet(int set) {
    return set >= 0 && set <= 0xFFFF && set < QuorGetTerrainSetCnt();
}

bool IsValidStartTerrain(int terrain, int set) {
    return IsValidTerrainSet(set) && QuozIsStartTerrain(set, terrain) != 0;
}

bool IsValidMapType(int type, int size) {
    const TMapSizeRow* row = FindMapSize(size);
    return row && type >= 0 && type < 6 && FindType(*row, type);
}

bool IsValidPlayerCount(int players, int type, int size) {
    const TMapSizeRow* row = FindMapSize(size);
    // A size of 64 takes 2 to 4 players, 96 takes 2 to 6 and the larger ones 2 to 8.
    return players >= 2 && row && type >= 0 && type < 6 && FindType(*row, type) && players <= row->maxPlayers;
}

void ValidateNewMapSettings(TNewMapSettings& s) {
    if (!IsValidMapSize(s.emptySize))
        s.emptySize = 128;
    if (!IsValidTerrainSet(s.emptyTerrainSet))
        s.emptyTerrainSet = DefaultTerrainSet();
    if (!IsValidStartTerrain(s.emptyStartTerrain, s.emptyTerrainSet))
        s.emptyStartTerrain = DefaultStartTerrain(s.emptyTerrainSet);
    s.emptyAnimals = Flag(s.emptyAnimals);
    s.emptyPatches = Flag(s.emptyPatches);
    s.emptyRocks = Flag(s.emptyRocks);
    if (!IsValidMapSize(s.rndSize))
        s.rndSize = 256;
    // The size must be settled first: type 1 is offered from 192 on, so with size 96 it becomes 0,
    // which every row has.
    if (!IsValidMapType(s.rndType, s.rndSize))
        s.rndType = 0;
    if (!IsValidTerrainSet(s.rndTerrainSet))
        s.rndTerrainSet = DefaultTerrainSet();
    if (!IsValidPlayerCount(s.rndPlayers, s.rndType, s.rndSize))
        s.rndPlayers = 2;
    for (int* flag : {&s.rndAnimals, &s.rndCliffs, &s.rndItems, &s.rndPatches, &s.rndRocks, &s.rndTrees,
                      &s.rndTowers, &s.rndGateways})
        *flag = Flag(*flag);
}

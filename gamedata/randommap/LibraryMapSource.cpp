/*
 * Answers the random map generator's questions from the library's global tables: the loaded
 * terrain set, g_pDrawDef and g_pObjDef. Each call reads the tables afresh and returns its own
 * copy, so nothing is cached here and a result does not follow a later change of the tables. Where
 * a table is not loaded, the answers taken from it are empty or zero.
 */
#include "gamedata/randommap/LibraryMapSource.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/TerrainSets.h"

#include <algorithm>
#include <cstring>

std::string CLibraryRandomMapSource::TerrainSetName() const {
    const TLoadedTerrain* t = GetLoadedTerrain();
    return t ? std::string(t->name) : std::string();
}

int CLibraryRandomMapSource::WaterCount() const {
    const TLoadedTerrain* t = GetLoadedTerrain();
    return t ? t->water : 0;
}

// The pair is asked with the smaller kind first, so the order of the arguments does not matter:
// (5, 2) and (2, 5) both ask for (2, 5).
bool CLibraryRandomMapSource::IsTerrainPresent(int i, int j) const {
    return QuorIsTerrainPresent(std::min(i, j), std::max(i, j)) != 0;
}

std::vector<TRandomTerrainRow> CLibraryRandomMapSource::RandomTerrainRows() const {
    std::vector<TRandomTerrainRow> rows;
    const TLoadedTerrain* t = GetLoadedTerrain();
    if (!t)
        return rows;
    for (const TRandomTerrainSet& set : t->random) {
        // The key's two digits name the kinds; anything else is no kind (the
        // generator refuses such a row).
        const int a = set.first >= '0' && set.first <= '9' ? set.first - '0' : -1;
        const int b = set.second >= '0' && set.second <= '9' ? set.second - '0' : -1;
        // A row with a kind of -1 is still added, so the result keeps the count and order of the
        // set's rows.
        rows.push_back({a, b, set.values[0], set.values[1], set.values[2], set.values[3]});
    }
    return rows;
}

// Without a terrain set, or for a row outside the table, all eight values are 0.
std::array<int, 8> CLibraryRandomMapSource::RandomTreeRow(int row) const {
    std::array<int, 8> values{};
    const TLoadedTerrain* t = GetLoadedTerrain();
    if (!t || row < 0 || row >= kRandomTreeRows)
        return values;
    for (int i = 0; i < 8; ++i)
        values[std::size_t(i)] = t->randomTrees[row][i];
    return values;
}

std::vector<int> CLibraryRandomMapSource::TreesAllowedOn(int kind) const {
    std::vector<int> ids;
    const TLoadedTerrain* t = GetLoadedTerrain();
    if (!t || kind < 0 || kind >= kMaxTerrainKinds)
        return ids;
    // The record count is also held to the array's size; records whose id is not positive are left
    // out.
    for (int i = 0; i < t->treeRecords && i < kMaxTreeKinds; ++i) {
        if (t->trees[i].allowed[kind] && t->trees[i].id > 0)
            ids.push_back(t->trees[i].id);
    }
    return ids;
}

std::vector<TRandomMapDrawDef> CLibraryRandomMapSource::DrawDefs() const {
    std::vector<TRandomMapDrawDef> defs;
    if (!g_pDrawDef)
        return defs;
    for (int i = 0; i < int(g_wDrawDefCount); ++i) {
        const tagDrawDef* d = g_pDrawDef[i];
        if (!d)
            continue;
        // The search stops at the end of the array, so a name that fills it without a terminating
        // zero is still read correctly. Sizes below 1 become 1.
        defs.push_back({std::string(d->name, std::find(d->name, d->name + sizeof(d->name), 0) - d->name),
                        d->displayName[0] != 0, d->groundKind, std::max<int>(d->objWidth, 1),
                        std::max<int>(d->objHeight, 1)});
    }
    return defs;
}

std::vector<TRandomMapObjectDef> CLibraryRandomMapSource::ObjectDefs() const {
    std::vector<TRandomMapObjectDef> defs;
    if (!g_pObjDef)
        return defs;
    // Empty slots are skipped, so a position in the result is not a slot number; use classId to
    // identify a definition.
    for (int i = 0; i < int(g_wObjDefCount) && i < kObjDefsPerBlock; ++i) {
        const TObjectDef& def = g_pObjDef[i];
        if (def.classId == 0)
            continue;
        // The footprint is that of the first race's picture.
        int w = 1;
        int h = 1;
        // A definition without a picture keeps the 1 x 1 footprint.
        if (const tagDrawDef* picture = def.race[0].pictures[PIC_CURRENT]) {
            w = std::max<int>(picture->objWidth, 1);
            h = std::max<int>(picture->objHeight, 1);
        }
        defs.push_back({def.classId, def.flags, def.terrain, w, h});
    }
    return defs;
}

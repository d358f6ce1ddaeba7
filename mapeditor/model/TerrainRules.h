// What the tile grid asks of the loaded terrain set: which transitions and
// cliffs it has, which terrains are water and how many terrains it holds.
// The grid asks the library's loaded set unless it is given other rules.
#pragma once

class CTerrainRules {
public:
    virtual ~CTerrainRules() = default;
    // Whether the set has the transition sheet from terrain a to b; b = 8 asks
    // whether terrain a has cliffs.
    virtual bool IsTerrainPresent(int a, int b) const;
    virtual bool IsWaterTerrain(int terrain) const;
    // Water terrains are numbered first.
    virtual int WaterTerrainCount() const;
    virtual int TerrainCount() const;

    // The rules of the library's loaded terrain set.
    static const CTerrainRules& Library();
};

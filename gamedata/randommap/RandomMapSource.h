// What the random map generator reads of the loaded game data: the terrain
// set's kinds, transitions, generation tables and tree kinds, the draw and
// object definitions it places, the shape bitmaps and the starting resources.
// The library's source reads the loaded tables; tests give small sets of
// their own.
#pragma once

#include "compat/WinTypes.h"

#include <array>
#include <string>
#include <vector>

// One row of the terrain set's random generation table: corners of kind B
// become kind A where a height map of roughness r / d lies from `low` to
// `high` (the first row cuts the base map at `low`).
struct TRandomTerrainRow {
    int kindA;
    int kindB;
    int low;
    int high;
    int r;
    int d;
};

struct TRandomMapDrawDef {
    std::string name;
    bool hasDisplayName;
    int groundKind; // bit 0 patch, bit 1 ground object, bit 2 ruin
    int width;      // footprint, tiles
    int height;
};

struct TRandomMapObjectDef {
    WORD classId;
    WORD flags;  // 0x0020 marks an animal
    int terrain; // 0 air, 1 land, 2 water
    int width;   // footprint of its picture, tiles
    int height;
};

// A shape bitmap as 16-bit pixel values, row by row.
struct TRandomMapShape {
    int width = 0;
    int height = 0;
    std::vector<WORD> pixels;
};

class CRandomMapSource {
public:
    virtual ~CRandomMapSource();

    virtual std::string TerrainSetName() const = 0;
    virtual int WaterCount() const = 0;
    // Whether the transition between kinds i and j exists (either order).
    virtual bool IsTerrainPresent(int i, int j) const = 0;
    virtual std::vector<TRandomTerrainRow> RandomTerrainRows() const = 0;
    // Row 0-6 of the random tree table (by map size).
    virtual std::array<int, 8> RandomTreeRow(int row) const = 0;
    // The tree ids allowed on a terrain kind, in tree order.
    virtual std::vector<int> TreesAllowedOn(int kind) const = 0;
    // The draw definitions in table order.
    virtual std::vector<TRandomMapDrawDef> DrawDefs() const = 0;
    // The object definitions of the first block, in table order.
    virtual std::vector<TRandomMapObjectDef> ObjectDefs() const = 0;

    // Reads a shape bitmap through the file system (16-bit 5-5-5 pixels;
    // 24-bit pixels are reduced to 5-5-5). False when it cannot be read.
    virtual bool LoadShape(const char* path, TRandomMapShape& shape) const;
    // Starting gold, stone, food and wood of a row of DATA\Res.ini (0 Low,
    // 1 Medium, 2 High); zeros for a missing file, section or key.
    virtual std::array<DWORD, 4> StartingResources(int level) const;
};

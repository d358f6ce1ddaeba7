// What the image and terrain code of the engine uses of the game data: the
// draw-definition table, the player colour maps and the master palette, and
// the terrain tables. The game data installs its functions at start-up; tests
// install small fakes. Every entry may be null: the code then does without.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

class CBitmap;
class CImage;
class CPalette;
struct tagDrawDef;

// One terrain tile picture of the terrain tables.
struct TTerrainTile {
    CBitmap* pBitmap; // null when not loaded; owned by the terrain tables
    const char* path; // where it was read from
    bool marked;      // not to be pre-lit
};

struct TGameDataServices {
    // Draw definitions.
    tagDrawDef* (*findDrawDef)(const char* name);
    tagDrawDef* (*findDrawDefByImage)(const char* imagePath);
    tagDrawDef* (*addDrawDef)(const char* imagePath);
    // Attaches the geometry of a loaded image to its definition.
    tagDrawDef* (*useDrawDef)(tagDrawDef* def, CImage* image);
    // Colours: the 256-byte colour map of player `index`, the master palette
    // and the range of reserved colours that run-length palettes take from it.
    const BYTE* (*getColorMap)(int index);
    CPalette* (*getMasterPalette)();
    void (*getReservedColors)(DWORD* first, DWORD* count);
    // Terrain: tile `entry` (0..8) of `group` (0..9), or null; the terrain
    // set's name; the lighting setting (0 off, 1 on, 2 map only); the number
    // of water terrain kinds; the vertex flag grid ((n + 1) x (n + 1) words for
    // map size n) or null.
    TTerrainTile* (*getTerrainTile)(int group, int entry);
    const char* (*getTerrainSetName)();
    int (*getLightingSetting)();
    int (*getWaterTerrainCount)();
    DWORD* (*getVertexFlags)(int* mapSize);
};

// The installed services (all null by default).
const TGameDataServices& GetGameDataServices();
// Installs a copy of `services`; null puts the empty set back.
void SetGameDataServices(const TGameDataServices* services);

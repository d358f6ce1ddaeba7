// Small 16-bit pictures of a tile map: each pixel is the average of the
// minimap colours of a block of tiles. The map lists draw previews of map
// files with it, and the scenario loader the overview picture of the minimap.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

class CBitmap;
struct tagMapHandle;

// The minimap colours of the loaded terrain set (0x00RRGGBB: blue in the low
// byte), set when the game loads a terrain set.
struct TMinimapColors {
    DWORD terrain[8]; // by terrain number
    DWORD tree;
    DWORD cliff;
    WORD treeThreshold; // tree values above it show the tree colour
};

const TMinimapColors& GetMinimapColors();
void SetMinimapColors(const TMinimapColors& colors);
// All colours black, threshold 0.
void ClearMinimapColors();

// Averages blocks of tile records (two 32-bit words a tile, row by row; of the
// first word the tile code in the low half and bit 29 are read) into 5-5-5
// pixels, one row of `previewColumns` after the other. A block is map / preview
// tiles on each axis (at least 1); map tiles beyond the last whole block are
// left out, and a pixel whose block lies beyond the map is 0. Returns 1, or 0
// (nothing written) for null buffers or a size that is not positive.
int BuildMinimap(const std::uint32_t* tiles, WORD* pixels, int mapColumns, int mapRows, int previewColumns,
                 int previewRows);

// A side x side 5-5-5 picture of the map's tiles, or null (no map, a side that
// is not positive, a tiles section that does not hold the map, no memory). The
// map stays open: the caller closes it.
CBitmap* BuildMapPreview(tagMapHandle* map, int side);

// tagDrawDef: the draw definition of one picture of the game (its image file,
// frame grid and frame size, object footprint, hot spot, selection box,
// animation timing and terrain use). The definition table that owns these
// records belongs to the game data; images point to their definition, take
// their geometry from it and are cached under it.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

struct tagObjMoves;

// Image kinds of a definition: not yet known, a .bmp file, an .rle file.
enum : BYTE {
    DRAWDEF_IMAGE_UNKNOWN = 0,
    DRAWDEF_IMAGE_BMP = 1,
    DRAWDEF_IMAGE_RLE = 2,
};

struct tagDrawDef {
    char name[32];
    char image[64]; // image path, "IMAGES\..."
    char displayName[32];
    char* detailedName; // heap text or null
    DWORD serial;
    DWORD useCount;          // images that use the definition
    std::int32_t frameCount; // -1 until an image is attached
    BYTE cols;
    BYTE rows;
    std::int16_t width; // one frame, in pixels
    std::int16_t height;
    std::int16_t objX;
    std::int16_t objY;
    std::int16_t objWidth;  // in tiles
    std::int16_t objHeight; // in tiles
    std::int16_t selX;
    std::int16_t selY;
    std::int16_t selWidth;
    std::int16_t selHeight;
    std::int16_t hotX;
    std::int16_t hotY;
    BYTE startCol;
    BYTE startRow;
    BYTE fps;
    tagObjMoves* pMoves;
    BYTE* pFootprintMask;
    BYTE* pFootprintGrid;
    tagDrawDef* pShadow;
    BYTE terrainMask;
    BYTE groundKind;
    BYTE ruinPoints;
    std::int16_t depth;
    BYTE footprintLoaded;
    BYTE* pPoints;
    // The image side of the definition.
    BYTE imageKind; // DRAWDEF_IMAGE_...
    DWORD colorKey; // pixel value drawn transparent; COLOR_KEY_NONE for none
};

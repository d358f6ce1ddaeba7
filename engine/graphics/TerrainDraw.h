// The 16-bit routines behind terrain drawing: the half-darkening fill, the
// edge and cliff blits that compose a tile from a mask and two pictures, the
// block mover, the terrain light map with its shade buffer, and the expansion
// of map tile codes. Pixels are 5-5-5 or 5-6-5 as the screen kind says.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <cstdint>

class CBitmap;
class CDC;

// Every pixel of the rectangle (relative to the context's origin) becomes
// (pixel >> 1) & 0x3DEF in 5-5-5, & 0x7BEF in 5-6-5. The rectangle is cut at
// the edges of the context's bitmap.
void FillHalfDark(CDC* dc, int x, int y, int width, int height);
// Copies the mask's block to the destination, except that mask pixels equal
// to `key1` take image B's pixel and those equal to `key2` image C's at the
// same offset. Nothing for an empty block, a bitmap without a block or one
// that is not 16-bit; the block is cut to what every bitmap holds. The keys
// are in the mask's kind; a 5-5-5 pixel written to a 5-6-5 destination, or
// the other way, is moved to the destination's kind.
void DrawTerrainEdge(CBitmap* dst, int x, int y, CBitmap* mask, int maskX, int maskY, int width, int height,
                     CBitmap* imageB, int bX, int bY, CBitmap* imageC, int cX, int cY, DWORD key1,
                     DWORD key2);
// The mask pixel, or image B's where the mask equals the key, each moved to
// the destination's kind as DrawTerrainEdge does.
void DrawTerrainCliff(CBitmap* dst, int x, int y, CBitmap* mask, int maskX, int maskY, int width, int height,
                      CBitmap* imageB, int bX, int bY, DWORD key);
// Copies `rows` rows of `width` pixels inside one 16-bit bitmap, bottom row
// first when the destination lies below the source; cut to the bitmap.
void MoveBlock(CBitmap* bitmap, int fromX, int fromY, int toX, int toY, int width, int rows);
// The process-wide block mover, installed by the graphics start-up (MoveBlock);
// null before it.
using TBlockMover = void (*)(CBitmap* bitmap, int fromX, int fromY, int toX, int toY, int width, int rows);
TBlockMover GetBlockMover();
void SetBlockMover(TBlockMover mover);
// Lights the rectangle of the bitmap from the light map starting at
// (lightX, lightY), wrapping round the light map's edges: each channel c of a
// pixel becomes light curve[level x 32 + c] for the light map's level there.
void ApplyLight(CBitmap* bitmap, int x, int y, int width, int height, int lightX, int lightY);

// Loads (or frees, with the lighting setting 0) the terrain light map of the
// terrain set, pre-lights the terrain tiles and rebuilds the shade buffer.
// With `reload` the loaded terrain tiles are read again first.
TError LoadTerrainLight(bool reload);
// Frees the light map and the shade buffer.
void FreeTerrainLight();
// The light map (an 8-bit bitmap of levels 0..31, 0 = full light), null when
// none is kept.
CBitmap* GetTerrainLightMap();
// Size of the light map last loaded.
int GetTerrainLightWidth();
int GetTerrainLightHeight();
// The shade of every light-map pixel, row by row; null when none.
const BYTE* GetTerrainShade();

// Turns width x height 16-bit tile codes in place into 8-byte records (the
// buffer must hold 8 bytes per tile), from the last to the first: the low
// 32 bits are the code with its path class in bits 17-18, the high 32 bits 0.
// Then resets the vertex flag grid when there is one. Returns 1, 0 for a null
// or empty array.
int ExpandTileCodes(void* tiles, int width, int height, int flag, int fill);
// The path class of a tile code: 0 blocked, 1 land, 2 water, 3 both.
int ClassifyTileCode(WORD code, int waterKinds);

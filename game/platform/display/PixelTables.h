// The game's own pixel routines beside the engine's drawing code: colour
// tables that recolour and desaturate 16-bit pixels (the game clock builds
// them for the shading of the game view, which remaps its pixels through
// them), the native value of pure green, and the copy of a rectangle within a
// bitmap that the graphics start-up installs as the engine's block mover.
//
// 16-bit layouts: 5-5-5 (red bits 10-14, green 5-9, blue 0-4, bit 15 free) and
// 5-6-5 (red 11-15, green 5-10, blue 0-4). Components are widened to 8 bits by
// shifting left (5 bits by 3, 6 bits by 2) with the low bits 0.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/graphics/DC.h"

class CBitmap;
class CPalette;

// Entries of a colour table, indexed by a 16-bit pixel.
constexpr DWORD COLOR_TABLE_SIZE = 65536;
// The 5-5-5 table keeps the recoloured pixels without desaturation here,
// above the recoloured and desaturated ones.
constexpr DWORD COLOR_TABLE_555_PLAIN = 32768;

// Moves the pixel's colour toward its grey level: grey = 0.1 blue + 0.6 green
// + 0.3 red (of the widened components), and each component becomes
// (component - grey) x factor + grey, cut toward zero and to 0 .. 255, then
// narrowed to its top bits. Factor 1 keeps the colour, 0 gives grey. The
// 5-5-5 result has bit 15 clear.
void DesaturatePixel555(WORD* pixel, float factor);
void DesaturatePixel565(WORD* pixel, float factor);

// Fills `table` (COLOR_TABLE_SIZE entries). Each level c of a channel with
// weight k and top level m (31; 63 for the 6-bit green) becomes
// ((c - m) x c x ((k - 1) x d) + 1) x c x scale, cut toward zero and to
// 0 .. m, where d is -1/240 for 5-bit channels and -1/992 for the 6-bit green
// (single-precision values): weight 1 is a straight line, other weights bend
// the middle levels up or down. The recoloured pixel is desaturated by
// `desaturation` (as above) and stored at the entry of the original pixel; the
// 5-5-5 table also keeps the recoloured pixel alone at that entry +
// COLOR_TABLE_555_PLAIN.
void BuildColorTable555(WORD* table, float redWeight, float greenWeight, float blueWeight, float scale,
                        float desaturation);
void BuildColorTable565(WORD* table, float redWeight, float greenWeight, float blueWeight, float scale,
                        float desaturation);

// The display's light table: the colour table through which the game view's
// painted pixels go while the game clock darkens the display. Builds it for
// the display's pixel kind: the 5-6-5 builder for a 5-6-5 display, the 5-5-5
// builder for every other (their pixels are not remapped).
void BuildLightTable(int pixelKind, float redWeight, float greenWeight, float blueWeight, float scale,
                     float desaturation);
// The light table for bitmaps of `pixelKind`: null unless one was built for a
// display of that 16-bit kind.
const WORD* GetLightTable(int pixelKind);
// Frees the light table.
void FreeLightTable();

// Replaces every pixel of the rectangle (inclusive, cut to the bitmap) of a
// 16-bit bitmap by the table's entry for it. Other bitmaps are left alone.
void RemapRect16(CBitmap* bitmap, const TRect* rect, const WORD* table);

// The native pixel value of pure green (0, 255, 0): for 8-bit pixels the
// palette's nearest index (0 without a palette); 992 for 5-5-5; 65280 for
// 24-bit; 1984 for 5-6-5; 0 for anything else (32-bit included).
DWORD GetGreenPixelValue(const CBitmap* bitmap);
DWORD GetGreenPixelValue(int pixelKind, const CPalette* palette);

// Copies the rectangle of `width` x `rows` pixels at (fromX, fromY) of the
// bitmap to (toX, toY) of the same bitmap, for every pixel depth; overlapping
// areas are copied as they were before the copy. Parts outside the bitmap are
// cut off both rectangles alike.
void CopyWithinBitmap(CBitmap* bitmap, int fromX, int fromY, int toX, int toY, int width, int rows);

// The graphics start-up of the game: the engine's (InitGraphics), and, when
// the game exists at that moment, CopyWithinBitmap as the block mover.
TError InitGameGraphics(bool gameExists);

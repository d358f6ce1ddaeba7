// The blitters of run-length images and their ten dispatch tables. A table has
// 64 entries indexed by run-data kind x 8 + destination kind; an empty entry
// draws nothing. Every blitter shares one clipped row walk and differs only in
// what it does with each visible stretch of opaque pixels.
#pragma once

#include "compat/WinTypes.h"
#include "engine/graphics/RleData.h"

enum ERleTable : int {
    RLE_TABLE_PLAIN = 0,           // T1
    RLE_TABLE_COLORMAPPED = 1,     // T2
    RLE_TABLE_TRANSLUCENT8 = 2,    // T3
    RLE_TABLE_SHADOW = 3,          // T4
    RLE_TABLE_SHADOW_ALT = 4,      // T5
    RLE_TABLE_SHADOW_ALL = 5,      // T6
    RLE_TABLE_TRANSLUCENT = 6,     // T7
    RLE_TABLE_TRANSLUCENT_ALT = 7, // T8
    RLE_TABLE_LIGHTMAPPED = 8,     // T9
    RLE_TABLE_RECOLOR = 9,         // T10
    RLE_TABLE_COUNT = 10,
};

// The table `index` (ERleTable), filled on first use; null for an unknown index.
const TRleBlitter* GetRleTable(int index);
// The shadow and translucent tables in use: T4 and T7, or T5 and T8 when the
// alternative tables were chosen.
const TRleBlitter* GetRleShadowTable();
const TRleBlitter* GetRleTranslucentTable();
// Chooses the alternative shadow and translucent tables when
// GRAPHICS_FLAG_ALT_RLE_TABLES is set in `flags`.
void SelectRleTables(DWORD flags);

// Converter tables of the special draw modes of bitmap images, in the form of
// the pixel-row converters (8 x 8, source kind x 8 + destination kind). Every
// converter skips source pixels equal to the colour key; the remap argument
// carries the mode's map as each table says.
#pragma once

#include "compat/WinTypes.h"
#include "engine/graphics/RowConverters.h"

// The remap argument of the masked tables: the blend map (masked blend only)
// and the mask byte that matches the first source pixel of the blit, with the
// mask's row stride. Pixels whose mask byte is 0 are left alone.
struct TEffectMask {
    const BYTE* pMap;
    const BYTE* pMask;
    int maskStride;
};

// Remap: a 32 x 32 blend map. Cells (3,3) and (6,6).
const TRowConverter* GetBlendConverters();
// Remap: a TEffectMask. Cells (3,3) and (6,6).
const TRowConverter* GetMaskedBlendConverters();
// 50% translucent; remap unused. Cells (3,3) and (6,6).
const TRowConverter* GetTranslucentConverters();
// Remap: a TEffectMask (its map unused). Cells (3,3) and (6,6).
const TRowConverter* GetMaskedTranslucentConverters();
// Source cells of an operation byte and a 5-5-5 colour; remap unused. Cell (4,3).
const TRowConverter* GetOverlayConverters();
// Remap: a ramp of 256 16-bit pixels. Cells (1,3), (1,6), (3,3) and (6,6).
const TRowConverter* GetRecolorConverters();
// The 8-bit source is a light level through the light curve; remap unused.
// Cells (1,3) and (1,6).
const TRowConverter* GetLightConverters();

// Clears and fills the seven tables (part of the graphics start-up).
void FillEffectConverters();

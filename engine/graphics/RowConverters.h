// Pixel-row converters: the per-pixel work of every blit between bitmaps of
// the same or different pixel kinds, chosen from an 8 x 8 table indexed by
// source kind x 8 + destination kind. An empty entry means no conversion.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <cstdint>

class CPalette;

// No colour key: every source pixel is drawn.
constexpr DWORD COLOR_KEY_NONE = 0xFFFFFFFF;

// A remap pointer with all bits set asks an 8-bit to 8-bit blit to build its
// remap from the two palettes (each source entry to the nearest destination entry).
inline const BYTE* RemapFromPalettes() {
    return reinterpret_cast<const BYTE*>(~std::uintptr_t(0));
}

// Converts `height` rows of `width` pixels. Strides are signed byte steps from
// one row to the next. A source pixel equal to the colour key (compared in the
// source's own width) is skipped. Returns 0, or the error of a palette table
// that had to be built and could not be; nothing is drawn then.
using TRowConverter = TError (*)(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width,
                                 int height, DWORD key, const BYTE* pRemap, CPalette* pSrcPalette,
                                 CPalette* pDstPalette);

constexpr int kRowConverterCount = 64;

// The table of converters, filled once and never changed.
const TRowConverter* GetRowConverters();

// The converter for a pair of pixel kinds from `table`, or null.
inline TRowConverter FindRowConverter(const TRowConverter* table, int srcKind, int dstKind) {
    if (!table || srcKind < 0 || srcKind > 7 || dstKind < 0 || dstKind > 7)
        return nullptr;
    return table[srcKind * 8 + dstKind];
}

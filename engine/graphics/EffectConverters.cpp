/*
 * Implements the special draw modes as pixel loops over 16-bit destinations and files them in
 * seven tables indexed by source and destination kind. Each converter checks its map, then hands a
 * small per-pixel operation to Each, which does the walking and the colour-key test. A missing map
 * or mask is not an error: the converter returns null, the success value, and leaves the
 * destination as it was. The tables live in one static object that is filled on first use and can
 * be refilled in place.
 */
#include "engine/graphics/EffectConverters.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Runs `op(source value, destination address, column, row)` over every source
// pixel of `SrcBytes` bytes that is not the key; destinations are 16-bit.
template <int SrcBytes, typename Op>
void Each(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height, DWORD key,
          Op op) {
    // The key is compared in as many bytes as a source pixel has, so its higher bits do not
    // matter. Whether there is a key at all is tested on the full value, because once masked it
    // could not be told from a real pixel value.
    constexpr DWORD keyMask = SrcBytes == 1 ? 0xFF : SrcBytes == 2 ? 0xFFFF : 0xFFFFFF;
    const bool keyed = key != COLOR_KEY_NONE;
    const DWORD k = key & keyMask;
    for (int y = 0; y < height; ++y, pSrc += srcStride, pDst += dstStride) {
        for (int x = 0; x < width; ++x) {
            const BYTE* s = pSrc + x * SrcBytes;
            const DWORD v = LoadLEBytes(s, SrcBytes);
            if (keyed && v == k)
                continue;
            op(v, pDst + x * 2, x, y);
        }
    }
}

DWORD HalfMask(bool is565) {
    // Clears the bits that would drop into the next lower field when a sum is halved, which leaves
    // room for that field's carry. Blue in 5-5-5 can keep its low bit, as it falls off the end.
    // The cost is a little brightness: white over white gives 0x7BDF in 5-5-5 and 0xF7DE in 5-6-5.
    return is565 ? 0xF7DE : 0x7BDF;
}

template <bool Is565>
TError Blend(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height, DWORD key,
             const BYTE* pRemap, CPalette*, CPalette*) {
    if (!pRemap)
        return nullptr;
    Each<2>(pSrc, pDst, srcStride, dstStride, width, height, key, [pRemap](DWORD v, BYTE* d, int, int) {
        StoreLE16(d, Is565 ? BlendPixel565(v, LoadLE16(d), pRemap) : BlendPixel555(v, LoadLE16(d), pRemap));
    });
    return nullptr;
}

template <bool Is565>
TError MaskedBlend(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height,
                   DWORD key, const BYTE* pRemap, CPalette*, CPalette*) {
    // For the masked modes the remap pointer is really a TEffectMask; a plain colour map passed
    // here would have its bytes read as pointers.
    const auto* mask = reinterpret_cast<const TEffectMask*>(pRemap);
    if (!mask || !mask->pMap || !mask->pMask)
        return nullptr;
    Each<2>(pSrc, pDst, srcStride, dstStride, width, height, key, [mask](DWORD v, BYTE* d, int x, int y) {
        // x and y count from the first pixel of this call, so pMask must already point at the byte
        // for that pixel. Widening y first keeps the product from overflowing int on large masks.
        if (mask->pMask[std::ptrdiff_t(y) * mask->maskStride + x] == 0)
            return;
        StoreLE16(d, Is565 ? BlendPixel565(v, LoadLE16(d), mask->pMap)
                           : BlendPixel555(v, LoadLE16(d), mask->pMap));
    });
    return nullptr;
}

template <bool Is565>
TError Translucent(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height,
                   DWORD key, const BYTE*, CPalette*, CPalette*) {
    const DWORD m = HalfMask(Is565);
    Each<2>(pSrc, pDst, srcStride, dstStride, width, height, key,
            [m](DWORD v, BYTE* d, int, int) { StoreLE16(d, WORD(((v & m) + (LoadLE16(d) & m)) >> 1)); });
    return nullptr;
}

template <bool Is565>
TError MaskedTranslucent(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height,
                         DWORD key, const BYTE* pRemap, CPalette*, CPalette*) {
    const auto* mask = reinterpret_cast<const TEffectMask*>(pRemap);
    if (!mask || !mask->pMask)
        return nullptr;
    const DWORD m = HalfMask(Is565);
    Each<2>(pSrc, pDst, srcStride, dstStride, width, height, key, [mask, m](DWORD v, BYTE* d, int x, int y) {
        if (mask->pMask[std::ptrdiff_t(y) * mask->maskStride + x] != 0)
            StoreLE16(d, WORD(((v & m) + (LoadLE16(d) & m)) >> 1));
    });
    return nullptr;
}

// Halves each 5-5-5 field; the sum of two halves never carries across fields.
inline DWORD Half555(DWORD v) {
    return (v & 0x7BDE) >> 1;
}

TError Overlay(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height, DWORD key,
               const BYTE*, CPalette*, CPalette*) {
    Each<3>(pSrc, pDst, srcStride, dstStride, width, height, key, [](DWORD v, BYTE* d, int, int) {
        // The low byte of the three is the operation and the upper two are the colour. The key
        // test in Each covers all three bytes.
        const DWORD op = v & 0xFF;
        const DWORD color = (v >> 8) & 0xFFFF;
        const DWORD dest = LoadLE16(d);
        // Quarter steps are built from repeated halving. For a field of 16 over 8, half is 8 + 4 =
        // 12; operation 1 gives 8 + 6 = 14 (three quarters colour), 2 gives 12, 3 gives 4 + 6 =
        // 10, and 4 stores the colour itself. Other values leave the destination alone.
        const DWORD half = Half555(color) + Half555(dest);
        switch (op) {
        case 1:
            StoreLE16(d, WORD(Half555(color) + Half555(half)));
            break;
        case 2:
            StoreLE16(d, WORD(half));
            break;
        case 3:
            StoreLE16(d, WORD(Half555(dest) + Half555(half)));
            break;
        case 4:
            StoreLE16(d, WORD(color));
            break;
        default:
            break;
        }
    });
    return nullptr;
}

// The ramp entry of a 16-bit colour's luminance.
inline WORD RampOf(const BYTE* ramp, const BYTE* lum, DWORD lumLimit, DWORD v) {
    // Colours past the end of the luminance map use its last entry. The luminance is a byte and
    // ramp entries take two, so the ramp must hold 512 bytes.
    return LoadLE16(ramp + 2 * std::size_t(lum[v <= lumLimit ? v : lumLimit]));
}

TError Recolor16(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height, DWORD key,
                 const BYTE* pRemap, CPalette*, CPalette*) {
    // Nothing here tells 5-5-5 from 5-6-5, though both cells share this function: the luminance
    // map and the ramp must be made for the format in use.
    const BYTE* ramp = pRemap;
    DWORD lumSize = 0;
    const BYTE* lum = GetLuminanceMap(&lumSize);
    if (!ramp || !lum)
        return nullptr;
    Each<2>(pSrc, pDst, srcStride, dstStride, width, height, key,
            [=](DWORD v, BYTE* d, int, int) { StoreLE16(d, RampOf(ramp, lum, lumSize - 1, v)); });
    return nullptr;
}

TError Recolor8(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height, DWORD key,
                const BYTE* pRemap, CPalette* pSrcPalette, CPalette*) {
    const BYTE* ramp = pRemap;
    DWORD lumSize = 0;
    const BYTE* lum = GetLuminanceMap(&lumSize);
    if (!ramp || !lum || !pSrcPalette)
        return nullptr;
    // The pixel format comes from the global setting, not from the table cell, so the setting has
    // to agree with the destination bitmap.
    const bool use565 = GetGraphicsSettings().use565;
    TError err = use565 ? pSrcPalette->Build565Table() : pSrcPalette->Build555Table();
    if (err)
        return err;
    // A full zeroed array lets any 8-bit pixel serve as an index: with a palette of 16 colours,
    // pixels 16..255 are looked up as colour 0. Copying also limits the table lock to this block,
    // before the drawing starts.
    WORD colors[256] = {};
    {
        CHandleLock table(use565 ? pSrcPalette->Get565TableHandle() : pSrcPalette->Get555TableHandle());
        if (!table.Get())
            return ERR_LOCKFAIL;
        const DWORD count = pSrcPalette->GetCount() < 256 ? pSrcPalette->GetCount() : 256;
        for (DWORD i = 0; i < count; ++i)
            colors[i] = LoadLE16(table.Get() + i * 2);
    }
    Each<1>(pSrc, pDst, srcStride, dstStride, width, height, key,
            [&](DWORD v, BYTE* d, int, int) { StoreLE16(d, RampOf(ramp, lum, lumSize - 1, colors[v])); });
    return nullptr;
}

template <bool Is565>
TError Light(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height, DWORD key,
             const BYTE*, CPalette*, CPalette*) {
    const BYTE* curve = GetLightCurve();
    Each<1>(pSrc, pDst, srcStride, dstStride, width, height, key, [curve](DWORD level, BYTE* d, int, int) {
        // The curve is 32 rows of 32 bytes, one row per light level. Levels above 31 use the last
        // row, so level 40 reads from offset 992.
        const BYTE* row = curve + (level < 32 ? level : 31) * 32;
        const DWORD v = LoadLE16(d);
        // Green is looked up by its upper five bits, so its lowest bit becomes 0 in 5-6-5. Curve
        // values must stay within 0..31, or they would spill into the neighbouring field.
        if (Is565)
            StoreLE16(d, WORD(row[(v >> 11) & 31] << 11 | row[(v >> 6) & 31] << 6 | row[v & 31]));
        else
            StoreLE16(d, WORD(row[(v >> 10) & 31] << 10 | row[(v >> 5) & 31] << 5 | row[v & 31]));
    });
    return nullptr;
}

struct TEffectTables {
    TRowConverter blend[kRowConverterCount];
    TRowConverter maskedBlend[kRowConverterCount];
    TRowConverter translucent[kRowConverterCount];
    TRowConverter maskedTranslucent[kRowConverterCount];
    TRowConverter overlay[kRowConverterCount];
    TRowConverter recolor[kRowConverterCount];
    TRowConverter light[kRowConverterCount];

    TEffectTables() { Fill(); }

    void Fill() {
        for (TRowConverter* t : {blend, maskedBlend, translucent, maskedTranslucent, overlay, recolor, light})
            std::fill(t, t + kRowConverterCount, nullptr);
        // Source kind times 8 plus destination kind, so c43 is cell 35. A converter must sit in a
        // cell whose source pixel size matches its Each instance; cells not set below stay null.
        constexpr int c33 = 3 * 8 + 3, c66 = 6 * 8 + 6, c13 = 1 * 8 + 3, c16 = 1 * 8 + 6, c43 = 4 * 8 + 3;
        blend[c33] = Blend<false>;
        blend[c66] = Blend<true>;
        maskedBlend[c33] = MaskedBlend<false>;
        maskedBlend[c66] = MaskedBlend<true>;
        translucent[c33] = Translucent<false>;
        translucent[c66] = Translucent<true>;
        maskedTranslucent[c33] = MaskedTranslucent<false>;
        maskedTranslucent[c66] = MaskedTranslucent<true>;
        overlay[c43] = Overlay;
        recolor[c13] = Recolor8;
        recolor[c16] = Recolor8;
        recolor[c33] = Recolor16;
        recolor[c66] = Recolor16;
        light[c13] = Light<false>;
        light[c16] = Light<true>;
    }
};

TEffectTables& Tables() {
    // Built on the first call, so the getters return filled tables even before
    // FillEffectConverters has run.
    static TEffectTables tables;
    return tables;
}

} // namespace

// This and the getters below return the first cell of a table that lasts as long as the program.
// Callers must expect null cells for unsupported pairs.
const TRowConverter* GetBlendConverters() {
    return Tables().blend;
}
const TRowConverter* GetMaskedBlendConverters() {
    return Tables().maskedBlend;
}
const TRowConverter* GetTranslucentConverters() {
    return Tables().translucent;
}
const TRowConverter* GetMaskedTranslucentConverters() {
    return Tables().maskedTranslucent;
}
const TRowConverter* GetOverlayConverters() {
    return Tables().overlay;
}
const TRowConverter* GetRecolorConverters() {
    return Tables().recolor;
}
const TRowConverter* GetLightConverters() {
    return Tables().light;
}

void FillEffectConverters() {
    // Refills the same arrays, so pointers handed out earlier stay valid, but cells are briefly
    // null meanwhile.
    Tables().Fill();
}

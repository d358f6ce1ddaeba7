/*
 * Converts rectangles of pixels from one pixel kind to another. GetRowConverters gives a table of
 * functions indexed by source kind * 8 + destination kind; a pair without a converter is null, so
 * the caller has to test the entry. Apart from unkeyed copies, which move whole rows, pixels go
 * through EachPixel, which leaves the destination untouched where the source matches the colour
 * key. Sources of 8 bits are looked up in palettes, wider pixels reach 8 bits through an inverse
 * table, and wider pairs use bit formulas.
 */
#include "engine/graphics/RowConverters.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs `convert(value, destination address)` over every source pixel that is
// not the colour key.
template <int SrcBytes, int DstBytes, typename Fn>
void EachPixel(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height, DWORD key,
               Fn convert) {
    // The key is cut to the width of a source pixel, so 0x1FF means index 0xFF for 8-bit pixels.
    // COLOR_KEY_NONE is tested on the whole value, since a masked key could look like a real
    // colour.
    constexpr DWORD keyMask = SrcBytes == 1 ? 0xFF : SrcBytes == 2 ? 0xFFFF : 0xFFFFFF;
    const bool keyed = key != COLOR_KEY_NONE;
    const DWORD k = key & keyMask;
    for (int y = 0; y < height; ++y, pSrc += srcStride, pDst += dstStride) {
        const BYTE* s = pSrc;
        BYTE* d = pDst;
        for (int x = 0; x < width; ++x, s += SrcBytes, d += DstBytes) {
            DWORD v = LoadLEBytes(s, SrcBytes);
            if (keyed && v == k)
                continue;
            convert(v, d);
        }
    }
}

// Same kind on both sides: whole rows are moved when there is no key.
template <int Bytes>
TError Copy(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height, DWORD key,
            const BYTE*, CPalette*, CPalette*) {
    // memmove allows source and destination to overlap within a row; the rows themselves are still
    // taken from first to last.
    if (key == COLOR_KEY_NONE) {
        for (int y = 0; y < height; ++y, pSrc += srcStride, pDst += dstStride)
            std::memmove(pDst, pSrc, std::size_t(width) * Bytes);
        return nullptr;
    }
    EachPixel<Bytes, Bytes>(pSrc, pDst, srcStride, dstStride, width, height, key,
                            [](DWORD v, BYTE* d) { StoreLEBytes(d, Bytes, v); });
    return nullptr;
}

// The remap a converter from 8-bit pixels applies first, or null. The marker
// pointer asks for a remap built from the palettes, which only 8-bit
// destinations have; `pBuilt` receives it.
const BYTE* ResolveRemap(const BYTE* pRemap, CPalette* pSrcPalette, CPalette* pDstPalette, BYTE* pBuilt) {
    // A caller's own table or null goes straight back. The marker needs both palettes and a
    // destination palette with entries; otherwise null makes Convert8To8 copy the indices
    // unchanged.
    if (pRemap != RemapFromPalettes())
        return pRemap;
    if (!pSrcPalette || !pDstPalette || pDstPalette->GetCount() == 0)
        return nullptr;
    std::fill(pBuilt, pBuilt + 256, BYTE(0));
    DWORD count = std::min<DWORD>(pSrcPalette->GetCount(), 256);
    for (DWORD i = 0; i < count; ++i) {
        DWORD entry = 0;
        if (pSrcPalette->GetEntry(i, &entry) != nullptr)
            continue;
        const BYTE color[3] = {BYTE(entry), BYTE(entry >> 8), BYTE(entry >> 16)};
        DWORD index = 0;
        std::int16_t best = CPalette::kSearchBound;
        TPalNearestQuery q = {color, 0, 255, &index, &best};
        pDstPalette->FindNearestInRange(&q);
        pBuilt[i] = BYTE(index);
    }
    return pBuilt;
}

TError Convert8To8(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height,
                   DWORD key, const BYTE* pRemap, CPalette* pSrcPalette, CPalette* pDstPalette) {
    // Lives in this frame because the remap returned may point to it and is used until EachPixel
    // ends.
    BYTE built[256];
    const BYTE* remap = ResolveRemap(pRemap, pSrcPalette, pDstPalette, built);
    if (!remap)
        return Copy<1>(pSrc, pDst, srcStride, dstStride, width, height, key, nullptr, nullptr, nullptr);
    EachPixel<1, 1>(pSrc, pDst, srcStride, dstStride, width, height, key,
                    [remap](DWORD v, BYTE* d) { d[0] = remap[v]; });
    return nullptr;
}

// Looks every one of the 256 source indices up once: indices past the end of
// the palette give black, so a short palette is never read beyond its end.
template <typename Lookup>
TError ConvertFrom8(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height,
                    DWORD key, const BYTE* pRemap, CPalette* pSrcPalette, int dstBytes, Lookup lookup) {
    if (!pSrcPalette)
        return ERR_BADPARAMS;
    DWORD values[256] = {};
    TError err = lookup(pSrcPalette, values);
    if (err)
        return err;
    const BYTE* remap = pRemap == RemapFromPalettes() ? nullptr : pRemap;
    // The colour key is compared with the source index before the remap: with key 5 and remap[7] =
    // 5, a pixel of 7 is written in colour 5 while a pixel of 5 is skipped.
    auto put = [&](DWORD v, BYTE* d) { StoreLEBytes(d, dstBytes, values[remap ? remap[v] : v]); };
    // dstBytes has to be 2, 3 or 4: it sets how many bytes `put` stores, and the case gives
    // EachPixel the matching step.
    switch (dstBytes) {
    case 2:
        EachPixel<1, 2>(pSrc, pDst, srcStride, dstStride, width, height, key, put);
        break;
    case 3:
        EachPixel<1, 3>(pSrc, pDst, srcStride, dstStride, width, height, key, put);
        break;
    default:
        EachPixel<1, 4>(pSrc, pDst, srcStride, dstStride, width, height, key, put);
        break;
    }
    return nullptr;
}

// Builds the palette's 16-bit table before asking for its handle, then widens the two-byte
// entries. Values past the palette's count are left as the caller set them, which is zero in
// ConvertFrom8.
TError LookupPixelTable(CPalette* pPalette, DWORD* pValues, bool is565) {
    TError err = is565 ? pPalette->Build565Table() : pPalette->Build555Table();
    if (err)
        return err;
    CHandleLock table(is565 ? pPalette->Get565TableHandle() : pPalette->Get555TableHandle());
    if (!table.Get())
        return ERR_LOCKFAIL;
    DWORD count = std::min<DWORD>(pPalette->GetCount(), 256);
    for (DWORD i = 0; i < count; ++i)
        pValues[i] = LoadLE16(table.Get() + i * 2);
    return nullptr;
}

TError LookupEntries(CPalette* pPalette, DWORD* pValues) {
    DWORD count = std::min<DWORD>(pPalette->GetCount(), 256);
    for (DWORD i = 0; i < count; ++i) {
        DWORD entry = 0;
        if (pPalette->GetEntry(i, &entry) == nullptr)
            pValues[i] = entry & 0xFFFFFF;
    }
    return nullptr;
}

TError Convert8To555(const BYTE* s, BYTE* d, int ss, int ds, int w, int h, DWORD key, const BYTE* remap,
                     CPalette* sp, CPalette*) {
    return ConvertFrom8(s, d, ss, ds, w, h, key, remap, sp, 2,
                        [](CPalette* p, DWORD* v) { return LookupPixelTable(p, v, false); });
}

TError Convert8To565(const BYTE* s, BYTE* d, int ss, int ds, int w, int h, DWORD key, const BYTE* remap,
                     CPalette* sp, CPalette*) {
    return ConvertFrom8(s, d, ss, ds, w, h, key, remap, sp, 2,
                        [](CPalette* p, DWORD* v) { return LookupPixelTable(p, v, true); });
}

TError Convert8To24(const BYTE* s, BYTE* d, int ss, int ds, int w, int h, DWORD key, const BYTE* remap,
                    CPalette* sp, CPalette*) {
    return ConvertFrom8(s, d, ss, ds, w, h, key, remap, sp, 3, LookupEntries);
}

TError Convert8To32(const BYTE* s, BYTE* d, int ss, int ds, int w, int h, DWORD key, const BYTE* remap,
                    CPalette* sp, CPalette*) {
    return ConvertFrom8(s, d, ss, ds, w, h, key, remap, sp, 4, LookupEntries);
}

// Conversions into 8-bit pixels go through the destination palette's inverse
// table, built when it is absent.
template <int SrcBytes, typename Slot>
TError ConvertTo8(const BYTE* pSrc, BYTE* pDst, int srcStride, int dstStride, int width, int height,
                  DWORD key, CPalette* pDstPalette, Slot slot) {
    if (!pDstPalette)
        return ERR_BADPARAMS;
    if (!pDstPalette->GetInverseTableHandle()) {
        TError err = pDstPalette->BuildInverseTable();
        if (err)
            return err;
    }
    CHandleLock table(pDstPalette->GetInverseTableHandle());
    if (!table.Get())
        return ERR_LOCKFAIL;
    // `slot` must give a 15-bit index with red in the top five bits, then green, then blue; both
    // callers stay within 0 to 32767.
    const BYTE* inverse = table.Get();
    EachPixel<SrcBytes, 1>(pSrc, pDst, srcStride, dstStride, width, height, key,
                           [inverse, slot](DWORD v, BYTE* d) { d[0] = inverse[slot(v)]; });
    return nullptr;
}

TError Convert555To8(const BYTE* s, BYTE* d, int ss, int ds, int w, int h, DWORD key, const BYTE*, CPalette*,
                     CPalette* dp) {
    // The mask drops bit 15, which holds no colour in a 5-5-5 pixel but would double the range of
    // the index.
    return ConvertTo8<2>(s, d, ss, ds, w, h, key, dp, [](DWORD v) { return v & 0x7FFF; });
}

TError Convert24To8(const BYTE* s, BYTE* d, int ss, int ds, int w, int h, DWORD key, const BYTE*, CPalette*,
                    CPalette* dp) {
    return ConvertTo8<3>(s, d, ss, ds, w, h, key, dp, [](DWORD v) {
        // Each channel keeps its top five bits: 0xFF8040 gives 31 * 1024 + 16 * 32 + 8 = 32264.
        return ((v >> 16 & 0xFF) >> 3) * 1024 + ((v >> 8 & 0xFF) >> 3) * 32 + ((v & 0xFF) >> 3);
    });
}

template <int SrcBytes, int DstBytes, DWORD (*Formula)(DWORD)>
TError ConvertByFormula(const BYTE* s, BYTE* d, int ss, int ds, int w, int h, DWORD key, const BYTE*,
                        CPalette*, CPalette*) {
    EachPixel<SrcBytes, DstBytes>(s, d, ss, ds, w, h, key,
                                  [](DWORD v, BYTE* p) { StoreLEBytes(p, DstBytes, Formula(v)); });
    return nullptr;
}

// Green's lowest bit is repeated into the new low green bit.
DWORD F555To565(DWORD v) {
    // Green 1 (0x0020) becomes 0x0060, which is green 3 of 63, and 0x7FFF becomes 0xFFFF.
    // RleData::Convert555To565 leaves the new bit clear and gives 0xFFDF, so the two paths can
    // differ by one green step. A set bit 15 moves to bit 16 and is cut off by the two-byte store.
    return ((v & 0xFFE0) << 1) + (v & 0x1F) + (v & 0x20);
}
DWORD F555To24(DWORD v) {
    // The five bits are shifted up without filling the low three, so full intensity 31 becomes 248
    // and 0x7FFF gives 0xF8F8F8. F555To32 makes the same value.
    return (v << 3 & 0xF8) | ((v >> 2) & 0xF8) << 8 | ((v >> 10 & 0x1F) << 3) << 16;
}
DWORD F555To32(DWORD v) {
    return ((v & 0x7C00) << 9) | ((v & 0x3E0) << 6) | ((v & 0x1F) << 3);
}
DWORD F24To555(DWORD v) {
    return ((v >> 16 & 0xFF) >> 3) << 10 | ((v >> 8 & 0xFF) >> 3) << 5 | ((v & 0xFF) >> 3);
}
// Blue, green, red stay in bytes 0, 1, 2: the 32-bit pixel is 0x00RRGGBB.
DWORD F24To32(DWORD v) {
    return v & 0xFFFFFF;
}
DWORD F565To555(DWORD v) {
    // After the shift the mask removes the low green bit and the displaced blue, which is then
    // taken from v itself: 0xFFFF gives 0x7FFF. A 15-bit colour widened by F555To565 comes back
    // unchanged.
    return ((v >> 1) & 0x7FE0) | (v & 0x1F);
}

struct TConverterTable {
    TRowConverter entries[kRowConverterCount] = {};
    // Entries start as null and the supported pairs are set here. There is no converter from
    // 32-bit pixels, and 5-6-5 goes only to 5-5-5 or to itself. The constexpr object below is
    // built at compile time, so the table is ready even during static initialisation.
    constexpr TConverterTable() {
        entries[PIXEL_KIND_8 * 8 + PIXEL_KIND_8] = Convert8To8;
        entries[PIXEL_KIND_8 * 8 + PIXEL_KIND_555] = Convert8To555;
        entries[PIXEL_KIND_8 * 8 + PIXEL_KIND_565] = Convert8To565;
        entries[PIXEL_KIND_8 * 8 + PIXEL_KIND_24] = Convert8To24;
        entries[PIXEL_KIND_8 * 8 + PIXEL_KIND_32] = Convert8To32;
        entries[PIXEL_KIND_555 * 8 + PIXEL_KIND_8] = Convert555To8;
        entries[PIXEL_KIND_555 * 8 + PIXEL_KIND_555] = Copy<2>;
        entries[PIXEL_KIND_555 * 8 + PIXEL_KIND_565] = ConvertByFormula<2, 2, F555To565>;
        entries[PIXEL_KIND_555 * 8 + PIXEL_KIND_24] = ConvertByFormula<2, 3, F555To24>;
        entries[PIXEL_KIND_555 * 8 + PIXEL_KIND_32] = ConvertByFormula<2, 4, F555To32>;
        entries[PIXEL_KIND_24 * 8 + PIXEL_KIND_8] = Convert24To8;
        entries[PIXEL_KIND_24 * 8 + PIXEL_KIND_555] = ConvertByFormula<3, 2, F24To555>;
        entries[PIXEL_KIND_24 * 8 + PIXEL_KIND_24] = Copy<3>;
        entries[PIXEL_KIND_24 * 8 + PIXEL_KIND_32] = ConvertByFormula<3, 4, F24To32>;
        entries[PIXEL_KIND_565 * 8 + PIXEL_KIND_555] = ConvertByFormula<2, 2, F565To555>;
        entries[PIXEL_KIND_565 * 8 + PIXEL_KIND_565] = Copy<2>;
    }
};

constexpr TConverterTable kConverters;

} // namespace

const TRowConverter* GetRowConverters() {
    return kConverters.entries;
}

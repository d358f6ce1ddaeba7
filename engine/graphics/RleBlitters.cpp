/*
 * Draws run-length encoded sprites into 8-bit and 16-bit bitmaps, leaving untouched the pixels
 * that the runs skip. A caller fetches a table of 64 blitters and picks the cell for its source
 * and destination kinds. The blitter prepares its colours or masks once, then passes a small
 * per-pixel operation to the shared row walk, which does the locking, decoding and horizontal
 * clipping. The meaning of the untyped last argument depends on the table: a plain array of 16-bit
 * colours or an effect record. The tables are built once; only the choice of shadow and
 * translucent table changes later.
 */
#include "engine/graphics/RleBlitters.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"

#include <cstring>
#include <initializer_list>

namespace {

// Halving masks of the translucent blend and of the darkening.
constexpr DWORD kHalfMask555 = 0x7BDF;
// Clearing the lowest bit of red, green and blue leaves a free bit below each channel, so two
// masked pixels can be added without a carry changing a neighbour. The 555 mask keeps blue's
// lowest bit, which the shift drops anyway.
constexpr DWORD kHalfMask565 = 0xF7DE;
// Applied after a right shift by one: clears the top bit of each channel, where the lowest bit of
// the channel above has landed.
constexpr DWORD kDarkMask555 = 0x3DEF;
constexpr DWORD kDarkMask565 = 0x7BEF;

// The clipped row walk shared by every blitter. For each row it passes over
// the runs left of `srcX` without touching their pixels, then hands each
// visible stretch of opaque pixels to `op(dst, src, n)`, where `src` points to
// the stretch's first pixel in the runs (past the skipped part of a run cut by
// the left edge). Runs are walked with their payload of `payload` bytes per
// pixel, so kinds with pixels and the shadow kind walk alike.
template <class Op>
void WalkRows(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width, int rows,
              Op op) {
    // Only the left and right edges of the source are cut here. The caller must already have
    // clipped x, y, width and rows to the destination, because just the first pixel's address is
    // looked up and the rest follows from the stride.
    if (width <= 0 || rows <= 0 || !data->hData)
        return;
    // Both blocks stay locked for the whole walk, since the operation works on raw pointers into
    // them.
    CHandleLock runsLock(data->hData);
    CHandleLock dstLock(dst->GetBitsHandle());
    const BYTE* runs = runsLock.Get();
    if (!runs || !dstLock.Get())
        return;
    const int payload = data->PayloadBytes();
    const int dstBytes = dst->GetBytesPerPixel();
    const int stride = dst->GetStride();
    const DWORD size = data->size;
    const int right = srcX + width; // first column past the drawn part
    BYTE* dstRow = dst->PixelAddress(x, y);
    if (!dstRow)
        return;
    for (int r = 0; r < rows; ++r, dstRow += stride) {
        const int row = srcRow + r;
        // A row outside the source ends the whole drawing, so a negative srcRow draws nothing,
        // even if later rows would be valid.
        if (row < 0 || row >= data->height)
            break;
        // The block begins with one 4-byte offset per row, counted from the start of the block.
        std::size_t at = LoadLE32(runs + std::size_t(row) * 4);
        int position = 0;
        // A run is a skip byte, a count byte and the payload. No marker ends a row: the walk stops
        // when position reaches the right edge, so a row's runs must carry it that far, or the
        // bytes that follow are read as further runs.
        while (at + 2 <= size) {
            const int skip = runs[at];
            const int count = runs[at + 1];
            at += 2;
            position += skip;
            if (position >= right)
                break;
            const std::size_t pixels = at;
            // Moves to the next run header before any clipping, so a run cut or hidden at the left
            // still leaves the walk in step.
            at += std::size_t(count) * payload;
            // A run whose payload would pass the end of the data is dropped whole, and the row
            // ends.
            if (at > size)
                break;
            const int start = position;
            int first = start; // first visible pixel of the run
            int end = start + count;
            position = end;
            if (end <= srcX)
                continue;
            if (first < srcX)
                first = srcX;
            if (end > right)
                end = right;
            // With srcX 10 and width 20, a first run of skip 6 and count 8 covers columns 6 to 13.
            // It is drawn from column 10: destination offset 0, source offset 4 pixels, length 4.
            op(dstRow + std::ptrdiff_t(first - srcX) * dstBytes,
               runs + pixels + std::size_t(first - start) * payload, end - first);
            if (position >= right)
                break;
        }
    }
}

// ---- Per-pixel operations ----

// The 256-entry colour table of an 8-bit source: the colour map passed in, or
// the palette's 16-bit table for the destination kind. Entries past the
// palette's size are black, so no index can read outside the table.
bool PaletteColors(const RleData* data, int dstKind, const WORD* colorMap, WORD out[256]) {
    // A map passed in must hold 256 colours already in the destination's format.
    if (colorMap) {
        std::memcpy(out, colorMap, 256 * sizeof(WORD));
        return true;
    }
    CPalette* palette = data->pPalette;
    if (!palette)
        return false;
    // The palette keeps this table, so later calls return at once without rebuilding it.
    if (dstKind == PIXEL_KIND_555)
        palette->Build555Table();
    else
        palette->Build565Table();
    const DWORD handle =
        dstKind == PIXEL_KIND_555 ? palette->Get555TableHandle() : palette->Get565TableHandle();
    CHandleLock table(handle);
    if (!table.Get())
        return false;
    std::memset(out, 0, 256 * sizeof(WORD));
    // A 16-entry palette copies 16 colours and leaves 16 to 255 black; a palette above 256 entries
    // is cut to what a byte can index.
    const DWORD count = palette->GetCount() < 256 ? palette->GetCount() : 256;
    std::memcpy(out, table.Get(), count * sizeof(WORD));
    return true;
}

// Any kind other than 555 gets the 565 mask, so callers must be registered for 16-bit destinations
// only.
DWORD HalfMask(int dstKind) {
    return dstKind == PIXEL_KIND_555 ? kHalfMask555 : kHalfMask565;
}
DWORD DarkMask(int dstKind) {
    return dstKind == PIXEL_KIND_555 ? kDarkMask555 : kDarkMask565;
}

// Fills cells for kind pairs that are accepted but draw nothing, so a caller finds a callable
// entry there instead of an empty one.
void EmptyBlit(const RleData*, CBitmap*, int, int, int, int, int, int, const void*) {}

// Copies palette indices unchanged; neither palette is consulted.
void Copy8(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width, int rows,
           const void*) {
    WalkRows(data, dst, x, y, srcX, srcRow, width, rows,
             [](BYTE* d, const BYTE* s, int n) { std::memcpy(d, s, std::size_t(n)); });
}

void Copy16(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width, int rows,
            const void*) {
    WalkRows(data, dst, x, y, srcX, srcRow, width, rows,
             [](BYTE* d, const BYTE* s, int n) { std::memcpy(d, s, std::size_t(n) * 2); });
}

void ColorTable(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width, int rows,
                const void* colorMap) {
    WORD colors[256];
    if (!PaletteColors(data, dst->GetKind(), static_cast<const WORD*>(colorMap), colors))
        return;
    // The colours are looked up once per call, and a byte index cannot leave the 256-entry array.
    WalkRows(data, dst, x, y, srcX, srcRow, width, rows, [&colors](BYTE* d, const BYTE* s, int n) {
        for (int i = 0; i < n; ++i)
            StoreLE16(d + 2 * i, colors[s[i]]);
    });
}

// The colours of an 8-bit source under the effect record of the blend modes.
bool EffectColors(const RleData* data, int dstKind, const void* colorMap, WORD out[256]) {
    // A missing record, or a record without colours, falls back to the palette.
    const auto* effect = static_cast<const TRleEffectMap*>(colorMap);
    return PaletteColors(data, dstKind, effect ? effect->pColors : nullptr, out);
}

void TranslucentViaTable(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width,
                         int rows, const void* colorMap) {
    WORD colors[256];
    if (!EffectColors(data, dst->GetKind(), colorMap, colors))
        return;
    const DWORD m = HalfMask(dst->GetKind());
    WalkRows(data, dst, x, y, srcX, srcRow, width, rows, [&colors, m](BYTE* d, const BYTE* s, int n) {
        // Averages source and destination per channel. In 555, white over black is 0x7BDF + 0,
        // halved to 0x3DEF, which is 15 in each channel.
        for (int i = 0; i < n; ++i)
            StoreLE16(d + 2 * i, WORD(((colors[s[i]] & m) + (LoadLE16(d + 2 * i) & m)) >> 1));
    });
}

void Translucent(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width, int rows,
                 const void*) {
    // The source pixels must have the destination's format, as one mask serves both.
    const DWORD m = HalfMask(dst->GetKind());
    WalkRows(data, dst, x, y, srcX, srcRow, width, rows, [m](BYTE* d, const BYTE* s, int n) {
        for (int i = 0; i < n; ++i)
            StoreLE16(d + 2 * i, WORD(((LoadLE16(s + 2 * i) & m) + (LoadLE16(d + 2 * i) & m)) >> 1));
    });
}

// Reads no source pixels; the walk still passes over any payload of the runs.
void Darken(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width, int rows,
            const void*) {
    const DWORD mask = DarkMask(dst->GetKind());
    WalkRows(data, dst, x, y, srcX, srcRow, width, rows, [mask](BYTE* d, const BYTE*, int n) {
        // Halves each channel: 565 white 0xFFFF shifts to 0x7FFF and masks to 0x7BEF, giving red
        // 15, green 31, blue 15.
        for (int i = 0; i < n; ++i)
            StoreLE16(d + 2 * i, WORD((LoadLE16(d + 2 * i) >> 1) & mask));
    });
}

void BlendMap(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width, int rows,
              const void* colorMap) {
    const auto* effect = static_cast<const TRleEffectMap*>(colorMap);
    // The blend map is required, unlike the colours: without it nothing is drawn.
    if (!effect || !effect->pMap)
        return;
    WORD colors[256];
    if (!EffectColors(data, dst->GetKind(), colorMap, colors))
        return;
    const BYTE* map = effect->pMap;
    // The format is tested once here to keep the branch out of the pixel loop.
    if (dst->GetKind() == PIXEL_KIND_555) {
        WalkRows(data, dst, x, y, srcX, srcRow, width, rows, [&colors, map](BYTE* d, const BYTE* s, int n) {
            for (int i = 0; i < n; ++i)
                StoreLE16(d + 2 * i, BlendPixel555(colors[s[i]], LoadLE16(d + 2 * i), map));
        });
    } else {
        WalkRows(data, dst, x, y, srcX, srcRow, width, rows, [&colors, map](BYTE* d, const BYTE* s, int n) {
            for (int i = 0; i < n; ++i)
                StoreLE16(d + 2 * i, BlendPixel565(colors[s[i]], LoadLE16(d + 2 * i), map));
        });
    }
}

void Recolor(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width, int rows,
             const void* colorMap) {
    // Here the argument is a colour ramp indexed by luminance, not by palette index, so it needs
    // an entry for every value the luminance map can yield.
    const auto* ramp = static_cast<const WORD*>(colorMap);
    DWORD lumSize = 0;
    const BYTE* lum = GetLuminanceMap(&lumSize);
    if (!ramp || !lum || lumSize == 0)
        return;
    const DWORD limit = lumSize - 1;
    WalkRows(data, dst, x, y, srcX, srcRow, width, rows, [ramp, lum, limit](BYTE* d, const BYTE* s, int n) {
        for (int i = 0; i < n; ++i) {
            const DWORD v = LoadLE16(s + 2 * i);
            // Pixel values beyond the map use its last entry: with a map of 32768 bytes, 0xFFFF
            // reads entry 32767.
            StoreLE16(d + 2 * i, ramp[lum[v <= limit ? v : limit]]);
        }
    });
}

// Both kinds must be below 8 to stay within 64 cells; source 1 and destination 3 give cell 11.
constexpr int Cell(int srcKind, int dstKind) {
    return srcKind * 8 + dstKind;
}

struct TRleTables {
    TRleBlitter tables[RLE_TABLE_COUNT][64] = {};
    int shadow = RLE_TABLE_SHADOW;
    int translucent = RLE_TABLE_TRANSLUCENT;

    // Cells not assigned here stay empty, meaning the table has no blitter for that pair.
    TRleTables() {
        TRleBlitter(*t)[64] = tables;
        const int k8 = PIXEL_KIND_8, k555 = PIXEL_KIND_555, k565 = PIXEL_KIND_565, k24 = PIXEL_KIND_24;
        const int kSh = RLE_KIND_SHADOW;

        auto& plain = t[RLE_TABLE_PLAIN];
        plain[Cell(k8, k8)] = Copy8;
        plain[Cell(k8, k555)] = ColorTable;
        plain[Cell(k8, k565)] = ColorTable;
        plain[Cell(k555, k555)] = Copy16;
        plain[Cell(k565, k565)] = Copy16;
        for (int c :
             {Cell(k8, k24), Cell(k555, k8), Cell(k555, k24), Cell(k24, k8), Cell(k24, k555), Cell(k24, k24)})
            plain[c] = EmptyBlit;

        auto& mapped = t[RLE_TABLE_COLORMAPPED];
        mapped[Cell(k8, k8)] = EmptyBlit;
        mapped[Cell(k8, k555)] = ColorTable;
        mapped[Cell(k8, k565)] = ColorTable;
        mapped[Cell(k8, k24)] = EmptyBlit;

        auto& transl8 = t[RLE_TABLE_TRANSLUCENT8];
        transl8[Cell(k8, k555)] = TranslucentViaTable;
        transl8[Cell(k8, k565)] = TranslucentViaTable;

        for (int n : {RLE_TABLE_SHADOW, RLE_TABLE_SHADOW_ALT}) {
            t[n][Cell(kSh, k555)] = Darken;
            t[n][Cell(kSh, k565)] = Darken;
        }

        // Sources with 16-bit pixels are drawn as shadows too: only their shape counts.
        auto& all = t[RLE_TABLE_SHADOW_ALL];
        for (int c : {Cell(k555, k555), Cell(k565, k565), Cell(kSh, k555), Cell(kSh, k565)})
            all[c] = Darken;

        // These tables differ only in how 8-bit sources are drawn; the lightmapped one needs an
        // effect record with a blend map.
        for (int n : {RLE_TABLE_TRANSLUCENT, RLE_TABLE_TRANSLUCENT_ALT, RLE_TABLE_LIGHTMAPPED}) {
            t[n][Cell(k8, k555)] = n == RLE_TABLE_LIGHTMAPPED ? BlendMap : TranslucentViaTable;
            t[n][Cell(k8, k565)] = n == RLE_TABLE_LIGHTMAPPED ? BlendMap : TranslucentViaTable;
            t[n][Cell(k555, k555)] = Translucent;
            t[n][Cell(k565, k565)] = Translucent;
            t[n][Cell(kSh, k555)] = Darken;
            t[n][Cell(kSh, k565)] = Darken;
        }

        // Without a map, 8-bit sources fall back to their palette, while 16-bit sources draw
        // nothing.
        auto& recolor = t[RLE_TABLE_RECOLOR];
        recolor[Cell(k8, k555)] = ColorTable;
        recolor[Cell(k8, k565)] = ColorTable;
        recolor[Cell(k555, k555)] = Recolor;
        recolor[Cell(k565, k565)] = Recolor;
    }
};

// Built on first use, so it also works when called during static initialisation.
TRleTables& Tables() {
    static TRleTables tables;
    return tables;
}

} // namespace

// Returns the first of 64 cells, valid until the program ends; check a cell for null before
// calling it.
const TRleBlitter* GetRleTable(int index) {
    if (index < 0 || index >= RLE_TABLE_COUNT)
        return nullptr;
    return Tables().tables[index];
}

// A pointer fetched earlier does not follow a later SelectRleTables call.
const TRleBlitter* GetRleShadowTable() {
    return Tables().tables[Tables().shadow];
}

const TRleBlitter* GetRleTranslucentTable() {
    return Tables().tables[Tables().translucent];
}

// Sets both choices from a single flag and ignores the others; a call without the flag restores
// the defaults.
void SelectRleTables(DWORD flags) {
    const bool alt = (flags & GRAPHICS_FLAG_ALT_RLE_TABLES) != 0;
    Tables().shadow = alt ? RLE_TABLE_SHADOW_ALT : RLE_TABLE_SHADOW;
    Tables().translucent = alt ? RLE_TABLE_TRANSLUCENT_ALT : RLE_TABLE_TRANSLUCENT;
}

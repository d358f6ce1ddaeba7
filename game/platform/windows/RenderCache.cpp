/*
 * Hands out tables of precomputed blends of one text colour over the background values of a pixel
 * kind. GetTable first tries the table it returned last, then searches the entries, and on a miss
 * refills the least recently stamped entry through BuildTable, which picks the layout by pixel
 * kind. The clock orders the entries by use, and the remembered last lookup has to be dropped
 * before its table is reused. The free functions at the end own the single instance that callers
 * share.
 */
#include "game/platform/windows/RenderCache.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"
#include "game/platform/support/SupportMemory.h"

#include <new>

namespace {

CRenderCache* g_pRenderCache = nullptr;

// Top component (5 bits) tables of the 16-bit kinds: 32 components x 8 levels.
void BuildTop(std::uint16_t* out, int text, int shift) {
    // Background 0 and text 31 at level 3 give (16 * 31 * 3 / 7 + 8) / 16 = (212 + 8) / 16 = 13,
    // stored at index 3 as 13 << shift.
    for (int b = 0; b < 32; ++b)
        for (int l = 0; l < 8; ++l)
            out[b * 8 + l] = std::uint16_t(BlendComponent(b, text, l) << shift);
}

// The lower components of the 16-bit kinds together: `middleBits` for the
// middle component above 5 bits for the low one.
void BuildLow(std::uint16_t* out, int middle, int low, int middleBits) {
    // With middleBits 5 this is 1024 values and 8192 words, with 6 it is 2048 and 16384; after the
    // 256 words of BuildTop they fill TableSize exactly.
    const int values = 1 << (middleBits + 5);
    for (int v = 0; v < values; ++v) {
        const int m = v >> 5;
        const int b = v & 0x1F;
        // A blend stays between its two inputs, so the low part keeps to 5 bits and cannot spill
        // into the middle one. The word can be ORed with one from BuildTop to form a whole pixel.
        for (int l = 0; l < 8; ++l)
            out[v * 8 + l] = std::uint16_t(BlendComponent(m, middle, l) << 5 | BlendComponent(b, low, l));
    }
}

bool BuildPaletteTable(BYTE* out, DWORD colour, CPalette* palette) {
    if (!palette || palette->GetCount() == 0)
        return false;
    // The inverse table is built on first need; a non-null result from BuildInverseTable is an
    // error.
    if (!palette->GetInverseTableHandle() && palette->BuildInverseTable() != nullptr)
        return false;
    CHandleLock inverse(palette->GetInverseTableHandle());
    if (!inverse.Get())
        return false;
    const int text[3] = {int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF)};
    for (DWORD p = 0; p < 256; ++p) {
        DWORD entry = 0;
        // Entries past the palette's count, or that cannot be read, are blended as black, so that
        // all 256 rows are filled.
        if (p >= palette->GetCount() || palette->GetEntry(p, &entry) != nullptr)
            entry = 0;
        const int back[3] = {int(entry & 0xFF), int(entry >> 8 & 0xFF), int(entry >> 16 & 0xFF)};
        for (int l = 0; l < 8; ++l) {
            const int blue = BlendComponent(back[0], text[0], l);
            const int green = BlendComponent(back[1], text[1], l);
            const int red = BlendComponent(back[2], text[2], l);
            // The inverse table is indexed by the blend cut to 5:5:5: red 255, green 128 and blue
            // 0 give 31 << 10 | 16 << 5 | 0 = 32256.
            out[p * 8 + DWORD(l)] = inverse.Get()[(red >> 3) << 10 | (green >> 3) << 5 | blue >> 3];
        }
    }
    return true;
}

} // namespace

CRenderCache::~CRenderCache() {
    for (TEntry& e : m_entries) {
        SupportFree(e.table);
        e.table = nullptr;
    }
}

DWORD CRenderCache::TableSize(int kind) {
    switch (kind) {
    case PIXEL_KIND_8:
        return 2048;
    case PIXEL_KIND_555:
        return 16896;
    case PIXEL_KIND_24:
    case PIXEL_KIND_32:
        return 6144;
    case PIXEL_KIND_565:
        return 33280;
    default:
        return 0;
    }
}

bool CRenderCache::BuildTable(void* table, DWORD colour, int kind, CPalette* palette) {
    const int low = int(colour & 0xFF);
    const int middle = int(colour >> 8 & 0xFF);
    const int top = int(colour >> 16 & 0xFF);
    auto* words = static_cast<std::uint16_t*>(table);
    auto* bytes = static_cast<BYTE*>(table);
    switch (kind) {
    case PIXEL_KIND_8:
        return BuildPaletteTable(bytes, colour, palette);
    case PIXEL_KIND_555:
        BuildTop(words, top >> 3, 10);
        BuildLow(words + 256, middle >> 3, low >> 3, 5);
        return true;
    case PIXEL_KIND_565:
        BuildTop(words, top >> 3, 11);
        BuildLow(words + 256, middle >> 2, low >> 3, 6);
        return true;
    case PIXEL_KIND_24:
    case PIXEL_KIND_32: {
        const int text[3] = {top, middle, low};
        for (int t = 0; t < 3; ++t)
            for (int l = 0; l < 8; ++l)
                for (int b = 0; b < 256; ++b)
                    bytes[t * 2048 + l * 256 + b] = BYTE(BlendComponent(b, text[t], l));
        return true;
    }
    default:
        return false;
    }
}

const void* CRenderCache::GetTable(DWORD colour, int kind, CPalette* palette) {
    colour &= 0xFFFFFF;
    const DWORD size = TableSize(kind);
    if (size == 0 || (kind == PIXEL_KIND_8 && !palette))
        return nullptr;
    // Tables of other kinds do not depend on a palette.
    const CPalette* key = kind == PIXEL_KIND_8 ? palette : nullptr;
    // The last table's entry already has the newest stamp, so skipping the clock here leaves the
    // replacement order unchanged.
    if (m_pLastTable && colour == m_dwLastColour && kind == m_nLastKind && key == m_pLastPalette)
        return m_pLastTable;

    TEntry* found = nullptr;
    for (TEntry& e : m_entries) {
        if (e.table && e.colour == colour && e.kind == kind && e.palette == key) {
            found = &e;
            break;
        }
    }
    if (!found) {
        // Unused entries have stamp 0 and lose to none that were stamped, so they are filled
        // before a finished table is given up.
        found = &m_entries[0];
        for (TEntry& e : m_entries) {
            if (e.stamp < found->stamp)
                found = &e;
        }
        // The block is about to be moved or overwritten; without this the shortcut above could
        // return it for the old colour.
        if (found->table == m_pLastTable)
            m_pLastTable = nullptr;
        // The entry's old block is resized rather than freed first, so a pointer handed out
        // earlier for this entry must not be used any more.
        void* table = found->table ? SupportRealloc(found->table, size) : SupportAlloc(size);
        if (!table || !BuildTable(table, colour, kind, palette)) {
            // The entry is left empty rather than holding a table for another colour.
            SupportFree(table ? table : found->table);
            *found = TEntry();
            return nullptr;
        }
        found->table = table;
        found->colour = colour;
        found->kind = std::int16_t(kind);
        found->palette = key;
    }
    found->stamp = ++m_dwClock;
    m_dwLastColour = colour;
    m_nLastKind = std::int16_t(kind);
    m_pLastPalette = key;
    m_pLastTable = found->table;
    return found->table;
}

TError CreateRenderCache() {
    if (g_pRenderCache)
        return nullptr;
    g_pRenderCache = new (std::nothrow) CRenderCache;
    return g_pRenderCache ? nullptr : ERR_ALLOCFAIL;
}

void DestroyRenderCache() {
    delete g_pRenderCache;
    g_pRenderCache = nullptr;
}

CRenderCache* GetRenderCache() {
    return g_pRenderCache;
}

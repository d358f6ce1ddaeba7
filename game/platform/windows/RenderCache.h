// CRenderCache: the process-wide cache of blend tables of the anti-aliased
// fonts. A blend table mixes one text colour into the pixels of one pixel kind
// at the coverage levels 0 to 7 (level l weighs the text colour l / 7). The
// cache keeps at most 16 tables and replaces the least recently used one.
//
// Table layouts by pixel kind (colour byte 2 feeds the top component of a
// pixel, byte 1 the middle and byte 0 the low one):
//   1 (8-bit palette), 2048 bytes: per palette entry, 8 bytes: the index
//     nearest to the blend of that entry's colour with the text colour, for
//     levels 0 to 7.
//   3 (5:5:5), 16896 bytes: 256 u16 for the top component indexed
//     component x 8 + level, shifted into place; then 8192 u16 for the two
//     lower components together, indexed (low 10 bits) x 8 + level.
//   4 and 5 (24 and 32-bit), 6144 bytes: three tables of 2048 bytes for
//     colour byte 2, byte 1 and byte 0, each indexed level x 256 + component.
//   6 (5:6:5), 33280 bytes: 256 u16 for the top component as for kind 3;
//     then 16384 u16 for the low 11 bits, indexed (low 11 bits) x 8 + level.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <cstdint>

class CPalette;

constexpr int RENDER_CACHE_ENTRIES = 16;

// A blend value: b + (c - b) * level / 7 rounded to the nearest integer,
// computed in sixteenths.
inline int BlendComponent(int background, int text, int level) {
    return (16 * background + 16 * (text - background) * level / 7 + 8) / 16;
}

class CRenderCache {
public:
    struct TEntry {
        DWORD stamp = 0;  // the clock at its last use
        DWORD colour = 0; // three colour bytes, the fourth 0
        std::int16_t kind = 0;
        void* table = nullptr;             // owned; null while the entry holds none
        const CPalette* palette = nullptr; // kind 1: the palette the table was built for
    };

    CRenderCache() = default;
    // Frees every table.
    ~CRenderCache();
    CRenderCache(const CRenderCache&) = delete;
    CRenderCache& operator=(const CRenderCache&) = delete;

    // The blend table for the colour (its fourth byte is ignored) and the
    // pixel kind; the palette is needed for kind 1, whose tables are kept per
    // palette. The same colour and kind as the last lookup returns the last
    // table without moving the clock; a hit stamps its entry; a miss takes
    // the entry with the smallest stamp (the first of equal ones) and builds
    // its table. Null for a kind without tables, kind 1 without a palette, or
    // when memory is short.
    const void* GetTable(DWORD colour, int kind, CPalette* palette);

    DWORD GetClock() const { return m_dwClock; }
    const TEntry& GetEntry(int index) const { return m_entries[index]; }

    // Size of the tables of a pixel kind; 0 for a kind without tables.
    static DWORD TableSize(int kind);
    // Builds the table for the colour and kind into `table` (TableSize bytes).
    // False when kind 1 has no usable palette.
    static bool BuildTable(void* table, DWORD colour, int kind, CPalette* palette);

private:
    DWORD m_dwClock = 0;
    DWORD m_dwLastColour = 0;
    const void* m_pLastTable = nullptr;
    std::int16_t m_nLastKind = 0;
    const CPalette* m_pLastPalette = nullptr;
    TEntry m_entries[RENDER_CACHE_ENTRIES];
};

// The process's cache: made at start, destroyed at shutdown. Creating it twice
// keeps the first.
TError CreateRenderCache();
void DestroyRenderCache();
// Null before CreateRenderCache and after DestroyRenderCache.
CRenderCache* GetRenderCache();

// CPalette: the colour table of an 8-bit bitmap, with nearest-colour matching
// and the derived lookup tables that conversions into and out of palette
// indices use. Entries are 4 bytes each: blue, green, red and a fourth byte that
// colour operations ignore. Every table lives in a moveable memory handle and is
// locked only for the duration of one operation.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

// One ranged nearest-colour search. `pBest` is the starting bound and receives
// the distance of the entry found; `pIndex` receives first + its position, and
// is written only when an entry closer than the bound was found.
struct TPalNearestQuery {
    const BYTE* pColor; // blue, green, red
    DWORD first;
    DWORD last;
    DWORD* pIndex;
    std::int16_t* pBest;
};

class CPalette : public CObject {
public:
    // Sizes of the derived tables.
    static constexpr DWORD kInverseTableSize = 32768;
    static constexpr DWORD kCellCount = 512;
    // Bound that every whole-palette search starts from.
    static constexpr std::int16_t kSearchBound = 32000;

    CPalette();
    // Sizes the new palette to the source's count and copies the entries; the
    // derived tables are not copied.
    CPalette(const CPalette& source);
    CPalette& operator=(const CPalette&) = delete;
    ~CPalette() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Entry as a little-endian 32-bit value: blue | green << 8 | red << 16 | fourth << 24.
    virtual TError GetEntry(DWORD index, DWORD* pEntry) const;
    // Stores an entry. The derived tables are left as they are: the caller rebuilds them.
    virtual TError SetEntry(DWORD index, const DWORD* pEntry);
    virtual TError FindNearestInRange(const TPalNearestQuery* pQuery) const;
    // Nearest entry of the whole palette; through the colour's cell list when
    // the cell lists exist. Writes nothing when the palette has no entries.
    virtual TError FindNearest(const BYTE* pColor, DWORD* pIndex) const;
    virtual TError BuildInverseTable();
    virtual TError BuildCellLists();
    virtual TError Build555Table();
    virtual TError Build565Table();

    // Resizes the entry table. The same count keeps everything; any other
    // count drops the entries and every derived table.
    TError SetSize(DWORD count);

    DWORD GetCount() const { return m_dwCount; }
    DWORD GetEntriesHandle() const { return m_hEntries; }
    DWORD GetInverseTableHandle() const { return m_hInverse; }
    DWORD GetCellListsHandle() const { return m_hCellLists; }
    DWORD Get555TableHandle() const { return m_h555; }
    DWORD Get565TableHandle() const { return m_h565; }

private:
    void FreeDerivedTables();
    TError BuildPixelTable(DWORD* pHandle, int greenBits);

    DWORD m_hEntries = 0;
    DWORD m_dwCount = 0;
    DWORD m_hInverse = 0;
    DWORD m_hCellLists = 0;
    DWORD m_h555 = 0;
    DWORD m_h565 = 0;
};

// Index of the colour cell (8 x 8 x 8 cells of 32 levels) that holds a colour.
inline DWORD PaletteCellOf(const BYTE* pColor) {
    return (DWORD(pColor[2]) / 32) * 64 + (DWORD(pColor[1]) / 32) * 8 + DWORD(pColor[0]) / 32;
}

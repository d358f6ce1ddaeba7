#include "engine/graphics/Palette.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/graphics/HandleLock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Index tables (inverse table, cell lists) hold an entry index in one byte, so
// they cover the first 256 entries of a palette.
constexpr DWORD kIndexableEntries = 256;
// The cell lists start with one offset per cell plus the end of the last list.
constexpr DWORD kCellOffsetsSize = (CPalette::kCellCount + 1) * 4;
constexpr DWORD kCellListsFirstSize = 133124;
constexpr DWORD kCellListsGrowth = 131072;

int AbsDiff(int a, int b) {
    return a > b ? a - b : b - a;
}

// Nearest search over a run of 4-byte records (blue, green, red, anything).
// An entry is taken only when each channel difference is strictly below the
// current best distance, so ties keep the lowest position. Returns whether an
// entry was taken; `*pBest` and `*pPos` then describe it.
bool SearchRun(const BYTE* pRecords, DWORD count, const BYTE* pColor, std::int16_t* pBest, DWORD* pPos) {
    int best = *pBest;
    bool found = false;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* p = pRecords + i * 4;
        int db = AbsDiff(p[0], pColor[0]);
        if (db >= best)
            continue;
        int dg = AbsDiff(p[1], pColor[1]);
        if (dg >= best)
            continue;
        int dr = AbsDiff(p[2], pColor[2]);
        if (dr >= best)
            continue;
        best = std::max({db, dg, dr});
        *pPos = i;
        found = true;
    }
    *pBest = static_cast<std::int16_t>(best);
    return found;
}

// Smallest and largest distance of level v to the span lo..hi of one channel.
void SpanDistance(int v, int lo, int hi, int* pNear, int* pFar) {
    if (v < lo) {
        *pNear = lo - v;
        *pFar = hi - v;
    } else if (v > hi) {
        *pNear = v - hi;
        *pFar = v - lo;
    } else {
        *pNear = 0;
        *pFar = std::max(v - lo, hi - v);
    }
}

// Writes the candidates of the cell whose lowest levels are (lo red, lo green,
// lo blue) as 4-byte records (blue, green, red, index) and returns how many.
// An entry is a candidate unless it is farther from every colour of the cell
// than some other entry is from all of them; the cell spans all 32 levels of
// each channel, so the nearest entry of any colour in it (lowest index on ties)
// is always among its candidates.
DWORD CellCandidates(const BYTE* pEntries, DWORD count, int loRed, int loGreen, int loBlue, BYTE* pOut) {
    std::vector<int> nearDist(count);
    int smallestFar = 0x7FFFFFFF;
    const int lo[3] = {loBlue, loGreen, loRed};
    for (DWORD i = 0; i < count; ++i) {
        int nearMax = 0;
        int farMax = 0;
        for (int c = 0; c < 3; ++c) {
            int n = 0;
            int f = 0;
            SpanDistance(pEntries[i * 4 + c], lo[c], lo[c] + 31, &n, &f);
            nearMax = std::max(nearMax, n);
            farMax = std::max(farMax, f);
        }
        nearDist[i] = nearMax;
        smallestFar = std::min(smallestFar, farMax);
    }
    DWORD n = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (nearDist[i] > smallestFar)
            continue;
        BYTE* p = pOut + n * 4;
        p[0] = pEntries[i * 4];
        p[1] = pEntries[i * 4 + 1];
        p[2] = pEntries[i * 4 + 2];
        p[3] = BYTE(i);
        ++n;
    }
    return n;
}

} // namespace

CPalette::CPalette() = default;

CPalette::CPalette(const CPalette& source) : CObject() {
    if (SetSize(source.m_dwCount) != nullptr || m_hEntries == 0)
        return;
    CHandleLock from(source.m_hEntries);
    CHandleLock to(m_hEntries);
    if (from.Get() && to.Get())
        std::memcpy(to.Get(), from.Get(), std::size_t(m_dwCount) * 4);
}

CPalette::~CPalette() {
    FreeDerivedTables();
    if (m_hEntries)
        FreeHandle(m_hEntries);
}

TClassID CPalette::GetClassID() const {
    return CLASSID_CPalette;
}

void* CPalette::IsA(TClassID id) {
    return id == CLASSID_CPalette ? this : CObject::IsA(id);
}

void CPalette::FreeDerivedTables() {
    for (DWORD* p : {&m_hInverse, &m_hCellLists, &m_h555, &m_h565}) {
        if (*p)
            FreeHandle(*p);
        *p = 0;
    }
}

TError CPalette::SetSize(DWORD count) {
    if (count == m_dwCount)
        return nullptr;
    FreeDerivedTables();
    if (m_hEntries)
        FreeHandle(m_hEntries);
    m_hEntries = 0;
    m_dwCount = count;
    if (count == 0)
        return nullptr;
    if (count > 0x3FFFFFFF)
        return ERR_GRAPHICS_PALNOMEM;
    m_hEntries = AllocHandle(count * 4);
    if (!m_hEntries)
        return ERR_GRAPHICS_PALNOMEM;
    CHandleLock lock(m_hEntries);
    if (lock.Get())
        std::memset(lock.Get(), 0, std::size_t(count) * 4);
    return nullptr;
}

TError CPalette::GetEntry(DWORD index, DWORD* pEntry) const {
    if (index >= m_dwCount)
        return ERR_GRAPHICS_PALBIGINDEX;
    if (!m_hEntries)
        return ERR_UNKNOWN;
    CHandleLock lock(m_hEntries);
    if (!lock.Get())
        return ERR_LOCKFAIL;
    *pEntry = LoadLE32(lock.Get() + std::size_t(index) * 4);
    return nullptr;
}

TError CPalette::SetEntry(DWORD index, const DWORD* pEntry) {
    if (index >= m_dwCount)
        return ERR_GRAPHICS_PALBIGINDEX;
    if (!m_hEntries)
        return ERR_UNKNOWN;
    CHandleLock lock(m_hEntries);
    if (!lock.Get())
        return ERR_LOCKFAIL;
    StoreLE32(lock.Get() + std::size_t(index) * 4, *pEntry);
    return nullptr;
}

TError CPalette::FindNearestInRange(const TPalNearestQuery* pQuery) const {
    if (pQuery->first >= m_dwCount)
        return ERR_INDEXOUTOFRANGE;
    DWORD last = std::min(pQuery->last, m_dwCount - 1);
    if (last < pQuery->first)
        return ERR_BADPARAMS;
    if (!m_hEntries)
        return nullptr;
    CHandleLock lock(m_hEntries);
    if (!lock.Get())
        return nullptr;
    DWORD pos = 0;
    if (SearchRun(lock.Get() + std::size_t(pQuery->first) * 4, last - pQuery->first + 1, pQuery->pColor,
                  pQuery->pBest, &pos))
        *pQuery->pIndex = pQuery->first + pos;
    return nullptr;
}

TError CPalette::FindNearest(const BYTE* pColor, DWORD* pIndex) const {
    std::int16_t best = kSearchBound;
    DWORD pos = 0;
    if (m_hCellLists) {
        CHandleLock lists(m_hCellLists);
        if (lists.Get()) {
            DWORD cell = PaletteCellOf(pColor);
            DWORD start = LoadLE32(lists.Get() + cell * 4);
            DWORD end = LoadLE32(lists.Get() + (cell + 1) * 4);
            const BYTE* pList = lists.Get() + start;
            if (SearchRun(pList, (end - start) / 4, pColor, &best, &pos))
                *pIndex = pList[pos * 4 + 3];
            return nullptr;
        }
    }
    if (!m_hEntries)
        return nullptr;
    CHandleLock lock(m_hEntries);
    if (lock.Get() && SearchRun(lock.Get(), m_dwCount, pColor, &best, &pos))
        *pIndex = pos;
    return nullptr;
}

TError CPalette::BuildCellLists() {
    if (m_hCellLists)
        FreeHandle(m_hCellLists);
    m_hCellLists = 0;
    CHandleLock entries(m_hEntries);
    if (!entries.Get())
        return ERR_UNKNOWN;
    const DWORD count = std::min(m_dwCount, kIndexableEntries);
    const DWORD longestList = count * 4;

    DWORD capacity = kCellListsFirstSize;
    DWORD handle = AllocHandle(capacity);
    if (!handle)
        return ERR_ALLOCFAIL;
    DWORD used = kCellOffsetsSize;
    std::vector<BYTE> list(longestList);
    for (DWORD cell = 0; cell < kCellCount; ++cell) {
        // Grow before a cell whose list might not fit: a cell can hold every entry.
        if (capacity - used < longestList) {
            if (!ReallocHandle(handle, capacity + kCellListsGrowth)) {
                FreeHandle(handle);
                return ERR_ALLOCFAIL;
            }
            capacity += kCellListsGrowth;
        }
        DWORD n = CellCandidates(entries.Get(), count, int(cell / 64) * 32, int(cell / 8 % 8) * 32,
                                 int(cell % 8) * 32, list.data());
        CHandleLock table(handle);
        if (!table.Get()) {
            FreeHandle(handle);
            return ERR_ALLOCFAIL;
        }
        StoreLE32(table.Get() + cell * 4, used);
        std::memcpy(table.Get() + used, list.data(), std::size_t(n) * 4);
        used += n * 4;
    }
    {
        CHandleLock table(handle);
        if (!table.Get()) {
            FreeHandle(handle);
            return ERR_ALLOCFAIL;
        }
        StoreLE32(table.Get() + kCellCount * 4, used);
    }
    ReallocHandle(handle, used); // shrinking keeps the block when it fails
    m_hCellLists = handle;
    return nullptr;
}

TError CPalette::BuildInverseTable() {
    if (m_hInverse)
        FreeHandle(m_hInverse);
    m_hInverse = 0;
    CHandleLock entries(m_hEntries);
    if (!entries.Get())
        return ERR_UNKNOWN;
    const DWORD count = std::min(m_dwCount, kIndexableEntries);

    DWORD handle = AllocHandle(kInverseTableSize);
    if (!handle)
        return ERR_ALLOCFAIL;
    CHandleLock table(handle);
    CHandleLock lists(m_hCellLists);
    if (!table.Get() || (m_hCellLists && !lists.Get())) {
        FreeHandle(handle);
        return ERR_ALLOCFAIL;
    }
    std::vector<BYTE> scratch(std::size_t(count) * 4);
    BYTE* pInverse = table.Get();
    for (int red = 0; red < 256; red += 32) {
        for (int green = 0; green < 256; green += 32) {
            for (int blue = 0; blue < 256; blue += 32) {
                const BYTE* pCand = nullptr;
                DWORD n = 0;
                if (lists.Get()) {
                    DWORD cell = DWORD(red / 32) * 64 + DWORD(green / 32) * 8 + DWORD(blue / 32);
                    DWORD start = LoadLE32(lists.Get() + cell * 4);
                    n = (LoadLE32(lists.Get() + (cell + 1) * 4) - start) / 4;
                    pCand = lists.Get() + start;
                } else {
                    n = CellCandidates(entries.Get(), count, red, green, blue, scratch.data());
                    pCand = scratch.data();
                }
                for (int r = red; r < red + 32; r += 8) {
                    for (int g = green; g < green + 32; g += 8) {
                        int previous = -1;
                        for (int b = blue; b < blue + 32; b += 8) {
                            const BYTE color[3] = {BYTE(b), BYTE(g), BYTE(r)};
                            // A colour 8 levels away is at most 8 farther from
                            // its nearest entry than the previous sample.
                            std::int16_t best = std::int16_t(previous < 0 ? 32767 : previous + 9);
                            DWORD pos = 0;
                            if (!SearchRun(pCand, n, color, &best, &pos)) {
                                best = 32767;
                                SearchRun(pCand, n, color, &best, &pos);
                            }
                            previous = best;
                            pInverse[(r / 8) * 1024 + (g / 8) * 32 + b / 8] = n ? pCand[pos * 4 + 3] : 0;
                        }
                    }
                }
            }
        }
    }
    m_hInverse = handle;
    return nullptr;
}

TError CPalette::BuildPixelTable(DWORD* pHandle, int greenBits) {
    if (*pHandle)
        return nullptr;
    if (!m_hEntries || m_dwCount == 0)
        return ERR_UNKNOWN;
    DWORD handle = AllocHandle(m_dwCount * 2);
    if (!handle)
        return ERR_UNKNOWN;
    CHandleLock entries(m_hEntries);
    CHandleLock table(handle);
    if (!entries.Get() || !table.Get()) {
        FreeHandle(handle);
        return ERR_UNKNOWN;
    }
    for (DWORD i = 0; i < m_dwCount; ++i) {
        const BYTE* e = entries.Get() + i * 4;
        WORD v = greenBits == 5 ? WORD((e[2] >> 3) << 10 | (e[1] >> 3) << 5 | (e[0] >> 3))
                                : WORD((e[2] >> 3) << 11 | (e[1] >> 2) << 5 | (e[0] >> 3));
        StoreLE16(table.Get() + i * 2, v);
    }
    *pHandle = handle;
    return nullptr;
}

TError CPalette::Build555Table() {
    return BuildPixelTable(&m_h555, 5);
}

TError CPalette::Build565Table() {
    return BuildPixelTable(&m_h565, 6);
}

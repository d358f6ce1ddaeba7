/*
 * Checks colour lookup in CPalette by setting its fast paths against a slow search written here.
 * Fill loads the entries a case needs, and BruteNearest gives the index that the cell-list search
 * and the inverse table must both reproduce, including which of several equally near entries wins.
 * Derived tables are built after the entries are in place, because they are computed from them,
 * and are then read through a CHandleLock on the handle the palette returns. Other cases pin down
 * size changes, copying, index errors and the empty palette.
 */
#include "engine/graphics/Palette.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/graphics/HandleLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Puts blue in the lowest byte, then green, then red, so Rgb(1, 2, 3) is 0x010203. Nothing is
// masked: a component over 255 would spill into its neighbour.
DWORD Rgb(int r, int g, int b) {
    return DWORD(b) | DWORD(g) << 8 | DWORD(r) << 16;
}

// The size has to be set first, because SetEntry refuses an index at or beyond the count.
void Fill(CPalette& pal, const std::vector<DWORD>& entries) {
    ASSERT_EQ(pal.SetSize(DWORD(entries.size())), nullptr);
    for (DWORD i = 0; i < entries.size(); ++i)
        ASSERT_EQ(pal.SetEntry(i, &entries[i]), nullptr);
}

// Nearest entry by plain search: Chebyshev distance, lowest index on ties.
DWORD BruteNearest(const std::vector<DWORD>& entries, int r, int g, int b) {
    // Starts far above the largest possible distance, 255, so the first entry is taken at once. An
    // empty list gives 0.
    int best = 1 << 30;
    DWORD found = 0;
    for (DWORD i = 0; i < entries.size(); ++i) {
        int d = std::max({std::abs(int(entries[i] & 0xFF) - b), std::abs(int(entries[i] >> 8 & 0xFF) - g),
                          std::abs(int(entries[i] >> 16 & 0xFF) - r)});
        // With <= the last of several equal entries would win, and the comparisons with the
        // palette would fail on ties.
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

std::vector<DWORD> RandomEntries(unsigned seed, int count) {
    std::vector<DWORD> v;
    unsigned x = seed;
    for (int i = 0; i < count; ++i) {
        // Unsigned overflow wraps by definition, so a given seed yields the same palette on each
        // run.
        x = x * 1103515245u + 12345u;
        // Drops the low eight bits, which repeat in short cycles in a generator of this form, and
        // keeps the next 24 as a colour.
        v.push_back((x >> 8) & 0xFFFFFF);
    }
    return v;
}

TEST(PaletteTest, ClassIdentity) {
    CPalette pal;
    EXPECT_EQ(pal.GetClassID(), CLASSID_CPalette);
    EXPECT_EQ(pal.IsA(CLASSID_CPalette), &pal);
    EXPECT_EQ(pal.IsA(CLASSID_CObject), &pal);
    EXPECT_EQ(pal.IsA(CLASSID_CBitmap), nullptr);
}

TEST(PaletteTest, EntriesAndIndexErrors) {
    CPalette pal;
    DWORD v = 0;
    // A new palette has no entries, so even index 0 is out of range.
    EXPECT_EQ(pal.GetEntry(0, &v), ERR_GRAPHICS_PALBIGINDEX);
    Fill(pal, {Rgb(1, 2, 3), Rgb(4, 5, 6)});
    EXPECT_EQ(pal.GetEntry(1, &v), nullptr);
    EXPECT_EQ(v, Rgb(4, 5, 6));
    EXPECT_EQ(pal.GetEntry(2, &v), ERR_GRAPHICS_PALBIGINDEX);
    EXPECT_EQ(pal.SetEntry(2, &v), ERR_GRAPHICS_PALBIGINDEX);

    CPalette copy(pal);
    EXPECT_EQ(copy.GetCount(), 2u);
    EXPECT_EQ(copy.GetEntry(0, &v), nullptr);
    EXPECT_EQ(v, Rgb(1, 2, 3));
}

TEST(PaletteTest, SetSizeKeepsTablesOnlyForTheSameCount) {
    CPalette pal;
    Fill(pal, RandomEntries(1, 16));
    ASSERT_EQ(pal.Build555Table(), nullptr);
    ASSERT_EQ(pal.Build565Table(), nullptr);
    ASSERT_EQ(pal.BuildCellLists(), nullptr);
    ASSERT_EQ(pal.BuildInverseTable(), nullptr);
    DWORD entries = pal.GetEntriesHandle();
    // Asking for the present count is a no-op: the entries stay in the same block and the built
    // tables survive. One entry more, below, throws all four tables away, since they were computed
    // for the old entries.
    EXPECT_EQ(pal.SetSize(16), nullptr);
    EXPECT_EQ(pal.GetEntriesHandle(), entries);
    EXPECT_NE(pal.GetInverseTableHandle(), 0u);
    EXPECT_NE(pal.GetCellListsHandle(), 0u);
    EXPECT_EQ(pal.SetSize(17), nullptr);
    EXPECT_EQ(pal.GetInverseTableHandle(), 0u);
    EXPECT_EQ(pal.GetCellListsHandle(), 0u);
    EXPECT_EQ(pal.Get555TableHandle(), 0u);
    EXPECT_EQ(pal.Get565TableHandle(), 0u);
    EXPECT_EQ(pal.GetCount(), 17u);
}

TEST(PaletteTest, TiesKeepTheLowerIndexInEverySearch) {
    CPalette pal;
    // Entries 1 and 2 are both 10 away from (100, 100, 100); entry 3 equals entry 1.
    std::vector<DWORD> e = {Rgb(0, 0, 0), Rgb(110, 100, 100), Rgb(90, 100, 100), Rgb(110, 100, 100)};
    Fill(pal, e);
    const BYTE color[3] = {100, 100, 100};
    DWORD index = 99;
    EXPECT_EQ(pal.FindNearest(color, &index), nullptr);
    EXPECT_EQ(index, 1u);
    ASSERT_EQ(pal.BuildCellLists(), nullptr);
    // Reset so that the 1 left by the search without cell lists cannot pass for a result of the
    // search with them.
    index = 99;
    EXPECT_EQ(pal.FindNearest(color, &index), nullptr);
    EXPECT_EQ(index, 1u);

    std::int16_t best = CPalette::kSearchBound;
    // The range covers entries 2 and 3, both 10 away, so the lower one wins although entry 1 is
    // just as near outside the range. The distance found comes back through best.
    TPalNearestQuery q = {color, 2, 3, &index, &best};
    EXPECT_EQ(pal.FindNearestInRange(&q), nullptr);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(best, 10);
}

TEST(PaletteTest, RangeSearchBoundsAndErrors) {
    CPalette pal;
    Fill(pal, {Rgb(0, 0, 0), Rgb(50, 50, 50), Rgb(200, 200, 200)});
    const BYTE color[3] = {210, 210, 210};
    DWORD index = 77;
    std::int16_t best = CPalette::kSearchBound;
    TPalNearestQuery q = {color, 0, 1000, &index, &best};
    EXPECT_EQ(pal.FindNearestInRange(&q), nullptr); // last clamped to the end
    EXPECT_EQ(index, 2u);
    // First equal to the count is already out of range: only last is clamped. The next check uses
    // a first that is valid, so there the error comes from last lying before it.
    q.first = 3;
    EXPECT_EQ(pal.FindNearestInRange(&q), ERR_INDEXOUTOFRANGE);
    q.first = 2;
    q.last = 1;
    EXPECT_EQ(pal.FindNearestInRange(&q), ERR_BADPARAMS);
    // A bound that nothing beats writes nothing.
    index = 77;
    best = 5;
    // Entries 0 and 1 are 210 and 160 away from the colour, and neither is nearer than the bound
    // of 5.
    q = {color, 0, 1, &index, &best};
    EXPECT_EQ(pal.FindNearestInRange(&q), nullptr);
    EXPECT_EQ(index, 77u);
}

TEST(PaletteTest, EmptyPaletteFindsNothing) {
    CPalette pal;
    const BYTE color[3] = {1, 2, 3};
    DWORD index = 5;
    // Finding nothing is not an error: the call succeeds and leaves the index alone, so a caller
    // must set it beforehand. Building a table from no entries does fail.
    EXPECT_EQ(pal.FindNearest(color, &index), nullptr);
    EXPECT_EQ(index, 5u);
    EXPECT_NE(pal.Build555Table(), nullptr);
    EXPECT_NE(pal.BuildInverseTable(), nullptr);
    EXPECT_EQ(pal.GetInverseTableHandle(), 0u);
}

TEST(PaletteTest, Level255FallsIntoTheLastCellAndSlot) {
    BYTE white[3] = {255, 255, 255};
    // 511 is 7 * 64 + 7 * 8 + 7, the last of 8 * 8 * 8 cells.
    EXPECT_EQ(PaletteCellOf(white), 511u);
    CPalette pal;
    Fill(pal, {Rgb(0, 0, 0), Rgb(255, 255, 255)});
    ASSERT_EQ(pal.BuildInverseTable(), nullptr);
    CHandleLock lock(pal.GetInverseTableHandle());
    ASSERT_NE(lock.Get(), nullptr);
    // This slot stands for the level 31 * 8 = 248 in each channel, which is 7 away from white and
    // 248 away from black, hence index 1.
    EXPECT_EQ(lock.Get()[31 * 1024 + 31 * 32 + 31], 1);
    EXPECT_EQ(lock.Get()[0], 0);
}

// The inverse table and the cell-list search give exactly what a search of the
// whole palette gives, with and without cell lists, including ties at the edge
// of a cell's candidate bound and palettes whose every entry is one colour.
TEST(PaletteTest, InverseTableAndCellListsMatchAFullSearch) {
    // The tie in the fourth palette falls at red 24, green 0, blue 0: entry 0 is 36 - 24 = 12
    // away, and entry 1 is 12 away in all three channels. The answer must be 0, so a candidate
    // exactly at the bound may not be dropped.
    std::vector<std::vector<DWORD>> palettes = {
        RandomEntries(7, 256),
        RandomEntries(99, 20),
        std::vector<DWORD>(256, Rgb(10, 10, 10)),
        // The first entry ties the centre entry at sample 24 of cell 0.
        {Rgb(36, 0, 0), Rgb(12, 12, 12)},
        {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(128, 128, 128), Rgb(255, 0, 0), Rgb(0, 255, 0)}};
    for (std::size_t p = 0; p < palettes.size(); ++p) {
        const auto& e = palettes[p];
        for (int withLists = 0; withLists < 2; ++withLists) {
            CPalette pal;
            Fill(pal, e);
            if (withLists) {
                ASSERT_EQ(pal.BuildCellLists(), nullptr);
            }
            ASSERT_EQ(pal.BuildInverseTable(), nullptr);
            // Declared after the palette, so the lock is released before the palette that owns the
            // handle is destroyed.
            CHandleLock lock(pal.GetInverseTableHandle());
            ASSERT_NE(lock.Get(), nullptr);
            for (int r5 = 0; r5 < 32; ++r5) {
                for (int g5 = 0; g5 < 32; ++g5) {
                    for (int b5 = 0; b5 < 32; ++b5) {
                        // Red is the most significant part of the slot number, and each slot holds
                        // the answer for its lowest levels, the five-bit values times 8.
                        ASSERT_EQ(lock.Get()[r5 * 1024 + g5 * 32 + b5],
                                  BruteNearest(e, r5 * 8, g5 * 8, b5 * 8))
                            << "palette " << p << " lists " << withLists << " at " << r5 << "," << g5 << ","
                            << b5;
                    }
                }
            }
            if (!withLists)
                continue;
            // Steps of 5, 7 and 3 reach levels that are not multiples of 8, which the inverse
            // table's samples above never touch.
            for (int r = 0; r < 256; r += 5) {
                for (int g = 0; g < 256; g += 7) {
                    for (int b = 0; b < 256; b += 3) {
                        // The search takes its colour as bytes in the order blue, green, red.
                        const BYTE color[3] = {BYTE(b), BYTE(g), BYTE(r)};
                        DWORD index = 999;
                        pal.FindNearest(color, &index);
                        ASSERT_EQ(index, BruteNearest(e, r, g, b)) << "palette " << p;
                    }
                }
            }
        }
    }
}

TEST(PaletteTest, PixelTables) {
    CPalette pal;
    Fill(pal, {Rgb(255, 255, 255), Rgb(0x18, 0x0C, 0x08), Rgb(0, 0, 0)});
    ASSERT_EQ(pal.Build555Table(), nullptr);
    ASSERT_EQ(pal.Build565Table(), nullptr);
    DWORD h555 = pal.Get555TableHandle();
    ASSERT_EQ(pal.Build555Table(), nullptr); // kept when present
    EXPECT_EQ(pal.Get555TableHandle(), h555);
    CHandleLock t555(pal.Get555TableHandle());
    CHandleLock t565(pal.Get565TableHandle());
    // Each table entry is a little-endian 16-bit value, so entry i starts at byte 2 * i.
    auto at = [](const BYTE* p, int i) { return LoadLE16(p + i * 2); };
    EXPECT_EQ(at(t555.Get(), 0), 0x7FFF);
    EXPECT_EQ(at(t565.Get(), 0), 0xFFFF);
    // Low bits are cut, not rounded: 0x18 >> 3 is 3, 0x0C >> 3 is 1 and 0x08 >> 3 is 1. In 5-6-5
    // green keeps six bits, so there 0x0C >> 2 gives 3.
    EXPECT_EQ(at(t555.Get(), 1), (3 << 10) | (1 << 5) | 1);
    EXPECT_EQ(at(t565.Get(), 1), (3 << 11) | (3 << 5) | 1);
    EXPECT_EQ(at(t555.Get(), 2), 0);
}

} // namespace

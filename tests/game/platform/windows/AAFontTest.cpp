/*
 * Checks the blend tables of CRenderCache and the text that CAAFont draws with them. PlainBlend is
 * the reference for both halves: the cache tests compare table contents with it, and the drawing
 * tests work out each pixel from the background as it was before the text. Drawing takes its
 * tables from the one process-wide cache, so its fixture creates that cache before each test and
 * destroys it afterwards. The life test expects no such cache when it starts, so a test that
 * leaves one behind would make it fail.
 */
#include "game/platform/windows/AAFont.h"

#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "game/platform/windows/RenderCache.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// b + (c - b) * level / 7 rounded to the nearest integer, halves up.
int PlainBlend(int b, int c, int level) {
    // Numerator and denominator are doubled so that the added 7 is one half. With components from
    // 0 up and levels 0 to 7 the numerator stays positive, so the division rounds down: b 0, c
    // 255, level 2 gives 1027 / 14 = 73.
    return (14 * b + 2 * (c - b) * level + 7) / 14;
}

// A palette of 256 entries that covers colours unevenly.
std::unique_ptr<CPalette> MakePalette() {
    auto palette = std::make_unique<CPalette>();
    palette->SetSize(256);
    for (DWORD i = 0; i < 256; ++i) {
        // The factors are odd, so each component runs through all 256 values once and no two
        // entries are equal.
        const DWORD entry = (i * 37 & 0xFF) | (i * 91 & 0xFF) << 8 | (i * 13 & 0xFF) << 16;
        palette->SetEntry(i, &entry);
    }
    return palette;
}

// Each test gets a new fixture object and so an empty cache, which the clock values and entry
// numbers below rely on.
class RenderCacheTest : public ::testing::Test {
protected:
    CRenderCache cache;
};

TEST_F(RenderCacheTest, TablesHoldTheBlendOfEveryComponentAndLevel) {
    const DWORD colour = MakeColorRGB(200, 17, 96);
    const int text[3] = {96, 17, 200}; // colour bytes 0, 1, 2
    auto palette = MakePalette();

    // Sizes are in bytes, with 8 levels per value. 8 bits: 256 * 8. 24 and 32 bits: 3 * 256 * 8.
    // 555: 256 words for the top component and 1024 * 8 for the lower two, 8448 words or 16896
    // bytes. 565 has 2048 lower values, so 16640 words.
    EXPECT_EQ(CRenderCache::TableSize(PIXEL_KIND_8), 2048u);
    EXPECT_EQ(CRenderCache::TableSize(PIXEL_KIND_555), 16896u);
    EXPECT_EQ(CRenderCache::TableSize(PIXEL_KIND_24), 6144u);
    EXPECT_EQ(CRenderCache::TableSize(PIXEL_KIND_32), 6144u);
    EXPECT_EQ(CRenderCache::TableSize(PIXEL_KIND_565), 33280u);
    // 2 is no pixel kind: it has size 0 and gets no table. An 8-bit table cannot be made without a
    // palette.
    EXPECT_EQ(CRenderCache::TableSize(2), 0u);
    EXPECT_EQ(cache.GetTable(colour, 2, nullptr), nullptr);
    EXPECT_EQ(cache.GetTable(colour, PIXEL_KIND_8, nullptr), nullptr);

    // 24 and 32 bits: three byte tables, top component first.
    for (int kind : {PIXEL_KIND_24, PIXEL_KIND_32}) {
        // These tables run level by level, 256 values each, while the 16-bit and 8-bit ones below
        // keep the 8 levels of a value side by side.
        const BYTE* t = static_cast<const BYTE*>(cache.GetTable(colour, kind, nullptr));
        ASSERT_NE(t, nullptr);
        for (int table = 0; table < 3; ++table)
            for (int l = 0; l < 8; ++l)
                for (int b = 0; b < 256; ++b)
                    ASSERT_EQ(t[table * 2048 + l * 256 + b], PlainBlend(b, text[2 - table], l))
                        << "kind " << kind << " table " << table << " level " << l << " value " << b;
    }

    // 16 bits: the top component shifted into place, then the lower two together.
    struct TWide {
        int kind, shift, middleBits;
    };
    // The 555 and 565 layouts differ in where the top component starts and in the width of the
    // middle one.
    for (const TWide& w : {TWide{PIXEL_KIND_555, 10, 5}, TWide{PIXEL_KIND_565, 11, 6}}) {
        const auto* t = static_cast<const std::uint16_t*>(cache.GetTable(colour, w.kind, nullptr));
        ASSERT_NE(t, nullptr);
        for (int b = 0; b < 32; ++b)
            for (int l = 0; l < 8; ++l)
                ASSERT_EQ(t[b * 8 + l], PlainBlend(b, text[2] >> 3, l) << w.shift) << w.kind;
        // The text colour is cut to the width of the field before blending: 17 becomes 2 in 5 bits
        // and 4 in 6 bits.
        const int middleText = text[1] >> (8 - w.middleBits);
        // v is the middle and low fields just as they lie in the pixel, so one lookup blends both.
        // The table for them starts after the 32 * 8 words of the top component.
        for (int v = 0; v < (1 << (w.middleBits + 5)); ++v)
            for (int l = 0; l < 8; ++l)
                ASSERT_EQ(t[256 + v * 8 + l],
                          PlainBlend(v >> 5, middleText, l) << 5 | PlainBlend(v & 31, text[0] >> 3, l))
                    << "kind " << w.kind << " value " << v << " level " << l;
    }

    // 8 bits: the palette index nearest to the blend of each entry.
    const BYTE* t = static_cast<const BYTE*>(cache.GetTable(colour, PIXEL_KIND_8, palette.get()));
    ASSERT_NE(t, nullptr);
    // The inverse table turns a colour of 5 bits per component into a palette index. The lock must
    // last as long as the table is read.
    CHandleLock inverse(palette->GetInverseTableHandle());
    ASSERT_NE(inverse.Get(), nullptr);
    for (DWORD p = 0; p < 256; ++p) {
        DWORD entry = 0;
        palette->GetEntry(p, &entry);
        for (int l = 0; l < 8; ++l) {
            const int blue = PlainBlend(int(entry & 0xFF), text[0], l);
            const int green = PlainBlend(int(entry >> 8 & 0xFF), text[1], l);
            const int red = PlainBlend(int(entry >> 16 & 0xFF), text[2], l);
            // Entry 0 is black, so at level 7 it becomes the text colour 200, 17, 96, and the
            // index is 25 << 10 | 2 << 5 | 12 = 25676.
            ASSERT_EQ(t[p * 8 + DWORD(l)], inverse.Get()[(red >> 3) << 10 | (green >> 3) << 5 | blue >> 3])
                << "entry " << p << " level " << l;
        }
    }
}

TEST_F(RenderCacheTest, SeventeenthColourReplacesTheLeastRecentlyUsedTable) {
    std::vector<const void*> tables;
    for (int i = 0; i < 16; ++i)
        tables.push_back(cache.GetTable(MakeColorRGB(i, 0, 0), PIXEL_KIND_565, nullptr));
    EXPECT_EQ(cache.GetClock(), 16u);
    for (int i = 0; i < RENDER_CACHE_ENTRIES; ++i) {
        // The stamp is the clock value of the last use: the first colour has 1, the sixteenth 16.
        EXPECT_EQ(cache.GetEntry(i).stamp, DWORD(i + 1));
        EXPECT_EQ(cache.GetEntry(i).colour, MakeColorRGB(i, 0, 0));
    }

    // Using colour 0 again makes colour 1 the oldest.
    EXPECT_EQ(cache.GetTable(MakeColorRGB(0, 0, 0), PIXEL_KIND_565, nullptr), tables[0]);
    // A hit also moves the clock when the entry was not the latest one. Colour 0 now has stamp 17,
    // and the lowest left is the 2 of colour 1.
    EXPECT_EQ(cache.GetClock(), 17u);
    // The same lookup again costs nothing: the clock stays.
    EXPECT_EQ(cache.GetTable(MakeColorRGB(0, 0, 0), PIXEL_KIND_565, nullptr), tables[0]);
    EXPECT_EQ(cache.GetClock(), 17u);

    // The fourth byte of a colour is not part of it.
    EXPECT_EQ(cache.GetTable(0xFF000000 | MakeColorRGB(0, 0, 0), PIXEL_KIND_565, nullptr), tables[0]);

    cache.GetTable(MakeColorRGB(99, 0, 0), PIXEL_KIND_565, nullptr);
    // A new colour takes over the entry with the lowest stamp in place, so entry numbers do not
    // move.
    EXPECT_EQ(cache.GetEntry(1).colour, MakeColorRGB(99, 0, 0));
    EXPECT_EQ(cache.GetEntry(0).colour, MakeColorRGB(0, 0, 0));
    // The next one takes colour 2's entry; the rebuilt table holds the new colour.
    const auto* t =
        static_cast<const std::uint16_t*>(cache.GetTable(MakeColorRGB(0, 0, 255), PIXEL_KIND_565, nullptr));
    EXPECT_EQ(cache.GetEntry(2).colour, MakeColorRGB(0, 0, 255));
    // Word 256 + 7 is lower fields 0 at level 7, the pure text colour: blue 255 >> 3 is 31. A
    // table left from colour 2 would hold 0 here.
    EXPECT_EQ(t[256 + 7], 31);
    // Colour 3 is still there, colour 1 is gone.
    EXPECT_EQ(cache.GetTable(MakeColorRGB(3, 0, 0), PIXEL_KIND_565, nullptr), tables[3]);
    for (int i = 0; i < RENDER_CACHE_ENTRIES; ++i)
        EXPECT_NE(cache.GetEntry(i).colour, MakeColorRGB(1, 0, 0));
}

TEST_F(RenderCacheTest, OneColourInTwoPixelKindsKeepsTwoEntries) {
    const DWORD colour = MakeColorRGB(10, 20, 30);
    const void* wide = cache.GetTable(colour, PIXEL_KIND_565, nullptr);
    const void* deep = cache.GetTable(colour, PIXEL_KIND_32, nullptr);
    EXPECT_NE(wide, deep);
    EXPECT_EQ(cache.GetEntry(0).kind, PIXEL_KIND_565);
    EXPECT_EQ(cache.GetEntry(1).kind, PIXEL_KIND_32);
    EXPECT_EQ(cache.GetTable(colour, PIXEL_KIND_565, nullptr), wide);
    // Two builds and one hit on the older entry make 3.
    EXPECT_EQ(cache.GetClock(), 3u);

    // 8-bit tables belong to their palette.
    auto first = MakePalette();
    auto second = MakePalette();
    const DWORD grey = 0x808080;
    // The palettes are alike except for entry 5, yet each must keep a table of its own, and asking
    // for the second must not disturb the first.
    second->SetEntry(5, &grey);
    const void* a = cache.GetTable(colour, PIXEL_KIND_8, first.get());
    const void* b = cache.GetTable(colour, PIXEL_KIND_8, second.get());
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.GetTable(colour, PIXEL_KIND_8, first.get()), a);
}

TEST(RenderCacheLifeTest, TheProcessCacheExistsFromCreateToDestroy) {
    EXPECT_EQ(GetRenderCache(), nullptr);
    // CreateRenderCache returns null on success. A second call also returns null and keeps the
    // cache that is there, as the checks below show.
    ASSERT_EQ(CreateRenderCache(), nullptr);
    CRenderCache* cache = GetRenderCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(CreateRenderCache(), nullptr);
    EXPECT_EQ(GetRenderCache(), cache);
    // Puts a table into the cache so that it is not empty when it is destroyed.
    cache->GetTable(1, PIXEL_KIND_24, nullptr);
    DestroyRenderCache();
    EXPECT_EQ(GetRenderCache(), nullptr);
}

// ---------------------------------------------------------------------------
// Drawing

// Height 2, overlap 1, every level in the glyphs, and levels above 7 that
// count modulo 8 ('M': 8 is 0, 15 is 7, 12 is 4).
TTestFontDef LevelFontDef() {
    // The rows of 'M' stay empty here because a digit string is used only for levels up to 7; the
    // test that needs them writes the pixels itself.
    TTestFontDef def;
    def.height = 2;
    def.overlap = 1;
    def.transparent = 0;
    def.glyphs = {{'A', {"0123", "4567"}}, {'B', {"77", "71"}}, {'M', {"", ""}, 3}};
    return def;
}

// The font looks for the process-wide cache and draws nothing without it, so a drawing test needs
// it in place first.
class AAFontDrawTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateRenderCache(), nullptr); }
    void TearDown() override { DestroyRenderCache(); }
};

// The expected level of each surface pixel after drawing "AB" and "M" at
// (1, 1) and (1, 4): -1 where nothing is drawn.
std::vector<int> ExpectedLevels(int width, int height) {
    // Level 0 and -1 both leave the background as it is. The first row of "AB" ends up as 0, 1, 2,
    // 7, 7 from column 1 on: the 3 of 'A' in column 4 gives way to the 7 of 'B'.
    std::vector<int> levels(std::size_t(width * height), -1);
    auto put = [&](int x, int y, int level) { levels[std::size_t(y * width + x)] = level; };
    const char* a[2] = {"0123", "4567"};
    const char* b[2] = {"77", "71"};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c)
            put(1 + c, 1 + r, a[r][c] - '0');
        // 'B' starts 3 to the right of 'A' (4 - overlap) and is drawn over it
        // (its first column solid, so the overlap does not blend twice).
        for (int c = 0; c < 2; ++c)
            put(4 + c, 1 + r, b[r][c] - '0');
    }
    const int m[2][3] = {{8, 15, 12}, {9, 0, 7}};
    // Masking with 7 keeps the low three bits, so the 9 in the second row counts as 1.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            put(1 + c, 4 + r, m[r][c] & 7);
    return levels;
}

TEST_F(AAFontDrawTest, LevelsBlendTheTextColourIntoEveryPixelKind) {
    const TTestFontDef def = LevelFontDef();
    BYTE header[FONT_HEADER_SIZE];
    BuildTestFontHeader(def, header);
    CBitmap* glyphs = BuildTestGlyphBitmap(def);
    // 'M' holds levels above 7.
    const int m[2][3] = {{8, 15, 12}, {9, 0, 7}};
    // The glyphs lie below one another in the bitmap, 2 rows each, and 'M' is in slot 3, so its
    // rows are 6 and 7. The levels are written before the font is given the bitmap.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            glyphs->PutPixel(c, 3 * 2 + r, DWORD(m[r][c]));
    CAAFont font;
    font.Create(glyphs, header);

    const DWORD colour = MakeColorRGB(250, 128, 8);
    const int text[3] = {8, 128, 250};
    const int width = 8;
    const int height = 7;
    for (int kind : {PIXEL_KIND_555, PIXEL_KIND_565, PIXEL_KIND_24, PIXEL_KIND_32, PIXEL_KIND_8}) {
        CBitmap surface;
        CPalette* palette = nullptr;
        if (kind == PIXEL_KIND_8)
            palette = MakePalette().release();
        surface.Create(width, height, kind, palette, -1, 0);
        // Every pixel a different background.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                surface.PutPixel(x, y, DWORD(0x0F1E2D3C + (y * width + x) * 0x01020305));
        // The expected values are worked out from this copy, since drawing overwrites the
        // background in the surface.
        CBitmap before(surface);
        {
            // The inner block ends the life of the device context before the pixels are read back.
            CMemoryDC dc(&surface);
            font.DrawTextColoured(&dc, 1, 1, "AB", -1, &colour, 1);
            font.DrawTextColoured(&dc, 1, 4, "M", -1, &colour, 1);
        }
        const std::vector<int> levels = ExpectedLevels(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const DWORD b = DWORD(before.GetPixel(x, y));
                const int l = levels[std::size_t(y * width + x)];
                DWORD expected = b;
                // For levels 0 and -1 the pixel must stay exactly as it was, not merely come close
                // after a trip through the palette.
                if (l > 0) {
                    switch (kind) {
                    case PIXEL_KIND_555:
                        expected = DWORD(PlainBlend(int(b >> 10 & 31), text[2] >> 3, l) << 10 |
                                         PlainBlend(int(b >> 5 & 31), text[1] >> 3, l) << 5 |
                                         PlainBlend(int(b & 31), text[0] >> 3, l));
                        break;
                    case PIXEL_KIND_565:
                        // Each field is blended at its own width, as in the tables: green 128
                        // becomes 32 in the 6 bits here but 16 in the 5 bits of 555.
                        expected = DWORD(PlainBlend(int(b >> 11 & 31), text[2] >> 3, l) << 11 |
                                         PlainBlend(int(b >> 5 & 63), text[1] >> 2, l) << 5 |
                                         PlainBlend(int(b & 31), text[0] >> 3, l));
                        break;
                    case PIXEL_KIND_24:
                    case PIXEL_KIND_32:
                        // The fourth byte is no part of the blend and must come through unchanged;
                        // the background pattern gives it a value other than 0.
                        expected = (b & 0xFF000000) |
                                   DWORD(PlainBlend(int(b >> 16 & 255), text[2], l)) << 16 |
                                   DWORD(PlainBlend(int(b >> 8 & 255), text[1], l)) << 8 |
                                   DWORD(PlainBlend(int(b & 255), text[0], l));
                        break;
                    // Only the 8-bit kind gets here. The pixel is an index, so its entry is looked
                    // up, blended at 8 bits per component and turned back into an index through
                    // the inverse table.
                    default: {
                        DWORD entry = 0;
                        surface.GetPalette()->GetEntry(b, &entry);
                        const int blue = PlainBlend(int(entry & 0xFF), text[0], l);
                        const int green = PlainBlend(int(entry >> 8 & 0xFF), text[1], l);
                        const int red = PlainBlend(int(entry >> 16 & 0xFF), text[2], l);
                        CHandleLock inverse(surface.GetPalette()->GetInverseTableHandle());
                        expected = inverse.Get()[(red >> 3) << 10 | (green >> 3) << 5 | blue >> 3];
                        break;
                    }
                    }
                }
                ASSERT_EQ(DWORD(surface.GetPixel(x, y)), expected)
                    << "kind " << kind << " at " << x << "," << y << " level " << l;
            }
        }
    }
}

TEST_F(AAFontDrawTest, TextIsCutToTheClipRectangle) {
    const TTestFontDef def = LevelFontDef();
    std::unique_ptr<CAAFont> font(MakeTestFont<CAAFont>(def));
    const DWORD white = MakeColorRGB(255, 255, 255);
    CBitmap surface;
    surface.Create(8, 4, PIXEL_KIND_32, nullptr, 1, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            surface.PutPixel(x, y, 0);
    {
        CMemoryDC dc(&surface);
        dc.MoveOrigin(1, 0);
        // The rectangle is relative to the moved origin and includes its right and bottom edges:
        // columns 2 to 3 become 3 to 4, and both rows stay inside.
        const TRect clip = {2, 0, 3, 1}; // surface columns 3..4
        dc.SetClipRect(&clip);
        font->DrawTextColoured(&dc, 0, 0, "AB", -1, &white, 1);
    }
    // 'A' at surface columns 1..4, 'B' at 4..5; only columns 3 and 4 are drawn.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // On black, white at level 2 gives 1027 / 14 = 73 or 0x49, and level 6 gives 3067 / 14
            // = 219 or 0xDB. All other pixels stay 0.
            std::int32_t expected = 0;
            if (y == 0 && x == 3)
                expected = 0x494949; // level 2
            else if (y == 0 && x == 4)
                expected = 0xFFFFFF; // 'B' level 7 over 'A'
            else if (y == 1 && x == 3)
                expected = 0xDBDBDB; // level 6
            else if (y == 1 && x == 4)
                expected = 0xFFFFFF; // level 7
            EXPECT_EQ(surface.GetPixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(AAFontDrawTest, ALineOutsideTheClipDrawsNothingAndLeavesTheSurfaceUnlocked) {
    std::unique_ptr<CAAFont> font(MakeTestFont<CAAFont>(LevelFontDef()));
    const DWORD colour = MakeColorRGB(1, 2, 3);
    CBitmap surface;
    surface.Create(8, 8, PIXEL_KIND_565, nullptr, 1, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            surface.PutPixel(x, y, 0x5555);
    CBitmap before(surface);
    CMemoryDC dc(&surface);
    // Read after the device context is set up, so a lock that the context itself may hold counts
    // in both readings.
    const int locks = GetHandleLockCount(surface.GetBitsHandle());
    const TRect clip = {0, 4, 7, 7};
    dc.SetClipRect(&clip);
    font->DrawTextColoured(&dc, 0, 1, "AB", -1, &colour, 1); // rows 1-2
    font->DrawTextColoured(&dc, 0, 8, "AB", -1, &colour, 1); // below the surface
    // Rows 4 and 5 are inside the clip, so this line passes the vertical test and fetches its
    // table before the columns turn out to be off the surface. The two calls above stop before the
    // fetch and leave the clock alone.
    font->DrawTextColoured(&dc, 9, 4, "AB", -1, &colour, 1); // right of it
    EXPECT_EQ(GetHandleLockCount(surface.GetBitsHandle()), locks);
    EXPECT_EQ(GetRenderCache()->GetClock(), 1u); // only the last call got as far as the table
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(surface.GetPixel(x, y), before.GetPixel(x, y));

    // No cache, no colour: nothing either.
    font->DrawTextColoured(&dc, 0, 4, "AB", -1, nullptr, 1);
    DestroyRenderCache();
    font->DrawTextColoured(&dc, 0, 4, "AB", -1, &colour, 1);
    // With the text at (0, 4), this pixel would get level 2 of 'A' and lies inside the clip, so it
    // would change if either call had drawn.
    EXPECT_EQ(surface.GetPixel(2, 4), before.GetPixel(2, 4));
    // Puts a cache back so that TearDown finds one, as it does after the other tests.
    ASSERT_EQ(CreateRenderCache(), nullptr);
}

} // namespace

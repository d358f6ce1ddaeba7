/*
 * Checks the 16-bit colour routines and tables against slow per-channel arithmetic, and the bitmap
 * helpers against results worked out pixel by pixel. The colour tests unpack a pixel into levels,
 * run the plain functions on them, repack, and compare with the routine's result or table entry.
 * The bitmap tests fill a small image with known values, run one operation and then compare the
 * whole image, so writes outside the intended area are caught too.
 */
#include "game/platform/display/PixelTables.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/TerrainDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The plain computations the tables are checked against, written out per
// channel: widen, grey, move toward grey, cut, narrow.
struct TRgb {
    int r, g, b; // levels: 0..31, green 0..31 (5-5-5) or 0..63 (5-6-5)
};

// Factor 1 keeps the channel and 0 gives the grey; factors outside 0..1 overshoot, which is why
// the result is cut to a byte. With channel 248 and grey 74, factor 1.5 gives 335, cut to 255, and
// -0.5 gives -13, cut to 0.
int PlainDesaturate(int widened, int grey, float factor) {
    float moved = float(widened - grey) * factor + float(grey);
    int v = int(moved);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Five-bit levels widen by 8 and six-bit green by 4, so level 31 becomes 248, not 255. Dividing by
// the same number afterwards returns the original level when the factor is 1. The grey is
// truncated to an integer before the mix, and the tested routines must round the same way to
// match.
TRgb PlainDesaturateLevels(TRgb c, bool green6, float factor) {
    const int r = c.r * 8;
    const int g = green6 ? c.g * 4 : c.g * 8;
    const int b = c.b * 8;
    const int grey = int(0.1 * b + 0.6 * g + 0.3 * r);
    return {PlainDesaturate(r, grey, factor) / 8,
            green6 ? PlainDesaturate(g, grey, factor) / 4 : PlainDesaturate(g, grey, factor) / 8,
            PlainDesaturate(b, grey, factor) / 8};
}

// Bends a level c in 0..m, then scales it. The product (c - m) * c is 0 at both ends, so k leaves
// levels 0 and m to the scale alone. Its largest size is 15 * 16 = 240 for m = 31 and 31 * 32 =
// 992 for m = 63; with d as minus one over that, the middle levels are multiplied by exactly k,
// rounding aside. k = 1 gives a straight line.
int PlainCurve(int c, int m, float k, float d, float scale) {
    const float bent = float((c - m) * c) * ((k - 1.0f) * d) + 1.0f;
    const int v = int(bent * float(c) * scale);
    return v < 0 ? 0 : v > m ? m : v;
}

WORD Pack555(TRgb c) {
    return WORD(c.r << 10 | c.g << 5 | c.b);
}

WORD Pack565(TRgb c) {
    return WORD(c.r << 11 | c.g << 5 | c.b);
}

} // namespace

TEST(PixelTablesTest, DesaturationMatchesThePlainComputation) {
    // Pure red to grey: 0.3 x 248 = 74, narrowed to 9 in each channel.
    WORD red = 0x7C00;
    DesaturatePixel555(&red, 0.0f);
    EXPECT_EQ(red, 0x2529);

    // The last two lie outside 0..1 and drive channels past both ends of the byte range.
    const float factors[] = {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, -0.5f};
    for (float factor : factors) {
        SCOPED_TRACE(factor);
        // The step of 7 samples the range while still varying the low bits. Values with bit 15 set
        // are included, and the 5-5-5 result must drop that bit.
        for (DWORD v = 0; v < 65536; v += 7) {
            WORD p555 = WORD(v);
            DesaturatePixel555(&p555, factor);
            const TRgb c5 = {int(v >> 10 & 31), int(v >> 5 & 31), int(v & 31)};
            ASSERT_EQ(p555, Pack555(PlainDesaturateLevels(c5, false, factor))) << v;

            WORD p565 = WORD(v);
            DesaturatePixel565(&p565, factor);
            const TRgb c6 = {int(v >> 11 & 31), int(v >> 5 & 63), int(v & 31)};
            ASSERT_EQ(p565, Pack565(PlainDesaturateLevels(c6, true, factor))) << v;
        }
    }
    // Factor 1 keeps every colour (5-5-5 loses only bit 15).
    for (DWORD v = 0; v < 65536; ++v) {
        WORD p = WORD(v);
        DesaturatePixel555(&p, 1.0f);
        ASSERT_EQ(p, v & 0x7FFF);
        p = WORD(v);
        DesaturatePixel565(&p, 1.0f);
        ASSERT_EQ(p, v);
    }
}

TEST(PixelTablesTest, ColourTablesMatchThePlainComputation) {
    struct {
        float red, green, blue, scale, desaturation;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, // straight: every pixel stays
        {1.3f, 0.8f, 0.6f, 0.9f, 0.7f}, // dusk
        {0.5f, 0.6f, 1.4f, 0.6f, 0.3f}, // night
        {2.5f, 2.5f, 2.5f, 1.2f, 1.0f}, // bends and scales past the top level: cut to it
    };
    // Both buffers are reused across the cases, so each build has to overwrite the entries checked
    // below.
    std::vector<WORD> table555(COLOR_TABLE_SIZE);
    std::vector<WORD> table565(COLOR_TABLE_SIZE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.red);
        BuildColorTable555(table555.data(), c.red, c.green, c.blue, c.scale, c.desaturation);
        BuildColorTable565(table565.data(), c.red, c.green, c.blue, c.scale, c.desaturation);
        for (DWORD v = 0; v < 32768; ++v) {
            const TRgb in = {int(v >> 10 & 31), int(v >> 5 & 31), int(v & 31)};
            // The curve runs first and desaturation works on its output. Since both steps truncate
            // and cut, swapping them would give other levels.
            const TRgb out = {PlainCurve(in.r, 31, c.red, -1.0f / 240, c.scale),
                              PlainCurve(in.g, 31, c.green, -1.0f / 240, c.scale),
                              PlainCurve(in.b, 31, c.blue, -1.0f / 240, c.scale)};
            // The 5-5-5 table holds two results per colour: the curve alone from
            // COLOR_TABLE_555_PLAIN on, and the curve followed by desaturation from index 0.
            ASSERT_EQ(table555[v + COLOR_TABLE_555_PLAIN], Pack555(out)) << v;
            ASSERT_EQ(table555[v], Pack555(PlainDesaturateLevels(out, false, c.desaturation))) << v;
        }
        // A 5-6-5 pixel uses all 16 bits as its index, and just the desaturated result is
        // compared. Green has 64 levels here, hence its own top level and bend divisor.
        for (DWORD v = 0; v < 65536; ++v) {
            const TRgb in = {int(v >> 11 & 31), int(v >> 5 & 63), int(v & 31)};
            const TRgb out = {PlainCurve(in.r, 31, c.red, -1.0f / 240, c.scale),
                              PlainCurve(in.g, 63, c.green, -1.0f / 992, c.scale),
                              PlainCurve(in.b, 31, c.blue, -1.0f / 240, c.scale)};
            ASSERT_EQ(table565[v], Pack565(PlainDesaturateLevels(out, true, c.desaturation))) << v;
        }
    }
    // The straight table is the identity; the bent one never spills a level
    // into its neighbour channel.
    BuildColorTable555(table555.data(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    for (DWORD v = 0; v < 32768; ++v) {
        ASSERT_EQ(table555[v], v);
        ASSERT_EQ(table555[v + COLOR_TABLE_555_PLAIN], v);
    }
    BuildColorTable565(table565.data(), 2.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // Red level 20 with k = 2: (20 - 31) * 20 = -220, times -1/240 plus 1 is about 1.917, times 20
    // is about 38.3, cut to 31. Uncut, 38 would not fit in five bits.
    EXPECT_EQ(table565[20 << 11], 31 << 11);
}

TEST(PixelTablesTest, RemapRect16ReplacesThePixelsOfTheRectangleOnly) {
    // No entry maps to itself: that would need 40502 * v + 17 to be a multiple of 65536, but the
    // sum is odd. A pixel missed inside the rectangle therefore always shows.
    std::vector<WORD> table(COLOR_TABLE_SIZE);
    for (DWORD v = 0; v < COLOR_TABLE_SIZE; ++v)
        table[v] = WORD(v * 40503u + 17); // a permutation of the 16-bit values
    struct {
        int direction;
        // Right and bottom are inclusive, so equal edges mean one pixel and a right edge below the
        // left one means none.
        TRect rect;
    } cases[] = {
        {1, {3, 2, 12, 6}},    // odd start, odd width
        {-1, {4, 0, 7, 7}},    // row 0 last in memory, even start
        {1, {-5, -3, 2, 1}},   // cut at the top-left
        {1, {10, 5, 40, 40}},  // cut at the lower right
        {1, {6, 6, 6, 6}},     // one pixel
        {1, {20, 20, 30, 30}}, // wholly outside
        {1, {8, 3, 7, 5}},     // empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.left);
        CBitmap bitmap;
        ASSERT_EQ(bitmap.Create(15, 8, PIXEL_KIND_565, nullptr, c.direction, 0), nullptr);
        // The columns add at most 14 * 37 = 518, less than the row step of 1000, so all pixels
        // differ and a read from the wrong place is noticed. The largest value, 7518, fits in 16
        // bits.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 15; ++x)
                bitmap.PutPixel(x, y, DWORD(y * 1000 + x * 37));
        RemapRect16(&bitmap, &c.rect, table.data());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 15; ++x) {
                const DWORD before = DWORD(y * 1000 + x * 37);
                const bool inside =
                    x >= c.rect.left && x <= c.rect.right && y >= c.rect.top && y <= c.rect.bottom;
                ASSERT_EQ(DWORD(bitmap.GetPixel(x, y)), inside ? table[before] : before) << x << "," << y;
            }
    }
    // Bitmaps of other depths are left alone.
    CBitmap bytes;
    ASSERT_EQ(bytes.Create(4, 4, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    bytes.PutPixel(1, 1, 5);
    const TRect all = {0, 0, 3, 3};
    RemapRect16(&bytes, &all, table.data());
    EXPECT_EQ(bytes.GetPixel(1, 1), 5);
}

TEST(PixelTablesTest, GreenPixelValueByPixelKind) {
    CPalette* palette = new CPalette();
    ASSERT_EQ(palette->SetSize(16), nullptr);
    for (DWORD i = 0; i < 16; ++i) {
        // The ramp runs from black to white with equal channels, so no grey entry leans toward
        // green.
        const DWORD grey = i * 0x111111u;
        palette->SetEntry(i, &grey);
    }
    const DWORD entry7 = 0x0010F000u; // red 0x10, green 0xF0, blue 0: the nearest to pure green
    palette->SetEntry(7, &entry7);
    CBitmap paletted;
    ASSERT_EQ(paletted.Create(2, 2, PIXEL_KIND_8, palette, 1, 0), nullptr);
    EXPECT_EQ(GetGreenPixelValue(&paletted), 7u);
    CBitmap bare;
    ASSERT_EQ(bare.Create(2, 2, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    // With no palette to search, an 8-bit bitmap gives index 0.
    EXPECT_EQ(GetGreenPixelValue(&bare), 0u);

    // 992 is 31 << 5, full green in 5-5-5; 1984 is 62 << 5, green with its lowest bit clear in
    // 5-6-5; 65280 is 0xFF00. The 32-bit kind and the unknown kind 0 both give 0.
    struct {
        int kind;
        DWORD expected;
    } cases[] = {
        {PIXEL_KIND_555, 992}, {PIXEL_KIND_565, 1984}, {PIXEL_KIND_24, 65280}, {PIXEL_KIND_32, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetGreenPixelValue(c.kind, nullptr), c.expected) << c.kind;
    EXPECT_EQ(GetGreenPixelValue(nullptr), 0u);
}

TEST(PixelTablesTest, CopyWithinBitmapMovesOverlappingAreasOfEveryDepth) {
    const int kinds[] = {PIXEL_KIND_8, PIXEL_KIND_565, PIXEL_KIND_24, PIXEL_KIND_32};
    struct {
        int fromX, fromY, toX, toY, width, rows;
    } moves[] = {
        {0, 0, 3, 2, 8, 5},   // down and right, overlapping
        {3, 2, 0, 0, 8, 5},   // up and left, overlapping
        {2, 1, 5, 1, 6, 4},   // along the same rows
        {0, 0, 0, 4, 12, 3},  // straight down
        {-2, -1, 4, 3, 6, 5}, // source partly outside: cut alike
        {6, 4, 9, 5, 10, 10}, // destination runs out of the bitmap
        {0, 0, 20, 0, 4, 4},  // destination outside: nothing
    };
    for (int kind : kinds) {
        // Direction sets the order of rows in memory, so a copy order that suits an overlap in one
        // direction can overwrite its source in the other.
        for (int direction : {1, -1}) {
            for (const auto& m : moves) {
                SCOPED_TRACE(testing::Message()
                             << "kind " << kind << " direction " << direction << " from " << m.fromX << ","
                             << m.fromY << " to " << m.toX << "," << m.toY);
                CBitmap bitmap;
                ASSERT_EQ(bitmap.Create(12, 9, kind, nullptr, direction, 0), nullptr);
                // Values are cut to what the depth can hold, so they read back unchanged; 32-bit
                // pixels are compared on their low 24 bits.
                const DWORD mask = kind == PIXEL_KIND_8 ? 0xFF : kind == PIXEL_KIND_565 ? 0xFFFF : 0xFFFFFF;
                std::vector<DWORD> before(12 * 9);
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < 12; ++x) {
                        before[std::size_t(y) * 12 + std::size_t(x)] = DWORD(y * 131 + x * 7 + 1) & mask;
                        bitmap.PutPixel(x, y, before[std::size_t(y) * 12 + std::size_t(x)]);
                    }
                // The expected result: every destination pixel whose source and
                // destination both lie in the bitmap takes the old source value.
                std::vector<DWORD> after = before;
                for (int r = 0; r < m.rows; ++r)
                    for (int i = 0; i < m.width; ++i) {
                        // A pixel cut on the source side is cut on the destination side too. In
                        // the move from (-2, -1) to (4, 3), the first pixel copied is (0, 0), and
                        // it lands on (6, 4), not on (4, 3).
                        const int sx = m.fromX + i, sy = m.fromY + r, dx = m.toX + i, dy = m.toY + r;
                        if (sx < 0 || sy < 0 || dx < 0 || dy < 0 || sx >= 12 || dx >= 12 || sy >= 9 ||
                            dy >= 9)
                            continue;
                        // Reading from the untouched copy makes the expected result independent of
                        // the order in which overlapping pixels are moved.
                        after[std::size_t(dy) * 12 + std::size_t(dx)] =
                            before[std::size_t(sy) * 12 + std::size_t(sx)];
                    }
                CopyWithinBitmap(&bitmap, m.fromX, m.fromY, m.toX, m.toY, m.width, m.rows);
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < 12; ++x)
                        ASSERT_EQ(DWORD(bitmap.GetPixel(x, y)), after[std::size_t(y) * 12 + std::size_t(x)])
                            << x << "," << y;
            }
        }
    }
}

TEST(PixelTablesTest, TheGameInstallsItsOwnBlockMover) {
    // The flag picks the mover, and a second call replaces the one installed by the first without
    // DoneGraphics in between. A null result means success.
    EXPECT_EQ(InitGameGraphics(false), nullptr);
    EXPECT_EQ(GetBlockMover(), &MoveBlock);
    EXPECT_EQ(InitGameGraphics(true), nullptr);
    EXPECT_EQ(GetBlockMover(), &CopyWithinBitmap);
    DoneGraphics();
}

TEST(PixelTablesTest, BitmapRectAndPixelsAtTheEdges) {
    CBitmap bitmap;
    ASSERT_EQ(bitmap.Create(7, 3, PIXEL_KIND_24, nullptr, 1, 0), nullptr);
    TRect rect;
    bitmap.GetRect(&rect);
    // The rectangle is inclusive: a 7 x 3 bitmap ends at 6 and 2, not at 7 and 3.
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 6);
    EXPECT_EQ(rect.bottom, 2);
    // The three bytes differ, so a channel order that changed between writing and reading would
    // show. This is also the last pixel of the bitmap.
    bitmap.PutPixel(6, 2, 0x123456);
    EXPECT_EQ(bitmap.GetPixel(6, 2), 0x123456);
    // Reads outside the bitmap give -1, which no 24-bit pixel value can equal.
    EXPECT_EQ(bitmap.GetPixel(-1, 0), -1);
    EXPECT_EQ(bitmap.GetPixel(7, 0), -1);
    EXPECT_EQ(bitmap.GetPixel(0, 3), -1);
}

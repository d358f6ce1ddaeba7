/*
 * Checks the run-length blitters by drawing generated pictures and comparing the result with a
 * pixel-by-pixel model. MakePicture produces the source, LoadRuns encodes it into an RleData, and
 * CheckDraw draws it for each placement in kCases while applying the same operation to a copy of
 * the destination. A test therefore chooses a source kind, a destination kind, a blitter table and
 * an effect argument, and states the expected pixel as a small function of source and destination.
 * The fixture sets up the graphics tables before each test, since the blitter tables, ramps and
 * blend maps are fetched from there.
 */
#include "engine/graphics/RleBlitters.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/RleData.h"
#include "tools/rle/RleWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A picture of `width` x `height` with transparent gaps of varied length
// (some longer than 255 pixels when the picture is wide) between opaque runs.
TRleWriterImage MakePicture(int kind, int width, int height) {
    TRleWriterImage image;
    image.kind = kind;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // In every fourth row, starting with row 1, the first 300 pixels are transparent. A
            // 30-pixel picture thus gets wholly empty rows, and a 600-pixel one gets gaps too long
            // for a single byte count.
            const bool opaque = ((x * 7 + y * 3) / 5 + y) % 3 != 0 && !(y % 4 == 1 && x < 300);
            // -1 marks a transparent pixel; it cannot collide with a colour, as the values below
            // are all masked to be non-negative.
            std::int32_t v = -1;
            if (opaque) {
                if (kind == PIXEL_KIND_8)
                    v = (x * 13 + y * 29) & 0xFF;
                else if (kind == PIXEL_KIND_555)
                    v = (x * 1031 + y * 4099) & 0x7FFF;
                else
                    v = (x * 1031 + y * 4099 + 77) & 0xFFFF;
            }
            image.pixels[std::size_t(y) * width + x] = v;
        }
    }
    // Only 8-bit pictures get a palette, and LoadRuns relies on an empty one to tell the others
    // apart. Blue is in the low byte: entry 1 is 0xFE0307.
    if (kind == PIXEL_KIND_8) {
        for (int i = 0; i < 256; ++i)
            image.palette.push_back(std::uint32_t((i * 7) & 0xFF) | std::uint32_t((i * 3) & 0xFF) << 8 |
                                    std::uint32_t(255 - i) << 16);
    }
    return image;
}

void LoadRuns(RleData* data, const TRleWriterImage& image) {
    // The encoded bytes are local to this function, so the data must not depend on them once
    // SetRuns has returned.
    std::vector<std::uint8_t> runs = EncodeRleRuns(image);
    ASSERT_FALSE(runs.empty());
    ASSERT_EQ(data->SetRuns(image.width, image.height, image.kind, runs.data(), DWORD(runs.size())), nullptr);
    if (!image.palette.empty()) {
        data->pPalette = new CPalette;
        data->pPalette->SetSize(DWORD(image.palette.size()));
        for (std::size_t i = 0; i < image.palette.size(); ++i) {
            DWORD e = image.palette[i];
            data->pPalette->SetEntry(DWORD(i), &e);
        }
    }
}

// Fills a destination bitmap with a pattern of its kind.
void FillPattern(CBitmap* bmp) {
    // Keeps the pattern within what the destination can store. Values vary with both x and y, so a
    // pixel that is shifted or wrongly overwritten is likely to differ from the expected one.
    const DWORD mask = bmp->GetKind() == PIXEL_KIND_555 ? 0x7FFF
                       : bmp->GetKind() == PIXEL_KIND_8 ? 0xFF
                                                        : 0xFFFF;
    for (int y = 0; y < bmp->GetHeight(); ++y)
        for (int x = 0; x < bmp->GetWidth(); ++x)
            bmp->PutPixel(x, y, DWORD(x * 2311 + y * 977 + 5) & mask);
}

// x and y are relative to the context's origin, and srcX and srcY name the picture pixel that
// lands there. A negative source position moves the picture inwards: with x 6, width 9 and srcX
// -3, only picture columns 0 to 5 are drawn, starting at x 9. A width or height of zero or less
// draws nothing.
struct TDrawCase {
    int x, y, width, height, srcX, srcY;
};

// Cases against a 48 x 40 destination whose context has origin (3, 2) and the
// clip rectangle (2, 1)-(40, 33) relative to it: inside, cut at every edge,
// negative source positions, a source cut inside an opaque run.
const TDrawCase kCases[] = {
    {4, 3, 100, 100, 0, 0},   {-10, 5, 100, 100, 0, 0}, {5, -7, 100, 100, 0, 0}, {20, 15, 100, 100, 0, 0},
    {30, 25, 100, 100, 0, 0}, {6, 4, 9, 7, 5, 6},       {6, 4, 9, 7, -3, -2},    {0, 0, 12, 30, 11, 1},
    {-1, -1, 3, 3, 27, 13},   {2, 2, 0, 5, 0, 0},       {2, 2, 5, -1, 0, 0},     {10, 10, 40, 40, 29, 17},
};

// Draws the picture through the context and checks every destination pixel
// against a plain loop over the source pixels with `op(source, destination)`.
void CheckDraw(int rleKind, int dstKind, const TRleBlitter* table, const void* colorMap,
               const std::function<DWORD(DWORD, DWORD)>& op, bool expectDrawn = true) {
    const int width = 30, height = 18;
    int changed = 0;
    TRleWriterImage image = MakePicture(rleKind, width, height);
    RleData data;
    LoadRuns(&data, image);
    data.pTable = table;
    for (const TDrawCase& c : kCases) {
        CBitmap dst;
        // The fifth argument alternates with the parity of x, so both signs are exercised; -1
        // counts as odd because its lowest bit is set. Pixels are compared through GetPixel, so
        // the model needs no separate path for either sign.
        ASSERT_EQ(dst.Create(48, 40, dstKind, nullptr, c.x & 1 ? -1 : 1, 0), nullptr);
        FillPattern(&dst);
        // Must be copied after the pattern is filled and before the draw, as it is the background
        // on which the model works.
        CBitmap expected(dst);
        {
            // The context lives in its own block, so it is gone before the bitmap's pixels are
            // examined.
            CMemoryDC dc(&dst);
            dc.MoveOrigin(3, 2);
            TRect clip = {2, 1, 40, 33};
            dc.SetClipRect(&clip);
            data.Draw(&dc, c.x, c.y, c.width, c.height, c.srcX, c.srcY, colorMap);
        }
        // Clips the requested source rectangle to the picture. For the case with srcX 11 and width
        // 12 this leaves columns 11 to 22.
        for (int sy = std::max(0, c.srcY); sy < std::min(height, c.srcY + c.height); ++sy) {
            for (int sx = std::max(0, c.srcX); sx < std::min(width, c.srcX + c.width); ++sx) {
                const std::int32_t v = image.pixels[std::size_t(sy) * width + sx];
                const int dx = c.x + sx - c.srcX + 3, dy = c.y + sy - c.srcY + 2;
                // The clip rectangle moved by the origin: 2 + 3 = 5 to 40 + 3 = 43 across, and 1 +
                // 2 = 3 to 33 + 2 = 35 down. Its right and bottom edges belong to the drawn area.
                if (v < 0 || dx < 5 || dx > 43 || dy < 3 || dy > 35)
                    continue;
                const DWORD before = DWORD(expected.GetPixel(dx, dy));
                const DWORD after = op(DWORD(v), before);
                // Counts the pixels the model changes over all cases, so that a test whose
                // operation never alters anything cannot pass as a successful draw.
                changed += after != before;
                expected.PutPixel(dx, dy, after);
            }
        }
        // Compares the whole bitmap, so a write outside the clip rectangle or into a transparent
        // gap fails as well.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                ASSERT_EQ(dst.GetPixel(x, y), expected.GetPixel(x, y))
                    << "case " << (&c - kCases) << " at " << x << "," << y;
    }
    EXPECT_EQ(changed > 0, expectDrawn);
}

WORD Color16(const TRleWriterImage& image, DWORD index, bool is565) {
    const DWORD e = image.palette[index];
    // Keeps the low 24 bits of the entry in their places and drops the top byte before converting
    // to 16 bits.
    return RgbTo16((e >> 16 & 0xFF) << 16 | (e >> 8 & 0xFF) << 8 | (e & 0xFF), is565);
}

class RleBlittersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go back to their defaults before the tables are built from them, and again
        // after each test, because a test may change the flags.
        ResetGraphicsSettings();
        InitGraphics();
    }
    void TearDown() override {
        DoneGraphics();
        ResetGraphicsSettings();
    }
};

TEST_F(RleBlittersTest, PlainCopiesEveryKindWithClipping) {
    const TRleBlitter* t = GetRleTable(RLE_TABLE_PLAIN);
    // With equal kinds on both sides the source value arrives unchanged; for 8-bit pictures that
    // is the palette index itself, not a colour.
    auto copy = [](DWORD s, DWORD) { return s; };
    CheckDraw(PIXEL_KIND_8, PIXEL_KIND_8, t, nullptr, copy);
    CheckDraw(PIXEL_KIND_555, PIXEL_KIND_555, t, nullptr, copy);
    CheckDraw(PIXEL_KIND_565, PIXEL_KIND_565, t, nullptr, copy);
}

TEST_F(RleBlittersTest, WideRowsWithLongGapsAndRuns) {
    // 600 pixels: gaps over 255 are split, and a source x far right works.
    TRleWriterImage image = MakePicture(PIXEL_KIND_565, 600, 6);
    RleData data;
    LoadRuns(&data, image);
    data.pTable = GetRleTable(RLE_TABLE_PLAIN);
    CBitmap dst;
    ASSERT_EQ(dst.Create(64, 8, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
    FillPattern(&dst);
    CBitmap expected(dst);
    CMemoryDC dc(&dst);
    // Starting at source column 520, the walk must first cross the 300 transparent pixels of rows
    // 1 and 5. The 64 columns end at 583, still inside the picture.
    data.Draw(&dc, 0, 0, 64, 6, 520, 0, nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::int32_t v = x + 520 < 600 ? image.pixels[std::size_t(y) * 600 + x + 520] : -1;
            ASSERT_EQ(dst.GetPixel(x, y), v >= 0 ? v : expected.GetPixel(x, y)) << x << "," << y;
        }
}

TEST_F(RleBlittersTest, ColorTableFromPaletteOrColorMap) {
    TRleWriterImage image = MakePicture(PIXEL_KIND_8, 30, 18);
    const TRleBlitter* t = GetRleTable(RLE_TABLE_PLAIN);
    // With no colour map given, the indices are translated through the picture's own palette into
    // the destination's 16-bit form.
    CheckDraw(PIXEL_KIND_8, PIXEL_KIND_555, t, nullptr,
              [&](DWORD s, DWORD) { return DWORD(Color16(image, s, false)); });
    CheckDraw(PIXEL_KIND_8, PIXEL_KIND_565, t, nullptr,
              [&](DWORD s, DWORD) { return DWORD(Color16(image, s, true)); });
    WORD map[256];
    for (int i = 0; i < 256; ++i)
        map[i] = WORD(0xF000 + i * 3);
    CheckDraw(PIXEL_KIND_8, PIXEL_KIND_565, GetRleTable(RLE_TABLE_COLORMAPPED), map,
              [&](DWORD s, DWORD) { return DWORD(map[s]); });
}

// A colour map is drawn as it is given: every pixel is the map's entry of
// its index, whatever the screen's 16-bit form and the destination's (a
// library user makes its map in the form of the bitmap it draws into).
TEST_F(RleBlittersTest, AColorMapIsDrawnAsItStands) {
    WORD map[256];
    for (int i = 0; i < 256; ++i)
        map[i] = WORD(0xEF83 - i * 97); // both forms' top bits set in turn
    auto entry = [&map](DWORD s, DWORD) { return DWORD(map[s]); };
    // The table is fetched again after each change of the screen kind, giving twelve combinations
    // that must all draw the same map entries.
    for (int screen : {PIXEL_KIND_555, PIXEL_KIND_565}) {
        SetScreenKind(screen);
        for (int dst : {PIXEL_KIND_555, PIXEL_KIND_565})
            for (int table : {RLE_TABLE_PLAIN, RLE_TABLE_COLORMAPPED, RLE_TABLE_RECOLOR}) {
                SCOPED_TRACE(testing::Message()
                             << "screen " << screen << ", bitmap " << dst << ", table " << table);
                CheckDraw(PIXEL_KIND_8, dst, GetRleTable(table), map, entry);
            }
    }
}

TEST_F(RleBlittersTest, TranslucentAndTranslucentViaTable) {
    TRleWriterImage image = MakePicture(PIXEL_KIND_8, 30, 18);
    for (int table : {RLE_TABLE_TRANSLUCENT, RLE_TABLE_TRANSLUCENT_ALT}) {
        const TRleBlitter* t = GetRleTable(table);
        // Averages all channels in one addition. The mask clears the lowest bit of red and green,
        // which the shift would otherwise push into the top of the channel below; blue's lowest
        // bit just falls off the end. In 5-6-5 the mask 0xF7DE clears the lowest bit of all three.
        CheckDraw(PIXEL_KIND_555, PIXEL_KIND_555, t, nullptr,
                  [](DWORD s, DWORD d) { return ((s & 0x7BDF) + (d & 0x7BDF)) >> 1; });
        CheckDraw(PIXEL_KIND_565, PIXEL_KIND_565, t, nullptr,
                  [](DWORD s, DWORD d) { return ((s & 0xF7DE) + (d & 0xF7DE)) >> 1; });
        // The index becomes a 16-bit colour first and is blended afterwards; averaging indices
        // would mean nothing.
        CheckDraw(PIXEL_KIND_8, PIXEL_KIND_565, t, nullptr, [&](DWORD s, DWORD d) {
            return ((Color16(image, s, true) & 0xF7DEu) + (d & 0xF7DE)) >> 1;
        });
    }
    WORD colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = WORD(i * 97);
    // This mode takes its colours from the effect map instead of the palette. The largest is 255 *
    // 97 = 0x609F, so each one is a valid 5-5-5 value.
    TRleEffectMap effect = {colors, nullptr};
    CheckDraw(PIXEL_KIND_8, PIXEL_KIND_555, GetRleTable(RLE_TABLE_TRANSLUCENT8), &effect,
              [&](DWORD s, DWORD d) { return ((colors[s] & 0x7BDFu) + (d & 0x7BDF)) >> 1; });
}

TEST_F(RleBlittersTest, ExampleValues) {
    // Translucent 5-5-5 of 0x7C00 over 0x001F, and a shadow over white.
    TRleWriterImage image;
    image.kind = PIXEL_KIND_555;
    image.width = 1;
    image.height = 1;
    image.pixels = {0x7C00};
    RleData data;
    LoadRuns(&data, image);
    data.pTable = GetRleTable(RLE_TABLE_TRANSLUCENT);
    CBitmap dst;
    ASSERT_EQ(dst.Create(1, 1, PIXEL_KIND_555, nullptr, 1, 0), nullptr);
    dst.PutPixel(0, 0, 0x001F);
    data.DrawClipped(&dst, 0, 0, 1, 1, 0, 0, nullptr);
    // 0x7C00 loses its lowest red bit and becomes 0x7800; adding 0x001F gives 0x781F, and half of
    // that is 0x3C0F.
    EXPECT_EQ(dst.GetPixel(0, 0), 0x3C0F);

    // The same one-pixel picture is encoded again as a shadow; its colour now only says that the
    // pixel is opaque.
    image.kind = RLE_KIND_SHADOW;
    RleData shadow;
    LoadRuns(&shadow, image);
    shadow.pTable = GetRleTable(RLE_TABLE_SHADOW);
    dst.PutPixel(0, 0, 0x7FFF);
    shadow.DrawClipped(&dst, 0, 0, 1, 1, 0, 0, nullptr);
    // 0x7FFF >> 1 is 0x3FFF, and the mask 0x3DEF removes the bits that crossed into the next
    // channel.
    EXPECT_EQ(dst.GetPixel(0, 0), 0x3DEF);
}

TEST_F(RleBlittersTest, DarkenInEveryShadowTable) {
    // Halves each channel in place. The mask clears the top bit of each field, where the shift has
    // put the lowest bit of the channel above. The source value plays no part.
    auto dark555 = [](DWORD, DWORD d) { return (d >> 1) & 0x3DEF; };
    auto dark565 = [](DWORD, DWORD d) { return (d >> 1) & 0x7BEF; };
    for (int table : {RLE_TABLE_SHADOW, RLE_TABLE_SHADOW_ALT, RLE_TABLE_SHADOW_ALL, RLE_TABLE_TRANSLUCENT,
                      RLE_TABLE_TRANSLUCENT_ALT, RLE_TABLE_LIGHTMAPPED}) {
        CheckDraw(RLE_KIND_SHADOW, PIXEL_KIND_555, GetRleTable(table), nullptr, dark555);
        CheckDraw(RLE_KIND_SHADOW, PIXEL_KIND_565, GetRleTable(table), nullptr, dark565);
    }
    // Runs that carry pixels are walked over their payload: the darkened
    // pixels are exactly the opaque ones.
    CheckDraw(PIXEL_KIND_555, PIXEL_KIND_555, GetRleTable(RLE_TABLE_SHADOW_ALL), nullptr, dark555);
    CheckDraw(PIXEL_KIND_565, PIXEL_KIND_565, GetRleTable(RLE_TABLE_SHADOW_ALL), nullptr, dark565);
}

TEST_F(RleBlittersTest, BlendMapPerChannel) {
    TRleWriterImage image = MakePicture(PIXEL_KIND_8, 30, 18);
    const BYTE* map = BlendMapB(40);
    ASSERT_NE(map, nullptr);
    TRleEffectMap effect = {nullptr, map};
    // The map has one row of 32 bytes for each source level, indexed by destination level; with
    // five-bit inputs the largest index is 31 * 32 + 31 = 1023.
    auto channel = [map](DWORD s, DWORD d) { return DWORD(map[s * 32 + d]); };
    CheckDraw(PIXEL_KIND_8, PIXEL_KIND_555, GetRleTable(RLE_TABLE_LIGHTMAPPED), &effect,
              [&](DWORD s, DWORD d) {
                  const DWORD c = Color16(image, s, false);
                  return channel(c >> 10 & 31, d >> 10 & 31) << 10 | channel(c >> 5 & 31, d >> 5 & 31) << 5 |
                         channel(c & 31, d & 31);
              });
    CheckDraw(PIXEL_KIND_8, PIXEL_KIND_565, GetRleTable(RLE_TABLE_LIGHTMAPPED), &effect,
              [&](DWORD s, DWORD d) {
                  const DWORD c = Color16(image, s, true);
                  // Only the upper five of green's six bits go through the map, and the result is
                  // shifted back by 6, which leaves the lowest green bit clear.
                  return channel(c >> 11 & 31, d >> 11 & 31) << 11 | channel(c >> 6 & 31, d >> 6 & 31) << 6 |
                         channel(c & 31, d & 31);
              });
}

TEST_F(RleBlittersTest, RecolorThroughLuminanceAndRamp) {
    const WORD* ramp = Ramp(3);
    DWORD size = 0;
    const BYTE* lum = GetLuminanceMap(&size);
    ASSERT_NE(ramp, nullptr);
    ASSERT_EQ(size, 65536u);
    // The luminance map has an entry for each 16-bit value, so a pixel indexes it directly; the
    // byte found there picks the colour from the ramp. The destination does not matter.
    CheckDraw(PIXEL_KIND_565, PIXEL_KIND_565, GetRleTable(RLE_TABLE_RECOLOR), ramp,
              [&](DWORD s, DWORD) { return DWORD(ramp[lum[s]]); });
}

TEST_F(RleBlittersTest, EmptyAndMissingEntriesDrawNothing) {
    // Returning the destination makes the model equal to the untouched pattern, so the comparison
    // fails on any pixel that is written.
    auto keep = [](DWORD, DWORD d) { return d; };
    const bool none = false;
    // An 8-bit image into a 24-bit bitmap in the plain mode.
    CheckDraw(PIXEL_KIND_8, PIXEL_KIND_24, GetRleTable(RLE_TABLE_PLAIN), nullptr, keep, none);
    CheckDraw(PIXEL_KIND_8, PIXEL_KIND_8, GetRleTable(RLE_TABLE_COLORMAPPED), nullptr, keep, none);
    CheckDraw(PIXEL_KIND_565, PIXEL_KIND_565, GetRleTable(RLE_TABLE_SHADOW), nullptr, keep, none);
    // The shadow kind has no entry in the plain table.
    CheckDraw(RLE_KIND_SHADOW, PIXEL_KIND_565, GetRleTable(RLE_TABLE_PLAIN), nullptr, keep, none);
}

TEST_F(RleBlittersTest, AlternativeTablesFollowTheFlag) {
    EXPECT_EQ(GetRleShadowTable(), GetRleTable(RLE_TABLE_SHADOW));
    EXPECT_EQ(GetRleTranslucentTable(), GetRleTable(RLE_TABLE_TRANSLUCENT));
    GetGraphicsSettings().flags = GRAPHICS_FLAG_ALT_RLE_TABLES;
    // Changing the flag alone is not enough here: the choice of tables is made again by this call.
    InitGraphics();
    EXPECT_EQ(GetRleShadowTable(), GetRleTable(RLE_TABLE_SHADOW_ALT));
    EXPECT_EQ(GetRleTranslucentTable(), GetRleTable(RLE_TABLE_TRANSLUCENT_ALT));
    SelectRleTables(0);
    // The count is the first number past the valid ones and gives null.
    EXPECT_EQ(GetRleTable(RLE_TABLE_COUNT), nullptr);
}

} // namespace

/*
 * Checks the tables that InitGraphics prepares and the row converters that read them. The fixture
 * brings graphics up and down around each test, so a test may switch the screen kind. Expected
 * values are written as the integer formula or worked by hand, so a change of rounding fails as
 * well as a change of layout. Converters are run directly on small byte rows through one helper,
 * without bitmaps or images.
 */
#include "engine/graphics/GraphicsTables.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/EffectConverters.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/TerrainDraw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tests count on starting from a 5-6-5 screen, such as a luminance table of 65536 entries.
// Settings are therefore reset before InitGraphics, and again after DoneGraphics because one test
// leaves the screen at 5-5-5.
class GraphicsTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGraphicsSettings();
        InitGraphics();
    }
    void TearDown() override {
        DoneGraphics();
        ResetGraphicsSettings();
    }
};

TEST_F(GraphicsTablesTest, BlendMapsByLevel) {
    // A blend map is a 32 x 32 table indexed source * 32 + destination, one 5-bit channel at a
    // time. Level 100 yields the source and level 0 the destination.
    const BYTE* full = BlendMapA(100);
    const BYTE* none = BlendMapA(0);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(none, nullptr);
    for (int s = 0; s < 32; ++s)
        for (int d = 0; d < 32; ++d) {
            ASSERT_EQ(full[s * 32 + d], s);
            ASSERT_EQ(none[s * 32 + d], d);
        }
    EXPECT_EQ(BlendMapA(100), full); // made once
    // Integer division drops the remainder: (600 + 700) / 100 = 13.
    EXPECT_EQ(BlendMapA(30)[20 * 32 + 10], (30 * 20 + 70 * 10) / 100);
    // The factor 26 is 31 - 5, the room left above the destination, so adding can't pass 31. Here
    // 12480 / 3100 = 4, giving 9; the next line has 31 * 31 * 100 / 3100 = 31.
    EXPECT_EQ(BlendMapB(40)[12 * 32 + 5], 5 + 26 * 12 * 40 / 3100);
    EXPECT_EQ(BlendMapB(100)[31 * 32 + 0], 31);
    // The factor 24 is 31 - 7: the darker the source, the more is taken away. 28800 / 3100 = 9,
    // giving 11, and source 0 at level 100 takes 31 down to 0.
    EXPECT_EQ(BlendMapC(60)[7 * 32 + 20], 20 - 24 * 60 * 20 / 3100);
    EXPECT_EQ(BlendMapC(100)[0 * 32 + 31], 0);
    // Levels outside 0 to 100 give null, so a caller that computes a level has to check before
    // indexing.
    EXPECT_EQ(BlendMapA(101), nullptr);
    EXPECT_EQ(BlendMapC(-1), nullptr);
}

TEST_F(GraphicsTablesTest, LuminanceRampsSineAndLightCurve) {
    DWORD size = 0;
    const BYTE* lum = GetLuminanceMap(&size);
    ASSERT_EQ(size, 65536u);
    // 0.29 red + 0.6 green + 0.11 blue in double precision, truncated: at
    // the rounding edges a sum that is whole in exact arithmetic comes out a
    // hair below it and keeps the lower value.
    struct TCase {
        DWORD pixel;
        BYTE expected;
    };
    const TCase cases565[] = {
        {0xFFFF, 250},              // 71.92 + 151.2 + 27.28
        {0xF800, 71},               // red 248 alone
        {0x0000, 0},   {0x0841, 7}, // 8, 8, 8: 8 exactly, 7.999... in doubles
        {0x0305, 61},               // 0, 96, 40: 62 exactly
        {0x060A, 123},              // 0, 192, 80: 124 exactly
        {0x0720, 136},              // 0, 228, 0: 136.8
    };
    for (const TCase& c : cases565)
        EXPECT_EQ(lum[c.pixel], c.expected) << std::hex << c.pixel;

    const WORD* red = Ramp(1);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red[0], 0);
    // A ramp climbs from black at 0 to its full colour at 127, then on towards white at 255. Entry
    // 64 of ramp 0 has 64 * 0x28 / 127 = 20 as its first channel.
    EXPECT_EQ(red[127], RgbTo16(0xFF0000, true));
    EXPECT_EQ(red[255], RgbTo16(0xFFFDFD, true));
    EXPECT_EQ(Ramp(0)[64],
              RgbTo16((64 * 0x28 / 127) << 16 | (64 * 0x5A / 127) << 8 | (64 * 0xDC / 127), true));
    EXPECT_EQ(Ramp(13), nullptr);

    // 1024 steps make a full turn and 65536 stands for 1.0, so 256 is a quarter turn. Entry 128 is
    // truncated, not rounded: 46340.95 becomes 46340.
    const std::int32_t* sine = GetSineTable();
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[256], 65536);
    EXPECT_EQ(sine[768], -65536);
    EXPECT_EQ(sine[128], std::int32_t(std::sin(128 * 6.283185307179586 / 1024) * 65536.0));

    const BYTE* curve = GetLightCurve();
    for (int d = 0; d < 32; ++d) {
        EXPECT_EQ(curve[d * 32 + 0], 0);
        EXPECT_EQ(curve[d * 32 + 31], 31);
    }
    // Low levels brighten, high levels darken.
    EXPECT_GT(curve[0 * 32 + 16], 16);
    EXPECT_LT(curve[31 * 32 + 16], 16);

    EXPECT_EQ(GetBlockMover(), &MoveBlock);
    EXPECT_EQ(GetKeyGreen(), 0x07C0);
    EXPECT_EQ(GetKeyMagenta(), 0xF81F);
    // The keys and the luminance table depend on the screen kind, so InitGraphics has to run again
    // after the change. The table pointer is fetched anew as well, since the 5-5-5 table has only
    // 32768 entries.
    SetScreenKind(PIXEL_KIND_555);
    InitGraphics();
    EXPECT_EQ(GetKeyGreen(), 0x03E0);
    EXPECT_EQ(GetKeyMagenta(), 0x7C1F);
    lum = GetLuminanceMap(&size);
    EXPECT_EQ(size, 32768u);
    EXPECT_EQ(lum[0x0185], 61);  // 0, 96, 40 in 5-5-5
    EXPECT_EQ(lum[0x7FFF], 247); // 248 exactly
}

// Runs one converter over a row of 16-bit pixels.
std::vector<WORD> Convert(TRowConverter convert, const std::vector<BYTE>& src, int srcBytes,
                          std::vector<WORD> dst, DWORD key, const BYTE* remap, CPalette* palette = nullptr) {
    // The row width comes from dst, so src must hold at least that many pixels of srcBytes each.
    // Bytes are used on both sides because source pixels may take 1, 2 or 3 bytes; 16-bit values
    // go low byte first.
    const int width = int(dst.size());
    std::vector<BYTE> out(dst.size() * 2);
    for (std::size_t i = 0; i < dst.size(); ++i) {
        out[i * 2] = BYTE(dst[i]);
        out[i * 2 + 1] = BYTE(dst[i] >> 8);
    }
    // ASSERT_NE can't be used in a function that returns a value, so the null case is recorded as
    // a failure and the call is skipped, which returns dst unchanged.
    EXPECT_NE(convert, nullptr);
    if (convert)
        convert(src.data(), out.data(), width * srcBytes, width * 2, width, 1, key, remap, palette, nullptr);
    for (std::size_t i = 0; i < dst.size(); ++i)
        dst[i] = WORD(out[i * 2] | out[i * 2 + 1] << 8);
    return dst;
}

std::vector<BYTE> Words(std::initializer_list<WORD> words) {
    std::vector<BYTE> b;
    for (WORD w : words) {
        b.push_back(BYTE(w));
        b.push_back(BYTE(w >> 8));
    }
    return b;
}

TEST_F(GraphicsTablesTest, EffectConverters) {
    // Converter tables are indexed source kind * 8 + destination kind, so c43 = 35 reads 3-byte
    // overlay cells and writes 5-5-5, while c16 = 14 reads 8-bit pixels and writes 5-6-5.
    const int c33 = 3 * 8 + 3, c66 = 6 * 8 + 6, c43 = 4 * 8 + 3, c16 = 1 * 8 + 6;
    // Translucent, skipping the key.
    auto t = Convert(GetTranslucentConverters()[c33], Words({0x7C00, 0x03E0}), 2, {0x001F, 0x1111}, 0x03E0,
                     nullptr);
    // Each side loses its low channel bits and is halved: 0x7C00 gives 0x3C00, 0x001F gives
    // 0x000F, and the sum is 0x3C0F. The second source pixel equals the key, so 0x1111 stays.
    EXPECT_EQ(t[0], 0x3C0F);
    EXPECT_EQ(t[1], 0x1111);
    // Blend at level 100 takes the source.
    auto b = Convert(GetBlendConverters()[c66], Words({0xF81F}), 2, {0x07E0}, COLOR_KEY_NONE, BlendMapA(100));
    EXPECT_EQ(b[0], 0xF81F);
    // Masked: only where the mask byte is set.
    BYTE mask[2] = {0, 1};
    // The masked converters get this struct through the remap argument, hence the casts below. The
    // translucent one averages even though the struct carries the level 100 map.
    TEffectMask m = {BlendMapA(100), mask, 2};
    auto mb = Convert(GetMaskedBlendConverters()[c33], Words({0x7C00, 0x7C00}), 2, {0x001F, 0x001F},
                      COLOR_KEY_NONE, reinterpret_cast<const BYTE*>(&m));
    EXPECT_EQ(mb[0], 0x001F);
    EXPECT_EQ(mb[1], 0x7C00);
    auto mt = Convert(GetMaskedTranslucentConverters()[c33], Words({0x7C00, 0x7C00}), 2, {0x001F, 0x001F},
                      COLOR_KEY_NONE, reinterpret_cast<const BYTE*>(&m));
    EXPECT_EQ(mt[0], 0x001F);
    EXPECT_EQ(mt[1], 0x3C0F);
    // Overlay cells: operation byte, then a 5-5-5 colour.
    std::vector<BYTE> cells;
    for (int op = 0; op <= 5; ++op) {
        cells.push_back(BYTE(op));
        cells.push_back(0x00);
        cells.push_back(0x7C); // red 0x7C00
    }
    auto o = Convert(GetOverlayConverters()[c43], cells, 3, {0x001F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F},
                     COLOR_KEY_NONE, nullptr);
    // Half is 0x3C0F. Averaging it again with one side gives about three quarters: operation 1
    // leans to the source (0x5807), operation 3 to the destination (0x1C16). Operation 4 copies
    // the source; 0 and 5 leave the destination.
    const WORD half = WORD(((0x7C00 & 0x7BDE) >> 1) + ((0x001F & 0x7BDE) >> 1));
    EXPECT_EQ(o[0], 0x001F);
    EXPECT_EQ(o[1], WORD(((0x7C00 & 0x7BDE) >> 1) + ((half & 0x7BDE) >> 1)));
    EXPECT_EQ(o[2], half);
    EXPECT_EQ(o[3], WORD(((0x001F & 0x7BDE) >> 1) + ((half & 0x7BDE) >> 1)));
    EXPECT_EQ(o[4], 0x7C00);
    EXPECT_EQ(o[5], 0x001F);
    // Light: the source byte is the level.
    const BYTE* curve = GetLightCurve();
    auto l =
        Convert(GetLightConverters()[c16], {BYTE(31), BYTE(0)}, 1, {0x8410, 0x8410}, COLOR_KEY_NONE, nullptr);
    // 0x8410 holds 16 in red and blue and 32 in the 6-bit green, which is 16 in five bits. The
    // curve works on five bits, so green is put back with a shift of 6 and its lowest bit stays 0.
    EXPECT_EQ(l[0], WORD(curve[31 * 32 + 16] << 11 | curve[31 * 32 + 16] << 6 | curve[31 * 32 + 16]));
    EXPECT_EQ(l[1], WORD(curve[16] << 11 | curve[16] << 6 | curve[16]));
    // Recolour of an 8-bit source goes through its palette first.
    CPalette palette;
    palette.SetSize(2);
    DWORD white = 0xFFFFFF;
    palette.SetEntry(1, &white);
    DWORD size = 0;
    const BYTE* lum = GetLuminanceMap(&size);
    auto r = Convert(GetRecolorConverters()[c16], {BYTE(1)}, 1, {0}, COLOR_KEY_NONE,
                     reinterpret_cast<const BYTE*>(Ramp(2)), &palette);
    // Index 1 becomes white, 0xFFFF, whose luminance 250 then picks the ramp entry.
    EXPECT_EQ(r[0], Ramp(2)[lum[0xFFFF]]);
    // Not each pair of kinds has a converter. An empty cell is null, so whoever looks one up has
    // to test it.
    EXPECT_EQ(GetBlendConverters()[1 * 8 + 3], nullptr);
}

} // namespace

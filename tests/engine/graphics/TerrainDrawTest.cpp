/*
 * Checks the 16-bit terrain drawing, the tile code expansion and the terrain light loading against
 * values worked out in the tests. Fill gives the pixels of a bitmap values derived from their
 * position, so a pixel taken from the wrong place shows up in a comparison. The drawing tests
 * stand alone, while those on TerrainServicesTest replace entries of the game data services with
 * lambdas, several of which read globals of this file. A test has to set these globals before it
 * calls the code that asks the services.
 */
#include "engine/graphics/TerrainDraw.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/MemoryDC.h"
#include "tests/engine/graphics/ImageTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Pixel (x, y) gets base + y * 16 + x, cut to 16 bits: with base 100, pixel (2, 3) holds 150. The
// values stay distinct while the width is at most 16. An ASSERT in here leaves just this helper,
// so the calling test goes on after a failed Create.
void Fill(CBitmap* bmp, int width, int height, int kind, DWORD base, int direction = 1) {
    ASSERT_EQ(bmp->Create(width, height, kind, nullptr, direction, 0), nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp->PutPixel(x, y, (base + DWORD(y * 16 + x)) & 0xFFFF);
}

TEST(TerrainDrawTest, FillHalfDarkWithinTheBitmap) {
    for (int kind : {PIXEL_KIND_555, PIXEL_KIND_565}) {
        ResetGraphicsSettings();
        SetScreenKind(kind);
        CBitmap bmp;
        Fill(&bmp, 6, 5, kind, 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                bmp.PutPixel(x, y, kind == PIXEL_KIND_555 ? 0x7FFF : 0xFFFF);
        {
            // The rectangle starts at (2, 1) from an origin moved to (1, 1), so it covers bitmap
            // pixels from (3, 2) on. The inner block ends the life of the DC before the pixels are
            // read back.
            CMemoryDC dc(&bmp);
            dc.MoveOrigin(1, 1);
            FillHalfDark(&dc, 2, 1, 100, 100); // cut at the right and bottom edges
        }
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= 3 && y >= 2;
                const DWORD white = kind == PIXEL_KIND_555 ? 0x7FFF : 0xFFFF;
                // Halving drops one bit per channel: in 5-5-5, 31 becomes 15, which packs to
                // 0x3DEF; in 5-6-5 green goes from 63 to 31, which gives 0x7BEF.
                const DWORD dark = kind == PIXEL_KIND_555 ? 0x3DEF : 0x7BEF;
                EXPECT_EQ(DWORD(bmp.GetPixel(x, y)), inside ? dark : white) << x << "," << y;
            }
    }
    ResetGraphicsSettings();
}

TEST(TerrainDrawTest, EdgeAndCliffTakeThePicturesAtTheKeys) {
    // Neither key occurs in the filled mask, whose values run from 100 to 219, so just the three
    // pixels placed below select a texture.
    const WORD key1 = 0x07C0, key2 = 0xF81F;
    CBitmap mask, b, c;
    Fill(&mask, 8, 8, PIXEL_KIND_565, 100);
    Fill(&b, 8, 8, PIXEL_KIND_565, 2000, -1);
    Fill(&c, 8, 8, PIXEL_KIND_565, 5000);
    mask.PutPixel(2, 3, key1);
    mask.PutPixel(3, 3, key2);
    mask.PutPixel(7, 7, key1);
    CBitmap dst;
    Fill(&dst, 10, 10, PIXEL_KIND_565, 9000);
    // Size 20 shrinks to 7: the mask has 8 - 1 columns left from its offset, fewer than the 9 of
    // the target and the 8 of image B. Image C has the mask's offset and is compared at the same
    // coordinates, while B is read one pixel up and left.
    DrawTerrainEdge(&dst, 1, 1, &mask, 1, 1, 20, 20, &b, 0, 0, &c, 1, 1, key1, key2);
    // The block is cut to what the mask and image B hold from their offsets.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            DWORD expected = DWORD(dst.GetPixel(x, y));
            if (x >= 1 && y >= 1 && x < 8 && y < 8) {
                const DWORD m = DWORD(mask.GetPixel(x, y));
                expected = m == key1   ? DWORD(b.GetPixel(x - 1, y - 1))
                           : m == key2 ? DWORD(c.GetPixel(x, y))
                                       : m;
            } else {
                expected = (9000 + DWORD(y * 16 + x)) & 0xFFFF;
            }
            EXPECT_EQ(DWORD(dst.GetPixel(x, y)), expected) << x << "," << y;
        }
    // Two fixed cases beside the loop: 2000 + 2 * 16 + 1 = 2033 from B and 5000 + 3 * 16 + 3 =
    // 5051 from C.
    EXPECT_EQ(dst.GetPixel(2, 3), b.GetPixel(1, 2));
    EXPECT_EQ(dst.GetPixel(3, 3), c.GetPixel(3, 3));

    CBitmap cliff;
    Fill(&cliff, 8, 8, PIXEL_KIND_565, 7);
    // The cliff takes a single key, so the pixel holding key2 at (3, 3) is copied like an ordinary
    // mask pixel.
    DrawTerrainCliff(&cliff, 0, 0, &mask, 0, 0, 8, 8, &b, 0, 0, key1);
    EXPECT_EQ(cliff.GetPixel(2, 3), b.GetPixel(2, 3));
    EXPECT_EQ(cliff.GetPixel(3, 3), key2);
    EXPECT_EQ(cliff.GetPixel(0, 0), mask.GetPixel(0, 0));

    // Nothing for an empty block or a bitmap of another depth.
    CBitmap eight;
    ASSERT_EQ(eight.Create(8, 8, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    const std::int32_t before = cliff.GetPixel(0, 0);
    DrawTerrainCliff(&cliff, 0, 0, &eight, 0, 0, 8, 8, &b, 0, 0, key1);
    DrawTerrainCliff(&cliff, 0, 0, &c, 0, 0, 0, 8, &b, 0, 0, key1);
    EXPECT_EQ(cliff.GetPixel(0, 0), before);

    // Pictures of 5-6-5 drawn on 5-5-5 are moved to it, the texture through
    // the key and the mask's own pixels alike.
    CBitmap older;
    Fill(&older, 8, 8, PIXEL_KIND_555, 0);
    mask.PutPixel(0, 0, 0xFFE0); // full red and green
    b.PutPixel(2, 3, 0x07FF);    // full green and blue
    DrawTerrainCliff(&older, 0, 0, &mask, 0, 0, 8, 8, &b, 0, 0, key1);
    // 0xFFE0 is red 31 and green 63; green loses its lowest bit and red moves down one place,
    // giving 0x7FE0.
    EXPECT_EQ(older.GetPixel(0, 0), 0x7FE0);
    EXPECT_EQ(older.GetPixel(2, 3), 0x03FF);
    DrawTerrainEdge(&older, 0, 0, &mask, 0, 0, 8, 8, &b, 0, 0, &c, 0, 0, key1, key2);
    EXPECT_EQ(older.GetPixel(0, 0), 0x7FE0);
    EXPECT_EQ(older.GetPixel(2, 3), 0x03FF);
}

TEST(TerrainDrawTest, MoveBlockOverlapping) {
    for (int direction : {1, -1}) {
        CBitmap bmp;
        Fill(&bmp, 8, 8, PIXEL_KIND_565, 0, direction);
        // Source and target share rows 2 to 4. Copied from the top down, row 0 would land on row 2
        // before that was read: pixel (2, 4) has to receive 33 from (1, 2), where the move itself
        // writes 0.
        MoveBlock(&bmp, 0, 0, 1, 2, 5, 5); // down and right over itself
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(bmp.GetPixel(x + 1, y + 2), y * 16 + x) << x << "," << y;
        CBitmap up;
        Fill(&up, 8, 8, PIXEL_KIND_565, 0, direction);
        // The opposite shift needs the opposite order of rows. Pixel (0, 0) receives 3 * 16 + 2 =
        // 50.
        MoveBlock(&up, 2, 3, 0, 0, 6, 5); // up and left
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(up.GetPixel(x, y), (y + 3) * 16 + x + 2) << x << "," << y;
        MoveBlock(&up, 0, 0, 6, 6, 10, 10); // cut at the bitmap
        EXPECT_EQ(up.GetPixel(7, 7), up.GetPixel(1, 1));
    }
}

TEST(TerrainDrawTest, TileCodeClasses) {
    const int water = 2;
    // Packs kind a from bit 7 and kind b from bit 4, so code(3, 3) is 0x1B0. Kinds below `water`
    // count as water.
    auto code = [](int a, int b) { return WORD(a << 7 | b << 4); };
    // Bit 0x400 takes precedence: both kinds are water here, which without the bit is class 2.
    EXPECT_EQ(ClassifyTileCode(WORD(0x400 | code(0, 0)), water), 0);
    EXPECT_EQ(ClassifyTileCode(code(1, 1), water), 2);
    EXPECT_EQ(ClassifyTileCode(code(3, 3), water), 1);
    EXPECT_EQ(ClassifyTileCode(code(0, 4), water), 3); // a water, b land
    EXPECT_EQ(ClassifyTileCode(code(4, 0), water), 1); // a land, b water
    EXPECT_EQ(ClassifyTileCode(code(0, 1), water), 2);
}

class TerrainServicesTest : public ::testing::Test {
protected:
    CImageTestScope scope;
};

// Answers for the replaced services. The lambdas capture nothing, so what they return has to live
// outside the tests, and it keeps its value from one test to the next.
int g_waterKinds = 2;
int g_mapSize = 0;
DWORD g_vertices[9];
int g_lighting = 1;
TTerrainTile g_tiles[10][9];

TEST_F(TerrainServicesTest, ExpandTileCodesInPlace) {
    TGameDataServices services = GetGameDataServices();
    services.getWaterTerrainCount = [] { return g_waterKinds; };
    services.getVertexFlags = [](int* size) {
        *size = g_mapSize;
        return g_vertices;
    };
    SetGameDataServices(&services);
    // A map of size 2 has 3 * 3 = 9 vertices. Starting from all ones, and from zero in the middle
    // one, shows both the bits that get cleared and those that get set.
    g_mapSize = 2;
    for (DWORD& v : g_vertices)
        v = 0xFFFFFFFF;
    g_vertices[4] = 0;

    // Six 2-byte codes at the front grow to six 8-byte records in the same buffer. Going forward,
    // record 0 would cover codes 1 to 3 before they were read. The 0xCC filling reveals bytes of a
    // record left unwritten.
    std::vector<BYTE> buffer(6 * 8, 0xCC);
    const WORD codes[6] = {WORD(0x400),  WORD(1 << 7 | 1 << 4), WORD(3 << 7 | 3 << 4),
                           WORD(4 << 4), WORD(4 << 7),          0xFFFF};
    for (int i = 0; i < 6; ++i)
        StoreLE16(buffer.data() + i * 2, codes[i]);
    ASSERT_EQ(ExpandTileCodes(buffer.data(), 3, 2, 0, 1), 1);
    const int classes[6] = {0, 2, 1, 3, 1, 0};
    for (int i = 0; i < 6; ++i) {
        const DWORD low = LoadLE32(buffer.data() + i * 8);
        // The class is placed from bit 17, above the code: code 0x40 of class 3 becomes 0x60040.
        EXPECT_EQ(low, DWORD(codes[i]) | DWORD(classes[i]) << 17) << i;
        for (int k = 4; k < 8; ++k)
            EXPECT_EQ(buffer[i * 8 + k], 0) << i;
    }
    // Bits 10 to 19, 20 and 22 go out, bits 9, 21 and 23 are on, and the bits above stay as they
    // were: all ones ends as 0xFFA003FF.
    EXPECT_EQ(g_vertices[0], (0xFFFFFFFFu & (0x1FFu | 0xFFF00000u) & ~0x500000u) | 0x200u | 0xA00000u);
    EXPECT_EQ(g_vertices[4], 0x1FFu | 0x200u | 0xA00000u);
    ASSERT_EQ(ExpandTileCodes(buffer.data(), 1, 1, 1, 0), 1);
    EXPECT_EQ(g_vertices[4], 0x1FFu | 0xA00000u); // no fill keeps bits 0-8; flag 1 leaves bit 9 clear
    EXPECT_EQ(ExpandTileCodes(nullptr, 3, 2, 0, 0), 0);
}

// An 8-bit .bmp of `width` x `height` holding `level` everywhere.
std::vector<std::uint8_t> LightBmp(int width, int height, BYTE level) {
    ByteWriter w;
    // Bitmap rows are padded to 4 bytes, so a width of 6 takes 8. The pixels start after 54 bytes
    // of headers and a palette of 256 * 4 = 1024 bytes.
    const int stride = (width + 3) & ~3;
    w.Raw("BM", 2);
    w.U32(54 + 1024 + stride * height);
    w.U32(0);
    w.U32(54 + 1024);
    w.U32(40);
    w.U32(std::uint32_t(width));
    w.U32(std::uint32_t(height));
    w.U32(1 | 8 << 16);
    for (int i = 0; i < 6; ++i)
        w.U32(0);
    // Entry i of this grey palette has i in its three colour channels, so a pixel's index is also
    // its brightness.
    for (int i = 0; i < 256; ++i)
        w.U32(std::uint32_t(i * 0x010101));
    for (int i = 0; i < stride * height; ++i)
        w.U8(level);
    return w.Bytes();
}

TEST_F(TerrainServicesTest, LightMapShadeAndPrelitTiles) {
    scope.World().files["IMAGES\\terrain\\green\\light.bmp"] = LightBmp(6, 5, 0);
    TGameDataServices services = GetGameDataServices();
    services.getTerrainSetName = [] { return "green"; };
    services.getLightingSetting = [] { return g_lighting; };
    // Empty entries answer null, which leaves [3][3] as the one tile the loader can find.
    services.getTerrainTile = [](int group, int entry) -> TTerrainTile* {
        return g_tiles[group][entry].pBitmap ? &g_tiles[group][entry] : nullptr;
    };
    SetGameDataServices(&services);
    CBitmap* tile = new CBitmap;
    Fill(tile, 8, 8, PIXEL_KIND_565, 0x8410);
    const DWORD before = DWORD(tile->GetPixel(7, 7));
    g_tiles[3][3] = {tile, "IMAGES\\terrain\\green\\tile.bmp", false};

    g_lighting = 1;
    ASSERT_EQ(LoadTerrainLight(false), nullptr);
    EXPECT_EQ(GetTerrainLightWidth(), 6);
    EXPECT_EQ(GetTerrainLightHeight(), 5);
    const BYTE* shade = GetTerrainShade();
    ASSERT_NE(shade, nullptr);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(shade[i], 7) << i;          // S = 251, T = 844
    EXPECT_EQ(GetTerrainLightMap(), nullptr); // kept only for setting 2
    // Level 0 brightens: the light map repeats over the whole tile.
    const BYTE* curve = GetLightCurve();
    const DWORD v = before;
    // Green goes through the curve as its upper 5 bits and returns shifted by 6, so its lowest bit
    // ends up clear. Pixel (7, 7) lies outside the 6 by 5 map and takes its level from (1, 2).
    const DWORD lit = DWORD(curve[(v >> 11) & 31] << 11 | curve[(v >> 6) & 31] << 6 | curve[v & 31]);
    EXPECT_EQ(DWORD(tile->GetPixel(7, 7)), lit);

    g_lighting = 2;
    ASSERT_EQ(LoadTerrainLight(false), nullptr);
    EXPECT_NE(GetTerrainLightMap(), nullptr);
    g_lighting = 0;
    ASSERT_EQ(LoadTerrainLight(false), nullptr);
    EXPECT_EQ(GetTerrainLightMap(), nullptr);
    EXPECT_EQ(GetTerrainShade(), nullptr);

    // A missing light map stops the loading with its error.
    g_lighting = 1;
    scope.World().files.clear();
    EXPECT_NE(LoadTerrainLight(false), nullptr);
    EXPECT_TRUE(scope.World().missing.empty());
    FreeTerrainLight();

    // Reloading reads the tile again from its path and keeps it locked.
    scope.World().files["IMAGES\\terrain\\green\\tile.bmp"] = Bmp555(4, 2, false);
    // With lighting off, the absence of light.bmp from the files is no error, so the tile alone is
    // enough.
    g_lighting = 0;
    ASSERT_EQ(LoadTerrainLight(true), nullptr);
    CBitmap* reloaded = g_tiles[3][3].pBitmap;
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetWidth(), 4);
    EXPECT_EQ(reloaded->GetKind(), PIXEL_KIND_565);
    EXPECT_EQ(GetHandleLockCount(reloaded->GetBitsHandle()), 1);
    // The lock counted above is released before the bitmap goes. The global table is then emptied
    // so that no later lookup finds the deleted tile.
    UnlockHandle(reloaded->GetBitsHandle());
    delete reloaded;
    g_tiles[3][3] = {};
}

} // namespace

/*
 * Exercises images from load to drawn pixels. A test puts file bytes into an in-memory world,
 * loads them through GetImage or LoadDrawDefImage, draws through a CMemoryDC into a small CBitmap
 * and compares pixels with values worked out from the picture's formula. A definition record ties
 * the parts together: it names the file, counts the images using it and is what cached pixels are
 * found by. Draw modes are checked by the table, converter or map they select, and some by the
 * pixels they produce.
 */
#include "engine/graphics/BitmapImage.h"
#include "engine/graphics/RleImage.h"

#include "engine/core/ResourceCache.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/EffectConverters.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/RleBlitters.h"
#include "tests/engine/graphics/ImageTestSupport.h"
#include "tools/rle/RleWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A 16-bit picture of `width` x `height` whose pixel value tells its row and
// column; every seventh pixel is transparent.
TRleWriterImage RowPicture(int kind, int width, int height, int columns, int rows) {
    // Pixels are pushed row by row, with -1 for transparent. Column 3 of row 2 holds 2 * 64 + 3 =
    // 131. Values stay distinct only while the width is at most 64 and the height at most 512,
    // because of the factor 64 and the 15-bit mask; the 360-row picture below fits.
    TRleWriterImage image;
    image.kind = kind;
    image.width = width;
    image.height = height;
    image.columns = columns;
    image.rows = rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back((x + y) % 7 == 0 ? -1 : std::int32_t((y * 64 + x) & 0x7FFF));
    return image;
}

// A bitmap of the kind, every pixel 0.
void MakeCleared(CBitmap* bmp, int width, int height, int kind) {
    // ASSERT_EQ leaves only this function, which therefore has to return void. Create gives null
    // on success. Clearing to 0 lets a test tell pixels that were skipped from pixels that were
    // drawn.
    ASSERT_EQ(bmp->Create(width, height, kind, nullptr, 1, 0), nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp->PutPixel(x, y, 0);
}

// The scope is declared before the reference because members are initialised in that order and
// World() needs a constructed scope.
class ImageTest : public ::testing::Test {
protected:
    CImageTestScope scope;
    TImageTestWorld& world = scope.World();
};

TEST_F(ImageTest, RleFramesByColumnAndRow) {
    // Two columns and three rows over 360 rows: frames of 60 rows, and frame
    // (1, 2) starts at row 300.
    world.files["IMAGES\\unit.rle"] = BuildRleFile(RowPicture(PIXEL_KIND_565, 20, 360, 2, 3));
    CImage* image = GetImage("IMAGES\\unit.rle", nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->IsA(CLASSID_CImage), nullptr);
    auto* rle = static_cast<CRleImage*>(image);
    // The columns and rows of a run-length picture only number its frames: the width stays 20, and
    // the height is 360 / (2 * 3) = 60. A bitmap image, by contrast, also divides its width.
    EXPECT_EQ(image->GetWidth(), 20);
    EXPECT_EQ(image->GetHeight(), 60);
    EXPECT_EQ(image->GetColumns(), 2);
    EXPECT_EQ(image->GetRows(), 3);
    EXPECT_EQ(rle->GetDrawDef()->useCount, 1u);
    EXPECT_EQ(rle->GetDrawDef()->height, 60);

    // Frames are stacked column by column, so the start is (column * rows + row) * height: (1 * 3
    // + 2) * 60 = 300, and frame (0, 1) below starts at 60.
    image->SetFrame(1, 2);
    EXPECT_EQ(image->GetFrameColumn(), 1);
    EXPECT_EQ(image->GetFrameRow(), 2);
    image->SetFrameColumn(3); // 3 mod 2
    EXPECT_EQ(image->GetFrameColumn(), 1);
    // Negative numbers wrap upwards: -1 among three rows is row 2, not a negative remainder.
    image->SetFrameRow(-1);
    EXPECT_EQ(image->GetFrameRow(), 2);

    CBitmap dst;
    MakeCleared(&dst, 20, 60, PIXEL_KIND_565);
    {
        // The inner block ends the device context before the bitmap's pixels are read back. The
        // other draws in these tests keep to the same order.
        CMemoryDC dc(&dst);
        image->Draw(&dc, 0, 0, 20, 100, 0, 0);
    }
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 20; ++x) {
            // The expected value comes from the row in the whole picture, so a wrong frame start
            // shows up at once. At x = 0, y = 0 it is 300 * 64 = 19200; transparent pixels keep
            // the cleared 0.
            const int row = 300 + y;
            const std::int32_t expected = (x + row) % 7 == 0 ? 0 : (row * 64 + x) & 0x7FFF;
            ASSERT_EQ(dst.GetPixel(x, y), expected) << x << "," << y;
        }
    // A negative source row moves the frame down and takes nothing from the frame above.
    image->SetFrame(0, 1);
    CBitmap dst2;
    MakeCleared(&dst2, 20, 60, PIXEL_KIND_565);
    {
        CMemoryDC dc(&dst2);
        image->Draw(&dc, 0, 0, 20, 60, 0, -10);
    }
    for (int x = 0; x < 20; ++x) {
        // With source row -10 the frame's first row lands on destination row 10. Row 5 would show
        // picture row 55, which belongs to the frame above, if the start weren't held to the
        // frame.
        EXPECT_EQ(dst2.GetPixel(x, 5), 0);
        const int row = 60;
        EXPECT_EQ(dst2.GetPixel(x, 10), (x + row) % 7 == 0 ? 0 : (row * 64 + x) & 0x7FFF);
    }
    delete image;
    // Deleting the image gives back its use of the definition, but the definition itself remains
    // in the world.
    EXPECT_EQ(world.defs[0]->useCount, 0u);
}

TEST_F(ImageTest, SecondImageSharesTheCachedPixels) {
    world.files["IMAGES\\a.rle"] = BuildRleFile(RowPicture(PIXEL_KIND_565, 8, 8, 1, 1));
    world.files["IMAGES\\b.bmp"] = Bmp555(8, 4, false);
    // One pass for each file type, since run-length pictures and bitmaps are separate image
    // classes that must share pixels in the same way.
    for (const char* path : {"IMAGES\\a.rle", "IMAGES\\b.bmp"}) {
        CImage* first = GetImage(path, nullptr);
        CImage* second = GetImage(path, nullptr);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(world.opens[path], 1) << path;
        // Equal addresses show that the pixels are shared and not just equal in content. The check
        // against 0 below keeps two images without pixels from passing.
        EXPECT_EQ(first->GetParam(IMAGE_PARAM_BITS), second->GetParam(IMAGE_PARAM_BITS));
        EXPECT_NE(first->GetParam(IMAGE_PARAM_BITS), 0);
        delete first;
        delete second;
        // The pixels stay cached after the last image has gone.
        CImage* third = GetImage(path, nullptr);
        EXPECT_EQ(world.opens[path], 1) << path;
        delete third;
    }
    // Images that outlive the cache keep their pixels.
    CImage* held = GetImage("IMAGES\\a.rle", nullptr);
    // The cache is shut down while an image still holds its pixels, so the cache's own hold can't
    // be what keeps them alive. InitImages afterwards brings the image system back up for the rest
    // of the test's life.
    DoneImages();
    EXPECT_EQ(held->GetWidth(), 8);
    delete held;
    InitImages();
}

// A definition that goes takes its cached pixels with it: another definition
// given the same address later, of another picture or another kind, loads
// its own. Pixels an image still holds stay with that image until it goes.
TEST_F(ImageTest, AForgottenDefinitionLeavesNothingCached) {
    world.files["IMAGES\\a.rle"] = BuildRleFile(RowPicture(PIXEL_KIND_565, 8, 8, 1, 1));
    world.files["IMAGES\\b.bmp"] = Bmp555(6, 4, false);
    tagDrawDef* rle = ImageTestAddDef("IMAGES\\a.rle");
    tagDrawDef* bmp = ImageTestAddDef("IMAGES\\b.bmp");
    // This image stays alive across the forgetting, while the bitmap's is deleted at once. That
    // covers both cases: cached pixels still in use and cached pixels that nobody uses.
    CImage* held = LoadDrawDefImage(rle);
    ASSERT_NE(held, nullptr);
    const std::int32_t pixel = held->GetPixel(3, 2);
    delete LoadDrawDefImage(bmp); // cached, no longer used
    for (tagDrawDef* def : {rle, bmp}) {
        // Taking an item adds a hold that has to be given back with ReleaseCachedImage. Both are
        // returned here, so that afterwards only the held image keeps pixels alive. The same call
        // must find nothing once the definitions are forgotten.
        CImageCacheItem* item = TakeCachedImage(def);
        ASSERT_NE(item, nullptr);
        ReleaseCachedImage(item);
    }
    ForgetCachedImages(rle);
    ForgetCachedImages(bmp);
    EXPECT_EQ(TakeCachedImage(rle), nullptr);
    EXPECT_EQ(TakeCachedImage(bmp), nullptr);
    ForgetCachedImages(bmp); // nothing left: nothing happens
    ForgetCachedImages(nullptr);
    EXPECT_EQ(held->GetWidth(), 8);
    EXPECT_EQ(held->GetPixel(3, 2), pixel);

    // The bitmap's definition record stands for the run-length picture now:
    // it is read from its file as what it is.
    std::memset(bmp, 0, sizeof(tagDrawDef));
    std::snprintf(bmp->image, sizeof(bmp->image), "IMAGES\\a.rle");
    bmp->frameCount = -1;
    bmp->colorKey = COLOR_KEY_NONE;
    CImage* again = LoadDrawDefImage(bmp);
    ASSERT_NE(again, nullptr);
    // The second open shows that the cache goes by definition, not by path: the held image has the
    // same picture from the same file, yet its pixels aren't reused.
    EXPECT_EQ(world.opens["IMAGES\\a.rle"], 2);
    EXPECT_EQ(again->GetWidth(), 8);
    EXPECT_EQ(again->GetPixel(3, 2), pixel);
    delete again;
    // The last holder of the forgotten pixels frees them.
    delete held;
}

TEST_F(ImageTest, BitmapImageFramesAndRowOrder) {
    // A top-down file is stored with row 0 first; both orders read alike.
    for (bool topDown : {false, true}) {
        const std::string path = topDown ? "IMAGES\\td.bmp" : "IMAGES\\bu.bmp";
        world.files[path] = Bmp555(16, 6, topDown);
        tagDrawDef* def = ImageTestAddDef(path.c_str());
        // The division into frames has to be in the definition before loading. 16 x 6 pixels in 4
        // columns and 2 rows make frames of 4 x 3.
        def->cols = 4;
        def->rows = 2;
        CImage* image = LoadDrawDefImage(def);
        ASSERT_NE(image, nullptr);
        auto* bmp = reinterpret_cast<CBitmap*>(image->GetParam(IMAGE_PARAM_BITMAP));
        ASSERT_NE(bmp, nullptr);
        // The sign of the stride carries the row order: positive when row 0 comes first in memory,
        // negative for a bottom-up file.
        EXPECT_EQ(bmp->GetStride() > 0, topDown);
        EXPECT_EQ(image->GetWidth(), 4);
        EXPECT_EQ(image->GetHeight(), 3);
        EXPECT_EQ(image->GetParam(IMAGE_PARAM_KIND), PIXEL_KIND_565); // screen kind 6
        EXPECT_EQ(image->GetParam(IMAGE_PARAM_KEY), 1984);
        // Column 5 of 4 wraps to 1.
        image->SetFrame(5, 0);
        EXPECT_EQ(image->GetFrameColumn(), 1);
        image->SetFrame(2, 1);
        CBitmap dst;
        ASSERT_EQ(dst.Create(4, 3, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
        {
            CMemoryDC dc(&dst);
            // The size asked for is larger than the 4 x 3 frame and the bitmap alike, so the draw
            // has to be cut down.
            image->Draw(&dc, 0, 0, 10, 10, 0, 0);
        }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // Frame (2, 1) starts at column 8, row 3, and the source holds row * 100 + column.
                // The first pixel is 308, which in 5-6-5 becomes 9 << 6 | 20 = 596. The largest
                // source value is 515, below the 5-5-5 green key 0x03E0 (992), so no pixel drops
                // out as transparent.
                const DWORD v = DWORD((y + 3) * 100 + x + 8);
                ASSERT_EQ(DWORD(dst.GetPixel(x, y)), ((v >> 5) << 6) | (v & 0x1F)) << x << "," << y;
            }
        delete image;
    }
}

TEST_F(ImageTest, MissingFileGivesTheBlankImage) {
    tagDrawDef* def = ImageTestAddDef("IMAGES\\nothing.bmp");
    def->width = 40;
    def->height = 24;
    CImage* image = LoadDrawDefImage(def);
    // Both extensions are tried, but only one missing file is reported.
    ASSERT_EQ(world.missing.size(), 1u);
    // Neither file exists: the definition keeps the second extension tried.
    EXPECT_EQ(world.missing[0], "IMAGES\\nothing.rle");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 40);
    EXPECT_EQ(image->GetHeight(), 24);
    // 0xF0F0 is the fill of the blank image and serves in these tests as the sign that loading
    // failed. Callers get a usable image instead of null.
    EXPECT_EQ(image->GetPixel(3, 5), 0xF0F0);
    // A blank image counts as a user of the definition just as a loaded one does, and gives that
    // use back when deleted.
    EXPECT_EQ(def->useCount, 1u);
    CBitmap dst;
    ASSERT_EQ(dst.Create(40, 24, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
    {
        CMemoryDC dc(&dst);
        image->Draw(&dc, 0, 0, 40, 24, 0, 0);
    }
    // The last corner shows that the fill reaches the full 40 x 24 size.
    EXPECT_EQ(dst.GetPixel(39, 23), 0xF0F0);
    delete image;
    EXPECT_EQ(def->useCount, 0u);

    // Without a frame size the object's cells, else 32 pixels.
    tagDrawDef* cells = ImageTestAddDef("IMAGES\\cells.bmp");
    // Two cells of 32 pixels make the width 64. No cell count is set for the height, so it falls
    // back to 32.
    cells->objWidth = 2;
    CImage* blank = LoadDrawDefImage(cells);
    EXPECT_EQ(blank->GetWidth(), 64);
    EXPECT_EQ(blank->GetHeight(), 32);
    delete blank;
}

TEST_F(ImageTest, CorruptRleFileIsRefused) {
    std::vector<std::uint8_t> bytes = BuildRleFile(RowPicture(PIXEL_KIND_565, 8, 8, 1, 1));
    bytes[4] = 0; // no columns
    world.files["IMAGES\\bad.rle"] = bytes;
    CImage* image = GetImage("IMAGES\\bad.rle", nullptr);
    // The file exists and is read, but a header that fails its checks ends the same way as an
    // absent file: the name is reported and the blank image comes back. Unlike the absent bitmap
    // above, the name keeps its extension.
    ASSERT_EQ(world.missing.size(), 1u);
    EXPECT_EQ(world.missing[0], "IMAGES\\bad.rle");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xF0F0);
    delete image;
}

TEST_F(ImageTest, KindDecisionFollowsThePreference) {
    world.files["IMAGES\\both.bmp"] = Bmp555(4, 4, false);
    world.files["IMAGES\\both.rle"] = BuildRleFile(RowPicture(PIXEL_KIND_565, 4, 4, 1, 1));
    // The name has no extension, so the loader has to choose one. With the default settings the
    // bitmap wins, and the choice is written back into the definition's path and kind.
    tagDrawDef* plain = ImageTestAddDef("IMAGES\\both");
    CImage* a = LoadDrawDefImage(plain);
    EXPECT_STREQ(plain->image, "IMAGES\\both.bmp");
    EXPECT_EQ(plain->imageKind, DRAWDEF_IMAGE_BMP);
    GetGraphicsSettings().preferRle = true;
    // Once run-length files are preferred, even a name that ends in .bmp is switched to its .rle
    // neighbour. That holds only because the neighbour exists, and nothing is reported missing on
    // the way.
    tagDrawDef* rle = ImageTestAddDef("IMAGES\\both.bmp");
    CImage* b = LoadDrawDefImage(rle);
    EXPECT_STREQ(rle->image, "IMAGES\\both.rle");
    EXPECT_EQ(rle->imageKind, DRAWDEF_IMAGE_RLE);
    EXPECT_NE(dynamic_cast<CRleImage*>(b), nullptr);
    delete a;
    delete b;
    EXPECT_TRUE(world.missing.empty());
}

TEST_F(ImageTest, RleDrawModesPickTablesAndMaps) {
    TRleWriterImage picture;
    picture.kind = PIXEL_KIND_8;
    picture.width = 4;
    picture.height = 1;
    picture.pixels = {1, 2, -1, 3};
    // The palette is a grey ramp, entry i being i in all three channels, so a drawn colour tells
    // which index it came from.
    for (int i = 0; i < 256; ++i)
        picture.palette.push_back(std::uint32_t(i) << 16 | std::uint32_t(i) << 8 | std::uint32_t(i));
    world.files["IMAGES\\pal.rle"] = BuildRleFile(picture);
    auto* image = static_cast<CRleImage*>(GetImage("IMAGES\\pal.rle", nullptr));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetTable(), GetRleTable(RLE_TABLE_PLAIN));

    // Player colours: each palette index goes through the player's map.
    image->SetDrawMode(IMAGE_MODE_NORMAL, 0, 2);
    EXPECT_EQ(image->GetTable(), GetRleTable(RLE_TABLE_COLORMAPPED));
    CBitmap dst;
    ASSERT_EQ(dst.Create(4, 1, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
    // This value lies under the transparent third pixel and must still be there after the draw.
    dst.PutPixel(2, 0, 0x1234);
    {
        CMemoryDC dc(&dst);
        image->Draw(&dc, 0, 0, 4, 1, 0, 0);
    }
    EXPECT_EQ(dst.GetPixel(0, 0), RgbTo16(0xFEFEFE, true)); // index 1 -> 254
    EXPECT_EQ(dst.GetPixel(2, 0), 0x1234);
    EXPECT_EQ(dst.GetPixel(3, 0), RgbTo16(0xFCFCFC, true));
    // Read as a parameter, the index is the address of the colour map. Writing 0 to it below
    // removes the map and brings back the plain table.
    EXPECT_EQ(image->GetParam(IMAGE_PARAM_INDEX), reinterpret_cast<std::intptr_t>(image->GetColorMap()));
    // The map is made in the screen's 5-6-5; a 5-5-5 surface (the map
    // editor's) takes the same colours in its own format.
    CBitmap dst555;
    ASSERT_EQ(dst555.Create(4, 1, PIXEL_KIND_555, nullptr, 1, 0), nullptr);
    {
        CMemoryDC dc(&dst555);
        image->Draw(&dc, 0, 0, 4, 1, 0, 0);
    }
    EXPECT_EQ(dst555.GetPixel(0, 0), RgbTo16(0xFEFEFE, false));
    EXPECT_EQ(dst555.GetPixel(3, 0), RgbTo16(0xFCFCFC, false));

    image->SetParam(IMAGE_PARAM_INDEX, 0);
    EXPECT_EQ(image->GetTable(), GetRleTable(RLE_TABLE_PLAIN));
    // Level 50 is a plain average with a table of its own and needs no map. Other levels, such as
    // 30, go through the light-mapped table, with the level's blend map inside a TRleEffectMap.
    image->SetDrawMode(IMAGE_MODE_BLEND, 50, 0);
    EXPECT_EQ(image->GetTable(), GetRleTranslucentTable());
    image->SetDrawMode(IMAGE_MODE_BLEND, 30, 0);
    EXPECT_EQ(image->GetTable(), GetRleTable(RLE_TABLE_LIGHTMAPPED));
    EXPECT_EQ(static_cast<const TRleEffectMap*>(image->GetColorMap())->pMap, BlendMapA(30));
    // Lighten and brighten differ from blend only in the map they carry: BlendMapC and BlendMapB.
    // The names don't tell which is which, as C is the one that lowers the destination.
    image->SetDrawMode(IMAGE_MODE_LIGHTEN, 20, 0);
    EXPECT_EQ(static_cast<const TRleEffectMap*>(image->GetColorMap())->pMap, BlendMapC(20));
    image->SetDrawMode(IMAGE_MODE_BRIGHTEN, 20, 0);
    EXPECT_EQ(static_cast<const TRleEffectMap*>(image->GetColorMap())->pMap, BlendMapB(20));
    // Shadow picks its table by level too: 50 has the shadow table, while 70 uses the translucent
    // one.
    image->SetDrawMode(IMAGE_MODE_SHADOW, 50, 0);
    EXPECT_EQ(image->GetTable(), GetRleShadowTable());
    image->SetDrawMode(IMAGE_MODE_SHADOW, 70, 0);
    EXPECT_EQ(image->GetTable(), GetRleTranslucentTable());
    image->SetDrawMode(IMAGE_MODE_RECOLOR, 4, 0);
    EXPECT_EQ(image->GetTable(), GetRleTable(RLE_TABLE_RECOLOR));
    DWORD lumSize = 0;
    const BYTE* lum = GetLuminanceMap(&lumSize);
    const WORD* colors = static_cast<const WORD*>(image->GetColorMap());
    // Recolouring is worked out per palette entry ahead of drawing: the entry's colour in screen
    // form gives a luminance, and that indexes the ramp. Entry 200 is the grey 0xC8C8C8.
    EXPECT_EQ(colors[200], Ramp(4)[lum[RgbTo16(0xC8C8C8, true)]]);
    // Another mode keeps the table; mode 8 draws nothing.
    image->SetDrawMode(5, 0, 0);
    EXPECT_EQ(image->GetTable(), GetRleTable(RLE_TABLE_RECOLOR));
    image->SetDrawMode(IMAGE_MODE_HIDDEN, 0, 0);
    CBitmap untouched;
    ASSERT_EQ(untouched.Create(4, 1, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
    // The first picture pixel is opaque, so any drawing at all would overwrite this 77.
    untouched.PutPixel(0, 0, 77);
    {
        CMemoryDC dc(&untouched);
        image->Draw(&dc, 0, 0, 4, 1, 0, 0);
    }
    EXPECT_EQ(untouched.GetPixel(0, 0), 77);
    // Refreshing applies the current mode again and must not fall back to normal.
    image->RefreshDrawMode();
    EXPECT_EQ(image->GetDrawMode(), IMAGE_MODE_HIDDEN);
    delete image;
}

// The colours a draw mode makes from the palette (the player colours, the
// recolouring ramp) come in the form of the bitmap drawn into, whichever
// 16-bit form the screen has; the colour buffer itself keeps the screen's.
TEST_F(ImageTest, ModeColoursAreMadeInTheFormOfTheBitmap) {
    TRleWriterImage picture;
    picture.kind = PIXEL_KIND_8;
    picture.width = 4;
    picture.height = 1;
    picture.pixels = {1, 2, -1, 200};
    for (int i = 0; i < 256; ++i)
        picture.palette.push_back(std::uint32_t(i) << 16 | std::uint32_t(i) << 8 | std::uint32_t(i));
    world.files["IMAGES\\pal.rle"] = BuildRleFile(picture);
    auto grey = [](int i) { return DWORD(i) << 16 | DWORD(i) << 8 | DWORD(i); };
    // Going to 5-6-5 moves red and green up one bit and leaves the new low green bit 0: 0x03E0
    // becomes 0x07C0. The way back drops that bit.
    auto form = [](WORD c, bool from565, bool to565) {
        if (from565 == to565)
            return c;
        return to565 ? WORD((c >> 5) << 6 | (c & 0x1F)) : WORD((c >> 6) << 5 | (c & 0x1F));
    };
    for (int screen : {PIXEL_KIND_555, PIXEL_KIND_565}) {
        // Tables and keys are built for one screen kind, so they are taken down before the change
        // and rebuilt after it. The image is loaded after that and deleted before the next round,
        // so it never meets another screen kind.
        DoneGraphics();
        SetScreenKind(screen);
        InitGraphics();
        const bool screen565 = screen == PIXEL_KIND_565;
        auto* image = static_cast<CRleImage*>(GetImage("IMAGES\\pal.rle", nullptr));
        ASSERT_NE(image, nullptr);
        DWORD lumSize = 0;
        const BYTE* lum = GetLuminanceMap(&lumSize);
        for (int dstKind : {PIXEL_KIND_555, PIXEL_KIND_565}) {
            const bool dst565 = dstKind == PIXEL_KIND_565;
            SCOPED_TRACE(testing::Message() << "screen " << screen << ", bitmap " << dstKind);
            struct TCase {
                int mode, level, index;
                std::function<WORD(int)> color; // of a palette index
            };
            // Player colours are made directly in the bitmap's form, but a recoloured entry is
            // chosen from the screen's luminance table and ramp and then converted, so the
            // expected value takes the same route. The lambdas capture by reference and are called
            // within this pass of the loop.
            const TCase cases[] = {
                {IMAGE_MODE_NORMAL, 0, 2, [&](int i) { return RgbTo16(grey(255 - i), dst565); }},
                {IMAGE_MODE_BLEND, 50, 2,
                 [&](int i) {
                     // The bitmap is cleared, so half of it adds nothing and only the halved
                     // source remains. The mask keeps a channel's low bit from sliding into its
                     // neighbour: in 5-6-5, 0xFFFF & 0xF7DE, shifted, is 0x7BEF.
                     return WORD((RgbTo16(grey(255 - i), dst565) & (dst565 ? 0xF7DE : 0x7BDF)) >> 1);
                 }},
                {IMAGE_MODE_RECOLOR, 4, 0,
                 [&](int i) { return form(Ramp(4)[lum[RgbTo16(grey(i), screen565)]], screen565, dst565); }},
            };
            for (const TCase& c : cases) {
                image->SetDrawMode(c.mode, c.level, c.index);
                CBitmap dst;
                MakeCleared(&dst, 4, 1, dstKind);
                {
                    CMemoryDC dc(&dst);
                    image->Draw(&dc, 0, 0, 4, 1, 0, 0);
                }
                EXPECT_EQ(dst.GetPixel(0, 0), c.color(1)) << "mode " << c.mode;
                EXPECT_EQ(dst.GetPixel(1, 0), c.color(2)) << "mode " << c.mode;
                EXPECT_EQ(dst.GetPixel(2, 0), 0) << "mode " << c.mode;
                EXPECT_EQ(dst.GetPixel(3, 0), c.color(200)) << "mode " << c.mode;
            }
            // The buffer the image hands out is the screen's.
            image->SetDrawMode(IMAGE_MODE_NORMAL, 0, 2);
            // Even after drawing into both bitmap forms the buffer must hold the screen's form.
            // Entry 3 is 255 - 3 = 252.
            const auto* buffer = reinterpret_cast<const WORD*>(image->GetParam(IMAGE_PARAM_INDEX));
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(buffer[3], RgbTo16(grey(252), screen565));
        }
        delete image;
    }
}

TEST_F(ImageTest, BitmapDrawModesPickConverters) {
    world.files["IMAGES\\m.bmp"] = Bmp555(4, 4, false);
    auto* image = static_cast<CBitmapImage*>(GetImage("IMAGES\\m.bmp", nullptr));
    ASSERT_NE(image, nullptr);
    // The file is 5-5-5, but its pixels are converted to the screen's kind on loading, so source
    // and destination are both 5-6-5 and the cell is 6 * 8 + 6 = 54.
    const int cell = PIXEL_KIND_565 * 8 + PIXEL_KIND_565;
    EXPECT_EQ(image->GetConverter(), GetRowConverters()[cell]);
    // The choice matches that of run-length images: level 50 averages without a map, other levels
    // use the blend converter with the level's map.
    image->SetDrawMode(IMAGE_MODE_BLEND, 50, 0);
    EXPECT_EQ(image->GetConverter(), GetTranslucentConverters()[cell]);
    image->SetDrawMode(IMAGE_MODE_BLEND, 20, 0);
    EXPECT_EQ(image->GetConverter(), GetBlendConverters()[cell]);
    EXPECT_EQ(image->GetColorMap(), BlendMapA(20));
    image->SetDrawMode(IMAGE_MODE_BRIGHTEN, 20, 0);
    EXPECT_EQ(image->GetColorMap(), BlendMapB(20));
    image->SetDrawMode(IMAGE_MODE_RECOLOR, 2, 0);
    EXPECT_EQ(image->GetConverter(), GetRecolorConverters()[cell]);
    // For a bitmap the player's map is handed over as the world supplies it.
    image->SetDrawMode(IMAGE_MODE_NORMAL, 0, 3);
    EXPECT_EQ(image->GetColorMap(), world.colorMap);

    // The blend mode draws through the level's map.
    image->SetDrawMode(IMAGE_MODE_BLEND, 100, 0);
    CBitmap dst;
    ASSERT_EQ(dst.Create(4, 4, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
    {
        CMemoryDC dc(&dst);
        image->Draw(&dc, 0, 0, 4, 4, 0, 0);
    }
    // Row 2, column 3 holds 203, which is 6 << 6 | 11 = 395 in 5-6-5.
    const DWORD v = 2 * 100 + 3, v565 = ((v >> 5) << 6) | (v & 0x1F);
    EXPECT_EQ(DWORD(dst.GetPixel(3, 2)), v565 & ~0x20u); // level 100 takes the source, green on its top bits

    // SetParam 2 sets the colour key of the definition.
    image->SetParam(IMAGE_PARAM_KEY, 1984);
    EXPECT_EQ(image->GetDrawDef()->colorKey, 1984u);
    // Parameters the image doesn't know are refused with an error code, not ignored silently.
    EXPECT_EQ(image->SetParam(99, 0), ERR_NOTIMPLEMENTED);
    delete image;
}

TEST_F(ImageTest, RlePaletteAndPixelKindsFollowTheScreen) {
    // A full palette takes the reserved colours of the master palette.
    TRleWriterImage picture;
    picture.kind = PIXEL_KIND_8;
    picture.width = 2;
    picture.height = 1;
    picture.pixels = {0, 1};
    // All 256 entries have the same grey, so an entry taken from the master palette stands out.
    picture.palette.assign(256, 0x101010);
    world.files["IMAGES\full.rle"] = BuildRleFile(picture);
    CPalette master;
    // The service functions below are lambdas without captures. They can still reach a static
    // local, which is why the master palette goes through this pointer.
    static CPalette* s_master = nullptr;
    s_master = &master;
    master.SetSize(256);
    for (DWORD i = 0; i < 256; ++i) {
        // The low byte repeats the index, so a wrongly shifted copy would show: entry 3 must read
        // 0xA00003.
        DWORD e = 0xA00000 + i;
        master.SetEntry(i, &e);
    }
    // Starts from a copy of the current services and replaces two of them, so the others go on
    // working while the image loads.
    TGameDataServices services = GetGameDataServices();
    services.getMasterPalette = [] { return s_master; };
    services.getReservedColors = [](DWORD* first, DWORD* count) {
        *first = 1;
        *count = 3;
    };
    SetGameDataServices(&services);
    CImage* image = GetImage("IMAGES\full.rle", nullptr);
    CPalette* palette = image->GetBitmapPalette();
    ASSERT_NE(palette, nullptr);
    DWORD e = 0;
    // Reserved entries start at 1 and number 3, so 1 to 3 come from the master. Entries 0 and 4,
    // just outside, must keep the picture's own colour.
    palette->GetEntry(0, &e);
    EXPECT_EQ(e, 0x101010u);
    palette->GetEntry(3, &e);
    EXPECT_EQ(e, 0xA00003u);
    palette->GetEntry(4, &e);
    EXPECT_EQ(e, 0x101010u);
    EXPECT_NE(palette->Get565TableHandle(), 0u);
    delete image;

    // 5-5-5 run data becomes 5-6-5 on a 5-6-5 screen.
    world.files["IMAGES\five.rle"] = BuildRleFile(RowPicture(PIXEL_KIND_555, 4, 2, 1, 1));
    CImage* five = GetImage("IMAGES\five.rle", nullptr);
    EXPECT_EQ(five->GetParam(IMAGE_PARAM_KIND), PIXEL_KIND_565);
    delete five;
    // The services and the master palette are locals of this test, so both are unhooked before it
    // returns and later tests can't reach them.
    SetGameDataServices(nullptr);
    s_master = nullptr;
}

TEST_F(ImageTest, GetImageByDefinitionName) {
    world.files["IMAGES\named.rle"] = BuildRleFile(RowPicture(PIXEL_KIND_565, 4, 4, 1, 1));
    tagDrawDef* def = ImageTestAddDef("IMAGES\named.rle");
    std::strcpy(def->name, "knight");
    def->startCol = 0;
    // The definition is called "knight" and asked for as "KNIGHT": the search by name ignores
    // case. Without a path, the definition found supplies the file.
    CImage* image = GetImage(nullptr, "KNIGHT");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(static_cast<CDefImage*>(image)->GetDrawDef(), def);
    EXPECT_EQ(def->useCount, 1u);
    // Loading fills in the frame count from the picture, here 1 column times 1 row.
    EXPECT_EQ(def->frameCount, 1);
    delete image;
    // With neither path nor name there is nothing to report as missing, so this gives null and not
    // the blank image.
    EXPECT_EQ(GetImage(nullptr, nullptr), nullptr);
}

TEST_F(ImageTest, BaseDefaults) {
    // An image without a picture must still answer: size 0, but one column, and -1 for a pixel,
    // which no 16-bit colour can equal. Setters the base doesn't support return an error code.
    CImage image;
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetColumns(), 1);
    EXPECT_EQ(image.SetFrame(1, 1), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(image.SetSize(1, 1), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(image.GetPixel(0, 0), -1);
    // A run-length image gets its pixels from Load alone, so Create is refused, and before loading
    // a pixel reads -1. Null definitions are turned down both by Load, with an error code, and by
    // LoadDrawDefImage, with null.
    CRleImage rle;
    EXPECT_EQ(rle.Create(4, 4, PIXEL_KIND_565), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(rle.GetPixel(0, 0), -1);
    EXPECT_EQ(rle.Load(nullptr), ERR_BADPARAMS);
    EXPECT_EQ(LoadDrawDefImage(nullptr), nullptr);
}

} // namespace

/*
 * Checks the exported image records, bitmap handles, drawing contexts, blits and BMP files by
 * drawing on small surfaces and reading single pixels back. A context draws into the bitmap it was
 * made from, so results are read from the bitmap, and the tests destroy the context first. The
 * pixel functions take image records and bitmap handles alike. Only the BMP test starts a file
 * system; the others work purely in memory.
 */
#include "gamedata/ExportedImages.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Palette.h"
#include "gamedata/ExportedQuorImages.h"
#include "tests/gamedata/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The offset counts bytes, which lets the tests read header fields at their fixed positions.
const BYTE* At(const void* base, std::size_t offset) {
    return static_cast<const BYTE*>(base) + offset;
}

// Fills every pixel of a bitmap handle with one value.
void Fill(void* bitmap, DWORD value) {
    for (int y = 0; y < ZykBitmapHeight(bitmap); ++y)
        for (int x = 0; x < ZykBitmapWidth(bitmap); ++x)
            ZykPutPixel(bitmap, std::int16_t(x), std::int16_t(y), value);
}

TEST(ExportedImagesTest, ImageRecordsCarryTheirHeader) {
    TImg* img = ZykCreateImg(5, 3, 3, nullptr);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(ZykImgWidth(img), 5);
    EXPECT_EQ(ZykImgHeight(img), -3); // row 0 first: a top-down image
    // The block is laid out like a BITMAPINFOHEADER: its size of 40 at offset 0, width at 4,
    // height at 8, planes at 12, bits per pixel at 14 and compression at 16.
    const void* info = ZykImgInfo(img);
    EXPECT_EQ(LoadLE32(At(info, 0)), 40u);
    EXPECT_EQ(LoadLE32(At(info, 4)), 5u);
    EXPECT_EQ(std::int32_t(LoadLE32(At(info, 8))), -3);
    EXPECT_EQ(LoadLE16(At(info, 12)), 1);
    EXPECT_EQ(LoadLE16(At(info, 14)), 16);
    EXPECT_EQ(LoadLE32(At(info, 16)), 0u);
    EXPECT_EQ(ZykImgPalette(img), nullptr);
    ASSERT_NE(ZykImgBits(img), nullptr);
    ZykPutPixel(img, 2, 1, 0x1234);
    EXPECT_EQ(ZykGetPixel(img, 2, 1), 0x1234);
    // x = 9 lies outside the width of 5. The result is wider than 16 bits, so -1 cannot be
    // confused with a pixel value.
    EXPECT_EQ(ZykGetPixel(img, 9, 1), -1);
    // The bits are the pixel rows: row 1, pixel 2 of a top-down image.
    const BYTE* bits = static_cast<const BYTE*>(ZykImgBits(img));
    // Row 1 starts one stride into the bits, and pixel 2 lies 2 * 2 = 4 bytes further. The stride
    // is asked for because rows may be padded beyond 5 * 2 = 10 bytes.
    int stride = img->pBitmap->GetStride();
    EXPECT_EQ(LoadLE16(At(bits, std::size_t(stride) + 4)), 0x1234);

    TImg* copy = ZykCreateImgFromImg(img);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ZykGetPixel(copy, 2, 1), 0x1234);
    ZykDestroyImg(copy);
    ZykDestroyImg(img);
    ZykDestroyImg(nullptr);

    TImg* wide = ZykCreateImg(2, 2, 6, nullptr);
    ASSERT_NE(wide, nullptr);
    // Compression 3 means that colour masks follow the 40-byte header. The first is the red mask,
    // and 0xF800 is the red of 5-6-5.
    EXPECT_EQ(LoadLE32(At(ZykImgInfo(wide), 16)), 3u);
    EXPECT_EQ(LoadLE32(At(ZykImgInfo(wide), 40)), 0xF800u);
    ZykDestroyImg(wide);
    // An unknown format and a width of 0 both give null, so callers must check the result.
    EXPECT_EQ(ZykCreateImg(2, 2, 7, nullptr), nullptr);
    EXPECT_EQ(ZykCreateImg(0, 2, 3, nullptr), nullptr);
}

TEST(ExportedImagesTest, PalettedImagesShowTheirColourTable) {
    CPalette palette;
    ASSERT_EQ(palette.SetSize(4), nullptr);
    for (DWORD i = 0; i < 4; ++i) {
        // Every entry gets a different value; the last is 0x00102030 * 4 = 0x004080C0.
        DWORD entry = 0x00102030u * (i + 1);
        ASSERT_EQ(palette.SetEntry(i, &entry), nullptr);
    }
    TImg* img = ZykCreateImg(4, 4, 8, &palette);
    ASSERT_NE(img, nullptr);
    ASSERT_NE(ZykImgPalette(img), nullptr);
    // Entries take 4 bytes each, so offset 12 is the fourth one, index 3.
    EXPECT_EQ(LoadLE32(At(ZykImgPalette(img), 12)), 0x00102030u * 4);
    EXPECT_EQ(LoadLE16(At(ZykImgInfo(img), 14)), 8);
    ZykDestroyImg(img);
}

TEST(ExportedImagesTest, DrawingThroughAContext) {
    void* bitmap = ZykCreateBitmap(8, 8, 3);
    ASSERT_NE(bitmap, nullptr);
    Fill(bitmap, 0);
    void* dc = ZykCreateMemDC(bitmap);
    ASSERT_NE(dc, nullptr);
    // The box is given as x, y, width and height: it covers columns 1 to 3 and rows 1 to 2, so (4,
    // 2) and (3, 3) are the first pixels outside.
    ZykDrawBox(dc, 1, 1, 3, 2, 0x7C00);
    EXPECT_EQ(ZykGetPixel(bitmap, 1, 1), 0x7C00);
    EXPECT_EQ(ZykGetPixel(bitmap, 3, 2), 0x7C00);
    EXPECT_EQ(ZykGetPixel(bitmap, 4, 2), 0);
    EXPECT_EQ(ZykGetPixel(bitmap, 3, 3), 0);

    // Only the outline is drawn: the corners (4, 4) and (7, 7) get the colour while (5, 5) inside
    // keeps 0.
    ZykDrawRect(dc, 4, 4, 4, 4, 0x001F);
    EXPECT_EQ(ZykGetPixel(bitmap, 4, 4), 0x001F);
    EXPECT_EQ(ZykGetPixel(bitmap, 7, 7), 0x001F);
    EXPECT_EQ(ZykGetPixel(bitmap, 5, 5), 0);

    // Leaves only columns 0 and 1 open, so the line across the whole row must stop before column
    // 2.
    ZykSetClipRect(dc, 0, 0, 2, 8);
    ZykDrawLine(dc, 0, 7, 7, 7, 0x03E0, 0xFFFF);
    EXPECT_EQ(ZykGetPixel(bitmap, 1, 7), 0x03E0);
    EXPECT_EQ(ZykGetPixel(bitmap, 2, 7), 0);

    // A wrong handle is ignored: a context is no bitmap.
    EXPECT_EQ(ZykBitmapWidth(dc), 0);
    EXPECT_EQ(ZykCreateMemDC(dc), nullptr);
    ZykDestroyDC(dc);
    EXPECT_EQ(dc, nullptr);
    // The handle was set to null by the first call, and destroying null does nothing.
    ZykDestroyDC(dc);
    ZykDestroyBitmap(bitmap);
    EXPECT_EQ(bitmap, nullptr);
}

TEST(ExportedImagesTest, BlitsSkipTheKeyAndCopyParts) {
    void* source = ZykCreateBitmap(4, 4, 3);
    void* dest = ZykCreateBitmap(4, 4, 3);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(dest, nullptr);
    Fill(source, 0x1111);
    // This one pixel has the key colour, so the blit below must leave the destination's 0x2222 at
    // (1, 1).
    ZykPutPixel(source, 1, 1, 0x7C1F);
    Fill(dest, 0x2222);
    void* dc = ZykCreateMemDC(dest);
    ZykDraw(dc, source, 0, 0, 0, 0, 4, 4, 0x7C1F, nullptr);
    EXPECT_EQ(ZykGetPixel(dest, 0, 0), 0x1111);
    EXPECT_EQ(ZykGetPixel(dest, 1, 1), 0x2222);
    ZykDestroyDC(dc);

    // The width is cut to what the source has left: 4 - 1 = 3 of the 10 columns asked for. This
    // copy knows no key, so the pixel 0x7C1F comes along as the part's (0, 0).
    void* part = ZykCreateBitmapFromBitmap(source, 1, 1, 10, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(ZykBitmapWidth(part), 3);
    EXPECT_EQ(ZykBitmapHeight(part), 2);
    EXPECT_EQ(ZykGetPixel(part, 0, 0), 0x7C1F);
    // x = 5 is past the 4 columns, so nothing is left to copy and the result is null.
    EXPECT_EQ(ZykCreateBitmapFromBitmap(source, 5, 0, 2, 2), nullptr);

    TImg* img = ZykCreateImgFromBitmap(part);
    ASSERT_NE(img, nullptr);
    // Writes from column 1 on, so the image's (0, 0) must keep its value while (1, 0) takes the
    // destination's 0x1111.
    ZykCopyBitmapToImg(img, 1, 0, 2, 1, dest, 0, 0);
    EXPECT_EQ(ZykGetPixel(img, 0, 0), 0x7C1F);
    EXPECT_EQ(ZykGetPixel(img, 1, 0), 0x1111);
    ZykCopyImgToBitmap(dest, 3, 3, 1, 1, img, 0, 0);
    EXPECT_EQ(ZykGetPixel(dest, 3, 3), 0x7C1F);
    ZykDestroyImg(img);
    ZykDestroyBitmap(part);
    ZykDestroyBitmap(source);
    ZykDestroyBitmap(dest);
}

TEST(ExportedImagesTest, HalfTransparentFillIsClippedToTheBitmap) {
    void* bitmap = ZykCreateBitmap(6, 4, 3);
    ASSERT_NE(bitmap, nullptr);
    // In 5-5-5 this is 30 in each of the three channels, bright enough for darkening to change it.
    Fill(bitmap, 0x7BDE);
    // A box that starts right of the bitmap draws nothing.
    QuorFillTransl50(bitmap, 6, 0, 4, 4);
    // The same holds below the bitmap: y = 4 is one past the last row.
    QuorFillTransl50(bitmap, 0, 4, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(ZykGetPixel(bitmap, std::int16_t(x), std::int16_t(y)), 0x7BDE);
    // Negative x and y become 0; the box ends at the bitmap's edge.
    QuorFillTransl50(bitmap, -3, -3, 5, 5);
    // The box loses the 3 columns and rows that lie before 0: its end is -3 + 5 = 2, so pixels 0
    // and 1 change and pixel 2 does not.
    std::int32_t dark = ZykGetPixel(bitmap, 0, 0);
    EXPECT_NE(dark, 0x7BDE);
    EXPECT_EQ(ZykGetPixel(bitmap, 1, 1), dark);
    EXPECT_EQ(ZykGetPixel(bitmap, 2, 1), 0x7BDE);
    EXPECT_EQ(ZykGetPixel(bitmap, 1, 2), 0x7BDE);
    // Through a context on the bitmap the same happens.
    void* dc = ZykCreateMemDC(bitmap);
    // Of the 9 by 9 box only the last pixel (5, 3) lies on the bitmap. It still had its first
    // colour, so one pass must give the same dark value as before.
    QuorFillTransl50(dc, 5, 3, 9, 9);
    EXPECT_EQ(ZykGetPixel(bitmap, 5, 3), dark);
    ZykDestroyDC(dc);
    ZykDestroyBitmap(bitmap);
}

TEST(ExportedImagesTest, CliffBlitTakesTheTextureWhereTheSheetHasTheKey) {
    void* dest = ZykCreateBitmap(4, 4, 3);
    void* sheet = ZykCreateBitmap(4, 4, 3);
    void* texture = ZykCreateBitmap(4, 4, 3);
    Fill(dest, 0);
    Fill(sheet, 0x0101);
    // The single key pixel in the sheet, where the texture's 0x4444 must show instead.
    ZykPutPixel(sheet, 2, 2, 0x03E0);
    Fill(texture, 0x4444);
    QuorDrawCliff(dest, 0, 0, sheet, 0, 0, 4, 4, texture, 0, 0, 0x03E0);
    EXPECT_EQ(ZykGetPixel(dest, 0, 0), 0x0101);
    EXPECT_EQ(ZykGetPixel(dest, 2, 2), 0x4444);
    void* none = nullptr;
    // A null sheet must make the call return without drawing.
    QuorDrawCliff(dest, 0, 0, none, 0, 0, 4, 4, texture, 0, 0, 0);
    ZykDestroyBitmap(dest);
    ZykDestroyBitmap(sheet);
    ZykDestroyBitmap(texture);

    // A sheet loaded as 5-6-5 holds the green key moved to 5-6-5: the
    // 5-5-5 key given finds it.
    dest = ZykCreateBitmap(4, 4, 6);
    sheet = ZykCreateBitmap(4, 4, 6);
    texture = ZykCreateBitmap(4, 4, 6);
    Fill(dest, 0);
    Fill(sheet, 0x0101);
    // The 5-5-5 green 0x03E0 is 31 << 5; in 5-6-5 green starts one bit higher, which gives 31 << 6
    // = 0x07C0. The unmoved 0x03E0 at (2, 2) is then an ordinary colour and is copied.
    ZykPutPixel(sheet, 1, 1, 0x07C0);
    ZykPutPixel(sheet, 2, 2, 0x03E0);
    Fill(texture, 0x4444);
    QuorDrawCliff(dest, 0, 0, sheet, 0, 0, 4, 4, texture, 0, 0, 0x03E0);
    EXPECT_EQ(ZykGetPixel(dest, 1, 1), 0x4444);
    EXPECT_EQ(ZykGetPixel(dest, 2, 2), 0x03E0);
    EXPECT_EQ(ZykGetPixel(dest, 0, 0), 0x0101);
    ZykDestroyBitmap(dest);
    ZykDestroyBitmap(sheet);
    ZykDestroyBitmap(texture);
}

TEST(ExportedImagesTest, NullImagesAreIgnored) {
    // The cast picks the overload, since a bare nullptr would not name a type.
    EXPECT_EQ(QuorLoadImage(static_cast<tagDrawDef*>(nullptr)), nullptr);
    EXPECT_EQ(QuorGetWidth(nullptr), 0);
    EXPECT_EQ(QuorGetPixel(nullptr, 0, 0), -1);
    EXPECT_EQ(QuorGetDrawDef(nullptr), nullptr);
    CImage* image = nullptr;
    QuorDestroyImage(image);
    // Unlike the getters, which answer null with a neutral value, this call reports an error.
    EXPECT_EQ(QuorSetFrame(nullptr, 1, 1), ERR_BADPARAMS);
}

TEST(ExportedImagesTest, BmpFilesSaveAndLoadThroughTheFileSystem) {
    CProgramFolder folder;
    folder.Write("quor.ini", "[ROOTS]\r\n");
    // The empty file is there to create the IMAGES folder that the saves below write into.
    folder.Write("IMAGES/keep.txt", "");
    ASSERT_EQ(folder.Start(), nullptr);
    TImg* img = ZykCreateImg(3, 2, 3, nullptr);
    ASSERT_NE(img, nullptr);
    // x + 3 * y numbers the pixels 0 to 5, so all six differ and a swapped row or column would
    // show after loading.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            ZykPutPixel(img, std::int16_t(x), std::int16_t(y), DWORD(0x0421 * (x + 3 * y)));
    ASSERT_EQ(ZykSaveImg(img, "IMAGES\\saved.bmp"), nullptr);
    TImg* back = ZykLoadImg("IMAGES\\saved.bmp");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ZykImgWidth(back), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ZykGetPixel(back, std::int16_t(x), std::int16_t(y)),
                      std::int32_t(0x0421 * (x + 3 * y)));
    void* bitmap = ZykLoadBitmap("IMAGES\\saved.bmp");
    ASSERT_NE(bitmap, nullptr);
    // A bitmap handle gives its height as positive, where a top-down image record gives it
    // negated.
    EXPECT_EQ(ZykBitmapHeight(bitmap), 2);
    EXPECT_EQ(ZykSaveBitmap(bitmap, "IMAGES\\again.bmp"), nullptr);
    ZykDestroyBitmap(bitmap);
    EXPECT_EQ(ZykLoadImg("IMAGES\\missing.bmp"), nullptr);
    ZykDestroyImg(back);
    ZykDestroyImg(img);
}

} // namespace

/*
 * Exercises CBitmap: creation and its limits, pixel access in several depths, row order,
 * conversion to 5-6-5 and copying. Pixels are written and read by coordinates, and where the
 * layout in memory matters the raw block is looked at through a CHandleLock. A bitmap has to be
 * created before it holds pixels; until then reads give -1. The tests share no state, as each
 * makes its own bitmaps.
 */
#include "engine/graphics/Bitmap.h"

#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"

#include <gtest/gtest.h>

namespace {

TEST(BitmapTest, ClassIdentityAndEmptyState) {
    CBitmap bmp;
    EXPECT_EQ(bmp.GetClassID(), CLASSID_CBitmap);
    EXPECT_EQ(bmp.IsA(CLASSID_CObject), &bmp);
    EXPECT_EQ(bmp.IsA(CLASSID_CPalette), nullptr);
    EXPECT_EQ(bmp.GetBitsHandle(), 0u);
    EXPECT_EQ(bmp.GetPixel(0, 0), -1);
    EXPECT_EQ(bmp.PixelAddress(0, 0), nullptr);
}

TEST(BitmapTest, StrideAndSizeByKind) {
    // Rows are padded to a multiple of 4 bytes: three 24-bit pixels take 9 bytes and get 12, three
    // 16-bit ones take 6 and get 8. Direction -1 makes the stride negative. The 6 passed to Create
    // is added to the size, so the first case has 6 + 5 * 4 = 26 bytes.
    struct Case {
        int width, kind, direction, stride, bpp;
    } cases[] = {
        {3, PIXEL_KIND_8, 1, 4, 8},      {3, PIXEL_KIND_24, 1, 12, 24}, {3, PIXEL_KIND_555, 1, 8, 16},
        {3, PIXEL_KIND_565, -1, -8, 16}, {3, PIXEL_KIND_32, 1, 12, 32}, {4, PIXEL_KIND_8, -1, -4, 8},
    };
    for (const Case& c : cases) {
        CBitmap bmp;
        ASSERT_EQ(bmp.Create(c.width, 5, c.kind, nullptr, c.direction, 6), nullptr);
        EXPECT_EQ(bmp.GetStride(), c.stride) << c.kind;
        EXPECT_EQ(bmp.GetBitsPerPixel(), c.bpp);
        EXPECT_EQ(bmp.GetSize(), 6 + 5 * std::abs(c.stride));
        EXPECT_NE(bmp.GetBitsHandle(), 0u);
    }
}

TEST(BitmapTest, CreateRefusesBadKindsAndSizesAndKeepsThePalette) {
    CBitmap bmp;
    // Create takes the palette over even when it refuses the kind, so each pass hands in a new
    // one.
    for (int kind : {0, 2, 7, -1}) {
        EXPECT_EQ(bmp.Create(4, 4, kind, new CPalette, 1, 0), ERR_GRAPHICS_BMPBADTYPE);
        EXPECT_EQ(bmp.GetBitsHandle(), 0u);
        EXPECT_NE(bmp.GetPalette(), nullptr); // owned, freed by the next Create
    }
    // A 32-bit row of 8192 pixels needs 32768 bytes: its stride does not fit.
    EXPECT_EQ(bmp.Create(8192, 1, PIXEL_KIND_32, nullptr, 1, 0), ERR_BADPARAMS);
    EXPECT_EQ(bmp.GetBitsHandle(), 0u);
    EXPECT_EQ(bmp.Create(8191, 1, PIXEL_KIND_32, nullptr, 1, 0), nullptr);
    // 8191 * 4 = 32764 is the last multiple of 4 within a signed 16-bit range.
    EXPECT_EQ(bmp.GetStride(), 32764);
    EXPECT_EQ(bmp.Create(-1, 1, PIXEL_KIND_8, nullptr, 1, 0), ERR_BADPARAMS);
    EXPECT_EQ(bmp.Create(1, 40000, PIXEL_KIND_8, nullptr, 1, 0), ERR_BADPARAMS);
}

TEST(BitmapTest, PixelsInEveryDepthAndRowOrder) {
    for (int direction : {1, -1}) {
        for (int kind : {PIXEL_KIND_8, PIXEL_KIND_555, PIXEL_KIND_24, PIXEL_KIND_32}) {
            CBitmap bmp;
            ASSERT_EQ(bmp.Create(5, 3, kind, nullptr, direction, 0), nullptr);
            // The part of a value that survives storage. At (1, 0) the value is 0x12345779, which
            // reads back as 0x79 in 8 bits and 0x345779 in 24.
            DWORD mask = kind == PIXEL_KIND_8     ? 0xFF
                         : kind == PIXEL_KIND_555 ? 0xFFFF
                         : kind == PIXEL_KIND_24  ? 0xFFFFFF
                                                  : 0x7FFFFFFF;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    bmp.PutPixel(x, y, DWORD(0x12345678 + x * 0x101 + y * 0x10001));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(bmp.GetPixel(x, y),
                              std::int32_t((0x12345678 + x * 0x101 + y * 0x10001) & mask));
            EXPECT_EQ(bmp.GetPixel(5, 0), -1);
            EXPECT_EQ(bmp.GetPixel(0, 3), -1);
            EXPECT_EQ(bmp.GetPixel(-1, 0), -1);
            bmp.PutPixel(-1, 0, 0); // ignored
        }
    }
}

TEST(BitmapTest, NegativeStrideKeepsRowZeroLast) {
    CBitmap bmp;
    ASSERT_EQ(bmp.Create(4, 3, PIXEL_KIND_8, nullptr, -1, 0), nullptr);
    bmp.PutPixel(0, 0, 0xAA);
    CHandleLock lock(bmp.GetBitsHandle());
    // Each row takes 4 bytes and row 0 is stored last of three, at offset 8. Row 2 is at the start
    // of the block.
    EXPECT_EQ(lock.Get()[2 * 4], 0xAA);
    EXPECT_EQ(bmp.PixelAddress(1, 0), lock.Get() + 2 * 4 + 1);
    EXPECT_EQ(bmp.PixelAddress(1, 2), lock.Get() + 1);
}

TEST(BitmapTest, SetDirectionFlipsRowsOnce) {
    // An odd height has a middle row with no partner to swap with; an even one has none.
    for (int height : {4, 5}) {
        CBitmap bmp;
        ASSERT_EQ(bmp.Create(2, height, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
        for (int y = 0; y < height; ++y)
            bmp.PutPixel(0, y, DWORD(y + 1));
        std::vector<BYTE> before(std::size_t(bmp.GetSize()));
        {
            // The lock ends with this block, before SetDirection moves the rows.
            CHandleLock lock(bmp.GetBitsHandle());
            std::copy(lock.Get(), lock.Get() + bmp.GetSize(), before.begin());
        }
        bmp.SetDirection(-1);
        bmp.SetDirection(-1); // already agrees: nothing
        bmp.SetDirection(0);
        EXPECT_EQ(bmp.GetStride(), -4);
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(bmp.GetPixel(0, y), y + 1); // the picture is the same
        CHandleLock lock(bmp.GetBitsHandle());
        // Stored rows are mirrored: with height 4, row 0 of the block now holds what was row 3.
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(lock.Get()[y * 4], before[std::size_t(height - 1 - y) * 4]);
        if (height % 2) {
            EXPECT_EQ(lock.Get()[(height / 2) * 4], height / 2 + 1);
        }
    }
}

TEST(BitmapTest, Convert555To565) {
    CBitmap bmp;
    ASSERT_EQ(bmp.Create(2, 1, PIXEL_KIND_555, nullptr, 1, 0), nullptr);
    bmp.PutPixel(0, 0, 0x7FFF);
    bmp.PutPixel(1, 0, 0x001F);
    ASSERT_EQ(bmp.Convert555To565(), nullptr);
    EXPECT_EQ(bmp.GetKind(), PIXEL_KIND_565);
    // Red 31 and blue 31 stay, while green 31 becomes 62 in its six-bit field: 0xF800 + 0x07C0 +
    // 0x001F = 0xFFDF. The new lowest green bit is 0.
    EXPECT_EQ(bmp.GetPixel(0, 0), 0xFFDF);
    EXPECT_EQ(bmp.GetPixel(1, 0), 0x001F);
    EXPECT_EQ(bmp.Convert555To565(), ERR_GRAPHICS_BMPBADTYPE);
    CBitmap empty;
    EXPECT_EQ(empty.Convert555To565(), ERR_GRAPHICS_BMPBADTYPE);
}

TEST(BitmapTest, CopyConstructorCopiesPixelsPaletteAndOrder) {
    CBitmap bmp;
    CPalette* pal = new CPalette;
    ASSERT_EQ(pal->SetSize(2), nullptr);
    DWORD red = 0xFF0000;
    pal->SetEntry(1, &red);
    ASSERT_EQ(bmp.Create(3, 2, PIXEL_KIND_8, pal, -1, 3), nullptr);
    for (int i = 0; i < 6; ++i)
        bmp.PutPixel(i % 3, i / 3, DWORD(i));
    CBitmap copy(bmp);
    EXPECT_EQ(copy.GetStride(), -4);
    EXPECT_EQ(copy.GetSize(), bmp.GetSize());
    ASSERT_NE(copy.GetPalette(), nullptr);
    // The copy has a palette object of its own, since each bitmap frees the one it owns.
    EXPECT_NE(copy.GetPalette(), bmp.GetPalette());
    DWORD entry = 0;
    EXPECT_EQ(copy.GetPalette()->GetEntry(1, &entry), nullptr);
    EXPECT_EQ(entry, red);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy.GetPixel(i % 3, i / 3), i);
}

} // namespace

/*
 * Checks a cursor built from a bitmap, a packed hot spot and a transparent value, and its
 * conversion into a pair of one-bit masks. Images are written as rows of text, so the mask test
 * can compare each mask bit with the character it came from. The bitmaps are allocated by the
 * helper and deleted by the tests, after the last call that uses the cursor.
 */
#include "game/platform/display/Cursor.h"

#include "engine/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An 8-bit image whose rows are given as text: '.' is value 9 (the
// transparent value of these tests), '0' value 0, '5' value 5.
CBitmap* Image(const std::vector<const char*>& rows, int kind = PIXEL_KIND_8) {
    auto* image = new CBitmap();
    const int width = int(std::string(rows[0]).size());
    // The first row sets the width, so the other rows must be at least as long. A null result from
    // Create means success.
    EXPECT_EQ(image->Create(width, int(rows.size()), kind, nullptr, -1, 0), nullptr);
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < width; ++x)
            image->PutPixel(x, y, rows[std::size_t(y)][x] == '.' ? 9 : DWORD(rows[std::size_t(y)][x] - '0'));
    return image;
}

bool Bit(const std::vector<BYTE>& mask, int size, int x, int y) {
    // Rows are whole bytes and the leftmost pixel is the top bit: with size 9 a row takes 2 bytes,
    // and x = 8 is bit 7 of the second.
    return (mask[std::size_t(y) * std::size_t((size + 7) / 8) + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
}

} // namespace

TEST(CursorTest, HoldsItsImageHotSpotAndTransparentValue) {
    CBitmap* image = Image({"5."});
    // The low word is x (3) and the high word is y, both signed: 0xFFFE reads as -2.
    CCursor cursor(image, 0xFFFE0003u, 9);
    EXPECT_EQ(cursor.GetImage(), image);
    EXPECT_EQ(cursor.GetHotX(), 3);
    EXPECT_EQ(cursor.GetHotY(), -2);
    EXPECT_EQ(cursor.GetTransparent(), 9u);
    EXPECT_EQ(cursor.GetClassID(), CLASSID_CCursor);
    EXPECT_EQ(cursor.IsA(CLASSID_CCursor), &cursor);
    EXPECT_EQ(cursor.IsA(CLASSID_CObject), &cursor);
    EXPECT_EQ(cursor.IsA(CLASSID_CBitmap), nullptr);
    delete image;
}

TEST(CursorTest, MasksLetTheTransparentValueThroughAndShowZeroBlackAndTheRestWhite) {
    // 10 pixels wide so that a row spans two mask bytes; a size of 9 cuts the
    // image's last column and its last row.
    CBitmap* image = Image({"0.5.......", "..........", "5555555550", "........05", "0000000000",
                            "..........", "..........", "..........", "..........", "5555555555"});
    CCursor cursor(image, 0, 9);
    const int size = 9;
    // The filler has both set and clear bits, so bits that are never written show up as
    // mismatches.
    std::vector<BYTE> andMask(2 * 9, 0x33);
    std::vector<BYTE> xorMask(2 * 9, 0x33);
    ASSERT_TRUE(BuildCursorMasks(&cursor, size, andMask.data(), xorMask.data()));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < 16; ++x) {
            static const char* rows[] = {"0.5.......", "..........", "5555555550", "........05",
                                         "0000000000", "..........", "..........", "..........",
                                         "..........", "5555555555"};
            // Columns 9 to 15 are padding within the row's second byte and must come out
            // transparent.
            const char value = x < size && y < size ? rows[y][x] : '.';
            const bool opaque = value != '.';
            // AND 1 with XOR 0 keeps the screen, AND 0 with XOR 0 gives black, and AND 0 with XOR
            // 1 gives white.
            EXPECT_EQ(Bit(andMask, size, x, y), !opaque) << x << "," << y;
            EXPECT_EQ(Bit(xorMask, size, x, y), opaque && value != '0') << x << "," << y;
        }
    delete image;
}

TEST(CursorTest, OnlyAnEightBitImageMakesMasks) {
    CBitmap* image = Image({"55", "55"}, PIXEL_KIND_565);
    CCursor wide(image, 0, 9);
    std::vector<BYTE> andMask(4 * 32, 0x5A);
    std::vector<BYTE> xorMask(4 * 32, 0x5A);
    EXPECT_FALSE(BuildCursorMasks(&wide, 32, andMask.data(), xorMask.data()));
    EXPECT_EQ(andMask[0], 0x5A); // left alone
    CCursor none(nullptr, 0, 0);
    EXPECT_FALSE(BuildCursorMasks(&none, 32, andMask.data(), xorMask.data()));
    EXPECT_FALSE(BuildCursorMasks(nullptr, 32, andMask.data(), xorMask.data()));
    delete image;
}

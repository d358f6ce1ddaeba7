/*
 * Renders fonts in memory and checks them first as pixels, then as the bytes of a font file. The
 * tests share one picture of the layout: all cells stand on top of each other in a single bitmap,
 * the cell table turns a character code into a cell number, and a pixel is found at (cell * height
 * + y) * bitmapWidth + x. The meaning of a pixel depends on the mode: in a plain font 0 is ink and
 * 1 is background, while in an anti-aliased font 0 is background and higher values are ink.
 */
#include "tools/font/FontWriter.h"

#include "engine/core/ByteOrder.h"
#include "tools/font/StrokeGlyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Draws one cell as text, with '#' for the value 0, so it suits plain fonts only. The width must
// not exceed the bitmap's, or a row would run on into the next one.
std::vector<std::string> CellRows(const TFontImage& image, char c, int width) {
    std::vector<std::string> rows;
    // A plain char may be signed, so it is made unsigned before it serves as an index.
    const int cell = image.cells[std::uint8_t(c)];
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += image.pixels[std::size_t(cell * image.height + y) * std::size_t(image.bitmapWidth) +
                                std::size_t(x)] == 0
                       ? '#'
                       : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(FontWriterTest, ThePlainSmallFontIsCrispFiveBySevenCapitals) {
    const TFontImage image = RenderFont({"small", false, 1.0, 1.0, 0, 0});
    EXPECT_EQ(image.height, 10);
    EXPECT_EQ(image.widths['H'], 6);
    EXPECT_EQ(image.widths['i'], 3);
    EXPECT_EQ(image.widths[' '], 4);
    // The capital fills rows 1 to 7 of the ten, and its sixth column is the gap to the next
    // letter. The rows below leave room for tails such as that of the 'g', which reaches row 9.
    const std::vector<std::string> h = {"......", "#...#.", "#...#.", "#...#.", "#####.",
                                        "#...#.", "#...#.", "#...#.", "......", "......"};
    EXPECT_EQ(CellRows(image, 'H', 6), h);
    const std::vector<std::string> g = {".....", ".....", ".....", ".####", "#...#",
                                        "#...#", ".####", "....#", "....#", ".###."};
    EXPECT_EQ(CellRows(image, 'g', 5), g);
}

// The view's hint line draws the interface font with a shadow one pixel down
// and right: there an 'i' must not read as an 'l'. Their inked pixels with
// the shadow's differ, and the 'i' shows a flag left of its stem where the
// 'l' has none.
TEST(FontWriterTest, AnIDoesNotReadAsAnLInTheShadowedInterfaceFont) {
    const TFontImage image = RenderFont({"Quor interface 10", true, 1.25, 1.2, 1, 0});
    // Positions outside the cell count as empty. The shadow needs this, since at column 0 or row 0
    // it asks for column or row -1.
    auto inked = [&](char c, int x, int y) {
        if (x < 0 || y < 0 || x >= image.bitmapWidth || y >= image.height)
            return false;
        const int cell = image.cells[std::uint8_t(c)];
        return image.pixels[std::size_t(cell * image.height + y) * std::size_t(image.bitmapWidth) +
                            std::size_t(x)] != 0;
    };
    // A pixel is covered if the glyph has ink there or one pixel up and to the left, whose shadow
    // falls on it.
    auto shown = [&](char c, int x, int y) { return inked(c, x, y) || inked(c, x - 1, y - 1); };
    // One more column than the wider letter, because the shadow reaches one pixel further right.
    const int width = std::max(image.widths['i'], image.widths['l']) + 1;
    int differing = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < width; ++x)
            differing += shown('i', x, y) != shown('l', x, y) ? 1 : 0;
    EXPECT_GE(differing, 4);
    // The widest inked row of each: the 'i' is wider where its flag is.
    auto widestRow = [&](char c) {
        int most = 0;
        for (int y = 0; y < image.height; ++y) {
            int n = 0;
            for (int x = 0; x < width; ++x)
                n += inked(c, x, y) ? 1 : 0;
            most = std::max(most, n);
        }
        return most;
    };
    // This compares the ink alone, without the shadow, so the flag itself has to make the
    // difference.
    EXPECT_GT(widestRow('i'), widestRow('l'));
}

TEST(FontWriterTest, EveryPrintableCharacterHasAGlyphAndNothingElseDoes) {
    for (bool aa : {false, true}) {
        const TFontImage image = RenderFont({"f", aa, 1.7, 2.2, aa ? 1 : 0, 0});
        // Codes 32 to 126 make 95 cells: the blank one for the space and 94 glyphs.
        EXPECT_EQ(image.cellCount, 95);
        EXPECT_EQ(image.cells[' '], 0);
        for (int c = 0; c < 256; ++c) {
            const bool printable = c > 32 && c < 127;
            if (printable) {
                EXPECT_LT(image.cells[c], image.cellCount) << c;
                EXPECT_GT(image.widths[c], image.overlap) << c;
                EXPECT_LE(image.widths[c], image.bitmapWidth) << c;
            } else if (c != ' ') {
                // A cell number equal to the count, one past the last cell, marks a character
                // without a glyph.
                EXPECT_EQ(image.cells[c], image.cellCount) << c;
                // Stored widths include the overlap, so a character that takes no room is stored
                // as the overlap and not as 0.
                EXPECT_EQ(image.widths[c], image.overlap) << c; // measures 0
            }
        }
        // Cell 0 is blank: its pixel (0, 0) is the transparent value.
        const std::uint8_t blank = aa ? 0 : 1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.bitmapWidth; ++x)
                ASSERT_EQ(image.pixels[std::size_t(y * image.bitmapWidth + x)], blank);
        // Anti-aliased pixels have eight levels, 0 to 7, and plain ones just 0 and 1.
        for (std::uint8_t v : image.pixels)
            ASSERT_LE(v, aa ? 7 : 1);
    }
}

TEST(FontWriterTest, AntiAliasedGlyphsUseEveryLevelAndStayInsideTheirCells) {
    const TFontImage image = RenderFont({"f", true, 1.45, 1.9, 1, 0});
    // One flag for each level. The pixel value is the index, so this relies on the limit of 7 that
    // the test above checks.
    bool seen[8] = {};
    for (std::uint8_t v : image.pixels)
        seen[v] = true;
    for (int l = 0; l < 8; ++l)
        EXPECT_TRUE(seen[l]) << l;
    // No ink beyond a character's width.
    for (int c = 33; c < 127; ++c) {
        // Every cell is as wide as the bitmap, whatever the character's own width. The columns
        // from that width to the right edge must therefore stay at 0.
        const int cell = image.cells[c];
        for (int y = 0; y < image.height; ++y)
            for (int x = image.widths[c]; x < image.bitmapWidth; ++x)
                ASSERT_EQ(image.pixels[std::size_t(cell * image.height + y) * std::size_t(image.bitmapWidth) +
                                       std::size_t(x)],
                          0)
                    << char(c);
    }
}

TEST(FontWriterTest, TheFileIsTheHeaderFollowedByAnEightBitBitmap) {
    const TFontImage image = RenderFont({"Quor test", true, 1.25, 1.2, 1, 2});
    const std::vector<std::uint8_t> bytes = BuildFontFile(image);
    // The reader moves forward with each call, so the order and size of the reads are themselves
    // part of the check. A field added to the header shifts everything after it.
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.FixedString(32), "Quor test");
    EXPECT_EQ(r.I16(), image.height);
    r.Skip(6);
    EXPECT_EQ(r.I16(), 2);
    r.Skip(4);
    EXPECT_EQ(r.U16(), 1);
    EXPECT_EQ(r.I16(), image.cellCount);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(r.U8(), image.widths[c]);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(r.U8(), image.cells[c]);
    // The header adds up to 32 + 2 + 6 + 2 + 4 + 2 + 2 = 50 bytes, and the two tables of 256 bytes
    // bring it to 562.
    EXPECT_EQ(r.Pos(), 562u);
    EXPECT_EQ(r.U8(), 'B');
    EXPECT_EQ(r.U8(), 'M');
    const std::uint32_t fileSize = r.U32();
    // The bitmap counts its size from its own 'B', without the font header in front.
    EXPECT_EQ(fileSize, bytes.size() - 562);
    r.Skip(4);
    const std::uint32_t offset = r.U32();
    // The palette has eight entries of four bytes, one for each level, so the pixels start 86
    // bytes into the bitmap.
    EXPECT_EQ(offset, 14u + 40u + 8u * 4u);
    EXPECT_EQ(r.U32(), 40u);
    EXPECT_EQ(r.I32(), image.bitmapWidth);
    EXPECT_EQ(r.I32(), image.cellCount * image.height); // last row first
    EXPECT_EQ(r.U16(), 1);
    EXPECT_EQ(r.U16(), 8);
    EXPECT_EQ(r.U32(), 0u);
    // The last row of the file's first row of pixels is the bitmap's bottom row.
    const std::uint32_t stride = (std::uint32_t(image.bitmapWidth) + 3) & ~3u;
    EXPECT_EQ(bytes.size(), 562 + offset + stride * std::uint32_t(image.cellCount * image.height));
}

} // namespace

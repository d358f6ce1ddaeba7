/*
 * Turns a font definition written as rows of characters into the glyph bitmap and header that a
 * font is created from, and passes fonts through a memory file to get or load their bytes. Bitmap
 * and header are built separately and must agree: both count one cell more than there are glyphs,
 * and both put glyph i in cell i + 1.
 */
#include "tests/support/TestFont.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/MemFile.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Palette.h"

#include <algorithm>
#include <cstring>

TTestFontDef BlockFontDef() {
    TTestFontDef def;
    for (int c = 32; c < 127; ++c) {
        TTestGlyph glyph;
        glyph.code = BYTE(c);
        if (c == ' ') {
            glyph.rows = {"...."};
        } else {
            glyph.rows = {"......", "#####.", "#####.", "#####.", "#####.", "#####.", "#####.", "......"};
        }
        def.glyphs.push_back(glyph);
    }
    return def;
}

namespace {

int GlyphWidth(const TTestGlyph& g) {
    // A width of 0 counts as given; only a negative one falls back to the first row, whatever the
    // length of the others.
    if (g.width >= 0)
        return g.width;
    return g.rows.empty() ? 0 : int(g.rows[0].size());
}

BYTE PixelOf(char c, BYTE transparent) {
    if (c == '#')
        return 0;
    if (c >= '0' && c <= '9')
        return BYTE(c - '0');
    // Not only '.' but every other character ends up transparent.
    return transparent;
}

} // namespace

CBitmap* BuildTestGlyphBitmap(const TTestFontDef& def) {
    // Starting at 1 keeps the bitmap at least a pixel wide when there are no glyphs or all have
    // width 0.
    int width = 1;
    for (const TTestGlyph& g : def.glyphs)
        width = std::max(width, GlyphWidth(g));
    // The cells are stacked downwards with the blank one on top: the block font's 95 glyphs make
    // 96 cells, 768 rows at height 8.
    const int cells = int(def.glyphs.size()) + 1;
    CPalette* palette = new CPalette;
    std::vector<DWORD> entries = def.palette;
    if (entries.empty()) {
        // Entry 1, for example, is 16 | 239 << 8 | 15 << 16.
        for (DWORD i = 0; i < 16; ++i)
            entries.push_back((i * 16) | (255 - i * 16) << 8 | (i * 8 + 7) << 16);
    }
    palette->SetSize(DWORD(entries.size()));
    for (DWORD i = 0; i < entries.size(); ++i)
        palette->SetEntry(i, &entries[i]);
    CBitmap* bitmap = new CBitmap;
    bitmap->Create(width, cells * def.height, PIXEL_KIND_8, palette, -1, 0);
    // Filled first, so that cell 0 and missing or short glyph rows are transparent.
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < width; ++x)
            bitmap->PutPixel(x, y, def.transparent);
    for (std::size_t i = 0; i < def.glyphs.size(); ++i) {
        const TTestGlyph& g = def.glyphs[i];
        // Rows past the font's height are dropped, as they would run into the next glyph's cell.
        for (std::size_t row = 0; row < g.rows.size() && int(row) < def.height; ++row)
            for (std::size_t col = 0; col < g.rows[row].size(); ++col)
                bitmap->PutPixel(int(col), int(i + 1) * def.height + int(row),
                                 PixelOf(g.rows[row][col], def.transparent));
    }
    return bitmap;
}

void BuildTestFontHeader(const TTestFontDef& def, BYTE header[FONT_HEADER_SIZE]) {
    std::memset(header, 0, FONT_HEADER_SIZE);
    // A name shorter than 32 bytes stays padded with the zeros set above; a longer one is cut.
    std::memcpy(header, def.name.data(), std::min<std::size_t>(def.name.size(), 32));
    const int cells = int(def.glyphs.size()) + 1;
    StoreLE16(header + FONTHDR_HEIGHT, std::uint16_t(def.height));
    StoreLE16(header + FONTHDR_LINEGAP, std::uint16_t(def.lineGap));
    StoreLE16(header + FONTHDR_OVERLAP, std::uint16_t(def.overlap));
    StoreLE16(header + FONTHDR_CELLCOUNT, std::uint16_t(cells));
    // Defaults go in first, then otherWidths, then the glyphs, so a code named in several places
    // keeps the last: a glyph's width beats one from otherWidths.
    for (int c = 0; c < 256; ++c) {
        header[FONTHDR_WIDTHS + c] = BYTE(def.overlap);
        header[FONTHDR_CELLS + c] = BYTE(std::min(cells, 255));
    }
    for (const auto& [code, width] : def.otherWidths)
        header[FONTHDR_WIDTHS + code] = BYTE(width);
    for (std::size_t i = 0; i < def.glyphs.size(); ++i) {
        header[FONTHDR_WIDTHS + def.glyphs[i].code] = BYTE(GlyphWidth(def.glyphs[i]));
        header[FONTHDR_CELLS + def.glyphs[i].code] = BYTE(i + 1);
    }
}

std::vector<std::uint8_t> SaveTestFont(CBMPFont& font) {
    CMemFile file(0, 0, MEMFILE_NOMAXSIZE, 4096, true);
    std::vector<std::uint8_t> bytes;
    // Save answers null on success; on an error the result is an empty vector.
    if (font.Save(&file) != nullptr)
        return bytes;
    bytes.resize(file.GetSize());
    // Back to the start, or the read would begin where saving stopped.
    file.Seek(0, FILESEEK_BEGIN);
    DWORD done = 0;
    file.Read(bytes.data(), DWORD(bytes.size()), &done);
    bytes.resize(done);
    return bytes;
}

TError LoadTestFont(CBMPFont& font, const std::vector<std::uint8_t>& bytes) {
    CMemFile file(0, 0, MEMFILE_NOMAXSIZE, 4096, true);
    DWORD done = 0;
    // With no bytes the font still loads, from an empty file, and the caller gets that error.
    if (!bytes.empty())
        file.Write(bytes.data(), DWORD(bytes.size()), &done);
    file.Seek(0, FILESEEK_BEGIN);
    return font.Load(&file);
}

#include "tests/support/TestFont.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/MemFile.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Palette.h"

#include <algorithm>
#include <cstring>

TTestFontSpec BlockFontSpec() {
    TTestFontSpec spec;
    for (int c = 32; c < 127; ++c) {
        TTestGlyph glyph;
        glyph.code = BYTE(c);
        if (c == ' ') {
            glyph.rows = {"...."};
        } else {
            glyph.rows = {"......", "#####.", "#####.", "#####.", "#####.", "#####.", "#####.", "......"};
        }
        spec.glyphs.push_back(glyph);
    }
    return spec;
}

namespace {

int GlyphWidth(const TTestGlyph& g) {
    if (g.width >= 0)
        return g.width;
    return g.rows.empty() ? 0 : int(g.rows[0].size());
}

BYTE PixelOf(char c, BYTE transparent) {
    if (c == '#')
        return 0;
    if (c >= '0' && c <= '9')
        return BYTE(c - '0');
    return transparent;
}

} // namespace

CBitmap* BuildTestGlyphBitmap(const TTestFontSpec& spec) {
    int width = 1;
    for (const TTestGlyph& g : spec.glyphs)
        width = std::max(width, GlyphWidth(g));
    const int cells = int(spec.glyphs.size()) + 1;
    CPalette* palette = new CPalette;
    std::vector<DWORD> entries = spec.palette;
    if (entries.empty()) {
        for (DWORD i = 0; i < 16; ++i)
            entries.push_back((i * 16) | (255 - i * 16) << 8 | (i * 8 + 7) << 16);
    }
    palette->SetSize(DWORD(entries.size()));
    for (DWORD i = 0; i < entries.size(); ++i)
        palette->SetEntry(i, &entries[i]);
    CBitmap* bitmap = new CBitmap;
    bitmap->Create(width, cells * spec.height, PIXEL_KIND_8, palette, -1, 0);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < width; ++x)
            bitmap->PutPixel(x, y, spec.transparent);
    for (std::size_t i = 0; i < spec.glyphs.size(); ++i) {
        const TTestGlyph& g = spec.glyphs[i];
        for (std::size_t row = 0; row < g.rows.size() && int(row) < spec.height; ++row)
            for (std::size_t col = 0; col < g.rows[row].size(); ++col)
                bitmap->PutPixel(int(col), int(i + 1) * spec.height + int(row),
                                 PixelOf(g.rows[row][col], spec.transparent));
    }
    return bitmap;
}

void BuildTestFontHeader(const TTestFontSpec& spec, BYTE header[FONT_HEADER_SIZE]) {
    std::memset(header, 0, FONT_HEADER_SIZE);
    std::memcpy(header, spec.name.data(), std::min<std::size_t>(spec.name.size(), 32));
    const int cells = int(spec.glyphs.size()) + 1;
    StoreLE16(header + FONTHDR_HEIGHT, std::uint16_t(spec.height));
    StoreLE16(header + FONTHDR_LINEGAP, std::uint16_t(spec.lineGap));
    StoreLE16(header + FONTHDR_OVERLAP, std::uint16_t(spec.overlap));
    StoreLE16(header + FONTHDR_CELLCOUNT, std::uint16_t(cells));
    for (int c = 0; c < 256; ++c) {
        header[FONTHDR_WIDTHS + c] = BYTE(spec.overlap);
        header[FONTHDR_CELLS + c] = BYTE(std::min(cells, 255));
    }
    for (const auto& [code, width] : spec.otherWidths)
        header[FONTHDR_WIDTHS + code] = BYTE(width);
    for (std::size_t i = 0; i < spec.glyphs.size(); ++i) {
        header[FONTHDR_WIDTHS + spec.glyphs[i].code] = BYTE(GlyphWidth(spec.glyphs[i]));
        header[FONTHDR_CELLS + spec.glyphs[i].code] = BYTE(i + 1);
    }
}

std::vector<std::uint8_t> SaveTestFont(CBMPFont& font) {
    CMemFile file(0, 0, MEMFILE_NOMAXSIZE, 4096, true);
    std::vector<std::uint8_t> bytes;
    if (font.Save(&file) != nullptr)
        return bytes;
    bytes.resize(file.GetSize());
    file.Seek(0, FILESEEK_BEGIN);
    DWORD done = 0;
    file.Read(bytes.data(), DWORD(bytes.size()), &done);
    bytes.resize(done);
    return bytes;
}

TError LoadTestFont(CBMPFont& font, const std::vector<std::uint8_t>& bytes) {
    CMemFile file(0, 0, MEMFILE_NOMAXSIZE, 4096, true);
    DWORD done = 0;
    if (!bytes.empty())
        file.Write(bytes.data(), DWORD(bytes.size()), &done);
    file.Seek(0, FILESEEK_BEGIN);
    return font.Load(&file);
}

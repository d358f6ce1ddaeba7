// Fonts made in code for tests.
//
//     CBMPFont* font = MakeTestFont<CBMPFont>(BlockFontSpec());
//     CAAFont* aa = MakeTestFont<CAAFont>(spec);
//
// A glyph is given as rows of characters: '.' is the transparent value of the
// spec, '0' to '9' that pixel value, '#' the value 0. Cell 0 of the glyph
// bitmap is left blank (so that its pixel (0, 0), the transparent value, is
// the spec's), and the glyphs follow in the order given. Characters without a
// glyph get the cell count as cell (no glyph) and the width the spec gives
// them (the overlap by default, so that they measure 0).
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "game/platform/windows/Font.h"

#include <cstdint>
#include <string>
#include <vector>

class CBitmap;

struct TTestGlyph {
    BYTE code;
    std::vector<std::string> rows; // up to the font's height; missing rows are transparent
    int width = -1;                // -1: the length of the first row
};

struct TTestFontSpec {
    int height = 8;
    int overlap = 0;
    int lineGap = 0;
    BYTE transparent = 1;
    std::vector<TTestGlyph> glyphs;
    // Widths of characters without a glyph (code, width).
    std::vector<std::pair<BYTE, int>> otherWidths;
    // Palette entries of the glyph bitmap (blue | green << 8 | red << 16);
    // empty: 16 distinct colours.
    std::vector<DWORD> palette;
    // Bytes 0 to 31 of the header, which the game does not read.
    std::string name = "test font";
};

// Every printable character (32 to 126) a glyph 6 pixels wide and 8 high:
// value 0 in columns 0-4 of rows 1-6, transparent (1) around; the space is
// 4 wide and blank. Overlap 0, line gap 0.
TTestFontSpec BlockFontSpec();

CBitmap* BuildTestGlyphBitmap(const TTestFontSpec& spec);
void BuildTestFontHeader(const TTestFontSpec& spec, BYTE header[FONT_HEADER_SIZE]);

template <typename TFont> TFont* MakeTestFont(const TTestFontSpec& spec) {
    BYTE header[FONT_HEADER_SIZE];
    BuildTestFontHeader(spec, header);
    TFont* font = new TFont;
    font->Create(BuildTestGlyphBitmap(spec), header);
    return font;
}

// The .fnt bytes of a font (through its Save), and a font loaded from bytes
// (through its Load); the load returns its error.
std::vector<std::uint8_t> SaveTestFont(CBMPFont& font);
TError LoadTestFont(CBMPFont& font, const std::vector<std::uint8_t>& bytes);

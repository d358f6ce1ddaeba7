// Fonts made in code for tests.
//
//     CBMPFont* font = MakeTestFont<CBMPFont>(BlockFontDef());
//     CAAFont* aa = MakeTestFont<CAAFont>(def);
//
// A glyph is given as rows of characters: '.' is the definition's
// transparent value, '0' to '9' that pixel value, '#' the value 0. Cell 0 of
// the glyph bitmap is left blank (so that its pixel (0, 0), the transparent
// value, is the definition's), and the glyphs follow in the order given.
// Characters without a glyph get the cell count as cell (no glyph) and the
// width the definition gives them (the overlap by default, so that they
// measure 0).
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

struct TTestFontDef {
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
TTestFontDef BlockFontDef();

CBitmap* BuildTestGlyphBitmap(const TTestFontDef& def);
void BuildTestFontHeader(const TTestFontDef& def, BYTE header[FONT_HEADER_SIZE]);

template <typename TFont> TFont* MakeTestFont(const TTestFontDef& def) {
    BYTE header[FONT_HEADER_SIZE];
    BuildTestFontHeader(def, header);
    TFont* font = new TFont;
    font->Create(BuildTestGlyphBitmap(def), header);
    return font;
}

// The .fnt bytes of a font (through its Save), and a font loaded from bytes
// (through its Load); the load returns its error.
std::vector<std::uint8_t> SaveTestFont(CBMPFont& font);
TError LoadTestFont(CBMPFont& font, const std::vector<std::uint8_t>& bytes);

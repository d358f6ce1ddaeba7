// Writer of the game's .fnt font files: renders the stroke glyphs of
// StrokeGlyphs.h at a size and weight into glyph cells, as a plain font
// (pixel value 0 is ink, 1 is transparent) or an anti-aliased one (pixel
// values are coverage levels 0 to 7), and writes the 562-byte header and the
// glyph bitmap (an 8-bit .bmp stream) after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFontStyle {
    std::string name; // kept in the header's first 32 bytes (not read by the game)
    bool antialiased = false;
    double scale = 1.0;  // pixels per grid unit
    double stroke = 1.0; // stroke width in pixels
    int overlap = 0;     // pixels by which each advance is reduced
    int lineGap = 0;     // extra pixels between lines of wrapped text
};

// A rendered font: the header's numbers and the glyph cells.
struct TFontImage {
    std::string name;
    int height = 0;
    int lineGap = 0;
    int overlap = 0;
    int cellCount = 0;
    std::uint8_t widths[256] = {};
    std::uint8_t cells[256] = {};
    int bitmapWidth = 0;
    std::vector<std::uint8_t> pixels;   // bitmapWidth x (cellCount x height), row by row
    std::vector<std::uint32_t> palette; // blue | green << 8 | red << 16
};

// Renders the printable ASCII characters; cell 0 is blank (its pixel (0, 0)
// gives the transparent value) and serves the space. Other character codes
// have no glyph and the overlap as width, so that they measure 0.
TFontImage RenderFont(const TFontStyle& style);

// The .fnt bytes of a rendered font.
std::vector<std::uint8_t> BuildFontFile(const TFontImage& image);

// Renders and writes a font to a host file; false on any failure.
bool WriteFontFile(const char* path, const TFontStyle& style);

// The glyph shapes of the starter fonts, drawn by us: every printable ASCII
// character as strokes on a small grid. Capitals and digits stand on rows 0
// to 6 (row 6 is the baseline), the lower-case letters' bodies on rows 2 to
// 6, descenders reach row 8; most glyphs are 5 columns wide (0 to 4).
#pragma once

#include <vector>

constexpr int kStrokeGridBaseline = 6;
constexpr int kStrokeGridRows = 9; // rows 0 to 8
// Advance of the space in grid units.
constexpr int kStrokeSpaceUnits = 3;

struct TStrokePoint {
    int x;
    int y;
};

// A polyline; a single point is a dot.
using TStroke = std::vector<TStrokePoint>;

struct TStrokeGlyph {
    char code;
    std::vector<TStroke> strokes; // empty for the space
    int columns;                  // grid columns the glyph spans (its widest x + 1)
};

// The glyphs of the characters 32 to 126, in code order.
const std::vector<TStrokeGlyph>& StrokeGlyphs();

// The master palette and the picture files of the content: 8-bit, 16-bit and
// 24-bit .bmp files and .rle sprite sheets, built byte by byte.
#pragma once

#include "tools/content/Canvas.h"

#include <cstdint>
#include <vector>

struct TContentRGB {
    std::uint8_t r, g, b;
};

// The 256 colours: seven shaded ramps (0-111), eight player bands of 16
// (112-239, each ending in the player's full colour), and the band that
// pictures paint player-coloured parts with (240-255).
const std::vector<TContentRGB>& ContentPalette();
// The RGB of a canvas pixel, with the player band shown as player `player`
// (1-8) and transparent pixels as `background`.
TContentRGB PixelRGB(std::int32_t index, int player, TContentRGB background);

// An 8-bit .bmp of the canvas with the master palette (transparent pixels
// become index 0).
std::vector<std::uint8_t> Bmp8(const CCanvas& canvas);
// A 24-bit .bmp of width x height pixels given row by row from the top.
std::vector<std::uint8_t> Bmp24(int width, int height, const std::vector<TContentRGB>& pixels);
// A 16-bit (5-5-5) .bmp of width x height pixels given row by row from the top.
std::vector<std::uint8_t> Bmp16(int width, int height, const std::vector<std::uint16_t>& pixels);
// The colour bars of the eight players, the map editor's player colours: a
// 16-bit .bmp of eight bands of equal height, player 1 at the top.
std::vector<std::uint8_t> ColourBarsBmp();
// The map editor's splash picture: a dusk sky over a meadow with the eight
// players' banners.
std::vector<std::uint8_t> SplashBmp();

// A sprite sheet: `columns` x `rows` frames of one size, frame (c, r) at
// frames[c * rows + r].
struct TSpriteSheet {
    int columns = 1;
    int rows = 1;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<CCanvas> frames;
};

// The .rle file of a sheet (8-bit kind with the master palette): frames are
// stacked vertically, column by column. Empty when the sheet is malformed.
std::vector<std::uint8_t> SheetRle(const TSpriteSheet& sheet);
// The sheet as one canvas: frame (c, r) at (c x width, r x height).
CCanvas SheetCanvas(const TSpriteSheet& sheet);

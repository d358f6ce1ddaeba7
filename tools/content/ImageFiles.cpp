/*
 * Turns canvases of palette indices and arrays of RGB or 5-5-5 pixels into the bytes of picture
 * files, returned in memory for the caller to store. One palette, built on first use, serves the
 * 8-bit bitmaps, the sprite sheets and the preview colours, so an index means the same colour in
 * each of them. The three bitmap writers share a header helper and then append their own rows,
 * bottom row first and padded to four bytes. Negative canvas values mean transparent: the sheet
 * writer passes them on, while the 8-bit bitmap has to flatten them to index 0.
 */
#include "tools/content/ImageFiles.h"

#include "engine/core/ByteOrder.h"
#include "tools/content/ContentTree.h"
#include "tools/rle/RleWriter.h"

#include <algorithm>

namespace {

const TContentRGB kRampBase[7] = {
    {128, 128, 128}, {140, 92, 48}, {64, 150, 56},   {52, 92, 176},
    {222, 192, 100}, {184, 44, 40}, {232, 172, 124},
};

const TContentRGB kPlayerColors[8] = {
    {224, 40, 40},  {40, 84, 228},  {40, 176, 64},  {236, 212, 40},
    {156, 64, 196}, {40, 204, 212}, {244, 132, 32}, {232, 232, 232},
};

// The player band of a picture as it stands without a kingdom's colour (a
// building in the map editor before its colour overlay, a unit of no
// player's kingdom): a neutral grey beside the eight colours.
const TContentRGB kPictureBand = {150, 150, 150};

// Integer blend that gives a at num = 0 and exactly b at num = den. The uint8_t channels arrive as
// int, so b - a may be negative; num must stay within 0 to den or the result can wrap in the cast.
std::uint8_t Mix(int a, int b, int num, int den) {
    return std::uint8_t(a + (b - a) * num / den);
}

TContentRGB Lerp(TContentRGB a, TContentRGB b, int num, int den) {
    return {Mix(a.r, b.r, num, den), Mix(a.g, b.g, num, den), Mix(a.b, b.b, num, den)};
}

std::vector<TContentRGB> MakePalette() {
    std::vector<TContentRGB> pal(256, TContentRGB{0, 0, 0});
    for (int ramp = 0; ramp < 7; ++ramp) {
        // Shade 8 is the base colour itself. For the grey base 128, dark is 21 and light is 223,
        // and the ramp stops at shade 15, seven eighths of the way to light, which is 211.
        const TContentRGB base = kRampBase[ramp];
        const TContentRGB dark = Lerp({0, 0, 0}, base, 1, 6);
        const TContentRGB light = Lerp(base, {255, 255, 255}, 3, 4);
        for (int s = 0; s < 16; ++s)
            pal[ramp * 16 + s] = s < 8 ? Lerp(dark, base, s, 8) : Lerp(base, light, s - 8, 8);
    }
    // Pure black and white stay reachable for outlines and highlights.
    pal[0] = {0, 0, 0};
    // These two entries replace the ends of the grey ramp, which would otherwise be 21 and 211, so
    // the step next to each end is larger than the others.
    pal[15] = {255, 255, 255};
    // Each band runs from a quarter of the colour at shade 0 to the full colour at shade 15, hence
    // the divisor 15 where the ramps use 8. The last player's band ends at 112 + 7 * 16 + 15 =
    // 239, just below the picture band.
    for (int player = 0; player < 8; ++player)
        for (int s = 0; s < 16; ++s)
            pal[112 + player * 16 + s] =
                Lerp(Lerp({0, 0, 0}, kPlayerColors[player], 1, 4), kPlayerColors[player], s, 15);
    for (int s = 0; s < 16; ++s)
        pal[240 + s] = Lerp(Lerp({0, 0, 0}, kPictureBand, 1, 4), kPictureBand, s, 15);
    return pal;
}

// Appends the 14-byte file header and the 40-byte info header, so b must be empty on entry. The
// caller must then append exactly paletteEntries * 4 palette bytes and imageBytes of rows, padding
// included, because both sizes are already written into the header.
void PutBmpHeader(std::vector<std::uint8_t>& b, int width, int height, int bits, std::uint32_t paletteEntries,
                  std::uint32_t imageBytes) {
    const std::uint32_t offset = 54 + paletteEntries * 4;
    ByteWriter out(b);
    out.Raw("BM", 2);
    out.U32(offset + imageBytes);
    out.U32(0);
    out.U32(offset);
    out.U32(40);
    out.U32(std::uint32_t(width));
    // A positive height declares the rows bottom-up, which is why the writers loop from the last
    // row to the first.
    out.U32(std::uint32_t(height));
    out.U16(1);
    out.U16(unsigned(bits));
    out.U32(0);
    out.U32(imageBytes);
    out.U32(2835);
    out.U32(2835);
    out.U32(paletteEntries);
    out.U32(0);
}

} // namespace

const std::vector<TContentRGB>& ContentPalette() {
    static const std::vector<TContentRGB> palette = MakePalette();
    return palette;
}

TContentRGB PixelRGB(std::int32_t index, int player, TContentRGB background) {
    if (index < 0 || index > 255)
        return background;
    // Keeps the shade and swaps the band: index 250 for player 3 becomes 112 + 32 + 10 = 154. A
    // player outside 1 to 8 leaves the neutral grey band showing.
    if (index >= 240 && player >= 1 && player <= 8)
        index = 112 + (player - 1) * 16 + (index - 240);
    return ContentPalette()[std::size_t(index)];
}

std::vector<std::uint8_t> Bmp8(const CCanvas& canvas) {
    const int w = canvas.Width(), h = canvas.Height();
    // Bitmap rows must fill whole 4-byte units: a width of 30 gives rows of 32 bytes, two of them
    // padding.
    const std::uint32_t rowBytes = (std::uint32_t(w) + 3) & ~3u;
    std::vector<std::uint8_t> b;
    ByteWriter out(b);
    PutBmpHeader(b, w, h, 8, 256, rowBytes * std::uint32_t(h));
    for (const TContentRGB& c : ContentPalette()) {
        out.U8(c.b);
        out.U8(c.g);
        out.U8(c.r);
        out.U8(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            out.U8(unsigned(std::max(canvas.At(x, y), 0)));
        for (std::uint32_t pad = std::uint32_t(w); pad < rowBytes; ++pad)
            out.U8(0);
    }
    return b;
}

std::vector<std::uint8_t> Bmp24(int width, int height, const std::vector<TContentRGB>& pixels) {
    const std::uint32_t rowBytes = (std::uint32_t(width) * 3 + 3) & ~3u;
    std::vector<std::uint8_t> b;
    ByteWriter out(b);
    PutBmpHeader(b, width, height, 24, 0, rowBytes * std::uint32_t(height));
    // The pixels come top row first and are read without a size check, so the vector must hold at
    // least width * height entries.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const TContentRGB& c = pixels[std::size_t(y) * width + x];
            out.U8(c.b);
            out.U8(c.g);
            out.U8(c.r);
        }
        for (std::uint32_t pad = std::uint32_t(width) * 3; pad < rowBytes; ++pad)
            out.U8(0);
    }
    return b;
}

// With 16 bits and no compression the format implies 5-5-5 pixels, so no colour masks are written.
std::vector<std::uint8_t> Bmp16(int width, int height, const std::vector<std::uint16_t>& pixels) {
    const std::uint32_t rowBytes = (std::uint32_t(width) * 2 + 3) & ~3u;
    std::vector<std::uint8_t> b;
    ByteWriter out(b);
    PutBmpHeader(b, width, height, 16, 0, rowBytes * std::uint32_t(height));
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            out.U16(pixels[std::size_t(y) * width + x]);
        for (std::uint32_t pad = std::uint32_t(width) * 2; pad < rowBytes; ++pad)
            out.U8(0);
    }
    return b;
}

std::vector<std::uint8_t> SheetRle(const TSpriteSheet& sheet) {
    // A frame count that differs from columns * rows yields an empty result, so callers can test
    // for emptiness.
    if (sheet.frames.size() != std::size_t(sheet.columns) * std::size_t(sheet.rows))
        return {};
    TRleWriterImage image;
    image.width = sheet.frameWidth;
    image.height = sheet.frameHeight * sheet.columns * sheet.rows;
    image.kind = 1;
    image.columns = sheet.columns;
    image.rows = sheet.rows;
    // Packs each colour as 0x00RRGGBB, so {224, 40, 40} becomes 0xE02828.
    for (const TContentRGB& c : ContentPalette())
        image.palette.push_back(std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16);
    image.pixels.assign(std::size_t(image.width) * std::size_t(image.height), -1);
    for (std::size_t f = 0; f < sheet.frames.size(); ++f) {
        const CCanvas& frame = sheet.frames[f];
        // The stacking order is simply the order of frames: in a sheet of 2 columns and 3 rows,
        // frame (1, 0) is number 3 and starts at 3 * frameHeight.
        const int top = int(f) * sheet.frameHeight;
        for (int y = 0; y < sheet.frameHeight; ++y)
            for (int x = 0; x < sheet.frameWidth; ++x)
                image.pixels[std::size_t(top + y) * image.width + x] = frame.At(x, y);
    }
    return BuildRleFile(image);
}

// Unlike the .rle writer, this accepts a sheet with too few frames and leaves the cells without
// one unpainted.
CCanvas SheetCanvas(const TSpriteSheet& sheet) {
    CCanvas all(sheet.frameWidth * sheet.columns, sheet.frameHeight * sheet.rows);
    for (int c = 0; c < sheet.columns; ++c)
        for (int r = 0; r < sheet.rows; ++r)
            if (std::size_t(c * sheet.rows + r) < sheet.frames.size())
                all.Blit(sheet.frames[std::size_t(c * sheet.rows + r)], c * sheet.frameWidth,
                         r * sheet.frameHeight);
    return all;
}

std::vector<std::uint8_t> ColourBarsBmp() {
    constexpr int kWidth = 16, kBand = 8;
    std::vector<std::uint16_t> pixels;
    for (const TContentRGB& c : kPlayerColors) {
        // Drops the low three bits of each channel and puts red on top: {224, 40, 40} becomes 28,
        // 5, 5, packed as 0x70A5.
        const std::uint16_t pixel = std::uint16_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
        pixels.insert(pixels.end(), kWidth * kBand, pixel);
    }
    return Bmp16(kWidth, kBand * 8, pixels);
}

std::vector<std::uint8_t> SplashBmp() {
    constexpr int kWidth = 320, kHeight = 160, kHorizon = 104;
    std::vector<TContentRGB> pixels(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            TContentRGB c = y < kHorizon
                                ? Lerp({40, 48, 112}, {236, 156, 96}, y, kHorizon)
                                : Lerp({72, 140, 56}, {36, 84, 32}, y - kHorizon, kHeight - kHorizon);
            // Eight banners on poles along the horizon.
            const int slot = x / (kWidth / 8), inSlot = x % (kWidth / 8);
            // Each slot is 40 pixels wide, so slot stays within 0 to 7. The pole is one pixel wide
            // and reaches 6 rows below the horizon; the cloth covers the 15 pixels to its right.
            if (inSlot == 18 && y >= 48 && y < kHorizon + 6)
                c = {60, 44, 28};
            else if (inSlot > 18 && inSlot < 34 && y >= 48 && y < 66)
                c = kPlayerColors[slot];
            pixels[std::size_t(y) * kWidth + x] = c;
        }
    }
    return Bmp24(kWidth, kHeight, pixels);
}

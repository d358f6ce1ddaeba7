/*
 * Draws stroke glyphs into a bitmap and packs it, with the per-character tables, into a font file.
 * RenderFont stacks cells of equal height in one column: Segments places a glyph's strokes in its
 * cell, and Covered decides by distance which points are ink. BuildFontFile then serialises the
 * finished TFontImage without drawing anything, so image sizes, tables and palette must already
 * agree. WriteFontFile runs both steps and stores the bytes.
 */
#include "tools/font/FontWriter.h"

#include "engine/core/ByteOrder.h"
#include "tools/font/StrokeGlyphs.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

constexpr int kHeaderSize = 562;
// Shifts the glyph down one row: the ink of a point at v = 0 starts at y = 1.
constexpr int kTopPad = 1;
// Anti-aliased coverage is sampled on an 8 x 8 grid inside each pixel.
constexpr int kSamples = 8;

struct TSegment {
    double x0, y0, x1, y1;
};

// Projects the point on the line and clamps t to the segment, which gives strokes round ends. From
// (0,0)-(4,0) to the point (6,0), t is 1.5, clamped to 1, and the result is 4. A segment of no
// length uses t = 0, so a dot becomes a disc.
double DistanceSquared(const TSegment& s, double px, double py) {
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = s.x0 + t * dx - px;
    const double ey = s.y0 + t * dy - py;
    return ex * ex + ey * ey;
}

bool Covered(const std::vector<TSegment>& segments, double px, double py, double radius) {
    // The small margin keeps points exactly on the rim covered despite rounding.
    const double r2 = radius * radius + 1e-9;
    for (const TSegment& s : segments)
        if (DistanceSquared(s, px, py) <= r2)
            return true;
    return false;
}

// The glyph's strokes in pixel coordinates of its cell: a grid point (u, v)
// lies at (stroke / 2 + u * scale, top pad + stroke / 2 + v * scale).
std::vector<TSegment> Segments(const TStrokeGlyph& glyph, const TFontStyle& style) {
    std::vector<TSegment> out;
    const double origin = style.stroke / 2;
    auto at = [&](const TStrokePoint& p, double* x, double* y) {
        *x = origin + p.x * style.scale;
        *y = kTopPad + origin + p.y * style.scale;
    };
    for (const TStroke& stroke : glyph.strokes) {
        // A single point is a dot: a segment of no length.
        const std::size_t last = stroke.size() > 1 ? stroke.size() - 1 : 1;
        for (std::size_t i = 0; i < last; ++i) {
            TSegment s;
            at(stroke[i], &s.x0, &s.y0);
            at(stroke[std::min(i + 1, stroke.size() - 1)], &s.x1, &s.y1);
            out.push_back(s);
        }
    }
    return out;
}

} // namespace

TFontImage RenderFont(const TFontStyle& style) {
    TFontImage image;
    image.name = style.name;
    image.lineGap = style.lineGap;
    image.overlap = style.overlap;
    // The grid rows span one step fewer than their number; the stroke adds half its width above
    // and below.
    image.height = int(std::ceil(kTopPad + (kStrokeGridRows - 1) * style.scale + style.stroke));
    const std::vector<TStrokeGlyph>& glyphs = StrokeGlyphs();

    // Cell 0 is blank and serves the space; every other glyph gets a cell.
    image.cellCount = 1;
    for (const TStrokeGlyph& g : glyphs)
        if (g.code != ' ')
            ++image.cellCount;
    // Characters without a glyph keep these values: no advance beyond the overlap, and a cell
    // index one past the last cell, which is why the cells are counted first.
    for (int c = 0; c < 256; ++c) {
        image.widths[c] = std::uint8_t(style.overlap);
        image.cells[c] = std::uint8_t(image.cellCount);
    }

    struct TPlaced {
        const TStrokeGlyph* glyph;
        int cell;
        int width;
    };
    std::vector<TPlaced> placed;
    int cell = 1;
    image.bitmapWidth = 1;
    for (const TStrokeGlyph& g : glyphs) {
        // With 5 columns, scale 2 and stroke 3 the ink is 4 * 2 + 3 = 11 pixels. One grid unit of
        // spacing makes the advance 13, and an overlap of 1 makes the width 14. Widths stop at 255
        // because the table holds bytes.
        const double ink = g.columns > 0 ? (g.columns - 1) * style.scale + style.stroke : 0;
        const double room =
            g.code == ' ' ? kStrokeSpaceUnits * style.scale + style.stroke : ink + style.scale;
        const int advance = std::max(1, int(std::lround(room)));
        const int width = std::min(255, advance + style.overlap);
        const std::uint8_t c = std::uint8_t(g.code);
        image.widths[c] = std::uint8_t(width);
        image.cells[c] = std::uint8_t(g.code == ' ' ? 0 : cell);
        if (g.code != ' ')
            placed.push_back({&g, cell++, width});
        image.bitmapWidth = std::max(image.bitmapWidth, width);
    }

    // Blank is level 0 when anti-aliased but palette index 1 in plain fonts, where 0 is the ink.
    const std::uint8_t blank = style.antialiased ? 0 : 1;
    image.pixels.assign(std::size_t(image.bitmapWidth) * std::size_t(image.cellCount * image.height), blank);
    const double radius = style.stroke / 2;
    for (const TPlaced& p : placed) {
        const std::vector<TSegment> segments = Segments(*p.glyph, style);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                // Only the strokes that come near the pixel are looked at.
                std::vector<TSegment> near;
                for (const TSegment& s : segments) {
                    // Compares the stroke's bounding box, grown by the radius, with the whole
                    // pixel square. It may keep a stroke that misses, but drops none that could
                    // cover a sample point.
                    if (std::min(s.x0, s.x1) - radius <= x + 1 && std::max(s.x0, s.x1) + radius >= x &&
                        std::min(s.y0, s.y1) - radius <= y + 1 && std::max(s.y0, s.y1) + radius >= y)
                        near.push_back(s);
                }
                std::uint8_t value = blank;
                if (style.antialiased) {
                    int hits = 0;
                    for (int sy = 0; sy < kSamples; ++sy)
                        for (int sx = 0; sx < kSamples; ++sx)
                            hits +=
                                Covered(near, x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples, radius);
                    // Rounds 0 to 64 hits to levels 0 to 7: 4 hits give 0, 5 give 1, 32 give 4 and
                    // 64 give 7.
                    value = std::uint8_t((hits * 7 + kSamples * kSamples / 2) / (kSamples * kSamples));
                } else if (Covered(near, x + 0.5, y + 0.5, radius)) {
                    value = 0;
                }
                image.pixels[std::size_t(p.cell * image.height + y) * std::size_t(image.bitmapWidth) +
                             std::size_t(x)] = value;
            }
        }
    }

    if (style.antialiased) {
        for (std::uint32_t l = 0; l < 8; ++l) {
            // Spreads the levels evenly from 0 to 255, for example level 3 to 109, with equal red,
            // green and blue.
            const std::uint32_t grey = l * 255 / 7;
            image.palette.push_back(grey | grey << 8 | grey << 16);
        }
    } else {
        image.palette = {0xFFFFFF, 0x000000}; // ink, transparent
    }
    return image;
}

std::vector<std::uint8_t> BuildFontFile(const TFontImage& image) {
    std::vector<std::uint8_t> bytes;
    ByteWriter w(bytes);
    // The fields up to the bitmap take 32 + 2 + 6 + 2 + 4 + 2 + 2 + 256 + 256 = 562 bytes; their
    // order and sizes are the file layout.
    w.FixedString(image.name, 32);
    w.I16(std::int16_t(image.height));
    w.Zeros(6);
    w.I16(std::int16_t(image.lineGap));
    w.Zeros(4);
    w.U16(std::uint16_t(image.overlap));
    w.I16(std::int16_t(image.cellCount));
    w.Raw(image.widths, 256);
    w.Raw(image.cells, 256);

    // The glyph bitmap: an 8-bit .bmp with its last row first.
    const std::uint32_t rows = std::uint32_t(image.cellCount * image.height);
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 14 gives a stride of 16.
    const std::uint32_t stride = (std::uint32_t(image.bitmapWidth) + 3) & ~3u;
    // Counted from the bitmap's own start, not the font file's: 62 with two colours, 86 with
    // eight.
    const std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(image.palette.size());
    w.U8('B');
    w.U8('M');
    w.U32(offset + stride * rows);
    w.U32(0);
    w.U32(offset);
    w.U32(40);
    w.I32(image.bitmapWidth);
    // A positive height declares the rows bottom up, so it must match the order of the loop below.
    w.I32(std::int32_t(rows));
    w.U16(1);
    w.U16(8);
    w.U32(0);
    w.U32(stride * rows);
    w.U32(0);
    w.U32(0);
    w.U32(std::uint32_t(image.palette.size()));
    w.U32(std::uint32_t(image.palette.size()));
    for (std::uint32_t entry : image.palette)
        w.U32(entry);
    // Testing before the decrement lets the unsigned counter run from rows - 1 down to 0 and stop
    // there.
    for (std::uint32_t r = rows; r-- > 0;) {
        w.Raw(image.pixels.data() + std::size_t(r) * std::size_t(image.bitmapWidth),
              std::size_t(image.bitmapWidth));
        w.Zeros(stride - std::uint32_t(image.bitmapWidth));
    }
    return bytes;
}

bool WriteFontFile(const char* path, const TFontStyle& style) {
    const std::vector<std::uint8_t> bytes = BuildFontFile(RenderFont(style));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // If the file could not be opened, the write does nothing and the stream stays failed, so this
    // returns false.
    return bool(out);
}

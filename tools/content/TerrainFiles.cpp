// The terrain sets "meadow" and "winter" under IMAGES\terrain (each with its ini, plain,
// transition and cliff bitmaps, light map, trees, decorations and random-map tables),
// the fog pictures and the random-map shape bitmaps.
#include "tools/content/ContactSheet.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/ImageFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kKinds = 5; // deep water, shallows, grass, sand, rock
constexpr int kFirstLandKind = 2;

const TContentRGB kKindColors[kKinds] = {
    {24, 56, 120}, {52, 110, 168}, {70, 140, 52}, {208, 188, 120}, {120, 112, 100},
};
const char* const kKindNames[kKinds] = {"Deep water", "Shallows", "Grass", "Sand", "Rock"};

// Deterministic texture noise of one pixel.
int Noise(int x, int y, int seed) {
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xFF);
}

// Smooth value noise that repeats every `period` pixels: random values on a
// lattice of `cell` pixels (wrapped at the period), blended with a smooth
// step. 0 to 255.
int PeriodicNoise(int x, int y, int cell, int period, int seed) {
    const int n = std::max(1, period / cell);
    const int gx = ((x % period) + period) % period, gy = ((y % period) + period) % period;
    const int cx = gx / cell, cy = gy / cell;
    auto smooth = [cell](int f) {
        const int t = f * 256 / cell;
        return t * t * (768 - 2 * t) / 65536;
    };
    const int wx = smooth(gx % cell), wy = smooth(gy % cell);
    auto v = [&](int i, int j) { return Noise((cx + i) % n, (cy + j) % n, seed); };
    const int top = v(0, 0) * (256 - wx) + v(1, 0) * wx;
    const int bottom = v(0, 1) * (256 - wx) + v(1, 1) * wx;
    return (top * (256 - wy) + bottom * wy) >> 16;
}

// Three octaves of periodic noise, 0 to 255, coarse ones weighing most.
int Fractal(int x, int y, int coarse, int period, int seed) {
    return (PeriodicNoise(x, y, coarse, period, seed) * 4 +
            PeriodicNoise(x, y, coarse / 2, period, seed + 1) * 2 +
            PeriodicNoise(x, y, coarse / 4, period, seed + 2)) /
           7;
}

TContentRGB MixRGB(TContentRGB a, TContentRGB b, int percentB) {
    percentB = std::max(0, std::min(100, percentB));
    auto ch = [percentB](int x, int y) { return std::uint8_t((x * (100 - percentB) + y * percentB) / 100); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

TContentRGB Brighter(TContentRGB c, int delta) {
    auto ch = [delta](int v) { return std::uint8_t(std::max(0, std::min(255, v + delta))); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

// The period of each kind's texture: land repeats every 256 pixels (eight
// tiles), water every 128.
constexpr int kLandPeriod = 256;
constexpr int kWaterPeriod = 128;
constexpr int kWaterFrames = 4;

// The ground of a kind at texture pixel (x, y), in animation frame `frame`
// (water only). Every kind's picture repeats seamlessly at its period.
TContentRGB SummerGroundRGB(int kind, int x, int y, int frame) {
    const int fine = Noise(((x % kLandPeriod) + kLandPeriod) % kLandPeriod,
                           ((y % kLandPeriod) + kLandPeriod) % kLandPeriod, kind * 7 + 1);
    switch (kind) {
    case 0:
    case 1: {
        const int period = kWaterPeriod;
        const int depth = Fractal(x, y, 64, period, 20 + kind);
        // Ripples: contour bands of a noise field that move on from frame to
        // frame and come round again after the last.
        const int field = Fractal(x + y / 2, y, 32, period, 30 + kind);
        const int band = (field * 3 + frame * 256 / kWaterFrames) % 256;
        const bool crest = band < 18;
        const bool trough = band >= 128 && band < 140;
        TContentRGB c = kind == 0
                            ? MixRGB(TContentRGB{18, 44, 104}, TContentRGB{30, 70, 136}, depth * 100 / 255)
                            : MixRGB(TContentRGB{44, 104, 150}, TContentRGB{96, 146, 156}, depth * 100 / 255);
        if (crest)
            c = Brighter(c, kind == 0 ? 26 : 34);
        else if (trough)
            c = Brighter(c, -10);
        return Brighter(
            c,
            (Noise(((x % period) + period) % period, ((y % period) + period) % period, 40 + kind) % 7) - 3);
    }
    case 2: {
        // Grass: lush and dry patches, blades as short upright strokes, now
        // and then a flower or a bare spot.
        const int patch = Fractal(x, y, 128, kLandPeriod, 50);
        const int tone = Fractal(x, y, 32, kLandPeriod, 51);
        TContentRGB c = MixRGB(TContentRGB{46, 112, 36}, TContentRGB{112, 148, 56}, (patch - 60) * 100 / 140);
        c = Brighter(c, (tone - 128) / 8);
        const int blade = Noise(((x % kLandPeriod) + kLandPeriod) % kLandPeriod,
                                (((y / 3) % (kLandPeriod / 3)) + kLandPeriod) % (kLandPeriod / 3), 52) %
                          32;
        c = Brighter(c, blade / 2 - 8 + (fine % 5) - 2);
        if (patch < 70 && fine < 90)
            c = MixRGB(c, TContentRGB{118, 92, 56}, 45); // bare earth
        const int flower = Noise((((x / 2) % 128) + 128) % 128, (((y / 2) % 128) + 128) % 128, 53);
        if (flower > 253 && patch > 120)
            c = flower & 1 ? TContentRGB{236, 226, 120} : TContentRGB{230, 230, 236};
        return c;
    }
    case 3: {
        // Sand: wind ripples across, grains and damp hollows.
        const int damp = Fractal(x, y, 64, kLandPeriod, 60);
        const int wobble = PeriodicNoise(x, y, 32, kLandPeriod, 61) / 16;
        const int ripple = ((x + y * 2 + wobble) % 8 + 8) % 8;
        TContentRGB c =
            MixRGB(TContentRGB{220, 200, 134}, TContentRGB{184, 160, 104}, (damp - 80) * 100 / 120);
        c = Brighter(c, ripple < 2 ? 10 : ripple > 5 ? -8 : 0);
        return Brighter(c, fine % 13 - 6);
    }
    default: {
        // Rock: slabs lit from the upper left, with dark cracks between them.
        const int h = Fractal(x, y, 64, kLandPeriod, 70);
        const int h2 = Fractal(x + 1, y + 1, 64, kLandPeriod, 70);
        const int crack = std::abs(PeriodicNoise(x, y, 32, kLandPeriod, 71) - 128);
        TContentRGB c = MixRGB(TContentRGB{104, 98, 90}, TContentRGB{148, 140, 126}, h * 100 / 255);
        c = Brighter(c, (h - h2) * 6);
        if (crack < 5)
            c = Brighter(c, -40);
        return Brighter(c, fine % 11 - 5);
    }
    }
}

// While the winter set is written its grounds lie under snow: the land a
// shaded blue-white with the summer's texture showing through (falling
// flakes are pure white and must stand out), the water cold and grey.
bool g_winter = false;

TContentRGB GroundRGB(int kind, int x, int y, int frame) {
    const TContentRGB c = SummerGroundRGB(kind, x, y, frame);
    if (!g_winter)
        return c;
    if (kind < kFirstLandKind)
        return MixRGB(c, TContentRGB{150, 170, 186}, 35);
    const int drift = Fractal(x, y, 64, kLandPeriod, 90 + kind);
    const int cover = kind == 2 ? 78 : kind == 3 ? 70 : 52;
    return MixRGB(c, Brighter(TContentRGB{184, 196, 214}, (drift - 128) / 6), cover);
}

// The mean colour of a kind's plain texture as the set being written draws
// it (snow and ice in winter): the kind's colour on the minimap.
TContentRGB MeanGroundRGB(int kind) {
    const int period = kind < kFirstLandKind ? kWaterPeriod : kLandPeriod;
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < period; y += 4)
        for (int x = 0; x < period; x += 4) {
            const TContentRGB c = GroundRGB(kind, x, y, 0);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    return {std::uint8_t(r / n), std::uint8_t(g / n), std::uint8_t(b / n)};
}

TContentRGB Texel(int kind, int x, int y, int variant) {
    return GroundRGB(kind, x + variant * 37, y + variant * 53, 0);
}

// The corners (8 upper left, 4 upper right, 2 lower right, 1 lower left)
// that show the larger kind in each frame of a transition bitmap.
const int kFrameCorners[16] = {7, 11, 3, 13, 5, 9, 1, 14, 6, 10, 2, 12, 4, 8, 15, 15};

// A texel in the 5-5-5 format of the terrain pictures. Pure magenta and pure
// green are the key colours that the terrain drawing replaces by the textures
// of the two kinds; a texel never takes either.
std::uint16_t Pixel555(TContentRGB c) {
    std::uint16_t p = std::uint16_t(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
    if (p == 0x7C1F || p == 0x03E0)
        p ^= 1;
    return p;
}

// The plain texture of a kind: one picture of its whole period (eight by
// eight tiles of land; four by four tiles of water in each of its animation
// frames, stacked downwards).
std::vector<std::uint8_t> PlainBitmap(int kind) {
    const bool water = kind < kFirstLandKind;
    const int period = water ? kWaterPeriod : kLandPeriod;
    const int frames = water ? kWaterFrames : 1;
    std::vector<std::uint16_t> px(std::size_t(period) * period * frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < period; ++y)
            for (int x = 0; x < period; ++x)
                px[std::size_t(f * period + y) * period + x] = Pixel555(GroundRGB(kind, x, y, f));
    return Bmp16(period, period * frames, px);
}

// The key colours of a transition sheet: where a pixel holds one, the
// drawing shows the ground of the first (magenta) or the second kind (green)
// at the tile's own place in that ground's picture, so that a transition
// tile joins its plain neighbours without a seam.
constexpr std::uint16_t kFirstKindKey = 0x7C1F;
constexpr std::uint16_t kSecondKindKey = 0x03E0;

// The transition sheet between two kinds: sixteen corner patterns, in
// 16-bit pixels like every picture that the terrain drawing blends. The
// border wanders; a shore gets a line of foam on the water and wet ground
// on the land, two grounds a narrow blend; away from the border each side
// is its kind's key colour.
std::vector<std::uint16_t> TransitionPixels(int a, int b) {
    const int frames = 16;
    const bool shore = a < kFirstLandKind && b >= kFirstLandKind;
    std::vector<std::uint16_t> px(std::size_t(32) * 32 * frames);
    for (int f = 0; f < frames; ++f) {
        const int corners = kFrameCorners[f];
        const int ul = (corners >> 3) & 1, ur = (corners >> 2) & 1, lr = (corners >> 1) & 1, ll = corners & 1;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Bilinear weight of the larger kind, with a wandering border.
                const int top = ul * (31 - x) + ur * x;
                const int bottom = ll * (31 - x) + lr * x;
                const int w = top * (31 - y) + bottom * y; // 0 .. 961
                const int edge = 480 + (PeriodicNoise(x + f * 32, y, 8, 512, a * 10 + b) - 128) * 3 / 4 +
                                 Noise(x, y, f) % 41 - 20;
                const int near = w - edge; // > 0 on b's side
                const int kind = near > 0 ? b : a;
                std::uint16_t& out = px[std::size_t(f * 32 + y) * 32 + x];
                if (near >= (shore ? 90 : 40)) {
                    out = kSecondKindKey;
                    continue;
                }
                if (near <= (shore ? -110 : -40)) {
                    out = kFirstKindKey;
                    continue;
                }
                // Texture positions that differ between frames, so that
                // neighbouring tiles do not repeat.
                TContentRGB c = GroundRGB(kind, x + f * 32, y + f * 96, 0);
                if (shore) {
                    if (near > 0 && near < 90)
                        c = MixRGB(c, TContentRGB{90, 84, 60}, 45 - near / 2); // wet ground
                    else if (near <= 0 && near > -50)
                        c = MixRGB(c, TContentRGB{214, 230, 236}, 70 + near); // foam
                    else if (near <= -50 && near > -110)
                        c = MixRGB(c, TContentRGB{110, 160, 170}, 25); // shallow edge
                } else if (std::abs(near) < 40) {
                    c = MixRGB(GroundRGB(a, x + f * 32, y + f * 96, 0),
                               GroundRGB(b, x + f * 32, y + f * 96, 0), 50 + near * 5 / 4);
                }
                out = Pixel555(c);
            }
        }
    }
    return px;
}

std::vector<std::uint8_t> TransitionBitmap(int a, int b) {
    return Bmp16(32, 32 * 16, TransitionPixels(a, b));
}

// The cliff sheets: 6 x 14 cells of 32 pixels, cut into 2 x 2 blocks of one
// cliff piece each (a block's upper left cell at column 2r, row 2k). A piece
// is a cliff line from the block's centre to the middles of the edges its
// shape names (bit 0 top, 1 right, 2 lower, 3 left); the side bit says which
// side is high: 1 the side that holds the block's upper left corner. The
// high side shows a rim of the ground, the low side the rock face falling
// away; the rest is the key colour green, where the ground's own texture
// shows.
struct TCliffPiece {
    int shape;
    int side;
    int r;
    int k;
};
const TCliffPiece kCliffPieces[] = {
    {1, 1, 2, 4}, {1, 0, 2, 6}, {2, 1, 0, 5},  {2, 0, 0, 6},  {3, 1, 0, 4},  {3, 0, 0, 2},  {4, 1, 2, 3},
    {4, 0, 2, 5}, {5, 1, 2, 1}, {5, 0, 0, 1},  {6, 1, 0, 3},  {6, 0, 0, 0},  {8, 1, 1, 5},  {8, 0, 1, 6},
    {9, 1, 2, 2}, {9, 0, 1, 4}, {10, 1, 1, 0}, {10, 0, 1, 2}, {12, 1, 2, 0}, {12, 0, 1, 3},
};
constexpr int kCliffColumns = 6;
constexpr int kCliffRows = 14;
constexpr std::uint16_t kCliffKey = 0x03E0;
constexpr int kRimWidth = 4;
constexpr int kFaceWidth = 12;

TContentRGB Scaled(TContentRGB c, int percent) {
    auto channel = [percent](int v) { return std::uint8_t(std::max(0, std::min(255, v * percent / 100))); };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

// One 64 x 64 block of a cliff piece into the sheet's pixels at (left, top).
void DrawCliffPiece(std::vector<std::uint16_t>& px, int left, int top, const TCliffPiece& piece, int kind,
                    int variant) {
    constexpr int kSize = 64;
    const int ends[4][2] = {{32, 0}, {64, 32}, {32, 64}, {0, 32}};
    // Twice the distance of a pixel's centre from the line (whole numbers).
    std::vector<int> distance(std::size_t(kSize) * kSize, 1 << 20);
    int edges = 0;
    for (int e = 0; e < 4; ++e) {
        if (!(piece.shape & (1 << e)))
            continue;
        ++edges;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // The segment from the centre (64, 64) to the edge's middle, doubled.
                const int px2 = 2 * x + 1, py2 = 2 * y + 1;
                const int ex = 2 * ends[e][0], ey = 2 * ends[e][1];
                int d = 0;
                if (ex == 64) { // vertical
                    const int lo = std::min(64, ey), hi = std::max(64, ey);
                    const int along = py2 < lo ? lo - py2 : py2 > hi ? py2 - hi : 0;
                    d = std::max(std::abs(px2 - 64), along);
                } else { // horizontal
                    const int lo = std::min(64, ex), hi = std::max(64, ex);
                    const int along = px2 < lo ? lo - px2 : px2 > hi ? px2 - hi : 0;
                    d = std::max(std::abs(py2 - 64), along);
                }
                int& best = distance[std::size_t(y) * kSize + x];
                best = std::min(best, d);
            }
        }
    }
    // The side that holds the upper left corner: a flood from there that
    // the line stops; a piece that ends in the block is cut by its own axis.
    std::vector<std::uint8_t> upperLeft(std::size_t(kSize) * kSize, 0);
    if (edges >= 2) {
        std::vector<int> open{0};
        upperLeft[0] = 1;
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            const int x = at % kSize, y = at / kSize;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= kSize || n[1] >= kSize)
                    continue;
                const int i = n[1] * kSize + n[0];
                if (upperLeft[std::size_t(i)] || distance[std::size_t(i)] <= 1)
                    continue;
                upperLeft[std::size_t(i)] = 1;
                open.push_back(i);
            }
        }
    } else {
        const bool vertical = piece.shape == 1 || piece.shape == 4;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                upperLeft[std::size_t(y) * kSize + x] = vertical ? x < 32 : y < 32;
    }
    const bool upperLeftHigh = piece.side == 1;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t(y) * kSize + x;
            const int d = distance[i] / 2;
            const int sx = left + x, sy = top + y;
            const int ragged = Noise(sx, sy, 40 + variant) % 3 - 1;
            const bool high = distance[i] <= 1 || (upperLeft[i] != 0) == upperLeftHigh;
            std::uint16_t& out = px[std::size_t(sy) * (kCliffColumns * 32) + sx];
            if (high && d < kRimWidth + ragged) {
                // The rim: the ground's own texture in the sun.
                out = Pixel555(Scaled(Texel(kind, sx, sy, variant), d == 0 ? 135 : 115));
            } else if (!high && d < kFaceWidth + ragged) {
                // The face: rock in shade, streaked downwards, darkest at its foot.
                const int streak = Noise(sx / 3 + variant * 7, sy / 9, 41) % 20;
                const int light = 85 - d * 3 - streak + (d < 2 ? 25 : 0);
                out = Pixel555(Scaled(Texel(4, sx, sy, variant), std::max(light, 30)));
            } else {
                out = kCliffKey;
            }
        }
    }
}

// Sheet 8 (variant 0) or 9 (variant 1) of a land kind's cliffs.
std::vector<std::uint8_t> CliffSheet(int kind, int variant) {
    const int width = kCliffColumns * 32, height = kCliffRows * 32;
    std::vector<std::uint16_t> px(std::size_t(width) * height, kCliffKey);
    for (const TCliffPiece& piece : kCliffPieces)
        DrawCliffPiece(px, piece.r * 64, piece.k * 64, piece, kind, variant);
    return Bmp16(width, height, px);
}

// The look of each tile value's tree: a stump, then the standing trees.
struct TTreeLook {
    bool stump;
    bool pine;
    int size;   // canopy radius (oak) or half width at the foot (pine)
    int height; // pine: top of the crown above the foot
    int seed;
};

TTreeLook LookOf(int frame) {
    if (frame < kStumpVariants)
        return {true, false, 6 + frame, 0, frame};
    const int t = frame - kStumpVariants;
    // Three oaks, small to large, and two pines, slim and tall.
    static const TTreeLook kLooks[kStandingTrees] = {
        {false, false, 20, 0, 11}, {false, false, 25, 0, 12},  {false, false, 30, 0, 13},
        {false, true, 24, 92, 14}, {false, true, 28, 112, 15},
    };
    return kLooks[t % kStandingTrees];
}

// A colour that is never the pictures' transparent black.
std::uint16_t Opaque555(TContentRGB c) {
    const std::uint16_t p = Pixel555(c);
    return p == 0 ? 0x0421 : p;
}

TContentRGB Mix(TContentRGB a, TContentRGB b, int percentB) {
    auto ch = [percentB](int x, int y) { return std::uint8_t((x * (100 - percentB) + y * percentB) / 100); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// One tree frame, kTreeFrameWidth x kTreeFrameHeight, its foot at the middle
// of the lowest tile (the frame's bottom 32 rows, columns 32 to 63). The light
// comes from the upper left.
void PaintTree(std::vector<std::uint16_t>& px, int stride, int left, const TTreeLook& look) {
    auto put = [&](int x, int y, TContentRGB c) {
        if (x >= 0 && y >= 0 && x < kTreeFrameWidth && y < kTreeFrameHeight)
            px[std::size_t(y) * stride + left + x] = Opaque555(c);
    };
    const int footX = 48, footY = 116;
    const TContentRGB bark{92, 64, 38}, barkDark{56, 38, 24}, barkLight{132, 98, 62};
    if (look.stump) {
        const int r = look.size;
        for (int y = footY - 6; y <= footY + 3; ++y)
            for (int x = footX - r; x <= footX + r; ++x) {
                const int dx = x - footX;
                const int sideTop = footY - 4 + (dx * dx * 3) / (r * r * 2);
                if (y < sideTop - 2 || y > footY + 2 - (std::abs(dx) >= r - 1 ? 1 : 0))
                    continue;
                put(x, y, dx < -r / 3 ? barkLight : dx > r / 3 ? barkDark : bark);
            }
        // The cut face: pale wood with rings.
        for (int y = footY - 8; y <= footY - 2; ++y)
            for (int x = footX - r; x <= footX + r; ++x) {
                const int dx = x - footX, dy = (y - (footY - 5)) * 2;
                const int d2 = dx * dx + dy * dy;
                if (d2 > r * r)
                    continue;
                const bool ring = (d2 * 4 / (r * r + 1)) % 2 == 1;
                put(x, y, ring ? TContentRGB{170, 130, 84} : TContentRGB{206, 170, 116});
            }
        return;
    }
    if (look.pine) {
        // A short trunk under tiers of dark needles, narrowing to the top.
        for (int y = footY - 14; y <= footY + 2; ++y)
            for (int x = footX - 3; x <= footX + 3; ++x)
                put(x, y, x < footX - 1 ? barkLight : x > footX + 1 ? barkDark : bark);
        const int top = footY - look.height, bottom = footY - 8;
        const int tiers = 4;
        for (int y = top; y <= bottom; ++y) {
            const int along = y - top; // 0 at the tip
            const int tierLength = (bottom - top) / tiers + 1;
            const int inTier = along % tierLength;
            const int tier = along / tierLength;
            // Each tier flares out at its foot; lower tiers are wider.
            const int half = look.size * (tier * 2 + 3) / (tiers * 2 + 1) * (inTier + 6) / (tierLength + 6);
            for (int x = footX - half; x <= footX + half; ++x) {
                const int dx = x - footX;
                const int n = Noise(x, y, look.seed) % 24;
                // Ragged edges: some needles stick out, some are missing.
                if (std::abs(dx) > half - 2 && n % 3 == 0)
                    continue;
                const int light = 100 - dx * 40 / (half + 1) - inTier * 20 / tierLength + n - 12;
                const TContentRGB dark{18, 52, 38}, mid{34, 92, 58}, lit{78, 140, 84};
                if (g_winter) {
                    // Snow lies on the upper half of every tier, thicker on
                    // the lit side; the needles under it are dark and cold.
                    const TContentRGB colddark{16, 40, 38}, coldmid{30, 70, 60};
                    const TContentRGB snow{236, 240, 250}, snowShade{186, 198, 220};
                    const bool onTier = inTier * 2 < tierLength + (n % 6) - 3;
                    if (onTier && light > 60)
                        put(x, y, light > 105 ? snow : snowShade);
                    else
                        put(x, y, light > 90 ? coldmid : light > 50 ? Mix(colddark, coldmid, 50) : colddark);
                    continue;
                }
                put(x, y, light > 120 ? lit : light > 80 ? mid : light > 50 ? Mix(dark, mid, 50) : dark);
            }
        }
        return;
    }
    // An oak: a trunk forking into a crown of leafy lumps.
    const int r = look.size;
    const int crownY = footY - 24 - r;
    for (int y = crownY + r / 2; y <= footY + 2; ++y) {
        const int half = 3 + r / 10 + (y > footY - 6 ? 2 : 0);
        for (int x = footX - half; x <= footX + half; ++x)
            put(x, y, x < footX - half / 2 ? barkLight : x > footX + half / 3 ? barkDark : bark);
    }
    struct TLump {
        int x, y, r;
    };
    std::vector<TLump> lumps;
    lumps.push_back({footX, crownY, r * 3 / 4});
    for (int i = 0; i < 7; ++i) {
        const int angle = i * 9 + Noise(i, look.seed, 3) % 5; // in 64ths of a turn
        static const int kCos[8] = {64, 45, 0, -45, -64, -45, 0, 45};
        const int c = kCos[(angle / 8) % 8], sn = kCos[(angle / 8 + 6) % 8];
        const int dist = r / 2 + Noise(look.seed, i, 4) % (r / 4 + 1);
        lumps.push_back({footX + c * dist / 64, crownY + sn * dist * 3 / (64 * 4),
                         r / 2 + Noise(i, i, look.seed) % (r / 5 + 1)});
    }
    if (g_winter) {
        // In winter the oak stands bare: boughs from the fork to every lump,
        // twigs spreading over the lumps, snow along their upper sides.
        const TContentRGB twig{78, 62, 52}, twigDark{48, 38, 34}, snow{236, 240, 250};
        const int forkY = crownY + r / 2;
        for (const TLump& l : lumps) {
            const int steps = std::max(std::abs(l.x - footX), std::abs(l.y - forkY)) + 1;
            for (int i = 0; i <= steps; ++i) {
                const int x = footX + (l.x - footX) * i / steps;
                const int y = forkY + (l.y - forkY) * i / steps;
                const int thick = i < steps / 2 ? 1 : 0;
                for (int t = -thick; t <= thick; ++t) {
                    put(x + t, y, t > 0 ? twigDark : twig);
                    if (t == -thick && i % 3 != 0)
                        put(x + t, y - 1, snow);
                }
            }
        }
        // Twigs: from every lump's middle, thin strokes spreading outwards
        // and upwards, some with snow on them.
        static const int kDirX[8] = {64, 45, 0, -45, -64, -45, 0, 45};
        for (const TLump& l : lumps) {
            const int index = int(&l - lumps.data());
            for (int k = 0; k < 5; ++k) {
                const int dir = (k * 2 + index + Noise(index, k, look.seed) % 3) % 8;
                // Upwards more than downwards.
                const int ux = kDirX[dir], uy = -std::abs(kDirX[(dir + 2) % 8]);
                const int length = l.r * (60 + Noise(k, index, look.seed + 3) % 40) / 100;
                for (int i = 1; i <= length; ++i) {
                    const int x = l.x + ux * i / 64, y = l.y + uy * i / 64;
                    put(x, y, i < length / 2 ? twig : twigDark);
                    if (i % 2 == 0 && Noise(x, y, look.seed) % 3 == 0)
                        put(x, y - 1, snow);
                }
            }
        }
        return;
    }
    const TContentRGB deep{26, 62, 24}, leaf{52, 108, 36}, sun{106, 160, 58}, tip{150, 190, 82};
    for (int y = crownY - r - 4; y <= crownY + r + 4; ++y)
        for (int x = footX - r - 8; x <= footX + r + 8; ++x) {
            // The lump nearest its own rim decides the shade: the upper left
            // of each lump is lit, the lower right in shade.
            int best = -1;
            int shade = 0;
            for (const TLump& l : lumps) {
                const int dx = x - l.x, dy = y - l.y;
                const int d2 = dx * dx + dy * dy;
                if (d2 > l.r * l.r)
                    continue;
                const int lit = 100 - (dx + dy) * 60 / (l.r + 1) - (d2 * 30) / (l.r * l.r + 1);
                // Lower lumps lie in the crown's own shade.
                const int s = lit - (l.y - crownY) * 30 / (r + 1);
                if (best < 0 || l.y > lumps[std::size_t(best)].y) {
                    best = int(&l - lumps.data());
                    shade = s;
                }
            }
            if (best < 0)
                continue;
            const int n = Noise(x / 2, y / 2, look.seed) % 40 - 20;
            const int v = shade + n;
            put(x, y, v > 125 ? tip : v > 85 ? sun : v > 40 ? leaf : deep);
        }
}

// One shadow frame, kTreeFrameWidth x kShadowFrameHeight, drawn with its top
// left at the tree's tile less one tile up: the tree's foot lies at (16, 52)
// and the shadow falls to the lower right of it, away from the light.
void PaintShadow(std::vector<std::uint16_t>& px, int stride, int left, const TTreeLook& look) {
    const std::uint16_t dark = Pixel555({24, 28, 20});
    auto ellipse = [&](int cx, int cy, int rx, int ry) {
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                if (x < 0 || y < 0 || x >= kTreeFrameWidth || y >= kShadowFrameHeight)
                    continue;
                const long dx = x - cx, dy = y - cy;
                if (dx * dx * ry * ry + dy * dy * rx * rx <= long(rx) * rx * ry * ry)
                    px[std::size_t(y) * stride + left + x] = dark;
            }
    };
    const int footX = 16, footY = 52;
    if (look.stump) {
        ellipse(footX + 4, footY + 1, look.size + 2, 3);
        return;
    }
    // The trunk's shadow, then the crown's.
    for (int i = 0; i < 14; ++i)
        ellipse(footX + 2 + i, footY - i / 4, 2, 2);
    if (look.pine)
        ellipse(footX + 10 + look.height / 4, footY - 6, look.height / 3, look.size / 2 + 2);
    else
        ellipse(footX + 14 + look.size / 2, footY - 8, look.size + 4, look.size / 2 + 3);
}

// The tree pictures: one frame per tile value side by side, 16-bit like the
// terrain so that the shadows blend with the ground.
std::vector<std::uint8_t> TreeStrip(bool shadows) {
    const int frames = kStumpVariants + kStandingTrees;
    const int w = kTreeFrameWidth * frames, h = shadows ? kShadowFrameHeight : kTreeFrameHeight;
    std::vector<std::uint16_t> px(std::size_t(w) * h, 0);
    for (int f = 0; f < frames; ++f) {
        if (shadows)
            PaintShadow(px, w, f * kTreeFrameWidth, LookOf(f));
        else
            PaintTree(px, w, f * kTreeFrameWidth, LookOf(f));
    }
    return Bmp16(w, h, px);
}

void WriteDecoration(CContentTree& tree, const std::string& set, const std::string& name, int kind,
                     std::string& ini) {
    CCanvas c(32, 32);
    for (int i = 0; i < 7; ++i) {
        const int x = 4 + Noise(i, kind, 3) % 24, y = 4 + Noise(kind, i, 5) % 24;
        if (kind == 0)
            c.FillEllipse(x, y, 1, 1, Shade(i % 2 ? RAMP_RED : RAMP_SAND, 13)); // flowers
        else if (kind == 1)
            c.FillEllipse(x, y, 3, 2, Shade(RAMP_GREY, 6 + i % 4)); // stones
        else
            c.FillRect(x - 2, y - 4, x + 2, y + 2, Shade(RAMP_GREY, 8)); // broken wall pieces
    }
    c.Outline(0);
    TSpriteSheet sheet;
    sheet.frameWidth = sheet.frameHeight = 32;
    sheet.frames.push_back(c);
    tree.WriteBytes("IMAGES\\terrain\\" + set + "\\" + name + ".rle", SheetRle(sheet));
    ini += "[" + name + "]\nimage = terrain\\" + set + "\\" + name +
           ".rle\ncols = 1\nrows = 1\nobject = 0, 0, 32, 32\n";
    ini += std::string("terrains = ") + (kind == 0 ? "2, 3" : "land") + "\n";
}

// A player's start shape: castle cells (992) in the middle, tower cells (0)
// around them, a border of plain land, and corners left out (32767).
std::vector<std::uint8_t> ShapeBitmap(int size, int variant) {
    std::vector<std::uint16_t> px(std::size_t(size) * size, 0x4210);
    const int castle = size / 3 + 2;
    const int cx = size / 2 + (variant == 2 ? -2 : variant == 3 ? 2 : 0);
    const int cy = size / 2 + (variant == 3 ? -1 : 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint16_t& p = px[std::size_t(y) * size + x];
            const int cornerX = std::min(x, size - 1 - x), cornerY = std::min(y, size - 1 - y);
            if (cornerX + cornerY < size / 6 + variant) {
                p = 32767;
            } else if (std::abs(x - cx) * 2 < castle && std::abs(y - cy) * 2 < castle) {
                p = 992;
            } else if (cornerX >= 1 && cornerY >= 1) {
                p = 0;
            }
        }
    }
    return Bmp16(size, size, px);
}

} // namespace

std::string TreePictureDefinitions() {
    const int frames = kStumpVariants + kStandingTrees;
    std::string text;
    for (const char* set : {"meadow", "winter"})
        for (const char* kind : {"trees", "shadows"})
            text += std::string("[") + set + "_" + kind + "]\nimage = terrain\\" + set + "\\" + kind +
                    ".bmp\ncols = " + std::to_string(frames) + "\nrows = 1\n";
    return text;
}

namespace {

// One terrain set under IMAGES\terrain\<set>: its ini with its weather
// (`weather`: the keys of section "terrain" for clouds, rain and snow), its
// plain, transition and cliff bitmaps, trees, light map and decorations.
void WriteTerrainSet(CContentTree& tree, const std::string& set, const std::string& title,
                     const std::string& weather, bool winter, std::string& commonImages) {
    g_winter = winter;
    const std::string dir = "IMAGES\\terrain\\" + set + "\\";
    std::string ini =
        "[terrain]\ndir = " + set + "\nname = " + title + "\nwater = 2\nground = 3\nstart = 2, 3\n" + weather;
    ini += "[terrainname]\n";
    for (int k = 0; k < kKinds; ++k)
        ini += std::to_string(k) + " = " + kKindNames[k] + "\n";
    ini += "[terrainsize]\n";
    for (int a = 0; a < kKinds; ++a) {
        for (int b = a; b < kKinds; ++b) {
            char key[24];
            std::snprintf(key, sizeof key, "%d%d", a, b);
            tree.WriteBytes(dir + key + ".bmp", a == b ? PlainBitmap(a) : TransitionBitmap(a, b));
            // A plain texture covers its period in tiles (water: in each of
            // its frames); a transition holds one frame per corner pattern.
            if (a != b)
                ini += std::string(key) + " = 1, 16, 1\n";
            else if (a < kFirstLandKind)
                ini += std::string(key) + " = " + std::to_string(kWaterPeriod / 32) + ", " +
                       std::to_string(kWaterPeriod / 32 * kWaterFrames) + ", 1\n";
            else
                ini += std::string(key) + " = " + std::to_string(kLandPeriod / 32) + ", " +
                       std::to_string(kLandPeriod / 32) + ", 1\n";
        }
    }
    // The land kinds have cliffs.
    for (int kind = kFirstLandKind; kind < kKinds; ++kind)
        for (int variant = 0; variant < 2; ++variant)
            tree.WriteBytes(dir + std::to_string(kind) + std::to_string(8 + variant) + ".bmp",
                            CliffSheet(kind, variant));
    // The stumps first: their count is the threshold above which a tile
    // value is a standing tree.
    ini += "[treename]\nstump = " + std::to_string(kStumpVariants) + "\noak = 3\npine = 2\n";
    ini += "[treeterrain]\npine = 2, 4\n";
    // The tree's frame stands one tile left of and three above its tile, the
    // shadow's one above it.
    ini += "[trees]\nimg_trees = trees.bmp\nimg_shadows = shadows.bmp\npos_tree = 1, 3\npos_shadow = 0, 1\n";
    ini += "[randomterrainset]\n02 = 110, 0, 3, 2\n32 = 40, 80, 2, 1\n42 = 190, 255, 2, 1\n10 = 150, 255, 3, "
           "2\n";
    ini += "[randomtreeset]\n64 = 150, 255, 0, 0, 60, 30, 60, 200\n128 = 140, 255, 0, 0, 50, 30, 60, 200\n"
           "256 = 130, 255, 0, 0, 40, 30, 60, 200\n";
    ini += "[minidatargb]\n";
    for (int k = 0; k < kKinds; ++k) {
        const TContentRGB c = winter ? MeanGroundRGB(k) : kKindColors[k];
        ini += std::to_string(k) + " = " + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
               std::to_string(c.b) + "\n";
    }
    // The winter's trees stand bare and white-topped: a grey green, not the
    // summer's leaves.
    ini += winter ? "tree = 78, 92, 90\n" : "tree = 20, 80, 20\n";
    ini += "cliff = 90, 80, 70\n[colors]\nselection = 255, 255, 255\nunitselection = 120, "
           "255, 120\n";
    ini += "[sounds]\nambient_birds = day plains forest\nambient_crickets = night plains\nambient_wind = "
           "forest\n"
           "ambient_waves = marine\n";
    tree.WriteText("IMAGES\\terrain\\" + set + ".terrain.ini", ini);

    tree.WriteBytes(dir + "trees.bmp", TreeStrip(false));
    tree.WriteBytes(dir + "shadows.bmp", TreeStrip(true));
    // The light map: levels 0 (full light) to 12 in soft patches that repeat
    // seamlessly every 64 pixels, as the light is laid over the grounds.
    CCanvas light(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            light.Set(x, y, PeriodicNoise(x, y, 16, 64, 77) * 12 / 255);
    tree.WriteBytes(dir + "light.bmp", Bmp8(light));

    std::string own;
    WriteDecoration(tree, set, "gp_flowers", 0, own);
    if (commonImages.empty())
        WriteDecoration(tree, set, "go_stones", 1, commonImages);
    WriteDecoration(tree, set, "gr_ruins", 2, own);
    tree.WriteText("IMAGES\\terrain\\" + set + ".images.ini", own);
    g_winter = false;
}

} // namespace

void WriteTerrain(CContentTree& tree) {
    // Meadow, where it rains now and then, and Winter, where it snows.
    std::string common;
    WriteTerrainSet(tree, "meadow", "Meadow", "clouds = 1\nrain = 1\nsnow = 0\n", false, common);
    WriteTerrainSet(tree, "winter", "Winter", "clouds = 1\nrain = 0\nsnow = 1\n", true, common);
    tree.WriteText("IMAGES\\terrain\\common.images.ini", common);

    std::vector<TContentRGB> fog(32 * 32), explore(32 * 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int d = std::min(std::min(x, 31 - x), std::min(y, 31 - y)) * 16;
            const std::uint8_t v = std::uint8_t(std::min(255, d));
            fog[std::size_t(y) * 32 + x] = {v, v, v};
            explore[std::size_t(y) * 32 + x] = {std::uint8_t(v / 2), std::uint8_t(v / 2),
                                                std::uint8_t(v / 2)};
        }
    }
    tree.WriteBytes("IMAGES\\scenery\\fog_trans.bmp", Bmp24(32, 32, fog));
    tree.WriteBytes("IMAGES\\scenery\\explore.bmp", Bmp24(32, 32, explore));

    for (int size : {30, 40, 60})
        for (int variant = 1; variant <= 3; ++variant)
            tree.WriteBytes("IMAGES\\randommap\\" + std::to_string(size) + "_rnd_shape" +
                                std::to_string(variant) + ".bmp",
                            ShapeBitmap(size, variant));
}

std::vector<std::uint8_t> GroundSheetBmp() {
    // Rows of 256 x 256 pixels: the plain grounds (water in its first frame),
    // then every transition sheet's sixteen corner patterns in two rows of
    // eight, then the trees standing on grass with their shadows.
    const int pairs = kKinds * (kKinds - 1) / 2;
    const int width = 256 * kKinds + 16 * (kKinds - 1);
    const int transitionRows = (pairs + 1) / 2;
    const int height = 256 + 16 + transitionRows * 80 + 16 + 160;
    std::vector<TContentRGB> px(std::size_t(width) * height, TContentRGB{40, 36, 32});
    auto put = [&](int x, int y, TContentRGB c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            px[std::size_t(y) * width + x] = c;
    };
    for (int k = 0; k < kKinds; ++k)
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                put(k * 272 + x, y, GroundRGB(k, x, y, 0));
    int pair = 0;
    for (int a = 0; a < kKinds; ++a)
        for (int b = a + 1; b < kKinds; ++b, ++pair) {
            const std::vector<std::uint16_t> sheet = TransitionPixels(a, b);
            const int left = (pair % 2) * (width / 2), top = 272 + (pair / 2) * 80;
            for (int f = 0; f < 16; ++f)
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x) {
                        const int v = sheet[std::size_t(f * 32 + y) * 32 + x];
                        // The keys show the two grounds, as the drawing does.
                        const int gx = (f % 8) * 32 + x, gy = (f / 8) * 32 + y;
                        const TContentRGB c = v == kFirstKindKey ? GroundRGB(a, gx, gy, 0)
                                              : v == kSecondKindKey
                                                  ? GroundRGB(b, gx, gy, 0)
                                                  : TContentRGB{std::uint8_t(((v >> 10) & 31) << 3),
                                                                std::uint8_t(((v >> 5) & 31) << 3),
                                                                std::uint8_t((v & 31) << 3)};
                        put(left + (f % 8) * 34 + x, top + (f / 8) * 34 + y, c);
                    }
        }
    // The trees: each frame over grass, its shadow darkening the ground.
    const int frames = kStumpVariants + kStandingTrees;
    std::vector<std::uint16_t> trees(std::size_t(kTreeFrameWidth) * frames * kTreeFrameHeight, 0);
    std::vector<std::uint16_t> shadows(std::size_t(kTreeFrameWidth) * frames * kShadowFrameHeight, 0);
    for (int f = 0; f < frames; ++f) {
        PaintTree(trees, kTreeFrameWidth * frames, f * kTreeFrameWidth, LookOf(f));
        PaintShadow(shadows, kTreeFrameWidth * frames, f * kTreeFrameWidth, LookOf(f));
    }
    const int top = height - 160;
    for (int f = 0; f < frames; ++f) {
        const int left = 16 + f * 128;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 128; ++x)
                put(left + x, top + y, GroundRGB(2, x + f * 40, y, 0));
        // The tree's tile: columns 32 to 63 of its frame, the frame's last
        // 32 rows; the shadow's frame starts one tile up at the tile.
        const int frameLeft = left + 16, frameTop = top + 16;
        const int tileX = frameLeft + 32, tileY = frameTop + 96;
        for (int y = 0; y < kShadowFrameHeight; ++y)
            for (int x = 0; x < kTreeFrameWidth; ++x)
                if (shadows[std::size_t(y) * kTreeFrameWidth * frames + f * kTreeFrameWidth + x]) {
                    const int sx = tileX + x, sy = tileY - 32 + y;
                    if (sx < width && sy < height) {
                        TContentRGB& c = px[std::size_t(sy) * width + sx];
                        c = MixRGB(c, TContentRGB{24, 28, 20}, 50);
                    }
                }
        for (int y = 0; y < kTreeFrameHeight; ++y)
            for (int x = 0; x < kTreeFrameWidth; ++x) {
                const std::uint16_t v =
                    trees[std::size_t(y) * kTreeFrameWidth * frames + f * kTreeFrameWidth + x];
                if (v)
                    put(frameLeft + x, frameTop + y,
                        TContentRGB{std::uint8_t(((v >> 10) & 31) << 3), std::uint8_t(((v >> 5) & 31) << 3),
                                    std::uint8_t((v & 31) << 3)});
            }
    }
    return Bmp24(width, height, px);
}

// The terrain set "meadow" under IMAGES\terrain (its ini, plain,
// transition and cliff bitmaps, light map, trees, decorations and random-map tables),
// the fog pictures and the random-map shape bitmaps.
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

TContentRGB Texel(int kind, int x, int y, int variant) {
    const TContentRGB c = kKindColors[kind];
    const int n = (Noise(x, y, kind * 16 + variant) % 25) - 12 + ((x / 4 + y / 4 + variant) % 2) * 3;
    auto channel = [n](int v) { return std::uint8_t(std::max(0, std::min(255, v + n))); };
    return {channel(c.r), channel(c.g), channel(c.b)};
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

// The plain texture of a kind (a == b: four frames) or the transition sheet
// between two kinds (sixteen corner patterns), in 16-bit pixels like every
// picture that the terrain drawing blends.
std::vector<std::uint8_t> TransitionBitmap(int a, int b) {
    const int frames = a == b ? 4 : 16;
    std::vector<std::uint16_t> px(std::size_t(32) * 32 * frames);
    for (int f = 0; f < frames; ++f) {
        const int corners = a == b ? 15 : kFrameCorners[f];
        const int ul = (corners >> 3) & 1, ur = (corners >> 2) & 1, lr = (corners >> 1) & 1, ll = corners & 1;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Bilinear weight of the larger kind, with a ragged edge.
                const int top = ul * (31 - x) + ur * x;
                const int bottom = ll * (31 - x) + lr * x;
                const int w = top * (31 - y) + bottom * y; // 0 .. 961
                const int edge = 480 + (Noise(x, y + f * 32, a * 10 + b) % 160) - 80;
                const int kind = w > edge ? b : a;
                px[std::size_t(f * 32 + y) * 32 + x] = Pixel555(Texel(kind, x, y, a == b ? f : 0));
            }
        }
    }
    return Bmp16(32, 32 * frames, px);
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

std::vector<std::uint8_t> TreeStrip(bool shadows) {
    // One frame of 64 x 64 per tile value, side by side: the stumps, then
    // three round leafy trees and two pointed ones.
    const int frames = kStumpVariants + kStandingTrees;
    const int w = 64 * frames, h = 64;
    std::vector<TContentRGB> px(std::size_t(w) * h, TContentRGB{0, 0, 0});
    for (int f = 0; f < frames; ++f) {
        const bool stump = f < kStumpVariants;
        const int t = f - kStumpVariants;
        const bool pine = t >= 3;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int dx = x - 32, dy = y - 24;
                bool leaf = !stump && (pine ? (y >= 6 && y < 50 && std::abs(dx) * 44 < (y - 6) * 18)
                                            : (dx * dx + dy * dy < (20 + t * 2) * (20 + t * 2)));
                bool trunk =
                    stump ? std::abs(dx) < 5 + f && y >= 52 && y < 60 : std::abs(dx) < 3 && y >= 40 && y < 60;
                if (shadows) {
                    const int sx = x - 8, sy = y;
                    const int sdx = sx - 32, sdy = (sy - 50) * 3;
                    leaf = stump ? sdx * sdx + (y - 58) * (y - 58) * 9 < 8 * 8 && y > 54
                                 : sdx * sdx + sdy * sdy < 22 * 22 && y > 40;
                    trunk = false;
                }
                TContentRGB c{0, 0, 0};
                if (leaf)
                    c = shadows ? TContentRGB{16, 16, 16}
                                : TContentRGB{std::uint8_t(30 + Noise(x, y, t) % 30),
                                              std::uint8_t(pine ? 90 : 110 + Noise(x, y, t) % 40),
                                              std::uint8_t(30 + t * 4)};
                else if (trunk)
                    c = {96, 64, 32};
                px[std::size_t(y) * w + f * 64 + x] = c;
            }
        }
    }
    return Bmp24(w, h, px);
}

void WriteDecoration(CContentTree& tree, const std::string& name, int kind, std::string& ini) {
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
    tree.WriteBytes("IMAGES\\terrain\\meadow\\" + name + ".rle", SheetRle(sheet));
    ini += "[" + name + "]\nimage = terrain\\meadow\\" + name +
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

void WriteTerrain(CContentTree& tree) {
    std::string ini = "[terrain]\ndir = meadow\nname = Meadow\nwater = 2\nground = 3\nstart = 2, 3\nclouds = "
                      "1\nrain = 0\nsnow = 0\n";
    ini += "[terrainname]\n";
    for (int k = 0; k < kKinds; ++k)
        ini += std::to_string(k) + " = " + kKindNames[k] + "\n";
    ini += "[terrainsize]\n";
    for (int a = 0; a < kKinds; ++a) {
        for (int b = a; b < kKinds; ++b) {
            char key[24];
            std::snprintf(key, sizeof key, "%d%d", a, b);
            tree.WriteBytes(std::string("IMAGES\\terrain\\meadow\\") + key + ".bmp", TransitionBitmap(a, b));
            ini += std::string(key) + (a == b ? " = 1, 4, 1\n" : " = 1, 16, 1\n");
        }
    }
    // The land kinds have cliffs.
    for (int kind = kFirstLandKind; kind < kKinds; ++kind)
        for (int variant = 0; variant < 2; ++variant)
            tree.WriteBytes("IMAGES\\terrain\\meadow\\" + std::to_string(kind) + std::to_string(8 + variant) +
                                ".bmp",
                            CliffSheet(kind, variant));
    // The stumps first: their count is the threshold above which a tile
    // value is a standing tree.
    ini += "[treename]\nstump = " + std::to_string(kStumpVariants) + "\noak = 3\npine = 2\n";
    ini += "[treeterrain]\npine = 2, 4\n";
    ini += "[trees]\nimg_trees = trees.bmp\nimg_shadows = shadows.bmp\npos_tree = 1, 1\npos_shadow = 1, 1\n";
    ini += "[randomterrainset]\n02 = 110, 0, 3, 2\n32 = 40, 80, 2, 1\n42 = 190, 255, 2, 1\n10 = 150, 255, 3, "
           "2\n";
    ini += "[randomtreeset]\n64 = 150, 255, 0, 0, 60, 30, 60, 200\n128 = 140, 255, 0, 0, 50, 30, 60, 200\n"
           "256 = 130, 255, 0, 0, 40, 30, 60, 200\n";
    ini += "[minidatargb]\n";
    for (int k = 0; k < kKinds; ++k)
        ini += std::to_string(k) + " = " + std::to_string(kKindColors[k].r) + ", " +
               std::to_string(kKindColors[k].g) + ", " + std::to_string(kKindColors[k].b) + "\n";
    ini += "tree = 20, 80, 20\ncliff = 90, 80, 70\n[colors]\nselection = 255, 255, 255\nunitselection = 120, "
           "255, 120\n";
    ini += "[sounds]\nambient_birds = day plains forest\nambient_crickets = night plains\nambient_wind = "
           "forest\n"
           "ambient_waves = marine\n";
    tree.WriteText("IMAGES\\terrain\\meadow.terrain.ini", ini);

    tree.WriteBytes("IMAGES\\terrain\\meadow\\trees.bmp", TreeStrip(false));
    tree.WriteBytes("IMAGES\\terrain\\meadow\\shadows.bmp", TreeStrip(true));
    // The light map: levels 0 (full light) to 3 in soft patches.
    CCanvas light(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            light.Set(x, y, (Noise(x / 8, y / 8, 77) % 4 + Noise(x, y, 78) % 2) / 2);
    tree.WriteBytes("IMAGES\\terrain\\meadow\\light.bmp", Bmp8(light));

    std::string common, own;
    WriteDecoration(tree, "gp_flowers", 0, own);
    WriteDecoration(tree, "go_stones", 1, common);
    WriteDecoration(tree, "gr_ruins", 2, own);
    tree.WriteText("IMAGES\\terrain\\common.images.ini", common);
    tree.WriteText("IMAGES\\terrain\\meadow.images.ini", own);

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

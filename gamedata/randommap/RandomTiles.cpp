// The generator's tile pass: fractal heights cut into terrain kinds, shapes of
// the players, overlays, tile codes, cliffs, trees.
#include "gamedata/randommap/RandomMapBuilder.h"

#include "engine/core/Rnd.h"
#include "gamedata/randommap/FractalHeights.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kPattern[16] = {15, 6, 10, 2, 12, 4, 8, 0, 13, 5, 9, 1, 11, 3, 7, 15};
// Terrain kinds are 3-bit numbers; the plain-map option keeps its kind in the
// low three bits.
constexpr int kTerrainKindMask = 7;

} // namespace

TError CRandomMapBuilder::MakeTiles() {
    const std::size_t cells = std::size_t(m_n) * std::size_t(m_n);
    m_map.tiles.assign(cells, 0);
    m_rnd.SetSeed(m_map.seed);

    if (m_plain) {
        const int kind = m_settings.plainKind & kTerrainKindMask;
        std::fill(m_map.tiles.begin(), m_map.tiles.end(), WORD(kind * 144));
        if (m_settings.trees)
            MakeTrees();
        return nullptr;
    }

    // Base heights, 512 x 512, sampled down to the map.
    const TRandomTerrainRow& first = m_rows[0];
    std::vector<BYTE> base(std::size_t(kBaseHeightSize) * kBaseHeightSize);
    GenerateFractalHeightMap(kBaseHeightSize, base.data(), m_rnd, first.r, first.d, 0, 255);
    const int step = kBaseHeightSize / m_n;
    std::vector<BYTE> heights(cells);
    for (int y = 0; y < m_n; ++y) {
        for (int x = 0; x < m_n; ++x)
            heights[std::size_t(y) * m_n + x] = base[std::size_t(y * step) * kBaseHeightSize + x * step];
    }

    PlaceShapes(heights);

    // Terrain cut on the corners.
    const int c = m_n + 1;
    std::vector<BYTE> kinds(std::size_t(c) * std::size_t(c));
    auto corner = [&](int x, int y) -> BYTE& { return kinds[std::size_t(y) * c + x]; };
    const bool inverted = m_settings.style == 2;
    for (int y = 0; y < m_n; ++y) {
        for (int x = 0; x < m_n; ++x) {
            const int h = heights[std::size_t(y) * m_n + x];
            const bool takesA = inverted ? h > first.low : h <= first.low;
            corner(x, y) = BYTE(takesA ? first.kindA : first.kindB);
            if (takesA)
                ++m_map.cornersA;
            else
                ++m_map.cornersB;
        }
    }
    auto repeatEdges = [&]() {
        for (int y = 0; y < m_n; ++y)
            corner(m_n, y) = corner(m_n - 1, y);
        for (int x = 0; x <= m_n; ++x)
            corner(x, m_n) = corner(x, m_n - 1);
    };
    repeatEdges();

    // Overlays of the further rows.
    std::vector<BYTE> overlay(cells);
    for (std::size_t r = 1; r < m_rows.size(); ++r) {
        const TRandomTerrainRow& row = m_rows[r];
        GenerateFractalHeightMap(m_n, overlay.data(), m_rnd, row.r, row.d, 0, 255);
        if (!m_source.IsTerrainPresent(row.kindA, row.kindB))
            continue;
        for (int y = 0; y < m_n; ++y) {
            for (int x = 0; x < m_n; ++x) {
                if (corner(x, y) != row.kindB)
                    continue;
                const int h = overlay[std::size_t(y) * m_n + x];
                if (h < row.low || h > row.high)
                    continue;
                bool fits = true;
                for (int dy = -1; dy <= 1 && fits; ++dy) {
                    for (int dx = -1; dx <= 1 && fits; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx > m_n || ny > m_n)
                            continue;
                        const int k = corner(nx, ny);
                        fits = (k == row.kindA || k == row.kindB) && m_source.IsTerrainPresent(row.kindA, k);
                    }
                }
                if (fits)
                    corner(x, y) = BYTE(row.kindA);
            }
        }
        repeatEdges();
    }

    // Tile codes from the four corners of each tile.
    for (int y = 0; y < m_n; ++y) {
        for (int x = 0; x < m_n; ++x) {
            const int a = corner(x, y);
            const int b = corner(x + 1, y);
            const int cc = corner(x, y + 1);
            const int e = corner(x + 1, y + 1);
            const int d = cc != a ? cc : (e == a ? b : e);
            const int m = 8 + 4 * (a == b) + 2 * (a == e) + (a == cc);
            const int index = a >= d ? m : 15 - m;
            const int lo = std::min(a, d);
            const int hi = std::max(a, d);
            m_map.tiles[std::size_t(y) * m_n + x] = WORD(lo << 7 | hi << 4 | kPattern[index]);
        }
    }

    if (m_settings.cliffs) {
        std::vector<TShapeBox> boxes;
        for (const TPlayerShape& shape : m_shapes) {
            if (shape.present)
                boxes.push_back({shape.x, shape.y, shape.width, shape.height});
        }
        m_map.cliffs =
            MakeRandomCliffs(m_n, m_map.tiles, base, m_rnd, CliffTarget(m_map.cornersB), m_water, boxes);
    }
    if (m_settings.trees)
        MakeTrees();
    return nullptr;
}

void CRandomMapBuilder::PlaceShapes(std::vector<BYTE>& heights) {
    m_map.shapeBoxes.assign(kRandomMapPlayers, TShapeBox{0, 0, 0, 0});
    if (m_players < 1)
        return;
    const int perPlayer = m_n * m_n / m_players;
    const int size = perPlayer <= 17919 ? 30 : (perPlayer < 25600 ? 40 : 60);
    const BYTE land = m_settings.style == 2 ? 0 : 255;
    for (int slot = 0; slot < m_players; ++slot) {
        const int index = m_rnd.Get(1, 3);
        char path[96];
        std::snprintf(path, sizeof(path), "IMAGES\\randommap\\%d_rnd_shape%d.bmp", size, index);
        TRandomMapShape bitmap;
        if (!m_source.LoadShape(path, bitmap) || bitmap.width <= 0 || bitmap.height <= 0 ||
            bitmap.pixels.size() != std::size_t(bitmap.width) * std::size_t(bitmap.height))
            continue;
        const TPlayerArea& area = m_areas[std::size_t(slot)];
        TPlayerShape& shape = m_shapes[std::size_t(slot)];
        shape.present = true;
        shape.width = bitmap.width;
        shape.height = bitmap.height;
        shape.x = m_rnd.Get(area.x0, std::max(area.x0, area.x1 + 1 - bitmap.width));
        shape.y = m_rnd.Get(area.y0, std::max(area.y0, area.y1 + 1 - bitmap.height));
        shape.castle.assign(bitmap.pixels.size(), 0);
        shape.tower.assign(bitmap.pixels.size(), 0);
        m_map.shapeBoxes[std::size_t(slot)] = {shape.x, shape.y, shape.width, shape.height};
        for (int py = 0; py < bitmap.height; ++py) {
            for (int px = 0; px < bitmap.width; ++px) {
                const WORD v = bitmap.pixels[std::size_t(py) * bitmap.width + px];
                const int x = shape.x + px;
                const int y = shape.y + py;
                // Cells off the map take no part.
                if (v == kShapeSkipPixel || !InMap(x, y))
                    continue;
                if (v == kShapeCastlePixel)
                    shape.castle[std::size_t(py) * bitmap.width + px] = 1;
                else if (v == kShapeTowerPixel)
                    shape.tower[std::size_t(py) * bitmap.width + px] = 1;
                heights[std::size_t(y) * m_n + x] = land;
            }
        }
    }
}

bool CRandomMapBuilder::IsReservedShapeCell(int x, int y) const {
    for (const TPlayerShape& shape : m_shapes) {
        if (!shape.present)
            continue;
        const int cx = x - shape.x;
        const int cy = y - shape.y;
        if (cx < 0 || cy < 0 || cx >= shape.width || cy >= shape.height)
            continue;
        if (shape.IsCastle(cx, cy) || shape.IsTower(cx, cy))
            return true;
    }
    return false;
}

int CRandomMapBuilder::PickTree(int kindA, int kindB, int g) const {
    const std::vector<int> a = m_source.TreesAllowedOn(kindA);
    const std::vector<int> b = m_source.TreesAllowedOn(kindB);
    const std::vector<int>& list = a.size() > b.size() ? a : b;
    if (list.empty())
        return 0;
    const std::size_t index = g > 0 ? std::size_t(g - 1) : 0;
    return index < list.size() ? (list[index] & 31) : 0;
}

void CRandomMapBuilder::MakeTrees() {
    const std::array<int, 8> t = m_source.RandomTreeRow(m_sizeIndex);
    std::vector<BYTE> map(std::size_t(m_n) * std::size_t(m_n), 0);
    GenerateFractalHeightMap(m_n, map.data(), m_rnd, t[2], t[3], 0, 255);
    std::vector<std::size_t> allowed(8);
    for (int k = 0; k < 8; ++k)
        allowed[std::size_t(k)] = m_source.TreesAllowedOn(k).size();
    auto water = [&](int x, int y) {
        const WORD code = m_map.tiles[std::size_t(y) * m_n + x];
        if (code & kCliffTileBit)
            return IsWaterKind((code >> 7) & 7);
        return IsWaterKind((code >> 7) & 7) || IsWaterKind((code >> 4) & 7);
    };
    for (int y = 0; y < m_n; ++y) {
        for (int x = 0; x < m_n; ++x) {
            WORD& code = m_map.tiles[std::size_t(y) * m_n + x];
            if ((code & kCliffTileBit) || (code & kWorkTreeMask) || water(x, y) || IsReservedShapeCell(x, y))
                continue;
            bool nearWater = false;
            for (int dy = -2; dy <= 2 && !nearWater; dy += 2) {
                for (int dx = -2; dx <= 2 && !nearWater; dx += 2) {
                    if (InMap(x + dx, y + dy) && water(x + dx, y + dy))
                        nearWater = true;
                }
            }
            if (nearWater)
                continue;
            const int value = map[std::size_t(y) * m_n + x];
            int weight;
            if (value >= t[0] && value <= t[1]) {
                // A divisor of 0 counts as 1.
                const int divisor = value > t[7] ? t[6] : t[5];
                weight = 100 / (divisor != 0 ? divisor : 1);
            } else {
                if (m_rnd.Get(0, 10000) > t[4])
                    continue;
                weight = 1;
            }
            const int kindA = (code >> 7) & 7;
            const int kindB = (code >> 4) & 7;
            // With no tree kind allowed, or a weight of 0, the range is empty
            // and the draw gives 0 without advancing the generator. The g-th
            // kind counts from 1: 0 and anything above k give no tree.
            const int k = int(std::max(allowed[std::size_t(kindA)], allowed[std::size_t(kindB)]));
            const int g = m_rnd.Get(0, k * weight);
            if (g > k || g == 0)
                continue;
            code = WORD((code & 0x7FF) | PickTree(kindA, kindB, g) << 11);
        }
    }
}

// The generator's main flow and its tile pass: fractal heights cut into
// terrain kinds, shapes of the players, overlays, tile codes, cliffs, trees.
#include "gamedata/randommap/RandomMapBuilder.h"

#include "engine/core/Rnd.h"
#include "engine/graphics/TerrainDraw.h"
#include "gamedata/randommap/FractalHeights.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The position of the map size in this list becomes m_sizeIndex, which MakeTrees uses to choose
// its row of tree settings, so the order matters as well as the values.
constexpr int kMapSizes[7] = {64, 96, 128, 192, 256, 384, 512};
// Map type -> threshold, high bound, R, D of the first random terrain row.
constexpr int kStyleTable[6][4] = {
    {0, 0, 0, 0}, {190, 0, 5, 2}, {160, 0, 3, 2}, {130, 0, 1, 1}, {120, 0, 3, 1}, {0, 0, 1, 1},
};
// Turns the corner index worked out at the end of MakeTiles into the low four bits of a tile code.
constexpr int kPattern[16] = {15, 6, 10, 2, 12, 4, 8, 0, 13, 5, 9, 1, 11, 3, 7, 15};

bool ValidKind(int kind) {
    return kind >= 0 && kind < 8;
}

} // namespace

CRandomMapBuilder::CRandomMapBuilder(tagNewMapSettings& settings, const CRandomMapSource& source, CRnd& rnd,
                                     TRandomMap& map)
    : m_settings(settings), m_source(source), m_rnd(rnd), m_map(map) {}

// Builds the whole map in a fixed order: settings, player areas, tiles, working grid, then objects
// and kingdom data. It returns null on success. The seed actually used and a changed player count
// are written back to the caller's settings.
TError CRandomMapBuilder::Run() {
    m_n = m_settings.mapSize;
    m_sizeIndex = -1;
    for (int i = 0; i < 7; ++i) {
        if (kMapSizes[i] == m_n)
            m_sizeIndex = i;
    }
    // This test comes before the map is reset, so rejected parameters leave the caller's map as it
    // was.
    if (m_sizeIndex < 0 || m_settings.playerCount > kRandomMapPlayers)
        return ERR_BADPARAMS;
    m_map = TRandomMap();
    m_map.mapSize = m_n;
    m_map.playerCount = m_settings.playerCount;
    m_map.terrainSetName = m_source.TerrainSetName();
    m_water = m_source.WaterCount();
    m_plain = m_settings.plainMap != 0;
    m_drawDefs = m_source.DrawDefs();
    m_objectDefs = m_source.ObjectDefs();

    // The seed; a zero seed is replaced by one from the generator.
    DWORD seed = m_settings.seed;
    // The seed in use is stored in both the settings and the map. MakeTiles seeds the generator
    // from the map's copy again, so a seed drawn here can be entered later to repeat the same
    // tiles.
    if (seed == 0) {
        m_rnd.Randomize();
        seed = m_rnd.GetSeed();
    } else {
        m_rnd.SetSeed(seed);
    }
    m_settings.seed = seed;
    m_map.seed = seed;

    m_rows = m_source.RandomTerrainRows();
    // A plain map reads no terrain rows, so only the random kind insists on having them. Row 0
    // must exist because it is both overwritten here and used as the base terrain by MakeTiles.
    if (!m_plain) {
        if (m_rows.empty())
            return ERR_INVALIDFORMAT;
        for (const TRandomTerrainRow& row : m_rows) {
            if (!ValidKind(row.kindA) || !ValidKind(row.kindB) || row.d == 0)
                return ERR_INVALIDFORMAT;
        }
        // The map type replaces the numbers of row 0 but keeps its two terrain kinds. This happens
        // after the check for d == 0, which still holds because types 1 to 5 all have a nonzero
        // last column. Any other type leaves the row as loaded.
        if (m_settings.style >= 1 && m_settings.style <= 5) {
            const int* s = kStyleTable[m_settings.style];
            m_rows[0].low = s[0];
            m_rows[0].high = s[1];
            m_rows[0].r = s[2];
            m_rows[0].d = s[3];
        }
    }

    // Areas and shapes are made for the given player count, at least one.
    m_players = m_settings.playerCount;
    m_areas.clear();
    // With no players there is still one area and one empty shape entry, but PlaceShapes then
    // returns early and the entry stays unused. Areas are reordered here so that m_areas is
    // indexed by player slot, as m_shapes is.
    const std::vector<TPlayerArea> areas = MakePlayerAreas(m_n, std::max(1, m_players));
    m_map.areaOfSlot = HandOutPlayerAreas(m_settings, std::max(1, m_players));
    for (int slot = 0; slot < int(m_map.areaOfSlot.size()); ++slot)
        m_areas.push_back(areas[std::size_t(m_map.areaOfSlot[std::size_t(slot)])]);
    m_shapes.assign(std::size_t(std::max(1, m_players)), TPlayerShape());

    TError error = MakeTiles();
    if (error)
        return error;
    // The result is dropped. The call is made for its effect on the generator, on which the
    // placement draws below depend.
    m_rnd.Get(0, 1);

    // The working grid: every tile code expanded to its 8-byte record.
    std::vector<BYTE> records(std::size_t(m_n) * std::size_t(m_n) * 8);
    // The two-byte codes are packed at the front of the buffer, low byte first, and
    // ExpandTileCodes then widens them in place. On a 64 x 64 map the codes fill the first 8192 of
    // 32768 bytes.
    for (std::size_t i = 0; i < m_map.tiles.size(); ++i) {
        records[i * 2] = BYTE(m_map.tiles[i] & 0xFF);
        records[i * 2 + 1] = BYTE(m_map.tiles[i] >> 8);
    }
    ExpandTileCodes(records.data(), m_n, m_n, 0, 0);
    m_work.assign(m_map.tiles.size(), 0);
    for (std::size_t i = 0; i < m_work.size(); ++i) {
        // Only the first four bytes of each eight-byte record go into the working grid, joined
        // with the lowest byte first.
        const BYTE* r = &records[i * 8];
        m_work[i] = DWORD(r[0]) | DWORD(r[1]) << 8 | DWORD(r[2]) << 16 | DWORD(r[3]) << 24;
    }

    // A single player plays a map without players.
    if (m_settings.playerCount == 1)
        m_settings.playerCount = 0;
    const int players = m_settings.playerCount;
    // All slots start at -1, including those beyond the player count.
    m_map.castleX.assign(kRandomMapPlayers, -1);
    m_map.castleY.assign(kRandomMapPlayers, -1);
    m_resources[0].assign(std::size_t(players), {});
    m_resources[1].assign(std::size_t(players), {});

    if (!m_plain) {
        if (m_settings.towers) {
            for (int slot = 0; slot < players; ++slot)
                PlaceTowers(slot);
        }
        // Resources are only collected in m_resources here. They are added to the map after the
        // castles have been placed, and in a different order: slot by slot, with both kinds of a
        // slot together.
        for (int kind = 0; kind < 2; ++kind) {
            for (int slot = 0; slot < players; ++slot)
                PlaceResourceNear(slot, kind);
            if (m_settings.ruins != 1) {
                for (int slot = 0; slot < players; ++slot)
                    PlaceResourceFar(slot, kind);
            }
        }
        for (int slot = 0; slot < players; ++slot)
            PlaceCastle(slot);
        for (int slot = 0; slot < players; ++slot) {
            for (int kind = 0; kind < 2; ++kind) {
                for (const TRandomMapObject& object : m_resources[kind][std::size_t(slot)])
                    AddObject(object);
            }
        }
        for (int slot = 0; slot < players; ++slot)
            PlaceNearCastleObjects(slot);
        for (int slot = 0; slot < players; ++slot)
            PlaceNearCastleTrees(slot);
    }
    PlaceFurtherObjects();

    // Taken again from the settings because a single player has become 0 by now. The kingdom data
    // is built from this count.
    m_map.playerCount = m_settings.playerCount;
    MakeRandomKingdomInfo(m_map, m_settings, m_source.StartingResources(m_settings.startResources),
                          m_map.kingdomInfo);
    return nullptr;
}

// Fills m_map.tiles. The steps share one generator, so base heights, shapes, overlays, cliffs and
// trees must draw in this order; an added, removed or moved draw changes the map that a given seed
// produces.
TError CRandomMapBuilder::MakeTiles() {
    const std::size_t cells = std::size_t(m_n) * std::size_t(m_n);
    m_map.tiles.assign(cells, 0);
    m_rnd.SetSeed(m_map.seed);

    if (m_plain) {
        // The mask keeps the kind within 0 to 7. Multiplying by 144 puts it into both kind fields
        // at once: kind 3 gives 432, which is 3 << 7 plus 3 << 4, with the low four bits 0.
        const int kind = m_settings.plainKind & 7;
        std::fill(m_map.tiles.begin(), m_map.tiles.end(), WORD(kind * 144));
        if (m_settings.trees)
            MakeTrees();
        return nullptr;
    }

    // Base heights, 512 x 512, sampled down to the map.
    const TRandomTerrainRow& first = m_rows[0];
    std::vector<BYTE> base(std::size_t(kBaseHeightSize) * kBaseHeightSize);
    GenerateFractalHeightMap(kBaseHeightSize, base.data(), m_rnd, first.r, first.d, 0, 255);
    // Whole-number division, so sizes that do not divide 512 use only part of the base. Size 96
    // gives a step of 5 and reads up to row 475; size 384 gives a step of 1 and reads the first
    // 384 rows and columns.
    const int step = kBaseHeightSize / m_n;
    std::vector<BYTE> heights(cells);
    for (int y = 0; y < m_n; ++y) {
        for (int x = 0; x < m_n; ++x)
            heights[std::size_t(y) * m_n + x] = base[std::size_t(y * step) * kBaseHeightSize + x * step];
    }

    // The shapes go into the sampled heights before the terrain is cut, so the cut below turns
    // them into terrain with the rest. The 512 x 512 base stays untouched and is handed to the
    // cliffs later.
    PlaceShapes(heights);

    // Terrain cut on the corners.
    const int c = m_n + 1;
    // A map of m_n tiles a side has m_n + 1 corners a side. Heights exist for only m_n of them, so
    // the last column and row are copies.
    std::vector<BYTE> kinds(std::size_t(c) * std::size_t(c));
    auto corner = [&](int x, int y) -> BYTE& { return kinds[std::size_t(y) * c + x]; };
    const bool inverted = m_settings.style == 2;
    for (int y = 0; y < m_n; ++y) {
        for (int x = 0; x < m_n; ++x) {
            const int h = heights[std::size_t(y) * m_n + x];
            // With type 1 the threshold is 190: height 190 takes kindA and 191 takes kindB. Type 2
            // swaps the sides, so at its threshold of 160 height 160 takes kindB and 161 takes
            // kindA. The two counters leave out the repeated edge and are not changed by the
            // overlays.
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
        // The column must be copied first: this loop also runs over x == m_n, and reads the value
        // just written there for the far corner.
        for (int x = 0; x <= m_n; ++x)
            corner(x, m_n) = corner(x, m_n - 1);
    };
    repeatEdges();

    // Overlays of the further rows.
    std::vector<BYTE> overlay(cells);
    for (std::size_t r = 1; r < m_rows.size(); ++r) {
        const TRandomTerrainRow& row = m_rows[r];
        // The heights are generated before the row may be skipped, so a terrain set that lacks
        // this pair uses up the same draws and the following rows come out the same.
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
                // A tile code has room for two kinds only. A corner therefore changes only if its
                // neighbours are all kindA or kindB, which keeps a third kind out of the four
                // tiles that share it. Changes are made in place, so corners already turned count
                // as kindA for the next ones.
                bool fits = true;
                for (int dy = -1; dy <= 1 && fits; ++dy) {
                    for (int dx = -1; dx <= 1 && fits; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        // Index m_n is allowed here, as it is the repeated edge; only positions
                        // beyond the corner grid are passed over.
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
            // Finds the second kind of the tile, the first one that differs from the top-left
            // corner. If all four agree, d equals a.
            const int d = cc != a ? cc : (e == a ? b : e);
            const int m = 8 + 4 * (a == b) + 2 * (a == e) + (a == cc);
            // The index has one bit for each corner that holds the higher kind: 8 top left, 4 top
            // right, 2 lower right, 1 lower left. If the top left holds the lower kind, the
            // comparison bits mean the opposite and are inverted. For a = 2, b = 5, cc = 2, e = 5:
            // d is 5, m is 9, the index 6 and the pattern 8, so the code is 2 << 7 | 5 << 4 | 8 =
            // 344.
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
        // Cliffs need finished tile codes and must come before the trees, because MakeTrees passes
        // over tiles that carry the cliff bit.
        m_map.cliffs =
            MakeRandomCliffs(m_n, m_map.tiles, base, m_rnd, CliffTarget(m_map.cornersB), m_water, boxes);
    }
    if (m_settings.trees)
        MakeTrees();
    return nullptr;
}

// Stamps one bitmap per player into the heights and remembers its castle and tower cells in
// m_shapes. A slot whose bitmap cannot be used keeps present at false and an all-zero box, and the
// other slots carry on.
void CRandomMapBuilder::PlaceShapes(std::vector<BYTE>& heights) {
    m_map.shapeBoxes.assign(kRandomMapPlayers, TShapeBox{0, 0, 0, 0});
    if (m_players < 1)
        return;
    // The bitmap size follows the map cells per player. On a 256 x 256 map four players have 16384
    // each and get size 30, three have 21845 and get 40, two have 32768 and get 60.
    const int perPlayer = m_n * m_n / m_players;
    const int size = perPlayer <= 17919 ? 30 : (perPlayer < 25600 ? 40 : 60);
    // The height that the cut in MakeTiles turns into kindB: 255 lies above the threshold of types
    // 1 and 3 to 5, and 0 lies below that of type 2, where the comparison is reversed.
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
        // The last cell of the area counts as inside: with cells 0 to 63 and a width of 30 the
        // upper bound is 34, and 34 + 29 is 63. A bitmap larger than its area gets the area's
        // first cell for both bounds and reaches past it.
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
                // Castle and tower cells become land too, not just the plain shape pixels.
                heights[std::size_t(y) * m_n + x] = land;
            }
        }
    }
}

// Tells whether a map cell is a castle or tower cell of some shape. Other cells inside a shape's
// box are not reserved and may carry trees.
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

// Returns the g-th tree, counted from 1, of the longer of the two lists, or 0 for none. MakeTrees
// limits g by the length of the longer list, so both must choose alike. The mask keeps the result
// within the five tree bits of a tile code.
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
    // In this row t[0] to t[1] is the height band of the woods, t[2] and t[3] shape the fractal,
    // t[4] is the chance in 10000 of a tree outside the band, and t[7] decides between the
    // divisors t[5] and t[6].
    const std::array<int, 8> t = m_source.RandomTreeRow(m_sizeIndex);
    std::vector<BYTE> map(std::size_t(m_n) * std::size_t(m_n), 0);
    GenerateFractalHeightMap(m_n, map.data(), m_rnd, t[2], t[3], 0, 255);
    std::vector<std::size_t> allowed(8);
    for (int k = 0; k < 8; ++k)
        allowed[std::size_t(k)] = m_source.TreesAllowedOn(k).size();
    auto water = [&](int x, int y) {
        const WORD code = m_map.tiles[std::size_t(y) * m_n + x];
        // For a cliff tile only bits 7 to 9 are read as a terrain kind.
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
            // Looks at nine tiles, this one and those two steps away along either or both axes, so
            // that trees keep back from the shore.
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
                // The weight stretches the range of the draw below while only 1 to k give a tree,
                // so a larger divisor means denser woods. With k = 3, a divisor of 50 gives weight
                // 2 and an upper bound of 6; a divisor of 10 gives weight 10 and a bound of 30.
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
            // Bits 0 to 10 keep the terrain, and the tree goes into bits 11 to 15.
            code = WORD((code & 0x7FF) | PickTree(kindA, kindB, g) << 11);
        }
    }
}

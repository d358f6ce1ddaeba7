// The maps, written through the library's own map writers on the freshly
// written program folder: "Two Camps" (two players, 64 x 64), "Four Fords"
// (four players, 96 x 96, rivers with bridges), "Wild Meadow" (a random map
// of four players from the library's generator), "Eight Realms" (eight
// players, 256 x 256, each with an army of forty soldiers) and "Two Isles"
// (two players, 64 x 64, on two shores of a strait with a ship each), and
// "Winter Camps" (the layout of "Two Camps" on the snowy terrain set), listed
// in MAPS\maps.ini. And the campaign "The First Realm" in CAMPAIGN\, three
// missions on the first three layouts, of which the first is open from the
// start.
#include "tools/content/ClassCatalog.h"
#include "engine/core/ByteOrder.h"
#include "tools/content/ArtKit.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/ImageFiles.h"

#include "engine/core/FatalError.h"
#include "engine/files/DiskService.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/Strings.h"
#include "engine/files/HashIni.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/mapfile/CampaignFile.h"
#include "gamedata/mapfile/Diplomacy.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "gamedata/randommap/MapSettings.h"
#include "gamedata/randommap/RandomMapFile.h"
#include "gamedata/defs/TerrainSets.h"
#include "engine/graphics/GraphicsTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <queue>

namespace {

// Terrain kinds of the meadow set.
enum { DEEP = 0, SHALLOW = 1, GRASS = 2, SAND = 3, ROCK = 4 };

std::vector<std::string>& MissingFiles() {
    static std::vector<std::string> files;
    return files;
}

// Tile codes from a grid of corner kinds: each tile lies between the kinds
// of its four corners (at most two different), coded as the random map
// generator codes them.
std::vector<WORD> TilesFromCorners(const std::vector<int>& corners, int n) {
    static const int kPattern[16] = {15, 6, 10, 2, 12, 4, 8, 0, 13, 5, 9, 1, 11, 3, 7, 15};
    std::vector<WORD> tiles(std::size_t(n) * n);
    auto at = [&](int x, int y) { return corners[std::size_t(y) * (n + 1) + x]; };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int a = at(x, y), b = at(x + 1, y), c = at(x, y + 1), e = at(x + 1, y + 1);
            const int d = c != a ? c : (e == a ? b : e);
            const int m = 8 + 4 * (a == b) + 2 * (a == e) + (a == c);
            const int index = a >= d ? m : 15 - m;
            const int lo = std::min(a, d), hi = std::max(a, d);
            tiles[std::size_t(y) * n + x] = WORD(lo << 7 | hi << 4 | (lo == hi ? 0 : kPattern[index]));
        }
    }
    return tiles;
}

// Deterministic noise of the woods: one value of 0 to 255 per cell.
int CellNoise(int x, int y, int seed) {
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xFF);
}

// Smooth value noise over cells: values on a lattice of `cell` cells,
// blended with a smooth step; 0 to 255.
int SmoothNoise(int x, int y, int cell, int seed) {
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const int cx = floorDiv(x, cell), cy = floorDiv(y, cell);
    auto smooth = [cell](int f) {
        const int t = f * 256 / cell;
        return t * t * (768 - 2 * t) / 65536;
    };
    const int wx = smooth(x - cx * cell), wy = smooth(y - cy * cell);
    const int top = CellNoise(cx, cy, seed) * (256 - wx) + CellNoise(cx + 1, cy, seed) * wx;
    const int bottom = CellNoise(cx, cy + 1, seed) * (256 - wx) + CellNoise(cx + 1, cy + 1, seed) * wx;
    return (top * (256 - wy) + bottom * wy) >> 16;
}

int IntSqrt(int v) {
    int r = 0;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// The standing trees by look: three oaks from small to large, then a slim
// and a tall pine.
constexpr int kSmallOak = kFirstTreeId, kOak = kFirstTreeId + 1, kLargeOak = kFirstTreeId + 2;
constexpr int kPine = kFirstTreeId + 3, kTallPine = kFirstTreeId + 4;
constexpr int kStump = 1;

// A map being laid: corners of terrain, trees and the objects to place.
class CMapLayout {
public:
    explicit CMapLayout(int size)
        : m_n(size), m_corners(std::size_t(size + 1) * (size + 1), GRASS),
          m_trees(std::size_t(size) * size, 0), m_clear(std::size_t(size) * size, 0) {}

    int Size() const { return m_n; }
    void Corner(int x, int y, int kind) {
        if (x >= 0 && y >= 0 && x <= m_n && y <= m_n)
            m_corners[std::size_t(y) * (m_n + 1) + x] = kind;
    }
    int CornerKind(int x, int y) const { return m_corners[std::size_t(y) * (m_n + 1) + x]; }
    // Fills the corners inside an ellipse.
    void Blob(int cx, int cy, int rx, int ry, int kind) {
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x)
                if (long(x - cx) * (x - cx) * ry * ry + long(y - cy) * (y - cy) * rx * rx <=
                    long(rx) * rx * ry * ry)
                    Corner(x, y, kind);
    }
    // Keeps two-kind tiles possible: deep water never touches land directly.
    void Shore() {
        std::vector<int> next = m_corners;
        for (int y = 0; y <= m_n; ++y)
            for (int x = 0; x <= m_n; ++x)
                if (CornerKind(x, y) == DEEP)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx >= 0 && ny >= 0 && nx <= m_n && ny <= m_n && CornerKind(nx, ny) > SHALLOW)
                                next[std::size_t(y) * (m_n + 1) + x] = SHALLOW;
                        }
        m_corners = next;
    }

    // A wood round (cx, cy) of radii rx and ry: a dense inside of large oaks
    // and stands of pines, thinning towards a wandering edge, with young
    // trees and stumps scattered beyond it. Its shape follows the cells
    // seen from its middle, `fx` and `fy` (1 or -1) turning it, so that a
    // wood laid with the same seed and mirrored sides is the mirror image.
    void Wood(int cx, int cy, int rx, int ry, int seed, int fx = 1, int fy = 1, int pines = 40) {
        for (int y = cy - ry - 4; y <= cy + ry + 4; ++y)
            for (int x = cx - rx - 4; x <= cx + rx + 4; ++x) {
                const int lx = (x - cx) * fx, ly = (y - cy) * fy;
                // 100 on the ellipse, its edge wandering between 62 and 138.
                const int d = IntSqrt(lx * lx * 10000 / (rx * rx) + ly * ly * 10000 / (ry * ry));
                const int edge = 100 + (SmoothNoise(lx, ly, 3, seed) - 128) * 38 / 128;
                const int roll = CellNoise(lx, ly, seed + 1) * 100 / 256;
                int chance = 0;
                if (d < edge - 30)
                    chance = 86;
                else if (d < edge)
                    chance = 86 - (d - edge + 30) * 56 / 30;
                else if (d < edge + 24)
                    chance = 12 - (d - edge) / 2;
                if (roll >= chance) {
                    // Felled trees round the edge.
                    if (d >= edge - 12 && d < edge + 12 && roll < chance + 3)
                        Plant(x, y, kStump);
                    continue;
                }
                const bool inside = d < edge - 30;
                const int pick = CellNoise(lx, ly, seed + 2);
                if (SmoothNoise(lx, ly, 5, seed + 3) < pines * 256 / 100)
                    Plant(x, y, inside && pick < 160 ? kTallPine : kPine);
                else if (inside)
                    Plant(x, y, pick < 150 ? kLargeOak : pick < 230 ? kOak : kSmallOak);
                else
                    Plant(x, y, pick < 90 ? kOak : pick < 110 ? kLargeOak : kSmallOak);
            }
    }
    // A small grove of a few trees.
    void Grove(int cx, int cy, int seed, int fx = 1, int fy = 1) { Wood(cx, cy, 2, 2, seed, fx, fy, 30); }
    // Lone trees over the open land, about `perMille` of its cells; with
    // `flipped` each tree has its image across the map's middle row.
    void LoneTrees(int perMille, int seed, bool flipped = false) {
        for (int y = 0; y < m_n; ++y)
            for (int x = 0; x < m_n; ++x) {
                // The cell whose noise decides: of a cell and its image the
                // one in the upper half.
                const int nx = x, ny = flipped ? std::min(y, m_n - 1 - y) : y;
                if (CellNoise(nx, ny, seed) * 1000 / 256 < perMille) {
                    const int pick = CellNoise(nx, ny, seed + 1);
                    Plant(x, y, pick < 100 ? kLargeOak : pick < 170 ? kOak : pick < 220 ? kPine : kSmallOak);
                }
            }
    }
    // Keeps the cells within `r` of (cx, cy) free of trees.
    void Clear(int cx, int cy, int r) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if (x >= 0 && y >= 0 && x < m_n && y < m_n &&
                    (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    m_clear[std::size_t(y) * m_n + x] = 1;
    }
    // Cells that walkers cross although their ground is water (bridges).
    void Crossing(int x, int y, int w, int h) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (i >= 0 && j >= 0 && i < m_n && j < m_n)
                    m_crossings.push_back(std::size_t(j) * m_n + std::size_t(i));
    }
    // A place that every start must reach, however the woods stand.
    void Destination(int x, int y) { m_destinations.emplace_back(x, y); }

    // The tile codes with their trees: trees stand on plain grass only,
    // never on the cells kept clear, and every start keeps a way to every
    // other start and to every destination that the land allows without
    // the trees (a lane is cut through a wood that would close it).
    std::vector<WORD> Tiles() const {
        std::vector<WORD> tiles = TilesFromCorners(m_corners, m_n);
        std::vector<int> trees(tiles.size(), 0);
        for (std::size_t i = 0; i < tiles.size(); ++i)
            if (m_trees[i] && !m_clear[i] && (tiles[i] & 0x7FF) == GRASS * 144)
                trees[i] = m_trees[i];
        OpenWays(tiles, trees);
        for (std::size_t i = 0; i < tiles.size(); ++i)
            tiles[i] = WORD(tiles[i] | trees[i] << 11);
        return tiles;
    }

    // An object to place: its class and cell, and how its record is written
    // under a given object number.
    struct TPlaced {
        WORD classId;
        int x, y;
        std::function<TError(tagMapHandle*, WORD)> write;
    };
    std::vector<TPlaced> objects;
    std::vector<std::pair<int, int>> starts;
    std::vector<int> races; // of the camps, in player order

private:
    void Plant(int x, int y, int tree) {
        if (x < 0 || y < 0 || x >= m_n || y >= m_n)
            return;
        int& at = m_trees[std::size_t(y) * m_n + x];
        if (at == 0 || at == kStump)
            at = tree;
    }

    // Walks from each start over the land (and the crossings) to the other
    // starts and the destinations, a standing tree costing as much as a long
    // way round, and fells the trees on each way found.
    void OpenWays(const std::vector<WORD>& tiles, std::vector<int>& trees) const {
        const std::size_t cells = tiles.size();
        std::vector<std::uint8_t> walkable(cells, 0);
        for (std::size_t i = 0; i < cells; ++i)
            walkable[i] = ((tiles[i] >> 7) & 7) >= GRASS;
        for (std::size_t i : m_crossings)
            walkable[i] = 1;
        std::vector<std::pair<int, int>> targets = starts;
        targets.insert(targets.end(), m_destinations.begin(), m_destinations.end());
        constexpr int kTreeCost = 40;
        for (const auto& [sx, sy] : starts) {
            std::vector<int> cost(cells, -1);
            std::vector<int> from(cells, -1);
            using TOpen = std::pair<int, int>; // cost, cell
            std::priority_queue<TOpen, std::vector<TOpen>, std::greater<TOpen>> open;
            const int first = sy * m_n + sx;
            cost[std::size_t(first)] = 0;
            open.emplace(0, first);
            while (!open.empty()) {
                const auto [c, at] = open.top();
                open.pop();
                if (c != cost[std::size_t(at)])
                    continue;
                const int x = at % m_n, y = at / m_n;
                const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (const auto& [nx, ny] : next) {
                    if (nx < 0 || ny < 0 || nx >= m_n || ny >= m_n)
                        continue;
                    const std::size_t n = std::size_t(ny) * m_n + std::size_t(nx);
                    if (!walkable[n])
                        continue;
                    const int step = c + 1 + (trees[n] > kStump ? kTreeCost : 0);
                    if (cost[n] < 0 || step < cost[n]) {
                        cost[n] = step;
                        from[n] = at;
                        open.emplace(step, int(n));
                    }
                }
            }
            for (const auto& [tx, ty] : targets) {
                int at = ty * m_n + tx;
                if (cost[std::size_t(at)] < 0)
                    continue;
                for (; at >= 0; at = from[std::size_t(at)])
                    if (trees[std::size_t(at)] > kStump)
                        trees[std::size_t(at)] = 0;
            }
        }
    }

    int m_n;
    std::vector<int> m_corners;
    std::vector<int> m_trees;
    std::vector<std::uint8_t> m_clear;
    std::vector<std::size_t> m_crossings;
    std::vector<std::pair<int, int>> m_destinations;
};

void AddObject(CMapLayout& map, WORD classId, int x, int y, int race, int owner) {
    map.objects.push_back({classId, x, y, [=](tagMapHandle* h, WORD number) {
                               tagObjCreateData rec;
                               CreateObjData(rec, std::int16_t(x), std::int16_t(y), classId, BYTE(race),
                                             BYTE(owner), number);
                               return WriteObject(h, 0, classId, rec.size, &rec);
                           }});
    map.Clear(x, y, 1);
}

// A deposit of two by two cells; `flipped` keeps the room round it the image
// of an unflipped one's across a row.
void AddResource(CMapLayout& map, int kind, int x, int y, DWORD amount, bool flipped = false) {
    tagResCreateData probe;
    CreateObjData(probe, std::int16_t(x), std::int16_t(y), WORD(kind), amount, 0, 0, 0);
    map.objects.push_back({probe.classId, x, y, [=](tagMapHandle* h, WORD number) {
                               tagResCreateData rec;
                               CreateObjData(rec, std::int16_t(x), std::int16_t(y), WORD(kind), amount, 0, 0,
                                             number);
                               return WriteObject(h, 0, rec.classId, rec.size, &rec);
                           }});
    // Room for the miners round the deposit, and a way to it.
    const int below = flipped ? 0 : 1;
    map.Clear(x + 1, y + below, 3);
    map.Destination(x + 1, y + below);
}

// A bridge piece, two cells long and three across; walkers cross it, and
// its ends stay open.
void AddBridge(CMapLayout& map, int x, int y, bool vertical) {
    tagBridgeCreateData probe;
    CreateObjData(probe, std::int16_t(x), std::int16_t(y), BYTE(vertical ? 1 : 0), 0, 0);
    map.objects.push_back({probe.classId, x, y, [=](tagMapHandle* h, WORD number) {
                               tagBridgeCreateData rec;
                               CreateObjData(rec, std::int16_t(x), std::int16_t(y), BYTE(vertical ? 1 : 0), 0,
                                             number);
                               return WriteObject(h, 0, rec.classId, rec.size, &rec);
                           }});
    if (vertical)
        map.Crossing(x, y, 3, 2);
    else
        map.Crossing(x, y, 2, 3);
    map.Clear(x + 1, y + 1, 4);
}

// The first cell of a row of `width` cells that starts `offset` cells from
// a keep's corner at `at`, or of its mirror image across the keep's middle
// (a keep is four cells wide).
int CampCell(int at, int offset, int width, bool mirrored) {
    return mirrored ? at + 4 - offset - width : at + offset;
}

// A player's camp: keep, three workers, a farm field, a gold mine of `gold`
// and stone nearby, open ground round the keep to build on, and the camp's
// own wood at (woodX, woodY) from the keep with a grove at (groveX, groveY).
// Camps laid with the same shape seed and mirrored sides (fx, fy) get
// mirror-image woods.
// A camp whose resources lie towards the left or the top is the mirror image
// of one facing right or down, so that every seat finds its gold, stone and
// field as far from its keep as every other seat. A `flipped` camp is the
// image across a row of the camp that the same figures lay without it, its
// keep's corner at (x, y) being the image of that one's: the camp, its open
// ground, the room round its deposits and its woods are turned upside down
// cell by cell (its woods laid with fy set to -1).
struct TCampWoods {
    int woodX, woodY, groveX, groveY, fx, fy;
};
void AddCamp(CMapLayout& map, int player, int race, int x, int y, int awayX, int awayY,
             const TCampWoods& woods, bool flipped = false, DWORD gold = 20000) {
    const bool mx = awayX < 0, my = awayY < 0 || flipped;
    const int ax = std::abs(awayX), ay = std::abs(awayY);
    // The keep's middle cell, and below the field the middle of its room.
    const int cy = flipped ? CampCell(y, 2, 1, my) : y + 2;
    map.starts.emplace_back(x + 2, cy);
    map.races.push_back(race);
    map.Clear(x + 2, cy, 7);
    AddObject(map, 44, x, y, race, player);
    for (int i = 0; i < 3; ++i)
        AddObject(map, 1, CampCell(x, 5, 1, mx), CampCell(y, i, 1, my), race, player);
    AddObject(map, 63, CampCell(x, -3, 2, mx), CampCell(y, 5, 2, my), race, player);
    map.Clear(CampCell(x, -3, 2, mx) + 1, flipped ? CampCell(y, 6, 1, my) : CampCell(y, 5, 2, my) + 1, 3);
    AddResource(map, 0, CampCell(x, 6 * ax + 4, 2, mx), CampCell(y, 6 * ay + 1, 2, my), gold, flipped);
    AddResource(map, 1, CampCell(x, 6 * ax, 2, mx), CampCell(y, 6 * ay + 5, 2, my), 3000, flipped);
    map.Wood(x + 2 + woods.woodX, cy + woods.woodY, 5, 4, 101, woods.fx, woods.fy, 35);
    map.Grove(x + 2 + woods.groveX, cy + woods.groveY, 102, woods.fx, woods.fy);
}

// Two Isles is laid point-symmetric round the middle of its two starts,
// (31, 31): each wood of the first camp's half has its mirror image in the
// second's.
void MirroredWood(CMapLayout& map, int cx, int cy, int rx, int ry, int seed, int pines = 40) {
    map.Wood(cx, cy, rx, ry, seed, 1, 1, pines);
    map.Wood(62 - cx, 62 - cy, rx, ry, seed, -1, -1, pines);
}
void MirroredGrove(CMapLayout& map, int cx, int cy, int seed) {
    map.Grove(cx, cy, seed);
    map.Grove(62 - cx, 62 - cy, seed, -1, -1);
}

CMapLayout TwoCamps() {
    CMapLayout map(64);
    // The map is its own image across its middle row: a camp in the north
    // and one in the south, the lake between them, a sandy patch with rocks
    // by each end of the lake, the woods and the lone trees each with its
    // image. Each camp has the same ground around it, turned the other way,
    // and the same way to the other camp.
    map.Blob(32, 32, 12, 6, DEEP);
    map.Blob(32, 32, 16, 8, SHALLOW);
    map.Blob(32, 32, 12, 6, DEEP);
    for (const int x : {6, 58}) {
        map.Blob(x, 32, 4, 5, SAND);
        map.Blob(x, 32, 2, 2, ROCK);
    }
    map.Shore();
    // Each camp's mine holds gold for the whole hour of a duel: with less,
    // both kingdoms spent it and stood facing each other with nothing left.
    AddCamp(map, 1, 1, 28, 5, 1, 0, {-10, 3, 16, -3, 1, 1}, false, 40000);
    AddCamp(map, 2, 2, 28, 55, 1, 0, {-10, -3, 16, 3, 1, -1}, true, 40000);
    // A wide wood west of each camp's half of the lake, a wood of pines to
    // the east, groves by the lake, lone trees.
    for (const bool image : {false, true}) {
        const auto wood = [&](int cx, int cy, int rx, int ry, int seed, int pines) {
            map.Wood(cx, image ? 63 - cy : cy, rx, ry, seed, 1, image ? -1 : 1, pines);
        };
        wood(12, 19, 6, 4, 11, 40);
        wood(52, 17, 6, 3, 12, 70);
        wood(40, 19, 2, 2, 13, 30);
        wood(22, 20, 2, 2, 14, 30);
    }
    map.LoneTrees(6, 15, true);
    return map;
}

CMapLayout FourFords() {
    CMapLayout map(96);
    // Two rivers cross in the middle; fords of shallow water carry bridges.
    for (int i = 0; i <= 96; ++i) {
        for (int w = -3; w <= 3; ++w) {
            map.Corner(48 + w, i, std::abs(w) <= 1 ? DEEP : SHALLOW);
            map.Corner(i, 48 + w, std::abs(w) <= 1 ? DEEP : SHALLOW);
        }
    }
    map.Blob(48, 48, 6, 6, DEEP);
    for (int f : {20, 76}) {
        for (int w = -3; w <= 3; ++w)
            for (int d = -2; d <= 2; ++d) {
                map.Corner(48 + w, f + d, SHALLOW);
                map.Corner(f + d, 48 + w, SHALLOW);
            }
    }
    map.Shore();
    // Each bridge is a row of pieces, two cells long and three across, from
    // bank to bank; walkers cross on the middle row.
    for (int f : {19, 75}) {
        for (int p = 44; p <= 50; p += 2) {
            AddBridge(map, p, f, false);
            AddBridge(map, f, p, true);
        }
    }
    map.Blob(80, 80, 6, 4, SAND);
    map.Blob(16, 80, 5, 5, ROCK);
    // Each camp's mine holds gold for the hour, as in "Two Camps": with less,
    // four kingdoms that had beaten one another's armies stood with no gold
    // to train another.
    AddCamp(map, 1, 1, 14, 14, 1, 0, {-10, 12, 12, -10, 1, 1}, false, 40000);
    AddCamp(map, 2, 2, 76, 14, -1, 0, {10, 12, -12, -10, -1, 1}, false, 40000);
    AddCamp(map, 3, 3, 76, 76, -1, 0, {10, -12, -12, 10, -1, -1}, false, 40000);
    AddCamp(map, 4, 1, 14, 76, 1, 0, {-10, -12, 12, 10, 1, -1}, false, 40000);
    // The bridges' ends stay open to every camp.
    for (int f : {20, 76}) {
        map.Destination(43, f);
        map.Destination(52, f);
        map.Destination(f, 43);
        map.Destination(f, 52);
    }
    // The four quarters alike, each mirrored from the first about the
    // middle of the starts (47, 47): a wood between the camp and the
    // rivers, a wood of pines and a grove by the map's edges, lone trees.
    for (int q = 0; q < 4; ++q) {
        const int fx = q == 1 || q == 2 ? -1 : 1, fy = q >= 2 ? -1 : 1;
        const auto at = [](int v, int f) { return f > 0 ? v : 94 - v; };
        map.Wood(at(32, fx), at(33, fy), 7, 5, 21, fx, fy);
        map.Wood(at(38, fx), at(5, fy), 5, 3, 22, fx, fy, 75);
        map.Wood(at(5, fx), at(42, fy), 3, 5, 23, fx, fy, 20);
        map.Grove(at(34, fx), at(18, fy), 24, fx, fy);
    }
    map.LoneTrees(5, 25);
    return map;
}

// Eight camps on a ring around the middle of an open meadow, the three
// civilisations in turn. Each realm's army of forty soldiers (rows of
// swordsmen, spearmen and bowmen) stands on the open ground between its camp
// and the middle, where the armies meet; ponds, sand and woods lie between
// the camps, away from the armies' ways.
CMapLayout EightRealms() {
    constexpr int kSize = 256;
    constexpr int kMiddle = kSize / 2;
    // Directions of the realms around the ring, a step of 45 degrees each, in
    // eighths of a unit (cos and sin of the angle times 8, rounded).
    static const int kDirections[8][2] = {{8, 0},  {6, 6},   {0, 8},  {-6, 6},
                                          {-8, 0}, {-6, -6}, {0, -8}, {6, -6}};
    CMapLayout map(kSize);
    for (int k = 0; k < 8; ++k) {
        const int dx = kDirections[k][0], dy = kDirections[k][1];
        // Between this realm and the next: a pond with a sandy shore.
        const int px = (dx + kDirections[(k + 1) % 8][0]) / 2, py = (dy + kDirections[(k + 1) % 8][1]) / 2;
        map.Blob(kMiddle + px * 13, kMiddle + py * 13, 9, 7, SAND);
        map.Blob(kMiddle + px * 13, kMiddle + py * 13, 6, 4, DEEP);
    }
    map.Shore();
    static const WORD kArmyRows[5] = {3, 7, 7, 4, 4}; // swordsmen, spearmen, bowmen
    for (int k = 0; k < 8; ++k) {
        const int dx = kDirections[k][0], dy = kDirections[k][1];
        const int player = k + 1, race = 1 + k % 3;
        const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        // The keep two cells from the ring at 95 cells, the rest of the camp
        // towards the middle; the camp's own wood behind it and a grove
        // beside it, turned with the realm.
        const TCampWoods woods{dx * 13 / 8, dy * 13 / 8,     -dy * 10 / 8,
                               dx * 10 / 8, dx < 0 ? -1 : 1, dy < 0 ? -1 : 1};
        AddCamp(map, player, race, kMiddle + dx * 95 / 8 - 2, kMiddle + dy * 95 / 8 - 2, -sx, -sy, woods);
        // Between this realm and the next: a wood beside the camp and a
        // great wood out by the map's edge.
        const int bx = dx + kDirections[(k + 1) % 8][0], by = dy + kDirections[(k + 1) % 8][1];
        map.Wood(kMiddle + (dx * 12 + kDirections[(k + 1) % 8][0] * 7) * 6 / 8,
                 kMiddle + (dy * 12 + kDirections[(k + 1) % 8][1] * 7) * 6 / 8, 6, 5, 40 + k);
        map.Wood(kMiddle + bx * 117 / 15, kMiddle + by * 117 / 15, 10, 9, 50 + k, 1, 1, 55);
        // The army: five rows of eight, 48 cells from the middle.
        const int ax = kMiddle + dx * 48 / 8, ay = kMiddle + dy * 48 / 8;
        for (int row = 0; row < 5; ++row)
            for (int i = 0; i < 8; ++i)
                AddObject(map, kArmyRows[row], ax - 4 + i, ay - 2 + row, race, player);
    }
    // Lone trees, but none on the open middle where the armies meet.
    map.LoneTrees(4, 70);
    map.Clear(kMiddle, kMiddle, 72);
    return map;
}

CMapLayout TwoIsles() {
    constexpr int kSize = 64;
    CMapLayout map(kSize);
    // A strait from edge to edge: no way round by land.
    for (int x = 0; x <= kSize; ++x)
        for (int y = 24; y <= 40; ++y)
            map.Corner(x, y, std::abs(y - 32) <= 5 ? DEEP : SHALLOW);
    map.Shore();
    // The camps' own woods lie behind the keeps, away from the strait: a
    // wood along the shore below a camp leaves only gaps of a cell between
    // its trees, where the soldiers and the ship that is to fetch them
    // wait for each other for ever.
    // Each isle's only mine holds gold for the whole hour, as the camps'
    // mines do: with less, a hard kingdom dug its mine out in half an hour
    // and stood with no gold for an army before an easy kingdom's towers.
    AddCamp(map, 1, 1, 10, 8, 1, 0, {-9, -6, 12, -7, 1, 1}, false, 40000);
    AddCamp(map, 2, 2, 48, 50, -1, 0, {9, 6, -12, 7, -1, -1}, false, 40000);
    MirroredWood(map, 52, 11, 6, 4, 31);
    MirroredWood(map, 35, 5, 5, 3, 32, 70);
    MirroredGrove(map, 42, 17, 33);
    map.LoneTrees(6, 34);
    // Each realm: a band of swordsmen by its shore and a cargo ship moored
    // below it.
    for (int i = 0; i < 6; ++i) {
        AddObject(map, 3, 22 + i, 18, 1, 1);
        AddObject(map, 3, 36 + i, 45, 2, 2);
    }
    AddObject(map, 24, 24, 27, 1, 1);
    AddObject(map, 24, 38, 35, 2, 2);
    return map;
}

TError WriteStartLocations(tagMapHandle* h, const CMapLayout& map) {
    std::vector<std::uint8_t> bytes;
    ByteWriter w(bytes);
    // One record for each of the eight start locations the header gives;
    // kingdoms without a camp have none (-1, -1).
    for (std::size_t k = 0; k < 8; ++k) {
        const bool camp = k < map.starts.size();
        w.U16(camp ? std::uint16_t(map.starts[k].first) : 0xFFFF);
        w.U16(camp ? std::uint16_t(map.starts[k].second) : 0xFFFF);
    }
    if (TError err = OpenTmpFile(h, "startlocations", 1))
        return err;
    TError err = WriteTmpFile(h, bytes.data(), DWORD(bytes.size()));
    CloseTmpFile(h);
    return err;
}

// One record of a script section: its name, kind (or a rule's action
// count) and tail.
TError WriteScriptRecord(tagMapHandle* h, bool rule, const char* name, WORD kind,
                         const std::vector<std::uint8_t>& tail) {
    tagActionEeventData record{};
    std::strncpy(record.name, name, sizeof record.name - 1);
    record.kind = kind;
    record.length = WORD(tail.size());
    record.data = const_cast<std::uint8_t*>(tail.data());
    return rule ? WriteRule(h, record) : WriteActionEvent(h, record);
}

void AppendText(std::vector<std::uint8_t>& bytes, const char* text) {
    bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
}

// One phrase of a conversation record: id, speaker, start flag, short text,
// condition, action, two balloon texts, the phrase and its follow-ups.
void AppendPhrase(std::vector<std::uint8_t>& bytes, WORD id, WORD speaker, BYTE start, const char* shortText,
                  const char* condition, const char* action, const char* phrase,
                  const std::vector<WORD>& followUps) {
    ByteWriter w(bytes);
    w.U16(id);
    w.U16(speaker);
    w.U8(start);
    for (const char* text : {shortText, condition, action, "", "", phrase})
        AppendText(bytes, text);
    w.U16(WORD(followUps.size()));
    for (WORD f : followUps)
        w.U16(f);
}

// The conversations of every hand-made map: one short exchange told by no
// object of the map (speaker 0). Every player of every kingdom reads it
// where he stands: a keep that spoke would be another kingdom's camp, in
// the fog, for all players but one, and the balloons would take places that
// differ from kingdom to kingdom.
TError WriteConversations(tagMapHandle* h) {
    constexpr WORD kNarrator = 0;
    std::vector<std::uint8_t> bytes;
    ByteWriter(bytes).U16(1); // one conversation
    AppendText(bytes, "Camp Greeting");
    ByteWriter(bytes).U16(3); // three phrases
    AppendPhrase(bytes, 1, kNarrator, 1, "Hail", "", "", "Who rides to our camp?", {2, 3});
    AppendPhrase(bytes, 2, kNarrator, 0, "Friend", "Clock > 0", "Greeted = 1", "A friend, come to trade.",
                 {});
    AppendPhrase(bytes, 3, kNarrator, 0, "Leave", "", "", "No one. Ride on.", {});
    TError err = OpenTmpFile(h, "conv", 1);
    if (!err)
        err = WriteTmpFile(h, bytes.data(), DWORD(bytes.size()));
    CloseTmpFile(h);
    // The map editor reads the section by the size its header gives.
    if (!err)
        h->convSize = DWORD(bytes.size());
    return err;
}

// A campaign mission's own part of its script: the story that opens it (it
// crawls over its picture with a spoken line and its own music, and closes
// itself when it has run), the players the mission's realm must defeat, and
// the map the campaign goes on with once it is won (empty for the last).
struct TMissionScript {
    const char* story;
    const char* picture;
    const char* speech;
    const char* music;
    WORD rivals;
    const char* nextMap;
};

constexpr char kStoryDuration[] = "45000";

// The small script of every hand-made map: at the start a quest is given, a
// ten-minute count-down runs in the variable "Clock", a greeting shows and
// the camps greet each other in speech balloons; when the first realm falls,
// a line says so. The conversations come first. A campaign's mission opens
// with its story before the camps' greeting, and once every rival realm has
// fallen the player wins it and the campaign names its next mission.
TError WriteScript(tagMapHandle* h, const TMissionScript* mission) {
    const bool story = mission != nullptr;
    if (TError err = WriteConversations(h))
        return err;
    std::vector<std::uint8_t> quest;
    AppendText(quest, "Defeat the other realms.");
    AppendText(quest, "Conquest");
    std::vector<std::uint8_t> clock;
    AppendText(clock, "600000");
    clock.push_back(1); // count down
    // Chat lines carry the kingdoms they go to (all eight), as the map
    // editor writes them.
    std::vector<std::uint8_t> greeting;
    AppendText(greeting, "The realms awake.");
    ByteWriter(greeting).U16(0x00FF);
    std::vector<std::uint8_t> farewell;
    AppendText(farewell, "The first realm has fallen.");
    ByteWriter(farewell).U16(0x00FF);
    std::vector<std::uint8_t> firstRealm;
    ByteWriter(firstRealm).U16(1); // player 1
    std::vector<std::uint8_t> storyScreen;
    std::vector<std::uint8_t> victory;
    if (mission) {
        for (const char* text :
             {mission->story, mission->picture, mission->speech, mission->music, kStoryDuration})
            AppendText(storyScreen, text);
        storyScreen.push_back(1);   // closes itself at the end
        ByteWriter(victory).U16(1); // player 1 wins, every other player loses
        AppendText(victory, mission->nextMap);
    }

    TError err = OpenTmpFile(h, "actions", 1);
    if (!err)
        err = WriteScriptRecord(h, false, "Conquest", 0, quest);
    if (!err)
        err = WriteScriptRecord(h, false, "Clock", 6, clock);
    if (!err)
        err = WriteScriptRecord(h, false, "Greeting", 13, greeting);
    if (!err)
        err = WriteScriptRecord(h, false, "Farewell", 13, farewell);
    if (!err && story)
        err = WriteScriptRecord(h, false, "Story", 14, storyScreen);
    if (!err && story)
        err = WriteScriptRecord(h, false, "Victory", 9, victory);
    std::vector<std::uint8_t> talk;
    AppendText(talk, "Camp Greeting");
    if (!err)
        err = WriteScriptRecord(h, false, "Talk", 20, talk);
    CloseTmpFile(h);
    if (!err)
        err = OpenTmpFile(h, "events", 1);
    if (!err)
        err = WriteScriptRecord(h, false, "FirstRealmFalls", 1005, firstRealm);
    // One event for each rival of a mission, named "Realm2Falls" and so on.
    std::string rivalsFall;
    for (int player = 2; story && player <= 8; ++player) {
        if (!(mission->rivals & (1u << (player - 1))))
            continue;
        const std::string name = "Realm" + std::to_string(player) + "Falls";
        std::vector<std::uint8_t> mask;
        ByteWriter(mask).U16(WORD(1u << (player - 1)));
        if (!err)
            err = WriteScriptRecord(h, false, name.c_str(), 1005, mask);
        rivalsFall += (rivalsFall.empty() ? "" : " && ") + name;
    }
    CloseTmpFile(h);

    std::vector<std::uint8_t> opening;
    for (const char* text : {"1", "Conquest", "Clock", "Greeting"})
        AppendText(opening, text);
    // The campaign's mission opens with its story, and once that is read the
    // camp greets the player; every other map greets at once.
    if (story)
        AppendText(opening, "Story");
    AppendText(opening, "Talk");
    std::vector<std::uint8_t> fall;
    for (const char* text : {"FirstRealmFalls", "Farewell"})
        AppendText(fall, text);
    if (!err)
        err = OpenTmpFile(h, "rules", 1);
    if (!err)
        err = WriteScriptRecord(h, true, "Opening", story ? 5 : 4, opening);
    if (!err)
        err = WriteScriptRecord(h, true, "Fall", 1, fall);
    if (story && !rivalsFall.empty()) {
        std::vector<std::uint8_t> won;
        for (const char* text : {rivalsFall.c_str(), "Victory"})
            AppendText(won, text);
        if (!err)
            err = WriteScriptRecord(h, true, "Won", 1, won);
    }
    CloseTmpFile(h);
    return err;
}

// The eight kingdom records: the camps' kingdoms take part with the medium
// starting resources, their start location and civilisation.
TError WriteKingdoms(tagMapHandle* h, const CMapLayout& map) {
    constexpr std::size_t kRecord = 152;
    std::vector<std::uint8_t> bytes(kRecord * 8, 0);
    for (std::size_t k = 0; k < 8; ++k) {
        std::uint8_t* r = bytes.data() + k * kRecord;
        std::snprintf(reinterpret_cast<char*>(r), 32, "Kingdom %zu", k + 1);
        std::snprintf(reinterpret_cast<char*>(r + 32), 32, "Quor %zu", k + 1);
        const bool camp = k < map.starts.size();
        r[64] = camp ? 1 : 0;
        r[66] = std::uint8_t(k + 1);
        r[67] = std::uint8_t(k + 1);
        const std::uint32_t medium[4] = {1500, 600, 800, 800};
        for (int i = 0; i < 4; ++i)
            StoreLE32(r + 68 + 4 * i, camp ? medium[i] : 0);
        StoreLE16(r + 84, camp ? std::uint16_t(map.starts[k].first) : 0xFFFF);
        StoreLE16(r + 86, camp ? std::uint16_t(map.starts[k].second) : 0xFFFF);
        r[88] = std::uint8_t(camp ? map.races[k] : 1);
        r[121] = 3;
    }
    return WriteKingdomInfo(h, bytes.data(), DWORD(bytes.size()));
}

// The order in which the map editor saves objects: keeps first, then gold
// and stone, then everything else; within each, by the 8 x 8 square of the
// map the object stands on (row after row), in the order laid. (Objects
// drawn larger than a square would come last in their group; the starter
// maps have none.)
std::vector<std::size_t> EditorObjectOrder(const CMapLayout& map) {
    const auto group = [](WORD classId) {
        return classId == 44 ? 0 : classId == 76 || classId == 78 ? 1 : 2;
    };
    const int squares = map.Size() / 8;
    const auto square = [&](const CMapLayout::TPlaced& o) {
        return std::clamp(o.y / 8, 0, squares - 1) * squares + std::clamp(o.x / 8, 0, squares - 1);
    };
    std::vector<std::size_t> order(map.objects.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& oa = map.objects[a];
        const auto& ob = map.objects[b];
        return std::pair(group(oa.classId), square(oa)) < std::pair(group(ob.classId), square(ob));
    });
    return order;
}

// The sections a map saved by the map editor always has: the default
// diplomacy and the five kingdom lists, each of eight empty lists.
TError WriteEditorSections(tagMapHandle* h) {
    BYTE diplomacy[TDiplomacy::kStoredSize];
    TDiplomacy().Write(diplomacy);
    TError err = OpenTmpFile(h, "diplomacy", 1);
    if (!err)
        err = WriteTmpFile(h, diplomacy, sizeof diplomacy);
    CloseTmpFile(h);
    const BYTE emptyLists[8] = {};
    for (const char* list : {"forbidden.buildings", "forbidden.units", "forbidden.researches",
                             "initial.researches", "forbidden.upgrades"}) {
        if (!err)
            err = OpenTmpFile(h, list, 1);
        if (!err)
            err = WriteTmpFile(h, emptyLists, sizeof emptyLists);
        CloseTmpFile(h);
    }
    return err;
}

// The map's song list, empty, written into the open map file as the map
// editor writes it.
TError WriteSongList() {
    CHashIni* ini = ZykvCreateIni();
    if (!ini)
        return ERR_FILE;
    TError err = ini->Set("MUSIC", "SONGSNUMBER", std::int32_t(0));
    QuorEnableFirstLevelFileOperations(1);
    if (!err)
        err = ini->Save("MAPS\\midis.ini");
    QuorEnableFirstLevelFileOperations(0);
    ZykvCloseIni(ini);
    return err;
}

// The title picture of "Two Camps" that the map list shows: the two camps,
// red and blue, on the shores of the lake between them, in a bevelled frame.
// The title picture of a map, drawn from the map itself: its land, water,
// rock and woods in miniature on a framed board, the camps marked in their
// kingdoms' colours, the map's name below.
CCanvas MapTitlePicture(const std::string& title, const std::vector<WORD>& tiles, int n,
                        const std::vector<std::pair<int, int>>& starts) {
    constexpr int kWidth = 240, kHeight = 180;
    constexpr int kSide = 136;
    constexpr int kLeft = (kWidth - kSide) / 2, kTop = 8;
    CCanvas c(kWidth, kHeight);
    FillMaterial(c, 0, 0, kWidth - 1, kHeight - 1, MAT_WOOD, 0, false);
    Bevel(c, 0, 0, kWidth - 1, kHeight - 1, 3, true, RAMP_BROWN);
    const int inks[5] = {Ink(RAMP_BLUE, 6), Ink(RAMP_BLUE, 10), Ink(RAMP_GREEN, 8), Ink(RAMP_SAND, 11),
                         Ink(RAMP_GREY, 8)};
    auto kindAt = [&](int x, int y) {
        const WORD t = tiles[std::size_t(y) * std::size_t(n) + std::size_t(x)];
        const int lo = (t >> 7) & 0xF, hi = (t >> 4) & 0x7, pattern = t & 0xF;
        int bits = 0;
        for (int i = 0; i < 4; ++i)
            bits += (pattern >> i) & 1;
        return std::min(bits >= 2 ? hi : lo, 4);
    };
    if (n > 0 && tiles.size() >= std::size_t(n) * std::size_t(n)) {
        for (int py = 0; py < kSide; ++py)
            for (int px = 0; px < kSide; ++px) {
                const int x = px * n / kSide, y = py * n / kSide;
                const WORD t = tiles[std::size_t(y) * std::size_t(n) + std::size_t(x)];
                const bool tree = (t >> 11) >= kFirstTreeId;
                c.Set(kLeft + px, kTop + py, tree ? Ink(RAMP_GREEN, 4) : inks[kindAt(x, y)]);
            }
        const int campRamps[8] = {RAMP_RED,  RAMP_BLUE, RAMP_SAND,  RAMP_GREEN,
                                  RAMP_SKIN, RAMP_GREY, RAMP_BROWN, RAMP_RED};
        for (std::size_t k = 0; k < starts.size() && k < 8; ++k) {
            const auto [sx, sy] = starts[k];
            if (sx < 0 || sy < 0 || sx >= n || sy >= n)
                continue;
            const int cx = kLeft + sx * kSide / n, cy = kTop + sy * kSide / n;
            c.FillEllipse(cx, cy, 6, 6, Ink(RAMP_GREY, 1));
            c.ShadedEllipse(cx, cy, 5, 5, campRamps[k], k == 7 ? 5 : 10);
        }
    }
    Bevel(c, kLeft - 2, kTop - 2, kLeft + kSide + 1, kTop + kSide + 1, 2, false, RAMP_BROWN);
    std::string upper;
    for (char ch : title)
        upper += char(std::toupper(static_cast<unsigned char>(ch)));
    const int scale = TextWidth(upper, 2) <= kWidth - 16 ? 2 : 1;
    TextCentred(c, kWidth / 2, kTop + kSide + (kHeight - kTop - kSide) / 2, upper, scale, Ink(RAMP_SAND, 13));
    return c;
}

// A picture of the map's own (under USER\ in the map file) and the header's
// mark that the map shows it as its title picture.
TError WriteTitlePicture(tagMapHandle* h, const CCanvas& picture) {
    const std::vector<std::uint8_t> bytes = Bmp8(picture);
    QuorEnableFirstLevelFileOperations(1);
    const TError err = ZykvWriteToFile("USER\\maptitle.bmp", bytes.data(), DWORD(bytes.size()));
    QuorEnableFirstLevelFileOperations(0);
    if (!err)
        h->option311 = 1;
    return err;
}

// A map file at a host path, titled `title`, with its own title picture when
// one is given.
TError WriteMapAt(const std::string& path, const std::string& title, const std::string& description,
                  const CMapLayout& map, const CCanvas* titlePicture = nullptr,
                  const TMissionScript* mission = nullptr, const char* terrainSet = "meadow") {
    tagMapHandle* h = CreateMapFile(path.c_str());
    if (!h)
        return ERR_FILE;
    h->mapSize = std::int16_t(map.Size());
    std::strncpy(h->title, title.c_str(), sizeof h->title - 1);
    std::strncpy(h->author, "Starter content", sizeof h->author - 1);
    std::strncpy(h->terrainSet, terrainSet, sizeof h->terrainSet - 1);
    h->playerCount = BYTE(map.starts.size());
    h->kingdomCount = BYTE(map.starts.size());
    // The description keeps its closing zero byte, as the map editor writes it.
    TError err = WriteDescription(h, description.c_str(), DWORD(description.size() + 1));
    const std::vector<WORD> tiles = map.Tiles();
    if (!err)
        err = WriteTiles(h, tiles.data(), DWORD(tiles.size() * 2));
    if (!err)
        err = WriteStartLocations(h, map);
    if (!err)
        err = WriteKingdoms(h, map);
    if (!err)
        err = WriteEditorSections(h);
    if (!err)
        err = OpenTmpFile(h, "objects", 1);
    for (std::size_t i : EditorObjectOrder(map)) {
        if (err)
            break;
        // Objects are numbered in the order they were laid.
        err = map.objects[i].write(h, WORD(i + 1));
    }
    CloseTmpFile(h);
    if (!err)
        err = WriteScript(h, mission);
    if (!err)
        err = WriteSongList();
    if (!err && titlePicture)
        err = WriteTitlePicture(h, *titlePicture);
    // The header fields the map editor owns, as it writes them: a map it
    // saves is a hand-made map (kind 2) with eight start locations.
    h->randomFlag = 0;
    h->mapKind = 2;
    h->kingdomCount = 8;
    if (!err)
        err = WriteHeader(h);
    if (!err)
        err = FlushMapFile(h);
    CloseMapFile(h);
    return err;
}

TError WriteMap(const CContentTree& tree, const std::string& name, const std::string& description,
                const CMapLayout& map, const char* terrainSet = "meadow") {
    const CCanvas title = MapTitlePicture(name, map.Tiles(), map.Size(), map.starts);
    return WriteMapAt(tree.HostPath("MAPS\\" + name + ".wmp"), name, description, map, &title, nullptr,
                      terrainSet);
}

// The stories of the campaign's missions.
constexpr char kLakeStory[] =
    "Beyond the lake the smoke of a stranger's fires rises every morning.\n\n"
    "A rival realm has crossed the hills and settled the far shore. Its people fell our trees, "
    "fish our waters and send riders along the border.\n\n"
    "The council has chosen you to lead the camp on the near shore. Gather wood and gold, raise "
    "walls and train soldiers, and when you are ready, drive the strangers back over the hills.\n\n"
    "The realm watches. Do not fail it.";
constexpr char kFordsStory[] =
    "The lake is ours, and the realm grows.\n\n"
    "South of the hills two rivers meet, and over them run the only bridges to the plains. Three "
    "realms have built their halls beside the fords and take a toll from every cart that crosses.\n\n"
    "Lead our people to the rivers. Hold the bridges, break the toll-keepers one by one, and "
    "open the road to the south.";
constexpr char kStraitStory[] =
    "The fords are won; the plains send their grain to our halls.\n\n"
    "One rival is left. Beaten at the rivers, its lord has fled across the strait to the far isle "
    "and builds ships to raid our shore.\n\n"
    "Build a fleet, carry an army over the water and end this war. When the far isle is ours, "
    "the First Realm stands alone and at peace.";

// The campaign, written as the campaign editor writes one: the mission maps
// as members MAPS\<key>.wmp, the mission list MAPS\Maps.ini (section "maps",
// "yes" for a mission open from the start) and MAPS\campaign description.ini
// (the title line, then the description, with its closing zero byte). Each
// mission opens with its own story, and once won names the next one (by the
// member's path, as the campaign screen starts the first); the last names
// none, which ends the campaign.
TError WriteCampaign(const CContentTree& tree) {
    struct TMission {
        const char* key;
        const char* title;
        const char* description;
        CMapLayout (*layout)();
        bool open;
        TMissionScript script;
    };
    const TMission missions[] = {
        {"lake",
         "The Lake Border",
         "A rival realm has settled the far shore of the lake. Build up your camp and drive it out.",
         TwoCamps,
         true,
         {kLakeStory, "IMAGES\\screens\\S_Scrplay\\lake.bmp", "SOUND\\Story\\lake.wav", "MUSIC\\4.mid",
          0x0002, "MAPS\\fords.wmp"}},
        {"fords",
         "The Four Fords",
         "Three realms hold the bridges over the two rivers. Win every ford.",
         FourFords,
         false,
         {kFordsStory, "IMAGES\\screens\\S_Scrplay\\fords.bmp", "SOUND\\Story\\fords.wav", "MUSIC\\2.mid",
          0x000E, "MAPS\\strait.wmp"}},
        {"strait",
         "Across the Strait",
         "The last rival waits beyond the strait. Take ship and end the war.",
         TwoIsles,
         false,
         {kStraitStory, "IMAGES\\screens\\S_Scrplay\\strait.bmp", "SOUND\\Story\\strait.wav", "MUSIC\\6.mid",
          0x0002, ""}},
    };
    const std::string campaignPath = tree.HostPath("CAMPAIGN\\The First Realm.wcm");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(campaignPath).parent_path(), ec);
    // Each map is made beside the campaign first and then copied in whole.
    std::vector<std::string> bytes;
    for (const TMission& m : missions) {
        const std::string staged = tree.HostPath(std::string("CAMPAIGN\\") + m.key + ".tmp");
        TError err = WriteMapAt(staged, m.title, m.description, m.layout(), nullptr, &m.script);
        std::ifstream in(staged, std::ios::binary);
        bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        in.close();
        std::filesystem::remove(staged, ec);
        if (err)
            return err;
        if (bytes.back().empty())
            return ERR_FILE;
    }
    _CampaignFile* campaign = CreateCampaignFile(campaignPath.c_str());
    if (!campaign)
        return ERR_FILE;
    QuorEnableFirstLevelFileOperations(1);
    TError err = nullptr;
    CHashIni* ini = ZykvCreateIni();
    if (!ini)
        err = ERR_FILE;
    for (std::size_t i = 0; !err && i < std::size(missions); ++i) {
        const std::string member = std::string("MAPS\\") + missions[i].key + ".wmp";
        err = ZykvWriteToFile(member.c_str(), bytes[i].data(), DWORD(bytes[i].size()));
        if (!err)
            err = ini->Add("maps", missions[i].key, missions[i].open ? "yes" : "no", nullptr, nullptr);
    }
    if (!err)
        err = ini->Save("MAPS\\Maps.ini");
    ZykvCloseIni(ini);
    const std::string description =
        "The First Realm\r\nA young realm by a lake must hold its border, then win the fords of the two "
        "rivers and the strait beyond.";
    if (!err)
        err = ZykvWriteToFile("MAPS\\campaign description.ini", description.c_str(),
                              DWORD(description.size() + 1));
    QuorEnableFirstLevelFileOperations(0);
    if (FlushCmpFile(campaign) != 1 && !err)
        err = ERR_FILE;
    CloseCampaignFile(campaign);
    return err;
}

// Copies every section of a map in memory into a new map file, then its header.
// The map's own title picture, drawn from its tiles and start locations.
CCanvas TitleOfMap(tagMapHandle* map, const std::string& title) {
    const int n = map->mapSize;
    std::vector<WORD> tiles(std::size_t(std::max(n, 0)) * std::size_t(std::max(n, 0)));
    if (tiles.empty() || ReadTiles(map, tiles.data(), DWORD(tiles.size() * 2), DWORD(tiles.size() * 2)))
        tiles.clear();
    std::vector<std::pair<int, int>> starts;
    if (!OpenTmpFile(map, "startlocations", 0)) {
        std::vector<std::uint8_t> bytes(GetTmpFileSize());
        if (!bytes.empty() && !ReadTmpFile(map, bytes.data(), DWORD(bytes.size())))
            for (std::size_t i = 0; i + 4 <= bytes.size() && i < 32; i += 4) {
                const int x = bytes[i] | bytes[i + 1] << 8, y = bytes[i + 2] | bytes[i + 3] << 8;
                if (x != 0xFFFF && y != 0xFFFF)
                    starts.emplace_back(x, y);
            }
        CloseTmpFile(map);
    }
    return MapTitlePicture(title, tiles, tiles.empty() ? 0 : n, starts);
}

TError CopyMapToFile(tagMapHandle* from, const std::string& path, const char* title) {
    const CCanvas picture = TitleOfMap(from, title);
    std::vector<std::vector<std::uint8_t>> sections;
    std::vector<const char*> names;
    // Every section but the header, which is written last.
    for (int i = 1; i < kMapSectionCount; ++i) {
        const char* name = GetMapSectionName(i);
        if (OpenTmpFile(from, name, 0))
            continue;
        std::vector<std::uint8_t> bytes(GetTmpFileSize());
        TError err = bytes.empty() ? nullptr : ReadTmpFile(from, bytes.data(), DWORD(bytes.size()));
        CloseTmpFile(from);
        if (err)
            return err;
        sections.push_back(std::move(bytes));
        names.push_back(name);
    }
    tagMapHandle header;
    std::memcpy(&header, from, sizeof header);
    tagMapHandle* to = CreateMapFile(path.c_str());
    if (!to)
        return ERR_FILE;
    TError err = nullptr;
    for (std::size_t i = 0; !err && i < sections.size(); ++i) {
        err = OpenTmpFile(to, names[i], 1);
        if (!err && !sections[i].empty())
            err = WriteTmpFile(to, sections[i].data(), DWORD(sections[i].size()));
        CloseTmpFile(to);
    }
    if (!err) {
        // Everything but the fields of the open file itself.
        const DWORD mountId = to->mountId;
        char sectionPath[kMapSectionPathSize];
        std::memcpy(sectionPath, to->sectionPath, sizeof sectionPath);
        const std::int32_t cursor = to->objectCursor;
        std::memcpy(to, &header, sizeof header);
        to->mountId = mountId;
        std::memcpy(to->sectionPath, sectionPath, sizeof sectionPath);
        to->objectCursor = cursor;
        std::memset(to->title, 0, sizeof to->title);
        std::strncpy(to->title, title, sizeof to->title - 1);
        err = WriteTitlePicture(to, picture);
        if (!err)
            err = WriteHeader(to);
    }
    if (!err)
        err = FlushMapFile(to);
    CloseMapFile(to);
    return err;
}

// A random map of the meadow set, made by the library's generator in memory
// and kept as a map file.
TError WriteRandomMap(const CContentTree& tree, const std::string& name, const std::string& description) {
    if (QuorLoadTerrain("meadow", 0xFFFF) != 0)
        return ERR_FILE;
    const BYTE races[kRandomMapPlayers] = {1, 2, 3, 1, 2, 3, 1, 2};
    tagNewMapSettings* settings = CreateMapStruct(nullptr, 96, 4, 0, 20261212, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0,
                                                  1, 1, 0, 0, 0, 0, 0, races, nullptr, nullptr, 0);
    tagMapHandle* map = QuorCreateRandomMap(settings);
    DeleteMapStruct(settings);
    if (!map) {
        QuorFreeTerrain();
        return ERR_FILE;
    }
    // The description keeps its closing zero byte, as the map editor writes it.
    TError err = WriteDescription(map, description.c_str(), DWORD(description.size() + 1));
    if (!err)
        err = CopyMapToFile(map, tree.HostPath("MAPS\\" + name + ".wmp"), name.c_str());
    CloseMapFile(map);
    QuorFreeTerrain();
    return err;
}

} // namespace

void WriteMaps(CContentTree& tree) {
    // The maps are written by the library itself, started on the new folder.
    const std::pair<std::string, std::string> names[] = {
        {"Two Camps", "Two realms face each other across a lake."},
        {"Four Fords", "Four realms, two rivers and four bridges."},
        {"Wild Meadow", "Four realms meet on a wild meadow of woods, hills and lakes."},
        {"Eight Realms", "Eight realms send their armies to the middle of a wide meadow."},
        {"Two Isles", "Two realms on two shores of a strait, each with a ship."},
        {"Winter Camps", "Two realms face each other across a frozen lake while the snow falls."},
    };
    // The program folder's map index, which also makes the folder.
    std::string index = "[MAPS]\n";
    for (const auto& [name, text] : names)
        index += name + " =\n";
    tree.WriteText("MAPS\\maps.ini", index);
    const std::string root = tree.HostPath("");
    SetProgramDirectoryOverride(root.c_str());
    MissingFiles().clear();
    SetMissingFileHandler([](const char* name) { MissingFiles().emplace_back(name); });
    ResetClassNames();
    ResetMapFileState();
    TError err = QuorInitFileSystem();
    if (!err && QuorLoadStrings() != 0)
        err = ERR_FILE;
    if (!err)
        err = LoadData(LOADDATA_EDITOR);
    if (!err) {
        QuorLoadTerrainSets();
        err = InitGraphics();
    }
    if (!err && !MissingFiles().empty())
        tree.Fail("missing data file while writing the maps: " + MissingFiles().front());
    if (!err && tree.Ok()) {
        if (!(err = WriteMap(tree, names[0].first, names[0].second, TwoCamps())))
            err = WriteMap(tree, names[1].first, names[1].second, FourFords());
        if (!err)
            err = WriteRandomMap(tree, names[2].first, names[2].second);
        if (!err)
            err = WriteMap(tree, names[3].first, names[3].second, EightRealms());
        if (!err)
            err = WriteMap(tree, names[4].first, names[4].second, TwoIsles());
        if (!err)
            err = WriteMap(tree, names[5].first, names[5].second, TwoCamps(), "winter");
        if (!err)
            err = WriteCampaign(tree);
    }
    QuorFreeTerrain();
    FreeData();
    QuorFreeTerrainSets();
    DoneGraphics();
    QuorFreeStrings();
    ResetMapFileState();
    QuorDoneFileSystem();
    ResetClassNames();
    SetMissingFileHandler(nullptr);
    SetProgramDirectoryOverride(nullptr);
    if (err)
        tree.Fail(std::string("map writing failed: ") + err);
}

// The placement passes of the generator: castles, towers, gold and stone,
// objects and trees near the castles, and the free-standing objects of the
// whole map.
#include "gamedata/randommap/RandomMapBuilder.h"

#include "engine/core/Rnd.h"
#include "engine/core/StringUtil.h"
#include "gamedata/defs/DefsDebug.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr WORD kClassPeon = 1;
constexpr WORD kClassTower = 40;
constexpr WORD kClassCastle = 44;
constexpr WORD kClassGateway = 72;
constexpr WORD kClassGold = 76;
constexpr WORD kClassStone = 78;
constexpr WORD kClassItemPlus = 81;
constexpr WORD kClassRuin = 83;
constexpr WORD kClassItemMagic = 104;
constexpr WORD kClassItemHealth = 106;
constexpr WORD kClassGroundObject = 107;
constexpr WORD kClassGroundPatch = 108;
constexpr WORD kClassCow = 110;
constexpr WORD kClassBird = 112;
constexpr WORD kClassFishPatch = 115;
constexpr WORD kClassEagle = 119;

constexpr int kNearCastleObjects = 3;
constexpr int kNearCastleTrees = 30;
constexpr int kTowersPerPlayer = 3;
constexpr int kTowerMargin = 3;
constexpr int kFarDraws = 40;
constexpr int kFreeTries = 6999;
constexpr int kDrawDefTries = 7000;
constexpr BYTE kNatureBlock = 10;

constexpr int kLargestPatches[7] = {4, 6, 8, 10, 16, 24, 32};
constexpr int kLargestRocks[7] = {1, 1, 1, 1, 1, 2, 3};

// Gold and stone by resource level: near amount, far count, far range.
struct TResourceLevel {
    DWORD near;
    int farCount;
    int farLo;
    int farHi;
};
// Indexed by the resource setting, with values above 2 held to the last row. Amounts are rounded
// down to hundreds when stored: a far draw of 2875 becomes 2800.
constexpr TResourceLevel kResourceLevels[3] = {
    {2300, 2, 2300, 3700},
    {3700, 2, 3700, 5200},
    {5200, 3, 5200, 7500},
};

constexpr int kMagicNumbers[7] = {9, 17, 14, 1, 12, 5, 2};
const char* const kBooks[3] = {"item_book1", "item_book2", "item_book3"};
const char* const kBows[3] = {"item_bow1", "item_bow2", "item_bow3"};
const char* const kShields[3] = {"item_shield1", "item_shield2", "item_shield3"};
const char* const kSwords[4] = {"item_sword", "item_sword1", "item_sword2", "item_sword3"};
const char* const kPotions[5] = {"item_potion2", "item_potion4", "item_potion3", "item_potion7",
                                 "item_potion6"};

// Gives an index into a list of count entries. The count must be at least 1, as zero would ask for
// the range 0 to -1; the callers test their lists for empty first.
int Pick(CRnd& rnd, std::size_t count) {
    return int(rnd.Get(0, LONG(count) - 1));
}

} // namespace

// Cuts the text to 95 characters. The finished line goes to DefsDebugText as an argument, so that
// a percent sign in it is not read as a format.
void CRandomMapBuilder::Note(const char* format, ...) {
    char line[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    m_map.debug.push_back(line);
    DefsDebugText("%s", line);
}

TRandomMapObject CRandomMapBuilder::Base(WORD classId, int x, int y, BYTE race, BYTE block) const {
    TRandomMapObject object{};
    object.record = RMREC_BASE;
    object.classId = classId;
    object.x = x;
    object.y = y;
    object.race = race;
    object.block = block;
    return object;
}

// The first match in table order wins, whatever its letter case. The pointer looks into m_drawDefs
// and lasts as long as that vector is left unchanged.
const TRandomMapDrawDef* CRandomMapBuilder::FindDrawDef(const char* name) const {
    for (const TRandomMapDrawDef& def : m_drawDefs) {
        if (StrCompareNoCase(def.name.c_str(), name) == 0)
            return &def;
    }
    return nullptr;
}

const TRandomMapObjectDef* CRandomMapBuilder::FindObjectDef(WORD classId) const {
    for (const TRandomMapObjectDef& def : m_objectDefs) {
        if (def.classId == classId)
            return &def;
    }
    return nullptr;
}

// Bits 7 to 9 and 4 to 6 of a tile hold its two terrain kinds, and one water kind is enough. On a
// cliff tile the lower field is not read as a kind. Code 0x120 has kind 2 in both fields.
bool CRandomMapBuilder::TileHasWater(int x, int y) const {
    const DWORD code = Work(x, y);
    if (code & kCliffTileBit)
        return IsWaterKind((code >> 7) & 7);
    return IsWaterKind((code >> 7) & 7) || IsWaterKind((code >> 4) & 7);
}

void CRandomMapBuilder::MarkOccupied(int x, int y, int width, int height, DWORD mark) {
    for (int j = y; j < y + height; ++j) {
        for (int i = x; i < x + width; ++i) {
            if (InMap(i, j))
                Work(i, j) |= mark;
        }
    }
}

// Lists the top left cells, relative to the shape, of boxes lying wholly on castle or tower cells.
// A row of 5 usable cells gives a box 3 wide the positions 0, 1 and 2. Pick draws an index into
// the list, so another scan order would give another map from the same seed.
std::vector<TCell> CRandomMapBuilder::BoxCandidates(const TPlayerShape& shape, int width, int height,
                                                    bool castle) const {
    std::vector<TCell> list;
    if (!shape.present || width <= 0 || height <= 0)
        return list;
    for (int cy = 0; cy + height <= shape.height; ++cy) {
        for (int cx = 0; cx + width <= shape.width; ++cx) {
            bool whole = true;
            for (int j = cy; j < cy + height && whole; ++j) {
                for (int i = cx; i < cx + width && whole; ++i) {
                    // Shapes may overlap on crowded maps: a box must also be
                    // free of what other players already have there.
                    whole = (castle ? shape.IsCastle(i, j) : shape.IsTower(i, j)) &&
                            !(Work(shape.x + i, shape.y + j) & kWorkOccupied);
                }
            }
            if (whole)
                list.push_back({cx, cy});
        }
    }
    return list;
}

// Repeats the test of BoxCandidates on a list already made, after cells were cleared or marked.
// The candidates that remain keep their order.
void CRandomMapBuilder::DropInvalid(const TPlayerShape& shape, std::vector<TCell>& list, int width,
                                    int height, bool castle) const {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const TCell& c) {
                                  for (int j = c.y; j < c.y + height; ++j) {
                                      for (int i = c.x; i < c.x + width; ++i) {
                                          if (!(castle ? shape.IsCastle(i, j) : shape.IsTower(i, j)) ||
                                              (Work(shape.x + i, shape.y + j) & kWorkOccupied))
                                              return true;
                                      }
                                  }
                                  return false;
                              }),
               list.end());
}

void CRandomMapBuilder::PlaceCastle(int slot) {
    TPlayerShape& shape = m_shapes[std::size_t(slot)];
    const TRandomMapDrawDef* def = FindDrawDef("e_castle");
    if (!shape.present || !def || def->width <= 0 || def->height <= 0)
        return;
    const int w = def->width;
    const int h = def->height;
    // The box is two larger than the castle, which leaves a free ring one cell wide around it.
    // Just the castle's own footprint is then cleared from the castle cells; the ring stays
    // available to PlaceNearCastleObjects.
    const std::vector<TCell> list = BoxCandidates(shape, w + 2, h + 2, true);
    if (list.empty())
        return;
    const TCell c = list[std::size_t(Pick(m_rnd, list.size()))];
    const int cx = c.x + 1;
    const int cy = c.y + 1;
    for (int j = cy; j < cy + h; ++j) {
        for (int i = cx; i < cx + w; ++i)
            shape.castle[std::size_t(j) * shape.width + i] = 0;
    }
    const int x = shape.x + cx;
    const int y = shape.y + cy;
    MarkOccupied(x, y, w, h, kWorkOccupied);
    m_map.castleX[std::size_t(slot)] = x;
    m_map.castleY[std::size_t(slot)] = y;
    AddObject(Base(kClassCastle, x, y, m_settings.race[slot], m_settings.number[slot]));
    Note("Castle - x: %lu, y: %lu\n", (unsigned long)x, (unsigned long)y);
}

// Takes the sides in turn from a drawn starting side, so towers spread around the shape's middle
// instead of gathering on one side. The pass ends after three, or earlier when all four lists are
// empty.
void CRandomMapBuilder::PlaceTowers(int slot) {
    TPlayerShape& shape = m_shapes[std::size_t(slot)];
    const TRandomMapDrawDef* def = FindDrawDef("e_wood_tower");
    if (!shape.present || !def || def->width <= 0 || def->height <= 0)
        return;
    const int w = def->width;
    const int h = def->height;
    const int bw = w + kTowerMargin;
    const int bh = h + kTowerMargin;
    // The candidates by the side of the shape's central 10 x 10 square on
    // which they lie: 0 above, 1 right, 2 below, 3 left.
    const int left = shape.width / 2 - 5;
    const int top = shape.height / 2 - 5;
    const int right = left + 9;
    const int bottom = top + 9;
    std::vector<TCell> sides[4];
    for (const TCell& c : BoxCandidates(shape, bw, bh, false)) {
        // A candidate is sorted by its tower's centre. Above is tested first, so one that is both
        // above and to the left goes to side 0; one inside the central square joins no list. In a
        // shape 30 cells wide that square covers columns 10 to 19.
        const int tx = c.x + 1 + w / 2;
        const int ty = c.y + 1 + h / 2;
        if (ty < top)
            sides[0].push_back(c);
        else if (tx > right)
            sides[1].push_back(c);
        else if (ty > bottom)
            sides[2].push_back(c);
        else if (tx < left)
            sides[3].push_back(c);
    }
    int side = m_rnd.Get(0, 3);
    for (int placed = 0; placed < kTowersPerPlayer;) {
        if (sides[0].empty() && sides[1].empty() && sides[2].empty() && sides[3].empty())
            break;
        std::vector<TCell>& list = sides[side];
        // Moved on before the empty test, so that an exhausted side passes the turn to the next
        // instead of holding the loop.
        side = (side + 1) % 4;
        if (list.empty())
            continue;
        const TCell c = list[std::size_t(Pick(m_rnd, list.size()))];
        const int cx = c.x + 1;
        const int cy = c.y + 1;
        // Candidates of the other sides are kept, so one of them may later
        // stand on a tower of this pass: such a tower is not written, but it
        // counts and changes the cells and lists as any other, so that the
        // draws stay the same.
        bool free = true;
        for (int j = cy; j < cy + h; ++j) {
            for (int i = cx; i < cx + w; ++i) {
                free = free && !(Work(shape.x + i, shape.y + j) & kWorkOccupied);
                shape.tower[std::size_t(j) * shape.width + i] = 0;
            }
        }
        // The candidates of this side whose box meets the tower go.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const TCell& o) {
                                      // With a tower 2 wide at column 10 and boxes 5 wide, boxes
                                      // starting at columns 6 to 11 meet it if their rows do too.
                                      // The drawn candidate starts at column 9 and goes as well,
                                      // so the list shrinks with every tower.
                                      return o.x < cx + w && o.x + bw > cx && o.y < cy + h && o.y + bh > cy;
                                  }),
                   list.end());
        MarkOccupied(shape.x + cx, shape.y + cy, w, h, kWorkOccupied);
        if (free) {
            AddObject(Base(kClassTower, shape.x + cx, shape.y + cy, m_settings.race[slot],
                           m_settings.number[slot]));
        }
        ++placed;
    }
}

// The object is kept in m_resources by kind and player instead of going through AddObject. Kind 0
// is gold.
void CRandomMapBuilder::PlaceResourceNear(int slot, int kind) {
    TPlayerShape& shape = m_shapes[std::size_t(slot)];
    const WORD classId = kind == 0 ? kClassGold : kClassStone;
    const TRandomMapObjectDef* def = FindObjectDef(classId);
    if (!shape.present || !def)
        return;
    const int w = std::max(def->width, 1);
    const int h = std::max(def->height, 1);
    const TResourceLevel& level = kResourceLevels[std::min<int>(m_settings.resources, 2)];
    std::vector<TCell> list = BoxCandidates(shape, w + 2, h + 2, false);
    // One object near the castle; with no room left on the tower cells there is none.
    if (list.empty())
        return;
    const TCell c = list[std::size_t(Pick(m_rnd, list.size()))];
    // The ring is cleared along with the object, so later boxes on this shape's tower cells keep a
    // cell away from it; the object's own tiles alone are marked occupied.
    for (int j = c.y; j < c.y + h + 2; ++j) {
        for (int i = c.x; i < c.x + w + 2; ++i)
            shape.tower[std::size_t(j) * shape.width + i] = 0;
    }
    const int x = shape.x + c.x + 1;
    const int y = shape.y + c.y + 1;
    MarkOccupied(x, y, w, h, kWorkOccupied);
    TRandomMapObject object{};
    object.record = RMREC_RESOURCE;
    object.classId = classId;
    object.x = x;
    object.y = y;
    object.resourceKind = kind;
    object.amount = level.near / 100 * 100;
    m_resources[kind][std::size_t(slot)].push_back(object);
    Note("Res %s - x: %lu, y: %lu\n", kind == 0 ? "Gold" : "Stone", (unsigned long)x, (unsigned long)y);
}

// Draws positions in the player's area but outside the shape's box, and checks the whole
// footprint. The amount is drawn after a position is found, so a failed search spends position
// draws alone.
void CRandomMapBuilder::PlaceResourceFar(int slot, int kind) {
    const WORD classId = kind == 0 ? kClassGold : kClassStone;
    const TRandomMapObjectDef* def = FindObjectDef(classId);
    if (!def)
        return;
    const int w = std::max(def->width, 1);
    const int h = std::max(def->height, 1);
    const TResourceLevel& level = kResourceLevels[std::min<int>(m_settings.resources, 2)];
    const TPlayerArea& area = m_areas[std::size_t(slot)];
    const TPlayerShape& shape = m_shapes[std::size_t(slot)];
    for (int n = 0; n < level.farCount; ++n) {
        bool found = false;
        int x = 0;
        int y = 0;
        for (int draw = 0; draw < kFarDraws && !found; ++draw) {
            x = m_rnd.Get(area.x0, area.x1 - w - 1);
            y = m_rnd.Get(area.y0, area.y1 - h - 1);
            // From w columns left of the shape's box to its right edge, and
            // from h rows above it to its lower edge.
            if (shape.present && x >= shape.x - w && x <= shape.x + shape.width - 1 && y >= shape.y - h &&
                y <= shape.y + shape.height - 1)
                continue;
            found = true;
            for (int j = y; j < y + h && found; ++j) {
                for (int i = x; i < x + w && found; ++i) {
                    // 0x1FC00 covers bits 10 to 16, with the tree number among them from bit 11,
                    // so a tile with a tree is refused. InMap comes first because the other tests
                    // read the tile.
                    found = InMap(i, j) && !TileHasWater(i, j) && !(Work(i, j) & (0x1FC00u | kWorkLandMark));
                }
            }
        }
        // Forty failed draws end the pass for this player and kind, including objects not yet
        // tried.
        if (!found)
            return;
        MarkOccupied(x, y, w, h, kWorkOccupied);
        TRandomMapObject object{};
        object.record = RMREC_RESOURCE;
        object.classId = classId;
        object.x = x;
        object.y = y;
        object.resourceKind = kind;
        object.amount = DWORD(m_rnd.Get(level.farLo, level.farHi)) / 100 * 100;
        m_resources[kind][std::size_t(slot)].push_back(object);
        Note("Res %s - x: %lu, y: %lu\n", kind == 0 ? "Gold" : "Stone", (unsigned long)x, (unsigned long)y);
    }
}

// The list is made once, so a drawn cell is erased from it; the mark on the map alone would not
// stop a second peon from getting the same cell. Fewer than three free castle cells give fewer
// peons.
void CRandomMapBuilder::PlaceNearCastleObjects(int slot) {
    TPlayerShape& shape = m_shapes[std::size_t(slot)];
    if (!shape.present)
        return;
    std::vector<TCell> cells = BoxCandidates(shape, 1, 1, true);
    for (int n = 0; n < kNearCastleObjects && !cells.empty(); ++n) {
        const std::size_t i = std::size_t(Pick(m_rnd, cells.size()));
        const TCell c = cells[i];
        cells.erase(cells.begin() + std::ptrdiff_t(i));
        const int x = shape.x + c.x;
        const int y = shape.y + c.y;
        MarkOccupied(x, y, 1, 1, kWorkLandMark);
        AddObject(Base(kClassPeon, x, y, m_settings.race[slot], m_settings.number[slot]));
    }
}

// Plants up to 30 trees, each in the middle of a 3 x 3 box of tower cells. The whole box is
// cleared after a tree and boxes that meet it are dropped: a tree at column 5 uses columns 4 to 6,
// so the next to its right in that row stands at 8 or beyond.
void CRandomMapBuilder::PlaceNearCastleTrees(int slot) {
    TPlayerShape& shape = m_shapes[std::size_t(slot)];
    if (!shape.present)
        return;
    std::vector<TCell> list = BoxCandidates(shape, 3, 3, false);
    int placed = 0;
    while (placed < kNearCastleTrees && !list.empty()) {
        const std::size_t i = std::size_t(Pick(m_rnd, list.size()));
        const TCell c = list[i];
        const int x = shape.x + c.x + 1;
        const int y = shape.y + c.y + 1;
        bool rejected = !InMap(x, y);
        int kindA = 0;
        int kindB = 0;
        std::size_t countA = 0;
        std::size_t countB = 0;
        if (!rejected) {
            const DWORD work = Work(x, y);
            kindA = (work >> 7) & 7;
            kindB = (work >> 4) & 7;
            countA = m_source.TreesAllowedOn(kindA).size();
            countB = m_source.TreesAllowedOn(kindB).size();
            rejected = TileHasWater(x, y) ||
                       (work & (0xFC00u | kWorkOccupied | kWorkAirMark | kWorkLandMark)) ||
                       (countA == 0 && countB == 0);
        }
        if (rejected) {
            // Such a tile stays unfit for the rest of this pass: its candidate
            // goes, so the pass ends when only unfit candidates remain.
            list.erase(list.begin() + std::ptrdiff_t(i));
            continue;
        }
        const int k = int(std::max(countA, countB));
        // The kind that allows more trees is used, the second on a tie. Draws of 0 and 1 both
        // become 1: with k at 4, the five possible draws give 1, 1, 2, 3 and 4.
        const int g = m_rnd.Get(0, k);
        const int tree =
            countA > countB ? PickTree(kindA, kindA, std::max(g, 1)) : PickTree(kindB, kindB, std::max(g, 1));
        // The tree number goes into the work map and the written tiles together, from bit 11 up,
        // so that both describe the same tile. Tree 3 adds 0x1800; the mask 0x7FF keeps the eleven
        // bits below.
        Work(x, y) = (Work(x, y) & ~kWorkTreeMask) | DWORD(tree) << 11;
        WORD& code = m_map.tiles[std::size_t(y) * m_n + x];
        code = WORD((code & 0x7FF) | tree << 11);
        for (int j = c.y; j < c.y + 3; ++j) {
            for (int ii = c.x; ii < c.x + 3; ++ii)
                shape.tower[std::size_t(j) * shape.width + ii] = 0;
        }
        DropInvalid(shape, list, 3, 3, false);
        ++placed;
    }
}

// Air objects avoid other air objects alone and may hang over anything on the ground. Water
// objects need water in both kinds of every tile, while land objects refuse any tile that
// TileHasWater reports. A footprint reaching off the map is refused for all three.
bool CRandomMapBuilder::FreeFits(int terrain, int x, int y, int width, int height) const {
    for (int j = y; j < y + height; ++j) {
        for (int i = x; i < x + width; ++i) {
            if (!InMap(i, j))
                return false;
            const DWORD work = Work(i, j);
            if (terrain == 0) {
                if (work & kWorkAirMark)
                    return false;
            } else if (terrain == 2) {
                const int a = (work >> 7) & 7;
                const int b = (work >> 4) & 7;
                if ((work & (kCliffTileBit | kWorkWaterMark | kWorkOccupied)) || !IsWaterKind(a) ||
                    !IsWaterKind(b))
                    return false;
            } else {
                if (TileHasWater(i, j) || (work & (0x1FC00u | kWorkLandMark)))
                    return false;
            }
        }
    }
    return true;
}

// Must set the mark that the same terrain's branch of FreeFits tests, or two objects of one
// terrain could overlap.
void CRandomMapBuilder::MarkFree(int terrain, int x, int y, int width, int height) {
    const DWORD mark = terrain == 0 ? kWorkAirMark : (terrain == 2 ? kWorkWaterMark : kWorkLandMark);
    MarkOccupied(x, y, width, height, mark);
}

// Returns the top left tiles of the objects placed, which may be fewer than count, as all of them
// share one budget of tries. Each success is marked at once, so later ones in the same call avoid
// it. Writing the objects is left to the caller.
std::vector<TCell> CRandomMapBuilder::PlaceFree(const TRandomMapObjectDef& def, int width, int height,
                                                int margin, int count) {
    std::vector<TCell> placed;
    if (count <= 0)
        return placed;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Birds and eagles ignore the caller's margin: on a map 64 tiles wide they start between 16
    // and 47, where a margin of 4 gives 4 to 59.
    const int m = (def.classId == kClassBird || def.classId == kClassEagle) ? 16 : margin;
    for (int tries = 0; tries < kFreeTries && int(placed.size()) < count; ++tries) {
        const int x = m_rnd.Get(m, m_n - m - 1);
        const int y = m_rnd.Get(m, m_n - m - 1);
        if (!FreeFits(def.terrain, x, y, width, height))
            continue;
        MarkFree(def.terrain, x, y, width, height);
        placed.push_back({x, y});
    }
    return placed;
}

// Places objects of one draw definition on land, where a ring of one tile around the footprint
// must fit too. The footprint alone is marked, so two neighbours may share the ring tile between
// them. Every object has its own budget of tries, and one that runs out is left out.
std::vector<TCell> CRandomMapBuilder::PlaceByDrawDef(const TRandomMapDrawDef& def, int count, bool keepAway) {
    std::vector<TCell> placed;
    const int w = std::max(def.width, 1);
    const int h = std::max(def.height, 1);
    for (int n = 0; n < count; ++n) {
        for (int tries = 0; tries < kDrawDefTries; ++tries) {
            const int x = m_rnd.Get(0, m_n - w - 1);
            const int y = m_rnd.Get(0, m_n - h - 1);
            if (keepAway) {
                bool meets = false;
                for (const TPlayerShape& shape : m_shapes) {
                    if (shape.present && x <= shape.x + shape.width - 1 && x + w - 1 >= shape.x &&
                        y <= shape.y + shape.height - 1 && y + h - 1 >= shape.y)
                        meets = true;
                }
                if (meets)
                    continue;
            }
            bool fits = true;
            // The ring must lie on the map, so x 0 fails at column -1, while the largest draw, m_n
            // - w - 1, just has its ring in the last column.
            for (int j = y - 1; j <= y + h && fits; ++j) {
                for (int i = x - 1; i <= x + w && fits; ++i) {
                    fits = InMap(i, j) && !TileHasWater(i, j) && !(Work(i, j) & (0x1FC00u | kWorkLandMark));
                }
            }
            if (!fits)
                continue;
            MarkOccupied(x, y, w, h, kWorkLandMark);
            placed.push_back({x, y});
            break;
        }
    }
    return placed;
}

// The passes share m_rnd, and marks left by one limit the next. Changing their order, or the
// number of draws in one, changes what comes after for the same seed.
void CRandomMapBuilder::PlaceFurtherObjects() {
    const int players = m_settings.playerCount;
    // Magic gateways.
    if (!m_plain && m_settings.gateways) {
        if (const TRandomMapObjectDef* def = FindObjectDef(kClassGateway)) {
            for (const TCell& c : PlaceFree(*def, def->width, def->height, def->width + 2, players / 2))
                AddObject(Base(kClassGateway, c.x, c.y, 0, kNatureBlock));
        }
    }
    // Ruins.
    if (!m_plain && m_settings.ruins == 1) {
        std::vector<const TRandomMapDrawDef*> ruins;
        for (const TRandomMapDrawDef& def : m_drawDefs) {
            if (def.groundKind & 4)
                ruins.push_back(&def);
        }
        const TRandomMapObjectDef* ruinDef = FindObjectDef(kClassRuin);
        if (!ruins.empty()) {
            for (int n = 0; n < players + 1; ++n) {
                const TRandomMapDrawDef* def = ruins[std::size_t(Pick(m_rnd, ruins.size()))];
                // PlaceFree takes class and terrain from an object definition, so one is made up
                // here with the drawn definition's size; land stands in when the ruin class has no
                // definition.
                TRandomMapObjectDef cls{kClassRuin, 0, ruinDef ? ruinDef->terrain : 1, def->width,
                                        def->height};
                for (const TCell& c : PlaceFree(cls, def->width, def->height, def->width + 2, 1)) {
                    TRandomMapObject object = Base(kClassRuin, c.x, c.y, 0, kNatureBlock);
                    object.record = RMREC_RUIN;
                    object.name = def->name;
                    AddObject(object);
                }
            }
        }
    }
    // Ground patches and rocks.
    if (m_settings.patches || m_settings.rocks) {
        // The ground kind is compared whole below, unlike the ruin test on a single bit, so a
        // definition with several bits set is neither patch nor rock here.
        for (const TRandomMapDrawDef& def : m_drawDefs) {
            if (!def.hasDisplayName)
                continue;
            int count = 0;
            bool rock = false;
            if (def.groundKind == 1 && m_settings.patches) {
                count = m_rnd.Get(0, kLargestPatches[m_sizeIndex]);
            } else if (def.groundKind == 2 && m_settings.rocks) {
                count = m_rnd.Get(0, kLargestRocks[m_sizeIndex]);
                rock = true;
            } else {
                continue;
            }
            if (count == 0)
                continue;
            // Rocks keep away from the players' shapes; patches may lie within them.
            for (const TCell& c : PlaceByDrawDef(def, count, rock)) {
                TRandomMapObject object{};
                object.record = RMREC_ANIMATION;
                object.classId = rock ? kClassGroundObject : kClassGroundPatch;
                // Animation records take the position in 32nds of a tile, so tile 5 becomes 160.
                object.x = c.x * 32;
                object.y = c.y * 32;
                object.name = def.name;
                object.value = rock ? 100 : 1;
                AddObject(object);
            }
        }
    }
    // Fish.
    {
        const int ka = m_plain ? 0 : int(m_map.cornersA);
        // The range grows with cornersA: 4096 gives 11 to 45, and a plain map 0 to 0. The draw
        // happens even without a fish definition, so the draws after it stay in step.
        const int count = m_rnd.Get(ka / 361, 4 * ka / 361);
        if (const TRandomMapObjectDef* def = FindObjectDef(kClassFishPatch)) {
            for (const TCell& c : PlaceFree(*def, def->width, def->height, 4, count)) {
                TRandomMapObject object = Base(kClassFishPatch, c.x, c.y, 0, 0);
                object.record = RMREC_FISH;
                object.amount = 1000;
                AddObject(object);
            }
        }
    }
    if (m_settings.animals || m_settings.items)
        PlaceItemsAndAnimals();
}

// Both counts are drawn once, before the table is walked, and serve every matching definition.
// With m_n at 128 they come to 3 to 7 animals and 5 to 14 items of each definition, or fewer where
// PlaceFree runs out of tries.
void CRandomMapBuilder::PlaceItemsAndAnimals() {
    const int a = m_rnd.Get(1, 5) + m_n / 64;
    const int b = m_rnd.Get(1, 10) + m_n / 32;
    for (const TRandomMapObjectDef& def : m_objectDefs) {
        if (m_settings.animals && (def.flags & 0x0020) && def.classId != kClassCow) {
            for (const TCell& c : PlaceFree(def, def.width, def.height, 1, a))
                AddObject(Base(def.classId, c.x, c.y, 0, kNatureBlock));
        }
        if (m_settings.items && (def.classId == kClassItemMagic || def.classId == kClassItemPlus ||
                                 def.classId == kClassItemHealth)) {
            // PlaceFree finds all places for the definition before the loop body runs, so the
            // position draws come together, ahead of the draws for the items' contents.
            for (const TCell& c : PlaceFree(def, def.width, def.height, 1, b)) {
                TRandomMapObject object = Base(def.classId, c.x, c.y, 0, 0);
                object.values = {0, 0, 0};
                if (def.classId == kClassItemMagic) {
                    object.record = RMREC_ITEM_MAGIC;
                    object.name = kBooks[m_rnd.Get(0, 2)];
                    object.values[0] = kMagicNumbers[m_rnd.Get(0, 6)];
                    object.values[1] = m_rnd.Get(1, 5);
                    object.values[2] = m_rnd.Get(1, 3);
                } else if (def.classId == kClassItemPlus) {
                    object.record = RMREC_ITEM_WEAPON;
                    const int kind = m_rnd.Get(2, 4);
                    if (kind == 2)
                        object.name = kBows[m_rnd.Get(0, 2)];
                    else if (kind == 3)
                        object.name = kShields[m_rnd.Get(0, 2)];
                    else
                        object.name = kSwords[m_rnd.Get(0, 3)];
                    const int bonus = m_rnd.Get(5, 15);
                    // A bow's bonus goes into the second byte and a shield's or sword's into the
                    // lowest: 12 becomes 3072 for a bow.
                    object.values[0] = kind == 2 ? bonus << 8 : bonus;
                } else {
                    object.record = RMREC_ITEM_POTION;
                    const int r = m_rnd.Get(0, 1);
                    // r splits the potions: 0 takes names 0 and 1 with amounts from 10 to 50, 1
                    // takes names 2 to 4 with amounts from 2 to 8. The index j is itself written
                    // to the object, so the order of kPotions matters.
                    const int j = r == 1 ? m_rnd.Get(2, 4) : m_rnd.Get(0, 1);
                    object.name = kPotions[j];
                    object.values[0] = j;
                    object.values[1] = r == 0 ? m_rnd.Get(10, 50) : m_rnd.Get(2, 8);
                }
                AddObject(object);
            }
        }
    }
}

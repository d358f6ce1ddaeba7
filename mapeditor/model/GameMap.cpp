/*
 * Holds the map as a grid of corner words (terrain, tree, cliff mark and cliff side) and works out
 * a tile's word from its four corners on request. Working out a tile also removes cliff marks that
 * form no valid piece, so reading tiles can change corners. The brush and cliff helpers adjust the
 * corners around an edit, and the ring helpers supply the walk they share. Object and wall flags
 * live in a separate array with one byte per tile, empty when the map keeps none. Loading and
 * saving convert between corners and tile words.
 */
#include "mapeditor/model/GameMap.h"

#include "engine/graphics/DrawDef.h"
#include "mapeditor/model/VisualObj.h"

#include <algorithm>
#include <array>

namespace {

// Cliff pieces by (quadrant, shape, side): built once for the process.
struct TCliffTable {
    // Indexed by quadrant of the 2 x 2 tile block (0 upper left, 1 upper right, 2 lower right, 3
    // lower left), then by shape, then by side bit. Shape bits 1, 2, 4 and 8 are the marked
    // midpoints of the block's top, right, lower and left edges.
    std::array<std::array<std::array<signed char, 2>, 16>, 4> piece{};

    TCliffTable() {
        // Shapes 0, 7, 11, 13, 14 and 15 get no entry below and keep -1: a block needs one or two
        // marked midpoints to have a piece.
        for (auto& q : piece)
            for (auto& s : q)
                s = {-1, -1};
        struct TBase {
            int shape;
            int r1, k1; // side bit 1
            int r0, k0; // side bit 0
        };
        // In the order the shapes were entered.
        const TBase bases[] = {{6, 0, 3, 0, 0}, {10, 1, 0, 1, 2}, {12, 2, 0, 1, 3}, {5, 2, 1, 0, 1},
                               {9, 2, 2, 1, 4}, {3, 0, 4, 0, 2},  {1, 2, 4, 2, 6},  {4, 2, 3, 2, 5},
                               {8, 1, 5, 1, 6}, {2, 0, 5, 0, 6}};
        // The right half of a block lies one row of 14 further on and the lower half one column
        // further on, so the pieces are stored transposed to the map.
        const int quadrantStep[4] = {0, 14, 15, 1};
        for (const TBase& b : bases) {
            for (int side = 1; side >= 0; --side) {
                // A block takes two rows (28 pieces) and two columns. Shape 6 with side 1 has r 0
                // and k 3, so its base is 6 and quadrants 0 to 3 get pieces 6, 20, 21 and 7.
                const int base = side ? b.r1 * 28 + b.k1 * 2 : b.r0 * 28 + b.k0 * 2;
                for (int q = 0; q < 4; ++q)
                    piece[q][b.shape][side] = static_cast<signed char>(base + quadrantStep[q]);
            }
        }
    }
};

const TCliffTable& CliffTable() {
    static const TCliffTable table;
    return table;
}

// The cliff mark and side bit of each piece's top-left corner, 14 pieces a row.
constexpr const char* kPieceCliff[6] = {"00000000000000", "01111101110101", "01000101010101",
                                        "01000101110101", "01000100000000", "01111101110111"};
constexpr const char* kPieceSide[6] = {"00000000000000", "00000000110100", "01000000010100",
                                       "01000000000100", "01000000000000", "01111101110000"};

int TreeOf(WORD corner) {
    return (corner & kCornerTree) >> kCornerTreeShift;
}

} // namespace

CGameMap::CGameMap() : m_rules(&CTerrainRules::Library()), m_corners(1, 0) {
    // Called for its effect: the table is built now and not during the first tile lookup.
    CliffTable();
}

CGameMap::CGameMap(int cornerColumns, int cornerRows, bool withFlags, const CTerrainRules* rules)
    : m_rules(rules ? rules : &CTerrainRules::Library()) {
    CliffTable();
    SetSize(cornerColumns, cornerRows);
    // Sized after SetSize, because the tile counts follow from the corner counts. An empty array
    // is how the other methods know that the map keeps no flags.
    if (withFlags)
        m_flags.assign(static_cast<std::size_t>(TileColumns()) * TileRows(), 0);
}

// At least one corner stays in each direction. Values keep their linear index, not their place:
// going from 3 to 4 columns, the value at (0, 1) has index 3 and is then read at (3, 0).
void CGameMap::SetSize(int cornerColumns, int cornerRows) {
    cornerColumns = std::max(cornerColumns, 1);
    cornerRows = std::max(cornerRows, 1);
    // Keep the values row by row as the block keeps them: a resize keeps the
    // first values and zero-fills the growth.
    m_corners.resize(static_cast<std::size_t>(cornerColumns) * cornerRows, 0);
    m_cornerColumns = cornerColumns;
    m_cornerRows = cornerRows;
}

void CGameMap::GetSize(int& cornerColumns, int& cornerRows) const {
    cornerColumns = m_cornerColumns;
    cornerRows = m_cornerRows;
}

// A corner outside the grid reads as 0, that is terrain 0 without any mark, so callers can look
// past the edge without a test of their own.
WORD CGameMap::GetCorner(int col, int row) const {
    return IsCorner(col, row) ? m_corners[Index(col, row)] : 0;
}

void CGameMap::SetCornerBits(int col, int row, WORD set, WORD clear) {
    if (!IsCorner(col, row))
        return;
    WORD& v = m_corners[Index(col, row)];
    // Clearing comes first, so a bit in both masks ends up set. PaintRing relies on this: clearing
    // 0xFFFF replaces the whole word.
    v = static_cast<WORD>((v & ~clear) | set);
    m_lastChanged = Index(col, row);
}

// The square is clipped to the grid, but the result is not: it is the row just below the full
// square.
int CGameMap::SetCornerBitsInSquare(int col, int row, int side, WORD set, WORD clear) {
    for (int r = std::max(row, 0); r < std::min(row + side, m_cornerRows); ++r)
        for (int c = std::max(col, 0); c < std::min(col + side, m_cornerColumns); ++c)
            SetCornerBits(c, r, set, clear);
    return row + side;
}

// Not const, because bad cliff marks are removed on the way. The word describes the corners as
// they are after that repair.
WORD CGameMap::GetTile(int col, int row) {
    if (!IsTileInside(col, row))
        return 0;
    // Each pass either gives the word or removes cliff marks, so the loop ends.
    for (;;) {
        const WORD tl = GetCorner(col, row), tr = GetCorner(col + 1, row);
        const WORD lr = GetCorner(col + 1, row + 1), ll = GetCorner(col, row + 1);
        const int t = ll & kCornerTerrain;
        // The second terrain is the first one that differs from the lower-left corner, looking at
        // lower right, upper right, then upper left. It stays equal to t on a uniform tile.
        int o = t;
        for (WORD c : {lr, tr, tl})
            if ((c & kCornerTerrain) != t) {
                o = c & kCornerTerrain;
                break;
            }
        const bool anyCliff = ((tl | tr | lr | ll) & kCornerCliff) != 0;
        if (!anyCliff) {
            const WORD tree = static_cast<WORD>(TreeOf(tl) << 11);
            // Both terrain fields hold the same value, so the zero corner mask decodes to the
            // right terrain whichever field is read.
            if (o == t)
                return static_cast<WORD>(tree | t << 4 | t << 7);
            const int lower = std::min(t, o), higher = std::max(t, o);
            int mask = 0;
            const WORD corners[4] = {tl, tr, lr, ll};
            for (int i = 0; i < 4; ++i)
                if ((corners[i] & kCornerTerrain) == lower)
                    mask |= 1 << i;
            // Both terrains occur, so the mask runs from 1 to 14 and is stored less one. With
            // terrain 1 at the upper left, terrain 2 at the other corners and no tree, the mask is
            // 1 and the word is 1 << 7 | 2 << 4 | 0 = 160.
            return static_cast<WORD>(tree | lower << 7 | higher << 4 | ((mask - 1) & 15));
        }
        // Cliff blocks start at even tiles: tile (5, 4) belongs to the block at (4, 4), whose
        // centre is corner (5, 5).
        const int bc = col & ~1, br = row & ~1;
        if (!IsCliffBlockValid(bc, br)) {
            ClearCliffBlock(bc, br);
            continue;
        }
        const int quadrant = (col & 1) ? ((row & 1) ? 2 : 1) : ((row & 1) ? 3 : 0);
        const bool top = Cliff(bc + 1, br), right = Cliff(bc + 2, br + 1);
        const bool lower = Cliff(bc + 1, br + 2), left = Cliff(bc, br + 1);
        const int shape = (top ? 1 : 0) | (right ? 2 : 0) | (lower ? 4 : 0) | (left ? 8 : 0);
        // The side bit is read from one corner per shape: the marked midpoint for right or left
        // alone, the centre for right with left, otherwise the top midpoint if marked and the
        // lower one if not.
        WORD sideCorner;
        if (shape == 2)
            sideCorner = GetCorner(bc + 2, br + 1);
        else if (shape == 8)
            sideCorner = GetCorner(bc, br + 1);
        else if (shape == 10)
            sideCorner = GetCorner(bc + 1, br + 1);
        else
            sideCorner = top ? GetCorner(bc + 1, br) : GetCorner(bc + 1, br + 2);
        const int side = (sideCorner & kCornerCliffSide) ? 1 : 0;
        const int piece = CliffPiece(quadrant, shape, side);
        if (piece < 0) {
            // Not a cliff shape: the tile's corners lose their marks.
            SetCornerBits(col, row, 0, kCornerCliff);
            SetCornerBits(col + 1, row, 0, kCornerCliff);
            SetCornerBits(col + 1, row + 1, 0, kCornerCliff);
            SetCornerBits(col, row + 1, 0, kCornerCliff);
            continue;
        }
        // Piece 21 is stored as row 1 and column 7. A cliff word has one terrain and carries no
        // tree.
        return static_cast<WORD>(kTileCliff | t << 7 | (piece / 14) << 4 | (piece % 14));
    }
}

// Run for the repair that GetTile makes on the way; the words themselves are dropped.
void CGameMap::UpdateTilesInRect(int col, int row, int width, int height) {
    for (int r = std::max(row, 0); r < std::min(row + height, TileRows()); ++r)
        for (int c = std::max(col, 0); c < std::min(col + width, TileColumns()); ++c)
            GetTile(c, r);
}

// A tile may mix at most two terrains, and the rules must list that pair. A uniform tile is looked
// up as a terrain paired with itself.
bool CGameMap::IsTileValid(int col, int row) const {
    if (!IsTileInside(col, row))
        return false;
    const int a = Terrain(col, row + 1);
    int b = a;
    for (int t : {Terrain(col, row), Terrain(col + 1, row), Terrain(col + 1, row + 1)}) {
        if (t == a || t == b)
            continue;
        if (b != a)
            return false; // a third terrain
        b = t;
    }
    return m_rules->IsTerrainPresent(a, b);
}

// Tests the outermost tiles of a square with n corners a side. Each side covers n - 2 tiles, so no
// tile is tested twice: n = 5 gives 4 tiles a side and 12 tests. Tiles off the map count as valid,
// and n of 2 or less passes untested.
bool CGameMap::IsRingValid(int col, int row, int n) const {
    if (n <= 2)
        return true;
    const int m = n - 1; // tiles per side of the square
    auto ok = [&](int c, int r) { return !IsTileInside(c, r) || IsTileValid(c, r); };
    for (int i = 0; i < n - 2; ++i)
        if (!ok(col + i, row))
            return false;
    for (int i = 0; i < n - 2; ++i)
        if (!ok(col + m - 1, row + i))
            return false;
    for (int i = 0; i < n - 2; ++i)
        if (!ok(col + m - 1 - i, row + m - 1))
            return false;
    for (int i = 0; i < n - 2; ++i)
        if (!ok(col, row + m - 1 - i))
            return false;
    return true;
}

bool CGameMap::IsBuildableTile(int col, int row) const {
    if (!IsTileInside(col, row))
        return false;
    for (TEditPoint p : {TEditPoint{col, row}, TEditPoint{col + 1, row}, TEditPoint{col + 1, row + 1},
                         TEditPoint{col, row + 1}}) {
        const WORD v = GetCorner(p.x, p.y);
        if ((v & kCornerCliff) || m_rules->IsWaterTerrain(v & kCornerTerrain))
            return false;
    }
    return true;
}

BYTE CGameMap::GetTileFlags(int col, int row) const {
    if (m_flags.empty() || !IsTileInside(col, row))
        return 0;
    return m_flags[static_cast<std::size_t>(row) * TileColumns() + col];
}

// Kinds 0 to 2 are the layer bits that MarkObject writes.
int CGameMap::TestTileFlag(int col, int row, int kind) const {
    if (kind < 0 || kind > 2)
        return 0;
    return (GetTileFlags(col, row) >> kind) & 1;
}

// Returns the footprint's height in tiles, even when cells were skipped, or 0 without a draw
// definition. A layer outside 0 to 2 gives an empty bit, so the flags stay as they are.
int CGameMap::MarkObject(const CVisualObj& obj, bool on) {
    const tagDrawDef* def = obj.GetDrawDefinition();
    if (!def)
        return 0;
    const int layer = obj.GetPlacementLayer();
    const BYTE bit = static_cast<BYTE>(layer >= 0 && layer <= 2 ? 1 << layer : 0);
    const int columns = def->objWidth, rows = def->objHeight;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Free cells inside the footprint keep their flags, so they do not count as taken by
            // this object.
            if (IsFootprintCellFree(def, c, r))
                continue;
            const int x = obj.tileX + c, y = obj.tileY + r;
            if (m_flags.empty() || !IsTileInside(x, y))
                continue;
            BYTE& f = m_flags[static_cast<std::size_t>(y) * TileColumns() + x];
            f = static_cast<BYTE>(on ? f | bit : f & ~bit);
        }
    }
    return rows;
}

void CGameMap::MarkWall(int col, int row, bool stone) {
    if (m_flags.empty() || !IsTileInside(col, row))
        return;
    // A wall also takes the layer 1 bit, so tests for that layer see the tile as occupied.
    m_flags[static_cast<std::size_t>(row) * TileColumns() + col] |=
        static_cast<BYTE>((stone ? TILEFLAG_STONE_WALL : TILEFLAG_WOOD_WALL) | TILEFLAG_LAYER1);
}

void CGameMap::ClearWall(int col, int row) {
    if (m_flags.empty() || !IsTileInside(col, row))
        return;
    // Both wall kinds go at once, so the caller need not know which one stood here.
    m_flags[static_cast<std::size_t>(row) * TileColumns() + col] &=
        static_cast<BYTE>(~(TILEFLAG_WOOD_WALL | TILEFLAG_STONE_WALL | TILEFLAG_LAYER1));
}

// All nine corners must share one terrain, the centre must be marked, and the rules must pair that
// terrain with 8. Testing two opposite corners is enough to know that the whole block lies in the
// grid.
bool CGameMap::IsCliffBlockValid(int col, int row) const {
    if (!IsCorner(col, row) || !IsCorner(col + 2, row + 2))
        return false;
    if (!Cliff(col + 1, row + 1))
        return false;
    const int t = Terrain(col, row);
    if (!m_rules->IsTerrainPresent(t, 8))
        return false;
    for (int r = row; r <= row + 2; ++r)
        for (int c = col; c <= col + 2; ++c)
            if (Terrain(c, r) != t)
                return false;
    return true;
}

void CGameMap::ClearCliffBlock(int col, int row) {
    for (int r = row; r <= row + 2; ++r)
        for (int c = col; c <= col + 2; ++c)
            SetCornerBits(c, r, 0, kCornerCliff);
}

// Walks clockwise from the upper-left corner, n - 1 steps a side, so no corner repeats: n = 4
// gives 12. Points out of range are dropped, so near the map's edge the walk is shorter but keeps
// its order.
std::vector<TEditPoint> CGameMap::RingCorners(int col, int row, int n) const {
    std::vector<TEditPoint> walk;
    if (n <= 0)
        return walk;
    if (n == 1) {
        walk.push_back({col, row});
    } else {
        for (int i = 0; i < n - 1; ++i)
            walk.push_back({col + i, row});
        for (int i = 0; i < n - 1; ++i)
            walk.push_back({col + n - 1, row + i});
        for (int i = 0; i < n - 1; ++i)
            walk.push_back({col + n - 1 - i, row + n - 1});
        for (int i = 0; i < n - 1; ++i)
            walk.push_back({col, row + n - 1 - i});
    }
    std::erase_if(walk, [&](TEditPoint p) { return !InTileRange(p.x, p.y); });
    return walk;
}

TEditPoint CGameMap::FindRingCorner(int col, int row, int n, int terrain) const {
    for (TEditPoint p : RingCorners(col, row, n))
        if (Terrain(p.x, p.y) == terrain)
            return p;
    return {-1, -1};
}

int CGameMap::PickRingTerrain(int col, int row, int n, TEditPoint found, int terrain) const {
    // The walk starts here, so no earlier corner is known to differ; the first different terrain
    // on the ring is taken instead, or `terrain` itself on a uniform ring.
    if (found.x == col && found.y == row) {
        for (TEditPoint p : RingCorners(col, row, n))
            if (Terrain(p.x, p.y) != terrain)
                return Terrain(p.x, p.y);
        return terrain;
    }
    // The corner before the found one on the walk, by the edge it lies on.
    TEditPoint prev = found;
    if (found.y == row && found.x > col && found.x < col + n - 1)
        prev.x -= 1; // upper edge: the left neighbour
    else if (found.x == col + n - 1 && found.y < row + n - 1)
        prev.y -= 1; // right edge: the upper neighbour
    else if (found.y == row + n - 1 && found.x > col)
        prev.x += 1; // lower edge: the right neighbour
    else
        prev.y += 1; // left edge: the lower neighbour
    return InTileRange(prev.x, prev.y) ? Terrain(prev.x, prev.y) : terrain;
}

// Replaces the whole word, so a repainted corner loses its tree and cliff bits as well. Corners
// that already have terrain `keep` are left with all their marks.
void CGameMap::PaintRing(int col, int row, int n, WORD value, int keep) {
    for (TEditPoint p : RingCorners(col, row, n))
        if (Terrain(p.x, p.y) != keep)
            SetCornerBits(p.x, p.y, value, 0xFFFF);
}

int CGameMap::MostCommonRingTerrain(int col, int row, int n) const {
    int count[8] = {};
    for (TEditPoint p : RingCorners(col, row, n))
        ++count[Terrain(p.x, p.y)];
    int best = 0;
    // Only terrains 0 to 3 compete. A tie goes to the lower number, and an empty ring gives 0.
    for (int t = 1; t < 4; ++t)
        if (count[t] > count[best])
            best = t;
    return best;
}

int CGameMap::BestTransitionTerrain(int col, int row, int n, int terrain) const {
    int count[8] = {};
    for (TEditPoint p : RingCorners(col, row, n))
        ++count[Terrain(p.x, p.y)];
    int best = -1;
    for (int t = 0; t < 8; ++t) {
        // Only terrains that the rules allow next to `terrain` are considered. One that is absent
        // from the ring can still win if no other candidate occurs there; ties go to the lower
        // number.
        if (t == terrain || !m_rules->IsTerrainPresent(terrain, t))
            continue;
        if (best < 0 || count[t] > count[best])
            best = t;
    }
    return best < 0 ? 0 : best;
}

// Fits the surroundings to a brush square whose own corners must already hold `terrain`, since
// only the rings around it are written here. The result is 0 when nothing was needed, 1 or 2 for
// the number of rings repainted, and -1 when the tiles still do not fit. On -1 the painted rings
// stay painted.
int CGameMap::ApplyTerrainBrush(int col, int row, int size, int terrain) {
    // For size 2 at (5, 5) the brush covers corners 5 to 6, and the three rings span 4 to 7, 3 to
    // 8 and 2 to 9.
    const int c1 = col - 1, r1 = row - 1, n1 = size + 2;
    const int c2 = col - 2, r2 = row - 2, n2 = size + 4;
    const int c3 = col - 3, r3 = row - 3, n3 = size + 6;
    if (IsRingValid(c1, r1, n1))
        return 0;
    const TEditPoint found = FindRingCorner(c1, r1, n1, terrain);
    if (found.x >= 0) {
        PaintRing(c1, r1, n1, static_cast<WORD>(PickRingTerrain(c1, r1, n1, found, terrain)), terrain);
        return IsRingValid(c1, r1, n1) && IsRingValid(c2, r2, n2) ? 1 : -1;
    }
    if (terrain != 0 && terrain != 2) {
        PaintRing(c1, r1, n1, static_cast<WORD>(MostCommonRingTerrain(c1, r1, n1)), terrain);
        return IsRingValid(c1, r1, n1) && IsRingValid(c2, r2, n2) ? 1 : -1;
    }
    // For terrains 0 and 2 the first ring becomes a border of a terrain that may touch the brush.
    const int v = BestTransitionTerrain(c1, r1, n1, terrain);
    PaintRing(c1, r1, n1, static_cast<WORD>(v), terrain);
    if (IsRingValid(c2, r2, n2))
        return 1;
    // The second ring is treated like the first, with the border terrain v in the place of the
    // brush's terrain.
    const TEditPoint second = FindRingCorner(c2, r2, n2, v);
    if (second.x >= 0)
        PaintRing(c2, r2, n2, static_cast<WORD>(PickRingTerrain(c2, r2, n2, second, v)), v);
    else
        PaintRing(c2, r2, n2, static_cast<WORD>(MostCommonRingTerrain(c2, r2, n2)), v);
    return IsRingValid(c3, r3, n3) ? 2 : -1;
}

// Clears cliff marks around an edit in two steps. The direction and variant first pick two far
// corners to clear, or none: direction 0 with variant 2 clears (col - 1, row + 2) and (col, row +
// 3), with variant 1 nothing. Then the three near neighbours are thinned out until at most one of
// them is still marked.
void CGameMap::FixCliffSides(int col, int row, int direction, int variant, bool highSide) {
    const WORD clear = kCornerCliff | kCornerCliffSide;
    auto clearAt = [&](int c, int r) { SetCornerBits(c, r, 0, clear); };
    TEditPoint n[3];
    // Per direction: for N1 and N2 whether a match keeps and stops (else a
    // mismatch does), and for N3 whether a match clears (else a mismatch does).
    bool keepOnMatch[2];
    bool clearOnMatch3;
    switch (direction) {
    case 0:
        if (variant == 0 || variant == 2)
            clearAt(col - 1, row + 2);
        if (variant == 0 || variant == 3)
            clearAt(col + 1, row + 2);
        if (variant == 2 || variant == 3)
            clearAt(col, row + 3);
        n[0] = {col, row - 1}, n[1] = {col + 1, row}, n[2] = {col - 1, row};
        keepOnMatch[0] = true, keepOnMatch[1] = false, clearOnMatch3 = false;
        break;
    case 1:
        if (variant == 1 || variant == 3)
            clearAt(col + 1, row - 2);
        if (variant == 1 || variant == 2)
            clearAt(col - 1, row - 2);
        if (variant == 2 || variant == 3)
            clearAt(col, row - 3);
        n[0] = {col, row + 1}, n[1] = {col + 1, row}, n[2] = {col - 1, row};
        keepOnMatch[0] = true, keepOnMatch[1] = true, clearOnMatch3 = true;
        break;
    case 2:
        if (variant == 0 || variant == 2)
            clearAt(col + 2, row - 1);
        if (variant == 0 || variant == 1)
            clearAt(col + 3, row);
        if (variant == 1 || variant == 2)
            clearAt(col + 2, row + 1);
        n[0] = {col - 1, row}, n[1] = {col, row - 1}, n[2] = {col, row + 1};
        keepOnMatch[0] = true, keepOnMatch[1] = true, clearOnMatch3 = true;
        break;
    case 3:
        if (variant == 0 || variant == 3)
            clearAt(col - 2, row - 1);
        if (variant == 0 || variant == 1)
            clearAt(col - 3, row);
        if (variant == 1 || variant == 3)
            clearAt(col - 2, row + 1);
        n[0] = {col + 1, row}, n[1] = {col, row - 1}, n[2] = {col, row + 1};
        keepOnMatch[0] = true, keepOnMatch[1] = false, clearOnMatch3 = false;
        break;
    default:
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const WORD v = GetCorner(n[i].x, n[i].y);
        if (!(v & kCornerCliff))
            continue;
        // True when the neighbour lies on the side that the caller asked for; the direction's
        // settings decide whether that keeps it or clears it.
        const bool match = ((v & kCornerCliffSide) != 0) == highSide;
        if (i == 2) {
            if (match == clearOnMatch3)
                clearAt(n[i].x, n[i].y);
            break;
        }
        // The first neighbour that may stay wins, and the marked ones after it are cleared. In
        // direction 0 with highSide true, a marked n[0] with its side bit set stays, while n[1]
        // and n[2] lose their marks.
        if (match == keepOnMatch[i]) {
            for (int j = i + 1; j < 3; ++j)
                if (GetCorner(n[j].x, n[j].y) & kCornerCliff)
                    clearAt(n[j].x, n[j].y);
            return;
        }
        clearAt(n[i].x, n[i].y);
    }
}

// Expects size * size words, row by row. On false the old grid is untouched.
bool CGameMap::LoadTileWords(const WORD* words, int size) {
    if (!words || size <= 0)
        return false;
    const int terrains = std::clamp(m_rules->TerrainCount(), 0, 8);
    // Check every word before the grid changes.
    for (int i = 0; i < size * size; ++i) {
        const WORD w = words[i];
        if (w & kTileCliff) {
            // Columns 14 and 15 are refused on their own, because the sum would turn them into
            // pieces of the next row.
            if ((w & 15) >= 14 || ((w >> 4) & 7) * 14 + (w & 15) >= kCliffPieceCount ||
                ((w >> 7) & 7) >= terrains)
                return false;
        } else if (((w >> 7) & 7) >= terrains || ((w >> 4) & 7) >= terrains) {
            return false;
        }
    }
    m_corners.assign(static_cast<std::size_t>(size + 1) * (size + 1), 0);
    m_cornerColumns = m_cornerRows = size + 1;
    // The old flags belong to the former map, so a map that keeps flags starts again with none
    // set.
    if (!m_flags.empty())
        m_flags.assign(static_cast<std::size_t>(size) * size, 0);
    auto lowerOf = [](WORD w) { return (w >> 7) & 7; };
    auto higherOf = [](WORD w) { return (w >> 4) & 7; };
    // The terrain of a tile's corner i (bit i of the corner mask).
    auto cornerTerrain = [&](WORD w, int bit) {
        if (w & kTileCliff)
            return lowerOf(w);
        // Undoes the stored less one: low bits 5 give mask 6, so the upper-right and lower-right
        // corners have the lower terrain.
        const int mask = (w & 15) + 1;
        return (mask >> bit) & 1 ? lowerOf(w) : higherOf(w);
    };
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const WORD w = words[r * size + c];
            WORD v;
            if (w & kTileCliff) {
                const int piece = ((w >> 4) & 7) * 14 + (w & 15);
                v = static_cast<WORD>(lowerOf(w) | (PieceCornerCliff(piece) ? kCornerCliff : 0) |
                                      (PieceCornerSide(piece) ? kCornerCliffSide : 0));
            } else {
                // Bit 0 of the mask is the upper-left corner. Adding one flips the lowest bit, so
                // an odd word means that this corner has the higher terrain.
                v = static_cast<WORD>((w & 1 ? higherOf(w) : lowerOf(w)) | (w >> 11) << kCornerTreeShift);
            }
            m_corners[Index(c, r)] = v;
        }
        // Each tile supplies its upper-left corner, so the last column and row come from the other
        // corners of the edge tiles. These take the terrain alone, without tree or cliff bits.
        m_corners[Index(size, r)] = static_cast<WORD>(cornerTerrain(words[r * size + size - 1], 1));
    }
    for (int c = 0; c < size; ++c)
        m_corners[Index(c, size)] = static_cast<WORD>(cornerTerrain(words[(size - 1) * size + c], 3));
    m_corners[Index(size, size)] = static_cast<WORD>(cornerTerrain(words[size * size - 1], 2));
    return true;
}

std::vector<WORD> CGameMap::SaveTileWords() {
    // Repairing one block can take a mark from a corner that a tile already
    // worked out shares with its neighbour block: repair until nothing
    // changes, so that the words describe the corners as they stay.
    for (;;) {
        // Passes only ever remove cliff marks, so the comparison must come out equal in the end.
        const std::vector<WORD> before = m_corners;
        UpdateTilesInRect(0, 0, TileColumns(), TileRows());
        if (m_corners == before)
            break;
    }
    std::vector<WORD> words;
    words.reserve(static_cast<std::size_t>(TileColumns()) * TileRows());
    for (int r = 0; r < TileRows(); ++r)
        for (int c = 0; c < TileColumns(); ++c)
            words.push_back(GetTile(c, r));
    return words;
}

// Gives -1 both for arguments out of range and for a shape without a piece; GetTile takes that as
// the sign to clear the tile's marks.
int CGameMap::CliffPiece(int quadrant, int shape, int side) {
    if (quadrant < 0 || quadrant > 3 || shape < 0 || shape > 15 || side < 0 || side > 1)
        return -1;
    return CliffTable().piece[quadrant][shape][side];
}

// Tells about the piece's upper-left corner only, which is all that loading needs, as each tile
// sets just that corner.
bool CGameMap::PieceCornerCliff(int piece) {
    return piece >= 0 && piece < kCliffPieceCount && kPieceCliff[piece / 14][piece % 14] == '1';
}

bool CGameMap::PieceCornerSide(int piece) {
    return piece >= 0 && piece < kCliffPieceCount && kPieceSide[piece / 14][piece % 14] == '1';
}

// The map editor's model of the ground: a grid of 16-bit corner values, one per
// tile corner, carrying terrain, cliff marks and trees, and an optional grid of
// per-tile occupancy flags that placed objects and walls set. The map file
// stores one 16-bit tile word per tile; this class converts between the two,
// says which tiles and rings are valid, blends painted terrain into its
// surroundings and turns cliff marks into cliff pieces.
//
// Corner value: bits 0-2 terrain, bit 3 cliff mark, bit 8 cliff side, bits
// 9-13 tree. Tile word: bit 10 clear: bits 7-9 the lower terrain, 4-6 the
// higher, 0-3 the corner mask minus 1 (bit 0 top-left, 1 top-right, 2
// lower-right, 3 lower-left set where the corner holds the lower terrain),
// 11-15 the tree of the top-left corner; bit 10 set: bits 7-9 the terrain and
// the cliff piece index 0-83 as index / 14 in bits 4-6 and index % 14 in 0-3.
#pragma once

#include "compat/WinTypes.h"
#include "mapeditor/model/EditGeometry.h"
#include "mapeditor/model/TerrainRules.h"

#include <vector>

class CVisualObj;

constexpr WORD kCornerTerrain = 0x0007;
constexpr WORD kCornerCliff = 0x0008;
constexpr WORD kCornerCliffSide = 0x0100;
constexpr WORD kCornerTreeShift = 9;
constexpr WORD kCornerTree = 0x3E00;
constexpr int kCliffPieceCount = 84;
constexpr WORD kTileCliff = 0x0400;

// Per-tile flag bits.
enum : BYTE {
    TILEFLAG_LAYER0 = 0x01,
    TILEFLAG_LAYER1 = 0x02,
    TILEFLAG_LAYER2 = 0x04,
    TILEFLAG_STONE_WALL = 0x08,
    TILEFLAG_WOOD_WALL = 0x10,
};

class CGameMap {
public:
    // One corner and no flag grid.
    CGameMap();
    CGameMap(int cornerColumns, int cornerRows, bool withFlags, const CTerrainRules* rules = nullptr);

    void SetRules(const CTerrainRules* rules) { m_rules = rules ? rules : &CTerrainRules::Library(); }
    const CTerrainRules& Rules() const { return *m_rules; }

    // Resizes the corners (growth zero-filled); the flag grid keeps its size.
    void SetSize(int cornerColumns, int cornerRows);
    void GetSize(int& cornerColumns, int& cornerRows) const;
    int TileColumns() const { return m_cornerColumns - 1; }
    int TileRows() const { return m_cornerRows - 1; }
    bool HasFlags() const { return !m_flags.empty(); }

    // The corner value; 0 outside the grid.
    WORD GetCorner(int col, int row) const;
    // value = (value & ~clear) | set for a corner inside the grid.
    void SetCornerBits(int col, int row, WORD set, WORD clear);
    void SetCornerBits(TEditPoint p, WORD set, WORD clear) { SetCornerBits(p.x, p.y, set, clear); }
    // The same on every corner of the side x side square at (col, row),
    // clipped to the grid. Returns row + side.
    int SetCornerBitsInSquare(int col, int row, int side, WORD set, WORD clear);

    // The tile word of an inside tile (0 outside). Repairs cliff marks that
    // no longer form a cliff on the way.
    WORD GetTile(int col, int row);
    void UpdateTilesInRect(int col, int row, int width, int height);

    bool IsTileInside(int col, int row) const {
        return col >= 0 && row >= 0 && col < TileColumns() && row < TileRows();
    }
    bool IsTileValid(int col, int row) const;
    bool IsRingValid(int col, int row, int n) const;
    bool IsBuildableTile(int col, int row) const;

    // Occupancy: kind 0, 1 or 2 tests the flag of that placement layer.
    int TestTileFlag(int col, int row, int kind) const;
    BYTE GetTileFlags(int col, int row) const;
    // Sets or clears the object's layer bit on every solid cell of its
    // footprint. Returns the number of footprint rows.
    int MarkObject(const CVisualObj& obj, bool on);
    void MarkWall(int col, int row, bool stone);
    void ClearWall(int col, int row);

    // The 2 x 2 tile cliff block whose top-left corner is (col, row).
    bool IsCliffBlockValid(int col, int row) const;
    void ClearCliffBlock(int col, int row);

    // Corner rings for terrain painting: the border of the n x n corner
    // square at (col, row), walked clockwise from its top-left corner. Only
    // corners inside the tile range take part.
    TEditPoint FindRingCorner(int col, int row, int n, int terrain) const;
    int PickRingTerrain(int col, int row, int n, TEditPoint found, int terrain) const;
    // Every ring corner whose terrain is not `keep` becomes `value`.
    void PaintRing(int col, int row, int n, WORD value, int keep);
    int MostCommonRingTerrain(int col, int row, int n) const;
    int BestTransitionTerrain(int col, int row, int n, int terrain) const;
    // Blends the terrain painted into the brush square at (col, row) into the
    // rings round it: 0 nothing to blend, 1 or 2 the rings blended, -1 the
    // blend left invalid tiles.
    int ApplyTerrainBrush(int col, int row, int size, int terrain);
    // Before a cliff piece is joined at corner (col, row) in direction
    // `direction` (0-3) with placement variant `variant` (0-3) and high side
    // `highSide`, clears the cliff marks that would join it the wrong way.
    void FixCliffSides(int col, int row, int direction, int variant, bool highSide);

    // Map file conversion for a map of size x size tiles; the grid becomes
    // (size + 1) x (size + 1) corners. Loading refuses (false, grid unchanged)
    // tile words with a terrain beyond the loaded set or a cliff piece beyond
    // the piece tables.
    bool LoadTileWords(const WORD* words, int size);
    std::vector<WORD> SaveTileWords();

    // The cliff piece of (quadrant 0-3, shape 1-15, side 0-1); -1 for none.
    static int CliffPiece(int quadrant, int shape, int side);
    // The cliff mark and side bit of a piece's top-left corner.
    static bool PieceCornerCliff(int piece);
    static bool PieceCornerSide(int piece);

private:
    int Index(int col, int row) const { return row * m_cornerColumns + col; }
    bool IsCorner(int col, int row) const {
        return col >= 0 && row >= 0 && col < m_cornerColumns && row < m_cornerRows;
    }
    int Terrain(int col, int row) const { return GetCorner(col, row) & kCornerTerrain; }
    bool Cliff(int col, int row) const { return (GetCorner(col, row) & kCornerCliff) != 0; }
    // The ring's corners in walk order, those inside the tile range only.
    std::vector<TEditPoint> RingCorners(int col, int row, int n) const;
    bool InTileRange(int col, int row) const { return IsTileInside(col, row); }

    const CTerrainRules* m_rules;
    std::vector<WORD> m_corners;
    std::vector<BYTE> m_flags;
    int m_cornerColumns = 1;
    int m_cornerRows = 1;
    int m_lastChanged = 0;
};

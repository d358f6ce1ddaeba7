// The working state of one random map generation, shared by the tile pass and
// the placement passes (internal to the generator).
#pragma once

#include "gamedata/randommap/PlayerAreas.h"
#include "gamedata/randommap/RandomMap.h"
#include "gamedata/randommap/RandomMapSource.h"

#include <vector>

// Marks of the working grid (the low word of each expanded tile record):
// bits 0-15 the tile code, 17-18 the path class, and the placement marks.
constexpr DWORD kWorkOccupied = 1u << 16;  // buildings and resources
constexpr DWORD kWorkAirMark = 1u << 19;   // taken by an object of terrain kind 0
constexpr DWORD kWorkLandMark = 1u << 24;  // taken by a land object or decoration
constexpr DWORD kWorkWaterMark = 1u << 25; // taken by an object of terrain kind 2
constexpr DWORD kWorkTreeMask = 0xF800;    // tree kind, bits 11-15

// Pixel values of a shape bitmap.
constexpr WORD kShapeCastlePixel = 992;
constexpr WORD kShapeTowerPixel = 0;
constexpr WORD kShapeSkipPixel = 32767;

struct TCell {
    int x;
    int y;
};

// One player's shape on the map: its box and its castle and tower cells in
// shape coordinates.
struct TPlayerShape {
    bool present = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<BYTE> castle;
    std::vector<BYTE> tower;

    bool IsCastle(int cx, int cy) const { return castle[std::size_t(cy) * width + cx] != 0; }
    bool IsTower(int cx, int cy) const { return tower[std::size_t(cy) * width + cx] != 0; }
};

class CRandomMapBuilder {
public:
    CRandomMapBuilder(tagNewMapSettings& settings, const CRandomMapSource& source, CRnd& rnd,
                      TRandomMap& map);
    TError Run();

private:
    // Tile pass.
    TError MakeTiles();
    void PlaceShapes(std::vector<BYTE>& heights);
    void MakeTrees();
    bool IsReservedShapeCell(int x, int y) const;

    // Placement passes.
    void PlaceCastle(int slot);
    void PlaceTowers(int slot);
    void PlaceResourceNear(int slot, int kind);
    void PlaceResourceFar(int slot, int kind);
    void PlaceNearCastleObjects(int slot);
    void PlaceNearCastleTrees(int slot);
    void PlaceFurtherObjects();
    void PlaceItemsAndAnimals();
    // Free-standing objects of one class; returns the positions placed.
    std::vector<TCell> PlaceFree(const TRandomMapObjectDef& def, int width, int height, int margin,
                                 int count);
    std::vector<TCell> PlaceByDrawDef(const TRandomMapDrawDef& def, int count, bool keepAway);
    bool FreeFits(int terrain, int x, int y, int width, int height) const;
    void MarkFree(int terrain, int x, int y, int width, int height);

    // Queries.
    bool InMap(int x, int y) const { return x >= 0 && y >= 0 && x < m_n && y < m_n; }
    DWORD& Work(int x, int y) { return m_work[std::size_t(y) * m_n + x]; }
    DWORD Work(int x, int y) const { return m_work[std::size_t(y) * m_n + x]; }
    bool IsWaterKind(int kind) const { return kind < m_water; }
    bool TileHasWater(int x, int y) const;
    void MarkOccupied(int x, int y, int width, int height, DWORD mark);
    const TRandomMapDrawDef* FindDrawDef(const char* name) const;
    // A placement line, kept with the map and written to the debug log.
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const TRandomMapObjectDef* FindObjectDef(WORD classId) const;
    // Candidates (shape coordinates, row by row) where a box lies wholly on
    // the shape's castle cells (castle) or tower cells (otherwise).
    std::vector<TCell> BoxCandidates(const TPlayerShape& shape, int width, int height, bool castle) const;
    // Drops the candidates whose box no longer lies wholly on its cells.
    void DropInvalid(const TPlayerShape& shape, std::vector<TCell>& list, int width, int height,
                     bool castle) const;
    int PickTree(int kindA, int kindB, int g) const;
    void AddObject(const TRandomMapObject& object) { m_map.objects.push_back(object); }
    TRandomMapObject Base(WORD classId, int x, int y, BYTE race, BYTE block) const;

    tagNewMapSettings& m_settings;
    const CRandomMapSource& m_source;
    CRnd& m_rnd;
    TRandomMap& m_map;

    int m_n = 0;
    int m_sizeIndex = 0;
    int m_water = 0;
    int m_players = 0; // players whose shapes and areas are made
    bool m_plain = false;
    std::vector<TRandomTerrainRow> m_rows;
    std::vector<TRandomMapDrawDef> m_drawDefs;
    std::vector<TRandomMapObjectDef> m_objectDefs;
    std::vector<TPlayerArea> m_areas;   // per player slot
    std::vector<TPlayerShape> m_shapes; // per player slot
    std::vector<DWORD> m_work;
    // Resource lists: [slot][0 gold / 1 stone].
    std::vector<std::vector<TRandomMapObject>> m_resources[2];
};

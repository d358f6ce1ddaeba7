// The editors' fixture kit: the library started on the starter content the way
// the map editor starts it (through the shared library's exports only), a
// stand-in map document for the placed objects, and maps and campaigns made
// through the library.
#pragma once

#include "compat/WinTypes.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/ObjectDocument.h"
#include "mapeditor/model/VisualObj.h"

#include <memory>
#include <string>
#include <vector>

struct TObjectDef;

// Starts file system, strings, graphics, images, colours, the draw and object
// definitions, the terrain sets with the meadow set loaded, and the AI list;
// stops them again in reverse order.
class CEditorLibrary {
public:
    CEditorLibrary();
    ~CEditorLibrary();
    CEditorLibrary(const CEditorLibrary&) = delete;
    CEditorLibrary& operator=(const CEditorLibrary&) = delete;
    bool Started() const { return m_started; }

private:
    void Start();
    bool m_started = false;
};

// A map document holding a grid of `size` tiles with occupancy flags and a
// list of objects (filed in buckets of 8 x 8 tiles by a plain scan).
class CKitDocument : public CObjectDocument {
public:
    explicit CKitDocument(int size, const CTerrainRules* rules = nullptr);
    ~CKitDocument() override;

    CGameMap* GetGameMap() override { return &grid; }
    int GetMapSize() const override { return size; }
    void UpdateAllViews(int hint, CVisualObj* obj) override;
    void RefileObject(CVisualObj* obj) override {
        ++refiled;
        (void)obj;
    }
    void ForEachObjectInBuckets(int firstColumn, int endColumn, int firstRow, int endRow,
                                const std::function<void(CVisualObj&)>& visit) override;
    int GetBucketColumns() const override { return (size + 7) / 8; }
    int GetBucketRows() const override { return (size + 7) / 8; }
    std::string GetPlayerRecordName(int player) const override { return "Kingdom " + std::to_string(player); }
    // Takes the object unless `refuseAdds` is set.
    bool AddObject(CVisualObj* obj) override;
    // Unmarks, drops and deletes the object.
    void RemoveObject(CVisualObj* obj) override;
    void RefreshObjectList() override { ++listRefreshes; }

    // Fills every corner with one terrain.
    void Fill(int terrain);
    // Paints the terrain into the corners of the tile rectangle (both
    // columns and rows inclusive of the far corners).
    void Paint(int col, int row, int width, int height, int terrain);
    // Takes the object and marks its footprint.
    void Add(CVisualObj* obj);

    int size;
    CGameMap grid;
    std::vector<std::unique_ptr<CVisualObj>> objects;
    std::vector<int> hints;
    int refiled = 0;
    int removed = 0;
    int listRefreshes = 0;
    bool refuseAdds = false;
};

// Terrain rules given by a table: water terrains below `water`, transitions
// between every pair unless listed as missing, cliffs for the listed terrains.
class CTableTerrainRules : public CTerrainRules {
public:
    CTableTerrainRules(int terrains, int water, std::vector<int> cliffTerrains,
                       std::vector<std::pair<int, int>> missing = {});
    bool IsTerrainPresent(int a, int b) const override;
    bool IsWaterTerrain(int terrain) const override { return terrain < m_water; }
    int WaterTerrainCount() const override { return m_water; }
    int TerrainCount() const override { return m_terrains; }

private:
    int m_terrains;
    int m_water;
    std::vector<int> m_cliffs;
    std::vector<std::pair<int, int>> m_missing;
};

// The definition of a class in block 1, the block the editors read.
TObjectDef* EditorDef(WORD classId);

// A map file made through the library: header of `size` tiles, its tile
// words and its object records (class id and bytes). True when every step
// succeeded.
struct TKitObject {
    WORD classId;
    TObjRecord record;
};
bool MakeMapFile(const std::string& path, int size, const std::vector<WORD>& tiles,
                 const std::vector<TKitObject>& objects);
// Reads a map file's tile words and object records back through the library.
bool ReadMapFile(const std::string& path, int& size, std::vector<WORD>& tiles,
                 std::vector<TKitObject>& objects);

// A campaign file made through the library holding the given members
// (relative paths such as "MAPS\\maps.ini", and their bytes).
bool MakeCampaignFile(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& members);
// Opens a campaign file and calls `read` while it is mounted; false when it
// does not open.
bool WithCampaignFile(const std::string& path, const std::function<void()>& read);
// A file's bytes through the library's file calls; false when it cannot be read.
bool ReadLibraryFile(const std::string& path, std::string& bytes);

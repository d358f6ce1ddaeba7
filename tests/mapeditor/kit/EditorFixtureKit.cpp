/*
 * Gives the map editor's tests what they run on: the started game library, a document held in
 * memory, terrain rules from a table, and helpers that write and read map and campaign files.
 * CEditorLibrary starts the library in its constructor and stops it in its destructor, so it has
 * to outlive whatever uses the loaded data. CKitDocument owns its objects and keeps the grid's
 * marks in step as they come and go. The file helpers report failure through a bool.
 */
#include "EditorFixtureKit.h"

#include "gamedata/Colors.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/AIScripts.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/CampaignFile.h"
#include "gamedata/mapfile/MapFile.h"

#include <algorithm>
#include <cstring>

CEditorLibrary::CEditorLibrary() {
    // A start-up step that fails hard leaves the object whole, so that the
    // destructor stops what did start.
    try {
        Start();
    } catch (...) {
        // The exception goes no further, because a destructor does not run for an object whose
        // constructor throws.
        m_started = false;
    }
}

void CEditorLibrary::Start() {
    // The && chain stops at the first failing step. QuorLoadStrings reports success as 0, the
    // others as a null pointer.
    m_started = QuorInitFileSystem() == nullptr && QuorLoadStrings() == 0 && QuorInitGraphics() == nullptr &&
                QuorInitImages() == nullptr;
    if (!m_started)
        return;
    QuorInitColors();
    m_started = LoadData(37) == nullptr;
    QuorLoadTerrainSets();
    // Joined with the earlier result, so a failed LoadData stays a failure and the terrain is then
    // not loaded.
    m_started = m_started && QuorLoadTerrain("meadow", 0xFFFFFFFFu) == 0;
    QuorLoadAIScriptsInfo();
}

// Undoes Start() in exactly the reverse order, whatever m_started says.
CEditorLibrary::~CEditorLibrary() {
    QuorFreeAIScriptInfo();
    QuorFreeTerrain();
    QuorFreeTerrainSets();
    FreeData();
    QuorDoneColors();
    QuorDoneImages();
    QuorDoneGraphics();
    QuorFreeStrings();
    QuorDoneFileSystem();
}

// The grid holds tile corners, one more than the tiles each way: 8 tiles have 9 corners.
CKitDocument::CKitDocument(int mapSize, const CTerrainRules* rules)
    : size(mapSize), grid(mapSize + 1, mapSize + 1, true, rules) {}

CKitDocument::~CKitDocument() = default;

// Only records the hint, so a test can check which updates were asked for and in what order.
void CKitDocument::UpdateAllViews(int hint, CVisualObj*) {
    hints.push_back(hint);
}

void CKitDocument::ForEachObjectInBuckets(int firstColumn, int endColumn, int firstRow, int endRow,
                                          const std::function<void(CVisualObj&)>& visit) {
    for (auto& obj : objects) {
        // A bucket is 8 by 8 tiles, so tile 15 lies in bucket 1. The end column and row are
        // exclusive. As this walks the list itself, visit must not add or remove objects.
        const int bc = obj->tileX / 8, br = obj->tileY / 8;
        if (bc >= firstColumn && bc < endColumn && br >= firstRow && br < endRow)
            visit(*obj);
    }
}

// On false the caller still owns the object; on true the document has taken it over.
bool CKitDocument::AddObject(CVisualObj* obj) {
    if (refuseAdds || !obj)
        return false;
    Add(obj);
    return true;
}

void CKitDocument::RemoveObject(CVisualObj* obj) {
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it->get() == obj) {
            // Unmarked before the erase, which destroys the object. A pointer that is not in the
            // list changes nothing and is not counted.
            grid.MarkObject(*obj, false);
            objects.erase(it);
            ++removed;
            return;
        }
}

void CKitDocument::Fill(int terrain) {
    // The mask 0xFFFF replaces all bits of each corner, whereas Paint() touches only the terrain
    // bits.
    grid.SetCornerBitsInSquare(0, 0, size + 1, static_cast<WORD>(terrain), 0xFFFF);
}

void CKitDocument::Paint(int col, int row, int width, int height, int terrain) {
    // Both ends are included because corners are painted: a width of 2 tiles covers 3 corners.
    for (int r = row; r <= row + height; ++r)
        for (int c = col; c <= col + width; ++c)
            grid.SetCornerBits(c, r, static_cast<WORD>(terrain), kCornerTerrain);
}

void CKitDocument::Add(CVisualObj* obj) {
    if (!obj)
        return;
    grid.MarkObject(*obj, true);
    objects.emplace_back(obj);
}

CTableTerrainRules::CTableTerrainRules(int terrains, int water, std::vector<int> cliffTerrains,
                                       std::vector<std::pair<int, int>> missing)
    : m_terrains(terrains), m_water(water), m_cliffs(std::move(cliffTerrains)),
      m_missing(std::move(missing)) {}

bool CTableTerrainRules::IsTerrainPresent(int a, int b) const {
    // A second argument of 8 asks whether terrain a has cliffs. It has to come before the range
    // check, which would refuse 8 in a table of eight or fewer terrains.
    if (b == 8)
        return std::find(m_cliffs.begin(), m_cliffs.end(), a) != m_cliffs.end();
    if (a < 0 || b < 0 || a >= m_terrains || b >= m_terrains)
        return false;
    // A missing pair counts in either order.
    for (auto [x, y] : m_missing)
        if ((x == a && y == b) || (x == b && y == a))
            return false;
    return true;
}

TObjectDef* EditorDef(WORD classId) {
    return FindObjectDef(classId, 1);
}

bool MakeMapFile(const std::string& path, int size, const std::vector<WORD>& tiles,
                 const std::vector<TKitObject>& objects) {
    tagMapHandle* map = CreateMapFile(path.c_str());
    if (!map)
        return false;
    map->mapSize = static_cast<std::int16_t>(size);
    // Sizes are in bytes, two for each tile. Once a step fails, ok skips the later writes, but
    // both closes still run.
    bool ok = WriteTiles(map, tiles.data(), DWORD(tiles.size() * 2)) == nullptr;
    ok = ok && OpenTmpFile(map, "objects", 1) == nullptr;
    for (const TKitObject& o : objects)
        ok = ok && WriteObject(map, 0, o.classId, DWORD(o.record.size()), o.record.data()) == nullptr;
    CloseTmpFile(map);
    ok = ok && WriteHeader(map) == nullptr && FlushMapFile(map) == nullptr;
    CloseMapFile(map);
    return ok;
}

bool ReadMapFile(const std::string& path, int& size, std::vector<WORD>& tiles,
                 std::vector<TKitObject>& objects) {
    tagMapHandle* map = OpenMapFile(path.c_str());
    if (!map)
        return false;
    size = map->mapSize;
    tiles.assign(static_cast<std::size_t>(size) * size, 0);
    bool ok = ReadTiles(map, tiles.data(), DWORD(tiles.size() * 2), DWORD(tiles.size() * 2)) == nullptr;
    ok = ok && OpenTmpFile(map, "objects", 0) == nullptr;
    tagTObjectInfo info;
    ok = ok && GetFirstInfo(map, info) == nullptr;
    while (ok && info.moreRecords) {
        // The record is sized from info before the read, since ReadNextObject also moves info on
        // to the next record.
        TKitObject o{static_cast<WORD>(DecodeClass(info.storedClass)), TObjRecord(info.length)};
        ok = ReadNextObject(map, info, o.record.data(), DWORD(o.record.size())) == nullptr;
        objects.push_back(std::move(o));
    }
    CloseTmpFile(map);
    CloseMapFile(map);
    return ok;
}

bool MakeCampaignFile(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& members) {
    _CampaignFile* campaign = CreateCampaignFile(path.c_str());
    if (!campaign)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : members)
        ok = ok && ZykvWriteToFile(name.c_str(), bytes.data(), DWORD(bytes.size())) == nullptr;
    // The flush stands left of && so that it runs even after a failed write, as does the close
    // below. Success is 1 for the flush and 0 for the close.
    ok = FlushCmpFile(campaign) == 1 && ok;
    return CloseCampaignFile(campaign) == 0 && ok;
}

bool WithCampaignFile(const std::string& path, const std::function<void()>& read) {
    _CampaignFile* campaign = OpenCampaignFile(path.c_str());
    if (!campaign)
        return false;
    // Runs while the campaign is open. The result tells only whether it opened, not how the
    // reading went.
    read();
    CloseCampaignFile(campaign);
    return true;
}

bool ReadLibraryFile(const std::string& path, std::string& bytes) {
    const DWORD size = ZykvGetFileSize(path.c_str());
    // A size of 0xFFFFFFFF signals failure. A short read also counts as one, while an empty file
    // can succeed with empty bytes.
    if (size == 0xFFFFFFFFu)
        return false;
    bytes.assign(size, '\0');
    DWORD read = 0;
    return ZykvReadFromFile(path.c_str(), bytes.data(), size, read) == nullptr && read == size;
}

// The map editor's reading of a map's tiles and objects: the first byte gives
// the map size (1 to 64 tiles), then come size x size tile words, then object
// records, each a class id, a length and its bytes. Tile words are loaded into
// the editor's corner grid; taken ones save twice to the same words, and
// what is saved loads again. Each record is checked as the editor checks a map's records; taken
// ones are built into their object, written, built again from what was
// written and written again to the same bytes, copied, placed and drawn.
#include "engine/core/ByteOrder.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/Colors.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "mapeditor/model/DrawTarget.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/ObjectDocument.h"
#include "mapeditor/model/ObjectFactory.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Frees what Start loaded, at exit, so that only leaks of the inputs count.
void Stop() {
    QuorFreeTerrain();
    QuorFreeTerrainSets();
    FreeData();
    QuorDoneColors();
    QuorDoneImages();
    QuorDoneGraphics();
    QuorFreeStrings();
}

void Start() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    FuzzStartFileSystem(true);
    QuorLoadStrings();
    QuorInitGraphics();
    QuorInitImages();
    QuorInitColors();
    LoadData(37);
    QuorLoadTerrainSets();
    QuorLoadTerrain("meadow", 0xFFFFFFFFu);
    std::atexit(Stop);
}

class CFuzzDocument : public CObjectDocument {
public:
    explicit CFuzzDocument(CGameMap& grid, int size) : m_grid(grid), m_size(size) {}
    CGameMap* GetGameMap() override { return &m_grid; }
    int GetMapSize() const override { return m_size; }
    void UpdateAllViews(int, CVisualObj*) override {}
    void RefileObject(CVisualObj*) override {}
    void ForEachObjectInBuckets(int, int, int, int, const std::function<void(CVisualObj&)>&) override {}
    int GetBucketColumns() const override { return (m_size + 7) / 8; }
    int GetBucketRows() const override { return (m_size + 7) / 8; }
    std::string GetPlayerRecordName(int) const override { return {}; }
    bool AddObject(CVisualObj*) override { return false; }
    // It takes no objects, so it has none to remove.
    void RemoveObject(CVisualObj*) override {}

private:
    CGameMap& m_grid;
    int m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Start();
    if (size < 1) {
        return 0;
    }
    const int mapSize = data[0] % 64 + 1;
    std::size_t pos = 1;
    std::vector<WORD> words(static_cast<std::size_t>(mapSize) * mapSize, 0);
    for (WORD& w : words) {
        if (pos + 2 <= size) {
            w = LoadLE16(data + pos);
            pos += 2;
        }
    }
    CGameMap grid(1, 1, true);
    if (grid.LoadTileWords(words.data(), mapSize)) {
        // Saving is stable, and what is saved is always taken back. (A tile of
        // three terrains keeps only two in its word, so a map with such tiles
        // need not come back corner for corner.)
        const std::vector<WORD> saved = grid.SaveTileWords();
        CGameMap again(1, 1, true);
        if (grid.SaveTileWords() != saved || !again.LoadTileWords(saved.data(), mapSize)) {
            std::abort();
        }
        again.SaveTileWords();
    }
    CFuzzDocument doc(grid, mapSize);
    CEditDrawTarget target(nullptr, 0, 0);
    for (int records = 0; records < 16 && pos + 4 <= size; ++records) {
        const WORD classId = LoadLE16(data + pos);
        const std::size_t length = LoadLE16(data + pos + 2);
        pos += 4;
        const std::size_t take = length < size - pos ? length : size - pos;
        TObjRecord rec(data + pos, data + pos + take);
        pos += take;
        if (!IsObjectRecordSound(rec, classId, mapSize)) {
            continue;
        }
        std::unique_ptr<CVisualObj> obj(CreateMapObject(rec, FindObjectDef(classId, 1)));
        if (!obj) {
            continue;
        }
        const TObjRecord written = obj->BuildRecord();
        std::unique_ptr<CVisualObj> rebuilt(CreateMapObject(written, FindObjectDef(classId, 1)));
        if (!rebuilt || rebuilt->BuildRecord() != written) {
            std::abort();
        }
        std::unique_ptr<CVisualObj> copy(CloneMapObject(obj.get()));
        obj->CanPlace(doc);
        grid.MarkObject(*obj, true);
        obj->Select();
        obj->Draw(target, {0, 0, 4096, 4096});
        obj->DrawSelection(target, {0, 0, 4096, 4096});
        grid.MarkObject(*obj, false);
    }
    return 0;
}

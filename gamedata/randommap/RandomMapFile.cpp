#include "gamedata/randommap/RandomMapFile.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Rnd.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "gamedata/randommap/LibraryMapSource.h"
#include "gamedata/randommap/RandomMap.h"
#include "gamedata/randommap/RandomMapState.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr BYTE kRandomMapKind = 2;

void CopyText(char* to, std::size_t size, const char* from) {
    std::memset(to, 0, size);
    std::strncpy(to, from, size - 1);
}

template <typename T> TError Write(tagMapHandle* map, WORD classId, const T& record) {
    return WriteObject(map, 0, classId, DWORD(sizeof(T)), &record);
}

// One placed object as its creation record.
TError WriteOne(tagMapHandle* map, const TRandomMapObject& o) {
    const auto x = std::int16_t(o.x);
    const auto y = std::int16_t(o.y);
    switch (o.record) {
    case RMREC_RESOURCE: {
        tagResCreateData rec;
        CreateObjData(rec, x, y, WORD(o.resourceKind), o.amount, 0, 0, 0);
        return Write(map, o.classId, rec);
    }
    case RMREC_ANIMATION: {
        tagAnimCreateData rec;
        CreateObjData(rec, x, y, o.name.c_str(), std::int16_t(o.value), 0, 0, 0, 0, 0, 0, 0, 0);
        return Write(map, o.classId, rec);
    }
    case RMREC_ITEM_MAGIC: {
        tagItemMagicCreateData rec;
        CreateObjData(rec, x, y, o.name.c_str(), BYTE(o.values[0]), 0);
        rec.spellArgument = BYTE(o.values[1]);
        rec.hasRecharge = BYTE(o.values[2]);
        return Write(map, o.classId, rec);
    }
    case RMREC_ITEM_WEAPON: {
        tagItemAddCreateData rec;
        CreateObjData(rec, x, y, o.name.c_str(), 0);
        rec.bonusFlags = WORD(o.values[0]);
        return Write(map, o.classId, rec);
    }
    case RMREC_ITEM_POTION: {
        // Five u16 fields from offset 96, one per potion kind.
        tagItemAddCreateData rec;
        CreateObjData(rec, x, y, o.name.c_str(), 0);
        BYTE bytes[sizeof(rec)];
        std::memcpy(bytes, &rec, sizeof(rec));
        const std::size_t at = 96 + 2 * std::size_t(std::clamp(o.values[0], 0, 4));
        StoreLE16(bytes + at, WORD(o.values[1]));
        return WriteObject(map, 0, o.classId, DWORD(sizeof(bytes)), bytes);
    }
    case RMREC_RUIN:
    case RMREC_FISH: {
        // The base record followed by a name of 32 bytes or a u32 amount.
        tagObjCreateData base;
        CreateObjData(base, x, y, o.classId, o.race, o.block, 0);
        BYTE bytes[sizeof(base) + 32] = {};
        std::size_t size = sizeof(base);
        if (o.record == RMREC_RUIN) {
            std::strncpy(reinterpret_cast<char*>(bytes + size), o.name.c_str(), 31);
            size += 32;
        } else {
            StoreLE32(bytes + size, o.amount);
            size += 4;
        }
        base.size = WORD(size);
        std::memcpy(bytes, &base, sizeof(base));
        return WriteObject(map, 0, o.classId, DWORD(size), bytes);
    }
    default: {
        tagObjCreateData rec;
        CreateObjData(rec, x, y, o.classId, o.race, o.block, 0);
        return Write(map, o.classId, rec);
    }
    }
}

// The loaded tables with the terrain rows and tree values of a working
// record in place of the set's own.
class CWorkRandomMapSource : public CLibraryRandomMapSource {
public:
    explicit CWorkRandomMapSource(const tagRndMS& work) : m_work(work) {}
    std::vector<TRandomTerrainRow> RandomTerrainRows() const override { return m_work.rows; }
    std::array<int, 8> RandomTreeRow(int) const override { return m_work.trees; }

private:
    const tagRndMS& m_work;
};

} // namespace

TError WriteRandomMap(tagMapHandle* map, const TRandomMap& generated, int headerPlayers) {
    if (!map)
        return ERR_BADPARAMS;
    map->mapSize = std::int16_t(generated.mapSize);
    map->mapKind = kRandomMapKind;
    map->playerCount = BYTE(headerPlayers);
    map->kingdomCount = BYTE(headerPlayers);
    map->randomSeed = generated.seed;
    CopyText(map->randomTerrainSet, sizeof(map->randomTerrainSet), generated.terrainSetName.c_str());
    CopyText(map->terrainSet, sizeof(map->terrainSet), generated.terrainSetName.c_str());
    map->randomFlag = 1;
    CopyText(map->title, sizeof(map->title), "Random Created Map");
    CopyText(map->author, sizeof(map->author), "UNKNOWN");

    TError error = OpenTmpFile(map, "objects", 1);
    if (error)
        return error;
    for (const TRandomMapObject& object : generated.objects) {
        error = WriteOne(map, object);
        if (error)
            break;
    }
    CloseTmpFile(map);
    if (error)
        return error;
    error = WriteTiles(map, generated.tiles.data(), DWORD(generated.tiles.size() * 2));
    if (!error)
        error = WriteKingdomInfo(map, generated.kingdomInfo.data(), DWORD(generated.kingdomInfo.size()));
    if (!error)
        error = WriteHeader(map);
    return error;
}

tagMapHandle* CreateRandomMap(tagNewMapSettings* settings, CRnd& rnd, const CRandomMapSource& source) {
    if (!settings)
        return nullptr;
    // Settings come from outside (a network game's setup, a demo): a size
    // that no random map has, or more players than a map holds, is refused
    // before anything is sized by it.
    if (RandomMapSizeIndex(settings->mapSize) < 0 || settings->playerCount > kRandomMapPlayers)
        return nullptr;
    // The map size becomes the current one: the loaded terrain set keeps the
    // vertex flags of a map of that size, which the tile expansion resets.
    SetTerrainMapSize(settings->mapSize);
    const int headerPlayers = settings->playerCount;
    tagMapHandle* map = CreateMemoryMapFile("RandomMap");
    if (!map)
        return nullptr;
    TRandomMap generated;
    if (BuildRandomMap(*settings, source, rnd, generated) || WriteRandomMap(map, generated, headerPlayers)) {
        CloseMapFile(map);
        return nullptr;
    }
    return map;
}

tagMapHandle* CreateRandomMap(tagNewMapSettings* settings, tagRndMS& work) {
    if (!settings)
        return nullptr;
    const CLibraryRandomMapSource source;
    work.seed = settings->seed;
    work.mapSize = settings->mapSize;
    work.style = settings->style;
    work.rows = source.RandomTerrainRows();
    work.treeRow = std::max(0, RandomMapSizeIndex(settings->mapSize));
    work.trees = source.RandomTreeRow(work.treeRow);
    CParityRnd rnd;
    tagMapHandle* map = CreateRandomMap(settings, rnd, source);
    work.seed = settings->seed;
    return map;
}

tagMapHandle* CreateRandomMapFrom(tagNewMapSettings* settings, tagRndMS& work) {
    if (!settings)
        return nullptr;
    settings->seed = work.seed;
    settings->mapSize = work.mapSize;
    settings->style = work.style;
    work.treeRow = std::max(0, RandomMapSizeIndex(work.mapSize));
    const CWorkRandomMapSource source(work);
    // The library's generator, which goes on from map to map: a cleared seed
    // gives a new one each time, where a generator made afresh would give
    // the same.
    tagMapHandle* map = CreateRandomMap(settings, RandomMapLibraryRnd(), source);
    work.seed = settings->seed;
    return map;
}

tagMapHandle* CreateRandomMap(tagNewMapSettings* settings) {
    tagRndMS work{};
    return CreateRandomMap(settings, work);
}

tagMapHandle* QuorCreateRandomMap(tagNewMapSettings* settings) {
    // Each map gets a generator of its own: the seed alone decides the map.
    return CreateRandomMap(settings);
}

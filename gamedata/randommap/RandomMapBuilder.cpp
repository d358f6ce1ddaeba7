// The generator's main flow: settings and seed, the tile pass, the working
// grid, then the placements of towers, resources, castles and the objects
// around them, and the kingdom records.
#include "gamedata/randommap/RandomMapBuilder.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Rnd.h"
#include "engine/graphics/TerrainDraw.h"

#include <algorithm>

namespace {

// Map type -> threshold, high bound, R, D of the first random terrain row.
constexpr int kStyleTable[6][4] = {
    {0, 0, 0, 0}, {190, 0, 5, 2}, {160, 0, 3, 2}, {130, 0, 1, 1}, {120, 0, 3, 1}, {0, 0, 1, 1},
};

// Terrain kinds are 3-bit numbers in the tile codes.
bool ValidKind(int kind) {
    return kind >= 0 && kind < 8;
}

} // namespace

CRandomMapBuilder::CRandomMapBuilder(tagNewMapSettings& settings, const CRandomMapSource& source, CRnd& rnd,
                                     TRandomMap& map)
    : m_settings(settings), m_source(source), m_rnd(rnd), m_map(map) {}

TError CRandomMapBuilder::Run() {
    m_n = m_settings.mapSize;
    m_sizeIndex = RandomMapSizeIndex(m_n);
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
    if (seed == 0) {
        m_rnd.Randomize();
        seed = m_rnd.GetSeed();
    } else {
        m_rnd.SetSeed(seed);
    }
    m_settings.seed = seed;
    m_map.seed = seed;

    m_rows = m_source.RandomTerrainRows();
    if (!m_plain) {
        if (m_rows.empty())
            return ERR_INVALIDFORMAT;
        for (const TRandomTerrainRow& row : m_rows) {
            if (!ValidKind(row.kindA) || !ValidKind(row.kindB) || row.d == 0)
                return ERR_INVALIDFORMAT;
        }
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
    const std::vector<TPlayerArea> areas = MakePlayerAreas(m_n, std::max(1, m_players));
    m_map.areaOfSlot = HandOutPlayerAreas(m_settings, std::max(1, m_players));
    for (int slot = 0; slot < int(m_map.areaOfSlot.size()); ++slot)
        m_areas.push_back(areas[std::size_t(m_map.areaOfSlot[std::size_t(slot)])]);
    m_shapes.assign(std::size_t(std::max(1, m_players)), TPlayerShape());

    TError error = MakeTiles();
    if (error)
        return error;
    // A draw whose value is not used: it still moves the generator on, and every
    // later draw (so every map made from a seed) depends on it being made.
    m_rnd.Get(0, 1);

    // The working grid: every tile code expanded to its 8-byte record.
    std::vector<BYTE> records(std::size_t(m_n) * std::size_t(m_n) * 8);
    for (std::size_t i = 0; i < m_map.tiles.size(); ++i)
        StoreLE16(&records[i * 2], m_map.tiles[i]);
    ExpandTileCodes(records.data(), m_n, m_n, 0, 0);
    m_work.assign(m_map.tiles.size(), 0);
    for (std::size_t i = 0; i < m_work.size(); ++i)
        m_work[i] = LoadLE32(&records[i * 8]);

    // A single player plays a map without players.
    if (m_settings.playerCount == 1)
        m_settings.playerCount = 0;
    const int players = m_settings.playerCount;
    m_map.castleX.assign(kRandomMapPlayers, -1);
    m_map.castleY.assign(kRandomMapPlayers, -1);
    m_resources[0].assign(std::size_t(players), {});
    m_resources[1].assign(std::size_t(players), {});

    if (!m_plain) {
        if (m_settings.towers) {
            for (int slot = 0; slot < players; ++slot)
                PlaceTowers(slot);
        }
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

    m_map.playerCount = m_settings.playerCount;
    MakeRandomKingdomInfo(m_map, m_settings, m_source.StartingResources(m_settings.startResources),
                          m_map.kingdomInfo);
    return nullptr;
}

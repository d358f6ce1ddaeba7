/*
 * Builds a small playable world on top of the core fixture: definitions, mounted files, object
 * system, map, then kingdoms. TearDown runs roughly the reverse way, with objects deleted while
 * the map, kingdoms and files are still there and the core taken down last. The remaining methods
 * are shortcuts through which tests fill that world.
 */
#include "tests/support/ObjectWorldTest.h"

#include "engine/files/DiskService.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "QuorTestPaths.h"

#include <cstdlib>
#include <string>

namespace {

constexpr std::uint8_t kFirstTestKingdom = 1;
constexpr std::uint8_t kSecondTestKingdom = 2;

// The counters that making and ending objects change start at 0 in every
// test, as after loading.
void ResetDefinitionCounters() {
    // The definitions lie in one array, a fixed stretch of kObjDefsPerBlock entries per block, of
    // which the first g_wObjDefCount are visited. Entry 3 of block 2 is therefore at 2 *
    // kObjDefsPerBlock + 3.
    for (int block = 0; block < kObjDefBlocks; ++block) {
        for (int i = 0; i < g_wObjDefCount; ++i) {
            TObjectDef& def = g_pObjDef[block * kObjDefsPerBlock + i];
            def.created = def.destroyed = def.reserved = def.alive = def.doneMark = 0;
        }
    }
}

} // namespace

void CObjectWorldTest::SetUp() {
    CObjectCoreTest::SetUp();
    ASSERT_TRUE(LoadStarterDefinitions()) << "the starter content is missing: " << QUOR_STARTER_CONTENT;
    ResetDefinitionCounters();
    m_files = std::make_unique<CStarterFileSystemScope>();
    ASSERT_TRUE(m_files->IsMounted());
    ASSERT_EQ(InitObjectSystem(), 0);
    ClearKingdoms();
    ClearDiplomacy();
    MakeMap(kTestMapSize);
    AddKingdom(kFirstTestKingdom);
    AddKingdom(kSecondTestKingdom);
    // Kingdom 1 becomes the local one only after both kingdoms have been added.
    session.settings.localKingdom = kFirstTestKingdom;
}

void CObjectWorldTest::TearDown() {
    DeleteAllObjects();
    // The kingdoms' lists hold nodes of the object system's pool.
    ResetKingdoms();
    ShutdownObjectSystem();
    DestroyGameMap();
    DoneSightMap();
    ClearDiplomacy();
    m_files.reset();
    CObjectCoreTest::TearDown();
}

// The game map and the sight map get the same size, so that a cell of one has its counterpart in
// the other.
void CObjectWorldTest::MakeMap(std::int16_t size) {
    ASSERT_EQ(CreateGameMap(size), 0);
    ASSERT_EQ(InitSightMap(size), 0);
}

TKingdom* CObjectWorldTest::AddKingdom(std::uint8_t kingdom, std::uint32_t stock) {
    const std::string player = "Player " + std::to_string(kingdom);
    const std::string name = "Kingdom " + std::to_string(kingdom);
    TKingdom* record = InitKingdom(kingdom, player.c_str(), name.c_str(), 0);
    // The flag is added to the kingdom's relation with itself, keeping the bits already set there.
    SetDiplomacy(kingdom, kingdom, GetDiplomacy(kingdom, kingdom) | kDiploSharedResources);
    if (CTreasury* treasury = GetKingdomTreasury(kingdom)) {
        // One amount for each spent resource, all equal: with the default stock, 10000 four times.
        const std::uint32_t amounts[kSpentResources] = {stock, stock, stock, stock};
        treasury->SetAll(amounts);
    }
    return record;
}

tagObjCreateData CObjectWorldTest::MakeRecord(std::uint16_t kind, std::int16_t x, std::int16_t y,
                                              std::uint8_t kingdom, std::uint8_t race, TObjectHandle handle) {
    tagObjCreateData record{};
    CreateObjData(record, x, y, kind, race, kingdom, handle);
    return record;
}

CWVisualObject* CObjectWorldTest::Create(std::uint16_t kind, std::int16_t x, std::int16_t y,
                                         std::uint8_t kingdom, std::uint32_t flags) {
    tagObjCreateData record = MakeRecord(kind, x, y, kingdom);
    return CreateObject(kind, &record, flags);
}

// Sets only the occupied bit and keeps the rest of the cell's word. Does nothing when there is no
// cell at the place.
void CObjectWorldTest::OccupyCell(std::int16_t x, std::int16_t y) {
    if (TMapCell* cell = GetMapCell(x, y))
        cell->word |= kCellOccupied;
}

/*
 * Runs arbitrary bytes through the fishing grounds' loader in a world that is built and torn down
 * around each load. Saved bytes are the measure for everything: RunFishChunkInput saves the
 * registry before the load and compares after it, both for a refused chunk and for the trip
 * through a second world. The world, its services and the registry are program-wide state, so the
 * first world's scope closes before the second one opens. MakeFishChunkSeed fills a registry by
 * hand in such a world and saves it the same way.
 */
#include "tests/support/FishChunkFuzzEntry.h"

#include "game/buildings/Fishpatch.h"
#include "game/buildings/GameBuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/support/DebugLog.h"
#include "tests/support/TestSave.h"

namespace {

constexpr std::int16_t kMapSize = 16;

// Reports of the scheduler would open message boxes.
class CQuietSession final : public CSessionServices {
public:
    void SystemMessageBox(const char*, const char*) override {}
};

// An empty world with the fishing grounds' setup: the state a saved game is
// loaded into.
class CEmptyWorld {
public:
    CEmptyWorld() {
        SetSessionServices(&m_session);
        SetBuildingServices(&m_buildings);
        // The chain stops at the first step that fails. The first three report success as 0,
        // InitObjectHash as true.
        m_ready = InitObjectSystem() == 0 && CreateThreadManager() == 0 && CreateGameMap(kMapSize) == 0 &&
                  InitObjectHash();
        ClearKingdoms();
        InitFishpatches();
        m_ready = m_ready && GetFishpatchRegistry() != nullptr;
    }
    ~CEmptyWorld() {
        // The objects go first, while the registry, the map and the hash they may be linked in
        // still exist. The services are members and so outlive this body, which withdraws their
        // pointers last.
        DeleteAllObjects();
        FreeFishpatches();
        ResetKingdoms();
        DestroyThreadManager();
        DestroyObjectHash();
        DestroyGameMap();
        ShutdownObjectSystem();
        SetBuildingServices(nullptr);
        SetSessionServices(nullptr);
    }
    CEmptyWorld(const CEmptyWorld&) = delete;
    CEmptyWorld& operator=(const CEmptyWorld&) = delete;

    bool IsReady() const { return m_ready; }

private:
    CQuietSession m_session;
    CGameBuildingServices m_buildings;
    CDebugLogCapture m_poolStatistics; // written when the pools go
    bool m_ready = false;
};

std::vector<std::uint8_t> SaveState() {
    std::vector<std::uint8_t> bytes;
    // A failed save traps here, since two failed saves would otherwise compare as equal.
    if (!WriteTestSave([](CSaveWriter& w) { return SaveFishpatches(w) == kSaveOk; }, bytes))
        __builtin_trap();
    return bytes;
}

} // namespace

int RunFishChunkInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> saved;
    {
        CEmptyWorld world;
        if (!world.IsReady())
            return 0;
        const std::vector<std::uint8_t> before = SaveState();
        CTestSaveLoad load(std::vector<std::uint8_t>(data, data + size));
        if (!load.IsOpen())
            return 0;
        const int result = LoadFishpatches(load.Modules());
        if (result != kLoadOk) {
            if (SaveState() != before)
                __builtin_trap();
            // Done after the comparison, so that the registry is judged just as the refused load
            // left it.
            DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
            return 0;
        }
        DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
        saved = SaveState();
    }
    CEmptyWorld again;
    if (!again.IsReady())
        return 0;
    CTestSaveLoad load(saved);
    // A refusal is an accepted result for the fuzzer's bytes but not here: these bytes come from a
    // save that succeeded.
    if (!load.IsOpen() || LoadFishpatches(load.Modules()) != kLoadOk)
        __builtin_trap();
    DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
    if (SaveState() != saved)
        __builtin_trap();
    return 0;
}

std::vector<std::uint8_t> MakeFishChunkSeed() {
    CEmptyWorld world;
    if (!world.IsReady())
        return {};
    // Grounds made by their constructor and put on the map by hand: the
    // world has no definitions to initialise them from.
    for (std::int16_t i = 0; i < 2; ++i) {
        CWFishpatch* ground = AsFishpatch(ConstructFishpatch(kKindFishpatch));
        if (!ground)
            return {};
        ground->SetKind(kKindFishpatch);
        ground->SetHandle(AllocObjectHandle(ground));
        // The grounds come to stand at (3, 4) and (9, 4) with amounts 1000 and 1500 and 0 and 1
        // fishers, so their records differ. The position has to be set before the block lookup
        // below uses it.
        ground->tileX = static_cast<std::int16_t>(3 + 6 * i);
        ground->tileY = 4;
        ground->amount = 1000 + 500 * static_cast<std::uint32_t>(i);
        ground->fishers = static_cast<std::uint8_t>(i);
        if (TMapBlock* block = GetMapBlockOfCell(ground->tileX, ground->tileY))
            LinkObjectToBlock(*ground, *block, true);
        GetFishpatchRegistry()->Add(*ground);
    }
    return SaveState();
}

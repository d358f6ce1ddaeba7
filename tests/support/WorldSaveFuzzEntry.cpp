#include "tests/support/WorldSaveFuzzEntry.h"

#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/support/DebugLog.h"
#include "game/objects/programs/Animation.h"
#include "game/units/KingdomObject.h"
#include "game/units/Missiles.h"
#include "game/units/Unit.h"
#include "tests/support/TestSave.h"
#include "tests/support/WorldChunks.h"

#include <cstdio>
#include <new>
#include <set>

namespace {

constexpr std::int16_t kMapSize = 16;

// Reports of the scheduler and the interpreter would open message boxes.
class CQuietSession final : public CSessionServices {
public:
    void SystemMessageBox(const char*, const char*) override {}
};

// Objects of the unit kinds stand for what every unit is at least: the unit
// base, whose record heads the record of every unit class (the kingdom
// object's record first). The missile kinds are the missiles themselves.
class CFuzzUnit final : public CWUnit {};

class CKingdomObjectUnits final : public CUnitServices {
public:
    CWVisualObject* ConstructObject(std::uint16_t kind) override {
        if (CWVisualObject* missile = ConstructMissile(kind))
            return missile;
        return new (std::nothrow) CFuzzUnit();
    }
};

// An empty world: the state a saved game is loaded into.
class CEmptyWorld {
public:
    CEmptyWorld() {
        SetSessionServices(&m_session);
        SetUnitServices(&m_units);
        m_ready = InitObjectSystem() == 0 && CreateThreadManager() == 0 && CreateGameMap(kMapSize) == 0 &&
                  InitObjectHash() && CreateGameClock() == 0 && InitPathfinding() == 0;
        ClearKingdoms();
        ClearDiplomacy();
        InitKingdom(1, "Player 1", "North", 0);
        InitKingdom(2, "Player 2", "South", 0);
        InitGameRandom();
    }
    ~CEmptyWorld() {
        DeleteAllObjects();
        ResetKingdoms();
        FreeTickSources();
        DestroyGameClock();
        DestroyThreadManager();
        DestroyObjectHash();
        DonePathfinding();
        DestroyGameMap();
        ShutdownObjectSystem();
        ClearDiplomacy();
        DoneProgramTables();
        DoneGameRandom();
        SetUnitServices(nullptr);
        SetSessionServices(nullptr);
    }
    CEmptyWorld(const CEmptyWorld&) = delete;
    CEmptyWorld& operator=(const CEmptyWorld&) = delete;

    bool IsReady() const { return m_ready; }

private:
    CQuietSession m_session;
    CKingdomObjectUnits m_units;
    CDebugLogCapture m_poolStatistics; // written when the pools go
    bool m_ready = false;
};

// Clocks and tick sources that a load restored only as the receivers of
// messages (a forged save can name them from a record that no owner takes)
// while their modules installed others: their destructors cancel whatever
// still names them.
void DiscardStrayTimers(CTestSaveLoad& load) {
    DiscardStrayGameClocks(load.GetRestoredObjects(kSaveTypeGameClock));
    DiscardStrayTickSources(load.GetRestoredObjects(kSaveTypeTickSource));
}

std::vector<std::uint8_t> SaveState() {
    std::vector<std::uint8_t> bytes;
    if (!WriteTestSave(SaveWorldStateChunks, bytes))
        __builtin_trap();
    return bytes;
}

} // namespace

int RunWorldSaveInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> saved;
    {
        CEmptyWorld world;
        if (!world.IsReady())
            return 0;
        CTestSaveLoad load(std::vector<std::uint8_t>(data, data + size));
        if (!load.IsOpen())
            return 0;
        const bool loaded = (LoadWorldStateChunks(load.Modules()) == kLoadOk);
        DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
        DiscardStrayTimers(load);
        if (!loaded)
            return 0;
        saved = SaveState();
    }
    CEmptyWorld again;
    if (!again.IsReady())
        return 0;
    CTestSaveLoad load(saved);
    if (!load.IsOpen() || !(LoadWorldStateChunks(load.Modules()) == kLoadOk) || SaveState() != saved)
        __builtin_trap();
    DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
    DiscardStrayTimers(load);
    return 0;
}

namespace {

// Gives the object a handle and a place in its block's chain.
void PlaceSeedObject(CWVisualObject* object, std::uint16_t kind, std::uint8_t kingdom, std::int16_t x,
                     std::int16_t y) {
    object->SetKind(kind);
    object->SetHandle(AllocObjectHandle(object));
    object->kingdom = kingdom;
    object->tileX = x;
    object->tileY = y;
    if (TMapBlock* block = GetMapBlockOfCell(x, y))
        LinkObjectToBlock(*object, *block, true);
}

// A place in its block's chain for an object without a handle (a missile, an
// animation).
void PlaceLocalSeedObject(CWVisualObject* object, std::uint16_t kind, std::int16_t x, std::int16_t y) {
    object->SetKind(kind);
    object->tileX = x;
    object->tileY = y;
    object->pixelX = static_cast<std::int16_t>(x * 32);
    object->pixelY = static_cast<std::int16_t>(y * 32);
    if (TMapBlock* block = GetMapBlockOfCell(x, y))
        LinkObjectToBlock(*object, *block, true);
}

} // namespace

std::vector<std::uint8_t> MakeWorldSaveSeed() {
    CEmptyWorld world;
    if (!world.IsReady())
        return {};
    CWVisualObject* holder = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* object = new CWVisualObject();
        PlaceSeedObject(object, 122, static_cast<std::uint8_t>(1 + i % 2),
                        static_cast<std::int16_t>(2 + 5 * i), 3);
        object->SetOwnerName(i == 1 ? "Gawain" : nullptr);
        object->SetProgram(MakeDelayProgram(static_cast<std::uint32_t>(100 + 50 * i)), 4000);
        if (i == 0) {
            holder = object;
            holder->containedObjects = new ObjList();
            holder->containedObjects->SetCapacity(4);
        } else {
            holder->containedObjects->AddHandle(object->GetHandle());
        }
    }
    GetGameRandom(0, 9, 0);
    return SaveState();
}

std::vector<std::uint8_t> MakeHookedUnitsSaveSeed() {
    CEmptyWorld world;
    if (!world.IsReady())
        return {};
    // A knight guarded by two pikemen, one of which holds fire.
    CWKingdomObject* units[3] = {};
    const std::uint16_t kinds[3] = {8, 7, 7};
    for (int i = 0; i < 3; ++i) {
        units[i] = new CFuzzUnit();
        PlaceSeedObject(units[i], kinds[i], 1, static_cast<std::int16_t>(4 + 2 * i), 6);
    }
    for (int i = 1; i < 3; ++i) {
        units[0]->AddHookedBy(units[i]);
        units[i]->HookTo(units[0]);
        units[i]->SetHookValue(static_cast<std::uint16_t>(i));
    }
    units[2]->SetAutoAttack(0);
    units[0]->SetAttackTypeFilter(19);
    units[0]->extraValue = 0x01020304;
    // The unit's own fields: a path, a waiting point, a destination block, a
    // disguise and two texts.
    auto* spy = static_cast<CWUnit*>(units[1]);
    TUnitMove path[2] = {{5, 6, nullptr}, {6, 6, nullptr}};
    path[0].next = &path[1];
    spy->moves = CopyMoveList(path);
    spy->waitX = 5;
    spy->waitY = 6;
    spy->destSlot = GetMapBlockOfCell(6, 6);
    TUnitDisguise disguise;
    disguise.kingdom = 2;
    std::snprintf(disguise.name, sizeof disguise.name, "Mordred");
    spy->Disguise(disguise);
    spy->SetCustomTexts("portrait", "note");
    return SaveState();
}

std::vector<std::uint8_t> MakeMissileSaveSeed() {
    CEmptyWorld world;
    if (!world.IsReady())
        return {};
    // One missile of each kind in flight across the map, subscribed to the
    // free tick source of its period; the arc missiles with their companion.
    std::int16_t row = 1;
    for (std::uint16_t kind : {kKindArrow, kKindCannon, kKindFireRain, kKindBolt, kKindFlameBolt,
                               kKindFreezeBolt, kKindFlameBall, kKindRocketArrow}) {
        auto* missile = static_cast<CWMissile*>(ConstructMissile(kind));
        PlaceLocalSeedObject(missile, kind, 1, row);
        missile->sourceX = 40;
        missile->sourceY = static_cast<std::int16_t>(row * 32 + 16);
        missile->targetX = 400;
        missile->targetY = missile->sourceY;
        missile->speed = 100;
        missile->period = 5;
        missile->velocityX = 100;
        missile->flightDuration = 3600;
        missile->heading = 90;
        if (auto* arc = dynamic_cast<CWArcMissile*>(missile)) {
            arc->companion = new CWAnimation();
            PlaceLocalSeedObject(arc->companion, kKindAnimation, 1, row);
            arc->companion->loops = kAnimationLoopsForever;
            arc->arcA = -0.0025;
            arc->arcB = 0.9;
            arc->arcC = 24;
        }
        if (CTickSource* source = GetTickSource(missile->period, 0))
            missile->startTime = source->Subscribe(missile, kMsgMissileStep, 0, 0);
        row = static_cast<std::int16_t>(row + 1);
    }
    return SaveState();
}

#include "tests/support/SavedGameFuzzEntry.h"

#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "game/buildings/BuildingClasses.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/Fishpatch.h"
#include "game/buildings/GameBuildingServices.h"
#include "game/buildings/Items.h"
#include "game/buildings/Market.h"
#include "game/buildings/Tavern.h"
#include "game/buildings/Rain.h"
#include "game/buildings/RainMask.h"
#include "game/buildings/Tower.h"
#include "game/buildings/Weather.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/net/NetSession.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/SavedGameModules.h"
#include "game/units/CrusadeAnchor.h"
#include "game/units/FireRainSpell.h"
#include "game/units/GameUnitServices.h"
#include "game/units/Spells.h"
#include "game/units/SpellEffectRecords.h"

#include <cstring>
#include <memory>
#include <set>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int16_t kMapSize = 16;
constexpr const char* kAgain = "SAVE\\fuzz-again.wsv";
constexpr const char* kOnceMore = "SAVE\\fuzz-once-more.wsv";

// Reports of the scheduler and the interpreter would open message boxes; a
// game runs, so that it can be saved.
class CQuietSession final : public CSessionServices {
public:
    CQuietSession() { m_settings.gameRunning = 1; }
    void SystemMessageBox(const char*, const char*) override {}
    const TGameSettings& GetGameSettings() override { return m_settings; }

private:
    TGameSettings m_settings;
};

// The unit kinds that a saved game of this world may hold: the spell objects
// (the whirlpool and the crusade anchor keep fields of their own).
class CSpellObjectUnits final : public CUnitServices {
public:
    CWVisualObject* ConstructObject(std::uint16_t kind) override { return ConstructSpellObject(kind); }
};

// An empty world with a single-player session: the state a saved game is
// loaded into. The definitions' chunks are read, not written.
class CEmptyWorld {
public:
    CEmptyWorld() : m_net(tagNetSessionSetup{0, 1, 0, 0}, 100, nullptr) {
        SetSessionServices(&m_session);
        SetBuildingServices(&m_buildings);
        SetUnitServices(&m_units);
        m_ready = InitObjectSystem() == 0 && CreateThreadManager() == 0 && CreateGameMap(kMapSize) == 0 &&
                  InitObjectHash() && CreateGameClock() == 0 && InitSightMap(kMapSize) == 0;
        ClearKingdoms();
        ClearDiplomacy();
        InitKingdom(1, "Player 1", "North", 0);
        InitKingdom(2, "Player 2", "South", 0);
        InitGameRandom();
        ClearSpellClassTable();
        RegisterFireRainSpellSaveType();
        RegisterWeatherSaveTypes();
        // The fishing grounds' registry of the game's start.
        InitFishpatches();
        // The building kinds (fields, deposits, ruins, debris, clouds) are
        // made by their own classes, and the building lists with the field
        // registry are read.
        SetBuildingServices(&m_buildings);
        ClearRainMask();
        for (std::size_t i = 0; i < kSavedGameModuleCount; ++i) {
            TSavedGameModule module = GetSavedGameModule(i);
            if (module.tag == MakeChunkTag("clas") || module.tag == MakeChunkTag("objd")) {
                module.save = nullptr;
                SetSavedGameModule(module);
            }
        }
        m_game.terrainSet = "summer";
        m_game.mapFile = "MAPS\\fuzz.wmp";
        m_game.mapSize = kMapSize;
        m_game.netSession = &m_net;
    }
    ~CEmptyWorld() {
        delete GetLandAnalysis();
        DeleteAllObjects();
        FreeFishpatches();
        // As the game stops its building services: the lists and the map's
        // items go while the object system that holds their nodes stands.
        FreeBuildingLists();
        ResetItems();
        SetBuildingServices(nullptr);
        ResetKingdoms();
        FreeTickSources();
        DestroyGameClock();
        // The fire-rain spawners that a load restored and the spell class
        // table, before the messages that hold the spawners go.
        TakeDownSpells();
        // The weather and the rain that a load restored.
        DestroyWeather();
        ClearRainMask();
        DestroyThreadManager();
        DestroyObjectHash();
        DoneSightMap();
        DestroyGameMap();
        ShutdownObjectSystem();
        ClearDiplomacy();
        DoneProgramTables();
        DoneGameRandom();
        ResetSavedGameModules();
        SetBuildingServices(nullptr);
        SetUnitServices(nullptr);
        // What chunks 'clas' and 'objd' put in.
        ResetClassNames();
        FreeOrderDefs();
        FreeMenuDefs();
        SetSessionServices(nullptr);
    }
    CEmptyWorld(const CEmptyWorld&) = delete;
    CEmptyWorld& operator=(const CEmptyWorld&) = delete;

    bool IsReady() const { return m_ready; }
    TNetSession& Net() { return m_net; }

    // Saves the world under `fileName` and gives the file's bytes (empty when
    // the save or the reading fails).
    Bytes Save(const char* fileName) {
        {
            CSavedGameWriter writer(fileName, "fuzz");
            if (SaveGame(writer, m_game) != kSavedGameOk)
                return {};
        }
        TError error = nullptr;
        std::unique_ptr<CFile> file(VfsOpen(fileName, FILEMODE_READONLY, &error));
        if (!file || error)
            return {};
        Bytes bytes(file->GetSize());
        DWORD done = 0;
        if (!bytes.empty() &&
            (file->Read(bytes.data(), static_cast<DWORD>(bytes.size()), &done) || done != bytes.size()))
            return {};
        return bytes;
    }

private:
    CQuietSession m_session;
    CGameBuildingServices m_buildings;
    CSpellObjectUnits m_units;
    CDebugLogCapture m_poolStatistics; // written when the pools go
    TNetSession m_net;
    TSavedGameSession m_game;
    bool m_ready = false;
};

// True when no object stands in the table or on the map.
bool NoObjectsLeft() {
    for (std::uint32_t h = 0; h < kObjectTableSize; ++h)
        if (GetObjectByHandle(static_cast<TObjectHandle>(h)))
            return false;
    for (int b = 0; b < GetMapBlockCount(); ++b)
        if (GetMapBlock(b)->head)
            return false;
    return true;
}

} // namespace

int RunSavedGameInput(const char* fileName) {
    Bytes saved;
    {
        CEmptyWorld world;
        if (!world.IsReady())
            return 0;
        CSavedGameReader reader(fileName);
        const ESavedGameResult result = LoadGame(reader, &world.Net());
        if (result != kSavedGameOk) {
            // A refused load leaves no object behind.
            if (!NoObjectsLeft())
                __builtin_trap();
            return 0;
        }
        DestroyStrayObjects(reader.GetRestoredObjects(kSaveTypeGameObject));
        saved = world.Save(kAgain);
        if (saved.empty())
            return 0; // a loaded state that the format cannot hold (a name too long ...)
    }
    CEmptyWorld again;
    if (!again.IsReady())
        return 0;
    CSavedGameReader reader(kAgain);
    if (LoadGame(reader, &again.Net()) != kSavedGameOk || again.Save(kOnceMore) != saved)
        __builtin_trap();
    DestroyStrayObjects(reader.GetRestoredObjects(kSaveTypeGameObject));
    return 0;
}

Bytes MakeSavedGameSeed() {
    CEmptyWorld world;
    if (!world.IsReady())
        return {};
    CWVisualObject* holder = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* object = new CWVisualObject();
        object->SetKind(122);
        object->SetHandle(AllocObjectHandle(object));
        object->kingdom = static_cast<std::uint8_t>(1 + i % 2);
        object->tileX = static_cast<std::int16_t>(2 + 5 * i);
        object->tileY = 3;
        if (TMapBlock* block = GetMapBlockOfCell(object->tileX, object->tileY))
            LinkObjectToBlock(*object, *block, true);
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
    const std::uint8_t packet[] = {6, 0, 42, 0, 1, 2};
    world.Net().ScheduleCommand(packet);
    GetGameRandom(0, 9, 0);
    return world.Save("SAVE\\fuzz-seed.wsv");
}

// A seed made from another: the base file loaded into an empty world, what
// `fill` adds (false: no seed), saved under `saveName`.
template <typename Fill> Bytes SeedOnSavedGame(const char* baseFileName, const char* saveName, Fill fill) {
    CEmptyWorld world;
    if (!world.IsReady())
        return {};
    CSavedGameReader reader(baseFileName);
    if (LoadGame(reader, &world.Net()) != kSavedGameOk)
        return {};
    DestroyStrayObjects(reader.GetRestoredObjects(kSaveTypeGameObject));
    if (!fill())
        return {};
    return world.Save(saveName);
}

Bytes MakeSpellSavedGameSeed(const char* baseFileName) {
    return SeedOnSavedGame(baseFileName, "SAVE\\fuzz-spell-seed.wsv", [] {
        for (int spell = 0; spell < kSpellCount; ++spell)
            SetSpellClass(spell, static_cast<std::uint16_t>(spell % 3 == 0 ? 0 : 100 + spell));
        return CWFireRainSpell::Create(PackPixelPoint(200, 150), 7) != nullptr;
    });
}

Bytes MakeWeatherSavedGameSeed(const char* baseFileName) {
    return SeedOnSavedGame(baseFileName, "SAVE\\fuzz-weather-seed.wsv", [] {
        CreateWeather();
        CWRain* rain = CWRain::Create();
        if (!rain)
            return false;
        rain->SetRain(kRainModeRain, 256, 10, 1);
        AddRainMaskRect({10, 20, 200, 120});
        AddRainMaskRect({-5, 0, 30, 40});
        return true;
    });
}

Bytes MakeItemsSavedGameSeed(const char* baseFileName) {
    return SeedOnSavedGame(baseFileName, "SAVE\\fuzz-items-seed.wsv", [] {
        // Items made by their constructors and put on the map by hand: the
        // world has no definitions to initialise them from.
        auto* list = new ObjList();
        auto place = [&](std::uint16_t kind, std::int16_t x, std::int16_t y) -> CWVisualObject* {
            CWVisualObject* object = ConstructObject(kind);
            if (!object)
                return nullptr;
            object->SetHandle(AllocObjectHandle(object));
            object->tileX = x;
            object->tileY = y;
            if (TMapBlock* block = GetMapBlockOfCell(x, y))
                LinkObjectToBlock(*object, *block, true);
            list->Add(object);
            return object;
        };
        if (auto* bundle = dynamic_cast<CWResitem*>(place(kKindResItem, 4, 4))) {
            bundle->resource = 3;
            bundle->amount = 40;
        }
        if (auto* bonus = dynamic_cast<CWItemPlusplus*>(place(kKindItemPlusplus, 5, 4))) {
            bonus->attack = 7 << 8;
            bonus->defence = 2;
        }
        if (auto* book = dynamic_cast<CWItemMagic*>(place(kKindItemMagic, 6, 4))) {
            book->spell = 9;
            book->charges = 3;
        }
        if (auto* scroll = dynamic_cast<CWItemScroll*>(place(kKindItemScroll, 7, 4))) {
            std::strcpy(scroll->title, "A short story");
            std::strcpy(scroll->picture, "IMAGES\\screens\\snowhead.bmp");
            scroll->selector = 2;
            scroll->parameter = 12;
        }
        if (auto* soul = dynamic_cast<CWItemSoul*>(place(kKindItemSoul, 8, 4)))
            soul->soulOf = 1;
        place(kKindItemHealth, 9, 4);
        ReplaceMapItemList(list);
        return true;
    });
}

Bytes MakeListedObjectsSavedGameSeed(const char* baseFileName) {
    return SeedOnSavedGame(baseFileName, "SAVE\\fuzz-listed-objects-seed.wsv", [] {
        // The map's item list holding objects that are no items: they do not
        // take themselves off it when they go, so the list still holds its
        // nodes when the game ends.
        auto* list = new ObjList();
        for (std::uint32_t h = 0; h < kObjectTableSize; ++h)
            if (CWVisualObject* object = GetObjectByHandle(static_cast<TObjectHandle>(h)))
                list->Add(object);
        if (list->GetCount() == 0) {
            delete list;
            return false;
        }
        ReplaceMapItemList(list);
        return true;
    });
}

Bytes MakeTowersSavedGameSeed(const char* baseFileName) {
    return SeedOnSavedGame(baseFileName, "SAVE\\fuzz-towers-seed.wsv", [] {
        // Towers of every kind made by their constructors and put on the map
        // by hand (the world has no definitions to initialise them from),
        // every other one holding fire.
        for (std::uint16_t kind = kKindTowerStone; kind <= kKindTowerRocket; ++kind) {
            auto* tower = dynamic_cast<CWTower*>(ConstructObject(kind));
            if (!tower)
                return false;
            tower->SetHandle(AllocObjectHandle(tower));
            tower->tileX = static_cast<std::int16_t>(2 + 3 * (kind - kKindTowerStone));
            tower->tileY = 6;
            tower->width = 2;
            tower->length = 2;
            tower->holdFire = kind % 2;
            if (TMapBlock* block = GetMapBlockOfCell(tower->tileX, tower->tileY))
                LinkObjectToBlock(*tower, *block, true);
        }
        return true;
    });
}

Bytes MakeSpellObjectsSavedGameSeed(const char* baseFileName) {
    return SeedOnSavedGame(baseFileName, "SAVE\\fuzz-spell-objects-seed.wsv", [] {
        // A whirlpool and a crusade anchor of kingdom 1 made by their
        // constructors and put on the map by hand (the world has no
        // definitions to initialise them from).
        const std::pair<std::uint16_t, std::int16_t> objects[] = {{kKindWhirlpool, 3},
                                                                  {kKindCrusadeAnchor, 9}};
        for (const auto& [kind, x] : objects) {
            CWVisualObject* object = ConstructObject(kind);
            if (!object)
                return false;
            object->SetHandle(AllocObjectHandle(object));
            object->kingdom = 1;
            object->tileX = x;
            object->tileY = 8;
            if (TMapBlock* block = GetMapBlockOfCell(object->tileX, object->tileY))
                LinkObjectToBlock(*object, *block, true);
        }
        return true;
    });
}

Bytes MakeTradeSavedGameSeed(const char* baseFileName) {
    return SeedOnSavedGame(baseFileName, "SAVE\\fuzz-trade-seed.wsv", [] {
        // Made by their constructors and put on the map by hand, as the
        // items are: the world has no definitions to initialise them from.
        auto place = [](std::uint16_t kind, std::int16_t x) -> CWBuilding* {
            CWVisualObject* object = ConstructObject(kind);
            if (!object)
                return nullptr;
            object->SetHandle(AllocObjectHandle(object));
            object->kingdom = 1;
            object->tileX = x;
            object->tileY = 9;
            if (TMapBlock* block = GetMapBlockOfCell(x, 9))
                LinkObjectToBlock(*object, *block, true);
            return AsBuilding(object);
        };
        auto* tavern = dynamic_cast<CWTavern*>(place(kKindTavern, 3));
        auto* market = AsMarket(place(kKindMarket, 8));
        if (!tavern || !market)
            return false;
        tavern->payResource = 1;
        tavern->getResource = 0;
        tavern->payAmount = 100;
        tavern->getAmount = 40;
        market->trader = tavern->GetHandle();
        return true;
    });
}

Bytes MakeBuildingClassesSavedGameSeed(const char* baseFileName) {
    return SeedOnSavedGame(baseFileName, "SAVE\\fuzz-building-classes-seed.wsv", [] {
        // Made by their constructors and put on the map by hand: the world
        // has no definitions to initialise them from.
        auto place = [](std::uint16_t kind, std::int16_t x, std::int16_t y) -> CWVisualObject* {
            CWVisualObject* object = ConstructObject(kind);
            if (!object)
                return nullptr;
            object->SetHandle(AllocObjectHandle(object));
            object->tileX = x;
            object->tileY = y;
            if (TMapBlock* block = GetMapBlockOfCell(x, y))
                LinkObjectToBlock(*object, *block, true);
            return object;
        };
        if (auto* castle = dynamic_cast<CWCastle*>(place(kKindCastle, 2, 2)))
            castle->healing = 1;
        if (auto* dummy = dynamic_cast<CWDummy*>(place(kKindDummy, 5, 2)))
            dummy->look = 3;
        if (auto* harbour = dynamic_cast<CWHarbor*>(place(kKindHarbor, 2, 5)))
            harbour->trader = 1;
        if (auto* bridge = dynamic_cast<CWBridge*>(place(kKindBridge, 5, 5)))
            bridge->orientation = 1;
        if (auto* fake = dynamic_cast<CWFakeresource*>(place(kKindFakeResource, 8, 2))) {
            fake->resource = 1;
            fake->remaining = 300;
            fake->constructionPhase = 2;
        }
        return place(kKindAcademy, 8, 5) != nullptr;
    });
}

Bytes MakeFishSavedGameSeed(const char* baseFileName) {
    return SeedOnSavedGame(baseFileName, "SAVE\\fuzz-fish-seed.wsv", [] {
        // Grounds made by their constructor and put on the map by hand: the
        // world has no definitions to initialise them from.
        for (std::int16_t i = 0; i < 2; ++i) {
            CWFishpatch* ground = AsFishpatch(ConstructObject(kKindFishpatch));
            if (!ground || !GetFishpatchRegistry())
                return false;
            ground->SetHandle(AllocObjectHandle(ground));
            ground->tileX = static_cast<std::int16_t>(3 + 6 * i);
            ground->tileY = 9;
            ground->amount = 1200;
            ground->fishers = static_cast<std::uint8_t>(i);
            if (TMapBlock* block = GetMapBlockOfCell(ground->tileX, ground->tileY))
                LinkObjectToBlock(*ground, *block, true);
            GetFishpatchRegistry()->Add(*ground);
        }
        return true;
    });
}

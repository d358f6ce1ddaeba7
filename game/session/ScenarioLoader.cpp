#include "game/session/ScenarioLoader.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/TerrainDraw.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/Fishpatch.h"
#include "game/buildings/GameBuildingServices.h"
#include "game/buildings/RainMask.h"
#include "game/buildings/Technologies.h"
#include "game/buildings/Weather.h"
#include "game/net/NetSession.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/NetServices.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/session/ScriptNodes.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/session/AiLink.h"
#include "gamedata/mapfile/Diplomacy.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/Conversation.h"
#include "game/session/CommandExecutor.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameConfig.h"
#include "game/session/ProgramState.h"
#include "game/session/GameScore.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/NetSessionLink.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ProgramServices.h"
#include "game/session/Quests.h"
#include "game/session/SavedGame.h"
#include "game/session/SavedGameModules.h"
#include "game/session/SessionMessages.h"
#include "game/session/StartScreens.h"
#include "game/session/SyncCheck.h"
#include "game/units/GameUnitServices.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr char kMapFileExtension[] = ".wmp";
constexpr char kSongList[] = "MAPS\\midis.ini";
// The largest creation record the objects section may hold; a longer one is
// passed over.
constexpr DWORD kMaxObjectRecord = 4096;
constexpr std::uint16_t kRescuePriority = 4000;
// The largest sounds or list section read; a larger one is passed over.
constexpr DWORD kMaxListSection = 1u << 20;

std::uint32_t g_startStamp = 0;
bool g_randomSettingsKept = false;
std::uint8_t g_randomSettings[kRandomMapSettingsSize] = {};

// The game session's side of the lock-step session: the terminal's clock, the
// command executor, the session messages, the waiting notices and the defeat
// check.
class CGameNetSessionGame final : public CNetSessionGame {
public:
    DWORD GetClock() override {
        CTerminal* terminal = GetProgramState().terminal;
        return terminal ? terminal->GetTime() : 0;
    }
    void ExecuteCommand(DWORD tick, DWORD) override { ::ExecuteCommand(tick); }
    void OnSessionMessage(WORD sender, const BYTE* message, WORD size) override {
        if (TNetSession* session = GetSession())
            HandleSessionMessage(*session, sender, message, size);
    }
    void ShowWaiting(WORD mask) override {
        GetInterfaceServices().ShowWaitResponse(mask);
        GetInterfaceServices().RefreshWaitScreen();
    }
    void WaitOver() override { GetInterfaceServices().RefreshWaitScreen(); }
    void CheckDefeatedPlayers() override { GetGameSessionServices().CheckDefeatedPlayers(); }
    void Log(const char* text) override { DebugLogPrintf("%s", text ? text : ""); }
};

CGameNetSessionGame g_netGame;

// The game speed of the game's session for the object core's delays.
class CGameNetServices final : public CNetServices {
public:
    std::uint32_t ScaleBySpeed(std::uint32_t ms) override {
        const TNetSession* session = GetGameSessionState().netSession;
        return session ? session->ScaleBySpeed(ms) : ms;
    }
};

CGameNetServices g_netServices;

void SetLoadingText(const char* key) {
    GetProgramServices().SetLoadingText(key);
}

// Copies a text of a fixed field (not necessarily terminated) into a buffer
// of `size` bytes, cut to fit and always terminated.
void CopyField(char* to, std::size_t size, const char* from, std::size_t fieldSize) {
    const std::size_t length = strnlen(from, fieldSize);
    const std::size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Reads a whole section into `bytes`; false when the map has no such section
// or it cannot be read. `limit` bounds what is read.
bool ReadSection(tagMapHandle* map, const char* name, std::vector<std::uint8_t>& bytes, DWORD limit) {
    bytes.clear();
    if (OpenTmpFile(map, name, 0) != nullptr)
        return false;
    const DWORD size = GetTmpFileSize();
    bool ok = size <= limit;
    if (ok && size > 0) {
        bytes.resize(size);
        ok = ReadTmpFile(map, bytes.data(), size) == nullptr;
    }
    CloseTmpFile(map);
    if (!ok)
        bytes.clear();
    return ok;
}

// ---- Stage 15: the world from a map ----

std::array<TKingdomInfo, kKingdomInfoRecords> ReadKingdomInfoSection(tagMapHandle* map) {
    std::vector<std::uint8_t> bytes;
    ReadSection(map, "kingdominfo", bytes, kKingdomInfoRecords * kKingdomInfoRecordSize);
    return ParseKingdomInfo(bytes.data(), bytes.size());
}

// The kingdoms of the players in the setup table, with their names, races,
// start positions and starting treasuries.
void SetUpKingdoms(tagMapHandle* map) {
    const std::array<TKingdomInfo, kKingdomInfoRecords> infos = ReadKingdomInfoSection(map);
    for (std::uint8_t player = 1; player <= kMaxPlayers; ++player) {
        const tagPlayerSetup* setup = GetPlayerSetup(player);
        if (!setup || !setup->inUse)
            continue;
        const TKingdomInfo& info = infos[player - 1];
        TKingdom* kingdom = InitKingdom(player, setup->name,
                                        info.present && info.kingdomName[0] ? info.kingdomName : nullptr, 0);
        if (!kingdom)
            continue;
        kingdom->race = setup->civilisation ? setup->civilisation : info.civilisation;
        if (setup->controller == kControllerComputer) {
            kingdom->aiFlags = 3; // a computer player at every level
            // The script the setup chose for the player; empty keeps the
            // default one.
            const char* script = GetPlayerSetupTable().aiScript[player - 1];
            const std::size_t length = strnlen(script, kPlayerAiScriptSize);
            if (length > 0 && length < sizeof kingdom->aiScript) {
                std::memset(kingdom->aiScript, 0, sizeof kingdom->aiScript);
                std::memcpy(kingdom->aiScript, script, length);
            }
        }
        if (info.present) {
            kingdom->startX = info.startX;
            kingdom->startY = info.startY;
        }
        if (CTreasury* treasury = GetKingdomTreasury(player))
            treasury->SetAll(info.amounts);
    }
    InitKingdom(kKingdomRescue, nullptr, nullptr, 0);
    InitKingdom(kKingdomNature, nullptr, nullptr, 0);
}

void ReadDiplomacySection(tagMapHandle* map) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t words[8][8];
    if (!ReadSection(map, "diplomacy", bytes, kDiplomacySectionSize) ||
        !ParseDiplomacy(bytes.data(), bytes.size(), words)) {
        // A map without the section (the random maps have none) starts from
        // the relations that a new map in the editor has: every two players
        // at war. Left out, nobody could fight anybody.
        const TDiplomacy defaults;
        for (std::uint32_t a = 0; a < kMaxPlayers; ++a)
            for (std::uint32_t b = 0; b < kMaxPlayers; ++b)
                words[a][b] = defaults.relation[a][b];
    }
    for (std::uint32_t a = 0; a < kMaxPlayers; ++a)
        for (std::uint32_t b = 0; b < kMaxPlayers; ++b)
            SetDiplomacy(a + 1, b + 1, words[a][b]);
}

// The map objects that the map withholds until a scenario rule makes them
// appear: their creation records by handle (in handle order).
struct TWithheldObject {
    WORD kind = 0;
    std::vector<std::uint8_t> record;
};
std::map<TObjectHandle, TWithheldObject> g_withheldObjects;

// A named object of the map takes its name in the session's table of named
// objects; it gives it back as it goes.
void TakeObjectName(const CWVisualObject* object) {
    if (object && (object->GetFlags() & kObjNamed) && object->ownerName)
        UseNamedObject(object->ownerName);
}

// The appear action's object: the withheld object of the handle created from
// its record, which goes with it. A record without a kingdom (255) is given
// kingdom 0; one of a kingdom that does not play stays withheld.
CWVisualObject* AppearWithheldObject(TObjectHandle handle) {
    auto found = g_withheldObjects.find(handle);
    if (found == g_withheldObjects.end())
        return nullptr;
    std::vector<std::uint8_t> record = found->second.record;
    auto* data = reinterpret_cast<tagObjCreateData*>(record.data());
    if (data->owner == 255)
        data->owner = 0;
    if (data->owner != 0 && !GetKingdom(data->owner))
        return nullptr;
    // A building whose record gives it its full health stands finished.
    const std::uint32_t flags =
        kCreateScenarioObject | kCreateNoPlacementCheck |
        (data->health == data->maxHealth ? static_cast<std::uint32_t>(kCreateBuilt) : 0u);
    CWVisualObject* object = CreateObject(found->second.kind, data, flags);
    if (object)
        g_withheldObjects.erase(found);
    TakeObjectName(object);
    return object;
}

// Creates every object of the objects section for its kingdom. Records that
// cannot be read or whose object is refused are passed over. A building the
// map places stands finished from the start (its keep takes deliveries, its
// houses count for the population); the factory completes it.
void CreateMapObjects(tagMapHandle* map) {
    g_withheldObjects.clear();
    if (OpenTmpFile(map, "objects", 0) != nullptr)
        return;
    tagTObjectInfo info;
    std::vector<std::uint8_t> buffer(kMaxObjectRecord);
    if (GetFirstInfo(map, info) != nullptr) {
        CloseTmpFile(map);
        return;
    }
    std::vector<CWVisualObject*> created;
    while (info.moreRecords) {
        const WORD kind = DecodeClass(info.storedClass);
        const DWORD length = info.length;
        const BYTE withheld = info.flag;
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
        if (ReadNextObject(map, info, buffer.data(), kMaxObjectRecord) != nullptr)
            break;
        if (length < sizeof(tagObjCreateData))
            continue;
        auto* record = reinterpret_cast<tagObjCreateData*>(buffer.data());
        if (record->size < sizeof(tagObjCreateData) || record->size > length)
            continue;
        // A map places its objects on the map: a record made for an object
        // held inside another (a local one, without handle or place) would
        // give an object that nothing holds, shows or ever destroys.
        if (record->flags & kCreateLocal)
            continue;
        // A record marked in its head waits, under its handle, for the
        // scenario's appear action.
        if (withheld != 0 && record->number != 0) {
            g_withheldObjects[record->number] = TWithheldObject{
                kind, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + record->size)};
            continue;
        }
        CWVisualObject* object = CreateObject(kind, record, kCreateScenarioObject | kCreateBuilt);
        if (!object)
            continue;
        TakeObjectName(object);
        created.push_back(object);
    }
    CloseTmpFile(map);
    // Units waiting to be rescued look for their rescuers.
    for (CWVisualObject* object : created)
        if (object->kingdom == kKingdomRescue && (object->GetFlags() & kObjUnit))
            object->SetProgram(MakeRescueProgram(), kRescuePriority);
}

void CreateSoundObjects(tagMapHandle* map) {
    std::vector<std::uint8_t> bytes;
    if (!ReadSection(map, "sounds", bytes, kMaxListSection))
        return;
    for (const auto& [x, y] : ParseSoundPlaces(bytes.data(), bytes.size())) {
        tagObjCreateData record;
        CreateObjData(record, x, y, kKindSoundObjectRecord, 0, 0, 0);
        CreateObject(kKindSoundObjectRecord, &record, kCreateScenarioObject);
    }
}

// Calls `use` for each (kingdom, class name) of a list section.
template <typename F> void ForEachListedClass(tagMapHandle* map, const char* section, F use) {
    std::vector<std::uint8_t> bytes;
    if (!ReadSection(map, section, bytes, kMaxListSection))
        return;
    for (const auto& [kingdom, name] : ParseClassLists(bytes.data(), bytes.size()))
        use(kingdom, name.c_str());
}

void ApplyForbiddenAndInitialLists(tagMapHandle* map) {
    for (const char* section :
         {"forbidden.buildings", "forbidden.units", "forbidden.researches", "forbidden.upgrades"}) {
        ForEachListedClass(map, section, [](std::uint8_t kingdom, const char* name) {
            if (TObjectDef* definition = FindObjectDef(name, kingdom))
                for (int race = 0; race < kRaceCount; ++race)
                    definition->race[race].forbidden = 1;
        });
    }
    ForEachListedClass(map, "initial.researches", [](std::uint8_t kingdom, const char* name) {
        if (!GetKingdom(kingdom))
            return;
        if (const TObjectDef* definition = FindObjectDef(name, kingdom))
            ApplyTechnology(kingdom, definition->classId);
    });
}

// A kingdom's own entry: it sees with its own eyes, spends its own treasury,
// commands its own units and counts as its own ally (building, repairing and
// area effects). The map's matrix leaves the diagonal to the game (the map
// editor only keeps the shared-victory bit there), so every kingdom gets
// these bits on top of whatever its map entry holds.
void GiveKingdomsTheirOwnRelation() {
    constexpr std::uint32_t kOwnRelation =
        kDiploSharedVision | kDiploSharedResources | kDiploSharedUnits | kDiploAlly;
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(kDiplomacyKingdoms); ++k)
        SetDiplomacy(k, k, GetDiplomacy(k, k) | kOwnRelation);
}

void ShareVisionOfKingdoms() {
    for (std::uint8_t a = 1; a <= kMaxPlayers; ++a)
        for (std::uint8_t b = 1; b <= kMaxPlayers; ++b)
            if (a != b && GetKingdom(a) && GetKingdom(b) && TestDiplomacy(a, b, kDiploSharedVision))
                ShareVision(a, b);
}

void LoadWorldFromMap(tagMapHandle* map) {
    SetUpKingdoms(map);
    ReadDiplomacySection(map);
    GiveKingdomsTheirOwnRelation();
    SetLoadingText("load_objects");
    CreateMapObjects(map);
    SetScenarioLoaded(true);
    ReapplyBuildingEffects();
    if (GetGameSessionModules().LoadRules(map) != 0) {
        const char* text = GetString("err", "rulesload", 0);
        SystemMessageBox(text && *text ? text : "rulesload", nullptr, 0);
    }
    CreateSoundObjects(map);
    SetLoadingText("load_final");
    ApplyForbiddenAndInitialLists(map);
    for (std::uint8_t player = 1; player <= kMaxPlayers; ++player)
        if (GetKingdom(player))
            ComputeStartPosition(player);
    ShareVisionOfKingdoms();
}

// ---- Stages 11 and 12: the ground ----

// The map's height limit is the terrain set's tree threshold: the tile values
// up to it are ground that walkers cross, those above it stand as trees.
void SetHeightLimitFromTerrain() {
    SetMapHeightLimit(GetPlatformServices().GetTreeThreshold());
}

bool LoadGroundFromMap(tagMapHandle* map, std::int16_t size) {
    TGameSessionState& s = GetGameSessionState();
    const DWORD tileBytes = static_cast<DWORD>(size) * static_cast<DWORD>(size) * 2;
    // The tile codes go into the front of the cell buffer and are expanded
    // in place into the cells' two words.
    TMapCell* cells = GetMapCells();
    const DWORD capacity = static_cast<DWORD>(size) * static_cast<DWORD>(size) * sizeof(TMapCell);
    if (!cells || ReadTiles(map, reinterpret_cast<WORD*>(cells), tileBytes, capacity) != nullptr)
        return false;
    SetLoadingText("load_terrain");
    char terrainSet[sizeof map->terrainSet + 1];
    CopyField(terrainSet, sizeof terrainSet, map->terrainSet, sizeof map->terrainSet);
    s.terrainSet = terrainSet;
    if (!GetGameSessionModules().LoadTerrainGraphics(terrainSet))
        return false;
    SetHeightLimitFromTerrain();
    return ExpandTileCodes(cells, size, size, 0, 0) == 1;
}

bool LoadWorldFromSave(CSavedGameReader& save) {
    TGameSessionState& s = GetGameSessionState();
    const tagSaveHeader& header = save.GetHeader();
    SetLoadingText("load_terrain");
    char terrainSet[kSaveNameSize + 1];
    CopyField(terrainSet, sizeof terrainSet, header.terrainSet, kSaveNameSize);
    s.terrainSet = terrainSet;
    if (!GetGameSessionModules().LoadTerrainGraphics(terrainSet))
        return false;
    SetHeightLimitFromTerrain();
    SetLoadingText("game_load_obj");
    // What a map withheld is not part of a saved game.
    g_withheldObjects.clear();
    CopyField(s.mapFileName, sizeof s.mapFileName, header.mapFile, kSaveNameSize);
    if (!s.map && s.mapFileName[0] && !s.randomMap)
        s.map = GetGameSessionModules().OpenMap(s.mapFileName);
    if (LoadGame(save, s.netSession) != kSavedGameOk)
        return false;
    RestoreCommandState(s.blocks);
    return true;
}

// ---- Stages 4 to 6: the session ----

void ResetSessionValues(tagMapHandle* map, CSavedGameReader* save) {
    TGameSessionState& s = GetGameSessionState();
    s.pauseReasons = 0;
    s.gameOver = 0;
    s.saveBlocked = 0;
    s.gameTicking = 0;
    s.victory.endGameShown = 0;
    if (map)
        s.mapSize = static_cast<std::uint16_t>(map->mapSize);
    else if (save)
        s.mapSize = save->GetHeader().mapSize;
    SetMapChecksum(0);
    // The last order id is part of the synchronisation value: a game starts
    // without one, whatever an earlier game of this process left (a saved
    // game brings its own back with the session blocks).
    GetSyncState().lastOrderId = 0;
    // A saved game plays with the standard limit; a map with the one its
    // setup chose.
    s.settings.populationLimit = save ? 200 : s.setupPopulationLimit;
}

// The options of a network game being set up, and its tick length; the
// single-player tick length otherwise.
DWORD TakeNetGameSetup() {
    TGameSessionState& s = GetGameSessionState();
    const TGameConfig& config = GetGameConfig();
    TNetGameSetup setup;
    if (!GetGameSessionModules().GetNetGameSetup(setup)) {
        // A game over a network shell whose setup gave no options plays with
        // the network tick length.
        if (GetGameShell())
            return static_cast<DWORD>(config.mpGameTick > 0 ? config.mpGameTick : 200);
        return static_cast<DWORD>(config.spGameTick > 0 ? config.spGameTick : 50);
    }
    TStartSettings& start = GetStartSettings();
    start.exploreMap = static_cast<int>(setup.exploreMap);
    start.fogOfWar = static_cast<int>(setup.fogOfWar);
    s.netOptions = setup.options;
    // The victory condition that the host chose, with its limit for the
    // time rule: the same on every machine of the game.
    s.victory.kind = setup.options.wordOption2;
    s.victory.timeLimitMinutes = s.victory.kind == kVictoryTimeLimit ? setup.options.longOption : 0;
    // What the computer players' default script and the tavern read.
    s.settings.gameType = setup.options.wordOption1;
    s.settings.gameSetup = setup.options.furtherOption;
    s.settings.populationLimit = setup.populationLimit;
    g_startStamp = setup.startStamp;
    return setup.tickLength ? setup.tickLength
                            : static_cast<DWORD>(config.mpGameTick > 0 ? config.mpGameTick : 200);
}

// The players of a session made without a network shell (a single-player
// game, a demo being played): a slot for every player number up to the
// highest one that a person plays, the local one included, so that each such
// player's commands can be scheduled (a recorded network game replays the
// commands of all its people); only the local player is present, so no tick
// waits for another machine. A player's slot is its number less one.
tagNetSessionSetup LocalSessionSetup() {
    const TPlayerSetupTable& table = GetPlayerSetupTable();
    int slots = table.localPlayer;
    for (int n = 1; n <= kCommandPlayers; ++n) {
        const tagPlayerSetup* player = GetPlayerSetup(n);
        if (player && player->inUse && player->controller == kControllerPerson)
            slots = std::max(slots, n);
    }
    slots = std::clamp(slots, 1, static_cast<int>(kCommandPlayers));
    const int local = table.localPlayer >= 1 && table.localPlayer <= slots ? table.localPlayer - 1 : 0;
    tagNetSessionSetup setup{};
    setup.wLocalPlayer = static_cast<WORD>(local);
    setup.wSlotCount = static_cast<WORD>(slots);
    setup.dwSessionId = 0;
    setup.wPresentMask = static_cast<WORD>(1u << local);
    return setup;
}

// The session of the game: over the network shell when the front end set one
// (its slots, the local player and the players present come from the shell,
// and the game owns the shell from now on), else the players of the setup
// table without network.
bool CreateNetSession(DWORD tickLength) {
    TGameSessionState& s = GetGameSessionState();
    CNGameShell* shell = GetGameShell();
    auto* session = shell ? new (std::nothrow) TNetSession(shell, tickLength, &g_netGame)
                          : new (std::nothrow) TNetSession(LocalSessionSetup(), tickLength, &g_netGame);
    if (!session)
        return false;
    if (shell) {
        TakeGameShell();
        if (!session->GetGate())
            DebugLogPrintf("The network game's session has no gate: no other player hears it\n");
    }
    s.netSession = session;
    g_netGame.SetSession(session);
    // A game over the shell talks over TCP/IP (there is no IPX here): its
    // tick length may grow to the TCP/IP limit.
    InitCommandExecutor(session, TCommandSetup{IsNetworkGame(), shell != nullptr});
    InitGameRandom();
    return true;
}

// ---- Stage 9: the modules ----

bool StartModules() {
    ClearRainMask();
    if (InitPathfinding() != 0)
        return false;
    ClearKingdoms();
    ClearDiplomacy();
    if (InitObjectSystem() != 0)
        return false;
    SetScenarioLoaded(false);
    if (!InitObjectHash())
        return false;
    ClearTickSources();
    if (CreateThreadManager() != 0)
        return false;
    StartBuildingServices();
    FreeQuests();
    GetInterfaceServices().EmptyHandleLists();
    GetGameSessionModules().InitFishPatches();
    CreateWeather();
    if (CreateGameClock() != 0)
        return false;
    if (!StartUnitServices())
        return false;
    GetGameScore().Reset();
    InstallGameSessionServices();
    SetNetServices(&g_netServices);
    return true;
}

// ---- The stages after the world stands ----

// The stages after the world stands; `fromSave` for a saved game's world.
void StartGame(bool fromSave) {
    TGameSessionState& s = GetGameSessionState();
    CInterfaceServices& ui = GetInterfaceServices();
    CViewServices& view = GetViewServices();
    CGameSessionModules& modules = GetGameSessionModules();

    ui.InitMusic(kSongList);
    SetLoadingText("load_ai");
    modules.LoadAiState();

    SetLoadingText("load_done");
    SetGameSpeed(kNormalGameSpeed);
    s.networkGame = IsNetworkGame() ? 1 : 0;
    s.netSession->Resume();
    ResumeGame();
    ui.OnGameLoaded();
    // A saved game's graph came back with its route cache (chunk 'path');
    // an older save's is built afresh like a map's.
    if (!fromSave || !ArePathAreasReady())
        InitPathAreas();
    const std::uint8_t local = GetPlayerSetupTable().localPlayer;
    if (const TKingdom* kingdom = GetKingdom(local); kingdom && !ui.IsViewPositionRestored())
        view.ScrollTo(kingdom->startX * 32 + 16, kingdom->startY * 32 + 16); // the start cell's centre

    s.gameExists = 1;
    if (CGameClock* clock = GetGameClock())
        clock->UpdateDaylight();
    StartRequestedDemoRecording();
    if (s.networkGame)
        ui.OpenWaitForPlayers();
    modules.PlaceCaptureFlags();
    ui.SetMinimapViewFrame();

    if (s.networkGame && GetFrameLoopState().appDeactivated)
        PauseGame(kPauseDeactivated, 0);

    ui.ResetChatRecipients();
    if (!s.timeLimit) {
        s.timeLimit = new (std::nothrow) CTimeLimit();
        if (s.timeLimit)
            s.timeLimit->Start();
    }
    std::uint32_t mapChecksum = 0;
    if (!fromSave || !GetKeptMapChecksum(s.blocks.block48, mapChecksum))
        mapChecksum = ComputeMapChecksum();
    SetMapChecksum(mapChecksum);
    view.UpdateOrdersPanel(0);
    AutoSave();
    ui.SetHardwareCursor(GetGameConfig().hardwareCursor != 0);
    view.SetGameCursor(kCursorArrow);
    // A conversation that was running when the game was saved shows its
    // balloons again and holds the game until it is answered.
    if (fromSave)
        ResumeRestoredConversations();
}

} // namespace

int LoadScenarioStages(tagMapHandle* map, CSavedGameReader* save, TDemoContext* demo) {
    TGameSessionState& s = GetGameSessionState();
    CGameSessionModules& modules = GetGameSessionModules();
    CInterfaceServices& ui = GetInterfaceServices();
    CViewServices& view = GetViewServices();

    // 1. The game that runs goes, and so does what a failed load left.
    ++g_startStamp;
    if (s.gameExists)
        SetLoadingText("game_destroy");
    DestroyGame();
    // The footprints that the last game's objects loaded go with it; this
    // game's objects load theirs again as they are placed.
    ReleaseDrawDefImages();
    view.SetGameCursor(kCursorWait);

    // 2. A demo brings its own map; without one there is nothing to play on.
    if (demo) {
        if (map != demo->map)
            modules.CloseMap(map);
        map = demo->map;
        if (!map || save)
            return 1;
    }
    if (!map && !save)
        return 1;
    if (save && (!save->IsOpen() || save->IsLoaded())) {
        modules.CloseMap(map);
        return 1;
    }

    // 3. The map's name and kind.
    if (map) {
        if (s.map != map)
            modules.CloseMap(s.map);
        s.map = map;
        char name[sizeof map->title + 1];
        CopyField(name, sizeof name, GetMapFileName(map), kMapSectionPathSize);
        std::snprintf(s.mapFileName, sizeof s.mapFileName, "%s%s", name, kMapFileExtension);
        // A map is made again from its settings (a restart, a demo) only when
        // the random-map screen kept them; a generated map kept as a file
        // and opened without them is the file it is.
        s.randomMap = map->randomFlag == 1 && g_randomSettingsKept ? 1 : 0;
        if (s.randomMap)
            std::memcpy(s.randomMapSettings, g_randomSettings, kRandomMapSettingsSize);
    } else {
        s.randomMap = 0;
    }

    // 4 to 6. The session.
    ResetSessionValues(map, save);
    const auto size = static_cast<std::int16_t>(s.mapSize);
    if (size < 1 || size > kMaxGameMapSize)
        return 1;
    const DWORD tickLength = TakeNetGameSetup();
    if (!CreateNetSession(tickLength))
        return 1;

    // 7. The definitions of a new game.
    SetLoadingText("game_create");
    if (!IsNetworkGame() && !modules.PrepareSinglePlayer())
        return 1;
    if (!modules.ResetDefinitions())
        return 1;

    // 8 to 10. The view, the modules and the map's cells.
    ui.CreateMainView();
    if (!StartModules())
        return 1;
    if (CreateGameMap(size) != 0 || InitSightMap(size) != 0)
        return 1;

    // 11 and 12. The world from the save or the ground from the map.
    if (save) {
        if (!LoadWorldFromSave(*save))
            return 1;
        SetScenarioLoaded(true);
    } else if (!LoadGroundFromMap(map, size)) {
        return 1;
    }

    // 13 and 14.
    ui.CreateMinimap();
    s.gameTicking = 1;

    // 15. The world from the map.
    if (!save)
        LoadWorldFromMap(map);

    // 16 to 21.
    StartGame(save != nullptr);
    return 0;
}

void KeepMapChecksum(std::uint8_t* block48, std::uint32_t checksum) {
    StoreLE32(block48, kKeptMapChecksumMark);
    StoreLE32(block48 + 4, checksum);
}

bool GetKeptMapChecksum(const std::uint8_t* block48, std::uint32_t& checksum) {
    if (LoadLE32(block48) != kKeptMapChecksumMark)
        return false;
    checksum = LoadLE32(block48 + 4);
    return true;
}

std::array<TKingdomInfo, kKingdomInfoRecords> ParseKingdomInfo(const std::uint8_t* bytes, std::size_t size) {
    std::array<TKingdomInfo, kKingdomInfoRecords> infos{};
    for (std::uint32_t k = 0; bytes && k < kKingdomInfoRecords; ++k) {
        if ((k + 1) * std::size_t{kKingdomInfoRecordSize} > size)
            break;
        const std::uint8_t* r = bytes + k * kKingdomInfoRecordSize;
        TKingdomInfo& info = infos[k];
        info.present = true;
        CopyField(info.kingdomName, sizeof info.kingdomName, reinterpret_cast<const char*>(r), 32);
        for (int i = 0; i < 4; ++i)
            info.amounts[i] = LoadLE32(r + 68 + 4 * i);
        info.startX = static_cast<std::int16_t>(LoadLE16(r + 84));
        info.startY = static_cast<std::int16_t>(LoadLE16(r + 86));
        info.civilisation = r[88];
    }
    return infos;
}

bool ParseDiplomacy(const std::uint8_t* bytes, std::size_t size, std::uint32_t (&words)[8][8]) {
    if (!bytes || size != kDiplomacySectionSize)
        return false;
    for (std::size_t a = 0; a < 8; ++a)
        for (std::size_t b = 0; b < 8; ++b)
            words[a][b] = LoadLE32(bytes + 4 * (a * 8 + b));
    return true;
}

std::vector<std::pair<std::int16_t, std::int16_t>> ParseSoundPlaces(const std::uint8_t* bytes,
                                                                    std::size_t size) {
    std::vector<std::pair<std::int16_t, std::int16_t>> places;
    for (std::size_t at = 0; bytes && at + kSoundRecordSize <= size; at += kSoundRecordSize)
        places.emplace_back(static_cast<std::int16_t>(LoadLE16(bytes + at + 106)),
                            static_cast<std::int16_t>(LoadLE16(bytes + at + 108)));
    return places;
}

std::vector<std::pair<std::uint8_t, std::string>> ParseClassLists(const std::uint8_t* bytes,
                                                                  std::size_t size) {
    std::vector<std::pair<std::uint8_t, std::string>> names;
    std::size_t at = 0;
    for (std::uint8_t kingdom = 1; bytes && kingdom <= kMaxPlayers && at < size; ++kingdom) {
        while (at < size && bytes[at] != 0) {
            const char* name = reinterpret_cast<const char*>(bytes + at);
            const std::size_t length = strnlen(name, size - at);
            if (at + length >= size)
                return names; // a name that does not end within the section
            names.emplace_back(kingdom, std::string(name, length));
            at += length + 1;
        }
        ++at; // the zero that ends the kingdom's list
    }
    return names;
}

void InstallScenarioLoader() {
    SetLoadScenario(LoadScenarioStages);
    SetAppearMapObject(AppearWithheldObject);
    InstallComputerPlayers();
    RegisterWeatherSaveTypes();
    RegisterFishpatchSaveTypes();
    InstallRainMaskServices();
    InstallConversations();
}

void RemoveScenarioLoader() {
    SetLoadScenario(nullptr);
    SetAppearMapObject(nullptr);
    RemoveComputerPlayers();
    RemoveConversations();
}

void KeepRandomMapSettings(const std::uint8_t* settings) {
    g_randomSettingsKept = settings != nullptr;
    if (settings)
        std::memcpy(g_randomSettings, settings, kRandomMapSettingsSize);
    else
        std::memset(g_randomSettings, 0, kRandomMapSettingsSize);
}

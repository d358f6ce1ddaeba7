/*
 * Starts, runs, pauses, saves and ends one game at a time, with its data in a single state object
 * that most functions here read or change. CreateGame, RestartGame and LoadSavedGame lead to
 * LoadScenario, which needs a registered loader; the last two first take the old game down with
 * DestroyGame. While a game runs, StepGameSession drives its threads and ticks, the defeat check
 * decides when it ends, and the choice made on the end screen is carried out by FinishEndedGame.
 * Maps, campaigns and terrain go through a replaceable modules object, and the services class near
 * the end passes calls on to the free functions.
 */
#include "game/session/GameSession.h"

#include "compat/MessageBox.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/PrintableName.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/Fishpatch.h"
#include "game/buildings/GameBuildingServices.h"
#include "game/buildings/Weather.h"
#include "game/net/NGameShell.h"
#include "game/net/NetSession.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/gamedata/TerrainGraphics.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/CommandExecutor.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/EndGameChoice.h"
#include "game/session/GameConfig.h"
#include "game/session/ProgramState.h"
#include "game/session/GameScore.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ProgramServices.h"
#include "game/session/Quests.h"
#include "game/session/ScriptNodes.h"
#include "game/session/SavedGame.h"
#include "gamedata/randommap/RandomMapFile.h"
#include "game/session/SavedGameModules.h"
#include "game/session/ScenarioLoader.h"
#include "game/session/ScenarioRules.h"
#include "game/session/SessionMessages.h"
#include "game/session/StartScreens.h"
#include "game/session/SyncCheck.h"
#include "game/units/GameUnitServices.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/CampaignFile.h"
#include "gamedata/mapfile/MapFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The single session state. GetGameSessionState hands out a reference to it, so code elsewhere can
// change its fields between two calls made here.
TGameSessionState g_state;
TLoadScenarioFn g_loadScenario = nullptr;
CGameSessionModules g_defaultModules;
CGameSessionModules* g_modules = &g_defaultModules;
CGameSessionServices g_services;

constexpr char kErrSection[] = "err";
// Every kind's pictures (bits 0-14) and the trees' (bit 15).
constexpr DWORD kAllTerrainPictures = 0xFFFF;
constexpr char kMsgSection[] = "msg";
constexpr char kAutoSaveFile[] = "SAVE\\auto.wsv";
constexpr char kAutoSaveTitle[] = "Autosave";
constexpr char kNativeCaption[] = "Quor";
constexpr std::uint32_t kEndPictureMs = 5000;
constexpr std::uint8_t kFirstPlayer = 1;
// Both bounds are inclusive, so the player loops test with <=. Number 0 stays outside them;
// PauseGame takes it to mean the local player.
constexpr std::uint8_t kLastPlayer = kMaxPlayers;

// A missing string comes back empty, not null. Callers test for that and fall back on a text of
// their own.
std::string StringOf(const char* section, const char* key) {
    const char* text = GetString(section, key, 0);
    return text ? text : "";
}

// A message of section "err", with an optional argument after it.
void ShowSessionError(const char* key, const char* argument = nullptr) {
    std::string text = StringOf(kErrSection, key);
    // With no text in the string table the key itself is shown, so the box still tells which error
    // it was.
    if (text.empty())
        text = key;
    if (argument) {
        text += ' ';
        text += argument;
    }
    SystemMessageBox(text.c_str(), nullptr, 0);
}

// Why a saved game does not load, in words of section "err".
std::string LoadFailureReason(std::uint32_t result) {
    struct TReason {
        std::uint32_t result;
        const char* key;
        const char* text;
    };
    // The third column holds built-in words for a string table that lacks the key. A result
    // without a row, such as kSavedGameBadChunk from LoadSavedGame, falls through to the general
    // text at the end.
    static const TReason kReasons[] = {
        {kSavedGameBadVersion, "loadversion", "it was saved by another version of the game"},
        {kSavedGameBadMagic, "loadnosave", "the file is no saved game"},
        {kSavedGameBadLayout, "loadlayout", "the file is damaged or cut short"},
        {kSavedGameFileError, "loadread", "the file is missing, unreadable or too short"},
    };
    if (result == kSavedGameOk) {
        // The save itself read well: the campaign it belongs to did not open.
        const std::string text = StringOf(kErrSection, "loadcampaign");
        return text.empty() ? "the campaign it belongs to cannot be opened" : text;
    }
    for (const TReason& r : kReasons)
        if (r.result == result) {
            const std::string text = StringOf(kErrSection, r.key);
            return text.empty() ? r.text : text;
        }
    const std::string text = StringOf(kErrSection, "loadworld");
    return text.empty() ? "the game it holds is damaged" : text;
}

// The message of a saved game that did not load: its title (the file's
// name where the header holds none) and the reason, both printable.
void ShowLoadFailure(const char* fileName, std::uint32_t result) {
    std::string title;
    const ESavedGameResult head = ReadSaveGameTitle(fileName, title);
    // A file that is no saved game at all says so, whatever its version
    // field holds.
    if (head == kSavedGameBadMagic || head == kSavedGameFileError)
        result = head;
    // The header's title is used only when it was read without error and is not empty. Otherwise
    // the part of the path after the last slash or backslash serves: SAVE\auto.wsv gives auto.wsv,
    // and a path without either is taken whole.
    if (head != kSavedGameOk || title.empty()) {
        const std::string path = fileName;
        const std::size_t slash = path.find_last_of("\\/");
        title = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // The text must hold two %s, the title and then the reason. With none, or with just one (where
    // find and rfind meet at the same place), the built-in sentence replaces it. The places are
    // filled by plain replacement, not by a printf call, so any other percent sign is shown as it
    // stands.
    std::string text = StringOf(kErrSection, "gameloadwhy");
    if (text.find("%s") == std::string::npos || text.find("%s") == text.rfind("%s"))
        text = "The saved game \"%s\" cannot be loaded: %s.";
    const std::size_t first = text.find("%s");
    text.replace(first, 2, PrintableName(title));
    // The search starts behind the inserted title, so a %s within the title itself is not taken
    // for the place of the reason.
    const std::size_t second = text.find("%s", first + PrintableName(title).size());
    if (second != std::string::npos)
        text.replace(second, 2, LoadFailureReason(result));
    SystemMessageBox(text.c_str(), nullptr, 0);
}

// The name is not copied, so the pointer is good only as long as the setup entry is. A player
// without an entry gives an empty name.
const char* PlayerName(std::uint16_t player) {
    const tagPlayerSetup* setup = GetPlayerSetup(player);
    return setup ? setup->name : "";
}

// Something of a game stands: a running game, or what a failed load left.
bool AnyGamePartExists() {
    const TGameSessionState& s = g_state;
    // Each part is tested by itself, since gameExists can be 0 while parts still stand.
    // DestroyGame turns back at once only when none of them is left.
    return s.gameExists || s.timeLimit || s.netSession || s.map || IsObjectSystemReady() ||
           GetThreadManager() || HasGameMap() || HasSightMap() || GetGameClock() || CountQuests() != 0;
}

// Whether any live object stands in a list.
bool HasLiveObject(const ObjList* list) {
    // A null list counts as an empty one, so callers can pass the result of a kingdom lookup
    // unchecked.
    if (!list)
        return false;
    ObjList::TNode* it = nullptr;
    return list->First(it) != nullptr;
}

// The out flag is not part of this test; RunDefeatCheck looks at it separately, and for the local
// player alone.
bool IsOutOfGame(const tagPlayerSetup& p) {
    return p.defeated || p.gone || p.resigned;
}

} // namespace

TGameSessionState& GetGameSessionState() {
    return g_state;
}

// Pointers held by the old state are overwritten, not deleted, so a game that still stands must go
// through DestroyGame first.
void InitGameSessionState() {
    g_state = TGameSessionState();
}

// ---- Seams ----

void SetLoadScenario(TLoadScenarioFn loader) {
    g_loadScenario = loader;
}

TLoadScenarioFn GetLoadScenario() {
    return g_loadScenario;
}

// Without a registered loader the result is 1, which callers treat as a failure like every other
// value but 0.
int LoadScenario(tagMapHandle* map, CSavedGameReader* save, TDemoContext* demo) {
    return g_loadScenario ? g_loadScenario(map, save, demo) : 1;
}

tagMapHandle* CGameSessionModules::OpenMap(const char* fileName) {
    if (!fileName || !*fileName)
        return nullptr;
    // The name is tried as given first. For example, desert.map is looked for as desert.map and
    // then as MAPS\desert.map, while a name with a slash or backslash gets the first try only.
    if (tagMapHandle* map = OpenMapFile(fileName))
        return map;
    // The session keeps a map by its file name alone: such a name lies in
    // the maps folder.
    if (std::strchr(fileName, '\\') || std::strchr(fileName, '/'))
        return nullptr;
    return OpenMapFile((std::string("MAPS\\") + fileName).c_str());
}

// The caller's pointer is set to null, so closing twice does no work the second time.
// LoadSavedGame depends on this: DestroyGame and FreeSessionData both close the same map.
void CGameSessionModules::CloseMap(tagMapHandle*& map) {
    if (map)
        CloseMapFile(map);
    map = nullptr;
}

_CampaignFile* CGameSessionModules::OpenCampaign(const char* fileName) {
    return OpenCampaignFile(fileName);
}

bool CGameSessionModules::ResetDefinitions() {
    // Null from LoadObjectDefs is taken as success, hence the comparison.
    return LoadObjectDefs() == nullptr;
}

// Null is accepted and the pointer is cleared, as in CloseMap, so StartCampaign can call this
// whether or not a campaign was open.
void CGameSessionModules::CloseCampaign(_CampaignFile*& campaign) {
    if (campaign)
        CloseCampaignFile(campaign);
    campaign = nullptr;
}

void CGameSessionModules::FreeTerrainGraphics() {
    QuorFreeTerrain();
}

bool CGameSessionModules::LoadTerrainGraphics(const char* terrainSet) {
    // The leading :: names the free function that this method hides. Its 0 means loaded, and a
    // null set name fails without calling it.
    return terrainSet && ::LoadTerrainGraphics(terrainSet, kAllTerrainPictures) == 0;
}

tagMapHandle* CGameSessionModules::GenerateRandomMap(const std::uint8_t* settings, const char* terrainSet) {
    // The generator draws from the terrain set loaded just before, and
    // names it in the map it makes.
    if (!settings || !terrainSet || !*terrainSet)
        return nullptr;
    tagNewMapSettings record = LoadNewMapSettings(settings);
    // Settings with a seed of 0 make no map; RestartGame then finds a null map and returns 1.
    if (record.seed == 0)
        return nullptr;
    return CreateRandomMap(&record);
}

int CGameSessionModules::LoadRules(tagMapHandle* map) {
    return ::LoadRules(map);
}

void CGameSessionModules::FreeRules() {
    ClearRules();
}

void CGameSessionModules::StopDemo() {
    StopDemoPlayback();
    StopDemoRecording();
}

void CGameSessionModules::FreeBuildingLists() {
    ::FreeBuildingLists();
}

void CGameSessionModules::InitFishPatches() {
    ::InitFishpatches();
}

void CGameSessionModules::FreeFishPatches() {
    ::FreeFishpatches();
}

void CGameSessionModules::DestroyWeather() {
    ::DestroyWeather();
}

// A player without a kingdom is reported as not defeated. This must be tested first: the missing
// lists would otherwise count as empty, and so as a defeat. A player with a kingdom is defeated
// when neither a unit nor a building of it is live.
bool CGameSessionModules::IsPlayerDefeated(std::uint8_t player) {
    if (!GetKingdom(player))
        return false;
    return !HasLiveObject(GetKingdomUnits(player)) && !HasLiveObject(GetKingdomBuildings(player));
}

// Writes the tick and sync state as little-endian 32-bit values at fixed offsets, the same ones
// RestoreCommandState reads. The two must be changed together, and a moved offset would make
// existing saves read wrongly.
void StoreCommandState(TSessionBlocks& blocks) {
    const TTickLengthState& tick = GetTickLengthState();
    for (std::uint32_t i = 0; i < kTickLengthSamples; ++i)
        StoreLE32(blocks.block20 + 4 * i, tick.samples[i]);
    // The index stands at byte 16, which leaves room for four samples of 4 bytes before it. A
    // larger kTickLengthSamples would run into it.
    StoreLE32(blocks.block20 + 16, tick.index);
    const TSyncState& sync = GetSyncState();
    StoreLE32(blocks.block12, tick.adjustSent ? 1 : 0);
    StoreLE32(blocks.block12 + 4, tick.adjustClearTick);
    StoreLE32(blocks.block12 + 8, sync.countdown);
    StoreLE32(blocks.block4a, sync.lastOrderId);
    StoreLE32(blocks.block4b, static_cast<std::uint32_t>(GetPathStats().checksum));
    // The checksum lies at the start of block48 and the measure follows from byte 8: its mark at
    // 8, then the four values at 12, 16, 20 and 24, ending before byte 28.
    KeepMapChecksum(blocks.block48, sync.mapChecksum);
    // The measure that the coming Adjust Tick commands carry: a loaded game
    // goes on from it as the game that saved it does.
    if (const TNetSession* session = g_state.netSession) {
        const tagTickMeasure measure = session->GetTickMeasure();
        std::uint8_t* at = blocks.block48 + 8;
        StoreLE32(at, kKeptTickMeasureMark);
        StoreLE32(at + 4, measure.dwWorst);
        StoreLE32(at + 8, measure.dwSecondWorst);
        StoreLE32(at + 12, measure.dwCount);
        StoreLE32(at + 16, measure.dwElapsed);
    }
}

// The counterpart of StoreCommandState. The map checksum in block48 is not read back here, and the
// measure is taken over only if the network session already exists when this runs.
void RestoreCommandState(const TSessionBlocks& blocks) {
    // Starting from a copy of the current state keeps the value of any field that the blocks do
    // not hold; the whole is then set at once.
    TTickLengthState tick = GetTickLengthState();
    for (std::uint32_t i = 0; i < kTickLengthSamples; ++i)
        tick.samples[i] = LoadLE32(blocks.block20 + 4 * i);
    tick.index = LoadLE32(blocks.block20 + 16);
    tick.adjustSent = LoadLE32(blocks.block12) != 0;
    tick.adjustClearTick = LoadLE32(blocks.block12 + 4);
    SetTickLengthState(tick);
    TSyncState& sync = GetSyncState();
    // A countdown beyond the longest wait is not the game's own.
    const std::uint32_t countdown = LoadLE32(blocks.block12 + 8);
    // A countdown equal to kSyncCountdownAfterDesync is still accepted. One above it is replaced
    // by kSyncCountdownStart, not cut down to the limit.
    sync.countdown = countdown <= kSyncCountdownAfterDesync ? countdown : kSyncCountdownStart;
    sync.lastOrderId = LoadLE32(blocks.block4a);
    SetPathChecksum(static_cast<std::int32_t>(LoadLE32(blocks.block4b)));
    // An older save without the measure starts a new one at its first resume.
    const std::uint8_t* at = blocks.block48 + 8;
    if (g_state.netSession && LoadLE32(at) == kKeptTickMeasureMark) {
        tagTickMeasure measure;
        measure.dwWorst = LoadLE32(at + 4);
        measure.dwSecondWorst = LoadLE32(at + 8);
        measure.dwCount = LoadLE32(at + 12);
        measure.dwElapsed = LoadLE32(at + 16);
        g_state.netSession->SetTickMeasure(measure);
    }
}

// The object is neither owned nor deleted here, so it must outlive its use. Null puts the default
// object back, which is why GetGameSessionModules can return a reference without a test.
void SetGameSessionModules(CGameSessionModules* modules) {
    g_modules = modules ? modules : &g_defaultModules;
}

CGameSessionModules& GetGameSessionModules() {
    return *g_modules;
}

// ---- The flow ----

int CreateGame(tagMapHandle* map, CSavedGameReader* save, TDemoContext* demo) {
    // No earlier game is destroyed here, unlike in RestartGame and LoadSavedGame, which call
    // DestroyGame before the scenario is loaded.
    CProgramServices& program = GetProgramServices();
    program.ShowLoadingScreen("game_create");
    // A terrain set that does not load is the reason the game could not be
    // created: said in the one message.
    TakeTerrainFailure();
    // The take just before this drops a reason left by an earlier load. Keeping is then on for the
    // scenario load alone, so the take after it gives the reason of this load or an empty text.
    KeepTerrainFailure(true);
    const int result = LoadScenario(map, save, demo);
    KeepTerrainFailure(false);
    const std::string reason = TakeTerrainFailure();
    if (result != 0) {
        std::string text = StringOf(kErrSection, "gamecreate");
        if (text.empty())
            text = "gamecreate";
        if (!reason.empty())
            text += " " + reason;
        SystemMessageBox(text.c_str(), nullptr, 0);
        // A game that failed to load leaves nothing to play, so the same exit is asked for as by
        // the menu choice in FinishEndedGame.
        RequestExit(1);
    } else if (!reason.empty()) {
        // The scenario loaded in spite of the terrain failure: the reason is shown by itself, the
        // game goes on and the result stays 0.
        SystemMessageBox(reason.c_str(), nullptr, 0);
    }
    program.HideLoadingScreen();
    return result;
}

// Also clears up after a load that failed halfway, so most steps must stand a part that was never
// made. With nothing to remove it returns before touching the interface or the settings.
int DestroyGame() {
    if (!AnyGamePartExists())
        return 0;
    TGameSessionState& s = g_state;
    CGameSessionModules& modules = GetGameSessionModules();
    CInterfaceServices& ui = GetInterfaceServices();
    CViewServices& view = GetViewServices();

    modules.StopDemo();
    if (s.netSession) {
        // Whoever still plays is told first that this machine leaves, before
        // the long work of taking the world down: the others let it go as
        // soon as they have played its last tick.
        SayGoodbyeAndLeave(*s.netSession);
    }
    // Cleared before the parts go, so that PauseGame, SaveCurrentGame and RunDefeatCheck turn back
    // if something calls them while the game is only half there.
    s.gameExists = 0;
    ui.SetHardwareCursor(true);
    view.SetGameCursor(kCursorWait);
    delete s.timeLimit;
    s.timeLimit = nullptr;
    ui.CancelPlacement();
    ui.HideOverlay();
    ui.DeleteEndGamePicture();
    modules.WriteAiStatistics();
    modules.FreeRules();
    modules.FreeBuildingLists();
    // The objects are deleted while the clock, the kingdoms, the object hash and the map still
    // stand. Those are freed further down, and the object system itself later still.
    if (IsObjectSystemReady())
        DeleteAllObjects();
    StopUnitServices();
    StopBuildingServices();
    modules.FreeFishPatches();
    modules.DestroyWeather();
    DestroyGameClock();
    FreeTickSources();
    ResetKingdoms();
    DestroyObjectHash();
    if (s.netSession) {
        // The command executor is closed before the session it works on is deleted. If it is tied
        // to another session, it is left alone.
        if (GetCommandSession() == s.netSession)
            DoneCommandExecutor();
        delete s.netSession;
        s.netSession = nullptr;
    }
    // The shell is deleted after the session that ran over it. One that no game has taken stays as
    // it is.
    ReleaseTakenGameShell();
    // The next game is a network game only when it is set up as one again
    // (the flag takes part in the test that sets it).
    s.networkGame = 0;
    modules.DeleteMultiplayerSetup();
    ui.EmptyHandleLists();
    DoneSightMap();
    DestroyGameMap();
    ui.DestroyGamePanels();
    ShutdownObjectSystem();
    ui.FreeMinimapPictures();
    ui.DeleteMainView();
    ui.StopMusic();
    ui.HidePanels();
    modules.CloseMap(s.map);
    modules.FreeTerrainGraphics();
    modules.ResetHeroNames();
    FreeQuests();
    DestroyThreadManager();
    // The land analysis belongs to the map that goes.
    delete GetLandAnalysis();
    DonePathAreas();
    DonePathfinding();
    // The screens after the game show the pointer of the player's choice
    // again, as before it: the game's own pointer unless the fast (system)
    // one is chosen.
    ui.SetHardwareCursor(GetGameConfig().hardwareCursor != 0);
    ui.ResetCursor();
    s.pauseNotice = false;
    // Fog and exploring go back to their starting values here. The map file name, the random map
    // settings and the campaign fields are not cleared, and RestartGame depends on finding the
    // map's name or settings afterwards.
    TStartSettings& start = GetStartSettings();
    start.fogOfWar = 1;
    start.exploreMap = 0;
    s.savedFogOfWar = 1;
    s.savedExploreMap = 0;
    return 0;
}

// Plays the map again, either from its file or generated anew from the stored settings. The old
// game is gone before the new map is opened, so a result of 1 means that no game was started and
// the old one cannot be returned to.
int RestartGame() {
    TGameSessionState& s = g_state;
    CProgramServices& program = GetProgramServices();
    CGameSessionModules& modules = GetGameSessionModules();
    // What the destruction resets is kept for the new start.
    const std::string terrainSet = s.terrainSet;
    const std::uint32_t savedFog = s.savedFogOfWar;
    const std::uint32_t savedExplore = s.savedExploreMap;
    program.ShowLoadingScreen("game_restart");
    program.SetLoadingText("game_destroy");
    DestroyGame();
    tagMapHandle* map = nullptr;
    if (!s.randomMap) {
        map = modules.OpenMap(s.mapFileName);
    } else {
        program.SetLoadingText("game_random");
        // DestroyGame has freed the terrain, so it must be loaded again before the generator runs.
        // The && keeps the order of terrain, definitions and generation, and a failure in the
        // first two leaves the map null.
        if (modules.LoadTerrainGraphics(terrainSet.c_str()) && modules.ResetDefinitions())
            map = modules.GenerateRandomMap(s.randomMapSettings, terrainSet.c_str());
    }
    if (!map) {
        program.HideLoadingScreen();
        return 1;
    }
    s.terrainSet = terrainSet;
    s.savedFogOfWar = savedFog;
    s.savedExploreMap = savedExplore;
    GetStartSettings().fogOfWar = static_cast<int>(savedFog);
    GetStartSettings().exploreMap = static_cast<int>(savedExplore);
    const int result = LoadScenario(map, nullptr, nullptr);
    program.HideLoadingScreen();
    // Whatever failure value the loader gives becomes 1, so callers see just 0 or 1.
    return result != 0 ? 1 : 0;
}

int LoadSavedGame(const char* fileName) {
    TGameSessionState& s = g_state;
    CProgramServices& program = GetProgramServices();
    // The file is opened and its header checked before anything is destroyed, so a file refused at
    // this point leaves the current game running.
    auto reader = std::make_unique<CSavedGameReader>(fileName ? fileName : "");
    const tagSaveHeader& header = reader->GetHeader();
    // A campaign name must end within its field.
    if (!reader->IsOpen() || (header.campaign && !std::memchr(header.campaignName, 0, kCampaignNameSize))) {
        // If the reader is open here, it was the campaign name that failed the test, and the
        // layout is blamed. Otherwise the reader's own result tells why the file did not open.
        ShowLoadFailure(fileName ? fileName : "",
                        reader->IsOpen() ? std::uint32_t(kSavedGameBadLayout) : reader->GetResult());
        return 1;
    }
    program.ShowLoadingScreen("game_load");
    // From here on there is no old game to fall back on, which is why a later failure ends in
    // RequestExit.
    DestroyGame();
    FreeSessionData();
    int result = 0;
    // kSavedGameBadChunk has no row in LoadFailureReason and so gives the general text about a
    // damaged game. The campaign branch changes it to kSavedGameOk, by which LoadFailureReason
    // knows that the save was fine and its campaign was not.
    std::uint32_t failure = kSavedGameBadChunk;
    if (header.campaign) {
        s.campaign = 1;
        std::memset(s.campaignName, 0, sizeof s.campaignName);
        // The field is zeroed first and at most kCampaignNameSize - 1 characters are copied, so a
        // zero always follows the name.
        std::memcpy(s.campaignName, header.campaignName, strnlen(header.campaignName, kCampaignNameSize - 1));
        s.campaignFile = GetGameSessionModules().OpenCampaign(s.campaignName);
        if (!s.campaignFile) {
            result = 1;
            failure = kSavedGameOk;
        }
    }
    if (result == 0)
        result = LoadScenario(nullptr, reader.get(), nullptr) != 0 ? 1 : 0;
    // The reader is dropped before ShowLoadFailure reads the same file again for its title.
    reader.reset();
    program.HideLoadingScreen();
    if (result != 0) {
        ShowLoadFailure(fileName ? fileName : "", failure);
        RequestExit(1);
    }
    return result;
}

std::uint32_t SaveCurrentGame(const char* fileName, const char* title) {
    TGameSessionState& s = g_state;
    // A blocked save gives the same result as a missing game. The selection and the placement are
    // untouched in both cases.
    if (!s.gameExists || s.saveBlocked)
        return kSavedGameNoGame;
    CViewServices& view = GetViewServices();
    // The selection is kept out of the save and put back afterwards.
    std::vector<TObjectHandle> selected;
    if (ObjList* selection = view.GetSelectionList()) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* object = selection->First(it); object; object = selection->Next(it))
            selected.push_back(object->GetHandle());
    }
    view.ClearSelection();
    GetInterfaceServices().CancelPlacement();
    std::uint32_t result;
    {
        // The inner block ends the writer's life before the selection is put back, so nothing of
        // the restored selection can reach the file.
        CSavedGameWriter writer(fileName ? fileName : "", title ? title : "");
        TSavedGameSession session;
        session.terrainSet = s.terrainSet;
        // strnlen keeps the read within the array, so a name that fills the whole field needs no
        // closing zero.
        session.mapFile = std::string(s.mapFileName, strnlen(s.mapFileName, sizeof s.mapFileName));
        // A mapSize of 0, as FreeSessionData leaves it, is replaced by the size of the map in
        // play.
        session.mapSize = s.mapSize ? s.mapSize : static_cast<std::uint16_t>(GetMapSize());
        if (s.campaign)
            session.campaignName =
                std::string(s.campaignName, strnlen(s.campaignName, sizeof s.campaignName));
        session.campaign = s.campaign;
        session.networkGame = s.networkGame != 0;
        session.saveBlocked = s.saveBlocked != 0;
        session.netSession = s.netSession;
        // Must come before SaveGame: the blocks hold old values until they are filled from the
        // current tick, sync and path state.
        StoreCommandState(s.blocks);
        result = SaveGame(writer, session);
    }
    // Handles were kept instead of pointers. Each is looked up again, and one that no longer names
    // an object is skipped.
    for (TObjectHandle handle : selected)
        if (CWVisualObject* object = GetObjectByHandle(handle))
            view.SelectObject(*object);
    return result;
}

// Works only in a campaign off the network with the setting on, and writes over the same file each
// time. False covers both a save that was not due and one that failed.
bool AutoSave() {
    const TGameSessionState& s = g_state;
    if (!GetStartSettings().autoSave || IsNetworkGame() || !s.campaign || !s.gameExists)
        return false;
    return SaveCurrentGame(kAutoSaveFile, kAutoSaveTitle) == kSavedGameOk;
}

int StartCampaign(const char* campaignFile, const char* missionPath) {
    TGameSessionState& s = g_state;
    // The name must leave room for its closing zero, so the longest one accepted has
    // kCampaignNameSize - 1 characters. This is also what keeps the copy below within the field.
    if (!campaignFile || std::strlen(campaignFile) >= kCampaignNameSize)
        return 1;
    CGameSessionModules& modules = GetGameSessionModules();
    _CampaignFile* file = modules.OpenCampaign(campaignFile);
    if (!file)
        return 1;
    // The old campaign is closed only after the new one has opened, so a file that cannot be
    // opened leaves the current campaign and its settings as they were.
    modules.CloseCampaign(s.campaignFile);
    s.campaign = 1;
    s.campaignFile = file;
    s.setupPopulationLimit = 200; // a mission plays with the standard limit
    // ... and as the standard game type, whatever game was set up before.
    s.settings.gameType = 0;
    s.settings.gameSetup = 0;
    std::memset(s.campaignName, 0, sizeof s.campaignName);
    std::memcpy(s.campaignName, campaignFile, std::strlen(campaignFile));
    return GetInterfaceServices().OpenGameMap(missionPath);
}

// DestroyGame closes the map but leaves the campaign file open; this closes both. LoadSavedGame
// runs it before it opens the campaign named in the save, or the old handle would be overwritten
// and lost.
void FreeSessionData() {
    TGameSessionState& s = g_state;
    CGameSessionModules& modules = GetGameSessionModules();
    modules.CloseCampaign(s.campaignFile);
    s.mapSize = 0;
    modules.CloseMap(s.map);
}

// ---- Pause, speed and time ----

void PauseGame(std::uint32_t reasons, std::uint16_t player) {
    TGameSessionState& s = g_state;
    // In a network game the others' game goes on after this machine's end:
    // their pauses and resumes act here as before, or this machine would
    // run apart from them.
    if (s.pauseReasons || !s.gameExists || (s.gameOver && !IsNetworkGame()))
        return;
    CInterfaceServices& ui = GetInterfaceServices();
    if (player == 0)
        player = GetPlayerSetupTable().localPlayer;
    // ResumeGame reads the kept bits later, among them kPauseNetSession to know whether the
    // session has to be resumed. kPauseNotTold steers this call alone and is not kept.
    s.pauseReasons = reasons & ~kPauseNotTold;
    s.pausingPlayer = player;
    if ((reasons & kPauseStopSounds) && ui.HasSoundOutput())
        ui.StopAllSounds();
    if ((reasons & kPauseNetSession) && s.netSession)
        s.netSession->Pause();
    if (!(reasons & kPauseNotTold) && s.netSession)
        SendPauseMessage(*s.netSession, reasons);
    if (reasons & kPauseNoNotice) {
        ui.HidePauseNotice();
        s.pauseNotice = false;
    } else {
        const std::string text = StringOf("viewmsg", "pause");
        // The name of the player who paused is given only in a network game.
        ui.ShowPauseNotice(text.c_str(), IsNetworkGame() ? PlayerName(player) : nullptr);
        s.pauseNotice = true;
    }
    s.gameTicking = 0;
}

void ResumeGame() {
    TGameSessionState& s = g_state;
    // Off the network an ended game stays paused: OpenEndGameScreen pauses it, and this return
    // keeps a later resume from starting it again behind the dialog.
    if (s.gameOver && !IsNetworkGame())
        return;
    if (s.pauseReasons && s.gameExists) {
        if ((s.pauseReasons & kPauseNetSession) && s.netSession)
            s.netSession->Resume();
        // The end of a pause of this machine's own is told even when another
        // player's resume ended it here: the two may have crossed, and a
        // player who resumed before this machine's pause reached it is paused
        // by it now and would wait for its end for ever (the map's greeting
        // pauses and resumes every machine at once as a game starts).
        const bool resumedHere = !(s.pauseReasons & kGameStateResumedByOther);
        // Example: if EndPauseOf ends this machine's own pause, resumedHere is false but ownPause
        // is true, so the message is sent. If it ends another player's pause, both are false and
        // nothing is sent, as that player has resumed already.
        const bool ownPause = (s.pauseReasons & ~kGameStateResumedByOther) != 0 &&
                              s.pausingPlayer == GetPlayerSetupTable().localPlayer;
        if ((resumedHere || ownPause) && s.netSession)
            SendResumeMessage(*s.netSession);
        s.pauseReasons = 0;
        GetInterfaceServices().HidePauseNotice();
        s.pauseNotice = false;
    }
    // Set even when no pause was on, so a resume also starts the ticks of a game that was not
    // paused.
    s.gameTicking = 1;
}

// Bands of five with the lower end included: 4 and below, negative values too, is slowest, 5 to 9
// slow, 10 to 14 normal, 15 to 19 fast, and 20 or more fastest.
const char* GetGameSpeedKey(std::int32_t speed) {
    if (speed < 5)
        return "game_speed_slowest";
    if (speed < 10)
        return "game_speed_slow";
    if (speed < 15)
        return "game_speed_normal";
    if (speed < 20)
        return "game_speed_fast";
    return "game_speed_fastest";
}

void SetGameSpeed(std::int32_t speed) {
    TGameSessionState& s = g_state;
    // The speed is kept even without a session or a game, and its range is not checked. The
    // message appears only while a game exists.
    s.gameSpeed = speed;
    if (s.netSession)
        s.netSession->SetSpeed(static_cast<DWORD>(speed));
    if (s.gameExists) {
        const std::string text =
            StringOf(kMsgSection, "game_speed") + " " + StringOf(kMsgSection, GetGameSpeedKey(speed));
        GetViewServices().AddMessage(text.c_str(), kViewMessageColour);
    }
}

std::int32_t GetGameSpeed() {
    return g_state.gameSpeed;
}

std::uint32_t GetSessionGameTime() {
    if (g_state.netSession)
        return g_state.netSession->GetGameTime();
    const TGameConfig& config = GetGameConfig();
    // Without a session there is no time to ask for, so the tick setting for the kind of game is
    // returned instead.
    return static_cast<std::uint32_t>(IsNetworkGame() ? config.mpGameTick : config.spGameTick);
}

std::uint32_t GetInterpolatedGameTime() {
    CTerminal* terminal = GetProgramState().terminal;
    // Without a terminal the clock counts as 0. Without a session the clock is returned as it is.
    const DWORD clock = terminal ? terminal->GetTime() : 0;
    if (!g_state.netSession)
        return clock;
    return g_state.netSession->GetInterpolatedTime(clock, FALSE);
}

void StepGameSession(DWORD clock) {
    // A box that waits for its answer inside a step (inside a tick) runs the
    // frame loop, which asks for a step again: the tick ends first.
    static bool stepping = false;
    TNetSession* session = g_state.netSession;
    CThreadManager* manager = GetThreadManager();
    if (!session || !manager || stepping)
        return;
    // The destructor clears the flag on every way out of the function, an exception included. If
    // it stayed set, no later frame could step the game.
    struct TStepping {
        TStepping() { stepping = true; }
        ~TStepping() { stepping = false; }
    } inStep;
    // The manager gets its time before it runs, so the threads of this step work with the time of
    // this frame and not of the last one.
    manager->SetTime(session->GetInterpolatedTime(clock, TRUE));
    manager->RunStep();
    // The manager may have ended the game (a message that quits it).
    if (g_state.netSession == session)
        session->CheckTick();
}

namespace {
CNGameShell* g_gameShell = nullptr;
bool g_gameShellTaken = false; // a game runs over it and owns it
} // namespace

// A shell set here is not owned until TakeGameShell is called, and an untaken one that is replaced
// is not deleted. Once taken, it cannot be exchanged, not even for null.
void SetGameShell(CNGameShell* shell) {
    if (g_gameShellTaken && shell != g_gameShell) {
        // The game's own shell stays until the game goes.
        DebugLogPrintf("The running game keeps its network shell\n");
        return;
    }
    g_gameShell = shell;
}

CNGameShell* GetGameShell() {
    return g_gameShell;
}

// Passes the ownership to the running game: from now on ReleaseTakenGameShell deletes the shell.
// With no shell set it returns null and marks nothing.
CNGameShell* TakeGameShell() {
    if (g_gameShell)
        g_gameShellTaken = true;
    return g_gameShell;
}

bool IsGameShellTaken() {
    return g_gameShellTaken;
}

void ReleaseTakenGameShell() {
    if (!g_gameShellTaken)
        return;
    // Both variables are cleared before the delete, so code that runs in the shell's destructor
    // finds no shell any more.
    CNGameShell* shell = g_gameShell;
    g_gameShell = nullptr;
    g_gameShellTaken = false;
    delete shell;
}

bool IsNetworkGame() {
    // A shell or a multiplayer setup is enough, even before networkGame is set. DestroyGame
    // therefore clears the flag, releases a taken shell and deletes the setup, or the next game
    // could still count as a network game.
    return g_state.networkGame || g_gameShell != nullptr || GetGameSessionModules().IsMultiplayerSetup();
}

bool IsAiAssistAvailable() {
    return g_state.aiAssist && !g_state.campaign;
}

// Finds a start position for a kingdom that has none and returns 1 if it set one. A single castle
// is taken as it is, the most central one of several; without castles it is the average of all
// buildings and units.
int ComputeStartPosition(std::uint8_t player) {
    TKingdom* kingdom = GetKingdom(player);
    ObjList* buildings = GetKingdomBuildings(player);
    ObjList* units = GetKingdomUnits(player);
    if (!kingdom || !buildings || !units)
        return 0;
    const std::int16_t startX = kingdom->startX;
    const std::int16_t startY = kingdom->startY;
    // One coordinate of 1 or more is enough for the position to count as set, and it is then left
    // alone.
    if (startX >= 1 || startY >= 1)
        return 0;
    // The average position of the buildings, and the castles among them.
    std::int64_t sumX = 0, sumY = 0, count = 0;
    std::vector<CWVisualObject*> castles;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = buildings->First(it); object; object = buildings->Next(it)) {
        sumX += object->tileX;
        sumY += object->tileY;
        ++count;
        if (object->GetClassId() == kCastleClassId)
            castles.push_back(object);
    }
    std::int16_t x = 0, y = 0;
    if (castles.size() > 1) {
        // The count cannot be 0 here, as the castles were found among the counted buildings.
        const std::int64_t ax = sumX / count, ay = sumY / count;
        CWVisualObject* nearest = nullptr;
        std::int64_t best = 0;
        for (CWVisualObject* castle : castles) {
            const std::int64_t dx = castle->tileX > ax ? castle->tileX - ax : ax - castle->tileX;
            const std::int64_t dy = castle->tileY > ay ? castle->tileY - ay : ay - castle->tileY;
            // The distance is the larger of the two axis differences. With the average at 10,10 a
            // castle at 13,11 is 3 away and one at 12,15 is 5 away, so the first is chosen. On a
            // tie the castle met earlier in the list stays.
            const std::int64_t distance = dx > dy ? dx : dy;
            if (!nearest || distance < best) {
                nearest = castle;
                best = distance;
            }
        }
        x = nearest->tileX;
        y = nearest->tileY;
    } else if (castles.size() == 1) {
        x = castles.front()->tileX;
        y = castles.front()->tileY;
    } else {
        // The sums go on from the buildings, so the average covers both lists. Two buildings at x
        // 10 and 20 and a unit at x 34 give 64 / 3, cut to 21.
        for (CWVisualObject* object = units->First(it); object; object = units->Next(it)) {
            sumX += object->tileX;
            sumY += object->tileY;
            ++count;
        }
        if (count == 0)
            return 0;
        x = static_cast<std::int16_t>(sumX / count);
        y = static_cast<std::int16_t>(sumY / count);
    }
    kingdom->startX = x;
    kingdom->startY = y;
    return 1;
}

// ---- Message boxes ----

int SystemMessageBox(const char* text, const char* caption, UINT style) {
    CInterfaceServices& ui = GetInterfaceServices();
    CViewServices& view = GetViewServices();
    const std::uint32_t cursor = ui.GetCursorId();
    view.SetGameCursor(kCursorArrow);
    int result;
    if (GetProgramState().useNativeMessageBox) {
        const int answer = MessageBox(nullptr, text ? text : "", caption ? caption : kNativeCaption, style);
        result = answer == IDOK || answer == IDYES ? 1 : 2;
    } else {
        // Carriage returns become line breaks; line feeds are dropped.
        std::string body;
        // A pair of carriage return and line feed gives one break. A line feed alone vanishes and
        // joins the words on both sides, so callers must write breaks with a carriage return.
        for (const char* p = text ? text : ""; *p; ++p) {
            if (*p == '\r')
                body += '\n';
            else if (*p != '\n')
                body += *p;
        }
        const std::string title = caption ? std::string(caption) : StringOf(kMsgSection, "sys_title");
        std::string labels[2];
        int count = 1;
        // The style is compared as a whole, so it must be passed without further flags; anything
        // but these two values gets the single OK button.
        if (style == MB_OKCANCEL) {
            labels[0] = StringOf(kMsgSection, "sys_cont");
            labels[1] = StringOf(kMsgSection, "sys_abort");
            count = 2;
        } else if (style == MB_YESNO) {
            labels[0] = StringOf(kMsgSection, "sys_yes");
            labels[1] = StringOf(kMsgSection, "sys_no");
            count = 2;
        } else {
            labels[0] = StringOf("general", "ok");
        }
        const char* buttons[2] = {labels[0].c_str(), labels[1].c_str()};
        if (count == 1 && g_state.gameExists && g_state.netSession && IsNetworkGame()) {
            // A message that asks nothing does not hold a network game: the
            // others would wait for this machine's ticks, and drop it, for as
            // long as the player reads. The box stays until it is closed,
            // while the game goes on.
            ui.OpenMessageNotice(body.c_str(), title.c_str(), buttons[0]);
            // The call returns before the player has closed the box, so the caller must not take
            // the 1 as a sign that the text was read.
            result = 1;
        } else {
            result = ui.ShowMessageDialog(body.c_str(), title.c_str(), buttons, count);
        }
    }
    view.SetGameCursor(cursor);
    return result;
}

// The text is cut to kSystemMessageSize characters, and a null format shows an empty box. Names
// and other outside text belong in the arguments, as a percent sign in the format would be read as
// a field.
int SystemMessageBoxF(const char* format, ...) {
    char text[kSystemMessageSize + 1] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    return SystemMessageBox(text, nullptr, 0);
}

// ---- The end of the game ----

namespace {

// The next mission of the end-game screen being shown (empty: none).
std::string g_endGameNextMap;

void OpenEndGameScreen(const char* label1, const char* label2, const char* picture, const char* nextMap);

} // namespace

// The pointer is good until the next end-game screen assigns the string. An empty text means that
// no map follows.
const char* GetEndGameNextMap() {
    return g_endGameNextMap.c_str();
}

void ShowEndGameScreen(bool won) {
    // A won mission of a campaign goes on with the map its script named.
    const char* next = GetScriptFollowUpMap();
    const bool goesOn = won && g_state.campaign && !IsNetworkGame() && next && *next;
    OpenEndGameScreen(won ? "win1" : "lose1", won ? "win2" : "lose2",
                      won ? "IMAGES\\screens\\win.bmp" : "IMAGES\\screens\\lose.bmp",
                      goesOn ? next : nullptr);
}

void ShowLeftGameScreen(const char* label2) {
    // Once the game is over its own end screen stands, and leaving must not open a second one over
    // it.
    if (!g_state.gameExists || g_state.gameOver)
        return;
    ShowEndGameScreenWith("left1", label2 && *label2 ? label2 : "left2", "IMAGES\\screens\\lose.bmp");
}

void ShowEndGameScreenWith(const char* label1, const char* label2, const char* picture) {
    OpenEndGameScreen(label1, label2, picture, nullptr);
}

namespace {

void OpenEndGameScreen(const char* label1, const char* label2, const char* picture, const char* nextMap) {
    TGameSessionState& s = g_state;
    CInterfaceServices& ui = GetInterfaceServices();
    CViewServices& view = GetViewServices();
    const bool network = IsNetworkGame();
    // A network game goes on for the others, and so on this machine, which
    // keeps its place in the lock step until the player leaves: only this
    // player's view of it ends, behind the dialog ("Watch on" shows it
    // going on). A pause here would stop every machine.
    if (!network)
        PauseGame(kPauseGameEnded, 0);
    ui.CancelPlacement();
    ui.HideOverlay();
    // The pause above may just have put up its notice, which the end-game dialog is to take the
    // place of.
    ui.HidePauseNotice();
    s.pauseNotice = false;
    view.ClearSelection();
    view.UpdateOrdersPanel(0);
    // Must come after PauseGame, which off the network does nothing once gameOver is set.
    // endGameShown is set with it so that RunDefeatCheck does not end the game a second time.
    s.gameOver = 1;
    s.victory.endGameShown = 1;
    ui.CloseInGameDialogs();
    g_endGameNextMap = nextMap ? nextMap : "";
    ui.OpenEndGameDialog(label1, label2, picture, !network, !network);
}

} // namespace

// Returns 0 when the choice was carried out, or for loading when the dialog was opened, and 1 for
// a failure or an unknown choice.
int FinishEndedGame(int choice, const char* nextMap) {
    switch (choice) {
    case kEndGameRestart:
        return RestartGame();
    case kEndGameLoad:
        GetInterfaceServices().OpenLoadDialog();
        return 0;
    case kEndGameMenu:
        RequestExit(1);
        return 0;
    case kEndGameNextMap:
        // A null map skips the attempt to open it and goes straight to the message.
        if (!nextMap || GetInterfaceServices().OpenGameMap(nextMap) != 0) {
            ShowSessionError("gameload2", nextMap ? nextMap : "");
            return 1;
        }
        return 0;
    default:
        return 1;
    }
}

namespace {

// Works in two passes: the first marks and announces new defeats, the second decides whether the
// game has ended for the local player.
void RunDefeatCheck() {
    TGameSessionState& s = g_state;
    if (!s.gameExists)
        return;
    CGameSessionModules& modules = GetGameSessionModules();
    for (std::uint8_t player = kFirstPlayer; player <= kLastPlayer; ++player) {
        tagPlayerSetup* setup = GetPlayerSetup(player);
        // A player already marked is passed over, so a defeat is announced once. Unused players
        // and those with statusB set are not examined either.
        if (!setup || !setup->inUse || setup->defeated || setup->statusB)
            continue;
        // A player who resigned is defeated with whatever it still holds.
        if (!setup->resigned && !modules.IsPlayerDefeated(player))
            continue;
        setup->defeated = 1;
        modules.DeleteAiForPlayer(player);
        GetInterfaceServices().AddViewMessage("player_defeated", setup->name);
    }
    // Tested after the first pass, not before it, so defeats are still recorded in a network game
    // that goes on behind the end-game dialog.
    if (s.victory.endGameShown || s.gameOver)
        return;
    // The local side: the local player and its allies with whom it shares
    // the victory.
    const std::uint8_t local = GetPlayerSetupTable().localPlayer;
    const tagPlayerSetup* me = GetPlayerSetup(local);
    if (!me || !me->inUse)
        return;
    // The alliance is tested in both directions: a player who calls the local one an ally without
    // being called one in return stands among the others.
    auto onLocalSide = [local](std::uint8_t player) {
        return player == local ||
               (HaveSharedVictory(local, player) && TestDiplomacy(local, player, kDiploAlly) &&
                TestDiplomacy(player, local, kDiploAlly));
    };
    bool sideLives = false;
    bool othersLive = false;
    for (std::uint8_t player = kFirstPlayer; player <= kLastPlayer; ++player) {
        const tagPlayerSetup* setup = GetPlayerSetup(player);
        if (!setup || !setup->inUse || IsOutOfGame(*setup))
            continue;
        if (onLocalSide(player))
            sideLives = true;
        else
            othersLive = true;
    }
    bool ended = false, won = false;
    // The local player's own defeat ends the game as lost even while an ally is still alive.
    // Example: player 1 shares victory with its ally 2 against 3. If 3 falls, 1 wins; if 1 falls
    // first, the game is lost here although 2 plays on.
    if (IsOutOfGame(*me) || !sideLives) {
        ended = true;
    } else if (!othersLive && !me->out) {
        ended = won = true;
    }
    if (!ended)
        return;
    // The other people of a network game gone before a single tick of
    // theirs arrived: the game never began here (their machines could not
    // play it), and nobody won it.
    if (won && s.netSession && !s.netSession->HasPlayedWithOthers()) {
        ShowEndGameScreenWith("nostart1", "nostart2", "IMAGES\\screens\\lose.bmp");
        return;
    }
    if (won) {
        for (std::uint8_t player = kFirstPlayer; player <= kLastPlayer; ++player) {
            tagPlayerSetup* setup = GetPlayerSetup(player);
            // Allies who are out of the game already do not share the win, although they stand on
            // the local side.
            if (setup && setup->inUse && !IsOutOfGame(*setup) && onLocalSide(player))
                setup->won = 1;
        }
    }
    // Set before the picture is shown, so a further check finds it and does not start the ending
    // again. gameOver is left alone here; OpenEndGameScreen sets it.
    s.victory.endGameShown = 1;
    GetInterfaceServices().ShowEndPicture(won, kEndPictureMs);
}

} // namespace

// ---- Services ----

std::uint32_t CGameSessionServices::GetGameTime() {
    return GetSessionGameTime();
}

void CGameSessionServices::SystemMessageBox(const char* text, const char* caption) {
    ::SystemMessageBox(text, caption, 0);
}

void CGameSessionServices::TraceSyncThread(const TSyncThreadRecord&) {}

void CGameSessionServices::WriteSyncLog(const char* text) {
    WriteDesyncLogText(text);
}

void CGameSessionServices::CheckDefeatedPlayers() {
    RunDefeatCheck();
}

// Fills in the fields that come from other places anew at each call, so values set directly in
// them are lost. The result refers to the shared state: a kept reference shows what the latest
// call filled in.
const TGameSettings& CGameSessionServices::GetGameSettings() {
    TGameSettings& settings = g_state.settings;
    const TStartSettings& start = GetStartSettings();
    settings.localKingdom = GetPlayerSetupTable().localPlayer;
    settings.timeLimitMinutes = g_state.victory.timeLimitMinutes;
    settings.fogOfWar = static_cast<std::uint32_t>(start.fogOfWar);
    settings.exploreAll = static_cast<std::uint32_t>(start.exploreMap);
    settings.gameRunning = g_state.gameExists;
    const TGameConfig& config = GetGameConfig();
    // Weather needs both configuration fields to be set.
    settings.weather = config.weather && config.weatherOn ? 1 : 0;
    settings.dayNight = config.dayNight ? 1 : 0;
    return settings;
}

const TVictoryCondition& CGameSessionServices::GetVictoryCondition() {
    return g_state.victory;
}

// The kingdom's number is used as the player number in the score tables.
void CGameSessionServices::AddPlayerScore(std::uint8_t kingdom, std::uint32_t reason, std::int32_t amount) {
    GetGameScore().AddPlayerScore(kingdom, reason, amount);
}

std::int32_t CGameSessionServices::GetPlayerScore(std::uint8_t player) {
    return GetGameScore().GetPlayerScore(player);
}

// The point packs x in the low 16 bits and y in the high 16, both signed. 0x00200010 means x 16
// and y 32, and a half of 0xFFFF means -1.
void CGameSessionServices::IssueDefaultAction(std::uint32_t pixelPoint) {
    ::IssueDefaultAction(static_cast<std::int16_t>(pixelPoint & 0xFFFF),
                         static_cast<std::int16_t>(pixelPoint >> 16), false);
}

// The order goes to the first selected object only; with nothing selected no command is issued.
void CGameSessionServices::IssueExecOrder(const tagOrderDef* order) {
    const std::vector<TObjectHandle> selection = GetSelectionHandles();
    if (!selection.empty())
        ::IssueExecOrder(GetObjectByHandle(selection.front()), order, 0, nullptr, 0);
}

void CGameSessionServices::QueueBuildingOrderCommand(const std::uint8_t* packet) {
    // The size is fixed, so the packet must hold at least kBuildingOrderCommandSize bytes.
    QueueCommandPacket(packet, kBuildingOrderCommandSize);
}

void CGameSessionServices::IssueExecOrderMulti(const char* orderName, std::uint32_t countOrArgument,
                                               const std::uint32_t* arguments) {
    ::IssueExecOrderMulti(orderName, countOrArgument, arguments, 0);
}

void CGameSessionServices::IssueCreateObjectRecord(std::uint16_t classId, const void* record,
                                                   std::size_t length) {
    ::IssueCreateObject(classId, record, length);
}

// The records are copied field by field into the command's own type and handed over in a single
// call, in the order given.
void CGameSessionServices::IssueWallLine(const TWallLineRecord* records, std::size_t count) {
    std::vector<TWallSegmentRecord> segments;
    segments.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        segments.push_back(
            TWallSegmentRecord{records[i].x, records[i].y, records[i].shape, records[i].stone});
    IssuePlaceWallSegments(segments);
}

std::uint8_t CGameSessionServices::GetPlayerSetupColour(std::uint8_t player) {
    // The number is checked before the lookup; one above kMaxPlayers, or a player without an
    // entry, gives colour 0.
    const tagPlayerSetup* setup = player <= kMaxPlayers ? GetPlayerSetup(player) : nullptr;
    return setup ? setup->colour : 0;
}

void CGameSessionServices::QuitGame(std::uint8_t restart) {
    RequestExit(restart);
}

void CGameSessionServices::SetGameSpeed(std::uint32_t speed) {
    ::SetGameSpeed(static_cast<std::int32_t>(speed));
}

// The leading :: in the body picks the free function. Without it this method would call itself
// without end, and the same holds for its neighbours of equal name and parameters.
void CGameSessionServices::PauseGame(std::uint32_t reasons, std::uint16_t player) {
    ::PauseGame(reasons, player);
}

void CGameSessionServices::ResumeGame() {
    ::ResumeGame();
}

void CGameSessionServices::SetGameStateFlags(std::uint32_t flags) {
    // The flags share the field with the pause reasons. A flag set here makes PauseGame take the
    // game for paused already, until ResumeGame clears the field.
    g_state.pauseReasons |= flags;
}

void CGameSessionServices::EndPauseOf(std::uint16_t player) {
    // A resume ends only a pause that belongs to the same player, so one that arrives late cannot
    // end the pause another player has begun since.
    if (!g_state.gameExists || !g_state.pauseReasons || g_state.pausingPlayer != player)
        return;
    // Must be set before the resume, which reads it to decide whether the other machines still
    // have to be told.
    g_state.pauseReasons |= kGameStateResumedByOther;
    ::ResumeGame();
}

bool CGameSessionServices::IsDemoRecording() {
    return GetDemoState().recording != 0;
}

// The free function takes the player last, so the arguments change places here.
void CGameSessionServices::RecordDemoCommand(std::uint16_t player, const std::uint8_t* packet,
                                             std::size_t size) {
    ::RecordDemoCommand(packet, size, player);
}

void CGameSessionServices::EndDemoTick() {
    ::EndDemoTick();
}

bool CGameSessionServices::IsDemoPlaying() {
    return GetDemoState().playing != 0;
}

void CGameSessionServices::QueueNextDemoTick() {
    QueueDemoTick();
}

void InstallGameSessionServices() {
    // Names left from before must not lead to objects of an earlier game, so the table is emptied
    // before the services go in.
    GetNamedObjectTable().clear();
    SetSessionServices(&g_services);
    SetGameFlowServices(&g_services);
}

// The services object is static and stays; only the two registrations are taken back. The table of
// named objects is not cleared here but at the next installation.
void RemoveGameSessionServices() {
    SetSessionServices(nullptr);
    SetGameFlowServices(nullptr);
}

CGameSessionServices& GetGameSessionServices() {
    return g_services;
}

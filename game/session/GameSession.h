// The life of one game inside the running program: creating it, destroying
// it, restarting it, loading and saving it, autosaving, entering a campaign,
// pausing and resuming, the game speed and time, the end of the game with its
// win or lose screen and the defeat check, and the modal system message box.
//
// The session's state is one process-wide record (GetGameSessionState). While
// a game exists the session's services (CGameSessionServices) stand behind
// the object core's session seam and the command layer's game flow seam;
// InstallGameSessionServices puts them in, RemoveGameSessionServices takes
// them out again.
//
// Loading a map into a game (LoadScenario) and the modules that come with it
// are reached through seams: the scenario loader is an installable function
// that answers failure while none is installed, and the teardown and set-up
// steps of modules that the session does not own go through
// CGameSessionModules.
#pragma once

#include "compat/WinTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/session/GameFlowServices.h"
#include "gamedata/randommap/MapSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSavedGameReader;
class CNGameShell;
class CTimeLimit;
class TNetSession;
struct TDemoContext;
struct _CampaignFile;
struct tagMapHandle;

constexpr std::size_t kCampaignNameSize = 64; // 63 characters and the terminator
constexpr std::size_t kMapFileNameSize = 260; // a path and its terminator
constexpr std::size_t kRandomMapSettingsSize = kNewMapSettingsStoredSize;
constexpr std::size_t kSystemMessageSize = 560; // SystemMessageBoxF's text, without the terminator

// Pause reasons (bits of g_dwPauseReasons).
constexpr std::uint32_t kPauseStopSounds = 2;
constexpr std::uint32_t kPauseNetSession = 4;
constexpr std::uint32_t kPauseNotTold = 8;
constexpr std::uint32_t kPauseNoNotice = 16;
constexpr std::uint32_t kPauseDeactivated = 7; // bits 1, 2 and 4
constexpr std::uint32_t kPauseGameEnded = 20;  // bits 4 and 16

constexpr std::int32_t kNormalGameSpeed = 10;

// Cursor ids that the session sets.
constexpr std::uint32_t kCursorWait = 50;
constexpr std::uint32_t kCursorArrow = 51;

// The class id of a castle, which gives a kingdom's start position.
constexpr std::uint16_t kCastleClassId = 44;

// Choices of the end-game dialog that FinishEndedGame carries out.
enum EEndGameChoice : int {
    kEndGameRestart = 1,
    kEndGameLoad = 2,
    kEndGameMenu = 3,
    kEndGameNextMap = 4, // a campaign's next mission
};

// The network game options kept by the session and saved with it.
struct TNetGameOptions {
    std::uint8_t byteOption = 0;
    std::uint16_t wordOption1 = 0;
    std::uint16_t wordOption2 = 0;
    std::uint32_t longOption = 0;
    std::uint16_t furtherOption = 0;
};

// What a network game being set up gives the game it creates.
struct TNetGameSetup {
    std::uint32_t tickLength = 0; // MPGAMETICK
    std::uint32_t exploreMap = 0;
    std::uint32_t fogOfWar = 1;
    TNetGameOptions options; // the victory and limit values and the further flag
    std::uint16_t populationLimit = 200;
    std::uint32_t startStamp = 0;
};

// The trailing blocks of the session's saved chunk, kept as they were read
// so that they come back byte for byte. They carry the state that a loaded
// game needs to go on as the saved one would have (StoreCommandState,
// RestoreCommandState), little-endian:
//   block48   u32 kKeptMapChecksumMark, u32 the map checksum of the game
//             (ScenarioLoader.h: KeepMapChecksum, GetKeptMapChecksum);
//             u32 kKeptTickMeasureMark, then the session's measure of its
//             ticks' lengths (tagTickMeasure): u32 worst interval, u32
//             second-worst interval, u32 intervals counted, u32 ms of the
//             current tick run; then 20 bytes kept as they were read
//   block20   the tick-length ring: u32 samples[4], u32 index
//   block12   u32 Adjust Tick sent flag, u32 the tick that clears it,
//             u32 ticks before the next synchronisation check
//   block4a   u32 the id of the last order carried by a command
//   block4b   u32 the path finder's running checksum
// The mark of the session's tick measure in block48 (at byte 8).
constexpr std::uint32_t kKeptTickMeasureMark = 0x7361656D; // "meas"

struct TSessionBlocks {
    std::uint8_t block48[48] = {};
    std::uint8_t block20[20] = {};
    std::uint8_t block4a[4] = {};
    std::uint8_t block12[12] = {};
    std::uint8_t block4b[4] = {};
};

constexpr std::size_t kSessionTableRecordSize = 27;
// The per-cell records: at most this many bytes per cell.
constexpr std::uint32_t kMaxCellRecordSize = 16;

struct TGameSessionState {
    std::uint32_t gameExists = 0;   // g_bGameExists
    std::uint32_t pauseReasons = 0; // g_dwPauseReasons, 0 = running
    std::uint32_t gameOver = 0;     // g_bGameOver
    std::uint32_t gameTicking = 0;  // g_bGameTicking
    std::int32_t gameSpeed = kNormalGameSpeed;
    std::uint32_t campaign = 0;                // g_bCampaign
    char campaignName[kCampaignNameSize] = {}; // g_szCampaignName
    _CampaignFile* campaignFile = nullptr;     // the open campaign file
    char mapFileName[kMapFileNameSize] = {};   // g_szMapFileName
    std::uint32_t randomMap = 0;               // g_bRandomMap
    std::uint8_t randomMapSettings[kRandomMapSettingsSize] = {};
    std::uint32_t savedFogOfWar = 1; // the copies that RestartGame restores
    std::uint32_t savedExploreMap = 0;
    std::uint32_t networkGame = 0;   // a network game runs
    std::uint32_t saveBlocked = 0;   // the game state forbids saving
    std::uint16_t mapSize = 0;       // in cells
    std::uint8_t localBlockByte = 0; // the first byte of the saved local player block
    TNetGameOptions netOptions;
    TSessionBlocks blocks;
    std::uint32_t cellRecordSize = 0;       // bytes per cell of cellRecords
    std::vector<std::uint8_t> cellRecords;  // mapSize x mapSize records
    std::vector<std::uint8_t> tableRecords; // records of kSessionTableRecordSize bytes
    CTimeLimit* timeLimit = nullptr;
    TNetSession* netSession = nullptr; // the lock-step session of the game
    tagMapHandle* map = nullptr;       // the open map file of the game
    std::string terrainSet;            // the terrain set of the map
    std::uint16_t pausingPlayer = 0;
    bool pauseNotice = false;          // the pause notice is shown
    std::uint32_t aiAssist = 0;        // the AI-assist option
    std::uint32_t scoreDisplay = 0;    // the score display is on
    std::uint8_t difficulty = 1;       // the game's difficulty: 0 easy, 1 normal, 2 hard
    std::uint32_t noDelete = 0;        // the player may not delete own objects
    std::uint8_t diplomacyAllowed = 1; // the player may change diplomacy
    TVictoryCondition victory;
    TGameSettings settings; // what the object core reads, kept current
    // The population limit that a single-player setup chose for the games it
    // creates (a network game takes its own from the session's options).
    std::uint16_t setupPopulationLimit = 200;
};

TGameSessionState& GetGameSessionState();
// Everything back to the start of the process (no game, nothing open).
void InitGameSessionState();

// ---- Seams ----

// The scenario loader: (map or null, saved game or null, demo or null) -> 0
// on success. Installed by the module that loads maps into games.
using TLoadScenarioFn = int (*)(tagMapHandle* map, CSavedGameReader* save, TDemoContext* demo);
void SetLoadScenario(TLoadScenarioFn loader);
TLoadScenarioFn GetLoadScenario();
// Runs the installed loader; 1 (failure) while none is installed.
int LoadScenario(tagMapHandle* map, CSavedGameReader* save, TDemoContext* demo);

// What the session flow uses of the modules that are not the session's own:
// demos, weather, fish, building lists, scenario rules, the multiplayer setup,
// the computer players, maps, terrain graphics and campaign files. The
// defaults stop nothing that is not there and open the files through the
// game data layer.
class CGameSessionModules {
public:
    virtual ~CGameSessionModules() = default;
    // Stops demo playback and demo recording (written) when active.
    virtual void StopDemo();
    // The end of the computer players with the game, and of one kingdom's.
    virtual void WriteAiStatistics();
    virtual void DeleteAiForPlayer(std::uint8_t player);
    // Empties the scenario script registry (ClearRules).
    virtual void FreeRules();
    virtual void FreeBuildingLists();
    // The fishing grounds' pictures and registry (InitFishpatches) at the
    // start of a game, and their end (FreeFishpatches).
    virtual void InitFishPatches();
    virtual void FreeFishPatches();
    // Deletes the weather object and the rain.
    virtual void DestroyWeather();
    virtual void DeleteMultiplayerSetup() {}
    // True while a network game is being set up.
    virtual bool IsMultiplayerSetup() { return false; }
    // The terrain set's graphics: by default the game's terrain loader with
    // every picture, and the library's release.
    virtual void FreeTerrainGraphics();
    virtual void ResetHeroNames() {}
    virtual bool LoadTerrainGraphics(const char* terrainSet);
    // The object definitions as loaded, before a game: what a previous game
    // changed in them (technologies, forbidden classes, menus) is gone.
    // False when they cannot be loaded again.
    virtual bool ResetDefinitions();
    // The options of the network game being set up; false (nothing taken)
    // while none is.
    virtual bool GetNetGameSetup(TNetGameSetup& setup) {
        (void)setup;
        return false;
    }
    // The single-player preparation of the network layer before a game that
    // is not a network game; false ends the load.
    virtual bool PrepareSinglePlayer() { return true; }
    // The computer players load their state or their scripts at the end of
    // a load.
    virtual void LoadAiState();
    // The capture flags of the map are placed when the game starts.
    virtual void PlaceCaptureFlags() {}
    // The map's scenario rules; non-zero when they cannot be loaded (the
    // load shows "rulesload" and goes on).
    // By default the script registry's LoadRules.
    virtual int LoadRules(tagMapHandle* map);
    // The random map generator on the kept settings (the stored 56-byte
    // record), drawing with the loaded terrain set, which it writes into the
    // map; null on failure. A record without a seed is refused: every machine
    // and every replay must make the same map from it.
    virtual tagMapHandle* GenerateRandomMap(const std::uint8_t* settings, const char* terrainSet);
    // Opens a map file; a bare file name that does not open is looked for
    // in the maps folder ("MAPS\\").
    virtual tagMapHandle* OpenMap(const char* fileName);
    virtual void CloseMap(tagMapHandle*& map);
    virtual _CampaignFile* OpenCampaign(const char* fileName);
    virtual void CloseCampaign(_CampaignFile*& campaign);
    // Whether the player is out of the game. By default a player whose
    // kingdom holds no live object (neither unit nor building) is.
    virtual bool IsPlayerDefeated(std::uint8_t player);
};

// Writes the command layer's state into the blocks, and puts it back from
// them (see TSessionBlocks).
void StoreCommandState(TSessionBlocks& blocks);
void RestoreCommandState(const TSessionBlocks& blocks);

void SetGameSessionModules(CGameSessionModules* modules);
CGameSessionModules& GetGameSessionModules();

// ---- The flow ----

// Shows the loading screen "game_create" and runs LoadScenario; a failure
// shows "gamecreate" (section "err") and returns to the start screen. The
// result of LoadScenario (0 = success).
int CreateGame(tagMapHandle* map, CSavedGameReader* save, TDemoContext* demo);
// Takes the game down in its fixed order; nothing when neither a game nor a
// part of one that a failed load left exists. Answers 0.
int DestroyGame();
// Destroys the game and loads the same map again (a generated map is
// generated again from the kept settings), with the fog and explore options
// the game had. 0, or 1 when the map cannot be had or the load fails.
int RestartGame();
// Loads a saved game in place of the running one. 0, or 1 (after the message
// "gameload") when the file cannot be read or the game not restored; a
// failed restore also returns to the start screen.
int LoadSavedGame(const char* fileName);
// Writes the running game (only while one exists and saving is not blocked),
// keeping the selection out of it and selecting it again afterwards. The
// saved-game result: 0 on success, kSavedGameNoGame when no game may be saved.
std::uint32_t SaveCurrentGame(const char* fileName, const char* title);
// Saves to "SAVE\auto.wsv" as "Autosave" when autosave is on, no network game
// runs, a campaign runs and a game exists. True when it saved.
bool AutoSave();
// Enters a campaign: opens the campaign file and keeps it and its name, then
// opens the mission's map and creates the game. 1 when the file cannot be
// opened or its name does not fit, else the result of opening the map.
int StartCampaign(const char* campaignFile, const char* missionPath);
// Closes the open campaign file and the map file record and clears the map
// size.
void FreeSessionData();

// Pauses for the reasons while no pause is in force, a game exists and the
// game is not over; `player` 0 means the local player.
void PauseGame(std::uint32_t reasons, std::uint16_t player);
void ResumeGame();
void SetGameSpeed(std::int32_t speed);
std::int32_t GetGameSpeed();
// The text key of a speed's name (section "msg").
const char* GetGameSpeedKey(std::int32_t speed);
std::uint32_t GetSessionGameTime();
std::uint32_t GetInterpolatedGameTime();
// One pass of the simulation while a session and the thread manager exist:
// the game time at the clock value (ms) from the session, every message due
// up to it, then the session's end-of-frame step, which runs the ticks that
// are due. Nothing otherwise.
void StepGameSession(DWORD clock);
bool IsNetworkGame();
// The network game's shell: the one the front end created or joined, which a
// game created while it is set runs its session over; null for a game
// without network. Until a game takes it, it is the front end's (which
// deletes it and sets null when it gives up the game). The game that runs
// over it takes it over (TakeGameShell): from then on the game owns it,
// DestroyGame deletes it and clears the setting, and setting another shell
// meanwhile is refused. While a shell is set, IsNetworkGame holds.
void SetGameShell(CNGameShell* shell);
CNGameShell* GetGameShell();
// The shell set, now owned by the game being created (null when none is set).
CNGameShell* TakeGameShell();
// True while a game owns the shell set: the front end must not delete it.
bool IsGameShellTaken();
// Deletes the shell that a game took, and clears the setting; nothing while
// no game took one. DestroyGame runs it after the session is gone.
void ReleaseTakenGameShell();
bool IsAiAssistAvailable();
// Sets a kingdom's start position from its castles or objects when the map
// gave none. 1 when it was set, 0 otherwise.
int ComputeStartPosition(std::uint8_t player);

// The modal message box: the platform's while the native box is in use
// (GetProgramState().useNativeMessageBox), the game's own dialog otherwise.
// Style 0 has one button (OK), 1 Continue and Abort, 4 Yes and No. Answers
// 1 for the first button (OK, Yes, Continue), 2 for the second.
int SystemMessageBox(const char* text, const char* caption, UINT style);
// Formats up to kSystemMessageSize characters (the rest is cut) and shows
// them with SystemMessageBox(text, none, 0).
int SystemMessageBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the game on this machine: pauses it, clears the selection, marks it
// over and opens the end-game dialog.
void ShowEndGameScreen(bool won);
// The end-game screen of a player whose machine left a network game (it
// neither won nor lost): labels "left1" and `label2` of section
// "endgamedlg". Nothing when no game runs or its end is shown already.
void ShowLeftGameScreen(const char* label2);
// The end-game screen with the given labels and picture.
void ShowEndGameScreenWith(const char* label1, const char* label2, const char* picture);
// Carries out the choice of the end-game dialog; `nextMap` names a
// campaign's next mission. 0, or 1 when it failed (the dialog stays).
int FinishEndedGame(int choice, const char* nextMap = nullptr);

// ---- Services ----

// The session's side of the object core's seam and of the command layer's
// game flow seam.
class CGameSessionServices : public CSessionServices, public CGameFlowServices {
public:
    std::uint32_t GetGameTime() override;
    void SystemMessageBox(const char* text, const char* caption) override;
    void TraceSyncThread(const TSyncThreadRecord& record) override;
    void WriteSyncLog(const char* text) override;
    // The defeat check (reached through the object core's shorthand
    // CheckDefeatedPlayers): marks every newly defeated player, deletes its
    // computer player and tells the view; then decides whether the game has
    // ended for the local side (its allies of shared victory with it) and
    // shows the win or lose picture before the end-game dialog.
    void CheckDefeatedPlayers() override;
    const TGameSettings& GetGameSettings() override;
    const TVictoryCondition& GetVictoryCondition() override;
    void AddPlayerScore(std::uint8_t kingdom, std::uint32_t reason, std::int32_t amount) override;
    std::int32_t GetPlayerScore(std::uint8_t player) override;
    void IssueDefaultAction(std::uint32_t pixelPoint) override;
    void IssueExecOrder(const tagOrderDef* order) override;
    void QueueBuildingOrderCommand(const std::uint8_t* packet) override;
    void IssueExecOrderMulti(const char* orderName, std::uint32_t countOrArgument,
                             const std::uint32_t* arguments) override;
    std::uint8_t GetPlayerSetupColour(std::uint8_t player) override;
    void IssueCreateObjectRecord(std::uint16_t classId, const void* record, std::size_t length) override;
    void IssueWallLine(const TWallLineRecord* records, std::size_t count) override;
    // The Create Object command for the local player's kingdom and race: a
    // base creation record of the class at the cell (a confirmed placement).
    void IssueCreateObject(std::uint16_t classId, std::int16_t x, std::int16_t y) override;
    // Frees the named-object table's entries of that name.
    void ReleaseNamedObject(const char* name) override;
    // The display keys of the configuration (section VIDEO).
    const TDisplaySettings* GetDisplaySettings() override;

    void QuitGame(std::uint8_t restart) override;
    void SetGameSpeed(std::uint32_t speed) override;
    void PauseGame(std::uint32_t reasons, std::uint16_t player) override;
    void ResumeGame() override;
    void SetGameStateFlags(std::uint32_t flags) override;
    void EndPauseOf(std::uint16_t player) override;
    // The demo hooks of the command executor, answered by the demo module.
    bool IsDemoRecording() override;
    void RecordDemoCommand(std::uint16_t player, const std::uint8_t* packet, std::size_t size) override;
    void EndDemoTick() override;
    bool IsDemoPlaying() override;
    void QueueNextDemoTick() override;
};

// The session's table of named objects: a name taken by a named object
// stays used until the object goes (ReleaseNamedObject). Emptied with the
// game.
struct TNamedObjectEntry {
    std::string name;
    bool used = false;
};
std::vector<TNamedObjectEntry>& GetNamedObjectTable();
// Marks the name used, adding an entry when the table has none of it.
void UseNamedObject(const char* name);

// Installs the session's services behind both seams; Remove puts the
// defaults back.
void InstallGameSessionServices();
void RemoveGameSessionServices();
CGameSessionServices& GetGameSessionServices();

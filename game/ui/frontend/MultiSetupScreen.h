// The multiplayer setup screen: the players of a network game gather on it
// before the host starts the game for all. Eight player rows (each mirrored
// in the five extra bytes of the shell's player record of its slot), a chat,
// the description of the chosen settings, and on the host the buttons that
// open the map settings dialog and start the game. The game settings travel
// in the shell's session record (the settings block below); at the start the
// screen fills the player setup table and creates the game on the shell.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Window.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/session/ClientSync.h"
#include "game/session/GameSession.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCaptionCtl;
class CDropDownCtl;
class CEditBox;
class CHelpCtl;
class CImage;
class CListBox;
class CNGameShell;
class CSheetFrameButton;
class CStateButton;
class CTextBox;
class CTextButton;
struct tagMapHandle;
struct tagSpriteSheet;

// What the shell of a setup carries: five slot bytes per player record and
// the settings block of the session record (offsets 74 to 289).
constexpr BYTE kMultiSetupExtraBytes = 5;
constexpr BYTE kMultiSetupSettingsSize = 216;
constexpr int kMultiSetupRows = 8;

// The settings block, by offset from the start of the session record.
constexpr std::size_t kMsMapKind = 74;
constexpr std::size_t kMsMapPath = 78;
constexpr std::size_t kMsMapPathSize = 70;
constexpr std::size_t kMsRandomSettings = 148;
constexpr std::size_t kMsRandomSettingsSize = 56;
constexpr std::size_t kMsSeed = 152;
constexpr std::size_t kMsCivilisations = 179;
constexpr std::size_t kMsTerrainSet = 204;
constexpr std::size_t kMsTerrainSetSize = 64;
constexpr std::size_t kMsFog = 268;
constexpr std::size_t kMsExplore = 269;
constexpr std::size_t kMsGameType = 270;
constexpr std::size_t kMsVictory = 272;
constexpr std::size_t kMsValue = 274;
constexpr std::size_t kMsMapSettingsFlag = 278;
constexpr std::size_t kMsPopulation = 280;
constexpr std::size_t kMsResources = 282;
constexpr std::size_t kMsDifficulty = 283;
constexpr std::size_t kMsClock = 284;
constexpr std::size_t kMsAiAssist = 288;

constexpr DWORD kMapKindCustom = 96783977;
constexpr DWORD kMapKindRandom = 96783988;

// Row kinds.
constexpr BYTE kRowPerson = 0;
constexpr BYTE kRowComputer = 1;
constexpr BYTE kRowClosed = 2;
constexpr BYTE kRowOpen = 3;
constexpr BYTE kRowNone = 9;

// Control ids; each row control carries its row as its value.
constexpr DWORD kMsCheckId = 10000000;
constexpr DWORD kMsSlotId = 20000000;
constexpr DWORD kMsCivilisationId = 30000000;
constexpr DWORD kMsColourId = 40000000;
constexpr DWORD kMsTeamId = 50000000;
constexpr DWORD kMsAiId = 70000000;
constexpr DWORD kMsPlayId = 76473704;
constexpr DWORD kMsSettingsId = 76473705;
constexpr DWORD kMsDisconnectId = 76473706;
// The slot selector's choice: (control id, row kind).
constexpr DWORD kSlotSelectorChoice = 84534706;
// The map settings dialog's accept: (map kind, the custom map's file name).
constexpr DWORD kMapSettingsAccepted = 96783999;
// The map settings dialog closed without its accept.
constexpr DWORD kMapSettingsCancelled = 96784000;

// The chat edit line's length.
constexpr int kMsChatChars = 100;

// One row's slot bytes, in the order of the player record's extra bytes.
struct TMultiSlot {
    BYTE takePart = 0;
    BYTE kind = kRowOpen;
    BYTE civilisation = 0; // 0 random, 1 to 3
    BYTE colour = 0;       // 0 to 7
    BYTE team = 4;         // 0 to 3, 4 no team
    bool operator==(const TMultiSlot&) const = default;
};

// The five bytes as a peer sent them, each brought into its range: an
// unknown kind reads as open, a civilisation past 3 as random, a colour
// modulo 8, a team past 4 as none, the take-part byte as 0 or 1.
TMultiSlot ReadMultiSlot(const BYTE* bytes);
void StoreMultiSlot(const TMultiSlot& slot, BYTE* bytes);

// Whether a row plays (a person or the computer).
bool IsPlayingRow(const TMultiSlot& slot);
// Whether "play" may be pressed: at least two playing rows and two persons,
// every playing row ready, no colour shared across teams or by two rows
// without a team, and the settings chosen in this session.
bool CanStartMultiGame(const TMultiSlot (&rows)[kMultiSetupRows], bool settingsChosen);
// The next colour after the row's that no other playing row uses, or the
// row's own when every colour is taken (eight playing rows).
BYTE NextFreeColour(const TMultiSlot (&rows)[kMultiSetupRows], int row);

// The map folder that the map paths of a setup begin with.
constexpr char kMapFolderPrefix[] = "MAPS\\";
// Whether a map path that a peer named is one of our map folder's files:
// "MAPS\" and a plain file name (no separator, drive, "..", nor control
// characters), terminated within the field.
bool IsPlainMapPath(const char* path, std::size_t size);
// Whether a random-map settings record (56 bytes) can be handed to the
// generator: a known map size, 1 to 8 players, a known map type, resource
// levels and civilisations in range, and a seed.
bool CheckRandomMapRecord(const BYTE* record);

// Enables or disables a button of the setup's screens; an enabled one keeps
// its state (the pointer may rest on it, or press it).
void EnableSetupControl(CHelpCtl* control, bool enabled);

// The settings block of a session record, field by field.
struct TMultiSettings {
    DWORD mapKind = kMapKindCustom;
    char mapPath[kMsMapPathSize] = {};
    BYTE random[kMsRandomSettingsSize] = {};
    char terrainSet[kMsTerrainSetSize] = {};
    BYTE fog = 1;
    BYTE explore = 0;
    WORD gameType = 0;
    WORD victory = 0;
    DWORD value = 0;
    BYTE mapSettingsFlag = 0;
    WORD populationLimit = 200;
    BYTE resources = 0;
    BYTE difficulty = 0;
    DWORD clock = 0;
    BYTE aiAssist = 0;
};
// `record` is the session record's bytes (at least 290 of them).
void StoreMultiSettings(const TMultiSettings& settings, BYTE* record);
// Reads the block; texts are terminated within their fields.
TMultiSettings LoadMultiSettings(const BYTE* record);

class CMultiSetupScreen : public CWindow, public CPanelledWindow {
public:
    // The screen over `shell` (which it owns from here on): the host fills
    // the settings block from quor.ini; every row is set up from the shell.
    CMultiSetupScreen(CWindow* parent, CNGameShell* shell, bool host);
    ~CMultiSetupScreen() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The board with the fields of the chat and the settings.
    std::vector<TScreenPanel> GetPanels() const override;
    LRESULT OnMessage(tagWndMsg* msg) override;

    // The shell's notification while the screen stands.
    void OnShellEvent(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length);
    // Fills the player setup table from the rows; `localSlot` is this
    // machine's slot + 1. The random civilisations are drawn from the shared
    // seed of the session record; a client's computer rows take the script
    // names of the host's start-sync checks. 0.
    int WritePlayerSetup(int localSlot);

    CNGameShell* GetShell() const { return m_shell; }
    bool IsHost() const { return m_host; }
    const TMultiSlot& GetRow(int row) const { return m_rows[row]; }
    bool AreSettingsChosen() const { return m_settingsChosen; }
    const char* GetDescription() const { return m_description.c_str(); }
    CTextBox* GetDescriptionBox() const { return m_descriptionBox; }
    CListBox* GetDescriptionBar() const { return m_descriptionBar; }
    const std::string& GetChatText() const { return m_chat; }
    const char* GetAiScript(int row) const { return m_aiScripts[row]; }
    tagMapHandle* GetLoadedMap() const { return m_map; }
    // Lets go of the chosen map's file (it opens again with the next choice
    // or session record).
    void CloseLoadedMap();

    // The controls, for a player's clicks; null where a row has none.
    CStateButton* GetCheckButton(int row) const;
    CStateButton* GetSlotButton(int row) const;
    CSheetFrameButton* GetAiButton(int row) const;
    CDropDownCtl* GetCivilisationList(int row) const;
    CSheetFrameButton* GetColourButton(int row) const;
    CSheetFrameButton* GetTeamButton(int row) const;
    CCaptionCtl* GetNameText(int row) const;
    CTextButton* GetPlayButton() const { return m_play; }
    CTextButton* GetSettingsButton() const { return m_settings; }
    CTextButton* GetDisconnectButton() const { return m_disconnect; }
    CEditBox* GetChatEdit() const { return m_chatEdit; }
    // Whether the row's settings may be changed on this machine now.
    bool IsRowEditable(int row) const;

    // Sends the chat line (as Enter in the chat edit does).
    void SendChat(const char* text);
    // Runs the start as "play" does (the host) or the host's start (a client).
    void Play();

private:
    struct TRow {
        CStateButton* check = nullptr;
        CStateButton* slot = nullptr;
        CCaptionCtl* name = nullptr;
        CSheetFrameButton* ai = nullptr;
        CDropDownCtl* civilisation = nullptr;
        CCaptionCtl* civilisationText = nullptr;
        CSheetFrameButton* colour = nullptr;
        CSheetFrameButton* team = nullptr;
    };

    static bool ValidRow(int row) { return row >= 0 && row < kMultiSetupRows; }
    void CreateControls();
    void LoadHostDefaults();
    void InitRow(int row);
    void ReloadRow(int row);
    void SendRow(int row);
    void RefreshRow(int row);
    void RefreshAll();
    void UpdatePlay();
    void UpdateDescription();
    void OnCommand(DWORD id, int row, bool right);
    void OnSlotChosen(BYTE kind);
    void OnSettingsAccepted(DWORD mapKind, const char* mapFile);
    void TakeSessionSettings();
    void ApplyMapKind();
    bool OpenSessionMap();
    void AddChatLine(const char* name, const char* text);
    void OnGameData(WORD sender, const BYTE* data, DWORD length);
    void Leave(const char* messageKey);
    void OpenSettings();
    BYTE* SessionBytes();
    const BYTE* SessionBytes() const;
    BYTE* ShellRecord(int row);
    TMultiSettings Settings() const;

    CNGameShell* m_shell;
    bool m_host;
    int m_localRow = 0;
    TMultiSlot m_rows[kMultiSetupRows];
    char m_aiScripts[kMultiSetupRows][288] = {};
    int m_selectedRow = -1;
    int m_aiRow = -1;
    bool m_settingsChosen = false;
    bool m_starting = false;
    tagMapHandle* m_map = nullptr;
    std::string m_chat;
    std::vector<char> m_chatBuffer;
    std::string m_description;
    std::vector<char> m_descriptionBuffer;
    char m_labels[3][60] = {};
    char m_races[4][60] = {};
    char m_names[kMultiSetupRows][64] = {};

    TRow m_controls[kMultiSetupRows];
    CTextBox* m_chatBox = nullptr;
    CListBox* m_chatBar = nullptr;
    CEditBox* m_chatEdit = nullptr;
    char m_chatLine[kMsChatChars + 1] = {};
    CTextBox* m_descriptionBox = nullptr;
    CListBox* m_descriptionBar = nullptr;
    CTextButton* m_play = nullptr;
    CTextButton* m_settings = nullptr;
    CTextButton* m_disconnect = nullptr;
    CImage* m_background = nullptr;
    CImage* m_rowImages[3] = {};
    CImage* m_settingsImage = nullptr;
    tagSpriteSheet* m_sheets[10] = {};
    bool m_helpButton = false;
    std::shared_ptr<bool> m_alive;
};

// The open setup screen; null when none is open.
extern CMultiSetupScreen* g_pMultiSetupScreen;

// The shell notification of every shell the front end makes: the setup
// screen's event handler (ignored while no setup screen is open).
void MultiSetupShellNote(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length);

// The session's questions about a network game being set up, answered by the
// open setup screen: whether one is set up, and the game settings the host's
// session record gave.
class CMultiSetupModules : public CGameSessionModules {
public:
    bool IsMultiplayerSetup() override;
    bool GetNetGameSetup(TNetGameSetup& setup) override;
    // The setup screen that a game left behind goes with the game.
    void DeleteMultiplayerSetup() override;
    // Every hero name can be handed out again once a game is gone.
    void ResetHeroNames() override;
    // A game won by the time limit is a capture-the-flag game (its score
    // counts only the flags brought home): it starts with its flag, and a
    // flag that goes comes back elsewhere. A saved game brings its own flag.
    void PlaceCaptureFlags() override;
};

// The start-sync's view of a client's setup screen: the prepared map it has
// loaded for the session.
class CMultiSetupSyncServices : public CClientSyncServices {
public:
    bool GetLoadedMap(const char* mapName, DWORD* revision) override;
};

// Installs both where the defaults still stand (the program's start-up), and
// takes them out again.
void InstallMultiSetupServices();
void RemoveMultiSetupServices();

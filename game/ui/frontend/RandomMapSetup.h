// The random-map setup screen: up to eight player slots (colour, name,
// computer script, civilisation, team), the game settings and the map
// settings (size, type, terrain, resources and five features). Play fills
// the player setup table, has the generator make the map and creates the
// game on it; back and Escape return to the single-player menu. Every
// setting is kept in quor.ini, section SINGLE_RANDOM.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Window.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class CCaptionCtl;
class CDropDownCtl;
class CEditBox;
class CHashIni;
class CImage;
class CStateButton;
class CTextButton;
struct tagSpriteSheet;

// Control ids.
constexpr DWORD kRmColourId = 1002;
constexpr DWORD kRmNameId = 1003;
constexpr DWORD kRmCivilisationId = 1004;
constexpr DWORD kRmTeamId = 1005;
constexpr DWORD kRmPlayersId = 1006;
constexpr DWORD kRmGameTypeId = 1007;
constexpr DWORD kRmVictoryId = 1008;
constexpr DWORD kRmDifficultyId = 1009;
constexpr DWORD kRmResourcesId = 1010;
constexpr DWORD kRmLimitId = 1011;
constexpr DWORD kRmBackId = 1012;
constexpr DWORD kRmPlayId = 1013;
constexpr DWORD kRmFogId = 1014;
constexpr DWORD kRmExploreId = 1015;
constexpr DWORD kRmPopulationId = 1016;
constexpr DWORD kRmMapSizeId = 88888009;
constexpr DWORD kRmMapResourcesId = 88888010;
constexpr DWORD kRmMapTypeId = 88888011;
constexpr DWORD kRmTerrainId = 88888012;
constexpr DWORD kRmTownsId = 88888013;
constexpr DWORD kRmAnimalsId = 88888014;
constexpr DWORD kRmGatewaysId = 88888015;
constexpr DWORD kRmItemsId = 88888016;
constexpr DWORD kRmCliffsId = 88888017;
constexpr DWORD kRmAiId = 88888018;

constexpr int kRandomSetupSlots = 8;
constexpr int kRandomSetupMinPlayers = 2;
constexpr std::size_t kRandomSlotTextSize = 255;
constexpr int kRandomSlotNameChars = 20; // what the name entry takes
constexpr int kRandomMapTypes = 6;
constexpr int kLimitItems = 10;

// One player slot of the screen.
struct tagRandomSlot {
    BYTE colour = 0; // 0-7
    char name[kRandomSlotTextSize] = {};
    char aiScript[kRandomSlotTextSize] = {}; // empty: the default script
    BYTE civilisation = 0;                   // 0 random, 1-3
    BYTE team = 4;                           // 0-3, 4 no team
    BYTE kind = 0;                           // always 0 here
};

// The settings that SINGLE_RANDOM keeps.
struct TRandomSetupSettings {
    int populationLimit = 0; // index 0-3: (index + 1) x 50 people
    int resources = 0;       // starting resources 0-2
    int difficulty = 0;      // 0-2
    int victory = 0;         // 0-3
    int gameType = 0;        // 0-2
    int players = 2;         // 2 to the slot count
    int mapSizeIndex = 2;    // 2-6 (the two smallest sizes are not offered)
    int mapType = 0;         // 0-5
    int terrain = 0;         // terrain set index
    int mapResources = 0;    // 0-2
    // The five features, stored inverted: 0 = the feature is on.
    int noTowns = 0;
    int noAnimals = 0;
    int noItems = 0;
    int noCliffs = 0;
    int noGateways = 0;
    std::uint32_t value = 30; // the time or score limit
};

// Reads SINGLE_RANDOM (all defaults without a file): missing keys read as 0
// (NUMPL as 2), then each value is brought into its range. `terrainSets` is
// the number of terrain sets the game has.
void LoadRandomSetupSettings(CHashIni* ini, int terrainSets, TRandomSetupSettings& settings);
// Writes all sixteen keys.
void SaveRandomSetupSettings(CHashIni& ini, const TRandomSetupSettings& settings);

// What a map size allows: the most players, the map types that cannot be
// chosen, and whether game type 2 can.
struct TMapSizeRules {
    int slotCount = kRandomSetupSlots;
    bool mapTypeDisabled[kRandomMapTypes] = {};
    bool gameType2 = true;
};
TMapSizeRules MapSizeRules(int mapSize);

// The limit list of a victory condition: its step and the number of items
// that can be chosen (time 30 and 6, score 200 and 10; none for the others).
int LimitStep(int victory);
int LimitItemsEnabled(int victory);

class RandomMapSetup : public CWindow {
public:
    explicit RandomMapSetup(CWindow* parent);
    ~RandomMapSetup() override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;

    const TRandomSetupSettings& GetSettings() const { return m_settings; }
    const tagRandomSlot& GetSlot(int i) const { return m_slots[i]; }
    int GetSlotCount() const { return m_slotCount; }
    int GetHumanSlot() const { return m_human; }
    int GetMapSize() const { return m_mapSize; }
    int GetFog() const { return m_fog; }
    int GetExplore() const { return m_explore; }
    const char* GetPlayerName() const { return m_playerName; }

    // The controls, for a player's clicks.
    CDropDownCtl* GetDropDown(DWORD id) const;
    CStateButton* GetCheckBox(DWORD id) const;
    CStateButton* GetRowButton(DWORD id, int slot) const;
    CEditBox* GetNameEntry(int slot) const { return m_rows[slot].name; }
    CDropDownCtl* GetCivilisationList(int slot) const { return m_rows[slot].civilisation; }
    CTextButton* GetBackButton() const { return m_back; }
    CTextButton* GetPlayButton() const { return m_play; }

private:
    struct TRow {
        CStateButton* colour = nullptr;
        CEditBox* name = nullptr;
        CStateButton* ai = nullptr;
        CDropDownCtl* civilisation = nullptr;
        CStateButton* team = nullptr;
    };

    const char* KeepText(const std::string& text);
    void CreateRows();
    void CreateSettings();
    CDropDownCtl* AddList(DWORD id, int column, int line, const char* caption, const char* help, int items);
    CStateButton* AddCheck(DWORD id, int line, const char* caption, const char* help);
    void BuildLimitList();
    void ApplyMapSizeRules();
    void Refresh();
    void SetChecked(DWORD id, bool on);
    void OnCommand(DWORD id, DWORD slot);
    void OnStepped(DWORD id, int index);
    void OnDoubleClick(const TPoint& point);
    void ChooseAi(int slot, const char* path);
    void ShowName(int slot);
    int SlotOfName(const void* text) const;
    void Back();
    void Play();
    TRect RowRect(int slot, int x, int y, int width, int height) const;

    TRandomSetupSettings m_settings;
    tagRandomSlot* m_slots;
    int m_slotCount = kRandomSetupSlots;
    int m_human = 0;
    int m_mapSize = 64;
    int m_fog = 1;
    int m_explore = 1;
    int m_aiSlot = -1;
    char m_playerName[kRandomSlotTextSize] = {};
    TRow m_rows[kRandomSetupSlots];
    CDropDownCtl* m_lists[17] = {};
    DWORD m_listIds[17] = {};
    int m_listCount = 0;
    CStateButton* m_checks[7] = {};
    DWORD m_checkIds[7] = {};
    int m_checkCount = 0;
    std::deque<std::string> m_texts; // the captions' texts
    std::string m_playersText;
    std::string m_limitText;
    CCaptionCtl* m_playersCaption = nullptr;
    CCaptionCtl* m_limitCaption = nullptr;
    CTextButton* m_back = nullptr;
    CTextButton* m_play = nullptr;
    CImage* m_background = nullptr;
    CImage* m_rowBack = nullptr;
    CImage* m_frame = nullptr;
    tagSpriteSheet* m_buttons = nullptr;
    tagSpriteSheet* m_ai = nullptr;
    tagSpriteSheet* m_left = nullptr;
    tagSpriteSheet* m_right = nullptr;
    tagSpriteSheet* m_colours = nullptr;
    tagSpriteSheet* m_teams = nullptr;
    tagSpriteSheet* m_check = nullptr;
    bool m_helpButton = false;
    bool m_playing = false;
};

// The screen on the desktop (the open random-map setup, null when none).
RandomMapSetup* GetRandomMapSetup();

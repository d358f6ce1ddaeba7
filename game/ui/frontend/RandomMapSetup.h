// The random-map setup screen: up to eight player slots (colour, name,
// computer script, civilisation, team), the game settings and the map
// settings (size, type, terrain, resources and five features). Play fills
// the player setup table, has the generator make the map and creates the
// game on it; back and Escape return to the single-player menu. Every
// setting is kept in quor.ini, section SINGLE_RANDOM.
#pragma once

#include "game/ui/frontend/SetupRows.h"

#include <algorithm>
#include <cstdint>

// Control ids: the rows and the shared settings keep the setup screens' ids.
constexpr DWORD kRmColourId = kSetupColourId;
constexpr DWORD kRmNameId = kSetupNameId;
constexpr DWORD kRmCivilisationId = kSetupCivilisationId;
constexpr DWORD kRmTeamId = kSetupTeamId;
constexpr DWORD kRmPlayersId = kSetupPlayersId;
constexpr DWORD kRmGameTypeId = kSetupGameTypeId;
constexpr DWORD kRmVictoryId = kSetupVictoryId;
constexpr DWORD kRmDifficultyId = kSetupDifficultyId;
constexpr DWORD kRmResourcesId = kSetupResourcesId;
constexpr DWORD kRmLimitId = kSetupLimitId;
constexpr DWORD kRmBackId = kSetupBackId;
constexpr DWORD kRmPlayId = kSetupPlayId;
constexpr DWORD kRmFogId = kSetupFogId;
constexpr DWORD kRmExploreId = kSetupExploreId;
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
constexpr DWORD kRmAiId = kSetupAiId;

constexpr int kRandomSetupSlots = kSetupSlotCount;
constexpr int kRandomSetupMinPlayers = kSetupMinPlayers;
constexpr int kRandomMapTypes = 6;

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

class RandomMapSetup : public CSetupScreen {
public:
    explicit RandomMapSetup(CWindow* parent);
    ~RandomMapSetup() override;

    // The settings as they stand (the rows' and the map's).
    TRandomSetupSettings GetSettings() const;
    const TSetupSlot& GetSlot(int i) const { return m_slots.slots[std::clamp(i, 0, kSetupSlotCount - 1)]; }
    int GetSlotCount() const { return m_slots.slotCount; }
    int GetHumanSlot() const { return m_slots.humanSlot; }
    int GetMapSize() const { return m_mapSize; }
    int GetFog() const { return m_settings.fog; }
    int GetExplore() const { return m_settings.explore; }
    const char* GetPlayerName() const { return PlayerName(); }

    // The controls, for a player's clicks.
    CDropDownCtl* GetDropDown(DWORD id) const;
    CStateButton* GetCheckBox(DWORD id) const;
    CStateButton* GetRowButton(DWORD id, int slot) const;
    CEditBox* GetNameEntry(int slot) const { return NameEntry(slot); }
    CDropDownCtl* GetCivilisationList(int slot) const { return CivilisationList(slot); }
    CTextButton* GetBackButton() const { return BackButton(); }
    CTextButton* GetPlayButton() const { return PlayButton(); }

protected:
    void Play() override;
    void Back() override;
    bool OnCommand(DWORD id, int slot) override;
    bool OnSelection(DWORD id, int index, int slot) override;
    void PrepareLists() override;

private:
    void CreateMapControls();
    void ApplyMapSizeRules();

    // The map's settings; the shared ones live in the base's slots and settings.
    TRandomSetupSettings m_map;
    int m_mapSize = 64;
    CDropDownCtl* m_mapSizeList = nullptr;
    CDropDownCtl* m_mapTypeList = nullptr;
    CDropDownCtl* m_terrainList = nullptr;
    CDropDownCtl* m_mapResourcesList = nullptr;
    CStateButton* m_features[5] = {};
    bool m_playing = false;
};

// The screen on the desktop (the open random-map setup, null when none).
RandomMapSetup* GetRandomMapSetup();

// The setup of a single-player game on a prepared map: one row per kingdom
// of the map (colour, name, computer script, civilisation, team), which slot
// the player takes, how many take part, and the game settings, either the
// map's own or the player's (kept in quor.ini, section SINGLE_CUSTOM). Play
// fills the player setup table and creates the game on the map; back returns
// to the map list.
#pragma once

#include "game/ui/frontend/SetupRows.h"

#include <array>
#include <cstdint>
#include <vector>

class CListBox;
class CTextBox;
struct tagMapHandle;

constexpr DWORD kCustomSettingsId = 1016;
constexpr DWORD kCustomPopulationId = 1017;
constexpr char kSingleCustomSection[] = "SINGLE_CUSTOM";

// One kingdom record of a map's kingdom info (152 bytes each, eight of them):
// what the setup takes from it.
constexpr std::size_t kKingdomInfoRecordBytes = 152;
constexpr int kKingdomInfoRecordCount = 8;
struct TMapKingdom {
    bool present = false;
    std::uint8_t colour = 1; // 1 to 8
    char name[33] = {};
    std::uint8_t civilisation = 0; // 0 random, 1 to 3
    bool computerOnly = false;
};
// The records of the section's bytes; records past `size` are absent.
std::array<TMapKingdom, kKingdomInfoRecordCount> ParseMapKingdoms(const std::uint8_t* bytes,
                                                                  std::size_t size);

// The game settings a map header carries, with the values that mark a
// setting left open to the player.
struct TMapGameSettings {
    std::uint8_t noFog = 0;
    std::uint8_t explored = 0;
    std::uint8_t gameType = 0;   // 3: left open
    std::uint8_t victory = 0;    // 4: left open
    std::uint8_t difficulty = 1; // 3: left open
    std::uint32_t timeLimit = 0;
    std::uint32_t scoreLimit = 0;
    std::uint16_t populationLimit = 200; // 0: left open
};
TMapGameSettings ReadMapGameSettings(const tagMapHandle& map);

// What the setup takes over from the map's settings: the screen's settings,
// and which lists the map leaves open (game type, victory, difficulty,
// population limit).
struct TMapSettingsTaken {
    TSetupSettings settings;
    bool openGameType = false;
    bool openVictory = false;
    bool openDifficulty = false;
    bool openPopulation = false;
};
TMapSettingsTaken TakeMapGameSettings(const TMapGameSettings& map);

// Fills the slots from the kingdom records: one slot per present record in
// record order (colour - 1, name, civilisation, team 4, may be human unless
// computer-only, map player = record index + 1). The first slot that may be
// human is the human slot (slot 0 when none may be); all slots take part.
void FillSlotsFromKingdoms(TSetupSlots& slots,
                           const std::array<TMapKingdom, kKingdomInfoRecordCount>& kingdoms);

// Fills records 1 to 8 of the player setup table from the active slots:
// record n holds the active slot whose map player is n (the human slot as
// the person with `playerName`, the others as computer players with their
// scripts; a random civilisation is drawn 1 to 3 from `random`), every other
// record of 1 to 8 is cleared and not in use. Sets the local player and the
// player count.
void FillCustomPlayerSetup(const TSetupSlots& slots, const char* playerName,
                           int (*random)(int low, int high));

// The player setup of a map opened from the game (a campaign's mission, the
// next map of a scenario): every kingdom of the map takes part under its own
// name, colour and civilisation (a random one drawn from the game's random
// generator), the first that a person may play is the local player's and
// the others are computer players with their default scripts. A map whose
// header sets a difficulty plays at it.
void FillPlayerSetupFromMap(tagMapHandle& map);

class CustomMapSetup : public CSetupScreen {
public:
    // Opens the map (a bare name is looked for in MAPS\); when it does not
    // open the screen stays empty (IsOpen is false).
    CustomMapSetup(CWindow* parent, const char* mapFile, int constructVirtualBase = 1);
    ~CustomMapSetup() override;

    bool IsOpen() const { return m_map != nullptr; }
    bool IsCustomSettings() const { return m_custom; }
    CStateButton* CustomSettingsBox() const { return m_customBox; }
    CTextBox* Description() const { return m_description; }
    const char* DescriptionText() const { return m_descriptionText.data(); }

protected:
    void Play() override;
    void Back() override;
    bool OnCommand(DWORD id, int slot) override;
    void EnableLists() override;
    void PrepareLists() override;

private:
    void TakeMapSettings();
    void LoadCustomSettings();
    void SaveCustomSettings();
    // The "own settings" mark kept in the setup file.
    static bool ReadOwnSettingsMark();
    static void WriteOwnSettingsMark(bool own);
    void ReadDescriptionText();

    tagMapHandle* m_map = nullptr;
    bool m_custom = false;
    TMapSettingsTaken m_mapSettings;
    CStateButton* m_customBox = nullptr;
    CTextBox* m_description = nullptr;
    CListBox* m_descriptionBar = nullptr;
    tagSpriteSheet* m_barSheets[3] = {};
    std::vector<char> m_descriptionText;
};

// The custom-map setup screen under the desktop; null when the map does not open.
// Forgets the player's "own settings" choice (a fresh run starts with the
// map's settings).
void ResetCustomMapOwnSettings();
CustomMapSetup* GetCustomMapSetup();

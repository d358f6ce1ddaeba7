/*
 * Sets up a one-player game on a generated map, from the saved choices to the finished map. The
 * constructor reads the ini section into m_map and copies the general choices to m_settings and
 * m_slots, which hold them from then on; m_map stays the home of the map's own choices. OnCommand
 * and OnSelection change these values, ApplyMapSizeRules brings them in line with the map size,
 * and PrepareLists shows them in the controls. Play fills the session's tables, deletes the screen
 * and passes a copied request to StartRandomGame. The destructor saves the choices, so both ways
 * out, Back and Play, keep them.
 */
#include "game/ui/frontend/RandomMapSetup.h"

#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "game/objects/core/LocalRandom.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TableText.h"
#include "game/session/CommandLine.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ScenarioLoader.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/LoadingScreen.h"
#include "gamedata/defs/HeroNames.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/randommap/MapSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

const char kIniSection[] = "SINGLE_RANDOM";
const char kTexts[] = "sp_setuprnd";
constexpr int kSeedRange = 9999999;
constexpr int kNameChars = 20; // what a row's name entry takes
constexpr int kFeatureCount = 5;

// The settings stand in three columns of four lines, each caption over its
// list; the check boxes in one column on the right.
constexpr int kColumnX[3] = {48, 232, 416};
// Four lines of 46 pixels start at 314, 360, 406 and 452.
constexpr int kLineTop = 314;
constexpr int kLineStep = 46;
// Columns are 184 pixels apart, so a list of 170 leaves a gap of 14. The third column ends at 416
// + 170 = 586, just short of the check boxes at 600.
constexpr int kListWidth = 170;
constexpr int kCheckX = 600;
constexpr int kCheckTop = 316;
constexpr int kCheckStep = 31;

// Both arguments count from 0: Line(1, 3) is x 232, y 314 + 46 * 3 = 452.
constexpr TSetupPlace Line(int column, int line) {
    return TSetupPlace{kColumnX[column], kLineTop + kLineStep * line};
}
constexpr TSetupPlace CheckLine(int line) {
    return TSetupPlace{kCheckX, kCheckTop + kCheckStep * line};
}

TSetupLayout RandomLayout() {
    TSetupLayout layout;
    layout.colourX = 73;
    layout.nameX = 96;
    layout.nameWidth = 160;
    layout.aiX = 266;
    layout.civilisationX = 300;
    layout.civilisationWidth = 190;
    layout.teamX = 505;
    layout.captionWidth = 0;
    layout.listWidth = kListWidth;
    layout.players = Line(0, 0);
    layout.gameType = Line(0, 1);
    layout.victory = Line(0, 2);
    layout.limit = Line(0, 3);
    layout.difficulty = Line(1, 0);
    layout.resources = Line(1, 1);
    layout.population = Line(1, 2);
    layout.fog = CheckLine(0);
    layout.explore = CheckLine(1);
    layout.checkCaptionWidth = 128; // to the field's edge
    layout.backX = 330;
    layout.playX = 550;
    return layout;
}

const TSetupScreenLook kLook = {
    kTexts,
    "RM_",
    "IMAGES\\screens\\S_SingleRnd\\back.bmp",
    "IMAGES\\screens\\S_SingleRnd\\row back.bmp",
    "IMAGES\\screens\\S_SingleRnd\\btn.bmp",
    kRmPopulationId,
    3,
    RandomLayout(),
    &RandomSetupPanels(),
};

// The feature boxes: their ids, texts and the flag each shows inverted.
struct TFeature {
    DWORD id;
    const char* caption;
    const char* help;
    // A pointer to member lets one loop read or flip whichever flag belongs to a box.
    int TRandomSetupSettings::*flag;
};
// The position in this table is also the index into m_features and decides the check line, so a
// new order moves the boxes on the screen.
const TFeature kFeatures[kFeatureCount] = {
    {kRmTownsId, "t_gslocations", "GUARDED_TOWN", &TRandomSetupSettings::noTowns},
    {kRmAnimalsId, "t_animals", "AMNIMALS", &TRandomSetupSettings::noAnimals},
    {kRmGatewaysId, "t_gateways", "GATEWAYS", &TRandomSetupSettings::noGateways},
    {kRmItemsId, "t_mitems", "MAGIC_ITEMS", &TRandomSetupSettings::noItems},
    {kRmCliffsId, "t_cliffs", "CLIFFS", &TRandomSetupSettings::noCliffs},
};

// Set by the constructor and cleared by the destructor; it does not own the screen.
RandomMapSetup* g_screen = nullptr;

// The upper bound is applied last, so it wins if the bounds ever cross.
int Clamp(int value, int low, int high) {
    return std::min(std::max(value, low), high);
}

// A null ini gives the fallback, so the settings can be loaded without a configuration file. The
// fallback is put back when the key is not found, whatever the look-up left in value.
int ReadKey(CHashIni* ini, const char* key, int fallback) {
    std::int32_t value = fallback;
    if (ini && ini->Get(kIniSection, key, value) == ERR_NOTFOUND)
        value = fallback;
    return int(value);
}

// The size counts the terminator: longer text is cut to size - 1 characters, and a null source
// gives an empty string.
void CopyText(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

// A message box over the desktop with the text of section "err".
void ShowError(const char* key, const char* fallback) {
    CDesktop* desktop = GetScreenDesktop();
    // Each text kept before the next look-up, which reuses the tables' buffer.
    const std::string found = TableText("err", key);
    // The fallback keeps the box from being blank when the text table has no entry for the key.
    const std::string text = found.empty() ? std::string(fallback) : found;
    const std::string title = TableText("msg", "sys_title");
    const std::string ok = TableText("general", "ok");
    // Without a desktop there is no parent for the toolkit's box, so the system's own box carries
    // the message.
    if (desktop)
        new CMsgBox(desktop, text.c_str(), title.c_str(), ok.empty() ? "OK" : ok.c_str(), nullptr, nullptr);
    else
        SystemMessageBox(text.c_str(), title.empty() ? nullptr : title.c_str(), 0);
}

// The terrain set's folder name, which the map and the terrain loader take.
std::string TerrainSetFolder(int set) {
    const char* directory = nullptr;
    const char* name = nullptr;
    // Both an unknown set and one without a directory give an empty string, which Play takes as
    // "no terrain set" and stops.
    if (!QuorGetTerrainSetInfo(set, directory, name) || !directory)
        return {};
    return directory;
}

// What play hands to the game once the screen is gone.
struct TPlayRequest {
    // Held by value, since the request must outlive the screen, which is deleted before the map is
    // generated.
    std::uint8_t record[kRandomMapSettingsSize] = {};
    std::string terrainSet;
};

// Generates the map and creates the game. When the map cannot be made the
// setup comes back with a message.
void StartRandomGame(const TPlayRequest& request) {
    CGameSessionModules& modules = GetGameSessionModules();
    ShowLoadingScreen("game_random", true, nullptr);
    // Stays null unless all three steps succeed, so one test below covers every failure.
    tagMapHandle* map = nullptr;
    // The order matters: graphics are loaded first, then the definitions are reset, then the map
    // is generated. The graphics are freed again only if they had been loaded and a later step
    // failed.
    if (modules.LoadTerrainGraphics(request.terrainSet.c_str())) {
        if (modules.ResetDefinitions())
            map = modules.GenerateRandomMap(request.record, request.terrainSet.c_str());
        if (!map)
            modules.FreeTerrainGraphics();
    }
    if (!map) {
        // The loading screen goes first, then the settings kept by Play are dropped. The setup is
        // opened before the message so that the box is created after the screen it belongs over.
        // The new screen reads back the choices that the old one saved in its destructor.
        HideLoadingScreen();
        KeepRandomMapSettings(nullptr);
        if (CDesktop* desktop = GetScreenDesktop())
            OpenRandomMapSetupScreen(desktop);
        ShowError("rndmap", "The random map could not be made.");
        return;
    }
    // Clearing the whole field and copying at most its size less one leaves the name terminated
    // even when it is cut.
    std::memset(map->terrainSet, 0, sizeof map->terrainSet);
    std::memcpy(map->terrainSet, request.terrainSet.c_str(),
                std::min(request.terrainSet.size(), sizeof map->terrainSet - 1));
    GetGameSessionState().terrainSet = request.terrainSet;
    // The loading screen stays up until the game has been created from the map.
    CreateGame(map, nullptr, nullptr);
    HideLoadingScreen();
}

} // namespace

// ---- Settings ----

void LoadRandomSetupSettings(CHashIni* ini, int terrainSets, TRandomSetupSettings& s) {
    // Every value is forced into the range of its list, as the ini can hold any number: a POPLIMIT
    // of 7 becomes 3 and -1 becomes 0.
    s.populationLimit = Clamp(ReadKey(ini, "POPLIMIT", 0), 0, 3);
    s.resources = Clamp(ReadKey(ini, "RES", 0), 0, 2);
    s.difficulty = Clamp(ReadKey(ini, "DIFFLVL", 0), 0, 2);
    s.victory = Clamp(ReadKey(ini, "VICTCOND", 0), 0, 3);
    // Only the standard game type is kept between runs.
    s.gameType = 0;
    // The count that was saved comes back whole, never below the minimum.
    s.players = Clamp(ReadKey(ini, "NUMPL", 2), kRandomSetupMinPlayers, kRandomSetupSlots);
    // The two smallest sizes cannot be chosen on this screen, so a missing key or a saved 0 or 1
    // becomes index 2.
    s.mapSizeIndex = std::max(Clamp(ReadKey(ini, "MAPSIZE", 0), 0, kRandomMapSizeCount - 1), 2);
    s.mapType = Clamp(ReadKey(ini, "MAPTYPE", 0), 0, kRandomMapTypes - 1);
    // With no terrain sets the upper bound would be -1; the inner max keeps it at 0.
    s.terrain = Clamp(ReadKey(ini, "MAPTERR", 0), 0, std::max(terrainSets - 1, 0));
    s.mapResources = Clamp(ReadKey(ini, "MAPRES", 0), 0, 2);
    s.noTowns = Clamp(ReadKey(ini, "MAPGT", 0), 0, 1);
    s.noAnimals = Clamp(ReadKey(ini, "MAPANM", 0), 0, 1);
    s.noItems = Clamp(ReadKey(ini, "MAPMIT", 0), 0, 1);
    s.noCliffs = Clamp(ReadKey(ini, "MAPCLF", 0), 0, 1);
    s.noGateways = Clamp(ReadKey(ini, "MAPGWAYS", 0), 0, 1);
    const int value = ReadKey(ini, "VALUE", 0);
    // The floor is applied while the number is still signed. A saved -5 becomes 30 here, where a
    // cast made first would turn it into a huge limit.
    s.value = std::uint32_t(std::max(value, 30));
    // A limit of the chosen condition is one of its list's values.
    if (s.victory == kVictoryTime || s.victory == kVictoryScore) {
        // Going from value to index and back replaces a number that the list does not offer with
        // one that it does.
        const TLimitList list = MakeLimitList(s.victory, TLimitList{});
        s.value = LimitValue(list, LimitIndex(list, s.value));
    }
}

// Writes the same keys that LoadRandomSetupSettings reads, and GAMETYPE besides. A key renamed in
// one of the two must be renamed in the other.
void SaveRandomSetupSettings(CHashIni& ini, const TRandomSetupSettings& s) {
    ini.Set(kIniSection, "POPLIMIT", std::int32_t(s.populationLimit));
    ini.Set(kIniSection, "RES", std::int32_t(s.resources));
    ini.Set(kIniSection, "DIFFLVL", std::int32_t(s.difficulty));
    ini.Set(kIniSection, "VICTCOND", std::int32_t(s.victory));
    ini.Set(kIniSection, "GAMETYPE", std::int32_t(s.gameType));
    ini.Set(kIniSection, "NUMPL", std::int32_t(s.players));
    ini.Set(kIniSection, "MAPSIZE", std::int32_t(s.mapSizeIndex));
    ini.Set(kIniSection, "MAPTYPE", std::int32_t(s.mapType));
    ini.Set(kIniSection, "MAPTERR", std::int32_t(s.terrain));
    ini.Set(kIniSection, "MAPRES", std::int32_t(s.mapResources));
    ini.Set(kIniSection, "MAPGT", std::int32_t(s.noTowns));
    ini.Set(kIniSection, "MAPANM", std::int32_t(s.noAnimals));
    ini.Set(kIniSection, "MAPMIT", std::int32_t(s.noItems));
    ini.Set(kIniSection, "MAPCLF", std::int32_t(s.noCliffs));
    ini.Set(kIniSection, "MAPGWAYS", std::int32_t(s.noGateways));
    // The ini stores signed numbers. A limit above the signed maximum is capped, as it would
    // otherwise be written negative and come back as 30.
    ini.Set(kIniSection, "VALUE", std::int32_t(std::min<std::uint32_t>(s.value, 0x7FFFFFFF)));
}

// Smaller maps take fewer players and fewer map types. A size of 96 gives 6 slots, with types 1
// and 4 and game type 2 off; 128 keeps the default slot count and loses only type 1 and game type
// 2. Anything above 128 keeps the defaults of TMapSizeRules.
TMapSizeRules MapSizeRules(int mapSize) {
    TMapSizeRules rules;
    if (mapSize <= 64) {
        rules.slotCount = 4;
        rules.mapTypeDisabled[1] = rules.mapTypeDisabled[2] = rules.mapTypeDisabled[4] = true;
        rules.gameType2 = false;
    } else if (mapSize <= 96) {
        rules.slotCount = 6;
        rules.mapTypeDisabled[1] = rules.mapTypeDisabled[4] = true;
        rules.gameType2 = false;
    } else if (mapSize <= 128) {
        rules.mapTypeDisabled[1] = true;
        rules.gameType2 = false;
    }
    return rules;
}

// Only the time and score conditions have a limit list; the others give 0.
int LimitStep(int victory) {
    if (victory != kVictoryTime && victory != kVictoryScore)
        return 0;
    return int(MakeLimitList(victory, TLimitList{}).step);
}

int LimitItemsEnabled(int victory) {
    if (victory != kVictoryTime && victory != kVictoryScore)
        return 0;
    return MakeLimitList(victory, TLimitList{}).enabled;
}

// ---- The screen ----

RandomMapSetup::RandomMapSetup(CWindow* parent) : CSetupScreen(parent, kLook) {
    // Done first, so GetRandomMapSetup already finds this screen while its controls are being
    // made.
    g_screen = this;
    m_humanSwapsRecords = true;
    const TGameSessionState& session = GetGameSessionState();
    m_settings.fog = session.savedFogOfWar ? 1 : 0;
    // The session's value has the opposite sense to the box: a saved 0 shows as ticked. The
    // destructor and Play turn it back the same way.
    m_settings.explore = session.savedExploreMap == 0 ? 1 : 0;
    SetSlotText(m_playerName, GetGameConfig().userName);
    for (int i = 0; i < kSetupSlotCount; ++i) {
        TSetupSlot& slot = m_slots.slots[i];
        slot.colour = std::uint8_t(i);
        // Row 0 is the player's and takes the configured user name; the others start with a hero
        // name. The extra one is for the terminator.
        CopyText(slot.name, kNameChars + 1, i == 0 ? m_playerName : GetHeroName(0));
    }
    m_slots.humanSlot = 0;
    m_slots.minPlayers = kRandomSetupMinPlayers;
    // Every row is made; the map size decides how many can play.
    m_slots.slotCount = kSetupSlotCount;

    // The terrain sets the game has, found once.
    if (QuorGetTerrainSetCnt() == 0)
        QuorLoadTerrainSets();
    std::unique_ptr<CHashIni> ini;
    {
        TError error = nullptr;
        ini.reset(OpenIniFile(GetConfigFilePath().c_str(), &error));
    }
    LoadRandomSetupSettings(ini.get(), QuorGetTerrainSetCnt(), m_map);
    // m_mapSize is the actual size behind the index. The two must change together, because the
    // size rules look only at m_mapSize.
    m_mapSize = kRandomMapSizes[m_map.mapSizeIndex];
    m_slots.players = m_map.players;
    m_settings.gameType = std::uint8_t(m_map.gameType);
    m_settings.victory = std::uint8_t(m_map.victory);
    m_settings.limit = m_map.value;
    m_settings.difficulty = std::uint8_t(m_map.difficulty);
    m_settings.resources = std::uint8_t(m_map.resources);
    m_settings.populationIndex = std::uint8_t(m_map.populationLimit);
    m_limits = MakeLimitList(m_settings.victory, TLimitList{});

    // The shared controls and the map's lists must both exist before ApplyMapSizeRules refreshes
    // the screen. It also narrows the slot count, which was set to the full number for making the
    // rows.
    BuildControls();
    CreateMapControls();
    m_helpButton = AddHelpButton(this, true) != nullptr;
    ApplyMapSizeRules();
    if (m_pDesktop)
        m_pDesktop->SetFocus(this);
    Invalidate(nullptr, TRUE);
}

RandomMapSetup::~RandomMapSetup() {
    {
        TError error = nullptr;
        const std::string path = GetConfigFilePath();
        // The file is opened afresh and only this screen's keys are set in it before it is saved.
        // If it cannot be opened, the choices are not stored.
        std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &error));
        if (ini) {
            SaveRandomSetupSettings(*ini, GetSettings());
            ini->SaveReplacing(path.c_str());
        }
    }
    TGameSessionState& session = GetGameSessionState();
    session.savedFogOfWar = m_settings.fog ? 1 : 0;
    session.savedExploreMap = m_settings.explore ? 0 : 1;
    // A name left empty does not wipe the configured one.
    if (m_playerName[0])
        CopyText(GetGameConfig().userName, kUserNameSize, m_playerName);
    if (GetHelpWindow())
        OnHelpButton();
    // Focus on this window or on a direct child is given up, so the desktop is not left pointing
    // at a window that is going away.
    if (m_pDesktop)
        if (CWindow* focus = m_pDesktop->GetFocus(); focus == this || (focus && focus->GetParent() == this))
            m_pDesktop->SetFocus(nullptr);
    // The test keeps a newer screen's pointer intact if one was opened before this one is
    // destroyed.
    if (g_screen == this)
        g_screen = nullptr;
}

// Starts from m_map and overwrites the fields that the player edits through m_settings and
// m_slots. Their copies in m_map date from loading and may be stale.
TRandomSetupSettings RandomMapSetup::GetSettings() const {
    TRandomSetupSettings s = m_map;
    s.populationLimit = m_settings.populationIndex;
    s.resources = m_settings.resources;
    s.difficulty = m_settings.difficulty;
    s.victory = m_settings.victory;
    s.gameType = m_settings.gameType;
    s.players = m_slots.players;
    s.value = m_settings.limit;
    return s;
}

void RandomMapSetup::CreateMapControls() {
    // Keys are the prefix and the entry's index, all in the screen's text section: "m_size_" with
    // 2 gives "m_size_2".
    auto fill = [](CDropDownCtl* list, const char* prefix, int count) {
        for (int i = 0; i < count; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "%s%d", prefix, i);
            list->SetEntryFromStrings(i, kTexts, key, true);
        }
    };
    TSetupPlace at = Line(1, 3);
    m_mapSizeList = AddList(at.x, at.y, kRmMapSizeId, kRandomMapSizeCount, "t_map_size", "MAP_SIZE");
    fill(m_mapSizeList, "m_size_", kRandomMapSizeCount);
    // Matches the lower bound of 2 that loading and OnSelection apply to the size index.
    m_mapSizeList->SetEntryEnabled(0, false);
    m_mapSizeList->SetEntryEnabled(1, false);
    at = Line(2, 0);
    m_mapTypeList = AddList(at.x, at.y, kRmMapTypeId, kRandomMapTypes, "t_map_type", "MAP_TYPE");
    fill(m_mapTypeList, "m_type_", kRandomMapTypes);
    const int sets = std::min(QuorGetTerrainSetCnt(), DD_MAX_ENTRIES);
    at = Line(2, 1);
    // The list gets at least one entry even when no terrain set was found; that entry then has no
    // text set here.
    m_terrainList = AddList(at.x, at.y, kRmTerrainId, std::max(sets, 1), "t_terrain", "TERRAIN");
    for (int i = 0; i < sets; ++i) {
        const char* directory = nullptr;
        const char* name = nullptr;
        QuorGetTerrainSetInfo(i, directory, name);
        m_terrainList->SetEntryText(i, name && *name ? name : directory ? directory : "", true);
    }
    at = Line(2, 2);
    m_mapResourcesList = AddList(at.x, at.y, kRmMapResourcesId, 3, "t_map_res", "MAP_RESOURCES");
    fill(m_mapResourcesList, "m_res_", 3);
    for (int i = 0; i < kFeatureCount; ++i) {
        const TSetupPlace box = CheckLine(i + 2);
        m_features[i] = AddCheckBox(box.x, box.y, kFeatures[i].id, kFeatures[i].caption, kFeatures[i].help);
    }
}

CDropDownCtl* RandomMapSetup::GetDropDown(DWORD id) const {
    switch (id) {
    case kRmPlayersId:
        return PlayersList();
    case kRmGameTypeId:
        return GameTypeList();
    case kRmVictoryId:
        return VictoryList();
    case kRmLimitId:
        return LimitListCtl();
    case kRmDifficultyId:
        return DifficultyList();
    case kRmResourcesId:
        return ResourcesList();
    case kRmPopulationId:
        return PopulationList();
    case kRmMapSizeId:
        return m_mapSizeList;
    case kRmMapTypeId:
        return m_mapTypeList;
    case kRmTerrainId:
        return m_terrainList;
    case kRmMapResourcesId:
        return m_mapResourcesList;
    default:
        return nullptr;
    }
}

CStateButton* RandomMapSetup::GetCheckBox(DWORD id) const {
    if (id == kRmFogId)
        return FogBox();
    if (id == kRmExploreId)
        return ExploreBox();
    for (int i = 0; i < kFeatureCount; ++i)
        if (kFeatures[i].id == id)
            return m_features[i];
    return nullptr;
}

CStateButton* RandomMapSetup::GetRowButton(DWORD id, int slot) const {
    switch (id) {
    case kRmColourId:
        return ColourButton(slot);
    case kRmTeamId:
        return TeamButton(slot);
    case kRmAiId:
        return AiButton(slot);
    default:
        return nullptr;
    }
}

// Call this after m_mapSize or a choice that depends on it has changed. A choice the size forbids
// falls back to 0: with type 4 selected, going to a size of 96 gives type 0.
void RandomMapSetup::ApplyMapSizeRules() {
    const TMapSizeRules rules = MapSizeRules(m_mapSize);
    if (rules.mapTypeDisabled[Clamp(m_map.mapType, 0, kRandomMapTypes - 1)])
        m_map.mapType = 0;
    if (!rules.gameType2 && m_settings.gameType == 2)
        m_settings.gameType = 0;
    m_slots.slotCount = rules.slotCount;
    // Takes an index one below the count, so 5 players pass 4. The new slot count is already in
    // place by then.
    m_slots.SetPlayersFromIndex(m_slots.players - 1);
    Refresh(false);
}

// Works the rules out again from m_mapSize, then disables the entries they forbid before selecting
// the current ones. Controls that do not exist are skipped.
void RandomMapSetup::PrepareLists() {
    const TMapSizeRules rules = MapSizeRules(m_mapSize);
    if (m_mapTypeList)
        for (int i = 0; i < kRandomMapTypes; ++i)
            m_mapTypeList->SetEntryEnabled(i, !rules.mapTypeDisabled[i]);
    if (CDropDownCtl* types = GameTypeList())
        types->SetEntryEnabled(2, rules.gameType2);
    ShowPlayersRange();
    if (m_mapSizeList)
        m_mapSizeList->Select(m_map.mapSizeIndex);
    if (m_mapTypeList)
        m_mapTypeList->Select(m_map.mapType);
    if (m_terrainList)
        m_terrainList->Select(m_map.terrain);
    if (m_mapResourcesList)
        m_mapResourcesList->Select(m_map.mapResources);
    // The flags say what is left out, so a set flag shows row 0 and a clear one row 1.
    for (int i = 0; i < kFeatureCount; ++i)
        if (m_features[i])
            m_features[i]->SetRow(m_map.*kFeatures[i].flag ? 0 : 1, TRUE);
}

// Returns true only for the five feature boxes, so the caller can tell when a command was not
// taken here.
bool RandomMapSetup::OnCommand(DWORD id, int) {
    for (const TFeature& feature : kFeatures)
        if (feature.id == id) {
            int& flag = m_map.*feature.flag;
            flag = flag ? 0 : 1;
            Refresh(false);
            return true;
        }
    return false;
}

// For the game type, limit and victory lists the index is not used: m_settings, and m_limits for a
// time or score condition, must already hold the new choice when this runs.
bool RandomMapSetup::OnSelection(DWORD id, int index, int) {
    switch (id) {
    case kRmGameTypeId:
    case kRmLimitId:
        ApplyMapSizeRules();
        return true;
    case kRmVictoryId:
        // A new time or score condition starts at one step.
        if (m_settings.victory == kVictoryTime || m_settings.victory == kVictoryScore)
            m_settings.limit = m_limits.step;
        ApplyMapSizeRules();
        return true;
    case kRmMapSizeId:
        m_map.mapSizeIndex = Clamp(index, 2, kRandomMapSizeCount - 1);
        // Must come before ApplyMapSizeRules, which would otherwise apply the rules of the
        // previous size.
        m_mapSize = kRandomMapSizes[m_map.mapSizeIndex];
        ApplyMapSizeRules();
        return true;
    case kRmMapResourcesId:
        m_map.mapResources = Clamp(index, 0, 2);
        return true;
    case kRmMapTypeId:
        m_map.mapType = Clamp(index, 0, kRandomMapTypes - 1);
        return true;
    case kRmTerrainId:
        m_map.terrain = Clamp(index, 0, std::max(QuorGetTerrainSetCnt() - 1, 0));
        return true;
    default:
        return false;
    }
}

void RandomMapSetup::Back() {
    // Copied to a local because no member may be touched after delete this. Deleting first also
    // saves the choices before the menu opens.
    CDesktop* desktop = m_pDesktop;
    Invalidate(nullptr, TRUE);
    delete this;
    if (desktop)
        OpenSingleMenuScreen(desktop);
}

void RandomMapSetup::Play() {
    // Stops a second start. The flag is set only after the terrain check, so a start refused there
    // can be tried again.
    if (m_playing)
        return;
    const int sets = QuorGetTerrainSetCnt();
    TPlayRequest request;
    request.terrainSet = TerrainSetFolder(Clamp(m_map.terrain, 0, std::max(sets - 1, 0)));
    if (request.terrainSet.empty()) {
        ShowError("rndnoterrain", "No terrain set is installed for a random map.");
        return;
    }
    m_playing = true;
    const int players = Clamp(m_slots.players, kRandomSetupMinPlayers, m_slots.slotCount);
    const int human = m_slots.humanSlot;
    const TSetupSettings& s = m_settings;

    // 1. The game's values.
    TPlayerSetupTable& table = GetPlayerSetupTable();
    TGameSessionState& session = GetGameSessionState();
    TStartSettings& start = GetStartSettings();
    // Slots count from 0 but players from 1: slot 0 is player 1.
    table.localPlayer = std::uint8_t(human + 1);
    table.playerCount = std::uint16_t(players);
    start.exploreMap = s.explore ? 0 : 1;
    start.fogOfWar = s.fog ? 1 : 0;
    // The destructor, which runs later in this method, writes the same two values from the same
    // settings, so they still agree afterwards.
    session.savedFogOfWar = std::uint32_t(start.fogOfWar);
    session.savedExploreMap = std::uint32_t(start.exploreMap);
    session.difficulty = s.difficulty;
    session.netOptions.byteOption = s.difficulty;
    session.settings.gameType = std::uint32_t(s.gameType);
    session.settings.gameSetup = std::uint32_t(s.resources);
    session.victory.kind = std::uint16_t(s.victory);
    // Zero unless time is the condition, so a score limit is not taken for minutes. The
    // generator's settings below get the limit unchanged.
    session.victory.timeLimitMinutes = s.victory == kVictoryTime ? s.limit : 0;
    session.campaign = 0;
    session.setupPopulationLimit = PopulationLimitOf(s.populationIndex);

    // 2. The players in slot order.
    BYTE races[kSetupSlotCount] = {};
    BYTE teams[kSetupSlotCount] = {};
    // Two index bases meet here: the player records start at 1, while the AI scripts, races and
    // teams start at 0. Slot 2 fills players[3] and aiScript[2].
    for (int k = 0; k < players; ++k) {
        const TSetupSlot& slot = m_slots.slots[k];
        tagPlayerSetup& record = table.players[k + 1];
        record.reserved = 0;
        // The player's own slot is a person's; the others are the computer's.
        record.slotKind = k == human ? 2 : slot.kind;
        record.controller = k == human ? kControllerPerson : kControllerComputer;
        record.inUse = 1;
        CopyText(record.name, sizeof record.name, k == human && m_playerName[0] ? m_playerName : slot.name);
        // Cleared for every slot, so the person's slot, or one whose script does not fit the
        // field, ends with an empty script and not with one from an earlier game.
        std::memset(table.aiScript[k], 0, kPlayerAiScriptSize);
        if (k != human && FitsPlayerAiScript(slot.aiScript))
            CopyText(table.aiScript[k], kPlayerAiScriptSize, slot.aiScript);
        record.colour = BYTE(slot.colour + 1);
        record.civilisation = slot.civilisation;
        record.playerNumber = BYTE(k + 1);
        record.team = slot.team;
        races[k] = slot.civilisation;
        teams[k] = slot.team;
    }
    // 3. Records left from an earlier setup take no part, the last one too.
    for (int n = players + 1; n <= kMaxPlayers; ++n) {
        table.players[n].inUse = 0;
        std::memset(table.aiScript[n - 1], 0, kPlayerAiScriptSize);
    }

    // 5 and 6. The generator's settings; the seed comes from the interface's
    // own generator, never the game's.
    const DWORD seed = DWORD(GetLocalRandom(1, kSeedRange));
    const BYTE on = 1;
    // The feature flags are negated here, since the generator is told what to include: noCliffs 0
    // passes 1.
    tagNewMapSettings* settings = CreateMapStruct(
        nullptr, WORD(m_mapSize), BYTE(players), BYTE(m_map.mapType), seed, 0, 0, on, on,
        BYTE(!m_map.noCliffs), BYTE(!m_map.noAnimals), 0, on, BYTE(m_map.mapResources), BYTE(!m_map.noItems),
        BYTE(!m_map.noTowns), BYTE(s.resources), BYTE(s.difficulty), BYTE(s.gameType), WORD(s.victory),
        s.limit, BYTE(s.populationIndex), races, teams, nullptr, BYTE(!m_map.noGateways));
    // A random civilisation is drawn with the map; the table gets the same.
    for (int k = 0; k < players; ++k)
        table.players[k + 1].civilisation = settings->race[k];
    // The record in the request is a copy of its own, so the settings can be deleted before the
    // map is generated.
    StoreNewMapSettings(*settings, request.record);
    DeleteMapStruct(settings);
    KeepRandomMapSettings(request.record);

    // 7. The screen goes before the long load, which replaces what is on
    // the desktop.
    Invalidate(nullptr, TRUE);
    // From here on only the local request is used. The destructor also saves the choices and
    // clears g_screen, which StartRandomGame relies on if it has to open the setup again.
    delete this;
    StartRandomGame(request);
}

RandomMapSetup* GetRandomMapSetup() {
    return g_screen;
}

// Callers must not delete the returned window or hold on to it: the screen deletes itself in Back
// and Play. A null desktop gives null.
CWindow* OpenRandomMapSetupScreen(CDesktop* desktop) {
    if (!desktop)
        return nullptr;
    return new RandomMapSetup(desktop);
}

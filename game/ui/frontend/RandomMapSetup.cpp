#include "game/ui/frontend/RandomMapSetup.h"

#include "compat/VirtualKeys.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/objects/core/LocalRandom.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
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
const char kFolder[] = "IMAGES\\screens\\S_SingleRnd\\";
const char kCommon[] = "IMAGES\\screens\\common\\";
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kBarSize = 13;
constexpr int kAiSize = 20;
constexpr int kArrowSize = 27;
constexpr int kCheckSize = 31;
constexpr int kButtonWidth = 210;
constexpr int kButtonHeight = 27;
constexpr int kCaptionWidth = 112;
constexpr int kListWidth = 150;
constexpr int kLineTop = 322;
constexpr int kLineStep = 36;
constexpr int kColumnX[2] = {48, 318};
constexpr int kCheckX = 590;
constexpr int kCheckTop = 316;
constexpr DWORD kDisabledText = 0x808080;
constexpr int kSeedRange = 9999999;

RandomMapSetup* g_screen = nullptr;

int Clamp(int value, int low, int high) {
    return std::min(std::max(value, low), high);
}

int ReadKey(CHashIni* ini, const char* key, int fallback) {
    std::int32_t value = fallback;
    if (ini && ini->Get(kIniSection, key, value) == ERR_NOTFOUND)
        value = fallback;
    return int(value);
}

void CopyText(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

// The caption text of a key of the screen's section, or `fallback`.
std::string Text(const char* key, const char* fallback = "") {
    const char* text = GetString(kTexts, key, 0);
    return text && *text ? text : fallback;
}

// A message box over the desktop with the text of section "err".
void ShowError(const char* key, const char* fallback) {
    CDesktop* desktop = GetScreenDesktop();
    const char* text = GetString("err", key, 0);
    const char* title = GetString("msg", "sys_title", 0);
    const char* ok = GetString("general", "ok", 0);
    if (desktop)
        new CMsgBox(desktop, text && *text ? text : fallback, title ? title : "", ok && *ok ? ok : "OK",
                    nullptr, nullptr);
    else
        SystemMessageBox(text && *text ? text : fallback, nullptr, 0);
}

// The terrain set's folder name, which the map and the terrain loader take.
std::string TerrainSetFolder(int set) {
    const char* directory = nullptr;
    const char* name = nullptr;
    if (!QuorGetTerrainSetInfo(set, directory, name) || !directory)
        return {};
    return directory;
}

// What play hands to the game once the screen is gone.
struct TPlayRequest {
    std::uint8_t record[kRandomMapSettingsSize] = {};
    std::string terrainSet;
};

// Generates the map and creates the game. When the map cannot be made the
// setup comes back with a message.
void StartRandomGame(const TPlayRequest& request) {
    CGameSessionModules& modules = GetGameSessionModules();
    ShowLoadingScreen("game_random", true, nullptr);
    tagMapHandle* map = nullptr;
    if (modules.LoadTerrainGraphics(request.terrainSet.c_str())) {
        if (modules.ResetDefinitions())
            map = modules.GenerateRandomMap(request.record, request.terrainSet.c_str());
        if (!map)
            modules.FreeTerrainGraphics();
    }
    if (!map) {
        HideLoadingScreen();
        KeepRandomMapSettings(nullptr);
        if (CDesktop* desktop = GetScreenDesktop())
            OpenRandomMapSetupScreen(desktop);
        ShowError("rndmap", "The random map could not be made.");
        return;
    }
    std::memset(map->terrainSet, 0, sizeof map->terrainSet);
    std::memcpy(map->terrainSet, request.terrainSet.c_str(),
                std::min(request.terrainSet.size(), sizeof map->terrainSet - 1));
    GetGameSessionState().terrainSet = request.terrainSet;
    CreateGame(map, nullptr, nullptr);
    HideLoadingScreen();
}

} // namespace

// ---- Settings ----

void LoadRandomSetupSettings(CHashIni* ini, int terrainSets, TRandomSetupSettings& s) {
    s.populationLimit = Clamp(ReadKey(ini, "POPLIMIT", 0), 0, 3);
    s.resources = Clamp(ReadKey(ini, "RES", 0), 0, 2);
    s.difficulty = Clamp(ReadKey(ini, "DIFFLVL", 0), 0, 2);
    s.victory = Clamp(ReadKey(ini, "VICTCOND", 0), 0, 3);
    // Only the standard game type is kept between runs.
    s.gameType = 0;
    // The count that was saved comes back whole, never below the minimum.
    s.players = Clamp(ReadKey(ini, "NUMPL", 2), kRandomSetupMinPlayers, kRandomSetupSlots);
    s.mapSizeIndex = std::max(Clamp(ReadKey(ini, "MAPSIZE", 0), 0, kRandomMapSizeCount - 1), 2);
    s.mapType = Clamp(ReadKey(ini, "MAPTYPE", 0), 0, kRandomMapTypes - 1);
    s.terrain = Clamp(ReadKey(ini, "MAPTERR", 0), 0, std::max(terrainSets - 1, 0));
    s.mapResources = Clamp(ReadKey(ini, "MAPRES", 0), 0, 2);
    s.noTowns = Clamp(ReadKey(ini, "MAPGT", 0), 0, 1);
    s.noAnimals = Clamp(ReadKey(ini, "MAPANM", 0), 0, 1);
    s.noItems = Clamp(ReadKey(ini, "MAPMIT", 0), 0, 1);
    s.noCliffs = Clamp(ReadKey(ini, "MAPCLF", 0), 0, 1);
    s.noGateways = Clamp(ReadKey(ini, "MAPGWAYS", 0), 0, 1);
    const int value = ReadKey(ini, "VALUE", 0);
    s.value = std::uint32_t(std::max(value, 30));
    // A limit of the chosen condition is one of its list's values.
    if (const int step = LimitStep(s.victory))
        s.value =
            std::uint32_t(Clamp(int(s.value / std::uint32_t(step)), 1, LimitItemsEnabled(s.victory)) * step);
}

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
    ini.Set(kIniSection, "VALUE", std::int32_t(std::min<std::uint32_t>(s.value, 0x7FFFFFFF)));
}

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

int LimitStep(int victory) {
    return victory == 2 ? 30 : victory == 3 ? 200 : 0;
}

int LimitItemsEnabled(int victory) {
    return victory == 2 ? 6 : victory == 3 ? kLimitItems : 0;
}

// ---- The screen ----

RandomMapSetup::RandomMapSetup(CWindow* parent)
    : CWindow(parent, nullptr, WS_VISIBLE), m_slots(new tagRandomSlot[kRandomSetupSlots]) {
    g_screen = this;
    const TGameSessionState& session = GetGameSessionState();
    m_fog = session.savedFogOfWar ? 1 : 0;
    m_explore = session.savedExploreMap == 0 ? 1 : 0;
    CopyText(m_playerName, sizeof m_playerName, GetGameConfig().userName);
    for (int i = 0; i < kRandomSetupSlots; ++i) {
        tagRandomSlot& slot = m_slots[i];
        slot.colour = BYTE(i);
        CopyText(slot.name, kRandomSlotNameChars + 1, i == 0 ? m_playerName : GetHeroName(0));
    }

    // The terrain sets the game has, found once.
    if (QuorGetTerrainSetCnt() == 0)
        QuorLoadTerrainSets();
    std::unique_ptr<CHashIni> ini;
    {
        TError error = nullptr;
        ini.reset(OpenIniFile(GetConfigFilePath().c_str(), &error));
    }
    LoadRandomSetupSettings(ini.get(), QuorGetTerrainSetCnt(), m_settings);
    m_mapSize = kRandomMapSizes[m_settings.mapSizeIndex];

    m_background = GetImage((std::string(kFolder) + "back.bmp").c_str(), nullptr);
    m_rowBack = GetImage((std::string(kFolder) + "row back.bmp").c_str(), nullptr);
    m_frame = GetImage((std::string(kFolder) + "frame.bmp").c_str(), nullptr);
    m_buttons = LoadButtonSheet((std::string(kFolder) + "btn.bmp").c_str(), kButtonWidth, kButtonHeight);
    m_ai = CreateSpriteSheet(nullptr, (std::string(kCommon) + "ai.bmp").c_str(), kAiSize, kAiSize, 2, 1,
                             SHEET_NO_KEY, false);
    m_left = LoadButtonSheet((std::string(kCommon) + "btn left.bmp").c_str(), kArrowSize, kArrowSize);
    m_right = LoadButtonSheet((std::string(kCommon) + "btn right.bmp").c_str(), kArrowSize, kArrowSize);
    m_colours = CreateSpriteSheet(nullptr, (std::string(kCommon) + "color bars.bmp").c_str(), kBarSize,
                                  kBarSize, 8, 1, SHEET_NO_KEY, false);
    m_teams = CreateSpriteSheet(nullptr, (std::string(kCommon) + "teams.bmp").c_str(), kBarSize, kBarSize, 5,
                                1, SHEET_NO_KEY, false);
    m_check = CreateSpriteSheet(nullptr, (std::string(kCommon) + "chk.bmp").c_str(), kCheckSize, kCheckSize,
                                1, 2, SHEET_NO_KEY, false);
    CentreOnScreen(*this, m_background, kScreenWidth, kScreenHeight);

    CreateRows();
    CreateSettings();
    if (m_settings.victory == 2 || m_settings.victory == 3)
        BuildLimitList();
    m_helpButton = AddHelpButton(this, true) != nullptr;
    ApplyMapSizeRules();
    if (CDesktop* desktop = GetDesktop())
        desktop->SetFocus(this);
    Invalidate(nullptr, TRUE);
}

RandomMapSetup::~RandomMapSetup() {
    {
        TError error = nullptr;
        const std::string path = GetConfigFilePath();
        std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &error));
        if (ini) {
            SaveRandomSetupSettings(*ini, m_settings);
            ini->Save(path.c_str());
        }
    }
    TGameSessionState& session = GetGameSessionState();
    session.savedFogOfWar = m_fog ? 1 : 0;
    session.savedExploreMap = m_explore ? 0 : 1;
    if (m_playerName[0])
        CopyText(GetGameConfig().userName, kUserNameSize, m_playerName);
    if (GetHelpWindow())
        OnHelpButton();
    if (m_helpButton)
        RemoveHelpButton(this);
    if (CDesktop* desktop = GetDesktop())
        if (CWindow* focus = desktop->GetFocus(); focus == this || (focus && focus->GetParent() == this))
            desktop->SetFocus(nullptr);
    // The controls point into the slots and draw from the sheets.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete[] m_slots;
    delete m_background;
    delete m_rowBack;
    delete m_frame;
    for (tagSpriteSheet* sheet : {m_buttons, m_ai, m_left, m_right, m_colours, m_teams, m_check})
        FreeSpriteSheet(sheet, true);
    if (g_screen == this)
        g_screen = nullptr;
}

TRect RandomMapSetup::RowRect(int slot, int x, int y, int width, int height) const {
    return RectAt(m_rect, x, 31 + 35 * slot + y, width, height);
}

void RandomMapSetup::CreateRows() {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const TColorRGB colour = ui.GetDefaultTextColour();
    for (int i = 0; i < kRandomSetupSlots; ++i) {
        TRow& row = m_rows[i];
        // The screen paints the colour, the script mark and the team; the
        // buttons take the clicks.
        TRect r = RowRect(i, 73, 0, kBarSize, kBarSize);
        row.colour = new CStateButton(this, &r, nullptr, kRmColourId, "N",
                                      WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, DWORD(i));
        row.colour->SetHelpKey("RM_PLAYER_COLOR");
        r = RowRect(i, 96, -2, 160, 17);
        row.name = new CEditBox(this, ui.GetInterfaceFont(), &r, m_slots[i].name, kRandomSlotNameChars,
                                WS_VISIBLE | WS_TRANSPARENT | EBS_NOTIFY, kRmNameId);
        row.name->SetColors(kNone, colour);
        row.name->SetHelpKey("RM_PLAYER_NAME");
        r = RowRect(i, 266, -4, kAiSize, kAiSize);
        row.ai = new CStateButton(this, &r, nullptr, kRmAiId, "N", WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT,
                                  DWORD(i));
        row.ai->SetHelpKey("RM_PLAYER_AI");
        r = RowRect(i, 300, -7, 190, kArrowSize);
        row.civilisation =
            new CDropDownCtl(this, &r, m_left, "NS", m_right, "NS", 4, ui.GetInterfaceFont(), colour, colour,
                             colour, colour, CAPTION_CENTRE, kRmCivilisationId, WS_VISIBLE | WS_TRANSPARENT);
        row.civilisation->SetHelpKey("RM_PLAYER_CIVILIVIZATION");
        for (int c = 0; c < 4; ++c) {
            char key[32];
            std::snprintf(key, sizeof key, "race_%d", c);
            row.civilisation->SetEntryFromStrings(c, kTexts, key, true);
        }
        r = RowRect(i, 505, 0, kBarSize, kBarSize);
        row.team = new CStateButton(this, &r, nullptr, kRmTeamId, "N",
                                    WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, DWORD(i));
        row.team->SetHelpKey("RM_PLAYER_TEAM");
    }
}

const char* RandomMapSetup::KeepText(const std::string& text) {
    // The captions show the text they are given where it stands.
    m_texts.push_back(text);
    return m_texts.back().c_str();
}

CDropDownCtl* RandomMapSetup::AddList(DWORD id, int column, int line, const char* caption, const char* help,
                                      int items) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const TColorRGB colour = ui.GetDefaultTextColour();
    const int x = kColumnX[column];
    const int y = kLineTop + kLineStep * line;
    const TRect captionRect = RectAt(m_rect, x, y + 6, kCaptionWidth, 15);
    auto* label = new CCaptionCtl(this, &captionRect, 0, 0x103);
    label->SetFont(ui.GetInterfaceFont(), FALSE);
    label->SetText(KeepText(Text(caption)), FALSE);
    if (id == kRmPlayersId)
        m_playersCaption = label;
    if (id == kRmLimitId)
        m_limitCaption = label;
    const TRect r = RectAt(m_rect, x + kCaptionWidth, y, kListWidth, kArrowSize);
    auto* list =
        new CDropDownCtl(this, &r, m_left, "NS", m_right, "NS", std::max(items, 1), ui.GetInterfaceFont(),
                         colour, colour, colour, colour, CAPTION_CENTRE, id, WS_VISIBLE | WS_TRANSPARENT);
    list->SetHelpKey(help);
    m_lists[m_listCount] = list;
    m_listIds[m_listCount++] = id;
    return list;
}

CStateButton* RandomMapSetup::AddCheck(DWORD id, int line, const char* caption, const char* help) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const TRect r = RectAt(m_rect, kCheckX, kCheckTop + kCheckSize * line, kCheckSize, kCheckSize);
    auto* check = new CStateButton(this, &r, m_check, id, "N", WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, 0);
    check->SetHelpKey(help);
    const TRect captionRect =
        RectAt(m_rect, kCheckX + kCheckSize + 4, kCheckTop + kCheckSize * line + 8, 140, 15);
    auto* label = new CCaptionCtl(this, &captionRect, 0, 0x103);
    label->SetFont(ui.GetInterfaceFont(), FALSE);
    label->SetText(KeepText(Text(caption)), FALSE);
    m_checks[m_checkCount] = check;
    m_checkIds[m_checkCount++] = id;
    return check;
}

void RandomMapSetup::CreateSettings() {
    auto fill = [](CDropDownCtl* list, const char* prefix, int count) {
        for (int i = 0; i < count; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "%s%d", prefix, i);
            list->SetEntryFromStrings(i, kTexts, key, true);
        }
    };
    CDropDownCtl* list =
        AddList(kRmPlayersId, 0, 0, "t_num_players", "RM_NUMBER_OF_PLAYERS", kRandomSetupSlots);
    for (int i = 0; i < kRandomSetupSlots; ++i)
        list->SetEntryText(i, std::to_string(i + 1).c_str(), true);
    fill(AddList(kRmGameTypeId, 0, 1, "t_game_type", "RM_GAME_TYPE", 3), "g_type_", 3);
    fill(AddList(kRmVictoryId, 0, 2, "t_vict_cond", "RM_VICTORY_CONDITION", 4), "vcond_", 4);
    AddList(kRmLimitId, 0, 3, "t_time_lim", "RM_VALUE", kLimitItems);
    fill(AddList(kRmDifficultyId, 0, 4, "t_diff_lvl", "RM_DIFFICULTY_LEVEL", 3), "difflvl_", 3);
    fill(AddList(kRmResourcesId, 0, 5, "t_st_res", "RM_STARTING_RESOURCES", 3), "resurcs_", 3);
    list = AddList(kRmPopulationId, 1, 0, "t_poplimit", "RM_POP_LIMIT", 4);
    for (int i = 0; i < 4; ++i)
        list->SetEntryText(i, std::to_string((i + 1) * 50).c_str(), true);
    list = AddList(kRmMapSizeId, 1, 1, "t_map_size", "RM_MAP_SIZE", kRandomMapSizeCount);
    fill(list, "m_size_", kRandomMapSizeCount);
    list->SetEntryEnabled(0, false);
    list->SetEntryEnabled(1, false);
    fill(AddList(kRmMapTypeId, 1, 2, "t_map_type", "RM_MAP_TYPE", kRandomMapTypes), "m_type_",
         kRandomMapTypes);
    const int sets = std::min(QuorGetTerrainSetCnt(), DD_MAX_ENTRIES);
    list = AddList(kRmTerrainId, 1, 3, "t_terrain", "RM_TERRAIN", sets);
    for (int i = 0; i < sets; ++i) {
        const char* directory = nullptr;
        const char* name = nullptr;
        QuorGetTerrainSetInfo(i, directory, name);
        list->SetEntryText(i, name && *name ? name : directory ? directory : "", true);
    }
    fill(AddList(kRmMapResourcesId, 1, 4, "t_map_res", "RM_MAP_RESOURCES", 3), "m_res_", 3);

    AddCheck(kRmFogId, 0, "t_fog", "RM_NO_FOG");
    AddCheck(kRmExploreId, 1, "t_expolre", "RM_EXPLORE");
    AddCheck(kRmTownsId, 2, "t_gslocations", "RM_GUARDED_TOWN");
    AddCheck(kRmAnimalsId, 3, "t_animals", "RM_AMNIMALS");
    AddCheck(kRmGatewaysId, 4, "t_gateways", "RM_GATEWAYS");
    AddCheck(kRmItemsId, 5, "t_mitems", "RM_MAGIC_ITEMS");
    AddCheck(kRmCliffsId, 6, "t_cliffs", "RM_CLIFFS");

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const TColorRGB colour = ui.GetDefaultTextColour();
    const DWORD ids[2] = {kRmBackId, kRmPlayId};
    const char* keys[2] = {"back", "play"};
    const char* helps[2] = {"RM_BACK", "RM_PLAY"};
    const int lefts[2] = {330, 550};
    CTextButton* buttons[2] = {};
    for (int i = 0; i < 2; ++i) {
        const TRect r = RectAt(m_rect, lefts[i], 550, kButtonWidth, kButtonHeight);
        buttons[i] =
            new CTextButton(this, &r, m_buttons, "NS", kTexts, keys[i], ui.GetInterfaceFont(), CAPTION_CENTRE,
                            colour, kNone, kNone, kNone, ids[i], 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
        buttons[i]->SetHelpKey(helps[i]);
    }
    m_back = buttons[0];
    m_play = buttons[1];
}

CDropDownCtl* RandomMapSetup::GetDropDown(DWORD id) const {
    for (int i = 0; i < m_listCount; ++i)
        if (m_listIds[i] == id)
            return m_lists[i];
    return nullptr;
}

CStateButton* RandomMapSetup::GetCheckBox(DWORD id) const {
    for (int i = 0; i < m_checkCount; ++i)
        if (m_checkIds[i] == id)
            return m_checks[i];
    return nullptr;
}

CStateButton* RandomMapSetup::GetRowButton(DWORD id, int slot) const {
    if (slot < 0 || slot >= kRandomSetupSlots)
        return nullptr;
    const TRow& row = m_rows[slot];
    return id == kRmColourId ? row.colour : id == kRmTeamId ? row.team : id == kRmAiId ? row.ai : nullptr;
}

void RandomMapSetup::BuildLimitList() {
    CDropDownCtl* list = GetDropDown(kRmLimitId);
    const int step = LimitStep(m_settings.victory);
    if (!list || !step)
        return;
    const int enabled = LimitItemsEnabled(m_settings.victory);
    for (int i = 0; i < kLimitItems; ++i)
        list->SetEntryText(i, std::to_string(step * (i + 1)).c_str(), i < enabled);
}

void RandomMapSetup::ApplyMapSizeRules() {
    const TMapSizeRules rules = MapSizeRules(m_mapSize);
    CDropDownCtl* types = GetDropDown(kRmMapTypeId);
    for (int i = 0; i < kRandomMapTypes; ++i)
        types->SetEntryEnabled(i, !rules.mapTypeDisabled[i]);
    if (rules.mapTypeDisabled[m_settings.mapType])
        m_settings.mapType = 0;
    GetDropDown(kRmGameTypeId)->SetEntryEnabled(2, rules.gameType2);
    if (!rules.gameType2 && m_settings.gameType == 2)
        m_settings.gameType = 0;
    m_slotCount = rules.slotCount;
    m_settings.players = Clamp(m_settings.players, kRandomSetupMinPlayers, m_slotCount);
    CDropDownCtl* players = GetDropDown(kRmPlayersId);
    for (int i = 0; i < kRandomSetupSlots; ++i)
        players->SetEntryEnabled(i, i + 1 >= kRandomSetupMinPlayers && i + 1 <= m_slotCount);
    if (m_playersCaption) {
        char caption[300];
        std::snprintf(caption, sizeof caption, "%s (%d - %d)", Text("t_num_players").c_str(),
                      kRandomSetupMinPlayers, m_slotCount);
        m_playersText = caption;
        m_playersCaption->SetText(m_playersText.c_str(), TRUE);
    }
    players->Select(m_settings.players - 1);
    GetDropDown(kRmMapSizeId)->Select(m_settings.mapSizeIndex);
    types->Select(m_settings.mapType);
    GetDropDown(kRmTerrainId)->Select(m_settings.terrain);
    GetDropDown(kRmMapResourcesId)->Select(m_settings.mapResources);
    GetDropDown(kRmVictoryId)->Select(m_settings.victory);
    Refresh();
    Invalidate(nullptr, TRUE);
}

void RandomMapSetup::SetChecked(DWORD id, bool on) {
    if (CStateButton* check = GetCheckBox(id))
        check->SetRow(on ? 1 : 0, TRUE);
}

void RandomMapSetup::Refresh() {
    // The human's slot stays among the players.
    if (m_human + 1 > m_settings.players) {
        const int last = m_settings.players - 1;
        const int old = m_human;
        std::swap(m_slots[old], m_slots[last]);
        m_human = last;
        ShowName(old);
        ShowName(last);
    }
    for (int i = 0; i < kRandomSetupSlots; ++i) {
        TRow& row = m_rows[i];
        const bool active = i < m_settings.players;
        row.civilisation->Select(m_slots[i].civilisation);
        for (CWindow* control : {static_cast<CWindow*>(row.colour), static_cast<CWindow*>(row.name),
                                 static_cast<CWindow*>(row.ai), static_cast<CWindow*>(row.civilisation),
                                 static_cast<CWindow*>(row.team)})
            control->ModifyStyle(active ? WS_VISIBLE : 0, active ? 0 : WS_VISIBLE, TRUE);
        if (i == m_human)
            row.name->Enable(TRUE);
        else
            row.name->Disable(TRUE);
    }
    GetDropDown(kRmGameTypeId)->Select(m_settings.gameType);
    GetDropDown(kRmVictoryId)->Select(m_settings.victory);
    GetDropDown(kRmDifficultyId)->Select(m_settings.difficulty);
    GetDropDown(kRmResourcesId)->Select(m_settings.resources);
    GetDropDown(kRmPopulationId)->Select(m_settings.populationLimit);
    SetChecked(kRmFogId, m_fog != 0);
    SetChecked(kRmExploreId, m_explore != 0);
    SetChecked(kRmTownsId, !m_settings.noTowns);
    SetChecked(kRmAnimalsId, !m_settings.noAnimals);
    SetChecked(kRmGatewaysId, !m_settings.noGateways);
    SetChecked(kRmItemsId, !m_settings.noItems);
    SetChecked(kRmCliffsId, !m_settings.noCliffs);
    CDropDownCtl* limit = GetDropDown(kRmLimitId);
    const int step = LimitStep(m_settings.victory);
    const bool shown = step != 0;
    limit->ModifyStyle(shown ? WS_VISIBLE : 0, shown ? 0 : WS_VISIBLE, TRUE);
    m_limitCaption->ModifyStyle(shown ? WS_VISIBLE : 0, shown ? 0 : WS_VISIBLE, TRUE);
    if (shown) {
        limit->Select(std::max(int(m_settings.value / std::uint32_t(step)) - 1, 0));
        m_limitText = Text(m_settings.victory == 2 ? "t_time_lim" : "t_score_lim");
        m_limitCaption->SetText(m_limitText.c_str(), TRUE);
    }
    Invalidate(nullptr, TRUE);
}

void RandomMapSetup::ShowName(int slot) {
    // The field edits the slot's buffer in place; it shows what was swapped
    // into it.
    m_rows[slot].name->SetText(m_slots[slot].name);
}

int RandomMapSetup::SlotOfName(const void* text) const {
    for (int i = 0; i < kRandomSetupSlots; ++i)
        if (text == m_slots[i].name)
            return i;
    return -1;
}

void RandomMapSetup::OnCommand(DWORD id, DWORD slotValue) {
    const int slot = int(slotValue);
    switch (id) {
    case kRmColourId:
        if (slot >= 0 && slot < kRandomSetupSlots) {
            const BYTE old = m_slots[slot].colour;
            const BYTE next = BYTE((old + 1) % 8);
            for (int i = 0; i < kRandomSetupSlots; ++i)
                if (i != slot && m_slots[i].colour == next)
                    m_slots[i].colour = old;
            m_slots[slot].colour = next;
        }
        break;
    case kRmTeamId:
        if (slot >= 0 && slot < kRandomSetupSlots)
            m_slots[slot].team = BYTE((m_slots[slot].team + 1) % 5);
        break;
    case kRmFogId:
        m_fog = !m_fog;
        break;
    case kRmExploreId:
        m_explore = !m_explore;
        break;
    case kRmTownsId:
        m_settings.noTowns = !m_settings.noTowns;
        break;
    case kRmAnimalsId:
        m_settings.noAnimals = !m_settings.noAnimals;
        break;
    case kRmGatewaysId:
        m_settings.noGateways = !m_settings.noGateways;
        break;
    case kRmItemsId:
        m_settings.noItems = !m_settings.noItems;
        break;
    case kRmCliffsId:
        m_settings.noCliffs = !m_settings.noCliffs;
        break;
    case kRmAiId:
        if (slot >= 0 && slot < kRandomSetupSlots) {
            m_aiSlot = slot;
            OpenChooseAiDialog(this, GetDesktop(), slot);
        }
        return;
    case kRmBackId:
        Back();
        return;
    case kRmPlayId:
        Play();
        return;
    case HELP_BUTTON_ID:
        OnHelpButton();
        return;
    default:
        return;
    }
    Refresh();
}

void RandomMapSetup::OnStepped(DWORD id, int index) {
    switch (id) {
    case kRmCivilisationId:
        for (int i = 0; i < kRandomSetupSlots; ++i)
            if (m_rows[i].civilisation->GetCurrent() != m_slots[i].civilisation)
                m_slots[i].civilisation = BYTE(Clamp(m_rows[i].civilisation->GetCurrent(), 0, 3));
        return;
    case kRmPlayersId:
        m_settings.players = Clamp(index + 1, kRandomSetupMinPlayers, m_slotCount);
        Refresh();
        return;
    case kRmGameTypeId:
        m_settings.gameType = Clamp(index, 0, 2);
        break;
    case kRmVictoryId:
        m_settings.victory = Clamp(index, 0, 3);
        if (const int step = LimitStep(m_settings.victory)) {
            m_settings.value = std::uint32_t(step);
            BuildLimitList();
        }
        break;
    case kRmDifficultyId:
        m_settings.difficulty = Clamp(index, 0, 2);
        return;
    case kRmResourcesId:
        m_settings.resources = Clamp(index, 0, 2);
        return;
    case kRmLimitId:
        if (const int step = LimitStep(m_settings.victory))
            m_settings.value = std::uint32_t((Clamp(index, 0, kLimitItems - 1) + 1) * step);
        break;
    case kRmPopulationId:
        m_settings.populationLimit = Clamp(index, 0, 3);
        return;
    case kRmMapSizeId:
        m_settings.mapSizeIndex = Clamp(index, 2, kRandomMapSizeCount - 1);
        m_mapSize = kRandomMapSizes[m_settings.mapSizeIndex];
        break;
    case kRmMapResourcesId:
        m_settings.mapResources = Clamp(index, 0, 2);
        return;
    case kRmMapTypeId:
        m_settings.mapType = Clamp(index, 0, kRandomMapTypes - 1);
        return;
    case kRmTerrainId:
        m_settings.terrain = Clamp(index, 0, std::max(QuorGetTerrainSetCnt() - 1, 0));
        return;
    default:
        return;
    }
    ApplyMapSizeRules();
}

void RandomMapSetup::OnDoubleClick(const TPoint& point) {
    for (int i = 0; i < m_settings.players; ++i) {
        if (i == m_human || !PtInRect(m_rows[i].name->Rect(), point.x, point.y))
            continue;
        const int old = m_human;
        std::swap(m_slots[i], m_slots[old]);
        m_human = i;
        ShowName(old);
        ShowName(i);
        Refresh();
        return;
    }
}

void RandomMapSetup::ChooseAi(int slot, const char* path) {
    if (slot < 0 || slot >= kRandomSetupSlots)
        return;
    // The dialog refuses what does not fit the setup table.
    if (path && FitsPlayerAiScript(path))
        CopyText(m_slots[slot].aiScript, sizeof m_slots[slot].aiScript, path);
    m_aiSlot = -1;
    Refresh();
}

void RandomMapSetup::Back() {
    CDesktop* desktop = GetDesktop();
    Invalidate(nullptr, TRUE);
    delete this;
    if (desktop)
        OpenSingleMenuScreen(desktop);
}

void RandomMapSetup::Play() {
    if (m_playing)
        return;
    const int sets = QuorGetTerrainSetCnt();
    TPlayRequest request;
    request.terrainSet = TerrainSetFolder(Clamp(m_settings.terrain, 0, std::max(sets - 1, 0)));
    if (request.terrainSet.empty()) {
        ShowError("rndnoterrain", "No terrain set is installed for a random map.");
        return;
    }
    m_playing = true;
    const int players = Clamp(m_settings.players, kRandomSetupMinPlayers, m_slotCount);

    // 1. The game's values.
    TPlayerSetupTable& table = GetPlayerSetupTable();
    TGameSessionState& session = GetGameSessionState();
    TStartSettings& start = GetStartSettings();
    table.localPlayer = std::uint8_t(m_human + 1);
    table.playerCount = std::uint16_t(players);
    start.exploreMap = m_explore ? 0 : 1;
    start.fogOfWar = m_fog ? 1 : 0;
    session.savedFogOfWar = std::uint32_t(start.fogOfWar);
    session.savedExploreMap = std::uint32_t(start.exploreMap);
    session.difficulty = std::uint8_t(m_settings.difficulty);
    session.netOptions.byteOption = std::uint8_t(m_settings.difficulty);
    session.settings.gameType = std::uint32_t(m_settings.gameType);
    session.victory.kind = std::uint16_t(m_settings.victory);
    session.victory.timeLimitMinutes = m_settings.victory == 2 ? m_settings.value : 0;
    session.campaign = 0;
    session.setupPopulationLimit = std::uint16_t((m_settings.populationLimit + 1) * 50);

    // 2. The players in slot order.
    BYTE races[kRandomSetupSlots] = {};
    BYTE teams[kRandomSetupSlots] = {};
    for (int k = 0; k < players; ++k) {
        const tagRandomSlot& slot = m_slots[k];
        tagPlayerSetup& record = table.players[k + 1];
        record.reserved = 0;
        // The player's own slot is a person's; the others are the computer's.
        record.slotKind = k == m_human ? 2 : slot.kind;
        record.controller = k == m_human ? kControllerPerson : kControllerComputer;
        record.inUse = 1;
        CopyText(record.name, sizeof record.name, k == m_human && m_playerName[0] ? m_playerName : slot.name);
        std::memset(table.aiScript[k], 0, kPlayerAiScriptSize);
        if (k != m_human && FitsPlayerAiScript(slot.aiScript))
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
    tagNewMapSettings* settings = CreateMapStruct(
        nullptr, WORD(m_mapSize), BYTE(players), BYTE(m_settings.mapType), seed, 0, 0, on, on,
        BYTE(!m_settings.noCliffs), BYTE(!m_settings.noAnimals), 0, on, BYTE(m_settings.mapResources),
        BYTE(!m_settings.noItems), BYTE(!m_settings.noTowns), BYTE(m_settings.resources),
        BYTE(m_settings.difficulty), BYTE(m_settings.gameType), WORD(m_settings.victory), m_settings.value,
        BYTE(m_settings.populationLimit), races, teams, nullptr, BYTE(!m_settings.noGateways));
    // A random civilisation is drawn with the map; the table gets the same.
    for (int k = 0; k < players; ++k)
        table.players[k + 1].civilisation = settings->race[k];
    StoreNewMapSettings(*settings, request.record);
    DeleteMapStruct(settings);
    KeepRandomMapSettings(request.record);

    // 7. The screen goes before the long load, which replaces what is on
    // the desktop.
    Invalidate(nullptr, TRUE);
    delete this;
    StartRandomGame(request);
}

void RandomMapSetup::Paint(CDC* dc, const TRect*) {
    if (m_background)
        DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    for (int i = 0; i < m_settings.players && i < kRandomSetupSlots; ++i) {
        if (m_rowBack)
            DrawPicture(dc, m_rowBack, m_rect.left + 62, m_rect.top + 20 + 35 * i);
        const TRow& row = m_rows[i];
        DrawSheetFrame(dc, m_colours, m_slots[i].colour, 0, row.colour->Rect().left, row.colour->Rect().top);
        DrawSheetFrame(dc, m_teams, m_slots[i].team, 0, row.team->Rect().left, row.team->Rect().top);
        DrawSheetFrame(dc, m_ai, m_slots[i].aiScript[0] ? 1 : 0, 0, row.ai->Rect().left, row.ai->Rect().top);
    }
}

void RandomMapSetup::OnKey(DWORD code, WORD high, WORD low) {
    if (code == WMSG_KEYUP && high == VK_ESCAPE) {
        Back();
        return;
    }
    CWindow::OnKey(code, high, low);
}

LRESULT RandomMapSetup::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case BN_CLICKED:
        // Row buttons carry their slot.
        OnCommand(DWORD(msg->wParam), DWORD(msg->lParam));
        return 1;
    case DDN_STEPPED:
        OnStepped(DWORD(msg->wParam), int(msg->lParam));
        return 1;
    case kChooseAiResultMessage:
        ChooseAi(int(msg->wParam), reinterpret_cast<const char*>(msg->lParam));
        return 1;
    case EBN_CHANGED:
        // The human's name is the player's name.
        if (SlotOfName(reinterpret_cast<const void*>(msg->wParam)) == m_human)
            CopyText(m_playerName, sizeof m_playerName, m_slots[m_human].name);
        return 1;
    case EBN_KEYUP:
        if (msg->wParam == VK_RETURN)
            if (CDesktop* desktop = GetDesktop())
                desktop->SetFocus(this);
        return 1;
    case WMSG_LBUTTONDBLCLK:
        if (DWORD(msg->lParam) == kRmNameId) {
            const TPoint point = {std::int16_t(msg->wParam & 0xFFFF),
                                  std::int16_t((msg->wParam >> 16) & 0xFFFF)};
            OnDoubleClick(point);
        }
        return 1;
    case WMSG_KEYUP:
        if (msg->wParam == VK_ESCAPE) {
            Back();
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

RandomMapSetup* GetRandomMapSetup() {
    return g_screen;
}

CWindow* OpenRandomMapSetupScreen(CDesktop* desktop) {
    if (!desktop)
        return nullptr;
    return new RandomMapSetup(desktop);
}

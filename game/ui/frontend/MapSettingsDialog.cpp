/*
 * Runs the dialog in which the player picks a custom map or sets up a random one, together with
 * the rules of the game. The constructor loads the kept values from the configuration file, builds
 * the controls and selects a map. After that, control messages go through OnMessage to OnCommand
 * or OnStepped, which change m_values and the flag members and call Refresh to bring the controls
 * in line with them. Accept copies the choice into the static g_result, deletes the dialog and
 * only then tells the owner, which can read the result through GetMapSettingsResult. The
 * destructor saves the values on every way out and reports a cancel to the owner if nothing was
 * accepted.
 */
#include "game/ui/frontend/MapSettingsDialog.h"

#include "compat/DataPath.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/objects/core/LocalRandom.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/MapSelectionScreen.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/frontend/ScreenControls.h"
#include "game/ui/frontend/SetupRows.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/randommap/MapSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char kTexts[] = "mp_setupmap";
const char kDialogFolder[] = "IMAGES\\screens\\D_MapSettings\\";
const char kCommon[] = "IMAGES\\screens\\common\\";
constexpr TColorRGB kSelection = MakeColorRGB(90, 70, 40);
constexpr int kWidth = 600;
constexpr int kHeight = 480;
constexpr int kListWidth = 230;
// Map types run from 0 to 5; the same count bounds the loaded value, the stepped index and the
// text keys m_type_0 to m_type_5.
constexpr int kMapTypes = 6;
// The random map's second column of check boxes.
constexpr int kRightChecksX = 150;

// The one open dialog, or null. The constructor sets it after deleting an earlier dialog, and the
// destructor clears it if it still points to the dialog being destroyed.
CMapSettingsDialog* g_dialog = nullptr;
// Filled by Accept just before the dialog is deleted. It lies outside the dialog so that the owner
// can still read it when the accept message arrives.
TMapSettingsResult g_result;

// Indices into m_sheets. Thumb, up and down must stay adjacent and in this order, because the
// scroll bars get a pointer to the thumb's slot and not three separate sheets.
enum ESheet { kSheetButton, kSheetLeft, kSheetRight, kSheetCheck, kSheetThumb, kSheetUp, kSheetDown };

// Get answers non-null on failure, so a missing file, section or key reads as 0. Callers then
// clamp that 0 into their own range, which makes the lower bound the default.
int ReadValue(CHashIni* ini, const char* section, const char* key) {
    std::int32_t value = 0;
    if (!ini || ini->Get(section, key, value) != nullptr)
        return 0;
    return int(value);
}

} // namespace

// ---- The kept settings ----

TMapSettingsValues LoadMapSettingsValues(CHashIni* ini, int terrainSets) {
    const char* s = kMultiplayerSection;
    TMapSettingsValues v;
    // Only a stored 1 means a random map; a missing key or another number means a custom one.
    v.randomMap = ReadValue(ini, s, "RANDCUST") == 1;
    v.populationIndex = std::clamp(ReadValue(ini, s, "POPLIMIT"), 0, 3);
    v.resources = std::clamp(ReadValue(ini, s, "RES"), 0, 2);
    v.difficulty = std::clamp(ReadValue(ini, s, "DIFFLVL"), 0, 2);
    v.victory = std::clamp(ReadValue(ini, s, "VICTCOND"), 0, 3);
    (void)ReadValue(ini, s, "GAMETYPE"); // only the standard game is offered
    v.gameType = 0;
    v.mapSizeIndex = std::clamp(ReadValue(ini, s, "MAPSIZE"), 2, kRandomMapSizeCount - 1);
    v.mapType = std::clamp(ReadValue(ini, s, "MAPTYPE"), 0, kMapTypes - 1);
    // With no terrain sets the upper bound would be -1, below the lower one, which std::clamp does
    // not allow; the max keeps the range at 0 to 0.
    v.terrain = std::clamp(ReadValue(ini, s, "MAPTERR"), 0, std::max(terrainSets - 1, 0));
    v.mapResources = std::clamp(ReadValue(ini, s, "MAPRES"), 0, 2);
    v.towers = std::clamp(ReadValue(ini, s, "MAPGT"), 0, 1);
    v.animals = std::clamp(ReadValue(ini, s, "MAPANM"), 0, 1);
    v.items = std::clamp(ReadValue(ini, s, "MAPMIT"), 0, 1);
    v.cliffs = std::clamp(ReadValue(ini, s, "MAPCLF"), 0, 1);
    v.gateways = std::clamp(ReadValue(ini, s, "MAPGWAYS"), 0, 1);
    // The floor is applied while the value is still signed: a stored -5 becomes 30 and not a huge
    // unsigned number.
    v.value = std::uint32_t(std::max(ReadValue(ini, s, "VALUE"), 30));
    return v;
}

// Changes the ini object in memory only; the caller has to write the file, as the destructor does
// with SaveReplacing.
void SaveMapSettingsValues(CHashIni& ini, const TMapSettingsValues& v) {
    const char* s = kMultiplayerSection;
    const struct {
        const char* key;
        std::int32_t value;
    } keys[] = {{"RANDCUST", v.randomMap ? 1 : 0},
                {"POPLIMIT", v.populationIndex},
                {"RES", v.resources},
                {"DIFFLVL", v.difficulty},
                {"VICTCOND", v.victory},
                {"GAMETYPE", v.gameType},
                {"MAPSIZE", v.mapSizeIndex},
                {"MAPTYPE", v.mapType},
                {"MAPTERR", v.terrain},
                {"MAPRES", v.mapResources},
                {"MAPGT", v.towers},
                {"MAPANM", v.animals},
                {"MAPMIT", v.items},
                {"MAPCLF", v.cliffs},
                {"MAPGWAYS", v.gateways},
                {"VALUE", std::int32_t(std::min<std::uint32_t>(v.value, 0x7FFFFFFF))},
                {"AIASSIST", v.aiAssist ? 1 : 0}};
    // VALUE was capped above because the ini holds signed 32-bit numbers: 0x80000000 would be
    // stored as a negative number and come back from the loader as 30.
    for (const auto& key : keys)
        ini.Set(s, key.key, key.value);
}

// Builds the settings through a temporary structure, stores them in the caller's record and frees
// the structure again. The seed is drawn anew on each call, so equal settings do not mean an equal
// seed.
void MakeRandomMapRecord(const TMapSettingsValues& v, BYTE* record) {
    const BYTE on = 1;
    const DWORD seed = DWORD(GetLocalRandom(1, kRandomSeedRange));
    // Keeps the index into kRandomMapSizes valid whatever the caller passes, with the same lower
    // bound of 2 as the loader and the size list. Starting resources are likewise cut to 2 below,
    // since 3 stands for a custom map's own resources and has no meaning for a random map.
    const int sizeIndex = std::clamp(v.mapSizeIndex, 2, kRandomMapSizeCount - 1);
    tagNewMapSettings* settings = CreateMapStruct(
        nullptr, kRandomMapSizes[sizeIndex], BYTE(kRandomMapPlayers), BYTE(v.mapType), seed, 0, 0, on, on,
        BYTE(v.cliffs), BYTE(v.animals), 0, on, BYTE(v.mapResources), BYTE(v.items), BYTE(v.towers),
        BYTE(std::min(v.resources, 2)), BYTE(v.difficulty), BYTE(v.gameType), WORD(v.victory), v.value,
        BYTE(v.populationIndex), nullptr, nullptr, nullptr, BYTE(v.gateways));
    // The civilisations are the players' choice, written at the start.
    std::memset(settings->race, 0, sizeof settings->race);
    StoreNewMapSettings(*settings, record);
    DeleteMapStruct(settings);
}

// Gives the set's directory, not the name shown in the list, and an empty string when the index is
// unknown or the set has no directory.
std::string TerrainSetName(int index) {
    const char* directory = nullptr;
    const char* name = nullptr;
    if (!QuorGetTerrainSetInfo(index, directory, name) || !directory)
        return {};
    return directory;
}

// Refers to the static result itself, so a later accept overwrites what an earlier caller still
// refers to.
const TMapSettingsResult& GetMapSettingsResult() {
    return g_result;
}

// ---- The dialog ----

CMapSettingsDialog::CMapSettingsDialog(CWindow* owner, CWindow* parent, const char* currentMap)
    : CPopupWnd(parent, nullptr, WS_VISIBLE | WS_TRANSPARENT), m_owner(owner, [this] { delete this; }) {
    // An earlier dialog goes first: its destructor writes the configuration file that is read a
    // few lines below, and clears g_dialog, which therefore has to be set afterwards.
    delete g_dialog;
    g_dialog = this;
    // The sets must be loaded before the values, because their count bounds the stored terrain
    // index.
    if (QuorGetTerrainSetCnt() == 0)
        QuorLoadTerrainSets();
    // Sets beyond the drop-down's capacity are left out, and the terrain index is clamped to the
    // reduced count.
    const int sets = std::min(QuorGetTerrainSetCnt(), DD_MAX_ENTRIES);
    {
        TError error = nullptr;
        std::unique_ptr<CHashIni> ini(OpenIniFile(GetConfigFilePath().c_str(), &error));
        m_values = LoadMapSettingsValues(ini.get(), sets);
        std::int32_t day = 1;
        std::int32_t weather = 1;
        // Unlike the other settings, day and weather fall back to 1 when the file or the key is
        // missing.
        if (!ini || ini->Get("DEFAULTS", "DAYNIGHT", day) != nullptr)
            day = 1;
        if (!ini || ini->Get("DEFAULTS", "WEATHER", weather) != nullptr)
            weather = 1;
        // Reduced to 0 or 1 because OnCommand toggles with ^= 1: a 2 would switch between 2 and 3
        // and never be off.
        m_day = day ? 1 : 0;
        m_weather = weather ? 1 : 0;
        // Copied before FillLimitList and SelectMap can change m_values, so a cancelled dialog
        // writes back what was loaded and not what the preselected map put in its place.
        m_openedValues = m_values;
        m_openedDay = m_day;
        m_openedWeather = m_weather;
    }
    const TGameSessionState& session = GetGameSessionState();
    // Fog and exploration come from the running session, not from the file, and the destructor
    // does not write them to it.
    m_fog = session.savedFogOfWar ? 1 : 0;
    m_explore = session.savedExploreMap ? 1 : 0;

    m_background = GetImage((std::string(kDialogFolder) + "back.bmp").c_str(), nullptr);
    m_frame = GetImage((std::string(kDialogFolder) + "frame.bmp").c_str(), nullptr);
    m_bigFrame = GetImage((std::string(kDialogFolder) + "big frame.bmp").c_str(), nullptr);
    m_listField = GetImage((std::string(kDialogFolder) + "list field.bmp").c_str(), nullptr);
    m_textField = GetImage((std::string(kDialogFolder) + "text field.bmp").c_str(), nullptr);
    // Must come before any control is made, since the controls' rectangles are worked out from
    // m_rect.
    CentreOnScreen(*this, m_background, kWidth, kHeight);
    m_sheets[kSheetButton] =
        LoadButtonSheet("IMAGES\\screens\\S_SingleSetup\\btn.bmp", kWideButtonWidth, kWideButtonHeight);
    m_sheets[kSheetLeft] = LoadCommonSheet("btn left.bmp", kArrowButtonSize);
    m_sheets[kSheetRight] = LoadCommonSheet("btn right.bmp", kArrowButtonSize);
    m_sheets[kSheetCheck] = CreateSpriteSheet(nullptr, (std::string(kCommon) + "chk.bmp").c_str(),
                                              kCheckButtonSize, kCheckButtonSize, 1, 2, SHEET_NO_KEY, false);
    // The scroll bars' pictures whole (27 pixels square).
    m_sheets[kSheetThumb] = LoadCommonSheet("thumb vert.bmp", kArrowButtonSize);
    m_sheets[kSheetUp] = LoadCommonSheet("btn up.bmp", kArrowButtonSize);
    m_sheets[kSheetDown] = LoadCommonSheet("btn down.bmp", kArrowButtonSize);
    CFont* font = GetInterfaceFont(kFontArial12Bold);

    // Custom or random.
    CStateButton* custom = AddCheck(kMpsCustomId, 20, 16, "t_custom", "MPS_CUSTOM_MAP");
    CStateButton* random = AddCheck(kMpsRandomId, 160, 16, "t_random", "MPS_RANDOM_MAP");
    (void)custom;
    (void)random;

    // The custom group: the maps, the description, the map's own settings.
    auto caption = [&](int x, int y, int width, const char* key, std::vector<CWindow*>* group) {
        const TRect r = RectAt(m_rect, x, y, width, 15);
        auto* c = new CCaptionCtl(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT | HS_MOUSETHROUGH);
        c->SetFont(font, FALSE);
        c->SetColors(kCaptionColour, kNoControlColour, kNoControlColour, FALSE);
        c->SetAlign(CAPTION_LEFT, FALSE);
        c->SetText(KeptText(GetString(kTexts, key, 0)), FALSE);
        if (group)
            group->push_back(c);
        return c;
    };
    // The list and the description stand on their fields inside the big
    // frame, each with its scroll bar at the field's right.
    const TPanelBox& listField = kMapSettingsListField;
    const TPanelBox& textField = kMapSettingsTextField;
    // Worked out from the list field but used for the description's bar as well, so the two fields
    // need the same right edge.
    const int barLeft = listField.x + listField.w - kWellFrame - 2 - kArrowButtonSize;
    caption(24, 62, 250, "t_custom_list", &m_customGroup);
    // RectIn is given edges, with right and bottom being the last pixel inside, hence the - 1 in
    // the bars' rectangles. RectAt is given a corner with width and height instead.
    TRect r = RectIn(m_rect, listField.x + 4, listField.y + 4, barLeft - 3, listField.y + listField.h - 5);
    m_mapList = new CListCtl(this, &r, kMpsMapListId, WS_VISIBLE | WS_TRANSPARENT);
    m_mapList->SetColours(kCaptionColour, kPointedColour, kSelection, kNoControlColour);
    m_mapList->SetHelpKey("MPS_MAPS_LIST");
    r = RectIn(m_rect, barLeft, listField.y + 3, barLeft + kArrowButtonSize - 1,
               listField.y + listField.h - 4);
    m_mapBar = MakeScrollBar(this, m_sheets + kSheetThumb, r, kMpsMapBarId);
    m_mapList->AttachScrollBar(m_mapBar);
    m_customGroup.push_back(m_mapList);
    m_customGroup.push_back(m_mapBar);
    caption(24, 226, 250, "t_map_decr", &m_customGroup);
    r = RectIn(m_rect, textField.x + 4, textField.y + 4, barLeft - 3, textField.y + textField.h - 5);
    m_descriptionBox = MakeTextControl(this, r, "MPS_MAP_DECRIPTION", font, kCaptionColour);
    r = RectIn(m_rect, barLeft, textField.y + 3, barLeft + kArrowButtonSize - 1,
               textField.y + textField.h - 4);
    m_textBar = MakeScrollBar(this, m_sheets + kSheetThumb, r, kMpsTextBarId);
    m_descriptionBox->AttachScrollBar(m_textBar);
    m_customGroup.push_back(m_descriptionBox);
    m_customGroup.push_back(m_textBar);
    CStateButton* useMap = AddCheck(kMpsUseMapId, 24, 362, "t_usemapset", "MPS_USE_MAP_SETTINGS", 220);
    m_customGroup.push_back(useMap);

    // The random group.
    auto fill = [](CDropDownCtl* list, const char* prefix, int count) {
        for (int i = 0; i < count; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "%s%d", prefix, i);
            list->SetEntryFromStrings(i, kTexts, key, true);
        }
    };
    CDropDownCtl* list = AddList(kMpsMapSizeId, 24, 62, "t_map_size", "MPS_MAP_SIZE", kRandomMapSizeCount);
    fill(list, "m_size_", kRandomMapSizeCount);
    // The two smallest sizes are listed but cannot be chosen. This matches the lower bound of 2 in
    // the loader, OnStepped and MakeRandomMapRecord; change them together.
    list->SetEntryEnabled(0, false);
    list->SetEntryEnabled(1, false);
    fill(AddList(kMpsMapTypeId, 24, 108, "t_map_type", "MPS_MAP_TYPE", kMapTypes), "m_type_", kMapTypes);
    list = AddList(kMpsTerrainId, 24, 154, "t_terrain", "MPS_TERRAIN", std::max(sets, 1));
    for (int i = 0; i < sets; ++i) {
        const char* directory = nullptr;
        const char* name = nullptr;
        QuorGetTerrainSetInfo(i, directory, name);
        // A set without a display name is listed under its directory, and one with neither gets an
        // empty text.
        m_terrainNames.push_back(name && *name ? name : directory ? directory : "");
    }
    // A second loop, so that the pointers come from strings that no longer move: the vector may
    // relocate them while it is still growing.
    for (int i = 0; i < sets; ++i)
        list->SetEntryText(i, m_terrainNames[std::size_t(i)].c_str(), true);
    fill(AddList(kMpsMapResourcesId, 24, 200, "t_map_res", "MPS_MAP_RESOURCES", 3), "m_res_", 3);
    // Only the lists themselves; AddList has already put their captions into the group. A new list
    // for random maps needs its id in both places.
    for (DWORD id : {kMpsMapSizeId, kMpsMapTypeId, kMpsTerrainId, kMpsMapResourcesId})
        m_randomGroup.push_back(GetDropDown(id));
    const struct {
        DWORD id;
        int x, y;
        const char* caption;
        const char* help;
    } mapChecks[] = {{kMpsCliffsId, 24, 254, "t_cliffs", "MPS_CLIFFS"},
                     {kMpsItemsId, 24, 290, "t_mitems", "MPS_MAGIC_ITEMS"},
                     {kMpsGatewaysId, 24, 326, "t_gateways", "MPS_GATEWAYS"},
                     {kMpsAnimalsId, kRightChecksX, 254, "t_animals", "MPS_AMNIMALS"},
                     {kMpsTowersId, kRightChecksX, 290, "t_gslocations", "MPS_TOWERS"}};
    // The left column's captions end just before the right column's boxes;
    // the right column's reach to the big frame's inner edge.
    const int frameInside = kMapSettingsBigFrame.x + kMapSettingsBigFrame.w - kMapSettingsBigFrame.frame;
    for (const auto& c : mapChecks) {
        const int captionX = c.x + kCheckButtonSize + 4;
        const int width = c.x == kRightChecksX ? frameInside - captionX : kRightChecksX - 1 - captionX;
        // AddCheck puts the caption into the group and this adds the box. Missing either would
        // leave half a control on screen in custom mode.
        m_randomGroup.push_back(AddCheck(c.id, c.x, c.y, c.caption, c.help, width));
    }

    // The rules of the game.
    fill(AddList(kMpsDifficultyId, 330, 16, "t_diff_lvl", "MPS_DIFFICULTY_LEVEL", 3), "difflvl_", 3);
    list = AddList(kMpsPopulationId, 330, 62, "t_poplimit", "MPS_POP_LIMIT", 4);
    for (int i = 0; i < 4; ++i)
        list->SetEntryText(i, std::to_string(PopulationLimitOf(i)).c_str(), true);
    // The fourth entry, index 3, stands for the map's own resources. Refresh enables it only while
    // a custom map's settings are in force.
    fill(AddList(kMpsResourcesId, 330, 108, "t_st_res", "MPS_STARTING_RESOURCES", 4), "resurcs_", 4);
    fill(AddList(kMpsVictoryId, 330, 154, "t_vict_cond", "MPS_VICTORY_CONDITION", 4), "vcond_", 4);
    // Made without a caption, because its text changes between a time and a score limit. The
    // caption is made separately and kept in m_limitCaption for Refresh to rewrite.
    AddList(kMpsValueId, 330, 200, nullptr, "MPS_VALUE", kLimitItems);
    m_limitCaption = caption(330, 200, kListWidth, "t_time_lim", nullptr);
    fill(AddList(kMpsGameTypeId, 330, 246, "t_game_type", "MPS_GAME_TYPE", 1), "g_type_", 1);
    const struct {
        DWORD id;
        int x, y;
        const char* caption;
        const char* help;
        int width;
    } gameChecks[] = {{kMpsExploreId, 330, 292, "t_expolre", "MPS_EXPLORE", 220},
                      {kMpsFogId, 330, 324, "t_fog", "MPS_NO_FOG", 220},
                      {kMpsAiAssistId, 330, 356, "ai_assist", "MPS_AI_ASSIST", 220},
                      {kMpsDayId, 330, 388, "t_day", "MPS_DAY_NIGTH", 112},
                      {kMpsWeatherId, 480, 388, "t_weather", "MPS_WEATHER", 70}};
    // These boxes and their captions belong to neither group, so they stay visible for custom and
    // random maps alike.
    for (const auto& c : gameChecks)
        AddCheck(c.id, c.x, c.y, c.caption, c.help, c.width);

    const struct {
        DWORD id;
        int x;
        const char* key;
        const char* help;
    } buttons[] = {{kMpsAcceptId, 60, "accept", "MPS_ACCEPT"}, {kMpsCancelId, 330, "cancel", "MPS_CANCEL"}};
    for (const auto& b : buttons) {
        r = RectAt(m_rect, b.x, 430, kWideButtonWidth, kWideButtonHeight);
        auto* button = new CTextButton(this, &r, m_sheets[kSheetButton], "NS", kTexts, b.key, font,
                                       CAPTION_CENTRE, kCaptionColour, kPointedColour, kPointedColour,
                                       kDimmedColour, b.id, 0, WS_VISIBLE, kNoControlColour);
        button->SetHelpKey(b.help);
        (b.id == kMpsAcceptId ? m_accept : m_cancel) = button;
    }

    // The maps of MAPS\, the one in force selected (else the first): an
    // accept without another choice keeps the map the game has.
    m_maps = ListMapFiles();
    // Stays -1 when there are no maps, which leaves the accept button disabled in custom mode.
    int chosen = m_maps.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_maps.size(); ++i) {
        // Rows are added in the order of m_maps, so a row's index is also its index in m_maps.
        // SelectMap and OnMessage rely on this; sorting or filtering one without the other would
        // open the wrong file.
        AddListRow(*m_mapList, m_maps[i].rowText);
        // The chosen == 0 test ends the search at the first match beyond row 0; a match on row 0
        // just leaves the default in place.
        if (currentMap && chosen == 0 && EqualNoCase(m_maps[i].fileName, currentMap))
            chosen = int(i);
    }
    m_mapList->UpdateScrollBar();
    // Has to run before SelectMap, whose Refresh divides by the m_limitStep set here. SelectMap
    // refills the list itself only when it takes over a map's own settings.
    FillLimitList();
    SelectMap(chosen);

    if (CDesktop* top = GetDesktop()) {
        top->BringChildToTop(this, TRUE);
        top->SetFocus(this);
    }
    Invalidate(nullptr, TRUE);
}

// Runs for an accept, a cancel, a replacement by a newer dialog and the owner's callback;
// m_accepted alone tells the first from the rest. The order matters: children go before the data
// and pictures they use, and the map is closed before the owner hears of a cancel.
CMapSettingsDialog::~CMapSettingsDialog() {
    if (g_dialog == this)
        g_dialog = nullptr;
    {
        TError error = nullptr;
        const std::string path = GetConfigFilePath();
        std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &error));
        // Written however the dialog closes, but with the values in force:
        // a cancelled choice is no choice.
        if (ini) {
            SaveMapSettingsValues(*ini, m_accepted ? m_values : m_openedValues);
            ini->Set("DEFAULTS", "DAYNIGHT", std::int32_t(m_accepted ? m_day : m_openedDay));
            ini->Set("DEFAULTS", "WEATHER", std::int32_t(m_accepted ? m_weather : m_openedWeather));
            ini->SaveReplacing(path.c_str());
        }
    }
    if (CDesktop* top = GetDesktop()) {
        // The owner gets the focus back if it still exists. Otherwise the focus is cleared if it
        // lies on this dialog, so that the desktop does not keep a pointer to a deleted window.
        if (CWindow* owner = m_owner.Window())
            top->SetFocus(owner);
        else if (top->GetFocus() == this)
            top->SetFocus(nullptr);
    }
    // The text box points into the description.
    while (CWindow* child = GetFirstChild())
        delete child;
    if (m_map)
        CloseMapFile(m_map);
    m_map = nullptr;
    // A cancelled dialog gives the owner back the map it had chosen.
    if (!m_accepted) {
        if (CWindow* owner = m_owner.Window())
            owner->SendMessage(owner, kMapSettingsCancelled, 0, 0, 0);
    }
    // The pictures and sheets are freed after the children, whose buttons, lists and scroll bars
    // were handed the sheets.
    delete m_background;
    delete m_frame;
    delete m_bigFrame;
    delete m_listField;
    delete m_textField;
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
}

CMapSettingsDialog* GetMapSettingsDialog() {
    return g_dialog;
}

// The caption stands at y and the list 16 pixels below it, even when no caption is given. The
// limit list made at 200 thus sits at 216, leaving room for the caption made separately.
CDropDownCtl* CMapSettingsDialog::AddList(DWORD id, int x, int y, const char* caption, const char* help,
                                          int items) {
    CFont* font = GetInterfaceFont(kFontArial12Bold);
    if (caption) {
        const TRect r = RectAt(m_rect, x, y, kListWidth, 15);
        auto* c = new CCaptionCtl(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT | HS_MOUSETHROUGH);
        c->SetFont(font, FALSE);
        c->SetColors(kCaptionColour, kNoControlColour, kNoControlColour, FALSE);
        c->SetAlign(CAPTION_LEFT, FALSE);
        c->SetText(KeptText(GetString(kTexts, caption, 0)), FALSE);
        if (id == kMpsMapSizeId || id == kMpsMapTypeId || id == kMpsTerrainId || id == kMpsMapResourcesId)
            m_randomGroup.push_back(c);
    }
    const TRect r = RectAt(m_rect, x, y + 16, kListWidth, kArrowButtonSize);
    auto* list = new CDropDownCtl(this, &r, m_sheets[kSheetLeft], "NS", m_sheets[kSheetRight], "NS",
                                  std::max(items, 1), font, kCaptionColour, kPointedColour, kDimmedColour,
                                  kCaptionColour, CAPTION_CENTRE, id, WS_VISIBLE | WS_TRANSPARENT);
    list->SetHelpKey(help);
    // m_lists and m_listIds run in parallel under one count, which is how GetDropDown finds a list
    // by its id. Both need room for every list the constructor adds.
    m_lists[m_listCount] = list;
    m_listIds[m_listCount++] = id;
    return list;
}

// Makes the box and its caption and returns the box. Captions of map-specific boxes join their
// group here, while the caller adds the box itself.
CStateButton* CMapSettingsDialog::AddCheck(DWORD id, int x, int y, const char* caption, const char* help,
                                           int width) {
    CFont* font = GetInterfaceFont(kFontArial12Bold);
    TRect r = RectAt(m_rect, x, y, kCheckButtonSize, kCheckButtonSize);
    auto* check = new CStateButton(this, &r, m_sheets[kSheetCheck], id, "N",
                                   WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, 0);
    check->SetHelpKey(help);
    r = RectAt(m_rect, x + kCheckButtonSize + 4, y + 8, width, 15);
    // The caption answers help as its box does.
    auto* c = new CCaptionCtl(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT);
    c->SetHelpKey(help);
    c->SetFont(font, FALSE);
    c->SetColors(kCaptionColour, kNoControlColour, kNoControlColour, FALSE);
    c->SetAlign(CAPTION_LEFT, FALSE);
    c->SetText(KeptText(GetString(kTexts, caption, 0)), FALSE);
    if (id == kMpsUseMapId)
        m_customGroup.push_back(c);
    else if (id == kMpsCliffsId || id == kMpsItemsId || id == kMpsGatewaysId || id == kMpsAnimalsId ||
             id == kMpsTowersId)
        m_randomGroup.push_back(c);
    // Kept in step with m_checkIds, as GetCheckBox matches on the id's position.
    m_checks[m_checkCount] = check;
    m_checkIds[m_checkCount++] = id;
    return check;
}

// Gives null for an id that was not added; Refresh and FillLimitList allow for that.
CDropDownCtl* CMapSettingsDialog::GetDropDown(DWORD id) const {
    for (int i = 0; i < m_listCount; ++i)
        if (m_listIds[i] == id)
            return m_lists[i];
    return nullptr;
}

CStateButton* CMapSettingsDialog::GetCheckBox(DWORD id) const {
    for (int i = 0; i < m_checkCount; ++i)
        if (m_checkIds[i] == id)
            return m_checks[i];
    return nullptr;
}

// Rebuilds the limit entries for the current victory condition and must run whenever that
// condition changes. It also sets m_limitStep, which Refresh needs to turn the value back into an
// entry.
void CMapSettingsDialog::FillLimitList() {
    CDropDownCtl* list = GetDropDown(kMpsValueId);
    const TLimitList limits = MakeLimitList(m_values.victory, TLimitList{1, 1});
    m_limitStep = limits.step;
    const bool withLimit = m_values.victory == kVictoryTime || m_values.victory == kVictoryScore;
    if (withLimit) {
        // Moves the value onto an amount the list really has, so that what is shown and what is
        // accepted agree. Under the other conditions the value is left alone.
        m_values.value = LimitValue(limits, LimitIndex(limits, m_values.value));
    }
    if (!list)
        return;
    // All texts are written, but only the first limits.enabled entries can be chosen; without a
    // time or score limit only entry 0 stays enabled.
    for (int i = 0; i < kLimitItems; ++i)
        list->SetEntryText(i, std::to_string(LimitValue(limits, i)).c_str(),
                           i < (withLimit ? limits.enabled : 1));
}

// Replaces the open map by the one at this index and keeps it open in m_map for TakeMapSettings.
// An index outside m_maps means no map; a file that fails to open stays selected, but shows the
// default description and gives no settings.
void CMapSettingsDialog::SelectMap(int index) {
    if (m_map)
        CloseMapFile(m_map);
    m_map = nullptr;
    // Set before the list is told below: a selection notice that the toggle sends back then finds
    // the same index in OnMessage and does not start SelectMap again.
    m_selected = index >= 0 && index < int(m_maps.size()) ? index : -1;
    std::string text;
    if (m_selected >= 0) {
        const std::string path = std::string("MAPS\\") + m_maps[std::size_t(m_selected)].fileName;
        m_map = OpenMapFile(path.c_str());
        if (m_map)
            text = ReadMapDescription(m_map);
        if (m_mapList) {
            // The message toggles, so it is sent only to an unselected entry; sent to a selected
            // one it would undo the selection.
            if (tagListEntry* entry = m_mapList->EntryAt(m_selected); entry && !(entry->flags & LCE_SELECTED))
                m_mapList->SendMessage(m_mapList, LCM_TOGGLE, WPARAM(entry), 0, 0);
        }
    }
    if (text.empty()) {
        const char* none = GetString("defmsg", "nodecr", 0);
        text = none && *none ? none : "No description available for this map!";
    }
    // Assigning may move the buffer the text box still points into, so SetText has to follow
    // before anything can draw the box. The 0 pushed below ends the text.
    m_description.assign(text.begin(), text.end());
    m_description.push_back(0);
    if (m_descriptionBox)
        m_descriptionBox->SetText(m_description.data(), TRUE);
    TakeMapSettings();
    Refresh();
}

// Takes over the custom map's own rules when they are wanted and the map is open. Call it after
// each change of mode, of the use-map box or of the map, and before Refresh. The player's earlier
// choices are overwritten and do not return when the box is cleared.
void CMapSettingsDialog::TakeMapSettings() {
    if (!m_values.randomMap && m_useMap && m_map) {
        const TMapSettingsTaken taken = TakeMapGameSettings(ReadMapGameSettings(*m_map));
        m_values.gameType = 0;
        m_values.victory = taken.settings.victory;
        m_values.value = taken.settings.limit;
        m_values.populationIndex = taken.settings.populationIndex;
        m_values.difficulty = taken.settings.difficulty;
        // Marks the resources as the map's own. Once the map's rules no longer apply, the branch
        // below turns this 3 into 0, as the entry is then disabled; other values are kept.
        m_values.resources = 3;
        m_fog = taken.settings.fog;
        FillLimitList();
    } else if (m_values.resources == 3) {
        m_values.resources = 0;
    }
}

void CMapSettingsDialog::ShowGroups() {
    const bool random = m_values.randomMap;
    // The fields are painted with the custom group: the whole dialog is
    // drawn again when the groups change places.
    if (m_shownGroup != (random ? 1 : 0)) {
        m_shownGroup = random ? 1 : 0;
        Invalidate(nullptr, TRUE);
    }
    // ModifyStyle takes the styles to add and then those to remove, so the two loops are mirror
    // images and one group is visible at a time.
    for (CWindow* w : m_customGroup)
        w->ModifyStyle(random ? 0 : WS_VISIBLE, random ? WS_VISIBLE : 0, TRUE);
    for (CWindow* w : m_randomGroup)
        w->ModifyStyle(random ? WS_VISIBLE : 0, random ? 0 : WS_VISIBLE, TRUE);
}

// Writes the state into the controls, so handlers change the members first and then call this. It
// reads nothing back from the controls.
void CMapSettingsDialog::Refresh() {
    ShowGroups();
    // With the map's own rules in force the lists marked byMap, and the limit list, are locked;
    // those for random maps are not.
    const bool mapOwn = !m_values.randomMap && m_useMap;
    auto check = [&](DWORD id, bool on) {
        if (CStateButton* box = GetCheckBox(id))
            box->SetRow(on ? 1 : 0, TRUE);
    };
    check(kMpsCustomId, !m_values.randomMap);
    check(kMpsRandomId, m_values.randomMap);
    check(kMpsUseMapId, m_useMap);
    check(kMpsCliffsId, m_values.cliffs);
    check(kMpsItemsId, m_values.items);
    check(kMpsGatewaysId, m_values.gateways);
    check(kMpsAnimalsId, m_values.animals);
    check(kMpsTowersId, m_values.towers);
    check(kMpsExploreId, m_explore);
    check(kMpsFogId, m_fog);
    check(kMpsDayId, m_day);
    check(kMpsWeatherId, m_weather);
    check(kMpsAiAssistId, m_values.aiAssist);
    const struct {
        DWORD id;
        int index;
        bool byMap;
    } lists[] = {
        {kMpsDifficultyId, m_values.difficulty, true},     {kMpsPopulationId, m_values.populationIndex, true},
        {kMpsResourcesId, m_values.resources, true},       {kMpsVictoryId, m_values.victory, true},
        {kMpsGameTypeId, m_values.gameType, true},         {kMpsMapSizeId, m_values.mapSizeIndex, false},
        {kMpsMapTypeId, m_values.mapType, false},          {kMpsTerrainId, m_values.terrain, false},
        {kMpsMapResourcesId, m_values.mapResources, false}};
    for (const auto& l : lists) {
        CDropDownCtl* list = GetDropDown(l.id);
        if (!list)
            continue;
        // Done before Select, so that entry 3 is already enabled when the map's own resources are
        // to be shown.
        if (l.id == kMpsResourcesId)
            list->SetEntryEnabled(3, mapOwn);
        list->Select(l.index);
        list->SetDisabled(l.byMap && mapOwn);
    }
    CDropDownCtl* limit = GetDropDown(kMpsValueId);
    const bool withLimit = m_values.victory == kVictoryTime || m_values.victory == kVictoryScore;
    if (limit) {
        // Entry 0 stands for one step, hence the - 1: with a step of 10, a value of 30 gives entry
        // 2. The max guards against dividing by a step of 0.
        limit->Select(withLimit ? int(m_values.value / std::max<std::uint32_t>(m_limitStep, 1)) - 1 : 0);
        limit->SetDisabled(mapOwn || !withLimit);
    }
    if (m_limitCaption) {
        // The caption keeps the pointer: a kept copy, not the tables' buffer.
        m_limitCaption->SetText(
            KeptText(GetString(kTexts, m_values.victory == kVictoryScore ? "t_score_lim" : "t_time_lim", 0)),
            TRUE);
    }
    // A random map needs no selection, a custom one does; Accept tests the same condition.
    EnableSetupControl(m_accept, m_values.randomMap || m_selected >= 0);
    Invalidate(nullptr, TRUE);
}

// Cases that change a setting break and reach Refresh. Accept and cancel return at once, because
// the dialog may be deleted by then and no member may be touched.
void CMapSettingsDialog::OnCommand(DWORD id) {
    switch (id) {
    case kMpsAcceptId:
        Accept();
        return;
    case kMpsCancelId:
        delete this;
        return;
    case kMpsCustomId:
        m_values.randomMap = false;
        TakeMapSettings();
        break;
    case kMpsRandomId:
        m_values.randomMap = true;
        TakeMapSettings();
        break;
    case kMpsUseMapId:
        // Toggled before TakeMapSettings, which reads the new state to decide whether to take the
        // map's rules or to drop its resources.
        m_useMap = !m_useMap;
        TakeMapSettings();
        break;
    case kMpsCliffsId:
        m_values.cliffs ^= 1;
        break;
    case kMpsItemsId:
        m_values.items ^= 1;
        break;
    case kMpsGatewaysId:
        m_values.gateways ^= 1;
        break;
    case kMpsAnimalsId:
        m_values.animals ^= 1;
        break;
    case kMpsTowersId:
        m_values.towers ^= 1;
        break;
    case kMpsExploreId:
        m_explore ^= 1;
        break;
    case kMpsFogId:
        m_fog ^= 1;
        break;
    case kMpsDayId:
        m_day ^= 1;
        break;
    case kMpsWeatherId:
        m_weather ^= 1;
        break;
    case kMpsAiAssistId:
        m_values.aiAssist ^= 1;
        break;
    default:
        return;
    }
    Refresh();
}

// Stores a list's new entry, clamped to the same ranges as the loaded values. An unknown id
// returns without a Refresh.
void CMapSettingsDialog::OnStepped(DWORD id, int index) {
    switch (id) {
    case kMpsGameTypeId:
        m_values.gameType = 0;
        break;
    case kMpsDifficultyId:
        m_values.difficulty = std::clamp(index, 0, 2);
        break;
    case kMpsMapSizeId:
        m_values.mapSizeIndex = std::clamp(index, 2, kRandomMapSizeCount - 1);
        break;
    case kMpsMapResourcesId:
        m_values.mapResources = std::clamp(index, 0, 2);
        break;
    case kMpsMapTypeId:
        m_values.mapType = std::clamp(index, 0, kMapTypes - 1);
        break;
    case kMpsTerrainId:
        m_values.terrain = std::clamp(index, 0, std::max(int(m_terrainNames.size()) - 1, 0));
        break;
    case kMpsPopulationId:
        m_values.populationIndex = std::clamp(index, 0, 3);
        break;
    case kMpsResourcesId:
        // Index 3 is accepted only while the map's own settings are in use, just as Refresh
        // enables that entry.
        m_values.resources = std::clamp(index, 0, !m_values.randomMap && m_useMap ? 3 : 2);
        break;
    case kMpsVictoryId:
        m_values.victory = std::clamp(index, 0, 3);
        // An amount of time means nothing as a score, so the old limit is dropped. FillLimitList
        // then raises the 0 to an amount in the new list if the condition has a limit; otherwise
        // it stays 0.
        m_values.value = 0;
        FillLimitList();
        break;
    case kMpsValueId:
        if (m_values.victory == kVictoryTime || m_values.victory == kVictoryScore)
            m_values.value = LimitValue(MakeLimitList(m_values.victory, TLimitList{}), index);
        break;
    default:
        return;
    }
    Refresh();
}

// Fills g_result and closes the dialog. Nothing happens when a custom map is wanted but none is
// selected, a check needed here because a double-click posts the accept without going through the
// button.
void CMapSettingsDialog::Accept() {
    const bool random = m_values.randomMap;
    if (!random && m_selected < 0)
        return;
    TMapSettingsResult& r = g_result;
    // Cleared first so that nothing of an earlier accept remains, such as the terrain set, which
    // is written for random maps only.
    r = TMapSettingsResult{};
    // The random record is filled for custom maps too; the kind of map sent to the owner tells
    // which one was chosen.
    MakeRandomMapRecord(m_values, r.random);
    if (random)
        std::snprintf(r.terrainSet, sizeof r.terrainSet, "%s", TerrainSetName(m_values.terrain).c_str());
    r.fog = BYTE(m_fog);
    r.explore = BYTE(m_explore);
    r.useMapSettings = BYTE(!random && m_useMap ? 1 : 0);
    r.populationLimit = PopulationLimitOf(m_values.populationIndex);
    r.resources = BYTE(m_values.resources);
    r.difficulty = BYTE(m_values.difficulty);
    r.gameType = WORD(m_values.gameType);
    r.victory = WORD(m_values.victory);
    r.value = m_values.value;
    r.aiAssist = BYTE(m_values.aiAssist);
    char name[kMapEntryTextSize] = {};
    if (!random)
        std::snprintf(name, sizeof name, "%s", m_maps[std::size_t(m_selected)].fileName);
    // The owner, the map's name and the random flag are held in locals because the members are
    // gone after delete this. The owner gets a pointer to the name on this stack, so it must copy
    // the name before its handler returns.
    CWindow* owner = m_owner.Window();
    // Must be set before the delete: the destructor reads it to save the new values instead of the
    // opened ones and to hold back the cancel message.
    m_accepted = true;
    Invalidate(nullptr, TRUE);
    delete this;
    if (owner)
        owner->SendMessage(owner, kMapSettingsAccepted, WPARAM(random ? kMapKindRandom : kMapKindCustom),
                           LPARAM(name), 0);
}

void CMapSettingsDialog::Paint(CDC* dc, const TRect*) {
    if (m_background)
        DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    if (m_bigFrame)
        DrawPicture(dc, m_bigFrame, m_rect.left + kMapSettingsBigFrame.x,
                    m_rect.top + kMapSettingsBigFrame.y);
    // The two fields belong to the custom group and are left out for a random map; GetPanels makes
    // the same choice, so keep the two in step.
    if (!m_values.randomMap) {
        DrawPicture(dc, m_listField, m_rect.left + kMapSettingsListField.x,
                    m_rect.top + kMapSettingsListField.y);
        DrawPicture(dc, m_textField, m_rect.left + kMapSettingsTextField.x,
                    m_rect.top + kMapSettingsTextField.y);
    }
}

// Lists the areas the dialog covers in its current mode, placed relative to m_rect.
std::vector<TScreenPanel> CMapSettingsDialog::GetPanels() const {
    std::vector<TPanelBox> boxes = {kMapSettingsBoard, kMapSettingsBigFrame};
    if (!m_values.randomMap) {
        boxes.push_back(kMapSettingsListField);
        boxes.push_back(kMapSettingsTextField);
    }
    return PanelsAt(m_rect, boxes);
}

// Returns 1 for the notices handled here and 0 for the rest.
LRESULT CMapSettingsDialog::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case BN_CLICKED:
        // The command may delete the dialog, so nothing after this call may use a member.
        OnCommand(DWORD(msg->wParam));
        return 1;
    case DDN_STEPPED:
        OnStepped(DWORD(msg->wParam), int(msg->lParam));
        return 1;
    case LCN_SELECTED:
        if (DWORD(msg->wParam) == kMpsMapListId && m_mapList) {
            const int index = m_mapList->IndexOf(reinterpret_cast<const tagListEntry*>(msg->lParam));
            // Skips a map that is already open, both on a second click and when the notice stems
            // from SelectMap's own toggle.
            if (index != m_selected)
                SelectMap(index);
        }
        return 1;
    case LCN_DBLCLK:
        if (DWORD(msg->wParam) == kMpsMapListId && m_mapList) {
            const int index = m_mapList->IndexOf(reinterpret_cast<const tagListEntry*>(msg->lParam));
            if (index >= 0) {
                m_values.randomMap = false;
                // Selecting first makes sure the posted accept finds the double-clicked map in
                // m_selected.
                if (index != m_selected)
                    SelectMap(index);
                // The list is still on the stack: the accept waits for the queue.
                PostMessage(this, BN_CLICKED, WPARAM(kMpsAcceptId), 0, 0);
            }
        }
        return 1;
    default:
        return 0;
    }
}

// Without a parent the owner's desktop is used; with neither there is no dialog and the result is
// null. The caller must not delete the result: the dialog deletes itself on accept, on cancel or
// through the callback given to m_owner, so it has to be made with new.
CMapSettingsDialog* OpenMapSettingsDialog(CWindow* owner, CWindow* parent, const char* currentMap) {
    if (!parent && owner)
        parent = owner->GetDesktop();
    if (!parent)
        return nullptr;
    return new CMapSettingsDialog(owner, parent, currentMap);
}

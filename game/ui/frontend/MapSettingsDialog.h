// The map settings dialog: the host of a network game chooses a prepared map
// of MAPS\ or a random map with its generator settings, and the rules of the
// game. The choices are kept in quor.ini, section MULTIPL (read when the
// dialog opens, written back when it goes: the accepted values, or after
// "cancel" those it opened with); "accept" hands the result to the
// setup screen as kMapSettingsAccepted (map kind, the prepared map's file
// name), the rest of it in GetMapSettingsResult.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/WindowWatch.h"
#include "game/platform/windows/toolkit/PopupWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCaptionCtl;
class CDropDownCtl;
class CHashIni;
class CImage;
class CListBox;
class CListCtl;
class CStateButton;
class CTextBox;
class CTextButton;
struct tagMapHandle;
struct tagMapListEntry;
struct tagSpriteSheet;

constexpr char kMultiplayerSection[] = "MULTIPL";

// Control ids.
constexpr DWORD kMpsAcceptId = 96784001;
constexpr DWORD kMpsCancelId = 96784002;
constexpr DWORD kMpsCustomId = 96784003;
constexpr DWORD kMpsRandomId = 96784004;
constexpr DWORD kMpsMapListId = 96784005;
constexpr DWORD kMpsUseMapId = 96784006;
constexpr DWORD kMpsDifficultyId = 96784007;
constexpr DWORD kMpsPopulationId = 96784008;
constexpr DWORD kMpsResourcesId = 96784009;
constexpr DWORD kMpsVictoryId = 96784010;
constexpr DWORD kMpsValueId = 96784011;
constexpr DWORD kMpsGameTypeId = 96784012;
constexpr DWORD kMpsMapSizeId = 96784013;
constexpr DWORD kMpsMapTypeId = 96784014;
constexpr DWORD kMpsMapResourcesId = 96784015;
constexpr DWORD kMpsTerrainId = 96784016;
constexpr DWORD kMpsCliffsId = 96784017;
constexpr DWORD kMpsItemsId = 96784018;
constexpr DWORD kMpsGatewaysId = 96784019;
constexpr DWORD kMpsAnimalsId = 96784020;
constexpr DWORD kMpsTowersId = 96784021;
constexpr DWORD kMpsExploreId = 96784022;
constexpr DWORD kMpsFogId = 96784023;
constexpr DWORD kMpsDayId = 96784024;
constexpr DWORD kMpsWeatherId = 96784025;
constexpr DWORD kMpsAiAssistId = 96784026;
constexpr DWORD kMpsMapBarId = 96784027;
constexpr DWORD kMpsTextBarId = 96784028;

// The settings MULTIPL keeps, each in its range.
struct TMapSettingsValues {
    bool randomMap = false;   // RANDCUST
    int populationIndex = 0;  // POPLIMIT 0-3: (index + 1) x 50
    int resources = 0;        // RES 0-2, 3 = the map's own
    int difficulty = 0;       // DIFFLVL 0-2
    int victory = 0;          // VICTCOND 0-3
    int gameType = 0;         // GAMETYPE, 0 only
    int mapSizeIndex = 2;     // MAPSIZE 2-6
    int mapType = 0;          // MAPTYPE 0-5
    int terrain = 0;          // MAPTERR
    int mapResources = 0;     // MAPRES 0-2
    int towers = 0;           // MAPGT: guarded locations
    int animals = 0;          // MAPANM
    int items = 0;            // MAPMIT: magic items
    int cliffs = 0;           // MAPCLF
    int gateways = 0;         // MAPGWAYS
    std::uint32_t value = 30; // VALUE: the time or score limit, at least 30
    int aiAssist = 0;         // AIASSIST (written only)
};

// Reads MULTIPL (every key absent without a file: 0) and clamps each value;
// `terrainSets` is the number of the game's terrain sets.
TMapSettingsValues LoadMapSettingsValues(CHashIni* ini, int terrainSets);
// Writes the seventeen keys in their order.
void SaveMapSettingsValues(CHashIni& ini, const TMapSettingsValues& values);
// The generator's 56-byte record of the values, for eight players, with a
// fresh seed of the interface's own sequence.
void MakeRandomMapRecord(const TMapSettingsValues& values, BYTE* record);
// The folder name of a terrain set of the game (empty for none).
std::string TerrainSetName(int index);

// What "accept" chose, besides the map kind and name.
struct TMapSettingsResult {
    BYTE random[56] = {};
    char terrainSet[64] = {};
    BYTE fog = 1;
    BYTE explore = 0;
    BYTE useMapSettings = 0;
    WORD populationLimit = 200;
    BYTE resources = 0;
    BYTE difficulty = 0;
    WORD gameType = 0;
    WORD victory = 0;
    DWORD value = 0;
    BYTE aiAssist = 0;
};
const TMapSettingsResult& GetMapSettingsResult();

class CMapSettingsDialog : public CPopupWnd, public CPanelledWindow {
public:
    // `owner` receives the accept; `parent` is the desktop. `currentMap`
    // names the file of MAPS\ now in force (null or unlisted: the first map
    // is chosen).
    CMapSettingsDialog(CWindow* owner, CWindow* parent, const char* currentMap = nullptr);
    ~CMapSettingsDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    // The dialog's frame, the big frame and, with the custom-map group, the
    // fields of the list and the description.
    std::vector<TScreenPanel> GetPanels() const override;

    CWindow* GetOwner() const { return m_owner.Window(); }
    const TMapSettingsValues& GetValues() const { return m_values; }
    bool IsUsingMapSettings() const { return m_useMap; }
    int GetFog() const { return m_fog; }
    int GetExplore() const { return m_explore; }
    const std::vector<tagMapListEntry>& GetMaps() const { return m_maps; }
    int GetSelectedMap() const { return m_selected; }
    const char* GetDescription() const { return m_description.data(); }

    CDropDownCtl* GetDropDown(DWORD id) const;
    CStateButton* GetCheckBox(DWORD id) const;
    CListCtl* GetMapList() const { return m_mapList; }
    CTextButton* GetAcceptButton() const { return m_accept; }
    CTextButton* GetCancelButton() const { return m_cancel; }

    // Selects a map of the list (as a click on its row does).
    void SelectMap(int index);
    void Accept();

private:
    CDropDownCtl* AddList(DWORD id, int x, int y, const char* caption, const char* help, int items);
    // The caption stands right of the box, `width` pixels wide.
    CStateButton* AddCheck(DWORD id, int x, int y, const char* caption, const char* help, int width = 100);
    void FillLimitList();
    void TakeMapSettings();
    void ShowGroups();
    void Refresh();
    void OnCommand(DWORD id);
    void OnStepped(DWORD id, int index);

    // The owner, null once it is gone: the dialog goes with it.
    CWindowWatch m_owner;
    TMapSettingsValues m_values;
    // The values in force when the dialog opened: what a closing without
    // "accept" keeps.
    TMapSettingsValues m_openedValues;
    int m_openedDay = 1;
    int m_openedWeather = 1;
    bool m_accepted = false;
    bool m_useMap = false;
    int m_fog = 1;
    int m_explore = 0;
    int m_day = 1;
    int m_weather = 1;
    std::uint32_t m_limitStep = 1;
    std::vector<tagMapListEntry> m_maps;
    int m_selected = -1;
    tagMapHandle* m_map = nullptr;
    std::vector<char> m_description;
    std::vector<std::string> m_terrainNames;
    CImage* m_background = nullptr;
    CImage* m_frame = nullptr;
    CImage* m_bigFrame = nullptr;
    CImage* m_listField = nullptr;
    int m_shownGroup = -1; // 1 random, 0 custom: the fields' pictures go with the custom group
    CImage* m_textField = nullptr;
    tagSpriteSheet* m_sheets[8] = {};
    CDropDownCtl* m_lists[12] = {};
    DWORD m_listIds[12] = {};
    int m_listCount = 0;
    CStateButton* m_checks[14] = {};
    DWORD m_checkIds[14] = {};
    int m_checkCount = 0;
    std::vector<CWindow*> m_customGroup;
    std::vector<CWindow*> m_randomGroup;
    CCaptionCtl* m_limitCaption = nullptr;
    CListCtl* m_mapList = nullptr;
    CListBox* m_mapBar = nullptr;
    CTextBox* m_descriptionBox = nullptr;
    CListBox* m_textBar = nullptr;
    CTextButton* m_accept = nullptr;
    CTextButton* m_cancel = nullptr;
};

// Opens the dialog for `owner` on `parent` (the owner's desktop when null),
// with `currentMap` (a file of MAPS\) chosen when it is listed; null without
// an owner or a parent.
CMapSettingsDialog* OpenMapSettingsDialog(CWindow* owner, CWindow* parent, const char* currentMap = nullptr);
// The open dialog, null when none.
CMapSettingsDialog* GetMapSettingsDialog();

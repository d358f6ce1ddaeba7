// The campaign selection screen: the campaign files of CAMPAIGN\ with their
// titles and descriptions, the missions of the chosen campaign that are open
// to play with their titles and descriptions from the mission maps, the
// game's difficulty, and play, which starts the chosen mission in campaign
// mode. Back and Esc return to the single-player menu.
#pragma once

#include "game/platform/windows/Window.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CCaptionCtl;
class CDropDownCtl;
class CImage;
class CListBox;
class CListCtl;
class CTextBox;
class CTextButton;
struct tagListEntry;
struct tagSpriteSheet;

// Control ids.
constexpr DWORD kCampaignListId = 1000; // both lists
constexpr DWORD kCampaignListBarId = 1100;
constexpr DWORD kCampaignTextBarId = 1134;
constexpr DWORD kCampaignPlayId = 20000;
constexpr DWORD kCampaignBackId = 20001;
constexpr DWORD kCampaignDifficultyId = 450000;

constexpr std::size_t kCampaignEntryTextSize = 256; // 255 characters and the terminator
// A row text takes at most this many characters.
constexpr std::size_t kCampaignRowTextMax = 254;
// The longest description file or mission description that is read.
constexpr std::size_t kCampaignTextMax = 32768;

struct tagCampaignEntry {
    char path[kCampaignEntryTextSize] = {}; // "CAMPAIGN\" and the lower-cased file name
    char text[kCampaignEntryTextSize] = {}; // the row
    bool damaged = false;                   // the file does not open: listed, not played
};

struct tagMissionEntry {
    char name[kCampaignEntryTextSize] = {}; // the key of MAPS\Maps.ini
    char text[kCampaignEntryTextSize] = {}; // the row: the map's title, or the key
};

// The row text of a campaign description file's bytes: its first line (up to
// the first CR, LF, zero byte or the end), cut to kCampaignRowTextMax.
std::string CampaignTitleLine(const std::string& text);
// The description after the title line: the first line and one CR and one
// LF after it skipped, up to the first zero byte.
std::string CampaignDescriptionText(const std::string& text);
// The map path of a mission: "MAPS\" + key + ".wmp".
std::string MissionMapPath(const char* key);

class CCampaignScreen : public CWindow {
public:
    CCampaignScreen(CWindow* parent, const TRect* rect, DWORD style);
    ~CCampaignScreen() override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Esc goes back to the single-player menu.
    void OnKey(DWORD code, WORD high, WORD low) override;

    std::size_t GetCampaignCount() const { return m_campaigns.size(); }
    const tagCampaignEntry& GetCampaign(std::size_t i) const { return *m_campaigns[i]; }
    std::size_t GetMissionCount() const { return m_missions.size(); }
    const tagMissionEntry& GetMission(std::size_t i) const { return *m_missions[i]; }
    // The chosen campaign and mission, null while none is chosen.
    const tagCampaignEntry* GetChosenCampaign() const { return m_chosenCampaign; }
    const tagMissionEntry* GetChosenMission() const { return m_chosenMission; }
    // The shown descriptions as read ("" while none).
    const std::string& GetCampaignDescription() const { return m_campaignDescriptionText; }
    const std::string& GetMissionDescription() const { return m_missionDescriptionText; }

    CListCtl* GetCampaignList() const { return m_campaignList; }
    CListCtl* GetMissionList() const { return m_missionList; }
    CTextBox* GetCampaignText() const { return m_campaignText; }
    CTextBox* GetMissionText() const { return m_missionText; }
    CTextButton* GetPlayButton() const { return m_play; }
    CTextButton* GetBackButton() const { return m_back; }
    CDropDownCtl* GetDifficulty() const { return m_difficulty; }

private:
    void MakeControls();
    void ListCampaigns();
    void ChooseCampaign(const tagListEntry* row);
    void ChooseMission(const tagListEntry* row);
    void ClearMissions();
    void Play();
    void Back();

    CImage* m_background = nullptr;
    tagSpriteSheet* m_sheets[6] = {};
    CListCtl* m_campaignList = nullptr;
    CListBox* m_campaignBar = nullptr;
    CTextBox* m_campaignText = nullptr;
    CListCtl* m_missionList = nullptr;
    CListBox* m_missionBar = nullptr;
    CTextBox* m_missionText = nullptr;
    CTextButton* m_play = nullptr;
    CTextButton* m_back = nullptr;
    CDropDownCtl* m_difficulty = nullptr;
    std::vector<std::unique_ptr<tagCampaignEntry>> m_campaigns;
    std::vector<std::unique_ptr<tagMissionEntry>> m_missions;
    const tagCampaignEntry* m_chosenCampaign = nullptr;
    const tagMissionEntry* m_chosenMission = nullptr;
    // The texts the text boxes show (they rewrite line feeds in place).
    std::unique_ptr<char[]> m_campaignDescription;
    std::unique_ptr<char[]> m_missionDescription;
    std::string m_campaignDescriptionText;
    std::string m_missionDescriptionText;
    bool m_helpButton = false;
};

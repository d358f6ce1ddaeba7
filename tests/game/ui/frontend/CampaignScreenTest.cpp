// The campaign selection screen on the memory terminal, over the starter
// content and campaign files of a temporary folder: rows and descriptions
// from the description file, the open missions of MAPS\Maps.ini with their
// map titles, a mission without its map, damaged files left out; the first
// campaign and mission chosen at once; the difficulty; play; back and Esc to
// the single-player menu.
#include "game/ui/frontend/CampaignScreen.h"

#include "engine/files/Vfs.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreenServices.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/SingleMenu.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/mapfile/CampaignFile.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/VfsFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class CStartRecorder : public CStartScreenServices {
public:
    bool StartCampaign(const char* campaignFile, const char* missionPath) override {
        starts.emplace_back(std::string(campaignFile) + "|" + missionPath);
        return true;
    }
    std::vector<std::string> starts;
};

struct TCampaignFiles {
    std::string description; // empty: no description member
    std::string maps;        // empty: no mission list
    std::vector<std::string> missionMaps;
};

class CampaignScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_content.Start());
        m_mapBytes = ReadHost(CStarterContent::Path("MAPS/Two Camps.wmp"));
        ASSERT_FALSE(m_mapBytes.empty());
        m_screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        m_toolkit.desktop = m_screen->Desktop();
        m_session.screen = m_screen->Desktop();
        SetStartScreenServices(&m_starts);
        GetGameSessionState().difficulty = 0;
    }
    void TearDown() override {
        if (CCampaignScreen* screen = Screen())
            delete screen;
        m_screen.reset();
        SetStartScreenServices(nullptr);
        if (m_mount)
            UnmountPackFile(m_mount);
        InitGameSessionState();
    }

    static std::string ReadHost(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A campaign file CAMPAIGN\<name> of the temporary folder, written as the
    // campaign editor writes one.
    void MakeCampaign(const std::string& name, const TCampaignFiles& files) {
        m_folder.MakeDir("Extra/CAMPAIGN");
        const std::string path = m_folder.Dir() + "Extra/CAMPAIGN/" + name;
        _CampaignFile* campaign = CreateCampaignFile(path.c_str());
        ASSERT_NE(campaign, nullptr);
        QuorEnableFirstLevelFileOperations(1);
        if (!files.description.empty()) {
            EXPECT_EQ(ZykvWriteToFile("MAPS\\campaign description.ini", files.description.c_str(),
                                      DWORD(files.description.size() + 1)),
                      nullptr);
        }
        if (!files.maps.empty()) {
            EXPECT_EQ(WriteVfsFile("MAPS\\Maps.ini", files.maps), nullptr);
        }
        for (const std::string& map : files.missionMaps) {
            EXPECT_EQ(WriteVfsFile(("MAPS\\" + map + ".wmp").c_str(), m_mapBytes), nullptr);
        }
        QuorEnableFirstLevelFileOperations(0);
        EXPECT_EQ(FlushCmpFile(campaign), 1);
        CloseCampaignFile(campaign);
    }
    // The temporary folder's campaigns join the starter content's.
    void MountExtra() {
        m_mount = MountPackFile((m_folder.Dir() + "Extra").c_str(), MOUNT_DATADIR, 0);
        ASSERT_NE(m_mount, 0u);
    }

    CCampaignScreen* Open() {
        OpenCampaignScreen(m_screen->Desktop());
        // The first campaign, then its first mission, are chosen by posted
        // selections.
        m_screen->Pump();
        m_screen->Pump();
        return Screen();
    }
    CCampaignScreen* Screen() const {
        if (!m_screen || !m_screen->Desktop())
            return nullptr;
        for (CWindow* w = m_screen->Desktop()->GetFirstChild(); w; w = w->GetNextSibling())
            if (auto* screen = dynamic_cast<CCampaignScreen*>(w))
                return screen;
        return nullptr;
    }
    // The campaign whose row text is `text`, chosen as a click chooses it.
    void ChooseCampaign(const std::string& text) {
        CCampaignScreen* screen = Screen();
        ASSERT_NE(screen, nullptr);
        CListCtl* list = screen->GetCampaignList();
        for (int i = 0; i < list->GetCount(); ++i) {
            tagListEntry* row = list->EntryAt(i);
            if (text == row->text) {
                screen->SendMessage(list, LCM_TOGGLE, WPARAM(row), 0, 0);
                m_screen->Pump();
                return;
            }
        }
        FAIL() << "no campaign row " << text;
    }
    void ChooseMission(std::size_t i) {
        CCampaignScreen* screen = Screen();
        tagListEntry* row = screen->GetMissionList()->EntryAt(int(i));
        ASSERT_NE(row, nullptr);
        if (!(row->flags & LCE_SELECTED))
            screen->SendMessage(screen->GetMissionList(), LCM_TOGGLE, WPARAM(row), 0, 0);
        m_screen->Pump();
    }
    std::vector<std::string> MissionRows() const {
        std::vector<std::string> rows;
        CCampaignScreen* screen = Screen();
        for (std::size_t i = 0; i < screen->GetMissionCount(); ++i)
            rows.emplace_back(screen->GetMission(i).text);
        return rows;
    }
    void ClickCentre(CWindow* control) {
        const TRect& r = control->Rect();
        m_screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_screen->Pump();
    }

    CStarterContent m_content;
    CTempFolder m_folder;
    std::string m_mapBytes;
    DWORD m_mount = 0;
    CFakeToolkitInterface m_toolkit;
    CFakeToolkitSession m_session;
    CStartRecorder m_starts;
    std::unique_ptr<CTestDesktop> m_screen;
};

TEST(CampaignTextTest, TitleLineAndDescriptionOfTheDescriptionFile) {
    struct TCase {
        std::string text, title, description;
    };
    const TCase cases[] = {
        {"Saga\r\nFirst line\r\nSecond line", "Saga", "First line\r\nSecond line"},
        {"Saga\nText", "Saga", "Text"},
        {"Saga\rText", "Saga", "Text"},
        {"Only a title", "Only a title", ""},
        {"Saga\r\n", "Saga", ""},
        // One CR and one LF go with the title, the rest stays.
        {"Saga\r\n\r\nText", "Saga", "\r\nText"},
        {std::string("Saga\r\nText\0hidden", 18), "Saga", "Text"},
        {"\r\nNo title", "", "No title"},
        {std::string(300, 'x') + "\r\nText", std::string(254, 'x'), "Text"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(CampaignTitleLine(c.text), c.title) << c.text;
        EXPECT_EQ(CampaignDescriptionText(c.text), c.description) << c.text;
    }
    EXPECT_EQ(MissionMapPath("first"), "MAPS\\first.wmp");
}

TEST_F(CampaignScreenTest, CampaignsAndTheirOpenMissionsAreListed) {
    MakeCampaign("crlf.wcm",
                 {"Saga of Two\r\nThe first line.\r\nThe second line.",
                  "[maps]\r\nfirst=yes\r\nsecond=Yes\r\nlocked=no\r\nghost=yes\r\nbad\\key=yes\r\n",
                  {"first", "second", "locked"}});
    MakeCampaign("OneLine.WCM", {"Lonely Title", "[maps]\r\nfirst=YES\r\n", {"first"}});
    MakeCampaign("nodesc.wcm", {"", "", {"first"}});
    MakeCampaign("long.wcm", {std::string(300, 'L') + "\r\nText", "[maps]\r\n", {}});
    m_folder.Write("Extra/CAMPAIGN/Broken.wcm", std::string(700, '\x5A'));
    m_folder.Write("Extra/CAMPAIGN/short.wcm", m_folder.Read("Extra/CAMPAIGN/crlf.wcm").substr(0, 40));
    m_folder.Write("Extra/CAMPAIGN/notes.txt", "not a campaign");
    MountExtra();

    CCampaignScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> rows, paths;
    for (std::size_t i = 0; i < screen->GetCampaignCount(); ++i) {
        rows.emplace_back(screen->GetCampaign(i).text);
        paths.emplace_back(screen->GetCampaign(i).path);
    }
    // The starter content's campaign comes first (the program's folder is
    // searched before the data folder); damaged files are listed as such,
    // under the name as the folder spells it, after those that can be
    // played; other names are left out.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"The First Realm", "Saga of Two", std::string(254, 'L'), "nodesc",
                                        "Lonely Title", "Broken (damaged)", "short (damaged)"}));
    EXPECT_EQ(paths[1], "CAMPAIGN\\crlf.wcm");
    EXPECT_EQ(paths[4], "CAMPAIGN\\oneline.wcm");
    EXPECT_EQ(screen->GetCampaignList()->GetCount(), 7);

    // The first campaign and its first mission are chosen at once.
    ASSERT_EQ(screen->GetChosenCampaign(), &screen->GetCampaign(0));
    EXPECT_EQ(screen->GetCampaignDescription().rfind("A young realm by a lake", 0), 0u);
    EXPECT_EQ(MissionRows(), (std::vector<std::string>{"The Lake Border"}));
    ASSERT_EQ(screen->GetChosenMission(), &screen->GetMission(0));
    EXPECT_EQ(screen->GetMission(0).name, std::string("lake"));
    EXPECT_EQ(screen->GetMissionDescription().rfind("A rival realm", 0), 0u);
    EXPECT_TRUE(IsButtonEnabled(screen->GetPlayButton()));

    struct TCase {
        std::string row, description;
        std::vector<std::string> missions;
    };
    const std::string damaged = "This campaign file is damaged: the game cannot open it.";
    const TCase cases[] = {
        // A damaged file says so and offers nothing to play.
        {"Broken (damaged)", damaged, {}},
        {"short (damaged)", damaged, {}},
        // Values "yes" in any case; "no" never; a key whose map is missing
        // under its key; a key that is no plain file name never.
        {"Saga of Two", "The first line.\r\nThe second line.", {"Two Camps", "Two Camps", "ghost"}},
        {"Lonely Title", "", {"Two Camps"}},
        // Without a description file, and without a mission list: the
        // program's own MAPS\maps.ini does not stand in for it.
        {"nodesc", "", {}},
        {std::string(254, 'L'), "Text", {}},
    };
    for (const TCase& c : cases) {
        ChooseCampaign(c.row);
        screen = Screen();
        ASSERT_NE(screen, nullptr);
        // The damaged file's text may go on with advice.
        if (c.description == damaged)
            EXPECT_EQ(screen->GetCampaignDescription().rfind(damaged, 0), 0u) << c.row;
        else
            EXPECT_EQ(screen->GetCampaignDescription(), c.description) << c.row;
        EXPECT_EQ(MissionRows(), c.missions) << c.row;
        EXPECT_EQ(screen->GetMissionList()->GetCount(), int(c.missions.size()));
        EXPECT_EQ(screen->GetChosenMission(), c.missions.empty() ? nullptr : &screen->GetMission(0));
        EXPECT_EQ(IsButtonEnabled(screen->GetPlayButton()), !c.missions.empty()) << c.row;
    }

    // The mission without its map is listed, but cannot be played.
    ChooseCampaign("Saga of Two");
    ChooseMission(2);
    screen = Screen();
    EXPECT_EQ(screen->GetChosenMission(), &screen->GetMission(2));
    EXPECT_EQ(screen->GetMission(2).name, std::string("ghost"));
    EXPECT_FALSE(IsButtonEnabled(screen->GetPlayButton()));
    EXPECT_EQ(screen->GetMissionDescription(), "");
    ClickCentre(screen->GetPlayButton());
    EXPECT_TRUE(m_starts.starts.empty());
    EXPECT_EQ(Screen(), screen);
    ChooseMission(1);
    EXPECT_TRUE(IsButtonEnabled(screen->GetPlayButton()));
    EXPECT_EQ(screen->GetMissionDescription(), "Two realms face each other across a lake.");
}

TEST_F(CampaignScreenTest, DifficultyAndPlayStartTheChosenMission) {
    MakeCampaign("saga.wcm", {"Saga\r\nText",
                              "[maps]\r\nprologue=no\r\nfirst=yes\r\nsecond=yes\r\n",
                              {"prologue", "first", "second"}});
    MountExtra();
    CCampaignScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    // Normal at start, then a step forward with the arrow.
    EXPECT_EQ(GetGameSessionState().difficulty, 1);
    EXPECT_EQ(screen->GetDifficulty()->GetCurrent(), 1);
    ClickCentre(screen->GetDifficulty()->GetForwardArrow());
    m_screen->Pump();
    EXPECT_EQ(screen->GetDifficulty()->GetCurrent(), 2);
    EXPECT_EQ(GetGameSessionState().difficulty, 2);
    ClickCentre(screen->GetDifficulty()->GetForwardArrow());
    m_screen->Pump();
    EXPECT_EQ(GetGameSessionState().difficulty, 0);

    ChooseCampaign("Saga");
    ChooseMission(1);
    GetGameSessionState().savedFogOfWar = 0;
    GetGameSessionState().savedExploreMap = 1;
    ClickCentre(Screen()->GetPlayButton());
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_EQ(m_starts.starts, (std::vector<std::string>{"CAMPAIGN\\saga.wcm|MAPS\\second.wmp"}));
    EXPECT_EQ(GetGameSessionState().savedFogOfWar, 1u);
    EXPECT_EQ(GetGameSessionState().savedExploreMap, 0u);
}

TEST_F(CampaignScreenTest, BackAndEscReturnToTheSinglePlayerMenu) {
    CCampaignScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(m_screen->Desktop()->GetFocus(), screen);
    ClickCentre(screen->GetBackButton());
    EXPECT_EQ(Screen(), nullptr);
    ASSERT_NE(GetSingleMenu(), nullptr);
    delete GetSingleMenu();

    screen = Open();
    ASSERT_NE(screen, nullptr);
    m_screen->PressKey(VK_ESCAPE);
    m_screen->Pump();
    EXPECT_EQ(Screen(), nullptr);
    ASSERT_NE(GetSingleMenu(), nullptr);
    delete GetSingleMenu();
    EXPECT_TRUE(m_starts.starts.empty());
}

} // namespace

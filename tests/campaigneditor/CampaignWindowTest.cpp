#include "campaigneditor/app/CampaignApp.h"
#include "campaigneditor/app/CampaignDlg.h"
#include "campaigneditor/resources/CampaignResourceIds.h"

#include "EditorFixtureKit.h"
#include "QuorTestPaths.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "gamedata/ExportedFiles.h"
#include "mapeditor/resources/EditorResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

using namespace mfc;

namespace {

namespace fs = std::filesystem;

const std::string kTitle = "Quor Campaign Editor";

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The main window, telling the test when it has deleted itself.
class CWatchedDlg : public CCampaignDlg {
public:
    explicit CWatchedDlg(bool* gone) : m_gone(gone) {}
    ~CWatchedDlg() override { *m_gone = true; }

private:
    bool* m_gone;
};

// The campaign editor's main window made as the application makes it, on
// the starter content, with scripted message boxes and file dialogs and a
// temporary folder of its own.
class CampaignWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.Started());
        std::string error;
        ASSERT_TRUE(LoadEditorResources(std::string(QUOR_SOURCE_DIR) + "/mapeditor/resources", error))
            << error;
        char pattern[] = "/tmp/qcwXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        setenv("TMPDIR", pattern, 1);
        dlg = new CWatchedDlg(&gone);
        dlg->m_strCampaignsDir = dir.c_str();
        dlg->m_strMapsDir = dir.c_str();
        dlg->m_nStartCommand = ID_CAMPAIGN_NEW;
        ASSERT_TRUE(dlg->Create());
    }
    void TearDown() override {
        if (!gone)
            dlg->DestroyWindow();
        AfxPumpPendingMessages();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string MapAs(const char* starter, const std::string& name) {
        fs::create_directories(fs::path(dir + name).parent_path());
        fs::copy_file(std::string(QUOR_STARTER_CONTENT) + "/MAPS/" + starter + ".wmp", dir + name,
                      fs::copy_options::overwrite_existing);
        return dir + name;
    }
    CString Title() const { return dlg->GetWindowText(); }
    void Press(UINT command) {
        dlg->GetBars().UpdateCommandStates();
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }
    // The user changes the description text.
    void TypeDescription(const char* text) {
        dlg->m_wndSheet.SetActivePage(&dlg->m_pageDescription);
        dlg->m_pageDescription.SetDlgItemText(IDC_DESCRIPTION_TEXT, text);
        dlg->m_pageDescription.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DESCRIPTION_TEXT, EN_CHANGE), 0);
    }
    void Click(int control) {
        dlg->m_wndSheet.SetActivePage(&dlg->m_pageMissions);
        dlg->m_pageMissions.SendMessage(WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), 0);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        const CCheckListBox& list = dlg->m_pageMissions.m_wndList;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            entries.push_back(text.Str() + (list.GetCheck(i) ? "+" : "-"));
        }
        return entries;
    }
    bool Shown(int control) const {
        CWnd* wnd = dlg->m_pageMissions.GetDlgItem(control);
        return wnd != nullptr && wnd->IsWindowVisible();
    }
    bool Enabled(int control) const {
        CWnd* wnd = dlg->m_pageMissions.GetDlgItem(control);
        return wnd != nullptr && wnd->IsWindowEnabled();
    }

    CEditorLibrary library;
    // The application takes the program information commands.
    CQuorCampaignApp app;
    CScriptedMessageBoxes boxes;
    CScriptedFileDialogs files;
    std::string dir;
    bool gone = false;
    CWatchedDlg* dlg = nullptr;
};

TEST_F(CampaignWindowTest, StartsOnANewUntitledCampaignWithTheMissionsPage) {
    EXPECT_EQ(Title(), kTitle + " - [Untitled.wcm]");
    EXPECT_TRUE(dlg->m_campaign.IsOpen());
    EXPECT_TRUE(dlg->m_campaign.IsTemporary());
    EXPECT_EQ(dlg->m_wndSheet.GetActivePage(), &dlg->m_pageMissions);
    EXPECT_EQ(dlg->GetBars().GetStatusText(), "Ready");
    // The sheet stands where its placeholder was.
    EXPECT_TRUE(dlg->m_wndSheet.IsWindowVisible());
    EXPECT_FALSE(dlg->GetDlgItem(IDC_SHEET_PLACE)->IsWindowVisible());
    // A button's prompt shows while the mouse is on it, then the idle prompt.
    EXPECT_EQ(dlg->SendMessage(WM_SETMESSAGESTRING, ID_CAMPAIGN_OPEN), LRESULT(AFX_IDS_IDLEMESSAGE));
    EXPECT_EQ(dlg->GetBars().GetStatusText(), "Open a campaign file");
    dlg->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(dlg->GetBars().GetStatusText(), "Ready");
    EXPECT_TRUE(boxes.m_shown.empty());
    // Saving an unmodified campaign writes nothing and asks nothing.
    Press(ID_CAMPAIGN_SAVE);
    EXPECT_TRUE(files.m_requests.empty());
    EXPECT_EQ(Title(), kTitle + " - [Untitled.wcm]");
}

TEST_F(CampaignWindowTest, CommandsAreEnabledAsTheCampaignAllows) {
    struct TRow {
        const char* state;
        bool open, save, info, add, describe;
    };
    std::vector<TRow> seen;
    const auto look = [&](const char* state) {
        dlg->GetBars().UpdateCommandStates();
        dlg->m_wndSheet.SetActivePage(&dlg->m_pageDescription);
        const bool describe = dlg->m_pageDescription.GetDlgItem(IDC_DESCRIPTION_TEXT)->IsWindowEnabled();
        dlg->m_wndSheet.SetActivePage(&dlg->m_pageMissions);
        CDialogBars& bars = dlg->GetBars();
        EXPECT_TRUE(bars.IsButtonEnabled(ID_CAMPAIGN_NEW)) << state;
        seen.push_back({state, bars.IsButtonEnabled(ID_CAMPAIGN_OPEN) != 0,
                        bars.IsButtonEnabled(ID_CAMPAIGN_SAVE) != 0,
                        bars.IsButtonEnabled(ID_PROGRAM_INFO) != 0, Enabled(IDC_MISSION_ADD), describe});
    };
    look("new");
    // A new campaign that cannot be made: no temporary folder.
    setenv("TMPDIR", (dir + "missing").c_str(), 1);
    Press(ID_CAMPAIGN_NEW);
    look("none");
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_NE(boxes.m_shown[0].text.find("No new campaign"), std::string::npos);
    EXPECT_EQ(Title(), kTitle + " - [Untitled.wcm]");
    // The mission commands do nothing without a campaign: no file dialog.
    Click(IDC_MISSION_ADD);
    dlg->m_pageMissions.OnAdd();
    EXPECT_TRUE(files.m_requests.empty());
    setenv("TMPDIR", dir.c_str(), 1);
    Press(ID_CAMPAIGN_NEW);
    TypeDescription("A tale");
    files.Answer(dir + "Saga.wcm");
    Press(ID_CAMPAIGN_SAVE);
    look("named");

    const std::vector<std::tuple<std::string, bool, bool, bool, bool, bool>> expected = {
        {"new", true, true, true, true, true},
        {"none", true, false, true, false, false},
        {"named", true, true, true, true, true},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const TRow& r = seen[i];
        EXPECT_EQ(std::make_tuple(std::string(r.state), r.open, r.save, r.info, r.add, r.describe),
                  expected[i]);
    }
}

// A description's CR LF line breaks survive a character typed and taken back
// in the page's edit, as they survive a save: the player's file keeps them.
// The edit counts each break as its two characters, as the text reads.
TEST_F(CampaignWindowTest, ADescriptionKeepsItsCrLfLineBreaksThroughAnEdit) {
    const CString text = "The Saga\r\nLong ago, two realms.\r\n\r\nThe end.";
    dlg->m_campaign.SetDescription(text);
    dlg->m_pageDescription.SetLoaded(FALSE);
    dlg->m_wndSheet.SetActivePage(&dlg->m_pageDescription);
    auto* edit = dynamic_cast<CEdit*>(dlg->m_pageDescription.GetDlgItem(IDC_DESCRIPTION_TEXT));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetLineCount(), 4) << "one line per break, none for the CR";
    // What the player types in place of the selection, as the edit reports it.
    const auto type = [&](int start, int end, const char* typed) {
        edit->SetSel(start, end);
        edit->ReplaceSel(typed);
        dlg->m_pageDescription.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DESCRIPTION_TEXT, EN_CHANGE), 0);
    };
    const int length = text.GetLength();
    type(length, length, "!");
    EXPECT_EQ(dlg->m_campaign.GetDescription(), text + "!");
    type(length, length + 1, "");
    EXPECT_EQ(dlg->m_campaign.GetDescription(), text);
    EXPECT_EQ(dlg->m_pageDescription.GetDlgItemText(IDC_DESCRIPTION_TEXT), text);
    // Past the first break: "Long ago" stands after its ten characters.
    type(10, 18, "Once");
    EXPECT_EQ(dlg->m_campaign.GetDescription(), "The Saga\r\nOnce, two realms.\r\n\r\nThe end.");
    // A break typed in keeps the same pair.
    type(4, 5, "\r\n");
    EXPECT_EQ(dlg->m_campaign.GetDescription(), "The \r\naga\r\nOnce, two realms.\r\n\r\nThe end.");
    EXPECT_EQ(edit->GetLineCount(), 5);
}

TEST_F(CampaignWindowTest, NewAsksBeforeUnsavedWorkIsLost) {
    TypeDescription("Long ago");
    EXPECT_EQ(Title(), kTitle + " - [Untitled.wcm*]");
    const std::string first = dlg->m_campaign.GetFileName().Str();

    // Yes, then Cancel in the file dialog: the old campaign stays as it was.
    boxes.Answer(IDYES);
    Press(ID_CAMPAIGN_NEW);
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_EQ(boxes.m_shown[0].text, "Save the changes to Untitled?");
    EXPECT_EQ(boxes.m_shown[0].type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
    ASSERT_EQ(files.m_requests.size(), 1u);
    EXPECT_FALSE(files.m_requests[0].open);
    EXPECT_EQ(dlg->m_campaign.GetFileName(), first.c_str());
    EXPECT_EQ(dlg->m_campaign.GetDescription(), "Long ago");
    EXPECT_EQ(Title(), kTitle + " - [Untitled.wcm*]");

    // Cancel in the question: the same.
    boxes.Answer(IDCANCEL);
    Press(ID_CAMPAIGN_NEW);
    EXPECT_EQ(dlg->m_campaign.GetFileName(), first.c_str());

    // No: a new campaign, the old temporary file gone.
    boxes.Answer(IDNO);
    Press(ID_CAMPAIGN_NEW);
    EXPECT_NE(dlg->m_campaign.GetFileName(), first.c_str());
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(Title(), kTitle + " - [Untitled.wcm]");
    dlg->m_wndSheet.SetActivePage(&dlg->m_pageDescription);
    EXPECT_EQ(dlg->m_pageDescription.GetDlgItemText(IDC_DESCRIPTION_TEXT), "");
}

TEST_F(CampaignWindowTest, SaveGivesANameAndAFailedSaveKeepsTheChanges) {
    TypeDescription("Draft");
    // A folder that does not exist: reported, nothing lost.
    files.Answer(dir + "no/such/Saga.wcm");
    Press(ID_CAMPAIGN_SAVE);
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_NE(boxes.m_shown[0].text.find("could not be saved"), std::string::npos);
    EXPECT_TRUE(dlg->m_campaign.IsTemporary());
    EXPECT_EQ(Title(), kTitle + " - [Untitled.wcm*]");

    files.Answer(dir + "Saga.wcm");
    Press(ID_CAMPAIGN_SAVE);
    EXPECT_EQ(Title(), kTitle + " - [Saga.wcm]");
    EXPECT_FALSE(dlg->m_campaign.IsTemporary());
    // Each dialog starts in the folder of the file chosen last.
    EXPECT_EQ(files.m_requests.front().initialFolder, dir);
    EXPECT_EQ(files.m_requests.back().initialFolder, dir + "no/such");
    EXPECT_EQ(files.m_requests.back().filters.at(0).second, "*.wcm");

    // A named campaign saves in place without a dialog.
    TypeDescription("Final");
    Press(ID_CAMPAIGN_SAVE);
    EXPECT_EQ(files.m_requests.size(), 2u);
    EXPECT_EQ(Title(), kTitle + " - [Saga.wcm]");

    // Opening a file that is no campaign starts a new, untitled one.
    std::ofstream(dir + "plain.wcm") << "just text";
    files.Answer(dir + "plain.wcm");
    Press(ID_CAMPAIGN_OPEN);
    ASSERT_EQ(boxes.m_shown.size(), 2u);
    EXPECT_EQ(boxes.m_shown[1].text.rfind(dir + "plain.wcm\n", 0), 0u);
    EXPECT_TRUE(dlg->m_campaign.IsTemporary());
    EXPECT_EQ(Title(), kTitle + " - [Untitled.wcm]");

    // The saved one opens with its name and description.
    files.Answer(dir + "Saga.wcm");
    Press(ID_CAMPAIGN_OPEN);
    EXPECT_EQ(Title(), kTitle + " - [Saga.wcm]");
    EXPECT_EQ(dlg->m_campaign.GetDescription(), "Final");
}

TEST_F(CampaignWindowTest, EnterEscapeAndTheCloseBoxAskBeforeClosing) {
    struct TCase {
        const char* how;
        std::function<void(CCampaignDlg*)> close;
    } cases[] = {
        {"escape", [](CCampaignDlg* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
        {"enter", [](CCampaignDlg* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }},
        {"close box", [](CCampaignDlg* d) { d->SendMessage(WM_CLOSE); }},
    };
    TypeDescription("Unsaved");
    const std::string temporary = dlg->m_campaign.GetFileName().Str();
    for (const TCase& c : cases) {
        boxes.Answer(IDCANCEL);
        c.close(dlg);
        ASSERT_FALSE(gone) << c.how;
        EXPECT_EQ(dlg->m_campaign.GetDescription(), "Unsaved") << c.how;
        EXPECT_TRUE(fs::exists(temporary)) << c.how;
    }
    EXPECT_EQ(boxes.m_shown.size(), 3u);
    // The desktop's end of session is refused the same way.
    boxes.Answer(IDCANCEL);
    EXPECT_EQ(dlg->SendMessage(WM_QUERYENDSESSION), 0);
    // No: the window ends and the temporary file with it.
    boxes.Answer(IDNO);
    dlg->SendMessage(WM_CLOSE);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(CampaignWindowTest, MissionsAreAddedReplacedCheckedAndRemoved) {
    EXPECT_FALSE(Shown(IDC_MISSION_REMOVE));
    const std::string fords = MapAs("Four Fords", "a/Fords.wmp");
    const std::string camps = MapAs("Two Camps", "b/Camps.wmp");
    std::ofstream(dir + "notes.txt") << "skipped";
    files.Answer(fords + "\n" + dir + "notes.txt\n" + camps);
    Click(IDC_MISSION_ADD);
    ASSERT_EQ(files.m_requests.size(), 1u);
    EXPECT_TRUE(files.m_requests[0].flags & OFN_ALLOWMULTISELECT);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Four Fords-", "Two Camps-"}));
    EXPECT_EQ(dlg->m_pageMissions.m_wndList.GetCurSel(), 1);
    EXPECT_EQ(Title(), kTitle + " - [Untitled.wcm*]");
    EXPECT_EQ(dlg->m_strMapsDir, (dir + "b").c_str());
    for (int id : {IDC_MISSION_EXPORT, IDC_MISSION_REMOVE, IDC_MISSION_DESCRIPTION, IDC_MISSION_INFO,
                   IDC_MISSIONS_LABEL})
        EXPECT_TRUE(Shown(id)) << id;

    // The user marks the first mission.
    dlg->m_pageMissions.m_wndList.SetCheck(0, 1);
    dlg->m_pageMissions.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MISSION_LIST, CLBN_CHKCHANGE), 0);
    EXPECT_TRUE(dlg->m_campaign.GetMissions().front()->m_bChecked);

    // A map of a name already in the campaign: No keeps the old mission.
    const std::string again = MapAs("Wild Meadow", "c/fords.WMP");
    files.Answer(again);
    boxes.Answer(IDNO);
    Click(IDC_MISSION_ADD);
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_EQ(boxes.m_shown[0].text.rfind("fords.WMP\n", 0), 0u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Four Fords+", "Two Camps-"}));
    // Yes replaces it: the new one comes last, unmarked.
    files.Answer(again);
    boxes.Answer(IDYES);
    Click(IDC_MISSION_ADD);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Two Camps-", "Wild Meadow-"}));
    // A file that is no map gives the failure message and adds nothing.
    std::ofstream(dir + "bad.wmp") << "no map";
    files.Answer(dir + "bad.wmp");
    Click(IDC_MISSION_ADD);
    ASSERT_EQ(boxes.m_shown.size(), 3u);
    EXPECT_NE(boxes.m_shown[2].text.find("'" + dir + "bad.wmp'"), std::string::npos);

    // Export copies the selected map out.
    dlg->m_pageMissions.m_wndList.SetCurSel(0);
    files.Answer(dir + "out.wmp");
    Click(IDC_MISSION_EXPORT);
    EXPECT_EQ(FileBytes(dir + "out.wmp"), FileBytes(camps));

    // Marks survive Save and Open.
    dlg->m_pageMissions.m_wndList.SetCheck(1, 1);
    dlg->m_pageMissions.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MISSION_LIST, CLBN_CHKCHANGE), 0);
    files.Answer(dir + "Saga.wcm");
    Press(ID_CAMPAIGN_SAVE);
    files.Answer(dir + "Saga.wcm");
    Press(ID_CAMPAIGN_OPEN);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Two Camps-", "Wild Meadow+"}));

    // Removing the last entry selects the new last; removing the only one
    // hides the mission buttons.
    dlg->m_pageMissions.m_wndList.SetCurSel(1);
    Click(IDC_MISSION_REMOVE);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Two Camps-"});
    EXPECT_EQ(dlg->m_pageMissions.m_wndList.GetCurSel(), 0);
    Click(IDC_MISSION_REMOVE);
    EXPECT_TRUE(Entries().empty());
    for (int id : {IDC_MISSION_EXPORT, IDC_MISSION_REMOVE, IDC_MISSION_DESCRIPTION, IDC_MISSION_INFO,
                   IDC_MISSIONS_LABEL})
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_TRUE(Shown(IDC_MISSION_ADD));
    EXPECT_EQ(Title(), kTitle + " - [Saga.wcm*]");
}

} // namespace

namespace {

// The program as main starts it: the settings under the map editor's
// profile, the resource bundle beside the program, the engine on the game's
// folder, and the main window on a new campaign.
TEST(CampaignProgramTest, StartsLikeMainAndEndsWithItsWindow) {
    char pattern[] = "/tmp/qcpXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/";
    setenv("XDG_CONFIG_HOME", pattern, 1);
    setenv("TMPDIR", pattern, 1);
    CSettingsStore settings(CSettingsStore::PathFor("Brennick\\Quor", "QuorEdit"));
    ASSERT_TRUE(settings.WriteString("", "CampaignsDir", dir + "campaigns"));
    ASSERT_TRUE(settings.WriteString("", "MapsDir", dir + "maps"));
    CScriptedMessageBoxes boxes;
    {
        CQuorCampaignApp app;
        ASSERT_TRUE(app.InitInstance());
        auto* dlg = dynamic_cast<CCampaignDlg*>(app.m_pMainWnd);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetWindowText(), kTitle + " - [Untitled.wcm]");
        EXPECT_EQ(dlg->m_strCampaignsDir, (dir + "campaigns").c_str());
        EXPECT_EQ(dlg->m_strMapsDir, (dir + "maps").c_str());
        EXPECT_TRUE(dlg->m_campaign.IsOpen());
        const std::string temporary = dlg->m_campaign.GetFileName().Str();
        EXPECT_EQ(temporary.rfind(dir, 0), 0u);
        app.OnIdle(0);
        EXPECT_TRUE(dlg->GetBars().IsButtonEnabled(ID_PROGRAM_INFO));
        dlg->SendMessage(WM_CLOSE);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        EXPECT_FALSE(fs::exists(temporary));
        app.ExitInstance();
    }
    AfxPumpPendingMessages();
    EXPECT_TRUE(boxes.m_shown.empty());
    // Reading the settings wrote nothing back.
    EXPECT_EQ(FileBytes(settings.Path()), settings.Text());
    std::error_code ec;
    fs::remove_all(dir, ec);
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace

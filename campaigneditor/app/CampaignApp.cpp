/*
 * Starts the editor in a fixed order: engine and resource bundle, message caption, terrain sets,
 * stored folders, then the main window. Each step relies on those before it, and a failed start
 * ends InitInstance with FALSE. ExitInstance undoes the engine part, guided by m_engineStarted.
 * While the program runs, OnIdle keeps the window's command states current.
 */
#include "campaigneditor/app/CampaignApp.h"

#include "campaigneditor/app/CampaignDlg.h"
#include "campaigneditor/dialogs/MissionDialogs.h"
#include "campaigneditor/resources/CampaignResourceIds.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/ResourceBundle.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/TerrainSets.h"
#include "mapeditor/resources/EditorResources.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Never returns null: an unknown id gives an empty string. The pointer leads into the bundle's own
// string, so callers must not free it.
const char* Text(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? text->c_str() : "";
}

} // namespace

CQuorCampaignApp::CQuorCampaignApp() : CWinApp("QuorCampaign") {
    // The main window is looked up when the command runs, since none exists yet while the
    // application is being constructed.
    const auto showInfo = [] {
        CProgramInfoDlg dialog(mfc::AfxGetMainWnd());
        dialog.DoModal();
    };
    OnCommandEntry(ID_PROGRAM_INFO, showInfo);
    OnCommandEntry(ID_PROGRAM_INFO_MENU, showInfo);
}

BOOL CQuorCampaignApp::InitInstance() {
    // The engine's file system comes first: it knows the program's folder,
    // where the resource bundle lies beside the game's ini file.
    TEditorEngineStart start;
    const bool resources = StartEditorEngine("QuorCampaign", start);
    // Stored ahead of the early returns, so that ExitInstance knows of a started file system even
    // when the start fails later.
    m_engineStarted = start.fileSystemStarted;
    m_strExeDir = start.programFolder;
    const std::string& engineError = start.engineError;
    if (!resources)
        return FALSE;
    mfc::SetMessageBoxCaption(CampaignAppTitle().Str());
    // Without the game's folder and its ini file there is nothing to edit.
    if (!engineError.empty()) {
        const std::string message = std::string(Text(IDS_NO_GAME_FOLDER)) + "\n" + engineError;
        mfc::AfxMessageBox(message.c_str(), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    QuorLoadTerrainSets();
    // Both editors keep their settings under the map editor's profile.
    SetRegistryKey("Brennick\\Quor");
    SetProfileName("QuorEdit");
    // Both folders fall back to the program's folder when the profile has no entry.
    m_strCampaignsDir = GetProfileString("", "CampaignsDir", m_strExeDir);
    m_strMapsDir = GetProfileString("", "MapsDir", m_strExeDir);
    try {
        auto* dialog = new CCampaignDlg;
        m_pMainWnd = dialog;
        dialog->m_strCampaignsDir = m_strCampaignsDir;
        dialog->m_strMapsDir = m_strMapsDir;
        // Folders and start command must be set before Create, because OnInitDialog already reads
        // them.
        dialog->m_nStartCommand = ID_CAMPAIGN_NEW;
        if (!dialog->Create()) {
            m_pMainWnd = nullptr;
            delete dialog;
            return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        m_pMainWnd = nullptr;
        return FALSE;
    }
}

int CQuorCampaignApp::ExitInstance() {
    if (m_engineStarted) {
        // The terrain sets go before the file system, the reverse of the starting order; clearing
        // the flag makes a second call skip both.
        QuorFreeTerrainSets();
        QuorDoneFileSystem();
        m_engineStarted = false;
    }
    return CWinApp::ExitInstance();
}

BOOL CQuorCampaignApp::OnIdle(LONG count) {
    CWinApp::OnIdle(count);
    // The cast also yields null when the main window is already gone, so idle time during closing
    // does nothing here.
    if (auto* dialog = dynamic_cast<CCampaignDlg*>(m_pMainWnd);
        dialog != nullptr && dialog->GetWidget() != nullptr)
        dialog->GetBars().UpdateCommandStates();
    return FALSE;
}

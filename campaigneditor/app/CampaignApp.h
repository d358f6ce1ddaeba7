// The campaign editor's application: starts the settings, the engine's file
// system and the terrain sets, and makes the main window, which opens on a
// new campaign; stops them again at the end.
#pragma once

#include "compat/mfc/App.h"

class CCampaignDlg;

class CQuorCampaignApp : public mfc::CWinApp {
public:
    CQuorCampaignApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;

    mfc::CString m_strExeDir;
    mfc::CString m_strCampaignsDir;
    mfc::CString m_strMapsDir;

private:
    bool m_engineStarted = false;
};

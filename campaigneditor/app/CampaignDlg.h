// The campaign editor's main window: a modeless dialog with a tool bar and
// a status bar around a sheet of two pages (missions and description), the
// campaign being edited, and the commands New, Open and Save with the
// questions that keep unsaved work from being lost when the campaign is
// left. Its title is "app - [name.wcm]" with a '*' while modified.
#pragma once

#include "campaigneditor/app/ModelessMain.h"
#include "campaigneditor/dialogs/CampaignPages.h"
#include "campaigneditor/model/Campaign.h"
#include "compat/mfc/PropertySheet.h"

class CCampaignDlg : public CModelessMain, public ICampaignTitle {
public:
    CCampaignDlg();
    ~CCampaignDlg() override;

    // Makes the window from its template with the tool bar's buttons.
    BOOL Create();
    BOOL OnInitDialog() override;
    // The default button and Escape go through the closing steps.
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CString GetTitle() const override { return GetWindowText(); }
    void SetTitle(const char* title) override { SetWindowText(title); }

    void OnNew();
    void OnOpen();
    void OnSave();
    // The closing steps: asks to save first; true when the window ended.
    bool OnClose();
    // The desktop session ends: true (non-zero) when the campaign may go.
    LRESULT OnQueryEndSession();

    CCampaign m_campaign;
    UINT m_nStartCommand = 0;
    CString m_strCampaignsDir;
    CString m_strMapsDir;
    mfc::CPropertySheet m_wndSheet;
    CDescriptionPage m_pageDescription;
    CMissionsPage m_pageMissions;

private:
    int AskSave(const CString& name);
    // Open or save dialog for a campaign file; IDOK with the path.
    int ChooseCampaignFile(bool open, CString& path);
    // Saves a modified campaign when the user wants to; false stops the
    // flow that asked (cancelled, or the save failed).
    bool SaveBeforeLeaving();
    // Saves under a name chosen by the user; false when cancelled or failed.
    bool SaveAsChosen();
    // The pages are filled again and the title shows `name`.
    void ShowCampaign(const CString& name);
    void ReportSkippedMissions();
};

// The application title string.
CString CampaignAppTitle();

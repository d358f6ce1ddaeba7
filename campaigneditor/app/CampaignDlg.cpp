/*
 * Runs the life of one campaign in the main window. New, Open, closing and the end of the session
 * first pass SaveBeforeLeaving, and a false answer leaves everything as it was. Afterwards the old
 * campaign is closed, and New and Open hand the next one to ShowCampaign, which has the pages
 * filled again. Both pages work on the same m_campaign through pointers set in OnInitDialog.
 */
#include "campaigneditor/app/CampaignDlg.h"

#include "campaigneditor/resources/CampaignResourceIds.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/ResourceBundle.h"
#include "mapeditor/app/FileConstants.h"

#include <algorithm>

namespace {

const char* Text(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? text->c_str() : "";
}

CString BaseName(const CString& path) {
    CString folder, base, extension;
    SplitMapPath(path, folder, base, extension);
    return base;
}

} // namespace

CString CampaignAppTitle() {
    return Text(IDS_APP_TITLE);
}

CCampaignDlg::CCampaignDlg() {
    OnCommandEntry(ID_CAMPAIGN_NEW, [this] { OnNew(); });
    OnCommandEntry(ID_CAMPAIGN_OPEN, [this] { OnOpen(); });
    OnCommandEntry(ID_CAMPAIGN_SAVE, [this] { OnSave(); });
    // Saving needs an open campaign.
    OnUpdateEntry(ID_CAMPAIGN_SAVE, [this](mfc::CCmdUI* ui) { ui->Enable(m_campaign.IsOpen()); });
    OnMessageEntry(mfc::WM_QUERYENDSESSION, [this](WPARAM, LPARAM) { return OnQueryEndSession(); });
    m_campaign.SetTitleWindow(this);
}

CCampaignDlg::~CCampaignDlg() {
    // The campaign is a member and outlives this body, so it must let go of the window before the
    // window's own parts are destroyed.
    m_campaign.SetTitleWindow(nullptr);
}

BOOL CCampaignDlg::Create() {
    return CModelessMain::Create(IDD_CAMPAIGN, {0},
                                 {ID_CAMPAIGN_NEW, ID_CAMPAIGN_OPEN, ID_CAMPAIGN_SAVE, 0, ID_PROGRAM_INFO},
                                 IDD_CAMPAIGN);
}

BOOL CCampaignDlg::OnInitDialog() {
    CModelessMain::OnInitDialog();
    // The pages get their campaign before the sheet exists, so that a page activated during
    // creation already finds it.
    m_pageMissions.SetCampaign(&m_campaign, &m_strMapsDir);
    m_pageDescription.SetCampaign(&m_campaign);
    m_wndSheet.AddPage(&m_pageMissions);
    m_wndSheet.AddPage(&m_pageDescription);
    if (!m_wndSheet.Create(this))
        return TRUE;
    mfc::PlaceAtDlgItem(this, IDC_SHEET_PLACE, &m_wndSheet);
    // With any other start command the window opens without a campaign, and Save stays disabled.
    if (m_nStartCommand == ID_CAMPAIGN_NEW)
        OnNew();
    m_bars.UpdateCommandStates();
    return TRUE;
}

LRESULT CCampaignDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Caught ahead of the WM_CLOSE entry of CModelessMain, which would destroy the window without
    // asking about unsaved work.
    if (message == mfc::WM_CLOSE) {
        OnClose();
        return 0;
    }
    return CModelessMain::WindowProc(message, wParam, lParam);
}

void CCampaignDlg::OnOK() {
    OnClose();
}

void CCampaignDlg::OnCancel() {
    OnClose();
}

// An empty name stands for a campaign without a file and is shown as untitled. The result is
// IDYES, IDNO or IDCANCEL.
int CCampaignDlg::AskSave(const CString& name) {
    CString question;
    question.Format("%s %s?", Text(IDS_SAVE_QUESTION),
                    name.IsEmpty() ? Text(IDS_UNTITLED) : name.GetString());
    return mfc::AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
}

int CCampaignDlg::ChooseCampaignFile(bool open, CString& path) {
    CString filter;
    filter.Format("%s (*%s)|*%s||", Text(IDS_CAMPAIGN_FILTER), kCampaignExtension, kCampaignExtension);
    const DWORD flags = open ? mfc::OFN_FILEMUSTEXIST | mfc::OFN_HIDEREADONLY
                             : mfc::OFN_OVERWRITEPROMPT | mfc::OFN_HIDEREADONLY;
    mfc::CFileDialog dialog(open ? TRUE : FALSE, kCampaignExtension, nullptr, flags, filter, this);
    dialog.m_ofn.lpstrInitialDir = m_strCampaignsDir;
    // Emptied first, so a cancelled dialog leaves no old path with the caller.
    path.Empty();
    if (dialog.DoModal() != IDOK)
        return IDCANCEL;
    path = dialog.GetPathName();
    // Either kind of slash may come last, and ReverseFind gives -1 for a missing one. For
    // "C:/a\b.wcm" the positions are 2 and 4, so the next dialog starts in "C:/a". With no slash
    // at all the folder stays unchanged.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    if (slash >= 0)
        m_strCampaignsDir = path.Left(slash);
    return IDOK;
}

bool CCampaignDlg::SaveAsChosen() {
    CString path;
    if (ChooseCampaignFile(false, path) != IDOK)
        return false;
    if (!m_campaign.SaveAs(path)) {
        CString message;
        message.Format("%s\n%s", Text(IDS_SAVE_FAILED), path.GetString());
        mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        return false;
    }
    m_campaign.SetTitle(CampaignAppTitle(), BaseName(m_campaign.GetFileName()));
    return true;
}

bool CCampaignDlg::SaveBeforeLeaving() {
    if (!m_campaign.IsOpen() || !m_campaign.IsModified())
        return true;
    const int answer = AskSave(m_campaign.IsTemporary() ? CString() : m_campaign.GetFileName());
    if (answer == IDCANCEL)
        return false;
    // Answering No lets the caller go on and drop the changes; the campaign itself is not touched
    // here.
    if (answer != IDYES)
        return true;
    if (m_campaign.IsTemporary())
        return SaveAsChosen();
    if (!m_campaign.Save()) {
        CString message;
        message.Format("%s\n%s", Text(IDS_SAVE_FAILED), m_campaign.GetFileName().GetString());
        mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

void CCampaignDlg::ShowCampaign(const CString& name) {
    // A campaign that could not be made has nothing unsaved.
    if (!m_campaign.IsOpen())
        m_campaign.SetModified(FALSE);
    // Clearing both marks makes the pages take their contents from the new campaign instead of
    // keeping those of the last one.
    m_pageMissions.SetFilled(FALSE);
    m_pageDescription.SetLoaded(FALSE);
    // If the missions page is already in front, no page change would trigger the filling, so
    // OnSetActive is called directly.
    if (m_wndSheet.GetActivePage() == &m_pageMissions)
        m_pageMissions.OnSetActive();
    else
        m_wndSheet.SetActivePage(&m_pageMissions);
    m_campaign.SetTitle(CampaignAppTitle(), name);
    m_bars.UpdateCommandStates();
}

void CCampaignDlg::OnNew() {
    if (!SaveBeforeLeaving())
        return;
    m_campaign.Close();
    if (!m_campaign.CreateNew())
        mfc::AfxMessageBox(IDS_NEW_FAILED, MB_OK | MB_ICONWARNING);
    // Also reached when CreateNew failed: the pages and command states must then show that no
    // campaign is open.
    ShowCampaign(Text(IDS_UNTITLED));
}

void CCampaignDlg::OnOpen() {
    if (!SaveBeforeLeaving())
        return;
    CString path;
    if (ChooseCampaignFile(true, path) != IDOK)
        return;
    // Closed only once a file has been chosen, so cancelling the dialog keeps the current
    // campaign. If opening then fails, the old one is gone and a new untitled campaign takes its
    // place.
    m_campaign.Close();
    if (m_campaign.Open(path)) {
        ShowCampaign(BaseName(path));
        ReportSkippedMissions();
        return;
    }
    CString message;
    message.Format("%s\n%s\n%s", path.GetString(), Text(IDS_OPEN_FAILED), Text(IDS_OPEN_FAILED_HINT));
    mfc::AfxMessageBox(message, MB_OK);
    if (!m_campaign.CreateNew())
        mfc::AfxMessageBox(IDS_NEW_FAILED, MB_OK | MB_ICONWARNING);
    ShowCampaign(Text(IDS_UNTITLED));
}

void CCampaignDlg::ReportSkippedMissions() {
    // Each list that is not empty gets its own message box, with the intro text first and then one
    // name per line.
    const auto report = [](UINT intro, const std::vector<CString>& names) {
        if (names.empty())
            return;
        CString message = Text(intro);
        for (const CString& name : names)
            message += CString("\n") + name;
        mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    };
    report(IDS_UNREADABLE_MISSIONS, m_campaign.GetUnreadable());
    report(IDS_REFUSED_MISSIONS, m_campaign.GetRefused());
}

void CCampaignDlg::OnSave() {
    if (!m_campaign.IsOpen() || !m_campaign.IsModified())
        return;
    // A campaign without a file of its own needs a name from the user first; cancelling there
    // leaves it modified.
    if (m_campaign.IsTemporary()) {
        SaveAsChosen();
        return;
    }
    if (!m_campaign.Save()) {
        CString message;
        message.Format("%s\n%s", Text(IDS_SAVE_FAILED), m_campaign.GetFileName().GetString());
        mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    }
}

bool CCampaignDlg::OnClose() {
    if (!SaveBeforeLeaving())
        return false;
    m_campaign.Close();
    // The window's end deletes this object and ends the program.
    DestroyWindow();
    // The object may no longer exist here, so no member can be used after DestroyWindow.
    return true;
}

LRESULT CCampaignDlg::OnQueryEndSession() {
    // Returning 0 refuses the end of the session. Otherwise the campaign is closed but the window
    // is left standing.
    if (!SaveBeforeLeaving())
        return 0;
    m_campaign.Close();
    return 1;
}

/*
 * Gives modeless dialogs their lifetime and the main window its frame duties. Ending a dialog
 * means destroying its window, after which PostNcDestroy deletes the object. CModelessMain adds
 * tool and status bars, prompt texts and the passing of commands to the application, and ends the
 * message loop when the main window goes.
 */
#include "campaigneditor/app/ModelessMain.h"

#include "campaigneditor/resources/CampaignResourceIds.h"
#include "compat/mfc/App.h"
#include "compat/mfc/ProgramMain.h"

IMPLEMENT_DYNAMIC(CModelessDialog, mfc::CDialog)
IMPLEMENT_DYNAMIC(CModelessMain, CModelessDialog)

void CModelessDialog::OnOK() {
    // When UpdateData refuses the input, the window stays open.
    if (UpdateData(TRUE))
        DestroyWindow();
}

void CModelessDialog::OnCancel() {
    DestroyWindow();
}

void CModelessDialog::PostNcDestroy() {
    // Objects must therefore come from new and must not be deleted again or used once their window
    // has ended.
    delete this;
}

CModelessMain::CModelessMain() {
    OnMessageEntry(mfc::WM_CLOSE, [this](WPARAM, LPARAM) {
        DestroyWindow();
        mfc::AfxPostQuitMessage(0);
        return LRESULT(0);
    });
    OnMessageEntry(WM_SETMESSAGESTRING,
                   [this](WPARAM id, LPARAM) { return LRESULT(SetMessageString(UINT(id))); });
    OnMessageEntry(WM_POPMESSAGESTRING,
                   [this](WPARAM id, LPARAM) { return LRESULT(SetMessageString(UINT(id))); });
    OnCommandEntry(ID_VIEW_TOOLBAR, [this] { m_bars.ShowToolBar(!m_bars.IsToolBarVisible()); });
    OnCommandEntry(ID_VIEW_STATUS_BAR, [this] { m_bars.ShowStatusBar(!m_bars.IsStatusBarVisible()); });
    OnUpdateEntry(ID_VIEW_TOOLBAR,
                  [this](mfc::CCmdUI* ui) { ui->SetCheck(m_bars.IsToolBarVisible() ? 1 : 0); });
    OnUpdateEntry(ID_VIEW_STATUS_BAR,
                  [this](mfc::CCmdUI* ui) { ui->SetCheck(m_bars.IsStatusBarVisible() ? 1 : 0); });
}

BOOL CModelessMain::Create(UINT templateId, const std::vector<UINT>& indicators,
                           const std::vector<UINT>& buttons, UINT toolBarBitmap) {
    // Stored before the window is made, because OnInitDialog needs the buttons for the bars.
    m_indicators = indicators;
    m_buttons = buttons;
    m_nToolBarBitmap = toolBarBitmap;
    return CDialog::Create(templateId, nullptr);
}

BOOL CModelessMain::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bars.Create(this, m_buttons, AFX_IDS_IDLEMESSAGE);
    m_bars.AddAccelerators(GetTemplateId());
    m_nIDLastMessage = m_nIDTracking = AFX_IDS_IDLEMESSAGE;
    mfc::SetWndIcon(this, GetTemplateId());
    m_bars.UpdateCommandStates();
    return TRUE;
}

BOOL CModelessMain::OnCmdMsg(UINT id, int code, mfc::CCmdUI* ui, bool probe) {
    // The dialog has the first chance; only commands and their state updates go on to the
    // application, which is how ID_PROGRAM_INFO reaches its handler there.
    if (CModelessDialog::OnCmdMsg(id, code, ui, probe))
        return TRUE;
    if (code != mfc::CN_COMMAND && code != mfc::CN_UPDATE_COMMAND_UI)
        return FALSE;
    mfc::CWinApp* app = mfc::AfxGetApp();
    return app != nullptr ? app->OnCmdMsg(id, code, ui, probe) : FALSE;
}

UINT CModelessMain::SetMessageString(UINT id) {
    const UINT previous = m_nIDLastMessage;
    // An id of 0 leaves the shown prompt alone but is still recorded, so the next call returns 0
    // as the previous message.
    if (id != 0)
        m_bars.ShowPrompt(id);
    m_nIDLastMessage = m_nIDTracking = id;
    return previous;
}

void CModelessMain::PostNcDestroy() {
    if (mfc::CWinApp* app = mfc::AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        // The application's pointer is cleared before the base call, which deletes this object and
        // so must come last.
        app->m_pMainWnd = nullptr;
        mfc::AfxPostQuitMessage(0);
    }
    CModelessDialog::PostNcDestroy();
}

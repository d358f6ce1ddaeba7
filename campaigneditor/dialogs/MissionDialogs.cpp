/*
 * Implements the small dialogs that show one mission's description or information lines, and the
 * program information. Callers supply the data before DoModal, and the controls receive it while
 * the dialog initialises.
 */
#include "campaigneditor/dialogs/MissionDialogs.h"

#include "campaigneditor/model/MissionInfo.h"
#include "campaigneditor/resources/CampaignResourceIds.h"
#include "compat/mfc/Controls.h"

CMissionDescriptionDlg::CMissionDescriptionDlg(mfc::CWnd* parent)
    : CDialog(IDD_MISSION_DESCRIPTION, parent) {}

void CMissionDescriptionDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Text(dx, IDC_DESCRIPTION_TEXT, m_strDescription);
}

BOOL CMissionDescriptionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The text is shown, not selected.
    if (auto* edit = dynamic_cast<mfc::CEdit*>(GetDlgItem(IDC_DESCRIPTION_TEXT)))
        edit->SetSel(-1, 0);
    return TRUE;
}

CMissionInfoDlg::CMissionInfoDlg(const CMission* mission, mfc::CWnd* parent)
    : CDialog(IDD_MISSION_INFO, parent), m_pMission(mission) {}

void CMissionInfoDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_MISSION_INFO_LIST, m_wndList);
}

BOOL CMissionInfoDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches m_wndList to its control, so it must come
    // before the first AddString. A null mission leaves the list empty.
    CDialog::OnInitDialog();
    if (m_pMission != nullptr)
        for (const CString& line : MissionInfoLines(*m_pMission))
            m_wndList.AddString(line);
    return TRUE;
}

CProgramInfoDlg::CProgramInfoDlg(mfc::CWnd* parent) : CDialog(IDD_PROGRAM_INFO, parent) {}

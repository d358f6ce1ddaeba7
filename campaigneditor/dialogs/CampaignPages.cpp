/*
 * Connects the campaign editor's two property pages to the CCampaign object. Control handlers
 * registered in the constructors call the page methods, which change the campaign first and then
 * bring the controls into line. Each entry of the mission list carries a raw CMission pointer as
 * item data. The campaign owns those records, so an entry must go or the list be rebuilt when its
 * record is freed. The filled and loaded flags hold back needless refills on activation, so they
 * must be cleared when a page should show another campaign.
 */
#include "campaigneditor/dialogs/CampaignPages.h"

#include "campaigneditor/dialogs/MissionDialogs.h"
#include "campaigneditor/resources/CampaignResourceIds.h"
#include "compat/mfc/Providers.h"
#include "gamedata/ExportedFiles.h"
#include "mapeditor/app/FileConstants.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CMissionsPage, mfc::CPropertyPage)
IMPLEMENT_DYNAMIC(CDescriptionPage, mfc::CPropertyPage)

namespace {

// Looks a string up in the resource bundle. An unknown id gives an empty string, so the Format
// calls below never pass a null pointer to %s. The pointer refers to the bundle's own string and
// is not the caller's to free.
const char* Text(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? text->c_str() : "";
}

// The folder of a path, without its last separator.
CString FolderOf(const CString& path) {
    // ReverseFind gives -1 for a missing separator, so the larger result is the last separator of
    // either kind. For "maps/a.wmp" that is 4 and Left(4) gives "maps"; a bare file name gives -1
    // and so an empty folder.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return slash < 0 ? CString() : path.Left(slash);
}

} // namespace

CString MapFileFilter() {
    CString filter;
    filter.Format("%s (*%s)|*%s||", Text(IDS_MAP_FILTER), kMapExtension, kMapExtension);
    return filter;
}

// ---- Missions ----

CMissionsPage::CMissionsPage() : CPropertyPage(IDD_MISSIONS_PAGE) {
    OnNotifyEntry(mfc::CLBN_CHKCHANGE, IDC_MISSION_LIST, [this] { OnCheckChange(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MISSION_ADD, [this] { OnAdd(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MISSION_EXPORT, [this] { OnExport(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MISSION_REMOVE, [this] { OnRemove(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MISSION_DESCRIPTION, [this] { OnDescription(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MISSION_INFO, [this] { OnInformation(); });
    OnNotifyEntry(mfc::LBN_DBLCLK, IDC_MISSION_LIST, [this] { OnInformation(); });
}

void CMissionsPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_MISSION_LIST, m_wndList);
}

BOOL CMissionsPage::OnSetActive() {
    // Fill sets the flag only once the list has its window. An earlier call returns with the flag
    // unset, and the next activation tries again.
    if (!m_bFilled)
        Fill();
    return CPropertyPage::OnSetActive();
}

void CMissionsPage::Fill() {
    if (m_wndList.GetWidget() == nullptr)
        return;
    m_wndList.ResetContent();
    if (m_pCampaign != nullptr) {
        for (CMission* mission : m_pCampaign->GetMissions()) {
            CString text = mission->m_strName;
            if (mission->m_bUnreadable)
                text += CString(" ") + Text(IDS_UNREADABLE_MARK);
            const int index = m_wndList.AddString(text);
            // The pointer ties the entry to its record. The text could not do so, as names may
            // repeat and unreadable missions have a mark appended.
            m_wndList.SetItemDataPtr(index, mission);
            m_wndList.SetCheck(index, mission->m_bChecked ? 1 : 0);
        }
    }
    m_wndList.SetCurSel(0);
    m_bFilled = 1;
    UpdateButtons();
}

void CMissionsPage::UpdateButtons() {
    const int show =
        m_wndList.GetWidget() != nullptr && m_wndList.GetCount() > 0 ? mfc::SW_SHOW : mfc::SW_HIDE;
    for (int id : {IDC_MISSION_EXPORT, IDC_MISSION_REMOVE, IDC_MISSIONS_LABEL, IDC_MISSION_DESCRIPTION,
                   IDC_MISSION_INFO})
        if (mfc::CWnd* control = GetDlgItem(id))
            control->ShowWindow(show);
    // Without an open campaign there is nothing to add maps to.
    if (mfc::CWnd* add = GetDlgItem(IDC_MISSION_ADD))
        add->EnableWindow(m_pCampaign != nullptr && m_pCampaign->IsOpen());
}

CMission* CMissionsPage::SelectedMission() const {
    const int index = m_wndList.GetCurSel();
    return index < 0 ? nullptr : static_cast<CMission*>(m_wndList.GetItemDataPtr(index));
}

void CMissionsPage::OnCheckChange() {
    if (m_pCampaign == nullptr)
        return;
    // Every entry's mark goes to its mission, whichever entry the user
    // clicked.
    bool changed = false;
    for (int i = 0; i < m_wndList.GetCount(); ++i) {
        auto* mission = static_cast<CMission*>(m_wndList.GetItemDataPtr(i));
        // Reduced to 0 or 1 so that the comparison with the stored mark sees only a real change;
        // otherwise the campaign could be marked modified for nothing.
        const BOOL checked = m_wndList.GetCheck(i) != 0;
        if (mission != nullptr && mission->m_bChecked != checked) {
            mission->m_bChecked = checked;
            changed = true;
        }
    }
    if (changed)
        m_pCampaign->SetModified(TRUE);
}

void CMissionsPage::OnAdd() {
    if (m_pCampaign == nullptr || !m_pCampaign->IsOpen())
        return;
    const CString filter = MapFileFilter();
    mfc::CFileDialog dialog(TRUE, kMapExtension, nullptr,
                            mfc::OFN_ALLOWMULTISELECT | mfc::OFN_FILEMUSTEXIST | mfc::OFN_HIDEREADONLY,
                            filter, this);
    if (m_pMapsDir != nullptr)
        dialog.m_ofn.lpstrInitialDir = *m_pMapsDir;
    if (dialog.DoModal() == IDOK) {
        int lastAdded = -1;
        CString lastPath;
        for (const CString& path : dialog.GetPathNames()) {
            // Remembered before the extension check, so the start folder follows the user's choice
            // even when a chosen file is skipped.
            lastPath = path;
            CString folder, base, extension;
            SplitMapPath(path, folder, base, extension);
            // The extension includes its point and case is ignored, so "A.WMP" passes.
            // OFN_FILEMUSTEXIST does not limit the type, hence the check.
            if (extension.CompareNoCase(kMapExtension) != 0)
                continue;
            const CString fileName = base + extension;
            // The restriction to the campaign file covers just this lookup. It is lifted before
            // the question is shown and before AddMission, which first has to read the chosen map
            // from outside and then sets the restriction itself.
            QuorEnableFirstLevelFileOperations(1);
            const bool inCampaign = QuorIsFileInDir(kMapsFolder, fileName) != 0 ||
                                    m_pCampaign->HasMission(CString(kMapsFolder) + fileName);
            QuorEnableFirstLevelFileOperations(0);
            BOOL replace = FALSE;
            if (inCampaign) {
                CString question;
                question.Format("%s\n%s\n%s", fileName.GetString(), Text(IDS_REPLACE_QUESTION),
                                Text(IDS_REPLACE_HINT));
                if (mfc::AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
                    continue;
                replace = TRUE;
            }
            CString replaced;
            // Replacing needs the user's consent, given per file: without it AddMission returns
            // null for a map the campaign already holds. On success the campaign owns the returned
            // record.
            CMission* mission = m_pCampaign->AddMission(path, replace, &replaced);
            if (mission == nullptr) {
                CString message;
                message.Format("%s '%s'.\n%s", Text(IDS_ADD_FAILED), path.GetString(),
                               Text(IDS_ADD_FAILED_HINT));
                mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
                continue;
            }
            // The entry of a replaced mission goes: found by its record (two
            // missions may carry the same name), not by its text.
            if (replace) {
                const auto& missions = m_pCampaign->GetMissions();
                // AddMission has already freed the old record, so its entry's pointer is only
                // compared here and must not be followed. The new record was allocated before the
                // old one was freed, so the two addresses differ. Counting down keeps the
                // remaining indexes right after a deletion.
                for (int i = m_wndList.GetCount() - 1; i >= 0; --i) {
                    auto* data = static_cast<CMission*>(m_wndList.GetItemDataPtr(i));
                    if (std::find(missions.begin(), missions.end(), data) == missions.end())
                        m_wndList.DeleteString(i);
                }
            }
            lastAdded = m_wndList.AddString(mission->m_strName);
            m_wndList.SetItemDataPtr(lastAdded, mission);
            m_wndList.SetCheck(lastAdded, 0);
        }
        m_pCampaign->Flush();
        UpdateButtons();
        if (m_pMapsDir != nullptr && !lastPath.IsEmpty())
            *m_pMapsDir = FolderOf(lastPath);
        // lastAdded stays -1 when every file was skipped or failed, and the user's selection is
        // then left as it was.
        if (lastAdded >= 0)
            m_wndList.SetCurSel(m_wndList.GetCount() - 1);
    }
    m_wndList.SetFocus();
}

void CMissionsPage::OnExport() {
    CMission* mission = SelectedMission();
    if (mission == nullptr || m_pCampaign == nullptr)
        return;
    CString folder, base, extension;
    SplitMapPath(mission->m_strPath, folder, base, extension);
    const CString filter = MapFileFilter();
    // Only the base name is proposed, taken from the stored path and not from the mission's title,
    // which may hold characters unfit for a file name.
    mfc::CFileDialog dialog(FALSE, kMapExtension, base, mfc::OFN_OVERWRITEPROMPT | mfc::OFN_HIDEREADONLY,
                            filter, this);
    if (m_pMapsDir != nullptr)
        dialog.m_ofn.lpstrInitialDir = *m_pMapsDir;
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // The folder is remembered before the export is tried, so it is kept even if the export fails.
    if (m_pMapsDir != nullptr)
        *m_pMapsDir = FolderOf(path);
    if (!m_pCampaign->ExportMission(*mission, path)) {
        CString message;
        message.Format("%s\n%s", Text(IDS_EXPORT_FAILED), path.GetString());
        mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    }
}

void CMissionsPage::OnRemove() {
    const int index = m_wndList.GetCurSel();
    if (index < 0 || m_pCampaign == nullptr)
        return;
    if (auto* mission = static_cast<CMission*>(m_wndList.GetItemDataPtr(index))) {
        // RemoveMission only takes the record off the campaign's list, so the page has to delete
        // it. On failure the record is still in use by the campaign, and both it and its entry
        // stay.
        if (!m_pCampaign->RemoveMission(mission)) {
            mfc::AfxMessageBox(IDS_REMOVE_FAILED, MB_OK | MB_ICONWARNING);
            return;
        }
        delete mission;
    }
    m_wndList.DeleteString(index);
    const int count = m_wndList.GetCount();
    // Keeps the selection at the same place, or at the new last entry. With three entries,
    // removing index 0 selects index 0 again, while removing index 2 leaves a count of 2 and
    // selects index 1.
    if (count > 0)
        m_wndList.SetCurSel(index < count ? index : count - 1);
    UpdateButtons();
}

void CMissionsPage::OnDescription() {
    CMission* mission = SelectedMission();
    if (mission == nullptr)
        return;
    CMissionDescriptionDlg dialog(this);
    // The dialog gets a copy and nothing is read back after DoModal, so the mission's description
    // cannot change here.
    dialog.m_strDescription = mission->m_strDescription;
    dialog.DoModal();
}

void CMissionsPage::OnInformation() {
    CMission* mission = SelectedMission();
    if (mission == nullptr)
        return;
    CMissionInfoDlg dialog(mission, this);
    dialog.DoModal();
}

// ---- Description ----

CDescriptionPage::CDescriptionPage() : CPropertyPage(IDD_DESCRIPTION_PAGE) {
    OnNotifyEntry(mfc::EN_CHANGE, IDC_DESCRIPTION_TEXT, [this] { OnTextChange(); });
    OnNotifyEntry(mfc::EN_SETFOCUS, IDC_DESCRIPTION_TEXT, [this] {
        // Moving into an edit control with the Tab key selects its whole text, and the next key
        // typed would replace it. A start of -1 removes the selection.
        if (auto* edit = dynamic_cast<mfc::CEdit*>(GetDlgItem(IDC_DESCRIPTION_TEXT)))
            edit->SetSel(-1, 0);
    });
}

void CDescriptionPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Text(dx, IDC_DESCRIPTION_TEXT, m_strText);
}

BOOL CDescriptionPage::OnSetActive() {
    const bool open = m_pCampaign != nullptr && m_pCampaign->IsOpen();
    // The text is fetched once per loading. Later activations can keep the box as it is, because
    // OnTextChange passes each edit on to the campaign.
    if (!m_bLoaded) {
        m_strText = m_pCampaign != nullptr ? m_pCampaign->GetDescription() : CString();
        SetDlgItemText(IDC_DESCRIPTION_TEXT, m_strText);
        m_bLoaded = 1;
    }
    // Without an open campaign there is no description to edit.
    if (mfc::CWnd* edit = GetDlgItem(IDC_DESCRIPTION_TEXT))
        edit->EnableWindow(open);
    return CPropertyPage::OnSetActive();
}

void CDescriptionPage::OnTextChange() {
    if (m_pCampaign == nullptr || !m_pCampaign->IsOpen())
        return;
    m_strText = GetDlgItemText(IDC_DESCRIPTION_TEXT);
    m_pCampaign->SetDescription(m_strText);
    m_pCampaign->SetModified(TRUE);
}

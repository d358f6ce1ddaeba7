/*
 * Runs the two modal prompts for names. Data exchange moves the text between the field and the
 * dialog's members; OK reads it back, hands it to the checks in NameChecks, and either shows the
 * refusal and stays open or ends the dialog. The accepted values remain in the public members for
 * the caller. Without a document the name check is skipped.
 */
#include "mapeditor/dialogs/NameDlg.h"

#include "compat/mfc/Providers.h"

namespace {

constexpr int IDC_NAME = 1172;
constexpr int IDC_KINDS = 1181;
constexpr int IDC_KINDS_LABEL = 1185;
constexpr int kMaxNameChars = 31;

// An id without a string gives an empty text, so callers need no null check.
std::string ResourceString(DWORD id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// Shows the refusal and gives the name field back to the user, its text
// selected.
void Refuse(mfc::CDialog& dialog, UINT message, const mfc::CString& typed) {
    mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    if (auto* edit = dynamic_cast<mfc::CEdit*>(dialog.GetDlgItem(IDC_NAME))) {
        edit->SetWindowText(typed);
        dialog.GotoDlgCtrl(edit);
        edit->SetSel(0, -1);
    }
}

} // namespace

// ---- The new action or event ----

BOOL CNewNodeDlg::OnInitDialog() {
    const bool actions = actionMode != 0;
    SetWindowText(actions ? "New Action" : "New Event");
    // The base call runs DoDataExchange, which attaches m_kinds to its control; the list can be
    // filled only after it.
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_KINDS_LABEL, actions ? "&Actions:" : "&Events:");
    m_kinds.ResetContent();
    for (const TNodeKindEntry& entry : NewNodeKinds(actions, ResourceString)) {
        // The kind travels as item data at the index AddString returned, so OnOK need not derive
        // it from the position.
        const int at = m_kinds.AddString(entry.title.c_str());
        m_kinds.SetItemData(at, mfc::DWORD_PTR(entry.kind));
    }
    m_kinds.SetCurSel(RememberedNodePosition(actions));
    return TRUE;
}

void CNewNodeDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_KINDS, m_kinds);
    mfc::DDX_Text(dx, IDC_NAME, name);
    mfc::DDV_MaxChars(dx, name, kMaxNameChars);
}

void CNewNodeDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    const bool actions = actionMode != 0;
    const UINT message = document != nullptr ? CheckNewNodeName(*document, actions, name.Str()) : 0;
    if (message != 0) {
        Refuse(*this, message, name);
        return;
    }
    // A kind must be chosen: a list without a selection takes the first.
    int at = m_kinds.GetCurSel();
    if (at < 0)
        at = 0;
    // This catches an empty list: position 0 is not below a count of 0, so the dialog stays open
    // with nothing stored.
    if (at >= m_kinds.GetCount())
        return;
    RememberedNodePosition(actions) = at;
    kind = int(m_kinds.GetItemData(at));
    EndDialog(IDOK);
}

// ---- The name dialog ----

BOOL CNameDlg::OnInitDialog() {
    OnNotifyEntry(mfc::EN_CHANGE, IDC_NAME, [this] { OnNameChanged(); });
    const UINT title = NameDialogTitle(mode);
    SetWindowText(title != 0 ? ResourceString(title).c_str() : "");
    // Kept before the user can edit, because CheckName compares against it when a conversation is
    // renamed.
    initialName = name;
    CDialog::OnInitDialog();
    if (mfc::CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(name.IsEmpty() ? FALSE : TRUE);
    if (auto* edit = dynamic_cast<mfc::CEdit*>(GetDlgItem(IDC_NAME))) {
        GotoDlgCtrl(edit);
        edit->SetSel(0, -1);
    }
    // FALSE tells the framework that the focus is already set; TRUE would move it to the first
    // control.
    return FALSE;
}

void CNameDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Text(dx, IDC_NAME, name);
    mfc::DDV_MaxChars(dx, name, kMaxNameChars);
}

// Reads the field directly instead of calling UpdateData, so typing changes neither `name` nor
// triggers the length check before OK.
void CNameDlg::OnNameChanged() {
    if (mfc::CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(GetDlgItemText(IDC_NAME).IsEmpty() ? FALSE : TRUE);
}

void CNameDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    const UINT message =
        document != nullptr ? CheckName(*document, conversation, mode, name.Str(), initialName.Str()) : 0;
    if (message != 0) {
        Refuse(*this, message, name);
        return;
    }
    EndDialog(IDOK);
}

/*
 * Runs the custom sounds window, where the selected list row decides which sound the two pages
 * edit. Pages and panels ask the dialog for that sound, copy its values into their controls, and
 * write them back through the model when a field loses focus, a button is clicked or the page is
 * left. If the model refuses a value, a message appears and the stored values are loaded again.
 * ShowSound switches sounds and depends on strict order: save the old page, remove the pages,
 * change the sound, then add the pages again. The window deletes itself once it is destroyed.
 */
#include "mapeditor/dialogs/CustomSoundsDlg.h"

#include "compat/mfc/DialogBars.h"
#include "compat/mfc/Providers.h"
#include "gamedata/ExportedSound.h"
#include "mapeditor/dialogs/AEObjectPages.h"
#include "mapeditor/dialogs/AETextPages.h"
#include "mapeditor/dialogs/DlgItems.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"

#include <algorithm>

namespace {

// Set by CreateModeless once the window exists; cleared by PostNcDestroy, and by the destructor in
// case that did not run.
CCustomSoundsDlg* g_openCustomSoundsDlg = nullptr;

// A missing string gives empty text instead of a null pointer.
std::string ResourceText(DWORD id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

void StopSounds() {
    QuorStopAllSounds();
}

} // namespace

CCustomSoundsDlg* GetOpenCustomSoundsDlg() {
    return g_openCustomSoundsDlg;
}

// ---- The sound page ----

CCustomSoundPage::CCustomSoundPage(CCustomSoundsDlg& dialog) : CModelessPropertyPage(297), m_dialog(dialog) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_FLAG, [this] { SaveData(); });
    // Typed numbers are stored when their field loses focus, not at each keystroke.
    for (const int id : {IDC_CS_FROM, IDC_CS_TO, IDC_CS_VALUE})
        OnNotifyEntry(mfc::EN_KILLFOCUS, UINT(id), [this] { SaveData(); });
    for (const int id : {IDC_CS_MODE0, IDC_CS_MODE1, IDC_CS_MODE2})
        OnNotifyEntry(mfc::BN_CLICKED, UINT(id), [this] { OnMode(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_CHOOSE_FILE, [this] { OnChooseFile(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_PLAY, [this] { OnPlay(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_STOP, [this] { OnStop(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_CLEAR_FILE, [this] { OnClearFile(); });
}

void CCustomSoundPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Check(dx, IDC_CS_FLAG, m_bFlag);
    mfc::DDX_Text(dx, IDC_CS_FROM, m_nFrom);
    mfc::DDX_Text(dx, IDC_CS_TO, m_nTo);
    mfc::DDX_Radio(dx, IDC_CS_MODE0, m_nMode);
    mfc::DDX_Text(dx, IDC_CS_VALUE, m_nValue);
}

// Copies the sound into the members first, because UpdateControls and the data exchange work from
// those and not from the sound.
void CCustomSoundPage::LoadData() {
    CSoundObj* sound = GetEditedSound();
    if (sound == nullptr || GetWidget() == nullptr)
        return;
    const TSoundValues values = CCustomSoundsModel::Values(*sound);
    m_bFlag = values.flag;
    m_nFrom = values.from;
    m_nTo = values.to;
    m_nMode = values.mode;
    m_nValue = values.value;
    m_strFile = values.file;
    SetDlgItemText(IDC_CS_FILE, AEPathName(m_strFile).c_str());
    UpdateControls();
    CModelessPropertyPage::LoadData();
}

// Stores the six values as one set, so a change to one field also submits the others. The
// m_dataLoaded test keeps controls that do not yet show this sound from overwriting it.
void CCustomSoundPage::SaveData() {
    CSoundObj* sound = GetEditedSound();
    if (sound == nullptr || !m_dataLoaded || GetWidget() == nullptr)
        return;
    // An entry that cannot be read ends the save here, with the sound unchanged.
    if (!UpdateData(TRUE))
        return;
    TSoundValues values;
    values.flag = m_bFlag;
    values.from = m_nFrom;
    values.to = m_nTo;
    values.mode = m_nMode;
    values.value = m_nValue;
    values.file = m_strFile;
    if (const UINT message = m_dialog.Model().SetValues(*sound, values); message != 0) {
        mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        LoadData();
    }
}

// Leaving the page is allowed even when the save was refused; by then the fields show the stored
// values again.
BOOL CCustomSoundPage::OnKillActive() {
    StopSounds();
    SaveData();
    return TRUE;
}

// Mode 0 opens the single value, mode 2 the from and to pair, and mode 1 none of them. Play and
// stop need a file, sound switched on and an output.
void CCustomSoundPage::UpdateControls() {
    EnableDlgItem(this, IDC_CS_VALUE, m_nMode == 0);
    EnableDlgItem(this, IDC_CS_FROM, m_nMode == 2);
    EnableDlgItem(this, IDC_CS_TO, m_nMode == 2);
    const bool file = !m_strFile.empty();
    const TMediaPlayback& playback = MediaPlayback();
    EnableDlgItem(this, IDC_CS_CLEAR_FILE, file);
    EnableDlgItem(this, IDC_CS_PLAY, file && playback.soundOn && playback.soundOutput);
    EnableDlgItem(this, IDC_CS_STOP, file && playback.soundOn && playback.soundOutput);
}

void CCustomSoundPage::OnMode() {
    // The save comes first because it reads the clicked radio button into m_nMode, which
    // UpdateControls then uses. After a refusal m_nMode is back at the stored mode, and the fields
    // follow that.
    SaveData();
    UpdateControls();
}

void CCustomSoundPage::OnChooseFile() {
    StopSounds();
    CSelectSoundDlg chooser(&m_dialog.Document(), TRUE, this);
    chooser.DoModal();
    if (chooser.m_strPath.IsEmpty()) {
        // The chooser may have taken the sound's file out of the map.
        LoadData();
        return;
    }
    // SaveData can return before it reaches the model, for instance when a number field is
    // unreadable. The sound then still has its old file while m_strFile has the new one, so the
    // test below puts the old path back.
    const std::string kept = m_strFile;
    m_strFile = chooser.m_strPath.Str();
    SaveData();
    if (CSoundObj* sound = GetEditedSound(); sound != nullptr && sound->file != m_strFile)
        m_strFile = kept; // refused
    SetDlgItemText(IDC_CS_FILE, AEPathName(m_strFile).c_str());
    UpdateControls();
}

void CCustomSoundPage::OnPlay() {
    StopSounds();
    if (!m_strFile.empty())
        QuorPlaySound(m_strFile.c_str());
}

void CCustomSoundPage::OnStop() {
    StopSounds();
}

void CCustomSoundPage::OnClearFile() {
    StopSounds();
    m_strFile.clear();
    // Emptied before the save, so that if the model refuses, the reload inside SaveData can write
    // the stored file name back.
    SetDlgItemText(IDC_CS_FILE, "");
    SaveData();
    UpdateControls();
}

// ---- The source page and its panels ----

CSoundPosDlg::CSoundPosDlg(CCustomSoundsDlg& dialog) : CDialog(IDD, nullptr), m_dialog(dialog) {
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_CS_X, [this] { SaveData(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_CS_Y, [this] { SaveData(); });
}

void CSoundPosDlg::LoadData() {
    CSoundObj* sound = m_dialog.GetEditedSound();
    if (sound == nullptr || GetWidget() == nullptr)
        return;
    SetDlgItemInt(IDC_CS_X, sound->tileX);
    SetDlgItemInt(IDC_CS_Y, sound->tileY);
}

void CSoundPosDlg::SaveData() {
    CSoundObj* sound = m_dialog.GetEditedSound();
    if (sound == nullptr || GetWidget() == nullptr)
        return;
    // Both coordinates are read before either is stored, so a bad y does not leave the sound moved
    // in x alone.
    int x = sound->tileX;
    int y = sound->tileY;
    // The exchange is built by hand so that the exception for unreadable text is caught here,
    // where the stored tile can be shown again.
    mfc::CDataExchange dx(this, TRUE);
    try {
        mfc::DDX_Text(&dx, IDC_CS_X, x);
        mfc::DDX_Text(&dx, IDC_CS_Y, y);
    } catch (const mfc::CUserException&) {
        LoadData();
        return;
    }
    if (const UINT message = m_dialog.Model().SetPosition(*sound, x, y); message != 0) {
        mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        LoadData();
    }
}

CSoundLinkDlg::CSoundLinkDlg(CCustomSoundsDlg& dialog) : CDialog(IDD, nullptr), m_dialog(dialog) {
    // IDC_CS_CLEAR_OBJECT has the same number as IDC_CS_CLEAR_FILE on the sound page. They do not
    // clash because each handler is registered with its own window.
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_TAKE_OBJECT, [this] { OnTakeObject(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_CLEAR_OBJECT, [this] { OnClearObject(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_SHOW_OBJECT, [this] { OnShowObject(); });
}

// A link number of 0 means no object, which disables the clear and show buttons. The number is
// kept in m_linkId for OnShowObject, so this must run again after each SetLink.
void CSoundLinkDlg::LoadData() {
    CSoundObj* sound = m_dialog.GetEditedSound();
    if (sound == nullptr || GetWidget() == nullptr)
        return;
    m_linkId = sound->linkId;
    SetDlgItemText(IDC_CS_OBJECT, ObjectLabel(&m_dialog.Document(), m_linkId).c_str());
    EnableDlgItem(this, IDC_CS_CLEAR_OBJECT, m_linkId != 0);
    EnableDlgItem(this, IDC_CS_SHOW_OBJECT, m_linkId != 0);
}

// Links the first object of the current selection by its number. With nothing selected the old
// link stays.
void CSoundLinkDlg::OnTakeObject() {
    StopSounds();
    CSoundObj* sound = m_dialog.GetEditedSound();
    CVisualObj* obj = FirstSelected();
    if (sound == nullptr || obj == nullptr)
        return;
    m_dialog.Model().SetLink(*sound, obj->number);
    LoadData();
}

void CSoundLinkDlg::OnClearObject() {
    StopSounds();
    if (CSoundObj* sound = m_dialog.GetEditedSound()) {
        m_dialog.Model().SetLink(*sound, 0);
        LoadData();
    }
}

void CSoundLinkDlg::OnShowObject() {
    StopSounds();
    GoToObject(&m_dialog.Document(), m_linkId);
}

// The page is a member of the dialog, so the reference arrives while the dialog is still being
// built. The page and its panels may store it here but must not call through it yet.
CCSSourcePage::CCSSourcePage(CCustomSoundsDlg& dialog)
    : CModelessPropertyPage(298), m_posDlg(dialog), m_linkDlg(dialog), m_dialog(dialog) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_AT_POSITION, [this] { OnSourceKind(0); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_AT_OBJECT, [this] { OnSourceKind(1); });
}

// Creates both panels up front, so that changing the source kind merely shows one and hides the
// other.
BOOL CCSSourcePage::OnInitDialog() {
    CModelessPropertyPage::OnInitDialog();
    if (m_posDlg.Create(CSoundPosDlg::IDD, this))
        mfc::PlaceAtDlgItem(this, IDC_CS_PANEL_PLACE, &m_posDlg);
    if (m_linkDlg.Create(CSoundLinkDlg::IDD, this))
        mfc::PlaceAtDlgItem(this, IDC_CS_PANEL_PLACE2, &m_linkDlg);
    return TRUE;
}

BOOL CCSSourcePage::DestroyWindow() {
    m_posDlg.DestroyWindow();
    m_linkDlg.DestroyWindow();
    return CModelessPropertyPage::DestroyWindow();
}

void CCSSourcePage::ShowPanel() {
    m_posDlg.ShowWindow(m_nSource == 0 ? mfc::SW_SHOW : mfc::SW_HIDE);
    m_linkDlg.ShowWindow(m_nSource == 1 ? mfc::SW_SHOW : mfc::SW_HIDE);
}

void CCSSourcePage::LoadData() {
    CSoundObj* sound = GetEditedSound();
    if (sound == nullptr || GetWidget() == nullptr)
        return;
    // Any nonzero param6 counts as following an object.
    m_nSource = sound->param6 != 0 ? 1 : 0;
    CheckRadioButton(IDC_CS_AT_POSITION, IDC_CS_AT_OBJECT,
                     m_nSource == 0 ? IDC_CS_AT_POSITION : IDC_CS_AT_OBJECT);
    // Both panels are filled, including the hidden one, so it is up to date when the user switches
    // to it.
    m_posDlg.LoadData();
    m_linkDlg.LoadData();
    ShowPanel();
    m_dataLoaded = 1;
}

void CCSSourcePage::SaveData() {
    CSoundObj* sound = GetEditedSound();
    if (sound == nullptr || !m_dataLoaded || GetWidget() == nullptr)
        return;
    m_dialog.Model().SetSourceKind(*sound, m_nSource);
    // The position is saved even while its panel is hidden. The link panel has nothing to add
    // here, since its buttons write to the model directly.
    m_posDlg.SaveData();
    m_linkDlg.SaveData();
}

void CCSSourcePage::OnSourceKind(int kind) {
    if (kind == m_nSource)
        return;
    // Set before saving, because SaveData passes m_nSource to the model.
    m_nSource = kind;
    SaveData();
    ShowPanel();
}

// ---- The dialog ----

CCustomSoundsDlg::CCustomSoundsDlg(CQuorEditDoc& doc, mfc::CWnd* parent)
    : CDialog(IDD, parent), m_doc(doc), m_model(doc) {
    // These handlers capture the dialog's address, so the object has to stay where it was created.
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_CS_LIST, [this] { OnSelChange(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_ADD, [this] { OnAdd(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CS_REMOVE, [this] { OnRemove(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_CS_NAME, [this] { OnNameKillFocus(); });
}

CCustomSoundsDlg::~CCustomSoundsDlg() {
    if (g_openCustomSoundsDlg == this)
        g_openCustomSoundsDlg = nullptr;
}

BOOL CCustomSoundsDlg::CreateModeless() {
    if (!Create(IDD, m_parentWnd))
        return FALSE;
    g_openCustomSoundsDlg = this;
    ShowWindow(mfc::SW_SHOW);
    return TRUE;
}

// The list must be bound and the sheet built before Fill, which adds rows and has ShowSound put
// pages into the sheet. The pages are members declared ahead of m_sheet, so they outlive it on
// destruction.
BOOL CCustomSoundsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    mfc::CDataExchange dx(this, FALSE);
    mfc::DDX_Control(&dx, IDC_CS_LIST, m_list);
    if (auto* edit = dynamic_cast<mfc::CEdit*>(GetDlgItem(IDC_CS_NAME)))
        edit->LimitText(static_cast<int>(kSoundNameChars));
    m_sheet = std::make_unique<CModelessPropertySheet>(this);
    m_sheet->InstallPage(&soundPage);
    m_sheet->InstallPage(&sourcePage);
    if (m_sheet->Create(this))
        mfc::PlaceAtDlgItem(this, IDC_CS_SHEET_PLACE, m_sheet.get());
    Fill();
    return TRUE;
}

// The global is cleared before onClosed runs, so a callback asking for the open dialog gets null.
// The final delete means the dialog must have been created with new.
void CCustomSoundsDlg::PostNcDestroy() {
    if (g_openCustomSoundsDlg == this)
        g_openCustomSoundsDlg = nullptr;
    if (onClosed)
        onClosed();
    delete this;
}

// Saves just the page in front.
void CCustomSoundsDlg::SavePage() {
    if (!m_sheet)
        return;
    if (auto* page = dynamic_cast<CModelessPropertyPage*>(m_sheet->GetActivePage()))
        page->SaveData();
}

void CCustomSoundsDlg::Fill() {
    m_list.ResetContent();
    m_list.InitStorage(static_cast<int>(m_model.Count()), 0);
    for (std::size_t i = 0; i < m_model.Count(); ++i) {
        CSoundObj* sound = m_model.At(i);
        const int at = m_list.AddString(sound->name.c_str());
        // Each row carries its sound's pointer, so later lookups do not depend on rows and model
        // being in the same order.
        m_list.SetItemDataPtr(at, sound);
    }
    CSoundObj* shown = nullptr;
    if (m_list.GetCount() > 0) {
        int index = RememberedCustomSound();
        // The remembered row may no longer exist: row 5 in a list of 3 falls back to row 0.
        if (index < 0 || index >= m_list.GetCount())
            index = 0;
        m_list.SetCurSel(index);
        shown = static_cast<CSoundObj*>(m_list.GetItemDataPtr(index));
    }
    // Forced, because with an empty map both the new sound and m_sound are null and the controls
    // would not be set up.
    ShowSound(shown, true);
}

void CCustomSoundsDlg::ShowSound(CSoundObj* sound, bool force) {
    if (force || sound != m_sound) {
        // Must run while m_sound is still the old sound, or its field values would be written into
        // the new one.
        SavePage();
        if (m_sheet) {
            const int active = m_sheet->GetActiveIndex();
            m_sheet->RemoveAllPages();
            // Cleared after the old pages are gone and before they return, so that a save in
            // between cannot copy the previous sound's fields into the next.
            soundPage.m_dataLoaded = 0;
            sourcePage.m_dataLoaded = 0;
            // Set before the pages are added, since they find their sound through GetEditedSound.
            m_sound = sound;
            if (sound != nullptr) {
                m_sheet->AddPageById(297);
                m_sheet->AddPageById(298);
                // Keeps the user on the same page from one sound to the next; an index out of
                // range gives page 0.
                m_sheet->SetActivePage(active >= 0 && active < m_sheet->GetPageCount() ? active : 0);
            } else {
                m_sheet->AddPage(m_sheet->PageById(215));
            }
            m_sheet->ShowWindow(sound != nullptr ? mfc::SW_SHOW : mfc::SW_HIDE);
        }
        m_sound = sound;
        SetDlgItemText(IDC_CS_NAME, sound != nullptr ? sound->name.c_str() : "");
        ShowDlgItem(this, IDC_CS_NONE_LABEL, sound == nullptr);
        ShowDlgItem(this, IDC_CS_NAME_LABEL, sound != nullptr);
        ShowDlgItem(this, IDC_CS_NAME, sound != nullptr);
    }
    EnableDlgItem(this, IDC_CS_REMOVE, m_list.GetCount() > 0);
}

// Reloads the link panel alone, which leaves coordinates being typed in the position panel
// untouched.
void CCustomSoundsDlg::RefreshSourcePage() {
    if (m_sound != nullptr && m_sheet && m_sheet->GetActivePage() == &sourcePage)
        sourcePage.m_linkDlg.LoadData();
}

void CCustomSoundsDlg::RefreshSoundPage() {
    if (m_sound != nullptr && m_sheet && m_sheet->GetActivePage() == &soundPage)
        soundPage.LoadData();
}

void CCustomSoundsDlg::OnSelChange() {
    StopSounds();
    const int at = m_list.GetCurSel();
    // With no row selected the index is negative, and the empty page is shown.
    ShowSound(at >= 0 ? static_cast<CSoundObj*>(m_list.GetItemDataPtr(at)) : nullptr);
}

void CCustomSoundsDlg::OnAdd() {
    StopSounds();
    CSoundObj* sound = m_model.AddSound(ResourceText(IDS_SOUND_PREFIX));
    const int at = m_list.AddString(sound->name.c_str());
    m_list.SetItemDataPtr(at, sound);
    m_list.SetCurSel(at);
    ShowSound(sound);
}

void CCustomSoundsDlg::OnRemove() {
    StopSounds();
    const int at = m_list.GetCurSel();
    if (at < 0)
        return;
    auto* sound = static_cast<CSoundObj*>(m_list.GetItemDataPtr(at));
    const std::string text = "'" + sound->name + "'\n" + ResourceText(IDS_CONFIRM_REMOVE_SOUND);
    if (mfc::AfxMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_list.DeleteString(at);
    CSoundObj* next = nullptr;
    if (m_list.GetCount() > 0) {
        // Selects the row above the removed one: removing row 3 selects row 2. Removing row 0
        // selects the new row 0, the sound that came after it.
        const int index = std::max(at - 1, 0);
        m_list.SetCurSel(index);
        next = static_cast<CSoundObj*>(m_list.GetItemDataPtr(index));
    }
    // Switch away before the removal: ShowSound first saves the page into the old sound, which
    // must still exist at that point.
    ShowSound(next);
    m_model.RemoveSound(sound);
    GotoDlgCtrl(&m_list);
}

void CCustomSoundsDlg::RefuseName(UINT message) {
    mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    if (auto* edit = dynamic_cast<mfc::CEdit*>(GetDlgItem(IDC_CS_NAME))) {
        // With the stored name back in the edit, the next loss of focus finds no change and does
        // not repeat the message.
        edit->SetWindowText(m_sound != nullptr ? m_sound->name.c_str() : "");
        GotoDlgCtrl(edit);
        edit->SetSel(0, -1);
    }
}

void CCustomSoundsDlg::OnNameKillFocus() {
    // Destroying the window can take the focus from the edit, and m_closing keeps that from
    // starting a rename.
    if (m_closing || m_sound == nullptr || GetWidget() == nullptr)
        return;
    const std::string typed = GetDlgItemText(IDC_CS_NAME).Str();
    if (typed == m_sound->name)
        return;
    if (const UINT message = m_model.Rename(*m_sound, typed); message != 0) {
        RefuseName(message);
        return;
    }
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (m_list.GetItemDataPtr(i) == m_sound) {
            // A list box row's text cannot be changed in place, so the row is replaced at the same
            // index. That drops its pointer and selection, and both are set again.
            m_list.DeleteString(i);
            m_list.InsertString(i, m_sound->name.c_str());
            m_list.SetItemDataPtr(i, m_sound);
            m_list.SetCurSel(i);
            break;
        }
}

void CCustomSoundsDlg::OnOK() {
    StopSounds();
    mfc::CWnd* focus = mfc::CWnd::GetFocus();
    // Pressing Enter leaves the focus in the edit, so OnNameKillFocus has not run and the typed
    // name must be stored here.
    if (m_sound != nullptr && focus != nullptr && focus == GetDlgItem(IDC_CS_NAME)) {
        const std::string typed = GetDlgItemText(IDC_CS_NAME).Str();
        if (const UINT message = m_model.Rename(*m_sound, typed); message != 0) {
            RefuseName(message);
            return;
        }
    }
    Close();
}

// The page is saved while its controls still exist, then m_closing blocks a second call and late
// focus events.
void CCustomSoundsDlg::Close() {
    if (m_closing)
        return;
    SavePage();
    m_closing = true;
    // Read before the window and its list are gone; no selection (-1) is stored as 0.
    RememberedCustomSound() = std::max(m_list.GetCurSel(), 0);
    if (m_sheet)
        m_sheet->RemoveAllPages();
    // Has to stay the last statement, because destroying the window leads to PostNcDestroy, which
    // deletes this object.
    DestroyWindow();
}

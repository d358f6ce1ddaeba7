/*
 * Lets the designer edit conversations and phrases in a modeless window whose lower part is a
 * sheet of pages for the selected phrase. Selecting a conversation goes through ShowConversation,
 * which fills the phrase list and hands one phrase to ShowPhrase; ShowPhrase stores the old page's
 * edits, switches m_phrase and puts the pages back in. The pages keep no phrase of their own but
 * ask the dialog for it, and write through its model. List entries carry raw pointers to the
 * model's objects, so a deletion first shows nothing, then deletes in the model, then drops the
 * entry. After the window is destroyed the dialog deletes itself.
 */
#include "mapeditor/dialogs/ConversationsDlg.h"

#include "compat/mfc/DialogBars.h"
#include "compat/mfc/Providers.h"
#include "gamedata/ExportedSound.h"
#include "mapeditor/app/EditImage.h"
#include "mapeditor/dialogs/AEObjectPages.h"
#include "mapeditor/dialogs/AETextPages.h"
#include "mapeditor/dialogs/DlgItems.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/dialogs/NameDlg.h"
#include "mapeditor/dialogs/RulesDlg.h"
#include "mapeditor/model/Conversation.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"

#include <algorithm>

namespace {

// Refers to the dialog without owning it. CreateModeless sets it once the window exists;
// PostNcDestroy and the destructor clear it.
CConversationsDlg* g_openConversationsDlg = nullptr;

// A text that the resources lack gives an empty string, so callers can join the result to other
// text without a check.
std::string ResourceText(DWORD id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// Handlers call this before their own work, so that a sound started with the Play button does not
// run on under a message box or another phrase.
void StopSounds() {
    QuorStopAllSounds();
}

// Shows the quoted name on one line and the question from the resources below it. Only the No
// button counts as a refusal.
bool Confirm(const std::string& name, UINT question) {
    const std::string text = "'" + name + "'\n" + ResourceText(question);
    return mfc::AfxMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION) != IDNO;
}

// Sets how many characters can be typed into an edit control; an id that is missing or belongs to
// another kind of control is passed over.
void LimitEdit(mfc::CWnd* dialog, int id, std::size_t count) {
    if (auto* edit = dynamic_cast<mfc::CEdit*>(dialog->GetDlgItem(id)))
        edit->LimitText(static_cast<int>(count));
}

// Playback needs both the sound setting and an output; UpdateButtons greys Play and Stop when
// either is absent.
bool CanPlaySounds() {
    const TMediaPlayback& playback = MediaPlayback();
    return playback.soundOn && playback.soundOutput;
}

} // namespace

CConversationsDlg* GetOpenConversationsDlg() {
    return g_openConversationsDlg;
}

// ---- Pages ----

CConversationsModel& CPhrasePage::Model() {
    return m_dialog.Model();
}

CQuorEditDoc& CPhrasePage::Doc() {
    return m_dialog.Document();
}

// The number given to the base is the page's template id, and ShowPhrase uses the same number to
// add the page to the sheet. The other three pages follow this pattern, so an id changed here must
// change there too.
CPhraseGeneralPage::CPhraseGeneralPage(CConversationsDlg& dialog) : CPhrasePage(307, dialog) {
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_PHRASE_TEXT1, [this] { SaveData(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_PHRASE_TEXT2, [this] { SaveData(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_TAKE_OBJECT, [this] { OnTakeObject(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_CLEAR_OBJECT, [this] { OnClearObject(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_SHOW_OBJECT, [this] { OnShowObject(); });
}

BOOL CPhraseGeneralPage::OnInitDialog() {
    CPhrasePage::OnInitDialog();
    LimitEdit(this, IDC_PHRASE_TEXT1, kPhraseGeneralChars);
    LimitEdit(this, IDC_PHRASE_TEXT2, kPhraseGeneralChars);
    return TRUE;
}

// Without a phrase or a window it returns early and leaves m_dataLoaded alone. The flag is set
// last, once the controls really show the phrase, and from then on SaveData may write.
void CPhraseGeneralPage::LoadData() {
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr || GetWidget() == nullptr)
        return;
    SetDlgItemText(IDC_PHRASE_TEXT1, phrase->generalText1.c_str());
    SetDlgItemText(IDC_PHRASE_TEXT2, phrase->generalText2.c_str());
    SetDlgItemText(IDC_PHRASE_OBJECT, ObjectLabel(&Doc(), phrase->objectNumber).c_str());
    EnableDlgItem(this, IDC_PHRASE_CLEAR_OBJECT, phrase->objectNumber != 0);
    EnableDlgItem(this, IDC_PHRASE_SHOW_OBJECT, phrase->objectNumber != 0);
    m_dataLoaded = 1;
}

// Before LoadData has run, the controls hold nothing of this phrase, and storing them would
// overwrite its texts; m_dataLoaded prevents that. SetText gets the same limit that OnInitDialog
// gave the edit controls.
void CPhraseGeneralPage::SaveData() {
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr || !m_dataLoaded || GetWidget() == nullptr)
        return;
    Model().SetText(phrase->generalText1, GetDlgItemText(IDC_PHRASE_TEXT1).Str(), kPhraseGeneralChars);
    Model().SetText(phrase->generalText2, GetDlgItemText(IDC_PHRASE_TEXT2).Str(), kPhraseGeneralChars);
}

// Ties the first object selected in the map to the phrase, and does nothing when none is selected.
void CPhraseGeneralPage::OnTakeObject() {
    StopSounds();
    CPhrase* phrase = GetEditedPhrase();
    CVisualObj* obj = FirstSelected();
    if (phrase == nullptr || obj == nullptr)
        return;
    // LoadData below fills both text fields from the phrase again, so what was typed has to be
    // stored first or it would be lost.
    SaveData();
    Model().SetObjectNumber(*phrase, obj->number);
    LoadData();
}

void CPhraseGeneralPage::OnClearObject() {
    StopSounds();
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr)
        return;
    SaveData();
    // Number 0 stands for no tied object; LoadData then disables the Clear and Show buttons.
    Model().SetObjectNumber(*phrase, 0);
    LoadData();
}

void CPhraseGeneralPage::OnShowObject() {
    StopSounds();
    if (CPhrase* phrase = GetEditedPhrase())
        GoToObject(&Doc(), phrase->objectNumber);
}

CPhraseTextPage::CPhraseTextPage(CConversationsDlg& dialog) : CPhrasePage(304, dialog) {
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_PHRASE_TEXT, [this] { SaveData(); });
}

BOOL CPhraseTextPage::OnInitDialog() {
    CPhrasePage::OnInitDialog();
    LimitEdit(this, IDC_PHRASE_TEXT, kPhraseTextChars);
    return TRUE;
}

void CPhraseTextPage::LoadData() {
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr || GetWidget() == nullptr)
        return;
    SetDlgItemText(IDC_PHRASE_TEXT, phrase->text.c_str());
    m_dataLoaded = 1;
}

// Runs when the field loses the focus and again from the dialog's SavePage, which catches text
// typed while the focus is still in the field.
void CPhraseTextPage::SaveData() {
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr || !m_dataLoaded || GetWidget() == nullptr)
        return;
    Model().SetText(phrase->text, GetDlgItemText(IDC_PHRASE_TEXT).Str(), kPhraseTextChars);
}

CPhraseIconSoundPage::CPhraseIconSoundPage(CConversationsDlg& dialog) : CPhrasePage(306, dialog) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_CHOOSE_ICON, [this] { OnChooseIcon(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_VIEW_ICON, [this] { OnViewIcon(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_CLEAR_ICON, [this] { OnClearIcon(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_CHOOSE_SOUND, [this] { OnChooseSound(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_PLAY, [this] { OnPlay(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_STOP, [this] { OnStop(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_CLEAR_SOUND, [this] { OnClearSound(); });
}

// Shows the paths by way of AEPathName, while the phrase keeps the stored path that viewing and
// playing use.
void CPhraseIconSoundPage::LoadData() {
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr || GetWidget() == nullptr)
        return;
    SetDlgItemText(IDC_PHRASE_ICON, AEPathName(phrase->icon).c_str());
    SetDlgItemText(IDC_PHRASE_SOUND, AEPathName(phrase->sound).c_str());
    UpdateButtons();
    m_dataLoaded = 1;
}

// Decides from the phrase and not from the controls, and accepts a null phrase, which turns all
// five buttons off. The dialog also calls it through UpdateIconSoundButtons, without a reload of
// the page.
void CPhraseIconSoundPage::UpdateButtons() {
    CPhrase* phrase = GetEditedPhrase();
    const bool icon = phrase != nullptr && !phrase->icon.empty();
    const bool sound = phrase != nullptr && !phrase->sound.empty();
    EnableDlgItem(this, IDC_PHRASE_VIEW_ICON, icon);
    EnableDlgItem(this, IDC_PHRASE_CLEAR_ICON, icon);
    EnableDlgItem(this, IDC_PHRASE_CLEAR_SOUND, sound);
    EnableDlgItem(this, IDC_PHRASE_PLAY, sound && CanPlaySounds());
    EnableDlgItem(this, IDC_PHRASE_STOP, sound && CanPlaySounds());
}

void CPhraseIconSoundPage::OnChooseIcon() {
    StopSounds();
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr)
        return;
    CSelectImageDlg chooser(&Doc(), TRUE, this);
    chooser.DoModal();
    // The dialog is modeless, so the edited phrase may have changed while the chooser was open.
    // The test compares the pointers alone and does not read the old phrase, which may no longer
    // exist.
    if (GetEditedPhrase() != phrase)
        return;
    // The chooser may have taken files out of the map: the page shows the
    // phrase again either way.
    if (!chooser.m_strPath.IsEmpty())
        if (const UINT message = Model().SetMediaPath(phrase->icon, chooser.m_strPath.Str()); message != 0)
            mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    LoadData();
}

void CPhraseIconSoundPage::OnViewIcon() {
    StopSounds();
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr || phrase->icon.empty())
        return;
    CImagePreviewDlg preview(this);
    // The preview opens only if the image could be loaded.
    if (preview.LoadImage(phrase->icon.c_str()))
        preview.DoModal();
}

void CPhraseIconSoundPage::OnClearIcon() {
    StopSounds();
    if (CPhrase* phrase = GetEditedPhrase()) {
        // An empty path means no icon; LoadData then empties the field and disables the View and
        // Clear buttons.
        Model().SetText(phrase->icon, "", kPhraseMediaChars);
        LoadData();
    }
}

void CPhraseIconSoundPage::OnChooseSound() {
    StopSounds();
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr)
        return;
    CSelectSoundDlg chooser(&Doc(), TRUE, this);
    chooser.DoModal();
    // As with the icon, a path chosen for one phrase must not end up in another. A nonzero result
    // of SetMediaPath is the id of the message to show.
    if (GetEditedPhrase() != phrase)
        return;
    // The chooser may have taken files out of the map: the page shows the
    // phrase again either way.
    if (!chooser.m_strPath.IsEmpty())
        if (const UINT message = Model().SetMediaPath(phrase->sound, chooser.m_strPath.Str()); message != 0)
            mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    LoadData();
}

void CPhraseIconSoundPage::OnPlay() {
    // Stopping first means a second press starts the sound again instead of laying it over the one
    // still playing.
    StopSounds();
    CPhrase* phrase = GetEditedPhrase();
    if (phrase != nullptr && !phrase->sound.empty())
        QuorPlaySound(phrase->sound.c_str());
}

void CPhraseIconSoundPage::OnStop() {
    StopSounds();
}

void CPhraseIconSoundPage::OnClearSound() {
    StopSounds();
    if (CPhrase* phrase = GetEditedPhrase()) {
        Model().SetText(phrase->sound, "", kPhraseMediaChars);
        LoadData();
    }
}

// Leaving the page also leaves its Stop button behind, so the sound ends here.
BOOL CPhraseIconSoundPage::OnKillActive() {
    StopSounds();
    return CPhrasePage::OnKillActive();
}

CPhraseFollowupsPage::CPhraseFollowupsPage(CConversationsDlg& dialog) : CPhrasePage(305, dialog) {
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_PHRASE_FOLLOWUPS, [this] { OnSelChange(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_ADD_FOLLOWUP, [this] { OnAdd(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PHRASE_REMOVE_FOLLOWUP, [this] { OnRemove(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_PHRASE_TEXT, [this] { SaveData(); });
}

BOOL CPhraseFollowupsPage::OnInitDialog() {
    CPhrasePage::OnInitDialog();
    mfc::CDataExchange dx(this, FALSE);
    // Ties m_list to the list box of the page. Until then m_list has no widget, which is what
    // LoadData tests.
    mfc::DDX_Control(&dx, IDC_PHRASE_FOLLOWUPS, m_list);
    LimitEdit(this, IDC_PHRASE_TEXT, kPhraseTextChars);
    return TRUE;
}

// Rebuilds the list from the phrase's follow-ups and selects the first, if there is one.
void CPhraseFollowupsPage::LoadData() {
    CPhrase* phrase = GetEditedPhrase();
    if (phrase == nullptr || m_list.GetWidget() == nullptr)
        return;
    m_list.ResetContent();
    for (CPhrase* followUp : phrase->followUps) {
        const int at = m_list.AddString(followUp->name.c_str());
        // AddString returns the entry's position, which in a sorted list box need not be the last,
        // so the pointer goes to that index.
        m_list.SetItemDataPtr(at, followUp);
    }
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(0);
    m_dataLoaded = 1;
    // Setting the selection from code sends no notification, so the text and buttons are brought
    // up to date by hand.
    ShowSelected();
}

// Writes to the follow-up in m_shown, not to the edited phrase. It is the same text field that the
// text page edits when that follow-up is itself selected in the dialog. After a change of phrase
// m_shown can still point to an entry of the previous one; m_dataLoaded, cleared by ShowPhrase,
// keeps it from being used until LoadData has set it anew.
void CPhraseFollowupsPage::SaveData() {
    if (!m_dataLoaded || m_shown == nullptr || GetWidget() == nullptr)
        return;
    Model().SetText(m_shown->text, GetDlgItemText(IDC_PHRASE_TEXT).Str(), kPhraseTextChars);
}

// Keeps m_shown in step with the list's selection. With nothing selected it becomes null, the
// field is emptied and SaveData stores nothing.
void CPhraseFollowupsPage::ShowSelected() {
    const int at = m_list.GetCurSel();
    m_shown = at >= 0 ? static_cast<CPhrase*>(m_list.GetItemDataPtr(at)) : nullptr;
    SetDlgItemText(IDC_PHRASE_TEXT, m_shown != nullptr ? m_shown->text.c_str() : "");
    UpdateButtons();
}

void CPhraseFollowupsPage::UpdateButtons() {
    CPhrase* phrase = GetEditedPhrase();
    const int count = m_list.GetCount();
    EnableDlgItem(this, IDC_PHRASE_REMOVE_FOLLOWUP, count > 0);
    ShowDlgItem(this, IDC_PHRASE_FOLLOWUP_LABEL, count > 0);
    ShowDlgItem(this, IDC_PHRASE_TEXT, count > 0);
    // Adding stops at the limit: the button is enabled only while the count is below
    // kMaxFollowUps.
    EnableDlgItem(this, IDC_PHRASE_ADD_FOLLOWUP,
                  phrase != nullptr && phrase->followUps.size() < kMaxFollowUps);
}

void CPhraseFollowupsPage::OnSelChange() {
    StopSounds();
    // The list already has the new selection here, but m_shown is still the old follow-up, so the
    // typed text goes to the right phrase. ShowSelected must come after this, since it moves
    // m_shown and overwrites the field.
    SaveData();
    ShowSelected();
}

void CPhraseFollowupsPage::OnAdd() {
    StopSounds();
    // A follow-up added below becomes the shown one and replaces the text in the field, so pending
    // text is stored first.
    SaveData();
    CPhrase* phrase = GetEditedPhrase();
    CConversation* conversation = GetEditedConversation();
    if (phrase == nullptr || conversation == nullptr)
        return;
    const std::vector<CPhrase*> candidates = CConversationsModel::FollowUpCandidates(*conversation, *phrase);
    if (candidates.empty()) {
        mfc::AfxMessageBox(IDS_NO_FOLLOWUP_CANDIDATE, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CPhraseChooserDlg chooser(this);
    // The chooser only borrows the list, which must outlive DoModal.
    chooser.candidates = &candidates;
    chooser.DoModal();
    // Three things end the call without touching the list: nothing was chosen, another phrase is
    // being edited by now, or the model refused the follow-up.
    if (chooser.chosen == nullptr || GetEditedPhrase() != phrase ||
        !Model().AddFollowUp(*phrase, chooser.chosen))
        return;
    const int at = m_list.AddString(chooser.chosen->name.c_str());
    m_list.SetItemDataPtr(at, chooser.chosen);
    m_list.SetCurSel(at);
    ShowSelected();
}

void CPhraseFollowupsPage::OnRemove() {
    StopSounds();
    CPhrase* phrase = GetEditedPhrase();
    const int at = m_list.GetCurSel();
    if (phrase == nullptr || at < 0)
        return;
    // Stored while m_shown is still the entry about to go. The model is then told before
    // DeleteString, because the entry's pointer is read from the list.
    SaveData();
    Model().RemoveFollowUp(*phrase, static_cast<CPhrase*>(m_list.GetItemDataPtr(at)));
    m_list.DeleteString(at);
    // Selects the entry that moved up into the gap, or the new last one. With three entries,
    // removing index 2 leaves two and min(2, 1) selects 1; removing index 0 selects 0 again.
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(std::min(at, m_list.GetCount() - 1));
    ShowSelected();
}

// ---- The phrase chooser ----

BOOL CPhraseChooserDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    mfc::CDataExchange dx(this, FALSE);
    mfc::DDX_Control(&dx, IDC_CONV_PHRASES, m_list);
    if (candidates != nullptr) {
        // Reserves room in advance at 32 bytes of text for each name, so ten phrases reserve 320.
        // It is an estimate for speed and no limit on the names.
        m_list.InitStorage(static_cast<int>(candidates->size()), UINT(candidates->size() * 32));
        for (CPhrase* phrase : *candidates) {
            const int at = m_list.AddString(phrase->name.c_str());
            m_list.SetItemDataPtr(at, phrase);
        }
    }
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(0);
    // Called directly because SetCurSel sends no selection notice; it shows the text of the first
    // phrase, or clears the field for an empty list.
    OnSelChange();
    return TRUE;
}

void CPhraseChooserDlg::OnSelChange() {
    const int at = m_list.GetCurSel();
    const auto* phrase = at >= 0 ? static_cast<const CPhrase*>(m_list.GetItemDataPtr(at)) : nullptr;
    SetDlgItemText(IDC_PHRASE_TEXT, phrase != nullptr ? phrase->text.c_str() : "");
}

// A double click on an entry ends up here as well. The choice is stored before the base class
// closes the dialog, since OnAdd reads it as soon as DoModal returns.
void CPhraseChooserDlg::OnOK() {
    const int at = m_list.GetCurSel();
    if (at >= 0)
        chosen = static_cast<CPhrase*>(m_list.GetItemDataPtr(at));
    CDialog::OnOK();
}

// ---- The dialog ----

CConversationsDlg::CConversationsDlg(CQuorEditDoc& doc, mfc::CWnd* parent)
    : CDialog(IDD, parent), m_doc(doc), m_model(doc) {
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_CONV_LIST, [this] { OnConversationSelChange(); });
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_CONV_PHRASES, [this] { OnPhraseSelChange(); });
    // The check notice tells the handler nothing about which box changed, so OnPhraseCheckChange
    // has to find the entry itself.
    OnNotifyEntry(mfc::CLBN_CHKCHANGE, IDC_CONV_PHRASES, [this] { OnPhraseCheckChange(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_CONV_PHRASE_NAME, [this] { OnPhraseNameKillFocus(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CONV_NEW, [this] { OnNewConversation(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CONV_DELETE, [this] { OnDeleteConversation(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CONV_RENAME, [this] { OnRenameConversation(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CONV_NEW_PHRASE, [this] { OnNewPhrase(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CONV_DELETE_PHRASE, [this] { OnDeletePhrase(); });
}

// Covers a dialog destroyed without passing through PostNcDestroy. The comparison leaves the
// pointer alone when it refers to another dialog.
CConversationsDlg::~CConversationsDlg() {
    if (g_openConversationsDlg == this)
        g_openConversationsDlg = nullptr;
}

// The dialog must have been created with new, because PostNcDestroy deletes it.
BOOL CConversationsDlg::CreateModeless() {
    if (!Create(IDD, m_parentWnd))
        return FALSE;
    g_openConversationsDlg = this;
    ShowWindow(mfc::SW_SHOW);
    return TRUE;
}

BOOL CConversationsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    mfc::CDataExchange dx(this, FALSE);
    mfc::DDX_Control(&dx, IDC_CONV_LIST, m_conversations);
    mfc::DDX_Control(&dx, IDC_CONV_PHRASES, m_phrases);
    LimitEdit(this, IDC_CONV_PHRASE_NAME, kPhraseNameChars);

    // The pages are members of the dialog and the sheet gets their addresses. m_sheet is declared
    // after them in the class, so it is destroyed before them; keep that order.
    m_sheet = std::make_unique<CModelessPropertySheet>(this);
    for (CModelessPropertyPage* page : std::initializer_list<CModelessPropertyPage*>{
             &generalPage, &textPage, &iconSoundPage, &followupsPage})
        m_sheet->InstallPage(page);
    if (m_sheet->Create(this))
        mfc::PlaceAtDlgItem(this, IDC_CONV_SHEET_PLACE, m_sheet.get());
    // Comes last because it fills both lists and sets up pages in the sheet, so all of them must
    // be in place.
    FillConversations();
    return TRUE;
}

void CConversationsDlg::PostNcDestroy() {
    if (g_openConversationsDlg == this)
        g_openConversationsDlg = nullptr;
    // The global pointer is already cleared, so GetOpenConversationsDlg no longer returns this
    // dialog while the callback runs.
    if (onClosed)
        onClosed();
    // Nothing may use a member after this, and the same holds for code that runs after
    // DestroyWindow.
    delete this;
}

// ---- Helpers ----

void CConversationsDlg::Refuse(UINT message, const std::string& old) {
    mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    if (auto* edit = dynamic_cast<mfc::CEdit*>(GetDlgItem(IDC_CONV_PHRASE_NAME))) {
        // With the stored name back in the field, the next loss of focus finds no difference and
        // does not raise the message again. The whole name is then selected, ready to be typed
        // over.
        edit->SetWindowText(old.c_str());
        GotoDlgCtrl(edit);
        edit->SetSel(0, -1);
    }
}

// Only the active page is saved here. An active page of another kind fails the cast and is
// skipped.
void CConversationsDlg::SavePage() {
    if (!m_sheet)
        return;
    if (auto* page = dynamic_cast<CModelessPropertyPage*>(m_sheet->GetActivePage()))
        page->SaveData();
}

// Called after a conversation is added, deleted or renamed, so that an open rules dialog does not
// go on showing the old set.
void CConversationsDlg::RefreshRulesDialog() {
    if (CRulesDlg* rules = GetOpenRulesDlg())
        rules->RefreshConversationPages();
}

// A position of -1 appends. InsertString returns the real position, which the pointer and the
// check mark then need. Any nonzero checkMark is shown as a ticked box.
void CConversationsDlg::AddPhraseEntry(CPhrase* phrase, int at) {
    at = m_phrases.InsertString(at, phrase->name.c_str());
    m_phrases.SetItemDataPtr(at, phrase);
    m_phrases.SetCheck(at, phrase->checkMark != 0 ? 1 : 0);
}

// ---- Lists ----

void CConversationsDlg::FillConversations() {
    m_conversations.ResetContent();
    for (std::size_t i = 0; i < m_model.Count(); ++i) {
        CConversation* conversation = m_model.At(i);
        const int at = m_conversations.AddString(conversation->name.c_str());
        m_conversations.SetItemDataPtr(at, conversation);
    }
    CConversation* shown = nullptr;
    if (m_conversations.GetCount() > 0) {
        // The remembered index may come from a longer list: 4 with only three conversations falls
        // back to 0, and so does a negative value.
        int index = RememberedConversationChoices().conversation;
        if (index < 0 || index >= m_conversations.GetCount())
            index = 0;
        m_conversations.SetCurSel(index);
        shown = static_cast<CConversation*>(m_conversations.GetItemDataPtr(index));
    }
    ShowConversation(shown);
}

void CConversationsDlg::ShowConversation(CConversation* conversation) {
    // Runs while m_conversation and the phrase list are still the old ones, so pending edits reach
    // the phrase they belong to.
    ShowPhrase(nullptr);
    m_conversation = conversation;
    m_phrases.ResetContent();
    CPhrase* shown = nullptr;
    if (conversation != nullptr) {
        for (const auto& phrase : conversation->phrases)
            AddPhraseEntry(phrase.get(), -1);
        if (m_phrases.GetCount() > 0) {
            // One remembered phrase index serves whichever conversation is shown, so it is checked
            // against this list's length.
            int index = RememberedConversationChoices().phrase;
            if (index < 0 || index >= m_phrases.GetCount())
                index = 0;
            m_phrases.SetCurSel(index);
            shown = static_cast<CPhrase*>(m_phrases.GetItemDataPtr(index));
        }
    }
    // m_phrase is null by now, so a null phrase would count as no change. Forcing it makes
    // ShowPhrase set up the sheet even for an empty conversation or an empty map, which matters on
    // opening, when the sheet has not been hidden yet.
    ShowPhrase(shown, true);
}

// The order matters: edits are saved while m_phrase is the old phrase, the pages are taken out and
// marked as not loaded, and only then does m_phrase change, before pages are added that ask for
// it.
void CConversationsDlg::ShowPhrase(CPhrase* phrase, bool force) {
    if (force || phrase != m_phrase) {
        SavePage();
        if (m_sheet) {
            // Read before the pages go, since the index is needed to return to the same tab.
            const int active = m_sheet->GetActiveIndex();
            m_sheet->RemoveAllPages();
            // Pages load again for the phrase that comes; until then they
            // store nothing.
            for (CModelessPropertyPage* page : std::initializer_list<CModelessPropertyPage*>{
                     &generalPage, &textPage, &iconSoundPage, &followupsPage})
                page->m_dataLoaded = 0;
            m_phrase = phrase;
            if (phrase != nullptr) {
                // The order of the ids is the order of the tabs: general, text, icon and sound,
                // follow-ups.
                for (const UINT id : {307u, 304u, 306u, 305u})
                    m_sheet->AddPageById(id);
                // Going from one phrase to another keeps the tab, so index 2 stays 2. After the
                // hidden state, where the sheet held a single page, the index is at most 0 and the
                // first tab opens.
                m_sheet->SetActivePage(active >= 0 && active < m_sheet->GetPageCount() ? active : 0);
                m_sheet->ShowWindow(mfc::SW_SHOW);
            } else {
                m_sheet->AddPage(m_sheet->PageById(215));
                m_sheet->ShowWindow(mfc::SW_HIDE);
            }
        }
        // Needed for the case without a sheet, where the assignment above is not reached.
        m_phrase = phrase;
        SetDlgItemText(IDC_CONV_PHRASE_NAME, phrase != nullptr ? phrase->name.c_str() : "");
    }
    // Runs even if the phrase is the same, because the lists may have changed. After the last
    // phrase is deleted, m_phrase goes from null to null but the name field must give way to the
    // label for no phrases.
    ApplyVisibility();
}

// Works from the counts of the two list controls, not from the model, so callers update the lists
// first. There are three states: no conversation, a conversation without phrases, and one with
// phrases.
void CConversationsDlg::ApplyVisibility() {
    const bool any = m_conversations.GetCount() > 0;
    const bool phrases = m_phrases.GetCount() > 0;
    ShowDlgItem(this, IDC_CONV_NONE_LABEL, !any);
    EnableDlgItem(this, IDC_CONV_LIST, any);
    EnableDlgItem(this, IDC_CONV_DELETE, any);
    EnableDlgItem(this, IDC_CONV_RENAME, any);
    for (const int id :
         {IDC_CONV_PHRASES_LABEL, IDC_CONV_PHRASES, IDC_CONV_NEW_PHRASE, IDC_CONV_DELETE_PHRASE})
        ShowDlgItem(this, id, any);
    EnableDlgItem(this, IDC_CONV_DELETE_PHRASE, phrases);
    ShowDlgItem(this, IDC_CONV_NAME_LABEL, any && phrases);
    ShowDlgItem(this, IDC_CONV_PHRASE_NAME, any && phrases);
    ShowDlgItem(this, IDC_CONV_NO_PHRASE_LABEL, any && !phrases);
}

// ---- What the main frame calls ----

void CConversationsDlg::RefreshGeneralPage() {
    if (m_conversation != nullptr && m_phrase != nullptr && m_sheet &&
        m_sheet->GetActivePage() == &generalPage)
        generalPage.LoadData();
}

// Returns 1 when the page was reloaded, and 0 when another page is active or no phrase is shown.
int CConversationsDlg::RefreshIconSoundPage() {
    if (m_conversation == nullptr || m_phrase == nullptr || !m_sheet ||
        m_sheet->GetActivePage() != &iconSoundPage)
        return 0;
    iconSoundPage.LoadData();
    return 1;
}

void CConversationsDlg::UpdateIconSoundButtons() {
    if (m_sheet && m_sheet->GetActivePage() == &iconSoundPage)
        iconSoundPage.UpdateButtons();
}

// ---- Handlers ----

void CConversationsDlg::OnConversationSelChange() {
    StopSounds();
    const int at = m_conversations.GetCurSel();
    CConversation* conversation =
        at >= 0 ? static_cast<CConversation*>(m_conversations.GetItemDataPtr(at)) : nullptr;
    // Picking the conversation already shown leaves its phrase and tab as they are.
    if (conversation != m_conversation)
        ShowConversation(conversation);
}

void CConversationsDlg::OnPhraseSelChange() {
    StopSounds();
    const int at = m_phrases.GetCurSel();
    ShowPhrase(at >= 0 ? static_cast<CPhrase*>(m_phrases.GetItemDataPtr(at)) : nullptr);
}

void CConversationsDlg::OnPhraseCheckChange() {
    StopSounds();
    if (m_conversation == nullptr)
        return;
    // The entry whose box differs from its phrase's mark is the one changed.
    for (int i = 0; i < m_phrases.GetCount(); ++i) {
        auto* phrase = static_cast<CPhrase*>(m_phrases.GetItemDataPtr(i));
        const bool checked = m_phrases.GetCheck(i) != 0;
        if (phrase == nullptr || checked == (phrase->checkMark != 0))
            continue;
        // A nonzero result is the message that explains the refusal. The box is cleared, because a
        // refused tick left in place would differ from the mark and be tried again at the next
        // change of any box.
        if (const UINT message = m_model.SetCheck(*m_conversation, *phrase, checked); message != 0) {
            mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
            m_phrases.SetCheck(i, 0);
        }
    }
}

void CConversationsDlg::OnPhraseNameKillFocus() {
    // m_closing is set before the window is destroyed, so the loss of focus during closing does
    // not start a rename or a message.
    if (m_closing || m_conversation == nullptr || m_phrase == nullptr || GetWidget() == nullptr)
        return;
    const std::string typed = GetDlgItemText(IDC_CONV_PHRASE_NAME).Str();
    if (typed == m_phrase->name)
        return;
    if (const UINT message = m_model.RenamePhrase(*m_conversation, *m_phrase, typed); message != 0) {
        Refuse(message, m_phrase->name);
        return;
    }
    // Finds the entry by its pointer and replaces it at the same position. Deleting an entry also
    // loses its check and selection, so AddPhraseEntry sets the check again and SetCurSel the
    // selection.
    for (int i = 0; i < m_phrases.GetCount(); ++i)
        if (m_phrases.GetItemDataPtr(i) == m_phrase) {
            m_phrases.DeleteString(i);
            AddPhraseEntry(m_phrase, i);
            m_phrases.SetCurSel(i);
            break;
        }
}

void CConversationsDlg::OnNewConversation() {
    StopSounds();
    CNameDlg ask(this);
    ask.mode = NAME_CONVERSATION;
    ask.document = &m_doc;
    ask.name = m_model.ProposeConversationName(ResourceText(IDS_CONVERSATION_PREFIX)).c_str();
    if (ask.DoModal() != IDOK)
        return;
    CConversation* conversation = m_model.AddConversation(ask.name.Str());
    const int at = m_conversations.AddString(conversation->name.c_str());
    m_conversations.SetItemDataPtr(at, conversation);
    m_conversations.SetCurSel(at);
    // Selecting from code does not trigger the selection handler, so the new conversation is shown
    // directly.
    ShowConversation(conversation);
    RefreshRulesDialog();
}

void CConversationsDlg::OnDeleteConversation() {
    StopSounds();
    const int at = m_conversations.GetCurSel();
    CConversation* conversation = m_conversation;
    if (at < 0 || conversation == nullptr || !Confirm(conversation->name, IDS_CONFIRM_DELETE_CONVERSATION))
        return;
    // Stores pending edits and empties the phrase list and pages while the conversation still
    // exists; otherwise they would hold pointers to deleted phrases.
    ShowConversation(nullptr);
    m_model.DeleteConversation(conversation);
    m_conversations.DeleteString(at);
    CConversation* next = nullptr;
    if (m_conversations.GetCount() > 0) {
        // The following conversation takes the place of the deleted one, or the new last one does:
        // deleting index 3 of four gives min(3, 2), which is 2.
        const int index = std::min(at, m_conversations.GetCount() - 1);
        m_conversations.SetCurSel(index);
        next = static_cast<CConversation*>(m_conversations.GetItemDataPtr(index));
    }
    ShowConversation(next);
    RefreshRulesDialog();
}

void CConversationsDlg::OnRenameConversation() {
    StopSounds();
    const int at = m_conversations.GetCurSel();
    if (at < 0 || m_conversation == nullptr)
        return;
    CNameDlg ask(this);
    ask.mode = NAME_RENAME_CONVERSATION;
    ask.document = &m_doc;
    ask.name = m_conversation->name.c_str();
    ask.initialName = ask.name;
    // The conversation is checked again after the modal dialog, since this window may have dropped
    // it in the meantime.
    if (ask.DoModal() != IDOK || m_conversation == nullptr)
        return;
    m_model.RenameConversation(m_conversation, ask.name.Str());
    // An entry's text cannot be changed in place, so it is removed and inserted at the same index,
    // with its pointer and selection set again. The phrases shown stay valid, as the conversation
    // object is the same.
    m_conversations.DeleteString(at);
    m_conversations.InsertString(at, m_conversation->name.c_str());
    m_conversations.SetItemDataPtr(at, m_conversation);
    m_conversations.SetCurSel(at);
    RefreshRulesDialog();
}

void CConversationsDlg::OnNewPhrase() {
    StopSounds();
    if (m_conversation == nullptr)
        return;
    CNameDlg ask(this);
    ask.mode = NAME_PHRASE;
    ask.document = &m_doc;
    ask.conversation = m_conversation;
    ask.name = m_model.ProposePhraseName(*m_conversation, ResourceText(IDS_PHRASE_PREFIX)).c_str();
    if (ask.DoModal() != IDOK || m_conversation == nullptr)
        return;
    CPhrase* phrase = m_model.AddPhrase(*m_conversation, ask.name.Str());
    // The count before insertion is the index of the new entry: with three phrases it goes to
    // index 3.
    const int at = m_phrases.GetCount();
    AddPhraseEntry(phrase, at);
    m_phrases.SetCurSel(at);
    // Also saves the page of the phrase shown until now, before switching to the new one.
    ShowPhrase(phrase);
}

void CConversationsDlg::OnDeletePhrase() {
    StopSounds();
    const int at = m_phrases.GetCurSel();
    CPhrase* phrase = m_phrase;
    if (m_conversation == nullptr || at < 0 || phrase == nullptr ||
        !Confirm(phrase->name, IDS_CONFIRM_DELETE_PHRASE))
        return;
    // Must come before DeletePhrase: it saves the page into the phrase while that still exists and
    // then makes m_phrase null, so no later save can write to a deleted phrase.
    ShowPhrase(nullptr);
    m_model.DeletePhrase(*m_conversation, phrase);
    m_phrases.DeleteString(at);
    CPhrase* next = nullptr;
    if (m_phrases.GetCount() > 0) {
        const int index = std::min(at, m_phrases.GetCount() - 1);
        m_phrases.SetCurSel(index);
        next = static_cast<CPhrase*>(m_phrases.GetItemDataPtr(index));
    }
    ShowPhrase(next);
}

// ---- Closing ----

void CConversationsDlg::OnCancel() {
    StopSounds();
    // With the focus still in the name field, its kill-focus handler has not run, so a newly typed
    // name is applied here. If the model refuses it, the old name is put back and the dialog stays
    // open.
    mfc::CWnd* focus = mfc::CWnd::GetFocus();
    if (m_phrase != nullptr && m_conversation != nullptr && focus != nullptr &&
        focus == GetDlgItem(IDC_CONV_PHRASE_NAME)) {
        const std::string typed = GetDlgItemText(IDC_CONV_PHRASE_NAME).Str();
        if (typed != m_phrase->name) {
            if (const UINT message = m_model.RenamePhrase(*m_conversation, *m_phrase, typed); message != 0) {
                Refuse(message, m_phrase->name);
                return;
            }
        }
    }
    Close();
}

void CConversationsDlg::Close() {
    if (m_closing)
        return;
    // Comes before the pages are removed and the window is destroyed, while the controls can still
    // be read.
    SavePage();
    m_closing = true;
    TConversationChoices& choices = RememberedConversationChoices();
    // The selections are read while the lists exist. No selection is stored as 0, and
    // FillConversations and ShowConversation use these values the next time the dialog opens.
    choices.conversation = m_conversations.GetCurSel() >= 0 ? m_conversations.GetCurSel() : 0;
    choices.phrase = m_phrases.GetCurSel() >= 0 ? m_phrases.GetCurSel() : 0;
    if (m_sheet)
        m_sheet->RemoveAllPages();
    // Has to stay the last statement, because destroying the window leads to PostNcDestroy and the
    // deletion of this object.
    DestroyWindow();
}

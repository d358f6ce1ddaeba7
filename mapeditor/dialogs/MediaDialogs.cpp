/*
 * Runs the dialogs over the map's media files. A handler takes the selected name from the list
 * box, rebuilds its map path, leaves the file work to the MediaImport functions and then brings
 * list, document and buttons into step. The list boxes hold base names only, so folder and
 * extension come back through MediaMapPath. The music list opens the MIDI chooser as its child,
 * and a song deleted there is reported back by WM_MIDI_REMOVED while both are open. Selections
 * outlive the dialogs in statics reached through MediaDialogSelection and MidiListSelection.
 */
#include "mapeditor/dialogs/MediaDialogs.h"

#include "compat/mfc/Providers.h"
#include "gamedata/ExportedSound.h"
#include "mapeditor/app/EditImage.h"
#include "mapeditor/app/FileConstants.h"
#include "mapeditor/model/ObjectDocument.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <strings.h>

namespace {

// An id without a string gives empty text, so a missing resource shortens a message but never
// hands a null pointer to a caller.
std::string Text(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// An empty part keeps its line break: "a", "" and "c" give a blank middle line.
std::string Lines(const std::string& a, const std::string& b, const std::string& c) {
    return a + "\n" + b + "\n" + c;
}

} // namespace

// One instance is shared by the whole program. Its flags start false, so no preview plays until
// they have been set.
TMediaPlayback& MediaPlayback() {
    static TMediaPlayback playback;
    return playback;
}

// ---- The media dialogs ----

CSelectMediaDlg::CSelectMediaDlg(int kind, CQuorEditDoc* doc, BOOL selectMode, mfc::CWnd* parent)
    : CDialog(GetMediaKind(kind).templateId, parent), m_pDoc(doc), m_bSelectMode(selectMode ? 1 : 0),
      m_kind(kind) {
    // Every medium gets all the handlers. Only the list's control id differs between them, so it
    // is taken from the kind's table row.
    const UINT list = GetMediaKind(kind).listId;
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MEDIA_IMPORT, [this] { OnImport(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MEDIA_EXPORT, [this] { OnExport(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MEDIA_REMOVE, [this] { OnRemove(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MEDIA_SELECT, [this] { OnSelect(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MEDIA_VIEW, [this] { OnView(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MEDIA_PLAY, [this] { OnPlay(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MEDIA_STOP, [this] { OnStop(); });
    OnNotifyEntry(mfc::LBN_DBLCLK, list, [this] { OnDoubleClick(); });
    OnNotifyEntry(mfc::LBN_SELCHANGE, list, [this] { UpdateButtons(); });
}

void CSelectMediaDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, int(GetMediaKind(m_kind).listId), m_wndList);
}

BOOL CSelectMediaDlg::OnInitDialog() {
    // The base call must come first: it runs DoDataExchange, which binds m_wndList to its control
    // before names are added.
    CDialog::OnInitDialog();
    for (const std::string& name : ListMapMedia(m_kind))
        m_wndList.AddString(name.c_str());
    m_wndList.SetCurSel(MediaDialogSelection(m_kind));
    if (m_bSelectMode) {
        SetWindowText(Text(GetMediaKind(m_kind).selectTitleId).c_str());
    } else if (mfc::CWnd* select = GetDlgItem(IDC_MEDIA_SELECT)) {
        select->ShowWindow(mfc::SW_HIDE);
    }
    UpdateButtons();
    return TRUE;
}

// The conditional binds last: songs need only musicOn, while sounds need both soundOn and
// soundOutput.
bool CSelectMediaDlg::CanPlay() const {
    const TMediaPlayback& playback = MediaPlayback();
    return m_kind == MEDIA_MIDI ? playback.musicOn : playback.soundOn && playback.soundOutput;
}

void CSelectMediaDlg::UpdateButtons() {
    // Without a list widget the count is not asked for, and the dialog is treated as empty.
    const BOOL any = m_wndList.GetWidget() != nullptr && m_wndList.GetCount() > 0;
    const auto enable = [this](int id, BOOL on) {
        // A button that the dialog does not have is passed over.
        if (mfc::CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    };
    enable(IDC_MEDIA_EXPORT, any);
    enable(IDC_MEDIA_REMOVE, any);
    if (m_bSelectMode)
        enable(IDC_MEDIA_SELECT, any);
    if (m_kind == MEDIA_IMAGES) {
        enable(IDC_MEDIA_VIEW, any);
    } else {
        enable(IDC_MEDIA_PLAY, any && CanPlay());
        enable(IDC_MEDIA_STOP, any && CanPlay());
    }
}

// Images have nothing to stop, so the handlers can call this without asking for the kind first.
void CSelectMediaDlg::StopPlayback() {
    if (m_kind == MEDIA_MIDI)
        QuorStopAllMidis();
    else if (m_kind == MEDIA_SOUNDS)
        QuorStopAllSounds();
}

std::string CSelectMediaDlg::SelectedName() const {
    const int index = m_wndList.GetCurSel();
    // No selection gives an empty name, which the callers test before they build a path;
    // MediaMapPath would otherwise make one of just folder and extension.
    if (index < 0)
        return {};
    mfc::CString text;
    m_wndList.GetText(index, text);
    return text.Str();
}

mfc::CString CSelectMediaDlg::Filter() const {
    const char* extension = GetMediaKind(m_kind).extension;
    mfc::CString filter;
    // The first part is what the user reads, the second the pattern, and the double bar ends the
    // list; for images the result ends in "(*.bmp)|*.bmp||".
    filter.Format("%s (*%s)|*%s||", Text(GetMediaKind(m_kind).filterId).c_str(), extension, extension);
    return filter;
}

// The tests run from cheap to costly: name, length, replacement question, content, and only then
// the copy. Each early return leaves the list box as it was, so OnImport can skip the file and go
// on with the next one.
int CSelectMediaDlg::ImportOne(const std::string& path) {
    const TMediaKind& kind = GetMediaKind(m_kind);
    std::string base;
    std::string extension;
    SplitMediaPath(path, base, extension);
    const std::string fileName = base + extension;
    const std::string refusal = Text(IDS_MEDIA_NOT_READ);
    // Only files of the medium's extension show in the list, and a map path
    // must fit the fields that keep it.
    if (base.empty() || strcasecmp(extension.c_str(), kind.extension) != 0) {
        mfc::AfxMessageBox(Lines(path, refusal, Text(kind.refusalId)).c_str(), MB_OK);
        return -1;
    }
    if (std::string(kUserFolder).size() + fileName.size() > kMaxMediaPathChars) {
        mfc::AfxMessageBox(
            Lines(path, Text(IDS_MEDIA_PATH_TOO_LONG), std::string(kUserFolder) + fileName).c_str(),
            MB_OK | MB_ICONWARNING);
        return -1;
    }
    // Asked before the copy, since afterwards the file would be found in any case. The answer also
    // tells CopyMediaIntoMap whether it may delete a failed copy.
    const bool replacing = IsMediaInMap(fileName);
    if (replacing) {
        const std::string question = Lines(fileName, Text(IDS_MEDIA_IN_MAP), Text(IDS_MEDIA_REPLACE_HINT));
        if (mfc::AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return -1;
    }
    switch (CheckMediaFile(m_kind, path)) {
    case MEDIA_REFUSE:
        mfc::AfxMessageBox(Lines(path, refusal, Text(kind.refusalId)).c_str(), MB_OK);
        return -1;
    // Songs never get here, because CheckMediaFile only accepts or refuses them; that is why their
    // row can have 0 as its warning id.
    case MEDIA_ASK:
        if (mfc::AfxMessageBox(Lines(path, Text(kind.warningId), Text(IDS_MEDIA_WARNING_END)).c_str(),
                               MB_YESNO | MB_ICONQUESTION) != IDYES)
            return -1;
        break;
    default:
        break;
    }
    std::string error;
    if (!CopyMediaIntoMap(path, fileName, replacing, error)) {
        mfc::AfxMessageBox(Lines(path, Text(IDS_MEDIA_COPY_FAILED), error).c_str(), MB_OK | MB_ICONWARNING);
        return -1;
    }
    // The old entry goes before the name is added again, so a replaced file does not show twice.
    if (replacing) {
        const int old = m_wndList.FindStringExact(-1, base.c_str());
        if (old >= 0)
            m_wndList.DeleteString(old);
    }
    const int index = m_wndList.AddString(base.c_str());
    // Imported images may be the minimap or title picture, whose presence the document keeps as
    // flags.
    if (m_kind == MEDIA_IMAGES && m_pDoc != nullptr)
        NoteMapPicture(*m_pDoc, fileName, true);
    return index;
}

void CSelectMediaDlg::OnImport() {
    StopPlayback();
    const TMediaKind& kind = GetMediaKind(m_kind);
    mfc::CFileDialog dialog(TRUE, kind.extension, nullptr,
                            mfc::OFN_ALLOWMULTISELECT | mfc::OFN_FILEMUSTEXIST | mfc::OFN_HIDEREADONLY,
                            Filter(), this);
    if (dialog.DoModal() != IDOK)
        return;
    // Skipped files return -1 and leave this alone, so the last file that was really imported ends
    // up selected.
    int last = -1;
    for (const mfc::CString& path : dialog.GetPathNames()) {
        const int index = ImportOne(path.Str());
        if (index >= 0)
            last = index;
    }
    // The map is flushed once after the whole batch, not after each file.
    if (m_pDoc != nullptr && !FlushDocumentMap(*m_pDoc))
        mfc::AfxMessageBox(Text(IDS_MEDIA_COPY_FAILED).c_str(), MB_OK | MB_ICONWARNING);
    if (last >= 0)
        m_wndList.SetCurSel(m_wndList.GetCount() - 1 < last ? m_wndList.GetCount() - 1 : last);
    UpdateButtons();
    GotoDlgCtrl(&m_wndList);
}

void CSelectMediaDlg::OnExport() {
    StopPlayback();
    const std::string name = SelectedName();
    if (name.empty())
        return;
    const TMediaKind& kind = GetMediaKind(m_kind);
    // The base name is offered as the file name, and the dialog itself asks before an existing
    // file is overwritten.
    mfc::CFileDialog dialog(FALSE, kind.extension, name.c_str(),
                            mfc::OFN_OVERWRITEPROMPT | mfc::OFN_HIDEREADONLY, Filter(), this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string target = dialog.GetPathName().Str();
    std::string error;
    if (!CopyMediaOutOfMap(MediaMapPath(m_kind, name), target, error))
        mfc::AfxMessageBox(Lines(target, Text(IDS_MEDIA_EXPORT_FAILED), error).c_str(),
                           MB_OK | MB_ICONWARNING);
    if (m_pDoc != nullptr)
        FlushDocumentMap(*m_pDoc);
}

void CSelectMediaDlg::OnRemove() {
    StopPlayback();
    // The index is kept for the list update at the end; the name is what leads to the file.
    const int index = m_wndList.GetCurSel();
    const std::string name = SelectedName();
    if (name.empty())
        return;
    const std::string question = "'" + name + "'\n" + Text(GetMediaKind(m_kind).removalId);
    if (mfc::AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const std::string path = MediaMapPath(m_kind, name);
    // When the file cannot be deleted, its entry, the document's references and the flags all stay
    // as they are.
    if (!DeleteMapMedia(path))
        return;
    if (m_pDoc != nullptr) {
        m_pDoc->ForgetMediaFile(path);
        if (m_kind == MEDIA_IMAGES) {
            NoteMapPicture(*m_pDoc, name + GetMediaKind(m_kind).extension, false);
            m_pDoc->UpdateAllViews(HINT_ALL, nullptr);
        }
        FlushDocumentMap(*m_pDoc);
    }
    m_wndList.DeleteString(index);
    const int count = m_wndList.GetCount();
    // The entry that moved up into the gap is selected, or the new last one. With three entries,
    // removing index 1 selects 1 again and removing index 2 selects 1; an emptied list gets -1,
    // which is no selection.
    m_wndList.SetCurSel(index < count ? index : count - 1);
    UpdateButtons();
    // The music list that opened this chooser drops the song as well.
    if (m_kind == MEDIA_MIDI && m_parentWnd != nullptr)
        m_parentWnd->SendMessage(WM_MIDI_REMOVED, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

void CSelectMediaDlg::OnSelect() {
    StopPlayback();
    // With nothing selected the dialog still closes with IDOK but leaves m_strPath empty, so
    // callers must test both, as CMidiListDlg::OnAdd does.
    const std::string name = SelectedName();
    m_strPath = name.empty() ? mfc::CString() : mfc::CString(MediaMapPath(m_kind, name));
    MediaDialogSelection(m_kind) = m_wndList.GetCurSel() < 0 ? 0 : m_wndList.GetCurSel();
    EndDialog(IDOK);
}

void CSelectMediaDlg::OnDoubleClick() {
    if (m_bSelectMode)
        OnSelect();
    else if (m_kind == MEDIA_IMAGES)
        OnView();
    else
        OnPlay();
}

void CSelectMediaDlg::OnView() {
    const std::string name = SelectedName();
    if (name.empty())
        return;
    CImagePreviewDlg preview(this);
    // The preview opens only if the picture could be loaded.
    if (preview.LoadImage(MediaMapPath(m_kind, name).c_str()))
        preview.DoModal();
}

void CSelectMediaDlg::OnPlay() {
    // Stopping first keeps a new preview from sounding over the one before it.
    StopPlayback();
    const std::string name = SelectedName();
    // CanPlay is asked again here because a double click arrives without the Play button, even
    // when that button is disabled.
    if (name.empty() || !CanPlay())
        return;
    const std::string path = MediaMapPath(m_kind, name);
    if (m_kind == MEDIA_MIDI)
        QuorPlayMidi(path.c_str());
    else
        QuorPlaySound(path.c_str());
}

void CSelectMediaDlg::OnStop() {
    StopPlayback();
    GotoDlgCtrl(&m_wndList);
}

void CSelectMediaDlg::OnOK() {
    if (m_bSelectMode)
        OnSelect();
    else
        OnCancel();
}

void CSelectMediaDlg::OnCancel() {
    StopPlayback();
    // Closing must also work when the list has no widget; that case and an empty selection are
    // both remembered as 0.
    const int index = m_wndList.GetWidget() != nullptr ? m_wndList.GetCurSel() : -1;
    MediaDialogSelection(m_kind) = index < 0 ? 0 : index;
    EndDialog(IDCANCEL);
}

// ---- The music list ----

CMidiListDlg::CMidiListDlg(CQuorEditDoc* doc, std::vector<std::string> songs, mfc::CWnd* parent)
    : CDialog(IDD_MIDI_LIST, parent), m_pDoc(doc), m_songs(std::move(songs)) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MIDI_ADD, [this] { OnAdd(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MIDI_REMOVE, [this] { OnRemove(); });
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_MIDI_LIST, [this] { UpdateButtons(); });
    // lParam points into a string local to the chooser's OnRemove. It is valid only during this
    // call, which SendMessage waits for, and RemoveName takes its own copy.
    OnMessageEntry(WM_MIDI_REMOVED, [this](WPARAM, LPARAM lParam) -> LRESULT {
        if (lParam != 0)
            RemoveName(reinterpret_cast<const char*>(lParam));
        return 0;
    });
}

void CMidiListDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_MIDI_LIST, m_wndList);
}

BOOL CMidiListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (std::size_t i = 0; i < m_songs.size(); ++i) {
        std::string base;
        std::string extension;
        SplitMediaPath(m_songs[i], base, extension);
        // The item data goes to the index AddString returns, which need not equal i. It holds the
        // song's position plus one, leaving 0 free for songs added later: m_songs[0] is stored as
        // 1, m_songs[1] as 2.
        const int index = m_wndList.AddString(base.c_str());
        // The song keeps its path as it was; entries added here have none.
        m_wndList.SetItemData(index, i + 1);
    }
    m_wndList.SetCurSel(MidiListSelection());
    UpdateButtons();
    return TRUE;
}

void CMidiListDlg::UpdateButtons() {
    if (mfc::CWnd* remove = GetDlgItem(IDC_MIDI_REMOVE))
        remove->EnableWindow(m_wndList.GetWidget() != nullptr && m_wndList.GetCount() > 0);
}

void CMidiListDlg::OnAdd() {
    // Passing this dialog as the parent lets the chooser send WM_MIDI_REMOVED here, so the list
    // may already have shrunk when DoModal returns.
    CSelectMidiDlg chooser(m_pDoc, TRUE, this);
    if (chooser.DoModal() != IDOK || chooser.m_strPath.IsEmpty())
        return;
    std::string base;
    std::string extension;
    SplitMediaPath(chooser.m_strPath.Str(), base, extension);
    // A song is listed once: choosing one that is already there only selects it and keeps its item
    // data, and with it the original path.
    int index = m_wndList.FindStringExact(-1, base.c_str());
    if (index < 0) {
        index = m_wndList.AddString(base.c_str());
        m_wndList.SetItemData(index, 0);
    }
    m_wndList.SetCurSel(index);
    UpdateButtons();
}

void CMidiListDlg::OnRemove() {
    const int index = m_wndList.GetCurSel();
    if (index < 0)
        return;
    mfc::CString name;
    m_wndList.GetText(index, name);
    const std::string question = "'" + name.Str() + "'\n" + Text(IDS_MIDI_LIST_REMOVE);
    if (mfc::AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Only the list entry goes; the song's file stays in the map.
    m_wndList.DeleteString(index);
    const int count = m_wndList.GetCount();
    m_wndList.SetCurSel(index < count ? index : count - 1);
    UpdateButtons();
}

// Asks nothing, as the user has already confirmed the deletion in the chooser. A song that is not
// in the list is ignored.
void CMidiListDlg::RemoveName(const std::string& name) {
    const int index = m_wndList.FindStringExact(-1, name.c_str());
    if (index < 0)
        return;
    // Read before the deletion, while the index still means this entry.
    const bool selected = m_wndList.GetCurSel() == index;
    m_wndList.DeleteString(index);
    if (selected)
        m_wndList.SetCurSel(m_wndList.GetCount() - 1);
    UpdateButtons();
}

void CMidiListDlg::OnOK() {
    // The result is rebuilt from the list box, so it follows the order shown there. Item data 2
    // brings back m_songs[1] unchanged, while 0 has no stored path and gets one made from the
    // name.
    m_result.clear();
    for (int i = 0; i < m_wndList.GetCount(); ++i) {
        const mfc::DWORD_PTR song = m_wndList.GetItemData(i);
        if (song >= 1 && song <= m_songs.size()) {
            m_result.push_back(m_songs[song - 1]);
        } else {
            mfc::CString name;
            m_wndList.GetText(i, name);
            m_result.push_back(MediaMapPath(MEDIA_MIDI, name.Str()));
        }
    }
    const int index = m_wndList.GetCurSel();
    MidiListSelection() = index < 0 ? 0 : index;
    EndDialog(IDOK);
}

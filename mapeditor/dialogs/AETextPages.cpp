/*
 * Moves the texts, media paths and map names of the selected node between the node and the page
 * controls. The text and media pages share base classes that load and save through a virtual
 * returning a pointer into the node, and leave both sides alone when it is null. Text pages pass
 * the value through UpdateData, while media pages hold it in m_path and write the name label
 * themselves. The browse and clear handlers change the held value first and then call
 * OnControlChange. Two path helpers turn a stored map path into the short name shown, and a typed
 * name back into a path.
 */
#include "mapeditor/dialogs/AETextPages.h"

#include "compat/mfc/Providers.h"
#include "compat/mfc/ResourceBundle.h"
#include "gamedata/ExportedSound.h"
#include "mapeditor/app/EditImage.h"
#include "mapeditor/app/FileConstants.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/model/Actions.h"

#include <cstring>
#include <strings.h>

using namespace mfc;

namespace {

// An id without a string gives an empty text, so callers can join or pass the result without a
// null check.
std::string ResourceText(UINT id) {
    const std::string* text = AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

} // namespace

// Only the last dot is cut, and only after the folder is gone, so a dot in a folder name does no
// harm: "a.b/v1.2.x" gives "v1.2". A path without separator or dot comes back whole.
std::string AEPathName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Only the map extension is removed, not whatever follows the last dot, so a typed "v1.2" keeps
// its ".2". A name that ends in a separator, or is just the extension, leaves nothing and gives an
// empty path instead of a bare folder and extension.
std::string AEMapPath(const std::string& name) {
    // Only the file name counts: the map always lies in the maps folder.
    const std::size_t slash = name.find_last_of("\\/");
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t extension = std::strlen(kMapExtension);
    // The size test comes first because the pointer would otherwise start before the text when the
    // name is shorter than the extension. Case is ignored, so an extension typed in capitals is
    // replaced by kMapExtension.
    if (file.size() >= extension && strcasecmp(file.c_str() + file.size() - extension, kMapExtension) == 0)
        file.erase(file.size() - extension);
    if (file.empty())
        return {};
    return std::string(kMapsFolder) + file + kMapExtension;
}

// ---- Texts ----

CAETextEditPage::CAETextEditPage(UINT templateId, int editId)
    : CAEPropertyPage(templateId), m_editId(editId) {
    // The text is stored when the edit box loses the focus, not at each keystroke.
    SaveOn(EN_KILLFOCUS, static_cast<UINT>(editId));
}

void CAETextEditPage::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, m_editId, m_strText);
}

void CAETextEditPage::LoadData() {
    const std::string* text = TextField();
    if (text == nullptr)
        return;
    m_strText = CString(*text);
    UpdateData(FALSE);
}

// The field is looked up before the control is read, so a node without this text leaves m_strText
// unchanged too.
void CAETextEditPage::SaveData() {
    std::string* text = TextField();
    if (text == nullptr)
        return;
    UpdateData(TRUE);
    *text = m_strText.Str();
}

CAETextPage::CAETextPage() : CAETextEditPage(IDD_AE_TEXT, IDC_AE_TEXT) {}

std::string* CAETextPage::TextField() {
    CAEObj* node = GetAEObj();
    return node != nullptr ? node->GetText() : nullptr;
}

CAEShowMessageTitlePage::CAEShowMessageTitlePage()
    : CAETextEditPage(IDD_AE_MESSAGE_TITLE, IDC_AE_MESSAGE_TITLE) {}

std::string* CAEShowMessageTitlePage::TextField() {
    // The cast gives null both for no node and for a node of another class, so one test covers
    // both.
    auto* node = dynamic_cast<CAShowMessage*>(GetAEObj());
    return node != nullptr ? &node->title : nullptr;
}

CAEChatMessagePage::CAEChatMessagePage() : CAETextEditPage(IDD_AE_CHAT_MESSAGE, IDC_AE_CHAT_TEXT) {}

std::string* CAEChatMessagePage::TextField() {
    auto* node = dynamic_cast<CASendChatMesssage*>(GetAEObj());
    return node != nullptr ? &node->text : nullptr;
}

CAEShowStoryScreenPage::CAEShowStoryScreenPage() : CAETextEditPage(IDD_AE_STORY_SCREEN, IDC_AE_STORY_TEXT) {
    SaveOnClick(IDC_AE_STORY_FLAG);
}

void CAEShowStoryScreenPage::DoDataExchange(CDataExchange* dx) {
    CAETextEditPage::DoDataExchange(dx);
    DDX_Check(dx, IDC_AE_STORY_FLAG, m_bFlag);
}

std::string* CAEShowStoryScreenPage::TextField() {
    auto* node = dynamic_cast<CAShowStoryScreen*>(GetAEObj());
    return node != nullptr ? &node->text5 : nullptr;
}

void CAEShowStoryScreenPage::LoadData() {
    // The flag must be in m_bFlag before the base class loads, because the base's
    // UpdateData(FALSE) fills the check box along with the text.
    if (auto* node = dynamic_cast<CAShowStoryScreen*>(GetAEObj()))
        m_bFlag = node->flag != 0 ? 1 : 0;
    CAETextEditPage::LoadData();
}

void CAEShowStoryScreenPage::SaveData() {
    // The base class goes first: its UpdateData(TRUE) runs this page's DoDataExchange and so
    // refreshes m_bFlag, which is compared below.
    CAETextEditPage::SaveData();
    if (auto* node = dynamic_cast<CAShowStoryScreen*>(GetAEObj())) {
        // Only a change between zero and nonzero is written. A stored flag of 5 with the box still
        // checked stays 5; unchecking makes it 0, and checking again makes it 1.
        if ((node->flag != 0) != (m_bFlag != 0))
            node->flag = m_bFlag != 0 ? 1 : 0;
    }
}

// ---- Media ----

CAEMediaPage::CAEMediaPage(UINT templateId, int nameId, int kind)
    : CAEPropertyPage(templateId), m_nameId(nameId), m_kind(kind) {
    OnNotifyEntry(BN_CLICKED, IDC_AE_BROWSE, [this] { OnBrowse(); });
    OnNotifyEntry(BN_CLICKED, IDC_AE_CLEAR, [this] { OnClear(); });
}

void CAEMediaPage::ShowName() {
    SetDlgItemText(m_nameId, AEPathName(m_path).c_str());
}

void CAEMediaPage::Enable(int id, bool on) {
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(on ? TRUE : FALSE);
}

// No DDX call handles the path, so the label and the buttons are brought up to date here by hand.
// ShowName and EnableButtons both read m_path, which therefore has to be set first.
void CAEMediaPage::LoadData() {
    const std::string* path = PathField();
    if (path == nullptr)
        return;
    m_path = *path;
    ShowName();
    EnableButtons();
}

void CAEMediaPage::SaveData() {
    if (std::string* path = PathField())
        *path = m_path;
}

// The outcome is judged by the chooser's path, not by the result of DoModal: an empty path leaves
// the held one as it was. Playback stops before the dialog opens, so it stays stopped even if
// nothing is chosen.
void CAEMediaPage::OnBrowse() {
    StopPlaying();
    CSelectMediaDlg chooser(m_kind, GetAEDocument(), TRUE, this);
    chooser.DoModal();
    if (chooser.m_strPath.IsEmpty())
        return;
    m_path = chooser.m_strPath.Str();
    ShowName();
    // m_path already holds the new file at this point; SaveData copies m_path and not the label.
    OnControlChange();
    EnableButtons();
}

// The empty path is a real value: SaveData writes it over the node's path, which removes the file
// from the node.
void CAEMediaPage::OnClear() {
    StopPlaying();
    m_path.clear();
    OnControlChange();
    ShowName();
    EnableButtons();
}

CAEImagePage::CAEImagePage() : CAEMediaPage(IDD_AE_IMAGE, IDC_AE_IMAGE_NAME, MEDIA_IMAGES) {
    OnNotifyEntry(BN_CLICKED, IDC_AE_VIEW, [this] { OnView(); });
}

std::string* CAEImagePage::PathField() {
    CAEObj* node = GetAEObj();
    return node != nullptr ? node->GetImage() : nullptr;
}

void CAEImagePage::EnableButtons() {
    Enable(IDC_AE_VIEW, !m_path.empty());
    Enable(IDC_AE_CLEAR, !m_path.empty());
}

void CAEImagePage::OnView() {
    if (m_path.empty())
        return;
    CImagePreviewDlg preview(this);
    // The dialog opens only if the picture loads; otherwise the click has no visible effect.
    if (preview.LoadImage(m_path.c_str()))
        preview.DoModal();
}

CAEPlayedMediaPage::CAEPlayedMediaPage(UINT templateId, int nameId, int kind)
    : CAEMediaPage(templateId, nameId, kind) {
    OnNotifyEntry(BN_CLICKED, IDC_AE_PLAY, [this] { OnPlay(); });
    OnNotifyEntry(BN_CLICKED, IDC_AE_STOP, [this] { OnStop(); });
}

// With a path held but output switched off, clear is enabled while play and stop are not. Without
// a path all three are disabled.
void CAEPlayedMediaPage::UpdateButtons() {
    const bool any = !m_path.empty();
    Enable(IDC_AE_CLEAR, any);
    Enable(IDC_AE_PLAY, any && CanPlay());
    Enable(IDC_AE_STOP, any && CanPlay());
}

void CAEPlayedMediaPage::OnPlay() {
    if (!m_path.empty())
        Play();
}

// Playback is stopped before the base class decides whether the page may be left, so it ends even
// if the page stays active.
BOOL CAEPlayedMediaPage::OnKillActive() {
    StopPlaying();
    return CAEMediaPage::OnKillActive();
}

CAESoundPage::CAESoundPage() : CAEPlayedMediaPage(IDD_AE_SOUND, IDC_AE_SOUND_NAME, MEDIA_SOUNDS) {}

std::string* CAESoundPage::PathField() {
    auto* node = dynamic_cast<CAShowStoryScreen*>(GetAEObj());
    return node != nullptr ? &node->sound : nullptr;
}

// Sound needs both the setting and a working output, whereas the MIDI page asks for its setting
// alone.
bool CAESoundPage::CanPlay() const {
    const TMediaPlayback& playback = MediaPlayback();
    return playback.soundOn && playback.soundOutput;
}

void CAESoundPage::Play() {
    QuorPlaySound(m_path.c_str());
}

// The call names no file, so it is not limited to the sound this page started.
void CAESoundPage::StopPlaying() {
    QuorStopAllSounds();
}

CAEMidiPage::CAEMidiPage() : CAEPlayedMediaPage(IDD_AE_MIDI, IDC_AE_MIDI_NAME, MEDIA_MIDI) {}

std::string* CAEMidiPage::PathField() {
    auto* node = dynamic_cast<CAShowStoryScreen*>(GetAEObj());
    return node != nullptr ? &node->midi : nullptr;
}

bool CAEMidiPage::CanPlay() const {
    return MediaPlayback().musicOn;
}

void CAEMidiPage::Play() {
    QuorPlayMidi(m_path.c_str());
}

void CAEMidiPage::StopPlaying() {
    QuorStopAllMidis();
}

// ---- Map name ----

CAEMapNamePage::CAEMapNamePage() : CAEPropertyPage(IDD_AE_MAP_NAME) {
    SaveOn(EN_KILLFOCUS, IDC_AE_MAP_NAME);
    OnNotifyEntry(BN_CLICKED, IDC_AE_BROWSE, [this] { OnBrowse(); });
}

void CAEMapNamePage::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_AE_MAP_NAME, m_strName);
}

void CAEMapNamePage::LoadData() {
    CAEObj* node = GetAEObj();
    const std::string* path = node != nullptr ? node->GetMapName() : nullptr;
    if (path != nullptr)
        m_strName = CString(AEPathName(*path));
    UpdateData(FALSE);
}

// The edit box holds a bare name and the node a full path, so the name goes through AEMapPath. An
// emptied box stores an empty path.
void CAEMapNamePage::SaveData() {
    UpdateData(TRUE);
    CAEObj* node = GetAEObj();
    if (std::string* path = node != nullptr ? node->GetMapName() : nullptr)
        *path = AEMapPath(m_strName.Str());
}

void CAEMapNamePage::OnBrowse() {
    // The filter follows the MFC form of label, bar, pattern, closed by two bars. The extension
    // appears in the label for the user and again in the pattern that selects the files.
    const std::string filter =
        ResourceText(IDS_AE_MAPS_FILTER) + " (*" + kMapExtension + ")|*" + kMapExtension + "||";
    CFileDialog dialog(TRUE, kMapExtension, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(),
                       this);
    // The dialog structure keeps only a pointer to the title, so the string must be a local that
    // lives until DoModal returns.
    const std::string title = ResourceText(IDS_AE_CHOOSE_MAP);
    dialog.m_ofn.lpstrTitle = title.c_str();
    if (dialog.DoModal() != IDOK)
        return;
    // The name goes into the control rather than m_strName, because SaveData reads the control
    // with UpdateData(TRUE) and would overwrite the member. It must be there before
    // OnControlChange is called.
    SetDlgItemText(IDC_AE_MAP_NAME, dialog.GetFileTitle().GetString());
    OnControlChange();
    if (CWnd* edit = GetDlgItem(IDC_AE_MAP_NAME))
        GotoDlgCtrl(edit);
}

/*
 * Runs the dialogs that load, save and delete games, and builds the file list they both show.
 * ListSaveFiles scans a folder, drops files whose header or title does not read, and sorts the
 * rest newest first; CSaveFileList keeps those entries and ties each list row to its file. A
 * dialog pauses a game that is not networked, takes over the modal keys, and then works from the
 * notices reaching its OnMessage. Loading, saving and cancelling end in `delete this`, so whatever
 * is needed afterwards is copied first, and the destructor hands back what the constructor took.
 */
#include "game/ui/frontend/SaveDialogs.h"

#include "compat/FileSystem.h"
#include "compat/FileWrite.h"
#include "compat/VirtualKeys.h"
#include "engine/core/ByteOrder.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/session/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TableText.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "game/session/Demo.h"
#include "game/session/GameSession.h"
#include "game/session/SavedGame.h"
#include "game/ui/frontend/ScreenControls.h"
#include "gamedata/Versions.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

const char kSaveFolder[] = "SAVE\\";
const char kDemoFolder[] = "DEMOS\\";
const char kNotValidTitle[] = "Not valid name...";
constexpr int kPauseReason = 7;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr int kSmallButton = 27;
constexpr int kButtonWidth = 137;
constexpr int kButtonHeight = 27;
constexpr int kSaveFieldLeft = 130; // the save dialog's title field
// The dialogs' size without their pictures.
constexpr int kDialogWidth = 548;
constexpr int kDialogHeight = 304;
constexpr DWORD kSelectionColour = 255;

// Each pointer is set by its dialog's constructor and cleared by the destructor. The Open
// functions refuse to open anything while either is set.
CLoadDialog* g_loadDialog = nullptr;
CSaveDialog* g_saveDialog = nullptr;
// The kind of file listed last. It outlives the dialog, so that one opened from the menus starts
// where the last one was left.
int g_loadMode = kListSavedGames;

void CopyName(char* to, std::size_t size, const char* from) {
    // The result is ended with a zero even when the text is too long: it is cut to `size` - 1
    // characters. A null text gives an empty one.
    std::snprintf(to, size, "%s", from ? from : "");
}

// The host path under the program's folder of a listed file, for its time.
std::uint64_t WriteTimeOf(const char* folder, const char* name) {
    // Asks the file system for the host path first and falls back to the path below the program's
    // folder.
    std::uint64_t time = 0;
    char full[FILEQUERY_FULLPATH_SIZE] = {};
    const std::string path = std::string(folder) + name;
    if (!VfsQuery(path.c_str(), FILEQUERY_FULLPATH, full) && full[0] && FsGetLastWriteTime(full, &time))
        return time;
    const std::string inProgram = std::string(GetProgramDirectory()) + path;
    if (FsGetLastWriteTime(inProgram.c_str(), &time))
        return time;
    // With no time known the file sorts behind every file that has one, since the list runs from
    // the newest down.
    return 0;
}

// Demos are kept beside the program, outside the roots of the file system.
std::string ListingFolder(int mode) {
    if (mode == kListDemos)
        return std::string(GetProgramDirectory()) + kDemoFolder;
    return kSaveFolder;
}

// Reads exactly `size` bytes from the start of a file. The file object is released on every way
// out.
bool ReadHeaderBytes(const char* path, std::uint8_t* bytes, DWORD size) {
    TError error = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READONLY, &error));
    if (!file || error)
        return false;
    DWORD done = 0;
    // A short read counts as a failure, so a file smaller than its header is refused before any
    // field is decoded.
    return !file->Read(bytes, size, &done) && done == size;
}

// The text of section "err", key `key` (or `fallback` when the tables lack
// it), with each "%s" in turn replaced by the next of `details`. The table's
// text is no format: nothing but "%s" is taken from it.
std::string FailureText(const char* key, const char* fallback, std::initializer_list<const char*> details) {
    // Kept at once: the table's text lives only until the next look-up.
    const std::string found = TableText("err", key);
    // With the format "\"%s\" could not be deleted (%s)." and the details Camp and locked, the
    // loop below gives "\"Camp\" could not be deleted (locked)."
    const std::string format = found.empty() ? fallback : found;
    std::string line;
    auto next = details.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // A "%s" beyond the last detail puts nothing in the line, and details left over are
            // dropped, so a table text with the wrong number of places still gives a message.
            if (next != details.end()) {
                line += *next ? *next : "";
                ++next;
            }
            // Steps over the 's'; the loop's own step takes the '%'. A '%' before any other
            // character is copied as it stands.
            ++i;
            continue;
        }
        line += format[i];
    }
    return line;
}

// Tells the player why a file was not saved, loaded or deleted: a message
// box over the game, titled with the game's name.
void ShowFailure(CWindow* desktop, const std::string& line) {
    // Both texts are kept as strings because the second look-up ends the life of the first one's
    // text.
    const std::string title = TableText("msg", "sys_title");
    const std::string ok = TableText("general", "ok");
    if (desktop)
        new CMsgBox(desktop, line.c_str(), title.c_str(), ok.empty() ? "OK" : ok.c_str(), nullptr, nullptr);
    else
        SystemMessageBox(line.c_str(), title.empty() ? nullptr : title.c_str(), 0);
}

// Why the last delete failed, in the system's words.
std::string DeleteFailureReason() {
    // Call this straight after the failed delete, before another file operation, because it asks
    // for the last error.
    const std::string reason = FsGetLastErrorText();
    return reason.empty() ? "the file is in use or protected" : reason;
}

} // namespace

// ---- The list ----

const char* SaveListFolder(int mode) {
    // The folder without the program's directory in front. Load builds its path from this one,
    // while listing and deleting use ListingFolder, which differs for demos.
    return mode == kListDemos ? kDemoFolder : kSaveFolder;
}

// Checks the header and nothing behind it: the magic, the version and whether the file is a
// campaign's save. A damaged body passes here and is caught by the probe in CLoadDialog::Load.
bool IsValidSaveFile(const char* path, std::uint32_t kind) {
    if (!path)
        return false;
    std::uint8_t bytes[kSaveHeaderSize];
    if (!ReadHeaderBytes(path, bytes, sizeof bytes))
        return false;
    const tagSaveHeader header = LoadSaveHeader(bytes);
    // The campaign field and `kind` are compared as yes or no, not as numbers: a campaign value of
    // 5 matches a kind of 1. ListSaveFiles passes its mode as the kind, so the mode for ordinary
    // saves has to be 0 and the one for campaign saves not 0.
    return header.magic == kSaveMagic && header.version == GetSaveGameVersion() &&
           (header.campaign != 0) == (kind != 0);
}

bool IsValidDemoFile(const char* path) {
    if (!path)
        return false;
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[kDemoHeaderSize]);
    if (!ReadHeaderBytes(path, bytes.get(), kDemoHeaderSize))
        return false;
    // The header opens with two little-endian 32-bit numbers, the magic at byte 0 and the version
    // at byte 4. Both must match this program's.
    return LoadLE32(bytes.get()) == kDemoMagic && LoadLE32(bytes.get() + 4) == GetDemoVersion();
}

// The rule a file name must meet before it is joined to a folder. The listing, both deletes, the
// load and the save all ask it first.
bool IsPlainSaveFileName(const char* name) {
    if (!name || !*name)
        return false;
    const std::size_t length = std::strlen(name);
    // The name has to fit a list entry together with its closing zero; otherwise CopyName would
    // cut it and the entry would name another file.
    if (length >= kSaveListNameSize)
        return false;
    // Without separators, a drive colon or "..", the folder joined with the name stays inside that
    // folder. The test is broad: "a..b.wsv" is refused too.
    if (std::strpbrk(name, "\\/:") || std::strstr(name, ".."))
        return false;
    return true;
}

// Gathers the names first, then opens each candidate in turn. A file that fails a check is left
// out without a message.
std::vector<tagSaveListEntry> ListSaveFiles(int mode) {
    // An unknown mode lists the ordinary saves, the same fallback that SetMode and
    // SetLoadDialogMode use.
    if (mode < kListSavedGames || mode > kListDemos)
        mode = kListSavedGames;
    const char* extension = mode == kListDemos ? ".wdm" : ".wsv";
    const std::string folder = ListingFolder(mode);
    std::vector<std::string> names;
    TFindRecord record;
    TError error = VfsFindFirst(&record, folder.c_str());
    // The guard ends the scan after 100000 entries even if the search keeps reporting more.
    for (int guard = 0; !error && guard < 100000; ++guard) {
        // The name is copied into a string here, before the next search step reuses the record.
        if (record.pszName && !(record.dwAttributes & FILEATTR_DIRECTORY))
            names.emplace_back(record.pszName);
        error = VfsFindNext(&record);
    }
    // The search is closed when a service was set in the record, also if the loop ended on an
    // error.
    if (record.pService)
        VfsFindClose(&record);

    std::vector<tagSaveListEntry> sorted;
    for (std::string name : names) {
        // Lower case lets "QUICK.WSV" match the extension; the entry keeps the name in this form.
        // The character goes through unsigned char because tolower is undefined for negative
        // values.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Only names that end in the extension: a write's temporary file
        // ("quick.wsv.tmp") is no saved game.
        const std::size_t tail = std::strlen(extension);
        // For "quick.wsv" the length is 9 and the tail 4, so the comparison starts at 5. A file
        // called just ".wsv" is refused, having no name in front of the extension.
        if (name.size() <= tail || name.compare(name.size() - tail, tail, extension) != 0 ||
            !IsPlainSaveFileName(name.c_str()))
            continue;
        const std::string path = folder + name;
        const bool valid = mode == kListDemos ? IsValidDemoFile(path.c_str())
                                              : IsValidSaveFile(path.c_str(), std::uint32_t(mode));
        if (!valid)
            continue;
        tagSaveListEntry entry;
        CopyName(entry.fileName, sizeof entry.fileName, name.c_str());
        CopyName(entry.title, sizeof entry.title, kNotValidTitle);
        std::string title;
        if (mode == kListDemos) {
            // Any error drops the demo from the list.
            if (ReadDemoListEntry(path.c_str(), title))
                continue;
            // A demo's row shows its file name, so the text read above serves as a check and is
            // replaced here.
            title = name;
        } else if (ReadSaveGameTitle(path.c_str(), title) != kSavedGameOk) {
            continue;
        }
        CopyName(entry.title, sizeof entry.title, title.c_str());
        entry.writeTime = WriteTimeOf(folder.c_str(), name.c_str());
        // Newest first: before the first entry that is not newer.
        auto at = std::find_if(sorted.begin(), sorted.end(),
                               [&](const tagSaveListEntry& e) { return e.writeTime <= entry.writeTime; });
        // With times 30 and 10 in the list, a file of time 20 goes in front of the 10. Files of
        // equal time end up in the reverse of the order they were found in, and the oldest goes to
        // the end.
        sorted.insert(at, entry);
    }
    return sorted;
}

// The fields go in as the C library holds them: years since 1900 and months from 0. A tm_year of
// 124, tm_mon 2, tm_mday 5 and the time 14:07:09 give "1240205140709.wsv". The player sees the
// title inside the file, not this name.
std::string MakeClockSaveName(const std::tm& time) {
    char name[64];
    std::snprintf(name, sizeof name, "%02d%02d%02d%02d%02d%02d.wsv", time.tm_year, time.tm_mon, time.tm_mday,
                  time.tm_hour, time.tm_min, time.tm_sec);
    return name;
}

void CSaveFileList::Fill(CListCtl& list, int mode) {
    // The rows go before the entries, because a row's text points into its entry's title.
    while (list.GetCount() > 0)
        list.RemoveAt(0);
    m_entries.clear();
    // Each entry has its own allocation, so its title keeps its address while the vector grows.
    // The rows and EntryOf depend on that address.
    for (const tagSaveListEntry& entry : ListSaveFiles(mode))
        m_entries.push_back(std::make_unique<tagSaveListEntry>(entry));
    for (const auto& entry : m_entries)
        AddListRow(list, entry->title);
    list.UpdateScrollBar();
    list.Invalidate(nullptr, TRUE);
    // The toggle is posted, not sent, so the first row is selected after the caller has finished
    // its own work, such as switching the buttons off in SetMode.
    if (tagListEntry* first = list.EntryAt(0))
        list.PostMessage(&list, LCM_TOGGLE, WPARAM(first), 0, 0);
}

// Finds the file behind a list row; null for no row or for one that is not from this list.
const tagSaveListEntry* CSaveFileList::EntryOf(const void* row) const {
    if (!row)
        return nullptr;
    const char* text = static_cast<const tagListEntry*>(row)->text;
    for (const auto& entry : m_entries)
        if (entry->title == text)
            return entry.get();
    return nullptr;
}

// Takes an entry out of the control and out of the store. The entry is destroyed here, so the
// caller must not use its pointer afterwards.
void CSaveFileList::Remove(CListCtl& list, const tagSaveListEntry* entry) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.EntryAt(i)->text == entry->title) {
            // The row goes first, while the title it points to still exists.
            list.RemoveAt(i);
            break;
        }
    }
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(),
                       [&](const std::unique_ptr<tagSaveListEntry>& e) { return e.get() == entry; }),
        m_entries.end());
    list.UpdateScrollBar();
    list.Invalidate(nullptr, TRUE);
}

// ---- The parts both dialogs build ----

namespace {

struct TListParts {
    CListCtl* list = nullptr;
    CListBox* bar = nullptr;
};

// `sheets`: the scroll bar's thumb, up and down sheets.
TListParts MakeGameList(CWindow& dialog, const TRect& r, tagSpriteSheet* const* sheets, const char* help) {
    const TColorRGB colour = GetToolkitInterfaceServices().GetDefaultTextColour();
    TListParts parts;
    parts.list = MakeListControl(&dialog, RectIn(r, 44, 77, 475, 225), kSaveDialogListId, help, colour,
                                 kSelectionColour);
    // Rectangles include their last pixel, hence the - 1: a bar 27 pixels wide from 478 ends at
    // 504.
    parts.bar =
        MakeScrollBar(&dialog, sheets, RectIn(r, 478, 74, 478 + kSmallButton - 1, 227), kSaveDialogBarId);
    parts.list->AttachScrollBar(parts.bar);
    return parts;
}

CTextButton* MakeButton(CWindow& dialog, const TRect& r, int x, tagSpriteSheet* sheet, const char* section,
                        const char* key, DWORD id, const char* help) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // Every button of the bottom row starts at height 253. The dialogs place them at 42, 206 and
    // 370; with a width of 137 they cover 42-178, 206-342 and 370-506, which leaves 27 pixels
    // between neighbours.
    const TRect rect = RectIn(r, x, 253, x + kButtonWidth - 1, 253 + kButtonHeight - 1);
    auto* button = new CTextButton(&dialog, &rect, sheet, "NS", section, key, ui.GetInterfaceFont(),
                                   CAPTION_CENTRE, ui.GetDefaultTextColour(), kNone, kNone, kNone, id, 0,
                                   WS_VISIBLE | WS_TRANSPARENT, kNone);
    button->SetHelpKey(help);
    return button;
}

// The caption `left` to `right` (within the dialog) on the dialog's top line.
// Titles start right of the help button in the dialog's top-left corner (the
// large one, 57 pixels wide), so that the button covers none of their text.
constexpr int kTitleLeft = 62;
void MakeTitle(CWindow& dialog, const TRect& r, int left, int right, const char* section, const char* key) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // The height is fixed at 42 to 56 and the callers choose the width: the load dialog's caption
    // runs from 62 to 261, the save dialog's from 62 to 125.
    const TRect rect = RectIn(r, left, 42, right, 56);
    auto* title = new CCaptionCtl(&dialog, &rect, 0, 0x103);
    title->SetFont(ui.GetInterfaceFont(), TRUE);
    title->SetAlign(CAPTION_CENTRE, TRUE);
    title->SetText(KeptText(GetString(section, key, 0)), TRUE);
}

} // namespace

// ---- The load dialog ----

CLoadDialog::CLoadDialog(CWindow* desktop) : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    g_loadDialog = this;
    CToolkitSessionServices& session = GetToolkitSessionServices();
    // A network game runs on under the dialog. `m_paused` records whether this dialog did the
    // pausing, so that the destructor resumes nothing it did not stop.
    if (!session.IsNetworkGame()) {
        session.PauseGame(kPauseReason, 0);
        m_paused = true;
    }
    // The picture may be missing. The dialog then takes its size from the two constants and Paint
    // draws nothing.
    m_background = GetImage("IMAGES\\screens\\D_Load\\back.bmp", nullptr);
    CentreOnScreen(*this, m_background, kDialogWidth, kDialogHeight);
    // The order of the sheets matters: 0 is for the text buttons, 1 to 3 are the scroll bar's
    // thumb, up and down, which MakeGameList takes as `m_sheets + 1`, and 4 and 5 are the arrows
    // of the kind selector.
    m_sheets[0] = LoadButtonSheet("IMAGES\\screens\\D_Load\\btn.bmp", kButtonWidth, kButtonHeight);
    m_sheets[1] = LoadButtonSheet("IMAGES\\screens\\common\\thumb vert.bmp", kSmallButton, kSmallButton);
    m_sheets[2] = LoadButtonSheet("IMAGES\\screens\\common\\btn up.bmp", kSmallButton, kSmallButton);
    m_sheets[3] = LoadButtonSheet("IMAGES\\screens\\common\\btn down.bmp", kSmallButton, kSmallButton);
    m_sheets[4] = LoadButtonSheet("IMAGES\\screens\\common\\btn left.bmp", kSmallButton, kSmallButton);
    m_sheets[5] = LoadButtonSheet("IMAGES\\screens\\common\\btn right.bmp", kSmallButton, kSmallButton);

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    MakeTitle(*this, m_rect, kTitleLeft, kTitleLeft + 199, "load", "t_load");
    const TColorRGB colour = ui.GetDefaultTextColour();
    const TRect kindRect = RectIn(m_rect, 330, 32, 510, 59);
    m_kind = new CDropDownCtl(this, &kindRect, m_sheets[4], "NS", m_sheets[5], "NS", 3, ui.GetInterfaceFont(),
                              colour, colour, colour, colour, CAPTION_CENTRE, kLoadDialogKindId,
                              WS_VISIBLE | WS_TRANSPARENT);
    m_kind->SetHelpKey("LG_CHOOSE");
    for (int i = 0; i < 3; ++i) {
        // Builds the keys "type_0" to "type_2". The entry's index is also the list mode, which is
        // why a step of the selector can go straight to SetMode.
        const char key[] = {'t', 'y', 'p', 'e', '_', char('0' + i), 0};
        m_kind->SetEntryFromStrings(i, "load", key, true);
    }
    const TListParts parts = MakeGameList(*this, m_rect, m_sheets + 1, "LG_SELECT_GAME");
    m_list = parts.list;
    m_bar = parts.bar;
    m_load = MakeButton(*this, m_rect, 42, m_sheets[0], "load", "load", kSaveDialogOkId, "LG_LOAD");
    m_delete = MakeButton(*this, m_rect, 206, m_sheets[0], "load", "del", kSaveDialogDeleteId, "LG_DELETE");
    m_cancel =
        MakeButton(*this, m_rect, 370, m_sheets[0], "load", "cancel", kSaveDialogCancelId, "LG_CANCEL");
    // This has to follow the creation of the controls, since SetMode uses the selector, the list
    // and the buttons.
    SetMode(OpeningMode());

    m_helpButton = AddHelpButton(this, true) != nullptr;
    // Needs the final rectangle, so it comes after CentreOnScreen. The destructor removes the mask
    // by the same rectangle, so the dialog must not move in between.
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);
    if (CDesktop* top = GetDesktop()) {
        // The old mouse owner and the old focus are noted before the dialog takes their places;
        // the other way round it would note itself.
        m_savedOwner.Watch(top->GetMouseOwner());
        top->SetMouseOwner(this);
        m_savedFocus.Watch(top->GetFocus());
        top->SetFocus(this);
        top->BringChildToTop(this, TRUE);
    }
    // The former key handler is kept with its argument, and the destructor puts both back.
    ui.GetModalKeyHandler(&m_savedHandler, &m_savedArgument);
    ui.SetModalKeyHandler(this, nullptr);
    Invalidate(nullptr, TRUE);
}

CLoadDialog::~CLoadDialog() {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CWindow* handler = nullptr;
    ui.GetModalKeyHandler(&handler, nullptr);
    // The keys, the mouse and the focus are given back if the dialog still holds them. Something
    // that has taken them over since then keeps them.
    if (handler == this)
        ui.SetModalKeyHandler(m_savedHandler, m_savedArgument);
    if (CDesktop* top = GetDesktop()) {
        if (top->GetMouseOwner() == this)
            top->SetMouseOwner(m_savedOwner.Window());
        if (top->GetFocus() == this)
            top->SetFocus(m_savedFocus.Window() != this ? m_savedFocus.Window() : nullptr);
    }
    if (m_helpButton)
        RemoveHelpButton(this);
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    if (g_loadDialog == this)
        g_loadDialog = nullptr;
    // The controls that draw from the sheets go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
    // The game resumes last, when the dialog's controls and pictures are gone.
    if (m_paused)
        GetToolkitSessionServices().ResumeGame();
}

std::vector<TScreenPanel> CLoadDialog::GetPanels() const {
    return PanelsAt(m_rect, {kFileDialogBoard, kFileDialogListField});
}

void CLoadDialog::Paint(CDC* dc, const TRect*) {
    if (m_background)
        m_background->Draw(dc, m_rect.left, m_rect.top, m_background->GetWidth(), m_background->GetHeight(),
                           0, 0);
}

// Load and delete need a selected row, so they switch together: off when the list changes or a
// file is deleted, on when LCN_SELECTED arrives. Cancel stays available.
void CLoadDialog::EnableButtons(bool enable) {
    SetButtonEnabled(m_load, enable);
    SetButtonEnabled(m_delete, enable);
}

int CLoadDialog::OpeningMode() {
    // Over a running game the dialog lists what that game is: a demo being
    // played, a campaign's saves or the other saves. From the menus it
    // starts where it was left.
    const TGameSessionState& session = GetGameSessionState();
    if (!session.gameExists)
        return g_loadMode;
    if (GetDemoState().playing)
        return kListDemos;
    return session.campaign ? kListCampaignSaves : kListSavedGames;
}

void CLoadDialog::SetMode(int mode) {
    if (mode < kListSavedGames || mode > kListDemos)
        mode = kListSavedGames;
    m_mode = mode;
    g_loadMode = mode;
    // The old selection disappears with the old rows, so the buttons go off before the list is
    // filled. The selection posted by Fill turns them on again; an empty list leaves them off.
    EnableButtons(false);
    m_kind->Select(mode);
    m_files.Fill(*m_list, mode);
}

// The list's message toggles a row, so one already selected is left alone, or it would lose its
// selection. An index without a row does nothing.
void CLoadDialog::SelectRow(std::size_t i) {
    if (tagListEntry* row = m_list->EntryAt(int(i)))
        if (!(row->flags & LCE_SELECTED))
            SendMessage(m_list, LCM_TOGGLE, WPARAM(row), 0, 0);
}

void CLoadDialog::Load() {
    const tagSaveListEntry* entry = m_files.EntryOf(m_list->GetSelected());
    if (!entry || !IsPlainSaveFileName(entry->fileName))
        return;
    // The mode and the path are copied to locals because the entry and the members go with the
    // dialog below.
    const int mode = m_mode;
    const std::string path = std::string(SaveListFolder(mode)) + entry->fileName;
    CWindow* desktop = GetDesktop();
    // Demos are not probed; what PlayDemo returns is reported after the dialog has closed. The
    // probe's scope ends before the load, so its reader is gone when the file is read again.
    if (mode != kListDemos) {
        // A file whose header passed but whose body does not hold together
        // is refused here, while the running game still stands.
        const CSavedGameReader probe(path.c_str());
        if (!probe.IsOpen()) {
            ShowFailure(desktop, FailureText("savedamaged", "The saved game \"%s\" cannot be loaded.",
                                             {entry->title}));
            return;
        }
    }
    Invalidate(nullptr, TRUE);
    // The dialog goes first: the load replaces the game it stands over.
    delete this;
    if (mode == kListDemos) {
        // The dialog no longer exists here, so from this point the code may touch locals and free
        // functions but no member.
        const EDemoResult result = PlayDemo(path.c_str());
        if (result == kDemoFileNotFound)
            ShowFailure(desktop, FailureText("demonotfound", "Demo file not found: %s", {path.c_str()}));
        else if (result != kDemoOk)
            ShowFailure(desktop, FailureText("demoerror", "Demo error", {}));
    } else if (LoadSavedGame(path.c_str()) == 0) {
        // The loaded game says what happened, as a save does.
        GetInterfaceServices().AddViewMessage("gameloaded", "");
    }
}

void CLoadDialog::DeleteSelected() {
    const tagSaveListEntry* entry = m_files.EntryOf(m_list->GetSelected());
    if (!entry || !IsPlainSaveFileName(entry->fileName))
        return;
    const std::string path = ListingFolder(m_mode) + entry->fileName;
    // VfsDelete returns null on success. The row is removed after that, so a file that could not
    // be deleted stays in the list.
    if (VfsDelete(path.c_str()) != nullptr) {
        // The temporary string with the reason lives until the whole call has ended, so its
        // pointer in the list of details holds long enough.
        ShowFailure(GetDesktop(), FailureText("delfailed", "\"%s\" could not be deleted (%s).",
                                              {entry->title, DeleteFailureReason().c_str()}));
        return;
    }
    m_files.Remove(*m_list, entry);
    // Nothing is selected once the row is gone.
    EnableButtons(false);
}

// Receives the keys while the dialog is the modal key handler and passes key releases to OnMessage
// in the form of a window message. OnMessage may delete the dialog, so nothing may follow that
// call.
void CLoadDialog::OnKey(DWORD code, WORD high, WORD) {
    if (code != WMSG_KEYUP)
        return;
    tagWndMsg key{};
    key.dwMessage = WMSG_KEYUP;
    key.wParam = high;
    OnMessage(&key);
}

// Returns 1 for a message it has dealt with and 0 for others. Load and `delete this` can end the
// dialog, so each such case returns at once without reading a member.
LRESULT CLoadDialog::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case WMSG_KEYUP:
        switch (msg->wParam) {
        case VK_RETURN:
            // Return loads the selected file; with no selection it closes the dialog.
            if (m_list->GetSelected())
                Load();
            else
                delete this;
            return 1;
        case VK_ESCAPE:
            delete this;
            return 1;
        case VK_DELETE:
            // No button state is tested for this key, as DeleteSelected itself does nothing
            // without a selected row.
            DeleteSelected();
            return 1;
        default:
            return 0;
        }
    case LCN_SELECTED:
        EnableButtons(true);
        return 1;
    case LCN_DBLCLK:
        if (m_list->GetSelected())
            Load();
        return 1;
    case DDN_STEPPED:
        if (DWORD(msg->wParam) == kLoadDialogKindId) {
            SetMode(int(msg->lParam));
            return 1;
        }
        return 0;
    case BN_CLICKED:
        switch (DWORD(msg->wParam)) {
        case kSaveDialogOkId:
            // The state is tested here, so a click notice from a disabled button has no effect.
            if (IsButtonEnabled(m_load))
                Load();
            return 1;
        case kSaveDialogDeleteId:
            if (IsButtonEnabled(m_delete))
                DeleteSelected();
            return 1;
        case kSaveDialogCancelId:
            delete this;
            return 1;
        case HELP_BUTTON_ID:
            OnHelpButton();
            return 1;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// ---- The save dialog ----

CSaveDialog::CSaveDialog(CWindow* desktop) : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    g_saveDialog = this;
    CToolkitSessionServices& session = GetToolkitSessionServices();
    // The same pairing as in the load dialog: what is paused here is resumed by the destructor,
    // and a network game is left running.
    if (!session.IsNetworkGame()) {
        session.PauseGame(kPauseReason, 0);
        m_paused = true;
    }
    m_background = GetImage("IMAGES\\screens\\D_Save\\back.bmp", nullptr);
    CentreOnScreen(*this, m_background, kDialogWidth, kDialogHeight);
    m_sheets[0] = LoadButtonSheet("IMAGES\\screens\\D_Save\\btn.bmp", kButtonWidth, kButtonHeight);
    m_sheets[1] = LoadButtonSheet("IMAGES\\screens\\common\\thumb vert.bmp", kSmallButton, kSmallButton);
    m_sheets[2] = LoadButtonSheet("IMAGES\\screens\\common\\btn up.bmp", kSmallButton, kSmallButton);
    m_sheets[3] = LoadButtonSheet("IMAGES\\screens\\common\\btn down.bmp", kSmallButton, kSmallButton);

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // The caption stands between the help button and the title field,
    // which it would otherwise run into.
    MakeTitle(*this, m_rect, kTitleLeft, kSaveFieldLeft - 5, "save", "t_save");
    const TRect fieldRect = RectIn(m_rect, kSaveFieldLeft, 39, 396, 54);
    // The field edits `m_typed` itself, so TitleChanged, Target and Save read the title from
    // there. The limit of one less than the buffer leaves room for the closing zero.
    m_field = new CEditBox(this, ui.GetInterfaceFont(), &fieldRect, m_typed, int(kSaveTypedTitleSize - 1),
                           WS_VISIBLE | WS_TRANSPARENT | EBS_NOTIFY, kSaveDialogTitleId);
    m_field->SetHelpKey("SG_SAVE_GAME");
    // The title and its caret in the dialog's own text colour: the field
    // stands on the dark board, where the field's black would not show.
    m_field->SetColors(kNone, ui.GetDefaultTextColour());
    m_field->SetCaretColour(ui.GetDefaultTextColour());
    const TListParts parts = MakeGameList(*this, m_rect, m_sheets + 1, "SG_LIST");
    m_list = parts.list;
    m_bar = parts.bar;
    m_save = MakeButton(*this, m_rect, 42, m_sheets[0], "save", "save", kSaveDialogOkId, "SG_SAVE");
    m_delete = MakeButton(*this, m_rect, 206, m_sheets[0], "save", "del", kSaveDialogDeleteId, "SG_DELETE");
    m_cancel =
        MakeButton(*this, m_rect, 370, m_sheets[0], "save", "cancel", kSaveDialogCancelId, "SG_CANCEL");
    SetButtonEnabled(m_save, false);
    SetButtonEnabled(m_delete, false);
    // There is no kind selector here: a campaign lists its own saves and any other game the
    // ordinary ones. Demos do not appear.
    m_files.Fill(*m_list, GetGameSessionState().campaign ? kListCampaignSaves : kListSavedGames);

    m_helpButton = AddHelpButton(this, true) != nullptr;
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);
    if (CDesktop* top = GetDesktop()) {
        // The focus goes to the title field, not to the dialog, so typing can start at once. The
        // mouse owner is left as it was.
        m_savedFocus.Watch(top->GetFocus());
        top->SetFocus(m_field);
        top->BringChildToTop(this, TRUE);
    }
    // The game's keys stay away while a title is typed.
    ui.GetModalKeyHandler(&m_savedHandler, &m_savedArgument);
    ui.SetModalKeyHandler(this, nullptr);
    Invalidate(nullptr, TRUE);
}

CSaveDialog::~CSaveDialog() {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CWindow* handler = nullptr;
    ui.GetModalKeyHandler(&handler, nullptr);
    if (handler == this)
        ui.SetModalKeyHandler(m_savedHandler, m_savedArgument);
    // This must come before the controls are deleted, while `m_field` can still be compared with
    // the window in focus.
    if (CDesktop* top = GetDesktop())
        if (top->GetFocus() == m_field)
            top->SetFocus(m_savedFocus.Window() != m_field ? m_savedFocus.Window() : nullptr);
    if (m_helpButton)
        RemoveHelpButton(this);
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    if (g_saveDialog == this)
        g_saveDialog = nullptr;
    // The controls go before the sheets they draw from. The loop ends because a deleted child
    // leaves its parent's list.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
    if (m_paused)
        GetToolkitSessionServices().ResumeGame();
}

std::vector<TScreenPanel> CSaveDialog::GetPanels() const {
    return PanelsAt(m_rect, {kFileDialogBoard, kFileDialogListField, kSaveDialogTitleField});
}

void CSaveDialog::Paint(CDC* dc, const TRect*) {
    if (m_background)
        m_background->Draw(dc, m_rect.left, m_rect.top, m_background->GetWidth(), m_background->GetHeight(),
                           0, 0);
}

// Puts a title in the field as if it had been typed: too long a title is cut, the buttons follow
// it and the row selection is cleared.
void CSaveDialog::SetTypedTitle(const char* title) {
    CopyName(m_typed, sizeof m_typed, title);
    m_field->SetText(m_typed);
    TitleChanged();
}

void CSaveDialog::SelectRow(std::size_t i) {
    if (tagListEntry* row = m_list->EntryAt(int(i)))
        if (!(row->flags & LCE_SELECTED))
            SendMessage(m_list, LCM_TOGGLE, WPARAM(row), 0, 0);
}

// Called when the player edits the title. Clearing the selection makes Target go by the text
// instead of by the row chosen before.
void CSaveDialog::TitleChanged() {
    const bool typed = m_typed[0] != 0;
    SetButtonEnabled(m_save, typed);
    // Delete needs a title and a list that is not empty, but not a match between them:
    // DeleteTarget does nothing when no file has the title.
    SetButtonEnabled(m_delete, typed && m_list->GetCount() > 0);
    m_list->ClearSelection();
}

// The file that Save overwrites and DeleteTarget deletes; null means that a save makes a new file.
const tagSaveListEntry* CSaveDialog::Target() const {
    if (const tagSaveListEntry* selected = m_files.EntryOf(m_list->GetSelected()))
        return selected;
    for (std::size_t i = 0; i < m_files.Size(); ++i)
        if (strcasecmp(m_files.At(i).title, m_typed) == 0)
            return &m_files.At(i);
    return nullptr;
}

// A selected row or a known title gives the name of the file to replace; any other title gets a
// new file name from the clock.
void CSaveDialog::Save() {
    if (!m_typed[0])
        return;
    std::string name;
    if (const tagSaveListEntry* target = Target()) {
        name = target->fileName;
    } else {
        // A new file named from the clock; a name already taken (two saves
        // in one second) moves on by a second rather than overwrite it.
        std::time_t now = std::time(nullptr);
        // If the name for 14:07:59 is taken, the next try is 14:08:00: the seconds are added to
        // the time value, so localtime carries them into the minutes.
        for (int tries = 0; tries < 60; ++tries, ++now) {
            std::tm local = {};
            // If localtime returns null the fields stay zero, and the name is still well formed.
            if (const std::tm* t = std::localtime(&now))
                local = *t;
            name = MakeClockSaveName(local);
            if (!VfsExists((std::string(kSaveFolder) + name).c_str()))
                break;
        }
    }
    if (!IsPlainSaveFileName(name.c_str()))
        return;
    const std::string path = std::string(kSaveFolder) + name;
    // The title is copied because `m_typed` goes with the dialog, while the failure message is
    // shown later.
    const std::string title = m_typed;
    CToolkitWeatherServices& weather = GetToolkitWeatherServices();
    // The rain mask is lifted for the save alone. It has to be back before `delete this`, since
    // the destructor removes it again.
    weather.RemoveRainMaskRect(m_rect);
    const std::uint32_t result = SaveCurrentGame(path.c_str(), title.c_str());
    weather.AddRainMaskRect(m_rect);
    Invalidate(nullptr, TRUE);
    CWindow* desktop = GetDesktop();
    // The dialog closes whether or not the save worked. What follows uses the copied title, the
    // result and the desktop pointer, and no member.
    delete this;
    // A save says what happened: done on the view's message line, a save
    // that did not reach the file in a message box.
    if (result != kSavedGameOk)
        ShowFailure(desktop, FailureText("gamesave", "The game \"%s\" could not be saved (%s).",
                                         {title.c_str(), DescribeSaveFailure(result).c_str()}));
    else
        GetInterfaceServices().AddViewMessage("quicksaved", "");
}

void CSaveDialog::DeleteTarget() {
    const tagSaveListEntry* target = Target();
    if (!target || !IsPlainSaveFileName(target->fileName))
        return;
    const std::string path = std::string(kSaveFolder) + target->fileName;
    // A failed delete leaves the row, the title and the buttons as they are, so the player can try
    // again.
    if (VfsDelete(path.c_str()) != nullptr) {
        ShowFailure(GetDesktop(), FailureText("delfailed", "\"%s\" could not be deleted (%s).",
                                              {target->title, DeleteFailureReason().c_str()}));
        return;
    }
    m_files.Remove(*m_list, target);
    // `target` is gone after Remove. The first remaining row is toggled by a posted message, and
    // its LCN_SELECTED notice then replaces the deleted file's title in the field.
    if (tagListEntry* first = m_list->EntryAt(0))
        PostMessage(m_list, LCM_TOGGLE, WPARAM(first), 0, 0);
    // With no file left, no selection will follow, so delete is switched off here. Save stays on
    // as long as the field holds a title.
    if (m_files.Size() == 0)
        SetButtonEnabled(m_delete, false);
    if (!m_typed[0])
        SetButtonEnabled(m_save, false);
}

// Handles the notices of the title field, the list and the buttons. As in the load dialog, a case
// that may have deleted the dialog returns straight away.
LRESULT CSaveDialog::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case WMSG_KEYUP:
        // Keys that reach the dialog itself: Escape closes it.
        if (msg->wParam == VK_ESCAPE) {
            delete this;
            return 1;
        }
        return 0;
    case EBN_KEYUP:
        // Return saves when there is something to save under; with the save button off it closes
        // the dialog instead.
        if (msg->wParam == VK_RETURN) {
            if (IsButtonEnabled(m_save))
                Save();
            else
                delete this;
            return 1;
        }
        if (msg->wParam == VK_ESCAPE) {
            delete this;
            return 1;
        }
        // Other keys may have changed the title. The flag is set while LCN_SELECTED writes the
        // field, so that this does not count as typing.
        if (!m_settingTitle)
            TitleChanged();
        return 1;
    case EBN_KEYDOWN:
    case EBN_CHAR:
    case EBN_CHANGED:
        // A key that leaves the title unchanged clears the row too; Target then finds the file
        // again by its title.
        if (!m_settingTitle)
            TitleChanged();
        return 1;
    case LCN_SELECTED:
        // The notice carries the selected row in lParam. A row that belongs to no entry changes
        // nothing.
        if (const tagSaveListEntry* entry = m_files.EntryOf(reinterpret_cast<const void*>(msg->lParam))) {
            SetButtonEnabled(m_save, true);
            SetButtonEnabled(m_delete, true);
            CopyName(m_typed, sizeof m_typed, entry->title);
            // The field's own change notice must not clear the selection
            // that gave it the title.
            // The title comes whole and selected, with the keys still in the
            // field: what the player types takes its place, not a place in
            // front of it.
            m_settingTitle = true;
            m_field->SetText(m_typed);
            m_field->SetCaret(int(std::strlen(m_typed)));
            m_field->SelectAll();
            m_settingTitle = false;
            if (CDesktop* top = GetDesktop(); top && top->GetFocus() != m_field)
                top->SetFocus(m_field);
        }
        return 1;
    case BN_CLICKED:
        switch (DWORD(msg->wParam)) {
        case kSaveDialogOkId:
            if (IsButtonEnabled(m_save))
                Save();
            return 1;
        case kSaveDialogDeleteId:
            if (IsButtonEnabled(m_delete))
                DeleteTarget();
            return 1;
        case kSaveDialogCancelId:
            delete this;
            return 1;
        case HELP_BUTTON_ID:
            OnHelpButton();
            return 1;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// ---- Opening ----

void OpenLoadDialog() {
    // One dialog at a time, of either kind: each saves and replaces the modal key handler and the
    // focus, and two at once would have to close in the right order.
    if (g_loadDialog || g_saveDialog)
        return;
    // Without a desktop nothing opens. The pointer is not kept here, as the dialog registers
    // itself and later deletes itself.
    if (CDesktop* desktop = GetScreenDesktop())
        new CLoadDialog(desktop);
}

void OpenSaveDialog() {
    // The same rule as for OpenLoadDialog, so a save cannot be started over an open load dialog.
    if (g_loadDialog || g_saveDialog)
        return;
    if (CDesktop* desktop = GetScreenDesktop())
        new CSaveDialog(desktop);
}

CLoadDialog* GetLoadDialog() {
    return g_loadDialog;
}

CSaveDialog* GetSaveDialog() {
    return g_saveDialog;
}

int GetLoadDialogMode() {
    return g_loadMode;
}

void SetLoadDialogMode(int mode) {
    // Changes the remembered kind and not a dialog that is already open. It takes effect at the
    // next opening without a running game; over a game, OpeningMode chooses by the game itself.
    g_loadMode = mode >= kListSavedGames && mode <= kListDemos ? mode : kListSavedGames;
}

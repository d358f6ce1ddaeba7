// The load and save dialogs. CLoadDialog lists the saved games of one kind or
// the recorded demos, newest first, and loads, plays or deletes the chosen
// file; CSaveDialog lists the saved games of the running game's kind, takes
// a title and saves the game over the chosen file or into a new file named
// from the clock. Both read only the headers of the files they list, pause a
// game on one machine while they are open and delete themselves when they
// close.
#pragma once

#include "game/platform/windows/WindowWatch.h"
#include "game/platform/windows/toolkit/PopupWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CDropDownCtl;
class CEditBox;
class CImage;
class CListBox;
class CListCtl;
class CTextButton;
struct tagSpriteSheet;

// Control ids of both dialogs.
constexpr DWORD kSaveDialogOkId = 4113; // load or save
constexpr DWORD kSaveDialogCancelId = 4114;
constexpr DWORD kSaveDialogDeleteId = 4115;
constexpr DWORD kLoadDialogKindId = 4116;
constexpr DWORD kSaveDialogTitleId = 4117;
constexpr DWORD kSaveDialogListId = 1000;
constexpr DWORD kSaveDialogBarId = 1100;

// What the load dialog lists.
enum ESaveListMode : int {
    kListSavedGames = 0,    // saved games outside a campaign
    kListCampaignSaves = 1, // saved games of a campaign
    kListDemos = 2,         // recorded games
};

constexpr std::size_t kSaveListNameSize = 255;
constexpr std::size_t kSaveTypedTitleSize = 256; // 255 characters and the terminator

struct tagSaveListEntry {
    char fileName[kSaveListNameSize] = {}; // the bare name, lower-cased
    char title[kSaveListNameSize] = {};    // the text of the list
    std::uint64_t writeTime = 0;           // the key of the order; 0 when unknown
};

// The folder of a mode, ending in a separator: "SAVE\" or "DEMOS\".
const char* SaveListFolder(int mode);
// A saved game whose header is whole, of this version and of the kind (0
// outside a campaign, 1 in one).
bool IsValidSaveFile(const char* path, std::uint32_t kind);
// A demo whose header is whole and of this version.
bool IsValidDemoFile(const char* path);
// A name the dialogs may put after their folder: not empty, shorter than a
// list entry's field, without separators, drive colons or "..".
bool IsPlainSaveFileName(const char* name);
// The files of a mode that pass the header check, newest first; files of
// equal time in the reverse of the folder's order.
std::vector<tagSaveListEntry> ListSaveFiles(int mode);
// The name of a new saved game made at `time`:
// year-1900, month from 0, day, hour, minute, second, each two digits or
// more, and ".wsv".
std::string MakeClockSaveName(const std::tm& time);

// Keeps a list's entries and the list control's rows in step: each row's
// text points into its entry.
class CSaveFileList {
public:
    void Fill(CListCtl& list, int mode);
    // The entry of a row, null for none.
    const tagSaveListEntry* EntryOf(const void* row) const;
    // Removes the entry and its row.
    void Remove(CListCtl& list, const tagSaveListEntry* entry);
    std::size_t Size() const { return m_entries.size(); }
    const tagSaveListEntry& At(std::size_t i) const { return *m_entries[i]; }

private:
    std::vector<std::unique_ptr<tagSaveListEntry>> m_entries;
};

class CLoadDialog : public CPopupWnd, public CPanelledWindow {
public:
    explicit CLoadDialog(CWindow* desktop);
    ~CLoadDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The dialog's frame and the fields of its picture.
    std::vector<TScreenPanel> GetPanels() const override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    // The dialog holds the keyboard focus while it is open, so that its keys
    // (Enter, Escape, Delete) reach it and not the screen under it, in the
    // front end as in a game.
    void OnKey(DWORD code, WORD high, WORD low) override;

    // Refills the list for a mode, which the next dialog starts with.
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    const CSaveFileList& GetFiles() const { return m_files; }
    CListCtl* GetList() const { return m_list; }
    CTextButton* GetLoadButton() const { return m_load; }
    CTextButton* GetDeleteButton() const { return m_delete; }
    CDropDownCtl* GetKindSelector() const { return m_kind; }
    // Selects the row of the i-th file (as a click does).
    void SelectRow(std::size_t i);

private:
    // The mode the dialog opens in: over a running game the kind of that
    // game, from the menus the mode it was left in.
    static int OpeningMode();
    void Load();
    void DeleteSelected();
    void EnableButtons(bool enable);

    int m_mode = kListSavedGames;
    CImage* m_background = nullptr;
    tagSpriteSheet* m_sheets[6] = {};
    CDropDownCtl* m_kind = nullptr;
    CListCtl* m_list = nullptr;
    CListBox* m_bar = nullptr;
    CTextButton* m_load = nullptr;
    CTextButton* m_delete = nullptr;
    CTextButton* m_cancel = nullptr;
    CSaveFileList m_files;
    CWindowWatch m_savedOwner;
    CWindowWatch m_savedFocus;
    CWindow* m_savedHandler = nullptr;
    void* m_savedArgument = nullptr;
    bool m_paused = false;
    bool m_helpButton = false;
};

class CSaveDialog : public CPopupWnd, public CPanelledWindow {
public:
    explicit CSaveDialog(CWindow* desktop);
    ~CSaveDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The dialog's frame and the fields of its picture.
    std::vector<TScreenPanel> GetPanels() const override;
    LRESULT OnMessage(tagWndMsg* msg) override;

    const CSaveFileList& GetFiles() const { return m_files; }
    CListCtl* GetList() const { return m_list; }
    CEditBox* GetTitleField() const { return m_field; }
    CTextButton* GetSaveButton() const { return m_save; }
    CTextButton* GetDeleteButton() const { return m_delete; }
    const char* GetTypedTitle() const { return m_typed; }
    // Types a title into the field (as the keyboard does).
    void SetTypedTitle(const char* title);
    void SelectRow(std::size_t i);

private:
    const tagSaveListEntry* Target() const;
    void Save();
    void DeleteTarget();
    void TitleChanged();

    CImage* m_background = nullptr;
    tagSpriteSheet* m_sheets[4] = {};
    CTextButton* m_save = nullptr;
    CTextButton* m_delete = nullptr;
    CTextButton* m_cancel = nullptr;
    CListCtl* m_list = nullptr;
    CListBox* m_bar = nullptr;
    CEditBox* m_field = nullptr;
    CSaveFileList m_files;
    char m_typed[kSaveTypedTitleSize] = {};
    CWindowWatch m_savedFocus;
    CWindow* m_savedHandler = nullptr;
    void* m_savedArgument = nullptr;
    bool m_paused = false;
    bool m_helpButton = false;
    bool m_settingTitle = false;
};

// Opens the dialogs on the game's desktop (nothing while one is open or
// without a desktop); the open dialog, null when none.
void OpenLoadDialog();
void OpenSaveDialog();
CLoadDialog* GetLoadDialog();
CSaveDialog* GetSaveDialog();
// The mode that the next load dialog starts in (kept for the run).
int GetLoadDialogMode();
void SetLoadDialogMode(int mode);

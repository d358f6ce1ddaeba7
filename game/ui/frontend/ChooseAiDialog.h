// The choose-AI dialog: lists the default choice and every computer-player
// script that the script catalogues name (DATA\AI\ai.ini and the ai.ini of
// each folder under DATA\AI), and sends the chosen script's path to its
// owner. A setup screen opens it for one player row and copies the path into
// that row; an empty path keeps the row on the default script.
#pragma once

#include "game/platform/windows/WindowWatch.h"
#include "game/platform/windows/toolkit/PopupWnd.h"

#include <cstddef>

class CImage;
class CItemList;
class CListBox;
class CListCtl;
class CTextButton;
struct tagSpriteSheet;

// Sent to the owner when a script is chosen: the row the dialog was opened
// for, and the chosen path (a zero-terminated text that lives only for the
// call; empty for the default).
constexpr DWORD kChooseAiResultMessage = 99994707;
constexpr DWORD kChooseAiOkId = 191919191;
constexpr DWORD kChooseAiCancelId = 191919192;
constexpr DWORD kChooseAiListId = 191919193;
constexpr DWORD kChooseAiBarId = 191919194;

// The folder of the script catalogues, where the game loads the scripts
// from; the catalogue's file name in it and in each of its folders.
extern const char kAiScriptFolder[];
extern const char kAiCatalogueName[];

// One choice: the script's path (empty for the default) and the title shown.
constexpr std::size_t kAiChoiceFieldSize = 255;
struct tagAiChoice {
    char path[kAiChoiceFieldSize];
    char title[kAiChoiceFieldSize];
};

// A new list of choices owning its entries: the default entry (titled
// `defaultTitle`), then the entries of DATA\AI\ai.ini, then those of the
// ai.ini of each folder under DATA\AI in the folder's order. Lines with an
// empty title or file name add nothing; a file name that leaves its folder
// (a drive, a leading separator or "..") or a path or title that does not fit
// its field is passed over.
CItemList* BuildAiChoiceList(const char* defaultTitle);
// Appends the "scripts" entries of `folder`\ai.ini, their paths formed from
// `folder`; nothing when the file does not open.
void AddAiCatalogue(CItemList& list, const char* folder);
// Whether a chosen path fits the player setup table's script field whole.
bool FitsPlayerAiScript(const char* path);

class CChooseAiDialog : public CPopupWnd {
public:
    // `owner` gets the result and the focus back; `parent` is the desktop.
    // `row` goes back with the result.
    CChooseAiDialog(CWindow* owner, CWindow* parent, int row);
    ~CChooseAiDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Enter and Escape when the dialog holds the focus.
    void OnKey(DWORD code, WORD high, WORD low) override;

    CItemList* GetChoices() const { return m_choices; }
    CListCtl* GetList() const { return m_list; }
    CTextButton* GetOkButton() const { return m_ok; }
    CTextButton* GetCancelButton() const { return m_cancel; }
    int GetRow() const { return m_row; }
    CWindow* GetOwner() const { return m_owner.Window(); }
    // Selects the i-th choice (as a click on its row does).
    void SelectRow(int i);
    // The selected choice, null for none.
    const tagAiChoice* GetSelectedChoice() const;

private:
    // Enter chooses, Escape closes; false for other keys.
    bool OnKeyUp(int key);
    // Sends the selected choice to the owner and closes; a path that does
    // not fit the setup table is refused with a message and the dialog stays.
    void Choose();

    // The owner, null once it is gone: the dialog goes with it.
    CWindowWatch m_owner;
    int m_row;
    char m_title[kAiChoiceFieldSize] = {}; // the caption shows it in place
    CItemList* m_choices = nullptr;
    CImage* m_background = nullptr;
    tagSpriteSheet* m_sheets[4] = {};
    CListCtl* m_list = nullptr;
    CListBox* m_bar = nullptr;
    CTextButton* m_ok = nullptr;
    CTextButton* m_cancel = nullptr;
    // Given back on closing only while they exist.
    CWindowWatch m_savedHandler;
    void* m_savedArgument = nullptr;
    CWindowWatch m_savedOwner;
};

// Opens the dialog for `row` of `owner` on `parent` (the screen's desktop
// when null); the dialog, or null without a desktop. One is open at a time:
// while one is open for the same owner and row (the second click of a
// double click) it stays and is given; one open for another row or owner
// closes first. The dialog closes when its owner goes.
CChooseAiDialog* OpenChooseAiDialog(CWindow* owner, CWindow* parent, int row);
// The open dialog, null when none.
CChooseAiDialog* GetChooseAiDialog();
// Closes the open dialog when `owner` owns it (a screen that goes calls it).
void CloseChooseAiDialog(const CWindow* owner);

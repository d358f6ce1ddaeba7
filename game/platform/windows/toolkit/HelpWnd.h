// The help button and help mode. Dialogs put a help button in their top-left
// corner, one per open dialog level, all drawn from shared help sheets. A
// click on it enters help mode: the help window takes over the mouse, and the
// window under the pointer is asked for its help text, which a small caption
// shows below the pointer. A right click, or a left click on the help button
// again, leaves help mode.
#pragma once

#include "game/platform/windows/Window.h"
#include "game/platform/windows/WindowWatch.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"

class CCaptionCtl;
class CStateButton;

// The help button's control id; its click reaches the dialog as BN_CLICKED.
constexpr DWORD HELP_BUTTON_ID = 9898989;
// The help caption's control id.
constexpr DWORD HELP_CAPTION_ID = 123;
// How many dialog levels can hold a help button at once.
constexpr int HELP_MAX_LEVELS = 16;
// The display width that the caption's placement is measured against.
constexpr int HELP_REFERENCE_WIDTH = 800;
constexpr int HELP_TEXT_SIZE = 1024;
// Sheet rows: the idle look and the look while help mode is on.
constexpr int HELP_ROW_IDLE = 1;
constexpr int HELP_ROW_ACTIVE = 0;

class CHelpWnd : public CWindow {
public:
    // A window off the screen that becomes the desktop's mouse owner, focus
    // window and modal key handler, with the hidden help caption.
    explicit CHelpWnd(CWindow* desktop);
    // Deletes the caption and gives the mouse owner, the focus and the key
    // handler back.
    ~CHelpWnd() override;

    // Every mouse event: ends help mode on a right press or a left press on
    // the current help button; otherwise asks the window under the pointer
    // for help and shows or hides the caption.
    void OnMouse(DWORD code, const TPoint* point) override;

    const char* GetText() const { return m_text; }

private:
    char m_text[HELP_TEXT_SIZE] = {};
    CWindowWatch m_pSavedOwner;
    CWindowWatch m_pSavedFocus;
    CWindow* m_pSavedHandler = nullptr;
    void* m_pSavedArgument = nullptr;
};

// Puts a help button in the dialog's top-left corner for a new dialog level
// (the large sheet for large dialogs). Null when every level is taken.
CStateButton* AddHelpButton(CWindow* dialog, bool large);
// Forgets the last level's button (deleted with its dialog); the last one
// frees the sheets. Nothing when no level is open.
void RemoveHelpButton();
// Forgets the level of that dialog's button, wherever it stands: a dialog
// may close before one opened over it (a menu that gives way while its load
// dialog stays), and the levels above move down. Nothing when the dialog
// has none.
void RemoveHelpButton(const CWindow* dialog);
// What a dialog calls when its help button reports a click: enters or leaves
// help mode.
void OnHelpButton();

int GetHelpLevelCount();
int GetHelpCurrentLevel();
CStateButton* GetHelpButton(int level);
// The shared sheet of a size; null when none is loaded.
tagSpriteSheet* GetHelpSheet(bool large);
CHelpWnd* GetHelpWindow();
CCaptionCtl* GetHelpCaption();

// A tool bar and a status bar for a dialog that serves as a program's main
// window: the tool bar's buttons are commands sent to the dialog and follow
// its update handlers; the status bar shows one text (the buttons' prompts
// while the mouse is on them, else the idle prompt). Also the dialog's
// keyboard shortcuts from an accelerator table, and a placeholder control
// given over to another window.
#pragma once

#include "compat/mfc/Dialog.h"

#include <memory>
#include <vector>

class QAction;
class QStatusBar;
class QToolBar;

namespace mfc {

class CDialogBars {
public:
    CDialogBars() = default;
    ~CDialogBars();
    CDialogBars(const CDialogBars&) = delete;
    CDialogBars& operator=(const CDialogBars&) = delete;

    // Puts the bars into the dialog's window: the buttons (0 a separator)
    // above its controls, the status bar below them. A button's text and
    // tip come from its string ("prompt\ntip"). `idlePrompt` is the string
    // shown while no prompt is. FALSE when the dialog has no window.
    BOOL Create(CDialog* dialog, const std::vector<UINT>& buttons, UINT idlePrompt);
    // Binds the keys of accelerator table `id` to their commands.
    void AddAccelerators(UINT id);
    // Runs the dialog's update handlers for every button; a button no
    // handler updates is enabled while the dialog handles its command.
    void UpdateCommandStates();

    BOOL IsButtonEnabled(UINT id) const;
    // Presses an enabled button as the user would; FALSE when there is no
    // such button or it is disabled.
    BOOL PressButton(UINT id);

    void SetStatusText(const char* text);
    CString GetStatusText() const;
    // Shows the string `id` in the status bar; FALSE when there is none.
    BOOL ShowPrompt(UINT id);

    void ShowToolBar(BOOL show);
    void ShowStatusBar(BOOL show);
    BOOL IsToolBarVisible() const;
    BOOL IsStatusBarVisible() const;

private:
    QAction* FindAction(UINT id) const;
    CDialog* m_dialog = nullptr;
    QToolBar* m_toolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    std::vector<QAction*> m_actions;
    UINT m_idlePrompt = 0;
    // The widgets may outlive the bars (deleted later): what they call back
    // checks this first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Gives the place of the dialog's control `placeholderId` in its layout to
// `window` (a child window of the dialog); the placeholder is hidden. FALSE
// when either is missing.
BOOL PlaceAtDlgItem(CDialog* dialog, int placeholderId, CWnd* window);

// Gives a top-level window the icon registered under `iconId`; FALSE when
// there is none.
BOOL SetWndIcon(CWnd* wnd, UINT iconId);

} // namespace mfc

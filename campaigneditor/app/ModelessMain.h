// Dialogs that live as modeless windows and delete themselves, and the one
// that serves as a program's main window with a tool bar, a status bar with
// the commands' prompts and the window's icon.
#pragma once

#include "compat/mfc/Dialog.h"
#include "compat/mfc/DialogBars.h"

#include <vector>

class CModelessDialog : public mfc::CDialog {
    DECLARE_DYNAMIC(CModelessDialog)
public:
    explicit CModelessDialog(UINT templateId = 0) : CDialog(templateId) {}
    // Takes the controls' data and ends the window.
    void OnOK() override;
    void OnCancel() override;

protected:
    void PostNcDestroy() override;
};

class CModelessMain : public CModelessDialog {
    DECLARE_DYNAMIC(CModelessMain)
public:
    CModelessMain();

    // Makes the window from template `templateId` with no parent: its icon
    // is the template id's, the status bar has `indicators`, the tool bar
    // `buttons` (0 a separator).
    BOOL Create(UINT templateId, const std::vector<UINT>& indicators, const std::vector<UINT>& buttons,
                UINT toolBarBitmap);
    BOOL OnInitDialog() override;
    // Commands the window does not take go on to the application.
    BOOL OnCmdMsg(UINT id, int code, mfc::CCmdUI* ui, bool probe = false) override;

    mfc::CDialogBars& GetBars() { return m_bars; }
    UINT GetShownMessage() const { return m_nIDLastMessage; }

protected:
    // The main window's end ends the program.
    void PostNcDestroy() override;
    // Shows the string `id` in the status bar and keeps it as the shown
    // message; returns the message shown before.
    UINT SetMessageString(UINT id);

    UINT m_nIDTracking = 0;
    UINT m_nIDLastMessage = 0;
    std::vector<UINT> m_indicators;
    std::vector<UINT> m_buttons;
    UINT m_nToolBarBitmap = 0;
    mfc::CDialogBars m_bars;
};

// Status bar messages of a frame: show a string id, or pop back to the
// previous one.
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
constexpr UINT WM_POPMESSAGESTRING = 0x0375;

// Enabling and showing a dialog's control by its id; nothing when the
// dialog has no such control.
#pragma once

#include "compat/mfc/Wnd.h"

inline void EnableDlgItem(const mfc::CWnd* dialog, int id, bool on) {
    if (mfc::CWnd* control = dialog->GetDlgItem(id))
        control->EnableWindow(on ? TRUE : FALSE);
}

inline void ShowDlgItem(const mfc::CWnd* dialog, int id, bool on) {
    if (mfc::CWnd* control = dialog->GetDlgItem(id))
        control->ShowWindow(on ? mfc::SW_SHOW : mfc::SW_HIDE);
}

#include "compat/MessageBox.h"
#include "compat/Timer.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/session/FrameLoop.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/PopupSupport.h"

int CGameInterface::ShowMessageDialog(const char* text, const char* caption, const char* const* buttons,
                                      int count) {
    const int second = count >= 2 ? 2 : 1;
    const char* first = buttons && buttons[0] && *buttons[0] ? buttons[0] : "OK";
    const char* other = count >= 2 && buttons && buttons[1] ? buttons[1] : nullptr;
    CDesktop* desktop = FindGameDesktop();
    if (IsHeadlessMessageBox() || !desktop) {
        const int answer =
            MessageBox(nullptr, text ? text : "", caption ? caption : "", count >= 2 ? MB_OKCANCEL : MB_OK);
        return answer == IDOK || answer == IDYES ? 1 : second;
    }
    CMsgBox* box = new CMsgBox(desktop, text ? text : "", caption ? caption : "", first, other, nullptr);
    DWORD last = GetTickCount();
    while (GetCurrentMsgBox() == box && GetLastMsgBoxResult() == MSGBOX_NO_RESULT)
        if (!RunModalFramePass(last))
            break;
    if (GetCurrentMsgBox() == box) {
        // The program ends under the box: the last button (cancel, no) is
        // the safe answer.
        delete box;
        return second;
    }
    return GetLastMsgBoxResult() == 2 ? second : 1;
}

void CGameInterface::OpenMessageNotice(const char* text, const char* caption, const char* button) {
    // Without a window the text reaches a person on standard error, as any
    // message box's does.
    if (IsHeadlessMessageBox())
        MessageBox(nullptr, text ? text : "", caption ? caption : "", MB_OK);
    CDesktop* desktop = FindGameDesktop();
    if (!desktop)
        return;
    // A box that waits for its answer stays the one that answers: the
    // notice is left out rather than taking its place.
    if (GetCurrentMsgBox() && GetLastMsgBoxResult() == MSGBOX_NO_RESULT)
        return;
    new CMsgBox(desktop, text ? text : "", caption ? caption : "", button && *button ? button : "OK", nullptr,
                nullptr);
}

void CGameInterface::OpenScriptMessage(const char* message, const char* portrait, const char* caption) {
    if (GetCurrentMsgWnd())
        return;
    // The window pauses a game without network while it is open and
    // deletes itself when closed.
    if (CDesktop* desktop = FindGameDesktop())
        new CMsgWnd(desktop, message ? message : "", caption ? caption : "",
                    portrait && *portrait ? portrait : nullptr);
}

bool CGameInterface::IsScriptMessageOpen() {
    return GetCurrentMsgWnd() != nullptr;
}

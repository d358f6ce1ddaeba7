#include "game/ui/frontend/MultiSetupScreen.h"

#include "game/ui/frontend/FrontEndScreens.h"

// Not written yet: the caller puts its menu back.
CWindow* OpenMultiSetupScreen(CDesktop*, CNGameShell*, bool) {
    return nullptr;
}

void MultiSetupShellNote(CNGameShell*, DWORD, DWORD, const void*, DWORD) {}

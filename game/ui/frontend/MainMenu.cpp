#include "game/ui/frontend/FrontEndScreens.h"

// Not written yet.
CWindow* OpenMainMenuScreen(CDesktop*) {
    return nullptr;
}

CWindow* OpenSingleMenuScreen(CDesktop*) {
    return nullptr;
}

CWindow* OpenTitleScreen(CDesktop*, const char*, int, int) {
    return nullptr;
}

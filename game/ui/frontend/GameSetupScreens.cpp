#include "game/ui/frontend/FrontEndScreens.h"

// Not written yet.
CWindow* OpenCustomMapSetupScreen(CDesktop*, const char*) {
    return nullptr;
}

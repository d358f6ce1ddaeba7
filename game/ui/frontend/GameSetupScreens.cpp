#include "game/ui/frontend/FrontEndScreens.h"

// Not written yet.
CWindow* OpenRandomMapSetupScreen(CDesktop*) {
    return nullptr;
}

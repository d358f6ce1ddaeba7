#include "game/ui/frontend/FrontEndScreens.h"

// Not written yet.
CWindow* OpenMapSelectionScreen(CDesktop*) {
    return nullptr;
}

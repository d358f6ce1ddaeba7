#include "game/ui/frontend/FrontEndScreens.h"

// Not written yet: the caller puts its menu back.
CWindow* OpenImageToolScreen(CDesktop*) {
    return nullptr;
}

#include "game/ui/frontend/FrontEndScreens.h"

// Not written yet.
CWindow* OpenCampaignScreen(CDesktop*) {
    return nullptr;
}

#include "game/ui/frontend/FrontEnd.h"

#include "game/ui/frontend/FrontEndScreens.h"

#include <typeinfo>

namespace {

CFrontEndScreens g_frontEnd;
bool g_installed = false;

// A test that installed its own start screens keeps them.
bool AtDefault(const CStartScreenServices& services) {
    return typeid(services) == typeid(CStartScreenServices);
}

} // namespace

void CFrontEndScreens::OpenMainMenu(CDesktop* desktop) {
    OpenMainMenuScreen(desktop);
}

void CFrontEndScreens::OpenSinglePlayerMenu(CDesktop* desktop) {
    OpenSingleMenuScreen(desktop);
}

void CFrontEndScreens::OpenMapList(CDesktop* desktop) {
    OpenMapSelectionScreen(desktop);
}

void CFrontEndScreens::ShowTitle(CDesktop* desktop, const char* picture, int ms) {
    OpenTitleScreen(desktop, picture, 0, ms);
}

bool CFrontEndScreens::OpenCustomMapSetup(CDesktop* desktop, const char* mapFile) {
    return OpenCustomMapSetupScreen(desktop, mapFile) != nullptr;
}

void InstallFrontEnd() {
    if (AtDefault(GetStartScreenServices())) {
        SetStartScreenServices(&g_frontEnd);
        g_installed = true;
    }
}

void RemoveFrontEnd() {
    if (g_installed && &GetStartScreenServices() == &g_frontEnd)
        SetStartScreenServices(nullptr);
    g_installed = false;
}

#include "game/ui/frontend/FrontEnd.h"

#include "game/session/StartScreens.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/frontend/MoviePlayer.h"
#include "game/ui/frontend/ScriptView.h"
#include "game/ui/ingame/GameScreen.h"

#include <typeinfo>

namespace {

CFrontEndScreens g_frontEnd;
bool g_installed = false;

// A test that installed its own start screens keeps them.
bool AtDefault(const CStartScreenServices& services) {
    return typeid(services) == typeid(CStartScreenServices);
}

// A screen that cannot open yet leaves the player in the main menu rather
// than on an empty screen.
void OpenOrMainMenu(CWindow* opened, CDesktop* desktop) {
    if (!opened)
        OpenMainMenuScreen(desktop);
}

} // namespace

void CFrontEndScreens::ShowGameScreen() {
    if (CGameScreen* screen = GetGameScreen()) {
        screen->ModifyStyle(WS_VISIBLE, 0, FALSE);
        screen->Invalidate(nullptr, TRUE);
    }
}

void CFrontEndScreens::OpenMainMenu(CDesktop* desktop) {
    OpenMainMenuScreen(desktop);
}

void CFrontEndScreens::OpenSinglePlayerMenu(CDesktop* desktop) {
    OpenOrMainMenu(OpenSingleMenuScreen(desktop), desktop);
}

void CFrontEndScreens::OpenBrowseScreen(CDesktop* desktop) {
    OpenOrMainMenu(OpenNetBrowseScreen(desktop), desktop);
}

void CFrontEndScreens::OpenMapList(CDesktop* desktop) {
    OpenOrMainMenu(OpenMapSelectionScreen(desktop), desktop);
}

void CFrontEndScreens::ShowTitle(CDesktop* desktop, const char* picture, int ms) {
    OpenTitleScreen(desktop, picture, 0, ms);
}

void CFrontEndScreens::PlayMovie(CDesktop* desktop, const char* movie) {
    // The movie window opens the start screen again when the movie ends, or
    // at once when it cannot be played.
    ::PlayMovie(desktop, movie, kIntroMovieFlags, 0);
}

bool CFrontEndScreens::OpenCustomMapSetup(CDesktop* desktop, const char* mapFile) {
    return OpenCustomMapSetupScreen(desktop, mapFile) != nullptr;
}

void InstallFrontEnd() {
    if (AtDefault(GetStartScreenServices())) {
        SetStartScreenServices(&g_frontEnd);
        g_installed = true;
    }
    InstallMultiSetupServices();
    InstallScriptView();
}

void RemoveFrontEnd() {
    if (g_installed && &GetStartScreenServices() == &g_frontEnd)
        SetStartScreenServices(nullptr);
    g_installed = false;
    RemoveMultiSetupServices();
    RemoveScriptView();
}

// The front end as the program's start screens see it: the menus, the title
// picture, the map list and the game setups opened on the program's desktop,
// on top of the session flow of the start screens (campaigns, saved games,
// demos, network probes and messages). The program installs it at start-up
// where no test has installed its own start screens.
#pragma once

#include "game/session/GameStartScreens.h"

class CFrontEndScreens : public CGameStartScreens {
public:
    // Shows the game screen, the backdrop of every front-end screen.
    void ShowGameScreen() override;
    void OpenMainMenu(CDesktop* desktop) override;
    void OpenSinglePlayerMenu(CDesktop* desktop) override;
    void OpenBrowseScreen(CDesktop* desktop) override;
    void OpenMapList(CDesktop* desktop) override;
    void ShowTitle(CDesktop* desktop, const char* picture, int ms) override;
    // The intro movie full screen (MoviePlayer.h).
    void PlayMovie(CDesktop* desktop, const char* movie) override;
    bool OpenCustomMapSetup(CDesktop* desktop, const char* mapFile) override;
};

void InstallFrontEnd();
void RemoveFrontEnd();

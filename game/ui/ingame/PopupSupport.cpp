/*
 * Takes the first source that exists and returns its desktop even if that is null, without asking
 * the ones after it.
 */
#include "game/ui/ingame/PopupSupport.h"

#include "game/platform/windows/Desktop.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"

CDesktop* FindGameDesktop() {
    if (CDesktop* desktop = GetScreenDesktop())
        return desktop;
    if (CGameScreen* screen = GetGameScreen())
        return screen->GetDesktop();
    if (CGameView* view = GetGameView())
        return view->GetDesktop();
    return nullptr;
}

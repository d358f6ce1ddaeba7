// What the game's popups over a running game add to the screens' shared
// helpers: where the game's desktop is while a game runs.
#pragma once

#include "game/platform/windows/toolkit/ScreenLayout.h"

class CDesktop;

// The desktop of the game's windows: the screen window's, else the game
// screen's or the game view's; null when there is none.
CDesktop* FindGameDesktop();

// The multiplayer setup screen: the players of a network game gather on it
// before the host starts the game for all.
#pragma once

#include "compat/WinTypes.h"

class CNGameShell;

// The shell notification of every shell the front end makes: the setup
// screen's event handler (ignored while no setup screen is open).
void MultiSetupShellNote(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length);

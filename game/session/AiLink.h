// The computer players in the game: their seam of the object core, the
// session's services that they use, and their class-name list, installed by
// the program's start-up.
#pragma once

void InstallComputerPlayers();
// Puts the defaults back (a test that ran the program's start-up).
void RemoveComputerPlayers();

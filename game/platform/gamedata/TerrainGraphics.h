// The game's terrain set loading: the library's loader, with the message of a
// missing set shown in the game's own message box, and the minimap colours of
// the set kept for the map pictures.
#pragma once

#include "compat/WinTypes.h"

#include <string>

// Loads the terrain set `name` with the pictures that `flags` asks for (as the
// library's QuorLoadTerrain). 0, the draw definitions' error, or 1 when the
// set's ini file does not open: then the "noterrain" text of section "err",
// filled with the name, is shown in the game's message box with its default
// caption. The minimap colours become the set's, or black without a set.
int LoadTerrainGraphics(const char* name, DWORD flags);

// While kept (a game being created), the message of a set that does not load
// is kept instead of shown, for the creation to give as the reason of its own
// failure; TakeTerrainFailure hands it over (empty when there was none) and
// forgets it.
void KeepTerrainFailure(bool keep);
std::string TakeTerrainFailure();

// The loaded terrain set's tree threshold: the variant count of the first name
// of its section "treename". A cell whose tile value (bits 11-15) is above it
// holds a tree (unless felled) and is closed to ground movers; the values up to
// it are walkable ground. Kept within the 5-bit field; 0 without a set.
WORD GetTerrainTreeThreshold();

// Module state of the random map generator: the library's own generator,
// which QuorCreateRandomMap and CreateMapStruct draw from.
#pragma once

#include "engine/core/Rnd.h"

// The library's generator (a CParityRnd starting from state 0).
CParityRnd& RandomMapLibraryRnd();
// Puts the module back to its start state (tests start clean with it).
void InitRandomMapModule();
void DoneRandomMapModule();

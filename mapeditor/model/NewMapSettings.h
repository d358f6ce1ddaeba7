// The settings of the next new map: an empty map or a random one, with the
// values the new-map dialogs show and the application keeps between runs,
// and per kingdom of a random map whether it takes part, its two names and
// its civilisation. One process-wide instance.
#pragma once

#include "compat/WinTypes.h"

#include <string>

constexpr int kNewMapKingdoms = 8;

struct TNewMapKingdom {
    bool takesPart = false;
    std::string kingdomName;
    std::string rulerName;
    int civilisation = 0; // 0 random, else 1 to 3
};

struct TNewMapSettings {
    int mode = 0; // 0 empty map, 1 random map
    // An empty map.
    int emptySize = 128;
    WORD emptyTerrainSet = 1;
    BYTE emptyStartTerrain = 1;
    int emptyAnimals = 0;
    int emptyPatches = 0;
    int emptyRocks = 0;
    // A random map.
    int rndSize = 256;
    int rndType = 0;
    WORD rndTerrainSet = 1;
    int rndPlayers = 2;
    int rndAnimals = 0;
    int rndCliffs = 0;
    int rndItems = 0;
    int rndPatches = 0;
    int rndRocks = 0;
    int rndResources = 0;
    int rndTrees = 0;
    int rndTowers = 0;
    int rndGateways = 0;
    TNewMapKingdom kingdoms[kNewMapKingdoms];
};

TNewMapSettings& GetNewMapSettings();

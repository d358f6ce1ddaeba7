// The list of computer-player scripts offered by the game setup screens:
// a default entry, the scripts of DATA\AI\ai.ini, then those of the ai.ini of
// every folder under AI\.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

struct TAIScript {
    char path[260]; // folder + "\" + file name; empty for the default entry
    char name[256]; // display name
};

extern QUOR_API TAIScript* g_pAIScriptInfo;
extern QUOR_API DWORD g_dwAIScriptInfoCount;

QUOR_API void QuorLoadAIScriptsInfo();
QUOR_API void QuorFreeAIScriptInfo();

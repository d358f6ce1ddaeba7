// Object moves: the animation timing and walking step of an animated picture.
// Every animated draw definition owns one record; the game looks records up
// by name. The table holds 1024 records.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

#include <cstdint>

constexpr int kMaxObjMoves = 1024;
constexpr int kMaxMovePhases = 256; // rows of a picture are 8-bit

struct tagObjMoves {
    char name[32];
    WORD phases;       // animation phases: the picture's rows
    WORD actionRow;    // the phase in which the action happens
    WORD moveLen;      // pixels walked per animation cycle step unit
    WORD step;         // 32000 / move length, low 5 bits cleared
    WORD stepTiles;    // 32000 / move length / 32
    WORD movesPerAnim; // moves during one animation cycle
    WORD stepTime;
    std::int32_t total;      // sum of the phase delays, ms
    std::int32_t preAction;  // delays of the phases before the action row
    std::int32_t postAction; // delays of the action row and after
    std::int32_t delays[kMaxMovePhases];
};

// A zeroed record at the end of the table; null when all 1024 are in use.
QUOR_API tagObjMoves* AddObjMoves();
// Case-insensitive, first match in table order; null for a null or empty name.
QUOR_API tagObjMoves* FindObjMove(const char* name);
// Count 0, every record zeroed.
QUOR_API void FreeObjMoves();
int GetObjMovesCount();

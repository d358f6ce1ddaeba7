// LoadData and FreeData: every definition table of the game data, loaded in a
// fixed order selected by flags, and freed again.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

enum : DWORD {
    LOADDATA_DRAWDEFS = 0x001,
    LOADDATA_SOUNDDEFS = 0x002,
    LOADDATA_ICONDEFS = 0x010,
    LOADDATA_OBJECTDEFS = 0x020,
    LOADDATA_EQUATIONS = 0x100,
    LOADDATA_TAUNTS_FIRST = 0x200,
    LOADDATA_TAUNTS = 0x400,
    // What the map editor loads: draw and object definitions.
    LOADDATA_EDITOR = 0x025,
};

// Null, or the first failing step's error. A step that reports failure by a
// number (a file that gives no ini object) gives FILENOTFOUND; a taunt
// loader's result of the last step ends the call the same way.
QUOR_API TError LoadData(DWORD flags);
// Frees every table: formulas, sounds, orders, menus, icons, object
// definitions, object moves, taunts, draw definitions, hero names, bonuses.
QUOR_API void FreeData();

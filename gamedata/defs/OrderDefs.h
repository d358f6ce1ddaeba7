// Order definitions (DATA\orders.ini): every order a unit or building can be
// given, with its action, caption and the place of its button. The table holds
// 2000 orders; order ids count from 1 in load order (0 = no order).
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

#include <cstdint>

constexpr int kMaxOrderDefs = 2000;
// A saved order record: the fields below one after the other, the argument
// reference as 32 bits, and four reserved bytes.
constexpr int kOrderDefRecordSize = 594;

struct tagMenuDef;

struct tagOrderDef {
    char name[32];
    char displayName[32];
    char submenu[32];
    char action[32]; // the first word of ACTION
    char params[64]; // the rest of ACTION
    char caption[256];
    char place[32];
    char enable[32];
    char className[32];
    char target[32]; // target object name, set by the tech trees
    std::int16_t image;
    DWORD id;
    // The argument values of the command the game is carrying out with this
    // order, and their count; the game sets them, the library never reads them.
    const void* args;
    DWORD argCount;
};

// Reads DATA\orders.ini into a fresh table (a missing file is reported as
// missing). Returns 0.
QUOR_API int LoadOrderDefs();
// Count 0, next order id 1.
QUOR_API void FreeOrderDefs();
// Case-insensitive; null for a null or empty name.
QUOR_API tagOrderDef* FindOrderDef(const char* name);
// Null for id 0.
QUOR_API tagOrderDef* FindOrderDef(DWORD id);
// The order of the menu's entries whose name matches.
QUOR_API tagOrderDef* FindOrderDef(const tagMenuDef* menu, const char* name);
// The id of the named order, 0 when unknown.
QUOR_API DWORD GetOrderID(const char* name);
// A zeroed order with the name and the next id; with a template, its texts
// are copied. With the table full: a message and null.
QUOR_API tagOrderDef* AddOrderDef(const char* name, const tagOrderDef* model);

QUOR_API int GetOrderDefCount();
QUOR_API tagOrderDef* GetOrderDef(int index);

// ---- The whole table, for saved games ----
// The id that the next added order gets.
DWORD GetNextOrderID();
// All kMaxOrderDefs records, those past the count included. The records
// never move, so pointers to them stay valid.
tagOrderDef* GetOrderDefTable();
// Replaces all kMaxOrderDefs records with copies of `records` and sets the
// count (0 to kMaxOrderDefs; anything else is taken as 0) and the next id.
void RestoreOrderDefs(const tagOrderDef* records, int count, DWORD nextId);

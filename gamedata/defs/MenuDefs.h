// Menu definitions (DATA\menu.ini): the command menus of units and
// buildings, each a default order and a chain of entries in key order.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

constexpr int kMaxMenuDefs = 2000;

struct tagOrderDef;

struct tagMenuEntry {
    tagOrderDef* order;
    char text[16];
    BYTE reserved;
    tagMenuEntry* next;
};

struct tagMenuDef {
    BYTE captureKeys;
    char name[33];
    tagOrderDef* defaultOrder;
    tagMenuEntry* first;
};

// Reads DATA\menu.ini into a fresh table. Null, ALLOCFAIL when the file gives
// no ini object, NOTFOUND at the first unknown order (the menus read so far
// stay), OUTOFRANGE when the table is full.
QUOR_API TError LoadMenuDefs();
QUOR_API tagMenuDef* FindMenuDef(const char* name);
// The first menu with an entry for the order's name.
QUOR_API tagMenuDef* FindMenuDef(const tagOrderDef* order);
// A new empty menu; with 1999 menus in use a message and null.
QUOR_API tagMenuDef* AddMenuDef(const char* name);
// Appends an entry whose text is the one character; null without memory.
QUOR_API tagMenuEntry* AddMenuEntry(tagMenuDef* menu, tagOrderDef* order, char character);
// Unlinks the entry from the menu's chain and frees it.
QUOR_API void DelMenuEntry(tagMenuDef* menu, tagMenuEntry* entry);
// A new menu with copies of every entry.
QUOR_API tagMenuDef* CopyMenuDef(const tagMenuDef* menu, const char* name);
// Frees the chain from `entry` on.
QUOR_API void FreeMenuEntries(tagMenuEntry* entry);
QUOR_API void FreeMenuDefs();

QUOR_API int GetMenuDefCount();
QUOR_API tagMenuDef* GetMenuDef(int index);

// ---- The whole table, for saved games ----
// A new entry (the order, the text cut to 15 characters) that belongs to no
// chain yet; the caller links it and frees the chain with FreeMenuEntries.
// Null without memory.
tagMenuEntry* NewMenuEntry(tagOrderDef* order, const char* text);
// Frees the entries of every menu and gives the table `count` menus (0 to
// kMaxMenuDefs; anything else is taken as 0): slot k takes the name and the
// entry chain of menus[k], whose chain then belongs to the table (menus[k]
// keeps no entry). The capture-keys marks and default orders of those slots
// stay as they were; the slots past the count are cleared.
void RestoreMenuDefs(tagMenuDef* menus, int count);

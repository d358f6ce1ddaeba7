// Shared state and list helpers of the object-definition files.
#pragma once

#include "compat/WinTypes.h"
#include "gamedata/defs/ObjectDefs.h"

struct ObjectDefState {
    bool allEnabled = false;
    DWORD checksum = 0;
};

ObjectDefState& GetObjectDefState();
// Record `index` of `block`, or null outside the table.
TObjectDef* ObjectDefAt(int block, int index);
// Allocates (or zeroes) all twelve blocks; false without memory.
bool AllocateObjectDefs();
// Appends to a list, creating it on first use; false without memory.
bool AppendDef(TObjectDefList*& list, TObjectDef* def);
bool AppendClass(TClassList*& list, WORD id);
// Frees a list and its items (null is fine).
void FreeDefList(TObjectDefList* list);
void FreeClassList(TClassList* list);
// Frees every list of a record and zeroes it: the record becomes free.
void ClearObjectDef(TObjectDef* def);

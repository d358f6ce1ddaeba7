// Builds placed objects from create-data records by the class id of their
// definition, copies them, and checks the records read from a map before they
// are built.
#pragma once

#include "compat/WinTypes.h"
#include "mapeditor/model/VisualObj.h"

// The record length that the class of `classId` needs; 0 when no editor
// class is built for the id.
std::size_t RequiredRecordLength(WORD classId);

// Whether a record read from a map of `mapSize` tiles may be built: long
// enough for its class, standing on the map (ground patches by their pixel),
// and for walls of a shape that has a piece. `classId` is the definition's.
bool IsObjectRecordSound(const TObjRecord& rec, WORD classId, int mapSize);

// The object of the definition's class built from the record; null for a
// class id without an editor class, a missing definition, or a record too
// short for its class.
CVisualObj* CreateMapObject(const TObjRecord& rec, TObjectDef* def);
// A new object of the same class and state, numbered 0 (the document numbers
// it when it is added); values the copy record does not carry take the
// library's defaults. Null when the object cannot be copied.
CVisualObj* CloneMapObject(const CVisualObj* obj);

// The magic kind that the item tool gives new magic items and copies.
void SetCurrentMagicKind(BYTE kind);
BYTE GetCurrentMagicKind();

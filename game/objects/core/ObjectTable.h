// The object table: 65536 entries of game objects indexed by their 16-bit
// handles. Handle 0 means none and is never given out; 1 to 64535 are
// synchronised handles, the same object on every machine; 64536 to 65534 are
// local handles of objects that exist only on this machine; 65535 in a
// create-data record asks for no handle and is never stored in the table.
//
// Two cursors hold the last handle given out in each range, where the next
// search starts; they run on across the whole game and are saved with the
// table in chunk 'wobj', together with the ids of the objects of every map
// block and the create-data records held for later.
#pragma once

#include "game/objects/core/SessionServices.h"

#include <cstdint>

class CWVisualObject;

using TObjectHandle = std::uint16_t;

constexpr std::uint32_t kObjectTableSize = 65536;
constexpr TObjectHandle kFirstSyncedHandle = 1;
constexpr TObjectHandle kLastSyncedHandle = 64535;
constexpr TObjectHandle kFirstLocalHandle = 64536;
constexpr TObjectHandle kLastLocalHandle = 65534;
constexpr TObjectHandle kNoHandleRequested = 65535;

// The object of a handle, null for an empty entry.
CWVisualObject* GetObjectByHandle(TObjectHandle handle);
// The highest handle whose entry holds an object, 0 when none does.
TObjectHandle GetHighestHandleInUse();

// Gives the object a synchronised handle: from the cursor on, the first empty
// entry (wrapping from 64535 to 1) takes the object and the cursor stays on
// it. 0, after the message "Not enough free object handles!", when every
// synchronised entry is taken.
TObjectHandle AllocObjectHandle(CWVisualObject* object);
// The same over the local handles (wrapping from 65534 to 64536), with the
// message "Not enough free unsynced object handles!".
TObjectHandle AllocUnsyncedObjectHandle(CWVisualObject* object);
// Stores the object under a handle of its choosing; false (nothing stored)
// for handle 0 or 65535 or an entry that is taken.
bool TakeObjectHandle(TObjectHandle handle, CWVisualObject* object);
// Empties the handle's entry.
void FreeObjectHandle(TObjectHandle handle);

// Empties entries 0 to 65534.
void ClearObjectTable();
// The cursors as set up: 1 and 64536.
void ResetHandleCursors();
TObjectHandle GetSyncedHandleCursor();
TObjectHandle GetLocalHandleCursor();
// Sets the synchronised cursor (the scenario loader puts it one above the
// highest handle that the map's objects use); a value outside 1-64535
// becomes 1.
void SetSyncedHandleCursor(TObjectHandle cursor);

// Chunk 'wobj': the tag, the synchronised and the local cursor (u16 each),
// the id of every object of every map block's chain in block order (each
// registered as a game object, save type 10), an end mark 0, then the number
// of held create-data records (u32) and each as a u16 length followed by its
// buffer. Answers kSaveFailed, writing nothing, when a held buffer is too
// long for its 16-bit length.
int SaveWorldObjects(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag for another one.
// Otherwise reads the cursors, restores every listed object through the save
// registry while it remaps, and appends the held records. A bad chunk (short,
// a cursor outside its range, an id that names no game object or names one
// twice, a held record whose length does not match its own size field)
// answers kLoadFailed and leaves the cursors and the held records as they
// were.
int LoadWorldObjects(CSaveReader& reader);

// The object system of a game: the object pool that every game object lives
// in, the pool of handle-list nodes, the create-data records that the
// scenario loader holds for objects to be made later, and the flag that says
// the scenario's own objects have been placed (from then on the factory
// applies its placement and cost checks).
//
// The session sets it up when a game is created (InitObjectSystem) and, when
// the game is destroyed, deletes every object (DeleteAllObjects) and then
// the system (ShutdownObjectSystem).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CItemList;
class CachePtrPool;
class FSPtrPool;
struct tagObjCreateData;

using TObjectHandle = std::uint16_t;

// The pool of list nodes: blocks big enough for a node of a handle list on
// this machine (a handle and two links), 512 to a chunk.
constexpr std::size_t kObjListNodeBlockSize = 24;
constexpr std::uint32_t kObjListNodeBlocks = 512;
// A held create-data record is kept as its own bytes followed by this many
// zero bytes.
constexpr std::size_t kHeldRecordPadding = 258;

// In this order: empties the object table, makes the object pool and the
// node pool and the held-records list, and sets the handle cursors to 1 and
// 64536. Answers 0, or non-zero (and nothing set up) when memory is short. A
// system left from an earlier game is shut down first.
int InitObjectSystem();
// Frees every held record and the list, then deletes the object pool and
// the node pool, each after a trace line with its title. Objects still alive
// must be destroyed first.
void ShutdownObjectSystem();
// Destroys every object of the table (handles 0 to 65535) and empties the
// table; then destroys every object still in a map block's chain, from the
// last block to the first (objects without a handle are reached only there).
void DeleteAllObjects();
// Destroys the game objects of `restored` (objects a save load made, given
// as their CTimedObject addresses) that stand neither in the object table
// nor in a block's chain: a save can name such objects from other records
// only, and nothing else would ever end them.
void DestroyStrayObjects(const std::vector<void*>& restored);
bool IsObjectSystemReady();

// Memory for a game object from the object pool; null without an object
// system or when memory is short.
void* ObjectAlloc(std::size_t size);
// Gives a game object's memory back (null is ignored).
void ObjectFree(void* memory);
CachePtrPool* GetObjectPool();
FSPtrPool* GetObjListNodePool();

// The placement and cost checks of the factory apply once the scenario's
// objects have been placed.
void SetScenarioLoaded(bool loaded);
bool IsScenarioLoaded();

// ---- Held create-data records ----

// Keeps a copy of a record (its size is its first field) for an object to be
// made later, at the end of the list. Null, keeping nothing, without an object
// system, for a size below the base record's or one whose held length does
// not fit in 16 bits, or when memory is short; else the held copy.
tagObjCreateData* HoldCreateRecord(const tagObjCreateData* record);
// The first held record whose handle field is `handle`, null when none.
tagObjCreateData* FindHeldCreateRecord(TObjectHandle handle);
// Takes a held record out of the list and frees it (nothing for a record
// that is not held).
void ReleaseHeldCreateRecord(tagObjCreateData* record);
// The held records, first held first; null without an object system.
// Each item is a buffer of (record size + kHeldRecordPadding) bytes.
CItemList* GetHeldCreateRecords();
// The length of a held buffer: its record's size + kHeldRecordPadding.
std::size_t GetHeldRecordLength(const void* buffer);
// Appends a buffer (taken over; of GetHeldRecordLength bytes, allocated with
// new[]) to the held records; false, freeing it, without an object system.
bool AppendHeldRecordBuffer(std::uint8_t* buffer);

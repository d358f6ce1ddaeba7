// The object hash: every map object that occupies cells is registered, cell
// by cell, in one table of 2048 buckets, so that the objects on a cell are
// found without scanning the map. A bucket is a chain with the most recently
// entered entry first; with 2048 buckets all cells of an 8-wide, 4-high tile
// of cells share one bucket, so a walk of a bucket compares the cell.
//
// The hash lives from InitObjectHash (when a scenario is loaded) to
// DestroyObjectHash (the end of the game) and is saved and loaded as the
// chunk 'find'. Objects enter and leave it as they are placed, move and are
// removed; the hash never looks at an object's state.
//
// The area queries (AreaQueries.h) walk it cell by cell for small areas.
#pragma once

#include "game/objects/core/ObjectGeometry.h"
#include "game/objects/core/SessionServices.h"

#include <cstdint>

class CHashTable;
class CWVisualObject;

using TObjectHandle = std::uint16_t;

constexpr std::uint32_t kObjectHashBuckets = 2048;

// The head of an entry and of a probe: the cell and the handle.
struct TObjectHashKeyHead {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    TObjectHandle handle = 0;
};

// An entry of the hash: one cell of one object, from the pool "OBJECT HASH".
// Its saved form is the six bytes of the head.
struct TObjectHashKey {
    TObjectHashKeyHead head;
    TObjectHashKey* next = nullptr; // the next entry of the bucket
};

// A lookup record with handle 0: matches the objects whose cell rectangle
// holds (x, y) and whose flags share a bit with anyMask and contain allMask.
struct TObjectHashProbe {
    TObjectHashKeyHead head; // handle 0
    std::uint32_t anyMask = 0;
    std::uint32_t allMask = 0;
};

// A filter answers non-zero to accept an object; a selector answers non-zero
// to make the candidate the new best (best is null until one was accepted).
// Both get a stop flag, cleared before the query starts, which they may set
// to end the query early; `param` is what the callback expects (a value, an
// object, a record).
using ObjectFilterFn = int (*)(CWVisualObject* object, int* stop, std::uintptr_t param);
using ObjectSelectFn = int (*)(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                               std::uintptr_t param);

// Makes the pool, then the table (an existing hash is destroyed first).
// False when either cannot be made; the pool stays when the table fails.
bool InitObjectHash();
// Deletes the table (its entries go back to the pool), then the pool.
void DestroyObjectHash();
bool HasObjectHash();
// The table, null without a hash.
CHashTable* GetObjectHashTable();
std::uint32_t GetObjectHashCount();

// Registers an object's handle at a cell, in front of the cell's bucket.
// Nothing without a hash, for handle 0 (which names no object) or when the
// pool has no block.
void ObjectHash_Insert(std::uint16_t x, std::uint16_t y, TObjectHandle handle);
// Takes out the first entry of exactly (x, y, handle); nothing for handle 0
// or when there is none.
void ObjectHash_Remove(std::uint16_t x, std::uint16_t y, TObjectHandle handle);
// Whether the handle is registered at exactly that cell.
bool ObjectHash_Holds(std::uint16_t x, std::uint16_t y, TObjectHandle handle);
// The bucket of a key's cell: the low 8 bits of x and y interleaved (bit 0
// of x highest, bit 7 of y lowest), modulo the bucket count.
std::uint32_t ObjectHash_Hash(const void* key, std::uint32_t bucketCount);
// 0 on a match: two entries match when cell and handle are equal; a probe
// (handle 0) matches an entry whose object's cell rectangle holds the
// probe's cell and whose flags pass the probe's masks.
int ObjectHash_Compare(const void* a, const void* b);
// Gives an entry back to the pool.
void ObjectHash_FreeKey(void* block);

// True for the handles that the cell walks report: the synchronised ones.
// Local handles (64536 and above) stand for objects that exist on this
// machine only and are never an answer of a synchronised query.
bool IsHashQueryHandle(TObjectHandle handle);

// The first entry of the cell's bucket registered at exactly that cell,
// with a synchronised handle, whose object is alive, visible to `viewer`
// (viewer 0 sees everything) and accepted by `filter`; null when none.
CWVisualObject* FindObjectAtCell(TShortPoint cell, ObjectFilterFn filter, std::uintptr_t param,
                                 std::uint8_t viewer);
// The visibility test of every query: viewer 0 sees everything, else the
// object's SharesVisionWith answers.
bool IsSeenBy(CWVisualObject& object, std::uint8_t viewer);

// Chunk 'find': the tag, the entry count (u32), then bucket by bucket and
// along each chain from its head every entry as u16 x, u16 y, u16 handle.
int SaveObjectHash(CSaveWriter& writer);
// Reads the tag (consumed) and answers kLoadWrongTag, changing nothing, for
// another one. Otherwise reads every entry first; a short chunk or a count
// that the chunk cannot hold answers kLoadFailed with the table unchanged.
// Then the table is emptied and the entries are entered so that each
// bucket's chain is in the order it was saved in.
int LoadObjectHash(CSaveReader& reader);

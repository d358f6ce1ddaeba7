/*
 * Keeps one module-wide pool and one chained table that lead from a cell to the handles of the
 * objects on it. Inserting takes a block from the pool and links it into the table, and the table
 * gives its entries back to that pool, so the pool has to outlive the table. The bucket depends on
 * the cell alone, while a comparison also looks at the handle or, for a probe, at the live object.
 * Cell searches and saving walk the chains directly, and loading rebuilds them through the normal
 * insert.
 */
#include "game/objects/world/ObjectHash.h"

#include "engine/core/HashTable.h"
#include "game/objects/core/CorePools.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/LocalSight.h"
#include "game/objects/object/VisualObject.h"

#include <cstddef>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kFindChunkTag = MakeChunkTag("find");

// A failed InitObjectHash can leave the pool set and the table null, so the table pointer is what
// tells whether a hash exists.
struct TObjectHashModule {
    CNamedPool* pool = nullptr;
    CHashTable* table = nullptr;
};

TObjectHashModule g_hash;

// Can use the constant as the bucket count because InitObjectHash refuses a table of any other
// size.
std::uint32_t HashOfKey(const void* key, void*) {
    return ObjectHash_Hash(key, kObjectHashBuckets);
}

void FreeKey(void* item, void*) {
    ObjectHash_FreeKey(item);
}

// Takes an entry, a probe or a bare head alike: the head is the first member of both larger
// records and so shares their address.
const TObjectHashKeyHead& HeadOf(const void* key) {
    return *static_cast<const TObjectHashKeyHead*>(key);
}

} // namespace

bool InitObjectHash() {
    DestroyObjectHash();
    g_hash.pool = NewRecordPool<TObjectHashKey>(kObjectHashPoolName, kObjectHashPoolBlocks);
    if (!g_hash.pool)
        return false;
    g_hash.table = new (std::nothrow) CHashTable(kObjectHashBuckets, HashOfKey, ObjectHash_Compare, FreeKey,
                                                 offsetof(TObjectHashKey, next), 0);
    // FindObjectAtCell and SaveObjectHash index the buckets by kObjectHashBuckets, so a table with
    // another number of them cannot be used.
    if (g_hash.table && g_hash.table->GetBucketCount() != kObjectHashBuckets) {
        delete g_hash.table;
        g_hash.table = nullptr;
    }
    return g_hash.table != nullptr;
}

void DestroyObjectHash() {
    // The table goes first because its entries are freed through ObjectHash_FreeKey, which does
    // nothing once the pool pointer is null.
    delete g_hash.table;
    g_hash.table = nullptr;
    delete g_hash.pool;
    g_hash.pool = nullptr;
}

bool HasObjectHash() {
    return g_hash.table != nullptr;
}

CHashTable* GetObjectHashTable() {
    return g_hash.table;
}

std::uint32_t GetObjectHashCount() {
    return g_hash.table ? g_hash.table->GetCount() : 0;
}

void ObjectHash_Insert(std::uint16_t x, std::uint16_t y, TObjectHandle handle) {
    if (!g_hash.table || !g_hash.pool || handle == 0)
        return;
    void* block = g_hash.pool->Alloc(SIZE_MAX);
    if (!block)
        return;
    auto* key = new (block) TObjectHashKey();
    key->head.x = x;
    key->head.y = y;
    key->head.handle = handle;
    // A non-null answer means the key was not entered; its block goes back to the pool, as no
    // chain holds it.
    if (g_hash.table->Insert(key) != nullptr)
        ObjectHash_FreeKey(key);
}

void ObjectHash_Remove(std::uint16_t x, std::uint16_t y, TObjectHandle handle) {
    // Handle 0 must not get past this test: ObjectHash_Compare would take the bare head below for
    // a TObjectHashProbe and read masks that it does not have.
    if (!g_hash.table || handle == 0)
        return;
    TObjectHashKeyHead key;
    key.x = x;
    key.y = y;
    key.handle = handle;
    g_hash.table->Delete(&key);
}

bool ObjectHash_Holds(std::uint16_t x, std::uint16_t y, TObjectHandle handle) {
    if (!g_hash.table || handle == 0)
        return false;
    TObjectHashKeyHead key;
    key.x = x;
    key.y = y;
    key.handle = handle;
    return g_hash.table->Find(&key) != nullptr;
}

// With 2048 buckets the modulo keeps the low 11 of the 16 interleaved bits, which drops bits 0 to
// 2 of x and bits 0 and 1 of y. Cells (0, 0) and (7, 3) both give bucket 0, while (8, 0) gives 512
// and (0, 4) gives 1024. Coordinates 256 apart also collide, since only their low 8 bits are used.
std::uint32_t ObjectHash_Hash(const void* key, std::uint32_t bucketCount) {
    const TObjectHashKeyHead& head = HeadOf(key);
    const std::uint32_t x = head.x & 0xFFu;
    const std::uint32_t y = head.y & 0xFFu;
    std::uint32_t h = 0;
    for (int k = 0; k < 8; ++k) {
        h = (h << 1) | ((x >> k) & 1u);
        h = (h << 1) | ((y >> k) & 1u);
    }
    return bucketCount ? h % bucketCount : 0;
}

// Tests for a match only: the answer 1 says nothing about order.
int ObjectHash_Compare(const void* a, const void* b) {
    const TObjectHashKeyHead& first = HeadOf(a);
    const TObjectHashKeyHead& second = HeadOf(b);
    if (first.handle != 0 && second.handle != 0)
        return first.x == second.x && first.y == second.y && first.handle == second.handle ? 0 : 1;
    if (first.handle == 0 && second.handle == 0)
        return 1;
    // Only probes have handle 0: entries are never made for it.
    const auto& probe = *static_cast<const TObjectHashProbe*>(first.handle == 0 ? a : b);
    const TObjectHashKeyHead& entry = first.handle == 0 ? second : first;
    // An entry can outlast its object; such a handle finds nothing and cannot match a probe.
    const CWVisualObject* object = GetObjectByHandle(entry.handle);
    if (!object)
        return 1;
    TShortRect rect;
    object->GetTileRect(rect);
    // Cells are stored unsigned but compared signed, so a stored 0xFFFF counts as -1. The
    // rectangle includes its right and bottom edges.
    const auto px = static_cast<std::int16_t>(probe.head.x);
    const auto py = static_cast<std::int16_t>(probe.head.y);
    if (px < rect.left || px > rect.right || py < rect.top || py > rect.bottom)
        return 1;
    const std::uint32_t flags = object->GetFlags();
    // An anyMask of 0 matches nothing, while an allMask of 0 demands nothing. Flags 5 pass with
    // anyMask 4 and allMask 1, but fail with allMask 2.
    if (!(flags & probe.anyMask) || (flags & probe.allMask) != probe.allMask)
        return 1;
    return 0;
}

void ObjectHash_FreeKey(void* block) {
    if (block && g_hash.pool)
        g_hash.pool->Free(block);
}

bool IsHashQueryHandle(TObjectHandle handle) {
    return handle != 0 && handle <= kLastSyncedHandle;
}

// Local sight is tested before the viewer, so while those queries are on, an object out of local
// sight is hidden from viewer 0 too.
bool IsSeenBy(CWVisualObject& object, std::uint8_t viewer) {
    if (CLocalSightQueries::IsOn() && IsOutOfLocalSight(object))
        return false;
    return viewer == 0 || object.SharesVisionWith(viewer) != 0;
}

CWVisualObject* FindObjectAtCell(TShortPoint cell, ObjectFilterFn filter, std::uintptr_t param,
                                 std::uint8_t viewer) {
    if (!g_hash.table)
        return nullptr;
    TObjectHashKeyHead probe;
    probe.x = static_cast<std::uint16_t>(cell.x);
    probe.y = static_cast<std::uint16_t>(cell.y);
    int stop = 0;
    for (void* item = g_hash.table->GetBucket(ObjectHash_Hash(&probe, kObjectHashBuckets)); item;
         item = g_hash.table->GetNextItem(item)) {
        const TObjectHashKeyHead& entry = static_cast<const TObjectHashKey*>(item)->head;
        // Other cells share the bucket, so both coordinates are compared in full before the handle
        // is looked up.
        if (entry.x != probe.x || entry.y != probe.y || !IsHashQueryHandle(entry.handle))
            continue;
        CWVisualObject* object = GetObjectByHandle(entry.handle);
        if (!object || !IsSeenBy(*object, viewer))
            continue;
        // The filter runs last and therefore gets only live, visible objects; without one, the
        // first such object is the answer.
        if (!filter || filter(object, &stop, param))
            return object;
    }
    return nullptr;
}

// ---- Chunk 'find' ----

int SaveObjectHash(CSaveWriter& writer) {
    // Tag and count are written even without a table, the count then being 0. The loader reads
    // exactly as many entries as the count says, so it has to agree with the walk below.
    WriteSaveU32(writer, kFindChunkTag);
    WriteSaveU32(writer, GetObjectHashCount());
    if (!g_hash.table)
        return kSaveOk;
    for (std::uint32_t bucket = 0; bucket < kObjectHashBuckets; ++bucket) {
        for (void* item = g_hash.table->GetBucket(bucket); item; item = g_hash.table->GetNextItem(item)) {
            const TObjectHashKeyHead& entry = static_cast<const TObjectHashKey*>(item)->head;
            WriteSaveU16(writer, entry.x);
            WriteSaveU16(writer, entry.y);
            WriteSaveU16(writer, entry.handle);
        }
    }
    return kSaveOk;
}

int LoadObjectHash(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kFindChunkTag)
        return kLoadWrongTag;
    const std::uint32_t count = ReadSaveU32(reader);
    if (reader.Failed() || !g_hash.table)
        return kLoadFailed;
    // Read whole before the table changes; the vector grows only as far as
    // the chunk really holds entries.
    std::vector<TObjectHashKeyHead> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        TObjectHashKeyHead entry;
        entry.x = ReadSaveU16(reader);
        entry.y = ReadSaveU16(reader);
        entry.handle = ReadSaveU16(reader);
        if (reader.Failed())
            return kLoadFailed;
        entries.push_back(entry);
    }
    // Insertion puts an entry in front of its bucket: a saved chain A, B, C is entered as C, B, A
    // and so reads A, B, C again.
    g_hash.table->Clear();
    // Each chain was saved from its head: entering the entries last first
    // puts every chain back in its saved order.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        ObjectHash_Insert(it->x, it->y, it->handle);
    return kLoadOk;
}

/*
 * Maps 16-bit handles to live objects and carries the world's object list through a save. Both
 * allocators run the same circular search, AllocHandle, each with its own range, cursor and
 * message flag, all kept in one shared record. Saving walks the map blocks' chains and registers
 * each object for its own chunk, then writes the held create-data buffers. Loading restores the
 * objects, rebuilds the chain order, and only after the whole chunk has been read sets the cursors
 * and appends the held buffers.
 */
#include "game/objects/core/ObjectTable.h"

#include "engine/core/ItemList.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"

#include <array>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace {

const char kNoSyncedHandlesText[] = "Not enough free object handles!";
const char kNoLocalHandlesText[] = "Not enough free unsynced object handles!";
const std::uint32_t kWorldChunkTag = MakeChunkTag("wobj");
// More tries than either range has entries (64535 synchronised, 999 local), so a search that gives
// up has looked at every entry of its range.
constexpr std::uint32_t kHandleSearchLimit = 65535;
constexpr std::uint32_t kMaxHeldRecordLength = 0xFFFF;

// The table and the two cursors.
struct TObjectTableModule {
    std::array<CWVisualObject*, kObjectTableSize> objects{};
    TObjectHandle syncedCursor = kFirstSyncedHandle;
    TObjectHandle localCursor = kFirstLocalHandle;
    // A range that ran out has said so: it says it again only after it gave
    // out a handle since.
    bool syncedFull = false;
    bool localFull = false;
};

TObjectTableModule g_table;

bool IsSyncedHandle(std::uint32_t handle) {
    return handle >= kFirstSyncedHandle && handle <= kLastSyncedHandle;
}

bool IsLocalHandle(std::uint32_t handle) {
    return handle >= kFirstLocalHandle && handle <= kLastLocalHandle;
}

// Searches a range of handles from its cursor on for an empty entry. A range
// that runs out tells the player once, not once for every object refused.
TObjectHandle AllocHandle(CWVisualObject* object, TObjectHandle& cursor, TObjectHandle first,
                          TObjectHandle last, const char* failure, bool& full) {
    if (cursor < first || cursor > last)
        cursor = first;
    for (std::uint32_t tried = 0; tried < kHandleSearchLimit; ++tried) {
        // The entry under the cursor is tried first, not the one after it, so a handle given out
        // and freed again before the next search is given out again at once.
        if (!g_table.objects[cursor]) {
            g_table.objects[cursor] = object;
            full = false;
            return cursor;
        }
        // The end is tested before adding: a synchronised cursor at 64535 goes to 1, where a plain
        // increment would enter the local range.
        cursor = cursor == last ? first : static_cast<TObjectHandle>(cursor + 1);
    }
    if (!full)
        SystemMessageBox(failure, nullptr);
    full = true;
    return 0;
}

struct THeldBufferDeleter {
    void operator()(std::uint8_t* buffer) const { delete[] buffer; }
};
using THeldBuffer = std::unique_ptr<std::uint8_t, THeldBufferDeleter>;

} // namespace

CWVisualObject* GetObjectByHandle(TObjectHandle handle) {
    return g_table.objects[handle];
}

TObjectHandle GetHighestHandleInUse() {
    for (std::uint32_t handle = kObjectTableSize - 1; handle > 0; --handle)
        if (g_table.objects[handle])
            return static_cast<TObjectHandle>(handle);
    return 0;
}

TObjectHandle AllocObjectHandle(CWVisualObject* object) {
    return AllocHandle(object, g_table.syncedCursor, kFirstSyncedHandle, kLastSyncedHandle,
                       kNoSyncedHandlesText, g_table.syncedFull);
}

TObjectHandle AllocUnsyncedObjectHandle(CWVisualObject* object) {
    return AllocHandle(object, g_table.localCursor, kFirstLocalHandle, kLastLocalHandle, kNoLocalHandlesText,
                       g_table.localFull);
}

bool TakeObjectHandle(TObjectHandle handle, CWVisualObject* object) {
    if (handle == 0 || handle == kNoHandleRequested || g_table.objects[handle])
        return false;
    // The cursor stays where it is; later searches step over entries taken this way because they
    // are not empty.
    g_table.objects[handle] = object;
    return true;
}

void FreeObjectHandle(TObjectHandle handle) {
    g_table.objects[handle] = nullptr;
}

void ClearObjectTable() {
    // Entry 65535 is left out because nothing stores there: TakeObjectHandle refuses that handle
    // and both search ranges end below it.
    for (std::uint32_t handle = 0; handle < kObjectTableSize - 1; ++handle)
        g_table.objects[handle] = nullptr;
}

void ResetHandleCursors() {
    g_table.syncedCursor = kFirstSyncedHandle;
    g_table.localCursor = kFirstLocalHandle;
    g_table.syncedFull = false;
    g_table.localFull = false;
}

TObjectHandle GetSyncedHandleCursor() {
    return g_table.syncedCursor;
}

TObjectHandle GetLocalHandleCursor() {
    return g_table.localCursor;
}

void SetSyncedHandleCursor(TObjectHandle cursor) {
    // With 64535 as the highest handle in use, one above it is 64536, which belongs to the local
    // range, so the search starts again at 1.
    g_table.syncedCursor = IsSyncedHandle(cursor) ? cursor : kFirstSyncedHandle;
}

// ---- Chunk 'wobj' ----

int SaveWorldObjects(CSaveWriter& writer) {
    CItemList* held = GetHeldCreateRecords();
    std::uint32_t heldCount = 0;
    // All lengths are checked before the first write, since a failure found later would leave half
    // a chunk in the writer.
    for (CItemList::TNode* node = held ? held->GetHeadNode() : nullptr; node; node = node->next) {
        if (GetHeldRecordLength(node->item) > kMaxHeldRecordLength)
            return kSaveFailed;
        ++heldCount;
    }

    WriteSaveU32(writer, kWorldChunkTag);
    WriteSaveU16(writer, g_table.syncedCursor);
    WriteSaveU16(writer, g_table.localCursor);
    for (int i = 0; i < GetMapBlockCount(); ++i) {
        for (CWVisualObject* object = GetMapBlock(i)->head; object; object = object->blockNext) {
            // The address is registered as a CTimedObject, the type that LoadWorldObjects casts
            // back from.
            const CTimedObject* timed = object;
            WriteSaveU32(writer, writer.AddSaveChunk(timed, kSaveTypeGameObject));
        }
    }
    WriteSaveU32(writer, 0);

    WriteSaveU32(writer, heldCount);
    for (CItemList::TNode* node = held ? held->GetHeadNode() : nullptr; node; node = node->next) {
        const std::size_t length = GetHeldRecordLength(node->item);
        WriteSaveU16(writer, static_cast<std::uint16_t>(length));
        writer.WriteSaveField(node->item, length);
    }
    return kSaveOk;
}

int LoadWorldObjects(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kWorldChunkTag)
        return kLoadWrongTag;

    const TObjectHandle syncedCursor = ReadSaveU16(reader);
    const TObjectHandle localCursor = ReadSaveU16(reader);
    if (reader.Failed() || !IsSyncedHandle(syncedCursor) || !IsLocalHandle(localCursor))
        return kLoadFailed;

    // The objects of the blocks: each restores itself into the world.
    std::set<std::uint32_t> seen;
    std::vector<CWVisualObject*> listed;
    for (;;) {
        const std::uint32_t id = ReadSaveU32(reader);
        if (reader.Failed())
            return kLoadFailed;
        if (id == 0)
            break;
        if (!seen.insert(id).second)
            return kLoadFailed;
        // Without remapping the ids are read and checked for duplicates, but no object is made and
        // the relinking below has nothing to do.
        if (!reader.IsRemapping())
            continue;
        void* restored = LoadSavedObject(reader, id, kSaveTypeGameObject);
        if (!restored)
            return kLoadFailed;
        listed.push_back(static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored)));
    }
    // Each object joined its chain at the head, and objects that others refer
    // to joined before their turn: the chains are put back in their saved
    // order, which the queries that take the first object found depend on.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        // Going backwards with each link at the head gives back the saved order: for A, B, C the
        // chain grows as C, then B C, then A B C.
        CWVisualObject* object = *it;
        if (TMapBlock* block = object->mapBlock) {
            UnlinkObjectFromBlock(*object, false);
            LinkObjectToBlock(*object, *block, false);
        }
    }

    const std::uint32_t count = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    // The buffers wait here until the whole chunk has been read; an early return frees them
    // through the deleter.
    std::vector<THeldBuffer> records;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t length = ReadSaveU16(reader);
        if (reader.Failed() || length < kHeldRecordPadding + sizeof(tagObjCreateData))
            return kLoadFailed;
        THeldBuffer buffer(new (std::nothrow) std::uint8_t[length]);
        // The length and the record's own size field must agree, for example 558 and 300, because
        // a later save takes the length from the size field alone.
        if (!buffer || !reader.ReadSaveField(buffer.get(), length) ||
            GetHeldRecordLength(buffer.get()) != length)
            return kLoadFailed;
        records.push_back(std::move(buffer));
    }

    // Checked before the cursors change, because AppendHeldRecordBuffer without a list would drop
    // the buffers.
    if (!records.empty() && !GetHeldCreateRecords())
        return kLoadFailed;
    g_table.syncedCursor = syncedCursor;
    g_table.localCursor = localCursor;
    for (THeldBuffer& buffer : records)
        AppendHeldRecordBuffer(buffer.release());
    return kLoadOk;
}

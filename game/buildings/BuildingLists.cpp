/*
 * Keeps the deposits' list in a file-local record and passes the field registry to
 * SetFieldRegistry, so the two always change together here. InitBuildingLists starts from a freed
 * state. SaveBuildingLists stores two chunk ids behind a tag, and LoadBuildingLists reads them
 * back in the same order. Loading builds both objects in locals first and swaps them in only when
 * nothing can fail any more.
 */
#include "game/buildings/BuildingLists.h"

#include "game/buildings/BuildingClasses.h"
#include "game/buildings/Fields.h"

#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"

#include <new>

namespace {

constexpr std::uint32_t kBuildingListsTag = MakeChunkTag("bldg");

struct TBuildingLists {
    ObjList* deposits = nullptr;
};

TBuildingLists g_lists;

} // namespace

void InitBuildingLists() {
    FreeBuildingLists();
    RegisterFieldSaveTypes();
    g_lists.deposits = new (std::nothrow) ObjList();
    SetFieldRegistry(new (std::nothrow) CWFieldRegistry());
}

void FreeBuildingLists() {
    delete g_lists.deposits;
    // Cleared so that a second free deletes null, which does nothing, and GetDepositList answers
    // null from here on.
    g_lists.deposits = nullptr;
    SetFieldRegistry(nullptr);
}

ObjList* GetDepositList() {
    return g_lists.deposits;
}

int SaveBuildingLists(CSaveWriter& writer) {
    WriteSaveU32(writer, kBuildingListsTag);
    const CTimedObject* registry = GetFieldRegistry();
    WriteSaveU32(writer, registry ? writer.AddSaveChunk(registry, kSaveTypeFieldRegistry) : 0);
    WriteSaveU32(writer, g_lists.deposits ? writer.AddSaveChunk(g_lists.deposits, kSaveTypeObjList) : 0);
    return kSaveOk;
}

int LoadBuildingLists(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kBuildingListsTag)
        return kLoadWrongTag;
    const std::uint32_t registryId = ReadSaveU32(reader);
    const std::uint32_t listId = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    // Registered here too, before the first object is restored, so that loading does not rely on
    // InitBuildingLists having run.
    RegisterFieldSaveTypes();
    CWFieldRegistry* registry = nullptr;
    if (registryId != 0) {
        CTimedObject* object = nullptr;
        if (reader.GetSavedType(registryId) != kSaveTypeFieldRegistry ||
            !LoadTimedObjectRef(reader, registryId, &object))
            return kLoadFailed;
        registry = static_cast<CWFieldRegistry*>(object);
    }
    ObjList* list = nullptr;
    if (listId != 0) {
        list = static_cast<ObjList*>(LoadSavedObject(reader, listId, kSaveTypeObjList));
        if (!list) {
            // The registry is still held only by this function, so a failed list must release it
            // here or it would leak.
            delete registry;
            return kLoadFailed;
        }
    }
    // A save without the lists (one made outside a game) loads without
    // them, so that the loaded game saves the same bytes.
    delete g_lists.deposits;
    g_lists.deposits = list;
    SetFieldRegistry(registry);
    // The world's objects came before (chunk 'wobj'): the fog fakes find
    // their buildings again.
    RelinkFogFakes();
    return kLoadOk;
}

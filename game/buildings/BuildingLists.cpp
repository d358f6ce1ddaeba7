#include "game/buildings/BuildingLists.h"

#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"

#include <new>

namespace {

constexpr std::uint32_t kBuildingListsTag = MakeChunkTag("bldg");
constexpr std::uint16_t kSaveTypeFieldRegistry = 12;

struct TBuildingLists {
    ObjList* deposits = nullptr;
};

TBuildingLists g_lists;

} // namespace

void InitBuildingLists() {
    FreeBuildingLists();
    g_lists.deposits = new (std::nothrow) ObjList();
}

void FreeBuildingLists() {
    delete g_lists.deposits;
    g_lists.deposits = nullptr;
}

ObjList* GetDepositList() {
    return g_lists.deposits;
}

int SaveBuildingLists(CSaveWriter& writer) {
    WriteSaveU32(writer, kBuildingListsTag);
    WriteSaveU32(writer, 0);
    WriteSaveU32(writer, writer.AddSaveChunk(g_lists.deposits, kSaveTypeObjList));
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
    // No class restores a field registry: a save that names one is refused
    // rather than losing it.
    if (registryId != 0 && !LoadSavedObject(reader, registryId, kSaveTypeFieldRegistry))
        return kLoadFailed;
    ObjList* list = nullptr;
    if (listId != 0) {
        list = static_cast<ObjList*>(LoadSavedObject(reader, listId, kSaveTypeObjList));
        if (!list)
            return kLoadFailed;
    }
    // A save without the list (one made outside a game) loads without it,
    // so that the loaded game saves the same bytes.
    FreeBuildingLists();
    g_lists.deposits = list;
    return kLoadOk;
}

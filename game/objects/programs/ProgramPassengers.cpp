// The passenger lists of "Transport" programs. A program keeps its list as a
// 32-bit id into this table (the block has no room for an address); ids are
// table slots + 1, the lowest free slot first, so the same game hands out the
// same ids on every machine.
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"

#include <vector>

namespace {

struct TPassengerTable {
    std::vector<ObjList*> lists; // slot = id - 1; null when free
    std::uint32_t used = 0;
};

TPassengerTable g_passengers;

} // namespace

std::uint32_t AddPassengerList(ObjList* list) {
    if (!list)
        return 0;
    std::vector<ObjList*>& lists = g_passengers.lists;
    std::size_t slot = 0;
    while (slot < lists.size() && lists[slot])
        ++slot;
    if (slot == lists.size())
        lists.push_back(nullptr);
    lists[slot] = list;
    ++g_passengers.used;
    return static_cast<std::uint32_t>(slot + 1);
}

ObjList* GetPassengerList(std::uint32_t id) {
    if (id == 0 || id > g_passengers.lists.size())
        return nullptr;
    return g_passengers.lists[id - 1];
}

ObjList* GetProgramPassengers(const TProgram* program) {
    return HasPassengerField(program) ? GetPassengerList(program->Passengers()) : nullptr;
}

ObjList* MakeProgramPassengers(TProgram* program) {
    if (!HasPassengerField(program))
        return nullptr;
    if (ObjList* list = GetProgramPassengers(program))
        return list;
    auto* list = new ObjList();
    program->SetPassengers(AddPassengerList(list));
    return list;
}

void DeletePassengerList(std::uint32_t id) {
    ObjList* list = GetPassengerList(id);
    if (!list)
        return;
    g_passengers.lists[id - 1] = nullptr;
    --g_passengers.used;
    delete list;
}

void DonePassengerLists() {
    for (ObjList*& list : g_passengers.lists) {
        delete list;
        list = nullptr;
    }
    g_passengers.lists.clear();
    g_passengers.used = 0;
}

std::uint32_t GetPassengerListCount() {
    return g_passengers.used;
}

void ClonePassengerList(const TProgram* program, TProgram* copy) {
    const ObjList* from = GetProgramPassengers(program);
    if (!from)
        return;
    auto* list = new ObjList();
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* object = from->First(node); object; object = from->Next(node))
        list->AddUnique(object);
    copy->SetPassengers(AddPassengerList(list));
}

void ReleaseTransportProgram(TProgram* program) {
    if (!HasPassengerField(program))
        return;
    const std::uint32_t id = program->Passengers();
    ObjList* list = GetPassengerList(id);
    if (!list)
        return;
    if (GetViewServices().GetCurrentObjectList()) {
        // Passengers still on their way to the ship (before the boarding
        // step) or already leaving it go back to what they did before. They
        // are noted first: a new program may change the list.
        std::vector<TObjectHandle> sendBack;
        ObjList::TNode* node = nullptr;
        for (CWVisualObject* object = list->First(node); object; object = list->Next(node)) {
            const TProgram* own = object->program;
            if (!own || own->Kind() != kProgUseTransport)
                continue;
            const std::uint16_t step = own->Current();
            if ((step < 5 || step >= 8) && object->GetHandle() != 0)
                sendBack.push_back(object->GetHandle());
        }
        for (TObjectHandle handle : sendBack)
            if (CWVisualObject* object = GetObjectByHandle(handle))
                object->SetProgram(object->GetDefaultProgram(), kProgramPriorityDefault);
    }
    program->SetPassengers(0);
    DeletePassengerList(id);
}

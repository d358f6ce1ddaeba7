#include "game/objects/world/ObjectFilters.h"

#include "game/objects/core/BuildingServices.h"
#include "game/objects/object/VisualObject.h"

int FilterResItem(CWVisualObject* object, int*, std::uintptr_t param) {
    if (!object || object->GetClassId() != kClassResItem)
        return 0;
    return param == kAnyResource ||
           GetBuildingServices().GetResourceItemKind(*object) == static_cast<std::uint8_t>(param & 0xFF);
}

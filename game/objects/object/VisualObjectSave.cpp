// The root game object's save record.
#include "game/objects/object/VisualObject.h"

std::uint32_t CWVisualObject::Load(CSaveReader& reader) {
    return CTimedObject::Load(reader);
}

std::uint32_t CWVisualObject::Save(CSaveWriter& writer) const {
    return CTimedObject::Save(writer);
}

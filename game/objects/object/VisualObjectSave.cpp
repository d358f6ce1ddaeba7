// The root game object's save record, debug text and synchronisation
// checksum. Until the object's own record joins them, Load and Save move the
// timed-object part (kind, handle, flags), the debug text is empty and the
// checksum 0.
#include "game/objects/object/VisualObject.h"

std::uint32_t CWVisualObject::Load(CSaveReader& reader) {
    return CTimedObject::Load(reader);
}

std::uint32_t CWVisualObject::Save(CSaveWriter& writer) const {
    return CTimedObject::Save(writer);
}

void CWVisualObject::DumpDebugInfo() {}

std::uint32_t CWVisualObject::GetSyncChecksum() {
    return 0;
}

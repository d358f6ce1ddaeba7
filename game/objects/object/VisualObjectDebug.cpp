// The root game object's debug text for the desynchronisation log and its
// synchronisation checksum.
#include "game/objects/object/VisualObject.h"

void CWVisualObject::DumpDebugInfo() {}

std::uint32_t CWVisualObject::GetSyncChecksum() {
    return 0;
}

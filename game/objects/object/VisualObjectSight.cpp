// The root game object's sight: what it reveals and counts in the sight map,
// and whether it is fogged for the local player. These operations take their
// behaviour with the sight and fog of war; until then they change nothing
// and answer no.
#include "game/objects/object/VisualObject.h"

void CWVisualObject::Occupy() {}

void CWVisualObject::Vacate() {}

bool CWVisualObject::IsFogged() {
    return false;
}

void CWVisualObject::SetSightActive(bool) {}

void CWVisualObject::SetFogged(bool) {}

void CWVisualObject::SetSightRadius(std::uint8_t) {}

std::uint32_t CWVisualObject::SharesVisionWith(std::uint8_t) {
    return 0;
}

void CWVisualObject::SetVisibleToAll(bool) {}

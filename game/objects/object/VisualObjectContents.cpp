// The root game object's contained objects, damage, healing, death, capture
// and change of kingdom. These operations take their behaviour with those
// rules; until then nothing is taken in or put out, no damage is taken and no
// kingdom changes.
#include "game/objects/object/VisualObject.h"

std::uint32_t CWVisualObject::TakeInside(CWVisualObject*) {
    return 0;
}

std::uint32_t CWVisualObject::PutOutside(CWVisualObject*, std::int16_t, std::int16_t, std::int16_t) {
    return 0;
}

void CWVisualObject::DestroyContained(CWVisualObject*) {}

std::uint32_t CWVisualObject::TakeDamage(std::uint16_t, std::uint16_t, TObjectHandle) {
    return 0;
}

std::uint32_t CWVisualObject::Heal(std::uint16_t) {
    return 0;
}

void CWVisualObject::DestroySelf(TObjectHandle) {}

void CWVisualObject::OnVictimKilled(TObjectHandle) {}

void CWVisualObject::SetMaxHealth(std::uint16_t) {}

void CWVisualObject::JoinKingdomOf(CWVisualObject*) {}

std::uint32_t CWVisualObject::ReduceCapturePoints(std::int16_t, CWVisualObject*) {
    return 0;
}

std::uint32_t CWVisualObject::ChangeKingdom(std::uint8_t) {
    return 0;
}

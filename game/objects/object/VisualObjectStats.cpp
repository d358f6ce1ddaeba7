// The root game object's combat values, experience, attack tests, spell
// effects, definition changes, state notifications and link chain. These
// operations take their behaviour with the object stats; until then they
// change nothing and answer 0.
#include "game/objects/object/VisualObject.h"

void CWVisualObject::CancelDelayedMessage() {}

void CWVisualObject::ChangeObjectDef(TObjectDef*) {}

void CWVisualObject::OnStateChanged(std::uint32_t) {}

bool CWVisualObject::IsSelectable() {
    return false;
}

void CWVisualObject::LinkTo(TObjectHandle, std::uint32_t) {}

void CWVisualObject::Unlink(std::uint32_t) {}

void CWVisualObject::ForwardToLinked(std::uintptr_t, std::uint32_t) {}

void CWVisualObject::StartSpellEffect(std::uint8_t, std::uint32_t, std::uint32_t) {}

void CWVisualObject::EndSpellEffect(std::uint8_t, std::uint32_t, std::uint32_t) {}

void CWVisualObject::EndAllSpellEffects() {}

std::uint32_t CWVisualObject::GetAttack() {
    return 0;
}

std::uint32_t CWVisualObject::GetDefence() {
    return 0;
}

void CWVisualObject::SetAttack(std::int32_t) {}

void CWVisualObject::SetDefence(std::int32_t) {}

void CWVisualObject::AddExperience(std::uint32_t, std::uint32_t) {}

void CWVisualObject::SetLevel(std::uint16_t) {}

bool CWVisualObject::CanAttack(CWVisualObject*, std::uint32_t) {
    return false;
}

bool CWVisualObject::IsRectInRange(const TShortRect&, std::uint32_t) {
    return false;
}

bool CWVisualObject::IsTargetInRange(CWVisualObject*) {
    return false;
}

// The root game object's events, names, ambient sound, manna, placement
// test, snapshots and relations to the kingdoms. These operations take their
// behaviour with those rules; until then they change nothing and answer no.
#include "game/objects/object/VisualObject.h"

std::uintptr_t CWVisualObject::OnEvent(std::uint32_t, std::uintptr_t, std::uintptr_t) {
    return 0;
}

tagObjCreateData* CWVisualObject::MakeCreateData() {
    return nullptr;
}

const char* CWVisualObject::GetOwnerName() {
    return nullptr;
}

const char* CWVisualObject::GetDisplayName() {
    return nullptr;
}

void CWVisualObject::SetOwnerName(const char*) {}

void CWVisualObject::SetDisplayName(const char*) {}

void CWVisualObject::SetAmbientSound(const char*) {}

void CWVisualObject::MakeNamed() {}

void CWVisualObject::PlayObjectSound(const tagSoundDef*, const char*, std::uint32_t, TObjectHandle,
                                     std::uint32_t, std::uint32_t) {}

void CWVisualObject::StartAmbientSound() {}

void CWVisualObject::SetManna(std::uint16_t) {}

std::uint32_t CWVisualObject::CanRegenerateManna() {
    return 0;
}

void CWVisualObject::SetMaxManna(std::uint16_t) {}

std::uint32_t CWVisualObject::CanPlaceAt(std::int16_t, std::int16_t, std::uint32_t) {
    return 0;
}

void CWVisualObject::TakeSnapshot(TObjectSnapshot*) {}

void CWVisualObject::ApplySnapshot(TObjectSnapshot*) {}

std::uint32_t CWVisualObject::IsAlliedWith(std::uint8_t) {
    return 0;
}

void CWVisualObject::SetAllianceOverride(std::uint8_t, std::uint8_t) {}

std::uint32_t CWVisualObject::IsFriendOf(std::uint8_t) {
    return 0;
}

void CWVisualObject::SetFriendOverride(std::uint8_t, std::uint8_t) {}

/*
 * Gives timed objects their neutral base behaviour: handlers that do nothing and answer 0, flag
 * bit operations, and a save record of kind, handle and flags. Derived classes override what they
 * need. Destruction cuts the object's ties to the thread manager and the tick sources, both of
 * which refer to it by pointer.
 */
#include "game/objects/core/TimedObject.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"

CTimedObject::CTimedObject() = default;

CTimedObject::~CTimedObject() {
    // The manager may not exist at this point, in which case there are no messages to release.
    if (CThreadManager* manager = GetThreadManager())
        manager->ReleaseObjectThreads(this);
    // CTickSource maintains this count, so an object without subscriptions skips the search
    // through the sources.
    if (m_subscriptionCount != 0)
        UnsubscribeFromTickSources(this);
}

std::uint32_t CTimedObject::Init(tagObjCreateData*) {
    return 0;
}

void CTimedObject::Done() {}

std::uint32_t CTimedObject::OnMessage(TCmdThread*) {
    return 0;
}

std::uintptr_t CTimedObject::OnEvent(std::uint32_t, std::uintptr_t, std::uintptr_t) {
    return 0;
}

std::uintptr_t CTimedObject::Query(std::uint32_t, std::uintptr_t) {
    return 0;
}

void CTimedObject::SetQueryValue(std::uint32_t, std::uintptr_t) {}

void CTimedObject::SetFlags(std::uint32_t mask) {
    m_flags |= mask;
}

void CTimedObject::ClearFlags(std::uint32_t mask) {
    m_flags &= ~mask;
}

std::uint32_t CTimedObject::Load(CSaveReader& reader) {
    const std::uint16_t kind = ReadSaveU16(reader);
    const std::uint16_t handle = ReadSaveU16(reader);
    const std::uint32_t flags = ReadSaveU32(reader);
    // The members are assigned only after all three reads succeed, so a short chunk leaves the
    // object as it was.
    if (reader.Failed())
        return 1;
    m_kind = kind;
    m_handle = handle;
    // Only bit 0 is dropped: saved flags 0x11 come back as 0x10.
    m_flags = flags & ~kTimedFlagClearedOnLoad;
    return 0;
}

std::uint32_t CTimedObject::Save(CSaveWriter& writer) const {
    WriteSaveU16(writer, m_kind);
    WriteSaveU16(writer, m_handle);
    WriteSaveU32(writer, m_flags);
    return 0;
}

TTimedObjectReport CTimedObject::GetThreadReport() const {
    TTimedObjectReport report;
    return report;
}

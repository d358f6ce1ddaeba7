/*
 * Fills the create record of a timed sight object and runs its life: Init takes the lifetime and
 * radius from the record and posts one delayed message to the object itself, and OnMessage
 * destroys the object when it arrives.
 */
#include "game/objects/programs/FogRevealer.h"

#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ThreadManager.h"

#include <cstddef>

namespace {

constexpr std::int16_t kFogRevealerDepth = 200;
// Where the lifetime (at 56) and the sight radius (at 60) end.
constexpr std::size_t kLifetimeEnd = sizeof(tagObjCreateData) + 4;
// The base record is 56 bytes, so a size of 60 gives a lifetime only and 61 gives the radius too.
constexpr std::size_t kRadiusEnd = kLifetimeEnd + 1;

} // namespace

void MakeFogRevealerCreateData(tagFogRevealerCreateData& record, std::int16_t x, std::int16_t y,
                               std::uint8_t kingdom, std::uint32_t lifetime, std::uint8_t sightRadius,
                               std::uint8_t afterRadius) {
    CreateObjData(static_cast<tagObjCreateData&>(record), x, y, kKindFogRevealer, 0, kingdom, 0);
    // The length must count the derived fields: 62 passes both size checks in Init, while 56 would
    // mean the default lifetime of 4000 and an unread radius.
    record.size = WORD(sizeof record);
    record.lifetime = lifetime;
    record.sightRadius = sightRadius;
    record.afterRadius = afterRadius;
}

CWFogRevealer::CWFogRevealer() {
    depth = kFogRevealerDepth;
    SetFlags(kObjHasSight);
}

std::uint32_t CWFogRevealer::Init(tagObjCreateData* createData) {
    if (CWVisualObject::Init(createData) != 0)
        return 1;
    // The fields beyond the base record are read only where the record says
    // that it holds them.
    const auto* record = static_cast<const tagFogRevealerCreateData*>(createData);
    std::uint32_t lifetime = createData->size >= kLifetimeEnd ? record->lifetime : 0;
    if (lifetime == 0)
        lifetime = kFogRevealerDefaultLifetime;
    const std::uint8_t radius = createData->size >= kRadiusEnd ? record->sightRadius : 0;
    if (radius >= 1 && radius <= kFogRevealerMaxRadius)
        SetSightRadius(radius);
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, lifetime, kMsgFogRevealerEnd, 0, 0);
    return 0;
}

std::uint32_t CWFogRevealer::OnMessage(TCmdThread* thread) {
    if (thread && thread->MessageID == kMsgFogRevealerEnd) {
        // The object may be gone after this call, so the handler returns without touching it or
        // reaching the root.
        DestroyObject(this);
        return 0;
    }
    return CWVisualObject::OnMessage(thread);
}

// The arrow and the flame bolt, which strike what stood at their target's
// cell, and the drop of the fire rain, which burns what lies around it.
#include "game/units/Missiles.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/ObjectFilters.h"

#include <vector>

namespace {

// Units and buildings.
constexpr std::uintptr_t kStruckFlags = 0x30;
constexpr std::uint16_t kDamageArrow = 1;
constexpr std::uint16_t kDamageMagic = 3;
constexpr std::uint16_t kFireRainDamage = 40;
constexpr std::int16_t kFireRainRadius = 2;
constexpr std::int32_t kMeteorChance = 30;
constexpr std::int32_t kKeepMode = 255;

bool IsAlive(const CWVisualObject* object) {
    return object && !(object->GetFlags() & kObjDying);
}

// What an arrow or a flame bolt strikes at its target's cell: a unit or a
// building, never the bridge under it. Nobody aims at a bridge (no order
// takes one as its target), so a shot at a soldier on a bridge, or one
// whose soldier has stepped off or died, would otherwise wear the bridge
// away under the fight until the crossing fell into the river.
int FilterStruckByShot(CWVisualObject* object, int* stop, std::uintptr_t param) {
    return FilterFlagsAny(object, stop, param) && object->GetClassId() != kClassBridge;
}

// Shows one of 24 direction pictures, along the image's longer axis.
void ShowDirection(CWVisualObject& object, std::int32_t frame) {
    const tagDrawDef* def = object.GetCurrentDrawDef();
    if (def && def->rows > def->cols)
        object.SetFrame(0, frame);
    else
        object.SetFrame(frame, 0);
}

} // namespace

std::vector<TObjectHandle> TakeListHandles(ObjList* list) {
    std::vector<TObjectHandle> handles;
    if (!list)
        return handles;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = list->First(it); object; object = list->Next(it))
        handles.push_back(object->GetHandle());
    delete list;
    return handles;
}

// ---- CWArrow ----

CWArrow::CWArrow() {
    depth = kMissileDepth;
}

std::uint32_t CWArrow::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kArrowDataSize)
        return 1;
    if (CWMissile::Init(createData) != 0)
        return 1;
    const auto* record = static_cast<const tagArrowCreateData*>(createData);
    SetImage(record->image, kKeepMode, 0, 0);
    ShowDirection(*this, GetMissileDirectionFrame(targetX - sourceX, targetY - sourceY));
    launcher = record->launcher;
    LockTarget();
    return 0;
}

void CWArrow::LockTarget() {
    if (CWVisualObject* shooter = GetObjectByHandle(launcher))
        attack = static_cast<std::uint16_t>(shooter->GetAttack());
    const CWVisualObject* target = FindObjectAtCell(TargetCell(), FilterStruckByShot, kStruckFlags, 0);
    lockedTarget = target ? target->GetHandle() : 0;
}

CWVisualObject* CWArrow::FindStruck(bool& destroyed) {
    destroyed = false;
    if (missed) {
        DestroyObject(this);
        destroyed = true;
        return nullptr;
    }
    CWVisualObject* struck = lockedTarget != 0 ? GetObjectByHandle(lockedTarget) : nullptr;
    if (!IsAlive(struck))
        struck = FindObjectAtCell(TargetCell(), FilterStruckByShot, kStruckFlags, 0);
    if (!struck) {
        // Nothing there: fly on past the target, then end without effect.
        missed = 1;
        flightDuration += kMissileOvershoot;
    }
    return struck;
}

std::uint32_t CWArrow::OnArrive() {
    bool destroyed = false;
    CWVisualObject* struck = FindStruck(destroyed);
    if (destroyed)
        return 0;
    if (!struck)
        return period;
    struck->TakeDamage(kDamageArrow, attack, launcher);
    DestroyObject(this);
    return 0;
}

std::uint32_t CWArrow::Save(CSaveWriter& writer) const {
    if (CWMissile::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, launcher);
    WriteSaveU16(writer, lockedTarget);
    WriteSaveU32(writer, missed);
    return 0;
}

std::uint32_t CWArrow::Load(CSaveReader& reader) {
    if (CWMissile::Load(reader) != 0)
        return 1;
    const TObjectHandle savedLauncher = ReadSaveU16(reader);
    const TObjectHandle savedTarget = ReadSaveU16(reader);
    const std::uint32_t savedMissed = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    launcher = savedLauncher;
    lockedTarget = savedTarget;
    missed = savedMissed;
    return 0;
}

// ---- CWFlameBolt ----

std::uint32_t CWFlameBolt::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kFlameBoltDataSize)
        return 1;
    if (CWMissile::Init(createData) != 0)
        return 1;
    const auto* record = static_cast<const tagFlameBoltCreateData*>(createData);
    SetImage(record->image, record->drawMode, static_cast<std::int32_t>(record->drawLevel), 0);
    launcher = record->launcher;
    LockTarget();
    // A picture without a frame rate does not animate (no division by 0).
    animationPeriod = ImageAnimationPeriod();
    StartImageAnimation();
    return 0;
}

std::uint32_t CWFlameBolt::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgMissileAnimation)
        return CWMissile::OnMessage(thread);
    // Plays once and stays on its last frame.
    if (drawState) {
        const tagDrawDef* def = drawState->GetDrawDef();
        const bool columns = !(def && def->rows > def->cols);
        const std::int32_t frames = def ? (columns ? def->cols : def->rows) : 1;
        const std::int32_t frame = columns ? drawState->GetFrameColumn() : drawState->GetFrameRow();
        if (frame < frames - 1)
            StepFrame(columns ? 1 : 0, columns ? 0 : 1);
    }
    return animationPeriod;
}

std::uint32_t CWFlameBolt::OnArrive() {
    bool destroyed = false;
    CWVisualObject* struck = FindStruck(destroyed);
    if (destroyed)
        return 0;
    if (!struck)
        return period;
    struck->TakeDamage(kDamageMagic, attack, launcher);
    if (!(m_flags & kObjHidden))
        MakeAnimation(FindDrawDef("flame_bolt_expl"), pixelX, pixelY, kMissileDepth, 1, 0, 1, 1, 0, 0);
    DestroyObject(this);
    return 0;
}

std::uint32_t CWFlameBolt::Save(CSaveWriter& writer) const {
    if (CWArrow::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, animationPeriod);
    return 0;
}

std::uint32_t CWFlameBolt::Load(CSaveReader& reader) {
    if (CWArrow::Load(reader) != 0)
        return 1;
    const std::uint32_t savedPeriod = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    animationPeriod = savedPeriod;
    return 0;
}

// ---- CWFireRain ----

CWFireRain::CWFireRain() {
    depth = kMissileDepth;
}

std::uint32_t CWFireRain::Init(tagObjCreateData* createData) {
    if (CWMissile::Init(createData) != 0)
        return 1;
    // Only this machine hears it: the draw comes from the local sequence.
    if (GetLocalRandom(0, 100) < kMeteorChance)
        PlaySound("effects\\meteor.wav", 15);
    return 0;
}

std::uint32_t CWFireRain::OnMessage(TCmdThread* thread) {
    if (thread && thread->MessageID == kMsgMissileStep &&
        static_cast<std::uint64_t>(thread->Time) < static_cast<std::uint64_t>(GetArrivalTime()))
        StepFrame(1, 0);
    return CWMissile::OnMessage(thread);
}

std::uint32_t CWFireRain::OnArrive() {
    if (TargetOnMap()) {
        if (!(m_flags & kObjUnseen)) {
            if (TargetOnWater()) {
                ShowImpact("expl_small_water");
                PlaySound("effects\\water blop.wav", 17);
            } else {
                ShowImpact("expl_small_hole");
                PlaySound("effects\\small explosion.wav", 15);
            }
        }
        const TShortPoint cell = TargetCell();
        for (TObjectHandle handle : TakeListHandles(
                 CollectObjectsInRadius(cell.x, cell.y, kFireRainRadius, FilterFlagsAny, kStruckFlags, 0)))
            if (CWVisualObject* object = GetObjectByHandle(handle))
                object->TakeDamage(kDamageMagic, kFireRainDamage, 0);
    }
    return CWMissile::OnArrive();
}

std::uint32_t CWFireRain::Save(CSaveWriter& writer) const {
    if (CWMissile::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, frameTime);
    return 0;
}

std::uint32_t CWFireRain::Load(CSaveReader& reader) {
    if (CWMissile::Load(reader) != 0)
        return 1;
    const std::uint32_t savedTime = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    frameTime = savedTime;
    return 0;
}

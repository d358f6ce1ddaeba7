// The flame ball, which burns what it passes, and the freeze bolt, which
// falls onto its target and freezes everything around it. Both animate their
// picture and leave a trail.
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
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/ObjectFilters.h"

namespace {

// The damage kind passed with every TakeDamage call of both missiles.
constexpr std::uint16_t kDamageMagic = 3;
// The base value of all flame ball damage: 120 for a single strike in the first cells, then 60 to
// an object covering the ball's cell and 30 to one beside it.
constexpr std::uint16_t kFlameBallDamage = 60;
// The flame ball strikes one object in each of the first cells it enters,
// then burns everything within a cell.
constexpr std::uint8_t kFlameBallSingleCells = 3;
// Tested against the launcher's kingdom, and only for the single strikes; the later area burn does
// not look at it.
constexpr std::uint32_t kAllyBit = 0x40;
// In cells, measured from the target's cell.
constexpr std::int16_t kFreezeRadius = 3;
constexpr std::uint8_t kFreezeEffect = 6;
constexpr std::uint32_t kFreezeDuration = 20000;
constexpr std::uint16_t kFreezeMaxDamage = 40;
// The filter parameter of the freeze query. It is narrower than the 0x30 of
// FilterStruckNotLauncher, which also takes objects carrying only 0x20.
constexpr std::uintptr_t kUnitFlags = 0x10;
constexpr std::uint8_t kTrailDrawMode = 3;
constexpr std::uint8_t kTrailLevel = 100;

// Units and buildings other than the launcher. The parameter is the
// launcher's handle.
int FilterStruckNotLauncher(CWVisualObject* object, int* stop, std::uintptr_t param) {
    // Either bit of 0x30 is enough. The query hands the launcher's handle through its untyped
    // parameter, so it is cast back to handle width before comparing.
    return FilterFlagsAny(object, stop, 0x30) && object->GetHandle() != static_cast<TObjectHandle>(param);
}

// Leaves a trail animation; the new animation, null when none was made.
CWAnimation* MakeTrail(tagDrawDef* trail, std::int16_t x, std::int16_t y) {
    if (!trail)
        return nullptr;
    // The frame count is known once the picture has been loaded; load it
    // now, so the first trail of a game runs like every later one (a game
    // loaded from a save must see the same rate as the game that saved).
    if (trail->frameCount < 0)
        UseDrawDef(trail);
    tagAnimCreateData record;
    const std::int32_t frames = trail->frameCount;
    // The rate is the frame count itself when it fits: 12 frames give 12. A count that is zero,
    // still negative after loading, or 32767 and above gives 0.
    const auto rate = static_cast<std::int16_t>(frames > 0 && frames < 0x7FFF ? frames : 0);
    CreateObjData(record, x, y, trail->name, rate, 1, kMissileDepth, 0xFFFF, 0, 1, 1, kTrailDrawMode,
                  kTrailLevel);
    // The cast also turns a failed creation into null, so callers need only one test.
    return dynamic_cast<CWAnimation*>(CreateObject(kKindAnimation, &record, 0));
}

// One frame on, wrapping, along the picture's longer axis.
void StepPicture(CWVisualObject& object) {
    // A strip of 1 column and 8 rows steps by row. A square picture, or an object without a
    // definition, steps by column.
    const tagDrawDef* def = object.GetCurrentDrawDef();
    if (def && def->rows > def->cols)
        object.StepFrame(0, 1);
    else
        object.StepFrame(1, 0);
}

} // namespace

// ---- CWFlameBall ----

CWFlameBall::CWFlameBall() {
    depth = kMissileDepth;
}

// The size word is checked before anything else, because the cast below reads fields beyond the
// common missile record. A refused record or a failed base Init answers 1 before any flame ball
// field is set.
std::uint32_t CWFlameBall::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kFlameBallDataSize)
        return 1;
    if (CWMissile::Init(createData) != 0)
        return 1;
    const auto* record = static_cast<const tagFlameBallCreateData*>(createData);
    SetImage(record->image, record->drawMode, static_cast<std::int32_t>(record->drawLevel), 0);
    // Fixed, whatever the caster's own attack is; the freeze bolt takes its caster's value
    // instead.
    attack = kFlameBallDamage;
    launcher = record->launcher;
    trail = record->trail;
    trailInterval = record->trailInterval;
    // The kingdom is copied at launch so the ally test still works if the caster dies in flight.
    // When the caster is already gone it stays 0, and then nobody is spared.
    if (const CWVisualObject* caster = GetObjectByHandle(launcher))
        launcherKingdom = caster->kingdom;
    // No cell entered yet: the first step counts the cell it stands on.
    lastTileX = -1;
    lastTileY = -1;
    // Taken from the picture, so SetImage must have run first. A picture without a rate gives 0,
    // and StartImageAnimation then posts nothing.
    animationPeriod = ImageAnimationPeriod();
    StartImageAnimation();
    return 0;
}

// Picture steps answer with the picture's own period, so they keep a pace separate from the flight
// steps, which go to the base class.
std::uint32_t CWFlameBall::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgMissileAnimation)
        return CWMissile::OnMessage(thread);
    StepPicture(*this);
    return animationPeriod;
}

// Damage is tied to entering a cell, not to time: a slow ball that spends several steps in one
// cell strikes there once. Only the cell where a step ends is looked at.
void CWFlameBall::OnFlightStep(std::uint32_t time) {
    if (tileX != lastTileX || tileY != lastTileY) {
        lastTileX = tileX;
        lastTileY = tileY;
        // The count stops at its top rather than wrapping back to the first
        // cells.
        if (cellsEntered < 255)
            ++cellsEntered;
        const TShortPoint cell{tileX, tileY};
        // The count was raised just above, so cells 1 to 3, the launch cell included, take this
        // branch and the fourth starts the area burn. An empty cell uses up a count as well.
        if (cellsEntered <= kFlameBallSingleCells) {
            CWVisualObject* object = FindObjectAtCell(cell, FilterStruckNotLauncher, launcher, 0);
            // Kingdom 0 skips the diplomacy test, so the object is struck. Otherwise one whose
            // kingdom has the ally bit set is passed over, and nothing else in that cell is tried.
            if (object &&
                !(launcherKingdom != 0 && TestDiplomacy(launcherKingdom, object->kingdom, kAllyBit)))
                object->TakeDamage(kDamageMagic, static_cast<std::uint16_t>(2 * attack), launcher);
        } else {
            // Allies are burnt here too; only the launcher is left out. An object near the path
            // can be hit again from each new cell, since nothing records who was struck.
            for (TObjectHandle handle : TakeListHandles(
                     CollectObjectsInRadius(cell.x, cell.y, 1, FilterStruckNotLauncher, launcher, 0))) {
                CWVisualObject* object = GetObjectByHandle(handle);
                if (!object)
                    continue;
                TShortRect rect;
                object->GetTileRect(rect);
                // The whole footprint counts, so a building several cells wide takes full damage
                // when the ball is over any of its cells, not just its origin.
                const bool inside = PointInRect(cell.x, cell.y, rect) != 0;
                object->TakeDamage(kDamageMagic, inside ? attack : static_cast<std::uint16_t>(attack / 2),
                                   launcher);
            }
        }
    }
    // The unsigned difference stays right when the clock wraps. The test is strict: with an
    // interval of 100 and a last puff at 1000, a step at 1100 leaves none and one at 1140 does.
    if (trail && time - lastTrailTime > trailInterval) {
        // Which of three frames each puff starts on is a look of this
        // machine only.
        if (CWAnimation* puff = MakeTrail(trail, pixelX, pixelY))
            puff->SetFrame(GetLocalRandom(0, 2), 0);
        // Set even when no puff could be made, so a failure waits a full interval instead of
        // retrying on each step.
        lastTrailTime = time;
    }
}

// The order and widths must match Load exactly. The trail goes out by name because a pointer means
// nothing in a later run.
std::uint32_t CWFlameBall::Save(CSaveWriter& writer) const {
    if (CWMissile::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, launcher);
    WriteSaveU32(writer, animationPeriod);
    WriteSaveU32(writer, trailInterval);
    WriteSaveU32(writer, lastTrailTime);
    WriteSaveDrawDefName(writer, trail);
    // A start value of -1 is written as 65535 and comes back as -1 through the cast in Load.
    WriteSaveU16(writer, static_cast<std::uint16_t>(lastTileX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(lastTileY));
    WriteSaveU8(writer, cellsEntered);
    WriteSaveU8(writer, launcherKingdom);
    return 0;
}

// Everything is read into locals and taken over only once the whole record has proved readable, so
// a short record leaves this class's own fields unchanged.
std::uint32_t CWFlameBall::Load(CSaveReader& reader) {
    if (CWMissile::Load(reader) != 0)
        return 1;
    const TObjectHandle savedLauncher = ReadSaveU16(reader);
    const std::uint32_t savedPeriod = ReadSaveU32(reader);
    const std::uint32_t savedInterval = ReadSaveU32(reader);
    const std::uint32_t savedLast = ReadSaveU32(reader);
    tagDrawDef* savedTrail = nullptr;
    // An unknown trail name is not a failure: the ball loads with a null trail and flies on
    // without puffs.
    if (reader.Failed() || !ReadSaveDrawDefName(reader, savedTrail))
        return 1;
    const auto savedTileX = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedTileY = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint8_t savedCount = ReadSaveU8(reader);
    const std::uint8_t savedKingdom = ReadSaveU8(reader);
    if (reader.Failed())
        return 1;
    launcher = savedLauncher;
    animationPeriod = savedPeriod;
    trailInterval = savedInterval;
    lastTrailTime = savedLast;
    trail = savedTrail;
    lastTileX = savedTileX;
    lastTileY = savedTileY;
    cellsEntered = savedCount;
    launcherKingdom = savedKingdom;
    return 0;
}

// ---- CWFreezeBolt ----

CWFreezeBolt::CWFreezeBolt() {
    depth = kMissileDepth;
}

std::uint32_t CWFreezeBolt::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kFreezeBoltDataSize)
        return 1;
    if (CWMissile::Init(createData) != 0)
        return 1;
    const auto* record = static_cast<const tagFreezeBoltCreateData*>(createData);
    SetImage(record->image, record->drawMode, static_cast<std::int32_t>(record->drawLevel), 0);
    PlaySound("spells\\freeze.wav", 19);
    launcher = record->launcher;
    // Read once at launch, so later changes to the caster do not reach the bolt. Without a caster,
    // attack keeps the value it had.
    if (CWVisualObject* caster = GetObjectByHandle(launcher))
        attack = static_cast<std::uint16_t>(caster->GetAttack());
    trail = record->trail;
    trailInterval = record->trailInterval;
    animationPeriod = ImageAnimationPeriod();
    StartImageAnimation();
    return 0;
}

std::uint32_t CWFreezeBolt::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgMissileAnimation)
        return CWMissile::OnMessage(thread);
    StepPicture(*this);
    return animationPeriod;
}

// The same pacing as the flame ball's trail, but each animation keeps its starting frame. The bolt
// harms nothing until it arrives.
void CWFreezeBolt::OnFlightStep(std::uint32_t time) {
    if (trail && time - lastTrailTime > trailInterval) {
        MakeTrail(trail, pixelX, pixelY);
        lastTrailTime = time;
    }
}

std::uint32_t CWFreezeBolt::OnArrive() {
    if (TargetOnMap()) {
        // Hiding drops only the picture and the sound; the freeze and damage below still happen.
        if (!(m_flags & kObjHidden)) {
            if (TargetOnWater()) {
                ShowImpact("expl_small_water");
                PlaySound("effects\\water blop.wav", 17);
            } else {
                ShowImpact("freeze_bolt_expl");
            }
        }
        const TShortPoint cell = TargetCell();
        // The launcher is not excluded and no kingdom is compared, so a caster or ally within
        // three cells is frozen as well. Handles are taken first because the damage may destroy
        // objects.
        for (TObjectHandle handle : TakeListHandles(CollectObjectsInRadius(
                 cell.x, cell.y, kFreezeRadius, FilterFlagsAnyNoQuery10009, kUnitFlags, 0))) {
            CWVisualObject* object = GetObjectByHandle(handle);
            if (!object)
                continue;
            // Applied before the health test, so an object with a single point left is still
            // frozen.
            object->StartSpellEffect(kFreezeEffect, kFreezeDuration, 0);
            // Never kills: at most 40, and the object keeps one point.
            if (object->health > 1) {
                // With 100 health, 99 could be lost and 40 is dealt; with 25, 24 is dealt. The
                // test above also keeps a health of 0 from wrapping to 65535 here.
                const std::uint16_t left = static_cast<std::uint16_t>(object->health - 1);
                object->TakeDamage(kDamageMagic, left < kFreezeMaxDamage ? left : kFreezeMaxDamage, launcher);
            }
        }
    }
    // Must come last, because the base destroys the missile; its answer is passed on and no field
    // may be touched afterwards.
    return CWMissile::OnArrive();
}

// Answers the target from launch on, not the falling picture's place, which may start 500 pixels
// higher up the map.
void CWFreezeBolt::GetPosition(std::int16_t& x, std::int16_t& y) const {
    const TShortPoint cell = TargetCell();
    x = cell.x;
    y = cell.y;
}

// Here the trail's name comes before the interval and last time, unlike in the flame ball's
// record, so the two layouts cannot be swapped.
std::uint32_t CWFreezeBolt::Save(CSaveWriter& writer) const {
    if (CWMissile::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, launcher);
    WriteSaveU32(writer, animationPeriod);
    WriteSaveDrawDefName(writer, trail);
    WriteSaveU32(writer, trailInterval);
    WriteSaveU32(writer, lastTrailTime);
    return 0;
}

std::uint32_t CWFreezeBolt::Load(CSaveReader& reader) {
    if (CWMissile::Load(reader) != 0)
        return 1;
    const TObjectHandle savedLauncher = ReadSaveU16(reader);
    const std::uint32_t savedPeriod = ReadSaveU32(reader);
    tagDrawDef* savedTrail = nullptr;
    // The reader is checked before the name, whose length varies, and again after the two values
    // that follow it.
    if (reader.Failed() || !ReadSaveDrawDefName(reader, savedTrail))
        return 1;
    const std::uint32_t savedInterval = ReadSaveU32(reader);
    const std::uint32_t savedLast = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    launcher = savedLauncher;
    animationPeriod = savedPeriod;
    trail = savedTrail;
    trailInterval = savedInterval;
    lastTrailTime = savedLast;
    return 0;
}

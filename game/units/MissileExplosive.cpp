// The missiles that explode: the rocket arrow and the cannon ball, which
// damage everything within two cells of their target, and the ballista bolt,
// which hits what stands on its target's cell. The cannon ball and the bolt
// fly along a height arc drawn by a companion animation.
#include "game/units/Missiles.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/ObjectFilters.h"

#include <cstring>

namespace {

constexpr std::uintptr_t kStruckFlags = 0x30;
constexpr std::uint16_t kDamageExplosion = 2;
constexpr std::int16_t kExplosionRadius = 2;
constexpr std::int32_t kKeepMode = 255;
constexpr std::int16_t kCompanionDepth = 300;
constexpr std::uint32_t kHoleLinger = 10000;
constexpr std::uint8_t kTrailDrawMode = 3;
constexpr std::uint8_t kTrailLevel = 100;
constexpr std::uint8_t kCannonTrailLevel = 50;

// The explosion kinds: 0 nothing special was hit, 1 a wooden class, 2 a
// building.
constexpr std::uint32_t kExplosionPlain = 0;
constexpr std::uint32_t kExplosionWood = 1;
constexpr std::uint32_t kExplosionBuilding = 2;

// trader, catapult, hcatapult, ballista, galleon, hulk, xebec, tower_wood,
// tower_wood2, lumber, harbor, shipyard, wall_wood, gate_wood, fishing_boat.
constexpr std::uint16_t kWoodenClasses[] = {2, 19, 20, 21, 23, 24, 25, 40, 41, 46, 54, 57, 62, 67, 136};

bool IsWoodenClass(std::uint16_t classId) {
    for (std::uint16_t wooden : kWoodenClasses)
        if (wooden == classId)
            return true;
    return false;
}

// The explosion kind after a direct hit on an object.
std::uint32_t DirectHitKind(CWVisualObject& object, std::uint32_t kind) {
    if (IsWoodenClass(object.GetClassId()))
        return kExplosionWood;
    if (object.GetFlags() & kObjBuilding)
        return kExplosionBuilding;
    return kind;
}

bool CanBeStruck(const CWVisualObject& object) {
    return object.health != 0 && !(object.GetFlags() & kObjInside);
}

void ShowDirection(CWVisualObject& object, std::int32_t frame) {
    const tagDrawDef* def = object.GetCurrentDrawDef();
    if (def && def->rows > def->cols)
        object.SetFrame(0, frame);
    else
        object.SetFrame(frame, 0);
}

void WriteSaveDouble(CSaveWriter& writer, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    WriteSaveU32(writer, static_cast<std::uint32_t>(bits));
    WriteSaveU32(writer, static_cast<std::uint32_t>(bits >> 32));
}

double ReadSaveDouble(CSaveReader& reader) {
    const std::uint64_t low = ReadSaveU32(reader);
    const std::uint64_t high = ReadSaveU32(reader);
    const std::uint64_t bits = low | (high << 32);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Explodes at the target: the objects within two cells take the direct-hit
// damage when the target's cell lies in their cell rectangle, else the
// splash damage. Answers the explosion kind.
std::uint32_t Explode(TShortPoint cell, std::uint16_t directDamage, std::uint16_t splashDamage,
                      TObjectHandle launcher) {
    std::uint32_t kind = kExplosionPlain;
    for (TObjectHandle handle : TakeListHandles(
             CollectObjectsInRadius(cell.x, cell.y, kExplosionRadius, FilterFlagsAny, kStruckFlags, 0))) {
        CWVisualObject* object = GetObjectByHandle(handle);
        if (!object || !CanBeStruck(*object))
            continue;
        TShortRect rect;
        object->GetTileRect(rect);
        if (PointInRect(cell.x, cell.y, rect)) {
            kind = DirectHitKind(*object, kind);
            object->TakeDamage(kDamageExplosion, directDamage, launcher);
        } else {
            object->TakeDamage(kDamageExplosion, splashDamage, launcher);
        }
    }
    return kind;
}

// Leaves a trail animation at a point with a definition's frame count.
void MakeTrail(tagDrawDef* trail, std::int16_t x, std::int16_t y, std::uint8_t level) {
    if (!trail)
        return;
    // The frame count is known once the picture has been loaded; load it
    // now, so the first trail of a game runs like every later one (a game
    // loaded from a save must see the same rate as the game that saved).
    if (trail->frameCount < 0)
        UseDrawDef(trail);
    tagAnimCreateData record;
    const std::int32_t frames = trail->frameCount;
    const auto rate = static_cast<std::int16_t>(frames > 0 && frames < 0x7FFF ? frames : 0);
    CreateObjData(record, x, y, trail->name, rate, 1, kMissileDepth, 0xFFFF, 0, 1, 1, kTrailDrawMode, level);
    CreateObject(kKindAnimation, &record, 0);
}

} // namespace

// ---- CWRocketArrow ----

std::uint32_t CWRocketArrow::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kRocketArrowDataSize)
        return 1;
    if (CWMissile::Init(createData) != 0)
        return 1;
    const auto* record = static_cast<const tagRocketArrowCreateData*>(createData);
    SetImage(record->image, kKeepMode, 0, 0);
    ShowDirection(*this, GetMissileDirectionFrame(targetX - sourceX, targetY - sourceY));
    launcher = record->launcher;
    trail = record->trail;
    directDamage = record->directDamage;
    splashDamage = record->splashDamage;
    trailInterval = record->trailInterval;
    return 0;
}

void CWRocketArrow::OnFlightStep(std::uint32_t time) {
    if (trail && time - lastTrailTime > trailInterval) {
        MakeTrail(trail, pixelX, pixelY, kTrailLevel);
        lastTrailTime = time;
    }
}

std::uint32_t CWRocketArrow::OnArrive() {
    if (TargetOnMap()) {
        const std::uint32_t kind = Explode(TargetCell(), directDamage, splashDamage, launcher);
        if (!(m_flags & (kObjUnseen | kObjFogged))) {
            if (kind == kExplosionPlain && TargetOnWater()) {
                ShowImpact("expl_small_water");
                PlaySound("effects\\water blop.wav", 17);
            } else if (kind == kExplosionPlain) {
                ShowImpact("expl_small_hole", kHoleLinger);
                PlaySound("effects\\small explosion.wav", 15);
            } else {
                ShowImpact("expl64");
                PlaySound("effects\\small explosion.wav", 15);
            }
        }
    }
    return CWMissile::OnArrive();
}

std::uint32_t CWRocketArrow::Save(CSaveWriter& writer) const {
    if (CWMissile::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, launcher);
    WriteSaveDrawDefName(writer, trail);
    WriteSaveU16(writer, directDamage);
    WriteSaveU16(writer, splashDamage);
    WriteSaveU32(writer, trailInterval);
    WriteSaveU32(writer, lastTrailTime);
    return 0;
}

std::uint32_t CWRocketArrow::Load(CSaveReader& reader) {
    if (CWMissile::Load(reader) != 0)
        return 1;
    const TObjectHandle savedLauncher = ReadSaveU16(reader);
    tagDrawDef* savedTrail = nullptr;
    if (!ReadSaveDrawDefName(reader, savedTrail))
        return 1;
    const std::uint16_t savedDirect = ReadSaveU16(reader);
    const std::uint16_t savedSplash = ReadSaveU16(reader);
    const std::uint32_t savedInterval = ReadSaveU32(reader);
    const std::uint32_t savedLast = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    launcher = savedLauncher;
    trail = savedTrail;
    directDamage = savedDirect;
    splashDamage = savedSplash;
    trailInterval = savedInterval;
    lastTrailTime = savedLast;
    return 0;
}

// ---- CWArcMissile ----

void CWArcMissile::Launch(const char* ballImage, const char* image, std::int16_t arc,
                          std::uint16_t startHeight) {
    // The height is h0 at the start, 0 at the target and P / 2 half-way. A
    // target on the launch point has no arc (and no division by 0).
    const std::int32_t d = PointDistance(TShortPoint{sourceX, sourceY}, TShortPoint{targetX, targetY});
    const double h0 = startHeight;
    const double p = arc;
    if (d != 0) {
        const double dd = d;
        arcA = (2 * h0 - 2 * p) / (dd * dd);
        arcB = (2 * p - 3 * h0) / dd;
    } else {
        arcA = 0;
        arcB = 0;
    }
    arcC = h0;
    SetImage(image, kKeepMode, 0, 0);

    // Without a companion the missile flies on its own, drawn on the ground.
    tagDrawDef* ball = FindDrawDef(ballImage);
    if (!ball)
        return;
    tagAnimCreateData record;
    CreateObjData(record, sourceX, static_cast<std::int16_t>(sourceY - startHeight), ball->name, 0, 0,
                  kCompanionDepth, 0xFFFF, 0, 1, 0, 0, 0);
    companion = dynamic_cast<CWAnimation*>(CreateObject(kKindAnimation, &record, 0));
    if (companion)
        companion->SetPixelPosition(sourceX, static_cast<std::int16_t>(sourceY - startHeight));
    // The missile owns its companion: an animated ball keeps cycling instead
    // of ending by itself at the end of its first cycle, which would leave
    // the missile holding a destroyed object.
    if (companion)
        companion->loops = kAnimationLoopsForever;
}

std::int16_t CWArcMissile::ArcHeight(std::int32_t distance) const {
    const double s = distance;
    const double height = (arcA * s + arcB) * s + arcC;
    // Coefficients from a saved game may be anything: only heights that a
    // 16-bit coordinate holds are converted.
    if (!(height > -32768.0 && height < 32768.0))
        return 0;
    return static_cast<std::int16_t>(height);
}

void CWArcMissile::MoveCompanion() {
    distanceFlown = static_cast<std::uint16_t>(ChebyshevDistance(pixelX, pixelY, sourceX, sourceY));
    const std::int16_t height = ArcHeight(distanceFlown);
    if (companion)
        companion->SetPixelPosition(pixelX, static_cast<std::int16_t>(pixelY - height));
}

void CWArcMissile::Done() {
    if (companion && GetGameSettings().gameRunning) {
        CWAnimation* ball = companion;
        companion = nullptr;
        DestroyObject(ball);
    }
    CWMissile::Done();
}

void CWArcMissile::Occupy() {
    CWMissile::Occupy();
    if (companion)
        companion->SetTilePosition(tileX, tileY, 1);
}

bool CWArcMissile::IsFogged() {
    return companion ? companion->IsFogged() : CWMissile::IsFogged();
}

CDefImage* CWArcMissile::GetDrawState() const {
    if (const_cast<CWArcMissile*>(this)->IsFogged())
        return nullptr;
    return CWMissile::GetDrawState();
}

void CWArcMissile::ShowExplosion(std::uint32_t kind, bool smallHoleOnHit) {
    if (!TargetOnMap() || (m_flags & (kObjUnseen | kObjFogged)))
        return;
    if (kind == kExplosionPlain && TargetOnWater()) {
        ShowImpact("expl_small_water");
        PlaySound("effects\\water blop.wav", 17);
    } else if (kind == kExplosionPlain) {
        ShowImpact("expl_small_hole", kHoleLinger);
        PlaySound("effects\\small explosion.wav", 15);
    } else {
        ShowImpact(smallHoleOnHit ? "expl_small_hole" : "expl64");
        PlaySound("effects\\small explosion.wav", 15);
    }
}

bool CWArcMissile::LoadCompanion(CSaveReader& reader, std::uint32_t id) {
    companion = nullptr;
    if (id == 0 || !reader.IsRemapping())
        return true;
    // The companion is also one of the map's objects, which the world's
    // chunk owns: this is a reference that does not own it.
    if (reader.GetSavedType(id) != kSaveTypeGameObject)
        return false;
    companion = dynamic_cast<CWAnimation*>(static_cast<CTimedObject*>(reader.GetSavedObjectRef(id)));
    return companion != nullptr;
}

// ---- CWCannon ----

std::uint32_t CWCannon::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kCannonDataSize)
        return 1;
    if (CWMissile::Init(createData) != 0)
        return 1;
    const auto* record = static_cast<const tagCannonCreateData*>(createData);
    launcher = record->launcher;
    trail = record->trail;
    directDamage = record->directDamage;
    splashDamage = record->splashDamage;
    trailInterval = record->trailInterval;
    Launch(record->ballImage, record->image, record->arc, record->startHeight);
    return 0;
}

void CWCannon::OnFlightStep(std::uint32_t time) {
    MoveCompanion();
    if (trail && time - lastTrailTime > trailInterval) {
        MakeTrail(trail, pixelX, static_cast<std::int16_t>(pixelY - ArcHeight(distanceFlown)),
                  kCannonTrailLevel);
        lastTrailTime = time;
    }
}

std::uint32_t CWCannon::OnArrive() {
    if (TargetOnMap())
        ShowExplosion(Explode(TargetCell(), directDamage, splashDamage, launcher), false);
    return CWMissile::OnArrive();
}

std::uint32_t CWCannon::Save(CSaveWriter& writer) const {
    if (CWMissile::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, launcher);
    WriteSaveU32(writer,
                 writer.AddSaveChunk(static_cast<const CTimedObject*>(companion), kSaveTypeGameObject));
    WriteSaveDrawDefName(writer, trail);
    WriteSaveU16(writer, directDamage);
    WriteSaveU16(writer, splashDamage);
    WriteSaveU32(writer, trailInterval);
    WriteSaveU32(writer, lastTrailTime);
    SaveArc(writer);
    return 0;
}

std::uint32_t CWCannon::Load(CSaveReader& reader) {
    if (CWMissile::Load(reader) != 0)
        return 1;
    const TObjectHandle savedLauncher = ReadSaveU16(reader);
    const std::uint32_t companionId = ReadSaveU32(reader);
    tagDrawDef* savedTrail = nullptr;
    if (reader.Failed() || !ReadSaveDrawDefName(reader, savedTrail))
        return 1;
    const std::uint16_t savedDirect = ReadSaveU16(reader);
    const std::uint16_t savedSplash = ReadSaveU16(reader);
    const std::uint32_t savedInterval = ReadSaveU32(reader);
    const std::uint32_t savedLast = ReadSaveU32(reader);
    const TArc arc = ReadArc(reader);
    if (reader.Failed() || !LoadCompanion(reader, companionId))
        return 1;
    launcher = savedLauncher;
    trail = savedTrail;
    directDamage = savedDirect;
    splashDamage = savedSplash;
    trailInterval = savedInterval;
    lastTrailTime = savedLast;
    TakeArc(arc);
    return 0;
}

// ---- The arc in the save record ----

void CWArcMissile::SaveArc(CSaveWriter& writer) const {
    WriteSaveU16(writer, distanceFlown);
    WriteSaveDouble(writer, arcA);
    WriteSaveDouble(writer, arcB);
    WriteSaveDouble(writer, arcC);
}

CWArcMissile::TArc CWArcMissile::ReadArc(CSaveReader& reader) {
    TArc arc;
    arc.distanceFlown = ReadSaveU16(reader);
    arc.a = ReadSaveDouble(reader);
    arc.b = ReadSaveDouble(reader);
    arc.c = ReadSaveDouble(reader);
    return arc;
}

void CWArcMissile::TakeArc(const TArc& arc) {
    distanceFlown = arc.distanceFlown;
    arcA = arc.a;
    arcB = arc.b;
    arcC = arc.c;
}

// ---- CWBolt ----

std::uint32_t CWBolt::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kBoltDataSize)
        return 1;
    if (CWMissile::Init(createData) != 0)
        return 1;
    const auto* record = static_cast<const tagBoltCreateData*>(createData);
    launcher = record->launcher;
    damage = record->damage;
    Launch(record->boltImage, record->image, record->arc, record->startHeight);
    const std::int32_t frame = GetMissileDirectionFrame(targetX - sourceX, targetY - sourceY);
    ShowDirection(*this, frame);
    if (companion)
        ShowDirection(*companion, frame);
    return 0;
}

void CWBolt::OnFlightStep(std::uint32_t) {
    MoveCompanion();
}

std::uint32_t CWBolt::OnArrive() {
    if (TargetOnMap()) {
        const TShortPoint cell = TargetCell();
        std::uint32_t kind = kExplosionPlain;
        const TShortRect rect{cell.x, cell.y, cell.x, cell.y};
        for (TObjectHandle handle :
             TakeListHandles(CollectObjectsInRectByCells(rect, FilterFlagsAny, kStruckFlags, 0))) {
            CWVisualObject* object = GetObjectByHandle(handle);
            if (!object || !CanBeStruck(*object))
                continue;
            kind = DirectHitKind(*object, kind);
            object->TakeDamage(kDamageExplosion, damage, launcher);
        }
        ShowExplosion(kind, true);
    }
    return CWMissile::OnArrive();
}

// The arc (distance flown and the three coefficients) is saved after the
// reserved word, so that a loaded bolt flies on along the same arc.
std::uint32_t CWBolt::Save(CSaveWriter& writer) const {
    if (CWMissile::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, launcher);
    WriteSaveU32(writer,
                 writer.AddSaveChunk(static_cast<const CTimedObject*>(companion), kSaveTypeGameObject));
    WriteSaveU16(writer, damage);
    WriteSaveU32(writer, reserved);
    SaveArc(writer);
    return 0;
}

std::uint32_t CWBolt::Load(CSaveReader& reader) {
    if (CWMissile::Load(reader) != 0)
        return 1;
    const TObjectHandle savedLauncher = ReadSaveU16(reader);
    const std::uint32_t companionId = ReadSaveU32(reader);
    const std::uint16_t savedDamage = ReadSaveU16(reader);
    const std::uint32_t savedReserved = ReadSaveU32(reader);
    const TArc arc = ReadArc(reader);
    if (reader.Failed() || !LoadCompanion(reader, companionId))
        return 1;
    launcher = savedLauncher;
    damage = savedDamage;
    reserved = savedReserved;
    TakeArc(arc);
    return 0;
}

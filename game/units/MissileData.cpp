/*
 * Fills the creation records from which the missile classes' Init methods read their flight and
 * their picture. The functions for the launched kinds go through one template, which clears the
 * record, has the common flight part written by MakeMissileData, and then sets the launcher and
 * the kind's own size. Fields particular to a kind are written after that, since the clearing
 * would wipe them. Nothing is created here: the caller gets a filled record back.
 */
#include "game/units/Missiles.h"

namespace {

constexpr WORD kClassAnimation = 82;
constexpr WORD kNoHandle = 0xFFFF;

// Clears a kind's record and fills its common part, its launcher and its size.
template <typename T>
void MakeKindData(T& record, std::int16_t sourceX, std::int16_t sourceY, std::int16_t targetX,
                  std::int16_t targetY, WORD speed, WORD period, WORD launcher, WORD size) {
    // Drops whatever the caller had put in the record, so extra fields must be set after the Make
    // call.
    record = T{};
    MakeMissileData(record, sourceX, sourceY, targetX, targetY, speed, period);
    record.launcher = launcher;
    // Must follow MakeMissileData, which stores the smaller common size; CWArrow::Init, for one,
    // refuses a record whose size is below its kind's.
    record.size = size;
}

} // namespace

// Does not clear the record: fields it doesn't write keep their old contents.
void MakeMissileData(tagMissileCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                     std::int16_t targetX, std::int16_t targetY, WORD speed, WORD period) {
    // The flight runs in pixels, but the object is placed by cell, 32 pixels wide: a sourceX of
    // 100 gives cell 3. The division rounds toward zero, so -5 gives cell 0, not -1.
    CreateObjData(record, std::int16_t(sourceX / 32), std::int16_t(sourceY / 32), kClassAnimation, 0, 0,
                  kNoHandle);
    record.size = kMissileDataSize;
    record.sourceX = sourceX;
    record.sourceY = sourceY;
    record.targetX = targetX;
    record.targetY = targetY;
    record.speed = speed;
    record.period = period;
}

void MakeArrowData(tagArrowCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                   std::int16_t targetX, std::int16_t targetY, WORD speed, WORD launcher, const char* image) {
    MakeKindData(record, sourceX, sourceY, targetX, targetY, speed, kArrowPeriod, launcher, kArrowDataSize);
    record.image = image;
}

// Picture, trail, trail interval and both damages are left as cleared; CWRocketArrow::Init copies
// them unchecked, so fill them in after this call.
void MakeRocketArrowData(tagRocketArrowCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                         std::int16_t targetX, std::int16_t targetY, WORD launcher) {
    MakeKindData(record, sourceX, sourceY, targetX, targetY, kRocketArrowSpeed, kRocketArrowPeriod, launcher,
                 kRocketArrowDataSize);
}

void MakeCannonData(tagCannonCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                    std::int16_t targetX, std::int16_t targetY, WORD launcher) {
    MakeKindData(record, sourceX, sourceY, targetX, targetY, kCannonSpeed, kCannonPeriod, launcher,
                 kCannonDataSize);
}

void MakeBoltData(tagBoltCreateData& record, std::int16_t sourceX, std::int16_t sourceY, std::int16_t targetX,
                  std::int16_t targetY, WORD launcher) {
    MakeKindData(record, sourceX, sourceY, targetX, targetY, kBoltSpeed, kBoltPeriod, launcher,
                 kBoltDataSize);
}

void MakeFlameBoltData(tagFlameBoltCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                       std::int16_t targetX, std::int16_t targetY, WORD pace, WORD launcher,
                       const char* image, BYTE drawMode, DWORD drawLevel) {
    // The one pace serves as both speed and step period.
    MakeKindData(record, sourceX, sourceY, targetX, targetY, pace, pace, launcher, kFlameBoltDataSize);
    record.image = image;
    record.drawMode = drawMode;
    record.drawLevel = drawLevel;
}

void MakeFlameBallData(tagFlameBallCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                       std::int16_t targetX, std::int16_t targetY, WORD speed, WORD launcher,
                       const char* image, tagDrawDef* trail, BYTE drawMode, DWORD drawLevel,
                       DWORD trailInterval) {
    MakeKindData(record, sourceX, sourceY, targetX, targetY, speed, kFlameBallPeriod, launcher,
                 kFlameBallDataSize);
    record.image = image;
    record.trail = trail;
    record.drawMode = drawMode;
    record.drawLevel = drawLevel;
    record.trailInterval = trailInterval;
}

void MakeFreezeBoltData(tagFreezeBoltCreateData& record, std::int16_t targetX, std::int16_t targetY,
                        WORD pace, WORD launcher, const char* image, tagDrawDef* trail, BYTE drawMode,
                        DWORD drawLevel, DWORD trailInterval) {
    // The bolt falls straight down, starting above its target in the same column. Near the top
    // edge the start is held at 0, which shortens the fall: a targetY 5 above the drop starts at
    // 5, one equal to it at 0.
    const std::int16_t sourceY = targetY > kFreezeBoltDrop ? std::int16_t(targetY - kFreezeBoltDrop) : 0;
    MakeKindData(record, targetX, sourceY, targetX, targetY, pace, pace, launcher, kFreezeBoltDataSize);
    record.image = image;
    record.trail = trail;
    record.drawMode = drawMode;
    record.drawLevel = drawLevel;
    record.trailInterval = trailInterval;
}

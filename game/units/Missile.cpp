#include "game/units/Missiles.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Missiles share the free sources of their step periods: a free source's
// first tick is the moment it is made, so a missile's start time is the time
// of its launch even before any unit program has stepped.
constexpr std::uint32_t kAlignedTicks = 0;
// A corner is seen while the local player's sight counts it.
constexpr std::uint32_t kSeenCornerBits = kSightCountMask;
// A water cell: layer bits 0x40000 without bit 21 (a shore).
constexpr std::uint32_t kCellWaterLayer = 0x40000;
constexpr std::uint32_t kCellShore = 0x200000;
constexpr std::int32_t kWholeFrame = 32000;
constexpr TObjectHandle kNoOwner = 0xFFFF;
// Saved names are kept up to this length; longer ones name nothing.
constexpr std::size_t kMaxSavedNameLength = 256;

// ---- Exact angles ----
//
// The flight line's angle decides headings and direction frames, which the
// game keeps in step between machines: it is computed here with + - * / only
// (exact in IEEE arithmetic, and contractions are off), never with the C
// library's trigonometry, whose last bits differ between machines.

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt3 = 1.7320508075688772935;
// tan(pi / 12): above it the argument is turned by pi / 6.
constexpr double kTan15 = 0.26794919243112270647;

// atan(z) for 0 <= z <= 1.
double AtanUnit(double z) {
    double offset = 0.0;
    if (z > kTan15) {
        z = (z * kSqrt3 - 1.0) / (kSqrt3 + z);
        offset = kPi / 6.0;
    }
    // |z| <= tan(pi / 12): the series has converged to the last bit after
    // 15 terms.
    const double z2 = z * z;
    double term = z;
    double sum = 0.0;
    for (int n = 0; n < 15; ++n) {
        sum += term / static_cast<double>(2 * n + 1);
        term = -term * z2;
    }
    return offset + sum;
}

// atan2(y, x) in (-pi, pi]; 0 for (0, 0).
double ExactAtan2(double y, double x) {
    if (x == 0.0 && y == 0.0)
        return 0.0;
    const double ay = y < 0 ? -y : y;
    const double ax = x < 0 ? -x : x;
    double angle = ay <= ax ? AtanUnit(ay / ax) : kPi / 2.0 - AtanUnit(ax / ay);
    if (x < 0)
        angle = kPi - angle;
    return y < 0 ? -angle : angle;
}

// The largest k with k * k * denominator <= numerator.
std::uint32_t IntegerRootOfRatio(std::uint64_t numerator, std::uint64_t denominator, std::uint32_t limit) {
    std::uint32_t low = 0;
    std::uint32_t high = limit;
    while (low < high) {
        const std::uint32_t mid = low + (high - low + 1) / 2;
        if (static_cast<std::uint64_t>(mid) * mid * denominator <= numerator)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// The largest k with k * k <= value.
std::uint32_t IntegerSqrt(std::uint64_t value) {
    // The values here stay below 2^32.
    return IntegerRootOfRatio(value, 1, 0x10000);
}

bool IsFogOfWarOn() {
    return GetGameSettings().fogOfWar != 0;
}

// A cell counts as seen when each of its four corners is.
bool IsCellSeenAtLaunch(std::int32_t x, std::int32_t y) {
    return (GetSightCorner(x, y) & kSeenCornerBits) && (GetSightCorner(x + 1, y) & kSeenCornerBits) &&
           (GetSightCorner(x, y + 1) & kSeenCornerBits) && (GetSightCorner(x + 1, y + 1) & kSeenCornerBits);
}

} // namespace

std::int32_t GetMissileDirectionFrame(std::int32_t dx, std::int32_t dy) {
    const double theta = ExactAtan2(static_cast<double>(dx), static_cast<double>(dy));
    const double value = 24.0 - (theta + 3.141593) * 57.29577319531843 * 0.06666666666666667 + 0.5;
    // theta lies in (-pi, pi]: value in [0.5, 24.5], which the conversion holds.
    const auto frame = static_cast<std::int32_t>(value) & 255;
    return frame % 24;
}

void GetMissileHeading(std::int32_t dx, std::int32_t dy, std::uint32_t speed, std::int16_t& heading,
                       std::int16_t& velocityX, std::int16_t& velocityY) {
    const double theta = ExactAtan2(static_cast<double>(dx), static_cast<double>(dy));
    heading = static_cast<std::int16_t>(static_cast<std::int32_t>(theta * 57.297469361769856));
    if (dx == 0 && dy == 0) {
        // No line: the angle 0, straight down.
        velocityX = 0;
        velocityY = static_cast<std::int16_t>(speed);
        return;
    }
    // sin and cos of the angle are dx / r and dy / r: each velocity is the
    // whole part of |d| * speed / r, found exactly in integers.
    const std::uint64_t r2 = static_cast<std::uint64_t>(static_cast<std::int64_t>(dx) * dx) +
                             static_cast<std::uint64_t>(static_cast<std::int64_t>(dy) * dy);
    const std::uint64_t s2 = static_cast<std::uint64_t>(speed) * speed;
    const std::uint64_t ax = static_cast<std::uint64_t>(dx < 0 ? -static_cast<std::int64_t>(dx) : dx);
    const std::uint64_t ay = static_cast<std::uint64_t>(dy < 0 ? -static_cast<std::int64_t>(dy) : dy);
    const std::uint32_t vx = IntegerRootOfRatio(ax * ax * s2, r2, speed);
    const std::uint32_t vy = IntegerRootOfRatio(ay * ay * s2, r2, speed);
    velocityX =
        static_cast<std::int16_t>(dx < 0 ? -static_cast<std::int32_t>(vx) : static_cast<std::int32_t>(vx));
    velocityY =
        static_cast<std::int16_t>(dy < 0 ? -static_cast<std::int32_t>(vy) : static_cast<std::int32_t>(vy));
}

CWVisualObject* ConstructMissile(std::uint16_t kind) {
    switch (kind) {
    case kKindArrow:
        return new (std::nothrow) CWArrow();
    case kKindCannon:
        return new (std::nothrow) CWCannon();
    case kKindFireRain:
        return new (std::nothrow) CWFireRain();
    case kKindBolt:
        return new (std::nothrow) CWBolt();
    case kKindFlameBolt:
        return new (std::nothrow) CWFlameBolt();
    case kKindFreezeBolt:
        return new (std::nothrow) CWFreezeBolt();
    case kKindFlameBall:
        return new (std::nothrow) CWFlameBall();
    case kKindRocketArrow:
        return new (std::nothrow) CWRocketArrow();
    default:
        return nullptr;
    }
}

// ---- CWMissile ----

std::uint32_t CWMissile::Init(tagObjCreateData* createData) {
    // A step period of 0 would subscribe to a source that never ticks: the
    // missile would hang in the air for the rest of the game.
    if (!createData || createData->size < kMissileDataSize)
        return 1;
    const auto* record = static_cast<const tagMissileCreateData*>(createData);
    if (record->period == 0)
        return 1;
    if (CWVisualObject::Init(createData) != 0)
        return 1;

    speed = record->speed;
    period = record->period;
    targetX = record->targetX;
    targetY = record->targetY;
    sourceX = record->sourceX;
    sourceY = record->sourceY;
    const auto dx = static_cast<std::int16_t>(targetX - sourceX);
    const auto dy = static_cast<std::int16_t>(targetY - sourceY);
    GetMissileHeading(dx, dy, speed, heading, velocityX, velocityY);

    // A speed of 0 never gets anywhere: the flight is over at the first
    // step instead of taking a division by zero.
    const std::uint64_t distance =
        IntegerSqrt(static_cast<std::uint64_t>(std::int64_t(dx) * dx + std::int64_t(dy) * dy));
    flightDuration = speed != 0 ? static_cast<std::uint32_t>(distance * 1000 / speed) : 0;

    if (IsFogOfWarOn()) {
        const bool targetSeen = IsCellSeenAtLaunch(targetX / 32, targetY / 32);
        if (targetSeen && (m_flags & kObjFogged))
            SetFogged(false);
        else if (!targetSeen && !(m_flags & kObjFogged) && !IsCellSeenAtLaunch(sourceX / 32, sourceY / 32))
            SetFogged(true);
    }

    SetPixelPosition(sourceX, sourceY);

    startTime = 0;
    if (!(m_flags & kObjNotOnMap)) {
        if (CTickSource* source = GetTickSource(period, kAlignedTicks))
            startTime = source->Subscribe(this, kMsgMissileStep, 0, 0);
    }
    return 0;
}

void CWMissile::Done() {
    if (!(m_flags & kObjNotOnMap) && GetSubscriptionCount() != 0) {
        if (CTickSource* source = FindTickSource(period, kAlignedTicks))
            source->Unsubscribe(this);
    }
    CWVisualObject::Done();
}

std::uint32_t CWMissile::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgMissileStep)
        return period;
    const std::uint32_t time = thread->Time;
    if (static_cast<std::uint64_t>(time) >= static_cast<std::uint64_t>(startTime) + flightDuration)
        return OnArrive();

    const std::int64_t elapsed = static_cast<std::uint32_t>(time - startTime);
    const auto x = static_cast<std::int16_t>(sourceX + velocityX * elapsed / 1000);
    const auto y = static_cast<std::int16_t>(sourceY + velocityY * elapsed / 1000);
    const std::int32_t mapPixels = static_cast<std::int32_t>(GetMapSize()) * 32;
    if (x < 0 || y < 0 || x >= mapPixels || y >= mapPixels)
        return OnArrive();
    SetPixelPosition(x, y);
    SetTilePosition(static_cast<std::int16_t>(x / 32), static_cast<std::int16_t>(y / 32), 1);
    OnFlightStep(time);
    return period;
}

void CWMissile::OnFlightStep(std::uint32_t) {}

std::uint32_t CWMissile::OnArrive() {
    DestroyObject(this);
    return 0;
}

void CWMissile::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    if (!surface || !drawState)
        return;
    const tagDrawDef* def = drawState->GetDrawDef();
    const std::int32_t x = pixelX - (def ? def->hotX : 0) - viewX;
    const std::int32_t y = pixelY - (def ? def->hotY : 0) - viewY;
    drawState->Draw(surface, x, y, kWholeFrame, kWholeFrame, 0, 0);
}

std::uint32_t CWMissile::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, speed);
    WriteSaveU16(writer, period);
    WriteSaveU16(writer, static_cast<std::uint16_t>(targetX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(targetY));
    WriteSaveU16(writer, static_cast<std::uint16_t>(sourceX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(sourceY));
    WriteSaveU16(writer, static_cast<std::uint16_t>(velocityX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(velocityY));
    WriteSaveU32(writer, startTime);
    WriteSaveU32(writer, flightDuration);
    WriteSaveU16(writer, static_cast<std::uint16_t>(heading));
    return 0;
}

std::uint32_t CWMissile::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    const std::uint16_t savedSpeed = ReadSaveU16(reader);
    const std::uint16_t savedPeriod = ReadSaveU16(reader);
    const auto savedTargetX = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedTargetY = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedSourceX = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedSourceY = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedVelocityX = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedVelocityY = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint32_t savedStart = ReadSaveU32(reader);
    const std::uint32_t savedDuration = ReadSaveU32(reader);
    const auto savedHeading = static_cast<std::int16_t>(ReadSaveU16(reader));
    if (reader.Failed())
        return 1;
    speed = savedSpeed;
    period = savedPeriod;
    targetX = savedTargetX;
    targetY = savedTargetY;
    sourceX = savedSourceX;
    sourceY = savedSourceY;
    velocityX = savedVelocityX;
    velocityY = savedVelocityY;
    startTime = savedStart;
    flightDuration = savedDuration;
    heading = savedHeading;
    return 0;
}

void CWMissile::SetImage(const char* name, std::int32_t mode, std::int32_t level, std::int32_t colour) {
    if (tagDrawDef* def = FindDrawDef(name))
        SetDrawDef(def, mode, level, colour);
}

TShortPoint CWMissile::TargetCell() const {
    return TShortPoint{static_cast<std::int16_t>(targetX / 32), static_cast<std::int16_t>(targetY / 32)};
}

bool CWMissile::TargetOnMap() const {
    const std::int32_t mapPixels = static_cast<std::int32_t>(GetMapSize()) * 32;
    return targetX >= 0 && targetY >= 0 && targetX < mapPixels && targetY < mapPixels;
}

bool CWMissile::TargetOnWater() const {
    const TShortPoint cell = TargetCell();
    const TMapCell* mapCell = TargetOnMap() ? GetMapCell(cell.x, cell.y) : nullptr;
    return mapCell && (mapCell->word & kCellLayerMask) == kCellWaterLayer && !(mapCell->word & kCellShore);
}

CWAnimation* CWMissile::MakeAnimation(tagDrawDef* def, std::int16_t x, std::int16_t y, std::int16_t depth,
                                      std::uint32_t loops, std::uint32_t linger, std::uint8_t destroyAtEnd,
                                      std::uint8_t axis, std::uint8_t drawMode, std::uint8_t drawLevel) {
    if (!def)
        return nullptr;
    // Frames per second 0 take the definition's own rate.
    tagAnimCreateData record;
    CreateObjData(record, x, y, def->name, 0, loops, static_cast<WORD>(depth), kNoOwner, linger, destroyAtEnd,
                  axis, drawMode, drawLevel);
    return dynamic_cast<CWAnimation*>(CreateObject(kKindAnimation, &record, 0));
}

void CWMissile::ShowImpact(const char* name, std::uint32_t linger) {
    MakeAnimation(FindDrawDef(name), targetX, targetY, kMissileDepth, 1, linger, 1, 1, 0, 0);
}

void CWMissile::PlaySound(const char* name, std::uint32_t volume) {
    PlayObjectSound(nullptr, name, volume, GetHandle(), 0, 0);
}

std::uint32_t CWMissile::ImageAnimationPeriod() const {
    const tagDrawDef* def = drawState ? drawState->GetDrawDef() : nullptr;
    return def && def->fps != 0 ? 1000u / def->fps : 0;
}

bool CWMissile::StartImageAnimation() {
    const std::uint32_t delay = ImageAnimationPeriod();
    if (delay == 0)
        return false;
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, delay, kMsgMissileAnimation, 0, 0);
    return true;
}

// ---- Saved names ----

void WriteSaveDrawDefName(CSaveWriter& writer, const tagDrawDef* def) {
    if (def)
        writer.WriteSaveField(def->name, strnlen(def->name, sizeof def->name));
    WriteSaveU8(writer, 0);
}

bool ReadSaveDrawDefName(CSaveReader& reader, tagDrawDef*& def) {
    std::string name;
    bool tooLong = false;
    for (;;) {
        const std::uint8_t c = ReadSaveU8(reader);
        if (reader.Failed())
            return false;
        if (c == 0)
            break;
        // Names are short: a longer one matches nothing, so it is not kept.
        if (name.size() < kMaxSavedNameLength)
            name.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
    std::size_t first = 0;
    while (first < name.size() && static_cast<unsigned char>(name[first]) <= 32)
        ++first;
    std::size_t last = name.size();
    while (last > first && static_cast<unsigned char>(name[last - 1]) <= 32)
        --last;
    const std::string trimmed = name.substr(first, last - first);
    def = !tooLong && trimmed.size() < sizeof def->name ? FindDrawDef(trimmed.c_str()) : nullptr;
    return true;
}

/*
 * Drives a drifting hazard on water through three timed messages, whose handlers answer with the
 * delay until their next call. The tick damages ships, the program step changes the cell or ends
 * the object, and the animation moves the picture towards that cell. The cell therefore runs ahead
 * of the pixels, and m_glideStepsLeft links the two. Init starts the program and the tick, Show
 * starts the animation, and Hide and Done stop what was started.
 */
#include "game/units/Whirlpool.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/units/SpellEffectRecords.h"

#include <vector>

namespace {

constexpr std::int16_t kFootprint = 3;
constexpr std::uint32_t kWaterLayer = 0x40000;
// A ship stands on the cell (the blocked bit of the water layer).
constexpr std::uint32_t kCellFloating = kCellBlockedBits[2];
constexpr std::uint32_t kDefaultAnimationPeriod = 100;
constexpr int kTranslucentMode = 3;
constexpr int kTranslucentLevel = 50;
constexpr std::uint32_t kSoundVolume = 13;
constexpr TObjectHandle kSoundOwner = 0xFFFE;
constexpr std::int32_t kRandomTagDrift = 13001;

} // namespace

CWWhirlpool::CWWhirlpool() {
    width = kFootprint;
    length = kFootprint;
}

std::uint32_t CWWhirlpool::Init(tagObjCreateData* createData) {
    if (CWVisualObject::Init(createData) != 0)
        return 1;
    // A trial object stops here, before it has a program, a tick or a sound; Done relies on the
    // same test.
    if (IsTrial())
        return 0;
    // The size check guards the cast: a shorter record has no caster field, and the caster then
    // stays 0.
    if (createData->size >= sizeof(tagWhirlpoolCreateData))
        m_caster = static_cast<const tagWhirlpoolCreateData*>(createData)->casterHandle;
    SetProgram(MakeWhirlpoolMoveProgram(), kProgramPriorityDefault);
    if (CTickSource* source = GetTickSource(kWhirlpoolTickMs, 1))
        source->Subscribe(this, kMsgWhirlpoolTick, 0, 0);
    SetDrawDef(drawState ? drawState->GetDrawDef() : nullptr, kTranslucentMode, kTranslucentLevel, 0);
    // A picture without a frame rate keeps the default period.
    const tagDrawDef* def = drawState ? drawState->GetDrawDef() : nullptr;
    if (def && def->fps != 0)
        m_animationPeriod = 1000u / def->fps;
    // A rate above 1000 frames per second divides down to 0, which would break the division below
    // and bring the animation back without a pause.
    if (m_animationPeriod == 0)
        m_animationPeriod = 1;
    // Number of animation calls that fit into one move step: 15 frames per second give a period of
    // 66 ms and 30 glide steps; the default of 100 ms gives 20.
    m_glideSteps = kWhirlpoolStepMs / m_animationPeriod;
    if (m_glideSteps == 0)
        m_glideSteps = 1;
    // The countdown in m_glideStepsLeft has 8 bits. A period of 1 ms would ask for 2000 steps,
    // which would be cut to 208 there.
    if (m_glideSteps > 0xFF)
        m_glideSteps = 0xFF;
    PlayObjectSound(nullptr, "spells\\whirlpool.wav", kSoundVolume, kSoundOwner, 1, 0);
    return 0;
}

void CWWhirlpool::Done() {
    if (!IsTrial()) {
        // The subscription ends before the root's Done, so that no tick reaches an object that is
        // being taken down.
        if (CTickSource* source = FindTickSource(kWhirlpoolTickMs, 1))
            source->Unsubscribe(this);
    }
    CWVisualObject::Done();
}

// Looks at the map bounds and the cell layer alone; ships on the cells do not hinder it, and the
// last argument is unused. On a map of size 64 the greatest x is 61, as 61 + 3 = 64.
std::uint32_t CWWhirlpool::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t) {
    const std::int32_t size = GetMapSize();
    if (x < 0 || y < 0 || x + kFootprint > size || y + kFootprint > size)
        return 0;
    for (std::int16_t cy = y; cy < y + kFootprint; ++cy) {
        for (std::int16_t cx = x; cx < x + kFootprint; ++cx) {
            const TMapCell* cell = GetMapCell(cx, cy);
            if (!cell || (cell->word & kCellLayerMask) != kWaterLayer)
                return 0;
        }
    }
    return 1;
}

std::uint32_t CWWhirlpool::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    switch (thread->MessageID) {
    case kMsgWhirlpoolTick:
        return Tick();
    case kMsgWhirlpoolAnimation:
        return Animate();
    case kMsgProgramStep:
        if (currentCmd && program && currentCmd->Id() == kCmdWhirlpoolMove) {
            // A whirlpool that ended is gone: its step record goes with the
            // answer 0 and nothing of it is touched.
            return MoveStep();
        }
        return CWVisualObject::OnMessage(thread);
    default:
        return CWVisualObject::OnMessage(thread);
    }
}

std::uint32_t CWWhirlpool::Tick() {
    bool floating = false;
    // Reads the cell bits first and stops at the first floating one, so the object list is built
    // just when something floats here.
    for (std::int16_t cy = tileY; cy < tileY + kFootprint && !floating; ++cy)
        for (std::int16_t cx = tileX; cx < tileX + kFootprint && !floating; ++cx)
            if (const TMapCell* cell = GetMapCell(cx, cy))
                floating = (cell->word & kCellFloating) != 0;
    if (!floating)
        return kWhirlpoolTickMs;
    // The rectangle includes its last cell, hence the - 1: a whirlpool at column 10 covers 10 to
    // 12.
    const TShortRect rect{tileX, tileY, static_cast<std::int16_t>(tileX + kFootprint - 1),
                          static_cast<std::int16_t>(tileY + kFootprint - 1)};
    ObjList* ships = CollectObjectsInRectByCells(rect, FilterShip, 0, 0);
    if (!ships)
        return kWhirlpoolTickMs;
    // Damage may end a ship: the handles are taken first and looked up one
    // by one.
    std::vector<TObjectHandle> handles;
    ObjList::TNode* it = nullptr;
    for (TObjectHandle handle = ships->GetFirstNode(it); it; handle = ships->GetNextNode(it))
        handles.push_back(handle);
    // The list belongs to the caller and must be freed here; the copied handles outlive it.
    delete ships;
    for (const TObjectHandle handle : handles)
        if (CWVisualObject* ship = handle ? GetObjectByHandle(handle) : nullptr)
            ship->TakeDamage(kWhirlpoolDamageKind, kWhirlpoolDamage, m_caster);
    return kWhirlpoolTickMs;
}

std::uint32_t CWWhirlpool::MoveStep() {
    // The count falls before it is tested: from 15 steps, 14 may drift and the fifteenth ends the
    // whirlpool. The guard keeps a count of 0 from wrapping round.
    if (m_stepsLeft > 0)
        --m_stepsLeft;
    if (m_stepsLeft == 0) {
        DestroyObject(this);
        return 0;
    }
    // Two separate statements fix the order of the draws, x before y; within one argument list C++
    // would leave that order open. Both are drawn even if the move is then refused.
    const std::int32_t dx = GetGameRandom(-1, 1, kRandomTagDrift);
    const std::int32_t dy = GetGameRandom(-1, 1, kRandomTagDrift);
    const auto x = static_cast<std::int16_t>(tileX + dx);
    const auto y = static_cast<std::int16_t>(tileY + dy);
    // A refused cell costs the step: the whirlpool stays where it is and draws again at the next
    // one.
    if (CanPlaceAt(x, y, layer)) {
        // The cell changes now; the pixels glide after it.
        SetTilePosition(x, y, 1);
        m_glideStepsLeft = static_cast<std::uint8_t>(m_glideSteps);
    }
    return kWhirlpoolStepMs;
}

std::uint32_t CWWhirlpool::Animate() {
    if (m_glideStepsLeft != 0) {
        const std::int32_t goalX = tileX * 32;
        const std::int32_t goalY = tileY * 32;
        // Divides the remaining distance by the remaining calls, so rounding never adds up and the
        // last call, with divisor 1, lands exactly. For 32 pixels in 6 calls the moves are 5, 5,
        // 5, 5, 6 and 6.
        const auto x = static_cast<std::int16_t>(pixelX + (goalX - pixelX) / m_glideStepsLeft);
        const auto y = static_cast<std::int16_t>(pixelY + (goalY - pixelY) / m_glideStepsLeft);
        --m_glideStepsLeft;
        SetPixelPosition(x, y);
    }
    StepFrame(1, 0);
    return m_animationPeriod;
}

void CWWhirlpool::PlaceOnCell() {
    SetPixelPosition(static_cast<std::int16_t>(tileX * 32), static_cast<std::int16_t>(tileY * 32));
    // The picture is already on its cell, so an unfinished glide is dropped.
    m_glideStepsLeft = 0;
    if ((m_flags & kObjHidden) || IsTrial())
        return;
    CThreadManager* manager = GetThreadManager();
    if (!manager)
        return;
    // HoldsRecord must come first, since the kept pointer may name a record the manager no longer
    // has. A pending animation is moved rather than joined by a second one, which would run the
    // frames too fast.
    if (delayedThread && manager->HoldsRecord(delayedThread) &&
        delayedThread->MessageID == kMsgWhirlpoolAnimation)
        manager->Reschedule(delayedThread, GetGameTime() + m_animationPeriod);
    else
        delayedThread = manager->PostMessage(this, m_animationPeriod, kMsgWhirlpoolAnimation, 0, 0);
}

void CWWhirlpool::Show() {
    CWVisualObject::Show();
    PlaceOnCell();
}

void CWWhirlpool::Hide() {
    // Cancelled before the root hides the object; PlaceOnCell posts a new message at the next
    // Show.
    CancelDelayedMessage();
    CWVisualObject::Hide();
}

std::uint32_t CWWhirlpool::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    // Load reads these fields in the same order and widths; a change here needs the same change
    // there.
    WriteSaveU32(writer, m_stepsLeft);
    WriteSaveU8(writer, m_glideStepsLeft);
    WriteSaveU16(writer, m_caster);
    WriteSaveU32(writer, m_animationPeriod);
    WriteSaveU32(writer, m_glideSteps);
    return 0;
}

std::uint32_t CWWhirlpool::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    const std::uint32_t stepsLeft = ReadSaveU32(reader);
    const std::uint8_t glideLeft = ReadSaveU8(reader);
    const TObjectHandle caster = ReadSaveU16(reader);
    const std::uint32_t period = ReadSaveU32(reader);
    const std::uint32_t glideSteps = ReadSaveU32(reader);
    // Checked once for all five reads, before a member of this class is changed.
    if (reader.Failed())
        return 1;
    m_stepsLeft = stepsLeft;
    m_glideStepsLeft = glideLeft;
    m_caster = caster;
    // A period of 0 would make the animation come again at once for ever.
    m_animationPeriod = period != 0 ? period : kDefaultAnimationPeriod;
    m_glideSteps = glideSteps;
    return 0;
}

#include "game/units/Eagle.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/units/Creatures.h"

namespace {

constexpr std::uint32_t kStayInHolderDelay = 10000;

std::uint16_t EagleWanderStep(CWUnit& unit, TCmdThread&, std::uint32_t&) {
    return WanderStep(unit);
}

} // namespace

std::int16_t ClampEaglePixel(std::int32_t value, std::int32_t mapPixels) {
    std::int32_t low = kEagleEdgeLeftTop;
    std::int32_t high = mapPixels - kEagleEdgeRightBottom;
    if (low > high)
        low = high = mapPixels / 2;
    return static_cast<std::int16_t>(value < low ? low : (value > high ? high : value));
}

CWEagle::CWEagle() {
    shadowX = 40;
    shadowY = 70;
}

std::uint32_t CWEagle::OnMessage(TCmdThread* thread) {
    if (thread && thread->MessageID == kMsgProgramStep && currentCmd && program &&
        currentCmd->Id() == kCmdWander && thread->State != kThreadStatePending &&
        thread->State != kThreadStateNoManna)
        return RunOwnProgramStep(*this, *thread, EagleWanderStep);
    return CWFlyingUnit::OnMessage(thread);
}

std::uintptr_t CWEagle::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id == kQueryAnimal)
        return 1;
    return CWFlyingUnit::Query(id, argument);
}

void CWEagle::SetPixelPosition(std::int16_t x, std::int16_t y) {
    const std::int32_t size = GetMapSize();
    if (size <= 0) {
        CWFlyingUnit::SetPixelPosition(x, y);
        return;
    }
    CWFlyingUnit::SetPixelPosition(ClampEaglePixel(x, size * 32), ClampEaglePixel(y, size * 32));
}

bool CWEagle::CanStandAt(TShortPoint) {
    return true;
}

std::uint32_t CWEagle::TakeDamage(std::uint16_t, std::uint16_t, TObjectHandle) {
    return 1;
}

void CWEagle::UsePower(tagOrderDef*) {}

TProgram* CWEagle::MakeDefaultProgram(std::uint32_t delay) {
    if (preIdleProgram)
        return CWFlyingUnit::MakeDefaultProgram(delay);
    if (m_flags & kObjInside) {
        TProgram* p = NewProgram(kProgStayInHolder, 1);
        p->SetPriority(kProgramPriorityIdle);
        SetProgramCmd(p, 1, kCmdDelay, 1, 1, 1, 1)->SetA(kStayInHolderDelay);
        return p;
    }
    return MakeEagleIdleProgram(this);
}

std::uint32_t CWEagle::Save(CSaveWriter& writer) const {
    if (CWFlyingUnit::Save(writer) != 0)
        return 1;
    WriteSaveU8(writer, flightDirection);
    writer.WriteSaveField(flightState, sizeof flightState);
    WriteSaveU16(writer, turnCounter);
    WriteSaveU16(writer, stepCounter);
    return 0;
}

std::uint32_t CWEagle::Load(CSaveReader& reader) {
    if (CWFlyingUnit::Load(reader) != 0)
        return 1;
    const std::uint8_t direction = ReadSaveU8(reader);
    std::uint8_t state[kEagleFlightStateSize] = {};
    reader.ReadSaveField(state, sizeof state);
    const std::uint16_t turns = ReadSaveU16(reader);
    const std::uint16_t steps = ReadSaveU16(reader);
    if (reader.Failed() || direction > 7)
        return 1;
    flightDirection = direction;
    for (std::size_t i = 0; i < kEagleFlightStateSize; ++i)
        flightState[i] = state[i];
    turnCounter = turns;
    stepCounter = steps;
    return 0;
}

std::uint32_t CWEagle::GetSyncChecksum() {
    return CWFlyingUnit::GetSyncChecksum() + flightDirection + turnCounter + stepCounter;
}

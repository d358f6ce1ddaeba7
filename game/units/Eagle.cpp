/*
 * Makes a flying unit that wanders by itself and turns in curves instead of on the spot. The
 * default program supplies the wandering, whose steps OnMessage runs, and FindUnitPath bends each
 * path found to suit the current flight direction. MoveStep renews that direction after a change
 * of cell, so the next path search starts from the way the eagle really flew. The direction and
 * the counters are saved and enter the sync checksum.
 */
#include "game/units/Eagle.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/units/Creatures.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint32_t kStayInHolderDelay = 10000;

// Fits WanderStep, which needs only the unit, to the step signature that RunOwnProgramStep takes;
// the delay is left as the caller set it.
std::uint16_t EagleWanderStep(CWUnit& unit, TCmdThread&, std::uint32_t&) {
    return WanderStep(unit);
}

// Neighbouring entries lie an eighth of a turn apart, so turning is adding or subtracting 1 and
// masking with 7. The curve in FindUnitPath depends on this order.
constexpr TShortPoint kFlightSteps[8] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                         {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
// Cells flown before each eighth of a turn of a curve.
constexpr int kCurveCellsPerTurn = 2;

std::int32_t Sign(std::int32_t value) {
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

} // namespace

TShortPoint GetFlightStep(std::uint8_t direction) {
    return kFlightSteps[direction & 7];
}

// Only the signs count: (5, -1) gives 3, just as (1, -1) does. No difference at all also gives 0,
// the same answer as (0, +1), so a caller must rule that case out first.
std::uint8_t GetFlightDirection(std::int32_t dx, std::int32_t dy) {
    const std::int32_t sx = Sign(dx);
    const std::int32_t sy = Sign(dy);
    for (std::uint8_t direction = 0; direction < 8; ++direction)
        if (kFlightSteps[direction].x == sx && kFlightSteps[direction].y == sy)
            return direction;
    return 0;
}

std::int16_t ClampEaglePixel(std::int32_t value, std::int32_t mapPixels) {
    std::int32_t low = kEagleEdgeLeftTop;
    std::int32_t high = mapPixels - kEagleEdgeRightBottom;
    // A map of 640 pixels would give low 320 and high 288; both then become 320, the middle.
    if (low > high)
        low = high = mapPixels / 2;
    return static_cast<std::int16_t>(value < low ? low : (value > high ? high : value));
}

CWEagle::CWEagle() {
    shadowX = 40;
    shadowY = 70;
}

std::uint32_t CWEagle::OnMessage(TCmdThread* thread) {
    // Steps of other commands, and Wander threads that are pending or short of manna, take the
    // flying unit's usual way.
    if (thread && thread->MessageID == kMsgProgramStep && currentCmd && program &&
        currentCmd->Id() == kCmdWander && thread->State != kThreadStatePending &&
        thread->State != kThreadStateNoManna)
        return RunOwnProgramStep(*this, *thread, EagleWanderStep);
    return CWFlyingUnit::OnMessage(thread);
}

void CWEagle::SetPixelPosition(std::int16_t x, std::int16_t y) {
    const std::int32_t size = GetMapSize();
    // Without a map the clamp would turn every position into 0, so the position passes unchanged.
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
    // Tested first, so a kept program wins even while the eagle is inside a holder.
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

std::uint32_t CWEagle::FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                                    std::uint16_t& outDepth, std::uint32_t flags) {
    if (HasReachedTarget(goal, depth)) {
        FreeMoveList(outMoves);
        outDepth = depth;
        return 1;
    }
    if (!CWFlyingUnit::FindUnitPath(goal, depth, outMoves, outDepth, flags))
        return 0;
    // Leading entries on the eagle's own cell are skipped, because a step of no length would read
    // as direction 0.
    const TUnitMove* first = outMoves;
    while (first && first->x == tileX && first->y == tileY)
        first = first->next;
    const std::int32_t size = GetMapSize();
    if (!first || size <= 0)
        return 1;
    const std::uint8_t pathDirection = GetFlightDirection(first->x - tileX, first->y - tileY);
    // How many eighths the flight is ahead of the path, modulo 8. Flight 1 and path 7 give 2: two
    // eighths apart, although the numbers differ by 6. Values 0, 1 and 7 need no curve.
    const std::uint8_t d = static_cast<std::uint8_t>((flightDirection - pathDirection) & 7);
    if (d == 0 || d == 1 || d == 7)
        return 1;

    // The curve: an eighth of a turn every two cells, the shorter way round,
    // until the way to the path's end lies within an eighth of the flight;
    // then straight on to that end.
    const TUnitMove* last = first;
    while (last->next)
        last = last->next;
    // A lead of 2 to 4 is shortest undone by counting down, 5 to 7 by counting up; at exactly half
    // a turn, 4, the eagle counts down.
    const int turn = d <= 4 ? -1 : 1;
    std::vector<TUnitMove> cells;
    std::int32_t x = tileX;
    std::int32_t y = tileY;
    // Appends one cell held inside the map and moves x and y to it, so later directions are
    // measured from the clamped cell. Along an edge the same cell may come twice.
    auto add = [&](std::int32_t cx, std::int32_t cy) {
        x = cx < 0 ? 0 : (cx >= size ? size - 1 : cx);
        y = cy < 0 ? 0 : (cy >= size ? size - 1 : cy);
        TUnitMove move;
        move.x = static_cast<std::int16_t>(x);
        move.y = static_cast<std::int16_t>(y);
        cells.push_back(move);
    };
    // The direction flown last.
    std::uint8_t direction = flightDirection;
    // Eight turns make a full circle. The limit stops an eagle whose goal lies inside its turning
    // circle from going round without end.
    for (int turns = 0; turns < 8 && (x != last->x || y != last->y); ++turns) {
        const std::uint8_t toEnd = GetFlightDirection(last->x - x, last->y - y);
        const std::uint8_t left = static_cast<std::uint8_t>((direction - toEnd) & 7);
        if (left == 0 || left == 1 || left == 7)
            break;
        direction = static_cast<std::uint8_t>((direction + turn) & 7);
        for (int i = 0; i < kCurveCellsPerTurn; ++i)
            add(x + kFlightSteps[direction].x, y + kFlightSteps[direction].y);
    }
    // Taken before the straight part, so that only cells of the curve reach the turn counter.
    const std::size_t added = cells.size();
    // Goes diagonally while both coordinates differ, then along one axis: an end 5 by 2 cells away
    // takes two diagonal steps and three straight ones.
    while (x != last->x || y != last->y)
        add(x + Sign(last->x - x), y + Sign(last->y - y));
    // The first step may point aside while the path's end already lies nearly ahead. No curve is
    // needed then, and the path found stays.
    if (added == 0)
        return 1;
    // The links are set only now, because a growing vector may move its elements and leave earlier
    // pointers dangling.
    for (std::size_t i = 0; i + 1 < cells.size(); ++i)
        cells[i].next = &cells[i + 1];
    cells.back().next = nullptr;
    // The cells die with this call, so the caller gets a copy. The old path is freed only once the
    // copy exists; if copying fails, the caller still has the path found.
    TUnitMove* bent = CopyMoveList(cells.data());
    if (!bent)
        return 1;
    FreeMoveList(outMoves);
    outMoves = bent;
    turnCounter = static_cast<std::uint16_t>(turnCounter + added);
    return 1;
}

std::uint32_t CWEagle::MoveStep() {
    const std::int16_t fromX = tileX;
    const std::int16_t fromY = tileY;
    // The step may end the unit. The handle is looked up again before any member is read, and the
    // direction changes only when the cell did, since standing still would turn it to 0.
    const TObjectHandle self = m_handle;
    const std::uint32_t result = CWFlyingUnit::MoveStep();
    if (GetObjectByHandle(self) == this && (tileX != fromX || tileY != fromY))
        flightDirection = GetFlightDirection(tileX - fromX, tileY - fromY);
    return result;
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
    // Everything is read into locals first, so a short record or a direction above 7 leaves the
    // eagle's own fields as they were. The order must match Save.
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
    // The flight state bytes are saved but do not count here.
    return CWFlyingUnit::GetSyncChecksum() + flightDirection + turnCounter + stepCounter;
}

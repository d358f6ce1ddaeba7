// The walk of a unit: its path from the path finder, one cell per step, the
// waits while another unit stands in the way, new paths around obstacles and
// around a unit that waits for this one's cell, and the three thread states of
// the Move command (start, walking, blocked).
#include "game/units/Unit.h"

#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/UnitGroupSeam.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A unit stands aside from a cell that carries this bit as from an occupier.
constexpr std::uint32_t kCellWaitBit = kCellGateShut;
// A target with this flag is followed at the place it was ordered to.
constexpr std::uint32_t kObjStaysTarget = 0x40000;
constexpr std::uint8_t kSpellCloak = 9;

// The objects that stand in a unit's way: units and buildings other than the
// unit itself (param).
int FilterOtherOccupier(CWVisualObject* object, int*, std::uintptr_t param) {
    return object != reinterpret_cast<CWVisualObject*>(param) &&
           (object->GetFlags() & (kObjUnit | kObjBuilding));
}

// The step rule of a mover on `layer`: a unit larger than one cell (a war
// machine) takes the rule that tests its whole footprint, or its path would
// lead through gaps it cannot pass and it would stop at the first of them.
TPathCostFunc CostRuleOf(std::uint8_t layer, bool large) {
    switch (layer) {
    case 0:
        return large ? AirAreaStepCost : AirStepCost;
    case 2:
        return large ? WaterAreaStepCost : WaterStepCost;
    default:
        return large ? GroundAreaStepCost : GroundStepCost;
    }
}

} // namespace

// ---- Helpers ----

TMapBlock* CWUnit::BlockOfCell(std::int32_t x, std::int32_t y) {
    return GetMapBlockOfCell(x, y);
}

std::uint32_t CWUnit::CountMoves() const {
    std::uint32_t count = 0;
    for (const TUnitMove* move = moves; move; move = move->next)
        ++count;
    return count;
}

bool CWUnit::HasReachedTarget(const TShortRect& rect, std::uint16_t depth) const {
    const std::int32_t left = std::min(rect.left, rect.right) - depth;
    const std::int32_t right = std::max(rect.left, rect.right) + depth;
    const std::int32_t top = std::min(rect.top, rect.bottom) - depth;
    const std::int32_t bottom = std::max(rect.top, rect.bottom) + depth;
    const std::int32_t x0 = tileX;
    const std::int32_t y0 = tileY;
    const std::int32_t x1 = tileX + width - 1;
    const std::int32_t y1 = tileY + length - 1;
    return x1 >= left && x0 <= right && y1 >= top && y0 <= bottom;
}

TShortRect CWUnit::MoveGoal() const {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    if (!in)
        return TShortRect{tileX, tileY, tileX, tileY};
    const std::int16_t last = static_cast<std::int16_t>(GetMapSize() > 0 ? GetMapSize() - 1 : 0);
    auto clamp = [last](std::int16_t value) {
        return value < 0 ? std::int16_t{0} : (value > last ? last : value);
    };
    TShortRect goal;
    goal.left = clamp(std::min(in->X1(), in->X2()));
    goal.right = clamp(std::max(in->X1(), in->X2()));
    goal.top = clamp(std::min(in->Y1(), in->Y2()));
    goal.bottom = clamp(std::max(in->Y1(), in->Y2()));
    return goal;
}

std::uint16_t CWUnit::MoveArrivalDepth() const {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    if (!in)
        return 0;
    const auto depth = static_cast<std::uint16_t>(in->A());
    return in->Handle() != 0 && depth == 0 ? std::uint16_t{1} : depth;
}

CWVisualObject* CWUnit::FindOccupier(std::int16_t x, std::int16_t y) {
    for (std::int16_t dy = 0; dy < length; ++dy) {
        for (std::int16_t dx = 0; dx < width; ++dx) {
            const TShortPoint cell{static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy)};
            if (CWVisualObject* found =
                    FindObjectAtCell(cell, FilterOtherOccupier, reinterpret_cast<std::uintptr_t>(this), 0))
                return found;
        }
    }
    return nullptr;
}

// A computer player's idle unit that stands on the next cell of a walker of
// its own kingdom steps to a free neighbouring cell, off the walker's way:
// the soldiers that its idle step gathers by a storehouse would otherwise
// hold its workers back for good. A player's own units wait for each other
// as they always did: the player moves them. Of several units on that cell
// the one with the lowest handle is asked (the order of a cell's objects is
// not kept by a save), and the neighbours are tried in a fixed order, so
// every machine and every loaded game moves it alike.
namespace {

struct TGiveWaySearch {
    const CWUnit* mover;
    CWUnit* chosen;
};

int FilterIdleOwnUnit(CWVisualObject* object, int*, std::uintptr_t param) {
    auto* search = reinterpret_cast<TGiveWaySearch*>(param);
    CWUnit* unit = AsUnit(object);
    if (!unit || unit == search->mover || unit->kingdom != search->mover->kingdom || unit->IsLarge() ||
        (unit->GetFlags() & (kObjInside | kObjNotOnMap | kObjDying)) || unit->waitX != -1)
        return 0;
    const TProgram* current = unit->program;
    if (current && (current->Kind() != kProgIdle || current->Current() >= current->Count() ||
                    current->Cmd(current->Current())->Id() != kCmdIdle))
        return 0;
    if (!search->chosen || unit->GetHandle() < search->chosen->GetHandle())
        search->chosen = unit;
    return 0;
}

} // namespace

void CWUnit::AskToGiveWay(std::int16_t cellX, std::int16_t cellY) {
    CAiServices& ai = GetAiServices();
    if (!ai.HasAiManager() || !ai.HasComputerPlayer(kingdom))
        return;
    TGiveWaySearch search{this, nullptr};
    FindObjectAtCell(TShortPoint{cellX, cellY}, FilterIdleOwnUnit, reinterpret_cast<std::uintptr_t>(&search),
                     0);
    CWUnit* other = search.chosen;
    if (!other)
        return;
    // The mover's cell and the next three cells of its way stay free.
    auto onTheWay = [this](std::int16_t x, std::int16_t y) {
        if (x == tileX && y == tileY)
            return true;
        const TUnitMove* m = moves;
        for (int i = 0; m && i < 3; ++i, m = m->next)
            if (m->x == x && m->y == y)
                return true;
        return false;
    };
    static constexpr std::int8_t kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    for (const auto& d : kAround) {
        const auto x = static_cast<std::int16_t>(other->tileX + d[0]);
        const auto y = static_cast<std::int16_t>(other->tileY + d[1]);
        if (!IsCellInMap(x, y) || onTheWay(x, y) || !other->CanStandAt(TShortPoint{x, y}))
            continue;
        other->SetProgram(MakeMoveProgram(x, y, 0, 0, 0), kProgramPriorityIdle);
        return;
    }
}

// ---- Paths ----

std::uint32_t CWUnit::FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                                   std::uint16_t& outDepth, std::uint32_t flags) {
    return FindPathWith(CostRuleOf(layer, IsLarge()), goal, depth, outMoves, outDepth, flags);
}

std::uint32_t CWUnit::FindPathWith(TPathCostFunc cost, const TShortRect& goal, std::uint16_t depth,
                                   TUnitMove*& outMoves, std::uint16_t& outDepth, std::uint32_t flags) {
    // The old path's records carry the new one.
    TUnitMove* spare = outMoves;
    outMoves = nullptr;
    TPathRequest request;
    request.startX = m_hasPathStart ? m_pathStart.x : tileX;
    request.startY = m_hasPathStart ? m_pathStart.y : tileY;
    request.width = static_cast<std::uint16_t>(width > 0 ? width : 1);
    request.height = static_cast<std::uint16_t>(length > 0 ? length : 1);
    request.goal = GoalWithinRadius;
    request.cost = cost;
    request.goalX0 = goal.left;
    request.goalY0 = goal.top;
    request.goalX1 = goal.right;
    request.goalY1 = goal.bottom;
    request.radius = depth;
    request.flags = flags;
    if (!FindPathReusing(request, spare)) {
        FreeMoveList(request.moves);
        return 0;
    }
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager() && ai.HasComputerPlayer(kingdom)) {
        // A wall in the way becomes a target of the kingdom's units.
        ai.MarkBlockingWalls(*this, request, true);
        ai.AdjustUnitPath(*this, request.moves);
        if (!request.moves)
            return 0;
    }
    outMoves = request.moves;
    outDepth = depth;
    return 1;
}

std::uint32_t CWUnit::FindUnitPathFrom(TShortPoint start, const TShortRect& goal, std::uint16_t depth,
                                       TUnitMove*& outMoves) {
    m_hasPathStart = true;
    m_pathStart = start;
    std::uint16_t reached = 0;
    const std::uint32_t found = FindUnitPath(goal, depth, outMoves, reached, 0);
    m_hasPathStart = false;
    return found;
}

namespace {

// How far along a bridge's lane the way off it is looked for.
constexpr std::int32_t kBridgeLaneReach = 24;

bool IsBridgeLane(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    return cell && (cell->word & kCellGroundOpen) && !(cell->word & kCellClosed);
}

} // namespace

bool CWUnit::WalkOffBridge() {
    if (layer != 1 || (m_flags & (kObjInside | kObjNotOnMap)) || !IsBridgeLane(tileX, tileY))
        return false;
    const std::int32_t size = GetMapSize();
    // Breadth first along the lane, the eight neighbours in a fixed order:
    // the first cell off the lane where the unit can stand. The first search
    // goes only over lane cells nobody stands on (an end it can reach now);
    // without one the second goes to the nearest end past the others (they
    // walk off too, and make way).
    constexpr std::int32_t kSteps[8][2] = {{0, -1}, {1, 0}, {0, 1},  {-1, 0},
                                           {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    const TShortPoint own{tileX, tileY};
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<TShortPoint> queue{own};
        std::vector<TShortPoint> seen{own};
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const TShortPoint at = queue[i];
            for (const auto& step : kSteps) {
                const std::int32_t x = at.x + step[0];
                const std::int32_t y = at.y + step[1];
                if (x < 0 || y < 0 || x >= size || y >= size ||
                    std::max(std::abs(x - own.x), std::abs(y - own.y)) > kBridgeLaneReach)
                    continue;
                const TShortPoint cell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
                if (std::any_of(seen.begin(), seen.end(),
                                [&](const TShortPoint& p) { return p.x == cell.x && p.y == cell.y; }))
                    continue;
                seen.push_back(cell);
                SetCellBlocked(own, false);
                const bool free = CanStandAt(cell);
                SetCellBlocked(own, true);
                if (!IsBridgeLane(x, y)) {
                    if (free) {
                        SetProgram(MakeMoveProgram(cell.x, cell.y, 0, 0, 0), 0);
                        return true;
                    }
                    continue;
                }
                if (free || pass == 1)
                    queue.push_back(cell);
            }
        }
    }
    return false;
}

bool CWUnit::Repath() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const auto depth = static_cast<std::uint16_t>(in ? in->A() : 0);
    std::uint16_t reached = 0;
    return FindUnitPath(MoveGoal(), depth, moves, reached, 0) != 0;
}

void CWUnit::SetDestSlot(TMapBlock* slot) {
    if (containedObjects) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* inside = containedObjects->First(it); inside;
             inside = containedObjects->Next(it))
            if (CWUnit* unit = AsUnit(inside))
                unit->SetDestSlot(slot);
    }
    // The AI hears of the new destination while the old one is still set.
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnUnitDestination(*this, slot);
    destSlot = slot;
}

// ---- Steps ----

void CWUnit::DropMovesAtOwnCell() {
    while (moves && moves->x == tileX && moves->y == tileY) {
        TUnitMove* done = moves;
        moves = done->next;
        done->next = nullptr;
        FreeMoveList(done);
    }
}

std::uint32_t CWUnit::MoveStep() {
    TCmdThread* thread = programThread;
    const std::uint16_t depth = MoveArrivalDepth();
    DropMovesAtOwnCell();
    if (!moves)
        return HasReachedTarget(MoveGoal(), depth) ? 1 : 2;
    waitX = -1;
    extraWord = 0;
    animCounter = 0;
    const bool wasWaiting = thread && thread->State == kMoveStateBlocked;
    if (thread)
        thread->Params = 0;

    // The unit's own cells do not stand in its way.
    auto canStep = [this](const TUnitMove* next) {
        const bool onMap = !(m_flags & (kObjInside | kObjNotOnMap));
        if (onMap)
            SetCellBlocked(TShortPoint{tileX, tileY}, false);
        const bool free = CanStandAt(TShortPoint{next->x, next->y});
        if (onMap)
            SetCellBlocked(TShortPoint{tileX, tileY}, true);
        return free;
    };

    if (!canStep(moves)) {
        CWVisualObject* occupier = FindOccupier(moves->x, moves->y);
        const CWUnit* waiting = occupier ? AsUnit(occupier) : nullptr;
        const bool facingEachOther = waiting && waiting->waitX == tileX && waiting->waitY == tileY;
        if (occupier && !facingEachOther) {
            AskToGiveWay(moves->x, moves->y);
            if (thread)
                thread->State = kMoveStateBlocked;
            waitX = moves->x;
            waitY = moves->y;
            return kMoveWaitMs;
        }
        // Two units facing each other, or a cell blocked otherwise: a way
        // around.
        if (!Repath())
            return 2;
        DropMovesAtOwnCell();
        if (!moves)
            return HasReachedTarget(MoveGoal(), depth) ? 1 : 2;
        if (!canStep(moves)) {
            if (thread)
                thread->State = kMoveStateBlocked;
            return kMoveWaitMs;
        }
    }

    const std::int16_t x = moves->x;
    const std::int16_t y = moves->y;
    if (wasWaiting)
        ScheduleAnimation();
    if (thread)
        thread->State = kMoveStateWalking;
    SetFacing(GetDirection8(x, y, tileX, tileY));
    // The cell changes now; the pixels follow with the animation.
    SetTilePosition(x, y, 1);
    if (m_flags & kObjHidden)
        SetPixelPosition(static_cast<std::int16_t>(x * 32), static_cast<std::int16_t>(y * 32));
    return 0;
}

TUnitMove* CWUnit::NextMove() {
    if (moves) {
        TUnitMove* done = moves;
        moves = done->next;
        done->next = nullptr;
        FreeMoveList(done);
    }
    const std::uint16_t depth = MoveArrivalDepth();
    if (!moves && !HasReachedTarget(MoveGoal(), depth))
        Repath();
    if (moves && HasReachedTarget(MoveGoal(), depth) && moves->x == tileX && moves->y == tileY)
        return nullptr;
    return moves;
}

std::uint16_t CWUnit::MoveCommandStep(std::uint32_t& delay) {
    TCmdThread* thread = programThread;
    TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    if (!thread || !in)
        return 2;
    if (raceDef && raceDef->pictures[PIC_BASE] && GetCurrentDrawDef() != raceDef->pictures[PIC_BASE]) {
        const std::uint8_t facing = GetFacing();
        SetDrawDef(nullptr, -1, 0, 0);
        SetFacing(facing);
    }
    const TObjectHandle targetHandle = in->Handle();
    CWVisualObject* targetObject = targetHandle ? GetObjectByHandle(targetHandle) : nullptr;
    if (targetObject && (targetObject->spellEffects & (1u << kSpellCloak)) &&
        targetObject->kingdom != kingdom && TestDiplomacy(kingdom, targetObject->kingdom, kDiploAlly) == 0)
        return 2;
    const auto depth = static_cast<std::uint16_t>(in->A());
    const std::uint16_t arrival = MoveArrivalDepth();

    // 0 stepped, 1-4 a result, more a delay.
    auto afterStep = [&](std::uint32_t stepped) -> std::uint16_t {
        if (stepped == 0) {
            ScheduleAnimation();
            delay = WalkStepTime();
            return 0;
        }
        if (stepped <= 4)
            return static_cast<std::uint16_t>(stepped);
        delay = stepped;
        return 0;
    };

    switch (thread->State) {
    case kMoveStateStart: {
        // A target object that the rectangle does not hold whole is looked
        // for where it stands now: a victim that fled while the unit struck
        // out of reach, or the next building of a builder whose rectangle
        // is still that of the last one. Else the unit counts as arrived at
        // the old place and never comes nearer, or walks to a corner of a
        // building that it can never stand next to.
        if (targetObject && !(targetObject->GetFlags() & kObjStaysTarget)) {
            TShortRect where;
            targetObject->GetTileRect(where);
            const TShortRect aimed = MoveGoal();
            if (where.left < aimed.left || where.right > aimed.right || where.top < aimed.top ||
                where.bottom > aimed.bottom)
                in->SetArea(where.left, where.top, where.right, where.bottom);
        }
        const TShortRect goal = MoveGoal();
        in->SetArea(goal.left, goal.top, goal.right, goal.bottom);
        std::uint16_t reached = 0;
        bool found = false;
        // A member of a group takes its share of the group's way; without a
        // target object its own end cell becomes the command's goal, so that
        // the members keep their cells (and a formation its shape). A member
        // larger than one cell finds its own way: the group's way is found
        // by whichever member asks first, and a war machine's way, bent
        // round every gap it cannot pass, or a soldier's through such gaps,
        // would leave the others stuck where the first could not go on.
        if (group && !IsLarge()) {
            if (TUnitMove* shared = FindGroupDestSlot(*this, goal, targetHandle, depth)) {
                FreeMoveList(moves);
                moves = shared;
                found = true;
                if (targetHandle == 0) {
                    const TUnitMove* last = shared;
                    while (last->next)
                        last = last->next;
                    in->SetArea(last->x, last->y, last->x, last->y);
                }
            }
        }
        if (!found)
            found = FindUnitPath(goal, depth, moves, reached, 0) != 0;
        if (found) {
            SetDestSlot(BlockOfCell(goal.left, goal.top));
            return afterStep(MoveStep());
        }
        SetDestSlot(BlockOfCell(tileX, tileY));
        return HasReachedTarget(goal, arrival) ? 1 : 2;
    }
    case kMoveStateWalking: {
        bool repathed = false;
        if (targetHandle != 0) {
            if (!targetObject)
                return 2;
            TShortRect where;
            targetObject->GetTileRect(where);
            const TShortRect goal = MoveGoal();
            const bool moved = where.right < goal.left || where.left > goal.right ||
                               where.bottom < goal.top || where.top > goal.bottom;
            if (!(targetObject->GetFlags() & kObjStaysTarget) && moved) {
                in->SetArea(where.left, where.top, where.right, where.bottom);
                if (!Repath())
                    return 2;
                repathed = true;
            } else if (HasReachedTarget(goal, arrival)) {
                return 1;
            }
        }
        if (const std::uint32_t abort = CheckCommandAbort())
            return static_cast<std::uint16_t>(abort);
        if (repathed || NextMove()) {
            const std::uint32_t stepped = MoveStep();
            if (stepped == 1 || stepped == 2)
                return static_cast<std::uint16_t>(stepped);
            return afterStep(stepped);
        }
        return HasReachedTarget(MoveGoal(), arrival) ? 1 : 2;
    }
    case kMoveStateBlocked: {
        thread->Params += 1;
        if (moves && thread->Params < kMoveTries) {
            const bool onMap = !(m_flags & (kObjInside | kObjNotOnMap));
            if (onMap)
                SetCellBlocked(TShortPoint{tileX, tileY}, false);
            const bool free = CanStandAt(TShortPoint{moves->x, moves->y});
            if (onMap)
                SetCellBlocked(TShortPoint{tileX, tileY}, true);
            const TMapCell* cell = GetMapCell(moves->x, moves->y);
            if (!free && (FindOccupier(moves->x, moves->y) || (cell && (cell->word & kCellWaitBit)))) {
                delay = kMoveWaitMs;
                return 0;
            }
        }
        FreeMoveList(moves);
        if (!Repath())
            return 2;
        const std::uint32_t stepped = MoveStep();
        if (stepped == 0) {
            ScheduleAnimation();
            delay = WalkStepTime();
            return 0;
        }
        return stepped == 1 ? 1 : 2;
    }
    default:
        return 2;
    }
}

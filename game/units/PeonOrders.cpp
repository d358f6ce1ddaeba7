// The worker's command start checks, the end of its commands, its orders, its
// default action, its idle program and its idle scan.
#include "game/units/Peon.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/path/AreaSearch.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"

#include <algorithm>
#include <vector>

namespace {

// Turns the running command of a worker's program into action, and player or computer orders into
// new programs. ExecuteStep sends each command id to a Begin or search function, which answers 0
// to start the work, 1 or 2 as the command's outcome, or a larger number as a wait in
// milliseconds. The start checks store the target in targetHandle and targetRect, and most set the
// stroke counter on the program; LeaveStep later uses that state to release a field. UsePower,
// MakeOrderProgram and MakeDefaultProgram build the programs, while GetDefaultAction just names
// the action that fits a clicked point.
constexpr std::uint32_t kObjMine = 0x800;
constexpr std::uint32_t kObjFieldFlag = 0x40000;
constexpr std::uint32_t kObjOrdered = 0x10000000;

constexpr std::uint16_t kKindCastle = 44;
constexpr std::uint16_t kKindLumber = 46;
constexpr std::uint16_t kKindFarm = 47;
constexpr std::uint16_t kKindStorage = 51;
constexpr std::uint16_t kKindCow = 110;
constexpr std::uint16_t kKindResItem = 80;

constexpr std::uint16_t kActMine = 8;
constexpr std::uint16_t kActBuild = 13;
constexpr std::uint16_t kActMove = 1;
constexpr std::uint16_t kActDig = 7;
constexpr std::uint16_t kActDeliver = 53;
constexpr std::uint16_t kActCapture = 9;
constexpr std::uint16_t kActRepair = 24;
constexpr std::uint16_t kActMoveRepair = 15;
constexpr std::uint16_t kActChop = 2;
constexpr std::uint16_t kActMilk = 32;
constexpr std::uint16_t kActGather = 30;

// The smallest wait a start check may answer: 1 and 2 are outcomes and 0 starts the work, so a
// remainder of 1 or 2 ms would be misread.
constexpr std::uint32_t kLeastWait = 3;
constexpr std::uint32_t kForgetOrderMs = 15000;
constexpr std::uint32_t kIdleCallMs = 3000;
constexpr std::uint32_t kIdleWorkMs = 30000;
constexpr std::int32_t kLeastDigStrokes = 12;
constexpr std::int32_t kMostDigStrokes = 18;
constexpr std::int16_t kFieldSearchReach = 20;
// How long a worker whose holder is gone waits between two attempts to get out.
constexpr std::uint32_t kHolderGoneDelayMs = 4000;
constexpr std::uint32_t kStayInHolderMs = 10000;

// Resolves a handle afresh on each use, so a stored handle may outlive its object. Handle 0, an
// unknown handle and a dying object all give null.
CWVisualObject* LiveObject(TObjectHandle handle) {
    CWVisualObject* object = handle ? GetObjectByHandle(handle) : nullptr;
    return object && !(object->GetFlags() & kObjDying) ? object : nullptr;
}

bool IsShipKind(std::uint16_t kind) {
    return kind == 23 || kind == 24 || kind == 25 || kind == 136;
}

// A kingdom counts as its own ally without asking the diplomacy matrix. The calls below pass the
// object's kingdom as `from` and the worker's as `to`, so the relation is read from the object's
// side.
bool Allied(std::uint8_t from, std::uint8_t to, std::uint32_t bit) {
    return from == to || TestDiplomacy(from, to, bit) != 0;
}

// The square of cells around an object, cut to the map. With a reach of 20, a worker at column 5
// gets columns 0 to 25, since 5 - 20 is clipped to 0. A map size of 0 still yields cell 0, because
// `last` is held at 0 or more.
TShortRect Square(const CWVisualObject& around, std::int32_t reach) {
    const std::int32_t last = std::max<std::int32_t>(GetMapSize() - 1, 0);
    auto clip = [last](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, 0, last)); };
    return TShortRect{clip(around.tileX - reach), clip(around.tileY - reach), clip(around.tileX + reach),
                      clip(around.tileY + reach)};
}

// The best object of the selector within `reach` cells of the worker, among
// the objects of its kingdom and of the kingdoms of the relation.
CWVisualObject* BestAround(CWVisualObject& self, std::int32_t reach, ObjectSelectFn select,
                           std::uint32_t relation) {
    return SelectBestInRectByBlocks(Square(self, reach), select, reinterpret_cast<std::uintptr_t>(&self), 0,
                                    GetKingdomMask(self.kingdom, relation));
}

// A target on the unit's own cell gives no direction, so the unit keeps its present facing.
void Face(CWUnit& unit, std::int32_t x, std::int32_t y) {
    if (x == unit.tileX && y == unit.tileY)
        return;
    unit.SetFacing(
        GetDirection8(unit.tileX, unit.tileY, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
}

// Aims at the middle cell of the target; for an even size that is the one nearer the top-left. A
// target 4 cells wide at column 10 is faced at column 10 + 3 / 2 = 11.
void FaceObject(CWUnit& unit, const CWVisualObject& target) {
    Face(unit, target.tileX + (target.width - 1) / 2, target.tileY + (target.length - 1) / 2);
}

// The handle of the worker that holds the field, or 0 when there is no claim or the claimant is
// gone or dying. A dead farmer therefore does not keep a field occupied.
TObjectHandle LivingFarmer(const CWVisualObject& field) {
    TFieldClaim claim;
    if (!GetBuildingServices().GetFieldClaim(field, claim))
        return 0;
    return LiveObject(claim.worker) ? claim.worker : 0;
}

int FilterField(CWVisualObject* object, int*, std::uintptr_t) {
    return object && !(object->GetFlags() & kObjDying) && (object->GetFlags() & kObjFieldFlag) ? 1 : 0;
}

// Accepts any object that is not dying, except the one passed in `self`, so that a worker is not
// found as the target of its own click.
int FilterStanding(CWVisualObject* object, int*, std::uintptr_t self) {
    return object && !(object->GetFlags() & kObjDying) && object != reinterpret_cast<CWVisualObject*>(self)
               ? 1
               : 0;
}

// Damaged is not enough: the object must also answer the repairable query with something other
// than 0.
int FilterRepairable(CWVisualObject* object, int*, std::uintptr_t) {
    return object && !(object->GetFlags() & kObjDying) && object->IsDamaged() &&
                   object->Query(kQueryRepairable, 0) != 0
               ? 1
               : 0;
}

int FilterResItemAt(CWVisualObject* object, int*, std::uintptr_t) {
    return object && !(object->GetFlags() & kObjDying) && object->GetClassId() == kKindResItem ? 1 : 0;
}

// The tree test of a default action: a tree at the cell or one of the two
// cells below it.
bool TreeNear(std::int32_t x, std::int32_t y, std::int32_t& treeX, std::int32_t& treeY) {
    // Scans downwards, so the upper of two trees wins: a click at row 8 finds a tree at row 10,
    // but one at row 9 comes first. Leaving the map ends the scan, as the rows below lie outside
    // too.
    for (std::int32_t dy = 0; dy <= 2; ++dy) {
        if (!IsCellInMap(x, y + dy))
            break;
        if (IsStandingTree(x, y + dy)) {
            treeX = x;
            treeY = y + dy;
            return true;
        }
    }
    return false;
}

} // namespace

// ---- Start checks ----

std::int32_t CWPeon::BeginBuild(bool repair) {
    // Start check of both Build and Repair. A missing target or one with nothing left to do
    // answers 1, and a target out of reach answers 2. Otherwise the worker takes the target and
    // faces it, then waits if its last stroke was less than one build animation ago.
    CWVisualObject* target = CommandTarget();
    if (!target)
        return 1;
    if (!IsNextTo(*target))
        return 2;
    if (repair) {
        // Repair asks just for damage; building needs an unfinished building whose kingdom is
        // allied to the worker's.
        if (!target->IsDamaged())
            return 1;
    } else if (!(target->GetFlags() & kObjBuilding) || GetBuildingServices().IsBuildingComplete(*target) ||
               !Allied(target->kingdom, kingdom, kDiploAlly)) {
        return 1;
    }
    targetHandle = target->GetHandle();
    target->GetTileRect(targetRect);
    FaceObject(*this, *target);
    tagDrawDef* build = raceDef ? raceDef->pictures[PIC_BUILD] : nullptr;
    const std::uint32_t cycle = GetAnimationLength(build);
    // Unsigned subtraction keeps the elapsed time right even when the game clock wraps past its
    // 32-bit limit.
    const std::uint32_t elapsed = GetGameTime() - m_lastStroke;
    if (elapsed >= cycle)
        return 0;
    // Holds the stroke rate when a worker leaves a command and starts again at once. With a cycle
    // of 1000 ms and a stroke 300 ms ago, 700 ms are left; that is more than an action time of
    // 500, so the worker stands idle. With 400 ms left the build picture shows already.
    const std::uint32_t left = cycle - elapsed;
    const std::uint32_t action =
        build && build->pMoves && build->pMoves->preAction > 0 ? build->pMoves->preAction : 500;
    if (left <= action)
        ShowWork(build);
    else if (raceDef && raceDef->pictures[PIC_IDLE])
        SetDrawDef(raceDef->pictures[PIC_IDLE], -1, 0, 0);
    return static_cast<std::int32_t>(std::max(left, kLeastWait));
}

std::int32_t CWPeon::BeginChop() {
    // The rectangle comes from the input command when there is one, usually filled by an earlier
    // search or move; otherwise the Chop command carries its own.
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const TShortRect rect{in->X1(), in->Y1(), in->X2(), in->Y2()};
    const TShortPoint tree = GetChopCell(rect);
    // The cells a worker may chop from: the command's rectangle grown by one cell on each side.
    // For corners 9,9 and 11,11 the tree is at 10,10 and the area runs from 8,8 to 12,12. The min
    // and max make it work with corners given in either order.
    const TShortRect near{static_cast<std::int16_t>(std::min(rect.left, rect.right) - 1),
                          static_cast<std::int16_t>(std::min(rect.top, rect.bottom) - 1),
                          static_cast<std::int16_t>(std::max(rect.left, rect.right) + 1),
                          static_cast<std::int16_t>(std::max(rect.top, rect.bottom) + 1)};
    if (!IsStandingTree(tree.x, tree.y) || !PointInRect(tileX, tileY, near))
        return 2;
    ShowWork(raceDef ? raceDef->pictures[PIC_CHOP] : nullptr);
    Face(*this, tree.x, tree.y);
    // From here on the target is the single tree cell, not the wider rectangle of the command. A
    // tree is no object, so the handle is 0.
    targetRect = TShortRect{tree.x, tree.y, tree.x, tree.y};
    targetHandle = 0;
    // The counter lives in the program, so it is set anew with each start of a Chop.
    TUnitCommandState::SetCounter(*program, kWorkStrokes);
    return 0;
}

std::int32_t CWPeon::BeginDig() {
    // Digs the field under the worker's own cell, whatever target the command names. A field with
    // a living farmer answers 2, so two workers do not share one.
    CWVisualObject* field = FindObjectAtCell(TShortPoint{tileX, tileY}, FilterField, 0, 0);
    if (!field || LivingFarmer(*field) != 0)
        return 2;
    ShowWork(raceDef ? raceDef->pictures[PIC_DIG] : nullptr);
    targetHandle = field->GetHandle();
    field->GetTileRect(targetRect);
    // The facing is a look only: the local sequence.
    SetFacing(static_cast<std::uint8_t>(GetLocalRandom(0, 7)));
    // The number of strokes affects play, so it is drawn from the game's random sequence and not
    // from the local one used for the facing. Mixing the two up would let the machines of a shared
    // game drift apart.
    TUnitCommandState::SetCounter(
        *program, static_cast<std::uint32_t>(GetGameRandom(kLeastDigStrokes, kMostDigStrokes, 0)));
    // Claims the field, which makes LivingFarmer answer this worker to others who look at it;
    // LeaveStep gives the claim back.
    GetBuildingServices().SetFieldFarmer(*field, this);
    return 0;
}

std::int32_t CWPeon::BeginMine() {
    // A deposit that is gone, of the wrong sort or exhausted answers 2, and one out of reach
    // answers 1. BeginBuild uses these two numbers the other way round, so the links of a program
    // must be laid for its own command.
    CWVisualObject* deposit = CommandTarget();
    std::uint8_t resource = 255;
    if (!deposit || !(deposit->GetFlags() & kObjMine) ||
        GetBuildingServices().GetDepositRemaining(*deposit, resource) == 0)
        return 2;
    if (!IsNextTo(*deposit))
        return 1;
    targetHandle = deposit->GetHandle();
    deposit->GetTileRect(targetRect);
    TUnitCommandState::SetCounter(*program, kWorkStrokes);
    ShowWork(raceDef ? raceDef->pictures[PIC_MINE] : nullptr);
    FaceObject(*this, *deposit);
    return 0;
}

std::int32_t CWPeon::BeginMilk() {
    CWVisualObject* cow = CommandTarget();
    // CommandTarget already leaves out dying objects; the flag that matters here is the one for a
    // cow that is inside a holder.
    if (!cow || cow->GetClassId() != kKindCow || (cow->GetFlags() & (kObjDying | kObjInside)))
        return 2;
    // Facing the cow first: the cow turns its side to the milker's facing.
    FaceObject(*this, *cow);
    if (!GetMilkingServices().AcceptMilker(*cow, *this))
        return 2;
    // Milk is stored as food (type 2), so a food load may stay and grow. Any other load is dropped
    // and then cleared. This happens after the cow has accepted, so a refusal costs the worker
    // nothing.
    if (carriedType != kCarryNothing && carriedAmount != 0 && carriedType != 2) {
        DropCarriedResource(nullptr);
        SetCarry(kCarryNothing, 0, 0);
    }
    targetHandle = cow->GetHandle();
    cow->GetTileRect(targetRect);
    ShowWork(raceDef ? raceDef->pictures[PIC_MILK] : nullptr);
    FaceObject(*this, *cow);
    return 0;
}

std::int32_t CWPeon::BeginSearch(std::uint16_t id) {
    // The cast to CWVisualObject comes first because the selectors receive a bare integer and turn
    // it back into a pointer of that base type; a derived pointer need not have the same address.
    const std::uintptr_t self = reinterpret_cast<std::uintptr_t>(static_cast<CWVisualObject*>(this));
    // Twice the fog range of the race, or 0 without a race definition, which leaves just the
    // worker's own cell to the searches that use it.
    const std::int32_t reach = 2 * (raceDef ? raceDef->fogRange : 0);
    CWVisualObject* found = nullptr;
    switch (id) {
    case kCmdFindLumber:
        // The three depot searches go through the kingdom's whole building list, so distance does
        // not limit them.
        found = SelectBestInList(GetKingdomBuildings(kingdom), SelectNearestDepotLumber, self, 0);
        break;
    case kCmdFindFarm:
        found = SelectBestInList(GetKingdomBuildings(kingdom), SelectNearestDepotFarm, self, 0);
        break;
    case kCmdFindStorage:
        found = SelectBestInList(GetKingdomBuildings(kingdom), SelectNearestDepotStorage, self, 0);
        break;
    case kCmdFindUnfinishedBuilding:
        found = BestAround(*this, reach, SelectNearestUnfinishedSharedBuilding, kDiploSharedUnits);
        break;
    case kCmdFindBuildingToRepair:
        found = BestAround(*this, reach, SelectNearestDamagedAllyQuery10010, kDiploAlly);
        break;
    case kCmdFindBuildingToCapture:
        found = BestAround(*this, reach, SelectNearestHostileBuilding, kDiploEnemy);
        break;
    case kCmdFindACowToMilk: {
        const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
        // The command's radius is unsigned. Without the cap a value such as 0xFFFFFFFF would
        // become -1 and turn the search square inside out.
        const auto radius = static_cast<std::int32_t>(std::min<std::uint32_t>(in->A(), 0x7FFF));
        found = BestAround(*this, radius, SelectNearestFullCow, kDiploAlly);
        break;
    }
    case kCmdFindField:
        found = SelectBestInRect(Square(*this, kFieldSearchReach), SelectNearestUnclaimedSite, self, 0);
        if (!found)
            return 2;
        // Sends the worker one cell right and below the field's top-left corner. BeginDig then
        // looks for a field at the cell it stands on.
        if (cmdOut)
            cmdOut->SetCell(static_cast<std::int16_t>(found->tileX + 1),
                            static_cast<std::int16_t>(found->tileY + 1));
        found->GetTileRect(targetRect);
        targetHandle = found->GetHandle();
        return 1;
    case kCmdFindTree: {
        std::uint32_t cell = 0;
        if (!FindStandableCellNear(tileX, tileY, reach, &cell))
            return 2;
        // The cell comes packed, column in the low 16 bits and row in the high 16.
        const auto x = static_cast<std::int16_t>(cell & 0xFFFF);
        const auto y = static_cast<std::int16_t>(cell >> 16);
        if (cmdOut)
            cmdOut->SetAround(x, y);
        targetRect = TShortRect{x, y, x, y};
        targetHandle = 0;
        return 1;
    }
    default:
        return 2;
    }
    if (!found)
        return 2;
    // The found object goes into the output command, where a later command reads it as its target.
    // Without an output command the search still answers 1, and the result is lost.
    if (cmdOut) {
        cmdOut->SetB(found->GetHandle());
        // Marks a ship for the commands that follow, which have to deal with a target that can
        // move.
        if (id == kCmdFindBuildingToRepair)
            cmdOut->SetA(IsShipKind(found->GetClassId()) ? 1 : 0);
        else if (id == kCmdFindBuildingToCapture)
            cmdOut->SetA(0);
    }
    return 1;
}

// Commands not handled here go to the gatherer, as does a worker without a running command or
// program, since the start checks read currentCmd and write to program without testing them.
std::int32_t CWPeon::ExecuteStep() {
    if (!currentCmd || !program)
        return CWGatherer::ExecuteStep();
    const std::uint16_t id = currentCmd->Id();
    switch (id) {
    case kCmdDie:
        // The load must drop before the gatherer handles the death.
        DropCarriedResource(nullptr);
        return CWGatherer::ExecuteStep();
    case kCmdBuild:
        return BeginBuild(false);
    case kCmdRepair:
        return BeginBuild(true);
    case kCmdChop:
        return BeginChop();
    case kCmdDig:
        return BeginDig();
    case kCmdMine:
        return BeginMine();
    case kCmdHasMineRes:
        // A branch in a program, not work: 1 when the worker carries some of type 0 or 1, else 2.
        return carriedAmount != 0 && (carriedType == 0 || carriedType == 1) ? 1 : 2;
    case kCmdMilkACow:
        return BeginMilk();
    case kCmdFindLumber:
    case kCmdFindTree:
    case kCmdFindUnfinishedBuilding:
    case kCmdFindFarm:
    case kCmdFindField:
    case kCmdFindStorage:
    case kCmdFindBuildingToRepair:
    case kCmdFindBuildingToCapture:
    case kCmdFindACowToMilk:
        return BeginSearch(id);
    default:
        return CWGatherer::ExecuteStep();
    }
}

std::uint32_t CWPeon::LeaveStep() {
    if (!currentCmd)
        return CWGatherer::LeaveStep();
    switch (currentCmd->Id()) {
    case kCmdDig:
        // Clears the claim when this worker holds it or its holder is no longer alive.
        // targetHandle is also set by the field search, before any claim is made, so it can point
        // at a field that another worker took meanwhile; that claim must stay.
        if (CWVisualObject* field = LiveObject(targetHandle))
            if (LivingFarmer(*field) == m_handle || LivingFarmer(*field) == 0)
                GetBuildingServices().SetFieldFarmer(*field, nullptr);
        return 0;
    case kCmdMilkACow: {
        CWVisualObject* cow = CommandTarget();
        if (!cow)
            return 2;
        GetMilkingServices().EndMilking(*cow);
        // The load stays food in type and amount; only its picture becomes milk. Setting the
        // current picture again sends it through SetDrawDef, which swaps a walk picture for the
        // carry picture.
        if (carriedType == 2 && carriedAmount != 0) {
            carryPicture = FindCarryPicture(race, kCarryMilk);
            SetDrawDef(GetCurrentDrawDef(), -1, 0, 0);
        }
        return 0;
    }
    default:
        return CWGatherer::LeaveStep();
    }
}

// ---- Programs ----

void CWPeon::OnProgramChanged() {
    // The AI is told before jobKind is updated, so during that call the field still holds the
    // earlier job. A worker without a program gets the idle job.
    CWGatherer::OnProgramChanged();
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnPeonProgramChanged(*this);
    jobKind = program ? program->Kind() : static_cast<std::uint16_t>(kProgIdle);
    FreeObjectProgram(&keptProgram);
    Invalidate(nullptr);
    SetDestSlot(nullptr);
}

// Chooses what a worker does when it has no program. Outside a holder it resumes the interrupted
// program or idles; inside a living holder it waits in steps of 10 seconds; inside one that is
// gone it tries to get out. The delay argument is not used.
TProgram* CWPeon::MakeDefaultProgram(std::uint32_t) {
    if (!(m_flags & kObjInside)) {
        if (preIdleProgram) {
            // The field is cleared because the returned program now belongs to the caller; leaving
            // it set would hand out the same program twice. The copy in keptProgram is separate
            // for the same reason.
            TProgram* resumed = preIdleProgram;
            preIdleProgram = nullptr;
            // The resumed program is remembered until the next change.
            FreeObjectProgram(&keptProgram);
            keptProgram = CloneProgram(resumed);
            return resumed;
        }
        TProgram* idle = NewProgram(kProgIdle, 1);
        idle->SetPriority(kProgramPriorityIdle);
        SetProgramCmd(idle, 1, kCmdIdle, 1, 1, 1, 1);
        idle->SetCurrent(0);
        return idle;
    }
    if (!LiveObject(holderHandle)) {
        TProgram* leave = NewProgram(kProgLeaveHolder, 2);
        // Leaving links to 0, the end, or to command 2, and the delay links back to command 1. An
        // attempt that fails is so repeated after 4000 ms.
        SetProgramCmd(leave, 1, kCmdLeaveHolder, 0, 2, 1, 1);
        TProgramCmd* wait = SetProgramCmd(leave, 2, kCmdDelay, 1, 1, 2, 2);
        wait->SetA(kHolderGoneDelayMs);
        wait->SetFlags(1);
        leave->SetCurrent(0);
        return leave;
    }
    TProgram* stay = NewProgram(kProgStayInHolder, 1);
    stay->SetPriority(kProgramPriorityIdle);
    SetProgramCmd(stay, 1, kCmdDelay, 1, 1, 1, 1)->SetA(kStayInHolderMs);
    stay->SetCurrent(0);
    return stay;
}

// Works by thresholds of idle time: after 3 s an idle command with a non-zero A turns on
// auto-attack, after 15 s the mark of a given order is dropped, and after 30 s a human player's
// worker looks for work. A computer player's worker goes to its AI instead, whatever its idle
// time.
void CWPeon::OnIdleScan() {
    if (idleTime >= kForgetOrderMs)
        ClearFlags(kObjOrdered);
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    if (in && in->Id() == kCmdIdle && in->A() != 0 && idleTime >= kIdleCallMs)
        SetAutoAttack(1);
    if (IsComputerPlayerUnit(*this)) {
        GetAiServices().RunUnitSubAi(*this);
        return;
    }
    if (idleTime < kIdleWorkMs)
        return;
    // A long idle worker joins the work of a busy one nearby.
    CWVisualObject* busy = BestAround(*this, 2 * (raceDef ? raceDef->fogRange : 0), SelectNearestBusyAllyPeon,
                                      kDiploSharedUnits);
    // A copy is needed because each worker steps through and frees its own program.
    if (busy && busy->program)
        if (TProgram* copy = CloneProgram(busy->program))
            SetProgram(copy, 0);
}

// Turns an order and its argument entries into a program. Bad input returns early, which leaves
// both the running program and the order mark as they were; commands not listed go to the
// gatherer.
void CWPeon::UsePower(tagOrderDef* order) {
    if (!order) {
        CWGatherer::UsePower(order);
        return;
    }
    const std::uint16_t id = FindProgramName(order->action);
    const auto* entries = static_cast<const std::uint32_t*>(order->args);
    // An order without an argument array counts as having no entries, whatever its argCount says.
    const std::uint32_t count = entries ? order->argCount : 0;
    auto targetOf = [](std::uint32_t entry) -> CWVisualObject* {
        // The top bit tells the two sorts of entry apart: 0x80000123 is the object with handle
        // 0x123, while 0x000A0005 is the point at column 5, row 10.
        return (entry & 0x80000000u) ? LiveObject(static_cast<TObjectHandle>(entry & 0xFFFF)) : nullptr;
    };
    // A point entry names its cell; an object entry (a selected tree) the
    // object's cell.
    auto cellOf = [&targetOf](std::uint32_t entry, std::int16_t& x, std::int16_t& y) {
        if (entry & 0x80000000u) {
            const CWVisualObject* object = targetOf(entry);
            // An object that is gone gives -1, -1, which the callers reject as a negative cell.
            x = object ? object->tileX : -1;
            y = object ? object->tileY : -1;
            return;
        }
        x = static_cast<std::int16_t>(entry & 0xFFFF);
        y = static_cast<std::int16_t>(entry >> 16);
    };
    TProgram* made = nullptr;
    switch (id) {
    case kCmdChop: {
        if (count == 0)
            return;
        std::int16_t x = 0;
        std::int16_t y = 0;
        cellOf(entries[0], x, y);
        if (x < 0 || y < 0)
            return;
        made = MakeChopProgram(x, y);
        break;
    }
    case kCmdDig:
        made = count ? MakeDigProgram(targetOf(entries[0]), 0) : nullptr;
        break;
    case kCmdHarvest: {
        // Gathering at a target of any kind: mining a mine, working a field,
        // else chopping the tree of the cell.
        if (count == 0)
            return;
        CWVisualObject* t = targetOf(entries[0]);
        if (t && (t->GetFlags() & kObjMine)) {
            made = MakeMineProgram(t);
        } else if (t && (t->GetFlags() & kObjFieldFlag)) {
            made = MakeDigProgram(t, 0);
        } else {
            std::int16_t x = 0;
            std::int16_t y = 0;
            cellOf(entries[0], x, y);
            // Unlike Chop, gathering checks for the tree here, since its target may be anything.
            if (x < 0 || y < 0 || !IsStandingTree(x, y))
                return;
            made = MakeChopProgram(x, y);
        }
        break;
    }
    case kCmdMine:
        made = count ? MakeMineProgram(targetOf(entries[0])) : nullptr;
        break;
    case kCmdRepair: {
        std::vector<CWVisualObject*> targets;
        for (std::uint32_t i = 0; i < count; ++i)
            if (CWVisualObject* t = targetOf(entries[i]))
                targets.push_back(t);
        if (targets.empty())
            return;
        if (targets.size() == 1 && !IsShipKind(targets[0]->GetClassId())) {
            made = MakeRepairProgram(targets[0]);
        } else if (targets.size() == 1) {
            CWVisualObject* ship = targets[0];
            // The ship is given a move loop with this worker's handle so that the two can meet,
            // unless it runs such a loop already or its kingdom is not allied. The worker's own
            // program is made in either case.
            const bool busy = ship->program && ship->program->Kind() == kProgMoveLoop;
            if (!busy && Allied(ship->kingdom, kingdom, kDiploAlly))
                ship->SetProgram(MakeMoveLoopProgram(m_handle), kProgramPriorityDefault);
            made = MakeMoveRepairProgram(ship);
        } else {
            // A "Move" and a "Repair" per target, in order; the pair's move is
            // the repair's input command (its target).
            const std::size_t pairs = std::min<std::size_t>(targets.size(), kMaxProgramCmds / 2);
            made = NewProgram(kProgRepair, static_cast<std::uint16_t>(pairs * 2));
            for (std::size_t pair = 0; pair < pairs; ++pair) {
                const auto move = static_cast<std::uint16_t>(2 * pair + 1);
                const auto repair = static_cast<std::uint16_t>(move + 1);
                // With three targets the moves are commands 1, 3 and 5 and the repairs 2, 4 and 6.
                // A move that fails skips its repair and goes on to the next move; the last pair
                // links to 0, which ends the program. Targets beyond the program's command limit
                // are left out.
                const auto next = static_cast<std::uint16_t>(pair + 1 < pairs ? move + 2 : 0);
                SetProgramCmd(made, move, kCmdMove, repair, next, move, move)
                    ->SetB(targets[pair]->GetHandle());
                SetProgramCmd(made, repair, kCmdRepair, next, next, move, move);
            }
            made->SetCurrent(0);
        }
        break;
    }
    case kCmdBecomeJihadWarrior:
        made = MakeBecomeJihadWarriorProgram();
        break;
    case kCmdBribe: {
        CWVisualObject* t = count ? targetOf(entries[0]) : nullptr;
        if (!t)
            return;
        made = MakeBribeProgram(t->GetHandle());
        break;
    }
    default:
        CWGatherer::UsePower(order);
        return;
    }
    // The mark stays until OnIdleScan clears it. It is set even when no program was made; the
    // running one then goes on.
    SetFlags(kObjOrdered);
    if (made)
        SetProgram(made, kProgramPriorityDefault);
}

// The parameter hides the member of the same name, so the worker's stored work target plays no
// part here. A query answer of 0 means the building may be captured.
TProgram* CWPeon::MakeOrderProgram(std::uint32_t pixelPoint, TObjectHandle targetHandle,
                                   std::uint16_t programKind) {
    CWVisualObject* object = LiveObject(targetHandle);
    if (programKind == kProgAttack && object && (object->GetFlags() & kObjBuilding) &&
        object->Query(kQueryNotCapturable, 0) == 0 && IsComputerPlayerUnit(*this))
        return MakeCaptureProgram(object);
    return CWGatherer::MakeOrderProgram(pixelPoint, targetHandle, programKind);
}

// ---- Default action ----

std::uint32_t CWPeon::GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                       TObjectHandle& target) {
    // The order of the tests decides when several actions fit: what stands on the cell comes
    // first, or a tree if nothing does, then the object picked by pixel, then a resource bundle,
    // and last the gatherer's choice. An object that fits no action falls through to the later
    // tests.
    const auto px = static_cast<std::int16_t>(pixelPoint & 0xFFFF);
    const auto py = static_cast<std::int16_t>(pixelPoint >> 16);
    const std::int32_t last = std::max<std::int32_t>(GetMapSize() - 1, 0);
    // Cells are 32 pixels wide, so pixel 100, 70 is cell 3, 2. The clamp holds points beyond the
    // edge on the outermost cells.
    const TShortPoint cell{static_cast<std::int16_t>(std::clamp<std::int32_t>(px / 32, 0, last)),
                           static_cast<std::int16_t>(std::clamp<std::int32_t>(py / 32, 0, last))};
    const std::uintptr_t self = reinterpret_cast<std::uintptr_t>(static_cast<CWVisualObject*>(this));
    target = 0;
    auto give = [&](std::uint16_t code, const CWVisualObject* object) {
        action = code;
        target = object ? object->GetHandle() : 0;
        return 1u;
    };
    auto repairCode = [&](CWVisualObject& object) -> std::uint16_t {
        // A second click on the object this worker is already repairing gives the move-and-repair
        // action instead of a plain repair.
        const bool running = program && program->Kind() == kProgRepair && CommandTarget() == &object;
        if (running && CanActOn(this, &object) != 0 && Allied(object.kingdom, kingdom, kDiploSharedUnits))
            return kActMoveRepair;
        return kActRepair;
    };

    CWVisualObject* object = FindObjectAtCell(cell, FilterStanding, self, kObjBuilding);
    if (object) {
        if (object->GetFlags() & kObjMine)
            return give(kActMine, object);
        if ((object->GetFlags() & kObjBuilding) && !GetBuildingServices().IsBuildingComplete(*object) &&
            Allied(object->kingdom, kingdom, kDiploAlly))
            return give(kActBuild, object);
        // A field that has a living farmer is just ground to walk on, so the action is a move with
        // no target.
        if (object->GetFlags() & kObjFieldFlag)
            return LivingFarmer(*object) != 0 ? give(kActMove, nullptr) : give(kActDig, object);
        if (carriedType != kCarryNothing && carriedAmount != 0 &&
            Allied(object->kingdom, kingdom, kDiploSharedResources) &&
            GetBuildingServices().IsBuildingComplete(*object)) {
            const std::uint16_t kind = object->GetClassId();
            // Types 0 and 1 go to a storage, 2 to a farm and the rest to a lumber depot; a castle
            // takes any of them. A worker with food at a storage thus falls through to the tests
            // below.
            const std::uint16_t depot =
                carriedType <= 1 ? kKindStorage : (carriedType == 2 ? kKindFarm : kKindLumber);
            if (kind == kKindCastle || kind == depot)
                return give(kActDeliver, object);
        }
        if (IsHostileBuilding(kingdom, object))
            return give(kActCapture, object);
        if (object->IsDamaged() && !IsHostileObject(kingdom, object) &&
            object->Query(kQueryRepairable, 0) != 0)
            return give(repairCode(*object), object);
    } else {
        std::int32_t treeX = 0;
        std::int32_t treeY = 0;
        if (TreeNear(cell.x, cell.y, treeX, treeY)) {
            action = kActChop;
            target = 0;
            return 1;
        }
    }
    if (CWVisualObject* picked = PickActionObject(TShortPoint{px, py}, FilterStanding, self)) {
        if (picked->GetClassId() == kKindCow && Allied(picked->kingdom, kingdom, kDiploSharedUnits))
            return give(kActMilk, picked);
        if (FilterRepairable(picked, nullptr, 0) && Allied(picked->kingdom, kingdom, kDiploAlly))
            return give(repairCode(*picked), picked);
    }
    if (CWVisualObject* bundle = FindObjectAtCell(cell, FilterResItemAt, 0, 0))
        return give(kActGather, bundle);
    return CWGatherer::GetDefaultAction(pixelPoint, action, target);
}

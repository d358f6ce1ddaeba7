/*
 * Drives a cow through three kinds of message: the manna tick grows its food and then lets the
 * unit restore its milk, the owner check looks for a new kingdom, and program steps carry out
 * idling and wandering. ExecuteStep prepares the idle state that CowIdleStep then advances on the
 * command's thread. The food amount is shared by growth, the info panel, carrying and the meat
 * drop. Several calls can remove the cow, so its handle is taken beforehand and checked before its
 * members are used again.
 */
#include "game/units/Cow.h"

#include "game/units/UnitQueries.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/units/Creatures.h"

#include <cstdio>
#include <vector>

namespace {

// States in which the cow neither grows food nor is slaughtered.
constexpr std::uint32_t kObjNoGrowth = 0x40 | 0x4000;
constexpr std::uint8_t kSpellCloak = 9;

// The states of the cow's Idle command (the thread's state word).
constexpr std::uint16_t kCowStanding = 0;
constexpr std::uint16_t kCowEating = 1;
constexpr std::uint16_t kCowLyingDown = 2;
constexpr std::uint16_t kCowLying = 3;
constexpr std::uint32_t kCowIdleStepMs = 1000;

// The pointer is only compared, not followed, so this may be asked about an object that has
// already been deleted. The handle must be read before the risky call.
bool StillStands(TObjectHandle handle, const CWVisualObject* object) {
    return handle != 0 && GetObjectByHandle(handle) == object;
}

int FilterAnyObject(CWVisualObject* object, int*, std::uintptr_t) {
    return object ? 1 : 0;
}

int FilterResourceItem(CWVisualObject* object, int*, std::uintptr_t) {
    return object && object->GetClassId() == kClassResItem ? 1 : 0;
}

// The fallback keeps the delay above zero. RunOwnProgramStep would take a zero delay as the end of
// the thread, and the cow would stop idling.
std::uint32_t CycleTime(const tagDrawDef* animation) {
    const std::uint32_t length = GetAnimationLength(animation);
    return length != 0 ? length : kCowIdleStepMs;
}

// One step of the cow's Idle command: it stands, now and then eats or lies
// down for a while, and after its count of steps (the thread's parameter)
// wanders on from standing.
std::uint16_t CowIdleStep(CWUnit& unit, TCmdThread& thread, std::uint32_t& delay) {
    auto& cow = static_cast<CWCow&>(unit);
    // The count stops at zero, as an unsigned wrap would keep the cow idling almost without end.
    // From 30 it reaches zero on the 30th step. A cow that is eating or lying then still gets up
    // first, and the next standing step ends the command.
    if (thread.Params != 0)
        thread.Params -= 1;
    switch (thread.State) {
    // Eating lasts one animation cycle. Lying lasts two, since kCowLyingDown passes to kCowLying
    // with the same animation before the cow stands again.
    case kCowEating:
    case kCowLying:
        thread.State = kCowStanding;
        cow.SetDrawDef(FindDrawDef("cow_idle"), -1, 0, 0);
        break;
    case kCowLyingDown:
        thread.State = kCowLying;
        break;
    default: {
        if (thread.Params == 0)
            return 1;
        const std::int32_t draw = GetGameRandom(0, 9, 0);
        if (draw == 0) {
            thread.State = kCowEating;
            cow.SetDrawDef(FindDrawDef("cow_eat"), -1, 0, 0);
        } else if (draw == 1) {
            thread.State = kCowLyingDown;
            cow.SetDrawDef(FindDrawDef("cow_down"), -1, 0, 0);
        }
        break;
    }
    }
    // Must come after the switch, because SetDrawDef sets the count to zero. A step that changes
    // the animation therefore leaves 1, and the step from lying down to lying leaves 2.
    cow.backAnims += 1;
    delay = CycleTime(cow.GetCurrentDrawDef());
    return 0;
}

std::uint16_t CowWanderStep(CWUnit& unit, TCmdThread&, std::uint32_t&) {
    return WanderStep(unit);
}

} // namespace

CWCow::CWCow() = default;

std::uint32_t CWCow::Init(tagObjCreateData* createData) {
    // A failed base Init returns before the message is posted, so no owner check is started for a
    // cow that was not set up.
    if (CWUnit::Init(createData) != 0)
        return 1;
    foodAmount = kCowStartFood;
    if (!(m_flags & kObjNotOnMap))
        if (CThreadManager* manager = GetThreadManager())
            manager->PostMessage(this, kCowOwnerPeriod, kMsgCowOwner, 0, 0);
    return 0;
}

void CWCow::Done() {
    if (CThreadManager* manager = GetThreadManager())
        manager->CancelMessage(this, kMsgCowOwner);
    CWUnit::Done();
}

std::uint32_t CWCow::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    switch (thread->MessageID) {
    case kMsgMannaRegeneration: {
        // GrowFood answers 0 when it has started the die program, and the manna must not be
        // restored after that. The unit's own answer is dropped, so the tick keeps the delay
        // chosen by GrowFood.
        const TObjectHandle self = m_handle;
        const std::uint32_t next = GrowFood();
        if (next == 0 || !StillStands(self, this))
            return 0;
        // The milk (manna) comes back as the root's manna does.
        CWUnit::OnMessage(thread);
        return next;
    }
    case kMsgCowOwner:
        // The check may end with the cow gone, so only a constant is returned afterwards and no
        // member is read.
        CheckOwner();
        return kCowOwnerPeriod;
    case kMsgProgramStep:
        // Threads in the pending or no-manna state go to the unit even during Idle and Wander. The
        // cow's own steps would otherwise read those states as one of theirs or as standing.
        if (currentCmd && program && thread->State != kThreadStatePending &&
            thread->State != kThreadStateNoManna) {
            if (currentCmd->Id() == kCmdIdle)
                return RunOwnProgramStep(*this, *thread, CowIdleStep);
            if (currentCmd->Id() == kCmdWander)
                return RunOwnProgramStep(*this, *thread, CowWanderStep);
        }
        return CWUnit::OnMessage(thread);
    default:
        return CWUnit::OnMessage(thread);
    }
}

std::uint32_t CWCow::GrowFood() {
    // The usual delay is still returned, so growth resumes by itself once the flags are cleared.
    if (m_flags & kObjNoGrowth)
        return 1000;
    if (foodAmount < kCowMaxFood) {
        // The sum is made in int before it is capped, so 599 + 2 gives 600. From the starting 300
        // a cow needs 150 growing ticks to be full.
        foodAmount = static_cast<std::uint16_t>(
            foodAmount + kCowFoodGrowth > kCowMaxFood ? kCowMaxFood : foodAmount + kCowFoodGrowth);
        Invalidate(nullptr);
    }
    // A computer player slaughters a cow that has grown all its food and
    // gives no milk.
    if (IsComputerPlayerUnit(*this) && beingMilked == 0 && foodAmount >= kCowMaxFood && manna == 0 &&
        !(m_flags & kObjDying)) {
        // Manna is tested before this tick restores any. The zero returned next tells OnMessage to
        // leave the unit's manna step out.
        SetProgram(MakeDieProgram(0), kProgramPriorityDie);
        return 0;
    }
    return 1000;
}

void CWCow::CheckOwner() {
    TShortRect rect;
    GetTileRect(rect);
    ObjList* found = CollectObjectsInRectByCells(rect, FilterAnyObject, 0, 0);
    if (!found)
        return;
    std::uint8_t taker = 0;
    bool hasTaker = false;
    bool friendHere = false;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = found->First(it); object; object = found->Next(it)) {
        // Other cows count neither as friends nor as takers. If they did, a herd of one kingdom
        // would guard itself and could not be taken.
        if (object == this || (object->GetFlags() & kObjDying) || object->GetClassId() == kKindCow)
            continue;
        // One friend settles the matter, even when a possible taker was met earlier in the list.
        if (object->kingdom == kingdom || TestDiplomacy(object->kingdom, kingdom, kDiploAlly) != 0) {
            friendHere = true;
            break;
        }
        // Later finds overwrite earlier ones, so with several foreign kingdoms present the last
        // one in the list takes the cow. Kingdom 0 and numbers without a kingdom object cannot
        // take it.
        if (object->kingdom != 0 && GetKingdom(object->kingdom) != nullptr) {
            taker = object->kingdom;
            hasTaker = true;
        }
    }
    // The list belongs to this method and is freed before both exits below.
    delete found;
    if (friendHere || !hasTaker)
        return;
    const TObjectHandle self = m_handle;
    ChangeKingdom(taker);
    if (StillStands(self, this))
        EndSpellEffect(kSpellCloak, 1, 0);
}

std::uintptr_t CWCow::Query(std::uint32_t id, std::uintptr_t argument) {
    std::uintptr_t answer = 0;
    // Answers shared by the units come first, so a case in the switch is reached only for an id
    // not answered here.
    if (FindUnitQueryAnswer(kKindCow, id, answer))
        return answer;
    switch (id) {
    case kQueryFillInfo: {
        if (argument == 0)
            return 0;
        CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
        info.Clear();
        info.SetIcon(GetIcon());
        info.SetHealth(health, maxHealth);
        info.SetName(0, GetDisplayName());
        info.SetName(1, GetOwnerName());
        info.SetValuef(0, "resfood", "%d", static_cast<int>(foodAmount));
        info.SetValuef(1, "resmilk", "%d", static_cast<int>(GetManna()));
        return 0;
    }
    default:
        // Goes straight to the root and passes over the unit's own Query.
        return CWVisualObject::Query(id, argument);
    }
}

std::int32_t CWCow::ExecuteStep() {
    if (!currentCmd || !program)
        return CWUnit::ExecuteStep();
    switch (currentCmd->Id()) {
    case kCmdDie: {
        // The meat is dropped before the unit carries out the death, while the cow's cell and food
        // are still at hand. Creating items can remove the cow, and -1 is then returned without
        // touching it.
        const TObjectHandle self = m_handle;
        DropMeat();
        if (!StillStands(self, this))
            return -1;
        return CWUnit::ExecuteStep();
    }
    case kCmdIdle:
        if (programThread) {
            // CowIdleStep counts this number down, so entering Idle again gives the cow a full new
            // round.
            programThread->Params = kCowIdleSteps;
            programThread->State = kCowStanding;
        }
        SetDrawDef(FindDrawDef("cow_idle"), -1, 0, 0);
        // Starts the animation from its beginning but keeps the current row.
        if (drawState)
            SetFrame(0, drawState->GetFrameRow());
        return 0;
    default:
        return CWUnit::ExecuteStep();
    }
}

void CWCow::DropMeat() {
    while (foodAmount != 0) {
        // A cow with 250 food leaves items of 100, 100 and 50. Each pass lowers the food by at
        // least 1 or returns, so the loop ends.
        const std::uint16_t amount = foodAmount < kCowMeatPerItem ? foodAmount : kCowMeatPerItem;
        std::int16_t x = tileX;
        std::int16_t y = tileY;
        // Without a free cell the rest stays in foodAmount and is not laid down.
        if (!FindFreeCell(TShortRect{}, 1, 10, x, y, tileX, tileY, 2))
            return;
        tagResItemCreateData record{};
        CreateObjData(record, x, y, 2, amount, 0);
        std::snprintf(record.name, sizeof record.name, "%s", "item_meat");
        // A bundle of food lying on the cell already takes the amount in and
        // the new item is refused; with none there the drop failed.
        if (!CreateObject(kClassResItem, &record, kCreateScenarioObject) &&
            !FindObjectAtCell(TShortPoint{x, y}, FilterResourceItem, 0, 0))
            return;
        // Subtracted only once the amount is known to lie on the map, so a failed drop loses no
        // food from the count.
        foodAmount = static_cast<std::uint16_t>(foodAmount - amount);
    }
}

void CWCow::SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level, std::int32_t colour) {
    backAnims = 0;
    CWUnit::SetDrawDef(drawDef, mode, level, colour);
}

std::uint32_t CWCow::GetCarriedResource(std::uint8_t& type, std::uint16_t& amount) {
    // Both outputs are written even for an empty cow: 250 food gives 100, 40 gives 40, and 0 gives
    // 0 with the answer 0.
    type = 2;
    amount = foodAmount < kCowMeatPerItem ? foodAmount : kCowMeatPerItem;
    return foodAmount != 0 ? 1 : 0;
}

TProgram* CWCow::MakeDefaultProgram(std::uint32_t delay) {
    // A kept program takes precedence even when the cow is inside a holder.
    if (preIdleProgram)
        return CWUnit::MakeDefaultProgram(delay);
    if (m_flags & kObjInside)
        return MakeStayInHolderProgram();
    return MakeCowIdleProgram(this);
}

bool CWCow::AcceptMilker(std::uint8_t milkerFacing) {
    if (beingMilked != 0 || !currentCmd || currentCmd->Id() != kCmdIdle)
        return false;
    beingMilked = 1;
    // Falls back to 8 columns when there is no usable draw state, which also keeps the modulo
    // below from dividing by zero. With 8 columns a worker facing 7 turns the cow to (7 + 2) % 8 =
    // 1.
    const std::uint8_t columns =
        drawState && drawState->GetColumns() > 0 ? static_cast<std::uint8_t>(drawState->GetColumns()) : 8;
    SetFacing(static_cast<std::uint8_t>((milkerFacing + 2) % columns));
    return true;
}

void CWCow::EndMilking() {
    // An unmatched call at zero would otherwise wrap to 255, and AcceptMilker would refuse new
    // workers.
    if (beingMilked != 0)
        beingMilked -= 1;
}

std::uint32_t CWCow::Save(CSaveWriter& writer) const {
    if (CWUnit::Save(writer) != 0)
        return 1;
    // Order and widths must match the reads in Load.
    WriteSaveU16(writer, foodAmount);
    WriteSaveU32(writer, backAnims);
    WriteSaveU8(writer, beingMilked);
    return 0;
}

std::uint32_t CWCow::Load(CSaveReader& reader) {
    if (CWUnit::Load(reader) != 0)
        return 1;
    // The values wait in locals until the reader is known to be good, so a short record leaves
    // these three fields unchanged.
    const std::uint16_t food = ReadSaveU16(reader);
    const std::uint32_t anims = ReadSaveU32(reader);
    const std::uint8_t milked = ReadSaveU8(reader);
    if (reader.Failed())
        return 1;
    foodAmount = food;
    backAnims = anims;
    beingMilked = milked;
    return 0;
}

void CWCow::DumpDebugInfo() {
    CWUnit::DumpDebugInfo();
    SyncLogPrintf("Food Amount: %d\r\n", static_cast<int>(foodAmount));
    SyncLogPrintf("Back Anims: %d\r\n", static_cast<int>(backAnims));
    SyncLogPrintf("Being Milked: %d\r\n", static_cast<int>(beingMilked));
}

std::uint32_t CWCow::GetSyncChecksum() {
    return CWUnit::GetSyncChecksum() + foodAmount + backAnims + beingMilked;
}

bool AcceptCowMilker(CWVisualObject* cow, std::uint8_t milkerFacing) {
    // The cast gives null for a null pointer as well as for another class, so both are answered
    // with false.
    auto* asCow = dynamic_cast<CWCow*>(cow);
    return asCow && asCow->AcceptMilker(milkerFacing);
}

void EndCowMilking(CWVisualObject* cow) {
    if (auto* asCow = dynamic_cast<CWCow*>(cow))
        asCow->EndMilking();
}

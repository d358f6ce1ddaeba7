// The building's production queue: the orders it carries out ("Create",
// "Upgrade", "Technology", "Stop", "Attack"), its "Create" program with one
// command per queued item, the 666 ms steps, the wait for population room,
// the finished item (a new unit, an upgrade, a technology) and the refund of
// what is stopped or taken back.
//
// The running command keeps its state in the program's working area, so that
// it is saved with the program: the progress (ms, the header's value), the
// total (ms), the waiting flag, whether the item was finished, its class and
// whether it counts in its definition's unfinished counter.
#include "game/buildings/Building.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/Technologies.h"
#include "game/units/Unit.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/PopulationMessage.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"

#include <cstring>

namespace {

// The command state in the working area (header offsets).
constexpr std::size_t kTotalOffset = 34;
constexpr std::size_t kWaitingOffset = 42;
constexpr std::size_t kFinishedOffset = 46;
constexpr std::size_t kItemClassOffset = 48;
constexpr std::size_t kCountedOffset = 50;

std::uint32_t Progress(const TProgram& p) {
    return p.Value();
}
void SetProgress(TProgram& p, std::uint32_t v) {
    p.SetValue(v);
}
std::uint32_t Total(const TProgram& p) {
    return LoadLE32(p.header + kTotalOffset);
}
void SetTotal(TProgram& p, std::uint32_t v) {
    StoreLE32(p.header + kTotalOffset, v);
}
std::uint32_t Waiting(const TProgram& p) {
    return LoadLE32(p.header + kWaitingOffset);
}
void SetWaiting(TProgram& p, std::uint32_t v) {
    StoreLE32(p.header + kWaitingOffset, v);
}
std::uint16_t Word(const TProgram& p, std::size_t offset) {
    return LoadLE16(p.header + offset);
}
void SetWord(TProgram& p, std::size_t offset, std::uint16_t v) {
    StoreLE16(p.header + offset, v);
}
void ClearCommandState(TProgram& p) {
    SetProgress(p, 0);
    SetTotal(p, 0);
    SetWaiting(p, 0);
    SetWord(p, kFinishedOffset, 0);
    SetWord(p, kItemClassOffset, 0);
    SetWord(p, kCountedOffset, 0);
}

bool IsItemCommand(std::uint16_t id) {
    return id == kCmdCreate || id == kCmdUpgrade || id == kCmdTechnology;
}

// Notices of finished items for the local player.
constexpr std::uint32_t kNoticeUnitReady = 3;
constexpr std::uint32_t kNoticeResearchDone = 4;
constexpr std::uint32_t kNoticeUpgradeDone = 5;

constexpr std::int16_t kUnitSearchRadius = 6;
constexpr std::int32_t kRallySpread = 2;
constexpr std::uint32_t kProbeFlags = 40;
constexpr std::uint32_t kObjOrderedByPlayer = 0x10000000;

// The definition of an order's item in a kingdom's block: the order's cost
// object when it names one, else its object.
TObjectDef* ItemDefinition(const tagOrderDef& order, std::uint8_t kingdom) {
    if (order.target[0])
        if (TObjectDef* def = FindObjectDef(order.target, kingdom))
            return def;
    return FindObjectDef(order.className[0] ? order.className : order.name, kingdom);
}

std::int16_t Clamp(std::int32_t value, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int16_t>(value < lo ? lo : (value > hi ? hi : value));
}

} // namespace

bool CWBuilding::IsWaitingForPopulation() const {
    return program && currentCmd && IsItemCommand(currentCmd->Id()) && Waiting(*program) != 0;
}

std::uint32_t CWBuilding::CountQueued(const tagOrderDef* order) const {
    if (!order || !program || program->Kind() != kProgCreate)
        return 0;
    const TObjectDef* def = ItemDefinition(*order, kingdom);
    if (!def)
        return 0;
    std::uint32_t count = 0;
    const std::uint16_t from = program->Current() != 0 ? program->Current() : 1;
    for (std::uint32_t i = from; i < program->Count(); ++i) {
        const TProgramCmd* cmd = program->Cmd(i);
        if (IsItemCommand(cmd->Id()) && cmd->A() == def->classId)
            ++count;
    }
    return count;
}

// ---- Orders ----

void CWBuilding::UsePower(tagOrderDef* order) {
    if (!order)
        return;
    const std::uint16_t cmdId = FindProgramName(order->action);
    switch (cmdId) {
    case kCmdCreate:
        if (CountQueued(order) > kMaxQueuedPerEntry)
            return;
        QueueItem(order, cmdId);
        return;
    case kCmdUpgrade:
    case kCmdTechnology:
        QueueItem(order, cmdId);
        return;
    case kCmdStop:
        pendingUpgrade = nullptr;
        // The building is free for its own orders again, whatever it was
        // marked for.
        busy = 0;
        RefundQueue();
        SetProgram(nullptr, kProgramPriorityDefault);
        OnStateChanged(1);
        return;
    case kCmdAttack:
        BeginAttack(order);
        return;
    default:
        if (std::strcmp(order->action, "spawn") == 0)
            return;
        CWKingdomObject::UsePower(order);
        return;
    }
}

void CWBuilding::QueueItem(tagOrderDef* order, std::uint16_t cmdId) {
    TObjectDef* item = ItemDefinition(*order, kingdom);
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    // An order that queues nothing leaves the building free for its own
    // orders: the mark that the panel set for a research is cleared.
    if (!item || !treasury) {
        busy = 0;
        return;
    }
    const tagRaceDef* part = GetRaceDef(item, race);
    std::uint32_t cost[kSpentResources] = {};
    for (int i = 0; i < kSpentResources; ++i)
        cost[i] = part && part->cost[i] > 0 ? static_cast<std::uint32_t>(part->cost[i]) : 0;
    if (!treasury->CanAffordObject(item, race)) {
        ShowObjectMessage(treasury->GetShortageMessage(cost), 0);
        busy = 0;
        return;
    }
    // A full program takes no more: nothing is spent for it.
    const bool running = program && program->Kind() == kProgCreate;
    if (running && program->Count() > kMaxQueueCommands) {
        busy = 0;
        return;
    }
    treasury->SpendAll(cost);
    GetViewServices().NotifyGameScreen(-1);
    if (cmdId == kCmdUpgrade) {
        const char* name = order->className[0] ? order->className : order->name;
        if (TObjectDef* upgrade = FindObjectDef(name, kingdom))
            pendingUpgrade = upgrade;
    }
    if (!running) {
        SetProgram(MakeCreateProgram(item->classId, cmdId), kProgramPriorityDefault);
    } else {
        TProgramCmd cmd;
        InitProgramCmd(&cmd, cmdId);
        cmd.SetA(item->classId);
        InsertProgramCmd(this, &cmd, program->Count() - 1);
    }
    OnStateChanged(1);
}

void CWBuilding::RefundItem(std::uint16_t classId) {
    const TObjectDef* def = FindObjectDef(classId, kingdom);
    const tagRaceDef* part = GetRaceDef(def, race);
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    if (!part || !treasury)
        return;
    std::uint32_t cost[kSpentResources] = {};
    for (int i = 0; i < kSpentResources; ++i)
        cost[i] = part->cost[i] > 0 ? static_cast<std::uint32_t>(part->cost[i]) : 0;
    treasury->AddAll(cost);
    GetViewServices().NotifyGameScreen(-1);
}

// The items behind the running one were paid for when they were queued: a
// stopped queue gives them back (the running one is refunded as it ends).
void CWBuilding::RefundQueue() {
    if (!program || program->Kind() != kProgCreate)
        return;
    for (std::uint32_t i = static_cast<std::uint32_t>(program->Current()) + 1; i < program->Count(); ++i) {
        TProgramCmd* cmd = program->Cmd(i);
        if (!IsItemCommand(cmd->Id()))
            continue;
        RefundItem(static_cast<std::uint16_t>(cmd->A()));
        cmd->SetId(kCmdNone);
    }
}

void CWBuilding::CancelOrder(tagOrderDef* order) {
    if (!order || FindProgramName(order->action) != kCmdCreate || !program || program->Kind() != kProgCreate)
        return;
    const TObjectDef* def = ItemDefinition(*order, kingdom);
    if (!def)
        return;
    const std::uint16_t current = program->Current();
    for (std::uint32_t i = program->Count(); i-- > 1;) {
        TProgramCmd* cmd = program->Cmd(i);
        if (cmd->Id() != kCmdCreate || cmd->A() != def->classId || i < current)
            continue;
        RefundItem(def->classId);
        cmd->SetId(kCmdNone);
        if (i == current) {
            // The running item ends at its next step, already refunded.
            if (Word(*program, kCountedOffset) && definition) {
                if (TObjectDef* itemDef = FindObjectDef(def->classId, kingdom);
                    itemDef && itemDef->reserved > 0)
                    --itemDef->reserved;
            }
            ClearCommandState(*program);
        }
        break;
    }
    OnStateChanged(1);
}

void CWBuilding::BeginAttack(tagOrderDef* order) {
    const auto* entries = static_cast<const std::uint32_t*>(order->args);
    const std::uint32_t count = entries ? order->argCount : 0;
    if (count == 0)
        return;
    if (count == 1) {
        CWVisualObject* target = GetObjectByHandle(static_cast<TObjectHandle>(entries[0] & 0xFFFF));
        if (!target)
            return;
        if (TProgram* made = MakeStationaryAttackProgram(target, 0))
            SetProgram(made, kProgramPriorityDefault);
        return;
    }
    const std::uint32_t most = count < kMaxProgramCmds ? count : kMaxProgramCmds;
    TProgram* made = NewProgram(kProgBuildingAttack, static_cast<std::uint16_t>(most));
    for (std::uint32_t i = 0; i < most; ++i) {
        const auto at = static_cast<std::uint16_t>(i + 1);
        SetProgramCmd(made, at, kCmdAttack, kNextCmd, kNextCmd, at, at)->SetB(entries[i] & 0xFFFF);
    }
    made->SetCurrent(0);
    SetProgram(made, kProgramPriorityDefault);
}

// ---- The program's commands ----

std::int32_t CWBuilding::ExecuteStep() {
    if (!currentCmd || !program)
        return 0;
    const std::uint16_t id = currentCmd->Id();
    if (id == kCmdNone)
        return 1;
    if (IsItemCommand(id)) {
        ClearCommandState(*program);
        const auto classId = static_cast<std::uint16_t>(currentCmd->A());
        TObjectDef* item = FindObjectDef(classId, kingdom);
        const tagRaceDef* part = GetRaceDef(item, race);
        SetTotal(*program, part && part->buildTime > 0 ? static_cast<std::uint32_t>(part->buildTime) : 0);
        SetWord(*program, kItemClassOffset, classId);
        if (item) {
            ++item->reserved;
            SetWord(*program, kCountedOffset, 1);
        }
        return 0;
    }
    if (id == kCmdAttack) {
        CWVisualObject* target = cmdIn ? GetObjectByHandle(cmdIn->Handle()) : nullptr;
        if (!target)
            target = GetObjectByHandle(currentCmd->Handle());
        if (!target || (target->GetFlags() & (kObjDying | kObjInside)))
            return 2;
        if (ObjectDistance(*this, *target) > GetAttackRange())
            return 2;
        if (!(m_flags & kObjSightActive) && !target->IsFogged())
            Invalidate(nullptr);
        return 0;
    }
    return CWKingdomObject::ExecuteStep();
}

std::uint32_t CWBuilding::StepProduction(TCmdThread* thread) {
    if (!program || !currentCmd)
        return CWKingdomObject::OnMessage(thread);
    const std::uint16_t id = currentCmd->Id();
    if (id == kCmdNone)
        return RunProgram(1);
    if (!IsItemCommand(id))
        return CWKingdomObject::OnMessage(thread);

    const std::uint32_t total = Total(*program);
    if (GetViewServices().IsBuildAtOnce())
        SetProgress(*program, total);
    if (Progress(*program) < total) {
        const std::uint64_t grown = static_cast<std::uint64_t>(Progress(*program)) + kProductionStepMs;
        SetProgress(*program, grown > total ? total : static_cast<std::uint32_t>(grown));
        OnStateChanged(0);
        if (Progress(*program) < total)
            return kProductionStepMs;
    }

    if (id == kCmdCreate) {
        // A probe of the item's class tells whether it needs room.
        bool needsRoom = false;
        if (CWVisualObject* probe = CreateObject(Word(*program, kItemClassOffset), nullptr, kProbeFlags)) {
            needsRoom = (probe->GetFlags() & kObjUnit) && IsPopulationFull(kingdom) &&
                        probe->Query(kQueryOutsidePopulation, 0) == 0;
            delete probe;
        }
        if (needsRoom) {
            if (Waiting(*program) == 0) {
                SetWaiting(*program, 1);
                ShowObjectMessage(GetString("viewmsg", PopulationFullMessageKey(kingdom), 0), 0);
                OnStateChanged(0);
            }
            return kPopulationRetryMs;
        }
    }
    SetWaiting(*program, 0);
    SetWord(*program, kFinishedOffset, 1);
    const TObjectHandle self = m_handle;
    const std::uint32_t next = RunProgram(1);
    // The panel follows the building to what it does next: its own menu again
    // once a research or improvement is done.
    if (GetObjectByHandle(self) == this)
        OnStateChanged(1);
    return next;
}

std::uint32_t CWBuilding::LeaveStep() {
    if (!program || !currentCmd || !IsItemCommand(currentCmd->Id()))
        return CWKingdomObject::LeaveStep();
    const std::uint16_t cmdId = currentCmd->Id();
    const std::uint16_t classId = Word(*program, kItemClassOffset);
    const bool finished = Word(*program, kFinishedOffset) != 0;
    const bool counted = Word(*program, kCountedOffset) != 0;
    const bool begun = classId != 0;
    ClearCommandState(*program);
    // A research or improvement that ends, done or stopped, gives the
    // building back its own menu.
    if (cmdId == kCmdUpgrade || cmdId == kCmdTechnology)
        busy = 0;
    if (!begun)
        return CWKingdomObject::LeaveStep();
    if (counted)
        if (TObjectDef* item = FindObjectDef(classId, kingdom); item && item->reserved > 0)
            --item->reserved;
    const TObjectHandle self = m_handle;
    if (finished)
        FinishItem(cmdId, classId);
    else
        RefundItem(classId);
    if (GetObjectByHandle(self) != this)
        return 0;
    return CWKingdomObject::LeaveStep();
}

void CWBuilding::FinishItem(std::uint16_t cmdId, std::uint16_t classId) {
    std::uint32_t notice = 0;
    TObjectHandle noticeHandle = m_handle;
    std::uint16_t subject = 0;
    switch (cmdId) {
    case kCmdUpgrade:
        OnUpgradeDone();
        notice = kNoticeUpgradeDone;
        break;
    case kCmdTechnology: {
        // The notice names what was learned: a technology "has been
        // discovered", an improvement "has been improved".
        const TObjectDef* research = FindObjectDef(classId, kingdom);
        notice = research && (research->flags & OBJDEF_UPGRADE) ? kNoticeUpgradeDone : kNoticeResearchDone;
        subject = classId;
        OnTechnologyDone(classId);
        break;
    }
    default:
        // The notice names the new unit, not the building that made it.
        if (const TObjectHandle unit = CreateUnit(classId))
            noticeHandle = unit;
        notice = kNoticeUnitReady;
        break;
    }
    if (kingdom == GetGameSettings().localKingdom) {
        std::int16_t x;
        std::int16_t y;
        GetPosition(x, y);
        GetViewServices().NotifyEvent(notice, x, y, noticeHandle, subject);
    }
}

void CWBuilding::OnUpgradeDone() {
    if (!pendingUpgrade)
        return;
    TObjectDef* upgrade = pendingUpgrade;
    pendingUpgrade = nullptr;
    ChangeObjectDef(upgrade);
}

void CWBuilding::OnTechnologyDone(std::uint16_t technology) {
    ApplyTechnology(kingdom, technology);
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnBuildingEvent(*this, kAiEventTechnologyResearched);
}

TObjectHandle CWBuilding::CreateUnit(std::uint16_t classId) {
    const TObjectDef* def = FindObjectDef(classId, kingdom);
    if (!def)
        return 0;
    TShortRect rect;
    GetTileRect(rect);
    const bool rally = rallyX >= 0 && rallyY >= 0;
    // Searched from the footprint's point nearest the rally point, else
    // around the footprint.
    std::int16_t x = tileX;
    std::int16_t y = tileY;
    bool found;
    if (rally) {
        const std::int16_t fromX = Clamp(rallyX, rect.left, rect.right);
        const std::int16_t fromY = Clamp(rallyY, rect.top, rect.bottom);
        found = FindFreeCell(TShortRect{}, def->terrain, kUnitSearchRadius, x, y, fromX, fromY, kAnyDropKey);
    } else {
        found = FindFreeCell(rect, def->terrain, kUnitSearchRadius, x, y, 0, 0, kAnyDropKey);
    }
    tagObjCreateData record{};
    CreateObjData(record, found ? x : tileX, found ? y : tileY, classId, race, kingdom, 0);
    CWVisualObject* unit = CreateObject(classId, &record, kCreateNoCost);
    if (!unit)
        return 0;
    const TObjectHandle made = unit->GetHandle();
    if (!found)
        TakeInside(unit);
    if (!rally || !unit->program || unit->program->Kind() != kProgIdle || !found)
        return made;
    switch (rallyKind) {
    case kRallyDefaultAction: {
        // The default action at the rally point, as the command of the same
        // code carries it out, on this unit alone.
        const std::uint32_t point =
            static_cast<std::uint16_t>(rallyX * 32 + 16) |
            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(rallyY * 32 + 16)) << 16);
        // Decided from the game state alone, so that the unit does the same
        // on every machine, whatever each player points at or holds.
        std::uint16_t kind = 0;
        TObjectHandle target = 0;
        if (GetGameStateDefaultAction(*unit, point, kind, target))
            unit->GiveOrder(point, target, kind);
        unit->SetFlags(kObjOrderedByPlayer);
        break;
    }
    default: {
        const std::int32_t size = GetMapSize();
        const std::int16_t toX = Clamp(rallyX + GetGameRandom(-kRallySpread, kRallySpread, 0), 0, size - 1);
        const std::int16_t toY = Clamp(rallyY + GetGameRandom(-kRallySpread, kRallySpread, 0), 0, size - 1);
        unit->SetProgram(MakeMoveProgram(toX, toY, 0, rallyKind == kRallyMoveAdvance ? 2 : 0, 0),
                         kProgramPriorityDefault);
        break;
    }
    }
    return made;
}

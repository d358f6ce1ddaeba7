#include "game/session/CommandExecutor.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/net/NetSession.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CommandPackets.h"
#include "game/session/GameFlowServices.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/NetSessionLink.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SessionMessages.h"
#include "game/session/SyncCheck.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kClassWorker = 1;
constexpr std::uint16_t kClassWallStone = 61;
constexpr std::uint16_t kClassWallWood = 62;
// A new building that is a field is dug, not built.
constexpr std::uint32_t kObjField = 0x40000;
// The program a default action falls back to when the object does not take
// the one asked for.
constexpr std::uint16_t kDefaultActionFallback = 1;
// Emerging objects look for a free cell within this many rings.
constexpr std::int16_t kEmergeMode = 8;
// A record flag that makes an object without a handle and outside the map,
// which only a holder's own creation may ask for: such an object belongs to
// no list, so nothing would ever end it.
constexpr std::uint32_t kRecordWithoutHandle = 0x4;
// Creation records are read from a zeroed buffer of this size at least, so
// that no class reads past the record whatever its length.
constexpr std::size_t kCreateBufferSize = 2048;

const char kMessageSection[] = "msg";
const char kClientQuitKey[] = "client_quit";
const char kResourcesAddedKey[] = "resadded";
const char kPlayerResignedKey[] = "player_resigned";

// Refusal reasons, for the log.
const char kRefusedKingdom[] = "acts for a kingdom that is not the sender's";
const char kRefusedClass[] = "a class without objects";
const char kRefusedRecord[] = "the creation record does not fit its class";
const char kRefusedPlace[] = "a place outside the map";
const char kRefusedHandle[] = "asks for an unsynchronised handle or none";
const char kRefusedSpeed[] = "a game speed out of range";
const char kRefusedResource[] = "a resource out of range";
const char kRefusedPlayer[] = "a player out of range";
const char kRefusedAmount[] = "no amount";
const char kRefusedMinted[] = "money from nobody";
const char kRefusedObject[] = "an object it may not command";
const char kIgnoredOrder[] = "an unknown order";

struct TExecutorModule {
    TNetSession* session = nullptr;
    TCommandSetup setup;
    TTickLengthState tick;
};

TExecutorModule g_executor;

// The object of a handle when the sender's kingdom may command it: present,
// not dying, of that kingdom or one that lets it command the object. Handles
// of the unsynchronised range name different objects on every machine and
// never count.
CWVisualObject* CommandableObject(TObjectHandle handle, std::uint8_t kingdom) {
    if (handle == 0 || handle >= kFirstLocalHandle)
        return nullptr;
    CWVisualObject* object = GetObjectByHandle(handle);
    if (!object || (object->GetFlags() & kObjDying))
        return nullptr;
    if (object->kingdom == kingdom || object->IsFriendOf(kingdom))
        return object;
    return nullptr;
}

// The handles of the selection that the kingdom may command, each once, in
// the selection's order.
std::vector<TObjectHandle> CommandableHandles(const std::vector<TObjectHandle>& selection,
                                              std::uint8_t kingdom) {
    std::vector<TObjectHandle> usable;
    for (TObjectHandle handle : selection)
        if (CommandableObject(handle, kingdom) &&
            std::find(usable.begin(), usable.end(), handle) == usable.end())
            usable.push_back(handle);
    return usable;
}

bool IsPlayerKingdom(std::uint32_t kingdom) {
    return kingdom >= 1 && kingdom < kKingdomCount && GetKingdom(kingdom) != nullptr;
}

// The length of the creation record a class's Init reads.
std::size_t CreateRecordSize(std::uint16_t classId) {
    switch (classId) {
    case 61:
    case 62:
    case 64:
    case 67:
    case 68:
        return sizeof(tagWallCreateData);
    case 76:
    case 78:
        return sizeof(tagResCreateData);
    case 79:
    case 106:
    case 135:
        return sizeof(tagItemCreateData);
    case 80:
        return sizeof(tagResItemCreateData);
    case 81:
    case 125:
        return sizeof(tagItemAddCreateData);
    case 82:
    case 108:
        return sizeof(tagAnimCreateData);
    case 103:
        return sizeof(tagItemScrollCreateData);
    case 104:
        return sizeof(tagItemMagicCreateData);
    default:
        return sizeof(tagObjCreateData);
    }
}

// Sends every usable selected worker to the new building: to dig a field,
// to build anything else.
void SendWorkers(const std::vector<TObjectHandle>& selection, std::uint8_t kingdom,
                 CWVisualObject& building) {
    const TObjectHandle handle = building.GetHandle();
    for (TObjectHandle h : CommandableHandles(selection, kingdom)) {
        CWVisualObject* worker = CommandableObject(h, kingdom);
        CWVisualObject* target = GetObjectByHandle(handle);
        if (!worker || worker->GetClassId() != kClassWorker || !target)
            continue;
        TProgram* program =
            (target->GetFlags() & kObjField) ? MakeDigProgram(target, 0) : MakeBuildProgram(target);
        worker->SetProgram(program, kProgramPriorityDefault);
    }
}

const char* OnDefaultAction(const TCommandFields& f, std::uint8_t kingdom) {
    const std::vector<TObjectHandle> handles = CommandableHandles(f.selection, kingdom);
    const std::uint32_t point =
        static_cast<std::uint16_t>(f.x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(f.y)) << 16);
    GetInterfaceServices().RunDefaultAction(handles.data(), static_cast<std::uint16_t>(handles.size()), point,
                                            f.target, f.programKind);
    return nullptr;
}

const char* OnCreateObject(const TCommandFields& f, std::uint8_t kingdom) {
    if (f.classId < kFirstObjectKind || f.classId > kLastObjectKind ||
        GetObjectKindOwner(f.classId) == kKindNoClass)
        return kRefusedClass;
    const std::size_t length = f.createData.size();
    if (length < CreateRecordSize(f.classId) || LoadLE16(f.createData.data()) != length)
        return kRefusedRecord;
    std::vector<std::uint8_t> buffer(std::max(length, kCreateBufferSize), 0);
    std::memcpy(buffer.data(), f.createData.data(), length);
    auto* record = reinterpret_cast<tagObjCreateData*>(buffer.data());
    // Units are made only for the sender's kingdom; other objects also
    // neutral.
    if (record->owner != kingdom && !(record->owner == 0 && GetObjectKindOwner(f.classId) != kKindUnits))
        return kRefusedKingdom;
    if (!IsCellInMap(record->x, record->y))
        return kRefusedPlace;
    if (record->number >= kFirstLocalHandle || (record->flags & kRecordWithoutHandle))
        return kRefusedHandle;
    CWVisualObject* made = CreateObject(f.classId, record, 0);
    if (made && (made->GetFlags() & kObjBuilding))
        SendWorkers(f.selection, kingdom, *made);
    return nullptr;
}

bool IsGroupCommand(std::uint16_t command) {
    return command == kCmdMove || command == kCmdAttack || command == kCmdCapture || command == kCmdPatrol ||
           command == kCmdBuild || command == kCmdChop || command == kCmdMine;
}

// Hands the order with its parameters to every listed object that is still
// usable; answers the handles that took it.
std::vector<TObjectHandle> UseOrder(tagOrderDef& order, const std::vector<std::uint32_t>& parameters,
                                    const std::vector<TObjectHandle>& handles, std::uint8_t kingdom) {
    GetSyncState().lastOrderId = order.id;
    // The parameters live while the objects take the order; the definition
    // keeps no pointer to them afterwards.
    order.args = parameters.empty() ? nullptr : parameters.data();
    order.argCount = static_cast<DWORD>(parameters.size());
    std::vector<TObjectHandle> took;
    for (TObjectHandle handle : handles) {
        CWVisualObject* object = CommandableObject(handle, kingdom);
        if (!object)
            continue;
        object->SetAutoAttack(1); // the command mark: a commanded object engages again
        object->UsePower(&order);
        took.push_back(handle);
    }
    order.args = nullptr;
    order.argCount = 0;
    return took;
}

const char* OnExecOrder(const TCommandFields& f, std::uint8_t kingdom) {
    tagOrderDef* order = f.orderId ? FindOrderDef(static_cast<DWORD>(f.orderId)) : nullptr;
    if (!order)
        return kIgnoredOrder;
    if (f.code == kCommandExecOrder) {
        UseOrder(*order, f.parameters, {f.object}, kingdom);
        return nullptr;
    }
    const std::vector<TObjectHandle> took =
        UseOrder(*order, f.parameters, CommandableHandles(f.selection, kingdom), kingdom);
    if (took.size() > 1 && IsGroupCommand(FindProgramName(order->action)))
        GetBuildingServices().MakeUnitGroup(took.data(), static_cast<std::uint16_t>(took.size()));
    return nullptr;
}

const char* OnSetAlly(const TCommandFields& f, std::uint8_t kingdom) {
    const std::uint8_t from = f.fromKingdom;
    const std::uint8_t to = f.toKingdom;
    if (!IsPlayerKingdom(from) || !IsPlayerKingdom(to))
        return kRefusedPlayer;
    // A kingdom of the computer answers through the commands of every
    // machine (below), so its relations may come from any player.
    if (from != kingdom && !GetAiServices().HasComputerPlayer(from))
        return kRefusedKingdom;
    std::uint32_t flags = f.relation;
    constexpr std::uint32_t kStance = kDiploEnemy | kDiploNeutral | kDiploAlly;
    if (!(flags & kStance))
        flags |= GetDiplomacy(from, to) & kStance;
    ChangeDiplomacy(from, to, flags);
    if (GetAiServices().HasComputerPlayer(to) && TestDiplomacy(to, from, kDiploAlly)) {
        // The computer shares back what it is given, in one answer so that a
        // second answer does not undo the first.
        std::uint32_t answer = 0;
        for (std::uint32_t bit : {static_cast<std::uint32_t>(kDiploSharedResources),
                                  static_cast<std::uint32_t>(kDiploSharedUnits)})
            if (TestDiplomacy(from, to, bit) && !TestDiplomacy(to, from, bit))
                answer |= bit;
        if (answer)
            IssueSetAlly(to, from, GetDiplomacy(to, from) | answer);
    }
    CViewServices& view = GetViewServices();
    view.RedrawMainView();
    view.UpdateOrdersPanel(0);
    view.NotifyGameScreen(-1);
    return nullptr;
}

const char* PlayerName(WORD player) {
    const tagPlayerSetup* record = GetPlayerSetup(GetSlotPlayerNumber(player));
    return record ? record->name : "";
}

const char* OnQuitGame(const TCommandFields& f, WORD player) {
    TNetSession& session = *g_executor.session;
    GetSyncState().countdown = kSyncCountdownStart;
    if (player == session.GetLocalPlayer()) {
        GetGameFlowServices().QuitGame(f.restart);
        return nullptr;
    }
    GetInterfaceServices().AddStringMessage(kMessageSection, kClientQuitKey, PlayerName(player));
    session.RemovePlayer(player);
    MarkSetupPlayerGone(player);
    CheckDefeatedPlayers();
    return nullptr;
}

const char* OnSendMoney(const TCommandFields& f, std::uint8_t kingdom) {
    if (f.resource > kResourceWood)
        return kRefusedResource;
    const bool fromNobody = f.fromPlayer == kNoPlayer;
    const bool toNobody = f.toPlayer == kNoPlayer;
    if ((!fromNobody && f.fromPlayer >= kCommandPlayers) || (!toNobody && f.toPlayer >= kCommandPlayers) ||
        (fromNobody && toNobody))
        return kRefusedPlayer;
    // Money from nobody would be resources made out of nothing by whoever
    // sends the packet: what the game pays out (a won throw at the tavern)
    // is paid where its own command is carried out.
    if (fromNobody)
        return kRefusedMinted;
    const std::uint32_t fromKingdom = f.fromPlayer + 1u;
    const std::uint32_t toKingdom = toNobody ? 0 : f.toPlayer + 1u;
    // Money leaves only the sender's treasury.
    if (fromKingdom != kingdom)
        return kRefusedKingdom;
    CTreasury* giver = GetKingdomTreasury(fromKingdom);
    CTreasury* receiver = toNobody ? nullptr : GetKingdomTreasury(toKingdom);
    if ((!giver || !GetKingdom(fromKingdom)) || (!toNobody && (!receiver || !GetKingdom(toKingdom))))
        return kRefusedPlayer;
    std::uint32_t amount = f.amount;
    const int resource = f.resource;
    if (giver)
        amount = std::min(amount, giver->GetAvailable(resource));
    if (receiver)
        amount = std::min(amount, std::numeric_limits<std::uint32_t>::max() - receiver->GetAmount(resource));
    if (amount == 0)
        return kRefusedAmount;
    if (receiver)
        receiver->Add(resource, amount);
    if (giver)
        giver->Spend(resource, amount);
    if (receiver && toKingdom == GetGameSettings().localKingdom)
        GetInterfaceServices().AddStringMessage(kMessageSection, kResourcesAddedKey, "");
    return nullptr;
}

const char* OnResign(const TCommandFields& f, std::uint8_t kingdom) {
    if (f.player != kingdom)
        return kRefusedKingdom;
    if (tagPlayerSetup* record = GetPlayerSetup(kingdom))
        record->resigned = 1;
    const TKingdom* record = GetKingdom(kingdom);
    std::string name;
    if (record) {
        const char* field = record->name;
        name.assign(field, strnlen(field, kKingdomNameSize));
    }
    GetInterfaceServices().AddViewMessage(kPlayerResignedKey, name.c_str());
    CheckDefeatedPlayers();
    return nullptr;
}

const char* OnReverseOrder(const TCommandFields& f, std::uint8_t kingdom) {
    CWVisualObject* object = CommandableObject(f.object, kingdom);
    if (!object)
        return kRefusedObject;
    tagOrderDef* order = f.orderId ? FindOrderDef(static_cast<DWORD>(f.orderId)) : nullptr;
    if (!order)
        return kIgnoredOrder;
    GetSyncState().lastOrderId = order->id;
    if (object->GetFlags() & kObjBuilding)
        GetBuildingServices().ReverseOrder(*object, order);
    return nullptr;
}

const char* OnEmergeObject(const TCommandFields& f, std::uint8_t kingdom) {
    CWVisualObject* container = CommandableObject(f.container, kingdom);
    if (!container)
        return kRefusedObject;
    CWVisualObject* object = f.object && f.object < kFirstLocalHandle ? GetObjectByHandle(f.object) : nullptr;
    if (!object || object->holderHandle != container->GetHandle())
        return kRefusedObject;
    const TObjectHandle handle = object->GetHandle();
    container->PutOutside(object, -1, -1, kEmergeMode);
    object = GetObjectByHandle(handle);
    if (f.select && object && object->kingdom == GetGameSettings().localKingdom) {
        CViewServices& view = GetViewServices();
        view.ClearSelection();
        view.SelectObject(*object);
    }
    return nullptr;
}

const char* OnPlaceWallSegments(const TCommandFields& f, std::uint8_t kingdom) {
    if (f.kingdom != kingdom)
        return kRefusedKingdom;
    for (const TWallSegmentRecord& wall : f.walls) {
        // The one marker of a cell that cannot be built on is the skip
        // shape; a cell off the map, a shape no piece takes or a material
        // other than wood or stone is skipped as well.
        if (wall.shape == kWallShapeSkip || wall.shape >= kWallShapeLimit || wall.material > 1 ||
            !IsCellInMap(wall.x, wall.y))
            continue;
        const std::uint16_t classId = wall.material ? kClassWallStone : kClassWallWood;
        tagWallCreateData record{};
        CreateObjData(record, wall.x, wall.y, static_cast<WORD>(classId),
                      static_cast<std::int16_t>(wall.shape), static_cast<BYTE>(kingdom),
                      static_cast<WORD>(0));
        if (CWVisualObject* made = CreateObject(classId, &record, 0))
            SendWorkers(f.selection, kingdom, *made);
    }
    return nullptr;
}

void OnAdjustTick(const TCommandFields& f, WORD player) {
    TTickLengthState& t = g_executor.tick;
    if (!t.adjustArrived || f.value > t.largestAdjust) {
        t.largestAdjust = f.value;
        t.largestAdjustPlayer = player;
    }
    t.adjustArrived = true;
}

void OnSynchronize(const TCommandFields& f, WORD player) {
    TSyncState& s = GetSyncState();
    s.values[player] = s.countdown ? 0 : f.value;
    s.tickDurations[player][s.slotIndex % kTickDurationSlots] = f.tickDuration;
}

// The tick length from the largest Adjust Tick of this tick (step 4 of the
// tick); answers the new length.
std::uint32_t ApplyTickLength(TNetSession& session, DWORD tick) {
    TTickLengthState& t = g_executor.tick;
    const std::uint32_t limit = g_executor.setup.tcpAddress ? kMaxTickLengthTcp : kMaxTickLengthOther;
    std::uint64_t d = std::min(t.largestAdjust, limit);
    t.samples[t.index++] = static_cast<std::uint32_t>(d);
    if (t.index >= kTickLengthSamples) {
        t.index = 0;
        std::uint64_t sum = 0;
        for (std::uint32_t sample : t.samples)
            sum += sample;
        if (sum / kTickLengthSamples > d * 90 / 100)
            d = d * 75 / 100;
    }
    const std::uint64_t current = session.GetTickLength();
    if (d > current && d < current * 110 / 100)
        d = current;
    // A tick length of 0 would stop the clock.
    if (d == 0)
        d = 1;
    DebugLogPrintf("Ave tick dur: %d\r\n", static_cast<int>(d));
    // Why the game slows down: the machine whose ticks came slowest, and by
    // how much they were late.
    if (d > current)
        DebugLogPrintf("Tick length %u -> %u ms: player %u measured %u ms a tick, %u ms late\r\n",
                       static_cast<unsigned>(current), static_cast<unsigned>(d),
                       static_cast<unsigned>(t.largestAdjustPlayer), static_cast<unsigned>(t.largestAdjust),
                       static_cast<unsigned>(t.largestAdjust > current ? t.largestAdjust - current : 0));
    session.SetTickLength(static_cast<DWORD>(d));
    t.adjustSent = true;
    t.adjustClearTick = tick + 3;
    return static_cast<std::uint32_t>(d);
}

void UpdateLagLevels(std::uint32_t tickLength) {
    TSyncState& s = GetSyncState();
    const TTickLengthState& t = g_executor.tick;
    const int lagging = t.adjustArrived ? t.largestAdjustPlayer : -1;
    for (int p = 0; p < kSyncPlayers; ++p) {
        if (p == lagging) {
            s.lagLevels[p] =
                s.tickDurations[p][s.slotIndex % kTickDurationSlots] >= kLaggingTickDuration ? 3 : 0;
            continue;
        }
        std::uint64_t sum = 0;
        for (std::uint32_t duration : s.tickDurations[p])
            sum += duration;
        s.lagLevels[p] = GetLagLevel(static_cast<std::uint32_t>(sum / kTickDurationSlots));
    }
    s.tickLagLevel = GetLagLevel(tickLength);
    s.slotIndex = static_cast<std::uint8_t>((s.slotIndex + 1) % kTickDurationSlots);
    GetInterfaceServices().InvalidateLagIndicators();
}

// A game that this machine plays alone: no network game, and no other
// player present in the session.
bool IsSingleMachine(const TNetSession& session) {
    const WORD others = static_cast<WORD>(session.GetPresentMask() & ~(1u << session.GetLocalPlayer()));
    return !g_executor.setup.networkGame && others == 0;
}

const char* Execute(const TCommandFields& f, WORD player) {
    TNetSession& session = *g_executor.session;
    const std::uint8_t kingdom = GetSlotKingdom(session, player);
    const bool local = player == session.GetLocalPlayer();
    switch (f.code) {
    case kCommandDefaultAction:
        return OnDefaultAction(f, kingdom);
    case kCommandCreateObject:
        return OnCreateObject(f, kingdom);
    case kCommandExecOrderMulti:
    case kCommandExecOrder:
        return OnExecOrder(f, kingdom);
    case kCommandGameSpeed:
        if (f.value > kMaxGameSpeed)
            return kRefusedSpeed;
        GetGameFlowServices().SetGameSpeed(f.value);
        return nullptr;
    case kCommandSetAlly:
        return OnSetAlly(f, kingdom);
    case kCommandQuitGame:
        return OnQuitGame(f, player);
    case kCommandDisconnect:
        // This machine leaves the others' game: they are told (the goodbye
        // with the last tick it sent), so that none of them waits for it
        // until it would be dropped as a silent player.
        if (local) {
            LeavePlayer(session, player);
            ShowLeftGameScreen("left2");
        }
        return nullptr;
    case kCommandStopDemo:
        if (local)
            GetGameFlowServices().QuitGame(1);
        return nullptr;
    case kCommandCheat:
        if (f.kingdom != kingdom)
            return kRefusedKingdom;
        GetInterfaceServices().ExecuteChatMessage(f.cheatId, f.text.c_str(), f.kingdom, f.selection.data(),
                                                  static_cast<std::uint16_t>(f.selection.size()));
        return nullptr;
    case kCommandScreenDump:
        if (GetGameFlowServices().IsDemoPlaying())
            GetInterfaceServices().ToggleFrameDump();
        return nullptr;
    case kCommandAdjustTick:
        OnAdjustTick(f, player);
        return nullptr;
    case kCommandSendMoney:
        return OnSendMoney(f, kingdom);
    case kCommandResign:
        return OnResign(f, kingdom);
    case kCommandReverseOrder:
        return OnReverseOrder(f, kingdom);
    case kCommandEmergeObject:
        return OnEmergeObject(f, kingdom);
    case kCommandAiCommand:
        // A player sets the level of the own kingdom's computer help; in a
        // game of one machine, which plays every kingdom, the level of any
        // computer player (the typed "AI" line).
        if (f.player != kingdom && (!IsSingleMachine(session) || !IsPlayerKingdom(f.player)))
            return kRefusedKingdom;
        GetAiServices().SetAiLevel(f.text.c_str(), static_cast<std::uint8_t>(f.player));
        return nullptr;
    case kCommandPlaceWallSegments:
        return OnPlaceWallSegments(f, kingdom);
    case kCommandSynchronize:
        OnSynchronize(f, player);
        return nullptr;
    case kCommandDropLaggers:
        DropLaggers(session, player, f.dropMask);
        return nullptr;
    default:
        return kPacketUnknownCode;
    }
}

} // namespace

void InitCommandExecutor(TNetSession* session, const TCommandSetup& setup) {
    g_executor = TExecutorModule{};
    g_executor.session = session;
    g_executor.setup = setup;
    ResetSyncState();
}

void DoneCommandExecutor() {
    g_executor = TExecutorModule{};
}

TNetSession* GetCommandSession() {
    return g_executor.session;
}

const TCommandSetup& GetCommandSetup() {
    return g_executor.setup;
}

const TTickLengthState& GetTickLengthState() {
    return g_executor.tick;
}

void SetTickLengthState(const TTickLengthState& state) {
    g_executor.tick = state;
    g_executor.tick.index %= kTickLengthSamples;
}

std::uint8_t GetLagLevel(std::uint32_t ms) {
    if (ms < 500)
        return 0;
    return ms < 750 ? 1 : 2;
}

std::uint32_t GetMeasuredTickDuration(const TNetSession& session) {
    const std::uint32_t measured = session.GetSecondWorstInterval();
    return measured ? measured : session.GetTickLength();
}

bool ExecuteCommandPacket(WORD player, const std::uint8_t* packet, std::size_t size) {
    if (!g_executor.session || player >= kCommandPlayers)
        return false;
    TCommandFields fields;
    const char* refused = ReadCommandPacket(packet, size, fields);
    if (!refused)
        refused = Execute(fields, player);
    if (!refused)
        return true;
    DebugLogPrintf("Command of player %u refused: %s\n", static_cast<unsigned>(player), refused);
    if (packet && size >= kCommandHeadSize)
        LogCommand(packet);
    return false;
}

int ExecuteCommand(DWORD tick) {
    TNetSession* session = g_executor.session;
    if (!session)
        return 0;
    CGameFlowServices& flow = GetGameFlowServices();
    TTickLengthState& t = g_executor.tick;
    t.adjustArrived = false;
    t.largestAdjust = 0;
    t.largestAdjustPlayer = 0;

    std::vector<std::uint8_t> packet;
    for (WORD player = 0; player < kCommandPlayers; ++player) {
        while (session->TakeCommand(packet, tick, player)) {
            if (flow.IsDemoRecording())
                flow.RecordDemoCommand(player, packet.data(), packet.size());
            ExecuteCommandPacket(player, packet.data(), packet.size());
        }
    }

    TSyncState& sync = GetSyncState();
    if (sync.countdown != 0)
        --sync.countdown;
    else
        sync.countdown = CheckSync(*session);

    // The tick length, the lag levels and this machine's Synchronize come
    // before TickDone, not after it: TickDone may advance the session at
    // once and run the next tick inside it (when that tick is already due
    // and complete), and whether it does depends on this machine's timing.
    // Settled after it, the tick length would be taken at a different tick
    // and the synchronisation value computed from a different world on
    // different machines. Here every machine settles both from the state at
    // the end of this very tick, and its Synchronize travels with the next
    // tick the session sends.
    if (t.adjustSent && tick >= t.adjustClearTick)
        t.adjustSent = false;
    // A demo being played brings the recorded game's Adjust Tick commands:
    // the replaying machine's own timing must not change the tick length,
    // or the replay would part from the recorded game.
    if (!t.adjustSent && !flow.IsDemoPlaying())
        IssueAdjustTick(GetMeasuredTickDuration(*session));
    std::uint32_t tickLength = session->GetTickLength();
    if (t.adjustArrived)
        tickLength = ApplyTickLength(*session, tick);
    if (g_executor.setup.networkGame)
        UpdateLagLevels(tickLength);
    IssueSynchronize();

    session->TickDone();
    if (flow.IsDemoRecording())
        flow.EndDemoTick();
    if (flow.IsDemoPlaying())
        flow.QueueNextDemoTick();
    GetInterfaceServices().RefreshMainView();
    return 0;
}

void GiveDefaultAction(const TObjectHandle* handles, std::uint16_t count, std::uint32_t pixelPoint,
                       TObjectHandle target, std::uint16_t programKind) {
    for (std::uint16_t i = 0; i < count; ++i) {
        CWVisualObject* object = handles[i] ? GetObjectByHandle(handles[i]) : nullptr;
        if (!object)
            continue;
        object->SetAutoAttack(1); // the command mark: a commanded object engages again
        const std::uint32_t takes = object->Slot96(programKind, target);
        object->GiveOrder(pixelPoint, target, takes ? programKind : kDefaultActionFallback);
    }
}

/*
 * Turns requests made on this machine into command packets and hands them to the session that
 * GetCommandSession returns. An issuer gathers local state such as the selection, a held key or
 * the local kingdom at the moment of the call, has a Build function pack it, and passes the result
 * to Schedule; QueueCommandPacket instead takes a packet that is already built. The local state
 * has to travel inside the packet because the command runs later, in ExecuteCommand, on every
 * machine. A true result therefore means that the session accepted the packet, not that the
 * command has been applied. Without a session nothing is scheduled and the result is false.
 */
#include "game/session/CommandIssuers.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/net/NetSession.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/CommandExecutor.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/SyncCheck.h"

namespace {

// Either bit is enough: the test in IssueDefaultAction fails only for an object that is neither a
// unit nor a building.
constexpr std::uint32_t kCommandableFlags = kObjUnit | kObjBuilding;
// Programs of a default action into unexplored land: 49 with Ctrl, 57 with
// Alt, 1 otherwise.
constexpr std::uint16_t kProgramUnexploredCtrl = 49;
constexpr std::uint16_t kProgramUnexploredAlt = 57;
constexpr std::uint16_t kProgramUnexplored = 1;
// The program whose feedback is the tree marker on the point's cell.
constexpr std::uint16_t kProgramChop = 2;
// Programs whose target flashes in the other colour.
constexpr std::uint16_t kProgramAttack = 3;
constexpr std::uint16_t kProgramOtherColour = 9;

// The last step of the issuers. The code serves only to name the command in the log; what is sent
// is the packet alone.
bool Schedule(const std::vector<std::uint8_t>& packet, std::uint8_t code) {
    TNetSession* session = GetCommandSession();
    // An empty vector is how a builder reports that it could not make a packet, so it must be
    // caught before data() is handed on.
    if (packet.empty()) {
        DebugLogPrintf("Command %s not issued: it cannot be carried\n", GetCommandName(code));
        return false;
    }
    // ScheduleCommand gets no size, so the packet's own length field has to be right.
    return session && session->ScheduleCommand(packet.data());
}

// The first argument has two meanings. Without an array it is the single parameter itself, so (5,
// null) gives {5}; with an array it is the element count, so 2 with {7, 9} gives {7, 9}, and 0
// gives an empty list.
std::vector<std::uint32_t> Parameters(std::uint32_t countOrValue, const std::uint32_t* parameters) {
    if (!parameters)
        return {countOrValue};
    return std::vector<std::uint32_t>(parameters, parameters + countOrValue);
}

// The object's default action at a pixel point; false when it has none.
bool QueryDefaultAction(CWVisualObject& object, std::uint32_t point, std::uint16_t& program,
                        TObjectHandle& target) {
    // Both results are cleared first, so an object that is neither unit nor building leaves them
    // at 0 and counts as having no default action.
    program = 0;
    target = 0;
    bool answered = false;
    if (object.GetFlags() & kObjUnit)
        answered = GetUnitServices().GetDefaultAction(object, point, program, target);
    else if (object.GetFlags() & kObjBuilding)
        answered = GetBuildingServices().GetDefaultAction(object, point, program, target);
    // Program 0 means no action, even when the service answered true.
    return answered && program != 0;
}

// Puts x in the low half and y in the high half: (100, 200) becomes 0x00C80064. The casts to 16
// unsigned bits keep a negative x from spreading its sign into y's half, so (-1, 0) gives
// 0x0000FFFF.
std::uint32_t PackPoint(std::int16_t x, std::int16_t y) {
    return static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}

// Filter for PickObjectAtPoint that accepts only objects answering kQueryFake with a nonzero
// value; the other two arguments are not needed.
int FilterFakeObject(CWVisualObject* object, int*, std::uintptr_t) {
    return object && object->Query(kQueryFake, 0) != 0;
}

// Exploration is kept per corner, so a cell counts as unexplored only when all four of its corners
// are. One explored corner at the edge of the known land is enough.
bool IsExploredAround(std::int32_t cellX, std::int32_t cellY, std::uint8_t kingdom) {
    return IsCornerExplored(cellX, cellY, kingdom) || IsCornerExplored(cellX + 1, cellY, kingdom) ||
           IsCornerExplored(cellX, cellY + 1, kingdom) || IsCornerExplored(cellX + 1, cellY + 1, kingdom);
}

// Stays silent when the object has no race definition or that race has no command sound.
void PlayCommandSound(CWVisualObject& object) {
    if (!object.raceDef)
        return;
    if (const tagSoundDef* sound = object.raceDef->sounds[SND_COMMAND])
        object.PlayObjectSound(sound, nullptr, 2, object.GetHandle(), 0, 0);
}

} // namespace

// Keeps the order of the selection list. With no list or nothing selected the result is empty, and
// the issuers still pass it to their builder.
std::vector<TObjectHandle> GetSelectionHandles() {
    std::vector<TObjectHandle> handles;
    const ObjList* selection = GetViewServices().GetSelectionList();
    if (!selection)
        return handles;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* object = selection->First(node); object; object = selection->Next(node))
        handles.push_back(object->GetHandle());
    return handles;
}

// The packet's first two bytes hold its length, read as little-endian. That length must cover the
// head and fit in the buffer: with size 20, a length of 12 is accepted and 24 is refused. Bytes
// beyond the length are allowed.
bool QueueCommandPacket(const std::uint8_t* packet, std::size_t size) {
    TNetSession* session = GetCommandSession();
    if (!session || !packet || size < kCommandHeadSize)
        return false;
    const std::uint16_t length = LoadLE16(packet);
    if (length < kCommandHeadSize || length > size)
        return false;
    return session->ScheduleCommand(packet);
}

bool IssueDefaultAction(std::int16_t x, std::int16_t y, bool show) {
    // The last pixel of the map at 32 pixels a cell: 128 cells give 4095. On an empty map this is
    // -1, and the clamp then yields 0 instead of a negative coordinate.
    const std::int32_t last = static_cast<std::int32_t>(GetMapSize()) * 32 - 1;
    auto clamp = [last](std::int16_t v) {
        return static_cast<std::int16_t>(v < 0 ? 0 : (v > last ? (last < 0 ? 0 : last) : v));
    };
    x = clamp(x);
    y = clamp(y);

    CViewServices& view = GetViewServices();
    const ObjList* selection = view.GetSelectionList();
    ObjList::TNode* node = nullptr;
    CWVisualObject* first = selection ? selection->First(node) : nullptr;
    // The first selected object answers for the whole group: it alone is checked for kind and
    // kingdom and asked for the action, while the packet later carries every selected handle.
    const std::uint8_t local = GetGameSettings().localKingdom;
    if (!first || !(first->GetFlags() & kCommandableFlags) || !GetInterfaceServices().IsInterfaceEnabled() ||
        first->kingdom != local)
        return false;

    // Packed after the clamp, so the query, the feedback and the packet all use the same point.
    const std::uint32_t point = PackPoint(x, y);
    std::uint16_t program = 0;
    TObjectHandle target = 0;
    if (!QueryDefaultAction(*first, point, program, target))
        return false;

    // Pixel to cell, so (100, 70) lies in cell (3, 2). The clamp has already ruled out negative
    // values, which division would round towards zero.
    const std::int16_t cellX = static_cast<std::int16_t>(x / 32);
    const std::int16_t cellY = static_cast<std::int16_t>(y / 32);
    if (GetGameSettings().fogOfWar && !IsExploredAround(cellX, cellY, local) &&
        !(first->GetFlags() & kObjBuilding)) {
        // In unexplored land the queried answer is replaced, and clearing the target keeps an
        // object the player has not discovered out of both the feedback and the packet. Ctrl wins
        // when Alt is held as well. A first object that is a building keeps its own answer.
        program = view.IsKeyDown(kKeyControl)
                      ? kProgramUnexploredCtrl
                      : (view.IsKeyDown(kKeyAlt) ? kProgramUnexploredAlt : kProgramUnexplored);
        target = 0;
    }

    CInterfaceServices& ui = GetInterfaceServices();
    // A target that resolves to an object flashes whatever show says; show governs the markers,
    // the fake object's flash and the sound. A handle that no longer names an object falls through
    // to the marker branches.
    if (CWVisualObject* object = target ? GetObjectByHandle(target) : nullptr) {
        ui.FlashObject(*object, program == kProgramAttack || program == kProgramOtherColour);
    } else if (program == kProgramChop) {
        if (show)
            ui.AddTreeMarker(cellX, cellY);
    } else if (show) {
        // With no target, a fake object under the point flashes if there is one; otherwise the
        // click marker is drawn.
        if (CWVisualObject* fake = PickObjectAtPoint(TShortPoint{x, y}, FilterFakeObject, 0))
            ui.FlashObject(*fake, false);
        else
            ui.AddClickMarker(x, y);
    }
    if (show)
        PlayCommandSound(*first);

    return Schedule(BuildDefaultActionPacket(GetSelectionHandles(), x, y, target, program),
                    kCommandDefaultAction);
}

// Works for one given object regardless of the selection and gives no feedback. The point is
// passed on as given, without the clamping of IssueDefaultAction.
bool IssueDefaultActionFor(CWVisualObject* object, std::int16_t x, std::int16_t y) {
    if (!object)
        return false;
    std::uint16_t program = 0;
    TObjectHandle target = 0;
    if (!QueryDefaultAction(*object, PackPoint(x, y), program, target))
        return false;
    return Schedule(BuildDefaultActionPacket({object->GetHandle()}, x, y, target, program),
                    kCommandDefaultAction);
}

bool IssueCreateObject(std::uint16_t classId, const void* data, std::size_t length) {
    if (!data || length == 0)
        return false;
    return Schedule(BuildCreateObjectPacket(GetSelectionHandles(), classId,
                                            static_cast<const std::uint8_t*>(data), length),
                    kCommandCreateObject);
}

bool IssueExecOrderMulti(const char* orderName, std::uint32_t countOrValue, const std::uint32_t* parameters,
                         std::uint16_t argument) {
    if (!orderName || !*orderName)
        return false;
    return Schedule(BuildExecOrderMultiPacket(GetSelectionHandles(), GetOrderID(orderName), argument,
                                              Parameters(countOrValue, parameters)),
                    kCommandExecOrderMulti);
}

bool IssueExecOrder(CWVisualObject* object, const char* orderName, std::uint32_t countOrValue,
                    const std::uint32_t* parameters, std::uint16_t argument) {
    if (!object || !orderName || !*orderName)
        return false;
    return Schedule(BuildExecOrderPacket(object->GetHandle(), GetOrderID(orderName), argument,
                                         Parameters(countOrValue, parameters)),
                    kCommandExecOrder);
}

// Takes the id straight from the definition, so no lookup by name is needed.
bool IssueExecOrder(CWVisualObject* object, const tagOrderDef* order, std::uint32_t countOrValue,
                    const std::uint32_t* parameters, std::uint16_t argument) {
    if (!object || !order)
        return false;
    return Schedule(
        BuildExecOrderPacket(object->GetHandle(), order->id, argument, Parameters(countOrValue, parameters)),
        kCommandExecOrder);
}

bool IssueReverseOrder(CWVisualObject* object, const char* orderName) {
    if (!object || !orderName || !*orderName)
        return false;
    return Schedule(BuildReverseOrderPacket(object->GetHandle(), GetOrderID(orderName)),
                    kCommandReverseOrder);
}

bool IssueEmergeObject(CWVisualObject* container, CWVisualObject* object) {
    if (!container || !object)
        return false;
    // The key is read now and sent as a flag, since the machines that run the command cannot see
    // this keyboard.
    const std::uint8_t select = GetViewServices().IsKeyDown(kKeyControl) ? 1 : 0;
    return Schedule(BuildEmergeObjectPacket(container->GetHandle(), object->GetHandle(), select),
                    kCommandEmergeObject);
}

// The speed is not limited here; kMaxGameSpeed is the highest a command may set.
bool IssueGameSpeed(std::uint32_t speed) {
    return Schedule(BuildGameSpeedPacket(speed), kCommandGameSpeed);
}

bool IssueSetAlly(std::uint8_t from, std::uint8_t to, std::uint32_t relation) {
    return Schedule(BuildSetAllyPacket(from, to, relation), kCommandSetAlly);
}

bool IssueQuitGame(const std::uint8_t* restart) {
    // A null pointer and a zero byte both give 0; any other byte gives 1.
    const std::uint8_t flag = restart && *restart ? 1 : 0;
    if (!Schedule(BuildQuitGamePacket(flag), kCommandQuitGame))
        return false;
    // In a network game the quit reaches the others first; meanwhile the
    // player may leave at once.
    if (IsNetworkGame())
        GetInterfaceServices().OpenDisconnectDialog(flag);
    return true;
}

bool IssueDisconnect() {
    return Schedule(BuildEmptyPacket(kCommandDisconnect), kCommandDisconnect);
}

bool IssueStopDemo() {
    return Schedule(BuildEmptyPacket(kCommandStopDemo), kCommandStopDemo);
}

bool IssueCheat(std::uint16_t cheatId, const char* text, std::uint8_t kingdom) {
    // Kingdom 0 stands for the local player's kingdom and is replaced before packing.
    if (kingdom == 0)
        kingdom = GetGameSettings().localKingdom;
    return Schedule(BuildCheatPacket(GetSelectionHandles(), cheatId, kingdom, text), kCommandCheat);
}

bool IssueScreenDump() {
    return Schedule(BuildEmptyPacket(kCommandScreenDump), kCommandScreenDump);
}

bool IssueAdjustTick(std::uint32_t duration) {
    return Schedule(BuildAdjustTickPacket(duration), kCommandAdjustTick);
}

bool IssueSendMoney(std::uint16_t from, std::uint16_t to, std::uint32_t amount, std::uint16_t resource) {
    return Schedule(BuildSendMoneyPacket(from, to, amount, resource), kCommandSendMoney);
}

bool IssueResign(std::uint16_t kingdom) {
    return Schedule(BuildResignPacket(kingdom), kCommandResign);
}

bool IssueAiCommand(std::uint16_t kingdom, const char* word) {
    return Schedule(BuildAiCommandPacket(kingdom, word), kCommandAiCommand);
}

// An empty list is refused before a packet is built. The segments are always issued for the local
// kingdom.
bool IssuePlaceWallSegments(const std::vector<TWallSegmentRecord>& records) {
    if (records.empty())
        return false;
    return Schedule(
        BuildPlaceWallSegmentsPacket(GetSelectionHandles(), GetGameSettings().localKingdom, records),
        kCommandPlaceWallSegments);
}

bool IssueSynchronize() {
    TNetSession* session = GetCommandSession();
    if (!session)
        return false;
    // The value is logged under the current tick, the one whose state it was computed from, before
    // the packet is scheduled.
    const std::uint32_t value = ComputeSyncValue(*session);
    LogSyncValue(session->GetCurrentTick(), value);
    // The packet carries the duration in 16 bits, so only the low half of the measured value is
    // sent.
    const auto duration = static_cast<std::uint16_t>(GetMeasuredTickDuration(*session) & 0xFFFF);
    return Schedule(BuildSynchronizePacket(value, duration), kCommandSynchronize);
}

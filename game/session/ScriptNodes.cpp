// The base of the script nodes, the two factories, the nodes' save types and
// the seams of the actions.
#include "game/session/ScriptNodes.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/ScriptTimer.h"
#include "gamedata/mapfile/MapFile.h"

#include <cstring>
#include <new>

namespace {

// One record shared by every node. A null function pointer means that nothing is installed:
// StartScriptConversation then does nothing and AppearMapObject yields null. followUpMap stays
// NUL-terminated, and empty means no follow-up map.
struct TScriptNodeState {
    TStartConversationFn startConversation = nullptr;
    TAppearMapObjectFn appearMapObject = nullptr;
    char followUpMap[kScriptMapNameSize] = {};
};

// Built on the first call, so a setter may run during static initialization whatever the order of
// the source files.
TScriptNodeState& State() {
    static TScriptNodeState state;
    return state;
}

// Copies at most `size` bytes of a name field, cut to the node's name field,
// without its trailing blanks.
void CopyName(char (&dest)[kScriptNodeNameSize], const char* source, std::size_t size) {
    std::size_t length = 0;
    // The size test comes before the read because a name field that is completely filled has no
    // terminator.
    while (length < size && length < kScriptNodeNameSize - 1 && source[length] != '\0')
        ++length;
    // Trimming follows the cut, so a blank left at the end by the cut goes too. A field of 6 bytes
    // "Gate  " gives length 6, then 4, and is stored as "Gate"; a field of blanks gives an empty
    // name.
    while (length > 0 && source[length - 1] == ' ')
        --length;
    std::memcpy(dest, source, length);
    dest[length] = '\0';
}

} // namespace

// ---- Seams ----

void SetStartConversation(TStartConversationFn start) {
    State().startConversation = start;
}

void SetAppearMapObject(TAppearMapObjectFn appear) {
    State().appearMapObject = appear;
}

TStartConversationFn GetStartConversation() {
    return State().startConversation;
}

TAppearMapObjectFn GetAppearMapObject() {
    return State().appearMapObject;
}

void StartScriptConversation(const char* name) {
    if (State().startConversation)
        State().startConversation(name);
}

CWVisualObject* AppearMapObject(TObjectHandle handle) {
    return State().appearMapObject ? State().appearMapObject(handle) : nullptr;
}

// Points into the shared buffer: the text changes with the next SetScriptFollowUpMap or
// ClearScriptNodeState, so copy it if it must last longer.
const char* GetScriptFollowUpMap() {
    return State().followUpMap;
}

// Null and the empty text both clear the name; a longer one is cut to kScriptMapNameSize - 1
// characters.
void SetScriptFollowUpMap(const char* map) {
    char* dest = State().followUpMap;
    std::size_t length = map ? std::strlen(map) : 0;
    if (length > kScriptMapNameSize - 1)
        length = kScriptMapNameSize - 1;
    // Keeps a null map away from memcpy, which does not allow a null pointer even for zero bytes.
    if (length)
        std::memcpy(dest, map, length);
    dest[length] = '\0';
}

// Deletes the timers and forgets the follow-up map, but leaves the two installed functions in
// place, so they need not be set again.
void ClearScriptNodeState() {
    DeleteScriptTimers();
    State().followUpMap[0] = '\0';
}

// ---- The base ----

CWScriptNode::CWScriptNode(std::uint16_t kind) : m_kind(kind) {}

CWScriptNode::~CWScriptNode() = default;

void CWScriptNode::SetName(const char* name) {
    CopyName(m_name, name ? name : "", kScriptNodeNameSize);
}

// Fills the node from a map record and returns 1 on success, 0 on failure, the reverse of Load.
// The kind is taken from the record without a comparison, and kind and name are already replaced
// when the parameters turn out to be bad.
int CWScriptNode::Read(const tagActionEeventData& record) {
    m_kind = record.kind;
    CopyName(m_name, record.name, sizeof record.name);
    // A record without parameters may have null data; a length without data is refused before a
    // reader is built on it.
    if (record.length != 0 && !record.data)
        return 0;
    CScriptBlockReader in(record.data, record.length);
    return ReadParams(in) && !in.Failed() ? 1 : 0;
}

std::uint32_t CWScriptNode::Execute() {
    return 0;
}

// Unless a derived class narrows it, any living object passes.
bool CWScriptNode::TestObject(CWVisualObject* object) {
    return IsScriptObjectAlive(object);
}

bool CWScriptNode::ReadParams(CScriptReader&) {
    return true;
}

void CWScriptNode::SaveParams(CScriptWriter&) const {}

// Saved parameters go through the same ReadParams as those of a map record. A class whose
// SaveParams writes a different layout must therefore override this as well.
bool CWScriptNode::LoadParams(CScriptReader& in) {
    return ReadParams(in);
}

// Reads in the order that Save writes: kind, name field of fixed size, parameters. Returns 0 on
// success and 1 on failure.
std::uint32_t CWScriptNode::Load(CSaveReader& reader) {
    const std::uint16_t kind = ReadSaveU16(reader);
    char name[kScriptNodeNameSize];
    reader.ReadSaveField(name, sizeof name);
    // Tested before the name is used, since a failed read may leave the local buffer unset. The
    // kind must match the one this node was created with, or the parameters would be read in
    // another class's layout.
    if (reader.Failed() || kind != m_kind)
        return 1;
    CopyName(m_name, name, sizeof name);
    CScriptSaveReader in(reader);
    return LoadParams(in) && !in.Failed() && !reader.Failed() ? 0 : 1;
}

std::uint32_t CWScriptNode::Save(CSaveWriter& writer) const {
    WriteSaveU16(writer, m_kind);
    // Zero-filled because CopyName leaves old bytes behind the terminator in m_name; this way
    // equal names give equal saved bytes.
    char name[kScriptNodeNameSize] = {};
    std::memcpy(name, m_name, std::strlen(m_name));
    writer.WriteSaveField(name, sizeof name);
    CScriptSaveWriter out(writer);
    SaveParams(out);
    return 0;
}

// ---- Factories ----

CWScriptNode* CreateAction(std::uint16_t kind) {
    // The caller owns the new node. Null means either an unknown kind or a failed allocation, so
    // every caller must check for it.
    switch (kind) {
    case kActionAddQuest:
        return new (std::nothrow) CWAAddQuest();
    case kActionRemoveQuest:
        return new (std::nothrow) CWARemoveQuest();
    case kActionChangeDiplSettings:
        return new (std::nothrow) CWAChangeDiplSettings();
    case kActionChangeObjOwner:
        return new (std::nothrow) CWAChangeObjOwner();
    case kActionSetObjProp:
        return new (std::nothrow) CWASetObjProp();
    case kActionExpression:
        return new (std::nothrow) CWAExpression();
    case kActionSetTimer:
        return new (std::nothrow) CWASetTimer();
    case kActionStopTimer:
        return new (std::nothrow) CWAStopTimer();
    case kActionPlayerLose:
        return new (std::nothrow) CWAPlayerLose();
    case kActionPlayerWin:
        return new (std::nothrow) CWAPlayerWin();
    case kActionKeepRule:
        return new (std::nothrow) CWAKeepRule();
    case kActionLoadMap:
        return new (std::nothrow) CWALoadMap();
    case kActionLockView:
        return new (std::nothrow) CWALockView();
    case kActionSendChatMessage:
        return new (std::nothrow) CWASendChatMesssage();
    case kActionShowStoryScreen:
        return new (std::nothrow) CWAShowStoryScreen();
    case kActionShowMessage:
        return new (std::nothrow) CWAShowMessage();
    case kActionSpawnObj:
        return new (std::nothrow) CWASpawnObj();
    case kActionUnlockView:
        return new (std::nothrow) CWAUnlockView();
    case kActionObjOrder:
        return new (std::nothrow) CWAObjOrder();
    case kActionScrollView:
        return new (std::nothrow) CWAScrollView();
    case kActionConversation:
        return new (std::nothrow) CWAConversation();
    case kActionDestroyObj:
        return new (std::nothrow) CWADestroyObj();
    case kActionExploreArea:
        return new (std::nothrow) CWAExploreArea();
    case kActionAppearObj:
        return new (std::nothrow) CWAAppearObj();
    case kActionChangePlayerStatus:
        return new (std::nothrow) CWAChangePlayerStatus();
    case kActionLockUnlockUnits:
        return new (std::nothrow) CWALockUnlockUnits();
    case kActionEraseObj:
        return new (std::nothrow) CWAEraseObj();
    case kActionDelay:
        return new (std::nothrow) CWADelay();
    default:
        return nullptr;
    }
}

CWScriptNode* CreateEvent(std::uint16_t kind) {
    // Looks the kind up among the events alone; the caller must already know whether its record is
    // an event or an action. Ownership and null are as for CreateAction.
    switch (kind) {
    case kEventObjExist:
        return new (std::nothrow) CWEObjExist();
    case kEventObjDestroyed:
        return new (std::nothrow) CWEObjDestroyed();
    case kEventObjEnterHolder:
        return new (std::nothrow) CWEObjEnterHolder();
    case kEventObjLeaveHolder:
        return new (std::nothrow) CWEObjLeaveHolder();
    case kEventObjInArea:
        return new (std::nothrow) CWEObjInArea();
    case kEventPlayerDefeated:
        return new (std::nothrow) CWEPlayerDefeated();
    case kEventPlayerWin:
        return new (std::nothrow) CWEPlayerWin();
    case kEventObjExpression:
        return new (std::nothrow) CWEObjExpression();
    default:
        return nullptr;
    }
}

// ---- Save types ----

namespace {

// Nodes are handed out by the registry as their CWScriptNode address.
TSaveTypeOps MakeNodeOps() {
    TSaveTypeOps ops{};
    ops.timed = false;
    ops.unique = false;
    // There is no plain maker because the class depends on the kind; ActionOps and EventOps add
    // makeByKind to their copies.
    ops.make = nullptr;
    // A cast from void* adjusts nothing, so the pointer must have been a CWScriptNode* when it
    // became void*, as the makeByKind functions ensure. The comparison turns the node's 0 for
    // success into true.
    ops.load = [](void* object, CSaveReader& reader) {
        return static_cast<CWScriptNode*>(object)->Load(reader) == 0;
    };
    ops.save = [](const void* object, CSaveWriter& writer) {
        return static_cast<const CWScriptNode*>(object)->Save(writer) == 0;
    };
    ops.discard = [](void* object) { delete static_cast<CWScriptNode*>(object); };
    return ops;
}

const TSaveTypeOps& ActionOps() {
    // Static because the registry is handed its address, which must stay valid after registration.
    static const TSaveTypeOps ops = [] {
        TSaveTypeOps made = MakeNodeOps();
        // The conversion to void* starts from the base pointer that CreateAction returns, which is
        // what load, save and discard cast back to.
        made.makeByKind = [](std::uint16_t kind) -> void* { return CreateAction(kind); };
        return made;
    }();
    return ops;
}

const TSaveTypeOps& EventOps() {
    static const TSaveTypeOps ops = [] {
        TSaveTypeOps made = MakeNodeOps();
        made.makeByKind = [](std::uint16_t kind) -> void* { return CreateEvent(kind); };
        return made;
    }();
    return ops;
}

const TSaveTypeOps& TimerOps() {
    static const TSaveTypeOps ops = MakeTimedSaveTypeOps<CWScriptTimer>();
    return ops;
}

} // namespace

// Stops at the first type that is refused and returns false; types registered before it are not
// withdrawn here.
bool RegisterScriptNodeSaveTypes() {
    return RegisterSaveType(kSaveTypeScriptAction, &ActionOps()) &&
           RegisterSaveType(kSaveTypeScriptEvent, &EventOps()) &&
           RegisterSaveType(kSaveTypeScriptTimer, &TimerOps());
}

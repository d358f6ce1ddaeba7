/*
 * Maps a save type number to the functions that make, load, save and discard its objects. A lookup
 * tries the built-in switch first and the table of registered types second, so a registration
 * can't replace a built-in type. The small adapters turn the zero-on-success results of Load and
 * Save into the true-on-success that the table promises. The two reference helpers check an id's
 * saved type before they ask the reader for the object, because the void pointer they get back
 * carries no type.
 */
#include "game/objects/core/SaveTypes.h"

#include "game/objects/core/GameClock.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/programs/Program.h"
#include "game/objects/object/DrawStateSave.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/path/AreaSearch.h"
#include "game/objects/path/LandAnalysis.h"

#include <array>
#include <cstring>

namespace {

// ---- The object core's own types ----

void* MakeThreadRecord() {
    TCmdThread* thread = AllocThreadRecord();
    // Zeroes the record so that a field the load leaves alone doesn't hold old memory.
    if (thread)
        std::memset(thread, 0, sizeof *thread);
    return thread;
}
bool LoadThreadRecordChunk(void* object, CSaveReader& reader) {
    return LoadThreadRecord(*static_cast<TCmdThread*>(object), reader);
}
bool SaveThreadRecordChunk(const void* object, CSaveWriter& writer) {
    SaveThreadRecord(*static_cast<const TCmdThread*>(object), writer);
    return true;
}
void DiscardThreadRecord(void* object) {
    // Pairs with AllocThreadRecord in MakeThreadRecord; delete must not be used on this record.
    FreeThreadRecord(static_cast<TCmdThread*>(object));
}

constexpr std::uint32_t kRestoredManagerCapacity = 128;

void* MakeThreadManager() {
    // The catch also covers a bad_alloc thrown inside the constructor, which a nothrow new would
    // let through.
    try {
        return new CThreadManager(kRestoredManagerCapacity);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
bool LoadThreadManagerChunk(void* object, CSaveReader& reader) {
    return static_cast<CThreadManager*>(object)->Load(reader) == 0;
}
bool SaveThreadManagerChunk(const void* object, CSaveWriter& writer) {
    return static_cast<const CThreadManager*>(object)->Save(writer) == 0;
}
void DiscardThreadManager(void* object) {
    delete static_cast<CThreadManager*>(object);
}

void* MakeTickSource() {
    // Converted to CTimedObject* before it decays to void*, because the timed ops cast the void*
    // straight back to CTimedObject*. With a base at another offset, a raw CTickSource* would give
    // them a wrong address.
    CTimedObject* source = new (std::nothrow) CTickSource(0, 0);
    return source;
}

void* MakeObjList() {
    return new (std::nothrow) ObjList();
}
bool LoadObjListChunk(void* object, CSaveReader& reader) {
    return static_cast<ObjList*>(object)->Load(reader) == 0;
}
bool SaveObjListChunk(const void* object, CSaveWriter& writer) {
    return static_cast<const ObjList*>(object)->Save(writer) == 0;
}
void DiscardObjList(void* object) {
    delete static_cast<ObjList*>(object);
}

// A list has one owner (an object, a kingdom, a program), which frees it.
const TSaveTypeOps kObjListOps = {false,          true,   MakeObjList, LoadObjListChunk, SaveObjListChunk,
                                  DiscardObjList, nullptr};
// The flags are timed, then unique: the record is not a CTimedObject and has one owner. The last
// null is makeByKind; makeBySize and makeFromChunk keep their null defaults.
const TSaveTypeOps kThreadRecordOps = {
    false,  true, MakeThreadRecord, LoadThreadRecordChunk, SaveThreadRecordChunk, DiscardThreadRecord,
    nullptr};
const TSaveTypeOps kThreadManagerOps = {
    false,  false, MakeThreadManager, LoadThreadManagerChunk, SaveThreadManagerChunk, DiscardThreadManager,
    nullptr};
const TSaveTypeOps kGameClockOps = MakeTimedSaveTypeOps<CGameClock>();
const TSaveTypeOps kTickSourceOps = MakeTimedSaveTypeOps(MakeTickSource);

// RegisterSaveType uses this switch as its list of reserved numbers, so adding a case here also
// closes that number to outside registration.
const TSaveTypeOps* FindCoreSaveType(std::uint16_t saveType) {
    switch (saveType) {
    case kSaveTypeObjList:
        return &kObjListOps;
    case kSaveTypeDrawRecord:
        return &GetDrawStateSaveOps();
    case kSaveTypeThreadRecord:
        return &kThreadRecordOps;
    case kSaveTypeThreadManager:
        return &kThreadManagerOps;
    case kSaveTypeGameClock:
        return &kGameClockOps;
    case kSaveTypeTickSource:
        return &kTickSourceOps;
    case kSaveTypeGameObject:
        return &GetGameObjectSaveOps();
    case kSaveTypeProgram:
        return &GetProgramSaveOps();
    case kSaveTypeTreasury:
        return &GetTreasurySaveOps();
    case kSaveTypeTreasuryInterest:
        return &GetTreasuryInterestSaveOps();
    case kSaveTypeTimeLimit:
        return &GetTimeLimitSaveOps();
    case kSaveTypeAreaSearch:
        return &GetAreaSearchSaveOps();
    case kSaveTypeLandAnalysis:
        return &GetLandAnalysisSaveOps();
    default:
        return nullptr;
    }
}

// Types registered from outside the object core.
std::array<const TSaveTypeOps*, kSaveTypeLimit> g_registered{};

} // namespace

const TSaveTypeOps* FindSaveType(std::uint16_t saveType) {
    if (const TSaveTypeOps* ops = FindCoreSaveType(saveType))
        return ops;
    // The range is tested before indexing: 255 reads the last slot, 256 answers null. A slot that
    // was never filled is null too.
    return saveType < kSaveTypeLimit ? g_registered[saveType] : nullptr;
}

bool RegisterSaveType(std::uint16_t saveType, const TSaveTypeOps* ops) {
    // Type 10 is refused as built in and 256 as out of range. A free number such as 40 is
    // accepted, and registering it again replaces the earlier ops.
    if (saveType >= kSaveTypeLimit || FindCoreSaveType(saveType))
        return false;
    g_registered[saveType] = ops;
    return true;
}

TSaveTypeOps MakeTimedSaveTypeOps(void* (*make)()) {
    // Value-initialised, so the make hooks not set below stay null.
    TSaveTypeOps ops{};
    ops.timed = true;
    ops.unique = false;
    ops.make = make;
    ops.load = [](void* object, CSaveReader& reader) {
        return static_cast<CTimedObject*>(object)->Load(reader) == 0;
    };
    ops.save = [](const void* object, CSaveWriter& writer) {
        return static_cast<const CTimedObject*>(object)->Save(writer) == 0;
    };
    ops.discard = [](void* object) { delete static_cast<CTimedObject*>(object); };
    return ops;
}

void* LoadSavedObject(CSaveReader& reader, std::uint32_t id, std::uint16_t saveType) {
    // The exact type match is what lets a caller cast the result to the class of that type.
    if (id == 0 || reader.GetSavedType(id) != saveType)
        return nullptr;
    return reader.GetSavedObject(id);
}

bool LoadTimedObjectRef(CSaveReader& reader, std::uint32_t id, CTimedObject** object) {
    *object = nullptr;
    const TSaveTypeOps* ops = FindSaveType(reader.GetSavedType(id));
    // Id 0 is tested by itself because its saved type, 0, is a number that RegisterSaveType
    // accepts, so the lookup alone might find ops for it. The timed flag must be checked before
    // the cast below, which is valid only for objects handed out as CTimedObject addresses.
    if (id == 0 || !ops || !ops->timed)
        return false;
    *object = static_cast<CTimedObject*>(reader.GetSavedObject(id));
    return *object != nullptr;
}

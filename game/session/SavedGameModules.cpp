#include "game/session/SavedGameModules.h"

#include "engine/core/ItemList.h"
#include "game/ai/AiSave.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/Fishpatch.h"
#include "game/buildings/Items.h"
#include "game/buildings/RainMask.h"
#include "game/buildings/Weather.h"
#include "game/net/NetSession.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/DefinitionSave.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/session/Demo.h"
#include "game/session/ScenarioRules.h"
#include "game/session/SessionData.h"
#include "game/units/Peon.h"
#include "game/units/Spells.h"

#include <array>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace {

// The save or load under way, for the modules that need more than the cursor.
struct TRun {
    CSavedGameWriter* writer = nullptr;
    const TSavedGameSession* session = nullptr;
    CSavedGameReader* reader = nullptr;
    TNetSession* netSession = nullptr;
};
TRun g_run;

// ---- Chunk 'ntev': the lock-step session ----

int SaveNetSessionChunk(CSaveWriter& writer) {
    TNetSession* session = g_run.session && &writer == g_run.writer ? g_run.session->netSession : nullptr;
    if (!session)
        return kSaveOk;
    std::vector<std::uint8_t> bytes;
    ByteWriter out(bytes);
    session->Save(out);
    writer.WriteSaveField(bytes.data(), bytes.size());
    return kSaveOk;
}

// The session reads its chunk from the bytes at the module cursor and the
// cursor moves past what it read.
int LoadNetSessionChunk(CSaveReader& reader) {
    if (!g_run.reader || &reader != g_run.reader->GetModuleCursor() || !g_run.netSession)
        return kLoadFailed;
    auto& cursor = static_cast<CSavedGameCursor&>(reader);
    ByteReader in(cursor.Position(), cursor.Remaining());
    switch (g_run.netSession->Load(in)) {
    case 0:
        cursor.Skip(in.Pos());
        return kLoadOk;
    case 1:
        cursor.Skip(4); // another tag, consumed
        return kLoadWrongTag;
    default:
        return kLoadFailed;
    }
}

// ---- Chunks 'clas' and 'objd': the definitions ----

// The definitions as they stood before the load read its first definition
// chunk, so that a load that fails can put them back: they outlive the game
// and the next game starts from them.
struct TKeptDefinitions {
    std::vector<std::uint8_t> bytes;
    bool kept = false;
};
TKeptDefinitions g_keptDefinitions;

// False when the definitions cannot be kept (the load is then refused
// before it changes them).
bool KeepDefinitions() {
    if (g_keptDefinitions.kept)
        return true;
    CByteSaveWriter writer;
    if (SaveClasses(writer) != kSaveOk || SaveObjectDefs(writer) != kSaveOk)
        return false;
    g_keptDefinitions.bytes = std::move(writer.out);
    g_keptDefinitions.kept = true;
    return true;
}

int LoadClassesChunk(CSaveReader& reader) {
    return KeepDefinitions() ? LoadClasses(reader) : kLoadFailed;
}

int LoadObjectDefsChunk(CSaveReader& reader) {
    return KeepDefinitions() ? LoadSavedObjectDefs(reader) : kLoadFailed;
}

void PutDefinitionsBack() {
    if (!g_keptDefinitions.kept)
        return;
    CByteSaveReader reader(g_keptDefinitions.bytes.data(), g_keptDefinitions.bytes.size());
    LoadClasses(reader);
    LoadSavedObjectDefs(reader);
}

// ---- Taking a failed load down ----

void TakeDownWorldObjects() {
    DeleteAllObjects();
    ResetHandleCursors();
    // The create-data records that the load appended.
    if (CItemList* held = GetHeldCreateRecords()) {
        while (CItemList::TNode* head = held->GetHeadNode()) {
            const auto count = held->GetCount();
            ReleaseHeldCreateRecord(static_cast<tagObjCreateData*>(head->item));
            if (held->GetCount() == count)
                break;
        }
    }
}

void TakeDownObjectHash() {
    InitObjectHash(); // an empty table in place of the restored one
}

void TakeDownLandAnalysis() {
    delete GetLandAnalysis();
}

void TakeDownThreadManager() {
    DestroyThreadManager();
    CreateThreadManager();
}

// The modules in the order a saved game holds their chunks. An entry with
// null routines belongs to a subsystem that is not built yet; it fills the
// entry in when it lands.
constexpr std::array<TSavedGameModule, kSavedGameModuleCount> kBuiltinModules = {{
    {MakeChunkTag("clas"), SaveClasses, LoadClassesChunk, PutDefinitionsBack},
    {MakeChunkTag("objd"), SaveObjectDefs, LoadObjectDefsChunk, nullptr}, // put back with 'clas'
    {MakeChunkTag("data"), SaveSessionData, LoadSessionData, TakeDownSessionData},
    {MakeChunkTag("wobj"), SaveWorldObjects, LoadWorldObjects, TakeDownWorldObjects},
    {MakeChunkTag("king"), SaveKingdoms, LoadKingdoms, ResetKingdoms},
    {MakeChunkTag("ntev"), SaveNetSessionChunk, LoadNetSessionChunk, nullptr},
    {MakeChunkTag("bldg"), SaveBuildingLists, LoadBuildingLists, FreeBuildingLists},
    {MakeChunkTag("find"), SaveObjectHash, LoadObjectHash, TakeDownObjectHash},
    // The fishing grounds' registry; a failed load leaves the game without
    // one, as after the end of a game.
    {MakeChunkTag("fish"), SaveFishpatches, LoadFishpatches, FreeFishpatches},
    {MakeChunkTag("comm"), SaveTickSources, LoadTickSources, FreeTickSources},
    // The rain mask is the open windows': a failed load leaves it as it is.
    {MakeChunkTag("part"), SaveRainMask, LoadRainMask, nullptr},
    {MakeChunkTag("wthr"), SaveWeather, LoadWeather, DestroyWeather},
    {MakeChunkTag("clck"), SaveGameClock, LoadGameClock, DestroyGameClock},
    {MakeChunkTag("land"), SaveLandAnalysis, LoadLandAnalysis, TakeDownLandAnalysis},
    {MakeChunkTag("magk"), SaveSpellClassTable, LoadSpellClassTable, TakeDownSpells},
    {MakeChunkTag("w_ai"), SaveAi, LoadAi, TakeDownAi}, // computer players
    {MakeChunkTag("rule"), SaveRules, LoadRulesChunk, ClearRules},
    {MakeChunkTag("thrd"), SaveThreadManager, LoadThreadManager, TakeDownThreadManager},
    {MakeChunkTag("demo"), SaveDemoState, LoadDemoState, TakeDownDemoState},
    {MakeChunkTag("item"), SaveItems, LoadItems, ResetItems},
    {MakeChunkTag("peon"), SavePeons, LoadPeons, LoadPeonGraphics},
    {MakeChunkTag("view"), nullptr, nullptr, nullptr}, // main view
    // The path finder's route cache, with the graph built from the saved
    // grid's area ids, so that a loaded game finds the routes the saved one
    // would have found; a save without it builds the graph afresh.
    {MakeChunkTag("path"), SavePathAreas, LoadPathAreas, DonePathAreas},
    // The game random sequence, so that a loaded game draws what the saved
    // one would have drawn; a save without it starts the sequence again.
    {MakeChunkTag("rand"), SaveGameRandom, LoadGameRandom, InitGameRandom},
}};

constexpr std::size_t kWorldObjectsModule = 3;
static_assert(kBuiltinModules[kWorldObjectsModule].tag == MakeChunkTag("wobj"));
static_assert(kBuiltinModules[kMainViewModule].tag == MakeChunkTag("view"));

std::array<TSavedGameModule, kSavedGameModuleCount> g_modules = kBuiltinModules;

// A loader that refuses its chunk frees what it took: a message queue gives
// its scheduled messages back although restored objects already point to
// them. Those pointers are cleared before the objects go, so that an object's
// end cancels only messages that still exist: the queue's and those that no
// owner took.
void DetachFreedMessages(const CSavedGameReader& reader) {
    std::set<const TCmdThread*> live; // looked up, never walked
    if (const CThreadManager* manager = GetThreadManager())
        for (std::uint32_t i = 1; i <= manager->GetCount(); ++i)
            live.insert(manager->GetHeapRecord(i));
    for (void* thread : reader.GetRestoredObjects(kSaveTypeThreadRecord, true))
        live.insert(static_cast<const TCmdThread*>(thread));
    for (void* restored : reader.GetRestoredObjects(kSaveTypeGameObject)) {
        auto* object = static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored));
        if (object->programThread && !live.count(object->programThread))
            object->programThread = nullptr;
        if (object->delayedThread && !live.count(object->delayedThread))
            object->delayedThread = nullptr;
    }
}

// Objects go first: they still refer to the records and the sources that
// the other modules and the reader free.
void TakeDownFailedLoad(CSavedGameReader& reader) {
    // Without memory for their lists of live messages and placed objects
    // these steps are left out; the rest is still taken down.
    try {
        DetachFreedMessages(reader);
    } catch (const std::bad_alloc&) {
    }
    try {
        DestroyStrayObjects(reader.GetRestoredObjects(kSaveTypeGameObject));
        // Clocks and tick sources that no table took (a refused chunk,
        // messages that were refused) go while the tables still say which
        // ones they hold.
        DiscardStrayGameClocks(reader.GetRestoredObjects(kSaveTypeGameClock));
        DiscardStrayTickSources(reader.GetRestoredObjects(kSaveTypeTickSource));
    } catch (const std::bad_alloc&) {
    }
    if (g_modules[kWorldObjectsModule].takeDown)
        g_modules[kWorldObjectsModule].takeDown();
    reader.FreeUnowned();
    for (std::size_t i = 0; i < g_modules.size(); ++i)
        if (i != kWorldObjectsModule && g_modules[i].takeDown)
            g_modules[i].takeDown();
}

ESavedGameResult RunLoaders(CSavedGameReader& reader) {
    CSavedGameCursor& cursor = reader.Modules();
    for (const TSavedGameModule& module : g_modules) {
        std::uint32_t tag = 0;
        if (!cursor.PeekU32(&tag) || tag != module.tag)
            continue;
        if (!module.load || module.load(cursor) != kLoadOk || cursor.Failed())
            return kSavedGameBadChunk;
    }
    // Every byte of the module area belongs to a module that read it.
    if (cursor.Remaining() != 0)
        return kSavedGameBadChunk;
    if (reader.GetUnownedCount() != 0)
        return kSavedGameBadChunk;
    return kSavedGameOk;
}

} // namespace

const TSavedGameModule& GetSavedGameModule(std::size_t index) {
    return g_modules[index < g_modules.size() ? index : 0];
}

bool SetSavedGameModule(const TSavedGameModule& module) {
    for (TSavedGameModule& entry : g_modules) {
        if (entry.tag == module.tag) {
            entry = module;
            return true;
        }
    }
    return false;
}

void ResetSavedGameModules() {
    g_modules = kBuiltinModules;
}

ESavedGameResult SaveGame(CSavedGameWriter& writer, const TSavedGameSession& session) {
    if (!GetGameSettings().gameRunning)
        return kSavedGameNoGame;
    g_run = TRun{&writer, &session, nullptr, nullptr};
    ESavedGameResult result = kSavedGameOk;
    for (const TSavedGameModule& module : g_modules) {
        if (!module.save)
            continue;
        const std::size_t start = writer.GetData().Size();
        int saved = kSaveFailed;
        try {
            saved = module.save(writer);
        } catch (const std::bad_alloc&) {
            result = kSavedGameOutOfMemory;
            break;
        }
        if (writer.GetError() != kSavedGameOk) {
            result = writer.GetError();
            break;
        }
        // A chunk opens with its module's tag: the loader finds it by that.
        const std::size_t written = writer.GetData().Size() - start;
        if (saved != kSaveOk ||
            (written != 0 && (written < 4 || LoadLE32(writer.GetData().Data() + start) != module.tag))) {
            result = kSavedGameNotWritable;
            break;
        }
    }
    if (result == kSavedGameOk)
        result = WriteSaveFile(writer, session);
    g_run = TRun{};
    return result;
}

ESavedGameResult LoadGame(CSavedGameReader& reader, TNetSession* netSession) {
    if (!reader.IsOpen())
        return reader.GetResult();
    if (reader.IsLoaded())
        return kSavedGameBadChunk;
    reader.SetLoaded();
    g_run = TRun{nullptr, nullptr, &reader, netSession};
    g_keptDefinitions = TKeptDefinitions();
    ESavedGameResult result = kSavedGameOk;
    try {
        result = RunLoaders(reader);
    } catch (const std::bad_alloc&) {
        result = kSavedGameOutOfMemory;
    }
    g_run = TRun{};
    if (result != kSavedGameOk)
        TakeDownFailedLoad(reader);
    g_keptDefinitions = TKeptDefinitions();
    return result;
}

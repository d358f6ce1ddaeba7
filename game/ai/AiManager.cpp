/*
 * Keeps the computer players' picture of the map as areas: cell rectangles with, for each kingdom,
 * the strength present and the strength on its way or under construction. An area's id is its slot
 * number plus one, and each map block lists the ids of the areas covering it. The object hooks
 * find areas through these lists, adjust the totals, and make or delete areas as objects come and
 * go; what is added under one rule has to be taken out under the same rule, or the totals drift. A
 * single process-wide manager owns areas and players, and the functions at the end start, switch,
 * save and end it.
 */
#include "game/ai/AiManager.h"

#include "compat/DataPath.h"
#include "engine/core/ByteOrder.h"
#include "game/ai/AiClasses.h"
#include "game/ai/AiScriptCompiler.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/AiStatistics.h"
#include "game/ai/CompiledAiScript.h"
#include "game/ai/PlayerAi.h"
#include "game/ai/UnitAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/Deposits.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/Timer.h"
#include "game/units/Unit.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char kAiAreaOverflowLine[] = "GAIKA count owerflow!!!\n";

namespace {

// The debug log line (slot number, kind, kingdom) of a saved area of one
// kingdom that names no kingdom: the saved game is refused.
constexpr char kAiAreaRefusedLine[] = "AI area %d of kind %d names kingdom %u: the saved game is damaged\n";

// The kinds of area that belong to one kingdom, named by their parameter.
bool IsKingdomArea(std::uint16_t kind) {
    // For these kinds the parameter serves as an array index, so Load has to check its range. The
    // other kinds use it as a resource number or a kingdom mask, or leave it 0.
    return kind == kAreaHome || kind == kAreaBase || kind == kAreaUnits;
}

constexpr std::uint32_t kDefaultThinkPeriod = 1500;
constexpr const char* kDefaultScript = "data\\ai\\random.ais";
constexpr const char* kDeathmatchScript = "data\\ai\\dm.ais";
// A first byte of 1 in a kingdom's script name means that the script is the compiled container
// held in the globals, not a file on disk.
constexpr std::uint8_t kCompiledScriptMarker = 1;
constexpr DWORD kAiCommandCreate = 23;
constexpr DWORD kAiCommandTechnology = 48;
constexpr std::uint8_t kDiploAllyBit = 64;

// State that outlives any one manager. DumpAiStatistics puts most of it back at the end of a game;
// the class names stay.
struct TAiGlobals {
    std::uint32_t active = 1;
    AiManager* manager = nullptr;
    std::uint32_t thinkPeriod = kDefaultThinkPeriod;
    // The land analysis made by the AI (null when another module made the
    // one in use).
    CLandAnalysis* ownLand = nullptr;
    // The compiled scripts that kingdoms hold (index: kingdom), owned here so
    // that a level word can load them again at any time.
    std::vector<std::uint8_t> compiled[kAiSlots];
    // Level words that came while a computer player thought; carried out
    // after its think.
    int thinking = 0;
    // Word and kingdom in order of arrival. The word is copied into a string, so the caller's text
    // need not last until the think ends.
    std::vector<std::pair<std::string, std::uint8_t>> queued;
    std::vector<std::string> classNames;
};

// The local static is built on first use, so callers do not depend on the order in which global
// objects are initialised.
TAiGlobals& G() {
    static TAiGlobals globals;
    return globals;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Compares without regard to case and needs both words to end together: "ON" matches "on", while
// "one" or "on " with a trailing blank does not.
bool EqualWord(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b))
            return false;
    return *a == 0 && *b == 0;
}

// The block rectangle of a cell rectangle.
TAiRect BlockRect(const TAiRect& r) {
    // Both corners are inclusive, before and after the division. Callers clamp to the map first,
    // because the division rounds toward zero and would put cell -1 into block 0.
    return {
        static_cast<std::int16_t>(r.x1 / kMapBlockCells), static_cast<std::int16_t>(r.y1 / kMapBlockCells),
        static_cast<std::int16_t>(r.x2 / kMapBlockCells), static_cast<std::int16_t>(r.y2 / kMapBlockCells)};
}

// Compares blocks and not cells: two rectangles that share no cell still overlap here when their
// edges fall into the same block.
bool BlocksOverlap(const TAiRect& a, const TAiRect& b) {
    const TAiRect ba = BlockRect(a);
    const TAiRect bb = BlockRect(b);
    return ba.x1 <= bb.x2 && bb.x1 <= ba.x2 && ba.y1 <= bb.y2 && bb.y1 <= ba.y2;
}

// Whether a block lies inside an area's rectangle.
bool ContainsBlock(const TAiRect& r, const TMapBlock* block) {
    // An object can be on no block, so null is accepted and lies inside no area.
    if (!block)
        return false;
    const TAiRect b = BlockRect(r);
    return block->x >= b.x1 && block->x <= b.x2 && block->y >= b.y1 && block->y <= b.y2;
}

bool IsLiveObject(const CWVisualObject* object) {
    return object && !(object->GetFlags() & kAiObjDead);
}

bool IsUnitOrBuilding(const CWVisualObject* object) {
    return object && (object->GetFlags() & (kAiObjUnit | kAiObjBuilding));
}

bool IsUnitObject(const CWVisualObject* object) {
    return object && (object->GetFlags() & kAiObjUnit);
}

// A building that is still being built.
bool IsUnderConstruction(const CWVisualObject* object) {
    if (!object || (object->GetFlags() & kAiObjUnit))
        return false;
    const CWBuilding* building = AsBuilding(object);
    return building && !building->IsBuilt();
}

// The block a unit heads for; its own block for anything else.
const TMapBlock* DestinationBlock(const CWVisualObject* object) {
    // The object itself must not be null, but the result can be, when the object stands on no
    // block. A unit with no destination yields its own block, which callers take as "not heading
    // anywhere".
    if (const CWUnit* unit = AsUnit(object))
        if (unit->destSlot)
            return unit->destSlot;
    return object->mapBlock;
}

bool IsCountedObject(const CWVisualObject* object) {
    return object && IsCountedKind(object->GetClassId());
}

// Kingdoms count from 1: kingdom 1 is bit 0 and kingdom 3 gives 4. Kingdom 0 would shift by a
// negative amount, so callers rule it out first.
std::uint32_t KingdomBit(int kingdom) {
    return 1u << (kingdom - 1);
}

// The field is cleared first and at most its size less one is copied, so the name ends in a zero
// byte; a longer name is cut off.
void CopyScriptName(TKingdom* record, const char* name) {
    std::memset(record->aiScript, 0, sizeof record->aiScript);
    std::strncpy(record->aiScript, name, sizeof record->aiScript - 1);
}

bool IsDeathmatch(std::uint32_t gameType, std::uint32_t startingResources) {
    return gameType == 1 && startingResources == 2;
}

bool IsDeathmatchSetup() {
    const TGameSettings& settings = GetSessionServices().GetGameSettings();
    return IsDeathmatch(settings.gameType, settings.gameSetup);
}

// Loads the script of a kingdom into an AI's rule set; false on any failure.
bool LoadScript(PlayerAi* ai, std::uint8_t kingdom) {
    TKingdom* record = GetKingdom(kingdom);
    if (!record)
        return false;
    if (static_cast<std::uint8_t>(record->aiScript[0]) == kCompiledScriptMarker) {
        // The marker alone is not enough: once the stored containers have been cleared at the end
        // of a game, a record still carrying it fails here until SetKingdomCompiledScript hands
        // over a new one.
        const std::vector<std::uint8_t>& compiled = G().compiled[kingdom];
        if (compiled.empty())
            return false;
        return LoadCompiledAiScript(&ai->RuleSet, compiled.data(), static_cast<DWORD>(compiled.size())) ==
               nullptr;
    }
    // The extra zero byte ends the name even when it fills the whole field of the record.
    char name[sizeof record->aiScript + 1] = {};
    std::memcpy(name, record->aiScript, sizeof record->aiScript);
    if (name[0] == 0) {
        const TGameSettings& settings = GetSessionServices().GetGameSettings();
        // The default names have to fit into this buffer, which is one byte longer than the
        // record's field.
        std::strcpy(name, DefaultAiScriptName(settings.gameType, settings.gameSetup));
    }
    // A script error throws the fatal game error.
    return ParseScriptFile(&ai->RuleSet, name, true) == nullptr;
}

// Sends a player its think message after the given delay. Without a thread manager nothing is
// sent, and the caller is not told.
void PostThink(PlayerAi* ai, std::uint32_t delay) {
    if (CThreadManager* threads = GetThreadManager())
        threads->PostMessage(ai, delay, kAiMsgThink, 0, 0);
}

// While the delete runs, TheAiManager() still returns the manager, because the destructor clears
// the global pointer as its last step. Deleting a null manager does nothing.
void DestroyManager() {
    TAiGlobals& g = G();
    delete g.manager;
    g.manager = nullptr;
}

void CarryOutLevel(const char* word, std::uint8_t kingdom);

} // namespace

bool IsDeathmatchGame() {
    return IsDeathmatchSetup();
}

const char* DefaultAiScriptName(std::uint32_t gameType, std::uint32_t startingResources) {
    return IsDeathmatch(gameType, startingResources) ? kDeathmatchScript : kDefaultScript;
}

// ---- Process-wide state ----

std::uint32_t& AiActive() {
    return G().active;
}

AiManager* TheAiManager() {
    return G().manager;
}

std::uint32_t& AiThinkPeriod() {
    return G().thinkPeriod;
}

// A smaller period means thinking more often: difficulty 0 gives 2000, 1 gives 1500, and 2 or more
// gives 1000.
std::uint32_t ThinkPeriodForDifficulty(std::uint8_t difficulty) {
    if (difficulty == 0)
        return 2000;
    if (difficulty >= 2)
        return 1000;
    return 1500;
}

// Gives the square of 2n + 1 blocks around a block, in inclusive cells, cut off at the map's edge.
// For n = 1 around block (0, 0) the left edge is 0 and the right edge is the last cell of block 1,
// so two blocks remain across.
TAiRect BlocksAround(const TMapBlock* block, int n) {
    const std::int32_t last = GetMapSize() - 1;
    TAiRect r;
    r.x1 = static_cast<std::int16_t>(std::max(0, (block->x - n) * kMapBlockCells));
    r.y1 = static_cast<std::int16_t>(std::max(0, (block->y - n) * kMapBlockCells));
    r.x2 = static_cast<std::int16_t>(std::min(last, (block->x + n) * kMapBlockCells + kMapBlockCells - 1));
    r.y2 = static_cast<std::int16_t>(std::min(last, (block->y + n) * kMapBlockCells + kMapBlockCells - 1));
    return r;
}

// ---- The manager ----

AiManager::AiManager() {
    // The constructor makes itself the current manager, so callers need not store the pointer. An
    // earlier manager has to be destroyed beforehand, or its pointer is lost here.
    G().manager = this;
    // One list for each block of the current map, so the map must exist before the manager. The
    // lower bound keeps a negative count from turning into a huge size.
    m_blockAreas.resize(static_cast<std::size_t>(std::max(0, GetMapBlockCount())));
}

// Deletes the players first, while the areas and the global pointer are still in place, and then
// the areas, taking the anchor flag off objects that remain in the world.
AiManager::~AiManager() {
    for (int k = 0; k < kAiSlots; ++k) {
        delete m_ai[k];
        m_ai[k] = nullptr;
    }
    for (TAiArea*& area : m_areas) {
        if (!area)
            continue;
        // The anchor may already have been destroyed, so its flags are touched only when its
        // handle still leads to the same object.
        if (area->anchor && AnchorAlive(area))
            area->anchor->ClearFlags(kAiObjAnchor);
        delete area;
        area = nullptr;
    }
    m_blockAreas.clear();
    // Another manager may have registered since; its pointer is left alone.
    if (G().manager == this)
        G().manager = nullptr;
}

// Row times blocks per row plus column. A null block and one outside the lists both give -1.
int AiManager::BlockIndex(const TMapBlock* block) const {
    if (!block)
        return -1;
    const int index = block->y * GetMapBlocksPerRow() + block->x;
    return index >= 0 && static_cast<std::size_t>(index) < m_blockAreas.size() ? index : -1;
}

// Returns the live list, not a copy. Creating or deleting an area changes these lists, so a caller
// whose loop can do either has to walk a copy. An unknown block gets a shared empty list, which
// keeps the reference valid.
const std::vector<std::uint16_t>& AiManager::BlockAreas(const TMapBlock* block) const {
    static const std::vector<std::uint16_t> none;
    const int index = BlockIndex(block);
    return index < 0 ? none : m_blockAreas[static_cast<std::size_t>(index)];
}

// Id 0 means no area, and id n lives in slot n - 1. Ids can outlast their areas in the lists, so
// callers look each one up and test for null.
TAiArea* AiManager::GetArea(std::uint16_t id) const {
    if (id == 0 || id > kAiMaxAreas)
        return nullptr;
    return m_areas[id - 1u];
}

// Makes the players, then the kingdoms' strengths, then the areas. The result is 0 either way:
// having no player to run is reported by setting AiActive() to 0, which callers test afterwards
// before destroying the manager.
int AiManager::Init() {
    CAiSessionServices& session = GetAiSessionServices();
    int created = 0;
    for (std::uint8_t k = 1; k <= 8; ++k) {
        TKingdom* record = GetKingdom(k);
        if (!session.IsPlayerInUse(k) || !record || (record->aiFlags & 3) == 0)
            continue;
        auto* ai = new PlayerAi();
        m_ai[k] = ai;
        ai->Setup(k, record->race, record->aiFlags & 3);
        // One script that does not load ends the loop: players already made stay, and the kingdoms
        // after this one get none.
        if (!LoadScript(ai, k)) {
            delete ai;
            m_ai[k] = nullptr;
            break;
        }
        ++created;
    }
    if (created == 0) {
        AiActive() = 0;
        return 0;
    }
    std::uint32_t delay = 0;
    // Goes past the eight playable kingdoms, since strengths are kept for the others too.
    // Buildings under construction are left out and join when they are finished.
    for (int k = 1; k <= 11; ++k) {
        for (int list = 0; list < 2; ++list) {
            ObjList* objects = list == 0 ? GetKingdomBuildings(k) : GetKingdomUnits(k);
            if (!objects)
                continue;
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* o = objects->First(it); o; o = objects->Next(it))
                if (IsUnitOrBuilding(o) && !IsUnderConstruction(o))
                    m_strength[k].Add(*o);
        }
        if (m_ai[k]) {
            PostThink(m_ai[k], delay);
            // Spreads the first thinks over one period: with a period of 1500 and three players
            // they start at 0, 500 and 1000.
            delay += AiThinkPeriod() / static_cast<std::uint32_t>(created);
        }
    }
    // Comes after the players are made, because CreateArea hands each new area to the players that
    // exist at that moment.
    BuildAllAreas();
    return 0;
}

// Starts at kingdom 0, because gateways and deposits get areas whatever their kingdom. Buildings
// come before units within a kingdom, so a unit standing in a block that a building's area covers
// needs no area of its own.
void AiManager::BuildAllAreas() {
    for (int k = 0; k < kObjectKingdoms; ++k) {
        for (int list = 0; list < 2; ++list) {
            ObjList* objects = list == 0 ? GetKingdomBuildings(k) : GetKingdomUnits(k);
            if (!objects)
                continue;
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* o = objects->First(it); o; o = objects->Next(it))
                if (o->mapBlock && !(o->GetFlags() & kAiObjDead))
                    EnsureAreaForObject(o);
        }
    }
}

// Combines the area count, the change stamp and each player's checksum, then folds the four bytes
// into one: 0x01020304 gives 1 ^ 2 ^ 3 ^ 4 = 4. Exclusive or makes the order of the players
// irrelevant.
std::uint8_t AiManager::GetSyncHash() const {
    std::uint32_t h = m_areaCount ^ m_areaStamp;
    for (const PlayerAi* ai : m_ai)
        if (ai)
            h ^= ai->Checksum;
    return static_cast<std::uint8_t>((h & 0xFF) ^ ((h >> 8) & 0xFF) ^ ((h >> 16) & 0xFF) ^ (h >> 24));
}

// Fills, for each kingdom in use, a table from a class to the class that makes it, by walking the
// menu of every class and looking for create and technology orders. It is not part of the save
// form, so it has to be built again after loading.
void AiManager::BuildProducerTable() {
    std::memset(m_producers, 0, sizeof m_producers);
    CAiSessionServices& session = GetAiSessionServices();
    for (int k = 1; k <= 8; ++k) {
        const TKingdom* record = GetKingdom(static_cast<std::uint32_t>(k));
        if (!record || !session.IsPlayerInUse(static_cast<std::uint8_t>(k)))
            continue;
        // These entries are set before the menus are read, so a menu that offers one of these
        // classes replaces the mage.
        for (std::uint16_t flyer : {kAiKindBat, kAiKindTroll, kAiKindCarpet, kAiKindJinn, kAiKindDragon})
            m_producers[k][flyer] = kAiKindMage;
        for (int classId = 1; classId < kAiProducerClasses; ++classId) {
            const TObjectDef* def = FindObjectDef(static_cast<WORD>(classId), k);
            const tagMenuDef* menu = def ? GetMenuDef(def, record->race) : nullptr;
            for (const tagMenuEntry* entry = menu ? menu->first : nullptr; entry; entry = entry->next) {
                const tagOrderDef* order = entry->order;
                // The command that the entry's order starts, by its action
                // verb (the order's own number is no command).
                char action[sizeof order->action + 1] = {};
                if (order)
                    std::memcpy(action, order->action, sizeof order->action);
                const std::uint16_t command = order ? FindProgramName(action) : 0;
                if (command != kAiCommandCreate && command != kAiCommandTechnology)
                    continue;
                // An order exists here, since without one the command is 0 and the loop has
                // already moved on. The extra byte ends a name that fills its field.
                char name[sizeof order->className + 1] = {};
                std::memcpy(name, order->className, sizeof order->className);
                const WORD made = name[0] ? GetClass(name) : 0;
                // When several classes offer the same product, the highest class id wins, because
                // later ones overwrite earlier ones.
                if (made > 0 && made < kAiProducerClasses)
                    m_producers[k][made] = static_cast<std::uint16_t>(classId);
            }
        }
    }
}

// ---- Areas ----

void AiManager::AdvanceStamp(TAiArea* area) {
    // One counter serves all areas, so comparing stamps tells whether an area has changed and
    // which change came later. The wrap skips 0, so an area that has been touched does not carry
    // stamp 0. With a null area only the counter moves.
    ++m_areaStamp;
    if (m_areaStamp == 0)
        m_areaStamp = 1;
    if (area)
        area->stamp = m_areaStamp;
}

// Looks the handle up and compares pointers without following the stored one, which may dangle. An
// object that is marked dead but still has its handle counts as alive here; IsAreaObsolete adds
// the test of the dead flag.
bool AiManager::AnchorAlive(const TAiArea* area) const {
    return area->anchor && area->anchorHandle != 0 && GetObjectByHandle(area->anchorHandle) == area->anchor;
}

// Keeps three things in step: the pointer, the handle that proves it valid, and the flag on the
// object that other code uses to see that it anchors an area. Passing null lets the anchor go.
void AiManager::SetAnchor(TAiArea* area, CWVisualObject* anchor) {
    if (area->anchor && AnchorAlive(area))
        area->anchor->ClearFlags(kAiObjAnchor);
    area->anchor = anchor;
    area->anchorHandle = anchor ? anchor->GetHandle() : 0;
    if (anchor)
        anchor->SetFlags(kAiObjAnchor);
}

// Inserts at the front, so a block lists its newest area first. The hooks walk the lists in this
// order, which is why the order is saved as well.
void AiManager::RegisterWithBlocks(TAiArea* area) {
    const TAiRect b = BlockRect(area->rect);
    const int perRow = GetMapBlocksPerRow();
    for (int by = b.y1; by <= b.y2; ++by)
        for (int bx = b.x1; bx <= b.x2; ++bx) {
            const std::size_t index = static_cast<std::size_t>(by * perRow + bx);
            if (index < m_blockAreas.size())
                m_blockAreas[index].insert(m_blockAreas[index].begin(), area->id);
        }
}

// Finds the blocks again from the rectangle and removes the area's current id. Both must therefore
// be the same as when the area was registered; DeleteArea puts the id back for this call.
void AiManager::UnregisterFromBlocks(TAiArea* area) {
    const TAiRect b = BlockRect(area->rect);
    const int perRow = GetMapBlocksPerRow();
    for (int by = b.y1; by <= b.y2; ++by)
        for (int bx = b.x1; bx <= b.x2; ++bx) {
            const std::size_t index = static_cast<std::size_t>(by * perRow + bx);
            if (index >= m_blockAreas.size())
                continue;
            auto& ids = m_blockAreas[index];
            ids.erase(std::remove(ids.begin(), ids.end(), area->id), ids.end());
        }
}

// Areas whose blocks overlap are entered in each other's lists. An area with id 0 is in the middle
// of being deleted and is passed over.
void AiManager::LinkNeighbours(TAiArea* area) {
    for (TAiArea* other : m_areas) {
        if (!other || other == area || other->id == 0)
            continue;
        if (BlocksOverlap(area->rect, other->rect)) {
            area->neighbours.push_back(other->id);
            other->neighbours.push_back(area->id);
        }
    }
}

void AiManager::UnlinkNeighbours(TAiArea* area) {
    for (std::uint16_t id : area->neighbours)
        if (TAiArea* other = GetArea(id)) {
            auto& n = other->neighbours;
            n.erase(std::remove(n.begin(), n.end(), area->id), n.end());
        }
    area->neighbours.clear();
}

// Units count as present at once, a finished building as present, and one under construction as
// incoming. Objects that are not counted, or whose kingdom has no slot, change nothing, not even
// the stamp.
void AiManager::AddObjectToArea(TAiArea* area, CWVisualObject* object, bool isNew) {
    if (!IsCountedObject(object) || object->kingdom >= kAiSlots)
        return;
    AdvanceStamp(area);
    const int k = object->kingdom;
    if (IsUnitObject(object)) {
        area->present[k].Add(*object);
    } else if (!IsUnderConstruction(object)) {
        area->present[k].Add(*object);
        // A building that was counted while under construction sits in the incoming total and
        // moves over when finished. A new object was not counted before, so there is nothing to
        // take out.
        if (!isNew)
            area->incoming[k].Remove(*object);
    } else {
        area->incoming[k].Add(*object);
    }
}

// Takes the object out of the total that AddObjectToArea put it in. The area may be deleted on the
// way, so the caller must not use the pointer afterwards.
void AiManager::RemoveObjectFromArea(TAiArea* area, CWVisualObject* object) {
    if (IsCountedObject(object) && !(object->GetFlags() & kAiObjDeposit) && object->kingdom < kAiSlots) {
        AdvanceStamp(area);
        const int k = object->kingdom;
        if (IsUnitObject(object) || !IsUnderConstruction(object))
            area->present[k].Remove(*object);
        else
            area->incoming[k].Remove(*object);
    }
    // Checked after the totals have changed, because for several kinds obsolescence is read from
    // those totals.
    if (IsAreaObsolete(area)) {
        DeleteArea(area);
        return;
    }
    // The area goes on without this object, so its pointer is let go. A gateway stays as anchor,
    // as its area lasts as long as that anchor does.
    if (area->anchor == object && object->GetClassId() != kAiKindGateway)
        SetAnchor(area, nullptr);
}

// Takes the lowest free slot, cuts the rectangle to the map, counts what stands in it and what is
// heading for it, and then tells the players. It returns null after a log line when every slot is
// taken. Neighbours that the new area makes obsolete are deleted on the way.
TAiArea* AiManager::CreateArea(std::uint16_t kind, std::uint32_t param, TAiRect rect,
                               CWVisualObject* anchor) {
    int slot = -1;
    for (int i = 0; i < kAiMaxAreas; ++i)
        if (!m_areas[i]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        DebugLogPrintf("%s", kAiAreaOverflowLine);
        return nullptr;
    }
    auto* area = new TAiArea();
    m_areas[slot] = area;
    ++m_areaCount;
    area->kind = kind;
    area->param = param;
    const std::int16_t last = static_cast<std::int16_t>(GetMapSize() - 1);
    rect.x1 = std::max<std::int16_t>(rect.x1, 0);
    rect.y1 = std::max<std::int16_t>(rect.y1, 0);
    rect.x2 = std::min(rect.x2, last);
    rect.y2 = std::min(rect.y2, last);
    area->rect = rect;
    area->anchor = anchor;
    area->anchorHandle = anchor ? anchor->GetHandle() : 0;
    AdvanceStamp(area);

    // The id is needed for the block lists; the area counts as being set up
    // until the end (DeleteArea of a neighbour leaves it alone meanwhile).
    area->id = static_cast<std::uint16_t>(slot + 1);
    RegisterWithBlocks(area);
    // Counts the objects already standing in the covered blocks. They are passed as new because
    // nothing about them has been counted in this area yet.
    const TAiRect b = BlockRect(rect);
    const int perRow = GetMapBlocksPerRow();
    for (int by = b.y1; by <= b.y2; ++by)
        for (int bx = b.x1; bx <= b.x2; ++bx) {
            TMapBlock* block = GetMapBlock(by * perRow + bx);
            // An object that is dying was already taken out of the areas
            // it stood in: counted here, it would stay for ever.
            for (CWVisualObject* o = block ? block->head : nullptr; o; o = o->blockNext)
                if (IsUnitOrBuilding(o) && o->kingdom != 0 && IsLiveObject(o))
                    AddObjectToArea(area, o, true);
        }
    LinkNeighbours(area);
    // Walks a copy, since DeleteArea changes neighbour lists and can remove or make further areas;
    // each id is looked up again for the same reason. A base lying entirely inside a new home area
    // is one that goes here.
    const std::vector<std::uint16_t> neighbours = area->neighbours;
    for (std::uint16_t id : neighbours)
        if (TAiArea* other = GetArea(id))
            if (other != area && IsAreaObsolete(other))
                DeleteArea(other);

    // The anchor was stored above without its flag. Emptying the fields lets SetAnchor start from
    // no old anchor and set the flag once.
    area->anchor = nullptr;
    area->anchorHandle = 0;
    SetAnchor(area, anchor);
    // The anchor's own tiles, or the whole area when there is no anchor, held inside the map. The
    // result is kept in the area and still gives a place after the anchor is gone.
    TAiRect at = rect;
    if (anchor) {
        TShortRect r;
        anchor->GetTileRect(r);
        at = {r.left, r.top, r.right, r.bottom};
    }
    at.x1 = std::clamp<std::int16_t>(at.x1, 0, last);
    at.y1 = std::clamp<std::int16_t>(at.y1, 0, last);
    at.x2 = std::clamp<std::int16_t>(at.x2, 0, last);
    at.y2 = std::clamp<std::int16_t>(at.y2, 0, last);
    area->anchorRect = at;
    // A suffered area uses the object passed in for its position alone. With the anchor dropped,
    // the area also stays out of the counts by kingdom below.
    if (kind == kAreaSuffered)
        SetAnchor(area, nullptr);

    // The block scan above covered what stands here; this adds units on their way from outside.
    CountIncoming(area);
    if (area->anchor && area->anchor->kingdom < 12) {
        // Column 0 holds the kingdom's total and the other columns hold one kind each, so both
        // have to change together, here and in DeleteArea.
        ++m_areaCounts[area->anchor->kingdom][0];
        ++m_areaCounts[area->anchor->kingdom][kind];
    }
    // Done last, so that the players see the area with its final anchor and totals.
    for (PlayerAi* ai : m_ai)
        if (ai)
            ai->AddAreaRecord(area);
    return area;
}

// Adds units that head into the area from outside it. A unit already inside is in the present
// total, and counting it here as well would make it count twice.
void AiManager::CountIncoming(TAiArea* area) {
    for (int k = 1; k <= 11; ++k) {
        ObjList* units = GetKingdomUnits(static_cast<std::uint32_t>(k));
        if (!units)
            continue;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = units->First(it); o; o = units->Next(it)) {
            const TMapBlock* dest = DestinationBlock(o);
            if (dest && dest != o->mapBlock && ContainsBlock(area->rect, dest) &&
                !ContainsBlock(area->rect, o->mapBlock))
                area->incoming[k].Add(*o);
        }
    }
}

// Clearing the id marks the area as going: a nested call returns at once, and areas made meanwhile
// do not link to it. The order is counts, player records, block lists, anchor, new areas for
// uncovered objects, and finally the slot and the memory.
void AiManager::DeleteArea(TAiArea* area) {
    if (!area || area->id == 0)
        return;
    const std::uint16_t id = area->id;
    area->id = 0;
    // The counts were raised for the anchor's kingdom, so they are lowered while the anchor can
    // still be resolved. They stop at 0 and do not wrap round.
    if (AnchorAlive(area) && area->anchor->kingdom < 12) {
        std::uint16_t* counts = m_areaCounts[area->anchor->kingdom];
        if (counts[0] > 0)
            --counts[0];
        if (area->kind <= kAiAreaKinds && counts[area->kind] > 0)
            --counts[area->kind];
    }
    for (PlayerAi* ai : m_ai)
        if (ai)
            ai->DropAreaRecord(area);
    // Unregister under the old id, then give the objects of blocks left
    // without an area a new one.
    area->id = id;
    UnregisterFromBlocks(area);
    area->id = 0;
    // The anchor lets go first: a building that still stands is an object
    // like the others of a block left without an area, and gets an area of
    // its own. Kept as an anchor it would be passed over and lie in no area
    // that anybody looks at, the last building of a kingdom that nobody
    // attacks.
    SetAnchor(area, nullptr);
    const TAiRect b = BlockRect(area->rect);
    const int perRow = GetMapBlocksPerRow();
    for (int by = b.y1; by <= b.y2; ++by)
        for (int bx = b.x1; bx <= b.x2; ++bx) {
            TMapBlock* block = GetMapBlock(by * perRow + bx);
            // Blocks that another area still covers need nothing, and neither do empty ones.
            if (!block || !BlockAreas(block).empty() || !block->head)
                continue;
            // Hidden here means held inside another object; whether an
            // object is off the local screen is view state that differs
            // between the machines of one game and decides nothing.
            std::vector<TObjectHandle> handles;
            // Gathers handles first and resolves each one just before use, so an object that has
            // gone meanwhile is skipped. The area made for the first one covers the block, and
            // ordinary units and buildings after it then get none of their own.
            for (CWVisualObject* o = block->head; o; o = o->blockNext)
                if (IsUnitOrBuilding(o) && !(o->GetFlags() & (kAiObjNoArea | kObjInside)))
                    handles.push_back(o->GetHandle());
            for (TObjectHandle h : handles)
                if (CWVisualObject* o = GetObjectByHandle(h))
                    EnsureAreaForObject(o);
        }
    UnlinkNeighbours(area);
    // The slot stays taken until here, so an area made during the steps above cannot receive the
    // same id.
    m_areas[id - 1u] = nullptr;
    if (m_areaCount > 0)
        --m_areaCount;
    delete area;
}

// Tells whether an object can hold up a base or units area: it must be alive, of the wanted type,
// of the area's kingdom, inside the rectangle, and not the anchor of another area.
bool AiManager::QualifiesAsAnchor(const TAiArea* area, CWVisualObject* object,
                                  std::uint32_t unitOrBuilding) const {
    if (!IsLiveObject(object) || !(object->GetFlags() & unitOrBuilding) || object->kingdom != area->param)
        return false;
    if ((object->GetFlags() & kAiObjAnchor) && object != area->anchor)
        return false;
    // One other area covering the object's block is enough to refuse it. This is how small areas
    // give way once a larger one reaches over them.
    for (std::uint16_t id : BlockAreas(object->mapBlock))
        if (id != area->id)
            return false;
    return ContainsBlock(area->rect, object->mapBlock);
}

// Takes the first object that qualifies, row by row and then in the order of the block's object
// list, and makes it the anchor. The current anchor is passed over, as the caller has already
// found it unfit.
bool AiManager::ReanchorInBlocks(TAiArea* area, std::uint32_t unitOrBuilding) {
    const TAiRect b = BlockRect(area->rect);
    const int perRow = GetMapBlocksPerRow();
    for (int by = b.y1; by <= b.y2; ++by)
        for (int bx = b.x1; bx <= b.x2; ++bx) {
            TMapBlock* block = GetMapBlock(by * perRow + bx);
            for (CWVisualObject* o = block ? block->head : nullptr; o; o = o->blockNext)
                if (o != area->anchor && QualifiesAsAnchor(area, o, unitOrBuilding)) {
                    SetAnchor(area, o);
                    return true;
                }
        }
    return false;
}

// More than a question: before giving up on a home, base or units area it looks for another anchor
// and installs it. A false result can therefore come with a changed anchor.
bool AiManager::IsAreaObsolete(TAiArea* area) {
    const bool alive = AnchorAlive(area) && IsLiveObject(area->anchor);
    switch (area->kind) {
    case kAreaHome: {
        // The parameter is about to index the strength arrays, so a value past the slots ends the
        // area first.
        if (area->param >= static_cast<std::uint32_t>(kAiSlots))
            return true;
        const int k = static_cast<int>(area->param);
        // Incoming holds buildings under construction, so a home with nothing but building sites
        // passes this test. It still needs a castle to stay.
        if (area->present[k].Count(kAiMaskBuildings) == 0 && area->incoming[k].Count(kAiMaskBuildings) == 0)
            return true;
        if (alive && area->anchor->GetClassId() == kAiKindCastle && area->anchor->kingdom == k)
            return false;
        // The old castle is gone or has changed hands: another finished castle of the same kingdom
        // within the area takes over as anchor.
        const TAiRect b = BlockRect(area->rect);
        const int perRow = GetMapBlocksPerRow();
        for (int by = b.y1; by <= b.y2; ++by)
            for (int bx = b.x1; bx <= b.x2; ++bx) {
                TMapBlock* block = GetMapBlock(by * perRow + bx);
                for (CWVisualObject* o = block ? block->head : nullptr; o; o = o->blockNext)
                    if (o != area->anchor && IsLiveObject(o) && o->GetClassId() == kAiKindCastle &&
                        o->kingdom == k && !IsUnderConstruction(o)) {
                        SetAnchor(area, o);
                        return false;
                    }
            }
        return true;
    }
    case kAreaResource: {
        // A resource area lasts as long as its deposit exists and has something left in it.
        if (!alive || !(area->anchor->GetFlags() & kAiObjDeposit))
            return true;
        const auto* deposit = dynamic_cast<const CWRes*>(area->anchor);
        return !deposit || deposit->remaining == 0;
    }
    // Stays while a kingdom that is not an ally of one of the harmed kingdoms has armed strength
    // in it. With parameter 5 the harmed ones are 1 and 3, and armed units of an unallied kingdom
    // 2 keep it. Strength that is merely on its way does not.
    case kAreaSuffered:
        for (int k = 1; k <= 12; ++k) {
            if (!(area->param & KingdomBit(k)))
                continue;
            for (int q = 1; q <= 12; ++q) {
                if (q == k || q >= kAiSlots)
                    continue;
                if (TestDiplomacy(static_cast<std::uint32_t>(q), static_cast<std::uint32_t>(k),
                                  kDiploAllyBit))
                    continue;
                if (area->present[q].Count(kAiMaskArmed) != 0)
                    return false;
            }
        }
        return true;
    case kAreaGateway:
        return !alive;
    case kAreaBase: {
        if (area->param >= static_cast<std::uint32_t>(kAiSlots))
            return true;
        const int k = static_cast<int>(area->param);
        if (area->present[k].Count(kAiMaskBuildings) == 0 && area->incoming[k].Count(kAiMaskBuildings) == 0)
            return true;
        // A home that covers the whole base also covers its first block, so looking through that
        // one block's list is enough to find it. Such a home makes the base superfluous.
        const TAiRect mine = BlockRect(area->rect);
        const int perRow = GetMapBlocksPerRow();
        TMapBlock* first = GetMapBlock(mine.y1 * perRow + mine.x1);
        for (std::uint16_t id : BlockAreas(first)) {
            TAiArea* home = GetArea(id);
            if (!home || home == area || home->kind != kAreaHome)
                continue;
            const TAiRect hb = BlockRect(home->rect);
            if (hb.x1 <= mine.x1 && hb.y1 <= mine.y1 && hb.x2 >= mine.x2 && hb.y2 >= mine.y2)
                return true;
        }
        // The present anchor is kept if it still qualifies; otherwise any other building of the
        // kingdom in the area may replace it, and without one the base is obsolete.
        if (alive && QualifiesAsAnchor(area, area->anchor, kAiObjBuilding))
            return false;
        return !ReanchorInBlocks(area, kAiObjBuilding);
    }
    case kAreaUnits:
        // Works as for a base, but with units. When the anchor walks into a block that another
        // area covers it stops qualifying, and the search for a replacement begins.
        if (alive && QualifiesAsAnchor(area, area->anchor, kAiObjUnit))
            return false;
        return !ReanchorInBlocks(area, kAiObjUnit);
    default:
        return true;
    }
}

// Castles, gateways and gold or stone deposits get an area of their own kind even where other
// areas lie. Other units and buildings get one only when no area covers their block.
void AiManager::EnsureAreaForObject(CWVisualObject* object) {
    if (!object || !object->mapBlock || (object->GetFlags() & kAiObjNoEnsure))
        return;
    const std::uint16_t kind = object->GetClassId();
    const TMapBlock* block = object->mapBlock;
    // A live list that CreateArea changes, so every path returns right after making an area and
    // does not read it again.
    const std::vector<std::uint16_t>& here = BlockAreas(block);
    if (kind == kAiKindCastle) {
        for (std::uint16_t id : here) {
            TAiArea* area = GetArea(id);
            if (area && area->kind == kAreaHome && area->param == object->kingdom) {
                // A home whose castle was lost takes the new castle as its anchor; one with a
                // castle already keeps it.
                if (!AnchorAlive(area))
                    SetAnchor(area, object);
                return;
            }
        }
        // Two blocks each way make a home five blocks square before cutting at the map's edge. The
        // other kinds use one block each way, three square.
        CreateArea(kAreaHome, object->kingdom, BlocksAround(block, 2), object);
        return;
    }
    if (kind == kAiKindGateway) {
        if (!(object->GetFlags() & kAiObjAnchor))
            CreateArea(kAreaGateway, 0, BlocksAround(block, 1), object);
        return;
    }
    if (kind == kAiKindResGold || kind == kAiKindResStone) {
        // Should the object not be a deposit class, the resource falls back to 0 for gold and 1
        // for stone, the order in which AreaLabel names them.
        const auto* deposit = dynamic_cast<const CWRes*>(object);
        if (!(object->GetFlags() & kAiObjAnchor))
            CreateArea(kAreaResource, deposit ? deposit->resource : (kind == kAiKindResGold ? 0 : 1),
                       BlocksAround(block, 1), object);
        return;
    }
    // Ordinary areas are made for kingdoms 1 to 8, so objects of kingdom 0 or above 8 leave a
    // block uncovered.
    if (object->kingdom < 1 || object->kingdom > 8 || !here.empty())
        return;
    if (object->GetFlags() & kAiObjBuilding)
        CreateArea(kAreaBase, object->kingdom, BlocksAround(block, 1), object);
    else if (object->GetFlags() & kAiObjUnit)
        CreateArea(kAreaUnits, object->kingdom, BlocksAround(block, 1), object);
}

// Builds a line such as "(3) Home of 2 at (0, 0, 39, 39)" from the id, the kind with its
// parameter, and the rectangle.
std::string AiManager::AreaLabel(const TAiArea* area) const {
    static const char* const kResources[] = {"GOLD", "STONE", "FOOD", "WOOD"};
    char text[256];
    int n = std::snprintf(text, sizeof text, "(%d) ", area->id);
    // snprintf returns the length the text would have had, so n can pass the end of the buffer.
    // The test before each addition then stops further writing and keeps the remaining size from
    // wrapping.
    auto add = [&](const char* format, auto... values) {
        if (n >= 0 && n < static_cast<int>(sizeof text))
            n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), format, values...);
    };
    switch (area->kind) {
    case kAreaHome:
        add("Home of %d", static_cast<int>(area->param));
        break;
    case kAreaResource:
        // The mask keeps the index within the four names, whatever parameter a loaded area
        // carries.
        add("%s %d", kResources[area->param & 3], area->anchorHandle);
        break;
    case kAreaSuffered:
        // The kingdoms are written without separators: a mask of 5 gives "13 suffered", meaning 1
        // and 3.
        for (int k = 1; k <= 12; ++k)
            if (area->param & KingdomBit(k))
                add("%d", k);
        add("%s", " suffered");
        break;
    case kAreaGateway:
        add("Gateway %d", area->anchorHandle);
        break;
    case kAreaBase:
        add("Base of %d", static_cast<int>(area->param));
        break;
    case kAreaUnits:
        add("Units of %d", static_cast<int>(area->param));
        break;
    default:
        break;
    }
    add(" at (%d, %d, %d, %d)", area->rect.x1, area->rect.y1, area->rect.x2, area->rect.y2);
    return text;
}

// ---- Hooks ----

void AiManager::OnBuildingEvent(CWVisualObject* object, bool isNew) {
    // Enters an object that appears or is finished: into the areas at its block, its kingdom's
    // strength, and the incoming totals where it is heading. OnUnitEvent takes out the same
    // entries, so the two have to be changed together.
    if (!IsLiveObject(object) || !IsUnitOrBuilding(object))
        return;
    // Taken before the players are told, since their reaction may remove the object. The later
    // steps go on only while the handle still leads to it.
    const TObjectHandle handle = object->GetHandle();
    if (object->kingdom != 0 && object->kingdom < kAiSlots && !(object->GetFlags() & kAiObjCarried)) {
        const std::vector<std::uint16_t> ids = BlockAreas(object->mapBlock);
        for (std::uint16_t id : ids)
            if (TAiArea* area = GetArea(id))
                AddObjectToArea(area, object, isNew);
        if (!IsUnderConstruction(object))
            m_strength[object->kingdom].Add(*object);
        // Areas that also hold the unit's own block are skipped, as it is already present there.
        // The other hooks and CountIncoming follow the same rule.
        const TMapBlock* dest = DestinationBlock(object);
        if (IsUnitObject(object) && dest != object->mapBlock)
            for (std::uint16_t id : BlockAreas(dest))
                if (TAiArea* area = GetArea(id))
                    if (!ContainsBlock(area->rect, object->mapBlock)) {
                        area->incoming[object->kingdom].Add(*object);
                        AdvanceStamp(area);
                    }
    }
    for (PlayerAi* ai : m_ai)
        if (ai && GetObjectByHandle(handle) == object)
            ai->OnObjectChanged(object);
    // Has to be last: a new area counts the object through its own block scan, and the loop above
    // would then have counted it a second time.
    if (GetObjectByHandle(handle) == object)
        EnsureAreaForObject(object);
}

// The counterpart of OnBuildingEvent, for an object that is going. It needs the object's block,
// destination and kingdom still as they were when it was counted.
void AiManager::OnUnitEvent(CWVisualObject* object) {
    if (!object)
        return;
    // The players hear of every object that goes, also of those that the area totals do not count.
    for (PlayerAi* ai : m_ai)
        if (ai)
            ai->OnObjectGone(object);
    if (!IsUnitOrBuilding(object) || object->kingdom == 0 || object->kingdom >= kAiSlots)
        return;
    // Removing can delete areas on the way: walk a copy and skip the gone.
    const std::vector<std::uint16_t> ids = BlockAreas(object->mapBlock);
    for (std::uint16_t id : ids)
        if (TAiArea* area = GetArea(id))
            RemoveObjectFromArea(area, object);
    // Looked up after the removals above, so areas deleted there no longer appear. This loop
    // changes totals alone and can walk the live list.
    const TMapBlock* dest = DestinationBlock(object);
    if (IsUnitObject(object) && dest != object->mapBlock)
        for (std::uint16_t id : BlockAreas(dest))
            if (TAiArea* area = GetArea(id))
                if (!ContainsBlock(area->rect, object->mapBlock)) {
                    area->incoming[object->kingdom].Remove(*object);
                    AdvanceStamp(area);
                }
    // A building that was not finished was not in the kingdom's strength, so it is not taken out
    // either.
    if (IsUnitObject(object) || !IsUnderConstruction(object))
        m_strength[object->kingdom].Remove(*object);
}

// Moves the value totals by the difference wherever the object is counted. It must be called after
// the change, since the new value is read from the object and the old one is passed in: 40 before
// and 55 now adds 15.
void AiManager::OnCombatValueChange(CWVisualObject* object, std::int32_t oldValue) {
    // A unit struck down still counts until its death begins: a blessing
    // that runs out in between lowers what it counts for, or its death takes
    // away less than it added and the areas keep the rest for ever.
    if (!object || !IsUnitOrBuilding(object) || object->kingdom == 0 || object->kingdom >= kAiSlots)
        return;
    const std::int32_t delta = GetCombatValue(*object) - oldValue;
    if (delta == 0)
        return;
    const int k = object->kingdom;
    for (std::uint16_t id : BlockAreas(object->mapBlock))
        if (TAiArea* area = GetArea(id)) {
            area->present[k].AddValue(*object, delta);
            AdvanceStamp(area);
        }
    const TMapBlock* dest = DestinationBlock(object);
    if (IsUnitObject(object) && dest != object->mapBlock)
        for (std::uint16_t id : BlockAreas(dest))
            if (TAiArea* area = GetArea(id))
                if (!ContainsBlock(area->rect, object->mapBlock)) {
                    area->incoming[k].AddValue(*object, delta);
                    AdvanceStamp(area);
                }
    m_strength[k].AddValue(*object, delta);
}

// Moves an object between areas when it changes blocks. Areas covering both blocks keep it as it
// is; those left behind lose it and those newly entered gain it.
void AiManager::OnObjectMoved(CWVisualObject* object, const TMapBlock* oldBlock, const TMapBlock* newBlock) {
    // A unit that is dying still counts where it stands and where it is
    // heading until its death begins (which takes it out of the records and
    // gives the body to no kingdom): a step it finishes in between moves it
    // in the records too, or the areas it left keep it for ever.
    if (!object || object->kingdom == 0 || object->kingdom >= kAiSlots)
        return;
    const int k = object->kingdom;
    const TMapBlock* dest = DestinationBlock(object);
    // A copy, because removing the object can delete an area and so change the block's list.
    const std::vector<std::uint16_t> oldIds = BlockAreas(oldBlock);
    for (std::uint16_t id : oldIds) {
        TAiArea* area = GetArea(id);
        if (!area || ContainsBlock(area->rect, newBlock))
            continue;
        // The unit steps out of an area it is still heading for, so it turns from present to
        // incoming. This comes before the removal, after which the area may no longer exist.
        if (ContainsBlock(area->rect, dest)) {
            area->incoming[k].Add(*object);
            AdvanceStamp(area);
        }
        RemoveObjectFromArea(area, object);
    }
    const std::vector<std::uint16_t> newIds = BlockAreas(newBlock);
    for (std::uint16_t id : newIds) {
        TAiArea* area = GetArea(id);
        if (!area || ContainsBlock(area->rect, oldBlock))
            continue;
        AddObjectToArea(area, object, false);
        // On entering an area that holds its destination, the unit stops being incoming there; it
        // was counted so while it stood outside.
        if (ContainsBlock(area->rect, dest)) {
            area->incoming[k].Remove(*object);
            AdvanceStamp(area);
        }
    }
    // Areas that hold both blocks were passed over above, but a step inside the area can still
    // disqualify its anchor, for instance into a block that a second area covers.
    if (object->GetFlags() & kAiObjAnchor) {
        const std::vector<std::uint16_t> ids = BlockAreas(oldBlock);
        for (std::uint16_t id : ids)
            if (TAiArea* area = GetArea(id))
                if (area->anchor == object && IsAreaObsolete(area))
                    DeleteArea(area);
    }
    // A live object that reaches ground without any area gets one; a dying one does not, as the
    // area would lose its reason at once.
    if (IsLiveObject(object) && BlockAreas(newBlock).empty())
        EnsureAreaForObject(object);
}

// Moves a unit's incoming entry when its destination changes while it stays where it is. The old
// entry is found with the same test that made it, so the object's block must not have changed in
// between; steps are the business of OnObjectMoved.
void AiManager::OnUnitAreaChange(CWVisualObject* object, const TMapBlock* oldDestination,
                                 const TMapBlock* newDestination) {
    // A dying unit too (see OnObjectMoved).
    if (!object || object->kingdom == 0 || object->kingdom >= kAiSlots)
        return;
    const int k = object->kingdom;
    if (oldDestination && oldDestination != object->mapBlock)
        for (std::uint16_t id : BlockAreas(oldDestination))
            if (TAiArea* area = GetArea(id))
                if (!ContainsBlock(area->rect, object->mapBlock)) {
                    area->incoming[k].Remove(*object);
                    AdvanceStamp(area);
                }
    if (newDestination && newDestination != object->mapBlock)
        for (std::uint16_t id : BlockAreas(newDestination))
            if (TAiArea* area = GetArea(id))
                if (!ContainsBlock(area->rect, object->mapBlock)) {
                    area->incoming[k].Add(*object);
                    AdvanceStamp(area);
                }
}

void AiManager::OnObjectKilled(CWVisualObject* victim, CWVisualObject* killer) {
    if (!victim || !killer || victim->kingdom == 0 || victim->kingdom >= kAiSlots)
        return;
    // Counted as a loss whoever killed it. The area that follows is made for a hostile killer
    // alone.
    m_losses[victim->kingdom].Add(*victim);
    if (!IsHostileObject(killer->kingdom, victim) || !victim->mapBlock || !killer->mapBlock)
        return;
    const TMapBlock* vb = victim->mapBlock;
    const TMapBlock* kb = killer->mapBlock;
    const int perRow = GetMapBlocksPerRow();
    int bx1 = std::min(vb->x, kb->x), bx2 = std::max(vb->x, kb->x);
    int by1 = std::min(vb->y, kb->y), by2 = std::max(vb->y, kb->y);
    // The area spans the blocks of victim and killer, widened by one on an axis where both agree.
    // A victim in block (4, 6) and a killer in (6, 6) give columns 4 to 6 and rows 5 to 7, so the
    // fight is not reduced to a strip one block wide.
    if (vb->x == kb->x) {
        bx1 = std::max(0, bx1 - 1);
        bx2 = std::min(perRow - 1, bx2 + 1);
    }
    if (vb->y == kb->y) {
        by1 = std::max(0, by1 - 1);
        by2 = std::min(perRow - 1, by2 + 1);
    }
    const std::int16_t last = static_cast<std::int16_t>(GetMapSize() - 1);
    const TAiRect rect{static_cast<std::int16_t>(bx1 * kMapBlockCells),
                       static_cast<std::int16_t>(by1 * kMapBlockCells),
                       std::min(last, static_cast<std::int16_t>(bx2 * kMapBlockCells + kMapBlockCells - 1)),
                       std::min(last, static_cast<std::int16_t>(by2 * kMapBlockCells + kMapBlockCells - 1))};
    std::uint32_t mask = KingdomBit(victim->kingdom);
    const TAiRect nb = BlockRect(rect);
    for (std::uint16_t id : BlockAreas(vb)) {
        TAiArea* area = GetArea(id);
        if (!area)
            continue;
        const TAiRect ab = BlockRect(area->rect);
        // The same ground has suffered before: the victim's kingdom, with those gathered so far,
        // joins that area, and no second one is made.
        if (area->kind == kAreaSuffered && area->rect == rect) {
            area->param |= mask;
            AdvanceStamp(area);
            return;
        }
        // A smaller suffered area inside the new rectangle passes on its kingdoms, so the larger
        // one stands for them as well.
        if (area->kind == kAreaSuffered && ab.x1 >= nb.x1 && ab.y1 >= nb.y1 && ab.x2 <= nb.x2 &&
            ab.y2 <= nb.y2)
            mask |= area->param;
        // Any area that holds both blocks is enough, and no new one is made. If it is a suffered
        // area, the victim's kingdom is added to it; other kinds keep their parameter, which has
        // another meaning there.
        if (ContainsBlock(area->rect, vb) && ContainsBlock(area->rect, kb)) {
            if (area->kind == kAreaSuffered && !(area->param & KingdomBit(victim->kingdom))) {
                area->param |= KingdomBit(victim->kingdom);
                AdvanceStamp(area);
            }
            return;
        }
    }
    // The killer is passed for its position; CreateArea drops it as anchor for this kind.
    CreateArea(kAreaSuffered, mask, rect, killer);
}

// A technology can change what many objects of the kingdom count for, so all of its totals are
// cleared and counted again from its object lists. Other kingdoms and the recorded losses stay as
// they are.
void AiManager::OnTechnologyResearched(int kingdom) {
    if (kingdom <= 0 || kingdom >= kAiSlots)
        return;
    m_strength[kingdom].Clear();
    for (TAiArea* area : m_areas)
        if (area) {
            AdvanceStamp(area);
            area->present[kingdom].Clear();
            area->incoming[kingdom].Clear();
        }
    for (int list = 0; list < 2; ++list) {
        ObjList* objects = list == 0 ? GetKingdomBuildings(static_cast<std::uint32_t>(kingdom))
                                     : GetKingdomUnits(static_cast<std::uint32_t>(kingdom));
        if (!objects)
            continue;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = objects->First(it); o; o = objects->Next(it)) {
            if (!o->mapBlock || !IsUnitOrBuilding(o) || !IsLiveObject(o))
                continue;
            if (IsUnitObject(o) || !IsUnderConstruction(o))
                m_strength[kingdom].Add(*o);
            // Passed as new because the incoming totals were just cleared: a finished building
            // must not be taken out of a total that no longer holds it.
            for (std::uint16_t id : BlockAreas(o->mapBlock))
                if (TAiArea* area = GetArea(id))
                    AddObjectToArea(area, o, true);
            const TMapBlock* dest = DestinationBlock(o);
            if (dest != o->mapBlock)
                for (std::uint16_t id : BlockAreas(dest))
                    if (TAiArea* area = GetArea(id))
                        if (!ContainsBlock(area->rect, o->mapBlock))
                            area->incoming[kingdom].Add(*o);
        }
    }
}

void AiManager::OnPeonEvent(CWVisualObject* peon) {
    for (PlayerAi* ai : m_ai)
        if (ai)
            ai->OnPeonEvent(peon);
}

// ---- Save form ----

void AiManager::Save(CSaveWriter& writer) {
    // Load reads the fields in exactly this order and with these widths, so a change here needs
    // the same change there.
    for (const TAiStrength& s : m_strength)
        s.Save(writer);
    for (const TAiStrength& s : m_losses)
        s.Save(writer);
    // Two bytes for the area count, four for the stamp, then two bytes for each count by kingdom
    // and kind, row after row. The two parts are written as separate fields.
    std::uint8_t head[6 + sizeof m_areaCounts];
    StoreLE16(head, m_areaCount);
    StoreLE32(head + 2, m_areaStamp);
    for (int k = 0; k < 12; ++k)
        for (int c = 0; c <= kAiAreaKinds; ++c)
            StoreLE16(head + 6 + (k * (kAiAreaKinds + 1) + c) * 2, m_areaCounts[k][c]);
    writer.WriteSaveField(head, 6);
    writer.WriteSaveField(head + 6, sizeof m_areaCounts);
    // Each slot writes a presence word, also when empty, so an area returns to its own slot and
    // thereby keeps its id.
    for (const TAiArea* area : m_areas) {
        std::uint8_t present[4];
        StoreLE32(present, area ? 1 : 0);
        writer.WriteSaveField(present, 4);
        if (!area)
            continue;
        std::uint8_t fields[32];
        StoreLE16(fields, area->id);
        StoreLE16(fields + 2, area->kind);
        StoreLE32(fields + 4, area->param);
        StoreLE32(fields + 8, area->stamp);
        // The eight coordinates fill bytes 12 to 27, between the stamp and the anchor's id at byte
        // 28.
        const std::int16_t r[8] = {area->rect.x1,       area->rect.y1,       area->rect.x2,
                                   area->rect.y2,       area->anchorRect.x1, area->anchorRect.y1,
                                   area->anchorRect.x2, area->anchorRect.y2};
        for (int i = 0; i < 8; ++i)
            StoreLE16(fields + 12 + i * 2, static_cast<std::uint16_t>(r[i]));
        // An anchor whose handle no longer leads to it is saved as 0, so its stale pointer is not
        // handed to the writer.
        const bool alive = AnchorAlive(area);
        const std::uint32_t anchorId =
            alive && writer.IsRegistering() ? writer.AddSaveChunk(area->anchor, kSaveTypeGameObject) : 0;
        StoreLE32(fields + 28, anchorId);
        writer.WriteSaveField(fields, sizeof fields);
        for (const TAiStrength& s : area->present)
            s.Save(writer);
        for (const TAiStrength& s : area->incoming)
            s.Save(writer);
    }
    // The players are stored as ids of their own chunks, 0 for none. The cast to CTimedObject must
    // match the one in Load, where the pointer comes back untyped and has to be read as the same
    // base class.
    for (PlayerAi* ai : m_ai) {
        std::uint8_t id[4];
        StoreLE32(id, ai && writer.IsRegistering()
                          ? writer.AddSaveChunk(static_cast<const CTimedObject*>(ai), kSaveTypePlayerAi)
                          : 0);
        writer.WriteSaveField(id, 4);
    }
    WriteSaveU32(writer, AiThinkPeriod());
    SaveAiReachCache(writer);
    // The orders of the neighbour lists and of the blocks' area lists: they
    // come from the order in which the areas were made, which the slots do
    // not keep, and the hooks walk them in that order.
    for (const TAiArea* area : m_areas) {
        if (!area)
            continue;
        WriteSaveU16(writer, static_cast<std::uint16_t>(area->neighbours.size()));
        for (std::uint16_t id : area->neighbours)
            WriteSaveU16(writer, id);
    }
    WriteSaveU32(writer, static_cast<std::uint32_t>(m_blockAreas.size()));
    for (const std::vector<std::uint16_t>& ids : m_blockAreas) {
        WriteSaveU16(writer, static_cast<std::uint16_t>(ids.size()));
        for (std::uint16_t id : ids)
            WriteSaveU16(writer, id);
    }
}

namespace {

// Reads a list of area ids in its saved order in place of `list`: false for
// an id past the last slot. A neighbour list is taken as it was: an id left
// behind by an area that went stays (every use looks an id up), as in the
// game that was saved.
bool ReadAreaOrder(CSaveReader& reader, std::vector<std::uint16_t>& list) {
    const std::uint16_t count = ReadSaveU16(reader);
    if (reader.Failed())
        return false;
    std::vector<std::uint16_t> saved;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t id = ReadSaveU16(reader);
        if (reader.Failed() || id > kAiMaxAreas)
            return false;
        saved.push_back(id);
    }
    // The caller's list is replaced once the whole order has been read, so a refused read leaves
    // it unchanged.
    list = std::move(saved);
    return true;
}

} // namespace

// Expects a newly made manager on a map of the saved size. It stops at the first thing that does
// not fit and leaves what was read so far in place, so after false the manager is to be destroyed
// and not used.
bool AiManager::Load(CSaveReader& reader) {
    for (TAiStrength& s : m_strength)
        if (!s.Load(reader))
            return false;
    for (TAiStrength& s : m_losses)
        if (!s.Load(reader))
            return false;
    std::uint8_t head[6 + sizeof m_areaCounts];
    if (!reader.ReadSaveField(head, 6) || !reader.ReadSaveField(head + 6, sizeof m_areaCounts))
        return false;
    m_areaCount = LoadLE16(head);
    m_areaStamp = LoadLE32(head + 2);
    for (int k = 0; k < 12; ++k)
        for (int c = 0; c <= kAiAreaKinds; ++c)
            m_areaCounts[k][c] = LoadLE16(head + 6 + (k * (kAiAreaKinds + 1) + c) * 2);
    const std::int16_t size = GetMapSize();
    std::uint16_t live = 0;
    for (int slot = 0; slot < kAiMaxAreas; ++slot) {
        std::uint8_t present[4];
        if (!reader.ReadSaveField(present, 4))
            return false;
        if (LoadLE32(present) == 0)
            continue;
        std::uint8_t fields[32];
        if (!reader.ReadSaveField(fields, sizeof fields))
            return false;
        auto* area = new TAiArea();
        // Put into its slot before the rest is read, so the destructor frees it even when a later
        // check refuses the save.
        m_areas[slot] = area;
        // The id follows from the slot; the one stored in the field is not read.
        area->id = static_cast<std::uint16_t>(slot + 1);
        area->kind = LoadLE16(fields + 2);
        area->param = LoadLE32(fields + 4);
        area->stamp = LoadLE32(fields + 8);
        std::int16_t r[8];
        for (int i = 0; i < 8; ++i)
            r[i] = static_cast<std::int16_t>(LoadLE16(fields + 12 + i * 2));
        area->rect = {r[0], r[1], r[2], r[3]};
        area->anchorRect = {r[4], r[5], r[6], r[7]};
        for (TAiStrength& s : area->present)
            if (!s.Load(reader))
                return false;
        for (TAiStrength& s : area->incoming)
            if (!s.Load(reader))
                return false;
        // A rectangle off the map or turned over is a corrupt save.
        if (area->rect.x1 < 0 || area->rect.y1 < 0 || area->rect.x2 >= size || area->rect.y2 >= size ||
            area->rect.x1 > area->rect.x2 || area->rect.y1 > area->rect.y2 || area->kind == 0 ||
            area->kind > kAiAreaKinds)
            return false;
        // The areas of a kingdom index its strength records by the kingdom.
        if (IsKingdomArea(area->kind) && area->param >= static_cast<std::uint32_t>(kAiSlots)) {
            DebugLogPrintf(kAiAreaRefusedLine, slot + 1, area->kind, area->param);
            return false;
        }
        const std::uint32_t anchorId = LoadLE32(fields + 28);
        if (anchorId != 0 && reader.IsRemapping()) {
            area->anchor = static_cast<CWVisualObject*>(reader.GetSavedObject(anchorId));
            area->anchorHandle = area->anchor ? area->anchor->GetHandle() : 0;
        }
        // Comes after the rectangle has been checked, since its corners select the block lists.
        // The order made here is provisional and is replaced by the saved one further down.
        RegisterWithBlocks(area);
        ++live;
    }
    // Each area walks all the others, so both sides of a pair get their entry. The saved lists
    // read later replace these.
    for (TAiArea* area : m_areas)
        if (area)
            for (TAiArea* other : m_areas)
                if (other && other != area && BlocksOverlap(area->rect, other->rect))
                    area->neighbours.push_back(other->id);
    // The number of areas really read takes the place of the stored one.
    m_areaCount = live;
    for (int k = 0; k < kAiSlots; ++k) {
        std::uint8_t id[4];
        if (!reader.ReadSaveField(id, 4))
            return false;
        const std::uint32_t stored = LoadLE32(id);
        if (stored == 0 || !reader.IsRemapping())
            continue;
        // Each slot names that kingdom's own computer player, once.
        if (reader.GetSavedType(stored) != kSaveTypePlayerAi)
            return false;
        void* restored = reader.GetSavedObject(stored);
        if (!restored)
            return false;
        auto* ai = static_cast<PlayerAi*>(static_cast<CTimedObject*>(restored));
        for (int other = 0; other < k; ++other)
            if (m_ai[other] == ai)
                return false;
        m_ai[k] = ai;
        if (ai->Player != k)
            return false;
    }
    const std::uint32_t period = ReadSaveU32(reader);
    if (reader.Failed() || period == 0 || !LoadAiReachCache(reader))
        return false;
    for (TAiArea* area : m_areas)
        if (area && !ReadAreaOrder(reader, area->neighbours))
            return false;
    const std::uint32_t blocks = ReadSaveU32(reader);
    // The block lists belong to one map size; a different number of blocks means that the save was
    // made on another map.
    if (reader.Failed() || blocks != m_blockAreas.size())
        return false;
    // A block lists exactly the areas that cover it (the areas were
    // registered with their blocks above): only the order is taken.
    for (std::vector<std::uint16_t>& ids : m_blockAreas) {
        const std::vector<std::uint16_t> covering = ids;
        if (!ReadAreaOrder(reader, ids) ||
            !std::is_permutation(ids.begin(), ids.end(), covering.begin(), covering.end()))
            return false;
    }
    // Every area a computer player keeps a record of must exist, once.
    for (PlayerAi* ai : m_ai) {
        if (!ai)
            continue;
        for (std::uint16_t areaId : ai->AreaChain) {
            TAiArea* area = GetArea(areaId);
            if (!area || area->aiRecords[ai->Player])
                return false;
            // The flag does two jobs: it notes that this player has a record of the area, and it
            // makes a second mention of the same id fail the test above.
            area->aiRecords[ai->Player] = true;
        }
    }
    // Set after the last check, so a refused save leaves the period and the active flag as they
    // were.
    AiThinkPeriod() = period;
    AiActive() = 1;
    return true;
}

// ---- Starting and ending ----

void LoadAiState(bool loadingSavedGame) {
    // Starts the AI for a new or a loaded game. A new game makes a manager when at least one
    // kingdom in use is set to be played by the computer; a loaded one uses the manager that
    // loading has already made.
    TAiGlobals& g = G();
    ResetUnitAiState();
    if (loadingSavedGame) {
        // The land answers came with the manager.
        AiActive() = g.manager ? 1 : 0;
        if (g.manager)
            g.manager->BuildProducerTable();
        return;
    }
    ClearAiReachCache();
    // Without a computer kingdom in the setup nothing more is made.
    bool wanted = false;
    for (std::uint8_t k = 1; k <= 8; ++k)
        if (const TKingdom* record = GetKingdom(k))
            wanted = wanted || ((record->aiFlags & 3) != 0 && GetAiSessionServices().IsPlayerInUse(k));
    if (!wanted) {
        DestroyManager();
        AiActive() = 0;
        return;
    }
    // An analysis already in use is shared. One made here is remembered, so that the end of the
    // game can remove it.
    if (!GetLandAnalysis()) {
        g.ownLand = new CLandAnalysis();
        g.ownLand->Build();
    }
    AiActive() = 1;
    AiThinkPeriod() = ThinkPeriodForDifficulty(GetAiSessionServices().GetDifficulty());
    // The old manager has to go before the new one is made: the constructor takes over the global
    // pointer, and destroying afterwards would hit the new manager.
    DestroyManager();
    auto* manager = new AiManager();
    manager->BuildProducerTable();
    manager->Init();
    if (AiActive() == 0)
        DestroyManager();
}

// Gives a kingdom a fresh computer player in place of any it has. Without a manager it starts the
// whole AI, which also makes players for other kingdoms whose records ask for them; the result can
// then be null if Init made none for this one.
PlayerAi* CreateAiForPlayer(std::uint8_t kingdom, std::uint16_t level, const char* script) {
    TKingdom* record = GetKingdom(kingdom);
    if (!record || kingdom == 0 || kingdom >= kAiSlots)
        return nullptr;
    DeleteAiForPlayer(kingdom);
    if (script) {
        if (static_cast<std::uint8_t>(script[0]) == kCompiledScriptMarker) {
            // The compiled form: the kingdom's own copy of the container,
            // handed over before with SetKingdomCompiledScript.
            std::memset(record->aiScript, 0, sizeof record->aiScript);
            record->aiScript[0] = static_cast<char>(kCompiledScriptMarker);
        } else {
            CopyScriptName(record, script);
        }
    }
    // Written before the manager is made, since Init reads the flags to decide which kingdoms get
    // a player.
    record->aiFlags = level;
    AiManager* manager = TheAiManager();
    if (!manager) {
        // Init clears this flag when it makes no player but does not set it, so it has to be 1
        // beforehand for the test below to mean anything.
        AiActive() = 1;
        manager = new AiManager();
        manager->BuildProducerTable();
        manager->Init();
        if (AiActive() == 0) {
            DestroyManager();
            return nullptr;
        }
        return manager->GetAi(kingdom);
    }
    auto* ai = new PlayerAi();
    manager->SetAi(kingdom, ai);
    ai->Setup(kingdom, record->race, level);
    if (!LoadScript(ai, kingdom)) {
        // The slot is emptied before the delete, so the manager is not left holding a freed
        // player.
        manager->SetAi(kingdom, nullptr);
        delete ai;
        return nullptr;
    }
    // These areas were made before the player existed, so it has missed the notice that CreateArea
    // gives. Later areas reach it that way.
    for (int id = 1; id <= kAiMaxAreas; ++id)
        if (TAiArea* area = manager->GetArea(static_cast<std::uint16_t>(id)))
            ai->AddAreaRecord(area);
    PostThink(ai, 0);
    return ai;
}

// Keeps a copy of the container, so the caller may free its own, and marks the record as using it.
// An empty container or an unknown kingdom is refused and changes nothing.
bool SetKingdomCompiledScript(std::uint8_t kingdom, const std::uint8_t* container, std::uint32_t length) {
    TKingdom* record = GetKingdom(kingdom);
    if (!record || kingdom >= kAiSlots || !container || length == 0)
        return false;
    G().compiled[kingdom].assign(container, container + length);
    std::memset(record->aiScript, 0, sizeof record->aiScript);
    record->aiScript[0] = static_cast<char>(kCompiledScriptMarker);
    return true;
}

void DeleteAiForPlayer(std::uint8_t kingdom) {
    AiManager* manager = TheAiManager();
    if (!manager || kingdom >= kAiSlots)
        return;
    PlayerAi* ai = manager->GetAi(kingdom);
    // Taken out of the manager before it is deleted, so the manager no longer hands it out while
    // it is being destroyed. Without a player in the slot both steps do nothing.
    manager->SetAi(kingdom, nullptr);
    delete ai;
}

// Marks a computer player's think: level words that come meanwhile wait.
void BeginAiThink() {
    // A counter and not a flag, so thinks may nest. Each call needs its EndAiThink, or level words
    // wait in the queue for good.
    ++G().thinking;
}

void EndAiThink() {
    TAiGlobals& g = G();
    if (--g.thinking > 0)
        return;
    // At 0 before the queue is worked off, so SetAiLevel carries each word out instead of queueing
    // it again.
    g.thinking = 0;
    std::vector<std::pair<std::string, std::uint8_t>> queued;
    // Working on a list of its own lets a word add to the global queue without disturbing this
    // loop.
    queued.swap(g.queued);
    for (const auto& [word, kingdom] : queued)
        SetAiLevel(word.c_str(), kingdom);
}

namespace {

void CarryOutLevel(const char* word, std::uint8_t kingdom) {
    // Removes the manager with its players and areas, but leaves the flags in the kingdoms'
    // records alone here, so a later "on" can make the players again from them.
    if (EqualWord(word, "off")) {
        DestroyManager();
        AiActive() = 0;
        return;
    }
    if (EqualWord(word, "on")) {
        // With a manager in place "on" does nothing. Otherwise the AI starts anew from the
        // kingdoms' records and is taken down again if no player results.
        if (AiActive() == 0 && !TheAiManager()) {
            AiActive() = 1;
            auto* manager = new AiManager();
            manager->BuildProducerTable();
            manager->Init();
            if (AiActive() == 0)
                DestroyManager();
        }
        return;
    }
    std::uint16_t level = 0;
    if (EqualWord(word, "none")) {
        DeleteAiForPlayer(kingdom);
        return;
    }
    // The levels are two bits: "eco" is 1, "war" is 2 and "full" is 3, both together. Any other
    // word is ignored.
    if (EqualWord(word, "eco"))
        level = 1;
    else if (EqualWord(word, "war"))
        level = 2;
    else if (EqualWord(word, "full"))
        level = 3;
    else
        return;
    TKingdom* record = GetKingdom(kingdom);
    if (!record || kingdom == 0 || kingdom >= kAiSlots)
        return;
    AiManager* manager = TheAiManager();
    if (PlayerAi* ai = manager ? manager->GetAi(kingdom) : nullptr) {
        // A player that exists keeps its script and all it knows; only the level changes, in the
        // player and in the record.
        ai->Level = level;
        record->aiFlags = level;
        return;
    }
    // The null script keeps the name already in the record; if that is empty, LoadScript picks the
    // default for the game type.
    CreateAiForPlayer(kingdom, level, nullptr);
}

} // namespace

void SetAiLevel(const char* word, std::uint8_t kingdom) {
    if (!word)
        return;
    while (IsBlank(*word))
        ++word;
    // A word for a kingdom that is not in use is refused; "on" and "off"
    // concern every kingdom.
    const bool global = EqualWord(word, "on") || EqualWord(word, "off");
    if (!global && !GetKingdom(kingdom))
        return;
    TAiGlobals& g = G();
    // Carrying a word out can delete the player that is thinking, or the whole manager, while its
    // code still runs. The word therefore waits for EndAiThink.
    if (g.thinking > 0) {
        g.queued.emplace_back(word, kingdom);
        return;
    }
    CarryOutLevel(word, kingdom);
}

int ChatSetAiLevel(const char* line) {
    // Handles chat lines such as "ai 3 war": 0 means the line is not an AI command, or that the
    // game is a network game, and 1 means it was taken, even when the word turns out to be
    // unknown.
    if (!line || GetAiSessionServices().IsNetworkGame())
        return 0;
    // The tests stop at the first mismatch, so a line shorter than three characters is not read
    // past its end.
    if (FoldCase(line[0]) != FoldCase('A') || FoldCase(line[1]) != FoldCase('I') || line[2] != ' ')
        return 0;
    const char* rest = line + 3;
    while (IsBlank(*rest))
        ++rest;
    std::uint8_t kingdom = GetSessionServices().GetGameSettings().localKingdom;
    // A single digit names the kingdom; without one the local player's is meant. In "ai 3 war" the
    // blank after the digit is skipped by SetAiLevel.
    if (*rest >= '1' && *rest <= '8') {
        kingdom = static_cast<std::uint8_t>(*rest - '0');
        ++rest;
    }
    SetAiLevel(rest, kingdom);
    return 1;
}

void DumpAiStatistics() {
    // Ends the AI for one game: gathers and logs the statistics, then clears the shared state for
    // the next. The tables are written before the manager is destroyed.
    TAiGlobals& g = G();
    TAiStatistics& stats = AiStatistics();
    // The building outcomes of the players of this game join the counters.
    if (g.manager)
        for (int k = 0; k < kAiSlots; ++k)
            if (PlayerAi* ai = g.manager->GetAi(k)) {
                // The numbers are added to totals that go on across players, and the player's own
                // are then reset, so they are not added twice.
                stats.tries += ai->Placements.requests;
                stats.delayed += ai->Placements.pending;
                stats.successful += ai->Placements.placed;
                stats.otherFail += ai->Placements.failed;
                ai->Placements = PlayerAi::TPlacementStats();
            }
    WriteAiTableToLog(FormatAiTimeTable(stats));
    if (AiActive())
        WriteAiTableToLog(FormatAiLossTable());
    RunAiGameEndHook();
    DestroyManager();
    // Back to the initial value, since the AI may have been switched off in this game. Words still
    // waiting and the compiled scripts belong to the old game and go too.
    AiActive() = 1;
    g.queued.clear();
    g.thinking = 0;
    for (std::vector<std::uint8_t>& compiled : g.compiled)
        compiled.clear();
    ClearAiReachCache();
    if (g.ownLand) {
        // Deleted only if it is still the analysis in use; if another has taken its place, just
        // the pointer is dropped.
        if (GetLandAnalysis() == g.ownLand)
            delete g.ownLand;
        g.ownLand = nullptr;
    }
    DebugLogPrintf("\nAI GAIKA Pool\n");
}

void InitAiClassNames() {
    // The think cycle's time statistics and the compiler's timings count in
    // microseconds.
    InitTimer();
    std::vector<std::string>& names = G().classNames;
    names.clear();
    // Stops at the first id without a name, so the list has no gaps and a name's index is its
    // class id. The limit covers every value of a 16-bit id.
    for (int id = 0; id < 65536; ++id) {
        const char* name = GetClass(static_cast<WORD>(id));
        if (!name || !name[0])
            break;
        // Takes at most 32 characters, so a name without a terminator is not read beyond that.
        names.emplace_back(name, strnlen(name, 32));
    }
}

const std::vector<std::string>& GetAiClassNames() {
    return G().classNames;
}

/*
 * Owns the object-definition table, one allocation indexed by block and record, and answers
 * lookups and availability questions about it. The table must be allocated before records are
 * filled, and the shared record count bounds the searching, freeing and summing loops. Queries
 * find a record by class id or name, pick the race part and then test flags, counters and
 * tech-tree lists. Each record owns its class and dependency lists, while the definitions those
 * lists point at belong to the table. The enable switch and the kept checksum live in one shared
 * state object.
 */
#include "gamedata/defs/ObjectDefs.h"

#include "engine/core/StringUtil.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefState.h"
#include "gamedata/defs/OrderDefs.h"

#include <cstdlib>
#include <cstring>

TObjectDef* g_pObjDef = nullptr;
// Must stay at or below kObjDefsPerBlock: ObjectDefAt returns null past that, and the loops here
// use its result unchecked.
WORD g_wObjDefCount = 0;

ObjectDefState& GetObjectDefState() {
    static ObjectDefState state;
    return state;
}

// Blocks lie one after the other, so block 2, index 5 is element 2 * 256 + 5 = 517. The record
// count is not checked, so unused records can be reached and filled.
TObjectDef* ObjectDefAt(int block, int index) {
    if (!g_pObjDef || block < 0 || block >= kObjDefBlocks || index < 0 || index >= kObjDefsPerBlock)
        return nullptr;
    return &g_pObjDef[block * kObjDefsPerBlock + index];
}

// Zeroed memory is a valid empty table: class id 0 marks a free record and null lists count as
// empty. A second call keeps the same memory, so record addresses hold, but it only zeroes the
// list pointers; lists still in use must be freed first.
bool AllocateObjectDefs() {
    if (!g_pObjDef)
        g_pObjDef =
            static_cast<TObjectDef*>(std::calloc(kObjDefBlocks * kObjDefsPerBlock, sizeof(TObjectDef)));
    else
        std::memset(g_pObjDef, 0, sizeof(TObjectDef) * kObjDefBlocks * kObjDefsPerBlock);
    return g_pObjDef != nullptr;
}

// Frees the pointer array only. The definitions it points at are records of the table and must not
// be freed one by one.
void FreeDefList(TObjectDefList* list) {
    if (list) {
        std::free(list->items);
        std::free(list);
    }
}

void FreeClassList(TClassList* list) {
    if (list) {
        std::free(list->items);
        std::free(list);
    }
}

bool AppendDef(TObjectDefList*& list, TObjectDef* def) {
    if (!list) {
        list = static_cast<TObjectDefList*>(std::calloc(1, sizeof(TObjectDefList)));
        if (!list)
            return false;
    }
    if (list->count == list->capacity) {
        // Capacity grows 0, 4, 8, 16 and so on, so repeated appends rarely reallocate.
        const std::uint32_t capacity = list->capacity ? list->capacity * 2 : 4;
        // The result goes into a local first: when realloc fails the old array is still valid, and
        // the list keeps it with its count unchanged.
        auto* items = static_cast<TObjectDef**>(std::realloc(list->items, capacity * sizeof(TObjectDef*)));
        if (!items)
            return false;
        list->items = items;
        list->capacity = capacity;
    }
    list->items[list->count++] = def;
    return true;
}

// Grows in the same way as AppendDef. Duplicate ids are kept, and a failed growth leaves the
// earlier entries in place.
bool AppendClass(TClassList*& list, WORD id) {
    if (!list) {
        list = static_cast<TClassList*>(std::calloc(1, sizeof(TClassList)));
        if (!list)
            return false;
    }
    if (list->count == list->capacity) {
        const std::uint32_t capacity = list->capacity ? list->capacity * 2 : 4;
        auto* items = static_cast<WORD*>(std::realloc(list->items, capacity * sizeof(WORD)));
        if (!items)
            return false;
        list->items = items;
        list->capacity = capacity;
    }
    list->items[list->count++] = id;
    return true;
}

void ClearObjectDef(TObjectDef* def) {
    if (!def)
        return;
    FreeClassList(def->enter);
    FreeClassList(def->accept);
    for (tagRaceDef& race : def->race) {
        FreeDefList(race.depend);
        FreeDefList(race.required);
    }
    // Zeroing after the frees leaves no stale list pointers and sets the class id to 0, so
    // FindObjectDef can no longer match the record.
    std::memset(def, 0, sizeof(*def));
}

// The lists go before the table, since the records hold the only pointers to them used here. The
// count is reset last because the loop needs it. Pointers to records are invalid afterwards.
void FreeObjectDefs() {
    if (g_pObjDef) {
        for (int b = 0; b < kObjDefBlocks; ++b) {
            for (int i = 0; i < g_wObjDefCount; ++i) {
                TObjectDef* def = ObjectDefAt(b, i);
                FreeClassList(def->enter);
                FreeClassList(def->accept);
                for (tagRaceDef& race : def->race) {
                    FreeDefList(race.depend);
                    FreeDefList(race.required);
                }
            }
        }
        std::free(g_pObjDef);
        g_pObjDef = nullptr;
    }
    g_wObjDefCount = 0;
    // Names added after the built-in ones (upgrades and technologies) go, all
    // of them: clearing only the first would let a later addition bring the
    // rest back into sight.
    TClassTable& table = GetClassTable();
    for (int id = kBuiltInClasses; id < kClassSlots; ++id)
        std::memset(table.names[id], 0, kClassNameSize);
}

TObjectDef* FindObjectDef(WORD classId, int block) {
    // Class 0 has to be refused here, as it would otherwise match the first cleared record within
    // the count.
    if (classId == 0 || block < 0 || block >= kObjDefBlocks || !g_pObjDef)
        return nullptr;
    for (int i = 0; i < g_wObjDefCount; ++i) {
        TObjectDef* def = ObjectDefAt(block, i);
        if (def->classId == classId)
            return def;
    }
    return nullptr;
}

TObjectDef* FindObjectDef(const char* className, int block) {
    if (!className)
        return nullptr;
    return FindObjectDef(GetClass(className), block);
}

// An unknown class needs no test of its own: GetDrawDef turns a null definition into a null
// picture, which is skipped, and null is returned.
TObjectDef* UseObjectDef(WORD classId, int race, int block) {
    TObjectDef* def = FindObjectDef(classId, block);
    if (tagDrawDef* picture = GetDrawDef(def, race))
        UseDrawDef(picture);
    return def;
}

namespace {

// Maps races 1 to 3 to slots 0 to 2. Anything else falls back to slot 0, so race 3 gives 2 while 0
// and 4 both give 0, and the array is never overrun.
int RaceIndex(int race) {
    if (race <= 0 || race > kRaceCount)
        return 0;
    return race - 1;
}

} // namespace

tagRaceDef* GetRaceDef(TObjectDef* def, int race) {
    return def ? &def->race[RaceIndex(race)] : nullptr;
}

const tagRaceDef* GetRaceDef(const TObjectDef* def, int race) {
    return def ? &def->race[RaceIndex(race)] : nullptr;
}

const char* GetClassName(const TObjectDef* def, int race) {
    if (!def)
        return nullptr;
    // A name set for the whole class wins over the race's own. The returned text lies inside the
    // record, so it lasts only as long as the record does.
    if (def->displayName[0])
        return def->displayName;
    return GetRaceDef(def, race)->displayName;
}

tagDrawDef* GetDrawDef(const TObjectDef* def, int race) {
    return def ? GetRaceDef(def, race)->pictures[PIC_CURRENT] : nullptr;
}

tagMenuDef* GetMenuDef(const TObjectDef* def, int race) {
    return def ? GetRaceDef(def, race)->menu : nullptr;
}

// Creation and destruction each move the living count along with their own total; single-instance
// and prerequisite tests read that living count.
void ObjCreated(TObjectDef* def) {
    if (!def)
        return;
    ++def->created;
    ++def->alive;
}

void ObjDestroyed(TObjectDef* def) {
    if (!def)
        return;
    ++def->destroyed;
    --def->alive;
}

void ObjCaptured(TObjectDef*) {}

void SetAllEnabled(int on) {
    GetObjectDefState().allEnabled = on != 0;
}

int GetAllEnabled() {
    return GetObjectDefState().allEnabled ? 1 : 0;
}

int IsAvail(const TObjectDef* def, int race) {
    if (!def)
        return 0;
    const bool all = GetObjectDefState().allEnabled;
    const tagRaceDef* part = GetRaceDef(def, race);
    // The switch lifts the forbidden mark, but the available mark below is still required.
    if (!all && part->forbidden)
        return 0;
    // A technology with a nonzero doneMark is no longer on offer, even with the switch on.
    if ((def->flags & OBJDEF_TECHNOLOGY) && def->doneMark != 0)
        return 0;
    // Upgrades and technologies also wait until their depend list is empty, unless the switch is
    // on. Other kinds have that list checked in IsEnabled instead.
    if (def->flags & (OBJDEF_TECHNOLOGY | OBJDEF_UPGRADE))
        return part->available && (all || !part->depend || part->depend->count == 0) ? 1 : 0;
    // A single-instance class is unavailable while one is alive.
    return part->available && !(def->singleInstance && def->alive != 0) ? 1 : 0;
}

int IsEnabled(const TObjectDef* def, int race) {
    // Comes before the null check inside IsAvail, so with the switch on even a null definition
    // counts as enabled.
    if (GetObjectDefState().allEnabled)
        return 1;
    if (!IsAvail(def, race))
        return 0;
    const tagRaceDef* part = GetRaceDef(def, race);
    if (part->depend && part->depend->count != 0)
        return 0;
    if (!part->required || part->required->count == 0)
        return 1;
    // Every required definition must pass; one failure is enough to refuse.
    for (std::uint32_t i = 0; i < part->required->count; ++i) {
        const TObjectDef* needed = part->required->items[i];
        // Having some alive is not enough when that number equals doneMark: alive 2 with doneMark
        // 2 fails, alive 3 with doneMark 2 passes.
        if (needed->alive == 0 || needed->alive == needed->doneMark)
            return 0;
    }
    return 1;
}

int IsAvail(const tagOrderDef* order, int block) {
    if (GetObjectDefState().allEnabled || !order || !order->target[0])
        return 1;
    const TObjectDef* def = FindObjectDef(order->target, block);
    if (!def)
        return 1;
    // A single-instance target is one the order brings into being: the order
    // stays available while none exists. Any other target must exist.
    if (def->singleInstance)
        return def->alive == 0 ? 1 : 0;
    return def->alive != 0 ? 1 : 0;
}

int IsEnabled(const tagOrderDef* order, int block, int race) {
    if (GetObjectDefState().allEnabled || !order)
        return 1;
    // The target decides first and the order's class name is the fallback. An order that leads to
    // no definition is not restricted.
    const TObjectDef* def = FindObjectDef(order->target, block);
    if (!def)
        def = FindObjectDef(order->className, block);
    if (!def)
        return 1;
    return IsEnabled(def, race);
}

namespace {

// Drops the sign extension of 16-bit fields: -1 adds 65535 here, whereas Signed adds 4294967295,
// which lowers the wrapped sum by one.
std::uint32_t U16(std::int32_t v) {
    return static_cast<std::uint16_t>(v);
}

std::uint32_t Signed(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

} // namespace

// Adds fields modulo 2^32. Lists count by presence or length, never by address, so where memory
// was allocated does not matter. The live counters are included, so a result taken during play can
// differ from an earlier one.
DWORD ComputeObjectDefsChecksum() {
    std::uint32_t sum = 0;
    if (!g_pObjDef)
        return 0;
    for (int b = 0; b < kObjDefBlocks; ++b) {
        for (int i = 0; i < g_wObjDefCount; ++i) {
            const TObjectDef* def = ObjectDefAt(b, i);
            sum += def->classId;
            sum += def->terrain;
            sum += Signed(def->created);
            sum += Signed(def->destroyed);
            sum += Signed(def->reserved);
            sum += Signed(def->alive);
            sum += Signed(def->doneMark);
            sum += Signed(def->resistance[0]);
            sum += def->enter ? 1 : 0;
            sum += def->accept ? 1 : 0;
            for (const tagRaceDef& race : def->race) {
                sum += race.fogRange;
                sum += race.range;
                sum += race.minAttackRange;
                sum += race.forbidden;
                sum += U16(race.health);
                sum += U16(race.attack);
                sum += U16(race.defence);
                sum += U16(race.maxManna);
                sum += U16(race.holderCapacity);
                sum += U16(race.popCount);
                for (std::int32_t c : race.cost)
                    sum += Signed(c);
                sum += Signed(race.buildTime);
                sum += race.depend ? race.depend->count : 0;
                sum += race.required ? race.required->count : 0;
                // Covers slots 0 to 16; PIC_C itself is left out.
                for (int p = 0; p < PIC_C; ++p)
                    sum += GetDrawDefChecksum(race.pictures[p]);
            }
        }
    }
    return sum;
}

DWORD GetObjectDefsChecksum() {
    return GetObjectDefState().checksum;
}

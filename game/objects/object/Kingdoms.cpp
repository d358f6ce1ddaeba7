/*
 * Keeps the state of all kingdoms in one module object: their records, the treasuries and object
 * lists they own, and the diplomacy matrix. InitKingdom puts a slot into use, after which
 * AddKingdomObject and RemoveKingdomObject keep its lists and its population, housing and market
 * counts in step. Records refer to their treasury and lists by number, while the pointers sit in
 * arrays beside them. A saved game is restored into a separate structure and replaces the live
 * state only when every part of it has been accepted.
 */
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/PopulationMessage.h"

#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"

#include <array>
#include <cstring>
#include <new>
#include <set>

namespace {

const char kNatureName[] = "Nature";
const char kRescueName[] = "Rescue";

// Each record starts on a 4-byte boundary. Its fields are packed: code reads
// and writes them by value and never binds a pointer or reference to one.
struct alignas(4) TKingdomSlot {
    TKingdom record;
};

// The kingdom table, the treasuries and lists its records name and the
// diplomacy matrix.
struct TKingdomModule {
    std::array<TKingdomSlot, kKingdomCount> records{};
    // These arrays own their objects. The matching id fields of a record hold the kingdom index
    // plus 1, or 0 when there is no object, so kingdom 3 has id 4.
    std::array<CTreasury*, kKingdomCount> treasuries{};
    std::array<ObjList*, kKingdomCount> units{};
    std::array<ObjList*, kKingdomCount> buildings{};
    std::array<std::uint32_t, kDiplomacyKingdoms * kDiplomacyKingdoms> diplomacy{};
};

TKingdomModule g_kingdoms;

// Clears the whole field first, so nothing of a longer old name remains behind a shorter one. The
// last byte stays zero: a field of 4 bytes takes "Nature" as "Nat". A null text leaves the field
// empty.
void CopyName(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    for (std::size_t i = 0; text && i + 1 < size && text[i]; ++i)
        field[i] = text[i];
}

bool IsKingdomIndex(std::uint32_t index) {
    return index < static_cast<std::uint32_t>(kKingdomCount);
}

} // namespace

namespace {

// Deletes a kingdom's treasury and lists.
void FreeKingdomObjects(std::uint32_t index) {
    // Each pointer is set to null after its delete, so freeing a slot twice or freeing an empty
    // one does nothing.
    delete g_kingdoms.treasuries[index];
    g_kingdoms.treasuries[index] = nullptr;
    delete g_kingdoms.units[index];
    g_kingdoms.units[index] = nullptr;
    delete g_kingdoms.buildings[index];
    g_kingdoms.buildings[index] = nullptr;
}

} // namespace

// Empties every slot but leaves the diplomacy matrix alone, which ClearDiplomacy resets
// separately.
int ClearKingdoms() {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kKingdomCount); ++i)
        FreeKingdomObjects(i);
    for (TKingdomSlot& slot : g_kingdoms.records)
        std::memset(&slot.record, 0, sizeof slot.record);
    return 0;
}

// Puts a slot into use with its starting values and returns its record. A slot already in use is
// returned unchanged, whatever names and value are passed, so ResetKingdom has to come first for a
// fresh start.
TKingdom* InitKingdom(std::uint32_t index, const char* playerName, const char* kingdomName,
                      std::uint8_t value) {
    if (!IsKingdomIndex(index))
        return nullptr;
    TKingdom& k = g_kingdoms.records[index].record;
    if (k.inUse)
        return &k;
    k.inUse = 1;
    if (playerName)
        CopyName(k.player, sizeof k.player, playerName);
    if (kingdomName)
        CopyName(k.name, sizeof k.name, kingdomName);
    k.index = static_cast<std::uint8_t>(index);
    // Only indices up to 8 are kept as the setup slot: kingdom 8 gets 8, kingdom 9 gets 0.
    k.setupSlot = index <= 8 ? static_cast<std::uint8_t>(index) : 0;
    k.initByte = value;
    // A slot that is not in use can still own objects, for instance after a load, and they would
    // leak if the pointers were simply overwritten.
    FreeKingdomObjects(index);
    // When memory is short the kingdom still comes into use, with a null pointer and an id of 0,
    // so users of the treasury and lists have to test for null.
    g_kingdoms.treasuries[index] = new (std::nothrow) CTreasury(static_cast<std::uint8_t>(index));
    k.treasuryId = g_kingdoms.treasuries[index] ? index + 1 : 0;
    g_kingdoms.units[index] = new (std::nothrow) ObjList();
    k.unitsId = g_kingdoms.units[index] ? index + 1 : 0;
    g_kingdoms.buildings[index] = new (std::nothrow) ObjList();
    k.buildingsId = g_kingdoms.buildings[index] ? index + 1 : 0;
    // These two fixed names replace whatever kingdomName was passed for the slot.
    if (index == kKingdomNature)
        CopyName(k.name, sizeof k.name, kNatureName);
    else if (index == kKingdomRescue)
        CopyName(k.name, sizeof k.name, kRescueName);
    k.race = 0;
    for (std::size_t i = 0; i < sizeof k.peonResAmount / sizeof k.peonResAmount[0]; ++i)
        k.peonResAmount[i] = 10;
    k.population = 0;
    // Housing starts at 1 without any building, so the population limit of a new kingdom is 1 and
    // not popLimit's 200.
    k.housingCapacity = 1;
    k.popLimit = 200;
    k.oreFloatation = 100;
    k.academy = 0;
    k.crusadeAnchor = 0;
    k.expSpeed = 1;
    k.loanAmount = 1000;
    k.tradeDebit = 1000;
    k.markets = 0;
    k.mannaRestoration = 2;
    k.kungFuExp = -1;
    k.canRescue = 1;
    k.secondFlag = 1;
    return &k;
}

// Frees the slot's objects and zeroes its record, which also clears inUse, so GetKingdom returns
// null until InitKingdom runs again. The kingdom's diplomacy entries stay.
void ResetKingdom(std::uint32_t index) {
    if (!IsKingdomIndex(index))
        return;
    FreeKingdomObjects(index);
    std::memset(&g_kingdoms.records[index].record, 0, sizeof(TKingdom));
}

void ResetKingdoms() {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kKingdomCount); ++i)
        ResetKingdom(i);
}

// Returns a pointer into the table itself. Its address stays valid, but a reset or a load changes
// the record behind it.
TKingdom* GetKingdom(std::uint32_t index) {
    if (!IsKingdomIndex(index) || !g_kingdoms.records[index].record.inUse)
        return nullptr;
    return &g_kingdoms.records[index].record;
}

// Unlike GetKingdom, this and the two list getters below do not look at inUse; they return
// whatever the slot owns. The pointer dies with a reset or a load, so it should not be kept across
// either.
CTreasury* GetKingdomTreasury(std::uint32_t index) {
    return IsKingdomIndex(index) ? g_kingdoms.treasuries[index] : nullptr;
}

ObjList* GetKingdomUnits(std::uint32_t index) {
    return IsKingdomIndex(index) ? g_kingdoms.units[index] : nullptr;
}

ObjList* GetKingdomBuildings(std::uint32_t index) {
    return IsKingdomIndex(index) ? g_kingdoms.buildings[index] : nullptr;
}

// The lower of housing and popLimit counts: housing 40 with limit 200 gives 40, housing 250 gives
// 200. A kingdom not in use has limit 0.
std::uint16_t GetPopulationLimit(std::uint32_t index) {
    const TKingdom* k = GetKingdom(index);
    if (!k)
        return 0;
    return k->housingCapacity < k->popLimit ? k->housingCapacity : k->popLimit;
}

const char* PopulationFullMessageKey(std::uint32_t index) {
    const TKingdom* k = GetKingdom(index);
    // The first key is for a kingdom held back by popLimit although it has more housing. Equal
    // values and a kingdom not in use take the second key.
    return k && k->popLimit < k->housingCapacity ? "poplimit1" : "poplimit2";
}

bool IsPopulationFull(std::uint32_t index) {
    const TKingdom* k = GetKingdom(index);
    // The population can stand above the limit, because losing a building lowers the housing but
    // removes no units; hence the test is not for equality. A kingdom not in use is never full.
    return k && k->population >= GetPopulationLimit(index);
}

// ---- Objects of a kingdom ----

namespace {

constexpr std::uint8_t kFirstPlayerKingdom = 1;
constexpr std::uint8_t kLastPlayerKingdom = 8;

// Asked both when a unit is added and when it is removed, so its answer has to be the same both
// times for the population count to balance.
bool CountsInPopulation(CWVisualObject& object) {
    return object.Query(kQueryOutsidePopulation, 0) == 0;
}

bool IsCompleteBuilding(CWVisualObject& object) {
    return (object.GetFlags() & kObjBuilding) && GetBuildingServices().IsBuildingComplete(object);
}

// The people that a building of the object's race part houses (never
// negative).
std::uint16_t HousingOf(const CWVisualObject& object) {
    // An object without a race part houses nobody, and a negative count is taken as 0 so that it
    // cannot become a huge unsigned number.
    const std::int16_t count = object.raceDef ? object.raceDef->popCount : 0;
    return count > 0 ? static_cast<std::uint16_t>(count) : 0;
}

// When the interface shows a market first in its current list, the market
// refreshes what it shows (its trade depends on the number of markets).
void RefreshSelectedMarket() {
    ObjList* current = GetViewServices().GetCurrentObjectList();
    if (!current || current->IsEmpty())
        return;
    ObjList::TNode* node = nullptr;
    CWVisualObject* first = current->First(node);
    if (first && first->IsMarket())
        first->OnStateChanged(0);
}

} // namespace

// Enters the object in the kingdom's list for its kind, where everything that is not a unit goes
// to the buildings, and raises the counts. It does not take the object out of a previous kingdom,
// so an object that changes sides has to go through RemoveKingdomObject first. Returns 0 for a
// null object or a bad index, otherwise 1.
std::uint32_t AddKingdomObject(CWVisualObject* object, std::uint32_t kingdom) {
    if (!object || !IsKingdomIndex(kingdom))
        return 0;
    TKingdom& k = g_kingdoms.records[kingdom].record;
    if (object->GetFlags() & kObjUnit) {
        if (ObjList* units = g_kingdoms.units[kingdom])
            units->Add(object);
        // The count stops at 0xFFFF, as one more would wrap it to 0.
        if (CountsInPopulation(*object) && k.population != 0xFFFF)
            k.population = static_cast<std::uint16_t>(k.population + 1);
    } else {
        if (ObjList* buildings = g_kingdoms.buildings[kingdom])
            buildings->Add(object);
        if (IsCompleteBuilding(*object)) {
            // The sum is made in 32 bits so that an overflow can be seen: 65530 + 10 is 65540,
            // which is held at 65535, while 16 bits would wrap it to 4.
            const std::uint32_t capacity = static_cast<std::uint32_t>(k.housingCapacity) + HousingOf(*object);
            k.housingCapacity = capacity > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(capacity);
        }
        // A market counts from the moment it is added, complete or not, unlike housing.
        if (object->IsMarket()) {
            if (k.markets != 0xFFFF)
                k.markets = static_cast<std::uint16_t>(k.markets + 1);
            // Runs after the count has changed, so that the market refreshes with the new number.
            RefreshSelectedMarket();
        }
    }
    object->kingdom = static_cast<std::uint8_t>(kingdom);
    GetViewServices().UpdatePopulationCounter(static_cast<std::uint8_t>(kingdom));
    return 1;
}

// Undoes the counts and the list entry made by AddKingdomObject. The object's own kingdom field is
// left as it is, so it still names the kingdom it has left.
std::uint32_t RemoveKingdomObject(CWVisualObject* object, std::uint32_t kingdom) {
    if (!object)
        return 0;
    // Kingdom 0 stands for the object's current kingdom, so an object cannot be taken from slot 0
    // while its own field names another one.
    if (kingdom == 0)
        kingdom = object->kingdom;
    if (!IsKingdomIndex(kingdom))
        return 0;
    TKingdom& k = g_kingdoms.records[kingdom].record;
    if (object->GetFlags() & kObjUnit) {
        // The test for 0 keeps the count from wrapping to 65535.
        if (CountsInPopulation(*object) && k.population != 0)
            k.population = static_cast<std::uint16_t>(k.population - 1);
        if (ObjList* units = g_kingdoms.units[kingdom])
            units->Remove(object);
    } else {
        if (IsCompleteBuilding(*object)) {
            // Housing never falls below 1.
            const std::uint16_t capacity = k.housingCapacity;
            // The most that can be taken away while 1 remains. Capacity 10 less housing 4 gives 6;
            // capacity 3 has only 2 to spare, so the same building leaves 1. A capacity of 0 stays
            // 0.
            const std::uint16_t spare = capacity > 0 ? static_cast<std::uint16_t>(capacity - 1) : 0;
            const std::uint16_t housing = HousingOf(*object);
            k.housingCapacity = static_cast<std::uint16_t>(capacity - (housing < spare ? housing : spare));
        }
        if (object->IsMarket()) {
            if (k.markets != 0)
                k.markets = static_cast<std::uint16_t>(k.markets - 1);
            RefreshSelectedMarket();
        }
        if (ObjList* buildings = g_kingdoms.buildings[kingdom])
            buildings->RemoveHandle(object->GetHandle());
    }
    GetViewServices().UpdatePopulationCounter(k.index);
    return 1;
}

// True only for a rescuable unit of kingdoms 1 to 8 whose kingdom is in use and has canRescue set.
// The flag is written only then; on false the caller's value stands.
bool CanRescueObject(CWVisualObject* object, std::uint32_t& flag) {
    if (!object || object->kingdom < kFirstPlayerKingdom || object->kingdom > kLastPlayerKingdom)
        return false;
    const TKingdom* k = GetKingdom(object->kingdom);
    if (!k || k->canRescue == 0)
        return false;
    const std::uint32_t rescuable = kObjUnit | kObjRescuable;
    // Both bits have to be set, so the result is compared with the whole mask and not with 0.
    if ((object->GetFlags() & rescuable) != rescuable)
        return false;
    flag = 1;
    return true;
}

// ---- Chunk 'king' ----

namespace {

const std::uint32_t kKingdomChunkTag = MakeChunkTag("king");

// Offsets of the three object fields in the record.
constexpr std::size_t kBuildingsField = 82;
constexpr std::size_t kUnitsField = 86;
constexpr std::size_t kTreasuryField = 90;
// Records go into saved games as raw bytes, so moving one of these fields would change the saved
// layout. The assertion stops the build when that happens.
static_assert(offsetof(TKingdom, buildingsId) == kBuildingsField &&
              offsetof(TKingdom, unitsId) == kUnitsField && offsetof(TKingdom, treasuryId) == kTreasuryField);

// What a load restores before it replaces the current state.
struct TLoadedKingdoms {
    std::array<std::uint32_t, kDiplomacyKingdoms * kDiplomacyKingdoms> diplomacy{};
    std::array<TKingdomSlot, kKingdomCount> records{};
    std::array<CTreasury*, kKingdomCount> treasuries{};
    std::array<ObjList*, kKingdomCount> units{};
    std::array<ObjList*, kKingdomCount> buildings{};

    // Frees what was restored (each object once).
    void Discard() {
        std::set<const void*> freed; // looked up by address, never walked
        for (int i = 0; i < kKingdomCount; ++i) {
            if (treasuries[i] && freed.insert(treasuries[i]).second)
                delete treasuries[i];
            if (units[i] && freed.insert(units[i]).second)
                delete units[i];
            if (buildings[i] && freed.insert(buildings[i]).second)
                delete buildings[i];
        }
    }
};

// The object of a saved id: null for 0; false for an id of another type or
// one that cannot be restored.
template <class TObject>
bool RestoreSaved(CSaveReader& reader, std::uint32_t id, std::uint16_t saveType, TObject*& out) {
    // Cleared first so that a failed restore leaves null, which Discard skips. An id of 0 counts
    // as success with no object.
    out = nullptr;
    if (id == 0)
        return true;
    // The cast from an untyped pointer checks nothing itself, so saveType must be the one that
    // belongs to TObject.
    out = static_cast<TObject*>(LoadSavedObject(reader, id, saveType));
    return out != nullptr;
}

} // namespace

// Writes the tag, the diplomacy matrix row by row, then for each kingdom its record followed by
// three ids. LoadKingdoms reads in exactly this order, so a change to one needs the same change in
// the other.
int SaveKingdoms(CSaveWriter& writer) {
    WriteSaveU32(writer, kKingdomChunkTag);
    for (std::uint32_t entry : g_kingdoms.diplomacy)
        WriteSaveU32(writer, entry);
    for (int i = 0; i < kKingdomCount; ++i) {
        // The ids of the saved chunks go into a copy, because the live record has to keep its own
        // index plus 1 values.
        TKingdom copy = g_kingdoms.records[i].record;
        const std::uint32_t buildings = writer.AddSaveChunk(g_kingdoms.buildings[i], kSaveTypeObjList);
        const std::uint32_t units = writer.AddSaveChunk(g_kingdoms.units[i], kSaveTypeObjList);
        const std::uint32_t treasury = writer.AddSaveChunk(g_kingdoms.treasuries[i], kSaveTypeTreasury);
        copy.buildingsId = buildings;
        copy.unitsId = units;
        copy.treasuryId = treasury;
        writer.WriteSaveField(&copy, sizeof copy);
        // The ids are written again after the record. Loading follows these and replaces the ones
        // inside the record.
        WriteSaveU32(writer, buildings);
        WriteSaveU32(writer, units);
        WriteSaveU32(writer, treasury);
    }
    return kSaveOk;
}

int LoadKingdoms(CSaveReader& reader) {
    // The read failure is tested before the tag, so input that ends too early reports kLoadFailed
    // and not a wrong tag.
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kKingdomChunkTag)
        return kLoadWrongTag;
    TLoadedKingdoms loaded;
    for (std::uint32_t& entry : loaded.diplomacy)
        entry = ReadSaveU32(reader);
    // Three ids for each kingdom in the order buildings, units, treasury: kingdom 2 has positions
    // 6, 7 and 8.
    std::array<std::uint32_t, kKingdomCount * 3> ids{};
    for (int i = 0; i < kKingdomCount; ++i) {
        reader.ReadSaveField(&loaded.records[i].record, sizeof(TKingdom));
        for (int j = 0; j < 3; ++j)
            ids[i * 3 + j] = ReadSaveU32(reader);
    }
    // No id is followed before the whole block has been read.
    if (reader.Failed())
        return kLoadFailed;
    bool good = true;
    std::set<std::uint32_t> seen; // looked up by id, never walked
    for (int i = 0; i < kKingdomCount && good; ++i) {
        TKingdom& k = loaded.records[i].record;
        // A record in use has to carry the index of the slot it was read from; for an unused one
        // the index is not compared.
        if (k.inUse && k.index != i)
            good = false;
        for (int j = 0; j < 3 && good; ++j) {
            // An id that appears twice could give two slots the same object, and
            // FreeKingdomObjects would later delete it twice. Id 0 means no object and may repeat.
            if (ids[i * 3 + j] != 0 && !seen.insert(ids[i * 3 + j]).second)
                good = false;
        }
        if (!good)
            break;
        // Stops at the first failure. Whatever was restored before it is already held in loaded,
        // where Discard finds it.
        good = RestoreSaved(reader, ids[i * 3], kSaveTypeObjList, loaded.buildings[i]) &&
               RestoreSaved(reader, ids[i * 3 + 1], kSaveTypeObjList, loaded.units[i]) &&
               RestoreSaved(reader, ids[i * 3 + 2], kSaveTypeTreasury, loaded.treasuries[i]);
        // A treasury carries its own kingdom index, which has to agree with the slot.
        if (good && loaded.treasuries[i] && loaded.treasuries[i]->GetKingdomIndex() != i)
            good = false;
        // In memory the record names its objects by side-table index.
        k.buildingsId = loaded.buildings[i] ? static_cast<std::uint32_t>(i) + 1 : 0;
        k.unitsId = loaded.units[i] ? static_cast<std::uint32_t>(i) + 1 : 0;
        k.treasuryId = loaded.treasuries[i] ? static_cast<std::uint32_t>(i) + 1 : 0;
    }
    if (!good) {
        // The live kingdoms have not been touched so far, so a rejected load leaves the current
        // state in place.
        loaded.Discard();
        return kLoadFailed;
    }
    // Ownership passes to the module here. TLoadedKingdoms frees nothing by itself, so the
    // pointers left in it do no harm when it goes out of scope.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kKingdomCount); ++i) {
        FreeKingdomObjects(i);
        std::memcpy(&g_kingdoms.records[i].record, &loaded.records[i].record, sizeof(TKingdom));
        g_kingdoms.treasuries[i] = loaded.treasuries[i];
        g_kingdoms.units[i] = loaded.units[i];
        g_kingdoms.buildings[i] = loaded.buildings[i];
    }
    g_kingdoms.diplomacy = loaded.diplomacy;
    return kLoadOk;
}

// ---- Diplomacy matrix ----

namespace {

// Entry (2, 3) is 2 * 12 + 3 = 27. Both indices must have been checked: (0, 12) would give 12,
// which is entry (1, 0).
std::size_t DiplomacyEntry(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::size_t>(a) * kDiplomacyKingdoms + b;
}

bool AreDiplomacyKingdoms(std::uint32_t a, std::uint32_t b) {
    return a < static_cast<std::uint32_t>(kDiplomacyKingdoms) &&
           b < static_cast<std::uint32_t>(kDiplomacyKingdoms);
}

} // namespace

std::uint32_t TestDiplomacy(std::uint32_t a, std::uint32_t b, std::uint32_t mask) {
    return GetDiplomacy(a, b) & mask;
}

std::uint32_t GetDiplomacy(std::uint32_t a, std::uint32_t b) {
    return AreDiplomacyKingdoms(a, b) ? g_kingdoms.diplomacy[DiplomacyEntry(a, b)] : 0;
}

void SetDiplomacy(std::uint32_t a, std::uint32_t b, std::uint32_t flags) {
    if (AreDiplomacyKingdoms(a, b))
        g_kingdoms.diplomacy[DiplomacyEntry(a, b)] = flags;
}

void ClearDiplomacy() {
    g_kingdoms.diplomacy.fill(0);
}

// Takes the area effects of all kingdoms' buildings back and applies them anew, which
// ChangeDiplomacy needs once both relations are stored. It works in two passes, so that every
// reset is done before the first effect is applied and no later reset can undo one. Slot 0 is left
// out.
void ReapplyBuildingEffects() {
    ObjList withEffect;
    for (std::uint32_t k = 1; k < kKingdomCount; ++k) {
        ObjList* buildings = GetKingdom(k) ? GetKingdomBuildings(k) : nullptr;
        if (!buildings)
            continue;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* building = buildings->First(it); building; building = buildings->Next(it)) {
            // Asked before the reset, so that the list records which buildings had an effect
            // beforehand. The reset itself runs for every building, with or without one.
            if (building->HasAreaEffect())
                withEffect.Add(building);
            building->ResetAreaEffect();
        }
    }
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* building = withEffect.First(it); building; building = withEffect.Next(it))
        building->ApplyAreaEffect(1);
}

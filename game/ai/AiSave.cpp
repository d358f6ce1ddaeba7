#include "game/ai/AiSave.h"

#include "engine/core/Pools.h"
#include "game/ai/AiClasses.h"
#include "game/ai/AiManager.h"
#include "game/ai/PlayerAi.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/path/AreaSearch.h"
#include "game/objects/path/LandAnalysis.h"

#include <algorithm>
#include <new>
#include <vector>

// ---- A computer player's saved form ----
//
// In this order, little-endian:
//  1. the timed object's fields (kind, handle, flags);
//  2. the rule set: u32 length, then the rule set's own serialised form
//     ('aid ', its run-time flags and trigger states included);
//  3. u8 kingdom, u8 civilisation;
//  4. u16 level, u16 population limit of the last rule pass;
//  5. u32 home point (x low, y high), u32 home known, u32 home tentative,
//     u8 home region;
//  6. two blocks of five u32: the stock (five counters); the four reserved
//     amounts and the start reserve flag;
//  7. a block of 100 bytes: the five demand rows (20 i32), the wanted
//     diggers (4 u16), the resource order (4 u8), the resource unavailable
//     flags (4 u8), then u8 field wanted, u8 no wood left, u8 harbour region
//     hint and a zero byte;
//  8. a block of 4 bytes: the wood point; a block of 8 bytes: the wood scan
//     point and radius; u32: the wood scan's restart value;
//  9. u8 the phase of the next think (0 to 4);
// 10. u16 planner word, u16 0, u8 wood scan running, u32 wood scan counter,
//     u8 placing;
// 11. u32 checksum, u32 earliest attack time;
// 12. u32 id of the pending placement search (save type 27, 0 none);
// 13. per land region of the map's analysis: the shoal point remembered for
//     a harbour there (i16 x, i16 y; -1, -1 none);
// 14. the army: u32 count, per soldier the u32 id of the unit (save type 10,
//     0 for one that is gone) and a u32 value, its score;
// 15. the chain of area records from head to tail, each: u16 area id (the
//     key, never 0); the four strength records of 30 bytes (friendly and
//     hostile present, friendly and hostile incoming); u16 wants bits; seven
//     u32: priority, home distance, force needed, most force, force assigned,
//     stamp of the rating, rated flag. A u16 0 ends the chain.
// The planners' state that the layout above has no place for follows:
// seven u32 placement counters; the 22 object lists (peons, castles, sites,
// mages, storages, lumber camps, farms, towers, outposts, workshops, dummies,
// fishing boats, carried, deposits, fields, free peons, builders, cow
// tenders, the diggers of the four resources), each a u32 count and per entry
// u32 id (save type 10, 0 for one that is gone), u16 handle and u32 mark; the
// region table (u32 count, per region u32 word, u16 and u16 marks); the
// per-water tables (u32 count, 0 or one per region record, per record the
// ship list, the harbour list, u16 ships wanted and u16 harbours wanted); the
// army's handles (u16 each, in army order); u32 group serial, forces sent,
// strength sent, area buildings ordered, tower upgrades, reach searches,
// rule passes, rule visits and the five phase run counters; u8 1 and the
// pending placement's request when one is pending, else u8 0; the far-build
// sites: u32 count, per site the u32 id of the site object (save type 10; it
// stands off the map, so only this list saves it), its u16 handle, the u16
// handle of the peon first sent to it and the four i32 amounts it holds in
// the ledger.
//
// The lists keep their saved order: the planners walk them in order and the
// first fit wins, so a list filed again from the world would change what a
// loaded game does. What is derived from the manager (which areas carry a
// record of which kingdom) is rebuilt by the manager's load.

namespace {

constexpr std::uint32_t kMostRuleSetBytes = 16u << 20;
constexpr std::uint32_t kMostListEntries = 65536;
constexpr std::uint32_t kMostRegions = 256;
constexpr std::uint32_t kMostArea = kAiMaxAreas;

// The object lists in their saved order.
std::vector<TAiList*> SavedLists(PlayerAi& ai) {
    return {&ai.Peons,      &ai.Castles,    &ai.BuildingSites, &ai.Mages,     &ai.Storages, &ai.Lumbers,
            &ai.Farms,      &ai.Towers,     &ai.Outposts,      &ai.Workshops, &ai.Dummies,  &ai.FishingBoats,
            &ai.Carried,    &ai.Deposits,   &ai.Fields,        &ai.FreePeons, &ai.Builders, &ai.CowTenders,
            &ai.Diggers[0], &ai.Diggers[1], &ai.Diggers[2],    &ai.Diggers[3]};
}

// The id of a listed object that is still the same object, registered with
// the save; 0 for one that is gone.
std::uint32_t ObjectId(CSaveWriter& writer, const CWVisualObject* object, TObjectHandle handle) {
    if (!object || !writer.IsRegistering() || GetObjectByHandle(handle) != object)
        return 0;
    return writer.AddSaveChunk(static_cast<const CTimedObject*>(object), kSaveTypeGameObject);
}

// The object of a saved id: false for an id that names no game object that
// can be restored. A reader that does not restore objects answers null.
bool RestoreObject(CSaveReader& reader, std::uint32_t id, CWVisualObject*& object) {
    object = nullptr;
    if (id == 0 || !reader.IsRemapping())
        return true;
    void* restored = LoadSavedObject(reader, id, kSaveTypeGameObject);
    if (!restored)
        return false;
    object = static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored));
    return true;
}

void SaveList(CSaveWriter& writer, const TAiList& list) {
    WriteSaveU32(writer, static_cast<std::uint32_t>(list.size()));
    for (const TAiListEntry& e : list) {
        WriteSaveU32(writer, ObjectId(writer, e.object, e.handle));
        WriteSaveU16(writer, e.handle);
        WriteSaveU32(writer, e.mark);
    }
}

bool LoadList(CSaveReader& reader, TAiList& list) {
    list.clear();
    const std::uint32_t count = ReadSaveU32(reader);
    if (reader.Failed() || count > kMostListEntries)
        return false;
    // One entry at a time: a count beyond the chunk ends with the chunk.
    for (std::uint32_t i = 0; i < count; ++i) {
        TAiListEntry e;
        const std::uint32_t id = ReadSaveU32(reader);
        e.handle = ReadSaveU16(reader);
        e.mark = ReadSaveU32(reader);
        if (reader.Failed() || !RestoreObject(reader, id, e.object))
            return false;
        list.push_back(e);
    }
    return true;
}

void SaveStrength(CSaveWriter& writer, const TAiStrength& s) {
    s.Save(writer);
}

} // namespace

std::uint32_t PlayerAi::Save(CSaveWriter& writer) const {
    if (const std::uint32_t result = CTimedObject::Save(writer))
        return result;
    auto& self = const_cast<PlayerAi&>(*this);

    // 2. The rule set.
    TAiSaveBuffer rules;
    if (RuleSet.Save(&rules) != nullptr) {
        FreeMemory(rules.data);
        return 1;
    }
    WriteSaveU32(writer, rules.size);
    if (rules.size)
        writer.WriteSaveField(rules.data, rules.size);
    FreeMemory(rules.data);

    // 3 to 5.
    WriteSaveU8(writer, Player);
    WriteSaveU8(writer, Civilisation);
    WriteSaveU16(writer, Level);
    WriteSaveU16(writer, LastPopLimit);
    WriteSaveU32(writer, PackPoint(HomeX, HomeY));
    WriteSaveU32(writer, HomeKnown);
    WriteSaveU32(writer, HomeTentative);
    WriteSaveU8(writer, HomeRegion);

    // 6 and 7.
    for (std::int32_t v : Stock)
        WriteSaveU32(writer, static_cast<std::uint32_t>(v));
    for (std::int32_t v : Reserved)
        WriteSaveU32(writer, static_cast<std::uint32_t>(v));
    WriteSaveU32(writer, StartReserve);
    for (const auto& row : Demand)
        for (std::int32_t v : row)
            WriteSaveU32(writer, static_cast<std::uint32_t>(v));
    for (std::uint16_t v : WantedDiggers)
        WriteSaveU16(writer, v);
    writer.WriteSaveField(ResourceOrder, 4);
    writer.WriteSaveField(ResourceUnavailable, 4);
    const std::uint8_t flags[4] = {FieldWanted, NoWoodLeft, HarbourRegionHint, 0};
    writer.WriteSaveField(flags, 4);

    // 8 to 11.
    WriteSaveU32(writer, WoodPoint);
    WriteSaveU32(writer, WoodScanPoint);
    WriteSaveU32(writer, static_cast<std::uint32_t>(WoodScanRadius));
    WriteSaveU32(writer, static_cast<std::uint32_t>(WoodScanRestart));
    WriteSaveU8(writer, Phase);
    WriteSaveU16(writer, PlannerWord);
    WriteSaveU16(writer, 0);
    WriteSaveU8(writer, WoodScanRunning ? 1 : 0);
    WriteSaveU32(writer, WoodScanCounter);
    WriteSaveU8(writer, Placing ? 1 : 0);
    WriteSaveU32(writer, Checksum);
    WriteSaveU32(writer, NextAttackTime);

    // 12. The pending placement search.
    WriteSaveU32(writer, PendingSearch && writer.IsRegistering()
                             ? writer.AddSaveChunk(static_cast<const CTimedObject*>(PendingSearch),
                                                   kSaveTypeAreaSearch)
                             : 0);

    // 13. The harbour sites, one per land region.
    const CLandAnalysis* land = GetLandAnalysis();
    const int regions = land ? land->GetRegionCount() : 0;
    for (int r = 0; r < regions; ++r)
        WriteSaveU32(writer,
                     static_cast<std::size_t>(r) < HarbourSites.size() ? HarbourSites[r] : kAiNoPoint);

    // 14. The army.
    WriteSaveU32(writer, static_cast<std::uint32_t>(Army.size()));
    for (const TAiArmyEntry& e : Army) {
        WriteSaveU32(writer, ObjectId(writer, e.unit, e.handle));
        WriteSaveU32(writer, e.score);
    }

    // 15. The area records, head to tail.
    for (std::uint16_t id : AreaChain) {
        static const TAiAreaRecord kNone;
        const TAiAreaRecord* record = self.AreaRecord(id);
        if (!record)
            record = &kNone;
        WriteSaveU16(writer, id);
        for (const TAiStrength* s : {&record->FriendlyPresent, &record->HostilePresent,
                                     &record->FriendlyIncoming, &record->HostileIncoming})
            SaveStrength(writer, *s);
        WriteSaveU16(writer, record->Wants);
        for (std::uint32_t v :
             {static_cast<std::uint32_t>(record->Priority), static_cast<std::uint32_t>(record->HomeDistance),
              record->NeedForce, record->MaxForce, record->Assigned, record->RatedStamp,
              static_cast<std::uint32_t>(record->Rated ? 1 : 0)})
            WriteSaveU32(writer, v);
    }
    WriteSaveU16(writer, 0);

    // The planners' state.
    for (std::uint32_t v : {Placements.requests, Placements.searches, Placements.pending, Placements.cells,
                            Placements.placed, Placements.failed, Placements.farBuilds})
        WriteSaveU32(writer, v);
    for (const TAiList* list : SavedLists(self))
        SaveList(writer, *list);
    WriteSaveU32(writer, static_cast<std::uint32_t>(Regions.size()));
    for (const TAiRegionEntry& e : Regions) {
        WriteSaveU32(writer, e.word);
        WriteSaveU16(writer, e.mark1);
        WriteSaveU16(writer, e.mark2);
    }
    WriteSaveU32(writer, static_cast<std::uint32_t>(ShipsByRegion.size()));
    for (std::size_t r = 0; r < ShipsByRegion.size(); ++r) {
        SaveList(writer, ShipsByRegion[r]);
        SaveList(writer, HarboursByRegion[r]);
        WriteSaveU16(writer, WantedShips[r]);
        WriteSaveU16(writer, WantedHarbours[r]);
    }
    for (const TAiArmyEntry& e : Army)
        WriteSaveU16(writer, e.handle);
    for (std::uint32_t v : {GroupSerial, ForcesSent, StrengthSent, AreaBuildingsOrdered, TowerUpgrades,
                            ReachSearches, RulePasses, RuleVisits})
        WriteSaveU32(writer, v);
    for (std::uint32_t v : PhaseRuns)
        WriteSaveU32(writer, v);
    const bool request = PendingSearch && PendingRequest;
    WriteSaveU8(writer, request ? 1 : 0);
    if (request)
        SavePlacementRequest(writer);
    std::uint32_t sites = 0;
    for (const TAiFarSite& f : FarSites)
        sites += GetObjectByHandle(f.handle) == f.site ? 1 : 0;
    WriteSaveU32(writer, sites);
    for (const TAiFarSite& f : FarSites) {
        if (GetObjectByHandle(f.handle) != f.site)
            continue;
        WriteSaveU32(writer, ObjectId(writer, f.site, f.handle));
        WriteSaveU16(writer, f.handle);
        WriteSaveU16(writer, f.builder);
        for (std::int32_t v : f.cost)
            WriteSaveU32(writer, static_cast<std::uint32_t>(v));
    }
    return 0;
}

std::uint32_t PlayerAi::Load(CSaveReader& reader) {
    if (const std::uint32_t result = CTimedObject::Load(reader))
        return result;

    // 2. The rule set, read from its own bytes so that its checks see the
    // end of its form.
    const std::uint32_t ruleBytes = ReadSaveU32(reader);
    if (reader.Failed() || ruleBytes > kMostRuleSetBytes)
        return 1;
    {
        std::vector<BYTE> bytes;
        // Taken in slices: a length beyond the chunk ends with the chunk.
        for (std::uint32_t at = 0; at < ruleBytes;) {
            const std::uint32_t slice = std::min<std::uint32_t>(ruleBytes - at, 65536);
            bytes.resize(at + slice);
            if (!reader.ReadSaveField(bytes.data() + at, slice))
                return 1;
            at += slice;
        }
        TAiLoadCursor cursor{bytes.data(), bytes.data() + bytes.size()};
        if (bytes.empty() || RuleSet.Load(&cursor) != nullptr || cursor.pos != cursor.end)
            return 1;
    }

    // 3 to 5.
    Player = ReadSaveU8(reader);
    Civilisation = ReadSaveU8(reader);
    Level = ReadSaveU16(reader);
    LastPopLimit = ReadSaveU16(reader);
    const std::uint32_t home = ReadSaveU32(reader);
    HomeX = PointX(home);
    HomeY = PointY(home);
    HomeKnown = ReadSaveU32(reader);
    HomeTentative = ReadSaveU32(reader);
    HomeRegion = ReadSaveU8(reader);
    if (reader.Failed() || Player >= kAiSlots || Level > (kAiLevelEconomy | kAiLevelWar) || HomeKnown > 1 ||
        HomeTentative > 1)
        return 1;

    // 6 and 7.
    for (std::int32_t& v : Stock)
        v = static_cast<std::int32_t>(ReadSaveU32(reader));
    for (std::int32_t& v : Reserved)
        v = static_cast<std::int32_t>(ReadSaveU32(reader));
    const std::uint32_t startReserve = ReadSaveU32(reader);
    for (auto& row : Demand)
        for (std::int32_t& v : row)
            v = static_cast<std::int32_t>(ReadSaveU32(reader));
    for (std::uint16_t& v : WantedDiggers)
        v = ReadSaveU16(reader);
    reader.ReadSaveField(ResourceOrder, 4);
    reader.ReadSaveField(ResourceUnavailable, 4);
    std::uint8_t flags[4] = {};
    reader.ReadSaveField(flags, 4);
    if (reader.Failed() || startReserve > 1)
        return 1;
    StartReserve = static_cast<std::uint8_t>(startReserve);
    for (std::uint8_t r : ResourceOrder)
        if (r > 3)
            return 1;
    FieldWanted = flags[0];
    NoWoodLeft = flags[1];
    HarbourRegionHint = flags[2];

    // 8 to 11.
    WoodPoint = ReadSaveU32(reader);
    WoodScanPoint = ReadSaveU32(reader);
    WoodScanRadius = static_cast<std::int32_t>(ReadSaveU32(reader));
    WoodScanRestart = static_cast<std::int32_t>(ReadSaveU32(reader));
    Phase = ReadSaveU8(reader);
    PlannerWord = ReadSaveU16(reader);
    ReadSaveU16(reader);
    WoodScanRunning = ReadSaveU8(reader);
    WoodScanCounter = ReadSaveU32(reader);
    Placing = ReadSaveU8(reader);
    Checksum = ReadSaveU32(reader);
    NextAttackTime = ReadSaveU32(reader);
    if (reader.Failed() || Phase >= kAiPhases || WoodScanRunning > 1 || Placing > 1)
        return 1;

    // 12. The pending placement search; its request follows with the
    // planners' state.
    const std::uint32_t searchId = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    CancelPendingSearch();
    if (searchId != 0 && reader.IsRemapping()) {
        if (reader.GetSavedType(searchId) != kSaveTypeAreaSearch)
            return 1;
        void* restored = reader.GetSavedObject(searchId);
        if (!restored)
            return 1;
        PendingSearch = static_cast<CAreaSearch*>(static_cast<CTimedObject*>(restored));
        // Stopped without callbacks until its request is read.
        PendingSearch->SetCallbacks(nullptr, nullptr, nullptr);
    }

    // 13. The harbour sites.
    const CLandAnalysis* land = GetLandAnalysis();
    const int regions = land ? land->GetRegionCount() : 0;
    std::vector<std::uint32_t> sites;
    for (int r = 0; r < regions; ++r)
        sites.push_back(ReadSaveU32(reader));
    if (reader.Failed())
        return 1;

    // 14. The army (its handles follow with the planners' state).
    Army.clear();
    const std::uint32_t soldiers = ReadSaveU32(reader);
    if (reader.Failed() || soldiers > kAiMaxArmy)
        return 1;
    for (std::uint32_t i = 0; i < soldiers; ++i) {
        TAiArmyEntry e;
        const std::uint32_t id = ReadSaveU32(reader);
        const std::uint32_t score = ReadSaveU32(reader);
        if (reader.Failed() || score > 0xFFFF || !RestoreObject(reader, id, e.unit))
            return 1;
        e.score = static_cast<std::uint16_t>(score);
        Army.push_back(e);
    }

    // 15. The area records.
    AreaChain.clear();
    AreaRecords.clear();
    for (;;) {
        const std::uint16_t id = ReadSaveU16(reader);
        if (reader.Failed())
            return 1;
        if (id == 0)
            break;
        if (id > kMostArea || AreaChain.size() >= kMostArea ||
            std::find(AreaChain.begin(), AreaChain.end(), id) != AreaChain.end())
            return 1;
        TAiAreaRecord* record = AreaRecord(id);
        *record = TAiAreaRecord();
        record->id = id;
        for (TAiStrength* s : {&record->FriendlyPresent, &record->HostilePresent, &record->FriendlyIncoming,
                               &record->HostileIncoming})
            if (!s->Load(reader))
                return 1;
        record->Wants = ReadSaveU16(reader);
        record->Priority = static_cast<std::int32_t>(ReadSaveU32(reader));
        record->HomeDistance = static_cast<std::int32_t>(ReadSaveU32(reader));
        record->NeedForce = ReadSaveU32(reader);
        record->MaxForce = ReadSaveU32(reader);
        record->Assigned = ReadSaveU32(reader);
        record->RatedStamp = ReadSaveU32(reader);
        const std::uint32_t rated = ReadSaveU32(reader);
        if (reader.Failed() || rated > 1)
            return 1;
        record->Rated = rated != 0;
        AreaChain.push_back(id);
    }

    // The planners' state.
    for (std::uint32_t* v :
         {&Placements.requests, &Placements.searches, &Placements.pending, &Placements.cells,
          &Placements.placed, &Placements.failed, &Placements.farBuilds})
        *v = ReadSaveU32(reader);
    for (TAiList* list : SavedLists(*this))
        if (!LoadList(reader, *list))
            return 1;
    const std::uint32_t regionEntries = ReadSaveU32(reader);
    if (reader.Failed() || regionEntries > kMostRegions)
        return 1;
    Regions.assign(regionEntries, TAiRegionEntry());
    for (TAiRegionEntry& e : Regions) {
        e.word = ReadSaveU32(reader);
        e.mark1 = ReadSaveU16(reader);
        e.mark2 = ReadSaveU16(reader);
    }
    const std::uint32_t waters = ReadSaveU32(reader);
    if (reader.Failed() || (waters != 0 && waters != kRegionRecords))
        return 1;
    ShipsByRegion.clear();
    HarboursByRegion.clear();
    WantedShips.clear();
    WantedHarbours.clear();
    HarbourSites.clear();
    if (waters != 0) {
        SizeRegionTables();
        for (std::uint32_t r = 0; r < waters; ++r) {
            if (!LoadList(reader, ShipsByRegion[r]) || !LoadList(reader, HarboursByRegion[r]))
                return 1;
            WantedShips[r] = ReadSaveU16(reader);
            WantedHarbours[r] = ReadSaveU16(reader);
        }
        for (std::size_t r = 0; r < sites.size() && r < HarbourSites.size(); ++r)
            HarbourSites[r] = sites[r];
    }
    for (TAiArmyEntry& e : Army) {
        e.handle = ReadSaveU16(reader);
        // A unit that is restored is known by its own handle.
        if (e.unit && e.unit->GetHandle() != e.handle)
            return 1;
    }
    for (std::uint32_t* v : {&GroupSerial, &ForcesSent, &StrengthSent, &AreaBuildingsOrdered, &TowerUpgrades,
                             &ReachSearches, &RulePasses, &RuleVisits})
        *v = ReadSaveU32(reader);
    for (std::uint32_t& v : PhaseRuns)
        v = ReadSaveU32(reader);
    const std::uint8_t request = ReadSaveU8(reader);
    if (reader.Failed() || request > 1)
        return 1;
    if (request) {
        if (!LoadPlacementRequest(reader, PendingSearch))
            return 1;
    }
    // The far-build sites: each restored object must be a site off the map
    // under its own handle.
    FarSites.clear();
    const std::uint32_t farSites = ReadSaveU32(reader);
    if (reader.Failed() || farSites > kMostListEntries)
        return 1;
    for (std::uint32_t i = 0; i < farSites; ++i) {
        TAiFarSite f;
        const std::uint32_t id = ReadSaveU32(reader);
        f.handle = ReadSaveU16(reader);
        f.builder = ReadSaveU16(reader);
        for (std::int32_t& v : f.cost)
            v = static_cast<std::int32_t>(ReadSaveU32(reader));
        if (reader.Failed() || id == 0 || f.handle == 0 || !RestoreObject(reader, id, f.site))
            return 1;
        if (!f.site)
            continue;
        if (f.site->GetHandle() != f.handle || GetObjectByHandle(f.handle) != f.site ||
            (f.site->GetFlags() & (kAiObjBuilding | kAiObjFarBuild)) != (kAiObjBuilding | kAiObjFarBuild) ||
            std::any_of(FarSites.begin(), FarSites.end(),
                        [&](const TAiFarSite& o) { return o.site == f.site; }))
            return 1;
        FarSites.push_back(f);
    }
    // A search restored without its request, or the other way round, is a
    // corrupt save: nothing could finish it.
    if ((PendingSearch != nullptr) != (PendingRequest != nullptr)) {
        if (PendingSearch && !PendingRequest) {
            delete PendingSearch;
            PendingSearch = nullptr;
        }
        return reader.IsRemapping() ? 1 : 0;
    }
    return reader.Failed() ? 1 : 0;
}

// ---- The module chunk ----

int SaveAi(CSaveWriter& writer) {
    WriteSaveU32(writer, kAiChunkTag);
    AiManager* manager = TheAiManager();
    WriteSaveU32(writer,
                 manager && writer.IsRegistering() ? writer.AddSaveChunk(manager, kSaveTypeAiManager) : 0);
    return kSaveOk;
}

int LoadAi(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kAiChunkTag)
        return kLoadWrongTag;
    const std::uint32_t id = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    // The manager that runs goes; the saved one (if any) takes its place.
    delete TheAiManager();
    if (id == 0) {
        ClearAiReachCache();
        return kLoadOk;
    }
    // An id that restores to nothing is refused: a game whose computer
    // players are lost would run on with their kingdoms standing idle.
    if (reader.GetSavedType(id) != kSaveTypeAiManager)
        return kLoadFailed;
    auto* manager = static_cast<AiManager*>(reader.GetSavedObject(id));
    if (!manager || TheAiManager() != manager)
        return kLoadFailed;
    return kLoadOk;
}

void TakeDownAi() {
    delete TheAiManager();
    ClearAiReachCache();
}

// ---- Save types ----

namespace {

const TSaveTypeOps kPlayerAiOps = MakeTimedSaveTypeOps<PlayerAi>();

const TSaveTypeOps kAiManagerOps = {
    false,
    true,
    []() -> void* {
        // The manager registers itself as the running one; the load deletes
        // the one that ran before.
        delete TheAiManager();
        return new (std::nothrow) AiManager();
    },
    [](void* object, CSaveReader& reader) { return static_cast<AiManager*>(object)->Load(reader); },
    [](const void* object, CSaveWriter& writer) {
        const_cast<AiManager*>(static_cast<const AiManager*>(object))->Save(writer);
        return true;
    },
    [](void* object) { delete static_cast<AiManager*>(object); },
    nullptr,
};

} // namespace

const TSaveTypeOps& GetPlayerAiSaveOps() {
    return kPlayerAiOps;
}

const TSaveTypeOps& GetAiManagerSaveOps() {
    return kAiManagerOps;
}

bool RegisterAiSaveTypes() {
    return RegisterSaveType(kSaveTypePlayerAi, &kPlayerAiOps) &&
           RegisterSaveType(kSaveTypeAiManager, &kAiManagerOps);
}

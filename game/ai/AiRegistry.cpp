// The object registry of a computer player (its objects filed by role), the
// category of any object for the unit-level AI, and the reachability of
// regions and rectangles on the land analysis.
#include "game/ai/AiClasses.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/AiStatistics.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/Deposits.h"
#include "game/buildings/Fields.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/Timer.h"

#include <algorithm>

namespace {

// Program kinds that file a peon.
constexpr std::uint16_t kKindChop = 2;
// Kinds that ClassifyPeon has no case for, such as this one, kKindCapture and kKindRepair, leave
// the peon in FreePeons; GetAiCategory is what tells them apart.
constexpr std::uint16_t kKindAttack = 3;
constexpr std::uint16_t kKindDig = 7;
constexpr std::uint16_t kKindMine = 8;
constexpr std::uint16_t kKindCapture = 9;
constexpr std::uint16_t kKindBuild = 13;
constexpr std::uint16_t kKindRepair = 24;
constexpr std::uint16_t kKindFarBuild = 25;
constexpr std::uint16_t kKindTendCows = 32;
// kFood and kWood are places in the Diggers array. Places 0 and 1 are filled by miners, according
// to the deposit they work on.
constexpr std::uint8_t kFood = 2;
constexpr std::uint8_t kWood = 3;

// The handle is looked up again and must still lead to the stored pointer. An entry whose object
// is gone, or whose handle now leads elsewhere, fails, so test this before following e.object.
bool Alive(const TAiListEntry& e) {
    return e.object && GetObjectByHandle(e.handle) == e.object;
}

// The object a program works on: the target of its current command.
CWVisualObject* ProgramTarget(const TProgram* program) {
    if (!program || program->Count() == 0)
        return nullptr;
    // A position past the last command falls back to the first one: with 3 commands and a current
    // position of 3, command 0 is read. The empty program was turned away above, so command 0
    // exists.
    const std::uint16_t at = program->Current() < program->Count() ? program->Current() : 0;
    const TObjectHandle handle = program->Cmd(at)->Handle();
    return handle ? GetObjectByHandle(handle) : nullptr;
}

// True for a building site on which no work has been done yet. Anything that AsBuilding does not
// take as a building answers false.
bool HasNoProgress(const CWVisualObject* object) {
    const CWBuilding* building = AsBuilding(object);
    return building && !building->IsBuilt() && building->buildDone == 0;
}

} // namespace

// ---- Lists ----

bool PlayerAi::IsOwnField(const CWVisualObject* object) const {
    // Ownership is read from the field's own owner member instead of the kingdom, and a field
    // already flagged dead no longer counts.
    const auto* field = dynamic_cast<const CWField*>(object);
    return field && object->GetClassId() == kAiKindField && field->owner == Player &&
           !(object->GetFlags() & kAiObjDead);
}

// Null and objects already listed are ignored, so filing the same object twice does no harm.
void PlayerAi::AddToList(TAiList& list, CWVisualObject* object) {
    if (!object || FindInList(list, object))
        return;
    list.push_back({object, object->GetHandle(), 0});
}

// Pointer and handle must both match. An old entry whose address has since been taken by a new
// object with another handle is therefore not mistaken for it.
TAiListEntry* PlayerAi::FindInList(TAiList& list, const CWVisualObject* object) {
    for (TAiListEntry& e : list)
        if (e.object == object && e.handle == object->GetHandle())
            return &e;
    return nullptr;
}

// Compares the pointer alone, unlike FindInList, so an old entry with an outdated handle at the
// same address goes too. An object that is not listed changes nothing.
void PlayerAi::RemoveFromList(TAiList& list, const CWVisualObject* object) {
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const TAiListEntry& e) { return e.object == object; }),
        list.end());
}

bool PlayerAi::IsPeonIn(const TAiList& list, const CWVisualObject* peon) const {
    return std::any_of(list.begin(), list.end(), [&](const TAiListEntry& e) { return e.object == peon; });
}

// ---- Filing ----

void PlayerAi::AddObject(CWVisualObject* object) {
    // An object with the far-build flag is skipped before anything is folded or marked.
    if (!object || (object->GetFlags() & kAiObjFarBuild))
        return;
    // Folded ahead of the sorting, so an object that ends up in no list still counts in the
    // checksum.
    Fold(object->GetHandle());
    if (IsOwnField(object)) {
        // A field belongs to no kingdom; its owner is the one who laid it.
        if (!FindInList(Fields, object)) {
            AddToList(Fields, object);
            MarkClassWatchers(object->GetClassId());
        }
        return;
    }
    if (object->kingdom == Player) {
        MarkClassWatchers(object->GetClassId());
        // A unit counts for the conditions on all units ("units N") too.
        if (object->GetFlags() & kAiObjUnit)
            MarkClassWatchers(0);
    }
    const bool building = (object->GetFlags() & kAiObjBuilding) != 0;
    // Calling this again once a building is finished takes it off BuildingSites, while an
    // unfinished one of the own kingdom goes on. The building then continues to the switch and is
    // also filed by its kind.
    if (building) {
        const CWBuilding* b = AsBuilding(object);
        if (b && b->IsBuilt())
            RemoveFromList(BuildingSites, object);
        else if (b && object->kingdom == Player)
            AddToList(BuildingSites, object);
    }
    switch (object->GetClassId()) {
    case kAiKindPeon:
        // A peon stands in Peons for as long as it is registered and, beside that, in one work
        // list chosen by ClassifyPeon. The return keeps it out of Army.
        AddToList(Peons, object);
        ClassifyPeon(object);
        return;
    case kAiKindMage:
        AddToList(Mages, object);
        return;
    case kAiKindCastle:
        AddToList(Castles, object);
        return;
    case kAiKindLumber:
        AddToList(Lumbers, object);
        return;
    case kAiKindFarm:
        AddToList(Farms, object);
        return;
    case kAiKindStorage:
        AddToList(Storages, object);
        return;
    case kAiKindOutpost:
        AddToList(Outposts, object);
        return;
    case kAiKindWorkshop:
        AddToList(Workshops, object);
        return;
    case kAiKindDummy:
        AddToList(Dummies, object);
        return;
    case kAiKindFishingBoat:
        AddToList(FishingBoats, object);
        return;
    case kAiKindHarbor:
        AddHarbour(object);
        return;
    // Ships leave the switch with break instead of return, because a ship with the military flag
    // must also reach the Army test below.
    case kAiKindGalleon:
    case kAiKindHulk:
    case kAiKindXebec:
        AddShip(object);
        break;
    default:
        break;
    }
    // Past this point only units can join Army. Of the objects that are not units, towers still
    // get a list and the rest stay unfiled.
    if (!(object->GetFlags() & kAiObjUnit)) {
        if (IsTowerKind(object->GetClassId()))
            AddToList(Towers, object);
        return;
    }
    if (object->GetFlags() & kAiObjMilitary) {
        const bool known = std::any_of(Army.begin(), Army.end(), [&](const TAiArmyEntry& e) {
            return e.unit == object && e.handle == object->GetHandle();
        });
        // Once Army holds kAiMaxArmy entries, further units are left out without any notice. They
        // are not queued for later, so another AddObject call is needed to get them in.
        if (!known && Army.size() < static_cast<std::size_t>(kAiMaxArmy))
            Army.push_back({object, object->GetHandle(), 0});
    }
}

void PlayerAi::RemoveObject(CWVisualObject* object) {
    if (!object)
        return;
    Fold(object->GetHandle());
    // Membership in Fields is asked here because a field's kingdom does not tell whose it is, and
    // IsOwnField would refuse one already flagged dead. The question has to come before the field
    // is taken off the list below.
    if (object->kingdom == Player || FindInList(Fields, object))
        MarkClassWatchers(object->GetClassId());
    if (object->kingdom == Player && (object->GetFlags() & kAiObjUnit))
        MarkClassWatchers(0);
    RemoveFromList(Fields, object);
    if (object->GetFlags() & kAiObjBuilding)
        RemoveFromList(BuildingSites, object);
    switch (object->GetClassId()) {
    case kAiKindPeon:
        // Clears the work list entry, which is separate from Peons, and may settle what becomes of
        // the site the peon was building.
        TakePeonOutOfWork(object);
        RemoveFromList(Peons, object);
        return;
    case kAiKindMage:
        RemoveFromList(Mages, object);
        return;
    case kAiKindCastle:
        RemoveFromList(Castles, object);
        return;
    case kAiKindLumber:
        RemoveFromList(Lumbers, object);
        return;
    case kAiKindFarm:
        RemoveFromList(Farms, object);
        return;
    case kAiKindStorage:
        RemoveFromList(Storages, object);
        return;
    case kAiKindOutpost:
        RemoveFromList(Outposts, object);
        return;
    case kAiKindWorkshop:
        RemoveFromList(Workshops, object);
        return;
    case kAiKindDummy:
        RemoveFromList(Dummies, object);
        return;
    case kAiKindFishingBoat:
        RemoveFromList(FishingBoats, object);
        return;
    case kAiKindHarbor:
        RemoveHarbour(object);
        return;
    case kAiKindGalleon:
    case kAiKindHulk:
    case kAiKindXebec:
        RemoveShip(object);
        break;
    default:
        break;
    }
    // Reached by ships and by the kinds without a case of their own. Their class is not tested
    // again, since removing an object that is not listed does nothing.
    RemoveFromList(Towers, object);
    // The later entries move up one place.
    Army.erase(
        std::remove_if(Army.begin(), Army.end(), [&](const TAiArmyEntry& e) { return e.unit == object; }),
        Army.end());
}

// Picks the work list from the kind of the peon's current program. No program counts as kind 0,
// which has no case, so an idle peon goes to FreePeons.
void PlayerAi::ClassifyPeon(CWVisualObject* peon) {
    const TProgram* program = GetCurrentProgram(peon, true);
    const std::uint16_t kind = program ? program->Kind() : 0;
    TAiList* list = &FreePeons;
    switch (kind) {
    case kKindChop:
        list = &Diggers[kWood];
        break;
    case kKindDig:
        list = &Diggers[kFood];
        break;
    case kKindMine: {
        // A deposit with resource 1 gives Diggers[1]. Any other resource, a missing target or a
        // target that is not a CWRes gives Diggers[0], as the cast of a null pointer is null.
        const auto* deposit = dynamic_cast<const CWRes*>(ProgramTarget(program));
        list = &Diggers[deposit && deposit->resource == 1 ? 1 : 0];
        break;
    }
    case kKindTendCows:
        list = &CowTenders;
        break;
    case kKindBuild:
    case kKindFarBuild:
        list = &Builders;
        break;
    default:
        break;
    }
    // A peon that stays in its list (a builder going on with the same site
    // after walking there) keeps its place: leaving a list has side effects.
    if (IsPeonIn(*list, peon))
        return;
    // Leaving comes before joining. If a free peon were added to Builders first, TakePeonOutOfWork
    // would find it in both lists, settle on Builders as the later one, and remove the new entry
    // instead of the old.
    TakePeonOutOfWork(peon);
    AddToList(*list, peon);
}

// Finds the one work list the peon stands in and removes it there. For a builder it first decides
// what happens to the building it leaves behind.
void PlayerAi::TakePeonOutOfWork(CWVisualObject* peon) {
    TAiList* lists[] = {&FreePeons,  &Builders,   &CowTenders, &Diggers[0],
                        &Diggers[1], &Diggers[2], &Diggers[3]};
    TAiList* in = nullptr;
    for (TAiList* list : lists)
        if (IsPeonIn(*list, peon))
            in = list;
    // A peon in no work list ends here, before the fold, so such a call leaves the checksum as it
    // was.
    if (!in)
        return;
    Fold(peon->GetHandle());
    if (in == &Builders) {
        CWVisualObject* target = ProgramTarget(GetCurrentProgram(peon, true));
        // Another builder on the same target keeps the site going. Alive is tested before e.object
        // is used, so an outdated entry is skipped without following its pointer.
        const bool shared =
            target && std::any_of(Builders.begin(), Builders.end(), [&](const TAiListEntry& e) {
                return e.object != peon && Alive(e) &&
                       ProgramTarget(GetCurrentProgram(e.object, true)) == target;
            });
        if (target && !shared && target->kingdom == peon->kingdom && !(target->GetFlags() & kAiObjDead)) {
            // A site nobody has started on is told to die. One with some progress is kept in
            // BuildingSites, where it stays on record as unfinished work. A finished building
            // needs neither.
            if (HasNoProgress(target))
                target->PostProgram(MakeDieProgram(0), kProgramPriorityDie);
            else if (const CWBuilding* b = AsBuilding(target); b && !b->IsBuilt())
                AddToList(BuildingSites, target);
        }
    }
    RemoveFromList(*in, peon);
}

// ---- Category ----

int GetAiCategory(CWVisualObject* object) {
    // Answers 0 for null and for objects that are neither unit nor building. The tests that follow
    // run from special to general, and the first match wins, so their order is part of the result.
    if (!object || !(object->GetFlags() & (kAiObjUnit | kAiObjBuilding)))
        return 0;
    const std::uint16_t kind = object->GetClassId();
    if (kind == kAiKindDummy)
        return 9;
    if (kind == kAiKindMage)
        return 10;
    // Tested ahead of the building flags, so a workshop without any progress is still 11 and not
    // 8.
    if (kind == kAiKindBarrack || kind == kAiKindChurch || kind == kAiKindWorkshop)
        return 11;
    if (kind == kAiKindCathedral || kind == kAiKindAcademy || kind == kAiKindMagetower ||
        kind == kAiKindTcguild || kind == kAiKindShaolinn || kind == kAiKindMosque)
        return 12;
    const std::uint32_t flags = object->GetFlags();
    if (flags & kAiObjBuilding) {
        // Comes before the military test: a military building that nobody has started on is 8, and
        // it becomes 4 once work has been done on it.
        if (HasNoProgress(object))
            return 8;
        if (flags & kAiObjMilitary)
            return 4;
        if (flags & kAiObjNotCivil)
            return object->holderHandle != 0 ? 13 : 1;
        return 2;
    }
    if (flags & kAiObjMilitary)
        return 5;
    // A peon has no fixed category; it follows the current program, so the answer can change from
    // one call to the next.
    if (kind == kAiKindPeon) {
        const TProgram* program = GetCurrentProgram(object, true);
        const std::uint16_t pk = program ? program->Kind() : 0;
        if (pk == kKindAttack)
            return 5;
        if (pk == kKindCapture)
            return 7;
        if (pk == kKindBuild || pk == kKindFarBuild) {
            CWVisualObject* site = ProgramTarget(program);
            // Only a living tower site gives 6. A peon building anything else falls through to 3,
            // like other plain units.
            if (site && IsTowerKind(site->GetClassId()) && !(site->GetFlags() & kAiObjDead))
                return 6;
        }
        if (pk == kKindRepair) {
            CWVisualObject* repaired = ProgramTarget(program);
            // A repairing peon takes over the category of what it repairs: at work on a finished
            // building with neither the military nor the not-civil flag it counts as 2. The test
            // against object keeps a peon that targets itself from recursing.
            if (repaired && repaired != object && !(repaired->GetFlags() & kAiObjDead))
                return GetAiCategory(repaired);
        }
    }
    return 3;
}

// ---- Reachability ----

namespace {

// The land answers of the computer players: region pairs and a region
// against a rectangle. Ship answers are never kept. Emptied with the game,
// and so the same after a load on every machine.
struct TReachCache {
    // The key is directed: regions 3 and 5 give 3 * 256 + 5 = 773, while 5 and 3 give 1283, and
    // the two answers are held apart.
    std::vector<std::pair<std::uint16_t, bool>> pairs; // (a << 8 | b, reachable)
    struct TRectAnswer {
        std::uint8_t region;
        TAiRect rect;
        bool reachable;
    };
    std::vector<TRectAnswer> rects;
    // The land analysis that the answers were worked out on. Cache compares it on every access.
    const CLandAnalysis* land = nullptr;
};

// The answers hold for one land analysis only, so a different pointer throws them all away. Reach
// the cache through this function and not through a kept reference, or old answers could outlive
// their land.
TReachCache& Cache() {
    static TReachCache cache;
    const CLandAnalysis* land = GetLandAnalysis();
    if (cache.land != land) {
        cache = TReachCache();
        cache.land = land;
    }
    return cache;
}

// Search marks, one byte per region, shared by all levels of the SearchRegions recursion.
// CanReachRegion sizes and zeroes them before each search.
std::vector<std::uint8_t>& Visited() {
    static std::vector<std::uint8_t> visited;
    return visited;
}

} // namespace

void ClearAiReachCache() {
    TReachCache& cache = Cache();
    cache.pairs.clear();
    cache.rects.clear();
}

// Saved with the AI manager: the answers decide the checksum words that a
// later question folds, so a loaded game must know what the saved one knew.
// Layout: u32 pair count, per pair u16 key and u8 answer; u32 rectangle
// count, per answer u8 region, four i16 corners and u8 answer.
void SaveAiReachCache(CSaveWriter& writer) {
    const TReachCache& cache = Cache();
    WriteSaveU32(writer, static_cast<std::uint32_t>(cache.pairs.size()));
    for (const auto& [key, reachable] : cache.pairs) {
        WriteSaveU16(writer, key);
        WriteSaveU8(writer, reachable ? 1 : 0);
    }
    WriteSaveU32(writer, static_cast<std::uint32_t>(cache.rects.size()));
    for (const auto& answer : cache.rects) {
        WriteSaveU8(writer, answer.region);
        // Corners may be negative. They are stored as their 16-bit pattern, so -1 is written as
        // 65535 and the cast in the loader turns it back into -1.
        for (std::int16_t v : {answer.rect.x1, answer.rect.y1, answer.rect.x2, answer.rect.y2})
            WriteSaveU16(writer, static_cast<std::uint16_t>(v));
        WriteSaveU8(writer, answer.reachable ? 1 : 0);
    }
}

bool LoadAiReachCache(CSaveReader& reader) {
    TReachCache& cache = Cache();
    cache.pairs.clear();
    cache.rects.clear();
    // Entries are taken one by one as the data holds them: a count larger
    // than the chunk ends with the chunk, never with a large allocation.
    const std::uint32_t pairs = ReadSaveU32(reader);
    for (std::uint32_t i = 0; i < pairs && !reader.Failed(); ++i) {
        const std::uint16_t key = ReadSaveU16(reader);
        const std::uint8_t reachable = ReadSaveU8(reader);
        // Stopping early leaves fewer pairs than were counted, and the size comparison at the end
        // turns that into a refusal.
        if (reader.Failed() || reachable > 1)
            break;
        cache.pairs.emplace_back(key, reachable != 0);
    }
    const std::uint32_t rects = reader.Failed() ? 0 : ReadSaveU32(reader);
    for (std::uint32_t i = 0; i < rects && !reader.Failed(); ++i) {
        TReachCache::TRectAnswer answer{};
        answer.region = ReadSaveU8(reader);
        answer.rect.x1 = static_cast<std::int16_t>(ReadSaveU16(reader));
        answer.rect.y1 = static_cast<std::int16_t>(ReadSaveU16(reader));
        answer.rect.x2 = static_cast<std::int16_t>(ReadSaveU16(reader));
        answer.rect.y2 = static_cast<std::int16_t>(ReadSaveU16(reader));
        const std::uint8_t reachable = ReadSaveU8(reader);
        // A bad rectangle empties both lists, so answers read before it are not used either.
        if (reader.Failed() || reachable > 1) {
            cache.pairs.clear();
            cache.rects.clear();
            return false;
        }
        answer.reachable = reachable != 0;
        cache.rects.push_back(answer);
    }
    // Also catches a failed read of either count, where the loops may not have run at all.
    if (reader.Failed() || cache.pairs.size() != pairs) {
        cache.pairs.clear();
        cache.rects.clear();
        return false;
    }
    return true;
}

// Answers 0 for no way, 1 for a way over land and 2 for a way that needs a ship. Callers must tell
// 1 from 2, as both count as true.
int PlayerAi::CanReachRegion(std::uint8_t a, std::uint8_t b) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land || a == kRegionNone || b == kRegionNone || a == kRegionGivenUp || b == kRegionGivenUp)
        return 0;
    // Stands before the land test, so a region that is not land still reaches itself.
    if (a == b)
        return 1;
    if (land->GetRegionRecord(a).kind != kRegionLand || land->GetRegionRecord(b).kind != kRegionLand)
        return 0;
    // Only questions that get past the plain cases above are folded. For regions 3 and 5 the word
    // is 3 * 65536 + 5 = 196613.
    Fold((static_cast<std::uint32_t>(a) << 16) + b);
    TReachCache& cache = Cache();
    const std::uint16_t key = static_cast<std::uint16_t>(a << 8 | b);
    // Only a stored yes ends the question. A stored no is searched again and can turn into a yes
    // or a ship answer.
    for (const auto& [k, reachable] : cache.pairs)
        if (k == key && reachable) {
            // A cached yes alters the checksum differently from a search, which folds its result.
            // What the cache holds therefore shows in the checksum.
            Checksum ^= 2;
            return 1;
        }
    // SearchRegions relies on these marks being clear and does not reset them itself. Marks left
    // from an earlier search would hide regions from this one.
    Visited().assign(kRegionRecords, 0);
    std::uint64_t start = 0;
    ReadTimer(&start);
    const int r = SearchRegions(a, b);
    Fold(static_cast<std::uint32_t>(r));
    // The measured time goes to the statistics alone. It differs between machines and must stay
    // out of the checksum.
    AiStatistics().path.Add(ElapsedMicroseconds(start));
    ++ReachSearches;
    // A ship answer leaves the cache alone, so a no stored earlier for the same key stays.
    // Otherwise the existing entry is overwritten, which keeps one entry per key.
    if (r != 2) {
        bool stored = false;
        for (auto& entry : cache.pairs)
            if (entry.first == key) {
                entry.second = r == 1;
                stored = true;
            }
        if (!stored)
            cache.pairs.emplace_back(key, r == 1);
    }
    return r;
}

// Depth-first search. It first follows regions that touch or are joined by a bridge, and only when
// these lead nowhere tries a crossing by ship. Call it with clean marks of full size, as
// CanReachRegion does.
int PlayerAi::SearchRegions(std::uint8_t from, std::uint8_t to) {
    const CLandAnalysis* land = GetLandAnalysis();
    std::vector<std::uint8_t>& visited = Visited();
    if (!land || visited.size() < kRegionRecords)
        return 0;
    visited[from] = 1;
    const int count = land->GetRegionCount();
    for (int w = 1; w < count; ++w) {
        const auto r = static_cast<std::uint8_t>(w);
        if (r == from || !(land->GetPair(from, r) & (kPairTouch | kPairBridge)))
            continue;
        if (r == to)
            return 1;
        // Any answer other than 0 is passed straight up, so a crossing found further along the
        // land way comes back as 2.
        if (!visited[r] && land->GetRegionRecord(r).kind == kRegionLand)
            if (const int found = SearchRegions(r, to))
                return found;
    }
    if (land->GetRegionRecord(from).kind != kRegionLand || land->GetRegionRecord(to).kind != kRegionLand)
        return 0;
    for (int w = 1; w < count; ++w) {
        const auto r = static_cast<std::uint8_t>(w);
        if (r == from || visited[r] || land->GetRegionRecord(r).kind != kRegionLand)
            continue;
        const std::uint8_t pair = land->GetPair(from, r);
        // A crossing is considered for pairs with the common-third flag that neither touch nor
        // share a bridge; the direct neighbours were handled in the first loop.
        if (!(pair & kPairCommonThird) || (pair & (kPairTouch | kPairBridge)))
            continue;
        // The far side must be the target or lead to it with answer 1, so a way never holds more
        // than one crossing. The ship is looked for last, once the rest of the way is known.
        if ((r == to || SearchRegions(r, to) == 1) && FindShipForCrossing(r, from, nullptr))
            return 2;
    }
    return 0;
}

// Asks whether the region at x, y and the border of the rectangle are connected, with the same 0,
// 1 and 2 as CanReachRegion. Cells inside the rectangle are not looked at.
int PlayerAi::CanReachRect(std::int16_t x, std::int16_t y, const TAiRect& rect) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return 0;
    const std::uint8_t region = land->GetRegion(x, y);
    if (region == kRegionNone || region == kRegionGivenUp)
        return 0;
    TReachCache& cache = Cache();
    for (const auto& answer : cache.rects)
        if (answer.region == region && answer.rect == rect && answer.reachable)
            return 1;
    // Overwrites the answer for the same region and rectangle if there is one, so a no can later
    // become a yes without a second entry.
    auto store = [&](bool reachable) {
        for (auto& answer : cache.rects)
            if (answer.region == region && answer.rect == rect) {
                answer.reachable = reachable;
                return;
            }
        cache.rects.push_back({region, rect, reachable});
    };
    const std::int32_t s = GetMapSize();
    // Clipped to the map, so cells outside it are not looked up: on a map of size 256, columns 250
    // to 300 become 250 to 255. The cache key keeps the rectangle as it was given.
    const std::int32_t x1 = std::max<std::int32_t>(rect.x1, 0), x2 = std::min<std::int32_t>(rect.x2, s - 1);
    const std::int32_t y1 = std::max<std::int32_t>(rect.y1, 0), y2 = std::min<std::int32_t>(rect.y2, s - 1);
    // Each side asks once per run of equal regions.
    std::uint8_t last[4] = {0, 0, 0, 0};
    // A side remembers the last region it asked about and returns 0 while that stays the same. A
    // side that starts in region 0 asks nothing until the number changes.
    auto ask = [&](int side, std::int32_t cx, std::int32_t cy) -> int {
        const std::uint8_t r = land->GetRegion(cx, cy);
        if (r == last[side])
            return 0;
        last[side] = r;
        const int answer = CanReachRegion(r, region);
        // Only a way over land is stored. A ship answer is returned but not kept, as ships come
        // and go.
        if (answer == 1)
            store(true);
        return answer;
    };
    for (std::int32_t cx = x1; cx <= x2; ++cx) {
        if (const int a = ask(0, cx, y1))
            return a;
        if (const int a = ask(1, cx, y2))
            return a;
    }
    // Starts and ends one cell inside, because the first loop covered the corners. For rows 10 to
    // 20 this walks 11 to 19.
    for (std::int32_t cy = y1 + 1; cy < y2; ++cy) {
        if (const int a = ask(2, x1, cy))
            return a;
        if (const int a = ask(3, x2, cy))
            return a;
    }
    store(false);
    return 0;
}

/*
 * Carries out a finished research for one kingdom: it finds the technology's definition by class
 * id, marks it done, looks its class name up in a table and runs the effect listed there. An
 * effect may write to three places: the kingdom's record, the kingdom's own block of object
 * definitions, and the live units or buildings, which hold values of their own. Afterwards the
 * technology is struck from the requirement lists, and the AI manager and the orders panel are
 * told last, once the new state is in place. Small arithmetic helpers keep sums and percentages
 * within the range of the field they go to.
 */
#include "game/buildings/Technologies.h"

#include "engine/core/StringUtil.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "gamedata/defs/ObjectDefState.h"
#include "gamedata/defs/ObjectDefs.h"

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {

// Class ids the technologies name.
constexpr WORD kPeon = 1;
constexpr WORD kHorseArcher = 10;
constexpr WORD kMonk = 12;
constexpr WORD kGalleon = 23;
constexpr WORD kHulk = 24;
constexpr WORD kXebec = 25;
constexpr WORD kHeavyCavalry = 35;
constexpr WORD kTowerStone = 39;
constexpr WORD kTowerStone2 = 42;
constexpr WORD kWallStone = 61;
constexpr WORD kGateStone = 68;

// Resource indices of the costs and of the workers' loads.
constexpr int kGold = 0;
constexpr int kStone = 1;
constexpr int kFood = 2;
constexpr int kWood = 3;
constexpr int kStoredResources = 4; // the costs a technology may lower: gold, stone, food, wood

// The race part that only the third civilisation uses.
constexpr int kThirdRace = 2;

// Every sum and product below saturates at the limits of its field: a
// bonus researched again and again through the cheat never wraps round to a
// small value.
template <typename T> T Clamp(std::int64_t value) {
    // Both limits are tested in 64 bits before the cast. For an unsigned 16-bit field 65540 comes
    // back as 65535 and -3 as 0, where a bare cast would give 4 and 65533. T has to be an integer
    // type, since min() of a floating type is its smallest positive value.
    if (value < std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    if (value > std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// value + amount, kept in the field's type.
template <typename T> T Add(T value, std::int64_t amount) {
    // The value is widened before the addition, so a 32-bit sum cannot wrap before Clamp sees it.
    return Clamp<T>(static_cast<std::int64_t>(value) + amount);
}

// value x percent / 100, rounded toward zero.
template <typename T> T Percent(T value, std::int64_t percent) {
    // Multiplying before dividing keeps the fraction until the end: 7 at 75 per cent is 525 / 100
    // = 5. Small values can vanish, as 1 at 80 per cent gives 0.
    return Clamp<T>(static_cast<std::int64_t>(value) * percent / 100);
}

// value + value x percent / 100, rounded toward zero.
template <typename T> T Grow(T value, std::int64_t percent) {
    // The increment is rounded by itself, so a small value may not grow: 3 by 30 per cent adds 90
    // / 100 = 0 and stays 3, while 10 becomes 13.
    return Add<T>(value, static_cast<std::int64_t>(value) * percent / 100);
}

// What one research works on.
struct TResearch {
    // Selects the block of definitions as well as the record; ApplyTechnology has checked it
    // against kObjDefBlocks.
    std::uint32_t kingdom;
    TKingdom* record; // null when the kingdom is not in use: its record keeps still
    TObjectDef* technology;
};

// Every definition in use of the kingdom's block.
template <typename F> void ForEachDefinition(std::uint32_t kingdom, F f) {
    for (int i = 0; i < g_wObjDefCount; ++i) {
        TObjectDef* def = ObjectDefAt(static_cast<int>(kingdom), i);
        // Empty slots and those of class 0 are passed over here, so the callbacks can take a
        // reference without testing it.
        if (def && def->classId != 0)
            f(*def);
    }
}

// The race parts of the kingdom's definition of a class: all three, or only
// `race` when it is 0-2.
template <typename F> void ForEachRacePart(std::uint32_t kingdom, WORD classId, F f, int race = -1) {
    // A kingdom without a definition of the class is left as it is, and the effect goes on with
    // its other steps.
    TObjectDef* def = FindObjectDef(classId, static_cast<int>(kingdom));
    if (!def)
        return;
    for (int r = 0; r < kRaceCount; ++r)
        if (race < 0 || r == race)
            f(def->race[r]);
}

// An empty set matches nothing here, which is why ForEachLive tests for it before calling.
bool IsOneOf(WORD classId, std::initializer_list<WORD> classes) {
    for (WORD c : classes)
        if (c == classId)
            return true;
    return false;
}

// Every live object of a kingdom's list whose class is one of `classes`
// (any class for an empty set).
template <typename F> void ForEachLive(ObjList* list, std::initializer_list<WORD> classes, F f) {
    if (!list)
        return;
    // The node keeps the position in the list while f runs, so f may change the object but should
    // leave the list's membership alone.
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* object = list->First(node); object; object = list->Next(node))
        if (classes.size() == 0 || IsOneOf(object->GetClassId(), classes))
            f(*object);
}

// ---- The effects ----

void LowerPeonFood(const TResearch& r) {
    // Two technologies share this effect and each takes its 80 per cent of the current cost: 50
    // becomes 40 after one and 32 after both.
    ForEachRacePart(r.kingdom, kPeon,
                    [](tagRaceDef& part) { part.cost[kFood] = Percent(part.cost[kFood], 80); });
}

void FasterBuildings(const TResearch& r) {
    ForEachDefinition(r.kingdom, [](TObjectDef& def) {
        // The flag belongs to the definition, so all of a building's race parts are shortened
        // together; a build time of 1000 becomes 700.
        if (def.flags & OBJDEF_BUILDING)
            for (tagRaceDef& part : def.race)
                part.buildTime = Percent(part.buildTime, 70);
    });
}

// Amounts from different technologies add up: te_fields gives 2 food and te_irrigation 4, so both
// together raise the load by 6.
template <int Resource, int Amount> void MoreLoad(const TResearch& r) {
    if (r.record)
        r.record->peonResAmount[Resource] = Add(r.record->peonResAmount[Resource], Amount);
}

void Learning(const TResearch& r) {
    if (r.record)
        r.record->maxExp = Add(r.record->maxExp, 4);
}

void Heroism(const TResearch& r) {
    // An assignment, so the order of research counts: a Learning bonus gained earlier is
    // overwritten, one gained later goes on top and makes 30004.
    if (r.record)
        r.record->maxExp = 30000;
}

// Changes the kingdom's record alone; unlike RidingHorses it touches no definition and no unit in
// the field.
template <int Amount> void HandAttack(const TResearch& r) {
    if (r.record)
        r.record->handAttackBonus = Add(r.record->handAttackBonus, Amount);
}

template <int Amount> void RangeAttack(const TResearch& r) {
    if (r.record)
        r.record->rangeAttackBonus = Add(r.record->rangeAttackBonus, Amount);
}

template <int Amount> void Defence(const TResearch& r) {
    if (r.record)
        r.record->defenceBonus = Add(r.record->defenceBonus, Amount);
}

void Engineering(const TResearch& r) {
    if (r.record)
        r.record->siegeAttackBonus = Add(r.record->siegeAttackBonus, 5);
}

// The speed is set and not added, so the technology applied last decides the value.
template <int Speed> void ExpSpeed(const TResearch& r) {
    if (r.record)
        r.record->expSpeed = Speed;
}

void Nobility(const TResearch& r) {
    if (r.record)
        r.record->nobility = 1;
}

void Honor(const TResearch& r) {
    if (r.record)
        r.record->heroVsHeroBonus = Add(r.record->heroVsHeroBonus, 50);
}

void Bodybuilding(const TResearch& r) {
    if (r.record)
        r.record->hpBonus = Add(r.record->hpBonus, 5);
}

void Healing(const TResearch& r) {
    if (r.record)
        r.record->heal = 1;
}

// Sets heal as well, so the outcome does not depend on te_healing having been researched before.
void Medicine(const TResearch& r) {
    if (r.record) {
        r.record->healRange = 5;
        r.record->heal = 1;
    }
}

void Inquisition(const TResearch& r) {
    if (r.record)
        r.record->priestAttackBonus = Add(r.record->priestAttackBonus, 5);
}

void Mercenaries(const TResearch& r) {
    if (r.record)
        r.record->mercenariesAllowed = 1;
}

void HeroesQuest(const TResearch& r) {
    if (r.record)
        r.record->heroRecruit = 1;
}

void Fame(const TResearch& r) {
    if (r.record)
        r.record->mercenariesBonus = Add(r.record->mercenariesBonus, 4);
}

template <int Amount> void TradeProfit(const TResearch& r) {
    if (r.record)
        r.record->tradeProfit = Add(r.record->tradeProfit, Amount);
}

// A quarter of the game's population setting on top of the limit.
void SupplyStorage(const TResearch& r) {
    if (!r.record)
        return;
    // The share is taken from the game's setting and not from the current limit, so repeats do not
    // compound: with a setting of 200 each of the two technologies using this adds 50.
    const std::int64_t setting = GetGameSettings().populationLimit;
    r.record->popLimit = Add(r.record->popLimit, setting * 25 / 100);
    GetViewServices().UpdatePopulationCounter(static_cast<std::uint8_t>(r.kingdom));
}

// Ships carry more: the bonus grows, and every ship afloat takes the whole
// bonus onto its holder's capacity.
void LandingTactics(const TResearch& r) {
    if (!r.record)
        return;
    r.record->objInShips = Add(r.record->objInShips, 50);
    // The bonus is a percentage on top of 100, held in 64 bits so that the product with the
    // capacity cannot overflow. A bonus going from 0 to 50 gives a factor of 150, and a hold of 20
    // becomes 20 * 150 / 100 = 30.
    const std::int64_t factor = static_cast<std::int64_t>(r.record->objInShips) + 100;
    ForEachLive(GetKingdomUnits(r.kingdom), {kGalleon, kHulk, kXebec}, [factor](CWVisualObject& ship) {
        // A ship without a holder is skipped.
        if (ObjList* hold = ship.containedObjects)
            hold->SetCapacity(Clamp<std::int32_t>(hold->GetCapacity() * factor / 100));
    });
}

void CowPoaching(const TResearch& r) {
    if (r.record)
        r.record->cowPoaching = 1;
}

// The horse archers' definitions gain attack, the heavy cavalry's defence,
// while the mounted units already in the field gain both.
void RidingHorses(const TResearch& r) {
    ForEachRacePart(r.kingdom, kHorseArcher, [](tagRaceDef& part) { part.attack = Add(part.attack, 2); });
    ForEachRacePart(r.kingdom, kHeavyCavalry, [](tagRaceDef& part) { part.defence = Add(part.defence, 1); });
    // Live units have attack and defence fields of their own, which the changes to the definitions
    // above do not reach.
    ForEachLive(GetKingdomUnits(r.kingdom), {kHorseArcher, kHeavyCavalry}, [](CWVisualObject& unit) {
        unit.attack = Add(unit.attack, 2);
        unit.defence = Add(unit.defence, 1);
    });
}

void Horsemanship(const TResearch& r) {
    for (WORD classId : {kHorseArcher, kHeavyCavalry})
        ForEachRacePart(r.kingdom, classId, [](tagRaceDef& part) {
            // Each of the four costs is rounded separately: 60, 0, 100 and 30 become 45, 0, 75 and
            // 22.
            for (int res = 0; res < kStoredResources; ++res)
                part.cost[res] = Percent(part.cost[res], 75);
        });
}

void OreFloatation(const TResearch& r) {
    if (r.record)
        r.record->oreFloatation = 50;
}

void Jewelry(const TResearch& r) {
    if (r.record)
        r.record->tradeItems = 1;
}

void Concentration(const TResearch& r) {
    if (r.record)
        r.record->mannaRestoration = Add(r.record->mannaRestoration, 4);
}

void Gunpowder(const TResearch& r) {
    ForEachRacePart(r.kingdom, kTowerStone2, [](tagRaceDef& part) { part.attack = Add(part.attack, 10); });
    // Towers are in the kingdom's list of buildings, not of units, so this walk has to use that
    // one.
    ForEachLive(GetKingdomBuildings(r.kingdom), {kTowerStone2},
                [](CWVisualObject& tower) { tower.attack = Add(tower.attack, 10); });
}

void KungFu(const TResearch& r) {
    // The flag needs a record, but the attack changes below are made even when the kingdom has
    // none.
    if (r.record)
        r.record->kungFu = 1;
    ForEachRacePart(
        r.kingdom, kPeon, [](tagRaceDef& part) { part.attack = Add(part.attack, 1); }, kThirdRace);
    ForEachLive(GetKingdomUnits(r.kingdom), {kPeon},
                [](CWVisualObject& peon) { peon.attack = Add(peon.attack, 1); });
}

void Tournaments(const TResearch& r) {
    if (r.record)
        r.record->kungFuExp = 0;
}

void Meditation(const TResearch& r) {
    ForEachRacePart(
        r.kingdom, kMonk,
        [](tagRaceDef& part) {
            for (int res = 0; res < kStoredResources; ++res)
                part.cost[res] = Percent(part.cost[res], 75);
        },
        kThirdRace);
}

void Philosophy(const TResearch& r) {
    if (r.record)
        r.record->monkInitExp = 2;
}

// Stone fortifications grow stronger by 30 per cent, on paper and standing.
void GreatWall(const TResearch& r) {
    // The parts' health is raised for each class in turn; a class the kingdom has no definition
    // for is skipped by ForEachRacePart.
    for (WORD classId : {kGateStone, kWallStone, kTowerStone, kTowerStone2})
        ForEachRacePart(
            r.kingdom, classId, [](tagRaceDef& part) { part.health = Grow(part.health, 30); }, kThirdRace);
    ForEachLive(GetKingdomBuildings(r.kingdom), {kGateStone, kWallStone, kTowerStone, kTowerStone2},
                [](CWVisualObject& building) {
                    // Health and its maximum grow by the same percentage, so a damaged building
                    // keeps its proportion: 200 of 400 becomes 260 of 520. The state change is
                    // reported after both are set.
                    building.health = Grow(building.health, 30);
                    building.maxHealth = Grow(building.maxHealth, 30);
                    building.OnStateChanged(0);
                });
}

// Half as much again of resistance against conversion, for every definition
// and every standing building.
void Faith(const TResearch& r) {
    // Works on the definition itself, not on its race parts, and compounds when both technologies
    // using it are researched: 20 becomes 30, then 45.
    ForEachDefinition(r.kingdom, [](TObjectDef& def) { def.resistance[0] = Grow(def.resistance[0], 50); });
    // The empty set stands for buildings of every class.
    ForEachLive(GetKingdomBuildings(r.kingdom), {},
                [](CWVisualObject& building) { building.capturePoints = Grow(building.capturePoints, 50); });
}

// Gives a technology a place in the table without an effect; ApplyTechnology still marks it done
// and clears it from the requirements.
void NoEffect(const TResearch&) {}

// Ties a definition's class name to its effect. The effect is a plain function pointer, so
// variants that differ in an amount are template instances such as Defence<1> and Defence<2>.
struct TTechnology {
    const char* name;
    void (*apply)(const TResearch&);
    bool tellsAi; // changes combat values: the AI manager weighs the kingdom again
};

// The search takes the first match, so each name should stand here once. An effect that changes
// combat values needs its last field true, or the AI manager is not told of it.
constexpr TTechnology kTechnologies[] = {
    {"te_feudalism", LowerPeonFood, false},
    {"te_slavery", LowerPeonFood, false},
    {"te_architecture", FasterBuildings, false},
    {"te_fields", MoreLoad<kFood, 2>, false},
    {"te_woodplus", MoreLoad<kWood, 2>, false},
    {"te_stoneplus", MoreLoad<kStone, 2>, false},
    {"te_goldplus", MoreLoad<kGold, 2>, false},
    {"te_irrigation", MoreLoad<kFood, 4>, false},
    {"te_learning", Learning, false},
    {"te_heroism", Heroism, false},
    {"te_temperiron", HandAttack<1>, true},
    {"te_scimitar", HandAttack<1>, true},
    {"te_crossbow", RangeAttack<1>, true},
    {"te_chemistry", RangeAttack<2>, true},
    {"te_scalearmor", Defence<1>, true},
    {"te_chainmail", Defence<2>, true},
    {"te_engineering", Engineering, true},
    {"te_warfare", ExpSpeed<2>, false},
    {"te_tactics", ExpSpeed<4>, false},
    {"te_suntzubook", ExpSpeed<5>, false},
    {"te_nobility", Nobility, false},
    {"te_honor", Honor, false},
    {"te_bodybuilding", Bodybuilding, false},
    {"te_healing", Healing, false},
    {"te_medicine", Medicine, false},
    {"te_inquisition", Inquisition, true},
    {"te_mercenaries", Mercenaries, false},
    {"te_heroesquest", HeroesQuest, false},
    {"te_fame", Fame, false},
    {"te_tradetaxes", TradeProfit<2>, false},
    {"te_banking", TradeProfit<3>, false},
    {"te_supplystorage", SupplyStorage, false},
    {"te_seafood", SupplyStorage, false},
    {"te_landingtactics", LandingTactics, false},
    {"te_cowpoaching", CowPoaching, false},
    {"te_ridinghorses", RidingHorses, true},
    {"te_horsemanship", Horsemanship, false},
    {"te_orefloatation", OreFloatation, false},
    {"te_jewelry", Jewelry, false},
    {"te_concentration", Concentration, false},
    {"te_gunpowder", Gunpowder, true},
    {"te_kungfu", KungFu, true},
    {"te_tournaments", Tournaments, false},
    {"te_meditation", Meditation, false},
    {"te_philosophy", Philosophy, false},
    {"te_greatwall", GreatWall, true},
    {"te_budhism", Faith, false},
    {"te_fanaticism", Faith, false},
    {"te_witchcrafts", NoEffect, false},
};

// Compares without regard to case. Null means that the name has no entry, which the caller
// accepts.
const TTechnology* FindTechnology(const char* name) {
    for (const TTechnology& t : kTechnologies)
        if (StrCompareNoCase(t.name, name) == 0)
            return &t;
    return nullptr;
}

// Takes the technology out of every list of missing requirements of the
// kingdom's definitions; a list left empty is deleted.
void ClearRequirement(std::uint32_t kingdom, WORD technologyClass) {
    ForEachDefinition(kingdom, [technologyClass](TObjectDef& def) {
        for (tagRaceDef& part : def.race) {
            // Each race part has to own its list: were one shared, freeing it through the first
            // part would leave the other with a dangling pointer.
            TObjectDefList* list = part.depend;
            if (!list)
                continue;
            // The list is compacted in place. The write index cannot pass the read index, so no
            // unread entry is overwritten: A, T, B with T researched becomes A, B and a count of
            // 2.
            std::uint32_t kept = 0;
            for (std::uint32_t i = 0; i < list->count; ++i) {
                TObjectDef* entry = list->items[i];
                // Null entries are kept, and so they also keep a list from being deleted.
                if (!entry || entry->classId != technologyClass)
                    list->items[kept++] = entry;
            }
            list->count = kept;
            // Also true for a list that was empty from the start. The pointer is cleared with the
            // deletion, so no later pass reads freed memory.
            if (kept == 0) {
                FreeDefList(list);
                part.depend = nullptr;
            }
        }
    });
}

// The local player sees the new state of the orders when the selection
// starts with one of the kingdom's objects.
void RefreshLocalOrders(std::uint32_t kingdom) {
    if (kingdom != GetGameSettings().localKingdom)
        return;
    CViewServices& view = GetViewServices();
    ObjList* selection = view.GetSelectionList();
    if (!selection)
        return;
    ObjList::TNode* node = nullptr;
    // The first object alone decides; an empty selection gives null and the panel stays as it is.
    CWVisualObject* first = selection->First(node);
    if (first && first->kingdom == kingdom)
        view.UpdateOrdersPanel(0);
}

} // namespace

// Does nothing for a kingdom outside the definition blocks or a class it has no definition of.
// Calling it again for the same technology applies the effect again, so additive bonuses grow with
// each call.
void ApplyTechnology(std::uint32_t kingdom, std::uint16_t technologyClass, std::uint32_t /*extra*/) {
    if (kingdom >= static_cast<std::uint32_t>(kObjDefBlocks))
        return;
    TObjectDef* technology = FindObjectDef(technologyClass, static_cast<int>(kingdom));
    if (!technology)
        return;
    // The record may be null here; effects on definitions and live objects still run, and those on
    // the record test for it.
    const TResearch research{kingdom, GetKingdom(kingdom), technology};

    // Cleared in all race parts, whichever race the kingdom plays.
    for (tagRaceDef& part : technology->race)
        part.available = 0;
    // A count and not a flag: a repeated research raises it further, up to the limit of the field.
    technology->doneMark = Add(technology->doneMark, 1);

    // The definition was found by class id, but the effect is chosen by class name, so renaming a
    // definition's class cuts it off from its effect.
    const TTechnology* effect = FindTechnology(technology->className);
    if (effect)
        effect->apply(research);

    // Runs for a technology without a table entry too, so whatever required it is still released.
    ClearRequirement(kingdom, technology->classId);
    // Told after the effect has run, so that the kingdom is weighed with its new combat values.
    if (effect && effect->tellsAi) {
        CAiServices& ai = GetAiServices();
        if (ai.HasAiManager())
            ai.OnTechnologyResearched(static_cast<std::uint8_t>(kingdom));
    }
    // Comes last because the panel should show orders with the requirements already cleared and
    // the technology no longer available.
    RefreshLocalOrders(kingdom);
}

/*
 * Takes a spell from its number to its effect: tables indexed by that number hold its identifier,
 * range, cost, cursor, aim rule and summoned class. PrepareSpellCast comes before a cast and takes
 * a summon's resources, CastSpell does the work, and CancelSpellCast returns the resources of a
 * cast that was not done. CastSpell gathers caster, aim and targets in a TCast, checks manna, map
 * and range, and passes it to the spell's own function, whose success decides whether manna is
 * spent. Effects may end objects on the way, so the caster is kept with its handle and looked up
 * again. The state shared between calls is in g_spells.
 */
#include "game/units/Spells.h"

#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/programs/FogRevealer.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/units/FireRainSpell.h"
#include "game/units/Missiles.h"
#include "game/units/SpellEffectRecords.h"

#include <algorithm>
#include <cstring>

namespace {

// ---- The table ----

// Where a spell may be aimed.
enum ESpellAim : std::uint8_t {
    // The aim test accepts such a cell unseen; the cast itself may still find nothing there, as
    // the cloak does without a unit, and then costs nothing.
    kAimAnywhere,
    kAimObject,       // an object (unit or building) registered at the cell
    kAimUnitInHealth, // a unit at the cell whose health does not exceed its maximum
    kAimUnit,         // a unit at the cell
    kAimHypnotizable, // an object at the cell that passes the hypnotise filter
    kAimWater,        // a trial whirlpool accepts the cell
    kAimTeachable,    // an object at the cell that passes the teach filter
};

// One spell's fixed values. The range is in cells and the cost in manna. Two rows are not the last
// word: heal takes its range from the kingdom, and a row with a summon class takes its cost from
// the creature's definition.
struct TSpellRow {
    std::uint16_t range;
    std::uint16_t cost;
    std::uint32_t cursor;
    ESpellAim aim;
    std::uint16_t summonClass; // 0: no summon
};

// The identifiers as the game keeps them: 32 zero-padded bytes each, the
// table ended by an empty entry.
constexpr char kSpellIdentifiers[kSpellCount + 1][kSpellIdentifierSize] = {
    "spell_firerain",
    "spell_lightning",
    "spell_heal",
    "spell_spawncarpet",
    "spell_spawnbat",
    "spell_bless",
    "spell_freeze",
    "spell_berserk",
    "spell_soulbind",
    "spell_cloak",
    "spell_spawnstonegolem",
    "spell_magicvision",
    "spell_raisedead",
    "spell_hypnotize",
    "spell_turntostone",
    "spell_whirlpool",
    "spell_spawndragon",
    "spell_flamebolt",
    "spell_raiseexp",
    "spell_spawnjin",
    "spell_curse",
    "",
};

// Used when there is no caster or its kingdom has no record, because the heal row itself holds
// range 0.
constexpr std::uint16_t kHealRangeWithoutKingdom = 3;
// Replaces the row's 50 when the caster is of the ninja class; that cloak also lasts a much
// shorter time.
constexpr std::uint16_t kNinjaCloakCost = 20;

// The position of a row is the spell's number, so rows must stay in the order of
// kSpellIdentifiers. The cost 0 of the summon rows is never charged as such, since
// GetSpellManaCost works it out from the creature; the 0 of curse is a real price.
constexpr TSpellRow kSpellRows[kSpellCount] = {
    {14, 100, kSpellCursorAttack, kAimAnywhere, 0},   // fire rain
    {12, 50, kSpellCursorAttack, kAimObject, 0},      // lightning
    {0, 4, kSpellCursorCast, kAimUnitInHealth, 0},    // heal: the kingdom's heal range
    {4, 0, kSpellCursorCast, kAimAnywhere, 22},       // carpet
    {16, 0, kSpellCursorCast, kAimAnywhere, 15},      // bat
    {8, 50, kSpellCursorCast, kAimAnywhere, 0},       // bless
    {12, 60, kSpellCursorCast, kAimAnywhere, 0},      // freeze
    {12, 70, kSpellCursorAttack, kAimAnywhere, 0},    // berserk
    {8, 50, kSpellCursorCast, kAimUnit, 0},           // soul bind
    {8, 50, kSpellCursorCast, kAimAnywhere, 0},       // cloak
    {4, 0, kSpellCursorCast, kAimAnywhere, 16},       // stone golem (troll)
    {1024, 30, kSpellCursorCast, kAimAnywhere, 0},    // magic vision
    {8, 70, kSpellCursorCast, kAimAnywhere, 0},       // raise dead
    {8, 50, kSpellCursorAttack, kAimHypnotizable, 0}, // hypnotise
    {20, 50, kSpellCursorCast, kAimHypnotizable, 0},  // turn to stone
    {16, 50, kSpellCursorAttack, kAimWater, 0},       // whirlpool
    {4, 0, kSpellCursorCast, kAimAnywhere, 32},       // dragon
    {18, 50, kSpellCursorAttack, kAimAnywhere, 0},    // flame bolt
    {1, 10, kSpellCursorCast, kAimTeachable, 0},      // raise experience
    {4, 0, kSpellCursorCast, kAimAnywhere, 30},       // jinn
    {8, 0, kSpellCursorCast, kAimAnywhere, 0},        // curse
};

// ---- Constants of the effects ----

constexpr std::uint32_t kMagicChunkTag = MakeChunkTag("magk");
constexpr const char* kSpellNamesSection = "spell_names";
constexpr const char* kCursorDrawDef = "item_potion1";
constexpr const char* kSpellBookIcon = "item_book1";
constexpr const char* kMageMenus[] = {"e_mage", "a_mage", "r_mage"};

// The resources of a summon are taken beforehand by PrepareSpellCast, so making the creature must
// not charge the kingdom a second time.
constexpr std::uint32_t kCreateSummoned = kCreateNoCost | kCreateNoPopulationCheck; // 24
constexpr std::uint32_t kRecordForDisplay = 0x200000; // a trial object: placed, never run
constexpr std::uint32_t kTrialWhirlpoolValue = 4;
constexpr std::uint8_t kTrialPlacementLayer = 3;
constexpr std::uint16_t kNoOwner = 0xFFFF;
constexpr std::uint32_t kObjExcludedFromDamage = 0x400000;

constexpr std::uint16_t kClassSkeleton = 36;
constexpr std::uint16_t kKindItemSoul = 125;
constexpr const char* kSoulItemName = "Soul Gem";

constexpr std::uint8_t kRevealRadius = 3;
constexpr std::uint8_t kMagicVisionRadius = 8;
constexpr std::uint16_t kLightningDamage = 150;
constexpr std::uint16_t kDamageMagic = 3;
constexpr std::uint16_t kHealAmount = 6;
// Bit n of an object's spellEffects stands for spell number n, so these masks follow the spell
// numbers and need those to stay below 32.
constexpr std::uint32_t kEffectStone = 1u << kTurnToStoneSpell;
constexpr std::uint32_t kEffectCloak = 1u << kCloakSpell;

constexpr std::uint32_t kBlessDuration = 30000;
constexpr std::uint32_t kBerserkDuration = 20000;
constexpr std::uint32_t kNinjaCloakDuration = 2000;
constexpr std::uint32_t kCloakDuration = 45000;
constexpr std::uint32_t kMagicVisionDuration = 60000;
constexpr std::uint32_t kHypnotizeDuration = 30000;
// The bounds between which each turn to stone draws its duration at random; the other effects last
// a fixed time.
constexpr std::int32_t kStoneMinDuration = 120000;
constexpr std::int32_t kStoneMaxDuration = 300000;
constexpr std::uint32_t kCurseDuration = 30000;

constexpr std::uint32_t kFireRainDrops = 20;
constexpr std::uint16_t kBoltSpeed = 700;
constexpr std::uint16_t kBoltPeriod = 50;
constexpr std::uint32_t kBoltTrailInterval = 45;
constexpr const char* kBoltImage = "anim_none";
constexpr std::uint32_t kBoltDrawLevel = 100;

constexpr std::uint32_t kLightningBolts = 3;
// From this many lightning objects on, new bolts get longer and therefore fewer segments.
constexpr std::uint32_t kManyLightnings = 10;
constexpr std::uint32_t kLightningLifetime = 700;
constexpr std::uint16_t kLightningHaloPairs = 10;

constexpr std::uint32_t kStarShortCount = 3;
constexpr std::uint32_t kStarVisionCount = 16;
constexpr std::uint32_t kStarDuration = 3000;
constexpr std::uint32_t kStarSkeletonDuration = 2000;
constexpr std::int16_t kStarMargin = 4;

constexpr std::uint32_t kSoundVolumeSoft = 13;
constexpr std::uint32_t kSoundVolumeLoud = 19;

constexpr std::uint16_t kAnimationDepth = 101;
constexpr std::uint16_t kStoneAnimationDepth = 200;
constexpr std::int16_t kAnimationRaise = 10;

// The computer player's units within this many cells of an aim point give
// way before fire rain or a freeze falls there, with these flight values.
constexpr std::int16_t kGiveWayRadius = 3;
constexpr std::uint32_t kGiveWayDistance = 5;
constexpr std::uint32_t kGiveWayMs = 100;

// The call-site tag of the game random generator.
constexpr std::int32_t kRandomTagStone = 14101;

// ---- Module state ----

struct TSpellState {
    // Class number of each spell, 0 where none is known. The whole array goes into the saved game,
    // so its length is part of the save format.
    std::uint16_t classes[kSpellClassTableEntries] = {};
    tagDrawDef* cursorDrawDef = nullptr;
    // Kept apart from the pointer because null is also the result of a failed lookup; with the
    // flag set, the lookup is not tried again on each cursor change.
    bool cursorCached = false;
    std::uint32_t lightningObjects = 0;
};
TSpellState g_spells;

// Null for a number outside the table, which every caller tests before it reads the row.
const TSpellRow* Row(int spell) {
    return IsValidSpell(spell) ? &kSpellRows[spell] : nullptr;
}

// Narrows to 16 bits without a check, so the value must already fit. For pixels this holds up to
// cell 1023, whose centre is 1023 * 32 + 16 = 32752; cell 1024 would pass 32767.
std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

// The map is square and its cells run from 0 to size - 1 on both axes.
bool IsOnMap(std::int32_t x, std::int32_t y) {
    const std::int32_t size = GetMapSize();
    return x >= 0 && y >= 0 && x < size && y < size;
}

// Both ends of the rectangle are inclusive. On a map of 128 cells, left -3 and right 5 become 0
// and 5, and a side beyond the map lands on cell 127. The inner max keeps the upper bound at 0 or
// more when the map size is 0, because std::clamp must not get an upper bound below the lower one.
TShortRect ClipToMap(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    const std::int32_t last = GetMapSize() - 1;
    return TShortRect{
        Short(std::clamp(left, 0, std::max(last, 0))), Short(std::clamp(top, 0, std::max(last, 0))),
        Short(std::clamp(right, 0, std::max(last, 0))), Short(std::clamp(bottom, 0, std::max(last, 0)))};
}

// True when at least one of the given flags is set, so a combined mask asks for this or that flag,
// not for both.
bool Has(const CWVisualObject& object, std::uint32_t flags) {
    return (object.GetFlags() & flags) != 0;
}

bool IsLive(const CWVisualObject* object) {
    return object && !Has(*object, kObjDying);
}

// The object still stands under its handle (a spell's own effects may end
// objects on the way).
CWVisualObject* StillThere(CWVisualObject* object, TObjectHandle handle) {
    // Compares addresses without reading the object, so it may be given a pointer to an object
    // that has been destroyed. If the handle has passed to an object at another address, the
    // answer is null.
    return object && handle != 0 && GetObjectByHandle(handle) == object ? object : nullptr;
}

// An object's centre cell: its tile plus half its size in cells.
TShortPoint CentreCell(const CWVisualObject& object) {
    // The halves are whole numbers: from tile 10, a width of 1 gives cell 10, while widths of 2
    // and 3 both give 11.
    return TShortPoint{Short(object.tileX + object.width / 2), Short(object.tileY + object.length / 2)};
}

// A null object plays nothing, so callers can pass the result of Caster without testing it.
void PlaySpellSound(CWVisualObject* at, const char* sound, std::uint32_t volume) {
    if (at)
        at->PlayObjectSound(nullptr, sound, volume, at->GetHandle(), 0, 0);
}

// The shared-control test: the object's override for the kingdom, else its
// own kingdom, else the relation SharedUnits (with the object's other rules).
bool SharesControlWith(CWVisualObject& object, std::uint8_t kingdom) {
    // An override of 0 means none is set, 1 grants control, and any other value refuses it. As it
    // is read first, a refusal holds even against the object's own kingdom. The bound check must
    // come before the array access.
    if (kingdom < kObjectKingdoms && object.commandOverrides[kingdom] != 0)
        return object.commandOverrides[kingdom] == 1;
    return kingdom == object.kingdom || object.IsFriendOf(kingdom) != 0;
}

// The shared-vision test: the override, the own kingdom, else SharedVision.
bool SharesSightWith(CWVisualObject& object, std::uint8_t kingdom) {
    // Works like the control test but on the alliance overrides, so a kingdom may see through an
    // object that it cannot command, or the reverse.
    if (kingdom < kObjectKingdoms && object.allianceOverrides[kingdom] != 0)
        return object.allianceOverrides[kingdom] == 1;
    return kingdom == object.kingdom || object.IsAlliedWith(kingdom) != 0;
}

// ---- Filters of the casts ----

// A unit that is not dying and whose kingdom the kingdom in param does not
// take for an enemy.
int FilterFriendlyUnit(CWVisualObject* object, int*, std::uintptr_t param) {
    // The kingdom is the low byte of param; higher bits are ignored. A unit of a neutral kingdom
    // passes too, as only hostility rules a unit out.
    return object && Has(*object, kObjUnit) && !Has(*object, kObjDying) &&
           !IsHostileObject(static_cast<std::uint32_t>(param & 0xFF), object);
}

// A unit whose health does not exceed its maximum.
int FilterUnitInHealth(CWVisualObject* object, int*, std::uintptr_t) {
    // Full health passes as well, so a heal may be aimed at an unhurt unit. Dying units are not
    // sorted out here; CastHeal refuses them itself.
    return object && Has(*object, kObjUnit) && object->health <= object->maxHealth;
}

// Every object of the list, handed to `fn` one by one; the list is freed.
template <class TFn> void ForEachListed(ObjList* list, TFn fn) {
    // A null list counts as an empty one. Otherwise the function takes ownership, so the caller
    // must not touch the list afterwards.
    if (!list)
        return;
    ObjList::TNode* iterator = nullptr;
    for (CWVisualObject* object = list->First(iterator); object; object = list->Next(iterator))
        fn(*object);
    delete list;
}

// ---- Summons ----

TObjectDef* SummonDefinition(int spell, const CWVisualObject* caster) {
    // Null when the spell summons nothing or there is no caster, since the definition is looked up
    // for the caster's kingdom.
    const std::uint16_t classId = GetSummonClass(spell);
    if (classId == 0 || !caster)
        return nullptr;
    return FindObjectDef(classId, caster->kingdom);
}

// The four resource costs of a summon for the caster's kingdom and race.
void SummonResourceCost(int spell, const CWVisualObject& caster, std::uint32_t cost[kSpentResources]) {
    // PrepareSpellCast takes these amounts and CancelSpellCast gives them back. Neither keeps a
    // record of the sum, so the two match as long as the caster's kingdom, race and the definition
    // stay the same in between.
    GetRaceCost(SummonDefinition(spell, &caster), caster.race, cost);
}

} // namespace

// ---- The table ----

bool IsValidSpell(int spell) {
    return spell >= 0 && spell < kSpellCount;
}

// Compares the whole identifier, case included, and stops at the table's end entry, so that entry
// must stay last.
int FindSpell(const char* identifier) {
    if (!identifier)
        return kNoSpell;
    for (int spell = 0; kSpellIdentifiers[spell][0] != '\0'; ++spell)
        if (std::strcmp(kSpellIdentifiers[spell], identifier) == 0)
            return spell;
    return kNoSpell;
}

const char* GetSpellIdentifier(int spell) {
    // An invalid number gets the table's end entry instead of null, so the result can be read
    // without a test.
    return IsValidSpell(spell) ? kSpellIdentifiers[spell] : kSpellIdentifiers[kSpellCount];
}

const char* GetSpellDisplayName(int spell) {
    if (!IsValidSpell(spell))
        return "";
    return GetString(kSpellNamesSection, kSpellIdentifiers[spell], 0);
}

// Heal is the one spell whose range differs between kingdoms: it is read from the kingdom's record
// at each call, so a change there takes effect at once.
std::uint16_t GetSpellRange(int spell, const CWVisualObject* caster) {
    const TSpellRow* row = Row(spell);
    if (!row)
        return 0;
    if (spell == kHealSpell) {
        const TKingdom* record = caster ? GetKingdom(caster->kingdom) : nullptr;
        if (!record)
            return kHealRangeWithoutKingdom;
        const std::uint16_t range = record->healRange;
        return range;
    }
    return row->range;
}

// A summon costs as many whole creatures as the caster's manna pays for. With 95 manna and a
// creature at 30 the cost is 95 - 95 % 30 = 90, enough for three. With 20 manna the cost stays 30,
// which CastSpell then refuses unless the cast is free. Without a caster the result is 0 for a
// summon and the row's cost for the others.
std::uint16_t GetSpellManaCost(int spell, const CWVisualObject* caster) {
    const TSpellRow* row = Row(spell);
    if (!row)
        return 0;
    if (row->summonClass != 0) {
        const std::uint16_t unit = GetSummonUnitCost(spell, caster);
        const std::uint16_t manna = caster ? caster->GetManna() : 0;
        // The test for a unit cost of 0 must stay ahead of the remainder below, which would
        // otherwise divide by zero.
        if (manna <= unit || unit == 0)
            return unit;
        return static_cast<std::uint16_t>(manna - manna % unit);
    }
    if (spell == kCloakSpell && caster && caster->GetClassId() == kClassNinja)
        return kNinjaCloakCost;
    return row->cost;
}

std::uint32_t GetSpellCursor(int spell) {
    const TSpellRow* row = Row(spell);
    return row ? row->cursor : 0;
}

// The draw definition is looked up on the first call after start or TakeDownSpells. An invalid
// spell sets cursor 0.
void SetSpellCursor(int spell) {
    if (!g_spells.cursorCached) {
        g_spells.cursorDrawDef = FindDrawDef(kCursorDrawDef);
        g_spells.cursorCached = true;
    }
    GetViewServices().SetGameCursor(GetSpellCursor(spell));
}

// Answers for the cell alone: range, manna and the map's edge are not looked at, and CastSpell
// tests them itself. For an aim that needs an object, finding one that passes the filter is
// enough.
bool CanCastSpellAt(int spell, std::int16_t x, std::int16_t y) {
    const TSpellRow* row = Row(spell);
    if (!row)
        return false;
    const TShortPoint cell{x, y};
    switch (row->aim) {
    case kAimAnywhere:
        return true;
    case kAimObject:
        return FindObjectAtCell(cell, FilterFlagsAny, kObjUnit | kObjBuilding, 0) != nullptr;
    case kAimUnitInHealth:
        return FindObjectAtCell(cell, FilterUnitInHealth, 0, 0) != nullptr;
    case kAimUnit:
        return FindObjectAtCell(cell, FilterFlagsAny, kObjUnit, 0) != nullptr;
    case kAimHypnotizable:
        return FindObjectAtCell(cell, FilterNavalUnitReady, 0, 0) != nullptr;
    case kAimTeachable:
        return FindObjectAtCell(cell, FilterRace3Units, kObjUnit, 0) != nullptr;
    case kAimWater: {
        // A trial whirlpool, never run, answers for the 3 x 3 cells around
        // the aim.
        tagWhirlpoolCreateData record;
        // The aim is the middle of the 3 x 3 cells, so the object's tile is one up and one left:
        // aim (10, 10) covers cells 9 to 11. CastWhirlpool shifts by the same amount, and the two
        // must agree or the trial would answer for other cells.
        MakeWhirlpoolData(record, Short(x - 1), Short(y - 1), 0, kTrialWhirlpoolValue);
        // Added after the record is made, because MakeWhirlpoolData assigns the flags outright;
        // the result here is 4 | 0x200000 = 0x200004.
        record.flags |= kRecordForDisplay;
        CWVisualObject* trial = CreateObject(kKindWhirlpool, &record, kCreateLocal);
        if (!trial)
            return false;
        // The verdict is kept in a variable because the trial has to be destroyed whether it is
        // accepted or not.
        const bool accepted = trial->CanPlaceAt(Short(x - 1), Short(y - 1), 0) != 0;
        DestroyObject(trial);
        return accepted;
    }
    }
    return false;
}

tagIconDef* GetSpellBookIcon() {
    return FindIconDef(kSpellBookIcon);
}

// ---- Summoning ----

bool IsSummonSpell(int spell) {
    return GetSummonClass(spell) != 0;
}

// The value 0 stands both for an invalid spell and for one that summons nothing, so callers need a
// single test.
std::uint16_t GetSummonClass(int spell) {
    const TSpellRow* row = Row(spell);
    return row ? row->summonClass : 0;
}

// The manna price of one creature, from the part of its definition that belongs to the caster's
// race. A missing definition or race part and a negative price all give 0.
std::uint16_t GetSummonUnitCost(int spell, const CWVisualObject* caster) {
    TObjectDef* definition = SummonDefinition(spell, caster);
    const tagRaceDef* part = definition ? GetRaceDef(definition, caster->race) : nullptr;
    if (!part)
        return 0;
    const std::int32_t cost = part->cost[kResourceManna];
    return static_cast<std::uint16_t>(cost > 0 ? cost : 0);
}

// A cost of 90 at 30 each gives 3. The result is at least 1, so a free cast by a caster too poor
// for one creature still makes one. A unit cost of 0 is divided as 1, which avoids a division by
// zero; as the total is then 0 too, one creature results.
std::uint32_t GetSummonCount(std::uint16_t cost, std::uint16_t unitCost) {
    const std::uint32_t count = cost / (unitCost != 0 ? unitCost : 1u);
    return count != 0 ? count : 1;
}

// ---- The mage menus ----

std::uint8_t GetMenuSpellLevel(const tagMenuDef* menu, int spell) {
    // The level is the first byte of the entry's text, returned as stored with no conversion from
    // a digit. The first entry whose order bears the spell's identifier decides; 0 means the menu
    // does not offer the spell.
    if (!menu || !IsValidSpell(spell))
        return 0;
    for (const tagMenuEntry* entry = menu->first; entry; entry = entry->next)
        if (entry->order && std::strcmp(entry->order->name, kSpellIdentifiers[spell]) == 0)
            return static_cast<std::uint8_t>(entry->text[0]);
    return 0;
}

// The menus are asked in the order of kMageMenus and the first level other than 0 wins, so a spell
// that stands in several menus takes its level from the earliest.
std::uint8_t GetMageSpellLevel(int spell) {
    for (const char* name : kMageMenus)
        if (const std::uint8_t level = GetMenuSpellLevel(FindMenuDef(name), spell))
            return level;
    return 0;
}

// ---- The resource side of a cast ----

namespace {

// The aim of a caster's cast command: the centre of its target object, else
// its cell plus (1, 1).
bool GetCastAim(const CWVisualObject& caster, TShortPoint& aim) {
    // Returns false and leaves the aim unset when the caster has no command. A target handle that
    // no longer finds an object falls back to the cell of the command.
    const TProgramCmd* command = caster.currentCmd;
    if (!command)
        return false;
    if (const CWVisualObject* target =
            command->Handle() != 0 ? GetObjectByHandle(command->Handle()) : nullptr)
        aim = CentreCell(*target);
    else
        aim = TShortPoint{Short(command->X1() + 1), Short(command->Y1() + 1)};
    return true;
}

// A computer player's units that would stand in its own fire rain or freeze
// give way first.
void ClearAimForComputerPlayer(int spell, CWVisualObject& caster) {
    // The aim is filled in by the second test, so the code below may rely on it only because a
    // failure returns here.
    TShortPoint aim;
    if (!GetAiServices().HasComputerPlayer(caster.kingdom) || !GetCastAim(caster, aim))
        return;
    // Three cells to each side make a 7 x 7 square: an aim at (10, 10) covers cells 7 to 13 on
    // both axes, cut off at the map's edge.
    const TShortRect area = ClipToMap(aim.x - kGiveWayRadius, aim.y - kGiveWayRadius, aim.x + kGiveWayRadius,
                                      aim.y + kGiveWayRadius);
    ObjList* units = CollectObjectsInRect(area, FilterFlagsAny, kObjUnit, 0, kAllBlocks);
    const std::uint8_t kingdom = caster.kingdom;
    ForEachListed(units, [&](CWVisualObject& unit) {
        // Only units that the caster's kingdom may command are moved. The caster stays where it
        // is, since a new program would take the place of its own cast.
        if (&unit == &caster || Has(unit, kObjDying | kObjExcludedFromDamage) ||
            IsHostileObject(kingdom, &unit) || !SharesControlWith(unit, kingdom))
            return;
        // Units that are not living stay put for a freeze but still give way to fire rain.
        if (spell == kFreezeSpell && unit.Query(kQueryNotLiving, 0) != 0)
            return;
        GetAiServices().SetUnitMoveProgram(unit, aim.x, aim.y, kGiveWayDistance, kGiveWayMs);
    });
}

} // namespace

// Returns 1 to let the cast go on and 0 only when a summon cannot be paid. An invalid spell or a
// missing caster also gives 1, as there is nothing to pay here and the cast makes its own checks.
std::uint32_t PrepareSpellCast(int spell, TObjectHandle casterHandle) {
    if (!IsValidSpell(spell) || spell > kSpawnJinSpell)
        return 1;
    CWVisualObject* caster = casterHandle != 0 ? GetObjectByHandle(casterHandle) : nullptr;
    if (!caster)
        return 1;
    if (spell == kFireRainSpell || spell == kFreezeSpell) {
        ClearAimForComputerPlayer(spell, *caster);
        return 1;
    }
    if (!IsSummonSpell(spell))
        return 1;
    std::uint32_t cost[kSpentResources];
    SummonResourceCost(spell, *caster, cost);
    CTreasury* treasury = GetKingdomTreasury(caster->kingdom);
    // All resources are checked before any is taken, so a refused summon leaves the treasury
    // untouched. A kingdom without a treasury is refused too, with no message.
    if (treasury && treasury->HasAll(cost)) {
        treasury->SpendAll(cost);
        return 1;
    }
    // The shortage is shown only when the caster belongs to the kingdom played on this machine;
    // other kingdoms' failures stay silent.
    if (caster->kingdom == GetGameSettings().localKingdom && treasury)
        GetViewServices().AddMessage(treasury->GetShortageMessage(cost), kViewMessageColour);
    return 0;
}

// Call it at most once, and only after a PrepareSpellCast that returned 1, because nothing here
// remembers whether the resources were really taken. A nonzero `done` means the cast went through
// and the payment stands. If the caster no longer exists, nothing is returned, as its kingdom and
// race are needed to know the sum.
void CancelSpellCast(int spell, TObjectHandle casterHandle, std::uint32_t done) {
    if (done != 0 || !IsSummonSpell(spell))
        return;
    CWVisualObject* caster = casterHandle != 0 ? GetObjectByHandle(casterHandle) : nullptr;
    if (!caster)
        return;
    std::uint32_t cost[kSpentResources];
    SummonResourceCost(spell, *caster, cost);
    if (CTreasury* treasury = GetKingdomTreasury(caster->kingdom))
        treasury->AddAll(cost);
}

// ---- Effects ----

CWVisualObject* RevealAroundTarget(std::int16_t x, std::int16_t y, const CWVisualObject* caster,
                                   std::uint8_t radius) {
    // Null means that no revealer was made, which callers treat as normal. A caster whose sight is
    // smaller than the asked radius gets none.
    if (!caster || caster->sightRadius < radius)
        return nullptr;
    // The circle to reveal lies wholly inside the caster's sight when its centre is no farther
    // away than sight less radius. With sight 8 and radius 3 that is 5: a target offset of (3, 4)
    // gives 25 against 25 and needs no revealer, while (4, 4) gives 32 and gets one. Comparing
    // squares avoids a root.
    const std::int32_t inner = caster->sightRadius - radius;
    const std::int32_t dx = x - caster->tileX;
    const std::int32_t dy = y - caster->tileY;
    if (inner * inner >= dx * dx + dy * dy)
        return nullptr;
    tagFogRevealerCreateData record;
    MakeFogRevealerCreateData(record, x, y, caster->kingdom, 0, radius, 1);
    return CreateObject(kKindFogRevealer, &record, kCreateSummoned);
}

// A cloaked object gets no animation, which would otherwise show where it stands. The image is
// centred across the object and starts 10 pixels above its top edge.
CWVisualObject* ShowSpellAnimation(CWVisualObject* object, const char* name, std::uint32_t loops) {
    if (!object || (object->spellEffects & kEffectCloak))
        return nullptr;
    TShortRect rect;
    object->GetPixelTileRect(rect);
    tagAnimCreateData record;
    game::CreateObjData(record, Short(rect.left + (rect.right - rect.left) / 2),
                        Short(rect.top - kAnimationRaise), name, 0, loops, kAnimationDepth, kNoOwner, 0, 1, 1,
                        0, 0);
    return CreateObject(kKindAnimation, &record, 0);
}

// The corners are in pixels and are held to the map: with 128 cells the last pixel is 4095. A null
// name leaves the name field zeroed.
CWVisualObject* CreateMagicEffect(TShortPoint topLeft, TShortPoint lowerRight, const char* name,
                                  std::uint16_t count, std::uint32_t duration) {
    const std::int32_t last = std::max(GetMapSize() * 32 - 1, 0);
    const std::int16_t left = Short(std::clamp<std::int32_t>(topLeft.x, 0, last));
    const std::int16_t top = Short(std::clamp<std::int32_t>(topLeft.y, 0, last));
    const std::int16_t right = Short(std::clamp<std::int32_t>(lowerRight.x, 0, last));
    const std::int16_t bottom = Short(std::clamp<std::int32_t>(lowerRight.y, 0, last));
    tagMagicCreateData record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    CreateObjData(record, Short(left / 32), Short(top / 32), kKindMagic, 0, 0, kNoOwner);
    // Counts the whole record, 102 bytes, and not only the 56 of the base part.
    record.size = sizeof record;
    record.topLeft = PackPixelPoint(left, top);
    record.lowerRight = PackPixelPoint(right, bottom);
    record.duration = duration;
    record.count = count;
    // Copies at most 31 characters. The last byte keeps the zero from the memset, so a longer name
    // is cut but still terminated.
    if (name)
        std::strncpy(record.name, name, sizeof record.name - 1);
    return CreateObject(kKindMagic, &record, 0);
}

void MakeWhirlpoolData(tagWhirlpoolCreateData& record, std::int16_t x, std::int16_t y,
                       std::uint16_t casterHandle, std::uint32_t value) {
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    CreateObjData(record, x, y, kKindWhirlpool, 0, 0, 0);
    record.size = sizeof record;
    record.flags = value;
    record.casterHandle = casterHandle;
}

std::uint32_t GetLightningObjectCount() {
    return g_spells.lightningObjects;
}

// A decrease larger than the count stops at 0 instead of wrapping round to a huge unsigned number,
// which would make every later bolt coarse.
void ChangeLightningObjectCount(std::int32_t delta) {
    if (delta < 0 && g_spells.lightningObjects < static_cast<std::uint32_t>(-delta))
        g_spells.lightningObjects = 0;
    else
        g_spells.lightningObjects = static_cast<std::uint32_t>(g_spells.lightningObjects + delta);
}

// ---- Casting ----

namespace {

// Everything one cast needs, filled in by CastSpell and only read by the cast functions. The
// caster pointer may go stale while effects run, so it is to be read through Caster.
struct TCast {
    int spell = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    CWVisualObject* caster = nullptr;
    TObjectHandle casterHandle = 0;
    TShortPoint casterCentre;       // pixels: the top-left of the caster's centre cell
    CWVisualObject* unit = nullptr; // the unit target
    // The unit target if there is one, else the building; null on an empty cell. Range is measured
    // to it, and lightning strikes it.
    CWVisualObject* primary = nullptr;
    std::uint16_t cost = 0;
};

// Ask again after any step that can end objects, such as damage or a new program; a result from
// before that step may point to an object that is gone.
CWVisualObject* Caster(const TCast& cast) {
    return StillThere(cast.caster, cast.casterHandle);
}

// Falls back to kingdom 0 when the caster no longer exists, so the caller always has a kingdom to
// filter with.
std::uint8_t CasterKingdom(const TCast& cast) {
    const CWVisualObject* caster = Caster(cast);
    return caster ? caster->kingdom : 0;
}

// The common reveal of radius 3 and the spell's sound at the revealer, or at
// the caster when none was needed.
void RevealWithSound(const TCast& cast, std::uint8_t radius, const char* sound) {
    // A null sound reveals without playing anything, for spells that play their sound elsewhere or
    // have none here.
    CWVisualObject* caster = Caster(cast);
    CWVisualObject* revealer = RevealAroundTarget(cast.x, cast.y, caster, radius);
    if (sound)
        PlaySpellSound(revealer ? revealer : caster, sound, kSoundVolumeSoft);
}

// The stars fill the object's pixel rectangle widened by 4 pixels on each side.
void StarsOver(const CWVisualObject& object, std::uint16_t count, std::uint32_t duration) {
    TShortRect rect;
    object.GetPixelTileRect(rect);
    CreateMagicEffect(TShortPoint{Short(rect.left - kStarMargin), Short(rect.top - kStarMargin)},
                      TShortPoint{Short(rect.right + kStarMargin), Short(rect.bottom + kStarMargin)},
                      "magic_star", count, duration);
}

// The middle pixel of the aimed cell: cell 10 gives 10 * 32 + 16 = 336.
TShortPoint AimPixel(const TCast& cast) {
    return TShortPoint{Short(cast.x * 32 + 16), Short(cast.y * 32 + 16)};
}

// The point handed over is the cell's top-left pixel, not its middle: cell (10, 5) becomes (320,
// 160), packed as 0x00A00140. The caster is needed only for the reveal, so the rain falls without
// one.
bool CastFireRain(const TCast& cast) {
    if (!CWFireRainSpell::Create(PackPixelPoint(cast.x * 32, cast.y * 32), kFireRainDrops))
        return false;
    RevealWithSound(cast, kRevealRadius, nullptr);
    return true;
}

// Strikes the unit at the aim, or the building when no unit is there. The bolts are only the
// picture and need a caster to start from; the damage is dealt once, not per bolt, and also when
// the caster is missing.
bool CastLightning(const TCast& cast) {
    if (!cast.primary)
        return false; // nothing to strike
    CWVisualObject* caster = Caster(cast);
    if (caster) {
        const TShortPoint target = AimPixel(cast);
        // Read once before the loop, because the lightning class changes the count itself; all
        // three bolts of a cast thus look alike.
        const bool many = GetLightningObjectCount() >= kManyLightnings;
        for (std::uint32_t bolt = 0; bolt < kLightningBolts; ++bolt) {
            tagLightningCreateData record;
            std::memset(static_cast<void*>(&record), 0, sizeof record);
            CreateObjData(record, Short(cast.casterCentre.x / 32), Short(cast.casterCentre.y / 32),
                          kKindLightning, 0, 0, kNoOwner);
            record.size = sizeof record;
            record.sourceX = Short(cast.casterCentre.x + 16);
            record.sourceY = Short(cast.casterCentre.y + 16);
            record.targetX = target.x;
            record.targetY = target.y;
            record.segmentLength = many ? 15 : 4;
            record.stepLimit = many ? 6 : 3;
            // The first bolt is the main one and gets the stronger outward bias, so that the other
            // two differ from it in shape.
            record.outwardBias = bolt == 0 ? 9 : 5;
            record.inwardBias = 1;
            record.lifetime = kLightningLifetime;
            record.startColour = kLightningStartColour;
            record.endColour = kLightningEndColour;
            record.haloPairs = kLightningHaloPairs;
            record.mainBolt = bolt == 0 ? 1 : 0;
            CreateObject(kKindLightning, &record, 0);
        }
    }
    cast.primary->TakeDamage(kDamageMagic, kLightningDamage, cast.casterHandle);
    // The blow may have ended the caster, for instance when it was its own target, so the pointer
    // from above is not reused.
    caster = Caster(cast);
    PlaySpellSound(caster, "spells\\lightning.wav", kSoundVolumeLoud);
    RevealWithSound(cast, kRevealRadius, nullptr);
    return true;
}

bool CastHeal(const TCast& cast) {
    CWVisualObject* target = cast.unit;
    if (!IsLive(target) || target->Query(kQueryNotLiving, 0) != 0)
        return false;
    // A unit turned to stone gains no health, yet the cast counts as done: sound and animation
    // follow and the manna is spent.
    if (!(target->spellEffects & kEffectStone))
        target->Heal(kHealAmount);
    PlaySpellSound(target, "spells\\heal.wav", kSoundVolumeSoft);
    ShowSpellAnimation(target, "healing", 1);
    return true;
}

// Makes all creatures at the aimed cell. One that cannot be created is skipped and the loop goes
// on, so the cast succeeds when at least one was made, and the full cost is then due.
bool CastSummon(const TCast& cast) {
    CWVisualObject* caster = Caster(cast);
    if (!caster)
        return false;
    const std::uint16_t classId = GetSummonClass(cast.spell);
    const std::uint32_t count = GetSummonCount(cast.cost, GetSummonUnitCost(cast.spell, caster));
    const std::uint8_t kingdom = caster->kingdom;
    const std::uint8_t race = caster->race;
    bool made = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        tagObjCreateData record;
        CreateObjData(record, cast.x, cast.y, classId, race, kingdom, 0);
        CWVisualObject* creature = CreateObject(classId, &record, kCreateSummoned);
        if (!creature)
            continue;
        // The handle is taken before the program is set, since that may already end the creature
        // and the pointer alone could not tell. The sound is tied to the first creature, so a
        // group plays it once.
        const TObjectHandle handle = creature->GetHandle();
        creature->SetProgram(MakeAnimateProgram(0), kProgramPriorityDefault);
        if (!made && StillThere(creature, handle))
            PlaySpellSound(creature, "summon_spell", kSoundVolumeSoft);
        made = true;
    }
    return made;
}

// Blesses the 9 x 9 cells around the aim, every living or neutral unit that is not an enemy
// included. It succeeds and costs manna even when no unit is in the square.
bool CastBless(const TCast& cast) {
    const TShortRect area = ClipToMap(cast.x - 4, cast.y - 4, cast.x + 4, cast.y + 4);
    ForEachListed(CollectObjectsInRect(area, FilterFriendlyUnit, CasterKingdom(cast), 0, kAllBlocks),
                  [](CWVisualObject& object) {
                      object.StartSpellEffect(kBlessSpell, kBlessDuration, 0);
                      ShowSpellAnimation(&object, "bless", 1);
                  });
    RevealWithSound(cast, kRevealRadius, "spells\\bless.wav");
    return true;
}

// A missile's start: the caster's centre cell, in pixels, plus 16.
bool CastFreeze(const TCast& cast) {
    // The bolt is given the caster's handle and a target but no start point, so it cannot do
    // without a caster.
    if (!Caster(cast))
        return false;
    const TShortPoint target = AimPixel(cast);
    tagFreezeBoltCreateData record;
    MakeFreezeBoltData(record, target.x, target.y, kBoltSpeed, cast.casterHandle, kBoltImage,
                       FindDrawDef("freeze_ball_trail"), 0, kBoltDrawLevel, kBoltTrailInterval);
    record.period = kBoltPeriod;
    if (!CreateObject(kKindFreezeBolt, &record, 0))
        return false;
    RevealWithSound(cast, kRevealRadius, nullptr);
    return true;
}

// Reaches the 5 x 5 cells around the aim and takes friend and foe alike; only the caster is
// spared. Like bless, it succeeds with nobody in reach.
bool CastBerserk(const TCast& cast) {
    const TShortRect area = ClipToMap(cast.x - 2, cast.y - 2, cast.x + 2, cast.y + 2);
    CWVisualObject* caster = Caster(cast);
    ForEachListed(CollectObjectsInRect(area, FilterFlagsAny, kObjUnit, 0, kAllBlocks),
                  [&](CWVisualObject& object) {
                      if (&object == caster)
                          return;
                      object.StartSpellEffect(kBerserkSpell, kBerserkDuration, 0);
                      ShowSpellAnimation(&object, "curse", 1);
                  });
    RevealWithSound(cast, kRevealRadius, "spells\\confusion.wav");
    return true;
}

// The gem holds the target's handle, not the unit itself. It is created on the caster's tile and
// then put inside the caster, so the caster carries it from then on. If the gem cannot be made,
// nothing is spent.
bool CastSoulBind(const TCast& cast) {
    CWVisualObject* caster = Caster(cast);
    CWVisualObject* target = cast.unit;
    if (!caster || !target)
        return false;
    tagItemSoulCreateData record;
    CreateObjData(record, caster->tileX, caster->tileY, kSoulItemName, target->GetHandle(), 0);
    CWVisualObject* soul = CreateObject(kKindItemSoul, &record, 0);
    if (!soul)
        return false;
    caster->TakeInside(soul);
    StarsOver(*target, kStarShortCount, kStarDuration);
    return true;
}

// Works on the one unit at the aim; without it the cast fails and costs nothing. A ninja's cloak
// lasts 2000 against 45000 for any other caster.
bool CastCloak(const TCast& cast) {
    CWVisualObject* target = cast.unit;
    if (!target)
        return false;
    const CWVisualObject* caster = Caster(cast);
    const bool ninja = caster && caster->GetClassId() == kClassNinja;
    target->StartSpellEffect(kCloakSpell, ninja ? kNinjaCloakDuration : kCloakDuration, 0);
    PlaySpellSound(target, "spells\\invisible.wav", kSoundVolumeSoft);
    StarsOver(*target, kStarShortCount, kStarDuration);
    RevealWithSound(cast, kRevealRadius, nullptr);
    return true;
}

bool CastMagicVision(const TCast& cast) {
    RevealWithSound(cast, kMagicVisionRadius, "spells\\reveal.wav");
    // A square of 128 pixels around the middle of the aimed cell: for cell 10 it runs from 272 to
    // 400, with 336 at its centre.
    CreateMagicEffect(TShortPoint{Short(cast.x * 32 - 48), Short(cast.y * 32 - 48)},
                      TShortPoint{Short(cast.x * 32 + 80), Short(cast.y * 32 + 80)}, "magic_star",
                      kStarVisionCount, kStarDuration);
    // The reveal and the stars have already happened, so a cell without a unit is a complete cast
    // and is paid for.
    if (!cast.unit)
        return true;
    // Bit k for each player kingdom k that is in the game and with which the
    // caster shares its vision: the unit then shows itself to that kingdom.
    std::uint32_t mask = 0;
    if (CWVisualObject* caster = Caster(cast))
        for (std::uint8_t k = 1; k <= 8; ++k)
            if (GetKingdom(k) && SharesSightWith(*caster, k))
                mask |= 1u << k;
    cast.unit->StartSpellEffect(kMagicVisionSpell, kMagicVisionDuration, mask);
    return true;
}

bool CastRaiseDead(const TCast& cast) {
    CWVisualObject* caster = Caster(cast);
    if (!caster)
        return false;
    TShortRect rect;
    caster->GetTileRect(rect);
    // The reach is measured from the edges of the caster's cells, not from the aim: a caster on
    // cells 20 to 21 reaches from 12 to 29. The aimed cell plays no part in which bodies rise.
    const std::int32_t range = kSpellRows[kRaiseDeadSpell].range;
    // A falling unit leaves the object hash the moment it dies, so the hash
    // never holds a body: the bodies are looked up in the handle table, in
    // handle order, among the synchronised objects.
    const std::int32_t left = rect.left - range, top = rect.top - range;
    const std::int32_t right = rect.right + range, bottom = rect.bottom + range;
    ObjList* corpses = nullptr;
    const TObjectHandle highest = std::min(GetHighestHandleInUse(), kLastSyncedHandle);
    for (std::uint32_t h = kFirstSyncedHandle; h <= highest; ++h) {
        CWVisualObject* body = GetObjectByHandle(TObjectHandle(h));
        if (!body || !FilterFlag2NoQuery10009And10012(body, nullptr, 0) || body->tileX < left ||
            body->tileX > right || body->tileY < top || body->tileY > bottom)
            continue;
        // Created with the first body found, so a null list afterwards means that there is nothing
        // to raise.
        if (!corpses)
            corpses = new ObjList();
        corpses->AppendHandleUnique(TObjectHandle(h));
    }
    if (!corpses)
        return false;
    const std::uint8_t kingdom = caster->kingdom;
    const std::uint8_t race = caster->race;
    // One trial skeleton, never run, answers for each body whether a skeleton could stand on its
    // tile. It saves making and destroying a real one for every blocked place.
    tagObjCreateData trialRecord;
    CreateObjData(trialRecord, caster->tileX, caster->tileY, kClassSkeleton, race, kingdom, 0);
    trialRecord.flags |= kRecordForDisplay;
    CWVisualObject* trial = CreateObject(kClassSkeleton, &trialRecord, kCreateLocal);
    if (!trial) {
        // The list is normally freed by ForEachListed, which this early return does not reach.
        delete corpses;
        return false;
    }
    bool raised = false;
    ForEachListed(corpses, [&](CWVisualObject& corpse) {
        const std::int16_t x = corpse.tileX;
        const std::int16_t y = corpse.tileY;
        // Asked anew for each body, so a skeleton raised a moment ago can block the tile for
        // another body lying there. Such a body is left as it is.
        if (!trial->CanPlaceAt(x, y, kTrialPlacementLayer))
            return;
        tagObjCreateData record;
        CreateObjData(record, x, y, kClassSkeleton, race, kingdom, 0);
        // The skeleton is made before the body is removed, so a failed creation leaves the body
        // lying for a later try.
        CWVisualObject* skeleton = CreateObject(kClassSkeleton, &record, kCreateSummoned);
        if (!skeleton)
            return;
        const TObjectHandle handle = skeleton->GetHandle();
        DestroyObject(&corpse);
        // Removing the body and setting the program may both have effects on other objects, so the
        // skeleton is checked by its handle after each step.
        if (!StillThere(skeleton, handle))
            return;
        skeleton->SetProgram(MakeAnimateProgram(0), kProgramPriorityDefault);
        if (!StillThere(skeleton, handle))
            return;
        StarsOver(*skeleton, kStarShortCount, kStarSkeletonDuration);
        if (!raised)
            PlaySpellSound(skeleton, "spells\\ressurect.wav", kSoundVolumeSoft);
        raised = true;
    });
    DestroyObject(trial);
    return raised;
}

// Kingdom k takes bit k and bit 0 stays clear. If kingdoms 2 and 5 may command the caster, the
// mask is (1 << 2) | (1 << 5) = 36. With the caster gone the mask is 0.
bool CastHypnotize(const TCast& cast) {
    if (!cast.unit)
        return false;
    // Bit k for each player kingdom k that may command the caster: those
    // kingdoms then command the target as if it were their own.
    std::uint32_t mask = 0;
    if (CWVisualObject* caster = Caster(cast))
        for (std::uint8_t k = 1; k <= 8; ++k)
            if (SharesControlWith(*caster, k))
                mask |= 1u << k;
    cast.unit->StartSpellEffect(kHypnotizeSpell, kHypnotizeDuration, mask);
    ShowSpellAnimation(cast.unit, "hypnotise", 1);
    RevealWithSound(cast, kRevealRadius, nullptr);
    return true;
}

// The animation is built here and not by ShowSpellAnimation because it sits in the middle of the
// unit in both directions, has its own depth, and is shown over a cloaked unit as well.
bool CastTurnToStone(const TCast& cast) {
    CWVisualObject* target = cast.unit;
    if (!target)
        return false;
    const std::int32_t duration = GetGameRandom(kStoneMinDuration, kStoneMaxDuration, kRandomTagStone);
    target->StartSpellEffect(kTurnToStoneSpell, static_cast<std::uint32_t>(duration), 0);
    TShortRect rect;
    target->GetPixelTileRect(rect);
    tagAnimCreateData record;
    game::CreateObjData(record, Short(rect.left + (rect.right - rect.left) / 2),
                        Short(rect.top + (rect.bottom - rect.top) / 2), "turn_to_stone", 0, 1,
                        kStoneAnimationDepth, kNoOwner, 0, 1, 1, 0, 0);
    CreateObject(kKindAnimation, &record, 0);
    PlaySpellSound(target, "spells\\turn to stone.wav", kSoundVolumeLoud);
    RevealWithSound(cast, kRevealRadius, nullptr);
    return true;
}

// Unlike the trial in CanCastSpellAt, this record has value 0 and no display flag, so the object
// runs. It is made without a placement test here; a failed creation costs nothing.
bool CastWhirlpool(const TCast& cast) {
    tagWhirlpoolCreateData record;
    MakeWhirlpoolData(record, Short(cast.x - 1), Short(cast.y - 1), cast.casterHandle, 0);
    if (!CreateObject(kKindWhirlpool, &record, 0))
        return false;
    RevealWithSound(cast, kRevealRadius, nullptr);
    return true;
}

// The missile flies from the middle of the caster's centre cell, its top-left pixel plus 16, to
// the middle of the aimed cell.
bool CastFlameBolt(const TCast& cast) {
    if (!Caster(cast))
        return false;
    const TShortPoint target = AimPixel(cast);
    tagFlameBallCreateData record;
    MakeFlameBallData(record, Short(cast.casterCentre.x + 16), Short(cast.casterCentre.y + 16), target.x,
                      target.y, kBoltSpeed, cast.casterHandle, kBoltImage, FindDrawDef("flame_ball_trail"), 0,
                      kBoltDrawLevel, kBoltTrailInterval);
    record.period = kBoltPeriod;
    if (!CreateObject(kKindFlameBall, &record, 0))
        return false;
    PlaySpellSound(Caster(cast), "spells\\flame ball.wav", kSoundVolumeLoud);
    RevealWithSound(cast, kRevealRadius, nullptr);
    return true;
}

bool CastRaiseExperience(const TCast& cast) {
    CWVisualObject* caster = Caster(cast);
    CWVisualObject* target = cast.unit;
    // The conditions are checked here again because a cast may arrive without the aim test. The
    // pupil must be of a lower level than the teacher: a caster of level 4 can teach level 3 but
    // not another of level 4.
    if (!caster || !IsLive(target) || target->race != 3 ||
        (target->GetClassId() != kClassPeon && target->GetClassId() != kClassNinja &&
         target->GetClassId() != kClassMonk && target->GetClassId() != kClassPriest) ||
        target->level >= caster->level)
        return false;
    target->AddExperience(1, 0);
    PlaySpellSound(Caster(cast), "spells\\teach.wav", kSoundVolumeSoft);
    ShowSpellAnimation(target, "convert_exp", 1);
    return true;
}

// The reach is the caster's own sight and not a fixed number: sight 6 covers 13 x 13 cells around
// the aim. Only units hostile to the caster's kingdom are struck, and the cast succeeds even if
// there are none.
bool CastCurse(const TCast& cast) {
    CWVisualObject* caster = Caster(cast);
    if (!caster)
        return false;
    const std::int32_t r = caster->sightRadius;
    const TShortRect area = ClipToMap(cast.x - r, cast.y - r, cast.x + r, cast.y + r);
    ForEachListed(CollectObjectsInRect(area, FilterHostileUnit, caster->kingdom, 0, kAllBlocks),
                  [](CWVisualObject& object) {
                      object.StartSpellEffect(kCurseSpell, kCurseDuration, 0);
                      ShowSpellAnimation(&object, "curse", 1);
                  });
    RevealWithSound(cast, kRevealRadius, "spells\\curse.wav");
    return true;
}

// Carries the spell out; false when it found nothing to act on (nothing is
// then spent).
bool CarryOut(const TCast& cast) {
    // A new spell needs a case here besides its identifier and row; without one it falls to the
    // default, does nothing and costs nothing.
    switch (cast.spell) {
    case kFireRainSpell:
        return CastFireRain(cast);
    case kLightningSpell:
        return CastLightning(cast);
    case kHealSpell:
        return CastHeal(cast);
    case kSpawnCarpetSpell:
    case kSpawnBatSpell:
    case kSpawnStoneGolemSpell:
    case kSpawnDragonSpell:
    case kSpawnJinSpell:
        return CastSummon(cast);
    case kBlessSpell:
        return CastBless(cast);
    case kFreezeSpell:
        return CastFreeze(cast);
    case kBerserkSpell:
        return CastBerserk(cast);
    case kSoulBindSpell:
        return CastSoulBind(cast);
    case kCloakSpell:
        return CastCloak(cast);
    case kMagicVisionSpell:
        return CastMagicVision(cast);
    case kRaiseDeadSpell:
        return CastRaiseDead(cast);
    case kHypnotizeSpell:
        return CastHypnotize(cast);
    case kTurnToStoneSpell:
        return CastTurnToStone(cast);
    case kWhirlpoolSpell:
        return CastWhirlpool(cast);
    case kFlameBoltSpell:
        return CastFlameBolt(cast);
    case kRaiseExpSpell:
        return CastRaiseExperience(cast);
    case kCurseSpell:
        return CastCurse(cast);
    default:
        return false;
    }
}

} // namespace

// Returns 0 when the cast is refused before it starts: bad spell, too little manna, off the map or
// out of range. It returns 1 once the spell's function has run, even if that found nothing to act
// on. A free cast skips the manna check and the payment, but map and range still apply.
std::uint32_t CastSpell(int spell, std::int16_t x, std::int16_t y, TObjectHandle targetHandle,
                        TObjectHandle casterHandle, std::uint32_t flags) {
    if (!IsValidSpell(spell))
        return 0;
    const bool free = (flags & kCastSpellFree) != 0;
    TCast cast;
    cast.spell = spell;
    cast.casterHandle = casterHandle;
    cast.caster = casterHandle != 0 ? GetObjectByHandle(casterHandle) : nullptr;
    if (cast.caster) {
        TShortRect rect;
        cast.caster->GetTileRect(rect);
        // The tile rectangle includes its last cell. Cells 10 to 12 give 3 / 2 + 10 = 11 and so
        // pixel 352; a single cell 10 gives pixel 320.
        cast.casterCentre = TShortPoint{Short(((rect.right - rect.left + 1) / 2 + rect.left) * 32),
                                        Short(((rect.bottom - rect.top + 1) / 2 + rect.top) * 32)};
    }
    // The cost decides the number of summoned creatures, free or not.
    cast.cost = GetSpellManaCost(spell, cast.caster);
    if (!free && cast.caster && cast.cost > cast.caster->GetManna())
        return 0;

    CWVisualObject* target = targetHandle != 0 ? GetObjectByHandle(targetHandle) : nullptr;
    // A target that still exists overrides the given cell, so the spell follows a unit that has
    // moved since the order. This must happen before the map check and before the cell is stored.
    if (target) {
        const TShortPoint centre = CentreCell(*target);
        x = centre.x;
        y = centre.y;
    }
    // A cast aimed off the map acts on nothing and costs nothing.
    if (!IsOnMap(x, y))
        return 0;
    cast.x = x;
    cast.y = y;

    CWVisualObject* building = nullptr;
    // A dying target still sets the aim but is not taken as the target itself; the cell is
    // searched for another object instead.
    if (IsLive(target)) {
        if (Has(*target, kObjUnit))
            cast.unit = target;
        if (Has(*target, kObjBuilding))
            building = target;
    }
    const TShortPoint cell{x, y};
    // The search runs even when the target is a building. A unit registered at the same cell then
    // becomes the primary target ahead of that building.
    if (!cast.unit)
        cast.unit = FindObjectAtCell(cell, FilterFlagsAny, kObjUnit, 0);
    if (!building)
        building = FindObjectAtCell(cell, FilterFlagsAny, kObjBuilding, 0);
    cast.primary = cast.unit ? cast.unit : building;

    // Range: from the caster to the cell, or to the target's nearest side.
    if (cast.caster) {
        // One cell of slack is added to the range. With range 12, an empty cell may be 13 away; a
        // target 4 cells wide may be 12 + 1 + 2 = 15 away, as half its width is allowed for.
        // Without a caster there is no range to test.
        const std::int32_t range = GetSpellRange(spell, cast.caster);
        if (!cast.primary) {
            if (DistanceToObject(x, y, *cast.caster) > range + 1)
                return 0;
        } else if (ObjectDistance(*cast.primary, *cast.caster) > range + 1 + cast.primary->width / 2) {
            return 0;
        }
    }

    if (!CarryOut(cast))
        return 1;
    // The payment comes last, so a failed cast is free. The caster is looked up again, as the
    // spell may have ended it, and its manna may have fallen since the first check, so the
    // subtraction stops at 0.
    if (!free)
        if (CWVisualObject* caster = Caster(cast))
            caster->SetManna(static_cast<std::uint16_t>(
                caster->GetManna() >= cast.cost ? caster->GetManna() - cast.cost : 0));
    return 1;
}

// ---- The spell class table ----

void InitSpellClassTable() {
    // Clearing first leaves 0 for each spell whose order definition is missing, instead of a class
    // from an earlier game.
    ClearSpellClassTable();
    for (int spell = 0; spell < kSpellCount; ++spell)
        if (const tagOrderDef* order = FindOrderDef(kSpellIdentifiers[spell]))
            g_spells.classes[spell] = GetClass(order->className);
}

void ClearSpellClassTable() {
    std::fill(std::begin(g_spells.classes), std::end(g_spells.classes), std::uint16_t{0});
}

std::uint16_t GetSpellClass(int spell) {
    return IsValidSpell(spell) ? g_spells.classes[spell] : 0;
}

void SetSpellClass(int spell, std::uint16_t classId) {
    if (IsValidSpell(spell))
        g_spells.classes[spell] = classId;
}

// Writes the tag and then every entry as 16 bits, with no count in front. The reader relies on the
// same number of entries, so changing it breaks existing saves.
int SaveSpellClassTable(CSaveWriter& writer) {
    WriteSaveU32(writer, kMagicChunkTag);
    for (const std::uint16_t classId : g_spells.classes)
        WriteSaveU16(writer, classId);
    return kSaveOk;
}

// Reads into a local array and copies it over only when everything arrived, so a failed load
// leaves the current table as it was. The reader's state is tested before the tag, so a save that
// ends early is reported as failed and not as wrongly tagged.
int LoadSpellClassTable(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kMagicChunkTag)
        return kLoadWrongTag;
    std::uint16_t classes[kSpellClassTableEntries];
    for (std::uint16_t& classId : classes)
        classId = ReadSaveU16(reader);
    if (reader.Failed())
        return kLoadFailed;
    std::copy(std::begin(classes), std::end(classes), std::begin(g_spells.classes));
    return kLoadOk;
}

// The cursor pointer and its flag are cleared together: with the flag left set, the next
// SetSpellCursor would not look the definition up again.
void TakeDownSpells() {
    ClearSpellClassTable();
    DestroyFireRainSpells();
    g_spells.cursorDrawDef = nullptr;
    g_spells.cursorCached = false;
}

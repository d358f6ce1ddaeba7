// The spells: the table of the 21 spells that units and magic items cast
// (identifiers, ranges, manna costs, cursors, where each may be aimed), the
// levels at which the mage menus offer them, the resource side of a cast, the
// class table that a saved game keeps, and CastSpell, which carries a spell
// out for a caster at a cell or on a target object.
//
// A spell is named by its number (0 to 20, the index into the table); every
// routine here refuses a number outside that range with a neutral answer
// (range 0, cost 0, cursor 0, never castable, no effect).
//
// The effects a spell makes (missiles, lightning, the "magic" clouds,
// whirlpools, fire rain, fog revealers, animations) are objects of their own
// kinds made through CreateObject; a kind that no class makes is simply not
// made, and the spell then goes on as it does when a creation fails.
#pragma once

#include "game/objects/core/ObjectGeometry.h"

#include <cstddef>
#include <cstdint>

class CSaveReader;
class CSaveWriter;
class CWVisualObject;
struct tagIconDef;
struct tagMenuDef;

using TObjectHandle = std::uint16_t;

// ---- The spell numbers ----

enum ESpellId : int {
    kFireRainSpell = 0,
    kLightningSpell = 1,
    kHealSpell = 2,
    kSpawnCarpetSpell = 3,
    kSpawnBatSpell = 4,
    kBlessSpell = 5,
    kFreezeSpell = 6,
    kBerserkSpell = 7,
    kSoulBindSpell = 8,
    kCloakSpell = 9,
    kSpawnStoneGolemSpell = 10,
    kMagicVisionSpell = 11,
    kRaiseDeadSpell = 12,
    kHypnotizeSpell = 13,
    kTurnToStoneSpell = 14,
    kWhirlpoolSpell = 15,
    kSpawnDragonSpell = 16,
    kFlameBoltSpell = 17,
    kRaiseExpSpell = 18,
    kSpawnJinSpell = 19,
    kCurseSpell = 20,
};

constexpr int kSpellCount = 21;
// An identifier and its zero fit in this many bytes.
constexpr std::size_t kSpellIdentifierSize = 32;

// The two aiming cursors of the table.
constexpr std::uint32_t kSpellCursorAttack = 101;
constexpr std::uint32_t kSpellCursorCast = 102;

// CastSpell's flags: a free cast checks and spends no manna.
constexpr std::uint32_t kCastSpellFree = 0x1;

// ---- The table ----

// True for 0 to 20.
bool IsValidSpell(int spell);
// The spell number of an identifier (exact comparison), -1 (kNoSpell of the
// unit services) for an unknown or null identifier.
int FindSpell(const char* identifier);
// The identifier of a spell ("spell_firerain" ...); "" for a number outside
// the table.
const char* GetSpellIdentifier(int spell);
// The spell's name for the player: the text of section "spell_names" under
// its identifier; "" for a number outside the table.
const char* GetSpellDisplayName(int spell);
// The casting range in cells. Heal uses the heal range of the caster's
// kingdom (3 without a caster or kingdom); magic vision answers 1024.
std::uint16_t GetSpellRange(int spell, const CWVisualObject* caster);
// The manna a cast costs the caster (the caster may be null). A summoning
// spell costs the summoned class's unit cost u when the caster has at most u
// manna, else the largest multiple of u the caster's manna holds; cloak costs
// a ninja 20.
std::uint16_t GetSpellManaCost(int spell, const CWVisualObject* caster);
// The cursor id of the spell's aim (101 or 102).
std::uint32_t GetSpellCursor(int spell);
// Makes the spell's aiming cursor current; the first call also takes the draw
// definition "item_potion1" into use.
void SetSpellCursor(int spell);
// Whether the spell may be aimed at the map cell (x, y): most spells
// anywhere, some only at a fitting object registered at the cell.
bool CanCastSpellAt(int spell, std::int16_t x, std::int16_t y);
// The icon "item_book1".
tagIconDef* GetSpellBookIcon();

// ---- Summoning ----

// True for the summoning spells 3, 4, 10, 16 and 19.
bool IsSummonSpell(int spell);
// The class a summoning spell makes (22 carpet, 15 bat, 16 troll, 32
// dragon, 30 jinn); 0 for any other spell.
std::uint16_t GetSummonClass(int spell);
// The u16 manna cost of one summoned creature for the caster's kingdom and
// race (0 without a definition or caster).
std::uint16_t GetSummonUnitCost(int spell, const CWVisualObject* caster);
// How many creatures a cast of that cost summons: cost / unit cost, at least
// 1 (a unit cost of 0 counts as 1).
std::uint32_t GetSummonCount(std::uint16_t cost, std::uint16_t unitCost);

// ---- The mage menus ----

// The byte of the menu entry whose order name equals the spell's identifier
// (the first byte of the entry's text), 0 when the menu has none or for a
// null menu.
std::uint8_t GetMenuSpellLevel(const tagMenuDef* menu, int spell);
// The first non-zero GetMenuSpellLevel of the menus "e_mage", "a_mage" and
// "r_mage", in that order; 0 when none offers the spell.
std::uint8_t GetMageSpellLevel(int spell);

// ---- Casting ----

// The resource side of the start of a cast command: 1 to go on, 0 to refuse.
// A summoning spell spends the summoned class's four resource costs from the
// caster kingdom's treasury (refused with the shortage message for the local
// player when it cannot pay); fire rain and freeze cast by a computer player
// send its own units near the aim point towards it first. Other spells, and
// numbers above 19, answer 1.
std::uint32_t PrepareSpellCast(int spell, TObjectHandle casterHandle);
// The end of a cast command: a summoning spell that did not complete
// (done 0) gives its four resource costs back.
void CancelSpellCast(int spell, TObjectHandle casterHandle, std::uint32_t done);

// Carries the spell out for the caster (which may be none) at the cell
// (x, y) or on the target object. 0 when the caster lacks the manna, the
// target or cell is out of range, or the number is no spell; otherwise 1,
// also when the spell found nothing fitting to act on (then nothing is
// spent). Unless the cast is free (kCastSpellFree) the caster pays the cost
// once the spell has acted.
std::uint32_t CastSpell(int spell, std::int16_t x, std::int16_t y, TObjectHandle targetHandle,
                        TObjectHandle casterHandle, std::uint32_t flags);

// ---- Effects that other code uses too ----

// A fog revealer of the given radius at (x, y) for the caster's kingdom, so
// that its owner sees what the spell does there; null (nothing made) without
// a caster, when the caster sees less far than the radius, or when the point
// lies well inside the caster's own sight.
CWVisualObject* RevealAroundTarget(std::int16_t x, std::int16_t y, const CWVisualObject* caster,
                                   std::uint8_t radius);
// A one-off animation of the draw definition `name` centred over the object,
// 10 pixels above its top, played `loops` times; nothing (null) for a
// cloaked object or when the animation cannot be made.
CWVisualObject* ShowSpellAnimation(CWVisualObject* object, const char* name, std::uint32_t loops);
// A "magic" cloud of `count` animations `name` over the pixel rectangle
// (clamped to the map) for `duration` ms; null when it cannot be made.
CWVisualObject* CreateMagicEffect(TShortPoint topLeft, TShortPoint lowerRight, const char* name,
                                  std::uint16_t count, std::uint32_t duration);

// ---- The spell class table (chunk 'magk') ----

constexpr int kSpellClassTableEntries = 32;
constexpr std::size_t kSpellClassChunkSize = 4 + 2 * kSpellClassTableEntries;

// Fills the table when a game starts: for each spell, the class named by the
// order definition of its identifier (0 without one).
void InitSpellClassTable();
// Clears the table (the end of a game, a load that failed).
void ClearSpellClassTable();
// The class of a spell's order, 0 for a number outside the table.
std::uint16_t GetSpellClass(int spell);
void SetSpellClass(int spell, std::uint16_t classId);
// Chunk 'magk': the tag and the 32 u16 entries. Answers kSaveOk.
int SaveSpellClassTable(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag, changing nothing,
// for another one; a chunk cut short answers kLoadFailed, changing nothing.
int LoadSpellClassTable(CSaveReader& reader);

// The end of a game and the take-down of a failed load: the class table is
// cleared and the fire-rain spawners still waiting are deleted.
void TakeDownSpells();

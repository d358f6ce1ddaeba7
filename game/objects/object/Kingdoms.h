// The twelve kingdoms of a game: 1 to 8 are the players', 9 "Rescue" (units
// waiting to be rescued), 10 "Nature" (animals and the world's own objects),
// 0 owns neutral objects. Each has one TKingdom record in a fixed table.
//
// TKingdom is a packed block of 294 bytes, kept byte-exact in memory because
// saved games hold it whole. Its fields are read and written by value: a
// pointer or reference to one of them may be misaligned. Its three object
// fields (the buildings list, the units list and the treasury) hold 32-bit
// ids: each is the kingdom's index + 1 while the object exists, resolved by
// GetKingdomBuildings, GetKingdomUnits and GetKingdomTreasury. A saved game
// holds the save ids of the three objects there instead.
//
// The table and the diplomacy matrix are saved together as chunk 'king'.
#pragma once

#include <cstddef>
#include <cstdint>

class CSaveReader;
class CSaveWriter;
class CTreasury;
class CWVisualObject;
class ObjList;

constexpr int kKingdomCount = 12;
constexpr std::uint8_t kKingdomRescue = 9;
constexpr std::uint8_t kKingdomNature = 10;
constexpr std::size_t kKingdomRecordSize = 294;
constexpr std::size_t kKingdomNameSize = 36;
constexpr std::size_t kKingdomPlayerSize = 32;

#pragma pack(push, 1)
struct TKingdom {
    std::uint32_t inUse;              // 0: non-zero while in use
    std::uint8_t index;               // 4
    std::uint8_t setupSlot;           // 5: the index for kingdoms 0-8, else 0
    std::uint16_t crusadeCounter;     // 6: crusades the kingdom has begun (numbers its anchors)
    std::uint16_t flags;              // 8
    std::uint16_t aiFlags;            // 10
    char player[kKingdomPlayerSize];  // 12: the name shown in diplomacy messages
    char name[kKingdomNameSize];      // 44: the kingdom's name
    std::uint8_t initByte;            // 80: InitKingdom's fourth argument
    std::uint8_t race;                // 81: index into the race names (0 none, 1 European ...)
    std::uint32_t buildingsId;        // 82: every object of the kingdom that is not a unit
    std::uint32_t unitsId;            // 86
    std::uint32_t treasuryId;         // 90
    std::uint16_t population;         // 94: units counted
    std::uint16_t housingCapacity;    // 96
    std::uint16_t popLimit;           // 98
    char aiScript[64];                // 100
    std::int16_t startX;              // 164
    std::int16_t startY;              // 166
    std::uint32_t peonResAmount[10];  // 168: gold, stone, food, wood, ...
    std::uint16_t oreFloatation;      // 208
    std::uint16_t academy;            // 210: what the finished academies add, 10 each
    std::uint16_t crusadeAnchor;      // 212
    std::uint16_t castles;            // 214
    std::uint16_t maxExp;             // 216: highest level an object of the kingdom reaches
    std::uint16_t expSpeed;           // 218: divisor of the level threshold
    std::uint16_t handAttackBonus;    // 220
    std::uint16_t rangeAttackBonus;   // 222
    std::uint16_t defenceBonus;       // 224
    std::uint16_t siegeAttackBonus;   // 226
    std::uint32_t nobility;           // 228
    std::uint16_t heroVsHeroBonus;    // 232
    std::uint16_t hpBonus;            // 234
    std::uint16_t healRange;          // 236
    std::uint16_t priestAttackBonus;  // 238
    std::uint32_t mercenariesAllowed; // 240
    std::uint32_t heroRecruit;        // 244
    std::uint16_t mercenariesBonus;   // 248
    std::uint16_t loanAmount;         // 250
    std::uint16_t loanResType;        // 252
    std::uint16_t tradeDebit;         // 254
    std::uint16_t markets;            // 256: objects of the kingdom that answer IsMarket
    std::uint16_t objInShips;         // 258: percentage added to every holder's capacity
    std::uint32_t cowPoaching;        // 260
    std::uint16_t mannaRestoration;   // 264
    std::uint32_t tradeItems;         // 266
    std::int16_t kungFuExp;           // 270
    std::uint16_t monkInitExp;        // 272
    std::uint32_t kungFu;             // 274
    std::uint16_t tradeProfit;        // 278
    std::uint32_t heal;               // 280
    std::uint16_t spyCount;           // 284
    std::uint32_t canRescue;          // 286
    std::uint32_t secondFlag;         // 290
};
#pragma pack(pop)

static_assert(sizeof(TKingdom) == kKingdomRecordSize);
static_assert(offsetof(TKingdom, population) == 94 && offsetof(TKingdom, peonResAmount) == 168);
static_assert(offsetof(TKingdom, mannaRestoration) == 264 && offsetof(TKingdom, canRescue) == 286);

// The size of chunk 'king': the tag, the matrix, and per kingdom the record
// and its three object ids.
constexpr std::size_t kKingdomChunkSize = 4 + 576 + kKingdomCount * (kKingdomRecordSize + 12);

// Zeroes the whole table (before a game is set up). Treasuries and lists
// left from an earlier game are deleted. Returns 0.
int ClearKingdoms();
// Sets a kingdom up: a record already in use is returned unchanged. Otherwise
// it is marked in use and takes, in this order, the player name and the
// kingdom name (each copied when given, cut to fit), its index, setup slot and
// fourth argument, a new treasury, units list and buildings list (each left
// out when memory is short; "Nature" and "Rescue" replace the kingdom names of
// 10 and 9), then its defaults. Null for an index outside 0-11.
TKingdom* InitKingdom(std::uint32_t index, const char* playerName, const char* kingdomName,
                      std::uint8_t value);
// Deletes the kingdom's treasury and lists and zeroes its record; nothing
// for an index outside 0-11.
void ResetKingdom(std::uint32_t index);
// ResetKingdom for every kingdom (the end of a game).
void ResetKingdoms();
// The record of a kingdom in use; null for one not in use or an index
// outside 0-11.
TKingdom* GetKingdom(std::uint32_t index);
// The kingdom's treasury, whether or not the record is in use; null when it
// has none or for an index outside 0-11.
CTreasury* GetKingdomTreasury(std::uint32_t index);
// The kingdom's lists of units and of every other object (buildings and the
// rest), whether or not the record is in use; null when it has none or for
// an index outside 0-11.
ObjList* GetKingdomUnits(std::uint32_t index);
ObjList* GetKingdomBuildings(std::uint32_t index);

// Sets every building of kingdoms 1-11 back to its base area effect, then
// lets each building that has an area effect apply it to its surroundings
// again. Run after a scenario is loaded and after every change of diplomacy,
// since an effect's amount depends on the relation between the kingdoms.
void ReapplyBuildingEffects();

// Enters an object into a kingdom: a unit joins the units list (and the
// population unless it stands outside it), anything else the buildings list
// (a complete building adds its race part's housing, a market counts). The
// object's kingdom byte becomes the kingdom and the interface's population
// counter is refreshed. Answers 1; 0, changing nothing, for a kingdom outside
// 0-11 or no object.
std::uint32_t AddKingdomObject(CWVisualObject* object, std::uint32_t kingdom);
// Takes an object out of a kingdom (0: its own kingdom): the reverse of
// AddKingdomObject, except that housing never falls below 1, no counter
// below 0, and the object's kingdom byte is left as it is. Answers 1; 0,
// changing nothing, for a kingdom outside 0-11 or no object.
std::uint32_t RemoveKingdomObject(CWVisualObject* object, std::uint32_t kingdom);
// True, setting `flag` to 1, for a rescuable unit (flags 0x10 and 0x10000)
// of a player kingdom 1-8 that is in use and may rescue; else false with
// `flag` untouched.
bool CanRescueObject(CWVisualObject* object, std::uint32_t& flag);

// Chunk 'king': the tag, the 144 diplomacy entries (u32 each), then for
// kingdoms 0-11 the 294-byte record followed by the ids of its buildings
// list, units list and treasury (u32 each, also in the record's fields);
// the three objects are registered as chunks of their own (save types 4, 4
// and 11). Answers kSaveOk.
int SaveKingdoms(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag for another one.
// Otherwise restores the matrix, the records and their objects in place of
// the current ones. A bad chunk (short, a record in use under another index,
// an id of the wrong type or one that names an object twice, a treasury of
// another kingdom) answers kLoadFailed and keeps the current state.
int LoadKingdoms(CSaveReader& reader);

// False for a kingdom not in use; else population >= min(housing capacity,
// pop limit).
bool IsPopulationFull(std::uint32_t index);
// min(housing capacity, pop limit); 0 for a kingdom not in use.
std::uint16_t GetPopulationLimit(std::uint32_t index);

// Object definitions: everything the data files say about each object class
// (names, per-race pictures, sounds, menu, costs, ranges, damage factors,
// tech-tree state). The whole set is held twelve times, in blocks of 256
// records, one block per player slot, so that each player's copy can change
// during play. A definition has the same record index in every block.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

#include <cstdint>

class CHashIni;

constexpr int kObjDefBlocks = 12;
constexpr int kObjDefsPerBlock = 256;
constexpr int kRaceCount = 3;
constexpr int kPictureSlots = 18;
constexpr int kResourceKinds = 5; // gold, stone, food, wood, manna
constexpr int kDamageKinds = 8;

// Picture slots of a race part.
enum : int {
    PIC_CURRENT = 0, // `image`, the picture in use
    PIC_BASE = 1,    // `image` as loaded
    PIC_IDLE,
    PIC_IDLE2,
    PIC_ATTACK,
    PIC_ATTACK2,
    PIC_SPELL,
    PIC_CAPTURE,
    PIC_BUILD,
    PIC_DIG,
    PIC_CHOP,
    PIC_DIE,
    PIC_MURDER,
    PIC_MINE,
    PIC_MILK,
    PIC_CARRYMILK,
    PIC_CARRYMEAT,
    PIC_C = 17, // `image_c`
};

// Sound slots of a race part.
enum : int { SND_CREATE = 0, SND_SELECT, SND_ATTACK, SND_DIE, SND_COMMAND, SND_COUNT };

// Definition flags.
enum : WORD {
    OBJDEF_UNIT = 0x0001,
    OBJDEF_BUILDING = 0x0002,
    OBJDEF_ITEM = 0x0004,
    OBJDEF_UPGRADE = 0x0008,
    OBJDEF_TECHNOLOGY = 0x0010,
    OBJDEF_ANIMAL = 0x0020,
    OBJDEF_COMM = 0x0040,
    OBJDEF_EURO = 0x0080,
    OBJDEF_ARAB = 0x0100,
    OBJDEF_ASIA = 0x0200,
    OBJDEF_MOUNTED = 0x0400,
};

// Class-group codes of the enter and accept lists.
enum : WORD {
    CLASSGROUP_ALLUNITS = 4096,
    CLASSGROUP_INFANTRY = 4097,
    CLASSGROUP_MOUNTED = 4098,
    CLASSGROUP_EARTH = 4099,
    CLASSGROUP_WATER = 4100,
    CLASSGROUP_AIR = 4101,
};

struct tagDrawDef;
struct tagSoundDef;
struct tagIconDef;
struct tagMenuDef;
struct tagOrderDef;
struct TObjectDef;

// A list of class ids or class-group codes.
struct TClassList {
    std::uint32_t count;
    std::uint32_t capacity;
    WORD* items;
};

// A list of definitions of the same block.
struct TObjectDefList {
    std::uint32_t count;
    std::uint32_t capacity;
    TObjectDef** items;
};

struct tagRaceDef {
    char displayName[32];
    tagDrawDef* pictures[kPictureSlots];
    tagSoundDef* sounds[SND_COUNT];
    tagMenuDef* menu;
    tagIconDef* icons[2]; // current and base
    tagOrderDef* order;
    BYTE fogRange;
    BYTE range; // table value 1: the attack range (units table)
    BYTE minAttackRange;
    std::int16_t health;  // table value 2: hit points
    std::int16_t attack;  // table value 3 (units table)
    std::int16_t defence; // table value 4 (units table)
    std::int16_t maxManna;
    std::int32_t cost[kResourceKinds];
    std::int32_t buildTime; // ms
    std::int16_t holderCapacity;
    BYTE damage[kDamageKinds][2];
    std::int16_t popCount;
    BYTE forbidden;
    BYTE available;
    TObjectDefList* depend;
    TObjectDefList* required;
};

struct TObjectDef {
    WORD classId; // 0 = free record
    char className[32];
    char displayName[32];
    tagRaceDef race[kRaceCount]; // euro, arab, asia
    WORD flags;
    TClassList* accept;
    TClassList* enter;
    BYTE terrain;
    BYTE singleInstance;
    std::int32_t created;
    std::int32_t destroyed;
    std::int32_t reserved;
    std::int32_t alive;
    std::int32_t doneMark;
    std::int16_t resistance[4];
    BYTE hasResistance;
};

// The table: kObjDefBlocks x kObjDefsPerBlock records, and the number of
// records in use in every block.
extern QUOR_API TObjectDef* g_pObjDef;
extern QUOR_API WORD g_wObjDefCount;

// Loads orders and menus, then every object definition. Null, or the menu
// loader's error.
QUOR_API TError LoadObjectDefs();
// Frees every list, count 0, and forgets the class names added for upgrades
// and technologies.
QUOR_API void FreeObjectDefs();
// Null for class 0, a block of 12 or more, or no definition.
QUOR_API TObjectDef* FindObjectDef(WORD classId, int block = 0);
QUOR_API TObjectDef* FindObjectDef(const char* className, int block = 0);
// The definition of a class in a block, with its race's current picture cached.
QUOR_API TObjectDef* UseObjectDef(WORD classId, int race, int block);
// Races 1 euro, 2 arab, 3 asia; race 0 counts as 1.
QUOR_API const char* GetClassName(const TObjectDef* def, int race);
QUOR_API tagRaceDef* GetRaceDef(TObjectDef* def, int race);
QUOR_API const tagRaceDef* GetRaceDef(const TObjectDef* def, int race);
QUOR_API tagDrawDef* GetDrawDef(const TObjectDef* def, int race);
QUOR_API tagMenuDef* GetMenuDef(const TObjectDef* def, int race);
QUOR_API void ObjCreated(TObjectDef* def);
QUOR_API void ObjDestroyed(TObjectDef* def);
QUOR_API void ObjCaptured(TObjectDef* def);
QUOR_API int IsAvail(const TObjectDef* def, int race);
QUOR_API int IsEnabled(const TObjectDef* def, int race);
QUOR_API int IsAvail(const tagOrderDef* order, int block);
QUOR_API int IsEnabled(const tagOrderDef* order, int block, int race);

// The switch that makes every availability test pass.
QUOR_API void SetAllEnabled(int on);
QUOR_API int GetAllEnabled();

// The checksum of the definitions, from the data alone; the one kept after
// loading.
QUOR_API DWORD ComputeObjectDefsChecksum();
QUOR_API DWORD GetObjectDefsChecksum();

// ---- Loading steps, for the loader and its tests ----
// Parses one class file into `block`; true when the block took it.
bool ParseObjectFile(const CHashIni* ini, int block);
// Applies one tab-separated table to `race` (buildings or units layout).
void LoadObjectTable(const char* path, int race, bool buildings);
// Adds the research items of DATA\upgrades.ini or DATA\technologies.ini.
void LoadResearchFile(const char* path, WORD flags);
// Reads a tech tree for a race: 0, or 1 when the file does not open.
int LoadTechTree(const char* path, int race);
// Parses a cost text into the five costs: the resources it names get their
// amounts, the others 0.
void ParseCost(const char* text, std::int32_t cost[kResourceKinds]);

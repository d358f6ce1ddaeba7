/*
 * Expands a compact list of numbered texts into a fixed table of strings and answers lookups in
 * both directions, from text to number and from number to text. Commands and kinds share the one
 * table, so a kind's text is reached by adding the kind base to its number. The text lookups first
 * make sure the table is filled, so they work whether or not the filling was called beforehand.
 * The cursor choice stands apart: it is a plain switch on the kind and does not touch the table.
 */
#include "game/objects/programs/ProgramNames.h"

#include "compat/DataPath.h"
#include "game/objects/programs/Program.h"

#include <cstring>

namespace {

// One row of the source list. Rows carry their own entry number, so gaps need no filler rows: 7, 8
// and 10 have none, and their entries stay empty.
struct TNamedEntry {
    // Entry in the filled table, with the base already added for a kind. InitProgramNames indexes
    // with it without a range test, so it must stay below kProgramNameEntries; the highest row
    // here is 200 + 66 = 266.
    std::uint16_t index;
    // Text of at most 31 characters. A longer one is cut when copied, and FindProgramName would
    // then no longer match the full text.
    const char* name;
};

// Commands first (entries 0-199), then kinds (200 + kind).
constexpr TNamedEntry kNames[] = {
    {1, "Die"},
    {2, "Delay"},
    {3, "Idle"},
    {4, "InsertObject"},
    {5, "EmergeObject"},
    {6, "Emerge"},
    {9, "Move"},
    {11, "EnterHolder"},
    {12, "LeaveHolder"},
    {13, "Attack"},
    {14, "Item_Drop"},
    {16, "Item_Use"},
    {17, "Capture"},
    {18, "Patrol"},
    {19, "Build"},
    {20, "Chop"},
    {21, "Dig"},
    {22, "Find lumber"},
    {23, "Create"},
    {24, "BridgeOpen"},
    {25, "BridgeClose"},
    {26, "ToggleOpen"},
    {27, "play_poker"},
    {28, "Res"},
    {29, "Bet"},
    {30, "Chance"},
    {31, "open_next_map"},
    {32, "Find tree"},
    {33, "Idle tree"},
    {34, "Find unfinished building"},
    {35, "Find enemy"},
    {36, "Find farm"},
    {37, "Find field"},
    {38, "Idle field"},
    {39, "Mine"},
    {40, "Has mine res?"},
    {41, "Find storage"},
    {42, "Default"},
    {43, "GateOpen"},
    {44, "GateClose"},
    {45, "Has resource"},
    {46, "Upgrade"},
    {47, "Stop"},
    {48, "Technology"},
    {49, "While loop"},
    {50, "spell"},
    {51, "Unload"},
    {52, "Trade"},
    {53, "Repair"},
    {54, "Find building to repair"},
    {55, "Find building to capture"},
    {56, "pick_item"},
    {57, "none"},
    {58, "AI far build"},
    {59, "Fishing"},
    {60, "FindHarbor"},
    {61, "UnloadFood"},
    {62, "FindFishPatch"},
    {63, "HasFish"},
    {64, "Fade"},
    {65, "Find unexplored tile"},
    {66, "Wander"},
    {67, "Find nearest resource item"},
    {68, "NoCommand"},
    {70, "FindObject"},
    {71, "Guard"},
    {73, "play_dice"},
    {74, "harvest"},
    {75, "trade1"},
    {76, "HoldFire"},
    {77, "ObjExists"},
    {78, "Explore"},
    {79, "Check approach distance"},
    {80, "Wait others"},
    {81, "Find damaged unit"},
    {82, "Find nearest unit"},
    {83, "Pick passenger"},
    {84, "Wait passenger"},
    {85, "Check transporter"},
    {86, "InHolder"},
    {87, "item_kill"},
    {88, "item_berserk"},
    {89, "gate_subai_on"},
    {90, "gate_subai_off"},
    {91, "Murder"},
    {92, "cloak"},
    {93, "become_jihad_warrior"},
    {94, "deliverres"},
    {95, "change program priority"},
    {96, "impersonate"},
    {97, "reveal_self"},
    {98, "Milk a cow"},
    {99, "Find a cow to milk"},
    {100, "attach_to_field"},
    {101, "detach_from_field"},
    {102, "spawn"},
    {104, "bribe"},
    {105, "loan"},
    {106, "loan_return"},
    {107, "gamble"},
    {108, "witchcrafts"},
    {109, "raisedead"},
    {110, "Whirlpool move"},
    {111, "Attack hook"},
    {112, "Attack unhook"},
    {113, "set_path_depth"},
    {114, "move_advance"},
    {115, "move_sneak"},
    {116, "animate"},
    {117, "sellitem"},
    {118, "become_priest"},
    {119, "attack_ground"},
    {120, "attack_type"},
    {121, "hold_steady"},
    {122, "Set type of objects to attack"},
    {123, "stand_ground"},
    {124, "build_item"},
    {125, "select_crusaders"},
    {127, "Find unit to train"},
    {128, "Can I move?"},
    {129, "Uncloak"},
    {130, "item_use_instant"},
    {132, "default_adv"},
    {133, "default_sneak"},
    {134, "Unit can train on dummies"},
    {136, "Ship near shore?"},
    {kProgramKindNameBase + 1, "Move"},
    {kProgramKindNameBase + 2, "Chop"},
    {kProgramKindNameBase + 3, "Attack"},
    {kProgramKindNameBase + 4, "Train"},
    {kProgramKindNameBase + 5, "Patrol"},
    {kProgramKindNameBase + 6, "Pick item"},
    {kProgramKindNameBase + 7, "Dig"},
    {kProgramKindNameBase + 8, "Mine"},
    {kProgramKindNameBase + 9, "Capture"},
    {kProgramKindNameBase + 10, "Idle"},
    {kProgramKindNameBase + 11, "Stop"},
    {kProgramKindNameBase + 12, "Die"},
    {kProgramKindNameBase + 13, "Build"},
    {kProgramKindNameBase + 14, "Create"},
    {kProgramKindNameBase + 15, "Enter holder"},
    {kProgramKindNameBase + 16, "Drop item"},
    {kProgramKindNameBase + 17, "Use item"},
    {kProgramKindNameBase + 20, "Stay in holder"},
    {kProgramKindNameBase + 21, "Enter ship"},
    {kProgramKindNameBase + 22, "Unload units"},
    {kProgramKindNameBase + 23, "Trade"},
    {kProgramKindNameBase + 24, "Repair"},
    {kProgramKindNameBase + 25, "AI far build"},
    {kProgramKindNameBase + 26, "Fishing"},
    {kProgramKindNameBase + 27, "Fade"},
    {kProgramKindNameBase + 28, "Explore"},
    {kProgramKindNameBase + 29, "Cow Idle"},
    {kProgramKindNameBase + 30, "Gather Resource Items"},
    {kProgramKindNameBase + 31, "Eagle Idle"},
    {kProgramKindNameBase + 32, "Tend Cows"},
    {kProgramKindNameBase + 33, "Unload Resource"},
    {kProgramKindNameBase + 37, "Bear Eat"},
    {kProgramKindNameBase + 38, "Bear Idle"},
    {kProgramKindNameBase + 39, "Building attack"},
    {kProgramKindNameBase + 40, "Approach"},
    {kProgramKindNameBase + 41, "Heal"},
    {kProgramKindNameBase + 42, "Berserk"},
    {kProgramKindNameBase + 43, "Transport"},
    {kProgramKindNameBase + 44, "Use transport"},
    {kProgramKindNameBase + 45, "Murder"},
    {kProgramKindNameBase + 46, "Become a Jihad Warrior"},
    {kProgramKindNameBase + 47, "Impersonate"},
    {kProgramKindNameBase + 49, "Move Advance"},
    {kProgramKindNameBase + 50, "Bribe unit"},
    {kProgramKindNameBase + 51, "Set Rally Point"},
    {kProgramKindNameBase + 52, "Whirlpool move"},
    {kProgramKindNameBase + 53, "Return goods"},
    {kProgramKindNameBase + 54, "Animate"},
    {kProgramKindNameBase + 55, "Become priest"},
    {kProgramKindNameBase + 56, "Attack type of objects"},
    {kProgramKindNameBase + 57, "move sneak"},
    {kProgramKindNameBase + 58, "Delay"},
    {kProgramKindNameBase + 59, "Attack ground"},
    {kProgramKindNameBase + 60, "Hold steady"},
    {kProgramKindNameBase + 61, "Rescue"},
    {kProgramKindNameBase + 62, "Set Rally Point Def Action"},
    {kProgramKindNameBase + 63, "Runaway"},
    {kProgramKindNameBase + 64, "Set Advanced Rally Point"},
    {kProgramKindNameBase + 65, "pickiteminst"},
    {kProgramKindNameBase + 66, "Train on dummies"},
};

struct TProgramNameTable {
    // The name getters hand out pointers into this array, so they stay valid as long as the
    // program runs and must not be freed.
    char entries[kProgramNameEntries][kProgramNameSize] = {};
    // Becomes true only once the entries are filled; until then each text lookup starts the
    // filling.
    bool ready = false;
};

TProgramNameTable g_names;

// Fills the table on first use. Every function that reads the entries must call this first, or it
// would see only empty strings.
void EnsureNames() {
    if (!g_names.ready)
        InitProgramNames();
}

} // namespace

// Can be run again at will: it rebuilds the same contents from the constant list.
void InitProgramNames() {
    // A zero first character is enough to make an entry read as the empty string, whatever the
    // bytes after it hold.
    for (auto& entry : g_names.entries)
        entry[0] = '\0';
    for (const TNamedEntry& named : kNames) {
        // For a short name strncpy pads the rest of the 31 bytes with zeros. For a name of 31
        // characters or more it writes no terminator, which is why the last byte is set
        // separately.
        std::strncpy(g_names.entries[named.index], named.name, kProgramNameSize - 1);
        g_names.entries[named.index][kProgramNameSize - 1] = '\0';
    }
    g_names.ready = true;
}

// Scans from entry 0 upwards, so the order of the table decides between equal names: "Move" stands
// at 9 and 201 and answers 9. "Train" exists only as a kind and answers 204.
std::uint16_t FindProgramName(const char* name) {
    EnsureNames();
    if (!name)
        return 0;
    // Only case is ignored, not spelling: "Pick item" answers 206, because command 56 is written
    // "pick_item". An empty name already matches the unnamed entry 0, so it gives the same answer
    // as no match.
    for (std::uint16_t i = 0; i < kProgramNameEntries; ++i)
        if (EqualNoCase(g_names.entries[i], name))
            return i;
    return 0;
}

// The limit keeps an id from running into the kind names, which follow in the same table. The
// answer is never null, so it can be printed directly.
const char* GetProgramCmdName(std::uint16_t id) {
    EnsureNames();
    return id < kProgramCmdIds ? g_names.entries[id] : "";
}

// The kind is tested before the base is added: kind 99 reads entry 299, the last one, while kind
// 100 would read past the table.
const char* GetProgramKindName(std::uint16_t kind) {
    EnsureNames();
    return kind < kProgramKinds ? g_names.entries[kProgramKindNameBase + kind] : "";
}

// Kinds that share a cursor share a case: chop, dig, mine and build all answer 5. A new kind gets
// 0 until it is given a case here.
std::int16_t GetProgramKindCursor(std::uint16_t kind) {
    switch (kind) {
    case kProgMove:
    case kProgEnterHolder:
        return 8;
    case kProgChop:
    case kProgDig:
    case kProgMine:
    case kProgBuild:
        return 5;
    case kProgAttack:
    case kProgTrainOnDummies:
        return 2;
    case kProgPickItem:
        return 1;
    case kProgCapture:
        return 7;
    case kProgRepair:
        return 9;
    case kProgAttackType:
        return 10;
    default:
        return 0;
    }
}

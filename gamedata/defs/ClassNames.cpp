/*
 * Translates class names to ids and back, and packs an id into a group number with an offset. One
 * table holds the names by id and the first id of each group; it starts with the built-in names,
 * and AddClass appends to it. Lookup by name uses an index that catches up with appended names on
 * the next search, so code that changes existing names has to reset it. Id 0 doubles as the answer
 * for a failed lookup.
 */
#include "gamedata/defs/ClassNames.h"

#include "engine/core/StringUtil.h"
#include "gamedata/defs/NameIndex.h"

#include <cstring>

namespace {

// The position in this list is the class id. Removing or inserting a name renumbers the ones after
// it and puts the group bases out of step, which is why even the "not used" entries must keep
// their places.
const char* const kBuiltInNames[kBuiltInClasses] = {
    "none",
    "peon",
    "trader",
    "footman",
    "archer",
    "maceman",
    "longbowman",
    "pikeman",
    "knight",
    "samurai",
    "horse_archer",
    "crusader",
    "monk",
    "ninja",
    "spy",
    "bat",
    "troll",
    "mage",
    "priest",
    "catapult",
    "hcatapult",
    "ballista",
    "carpet",
    "galleon",
    "hulk",
    "xebec",
    "bear",
    "dwarf",
    "ork",
    "enichar",
    "jinn",
    "ghost",
    "dragon",
    "jihad_warrior",
    "horse_samurai",
    "heavy_cavalry",
    "skeleton",
    "chariot",
    "messiah",
    "tower_stone",
    "tower_wood",
    "tower_wood2",
    "tower_stone2",
    "tower_rocket",
    "castle",
    "barrack",
    "lumber",
    "farm",
    "tavern",
    "church",
    "stable",
    "storage",
    "outpost",
    "market",
    "harbor",
    "cathedral",
    "academy",
    "shipyard",
    "blacksmith",
    "workshop",
    "magetower",
    "wall_stone",
    "wall_wood",
    "field",
    "bridge",
    "tcguild",
    "house",
    "gate_wood",
    "gate_stone",
    "magicworkshop",
    "shaolinn",
    "mosque",
    "magicgateway",
    "evilcastle",
    "arrow",
    "cursor",
    "res_gold",
    "fog_revealer",
    "res_stone",
    "item",
    "resitem",
    "item_plusplus",
    "animation",
    "ruin",
    "cloud",
    "open_next_map",
    "not used 1",
    "debris",
    "not used 2",
    "explosion",
    "command_move",
    "command_attack",
    "command_harvest",
    "command_capture",
    "command_pickitem",
    "command_patrol",
    "cannon",
    "command_default",
    "fire_rain",
    "command_repair",
    "command_guard",
    "lightning",
    "treeselection",
    "item_scroll",
    "item_magic",
    "magic",
    "item_health",
    "ground_object",
    "ground_patch",
    "command_spell",
    "cow",
    "fish",
    "bird",
    "command_unload",
    "command_trade",
    "fishpatch",
    "crusadeanchor",
    "fakebuilding",
    "fakeresource",
    "eagle",
    "bolt",
    "flame_bolt",
    "visualobject",
    "command_explore",
    "freeze_bolt",
    "item_soul",
    "command_murder",
    "command_impersonate",
    "command_bribe",
    "command_board",
    "whirlpool",
    "sound_object",
    "flame_ball",
    "dummy",
    "rocket_arrow",
    "item_flag",
    "fishing_boat",
    "command_fishing",
    "command_attackground",
    "enemy_ground",
    "fakewall",
    "fakeitem",
    "rally_flag",
    "fakegate",
};

// The first id of each group, in ascending order: 3 to 38 form the third group, 39 to 43 the
// fourth, and the last one starts at 74 and has no upper end.
const WORD kGroupBases[kClassGroups] = {0, 1, 3, 39, 44, 74};

TClassTable MakeBuiltInTable() {
    // Zeroing the table leaves the slots behind the built-in names empty, and an empty slot is
    // what ends the searches below.
    TClassTable table{};
    for (int id = 0; id < kBuiltInClasses; ++id)
        std::strcpy(table.names[id], kBuiltInNames[id]);
    for (int g = 0; g < kClassGroups; ++g)
        table.groupBase[g] = kGroupBases[g];
    return table;
}

TClassTable g_classTable = MakeBuiltInTable();
// The names by id, for GetClass.
CNameIndex g_classesByName;

} // namespace

TClassTable& GetClassTable() {
    // The caller may change any name.
    g_classesByName.Reset();
    // The index was cleared just before, but the next lookup fills it again, so names should be
    // changed before that, or the table fetched anew.
    return g_classTable;
}

void ResetClassNames() {
    g_classTable = MakeBuiltInTable();
    g_classesByName.Reset();
}

WORD GetClass(const char* name) {
    if (!name)
        return 0;
    // Entry e of the index is id e + 1; the names run up to the first empty
    // slot. Names are only ever appended, apart from the resets above.
    int count = g_classesByName.Indexed();
    // The count goes on from the names already indexed, so only new ones are walked.
    while (count + 1 < kClassSlots && g_classTable.names[count + 1][0])
        ++count;
    // Slot 0 is not indexed.
    const int e = g_classesByName.Find(name, count, [](int i) { return g_classTable.names[i + 1]; });
    return e < 0 ? 0 : WORD(e + 1);
}

const char* GetClass(WORD id) {
    // An id beyond the table gets the name in slot 0.
    return g_classTable.names[id < kClassSlots ? id : 0];
}

WORD AddClass(const char* name) {
    if (!name || std::strlen(name) >= kClassNameSize)
        return 0;
    int id = 1;
    while (id < kClassSlots && g_classTable.names[id][0])
        ++id;
    // The last slot stays empty so that the table is always terminated.
    if (id >= kClassSlots - 1)
        return 0;
    std::strcpy(g_classTable.names[id], name);
    // The index needs no reset here, since the earlier entries keep their places.
    g_classTable.names[id + 1][0] = '\0';
    return WORD(id);
}

DWORD EncodeClass(WORD id) {
    int group = 1;
    // Groups are numbered from 1. For id 45 the search passes base 44 and stops at 74, which gives
    // group 5 and offset 1, or 0x00050001; DecodeClass adds the 1 to base 44 and is back at 45.
    while (group < kClassGroups && g_classTable.groupBase[group] <= id)
        ++group;
    return (DWORD(group) << 16) | WORD(id - g_classTable.groupBase[group - 1]);
}

WORD DecodeClass(DWORD value) {
    DWORD group = value >> 16;
    // EncodeClass does not produce group 0, so a plain id passed in by mistake, such as 45, comes
    // out as 0.
    if (group == 0 || group > DWORD(kClassGroups))
        return 0;
    return WORD(g_classTable.groupBase[group - 1] + (value & 0xFFFF));
}

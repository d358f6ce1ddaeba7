/*
 * Holds the fixed table of built-in classes and the three civilisations, and answers questions
 * about kinds. The data is constant and handed out by reference or pointer, so callers such as
 * BuildContactSheet can keep addresses of rows for as long as the program runs. The kind tests
 * look only at the kind they are given and build on each other: the picture test is the union of
 * the unit and building tests. The class table is filled during static initialisation, so another
 * file's static initialiser must not read it.
 */
#include "tools/content/ClassCatalog.h"

#include "gamedata/defs/ClassNames.h"

namespace {

// One bit per civilisation, so that a row can name several: E | R is 3, R | A is 6 and E | A is 5.
// A row with 0 belongs to none of the three. The values must stay equal to the bits in kRaces
// below, or a test of a row's mask against a civilisation would pick the wrong one.
constexpr int E = 1, R = 2, A = 4, ALL = kAllRaces;

// Rows stand in rising id order, but 86 and 88 are not used, so a position is not simply id - 1:
// that holds up to id 85, while id 87 is at index 85 and every id from 89 on is at index id - 3.
// Look a class up by comparing ids, as SelectSound does. Display names are no key either, since
// "Guard" is both 29 and 100 and "Fish" both 111 and 137. The order also fixes which cell of the
// contact sheet a class gets.
const std::vector<TContentClass> kClasses = {
    {1, KIND_FOOT, "Worker", WEAPON_TOOL, 40, ALL},
    {2, KIND_MACHINE, "Merchant cart", WEAPON_NONE, 56, ALL},
    {3, KIND_FOOT, "Swordsman", WEAPON_SWORD, 40, ALL},
    {4, KIND_FOOT, "Bowman", WEAPON_BOW, 40, ALL},
    {5, KIND_FOOT, "Mace bearer", WEAPON_MACE, 40, E | R},
    {6, KIND_FOOT, "Longshot", WEAPON_BOW, 40, E},
    {7, KIND_FOOT, "Spearman", WEAPON_SPEAR, 40, ALL},
    {8, KIND_MOUNTED, "Rider", WEAPON_SWORD, 56, E},
    {9, KIND_FOOT, "Blademaster", WEAPON_SWORD, 40, A},
    {10, KIND_MOUNTED, "Mounted bowman", WEAPON_BOW, 56, R | A},
    {11, KIND_MOUNTED, "Pilgrim rider", WEAPON_SPEAR, 56, E},
    {12, KIND_FOOT, "Healer", WEAPON_STAFF, 40, A},
    {13, KIND_FOOT, "Shadow", WEAPON_DAGGER, 40, A},
    {14, KIND_FOOT, "Scout", WEAPON_DAGGER, 40, ALL},
    {15, KIND_FLYER, "Night wing", WEAPON_NONE, 48, 0},
    {16, KIND_BEAST, "Brute", WEAPON_MACE, 56, 0},
    {17, KIND_FOOT, "Sorcerer", WEAPON_STAFF, 40, ALL},
    {18, KIND_FOOT, "Cleric", WEAPON_STAFF, 40, E},
    {19, KIND_MACHINE, "Stone thrower", WEAPON_NONE, 56, ALL},
    {20, KIND_MACHINE, "Heavy thrower", WEAPON_NONE, 64, R},
    {21, KIND_MACHINE, "Bolt thrower", WEAPON_NONE, 56, E | A},
    {22, KIND_FLYER, "Flying rug", WEAPON_NONE, 56, R},
    {23, KIND_SHIP, "Warship", WEAPON_NONE, 80, E},
    {24, KIND_SHIP, "Cargo ship", WEAPON_NONE, 72, ALL},
    {25, KIND_SHIP, "Swift ship", WEAPON_NONE, 72, R | A},
    {26, KIND_BEAST, "Bear", WEAPON_NONE, 48, 0},
    {27, KIND_BEAST, "Delver", WEAPON_TOOL, 40, 0},
    {28, KIND_BEAST, "Raider", WEAPON_MACE, 48, 0},
    {29, KIND_FOOT, "Guard", WEAPON_SWORD, 40, R},
    {30, KIND_FLYER, "Spirit", WEAPON_NONE, 56, R},
    {31, KIND_FLYER, "Wraith", WEAPON_NONE, 48, 0},
    {32, KIND_FLYER, "Wyrm", WEAPON_NONE, 80, 0},
    {33, KIND_FOOT, "Zealot", WEAPON_SWORD, 40, R},
    {34, KIND_MOUNTED, "Mounted blademaster", WEAPON_SWORD, 56, A},
    {35, KIND_MOUNTED, "Lancer", WEAPON_SPEAR, 56, E},
    {36, KIND_FOOT, "Bone soldier", WEAPON_SWORD, 40, 0},
    {37, KIND_MACHINE, "War cart", WEAPON_NONE, 56, R},
    {38, KIND_FOOT, "Prophet", WEAPON_STAFF, 40, 0},
    {39, KIND_TOWER, "Stone tower", WEAPON_NONE, 2, ALL},
    {40, KIND_TOWER, "Wooden tower", WEAPON_NONE, 2, ALL},
    {41, KIND_TOWER, "Watchtower", WEAPON_NONE, 2, ALL},
    {42, KIND_TOWER, "Keep tower", WEAPON_NONE, 2, ALL},
    {43, KIND_TOWER, "Fire tower", WEAPON_NONE, 2, A},
    {44, KIND_BUILDING, "Keep", WEAPON_NONE, 4, ALL},
    {45, KIND_BUILDING, "Barracks", WEAPON_NONE, 3, ALL},
    {46, KIND_BUILDING, "Sawmill", WEAPON_NONE, 3, ALL},
    {47, KIND_BUILDING, "Farmstead", WEAPON_NONE, 3, ALL},
    {48, KIND_BUILDING, "Inn", WEAPON_NONE, 3, ALL},
    {49, KIND_BUILDING, "Chapel", WEAPON_NONE, 3, E},
    {50, KIND_BUILDING, "Stables", WEAPON_NONE, 3, ALL},
    {51, KIND_BUILDING, "Storehouse", WEAPON_NONE, 3, ALL},
    {52, KIND_BUILDING, "Outpost", WEAPON_NONE, 2, ALL},
    {53, KIND_BUILDING, "Marketplace", WEAPON_NONE, 3, ALL},
    {54, KIND_BUILDING, "Harbour", WEAPON_NONE, 3, ALL},
    {55, KIND_BUILDING, "Great temple", WEAPON_NONE, 4, E},
    {56, KIND_BUILDING, "Academy", WEAPON_NONE, 3, ALL},
    {57, KIND_BUILDING, "Shipyard", WEAPON_NONE, 3, ALL},
    {58, KIND_BUILDING, "Forge", WEAPON_NONE, 3, ALL},
    {59, KIND_BUILDING, "Workshop", WEAPON_NONE, 3, ALL},
    {60, KIND_BUILDING, "Mage tower", WEAPON_NONE, 2, ALL},
    {61, KIND_WALL, "Stone wall", WEAPON_NONE, 1, ALL},
    {62, KIND_WALL, "Palisade", WEAPON_NONE, 1, ALL},
    {63, KIND_WALL, "Field", WEAPON_NONE, 2, ALL},
    {64, KIND_WALL, "Bridge", WEAPON_NONE, 2, ALL},
    {65, KIND_BUILDING, "Guild hall", WEAPON_NONE, 3, ALL},
    {66, KIND_BUILDING, "House", WEAPON_NONE, 2, ALL},
    {67, KIND_WALL, "Wooden gate", WEAPON_NONE, 1, ALL},
    {68, KIND_WALL, "Stone gate", WEAPON_NONE, 1, ALL},
    {69, KIND_BUILDING, "Enchanter", WEAPON_NONE, 3, R},
    {70, KIND_BUILDING, "Monastery", WEAPON_NONE, 3, A},
    {71, KIND_BUILDING, "Domed temple", WEAPON_NONE, 4, R},
    {72, KIND_BUILDING, "Portal", WEAPON_NONE, 3, 0},
    {73, KIND_BUILDING, "Dark fortress", WEAPON_NONE, 4, 0},
    {74, KIND_MISSILE, "Arrow", WEAPON_NONE, 16, 0},
    {75, KIND_MARKER, "Cursor", WEAPON_NONE, 32, 0},
    {76, KIND_RESOURCE, "Gold mine", WEAPON_NONE, 2, 0},
    {77, KIND_MARKER, "Lookout", WEAPON_NONE, 32, 0},
    {78, KIND_RESOURCE, "Quarry", WEAPON_NONE, 2, 0},
    {79, KIND_ITEM, "Item", WEAPON_NONE, 32, 0},
    {80, KIND_ITEM, "Supplies", WEAPON_NONE, 32, 0},
    {81, KIND_ITEM, "Charm", WEAPON_NONE, 32, 0},
    {82, KIND_EFFECT, "Animation", WEAPON_NONE, 32, 0},
    {83, KIND_EFFECT, "Ruin", WEAPON_NONE, 64, 0},
    {84, KIND_EFFECT, "Cloud", WEAPON_NONE, 64, 0},
    {85, KIND_MARKER, "Exit", WEAPON_NONE, 32, 0},
    {87, KIND_EFFECT, "Debris", WEAPON_NONE, 32, 0},
    {89, KIND_EFFECT, "Explosion", WEAPON_NONE, 48, 0},
    {90, KIND_COMMAND, "Move", WEAPON_NONE, 32, 0},
    {91, KIND_COMMAND, "Attack", WEAPON_NONE, 32, 0},
    {92, KIND_COMMAND, "Gather", WEAPON_NONE, 32, 0},
    {93, KIND_COMMAND, "Capture", WEAPON_NONE, 32, 0},
    {94, KIND_COMMAND, "Pick up", WEAPON_NONE, 32, 0},
    {95, KIND_COMMAND, "Patrol", WEAPON_NONE, 32, 0},
    {96, KIND_MISSILE, "Cannon ball", WEAPON_NONE, 16, 0},
    {97, KIND_COMMAND, "Default", WEAPON_NONE, 32, 0},
    {98, KIND_EFFECT, "Fire rain", WEAPON_NONE, 48, 0},
    {99, KIND_COMMAND, "Repair", WEAPON_NONE, 32, 0},
    {100, KIND_COMMAND, "Guard", WEAPON_NONE, 32, 0},
    {101, KIND_EFFECT, "Lightning", WEAPON_NONE, 48, 0},
    {102, KIND_MARKER, "Tree selection", WEAPON_NONE, 32, 0},
    {103, KIND_ITEM, "Scroll", WEAPON_NONE, 32, 0},
    {104, KIND_ITEM, "Magic item", WEAPON_NONE, 32, 0},
    {105, KIND_EFFECT, "Magic", WEAPON_NONE, 48, 0},
    {106, KIND_ITEM, "Healing potion", WEAPON_NONE, 32, 0},
    {107, KIND_MARKER, "Ground object", WEAPON_NONE, 32, 0},
    {108, KIND_MARKER, "Ground patch", WEAPON_NONE, 32, 0},
    {109, KIND_COMMAND, "Cast", WEAPON_NONE, 32, 0},
    {110, KIND_ANIMAL, "Cow", WEAPON_NONE, 40, 0},
    {111, KIND_ANIMAL, "Fish", WEAPON_NONE, 32, 0},
    {112, KIND_ANIMAL, "Bird", WEAPON_NONE, 32, 0},
    {113, KIND_COMMAND, "Unload", WEAPON_NONE, 32, 0},
    {114, KIND_COMMAND, "Trade", WEAPON_NONE, 32, 0},
    {115, KIND_RESOURCE, "Fishing ground", WEAPON_NONE, 2, 0},
    {116, KIND_MARKER, "Anchor", WEAPON_NONE, 32, 0},
    {117, KIND_MARKER, "Building site", WEAPON_NONE, 32, 0},
    {118, KIND_MARKER, "Resource site", WEAPON_NONE, 32, 0},
    {119, KIND_ANIMAL, "Eagle", WEAPON_NONE, 40, 0},
    {120, KIND_MISSILE, "Bolt", WEAPON_NONE, 16, 0},
    {121, KIND_MISSILE, "Fire bolt", WEAPON_NONE, 16, 0},
    {122, KIND_EFFECT, "Visual", WEAPON_NONE, 32, 0},
    {123, KIND_COMMAND, "Explore", WEAPON_NONE, 32, 0},
    {124, KIND_MISSILE, "Frost bolt", WEAPON_NONE, 16, 0},
    {125, KIND_ITEM, "Soul stone", WEAPON_NONE, 32, 0},
    {126, KIND_COMMAND, "Assassinate", WEAPON_NONE, 32, 0},
    {127, KIND_COMMAND, "Disguise", WEAPON_NONE, 32, 0},
    {128, KIND_COMMAND, "Bribe", WEAPON_NONE, 32, 0},
    {129, KIND_COMMAND, "Board", WEAPON_NONE, 32, 0},
    {130, KIND_EFFECT, "Whirlpool", WEAPON_NONE, 64, 0},
    {131, KIND_MARKER, "Sound source", WEAPON_NONE, 32, 0},
    {132, KIND_MISSILE, "Fire ball", WEAPON_NONE, 24, 0},
    {133, KIND_MARKER, "Dummy", WEAPON_NONE, 32, 0},
    {134, KIND_MISSILE, "Rocket", WEAPON_NONE, 16, 0},
    {135, KIND_ITEM, "Flag", WEAPON_NONE, 32, 0},
    {136, KIND_SHIP, "Fishing boat", WEAPON_NONE, 56, ALL},
    {137, KIND_COMMAND, "Fish", WEAPON_NONE, 32, 0},
    {138, KIND_COMMAND, "Attack ground", WEAPON_NONE, 32, 0},
    {139, KIND_MARKER, "Enemy ground", WEAPON_NONE, 32, 0},
    {140, KIND_MARKER, "Wall site", WEAPON_NONE, 32, 0},
    {141, KIND_MARKER, "Item site", WEAPON_NONE, 32, 0},
    {142, KIND_MARKER, "Rally point", WEAPON_NONE, 32, 0},
    {143, KIND_MARKER, "Gate site", WEAPON_NONE, 32, 0},
};

// The bit of entry i is 1 << i, so the entries must keep this order. The Swift ship's mask of 6,
// for example, gives 0 against the first bit and non-zero against the second and third. The prefix
// letters are e, r and a, so the desert realm's is not the first letter of its section name.
const TContentRace kRaces[3] = {
    {"euro", "e", "Northern realm", 1},
    {"arab", "r", "Desert realm", 2},
    {"asia", "a", "Eastern realm", 4},
};

} // namespace

// Returns the table itself, not a copy; the rows cannot be changed through it.
const std::vector<TContentClass>& ContentClasses() {
    return kClasses;
}

// The name comes from the game's own class names and not from the displayName column, so the two
// can differ. The id is not checked against the table, and the cast keeps only its low 16 bits:
// 65537 would be looked up as 1.
std::string ContentClassName(int id) {
    return GetClass(static_cast<WORD>(id));
}

// Animals are left out on purpose of this test: a Cow (KIND_ANIMAL) is no unit here, while a Bear
// (KIND_BEAST) is. A new kind counts as no unit until it is added to this list, and then also gets
// pictures per civilisation.
bool IsUnitKind(EContentKind kind) {
    return kind == KIND_FOOT || kind == KIND_MOUNTED || kind == KIND_MACHINE || kind == KIND_SHIP ||
           kind == KIND_FLYER || kind == KIND_BEAST;
}

// Walls count as buildings, and with them gates, the field and the bridge. Resource places such as
// the Gold mine do not. SelectSound and DieSound ask this first, so a kind added here also takes
// the building sounds.
bool IsBuildingKind(EContentKind kind) {
    return kind == KIND_TOWER || kind == KIND_BUILDING || kind == KIND_WALL;
}

// Only the kind counts, not the races mask: the Wyrm has mask 0 and still passes, so the contact
// sheet draws it for all three civilisations. With the present table 74 classes pass, which makes
// (74 + 15) / 16 = 5 rows of cells for each civilisation; a sixth row would start with the 81st
// class.
bool HasRacePictures(EContentKind kind) {
    return IsUnitKind(kind) || IsBuildingKind(kind);
}

// Points at the first of exactly three entries; no count comes with it, so callers must stop after
// index 2.
const TContentRace* ContentRaces() {
    return kRaces;
}

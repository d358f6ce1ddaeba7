// What the content makes for every built-in object class: its kind (which
// decides its picture family, tables and menus), its own display name, its
// size and the civilisations it belongs to.
#pragma once

#include <string>
#include <vector>

enum EContentKind {
    KIND_FOOT,    // walking soldiers and workers
    KIND_MOUNTED, // riders
    KIND_MACHINE, // carts and siege engines
    KIND_SHIP,
    KIND_FLYER,
    KIND_BEAST,  // large creatures on foot
    KIND_ANIMAL, // wild and farm animals
    KIND_TOWER,
    KIND_BUILDING,
    KIND_WALL, // walls, gates, field and bridge
    KIND_RESOURCE,
    KIND_ITEM,
    KIND_MISSILE,
    KIND_EFFECT,
    KIND_COMMAND,
    KIND_MARKER, // placeholders of the map editor and helper objects
};

enum EContentWeapon {
    WEAPON_NONE,
    WEAPON_SWORD,
    WEAPON_BOW,
    WEAPON_MACE,
    WEAPON_SPEAR,
    WEAPON_STAFF,
    WEAPON_TOOL,
    WEAPON_DAGGER
};

// Civilisation bits: 1 euro, 2 arab, 4 asia.
constexpr int kAllRaces = 7;

struct TContentClass {
    int id;
    EContentKind kind;
    const char* displayName;
    EContentWeapon weapon;
    int size;  // units: frame size in pixels; buildings: footprint in tiles
    int races; // the civilisations that may build or train it
};

// Every built-in class the game can create (ids 1-143 but the unused ones), in id order.
const std::vector<TContentClass>& ContentClasses();
// The class name of a built-in id.
std::string ContentClassName(int id);
// True for kinds that have one picture per civilisation (units and buildings).
bool HasRacePictures(EContentKind kind);
bool IsUnitKind(EContentKind kind);
bool IsBuildingKind(EContentKind kind);

// The three civilisations: section name, picture prefix, long name.
struct TContentRace {
    const char* section;
    const char* prefix;
    const char* name;
    int bit;
};
const TContentRace* ContentRaces(); // 3 entries: euro, arab, asia

// The data files that the definition target stands in for, each with the
// loading step that reads it. The first byte of an input picks the file; the
// seed maker writes its seeds the same way.
#pragma once

#include <cstddef>

namespace fuzzdefs {

enum EStep { kData, kStrings, kTerrain, kAiScripts, kResources };

// The definition steps of LoadData (its flags).
enum : unsigned {
    kDrawDefs = 0x001,
    kSoundDefs = 0x002,
    kIconDefs = 0x010,
    kObjectDefs = 0x020,
    kEquations = 0x100,
    kTaunts = 0x400,
};

struct TDataFile {
    const char* path;
    EStep step;
    unsigned flags; // of LoadData, for kData (hero names and bonuses are always read)
};

inline const TDataFile kFiles[] = {
    {"DATA\\Equations.ini", kData, kEquations},
    {"DATA\\images.ini", kData, kDrawDefs},
    {"IMAGES\\terrain\\common.images.ini", kData, kDrawDefs},
    {"DATA\\sounds.ini", kData, kSoundDefs},
    {"DATA\\icons.ini", kData, kIconDefs},
    {"DATA\\orders.ini", kData, kDrawDefs | kObjectDefs},
    {"DATA\\menu.ini", kData, kDrawDefs | kObjectDefs},
    {"DATA\\heroes.ini", kData, 0},
    {"DATA\\Res.ini", kResources, 0},
    {"DATA\\bonus.ini", kData, 0},
    {"DATA\\taunts.ini", kData, kTaunts},
    {"DATA\\euro units.txt", kData, kDrawDefs | kObjectDefs},
    {"DATA\\arab buildings.txt", kData, kDrawDefs | kObjectDefs},
    {"DATA\\upgrades.ini", kData, kDrawDefs | kObjectDefs},
    {"DATA\\technologies.ini", kData, kDrawDefs | kObjectDefs},
    {"DATA\\techtree euro.ini", kData, kDrawDefs | kObjectDefs},
    {"DATA\\objects\\archer.ini", kData, kDrawDefs | kObjectDefs},
    {"DATA\\objects\\academy.ini", kData, kDrawDefs | kObjectDefs},
    {"LOCAL\\strings.ini", kStrings, 0},
    {"LOCAL\\strings2.ini", kStrings, 0},
    {"IMAGES\\terrain\\meadow.terrain.ini", kTerrain, 0},
    {"IMAGES\\terrain\\meadow.images.ini", kTerrain, 0},
    {"DATA\\AI\\ai.ini", kAiScripts, 0},
};
constexpr std::size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

} // namespace fuzzdefs

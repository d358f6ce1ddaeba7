// The starter content: a complete program folder (quor.ini, LOCAL, DATA,
// IMAGES, SOUND, MAPS) written from code alone.
#pragma once

#include "tools/content/ContentTree.h"

#include <string>
#include <vector>

struct TContentOptions {
    std::string root;      // the program folder to write
    std::string aiScripts; // folder holding the computer-player scripts to copy (may be empty)
};

// Writes every file; empty on success, else what failed.
std::string GenerateContent(const TContentOptions& options);

// The parts, each writing its own files into the tree.
void WriteConfigAndStrings(CContentTree& tree);
void WriteObjectData(CContentTree& tree);
void WriteOrdersAndMenus(CContentTree& tree);
void WriteSmallTables(CContentTree& tree, const std::string& aiScripts);
void WritePictures(CContentTree& tree);
void WriteSounds(CContentTree& tree);
void WriteTerrain(CContentTree& tree);
// The terrain set's tile values of bits 11-15: its first tree name holds the
// variants of a felled tree's stump (1 to kStumpVariants), which the game
// counts as no tree; the standing trees follow (kFirstTreeId onwards, three
// oaks and two pines). The tree pictures hold one frame per value, in order.
constexpr int kStumpVariants = 1;
constexpr int kFirstTreeId = kStumpVariants + 1;
constexpr int kStandingTrees = 5;
// A tree frame's size (its tile is the middle of its lowest row of tiles)
// and the height of a shadow frame, as wide.
constexpr int kTreeFrameWidth = 96;
constexpr int kTreeFrameHeight = 128;
constexpr int kShadowFrameHeight = 64;
// The draw definitions of the tree pictures for DATA\images.ini: one column
// per tile value.
std::string TreePictureDefinitions();
void WriteFonts(CContentTree& tree);
// The style a starter font is drawn in, by its path ("LOCAL\\FONTS\\small.fnt").
struct TFontStyle;
TFontStyle StarterFontStyle(const std::string& path);
// The sheets of the interface toolkit (buttons, scroll arrows, thumb).
void WriteScreens(CContentTree& tree);
// The credits screen's text, font description and pictures.
void WriteCredits(CContentTree& tree);
// Starts the library on the written folder and writes the maps through it.
void WriteMaps(CContentTree& tree);

// Shared by the data parts: the research items and who trains what.
struct TContentResearch {
    const char* name;
    const char* displayName;
    bool technology;
    int gold, wood, food, stone, time; // time in seconds (at most 65)
    const char* building;              // the class whose menu offers it
    int races;                         // civilisation bits (1 euro, 2 arab, 4 asia)
};
const TContentResearch* ContentResearch(int& count);
// The class id of the building that trains a unit class, 0 for none.
int TrainedAt(int unitId);
// The sound names an object file uses, by kind.
std::string SelectSound(int classId);
std::string CommandSound(int classId);
std::string AttackSound(int classId);
std::string DieSound(int classId);

// One order of DATA\orders.ini with its texts for the string table.
struct TContentOrder {
    std::string name;
    std::string action;    // verb and parameters
    std::string className; // CLASSNAME, may be empty
    std::string submenu;   // SUBMENU, may be empty
    std::string displayName;
    std::string hint; // the orders_add text, may be empty
    int image = 0;
};
const std::vector<TContentOrder>& ContentOrders();
// The menu name of a class for a civilisation ("e_footman").
std::string MenuName(int classId, int race);
// Whether the objects of a class show a menu of orders.
bool HasOrdersMenu(int classId);

// The small definition files: hero names, formulas, resource amounts, the
// bonus table, taunts and the computer-player script list.
#include "tools/content/ClassCatalog.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/InterfaceTexts.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The names are the keys themselves and their values stay empty, so each line needs its equals
// sign but nothing after it.
void WriteHeroes(CContentTree& tree) {
    tree.WriteText("DATA\\heroes.ini", "[euro]\nAldric =\nBerrin =\nCorwen =\nDunstan =\nElric =\nFenwick =\n"
                                       "[asia]\nKaito =\nRenji =\nShoma =\nTakeru =\nYuren =\nHaru =\n"
                                       "[arab]\nAmir =\nFaris =\nHakim =\nNadir =\nSamir =\nTarek =\n"
                                       "[comm]\nWanderer =\nOld Tom =\nGreybeard =\n");
}

void WriteEquations(CContentTree& tree) {
    // The conditions of the orders that are offered only when they can be
    // given (an order's ENABLE names one), over the variables the game binds.
    tree.WriteText("DATA\\Equations.ini", "[orders]\n"
                                          "quests_given = QuestCount > 0\n");
}

// Low, Medium and High carry the same four keys and differ only in the amounts. Some keys contain
// a space, such as "golden rocks", and must be kept exactly so.
void WriteResources(CContentTree& tree) {
    tree.WriteText("DATA\\Res.ini",
                   "[Low]\ngold = 500\nstone = 200\nfood = 300\nwood = 300\n"
                   "[Medium]\ngold = 1500\nstone = 600\nfood = 800\nwood = 800\n"
                   "[High]\ngold = 5000\nstone = 2000\nfood = 2500\nwood = 2500\n"
                   "[Others]\ngolden rocks = 5000\nrocks = 3000\nfish patch = 1500\n"
                   "[ResItem]\namount = 250\n"
                   "[TreasuryItem]\ngold = 300\nstone = 100\nfood = 150\nwood = 150\n"
                   "[WeaponItem]\nattack = 2\n"
                   "[ArmourItem]\ndefence = 2\n"
                   "[PotionItem]\nattack = 1\ndefence = 1\nhealth = 100\nexp = 50\nmanna = 50\n");
}

// The groups section gives names to lists of classes, and the later headers and keys use either
// those names or single classes. A class may stand in more than one list: horse_archer is among
// both riders and archers. Values come as percentages or as plain numbers.
void WriteBonus(CContentTree& tree) {
    // Spears against riders, siege against buildings, bows against fliers.
    tree.WriteText(
        "DATA\\bonus.ini",
        "[groups]\n"
        "riders = knight, horse_archer, crusader, horse_samurai, heavy_cavalry, chariot\n"
        "siege = catapult, hcatapult, ballista\n"
        "strongholds = castle, barrack, tower_stone, tower_wood, tower_wood2, tower_stone2, tower_rocket\n"
        "fliers = bat, carpet, jinn, ghost, dragon\n"
        "archers = archer, longbowman, horse_archer\n"
        "[pikeman, heavy_cavalry]\nriders = 50%\n"
        "[siege]\nstrongholds = 100%\n"
        "[archers]\nfliers = 25%\n"
        "[e knight]\nsiege = 20\n"
        "[a samurai, a ninja]\nr enichar = 10\n");
}

void WriteTaunts(CContentTree& tree) {
    tree.WriteText("DATA\\taunts.ini", TauntsIni());
    tree.WriteText("DATA\\Keys.ini", KeysIni());
}

// Copies the scripts from the given folder into DATA\AI and builds ai.ini from those that could be
// read, with lines such as "Standard = random.ais".
void WriteAI(CContentTree& tree, const std::string& scripts) {
    std::string list = "[scripts]\n";
    const std::pair<const char*, const char*> kScripts[] = {
        {"Standard", "random.ais"},      {"Skirmish", "dm.ais"},        {"European economy", "euro.ais"},
        {"Arabian economy", "arab.ais"}, {"Asian economy", "asia.ais"},
    };
    for (const auto& [display, file] : kScripts) {
        // Binary mode copies the script byte for byte, without translating line ends.
        std::ifstream in(std::filesystem::path(scripts) / file, std::ios::binary);
        if (!in) {
            // A script that cannot be opened is reported and left out of the list, and the loop
            // goes on, so one run reports every such script.
            tree.Fail(std::string("cannot read the computer-player script ") + file);
            continue;
        }
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a vector. An empty script gives an empty vector and is
        // still written and listed.
        const std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        tree.WriteBytes(std::string("DATA\\AI\\") + file,
                        std::vector<std::uint8_t>(text.begin(), text.end()));
        list += std::string(display) + " = " + file + "\n";
    }
    // Written even if no script could be read; the file then holds just its section header.
    tree.WriteText("DATA\\AI\\ai.ini", list);
}

} // namespace

// aiScripts is the folder that must hold the five .ais files under the names listed in WriteAI;
// the other steps take only the tree.
void WriteSmallTables(CContentTree& tree, const std::string& aiScripts) {
    WriteHeroes(tree);
    WriteEquations(tree);
    WriteResources(tree);
    WriteBonus(tree);
    WriteTaunts(tree);
    WriteAI(tree, aiScripts);
}

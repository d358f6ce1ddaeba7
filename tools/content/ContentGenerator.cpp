/*
 * Runs the parts that write the program folder one after another, and holds the research table and
 * the lookups for training places and sounds. The parts share one CContentTree, whose remembered
 * error is the only link by which a failure reaches the caller. The sound lookups search the class
 * catalogue by id and give a fallback name for an id it lacks.
 */
#include "tools/content/ContentGenerator.h"

#include "tools/content/ClassCatalog.h"
#include "tools/content/InterfacePictures.h"
#include "tools/content/MediaFiles.h"

#include <functional>

std::string GenerateContent(const TContentOptions& options) {
    CContentTree tree(options.root);
    // Each part in turn; the first failure ends the run.
    const std::function<void()> parts[] = {
        [&] { WriteConfigAndStrings(tree); },
        [&] { WriteOrdersAndMenus(tree); },
        [&] { WriteObjectData(tree); },
        [&] { WriteSmallTables(tree, options.aiScripts); },
        [&] { WritePictures(tree); },
        [&] { WriteSounds(tree); },
        [&] { WriteTerrain(tree); },
        [&] { WriteMaps(tree); },
        [&] { WriteFonts(tree); },
        [&] { WriteScreens(tree); },
        [&] { WriteCredits(tree); },
        [&] { WriteInterfacePictures(tree); },
        [&] { WriteHud(tree); },
        [&] { WriteInterfaceSounds(tree); },
        [&] { WriteMusic(tree); },
        [&] { WriteMovies(tree); },
    };
    // The parts return nothing, so the tree's flag is checked after each one. A part whose write
    // fails may still run to its end, as WriteCredits does, but no later part starts. Files
    // already written are not removed here.
    for (const auto& part : parts) {
        part();
        if (!tree.Ok())
            return tree.FirstError();
    }
    return std::string();
}

namespace {

// The five numbers are gold, wood, food, stone and seconds: up_blades costs 120 gold and 40 wood
// and takes 30 seconds. The building is a class name, not a catalogue display name. Times must
// stay within 65, which te_learning reaches.
const TContentResearch kResearch[] = {
    {"up_blades", "Sharper blades", false, 120, 40, 0, 0, 30, "blacksmith", kAllRaces},
    {"up_armour", "Heavier armour", false, 150, 0, 0, 60, 35, "blacksmith", kAllRaces},
    {"up_arrows", "Fletching", false, 100, 80, 0, 0, 30, "blacksmith", kAllRaces},
    {"up_tools", "Better tools", false, 80, 60, 0, 0, 25, "lumber", kAllRaces},
    {"up_harvest", "Crop rotation", false, 60, 40, 40, 0, 25, "farm", kAllRaces},
    {"to_wall_stone", "Stone walls", false, 50, 0, 0, 100, 20, "castle", kAllRaces},
    {"to_wtower2", "Watchtower", false, 60, 40, 0, 0, 30, "tower_wood", kAllRaces},
    {"to_stower", "Stone tower", false, 80, 0, 0, 120, 40, "tower_wood2", kAllRaces},
    {"to_stower2_1", "Keep tower", false, 150, 0, 0, 200, 60, "tower_wood2", kAllRaces},
    {"te_architecture", "Architecture", true, 200, 0, 0, 150, 60, "academy", kAllRaces},
    {"te_landingtactics", "Landing tactics", true, 180, 120, 0, 0, 60, "academy", kAllRaces},
    {"te_learning", "Learning", true, 250, 0, 100, 0, 65, "academy", kAllRaces},
    {"te_ridinghorses", "Riding horses", true, 150, 50, 150, 0, 60, "stable", kAllRaces},
    // The desert realm's domed temple hardens its buildings against being
    // taken; its enchanter quickens the return of its casters' manna.
    {"te_fanaticism", "Fanaticism", true, 200, 0, 100, 100, 60, "mosque", 2},
    {"te_concentration", "Concentration", true, 150, 50, 0, 0, 50, "magicworkshop", 2},
};

} // namespace

// The count follows from the array, so a new row needs no other change here.
const TContentResearch* ContentResearch(int& count) {
    count = int(sizeof(kResearch) / sizeof(kResearch[0]));
    return kResearch;
}

// Both the argument and the result are catalogue ids. Civilisations are not considered: the
// Longshot (6) gives the Barracks (45) whoever asks, so callers must check the races mask
// themselves.
int TrainedAt(int unitId) {
    switch (unitId) {
    case 1:
        return 44;
    case 2:
        return 53;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 13:
    case 14:
    case 29:
    case 33:
        return 45;
    case 8:
    case 10:
    case 11:
    case 34:
    case 35:
        return 50;
    // The cleric is the northern chapel's; the eastern healer comes from
    // the monastery. The prophet, a caster of every civilisation, is trained
    // in the mage tower, which all of them build.
    case 18:
        return 49;
    case 12:
        return 70;
    case 17:
    case 22:
    case 30:
    case 38:
        return 60;
    case 19:
    case 20:
    case 21:
    case 37:
        return 59;
    // Ships are launched at the harbour: the shipyard is a name the game
    // has no building for.
    case 23:
    case 24:
    case 25:
    case 136:
        return 54;
    case 16:
    case 27:
    case 28:
    case 26:
        return 48;
    // Grouped by place and not by kind: the Bone soldier (36) is on foot, yet shares the Portal
    // (72) with three flyers.
    case 15:
    case 31:
    case 32:
    case 36:
        return 72;
    // The blademaster (kind 9) has no object in the game: nobody trains it.
    default:
        return 0;
    }
}

std::string SelectSound(int classId) {
    for (const TContentClass& c : ContentClasses()) {
        if (c.id != classId)
            continue;
        if (IsBuildingKind(c.kind))
            return "building_select";
        if (c.kind == KIND_MACHINE || c.kind == KIND_SHIP)
            return "machine_select";
        if (c.kind == KIND_ANIMAL || c.kind == KIND_BEAST || c.kind == KIND_FLYER)
            return "beast_select";
        // What is left gets this name, foot and mounted classes among them.
        return "unit_select";
    }
    return "click";
}

std::string CommandSound(int classId) {
    const std::string s = SelectSound(classId);
    // Only the plain unit sound has a separate acknowledgement. The Stone thrower keeps
    // "machine_select", and an unknown id keeps "click".
    return s == "unit_select" ? "unit_ack" : s;
}

std::string AttackSound(int classId) {
    for (const TContentClass& c : ContentClasses()) {
        if (c.id != classId)
            continue;
        // The weapon decides before the kind, so the kind matters only for weapons without a case
        // here, such as swords, spears or none.
        switch (c.weapon) {
        case WEAPON_BOW:
            return "attack_bow";
        case WEAPON_MACE:
        case WEAPON_TOOL:
            return "attack_blunt";
        case WEAPON_STAFF:
            return "magic";
        default:
            break;
        }
        if (c.kind == KIND_MACHINE || c.kind == KIND_TOWER)
            return "attack_siege";
        return "attack_blade";
    }
    return "attack_blade";
}

// Machines share the buildings' sound, and ships are tested before the rest so that they do not
// end at "die_beast".
std::string DieSound(int classId) {
    for (const TContentClass& c : ContentClasses()) {
        if (c.id != classId)
            continue;
        if (IsBuildingKind(c.kind))
            return "collapse";
        if (c.kind == KIND_MACHINE)
            return "collapse";
        if (c.kind == KIND_SHIP)
            return "splash";
        if (c.kind == KIND_FOOT || c.kind == KIND_MOUNTED)
            return "die_person";
        return "die_beast";
    }
    return "die_person";
}

// DATA\objects\*.ini, the unit and building tables of every civilisation,
// the research files and the three tech trees.
#include "tools/content/ClassCatalog.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/Painters.h"

#include <algorithm>
#include <cstdio>

namespace {

struct TStats {
    int gold = 0, stone = 0, food = 0, wood = 0, manna = 0;
    int time = 0, fog = 4;
    int value1 = 0, value2 = 0, value3 = 0, value4 = 0;
};

// Buildings of stone below the largest size: the temples of the three
// civilisations.
bool IsStoneBuilding(int id) {
    return id == 49 || id == 70 || id == 71;
}

// What a tower is worth in a fight: its hit points, its reach in cells and
// the blow of each shot (an arrow a second; the keep tower's cannon ball and
// the fire tower's rocket every three seconds, with splash). The wooden
// tower is the cheap first guard and each upgrade hardens it; none outranges
// the stone thrower (9 cells), so that an army brings its siege engines
// against a defended home, while a few soldiers without them are shot down.
// A home of ten towers still falls to an army of thirty: the computer
// players weigh a tower by its hit points, and stronger towers held every
// home and ended the hour without a winner.
struct TTowerValues {
    int hitPoints, range, damage;
};

TTowerValues TowerValuesOf(int id) {
    switch (id) {
    case 40: // wooden tower
        return {260, 6, 4};
    case 41: // watchtower
        return {290, 7, 5};
    case 42: // keep tower
        return {600, 8, 20};
    case 43: // fire tower
        return {700, 7, 24};
    default: // stone tower
        return {300, 7, 5};
    }
}

// Numbers of a class: costs, build time, sight and the four table values
// (attack range, hit points, damage, armour for units; resistance and hit
// points for buildings).
TStats StatsOf(const TContentClass& c) {
    TStats s;
    const int v = (c.id * 13) % 5;
    switch (c.kind) {
    case KIND_FOOT:
    case KIND_BEAST:
        s.gold = 40 + v * 10 + (c.weapon == WEAPON_STAFF ? 60 : 0);
        s.food = 20 + v * 5;
        s.wood = c.weapon == WEAPON_BOW ? 30 : 0;
        s.time = 10 + v * 2;
        s.fog = 5;
        s.value1 = c.weapon == WEAPON_BOW ? 6 : (c.weapon == WEAPON_STAFF ? 5 : 1);
        s.value2 = c.id == 1 ? 40 : 60 + v * 15;
        s.value3 = c.id == 1 ? 3 : 8 + v * 2;
        s.value4 = c.weapon == WEAPON_STAFF ? 1 : 2 + v;
        break;
    case KIND_MOUNTED:
        s.gold = 110 + v * 15;
        s.food = 50;
        s.time = 20 + v * 2;
        s.fog = 6;
        s.value1 = c.weapon == WEAPON_BOW ? 6 : 1;
        s.value2 = 120 + v * 20;
        s.value3 = 12 + v * 2;
        s.value4 = 4 + v;
        break;
    case KIND_MACHINE:
        s.gold = c.id == 2 ? 60 : 150 + v * 20;
        s.wood = 120;
        s.time = 30;
        s.fog = 5;
        s.value1 = c.id == 2 ? 0 : 9;
        s.value2 = 150;
        s.value3 = c.id == 2 ? 0 : 35;
        s.value4 = 6;
        break;
    case KIND_SHIP:
        s.gold = 150 + v * 30;
        s.wood = 150;
        s.time = 35;
        s.fog = 7;
        s.value1 = c.id == 24 || c.id == 136 ? 0 : 7;
        s.value2 = 250 + v * 40;
        s.value3 = c.id == 24 || c.id == 136 ? 0 : 20;
        s.value4 = 5;
        break;
    case KIND_FLYER:
        s.gold = 180 + v * 20;
        s.food = 40;
        s.time = 30;
        s.fog = 8;
        s.value1 = 3;
        s.value2 = 120 + v * 30;
        s.value3 = 14 + v * 3;
        s.value4 = 3;
        break;
    case KIND_TOWER:
        // Wooden towers cost wood, the others are built of stone.
        s.gold = 80 + v * 20;
        s.stone = c.id == 40 || c.id == 41 ? 0 : 150;
        s.wood = c.id == 40 || c.id == 41 ? 100 : 0;
        s.time = 45;
        s.fog = 9;
        s.value1 = 10;
        s.value2 = TowerValuesOf(c.id).hitPoints;
        break;
    case KIND_BUILDING:
        // The keep, the great halls and the temples are stone buildings; the
        // rest are built of wood. A cost holds two resources at most.
        s.gold = c.id == 44 ? 600 : 150 + v * 50;
        s.stone = c.size >= 4 || IsStoneBuilding(c.id) ? 300 : 0;
        s.wood = s.stone ? 0 : 100 + v * 20;
        // A house is a small building that every kingdom raises again and
        // again as its people grow. At the price of a workshop (300 gold)
        // the larger kingdoms paid for their houses with the soldiers they
        // needed, and four computer kingdoms held one another off to the end
        // of the hour; at 120 gold a normal kingdom's army stood so early
        // that it broke a hard kingdom's first attacks.
        if (c.id == 66) {
            s.gold = 200;
            s.wood = 120;
        }
        s.time = c.id == 44 ? 120 : 40 + v * 10;
        s.fog = c.id == 44 ? 10 : 6;
        s.value1 = 20;
        s.value2 = c.size * 300;
        break;
    case KIND_WALL:
        s.gold = 5;
        s.stone = c.id == 61 || c.id == 68 ? 10 : 0;
        s.wood = c.id == 61 || c.id == 68 ? 0 : 10;
        s.time = 5;
        s.fog = 2;
        s.value1 = 30;
        s.value2 = c.id == 63 ? 100 : 200;
        break;
    default:
        break;
    }
    // The creatures the summoning spells call: the night wings, the brute,
    // the flying rug, the spirit and the wyrm, in manna per creature.
    switch (c.id) {
    case 15:
        s.manna = 20;
        break;
    case 22:
        s.manna = 30;
        break;
    case 16:
        s.manna = 50;
        break;
    case 30:
        s.manna = 60;
        break;
    case 32:
        s.manna = 90;
        break;
    default:
        break;
    }
    // A crusade brings twenty riders to the great temple's call: it costs
    // the kingdom about half of what training them would.
    if (c.id == 116) {
        s.gold = 1500;
        s.food = 500;
    }
    return s;
}

// The people a finished building houses: the keep shelters the camp's first
// workers and a few more, each house a family; other buildings house nobody.
int HousingOf(const TContentClass& c) {
    switch (c.id) {
    case 44:
        return 6;
    case 66:
        return 5;
    default:
        return 0;
    }
}

std::string CostText(const TStats& s) {
    // Two items at most, as the cost column and key hold them.
    std::vector<std::string> items;
    if (s.gold)
        items.push_back(std::to_string(s.gold) + "g");
    if (s.wood)
        items.push_back(std::to_string(s.wood) + "w");
    if (s.stone)
        items.push_back(std::to_string(s.stone) + "s");
    if (s.food)
        items.push_back(std::to_string(s.food) + "f");
    // A creature that answers a summoning spell costs the caster its manna:
    // the manna takes the second item.
    if (s.manna) {
        items.resize(std::min<std::size_t>(items.size(), 1));
        items.push_back(std::to_string(s.manna) + "m");
    }
    if (items.empty())
        return "";
    if (items.size() == 1)
        return "\"" + items[0] + "\"";
    return "\"" + items[0] + "," + items[1] + "\"";
}

std::string TypeText(const TContentClass& c) {
    switch (c.kind) {
    case KIND_MOUNTED:
        return "unit mounted";
    case KIND_FOOT:
    case KIND_MACHINE:
    case KIND_SHIP:
    case KIND_FLYER:
    case KIND_BEAST:
        return "unit";
    case KIND_ANIMAL:
        return "unit animal";
    case KIND_TOWER:
    case KIND_BUILDING:
    case KIND_WALL:
        return "building";
    case KIND_ITEM:
        return "item";
    default:
        return "";
    }
}

int TerrainKindOf(const TContentClass& c) {
    if (c.kind == KIND_SHIP || c.id == 111 || c.id == 115 || c.id == 130)
        return 2;
    if (c.kind == KIND_FLYER || c.id == 112 || c.id == 119 || c.kind == KIND_MISSILE ||
        c.kind == KIND_EFFECT || c.kind == KIND_COMMAND || c.kind == KIND_MARKER)
        return 0;
    return 1;
}

std::string PictureKeys(const TContentClass& c, int race) {
    const std::string prefix = race >= 0 ? std::string(ContentRaces()[race].prefix) + "_" : std::string();
    const std::string base = prefix + ContentPictureBase(c);
    std::string text = "image = " + base + "\n";
    if (IsUnitKind(c.kind) || c.kind == KIND_ANIMAL) {
        if (c.kind != KIND_ANIMAL && c.kind != KIND_SHIP)
            text += "image_attack = " + base + "_attack\n";
        text += "image_die = " + base + "_die\n";
        if (c.id == 1)
            text += "image_build = " + base + "_build\nimage_chop = " + base + "_chop\nimage_mine = " + base +
                    "_mine\n";
    }
    return text;
}

void WriteObjectFile(CContentTree& tree, const TContentClass& c) {
    const std::string name = ContentClassName(c.id);
    const TStats s = StatsOf(c);
    std::string text = "[general]\nclass = " + name + "\n";
    const std::string type = TypeText(c);
    if (!type.empty())
        text += "type = " + type + "\n";
    text += "teren = " + std::to_string(TerrainKindOf(c)) + "\n";
    if (IsBuildingKind(c.kind))
        text += "resistance = " + std::to_string(s.value1) + ", 0, 0, 0\n";

    // Keys of every race part: a race section is read whole, so it repeats them.
    std::string shared;
    shared += "sound_select = " + SelectSound(c.id) + "\n";
    shared += "sound_command = " + CommandSound(c.id) + "\n";
    shared += "sound_die = " + DieSound(c.id) + "\n";
    if (IsUnitKind(c.kind) || c.kind == KIND_TOWER) {
        shared += "sound_attack = " + AttackSound(c.id) + "\n";
        shared += "sound_create = " + std::string(IsUnitKind(c.kind) ? "unit_ready" : "build_done") + "\n";
    } else if (IsBuildingKind(c.kind)) {
        shared += "sound_create = build_done\n";
    }
    if (s.fog)
        shared += "fog_range = " + std::to_string(s.fog) + "\n";
    const std::string cost = CostText(s);
    if (!cost.empty())
        shared += "cost = " + cost + "\n";
    if (IsUnitKind(c.kind))
        shared +=
            "pop_count = " + std::to_string(c.kind == KIND_SHIP || c.kind == KIND_MACHINE ? 2 : 1) + "\n";
    else if (HousingOf(c) > 0)
        shared += "pop_count = " + std::to_string(HousingOf(c)) + "\n";
    if (c.kind == KIND_MACHINE && c.id != 2)
        shared += "min_attack_range = 2\n";
    // Casters, the jinn and the carpet, and the shadow, whose drain feeds on
    // its manna.
    if (c.weapon == WEAPON_STAFF || c.id == 30 || c.id == 22 || c.id == 13)
        shared += "max_manna = 100\n";
    if (c.kind == KIND_SHIP && c.id != 136)
        shared += "max_obj_in_holder = " + std::to_string(c.id == 24 ? 10 : 6) + "\n";
    if (c.kind == KIND_TOWER)
        shared += "max_obj_in_holder = 2\n";
    if (c.id == 44)
        shared += "max_obj_in_holder = 5\n";
    // Workers carry the items they pick up; casters the soul gems they bind
    // and the books they learn from.
    if (c.id == 1 || c.weapon == WEAPON_STAFF)
        shared += "max_obj_in_holder = 2\n";
    text += "[comm]\n" + shared;
    if (HasRacePictures(c.kind) || c.kind == KIND_ANIMAL) {
        if (c.kind == KIND_ANIMAL)
            text += PictureKeys(c, -1);
        for (int race = 0; race < 3; ++race) {
            text += '[';
            text += ContentRaces()[race].section;
            text += "]\n";
            text += shared;
            text += PictureKeys(c, c.kind == KIND_ANIMAL ? -1 : race);
            if (HasOrdersMenu(c.id))
                text += "menu = " + MenuName(c.id, race) + "\n";
            text += "icon = " + name + "\n";
        }
    } else {
        text += PictureKeys(c, -1);
        text += "icon = " + name + "\n";
        // The crusade's anchor gathers its riders.
        if (c.id == 116)
            text += "menu = crusadeanchor\n";
    }
    // Damage taken, in percent, by damage kind: blows (0), arrows (1),
    // explosions (2: the stones of the catapults, cannon balls, rockets and
    // bolts), magic (3, which passes the armour), then a fire kind (4) and
    // three spare ones. Buildings take half of blows and arrows and are
    // broken by siege engines and spells.
    text += "[damage]\n";
    for (int kind = 0; kind < 8; ++kind) {
        int percent = 100;
        if (IsBuildingKind(c.kind))
            percent = kind == 2 || kind == 3 ? 200 : (kind == 4 ? 150 : 50);
        else if (c.kind == KIND_MOUNTED && kind == 1)
            percent = 75;
        else if (c.kind == KIND_MACHINE && kind == 4)
            percent = 150;
        char line[32];
        std::snprintf(line, sizeof line, "%02d = %d, 0\n", kind, percent);
        text += line;
    }
    if (c.kind == KIND_SHIP && c.id != 136)
        text +=
            "[accept]\ninfantryunits =\n" + std::string(c.id == 24 ? "mountedunits =\nearthunits =\n" : "");
    if (c.kind == KIND_TOWER)
        text += "[accept]\ninfantryunits =\n";
    if (c.kind == KIND_FOOT)
        text += "[enter]\nwaterunits =\n" +
                std::string(c.weapon == WEAPON_BOW ? "tower_wood =\ntower_stone =\n" : "");
    tree.WriteText("DATA\\objects\\" + name + ".ini", text);
}

std::string TableLine(int row, const std::string& name, const TStats& s, bool units) {
    // Index, class, cost, time, sight, then the table values.
    std::string cost = CostText(s);
    std::string line = std::to_string(row) + "\t" + name + "\t" + cost + "\t" + std::to_string(s.time) +
                       "\t" + std::to_string(s.fog) + "\t";
    if (units)
        line += std::to_string(s.value1) + "\t" + std::to_string(s.value2) + "\t" + std::to_string(s.value3) +
                "\t" + std::to_string(s.value4) + "\t\t\t\t";
    else
        line += std::to_string(s.value1) + "\t" + std::to_string(s.value2) + "\t*\t";
    return line + "\n";
}

void WriteTables(CContentTree& tree) {
    const char* sections[4] = {"euro", "arab", "asia", "comm"};
    for (int t = 0; t < 4; ++t) {
        std::string units = "#\tclass\tcost\ttime\tsight\trange\thit points\tdamage\tarmour\t\t\t\t\n";
        std::string buildings = "#\tclass\tcost\ttime\tsight\tresistance\thit points\tresistance pair\t\n";
        int unitRow = 1, buildingRow = 1;
        for (const TContentClass& c : ContentClasses()) {
            // Creatures of no civilisation share one row; everything else has
            // its numbers in each civilisation's table (the tech trees keep
            // the others' troops out of reach).
            const bool belongs = t == 3 ? c.races == 0 : c.races != 0;
            if (!belongs)
                continue;
            TStats s = StatsOf(c);
            // Each civilisation pays a little differently for its own troops;
            // what every civilisation builds and trains costs all of them
            // the same, so that no civilisation starts behind the others.
            if (t < 3 && c.races != kAllRaces) {
                s.gold += t * 5;
                s.time += t;
            }
            if (IsUnitKind(c.kind))
                units += TableLine(unitRow++, ContentClassName(c.id), s, true);
            else if (IsBuildingKind(c.kind))
                buildings += TableLine(buildingRow++, ContentClassName(c.id), s, false);
            // A tower fights: its reach and its blow stand in the units'
            // table too (the arrow towers' shot, the keep tower's cannon
            // ball, the fire tower's rocket).
            if (c.kind == KIND_TOWER) {
                TStats fighter = s;
                fighter.value1 = TowerValuesOf(c.id).range;
                fighter.value3 = TowerValuesOf(c.id).damage;
                fighter.value4 = 0;
                units += TableLine(unitRow++, ContentClassName(c.id), fighter, true);
            }
        }
        tree.WriteText(std::string("DATA\\") + sections[t] + " units.txt", units);
        tree.WriteText(std::string("DATA\\") + sections[t] + " buildings.txt", buildings);
    }
}

void WriteResearch(CContentTree& tree) {
    int count = 0;
    const TContentResearch* research = ContentResearch(count);
    std::string upgrades, technologies;
    for (int i = 0; i < count; ++i) {
        const TContentResearch& r = research[i];
        std::string& out = r.technology ? technologies : upgrades;
        // The research files give the time in milliseconds (at most 65535).
        out += std::string("[") + r.name + "]\ntime = " + std::to_string(r.time * 1000) +
               "\ngold = " + std::to_string(r.gold) + "\nwood = " + std::to_string(r.wood) +
               "\nfood = " + std::to_string(r.food) + "\nstone = " + std::to_string(r.stone) + "\n";
    }
    tree.WriteText("DATA\\upgrades.ini", upgrades);
    tree.WriteText("DATA\\technologies.ini", technologies);
}

// What must stand before a class can be made: its training building, and
// for the larger buildings the keep.
std::string Requirements(const TContentClass& c) {
    std::string list;
    if (IsUnitKind(c.kind) && TrainedAt(c.id))
        list = ContentClassName(TrainedAt(c.id));
    if (c.kind == KIND_BUILDING && c.id != 44 && c.id != 66 && c.id != 47)
        list = "castle";
    if (c.kind == KIND_TOWER)
        list = "castle";
    if (c.id == 55 || c.id == 71 || c.id == 70)
        list = "castle, church";
    if (c.id == 70 || c.id == 71)
        list = "castle";
    if (c.id == 8 || c.id == 34 || c.id == 35)
        list += ", blacksmith";
    return list;
}

void WriteTechTrees(CContentTree& tree) {
    int count = 0;
    const TContentResearch* research = ContentResearch(count);
    for (int race = 0; race < 3; ++race) {
        std::string required = "[depend]\n[required]\n";
        std::string forbidden = "[forbidden]\n";
        for (const TContentClass& c : ContentClasses()) {
            if (!IsUnitKind(c.kind) && !IsBuildingKind(c.kind))
                continue;
            const std::string name = ContentClassName(c.id);
            // The blademaster has no object in the game: no civilisation
            // may have it.
            if ((c.races != 0 && (c.races & (1 << race)) == 0) || c.id == 9) {
                forbidden += name + " =\n";
                continue;
            }
            const std::string needs = Requirements(c);
            if (!needs.empty())
                required += name + " = " + needs + "\n";
        }
        for (int i = 0; i < count; ++i)
            required += std::string(research[i].name) + " = " + research[i].building + "\n";
        std::string orders = "[orders]\n";
        for (int i = 0; i < count; ++i)
            orders += std::string("research_") + research[i].name + " = " + research[i].name + "\n";
        tree.WriteText(std::string("DATA\\techtree ") + ContentRaces()[race].section + ".ini",
                       required + forbidden + orders);
    }
}

} // namespace

void WriteObjectData(CContentTree& tree) {
    for (const TContentClass& c : ContentClasses())
        WriteObjectFile(tree, c);
    WriteTables(tree);
    WriteResearch(tree);
    WriteTechTrees(tree);
}

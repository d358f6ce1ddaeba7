// DATA\orders.ini and DATA\menu.ini: the common orders, one build order per
// building, one train order per unit, one research order per research item,
// and a menu for every unit and building of every civilisation.
#include "tools/content/ClassCatalog.h"
#include "tools/content/ContentGenerator.h"

#include <cctype>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

// The shipyard's class id: a name without a building in the game.
constexpr int kShipyard = 57;

struct TBasicOrder {
    const char* name;
    const char* action;
    const char* displayName;
    const char* hint;
};

// Orders every selection offers, and the ones the game issues by name. An
// order's action verb is the name of the program command it starts.
const TBasicOrder kBasicOrders[] = {
    {"move", "move", "Move", "go to a place"},
    {"attack", "attack", "Attack", "fight a target"},
    {"stop", "stop", "Stop", "stop what you are doing"},
    {"patrol", "patrol", "Patrol", "walk back and forth"},
    {"guard", "guard", "Guard", "stay and defend"},
    {"harvest", "harvest", "Gather", "collect resources"},
    {"repair", "repair", "Repair", "mend a building"},
    {"capture", "capture", "Capture", "take over a building"},
    {"unload", "unload", "Unload", "let everyone out"},
    {"board", "EnterHolder", "Board", "go aboard"},
    {"explore", "explore", "Explore", "look around on your own"},
    {"attackground", "attack_ground", "Attack ground", "strike a place"},
    {"cast", "spell", "Cast", "use a spell"},
    {"trade", "trade", "Trade", "carry goods to a market"},
    {"fishing", "fishing", "Fish", "catch fish"},
    {"murder", "murder", "Assassinate", "strike unseen"},
    {"impersonate", "impersonate", "Disguise", "look like an enemy"},
    {"bribe", "bribe", "Bribe", "buy an enemy's loyalty"},
    {"move_sneak", "move_sneak", "Sneak", "move unseen"},
    {"reveal_self", "reveal_self", "Reveal", "drop the disguise"},
    {"die", "die", "Disband", "send this one away"},
    {"item_drop", "Item_Drop", "Drop item", "put the item down"},
    {"item_use", "Item_Use", "Use item", "use the item"},
    {"item_use_instant", "item_use_instant", "Use now", "use the item at once"},
    {"loan", "loan", "Borrow", "take a loan"},
    {"loan_return", "loan_return", "Repay", "return the loan"},
    {"to_convertres", "trade1", "Exchange", "exchange resources"},
    {"upgrade", "upgrade", "Upgrade", "make it stronger"},
    {"tavern_merc", "hire", "Hire", "take on a mercenary"},
    {"tavern_hero", "hire", "Heroes", "take on a hero"},
    {"market_items", "items", "Goods", "see what is for sale"},
    {"attack_ground", "attack_ground", "Bombard", "fire at a place"},
    {"attack_type", "attack_type", "Target kind", "fire only at one kind"},
    {"holdfire", "HoldFire", "Hold fire", "hold or open fire"},
    {"build", "build", "Build", "raise a building"},
    {"build_advanced", "build", "Build more", "raise an advanced building"},
};

// The spells, by their number in the game's spell table: the order that
// casts each one is named by its identifier.
struct TSpellOrder {
    const char* identifier;
    const char* displayName;
    const char* hint;
};

const TSpellOrder kSpells[] = {
    {"spell_firerain", "Fire rain", "fire falls from the sky"},
    {"spell_lightning", "Lightning", "strike one foe with lightning"},
    {"spell_heal", "Heal", "mend a wounded unit"},
    {"spell_spawncarpet", "Call a flying rug", "a flying rug answers the call"},
    {"spell_spawnbat", "Call night wings", "night wings answer the call"},
    {"spell_bless", "Bless", "your units around fight harder"},
    {"spell_freeze", "Frost bolt", "a bolt of frost"},
    {"spell_berserk", "Frenzy", "the units around rage"},
    {"spell_soulbind", "Soul bind", "bind a unit's soul into a gem"},
    {"spell_cloak", "Cloak", "hide a unit from sight"},
    {"spell_spawnstonegolem", "Call a brute", "a brute answers the call"},
    {"spell_magicvision", "Far sight", "see a far place"},
    {"spell_raisedead", "Raise the dead", "the fallen rise as bone soldiers"},
    {"spell_hypnotize", "Enthral", "an enemy fights for you"},
    {"spell_turntostone", "Turn to stone", "an enemy turns to stone"},
    {"spell_whirlpool", "Whirlpool", "a whirlpool on the water"},
    {"spell_spawndragon", "Call a wyrm", "a wyrm answers the call"},
    {"spell_flamebolt", "Flame bolt", "a bolt of fire"},
    {"spell_raiseexp", "Teach", "a less seasoned unit learns"},
    {"spell_spawnjin", "Call a spirit", "a spirit answers the call"},
    {"spell_curse", "Curse", "the enemies around weaken"},
};

// The spells each caster offers under its Cast button, by class and
// civilisation (European, Arabian, Asian): the sorcerer's summons differ.
std::vector<int> CasterSpells(int classId, int race) {
    switch (classId) {
    case 17: {
        std::vector<int> spells = {17, 1, 6, 0, 7, 11, 13, 14, 12, 15};
        const std::vector<int> summons[3] = {{10, 16}, {3, 19}, {4, 16}};
        spells.insert(spells.end(), summons[race].begin(), summons[race].end());
        return spells;
    }
    case 18:
        return {2, 5, 8, 11, 20};
    case 12:
        return {2, 18, 5, 9};
    case 38:
        return {2, 5, 12, 20};
    default:
        return {};
    }
}

// A name as it reads inside a sentence: "Great temple" -> "great temple".
std::string InSentence(const std::string& name) {
    std::string out = name;
    if (!out.empty())
        out[0] = char(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

// An order of one of the plain tables, with the next button image.
TContentOrder BasicOrder(const TBasicOrder& b, int& image) {
    TContentOrder o;
    o.name = b.name;
    o.action = b.action;
    o.displayName = b.displayName;
    o.hint = b.hint;
    o.image = image++;
    return o;
}

std::vector<TContentOrder> MakeOrders() {
    std::vector<TContentOrder> orders;
    int image = 1;
    for (const TBasicOrder& b : kBasicOrders) {
        TContentOrder o = BasicOrder(b, image);
        if (o.name == "build")
            o.submenu = "peon_build";
        if (o.name == "build_advanced")
            o.submenu = "peon_build2";
        // A caster's Cast opens its own list of spells (its civilisation's
        // menu of that name, which the caster picks when the panel opens it).
        if (o.name == "cast")
            o.submenu = "spells";
        // The inn lends gold: the first letter of the object names the
        // resource of the loan.
        if (o.name == "loan")
            o.className = "gold";
        // The palisade's and the wooden gate's upgrade: to stone (the group
        // pays the stone walls' improvement per piece).
        if (o.name == "upgrade")
            o.className = "wall_stone";
        orders.push_back(o);
    }
    for (const TContentClass& c : ContentClasses()) {
        TContentOrder o;
        const std::string name = ContentClassName(c.id);
        if (IsBuildingKind(c.kind) && c.races) {
            o.name = "build_" + name;
            o.action = "build " + name;
            o.displayName = "Build " + InSentence(c.displayName);
        } else if (IsUnitKind(c.kind) && TrainedAt(c.id)) {
            o.name = "train_" + name;
            o.action = "create " + name;
            o.displayName = "Train " + InSentence(c.displayName);
        } else {
            continue;
        }
        o.className = name;
        o.image = image++;
        orders.push_back(o);
    }
    int count = 0;
    const TContentResearch* research = ContentResearch(count);
    for (int i = 0; i < count; ++i) {
        TContentOrder o;
        o.name = std::string("research_") + research[i].name;
        o.action = std::string("technology ") + research[i].name;
        o.className = research[i].name;
        o.displayName = research[i].displayName;
        o.hint = research[i].technology ? "a new technology" : "an improvement";
        o.image = image++;
        orders.push_back(o);
    }
    // The orders of the empty selection (the kingdom's views and the
    // computer help) and the tavern's games of chance and item making.
    const TBasicOrder kKingdomOrders[] = {
        {"view_heroes", "view_heroes", "Heroes", "see your heroes"},
        {"view_spys", "view_spys", "Spies", "see your spies"},
        {"view_items", "view_items", "Items", "see the items you own"},
        {"view_quests", "view_quests", "Quests", "read your quests"},
        {"set_ai_none", "set_ai none", "No help", "the computer leaves your realm to you"},
        {"set_ai_eco", "set_ai eco", "Help at home", "the computer runs your farms and workers"},
        {"set_ai_war", "set_ai war", "Help in war", "the computer leads your armies"},
        {"set_ai_full", "set_ai full", "Full help", "the computer runs your whole realm"},
        {"gamble", "gamble", "Dice", "stake gold on a throw of the dice"},
        {"build_item", "build_item", "Make item", "have an item made for gold"},
    };
    for (const TBasicOrder& b : kKingdomOrders)
        orders.push_back(BasicOrder(b, image));
    // The orders that the markers and the mouse issue by name (a Shift route,
    // the advance with Ctrl, the gathering a harvest click picks, a spell
    // aimed with the spell marker), a worker's pick up, the shadow's cloak
    // and the healer's ordination; then one order per spell.
    const TBasicOrder kIssuedOrders[] = {
        {"default", "Default", "Go", "walk the route, fighting on the way"},
        {"default_adv", "default_adv", "Advance", "walk the route, attacking what comes near"},
        {"default_sneak", "default_sneak", "Sneak along", "walk the route unseen"},
        {"move_advance", "move_advance", "Advance", "move, attacking what comes near"},
        {"mine", "Mine", "Mine", "dig gold or stone"},
        {"dig", "Dig", "Farm", "work a field"},
        {"chop", "Chop", "Chop", "fell a tree"},
        {"spell", "spell", "Cast", "use a spell"},
        {"pick_item", "pick_item", "Pick up", "pick up an item"},
        {"cloak", "cloak", "Cloak", "vanish from sight"},
        {"uncloak", "Uncloak", "Show yourself", "come out of hiding"},
        {"become_priest", "become_priest", "Ordain", "become a priest"},
    };
    for (const TBasicOrder& b : kIssuedOrders)
        orders.push_back(BasicOrder(b, image));
    for (const TSpellOrder& spell : kSpells) {
        TContentOrder o;
        o.name = spell.identifier;
        o.action = std::string("spell ") + spell.identifier;
        o.displayName = spell.displayName;
        o.hint = spell.hint;
        o.image = image++;
        orders.push_back(o);
    }
    // A unit's stand where it is; the desert worker's turn to a zealot; the
    // great temple's crusade, whose anchor is put down by the player like a
    // building, and the anchor's gathering of its crusaders.
    const TBasicOrder kLaterOrders[] = {
        {"hold_steady", "hold_steady", "Hold", "stand fast where you are"},
        {"become_jihad_warrior", "become_jihad_warrior", "Zealot", "take up the sword as a zealot"},
        {"crusade", "crusade", "Crusade", "call the faithful to a crusade"},
        {"select_crusaders", "select_crusaders", "Crusaders", "gather the riders of this crusade"},
    };
    for (const TBasicOrder& b : kLaterOrders) {
        TContentOrder o = BasicOrder(b, image);
        if (o.name == "crusade")
            o.className = "crusadeanchor";
        orders.push_back(o);
    }
    return orders;
}

// A hotkey for a menu entry: the first letter of the display name not yet
// taken in this menu; when every letter of the name is taken, the first free
// letter of the alphabet, so that every entry of a menu has its key.
std::string HotKey(const std::string& displayName, std::set<char>& used) {
    for (char ch : displayName) {
        const char k = char(std::tolower(static_cast<unsigned char>(ch)));
        if (k >= 'a' && k <= 'z' && used.insert(k).second)
            return std::string(1, k);
    }
    for (char k = 'a'; k <= 'z'; ++k)
        if (used.insert(k).second)
            return std::string(1, k);
    return "";
}

bool RaceHas(int races, int race) {
    return races == 0 || (races & (1 << race)) != 0;
}

} // namespace

const std::vector<TContentOrder>& ContentOrders() {
    static const std::vector<TContentOrder> orders = MakeOrders();
    return orders;
}

namespace {

// The marker that a targeted order places: the order waits for its target
// under the pointer (the marker issues it with the place or object clicked)
// instead of going at once.
const char* TargetMarker(const std::string& order) {
    static const char* const kMarkers[][2] = {
        {"move", "command_move"},
        {"attack", "command_attack"},
        {"patrol", "command_patrol"},
        {"guard", "command_guard"},
        {"repair", "command_repair"},
        {"capture", "command_capture"},
        {"board", "command_board"},
        {"attackground", "command_attackground"},
        {"attack_ground", "command_attackground"},
        {"fishing", "command_fishing"},
        {"murder", "command_murder"},
        {"impersonate", "command_impersonate"},
        {"bribe", "command_bribe"},
        {"harvest", "command_harvest"},
        {"unload", "command_unload"},
        {"explore", "command_explore"},
        {"attack_type", "command_attack"},
        {"move_sneak", "command_move"},
        {"pick_item", "command_pickitem"},
        {"spell", "command_spell"},
        {"crusade", "crusadeanchor"},
    };
    for (const auto& m : kMarkers)
        if (order == m[0])
            return m[1];
    // Every spell is aimed with the spell marker.
    if (order.rfind("spell_", 0) == 0)
        return "command_spell";
    return nullptr;
}

// The formula (DATA\Equations.ini) that must give non-zero for an order to
// be offered: the quests are read only once there are some.
const char* EnableFormula(const std::string& order) {
    return order == "view_quests" ? "quests_given" : nullptr;
}

// The orders of a unit's menu, in the order the buttons show them.
std::vector<std::string> UnitMenuOrders(const TContentClass& c) {
    std::vector<std::string> orders;
    auto add = [&orders](std::initializer_list<const char*> names) {
        for (const char* name : names)
            orders.emplace_back(name);
    };
    const bool land = c.kind == KIND_FOOT || c.kind == KIND_MOUNTED || c.kind == KIND_MACHINE;
    const bool caster = c.weapon == WEAPON_STAFF;
    // The merchant's cart carries goods and cannot fight; nor can the cargo
    // ship, the fishing boat or a cow, which have no weapon.
    if (c.id == 2)
        add({"move", "stop", "patrol", "trade"});
    else if (c.id == 24 || c.id == 136)
        add({"move", "stop", "patrol", "guard"});
    else if (c.id == 110)
        add({"move", "stop", "patrol"});
    else
        add({"move", "attack", "stop", "patrol", "guard"});
    // Hold comes after the class's own orders, so that a worker's Build
    // stays on the first page.
    const bool holds = c.id != 2 && c.id != 24 && c.id != 136 && c.id != 110;
    if (c.id == 1)
        add({"harvest", "repair", "build", "build_advanced", "bribe", "pick_item"});
    if (c.kind == KIND_SHIP)
        add({"unload"});
    if (c.id == 136)
        add({"fishing"});
    // The shadow hides by its cloak; only the scout wears a disguise.
    if (c.id == 13)
        add({"move_sneak", "murder", "cloak"});
    if (c.id == 14)
        add({"move_sneak", "murder", "impersonate", "reveal_self", "explore"});
    if (c.kind == KIND_MACHINE && c.id != 2)
        add({"attackground"});
    if (caster)
        add({"cast"});
    // Soldiers on foot and on horseback take buildings; scouts and riders
    // and fliers look around on their own.
    if ((c.kind == KIND_FOOT || c.kind == KIND_MOUNTED) && !caster && c.id != 13 && c.id != 14)
        add({"capture"});
    if (c.kind == KIND_MOUNTED || c.kind == KIND_FLYER)
        add({"explore"});
    if (land)
        add({"board"});
    if (holds)
        add({"hold_steady"});
    add({"die"});
    return orders;
}

} // namespace

bool HasOrdersMenu(int classId) {
    // The blademaster and the fish have no object of their own in the game,
    // nor does the shipyard (the harbour launches the ships); the wild birds
    // ignore every order; a field and a bridge make nothing and fight nothing.
    return classId != 9 && classId != 111 && classId != kShipyard && classId != 112 && classId != 119 &&
           classId != 63 && classId != 64;
}

std::string MenuName(int classId, int race) {
    return std::string(ContentRaces()[race].prefix) + "_" + ContentClassName(classId);
}

void WriteOrdersAndMenus(CContentTree& tree) {
    std::string text;
    for (const TContentOrder& o : ContentOrders()) {
        text += "[" + o.name + "]\nACTION = " + o.action + "\nIMG = " + std::to_string(o.image) + "\n";
        if (!o.className.empty())
            text += "CLASSNAME = " + o.className + "\n";
        if (const char* formula = EnableFormula(o.name))
            text += std::string("ENABLE = ") + formula + "\n";
        if (!o.submenu.empty())
            text += "SUBMENU = " + o.submenu + "\n";
        if (o.action.rfind("build ", 0) == 0)
            text += "PLACE = 1\n";
        else if (const char* marker = TargetMarker(o.name))
            text += std::string("PLACE = ") + marker + "\n";
    }
    tree.WriteText("DATA\\orders.ini", text);

    auto entry = [](const std::string& order, std::set<char>& used) {
        for (const TContentOrder& o : ContentOrders())
            if (o.name == order)
                return order + " = " + HotKey(o.displayName, used) + "\n";
        return std::string();
    };
    std::string menus = "[menu_stop]\ndefault = stop\n";
    {
        std::set<char> used;
        menus += entry("stop", used);
    }
    // The cannon and rocket towers' own menus, firing and holding fire.
    for (const char* name : {"tower_stone2", "tower_stone3"}) {
        std::set<char> used;
        menus += std::string("[") + name + "]\n";
        for (const char* o : {"holdfire", "attack_ground", "attack_type", "stop"})
            menus += entry(o, used);
    }
    // Build menus of the workers: basic and advanced buildings per civilisation
    // (not the shipyard, which the game cannot make: the harbour launches the
    // ships).
    for (int race = 0; race < 3; ++race) {
        const std::string prefix = ContentRaces()[race].prefix;
        for (int part = 0; part < 2; ++part) {
            std::set<char> used;
            menus += "[" + prefix + "_peon_build" + (part ? "2" : "") + "]\ncapturekeys = 1\n";
            for (const TContentClass& c : ContentClasses()) {
                if (!IsBuildingKind(c.kind) || !c.races || !RaceHas(c.races, race) || c.id == kShipyard)
                    continue;
                const bool advanced = c.id == 44 || c.id == 55 || c.id == 71 || c.id == 70 || c.id == 69 ||
                                      c.id == 56 || c.id == 60 || c.id == 65 || c.id == 59;
                if (advanced == (part == 1))
                    menus += entry("build_" + ContentClassName(c.id), used);
            }
        }
        // The build menus named without a civilisation take the northern realm's list.
    }
    for (int part = 0; part < 2; ++part) {
        std::set<char> used;
        menus += std::string("[peon_build") + (part ? "2" : "") + "]\n";
        for (const TContentClass& c : ContentClasses()) {
            if (!IsBuildingKind(c.kind) || !c.races || c.id == kShipyard)
                continue;
            const bool advanced = c.id == 44 || c.id == 55 || c.id == 71 || c.id == 70 || c.id == 69 ||
                                  c.id == 56 || c.id == 60 || c.id == 65 || c.id == 59;
            if (advanced == (part == 1))
                menus += entry("build_" + ContentClassName(c.id), used);
        }
    }
    int researchCount = 0;
    const TContentResearch* research = ContentResearch(researchCount);
    for (const TContentClass& c : ContentClasses()) {
        if ((!IsUnitKind(c.kind) && !IsBuildingKind(c.kind) && c.kind != KIND_ANIMAL) || !HasOrdersMenu(c.id))
            continue;
        for (int race = 0; race < 3; ++race) {
            std::set<char> used;
            menus += '[';
            menus += MenuName(c.id, race);
            menus += "]\n";
            if (IsUnitKind(c.kind) || c.kind == KIND_ANIMAL) {
                std::vector<std::string> orders = UnitMenuOrders(c);
                // The desert realm's worker may become a zealot.
                if (c.id == 1 && race == 1)
                    orders.insert(orders.end() - 1, "become_jihad_warrior");
                menus += "default = move\n";
                for (const std::string& o : orders)
                    menus += entry(o, used);
                // The healer past its second level may be ordained a priest.
                if (c.id == 12 && race == 2) {
                    std::set<char> priestUsed;
                    menus += "[a_monk_priest]\ndefault = move\n";
                    for (const std::string& o : orders)
                        menus += entry(o, priestUsed);
                    menus += entry("become_priest", priestUsed);
                }
                // A caster's spells, which its Cast button opens.
                const std::vector<int> spells = CasterSpells(c.id, race);
                if (!spells.empty()) {
                    std::set<char> spellUsed;
                    menus += "[" + MenuName(c.id, race) + "_spells]\n";
                    for (int spell : spells)
                        menus += entry(kSpells[spell].identifier, spellUsed);
                }
                // The warship's menus for each of its upgrade levels.
                if (c.id == 23 && race == 0)
                    for (int level = 2; level <= 6; ++level) {
                        std::set<char> levelUsed;
                        menus += "[e_galleon" + std::to_string(level) + "]\ndefault = move\n";
                        for (const std::string& o : orders)
                            menus += entry(o, levelUsed);
                    }
                continue;
            }
            menus += "capturekeys = 1\n";
            for (const TContentClass& u : ContentClasses())
                if (IsUnitKind(u.kind) && TrainedAt(u.id) == c.id && RaceHas(u.races, race))
                    menus += entry("train_" + ContentClassName(u.id), used);
            for (int i = 0; i < researchCount; ++i)
                if (ContentClassName(c.id) == research[i].building && RaceHas(research[i].races, race))
                    menus += entry(std::string("research_") + research[i].name, used);
            if (c.id == 48)
                // One loan entry: the inn shows it as the loan or, while
                // one is outstanding, as its repayment.
                for (const char* o :
                     {"tavern_merc", "tavern_hero", "to_convertres", "loan", "gamble", "build_item"})
                    menus += entry(o, used);
            if (c.id == 53)
                menus += entry("market_items", used);
            if (c.id == 62 || c.id == 67)
                menus += entry("upgrade", used);
            if (c.id == 55)
                menus += entry("crusade", used);
            menus += entry("stop", used);
        }
    }
    // The crusade's anchor gathers its riders.
    {
        std::set<char> used;
        menus += "[crusadeanchor]\n";
        menus += entry("select_crusaders", used);
    }
    // The shadow while cloaked: it moves and strikes unseen, and shows
    // itself again.
    {
        std::set<char> used;
        menus += "[ninja_cloaked]\ndefault = move\n";
        for (const char* o : {"move", "stop", "patrol", "guard", "move_sneak", "murder", "uncloak", "die"})
            menus += entry(o, used);
    }
    // Added to the orders of an allied kingdom's objects: the view of one's
    // own spies.
    {
        std::set<char> used;
        menus += "[spy_add]\n";
        menus += entry("view_spys", used);
    }
    // What the orders panel shows with nothing selected: the kingdom's views,
    // and with computer help available its four settings.
    for (const bool ai : {false, true}) {
        std::set<char> used;
        menus += ai ? "[ownership_ai]\n" : "[ownership]\n";
        for (const char* o : {"view_heroes", "view_spys", "view_items", "view_quests"})
            menus += entry(o, used);
        if (ai)
            for (const char* o : {"set_ai_none", "set_ai_eco", "set_ai_war", "set_ai_full"})
                menus += entry(o, used);
    }
    tree.WriteText("DATA\\menu.ini", menus);
}

// Every order of the shipped menus, given in the real program as a player
// gives it, and what it does in the game world, for each civilisation.
//
// The program runs headless on the test clock on a saved game of "Two Isles"
// with the whole map explored, once per civilisation, with the technology
// trees as they are (no cheat). For each (class, order) pair of that
// civilisation's menus, the test puts an object of the class and
// civilisation into the world for the local kingdom (with what the order
// needs: an enemy, a mine, an item, a ship, the buildings a unit's training
// requires ...), selects it, checks that the orders panel shows the class's
// own menu and no button that the menu does not list, presses the order's
// hot key (a spell's after the Cast button's), clicks the target on the
// battlefield where the order has a marker, and then watches the world for
// the order's effect: the unit walks, patrols, sneaks or looks around in the
// program of its order, strikes, casts and loses manna, the building is
// repaired, the enemy is bribed, the mine is worked, the tower's target kind
// changes, a building's training brings out a unit of the class, its
// research is done, and so on. Orders that only open something of the
// interface (a sub-menu, a dialog) are judged by what the panel shows. At
// the end every unit class of the civilisation must have come out of one of
// its own buildings.
//
// The mouse's modifiers on the battlefield and the minimap are tested in
// ProgramOrdersGestureTest.cpp, on the same fixture (ProgramOrdersTest.h).
#include "tests/game/ui/ingame/ProgramOrdersTest.h"

namespace {

// One pair of the shipped menus: the class, the civilisation whose menu holds
// the order, the menu, the order, and the state the class must be in for the
// menu to show (a healer past its second level, a cloaked shadow, a cannon
// tower holding fire).
struct TPair {
    std::uint16_t classId = 0;
    int race = 1;
    std::string menu;
    std::string order;
    std::vector<std::string> buttons; // pressed in turn
};

// The pairs of one civilisation: every entry of every class menu
// "<civilisation>_<class>" of the classes the civilisation has, of the menus
// that its classes show in a state of their own, and every spell of its
// casters' spell menus (pressed through the Cast button). A pair is listed
// once per class and order.
std::vector<TPair> MenuPairs(int race) {
    std::vector<TPair> pairs;
    std::set<std::pair<std::uint16_t, std::string>> seen;
    auto add = [&](std::uint16_t classId, const tagMenuDef* menu, const std::string& prefix) {
        for (const tagMenuEntry* e = menu ? menu->first : nullptr; e; e = e->next) {
            if (!e->order)
                continue;
            const std::string order = e->order->name;
            if (!seen.insert({classId, prefix + order}).second)
                continue;
            TPair pair;
            pair.classId = classId;
            pair.race = race;
            pair.menu = menu->name;
            pair.order = order;
            if (!prefix.empty())
                pair.buttons.push_back(prefix);
            pair.buttons.push_back(order);
            pairs.push_back(pair);
        }
    };
    const std::string prefix = std::string(kRacePrefixes[race - 1]) + "_";
    auto has = [race](std::uint16_t classId) {
        const TObjectDef* def = FindObjectDef(classId);
        return def && IsAvail(def, race);
    };
    for (int i = 0; i < GetMenuDefCount(); ++i) {
        const tagMenuDef* menu = GetMenuDef(i);
        if (!menu)
            continue;
        const std::string name = menu->name;
        if (name.rfind(prefix, 0) != 0)
            continue;
        std::string rest = name.substr(prefix.size());
        const bool spells = rest.size() > 7 && rest.substr(rest.size() - 7) == "_spells";
        if (spells)
            rest = rest.substr(0, rest.size() - 7);
        const WORD classId = GetClass(rest.c_str());
        if (classId == 0 || classId >= 144)
            continue;
        // Only the menus that an object of the class and civilisation
        // shows: a class that the civilisation does not have shows none.
        const TObjectDef* def = FindObjectDef(classId);
        const tagRaceDef* own = def ? GetRaceDef(def, race) : nullptr;
        if (!own || !has(classId) || (!spells && own->menu != menu))
            continue;
        add(classId, menu, spells ? "cast" : "");
    }
    if (has(kClassMonk))
        add(kClassMonk, FindMenuDef((prefix + "monk_priest").c_str()), "");
    if (has(kClassNinja))
        add(kClassNinja, FindMenuDef("ninja_cloaked"), "");
    if (has(42)) {
        add(42, FindMenuDef("tower_stone2"), "");
        add(42, FindMenuDef("tower_stone3"), "");
    }
    // The inn's loan entry while a loan is outstanding: the repayment.
    TPair repay;
    repay.classId = 48;
    repay.race = race;
    repay.menu = prefix + "tavern";
    repay.order = "loan_return";
    repay.buttons = {"loan_return"};
    pairs.push_back(repay);
    return pairs;
}

// The menus an object of the class and civilisation may show: its own, and
// those of a state of its own (a healer past its second level, a cloaked
// shadow, a cannon tower holding fire, a warship's upgrade levels, a
// building at work).
bool IsMenuOfClass(std::uint16_t classId, int race, const std::string& shown) {
    const TObjectDef* def = FindObjectDef(classId);
    const tagRaceDef* own = def ? GetRaceDef(def, race) : nullptr;
    const std::string menu = own && own->menu ? own->menu->name : "";
    const std::string prefix = std::string(kRacePrefixes[race - 1]) + "_";
    if (shown == menu || shown == menu + "_b" || shown == "menu_stop")
        return true;
    switch (classId) {
    case kClassMonk:
        return shown == prefix + "monk_priest";
    case kClassNinja:
        return shown == "ninja_cloaked";
    case 42: // the cannon and the fire towers
    case 43:
        return shown == "tower_stone2" || shown == "tower_stone3";
    case 23:
        return shown.rfind(menu, 0) == 0 && shown.size() == menu.size() + 1;
    default:
        return false;
    }
}

// The name of an order as a menu lists it: a building that keeps its own
// copy of an order (the inn's offers, the market's goods) names it after
// itself ("<order>_<handle>").
std::string ListedName(const std::string& name, TObjectHandle owner) {
    const std::string suffix = "_" + std::to_string(owner);
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size());
    return name;
}

// Every button on the panel is one that the menu it shows lists, with the
// spells the selected unit learned and, for an ally's objects, the spies'
// view: the names of the buttons that are not.
std::vector<std::string> ExtraButtons(const COrdersButtons& panel, CWVisualObject* selected,
                                      const std::string& menuName) {
    std::vector<std::string> extra;
    const tagMenuDef* menu = FindMenuDef(menuName.c_str());
    const tagMenuDef* learned = selected ? selected->GetOwnMenu() : nullptr;
    const TObjectHandle owner = selected ? selected->GetHandle() : 0;
    for (const tagOrderButton& b : panel.GetButtons()) {
        if (!b.entry || !b.entry->order)
            continue;
        std::string name = ListedName(b.entry->order->name, owner);
        // The inn shows its loan entry as the repayment while a loan is
        // outstanding.
        if (name == "loan_return")
            name = "loan";
        bool listed = false;
        for (const tagMenuDef* m : {menu, learned, static_cast<const tagMenuDef*>(FindMenuDef("spy_add"))})
            for (const tagMenuEntry* e = m ? m->first : nullptr; e && !listed; e = e->next)
                listed = e->order && strcasecmp(e->order->name, name.c_str()) == 0;
        if (!listed)
            extra.push_back(name);
    }
    return extra;
}

// The unit classes of a civilisation that a player of it trains in its own
// buildings: every unit class its technology tree does not forbid, but for
// the creatures that the casters call (night wings, wyrm) or raise (bone
// soldiers) and the wraith, which only the portal of the map lets out, and
// the animals.
std::set<std::uint16_t> TrainedClasses(int race) {
    std::set<std::uint16_t> classes;
    for (std::uint16_t classId = 1; classId < 144; ++classId) {
        const TObjectDef* def = FindObjectDef(classId, kLocal);
        const tagRaceDef* part = def ? GetRaceDef(def, race) : nullptr;
        if (!part || part->forbidden || !(def->flags & OBJDEF_UNIT) || (def->flags & OBJDEF_ANIMAL))
            continue;
        if (classId == 15 || classId == 32 || classId == 36 || classId == 31)
            continue;
        classes.insert(classId);
    }
    return classes;
}

// The number of the local kingdom's units of a class.
std::size_t CountUnits(std::uint16_t classId) {
    std::size_t count = 0;
    const ObjList* units = GetKingdomUnits(kLocal);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
        if (u->GetClassId() == classId && !(u->GetFlags() & kObjDying))
            ++count;
    return count;
}

// What a case sets up and how it judges the order.
struct TScene {
    TObjectHandle actor = 0;
    bool click = false; // a left click on `cell` once the marker is down
    TShortPoint cell{};
    TObjectHandle aimAt = 0;    // the click goes where this object stands then
    std::uint32_t modifier = 0; // a key held over the click
    std::function<bool()> effect;
    std::function<void()> before; // run once the actor is selected, before the buttons
    std::function<void()> after;  // run when the case is cleared away
    std::function<bool()> ready;  // the buttons wait for it (the actor is busy with what `before` gave)
    int passes = 400;
    const char* inert = nullptr; // the order acts on nothing in the world: why
    std::uint16_t trains = 0;    // the class of unit a building's order trains
};

bool IsShip(std::uint16_t classId) {
    return classId == 23 || classId == 24 || classId == 25 || classId == 136;
}

// Sets up the case of one pair; false when the actor could not be made.
bool SetUpScene(TWorld& world, const TPair& pair, TScene& scene) {
    const TPlaces& p = world.places;
    const bool ship = IsShip(pair.classId);
    const TShortPoint home = ship ? p.water : p.land;
    const auto race = static_cast<std::uint8_t>(pair.race);
    CWVisualObject* actor = Make(world, pair.classId, race, kLocal, home);
    if (!actor)
        return false;
    scene.actor = actor->GetHandle();
    const TObjectHandle self = scene.actor;
    const TShortPoint start{actor->tileX, actor->tileY};
    if (actor->GetMaxManna() != 0)
        actor->SetManna(static_cast<std::uint16_t>(actor->GetMaxManna()));
    const std::string& order = pair.order;
    const std::uint16_t startManna = static_cast<std::uint16_t>(actor->GetManna());
    auto moved = [self, start](int cells) {
        return [self, start, cells] {
            const CWVisualObject* a = Live(self);
            return a && Distance(*a, start) >= cells;
        };
    };
    auto enemyAt = [&](int dx, int dy, std::uint16_t classId = kClassFootman) {
        return Make(world, classId, 1, kEnemy, Offset(home, dx, dy));
    };
    auto hurt = [](TObjectHandle handle, std::uint16_t before) {
        return [handle, before] {
            const CWVisualObject* o = handle ? GetObjectByHandle(handle) : nullptr;
            return !o || (o->GetFlags() & kObjDying) || o->health < before;
        };
    };
    auto menuShown = [](std::string prefix) {
        return [prefix] {
            const COrdersButtons* panel = GetOrdersButtons();
            return panel && std::string(panel->GetMenuName()).rfind(prefix, 0) == 0;
        };
    };
    const std::string menuPrefix = pair.menu;

    if (order == "move" || order == "patrol" || order == "move_sneak" || order == "explore") {
        scene.click = true;
        scene.cell = ship ? Offset(home, 2, 2) : Offset(home, 6, 4);
        // The unit moves, in the program of its order: a walk, a patrol, a
        // sneak (its move is of the sneaking way) or a look around.
        const std::uint16_t kind = order == "patrol"    ? kProgPatrol
                                   : order == "explore" ? kProgExplore
                                                        : kProgMove;
        const std::uint32_t way = order == "move_sneak" ? 1 : 0;
        auto seen = std::make_shared<bool>(false);
        scene.effect = [self, kind, way, seen, far = moved(2)] {
            const CWVisualObject* a = Live(self);
            if (a && ProgramKind(*a) == kind) {
                bool rightWay = kind != kProgMove;
                for (std::uint16_t i = 1; a->program && i < a->program->Count() && !rightWay; ++i)
                    rightWay = a->program->Cmd(i)->Id() == kCmdMove && a->program->Cmd(i)->C() == way;
                *seen = *seen || rightWay;
            }
            return *seen && far();
        };
    } else if (order == "attack" || order == "attackground" || order == "attack_ground" ||
               order == "murder") {
        const bool machine = actor->GetMinAttackRange() > 0;
        const int reach = machine || (actor->GetFlags() & kObjBuilding) ? 4 : 2;
        // A worker strikes an enemy worker, which does not run at it; a war
        // machine, which cannot strike what stands at its side, or a flier
        // strikes an enemy house.
        const std::uint16_t enemyClass = pair.classId == kClassPeon     ? kClassPeon
                                         : machine || actor->layer != 1 ? kClassHouse
                                                                        : kClassFootman;
        CWVisualObject* enemy = ship ? enemyAt(0, 2, kClassHulk) : enemyAt(reach, 0, enemyClass);
        if (!enemy)
            return false;
        scene.click = true;
        scene.cell = TShortPoint{enemy->tileX, enemy->tileY};
        scene.effect = hurt(enemy->GetHandle(), enemy->health);
        scene.passes = 600;
    } else if (order == "attack_type") {
        // A house: it stays on the cell the marker is clicked on.
        CWVisualObject* enemy = enemyAt(4, 0, kClassHouse);
        if (!enemy)
            return false;
        scene.click = true;
        scene.cell = TShortPoint{enemy->tileX, enemy->tileY};
        const std::uint16_t enemyClass = enemy->GetClassId();
        // The tower now fires only at the kind chosen: its program is the
        // stationary attack on that class.
        scene.effect = [self, enemyClass, h = hurt(enemy->GetHandle(), enemy->health)] {
            const CWVisualObject* tower = Live(self);
            if (!tower || !tower->program || tower->program->Count() < 5)
                return false;
            const TProgramCmd* kind = tower->program->Cmd(4);
            return kind && kind->Id() == kCmdSetAttackType && kind->A() == enemyClass && h();
        };
        scene.passes = 600;
    } else if (order == "stop") {
        // The actor is first set to a task of its own, and Stop ends it: a
        // unit walks away, a building makes its first unit or research, a
        // tower without one bombards a place.
        const TShortPoint far = ship ? Offset(home, 0, 3) : Offset(home, 8, 8);
        const tagOrderDef* making = nullptr;
        if (actor->GetFlags() & kObjBuilding)
            for (const tagMenuEntry* e = actor->GetObjectMenuDef() ? actor->GetObjectMenuDef()->first
                                                                   : nullptr;
                 e && !making; e = e->next)
                if (e->order && (std::strcmp(e->order->action, "create") == 0 ||
                                 std::strcmp(e->order->action, "technology") == 0))
                    making = e->order;
        std::uint16_t busy = kProgMove;
        if (making) {
            for (int r = 0; r < 4; ++r)
                GetKingdomTreasury(kLocal)->Add(r, 50000);
            busy = kProgCreate;
        } else if (actor->GetFlags() & kObjBuilding) {
            busy = kProgAttackGround;
        }
        const TShortPoint ground = Offset(home, 4, 0);
        scene.before = [self, far, making, ground] {
            CWVisualObject* a = Live(self);
            if (!a)
                return;
            if (making)
                IssueExecOrder(a, making, 0, nullptr, 0);
            else if (a->GetFlags() & kObjBuilding)
                IssueExecOrder(a, "attack_ground", static_cast<std::uint32_t>(ground.y) << 16 | ground.x,
                               nullptr, 0);
            else
                IssueExecOrder(a, "move", static_cast<std::uint32_t>(far.y) << 16 | far.x, nullptr, 0);
        };
        scene.ready = [self, busy] {
            const CWVisualObject* a = Live(self);
            return a && ProgramKind(*a) == busy;
        };
        // A walker that stopped did not get where it was going.
        scene.effect = [self, busy, far] {
            const CWVisualObject* a = Live(self);
            return a && ProgramKind(*a) != busy && (busy != kProgMove || Distance(*a, far) > 1);
        };
        scene.passes = 60;
    } else if (order == "guard") {
        CWVisualObject* friendUnit = Make(world, ship ? kClassHulk : kClassFootman, race, kLocal,
                                          Offset(home, ship ? 0 : 2, ship ? 2 : 0));
        if (!friendUnit)
            return false;
        scene.click = true;
        scene.cell = TShortPoint{friendUnit->tileX, friendUnit->tileY};
        const TObjectHandle guarded = friendUnit->GetHandle();
        scene.effect = [self, guarded] {
            CWVisualObject* a = Live(self);
            CWVisualObject* hooked = a ? a->GetFirstHookedTo() : nullptr;
            return hooked && hooked->GetHandle() == guarded;
        };
    } else if (order == "harvest") {
        CWVisualObject* mine = Make(world, kClassGoldMine, 0, 0, Offset(home, 2, 0));
        if (!mine)
            return false;
        scene.click = true;
        scene.cell = TShortPoint{mine->tileX, mine->tileY};
        // The worker mines: it carries gold out of the mine.
        scene.effect = [self] {
            CWUnit* unit = AsUnit(Live(self));
            std::uint8_t type = 255;
            std::uint16_t amount = 0;
            return unit && unit->GetCarriedResource(type, amount) && type == 0 && amount > 0;
        };
        scene.passes = 600;
    } else if (order == "repair") {
        CWVisualObject* farm = Make(world, kClassFarm, race, kLocal, Offset(home, 3, 0));
        if (!farm)
            return false;
        farm->health = static_cast<std::uint16_t>(farm->maxHealth / 2);
        scene.click = true;
        scene.cell = TShortPoint{farm->tileX, farm->tileY};
        const TObjectHandle h = farm->GetHandle();
        const std::uint16_t before = farm->health;
        scene.effect = [h, before] {
            const CWVisualObject* f = Live(h);
            return f && f->health > before;
        };
        scene.passes = 600;
    } else if (order == "build" || order == "build_advanced") {
        const std::string own = std::string(kRacePrefixes[pair.race - 1]) + "_peon_build";
        scene.effect = menuShown(order == "build" ? own : own + "2");
        scene.inert = "opens the worker's own civilisation's buildings";
    } else if (order == "cast") {
        scene.effect = menuShown(menuPrefix.substr(0, menuPrefix.find('_', 2)) + "_spells");
        scene.inert = "opens the caster's spells";
    } else if (order == "bribe") {
        // An enemy worker, which does not strike the briber first.
        CWVisualObject* enemy = enemyAt(2, 0, kClassPeon);
        if (!enemy)
            return false;
        GetKingdomTreasury(kLocal)->Add(0, 5000);
        scene.click = true;
        scene.cell = TShortPoint{enemy->tileX, enemy->tileY};
        const TObjectHandle h = enemy->GetHandle();
        scene.effect = [h] {
            const CWVisualObject* e = Live(h);
            return e && e->kingdom == kLocal;
        };
        scene.passes = 600;
    } else if (order == "pick_item") {
        CWVisualObject* item = SpawnItem(kClassHealingPotion, Offset(home, 2, 0));
        if (!item)
            return false;
        world.made.push_back(item->GetHandle());
        scene.click = true;
        scene.cell = TShortPoint{item->tileX, item->tileY};
        const TObjectHandle h = item->GetHandle();
        scene.effect = [h, self] {
            const CWVisualObject* i = h ? GetObjectByHandle(h) : nullptr;
            return i && i->holderHandle == self;
        };
    } else if (order == "capture") {
        CWVisualObject* house = Make(world, kClassHouse, 1, kEnemy, Offset(home, 3, 0));
        if (!house)
            return false;
        house->health = 1;
        scene.click = true;
        scene.cell = TShortPoint{house->tileX, house->tileY};
        const TObjectHandle h = house->GetHandle();
        scene.effect = [h] {
            const CWVisualObject* b = Live(h);
            return b && b->kingdom == kLocal;
        };
        scene.passes = 1500;
    } else if (order == "board") {
        // The unit stands on the shore beside a cargo ship.
        actor->SetTilePosition(p.shore.x, p.shore.y, 0);
        CWVisualObject* hulk = Make(world, kClassHulk, race, kLocal, p.water);
        if (!hulk)
            return false;
        scene.click = true;
        scene.cell = TShortPoint{hulk->tileX, hulk->tileY};
        scene.effect = [self] {
            const CWVisualObject* a = self ? GetObjectByHandle(self) : nullptr;
            return a && (a->GetFlags() & kObjInside);
        };
        scene.passes = 600;
    } else if (order == "unload") {
        CWVisualObject* passenger = Make(world, kClassFootman, race, kLocal, p.inland);
        if (!passenger || !actor->TakeInside(passenger))
            return false;
        const TObjectHandle h = passenger->GetHandle();
        scene.click = true;
        scene.cell = p.inland;
        scene.effect = [h] {
            const CWVisualObject* o = h ? GetObjectByHandle(h) : nullptr;
            return o && !(o->GetFlags() & kObjInside);
        };
        scene.passes = 600;
    } else if (order == "fishing") {
        CWVisualObject* patch = Make(world, kClassFishPatch, 0, 0, Offset(home, 1, 1));
        if (!patch)
            return false;
        scene.click = true;
        scene.cell = TShortPoint{patch->tileX, patch->tileY};
        scene.effect = [self] {
            const CWVisualObject* a = Live(self);
            return a && ProgramKind(*a) == kProgFishing;
        };
    } else if (order == "trade") {
        scene.effect = [] { return (OrdersPanelMode() & 4) != 0; };
        scene.inert = "opens the trade dialog, where the route is chosen";
    } else if (order == "impersonate") {
        CWVisualObject* enemy = enemyAt(2, 0);
        if (!enemy)
            return false;
        scene.click = true;
        scene.cell = TShortPoint{enemy->tileX, enemy->tileY};
        scene.effect = [self] {
            const CWUnit* a = AsUnit(Live(self));
            return a && a->disguise;
        };
        scene.passes = 600;
    } else if (order == "reveal_self") {
        TUnitDisguise disguise;
        disguise.kingdom = kEnemy;
        disguise.value = 100;
        if (CWUnit* unit = AsUnit(actor))
            unit->Disguise(disguise);
        // The unit shows its own kingdom again.
        scene.effect = [self] {
            const CWUnit* a = AsUnit(Live(self));
            return a && (!a->disguise || a->disguise->kingdom == a->kingdom);
        };
    } else if (order == "cloak") {
        scene.effect = [self] {
            const CWVisualObject* a = Live(self);
            return a && (a->spellEffects & (1u << kSpellCloak));
        };
    } else if (order == "uncloak") {
        actor->StartSpellEffect(kSpellCloak, 45000, 0);
        scene.effect = [self] {
            const CWVisualObject* a = Live(self);
            return a && !(a->spellEffects & (1u << kSpellCloak));
        };
    } else if (order == "die") {
        scene.effect = [self] { return Live(self) == nullptr; };
    } else if (order == "become_priest") {
        actor->SetLevel(3);
        for (int r = 0; r < 4; ++r)
            GetKingdomTreasury(kLocal)->Add(r, 5000);
        // The healer is gone (its handle may already name the new priest)
        // and a priest stands in its place.
        scene.effect = [self, start] {
            if (const CWVisualObject* a = Live(self); a && a->GetClassId() == kClassMonk)
                return false;
            const ObjList* units = GetKingdomUnits(kLocal);
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
                if (u->GetClassId() == kClassPriest && Distance(*u, start) <= 2)
                    return true;
            return false;
        };
    } else if (order == "hold_steady") {
        // The unit stands fast: its program is the hold-steady one.
        scene.effect = [self] {
            const CWVisualObject* a = Live(self);
            return a && ProgramKind(*a) == kProgHoldSteady;
        };
    } else if (order == "become_jihad_warrior") {
        // The worker is gone (its handle may already name the new zealot)
        // and a zealot stands in its place.
        scene.effect = [self, start] {
            if (const CWVisualObject* a = Live(self); a && a->GetClassId() == kClassPeon)
                return false;
            const ObjList* units = GetKingdomUnits(kLocal);
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
                if (u->GetClassId() == kClassZealot && Distance(*u, start) <= 2)
                    return true;
            return false;
        };
    } else if (order == "crusade") {
        // The anchor is put down by the great temple, and its crusade begins.
        scene.click = true;
        scene.cell = Offset(home, 6, 0);
        scene.effect = [] {
            const TKingdom* record = GetKingdom(kLocal);
            return record && record->crusadeAnchor != 0;
        };
        scene.after = [] {
            TKingdom* record = GetKingdom(kLocal);
            if (CWVisualObject* anchor =
                    record && record->crusadeAnchor ? GetObjectByHandle(record->crusadeAnchor) : nullptr)
                DestroyObject(anchor);
        };
    } else if (order == "holdfire") {
        const CWBuilding* tower = AsBuilding(actor);
        const std::string before = tower && actor->GetObjectMenuDef() ? actor->GetObjectMenuDef()->name : "";
        scene.effect = [self, before] {
            CWVisualObject* t = Live(self);
            const tagMenuDef* menu = t ? t->GetObjectMenuDef() : nullptr;
            return menu && before != menu->name;
        };
    } else if (order.rfind("spell_", 0) == 0) {
        const int spell = FindSpell(order.c_str());
        // Each spell aimed where it does something.
        CWVisualObject* target = nullptr;
        TShortPoint aim = Offset(home, 2, 0);
        std::function<bool()> extra = [] { return true; };
        switch (spell) {
        case 2:    // heal
        case 9:    // cloak
        case 5:    // bless
        case 18: { // teach
            target = Make(world, spell == 18 ? kClassPeon : kClassFootman, 3, kLocal, Offset(home, 2, 0));
            if (!target)
                return false;
            if (spell == 2)
                target->health = static_cast<std::uint16_t>(target->maxHealth / 2);
            if (spell == 18) {
                actor->SetLevel(5);
                // Levels are gained only up to the kingdom's highest level,
                // which its research of learning raises.
                if (TKingdom* k = GetKingdom(kLocal)) {
                    const std::uint16_t highest = k->maxExp;
                    k->maxExp = 8;
                    scene.after = [highest] {
                        if (TKingdom* kingdom = GetKingdom(kLocal))
                            kingdom->maxExp = highest;
                    };
                }
            }
            const TObjectHandle h = target->GetHandle();
            const std::uint16_t health = target->health;
            const std::uint16_t experience = target->experience;
            extra = [h, spell, health, experience] {
                const CWVisualObject* t = Live(h);
                if (!t)
                    return false;
                if (spell == 2)
                    return t->health > health;
                if (spell == 18)
                    return t->experience > experience || t->level > 0;
                return (t->spellEffects & (1u << spell)) != 0;
            };
            break;
        }
        case 12: { // raise the dead: a fight beside the caster
            // A body lies only while its death plays, so an enemy falls on
            // every pass until the dead rise, on two cells in turn: one that
            // fell a pass before lies on a cell it has left when the spell
            // comes.
            TWorld* w = &world;
            const TShortPoint cells[2] = {Offset(home, 2, 0), Offset(home, 2, 2)};
            auto turn = std::make_shared<int>(0);
            extra = [w, cells, turn] {
                const ObjList* units = GetKingdomUnits(kLocal);
                ObjList::TNode* it = nullptr;
                for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
                    if (u->GetClassId() == kClassSkeleton)
                        return true;
                if (CWVisualObject* fallen = Make(*w, kClassFootman, 1, kEnemy, cells[(*turn)++ % 2]))
                    fallen->TakeDamage(0, 0xFFFF, 0);
                return false;
            };
            aim = Offset(home, 0, 1);
            break;
        }
        case 15: { // whirlpool: on open water, the nearest place it may stand
            aim = p.water;
            int best = 1000;
            for (int dy = -6; dy <= 6; ++dy)
                for (int dx = -6; dx <= 6; ++dx) {
                    const TShortPoint at = Offset(p.water, dx, dy);
                    const int d = std::max(std::abs(dx), std::abs(dy));
                    if (d < best && IsCellInMap(at.x, at.y) && CanCastSpellAt(spell, at.x, at.y)) {
                        best = d;
                        aim = at;
                    }
                }
            actor->SetTilePosition(p.shore.x, p.shore.y, 0);
            break;
        }
        case 3:
        case 4:
        case 10:
        case 16:
        case 19: { // summons: a creature comes
            for (int r = 0; r < 4; ++r)
                GetKingdomTreasury(kLocal)->Add(r, 5000);
            const std::size_t count = GetKingdomUnits(kLocal) ? GetKingdomUnits(kLocal)->GetCount() : 0;
            extra = [count] {
                const ObjList* units = GetKingdomUnits(kLocal);
                return units && units->GetCount() > count;
            };
            aim = Offset(home, 2, 2);
            break;
        }
        case 11: // far sight: anywhere
            aim = Offset(home, 3, 3);
            break;
        default: { // the spells at an enemy
            target = enemyAt(3, 0);
            if (!target)
                return false;
            const TObjectHandle h = target->GetHandle();
            const std::uint16_t health = target->health;
            if (spell == 8) { // soul bind: the caster carries the target's soul gem
                extra = [self] {
                    const CWVisualObject* a = self ? GetObjectByHandle(self) : nullptr;
                    return a && a->containedObjects && a->containedObjects->GetCount() > 0;
                };
            } else if (spell == 7 || spell == 13 || spell == 14 || spell == 20) {
                // frenzy, enthral, stone, curse: the target carries the state
                extra = [h, spell] {
                    const CWVisualObject* t = h ? GetObjectByHandle(h) : nullptr;
                    return t && (t->spellEffects & (1u << spell)) != 0;
                };
            } else { // the bolts and the lightning strike it
                extra = [h, health] {
                    const CWVisualObject* t = h ? GetObjectByHandle(h) : nullptr;
                    return !t || (t->GetFlags() & kObjDying) || t->health < health;
                };
            }
            break;
        }
        }
        if (target) {
            aim = TShortPoint{target->tileX, target->tileY};
            scene.aimAt = target->GetHandle();
        }
        scene.click = true;
        scene.cell = aim;
        // The caster spends the spell's manna (the curse costs none), and the
        // spell does its work.
        const bool costs = GetSpellManaCost(spell, actor) > 0;
        scene.effect = [self, startManna, extra, costs] {
            const bool done = extra();
            const CWVisualObject* a = self ? GetObjectByHandle(self) : nullptr;
            return a && (!costs || a->GetManna() < startManna) && done;
        };
        scene.passes = 600;
    } else if (pair.classId >= 39) {
        // The orders of buildings.
        const tagOrderDef* def = FindOrderDef(order.c_str());
        if (!def)
            return false;
        for (int r = 0; r < 4; ++r)
            GetKingdomTreasury(kLocal)->Add(r, 50000);
        const std::string action = def->action;
        if (action == "create") {
            // What the class needs stands beside the building (the smithy
            // of the riders ...): made as a player makes it, it counts.
            const TObjectDef* unitDef = FindObjectDef(def->target[0] ? def->target : def->className, kLocal);
            if (!unitDef)
                return false;
            const tagRaceDef* needs = GetRaceDef(unitDef, race);
            int slot = 0;
            const TShortPoint slots[3] = {Offset(home, 4, 0), Offset(home, 0, 4), Offset(home, 4, 4)};
            for (std::uint32_t i = 0; needs && needs->required && i < needs->required->count; ++i) {
                const TObjectDef* needed = needs->required->items[i];
                if (needed->alive != 0 && needed->alive != needed->doneMark)
                    continue;
                if (!(needed->flags & OBJDEF_BUILDING) || slot >= 3 ||
                    !Make(world, needed->classId, race, kLocal, slots[slot++]))
                    return false;
            }
            // The unit comes out: one more of its class in the kingdom.
            const std::uint16_t trained = unitDef->classId;
            const std::size_t before = CountUnits(trained);
            scene.trains = trained;
            scene.effect = [trained, before] { return CountUnits(trained) > before; };
            scene.passes = 600;
        } else if (action == "technology") {
            // The building researches it for good: it is offered no more.
            const TObjectDef* research = FindObjectDef(def->target[0] ? def->target : def->className, kLocal);
            if (!research || !IsAvail(research, race))
                return false;
            scene.effect = [research, race] { return !IsAvail(research, race); };
            // It runs its time (a pass is 100 ms of game time).
            const tagRaceDef* part = GetRaceDef(research, race);
            scene.passes = (part ? part->buildTime : 0) / 100 + 100;
        } else if (action == "upgrade") {
            // The building takes the work and finishes it.
            const TObjectDef* research = FindObjectDef(def->target[0] ? def->target : def->className, kLocal);
            auto busy = std::make_shared<bool>(false);
            const std::uint16_t startClass = actor->GetClassId();
            scene.effect = [self, busy, research, race, startClass] {
                const CWVisualObject* b = Live(self);
                // An upgraded wall or gate may become another object.
                if (!b || b->GetClassId() != startClass)
                    return *busy || !research || !(research->flags & OBJDEF_TECHNOLOGY);
                const bool working = b->program && ProgramKind(*b) != kProgIdle;
                *busy = *busy || working;
                if (!*busy || working)
                    return false;
                return !research || !(research->flags & OBJDEF_TECHNOLOGY) || !IsAvail(research, race);
            };
            scene.passes = 600;
        } else if (def->submenu[0] || action == "hire" || action == "items") {
            scene.effect = menuShown(std::string(def->name));
            scene.inert = "opens the list it offers";
        } else if (action == "trade1" || action == "gamble" || action == "build_item") {
            scene.effect = [] { return (OrdersPanelMode() & 4) != 0 || GetMenuPathDepth() > 0; };
            scene.inert = "opens its dialog";
        } else if (action == "loan") {
            // The kingdom owes nothing; the inn lends it gold.
            GetKingdom(kLocal)->loanResType = 0;
            const std::uint32_t gold = GetKingdomTreasury(kLocal)->GetAvailable(0);
            scene.effect = [gold] {
                return GetKingdom(kLocal)->loanResType == 1 &&
                       GetKingdomTreasury(kLocal)->GetAvailable(0) > gold;
            };
        } else if (action == "loan_return") {
            // The kingdom owes a loan of gold, and pays it back with the
            // inn's surcharge.
            GetKingdom(kLocal)->loanResType = 1;
            const std::uint32_t gold = GetKingdomTreasury(kLocal)->GetAvailable(0);
            scene.effect = [gold] {
                return GetKingdom(kLocal)->loanResType == 0 &&
                       GetKingdomTreasury(kLocal)->GetAvailable(0) < gold;
            };
        } else {
            return false;
        }
    } else {
        return false;
    }
    return true;
}

} // namespace

// Run for one civilisation, without the cheat that lifts the technology
// tree's requirements.
void ProgramOrdersTest::EveryOrderOfTheCivilisationActs(int race) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "isles.wsv", "Two Isles", 20, true);
    ASSERT_FALSE(save.empty());
    enum EStage { kStart, kSetUp, kPress, kMarker, kClick, kWatch, kCleanUp, kDone };
    EStage stage = kStart;
    TWorld world;
    std::vector<TPair> pairs;
    std::size_t index = 0;
    std::size_t button = 0;
    TScene scene;
    int passes = 0;
    int linger = 0;
    std::map<std::string, std::string> failed; // "class menu: order" -> why
    std::vector<std::string> inert;
    int acted = 0;
    std::set<std::uint16_t> trained; // the unit classes that came out of a building
    std::set<std::uint16_t> expected;
    const int ended = Run(
        "\"" + save + "\"",
        [&] {
            CMemoryWindow* window = Window();
            CGameView* view = GetGameView();
            COrdersButtons* panel = GetOrdersButtons();
            if (!window || !view || !panel || !GetGameSessionState().gameExists ||
                window->GetQueuedInputCount() > 0)
                return false;
            AdvanceTestClock(100 * 1000);
            const std::string label =
                index < pairs.size() ? pairs[index].menu + ": " + pairs[index].order : "";
            auto fail = [&](const std::string& why) {
                failed[label] = why;
                stage = kCleanUp;
            };
            switch (stage) {
            case kStart:
                if (GetAllEnabled() || !FindPlaces(world.places))
                    return true;
                // The local kingdom is of the civilisation.
                if (TKingdom* k = GetKingdom(kLocal))
                    k->race = static_cast<std::uint8_t>(race);
                pairs = MenuPairs(race);
                expected = TrainedClasses(race);
                stage = kSetUp;
                return false;
            case kSetUp: {
                if (index >= pairs.size()) {
                    stage = kDone;
                    return true;
                }
                scene = TScene{};
                if (!SetUpScene(world, pairs[index], scene)) {
                    fail("no case for it");
                    return false;
                }
                CWVisualObject* actor = Live(scene.actor);
                ClearSelection();
                SelectObject(actor);
                view->ScrollTo(actor->tileX * 32, actor->tileY * 32, true, true);
                if (scene.before)
                    scene.before();
                button = 0;
                passes = 0;
                stage = kPress;
                return false;
            }
            case kPress: {
                if (++passes < 3 || (button == 0 && scene.ready && !scene.ready() && passes < 100))
                    return false;
                // The panel shows the class's own menu, and only what that
                // menu lists.
                const TPair& pair = pairs[index];
                CWVisualObject* selected = Live(scene.actor);
                // The inn and the market show a copy of their menu of their
                // own ("tavern<handle>"), whose entries are the class menu's.
                std::string listed = panel->GetMenuName();
                const std::string own = std::to_string(scene.actor);
                if (button == 0 && listed.size() > own.size() &&
                    listed.compare(listed.size() - own.size(), own.size(), own) == 0 &&
                    (listed.rfind("tavern", 0) == 0 || listed.rfind("market", 0) == 0)) {
                    listed = pair.menu;
                } else if (button == 0 && !IsMenuOfClass(pair.classId, pair.race, listed)) {
                    fail("the panel shows the menu " + listed);
                    return false;
                }
                if (const std::vector<std::string> extra = ExtraButtons(*panel, selected, listed);
                    !extra.empty()) {
                    std::string names;
                    for (const std::string& e : extra)
                        names += " " + e;
                    fail("buttons that " + listed + " does not list:" + names);
                    return false;
                }
                const std::string& name = pairs[index].buttons[button];
                const tagOrderButton* b = panel->FindButton(name.c_str());
                // A building that keeps its own copy of an order (the inn's
                // offers, the market's goods) names it after itself.
                if (!b)
                    b = panel->FindButton((name + "_" + std::to_string(scene.actor)).c_str());
                if (!b || !b->frame) {
                    fail(std::string("no button ") + name + " on " + panel->GetMenuName());
                    return false;
                }
                if (panel->GetPage() != b->page)
                    panel->ShowOrdersPage(b->page);
                if (b->frame->GetState() == 3) {
                    fail(std::string("button ") + name + " disabled");
                    return false;
                }
                // The button's hot key gives the order, as a click on it
                // does.
                const char letter = b->entry ? b->entry->text[0] : 0;
                if (!std::isalpha(static_cast<unsigned char>(letter)) || b->entry->text[1]) {
                    fail(std::string("button ") + name + " has no hot key");
                    return false;
                }
                const int key = std::toupper(static_cast<unsigned char>(letter));
                window->QueueKey(true, key);
                window->QueueKey(false, key);
                passes = 0;
                if (++button < pairs[index].buttons.size())
                    return false;
                stage = scene.click ? kMarker : kWatch;
                return false;
            }
            case kMarker: {
                if (!view->GetPlacementGhost()) {
                    if (++passes > 10)
                        fail("no marker");
                    return false;
                }
                // A target that walked meanwhile is clicked where it stands.
                if (const CWVisualObject* t = Live(scene.aimAt))
                    scene.cell = TShortPoint{t->tileX, t->tileY};
                view->ScrollTo(scene.cell.x * 32, scene.cell.y * 32, true, true);
                stage = kClick;
                return false;
            }
            case kClick: {
                const int x = scene.cell.x * 32 + 16 - view->GetOriginX() + view->Rect().left;
                const int y = scene.cell.y * 32 + 16 - view->GetOriginY() + view->Rect().top;
                if (scene.modifier)
                    window->QueueKey(true, static_cast<int>(scene.modifier));
                window->QueueMouse(TEV_MOUSEMOVE, x, y);
                window->QueueMouse(TEV_LBUTTONDOWN, x, y);
                window->QueueMouse(TEV_LBUTTONUP, x, y);
                if (scene.modifier)
                    window->QueueKey(false, static_cast<int>(scene.modifier));
                passes = 0;
                stage = kWatch;
                return false;
            }
            case kWatch:
                if (scene.effect && scene.effect()) {
                    if (scene.inert)
                        inert.push_back(label + " (" + scene.inert + ")");
                    else
                        ++acted;
                    if (scene.trains)
                        trained.insert(scene.trains);
                    stage = kCleanUp;
                } else if (++passes > scene.passes) {
                    fail("no effect");
                }
                return false;
            case kCleanUp:
                if (scene.after) {
                    scene.after();
                    scene.after = nullptr;
                }
                // The last drops of a fire rain land before the next case.
                if (index < pairs.size() && pairs[index].order == "spell_firerain" && ++linger < 40)
                    return false;
                linger = 0;
                view->CancelPlacement();
                ClearSelection();
                for (TObjectHandle h : world.made)
                    if (CWVisualObject* o = h ? GetObjectByHandle(h) : nullptr)
                        DestroyObject(o);
                world.made.clear();
                // What the case made of its own (summoned creatures, a priest,
                // skeletons) goes too.
                for (std::uint8_t k : {kLocal, kEnemy}) {
                    std::vector<CWVisualObject*> extra;
                    const ObjList* units = GetKingdomUnits(k);
                    ObjList::TNode* it = nullptr;
                    for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
                        if (Distance(*u, world.places.land) < 14 || Distance(*u, world.places.water) < 8)
                            extra.push_back(u);
                    for (CWVisualObject* u : extra)
                        DestroyObject(u);
                }
                // A fire rain still falling would burn the next case's actor.
                DestroyFireRainSpells();
                ClearMenuPath();
                UpdateOrdersPanel(GetSelectionList(), true);
                ++index;
                stage = kSetUp;
                return false;
            case kDone:
                return true;
            }
            return true;
        },
        200000);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(stage, kDone);
    EXPECT_GT(pairs.size(), 100u);
    for (const auto& [pair, why] : failed)
        ADD_FAILURE() << pair << ": " << why;
    // Every unit class of the civilisation came out of one of its own
    // buildings.
    EXPECT_FALSE(expected.empty());
    for (std::uint16_t classId : expected)
        EXPECT_TRUE(trained.count(classId))
            << "civilisation " << race << " never trains " << GetClass(classId);
    std::string list;
    for (const std::string& i : inert)
        list += "  " + i + "\n";
    std::printf("%d pairs acted in the world; %zu act in the interface only:\n%s", acted, inert.size(),
                list.c_str());
}

// One suite per civilisation, so that the three run side by side.
class ProgramOrdersEuropeanTest : public ProgramOrdersTest {};
class ProgramOrdersArabianTest : public ProgramOrdersTest {};
class ProgramOrdersAsianTest : public ProgramOrdersTest {};

TEST_F(ProgramOrdersEuropeanTest, EveryOrderOfTheMenusActsAndEveryUnitIsTrained) {
    EveryOrderOfTheCivilisationActs(1);
}

TEST_F(ProgramOrdersArabianTest, EveryOrderOfTheMenusActsAndEveryUnitIsTrained) {
    EveryOrderOfTheCivilisationActs(2);
}

TEST_F(ProgramOrdersAsianTest, EveryOrderOfTheMenusActsAndEveryUnitIsTrained) {
    EveryOrderOfTheCivilisationActs(3);
}

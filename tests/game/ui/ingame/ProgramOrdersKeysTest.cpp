// The orders of the panel as a player of each civilisation gives them one
// after another, in the real program on the test clock at the game's normal
// speed, on a saved game of "Two Isles" (no cheat):
// - every hot key of a building's panel, pressed in turn on the same panel
//   (the second and third press too), queues the unit its button names, and
//   every key of the worker's build menu picks the building its button
//   names;
// - every research and improvement of the civilisation's tree, stopped,
//   gives its price back and the building trains again; started again, it
//   runs its time to the end, its effect is seen, and the building trains
//   again;
// - a worker that is told to become a zealot with no room left stays a
//   worker and nothing is paid; with room it becomes one at its price;
// - a crusade costs the price its button shows;
// - the inn makes the item its picture and its hint show, each on a cell of
//   its own.
#include "tests/game/ui/ingame/ProgramOrdersTest.h"

#include "engine/graphics/DrawDef.h"
#include "game/buildings/Items.h"
#include "game/objects/object/PopulationMessage.h"
#include "game/ui/ingame/GambleDialogs.h"
#include "game/ui/ingame/OrderDialogs.h"
#include "gamedata/defs/Strings.h"

#include <array>
#include <deque>

namespace {

constexpr std::uint16_t kClassCastle = 44;
constexpr std::uint16_t kClassTavern = 48;
constexpr std::uint16_t kClassCathedral = 55;
constexpr std::uint16_t kClassCrusader = 11;
constexpr std::uint16_t kClassAnchor = 116;
// The length of a pass on the test clock. The limits of the steps are counted in passes, so 20
// passes are two seconds.
constexpr int kPassMs = 100;

using TCosts = std::array<std::uint32_t, kSpentResources>;

// Without a treasury all amounts are zero.
TCosts Treasury() {
    TCosts amounts{};
    if (const CTreasury* t = GetKingdomTreasury(kLocal))
        for (int r = 0; r < kSpentResources; ++r)
            amounts[std::size_t(r)] = t->GetAvailable(r);
    return amounts;
}

// The price depends on the civilisation as well as on the definition, and is compared resource by
// resource with the treasury.
TCosts CostOf(const TObjectDef* def, int race) {
    TCosts cost{};
    GetRaceCost(def, race, cost.data());
    return cost;
}

// The amounts are unsigned, so a price above the amount would wrap round to a huge number. The
// cases add money in their first step before anything is bought.
TCosts Less(TCosts a, const TCosts& b) {
    for (std::size_t r = 0; r < a.size(); ++r)
        a[r] -= b[r];
    return a;
}

// Writes the first four resources, for example 200/100/0/0, for the names of steps and for what a
// failing step saw.
std::string Text(const TCosts& c) {
    return std::to_string(c[0]) + "/" + std::to_string(c[1]) + "/" + std::to_string(c[2]) + "/" +
           std::to_string(c[3]);
}

// What a failing step saw, said with its failure.
std::string g_seen;

// One step of a scripted case: done once `act` answers true, failed after
// `passes` passes without.
struct TStep {
    // A name that begins with "case " marks the first step of a case. RunScript skips to the next
    // such name after a failure, so no other step may begin that way.
    std::string what;
    // Called once a pass until it answers true, so a step that waits must bear being called again,
    // while one that presses a key answers true at once.
    std::function<bool()> act;
    // The step fails when its count of failed tries goes above this, so 1 allows two tries and 40
    // allows 41.
    int passes = 40;
};

// The upper-case hot key of an entry, 0 for none.
int KeyOf(const tagMenuEntry& e) {
    // Only a text of exactly one letter counts: "b" gives 'B', while "F1", a digit or an empty
    // text gives 0. The second character is read only after the first proved to be a letter, so an
    // empty text is not read past its end.
    if (!std::isalpha(static_cast<unsigned char>(e.text[0])) || e.text[1])
        return 0;
    return std::toupper(static_cast<unsigned char>(e.text[0]));
}

// Names are compared without regard to case and the first match decides, even if it has no key. A
// missing menu or order also gives 0, which the callers test with an assertion before they build
// steps on it.
int KeyOfOrder(const tagMenuDef* menu, const char* order) {
    for (const tagMenuEntry* e = menu ? menu->first : nullptr; e; e = e->next)
        if (e->order && strcasecmp(e->order->name, order) == 0)
            return KeyOf(*e);
    return 0;
}

// The target goes before the class name when an order has both. AddResearchCases picks its item's
// name by the same rule.
const TObjectDef* ItemOf(const tagOrderDef& order) {
    return FindObjectDef(order.target[0] ? order.target : order.className, kLocal);
}

// The items of the order's class that the building's queue holds, the one
// in progress among them.
std::uint32_t Queued(TObjectHandle building, const tagOrderDef* order) {
    const CWVisualObject* b = Live(building);
    const TObjectDef* item = order ? ItemOf(*order) : nullptr;
    // A building that is idle or busy with something other than creating has a program of another
    // kind or none, and counts as an empty queue.
    if (!b || !item || !b->program || b->program->Kind() != kProgCreate)
        return 0;
    std::uint32_t count = 0;
    // Counting starts at the command in progress, so units already finished are left out, and
    // command 0 is passed over. With Current at 2 and a Count of 4, commands 2 and 3 are looked
    // at.
    const std::uint16_t from = b->program->Current() != 0 ? b->program->Current() : 1;
    for (std::uint32_t i = from; i < b->program->Count(); ++i) {
        const TProgramCmd* cmd = b->program->Cmd(i);
        if (cmd->Id() == kCmdCreate && cmd->A() == item->classId)
            ++count;
    }
    return count;
}

// Whether the panel shows the menu the building gives now, and not the stop
// menu (the inn and the market give a copy of their class's menu, named
// after themselves).
bool ShowsMenuOf(TObjectHandle building) {
    // The last comparison matters while a research runs: the building's menu may then itself be
    // the stop menu, and equal names alone would answer true.
    CWVisualObject* b = Live(building);
    const tagMenuDef* menu = b ? b->GetObjectMenuDef() : nullptr;
    const COrdersButtons* panel = GetOrdersButtons();
    return menu && panel && strcasecmp(panel->GetMenuName(), menu->name) == 0 &&
           strcasecmp(menu->name, "menu_stop") != 0;
}

std::string ShownMenu() {
    const COrdersButtons* panel = GetOrdersButtons();
    return panel ? panel->GetMenuName() : "";
}

// The menu comes from the class definition and not from a standing building, so steps can be built
// before any building is made. Null when the class has no part for the civilisation.
const tagMenuDef* OwnMenu(std::uint16_t classId, int race) {
    const TObjectDef* def = FindObjectDef(classId);
    const tagRaceDef* part = def ? GetRaceDef(def, race) : nullptr;
    return part ? part->menu : nullptr;
}

// The entries of a menu whose action is `action` ("create", "technology").
std::vector<const tagMenuEntry*> EntriesOf(const tagMenuDef* menu, const char* action) {
    std::vector<const tagMenuEntry*> entries;
    // The action must be followed by a space or its end, so "create" matches "create" and "create
    // x" but not "created". Entries without a letter key are left out, as the tests could not
    // press them.
    for (const tagMenuEntry* e = menu ? menu->first : nullptr; e; e = e->next)
        if (e->order && KeyOf(*e) && std::strncmp(e->order->action, action, std::strlen(action)) == 0 &&
            (e->order->action[std::strlen(action)] == ' ' || e->order->action[std::strlen(action)] == 0))
            entries.push_back(e);
    return entries;
}

// Makes the buildings a unit of the order needs beyond the one that trains
// it (a keep, a smithy), on the free slots given.
bool MakeNeeds(TWorld& world, const tagOrderDef& order, int race, std::vector<TShortPoint>& slots) {
    const TObjectDef* unitDef = ItemOf(order);
    const tagRaceDef* needs = unitDef ? GetRaceDef(unitDef, race) : nullptr;
    // Goes through what the unit requires. A need that the kingdom already meets is passed over,
    // so several units of one building that share a need cause it to be made once.
    for (std::uint32_t i = 0; needs && needs->required && i < needs->required->count; ++i) {
        const TObjectDef* needed = needs->required->items[i];
        if (needed->alive != 0 && needed->alive != needed->doneMark)
            continue;
        // A need that is not a building, such as a research, cannot be met here, and neither can
        // one without a slot left. Both answer false, which keeps the case's first step from
        // finishing.
        if (!(needed->flags & OBJDEF_BUILDING) || slots.empty())
            return false;
        if (!Make(world, needed->classId, static_cast<std::uint8_t>(race), kLocal, slots.back()))
            return false;
        // The list belongs to the caller and shrinks here, so the next unit's needs go to other
        // slots.
        slots.pop_back();
    }
    return true;
}

// Counts the local kingdom's units of the class within `cells`, the limit included. Dying ones are
// left out, so a unit on its way out does not stand for a new one.
std::size_t CountNear(std::uint16_t classId, TShortPoint at, int cells) {
    std::size_t count = 0;
    const ObjList* units = GetKingdomUnits(kLocal);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
        if (u->GetClassId() == classId && !(u->GetFlags() & kObjDying) && Distance(*u, at) <= cells)
            ++count;
    return count;
}

// Presses a key as a player does: down and up.
void Press(int key) {
    // The key is only queued here; its effect can be looked for from the next step on, as
    // RunScript waits for the queue to empty.
    if (CMemoryWindow* window = Window()) {
        window->QueueKey(true, key);
        window->QueueKey(false, key);
    }
}
void Click(int x, int y) {
    if (CMemoryWindow* window = Window()) {
        window->QueueMouse(TEV_MOUSEMOVE, x, y);
        window->QueueMouse(TEV_LBUTTONDOWN, x, y);
        window->QueueMouse(TEV_LBUTTONUP, x, y);
    }
}
void ClickCell(TShortPoint cell) {
    CGameView* view = GetGameView();
    // The scroll has to come first, since the click's place is worked out from the origin it
    // leaves. The sum is that of a cell's centre: 32 pixels to a cell and 16 more.
    view->ScrollTo(cell.x * 32, cell.y * 32, true, true);
    Click(cell.x * 32 + 16 - view->GetOriginX() + view->Rect().left,
          cell.y * 32 + 16 - view->GetOriginY() + view->Rect().top);
}
void SelectOnly(TObjectHandle handle) {
    // The old selection goes even if the object is no longer there, so a dead handle leaves
    // nothing selected. The view follows the object.
    ClearSelection();
    if (CWVisualObject* o = Live(handle)) {
        SelectObject(o);
        GetGameView()->ScrollTo(o->tileX * 32, o->tileY * 32, true, true);
    }
}
// Clears a case away: what it made, what came of it, the selection.
void CleanUp(TWorld& world) {
    // The marker and the selection are dropped before the objects are destroyed, so that neither
    // is left on something that is gone.
    if (CGameView* view = GetGameView())
        view->CancelPlacement();
    ClearSelection();
    for (TObjectHandle h : world.made)
        if (CWVisualObject* o = h ? GetObjectByHandle(h) : nullptr)
            DestroyObject(o);
    world.made.clear();
    // Units that came out of a building are not in world.made, so the local kingdom's units closer
    // than 14 cells to the test's land are swept too. They are gathered first and destroyed
    // afterwards, because destroying them during the walk would change the list being walked.
    std::vector<CWVisualObject*> extra;
    const ObjList* units = GetKingdomUnits(kLocal);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
        if (Distance(*u, world.places.land) < 14)
            extra.push_back(u);
    for (CWVisualObject* u : extra)
        DestroyObject(u);
    // The path into submenus is forgotten before the panel is refreshed, so that the next case
    // does not begin inside the build menu of the last one.
    ClearMenuPath();
    UpdateOrdersPanel(GetSelectionList(), true);
}

// The building classes the civilisation can raise.
std::vector<std::uint16_t> BuildingsOf(int race) {
    std::vector<std::uint16_t> classes;
    // The classes from 39 to 75 are searched. The definitions are asked without a kingdom, so what
    // the local kingdom has built or researched so far does not narrow the list.
    for (std::uint16_t classId = 39; classId < 76; ++classId) {
        const TObjectDef* def = FindObjectDef(classId);
        if (def && (def->flags & OBJDEF_BUILDING) && IsAvail(def, race))
            classes.push_back(classId);
    }
    return classes;
}

// Room in the kingdom for `more` units beyond those it has.
void RoomFor(int more) {
    TKingdom* k = GetKingdom(kLocal);
    // Both values are set, to the same number: with a population of 12 and 5 more, each becomes
    // 17. Called again, it counts from the population of that moment.
    k->popLimit = static_cast<std::uint16_t>(k->population + more);
    k->housingCapacity = k->popLimit;
}

// The first step of a case: a new object of the class and civilisation
// stands on the test's land, the kingdom has `money` more of each resource,
// and the object is the one selected. `more` sets the rest of the scene up
// (the buildings it needs, the room) and answers whether it could.
TStep Stands(
    TWorld& world, const std::string& what, std::uint16_t classId, int race,
    std::shared_ptr<TObjectHandle> self, std::uint32_t money,
    std::function<bool()> more = [] { return true; }) {
    // The step runs long after this function has returned, so it keeps a pointer to the world,
    // which lives in RunScript as long as the steps do, and not a reference to a parameter. The
    // handle goes through a shared pointer because the later steps are built before the object
    // exists and read it only when they run.
    TWorld* w = &world;
    return {"case " + what, [w, self, classId, race, money, more] {
                CWVisualObject* o =
                    Make(*w, classId, static_cast<std::uint8_t>(race), kLocal, w->places.land);
                if (!o)
                    return false;
                *self = o->GetHandle();
                for (int r = 0; r < kSpentResources; ++r)
                    GetKingdomTreasury(kLocal)->Add(r, money);
                // Runs before the selection, so that the panel first opens with the needed
                // buildings and the room already there.
                if (!more())
                    return false;
                SelectOnly(*self);
                return true;
            }};
}

// The free slots beside the test's land for the buildings a case needs.
std::vector<TShortPoint> NeedSlots(const TWorld& world) {
    // MakeNeeds takes slots from the back, so the one at (4, 0) is used first and the one at (4,
    // 4) last. A case can therefore have at most three needed buildings.
    return {Offset(world.places.land, 4, 4), Offset(world.places.land, 0, 4),
            Offset(world.places.land, 4, 0)};
}

// A key pressed as a step of its own.
TStep Pressed(const std::string& what, int key) {
    // Done in a single pass; a step that follows with its own limit checks what the key brought
    // about.
    return {what + " (pressed)", [key] {
                Press(key);
                return true;
            }};
}

// The last step of a case: what it made goes.
TStep Cleared(TWorld& world, const std::string& what) {
    TWorld* w = &world;
    return {what + ": cleared", [w] {
                CleanUp(*w);
                return true;
            }};
}

class ProgramOrdersKeysTest : public ProgramOrdersTest {
protected:
    // Runs the program on the saved game with the local kingdom of the
    // civilisation; `script` is called once the world stands and gives the
    // steps, which run in turn. Every failed step is reported.
    void RunScript(int race, const std::function<void(TWorld&, std::deque<TStep>&)>& script);

    // Collected during the run and reported after it, so that one failed case does not hide the
    // results of the others.
    std::vector<std::string> m_failed;
};

// Plays the whole script in one run of the program, one try of one step a pass. A step that
// succeeds gives way to the next; one that runs out of passes is noted, the rest of its case is
// dropped and the land is cleared for the next case.
void ProgramOrdersKeysTest::RunScript(int race,
                                      const std::function<void(TWorld&, std::deque<TStep>&)>& script) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "isles.wsv", "Two Isles", 20, true);
    ASSERT_FALSE(save.empty());
    TWorld world;
    std::deque<TStep> steps;
    bool started = false;
    int passes = 0;
    int done = 0;
    int totalPasses = 0;
    const int ended = Run(
        "\"" + save + "\"",
        [&] {
            CMemoryWindow* window = Window();
            // Steps wait until the queued input has been taken, and the clock stands meanwhile.
            // That is why a key press and the check of its effect can be two steps one after the
            // other.
            if (!window || !GetGameView() || !GetOrdersButtons() || !GetGameSessionState().gameExists ||
                window->GetQueuedInputCount() > 0)
                return false;
            AdvanceTestClock(kPassMs * 1000);
            if (!started) {
                // A game with everything enabled is refused, as the steps judge by what is
                // available to the kingdom. FindPlaces fills in the land that the cases build on.
                if (GetAllEnabled() || !FindPlaces(world.places)) {
                    m_failed.push_back("no world to play in");
                    return true;
                }
                // Set before the script is built and before any object is made for the kingdom.
                if (TKingdom* k = GetKingdom(kLocal))
                    k->race = static_cast<std::uint8_t>(race);
                // Called inside the running program, because the script reads menus, prices and
                // times from the loaded definitions. The steps start on the next pass.
                script(world, steps);
                started = true;
                return false;
            }
            if (steps.empty())
                return true;
            // Emptied before each try, so a failure reports what its own last try saw and nothing
            // left from an earlier step.
            g_seen.clear();
            ++totalPasses;
            if (steps.front().act()) {
                ++done;
                steps.pop_front();
                passes = 0;
            } else if (++passes > steps.front().passes) {
                m_failed.push_back(steps.front().what + (g_seen.empty() ? "" : " (seen: " + g_seen + ")"));
                // The rest of the case goes; the next case starts at its
                // first step (a step whose name begins with "case ").
                steps.pop_front();
                // Searching backwards from position 0 can match only at the start of the name, so
                // this asks whether the name begins with "case ".
                while (!steps.empty() && steps.front().what.rfind("case ", 0) != 0)
                    steps.pop_front();
                passes = 0;
                // Stands in for the case's own clearing step, which was skipped with the rest.
                CleanUp(world);
            }
            return false;
        },
        400000);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(started);
    // A script that produced no steps would end at once without a failure; this makes such a run
    // fail.
    EXPECT_GT(done, 0);
    std::printf("%d steps done in %d passes of %d ms\n", done, totalPasses, kPassMs);
    for (const std::string& f : m_failed)
        ADD_FAILURE() << f;
}

// A step that waits a few passes (the panel takes the last command in).
TStep Settle(int passes = 3) {
    // The count sits behind a shared pointer, since the step is copied into the queue and its
    // function changes the count. With 3 it goes 2, 1, 0 and answers true on the third call, so
    // its limit of one more pass is not reached.
    auto left = std::make_shared<int>(passes);
    return TStep{"settle", [left] { return --*left <= 0; }, passes + 1};
}

// ---- Every hot key in turn ----

// The key sequence of a building's training buttons: each in the menu's
// order, then each again backwards, so that the last is pressed twice in a
// row and every other a second time after others.
std::vector<const tagMenuEntry*> InTurn(std::vector<const tagMenuEntry*> entries) {
    // Three buttons A, B, C give A, B, C, C, B, A.
    std::vector<const tagMenuEntry*> keys = entries;
    keys.insert(keys.end(), entries.rbegin(), entries.rend());
    return keys;
}

// Adds one case for each building of the civilisation that trains something. The steps only
// describe the work: the building, its queue and its panel are looked at when the steps run.
void AddBuildingKeyCases(TWorld& world, std::deque<TStep>& steps, int race) {
    for (const std::uint16_t classId : BuildingsOf(race)) {
        const tagMenuDef* menu = OwnMenu(classId, race);
        const std::vector<const tagMenuEntry*> train = EntriesOf(menu, "create");
        if (train.empty())
            continue;
        const std::string name = std::string(menu->name);
        auto self = std::make_shared<TObjectHandle>(0);
        TWorld* w = &world;
        // The buildings needed by all the units are made at once and share one list of slots, so
        // every button can be pressed on the same standing building.
        steps.push_back(
            Stands(world, name + ": the building stands", classId, race, self, 50000, [w, race, train] {
                std::vector<TShortPoint> slots = NeedSlots(*w);
                for (const tagMenuEntry* e : train)
                    if (!MakeNeeds(*w, *e->order, race, slots))
                        return false;
                return true;
            }));
        steps.push_back(Settle());
        steps.push_back(
            {name + ": the panel shows the building's own menu", [self] { return ShowsMenuOf(*self); }});
        int press = 0;
        for (const tagMenuEntry* e : InTurn(train)) {
            const tagOrderDef* order = e->order;
            const int key = KeyOf(*e);
            // The counts are written by the pressing step and read by the checking one. Each press
            // has its own, made anew here.
            auto before = std::make_shared<std::vector<std::uint32_t>>();
            const std::string label = name + ": press " + std::to_string(++press) + " '" + char(key) +
                                      "' queues " + order->name + " and nothing else";
            // The queue is counted in the same pass as the key is queued, with the clock standing
            // until the key is taken, so no unit can finish between the count and the press.
            steps.push_back({label + " (pressed)", [self, train, before, key] {
                                 before->clear();
                                 for (const tagMenuEntry* t : train)
                                     before->push_back(Queued(*self, t->order));
                                 Press(key);
                                 return true;
                             }});
            // Every training button is compared, not only the pressed one: its count must have
            // grown by exactly one and the others must be as before. If the queue held 2 and 1 and
            // the second button's key is pressed, 2 and 2 is wanted.
            steps.push_back({label,
                             [self, train, before, order] {
                                 for (std::size_t i = 0; i < train.size(); ++i) {
                                     const std::uint32_t want =
                                         (*before)[i] + (train[i]->order == order ? 1 : 0);
                                     if (Queued(*self, train[i]->order) != want)
                                         return false;
                                 }
                                 return true;
                             },
                             20});
            // Checked after each press, since the next key goes to whatever menu the panel then
            // shows.
            steps.push_back({name + ": the panel still shows the building's own menu",
                             [self] { return ShowsMenuOf(*self); }, 5});
        }
        steps.push_back(Cleared(world, name));
    }
}

// The worker's build menu: each key picks the building its button names,
// one key after another.
void AddWorkerBuildKeyCase(TWorld& world, std::deque<TStep>& steps, int race) {
    const tagMenuDef* menu = OwnMenu(kClassPeon, race);
    const int buildKey = KeyOfOrder(menu, "build");
    // Races count from 1 while the prefixes are indexed from 0. A missing menu stops this function
    // by its assertion, but the steps already added still run.
    const std::string buildMenu = std::string(kRacePrefixes[race - 1]) + "_peon_build";
    const tagMenuDef* builds = FindMenuDef(buildMenu.c_str());
    ASSERT_NE(buildKey, 0);
    ASSERT_NE(builds, nullptr);
    // Entries that name no class are left out, since they pick no building.
    std::vector<const tagMenuEntry*> entries;
    for (const tagMenuEntry* e = builds->first; e; e = e->next)
        if (e->order && KeyOf(*e) && e->order->className[0])
            entries.push_back(e);
    auto self = std::make_shared<TObjectHandle>(0);
    steps.push_back(Stands(world, buildMenu + ": the worker stands", kClassPeon, race, self, 50000));
    steps.push_back(Settle());
    steps.push_back(Pressed(buildMenu + ": Build opens it", buildKey));
    steps.push_back({buildMenu + ": shown", [buildMenu] { return ShownMenu() == buildMenu; }, 10});
    // No step cancels the marker between two keys, so each key is also tried while the marker of
    // the one before may still be up.
    for (const tagMenuEntry* e : InTurn(entries)) {
        const std::uint16_t classId = GetClass(e->order->className);
        const int key = KeyOf(*e);
        const std::string label =
            buildMenu + ": '" + std::string(1, char(key)) + "' picks " + e->order->className;
        steps.push_back(Pressed(label, key));
        // An order whose building is not yet available to the kingdom
        // gives nothing; one that is gives its building to place.
        steps.push_back({label,
                         [classId, race] {
                             // Looked up when the step runs and for the local kingdom, so the
                             // answer is that of the world as it stands then.
                             const TObjectDef* def = FindObjectDef(classId, kLocal);
                             const bool available = def && IsAvail(def, race);
                             const CWVisualObject* ghost = GetGameView()->GetPlacementGhost();
                             // The marker of an earlier key may still be shown, so only one of
                             // this very class is wrong here.
                             if (!available)
                                 return !ghost || ghost->GetClassId() != classId;
                             return ghost && ghost->GetClassId() == classId;
                         },
                         10});
    }
    steps.push_back(Cleared(world, buildMenu));
}

// ---- Research: stopped, then run to its end ----

// What a research changes that a player sees, checked once it is done: a
// new value of the kingdom or of a definition, as the research's name says.
std::function<bool()> EffectOf(const std::string& name, int race) {
    // Reads the old value now and returns a check that compares it with the value found later. It
    // has to be called after the earlier cases and before the key that starts the research, or the
    // old value would be wrong.
    const TKingdom* k = GetKingdom(kLocal);
    if (!k)
        return [] { return false; };
    if (name == "te_learning") {
        const auto before = k->maxExp;
        return [before] { return GetKingdom(kLocal)->maxExp == before + 4; };
    }
    if (name == "te_landingtactics") {
        const auto before = k->objInShips;
        return [before] { return GetKingdom(kLocal)->objInShips == before + 50; };
    }
    if (name == "te_concentration") {
        const auto before = k->mannaRestoration;
        return [before] { return GetKingdom(kLocal)->mannaRestoration == before + 4; };
    }
    if (name == "te_architecture") {
        const tagRaceDef* part = GetRaceDef(FindObjectDef(kClassTavern, kLocal), race);
        // Whole-number arithmetic: 200 becomes 140, and 45 becomes 31 because 3150 / 100 drops the
        // rest. The check below works it out in the same way.
        const std::int32_t before = part ? part->buildTime : 0;
        return [before, race] {
            const tagRaceDef* now = GetRaceDef(FindObjectDef(kClassTavern, kLocal), race);
            return now && now->buildTime == before * 70 / 100;
        };
    }
    if (name == "te_ridinghorses") {
        const tagRaceDef* part = GetRaceDef(FindObjectDef(10, kLocal), race);
        const std::int16_t before = part ? part->attack : 0;
        return [before, race] {
            const tagRaceDef* now = GetRaceDef(FindObjectDef(10, kLocal), race);
            return now && now->attack == before + 2;
        };
    }
    if (name == "te_fanaticism") {
        const TObjectDef* def = FindObjectDef(kClassCastle, kLocal);
        // Half of the old value is added, rounded down: 30 becomes 45 and 5 becomes 7. The
        // definition is looked up again in the check, so the value compared is the current one.
        const std::int16_t before = def ? def->resistance[0] : 0;
        return [before] {
            const TObjectDef* now = FindObjectDef(kClassCastle, kLocal);
            return now && now->resistance[0] == before + before * 50 / 100;
        };
    }
    // An improvement marks the kingdom's definition researched: it is
    // offered no more.
    return [] { return true; };
}

// Adds one case for each research of each building: start it, stop it and get the price back,
// train and stop a unit, then start it again, wait for its end and train once more. The amounts
// noted just before the first start serve all the refund checks up to the second start.
void AddResearchCases(TWorld& world, std::deque<TStep>& steps, int race) {
    const std::string stopMenuName = "menu_stop";
    const int stopKey = KeyOfOrder(FindMenuDef("menu_stop"), "stop");
    ASSERT_NE(stopKey, 0);
    for (const std::uint16_t classId : BuildingsOf(race)) {
        const tagMenuDef* menu = OwnMenu(classId, race);
        const std::vector<const tagMenuEntry*> train = EntriesOf(menu, "create");
        // One unit, the first of the menu, shows that the building can train. A building without
        // any goes through the research steps alone.
        const tagMenuEntry* trains = train.empty() ? nullptr : train.front();
        for (const tagMenuEntry* research : EntriesOf(menu, "technology")) {
            const tagOrderDef* order = research->order;
            const int key = KeyOf(*research);
            const std::string name = std::string(menu->name) + " " + order->name;
            const std::string item = order->target[0] ? order->target : order->className;
            auto self = std::make_shared<TObjectHandle>(0);
            auto start = std::make_shared<TCosts>();
            auto effect = std::make_shared<std::function<bool()>>();
            auto ran = std::make_shared<int>(0);
            TWorld* w = &world;
            steps.push_back(
                Stands(world, name + ": the building stands", classId, race, self, 5000, [w, race, trains] {
                    std::vector<TShortPoint> slots = NeedSlots(*w);
                    if (trains && !MakeNeeds(*w, *trains->order, race, slots))
                        return false;
                    // Room for the units it trains.
                    RoomFor(20);
                    return true;
                }));
            steps.push_back(Settle());
            // Waits until the building's own menu is shown, then notes the treasury and presses in
            // the same pass, so nothing can be spent or earned in between.
            steps.push_back({name + ": the research is offered", [self, key, start] {
                                 if (!ShowsMenuOf(*self))
                                     return false;
                                 *start = Treasury();
                                 Press(key);
                                 return true;
                             }});
            // Read while the script is being built, before any research of these cases has run.
            const TCosts price = CostOf(FindObjectDef(item.c_str(), kLocal), race);
            // The treasury must match to the unit: from 5000/5000/5000/5000 a price of 200/100/0/0
            // has to leave 4800/4900/5000/5000. The research goes on meanwhile, and the stop below
            // must come before its end.
            steps.push_back({name + ": paid " + Text(price) + " and only Stop is offered",
                             [start, price, stopMenuName] {
                                 return Treasury() == Less(*start, price) && ShownMenu() == stopMenuName;
                             },
                             20});
            steps.push_back(Pressed(name + ": Stop", stopKey));
            steps.push_back({name + ": stopped, the whole price is back and the building offers its menu",
                             [start, self] { return Treasury() == *start && ShowsMenuOf(*self); }, 20});
            // The order is taken as a plain pointer into the menu, so it stays good after this
            // block has ended.
            if (trains) {
                const tagOrderDef* trainOrder = trains->order;
                const int trainKey = KeyOf(*trains);
                steps.push_back(Pressed(name + ": after the stop the building trains", trainKey));
                steps.push_back({name + ": after the stop the building trains",
                                 [self, trainOrder] { return Queued(*self, trainOrder) == 1; }, 20});
                // During training the panel keeps the building's own menu, so the stop key is
                // looked up there and not in the stop menu that a research shows.
                const int ownStopKey = KeyOfOrder(menu, "stop");
                steps.push_back(Pressed(name + ": and stops again", ownStopKey));
                steps.push_back({name + ": and gives the unit's price back",
                                 [start, self] { return Treasury() == *start && ShowsMenuOf(*self); }, 20});
            }
            // Started again, it runs its time at the game's speed.
            const tagRaceDef* part = GetRaceDef(FindObjectDef(item.c_str(), kLocal), race);
            // In milliseconds, as the limits below divide it by the length of a pass.
            const int time = part ? part->buildTime : 0;
            // The effect's old value is read right before the key, and the count of passes starts
            // again from zero.
            steps.push_back({name + ": started again", [key, effect, ran, item, race] {
                                 *effect = EffectOf(item, race);
                                 *ran = 0;
                                 Press(key);
                                 return true;
                             }});
            // The limit is the time in passes with a fifth more and 60 on top: 60000 ms are 600
            // passes, 720 with the fifth, 780 in all. The research counts as ended when its
            // definition is no longer available to the kingdom.
            steps.push_back({name + ": ends within its time of " + std::to_string(time) + " ms",
                             [item, race, ran, self] {
                                 // Counts the tries of this step, which the next step uses as the
                                 // time the research took.
                                 ++*ran;
                                 const TObjectDef* research = FindObjectDef(item.c_str(), kLocal);
                                 const CWVisualObject* b = Live(*self);
                                 g_seen = "pass " + std::to_string(*ran) + ", program " +
                                          std::to_string(b && b->program ? b->program->Kind() : 0) +
                                          " step " +
                                          std::to_string(b && b->program ? b->program->Current() : 0) +
                                          " progress " +
                                          std::to_string(b && b->program ? b->program->Value() : 0) +
                                          ", menu " + ShownMenu();
                                 return research && !IsAvail(research, race);
                             },
                             time / kPassMs * 12 / 10 + 60});
            // Two seconds are allowed for the passes between the key and the first count, so a
            // research of 60000 ms must have taken at least 580 passes.
            steps.push_back({name + ": took its time, not less",
                             [ran, time] {
                                 // Counted in passes of the test clock: at the
                                 // normal speed a pass is 100 ms of game time.
                                 return *ran * kPassMs + 2000 >= time;
                             },
                             1});
            // The notice names what was learned, not the building that
            // learned it.
            const TObjectDef* learned = FindObjectDef(item.c_str(), kLocal);
            // The civilisation's own name for the research goes first, then the general one, then
            // the name of the definition if nothing was found.
            const tagRaceDef* learnedPart = learned ? GetRaceDef(learned, race) : nullptr;
            const std::string title = learnedPart && learnedPart->displayName[0] ? learnedPart->displayName
                                      : learned                                  ? learned->displayName
                                                                                 : item.c_str();
            const std::string notice =
                title + (learned && (learned->flags & OBJDEF_UPGRADE) ? " has been improved."
                                                                      : " has been discovered.");
            // Comes straight after the end of the research with two tries at most, as the notice
            // has to be there by then.
            steps.push_back({name + ": the notice says \"" + notice + "\"",
                             [notice] {
                                 const char* shown = GetGameView()->GetNoticeText();
                                 g_seen = shown ? shown : "";
                                 return g_seen == notice;
                             },
                             1});
            steps.push_back({name + ": its effect is seen", [effect] { return (*effect)(); }, 5});
            steps.push_back({name + ": the building offers its own menu again",
                             [self] {
                                 CWVisualObject* b = Live(*self);
                                 // Tells a failure of the panel from one of the building: a panel
                                 // that was not refreshed shows a different menu name here, a
                                 // program that did not end shows its kind.
                                 g_seen =
                                     "menu " + ShownMenu() + ", building's " +
                                     (b && b->GetObjectMenuDef() ? b->GetObjectMenuDef()->name : "none") +
                                     ", program " + std::to_string(b && b->program ? b->program->Kind() : 0);
                                 return ShowsMenuOf(*self);
                             },
                             20});
            if (trains) {
                const tagOrderDef* trainOrder = trains->order;
                const int trainKey = KeyOf(*trains);
                const TObjectDef* unitDef = ItemOf(*trainOrder);
                const std::uint16_t unitClass = unitDef ? unitDef->classId : 0;
                // Zero when the unit has no part for the civilisation; the wait for it then falls
                // back to the 60 extra passes.
                const int unitTime =
                    unitDef && GetRaceDef(unitDef, race) ? GetRaceDef(unitDef, race)->buildTime : 0;
                auto count = std::make_shared<std::size_t>(0);
                // Units of the class near the land are counted before the key, so one that stood
                // there already is not taken for the new one.
                steps.push_back({name + ": after the research the building trains (pressed)",
                                 [trainKey, count, unitClass, w] {
                                     *count = CountNear(unitClass, w->places.land, 12);
                                     Press(trainKey);
                                     return true;
                                 }});
                // The wait is the unit's time in passes and 60 more: 20000 ms give 260. The room
                // made in the first step is what lets the unit come out.
                steps.push_back(
                    {name + ": after the research a unit comes out",
                     [count, unitClass, w] { return CountNear(unitClass, w->places.land, 12) > *count; },
                     unitTime / kPassMs + 60});
            }
            steps.push_back(Cleared(world, name));
        }
    }
}

} // namespace

// Three fixtures without anything of their own, which put the tests of each civilisation under a
// suite name of its own.
class ProgramOrdersKeysEuropeanTest : public ProgramOrdersKeysTest {};
class ProgramOrdersKeysArabianTest : public ProgramOrdersKeysTest {};
class ProgramOrdersKeysAsianTest : public ProgramOrdersKeysTest {};

// Both kinds of cases run one after another in a single run of the program, so the worker's case
// starts on the land that the last building's case cleared. The number given to RunScript and to
// the cases must be the same, as one sets the kingdom and the other picks the menus.
TEST_F(ProgramOrdersKeysEuropeanTest, EveryHotKeyInTurnGivesTheOrderOfItsButton) {
    RunScript(1, [](TWorld& w, std::deque<TStep>& s) {
        AddBuildingKeyCases(w, s, 1);
        AddWorkerBuildKeyCase(w, s, 1);
    });
}

TEST_F(ProgramOrdersKeysArabianTest, EveryHotKeyInTurnGivesTheOrderOfItsButton) {
    RunScript(2, [](TWorld& w, std::deque<TStep>& s) {
        AddBuildingKeyCases(w, s, 2);
        AddWorkerBuildKeyCase(w, s, 2);
    });
}

TEST_F(ProgramOrdersKeysAsianTest, EveryHotKeyInTurnGivesTheOrderOfItsButton) {
    RunScript(3, [](TWorld& w, std::deque<TStep>& s) {
        AddBuildingKeyCases(w, s, 3);
        AddWorkerBuildKeyCase(w, s, 3);
    });
}

// The researches pile up over the run, since CleanUp takes away objects and not what the kingdom
// has learned. Each effect is therefore measured from the value just before its own start.
TEST_F(ProgramOrdersKeysEuropeanTest, EveryResearchStopsRefundsEndsInItsTimeAndTheBuildingTrainsAgain) {
    RunScript(1, [](TWorld& w, std::deque<TStep>& s) { AddResearchCases(w, s, 1); });
}

TEST_F(ProgramOrdersKeysArabianTest, EveryResearchStopsRefundsEndsInItsTimeAndTheBuildingTrainsAgain) {
    RunScript(2, [](TWorld& w, std::deque<TStep>& s) { AddResearchCases(w, s, 2); });
}

TEST_F(ProgramOrdersKeysAsianTest, EveryResearchStopsRefundsEndsInItsTimeAndTheBuildingTrainsAgain) {
    RunScript(3, [](TWorld& w, std::deque<TStep>& s) { AddResearchCases(w, s, 3); });
}

// ---- The zealot, the crusade, the inn's items ----

namespace {

constexpr std::uint16_t kClassJihadWarrior = 33;

bool ViewSays(const char* text) {
    const CGameView* view = GetGameView();
    // An empty text is refused, because it would equal a blank message line and pass for a message
    // that was shown.
    if (!view || !text || !*text)
        return false;
    for (int i = 0; i < kViewMessageLines; ++i)
        if (std::strcmp(view->GetMessage(i), text) == 0)
            return true;
    return false;
}

void AddZealotCase(TWorld& world, std::deque<TStep>& steps) {
    constexpr int race = 2;
    const int key = KeyOfOrder(OwnMenu(kClassPeon, race), "become_jihad_warrior");
    ASSERT_NE(key, 0);
    auto self = std::make_shared<TObjectHandle>(0);
    auto start = std::make_shared<TCosts>();
    TWorld* w = &world;
    // The limit is set after the worker was made, so the worker itself is counted and the kingdom
    // is exactly full. The last call makes sure that the game sees it so.
    steps.push_back(Stands(world, "zealot: a worker of a kingdom at its population limit", kClassPeon, race,
                           self, 5000, [] {
                               TKingdom* k = GetKingdom(kLocal);
                               k->popLimit = k->population;
                               return IsPopulationFull(kLocal);
                           }));
    steps.push_back(Settle());
    steps.push_back({"zealot (pressed)", [start, key] {
                         *start = Treasury();
                         Press(key);
                         return true;
                     }});
    // The next checks want to see that nothing happened, which a single pass could not show, so
    // the key gets three seconds to do something wrong.
    steps.push_back(Settle(30));
    steps.push_back({"zealot with no room: the worker stays a worker",
                     [self] {
                         const CWVisualObject* peon = Live(*self);
                         return peon && peon->GetClassId() == kClassPeon;
                     },
                     1});
    steps.push_back({"zealot with no room: no zealot came",
                     [w] { return CountNear(kClassJihadWarrior, w->places.land, 12) == 0; }, 1});
    steps.push_back({"zealot with no room: nothing was paid", [start] { return Treasury() == *start; }, 1});
    // The text is looked up by the same key function the game has for a full population, so the
    // test holds in any wording of the string.
    steps.push_back({"zealot with no room: the player is told",
                     [] { return ViewSays(GetString("viewmsg", PopulationFullMessageKey(kLocal), 0)); }, 1});
    // With room, the same key makes the zealot at its price.
    steps.push_back({"zealot with room (pressed)", [start, key] {
                         // The worker is still selected from the first step, so making room is all
                         // that has to change. The treasury is noted anew for the second check of
                         // the price.
                         RoomFor(5);
                         *start = Treasury();
                         Press(key);
                         return true;
                     }});
    steps.push_back({"zealot with room: the worker becomes a zealot",
                     [w, self] {
                         // The worker's handle may be gone or may now name an object of another
                         // class; both count, as long as exactly one zealot stands near.
                         const CWVisualObject* peon = Live(*self);
                         return (!peon || peon->GetClassId() != kClassPeon) &&
                                CountNear(kClassJihadWarrior, w->places.land, 12) == 1;
                     },
                     60});
    // Read when the script is built; the check allows a few passes for the payment to show.
    const TCosts price = CostOf(FindObjectDef(kClassJihadWarrior, kLocal), race);
    steps.push_back({"zealot with room: at its price " + Text(price),
                     [start, price] { return Treasury() == Less(*start, price); }, 5});
    steps.push_back(Cleared(world, "zealot"));
}

void AddCrusadeCase(TWorld& world, std::deque<TStep>& steps) {
    constexpr int race = 1;
    const int key = KeyOfOrder(OwnMenu(kClassCathedral, race), "crusade");
    ASSERT_NE(key, 0);
    auto self = std::make_shared<TObjectHandle>(0);
    auto start = std::make_shared<TCosts>();
    auto shown = std::make_shared<TCosts>();
    TWorld* w = &world;
    // A crusade is called only with room for one more.
    steps.push_back(Stands(world, "crusade: the great temple stands", kClassCathedral, race, self, 5000, [] {
        RoomFor(5);
        return true;
    }));
    steps.push_back(Settle());
    steps.push_back({"crusade: the button shows a price",
                     [self, start, shown, key] {
                         // The price is asked from the building, as the button's own, and noted
                         // together with the treasury before the key goes out. The local array has
                         // room for five amounts, of which the spent resources are copied.
                         CWVisualObject* temple = Live(*self);
                         const tagOrderDef* order = FindOrderDef("crusade");
                         std::uint32_t costs[5] = {};
                         if (!temple || !order || !temple->GetObjectCost(order, costs))
                             return false;
                         for (int r = 0; r < kSpentResources; ++r)
                             (*shown)[std::size_t(r)] = costs[r];
                         *start = Treasury();
                         Press(key);
                         return true;
                     },
                     1});
    steps.push_back(
        {"crusade: its marker", [] { return GetGameView()->GetPlacementGhost() != nullptr; }, 10});
    // A step of its own, so that a pass goes by with the view and its marker over the place before
    // the click is sent.
    steps.push_back({"crusade: the view over its place", [w] {
                         const TShortPoint cell = Offset(w->places.land, 6, 0);
                         GetGameView()->ScrollTo(cell.x * 32, cell.y * 32, true, true);
                         return true;
                     }});
    steps.push_back({"crusade: put down", [w] {
                         ClickCell(Offset(w->places.land, 6, 0));
                         return true;
                     }});
    steps.push_back({"crusade: twenty crusaders come",
                     [w] {
                         const std::size_t n = CountNear(kClassCrusader, Offset(w->places.land, 6, 0), 12);
                         // Written on every try, so a failure shows the last state: how many came,
                         // whether the anchor exists, whether the marker is still up and what is
                         // left in the treasury.
                         g_seen = std::to_string(n) + " crusaders, anchor " +
                                  std::to_string(GetKingdom(kLocal)->crusadeAnchor) + ", marker " +
                                  (GetGameView()->GetPlacementGhost() ? "down" : "none") + ", treasury " +
                                  Text(Treasury());
                         return n == 20;
                     },
                     100});
    steps.push_back(Settle(10));
    // The wait before this lets a late second payment show up. A price of zero would make the
    // comparison true by itself, so the first resource must have cost something.
    steps.push_back({"crusade: the treasury is the shown price less",
                     [start, shown] { return Treasury() == Less(*start, *shown) && (*shown)[0] > 0; }, 1});
    // Compares the button's price with the one in the anchor's definition, so the two sources must
    // agree as well as the payment.
    steps.push_back({"crusade: the shown price is the crusade's",
                     [shown] { return *shown == CostOf(FindObjectDef(kClassAnchor, kLocal), race); }, 1});
    steps.push_back({"crusade: cleared", [w] {
                         // The anchor is reached through the kingdom's handle and is not in
                         // world.made, so it is destroyed here before the general clearing.
                         if (TKingdom* k = GetKingdom(kLocal))
                             if (CWVisualObject* anchor =
                                     k->crusadeAnchor ? GetObjectByHandle(k->crusadeAnchor) : nullptr)
                                 DestroyObject(anchor);
                         CleanUp(*w);
                         return true;
                     }});
}

// The items of the inn's shop, by the kind its picture shows: the class made,
// the start of its picture's name and a word of its hint.
struct TShopKind {
    std::uint16_t classId;
    const char* picture;
    const char* word;
};
// The place in the table is the dialog's number for the kind: it is compared with GetItemKind and
// is also the number of clicks needed to get there. Three kinds share class 81, so for them the
// picture's name is what tells one from another.
constexpr TShopKind kShopKinds[kBuildItemKinds] = {
    {81, "item_bow", "Bow"},     {104, "item_book", "Book"},     {81, "item_shield", "Shield"},
    {81, "item_sword", "Sword"}, {106, "item_potion", "Potion"},
};

// Handles are gathered, not pointers, so the set can be kept over passes and compared with a later
// one.
std::set<TObjectHandle> MapItems() {
    std::set<TObjectHandle> handles;
    ObjList* items = GetMapItems();
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = items ? items->First(it) : nullptr; o; o = items->Next(it))
        handles.insert(o->GetHandle());
    return handles;
}

// Null both when no dialog is open and when the open one is of another type.
CBuildDialog* BuildDialog() {
    return dynamic_cast<CBuildDialog*>(GetOpenOrderDialog());
}

void ClickControl(DWORD id) {
    CBuildDialog* dialog = BuildDialog();
    CHelpCtl* control = dialog ? dialog->GetControl(id) : nullptr;
    // A missing dialog or control is passed over without a word; the step that checks the click's
    // effect then fails in its place.
    if (!control)
        return;
    const TRect r = control->Rect();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void AddItemCase(TWorld& world, std::deque<TStep>& steps, int race) {
    const int key = KeyOfOrder(OwnMenu(kClassTavern, race), "build_item");
    ASSERT_NE(key, 0);
    auto self = std::make_shared<TObjectHandle>(0);
    auto before = std::make_shared<std::set<TObjectHandle>>();
    TWorld* w = &world;
    // The money has to last for ten items, as it is added once and nothing is sold in between.
    steps.push_back(Stands(world, "items: the inn stands", kClassTavern, race, self, 20000));
    steps.push_back(Settle());
    // Each kind twice, so that an item is made where another already lies.
    for (int round = 0; round < 2; ++round)
        for (int kind = 0; kind < kBuildItemKinds; ++kind) {
            // Copied for each kind, so that the steps can hold it by value.
            const TShopKind shop = kShopKinds[kind];
            const std::string label = std::string("items: ") + shop.word + " " + std::to_string(round + 1);
            steps.push_back(Pressed(label + ": Make item", key));
            steps.push_back({label + ": the dialog opens", [] { return BuildDialog() != nullptr; }, 10});
            // The dialog is expected to open at the first kind, so the bow needs no click, the
            // book one and the potion four. The step after the clicks checks the number reached.
            for (int step = 0; step < kind; ++step) {
                steps.push_back({label + ": the next kind (clicked)", [] {
                                     ClickControl(kBuildItemId);
                                     return true;
                                 }});
                steps.push_back(Settle(2));
            }
            // The kind's number, and the hint as the player would read it, must both fit before
            // anything is bought.
            steps.push_back({label + ": the picture and the hint show it",
                             [kind, shop] {
                                 CBuildDialog* dialog = BuildDialog();
                                 CHelpCtl* button = dialog ? dialog->GetControl(kBuildItemId) : nullptr;
                                 if (!button || dialog->GetItemKind() != kind)
                                     return false;
                                 const std::string hint = COrderDialog::HintText(button->GetHelpKey());
                                 return hint.find(shop.word) != std::string::npos;
                             },
                             3});
            // The items lying on the map are noted in the same pass as the click, so the new one
            // can be found as the handle that was not there.
            steps.push_back({label + ": made (clicked)", [before] {
                                 *before = MapItems();
                                 ClickControl(kBuildBuildId);
                                 return true;
                             }});
            steps.push_back(
                {label + ": the item made is the one pictured, on a cell of its own beside the inn",
                 [before, shop, self] {
                     const std::set<TObjectHandle> now = MapItems();
                     const CWVisualObject* made = nullptr;
                     for (TObjectHandle h : now)
                         if (!before->count(h))
                             made = GetObjectByHandle(h);
                     const CWVisualObject* inn = Live(*self);
                     g_seen = std::to_string(before->size()) + " items before, " +
                              std::to_string(now.size()) + " now, dialog " +
                              (BuildDialog() ? "open" : "closed") + ", gold " +
                              std::to_string(Treasury()[0]) + (made ? " made" : " none") +
                              (inn ? " inn" : " no inn");
                     // Exactly one more item is wanted: a second one, or an old one that vanished,
                     // keeps the step waiting until it fails.
                     if (!made || !inn || now.size() != before->size() + 1)
                         return false;
                     const tagDrawDef* picture = made->GetCurrentDrawDef();
                     g_seen += " class " + std::to_string(made->GetClassId()) + " picture " +
                               (picture ? picture->name : "none") + " at " + std::to_string(made->tileX) +
                               "," + std::to_string(made->tileY);
                     // The picture's name need only begin with the kind's text, so "item_bow" also
                     // accepts a name with something after it.
                     if (made->GetClassId() != shop.classId || !picture ||
                         std::string(picture->name).rfind(shop.picture, 0) != 0)
                         return false;
                     // Compared with the items of the earlier kinds and rounds too, since they are
                     // left lying until the end of the case.
                     for (TObjectHandle h : now) {
                         const CWVisualObject* other = GetObjectByHandle(h);
                         if (other && other != made && other->tileX == made->tileX &&
                             other->tileY == made->tileY)
                             return false;
                     }
                     // The item must lie within seven cells of the inn's rectangle but not inside
                     // it. For an inn on columns 10 to 12, columns 3 to 19 are allowed, and an
                     // item on 10 to 12 must be on a row above or below the inn.
                     TShortRect rect;
                     inn->GetTileRect(rect);
                     return made->tileX >= rect.left - 7 && made->tileX <= rect.right + 7 &&
                            made->tileY >= rect.top - 7 && made->tileY <= rect.bottom + 7 &&
                            !(made->tileX >= rect.left && made->tileX <= rect.right &&
                              made->tileY >= rect.top && made->tileY <= rect.bottom);
                 },
                 20});
        }
    steps.push_back({"items: cleared", [w] {
                         // Items are kept in a list of their own, which CleanUp does not walk, so
                         // they are removed here. They too are gathered before any is destroyed,
                         // to leave the list alone while it is walked.
                         ObjList* items = GetMapItems();
                         std::vector<CWVisualObject*> all;
                         ObjList::TNode* it = nullptr;
                         for (CWVisualObject* o = items ? items->First(it) : nullptr; o; o = items->Next(it))
                             if (Distance(*o, w->places.land) < 14)
                                 all.push_back(o);
                         for (CWVisualObject* o : all)
                             DestroyObject(o);
                         CleanUp(*w);
                         return true;
                     }});
}

} // namespace

// The case fixes its civilisation as 2 inside, so the number given to RunScript has to be the
// same.
TEST_F(ProgramOrdersKeysArabianTest, AZealotWithNoRoomKeepsItsWorkerAndCostsNothing) {
    RunScript(2, [](TWorld& w, std::deque<TStep>& s) { AddZealotCase(w, s); });
}

// Here the case fixes its civilisation as 1, with the same tie to RunScript.
TEST_F(ProgramOrdersKeysEuropeanTest, ACrusadeCostsThePriceItsButtonShows) {
    RunScript(1, [](TWorld& w, std::deque<TStep>& s) { AddCrusadeCase(w, s); });
}

TEST_F(ProgramOrdersKeysAsianTest, TheInnMakesTheItemPicturedOnACellOfItsOwn) {
    RunScript(3, [](TWorld& w, std::deque<TStep>& s) { AddItemCase(w, s, 3); });
}

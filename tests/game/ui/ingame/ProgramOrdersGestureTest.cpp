// The mouse's modifiers on the battlefield and the minimap, given in the
// real program: Shift routes with Ctrl (advance) and Alt (sneak), and the
// right-click orders of the minimap; then a sorcerer learns a spell from a
// book, whose button has its own hot key.
#include "tests/game/ui/ingame/ProgramOrdersTest.h"

namespace {

// One gesture of the mouse with its modifier keys, and the order that must
// reach the units.
struct TGesture {
    // It opens the failure message, to which kWatch adds the conditions that did not hold.
    const char* what;
    bool minimap;
    // Pressed in the listed order and let go in the reverse one, so with Shift and Ctrl the Ctrl
    // key comes up first.
    std::vector<int> keys; // held over the clicks
    // With 1 the click goes to `second` alone and the check of the first point passes by itself.
    // With 2 the clicks go to `first` and then to `second`, and the unit must be seen near both.
    int points;            // right clicks at the route's points (1 or 2)
    // Null means that the order's id is not checked, so such a gesture is judged by its way of
    // moving and its arrival.
    const char* order;     // the order the executor carries out
    // Compared with the C argument of the unit's move command, so the numbers here have to be the
    // ones the unit's program carries.
    std::uint32_t mode;    // the way the unit moves: 0 walk, 1 sneak, 2 advance
};

// Gives the window point at the middle of a map cell: 32 pixels to a cell, 16 more to its centre,
// less the scrolled origin, plus the view's own place in the window. Cell x 10 with origin 96 and
// a view at left 0 gives 320 + 16 - 96 = 240. The result holds only until the view scrolls, so it
// is worked out just before the clicks.
TPoint ViewPoint(CGameView& view, TShortPoint cell) {
    return TPoint{static_cast<std::int16_t>(cell.x * 32 + 16 - view.GetOriginX() + view.Rect().left),
                  static_cast<std::int16_t>(cell.y * 32 + 16 - view.GetOriginY() + view.Rect().top)};
}

// CellToPoint answers relative to the minimap, while the queued mouse events take window
// coordinates, so the corner of the minimap's rectangle is added.
TPoint MinimapPoint(CMinimap& minimap, TShortPoint cell) {
    const TPoint p = minimap.CellToPoint(cell.x, cell.y);
    return TPoint{static_cast<std::int16_t>(p.x + minimap.Rect().left),
                  static_cast<std::int16_t>(p.y + minimap.Rect().top)};
}

} // namespace

// The test is a state machine in the callback given to Run: a pass does one stage's work and
// answers false to be called again, or true to end the program. The gestures loop through kSetUp,
// kClick and kWatch, then the book scene goes once through the later stages. What must outlast a
// pass is kept in the locals outside the callback.
TEST_F(ProgramOrdersTest, RightClicksWithShiftCtrlAndAltOnTheBattlefieldAndTheMinimapGiveTheirOrders) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "isles.wsv", "Two Isles", 20, true);
    ASSERT_FALSE(save.empty());
    const TGesture gestures[] = {
        {"right click", false, {}, 1, nullptr, 0},
        {"Ctrl + right click: advance", false, {VK_CONTROL}, 1, nullptr, 2},
        {"Alt + right click: sneak", false, {VK_MENU}, 1, nullptr, 1},
        {"Shift + right clicks: a route", false, {VK_SHIFT}, 2, "default", 0},
        {"Ctrl + Shift + right clicks: an advancing route",
         false,
         {VK_SHIFT, VK_CONTROL},
         2,
         "default_adv",
         2},
        {"Alt + Shift + right clicks: a sneaking route", false, {VK_SHIFT, VK_MENU}, 2, "default_sneak", 1},
        {"minimap right click", true, {}, 1, "move", 0},
        {"minimap Ctrl + right click", true, {VK_CONTROL}, 1, "move_advance", 2},
        {"minimap Alt + right click", true, {VK_MENU}, 1, "move_sneak", 1},
        {"minimap Shift + right clicks: a route", true, {VK_SHIFT}, 2, "default", 0},
    };
    // A failure that was written to `failed` in the book scene still moves to kDone, while a scene
    // that could not be set up returns true with its stage unchanged. The check of the stage after
    // Run is what reports those.
    enum EStage { kStart, kSetUp, kClick, kWatch, kBook, kLearn, kKeyMarker, kAim, kWatchSpell, kDone };
    EStage stage = kStart;
    TWorld world;
    std::size_t index = 0;
    TObjectHandle actor = 0;
    TShortPoint start{}, first{}, second{};
    int passes = 0;
    // Starts far above any distance walked here and is lowered to the smallest one seen, so
    // passing the first point for a moment is enough; the unit need not stand there when the check
    // is made.
    int nearFirst = 1000;
    // GetSyncState holds just the last order's id, so the ids are gathered pass by pass; one that
    // is soon followed by another is then still found.
    std::set<std::uint32_t> orders; // the orders carried out during the gesture
    std::set<std::uint32_t> modes;  // the ways the unit moved
    std::vector<std::string> failed;
    TObjectHandle patient = 0;
    std::uint16_t patientHealth = 0, manna = 0;
    bool learned = false;
    const int ended = Run(
        "\"" + save + "\"",
        [&] {
            // Nothing moves on while queued input waits: the clock stands, no pass is counted and
            // no stage runs. Each stage can therefore take it that the keys and clicks of the
            // stage before were taken from the queue.
            CMemoryWindow* window = Window();
            CGameView* view = GetGameView();
            CMinimap* minimap = GetMinimap();
            COrdersButtons* panel = GetOrdersButtons();
            if (!window || !view || !minimap || !panel || !GetGameSessionState().gameExists ||
                window->GetQueuedInputCount() > 0)
                return false;
            // One pass is 100 ms of test clock, given in microseconds. The pass limits below
            // follow from it: 800 passes are 80 seconds.
            AdvanceTestClock(100 * 1000);
            // Sampled before the switch, so that the clear in kClick also drops the id read in
            // that same pass.
            orders.insert(GetSyncState().lastOrderId);
            switch (stage) {
            case kStart:
                if (!FindPlaces(world.places))
                    return true;
                stage = kSetUp;
                return false;
            case kSetUp: {
                // The last gesture's objects go before the next unit is made on the same land.
                // Their handles are looked up again and tested, since an object may be gone by
                // now. This also runs once after the last gesture, so the book scene finds its
                // place free.
                for (TObjectHandle h : world.made)
                    if (CWVisualObject* o = h ? GetObjectByHandle(h) : nullptr)
                        DestroyObject(o);
                world.made.clear();
                if (index >= std::size(gestures)) {
                    stage = kBook;
                    return false;
                }
                CWVisualObject* unit = Make(world, kClassFootman, 1, kLocal, world.places.land);
                if (!unit)
                    return true;
                actor = unit->GetHandle();
                // Taken from where the unit really stands, as the route's points are measured from
                // it.
                start = TShortPoint{unit->tileX, unit->tileY};
                // The two points make a corner: five cells along x, then six along y. A direct
                // diagonal walk from the start to `second` comes no closer to `first` than about
                // three cells, as at (3, 3) against (5, 0). That is more than either slack, so a
                // route whose first point was dropped is noticed.
                first = Offset(start, 5, 0);
                second = Offset(start, 5, 6);
                ClearSelection();
                SelectObject(unit);
                // The 96 pixels are three cells, which puts the view near the middle of the five
                // by six cells of the route, so that both points can be clicked without another
                // scroll.
                view->ScrollTo(start.x * 32 + 96, start.y * 32 + 96, true, true);
                nearFirst = 1000;
                passes = 0;
                stage = kClick;
                return false;
            }
            case kClick: {
                const TGesture& g = gestures[index];
                // The keys go down a pass before the clicks, as a player
                // holds them first.
                if (++passes == 3)
                    for (int key : g.keys)
                        window->QueueKey(true, key);
                // Passes 1 to 4 only wait, with the keys queued on the third; the clicks follow on
                // the fifth. The view has had time to scroll and the held keys have been taken in
                // by then.
                if (passes < 5)
                    return false;
                for (int i = 0; i < g.points; ++i) {
                    // A gesture of one click uses the far point, so arrival is measured at
                    // `second` for all gestures alike.
                    const TShortPoint cell = i == 0 && g.points > 1 ? first : second;
                    const TPoint at = g.minimap ? MinimapPoint(*minimap, cell) : ViewPoint(*view, cell);
                    window->QueueMouse(TEV_MOUSEMOVE, at.x, at.y);
                    window->QueueMouse(TEV_RBUTTONDOWN, at.x, at.y);
                    window->QueueMouse(TEV_RBUTTONUP, at.x, at.y);
                }
                // The keys stay held a few passes after the clicks, as a
                // player lets them go once the clicks are done.
                orders.clear();
                // Both sets must start empty here, or an order or a way of moving left from the
                // previous gesture would satisfy this one.
                modes.clear();
                // From here the counter serves twice: kWatch lets the keys go when it is 3 and
                // gives the gesture up when it passes 800.
                passes = 0;
                stage = kWatch;
                return false;
            }
            case kWatch: {
                const TGesture& g = gestures[index];
                if (passes == 3)
                    for (auto key = g.keys.rbegin(); key != g.keys.rend(); ++key)
                        window->QueueKey(false, *key);
                // A unit that died or went away gives null; arrival then stays false and the
                // gesture fails by its time limit.
                const CWVisualObject* unit = Live(actor);
                if (unit)
                    nearFirst = std::min(nearFirst, Distance(*unit, first));
                // The minimap's cells are as fine as its picture: a cell or
                // two off.
                const int slack = g.minimap ? 2 : 1;
                const bool arrived = unit && Distance(*unit, second) <= slack;
                const bool route = g.points < 2 || nearFirst <= slack;
                // Any pass since the clicks may have shown the order, as the whole set is searched
                // and not just the latest id.
                const bool ordered = !g.order || orders.count(GetOrderID(g.order)) != 0;
                // The move is read from command 1, so the program must hold more than one command.
                // The ways are gathered while the unit walks, since on arrival its program may no
                // longer hold the move.
                if (unit && unit->program && unit->program->Count() > 1 &&
                    unit->program->Cmd(1)->Id() == kCmdMove)
                    modes.insert(unit->program->Cmd(1)->C());
                const bool way = modes.count(g.mode) != 0;
                // All four conditions must hold in the same pass. The order, the way and the first
                // point are remembered from earlier passes, so in practice the arrival comes last.
                if (arrived && route && ordered && way) {
                    ++index;
                    stage = kSetUp;
                } else if (++passes > 800) {
                    // The message names each condition that was missing. A failed gesture does not
                    // end the test: the next one starts with a new unit.
                    failed.push_back(std::string(g.what) + (ordered ? "" : ": the order did not come") +
                                     (way ? "" : ": not in its way of moving") +
                                     (route ? "" : ": the route's first point was not walked") +
                                     (arrived ? "" : ": did not arrive"));
                    ++index;
                    stage = kSetUp;
                }
                return false;
            }
            case kBook: {
                // A sorcerer learns a spell from a book it carries (Backspace:
                // the selected unit uses its item), then casts it from its own
                // panel.
                CWVisualObject* sorcerer = Make(world, 17, 1, kLocal, world.places.land);
                // The last argument is the same 2 that kLearn later asks HasLearnedSpell for, so
                // the two must be changed together.
                CWVisualObject* book = SpawnItem(104, Offset(world.places.land, 1, 0), 2);
                CWVisualObject* wounded =
                    Make(world, kClassFootman, 1, kLocal, Offset(world.places.land, 2, 0));
                if (!sorcerer || !book || !wounded || !sorcerer->TakeInside(book))
                    return true;
                // SpawnItem is not given the world, so the book's handle is entered by hand.
                world.made.push_back(book->GetHandle());
                // Full manna, so that a heal which does not come cannot be put down to an empty
                // sorcerer.
                sorcerer->SetManna(static_cast<std::uint16_t>(sorcerer->GetMaxManna()));
                // Halved, so that there is health for the heal to give back: 60 becomes 30, and
                // any later value above 30 counts as healed.
                wounded->health = static_cast<std::uint16_t>(wounded->maxHealth / 2);
                actor = sorcerer->GetHandle();
                patient = wounded->GetHandle();
                patientHealth = wounded->health;
                ClearSelection();
                SelectObject(sorcerer);
                view->ScrollTo(sorcerer->tileX * 32, sorcerer->tileY * 32, true, true);
                passes = 0;
                stage = kLearn;
                return false;
            }
            case kLearn: {
                // The third pass sends Backspace and leaves; the later passes look for the result,
                // up to the limit of 200.
                if (++passes == 3) {
                    window->QueueKey(true, VK_BACK);
                    window->QueueKey(false, VK_BACK);
                    return false;
                }
                // The button may not exist yet, or exist without a frame, so both are tested along
                // with the spell itself. Knowing the spell is not enough: the player must also be
                // offered it.
                const tagOrderButton* b = panel->FindButton("spell_heal");
                CWUnit* sorcerer = AsUnit(Live(actor));
                if (sorcerer && sorcerer->HasLearnedSpell(2) && b && b->frame) {
                    learned = true;
                    // The learned spell's button has its hot key letter, one
                    // that no other button of the panel holds, and the key
                    // readies the spell as the button does.
                    const char letter = b->entry ? b->entry->text[0] : 0;
                    if (!std::isalpha(static_cast<unsigned char>(letter))) {
                        failed.push_back("the learned spell has no hot key");
                        stage = kDone;
                        return true;
                    }
                    // Letters are compared without regard to case, because a key press does not
                    // tell them apart. A clash is noted, but the scene goes on to see whether the
                    // spell works.
                    for (const tagOrderButton& other : panel->GetButtons())
                        if (&other != b && other.entry &&
                            std::tolower(static_cast<unsigned char>(other.entry->text[0])) ==
                                std::tolower(static_cast<unsigned char>(letter)))
                            failed.push_back(std::string("the learned spell's key is also ") +
                                             other.entry->order->name + "'s");
                    // The Windows key codes of the letters are their upper-case ASCII values, so
                    // the letter itself serves as the key code.
                    const int key = std::toupper(static_cast<unsigned char>(letter));
                    window->QueueKey(true, key);
                    window->QueueKey(false, key);
                    passes = 0;
                    stage = kKeyMarker;
                } else if (passes > 200) {
                    failed.push_back("the book taught nothing");
                    stage = kDone;
                    return true;
                }
                return false;
            }
            case kKeyMarker: {
                // The marker of the spell has ten passes to appear after the key, one second of
                // test clock.
                if (!view->GetPlacementGhost()) {
                    if (++passes > 10) {
                        failed.push_back("the learned spell's hot key placed no marker");
                        stage = kDone;
                        return true;
                    }
                    return false;
                }
                // Then the button itself, clicked.
                view->CancelPlacement();
                // The marker from the key was cancelled first, so the one that kAim waits for can
                // only come from the click. The button is looked up anew rather than kept from
                // kLearn, since the panel may have changed between the passes.
                const tagOrderButton* b = panel->FindButton("spell_heal");
                CWUnit* sorcerer = AsUnit(Live(actor));
                if (!b || !b->frame || !sorcerer) {
                    failed.push_back("the learned spell's button went away");
                    stage = kDone;
                    return true;
                }
                // The click goes to a place on the screen, so the page that holds the button has
                // to be shown before its rectangle is used.
                if (panel->GetPage() != b->page)
                    panel->ShowOrdersPage(b->page);
                const TRect& r = b->frame->Rect();
                // Read just before the click; kWatchSpell wants to see less than this.
                manna = static_cast<std::uint16_t>(sorcerer->GetManna());
                window->QueueMouse(TEV_MOUSEMOVE, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                window->QueueMouse(TEV_LBUTTONDOWN, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                window->QueueMouse(TEV_LBUTTONUP, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                passes = 0;
                stage = kAim;
                return false;
            }
            case kAim: {
                CWVisualObject* wounded = Live(patient);
                // A patient that is gone and a marker that has not come share the same wait and
                // the same message.
                if (!wounded || !view->GetPlacementGhost()) {
                    if (++passes > 10) {
                        failed.push_back("the learned spell placed no marker");
                        stage = kDone;
                        return true;
                    }
                    return false;
                }
                // The cell is read now, not when the patient was made. It stood two cells from the
                // sorcerer's place, so the scroll done in kBook still has it in view.
                const TPoint at = ViewPoint(*view, TShortPoint{wounded->tileX, wounded->tileY});
                window->QueueMouse(TEV_MOUSEMOVE, at.x, at.y);
                window->QueueMouse(TEV_LBUTTONDOWN, at.x, at.y);
                window->QueueMouse(TEV_LBUTTONUP, at.x, at.y);
                passes = 0;
                stage = kWatchSpell;
                return false;
            }
            case kWatchSpell: {
                const CWVisualObject* wounded = Live(patient);
                const CWVisualObject* sorcerer = Live(actor);
                // Health that rose is not proof enough by itself; the sorcerer's manna must also
                // be below the reading from before the click, so that the spell was paid for.
                if (wounded && sorcerer && wounded->health > patientHealth && sorcerer->GetManna() < manna) {
                    stage = kDone;
                    return true;
                }
                if (++passes > 600) {
                    failed.push_back("the learned heal was not cast");
                    stage = kDone;
                    return true;
                }
                return false;
            }
            case kDone:
                return true;
            }
            return true;
        },
        60000);
    // The exit code, the last stage and the learned flag are checked apart from the list, since a
    // program that ended early may have left the list empty.
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(stage, kDone);
    EXPECT_TRUE(learned);
    for (const std::string& f : failed)
        ADD_FAILURE() << f;
}

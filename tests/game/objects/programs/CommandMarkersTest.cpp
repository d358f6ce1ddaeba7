// The command markers: each marker's click issues its order by name through
// the session with the target's handle (bit 31 set where the order wants
// it) or the cell y * 65536 + x; Shift collections issue on the end event
// and nothing when they end empty; a click without a target issues nothing;
// a marker's end leaves the targets it listed where they are; cursors,
// refusal marks, the bribe hint and the trade window.
#include "game/objects/programs/CommandMarkers.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Kind numbers handed to Create. Place and Marker fail the test when Create answers no object for
// one, so each must be a kind the test world can build.
constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kGalleonKind = 23;
constexpr std::uint16_t kPeonKind = 1;
constexpr std::uint16_t kBuildingKind = 45;
constexpr std::uint16_t kMarketKind = 53;
constexpr std::uint16_t kFishPatchKind = 115;

constexpr std::int16_t kMarkerX = 10;
constexpr std::int16_t kMarkerY = 12;
// The packed form of the cell (10, 12): 12 * 65536 + 10 = 786442. The numbers are repeated here
// rather than taken from kMarkerX and kMarkerY, so a change to either must be made here too.
constexpr std::uint32_t kMarkerCell = 12 * 65536 + 10;

// A null object gives 0, so a Place that failed shows up as a wrong argument instead of a crash
// while the expected list is built.
std::uint32_t Handle(const CWVisualObject* object) {
    return object ? object->GetHandle() : 0;
}

// Bit 31 tells a target from a cell in the same 32-bit argument: handle 5 becomes 0x80000005,
// while a cell on the map has a y below 32768 and leaves the bit clear.
std::uint32_t HandleBit(const CWVisualObject* object) {
    return 0x80000000u | Handle(object);
}

// A cursor image that keeps the draw modes it is given.
class CRecordingCursor : public CImage {
public:
    // Calls are kept in order and repeats are not merged, so a test can compare the whole
    // sequence. In these tests {6, 1, 0} is the refused mark and {0, 0, 0} the plain cursor.
    void SetDrawMode(int mode, int level, int index) override { modes.push_back({mode, level, index}); }
    std::vector<std::vector<int>> modes;
};

// A marker that lets the test issue an argument list of any length.
class CTestMarker : public CWCommandMarker {
public:
    using CWCommandMarker::IssueOrder;
};

// Joins the fake session, which records the orders, and the fake view, which holds keys, cursors,
// sounds and the selection, to a world with one selected unit. Tests place targets, make a marker,
// send it events and then read what the two fakes recorded.
class CommandMarkersTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        // Must come before the first Place, which inserts into the hash. A failure here ends
        // SetUp, and googletest then skips the test body but still runs TearDown.
        ASSERT_TRUE(InitObjectHash());
        // Makes kingdom 1 the player's own. The tests use kingdom 2 for foreign objects.
        session.settings.localKingdom = 1;
        session.settings.gameRunning = 1;
        session.settings.allSoundsAudible = 1;
        session.settings.fogOfWar = 0;
        view.selectionList = &selection;
        // Stands at (2, 2), away from the cells the markers are used on, so that a click does not
        // find it as a target.
        selected = Place(kPeonKind, 2, 2, 1);
        selection.Add(selected);
    }
    void TearDown() override {
        // The nodes go back to the object system before it is taken down.
        while (!selection.IsEmpty())
            selection.PopFront();
        // Comes after the selection is emptied and before the base class takes the world down, the
        // reverse of the order in SetUp.
        DestroyObjectHash();
        CObjectWorldTest::TearDown();
    }

    // An object registered on its cell, as the queries find it.
    CWVisualObject* Place(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom,
                          std::uint32_t extraFlags = 0) {
        CWVisualObject* object = Create(kind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        if (!object)
            return nullptr;
        if (extraFlags)
            object->SetFlags(extraFlags);
        // The entry is made from the cell and the handle. A test that destroys a placed object
        // midway has to call ObjectHash_Remove with the same three values first, or the hash would
        // keep a handle to an object that is gone.
        ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), object->GetHandle());
        placed.push_back(object);
        return object;
    }

    // A marker of the kind standing on a cell, as the interface makes it.
    CWVisualObject* Marker(std::uint16_t kind, std::int16_t x = kMarkerX, std::int16_t y = kMarkerY) {
        // Unlike Place, this neither enters the marker in the object hash nor lists it in placed,
        // so each test destroys its own marker. A failed Create is reported but still returned as
        // null, which is why callers assert on the result.
        CWVisualObject* marker = Create(kind, x, y, 0);
        EXPECT_NE(marker, nullptr);
        return marker;
    }

    // Moves a marker to another cell, as the pointer does.
    static void MoveTo(CWVisualObject& marker, std::int16_t x, std::int16_t y) {
        // Cell and pixel are moved together, because some targets are looked up by the cell and
        // others by the pixel. Cell (14, 16) gives pixel (448, 512). The 16-bit pixel holds cells
        // up to 1023, as 1024 * 32 is already 32768.
        marker.tileX = x;
        marker.tileY = y;
        marker.pixelX = static_cast<std::int16_t>(x * 32);
        marker.pixelY = static_cast<std::int16_t>(y * 32);
    }

    // Points a marker's pixel at the centre of an object's picture, where a
    // pick under the pointer finds it; its cell stays.
    static void AimAt(CWVisualObject& marker, CWVisualObject& object) {
        TShortRect rect;
        object.GetRect(rect);
        // The rectangle's right and bottom edges are inclusive, hence the + 1. The 16 is half a
        // 32-pixel cell, so the middle of the marker's cell-sized square lands on the picture's
        // centre. A picture from 320 to 383 is 64 wide and gives 320 + 32 - 16 = 336.
        marker.pixelX = static_cast<std::int16_t>(rect.left + (rect.right - rect.left + 1) / 2 - 16);
        marker.pixelY = static_cast<std::int16_t>(rect.top + (rect.bottom - rect.top + 1) / 2 - 16);
    }

    // Adds to the keys already down. Tests that need an exact set assign keysDown instead.
    void Hold(std::uint32_t key) { view.keysDown.push_back(key); }

    // Puts a standing tree with some wood on a cell.
    static void PlantTree(std::int16_t x, std::int16_t y) {
        // The value is ORed in, so the height field should be 0 beforehand for the index to be 3.
        // Over a field holding 4 the result would be 7.
        GetMapCell(x, y)->word |= 3u << kCellHeightShift;
    }

    // The view keeps a pointer to this list, so it has to live as long as the fixture does.
    ObjList selection;
    CWVisualObject* selected = nullptr;
    std::vector<CWVisualObject*> placed; // by Place, in order
};

// ---- Each marker's order ----

struct TMarkerCase {
    const char* name;
    std::uint16_t kind;
    std::uint32_t event;
    // Replaces the whole set of held keys for the case, so an empty list also releases what the
    // case before it held.
    std::vector<std::uint32_t> keys;
    // Places what the click finds and answers the arguments the order takes.
    std::function<std::vector<std::uint32_t>(CommandMarkersTest&)> setUp;
    const char* order;
    bool single; // one target without an array
};

// Opens the fixture's protected members to the lambdas in MarkerCases, which are outside the
// class. They receive a CommandMarkersTest& and cast it down to this type, which is valid because
// the table is run from a test on this fixture.
class CommandMarkerOrderTest : public CommandMarkersTest {
public:
    using CommandMarkersTest::Place;
    CFakeUnits& Units() { return units; }
    CFakeBuildings& Buildings() { return buildings; }
};

// Builds the table without touching the world. Each row's setUp runs later, inside the test loop,
// because a target's handle is not known until the target has been placed.
std::vector<TMarkerCase> MarkerCases() {
    using T = CommandMarkerOrderTest;
    // Places nothing, so the order is expected to carry the marker's own cell.
    auto none = [](CommandMarkersTest&) { return std::vector<std::uint32_t>{kMarkerCell}; };
    // Answers a setUp for a unit of the given kingdom. The inner lambda captures the kingdom by
    // value, since it is called long after this one has returned.
    auto unitOf = [](std::uint8_t kingdom) {
        return [kingdom](CommandMarkersTest& test) {
            auto& self = static_cast<T&>(test);
            return std::vector<std::uint32_t>{HandleBit(self.Place(kUnitKind, kMarkerX, kMarkerY, kingdom))};
        };
    };
    // As unitOf, but for a foreign object of any kind with extra flags. The flags decide which
    // order a harvest marker gives: in the rows below 0x800 leads to "mine" and 0x40000 to "dig".
    auto flagged = [](std::uint16_t kind, std::uint32_t flags) {
        return [kind, flags](CommandMarkersTest& test) {
            auto& self = static_cast<T&>(test);
            return std::vector<std::uint32_t>{HandleBit(self.Place(kind, kMarkerX, kMarkerY, 2, flags))};
        };
    };
    return {
        {"MoveToCell", kKindCommandMove, kEventMarkerClick, {}, none, "move", true},
        {"MoveSneaking", kKindCommandMove, kEventMarkerClick, {kKeyAlt}, none, "move_sneak", true},
        {"MoveAdvancing", kKindCommandMove, kEventMarkerClick, {kKeyControl}, none, "move_advance", true},
        {"MoveToOwnUnit",
         kKindCommandMove,
         kEventMarkerClick,
         {},
         [](CommandMarkersTest& test) {
             // A move onto a unit carries the unit's handle with bit 31, not the cell it stands
             // on, although the order's name stays "move".
             auto& self = static_cast<T&>(test);
             return std::vector<std::uint32_t>{HandleBit(self.Place(kUnitKind, kMarkerX, kMarkerY, 1))};
         },
         "move",
         true},
        {"AttackEnemy", kKindCommandAttack, kEventMarkerClick, {}, unitOf(2), "attack", true},
        {"AttackType", kKindCommandAttack, kEventMarkerClick, {kKeyAlt}, unitOf(2), "attack_type", true},
        {"AttackGround", kKindCommandAttackground, kEventMarkerClick, {}, none, "attack_ground", true},
        {"HarvestMine",
         kKindCommandHarvest,
         kEventMarkerClick,
         {},
         flagged(kBuildingKind, 0x800),
         "mine",
         true},
        {"HarvestField",
         kKindCommandHarvest,
         kEventMarkerClick,
         {},
         flagged(kBuildingKind, 0x40000),
         "dig",
         true},
        {"HarvestTree",
         kKindCommandHarvest,
         kEventMarkerClick,
         {},
         [](CommandMarkersTest&) {
             // No object is placed, so the marker falls back to the tree in the cell and sends the
             // cell. Height index 3 passes here because the height limit is below 3; with the
             // limit at 3 the same tree is refused.
             GetMapCell(kMarkerX, kMarkerY)->word |= 3u << kCellHeightShift;
             return std::vector<std::uint32_t>{kMarkerCell};
         },
         "chop",
         true},
        {"Fishing", kKindCommandFishing, kEventMarkerClick, {}, flagged(kFishPatchKind, 0), "fishing", true},
        {"Capture", kKindCommandCapture, kEventMarkerClick, {}, flagged(kBuildingKind, 0), "capture", true},
        {"PickItem",
         kKindCommandPickitem,
         kEventMarkerClick,
         {},
         flagged(kBuildingKind, 0x400),
         "pick_item",
         true},
        {"Patrol", kKindCommandPatrol, kEventMarkerClick, {}, none, "patrol", true},
        {"Guard", kKindCommandGuard, kEventMarkerClick, {}, unitOf(1), "guard", true},
        {"Default", kKindCommandDefault, kEventMarkerDefaultClick, {}, none, "move", true},
        {"Repair",
         kKindCommandRepair,
         kEventMarkerClick,
         {},
         [](CommandMarkersTest& test) {
             auto& self = static_cast<T&>(test);
             // The repair marker asks this query before it issues anything. The answer stays set
             // for the rows after this one, none of which places a building.
             self.Buildings().answers[kBuildingKind][kQueryRepairable] = 1;
             return std::vector<std::uint32_t>{HandleBit(self.Place(kBuildingKind, kMarkerX, kMarkerY, 1))};
         },
         "repair",
         true},
        {"SpellAtCell",
         kKindCommandSpell,
         kEventMarkerClick,
         {},
         [](CommandMarkersTest&) {
             // The spell's number comes first and the target second. No SetSpell was called, so
             // the number is 0. Two arguments need the array form, which is why single is false.
             return std::vector<std::uint32_t>{0, kMarkerCell};
         },
         "spell",
         false},
        {"SpellAtUnit",
         kKindCommandSpell,
         kEventMarkerClick,
         {},
         [](CommandMarkersTest& test) {
             auto& self = static_cast<T&>(test);
             return std::vector<std::uint32_t>{0, HandleBit(self.Place(kUnitKind, kMarkerX, kMarkerY, 2))};
         },
         "spell",
         false},
        {"Explore", kKindCommandExplore, kEventMarkerClick, {}, none, "explore", true},
        {"UnloadOnLand",
         kKindCommandUnload,
         kEventMarkerClick,
         {},
         [](CommandMarkersTest&) {
             // Unloading needs the land bit and an unoccupied cell, so this sets the bit and
             // places nothing.
             GetMapCell(kMarkerX, kMarkerY)->word |= kCellTerrainLand;
             return std::vector<std::uint32_t>{kMarkerCell};
         },
         "unload",
         true},
        {"Murder", kKindCommandMurder, kEventMarkerClick, {}, unitOf(2), "murder", true},
        {"Impersonate", kKindCommandImpersonate, kEventMarkerClick, {}, unitOf(2), "impersonate", true},
        {"Bribe", kKindCommandBribe, kEventMarkerClick, {}, unitOf(2), "bribe", true},
        {"Board",
         kKindCommandBoard,
         kEventMarkerClick,
         {},
         [](CommandMarkersTest& test) {
             auto& self = static_cast<T&>(test);
             return std::vector<std::uint32_t>{HandleBit(self.Place(kGalleonKind, kMarkerX, kMarkerY, 1))};
         },
         "board",
         true},
    };
}

TEST_F(CommandMarkerOrderTest, EachMarkerIssuesItsOrderThroughTheSession) {
    for (const TMarkerCase& test : MarkerCases()) {
        SCOPED_TRACE(test.name);
        session.execOrders.clear();
        view.playedSounds.clear();
        view.keysDown = test.keys;
        // On the first pass this also drops the selected unit that SetUp placed. Without it the
        // cleanup at the end of the loop would destroy that unit, and the marker would be aimed at
        // it.
        placed.clear();
        // Has to run before the marker is aimed, because it fills placed.
        const std::vector<std::uint32_t> arguments = test.setUp(*this);
        CWVisualObject* marker = Marker(test.kind);
        ASSERT_NE(marker, nullptr);
        // Rows that act on a bare cell leave placed empty, and the marker then keeps the pixel it
        // was created with.
        for (CWVisualObject* target : placed)
            AimAt(*marker, *target);
        marker->OnEvent(test.event, 0, 0);

        ASSERT_EQ(session.execOrders.size(), 1u);
        const CFakeSession::TExecOrder& order = session.execOrders[0];
        EXPECT_EQ(order.name, test.order);
        EXPECT_EQ(order.single, test.single);
        EXPECT_EQ(order.count, arguments.size());
        EXPECT_EQ(order.arguments, arguments);
        // The selection's first object acknowledges the order.
        ASSERT_EQ(view.playedSounds.size(), 1u);
        EXPECT_EQ(view.playedSounds[0].handle, selected->GetHandle());
        EXPECT_EQ(view.playedSounds[0].a, 2u);

        DestroyObject(marker);
        // What the case placed goes again, so that the next case finds only its own.
        for (CWVisualObject* target : placed) {
            // Uses the target's present cell, which is still the one it was inserted under because
            // nothing in a case moves it.
            ObjectHash_Remove(static_cast<std::uint16_t>(target->tileX),
                              static_cast<std::uint16_t>(target->tileY), target->GetHandle());
            DestroyObject(target);
        }
        // Clears the whole word, so that a tree or a land bit set by one row cannot change what
        // the next row finds on the same cell.
        GetMapCell(kMarkerX, kMarkerY)->word = 0;
    }
}

// The Sneak button's move marker sneaks and the Target kind button's attack
// marker chooses the kind without a key held; the spell marker casts the
// spell it was given.
TEST_F(CommandMarkerOrderTest, TheModesAndTheSpellThatTheInterfaceGivesAMarkerChooseItsOrder) {
    // Placed before the table below, whose argument lists take its handle as they are built. All
    // three markers are aimed at this one enemy.
    CWVisualObject* enemy = Place(kUnitKind, kMarkerX, kMarkerY, 2);
    struct TMode {
        std::uint16_t kind;
        // Each setter casts the marker to the class that belongs to the row's kind, so kind and
        // cast must be changed together.
        std::function<void(CWVisualObject&)> set;
        const char* order;
        std::vector<std::uint32_t> arguments;
    };
    const TMode modes[] = {
        {kKindCommandMove,
         [](CWVisualObject& m) { static_cast<CWCommandMove&>(m).SetSneakMode(true); },
         "move_sneak",
         {HandleBit(enemy)}},
        {kKindCommandAttack,
         [](CWVisualObject& m) { static_cast<CWCommandAttack&>(m).SetTargetKindMode(true); },
         "attack_type",
         {HandleBit(enemy)}},
        {kKindCommandSpell,
         [](CWVisualObject& m) { static_cast<CWCommandSpell&>(m).SetSpell(17); },
         "spell",
         {17, HandleBit(enemy)}},
    };
    for (const TMode& mode : modes) {
        SCOPED_TRACE(mode.order);
        session.execOrders.clear();
        CWVisualObject* marker = Marker(mode.kind);
        ASSERT_NE(marker, nullptr);
        // The mode is given after creation and before the click, and no key is held, so the
        // order's name can come from the mode alone. For the spell, 17 must come back as the first
        // argument.
        mode.set(*marker);
        AimAt(*marker, *enemy);
        marker->OnEvent(kEventMarkerClick, 0, 0);
        ASSERT_EQ(session.execOrders.size(), 1u);
        EXPECT_EQ(session.execOrders[0].name, mode.order);
        EXPECT_EQ(session.execOrders[0].arguments, mode.arguments);
        DestroyObject(marker);
    }
}

// ---- Nothing to act on ----

TEST_F(CommandMarkersTest, ClicksWithoutATargetIssueNothing) {
    // An own unit elsewhere on the map is no target of any of them.
    Place(kUnitKind, 30, 30, 2);
    // Markers that accept bare ground, such as move, patrol and explore, are left out, since for
    // them the empty cell is itself a target.
    for (std::uint16_t kind :
         {kKindCommandAttack, kKindCommandHarvest, kKindCommandFishing, kKindCommandCapture,
          kKindCommandPickitem, kKindCommandGuard, kKindCommandRepair, kKindCommandMurder,
          kKindCommandImpersonate, kKindCommandBribe, kKindCommandBoard, kKindCommandTrade}) {
        SCOPED_TRACE(kind);
        CWVisualObject* marker = Marker(kind);
        ASSERT_NE(marker, nullptr);
        marker->OnEvent(kEventMarkerClick, 0, 0);
        DestroyObject(marker);
    }
    EXPECT_TRUE(session.execOrders.empty());
    // The acknowledging sound goes with an issued order, so a click that finds nothing must be
    // silent too.
    EXPECT_TRUE(view.playedSounds.empty());
}

TEST_F(CommandMarkersTest, HarvestTakesNoTreeAtOrBelowTheThresholdNorAWaivedOne) {
    CWVisualObject* marker = Marker(kKindCommandHarvest);
    ASSERT_NE(marker, nullptr);
    // A tree counts when its height index is above the limit. With the limit at 3, index 3 fails,
    // index 4 with the waived bit fails in spite of its height, and index 4 without the bit is
    // chopped.
    SetMapHeightLimit(3);
    PlantTree(kMarkerX, kMarkerY); // index 3: not above the threshold
    marker->OnEvent(kEventMarkerClick, 0, 0);
    // Assigned rather than ORed, because 4 added to the 3 already in the field would make 7.
    GetMapCell(kMarkerX, kMarkerY)->word = (4u << kCellHeightShift) | kCellHeightWaived;
    marker->OnEvent(kEventMarkerClick, 0, 0);
    EXPECT_TRUE(session.execOrders.empty());
    GetMapCell(kMarkerX, kMarkerY)->word = 4u << kCellHeightShift;
    marker->OnEvent(kEventMarkerClick, 0, 0);
    ASSERT_EQ(session.execOrders.size(), 1u);
    EXPECT_EQ(session.execOrders[0].name, "chop");
    DestroyObject(marker);
}

TEST_F(CommandMarkersTest, CaptureAndRepairAskWhetherTheTargetAllowsIt) {
    // The two queries have opposite senses: a non-zero answer here forbids capture, while
    // kQueryRepairable must be non-zero to allow repair. Leaving that one unset is enough to
    // refuse the repair marker.
    buildings.answers[kBuildingKind][kQueryNotCapturable] = 1;
    Place(kBuildingKind, kMarkerX, kMarkerY, 2); // not capturable, not repairable
    for (std::uint16_t kind : {kKindCommandCapture, kKindCommandRepair}) {
        CWVisualObject* marker = Marker(kind);
        ASSERT_NE(marker, nullptr);
        marker->OnEvent(kEventMarkerClick, 0, 0);
        DestroyObject(marker);
    }
    EXPECT_TRUE(session.execOrders.empty());
}

TEST_F(CommandMarkersTest, OrdersToCellsOffTheMapAreNotIssued) {
    for (std::uint16_t kind : {kKindCommandMove, kKindCommandAttackground, kKindCommandPatrol,
                               kKindCommandExplore, kKindCommandSpell, kKindCommandHarvest}) {
        SCOPED_TRACE(kind);
        CWVisualObject* marker = Marker(kind);
        ASSERT_NE(marker, nullptr);
        // Columns run from 0 to kTestMapSize - 1, so this is the first one past the right edge.
        // The -1 below is the first one past the left edge. Row 5 is valid, so x alone puts the
        // cell off the map.
        MoveTo(*marker, kTestMapSize, 5);
        marker->OnEvent(kEventMarkerClick, 0, 0);
        MoveTo(*marker, -1, 5);
        marker->OnEvent(kEventMarkerClick, 0, 0);
        DestroyObject(marker);
    }
    EXPECT_TRUE(session.execOrders.empty());
}

TEST_F(CommandMarkersTest, OtherEventsPlaceTheMarkerAsTheRootDoes) {
    CWVisualObject* marker = Marker(kKindCommandAttack);
    ASSERT_NE(marker, nullptr);
    // The marker takes its cell from the left and top edges by whole division: 100 / 32 is 3 and
    // 200 / 32 is 6. The event carries the rectangle's address as an integer, so the rectangle
    // must exist for the length of the call.
    TShortRect rect{100, 200, 140, 240};
    marker->OnEvent(257, reinterpret_cast<std::uintptr_t>(&rect), 0);
    EXPECT_EQ(marker->tileX, 100 / 32);
    EXPECT_EQ(marker->tileY, 200 / 32);
    EXPECT_TRUE(session.execOrders.empty());
    DestroyObject(marker);
}

// ---- Shift collections ----

TEST_F(CommandMarkersTest, ShiftCollectsTargetsAndTheEndIssuesThemAll) {
    struct TCollect {
        std::uint16_t kind;
        std::uint16_t targetKind;
        std::uint8_t kingdom;
        const char* order;
    };
    // Needed by the repair row. The capture row uses the same building kind and is not hindered by
    // it.
    buildings.answers[kBuildingKind][kQueryRepairable] = 1;
    const TCollect cases[] = {
        {kKindCommandAttack, kUnitKind, 2, "attack"},  {kKindCommandCapture, kBuildingKind, 2, "capture"},
        {kKindCommandGuard, kUnitKind, 1, "guard"},    {kKindCommandRepair, kBuildingKind, 1, "repair"},
        {kKindCommandBoard, kGalleonKind, 1, "board"},
    };
    // Each case gets its own row, 20, 24, 28 and so on, because the targets of earlier cases stay
    // on the map and could otherwise be picked again.
    std::int16_t row = 20;
    for (const TCollect& test : cases) {
        SCOPED_TRACE(test.order);
        session.execOrders.clear();
        view.keysDown = {kKeyShift};
        CWVisualObject* first = Place(test.targetKind, 20, row, test.kingdom);
        CWVisualObject* second = Place(test.targetKind, 24, row, test.kingdom);
        CWVisualObject* marker = Marker(test.kind, 20, row);
        ASSERT_NE(marker, nullptr);
        marker->OnEvent(kEventMarkerClick, 0, 0);
        MoveTo(*marker, 24, row);
        marker->OnEvent(kEventMarkerClick, 0, 0);
        marker->OnEvent(kEventMarkerClick, 0, 0); // the same target again is listed once
        EXPECT_TRUE(session.execOrders.empty());
        // Blinking marks a target as listed while the collection is still open.
        EXPECT_TRUE(first->GetFlags() & kObjBlink);

        // Shift is let go before the end event, as a player would do. The end event, not the key,
        // makes the marker issue its list.
        view.keysDown.clear();
        marker->OnEvent(kEventMarkerEndCollection, 0, 0);
        ASSERT_EQ(session.execOrders.size(), 1u);
        EXPECT_EQ(session.execOrders[0].name, test.order);
        EXPECT_EQ(session.execOrders[0].count, 2u);
        // The targets are sent in the order they were clicked.
        EXPECT_EQ(session.execOrders[0].arguments,
                  (std::vector<std::uint32_t>{HandleBit(first), HandleBit(second)}));

        // The marker's end stops the blinking and leaves its targets where
        // they are, alive.
        const TObjectHandle firstHandle = first->GetHandle();
        DestroyObject(marker);
        EXPECT_EQ(GetObjectByHandle(firstHandle), first);
        EXPECT_EQ(first->tileX, 20);
        EXPECT_EQ(first->tileY, row);
        EXPECT_FALSE(first->GetFlags() & kObjBlink);
        row = static_cast<std::int16_t>(row + 4);
    }
}

TEST_F(CommandMarkersTest, ACollectionThatEndsEmptyIssuesNothing) {
    Hold(kKeyShift);
    for (std::uint16_t kind :
         {kKindCommandAttack, kKindCommandCapture, kKindCommandGuard, kKindCommandRepair, kKindCommandBoard,
          kKindCommandPickitem, kKindCommandMove, kKindCommandPatrol, kKindCommandDefault}) {
        SCOPED_TRACE(kind);
        CWVisualObject* marker = Marker(kind);
        ASSERT_NE(marker, nullptr);
        // These three are not clicked because with Shift they would set a waypoint flag on the
        // bare ground, and the collection would no longer be empty.
        if (kind != kKindCommandMove && kind != kKindCommandPatrol && kind != kKindCommandDefault)
            marker->OnEvent(kEventMarkerClick, 0, 0); // nothing there to collect
        marker->OnEvent(kEventMarkerEndCollection, 0, 0);
        DestroyObject(marker);
    }
    EXPECT_TRUE(session.execOrders.empty());
}

TEST_F(CommandMarkersTest, ShiftSetsWaypointFlagsForOneOrderAlongTheirCells) {
    // The definition's alive count is how the test sees flags come and go, since the marker does
    // not hand them out.
    const TObjectDef* flagDef = FindObjectDef(kKindRallyFlag, 0);
    ASSERT_NE(flagDef, nullptr);
    for (std::uint16_t kind : {kKindCommandMove, kKindCommandPatrol}) {
        SCOPED_TRACE(kind);
        session.execOrders.clear();
        // Taken anew for each kind, so the checks depend on the change in the count and not on how
        // many flags exist already.
        const std::int32_t aliveBefore = flagDef->alive;
        view.keysDown = {kKeyShift};
        CWVisualObject* marker = Marker(kind, 10, 12);
        ASSERT_NE(marker, nullptr);
        marker->OnEvent(kEventMarkerClick, 0, 0);
        MoveTo(*marker, 14, 16);
        marker->OnEvent(kEventMarkerClick, 0, 0);
        EXPECT_EQ(flagDef->alive, aliveBefore + 2);
        EXPECT_TRUE(session.execOrders.empty());

        // Shift is still held here, so the end event issues the order whether or not the key is
        // down.
        marker->OnEvent(kEventMarkerEndCollection, 0, 0);
        ASSERT_EQ(session.execOrders.size(), 1u);
        EXPECT_EQ(session.execOrders[0].name, kind == kKindCommandMove ? "move" : "patrol");
        EXPECT_EQ(session.execOrders[0].count, 2u);
        // The flags' cells in click order: (10, 12) is 786442 and (14, 16) is 1048590. Bit 31
        // stays clear, as these are places and not objects.
        EXPECT_EQ(session.execOrders[0].arguments,
                  (std::vector<std::uint32_t>{12 * 65536 + 10, 16 * 65536 + 14}));
        // The marker's end takes its flags with it.
        DestroyObject(marker);
        EXPECT_EQ(flagDef->alive, aliveBefore);
    }
}

TEST_F(CommandMarkersTest, TheUnloadCursorIsMarkedRefusedOffEmptyLand) {
    CRecordingCursor cursor;
    view.currentCursor = &cursor;
    CWVisualObject* marker = Marker(kKindCommandUnload);
    ASSERT_NE(marker, nullptr);
    // The three hovers go from no land, refused, to empty land, allowed, to occupied land, refused
    // again. The allowed one must set {0, 0, 0} itself, because the same cursor image is reused
    // and would keep the earlier mark.
    marker->SetHoverCursor(); // no land
    GetMapCell(kMarkerX, kMarkerY)->word |= kCellTerrainLand;
    marker->SetHoverCursor();
    Place(kUnitKind, kMarkerX, kMarkerY, 2); // land, but taken
    marker->SetHoverCursor();
    marker->OnEvent(kEventMarkerClick, 0, 0);
    // The cursor number is 8 each time; a refusal changes the draw mode alone.
    EXPECT_EQ(view.cursors, (std::vector<std::uint32_t>{8, 8, 8}));
    EXPECT_EQ(cursor.modes, (std::vector<std::vector<int>>{{6, 1, 0}, {0, 0, 0}, {6, 1, 0}}));
    EXPECT_TRUE(session.execOrders.empty());
    DestroyObject(marker);
    // The cursor is a local variable, so the view must let go of its address before the test
    // returns.
    view.currentCursor = nullptr;
}

TEST_F(CommandMarkersTest, TheDefaultMarkerSelectsOwnObjectsAndCollectsEnemiesWithShift) {
    CWVisualObject* own = Place(kUnitKind, 20, 20, 1);
    CWVisualObject* enemy = Place(kUnitKind, 24, 20, 2);
    auto* marker = static_cast<CWCommandDefault*>(Marker(kKindCommandDefault, 20, 20));
    ASSERT_NE(marker, nullptr);
    marker->SetAdvanceMode(true);
    // Makes kingdom 2 an enemy of the local kingdom, the relation under which this test expects
    // the Shift click to list the unit.
    SetDiplomacy(1, 2, kDiploEnemy);
    Hold(kKeyShift);
    AimAt(*marker, *own);
    marker->OnEvent(kEventMarkerDefaultClick, 0, 0);
    // The own unit goes to the selection even with Shift held. It is not listed as a target, and
    // its handle is missing from the order's arguments below.
    EXPECT_EQ(view.selected, (std::vector<CWVisualObject*>{own}));
    AimAt(*marker, *enemy);
    marker->OnEvent(kEventMarkerDefaultClick, 0, 0);
    EXPECT_TRUE(enemy->GetFlags() & kObjBlink);
    // Empty ground: a waypoint flag, whose point is sent in pixels.
    const TObjectDef* flagDef = FindObjectDef(kKindRallyFlag, 0);
    ASSERT_NE(flagDef, nullptr);
    const std::int32_t flagsBefore = flagDef->alive;
    // AimAt changed the pixel and left the cell at (20, 20), so both are set here to put the
    // marker on empty ground.
    MoveTo(*marker, 40, 30);
    marker->OnEvent(kEventMarkerDefaultClick, 0, 0);
    EXPECT_EQ(flagDef->alive, flagsBefore + 1);
    EXPECT_TRUE(session.execOrders.empty());

    marker->OnEvent(kEventMarkerEndCollection, 0, 0);
    ASSERT_EQ(session.execOrders.size(), 1u);
    EXPECT_EQ(session.execOrders[0].name, "default_adv");
    // The flag stands with its picture's hot spot on the marker's pixel.
    const std::uint32_t flagPoint = (30 * 32) * 65536 + 40 * 32;
    EXPECT_EQ(session.execOrders[0].arguments, (std::vector<std::uint32_t>{HandleBit(enemy), flagPoint}));
    // The blinking stops when the order is issued, before the marker is destroyed.
    EXPECT_FALSE(enemy->GetFlags() & kObjBlink);

    marker->SetAdvanceMode(false);
    marker->SetSneakMode(true);
    // The list outlasts the first end event: an empty collection would issue nothing, yet this
    // second one issues an order again, now named by the sneak mode.
    marker->OnEvent(kEventMarkerEndCollection, 0, 0);
    ASSERT_EQ(session.execOrders.size(), 2u);
    EXPECT_EQ(session.execOrders[1].name, "default_sneak");

    const TObjectHandle enemyHandle = enemy->GetHandle();
    DestroyObject(marker);
    EXPECT_EQ(GetObjectByHandle(enemyHandle), enemy);
    EXPECT_EQ(flagDef->alive, flagsBefore);
}

TEST_F(CommandMarkersTest, AListLongerThanACommandCarriesSendsItsFirst65535Entries) {
    // Made with new and deleted by hand instead of through Marker, because the test needs this
    // subclass to reach IssueOrder.
    auto* marker = new CTestMarker();
    // 65535 is the largest count 16 bits can hold. The list is cut there and loses its last 4465
    // entries; a count that wrapped would give 4464 instead.
    const std::vector<std::uint32_t> arguments(70000, 7);
    marker->IssueOrder("move", arguments);
    // An empty list must issue nothing, so the session still holds one order afterwards.
    marker->IssueOrder("move", std::vector<std::uint32_t>{});
    delete marker;
    ASSERT_EQ(session.execOrders.size(), 1u);
    EXPECT_EQ(session.execOrders[0].count, 65535u);
    EXPECT_EQ(session.execOrders[0].arguments.size(), 65535u);
}

// ---- Cursors, hints, the trade window ----

TEST_F(CommandMarkersTest, EachMarkerShowsItsCursor) {
    struct TCursor {
        std::uint16_t kind;
        // 0 means that no key is held. The attack marker has three rows because Alt and Shift each
        // change its cursor.
        std::uint32_t key;
        std::uint32_t cursor;
    };
    // The spell marker is not in this table, since its cursor is chosen by spell number through
    // the units and is checked in the next test.
    const TCursor cases[] = {
        {kKindCommandMove, 0, 8},          {kKindCommandAttack, 0, 2},
        {kKindCommandAttack, kKeyAlt, 10}, {kKindCommandAttack, kKeyShift, 11},
        {kKindCommandAttackground, 0, 2},  {kKindCommandHarvest, 0, 5},
        {kKindCommandFishing, 0, 5},       {kKindCommandCapture, 0, 7},
        {kKindCommandPickitem, 0, 1},      {kKindCommandPatrol, 0, 4},
        {kKindCommandGuard, 0, 3},         {kKindCommandDefault, 0, 0},
        {kKindCommandRepair, 0, 9},        {kKindCommandUnload, 0, 8},
        {kKindCommandTrade, 0, 8},         {kKindCommandExplore, 0, 8},
        {kKindCommandMurder, 0, 2},        {kKindCommandImpersonate, 0, 2},
        {kKindCommandBribe, 0, 7},         {kKindCommandBoard, 0, 7},
        {kKindEnemyGround, 0, 0},
    };
    for (const TCursor& test : cases) {
        SCOPED_TRACE(test.kind);
        view.cursors.clear();
        view.keysDown.clear();
        if (test.key)
            Hold(test.key);
        CWVisualObject* marker = Marker(test.kind);
        ASSERT_NE(marker, nullptr);
        marker->SetHoverCursor();
        // A hover must set the cursor exactly once.
        ASSERT_EQ(view.cursors.size(), 1u);
        EXPECT_EQ(view.cursors[0], test.cursor);
        DestroyObject(marker);
    }
}

TEST_F(CommandMarkersTest, TheSpellCursorIsMarkedRefusedWhereTheSpellCannotBeCast) {
    CRecordingCursor cursor;
    view.currentCursor = &cursor;
    auto* marker = static_cast<CWCommandSpell*>(Marker(kKindCommandSpell));
    ASSERT_NE(marker, nullptr);
    marker->SetSpell(5);
    marker->SetHoverCursor();
    // Refuses casting on the marker's cell from here on. The spell's own cursor is still asked
    // for, so both hovers record 5, and the refusal shows in the draw mode.
    units.refusedSpellCells.insert({kMarkerX, kMarkerY});
    marker->SetHoverCursor();
    EXPECT_EQ(units.spellCursors, (std::vector<int>{5, 5}));
    EXPECT_EQ(cursor.modes, (std::vector<std::vector<int>>{{0, 0, 0}, {6, 1, 0}}));
    // The end of a collection answers the refusal, and a refused click issues nothing.
    EXPECT_EQ(marker->OnEvent(kEventMarkerEndCollection, 0, 0), 1u);
    marker->OnEvent(kEventMarkerClick, 0, 0);
    EXPECT_TRUE(session.execOrders.empty());
    units.refusedSpellCells.clear();
    // With the refusal lifted, the same marker answers 0 and its next click goes through, so a
    // refusal leaves no lasting state in the marker.
    EXPECT_EQ(marker->OnEvent(kEventMarkerEndCollection, 0, 0), 0u);
    marker->OnEvent(kEventMarkerClick, 0, 0);
    ASSERT_EQ(session.execOrders.size(), 1u);
    EXPECT_EQ(session.execOrders[0].arguments, (std::vector<std::uint32_t>{5, kMarkerCell}));
    DestroyObject(marker);
    view.currentCursor = nullptr;
}

TEST_F(CommandMarkersTest, TheBribeHintShowsThePriceOfTheForeignUnitUnderThePointer) {
    CWVisualObject* marker = Marker(kKindCommandBribe);
    ASSERT_NE(marker, nullptr);
    // With no unit under the pointer the hint stays empty, and the same must hold for the player's
    // own unit below.
    marker->Slot12();
    EXPECT_EQ(view.hintText, "");
    CWVisualObject* own = Place(kUnitKind, kMarkerX, kMarkerY, 1);
    AimAt(*marker, *own);
    marker->Slot12();
    EXPECT_EQ(view.hintText, "");
    // The own unit has to leave the cell before the foreign one takes it, or a pick could still
    // find the own one.
    ObjectHash_Remove(kMarkerX, kMarkerY, own->GetHandle());
    DestroyObject(own);

    CWVisualObject* foreign = Place(kUnitKind, kMarkerX, kMarkerY, 2);
    // Set before the hint is asked for, as the expected price of 230 is that of a unit at this
    // level. The marker needs no new aim, because the foreign unit has the same kind and cell as
    // the one before it.
    foreign->level = 3;
    marker->Slot12();
    // The words are read from the string tables, so the check does not depend on their wording.
    // The price and the " - " between the parts are fixed by the test.
    const std::string order = GetString("orders_names", "bribe", 0);
    const std::string gold = GetString("viewmsg", "gold", 0);
    EXPECT_EQ(view.hintText, order + " - 230 " + gold);
    DestroyObject(marker);
}

TEST_F(CommandMarkersTest, TheTradeMarkerOpensTheTradeWindowForAMarketOnly) {
    view.hasTradeWindow = true;
    CWVisualObject* marker = Marker(kKindCommandTrade);
    ASSERT_NE(marker, nullptr);
    // An own building of another kind: the marker finds an object here but must not open the
    // window for it.
    Place(kBuildingKind, kMarkerX, kMarkerY, 1);
    marker->OnEvent(kEventMarkerClick, 0, 0);
    EXPECT_TRUE(view.tradeWindows.empty());
    // Placed one cell to the right, so that the plain building cannot be picked in its place.
    CWVisualObject* market = Place(kMarketKind, kMarkerX + 1, kMarkerY, 1);
    MoveTo(*marker, kMarkerX + 1, kMarkerY);
    marker->OnEvent(kEventMarkerClick, 0, 0);
    EXPECT_EQ(view.tradeWindows, (std::vector<std::uint16_t>{market->GetHandle()}));
    // Trading opens a window and sends no order through the session.
    EXPECT_TRUE(session.execOrders.empty());
    DestroyObject(marker);
}

TEST_F(CommandMarkersTest, EnemyGroundTakesNoDamage) {
    CWVisualObject* ground = Marker(kKindEnemyGround);
    ASSERT_NE(ground, nullptr);
    const std::uint16_t health = ground->health;
    // The call answers 1, yet a hit of 500 leaves the health as it was, so the return value does
    // not mean that damage was taken.
    EXPECT_EQ(ground->TakeDamage(0, 500, 0), 1u);
    EXPECT_EQ(ground->health, health);
    DestroyObject(ground);
}

} // namespace

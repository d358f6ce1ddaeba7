// The command issuers: the Default Action algorithm (the first selected
// object, the fog rule, the feedback) and what the other issuers schedule.
#include "game/session/CommandIssuers.h"

#include "game/objects/object/SightMap.h"
#include "tests/game/session/CommandTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace cmdtest;

// Exercises the functions that turn a player's input into scheduled lockstep commands. A test
// fills the fixture's selection, sets the answers the recording units and buildings give, calls an
// issuer, then decodes the scheduled packets and compares their fields. Markers and flashes are
// checked separately through the recording interface, since they do not travel in a packet.
// Refused calls must return false and leave no command behind.
constexpr std::uint16_t kFootman = 3;
constexpr std::uint16_t kBarrack = 45;

// The fixture lends its own list to the view as the current selection, so the issuers see whatever
// Select appends.
class CommandIssuers : public CCommandWorldTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the steps below work on the view and the world it
        // prepares.
        CCommandWorldTest::SetUp();
        view.selectionList = &selection;
        // Kingdom 1 has explored the cells 0-9 x 0-9.
        RevealRect(0, 0, 10, 10, 0, 1, nullptr);
    }
    void TearDown() override {
        // The view lets go of the list before it is drained, and before the fixture that owns it
        // is destroyed.
        view.selectionList = nullptr;
        // A null result from PopFront does not end the loop by itself; it runs on until the count
        // is zero as well.
        while (selection.PopFront() || selection.GetCount() != 0) {
        }
        CCommandWorldTest::TearDown();
    }

    // Creates an object and appends its handle. The order of calls is the order of the selection,
    // so the first call decides which object is asked for the default action.
    CWVisualObject* Select(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        selection.AppendHandleUnique(object->GetHandle());
        return object;
    }

    // The packets scheduled for the local player at the default tick.
    std::vector<TCommandFields> Issued() {
        // Reading does not remove the commands, so a second call in the same test would return the
        // earlier packets again.
        std::vector<TCommandFields> found;
        for (const tagSessionCommand& c : lockstep->GetCommands()) {
            // EXPECT is used here because a gtest ASSERT returns without a value and cannot stand
            // in a function that returns one.
            EXPECT_EQ(c.wPlayer, 0);
            EXPECT_EQ(c.dwTick, 2u);
            TCommandFields f;
            EXPECT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), f), nullptr);
            found.push_back(f);
        }
        return found;
    }

    ObjList selection;
};

TEST_F(CommandIssuers, DefaultActionCarriesTheSelectionAndTheObjectsAnswer) {
    CWVisualObject* a = Select(kFootman, 2, 2, 1);
    CWVisualObject* b = Select(kFootman, 3, 2, 1);
    // The target is created but not selected, so its handle may appear only in the target field.
    CWVisualObject* target = Create(kFootman, 4, 4, 2);
    units.defaultProgram = 3;
    units.defaultTarget = target->GetHandle();
    ASSERT_TRUE(IssueDefaultAction(100, 120, false));
    // One entry although two units are selected: only the first is asked. The point is packed with
    // y in the high 16 bits and x in the low 16, so (100, 120) becomes 7864420.
    EXPECT_EQ(units.defaultActionPoints, std::vector<std::uint32_t>{(120u << 16) | 100});
    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, kCommandDefaultAction);
    EXPECT_EQ(issued[0].selection, (std::vector<TObjectHandle>{a->GetHandle(), b->GetHandle()}));
    EXPECT_EQ(issued[0].x, 100);
    EXPECT_EQ(issued[0].y, 120);
    EXPECT_EQ(issued[0].target, target->GetHandle());
    EXPECT_EQ(issued[0].programKind, 3);
    // The target flashes in the other colour for an attack, even without show.
    ASSERT_EQ(ui.flashed.size(), 1u);
    EXPECT_EQ(ui.flashed[0].object, target);
    EXPECT_TRUE(ui.flashed[0].otherColour);
}

TEST_F(CommandIssuers, DefaultActionClampsThePointIntoTheMap) {
    Select(kFootman, 2, 2, 1);
    units.defaultProgram = 1;
    ASSERT_TRUE(IssueDefaultAction(-40, 5000, false));
    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].x, 0);
    // The last pixel of the map: cells are 32 pixels wide and counted from zero, hence the minus
    // one.
    EXPECT_EQ(issued[0].y, kTestMapSize * 32 - 1);
}

// One row of the fog table: the click, the conditions around it, and the program and target
// expected in the packet.
struct TFogCase {
    const char* name;
    std::int16_t x, y;     // pixel point
    bool building;         // the first selected object is a building
    bool fog;              // the fog of war is on
    std::uint32_t key;     // a key held (0 none)
    std::uint16_t program; // the program issued
    std::uint16_t target;  // 1: the object's own target, 0: none
};

class DefaultActionFog : public CommandIssuers, public ::testing::WithParamInterface<TFogCase> {};

TEST_P(DefaultActionFog, ReplacesTheActionInUnexploredLandForUnits) {
    const TFogCase& c = GetParam();
    Select(c.building ? kBarrack : kFootman, 2, 2, 1);
    session.settings.fogOfWar = c.fog ? 1 : 0;
    if (c.key)
        view.keysDown.push_back(c.key);
    // Both kinds get the same answer, 7 with target 99, so a different program or target in the
    // packet comes from the fog rule and not from the object.
    units.defaultProgram = buildings.defaultProgram = 7;
    units.defaultTarget = buildings.defaultTarget = 99;
    ASSERT_TRUE(IssueDefaultAction(c.x, c.y, false));
    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].programKind, c.program);
    // The target column is a flag, not a handle: 1 expects the object's 99 to survive, 0 expects
    // it to be dropped with the replaced program.
    EXPECT_EQ(issued[0].target, c.target ? 99 : 0);
}

// Points are pixels: 5 * 32 = 160 falls in explored cell 5, while 30 * 32 = 960 falls in cell 30,
// beyond the revealed 0-9. The names become test name suffixes, so gtest needs them unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultActionFog,
    ::testing::Values(TFogCase{"Explored", 5 * 32, 5 * 32, false, true, 0, 7, 1},
                      // Cell (9, 9): its lower right corners lie beyond the explored ones.
                      TFogCase{"CornerExplored", 9 * 32 + 5, 9 * 32 + 5, false, true, 0, 7, 1},
                      TFogCase{"Unexplored", 30 * 32, 30 * 32, false, true, 0, 1, 0},
                      TFogCase{"UnexploredWithCtrl", 30 * 32, 30 * 32, false, true, kKeyControl, 49, 0},
                      TFogCase{"UnexploredWithAlt", 30 * 32, 30 * 32, false, true, kKeyAlt, 57, 0},
                      TFogCase{"UnexploredBuilding", 30 * 32, 30 * 32, true, true, 0, 7, 1},
                      TFogCase{"FogOff", 30 * 32, 30 * 32, false, false, 0, 7, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandIssuers, DefaultActionFeedbackWithShow) {
    CWVisualObject* unit = Select(kFootman, 2, 2, 1);
    units.defaultProgram = 2; // a chop: the tree marker on the cell
    ASSERT_TRUE(IssueDefaultAction(3 * 32 + 4, 5 * 32 + 6, true));
    // The tree marker is given in cells: pixel (100, 166) divided by 32 is cell (3, 5). The click
    // marker below stays in pixels.
    EXPECT_EQ(ui.treeMarkers, (std::vector<CRecordingInterface::TPoint>{{3, 5}}));
    EXPECT_TRUE(ui.clickMarkers.empty());

    units.defaultProgram = 1; // no target: the click marker at the point
    ASSERT_TRUE(IssueDefaultAction(40, 50, true));
    EXPECT_EQ(ui.clickMarkers, (std::vector<CRecordingInterface::TPoint>{{40, 50}}));

    // Without show, no marker.
    ASSERT_TRUE(IssueDefaultAction(40, 50, false));
    // Still the one marker from the call before.
    EXPECT_EQ(ui.clickMarkers.size(), 1u);
    EXPECT_TRUE(ui.flashed.empty());
    (void)unit;
}

TEST_F(CommandIssuers, NothingIsIssuedWithoutACommandableFirstObject) {
    units.defaultProgram = 1;
    EXPECT_FALSE(IssueDefaultAction(10, 10, true)); // nothing selected
    Select(kFootman, 2, 2, 2);                      // of another kingdom
    EXPECT_FALSE(IssueDefaultAction(10, 10, true));
    // The foreign unit has to go, or it would stay first and hide the next reason for refusal.
    selection.PopFront();
    Select(kFootman, 2, 3, 1);
    ui.enabled = false;
    EXPECT_FALSE(IssueDefaultAction(10, 10, true));
    // Enabled again so that the zero program is the only reason left to refuse.
    ui.enabled = true;
    units.defaultProgram = 0; // the object has no action there
    EXPECT_FALSE(IssueDefaultAction(10, 10, true));
    EXPECT_TRUE(lockstep->GetCommands().empty());
    EXPECT_TRUE(ui.clickMarkers.empty());
}

TEST_F(CommandIssuers, DefaultActionForOneObject) {
    Select(kFootman, 2, 2, 1);
    CWVisualObject* barrack = Create(kBarrack, 20, 20, 1);
    buildings.defaultProgram = 51;
    // The footman stays selected, yet the packet must carry the barrack alone: this issuer uses
    // the object passed in, not the selection.
    ASSERT_TRUE(IssueDefaultActionFor(barrack, 700, 700));
    buildings.defaultProgram = 0;
    EXPECT_FALSE(IssueDefaultActionFor(barrack, 700, 700));
    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].selection, std::vector<TObjectHandle>{barrack->GetHandle()});
    EXPECT_EQ(issued[0].programKind, 51);
}

TEST_F(CommandIssuers, OrdersByName) {
    CWVisualObject* unit = Select(kFootman, 2, 2, 1);
    const std::uint32_t targets[] = {1, 2, 3};
    // Three parameters are taken from the array; the final 4 is the separate argument, not a
    // count.
    ASSERT_TRUE(IssueExecOrderMulti("test_move", 3, targets, 4));
    ASSERT_TRUE(IssueExecOrder(unit, "test_stop", 0x80000005u, nullptr, 0));
    ASSERT_TRUE(IssueExecOrder(unit, "no such order", 1, nullptr, 0));
    ASSERT_TRUE(IssueReverseOrder(unit, "test_stop"));
    // A missing object or a missing name is refused, unlike the unknown name above, so four
    // packets remain from six calls.
    EXPECT_FALSE(IssueExecOrder(nullptr, "test_stop", 1, nullptr, 0));
    EXPECT_FALSE(IssueExecOrderMulti(nullptr, 1, nullptr, 0));
    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 4u);
    EXPECT_EQ(issued[0].code, kCommandExecOrderMulti);
    EXPECT_EQ(issued[0].orderId, move->id);
    EXPECT_EQ(issued[0].argument, 4);
    EXPECT_EQ(issued[0].parameters, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(issued[0].selection, std::vector<TObjectHandle>{unit->GetHandle()});
    // No parameter array: the single value is the one parameter.
    EXPECT_EQ(issued[1].parameters, std::vector<std::uint32_t>{0x80000005u});
    EXPECT_EQ(issued[1].orderId, stop->id);
    // An unknown name travels as order 0, which the executor drops.
    EXPECT_EQ(issued[2].orderId, 0u);
    EXPECT_EQ(issued[3].code, kCommandReverseOrder);
}

TEST_F(CommandIssuers, TheRestOfTheIssuers) {
    CWVisualObject* unit = Select(kFootman, 2, 2, 1);
    // Control is held before the first issuer runs, and its packet is expected to have select set.
    view.keysDown.push_back(kKeyControl);
    const std::uint8_t restart = 1;
    ASSERT_TRUE(IssueEmergeObject(unit, unit));
    ASSERT_TRUE(IssueCheat(5, "abc", 0));
    ASSERT_TRUE(IssueQuitGame(&restart));
    ASSERT_TRUE(IssueQuitGame(nullptr));
    // An empty segment list is refused, so the indexes below skip this call: six packets from
    // seven calls.
    EXPECT_FALSE(IssuePlaceWallSegments({}));
    ASSERT_TRUE(IssuePlaceWallSegments({{1, 2, 16, 1}}));
    ASSERT_TRUE(IssueSynchronize());
    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 6u);
    EXPECT_EQ(issued[0].select, 1);
    EXPECT_EQ(issued[1].kingdom, 1); // 0 stands for the local kingdom
    EXPECT_EQ(issued[1].text, "abc");
    EXPECT_EQ(issued[2].restart, 1);
    EXPECT_EQ(issued[3].restart, 0);
    EXPECT_EQ(issued[4].kingdom, 1);
    // The unit was not passed to the wall issuer; its handle comes from the current selection.
    EXPECT_EQ(issued[4].selection, std::vector<TObjectHandle>{unit->GetHandle()});
    EXPECT_EQ(issued[5].code, kCommandSynchronize);
    EXPECT_EQ(issued[5].tickDuration, 100); // nothing measured yet: the tick length
}

TEST_F(CommandIssuers, ASelectionTooLargeForItsHeaderIsNotIssued) {
    // The units are spread over rows 10 to 14, 60 to a row, so each gets its own cell; the last, i
    // = 255, stands at (15, 14).
    for (std::int16_t i = 0; i < 256; ++i)
        Select(kFootman, static_cast<std::int16_t>(i % 60), static_cast<std::int16_t>(10 + i / 60), 1);
    // Handles are appended uniquely, so a full count proves that all 256 are distinct and that the
    // refusals below meet the intended size.
    ASSERT_EQ(GetSelectionHandles().size(), 256u);
    EXPECT_FALSE(IssueCheat(1, "", 1));
    EXPECT_FALSE(IssueExecOrderMulti("test_move", 1, nullptr, 0));
    EXPECT_TRUE(lockstep->GetCommands().empty());
}

TEST_F(CommandIssuers, QueueCommandPacketTakesTheObjectCoresBuildingOrder) {
    std::uint8_t packet[kBuildingOrderCommandSize];
    StoreBuildingOrderCommand(77, stop->id, packet);
    // A packet already built as bytes is scheduled like the others and reads back as a reverse
    // order for object 77.
    ASSERT_TRUE(QueueCommandPacket(packet, sizeof packet));
    const auto issued = Issued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, kCommandReverseOrder);
    EXPECT_EQ(issued[0].object, 77);
    // A size field beyond the bytes given is not taken.
    packet[0] = 200;
    EXPECT_FALSE(QueueCommandPacket(packet, sizeof packet));
}

} // namespace

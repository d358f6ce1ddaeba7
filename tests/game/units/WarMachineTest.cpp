// War machines and flying units: the war machine's size, refire time, the
// targets it refuses, its shot and its save record; the flyer's shadow (its
// save record, the pull of the shadow while it dies, the drawing rectangle
// and the row kept across animations).
#include "game/units/FlyingUnit.h"
#include "game/units/WarMachine.h"

#include "engine/graphics/Image.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/ObjectQueries.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Replaces Launch with a recorder and does not call the base version. It notes the handle of each
// target, or 0 for none, and moves the picture to column 3, so that a later return to column 0 can
// be told from a frame that never moved.
class CTestCatapult : public CWWarMachine {
public:
    void Launch(CWVisualObject* target) override {
        launched.push_back(target ? target->GetHandle() : 0);
        // Column 3 is the last of the four attack frames. The row is passed back unchanged, so the
        // machine keeps its facing.
        if (drawState)
            SetFrame(3, drawState->GetFrameRow());
    }
    std::vector<TObjectHandle> launched;
};

class CTestBird : public CWFlyingUnit {
public:
    CTestBird() = default;
};

// Adds catapults, birds and plain soldiers to the shared world of two kingdoms at war.
class WarMachineTest : public CUnitWorldTest {
protected:
    static constexpr std::uint16_t kMachineKind = 5;
    static constexpr std::uint16_t kBirdKind = 6;
    static constexpr std::uint16_t kPlainKind = 4;

    void SetUp() override {
        CUnitWorldTest::SetUp();
        // Must follow the base SetUp, which registers a plain soldier for this same kind.
        // Replacing that entry makes the inherited Soldier() build catapults that have their own
        // race part and pictures.
        units.classes[kSoldierKind] = [] { return new (std::nothrow) CTestCatapult(); };
        units.classes[kBirdKind] = [] { return new (std::nothrow) CTestBird(); };
        units.classes[kPlainKind] = [] { return new (std::nothrow) CTestSoldier(); };
    }
    CTestCatapult* Machine(std::int16_t x, std::int16_t y) {
        // The cast holds because SetUp registers CTestCatapult for the kind that Soldier()
        // creates. A failed creation comes through as null, so callers check the result.
        return static_cast<CTestCatapult*>(Soldier(x, y));
    }
};

TEST_F(WarMachineTest, AWarMachineIsTwoByTwoAggressiveAndFiresAtItsAnimationsPace) {
    // The refire time is taken in Init, from the race part the factory
    // gives; a part with the 4-frame attack at 4 per second is made first.
    tagObjCreateData record = MakeRecord(kSoldierKind, 10, 10, 1);
    // Created directly and not through Machine(), because Soldier() swaps the race part only after
    // creation, too late for a refire time taken in Init.
    auto* machine = static_cast<CTestCatapult*>(CreateObject(kSoldierKind, &record, kCreateScenarioObject));
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->width, 2);
    EXPECT_EQ(machine->length, 2);
    EXPECT_EQ(machine->movementKind, kWarMachineMovementKind);
    EXPECT_TRUE(machine->GetFlags() & 0x10000u);
    // The expected time follows the same choice: the length of the attack animation if the race
    // part has that picture, otherwise the fixed default.
    const std::uint32_t expected = machine->raceDef && machine->raceDef->pictures[PIC_ATTACK]
                                       ? GetAnimationLength(machine->raceDef->pictures[PIC_ATTACK])
                                       : kWarMachineRefireTime;
    EXPECT_EQ(machine->refireTime, expected);
    EXPECT_EQ(machine->GetAttackDuration(), expected);
    EXPECT_EQ(machine->Query(kQueryNotLiving, 0), 1u);
    EXPECT_EQ(machine->Query(kQueryNoLevel, 0), 1u);
    const std::uint16_t experience = machine->experience;
    // Experience offered to a machine must leave its value as it was.
    machine->AddExperience(1000, 1);
    EXPECT_EQ(machine->experience, experience);
}

TEST_F(WarMachineTest, AWarMachineRefusesMissingFlaggedAndAirborneTargets) {
    CTestCatapult* machine = Machine(10, 10);
    ASSERT_NE(machine, nullptr);
    // All three belong to kingdom 2, which is at war with the machine's kingdom 1, so a refusal
    // below comes from the flag or the layer and not from diplomacy.
    CWVisualObject* ground = Create(kPlainKind, 12, 10, 2);
    CWVisualObject* flagged = Create(kPlainKind, 12, 12, 2);
    CWVisualObject* airborne = Create(kPlainKind, 10, 12, 2);
    ASSERT_TRUE(ground && flagged && airborne);
    flagged->SetFlags(0x4000);
    airborne->layer = 0;
    EXPECT_FALSE(machine->CanAttack(nullptr, 0));
    EXPECT_FALSE(machine->CanAttack(flagged, 0));
    EXPECT_FALSE(machine->CanAttack(airborne, 0));
    // The qualified call bypasses the war machine's override. For an ordinary ground target the
    // machine, asked with 0, must answer as the base check does when asked with 1, whatever that
    // answer is.
    EXPECT_EQ(machine->CanAttack(ground, 0), machine->CWVisualObject::CanAttack(ground, 1));
}

TEST_F(WarMachineTest, AShotLaunchesAndPutsThePictureBackToItsFirstFrame) {
    CTestCatapult* machine = Machine(10, 10);
    CWVisualObject* target = Create(kPlainKind, 14, 10, 2);
    ASSERT_TRUE(machine && target);
    // The strike needs a draw state with a column 3 for Launch to move to, and the machine must
    // not be hidden for the frame to be put back.
    machine->SetDrawDef(m_attack, -1, 0, 0);
    machine->ClearFlags(kObjHidden);
    machine->StrikeTarget(target);
    // Launch has set column 3 by the time StrikeTarget ends, so finding column 0 proves that the
    // reset comes after the launch.
    EXPECT_EQ(machine->launched, std::vector<TObjectHandle>{target->GetHandle()});
    ASSERT_NE(machine->drawState, nullptr);
    EXPECT_EQ(machine->drawState->GetFrameColumn(), 0);

    // A hidden machine keeps its frame.
    machine->SetFlags(kObjHidden);
    machine->StrikeTarget(target);
    EXPECT_EQ(machine->drawState->GetFrameColumn(), 3);
}

TEST_F(WarMachineTest, AWarMachineAndAFlyerRoundTripTheirRecords) {
    CTestCatapult* machine = Machine(10, 10);
    tagObjCreateData record = MakeRecord(kBirdKind, 30, 30, 1);
    auto* bird = static_cast<CTestBird*>(CreateObject(kBirdKind, &record, kCreateScenarioObject));
    ASSERT_TRUE(machine && bird);
    // Unusual values are chosen so that a default cannot pass for a loaded one, and so that the
    // record endings can be searched for below.
    machine->refireTime = 2345;
    bird->shadowX = -7;
    bird->shadowY = 41;
    EXPECT_EQ(bird->depth, kFlyerDepth);
    const TObjectHandle machineHandle = machine->GetHandle();
    const TObjectHandle birdHandle = bird->GetHandle();
    const std::vector<std::uint8_t> good = SaveBytes(SaveWorldChunks);
    // Copied while both objects still stand on the map, since Reload deletes every object and then
    // puts these cells back before it loads. The old pointers are dead after that, so the objects
    // are looked up by handle.
    const std::vector<TMapCell> cells(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);

    ASSERT_EQ(Reload(good, cells), kLoadOk);
    const auto* loadedMachine = dynamic_cast<CTestCatapult*>(GetObjectByHandle(machineHandle));
    const auto* loadedBird = dynamic_cast<CTestBird*>(GetObjectByHandle(birdHandle));
    ASSERT_TRUE(loadedMachine && loadedBird);
    EXPECT_EQ(loadedMachine->refireTime, 2345u);
    EXPECT_EQ(loadedBird->shadowX, -7);
    EXPECT_EQ(loadedBird->shadowY, 41);
    EXPECT_EQ(SaveBytes(SaveWorldChunks), good);

    // Each record cut by one byte is refused: the machine's ends with its
    // refire time, the flyer's with its shadow offsets.
    const std::pair<const char*, std::vector<std::uint8_t>> tails[] = {{"war machine", {0x29, 0x09, 0, 0}},
                                                                       {"flyer", {0xF9, 0xFF, 41, 0}}};
    for (const auto& [label, tail] : tails) {
        SCOPED_TRACE(label);
        // Each case starts again from the good save, so only one record is short at a time.
        std::vector<std::uint8_t> bytes = good;
        std::size_t n = 0, offset = 0, size = 0;
        ASSERT_TRUE(FindTestSaveChunkEndingWith(bytes, kSaveTypeGameObject, tail, n, offset, size));
        SetTestSaveChunkSize(bytes, kSaveTypeGameObject, n, static_cast<std::uint32_t>(size - 1));
        EXPECT_EQ(Reload(bytes, cells), kLoadFailed);
    }
    // A refused load must not spoil the world for the next one: the good save still loads after
    // both failures.
    ASSERT_EQ(Reload(good, cells), kLoadOk);
}

TEST_F(WarMachineTest, ADyingFlyersShadowClosesInOnItsBody) {
    tagObjCreateData record = MakeRecord(kBirdKind, 30, 30, 1);
    auto* bird = static_cast<CTestBird*>(CreateObject(kBirdKind, &record, kCreateScenarioObject));
    ASSERT_NE(bird, nullptr);
    // The death picture goes into a copy, which leaves the race part the factory gave unchanged.
    tagRaceDef part = *bird->raceDef;
    tagDrawDef* death = AddTestPicture("t_bird_die", 5, 1, 10);
    part.pictures[PIC_DIE] = death;
    bird->raceDef = &part;
    bird->SetProgram(MakeDieProgram(0), kProgramPriorityDie);
    ASSERT_TRUE(bird->currentCmd && bird->currentCmd->Id() == kCmdDie);
    // Frame 0 of 5: 4 frames left, the offsets lose a quarter, then a third
    // of what is left, and so on.
    std::vector<std::pair<int, int>> seen;
    TCmdThread tick{};
    // The animation message is delivered by hand, so each pass is exactly one animation step and
    // the game clock plays no part.
    tick.MessageID = kMsgUnitAnimation;
    for (int i = 0; i < 4; ++i) {
        bird->OnMessage(&tick);
        seen.emplace_back(bird->shadowX, bird->shadowY);
    }
    // Offsets of 20 and 36 lose 5 and 9 with four frames left, then 5 and 9 again with three, two
    // and one left, so the shadow reaches the body on the last frame.
    const std::vector<std::pair<int, int>> expected = {{15, 27}, {10, 18}, {5, 9}, {0, 0}};
    EXPECT_EQ(seen, expected);
}

// The row is the heading. It carries over from one 8-row picture to another even though the column
// count changes from 4 to 6, but a picture with a single row has no row 5, so the row falls back
// to 0.
TEST_F(WarMachineTest, AFlyerKeepsItsHeadingAcrossAnimationsOfAsManyRows) {
    tagObjCreateData record = MakeRecord(kBirdKind, 30, 30, 1);
    auto* bird = static_cast<CTestBird*>(CreateObject(kBirdKind, &record, kCreateScenarioObject));
    ASSERT_NE(bird, nullptr);
    tagDrawDef* flyA = AddTestPicture("t_bird_a", 4, 8, 4);
    tagDrawDef* flyB = AddTestPicture("t_bird_b", 6, 8, 4);
    tagDrawDef* single = AddTestPicture("t_bird_c", 6, 1, 4);
    bird->SetDrawDef(flyA, -1, 0, 0);
    bird->SetFrame(0, 5);
    bird->SetDrawDef(flyB, -1, 0, 0);
    EXPECT_EQ(bird->drawState->GetFrameRow(), 5);
    bird->SetDrawDef(single, -1, 0, 0);
    EXPECT_EQ(bird->drawState->GetFrameRow(), 0);
}

} // namespace

// The cow: its food growing on the manna tick, the meat it leaves when it
// dies, the one milker at a time, the owner change by whoever stands by it,
// its information panel and its save record.
#include "game/units/Cow.h"

#include "game/units/Peon.h"

#include "game/buildings/Items.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "tests/game/units/CreatureWorld.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Sends cows the messages they would get from the running game, or gives them programs, and checks
// their food, milk, kingdom and saved bytes. Deliver calls the message handler directly and
// returns its answer, so growth and owner changes can be tested without waiting for them. Dying
// and idling depend on commands that take time, so those tests use RunFor. The save tests compare
// whole byte sequences, which makes a field lost or changed on loading show up.
class CowTest : public CCreatureWorldTest {
protected:
    void SetUp() override {
        CCreatureWorldTest::SetUp();
        // A dying cow creates resource items, so the world must know how to construct that class.
        buildings.classes[kClassResItem] = [] { return ConstructItem(kClassResItem); };
    }
    CWCow* Cow(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        return Make<CWCow>(kKindCow, x, y, kingdom);
    }
    // The rest of the thread record is zero. The return value is the handler's own: 1000 after a
    // normal manna tick, 0 when the tick has led to a slaughter.
    static std::uint32_t Deliver(CWVisualObject& object, std::uint16_t message) {
        TCmdThread thread{};
        thread.MessageID = message;
        thread.Object = &object;
        return object.OnMessage(&thread);
    }
};

// From 599 a step of two would give 601, so the result must be held at 600. Under either blocking
// flag the food stays at 300, yet the tick still answers 1000 and goes on.
TEST_F(CowTest, TheFoodGrowsByTwoAMannaTickUpTo600AndNotWhileBlocked) {
    CWCow* cow = Cow(10, 10);
    ASSERT_NE(cow, nullptr);
    EXPECT_EQ(cow->foodAmount, kCowStartFood);
    struct TCase {
        std::uint16_t before;
        std::uint32_t flags;
        std::uint16_t after;
    };
    for (const TCase c : {TCase{300, 0, 302}, TCase{599, 0, 600}, TCase{600, 0, 600}, TCase{300, 0x40, 300},
                          TCase{300, 0x4000, 300}}) {
        SCOPED_TRACE(testing::Message() << c.before << " flags " << c.flags);
        cow->foodAmount = c.before;
        cow->SetFlags(c.flags);
        EXPECT_EQ(Deliver(*cow, kMsgMannaRegeneration), 1000u);
        EXPECT_EQ(cow->foodAmount, c.after);
        // The same cow serves the next row, which must not start with this row's flags.
        cow->ClearFlags(c.flags);
    }
}

// With 250 food the cow reports a load of 100, the most for one item, but its death must leave the
// full 250 in meat. The sum is checked and not the number of items, so the split may vary.
TEST_F(CowTest, ADyingCowLeavesItsFoodAsMeatOfAtMost100AnItem) {
    CWCow* cow = Cow(20, 20);
    ASSERT_NE(cow, nullptr);
    cow->foodAmount = 250;
    const TObjectHandle handle = cow->GetHandle();
    std::uint8_t type = 255;
    std::uint16_t amount = 0;
    EXPECT_EQ(cow->GetCarriedResource(type, amount), 1u);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(amount, 100);

    // The Idle command of the cow is not interrupted: the death comes when
    // it ends.
    cow->SetProgram(MakeDieProgram(0), kProgramPriorityDie);
    RunFor(40000);
    std::uint32_t meat = 0;
    std::uint32_t items = 0;
    // Handles start at 1, and the highest one in use is included in the walk.
    for (TObjectHandle h = 1; h <= GetHighestHandleInUse(); ++h) {
        auto* item = dynamic_cast<CWResitem*>(GetObjectByHandle(h));
        if (!item)
            continue;
        ++items;
        EXPECT_EQ(item->resource, 2);
        meat += item->amount;
    }
    EXPECT_EQ(meat, 250u);
    EXPECT_GE(items, 1u);
    // The cow may or may not still exist by now. If it does, its food must be 0, or the same meat
    // would exist twice.
    if (CWVisualObject* still = GetObjectByHandle(handle)) {
        EXPECT_EQ(static_cast<CWCow*>(still)->foodAmount, 0);
    }
}

// A food value of 598 reaches 600 through the two added by this very tick, so the first cow
// becomes full and is slaughtered at once. The other rows each change one value of that row, and
// that one change must save the cow.
TEST_F(CowTest, AComputerPlayerSlaughtersAFullCowWithoutMilkThatNobodyMilks) {
    ai.managerExists = true;
    ai.computerPlayers.insert(2);
    struct TCase {
        const char* label;
        std::uint8_t kingdom;
        std::uint16_t food;
        std::uint16_t milk;
        std::uint8_t milkers;
        bool slaughtered;
    };
    const TCase cases[] = {
        {"full, dry, alone", 2, 598, 0, 0, true}, {"not yet full", 2, 500, 0, 0, false},
        {"milk left", 2, 598, 5, 0, false},       {"being milked", 2, 598, 0, 1, false},
        {"a player's cow", 1, 598, 0, 0, false},
    };
    // Cows from earlier rows stay in the world, so each new one is placed 3 cells further on.
    std::int16_t x = 5;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        CWCow* cow = Cow(x, 10, c.kingdom);
        x = static_cast<std::int16_t>(x + 3);
        ASSERT_NE(cow, nullptr);
        cow->foodAmount = c.food;
        cow->manna = c.milk;
        cow->beingMilked = c.milkers;
        EXPECT_EQ(Deliver(*cow, kMsgMannaRegeneration), c.slaughtered ? 0u : 1000u);
        // The Idle command runs on: the death waits behind it.
        const TProgram* next = cow->waitingProgram ? cow->waitingProgram : cow->program;
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->Kind() == kProgDie, c.slaughtered);
    }
}

TEST_F(CowTest, OneMilkerAtATimeAndOnlyWhileTheCowIdles) {
    CWCow* cow = Cow(10, 10);
    ASSERT_NE(cow, nullptr);
    cow->SetDrawDef(m_attack, -1, 0, 0);
    // Lets the Idle command begin, since a milker is accepted only during it.
    RunFor(100);
    ASSERT_NE(cow->currentCmd, nullptr);
    ASSERT_EQ(cow->currentCmd->Id(), kCmdIdle);
    // The cow turns two steps from the milker's facing, wrapping at 8: 7 + 2 = 9, which gives 1.
    EXPECT_TRUE(AcceptCowMilker(cow, 7));
    EXPECT_EQ(cow->beingMilked, 1);
    EXPECT_EQ(cow->GetFacing(), 1);
    EXPECT_FALSE(AcceptCowMilker(cow, 3));
    EndCowMilking(cow);
    // The second call has no milker left to end and must leave the count at 0, not take it below.
    EndCowMilking(cow);
    EXPECT_EQ(cow->beingMilked, 0);

    // Not a cow; a cow that is walking.
    CWVisualObject* soldier = Soldier(30, 30, 1);
    // The helper takes a general object, so it has to refuse one that is not a cow, and ending the
    // milking on it must do no harm.
    EXPECT_FALSE(AcceptCowMilker(soldier, 0));
    EndCowMilking(soldier);
    cow->SetProgram(MakeMoveProgram(20, 20, 0, 0, 0), kProgramPriorityDefault);
    RunFor(40000);
    ASSERT_NE(cow->currentCmd, nullptr);
    if (cow->currentCmd->Id() != kCmdIdle) {
        EXPECT_FALSE(cow->AcceptMilker(0));
    }
}

TEST_F(CowTest, AWorkersMilkingReachesTheCowThroughTheDefaultServices) {
    CWCow* cow = Cow(10, 10);
    ASSERT_NE(cow, nullptr);
    cow->SetDrawDef(m_attack, -1, 0, 0);
    RunFor(100);
    auto* milker = dynamic_cast<CWUnit*>(Soldier(11, 10, 1));
    ASSERT_NE(milker, nullptr);
    // Passing null selects the default services, which are the ones under test here.
    SetMilkingServices(nullptr);
    EXPECT_TRUE(GetMilkingServices().AcceptMilker(*cow, *milker));
    EXPECT_EQ(cow->beingMilked, 1);
    EXPECT_EQ(cow->GetFacing(), (milker->GetFacing() + 2) % 8); // its side to the milker
    EXPECT_FALSE(GetMilkingServices().AcceptMilker(*cow, *milker));
    GetMilkingServices().EndMilking(*cow);
    EXPECT_EQ(cow->beingMilked, 0);
}

TEST_F(CowTest, TheCowGoesOverToAStrangerByItUnlessAFriendStandsThereToo) {
    CWCow* cow = Cow(10, 10, 1);
    CWVisualObject* stranger = Soldier(12, 12, 2);
    ASSERT_TRUE(cow && stranger);
    // Puts the stranger on the cow's own cell. The owner's soldier joins him there, and while both
    // stand by it the cow stays with kingdom 1.
    stranger->SetTilePosition(10, 10, 1);
    CWVisualObject* owner = Soldier(14, 14, 1);
    ASSERT_NE(owner, nullptr);
    owner->SetTilePosition(10, 10, 1);
    Deliver(*cow, kMsgCowOwner);
    EXPECT_EQ(cow->kingdom, 1);

    // With the friend gone the same message now hands the cow to kingdom 2.
    owner->SetTilePosition(14, 14, 1);
    EXPECT_EQ(Deliver(*cow, kMsgCowOwner), kCowOwnerPeriod);
    EXPECT_EQ(cow->kingdom, 2);
}

TEST_F(CowTest, TheInformationPanelShowsFoodAndMilk) {
    CWCow* cow = Cow(10, 10);
    ASSERT_NE(cow, nullptr);
    cow->foodAmount = 321;
    cow->manna = 17;
    std::uint8_t record[kObjectInfoSize];
    // The filler makes a field that Query leaves unwritten show up as wrong instead of as a
    // plausible zero.
    std::memset(record, 0xAB, sizeof record);
    cow->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
    CObjectInfoReader info(record);
    EXPECT_STREQ(info.GetValueText(0), "321");
    EXPECT_STREQ(info.GetValueText(1), "17");
    EXPECT_EQ(info.GetHealth(), cow->health);
}

TEST_F(CowTest, TheCowRoundTripsItsRecordAndRefusesACutOne) {
    CWCow* cow = Cow(10, 10);
    ASSERT_NE(cow, nullptr);
    const TObjectHandle handle = cow->GetHandle();
    cow->foodAmount = 0x0123;
    cow->beingMilked = 1;
    RunFor(100);
    // Set after the run, directly before saving, so the run can't change the value that is looked
    // for later.
    cow->backAnims = 0x0A0B0C0D;
    const std::vector<std::uint8_t> good = SaveWorld();
    ASSERT_EQ(Reload(good), kLoadOk);
    const auto* loaded = dynamic_cast<CWCow*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->foodAmount, 0x0123);
    EXPECT_EQ(loaded->backAnims, 0x0A0B0C0Du);
    EXPECT_EQ(loaded->beingMilked, 1);
    EXPECT_EQ(SaveBytes(SaveWorldChunks), good);

    // These bytes are the end of the cow's record, low byte first: 0x0123 as 23 01, then the four
    // bytes of backAnims, then the milker count of 1. The cut is found by them, so they must match
    // the values set above.
    EXPECT_EQ(Reload(CutChunkEndingWith(good, {0x23, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 1})), kLoadFailed);
}

// The world is run on for 5000 and saved, then the earlier save is loaded and run for the same
// time. Both must end in the same bytes, which shows that the record holds what idling depends on.
TEST_F(CowTest, ALoadedCowGoesOnIdlingAsTheSavedOneDoes) {
    auto* cow = Make<CWCow>(kKindCow, 10, 10, 1, false);
    ASSERT_NE(cow, nullptr);
    const TObjectHandle handle = cow->GetHandle();
    RunFor(1000);
    const std::vector<std::uint8_t> saved = SaveWorld();
    RunFor(5000);
    // Still grazing: the comparison covers the idle states, not a walk.
    ASSERT_NE(cow->currentCmd, nullptr);
    ASSERT_EQ(cow->currentCmd->Id(), kCmdIdle);
    const std::vector<std::uint8_t> straight = SaveBytes(SaveWorldChunks);

    ASSERT_EQ(Reload(saved), kLoadOk);
    // The straight run has already moved the clock on, so it is turned back to the moment of the
    // save. Otherwise the loaded cow would run through a different stretch of time.
    m_time -= 5000;
    ASSERT_NE(GetObjectByHandle(handle), nullptr);
    RunFor(5000);
    EXPECT_EQ(SaveBytes(SaveWorldChunks), straight);
}

} // namespace

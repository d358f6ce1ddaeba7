// The root's search commands: "FindObject" picks the nearest unit or
// building of a class within a radius for the command that follows, and the
// Rescue command waits for a rescuer next to the object.
#include "game/objects/object/Kingdoms.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint16_t kUnitKind = 3;

class CSearcher : public CWVisualObject {
public:
    // Takes the new kingdom over directly and notes it, so a test sees both how often and to whom
    // the object changed.
    std::uint32_t ChangeKingdom(std::uint8_t to) override {
        changes.push_back(to);
        kingdom = to;
        return 1;
    }
    std::vector<std::uint8_t> changes;
};

class ObjectSearchCommandsTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ASSERT_TRUE(InitObjectHash());
    }
    // The hash is destroyed after the objects, so it still exists while they are being deleted.
    void TearDown() override {
        DeleteAllObjects();
        DoneProgramTables();
        DestroyObjectHash();
        CObjectWorldTest::TearDown();
    }

    // Unlike Place, this does not insert the object into the hash, so the searcher is not offered
    // as its own nearest find.
    CSearcher* NewSearcher(std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        auto* object = new CSearcher();
        object->SetHandle(AllocObjectHandle(object));
        object->tileX = x;
        object->tileY = y;
        object->kingdom = kingdom;
        return object;
    }
    CWVisualObject* Place(std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kUnitKind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        // The search goes through the hash, so a unit has to be entered under its own tile to be
        // found.
        ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), object->GetHandle());
        return object;
    }
};

TEST_F(ObjectSearchCommandsTest, FindObjectHandsTheNearestOneOn) {
    CWVisualObject* nearUnit = Place(13, 10, 1);
    Place(16, 10, 1);
    struct TCase {
        std::uint32_t radius;
        std::uint32_t classId;
        TObjectHandle found; // 0: none
    };
    // The units stand 3 and 6 tiles away. Radius 5 reaches the nearer one and radius 2 reaches
    // neither; a class id one higher than the unit's matches nothing.
    const TCase cases[] = {
        {5, 0, nearUnit->GetHandle()},
        {2, 0, 0},
        {5, nearUnit->GetClassId(), nearUnit->GetHandle()},
        {5, static_cast<std::uint32_t>(nearUnit->GetClassId() + 1), 0},
    };
    for (const TCase& c : cases) {
        // Kingdom 0 sees everything (what a kingdom sees is its sight's).
        CSearcher* searcher = NewSearcher(10, 10, 0);
        TProgram* p = NewProgram(kProgTrain, 3);
        // A find leaves by the first exit to command 2, a failed search by the second to command
        // 3.
        TProgramCmd* find = SetProgramCmd(p, 1, kCmdFindObject, 2, 3, 1, 2);
        find->SetA(c.classId);
        find->SetB(c.radius);
        // The upper half is a marker that must survive: the handle found is put into the lower
        // half, so handle 5 would give 0xABCD0005.
        SetProgramCmd(p, 2, kCmdDelay, 0, 0, 2, 2)->SetB(0xABCD0000u);
        SetProgramCmd(p, 3, kCmdDelay, 0, 0, 3, 3);
        searcher->SetProgram(p, 4000);
        // One message runs the search and then halts at a delay, so the current command tells
        // which exit was taken.
        searcher->OnMessage(searcher->programThread);
        ASSERT_NE(searcher->program, nullptr);
        EXPECT_EQ(p->Current(), c.found ? 2 : 3) << c.radius << " " << c.classId;
        EXPECT_EQ(p->Cmd(2)->B(), 0xABCD0000u | c.found) << c.radius << " " << c.classId;
        DestroyObject(searcher);
    }
}

TEST_F(ObjectSearchCommandsTest, RescueWaitsForARescuerOfAPlayer) {
    CSearcher* captive = NewSearcher(10, 10, 9);
    captive->SetProgram(MakeRescueProgram(), 0);
    TCmdThread* thread = captive->programThread;
    ASSERT_NE(thread, nullptr);
    // Nobody near: look again in a second.
    EXPECT_EQ(captive->OnMessage(thread), 1000u);
    CWVisualObject* rescuer = Place(11, 11, 2);
    rescuer->SetFlags(kObjRescuable);
    GetKingdom(2)->canRescue = 0;
    // Its kingdom may not rescue yet.
    EXPECT_EQ(captive->OnMessage(thread), 1000u);
    // From here the kingdom's permission holds and the unit's flag is the one condition that
    // fails; before, it was the other way round.
    GetKingdom(2)->canRescue = 1;
    // Not a unit that rescues.
    rescuer->ClearFlags(kObjRescuable);
    EXPECT_EQ(captive->OnMessage(thread), 1000u);
    rescuer->SetFlags(kObjRescuable);
    captive->OnMessage(thread);
    // A single entry also proves that the three earlier messages changed nothing.
    EXPECT_EQ(captive->changes, std::vector<std::uint8_t>{2});
}

} // namespace

// Unit programs as records: the block layout, the command operations, the
// insertion of a command into a running program, copying, freeing with the
// release hook, the name table, and the save form (byte-exact round trips and
// corrupt chunks that are refused).
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Returns a copy of the whole block, header and every slot, so tests can compare byte for byte and
// blank out fields without touching the program. The length comes from GetProgramSize, 54 + 32 *
// count, so a wrong count changes what gets compared.
std::vector<std::uint8_t> BlockOf(const TProgram* program) {
    return {program->Bytes(), program->Bytes() + GetProgramSize(program)};
}

// Fixture for tests that own loose programs. Programs handed to Keep are freed in TearDown. Those
// hung on a unit or freed inside the test must stay out of Keep, or the same block would be freed
// twice.
class ProgramTest : public CObjectWorldTest {
protected:
    void TearDown() override {
        // The loop variable is a reference, so FreeObjectProgram clears the entry in the vector
        // itself. Entries a test has already freed through the vector are null by now and are
        // passed over.
        for (TProgram*& program : m_programs)
            FreeObjectProgram(&program);
        // The order matters: freeing a transport deletes its passenger list and may look at the
        // units on it, so the programs go first, then the program tables, then the world that
        // holds the units.
        DoneProgramTables();
        CObjectWorldTest::TearDown();
    }
    // A program freed after the test.
    TProgram* Keep(TProgram* program) {
        // The vector holds its own copy of the pointer. Freeing the program through another
        // variable would leave that copy dangling for TearDown, so a kept program is freed early
        // through m_programs alone.
        m_programs.push_back(program);
        return program;
    }

    std::vector<TProgram*> m_programs;
};

// One command asked for gives a count of 2, because slot 0 is counted as well: 54 header bytes + 2
// * 32 = 118. Commands are numbered from 1, which is why the start field holds 1.
TEST_F(ProgramTest, NewProgramIsAZeroedBlockWithItsDefaults) {
    TProgram* p = Keep(NewProgram(kProgIdle, 1));
    ASSERT_EQ(GetProgramSize(p), 118);
    std::vector<std::uint8_t> expected(118, 0);
    expected[0] = 10;              // kind
    expected[2] = 2;               // count
    expected[6] = 1;               // start
    // Stored low byte first, so 4000 (0x0FA0) becomes A0 at byte 8 and 0F at byte 9.
    StoreLE16(&expected[8], 4000); // priority
    EXPECT_EQ(BlockOf(p), expected);
}

// The stored count is the commands plus slot 0, so 0xFFFF commands would need 0x10000 and wrap to
// 0 in the 16-bit field. The count stops at 0xFFFF instead, and the block size follows the stored
// count, not the request.
TEST_F(ProgramTest, NewProgramKeepsTheCountWithinSixteenBits) {
    TProgram* p = Keep(NewProgram(kProgMove, 0xFFFF));
    EXPECT_EQ(p->Count(), 0xFFFF);
    EXPECT_EQ(GetProgramSize(p), 54 + 32 * 0xFFFF);
}

// Pins the 32-byte command record, which is also the form written to a save. By offset: four
// signed 16-bit area values at 0, A, B and C at 8, 12 and 16, the id at 20, flags at 22 and the
// four transitions at 24 to 30.
TEST_F(ProgramTest, CommandFieldsLieAtTheirOffsets) {
    TProgram* p = Keep(NewProgram(kProgMove, 2));
    // The last four arguments are transitions 1 to 4 in order. Writing a command also makes it the
    // current one, which is why Current() is 2 below, although a new program starts with 0 there.
    TProgramCmd* cmd = SetProgramCmd(p, 2, kCmdMove, 3, 0xFFFF, 2, 1);
    cmd->SetArea(-1, 2, 3, -4);
    cmd->SetA(0x11223344);
    cmd->SetB(0x55667788);
    cmd->SetC(0x99AABBCC);
    EXPECT_EQ(p->Current(), 2);
    // Command n starts at 54 + 32 * n, with slot 0 directly behind the header, so command 2 is at
    // byte 118.
    const std::uint8_t* raw = p->Bytes() + 54 + 64;
    EXPECT_EQ(raw, cmd->bytes);
    const std::vector<std::uint8_t> bytes(raw, raw + 32);
    const std::vector<std::uint8_t> expected = {
        0xFF, 0xFF, 2,    0,    3, 0, 0xFC, 0xFF, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,
        0xCC, 0xBB, 0xAA, 0x99, 9, 0, 1,    0,    3,    0,    0xFF, 0xFF, 2,    0,    1,    0};
    EXPECT_EQ(bytes, expected);
    // The working area is the header from byte 22: its `a` is the value.
    p->SetValue(77);
    // The working area has the layout of a command record and fills header bytes 22 to 53. Its A
    // therefore sits at 22 + 8 = 30, and its C at 22 + 16 = 38, the place a transport uses for its
    // passenger list id.
    EXPECT_EQ(p->Work()->A(), 77u);
    EXPECT_EQ(p->WorkBytes(), p->Bytes() + 22);
}

// Two ways of making a command, writing it into a program and filling a loose record, have to
// agree on flag bit 0 for every id, so both are run over the whole id range.
TEST_F(ProgramTest, OnlyTheUninterruptibleCommandsTakeFlagBitZero) {
    for (std::uint16_t id = 0; id < kProgramCmdIds; ++id) {
        TProgram* p = Keep(NewProgram(kProgMove, 1));
        const bool flagged = id == 9 || id == 50 || id == 91 || id == 116;
        EXPECT_EQ(SetProgramCmd(p, 1, id, 0, 0, 1, 1)->Flags(), flagged ? 1 : 0) << id;
        TProgramCmd made;
        // Filling the record with 0xAB first shows that InitProgramCmd writes these fields itself
        // and does not rely on the caller handing it zeroed memory.
        std::memset(made.bytes, 0xAB, sizeof made.bytes);
        InitProgramCmd(&made, id);
        EXPECT_EQ(made.Flags(), flagged ? 1 : 0) << id;
        EXPECT_EQ(made.Next1(), 0xFFFF);
        EXPECT_EQ(made.Next2(), 0xFFFF);
        EXPECT_EQ(made.Next3(), 0);
        EXPECT_EQ(made.A(), 0u);
    }
}

// A program of five commands whose transitions point at each other.
TProgram* FiveCommands() {
    // Each command gets its own index in A as a tag that survives shifting, and in transitions 3
    // and 4, so the tests can tell which command ended up where. The caller owns the result, and
    // its current command is 5, the last one written.
    TProgram* p = NewProgram(kProgPatrol, 5);
    for (std::uint16_t i = 1; i <= 5; ++i)
        SetProgramCmd(p, i, kCmdMove, kNextCmd, kNextCmd, i, i)->SetA(i);
    p->Cmd(1)->SetNext(1, 4);
    p->Cmd(2)->SetNext(1, 3);
    p->Cmd(5)->SetNext(2, 0);
    p->Cmd(5)->SetNext(1, 1);
    return p;
}

// Inserting after 3 puts the new command at 4 and moves old 4 and 5 to 5 and 6. Transitions above
// 3 go up by one, so 4 becomes 5, while 3 and lower stay. The marker 0xFFFF is above 3 too but
// must be left alone, since adding one would wrap it to 0.
TEST_F(ProgramTest, InsertAfterACommandShiftsTheOnesBehindAndTheirTransitions) {
    CWVisualObject* unit = Create(1, 5, 5, 1);
    ASSERT_NE(unit, nullptr);
    unit->program = FiveCommands();
    TProgramCmd added;
    InitProgramCmd(&added, kCmdDelay);
    added.SetA(1234);
    InsertProgramCmd(unit, &added, 3);

    // The program is read again from the unit, since the insertion can replace the block and leave
    // earlier pointers into it stale.
    TProgram* p = unit->program;
    ASSERT_EQ(p->Count(), 7);
    EXPECT_EQ(p->Cmd(4)->Id(), kCmdDelay);
    EXPECT_EQ(p->Cmd(4)->A(), 1234u);
    EXPECT_EQ(p->Cmd(4)->Next1(), 0xFFFF);
    EXPECT_EQ(p->Cmd(4)->Next2(), 0xFFFF);
    // Transitions 3 and 4 of an inserted command are set to its own new index, whatever the record
    // passed in held.
    EXPECT_EQ(p->Cmd(4)->Next3(), 4);
    EXPECT_EQ(p->Cmd(4)->Next4(), 4);
    EXPECT_EQ(p->Cmd(5)->A(), 4u);    // the old command 4
    EXPECT_EQ(p->Cmd(6)->A(), 5u);    // the old command 5
    EXPECT_EQ(p->Cmd(1)->Next1(), 5); // pointed at 4
    EXPECT_EQ(p->Cmd(2)->Next1(), 3); // pointed at 3
    EXPECT_EQ(p->Cmd(6)->Next1(), 1);
    EXPECT_EQ(p->Cmd(6)->Next2(), 0);      // 0 stays
    EXPECT_EQ(p->Cmd(3)->Next1(), 0xFFFF); // "the following" stays
    EXPECT_EQ(p->Cmd(5)->Next3(), 5);      // its own index followed it
    // The unit's field is cleared by hand because the block is freed through the local p, which
    // would leave the unit pointing at freed memory.
    unit->program = nullptr;
    FreeObjectProgram(&p);
}

// The program has commands 1 to 5, so position 99 is taken as "after 5": the new command becomes 6
// and the count goes from 6 to 7.
TEST_F(ProgramTest, InsertPastTheEndAppends) {
    CWVisualObject* unit = Create(1, 5, 5, 1);
    ASSERT_NE(unit, nullptr);
    unit->program = FiveCommands();
    TProgramCmd added;
    InitProgramCmd(&added, kCmdIdle);
    InsertProgramCmd(unit, &added, 99);
    EXPECT_EQ(unit->program->Count(), 7);
    EXPECT_EQ(unit->program->Cmd(6)->Id(), kCmdIdle);
    EXPECT_EQ(unit->program->Cmd(6)->Next3(), 6);
    FreeObjectProgram(&unit->program);
}

// A unit points straight into its program's block. When an insertion moves the block, those
// pointers must follow their commands, not their old indexes: after inserting behind 2, command 4
// is found at 5 and command 5 at 6, while command 2 stays put.
TEST_F(ProgramTest, InsertKeepsTheObjectsCommandPointersOnTheirCommands) {
    CWVisualObject* unit = Create(1, 5, 5, 1);
    ASSERT_NE(unit, nullptr);
    TProgram* p = FiveCommands();
    // Building the program left 5 as the current command, so it is set to 4 to match currentCmd
    // below.
    p->SetCurrent(4);
    unit->program = p;
    unit->currentCmd = p->Cmd(4);
    unit->cmdIn = p->Cmd(2);
    unit->cmdOut = p->Cmd(5);
    unit->programWork = p->WorkBytes();
    p->SetValue(42);

    TProgramCmd added;
    InitProgramCmd(&added, kCmdDelay);
    // The source is command 4 of the very block being replaced, so its contents have to be taken
    // before that block is released or shifted. The check on A of command 3 at the end proves that
    // they were.
    InsertProgramCmd(unit, unit->currentCmd, 2); // the caller's record lies in the old block

    TProgram* grown = unit->program;
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(unit->currentCmd, grown->Cmd(5));
    EXPECT_EQ(unit->currentCmd->A(), 4u);
    EXPECT_EQ(grown->Current(), 5);
    EXPECT_EQ(unit->cmdIn, grown->Cmd(2));
    EXPECT_EQ(unit->cmdOut, grown->Cmd(6));
    EXPECT_EQ(unit->programWork, grown->WorkBytes());
    EXPECT_EQ(grown->Value(), 42u);
    EXPECT_EQ(grown->Cmd(3)->A(), 4u); // the copy of command 4
    FreeObjectProgram(&unit->program);
}

TEST_F(ProgramTest, InsertWithoutAProgramDoesNothing) {
    CWVisualObject* unit = Create(1, 5, 5, 1);
    ASSERT_NE(unit, nullptr);
    TProgramCmd added;
    InitProgramCmd(&added, kCmdDelay);
    InsertProgramCmd(unit, &added, 1);
    InsertProgramCmd(nullptr, &added, 1);
    EXPECT_EQ(unit->program, nullptr);
}

// A byte copy alone would leave two transports sharing one list id, and freeing either would
// delete the list under the other. The clone therefore gets a new list with an id of its own.
TEST_F(ProgramTest, CloneCopiesTheBlockAndGivesATransportItsOwnPassengers) {
    CWVisualObject* a = Create(1, 5, 5, 1);
    CWVisualObject* b = Create(1, 6, 6, 1);
    ASSERT_TRUE(a && b);
    TProgram* transport = Keep(MakeTransportProgram(10, 12));
    ObjList* passengers = MakeProgramPassengers(transport);
    passengers->AddUnique(a);
    passengers->AddUnique(b);
    // Destroyed before cloning, so the source list still holds an entry whose object is gone; the
    // clone must leave it out.
    DestroyObject(b);

    TProgram* copy = Keep(CloneProgram(transport));
    EXPECT_NE(copy->Passengers(), transport->Passengers());
    ObjList* copied = GetProgramPassengers(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, passengers);
    EXPECT_EQ(copied->GetCount(), 1u); // only the live passenger
    ObjList::TNode* node = nullptr;
    EXPECT_EQ(copied->First(node), a);

    std::vector<std::uint8_t> original = BlockOf(transport);
    std::vector<std::uint8_t> cloned = BlockOf(copy);
    // Bytes 38 to 41 hold the list id, which has to differ between the two. They are blanked on
    // both sides so that the rest can be compared exactly.
    std::memset(&original[38], 0, 4);
    std::memset(&cloned[38], 0, 4);
    EXPECT_EQ(cloned, original);

    TProgram* chop = Keep(MakeChopProgram(3, 4));
    EXPECT_EQ(BlockOf(Keep(CloneProgram(chop))), BlockOf(chop));
}

// What happens to a passenger depends on its own current command: at 2 it is still on its way and
// loses its order, at 6 it is inside and keeps it.
TEST_F(ProgramTest, FreeingATransportSendsWaitingPassengersHomeAndDeletesItsList) {
    CWVisualObject* boarding = Create(1, 5, 5, 1);
    CWVisualObject* aboard = Create(1, 6, 6, 1);
    ASSERT_TRUE(boarding && aboard);
    boarding->program = MakeUseTransportProgram(1, 2, 3, 0);
    boarding->program->SetCurrent(2); // still walking to the ship
    aboard->program = MakeUseTransportProgram(1, 2, 3, 0);
    aboard->program->SetCurrent(6); // inside
    ObjList list;
    // Sending passengers home depends on this list being set. It is a local, so the view is reset
    // to null further down, before the list goes out of scope.
    view.currentObjectList = &list;

    TProgram* transport = MakeTransportProgram(10, 12);
    ObjList* passengers = MakeProgramPassengers(transport);
    passengers->AddUnique(boarding);
    passengers->AddUnique(aboard);
    EXPECT_EQ(GetPassengerListCount(), 1u);
    FreeObjectProgram(&transport);
    EXPECT_EQ(transport, nullptr);
    EXPECT_EQ(GetPassengerListCount(), 0u);
    // The root has no default program: the one sent home stops.
    EXPECT_EQ(boarding->program, nullptr);
    ASSERT_NE(aboard->program, nullptr);
    EXPECT_EQ(aboard->program->Kind(), kProgUseTransport);
    view.currentObjectList = nullptr;

    TProgram* none = nullptr;
    FreeObjectProgram(&none); // a field holding null: nothing
    FreeObjectProgram(nullptr);
}

// With no current object list the passenger is left as it is, even at command 1, where it would
// otherwise be sent home. The transport's passenger list is deleted all the same.
TEST_F(ProgramTest, WithoutTheInterfacesListPassengersKeepTheirPrograms) {
    CWVisualObject* boarding = Create(1, 5, 5, 1);
    ASSERT_NE(boarding, nullptr);
    boarding->program = MakeUseTransportProgram(1, 2, 3, 0);
    boarding->program->SetCurrent(1);
    TProgram* transport = MakeTransportProgram(10, 12);
    MakeProgramPassengers(transport)->AddUnique(boarding);
    FreeObjectProgram(&transport);
    EXPECT_NE(boarding->program, nullptr);
    EXPECT_EQ(GetPassengerListCount(), 0u);
}

// ---- Names ----

TEST_F(ProgramTest, NamesAreFoundCaseInsensitivelyCommandsFirst) {
    InitProgramNames();
    struct TCase {
        const char* name;
        std::uint16_t index;
    };
    // Results below 200 are command ids; from 200 on they are a program kind plus 200, so 204 is
    // kind 4 and 266 is kind 66. A name that is not found gives 0.
    const TCase cases[] = {
        {"move", 9},
        {"MOVE", 9},
        {"Attack", 13},
        {"Delay", 2},
        {"Chop", 20},
        {"Train", 204},
        {"pick item", 206},
        {"", 0},
        {"no such order", 0},
        {"Ship near shore?", 136},
        {"Train on dummies", 266},
        {"Set Rally Point Def Action", 262},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindProgramName(c.name), c.index) << c.name;
    EXPECT_EQ(FindProgramName(nullptr), 0);
}

// Probes both sides of the border between the two halves of the table, 199 and 200, and indexes
// far beyond it. Kinds are passed without the 200: "Transport" is asked for as 43.
TEST_F(ProgramTest, NameLookupsStayInsideTheTable) {
    EXPECT_STREQ(GetProgramCmdName(9), "Move");
    EXPECT_STREQ(GetProgramCmdName(7), "");
    EXPECT_STREQ(GetProgramCmdName(199), "");
    EXPECT_STREQ(GetProgramCmdName(200), ""); // a kind's entry is no command
    EXPECT_STREQ(GetProgramCmdName(0xFFFF), "");
    EXPECT_STREQ(GetProgramKindName(43), "Transport");
    EXPECT_STREQ(GetProgramKindName(18), "");
    EXPECT_STREQ(GetProgramKindName(100), "");
    EXPECT_STREQ(GetProgramKindName(0xFFFF), "");
}

TEST_F(ProgramTest, KindCursors) {
    // Pairs of kind and expected cursor. Several kinds share a cursor, and the last four show
    // kinds that fall back to 0.
    const std::pair<std::uint16_t, std::int16_t> cases[] = {
        {1, 8}, {15, 8}, {2, 5},  {7, 5},   {8, 5}, {13, 5}, {3, 2},  {66, 2},
        {6, 1}, {9, 7},  {24, 9}, {56, 10}, {0, 0}, {4, 0},  {65, 0}, {99, 0}};
    for (const auto& [kind, cursor] : cases)
        EXPECT_EQ(GetProgramKindCursor(kind), cursor) << kind;
}

// ---- Saving ----

// Saves `programs` as chunks of the registry, their ids in a module chunk.
std::vector<std::uint8_t> SaveProgramsBytes(const std::vector<const TProgram*>& programs) {
    // The ids go into the module chunk in the order of `programs`, so a reader must take them back
    // one by one in that order. EXPECT is used here because gtest's ASSERT macros need a function
    // returning void.
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            for (const TProgram* program : programs)
                WriteSaveU32(w, w.AddSaveChunk(program, kSaveTypeProgram));
            return true;
        },
        bytes));
    return bytes;
}

// The chop program has nine commands plus slot 0, so its block is 54 + 320 = 374 bytes and the
// chunk 378 with the leading size. Programs other than transports have nothing after the block.
TEST_F(ProgramTest, AProgramSavesAsItsSizeAndItsBlock) {
    TProgram* chop = Keep(MakeChopProgram(7, 9));
    const std::vector<std::uint8_t> bytes = SaveProgramsBytes({chop});
    std::size_t offset = 0;
    std::size_t size = 0;
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeProgram, 0, &offset, &size));
    ASSERT_EQ(size, 4u + 54 + 32 * 10);
    EXPECT_EQ(LoadLE32(&bytes[offset]), 54u + 32 * 10);
    const std::vector<std::uint8_t> block(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    EXPECT_EQ(block, BlockOf(chop));
}

TEST_F(ProgramTest, ProgramsLoadEqualToWhatWasSaved) {
    std::vector<const TProgram*> saved = {
        Keep(MakeChopProgram(7, 9)), Keep(MakeAttackProgram(Create(1, 3, 3, 2), 2, 1, 5)),
        Keep(MakeRunawayProgram(10, 10, 12, 11, 5, 3000)), Keep(MakeDelayProgram(250))};
    const std::vector<std::uint8_t> bytes = SaveProgramsBytes(saved);
    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    for (const TProgram* original : saved) {
        const std::uint32_t id = ReadSaveU32(load.Modules());
        // The loader hands over ownership, so each loaded program goes to Keep once it is known
        // not to be null.
        auto* loaded = static_cast<TProgram*>(LoadSavedObject(load.Modules(), id, kSaveTypeProgram));
        ASSERT_NE(loaded, nullptr);
        Keep(loaded);
        EXPECT_EQ(BlockOf(loaded), BlockOf(original));
    }
}

TEST_F(ProgramTest, ATransportsPassengersAreSavedAsTheirOwnChunk) {
    CWVisualObject* a = Create(1, 5, 5, 1);
    ASSERT_NE(a, nullptr);
    TProgram* transport = Keep(MakeTransportProgram(10, 12));
    MakeProgramPassengers(transport)->AddUnique(a);
    // A passenger that has died: its node is saved without an object chunk
    // (restoring game objects is the object record's business).
    const TObjectHandle handle = a->GetHandle();
    DestroyObject(a);
    const std::vector<std::uint8_t> bytes = SaveProgramsBytes({transport});
    std::size_t offset = 0;
    std::size_t size = 0;
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeProgram, 0, &offset, &size));
    // Size field, block of nine slots, then the list's save id: 4 + 342 + 4 = 350 bytes. The id is
    // read from the last four bytes of the chunk.
    ASSERT_EQ(size, 4u + 54 + 32 * 9 + 4);
    const std::uint32_t listId = LoadLE32(&bytes[offset + size - 4]);
    EXPECT_NE(listId, 0u);
    EXPECT_EQ(LoadLE32(&bytes[offset + 4 + 38]), listId); // the block carries the save id too
    std::size_t listOffset = 0;
    std::size_t listSize = 0;
    EXPECT_TRUE(FindTestSaveChunk(bytes, kSaveTypeObjList, 0, &listOffset, &listSize));

    // Saved again: the same bytes, whatever this machine's table ids are.
    MakeProgramPassengers(Keep(MakeTransportProgram(1, 1)));
    EXPECT_EQ(SaveProgramsBytes({transport}), bytes);

    CTestSaveLoad load(bytes);
    const std::uint32_t id = ReadSaveU32(load.Modules());
    auto* loaded = static_cast<TProgram*>(LoadSavedObject(load.Modules(), id, kSaveTypeProgram));
    ASSERT_NE(loaded, nullptr);
    Keep(loaded);
    ObjList* passengers = GetProgramPassengers(loaded);
    ASSERT_NE(passengers, nullptr);
    // Unlike cloning, saving keeps a dead passenger's node, so the count is still 1 and the raw
    // handle comes back through GetFirstNode.
    ASSERT_EQ(passengers->GetCount(), 1u);
    ObjList::TNode* node = nullptr;
    EXPECT_EQ(passengers->GetFirstNode(node), handle);
    std::vector<std::uint8_t> expected = BlockOf(transport);
    std::vector<std::uint8_t> got = BlockOf(loaded);
    // The loaded transport's list has a table id given out at load time, which need not match the
    // original's, so those four bytes are left out of the comparison.
    std::memset(&expected[38], 0, 4);
    std::memset(&got[38], 0, 4);
    EXPECT_EQ(got, expected);
}

// A saved program chunk spoiled by `spoil`, then loaded.
TProgram* LoadSpoiled(const TProgram* program,
                      const std::function<void(std::vector<std::uint8_t>&, std::size_t)>& spoil) {
    // The spoiler gets the offset of the chunk's data: the size field is there and the block
    // starts 4 bytes later. It edits in place and must not change the length, or the rest of the
    // save would shift. The result is null when the loader refuses, otherwise the caller owns it.
    std::vector<std::uint8_t> bytes = SaveProgramsBytes({program});
    std::size_t offset = 0;
    std::size_t size = 0;
    if (!FindTestSaveChunk(bytes, kSaveTypeProgram, 0, &offset, &size)) {
        ADD_FAILURE() << "no program chunk";
        return nullptr;
    }
    spoil(bytes, offset);
    CTestSaveLoad load(bytes);
    const std::uint32_t id = ReadSaveU32(load.Modules());
    return static_cast<TProgram*>(LoadSavedObject(load.Modules(), id, kSaveTypeProgram));
}

TEST_F(ProgramTest, BadProgramChunksAreRefused) {
    TProgram* chop = Keep(MakeChopProgram(7, 9));
    struct TCase {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&, std::size_t)> spoil;
    };
    // The good size is 374. 373 leaves a partial slot, 54 leaves none, and 406 runs past the
    // chunk. 0xFFFFFFF6 is still 54 plus a multiple of 32, so the whole-slot test alone would let
    // it through. In the block, the count is at byte 2, the current command at 4 and the release
    // hook at 18; with ten slots, 0 to 9, a current of 10 is one too many.
    const TCase cases[] = {
        {"size no whole command", [](auto& b, std::size_t o) { StoreLE32(&b[o], LoadLE32(&b[o]) - 1); }},
        {"size below one slot", [](auto& b, std::size_t o) { StoreLE32(&b[o], 54); }},
        {"size beyond the chunk", [](auto& b, std::size_t o) { StoreLE32(&b[o], LoadLE32(&b[o]) + 32); }},
        {"huge size", [](auto& b, std::size_t o) { StoreLE32(&b[o], 0xFFFFFFF6u); }},
        {"count not the size's", [](auto& b, std::size_t o) { StoreLE16(&b[o + 4 + 2], 4); }},
        {"current past the end", [](auto& b, std::size_t o) { StoreLE16(&b[o + 4 + 4], 10); }},
        {"unknown release hook", [](auto& b, std::size_t o) { StoreLE32(&b[o + 4 + 18], 7); }},
    };
    for (const TCase& c : cases) {
        TProgram* loaded = LoadSpoiled(chop, c.spoil);
        EXPECT_EQ(loaded, nullptr) << c.what;
        // If a bad chunk is accepted after all, the test has already failed; keeping the program
        // just avoids a leak on top.
        if (loaded)
            Keep(loaded);
    }
    EXPECT_EQ(GetPassengerListCount(), 0u);
}

// Outside a transport, bytes 38 to 41 are the command executors' own: they
// are saved, loaded and copied as they stand, and never taken for a list.
TEST_F(ProgramTest, WorkingBytesOfOtherKindsAtTheListPlaceSurviveSaveLoadAndClone) {
    // A transport holds list 1, so that a stray 1 in another kind's bytes
    // would find it.
    TProgram* transport = Keep(MakeTransportProgram(3, 3));
    ASSERT_NE(MakeProgramPassengers(transport), nullptr);
    ASSERT_EQ(transport->Passengers(), 1u);

    // One value that fits no list here, one equal to the transport's real list id, and one with
    // all bits set. The middle one is the telling case, since a lookup that ignored the kind would
    // succeed with it.
    const std::uint32_t values[] = {0x12345678u, 1u, 0xFFFFFFFFu};
    std::vector<const TProgram*> programs;
    for (const std::uint32_t value : values) {
        for (TProgram* p : {NewProgram(kProgIdle, 1), MakeChopProgram(7, 9), MakeDelayProgram(250),
                            MakeRunawayProgram(10, 10, 12, 11, 5, 3000)}) {
            Keep(p)->SetPassengers(value);
            programs.push_back(p);
        }
    }
    const std::vector<std::uint8_t> bytes = SaveProgramsBytes(programs);
    std::size_t offset = 0;
    std::size_t size = 0;
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeProgram, 0, &offset, &size));
    // 4 + 118 with no trailing list id: what is appended depends on the kind, not on bytes 38 to
    // 41 being nonzero.
    EXPECT_EQ(size, 4u + 118);
    const std::vector<std::uint8_t> first(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    EXPECT_EQ(first, BlockOf(programs[0]));
    EXPECT_EQ(first[38], 0x78);
    EXPECT_EQ(first[41], 0x12);

    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    for (const TProgram* original : programs) {
        const std::uint32_t id = ReadSaveU32(load.Modules());
        auto* loaded = static_cast<TProgram*>(LoadSavedObject(load.Modules(), id, kSaveTypeProgram));
        ASSERT_NE(loaded, nullptr) << original->Kind();
        Keep(loaded);
        EXPECT_EQ(BlockOf(loaded), BlockOf(original)) << original->Kind();
        EXPECT_EQ(GetProgramPassengers(loaded), nullptr);
        // Asking to make a list must also fail for these kinds, as storing a new id would
        // overwrite the executor's bytes.
        EXPECT_EQ(MakeProgramPassengers(loaded), nullptr);
        TProgram* copy = CloneProgram(loaded);
        EXPECT_EQ(BlockOf(copy), BlockOf(original)) << original->Kind();
        FreeObjectProgram(&copy);
    }
    // Freeing all those programs left the transport's list alone.
    for (std::size_t i = 1; i < m_programs.size(); ++i)
        FreeObjectProgram(&m_programs[i]);
    EXPECT_EQ(GetPassengerListCount(), 1u);
    EXPECT_NE(GetProgramPassengers(transport), nullptr);
}

// Makes the passenger list first, so that the save is sound before it is spoiled and the bad id is
// the one thing left to refuse.
TEST_F(ProgramTest, ATransportWhoseListIdNamesNoListIsRefused) {
    TProgram* transport = Keep(MakeTransportProgram(3, 3));
    MakeProgramPassengers(transport);
    TProgram* loaded = LoadSpoiled(transport, [](std::vector<std::uint8_t>& b, std::size_t o) {
        const std::size_t size = 54 + 32 * 9;
        // The block has nine slots, so the trailing id starts 4 + 342 bytes into the chunk. The
        // copy of the id inside the block stays correct, which shows that the trailing one is
        // checked.
        StoreLE32(&b[o + 4 + size], 999); // the trailing list id
    });
    EXPECT_EQ(loaded, nullptr);
    if (loaded)
        Keep(loaded);
}

TEST_F(ProgramTest, LoadProgramChunkReadsTheSizeFirst) {
    TProgram* chop = Keep(MakeChopProgram(1, 2));
    CTestSaveWriter writer;
    // Writes the program straight into the stream instead of registering it as a chunk, so there
    // is no id to read first and LoadProgramChunk starts directly at the size field.
    SaveProgram(chop, writer);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(writer.Finish(bytes));
    CTestSaveLoad load(bytes);
    TProgram* loaded = LoadProgramChunk(load.Modules());
    ASSERT_NE(loaded, nullptr);
    Keep(loaded);
    EXPECT_EQ(BlockOf(loaded), BlockOf(chop));
    EXPECT_EQ(LoadProgramChunk(load.Modules()), nullptr); // nothing left to read
}

} // namespace

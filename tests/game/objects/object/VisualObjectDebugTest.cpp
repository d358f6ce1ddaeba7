// The root game object's debug text and synchronisation checksum: the exact
// lines in the synchronisation log, the sum over the object's fields, its
// commands and its program step message, and what stays out of both.
#include "engine/graphics/DrawDef.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/programs/Program.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A root object whose current draw definition the test chooses.
class CDebugTestObject : public CWVisualObject {
public:
    // Null is a valid answer here: the log then shows definition 0 with the name none, and nothing
    // is added to the checksum for it.
    tagDrawDef* GetCurrentDrawDef() const override { return drawDef; }

    tagDrawDef* drawDef = nullptr;
};

// MakeObject supplies known field values, GiveProgram adds three commands, and DumpLines returns
// the log text. The expected lines and sums in the tests are worked out from these values, so a
// change to one of them must be carried into kFieldLines and kFieldSum.
class VisualObjectDebugTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        // Zeroed first, so that only the name and the serial set below hold anything.
        std::memset(&m_drawDef, 0, sizeof m_drawDef);
        std::strcpy(m_drawDef.name, "footman_walk");
        m_drawDef.serial = 17;
    }

    // The objects go before the base fixture, and each loses its step message first: the tests
    // point programThread at a local variable that no longer exists at this point.
    void TearDown() override {
        for (CDebugTestObject* object : m_objects) {
            object->programThread = nullptr;
            delete object;
        }
        CObjectWorldTest::TearDown();
    }

    // An object with known values everywhere and no program.
    CDebugTestObject* MakeObject() {
        auto* object = new (std::nothrow) CDebugTestObject();
        if (!object)
            return nullptr;
        // Registered before it is filled in, so TearDown deletes it even when a test stops at a
        // failed assertion.
        m_objects.push_back(object);
        object->SetHandle(321);
        object->SetKind(3); // footman
        object->tileX = 7;
        object->tileY = 9;
        object->drawDef = &m_drawDef;
        object->attack = 12;
        object->defence = 4;
        // The level comes first in the "Exp, Exp2" line and the experience second, hence "2, 150".
        object->level = 2;
        object->experience = 150;
        object->kingdom = 2;
        object->health = 30;
        object->maxHealth = 40;
        object->sightRadius = 6;
        object->movementKind = 2; // neither of these two bytes is the "Command" byte
        // Kept different from sightRadius, so that the Range line and the sum show which of the
        // two is read: 6, not 255.
        object->currentSight = 255;
        // This is the byte behind the "Command: 3" line and the 3 in the checksum.
        object->spareByte = 3;
        object->spellEffects = 0xA01;
        object->manna = 5;
        object->maxManna = 20;
        object->SetFlags(kObjUnit);
        return object;
    }

    // Gives the object a program of `kind` with three commands: 1 (current)
    // reads from 2 and writes to 3.
    static void GiveProgram(CWVisualObject* object, std::uint16_t kind) {
        TProgram* program = NewProgram(kind, 3);
        TProgramCmd* move = SetProgramCmd(program, 1, kCmdMove, 0, 0, 2, 3);
        // The corners are x1, y1, x2, y2. Negative ones are logged with their sign and subtract
        // from the checksum.
        move->SetArea(-3, 4, 10, -20);
        // Logged as a signed number, so 0xFFFFFFFE appears as -2.
        move->SetA(0xFFFFFFFE);
        // Only the low 16 bits are shown and summed: 0x00050123 gives 0x123, logged as Handle 291.
        // The 5 in the upper half makes a reader of the whole word fail.
        move->SetB(0x00050123);
        move->SetC(77);
        TProgramCmd* delay = SetProgramCmd(program, 2, kCmdDelay, 0, 0, 2, 2);
        delay->SetArea(1, 2, 3, 4);
        delay->SetA(2000);
        delay->SetC(5);
        TProgramCmd* find = SetProgramCmd(program, 3, kCmdFindObject, 0, 0, 3, 3);
        // A single cell fills both corners, so the rectangle is logged as 11,12,11,12.
        find->SetCell(11, 12);
        find->SetB(0x40);
        // The top bit alone, to pin down the signed output: -2147483648.
        find->SetC(0x80000000);
        program->SetCurrent(1);
        object->program = program;
        // The three pointers must be records of this same program, because the dump and the
        // checksum skip pointers that are not.
        object->currentCmd = program->Cmd(1);
        object->cmdIn = program->Cmd(2);
        object->cmdOut = program->Cmd(3);
    }

    // Empties the log first, so the result holds the lines of this one call, and returns a copy
    // that later dumps don't alter.
    std::vector<std::string> DumpLines(CWVisualObject* object) {
        session.syncLog.clear();
        object->DumpDebugInfo();
        return session.syncLog;
    }

    // Every object from MakeObject points at this one definition, so it has to outlive them.
    tagDrawDef m_drawDef;
    std::vector<CDebugTestObject*> m_objects;
};

// What every object of MakeObject logs before its command lines.
const std::vector<std::string> kFieldLines = {
    "Handle: 321\r\n",      "Class: footman\r\n", "Position: 7, 9\r\n",    "Draw Def: 17, footman_walk\r\n",
    "Attack: 12\r\n",       "Defence: 4\r\n",     "Exp, Exp2: 2, 150\r\n", "Kingdom: 2\r\n",
    "Health: 30 of 40\r\n", "Range: 6\r\n",       "Command: 3\r\n",        "Spells: 00000A01\r\n",
    "Manna: 5 of 20\r\n",
};

// The sum of the fields of MakeObject's object, without program, commands
// and thread.
constexpr std::uint32_t kFieldSum = 3 /* class */ + 0x20000010 /* masked flags */ + 20 + 5 /* manna */ +
                                    3 /* command byte */ + 6 /* range */ + 150 + 2 /* experience, level */ +
                                    12 + 4 /* attack, defence */ + 40 + 30 /* health */ + 2 /* kingdom */ +
                                    9 + 7 /* tile y, x */ + 321 /* handle */ + 0xA01 /* spells */ +
                                    17 /* draw definition */;

// The object is also selected, yet the expected flags stay 20000010, since that bit is masked out
// of both results.
TEST_F(VisualObjectDebugTest, AnObjectWithAProgramLogsEveryLineAndSumsItsCommandsAndThread) {
    CDebugTestObject* object = MakeObject();
    ASSERT_NE(object, nullptr);
    GiveProgram(object, kProgMove);
    object->SetFlags(kObjSelected);
    // Time 250, state 7, parameters 0xBEEF and the object reach the log and the sum. The leading 1
    // reaches neither.
    TCmdThread thread{1, 250, kMsgProgramStep, 7, 0xBEEF, object};
    object->programThread = &thread;

    std::vector<std::string> want = kFieldLines;
    want.insert(want.end(),
                {
                    "Program: Move\r\n",
                    "Flags: 20000010\r\n",
                    "Cmd: Move, Rect: -3,4,10,-20, Handle: 291, DW: -2, DW3: 77\r\n",
                    "CmdIn: Delay, Rect: 1,2,3,4, Handle: 0, DW: 2000, DW3: 5\r\n",
                    "CmdOut: FindObject, Rect: 11,12,11,12, Handle: 64, DW: 0, DW3: -2147483648\r\n",
                    "Cmd Thread: Time 250, State 7, Params BEEF, Object: 321\r\n",
                });
    EXPECT_EQ(DumpLines(object), want);

    // id + low half of b + y2 + x2 + y1 + a + x1 + c for each command.
    const std::uint32_t move = 9u + 0x123u - 20u + 10u + 4u + 0xFFFFFFFEu - 3u + 77u;
    // These add up to 2017. The second term is 0 because this command never sets b.
    const std::uint32_t delay = 2u + 0u + 4u + 3u + 2u + 2000u + 1u + 5u;
    // 70 is the command's id and 0x40 its b. The cell's 11 and 12 count twice, once for each
    // corner, which gives 180 plus 0x80000000.
    const std::uint32_t find = 70u + 0x40u + 12u + 11u + 12u + 0u + 11u + 0x80000000u;
    // The object enters the sum by its handle, 321, and not by its address, which would differ
    // between machines.
    const std::uint32_t threadSum = 7u + 0xBEEFu + 250u + 321u;
    // The arithmetic is unsigned and wraps at 32 bits. The move command, for instance, comes to
    // 366 although its a word is 0xFFFFFFFE.
    EXPECT_EQ(object->GetSyncChecksum(), kFieldSum + 1u /* kind */ + move + delay + find + threadSum);
}

TEST_F(VisualObjectDebugTest, AnObjectWithoutAProgramLogsNoneAndNoThread) {
    CDebugTestObject* object = MakeObject();
    ASSERT_NE(object, nullptr);
    // Left-over command pointers and a cancelled step message are not shown.
    TProgram* other = NewProgram(kProgMove, 1);
    object->currentCmd = other->Cmd(1);
    // It differs from the message of the previous test only in its message number, 0, and that
    // alone keeps its time, state and parameters out.
    TCmdThread cancelled{1, 250, 0, 7, 0xBEEF, object};
    object->programThread = &cancelled;

    std::vector<std::string> want = kFieldLines;
    want.insert(want.end(), {
                                "Program: none\r\n",
                                "Flags: 20000010\r\n",
                                "Cmd: none\r\n",
                                "CmdIn: none\r\n",
                                "CmdOut: none\r\n",
                            });
    EXPECT_EQ(DumpLines(object), want);
    EXPECT_EQ(object->GetSyncChecksum(), kFieldSum);
    // The pointer leads into the other program, so it is cleared before that program is freed.
    object->currentCmd = nullptr;
    FreeObjectProgram(&other);
}

TEST_F(VisualObjectDebugTest, AnUnknownClassAndAMissingDrawDefinitionLogAsNone) {
    CDebugTestObject* object = MakeObject();
    ASSERT_NE(object, nullptr);
    // No class has this number, so the name is none, but the checksum still takes the raw number:
    // 600 in place of 3.
    object->SetKind(600);
    object->drawDef = nullptr;
    const std::vector<std::string> lines = DumpLines(object);
    // Stops the test before the indexing below could run past a short log.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Class: none\r\n");
    EXPECT_EQ(lines[3], "Draw Def: 0, none\r\n");
    EXPECT_EQ(object->GetSyncChecksum(), kFieldSum - 3u + 600u - 17u);
}

TEST_F(VisualObjectDebugTest, ViewFlagsStayOutOfTheChecksumAndTheFlagsLine) {
    CDebugTestObject* object = MakeObject();
    ASSERT_NE(object, nullptr);
    GiveProgram(object, kProgMove);
    const std::uint32_t checksum = object->GetSyncChecksum();
    const std::vector<std::string> lines = DumpLines(object);
    const std::uint32_t viewBits[] = {kObjSelected, kObjSelectable, kObjFogged, kObjSightActive,
                                      kObjBlink,    0x800000,       kObjHidden, 0x2000000};
    for (const std::uint32_t bit : viewBits) {
        SCOPED_TRACE(bit);
        object->SetFlags(bit);
        EXPECT_EQ(object->GetSyncChecksum(), checksum);
        EXPECT_EQ(DumpLines(object), lines);
        // Cleared again, so that each bit is judged on its own against the same baseline.
        object->ClearFlags(bit);
    }
    // Every other bit counts.
    const std::uint32_t gameBits[] = {kObjDying, kObjHolder, kObjNamed, 0x80000000u};
    for (const std::uint32_t bit : gameBits) {
        SCOPED_TRACE(bit);
        object->SetFlags(bit);
        // Adding the bit is exact because the object doesn't have it set beforehand.
        EXPECT_EQ(object->GetSyncChecksum(), checksum + bit);
        EXPECT_NE(DumpLines(object), lines);
        object->ClearFlags(bit);
    }
}

TEST_F(VisualObjectDebugTest, TheCWordsOfATransportProgramDoNotCount) {
    CDebugTestObject* move = MakeObject();
    // Both objects get the same field values, handle included, so their sums can differ only
    // through their programs.
    CDebugTestObject* transport = MakeObject();
    ASSERT_NE(move, nullptr);
    ASSERT_NE(transport, nullptr);
    GiveProgram(move, kProgMove);
    GiveProgram(transport, kProgTransport);
    const std::uint32_t moveSum = move->GetSyncChecksum();
    const std::uint32_t transportSum = transport->GetSyncChecksum();
    // The two differ by the kinds and by the three c words (77, 5, 0x80000000).
    EXPECT_EQ(moveSum - 1u - 77u - 5u - 0x80000000u, transportSum - 43u);
    // Each c word grows by 1000, the first from 77 to 1077, and the transport's sum must not move.
    for (TProgramCmd* cmd : {transport->currentCmd, transport->cmdIn, transport->cmdOut}) {
        cmd->SetC(cmd->C() + 1000);
        EXPECT_EQ(transport->GetSyncChecksum(), transportSum);
    }
    // The counterpart: the same change in a Move program does count.
    move->cmdOut->SetC(move->cmdOut->C() + 1000);
    EXPECT_EQ(move->GetSyncChecksum(), moveSum + 1000u);
    // The debug text shows them all the same.
    EXPECT_EQ(DumpLines(transport)[15], "Cmd: Move, Rect: -3,4,10,-20, Handle: 291, DW: -2, DW3: 1077\r\n");
}

TEST_F(VisualObjectDebugTest, CommandPointersThatAreNotRecordsOfTheProgramAreNotRead) {
    CDebugTestObject* object = MakeObject();
    ASSERT_NE(object, nullptr);
    GiveProgram(object, kProgMove);
    const std::string cmdLine = "Cmd: Move, Rect: -3,4,10,-20, Handle: 291, DW: -2, DW3: 77\r\n";
    const std::string outLine =
        "CmdOut: FindObject, Rect: 11,12,11,12, Handle: 64, DW: 0, DW3: -2147483648\r\n";
    TProgram* other = NewProgram(kProgMove, 3);
    // A different command from those of the object's own program, so reading it by mistake would
    // show in the log.
    SetProgramCmd(other, 1, kCmdAttack, 0, 0, 1, 1);
    TProgram* program = object->program;
    TProgramCmd* const inside = program->Cmd(2);
    // Within the program's bytes, but 8 bytes into the first record and so not at the start of
    // one.
    TProgramCmd* const misaligned = reinterpret_cast<TProgramCmd*>(program->Bytes() + kProgramHeaderSize + 8);
    // The first byte after the program, which must be refused as well.
    TProgramCmd* const pastEnd = reinterpret_cast<TProgramCmd*>(program->Bytes() + GetProgramSize(program));

    struct TCase {
        const char* name;
        TProgramCmd* current;
        TProgramCmd* in;
        std::vector<std::string> lines; // the three command lines
    };
    // Without a valid current command the input and output are hidden too, even when they are good
    // records. A bad input hides only itself. The working area is no numbered command but is
    // accepted as an input.
    const TCase cases[] = {
        {"no current command", nullptr, inside, {"Cmd: none\r\n", "CmdIn: none\r\n", "CmdOut: none\r\n"}},
        {"current command of another program",
         other->Cmd(1),
         inside,
         {"Cmd: none\r\n", "CmdIn: none\r\n", "CmdOut: none\r\n"}},
        {"no input command", program->Cmd(1), nullptr, {cmdLine, "CmdIn: none\r\n", outLine}},
        {"input inside a command", program->Cmd(1), misaligned, {cmdLine, "CmdIn: none\r\n", outLine}},
        {"input past the end", program->Cmd(1), pastEnd, {cmdLine, "CmdIn: none\r\n", outLine}},
        {"input in another program", program->Cmd(1), other->Cmd(1), {cmdLine, "CmdIn: none\r\n", outLine}},
        {"input on the working area",
         program->Cmd(1),
         program->Work(),
         {cmdLine, "CmdIn: , Rect: 0,0,0,0, Handle: 0, DW: 0, DW3: 0\r\n", outLine}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        object->currentCmd = c.current;
        object->cmdIn = c.in;
        const std::vector<std::string> lines = DumpLines(object);
        // Five lines follow the fields: program, flags and the three commands. There is no thread
        // line, as this object has no step message.
        ASSERT_EQ(lines.size(), kFieldLines.size() + 5);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), c.lines);
        // What is not shown is not summed either.
        const std::uint32_t shown = object->GetSyncChecksum();
        // The pointers that were not shown are set to null and the sum is taken again; an equal
        // result proves that they added nothing before. The output is saved because all cases
        // share it, while the other two pointers are set anew for each case.
        TProgramCmd* const cmdOut = object->cmdOut;
        if (c.lines[0] == "Cmd: none\r\n")
            object->cmdOut = nullptr;
        object->cmdIn = c.lines[1] == "CmdIn: none\r\n" ? nullptr : c.in;
        EXPECT_EQ(object->GetSyncChecksum(), shown);
        object->cmdOut = cmdOut;
    }
    // The last case leaves the object pointing into its own program only, so the other one can go.
    FreeObjectProgram(&other);
}

TEST_F(VisualObjectDebugTest, AStepMessageWithoutAnObjectLogsObjectZero) {
    CDebugTestObject* object = MakeObject();
    ASSERT_NE(object, nullptr);
    // The time has its top bit set and is logged as signed, -2147483647. The object has no program
    // here, yet its step message is still logged and summed.
    TCmdThread thread{1, 0x80000001u, kMsgProgramStep, 2, 0x10, nullptr};
    object->programThread = &thread;
    const std::vector<std::string> lines = DumpLines(object);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Cmd Thread: Time -2147483647, State 2, Params 10, Object: 0\r\n");
    // The missing object adds 0, so only state, parameters and time come on top of the fields.
    EXPECT_EQ(object->GetSyncChecksum(), kFieldSum + 2u + 0x10u + 0x80000001u);
}

} // namespace

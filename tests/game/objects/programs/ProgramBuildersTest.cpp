// The program builders: each builder's commands, transitions and constants,
// written out as text and compared with the behaviour scripts as designed,
// and the builders with rules of their own (patrol, runaway, spells, trade,
// transport).
#include "game/objects/core/GameRandom.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// kNextCmd stands for the command that follows in the program and is shown as "+", so "Create
// +/+/1/1" reads apart from a transition that names its target by number. The other values are
// plain command indexes, where 0 ends the program.
std::string Next(std::uint16_t next) {
    return next == kNextCmd ? "+" : std::to_string(next);
}

// "k<kind> s<start> p<priority>" and per used command
// "|<i> <name> n1/n2/n3/n4" with its parameters when they are not 0:
// "(x1,y1,x2,y2)", " a<a>", " b<b>", " c<c>", " f<flags>". An unnamed
// command shows as "#<id>". Slot 0 shows only when it holds anything.
std::string Describe(const TProgram* p) {
    // The header carries what the command list cannot show: the kind, the index of the command
    // that starts and the priority. In "k3 s10 p4000" an attack starts at command 10, far from the
    // first slot, so a wrong start index fails the comparison even when each command is right.
    std::string text = "k" + std::to_string(p->Kind()) + " s" + std::to_string(p->Start()) + " p" +
                       std::to_string(p->Priority());
    // Count() includes slot 0, so the loop starts there. That is how data kept in slot 0 comes
    // into the text, as in the gather program's "|0 #0 0/0/0/0 a8".
    for (std::uint32_t i = 0; i < p->Count(); ++i) {
        const TProgramCmd* cmd = p->Cmd(i);
        bool empty = true;
        // The test for an unused slot looks at the raw bytes and not at the id. A slot with id 0
        // that still holds a parameter is therefore shown, while one of all zero bytes is left
        // out. A builder that reserves too many slots goes unnoticed here, which is why the patrol
        // test checks Count() separately.
        for (std::uint8_t byte : cmd->bytes)
            empty = empty && byte == 0;
        if (empty)
            continue;
        const char* name = GetProgramCmdName(cmd->Id());
        // An unknown id is expected to give an empty name, not a null pointer, since the first
        // character is read without a check. The index is printed with each command because
        // skipped slots would otherwise shift the numbering that the transitions refer to.
        text +=
            "|" + std::to_string(i) + " " + (name[0] ? std::string(name) : "#" + std::to_string(cmd->Id()));
        text += " " + Next(cmd->Next1()) + "/" + Next(cmd->Next2()) + "/" + Next(cmd->Next3()) + "/" +
                Next(cmd->Next4());
        // One nonzero coordinate is enough to print all four, so an area at the map's edge such as
        // (0,62,1,63) keeps its zeros. An area of four zeros leaves no trace in the text and
        // cannot be told from no area at all.
        if (cmd->X1() || cmd->Y1() || cmd->X2() || cmd->Y2())
            text += " (" + std::to_string(cmd->X1()) + "," + std::to_string(cmd->Y1()) + "," +
                    std::to_string(cmd->X2()) + "," + std::to_string(cmd->Y2()) + ")";
        if (cmd->A())
            text += " a" + std::to_string(cmd->A());
        if (cmd->B())
            text += " b" + std::to_string(cmd->B());
        if (cmd->C())
            text += " c" + std::to_string(cmd->C());
        if (cmd->Flags())
            text += " f" + std::to_string(cmd->Flags());
    }
    return text;
}

// Fixture for tests that build programs without giving them to an object. Nobody else owns such a
// program, so each test either passes it to Built, which frees it, or calls FreeObjectProgram
// itself.
class ProgramBuildersTest : public CObjectWorldTest {
protected:
    void TearDown() override {
        // The program tables are emptied before the base class takes the object world down, so the
        // next test starts with none of this test's programs in them.
        DoneProgramTables();
        CObjectWorldTest::TearDown();
    }

    // The builder's program as text (freed again); "null" for none.
    static std::string Built(TProgram* program) {
        if (!program)
            return "null";
        // The text is taken before the program is freed, since Describe reads the commands
        // directly. A builder's refusal becomes the word "null", so refusals can stand in the same
        // tables and comparisons as programs.
        const std::string text = Describe(program);
        FreeObjectProgram(&program);
        return text;
    }
};

// Spell facts of the fake units: range = spell + 3, cost = 10 * spell.
class CSpellUnits : public CFakeUnits {
public:
    // The range differs from the spell number by a fixed amount, so an expected text shows whether
    // a builder asked for the range or just copied the number: spell 1 gives a4 in the move and a1
    // in the spell command.
    std::uint16_t GetSpellRange(int spell, const CWVisualObject*) override {
        return static_cast<std::uint16_t>(spell + 3);
    }
    // The cost is a multiple of ten, so it can't be mistaken for the range or the number: spell 5
    // gives 5, 8 and 50, which appear as a5, a8 and c50.
    std::uint16_t GetSpellManaCost(int spell, const CWVisualObject*) override {
        return static_cast<std::uint16_t>(10 * spell);
    }
};

// One row per builder, with the whole program compared as text. A change to any transition,
// constant, flag or priority of a builder has to be made in its row too. In "n1/n2/n3/n4" the
// first two numbers are the commands that follow results 1 and 2, so "Move 2/5/1/1" goes to
// command 2 on result 1 and to command 5 on result 2.
TEST_F(ProgramBuildersTest, BuildersWriteTheirScripts) {
    CWVisualObject* target = Create(1, 20, 30, 2); // a kingdom-2 unit
    // The building stands on a cell whose coordinates differ from each other and from the
    // target's, so swapped axes or a wrong object show up. The dig row expects (41,42,41,42), one
    // cell further on both axes, while dropping an item into the holder uses (40,41,40,41) itself.
    CWVisualObject* building = Create(1, 40, 41, 1);
    ASSERT_TRUE(target && building);
    const TObjectHandle t = target->GetHandle();
    const TObjectHandle h = building->GetHandle();
    // Handles are given out at run time, so the expected texts are put together from the real
    // values instead of holding fixed numbers.
    const std::string T = std::to_string(t);
    const std::string H = std::to_string(h);
    // The attack's move remembers the target's kingdom in the high half of c.
    const std::string mark = std::to_string(2u << 16);
    // The low half of the same word keeps the move's own value 4. With kingdom 2 the sum is 4 +
    // 131072 = 131076. The stationary attack has no move, and its attack command carries the bare
    // mark 131072.
    const std::string markMove = std::to_string(4u + (2u << 16));
    // This object is passed to no builder, yet the spell rows need it alive: train expects a move
    // range of 21 for spell 18, and heal expects 5 for spell 2, which is spell + 3 in both.
    CSpellUnits spells;

    struct TCase {
        const char* builder;
        // The builder call is wrapped in a function so that each program is made only when its row
        // is compared. It is then freed at once by Built, and a failing row leaves no other
        // programs waiting.
        std::function<TProgram*()> make;
        std::string expected;
    };
    const TCase cases[] = {
        {"move", [&] { return MakeMoveProgram(5, 6, t, 2, 3); },
         "k1 s1 p4000|1 Move 0/0/1/1 (5,6,5,6) a3 b" + T +
             " c2 f1|2 While loop 3/0/2/2 b5|3 Delay 1/1/3/3 a2000"},
        {"chop", [&] { return MakeChopProgram(7, 9); },
         "k2 s1 p4000|1 Move 2/9/1/1 (6,8,8,10) f1|2 Has resource 4/3/2/2 a3|3 Chop 4/8/1/1|4 Find lumber "
         "6/0/1/6"
         "|5 Delay 4/4/5/5 a4000|6 Move 7/5/6/6 f1|7 deliverres 1/1/6/6|8 Find tree 1/0/1/1|9 Delay 8/8/5/5 "
         "a2000"},
        {"attack", [&] { return MakeAttackProgram(target, 4, 0, 7); },
         "k3 s10 p4000|1 Move 2/5/1/1 a4 b" + T + " c" + markMove +
             " f1|2 Attack 9/3/1/1|3 ObjExists 13/9/1/1|4 Find enemy 6/0/4/1|5 Delay 9/9/5/5 a500"
             "|6 change program priority 7/7/6/6 a3000|7 set_path_depth 8/8/7/7|8 Attack hook 12/12/1/8"
             "|9 Attack unhook 4/4/1/9|10 Set type of objects to attack 8/8/10/10 a7|11 Move 0/0/1/1 f1"
             "|12 Can I move? 1/1/12/12|13 #135 12/9/1/1"},
        {"attack, flag", [&] { return MakeAttackProgram(target, 0, 1, 0); },
         "k3 s10 p4000|1 Move 2/5/1/1 b" + T + " c" + markMove +
             " f1|2 Attack 9/3/1/1|3 ObjExists 13/9/1/1|4 Find enemy 6/0/4/1|5 Delay 9/9/5/5 a500"
             "|6 change program priority 7/7/6/6 a3000|7 set_path_depth 8/8/7/7|8 Attack hook 12/12/1/8"
             "|9 Attack unhook 11/11/1/9|10 Set type of objects to attack 8/8/10/10|11 Move 0/0/1/1 f1"
             "|12 Can I move? 1/1/12/12|13 #135 12/9/1/1"},
        {"attack, no target", [&] { return MakeAttackProgram(nullptr, 4, 0, 7); }, "null"},
        {"stationary attack", [&] { return MakeStationaryAttackProgram(target, 3); },
         "k3 s4 p4000|1 Attack 2/3/1/1 b" + T + " c" + mark +
             "|2 Find enemy 1/0/2/1|3 Delay 2/2/3/3 a1000|4 Set type of objects to attack 1/1/4/4 a3"},
        {"stationary attack, no target", [&] { return MakeStationaryAttackProgram(nullptr, 0); },
         "k3 s4 p4000|1 Attack 2/3/1/1|2 Find enemy 1/0/2/1|3 Delay 2/2/3/3 a1000"
         "|4 Set type of objects to attack 1/1/4/4"},
        {"train", [&] { return MakeTrainProgram(building, t); },
         "k4 s1 p4000|1 Find unit to train 2/0/2/2|2 Move 3/4/2/2 a21 b" + T +
             " f1|3 spell 1/4/2/2 a18 f1|4 Delay 1/1/4/4 a2000"},
        {"pick item", [&] { return MakePickItemProgram(3, 4, 7); },
         "k6 s1 p4000|1 Move 2/0/1/1 (2,3,4,5) f1|2 pick_item 0/0/1/1 a1"},
        {"dig", [&] { return MakeDigProgram(building, 1); },
         "k7 s1 p4000|1 Move 2/2/1/1 (41,42,41,42) f1|2 Has resource 4/3/2/2 a2|3 Dig 4/8/1/1|4 Find farm "
         "6/5/1/6"
         "|5 Delay 4/4/5/5 a4000|6 Move 7/5/6/6 f1|7 deliverres 8/8/6/6|8 Find field 1/0/1/1|9 Delay 8/8/5/5 "
         "a2000"},
        {"dig, no field", [&] { return MakeDigProgram(nullptr, 0); }, "null"},
        {"mine", [&] { return MakeMineProgram(building); },
         "k8 s1 p4000|1 Move 2/0/1/1 b" + H +
             " f1|2 Has mine res? 4/3/2/2|3 Mine 4/0/1/1|4 Find storage 6/0/1/6|5 Delay 4/4/5/5 a4000"
             "|6 Move 7/5/6/6 f1|7 deliverres 1/1/6/6"},
        {"capture", [&] { return MakeCaptureProgram(building); },
         "k9 s1 p4000|1 Move 2/4/1/1 b" + H +
             " f1|2 Capture 5/1/1/1|3 Find building to capture 1/0/3/1|4 Delay 3/3/4/4 a3000|5 Delay 3/3/5/5 "
             "a500"},
        {"capture, none", [&] { return MakeCaptureProgram(nullptr); }, "null"},
        {"idle", [&] { return MakeIdleProgram(); }, "k10 s1 p1000|1 Idle 1/1/1/1"},
        {"die", [&] { return MakeDieProgram(t); }, "k12 s1 p65535|1 Die 1/1/1/1 b" + T + " f1"},
        {"build", [&] { return MakeBuildProgram(building); },
         "k13 s1 p4000|1 Move 2/3/1/1 b" + H +
             " f1|2 Build 4/3/1/1|3 Delay 4/4/3/3 a2000|4 Find unfinished building 1/0/4/1"},
        {"create", [&] { return MakeCreateProgram(66, 23); }, "k14 s1 p4000|1 Create +/+/1/1 a66"},
        {"enter holder", [&] { return MakeEnterHolderProgram(building); },
         "k15 s1 p4000|1 Move 3/2/1/1 b" + H + " f1|2 Delay 1/1/2/2 a4000|3 EnterHolder 0/0/1/1"},
        {"drop item", [&] { return MakeDropItemProgram(3, 4, 0, 9); },
         "k16 s1 p4000|1 Move 2/0/1/1 (2,3,4,5) f1|2 Item_Drop 0/0/2/2 (2,3,4,5) c9"},
        {"drop item into a holder", [&] { return MakeDropItemProgram(3, 4, h, 9); },
         "k16 s1 p4000|1 Move 2/0/1/1 (40,41,40,41) b" + H + " f1|2 Item_Drop 0/0/2/2 (40,41,40,41) b" + H +
             " c9"},
        {"leave holder", [&] { return MakeLeaveHolderProgram(); },
         "k19 s1 p4000|1 LeaveHolder 0/2/1/1|2 Delay 1/1/2/2 a4000 f1"},
        {"stay in holder", [&] { return MakeStayInHolderProgram(); }, "k20 s1 p1000|1 Delay 1/1/1/1 a10000"},
        {"enter ship", [&] { return MakeEnterShipProgram(building); },
         "k21 s1 p4000|1 Move 4/5/1/1 a1 b" + H +
             " f1|2 While loop 3/0/2/2 b32|3 Delay 1/1/3/3 a1000|4 EnterHolder 0/1/1/1|5 #72 4/2/1/1 a3"},
        {"unload units", [&] { return MakeUnloadUnitsProgram(8, 9); },
         "k22 s1 p4000|1 Move 2/2/1/1 (8,9,8,9) f1|2 #72 3/0/1/2 a8|3 Ship near shore? 4/0/3/3 a2"
         "|4 Unload 0/0/1/4"},
        {"repair", [&] { return MakeRepairProgram(building); },
         "k24 s1 p4000|1 Move 2/5/1/1 b" + H +
             " f1|2 Repair 3/3/1/1|3 Find building to repair 1/0/3/1|4 Delay 3/3/4/4 a4000|5 Delay 3/3/5/5 "
             "a4000"},
        {"ai far build", [&] { return MakeAiFarBuildProgram(building); },
         "k25 s1 p4000|1 Move 2/0/1/1 a10 b" + H + " f1|2 AI far build 0/0/2/2 b" + H},
        {"fishing", [&] { return MakeFishingProgram(77); },
         "k26 s1 p4000|1 HasFish 4/2/1/1 a1|2 HasFish 8/3/2/2 a2|3 Has resource 4/8/3/3 a65535"
         "|4 FindHarbor 5/19/4/5|5 Move 6/19/5/5 f1|6 Delay 7/7/6/6 a4000|7 Trade 8/4/5/7"
         "|8 Move 9/17/8/8 b77 f1|9 Has resource 11/10/9/9 a1|10 Fishing 11/16/8/8|11 FindHarbor 13/12/8/13"
         "|12 Delay 11/11/12/12 a4000|13 Move 14/12/13/13 f1|14 Trade 15/12/13/13|15 Delay 8/8/15/15 a2000"
         "|16 FindFishPatch 8/18/8/8|17 Delay 16/16/12/12 a2000|18 HasFish 11/0/18/18 a2|19 Delay 4/4/19/19 "
         "a4000"},
        {"fade", [&] { return MakeFadeProgram(3, 4, 5); }, "k27 s1 p4000|1 Fade 0/0/1/1 a30 b40 c5 f1"},
        {"cow idle", [&] { return MakeCowIdleProgram(target); },
         "k29 s1 p1000|1 Idle 2/2/1/1 f1|2 Wander 3/3/2/3 (20,30,20,30) a2|3 Move 1/1/3/3 f1"},
        {"gather", [&] { return MakeGatherResourceItemsProgram(12, 13); },
         "k30 s1 p4000|0 #0 0/0/0/0 a8|1 Has resource 2/3/1/1 a3|2 Find lumber 8/15/2/8|3 Has resource "
         "4/5/3/3 a2"
         "|4 Find farm 8/16/4/8|5 Has resource 7/6/5/5|6 Has resource 7/10/6/6 a1|7 Find storage 8/15/7/8"
         "|8 Move 9/15/8/8 f1|9 deliverres 10/15/8/8|10 Move 11/11/10/10 (12,13,12,13) f1"
         "|11 Find nearest resource item 12/0/0/10|12 Move 13/14/10/10 f1|13 pick_item 1/11/13/13"
         "|14 Delay 11/11/14/14 a4000|15 Delay 1/1/15/15 a4000"},
        {"eagle idle", [&] { return MakeEagleIdleProgram(target); },
         "k31 s1 p1000|0 #0 0/0/0/0 (20,30,20,30) a64 b10|1 Wander 2/2/0/2|2 Move 1/1/2/2 f1"},
        {"tend cows", [&] { return MakeTendCowsProgram(building); },
         "k32 s1 p4000|1 Has resource 2/7/1/1 a2|2 Find farm 3/0/2/3|3 Move 4/12/3/3 f1|4 deliverres 5/12/3/3"
         "|5 Move 14/13/5/5 a2 b" +
             H + " f1|6 Find a cow to milk 7/9/6/7 a12|7 Move 8/9/7/7 b" + H +
             " f1|8 Milk a cow 1/13/7/7|9 Wander 10/10/9/10 (-1,-1,-2,-2) a5|10 Move 11/11/10/10 f1"
             "|11 Delay 5/5/11/11 a2000|12 Delay 1/1/12/12 a2000|13 Delay 14/14/13/13 a2000"
             "|14 Find nearest resource item 15/6/14/16 a8|15 Move 16/6/16/16 f1|16 pick_item 1/6/16/16"},
        {"unload resource", [&] { return MakeUnloadResourceProgram(h); },
         "k33 s1 p4000|1 Move 2/0/1/1 b" + H + " f1|2 Trade 0/0/1/2"},
        {"upgrade", [&] { return MakeUpgradeProgram(5); }, "k34 s1 p4000|1 Upgrade 0/0/1/1 a5"},
        {"technology", [&] { return MakeTechnologyProgram(6); }, "k34 s1 p4000|1 Technology 0/0/1/1 a6"},
        {"move repair", [&] { return MakeMoveRepairProgram(building); },
         "k35 s1 p4000|1 Move 4/2/1/1 a1 b" + H +
             " f1|2 While loop 3/0/2/2 b32|3 Delay 1/1/3/3 a1000|4 Repair 7/7/1/1|5 Move 6/9/5/5 f1"
             "|6 Repair 7/7/5/5|7 Find building to repair 5/0/7/5|8 Delay 7/7/8/8 a4000|9 Delay 7/7/9/9 "
             "a4000"},
        {"move loop", [&] { return MakeMoveLoopProgram(t); },
         "k36 s1 p4000|1 Move 0/0/1/1 b" + T + " f1|2 While loop 3/0/2/2 b5|3 Delay 1/1/3/3 a2000"},
        {"bear idle", [&] { return MakeBearIdleProgram(target); },
         "k38 s1 p4000|1 Idle 2/1/1/1|2 Wander 3/1/2/3 (20,30,20,30) a6|3 Move 1/1/3/3 c2 f1"},
        {"approach",
         [&] {
             // The four arguments end in different commands. The group's area (1,2,3,4) goes into
             // the first move, its number 55 into b of the distance check and of the waiting
             // command, and 6 is the distance for the check and that move. The real destination
             // (9,8) appears only in the last move, after the waiting.
             return MakeApproachProgram(9, 8, TApproachGroup{{1, 2, 3, 4}, 55}, 6);
         },
         "k40 s1 p4000|1 Check approach distance 3/2/1/1 a6 b55|2 Move 3/0/2/2 (1,2,3,4) a6 c1 f1"
         "|3 Wait others 4/0/3/3 b55|4 Move 0/0/4/4 (9,8,9,8) c2 f1"},
        {"heal", [&] { return MakeHealProgram(building, t); },
         "k41 s1 p4000|1 Find damaged unit 2/0/2/2|2 Move 3/4/2/2 a5 b" + T +
             " f1|3 spell 1/4/2/2 a2 f1|4 Delay 1/1/4/4 a2000"},
        {"use transport", [&] { return MakeUseTransportProgram(h, 5, 6, 1); },
         "k44 s1 p4000|1 Move 4/2/1/1 a2 b" + H +
             " f1|2 Check transporter 3/0/1/2|3 Delay 1/1/3/3 a1000|4 EnterHolder 5/8/1/1|5 Delay 6/6/5/5 "
             "a1000"
             "|6 InHolder 5/7/6/6|7 Move 0/0/7/7 (5,6,5,6) f1|8 Delay 1/1/8/8 a1000"},
        {"use transport, no flag", [&] { return MakeUseTransportProgram(h, 5, 6, 0); },
         "k44 s1 p4000|1 Move 4/2/1/1 a2 b" + H +
             " f1|2 Check transporter 3/0/1/2|3 Delay 1/1/3/3 a1000|4 EnterHolder 5/8/1/1|5 Delay 6/6/5/5 "
             "a1000"
             "|6 InHolder 5/0/6/6|7 Move 0/0/7/7 (5,6,5,6) f1|8 Delay 1/1/8/8 a1000"},
        {"murder", [&] { return MakeMurderProgram(t, 2); },
         "k45 s1 p4000|1 Move 2/0/1/1 a2 b" + T + " f1|2 Murder 0/3/1/1 f1|3 ObjExists 1/0/1/1"},
        {"jihad", [&] { return MakeBecomeJihadWarriorProgram(); },
         "k46 s1 p4000|1 become_jihad_warrior 0/0/1/1"},
        {"impersonate", [&] { return MakeImpersonateProgram(t); },
         "k47 s1 p4000|1 Move 2/0/1/1 b" + T + " f1|2 impersonate 0/3/1/1|3 ObjExists 1/0/1/1"},
        {"reveal self", [&] { return MakeRevealSelfProgram(); }, "k48 s1 p4000|1 reveal_self 0/0/1/1"},
        {"bribe", [&] { return MakeBribeProgram(t); },
         "k50 s1 p4000|1 Move 2/0/1/1 b" + T + " f1|2 bribe 0/0/1/1"},
        {"whirlpool", [&] { return MakeWhirlpoolMoveProgram(); }, "k52 s1 p4000|1 Whirlpool move 0/0/1/1"},
        {"return goods", [&] { return MakeReturnGoodsProgram(building); },
         "k53 s1 p4000|1 Move 2/0/1/1 b" + H + " f1|2 deliverres 0/0/1/2"},
        {"animate", [&] { return MakeAnimateProgram(4); }, "k54 s1 p4000|1 animate 0/0/1/1 a4 f1"},
        {"priest", [&] { return MakeBecomePriestProgram(); }, "k55 s1 p4000|1 become_priest 0/0/1/1"},
        {"delay", [&] { return MakeDelayProgram(750); }, "k58 s1 p4000|1 Delay 0/0/1/1 a750"},
        {"attack ground", [&] { return MakeAttackGroundProgram(3, 10, 20); },
         "k59 s1 p4000|1 Move 2/0/1/1 (10,20,10,20) a3 f1|2 attack_ground 0/0/2/2 a" +
             std::to_string(10u | (20u << 16))},
        {"attack ground in place", [&] { return MakeAttackGroundInPlaceProgram(10, 20); },
         "k59 s1 p4000|1 attack_ground 0/0/1/1 a" + std::to_string(10u | (20u << 16))},
        {"hold steady", [&] { return MakeHoldSteadyProgram(); }, "k60 s1 p3999|1 Delay 1/1/1/1 a20000"},
        {"rescue", [&] { return MakeRescueProgram(); }, "k61 s1 p4000|1 #126 1/1/1/1"},
        {"explore", [&] { return MakeExploreProgram(12, 34); },
         "k28 s1 p4000|1 Move 2/3/1/1 (12,34,12,34) f1|2 Find unexplored tile 1/0/2/1|3 Delay 2/2/3/3 a2000"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so a change that touches
    // several builders reports all of their rows in one run, each with its name.
    for (const TCase& c : cases)
        EXPECT_EQ(Built(c.make()), c.expected) << c.builder;
}

TEST_F(ProgramBuildersTest, TheExploreProgramKeepsItsOrigin) {
    TProgram* p = MakeExploreProgram(12, 34);
    // The origin is packed with x in the low and y in the high 16 bits: 12 + 34 * 65536 = 2228236.
    // Describe does not print the program's value, so the table row for this builder would not
    // notice if it were lost.
    EXPECT_EQ(p->Value(), 12u | (34u << 16));
    FreeObjectProgram(&p);
}

// A patrol needs somewhere else to go. The cases run from no usable point, over one point that is
// joined with the start cell, to several points, where the distance between the two ends decides
// between a circle and a walk back and forth.
TEST_F(ProgramBuildersTest, PatrolPrograms) {
    const TShortPoint one[] = {{20, 20}};
    const TShortPoint own[] = {{5, 5}};
    const TShortPoint near[] = {{10, 10}, {12, 14}, {16, 16}};
    const TShortPoint far[] = {{10, 10}, {12, 14}, {18, 10}};
    // The only point is the cell (5,5) where the patrol begins, so there is no way to walk and no
    // program is built.
    EXPECT_EQ(Built(MakePatrolProgram(5, 5, 1, own)), "null");
    EXPECT_EQ(Built(MakePatrolProgram(5, 5, 0, near)), "null"); // no points: nothing to read
    EXPECT_EQ(Built(MakePatrolProgram(5, 5, 0, nullptr)), "null");
    // With one point the start cell becomes the second stop: the move to (20,20) leads to the move
    // to (5,5) and back. With more points the start cell is not part of the route, as the next two
    // texts show.
    EXPECT_EQ(Built(MakePatrolProgram(5, 5, 1, one)),
              "k5 s1 p4000|1 Move 2/2/1/1 (20,20,20,20) c2 f1|2 Move 1/1/2/2 (5,5,5,5) c2 f1");
    // First and last point 6 cells apart: the last move loops to the first.
    EXPECT_EQ(Built(MakePatrolProgram(5, 5, 3, near)),
              "k5 s1 p4000|1 Move 2/2/1/1 (10,10,10,10) c2 f1|2 Move 3/3/2/2 (12,14,12,14) c2 f1"
              "|3 Move 1/1/3/3 (16,16,16,16) c2 f1");
    // 8 cells apart: the last slot turns the patrol round.
    EXPECT_EQ(Built(MakePatrolProgram(5, 5, 3, far)),
              "k5 s1 p4000|1 Move 2/2/1/1 (10,10,10,10) c2 f1|2 Move 3/3/2/2 (12,14,12,14) c2 f1"
              "|3 Move 4/4/3/3 (18,10,18,10) c2 f1|4 #69 1/1/4/4");
    // The count is five: slot 0, three moves and the turning command. Describe skips empty slots,
    // so neither a missing nor a superfluous empty slot could be seen in the text.
    TProgram* p = MakePatrolProgram(5, 5, 3, far);
    EXPECT_EQ(p->Count(), 5);
    FreeObjectProgram(&p);
}

TEST_F(ProgramBuildersTest, RunawayFleesAwayFromTheThreat) {
    // The threat is 2 cells away in x and 1 in y. The larger difference is stretched to the
    // distance 6 and the smaller keeps its proportion, which gives steps of 6 and 3. They are
    // taken away from the unit's cell, so it flees to (30 - 6, 30 - 3) = (24,27).
    EXPECT_EQ(Built(MakeRunawayProgram(30, 30, 32, 31, 6, 5000)),
              "k63 s1 p4000|1 Move 2/2/1/1 (24,27,24,27) f1|2 Delay 0/0/2/2 a5000");
    TProgram* p = MakeRunawayProgram(30, 30, 32, 31, 6, 5000);
    // The area reaches equally far to both sides of the unit's cell, with the flight point as one
    // corner: 30 - 6 and 30 + 6 in x, 30 - 3 and 30 + 3 in y. It is kept outside the commands, so
    // it needs checks of its own.
    EXPECT_EQ(p->AreaX1(), 24);
    EXPECT_EQ(p->AreaY1(), 27);
    EXPECT_EQ(p->AreaX2(), 36);
    EXPECT_EQ(p->AreaY2(), 33);
    FreeObjectProgram(&p);
    // The flight point stays on the map.
    EXPECT_EQ(Built(MakeRunawayProgram(2, 60, 5, 55, 10, 1)),
              "k63 s1 p4000|1 Move 2/2/1/1 (0,63,0,63) f1|2 Delay 0/0/2/2 a1");
}

// With both on the same cell there is no difference to stretch, so the direction must come from
// the game's random numbers. The test predicts the draw by replaying the same sequence, which
// works only while the builder makes exactly one draw with the same arguments.
TEST_F(ProgramBuildersTest, RunawayFromAThreatOnItsOwnCellTakesARandomDirection) {
    // The eight neighbour cells row by row, without (0,0), which would leave the unit standing
    // with its threat. The order matters, because the drawn number is used as the index.
    static constexpr std::int16_t kDirections[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                       {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    // Each round skips n draws first, so the builder is tried at eight positions of the sequence
    // and not just with its first number.
    for (int n = 0; n < 8; ++n) {
        InitGameRandom();
        for (int skip = 0; skip < n; ++skip)
            GetGameRandom(0, 7, 0);
        const std::int32_t expected = GetGameRandom(0, 7, 0);
        // The sequence starts again and skips the same n draws, so the builder's own draw is the
        // one that was just read into expected.
        InitGameRandom();
        for (int skip = 0; skip < n; ++skip)
            GetGameRandom(0, 7, 0);
        TProgram* p = MakeRunawayProgram(30, 30, 30, 30, 4, 100);
        // The direction points towards the imagined threat, hence the subtraction: index 0,
        // (-1,-1), sends the unit to (34,34). The distance 4 applies to both axes, so diagonal
        // flights end in a corner of the square around the unit.
        EXPECT_EQ(p->Cmd(1)->X1(), 30 - 4 * kDirections[expected][0]);
        EXPECT_EQ(p->Cmd(1)->Y1(), 30 - 4 * kDirections[expected][1]);
        FreeObjectProgram(&p);
    }
}

TEST_F(ProgramBuildersTest, CastSpellTakesTheAreaRangeAndCost) {
    CSpellUnits spells;
    CWVisualObject* target = Create(1, 20, 30, 2);
    ASSERT_NE(target, nullptr);
    // An uneven and an even size show how the centre is rounded. From the corner (20,30) half of 3
    // and half of 2, both cut to 1, lead to the cell (21,31) that the area spell below expects.
    target->width = 3;
    target->length = 2;
    const std::string T = std::to_string(target->GetHandle());
    // Without an object the cell is widened by the last argument, 1, on each side: (10,11) becomes
    // (9,10,11,12). The range goes only into the move and the cost only into the spell command.
    EXPECT_EQ(Built(MakeCastSpellProgram(1, 10, 11, 0, 1)),
              "k18 s1 p4000|1 Move 2/0/1/1 (9,10,11,12) a4 f1|2 spell 0/0/2/2 (9,10,11,12) a1 c10 f1");
    // Clipped to the map.
    EXPECT_EQ(Built(MakeCastSpellProgram(5, 0, 63, 0, 1)),
              "k18 s1 p4000|1 Move 2/0/1/1 (0,62,1,63) a8 f1|2 spell 0/0/2/2 (0,62,1,63) a5 c50 f1");
    // A spell at an object keeps its handle ...
    EXPECT_EQ(Built(MakeCastSpellProgram(1, 10, 11, target->GetHandle(), 1)),
              "k18 s1 p4000|1 Move 2/0/1/1 (9,10,11,12) a4 b" + T + " f1|2 spell 0/0/2/2 (9,10,11,12) a1 b" +
                  T + " c10 f1");
    // ... an area spell goes to the object's centre instead.
    EXPECT_EQ(Built(MakeCastSpellProgram(4, 10, 11, target->GetHandle(), 1)),
              "k18 s1 p4000|1 Move 2/0/1/1 (21,31,21,31) a7 f1|2 spell 0/0/2/2 (21,31,21,31) a4 c40 f1");
    // All numbers from 0 to 20 are tried, so the test also fails when another spell in this range
    // becomes an area spell, not only when one of the four stops being one.
    for (int spell = 0; spell < 21; ++spell)
        EXPECT_EQ(IsAreaSpell(spell), spell == 3 || spell == 4 || spell == 16 || spell == 19) << spell;
}

TEST_F(ProgramBuildersTest, UseItemNeedsAUsableItem) {
    // This fake is not handed to the builder either. Its distance 3 is the a3 of the move in the
    // expected text, so it must live until the last program has been built.
    struct CItemRules : CFakeBuildings {
        std::uint32_t GetItemUseDistance(const CWVisualObject&) override { return 3; }
    } items;
    CWVisualObject* item = Create(1, 20, 30, 1);
    ASSERT_NE(item, nullptr);
    const std::string I = std::to_string(item->GetHandle());
    // The item exists but lacks flag 0x400, and that alone makes the builder refuse. Handle 0,
    // which names no item, is refused as well.
    EXPECT_EQ(Built(MakeUseItemProgram(5, 6, 0, item->GetHandle())), "null");
    EXPECT_EQ(Built(MakeUseItemProgram(5, 6, 0, 0)), "null");
    // Only the flag changes between the refusal above and the program below. The item's handle
    // then travels in c of Item_Use, while b stays empty because the third argument is 0. The
    // item's own cell (20,30) plays no part: the area is built around (5,6).
    item->SetFlags(0x400);
    EXPECT_EQ(Built(MakeUseItemProgram(5, 6, 0, item->GetHandle())),
              "k17 s1 p4000|1 Move 2/0/1/1 (4,5,6,7) a3 f1|2 Item_Use 0/0/2/2 (4,5,6,7) c" + I);
}

TEST_F(ProgramBuildersTest, TradeGivesTheCaravanItsRouteFirst) {
    CWVisualObject* caravan = Create(1, 20, 30, 1);
    ASSERT_NE(caravan, nullptr);
    // Without a caravan the builder gives no program at all, although the rest of the route is
    // complete.
    EXPECT_EQ(Built(MakeTradeProgram(nullptr, 1, 2, 3, 0, 100)), "null");
    // Commands 2 to 4 visit 11 and commands 5 to 7 visit 12. The entry test sends the caravan to
    // command 8 on result 1 and to command 2 on result 2. Each of the three moves has its own
    // ObjExists for result 2: 11 for the move at 2, 12 for the one at 5 and 13 for the one at 8.
    // If that test answers 2 as well, the program ends.
    EXPECT_EQ(
        Built(MakeTradeProgram(caravan, 11, 2, 12, 0, 100)),
        "k23 s1 p4000|1 Has resource 8/2/1/1 a65535|2 Move 4/11/2/2 b11 f1|3 Delay 2/2/3/3 a2000"
        "|4 Trade 5/3/2/2 a1|5 Move 7/12/5/5 b12 f1|6 Delay 5/5/3/3|7 Trade 2/6/5/5 a1|8 Move 9/13/2/2 f1"
        "|9 Trade 3/10/2/2|10 Delay 8/8/3/3|11 ObjExists 3/0/2/2|12 ObjExists 6/0/5/5|13 ObjExists 10/0/2/2");
}

TEST_F(ProgramBuildersTest, TransportProgramsCarryTheReleaseHook) {
    // Commands 2 to 5 form the loop that collects passengers, 6 and 7 carry them to (10,12) and
    // unload. The text is kept in a variable to stand beside the group version, which repeats it
    // with one changed transition and three more commands.
    const std::string transport =
        "k43 s1 p4000|1 Delay 2/2/1/1 a1|2 Pick passenger 3/6/2/3 a2|3 Move 4/8/3/3 a2 f1"
        "|4 Wait passenger 5/8/3/4|5 Delay 4/4/5/5 a1000|6 Move 7/7/6/6 (10,12,10,12) f1"
        "|7 Unload 0/0/7/7 (-1,-1,-1,-1)|8 Delay 2/2/8/8 a1000";
    EXPECT_EQ(Built(MakeTransportProgram(10, 12)), transport);
    // The group version changes command 2: on result 2 it goes to 9 instead of 6. Commands 9 to 11
    // bring the transporter near the group's area and wait for the others, then command 11 leads
    // back to 6, the move of the plain version.
    EXPECT_EQ(
        Built(MakeTransportGroupProgram(10, 12, TApproachGroup{{1, 2, 3, 4}, 9}, 5)),
        "k43 s1 p4000|1 Delay 2/2/1/1 a1|2 Pick passenger 3/9/2/3 a2|3 Move 4/8/3/3 a2 f1"
        "|4 Wait passenger 5/8/3/4|5 Delay 4/4/5/5 a1000|6 Move 7/7/6/6 (10,12,10,12) f1"
        "|7 Unload 0/0/7/7 (-1,-1,-1,-1)|8 Delay 2/2/8/8 a1000|9 Check approach distance 11/10/9/9 a5 b9"
        "|10 Move 11/11/10/10 (1,2,3,4) a5 f1|11 Wait others 6/0/11/11 b9");
    TProgram* p = MakeTransportProgram(10, 12);
    // The hook and the passenger count lie outside the commands and so outside the text. A fresh
    // program must have the hook already set while its passenger number is still 0.
    EXPECT_EQ(p->ReleaseHook(), kReleaseHookTransport);
    EXPECT_EQ(p->Passengers(), 0u);
    FreeObjectProgram(&p);
}

TEST_F(ProgramBuildersTest, TrainOnDummies) {
    CWVisualObject* dummy = Create(1, 20, 30, 1);
    CWVisualObject* unit = Create(1, 22, 31, 1);
    ASSERT_TRUE(dummy && unit);
    // The sight radius comes out as b6 of FindObject, the search for another dummy. It is set by
    // hand so that the text does not depend on what Create gives the unit.
    unit->sightRadius = 6;
    const std::string D = std::to_string(dummy->GetHandle());
    // Describe leaves out a zero a, so the expected text must do the same when the unit has no
    // attack range. Otherwise this test would depend on the range that the world fixture happens
    // to give.
    const std::string range = unit->GetAttackRange() ? " a" + std::to_string(unit->GetAttackRange()) : "";
    // The kind is 4, the same as for the train program, but the start is command 6: whether the
    // unit can train at all is tested before it walks. Command 5 returns to (22,31), the unit's
    // cell when the program was built, and ends the program.
    EXPECT_EQ(Built(MakeTrainOnDummiesProgram(dummy, unit)),
              "k4 s6 p4000|1 Move 2/7/1/1" + range + " b" + D +
                  " f1|2 Attack 3/8/1/1|3 Unit can train on dummies 4/5/1/1|4 FindObject 1/5/4/1 a133 b6"
                  "|5 Move 0/0/5/5 (22,31,22,31) f1|6 Unit can train on dummies 1/0/1/1|7 Delay 4/4/7/7 a2000"
                  "|8 Delay 3/3/8/8 a1000");
    EXPECT_EQ(Built(MakeTrainOnDummiesProgram(nullptr, unit)), "null");
    EXPECT_EQ(Built(MakeTrainOnDummiesProgram(dummy, nullptr)), "null");
}

} // namespace

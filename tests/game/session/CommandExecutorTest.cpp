// The command executor: each code's effect on a small world, the refusal of
// packets that act for another player or do not fit the world, the tick-length
// rules and the lag levels.
#include "game/session/CommandExecutor.h"

#include "game/objects/programs/Program.h"
#include "game/session/CommandIssuers.h"
#include "tests/game/session/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace {

using namespace cmdtest;
using Bytes = std::vector<std::uint8_t>;

// Class ids the tests create by. Of these, a castle is what units are put inside, and a peon takes
// the build program where a footman, given the same command, takes none.
constexpr std::uint16_t kPeon = 1;
constexpr std::uint16_t kFootman = 3;
constexpr std::uint16_t kCastle = 44;
constexpr std::uint16_t kBarrack = 45;

// In these tests sender n acts for kingdom n + 1: sender 0 is the local player with kingdom 1,
// sender 1 the other player with kingdom 2. Packets that name players use the first number and
// packets that name kingdoms the second, so check which one a builder takes before adding a case.
class CommandExecutor : public CCommandWorldTest {
protected:
    // Places a unit and hands it back as the test class, whose recorded orders and marks the tests
    // read. A class that is not made as a CTestUnit gives null; the check reports that but does
    // not stop the test, because ASSERT macros cannot be used in a function that returns a value.
    CTestUnit* Unit(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        auto* unit = dynamic_cast<CTestUnit*>(Create(kind, x, y, kingdom));
        EXPECT_NE(unit, nullptr);
        return unit;
    }

    // Copies the raw bytes of a base creation record, the form in which a Create Object packet
    // carries it. The length is the size of the base struct, so a class whose record is longer
    // cannot be made from this alone.
    Bytes CreateRecord(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        tagObjCreateData record = MakeRecord(kind, x, y, kingdom);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
        return Bytes(bytes, bytes + sizeof record);
    }

    // The packets scheduled with the session, by code.
    std::vector<TCommandFields> Scheduled(std::uint8_t code) {
        // Reads every scheduled packet back through the real reader, where null means it was read
        // without an error. Packets that cannot be read are passed over, and the rest keep the
        // order of the session's list.
        std::vector<TCommandFields> found;
        for (const tagSessionCommand& c : lockstep->GetCommands()) {
            TCommandFields f;
            if (ReadCommandPacket(c.packet.data(), c.packet.size(), f) == nullptr && f.code == code)
                found.push_back(f);
        }
        return found;
    }

    // What a refused packet must leave as it was.
    std::string WorldState() {
        // Writes the world out as one text, so that a single string comparison shows whether a
        // packet changed anything. Lists are written as their sizes: a test that replaces one
        // entry by another would not be noticed here.
        std::ostringstream s;
        // The counter is wider than a handle, so the loop still ends when the highest handle in
        // use is the largest a handle can hold.
        for (std::uint32_t h = 1; h <= GetHighestHandleInUse(); ++h) {
            if (CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h))) {
                s << h << ':' << o->GetClassId() << ',' << int(o->kingdom) << ',' << o->tileX << ','
                  << o->tileY << ',' << (o->program != nullptr) << ',' << o->holderHandle << ';';
                // Just the test's own object classes carry these lists; for other objects the cast
                // gives null and the line above is the whole entry.
                if (auto* t = dynamic_cast<CTestObjectTraits*>(o))
                    s << t->ordersUsed.size() << ',' << t->commandMarks.size() << ';';
            }
        }
        // Covers kingdoms 1 to 3: stocks, each one's stance to the others and the resigned and
        // gone marks. A kingdom without a treasury or setup simply adds nothing.
        for (std::uint32_t k = 1; k <= 3; ++k) {
            if (const CTreasury* t = GetKingdomTreasury(k))
                for (int r = 0; r < kTreasuryResources; ++r)
                    s << t->GetAmount(r) << ',';
            for (std::uint32_t j = 1; j <= 3; ++j)
                s << GetDiplomacy(k, j) << ',';
            if (const tagPlayerSetup* p = GetPlayerSetup(int(k)))
                s << p->resigned << p->gone << ',';
        }
        s << lockstep->GetPresentMask() << ',' << lockstep->GetCommandCount() << ',' << flow.quits.size()
          << ',' << flow.speeds.size() << ',' << ui.cheats.size() << ',' << ai.aiLevels.size() << ','
          << buildings.reversedOrders.size() << ',' << buildings.unitGroups.size() << ','
          << ui.defaultActions.size();
        return s.str();
    }
};

// ---- Each code ----

TEST_F(CommandExecutor, DefaultActionGivesTheOrderToTheSendersObjectsOnly) {
    CTestUnit* own = Unit(kFootman, 10, 10, 1);
    CTestUnit* foreign = Unit(kFootman, 12, 10, 2);
    // Four handles: the sender's unit, a foreign one, one that names no object, and the first
    // again. The two pointers in braces below are taken as a range, so all four go into the
    // packet.
    const TObjectHandle handles[] = {own->GetHandle(), foreign->GetHandle(), 999, own->GetHandle()};
    ASSERT_TRUE(Run(0, BuildDefaultActionPacket({handles, handles + 4}, 20 * 32, 11 * 32, 0, kProgMove)));
    ASSERT_EQ(ui.defaultActions.size(), 1u);
    // One handle is left of the four: the foreign and the unknown one are dropped, and the
    // repeated one counts once.
    EXPECT_EQ(ui.defaultActions[0].handles, std::vector<std::uint16_t>{own->GetHandle()});
    // The point is packed with y in the high half and x in the low: tile (20, 11) is pixel (640,
    // 352), which gives 352 << 16 | 640.
    EXPECT_EQ(ui.defaultActions[0].point, (11u * 32 << 16) | (20 * 32));
    // A single mark, although the handle was sent twice.
    EXPECT_EQ(own->commandMarks, std::vector<std::uint32_t>{1});
    EXPECT_NE(own->program, nullptr);
    EXPECT_TRUE(foreign->commandMarks.empty());
    EXPECT_EQ(foreign->program, nullptr);
}

TEST_F(CommandExecutor, CreateObjectBuildsWithTheSelectedWorkers) {
    // Three handles, of which one can build for the sender: the soldier is of the wrong class and
    // the second worker of the wrong kingdom.
    CTestUnit* worker = Unit(kPeon, 5, 5, 1);
    CTestUnit* soldier = Unit(kFootman, 6, 5, 1);
    CTestUnit* foreignWorker = Unit(kPeon, 7, 5, 2);
    const std::uint32_t goldBefore = GetKingdomTreasury(1)->GetAmount(kResourceGold);
    const Bytes record = CreateRecord(kBarrack, 20, 20, 1);
    ASSERT_TRUE(Run(
        0, BuildCreateObjectPacket({worker->GetHandle(), soldier->GetHandle(), foreignWorker->GetHandle()},
                                   kBarrack, record.data(), record.size())));
    // The new building is found by its handle being the highest in use, so this must be read
    // before anything else is created. The class check below confirms that it is the barrack.
    const TObjectHandle made = GetHighestHandleInUse();
    CWVisualObject* barrack = GetObjectByHandle(made);
    ASSERT_NE(barrack, nullptr);
    EXPECT_EQ(barrack->GetClassId(), kBarrack);
    EXPECT_EQ(barrack->tileX, 20);
    // Asks just that the gold does not rise; the price itself is not fixed by this test.
    EXPECT_LE(GetKingdomTreasury(1)->GetAmount(kResourceGold), goldBefore);
    ASSERT_NE(worker->program, nullptr);
    // The command both creates the building and sets the worker to it, while the other two
    // selected units keep no program at all.
    EXPECT_EQ(worker->program->Kind(), kProgBuild);
    EXPECT_EQ(soldier->program, nullptr);
    EXPECT_EQ(foreignWorker->program, nullptr);
}

TEST_F(CommandExecutor, ExecOrderMultiGroupsTheUnitsThatTookAMove) {
    CTestUnit* a = Unit(kFootman, 10, 10, 1);
    CTestUnit* b = Unit(kFootman, 11, 10, 1);
    CTestUnit* foreign = Unit(kFootman, 12, 10, 2);
    // The first word holds 0x14, that is 20, in both halves; the second is the handle of the first
    // unit with the top bit set. What matters here is that each unit receives the same words
    // unchanged.
    const std::vector<std::uint32_t> parameters = {0x00140014, 0x80000000u | a->GetHandle()};
    ASSERT_TRUE(Run(0, BuildExecOrderMultiPacket({a->GetHandle(), b->GetHandle(), foreign->GetHandle()},
                                                 move->id, 0, parameters)));
    for (CTestUnit* unit : {a, b}) {
        ASSERT_EQ(unit->ordersUsed.size(), 1u);
        EXPECT_EQ(unit->ordersUsed[0].orderId, move->id);
        EXPECT_EQ(unit->ordersUsed[0].parameters, parameters);
        EXPECT_EQ(unit->commandMarks, std::vector<std::uint32_t>{1});
    }
    EXPECT_TRUE(foreign->ordersUsed.empty());
    // One group for the whole command, with the handles in packet order and the foreign unit left
    // out.
    ASSERT_EQ(buildings.unitGroups.size(), 1u);
    EXPECT_EQ(buildings.unitGroups[0], (std::vector<std::uint16_t>{a->GetHandle(), b->GetHandle()}));
    // The definition keeps no pointer into the packet.
    EXPECT_EQ(move->args, nullptr);
    EXPECT_EQ(move->argCount, 0u);
    // The id of the last order is also written to the sync state.
    EXPECT_EQ(GetSyncState().lastOrderId, move->id);
}

TEST_F(CommandExecutor, OrdersThatAreNoMoveOrGivenToOneMakeNoGroup) {
    CTestUnit* a = Unit(kFootman, 10, 10, 1);
    CTestUnit* b = Unit(kFootman, 11, 10, 1);
    // Three ways to get no group: an order other than a move given to two units, a move given to
    // one unit by the multi command, and a move by the single command.
    ASSERT_TRUE(Run(0, BuildExecOrderMultiPacket({a->GetHandle(), b->GetHandle()}, stop->id, 0, {})));
    ASSERT_TRUE(Run(0, BuildExecOrderMultiPacket({a->GetHandle()}, move->id, 0, {1})));
    ASSERT_TRUE(Run(0, BuildExecOrderPacket(b->GetHandle(), move->id, 0, {7})));
    EXPECT_TRUE(buildings.unitGroups.empty());
    // Each unit took two orders, so the missing group does not come from a refused command. For
    // the second unit these are the stop and then the move with parameter 7.
    EXPECT_EQ(a->ordersUsed.size(), 2u);
    ASSERT_EQ(b->ordersUsed.size(), 2u);
    EXPECT_EQ(b->ordersUsed[1].parameters, std::vector<std::uint32_t>{7});
}

TEST_F(CommandExecutor, GameSpeedGoesToTheGameFlow) {
    // Either player may set the speed, and the highest speed is itself allowed. A value beyond it
    // is refused, as the GameSpeedTooHigh case shows with 1000.
    EXPECT_TRUE(Run(1, BuildGameSpeedPacket(15)));
    EXPECT_TRUE(Run(0, BuildGameSpeedPacket(kMaxGameSpeed)));
    EXPECT_EQ(flow.speeds, (std::vector<std::uint32_t>{15, kMaxGameSpeed}));
}

TEST_F(CommandExecutor, SetAllyKeepsTheStanceWhenNoneIsGiven) {
    SetDiplomacy(1, 2, kDiploNeutral);
    // The packet carries the shared vision flag without a stance, so the neutral stance set above
    // has to survive and the flag is added to it.
    ASSERT_TRUE(Run(0, BuildSetAllyPacket(1, 2, kDiploSharedVision)));
    EXPECT_EQ(GetDiplomacy(1, 2), kDiploNeutral | kDiploSharedVision);
    EXPECT_EQ(view.redraws, 1);
    EXPECT_EQ(view.ordersPanelUpdates.size(), 1u);
    EXPECT_EQ(view.screenNotifications, std::vector<std::int32_t>{-1});
    // No computer player is set up here, so kingdom 2 schedules no answer.
    EXPECT_TRUE(Scheduled(kCommandSetAlly).empty());
}

TEST_F(CommandExecutor, AComputerAllyAnswersWhatItIsGivenInOneCommand) {
    // Makes kingdom 2 a computer player. The two sides start as allies, with shared vision given
    // in one direction.
    ai.managerExists = true;
    ai.computerPlayers = {2};
    SetDiplomacy(1, 2, kDiploAlly);
    SetDiplomacy(2, 1, kDiploAlly | kDiploSharedVision);
    ASSERT_TRUE(Run(0, BuildSetAllyPacket(1, 2, kDiploAlly | kDiploSharedResources | kDiploSharedUnits)));
    const std::vector<TCommandFields> answers = Scheduled(kCommandSetAlly);
    // Both new gifts, resources and units, are answered by one packet. It holds the flags kingdom
    // 2 already gave, ally and vision, joined with the two it has just been given, so nothing
    // given earlier is taken back.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].fromKingdom, 2);
    EXPECT_EQ(answers[0].toKingdom, 1);
    EXPECT_EQ(answers[0].relation,
              kDiploAlly | kDiploSharedVision | kDiploSharedResources | kDiploSharedUnits);
    // The answer acts for the computer's kingdom, whoever carries it.
    ASSERT_TRUE(Run(0, BuildSetAllyPacket(2, 1, answers[0].relation)));
    // Sender 0 carried a packet for kingdom 2 and it was applied, because that kingdom is a
    // computer's. The SetAllyForAnotherKingdom case sends one of the same kind without that setup
    // and is refused.
    EXPECT_TRUE(TestDiplomacy(2, 1, kDiploSharedUnits));
}

TEST_F(CommandExecutor, QuitGameEndsTheLocalGameOrRemovesTheOtherPlayer) {
    // Set to zero so that the restart of the countdown by the quit can be seen.
    GetSyncState().countdown = 0;
    ASSERT_TRUE(Run(0, BuildQuitGamePacket(1)));
    EXPECT_EQ(flow.quits, std::vector<std::uint8_t>{1});
    EXPECT_EQ(GetSyncState().countdown, kSyncCountdownStart);

    const int defeatChecks = session.defeatChecks;
    // The same command from the other player does not end the local game: the number of quits
    // stays at one, and instead the sender's bit leaves the present mask, 0x3 becoming 0x1. Player
    // 1 is kingdom 2, whose setup is marked as gone.
    ASSERT_TRUE(Run(1, BuildQuitGamePacket(0)));
    EXPECT_EQ(flow.quits.size(), 1u);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"msg:client_quit:Bo"});
    EXPECT_EQ(lockstep->GetPresentMask(), 0x1);
    EXPECT_EQ(GetPlayerSetup(2)->gone, 1u);
    EXPECT_GT(session.defeatChecks, defeatChecks);
}

TEST_F(CommandExecutor, DisconnectAndStopDemoActOnlyForTheLocalSender) {
    // The remote packets come first and must succeed without effect: both players stay present,
    // nothing quits and no message is sent. Run later, they could not be told from the local ones.
    ASSERT_TRUE(Run(1, BuildEmptyPacket(kCommandDisconnect)));
    ASSERT_TRUE(Run(1, BuildEmptyPacket(kCommandStopDemo)));
    EXPECT_EQ(lockstep->GetPresentMask(), 0x3);
    EXPECT_TRUE(flow.quits.empty());
    EXPECT_TRUE(lockstep->Messages(1).empty());
    ASSERT_TRUE(Run(0, BuildEmptyPacket(kCommandDisconnect)));
    // The mask keeps the local bit alone, so the other player has been taken out of the session on
    // this machine.
    EXPECT_EQ(lockstep->GetPresentMask(), 0x1);
    // The one left was told that this machine leaves.
    const auto told = lockstep->Messages(1);
    ASSERT_FALSE(told.empty());
    // The kind of a session message is the byte at offset 4.
    EXPECT_EQ(told[0][4], kSessionMessageQuit);
    ASSERT_TRUE(Run(0, BuildEmptyPacket(kCommandStopDemo)));
    EXPECT_EQ(flow.quits, std::vector<std::uint8_t>{1});
}

TEST_F(CommandExecutor, CheatGoesToTheInterfaceWithItsSelection) {
    // The handles, the text with its leading blank and the kingdom must reach the interface
    // exactly as sent. Sender 1 may name kingdom 2, since that is its own.
    ASSERT_TRUE(Run(1, BuildCheatPacket({4, 5}, 7, 2, " 1")));
    ASSERT_EQ(ui.cheats.size(), 1u);
    EXPECT_EQ(ui.cheats[0].id, 7);
    EXPECT_EQ(ui.cheats[0].text, " 1");
    EXPECT_EQ(ui.cheats[0].kingdom, 2);
    EXPECT_EQ(ui.cheats[0].handles, (std::vector<std::uint16_t>{4, 5}));
}

TEST_F(CommandExecutor, ScreenDumpTogglesTheFrameDumpOnlyWhileADemoPlays) {
    // Without a demo the packet is still accepted, it just does nothing. Once one plays, the other
    // player's packet toggles the dump as well.
    ASSERT_TRUE(Run(0, BuildEmptyPacket(kCommandScreenDump)));
    EXPECT_EQ(ui.frameDumpToggles, 0);
    flow.playing = true;
    ASSERT_TRUE(Run(1, BuildEmptyPacket(kCommandScreenDump)));
    EXPECT_EQ(ui.frameDumpToggles, 1);
}

// One transfer with the stocks expected after it. The sender is the player whose packet it is, and
// from and to are the players named inside it; the three can differ, which is what several cases
// are about.
struct TMoneyCase {
    const char* name;
    WORD sender;
    std::uint16_t from, to;
    std::uint32_t amount;
    std::uint16_t resource;
    std::uint32_t giverStock; // kingdom 1's gold before
    bool applied;
    std::uint32_t giverAfter, receiverAfter; // kingdom 1's and 2's stock of the resource
};

// Every case runs on a freshly set up world, so a transfer in one does not alter the stocks
// another starts with.
class CommandSendMoney : public CommandExecutor, public ::testing::WithParamInterface<TMoneyCase> {};

TEST_P(CommandSendMoney, MovesAtMostWhatTheGiverHas) {
    const TMoneyCase& c = GetParam();
    // Resource 4 is outside the treasury and cannot be used as an index, so that case checks
    // resource 0 instead. The giver's stock is set first, and the receiver keeps the stock it
    // starts with.
    GetKingdomTreasury(1)->Set(c.resource < 4 ? c.resource : 0, c.giverStock);
    const bool applied = Run(c.sender, BuildSendMoneyPacket(c.from, c.to, c.amount, c.resource));
    EXPECT_EQ(applied, c.applied);
    const int r = c.resource < 4 ? c.resource : 0;
    EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(r), c.giverAfter);
    EXPECT_EQ(GetKingdomTreasury(2)->GetAmount(r), c.receiverAfter);
}

// The stock each kingdom starts with, under a short name to keep the table narrow.
constexpr std::uint32_t S = kTestKingdomStock;
// The amount moved is cut to what the giver has: 500 asked of a stock of 300 leaves 0 and adds 300
// to the receiver. A transfer to nobody still takes the money from the giver. The case names
// become parts of test names, so they may hold letters and digits but no blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandSendMoney,
    ::testing::Values(
        TMoneyCase{"Tribute", 0, 0, 1, 500, kResourceGold, S, true, S - 500, S + 500},
        TMoneyCase{"CappedByTheGiver", 0, 0, 1, 500, kResourceWood, 300, true, 0, S + 300},
        TMoneyCase{"ResourceFour", 0, 0, 1, 500, 4, S, false, S, S},
        TMoneyCase{"FromAnotherPlayer", 1, 0, 1, 500, kResourceGold, S, false, S, S},
        // Money from nobody would be made out of nothing: refused even for
        // the sender itself.
        TMoneyCase{"FromNobodyToTheSender", 1, kNoPlayer, 1, 70, kResourceStone, S, false, S, S},
        TMoneyCase{"FromNobodyToAnother", 0, kNoPlayer, 1, 70, kResourceStone, S, false, S, S},
        TMoneyCase{"ToNobody", 0, 0, kNoPlayer, 40, kResourceFood, S, true, S - 40, S},
        TMoneyCase{"NobodyToNobody", 0, kNoPlayer, kNoPlayer, 40, kResourceFood, S, false, S, S},
        TMoneyCase{"NoAmount", 0, 0, 1, 0, kResourceGold, S, false, S, S},
        TMoneyCase{"GiverHasNothing", 0, 0, 1, 10, kResourceGold, 0, false, 0, S},
        TMoneyCase{"PlayerOutOfRange", 0, 0, 8, 10, kResourceGold, S, false, S, S},
        TMoneyCase{"PlayerNotInUse", 0, 0, 4, 10, kResourceGold, S, false, S, S}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandExecutor, SendMoneyNeverWrapsTheReceiversStock) {
    // Leaves room for just 5 more in the receiver's 32-bit stock.
    GetKingdomTreasury(2)->Set(kResourceGold, std::numeric_limits<std::uint32_t>::max() - 5);
    ASSERT_TRUE(Run(0, BuildSendMoneyPacket(0, 1, 100, kResourceGold)));
    EXPECT_EQ(GetKingdomTreasury(2)->GetAmount(kResourceGold), std::numeric_limits<std::uint32_t>::max());
    // The giver loses the 5 that fitted and not the 100 it sent, so no money disappears at the
    // limit.
    EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(kResourceGold), S - 5);
}

TEST_F(CommandExecutor, SendMoneyToTheLocalPlayerTellsIt) {
    // Player 1 pays player 0, which is the local one, so the message appears on this machine.
    ASSERT_TRUE(Run(1, BuildSendMoneyPacket(1, 0, 10, kResourceGold)));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"msg:resadded:"});
}

TEST_F(CommandExecutor, ResignMarksThePlayer) {
    const int defeatChecks = session.defeatChecks;
    // This packet names a kingdom, not a player: sender 1 resigns kingdom 2. The message names the
    // kingdom, and a check for defeat follows.
    ASSERT_TRUE(Run(1, BuildResignPacket(2)));
    EXPECT_EQ(GetPlayerSetup(2)->resigned, 1u);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"viewmsg:player_resigned:Kingdom 2"});
    EXPECT_GT(session.defeatChecks, defeatChecks);
}

TEST_F(CommandExecutor, ReverseOrderGoesToTheBuilding) {
    CWVisualObject* barrack = Create(kBarrack, 20, 20, 1);
    ASSERT_NE(barrack, nullptr);
    // The building belongs to the sender and the order exists, which are the two conditions the
    // refused cases break. The order goes on to the building interface with both ids unchanged.
    ASSERT_TRUE(Run(0, BuildReverseOrderPacket(barrack->GetHandle(), stop->id)));
    ASSERT_EQ(buildings.reversedOrders.size(), 1u);
    EXPECT_EQ(buildings.reversedOrders[0].building, barrack->GetHandle());
    EXPECT_EQ(buildings.reversedOrders[0].orderId, stop->id);
}

TEST_F(CommandExecutor, EmergeObjectPutsItOutAndSelectsIt) {
    // Land to stand on.
    for (std::int16_t y = 0; y < kTestMapSize; ++y)
        for (std::int16_t x = 0; x < kTestMapSize; ++x)
            GetMapCell(x, y)->word |= 1u << 17;
    // Created after the land has been laid. The list of contained objects must exist before
    // anything can be taken inside.
    CWVisualObject* castle = Create(kCastle, 20, 20, 1);
    ASSERT_NE(castle, nullptr);
    ASSERT_NE(castle->containedObjects, nullptr);
    CTestUnit* unit = Unit(kFootman, 10, 10, 1);
    // Taking the unit in sets its holder to the castle. That link is what the command must undo,
    // leaving the holder at 0.
    ASSERT_EQ(castle->TakeInside(unit), 1u);
    ASSERT_EQ(unit->holderHandle, castle->GetHandle());
    ASSERT_TRUE(Run(0, BuildEmergeObjectPacket(castle->GetHandle(), unit->GetHandle(), 1)));
    EXPECT_EQ(unit->holderHandle, 0);
    EXPECT_EQ(view.selected, std::vector<CWVisualObject*>{unit});
}

TEST_F(CommandExecutor, AiCommandSetsTheSendersLevel) {
    // The word is handed on as text together with the sender's kingdom. A word for another kingdom
    // is refused, as the AiCommandForAnotherKingdom case shows.
    ASSERT_TRUE(Run(1, BuildAiCommandPacket(2, "war")));
    ASSERT_EQ(ai.aiLevels.size(), 1u);
    EXPECT_EQ(ai.aiLevels[0].word, "war");
    EXPECT_EQ(ai.aiLevels[0].kingdom, 2);
}

TEST_F(CommandExecutor, WallSegmentsAreLaidAndBuiltBySelectedWorkers) {
    CTestUnit* worker = Unit(kPeon, 5, 5, 1);
    // Handles above this mark are the wall pieces the command made.
    const TObjectHandle before = GetHighestHandleInUse();
    ASSERT_TRUE(
        Run(0, BuildPlaceWallSegmentsPacket(
                   {worker->GetHandle()}, 1,
                   {{30, 30, 16, 1}, {31, 30, kWallShapeSkip, 1}, {-1, 30, 16, 0}, {32, 30, 16, 0}})));
    // Of the four records two give a piece: the second has the skip shape and the third lies off
    // the map at x = -1. The first, with 1 as its last field, becomes class 61, and the fourth,
    // with 0, becomes class 62.
    std::vector<std::uint16_t> kinds;
    for (std::uint32_t h = before + 1u; h <= GetHighestHandleInUse(); ++h)
        if (CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h)))
            kinds.push_back(o->GetClassId());
    EXPECT_EQ(kinds, (std::vector<std::uint16_t>{61, 62}));
    ASSERT_NE(worker->program, nullptr);
    EXPECT_EQ(worker->program->Kind(), kProgBuild);
}

TEST_F(CommandExecutor, WallRecordsOffTheMapOrOutOfRangeAreSkipped) {
    CTestUnit* worker = Unit(kPeon, 5, 5, 1);
    const TObjectHandle before = GetHighestHandleInUse();
    // The first column past the map, since cells run from 0 to size - 1.
    const std::int16_t size = GetMapSize();
    ASSERT_TRUE(Run(0, BuildPlaceWallSegmentsPacket({worker->GetHandle()}, 1,
                                                    {{size, 30, 16, 0},
                                                     {30, static_cast<std::int16_t>(-5), 16, 0},
                                                     {33, 30, 32, 0},
                                                     {34, 30, 16, 2},
                                                     {35, 30, 24, 0}})));
    std::vector<std::uint16_t> kinds;
    for (std::uint32_t h = before + 1u; h <= GetHighestHandleInUse(); ++h)
        if (CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h)))
            kinds.push_back(o->GetClassId());
    // Four records fail for one reason each: x past the edge, y below zero, shape 32 and a last
    // field of 2. The fifth, with shape 24, is still laid, so a bad record does not stop those
    // after it.
    EXPECT_EQ(kinds, (std::vector<std::uint16_t>{62}));
}

TEST_F(CommandExecutor, SynchronizeIsKeptOnlyOnceTheCheckCountsDownToZero) {
    TSyncState& s = GetSyncState();
    // With the countdown still above zero the check value is dropped, and the sender's entry stays
    // 0.
    s.countdown = 2;
    ASSERT_TRUE(Run(1, BuildSynchronizePacket(0x00120034, 321)));
    EXPECT_EQ(s.values[1], 0u);
    // The tick duration is stored in the current slot whatever the countdown is, because the lag
    // levels need it on every tick.
    EXPECT_EQ(s.tickDurations[1][s.slotIndex], 321u);
    s.countdown = 0;
    // The same value again, this time with the countdown at zero, so it is kept for comparison.
    ASSERT_TRUE(Run(1, BuildSynchronizePacket(0x00120034, 322)));
    EXPECT_EQ(s.values[1], 0x00120034u);
}

TEST_F(CommandExecutor, TicksTakeThePlayersCommandsInOrderAndRecordThemForADemo) {
    flow.recording = true;
    flow.playing = true;
    CTestUnit* a = Unit(kFootman, 10, 10, 1);
    CTestUnit* b = Unit(kFootman, 11, 10, 2);
    // The packets are scheduled in another order than they are built, with player 1's first. Their
    // parameters 1, 2 and 3 tell them apart in the record.
    const Bytes second = BuildExecOrderPacket(b->GetHandle(), move->id, 0, {2});
    const Bytes first = BuildExecOrderPacket(a->GetHandle(), move->id, 0, {1});
    const Bytes third = BuildExecOrderPacket(a->GetHandle(), stop->id, 0, {3});
    lockstep->ScheduleCommand(second.data(), 10, 1);
    lockstep->ScheduleCommand(first.data(), 10, 0);
    lockstep->ScheduleCommand(third.data(), 10, 0);
    EXPECT_EQ(ExecuteCommand(10), 0);
    ASSERT_EQ(flow.recorded.size(), 3u);
    // Player 0's two packets come first, in the order they were scheduled, and player 1's comes
    // last although it was scheduled before them. Every machine must run them in the same order,
    // or the worlds would drift apart.
    EXPECT_EQ(flow.recorded[0].packet, first);
    EXPECT_EQ(flow.recorded[1].packet, third);
    EXPECT_EQ(flow.recorded[2].player, 1);
    // The recorded demo has one tick closed and the playing one has one tick queued for this
    // single call.
    EXPECT_EQ(flow.demoTicksEnded, 1);
    EXPECT_EQ(flow.demoTicksQueued, 1);
    EXPECT_EQ(ui.viewRefreshes, 1);
    EXPECT_EQ(a->ordersUsed.size(), 2u);
    EXPECT_EQ(b->ordersUsed.size(), 1u);
    // Every tick issues the local Synchronize; while a demo plays, the tick
    // lengths come from the demo, so no Adjust Tick of this machine's own.
    EXPECT_EQ(Scheduled(kCommandSynchronize).size(), 1u);
    EXPECT_EQ(Scheduled(kCommandAdjustTick).size(), 0u);
    // With no demo playing, the next tick issues this machine's own Adjust Tick, the first in the
    // list.
    flow.playing = false;
    EXPECT_EQ(ExecuteCommand(11), 0);
    EXPECT_EQ(Scheduled(kCommandAdjustTick).size(), 1u);
}

// ---- Hostile packets ----

struct THostileCase {
    // A packet that must be refused. It is built by a function and not stored as bytes, because
    // the handles and the order ids it needs exist only once the fixture has been set up.
    const char* name;
    WORD sender;
    std::function<Bytes(CommandExecutor&)> packet;
};

// Gives both kingdoms a peon and a castle, so that a refusal comes from the packet and not from a
// missing object. The public members open up what the functions in the table need from the
// protected base.
class HostileCommandPacket : public CommandExecutor, public ::testing::WithParamInterface<THostileCase> {
public:
    Bytes Record(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        return CreateRecord(kind, x, y, kingdom);
    }
    TObjectHandle ownUnit = 0, foreignUnit = 0, ownCastle = 0, foreignCastle = 0, inside = 0, ownBarrack = 0;
    tagOrderDef* Move() { return move; }

protected:
    // The base must run first, since it sets up the world the objects are created in.
    void SetUp() override {
        CommandExecutor::SetUp();
        ownUnit = Create(kPeon, 5, 5, 1)->GetHandle();
        foreignUnit = Create(kPeon, 6, 5, 2)->GetHandle();
        ownCastle = Create(kCastle, 20, 20, 1)->GetHandle();
        foreignCastle = Create(kCastle, 30, 20, 2)->GetHandle();
        ownBarrack = Create(kBarrack, 40, 40, 1)->GetHandle();
        CWVisualObject* unit = Create(kFootman, 8, 8, 2);
        // A foreign footman goes into the foreign castle. It serves two cases: a container that is
        // not the sender's, and a unit that is not inside the sender's own castle.
        ASSERT_EQ(GetObjectByHandle(foreignCastle)->TakeInside(unit), 1u);
        inside = unit->GetHandle();
    }
};

// Takes the packet by value, so the caller's bytes stay as they were and just the returned copy
// has the 16-bit field at this offset replaced, low byte first.
Bytes WithField16(Bytes p, std::size_t at, std::uint16_t v) {
    StoreLE16(p.data() + at, v);
    return p;
}

// The creation record's fields after the packet's head (4), header (1), class
// (2) and length (2).
constexpr std::size_t kRecordAt = 9;

// Each entry has a name, a sender and a packet builder. Most builders start from a well-formed
// packet and break one thing, so that the refusal can be traced to one rule; keep new entries the
// same way.
const THostileCase kHostile[] = {
    {"CreateForAnotherKingdom", 0,
     [](CommandExecutor& t) {
         auto& h = static_cast<HostileCommandPacket&>(t);
         // The record is complete and the class exists; it just belongs to kingdom 2 while sender
         // 0 plays kingdom 1.
         const Bytes r = h.Record(kFootman, 10, 10, 2);
         return BuildCreateObjectPacket({}, kFootman, r.data(), r.size());
     }},
    {"CreateNeutralUnit", 0,
     [](CommandExecutor& t) {
         // Kingdom 0 is nobody's, so no player may create for it.
         const Bytes r = static_cast<HostileCommandPacket&>(t).Record(kFootman, 10, 10, 0);
         return BuildCreateObjectPacket({}, kFootman, r.data(), r.size());
     }},
    {"CreateRecordShorterThanItsBase", 0,
     [](CommandExecutor&) {
         // The size field says 40 and 40 bytes follow, so the two agree and the length itself has
         // to be what is refused.
         Bytes r(40, 0);
         StoreLE16(r.data(), 40);
         r[12] = 1;
         return BuildCreateObjectPacket({}, kFootman, r.data(), r.size());
     }},
    {"CreateRecordSizeFieldDisagrees", 0,
     [](CommandExecutor& t) {
         // The bytes are a full record, but its size field claims 200.
         Bytes r = static_cast<HostileCommandPacket&>(t).Record(kFootman, 10, 10, 1);
         StoreLE16(r.data(), 200);
         return BuildCreateObjectPacket({}, kFootman, r.data(), r.size());
     }},
    {"CreateWallWithABaseRecordOnly", 0,
     [](CommandExecutor& t) {
         // Class 61 is a wall piece, which needs more than the base record this helper makes.
         const Bytes r = static_cast<HostileCommandPacket&>(t).Record(61, 10, 10, 1);
         return BuildCreateObjectPacket({}, 61, r.data(), r.size());
     }},
    {"CreateClassZero", 0,
     [](CommandExecutor& t) {
         const Bytes r = static_cast<HostileCommandPacket&>(t).Record(0, 10, 10, 1);
         return BuildCreateObjectPacket({}, 0, r.data(), r.size());
     }},
    {"CreateClassWithoutObjects", 0,
     [](CommandExecutor& t) {
         const Bytes r = static_cast<HostileCommandPacket&>(t).Record(86, 10, 10, 1);
         return BuildCreateObjectPacket({}, 86, r.data(), r.size());
     }},
    {"CreateClassBeyondTheTable", 0,
     [](CommandExecutor& t) {
         // The record names a footman and the packet's own class field says 500, which is past the
         // class table.
         const Bytes r = static_cast<HostileCommandPacket&>(t).Record(kFootman, 10, 10, 1);
         return BuildCreateObjectPacket({}, 500, r.data(), r.size());
     }},
    {"CreateOutsideTheMap", 0,
     [](CommandExecutor& t) {
         // The map's size is the first x past its last column.
         const Bytes r = static_cast<HostileCommandPacket&>(t).Record(kFootman, kTestMapSize, 10, 1);
         return BuildCreateObjectPacket({}, kFootman, r.data(), r.size());
     }},
    {"CreateWithALocalHandle", 0,
     [](CommandExecutor& t) {
         const Bytes r = static_cast<HostileCommandPacket&>(t).Record(kFootman, 10, 10, 1);
         // The handle field is 14 bytes into the record, at offset 23 of the packet. 64600 lies
         // among the handles a machine keeps for its own local objects, which a shared command
         // must not claim.
         return WithField16(BuildCreateObjectPacket({}, kFootman, r.data(), r.size()), kRecordAt + 14, 64600);
     }},
    {"CreateWithoutAHandle", 0,
     [](CommandExecutor& t) {
         const Bytes r = static_cast<HostileCommandPacket&>(t).Record(kFootman, 10, 10, 1);
         Bytes p = BuildCreateObjectPacket({}, kFootman, r.data(), r.size());
         p[kRecordAt + 4] = 0x4;
         return p;
     }},
    {"OrderUnknown", 0,
     [](CommandExecutor& t) {
         // The unit is the sender's own, so the unknown order id is the sole ground for refusal.
         return BuildExecOrderPacket(static_cast<HostileCommandPacket&>(t).ownUnit, 1999, 0, {1});
     }},
    {"OrderZero", 0,
     [](CommandExecutor& t) {
         return BuildExecOrderMultiPacket({static_cast<HostileCommandPacket&>(t).ownUnit}, 0, 0, {});
     }},
    {"GameSpeedTooHigh", 0, [](CommandExecutor&) { return BuildGameSpeedPacket(1000); }},
    {"SetAllyForAnotherKingdom", 0, [](CommandExecutor&) { return BuildSetAllyPacket(2, 1, kDiploAlly); }},
    {"SetAllyWithNeutrals", 0, [](CommandExecutor&) { return BuildSetAllyPacket(1, 0, kDiploAlly); }},
    {"SetAllyBeyondTheKingdoms", 0, [](CommandExecutor&) { return BuildSetAllyPacket(1, 12, kDiploAlly); }},
    {"SetAllyWithAKingdomNotInUse", 0, [](CommandExecutor&) { return BuildSetAllyPacket(1, 5, kDiploAlly); }},
    {"CheatForAnotherKingdom", 0, [](CommandExecutor&) { return BuildCheatPacket({}, 4, 2, ""); }},
    {"ResignAnotherKingdom", 1, [](CommandExecutor&) { return BuildResignPacket(1); }},
    {"ReverseOrderOfAForeignBuilding", 0,
     [](CommandExecutor& t) {
         // The order id is a valid one, so what remains to refuse is the owner of the building.
         auto& h = static_cast<HostileCommandPacket&>(t);
         return BuildReverseOrderPacket(h.foreignCastle, h.Move()->id);
     }},
    {"EmergeFromAForeignContainer", 0,
     [](CommandExecutor& t) {
         // The unit really is inside this castle; only the castle's owner is wrong.
         auto& h = static_cast<HostileCommandPacket&>(t);
         return BuildEmergeObjectPacket(h.foreignCastle, h.inside, 0);
     }},
    {"EmergeWhatIsNotInside", 0,
     [](CommandExecutor& t) {
         // Here the container is the sender's own, but the unit is held by the other castle.
         auto& h = static_cast<HostileCommandPacket&>(t);
         return BuildEmergeObjectPacket(h.ownCastle, h.inside, 0);
     }},
    {"AiCommandForAnotherKingdom", 0, [](CommandExecutor&) { return BuildAiCommandPacket(2, "full"); }},
    {"WallsForAnotherKingdom", 0,
     [](CommandExecutor& t) {
         // The selected worker is the sender's, while the walls are to be laid for kingdom 2.
         return BuildPlaceWallSegmentsPacket({static_cast<HostileCommandPacket&>(t).ownUnit}, 2,
                                             {{30, 30, 16, 1}});
     }},
    {"SendMoneyOfAnotherPlayer", 0, [](CommandExecutor&) { return BuildSendMoneyPacket(1, 0, 100, 0); }},
    {"CutPacket", 0,
     [](CommandExecutor&) {
         // The size field says 10 and only 5 bytes are there. Reading on by the field would run
         // past the end of the buffer.
         return Bytes{10, 0, 58, 0, 1};
     }},
    {"SizeFieldBeyondThePacket", 0,
     [](CommandExecutor&) { return WithField16(BuildSetAllyPacket(1, 2, kDiploAlly), 0, 400); }},
    {"UnterminatedAiWord", 0,
     [](CommandExecutor&) {
         // Everything from offset 6 to the end is overwritten, the closing zero included, so a
         // reader looking for the end of the word finds none inside the packet.
         Bytes p = BuildAiCommandPacket(1, "eco");
         std::fill(p.begin() + 6, p.end(), 'e');
         return p;
     }},
    {"UnusedCode", 0,
     [](CommandExecutor&) {
         // Four bytes with a size field of 4, a correct head by itself, so the code is what gets
         // refused.
         return Bytes{4, 0, 64, 0};
     }},
    {"PlayerEight", 8, [](CommandExecutor&) { return BuildGameSpeedPacket(10); }},
};

TEST_P(HostileCommandPacket, IsRefusedAndChangesNothing) {
    const THostileCase& c = GetParam();
    // Built before the state is taken, so that nothing done while building can count as a change
    // made by the packet.
    const Bytes packet = c.packet(*this);
    const std::string before = WorldState();
    EXPECT_FALSE(Run(c.sender, packet));
    EXPECT_EQ(WorldState(), before);
}

INSTANTIATE_TEST_SUITE_P(Packets, HostileCommandPacket, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileCommandPacket, ObjectsOfOtherPlayersAreLeftOutOfACommand) {
    const std::string before = WorldState();
    // Unlike the cases above, these packets are accepted. The handles the sender may not use are
    // left out, and the command then has nobody to act on.
    EXPECT_TRUE(Run(0, BuildExecOrderMultiPacket({foreignUnit, 64600, 0}, move->id, 0, {1})));
    // The single order behaves in the same way: it succeeds without reaching the unit of the other
    // kingdom.
    EXPECT_TRUE(Run(1, BuildExecOrderPacket(ownUnit, move->id, 0, {1})));
    EXPECT_TRUE(Run(0, BuildDefaultActionPacket({foreignUnit, foreignCastle}, 5, 5, 0, kProgMove)));
    EXPECT_EQ(ui.defaultActions.size(), 1u);
    EXPECT_TRUE(ui.defaultActions[0].handles.empty());
    // The default action reached the interface with an empty list, which adds one to the count in
    // the state text. It is cleared so that the comparison shows just the world.
    ui.defaultActions.clear();
    EXPECT_EQ(WorldState(), before);
}

// ---- Tick length and lag levels ----

class CommandTickLength : public CommandExecutor {
protected:
    // Runs a tick in which players send these Adjust Tick durations; answers
    // the tick length the session takes next.
    DWORD Tick(DWORD tick, std::vector<std::pair<WORD, std::uint32_t>> adjusts) {
        // Packets are scheduled for the very tick that is then executed, so they take effect in
        // this call. With an empty list the tick runs on what is already scheduled.
        for (const auto& [player, ms] : adjusts) {
            const Bytes p = BuildAdjustTickPacket(ms);
            lockstep->ScheduleCommand(p.data(), tick, player);
        }
        ExecuteCommand(tick);
        return lockstep->GetPendingTickLength();
    }
};

TEST_F(CommandTickLength, IsClampedTo500WithoutATcpAddress) {
    // 2000 ms asked for, 500 taken, and the log line shows the length after the cap.
    EXPECT_EQ(Tick(10, {{1, 2000}}), 500u);
    EXPECT_NE(debugLog.GetText().find("Ave tick dur: 500\r\n"), std::string::npos);
}

TEST_F(CommandTickLength, IsClampedTo1000OverTcp) {
    // Started again with the second flag set, which raises the cap from 500 to 1000 ms.
    InitCommandExecutor(lockstep.get(), TCommandSetup{true, true});
    EXPECT_EQ(Tick(10, {{1, 2000}}), 1000u);
}

TEST_F(CommandTickLength, TheLargestAdjustmentOfTheTickCounts) {
    // The two requests are not averaged: 420 wins over 300, and the player who sent it is
    // remembered.
    EXPECT_EQ(Tick(10, {{0, 300}, {1, 420}}), 420u);
    EXPECT_EQ(GetTickLengthState().largestAdjustPlayer, 1);
}

TEST_F(CommandTickLength, ARiseBelowTenPercentIsIgnoredAndAFallApplied) {
    // The session runs at 100 ms.
    EXPECT_EQ(Tick(10, {{1, 109}}), 100u);
    // From 100 to 110 is a rise of exactly ten percent and counts, while the 109 before it did
    // not. That attempt left the length at 100, so this one is still measured from there.
    EXPECT_EQ(Tick(11, {{1, 110}}), 110u);
    // A shorter length is taken at once, with no threshold.
    EXPECT_EQ(Tick(12, {{1, 60}}), 60u);
}

TEST_F(CommandTickLength, EveryFourthSampleCutsASteadyLengthByAQuarter) {
    // The first three samples are just collected and the length stays at 400 until the fourth. The
    // limit in that step is 90 % of 400, that is 360.
    EXPECT_EQ(Tick(10, {{1, 400}}), 400u);
    EXPECT_EQ(Tick(11, {{1, 400}}), 400u);
    EXPECT_EQ(Tick(12, {{1, 400}}), 400u);
    // Mean 400 > 90 % of 400: 75 %.
    EXPECT_EQ(Tick(13, {{1, 400}}), 300u);
    // The sample index is back at the start, so the next four ticks form a new set.
    EXPECT_EQ(GetTickLengthState().index, 0u);
    // A fourth sample far above the mean stays.
    Tick(14, {{1, 120}});
    // Samples of 120, 120, 120 and 480 have a mean of 210. That is below 90 % of 480, which is
    // 432, so the length is not cut.
    Tick(15, {{1, 120}});
    Tick(16, {{1, 120}});
    EXPECT_EQ(Tick(17, {{1, 480}}), 480u);
}

TEST_F(CommandTickLength, TheLocalAdjustmentPausesForThreeTicksAfterOneWasApplied) {
    // Tells whether this tick scheduled a new Adjust Tick of this machine, by counting them before
    // and after. Only tick 10 is given an adjustment from the other player; the later ticks get
    // none.
    auto issuedAt = [&](DWORD tick) {
        const std::size_t before = Scheduled(kCommandAdjustTick).size();
        Tick(tick, tick == 10 ? std::vector<std::pair<WORD, std::uint32_t>>{{1, 200}}
                              : std::vector<std::pair<WORD, std::uint32_t>>{});
        return Scheduled(kCommandAdjustTick).size() > before;
    };
    // Tick 10 itself still issues one. The two ticks after it are silent, and from tick 13 it goes
    // out each time again.
    EXPECT_TRUE(issuedAt(10));
    EXPECT_FALSE(issuedAt(11));
    EXPECT_FALSE(issuedAt(12));
    EXPECT_TRUE(issuedAt(13));
    EXPECT_TRUE(issuedAt(14));
}

TEST_F(CommandTickLength, LagLevelsFollowTheTickDurations) {
    // With the second flag off the cap is 500 ms, so the 600 sent below ends as a tick length of
    // 500.
    InitCommandExecutor(lockstep.get(), TCommandSetup{true, false});
    TSyncState& s = GetSyncState();
    // Fills all slots of players 0 and 2, so their level does not depend on how a partly filled
    // row is treated.
    for (int slot = 0; slot < kTickDurationSlots; ++slot) {
        s.tickDurations[0][slot] = 550;
        s.tickDurations[2][slot] = 900;
    }
    s.tickDurations[1][0] = 600; // the slot of this tick
    Tick(10, {{1, 600}});
    EXPECT_EQ(s.lagLevels[0], 1);
    // Player 1 has 600 in a single slot and also sent this tick's adjustment. The plain bounds
    // would give level 1 for 600, so its level 3 does not come from them alone.
    EXPECT_EQ(s.lagLevels[1], 3);
    EXPECT_EQ(s.lagLevels[2], 2);
    // Player 3 has no durations and stays at level 0.
    EXPECT_EQ(s.lagLevels[3], 0);
    EXPECT_EQ(s.tickLagLevel, 1); // 500 ms
    // The tick moves on from slot 0 to slot 1, which is why the duration above had to go into slot
    // 0.
    EXPECT_EQ(s.slotIndex, 1);
    EXPECT_EQ(ui.lagInvalidations, 1);
}

// The lower bounds belong to the higher level: 500 is already level 1 and 750 already level 2.
// Each pair of checks sits directly on either side of a bound.
TEST(CommandLagLevel, Bounds) {
    EXPECT_EQ(GetLagLevel(0), 0);
    EXPECT_EQ(GetLagLevel(499), 0);
    EXPECT_EQ(GetLagLevel(500), 1);
    EXPECT_EQ(GetLagLevel(749), 1);
    EXPECT_EQ(GetLagLevel(750), 2);
}

} // namespace

/*
 * Checks gold and stone deposits: what a miner receives, what running out does to the deposit and
 * its cells, and what survives a save. The fixture fixes kingdom 1's carry amounts and ore
 * percentage, so yields can be worked out by hand. Tests place deposits with the Deposit helper,
 * call Mine with a soldier as the miner, then read the remaining amount, flags and map cells. The
 * save test edits the stored bytes between saving and loading to provoke a refusal.
 */
#include "game/buildings/Deposits.h"

#include "game/objects/object/ObjectQueries.h"
#include "tests/game/buildings/MapFeatureWorld.h"

#include <string>

namespace {

class CDepositTest : public CMapFeatureTest {
protected:
    // Gold and stone get different carry amounts, so the yield alone tells which one was used. At
    // 100 percent the amount given equals the amount taken.
    void SetUp() override {
        CMapFeatureTest::SetUp();
        GetKingdom(1)->peonResAmount[kDepositGold] = 10;
        GetKingdom(1)->peonResAmount[kDepositStone] = 8;
        GetKingdom(1)->oreFloatation = 100;
    }
    // The query takes its buffer as an integer, hence the cast. The text is returned as a
    // std::string because the record lives on this function's stack.
    std::string AmountText(CWRes& deposit) {
        std::uint8_t record[kObjectInfoSize];
        deposit.Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
        return CObjectInfoReader(record).GetValueText(0);
    }
};

} // namespace

// The table fits this rule: take carry * percentage / 100, capped by what is left, and give taken
// * 100 / percentage. With 5 left at 50 percent, 10 * 50 / 100 = 5 is taken and 5 * 100 / 50 = 10
// given; at 100 percent the same 5 gives 5.
TEST_F(CDepositTest, TheMiningFormulaTakesByThePercentageAndGivesTheCarryAmount) {
    struct TCase {
        const char* what;
        std::uint32_t left;
        std::uint16_t percent;
        std::uint32_t given;
        std::uint32_t leftAfter;
    } cases[] = {
        {"5 left, percentage 100: 5, exhausted", 5, 100, 5, 0},
        {"5 left, percentage 50: 10 given, 5 taken", 5, 50, 10, 0},
        {"100 left, percentage 50: 10 given, 5 taken", 100, 50, 10, 95},
        {"100 left, percentage 100", 100, 100, 10, 90},
        {"percentage 0: nothing, no division", 100, 0, 0, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        GetKingdom(1)->oreFloatation = c.percent;
        CWRes* deposit = Deposit(20, 20, kDepositGold, c.left);
        CWUnit* miner = Soldier(10, 10);
        ASSERT_TRUE(deposit && miner);
        // Emptied per case, so the single score entry expected below must come from this Mine
        // call.
        session.scores.clear();
        EXPECT_EQ(deposit->Mine(miner), c.given);
        EXPECT_EQ(deposit->remaining, c.leftAfter);
        EXPECT_EQ(deposit->IsExhausted(), c.leftAfter == 0);
        // The score counts what was given, not what the deposit lost: at 50 percent it is 10 for 5
        // taken.
        if (c.given != 0) {
            ASSERT_EQ(session.scores.size(), 1u);
            EXPECT_EQ(session.scores[0].reason, 4u);
            EXPECT_EQ(session.scores[0].amount, static_cast<std::int32_t>(c.given));
        }
        // The next case puts its deposit and miner on the same cells, so these must go first.
        DeleteAllObjects();
    }
}

TEST_F(CDepositTest, AnExhaustedDepositLeavesTheMapPutsItsMinersOutAndGivesNoMore) {
    // Exactly one load of 10 is left, so the first Mine call exhausts the deposit.
    CWRes* deposit = Deposit(20, 20, kDepositGold, 10);
    CWUnit* miner = Soldier(10, 10);
    CWUnit* inside = Soldier(12, 10);
    ASSERT_TRUE(deposit && miner && inside);
    // While it holds ore, the deposit blocks the cell diagonally below its position; the same
    // question is asked again after exhaustion.
    EXPECT_FALSE(deposit->CanStandAt(TShortPoint{21, 21}));
    // A second unit sits inside, to show that exhaustion releases it although another unit did the
    // mining.
    deposit->TakeInside(inside);
    EXPECT_EQ(deposit->Query(kQueryMinimapDot, 0), 3u);
    EXPECT_EQ(deposit->Mine(miner), 10u);
    EXPECT_TRUE(deposit->IsExhausted());
    EXPECT_FALSE(inside->GetFlags() & kObjInside);
    EXPECT_TRUE(deposit->GetFlags() & kObjDying);
    // Both bits of the mask have to be clear; one left set is enough to fail.
    EXPECT_FALSE(deposit->GetFlags() & 0x808u);
    EXPECT_EQ(deposit->drawState->GetFrameColumn(), m_gold->cols - 1);
    EXPECT_EQ(deposit->Query(kQueryMinimapDot, 0), 0u);
    EXPECT_TRUE(deposit->CanStandAt(TShortPoint{21, 21}));
    // The dying object still exists here, so mining it again has to be harmless and yield 0.
    EXPECT_EQ(deposit->Mine(miner), 0u);
    // Its cells are not given back a second time when it goes: a building
    // that took them keeps them.
    GetMapCell(21, 21)->word |= kCellTaken;
    DestroyObject(deposit, 0);
    EXPECT_TRUE(GetMapCell(21, 21)->word & kCellTaken);
}

TEST_F(CDepositTest, AnUnlimitedDepositShowsInfiniteAndNeverChanges) {
    // The amount of 3 passed here has no effect: with the unlimited argument set, remaining holds
    // kDepositUnlimited instead.
    CWRes* deposit = Deposit(20, 20, kDepositStone, 3, true, kKindResStone);
    CWUnit* miner = Soldier(10, 10);
    ASSERT_TRUE(deposit && miner);
    EXPECT_EQ(deposit->remaining, kDepositUnlimited);
    EXPECT_EQ(AmountText(*deposit), "Infinite");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(deposit->Mine(miner), 8u);
    EXPECT_EQ(deposit->remaining, kDepositUnlimited);
    CWRes* limited = Deposit(30, 30, kDepositGold, 700);
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(AmountText(*limited), "700");
}

// The record's named resource wins if it is 0 or 1; with another value the object kind decides. So
// 3 on a stone kind becomes stone, and 2 on a gold kind becomes gold.
TEST_F(CDepositTest, TheResourceFollowsTheGamesNumbering) {
    struct TCase {
        std::uint8_t named;
        std::uint16_t kind;
        std::uint8_t resource;
    } cases[] = {{0, kKindResGold, kDepositGold},
                 {1, kKindResStone, kDepositStone},
                 {3, kKindResStone, kDepositStone}, // not a deposit's resource: the kind's
                 {2, kKindResGold, kDepositGold}};
    CWUnit* miner = Soldier(10, 10);
    ASSERT_NE(miner, nullptr);
    for (const TCase& c : cases) {
        CWRes* deposit = Deposit(20, 20, c.named, 100, false, c.kind);
        ASSERT_NE(deposit, nullptr);
        // The cast to int makes a failure print a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(deposit->resource, c.resource) << int(c.named);
        // Stone is mined with the kingdom's stone carry amount.
        EXPECT_EQ(deposit->Mine(miner), c.resource == kDepositStone ? 8u : 10u);
        DestroyObject(deposit, 0);
    }
    // A record too short to hold the deposit's fields is refused.
    tagObjCreateData base = MakeRecord(kKindResGold, 20, 20, 0);
    EXPECT_EQ(CreateObject(kKindResGold, &base, kCreateScenarioObject), nullptr);
}

TEST_F(CDepositTest, DepositsJoinAndLeaveTheDepositsList) {
    CWRes* deposit = Deposit(20, 20, kDepositGold, 100);
    ASSERT_NE(deposit, nullptr);
    // Taken before the destruction, since the pointer may not be used afterwards.
    const TObjectHandle handle = deposit->GetHandle();
    EXPECT_TRUE(GetDepositList()->ContainsHandle(handle, 0));
    DestroyObject(deposit, 0);
    EXPECT_FALSE(GetDepositList()->ContainsHandle(handle, 0));
}

// A deposit has no hit points: before, the first blow that reached one
// killed it, and a fire rain on a camp's miners wiped out its gold mine and
// its quarry with all that was left in them. Every kind of damage, from
// anyone or no one, passes it by.
TEST_F(CDepositTest, NoDamageHurtsADeposit) {
    CWRes* deposit = Deposit(20, 20, kDepositGold, 5000);
    CWUnit* miner = Soldier(10, 10);
    ASSERT_TRUE(deposit && miner);
    const TObjectHandle handle = deposit->GetHandle();
    // The 48 blows below all strike this one deposit, so comparing with the first health value
    // also catches damage that adds up.
    const std::uint16_t health = deposit->health;
    for (std::uint16_t kind = 0; kind < 8; ++kind)
        for (std::uint16_t amount : {1, 40, 65535})
            for (TObjectHandle attacker : {TObjectHandle(0), miner->GetHandle()}) {
                SCOPED_TRACE("damage kind " + std::to_string(kind) + ", amount " + std::to_string(amount));
                EXPECT_EQ(deposit->TakeDamage(kind, amount, attacker), 0u);
                EXPECT_FALSE(deposit->GetFlags() & kObjDying);
                EXPECT_EQ(deposit->health, health);
            }
    EXPECT_EQ(GetObjectByHandle(handle), deposit);
    EXPECT_TRUE(GetDepositList()->ContainsHandle(handle, 0));
    EXPECT_EQ(deposit->remaining, 5000u);
    EXPECT_EQ(deposit->Mine(miner), 10u);
}

TEST_F(CDepositTest, TheDepositRecordRoundTripsAndSpoiltRecordsAreRefused) {
    CWRes* deposit = Deposit(20, 20, kDepositStone, 1234, false, kKindResStone);
    ASSERT_NE(deposit, nullptr);
    // A distinctive value, so that losing or moving this byte in the record shows.
    deposit->resByte = 9;
    const std::vector<std::uint8_t> before = ChunkOf(deposit);
    const std::size_t n = before.size();
    // The deposit's own fields are the last 7 bytes: resource (1), remaining amount (4, little
    // endian), variant (1) and resByte (1).
    EXPECT_EQ(before[n - 7], kDepositStone);
    EXPECT_EQ(LoadLE32(&before[n - 6]), 1234u);
    EXPECT_EQ(before[n - 2], deposit->variant);
    EXPECT_EQ(before[n - 1], 9);
    auto* loaded = dynamic_cast<CWRes*>(RoundTrip(deposit));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ChunkOf(loaded), before);
    // Offsets count back from the end of the chunk, as in the checks above: 7 is the resource
    // byte, 2 the variant byte.
    struct TCase {
        const char* what;
        std::size_t fromEnd;
        std::uint8_t value;
    } spoilt[] = {{"a resource that is neither gold nor stone", 7, 3}, {"a variant above 2", 2, 3}};
    for (const TCase& c : spoilt) {
        SCOPED_TRACE(c.what);
        CWRes* again = Deposit(20, 20, kDepositStone, 1234, false, kKindResStone);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(RoundTrip(again, nullptr,
                            [&](std::vector<std::uint8_t>& bytes) {
                                // The deposit's chunk is only part of the saved bytes, so it is
                                // located first; offset + size is its end.
                                const auto [offset, size] = ObjectChunk(bytes);
                                bytes[offset + size - c.fromEnd] = c.value;
                            }),
                  nullptr);
    }
    CWRes* cut = Deposit(20, 20, kDepositStone, 1234, false, kKindResStone);
    ASSERT_NE(cut, nullptr);
    // One byte short is enough to make the load fail.
    EXPECT_EQ(RoundTrip(cut, nullptr, [](std::vector<std::uint8_t>& bytes) { CutObjectChunk(bytes, 1); }),
              nullptr);
}

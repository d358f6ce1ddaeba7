// The treasury's scheduled companions: interest paid at its period, the
// warnings of a time limit, and the save chunks of the treasury, the
// interest and the time limit.
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives interest payments and time limit warnings through a simulated millisecond clock, then
// checks how both objects and the treasury go through a save. A test sets up amounts, scores or
// settings, calls Start on the timed object, advances with RunUntil and reads the result from the
// treasury or from what the fake view has collected. Settings and scores must be in place before
// Start and the run. The save tests write chunks, load them into new objects, and feed in
// malformed bytes that the loaders must refuse.
class TreasuryTest : public CObjectWorldTest {};

TEST_F(TreasuryTest, InterestIsPaidOnWhatIsAvailableAtEveryPeriod) {
    CTreasury* own = GetKingdomTreasury(1);
    const std::uint32_t stock[kSpentResources] = {95, 10, 0, 200};
    own->SetAll(stock);
    const std::uint32_t allyStock[kSpentResources] = {0, 0, 0, 100};
    GetKingdomTreasury(2)->SetAll(allyStock);
    SetDiplomacy(2, 1, kDiploSharedResources); // 2's wood counts for 1
    CTreasuryInterest* interest = new CTreasuryInterest();
    // The arguments are kingdom, period in seconds and percent; the period is kept in
    // milliseconds, so 30 becomes 30000.
    EXPECT_EQ(interest->Start(1, 30, 10), 0u);
    EXPECT_EQ(interest->GetPeriod(), 30000u);
    RunUntil(29999);
    EXPECT_EQ(own->GetAmount(kResourceGold), 95u);
    // Emptied just before the due time, so that the later check sees only what the payment itself
    // puts up.
    view.screenNotifications.clear();
    RunUntil(30000);
    EXPECT_EQ(own->GetAmount(kResourceGold), 104u); // 9.5 truncated to 9
    EXPECT_EQ(own->GetAmount(kResourceStone), 11u);
    EXPECT_EQ(own->GetAmount(kResourceFood), 0u);
    EXPECT_EQ(own->GetAmount(kResourceWood), 330u); // 300 available, stored as its own
    EXPECT_EQ(GetKingdomTreasury(2)->GetAmount(kResourceWood), 100u);
    EXPECT_FALSE(view.screenNotifications.empty());
    RunUntil(60000);
    // The second payment works on the raised amount: 10 percent of 104 is 10.4, cut to 10, giving
    // 114. Interest on the first 95 alone would give 113.
    EXPECT_EQ(own->GetAmount(kResourceGold), 114u);
    // Amounts stop at the largest that a treasury holds.
    own->Set(kResourceGold, 0xFFFFFFF0u);
    // Only 15 more fit below the 32-bit maximum while a tenth is over 429 million, so a plain
    // addition would wrap round to a smaller amount.
    RunUntil(90000);
    EXPECT_EQ(own->GetAmount(kResourceGold), 0xFFFFFFFFu);
    delete interest;
}

// The minute is the game time that had passed when the text appeared, not the minutes left.
struct TWarning {
    std::uint32_t minute;
    std::string text;
};

class TimeLimitTest : public TreasuryTest {
protected:
    // Runs the game minute by minute up to `until` and gathers the warnings.
    std::vector<TWarning> RunMinutes(std::uint32_t until) {
        std::vector<TWarning> warnings;
        for (std::uint32_t minute = 0; minute <= until; ++minute) {
            // Cleared before each step, so a message counts for one minute only. Anything sent
            // inside Start itself is dropped here; minute 0 holds what the run to time 0 sends.
            view.messages.clear();
            RunUntil(minute * 60000);
            for (const CFakeView::TMessage& m : view.messages) {
                EXPECT_EQ(m.colour, 255u);
                warnings.push_back({minute, m.text});
            }
        }
        return warnings;
    }
};

TEST_F(TimeLimitTest, ATimeLimitWarnsAtTenFiveThreeTwoAndOneMinutesAndAtTheLimit) {
    session.settings.timeLimitMinutes = 30;
    // A tie on purpose: the expected texts name player 2, so the lower player number wins over 5.
    session.playerScores[2] = 50;
    session.playerScores[5] = 50;
    CTimeLimit* limit = new CTimeLimit();
    EXPECT_EQ(limit->Start(), 0u);
    // Runs ten minutes past the limit, so a repeated final message would break the count below.
    const std::vector<TWarning> warnings = RunMinutes(40);
    // Pairs of elapsed minute and text: with a limit of 30, the warning for 10 minutes left falls
    // at 30 - 10 = 20.
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {
        {20, "10 minutes left. Player 2 leads."}, {25, "5 minutes left. Player 2 leads."},
        {27, "3 minutes left. Player 2 leads."},  {28, "2 minutes left. Player 2 leads."},
        {29, "1 minutes left. Player 2 leads."},  {30, "The time limit has been reached."},
    };
    ASSERT_EQ(warnings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(warnings[i].minute, expected[i].first);
        EXPECT_EQ(warnings[i].text, expected[i].second);
    }
    // Once the limit is reached the object is no longer scheduled, but the test still has to
    // delete it.
    EXPECT_EQ(Manager().FindObjectThread(limit), nullptr);
    delete limit;
}

TEST_F(TimeLimitTest, AShortTimeLimitWarnsAtOnceAndNoLimitNever) {
    session.settings.timeLimitMinutes = 4;
    CTimeLimit* limit = new CTimeLimit();
    limit->Start();
    const std::vector<TWarning> warnings = RunMinutes(6);
    // A limit of 4 starts below the five-minute mark, so the time left is told at minute 0. The
    // three-minute mark, at minute 1, stays silent; 2 left, 1 left and the end follow at minutes
    // 2, 3 and 4.
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[0].minute, 0u);
    EXPECT_EQ(warnings[0].text, "4 minutes left. Player 1 leads.");
    EXPECT_EQ(warnings[1].minute, 2u);
    EXPECT_EQ(warnings[2].minute, 3u);
    EXPECT_EQ(warnings[3].minute, 4u);
    EXPECT_EQ(warnings[3].text, "The time limit has been reached.");
    delete limit;

    session.settings.timeLimitMinutes = 0;
    CTimeLimit* none = new CTimeLimit();
    none->Start();
    // A limit of 0 means no limit: Start schedules nothing, so no warning can come.
    EXPECT_EQ(Manager().FindObjectThread(none), nullptr);
    delete none;
}

TEST_F(TreasuryTest, TreasuryInterestAndTimeLimitAreSavedAndReadBack) {
    GetKingdomTreasury(2)->Set(kResourceManna, 5);
    GetKingdomTreasury(2)->Set(kResourceFood, 123456);
    CTreasuryInterest* interest = new CTreasuryInterest();
    // 300 percent does not fit in one byte; a field cut to eight bits would read back as 44.
    interest->Start(2, 7, 300);
    session.settings.timeLimitMinutes = 45;
    CTimeLimit* limit = new CTimeLimit();
    limit->Start();
    std::uint32_t ids[3] = {};
    const std::vector<std::uint8_t> bytes = SaveBytes([&](CSaveWriter& w) {
        ids[0] = w.AddSaveChunk(GetKingdomTreasury(2), kSaveTypeTreasury);
        // The cast passes the address of the CTimedObject part, the same type that
        // LoadTimedObjectRef hands back below.
        ids[1] = w.AddSaveChunk(static_cast<CTimedObject*>(interest), kSaveTypeTreasuryInterest);
        ids[2] = w.AddSaveChunk(static_cast<CTimedObject*>(limit), kSaveTypeTimeLimit);
        return true;
    });
    // The treasury: five amounts and the kingdom.
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeTreasury, 0, &offset, &size));
    // Six little-endian fields of four bytes: amounts from offset 0, with food third at 8 and
    // manna fifth at 16, then the kingdom at 20.
    ASSERT_EQ(size, 24u);
    EXPECT_EQ(LoadLE32(bytes.data() + offset + 8), 123456u);
    EXPECT_EQ(LoadLE32(bytes.data() + offset + 16), 5u);
    EXPECT_EQ(LoadLE32(bytes.data() + offset + 20), 2u);
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeTreasuryInterest, 0, &offset, &size));
    EXPECT_EQ(size, 8u + 7u); // the base fields, kingdom, percent, period
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeTimeLimit, 0, &offset, &size));
    EXPECT_EQ(size, 8u + 4u);

    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    auto* treasury = static_cast<CTreasury*>(LoadSavedObject(load.Modules(), ids[0], kSaveTypeTreasury));
    ASSERT_NE(treasury, nullptr);
    EXPECT_EQ(treasury->GetAmount(kResourceFood), 123456u);
    EXPECT_EQ(treasury->GetKingdomIndex(), 2);
    CTimedObject* restored = nullptr;
    ASSERT_TRUE(LoadTimedObjectRef(load.Modules(), ids[1], &restored));
    // Kept in its own pointer because the next load overwrites restored.
    auto* interestBack = static_cast<CTreasuryInterest*>(restored);
    EXPECT_EQ(interestBack->GetKingdom(), 2);
    EXPECT_EQ(interestBack->GetPercent(), 300);
    EXPECT_EQ(interestBack->GetPeriod(), 7000u);
    ASSERT_TRUE(LoadTimedObjectRef(load.Modules(), ids[2], &restored));
    EXPECT_EQ(static_cast<CTimeLimit*>(restored)->GetLimit(), 45u);
    delete treasury;
    delete interestBack;
    // By now this is the loaded time limit. Loading made separate objects, so the originals are
    // deleted as well.
    delete restored;
    delete interest;
    delete limit;
}

TEST_F(TreasuryTest, ShortOrForeignTreasuryChunksAreRefused) {
    struct TCase {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint16_t type;
    };
    // Full length, so that only the kingdom number can be the reason for the refusal.
    std::vector<std::uint8_t> foreign(24, 0);
    foreign[20] = 12; // kingdom 12
    std::vector<std::uint8_t> badInterest(15, 0);
    // The kingdom is the first byte after the eight bytes of base fields.
    badInterest[8] = 200; // kingdom 200
    // The short cases are each one byte below the full size: 23 of 24, 14 of 15 and 11 of 12.
    const TCase cases[] = {
        {"treasury cut short", std::vector<std::uint8_t>(23, 0), kSaveTypeTreasury},
        {"treasury of no kingdom", foreign, kSaveTypeTreasury},
        {"interest cut short", std::vector<std::uint8_t>(14, 0), kSaveTypeTreasuryInterest},
        {"interest of no kingdom", badInterest, kSaveTypeTreasuryInterest},
        {"time limit cut short", std::vector<std::uint8_t>(11, 0), kSaveTypeTimeLimit},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TSaveTypeOps* ops = FindSaveType(c.type);
        ASSERT_NE(ops, nullptr);
        std::vector<std::uint8_t> stream;
        ASSERT_TRUE(WriteTestSave(
            [&](CSaveWriter& w) {
                // Writes the raw bytes instead of saving a real object, which could not produce
                // these contents.
                w.WriteSaveField(c.bytes.data(), c.bytes.size());
                return true;
            },
            stream));
        CTestSaveLoad load(stream);
        void* object = ops->make();
        ASSERT_NE(object, nullptr);
        EXPECT_FALSE(ops->load(object, load.Modules()));
        // A failed load leaves the object with the caller. It is held as a void pointer, so the
        // type's own discard has to free it.
        ops->discard(object);
    }
}

} // namespace

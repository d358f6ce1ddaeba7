/*
 * Checks the game clock through the object test fixture: how simulated time moves its step
 * counter, how a time of day maps to a step, and how the hour sets the night flag and the
 * display's light. A step is three minutes, so a day has 480 of them, from 0 to 479. A test
 * creates the clock first and then drives it with RunUntil, SetTime or Advance. Light changes are
 * read back from the fake platform's light tables and the fake view's redraw count, both of which
 * accumulate during a test.
 */
#include "game/objects/core/GameClock.h"

#include "tests/support/ObjectCoreTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class GameClockTest : public CObjectCoreTest {
protected:
    CGameClock& Clock() { return *GetGameClock(); }
    // Widens the two bytes to int so that the pair compares with std::make_pair(10, 15) and prints
    // as numbers when a check fails.
    std::pair<int, int> Time() {
        std::uint8_t hours = 0, minutes = 0;
        Clock().GetTime(hours, minutes);
        return {hours, minutes};
    }
};

TEST_F(GameClockTest, StartsAtTenAndStepsEvery3750Ms) {
    ASSERT_EQ(CreateGameClock(), 0);
    EXPECT_EQ(Clock().GetStep(), 200u);
    EXPECT_EQ(Clock().GetDayLength(), 1800u);
    // The three values belong together: 1800 seconds spread over 480 steps is 3.75 seconds, or
    // 3750 ms, a step.
    EXPECT_EQ(Clock().GetPeriod(), 3750u);
    EXPECT_EQ(Clock().GetSaveType(), kSaveTypeGameClock);
    ASSERT_NE(Manager().FindThread(&Clock(), kMsgClockTick), nullptr);
    RunUntil(0); // the first tick comes at once
    EXPECT_EQ(Clock().GetStep(), 201u);
    RunUntil(3749);
    EXPECT_EQ(Clock().GetStep(), 201u);
    // Ticks fall at 0, 3750, 7500, 11250 and 15000 ms, the end included, so five steps lead from
    // 200 to 205. 205 * 3 is 615 minutes, which is 10:15.
    RunUntil(3750 * 4);
    EXPECT_EQ(Clock().GetStep(), 205u);
    EXPECT_EQ(Time(), std::make_pair(10, 15));
    EXPECT_EQ(view.clockMinutes.back(), 615u);
}

TEST_F(GameClockTest, SetTimeTakesOnlyATimeOfTheDayRoundedToItsStep) {
    ASSERT_EQ(CreateGameClock(), 0);
    Clock().SetTime(24, 0);
    Clock().SetTime(10, 60);
    EXPECT_EQ(Clock().GetStep(), 200u);
    // The division rounds down: 10:02 is 602 minutes and gives step 200, and 23:59 is 1439 minutes
    // and gives step 479, which reads back as 23:57.
    Clock().SetTime(10, 2);
    EXPECT_EQ(Clock().GetStep(), 200u);
    EXPECT_EQ(Time(), std::make_pair(10, 0));
    Clock().SetTime(23, 59);
    EXPECT_EQ(Clock().GetStep(), 479u);
    EXPECT_EQ(Time(), std::make_pair(23, 57));
}

TEST_F(GameClockTest, MidnightFollowsTheLastStepAndTheNightFlagFollowsTheHour) {
    ASSERT_EQ(CreateGameClock(), 0);
    Clock().SetTime(23, 57);
    EXPECT_EQ(IsNight(), 1u);
    Clock().Advance();
    EXPECT_EQ(Clock().GetStep(), 0u);
    EXPECT_EQ(IsNight(), 1u);
    struct TCase {
        int hours, minutes;
        std::uint32_t night;
    };
    for (const TCase& c : {TCase{6, 57, 1}, TCase{7, 0, 0}, TCase{21, 57, 0}, TCase{22, 0, 1}}) {
        Clock().SetTime(static_cast<std::uint8_t>(c.hours), static_cast<std::uint8_t>(c.minutes));
        EXPECT_EQ(IsNight(), c.night) << c.hours << ":" << c.minutes;
    }
}

TEST_F(GameClockTest, WithoutTheDayNightOptionTheDisplayIsNeverDarkened) {
    session.settings.dayNight = 0;
    ASSERT_EQ(CreateGameClock(), 0);
    // The last time set is 23:30, so the night flag checked after the loop is 1 although nothing
    // was darkened. The flag follows the hour alone, the light also needs the option.
    for (int hours : {0, 3, 6, 12, 21, 23}) {
        Clock().SetTime(static_cast<std::uint8_t>(hours), 30);
        EXPECT_EQ(IsLit(), 0u);
    }
    EXPECT_EQ(IsNight(), 1u);
    EXPECT_TRUE(platform.lightTables.empty());
    EXPECT_EQ(view.redraws, 0);
}

TEST_F(GameClockTest, DawnAndDuskRampTheLightInTenthsAtTheirSteps) {
    session.settings.dayNight = 1;
    ASSERT_EQ(CreateGameClock(), 0);
    struct TCase {
        int hours, minutes;
        std::uint8_t state;
        float level; // the level applied, when light tables are built
    };
    // The order of the rows matters, as a level of -1 means that nothing is applied because the
    // state did not change or became day. 6:00 is still night after 5:57, while 5:57 itself
    // follows the 10:00 start and so applies full night.
    const TCase cases[] = {
        {5, 57, kLightNight, 1.0f},    {6, 0, kLightNight, -1},        {6, 3, kLightTwilight, 0.9f},
        {6, 27, kLightTwilight, 0.1f}, {6, 30, kLightDay, -1},         {21, 27, kLightDay, -1},
        {21, 30, kLightDay, -1},       {21, 33, kLightTwilight, 0.1f}, {21, 57, kLightTwilight, 0.9f},
        {22, 0, kLightNight, 1.0f},    {23, 0, kLightNight, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hours << ":" << c.minutes);
        platform.lightTables.clear();
        Clock().SetTime(static_cast<std::uint8_t>(c.hours), static_cast<std::uint8_t>(c.minutes));
        EXPECT_EQ(GetLightState(), c.state);
        EXPECT_EQ(IsLit(), c.state == kLightDay ? 0u : 1u);
        if (c.level < 0) {
            EXPECT_TRUE(platform.lightTables.empty());
            continue;
        }
        ASSERT_EQ(platform.lightTables.size(), 1u);
        const CFakePlatform::TLightTables& t = platform.lightTables[0];
        // The level blends each night factor with 1. At 6:03 the level is 0.9, so red is 0.55 *
        // 0.9 + 0.1 = 0.595 and strength is 0.5 * 0.9 + 0.1 = 0.55.
        EXPECT_NEAR(t.red, 0.55f * c.level + (1 - c.level), 1e-5);
        EXPECT_NEAR(t.green, 0.68f * c.level + (1 - c.level), 1e-5);
        EXPECT_EQ(t.blue, 1.0f);
        EXPECT_EQ(t.fourth, 1.0f);
        EXPECT_NEAR(t.strength, 0.5f * c.level + (1 - c.level), 1e-5);
    }
}

TEST_F(GameClockTest, FullNightGivesTheNightFactorsAndEveryChangeRedraws) {
    session.settings.dayNight = 1;
    ASSERT_EQ(CreateGameClock(), 0); // 10:00: day, as the light was
    EXPECT_EQ(view.redraws, 0);
    Clock().SetTime(23, 0);
    ASSERT_EQ(platform.lightTables.size(), 1u);
    EXPECT_EQ(platform.lightTables[0].red, 0.55f);
    EXPECT_EQ(platform.lightTables[0].green, 0.68f);
    EXPECT_EQ(platform.lightTables[0].strength, 0.5f);
    EXPECT_EQ(view.redraws, 1);
    Clock().SetTime(23, 3); // still night: nothing to apply
    EXPECT_EQ(view.redraws, 1);
    Clock().SetTime(6, 15); // twilight is applied every time
    Clock().SetTime(6, 15);
    EXPECT_EQ(view.redraws, 3);
}

} // namespace

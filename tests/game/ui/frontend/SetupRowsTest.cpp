// The rules the single-player setup screens share: colours swapped between
// slots, teams cycling, the number of players kept in range with the human
// slot among them, the human slot moved by a double click, the limit value
// list, and the setup keys of quor.ini loaded with their bounds and saved back.
#include "game/ui/frontend/SetupRows.h"

#include "engine/files/HashIni.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TSetupSlots FourSlots() {
    TSetupSlots s;
    s.slotCount = 4;
    s.players = 4;
    for (int i = 0; i < 4; ++i) {
        s.slots[i].colour = std::uint8_t(i);
        s.slots[i].mapPlayer = std::uint8_t(i + 1);
        SetSlotText(s.slots[i].name, ("Slot " + std::to_string(i)).c_str());
    }
    s.humanSlot = 0;
    return s;
}

TEST(SetupSlotsTest, ColoursSwapWithTheSlotThatHadThemAndTeamsCycleThroughNoTeam) {
    TSetupSlots s = FourSlots();
    s.CycleColour(0); // 0 -> 1, slot 1 takes 0
    EXPECT_EQ(s.slots[0].colour, 1);
    EXPECT_EQ(s.slots[1].colour, 0);
    s.slots[3].colour = 7;
    s.CycleColour(3); // wraps to 0, which slot 1 holds
    EXPECT_EQ(s.slots[3].colour, 0);
    EXPECT_EQ(s.slots[1].colour, 7);
    // No two slots share a colour afterwards.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(s.slots[a].colour, s.slots[b].colour) << a << " " << b;

    s.slots[2].team = 3;
    s.CycleTeam(2);
    EXPECT_EQ(s.slots[2].team, kSetupNoTeam);
    s.CycleTeam(2);
    EXPECT_EQ(s.slots[2].team, 0);
    // Slots outside the table are ignored.
    s.CycleColour(-1);
    s.CycleColour(kSetupSlotCount);
    s.CycleTeam(99);
}

TEST(SetupSlotsTest, PlayersStayInRangeAndTheHumanMovesToTheLastActiveSlot) {
    const struct {
        int index;
        int players;
    } cases[] = {{-5, 2}, {0, 2}, {1, 2}, {2, 3}, {3, 4}, {7, 4}, {200, 4}};
    for (const auto& c : cases) {
        TSetupSlots s = FourSlots();
        s.SetPlayersFromIndex(c.index);
        EXPECT_EQ(s.players, c.players) << c.index;
    }

    TSetupSlots s = FourSlots();
    s.humanSlot = 3;
    SetSlotText(s.slots[3].name, "Me");
    s.SetPlayersFromIndex(1); // two players
    EXPECT_TRUE(s.KeepHumanAmongPlayers());
    EXPECT_EQ(s.humanSlot, 1);
    // The whole record moved: name, colour and map player.
    EXPECT_STREQ(s.slots[1].name, "Me");
    EXPECT_EQ(s.slots[1].mapPlayer, 4);
    EXPECT_EQ(s.slots[3].mapPlayer, 2);
    EXPECT_FALSE(s.KeepHumanAmongPlayers());
}

TEST(SetupSlotsTest, ADoubleClickMakesAnotherActiveSlotHumanUnlessTheMapKeepsItForTheComputer) {
    TSetupSlots s = FourSlots();
    s.slots[2].mayBeHuman = 0;
    EXPECT_FALSE(s.MakeHuman(2, false));
    EXPECT_EQ(s.humanSlot, 0);
    s.players = 2;
    EXPECT_FALSE(s.MakeHuman(3, false)); // not taking part
    EXPECT_TRUE(s.MakeHuman(1, false));
    EXPECT_EQ(s.humanSlot, 1);
    EXPECT_STREQ(s.slots[1].name, "Slot 1");

    // With whole records exchanged the human slot index stays.
    TSetupSlots r = FourSlots();
    EXPECT_TRUE(r.MakeHuman(3, true));
    EXPECT_EQ(r.humanSlot, 0);
    EXPECT_STREQ(r.slots[0].name, "Slot 3");
    EXPECT_STREQ(r.slots[3].name, "Slot 0");

    // Moving the human takes its record to the slot, which becomes the human's.
    TSetupSlots m = FourSlots();
    m.slots[2].mayBeHuman = 0;
    EXPECT_FALSE(m.MoveHuman(2));
    EXPECT_FALSE(m.MoveHuman(0)); // already the human's
    EXPECT_TRUE(m.MoveHuman(3));
    EXPECT_EQ(m.humanSlot, 3);
    EXPECT_STREQ(m.slots[3].name, "Slot 0");
    EXPECT_STREQ(m.slots[0].name, "Slot 3");
}

TEST(SetupLimitListTest, TimeAndScoreListsAndTheirValues) {
    const TLimitList none{};
    const TLimitList time = MakeLimitList(kVictoryTime, none);
    EXPECT_EQ(time.step, 30u);
    EXPECT_EQ(time.enabled, 6);
    const TLimitList score = MakeLimitList(kVictoryScore, none);
    EXPECT_EQ(score.step, 200u);
    EXPECT_EQ(score.enabled, 10);
    EXPECT_EQ(MakeLimitList(0, time).step, 30u); // others keep the list

    EXPECT_EQ(LimitValue(time, 0), 30u);
    EXPECT_EQ(LimitValue(time, 5), 180u);
    EXPECT_EQ(LimitValue(score, 9), 2000u);
    EXPECT_EQ(LimitIndex(time, 90), 2);
    EXPECT_EQ(LimitIndex(time, 10), 0);   // below one step
    EXPECT_EQ(LimitIndex(time, 3000), 5); // past the enabled items
    EXPECT_EQ(LimitIndex(score, 30), 0);
    EXPECT_EQ(PopulationLimitOf(0), 50);
    EXPECT_EQ(PopulationLimitOf(3), 200);
    EXPECT_EQ(PopulationLimitOf(9), 200);
}

TEST(SetupIniTest, KeysLoadWithTheirBoundsAndSaveBack) {
    const struct {
        const char* key;
        const char* value;
        int gameType, victory, difficulty, limit, resources, population;
    } cases[] = {
        // key, stored value, then the loaded settings
        {"GAMETYPE", "2", 0, 0, 0, 30, 0, 0},
        {"GAMETYPE", "0", 0, 0, 0, 30, 0, 0},
        {"VICTCOND", "3", 0, 3, 0, 30, 0, 0},
        {"VICTCOND", "9", 0, 3, 0, 30, 0, 0},
        {"VICTCOND", "-4", 0, 0, 0, 30, 0, 0},
        {"DIFFLVL", "1", 0, 0, 1, 30, 0, 0},
        {"DIFFLVL", "7", 0, 0, 2, 30, 0, 0},
        {"VALUE", "10", 0, 0, 0, 30, 0, 0},
        {"VALUE", "600", 0, 0, 0, 600, 0, 0},
        {"VALUE", "-1", 0, 0, 0, 30, 0, 0},
        {"RES", "3", 0, 0, 0, 30, 2, 0},
        {"RES", "1", 0, 0, 0, 30, 1, 0},
        {"POPLIMIT", "2", 0, 0, 0, 30, 0, 2},
        {"POPLIMIT", "40", 0, 0, 0, 30, 0, 3},
        {"POPLIMIT", "nonsense", 0, 0, 0, 30, 0, 0},
    };
    for (const auto& c : cases) {
        CHashIni ini;
        ASSERT_EQ(ini.Set("SINGLE_CUSTOM", c.key, c.value), nullptr);
        TSetupSettings s;
        s.gameType = s.victory = s.difficulty = s.resources = s.populationIndex = 9;
        LoadSetupSettings(ini, "SINGLE_CUSTOM", s);
        const std::string what = std::string(c.key) + "=" + c.value;
        EXPECT_EQ(s.gameType, c.gameType) << what;
        EXPECT_EQ(s.victory, c.victory) << what;
        EXPECT_EQ(s.difficulty, c.difficulty) << what;
        EXPECT_EQ(s.limit, std::uint32_t(c.limit)) << what;
        EXPECT_EQ(s.resources, c.resources) << what;
        EXPECT_EQ(s.populationIndex, c.population) << what;
    }

    // Saved and loaded again, in another section of the same file.
    TSetupSettings chosen;
    chosen.victory = 2;
    chosen.difficulty = 1;
    chosen.limit = 120;
    chosen.resources = 2;
    chosen.populationIndex = 1;
    CHashIni ini;
    ASSERT_EQ(ini.Set("SINGLE_RANDOM", "VALUE", "999"), nullptr);
    SaveSetupSettings(ini, "SINGLE_CUSTOM", chosen);
    for (const char* key : {"GAMETYPE", "VICTCOND", "DIFFLVL", "VALUE", "RES", "POPLIMIT"})
        EXPECT_NE(ini.GetKey("SINGLE_CUSTOM", key), nullptr) << key;
    TSetupSettings back;
    LoadSetupSettings(ini, "SINGLE_CUSTOM", back);
    EXPECT_EQ(back.victory, 2);
    EXPECT_EQ(back.difficulty, 1);
    EXPECT_EQ(back.limit, 120u);
    EXPECT_EQ(back.resources, 2);
    EXPECT_EQ(back.populationIndex, 1);
    std::int32_t other = 0;
    ASSERT_EQ(ini.Get("SINGLE_RANDOM", "VALUE", other), nullptr);
    EXPECT_EQ(other, 999);
}

} // namespace

/*
 * These tests check how a list of shell rows becomes the numbered table of player records, and how
 * one record is stored as bytes and read back. The fixture's helpers build rows, WritePlayerSetup
 * turns them into the table, and the tests read the result through GetPlayerSetup and
 * GetPlayerSetupTable. Random draws and hero names come from a fake source, which makes the
 * results fixed and shows what was asked. The table is shared by all tests, so the fixture
 * initialises it before and after each one.
 */
#include "game/session/PlayerSetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws from a fixed list and hands out hero names per civilisation.
class CFakeSetupSource : public CPlayerSetupSource {
public:
    // The call is recorded before the draw is picked, so the first call takes draws[0], and the
    // list starts again when it runs out. With draws {2, 3} a third call gives 2. An empty list
    // gives the low bound.
    int Random(int low, int high) override {
        calls.push_back({low, high});
        return draws.empty() ? low : draws[(calls.size() - 1) % draws.size()];
    }
    // The pointer belongs to the names list and may stop being valid when a later call makes the
    // list grow, so the name has to be copied before the next request.
    const char* HeroName(int civilisation) override {
        names.push_back("Hero of " + std::to_string(civilisation));
        return names.back().c_str();
    }
    std::vector<int> draws;
    // Ranges are kept even when draws is empty, so a test can prove that nothing was drawn.
    std::vector<std::pair<int, int>> calls;
    std::vector<std::string> names;
};

class PlayerSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPlayerSetupTable();
        ResetPlayerSetupForMap();
    }
    void TearDown() override { InitPlayerSetupTable(); }

    static TPlayerSetupSlot Person(const char* name, std::uint8_t civ, std::uint8_t colour,
                                   std::uint8_t team = 4) {
        TPlayerSetupSlot s;
        s.kind = kSlotPerson;
        s.takesPart = 1;
        s.name = name;
        s.civilisation = civ;
        s.colourIndex = colour;
        s.team = team;
        return s;
    }
    // Unlike Person, this leaves takesPart at its default; the tests show that such a row still
    // gets a player number.
    static TPlayerSetupSlot Computer(std::uint8_t civ, std::uint8_t colour, const char* script = nullptr) {
        TPlayerSetupSlot s;
        s.kind = kSlotComputer;
        s.name = "shell name";
        s.civilisation = civ;
        s.colourIndex = colour;
        s.aiScript = script;
        return s;
    }
    // The civilisation is set to a value other than 0 so that a test can see the setup clear it.
    static TPlayerSetupSlot Closed() {
        TPlayerSetupSlot s;
        s.kind = 2;
        s.civilisation = 2;
        return s;
    }
    CFakeSetupSource source;
};

TEST_F(PlayerSetupTest, RecordStoresAs106LittleEndianBytes) {
    tagPlayerSetup p;
    p.inUse = 1;
    p.playerNumber = 3;
    p.colour = 5;
    p.civilisation = 2;
    p.slotKind = 2;
    p.team = 4;
    p.reserved = 0x1234;
    p.controller = kControllerComputer;
    std::strcpy(p.name, "Ada");
    p.defeated = 0x01020304;
    p.statusB = 0xA0B0C0D0;
    std::uint8_t bytes[kPlayerSetupRecordSize];
    // The filler shows which bytes are really written: the zeros expected at 3, 13 and 77 could
    // not come from a buffer left as it was.
    std::memset(bytes, 0xEE, sizeof bytes);
    StorePlayerSetup(p, bytes);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[5], 5);
    EXPECT_EQ(bytes[6], 2);
    EXPECT_EQ(bytes[7], 2);
    EXPECT_EQ(bytes[8], 4);
    EXPECT_EQ(bytes[10], 0x34);
    EXPECT_EQ(bytes[11], 0x12);
    EXPECT_EQ(bytes[12], 3);
    EXPECT_EQ(bytes[13], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 14)), "Ada");
    // The name takes bytes 14 to 77, since the next field starts at 78; its last byte must be
    // zero.
    EXPECT_EQ(bytes[77], 0);
    EXPECT_EQ(bytes[78], 0x04);
    EXPECT_EQ(bytes[81], 0x01);
    EXPECT_EQ(bytes[102], 0xD0);
    EXPECT_EQ(bytes[105], 0xA0);

    tagPlayerSetup back;
    ASSERT_TRUE(LoadPlayerSetup(bytes, sizeof bytes, back));
    std::uint8_t again[kPlayerSetupRecordSize];
    StorePlayerSetup(back, again);
    // Comparing whole records also covers the bytes not checked one by one above, such as 82 to
    // 101.
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

TEST_F(PlayerSetupTest, LoadingRefusesShortRecordsAndEndsFullNames) {
    std::uint8_t bytes[kPlayerSetupRecordSize];
    // No byte is zero, so the name has no end of its own and loading has to supply it.
    std::memset(bytes, 'x', sizeof bytes);
    tagPlayerSetup p;
    p.playerNumber = 9;
    EXPECT_FALSE(LoadPlayerSetup(bytes, kPlayerSetupRecordSize - 1, p));
    // A refused load leaves the target record as it was.
    EXPECT_EQ(p.playerNumber, 9);
    EXPECT_FALSE(LoadPlayerSetup(nullptr, 200, p));
    ASSERT_TRUE(LoadPlayerSetup(bytes, sizeof bytes, p));
    EXPECT_EQ(std::strlen(p.name), kPlayerNameSize - 1);
}

TEST_F(PlayerSetupTest, ClosedSlotsLeaveNoGapInPlayerNumbers) {
    TPlayerSetupSlot slots[kMaxPlayers] = {Person("Ann", 1, 0, 1), Closed(), Person("Bo", 3, 6)};
    // The local player is given as a row counted from 1, here Bo's.
    ASSERT_EQ(WritePlayerSetup(slots, 3, source), 0);
    const TPlayerSetupTable& t = GetPlayerSetupTable();
    EXPECT_EQ(t.playerCount, 2);
    EXPECT_EQ(t.localPlayer, 2); // the third row less the closed row before it
    const tagPlayerSetup& second = *GetPlayerSetup(2);
    EXPECT_EQ(second.inUse, 1u);
    EXPECT_EQ(second.playerNumber, 2);
    // Rows count colours from 0 and records from 1, so 6 becomes 7.
    EXPECT_EQ(second.colour, 7);
    EXPECT_EQ(second.civilisation, 3);
    EXPECT_EQ(second.controller, kControllerPerson);
    EXPECT_STREQ(second.name, "Bo");
    EXPECT_EQ(GetPlayerSetup(1)->team, 1);
    for (int n = 3; n <= kMaxPlayers; ++n)
        EXPECT_EQ(GetPlayerSetup(n)->inUse, 0u) << n;
    EXPECT_EQ(slots[1].civilisation, 0); // a row that nobody takes has no civilisation
    // Both persons chose a civilisation, so there was nothing to draw.
    EXPECT_TRUE(source.calls.empty());
    // Every machine finds Bo's session slot (his row) as player 2, the
    // number his own machine plays, and the closed row as nobody.
    EXPECT_EQ(GetSlotPlayerNumber(0), 1);
    EXPECT_EQ(GetSlotPlayerNumber(1), 0);
    EXPECT_EQ(GetSlotPlayerNumber(2), t.localPlayer);
    EXPECT_EQ(GetSlotPlayerNumber(kMaxPlayers), 0);
    // A table that no setup numbered (a loaded game's) keeps the rows.
    InitPlayerSetupTable();
    EXPECT_EQ(GetSlotPlayerNumber(2), 3);
}

TEST_F(PlayerSetupTest, ComputerPlayersGetRandomCivilisationsAndHeroNames) {
    source.draws = {2, 3};
    TPlayerSetupSlot slots[kMaxPlayers] = {Person("Ann", 0, 0), Computer(0, 1, "rush"), Computer(1, 2)};
    WritePlayerSetup(slots, 1, source);
    // Only the two rows with civilisation 0 draw, in row order: Ann gets 2 and the first computer
    // 3. The third row keeps its 1.
    ASSERT_EQ(source.calls.size(), 2u);
    EXPECT_EQ(source.calls[0], std::make_pair(1, 3));
    EXPECT_EQ(slots[0].civilisation, 2); // written back into the row
    EXPECT_EQ(slots[1].civilisation, 3);
    const tagPlayerSetup& ai = *GetPlayerSetup(2);
    EXPECT_EQ(ai.controller, kControllerComputer);
    EXPECT_EQ(ai.civilisation, 3);
    EXPECT_STREQ(ai.name, "Hero of 3"); // never the shell's name of the row
    EXPECT_STREQ(GetPlayerSetup(3)->name, "Hero of 1");
    EXPECT_STREQ(GetPlayerSetupTable().aiScript[1], "rush");
    // A row with a null script stores an empty one. Scripts are indexed from 0, so player 3's is
    // at 2.
    EXPECT_STREQ(GetPlayerSetupTable().aiScript[2], "");
    EXPECT_EQ(GetPlayerSetupTable().localPlayer, 1);
}

TEST_F(PlayerSetupTest, EightPlayersAndAStalePlayerEight) {
    TPlayerSetupSlot all[kMaxPlayers];
    for (int i = 0; i < kMaxPlayers; ++i)
        all[i] = Computer(std::uint8_t(1 + i % 3), std::uint8_t(i));
    WritePlayerSetup(all, 1, source);
    EXPECT_EQ(GetPlayerSetupTable().playerCount, 8);
    for (int n = 1; n <= kMaxPlayers; ++n)
        EXPECT_EQ(GetPlayerSetup(n)->inUse, 1u) << n;

    // The next setup of seven players leaves no eighth player behind.
    TPlayerSetupSlot seven[kMaxPlayers];
    // The eighth row keeps its defaults and so must not count as a player.
    for (int i = 0; i < 7; ++i)
        seven[i] = Computer(1, std::uint8_t(i));
    WritePlayerSetup(seven, 1, source);
    EXPECT_EQ(GetPlayerSetupTable().playerCount, 7);
    EXPECT_EQ(GetPlayerSetup(8)->inUse, 0u);
}

TEST_F(PlayerSetupTest, LongNamesAreCutAndLookupsAreBounded) {
    const std::string longName(200, 'z');
    TPlayerSetupSlot slots[kMaxPlayers] = {Person(longName.c_str(), 1, 0)};
    slots[0].aiScript = longName.c_str();
    WritePlayerSetup(slots, 1, source);
    EXPECT_EQ(std::strlen(GetPlayerSetup(1)->name), kPlayerNameSize - 1);
    EXPECT_EQ(std::strlen(GetPlayerSetupTable().aiScript[0]), kPlayerAiScriptSize - 1);
    EXPECT_EQ(GetPlayerSetup(-1), nullptr);
    // The count is the first number out of range, yet 11 is still valid: the table holds records
    // beyond the eight players.
    EXPECT_EQ(GetPlayerSetup(kPlayerSetupCount), nullptr);
    EXPECT_NE(GetPlayerSetup(11), nullptr);
}

TEST_F(PlayerSetupTest, MapResetAndTeamsOfUnusedPlayers) {
    GetPlayerSetupTable().localPlayer = 3;
    GetPlayerSetup(2)->defeated = 1;
    ResetPlayerSetupForMap();
    EXPECT_EQ(GetPlayerSetupTable().localPlayer, 0);
    EXPECT_EQ(GetPlayerSetup(2)->defeated, 0u);
    EXPECT_EQ(GetPlayerSetup(2)->team, kTeamNone);
    EXPECT_EQ(GetPlayerSetup(5)->playerNumber, 5);

    GetPlayerSetup(0)->team = 1;
    GetPlayerSetup(1)->team = 2;
    GetPlayerSetup(1)->inUse = 1;
    GetPlayerSetup(3)->team = 2;
    GetPlayerSetup(10)->team = 2;
    // Record 1 keeps its team because it is in use, while 0 and 3 lose theirs; record 10 is unused
    // too, but lies outside the range that is cleared.
    ClearTeamsOfUnusedPlayers();
    EXPECT_EQ(GetPlayerSetup(0)->team, kTeamNone);
    EXPECT_EQ(GetPlayerSetup(1)->team, 2);
    EXPECT_EQ(GetPlayerSetup(3)->team, kTeamNone);
    EXPECT_EQ(GetPlayerSetup(10)->team, 2); // records past 8 are not touched
}

} // namespace

// The custom-map setup: the map's kingdom records and game settings taken
// into slots and settings, the slots written into the player setup table
// (gaps of the map left unused, stale records cleared through record 8), and
// the screen itself on a starter map: its rows, the lists the map settles,
// colours, the number of players and the human slot changed by clicks.
#include "game/ui/frontend/CustomMapSetup.h"

#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "gamedata/mapfile/MapFile.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> KingdomBytes() {
    return std::vector<std::uint8_t>(kKingdomInfoRecordBytes * kKingdomInfoRecordCount, 0);
}

void PutKingdom(std::vector<std::uint8_t>& bytes, int k, const char* name, int colour, int civilisation,
                int flags = 3) {
    std::uint8_t* r = bytes.data() + std::size_t(k) * kKingdomInfoRecordBytes;
    std::memcpy(r, name, std::strlen(name));
    r[64] = 1;
    r[66] = std::uint8_t(colour);
    r[88] = std::uint8_t(civilisation);
    r[121] = std::uint8_t(flags);
}

TEST(CustomMapKingdomsTest, PresentRecordsBecomeSlotsWithTheirNumbersAndBoundedFields) {
    std::vector<std::uint8_t> bytes = KingdomBytes();
    PutKingdom(bytes, 0, "North", 3, 2, 2); // only the computer may play it
    PutKingdom(bytes, 2, "A name of exactly thirty-two ch!", 12, 7);
    PutKingdom(bytes, 4, "South", 5, 0);
    const auto kingdoms = ParseMapKingdoms(bytes.data(), bytes.size());
    EXPECT_TRUE(kingdoms[0].computerOnly);
    EXPECT_EQ(kingdoms[2].colour, 3);       // 12 is no colour of the game: its own number
    EXPECT_EQ(kingdoms[2].civilisation, 0); // 7 is none: random
    EXPECT_EQ(std::strlen(kingdoms[2].name), 32u);
    EXPECT_FALSE(kingdoms[1].present);

    TSetupSlots slots;
    FillSlotsFromKingdoms(slots, kingdoms);
    EXPECT_EQ(slots.slotCount, 3);
    EXPECT_EQ(slots.players, 3);
    EXPECT_EQ(slots.humanSlot, 1); // the first that a person may play
    const int players[] = {1, 3, 5};
    const int colours[] = {2, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slots.slots[i].mapPlayer, players[i]) << i;
        EXPECT_EQ(slots.slots[i].colour, colours[i]) << i;
        EXPECT_EQ(slots.slots[i].team, kSetupNoTeam) << i;
        EXPECT_EQ(slots.slots[i].aiScript[0], 0) << i;
    }
    EXPECT_EQ(slots.slots[0].mayBeHuman, 0);
    EXPECT_STREQ(slots.slots[2].name, "South");

    // A short section gives the records it holds whole; none at all gives none.
    const auto shortRead = ParseMapKingdoms(bytes.data(), kKingdomInfoRecordBytes * 3 - 1);
    EXPECT_TRUE(shortRead[0].present);
    EXPECT_FALSE(shortRead[2].present);
    TSetupSlots none;
    FillSlotsFromKingdoms(none, ParseMapKingdoms(nullptr, 0));
    EXPECT_EQ(none.slotCount, 0);
    EXPECT_EQ(none.humanSlot, kNoHumanSlot);
}

TEST(CustomMapSettingsTest, TheMapsSettingsAndTheOnesItLeavesOpen) {
    const struct {
        TMapGameSettings map;
        int fog, explore, gameType, victory, limit, difficulty, population;
        bool openType, openVictory, openDifficulty, openPopulation;
    } cases[] = {
        {{0, 0, 0, 0, 1, 30, 100, 200}, 1, 1, 0, 0, 0, 1, 3, false, false, false, false},
        {{1, 1, 1, 2, 2, 90, 100, 100}, 0, 0, 1, 2, 90, 2, 1, false, false, false, false},
        {{0, 0, 0, 3, 0, 30, 600, 50}, 1, 1, 0, 3, 600, 0, 0, false, false, false, false},
        {{0, 0, 3, 4, 3, 30, 100, 0}, 1, 1, 0, 0, 0, 0, 0, true, true, true, true},
        // Values past the lists play as the first item.
        {{0, 0, 9, 9, 9, 30, 100, 5000}, 1, 1, 0, 0, 0, 0, 3, false, false, false, false},
    };
    int i = 0;
    for (const auto& c : cases) {
        const TMapSettingsTaken t = TakeMapGameSettings(c.map);
        EXPECT_EQ(t.settings.fog, c.fog) << i;
        EXPECT_EQ(t.settings.explore, c.explore) << i;
        EXPECT_EQ(t.settings.gameType, c.gameType) << i;
        EXPECT_EQ(t.settings.victory, c.victory) << i;
        EXPECT_EQ(t.settings.limit, std::uint32_t(c.limit)) << i;
        EXPECT_EQ(t.settings.difficulty, c.difficulty) << i;
        EXPECT_EQ(t.settings.resources, 3) << i; // as on the map
        EXPECT_EQ(t.settings.populationIndex, c.population) << i;
        EXPECT_EQ(t.openGameType, c.openType) << i;
        EXPECT_EQ(t.openVictory, c.openVictory) << i;
        EXPECT_EQ(t.openDifficulty, c.openDifficulty) << i;
        EXPECT_EQ(t.openPopulation, c.openPopulation) << i;
        ++i;
    }
}

class CustomPlayerSetupTest : public ::testing::Test {
protected:
    void SetUp() override { InitPlayerSetupTable(); }
    void TearDown() override { InitPlayerSetupTable(); }
    static int Three(int, int) { return 3; }
};

TEST_F(CustomPlayerSetupTest, SlotsFillTheRecordsOfTheirMapPlayersAndEveryOtherRecordIsCleared) {
    // An earlier setup left all eight records in use with outcome flags.
    TPlayerSetupTable& table = GetPlayerSetupTable();
    for (int n = 0; n < kPlayerSetupCount; ++n) {
        table.players[n].inUse = 1;
        table.players[n].defeated = 1;
        std::snprintf(table.aiScript[n % kMaxPlayers], kPlayerAiScriptSize, "old.ai");
    }
    std::vector<std::uint8_t> bytes = KingdomBytes();
    PutKingdom(bytes, 0, "One", 1, 1);
    PutKingdom(bytes, 2, "Three", 2, 0);
    PutKingdom(bytes, 4, "Five", 3, 2);
    PutKingdom(bytes, 5, "Six", 4, 3);
    TSetupSlots slots;
    FillSlotsFromKingdoms(slots, ParseMapKingdoms(bytes.data(), bytes.size()));
    SetSlotText(slots.slots[1].aiScript, "DATA\\AI\\rush.ai");
    slots.slots[2].team = 1;
    slots.humanSlot = 2;
    FillCustomPlayerSetup(slots, "Me", Three);

    EXPECT_EQ(table.localPlayer, 5);
    EXPECT_EQ(table.playerCount, 4);
    const bool used[9] = {false, true, false, true, false, true, true, false, false};
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(table.players[n].inUse, used[n] ? 1u : 0u) << n;
        EXPECT_EQ(table.players[n].defeated, 0u) << n;
        if (!used[n]) {
            EXPECT_EQ(table.aiScript[n - 1][0], 0) << n;
        }
    }
    // Records 0 and 9 to 11 are left alone.
    EXPECT_EQ(table.players[0].inUse, 1u);
    EXPECT_EQ(table.players[9].inUse, 1u);

    const tagPlayerSetup& human = table.players[5];
    EXPECT_STREQ(human.name, "Me");
    EXPECT_EQ(human.controller, kControllerPerson);
    EXPECT_EQ(human.colour, 3);
    EXPECT_EQ(human.civilisation, 2);
    EXPECT_EQ(human.team, 1);
    EXPECT_EQ(human.playerNumber, 5);
    const tagPlayerSetup& three = table.players[3];
    EXPECT_STREQ(three.name, "Three");
    EXPECT_EQ(three.controller, kControllerComputer);
    EXPECT_EQ(three.civilisation, 3); // random, drawn
    EXPECT_EQ(three.team, kTeamNone);
    EXPECT_STREQ(table.aiScript[2], "DATA\\AI\\rush.ai");
    EXPECT_EQ(table.players[6].civilisation, 3);
}

TEST_F(CustomPlayerSetupTest, FewerPlayersAndMovedRecordsStillFillTheirOwnNumbers) {
    std::vector<std::uint8_t> bytes = KingdomBytes();
    for (int k = 0; k < 4; ++k)
        PutKingdom(bytes, k, ("K" + std::to_string(k + 1)).c_str(), k + 1, 1);
    TSetupSlots slots;
    FillSlotsFromKingdoms(slots, ParseMapKingdoms(bytes.data(), bytes.size()));
    slots.humanSlot = 3;
    // Two players: the human's record moves to slot 1; then four again, so
    // the rows no longer run in map order.
    slots.SetPlayersFromIndex(1);
    slots.KeepHumanAmongPlayers();
    slots.SetPlayersFromIndex(3);
    FillCustomPlayerSetup(slots, "Me", Three);
    TPlayerSetupTable& table = GetPlayerSetupTable();
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(table.players[n].inUse, 1u) << n;
    EXPECT_EQ(table.localPlayer, 4);
    EXPECT_STREQ(table.players[4].name, "Me");
    EXPECT_STREQ(table.players[2].name, "K2");

    // Two of four: records 3, 4 and the rest are not in use.
    slots.SetPlayersFromIndex(1);
    slots.KeepHumanAmongPlayers();
    FillCustomPlayerSetup(slots, "Me", Three);
    EXPECT_EQ(table.playerCount, 2);
    int inUse = 0;
    for (int n = 1; n <= 8; ++n)
        inUse += int(table.players[n].inUse);
    EXPECT_EQ(inUse, 2);
    EXPECT_EQ(table.players[table.localPlayer].controller, kControllerPerson);
}

// ---- The screen on a starter map ----

class CustomMapScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(content.Start());
        InitPlayerSetupTable();
        screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
    }
    void TearDown() override {
        delete GetCustomMapSetup();
        screen.reset();
        InitPlayerSetupTable();
        InitGameSessionState();
    }
    void Click(const CWindow* control) {
        ASSERT_NE(control, nullptr);
        const TRect& r = control->Rect();
        screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen->Pump();
        screen->Pump();
    }
    CStarterContent content;
    std::unique_ptr<CTestDesktop> screen;
};

TEST_F(CustomMapScreenTest, TheMapsKingdomsMakeTheRowsAndTheMapSettlesTheLists) {
    EXPECT_EQ(OpenCustomMapSetupScreen(screen->Desktop(), "No Such Map.wmp"), nullptr);
    EXPECT_EQ(GetCustomMapSetup(), nullptr);

    ASSERT_NE(OpenCustomMapSetupScreen(screen->Desktop(), "Four Fords.wmp"), nullptr);
    CustomMapSetup* setup = GetCustomMapSetup();
    ASSERT_NE(setup, nullptr);
    screen->Pump();
    const TSetupSlots& slots = setup->Slots();
    EXPECT_EQ(slots.slotCount, 4);
    EXPECT_EQ(slots.players, 4);
    EXPECT_EQ(slots.humanSlot, 0);
    EXPECT_STREQ(setup->PlayerName(), "Kingdom 1");
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(setup->ColourButton(i), nullptr) << i;
        EXPECT_TRUE(setup->NameEntry(i)->HasStyle(WS_VISIBLE)) << i;
        EXPECT_EQ(setup->NameEntry(i)->IsDisabled(), i != 0) << i;
        EXPECT_TRUE(setup->CivilisationList(i)->IsDisabled()) << i; // the map's civilisations
    }
    EXPECT_EQ(setup->ColourButton(4), nullptr);
    EXPECT_FALSE(setup->IsCustomSettings());
    EXPECT_FALSE(setup->PlayersList()->IsDisabled());
    EXPECT_TRUE(setup->DifficultyList()->IsDisabled());
    EXPECT_TRUE(setup->ResourcesList()->IsDisabled());
    EXPECT_EQ(setup->ResourcesList()->GetCurrent(), 3);
    EXPECT_EQ(setup->Settings().difficulty, 1);
    EXPECT_EQ(setup->Settings().fog, 1);
    EXPECT_FALSE(setup->LimitListCtl()->HasStyle(WS_VISIBLE));
    ASSERT_NE(setup->Description(), nullptr);
    EXPECT_STREQ(setup->DescriptionText(), "Four realms, two rivers and four bridges.");
    // Every caption keeps its own text, though the string tables hand out
    // one buffer that each later look-up overwrites.
    std::set<std::string> captions;
    for (const CWindow* child = setup->GetFirstChild(); child; child = child->GetNextSibling())
        if (const auto* caption = dynamic_cast<const CCaptionCtl*>(child); caption && caption->GetText())
            captions.insert(caption->GetText());
    for (const char* text : {"Game type", "Fog of war", "Explore the map", "Own settings", "Map description"})
        EXPECT_EQ(captions.count(text), 1u) << text;
    // The map stays open as the current map while the screen stands.
    EXPECT_NE(GetCurrentMap(), nullptr);
}

TEST_F(CustomMapScreenTest, ClicksSwapColoursLowerThePlayersAndMoveTheHuman) {
    ASSERT_NE(OpenCustomMapSetupScreen(screen->Desktop(), "Four Fords.wmp"), nullptr);
    CustomMapSetup* setup = GetCustomMapSetup();
    screen->Pump();
    const TSetupSlots& slots = setup->Slots();
    const int before0 = slots.slots[0].colour;
    const int before1 = slots.slots[1].colour;
    ASSERT_EQ(before1, (before0 + 1) % 8);
    Click(setup->ColourButton(0));
    EXPECT_EQ(slots.slots[0].colour, before1);
    EXPECT_EQ(slots.slots[1].colour, before0);

    Click(setup->TeamButton(2));
    EXPECT_EQ(slots.slots[2].team, 0);

    // The players list's back arrow: three players, the last row hidden.
    Click(setup->PlayersList()->GetBackArrow());
    EXPECT_EQ(slots.players, 3);
    EXPECT_FALSE(setup->NameEntry(3)->HasStyle(WS_VISIBLE));
    EXPECT_TRUE(setup->NameEntry(2)->HasStyle(WS_VISIBLE));

    // A double click on another name makes that slot the player's.
    const TRect r = setup->NameEntry(2)->Rect();
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    screen->Click(x, y);
    screen->LeftDoubleClick(x, y);
    screen->LeftUp(x, y);
    screen->Pump();
    screen->Pump();
    EXPECT_EQ(slots.humanSlot, 2);
    EXPECT_FALSE(setup->NameEntry(2)->IsDisabled());
    EXPECT_TRUE(setup->NameEntry(0)->IsDisabled());
    EXPECT_STREQ(setup->PlayerName(), "Kingdom 3");

    // Two players: the human's record moves to the last active row.
    Click(setup->PlayersList()->GetBackArrow());
    EXPECT_EQ(slots.players, 2);
    EXPECT_EQ(slots.humanSlot, 1);
    EXPECT_EQ(slots.slots[1].mapPlayer, 3);

    // Esc goes back: the screen and its map are gone.
    screen->PressKey(VK_ESCAPE);
    screen->Pump();
    screen->Pump();
    EXPECT_EQ(GetCustomMapSetup(), nullptr);
    EXPECT_EQ(GetCurrentMap(), nullptr);
}

TEST_F(CustomMapScreenTest, TheAiButtonTakesTheScriptChosenInTheDialogIntoItsSlot) {
    ASSERT_NE(OpenCustomMapSetupScreen(screen->Desktop(), "Four Fords.wmp"), nullptr);
    CustomMapSetup* setup = GetCustomMapSetup();
    screen->Pump();
    auto dialog = [&]() -> CChooseAiDialog* {
        for (CWindow* w = screen->Desktop()->GetFirstChild(); w; w = w->GetNextSibling())
            if (auto* d = dynamic_cast<CChooseAiDialog*>(w))
                return d;
        return nullptr;
    };
    Click(setup->AiButton(2));
    CChooseAiDialog* chooser = dialog();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetRow(), 2);
    ASSERT_GE(chooser->GetList()->GetCount(), 2) << "the starter catalogue lists scripts";
    chooser->SelectRow(1);
    ASSERT_NE(chooser->GetSelectedChoice(), nullptr);
    const std::string path = chooser->GetSelectedChoice()->path;
    ASSERT_FALSE(path.empty());
    Click(chooser->GetOkButton());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(setup->Slots().slots[2].aiScript, path);
    EXPECT_EQ(static_cast<CSheetFrameButton*>(setup->AiButton(2))->GetColumn(), 1);
    EXPECT_EQ(setup->Slots().slots[1].aiScript[0], 0);

    // Played, the script goes to the computer player of that slot.
    FillCustomPlayerSetup(setup->Slots(), setup->PlayerName(), nullptr);
    EXPECT_EQ(GetPlayerSetupTable().aiScript[2], path);

    // The default choice puts the slot back on the default script.
    Click(setup->AiButton(2));
    ASSERT_NE(dialog(), nullptr);
    dialog()->SelectRow(0);
    Click(dialog()->GetOkButton());
    EXPECT_EQ(setup->Slots().slots[2].aiScript[0], 0);
    EXPECT_EQ(static_cast<CSheetFrameButton*>(setup->AiButton(2))->GetColumn(), 0);
}

} // namespace

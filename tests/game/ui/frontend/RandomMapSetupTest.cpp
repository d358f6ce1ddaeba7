// The random-map setup screen on the memory terminal: the SINGLE_RANDOM
// values it loads (each brought into its range) and saves back, the map-size
// rules, and the player's clicks on the slot rows and the settings.
#include "game/ui/frontend/RandomMapSetup.h"

#include "compat/VirtualKeys.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/MountedProgramFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Tests that need only the settings call Load; the others call Open, work the screen with Click
// and Step, and read the results from the setup, or from quor.ini with Saved once the screen has
// closed.
class RandomMapSetupTest : public ::testing::Test {
protected:
    // The configuration and session state are global to the process, so both ends of a test reset
    // them; otherwise one test's settings would show up in the next.
    void SetUp() override {
        InitGameConfig();
        InitGameSessionState();
        program.MakeDir("Data/AI");
    }
    void TearDown() override {
        // The desktop goes before the global state is reset, so no window on it outlives the state
        // it was opened with.
        screen.reset();
        InitGameConfig();
        InitGameSessionState();
    }

    // Loads settings from the given SINGLE_RANDOM lines. Empty text passes a null ini, which
    // stands for nothing saved. The number of terrain sets bounds the terrain index: with 3 sets
    // MAPTERR=7 loads as 2, and with none it stays 0.
    static TRandomSetupSettings Load(const std::string& text, int terrainSets = 3) {
        CHashIni ini;
        TRandomSetupSettings settings;
        if (text.empty()) {
            LoadRandomSetupSettings(nullptr, terrainSets, settings);
            return settings;
        }
        CTempFolder folder;
        const std::string path = folder.Dir() + "quor.ini";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is opened for reading.
        std::ofstream(path) << "[SINGLE_RANDOM]\n" << text;
        std::unique_ptr<CHashIni> file(OpenIniFile(path.c_str(), nullptr));
        // An ASSERT cannot stand here because the function returns a value. If opening fails, the
        // test is marked failed and the null ini loads the defaults.
        EXPECT_NE(file, nullptr);
        LoadRandomSetupSettings(file.get(), terrainSets, settings);
        return settings;
    }

    // Opens the setup on a fresh 800 by 600 desktop. The given text replaces the whole of
    // quor.ini, so it has to bring its own section header. The fakes must point at the desktop
    // before the screen opens. The test does not own the returned screen.
    RandomMapSetup* Open(const std::string& ini = "") {
        // The program's quor.ini always exists; the screen adds its section.
        program.Write("quor.ini", ini.empty() ? "[SETUP]\nDONESETUP=1\n" : ini);
        screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        toolkit.desktop = screen->Desktop();
        session.screen = screen->Desktop();
        return static_cast<RandomMapSetup*>(OpenRandomMapSetupScreen(screen->Desktop()));
    }
    // Clicks the middle of a control. The second pump handles whatever the first one queued. A
    // null control ends only this helper, not the calling test.
    void Click(CWindow* control) {
        ASSERT_NE(control, nullptr);
        const TRect& r = control->Rect();
        screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen->Pump();
        screen->Pump();
    }
    void Step(RandomMapSetup* setup, DWORD id, int times, bool forward = true) {
        for (int i = 0; i < times; ++i) {
            // The list is looked up anew for every click, so no pointer is kept across a change
            // that the previous step caused.
            CDropDownCtl* list = setup->GetDropDown(id);
            ASSERT_NE(list, nullptr);
            Click(forward ? static_cast<CWindow*>(list->GetForwardArrow())
                          : static_cast<CWindow*>(list->GetBackArrow()));
        }
    }
    // A key of SINGLE_RANDOM in the saved quor.ini; -1 when missing.
    int Saved(const char* key) const {
        // Reads the file from disk again, so it sees what the screen really wrote and not what it
        // holds in memory. Get returns nonzero when it fails.
        std::unique_ptr<CHashIni> ini(OpenIniFile((program.Dir() + "quor.ini").c_str(), nullptr));
        std::int32_t value = -1;
        if (!ini || ini->Get("SINGLE_RANDOM", key, value))
            return -1;
        return value;
    }

    // Members are destroyed in reverse order: the desktop first, then the fakes that point at it,
    // and the program folder last.
    CMountedProgramFolder program;
    CFakeToolkitInterface toolkit;
    CFakeToolkitSession session;
    std::unique_ptr<CTestDesktop> screen;
};

// Each row gives ini text and the settings it must load as; the result is then saved and loaded
// once more.
TEST_F(RandomMapSetupTest, IniValuesLoadIntoTheirRangesAndComeBackAsSaved) {
    struct TCase {
        const char* text;
        int players, mapSize, gameType, victory, difficulty, resources, population, mapType, terrain, mapRes;
        int towns, animals, items, cliffs, gateways;
        std::uint32_t value;
    };
    // Out-of-range values move to the nearest end: NUMPL=-4 gives 2 players, MAPSIZE=9 gives index
    // 6 and MAPTYPE=9 gives 5. GAMETYPE=2 loads as 0 even at size index 6. With VICTCOND=2 the
    // value is a multiple of 30 up to 180, so 100 becomes 90 and 5000 becomes 180; with
    // VICTCOND=1, 12345 stays as it is.
    const TCase cases[] = {
        // Nothing saved: two players on the smallest size offered.
        {"", 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30},
        {"NUMPL=8\nMAPSIZE=0\n", 8, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30},
        {"NUMPL=1\nMAPSIZE=1\nVALUE=10\n", 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30},
        {"NUMPL=-4\nMAPSIZE=9\nGAMETYPE=2\nVICTCOND=9\nDIFFLVL=-1\nRES=7\nPOPLIMIT=4\n", 2, 6, 0, 3, 0, 2, 3,
         0, 0, 0, 0, 0, 0, 0, 0, 200},
        {"NUMPL=5\nMAPSIZE=4\nDIFFLVL=1\nRES=1\nPOPLIMIT=2\nMAPTYPE=9\nMAPTERR=7\nMAPRES=3\nMAPGT=2\nMAPANM="
         "1\n"
         "MAPMIT=5\nMAPCLF=1\nMAPGWAYS=-1\n",
         5, 4, 0, 0, 1, 1, 2, 5, 2, 2, 1, 1, 1, 1, 0, 30},
        // A limit is one of its list's values.
        {"VICTCOND=2\nVALUE=100\n", 2, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90},
        {"VICTCOND=2\nVALUE=5000\n", 2, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 180},
        {"VICTCOND=3\nVALUE=1000\n", 2, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000},
        {"VICTCOND=1\nVALUE=12345\n", 2, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12345},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TRandomSetupSettings s = Load(c.text);
        EXPECT_EQ(s.players, c.players);
        EXPECT_EQ(s.mapSizeIndex, c.mapSize);
        EXPECT_EQ(s.gameType, c.gameType);
        EXPECT_EQ(s.victory, c.victory);
        EXPECT_EQ(s.difficulty, c.difficulty);
        EXPECT_EQ(s.resources, c.resources);
        EXPECT_EQ(s.populationLimit, c.population);
        EXPECT_EQ(s.mapType, c.mapType);
        EXPECT_EQ(s.terrain, c.terrain);
        EXPECT_EQ(s.mapResources, c.mapRes);
        EXPECT_EQ(s.noTowns, c.towns);
        EXPECT_EQ(s.noAnimals, c.animals);
        EXPECT_EQ(s.noItems, c.items);
        EXPECT_EQ(s.noCliffs, c.cliffs);
        EXPECT_EQ(s.noGateways, c.gateways);
        EXPECT_EQ(s.value, c.value);

        // What is saved loads back the same.
        CHashIni ini;
        SaveRandomSetupSettings(ini, s);
        TRandomSetupSettings again;
        // The terrain count must match the default of Load, or the second load could limit the
        // index differently.
        LoadRandomSetupSettings(&ini, 3, again);
        // Comparing the whole record byte by byte covers a newly added field without a change
        // here, but padding bytes count as well.
        EXPECT_EQ(std::memcmp(&again, &s, sizeof s), 0);
    }
    // Without a terrain set the index stays 0.
    EXPECT_EQ(Load("MAPTERR=4\n", 0).terrain, 0);
}

TEST_F(RandomMapSetupTest, TheMapSizeRulesFollowTheSize) {
    struct TCase {
        int size;
        int slots;
        // Indices of the map types that the size rules out.
        std::vector<int> disabled;
        bool gameType2;
    };
    const TCase cases[] = {
        {64, 4, {1, 2, 4}, false}, {96, 6, {1, 4}, false}, {128, 8, {1}, false},
        {192, 8, {}, true},        {256, 8, {}, true},     {512, 8, {}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.size);
        const TMapSizeRules rules = MapSizeRules(c.size);
        EXPECT_EQ(rules.slotCount, c.slots);
        EXPECT_EQ(rules.gameType2, c.gameType2);
        // Checks every type in both directions, so a type disabled by mistake fails just as a
        // missing one does.
        for (int t = 0; t < kRandomMapTypes; ++t)
            EXPECT_EQ(rules.mapTypeDisabled[t],
                      std::find(c.disabled.begin(), c.disabled.end(), t) != c.disabled.end())
                << t;
    }
    // Step times enabled entries gives the largest limit: 30 * 6 = 180 for victory condition 2,
    // the value that VALUE=5000 loads as above. Condition 0 has no limit, hence step 0.
    EXPECT_EQ(LimitStep(2), 30);
    EXPECT_EQ(LimitItemsEnabled(2), 6);
    EXPECT_EQ(LimitStep(3), 200);
    EXPECT_EQ(LimitItemsEnabled(3), 10);
    EXPECT_EQ(LimitStep(0), 0);
}

TEST_F(RandomMapSetupTest, AFirstStartHasEveryFeatureOnAndTheSmallestSizesOff) {
    RandomMapSetup* setup = Open();
    ASSERT_NE(setup, nullptr);
    screen->Pump();
    // Row 1 of a box means the feature is on, while the settings store the opposite: a ticked
    // cliffs box goes with noCliffs 0.
    for (DWORD id :
         {kRmTownsId, kRmAnimalsId, kRmGatewaysId, kRmItemsId, kRmCliffsId, kRmFogId, kRmExploreId})
        EXPECT_EQ(setup->GetCheckBox(id)->GetRow(), 1) << id;
    CDropDownCtl* sizes = setup->GetDropDown(kRmMapSizeId);
    EXPECT_FALSE(sizes->IsEntryEnabled(0));
    EXPECT_FALSE(sizes->IsEntryEnabled(1));
    EXPECT_EQ(sizes->GetCurrent(), 2);
    EXPECT_EQ(setup->GetMapSize(), 128);
    EXPECT_EQ(setup->GetSettings().players, 2);
    // Two rows stand; the others are hidden.
    EXPECT_TRUE(setup->GetNameEntry(1)->HasStyle(WS_VISIBLE));
    // Slots count from 0, so with two players the rows 0 and 1 show and row 2 is the first hidden
    // one.
    EXPECT_FALSE(setup->GetNameEntry(2)->HasStyle(WS_VISIBLE));
    EXPECT_STREQ(setup->GetSlot(0).name, "Player");

    // A feature box turns its feature off; stepping back past the smallest
    // size offered wraps to the largest.
    Click(setup->GetCheckBox(kRmCliffsId));
    EXPECT_EQ(setup->GetSettings().noCliffs, 1);
    EXPECT_EQ(setup->GetCheckBox(kRmCliffsId)->GetRow(), 0);
    // From index 2 a step back skips the disabled entries 1 and 0 and lands on the last, index 6,
    // which is size 512.
    Step(setup, kRmMapSizeId, 1, false);
    EXPECT_EQ(setup->GetMapSize(), 512);

    // Escape leaves and keeps the settings.
    screen->Desktop()->SetFocus(setup);
    // The key goes to the focused window, so the setup needs the focus first. From here on the
    // test asks GetRandomMapSetup and leaves its old pointer alone.
    screen->KeyUp(VK_ESCAPE);
    screen->Pump();
    EXPECT_EQ(GetRandomMapSetup(), nullptr);
    // The two changes made above are saved, and the untouched player count and towns flag are
    // written along with them.
    EXPECT_EQ(Saved("MAPCLF"), 1);
    EXPECT_EQ(Saved("MAPSIZE"), 6);
    EXPECT_EQ(Saved("NUMPL"), 2);
    EXPECT_EQ(Saved("MAPGT"), 0);
}

TEST_F(RandomMapSetupTest, ChangingTheSizeResetsWhatItCannotHoldAndKeepsTheRest) {
    // Size index 3 is 192, a size that allows every map type and game type 2, so both can be
    // chosen before the map shrinks.
    RandomMapSetup* setup = Open("[SINGLE_RANDOM]\nMAPSIZE=3\nNUMPL=6\n");
    screen->Pump();
    ASSERT_EQ(setup->GetMapSize(), 192);
    EXPECT_EQ(setup->GetSettings().players, 6);
    EXPECT_TRUE(setup->GetDropDown(kRmMapTypeId)->IsEntryEnabled(1));
    Step(setup, kRmMapTypeId, 1);
    Step(setup, kRmGameTypeId, 2);
    EXPECT_EQ(setup->GetSettings().mapType, 1);
    EXPECT_EQ(setup->GetSettings().gameType, 2);

    // At 128 map type 1 and game type 2 are ruled out, so both fall back to 0. Six players still
    // fit the eight slots and stay.
    Step(setup, kRmMapSizeId, 1, false);
    EXPECT_EQ(setup->GetMapSize(), 128);
    EXPECT_EQ(setup->GetSettings().mapType, 0);
    EXPECT_EQ(setup->GetSettings().gameType, 0);
    EXPECT_FALSE(setup->GetDropDown(kRmMapTypeId)->IsEntryEnabled(1));
    EXPECT_FALSE(setup->GetDropDown(kRmGameTypeId)->IsEntryEnabled(2));
    EXPECT_EQ(setup->GetSettings().players, 6);
    EXPECT_TRUE(setup->GetNameEntry(5)->HasStyle(WS_VISIBLE));
    EXPECT_FALSE(setup->GetNameEntry(6)->HasStyle(WS_VISIBLE));

    // The time limit list: six of ten values, one step at first.
    Step(setup, kRmVictoryId, 2);
    EXPECT_EQ(setup->GetSettings().victory, 2);
    CDropDownCtl* limit = setup->GetDropDown(kRmLimitId);
    EXPECT_TRUE(limit->HasStyle(WS_VISIBLE));
    EXPECT_EQ(setup->GetSettings().value, 30u);
    EXPECT_TRUE(limit->IsEntryEnabled(5));
    EXPECT_FALSE(limit->IsEntryEnabled(6));
    // Two steps from the first entry: 30, 60, 90.
    Step(setup, kRmLimitId, 2);
    EXPECT_EQ(setup->GetSettings().value, 90u);
}

TEST_F(RandomMapSetupTest, RowsSwapColoursCycleTeamsTakeScriptsAndKeepTheHumanAmongThePlayers) {
    // Gives the AI dialog a script to list; it is picked below as row 1, and the slot then holds
    // its path under DATA\AI.
    program.Write("Data/AI/ai.ini", "[scripts]\nStandard = random.ais\n");
    RandomMapSetup* setup = Open("[SINGLE_RANDOM]\nNUMPL=4\n");
    screen->Pump();

    // The colour that slot 1 moves to was slot 2's: they swap.
    Click(setup->GetRowButton(kRmColourId, 1));
    // Swapping instead of just advancing keeps two slots from sharing a colour.
    EXPECT_EQ(setup->GetSlot(1).colour, 2);
    EXPECT_EQ(setup->GetSlot(2).colour, 1);
    for (int i = 0; i < 5; ++i)
        Click(setup->GetRowButton(kRmTeamId, 3));
    // Team 4 is the last; the next click wraps to 0.
    EXPECT_EQ(setup->GetSlot(3).team, 4);
    Click(setup->GetRowButton(kRmTeamId, 3));
    EXPECT_EQ(setup->GetSlot(3).team, 0);

    // The AI button opens the dialog for the row; its choice lands there.
    Click(setup->GetRowButton(kRmAiId, 2));
    CChooseAiDialog* dialog = nullptr;
    // The dialog is found by its type among the desktop's children.
    for (CWindow* w = screen->Desktop()->GetFirstChild(); w; w = w->GetNextSibling())
        if (auto* d = dynamic_cast<CChooseAiDialog*>(w))
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetRow(), 2);
    dialog->SelectRow(1);
    Click(dialog->GetOkButton());
    EXPECT_STREQ(setup->GetSlot(2).aiScript, "DATA\\AI\\random.ais");

    // A double click on another row's name makes it the human's.
    const std::string heroName = setup->GetSlot(3).name;
    const TRect& name = setup->GetNameEntry(3)->Rect();
    const int x = (name.left + name.right) / 2;
    const int y = (name.top + name.bottom) / 2;
    // A double click arrives as press, release, double click, release, so the test sends the first
    // full click too.
    screen->MouseMove(x, y);
    screen->LeftDown(x, y);
    screen->LeftUp(x, y);
    screen->LeftDoubleClick(x, y);
    screen->LeftUp(x, y);
    screen->Pump();
    screen->Pump();
    // The two records trade places: the human's name goes to slot 3 and that slot's old name to
    // slot 0. Only the human's name field can be edited, so the enabled state moves with it.
    EXPECT_EQ(setup->GetHumanSlot(), 3);
    EXPECT_STREQ(setup->GetSlot(3).name, "Player");
    EXPECT_EQ(setup->GetSlot(0).name, heroName);
    EXPECT_STREQ(setup->GetNameEntry(3)->GetText(), "Player");
    EXPECT_FALSE(setup->GetNameEntry(3)->IsDisabled());
    EXPECT_TRUE(setup->GetNameEntry(0)->IsDisabled());

    // Fewer players than the human's slot: the human's record moves to the
    // last slot that plays.
    Step(setup, kRmPlayersId, 2, false);
    // Four players less two leaves slots 0 and 1, so the human in slot 3 moves to slot 1.
    EXPECT_EQ(setup->GetSettings().players, 2);
    EXPECT_EQ(setup->GetHumanSlot(), 1);
    EXPECT_STREQ(setup->GetSlot(1).name, "Player");
    EXPECT_STREQ(setup->GetPlayerName(), "Player");
}

} // namespace

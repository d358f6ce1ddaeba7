// The in-game menu on the memory terminal over the command fixture: which
// buttons each kind of game allows, the last button's caption, keys that act
// only where their button may be used, the pause it holds, and the commands
// its quit button sends in each kind of game.
#include "compat/VirtualKeys.h"
#include "engine/files/HashIni.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/CommandPackets.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/Quests.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameMenu.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/ui/ingame/QuestsWindow.h"
#include "game/ui/sound/SoundChannels.h"
#include "game/ui/sound/SoundOptions.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One row describes a kind of game and the menu it must produce. The first five flags are inputs
// that Arrange puts into the session; the rest is what the tests expect, so a new kind of game
// needs only a new row.
struct TMenuCase {
    const char* name;
    bool network;
    bool defeated;
    bool gameOver;
    bool saveBlocked;
    bool quests;
    // Indexed with the kMenuButton constants, so the order of the values must match theirs.
    bool enabled[kMenuButtonCount]; // instructions, load, save, options, restart, quit, back
    const char* quitKey;
    std::uint8_t quitCommand; // what the quit button schedules
};

// The three network rows step through the last button's captions. Defeat turns "surr" into
// "disconnect", and a finished game gives "quit" even though the player is also marked defeated. A
// forbidden save clears only the third flag, and missing quests clear only the first.
const TMenuCase kCases[] = {
    {"one player", false, false, false, false, true, {1, 1, 1, 1, 1, 1, 1}, "quit", kCommandQuitGame},
    {"no quests", false, false, false, false, false, {0, 1, 1, 1, 1, 1, 1}, "quit", kCommandQuitGame},
    {"saving forbidden", false, false, false, true, true, {1, 1, 0, 1, 1, 1, 1}, "quit", kCommandQuitGame},
    {"network", true, false, false, false, true, {0, 0, 0, 1, 0, 1, 1}, "surr", kCommandResign},
    {"network, defeated",
     true,
     true,
     false,
     false,
     true,
     {0, 0, 0, 1, 0, 1, 1},
     "disconnect",
     kCommandDisconnect},
    {"network, game over", true, true, true, false, true, {0, 0, 0, 1, 0, 1, 1}, "quit", kCommandQuitGame},
};

class InGameMenuTest : public cmdtest::CCommandWorldTest {
protected:
    // The desktop must exist before the toolkit fakes are given its pointer. Player 1 is made
    // local because Arrange marks that player's setup as defeated and the resign command is
    // expected to carry that number.
    void SetUp() override {
        CCommandWorldTest::SetUp();
        GetHudLayout() = tagHudLayout{};
        GetHudLayout().style = kHudStyleLeft;
        screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        toolkit.desktop = screen->Desktop();
        toolkitSession.screen = screen->Desktop();
        GetPlayerSetupTable().localPlayer = 1;
        GetGameSessionState().gameExists = 1;
        // The options would start the sound output for a switched-on sound.
        ResetSoundOptions();
    }
    // Windows a test left open are deleted while the desktop still exists, and only then is the
    // screen released. Deleting a null pointer does nothing, so windows that were never opened
    // need no check.
    void TearDown() override {
        delete GetGameMenu();
        delete GetLoadDialog();
        delete GetSaveDialog();
        delete GetOptionsDialog();
        delete GetQuestsWindow();
        DoneSound();
        ResetSoundOptions();
        FreeQuests();
        screen.reset();
        GetHudLayout() = tagHudLayout{};
        InitGameSessionState();
        CCommandWorldTest::TearDown();
    }
    // Every flag is written for each row, including the false ones, so nothing carries over from
    // the row before. The toolkit's own network flag is not touched here; tests that loop over the
    // rows set it themselves.
    void Arrange(const TMenuCase& c) {
        TGameSessionState& s = GetGameSessionState();
        s.networkGame = c.network ? 1 : 0;
        s.gameOver = c.gameOver ? 1 : 0;
        s.saveBlocked = c.saveBlocked ? 1 : 0;
        GetPlayerSetup(1)->defeated = c.defeated ? 1 : 0;
        // Quests are emptied first, otherwise one added for an earlier row would still enable the
        // instructions button in the "no quests" row.
        FreeQuests();
        if (c.quests)
            AddLoadedQuest(1, "Hold the ford", "Keep the bridge for ten days.");
    }
    // Hands the key release straight to the window, without the desktop's message queue. The
    // handler may close the window, so callers afterwards ask the getter again and do not use the
    // old pointer.
    static void Key(CWindow* window, int key) {
        tagWndMsg msg{};
        msg.dwMessage = WMSG_KEYUP;
        msg.wParam = WPARAM(key);
        window->OnMessage(&msg);
    }
    // Decodes every command scheduled since the fixture started, not just the new ones. A test
    // that wants only its own commands notes the size first and compares with it.
    std::vector<TCommandFields> Issued() {
        std::vector<TCommandFields> found;
        for (const tagSessionCommand& c : lockstep->GetCommands()) {
            TCommandFields f;
            EXPECT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), f), nullptr);
            found.push_back(f);
        }
        return found;
    }

    CFakeToolkitInterface toolkit;
    CFakeToolkitWeather weather;
    CFakeToolkitSession toolkitSession;
    std::unique_ptr<CTestDesktop> screen;
};

TEST_F(InGameMenuTest, ButtonsCaptionAndPauseFollowTheKindOfGame) {
    for (const TMenuCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange(c);
        toolkitSession.network = c.network;
        // The fake session adds up pauses and resumes over the whole test, so both are cleared to
        // count one menu at a time.
        toolkitSession.pauses.clear();
        toolkitSession.resumes = 0;
        const TGameMenuState state = GetGameMenuState();
        EXPECT_STREQ(state.quitKey, c.quitKey);
        OpenGameMenu();
        CGameMenu* menu = GetGameMenu();
        ASSERT_NE(menu, nullptr);
        // The computed state and the open menu are checked against the same row, which catches a
        // menu that does not follow the state.
        for (int b = 0; b < kMenuButtonCount; ++b) {
            EXPECT_EQ(state.enabled[b], c.enabled[b]) << b;
            EXPECT_EQ(menu->IsEnabled(b), c.enabled[b]) << b;
        }
        EXPECT_STREQ(menu->GetQuitKey(), c.quitKey);
        // One machine's game waits while the menu stands; Escape goes back.
        EXPECT_EQ(toolkitSession.pauses.size(), c.network ? 0u : 1u);
        Key(menu, VK_ESCAPE);
        EXPECT_EQ(GetGameMenu(), nullptr);
        EXPECT_EQ(toolkitSession.resumes, c.network ? 0 : 1);
    }
}

TEST_F(InGameMenuTest, KeysActOnlyWhereTheirButtonMayBeUsed) {
    struct TKey {
        int key;
        int button;
        // Tells whether the window belonging to this key is now open. The lambdas capture nothing,
        // so they convert to plain function pointers.
        bool (*opened)();
    };
    const TKey keys[] = {
        {'I', kMenuButtonInstructions, [] { return GetQuestsWindow() != nullptr; }},
        {'L', kMenuButtonLoad, [] { return GetLoadDialog() != nullptr; }},
        {'S', kMenuButtonSave, [] { return GetSaveDialog() != nullptr; }},
        {'O', kMenuButtonOptions, [] { return GetOptionsDialog() != nullptr; }},
    };
    for (const TMenuCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange(c);
        toolkitSession.network = c.network;
        for (const TKey& k : keys) {
            SCOPED_TRACE(std::string(1, char(k.key)));
            // An accepted key closes the menu, so each key gets a fresh one.
            OpenGameMenu();
            CGameMenu* menu = GetGameMenu();
            ASSERT_NE(menu, nullptr);
            Key(menu, k.key);
            if (c.enabled[k.button]) {
                EXPECT_EQ(GetGameMenu(), nullptr);
                EXPECT_TRUE(k.opened());
            } else {
                // A disabled button's key leaves the menu as it was.
                EXPECT_EQ(GetGameMenu(), menu);
                EXPECT_FALSE(k.opened());
                delete menu;
            }
            // Whichever window the key opened is removed, so that the next key's check cannot be
            // satisfied by an old one.
            delete GetLoadDialog();
            delete GetSaveDialog();
            delete GetOptionsDialog();
            delete GetQuestsWindow();
        }
        // Restart in a network game: nothing happens and the menu stays.
        if (!c.enabled[kMenuButtonRestart]) {
            OpenGameMenu();
            CGameMenu* menu = GetGameMenu();
            Key(menu, 'R');
            EXPECT_EQ(GetGameMenu(), menu);
            delete menu;
        }
    }
    // Opening windows and pressing disabled keys must not schedule any command, over all rows
    // together.
    EXPECT_TRUE(Issued().empty());
}

TEST_F(InGameMenuTest, QuitSendsTheCommandOfTheKindOfGame) {
    for (const TMenuCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange(c);
        toolkitSession.network = c.network;
        // Commands pile up from row to row. In the third row two are already there, the key makes
        // it three, and erasing the first two leaves the new one at index 0.
        const std::size_t before = Issued().size();
        OpenGameMenu();
        ASSERT_NE(GetGameMenu(), nullptr);
        Key(GetGameMenu(), 'Q');
        EXPECT_EQ(GetGameMenu(), nullptr);
        std::vector<TCommandFields> issued = Issued();
        ASSERT_EQ(issued.size(), before + 1);
        issued.erase(issued.begin(), issued.begin() + std::ptrdiff_t(before));
        EXPECT_EQ(issued[0].code, c.quitCommand);
        if (c.quitCommand == kCommandQuitGame) {
            EXPECT_EQ(issued[0].restart, 1);
        }
        if (c.quitCommand == kCommandResign) {
            EXPECT_EQ(issued[0].player, 1);
        }
    }
}

TEST_F(InGameMenuTest, OptionsActAtOnceSendTheSpeedOnceAndAreWrittenToTheSettings) {
    InitGameConfig();
    ResetSoundOptions();
    const std::size_t before = Issued().size();
    OpenOptionsDialog(false);
    COptionsDialog* dialog = GetOptionsDialog();
    ASSERT_NE(dialog, nullptr);
    // One machine's game waits while the options stand.
    EXPECT_EQ(toolkitSession.pauses.size(), 1u);

    dialog->OnSlider(kOptionsScrollSpeedId, 3);
    EXPECT_EQ(GetGameConfig().scrollSpeed, 3);
    // The expected values are those after a single Apply from the reset settings: the first three
    // switches start on, the last two start off.
    const struct {
        DWORD id;
        bool checkedAfter;
    } toggles[] = {
        {kOptionsUnitSoundsId, false}, {kOptionsBuildingSoundsId, false}, {kOptionsDayNightId, false},
        {kOptionsWeatherId, true},     {kOptionsHardwareCursorId, true},
    };
    for (const auto& t : toggles) {
        dialog->Apply(t.id);
        EXPECT_EQ(dialog->IsChecked(t.id), t.checkedAfter) << t.id;
    }
    EXPECT_EQ(GetSoundOptions().playUnitSounds, 0u);
    EXPECT_EQ(GetGameConfig().hardwareCursor, 1);
    // The game speed waits for the dialog to close, then goes as one command.
    dialog->OnSlider(kOptionsGameSpeedId, 4);
    // Only the last position counts: moving to 4 and then to 3 schedules nothing yet, and closing
    // sends a single command whose value for position 3 is 15.
    dialog->OnSlider(kOptionsGameSpeedId, 3);
    EXPECT_EQ(Issued().size(), before);
    dialog->Apply(kOptionsOkId);
    EXPECT_EQ(GetOptionsDialog(), nullptr);
    EXPECT_EQ(toolkitSession.resumes, 1);
    std::vector<TCommandFields> issued = Issued();
    ASSERT_EQ(issued.size(), before + 1);
    EXPECT_EQ(issued.back().code, kCommandGameSpeed);
    EXPECT_EQ(issued.back().value, 15u);

    // What the configuration saver writes is what the next start reads.
    CHashIni ini;
    WriteConfigKeys(ini);
    ::SaveSoundOptions(&ini);
    // Both sets of settings go back to their defaults between writing and reading, so the values
    // checked below can only have come from the keys in the ini.
    InitGameConfig();
    ResetSoundOptions();
    ReadConfigKeys(ini);
    ::LoadSoundOptions(ini);
    EXPECT_EQ(GetGameConfig().scrollSpeed, 3);
    EXPECT_EQ(GetGameConfig().dayNight, 0);
    EXPECT_EQ(GetGameConfig().weather, 1);
    EXPECT_EQ(GetGameConfig().hardwareCursor, 1);
    EXPECT_EQ(GetSoundOptions().playUnitSounds, 0u);
    EXPECT_EQ(GetSoundOptions().playBuildingSounds, 0u);
    // TearDown does not reset the game configuration, so the changed values are cleared here
    // before other tests run.
    InitGameConfig();
    ResetSoundOptions();
}

} // namespace

// The real program, headless on the starter content: a game saved from the
// in-game menu's save dialog under a new title (a file named from the
// clock), the program quit and started again, the save loaded from the load
// dialog, and the loaded game going on tick for tick as the saved one did.
// The menu's restart and quit, and the options changing the scroll speed,
// the game speed and the HUD layout, in the same real program.
#include "compat/MessageBox.h"
#include "compat/Timer.h"
#include "compat/VirtualKeys.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/ProgramServices.h"
#include "game/session/SavedGame.h"
#include "game/session/SyncCheck.h"
#include "game/net/NetSession.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/ui/frontend/LoadingScreen.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameMenu.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>

namespace {

// The local player's synchronisation value by tick.
using THistory = std::map<std::uint32_t, std::uint32_t>;

// The bytes of a file.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t State() {
    return GetSyncState().values[0];
}

// The saved games of the starter content's save folder with a title.
std::string FindSaveFile(const std::string& title) {
    for (const tagSaveListEntry& e : ListSaveFiles(kListSavedGames))
        if (title == e.title)
            return e.fileName;
    return "";
}

void RemoveFromContentSaves(const std::string& name) {
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator(QUOR_STARTER_CONTENT_DIR, ec)) {
        std::string folder = dir.path().filename().string();
        for (char& ch : folder)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (folder != "save")
            continue;
        for (const auto& file : std::filesystem::directory_iterator(dir.path(), ec)) {
            std::string base = file.path().filename().string();
            for (char& ch : base)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (base == name)
                std::filesystem::remove(file.path(), ec);
        }
    }
}

// The program's clock moves a fixed step per frame pass, so that the tick
// lengths the players agree on, and with them the game, are the same in
// every run.
class ProgramSaveLoadTest : public CProgramClockTest {
protected:
    int RunSteadily(const std::string& commandLine, const std::function<bool()>& watch) {
        return Run(commandLine, [&] {
            AdvanceTestClock(50000);
            return watch();
        });
    }
    // Runs the game saved at `start`; once it stands (ten frames after its
    // view came), `each` is called every frame, then the test's steps.
    int PlayInGame(const std::string& start, std::vector<TFrameStep> steps,
                   const std::function<void()>& each = {}) {
        int frames = 0;
        CFrameSteps taken(std::move(steps));
        return RunSteadily("\"" + start + "\"", [&] {
            if (!GetGameView() || !Window() || !GetGameSessionState().gameExists || ++frames < 10)
                return false;
            if (each)
                each();
            return taken();
        });
    }
    // The steps from the game to the load dialog, as the player opens it:
    // the in-game menu (F10), its load key, then the list of saved games.
    // `opened` tells whether the dialog came.
    static std::vector<TFrameStep> ToLoadDialog(bool* opened = nullptr) {
        std::vector<TFrameStep> steps = MenuKeySteps('L');
        steps.push_back([opened] {
            CLoadDialog* dialog = GetLoadDialog();
            if (opened)
                *opened = dialog != nullptr;
            if (!dialog)
                return kStepEnd;
            dialog->SetMode(kListSavedGames);
            return 1;
        });
        return steps;
    }
    // Chooses the row of the file in the open load dialog and presses
    // Return; false when the list does not show it.
    static bool LoadFromList(const std::string& fileName) {
        CLoadDialog* dialog = GetLoadDialog();
        bool listed = false;
        for (std::size_t i = 0; dialog && i < dialog->GetFiles().Size(); ++i) {
            if (fileName == dialog->GetFiles().At(i).fileName) {
                listed = true;
                dialog->SelectRow(i);
            }
        }
        if (listed)
            Press(VK_RETURN);
        return listed;
    }
    std::string MakeStart() { return SaveStartedMap(m_folder.Dir() + "start.wsv", "Two Camps", 20); }
    CTempFolder m_folder;
};

TEST_F(ProgramSaveLoadTest, AGameSavedFromTheMenuLoadsFromTheLoadDialogAndGoesOnAlike) {
    const std::string start = MakeStart();
    ASSERT_FALSE(start.empty());
    const std::string title =
        "Before the ford " + std::to_string(reinterpret_cast<std::uintptr_t>(&m_folder));
    constexpr std::uint32_t kTicksAfter = 40;

    // The first run: the save, then the ticks after it.
    bool installed = false;
    bool saveOpened = false;
    std::uint32_t savedTick = 0;
    std::string fileName;
    THistory saved;
    std::vector<TFrameStep> steps = {[&] {
        installed = IsGameMenuInstalled() && typeid(GetProgramServices()) == typeid(CInGameProgramServices);
        return 0;
    }};
    for (TFrameStep& step : MenuKeySteps('S'))
        steps.push_back(std::move(step));
    steps.push_back([&] {
        saveOpened = GetSaveDialog() != nullptr;
        if (!saveOpened)
            return kStepEnd;
        GetSaveDialog()->SetTypedTitle(title.c_str());
        Press(VK_RETURN);
        return 0;
    });
    steps.push_back([&] {
        if (GetSaveDialog())
            return kStepStay;
        savedTick = Tick();
        fileName = FindSaveFile(title);
        return 0;
    });
    steps.push_back([&] { return Tick() >= savedTick + kTicksAfter ? kStepEnd : kStepStay; });
    ASSERT_EQ(PlayInGame(start, std::move(steps), [&] { saved[Tick()] = State(); }), 0);
    EXPECT_TRUE(installed);
    ASSERT_TRUE(saveOpened);
    ASSERT_FALSE(fileName.empty());
    // A new title makes a file named from the clock: thirteen digits.
    EXPECT_EQ(fileName.size(), std::string("1261113220509.wsv").size());
    EXPECT_EQ(GetLoadingScreenCount(), 0);

    // The second run: the program started again loads it from the dialog.
    Reset();
    bool loadOpened = false;
    bool listed = false;
    THistory loaded;
    steps = ToLoadDialog(&loadOpened);
    steps.push_back([&] {
        listed = LoadFromList(fileName);
        return listed ? 0 : kStepEnd;
    });
    steps.push_back([&] {
        if (GetLoadDialog())
            return kStepStay;
        loaded[Tick()] = State();
        return 0;
    });
    steps.push_back([&] {
        loaded[Tick()] = State();
        return Tick() >= savedTick + kTicksAfter ? kStepEnd : kStepStay;
    });
    ASSERT_EQ(PlayInGame(start, std::move(steps)), 0);
    RemoveFromContentSaves(fileName);
    EXPECT_TRUE(loadOpened);
    EXPECT_TRUE(listed);
    ASSERT_FALSE(loaded.empty());
    // The loaded game stands at the tick of the save (a tick may run in the
    // pass that closed the save dialog) and goes on as the saved one did.
    const std::uint32_t loadTick = loaded.begin()->first;
    EXPECT_LE(loadTick, savedTick);
    EXPECT_GE(loadTick + 1, savedTick);
    int compared = 0;
    for (const auto& [tick, sync] : loaded) {
        if (tick <= loadTick)
            continue;
        const auto it = saved.find(tick);
        if (it == saved.end())
            continue;
        EXPECT_EQ(sync, it->second) << "sync at tick " << tick;
        ++compared;
    }
    EXPECT_GE(compared, 30);
}

TEST_F(ProgramSaveLoadTest, ADamagedSaveIsListedAndRefusedWhileTheGameGoesOn) {
    const std::string start = MakeStart();
    ASSERT_FALSE(start.empty());
    // The header is whole, the directory and data after it are cut off.
    std::string bytes = ReadBytes(start);
    ASSERT_GT(bytes.size(), kSaveHeaderSize + 64);
    bytes.resize(kSaveHeaderSize + 64);
    const std::string name =
        "damaged" + std::to_string(reinterpret_cast<std::uintptr_t>(&m_folder) % 100000) + ".wsv";
    const std::filesystem::path folder = std::filesystem::path(QUOR_STARTER_CONTENT_DIR) / "Save";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / name, std::ios::binary);
        out << bytes;
    }
    bool listed = false;
    bool refused = false;
    std::vector<TFrameStep> steps = ToLoadDialog();
    steps.push_back([&] {
        listed = LoadFromList(name);
        return listed ? 2 : kStepEnd;
    });
    steps.push_back([&] {
        const CMsgBox* box = GetCurrentMsgBox();
        // The dialog stays with a message over it, and the game with it.
        refused = GetLoadDialog() != nullptr && box != nullptr && GetGameSessionState().gameExists;
        return kStepEnd;
    });
    PlayInGame(start, std::move(steps));
    std::error_code ec;
    std::filesystem::remove(folder / name, ec);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(refused);
}

// A damaged saved game named on the command line says, in one message, the
// game's title (the file's name where the header holds none) and why it does
// not load, and the program goes on at its start screen.
TEST_F(ProgramSaveLoadTest, ADamagedSaveOnTheCommandLineSaysItsTitleAndWhy) {
    const std::string start = MakeStart();
    ASSERT_FALSE(start.empty());
    const std::string whole = ReadBytes(start);
    ASSERT_GT(whole.size(), kSaveHeaderSize + 64);
    std::string otherVersion = whole;
    otherVersion[4] = char(otherVersion[4] + 1);
    const struct {
        const char* file;
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"cut.wsv", whole.substr(0, kSaveHeaderSize + 64),
         "The saved game \"Headless\" cannot be loaded: the file is damaged or cut short."},
        {"other.wsv", otherVersion,
         "The saved game \"Headless\" cannot be loaded: it was saved by another version of the game."},
        {"words.wsv", std::string(600, 'x'),
         "The saved game \"words.wsv\" cannot be loaded: the file is no saved game."},
        {"short.wsv", "ts",
         "The saved game \"short.wsv\" cannot be loaded: the file is missing, unreadable or too short."},
    };
    for (const auto& c : cases) {
        const std::string path = m_folder.Dir() + c.file;
        std::ofstream(path, std::ios::binary) << c.bytes;
        ClearHeadlessMessageBoxLog();
        bool atStart = false;
        RunSteadily("\"" + path + "\"", [&] {
            atStart = GetMainMenu() != nullptr;
            return atStart;
        });
        const std::string log = GetHeadlessMessageBoxLog();
        EXPECT_NE(log.find(c.shown), std::string::npos) << c.file << ": " << log;
        EXPECT_TRUE(atStart) << c.file;
        EXPECT_FALSE(GetGameSessionState().gameExists) << c.file;
    }
}

// A double click on a saved game in the load dialog loads it: the dialog
// closes itself (and its list) from inside the list's own notice, round after
// round, without the list touching what was freed.
TEST_F(ProgramSaveLoadTest, ADoubleClickInTheLoadDialogLoadsTheGameRoundAfterRound) {
    const std::string start = MakeStart();
    ASSERT_FALSE(start.empty());
    const std::string name =
        "dblclick" + std::to_string(reinterpret_cast<std::uintptr_t>(&m_folder) % 100000) + ".wsv";
    const std::filesystem::path folder = std::filesystem::path(QUOR_STARTER_CONTENT_DIR) / "Save";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(start, folder / name, std::filesystem::copy_options::overwrite_existing);
    constexpr int kRounds = 6;
    int loads = 0;
    int frames = 0;
    int step = 0;
    int wait = 0;
    bool lost = false;
    RunSteadily("\"" + start + "\"", [&] {
        if (!GetGameView() || !Window() || !GetGameSessionState().gameExists || ++frames < 10)
            return false;
        if (wait > 0) {
            --wait;
            return false;
        }
        switch (step) {
        case 0:
            if (loads == kRounds)
                return true;
            Press(VK_F1 + 9);
            wait = 2;
            ++step;
            return false;
        case 1:
            Press('L');
            wait = 2;
            ++step;
            return false;
        case 2: {
            CLoadDialog* dialog = GetLoadDialog();
            if (!dialog)
                return lost = true;
            dialog->SetMode(kListSavedGames);
            wait = 1;
            ++step;
            return false;
        }
        case 3: {
            CLoadDialog* dialog = GetLoadDialog();
            const CSaveFileList& files = dialog->GetFiles();
            TRect row{};
            bool shown = false;
            for (std::size_t i = 0; i < files.Size() && !shown; ++i)
                if (name == files.At(i).fileName)
                    shown = dialog->GetList()->EntryRect(dialog->GetList()->EntryAt(int(i)), &row);
            if (!shown)
                return lost = true;
            DoubleClickAt((row.left + row.right) / 2, (row.top + row.bottom) / 2);
            ++step;
            return false;
        }
        default:
            if (GetLoadDialog() || Window()->GetQueuedInputCount() > 0)
                return false;
            if (GetCurrentMsgBox())
                return lost = true;
            ++loads;
            frames = 0;
            step = 0;
            return false;
        }
    });
    std::error_code ec;
    std::filesystem::remove(folder / name, ec);
    EXPECT_FALSE(lost) << "round " << loads + 1 << " stopped at step " << step;
    EXPECT_EQ(loads, kRounds);
}

TEST_F(ProgramSaveLoadTest, TheMenuRestartsAndQuitsAndTheOptionsAct) {
    const std::string start = MakeStart();
    ASSERT_FALSE(start.empty());
    // The settings as the program read them, put back before it writes them.
    TGameConfig before;
    bool saveKeyIgnored = false;
    bool restarted = false;
    bool optionsActed = false;
    bool quitPressed = false;
    std::uint32_t tickBeforeQuit = 0;
    std::uint16_t styleBefore = 0;
    int frames = 0;
    int calls = 0;
    int passesAfterQuit = 0;
    std::vector<TFrameStep> steps = {[&] {
        before = GetGameConfig();
        GetGameSessionState().saveBlocked = 1;
        return 0;
    }};
    const auto add = [&steps](std::vector<TFrameStep> more) {
        for (TFrameStep& step : more)
            steps.push_back(std::move(step));
    };
    add(MenuKeySteps('S'));
    add({[&] {
             saveKeyIgnored = GetGameMenu() && !GetSaveDialog() && GetGameSessionState().pauseReasons != 0;
             GetGameSessionState().saveBlocked = 0;
             Press(VK_ESCAPE);
             return 2;
         },
         [] { return Tick() < 60 ? kStepStay : 0; }});
    add(MenuKeySteps('R'));
    add({[&] {
             restarted = !GetGameMenu() && Tick() < 60 && GetLoadingScreenCount() == 0;
             // The options from the main view's key.
             Press(VK_F1 + 8);
             return 2;
         },
         [&] {
             COptionsDialog* options = GetOptionsDialog();
             if (!options)
                 return kStepEnd;
             styleBefore = GetHudLayout().style;
             options->GetSlider(kOptionsScrollSpeedId)->SetPos(4);
             options->GetSlider(kOptionsGameSpeedId)->SetPos(4);
             options->Apply(styleBefore == kHudStyleBottom ? kOptionsLayoutLeftId : kOptionsLayoutBottomId);
             return 1;
         },
         [] {
             Press(VK_RETURN);
             return 6;
         },
         [&] {
             const std::uint16_t wanted = styleBefore == kHudStyleBottom ? kHudStyleLeft : kHudStyleBottom;
             optionsActed = !GetOptionsDialog() && GetGameConfig().scrollSpeed == 4 &&
                            GetGameView()->GetScrollStep() == 4 * 8 + 16 && GetHudLayout().style == wanted &&
                            GetGameConfig().layoutId == wanted && GetGameSpeed() == 20;
             // The shared settings go back as they were before the program
             // writes them out.
             GetGameConfig() = before;
             LoadHudLayout(styleBefore);
             return 0;
         }});
    add(MenuKeySteps('Q', [&] {
        tickBeforeQuit = Tick();
        quitPressed = true;
    }));
    CFrameSteps taken(std::move(steps));
    RunSteadily("\"" + start + "\"", [&] {
        ++calls;
        if (quitPressed) {
            // The quit command runs at its tick and ends this game; the
            // program goes back to what its command line names.
            if (Tick() < tickBeforeQuit || !GetGameSessionState().gameExists)
                return true;
            return ++passesAfterQuit > 400;
        }
        if (!GetGameView() || !Window() || !GetGameSessionState().gameExists || ++frames < 10)
            return false;
        return taken();
    });
    EXPECT_TRUE(saveKeyIgnored);
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(optionsActed);
    EXPECT_TRUE(quitPressed);
    EXPECT_LE(passesAfterQuit, 400);
    EXPECT_EQ(GetLoadingScreenCount(), 0);
}

} // namespace

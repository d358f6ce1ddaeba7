// A single-player game the way a person starts one: the real program,
// headless on the starter content (in a program folder of the test's own, so
// that what the setup screens keep in quor.ini stays with the test), the
// title clicked away, the main menu's single player button, a button of the
// single-player menu, then the test's own steps on the screens that follow,
// each a click repeated until the screen shows its effect. Once the game
// runs, every pass adds half a second of game time, and the computer
// kingdoms are watched for what they gather and build.
#pragma once

#include "game/buildings/Building.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/Kingdoms.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/MapSelectionScreen.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/SingleMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/units/Gatherer.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <strings.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <string>
#include <vector>

// One step on the screens between the single-player menu and the game: `act`
// (a click) is repeated until `done` holds.
struct TMenuStep {
    const char* what;
    std::function<bool()> done;
    std::function<void()> act;
};

// What the game showed of a computer kingdom.
struct TComputerKingdom {
    std::uint8_t kingdom = 0;
    bool gathered = false;
    bool builtNew = false;
    std::set<const void*> builtAtStart;
};

class CSinglePlayerGameTest : public CProgramClockTest {
protected:
    static constexpr std::uint32_t kPlayMs = 10 * 60 * 1000;
    // Passes between two tries of one step, so that a click is taken (the
    // input, then the messages it posts) before it is tried again.
    static constexpr int kRetryPasses = 20;

    void SetUp() override {
        CProgramClockTest::SetUp();
        // The starter content: its folders made anew (the program lists
        // them) and its files linked; quor.ini copied without what the setup
        // screens kept there, so that they show a first start.
        const std::filesystem::path content = QUOR_STARTER_CONTENT_DIR;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(content, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::filesystem::path relative = it->path().lexically_relative(content);
            const std::filesystem::path to = m_folder.Path() / relative;
            if (it->is_directory())
                std::filesystem::create_directories(to, ec);
            else if (relative != "quor.ini")
                std::filesystem::create_symlink(it->path(), to, ec);
            ASSERT_FALSE(ec) << it->path();
        }
        ASSERT_FALSE(ec);
        std::ifstream in(content / "quor.ini");
        std::string ini, line;
        bool kept = true;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[')
                kept = line.rfind("[SINGLE_", 0) != 0;
            if (kept)
                ini += line + "\n";
        }
        m_folder.Write("quor.ini", ini);
    }

    // The first window of type T on the desktop.
    template <class T> static T* Find() { return FindScreen<T>(); }

    // The list row of a map in the map list (the list names its files in
    // lower case); null when the list does not show it.
    static const tagListEntry* MapRow(const CCustomMapScreen& screen, const char* map) {
        CListCtl* list = screen.GetList();
        for (int i = 0; list && i < list->GetCount(); ++i) {
            const tagListEntry* row = list->EntryAt(i);
            if (row && row->value1 < screen.GetMapCount() &&
                strcasecmp(screen.GetMap(row->value1).fileName, map) == 0)
                return row;
        }
        return nullptr;
    }
    // The starter map chosen in the map list by a click on its row.
    static TMenuStep ChooseStarterMap(const char* map = "Four Fords.wmp") {
        return {"the starter map chosen",
                [map] {
                    const CCustomMapScreen* maps = Find<CCustomMapScreen>();
                    return maps && strcasecmp(maps->GetSelectedName(), map) == 0;
                },
                [map] {
                    const CCustomMapScreen* maps = Find<CCustomMapScreen>();
                    TRect r{};
                    if (const tagListEntry* row = maps ? MapRow(*maps, map) : nullptr;
                        row && maps->GetList()->EntryRect(row, &r))
                        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                }};
    }
    // From the map list to the custom-map setup by its Play button.
    static TMenuStep ToCustomMapSetup() {
        return {"custom-map setup", [] { return GetCustomMapSetup() != nullptr; },
                [] {
                    if (const CCustomMapScreen* maps = Find<CCustomMapScreen>())
                        Click(maps->GetPlayButton());
                }};
    }
    // The setup's Play, clicked until the game runs.
    static TMenuStep PlayTheSetup() {
        return {"play", [] { return false; },
                [] {
                    if (CustomMapSetup* setup = GetCustomMapSetup())
                        Click(setup->PlayButton());
                }};
    }
    // The setup's row of a kingdom of the map; -1 when none.
    static int SlotOfKingdom(CustomMapSetup* setup, int kingdom) {
        int slot = -1;
        for (int i = 0; setup && i < setup->Slots().slotCount; ++i)
            if (setup->Slots().slots[i].mapPlayer == kingdom)
                slot = i;
        return slot;
    }

    // The finished buildings of a kingdom.
    static std::set<const void*> Built(std::uint8_t kingdom) {
        std::set<const void*> built;
        if (const ObjList* list = GetKingdomBuildings(kingdom)) {
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* o = list->First(it); o; o = list->Next(it))
                if (const CWBuilding* building = AsBuilding(o); building && building->IsBuilt())
                    built.insert(o);
        }
        return built;
    }
    // Whether a worker of the kingdom carries a load of gathered goods.
    static bool Carries(std::uint8_t kingdom) {
        if (const ObjList* list = GetKingdomUnits(kingdom)) {
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* o = list->First(it); o; o = list->Next(it))
                if (const auto* g = dynamic_cast<const CWGatherer*>(o); g && g->carriedAmount != 0)
                    return true;
        }
        return false;
    }

    // Runs the program from its start through the single-player menu's
    // button `singleButton` and `steps` to a game, and plays it for ten
    // minutes of game time. The program's exit status.
    int PlayFromMenu(int singleButton, const std::vector<TMenuStep>& steps) {
        std::size_t step = 0;
        int idle = kRetryPasses;
        bool menuLeft = false;
        return Run(
            "",
            [&] {
                if (!Window() || Window()->GetQueuedInputCount() > 0)
                    return false;
                const TGameSessionState& session = GetGameSessionState();
                if (session.gameExists) {
                    // The player clicks through the greeting that the map
                    // opens as its game starts (unless the test clicks).
                    if (m_answerConversations)
                        AnswerConversations();
                    return WatchGame();
                }
                if (m_onFrontEndPass)
                    m_onFrontEndPass();
                AdvanceTestClock(50000);
                if (++idle < kRetryPasses)
                    return false;
                idle = 0;
                if (!menuLeft) {
                    if (CTitleScreen* title = GetTitleScreen()) {
                        ClickAt(title->Rect().left + 100, title->Rect().top + 100);
                    } else if (CSingleMenu* single = GetSingleMenu()) {
                        m_seen.emplace_back("single-player menu");
                        Click(single->GetButton(singleButton));
                        menuLeft = true;
                    } else if (CMainMenu* main = GetMainMenu()) {
                        if (m_seen.empty())
                            m_seen.emplace_back("main menu");
                        Click(main->GetButton(0));
                    }
                    return false;
                }
                while (step < steps.size() && steps[step].done()) {
                    m_seen.emplace_back(steps[step].what);
                    ++step;
                }
                if (step < steps.size())
                    steps[step].act();
                // A test that ends in the front end ends the program there.
                return step >= steps.size() && m_endInFrontEnd;
            },
            m_maxPasses, m_folder.Dir());
    }

    // The game ran its ten minutes with the person as player 1 of three and
    // kingdoms 2 and 3 as computer players that gathered and built.
    void ExpectTwoComputersGatheredAndBuilt() const {
        EXPECT_GE(m_playedMs, kPlayMs);
        EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
        const TPlayerSetupTable& table = GetPlayerSetupTable();
        EXPECT_EQ(table.localPlayer, 1);
        EXPECT_EQ(table.playerCount, 3);
        EXPECT_EQ(table.players[1].controller, kControllerPerson);
        EXPECT_EQ(table.players[4].inUse, 0u);
        EXPECT_EQ(m_difficulty, 1);
        ASSERT_EQ(m_computers.size(), 2u);
        for (const TComputerKingdom& c : m_computers) {
            SCOPED_TRACE("kingdom " + std::to_string(c.kingdom));
            EXPECT_TRUE(c.kingdom == 2 || c.kingdom == 3);
            EXPECT_TRUE(c.gathered);
            EXPECT_TRUE(c.builtNew);
        }
    }

    std::vector<std::string> m_seen; // the screens and steps passed, in order
    bool m_started = false;
    std::uint32_t m_startTime = 0;
    std::uint32_t m_playedMs = 0;
    int m_mapSize = 0;     // of the game's map
    int m_difficulty = -1; // the game's
    std::vector<TComputerKingdom> m_computers;
    // Game time the game is played for, and what a test looks at on each
    // pass before the game and on each pass of it.
    std::uint32_t m_playMs = kPlayMs;
    std::function<void()> m_onFrontEndPass;
    std::function<void()> m_onGamePass;
    // Set: the program ends once every step is done, without a game.
    bool m_endInFrontEnd = false;
    // The bound of frame passes of the whole run.
    int m_maxPasses = 6000;
    // Cleared: the map's conversations are left to the test's own clicks.
    bool m_answerConversations = true;
    // The program folder's quor.ini, as a test changes it before the run.
    std::string ProgramIni() const {
        std::ifstream in(m_folder.Path() / "quor.ini");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteProgramIni(const std::string& text) { m_folder.Write("quor.ini", text); }

private:
    bool WatchGame() {
        AdvanceTestClock(500000);
        if (!m_started) {
            m_started = true;
            m_startTime = GetSessionGameTime();
            m_mapSize = GetGameSessionState().mapSize;
            m_difficulty = GetGameSessionState().difficulty;
            for (std::uint8_t k = 1; k <= 8; ++k)
                if (const tagPlayerSetup* p = GetPlayerSetup(k);
                    p && p->inUse && p->controller == kControllerComputer) {
                    TComputerKingdom computer;
                    computer.kingdom = k;
                    computer.builtAtStart = Built(k);
                    m_computers.push_back(computer);
                }
            return false;
        }
        for (TComputerKingdom& c : m_computers) {
            c.gathered = c.gathered || Carries(c.kingdom);
            if (!c.builtNew)
                for (const void* b : Built(c.kingdom))
                    c.builtNew = c.builtNew || !c.builtAtStart.count(b);
        }
        m_playedMs = GetSessionGameTime() - m_startTime;
        if (m_onGamePass)
            m_onGamePass();
        return m_playedMs >= m_playMs;
    }

    CTempFolder m_folder;
};

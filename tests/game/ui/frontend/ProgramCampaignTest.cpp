// The real program, headless on the starter content: from a normal start by
// clicks alone (the title picture clicked away, the main menu's single-player
// button, the single-player menu's campaign button) to the campaign screen,
// which lists the starter campaign with its first mission chosen; play by a
// click loads that mission as a campaign game, which runs.
#include "compat/Timer.h"
#include "game/net/NetSession.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/CampaignScreen.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/SingleMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/ingame/SpeechBalloons.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ProgramCampaignTest : public CProgramClockTest {
protected:
    void TearDown() override {
        ResetMenuMusic();
        CProgramClockTest::TearDown();
    }

    // Plays the campaign screen's chosen mission once the screen shows it;
    // then watches the game for 40 ticks. True when the run is done.
    bool PlayAndWatch() {
        if (!m_played) {
            CCampaignScreen* screen = FindScreen<CCampaignScreen>();
            if (!screen || !screen->GetChosenMission())
                return false;
            m_campaignShown = true;
            m_chosenCampaign = screen->GetChosenCampaign()->text;
            m_chosenMission = screen->GetChosenMission()->text;
            Click(screen->GetPlayButton());
            m_played = true;
            return false;
        }
        // Once the story is closed the camps greet each other in speech
        // balloons, which hold the game: the player clicks each of them (a
        // balloon of answers on its first answer) until the talk ends.
        if (CSayDialog* balloon = FindScreen<CSayDialog>()) {
            m_greeted = true;
            if (CWindow* answer = balloon->GetOption(0))
                Click(answer);
            else
                Click(balloon);
            return false;
        }
        if (!GetGameSessionState().gameExists || Tick() == 0)
            return false;
        if (!m_firstTick)
            m_firstTick = Tick();
        m_lastTick = Tick();
        m_campaignFlag = GetGameSessionState().campaign;
        m_campaignName = GetGameSessionState().campaignName;
        m_difficulty = GetGameSessionState().difficulty;
        m_screenGone = FindScreen<CCampaignScreen>() == nullptr;
        return m_lastTick >= m_firstTick + 40;
    }
    // The starter campaign's first mission ran as a campaign game.
    void ExpectTheFirstMissionRan() {
        ASSERT_TRUE(m_campaignShown);
        EXPECT_EQ(m_chosenCampaign, "The First Realm");
        EXPECT_EQ(m_chosenMission, "The Lake Border");
        EXPECT_GE(m_firstTick, 1u);
        EXPECT_GE(m_lastTick, m_firstTick + 40);
        EXPECT_EQ(m_campaignFlag, 1u);
        EXPECT_EQ(m_campaignName, "CAMPAIGN\\the first realm.wcm");
        EXPECT_EQ(m_difficulty, 1);
        EXPECT_TRUE(m_screenGone);
        EXPECT_TRUE(m_greeted);
        EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    }

    bool m_played = false;
    bool m_campaignShown = false;
    bool m_screenGone = false;
    bool m_greeted = false;
    std::string m_chosenCampaign, m_chosenMission, m_campaignName;
    std::uint32_t m_firstTick = 0, m_lastTick = 0, m_campaignFlag = 0;
    int m_difficulty = -1;
};

TEST_F(ProgramCampaignTest, FromTheTitleThroughTheMenusToTheFirstMissionOfTheStarterCampaign) {
    ResetMenuMusic();
    std::vector<std::string> seen;
    const auto see = [&](const char* what) {
        if (seen.empty() || seen.back() != what)
            seen.emplace_back(what);
    };
    const int result = Run("", [&] {
        AdvanceTestClock(50000);
        if (!Window() || Window()->GetQueuedInputCount() > 0)
            return false;
        if (m_played)
            return PlayAndWatch();
        if (CTitleScreen* title = GetTitleScreen()) {
            see("title");
            ClickAt(title->Rect().left + 100, title->Rect().top + 100);
        } else if (CMainMenu* main = GetMainMenu()) {
            see("main menu");
            Click(main->GetButton(0));
        } else if (CSingleMenu* single = GetSingleMenu()) {
            see("single-player menu");
            Click(single->GetButton(0));
        } else if (FindScreen<CCampaignScreen>()) {
            see("campaign screen");
            return PlayAndWatch();
        }
        return false;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"title", "main menu", "single-player menu", "campaign screen"}));
    ExpectTheFirstMissionRan();
}

} // namespace

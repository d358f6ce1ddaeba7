// The real program, headless on the starter content, playing the starter
// campaign through: each mission opens with its own story (its text, picture
// and spoken line), the camps' greeting is answered, the rival realms are
// won over (their every unit and building converted, as the kingdom cheat
// does), the win picture stands while the game goes on, and the end-game
// dialog offers the mission the script named, which a click starts; the
// last mission's dialog offers none. And the in-game load dialog opens on
// the saves of the kind of game being played.
#include "compat/Timer.h"
#include "compat/VirtualKeys.h"
#include "game/net/NetSession.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/frontend/ScrollScreen.h"
#include "game/ui/ingame/EndGameDialog.h"
#include "game/ui/ingame/InGameMenu.h"
#include "game/ui/ingame/SpeechBalloons.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every unit and building of the players other than the local one goes
// over to the local player's kingdom.
void WinOverTheRivals() {
    const std::uint8_t local = GetPlayerSetupTable().localPlayer;
    for (std::uint32_t k = 1; k <= 8; ++k) {
        if (k == local)
            continue;
        std::vector<TObjectHandle> handles;
        for (ObjList* list : {GetKingdomUnits(k), GetKingdomBuildings(k)}) {
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* o = list ? list->First(it) : nullptr; o; o = list->Next(it))
                handles.push_back(o->GetHandle());
        }
        for (TObjectHandle handle : handles)
            if (CWVisualObject* o = GetObjectByHandle(handle); o && o->kingdom == k)
                o->ChangeKingdom(local);
    }
}

// What the player met in one mission.
struct TMissionSeen {
    std::string map;
    std::string story;
    std::string speech;
    bool picture = false;
    bool pausedByStory = false;
    bool greeted = false;
    bool endPicture = false;
    bool ranUnderPicture = false;
    std::string label;
    std::string lastButton;
    std::string nextMap;
};

class ProgramCampaignPlayTest : public CProgramClockTest {
protected:
    // A copy of the starter campaign in a folder with a short name and no
    // blank in it (the session keeps a campaign's path in 63 characters).
    std::string CopyCampaign() {
        if (m_short.empty()) {
            char folder[] = "/tmp/qsXXXXXX";
            if (!mkdtemp(folder))
                return "";
            m_short = folder;
        }
        const std::string campaign = m_short + "/realm.wcm";
        std::error_code ec;
        std::filesystem::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "/CAMPAIGN/The First Realm.wcm",
                                   campaign, std::filesystem::copy_options::overwrite_existing, ec);
        return ec ? std::string() : campaign;
    }
    void TearDown() override {
        std::error_code ec;
        if (!m_short.empty())
            std::filesystem::remove_all(m_short, ec);
        CProgramClockTest::TearDown();
    }
    CTempFolder m_folder;
    std::string m_short;
};

TEST_F(ProgramCampaignPlayTest, TheStarterCampaignPlaysThroughMissionByMissionEachWithItsStory) {
    const std::string campaign = CopyCampaign();
    ASSERT_FALSE(campaign.empty());
    std::vector<TMissionSeen> seen;
    enum { kStory, kTalk, kPlay, kEnding, kDialog } step = kStory;
    int waited = 0;
    std::uint32_t tickAtWin = 0;
    const int result = Run(
        "\"" + campaign + "\"",
        [&] {
            AdvanceTestClock(50000);
            if (!Window() || Window()->GetQueuedInputCount() > 0 || !GetGameSessionState().gameExists)
                return false;
            switch (step) {
            case kStory:
                if (CScrollScreen* story = GetScrollScreen()) {
                    TMissionSeen mission;
                    mission.map = GetGameSessionState().mapFileName;
                    mission.story = story->GetText();
                    mission.speech = story->GetSpeechPath();
                    mission.picture = story->HasPicture();
                    mission.pausedByStory = GetGameSessionState().pauseReasons != 0;
                    seen.push_back(mission);
                    Press(VK_RETURN);
                    step = kTalk;
                    waited = 0;
                }
                return ++waited > 400;
            case kTalk:
                if (GetScrollScreen())
                    return false;
                if (CSayDialog* balloon = FindScreen<CSayDialog>()) {
                    seen.back().greeted = true;
                    if (CWindow* answer = balloon->GetOption(0))
                        Click(answer);
                    else
                        Click(balloon);
                    return false;
                }
                if (!seen.back().greeted || GetGameSessionState().pauseReasons != 0)
                    return ++waited > 400;
                step = kPlay;
                waited = 0;
                return false;
            case kPlay:
                if (++waited < 20)
                    return false;
                WinOverTheRivals();
                tickAtWin = Tick();
                step = kEnding;
                waited = 0;
                return false;
            case kEnding:
                if (GetEndPicture()) {
                    seen.back().endPicture = true;
                    if (Tick() > tickAtWin + 2)
                        seen.back().ranUnderPicture = true;
                }
                if (CEndGameDialog* dialog = GetEndGameDialog()) {
                    seen.back().label = dialog->GetLabelText(0);
                    CCaptionCtl* caption = dialog->GetButton(kEndGameStayButton)->GetCaption();
                    seen.back().lastButton = caption ? caption->GetText() : "";
                    seen.back().nextMap = dialog->GetNextMap();
                    if (seen.back().nextMap.empty())
                        return true;
                    Click(dialog->GetButton(kEndGameStayButton));
                    step = kDialog;
                    waited = 0;
                    return false;
                }
                return ++waited > 1000;
            case kDialog:
                // The next mission replaces the game; its story opens it.
                if (GetEndGameDialog())
                    return ++waited > 400;
                step = kStory;
                waited = 0;
                return false;
            }
            return true;
        },
        20000);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");

    const struct {
        const char* map;
        const char* storyStart;
        const char* speech;
        const char* nextMap;
        const char* lastButton;
    } expected[] = {
        {"lake", "Beyond the lake", "SOUND\\Story\\lake.wav", "MAPS\\fords.wmp", "Next mission"},
        {"fords", "The lake is ours", "SOUND\\Story\\fords.wav", "MAPS\\strait.wmp", "Next mission"},
        {"strait", "The fords are won", "SOUND\\Story\\strait.wav", "", "Watch on"},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i].map);
        const TMissionSeen& m = seen[i];
        EXPECT_NE(m.map.find(expected[i].map), std::string::npos) << m.map;
        EXPECT_EQ(m.story.rfind(expected[i].storyStart, 0), 0u) << m.story;
        EXPECT_EQ(m.speech, expected[i].speech);
        EXPECT_TRUE(m.picture);
        EXPECT_TRUE(m.pausedByStory);
        EXPECT_TRUE(m.greeted);
        EXPECT_TRUE(m.endPicture);
        EXPECT_TRUE(m.ranUnderPicture) << "the game goes on under the win picture";
        EXPECT_EQ(m.label, "Victory!");
        EXPECT_EQ(m.lastButton, expected[i].lastButton);
        EXPECT_EQ(m.nextMap, expected[i].nextMap);
    }
    // Every story is its own.
    EXPECT_NE(seen[0].story, seen[1].story);
    EXPECT_NE(seen[1].story, seen[2].story);
}

// The in-game load dialog lists the saves of the kind of game that runs,
// whatever kind it showed when it was last open; from the menus it starts
// where it was left.
TEST_F(ProgramCampaignPlayTest, TheInGameLoadDialogOpensOnTheKindOfTheGameBeingPlayed) {
    const std::string start = SaveStartedMap(m_folder.Dir() + "start.wsv", "Two Camps", 20);
    ASSERT_FALSE(start.empty());
    const std::string campaign = CopyCampaign();
    ASSERT_FALSE(campaign.empty());
    const struct {
        const char* what;
        std::string commandLine;
        int remembered;
        int expected;
    } cases[] = {
        {"a custom map's game after the campaign tab", "\"" + start + "\"", kListCampaignSaves,
         kListSavedGames},
        {"a custom map's game after the demos", "\"" + start + "\"", kListDemos, kListSavedGames},
        {"a campaign's game after the saved games", "\"" + campaign + "\"", kListSavedGames,
         kListCampaignSaves},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        SetLoadDialogMode(c.remembered);
        int mode = -1;
        int frames = 0;
        std::vector<TFrameStep> load = MenuKeySteps('L');
        load.push_back([&] {
            CLoadDialog* dialog = GetLoadDialog();
            if (!dialog)
                return kStepStay;
            mode = dialog->GetMode();
            return kStepEnd;
        });
        CFrameSteps steps(std::move(load));
        const int result = Run(c.commandLine, [&] {
            AdvanceTestClock(50000);
            if (!Window() || Window()->GetQueuedInputCount() > 0 || !GetGameSessionState().gameExists)
                return false;
            if (++frames > 2000)
                return true;
            // The campaign's story and greeting stand first.
            if (GetScrollScreen()) {
                Press(VK_RETURN);
                return false;
            }
            if (CSayDialog* balloon = FindScreen<CSayDialog>()) {
                if (CWindow* answer = balloon->GetOption(0))
                    Click(answer);
                else
                    Click(balloon);
                return false;
            }
            return steps();
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(mode, c.expected);
        EXPECT_EQ(GetLoadDialogMode(), c.expected);
    }
    SetLoadDialogMode(kListSavedGames);
}

} // namespace

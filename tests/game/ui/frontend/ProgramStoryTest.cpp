// The real program, headless on the starter content, started on the starter
// campaign as main starts it: the first mission's opening rule shows its
// story through the scenario's story action; the screen stands over the
// paused game with its picture and crawls; Enter closes it and the game
// goes on.
#include "compat/Timer.h"
#include "compat/VirtualKeys.h"
#include "game/net/NetSession.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/session/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/ScrollScreen.h"
#include "game/ui/sound/SoundChannels.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::uint32_t Tick() {
    const TNetSession* session = GetGameSessionState().netSession;
    return session ? session->GetCurrentTick() : 0;
}

class ProgramStoryTest : public CProgramRunTest {
protected:
    void SetUp() override {
        CProgramRunTest::SetUp();
        SetTestClock(true);
    }
    void TearDown() override {
        SetTestClock(false);
        CProgramRunTest::TearDown();
    }
};

TEST_F(ProgramStoryTest, TheFirstMissionOpensItsStoryOverThePausedGame) {
    const std::string campaign = std::string(QUOR_STARTER_CONTENT_DIR) + "/CAMPAIGN/The First Realm.wcm";
    bool opened = false, picture = false, pausedAtOpen = false, standing = true, crawled = false;
    bool closed = false, resumed = false, speech = true;
    std::uint32_t tickAtOpen = 0, tickLater = 0, tickAfter = 0;
    int firstTop = 0, step = 0, waited = 0;
    const int result = Run("\"" + campaign + "\"", [&] {
        AdvanceTestClock(20000);
        auto* window = dynamic_cast<CMemoryWindow*>(GetProgramState().window);
        if (!window || !GetGameSessionState().gameExists)
            return false;
        CScrollScreen* story = GetScrollScreen();
        switch (step) {
        case 0:
            if (!story)
                return false;
            opened = true;
            picture = story->HasPicture() && !story->IsWide();
            pausedAtOpen = GetGameSessionState().pauseReasons != 0;
            tickAtOpen = Tick();
            firstTop = story->GetTextBox() ? story->GetTextBox()->Rect().top : 0;
            ++step;
            return false;
        case 1:
            // The game stands while the text crawls.
            if (!story) {
                standing = false;
                return true;
            }
            if (++waited < 40)
                return false;
            tickLater = Tick();
            crawled = story->GetTextBox() && story->GetTextBox()->Rect().top < firstTop;
            if (CSoundSystem* sound = GetSoundSystem())
                speech = !sound->HasMixer() || story->GetSpeechChannel() >= 0;
            window->QueueKey(true, VK_RETURN);
            window->QueueKey(false, VK_RETURN);
            ++step;
            return false;
        case 2:
            if (story)
                return false;
            closed = true;
            tickAfter = Tick();
            waited = 0;
            ++step;
            return false;
        default:
            resumed = GetGameSessionState().pauseReasons == 0 && Tick() > tickAfter + 5;
            return resumed || ++waited > 400;
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(pausedAtOpen);
    EXPECT_TRUE(standing);
    EXPECT_EQ(tickLater, tickAtOpen);
    EXPECT_TRUE(crawled);
    EXPECT_TRUE(speech);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(resumed);
}

} // namespace

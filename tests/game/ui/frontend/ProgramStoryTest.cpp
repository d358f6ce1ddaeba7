// The real program, headless on the starter content, started on the starter
// campaign as main starts it: the first mission's opening rule shows its
// story through the scenario's story action; the screen stands over the
// paused game with its picture and crawls; Enter closes it and the game
// goes on.
#include "compat/Timer.h"
#include "compat/VirtualKeys.h"
#include "game/objects/core/SessionServices.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/session/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/ScrollScreen.h"
#include "game/ui/sound/SoundChannels.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The game's clock.
std::uint32_t Clock() {
    return GetGameTime();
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
    // A copy in a folder with a short name and no blank in it: the command
    // line takes a file name without blanks, and the session keeps a
    // campaign's path in 63 characters.
    char folder[] = "/tmp/qsXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string campaign = std::string(folder) + "/realm.wcm";
    std::error_code ec;
    std::filesystem::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "/CAMPAIGN/The First Realm.wcm",
                               campaign, ec);
    ASSERT_FALSE(ec) << ec.message();
    bool opened = false, picture = false, pausedAtOpen = false, standing = true, crawled = false;
    bool closed = false, resumed = false, speech = true;
    bool pausedWhile = true;
    std::uint32_t clockAfter = 0;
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
            firstTop = story->GetTextBox() ? story->GetTextBox()->Rect().top : 0;
            ++step;
            return false;
        case 1:
            // The game stands while the text crawls.
            if (!story) {
                standing = false;
                return true;
            }
            // The game stays paused while the text crawls.
            if (GetGameSessionState().pauseReasons == 0)
                pausedWhile = false;
            if (++waited < 40)
                return false;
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
            clockAfter = Clock();
            waited = 0;
            ++step;
            return false;
        default:
            resumed = GetGameSessionState().pauseReasons == 0 && Clock() > clockAfter;
            return resumed || ++waited > 400;
        }
    });
    std::filesystem::remove_all(folder, ec);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(pausedAtOpen);
    EXPECT_TRUE(standing);
    EXPECT_TRUE(pausedWhile);
    EXPECT_TRUE(crawled);
    EXPECT_TRUE(speech);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(resumed);
}

} // namespace

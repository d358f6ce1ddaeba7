// The real program, headless on the starter content, started on the starter
// campaign as main starts it: the first mission's opening rule shows its
// story through the scenario's story action; the screen stands over the
// paused game with its picture and crawls; Enter closes it and the game
// goes on.
#include "compat/Timer.h"
#include "compat/VirtualKeys.h"
#include "game/objects/core/SessionServices.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/windows/toolkit/ImageDraw.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/ScrollScreen.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/sound/SoundChannels.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>

namespace {

// The game's clock.
std::uint32_t Clock() {
    return GetGameTime();
}

// The share (in hundredths) of `area` that the program's frame shows as
// `draw` paints it into a bitmap like the frame.
int Shown(const TRect& area, const std::function<void(CDC&)>& draw) {
    CBitmap* frame = GetProgramState().window ? GetProgramState().window->GetBackBitmap() : nullptr;
    CBitmap picture;
    if (!frame || picture.Create(frame->GetWidth(), frame->GetHeight(), frame->GetKind(), nullptr, 0, 0))
        return 0;
    {
        CMemoryDC dc(&picture);
        dc.SetClipRect(&area);
        draw(dc);
    }
    int compared = 0, matching = 0;
    for (int y = std::max<int>(area.top, 0); y <= std::min<int>(area.bottom, frame->GetHeight() - 1); ++y)
        for (int x = std::max<int>(area.left, 0); x <= std::min<int>(area.right, frame->GetWidth() - 1);
             ++x) {
            ++compared;
            matching += frame->GetPixel(x, y) == picture.GetPixel(x, y) ? 1 : 0;
        }
    return compared > 0 ? matching * 100 / compared : 0;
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
    int storyShown = 0, hudShown = 0;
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
            {
                // In front of the battlefield: the story's top band (above
                // its text frame) as the story paints it; beside it the
                // HUD's top strip as the game screen paints it.
                const TRect& r = story->Rect();
                const TRect band{r.left, r.top, r.right, static_cast<std::int16_t>(r.top + 60)};
                storyShown = Shown(band, [&](CDC& dc) { story->Paint(&dc, &band); });
                const TRect strip{0, 0, static_cast<std::int16_t>(r.left - 1), 20};
                const tagHudLayout& layout = GetHudLayout();
                hudShown = layout.background ? Shown(strip,
                                                     [&](CDC& dc) {
                                                         StretchDrawImage(&dc, layout.background, strip,
                                                                          strip, DRAW_NO_KEY);
                                                     })
                                             : 0;
            }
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
    EXPECT_GE(storyShown, 95) << "the story stands in front of the battlefield";
    // (its counters' figures drawn over it)
    EXPECT_GE(hudShown, 75) << "the HUD stands around the story";
    EXPECT_TRUE(speech);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(resumed);
}

} // namespace

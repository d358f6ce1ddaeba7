// The real program, headless on the starter content, at both screen sizes
// (800 x 600 and 1024 x 768): the tour of the interface (every screen of the
// front end, the HUD in each of its layouts and every dialog of the running
// game, tools/screens) is played, and each window is looked at as it
// stands: it lies on the screen, centred where the window centres itself;
// each control lies inside its window; no two controls of one window lie
// over each other (a label under a button included); and every label's
// text, every button's caption and every entry of a selector fits its field
// whole in its font, a hidden group's labels included (the map settings'
// random group is also toured shown). On a window with panels (a setup
// screen, the browse screen, the map settings, the slot selector's
// picture) every panel lies in the window and every control lies wholly
// inside a panel's frame or wholly outside it, lists and texts on a field.
// The screens sheet shows the same windows.
//
// With QUOR_LAYOUT_SHOTS set to a folder, the test writes a screenshot of
// each window there (to look at them, not to check them).
#include "compat/MessageBox.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InputScript.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/ingame/GameView.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"
#include "tools/screens/ScreenTour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct TSeen {
    bool opened = false;
    std::vector<std::string> faults;
};

class ProgramLayoutTest : public CProgramRunTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        CProgramRunTest::SetUp();
        const int width = GetParam();
        m_editIni = [width](std::string& ini) {
            const std::string key = "LAYOUT=LAYOUT1024L";
            const std::size_t at = ini.find(key);
            if (at != std::string::npos)
                ini.replace(at, key.size(), "LAYOUT=LAYOUT" + std::to_string(width) + "L");
        };
    }
    void TearDown() override {
        ResetMenuMusic();
        SetHeadlessMessageBoxAnswer(0);
        CProgramRunTest::TearDown();
    }

    // Plays the tour once `ready` answers true and looks at each window.
    void Play(const std::string& commandLine, std::vector<TTourStep> steps, std::function<bool()> ready,
              std::vector<TSeen>& seen) {
        seen.assign(steps.size(), {});
        const char* shots = std::getenv("QUOR_LAYOUT_SHOTS");
        CScreenTour tour(
            std::move(steps), std::move(ready),
            [&](std::size_t index, const TTourStep& step, CWindow* window) {
                TSeen& s = seen[index];
                s.opened = window != nullptr;
                if (!window)
                    return;
                s.faults = LayoutFaults(*window, GetProgramState().desktop->Rect(), step.centred);
                // A dialog centred over the paused game hides
                // the pause notice, whatever the layout.
                if (const CGameView* view = GetGameView(); view && view->HasPauseNotice() && step.centred) {
                    TRect notice = view->GetPauseNoticeRect();
                    OffsetRect(&notice, view->Rect().left, view->Rect().top);
                    const TRect& r = window->Rect();
                    if (notice.left < r.left || notice.right > r.right || notice.top < r.top ||
                        notice.bottom > r.bottom)
                        s.faults.push_back("the pause notice shows beside the window");
                }
                if (shots) {
                    std::string name = step.name;
                    for (char& c : name)
                        c = c == ' ' ? '_' : c;
                    WriteScreenshot(std::string(shots) + "/" + name + "_" + std::to_string(GetParam()) +
                                    ".bmp");
                }
            });
        bool done = false;
        ASSERT_EQ(Run(
                      commandLine,
                      [&] {
                          done = tour.Pass();
                          return done;
                      },
                      6000),
                  0);
        EXPECT_TRUE(done) << "the program ended before the tour did";
        Report(tour.Steps(), seen);
    }

    static void Report(const std::vector<TTourStep>& steps, const std::vector<TSeen>& seen) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].name);
            EXPECT_TRUE(seen[i].opened);
            std::string all;
            for (const std::string& f : seen[i].faults)
                all += "\n  " + f;
            EXPECT_TRUE(seen[i].faults.empty()) << seen[i].faults.size() << " faults:" << all;
        }
    }
};

TEST_P(ProgramLayoutTest, EveryFrontEndScreenIsLaidOutWhole) {
    ResetMenuMusic();
    std::vector<TSeen> seen;
    Play("", FrontEndTour(), FrontEndReady(), seen);
}

TEST_P(ProgramLayoutTest, TheHudInEachLayoutAndEveryGameDialogAreLaidOutWhole) {
    CTempFolder folder;
    const std::string save = SaveStartedMap(folder.Dir() + "camps.wsv", "Two Camps", 20);
    ASSERT_FALSE(save.empty());
    std::vector<TSeen> seen;
    Play("\"" + save + "\"", GameTour(), GameReady(), seen);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, ProgramLayoutTest, ::testing::Values(800, 1024),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Width" + std::to_string(info.param);
                         });

} // namespace

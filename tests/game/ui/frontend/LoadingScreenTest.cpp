// The loading screen on the memory terminal: nested show and hide calls keep
// one window until the balancing hide, texts change in place, and every
// stage paints the screen and serves the network at once.
#include "game/ui/frontend/LoadingScreen.h"

#include "game/session/ProgramServices.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

namespace {

// Counts the network pumps that a load asks for.
class CPumpCounter : public CProgramServices {
public:
    void PumpNetMessages() override { ++pumps; }
    int pumps = 0;
};

class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        toolkit.desktop = screen->Desktop();
        session.screen = screen->Desktop();
        SetProgramServices(&program);
    }
    void TearDown() override {
        ResetLoadingScreen();
        SetProgramServices(nullptr);
        screen.reset();
    }

    CFakeToolkitInterface toolkit;
    CFakeToolkitSession session;
    CPumpCounter program;
    std::unique_ptr<CTestDesktop> screen;
};

TEST_F(LoadingScreenTest, NestedCallsKeepOneWindowUntilTheBalancingHide) {
    EXPECT_EQ(ShowLoadingScreen("game_load", false, "outer"), 1);
    CLoadingScreen* window = GetLoadingScreen();
    ASSERT_NE(window, nullptr);
    // Without a text table the first line says what the game does anyway.
    EXPECT_STREQ(window->GetText(), "Loading...");
    EXPECT_STREQ(window->GetDetail(), "outer");
    EXPECT_EQ(window->Rect().left, 0);
    EXPECT_EQ(window->Rect().right, 1023);
    EXPECT_EQ(window->Rect().bottom, 767);
    EXPECT_FALSE(window->HasPicture());
    EXPECT_EQ(program.pumps, 1);

    // An inner stage changes the lines of the same window.
    EXPECT_EQ(ShowLoadingScreen("game_create", false, "inner"), 2);
    EXPECT_EQ(GetLoadingScreen(), window);
    EXPECT_STREQ(window->GetDetail(), "inner");
    const int pumps = program.pumps;
    SetLoadingText("load_terrain");
    EXPECT_GT(program.pumps, pumps);

    EXPECT_EQ(HideLoadingScreen(), 1);
    EXPECT_EQ(GetLoadingScreen(), window);
    EXPECT_EQ(HideLoadingScreen(), 0);
    EXPECT_EQ(GetLoadingScreen(), nullptr);

    // A stage text with no screen shows nothing and makes no window; a hide
    // too many leaves the count at rest.
    SetLoadingText("load_done");
    EXPECT_EQ(GetLoadingScreen(), nullptr);
    EXPECT_EQ(HideLoadingScreen(), 0);
    EXPECT_EQ(ShowLoadingScreen(nullptr, false, nullptr), 1);
    EXPECT_NE(GetLoadingScreen(), nullptr);
    EXPECT_EQ(HideLoadingScreen(), 0);
    EXPECT_EQ(GetLoadingScreen(), nullptr);
}

TEST_F(LoadingScreenTest, TheScreenIsPaintedBlackBehindItsLines) {
    ShowLoadingScreen("game_load", true, nullptr);
    CLoadingScreen* window = GetLoadingScreen();
    ASSERT_NE(window, nullptr);
    // The picture is one of six, drawn from this machine's own sequence.
    EXPECT_GE(window->GetPictureNumber(), 1);
    EXPECT_LE(window->GetPictureNumber(), kLoadingPictureCount);
    screen->Pump();
    EXPECT_EQ(screen->FramePixel(500, 300), 0);
    HideLoadingScreen();
}

} // namespace

// The real program, headless on the starter content: on each single-player
// setup (the custom map's and the random map's), help mode from the setup's
// help button tells what the "Explore the map" box's tick does, with the
// pointer moved onto the box and onto its caption and with a click on each;
// a right click leaves help mode and the box keeps its tick.
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/RandomMapSetup.h"
#include "tests/game/ui/frontend/SinglePlayerGame.h"
#include "tests/support/ProgramInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kSingleCustomButton = 1;
constexpr int kSingleRandomButton = 2;

struct TSetupCase {
    const char* name;
    int singleButton;
    bool custom; // the custom map's setup, else the random map's
};

class ProgramSetupHelpTest : public CSinglePlayerGameTest, public ::testing::WithParamInterface<TSetupCase> {
protected:
    static CSetupScreen* Setup(bool custom) {
        return custom ? static_cast<CSetupScreen*>(GetCustomMapSetup())
                      : static_cast<CSetupScreen*>(GetRandomMapSetup());
    }
};

TEST_P(ProgramSetupHelpTest, HelpModeTellsWhatTheExploreBoxsTickDoesOnTheBoxAndItsCaption) {
    const TSetupCase& c = GetParam();
    const auto box = [custom = c.custom] {
        const CStateButton* explore = Setup(custom) ? Setup(custom)->ExploreBox() : nullptr;
        return explore ? Middle(*explore) : TPoint{0, 0};
    };
    // Into the middle of the caption's words, right of the box.
    const auto caption = [box] {
        const TPoint at = box();
        return TPoint{std::int16_t(at.x + 50), at.y};
    };
    std::vector<THelpTips> tips;
    int tickBefore = -1, tickAfter = -1;
    std::vector<TFrameStep> help = HelpModeSteps({box, caption}, tips);
    help.insert(help.begin(), [&] {
        tickBefore = Setup(c.custom)->ExploreBox()->GetRow();
        return 0;
    });
    help.push_back([&] {
        tickAfter = Setup(c.custom)->ExploreBox()->GetRow();
        return kStepEnd;
    });
    CFrameSteps taken(std::move(help));
    bool helped = false;
    std::vector<TMenuStep> steps;
    if (c.custom) {
        steps.push_back(ChooseStarterMap());
        steps.push_back(ToCustomMapSetup());
    }
    steps.push_back({"help mode", [&] { return helped; },
                     [&] {
                         if (Setup(c.custom))
                             helped = taken();
                     }});
    m_endInFrontEnd = true;
    EXPECT_EQ(PlayFromMenu(c.singleButton, steps), 0);
    const std::string tip = "Tick to start with the map unexplored: your units find the way.";
    const THelpTips both = {tip, tip};
    EXPECT_EQ(tips, (std::vector<THelpTips>{both, both})) << "on the box, on its caption";
    EXPECT_EQ(GetHelpWindow(), nullptr) << "the right click ends help mode";
    EXPECT_EQ(tickAfter, tickBefore) << "help mode's clicks tick nothing";
}

INSTANTIATE_TEST_SUITE_P(Setups, ProgramSetupHelpTest,
                         ::testing::Values(TSetupCase{"CustomMap", kSingleCustomButton, true},
                                           TSetupCase{"RandomMap", kSingleRandomButton, false}),
                         [](const ::testing::TestParamInfo<TSetupCase>& info) { return info.param.name; });

} // namespace

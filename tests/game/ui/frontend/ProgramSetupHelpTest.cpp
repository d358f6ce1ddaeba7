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
    TBoxHelp seen;
    CFrameSteps taken(CheckBoxHelpSteps(
        [custom = c.custom]() -> const CStateButton* {
            return Setup(custom) ? Setup(custom)->ExploreBox() : nullptr;
        },
        seen));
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
    ExpectBoxHelp(seen, "Tick to start with the map unexplored: your units find the way.");
}

INSTANTIATE_TEST_SUITE_P(Setups, ProgramSetupHelpTest,
                         ::testing::Values(TSetupCase{"CustomMap", kSingleCustomButton, true},
                                           TSetupCase{"RandomMap", kSingleRandomButton, false}),
                         [](const ::testing::TestParamInfo<TSetupCase>& info) { return info.param.name; });

} // namespace

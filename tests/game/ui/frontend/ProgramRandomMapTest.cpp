// The real program from its main menu: single player, random map, and on the
// random-map setup three players (the person and two computer players) at
// difficulty 1 set by clicks; the generator makes the map, and ten minutes
// of game time later both computer kingdoms have gathered and built.
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/ui/frontend/RandomMapSetup.h"
#include "tests/game/ui/frontend/SinglePlayerGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kSingleRandomButton = 2;

class ProgramRandomMapTest : public CSinglePlayerGameTest {
protected:
    // Steps a list of the setup forward or back towards `wanted`.
    static void StepTowards(DWORD id, int current, int wanted) {
        CDropDownCtl* list = GetRandomMapSetup()->GetDropDown(id);
        Click(current > wanted ? static_cast<CWindow*>(list->GetBackArrow())
                               : static_cast<CWindow*>(list->GetForwardArrow()));
    }
};

TEST_F(ProgramRandomMapTest, AGameSetUpFromTheMenuAgainstTwoComputersGathersAndBuilds) {
    const std::vector<TMenuStep> steps = {
        {"random-map setup", [] { return GetRandomMapSetup() != nullptr; }, [] {}},
        {"three players", [] { return GetRandomMapSetup()->GetSettings().players == 3; },
         [] { StepTowards(kRmPlayersId, GetRandomMapSetup()->GetSettings().players, 3); }},
        {"difficulty 1", [] { return GetRandomMapSetup()->GetSettings().difficulty == 1; },
         [] { StepTowards(kRmDifficultyId, GetRandomMapSetup()->GetSettings().difficulty, 1); }},
        {"play", [] { return false; },
         [] {
             if (RandomMapSetup* setup = GetRandomMapSetup())
                 Click(setup->GetPlayButton());
         }},
    };
    EXPECT_EQ(PlayFromMenu(kSingleRandomButton, steps), 0);
    EXPECT_EQ(m_seen, (std::vector<std::string>{"main menu", "single-player menu", "random-map setup",
                                                "three players", "difficulty 1"}));
    ASSERT_TRUE(m_started) << "the game did not start";
    EXPECT_EQ(GetRandomMapSetup(), nullptr);
    ExpectTwoComputersGatheredAndBuilt();
    EXPECT_EQ(m_mapSize, 128);
    // A random civilisation is drawn before the game.
    for (std::uint8_t k = 1; k <= 3; ++k)
        EXPECT_GE(GetPlayerSetup(k)->civilisation, 1) << int(k);
    EXPECT_EQ(GetPlayerSetup(8)->inUse, 0u);
}

} // namespace

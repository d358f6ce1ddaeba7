// The end of a war over water in whole games of "Two Isles": a kingdom that
// has lost everything but its cargo ship is not left standing for the rest
// of the game. The computer kingdom of either isle sinks the ship, which no
// soldier of its can reach, with what it can build (a warship, or archers
// on the shore within a shot of it).
#include "game/ai/AiManager.h"
#include "game/ai/PlayerAi.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "tests/support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr std::uint32_t kMinute = 60000;
constexpr std::uint16_t kKindCargoShip = 24;

// A hard computer on `hunter`'s isle; the other kingdom, played by nobody,
// keeps only its ship where the map moors it, out of every swordsman's reach.
struct THunt {
    const char* isle;
    std::uint8_t hunter;
};

void PrintTo(const THunt& hunt, std::ostream* out) {
    *out << "the hunter on the " << hunt.isle << "ern isle";
}

class ComputerEndgameGameTest : public ::testing::TestWithParam<THunt> {};

TEST_P(ComputerEndgameGameTest, AKingdomLeftWithNothingButItsShipIsSunk) {
    constexpr std::uint32_t kWithinMs = 45 * kMinute;
    const THunt hunt = GetParam();
    const std::uint8_t prey = static_cast<std::uint8_t>(3 - hunt.hunter);
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    GetPlayerSetup(hunt.hunter)->controller = kControllerComputer;
    GetGameSessionState().difficulty = 2;
    ASSERT_EQ(game.StartMap("Two Isles"), 0);
    ASSERT_NE(TheAiManager(), nullptr);
    ASSERT_NE(TheAiManager()->GetAi(hunt.hunter), nullptr);
    for (CWVisualObject* building : game.Buildings(prey))
        DestroyObject(building, 0);
    for (CWVisualObject* unit : game.Units(prey))
        if (unit->GetClassId() != kKindCargoShip)
            DestroyObject(unit, 0);
    game.RunFor(1000);
    ASSERT_TRUE(game.Buildings(prey).empty());
    ASSERT_EQ(game.Units(prey).size(), 1u);
    ASSERT_EQ(game.Units(prey).front()->GetClassId(), kKindCargoShip);

    std::uint32_t played = 0;
    while (played < kWithinMs && !game.Units(prey).empty()) {
        game.RunFor(kMinute);
        played += kMinute;
    }
    GetGameSessionState().difficulty = 1;
    EXPECT_TRUE(game.Units(prey).empty()) << "the ship still floats after " << played / kMinute << " minutes";
    const tagPlayerSetup* setup = GetPlayerSetup(prey);
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->defeated);
    EXPECT_FALSE(game.Buildings(hunt.hunter).empty());
}

INSTANTIATE_TEST_SUITE_P(EitherIsle, ComputerEndgameGameTest,
                         ::testing::Values(THunt{"north", 1}, THunt{"south", 2}),
                         [](const ::testing::TestParamInfo<THunt>& info) {
                             return std::string(info.param.isle);
                         });

} // namespace

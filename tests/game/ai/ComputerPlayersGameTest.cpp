// Two computer kingdoms in a whole game of "Two Camps": the program's own
// start-up makes their AIs, each finds its home and thinks in turn, and two
// runs of the same game give the same synchronisation value at every tick.
#include "game/ai/AiManager.h"
#include "game/ai/GameAiServices.h"
#include "game/ai/PlayerAi.h"
#include "game/session/PlayerSetup.h"
#include "game/objects/object/Kingdoms.h"
#include "tests/support/HeadlessGame.h"
#include "tools/aiduel/AiDuel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

constexpr std::uint32_t kTicks = 400;
constexpr std::uint16_t kKindCrusader = 11;
constexpr std::uint16_t kKindZealot = 33;
constexpr std::uint32_t kCrusadeSeed = 9104;
constexpr std::uint32_t kCrusadeWithinMs = 60 * 60 * 1000;

// Runs "Two Camps" with players 1 and 2 played by the computer at level
// "full"; the history of the run.
std::map<std::uint32_t, CHeadlessGame::TTick> RunComputerGame(std::uint32_t& hashes) {
    CHeadlessGame game;
    EXPECT_TRUE(game.IsReady());
    for (int n = 1; n <= 2; ++n)
        GetPlayerSetup(n)->controller = kControllerComputer;
    EXPECT_EQ(game.StartMap("Two Camps"), 0);
    EXPECT_TRUE(AreAiServicesInstalled());
    AiManager* manager = TheAiManager();
    EXPECT_NE(manager, nullptr);
    if (!manager)
        return {};
    for (int k = 1; k <= 2; ++k) {
        EXPECT_NE(manager->GetAi(k), nullptr) << k;
        if (!manager->GetAi(k))
            return {};
        EXPECT_EQ(manager->GetAi(k)->Level, 3);
    }
    EXPECT_GT(manager->GetAreaCount(), 0u);
    game.RunTicks(kTicks);
    hashes = 0;
    for (int k = 1; k <= 2; ++k) {
        const PlayerAi* ai = TheAiManager()->GetAi(k);
        EXPECT_EQ(ai->HomeKnown, 1u) << k;
        EXPECT_GT(ai->ThinkTimes.count, 5u) << k;
        EXPECT_FALSE(ai->Peons.empty()) << k;
        hashes ^= ai->Checksum;
    }
    return game.History();
}

TEST(ComputerPlayersGameTest, TwoComputerKingdomsThinkAlikeInTwoRuns) {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    const auto a = RunComputerGame(first);
    const auto b = RunComputerGame(second);
    ASSERT_EQ(a.size(), kTicks);
    ASSERT_EQ(b.size(), kTicks);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, 0u);
    for (const auto& [tick, record] : a)
        ASSERT_EQ(record, b.at(tick)) << "tick " << tick;
}

} // namespace

// The shipped scripts in a seeded game of "Two Camps" between two computer
// kingdoms of the normal difficulty: the European kingdom raises its great
// temple and calls a crusade (its anchor brings the crusaders), and the
// Arabian kingdom turns workers into zealots.
TEST(ComputerPlayersGameTest, TheEuropeanKingdomCrusadesAndTheArabianOneRaisesZealots) {
    TDuelSettings settings;
    settings.map = "Two Camps";
    settings.difficulties = {1, 1};
    settings.seed = kCrusadeSeed;
    settings.limitMs = kCrusadeWithinMs;
    settings.stopAtFirst = true;
    std::uint32_t crusadeMs = 0, crusaders = 0, zealotMs = 0;
    const TDuelResult result =
        PlayDuel(settings, [&](std::uint32_t ms, const std::vector<TDuelKingdom>& kingdoms) {
            const TKingdom* europe = GetKingdom(1);
            if (!crusadeMs && europe && europe->crusadeCounter > 0)
                crusadeMs = ms;
            for (const auto& [kind, count] : kingdoms[0].kinds)
                if (kind == kKindCrusader)
                    crusaders = std::max(crusaders, count);
            for (const auto& [kind, count] : kingdoms[1].kinds)
                if (kind == kKindZealot && count > 0 && !zealotMs)
                    zealotMs = ms;
        });
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_NE(crusadeMs, 0u) << "no crusade in " << DuelClock(result.playedMs);
    EXPECT_GT(crusaders, 0u);
    EXPECT_NE(zealotMs, 0u) << "no zealot in " << DuelClock(result.playedMs);
}

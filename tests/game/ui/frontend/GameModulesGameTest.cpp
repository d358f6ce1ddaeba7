// The session modules that the program installs (the front end's), in whole
// games of the starter map "Two Camps": a game won by the time limit is a
// capture-the-flag game and starts with its flag; hero names are handed out
// afresh in the next game, and a named object that goes gives its name back.
#include "game/ai/AiManager.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Items.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "gamedata/defs/HeroNames.h"
#include "tests/support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GameModulesGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.IsReady());
        InstallMultiSetupServices();
    }
    void TearDown() override { RemoveMultiSetupServices(); }

    CHeadlessGame game;
};

TEST_F(GameModulesGameTest, AGameWonByTheTimeLimitStartsWithItsCaptureFlag) {
    struct TCase {
        const char* what;
        std::uint16_t victory;
        bool flag;
    };
    const TCase cases[] = {
        {"conquest", 0, false},
        {"time limit: capture the flag", kVictoryTimeLimit, true},
        {"score limit", 3, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyGame();
        GetGameSessionState().victory.kind = c.victory;
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        game.RunTicks(2);
        EXPECT_EQ(IsCaptureFlagGame(), c.flag);
        const CWItemFlag* flag = GetCaptureFlag();
        ASSERT_EQ(flag != nullptr, c.flag);
        if (flag) {
            // On the map, on a cell of open land.
            EXPECT_GE(flag->tileX, 0);
            EXPECT_GE(flag->tileY, 0);
            EXPECT_LT(flag->tileX, GetMapSize());
            EXPECT_LT(flag->tileY, GetMapSize());
        }
    }
    GetGameSessionState().victory.kind = 0;
}

TEST_F(GameModulesGameTest, TheNextGameHandsOutHeroNamesAfresh) {
    ASSERT_GT(GetHeroNameCount(), 1);
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    const std::string first = GetHeroName(0);
    const std::string second = GetHeroName(0);
    EXPECT_NE(first, second);
    DestroyGame();
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    EXPECT_EQ(GetHeroName(0), first);
    EXPECT_EQ(GetHeroName(0), second);
}

TEST_F(GameModulesGameTest, ANamedObjectThatGoesGivesItsNameBack) {
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(2);
    // A building takes a name as the root object does (a unit's name makes
    // it one of the famous instead).
    const std::vector<CWVisualObject*> buildings = game.Buildings(1);
    ASSERT_FALSE(buildings.empty());
    const std::string name = GetHeroName(0);
    const std::string next = GetHeroName(0);
    CWVisualObject* hero = buildings.back();
    hero->SetOwnerName(name.c_str());
    hero->MakeNamed();
    DestroyObject(hero);
    game.RunTicks(2);
    // The name is free again and the next to be handed out; the other stays
    // taken.
    EXPECT_EQ(GetHeroName(0), name);
    EXPECT_NE(GetHeroName(0), next);
}

// A computer kingdom plays the compiled form of its script: the game hands
// it the compiled container at the start, and its computer player loads
// that, with the rules of the script file.
TEST_F(GameModulesGameTest, AComputerKingdomPlaysTheCompiledFormOfItsScript) {
    tagPlayerSetup* second = GetPlayerSetup(2);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->inUse);
    second->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    const TKingdom* kingdom = GetKingdom(2);
    ASSERT_NE(kingdom, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t>(kingdom->aiScript[0]), 1);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    PlayerAi* ai = manager->GetAi(2);
    ASSERT_NE(ai, nullptr);
    const DWORD rules = ai->RuleSet.GetRuleCount();
    EXPECT_GT(rules, 0u);
    // The level word loads the same compiled script again.
    SetAiLevel("none", 2);
    EXPECT_EQ(manager->GetAi(2), nullptr);
    SetAiLevel("war", 2);
    ASSERT_NE(manager->GetAi(2), nullptr);
    EXPECT_EQ(manager->GetAi(2)->RuleSet.GetRuleCount(), rules);
    game.RunTicks(50);
    EXPECT_NE(TheAiManager(), nullptr);
}

} // namespace

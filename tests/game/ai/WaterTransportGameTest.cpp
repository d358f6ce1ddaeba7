// Crossings by ship for a player's units in a whole game of "Two Isles": a
// unit sent over the strait boards its kingdom's ship, a second one sent to
// the same shore joins the same crossing, a unit sent along its own shore
// needs no ship, and the ship puts them ashore on the far side, also one that
// was sent while it finished a step of another walk. A computer player's
// swordsman takes up no enemy that it could never reach by land, and its
// ship waits at its mooring for passengers.
#include "game/ai/AiManager.h"
#include "game/ai/AiTransport.h"
#include "game/ai/GameAiServices.h"
#include "game/ai/PlayerAi.h"
#include "game/ai/UnitAi.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/session/PlayerSetup.h"
#include "tests/support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

constexpr std::uint16_t kKindSwordsman = 3;
constexpr std::uint16_t kKindCargoShip = 24;
constexpr std::int16_t kStraitSouth = 41;

TEST(WaterTransportGameTest, UnitsSentOverTheStraitShareTheirKingdomsShip) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    // Kingdom 2 is the computer's, at peace: its land survey is what the
    // crossings of kingdom 1's units are planned on.
    GetPlayerSetup(2)->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap("Two Isles"), 0);
    ASSERT_EQ(GetAiServices().ChatSetAiLevel("AI 2 eco"), 1);
    ASSERT_NE(TheAiManager(), nullptr);
    ASSERT_EQ(TheAiManager()->GetAi(1), nullptr);
    game.RunTicks(3);
    CWVisualObject* ship = nullptr;
    std::vector<CWVisualObject*> swordsmen;
    for (CWVisualObject* unit : game.Units(1)) {
        if (unit->GetClassId() == kKindCargoShip)
            ship = unit;
        if (unit->GetClassId() == kKindSwordsman)
            swordsmen.push_back(unit);
    }
    ASSERT_NE(ship, nullptr);
    ASSERT_GE(swordsmen.size(), 3u);

    struct TCase {
        const char* what;
        std::int16_t x, y;
        int expected;
        std::uint32_t passengers;
    };
    const TCase cases[] = {
        {"over the strait", 28, 48, 1, 1},
        {"to the same far shore: the same ship", 30, 50, 1, 2},
        {"along its own shore", 10, 16, 0, 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ArrangeTransport(swordsmen[i], c.x, c.y, 0, 1), c.expected);
        const TProgram* ferry = ship->program;
        ASSERT_NE(ferry, nullptr);
        ASSERT_EQ(ferry->Kind(), kProgTransport);
        const ObjList* passengers = GetProgramPassengers(ferry);
        ASSERT_NE(passengers, nullptr);
        EXPECT_EQ(passengers->GetCount(), c.passengers);
        if (c.expected == 1) {
            ASSERT_NE(swordsmen[i]->program, nullptr);
            EXPECT_EQ(swordsmen[i]->program->Kind(), kProgUseTransport);
        }
    }

    // The ship fetches both and puts them ashore on the far side.
    int ashore = 0;
    for (int step = 0; step < 240 && ashore < 2; ++step) {
        game.RunFor(500);
        ashore = 0;
        for (std::size_t i = 0; i < 2; ++i)
            if (!(swordsmen[i]->GetFlags() & kObjInside) && swordsmen[i]->tileY >= kStraitSouth)
                ++ashore;
    }
    EXPECT_EQ(ashore, 2);
    EXPECT_LT(swordsmen[2]->tileY, kStraitSouth);
}

// A unit sent over the strait while it walks elsewhere takes its ride once
// the step to the next cell is over; the ship counts it among its passengers
// meanwhile and carries it over. Before, the ship dropped it from its list at
// the first look (its "Use transport" program was still waiting) and sailed
// off empty, and the unit was left on its shore.
TEST(WaterTransportGameTest, AUnitSentOverWhileItWalksElsewhereIsCarriedOver) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    GetPlayerSetup(2)->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap("Two Isles"), 0);
    ASSERT_EQ(GetAiServices().ChatSetAiLevel("AI 2 eco"), 1);
    game.RunTicks(3);
    CWVisualObject* ship = nullptr;
    CWVisualObject* swordsman = nullptr;
    for (CWVisualObject* unit : game.Units(1)) {
        if (unit->GetClassId() == kKindCargoShip)
            ship = unit;
        if (unit->GetClassId() == kKindSwordsman && !swordsman)
            swordsman = unit;
    }
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(swordsman, nullptr);
    swordsman->SetProgram(MakeMoveProgram(4, 4, 0, 0, 0), kProgramPriorityDefault);
    game.RunFor(1000);
    // Sent just as it sets out for its next cell.
    const std::int16_t fromX = swordsman->tileX, fromY = swordsman->tileY;
    for (int tick = 0; tick < 100 && swordsman->tileX == fromX && swordsman->tileY == fromY; ++tick)
        game.RunTicks(1);
    ASSERT_NE(swordsman->program, nullptr);
    ASSERT_EQ(swordsman->program->Kind(), kProgMove);

    ASSERT_EQ(ArrangeTransport(swordsman, 28, 48, 0, 1), 1);
    ASSERT_NE(swordsman->waitingProgram, nullptr) << "the walker took its ride at once";
    EXPECT_EQ(swordsman->waitingProgram->Kind(), kProgUseTransport);
    game.RunFor(2000);
    const ObjList* passengers = ship->program ? GetProgramPassengers(ship->program) : nullptr;
    ASSERT_NE(passengers, nullptr);
    EXPECT_TRUE(passengers->ContainsHandle(swordsman->GetHandle(), 0));
    for (int step = 0;
         step < 240 && ((swordsman->GetFlags() & kObjInside) || swordsman->tileY < kStraitSouth); ++step)
        game.RunFor(500);
    EXPECT_FALSE(swordsman->GetFlags() & kObjInside);
    EXPECT_GE(swordsman->tileY, kStraitSouth) << "the swordsman was not carried over";
}

// Each computer kingdom's ship lies at its mooring until a crossing needs
// it: the idle steps of a computer player's units give it nothing to do.
// Before, the northern kingdom's ship was sent towards the land blocks of
// its kingdom's strength from the first second, where it never arrived; on
// that move it was refused for every crossing, and the northern kingdom kept
// its soldiers at home while the southern one sent its own over.
TEST(WaterTransportGameTest, EachComputerKingdomsShipWaitsAtItsMooring) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    GetPlayerSetup(1)->controller = kControllerComputer;
    GetPlayerSetup(2)->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap("Two Isles"), 0);
    ASSERT_NE(TheAiManager(), nullptr);
    CWVisualObject* ships[2] = {};
    for (std::uint8_t k = 1; k <= 2; ++k) {
        ASSERT_NE(TheAiManager()->GetAi(k), nullptr);
        TheAiManager()->GetAi(k)->SetDifficulty(2);
        for (CWVisualObject* unit : game.Units(k))
            if (unit->GetClassId() == kKindCargoShip)
                ships[k - 1] = unit;
        ASSERT_NE(ships[k - 1], nullptr);
    }
    const std::int16_t moored[2][2] = {{ships[0]->tileX, ships[0]->tileY},
                                       {ships[1]->tileX, ships[1]->tileY}};
    // Long enough for the land survey and a few think steps, too short
    // for an attack to have started.
    game.RunFor(1500);
    for (std::uint8_t k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k == 1 ? "the northern kingdom" : "the southern kingdom");
        CWVisualObject* ship = ships[k - 1];
        PlayerAi* ai = TheAiManager()->GetAi(k);
        ASSERT_TRUE(ai->HomeKnown);
        EXPECT_EQ(RunUnitSubAi(*ai, *ship), 0u);
        const TProgram* program = ship->program;
        EXPECT_TRUE(!program || program->Kind() == kProgIdle) << "program kind " << program->Kind();
        EXPECT_EQ(ship->tileX, moored[k - 1][0]);
        EXPECT_EQ(ship->tileY, moored[k - 1][1]);
    }
}

// A computer player's swordsman on its shore does not take up the other
// kingdom's ship on the strait: it could never reach it by land. Before, soldiers that took up a passing ship
// chased it from the beach for the rest of the game and were no force the war planner could send. An attack
// already aimed at such a target gives way to one it can reach.
TEST(WaterTransportGameTest, AComputerSoldierTakesUpNoEnemyItCannotReachByLand) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    GetPlayerSetup(1)->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap("Two Isles"), 0);
    ASSERT_NE(TheAiManager(), nullptr);
    ASSERT_NE(TheAiManager()->GetAi(1), nullptr);
    ASSERT_EQ(TheAiManager()->GetAi(2), nullptr);
    game.RunTicks(3);
    auto first = [&](std::uint8_t kingdom, std::uint16_t kind) -> CWVisualObject* {
        for (CWVisualObject* unit : game.Units(kingdom))
            if (unit->GetClassId() == kind)
                return unit;
        return nullptr;
    };
    CWVisualObject* soldier = first(1, kKindSwordsman);
    CWVisualObject* ship = first(2, kKindCargoShip);
    CWVisualObject* stranger = first(2, kKindSwordsman);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(stranger, nullptr);
    ASSERT_LT(soldier->tileY, kStraitSouth);
    ASSERT_GE(stranger->tileY, kStraitSouth);

    const struct {
        const char* what;
        CWVisualObject* target;
    } cases[] = {{"a ship on the strait", ship}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PickBetterTarget(nullptr, c.target, *soldier), 0);
        EXPECT_EQ(ConsiderTarget(*soldier, *c.target), 0u);
        const TProgram* program = soldier->program;
        EXPECT_TRUE(!program || program->Kind() != kProgAttack);
    }
    // A unit that nobody's computer plays keeps its own ways: the person's
    // swordsman may still take up the computer's ship.
    EXPECT_EQ(PickBetterTarget(nullptr, first(1, kKindCargoShip), *stranger), 1);

    // Aimed at the ship already, the soldier takes up an enemy it can reach
    // instead: the other kingdom's swordsman brought over to its isle.
    ASSERT_TRUE(EngageTarget(*soldier, *ship));
    ASSERT_NE(soldier->program, nullptr);
    ASSERT_EQ(soldier->program->Kind(), kProgAttack);
    CWVisualObject* landed = nullptr;
    for (CWVisualObject* unit : game.Units(2))
        if (unit->GetClassId() == kKindSwordsman && unit != stranger) {
            landed = unit;
            break;
        }
    ASSERT_NE(landed, nullptr);
    landed->SetTilePosition(static_cast<std::int16_t>(soldier->tileX + 3), soldier->tileY, 0);
    ASSERT_LT(landed->tileY, kStraitSouth);
    EXPECT_EQ(ConsiderTarget(*soldier, *landed), 1u);
    ASSERT_NE(soldier->program, nullptr);
    EXPECT_EQ(soldier->program->Kind(), kProgAttack);
}

} // namespace

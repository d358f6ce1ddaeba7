// Crossings by ship for a player's units in a whole game of "Two Isles": a
// unit sent over the strait boards its kingdom's ship, a second one sent to
// the same shore joins the same crossing, a unit sent along its own shore
// needs no ship, and the ship puts them ashore on the far side.
#include "game/ai/AiManager.h"
#include "game/ai/AiTransport.h"
#include "game/ai/GameAiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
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

} // namespace

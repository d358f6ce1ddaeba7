// A whole game of "Eight Realms" between two people: the second player's
// soldiers fall upon the army and upon a worker of the first, who gives
// orders to nobody. The first kingdom's units answer by themselves through
// the program's own unit-level AI: the worker runs from the stronger
// attackers and the soldiers take the attackers up. Two runs of the game are
// identical tick by tick.
#include "game/ai/GameAiServices.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/core/ObjectTable.h"
#include "tests/support/HeadlessGame.h"
#include "game/objects/object/DiplomacyMatrix.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr std::uint32_t kTicks = 2000;
constexpr std::size_t kRaiders = 8;
constexpr std::uint16_t kWorkerClass = 1;

struct TReactions {
    std::map<std::uint32_t, CHeadlessGame::TTick> history;
    int fled = 0;     // ticks at which a worker of kingdom 1 ran away
    int answered = 0; // ticks at which a soldier of kingdom 1 attacked one of kingdom 2
};

TReactions RunRaid() {
    TReactions seen;
    CHeadlessGame game;
    EXPECT_TRUE(game.IsReady());
    EXPECT_EQ(game.StartMap("Eight Realms"), 0);
    EXPECT_TRUE(AreAiServicesInstalled());
    // The two realms are at war.
    SetDiplomacy(1, 2, GetDiplomacy(1, 2) | kDiploEnemy);
    SetDiplomacy(2, 1, GetDiplomacy(2, 1) | kDiploEnemy);
    CWVisualObject* victim = nullptr;
    for (CWVisualObject* unit : game.Units(1))
        if (unit->GetClassId() == kWorkerClass) {
            victim = unit;
            break;
        }
    const std::vector<CWVisualObject*> army = game.Soldiers(1);
    const std::vector<CWVisualObject*> enemies = game.Soldiers(2);
    EXPECT_NE(victim, nullptr);
    EXPECT_FALSE(army.empty());
    EXPECT_GT(enemies.size(), kRaiders);
    if (!victim || army.empty() || enemies.size() <= kRaiders)
        return seen;
    // A few raiders for the worker, the rest against the army.
    const std::vector<CWVisualObject*> raiders(enemies.begin(), enemies.begin() + kRaiders);
    const std::vector<CWVisualObject*> attackers(enemies.begin() + kRaiders, enemies.end());
    EXPECT_TRUE(game.OrderAsOwner(raiders, victim->tileX, victim->tileY));
    EXPECT_TRUE(game.OrderAsOwner(attackers, army.front()->tileX, army.front()->tileY));
    for (std::uint32_t t = 0; t < kTicks; ++t) {
        game.RunTicks(1);
        bool fled = false;
        bool answered = false;
        for (CWVisualObject* unit : game.Units(1)) {
            const TProgram* program = unit->program;
            if (!program)
                continue;
            if (unit->GetClassId() == kWorkerClass && program->Kind() == kProgRunaway)
                fled = true;
            if (unit->GetClassId() != kWorkerClass && program->Kind() == kProgAttack &&
                program->Count() > 1) {
                const CWVisualObject* aimed = GetObjectByHandle(program->Cmd(1)->Handle());
                answered = answered || (aimed && aimed->kingdom == 2);
            }
        }
        seen.fled += fled ? 1 : 0;
        seen.answered += answered ? 1 : 0;
    }
    seen.history = game.History();
    return seen;
}

TEST(UnitReactionsGameTest, APersonsUnitsAnswerARaidAlikeInTwoRuns) {
    const TReactions a = RunRaid();
    const TReactions b = RunRaid();
    EXPECT_GT(a.fled, 0);
    EXPECT_GT(a.answered, 0);
    EXPECT_EQ(a.fled, b.fled);
    EXPECT_EQ(a.answered, b.answered);
    ASSERT_EQ(a.history.size(), b.history.size());
    for (const auto& [tick, record] : a.history)
        ASSERT_EQ(record, b.history.at(tick)) << "tick " << tick;
}

} // namespace

// Two computer kingdoms at level "eco" and at peace on "Two Camps": within
// 15 minutes of game time each gathers and puts up the buildings of its
// script's economy;
// a second run in another process of the same program plays the very same
// game, tick by tick.
#include "game/ai/AiManager.h"
#include "game/ai/GameAiServices.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/Fields.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SavedGame.h"
#include "game/session/SyncCheck.h"
#include "game/units/Gatherer.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kGameMs = 15 * 60 * 1000;
constexpr std::uint32_t kSampleMs = 1000;
constexpr const char* kHistoryVariable = "QUOR_ECONOMY_HISTORY";
constexpr int kFieldKind = 63;
constexpr int kGold = 0, kStone = 1, kFood = 2, kWood = 3;

struct TEconomy {
    bool gathered[3][4] = {};
    int standing[3][256] = {};
    std::uint32_t aiChecksum[3] = {};
    // The most fields that each kingdom had standing at once.
    int mostFields[3] = {};
};

// The fields that kingdom k laid (fields belong to no kingdom).
std::vector<CWField*> FieldsLaidBy(std::uint8_t k) {
    std::vector<CWField*> laid;
    if (const CWFieldRegistry* registry = GetFieldRegistry())
        if (const ObjList* fields = registry->GetList()) {
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* o = fields->First(it); o; o = fields->Next(it))
                if (auto* field = dynamic_cast<CWField*>(o); field && field->owner == k)
                    laid.push_back(field);
        }
    return laid;
}

int FieldsOf(std::uint8_t k) {
    return static_cast<int>(FieldsLaidBy(k).size());
}

// Starts the game of the two computer kingdoms at level "eco" and peace.
void StartEconomy(CHeadlessGame& game) {
    EXPECT_TRUE(game.IsReady());
    for (int n = 1; n <= 2; ++n)
        GetPlayerSetup(n)->controller = kControllerComputer;
    EXPECT_EQ(game.StartMap("Two Camps"), 0);
    // The economy alone: kingdoms at war would fight over the border (a
    // soldier of the first barracks follows a stray worker home and ends the
    // other's economy), which the war games test.
    SetDiplomacy(1, 2, GetDiplomacy(1, 2) & ~kDiploEnemy);
    SetDiplomacy(2, 1, GetDiplomacy(2, 1) & ~kDiploEnemy);
    EXPECT_TRUE(AreAiServicesInstalled());
    // The level word, as the chat line of a game without network gives it.
    for (int k = 1; k <= 2; ++k) {
        const std::string line = "AI " + std::to_string(k) + " eco";
        EXPECT_EQ(GetAiServices().ChatSetAiLevel(line.c_str()), 1) << line;
    }
}

// Plays the game; the history of every tick and what each kingdom did.
std::map<std::uint32_t, CHeadlessGame::TTick> PlayEconomy(TEconomy& economy) {
    CHeadlessGame game;
    StartEconomy(game);
    AiManager* manager = TheAiManager();
    EXPECT_NE(manager, nullptr);
    if (!manager)
        return {};
    for (std::uint32_t t = 0; t < kGameMs; t += kSampleMs) {
        game.RunFor(kSampleMs);
        for (std::uint8_t k = 1; k <= 2; ++k)
            economy.mostFields[k] = std::max(economy.mostFields[k], FieldsOf(k));
        for (std::uint8_t k = 1; k <= 2; ++k)
            for (CWVisualObject* unit : game.Units(k))
                if (const auto* g = dynamic_cast<const CWGatherer*>(unit);
                    g && g->carriedType < 4 && g->carriedAmount != 0)
                    economy.gathered[k][g->carriedType] = true;
    }
    for (std::uint8_t k = 1; k <= 2; ++k) {
        for (CWVisualObject* b : game.Buildings(k))
            if (const CWBuilding* building = AsBuilding(b); building && building->IsBuilt())
                ++economy.standing[k][b->GetClassId() & 0xFF];
        // Fields belong to no kingdom: they count for the one that laid them.
        economy.standing[k][kFieldKind] += FieldsOf(k);
        if (const PlayerAi* ai = TheAiManager() ? TheAiManager()->GetAi(k) : nullptr) {
            EXPECT_EQ(ai->Level, kAiLevelEconomy) << k;
            economy.aiChecksum[k] = ai->Checksum;
        }
    }
    return game.History();
}

std::string Digest(const std::map<std::uint32_t, CHeadlessGame::TTick>& history, const TEconomy& economy) {
    std::ostringstream out;
    for (const auto& [tick, record] : history)
        out << tick << ' ' << record.sync << ' ' << record.world << '\n';
    for (int k = 1; k <= 2; ++k)
        out << "ai " << k << ' ' << economy.aiChecksum[k] << '\n';
    return out.str();
}

// Run by the test below in a second process of this program: writes the
// digest of the game to the file the environment names.
TEST(ComputerEconomyGameTest, SecondProcess) {
    const char* out = std::getenv(kHistoryVariable);
    if (!out)
        GTEST_SKIP() << "run by EachKingdomBuildsAnEconomyAlikeInTwoProcesses";
    TEconomy economy;
    const auto history = PlayEconomy(economy);
    std::ofstream(out) << Digest(history, economy);
}

TEST(ComputerEconomyGameTest, EachKingdomBuildsAnEconomyAlikeInTwoProcesses) {
    if (std::getenv(kHistoryVariable))
        GTEST_SKIP();
    CTempFolder folder;
    const std::string path = folder.Dir() + "economy.txt";
    // This very program, started again.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kHistoryVariable) + "='" + path + "' '" + self +
                                "' --gtest_filter=ComputerEconomyGameTest.SecondProcess >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    TEconomy economy;
    const auto history = PlayEconomy(economy);
    ASSERT_FALSE(history.empty());
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE("kingdom " + std::to_string(k));
        for (int r : {kGold, kWood})
            EXPECT_TRUE(economy.gathered[k][r]) << "resource " << r;
        // The buildings of the script's economy.
        EXPECT_GE(economy.standing[k][46], 1) << "lumber";
        EXPECT_GE(economy.standing[k][51], 1) << "storage";
        EXPECT_GE(economy.standing[k][47], 1) << "farm";
        EXPECT_GE(economy.standing[k][66], 2) << "houses";
    }
    std::ifstream in(path);
    std::stringstream other;
    other << in.rdbuf();
    EXPECT_EQ(other.str(), Digest(history, economy));
}

// The stone buildings of the scripts' later rules send diggers to the stone
// deposit, and every field keeps its farmer: the fields stand and bring food
// home (until the food piles up beyond what the kingdom needs, when they are
// let go and their farmers dig what it lacks).
TEST(ComputerEconomyGameTest, StoneFoodAndFieldsWithinFifteenMinutes) {
    TEconomy economy;
    PlayEconomy(economy);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE("kingdom " + std::to_string(k));
        for (int r : {kStone, kFood})
            EXPECT_TRUE(economy.gathered[k][r]) << "resource " << r;
        EXPECT_GE(economy.mostFields[k], 3) << "fields";
    }
}

// Fields wither when nobody tends them. A kingdom whose script asks for six
// fields lays new ones when all but one of its fields have withered away:
// a field belongs to no kingdom, and its loss must still reach the rules
// that count them.
TEST(ComputerEconomyGameTest, AKingdomLaysNewFieldsWhenItsFieldsWither) {
    constexpr std::uint8_t kKingdom = 1;
    constexpr int kScriptFields = 6;
    CHeadlessGame game;
    StartEconomy(game);
    for (std::uint32_t t = 0; t < kGameMs && FieldsOf(kKingdom) < kScriptFields; t += kSampleMs)
        game.RunFor(kSampleMs);
    ASSERT_GE(FieldsOf(kKingdom), kScriptFields) << "the kingdom never had its fields";
    // The rules settle on the fields that stand.
    game.RunFor(30 * kSampleMs);

    // Every field of the kingdom but the first withers to nothing.
    const std::vector<CWField*> fields = FieldsLaidBy(kKingdom);
    for (std::size_t i = 1; i < fields.size(); ++i)
        for (int guard = 0; guard < 1000 && fields[i]->Wither() != 0; ++guard) {
        }
    ASSERT_EQ(FieldsOf(kKingdom), 1);

    int most = 1;
    for (std::uint32_t t = 0; t < 4 * 60 * 1000; t += kSampleMs) {
        game.RunFor(kSampleMs);
        most = std::max(most, FieldsOf(kKingdom));
    }
    EXPECT_GE(most, kScriptFields) << "the lost fields were not laid again";
}

// The far-build sites of both computer players: kingdom, handle, class, cell
// and the held cost, in their order.
std::vector<std::string> FarSites() {
    std::vector<std::string> sites;
    for (int k = 1; k <= 2; ++k)
        if (PlayerAi* ai = TheAiManager() ? TheAiManager()->GetAi(k) : nullptr)
            for (const TAiFarSite& f : ai->FarSites) {
                std::ostringstream out;
                out << k << ' ' << f.handle << ' ' << (f.site ? f.site->GetClassId() : 0) << ' '
                    << (f.site ? f.site->tileX : -1) << ',' << (f.site ? f.site->tileY : -1) << ' '
                    << f.cost[0] << ' ' << f.cost[1] << ' ' << f.cost[2] << ' ' << f.cost[3];
                sites.push_back(out.str());
            }
    return sites;
}

// Plays the economy until `saveNow` answers yes (at most `mostMs`), saves,
// plays on for `afterMs`; then loads the save into a new game and plays it
// as long: every tick after the save must have the same values as in the
// game that went on, and each player's checksum of its decisions end the
// same. `atLoad` checks the loaded game before it runs on.
void ExpectASaveContinuesIdentically(const std::function<bool()>& saveNow, std::uint32_t mostMs,
                                     std::uint32_t afterMs, const std::function<void()>& atLoad) {
    CTempFolder folder;
    const std::string path = folder.Dir() + "economy.wsv";
    std::map<std::uint32_t, CHeadlessGame::TTick> uninterrupted;
    std::uint32_t saveTick = 0, endTick = 0, mapChecksum = 0;
    std::uint32_t checksums[3] = {};
    {
        CHeadlessGame game;
        StartEconomy(game);
        for (std::uint32_t t = 0; t < mostMs && !saveNow(); t += kSampleMs)
            game.RunFor(kSampleMs);
        ASSERT_TRUE(saveNow()) << "the moment to save did not come";
        ASSERT_NE(TheAiManager(), nullptr);
        mapChecksum = GetSyncState().mapChecksum;
        saveTick = game.CurrentTick();
        ASSERT_EQ(game.SaveGame(path), kSavedGameOk);
        game.RunFor(afterMs);
        endTick = game.CurrentTick();
        uninterrupted = game.History();
        for (int k = 1; k <= 2; ++k) {
            ASSERT_NE(TheAiManager()->GetAi(k), nullptr);
            checksums[k] = TheAiManager()->GetAi(k)->Checksum;
        }
    }
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.LoadGame(path), 0);
    ASSERT_EQ(game.CurrentTick(), saveTick);
    ASSERT_NE(TheAiManager(), nullptr);
    for (int k = 1; k <= 2; ++k) {
        ASSERT_NE(TheAiManager()->GetAi(k), nullptr) << k;
        EXPECT_EQ(TheAiManager()->GetAi(k)->Level, kAiLevelEconomy);
    }
    atLoad();
    EXPECT_EQ(GetSyncState().mapChecksum, mapChecksum) << "the loaded game keeps the map's sum";
    game.RunTicks(endTick - saveTick);
    std::uint32_t compared = 0;
    for (const auto& [tick, record] : game.History()) {
        const auto it = uninterrupted.find(tick);
        ASSERT_NE(it, uninterrupted.end()) << tick;
        ASSERT_EQ(record, it->second) << "tick " << tick << " of " << saveTick << " to " << endTick;
        ++compared;
    }
    EXPECT_EQ(compared, endTick - saveTick);
    for (int k = 1; k <= 2; ++k) {
        ASSERT_NE(TheAiManager()->GetAi(k), nullptr);
        EXPECT_EQ(TheAiManager()->GetAi(k)->Checksum, checksums[k]) << k;
    }
}

// Saved while the computer players are at work (searches for building
// sites running, peons on their way), loaded into a new game and played on
// identically.
TEST(ComputerEconomyGameTest, ASaveInTheMiddleContinuesIdentically) {
    ExpectASaveContinuesIdentically([] { return GetSessionGameTime() >= 4 * 60 * 1000; }, 5 * 60 * 1000,
                                    3 * 60 * 1000, [] {});
}

// Saved while a builder walks to a far-build site: the site comes back under
// its handle with its cost held, and the builder arrives and builds in the
// loaded game as in the game that went on.
TEST(ComputerEconomyGameTest, ASaveWhileABuilderWalksToAFarSiteContinuesIdentically) {
    std::vector<std::string> saved;
    ExpectASaveContinuesIdentically(
        [&saved] {
            saved = FarSites();
            return !saved.empty();
        },
        20 * 60 * 1000, 90 * 1000,
        [&saved] {
            EXPECT_EQ(FarSites(), saved);
            for (int k = 1; k <= 2; ++k)
                for (const TAiFarSite& f : TheAiManager()->GetAi(k)->FarSites) {
                    ASSERT_NE(f.site, nullptr);
                    EXPECT_EQ(GetObjectByHandle(f.handle), f.site);
                    EXPECT_EQ(f.site->mapBlock, nullptr);
                }
        });
}

} // namespace

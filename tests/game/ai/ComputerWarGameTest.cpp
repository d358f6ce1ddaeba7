// Computer kingdoms at war in whole games on the hard difficulty: in "Eight
// Realms" their military planners march their armies into the homes of the
// others, alike in two runs; in "Two Isles" a kingdom takes its swordsmen
// over the strait on its ship, builds a harbour on either isle and launches
// ships again, and a hard kingdom destroys a normal one over the strait; in "Two Camps" a kingdom builds up
// from its camp, trains an army and destroys a kingdom that does nothing, alike in two processes, and a hard
// kingdom destroys a normal one whose towers shoot; in "Four Fords" a kingdom of four falls under its towers'
// fire.
#include "game/ai/AiManager.h"
#include "game/ai/GameAiServices.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SavedGame.h"
#include "game/session/SyncCheck.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempFolder.h"
#include "tools/aiduel/AiDuel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr int kKingdoms = 8;
constexpr std::uint32_t kSampleMs = 10000;
// The planners send their first groups soon on the hard difficulty; the game
// is cut short once an army stands in a foreign home.
constexpr std::uint32_t kMostMs = 6 * 60 * 1000;

struct TWar {
    std::uint32_t groupsSent = 0;
    // Armies of one kingdom standing in the home of another.
    std::uint32_t invasions = 0;
    std::uint32_t checksum = 0;
    std::uint32_t playedMs = 0;
};

std::map<std::uint32_t, CHeadlessGame::TTick> PlayWar(TWar& war) {
    CHeadlessGame game(kKingdoms);
    EXPECT_TRUE(game.IsReady());
    for (int n = 1; n <= kKingdoms; ++n)
        GetPlayerSetup(n)->controller = kControllerComputer;
    GetGameSessionState().difficulty = 2;
    EXPECT_EQ(game.StartMap("Eight Realms"), 0);
    AiManager* manager = TheAiManager();
    EXPECT_NE(manager, nullptr);
    if (!manager)
        return {};
    for (std::uint32_t t = 0; t < kMostMs; t += kSampleMs) {
        game.RunFor(kSampleMs);
        war.playedMs = t + kSampleMs;
        war.groupsSent = 0;
        war.invasions = 0;
        for (int k = 1; k <= kKingdoms; ++k) {
            PlayerAi* ai = TheAiManager() ? TheAiManager()->GetAi(k) : nullptr;
            if (!ai)
                continue;
            war.groupsSent += ai->ForcesSent;
            for (std::uint16_t id : ai->AreaChain) {
                const TAiArea* area = TheAiManager()->GetArea(id);
                if (area && area->kind == kAreaHome && area->param != static_cast<std::uint32_t>(k) &&
                    area->present[k].Count(kAiMaskMilUnits) != 0)
                    ++war.invasions;
            }
        }
        if (war.invasions > 0)
            break;
    }
    war.checksum = 0;
    for (int k = 1; k <= kKingdoms; ++k)
        if (const PlayerAi* ai = TheAiManager() ? TheAiManager()->GetAi(k) : nullptr)
            war.checksum ^= ai->Checksum;
    GetGameSessionState().difficulty = 1;
    return game.History();
}

TEST(ComputerWarGameTest, ArmiesMarchIntoForeignHomesAlikeInTwoRuns) {
    TWar first, second;
    const auto a = PlayWar(first);
    EXPECT_GT(first.groupsSent, 0u);
    EXPECT_GT(first.invasions, 0u) << "after " << first.playedMs << " ms";
    const auto b = PlayWar(second);
    EXPECT_EQ(first.checksum, second.checksum);
    EXPECT_EQ(first.playedMs, second.playedMs);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}

constexpr std::uint16_t kKindSwordsman = 3;
constexpr std::uint16_t kKindCargoShip = 24;
// The strait of "Two Isles" lies between these rows.
constexpr std::int16_t kStraitSouth = 41;
constexpr std::uint32_t kMinute = 60000;

// A game of two kingdoms on the hard difficulty: kingdom 1 played by the
// computer at level "full", kingdom 2 doing nothing.
void StartOneComputer(CHeadlessGame& game, const char* map) {
    GetPlayerSetup(1)->controller = kControllerComputer;
    GetGameSessionState().difficulty = 2;
    ASSERT_EQ(game.StartMap(map), 0);
    ASSERT_NE(TheAiManager(), nullptr);
    ASSERT_NE(TheAiManager()->GetAi(1), nullptr);
    ASSERT_EQ(TheAiManager()->GetAi(2), nullptr);
    EXPECT_EQ(TheAiManager()->GetAi(1)->Level, 3);
}

// The keep of `kingdom`, or null.
CWVisualObject* KeepOf(const CHeadlessGame& game, std::uint8_t kingdom) {
    constexpr std::uint16_t kKindCastle = 44;
    for (CWVisualObject* b : game.Buildings(kingdom))
        if (b->GetClassId() == kKindCastle)
            return b;
    return nullptr;
}

TEST(ComputerWarGameTest, AKingdomTakesItsSwordsmenOverTheStraitByShip) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    StartOneComputer(game, "Two Isles");
    bool aboard = false, landed = false;
    for (std::uint32_t t = 0; t < 12 * kMinute && !landed; t += 500) {
        game.RunFor(500);
        for (CWVisualObject* unit : game.Units(1)) {
            if (unit->GetClassId() != kKindSwordsman)
                continue;
            const CWVisualObject* holder =
                unit->holderHandle ? GetObjectByHandle(unit->holderHandle) : nullptr;
            if ((unit->GetFlags() & kObjInside) && holder && holder->GetClassId() == kKindCargoShip)
                aboard = true;
            if (!(unit->GetFlags() & kObjInside) && unit->tileY >= kStraitSouth)
                landed = true;
        }
    }
    GetGameSessionState().difficulty = 1;
    EXPECT_TRUE(aboard);
    EXPECT_TRUE(landed);
    const PlayerAi* ai = TheAiManager() ? TheAiManager()->GetAi(1) : nullptr;
    ASSERT_NE(ai, nullptr);
    EXPECT_GT(ai->ForcesSent, 0u);
}

// A kingdom whose ship is lost wants another to reach the enemy's isle: it
// builds a harbour by the strait, whose menu launches ships, and launches
// one there, on either isle. Before, the ship counted only once a harbour
// stood, so none was ever wanted, and the ships were launched at a building
// the game cannot make; and the northern kingdom found no site for its
// harbour: its shore cells, where land and water meet, belong to the
// strait's region, so no cell of its land had water beside it.
TEST(ComputerWarGameTest, AKingdomThatLostItsShipBuildsAHarbourAndLaunchesAnother) {
    constexpr std::uint16_t kKindHarbour = 54;
    for (const std::uint8_t kingdom : {1, 2}) {
        SCOPED_TRACE(kingdom == 1 ? "the northern isle" : "the southern isle");
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        GetPlayerSetup(kingdom)->controller = kControllerComputer;
        GetGameSessionState().difficulty = 2;
        ASSERT_EQ(game.StartMap("Two Isles"), 0);
        ASSERT_NE(TheAiManager(), nullptr);
        ASSERT_NE(TheAiManager()->GetAi(kingdom), nullptr);
        for (CWVisualObject* unit : game.Units(kingdom))
            if (unit->GetClassId() == kKindCargoShip)
                DestroyObject(unit, 0);
        auto count = [&](const std::vector<CWVisualObject*>& objects, std::uint16_t kind) {
            return std::count_if(objects.begin(), objects.end(),
                                 [kind](const CWVisualObject* o) { return o->GetClassId() == kind; });
        };
        ASSERT_EQ(count(game.Units(kingdom), kKindCargoShip), 0);
        bool harbour = false, ship = false;
        for (std::uint32_t t = 0; t < 30 * kMinute && !ship; t += kMinute) {
            game.RunFor(kMinute);
            harbour = harbour || count(game.Buildings(kingdom), kKindHarbour) > 0;
            ship = count(game.Units(kingdom), kKindCargoShip) > 0;
        }
        GetGameSessionState().difficulty = 1;
        EXPECT_TRUE(harbour);
        EXPECT_TRUE(ship);
    }
}

// A wooden tower that the computer upgrades becomes a watchtower when the
// upgrade is done, and the upgrade is paid for once: a finished upgrade that
// left the tower as it was had the next think pay for it again, every think,
// until the kingdom's gold was gone.
TEST(ComputerWarGameTest, AnUpgradedTowerBecomesTheNewKindAndIsPaidForOnce) {
    constexpr std::uint16_t kTowerWood = 40;
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    StartOneComputer(game, "Two Camps");
    PlayerAi* ai = TheAiManager()->GetAi(1);
    game.RunFor(2000);
    // A finished wooden tower on the open ground beside the keep, and gold
    // and stone enough for every upgrade.
    tagObjCreateData record{};
    CreateObjData(record, 7, 8, kTowerWood, GetPlayerSetup(1)->civilisation, 1, 0);
    CWVisualObject* tower = CreateObject(kTowerWood, &record, kCreateScenarioObject | kCreateBuilt);
    ASSERT_NE(tower, nullptr);
    const TObjectHandle handle = tower->GetHandle();
    PlayerAi::AddToList(ai->Towers, tower);
    CTreasury* treasury = GetKingdomTreasury(1);
    ASSERT_NE(treasury, nullptr);
    for (int r = 0; r < 4; ++r)
        treasury->Add(r, 50000);
    ai->ReadStock();
    const std::uint32_t before = ai->TowerUpgrades;
    EXPECT_EQ(ai->UpgradeTowers(), 1);
    EXPECT_EQ(ai->TowerUpgrades, before + 1);
    // The upgrade takes half a minute; the computer thinks on meanwhile.
    game.RunFor(kMinute / 2 + 5000);
    GetGameSessionState().difficulty = 1;
    ASSERT_EQ(GetObjectByHandle(handle), tower);
    EXPECT_NE(tower->GetClassId(), kTowerWood) << "the upgrade left the tower as it was";
    // A hard kingdom goes on to a stone tower: each step is paid once, for
    // this tower and for any other that the kingdom has.
    std::uint32_t towers = 0;
    for (CWVisualObject* b : game.Buildings(1))
        if (b->GetClassId() >= 39 && b->GetClassId() <= 43)
            ++towers;
    EXPECT_LE(ai->TowerUpgrades - before, 2 * towers);
    // The next steps take their own time (up to a minute each); once they
    // are over no upgrade stays pending.
    bool settled = false;
    for (int step = 0; step < 48 && !settled; ++step) {
        settled = AsBuilding(tower)->pendingUpgrade == nullptr;
        if (!settled)
            game.RunFor(5000);
    }
    EXPECT_TRUE(settled) << "an upgrade stayed pending for four minutes";
}

// A blessing, a freeze and a curse change a soldier's attack or defence,
// and the computer players weigh every area by the combat values of what
// stands in it. Each change is counted where the soldier stands, and a
// soldier killed under its spell takes away what it brought: left behind,
// such remainders once showed enemies in a kingdom's home where nobody
// stood, and its army of 46 waited out the game at home for a threat that
// was not there.
TEST(ComputerWarGameTest, SpellsOnASoldierAreCountedInItsAreaAndNothingStaysBehind) {
    constexpr std::uint16_t kDamageAll = 0xFFFF;
    struct TCase {
        const char* name;
        std::uint8_t effect;
    };
    const TCase cases[] = {{"bless", 5}, {"freeze", 6}, {"curse", 20}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        StartOneComputer(game, "Two Camps");
        game.RunFor(1000);
        AiManager* manager = TheAiManager();
        // A swordsman of the kingdom that nobody plays, beside its keep.
        CWVisualObject* keep = KeepOf(game, 2);
        ASSERT_NE(keep, nullptr);
        TShortRect around;
        keep->GetTileRect(around);
        std::int16_t x = 0, y = 0;
        ASSERT_TRUE(FindFreeCell(around, 1, 6, x, y, 0, 0, kAnyDropKey));
        const TMapBlock* block = GetMapBlockOfCell(x, y);
        ASSERT_FALSE(manager->BlockAreas(block).empty());
        const std::uint16_t id = manager->BlockAreas(block).front();
        const TAiStrength before = manager->GetArea(id)->present[2];
        const TAiStrength kingdomBefore = manager->Strength(2);
        tagObjCreateData record;
        CreateObjData(record, x, y, kKindSwordsman, GetPlayerSetup(2)->civilisation, 2, 0);
        CWVisualObject* soldier = CreateObject(kKindSwordsman, &record, kCreateScenarioObject);
        ASSERT_NE(soldier, nullptr);
        game.RunTicks(1);
        ASSERT_EQ(soldier->mapBlock, block);
        const TObjectHandle handle = soldier->GetHandle();
        const std::uint32_t plain = manager->GetArea(id)->present[2].Sum(kAiMaskMilUnits);
        ASSERT_EQ(plain, before.Sum(kAiMaskMilUnits) + static_cast<std::uint32_t>(GetCombatValue(*soldier)));

        // The spell's value is counted while it lasts.
        soldier->StartSpellEffect(c.effect, 30000, 0);
        const std::int32_t spelled = GetCombatValue(*soldier);
        EXPECT_EQ(manager->GetArea(id)->present[2].Sum(kAiMaskMilUnits),
                  before.Sum(kAiMaskMilUnits) + static_cast<std::uint32_t>(spelled));
        EXPECT_EQ(manager->Strength(2).Sum(kAiMaskMilUnits),
                  kingdomBefore.Sum(kAiMaskMilUnits) + static_cast<std::uint32_t>(spelled));

        // Killed under the spell: the area and the kingdom are as before.
        soldier->TakeDamage(0, kDamageAll, 0);
        for (int i = 0; i < 60 && GetObjectByHandle(handle) == soldier; ++i)
            game.RunFor(500);
        ASSERT_NE(GetObjectByHandle(handle), soldier) << "the soldier did not die";
        const TAiStrength after = manager->GetArea(id)->present[2];
        EXPECT_EQ(after.Count(kAiMaskMilUnits), before.Count(kAiMaskMilUnits));
        EXPECT_EQ(after.Sum(kAiMaskMilUnits), before.Sum(kAiMaskMilUnits));
        EXPECT_EQ(manager->Strength(2).Sum(kAiMaskMilUnits), kingdomBefore.Sum(kAiMaskMilUnits));
        GetGameSessionState().difficulty = 1;
    }
}

// A building that is destroyed leaves the strength of its area once: told
// of the destruction and again of the removal from the map, the area lost
// another building of the kingdom with it, and the computer players no
// longer saw what still stood there.
TEST(ComputerWarGameTest, ADestroyedBuildingLeavesItsAreaOnce) {
    constexpr std::uint16_t kKindHouse = 66;
    constexpr std::uint16_t kDamageAll = 0xFFFF;
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    StartOneComputer(game, "Two Camps");
    game.RunFor(1000);
    AiManager* manager = TheAiManager();
    CWVisualObject* keep = KeepOf(game, 2);
    ASSERT_NE(keep, nullptr);
    // Free ground for a house beside the kingdom's keep.
    std::int16_t x = -1, y = -1;
    for (int d = 4; d < 12 && x < 0; ++d)
        for (int dy = -d; dy <= d && x < 0; ++dy)
            for (int dx = -d; dx <= d && x < 0; ++dx) {
                const int cx = keep->tileX + dx, cy = keep->tileY + dy;
                if (cx > 0 && cy > 0 && cx + 4 < GetMapSize() && cy + 4 < GetMapSize() &&
                    IsRectFree(static_cast<std::int16_t>(cx - 1), static_cast<std::int16_t>(cy - 1), 6, 6,
                               1)) {
                    x = static_cast<std::int16_t>(cx);
                    y = static_cast<std::int16_t>(cy);
                }
            }
    ASSERT_GE(x, 0);
    const TMapBlock* block = GetMapBlockOfCell(x, y);
    // The kingdom's home area, which stays when the house goes.
    std::uint16_t id = 0;
    for (std::uint16_t a : manager->BlockAreas(block))
        if (manager->GetArea(a)->kind == kAreaHome && manager->GetArea(a)->param == 2)
            id = a;
    ASSERT_NE(id, 0);
    tagObjCreateData record{};
    CreateObjData(record, x, y, kKindHouse, GetPlayerSetup(2)->civilisation, 2, 0);
    CWVisualObject* house = CreateObject(kKindHouse, &record, kCreateScenarioObject | kCreateBuilt);
    ASSERT_NE(house, nullptr);
    game.RunTicks(1);
    ASSERT_EQ(house->mapBlock, block);
    const TObjectHandle handle = house->GetHandle();
    const TAiStrength with = manager->GetArea(id)->present[2];
    const std::uint32_t mask = GetStrengthCategoryMask(GetStrengthCategory(*house));
    const std::uint32_t value = static_cast<std::uint32_t>(GetCombatValue(*house));
    // Something else of the house's kind of strength stands in the area.
    ASSERT_GE(with.Count(mask), 2u);

    house->TakeDamage(0, kDamageAll, 0);
    for (int i = 0; i < 60 && GetObjectByHandle(handle) == house; ++i)
        game.RunFor(500);
    GetGameSessionState().difficulty = 1;
    ASSERT_NE(GetObjectByHandle(handle), house) << "the house still stands";
    ASSERT_NE(manager->GetArea(id), nullptr);
    const TAiStrength after = manager->GetArea(id)->present[2];
    EXPECT_EQ(after.Count(mask), with.Count(mask) - 1);
    EXPECT_EQ(after.Sum(mask), with.Sum(mask) - value);
}

// A hard computer kingdom against one that nobody plays, on "Two Camps",
// from the camps alone: it has to gather, build, train and attack.
constexpr std::uint32_t kDefeatWithinMs = 40 * kMinute;
constexpr const char* kDuelVariable = "QUOR_DUEL_RESULT";

TDuelResult PlayAgainstIdle() {
    TDuelSettings settings;
    settings.map = "Two Camps";
    settings.difficulties = {2, kDuelIdle};
    settings.limitMs = kDefeatWithinMs;
    return PlayDuel(settings);
}

std::string DuelText(const TDuelResult& r) {
    std::ostringstream out;
    out << r.winner << ' ' << r.firstDestroyed << ' ' << r.firstDestroyedMs << ' ' << r.playedMs << ' '
        << r.digest;
    for (const TDuelKingdom& k : r.kingdoms)
        out << ' ' << k.units << '/' << k.buildings << '/' << k.groupsSent;
    return out.str();
}

// A duel of two kingdoms that `winner` won within the time by destroying
// the other with the soldiers it trained and sent.
void ExpectWonBy(const TDuelResult& result, int winner, std::uint32_t withinMs) {
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.firstDestroyed, 3 - winner) << "after " << DuelClock(result.playedMs);
    EXPECT_EQ(result.winner, winner);
    EXPECT_LE(result.firstDestroyedMs, withinMs);
    ASSERT_EQ(result.kingdoms.size(), 2u);
    EXPECT_GT(result.kingdoms[static_cast<std::size_t>(winner - 1)].groupsSent, 0u);
    EXPECT_GT(result.kingdoms[static_cast<std::size_t>(winner - 1)].soldiers, 0u);
}

// Run by the test below in a second process of this program: writes what
// the game gave to the file the environment names.
TEST(ComputerWarGameTest, SecondProcess) {
    const char* out = std::getenv(kDuelVariable);
    if (!out)
        GTEST_SKIP() << "run by AHardKingdomDefeatsAKingdomThatDoesNothingAlikeInTwoProcesses";
    std::ofstream(out) << DuelText(PlayAgainstIdle());
}

TEST(ComputerWarGameTest, AHardKingdomDefeatsAKingdomThatDoesNothingAlikeInTwoProcesses) {
    if (std::getenv(kDuelVariable))
        GTEST_SKIP();
    CTempFolder folder;
    const std::string path = folder.Dir() + "duel.txt";
    // This very program, started again.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kDuelVariable) + "='" + path + "' '" + self +
                                "' --gtest_filter=ComputerWarGameTest.SecondProcess >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const TDuelResult result = PlayAgainstIdle();
    ExpectWonBy(result, 1, kDefeatWithinMs);
    std::ifstream in(path);
    std::stringstream other;
    other << in.rdbuf();
    EXPECT_EQ(other.str(), DuelText(result));
}

// Difficulty decides a duel: on "Two Camps" from a fixed seed, a hard
// kingdom destroys an easy one, whose towers shoot (this seed's game ends
// in minute 25), alike in two runs; saved at minute 8 and played on
// from the file, each kingdom at its own difficulty again, the game ends as
// the one that went on.
constexpr std::uint32_t kHardBeatsEasyWithinMs = 40 * kMinute;
// The fixed seeds of the duel of a hard and a normal kingdom and of the four
// hard kingdoms of "Four Fords".
constexpr std::uint32_t kHardNormalSeed = 7001;
constexpr std::uint32_t kFourFordsSeed = 20003;
constexpr std::uint32_t kIslesHardNormalSeed = 1098;

TDuelSettings HardAgainstEasy() {
    TDuelSettings settings;
    settings.map = "Two Camps";
    settings.difficulties = {2, 0};
    settings.seed = 8;
    settings.limitMs = kHardBeatsEasyWithinMs;
    return settings;
}

TEST(ComputerWarGameTest, AHardKingdomDestroysAnEasyOneAlikeInTwoRunsAndFromASave) {
    const TDuelResult result = PlayDuel(HardAgainstEasy());
    ExpectWonBy(result, 1, kHardBeatsEasyWithinMs);
    EXPECT_EQ(DuelText(PlayDuel(HardAgainstEasy())), DuelText(result));

    CTempFolder folder;
    TDuelSettings settings = HardAgainstEasy();
    settings.savePath = folder.Dir() + "duel.wsv";
    settings.saveAtMs = 8 * kMinute;
    const TDuelResult saved = PlayDuel(settings);
    ExpectWonBy(saved, 1, kHardBeatsEasyWithinMs);
    ASSERT_TRUE(saved.saved);
    const TDuelResult resumed = ResumeDuel(settings, saved.startMs);
    ASSERT_TRUE(resumed.started) << resumed.error;
    EXPECT_EQ(DuelText(resumed), DuelText(saved));
}

// Difficulty decides a duel against a defended home: on "Two Camps" from a
// fixed seed a hard kingdom destroys a normal one within the hour, while the
// normal kingdom's towers shoot at its army (this seed's game ends in
// minute 24, the normal kingdom's towers having fired for some 285
// seconds by minute 23). With the towers silent they fire for no second, and the test
// fails.
constexpr std::uint32_t kHardBeatsNormalWithinMs = 60 * kMinute;

TEST(ComputerWarGameTest, AHardKingdomDestroysANormalOneWhoseTowersShoot) {
    TDuelSettings settings;
    settings.map = "Two Camps";
    settings.difficulties = {2, 1};
    settings.seed = kHardNormalSeed;
    settings.limitMs = kHardBeatsNormalWithinMs;
    const TDuelResult result = PlayDuel(settings);
    ExpectWonBy(result, 1, kHardBeatsNormalWithinMs);
    ASSERT_EQ(result.kingdoms.size(), 2u);
    EXPECT_GT(result.kingdoms[1].towerFireSeconds, 100u) << "the normal kingdom's towers did not fight";
}

// Difficulty decides a duel over water: on "Two Isles" from a fixed seed the
// hard kingdom of the northern isle builds a harbour, launches ships there,
// carries its army over the strait and destroys a normal kingdom within the
// hour (this seed's game ends in minute 16, nine of its soldiers standing on
// the other isle at the minute before). Without harbour sites the northern
// kingdom found no place for a harbour on its shore (so it launched no ship
// once its first was lost), and the game of the seed this test played then
// (1008) stood without a result at minute 60.
TEST(ComputerWarGameTest, AHardKingdomCarriesItsArmyOverTheStraitAndDestroysANormalOne) {
    constexpr std::uint32_t kIslesWithinMs = 60 * kMinute;
    TDuelSettings settings;
    settings.map = "Two Isles";
    settings.difficulties = {2, 1};
    settings.seed = kIslesHardNormalSeed;
    settings.limitMs = kIslesWithinMs;
    std::uint32_t mostAcross = 0;
    const TDuelResult result =
        PlayDuel(settings, [&](std::uint32_t, const std::vector<TDuelKingdom>& kingdoms) {
            if (!kingdoms.empty())
                mostAcross = std::max(mostAcross, kingdoms[0].soldiersAcross);
        });
    ExpectWonBy(result, 1, kIslesWithinMs);
    EXPECT_GE(mostAcross, 5u) << "the hard kingdom's army did not stand on the other isle";
    const std::uint16_t kindHarbour = 54;
    const auto& kinds = result.kingdoms[0].kinds;
    EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [kindHarbour](const auto& k) {
        return k.first == kindHarbour;
    })) << "the northern kingdom built no harbour";
}

// Four hard computer kingdoms on "Four Fords" from a fixed seed: one of them
// falls within the hour (this seed's second kingdom in minute 22), its
// towers having shot at the armies that took its home (for some 150
// seconds). With the towers silent the test fails.
TEST(ComputerWarGameTest, AKingdomOfFourFordsFallsWithinAnHourUnderItsTowersFire) {
    constexpr std::uint32_t kFordsWithinMs = 60 * kMinute;
    TDuelSettings settings;
    settings.map = "Four Fords";
    settings.difficulties.assign(4, 2);
    settings.seed = kFourFordsSeed;
    settings.limitMs = kFordsWithinMs;
    const TDuelResult result = PlayDuel(settings);
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_NE(result.firstDestroyed, 0) << "after " << DuelClock(result.playedMs);
    EXPECT_LE(result.firstDestroyedMs, kFordsWithinMs);
    ASSERT_EQ(result.kingdoms.size(), 4u);
    std::uint32_t fire = 0;
    for (const TDuelKingdom& k : result.kingdoms)
        fire += k.towerFireSeconds;
    EXPECT_GT(result.kingdoms[static_cast<std::size_t>(result.firstDestroyed - 1)].towerFireSeconds, 0u)
        << "the fallen kingdom's towers did not fight";
    EXPECT_GT(fire, 10u);
}

// Eight hard computer kingdoms on "Eight Realms" from a fixed seed: their
// armies meet, they train more and attack, and one of them destroys another
// within the hour (this seed's game ends in minute 6); alike in two
// processes, and alike when the game is saved at minute 2 and played on from
// the file.
constexpr std::uint32_t kRealmsWithinMs = 60 * kMinute;
constexpr const char* kRealmsVariable = "QUOR_REALMS_RESULT";

TDuelSettings RealmsAtWar() {
    TDuelSettings settings;
    settings.map = "Eight Realms";
    settings.difficulties.assign(kKingdoms, 2);
    settings.seed = 3;
    settings.limitMs = kRealmsWithinMs;
    return settings;
}

TEST(ComputerWarGameTest, RealmsSecondProcess) {
    const char* out = std::getenv(kRealmsVariable);
    if (!out)
        GTEST_SKIP() << "run by AKingdomOfEightRealmsIsDestroyedWithinAnHourAlikeInTwoProcesses";
    std::ofstream(out) << DuelText(PlayDuel(RealmsAtWar()));
}

TEST(ComputerWarGameTest, AKingdomOfEightRealmsIsDestroyedWithinAnHourAlikeInTwoProcesses) {
    if (std::getenv(kRealmsVariable))
        GTEST_SKIP();
    CTempFolder folder;
    const std::string path = folder.Dir() + "realms.txt";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kRealmsVariable) + "='" + path + "' '" + self +
                                "' --gtest_filter=ComputerWarGameTest.RealmsSecondProcess >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const TDuelResult result = PlayDuel(RealmsAtWar());
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_NE(result.firstDestroyed, 0) << "after " << DuelClock(result.playedMs);
    EXPECT_LE(result.firstDestroyedMs, kRealmsWithinMs);
    ASSERT_EQ(result.kingdoms.size(), static_cast<std::size_t>(kKingdoms));
    std::uint32_t sent = 0, trained = 0;
    for (const TDuelKingdom& k : result.kingdoms) {
        sent += k.groupsSent;
        trained += k.soldiers;
    }
    EXPECT_GT(sent, 0u);
    EXPECT_GT(trained, 0u);
    std::ifstream in(path);
    std::stringstream other;
    other << in.rdbuf();
    EXPECT_EQ(other.str(), DuelText(result));
}

TEST(ComputerWarGameTest, EightRealmsAtWarPlayOnAlikeFromASave) {
    CTempFolder folder;
    TDuelSettings settings = RealmsAtWar();
    settings.savePath = folder.Dir() + "realms.wsv";
    settings.saveAtMs = 2 * kMinute;
    const TDuelResult uninterrupted = PlayDuel(settings);
    ASSERT_TRUE(uninterrupted.started) << uninterrupted.error;
    ASSERT_TRUE(uninterrupted.saved);
    const TDuelResult resumed = ResumeDuel(settings, uninterrupted.startMs);
    ASSERT_TRUE(resumed.started) << resumed.error;
    EXPECT_NE(resumed.firstDestroyed, 0);
    EXPECT_EQ(DuelText(resumed), DuelText(uninterrupted));
}

// The eight computer kingdoms saved while their armies gather and march,
// loaded and played on: every tick has the values of the game that went on,
// and so have the planners' dispatch counts and checksums. The game goes on
// for two and a half minutes after the save: the first kingdom falls in
// minute 6, and its fall ends the game that went on in the middle of a tick
// that the loaded game, run for a count of ticks, would not finish.
TEST(ComputerWarGameTest, IdenticalAcrossASaveInTheMiddle) {
    constexpr std::uint32_t kSaveMs = 3 * kMinute;
    constexpr std::uint32_t kAfterMs = 5 * kMinute / 2;
    CTempFolder folder;
    const std::string path = folder.Dir() + "war.wsv";
    std::map<std::uint32_t, CHeadlessGame::TTick> uninterrupted;
    std::uint32_t saveTick = 0, endTick = 0, mapChecksum = 0;
    std::uint32_t checksum[kKingdoms + 1] = {}, sent[kKingdoms + 1] = {};
    std::uint32_t sentAtSave = 0;
    bool alive[kKingdoms + 1] = {};
    {
        CHeadlessGame game(kKingdoms);
        ASSERT_TRUE(game.IsReady());
        for (int n = 1; n <= kKingdoms; ++n)
            GetPlayerSetup(n)->controller = kControllerComputer;
        GetGameSessionState().difficulty = 2;
        ASSERT_EQ(game.StartMap("Eight Realms"), 0);
        game.RunFor(kSaveMs);
        ASSERT_NE(TheAiManager(), nullptr);
        for (int k = 1; k <= kKingdoms; ++k)
            if (const PlayerAi* ai = TheAiManager()->GetAi(k))
                sentAtSave += ai->ForcesSent;
        mapChecksum = GetSyncState().mapChecksum;
        saveTick = game.CurrentTick();
        ASSERT_EQ(game.SaveGame(path), kSavedGameOk);
        game.RunFor(kAfterMs);
        endTick = game.CurrentTick();
        uninterrupted = game.History();
        for (int k = 1; k <= kKingdoms; ++k) {
            // A kingdom defeated meanwhile has no computer player left.
            const PlayerAi* ai = TheAiManager()->GetAi(k);
            alive[k] = ai != nullptr;
            checksum[k] = ai ? ai->Checksum : 0;
            sent[k] = ai ? ai->ForcesSent : 0;
        }
    }
    CHeadlessGame game(kKingdoms);
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.LoadGame(path), 0);
    ASSERT_EQ(game.CurrentTick(), saveTick);
    EXPECT_EQ(GetSyncState().mapChecksum, mapChecksum) << "the loaded game keeps the map's sum";
    game.RunTicks(endTick - saveTick);
    GetGameSessionState().difficulty = 1;
    std::uint32_t compared = 0;
    for (const auto& [tick, record] : game.History()) {
        const auto it = uninterrupted.find(tick);
        ASSERT_NE(it, uninterrupted.end()) << tick;
        ASSERT_EQ(record, it->second) << "tick " << tick << " of " << saveTick << " to " << endTick;
        ++compared;
    }
    EXPECT_EQ(compared, endTick - saveTick);
    ASSERT_NE(TheAiManager(), nullptr);
    std::uint32_t sentAfter = 0;
    for (int k = 1; k <= kKingdoms; ++k) {
        const PlayerAi* ai = TheAiManager()->GetAi(k);
        ASSERT_EQ(ai != nullptr, alive[k]) << k;
        if (!ai)
            continue;
        EXPECT_EQ(ai->Checksum, checksum[k]) << k;
        EXPECT_EQ(ai->ForcesSent, sent[k]) << k;
        sentAfter += ai->ForcesSent;
    }
    // The war went on after the load: groups were sent after the save.
    EXPECT_GT(sentAfter, sentAtSave);
}

} // namespace

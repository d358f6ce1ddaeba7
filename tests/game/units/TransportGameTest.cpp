// Ships carrying units across the lake of "Two Camps" in a whole game: a
// player's soldiers board a cargo ship by pointing at it, and the ship,
// ordered to unload on the far shore, sails over and puts them ashore; a
// ferry given passengers fetches them, waits for them to board, carries them
// over and lets them walk on to where they were going; a game saved while
// the ferry is taking its passengers on board goes on after a load as the
// uninterrupted game; a ferry whose passengers stand behind a wood along the
// shore meets them where they can reach the water, or gives them up when
// they cannot reach it anywhere.
#include "tests/support/HeadlessGame.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/session/CommandIssuers.h"
#include "game/session/SavedGame.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kKindSwordsman = 3;
constexpr std::uint16_t kKindCargoShip = 24;
// The lake's middle row.
constexpr std::int16_t kLakeY = 32;

std::uint32_t Terrain(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    return cell ? cell->word & kCellTerrainMask : 0;
}

bool IsOpenWater(std::int32_t x, std::int32_t y) {
    return Terrain(x, y) == 0x40000;
}

bool IsLand(std::int32_t x, std::int32_t y) {
    return Terrain(x, y) == kCellTerrainLand;
}

std::uint32_t Cell(std::int16_t x, std::int16_t y) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16 | static_cast<std::uint16_t>(x);
}

CWVisualObject* Make(std::uint16_t kind, std::int16_t x, std::int16_t y) {
    tagObjCreateData record;
    CreateObjData(record, x, y, kind, 1, 1, 0);
    return CreateObject(kind, &record, kCreateScenarioObject);
}

// The lake on the middle row: the last land cell west of it, the first
// water cell where a ship of three cells fits, and the first land cell east
// of it.
struct TLake {
    std::int16_t westShore = -1;
    std::int16_t shipX = -1;
    std::int16_t eastShore = -1;
};

TLake FindLake() {
    TLake lake;
    for (std::int16_t x = 2; x < 32 && lake.shipX < 0; ++x) {
        if (IsLand(x, kLakeY))
            lake.westShore = x;
        bool fits = true;
        for (std::int16_t dy = -1; dy <= 2; ++dy)
            for (std::int16_t dx = 0; dx <= 2; ++dx)
                fits = fits && IsOpenWater(x + dx, kLakeY + dy);
        if (fits)
            lake.shipX = x;
    }
    for (std::int16_t x = 33; x < 62 && lake.eastShore < 0; ++x)
        if (IsLand(x, kLakeY) && IsLand(x + 1, kLakeY) && IsLand(x + 2, kLakeY))
            lake.eastShore = x;
    return lake;
}

// A game of "Two Camps" with a cargo ship of kingdom 1 on the lake by the
// west shore and two of its swordsmen on the shore.
// Gives the ship a ferry program to (destX, the lake's row) with the
// soldiers as its passengers, each riding with it. False when the ferry has
// no passenger list.
bool StartFerry(CWVisualObject* ship, const std::vector<CWVisualObject*>& soldiers, std::int16_t destX) {
    TProgram* ferry = MakeTransportProgram(destX, kLakeY);
    ObjList* passengers = MakeProgramPassengers(ferry);
    if (!passengers)
        return false;
    for (CWVisualObject* soldier : soldiers) {
        passengers->AppendHandleUnique(soldier->GetHandle());
        soldier->SetProgram(MakeUseTransportProgram(ship->GetHandle(), destX, kLakeY, 1),
                            kProgramPriorityDefault);
    }
    ship->SetProgram(ferry, kProgramPriorityDefault);
    return true;
}

class CLakeGame {
public:
    // False (with the failure recorded) when the lake or the objects are
    // not there.
    bool Start() {
        if (!game.IsReady() || game.StartMap("Two Camps") != 0)
            return false;
        game.RunTicks(3);
        lake = FindLake();
        ship = Make(kKindCargoShip, lake.shipX, kLakeY);
        if (!ship || !ship->containedObjects)
            return false;
        for (std::int16_t i = 0; i < 2; ++i) {
            CWVisualObject* soldier = Make(kKindSwordsman, static_cast<std::int16_t>(lake.westShore - 2),
                                           static_cast<std::int16_t>(kLakeY - 1 + 2 * i));
            if (!soldier)
                return false;
            soldiers.push_back(soldier);
        }
        game.RunTicks(3);
        return true;
    }

    bool Aboard(const CWVisualObject* soldier) const {
        return soldier->holderHandle == ship->GetHandle() && (soldier->GetFlags() & kObjInside);
    }

    // Gives the ship a ferry program to the far shore with the soldiers as
    // its passengers, each riding with it.
    void StartFerry() { ::StartFerry(ship, soldiers, static_cast<std::int16_t>(lake.eastShore + 4)); }

    CHeadlessGame game;
    TLake lake;
    CWVisualObject* ship = nullptr;
    std::vector<CWVisualObject*> soldiers;
};

TEST(TransportGameTest, SoldiersBoardAShipThatCarriesThemOverAndUnloadsThemAshore) {
    CLakeGame world;
    ASSERT_TRUE(world.Start());
    CWVisualObject* ship = world.ship;
    // Pointed at the ship, the soldiers go aboard: the ship comes to fetch
    // them from the shore.
    ASSERT_TRUE(world.game.OrderAsOwner(world.soldiers, ship->tileX, ship->tileY));
    world.game.RunTicks(600);
    for (const CWVisualObject* soldier : world.soldiers)
        EXPECT_TRUE(world.Aboard(soldier)) << "soldier " << soldier->GetHandle();
    ASSERT_EQ(ship->containedObjects->GetCount(), 2u);

    // Ordered to unload on the far shore, the ship sails over and puts them
    // ashore there, on land near the point.
    const std::int16_t eastShore = world.lake.eastShore;
    const std::uint32_t point[1] = {Cell(static_cast<std::int16_t>(eastShore + 1), kLakeY)};
    ASSERT_TRUE(IssueExecOrder(ship, "unload", 1, point, 0));
    world.game.RunTicks(1500);
    EXPECT_EQ(ship->containedObjects->GetCount(), 0u);
    for (const CWVisualObject* soldier : world.soldiers) {
        EXPECT_FALSE(soldier->GetFlags() & kObjInside);
        EXPECT_EQ(soldier->holderHandle, 0);
        EXPECT_TRUE(IsLand(soldier->tileX, soldier->tileY));
        EXPECT_GE(soldier->tileX, eastShore - 2);
        EXPECT_LE(std::abs(soldier->tileY - kLakeY), 6);
    }
}

TEST(TransportGameTest, AFerryFetchesItsPassengersCarriesThemAndTheyWalkOn) {
    // With both passengers, and with one that dies before the ferry reaches
    // it: the ferry does not wait for the dead one.
    struct TCase {
        const char* name;
        bool oneDies;
    };
    const TCase cases[] = {{"both ride", false}, {"one dies on the shore", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLakeGame world;
        ASSERT_TRUE(world.Start());
        CWVisualObject* ship = world.ship;
        std::vector<CWVisualObject*>& soldiers = world.soldiers;
        const auto destX = static_cast<std::int16_t>(world.lake.eastShore + 4);
        ASSERT_TRUE(StartFerry(ship, soldiers, destX));
        const TObjectHandle last = soldiers.back()->GetHandle();
        if (c.oneDies) {
            DestroyObject(soldiers.back(), 0);
            soldiers.pop_back();
        }
        // The ferry takes them on board before it sails.
        bool allAboard = false;
        for (int round = 0; round < 40 && !allAboard; ++round) {
            world.game.RunTicks(20);
            allAboard = true;
            for (const CWVisualObject* soldier : soldiers)
                allAboard = allAboard && world.Aboard(soldier);
        }
        EXPECT_TRUE(allAboard);
        world.game.RunTicks(2500);
        // Over the lake they left the ship and walked on to the destination.
        EXPECT_EQ(ship->containedObjects->GetCount(), 0u);
        EXPECT_GT(ship->tileX, world.lake.shipX + 4);
        for (const CWVisualObject* soldier : soldiers) {
            EXPECT_FALSE(soldier->GetFlags() & kObjInside);
            EXPECT_LE(std::abs(soldier->tileX - destX), 2) << soldier->tileX;
            EXPECT_LE(std::abs(soldier->tileY - kLakeY), 2) << soldier->tileY;
        }
        EXPECT_EQ(GetObjectByHandle(last) != nullptr, !c.oneDies);
    }
}

TEST(TransportGameTest, AGameSavedWhileTheFerryBoardsGoesOnAsTheUninterruptedGame) {
    CTempFolder tmp;
    const std::string save = tmp.Dir() + "ferry.wsv";
    constexpr std::uint32_t kAfter = 1500;
    std::map<std::uint32_t, CHeadlessGame::TTick> uninterrupted;
    std::uint32_t saveTick = 0;
    std::uint32_t end = 0;
    {
        CLakeGame world;
        ASSERT_TRUE(world.Start());
        world.StartFerry();
        // Saved once the first passenger is aboard and the second is not.
        for (int round = 0; round < 400 && saveTick == 0; ++round) {
            world.game.RunTicks(2);
            if (world.Aboard(world.soldiers[0]) != world.Aboard(world.soldiers[1]))
                saveTick = world.game.CurrentTick();
        }
        ASSERT_NE(saveTick, 0u);
        ASSERT_EQ(world.game.SaveGame(save), kSavedGameOk);
        world.game.RunTicks(kAfter);
        end = world.game.CurrentTick();
        EXPECT_EQ(world.ship->containedObjects->GetCount(), 0u); // both went ashore
        uninterrupted = world.game.History();
    }
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.LoadGame(save), 0);
    EXPECT_EQ(game.CurrentTick(), saveTick);
    EXPECT_EQ(CHeadlessGame::WorldDigest(), uninterrupted.at(saveTick).world);
    // The world (every object's checksum and place, the random sequence,
    // the queued messages) runs on tick by tick as it did.
    game.RunTicks(end - saveTick);
    ASSERT_EQ(game.History().size(), end - saveTick);
    for (const auto& [tick, record] : game.History()) {
        const CHeadlessGame::TTick& expected = uninterrupted.at(tick);
        ASSERT_EQ(record.world, expected.world) << "tick " << tick;
    }
}

// Plants a standing tree on a land cell, as a wood's trees stand.
void PlantTree(std::int16_t x, std::int16_t y) {
    TMapCell* cell = GetMapCell(x, y);
    if (!cell || (cell->word & kCellTerrainMask) != kCellTerrainLand)
        return;
    const std::uint32_t tree = GetMapHeightLimit() + 1u;
    cell->word = (cell->word & ~kCellHeightMask) | (tree << kCellHeightShift & kCellHeightMask);
    SetCornerWood(x, y, 6);
    UpdatePathAreas(TShortRect{x, y, x, y});
}

TEST(TransportGameTest, AFerryMeetsPassengersBehindAWoodOrGivesThemUp) {
    // A wood lines the lake's west shore, two trees deep, with gaps of one
    // cell; two soldiers stand behind it. The water nearest them lies
    // behind the wood, where they cannot come near the ship: the ship
    // meets them by the nearest shore they can walk to. Fenced in by
    // trees, they reach no shore at all: the ride is given up, they stand
    // idle, and the ship sails on without them.
    struct TCase {
        const char* name;
        bool fenced;
    };
    const TCase cases[] = {{"gaps in the wood", false}, {"fenced in", true}};
    // North of the camp's own wood, where the lake's shore runs open.
    constexpr std::int16_t kSceneY = 26;
    constexpr std::int16_t kWoodNorth = kSceneY - 6, kWoodSouth = kSceneY + 5;
    constexpr std::int16_t kGapEvery = 9;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        game.RunTicks(3);
        const TLake lake = FindLake();
        ASSERT_GE(lake.westShore, 8);
        ASSERT_GE(lake.shipX, 0);
        // The wood: the two last land cells of each row before the water,
        // every ninth row left open. The soldiers stand two cells behind
        // its westmost tree.
        std::int16_t woodWest = lake.westShore;
        for (std::int16_t y = kWoodNorth; y <= kWoodSouth; ++y) {
            std::int16_t shore = -1;
            for (std::int16_t x = 2; x < 40 && shore < 0; ++x)
                if (IsLand(x, y) && !IsLand(x + 1, y))
                    shore = x;
            if (shore < 0 || (y - kWoodNorth) % kGapEvery == 3)
                continue;
            PlantTree(shore, y);
            PlantTree(static_cast<std::int16_t>(shore - 1), y);
            woodWest = std::min<std::int16_t>(woodWest, static_cast<std::int16_t>(shore - 1));
        }
        const auto soldierX = static_cast<std::int16_t>(woodWest - 3);
        if (c.fenced)
            for (std::int16_t y = kSceneY - 3; y <= kSceneY + 3; ++y)
                for (std::int16_t x = soldierX - 2; x <= soldierX + 2; ++x)
                    if (std::abs(y - kSceneY) == 3 || std::abs(x - soldierX) == 2)
                        PlantTree(x, y);
        CWVisualObject* ship = Make(kKindCargoShip, lake.shipX, kLakeY);
        ASSERT_NE(ship, nullptr);
        std::vector<CWVisualObject*> soldiers;
        for (std::int16_t i = 0; i < 2; ++i) {
            CWVisualObject* soldier =
                Make(kKindSwordsman, soldierX, static_cast<std::int16_t>(kSceneY - 1 + 2 * i));
            ASSERT_NE(soldier, nullptr);
            soldiers.push_back(soldier);
        }
        game.RunTicks(3);
        const auto destX = static_cast<std::int16_t>(lake.eastShore + 4);
        ASSERT_TRUE(StartFerry(ship, soldiers, destX));
        const TObjectHandle shipHandle = ship->GetHandle();
        auto riding = [&](const CWVisualObject* soldier) {
            const TProgram* program = soldier->program;
            return program && program->Kind() == kProgUseTransport;
        };
        // Within four minutes of game time each soldier has either gone
        // over the lake or given the ride up.
        game.RunFor(4 * 60 * 1000);
        const TProgram* shipProgram = ship->program;
        EXPECT_FALSE(shipProgram && shipProgram->Kind() == kProgTransport)
            << "the ship still waits at " << ship->tileX << "," << ship->tileY;
        EXPECT_EQ(ship->containedObjects->GetCount(), 0u);
        for (const CWVisualObject* soldier : soldiers) {
            SCOPED_TRACE(soldier->GetHandle());
            EXPECT_FALSE(riding(soldier)) << "at " << soldier->tileX << "," << soldier->tileY;
            EXPECT_FALSE(soldier->GetFlags() & kObjInside);
            EXPECT_NE(soldier->holderHandle, shipHandle);
            if (c.fenced) {
                // Still in the pocket, idle.
                EXPECT_LE(std::abs(soldier->tileX - soldierX), 1);
                EXPECT_LE(std::abs(soldier->tileY - kSceneY), 2);
            } else {
                // Over the lake, near the destination.
                EXPECT_LE(std::abs(soldier->tileX - destX), 3) << soldier->tileX;
                EXPECT_LE(std::abs(soldier->tileY - kLakeY), 3) << soldier->tileY;
            }
        }
    }
}

} // namespace

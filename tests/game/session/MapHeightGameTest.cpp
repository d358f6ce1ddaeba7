// The ground of a starter map in a whole game: the map's height limit and the
// tree threshold come from the terrain set when the map or a saved game loads,
// workers walk over the stumps at the edge of a wood and chop only the trees
// standing above them; the program's display and terrain services answer the
// object core (the light table of the display's pixel kind, the devices), and
// a worker's food tells its icon.
#include "tests/support/HeadlessGame.h"

#include "compat/Display.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DrawDef.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/display/PixelTables.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/platform/gamedata/TerrainGraphics.h"
#include "game/platform/gamedata/UnitServices.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/GamePlatformServices.h"
#include "game/units/GameUnitServices.h"
#include "game/units/Peon.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <vector>

namespace {

constexpr std::uint8_t kWood = 3;
constexpr std::uint32_t kTileValueShift = 11;
constexpr std::uint32_t kTileValueMask = 0x1F;
constexpr std::uint32_t kFelled = 0x20000000;
// Kingdom 1's camp on "Two Camps", with its own wood and grove.
constexpr std::int16_t kWoodX = 20;
constexpr std::int16_t kWoodY = 10;
constexpr std::int16_t kAround = 16;

std::uint32_t TileValue(std::int16_t x, std::int16_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    return cell ? (cell->word >> kTileValueShift) & kTileValueMask : 0;
}

// The cells round the camp's wood whose tile value is `pick`ed.
template <class Pick> std::vector<std::pair<std::int16_t, std::int16_t>> CellsNearWood(Pick pick) {
    std::vector<std::pair<std::int16_t, std::int16_t>> cells;
    for (std::int16_t y = kWoodY - kAround; y <= kWoodY + kAround; ++y)
        for (std::int16_t x = kWoodX - kAround; x <= kWoodX + kAround; ++x)
            if (GetMapCell(x, y) && pick(x, y))
                cells.emplace_back(x, y);
    return cells;
}

std::uint32_t Wood(std::uint8_t kingdom) {
    const CTreasury* treasury = GetKingdomTreasury(kingdom);
    return treasury ? treasury->GetAmount(kWood) : 0;
}

TEST(MapHeightGameTest, TheHeightLimitAndTreeThresholdComeFromTheTerrainSetOnEveryLoad) {
    CTempFolder folder;
    const std::string save = folder.Dir() + "heights.wsv";
    {
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        SetMapHeightLimit(17);
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        // The starter set begins its tree names with one stump variant.
        EXPECT_EQ(GetTerrainTreeThreshold(), 1);
        EXPECT_EQ(GetPlatformServices().GetTreeThreshold(), 1);
        EXPECT_EQ(GetMapHeightLimit(), 1);
        game.RunTicks(10);
        ASSERT_EQ(game.SaveGame(save), 0u);
    }
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    SetMapHeightLimit(17);
    ASSERT_EQ(game.LoadGame(save), 0);
    EXPECT_EQ(GetMapHeightLimit(), 1);
    EXPECT_EQ(GetPlatformServices().GetTreeThreshold(), 1);
}

TEST(MapHeightGameTest, WorkersWalkOverStumpsAndChopOnlyTheTreesAboveThem) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(3);
    const std::uint32_t limit = GetMapHeightLimit();
    ASSERT_EQ(limit, 1u);

    // Round the wood: stumps (values up to the limit) are open ground and no
    // tree; every value above it is a standing tree, closed to walkers.
    const auto stumps = CellsNearWood([&](std::int16_t x, std::int16_t y) {
        const std::uint32_t value = TileValue(x, y);
        return value != 0 && value <= limit && IsGroundCellPassable(x, y);
    });
    const auto trees = CellsNearWood([&](std::int16_t x, std::int16_t y) { return TileValue(x, y) > limit; });
    ASSERT_FALSE(stumps.empty());
    ASSERT_FALSE(trees.empty());
    for (const auto& [x, y] : stumps)
        EXPECT_FALSE(IsStandingTree(x, y)) << x << "," << y;
    for (const auto& [x, y] : trees) {
        EXPECT_TRUE(IsStandingTree(x, y)) << x << "," << y;
        EXPECT_FALSE(IsGroundCellPassable(x, y)) << x << "," << y;
    }
    // A felled tree opens its cell again.
    TMapCell* felled = GetMapCell(trees.back().first, trees.back().second);
    felled->word |= kFelled;
    EXPECT_FALSE(IsStandingTree(trees.back().first, trees.back().second));
    EXPECT_TRUE(IsGroundCellPassable(trees.back().first, trees.back().second));
    felled->word &= ~kFelled;

    std::vector<CWVisualObject*> workers = game.Units(1);
    ASSERT_GE(workers.size(), 2u);
    // One worker walks onto the stump nearest to it; another, sent to a tree,
    // brings wood.
    auto distance = [&](const std::pair<std::int16_t, std::int16_t>& cell) {
        return std::max(std::abs(cell.first - workers[0]->tileX), std::abs(cell.second - workers[0]->tileY));
    };
    const auto [stumpX, stumpY] =
        *std::min_element(stumps.begin(), stumps.end(),
                          [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
    // The tree nearest to the second worker that a worker can stand beside.
    auto open = [](std::int16_t x, std::int16_t y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && GetMapCell(x + dx, y + dy) && IsGroundCellPassable(x + dx, y + dy))
                    return true;
        return false;
    };
    auto fromSecond = [&](const std::pair<std::int16_t, std::int16_t>& cell) {
        return std::max(std::abs(cell.first - workers[1]->tileX), std::abs(cell.second - workers[1]->tileY));
    };
    std::pair<std::int16_t, std::int16_t> chosen{-1, -1};
    for (const auto& cell : trees)
        if (open(cell.first, cell.second) && (chosen.first < 0 || fromSecond(cell) < fromSecond(chosen)))
            chosen = cell;
    ASSERT_GE(chosen.first, 0);
    const auto [treeX, treeY] = chosen;
    const std::uint32_t woodBefore = Wood(1);
    ASSERT_TRUE(game.Order(*workers[0], stumpX, stumpY));
    game.RunTicks(800);
    EXPECT_EQ(workers[0]->tileX, stumpX);
    EXPECT_EQ(workers[0]->tileY, stumpY);
    EXPECT_EQ(static_cast<CWPeon*>(workers[0])->carriedType, kCarryNothing);
    ASSERT_TRUE(game.Order(*workers[1], treeX, treeY));
    game.RunTicks(1500);
    EXPECT_GT(Wood(1), woodBefore);
}

// The light table is built for the display's pixel kind at night and darkens
// its pixels; other kinds get none. The device check follows the devices.
TEST(MapHeightGameTest, TheProgramsPlatformServicesAnswerFromTheDisplayAndTheTerrain) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    EXPECT_EQ(typeid(GetPlatformServices()), typeid(CGamePlatformServices));

    FreeLightTable();
    ApplyDaylight(1.0f);
    EXPECT_EQ(IsLit(), 1u);
    const WORD* table = GetLightTable(PIXEL_KIND_565);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GetLightTable(PIXEL_KIND_555), nullptr);
    // A middle red turns darker, black stays black.
    EXPECT_LT(table[16 << 11] >> 11, 16);
    EXPECT_EQ(table[0], 0);
    ApplyDaylight(0.0f);
    EXPECT_EQ(IsLit(), 0u);

    CGamePlatformServices services;
    EXPECT_EQ(services.GetDisplayDeviceCount(), GetDisplayDeviceCount());
    struct TCase {
        std::int16_t device;
        bool memoryTerminal;
        bool usable;
    };
    const TCase cases[] = {
        {-1, false, true},
        {0, true, true},
        {std::int16_t(GetDisplayDeviceCount()), false, false},
    };
    TGameConfig& config = GetGameConfig();
    const std::int16_t device = config.directXDevice;
    const bool memory = GetProgramState().memoryTerminal;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.device);
        config.directXDevice = c.device;
        GetProgramState().memoryTerminal = c.memoryTerminal;
        EXPECT_EQ(services.CheckDisplayConfig(), c.usable);
    }
    config.directXDevice = device;
    GetProgramState().memoryTerminal = memory;
}

// A worker's carry picture tells milk and meat from other food; the
// information panel's food icon follows it.
TEST(MapHeightGameTest, AWorkersFoodSourceChoosesItsFoodIcon) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    EXPECT_EQ(typeid(GetGameDataUnitServices()), typeid(CGameUnitFoodSources));
    auto* worker = dynamic_cast<CWPeon*>(game.Units(1).front());
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(worker->raceDef, nullptr);

    // Two pictures of the loaded definitions stand for the milk and the meat
    // the worker carries.
    tagDrawDef* milk = worker->GetCurrentDrawDef();
    tagDrawDef* meat = worker->raceDef->pictures[PIC_DIE];
    ASSERT_NE(milk, nullptr);
    ASSERT_NE(meat, nullptr);
    tagDrawDef* const kept = worker->raceDef->pictures[PIC_CARRYMILK];
    worker->raceDef->pictures[PIC_CARRYMILK] = milk;

    struct TCase {
        tagDrawDef* carried;
        const char* icon;
    };
    const TCase cases[] = {{nullptr, "resfood"}, {milk, "resmilk"}, {meat, "resfood"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.icon);
        worker->carryPicture = c.carried;
        EXPECT_EQ(FindResourceIconDef(2, worker), FindIconDef(c.icon));
    }
    std::int32_t current = 0;
    std::int32_t sources[3] = {};
    worker->carryPicture = milk;
    ASSERT_TRUE(GetGameDataUnitServices().GetFoodSources(worker, &current, sources));
    EXPECT_EQ(current, static_cast<std::int32_t>(milk->serial));
    EXPECT_EQ(sources[1], current);
    // A unit of another class tells no food source.
    CWUnit* other = nullptr;
    for (CWVisualObject* unit : game.Units(2))
        if (!dynamic_cast<CWPeon*>(unit))
            other = dynamic_cast<CWUnit*>(unit);
    if (other) {
        EXPECT_FALSE(GetGameDataUnitServices().GetFoodSources(other, &current, sources));
    }
    worker->carryPicture = nullptr;
    worker->raceDef->pictures[PIC_CARRYMILK] = kept;
}

} // namespace

// Placing and training in a whole game of "Two Camps", through the game's own
// services and the command stream: a placement ghost that the player confirms
// issues the Create Object command and the object stands in the world; a keep
// given a rally point by the default-action command sends its trained
// workers there.
#include "tests/support/HeadlessGame.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/Building.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameUtilities.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CommandPackets.h"
#include "game/units/Peon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint16_t kKindKeep = 44;
constexpr std::uint16_t kKindFarm = 47;
constexpr std::uint32_t kEventPlaceAtPixel = 257;
constexpr std::uint32_t kEventConfirm = 274;
// The record flag of an object made outside the map (a placement ghost).
constexpr std::uint32_t kRecordOutside = 0x4;
// A free place in the meadow north-east of kingdom 1's camp.
constexpr std::int16_t kFreeX = 38;
constexpr std::int16_t kFreeY = 1;
// Kingdom 1's gold mine.
constexpr std::int16_t kMineX = 38;
constexpr std::int16_t kMineY = 6;
constexpr std::uint32_t kWorkTicks = 1500;
constexpr std::uint32_t kTrainMs = 3 * 60 * 1000;

std::vector<CWVisualObject*> StartCamps(CHeadlessGame& game) {
    EXPECT_TRUE(game.IsReady());
    EXPECT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(3);
    return game.Units(1);
}

// What the game view makes while the player places an object of the class:
// a ghost outside the map, of the local player's kingdom.
CWVisualObject* MakeGhost(std::uint16_t classId, std::uint8_t race) {
    tagObjCreateData record;
    CreateObjData(record, 0, 0, classId, race, 1, 0);
    record.flags |= kRecordOutside;
    return CreateObject(classId, &record, kCreateLocal);
}

CWVisualObject* FindAt(const std::vector<CWVisualObject*>& objects, std::uint16_t classId, std::int16_t x,
                       std::int16_t y) {
    for (CWVisualObject* object : objects)
        if (object->GetClassId() == classId && object->tileX == x && object->tileY == y)
            return object;
    return nullptr;
}

// The default-action command of the local player for one object, as the
// interface issues it for the selection.
bool QueueDefaultAction(const CWVisualObject& object, std::int16_t cellX, std::int16_t cellY,
                        std::uint16_t programKind) {
    const std::vector<std::uint8_t> packet =
        BuildDefaultActionPacket({object.GetHandle()}, static_cast<std::int16_t>(cellX * 32 + 16),
                                 static_cast<std::int16_t>(cellY * 32 + 16), 0, programKind);
    return QueueCommandPacket(packet.data(), packet.size());
}

CWBuilding* Keep(CHeadlessGame& game) {
    const std::vector<CWVisualObject*> buildings = game.Buildings(1);
    if (buildings.empty() || buildings.front()->GetClassId() != kKindKeep)
        return nullptr;
    return AsBuilding(buildings.front());
}

TEST(PlacementGameTest, AConfirmedFarmGhostIsBuiltAndAWorkerPutsItUp) {
    CHeadlessGame game;
    const std::vector<CWVisualObject*> workers = StartCamps(game);
    ASSERT_EQ(workers.size(), 3u);
    CWVisualObject* ghost = MakeGhost(kKindFarm, workers[0]->race);
    ASSERT_NE(ghost, nullptr);
    // The ghost follows the pointer: centred on the pixel point.
    ghost->OnEvent(kEventPlaceAtPixel, static_cast<std::uint16_t>(kFreeX * 32 + 16),
                   static_cast<std::uint16_t>(kFreeY * 32 + 16));
    const std::int16_t x = ghost->tileX;
    const std::int16_t y = ghost->tileY;
    EXPECT_LE(std::abs(x - kFreeX), 2);
    EXPECT_EQ(ghost->OnEvent(kEventConfirm, 0, 0), 1u);
    DestroyObject(ghost);
    EXPECT_EQ(FindAt(game.Buildings(1), kKindFarm, x, y), nullptr); // it waits for its tick
    game.RunTicks(20);
    CWVisualObject* farm = FindAt(game.Buildings(1), kKindFarm, x, y);
    ASSERT_NE(farm, nullptr);
    EXPECT_EQ(farm->kingdom, 1);
    EXPECT_FALSE(GetBuildingServices().IsBuildingComplete(*farm));
    ASSERT_TRUE(game.OrderAsOwner({workers[0]}, x, y));
    game.RunTicks(kWorkTicks);
    farm = FindAt(game.Buildings(1), kKindFarm, x, y);
    ASSERT_NE(farm, nullptr);
    EXPECT_TRUE(GetBuildingServices().IsBuildingComplete(*farm));
}

TEST(PlacementGameTest, AConfirmedGhostOnAPlaceThatIsTakenIssuesNothing) {
    CHeadlessGame game;
    const std::vector<CWVisualObject*> workers = StartCamps(game);
    ASSERT_FALSE(workers.empty());
    CWBuilding* keep = Keep(game);
    ASSERT_NE(keep, nullptr);
    const std::size_t before = game.Buildings(1).size();
    CWVisualObject* ghost = MakeGhost(kKindFarm, workers[0]->race);
    ASSERT_NE(ghost, nullptr);
    ghost->OnEvent(kEventPlaceAtPixel, static_cast<std::uint16_t>(keep->tileX * 32 + 16),
                   static_cast<std::uint16_t>(keep->tileY * 32 + 16));
    EXPECT_EQ(ghost->OnEvent(kEventConfirm, 0, 0), 0u);
    DestroyObject(ghost);
    game.RunTicks(20);
    EXPECT_EQ(game.Buildings(1).size(), before);
}

TEST(PlacementGameTest, AConfirmedUnitGhostBecomesAUnitOfTheLocalKingdom) {
    CHeadlessGame game;
    const std::vector<CWVisualObject*> workers = StartCamps(game);
    ASSERT_FALSE(workers.empty());
    CWVisualObject* ghost = MakeGhost(kKindPeon, workers[0]->race);
    ASSERT_NE(ghost, nullptr);
    ghost->tileX = kFreeX;
    ghost->tileY = kFreeY;
    ghost->OnEvent(kEventConfirm, 0, 0);
    DestroyObject(ghost);
    game.RunTicks(20);
    CWVisualObject* made = FindAt(game.Units(1), kKindPeon, kFreeX, kFreeY);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kingdom, 1);
    EXPECT_EQ(game.Units(1).size(), workers.size() + 1);
}

// The rally actions reach the keep through the default-action command; what
// the trained worker then does depends on the kind of rally point.
TEST(RallyGameTest, TrainedWorkersGoToTheRallyPointThatTheCommandSet) {
    struct TCase {
        const char* what;
        std::uint16_t programKind;
        std::int16_t x, y;
        std::uint32_t rallyKind;
    };
    const TCase cases[] = {
        {"a move to the point", kProgSetRallyPoint, kFreeX, kFreeY, kRallyMove},
        {"the default action at the point: mining", kProgSetRallyPointDefault, kMineX, kMineY,
         kRallyDefaultAction},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        CHeadlessGame game;
        const std::vector<CWVisualObject*> workers = StartCamps(game);
        CWBuilding* keep = Keep(game);
        ASSERT_NE(keep, nullptr);
        ASSERT_TRUE(QueueDefaultAction(*keep, c.x, c.y, c.programKind));
        game.RunTicks(10);
        EXPECT_EQ(keep->rallyX, c.x);
        EXPECT_EQ(keep->rallyY, c.y);
        EXPECT_EQ(keep->rallyKind, c.rallyKind);
        ASSERT_TRUE(IssueExecOrder(keep, "train_peon", 1, nullptr, 0));
        game.RunFor(kTrainMs);
        const std::vector<CWVisualObject*> after = game.Units(1);
        ASSERT_EQ(after.size(), workers.size() + 1);
        CWVisualObject* trained = nullptr;
        for (CWVisualObject* unit : after)
            if (std::find(workers.begin(), workers.end(), unit) == workers.end())
                trained = unit;
        ASSERT_NE(trained, nullptr);
        if (c.rallyKind == kRallyMove) {
            // Within the spread of the rally point.
            EXPECT_LE(std::abs(trained->tileX - c.x), 3);
            EXPECT_LE(std::abs(trained->tileY - c.y), 3);
        } else {
            ASSERT_NE(trained->program, nullptr);
            EXPECT_EQ(trained->program->Kind(), kProgMine);
        }
    }
}

// The default-action command on a building for a point inside it clears the
// rally point; a plain move order leaves the rally point alone.
TEST(RallyGameTest, ARallyPointInsideTheKeepClearsIt) {
    CHeadlessGame game;
    StartCamps(game);
    CWBuilding* keep = Keep(game);
    ASSERT_NE(keep, nullptr);
    ASSERT_TRUE(QueueDefaultAction(*keep, kFreeX, kFreeY, kProgSetRallyPoint));
    game.RunTicks(10);
    ASSERT_EQ(keep->rallyX, kFreeX);
    ASSERT_TRUE(QueueDefaultAction(*keep, kFreeX + 1, kFreeY, kProgMove));
    game.RunTicks(10);
    EXPECT_EQ(keep->rallyX, kFreeX);
    ASSERT_TRUE(QueueDefaultAction(*keep, keep->tileX, keep->tileY, kProgSetRallyPoint));
    game.RunTicks(10);
    EXPECT_EQ(keep->rallyX, -1);
    EXPECT_EQ(keep->rallyY, -1);
}

} // namespace

// A ghost moved over land that the kingdom has not explored shows where the
// building would stand and leaves the land unexplored: the enemy camp cannot
// be scouted by pointing at it.
TEST(PlacementGameTest, AGhostOverUnexploredLandLeavesItUnexplored) {
    constexpr std::uint32_t kGhostFollowsPointer = 257;
    CHeadlessGame game;
    const std::vector<CWVisualObject*> workers = StartCamps(game);
    ASSERT_FALSE(workers.empty());
    const std::vector<CWVisualObject*> enemy = game.Buildings(2);
    ASSERT_FALSE(enemy.empty());
    const std::int16_t x = enemy.front()->tileX;
    const std::int16_t y = enemy.front()->tileY;
    const auto explored = [](int cx, int cy, int radius) {
        int count = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                count += IsCornerExplored(cx + dx, cy + dy, 1) ? 1 : 0;
        return count;
    };
    ASSERT_EQ(explored(x, y, 6), 0);
    CWVisualObject* ghost = MakeGhost(kKindFarm, workers[0]->race);
    ASSERT_NE(ghost, nullptr);
    for (int step = -4; step <= 4; step += 2)
        ghost->OnEvent(kGhostFollowsPointer, static_cast<std::uint16_t>((x + step) * 32 + 16),
                       static_cast<std::uint16_t>(y * 32 + 16));
    EXPECT_LE(std::abs(ghost->tileX - (x + 4)), 2);
    EXPECT_EQ(explored(x, y, 6), 0);
    DestroyObject(ghost);
    game.RunTicks(3);
    EXPECT_EQ(explored(x, y, 6), 0);
}

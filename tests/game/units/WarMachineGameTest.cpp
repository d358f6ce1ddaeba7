// A war machine stands on two by two cells: its way must leave room for all
// four. Across "Two Camps" the single-cell way of the soldiers runs between
// the trees north of the lake, where a stone thrower that took it stood
// before a tree, found the same way again and gave up; sent against the far
// camp, it never left its own.
#include "tests/support/HeadlessGame.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/MapCells.h"
#include "game/session/PlayerSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr std::uint16_t kKindStoneThrower = 19;
constexpr std::uint16_t kKindKeep = 44;

const CWVisualObject* KeepOf(const CHeadlessGame& game, std::uint8_t kingdom) {
    for (const CWVisualObject* b : game.Buildings(kingdom))
        if (b->GetClassId() == kKindKeep)
            return b;
    return nullptr;
}

} // namespace

TEST(WarMachineGameTest, AStoneThrowerSentFromEitherCampReachesTheOther) {
    for (std::uint8_t from : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "from kingdom " << int(from));
        CHeadlessGame game(2);
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        game.RunFor(1000);
        const CWVisualObject* own = KeepOf(game, from);
        const CWVisualObject* far = KeepOf(game, from == 1 ? 2 : 1);
        ASSERT_TRUE(own && far);
        const std::int16_t goalX = far->tileX;
        const std::int16_t goalY = static_cast<std::int16_t>(far->tileY + (from == 1 ? -4 : 4));
        TShortRect around;
        own->GetTileRect(around);
        std::int16_t x = 0, y = 0;
        ASSERT_TRUE(FindFreeCell(around, 1, 8, x, y, 0, 0, kAnyDropKey));
        tagObjCreateData record;
        CreateObjData(record, x, y, kKindStoneThrower, GetPlayerSetup(from)->civilisation, from, 0);
        CWVisualObject* machine = CreateObject(kKindStoneThrower, &record, kCreateScenarioObject);
        ASSERT_NE(machine, nullptr);
        game.RunTicks(2);
        ASSERT_TRUE(game.OrderAsOwner({machine}, goalX, goalY));
        const TObjectHandle handle = machine->GetHandle();
        // The lake lies between the camps: the way round it is some sixty
        // cells, a minute and a half for a machine.
        for (int i = 0; i < 12 && GetObjectByHandle(handle) == machine; ++i) {
            game.RunFor(15000);
            if (std::abs(machine->tileX - goalX) <= 10 && std::abs(machine->tileY - goalY) <= 10)
                break;
        }
        ASSERT_EQ(GetObjectByHandle(handle), machine);
        EXPECT_LE(std::abs(machine->tileX - goalX), 10) << machine->tileX << "," << machine->tileY;
        EXPECT_LE(std::abs(machine->tileY - goalY), 10) << machine->tileX << "," << machine->tileY;
    }
}

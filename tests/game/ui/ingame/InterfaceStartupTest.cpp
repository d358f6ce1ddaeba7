// The carry-over of units to the next map and the player messages, over a
// small world.
#include "game/ui/ingame/InterfaceStartup.h"

#include "engine/core/ByteOrder.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr std::uint16_t kFootman = 3;

class InterfaceStartupTest : public CObjectWorldTest {};

// Units with the carry-over flag go into the table with their place and
// state; others, dying ones and other kingdoms' do not; a map that does not
// open still leaves the table made. The table never holds more than 512.
TEST_F(InterfaceStartupTest, NextMapCarriesTheFlaggedUnitsOver) {
    CWVisualObject* hero = Create(kFootman, 5, 6, 1);
    CWVisualObject* plain = Create(kFootman, 7, 6, 1);
    CWVisualObject* dying = Create(kFootman, 9, 6, 1);
    CWVisualObject* other = Create(kFootman, 11, 6, 2);
    ASSERT_TRUE(hero && plain && dying && other);
    // The test units join their kingdoms' unit lists as units do.
    for (CWVisualObject* o : {hero, plain, dying, other})
        AddKingdomObject(o, o->kingdom);
    for (CWVisualObject* o : {hero, dying, other})
        o->SetFlags(kCarryOverFlag);
    dying->SetFlags(kObjDying);
    hero->health = 37;
    EXPECT_NE(NextMap("MAPS\\no such map.wmp"), 0);
    const TCarryOverTable& table = GetCarryOverTable();
    ASSERT_EQ(table.records.size(), 2u);
    const std::uint8_t* r = table.records[0].bytes;
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(LoadLE16(r + 1), hero->GetClassId());
    std::int16_t x = 0, y = 0;
    hero->GetPosition(x, y);
    EXPECT_EQ(LoadLE16(r + 3), std::uint16_t(x / 32));
    EXPECT_EQ(LoadLE16(r + 5), std::uint16_t(y / 32));
    EXPECT_EQ(LoadLE16(r + 7), 37);
    EXPECT_EQ(table.records[1].bytes[0], 2);
    // A map that does not open: the player setup was made anew for it.
    EXPECT_EQ(GetPlayerSetupTable().localPlayer, 0);

    // More flagged units than the table holds.
    for (int i = 0; i < 530; ++i) {
        CWVisualObject* unit = Create(kFootman, std::int16_t(1 + i % 60), std::int16_t(20 + i / 60), 1);
        ASSERT_NE(unit, nullptr);
        AddKingdomObject(unit, 1);
        unit->SetFlags(kCarryOverFlag);
    }
    NextMap("MAPS\\no such map.wmp");
    EXPECT_EQ(GetCarryOverTable().records.size(), kCarryOverCapacity);
    InitPlayerSetupTable();
}

} // namespace

// The war machines' and ships' classes: the catapults' stones, the
// ballista's bolt, the xebec's arrows, pace and menu, and the fishing boat's
// information panel.
#include "game/units/Machines.h"

#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "game/objects/object/ObjectQueries.h"
#include "tests/game/units/SoldierWorld.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks what war machines and ships hand over when they shoot, and what they report about
// themselves. A test places a machine and a target, calls the machine's launch or strike method
// once with that target, then reads the creation record kept by the recording missile class. No
// test lets game time run, so launch data is compared and flight or impact is not. The ship tests
// also cover upgrades, menus and the information panel, which is read back from a raw record.
class MachinesTest : public CSoldierWorldTest {};

TEST_F(MachinesTest, CatapultsThrowAStoneFromTheirCentre) {
    CBlowRecorder* target = Recorder(20, 12);
    ASSERT_NE(target, nullptr);
    const TShortPoint aim = Centre(*target);
    // Both kinds must fill the same record, so one body serves them and the trace names the kind
    // that failed.
    for (std::uint16_t kind : {19, 20}) {
        SCOPED_TRACE(kind);
        auto* machine = Make<CWCatapult>(kind, 10, 10);
        ASSERT_NE(machine, nullptr);
        machine->attack = 41;
        machine->level = 0;
        // Read before the launch, so the stone is compared with the machine's own answer and not
        // with a fixed number.
        const std::uint32_t damage = machine->GetAttack();
        machine->Launch(target);
        const tagCannonCreateData* stone = OnlyRecord<CRecordedCannonBall>(kKindCannon);
        ASSERT_NE(stone, nullptr);
        // With tiles of 32 pixels, this offset is the middle of a machine two tiles wide.
        EXPECT_EQ(stone->sourceX, machine->pixelX + 32);
        EXPECT_EQ(stone->sourceY, machine->pixelY + 32);
        EXPECT_EQ(stone->targetX, aim.x);
        EXPECT_EQ(stone->targetY, aim.y);
        EXPECT_EQ(stone->launcher, machine->GetHandle());
        EXPECT_STREQ(stone->ballImage, "cb_stone");
        EXPECT_STREQ(stone->image, "cb_metal_shadow");
        EXPECT_EQ(stone->directDamage, damage);
        // Integer division drops the half: a damage of 41 would give a splash of 20.
        EXPECT_EQ(stone->splashDamage, damage / 2);
        EXPECT_EQ(stone->arc, kSiegeArc);
        EXPECT_EQ(stone->startHeight, kSiegeStartHeight);
        EXPECT_EQ(stone->speed, kSiegeSpeed);
        EXPECT_EQ(stone->trailInterval, kSiegeTrailInterval);
        // The stone and the machine must go before the next pass, which builds on the same tile
        // and again looks for a single stone.
        for (CWVisualObject* o : Objects(kKindCannon))
            DestroyObject(o);
        DestroyObject(machine);
    }
}

TEST_F(MachinesTest, TheBallistaShootsABoltAndMachinesIgnoreAMissingTarget) {
    CBlowRecorder* target = Recorder(20, 12);
    auto* ballista = Make<CWBallista>(21, 10, 10);
    ASSERT_TRUE(target && ballista);
    // Tried first, while no bolt exists, so the empty list proves that a null target launches
    // nothing.
    ballista->Launch(nullptr);
    EXPECT_TRUE(Objects(kKindBolt).empty());
    ballista->attack = 30;
    ballista->level = 0;
    const std::uint32_t damage = ballista->GetAttack();
    ballista->Launch(target);
    const tagBoltCreateData* bolt = OnlyRecord<CRecordedBolt>(kKindBolt);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->sourceX, ballista->pixelX + 32);
    EXPECT_EQ(bolt->sourceY, ballista->pixelY + 32);
    EXPECT_EQ(bolt->targetX, Centre(*target).x);
    EXPECT_STREQ(bolt->boltImage, "arrow_ballista");
    EXPECT_STREQ(bolt->image, "arrow_ballista_shadow");
    EXPECT_EQ(bolt->damage, damage);
    EXPECT_EQ(bolt->arc, kSiegeArc);
    EXPECT_EQ(bolt->launcher, ballista->GetHandle());
}

TEST_F(MachinesTest, TheXebecShootsBigArrowsAtItsOwnPaceAndHasNoUpgrades) {
    auto* xebec = Make<CWXebec>(25, 10, 10);
    CBlowRecorder* target = Recorder(16, 10);
    ASSERT_TRUE(xebec && target);
    EXPECT_EQ(xebec->refireTime, kXebecRefireTime);
    EXPECT_EQ(xebec->GetAttackDuration(), kXebecRefireTime);
    xebec->StrikeTarget(target);
    const tagArrowCreateData* arrow = OnlyRecord<CRecordedArrow>(kKindArrow);
    ASSERT_NE(arrow, nullptr);
    // Worked out from the tile: a ship at tile 10 shoots from (10 + 1) * 32 = 352.
    EXPECT_EQ(arrow->sourceX, (xebec->tileX + 1) * 32);
    EXPECT_EQ(arrow->sourceY, (xebec->tileY + 1) * 32);
    EXPECT_EQ(arrow->targetX, Centre(*target).x);
    EXPECT_EQ(arrow->speed, 600);
    EXPECT_STREQ(arrow->image, "arrow_big");

    // Copied before the call, so a refused upgrade is seen both in the returned 0 and in the
    // unchanged level.
    const std::uint8_t levelBefore = xebec->shipLevel;
    EXPECT_EQ(xebec->ApplyUpgrade(), 0u);
    EXPECT_EQ(xebec->shipLevel, levelBefore);
    EXPECT_EQ(xebec->refireTime, kXebecRefireTime);

    // Its menu is its definition's, not the warship's upgrade chain; none
    // for another player's ship.
    EXPECT_EQ(xebec->GetObjectMenuDef(), xebec->CWKingdomObject::GetObjectMenuDef());
    // The last argument puts this ship under kingdom 2.
    auto* foreign = Make<CWXebec>(25, 30, 30, 2);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(foreign->GetObjectMenuDef(), nullptr);
}

TEST_F(MachinesTest, TheFishingBoatShowsItsFishAndNoLevel) {
    auto* boat = Make<CWFishingBoat>(136, 10, 10);
    ASSERT_NE(boat, nullptr);
    std::uint8_t record[kObjectInfoSize] = {};
    // The query's integer argument carries the record's address here, and the boat writes its
    // panel values through it.
    boat->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
    CObjectInfoReader empty(record);
    EXPECT_STREQ(empty.GetValueText(2), "");
    EXPECT_EQ(empty.GetValueIcon(2), nullptr);

    boat->SetCarry(2, 37, 0);
    boat->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
    CObjectInfoReader full(record);
    // Value 2 stays blank even with a load aboard; the 37 fish appear as value 3.
    EXPECT_STREQ(full.GetValueText(2), "");
    EXPECT_STREQ(full.GetValueText(3), "37");
    EXPECT_EQ(full.GetValueIcon(3), FindIconDef("resfish"));
    EXPECT_EQ(boat->Query(kQueryFishes, 0), 1u);
    EXPECT_EQ(boat->Query(kQueryTradeCapacity, 0), 0u);
    EXPECT_EQ(boat->Query(kQueryNotLiving, 0), 1u);
}

} // namespace

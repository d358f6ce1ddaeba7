// The whirlpool: where it may stand, the trial whirlpool of the aiming
// test, its drift over water with the pixel glide, the damage to ships in
// its footprint, its end inside its own program step after 15 steps, and its
// fields kept through a save mid-life (a cut record refused).
#include "game/units/Whirlpool.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "game/objects/world/GameMap.h"
#include "game/units/SpellEffectRecords.h"
#include "game/units/Spells.h"
#include "tests/game/units/CreatureWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

constexpr std::uint16_t kHulkKind = 24;
constexpr std::uint32_t kWater = 0x40000;

class WhirlpoolTest : public CCreatureWorldTest {
protected:
    void SetUp() override {
        CCreatureWorldTest::SetUp();
        units.classes[kKindWhirlpool] = [] { return new (std::nothrow) CWWhirlpool(); };
        units.classes[kHulkKind] = [] { return new (std::nothrow) CTestSoldier(); };
        MakeWater(10, 10, 30, 30);
    }

    static void MakeWater(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
        for (std::int16_t y = top; y <= bottom; ++y)
            for (std::int16_t x = left; x <= right; ++x)
                if (TMapCell* cell = GetMapCell(x, y))
                    cell->word = (cell->word & ~kCellLayerMask) | kWater;
    }

    CWWhirlpool* Whirlpool(std::int16_t x, std::int16_t y, TObjectHandle caster) {
        tagWhirlpoolCreateData record;
        MakeWhirlpoolData(record, x, y, caster, 0);
        return dynamic_cast<CWWhirlpool*>(CreateObject(kKindWhirlpool, &record, 0));
    }
};

TEST_F(WhirlpoolTest, ItStandsWhereItsWholeFootprintIsWaterInsideTheMap) {
    CWWhirlpool* pool = Whirlpool(15, 15, 0);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->width, 3);
    EXPECT_EQ(pool->length, 3);
    MakeWater(61, 0, 63, 2);
    struct TCase {
        std::int16_t x;
        std::int16_t y;
        bool placeable;
    };
    const TCase cases[] = {
        {10, 10, true}, {28, 28, true}, {29, 28, false}, {9, 12, false},
        {61, 0, true},  {62, 0, false}, {-1, 0, false},  {61, -1, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(pool->CanPlaceAt(c.x, c.y, 1) != 0, c.placeable) << c.x << "," << c.y;

    // The aiming test asks a trial whirlpool about the cells around the aim
    // and leaves nothing behind.
    const TObjectHandle highest = GetHighestHandleInUse();
    EXPECT_TRUE(CanCastSpellAt(kWhirlpoolSpell, 20, 20));
    EXPECT_FALSE(CanCastSpellAt(kWhirlpoolSpell, 30, 20));
    EXPECT_FALSE(CanCastSpellAt(kWhirlpoolSpell, 40, 40));
    EXPECT_EQ(GetHighestHandleInUse(), highest);
}

TEST_F(WhirlpoolTest, ItDriftsOverWaterGlidingAndEndsAfterFifteenSteps) {
    // Shown, so that it animates and glides.
    view.everythingVisible = true;
    CWWhirlpool* pool = Whirlpool(18, 18, 77);
    ASSERT_NE(pool, nullptr);
    const TObjectHandle handle = pool->GetHandle();
    EXPECT_EQ(pool->GetCaster(), 77);
    const tagDrawDef* def = pool->drawState ? pool->drawState->GetDrawDef() : nullptr;
    const std::uint32_t period = def && def->fps != 0 ? 1000u / def->fps : 100u;
    EXPECT_EQ(pool->GetAnimationPeriod(), period);
    EXPECT_EQ(pool->GetGlideSteps(), std::max(2000u / period, 1u));

    std::int16_t x = pool->tileX;
    std::int16_t y = pool->tileY;
    bool glided = false;
    for (std::uint32_t ms = 0; ms < 14 * 2000 && GetObjectByHandle(handle); ms += kStepMs) {
        Step();
        EXPECT_LE(std::abs(pool->tileX - x), 1);
        EXPECT_LE(std::abs(pool->tileY - y), 1);
        x = pool->tileX;
        y = pool->tileY;
        EXPECT_NE(pool->CanPlaceAt(x, y, 1), 0u);
        glided = glided || pool->GetGlideStepsLeft() != 0;
        // The pixels trail the cell by at most the cell it came from.
        EXPECT_LE(std::abs(pool->pixelX - x * 32), 40);
        EXPECT_LE(std::abs(pool->pixelY - y * 32), 40);
    }
    EXPECT_TRUE(glided);
    ASSERT_EQ(GetObjectByHandle(handle), pool);
    EXPECT_EQ(pool->GetStepsLeft(), 1u);
    // The last step ends it inside its own program step.
    RunFor(2000);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(WhirlpoolTest, ItsAnimationPeriodComesFromThePicturesRateAndSurvivesNone) {
    CWWhirlpool* first = Whirlpool(12, 12, 0);
    ASSERT_TRUE(first && first->drawState && first->drawState->GetDrawDef());
    tagDrawDef* picture = first->drawState->GetDrawDef();
    const BYTE kept = picture->fps;
    struct TCase {
        BYTE fps;
        std::uint32_t period;
        std::uint32_t glideSteps;
    };
    // A picture without a rate keeps the plain 100 ms.
    const TCase cases[] = {{0, 100, 20}, {4, 250, 8}, {1, 1000, 2}, {200, 5, 255}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.fps));
        picture->fps = c.fps;
        CWWhirlpool* pool = Whirlpool(20, 20, 0);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->GetAnimationPeriod(), c.period);
        EXPECT_EQ(pool->GetGlideSteps(), c.glideSteps);
        DestroyObject(pool);
    }
    picture->fps = kept;
}

TEST_F(WhirlpoolTest, ShipsInItsFootprintTakeDamageWhileAFloatingObjectMarksACell) {
    CWWhirlpool* pool = Whirlpool(20, 20, 5);
    ASSERT_NE(pool, nullptr);
    // A ship marks the cells it floats on; a land unit on the water does not.
    auto make = [this](std::uint16_t kind) {
        tagObjCreateData record = MakeRecord(kind, 12, 12, 2);
        CWVisualObject* made = CreateObject(kind, &record, kCreateScenarioObject);
        EXPECT_NE(made, nullptr);
        if (made) {
            made->SetFlags(kObjSelectable);
            made->health = made->maxHealth = 500;
        }
        return made;
    };
    CWVisualObject* hulk = make(kHulkKind);
    CWVisualObject* soldier = make(kSoldierKind);
    ASSERT_TRUE(hulk && soldier);
    ASSERT_EQ(hulk->layer, 2);
    RunFor(500);
    EXPECT_EQ(hulk->health, 500);

    // Into the footprint: the soldier alone is left alone, the hulk is hit.
    auto moveIn = [&](CWVisualObject* unit) {
        unit->SetTilePosition(static_cast<std::int16_t>(pool->tileX + 1),
                              static_cast<std::int16_t>(pool->tileY + 1), 0);
    };
    moveIn(soldier);
    RunFor(250);
    EXPECT_EQ(soldier->health, 500);
    soldier->SetTilePosition(12, 14, 0);
    moveIn(hulk);
    RunFor(250);
    EXPECT_LT(hulk->health, 500);
    EXPECT_EQ(soldier->health, 500);
}

TEST_F(WhirlpoolTest, ASavedWhirlpoolGoesOnWithItsStepsGlideAndCaster) {
    CWWhirlpool* pool = Whirlpool(18, 18, 91);
    ASSERT_NE(pool, nullptr);
    const TObjectHandle handle = pool->GetHandle();
    RunFor(5 * 2000 + 150);
    const std::uint32_t stepsLeft = pool->GetStepsLeft();
    const std::uint8_t glideLeft = pool->GetGlideStepsLeft();
    const std::uint32_t period = pool->GetAnimationPeriod();
    const std::uint32_t glideSteps = pool->GetGlideSteps();
    const std::int16_t pixelX = pool->pixelX;
    ASSERT_LT(stepsLeft, kWhirlpoolSteps);
    const std::vector<std::uint8_t> saved = SaveWorld();

    ASSERT_EQ(Reload(saved), kLoadOk);
    auto* loaded = dynamic_cast<CWWhirlpool*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetStepsLeft(), stepsLeft);
    EXPECT_EQ(loaded->GetGlideStepsLeft(), glideLeft);
    EXPECT_EQ(loaded->GetCaster(), 91);
    EXPECT_EQ(loaded->GetAnimationPeriod(), period);
    EXPECT_EQ(loaded->GetGlideSteps(), glideSteps);
    EXPECT_EQ(loaded->pixelX, pixelX);
    EXPECT_EQ(SaveBytes(SaveWorldChunks), saved);

    // It ends when its remaining steps are used up, not before.
    RunFor((stepsLeft - 1) * 2000 - 200);
    ASSERT_EQ(GetObjectByHandle(handle), loaded);
    RunFor(2200);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);

    // A record cut short is refused.
    std::vector<std::uint8_t> tail;
    auto put = [&tail](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tail.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(stepsLeft, 4);
    put(glideLeft, 1);
    put(91, 2);
    put(period, 4);
    put(glideSteps, 4);
    EXPECT_NE(Reload(CutChunkEndingWith(saved, tail)), kLoadOk);
}

} // namespace

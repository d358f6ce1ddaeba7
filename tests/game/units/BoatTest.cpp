// Ships: the warship's fires that follow its health, its upgrades, its
// cannon fire, fishing and the fish test, the shore test, the sinking of
// passengers far from land, boarding, and its save record (byte-exact round
// trip with its fires, spoilt records refused).
#include "game/units/Boat.h"

#include "engine/graphics/DrawDef.h"

#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/world/GameUtilities.h"
#include "game/units/Missiles.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace {

// Values for the terrain bits of a map cell's word, as Terrain() stores them under
// kCellTerrainMask.
constexpr std::uint32_t kLand = 0x20000;
constexpr std::uint32_t kWater = 0x40000;

// SetUp registers this type under kSoldierKind, so both Create and a reload from a save build it,
// and the tests can cast to it.
class CTestWarship : public CWWarship {
public:
    CTestWarship() = default;
};

// A cannon ball that keeps its creation record and stays where it is made.
class CRecordedCannon : public CWVisualObject {
public:
    // The cast holds only if whoever creates a kKindCannon object passes a tagCannonCreateData; a
    // plain creation record would be read past its end. The record is copied first, so a test can
    // look at it after the shot.
    std::uint32_t Init(tagObjCreateData* data) override {
        record = *static_cast<tagCannonCreateData*>(data);
        return CWVisualObject::Init(data);
    }
    tagCannonCreateData record;
};

// Fish shoals that give what they are asked for, up to `fish`.
class CFishBuildings : public CFakeBuildings {
public:
    void BeginFishing(CWVisualObject& shoal, CWVisualObject&) override { begun.push_back(shoal.GetHandle()); }
    // Hands out the smaller of the request and the stock and lowers the stock by it. With 1000
    // left, a request for 2 returns 2 and leaves 998.
    std::uint32_t TakeFish(CWVisualObject&, std::uint32_t amount) override {
        const std::uint32_t given = std::min(amount, fish);
        fish -= given;
        return given;
    }
    std::uint32_t EndFishing(CWVisualObject& shoal, CWVisualObject&) override {
        ended.push_back(shoal.GetHandle());
        return 1;
    }
    std::uint32_t fish = 1000;
    std::vector<TObjectHandle> begun;
    std::vector<TObjectHandle> ended;
};

class BoatTest : public CUnitWorldTest {
protected:
    void SetUp() override {
        CUnitWorldTest::SetUp();
        // The soldier kind is redirected to the warship, which is what makes the static_cast in
        // Ship() valid. Ordinary units therefore need a kind of their own, kPassengerKind, which
        // Plain() uses.
        units.classes[kSoldierKind] = [] { return new (std::nothrow) CTestWarship(); };
        units.classes[kPassengerKind] = [] { return new (std::nothrow) CTestSoldier(); };
        units.classes[kKindCannon] = [] { return new (std::nothrow) CRecordedCannon(); };
        AddTestPicture("fire_small", 4, 1, 4);
        AddTestPicture("fire_big", 4, 1, 4);
        AddTestPicture("explosion_small", 4, 1, 8);
    }

    // With a maximum of 200, one percent is two points of health. UpdateFires comes after both
    // values are set, because the fires depend on their ratio. The result is null when the unit
    // could not be created, so callers assert on it.
    CTestWarship* Ship(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        auto* ship = static_cast<CTestWarship*>(Soldier(x, y, kingdom));
        if (ship) {
            ship->maxHealth = 200;
            ship->health = 200;
            ship->UpdateFires();
        }
        return ship;
    }
    // A plain unit (no ship) of kingdom 1, 2 or none.
    CWVisualObject* Plain(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        CWVisualObject* made = Create(kPassengerKind, x, y, kingdom);
        EXPECT_NE(made, nullptr);
        return made;
    }
    // Gives an empty string for an empty slot, and also for an object that is no animation or has
    // no draw definition, so a test can compare slots by name without null checks.
    static std::string FireName(const CWWarship& ship, int slot) {
        const auto* fire = dynamic_cast<const CWAnimation*>(ship.GetFire(slot));
        return fire && fire->GetAnimationDrawDef() ? fire->GetAnimationDrawDef()->name : "";
    }
    // Both corners are included, and only the terrain bits change; the rest of each cell's word
    // stays. Cells are not checked for null, so the rectangle must lie within the map.
    static void Terrain(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                        std::uint32_t bits) {
        for (std::int16_t y = y0; y <= y1; ++y)
            for (std::int16_t x = x0; x <= x1; ++x) {
                TMapCell* cell = GetMapCell(x, y);
                cell->word = (cell->word & ~kCellTerrainMask) | bits;
            }
    }
    // The objects of a kind on the map, with or without a handle.
    static std::vector<CWVisualObject*> Objects(std::uint16_t kind) {
        // Walks the object lists of the map blocks instead of looking up handles. Objects already
        // marked for destruction may still be linked there and are skipped, so a count is right
        // immediately after fires go out, before the world has run.
        std::vector<CWVisualObject*> found;
        for (int i = 0; i < GetMapBlockCount(); ++i)
            for (CWVisualObject* o = GetMapBlock(i)->head; o; o = o->blockNext)
                if (o->GetKind() == kind && !o->IsBeingDestroyed())
                    found.push_back(o);
        return found;
    }
    static std::size_t Count(std::uint16_t kind) { return Objects(kind).size(); }

    static constexpr std::uint16_t kPassengerKind = 4;
    CFishBuildings fishing;
};

TEST_F(BoatTest, FiresFollowTheHealth) {
    CTestWarship* ship = Ship(20, 20);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->fires, 0);
    struct TCase {
        std::uint16_t health; // of 200
        std::uint16_t fires;
        const char* slots[3];
    };
    // The limits are inclusive: 50, 35 and 15 percent. 70 of 200 is 35 percent and lights the
    // second fire, while 72 is 36 percent and does not. The health rises again in the last two
    // rows to show that fires also go out, and that the small fires come before the big one.
    const TCase cases[] = {
        {102, 0, {"", "", ""}},                            // 51 %
        {100, 1, {"fire_small", "", ""}},                  // 50 %
        {72, 1, {"fire_small", "", ""}},                   // 36 %
        {70, 2, {"fire_small", "fire_small", ""}},         // 35 %
        {32, 2, {"fire_small", "fire_small", ""}},         // 16 %
        {30, 3, {"fire_small", "fire_small", "fire_big"}}, // 15 %
        {1, 3, {"fire_small", "fire_small", "fire_big"}},
        {90, 1, {"fire_small", "", ""}},
        {200, 0, {"", "", ""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.health);
        ship->health = c.health;
        ship->UpdateFires();
        EXPECT_EQ(ship->fires, c.fires);
        for (int slot = 0; slot < kWarshipFireSlots; ++slot)
            EXPECT_EQ(FireName(*ship, slot), c.slots[slot]) << slot;
    }
    EXPECT_EQ(Count(kKindAnimation), 0u);

    // A slot that burns keeps its fire; the fires move with the ship.
    ship->health = 60;
    // 60 of 200 is 30 percent, so two fires burn; 20 is 10 percent and adds the third. The pointer
    // in slot 0 must stay the same, which shows that an update fills missing slots and does not
    // restart burning ones.
    ship->UpdateFires();
    const CWVisualObject* first = ship->GetFire(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->depth, ship->depth + 1);
    ship->health = 20;
    ship->UpdateFires();
    EXPECT_EQ(ship->GetFire(0), first);
    const std::int16_t x = first->pixelX;
    ship->SetPixelPosition(static_cast<std::int16_t>(ship->pixelX + 7), ship->pixelY);
    EXPECT_EQ(first->pixelX, x + 7);
}

TEST_F(BoatTest, DamageAndRepairUpdateTheFiresAndDoneTakesThemAway) {
    CTestWarship* ship = Ship(20, 20);
    ASSERT_NE(ship, nullptr);
    // Defence is cleared so that it cannot lessen the blow. 200 - 120 leaves 80, which is 40
    // percent and means one fire. TakeDamage and Heal are expected to refresh the fires
    // themselves.
    ship->defence = 0;
    EXPECT_EQ(ship->TakeDamage(1, 120, 0), 1u);
    EXPECT_EQ(ship->fires, 1);
    ship->Heal(200);
    EXPECT_EQ(ship->fires, 0);
    // Writing the field directly does not touch the fires, so UpdateFires has to be called by
    // hand. 10 of 200 is 5 percent, enough for all three.
    ship->health = 10;
    ship->UpdateFires();
    EXPECT_EQ(Count(kKindAnimation), 3u);
    // The fires are objects of their own on the map, so they have to go with the ship or they
    // would burn on over an empty cell.
    DestroyObject(ship, 0);
    RunFor(100);
    EXPECT_EQ(Count(kKindAnimation), 0u);
}

TEST_F(BoatTest, UpgradesRaiseTheLevelAndShortenTheRefireTime) {
    CTestWarship* ship = Ship(20, 20);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->shipLevel, 1);
    EXPECT_EQ(ship->GetAttackDuration(), 3000u);
    // Each pair is the level and the refire time after one more upgrade. Level 6 is the top: the
    // repeated last pair shows that a further upgrade still answers 1 but changes neither value.
    const std::pair<int, std::uint32_t> steps[] = {{2, 2400}, {3, 1900}, {4, 1500},
                                                   {5, 1200}, {6, 800},  {6, 800}};
    for (const auto& [level, refire] : steps) {
        EXPECT_EQ(ship->ApplyUpgrade(), 1u);
        EXPECT_EQ(ship->shipLevel, level);
        EXPECT_EQ(ship->GetAttackDuration(), refire);
    }
    // A ship rises by upgrades, not by fighting, so 500 points of experience must leave its count
    // as it was.
    const std::uint16_t experience = ship->experience;
    ship->AddExperience(500, 1);
    EXPECT_EQ(ship->experience, experience);
    EXPECT_EQ(ship->Query(kQueryNotLiving, 0), 1u);
    EXPECT_EQ(ship->Query(kQueryNoLevel, 0), 1u);
}

TEST_F(BoatTest, TheCannonFiresFromTheMuzzleTowardsTheTarget) {
    CTestWarship* ship = Ship(10, 10);
    CWVisualObject* target = Plain(20, 10, 2);
    ASSERT_TRUE(ship && target);
    // The definition is copied so that the attack of 30 applies to this ship alone and not to
    // other units that use the same definition.
    tagRaceDef part = *ship->raceDef;
    part.attack = 30;
    ship->raceDef = &part;
    const std::size_t animations = Count(kKindAnimation);
    ship->StrikeTarget(target);
    EXPECT_EQ(Count(kKindAnimation), animations + 1);

    const std::vector<CWVisualObject*> balls = Objects(kKindCannon);
    ASSERT_EQ(balls.size(), 1u);
    auto* ball = dynamic_cast<CRecordedCannon*>(balls[0]);
    ASSERT_NE(ball, nullptr);
    const tagCannonCreateData& r = ball->record;
    TShortRect rect;
    target->GetPixelTileRect(rect);
    // Half a cell is 16 pixels, so 16 times the size in cells leads from the corner to the middle
    // of the ship.
    const std::int32_t cx = ship->pixelX + 16 * ship->width;
    const std::int32_t cy = ship->pixelY + 16 * ship->length;
    const std::int32_t tx = (rect.left + rect.right) / 2;
    const std::int32_t ty = (rect.top + rect.bottom) / 2;
    // The larger of the two axis distances serves as the length, so the muzzle lies exactly 48
    // pixels from the middle along the longer axis and proportionally less along the other. An
    // offset of (200, 100) gives (48, 24). The distance must not be zero, which the ten cells
    // between ship and target ensure.
    const std::int32_t d = std::max(std::abs(tx - cx), std::abs(ty - cy));
    EXPECT_EQ(r.sourceX, cx + (tx - cx) * 48 / d);
    EXPECT_EQ(r.sourceY, cy + (ty - cy) * 48 / d);
    EXPECT_EQ(r.targetX, tx);
    EXPECT_EQ(r.targetY, ty);
    EXPECT_EQ(r.launcher, ship->GetHandle());
    EXPECT_STREQ(r.ballImage, "cb_metal");
    EXPECT_STREQ(r.image, "cb_metal_shadow");
    EXPECT_EQ(r.directDamage, 30);
    // The splash damage is half the direct damage: 30 gives 15.
    EXPECT_EQ(r.splashDamage, 15);
    EXPECT_EQ(r.arc, 64);
    EXPECT_EQ(r.startHeight, 24);
    EXPECT_EQ(r.sightRange, 1);
    EXPECT_EQ(r.trailInterval, 150u);
    EXPECT_EQ(r.speed, 300);
}

TEST_F(BoatTest, FishingFillsTheHoldToFifty) {
    CTestWarship* ship = Ship(20, 20);
    CWVisualObject* shoal = Plain(24, 20, 0);
    ASSERT_TRUE(ship && shoal);
    // Type 2 is fish here. A stroke brings 4, but only 2 fit between 48 and the limit of 50, so
    // the shoal must go from 1000 to 998 and not to 996.
    ship->SetCarry(2, 48, 0);
    TProgram* program = NewProgram(kProgFishing, 1);
    SetProgramCmd(program, 1, kCmdFishing, 0, 0, 1, 1)->SetB(shoal->GetHandle());
    ship->SetProgram(program, kProgramPriorityDefault);
    RunFor(300);
    // The ship may have taken up another program by now, so the check only rules out that it is
    // still fishing.
    EXPECT_FALSE(ship->program && ship->program->Kind() == kProgFishing);
    EXPECT_EQ(ship->carriedAmount, 50u);
    EXPECT_EQ(fishing.fish, 998u);
    EXPECT_EQ(fishing.begun, std::vector<TObjectHandle>{shoal->GetHandle()});
    EXPECT_EQ(fishing.ended, std::vector<TObjectHandle>{shoal->GetHandle()});

    // From empty: 4 a stroke, 1400 ms apart.
    ship->SetCarry(2, 0, 0);
    program = NewProgram(kProgFishing, 1);
    SetProgramCmd(program, 1, kCmdFishing, 0, 0, 1, 1)->SetB(shoal->GetHandle());
    ship->SetProgram(program, kProgramPriorityDefault);
    // Two strokes fit into 2000 ms, the second 1400 ms after the first, which makes 8. A third
    // could not come before 2800 ms.
    RunFor(2000);
    EXPECT_EQ(ship->carriedAmount, 8u);
    EXPECT_EQ(ship->carriedType, 2);
}

TEST_F(BoatTest, HasFishAnswersByLoadAndParameter) {
    CTestWarship* ship = Ship(20, 20);
    ASSERT_NE(ship, nullptr);
    struct TCase {
        std::uint8_t type;
        std::uint32_t amount;
        std::uint32_t parameter;
        std::uint16_t next; // 1: result 1 went to step 2, 2: to step 3
    };
    // Parameter 1 asks whether the hold is full of fish, so 50 passes and 49 does not. Parameter 2
    // asks whether there is any fish, so 20 passes and 0 does not. Fifty units of another type are
    // not fish and fail.
    const TCase cases[] = {
        {kCarryNothing, 0, 1, 2}, {0, 50, 1, 2}, {2, 20, 2, 1}, {2, 0, 2, 2}, {2, 49, 1, 2}, {2, 50, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << " " << c.amount << " " << c.parameter);
        ship->carriedType = c.type;
        ship->carriedAmount = c.amount;
        // The answer of the command is not visible from outside, so each branch leaves a mark:
        // step 2 sets the path depth to 111 and step 3 to 222.
        TProgram* program = NewProgram(kProgFishing, 3);
        SetProgramCmd(program, 1, kCmdHasFish, 2, 3, 1, 1)->SetA(c.parameter);
        SetProgramCmd(program, 2, kCmdSetPathDepth, 0, 0, 2, 2)->SetA(111);
        SetProgramCmd(program, 3, kCmdSetPathDepth, 0, 0, 3, 3)->SetA(222);
        ship->SetProgram(program, kProgramPriorityDefault);
        RunFor(200);
        EXPECT_EQ(ship->pathDepth, c.next == 1 ? 111 : 222);
    }
}

TEST_F(BoatTest, TheShoreTestLooksAroundTheShipWithinTheMap) {
    Terrain(0, 0, kTestMapSize - 1, kTestMapSize - 1, kWater);
    CTestWarship* ship = Ship(20, 20);
    ASSERT_NE(ship, nullptr);
    EXPECT_FALSE(ship->IsNearShore(5));
    // The land lies two cells east of the ship, so a range of 1 just misses it and a range of 2
    // just reaches it.
    Terrain(22, 20, 22, 20, kLand);
    EXPECT_FALSE(ship->IsNearShore(1));
    EXPECT_TRUE(ship->IsNearShore(2));
    // A ship at the edge looks only inside the map.
    CTestWarship* edge = Ship(0, 0);
    // A range of 3 around (0, 0) would reach column and row -3. Those places must not count as
    // land, and the one land cell is too far away.
    ASSERT_NE(edge, nullptr);
    EXPECT_FALSE(edge->IsNearShore(3));
}

TEST_F(BoatTest, AShipSinkingFarFromLandTakesItsPassengersAlong) {
    Terrain(0, 0, kTestMapSize - 1, kTestMapSize - 1, kWater);
    // The land cell is 5 columns from the ship. It has to be set in both rounds, since the terrain
    // of the first round would otherwise remain for the second.
    for (const bool nearLand : {true, false}) {
        SCOPED_TRACE(nearLand ? "land within 5 cells" : "open sea");
        Terrain(25, 20, 25, 20, nearLand ? kLand : kWater);
        CTestWarship* ship = Ship(20, 20);
        CWVisualObject* a = Plain(40, 40);
        CWVisualObject* b = Plain(42, 40);
        ASSERT_TRUE(ship && a && b);
        // Handles are kept because the passengers may be gone after the sinking, when their
        // pointers must no longer be used.
        const TObjectHandle ha = a->GetHandle(), hb = b->GetHandle();
        ship->containedObjects = new ObjList();
        ship->containedObjects->Add(a);
        ship->containedObjects->Add(b);
        // The fate of the passengers is decided as soon as the die program is set; the checks
        // follow without running the world.
        ship->SetProgram(MakeDieProgram(0), kProgramPriorityDie);
        EXPECT_EQ(GetObjectByHandle(ha) != nullptr, nearLand);
        EXPECT_EQ(GetObjectByHandle(hb) != nullptr, nearLand);
        if (nearLand) {
            // The survivors are taken out of the ship's list before they are destroyed, so the
            // list does not keep pointers to destroyed units while the ship finishes dying.
            ship->containedObjects->Remove(a);
            ship->containedObjects->Remove(b);
            DestroyObject(a, 0);
            DestroyObject(b, 0);
        } else {
            EXPECT_TRUE(ship->containedObjects->IsEmpty());
        }
        // Gives the sinking time to finish before the next round puts a ship on the same cell.
        RunFor(1000);
    }
}

TEST_F(BoatTest, ABoatFetchesTheFirstUnitThatWantsToBoard) {
    CTestWarship* ship = Ship(20, 20);
    CWVisualObject* walker = Plain(30, 20);
    CWVisualObject* boarder = Plain(30, 25);
    ASSERT_TRUE(ship && walker && boarder);
    // What marks a unit as wanting to board is its running program, aimed at this ship. The walker
    // stands first in the list without one, so a ship that simply took the first entry would fail.
    boarder->SetProgram(MakeEnterShipProgram(ship), kProgramPriorityDefault);
    const TObjectHandle list[] = {walker->GetHandle(), boarder->GetHandle()};

    ship->OnBoardingRequest(list, 2);
    EXPECT_FALSE(ship->program && ship->program->Kind() == kProgMove); // no hold: nothing

    // The list of contained objects is the hold. While it is null the request is ignored, as the
    // check above shows.
    ship->containedObjects = new ObjList();
    ship->OnBoardingRequest(list, 2);
    ASSERT_TRUE(ship->program);
    EXPECT_EQ(ship->program->Kind(), kProgMove);
    // The move command names the unit itself, so the ship heads for the boarder and not for the
    // walker.
    EXPECT_EQ(ship->program->Cmd(1)->Handle(), boarder->GetHandle());
}

// ---- Save ----

TEST_F(BoatTest, AWarshipRoundTripsWithItsFiresAndSpoiltRecordsAreRefused) {
    CTestWarship* ship = Ship(20, 20);
    ASSERT_NE(ship, nullptr);
    // Two upgrades lead from level 1 to level 3 with a refire time of 1900, and 50 of 200 is 25
    // percent, which means two fires. None of these is a starting value, so a field that was not
    // loaded would show.
    ship->ApplyUpgrade();
    ship->ApplyUpgrade();
    ship->health = 50;
    ship->UpdateFires();
    ship->SetCarry(2, 17, 0);
    ASSERT_EQ(ship->fires, 2);
    const TObjectHandle handle = ship->GetHandle();
    const TObjectHandle fire0 = ship->fireHandles[0];
    const std::vector<std::uint8_t> good = SaveBytes(SaveWorldChunks);
    const std::vector<TMapCell> cells(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);

    // Empties the world and loads it from the bytes given. The objects go before the hash that
    // finds them by handle, and a new hash must exist before the load. The map cells are put back
    // from the copy, so each load starts from the same map.
    auto reload = [&](const std::vector<std::uint8_t>& bytes) {
        DeleteAllObjects();
        FreeTickSources();
        DestroyObjectHash();
        EXPECT_TRUE(InitObjectHash());
        std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
        CTestSaveLoad load(bytes);
        return LoadWorldChunks(load.Modules());
    };
    ASSERT_EQ(reload(good), kLoadOk);
    auto* loaded = dynamic_cast<CTestWarship*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->shipLevel, 3);
    EXPECT_EQ(loaded->refireTime, 1900u);
    EXPECT_EQ(loaded->fires, 2);
    // The ship stores its fires as handles, so the animations must come back under the same ones
    // for the slots to find them.
    EXPECT_EQ(loaded->fireHandles[0], fire0);
    EXPECT_EQ(FireName(*loaded, 1), "fire_small");
    EXPECT_EQ(loaded->GetFire(2), nullptr);
    EXPECT_EQ(loaded->carriedAmount, 17u);
    EXPECT_EQ(SaveBytes(SaveWorldChunks), good);

    // The ship's record ends with its part: fires 2, refire time 1900, level 3.
    std::size_t n = 0, offset = 0, size = 0;
    // The record is found by its last seven bytes, low byte first: fires 2 in two bytes, then
    // 0x076C, which is 1900, in four, then level 3 in one.
    ASSERT_TRUE(
        FindTestSaveChunkEndingWith(good, kSaveTypeGameObject, {2, 0, 0x6C, 0x07, 0, 0, 3}, n, offset, size));
    // Start of the warship's own part. Within it the fire handles come first, four bytes each,
    // then the number of fires at 12, the refire time at 14 and the level at 18.
    const std::size_t at = offset + size - kWarshipSaveSize;
    // Guards the offsets in the table below: if the layout changes, the test stops here and does
    // not patch the wrong bytes.
    ASSERT_EQ(good[at + 18], 3); // the level
    struct TCase {
        const char* label;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    // Levels 1 to 6 are valid, so 0 and 7 lie just outside, and four fires exceed the three slots.
    // The unknown id goes into the third slot, which is refused even though only two fires burn.
    // Empty bytes mark the case that shortens the record by one.
    const TCase cases[] = {
        {"level 0", 18, {0}},
        {"level 7", 18, {7}},
        {"four fires", 12, {4, 0}},
        {"a fire id that names nothing", 8, {0x77, 0x77, 0, 0}},
        {"cut before the level", 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case changes a fresh copy of the good save, so a refusal can only come from that
        // one change.
        std::vector<std::uint8_t> bytes = good;
        if (c.bytes.empty())
            SetTestSaveChunkSize(bytes, kSaveTypeGameObject, n, static_cast<std::uint32_t>(size - 1));
        else
            std::memcpy(bytes.data() + at + c.at, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(reload(bytes), kLoadFailed);
        // A refused load must not leave a half-read ship that can be found by its handle.
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    }
    // The good save must still load after all the refusals, which shows that they left nothing
    // behind that gets in the way.
    ASSERT_EQ(reload(good), kLoadOk);
    EXPECT_NE(GetObjectByHandle(handle), nullptr);
}

} // namespace

// The eagle and the bird: kept clear of the map's edges, untouched by attacks
// and orders, standing anywhere, wandering as their idle program, and their
// save record.
#include "game/units/Eagle.h"

#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "tests/game/units/CreatureWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Exercises CWEagle in a small test world, where objects come from Make and game time advances
// through RunFor. Position and damage checks act on the object directly, the wandering check lets
// its own program steer it, and the path check calls FindUnitPath and walks the returned list step
// by step. The save check writes the whole world, reloads it and finds the eagle again by handle.
// Programs and move lists that the tests request are freed by the tests themselves.
class EagleTest : public CCreatureWorldTest {};

TEST_F(EagleTest, AnEagleIsKeptClearOfTheMapsEdges) {
    struct TCase {
        std::int32_t value;
        std::int32_t mapPixels;
        std::int16_t clamped;
    };
    // The lower bound is 320 pixels and the upper one the map size less 352, so 2048 gives 320 to
    // 1696. Where the bounds cross, the middle of the map is used: 600 would give an upper bound
    // of 248, below 320, so the result is 300.
    const TCase cases[] = {{0, 2048, 320},     {320, 2048, 320}, {1000, 2048, 1000}, {1696, 2048, 1696},
                           {1697, 2048, 1696}, {-50, 2048, 320}, {100, 320, 160},    {5000, 600, 300}};
    for (const TCase& c : cases)
        EXPECT_EQ(ClampEaglePixel(c.value, c.mapPixels), c.clamped) << c.value << " on " << c.mapPixels;

    for (std::uint16_t kind : {kKindEagle, kKindBird}) {
        SCOPED_TRACE(kind);
        auto* eagle = Make<CWEagle>(kind, 20, 20);
        ASSERT_NE(eagle, nullptr);
        // One coordinate lies below its bound and the other above, so a single call shows that
        // each axis is clamped by itself.
        eagle->SetPixelPosition(0, 5000);
        EXPECT_EQ(eagle->pixelX, 320);
        EXPECT_EQ(eagle->pixelY, kTestMapSize * 32 - 352);
    }
}

TEST_F(EagleTest, AnEagleIgnoresAttacksAndOrdersAndStandsAnywhere) {
    auto* eagle = Make<CWEagle>(kKindEagle, 20, 20);
    ASSERT_NE(eagle, nullptr);
    EXPECT_EQ(eagle->shadowX, 40);
    EXPECT_EQ(eagle->shadowY, 70);
    // Health is far below the 500 damage, so a hit that counted could not leave it at 10.
    eagle->health = 10;
    EXPECT_EQ(eagle->TakeDamage(0, 500, 0), 1u);
    EXPECT_EQ(eagle->health, 10);
    TProgram* before = eagle->program;
    tagOrderDef& order = Order("move", {Point(5, 5)});
    eagle->UsePower(&order);
    EXPECT_EQ(eagle->program, before);
    OccupyCell(30, 30);
    EXPECT_TRUE(eagle->CanStandAt(TShortPoint{30, 30}));

    // The program is only built here, not given to the eagle, so the test has to free it. The
    // kObjInside flag set further down is what switches the choice from wandering to staying in
    // the holder.
    TProgram* idle = eagle->MakeDefaultProgram(0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->Kind(), kProgEagleIdle);
    FreeObjectProgram(&idle);
    eagle->SetFlags(kObjInside);
    TProgram* stay = eagle->MakeDefaultProgram(0);
    ASSERT_NE(stay, nullptr);
    EXPECT_EQ(stay->Kind(), kProgStayInHolder);
    FreeObjectProgram(&stay);
    eagle->ClearFlags(kObjInside);
}

TEST_F(EagleTest, AWanderingEagleFliesOffAndStaysInsideTheMargin) {
    auto* eagle = Make<CWEagle>(kKindEagle, 20, 20);
    ASSERT_NE(eagle, nullptr);
    const std::int16_t startX = eagle->tileX;
    const std::int16_t startY = eagle->tileY;
    bool moved = false;
    for (int i = 0; i < 60; ++i) {
        RunFor(1000);
        // Sticky on purpose: an eagle that has flown off and come back to its first tile still
        // counts as moved.
        moved = moved || eagle->tileX != startX || eagle->tileY != startY;
        // The pixel bounds 320 and 1696 are tiles 10 and 53, so these limits leave one tile of
        // slack on either side.
        EXPECT_GE(eagle->tileX, 9);
        EXPECT_LE(eagle->tileX, 54);
        EXPECT_GE(eagle->tileY, 9);
        EXPECT_LE(eagle->tileY, 54);
    }
    EXPECT_TRUE(moved);
}

TEST_F(EagleTest, AnEagleTurnsGraduallyOntoAPathBehindIt) {
    auto* eagle = Make<CWEagle>(kKindEagle, 30, 30);
    ASSERT_NE(eagle, nullptr);
    struct TCase {
        std::uint8_t flight;
        bool bent;
    };
    // The goal lies south (direction 0) of the eagle.
    const TShortRect goal{30, 45, 30, 45};
    // Directions 1 and 7 are one eighth from south and need no bend, while 2, 4 and 6 are two or
    // more eighths away and do.
    for (const TCase c : {TCase{0, false}, TCase{1, false}, TCase{7, false}, TCase{2, true}, TCase{4, true},
                          TCase{6, true}}) {
        SCOPED_TRACE(int(c.flight));
        eagle->flightDirection = c.flight;
        // Cleared for each case, because a nonzero value afterwards is the sign that the path was
        // bent.
        eagle->turnCounter = 0;
        TUnitMove* moves = nullptr;
        std::uint16_t reached = 0;
        ASSERT_EQ(eagle->FindUnitPath(goal, 0, moves, reached, 0), 1u);
        ASSERT_NE(moves, nullptr);
        EXPECT_EQ(eagle->turnCounter != 0, c.bent);
        // Each step turns by at most an eighth from the one before, starting
        // from the flight direction, and the path ends at the goal.
        std::uint8_t direction = c.flight;
        std::int16_t x = eagle->tileX, y = eagle->tileY;
        const TUnitMove* last = moves;
        int steps = 0;
        for (const TUnitMove* move = moves; move; move = move->next) {
            const std::uint8_t now = GetFlightDirection(move->x - x, move->y - y);
            EXPECT_LE(std::max(std::abs(move->x - x), std::abs(move->y - y)), 1);
            // The mask wraps the difference around the eight directions: from 7 to 0 gives 1, and
            // from 0 to 7 gives 7, which is one eighth the other way.
            const std::uint8_t change = static_cast<std::uint8_t>((now - direction) & 7);
            if (c.bent) {
                EXPECT_TRUE(change == 0 || change == 1 || change == 7) << "step " << steps;
            }
            direction = now;
            x = move->x;
            y = move->y;
            last = move;
            ++steps;
        }
        EXPECT_EQ(last->x, 30);
        EXPECT_EQ(last->y, 45);
        FreeMoveList(moves);
    }
    // A start at the goal gives an empty path.
    TUnitMove* none = nullptr;
    std::uint16_t reached = 0;
    // Success is still reported as 1, so a caller must accept a null list as a valid path.
    EXPECT_EQ(eagle->FindUnitPath(TShortRect{30, 30, 30, 30}, 0, none, reached, 0), 1u);
    EXPECT_EQ(none, nullptr);
}

TEST_F(EagleTest, AnEagleRoundTripsItsFlightRecordAndRefusesABadOne) {
    auto* eagle = Make<CWEagle>(kKindEagle, 20, 20);
    ASSERT_NE(eagle, nullptr);
    const TObjectHandle handle = eagle->GetHandle();
    eagle->flightDirection = 5;
    for (std::uint8_t i = 0; i < kEagleFlightStateSize; ++i)
        eagle->flightState[i] = static_cast<std::uint8_t>(0xA0 + i);
    eagle->turnCounter = 0x1234;
    eagle->stepCounter = 0x5678;
    const std::vector<std::uint8_t> good = SaveWorld();
    ASSERT_EQ(Reload(good), kLoadOk);
    const auto* loaded = dynamic_cast<CWEagle*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->flightDirection, 5);
    EXPECT_EQ(loaded->flightState[5], 0xA5);
    EXPECT_EQ(loaded->turnCounter, 0x1234);
    EXPECT_EQ(loaded->stepCounter, 0x5678);
    EXPECT_EQ(SaveBytes(SaveWorldChunks), good);

    // The eagle's own part closes its record: the direction, six state bytes, then both counters
    // with the low byte first.
    const std::vector<std::uint8_t> tail = {5, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x34, 0x12, 0x78, 0x56};
    EXPECT_EQ(Reload(CutChunkEndingWith(good, tail)), kLoadFailed);
    // A flight direction outside 0-7 is refused.
    std::vector<std::uint8_t> bad = good;
    std::size_t n = 0, offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunkEndingWith(bad, kSaveTypeGameObject, tail, n, offset, size));
    // The tail's first byte is the flight direction, so only that field is spoilt.
    bad[offset + size - tail.size()] = 9;
    EXPECT_EQ(Reload(bad), kLoadFailed);
}

} // namespace

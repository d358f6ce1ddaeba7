// The paths the path finder gives on the starter maps, as a game starts them
// (their units, buildings, trees, water and bridges), pinned cell by cell: a
// faster search has to give every one of them unchanged, because each path
// is game state that every machine of a game must agree on.
//
// Per map: ground moves walked to their end (FindPath again from the end of
// each partial path, as a unit does, so the area graph's route cache fills and
// is reused), single searches of the other rules, and moves to targets that no
// ground mover reaches (a partial path towards the most promising cell).
#include "game/objects/path/PathAreas.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/RegressionGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// FNV-1a over the values fed in.
struct TDigest {
    std::uint64_t value = 14695981039346656037ull;
    void Add(std::int64_t v) {
        for (int i = 0; i < 8; ++i) {
            value ^= std::uint64_t(v >> (8 * i)) & 0xFF;
            value *= 1099511628211ull;
        }
    }
};

struct TMapPaths {
    std::uint64_t walks = 0;       // the cells of every walked ground move
    std::uint64_t others = 0;      // the other rules' single searches
    std::uint64_t unreachable = 0; // the partial paths towards unreachable targets
};

class CQueryRandom {
public:
    explicit CQueryRandom(std::uint32_t seed) : m_seed(seed) {}
    int Next(int n) {
        m_seed = m_seed * 1664525u + 1013904223u;
        return int((m_seed >> 8) % std::uint32_t(n));
    }

private:
    std::uint32_t m_seed;
};

bool GroundEnterable(int x, int y) {
    return GroundStepCost(nullptr, nullptr, x, y) != kStepImpossible;
}

// One search; its cells go into the digest (and the end of the path into
// ex, ey). The answer and the step count go in too.
bool SearchInto(TDigest& digest, TPathCostFunc cost, int sx, int sy, int gx, int gy, std::uint32_t radius,
                int& ex, int& ey) {
    TPathRequest request;
    request.startX = std::int16_t(sx);
    request.startY = std::int16_t(sy);
    request.goalX0 = request.goalX1 = std::int16_t(gx);
    request.goalY0 = request.goalY1 = std::int16_t(gy);
    request.radius = radius;
    request.goal = GoalWithinRadius;
    request.cost = cost;
    const int found = FindPath(request);
    digest.Add(found);
    digest.Add(request.stepCount);
    ex = sx;
    ey = sy;
    for (const TUnitMove* move = request.moves; move; move = move->next) {
        digest.Add(move->x);
        digest.Add(move->y);
        ex = move->x;
        ey = move->y;
    }
    FreeMoveList(request.moves);
    return found != 0;
}

TMapPaths PathsOf(int side) {
    TMapPaths paths;
    CQueryRandom rnd(std::uint32_t(side) * 7919u + 17u);
    auto enterableCell = [&rnd, side](int& x, int& y) {
        for (int tries = 0; tries < 100000; ++tries) {
            x = rnd.Next(side);
            y = rnd.Next(side);
            if (GroundEnterable(x, y))
                return true;
        }
        return false;
    };

    TDigest walks;
    for (int q = 0; q < 60; ++q) {
        int sx = 0, sy = 0, gx = 0, gy = 0;
        if (!enterableCell(sx, sy) || !enterableCell(gx, gy))
            break;
        int x = sx;
        int y = sy;
        for (int n = 0; n < 60 && (x != gx || y != gy); ++n) {
            int ex = 0;
            int ey = 0;
            if (!SearchInto(walks, GroundStepCost, x, y, gx, gy, 0, ex, ey) || (ex == x && ey == y))
                break;
            x = ex;
            y = ey;
        }
        walks.Add(x);
        walks.Add(y);
    }
    paths.walks = walks.value;

    TDigest others;
    const TPathCostFunc rules[] = {GroundGateStepCost, AmphibiousStepCost, WaterStepCost, AirStepCost};
    for (int q = 0; q < 80; ++q) {
        const TPathCostFunc rule = rules[q % 4];
        int ex = 0;
        int ey = 0;
        SearchInto(others, rule, rnd.Next(side), rnd.Next(side), rnd.Next(side), rnd.Next(side),
                   std::uint32_t(rnd.Next(3)), ex, ey);
    }
    paths.others = others.value;

    // Targets that no ground mover enters: the search answers with the way
    // towards the most promising cell it saw.
    TDigest unreachable;
    for (int q = 0; q < 40; ++q) {
        int sx = 0, sy = 0;
        if (!enterableCell(sx, sy))
            break;
        int gx = 0;
        int gy = 0;
        for (int tries = 0; tries < 100000; ++tries) {
            gx = rnd.Next(side);
            gy = rnd.Next(side);
            if (!GroundEnterable(gx, gy))
                break;
        }
        int ex = 0;
        int ey = 0;
        SearchInto(unreachable, GroundStepCost, sx, sy, gx, gy, 0, ex, ey);
    }
    paths.unreachable = unreachable.value;
    return paths;
}

struct TExpectedPaths {
    const char* map;
    TMapPaths paths;
};

// Taken from the search as it stood before it was made faster; those of "Two
// Isles" again when its camps' woods moved away from the strait, and those of
// "Two Camps" again when it was laid as its own image across its middle row.
const TExpectedPaths kExpected[] = {
    {"Two Camps", {3366621997013869828ull, 5055891919697651694ull, 15274489489849482469ull}},
    {"Four Fords", {14533843583717333717ull, 16694825720702804160ull, 2744080693870359070ull}},
    {"Wild Meadow", {5333904899314731024ull, 9431281391625508140ull, 14520722893042466108ull}},
    {"Eight Realms", {7332646174776953265ull, 9086231808905275365ull, 5573840577090133540ull}},
    {"Two Isles", {6449169409673047636ull, 16562325740360055484ull, 13695293879491654320ull}},
    // The layout of "Two Camps" under snow: the same paths.
    {"Winter Camps", {3366621997013869828ull, 5055891919697651694ull, 15274489489849482469ull}},
};

TEST(StarterMapPaths, EveryStarterMapGivesThePathsItAlwaysGave) {
    const std::vector<std::string> maps = StarterMapNames();
    ASSERT_FALSE(maps.empty());
    for (const std::string& map : maps) {
        SCOPED_TRACE(map);
        std::unique_ptr<CHeadlessGame> game;
        for (const int players : {8, 4, 2}) {
            game = std::make_unique<CHeadlessGame>(players);
            if (game->IsReady() && game->StartMap(map.c_str()) == 0)
                break;
            game.reset();
        }
        ASSERT_TRUE(game) << "the map does not start";
        ASSERT_TRUE(IsPathfindingReady());
        ForgetAreaRoutes();
        const TMapPaths paths = PathsOf(GetMapSize());
        const TExpectedPaths* expected = nullptr;
        for (const TExpectedPaths& e : kExpected) {
            if (map == e.map)
                expected = &e;
        }
        ASSERT_NE(expected, nullptr) << "no paths recorded for this map: walks " << paths.walks << ", others "
                                     << paths.others << ", unreachable " << paths.unreachable;
        EXPECT_EQ(paths.walks, expected->paths.walks);
        EXPECT_EQ(paths.others, expected->paths.others);
        EXPECT_EQ(paths.unreachable, expected->paths.unreachable);
    }
}

} // namespace

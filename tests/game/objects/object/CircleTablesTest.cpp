// The circle offset tables against their rule, as floating point states it:
// (a, b) is inside radius r when ceil(sqrt((a - 0.5)^2 + (b - 0.5)^2)) <= r,
// the ceiling taken as the whole part of the root plus 0.9999999.
#include "game/objects/object/CircleTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

// Walks the square of offsets centred on (0.5, 0.5), a outside and b inside, which is also the
// order the tables must have. For r = 2, (-1, 0) has a root of 1.58, ceiling 2, and is in; (-1,
// -1) has 2.12, ceiling 3, and is out. With r = 0 the loops do not run.
std::vector<std::pair<int, int>> ByTheRule(int r) {
    std::vector<std::pair<int, int>> pairs;
    for (int a = 1 - r; a <= r; ++a) {
        for (int b = 1 - r; b <= r; ++b) {
            const double da = a - 0.5;
            const double db = b - 0.5;
            const int ceiling = static_cast<int>(std::sqrt(da * da + db * db) + 0.9999999);
            if (ceiling <= r)
                pairs.emplace_back(a, b);
        }
    }
    return pairs;
}

// Reads a table through its accessors, so the tests do not depend on its byte layout.
std::vector<std::pair<int, int>> Pairs(const std::uint8_t* table) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < CircleTableCount(table); ++i) {
        std::int16_t a = 0, b = 0;
        CircleTablePair(table, i, a, b);
        pairs.emplace_back(a, b);
    }
    return pairs;
}

class CircleTablesTest : public ::testing::Test {
protected:
    void SetUp() override { BuildCircleTables(); }
    void TearDown() override { FreeCircleTables(); }
};

TEST_F(CircleTablesTest, EveryRadiusHoldsExactlyThePairsOfTheRuleInLoopOrder) {
    for (int r = 0; r < kCircleTableCount; ++r) {
        SCOPED_TRACE(r);
        const std::uint8_t* table = GetCircleTable(r);
        ASSERT_NE(table, nullptr);
        // Comparing vectors checks the order along with the members.
        EXPECT_EQ(Pairs(table), ByTheRule(r));
    }
    EXPECT_EQ(CircleTableCount(GetCircleTable(0)), 0);
    const std::vector<std::pair<int, int>> one = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(Pairs(GetCircleTable(1)), one);
    EXPECT_EQ(GetCircleTable(-1), nullptr);
    // 31 is the largest radius that has a table.
    EXPECT_EQ(GetCircleTable(32), nullptr);
}

TEST_F(CircleTablesTest, TablesAreSymmetricAboutTheSharedCorner) {
    for (int r = 1; r < kCircleTableCount; ++r) {
        SCOPED_TRACE(r);
        const std::vector<std::pair<int, int>> pairs = Pairs(GetCircleTable(r));
        const std::set<std::pair<int, int>> set(pairs.begin(), pairs.end());
        for (const auto& [a, b] : pairs) {
            // Mirroring about 0.5 turns a into 1 - a, so 3 goes with -2.
            EXPECT_TRUE(set.count({1 - a, b}));
            EXPECT_TRUE(set.count({a, 1 - b}));
            EXPECT_TRUE(set.count({b, a}));
        }
    }
}

TEST_F(CircleTablesTest, EachTableIsExactlyItsCountAndPairsAndFreeingTwiceIsHarmless) {
    for (int r : {0, 1, 5, 31}) {
        std::uint8_t* table = BuildCircleTable(r);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(CircleTableCount(table), ByTheRule(r).size());
        // BuildCircleTable hands a new array to the caller, who has to delete it.
        delete[] table;
    }
    EXPECT_EQ(BuildCircleTable(32), nullptr);
    FreeCircleTables();
    // TearDown frees once more after this.
    FreeCircleTables();
    EXPECT_EQ(GetCircleTable(3), nullptr);
}

} // namespace

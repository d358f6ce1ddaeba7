#include "gamedata/randommap/PlayerAreas.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PlayerAreas, AreasStayOnTheMapAndDoNotOverlap) {
    for (int n : {64, 96, 128, 192, 256, 384, 512}) {
        for (int players = 1; players <= 8; ++players) {
            const std::vector<TPlayerArea> areas = MakePlayerAreas(n, players);
            ASSERT_EQ(int(areas.size()), players);
            for (std::size_t i = 0; i < areas.size(); ++i) {
                const TPlayerArea& a = areas[i];
                EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x0 <= a.x1 && a.y0 <= a.y1 && a.x1 < n && a.y1 < n)
                    << n << " " << players << " " << i;
                for (std::size_t j = 0; j < i; ++j) {
                    const TPlayerArea& b = areas[j];
                    const bool apart = a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
                    EXPECT_TRUE(apart) << n << " " << players << " " << i << " " << j;
                }
            }
        }
    }
    EXPECT_TRUE(MakePlayerAreas(64, 0).empty());
    EXPECT_TRUE(MakePlayerAreas(64, 9).empty());
}

TEST(PlayerAreas, LayoutsOfTheDesign) {
    // 8 players: the lower four run from right to left.
    std::vector<TPlayerArea> a = MakePlayerAreas(128, 8);
    EXPECT_EQ(a[4].x0, 96);
    EXPECT_EQ(a[5].x0, 64);
    EXPECT_EQ(a[6].x0, 32);
    EXPECT_EQ(a[7].x0, 0);
    EXPECT_EQ(a[7].y0, 64);
    EXPECT_EQ(a[7].y1, 127);
    // 6 and 7 players: the lowest left area ends at row h + t3 - 1.
    for (int players : {6, 7}) {
        a = MakePlayerAreas(96, players);
        EXPECT_EQ(a.back().x0, 0);
        EXPECT_EQ(a.back().x1, 31);
        EXPECT_EQ(a.back().y0, 48);
        EXPECT_EQ(a.back().y1, 48 + 32 - 1);
    }
    // 3 players: the lower area is centred.
    a = MakePlayerAreas(64, 3);
    EXPECT_EQ(a[2].x0, 16);
    EXPECT_EQ(a[2].x1, 47);
    // 5 players: the lower two start at h and at n / 6.
    a = MakePlayerAreas(96, 5);
    EXPECT_EQ(a[3].x0, 48);
    EXPECT_EQ(a[4].x0, 16);
}

TEST(PlayerAreas, OrderValuesOrderTheHandOut) {
    tagNewMapSettings s;
    std::memset(&s, 0, sizeof(s));
    const BYTE orders[4] = {3, 1, 0, 1};
    std::memcpy(s.order, orders, sizeof(orders));
    // Areas go out in order: to slot 2 (order 0), slot 1 and slot 3 (ties: lowest slot), slot 0.
    EXPECT_EQ(HandOutPlayerAreas(s, 4), (std::vector<int>{3, 1, 0, 2}));
    std::memset(s.order, 0, sizeof(s.order));
    EXPECT_EQ(HandOutPlayerAreas(s, 3), (std::vector<int>{0, 1, 2}));
}

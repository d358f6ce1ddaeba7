#include "gamedata/randommap/FractalHeights.h"

#include "engine/core/Rnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<BYTE> Heights(int n, DWORD seed, int r, int d, int lo, int hi) {
    CParityRnd rnd;
    rnd.SetSeed(seed);
    std::vector<BYTE> out(std::size_t(n) * n, 0xEE);
    GenerateFractalHeightMap(n, out.data(), rnd, r, d, lo, hi);
    return out;
}

} // namespace

TEST(FractalHeights, SameSeedSameHeightsOtherSeedOther) {
    for (int n : {2, 3, 17, 64, 96}) {
        EXPECT_EQ(Heights(n, 1234, 3, 2, 0, 255), Heights(n, 1234, 3, 2, 0, 255)) << n;
    }
    EXPECT_NE(Heights(64, 1234, 3, 2, 0, 255), Heights(64, 1235, 3, 2, 0, 255));
}

TEST(FractalHeights, EqualBoundsGiveAFlatMap) {
    const std::vector<BYTE> flat = Heights(33, 99, 5, 1, 77, 77);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](BYTE b) { return b == 77; }));
}

TEST(FractalHeights, EveryCellIsSetWithinTheBounds) {
    // Any cell left unset would keep 0, below the minimum of 40.
    for (int n : {5, 64, 100, 512}) {
        const std::vector<BYTE> h = Heights(n, 7, 5, 2, 40, 200);
        EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](BYTE b) { return b >= 40 && b <= 200; })) << n;
    }
}

TEST(FractalHeights, RoughnessSpreadsTheHeights) {
    auto spread = [](const std::vector<BYTE>& h) {
        int changes = 0;
        for (std::size_t i = 1; i < h.size(); ++i)
            changes += h[i] != h[i - 1];
        return changes;
    };
    EXPECT_GT(spread(Heights(64, 5, 5, 1, 0, 255)), spread(Heights(64, 5, 0, 1, 0, 255)));
}

TEST(FractalHeights, ZeroDenominatorOrNullOutputDoesNothing) {
    CParityRnd rnd;
    std::vector<BYTE> out(16, 3);
    GenerateFractalHeightMap(4, out.data(), rnd, 1, 0, 0, 255);
    EXPECT_EQ(out, std::vector<BYTE>(16, 3));
    GenerateFractalHeightMap(4, nullptr, rnd, 1, 1, 0, 255);
}

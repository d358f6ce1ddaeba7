#include "gamedata/randommap/FractalHeights.h"

#include "engine/core/Rnd.h"
#include "tests/gamedata/randommap/PlainHeights.h"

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

// The parity generator seen as another type: the height map draws through
// its Get, not the in-line draw that the parity generator itself gets.
class CWrappedParityRnd : public CParityRnd {
public:
    LONG Get(LONG lo, LONG hi) override { return CParityRnd::Get(lo, hi); }
};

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

TEST(FractalHeights, EveryCellIsTheDescribedOne) {
    struct Case {
        int n;
        DWORD seed;
        int r, d, lo, hi;
    };
    const Case cases[] = {{512, 666, 3, 2, 0, 255},   {512, 1, 5, 2, 0, 255}, {64, 9, 1, 1, 0, 255},
                          {96, 31337, 3, 1, 20, 230}, {7, 5, 2, 1, 0, 255},   {2, 3, 3, 2, 0, 255}};
    for (const Case& c : cases) {
        const CPlainHeights plain(c.n, c.seed, c.r, c.d, c.lo, c.hi);
        const std::vector<BYTE> heights = Heights(c.n, c.seed, c.r, c.d, c.lo, c.hi);
        for (int y = 0; y < c.n; ++y) {
            for (int x = 0; x < c.n; ++x)
                ASSERT_EQ(heights[std::size_t(y) * c.n + x], plain.At(x, y))
                    << "n " << c.n << " seed " << c.seed << " cell " << x << "," << y;
        }
    }
    // Spans one cell wide and none high draw too, so this cell is 90.
    EXPECT_EQ(Heights(512, 666, 3, 2, 0, 255)[4], 90);
}

TEST(FractalHeights, TheGeneratorGoesOnWhereTheDescribedDrawsLeaveIt) {
    // Every draw is made, in order, whatever the generator's type: the same
    // bytes and the same register afterwards, which the rest of a random map
    // draws from. The roughness cases cover spans beyond any remainder table
    // (a large numerator) and negative displacements that draw nothing.
    struct Case {
        int n;
        DWORD seed;
        int r, d, lo, hi;
    };
    const Case cases[] = {{512, 666, 3, 2, 0, 255},     {512, 77, 1, 2, 0, 255}, {64, 9, 1, 1, 0, 255},
                          {96, 31337, 3, 1, 20, 230},   {7, 5, 2, 1, 0, 255},    {2, 3, 3, 2, 0, 255},
                          {33, 12, 40000, 1, 0, 255},   {17, 4, -3, 2, 0, 255},  {65, 8, 7, -2, 10, 90},
                          {3, 0xFFFFFFFF, 1, 3, 0, 255}};
    for (const Case& c : cases) {
        const CPlainHeights plain(c.n, c.seed, c.r, c.d, c.lo, c.hi);
        CParityRnd parity;
        parity.SetSeed(c.seed);
        CWrappedParityRnd wrapped;
        wrapped.SetSeed(c.seed);
        std::vector<BYTE> fast(std::size_t(c.n) * c.n, 0xEE);
        std::vector<BYTE> through(fast);
        GenerateFractalHeightMap(c.n, fast.data(), parity, c.r, c.d, c.lo, c.hi);
        GenerateFractalHeightMap(c.n, through.data(), wrapped, c.r, c.d, c.lo, c.hi);
        EXPECT_EQ(parity.GetSeed(), plain.Seed()) << "n " << c.n << " r " << c.r << "/" << c.d;
        EXPECT_EQ(wrapped.GetSeed(), plain.Seed()) << "n " << c.n << " r " << c.r << "/" << c.d;
        EXPECT_EQ(fast, through) << "n " << c.n << " r " << c.r << "/" << c.d;
        for (int y = 0; y < c.n; ++y) {
            for (int x = 0; x < c.n; ++x)
                ASSERT_EQ(fast[std::size_t(y) * c.n + x], plain.At(x, y))
                    << "n " << c.n << " r " << c.r << "/" << c.d << " cell " << x << "," << y;
        }
    }
}

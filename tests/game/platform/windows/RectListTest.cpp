/*
 * Checks the rectangle list functions, partly with small cases worked out by hand and partly
 * against a brute-force pixel count. Rectangles have 16-bit edges and include their right and
 * bottom edges, so {0, 0, 9, 9} is 10 by 10 pixels and a right edge below the left one means
 * empty. The random tests draw the same rectangles into a TMask and compare it cell by cell with
 * the list, which shows lost pixels as well as pixels covered twice. The generators have fixed
 * seeds, so a failing round can be repeated.
 */
#include "game/platform/windows/RectList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A brute-force pixel mask over a small area that every random rectangle lies in.
constexpr int kSize = 48;

// A cell counts how many rectangles cover its pixel. at() checks no range, so rectangles have to
// lie within 0 to 47 on both axes. An empty rectangle changes nothing, because its loops do not
// run.
struct TMask {
    std::vector<int> cells = std::vector<int>(kSize * kSize, 0);
    int& at(int x, int y) { return cells[std::size_t(y * kSize + x)]; }
    void Add(const TRect& r, int amount = 1) {
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                at(x, y) += amount;
    }
    void Cut(const TRect& r) {
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                at(x, y) = 0;
    }
    // 1 for every covered pixel.
    TMask Covered() const {
        TMask m;
        // Brings counts down to 0 or 1, so that an overlapping input can be compared with a
        // disjoint result.
        for (std::size_t i = 0; i < cells.size(); ++i)
            m.cells[i] = cells[i] > 0 ? 1 : 0;
        return m;
    }
};

// Keeps the counts as they are: a pixel held by two entries shows as 2 and differs from a mask of
// ones.
TMask MaskOf(const TRect* rects, int count) {
    TMask m;
    for (int i = 0; i < count; ++i)
        m.Add(rects[i]);
    return m;
}

// Sorting each pair of coordinates keeps left <= right and top <= bottom, so the result is never
// empty; 30 and 12 give the edges 12 and 30.
TRect RandomRect(std::mt19937& rng) {
    std::uniform_int_distribution<int> pos(0, kSize - 1);
    const int a = pos(rng), b = pos(rng), c = pos(rng), d = pos(rng);
    return {std::int16_t(std::min(a, b)), std::int16_t(std::min(c, d)), std::int16_t(std::max(a, b)),
            std::int16_t(std::max(c, d))};
}

// No pixel is covered twice.
bool Disjoint(const TRect* rects, int count) {
    const TMask m = MaskOf(rects, count);
    for (int v : m.cells)
        if (v > 1)
            return false;
    return true;
}

} // namespace

TEST(RectListTest, SubtractRectCutsIntoFourPiecesCoveringExactlyTheRest) {
    const TRect a = {10, 10, 29, 29};
    const TRect cases[] = {
        {15, 15, 20, 20}, // inside
        {0, 0, 40, 40},   // covering
        {0, 15, 12, 18},  // over the left edge
        {25, 0, 40, 12},  // over the top-right corner
        {40, 40, 45, 45}, // apart
        {10, 10, 29, 10}, // the top row
    };
    for (const TRect& b : cases) {
        TRect pieces[4];
        // All four pieces are read below, so the ones that are not needed must come back empty.
        // For the inside case 20 * 20 - 6 * 6 = 364 pixels have to remain.
        SubtractRect(a, b, pieces);
        TMask expected;
        expected.Add(a);
        TRect inside;
        // Where the two do not meet, as with {40, 40, 45, 45}, nothing is cut and the pieces must
        // add up to the whole of a.
        if (IntersectRect(&inside, a, b))
            expected.Cut(inside);
        EXPECT_EQ(MaskOf(pieces, 4).cells, expected.cells)
            << b.left << "," << b.top << "," << b.right << "," << b.bottom;
        EXPECT_TRUE(Disjoint(pieces, 4));
    }
}

TEST(RectListTest, PieceEdgesBeyondSixteenBitsGiveEmptyPieces) {
    const TRect a = {-32768, -32768, 100, 100};
    // Covers a completely, so nothing may remain. The piece above it would end at row -32768 - 1 =
    // -32769, which wraps to 32767 in 16 bits and would turn an empty piece into a tall one.
    const TRect b = {-32768, -32768, 200, 200};
    TRect pieces[4];
    SubtractRect(a, b, pieces);
    for (const TRect& piece : pieces)
        EXPECT_TRUE(IsRectEmpty(piece));
}

TEST(RectListTest, NormaliseMatchesAPixelMaskOnRandomLists) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 400; ++round) {
        std::vector<TRect> in(std::size_t(1 + round % 24));
        for (TRect& r : in)
            r = RandomRect(rng);
        TRect out[RECT_LIST_CAPACITY];
        // A count left at -1 makes MaskOf read nothing, so a call that fails to set it does not
        // pass by chance.
        int count = -1;
        ASSERT_EQ(NormalizeRectList(in.data(), int(in.size()), out, RECT_LIST_CAPACITY, &count), nullptr);
        // The input may overlap and is reduced to ones; the output is not, so an overlap in it
        // fails here too.
        ASSERT_EQ(MaskOf(out, count).cells, MaskOf(in.data(), int(in.size())).Covered().cells)
            << "round " << round;
        ASSERT_TRUE(Disjoint(out, count));
        for (int i = 0; i < count; ++i) {
            ASSERT_FALSE(IsRectEmpty(out[i]));
            for (int j = 0; j < count; ++j) {
                if (i == j)
                    continue;
                // Minimal: spans that touch in a row are one span, and a band
                // continued below with the same span is one rectangle.
                const bool sameRows = out[i].top == out[j].top && out[i].bottom == out[j].bottom;
                // Edges are inclusive, so neighbours touch when right + 1 == left, as 0..9 and
                // 10..19 do.
                ASSERT_FALSE(sameRows && out[i].right + 1 == out[j].left) << "round " << round;
                const bool sameSpan = out[i].left == out[j].left && out[i].right == out[j].right;
                ASSERT_FALSE(sameSpan && out[i].bottom + 1 == out[j].top) << "round " << round;
            }
            // Ordered by band, then by left.
            if (i > 0) {
                ASSERT_LE(out[i - 1].top, out[i].top);
                if (out[i - 1].top == out[i].top) {
                    ASSERT_LT(out[i - 1].left, out[i].left);
                }
            }
        }
    }
}

TEST(RectListTest, NormaliseJoinsTouchingRectanglesAndSkipsEmptyOnes) {
    // The first two share their rows and join to {0, 0, 19, 9}; the third continues that span
    // below, which leaves one rectangle. The last has right < left and counts as empty.
    const TRect in[] = {{0, 0, 9, 9}, {10, 0, 19, 9}, {0, 10, 19, 19}, {5, 5, 4, 4}};
    TRect out[4];
    int count = 0;
    ASSERT_EQ(NormalizeRectList(in, 4, out, 4, &count), nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(IsSameRect(out[0], TRect{0, 0, 19, 19}));
}

TEST(RectListTest, NormaliseRefusesWhenTheOutputDoesNotFit) {
    // A checkerboard of four separate squares needs four rectangles.
    const TRect in[] = {{0, 0, 1, 1}, {4, 0, 5, 1}, {0, 4, 1, 5}, {4, 4, 5, 5}};
    TRect out[3];
    // Not zero, so that the reset to 0 on refusal can be seen.
    int count = 7;
    EXPECT_EQ(NormalizeRectList(in, 4, out, 3, &count), ERR_BUFFERTOOSMALL);
    EXPECT_EQ(count, 0);
    TRect enough[4];
    EXPECT_EQ(NormalizeRectList(in, 4, enough, 4, &count), nullptr);
    EXPECT_EQ(count, 4);
}

TEST(RectListTest, SubtractAndAddMatchAPixelMaskOnRandomLists) {
    std::mt19937 rng(77);
    for (int round = 0; round < 150; ++round) {
        TRect list[RECT_LIST_CAPACITY];
        int count = 0;
        TMask expected;
        for (int step = 0; step < 12; ++step) {
            const TRect r = RandomRect(rng);
            // About one step in three cuts and the others add. The mask follows only when the call
            // reports success.
            if (rng() % 3 == 0) {
                if (SubtractRectList(list, &count, RECT_LIST_CAPACITY, &r, 1) == nullptr)
                    expected.Cut(r);
            } else if (AddRectList(list, &count, RECT_LIST_CAPACITY, &r, 1) == nullptr) {
                expected.Add(r);
            }
            // Adding over covered pixels raises their cells to 2, while the list stays disjoint
            // and holds them once.
            expected = expected.Covered();
            ASSERT_EQ(MaskOf(list, count).cells, expected.cells) << "round " << round << " step " << step;
            ASSERT_TRUE(Disjoint(list, count));
        }
    }
}

TEST(RectListTest, SubtractThatDoesNotFitLeavesTheListAsItWas) {
    TRect list[3] = {{0, 0, 9, 9}, {20, 0, 29, 9}};
    int count = 2;
    const TRect hole = {4, 4, 5, 5}; // cuts the first entry into four pieces
    // Four pieces and the untouched second entry make five, more than the capacity of three.
    EXPECT_EQ(SubtractRectList(list, &count, 3, &hole, 1), ERR_BUFFERTOOSMALL);
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(IsSameRect(list[0], TRect{0, 0, 9, 9}));
    EXPECT_TRUE(IsSameRect(list[1], TRect{20, 0, 29, 9}));
}

TEST(RectListTest, AddStopsAtTheCapacityAndKeepsWhatFitted) {
    TRect list[2];
    int count = 0;
    const TRect add[] = {{0, 0, 4, 4}, {2, 2, 3, 3}, {10, 10, 12, 12}, {20, 20, 21, 21}};
    EXPECT_EQ(AddRectList(list, &count, 2, add, 4), ERR_BUFFERTOOSMALL);
    EXPECT_EQ(count, 2); // the covered one added nothing, the third filled the list
}

TEST(RectListTest, CutAndClipKeepOnlyTheInsideParts) {
    TRect list[] = {{0, 0, 9, 9}, {20, 20, 29, 29}, {5, 5, 25, 25}};
    const TRect clip = {0, 0, 10, 10};
    TRect out[2];
    // Clipping writes to out and leaves the list alone, so the same list can be cut in place
    // below. The middle entry lies outside and is dropped, which moves the third one up to index
    // 1.
    EXPECT_EQ(ClipRectList(list, 3, clip, out, 0, 2), 2);
    EXPECT_TRUE(IsSameRect(out[1], TRect{5, 5, 10, 10}));
    EXPECT_EQ(CutRectList(list, 3, clip), 2);
    EXPECT_TRUE(IsSameRect(list[0], TRect{0, 0, 9, 9}));
    EXPECT_TRUE(IsSameRect(list[1], TRect{5, 5, 10, 10}));
    EXPECT_EQ(CutRectList(list, -1, clip), 0);
}

TEST(RectListTest, RectangleOperations) {
    TRect r = {0, 0, 9, 19};
    // The size of 10 by 20 is kept: left is 100 + (100 - 10) / 2 = 145 and top is 100 + (100 - 20)
    // / 2 = 140.
    CenterRect(&r, TRect{100, 100, 199, 199});
    EXPECT_TRUE(IsSameRect(r, TRect{145, 140, 154, 159}));

    TPoint p = {5, 50};
    // The result is 0 when the point had to be moved and 1 when it was inside already; the second
    // call sees the corrected point.
    EXPECT_EQ(ClampPointToRect(&p, TRect{0, 0, 10, 10}), 0);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 10);
    EXPECT_EQ(ClampPointToRect(&p, TRect{0, 0, 10, 10}), 1);

    EXPECT_TRUE(RectInRect(TRect{1, 1, 5, 5}, TRect{1, 1, 5, 5}));
    EXPECT_FALSE(RectInRect(TRect{0, 1, 5, 5}, TRect{1, 1, 5, 5}));

    struct {
        TRect rect;
        int moved;
        TRect expected;
    } cases[] = {
        {{10, 10, 19, 19}, 1, {10, 10, 19, 19}},
        {{-5, 10, 4, 19}, 0, {0, 10, 9, 19}},
        {{95, 95, 104, 104}, 0, {90, 90, 99, 99}},
        // Wider than the bounds: the right edge is placed last.
        {{-10, 0, 109, 9}, 0, {-20, 0, 99, 9}},
    };
    for (auto& c : cases) {
        TRect m = c.rect;
        // Returns 1 only for a rectangle that already fits. In the last case left goes from -10 to
        // 0, which puts right at 119, and then 20 too many are taken off again: -20 to 99.
        EXPECT_EQ(MoveRectInside(&m, TRect{0, 0, 99, 99}), c.moved);
        EXPECT_TRUE(IsSameRect(m, c.expected)) << m.left << "," << m.top;
    }
}

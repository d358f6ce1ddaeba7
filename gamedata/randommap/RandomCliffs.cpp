/*
 * Puts cliffs on a tile grid one at a time, until the target is reached or too many attempts at
 * one cliff fail. Each attempt draws a start, a length and a side, and MakePoints turns a run of
 * base heights into a stepped line of points. WalkBlocks turns that line into 2 x 2 blocks, once
 * to test the tiles and, if all fit, once more to write them. Testing first keeps a failed attempt
 * from changing the grid.
 */
#include "gamedata/randommap/RandomCliffs.h"

#include "engine/core/Rnd.h"

namespace {

constexpr int kMaxAttempts = 500;

struct TPoint {
    int x;
    int y;
};

struct TPiece {
    int col;
    int row;
};

// Bends and straights: [code][side flag].
constexpr TPiece kBendPieces[6][2] = {
    {{4, 2}, {0, 2}}, {{2, 0}, {2, 4}}, {{0, 0}, {0, 6}},
    {{0, 4}, {0, 8}}, {{4, 0}, {2, 6}}, {{4, 4}, {2, 8}},
};

// Ends: [direction][side flag][sense].
constexpr TPiece kEndPieces[2][2][2] = {
    {{{4, 6}, {4, 8}}, {{4, 10}, {4, 12}}},
    {{{0, 10}, {2, 10}}, {{0, 12}, {2, 12}}},
};

// State that runs on from the check walk into the drawing walk.
struct TWalkState {
    int side;     // f
    int previous; // q, 255 before the first block
};

struct TBlock {
    int x;
    int y;
    TPiece piece;
};

// Finds the root bit by bit, rounded down. For v = 10, bit 4 leaves v = 6 and r = 4, then bit 1
// makes r = 3.
int IntSqrt(std::uint32_t v) {
    std::uint32_t r = 0;
    for (std::uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return int(r);
}

// The code of the middle point of three: 0 all on one column, 1 all on one
// row, else the bend by the table of the cliff pieces.
int BendCode(const TPoint& a, const TPoint& b, const TPoint& c) {
    if (a.x == b.x && b.x == c.x)
        return 0;
    if (a.y == b.y && b.y == c.y)
        return 1;
    // Going right, (2,0) (3,0) (3,1) turns into a downward step and gives 4, and (3,0) (3,1) (4,1)
    // turns out of it and gives 3. An upward step gives 5, then 2.
    const bool below = a.x < c.x;
    const bool sameX = a.x == b.x;
    const bool upToDown = a.y <= c.y;
    if (below)
        return sameX ? (upToDown ? 3 : 2) : (upToDown ? 4 : 5);
    return sameX ? (upToDown ? 5 : 4) : (upToDown ? 2 : 3);
}

// Tells whether side f flips between the previous code q and the new code c. A downward step in a
// row runs through codes 1, 4, 3, 1 and flips at the 3 and at the last 1, so the row goes on with
// its old side.
bool SideChanges(int q, int f, int c) {
    switch (q) {
    case 0:
        return f == 0 ? (c == 1 || c == 2 || c == 3) : (c == 1 || c == 4 || c == 5);
    case 1:
        return c == 0 || c == 3 || c == 5;
    case 2:
        return c == 0 || c == 5;
    case 3:
        return c == 0 || c == 1 || c == 4;
    case 4:
        return c == 3;
    case 5:
        return c == 1 || c == 2;
    default:
        return false;
    }
}

// Walks the t - 1 blocks of a cliff starting at (x0, y0) and hands each block
// to `visit`, which returns false to stop the walk. Returns false when stopped.
template <typename Visit>
bool WalkBlocks(const std::vector<TPoint>& points, int t, int x0, int y0, TWalkState& state, Visit visit) {
    int x = x0;
    int y = y0;
    int endSense = 0;
    for (int w = 0; w <= t - 2; ++w) {
        const TPoint& p = points[std::size_t(w)];
        const TPoint& p1 = points[std::size_t(w) + 1];
        int code;
        TPiece piece;
        if (w == 0 || w == t - 2) {
            const int m = p.y == p1.y ? 1 : 0;
            int s;
            if (w == 0) {
                s = (m == 1 ? p1.x < p.x : p1.y < p.y) ? 1 : 0;
            } else {
                // The comparison is the reverse of the first block's, so on a line going right the
                // left end has sense 0 and the right end sense 1.
                s = (m == 1 ? p1.x > p.x : p1.y > p.y) ? 1 : 0;
                const int q = state.previous;
                if (q == 3 || (q == 2 && m == 0 && s == 1) || (q == 5 && m == 1 && s == 1))
                    state.side ^= 1;
            }
            piece = kEndPieces[m][state.side][s];
            code = m;
            endSense = s;
        } else {
            const TPoint& p2 = points[std::size_t(w) + 2];
            code = BendCode(p, p1, p2);
            if (SideChanges(state.previous, state.side, code))
                state.side ^= 1;
            piece = kBendPieces[code][state.side];
        }
        if (!visit(TBlock{x, y, piece}))
            return false;
        state.previous = code;
        // The next block: straights go on in the sense of the latest end
        // block; bends move by where the third point lies from the first.
        if (code == 0) {
            y += endSense ? -2 : 2;
        } else if (code == 1) {
            x += endSense ? -2 : 2;
        } else {
            // Point w + 2 exists here: the last block has code 0 or 1 and does not reach this
            // branch.
            const TPoint& p2 = points[std::size_t(w) + 2];
            const bool right = p.x < p2.x;
            if (code == 2 || code == 3)
                x += right ? 2 : 0;
            else
                x -= right ? 0 : 2;
            if (code == 2 && p.y < p2.y)
                y += 2;
            else if (code == 3 && p.y >= p2.y)
                y -= 2;
            else if (code == 4 && p.y < p2.y)
                y += 2;
            else if (code == 5 && p.y >= p2.y)
                y -= 2;
        }
    }
    return true;
}

// The point list of t points: horizontal steps, with a vertical step of one
// wherever the base heights read along a row rise or fall.
std::vector<TPoint> MakePoints(int n, int t, const std::vector<BYTE>& heights, CRnd& rnd) {
    const int c = rnd.Get(0, n - t);
    const int r = rnd.Get(10, n - 10);
    std::vector<TPoint> points;
    points.push_back({0, 0});
    const std::size_t base = std::size_t(r) * std::size_t(n) + std::size_t(c);
    int k = 0;
    for (int turn = 0; int(points.size()) < t; ++turn) {
        const std::size_t i = base + std::size_t(k);
        int e = 0;
        // The first two turns stay level because WalkBlocks leaves the first block along the row
        // without looking for a bend. Heights 5, 5, 5, 7 give (0,0) (1,0) (2,0) (2,1) (3,1).
        if (turn >= 2 && i + 1 < heights.size()) {
            const int first = heights[i];
            const int second = heights[i + 1];
            e = second < first ? -1 : (second > first ? 1 : 0);
        }
        ++k;
        const TPoint last = points.back();
        if (e != 0)
            points.push_back({last.x, last.y + e});
        // A turn with a vertical step adds two points, so the list can end with t + 1; WalkBlocks
        // reads the first t.
        points.push_back({k, points.back().y});
    }
    return points;
}

} // namespace

int CliffTarget(std::uint32_t cornersOfKindB) {
    return IntSqrt(cornersOfKindB) / 16;
}

int MakeRandomCliffs(int n, std::vector<WORD>& tiles, const std::vector<BYTE>& heights, CRnd& rnd, int target,
                     int waterCount, const std::vector<TShapeBox>& boxes) {
    if (n < 64 || tiles.size() < std::size_t(n) * std::size_t(n))
        return 0;
    // The length range grows with the map: 5 to 6 points for n = 64, 13 to 21 for n = 512.
    const int lo = 13 - (5120 - 10 * n) / 512;
    const int hi = 21 - (9216 - 18 * n) / 512;
    int made = 0;
    int attempts = 0;
    for (;;) {
        ++attempts;
        // Even starts and moves of 2 keep all blocks on one 2 x 2 grid, so cliffs cannot meet by
        // half a block.
        const int x0 = rnd.Get(24, n - 35) & ~1;
        const int y0 = rnd.Get(24, n - 35) & ~1;
        const int t = rnd.Get(lo, hi);
        const std::vector<TPoint> points = MakePoints(n, t, heights, rnd);
        TWalkState state{rnd.Get(0, 1), 255};

        auto tileFits = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= n || y >= n)
                return false;
            for (const TShapeBox& b : boxes) {
                if (x >= b.x && x <= b.x + b.width && y >= b.y && y <= b.y + b.height)
                    return false;
            }
            const WORD code = tiles[std::size_t(y) * n + x];
            const int a = (code >> 7) & 7;
            const int kb = (code >> 4) & 7;
            return a == kb && a >= waterCount && !(code & kCliffTileBit);
        };
        const bool fits = WalkBlocks(points, t, x0, y0, state, [&](const TBlock& block) {
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    if (!tileFits(block.x + j, block.y + i))
                        return false;
                }
            }
            return true;
        });
        if (!fits) {
            if (attempts <= kMaxAttempts)
                continue;
            return made;
        }
        // The side carries over from the check, so the pieces may differ from that walk's, but
        // positions follow from the points and the start alone: the tiles written are the ones
        // tested.
        WalkBlocks(points, t, x0, y0, state, [&](const TBlock& block) {
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    WORD& code = tiles[std::size_t(block.y + i) * n + block.x + j];
                    const int a = (code >> 7) & 7;
                    // Only the kind is kept from the old code. Kind 3 with the piece at column 2,
                    // row 8 gives 0x5B9 for the lower right tile.
                    code = WORD(a << 7 | kCliffTileBit | (block.piece.col + j) << 4 | (block.piece.row + i));
                }
            }
            return true;
        });
        ++made;
        // Failures are counted per cliff. The target is compared only after a success, so a target
        // of 0 still tries for one cliff.
        attempts = 0;
        if (made >= target)
            return made;
    }
}

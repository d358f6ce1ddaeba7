#include "gamedata/randommap/FractalHeights.h"

#include "engine/core/Rnd.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace {

constexpr WORD kSetBit = 0x8000;

// Draws through the generator's own Get.
struct TAnyDraw {
    CRnd& rnd;
    LONG Get(LONG lo, LONG hi) { return rnd.Get(lo, hi); }
};

// CParityRnd::Get without the call: the same number from the same state.
// The remainder by the span is taken through a multiplication by the span's
// 64-bit reciprocal (exact for every 32-bit value and span), kept per span,
// since a height map draws hundreds of thousands of times over a few spans.
class CParityDraw {
public:
    CParityDraw(CParityRnd& rnd, std::uint32_t spanLimit) : m_rnd(rnd), m_reciprocals(spanLimit + 1, 0) {}

    LONG Get(LONG lo, LONG hi) {
        if (lo >= hi)
            return lo;
        const DWORD span = static_cast<DWORD>(hi) - static_cast<DWORD>(lo) + 1;
        const DWORD r = m_rnd.Random();
        DWORD offset = r;
        if (span < m_reciprocals.size()) {
            std::uint64_t& reciprocal = m_reciprocals[span];
            if (reciprocal == 0)
                reciprocal = ~std::uint64_t{0} / span + 1; // span >= 2 here: never 0
            const std::uint64_t fraction = reciprocal * r;
            offset = static_cast<DWORD>((static_cast<unsigned __int128>(fraction) * span) >> 64);
        } else if (span != 0) {
            offset = r % span;
        }
        return static_cast<LONG>(static_cast<DWORD>(lo) + offset);
    }

private:
    CParityRnd& m_rnd;
    std::vector<std::uint64_t> m_reciprocals;
};

template <class TDraw> class CFractal {
public:
    CFractal(int n, TDraw draw, int r, int d, int minimum, int maximum)
        : m_n(n), m_rnd(draw), m_r(r), m_d(d), m_min(minimum), m_max(maximum),
          m_cells(std::size_t(n) * std::size_t(n), 0) {}

    void Run() {
        Set(0, 0, WORD(m_rnd.Get(m_min, m_max)));
        Set(m_n - 1, 0, WORD(m_rnd.Get(m_min, m_max)));
        Set(m_n - 1, m_n - 1, WORD(m_rnd.Get(m_min, m_max)));
        Set(0, m_n - 1, WORD(m_rnd.Get(m_min, m_max)));
        Subdivide(0, 0, m_n - 1, m_n - 1);
    }

    void CopyTo(BYTE* out) const {
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            out[i] = BYTE(m_cells[i] & 0xFF);
    }

private:
    int Value(int x, int y) const { return m_cells[std::size_t(y) * m_n + x] & ~kSetBit; }

    void Set(int x, int y, WORD value) {
        WORD& cell = m_cells[std::size_t(y) * m_n + x];
        if (!(cell & kSetBit))
            cell = WORD(value | kSetBit);
    }

    // The mean plus a displacement of amplitude a, taken as 16 bits and clamped
    // (a negative sum wraps to a large value and so gives the maximum).
    WORD Displace(int mean, int a) {
        const std::int32_t offset = m_rnd.Get(0, 2 * a) - a;
        const WORD sum = WORD(std::uint32_t(mean + offset) & 0xFFFF);
        if (int(sum) <= m_min)
            return WORD(m_min);
        if (int(sum) > m_max)
            return WORD(m_max);
        return sum;
    }

    void Subdivide(int x0, int y0, int x1, int y1) {
        const int w = x1 - x0;
        const int h = y1 - y0;
        if (w == 1 && h == 1)
            return;
        // A span without width has nothing to divide (the square never makes
        // one, but it would divide itself without end).
        if (w <= 0)
            return;
        if (w == 1) {
            // Both draws are made; a span of height 0 has no row below its
            // top, so nothing is written outside it.
            const int a = 2 * m_r / m_d;
            const WORD left = Displace((Value(x0, y0) + Value(x0, y1)) / 2, a);
            const WORD right = Displace((Value(x1, y0) + Value(x1, y1)) / 2, a);
            if (y0 + 1 <= y1) {
                Set(x0, y0 + 1, left);
                Set(x1, y0 + 1, right);
            }
            return;
        }
        const int xm = x0 + w / 2;
        const int ym = y0 + h / 2;
        const int av = m_r * h / m_d;
        const int ah = m_r * w / m_d;
        Set(x1, ym, Displace((Value(x1, y0) + Value(x1, y1)) / 2, av));
        Set(x0, ym, Displace((Value(x0, y0) + Value(x0, y1)) / 2, av));
        Set(xm, y0, Displace((Value(x0, y0) + Value(x1, y0)) / 2, ah));
        Set(xm, y1, Displace((Value(x0, y1) + Value(x1, y1)) / 2, ah));
        Set(xm, ym, Displace((Value(x0, y0) + Value(x1, y0) + Value(x1, y1) + Value(x0, y1)) / 4, ah));
        Divide(x0, y0, xm, ym);
        Divide(xm, y0, x1, ym);
        Divide(xm, ym, x1, y1);
        Divide(x0, ym, xm, y1);
    }

    // Subdivide, without the call for the squares of one cell that most of
    // the smallest spans are.
    void Divide(int x0, int y0, int x1, int y1) {
        if (x1 - x0 == 1 && y1 - y0 == 1)
            return;
        Subdivide(x0, y0, x1, y1);
    }

    int m_n;
    TDraw m_rnd;
    int m_r;
    int m_d;
    int m_min;
    int m_max;
    std::vector<WORD> m_cells;
};

} // namespace

void GenerateFractalHeightMap(int n, BYTE* out, CRnd& rnd, int roughnessNum, int roughnessDen, int minimum,
                              int maximum) {
    if (n < 1 || !out || roughnessDen == 0)
        return;
    // The parity generator, the game's, is drawn from in line; any other
    // through its Get. Spans up to the largest displacement of the map get a
    // reciprocal (displacements grow with the span of cells: r x (n - 1) / d).
    if (typeid(rnd) == typeid(CParityRnd)) {
        const std::int64_t largest =
            std::int64_t(roughnessNum) * std::int64_t(n > 2 ? n - 1 : 2) / roughnessDen;
        const std::int64_t spans = 2 * (largest < 0 ? -largest : largest) + 2;
        const std::uint32_t spanLimit = spans > 65536 ? 0 : static_cast<std::uint32_t>(spans);
        CFractal<CParityDraw> fractal(n, CParityDraw(static_cast<CParityRnd&>(rnd), spanLimit), roughnessNum,
                                      roughnessDen, minimum, maximum);
        fractal.Run();
        fractal.CopyTo(out);
        return;
    }
    CFractal<TAnyDraw> fractal(n, TAnyDraw{rnd}, roughnessNum, roughnessDen, minimum, maximum);
    fractal.Run();
    fractal.CopyTo(out);
}

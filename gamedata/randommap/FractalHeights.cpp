#include "gamedata/randommap/FractalHeights.h"

#include "engine/core/Rnd.h"

#include <cstdint>
#include <vector>

namespace {

constexpr WORD kSetBit = 0x8000;

class CFractal {
public:
    CFractal(int n, CRnd& rnd, int r, int d, int minimum, int maximum)
        : m_n(n), m_rnd(rnd), m_r(r), m_d(d), m_min(minimum), m_max(maximum),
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
        Subdivide(x0, y0, xm, ym);
        Subdivide(xm, y0, x1, ym);
        Subdivide(xm, ym, x1, y1);
        Subdivide(x0, ym, xm, y1);
    }

    int m_n;
    CRnd& m_rnd;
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
    CFractal fractal(n, rnd, roughnessNum, roughnessDen, minimum, maximum);
    fractal.Run();
    fractal.CopyTo(out);
}

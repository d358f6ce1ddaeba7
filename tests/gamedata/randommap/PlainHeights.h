// The height map as the generator is described, written plainly and apart
// from the library, for tests to compare the library's maps with cell by cell.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>
#include <vector>

// The parity register stepped bit by bit, the corners, and
// Subdivide with every draw it makes. Cells outside the span (the row below a
// span of height 0) are not written.
class CPlainHeights {
public:
    CPlainHeights(int n, DWORD seed, int r, int d, int lo, int hi)
        : m_n(n), m_seed(seed), m_r(r), m_d(d), m_lo(lo), m_hi(hi), m_value(std::size_t(n) * n, 0),
          m_set(std::size_t(n) * n, false) {
        Set(0, 0, Get(lo, hi));
        Set(n - 1, 0, Get(lo, hi));
        Set(n - 1, n - 1, Get(lo, hi));
        Set(0, n - 1, Get(lo, hi));
        Subdivide(0, 0, n - 1, n - 1);
    }
    int At(int x, int y) const { return m_value[std::size_t(y) * m_n + x] & 0xFF; }
    // The register after every draw: where the next user of the generator
    // goes on from.
    DWORD Seed() const { return m_seed; }

private:
    DWORD Random() {
        DWORD x = m_seed + 1;
        for (int i = 0; i < 32; ++i) {
            x <<= 1;
            x |= ((x >> 31) ^ (x >> 30)) & 1;
        }
        m_seed = x;
        return x;
    }
    int Get(int lo, int hi) { return lo < hi ? lo + int(Random() % DWORD(hi - lo + 1)) : lo; }
    int V(int x, int y) const { return m_value[std::size_t(y) * m_n + x]; }
    void Set(int x, int y, int v) {
        if (x < 0 || y < 0 || x >= m_n || y >= m_n || m_set[std::size_t(y) * m_n + x])
            return;
        m_set[std::size_t(y) * m_n + x] = true;
        m_value[std::size_t(y) * m_n + x] = v;
    }
    int Displaced(int mean, int a) {
        const int sum = (mean + Get(0, 2 * a) - a) & 0xFFFF;
        return sum <= m_lo ? m_lo : (sum > m_hi ? m_hi : sum);
    }
    void Subdivide(int x0, int y0, int x1, int y1) {
        const int w = x1 - x0;
        const int h = y1 - y0;
        if ((w == 1 && h == 1) || w == 0)
            return;
        if (w == 1) {
            const int a = 2 * m_r / m_d;
            const int left = Displaced((V(x0, y0) + V(x0, y1)) / 2, a);
            const int right = Displaced((V(x1, y0) + V(x1, y1)) / 2, a);
            if (h > 0) {
                Set(x0, y0 + 1, left);
                Set(x1, y0 + 1, right);
            }
            return;
        }
        const int xm = x0 + w / 2;
        const int ym = y0 + h / 2;
        const int av = m_r * h / m_d;
        const int ah = m_r * w / m_d;
        Set(x1, ym, Displaced((V(x1, y0) + V(x1, y1)) / 2, av));
        Set(x0, ym, Displaced((V(x0, y0) + V(x0, y1)) / 2, av));
        Set(xm, y0, Displaced((V(x0, y0) + V(x1, y0)) / 2, ah));
        Set(xm, y1, Displaced((V(x0, y1) + V(x1, y1)) / 2, ah));
        Set(xm, ym, Displaced((V(x0, y0) + V(x1, y0) + V(x1, y1) + V(x0, y1)) / 4, ah));
        Subdivide(x0, y0, xm, ym);
        Subdivide(xm, y0, x1, ym);
        Subdivide(xm, ym, x1, y1);
        Subdivide(x0, ym, xm, y1);
    }

    int m_n;
    DWORD m_seed;
    int m_r, m_d, m_lo, m_hi;
    std::vector<int> m_value;
    std::vector<bool> m_set;
};

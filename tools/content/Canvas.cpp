/*
 * Draws simple shapes into a grid of palette indices where -1 means transparent. The shapes write
 * their pixels through Set, which ignores positions off the canvas, so they may overhang any edge
 * without clipping of their own. Outline instead builds a changed copy of the whole grid and swaps
 * it in.
 */
#include "tools/content/Canvas.h"

#include <algorithm>
#include <cstdlib>

int Shade(int ramp, int shade) {
    // The clamp keeps a shade from spilling into the next ramp: ramp 4 with shade 17 gives 79, not
    // 81.
    return ramp * 16 + std::clamp(shade, 0, 15);
}

CCanvas::CCanvas(int width, int height)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)),
      m_pixels(std::size_t(m_width) * std::size_t(m_height), -1) {}

std::int32_t CCanvas::At(int x, int y) const {
    // Reading off the canvas counts as transparent, which lets Outline look at neighbours past the
    // edge.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return -1;
    return m_pixels[std::size_t(y) * m_width + x];
}

void CCanvas::Set(int x, int y, int color) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[std::size_t(y) * m_width + x] = color;
}

void CCanvas::FillRect(int x0, int y0, int x1, int y1, int color) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            Set(x, y, color);
}

void CCanvas::ShadedRect(int x0, int y0, int x1, int y1, int ramp, int shade) {
    const int w = std::max(std::abs(x1 - x0), 1);
    const int h = std::max(std::abs(y1 - y0), 1);
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
            const int fx = (x - std::min(x0, x1)) * 4 / w;
            const int fy = (y - std::min(y0, y1)) * 4 / h;
            // fx and fy each run from 0 to 4, so the shade goes from +2 at the top left to -2 at
            // the bottom right.
            Set(x, y, Shade(ramp, shade + 2 - (fx + fy) / 2));
        }
    }
}

void CCanvas::ShadedEllipse(int cx, int cy, int rx, int ry, int ramp, int shade) {
    rx = std::max(rx, 1);
    ry = std::max(ry, 1);
    for (int y = -ry; y <= ry; ++y) {
        for (int x = -rx; x <= rx; ++x) {
            const long d = long(x) * x * ry * ry + long(y) * y * rx * rx;
            if (d > long(rx) * rx * ry * ry)
                continue;
            // Lit from the upper left: brighter towards (-rx/2, -ry/2).
            const int lx = (x + rx / 2) * 4 / rx;
            const int ly = (y + ry / 2) * 4 / ry;
            Set(cx + x, cy + y, Shade(ramp, shade + 2 - (std::abs(lx) + std::abs(ly)) / 2));
        }
    }
}

void CCanvas::FillEllipse(int cx, int cy, int rx, int ry, int color) {
    rx = std::max(rx, 1);
    ry = std::max(ry, 1);
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x)
            if (long(x) * x * ry * ry + long(y) * y * rx * rx <= long(rx) * rx * ry * ry)
                Set(cx + x, cy + y, color);
}

void CCanvas::FillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, int color) {
    const int minX = std::min({x0, x1, x2}), maxX = std::max({x0, x1, x2});
    const int minY = std::min({y0, y1, y2}), maxY = std::max({y0, y1, y2});
    auto edge = [](int ax, int ay, int bx, int by, int px, int py) {
        return long(bx - ax) * (py - ay) - long(by - ay) * (px - ax);
    };
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            // Each value tells on which side of one edge the pixel lies. Accepting all
            // non-negative or all non-positive values allows corners in either turning order, and
            // zero includes the edges.
            const long a = edge(x0, y0, x1, y1, x, y);
            const long b = edge(x1, y1, x2, y2, x, y);
            const long c = edge(x2, y2, x0, y0, x, y);
            if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0))
                Set(x, y, color);
        }
    }
}

void CCanvas::Line(int x0, int y0, int x1, int y1, int color, int thickness) {
    // One step per pixel of the longer axis leaves no gaps; the minimum of 1 avoids dividing by
    // zero when both ends coincide.
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    // Thickness 3 covers x - 1 to x + 1, while 2 covers x and x + 1, so even widths lean right and
    // down.
    const int r = (thickness - 1) / 2;
    for (int i = 0; i <= steps; ++i) {
        const int x = x0 + (x1 - x0) * i / steps;
        const int y = y0 + (y1 - y0) * i / steps;
        FillRect(x - r, y - r, x - r + thickness - 1, y - r + thickness - 1, color);
    }
}

void CCanvas::Outline(int color) {
    // Neighbours are read from the unchanged pixels and results go to the copy; otherwise new
    // outline pixels would count as opaque and spread.
    std::vector<std::int32_t> result = m_pixels;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (At(x, y) >= 0)
                continue;
            if (At(x - 1, y) >= 0 || At(x + 1, y) >= 0 || At(x, y - 1) >= 0 || At(x, y + 1) >= 0)
                result[std::size_t(y) * m_width + x] = color;
        }
    }
    m_pixels.swap(result);
}

void CCanvas::Blit(const CCanvas& from, int x, int y) {
    for (int sy = 0; sy < from.Height(); ++sy)
        for (int sx = 0; sx < from.Width(); ++sx)
            if (from.At(sx, sy) >= 0)
                Set(x + sx, y + sy, from.At(sx, sy));
}

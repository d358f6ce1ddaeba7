// An 8-bit picture being drawn: palette indices, -1 for transparent, with the
// few shapes the content painters use. Shading works on the palette's colour
// ramps: a ramp is 16 shades of one colour from dark to light.
#pragma once

#include <cstdint>
#include <vector>

// Colour ramps of the master palette (indices ramp x 16 + shade).
enum EContentRamp {
    RAMP_GREY = 0,
    RAMP_BROWN = 1,
    RAMP_GREEN = 2,
    RAMP_BLUE = 3,
    RAMP_SAND = 4,
    RAMP_RED = 5,
    RAMP_SKIN = 6,
    RAMP_PLAYER = 15, // indices 240-255: pixels drawn in the owner's colour
};

// The palette index of a shade (clamped to 0-15) of a ramp.
int Shade(int ramp, int shade);

class CCanvas {
public:
    CCanvas(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::int32_t At(int x, int y) const;
    void Set(int x, int y, int color);
    const std::vector<std::int32_t>& Pixels() const { return m_pixels; }

    void FillRect(int x0, int y0, int x1, int y1, int color);
    // A rectangle shaded from light at the top-left to dark at the bottom-right.
    void ShadedRect(int x0, int y0, int x1, int y1, int ramp, int shade);
    // An ellipse around (cx, cy), shaded as lit from the upper left.
    void ShadedEllipse(int cx, int cy, int rx, int ry, int ramp, int shade);
    void FillEllipse(int cx, int cy, int rx, int ry, int color);
    void FillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, int color);
    void Line(int x0, int y0, int x1, int y1, int color, int thickness = 1);
    // Darkens the transparent pixels next to opaque ones into an outline.
    void Outline(int color);
    // Copies another canvas in at (x, y); transparent pixels are skipped.
    void Blit(const CCanvas& from, int x, int y);

private:
    int m_width;
    int m_height;
    std::vector<std::int32_t> m_pixels;
};

// The small geometric records of the object core: a cell or pixel point and a
// rectangle, both of 16-bit coordinates. A rectangle holds its left, top,
// right and lower edge, the right and lower edges included.
#pragma once

#include <cstdint>

struct TShortPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

struct TShortRect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

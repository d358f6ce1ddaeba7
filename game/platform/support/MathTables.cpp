#include "game/platform/support/MathTables.h"

#include <cmath>

namespace {

// The degrees per radian and radians per degree these tables are built with;
// the second is a little less than pi / 180, and the table values follow it.
constexpr double kDegreesPerRadian = 57.29582790879778;
constexpr double kRadiansPerDegree = 0.01745327777777778;

TMathTables g_tables;

// Adds one half and truncates toward zero: positive values round half up,
// negative ones move toward zero.
int Round(double value) {
    return static_cast<int>(value + 0.5);
}

} // namespace

void InitMathTables() {
    for (int i = 0; i <= 1000; ++i) {
        double x = i * 0.001;
        g_tables.arcSin[i] = static_cast<std::int16_t>(Round(std::asin(x) * kDegreesPerRadian));
        g_tables.arcCos[i] = static_cast<std::int16_t>(Round(std::acos(x) * kDegreesPerRadian));
    }
    for (int d = 0; d <= 360; ++d) {
        double r = d * kRadiansPerDegree;
        std::int16_t s = static_cast<std::int16_t>(Round(std::sin(r) * 1000.0));
        std::int16_t c = static_cast<std::int16_t>(Round(std::cos(r) * 1000.0));
        g_tables.sin[d] = s;
        g_tables.cos[d] = c;
        g_tables.tan[d] = c == 0 ? std::int16_t{0x7FFF} : static_cast<std::int16_t>(s / c);
    }
    for (int n = 0; n <= 65535; ++n) {
        int root = Round(std::sqrt(static_cast<double>(n)));
        g_tables.sqrt[n] = static_cast<std::uint8_t>(root > 255 ? 255 : root);
    }
}

const TMathTables& GetMathTables() {
    return g_tables;
}

// Whole-number angle and square-root tables, filled once when the in-game
// modules start and never changed afterwards. Angles are whole degrees;
// trigonometric values are scaled by 1000.
#pragma once

#include <cstdint>

struct TMathTables {
    std::int16_t arcSin[1001]; // index i stands for the sine i / 1000; degrees
    std::int16_t arcCos[1001]; // index i stands for the cosine i / 1000; degrees
    std::int16_t sin[361];     // index = degrees; sine * 1000
    std::int16_t cos[361];     // index = degrees; cosine * 1000
    std::int16_t tan[361];     // sine entry / cosine entry, 32767 where the cosine entry is 0
    std::uint8_t sqrt[65536];  // rounded square root, never above 255
};

// Fills the tables. Every machine computes the same values.
void InitMathTables();

const TMathTables& GetMathTables();

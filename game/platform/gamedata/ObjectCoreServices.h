// What the game-data additions of the platform layer use of the object core:
// the side of the game map. The object core defines it; tests link a fake.
#pragma once

#include <cstdint>

// The side length in cells of the current game map (it is square); 0 while no
// map is loaded.
std::int16_t GetMapSize();

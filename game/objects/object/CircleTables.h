// The circle offset tables: for every radius 0 to 31 the cell offsets that
// lie inside a circle of that radius around the corner shared by four cells.
// A table is a u16 count followed by that many pairs of i16 (outer offset,
// inner offset), built once when the in-game interface starts. The fog of
// war's sight and reveal operations walk them (dx the outer offset, dy the
// inner one).
#pragma once

#include <cstdint>

constexpr int kCircleTableCount = 32;

// Builds the table of radius r (0-31) in a block of exactly count x 4 + 2
// bytes; null when memory is short or r is outside 0-31. The caller frees it
// with delete[].
std::uint8_t* BuildCircleTable(int radius);
// Builds radius 0 to 31 in order, replacing tables that exist.
void BuildCircleTables();
// Frees every table that exists.
void FreeCircleTables();
// The table of a radius, null for one outside 0-31 or not built.
const std::uint8_t* GetCircleTable(int radius);
// The number of pairs of a table, and pair i of it (no check of i).
std::uint16_t CircleTableCount(const std::uint8_t* table);
void CircleTablePair(const std::uint8_t* table, int i, std::int16_t& outer, std::int16_t& inner);

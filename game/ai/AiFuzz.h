// The AI manager's save form run on arbitrary bytes: the entry of the fuzz
// target 'aiareas' and its seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// data[0] picks the map's side (8 to 64 cells); the rest is the manager's
// save form, loaded on an empty map. What loads is walked (the hash, every
// area's label and obsolescence, every block's areas) and the manager is
// destroyed again.
int FuzzAiAreasChunk(const std::uint8_t* data, std::size_t size);

// The seed: a manager of a 16-cell map with two areas, saved, behind its
// side byte.
std::vector<std::uint8_t> MakeAiAreasFuzzSeed();

// data[0] picks the map's side (8 to 64 cells); the rest is a computer
// player's saved form, loaded into a fresh player on an empty map (and its
// first 8 bytes as the module chunk, whose manager id names nothing). What
// loads must save, load again and save to the same bytes.
int FuzzAiPlayerChunk(const std::uint8_t* data, std::size_t size);

// The seed: a computer player of a 16-cell map with a rule set (a compiled
// script container, or none), listed objects, an army and three area
// records, saved, behind its side byte.
std::vector<std::uint8_t> MakeAiPlayerFuzzSeed(const std::uint8_t* script, std::size_t length);

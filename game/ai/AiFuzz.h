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

// The saved state of the path finder's neighbours run on arbitrary bytes: the
// entries of the fuzz target 'land' and its seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// data[0] bit 0 picks the chunk: 0 the land analysis, 1 an area search; data[1]
// picks the map's side (8 to 64 cells). The rest is the chunk's data, loaded
// on an empty map; what loads is walked (regions, links, coasts, queue), and a
// land analysis is saved again and must give back the bytes it read.
int FuzzPathChunk(const std::uint8_t* data, std::size_t size);

// Seeds: the saved chunks of a small map's land analysis and of an area
// search stopped half-way, each with its two leading bytes.
std::vector<std::vector<std::uint8_t>> MakePathFuzzSeeds();

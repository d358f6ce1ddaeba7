// Chunk 'fish' of a saved game read from arbitrary bytes, for fuzzing: a
// libFuzzer target's LLVMFuzzerTestOneInput(data, size) only has to call
// RunFishChunkInput.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the bytes as a saved game laid out as the test registry lays it out
// (directory, then the module chunks and the object chunks) and loads the
// fishing grounds' chunk from it, with the registry, its list and the grounds
// it names, into a small empty world. A refused chunk must leave the registry
// as it was; a taken one must save, load into another empty world and save
// again to the same bytes. Stops the program (trap) when either breaks.
// Leaves nothing behind. Returns 0.
int RunFishChunkInput(const std::uint8_t* data, std::size_t size);
// A saved chunk 'fish' of a registry with two grounds, for seeds.
std::vector<std::uint8_t> MakeFishChunkSeed();

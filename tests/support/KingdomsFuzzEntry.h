// Chunk 'king' of a saved game read from arbitrary bytes, for fuzzing: a
// libFuzzer target's LLVMFuzzerTestOneInput(data, size) only has to call
// RunKingdomsChunkInput.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the bytes as a saved game laid out as the test registry lays it out
// (directory, then the module chunks and the object chunks) and loads the
// kingdoms' chunk from it over a table of two kingdoms. A refused chunk must
// leave the table as it was; a taken one must save, load and save again to
// the same bytes. Stops the program (trap) when either breaks. Leaves no
// kingdom behind. Returns 0.
int RunKingdomsChunkInput(const std::uint8_t* data, std::size_t size);
// A saved game of two kingdoms with their lists and treasuries, for seeds.
std::vector<std::uint8_t> MakeKingdomsChunkSeed();

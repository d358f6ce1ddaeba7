// The object core's part of a saved game read from arbitrary bytes, for
// fuzzing: a libFuzzer target's LLVMFuzzerTestOneInput(data, size) only has
// to call RunWorldSaveInput.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the bytes as a saved game laid out as the test registry lays it out
// (directory, then the module chunks and the object chunks) and loads the
// object core's module chunks from it in their saved-game order (objects,
// kingdoms, position hash, tick sources, clock, scheduler, random sequence)
// into a small empty world, where the objects of unit kinds are made as
// objects of the kingdom-object base. A world taken whole must save, load into another
// empty world and save again to the same bytes. Stops the program (trap) when
// that breaks. Leaves nothing behind. Returns 0.
int RunWorldSaveInput(const std::uint8_t* data, std::size_t size);
// A saved world of a few objects with programs, messages and a holder, for
// seeds.
std::vector<std::uint8_t> MakeWorldSaveSeed();
// A saved world of three units hooked to each other, for seeds.
std::vector<std::uint8_t> MakeHookedUnitsSaveSeed();
// The same with one missile of every kind in flight.
std::vector<std::uint8_t> MakeMissileSaveSeed();

// The object core's chunks of a saved game: the bytes are a save whose module
// chunks are read as the world's objects, kingdoms, position hash, tick
// sources, clock, scheduler and random sequence, with the object chunks they
// name.
#include "fuzz/FuzzSupport.h"
#include "tests/support/WorldSaveFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return RunWorldSaveInput(data, size);
}

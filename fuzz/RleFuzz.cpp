// Run-length images (.rle): read as a picture of the game (through the image
// cache), drawn in every mode into bitmaps of every kind, frame by frame.
#include "fuzz/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzimage::LoadAndDraw("IMAGES\\fuzz.rle", data, size);
    return 0;
}

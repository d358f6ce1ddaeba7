// Fonts: the bytes loaded as a plain and as an anti-aliased font and, when they
// load, measured and drawn into small surfaces of every pixel kind.
#include "fuzz/FuzzSupport.h"
#include "tests/support/FontFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return RunFontReaderInput(data, size);
}

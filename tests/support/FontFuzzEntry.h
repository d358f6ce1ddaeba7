// The font reader run on arbitrary bytes, for fuzzing: a libFuzzer target's
// LLVMFuzzerTestOneInput(data, size) only has to call RunFontReaderInput.
#pragma once

#include <cstddef>
#include <cstdint>

// Loads the bytes as a plain and as an anti-aliased font and, when they load,
// measures and draws a text with every character code into small surfaces of
// each pixel kind. Creates the render cache when there is none and leaves it
// (DestroyRenderCache ends it). Returns 0.
int RunFontReaderInput(const std::uint8_t* data, std::size_t size);

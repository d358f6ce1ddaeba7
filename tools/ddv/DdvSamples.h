// Generated pictures and sounds for movies: what the tests, the benchmark and
// DdvMake encode.
#pragma once

#include "tools/ddv/DdvEncoder.h"

#include <cstdint>
#include <vector>

// A smooth colour gradient with a bright disc that moves with `frame`.
DdvPicture MakeDdvTestPicture(int width, int height, int frame);

// `frames` sample frames of a sine tone with a slow sweep, interleaved for
// `channels` channels (the second a fifth above the first). 16-bit sound
// spans most of the range; 8-bit sound holds the values 0 to 255.
std::vector<std::int16_t> MakeDdvTestSound(DWORD rate, int channels, int bits, std::size_t frames);

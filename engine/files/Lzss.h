// The block coder of the "LZSS" compressed stream: a bit-packed LZSS code with
// 9-bit literals and (1 + W + L)-bit matches, written from the most significant
// bit of each byte down.
//
// Code type: the high nibble is W, the number of offset bits (10, 11 or 12:
// windows of 1024, 2048 or 4096 bytes); the low nibble is L, the number of
// length bits (1 to 5: matches of 2 to 2^L + 1 bytes). The 15 types 0xA1-0xA5,
// 0xB1-0xB5 and 0xC1-0xC5 are valid.
#pragma once

#include <cstdint>

#include "engine/core/Errors.h"

// Compresses `length` bytes of `source` into `destination`. `size` holds the
// destination's size on entry and the compressed length on success. The output
// is fully determined by the input and the code type (binary search tree over
// the last 2^W - 1 positions, ties to the lower neighbour, no lazy matching).
// BUFFERTOOSMALL when the tokens do not fit, NOSUCHBITLENGTHS for an invalid
// code type. One compression at a time: the search state is shared.
TError LzssCompress(const void* source, std::uint32_t length, void* destination, std::uint32_t* size,
                    std::uint16_t codeType);

// Decodes `length` bytes of `source` into `destination`. `size` holds the
// destination's capacity on entry and the number of output positions passed on
// success. An empty input gives 0 and null before the code type is looked at.
// NOSUCHBITLENGTHS for an invalid code type; INVALIDFORMAT for a damaged stream:
// tokens that run past the input, a match reaching before the start of the
// output, or output beyond the capacity.
TError LzssDecompress(const void* source, std::uint32_t length, void* destination, std::uint32_t* size,
                      std::uint16_t codeType);

// True for the 15 code types the coder knows.
bool LzssIsValidCodeType(std::uint16_t codeType);

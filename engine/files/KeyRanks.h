// Ranks of the fixed-length keys of a block of bytes: every position whose key
// (the keyLength bytes from it) lies wholly inside the block gets the number of
// distinct keys that sort below its own, comparing bytes as unsigned values.
#pragma once

#include <cstdint>

// Writes the rank of every position 0 .. length - keyLength into rankOf and
// returns the number of distinct keys: equal keys share a rank, and ranks
// follow the keys' order. keyLength is at least 2; a block shorter than one key
// has none (0). -1 when workspace cannot be had. The time grows with the
// length; runs and ramps are no slower than other data.
std::int64_t RankKeys(const std::uint8_t* data, std::uint32_t length, std::uint32_t keyLength,
                      std::uint32_t* rankOf);

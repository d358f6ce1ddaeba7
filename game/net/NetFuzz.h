// Entry points for the fuzz targets of the network layer's parsers of
// untrusted input. Each takes any bytes, must never crash or read out of
// bounds, and stops the program (trap) when a property of the parser breaks.
#pragma once

#include <cstddef>
#include <cstdint>

// The dotted-quad parser: any text either fails with 3002 and leaves the
// address alone, or gives an address whose formatted text parses back to it.
int FuzzDottedQuad(const std::uint8_t* data, std::size_t size);
// Addresses built from a received 16-byte socket address: only families 2 and
// 6 give an address, holding exactly the bytes given.
int FuzzNetAddress(const std::uint8_t* data, std::size_t size);

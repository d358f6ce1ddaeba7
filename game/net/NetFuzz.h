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
// The session record reader: a record taken has 1 to 8 slots, no more joined
// players than slots, a terminated name, its own size within the input and
// zeros after its end; a record refused leaves the destination alone. The cut
// reader holds the same for the first 256 bytes.
int FuzzSessionRecord(const std::uint8_t* data, std::size_t size);
// The player record reader (records of 40 to 295 bytes, the size taken from
// the first byte): a record taken has a known address family, a terminated
// name and the input's bytes otherwise; one refused leaves the destination
// alone.
int FuzzPlayerRecord(const std::uint8_t* data, std::size_t size);
// A lobby service's list answer: a u8 count and 260-byte records, each read
// as the link reads it.
int FuzzLobbyList(const std::uint8_t* data, std::size_t size);
// Datagrams received by a lock-step session of three players (local player
// 0): the input is a list of {u16 length, bytes} datagrams, fed in order while
// the session's clock runs so that complete ticks advance. The session never
// counts more present players than slots and its tick never goes back.
int FuzzSessionDatagrams(const std::uint8_t* data, std::size_t size);
// The session's saved-game chunk: a chunk refused leaves the session as it
// was; one taken saves back to the same bytes it was read from.
int FuzzSessionChunk(const std::uint8_t* data, std::size_t size);

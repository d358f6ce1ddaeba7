// Inside the platform layer only: the host's socket calls, each a thin wrapper
// that takes and gives Winsock numbers (families, types, options, 16-byte
// socket addresses and error codes). Socket.cpp builds the Winsock behaviour
// on these; this file's source is the only one that includes the host's
// socket headers, whose macros would clash with the Winsock names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winsock::host {

// Every function returns 0 or a Winsock error code.
int Socket(int family, int type, int protocol, int* fd);
int Close(int fd);
int SetNonBlocking(int fd, bool nonBlocking);
int Bind(int fd, const std::uint8_t* address, int length);
int Listen(int fd, int backlog);
// The accepted socket is blocking. `address` (16 bytes) may be null.
int Accept(int fd, int* accepted, std::uint8_t* address);
// A connect that goes on in the background gives WSAEWOULDBLOCK.
int Connect(int fd, const std::uint8_t* address, int length);
// `to` may be null.
int Send(int fd, const void* data, int length, int flags, const std::uint8_t* to, int toLength, int* sent);
// `from` (16 bytes) may be null. For a datagram socket a datagram longer than
// the buffer gives WSAEMSGSIZE (its start is in the buffer).
int Receive(int fd, void* buffer, int length, int flags, bool datagram, std::uint8_t* from, int* received);
// SO_REUSEADDR, SO_KEEPALIVE or SO_BROADCAST of level SOL_SOCKET (on or off),
// or SO_SNDTIMEO / SO_RCVTIMEO (ms, 0 for no limit).
int SetOption(int fd, int option, int value);
int GetName(int fd, bool peer, std::uint8_t* address);
int BytesWaiting(int fd, std::uint32_t* bytes);
// Reads and clears the socket's pending error (0 for none).
int TakePendingError(int fd);

// Poll bits (the layer's own, mapped onto the host's).
constexpr unsigned kPollIn = 1;
constexpr unsigned kPollOut = 2;
constexpr unsigned kPollPeerClosed = 4;
constexpr unsigned kPollError = 8;
constexpr unsigned kPollHangUp = 16;
constexpr unsigned kPollInvalid = 32;

struct TPollEntry {
    int fd;
    unsigned wanted;
    unsigned happened;
};
// Waits up to timeoutMs (0: just looks) and fills `happened`; returns the
// number of entries with something, or -1 on failure.
int Poll(TPollEntry* entries, std::size_t count, int timeoutMs);

// Blocking lookups with the host's resolver.
int LookupName(const char* name, std::uint32_t* address);
int LookupAddress(std::uint32_t address, char* name, std::uint32_t nameSize);

} // namespace winsock::host

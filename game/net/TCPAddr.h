// CTCPAddr: an IPv4 socket address (family 2, the port in network byte order,
// the address; length 16), and the text forms of IPv4 addresses.
//
// An IPv4 address travels as a u32 whose little-endian bytes are the four
// numbers in their written order: 192.168.0.1 is 0x0100A8C0.
#pragma once

#include "game/net/NetAddr.h"

#include <cstddef>

extern const char* const CLASSID_CTCPAddr;

// Room for "255.255.255.255" and its terminator.
constexpr std::size_t NET_ADDRESS_TEXT_SIZE = 16;

class CTCPAddr : public CNetAddr {
public:
    CTCPAddr();

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    void SetPort(WORD port) override;
    // 255.255.255.255, port 0.
    void SetBroadcast() override;
    void SetHost(DWORD host) override;
    // Dotted decimal text (ParseDottedQuad); the address is left as it was
    // when the text is not one.
    std::int32_t SetHostText(const char* text) override;
    // Address 0, port 0.
    void SetAny() override;

    WORD GetPort() const;
    DWORD GetHost() const;
};

// Exactly four decimal numbers 0..255 separated by single dots and nothing
// else: 0, or 3002 (the address is then not written).
std::int32_t ParseDottedQuad(const char* text, DWORD* address);
// The text as a dotted quad first, then as a host name looked up with a time
// limit: 0, 3004 host not found, 3003 try again (also when the time ran out),
// 3000 any other failure.
std::int32_t ResolveHost(const char* text, DWORD* address);
// Writes "%u.%u.%u.%u" into NET_ADDRESS_TEXT_SIZE bytes.
void FormatAddress(DWORD address, char* text);

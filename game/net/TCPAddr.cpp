/*
 * Keeps an IPv4 socket address as raw bytes and converts between its host number, dotted text and
 * host names. The host number has the first part of the address in its lowest byte, and the
 * parser, formatter and SetHost all rely on that order. ResolveHost tries the text as a dotted
 * address before it asks for a name lookup.
 */
#include "game/net/TCPAddr.h"

#include "compat/Socket.h"
#include "engine/core/ByteOrder.h"
#include "game/net/NetError.h"
#include "game/net/NetService.h"

#include <cstdio>

namespace {
const char kCTCPAddr[] = "CTCPAddr";
} // namespace

const char* const CLASSID_CTCPAddr = kCTCPAddr;

CTCPAddr::CTCPAddr() {
    StoreLE16(m_data, NET_FAMILY_INET);
    // The full IPv4 socket address: family, port and host take 8 bytes, padding the other 8.
    m_wLength = 16;
}

TClassID CTCPAddr::GetClassID() const {
    return CLASSID_CTCPAddr;
}

void* CTCPAddr::IsA(TClassID id) {
    return id == CLASSID_CTCPAddr ? this : CNetAddr::IsA(id);
}

void CTCPAddr::SetPort(WORD port) {
    // Network byte order: the high byte first.
    m_data[2] = static_cast<BYTE>(port >> 8);
    // Port 2300 (0x08FC) is stored as 0x08, 0xFC.
    m_data[3] = static_cast<BYTE>(port);
}

// Clears the port as well, so SetPort has to come after this call; the same holds for SetAny.
void CTCPAddr::SetBroadcast() {
    SetHost(0xFFFFFFFFu);
    SetPort(0);
}

void CTCPAddr::SetHost(DWORD host) {
    StoreLE32(m_data + 4, host);
}

std::int32_t CTCPAddr::SetHostText(const char* text) {
    DWORD host = 0;
    std::int32_t result = ParseDottedQuad(text, &host);
    // Text that does not parse leaves the old host in place; the port is kept either way.
    if (result == 0)
        SetHost(host);
    return result;
}

void CTCPAddr::SetAny() {
    SetHost(0);
    SetPort(0);
}

WORD CTCPAddr::GetPort() const {
    return static_cast<WORD>((m_data[2] << 8) | m_data[3]);
}

DWORD CTCPAddr::GetHost() const {
    return LoadLE32(m_data + 4);
}

std::int32_t ParseDottedQuad(const char* text, DWORD* address) {
    if (!text || !address)
        return NETERR_BADADDRESS;
    DWORD result = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.')
                return NETERR_BADADDRESS;
            ++p;
        }
        if (*p < '0' || *p > '9')
            return NETERR_BADADDRESS;
        DWORD value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<DWORD>(*p - '0');
            // Testing after each digit keeps `value` from overflowing however long the number is.
            if (value > 255)
                return NETERR_BADADDRESS;
            ++p;
        }
        result |= value << (8 * part);
    }
    if (*p != 0)
        return NETERR_BADADDRESS;
    *address = result;
    return 0;
}

std::int32_t ResolveHost(const char* text, DWORD* address) {
    if (!text || !address)
        return NETERR_UNKNOWN;
    if (ParseDottedQuad(text, address) == 0)
        return 0;
    std::uint32_t found = 0;
    switch (winsock::GetHostByName(text, NET_LOOKUP_TIMEOUT, &found)) {
    case 0:
        *address = found;
        return 0;
    case winsock::WSAHOST_NOT_FOUND:
        return NETERR_HOSTNOTFOUND;
    case winsock::WSATRY_AGAIN:
        return NETERR_TRYAGAIN;
    default:
        return NETERR_UNKNOWN;
    }
}

// `text` must have room for NET_ADDRESS_TEXT_SIZE bytes, whatever the address.
void FormatAddress(DWORD address, char* text) {
    if (!text)
        return;
    std::snprintf(text, NET_ADDRESS_TEXT_SIZE, "%u.%u.%u.%u", static_cast<unsigned>(address & 0xFF),
                  static_cast<unsigned>((address >> 8) & 0xFF), static_cast<unsigned>((address >> 16) & 0xFF),
                  static_cast<unsigned>(address >> 24));
}

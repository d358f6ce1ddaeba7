#include "game/net/NetFuzz.h"

#include "game/net/NetAddr.h"
#include "game/net/NetError.h"
#include "game/net/TCPAddr.h"

#include <cstring>
#include <string>

int FuzzDottedQuad(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const DWORD untouched = 0xA5A5A5A5u;
    DWORD address = untouched;
    std::int32_t result = ParseDottedQuad(text.c_str(), &address);
    if (result != 0) {
        if (result != NETERR_BADADDRESS || address != untouched)
            __builtin_trap();
        return 0;
    }
    char formatted[NET_ADDRESS_TEXT_SIZE];
    FormatAddress(address, formatted);
    DWORD again = 0;
    if (ParseDottedQuad(formatted, &again) != 0 || again != address)
        __builtin_trap();
    return 0;
}

int FuzzNetAddress(const std::uint8_t* data, std::size_t size) {
    if (size < NET_ADDRESS_SIZE)
        return 0;
    CNetAddr* address = CreateNetAddr(data);
    WORD family = static_cast<WORD>(data[0] | (data[1] << 8));
    bool known = family == NET_FAMILY_INET || family == NET_FAMILY_IPX;
    if ((address != nullptr) != known)
        __builtin_trap();
    if (address) {
        if (address->GetFamily() != family || std::memcmp(address->GetData(), data, NET_ADDRESS_SIZE) != 0)
            __builtin_trap();
        delete address;
    }
    return 0;
}

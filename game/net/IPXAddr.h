// CIPXAddr: an IPX socket address (family 6, the network number in 4 bytes,
// the node number in 6, the socket number as a u16; length 14). IPX is not
// offered on this platform, but its addresses are plain data and work.
#pragma once

#include "game/net/NetAddr.h"

extern const char* const CLASSID_CIPXAddr;

constexpr std::uint32_t NET_IPX_NODE_SIZE = 6;

class CIPXAddr : public CNetAddr {
public:
    CIPXAddr();

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // The socket number, stored as it is (no byte swap).
    void SetPort(WORD port) override;
    // Network 0, node FF FF FF FF FF FF.
    void SetBroadcast() override;
    // The 4-byte network number.
    void SetHost(DWORD host) override;
    // `text` points at the six bytes of the node number.
    std::int32_t SetHostText(const char* text) override;
    // Network 0, node 0.
    void SetAny() override;

    void SetNode(const BYTE* node);
};

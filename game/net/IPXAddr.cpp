/*
 * Builds an IPX socket address by writing its fields straight into the base class's byte buffer at
 * fixed offsets.
 */
#include "game/net/IPXAddr.h"

#include "engine/core/ByteOrder.h"

#include <cstring>

namespace {
const char kCIPXAddr[] = "CIPXAddr";

// Offsets in the socket address.
constexpr std::size_t kNetworkOffset = 2;
constexpr std::size_t kNodeOffset = 6;
constexpr std::size_t kSocketOffset = 12;
} // namespace

const char* const CLASSID_CIPXAddr = kCIPXAddr;

CIPXAddr::CIPXAddr() {
    StoreLE16(m_data, NET_FAMILY_IPX);
    // 2 bytes of family, 4 of network, 6 of node and 2 of socket number.
    m_wLength = 14;
}

TClassID CIPXAddr::GetClassID() const {
    return CLASSID_CIPXAddr;
}

void* CIPXAddr::IsA(TClassID id) {
    return id == CLASSID_CIPXAddr ? this : CNetAddr::IsA(id);
}

void CIPXAddr::SetPort(WORD port) {
    StoreLE16(m_data + kSocketOffset, port);
}

void CIPXAddr::SetBroadcast() {
    // The socket number is left alone, so SetPort may come before or after.
    SetHost(0);
    std::memset(m_data + kNodeOffset, 0xFF, NET_IPX_NODE_SIZE);
}

void CIPXAddr::SetHost(DWORD host) {
    StoreLE32(m_data + kNetworkOffset, host);
}

std::int32_t CIPXAddr::SetHostText(const char* text) {
    // Exactly six raw bytes are read, with no terminator expected. Null leaves the node as it was,
    // and the answer is still 0.
    SetNode(reinterpret_cast<const BYTE*>(text));
    return 0;
}

void CIPXAddr::SetAny() {
    SetHost(0);
    std::memset(m_data + kNodeOffset, 0, NET_IPX_NODE_SIZE);
}

void CIPXAddr::SetNode(const BYTE* node) {
    if (node)
        std::memcpy(m_data + kNodeOffset, node, NET_IPX_NODE_SIZE);
}

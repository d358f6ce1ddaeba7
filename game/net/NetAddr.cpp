/*
 * Holds a socket address as raw bytes with a length, and builds the matching derived address from
 * such bytes. CreateNetAddr reads the family from the first two bytes, picks the class by it and
 * fills the new object through the virtual SetData. The setters for port, host and broadcast are
 * empty here.
 */
#include "game/net/NetAddr.h"

#include "engine/core/ByteOrder.h"
#include "game/net/IPXAddr.h"
#include "game/net/TCPAddr.h"

#include <cstring>
#include <new>

namespace {
const char kCNetAddr[] = "CNetAddr";
} // namespace

const char* const CLASSID_CNetAddr = kCNetAddr;

CNetAddr::CNetAddr() : m_wLength(NET_ADDRESS_SIZE) {
    std::memset(m_data, 0, sizeof(m_data));
}

CNetAddr::CNetAddr(const CNetAddr& other) : CObject(), m_wLength(other.m_wLength) {
    std::memcpy(m_data, other.m_data, sizeof(m_data));
}

CNetAddr& CNetAddr::operator=(const CNetAddr& other) {
    std::memcpy(m_data, other.m_data, sizeof(m_data));
    m_wLength = other.m_wLength;
    return *this;
}

CNetAddr::~CNetAddr() = default;

TClassID CNetAddr::GetClassID() const {
    return CLASSID_CNetAddr;
}

// The result is a CNetAddr pointer as void*, so cast it back to exactly that type: with CObject as
// a virtual base, the two addresses may differ.
void* CNetAddr::IsA(TClassID id) {
    return id == CLASSID_CNetAddr ? this : CObject::IsA(id);
}

BYTE* CNetAddr::GetData() {
    return m_data;
}

WORD CNetAddr::GetLength() const {
    return m_wLength;
}

void CNetAddr::SetData(const void* data) {
    if (data)
        std::memcpy(m_data, data, sizeof(m_data));
}

const BYTE* CNetAddr::GetSockAddr() const {
    return m_data;
}

void CNetAddr::SetPort(WORD) {}

void CNetAddr::SetBroadcast() {}

void CNetAddr::SetHost(DWORD) {}

std::int32_t CNetAddr::SetHostText(const char*) {
    return 0;
}

void CNetAddr::SetAny() {}

WORD CNetAddr::GetFamily() const {
    return LoadLE16(m_data);
}

CNetAddr* CreateNetAddr(const void* data) {
    if (!data)
        return nullptr;
    CNetAddr* address = nullptr;
    switch (LoadLE16(data)) {
    case NET_FAMILY_INET:
        address = new (std::nothrow) CTCPAddr;
        break;
    case NET_FAMILY_IPX:
        address = new (std::nothrow) CIPXAddr;
        break;
    default:
        return nullptr;
    }
    // The nothrow new gives null when memory is short, which is passed on. Otherwise the caller
    // owns the object.
    if (address)
        address->SetData(data);
    return address;
}

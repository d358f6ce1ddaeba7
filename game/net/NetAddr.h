// CNetAddr: a network address held as the 16-byte socket address of the
// platform layer (a little-endian u16 family first) with its length. The
// transports derive their addresses from it (TCPAddr.h, IPXAddr.h).
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Object.h"

#include <cstdint>

extern const char* const CLASSID_CNetAddr;

constexpr WORD NET_FAMILY_INET = 2;
constexpr WORD NET_FAMILY_IPX = 6;
constexpr std::uint32_t NET_ADDRESS_SIZE = 16;

class CNetAddr : public virtual CObject {
public:
    // Zeroed data, length 16.
    CNetAddr();
    CNetAddr(const CNetAddr& other);
    CNetAddr& operator=(const CNetAddr& other);
    ~CNetAddr() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // The socket address (NET_ADDRESS_SIZE bytes).
    virtual BYTE* GetData();
    virtual WORD GetLength() const;
    // Copies NET_ADDRESS_SIZE bytes in.
    virtual void SetData(const void* data);
    virtual const BYTE* GetSockAddr() const;
    // Slots 5 to 9 do nothing in the base; the transports give them meaning.
    virtual void SetPort(WORD port);
    virtual void SetBroadcast();
    virtual void SetHost(DWORD host);
    // TCP/IP: dotted decimal text; IPX: the six bytes of the node number.
    // 0 or a network error.
    virtual std::int32_t SetHostText(const char* text);
    virtual void SetAny();

    WORD GetFamily() const;

protected:
    BYTE m_data[NET_ADDRESS_SIZE];
    WORD m_wLength;
};

// A new address for a socket address of family 2 (TCP/IP) or 6 (IPX), its
// data copied; null for any other family or a null pointer. `data` must hold
// NET_ADDRESS_SIZE bytes.
CNetAddr* CreateNetAddr(const void* data);

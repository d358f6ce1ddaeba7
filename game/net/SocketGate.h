// CSocketGate: the body that the two transport gates share. It owns one socket
// of the platform layer and implements the gate operations on it; the
// transports (CTCPGate, CIPXGate) choose the socket kind, the options and the
// address class.
//
// The socket is created with the gate; when the platform refuses it, the error
// is recorded (SetNetError) and the gate stays unusable: every operation then
// records 3010 and fails.
//
// With a bind address set (NetSettings.h, BINDADDR) a TCP/IP gate binds to it:
// a bind to "any" takes that address instead, and a gate that listens,
// connects or sends before it is bound is first bound to it with a port the
// system picks. A datagram for the broadcast address then goes to each address
// of the broadcast range instead. Datagrams leave through the test faults
// (NetFaults.h).
#pragma once

#include "compat/Socket.h"
#include "game/net/NetGate.h"

// An accepted stream socket handed to a gate's constructor.
struct TAcceptedSocket {
    winsock::SOCKET socket;
};

class CSocketGate : public CNetGate {
public:
    struct TSocketKind {
        int family;
        int datagramProtocol;
        int streamProtocol;
        bool keepAlive; // the options broadcast and address reuse are always set
    };

    ~CSocketGate() override;

    BOOL IsUsable() const override;
    // Backlog 5.
    TNetError Listen() override;
    TNetError Bind(CNetAddr* address) override;
    // A connect that goes on in the background counts as success; its end
    // arrives as 3004 (or 3099 with the error).
    TNetError Connect(CNetAddr* address) override;
    // The base Open, then the mask's events are asked for on the slot.
    TNetError Open(DWORD mask) override;
    // The base Close, then the events stop and the socket is blocking again.
    TNetError Close() override;
    // A new gate of the same class around the accepted socket; 3007 when no
    // connection waits.
    TNetError Accept(CNetGate** gate) override;
    TNetError Send(const void* data, DWORD length, DWORD* sent, CNetAddr* address) override;
    // A stream that ends gives 3029; an empty datagram is dropped (3007, as
    // if nothing had come). A datagram longer than the buffer gives 3012.
    TNetError Receive(void* buffer, DWORD length, DWORD* received, CNetAddr* address) override;
    TNetError GetLocalAddress(CNetAddr** address) override;
    TNetError GetPeerAddress(CNetAddr** address) override;
    TNetError GetAvailable(DWORD* bytes) override;

    winsock::SOCKET GetSocket() const { return m_socket; }

protected:
    CSocketGate(const TSocketKind& kind, DWORD type, TNetBufferQueue* receiveQueue,
                TNetBufferQueue* sendQueue);
    // Wraps an accepted stream socket.
    explicit CSocketGate(TAcceptedSocket accepted);

    virtual CSocketGate* WrapAccepted(winsock::SOCKET accepted) = 0;
    virtual CNetAddr* CreateAddress() = 0;

    winsock::SOCKET m_socket;

private:
    // Binds to the bind address when one is set and the gate is not bound.
    TNetError BindFirst();
    TNetError Unusable() const;
    TNetError LastError() const;

    int m_family;
    bool m_bBound;
};

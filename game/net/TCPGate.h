// CTCPGate: the TCP/IP gate, over UDP (datagram gates) and TCP (stream gates)
// with the options broadcast, address reuse and keep-alive. Sends carry no
// flags.
#pragma once

#include "game/net/SocketGate.h"

extern const char* const CLASSID_CTCPGate;

class CTCPGate : public CSocketGate {
public:
    explicit CTCPGate(DWORD type, TNetBufferQueue* receiveQueue = nullptr,
                      TNetBufferQueue* sendQueue = nullptr);
    // Wraps an accepted connection (a usable stream gate).
    explicit CTCPGate(TAcceptedSocket accepted);

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;
    // With a bind address set (tagNetSettings::dwBindHost) the any-address
    // stands for it, and a connection goes out from it.
    TNetError Bind(CNetAddr* address) override;
    TNetError Connect(CNetAddr* address) override;
    // A datagram goes out with the faults that the settings ask for
    // (DatagramFaults.h).
    TNetError Send(const void* data, DWORD length, DWORD* sent, CNetAddr* address) override;
    ~CTCPGate() override;

protected:
    CSocketGate* WrapAccepted(winsock::SOCKET accepted) override;
    CNetAddr* CreateAddress() override;
};

// Whether a TCP/IP datagram gate can be made here.
BOOL IsTCPAvailable();
// The TCP/IP port a gate is bound to; 0 when it is not bound or not a TCP/IP
// gate.
WORD GetBoundPort(CNetGate* gate);

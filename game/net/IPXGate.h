// CIPXGate: the IPX gate, over IPX (datagram gates) and SPX II (stream gates)
// with the options broadcast and address reuse. This platform has no IPX
// protocol: the socket is refused, the gate stays unusable and every
// operation gives 3010, so the game offers TCP/IP only.
#pragma once

#include "game/net/SocketGate.h"

extern const char* const CLASSID_CIPXGate;

class CIPXGate : public CSocketGate {
public:
    explicit CIPXGate(DWORD type, TNetBufferQueue* receiveQueue = nullptr,
                      TNetBufferQueue* sendQueue = nullptr);
    explicit CIPXGate(TAcceptedSocket accepted);

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

protected:
    CSocketGate* WrapAccepted(winsock::SOCKET accepted) override;
    CNetAddr* CreateAddress() override;
};

// Whether an IPX datagram gate can be made here (never, on this platform).
BOOL IsIPXAvailable();

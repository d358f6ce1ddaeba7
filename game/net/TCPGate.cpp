#include "game/net/TCPGate.h"

#include "game/net/TCPAddr.h"

#include <new>

namespace {
const char kCTCPGate[] = "CTCPGate";

constexpr CSocketGate::TSocketKind kTcpKind = {winsock::AF_INET, winsock::IPPROTO_UDP, winsock::IPPROTO_TCP,
                                               true};
} // namespace

const char* const CLASSID_CTCPGate = kCTCPGate;

CTCPGate::CTCPGate(DWORD type, TNetBufferQueue* receiveQueue, TNetBufferQueue* sendQueue)
    : CSocketGate(kTcpKind, type, receiveQueue, sendQueue) {}

CTCPGate::CTCPGate(TAcceptedSocket accepted) : CSocketGate(accepted) {}

TClassID CTCPGate::GetClassID() const {
    return CLASSID_CTCPGate;
}

void* CTCPGate::IsA(TClassID id) {
    return id == CLASSID_CTCPGate ? this : CNetGate::IsA(id);
}

CSocketGate* CTCPGate::WrapAccepted(winsock::SOCKET accepted) {
    return new (std::nothrow) CTCPGate(TAcceptedSocket{accepted});
}

CNetAddr* CTCPGate::CreateAddress() {
    return new (std::nothrow) CTCPAddr;
}

BOOL IsTCPAvailable() {
    CTCPGate gate(NETGATE_DATAGRAM);
    return gate.IsUsable();
}

WORD GetBoundPort(CNetGate* gate) {
    CNetAddr* address = nullptr;
    if (!gate || gate->GetLocalAddress(&address) != 0 || !address)
        return 0;
    WORD port = address->IsA(CLASSID_CTCPAddr) ? static_cast<CTCPAddr*>(address)->GetPort() : 0;
    delete address;
    return port;
}

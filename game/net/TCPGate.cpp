/*
 * Fits the general socket gate to IPv4, with UDP for datagram gates and TCP for stream gates. Bind
 * and Connect bring in the configured local host and Send may divert a datagram to the fault code;
 * otherwise the call goes on to CSocketGate with the caller's own arguments.
 */
#include "game/net/TCPGate.h"

#include "game/net/DatagramFaults.h"
#include "game/net/NetSettings.h"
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

TNetError CTCPGate::Bind(CNetAddr* address) {
    const DWORD bindHost = GetNetSettings().dwBindHost;
    if (bindHost && address && address->IsA(CLASSID_CTCPAddr) &&
        static_cast<CTCPAddr*>(address)->GetHost() == 0) {
        // A host that the caller chose itself is not overridden, as this branch needs host 0. The
        // new host goes into a local address loaded with the caller's data.
        CTCPAddr own;
        own.SetData(address->GetData());
        own.SetHost(bindHost);
        return CSocketGate::Bind(&own);
    }
    return CSocketGate::Bind(address);
}

TNetError CTCPGate::Connect(CNetAddr* address) {
    const DWORD bindHost = GetNetSettings().dwBindHost;
    if (bindHost && IsUsable()) {
        // Port 0 from SetAny leaves the choice of port to the system. The bind has to precede the
        // connect, which would otherwise give an unbound socket a local address of the system's
        // choosing.
        CTCPAddr own;
        own.SetAny();
        own.SetHost(bindHost);
        // A gate bound already keeps its address.
        (void)CSocketGate::Bind(&own);
    }
    return CSocketGate::Connect(address);
}

CTCPGate::~CTCPGate() {
    ForgetHeldDatagrams(this);
}

TNetError CTCPGate::Send(const void* data, DWORD length, DWORD* sent, CNetAddr* address) {
    // Stream gates and sends without an address bypass the fault code.
    if (GetType() == NETGATE_DATAGRAM && address && IsUsable() && DatagramFaultsOn())
        return SendWithFaults(this, data, length, sent, address);
    return CSocketGate::Send(data, length, sent, address);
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
    // The address that GetLocalAddress hands out belongs to this function, so it is freed once the
    // port is read.
    delete address;
    return port;
}

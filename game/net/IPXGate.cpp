/*
 * Gives CSocketGate its IPX parts: the protocols to open, a gate of the same class for an accepted
 * socket and an empty address of the matching kind.
 */
#include "game/net/IPXGate.h"

#include "game/net/IPXAddr.h"

#include <new>

namespace {
const char kCIPXGate[] = "CIPXGate";

constexpr CSocketGate::TSocketKind kIpxKind = {winsock::AF_IPX, winsock::NSPROTO_IPX, winsock::NSPROTO_SPXII,
                                               false};
} // namespace

const char* const CLASSID_CIPXGate = kCIPXGate;

CIPXGate::CIPXGate(DWORD type, TNetBufferQueue* receiveQueue, TNetBufferQueue* sendQueue)
    : CSocketGate(kIpxKind, type, receiveQueue, sendQueue) {}

CIPXGate::CIPXGate(TAcceptedSocket accepted) : CSocketGate(accepted) {}

TClassID CIPXGate::GetClassID() const {
    return CLASSID_CIPXGate;
}

void* CIPXGate::IsA(TClassID id) {
    return id == CLASSID_CIPXGate ? this : CNetGate::IsA(id);
}

CSocketGate* CIPXGate::WrapAccepted(winsock::SOCKET accepted) {
    // Null when memory runs out, as in CreateAddress.
    return new (std::nothrow) CIPXGate(TAcceptedSocket{accepted});
}

CNetAddr* CIPXGate::CreateAddress() {
    return new (std::nothrow) CIPXAddr;
}

BOOL IsIPXAvailable() {
    // Tries it out with a temporary datagram gate, which is destroyed on return.
    CIPXGate gate(NETGATE_DATAGRAM);
    return gate.IsUsable();
}

/*
 * Carries out the gate operations on one socket, from creation to closing. An operation first
 * checks m_bUsable, then makes its socket call and turns a failure into a recorded TNetError
 * through LastError. Listen, Connect and Send also go through BindFirst, so that a configured bind
 * address is in force before the socket gets a local address by itself. Open and Close only start
 * and stop event delivery; the socket lives until the destructor. Output parameters are cleared on
 * entry, so a failed call leaves null or zero in them.
 */
#include "game/net/SocketGate.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetAddr.h"
#include "game/net/NetFaults.h"
#include "game/net/NetService.h"
#include "game/net/NetSettings.h"

#include <cstring>

namespace {

// Copies the whole fixed-size buffer whatever the address's own length; callers pass GetLength to
// the socket call separately.
winsock::SOCKADDR ToSockAddr(CNetAddr* address) {
    winsock::SOCKADDR data{};
    std::memcpy(data.data, address->GetData(), sizeof(data.data));
    return data;
}

// The socket calls take an int, and a length above 0x7FFFFFFF would turn negative in a plain cast.
int ClampLength(DWORD length) {
    return length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(length);
}

// The IPv4 socket address: the family (little-endian), the port, the host.
bool IsInet(const winsock::SOCKADDR& address) {
    return LoadLE16(address.data) == winsock::AF_INET;
}
DWORD HostOf(const winsock::SOCKADDR& address) {
    return LoadLE32(address.data + 4);
}
void SetHostOf(winsock::SOCKADDR* address, DWORD host) {
    StoreLE32(address->data + 4, host);
}

constexpr DWORD kBroadcastHost = 0xFFFFFFFFu;

} // namespace

CSocketGate::CSocketGate(const TSocketKind& kind, DWORD type, TNetBufferQueue* receiveQueue,
                         TNetBufferQueue* sendQueue)
    : CNetGate(type, receiveQueue, sendQueue), m_socket(winsock::INVALID_SOCKET), m_family(kind.family),
      m_bBound(false) {
    bool stream = type == NETGATE_STREAM;
    m_socket = winsock::socket(kind.family, stream ? winsock::SOCK_STREAM : winsock::SOCK_DGRAM,
                               stream ? kind.streamProtocol : kind.datagramProtocol);
    // The error is fetched at once, before another socket call can replace it. m_bUsable is set
    // only past this point.
    if (m_socket == winsock::INVALID_SOCKET) {
        SetNetError(TranslateNetError(winsock::WSAGetLastError()));
        return;
    }
    m_bUsable = 1;
    int on = 1;
    winsock::setsockopt(m_socket, winsock::SOL_SOCKET, winsock::SO_BROADCAST, &on, sizeof(on));
    winsock::setsockopt(m_socket, winsock::SOL_SOCKET, winsock::SO_REUSEADDR, &on, sizeof(on));
    if (kind.keepAlive)
        winsock::setsockopt(m_socket, winsock::SOL_SOCKET, winsock::SO_KEEPALIVE, &on, sizeof(on));
}

// An accepted socket already has its local address, so it starts as bound and BindFirst leaves it
// alone. That test also keeps the family set here from mattering for other transports.
CSocketGate::CSocketGate(TAcceptedSocket accepted)
    : CNetGate(NETGATE_STREAM), m_socket(accepted.socket), m_family(winsock::AF_INET), m_bBound(true) {
    m_bUsable = m_socket != winsock::INVALID_SOCKET ? 1 : 0;
}

CSocketGate::~CSocketGate() {
    CSocketGate::Close();
    if (m_socket != winsock::INVALID_SOCKET) {
        // Must come before the close: the system may give the same handle to a new socket, and
        // held datagrams are filed under the handle.
        ForgetHeldDatagrams(m_socket);
        winsock::closesocket(m_socket);
    }
}

TNetError CSocketGate::Unusable() const {
    SetNetError(NETERR_NOTOPEN);
    return NETERR_NOTOPEN;
}

TNetError CSocketGate::LastError() const {
    TNetError error = TranslateNetError(winsock::WSAGetLastError());
    SetNetError(error);
    return error;
}

BOOL CSocketGate::IsUsable() const {
    return m_bUsable ? TRUE : FALSE;
}

// Returns 0 both after binding and when there is nothing to bind. The port stays zero, which lets
// the system pick one. The m_bBound test matters because a socket cannot be bound twice.
TNetError CSocketGate::BindFirst() {
    const DWORD host = GetNetSettings().dwBindAddress;
    if (m_bBound || host == 0 || m_family != winsock::AF_INET)
        return 0;
    winsock::SOCKADDR own{};
    StoreLE16(own.data, winsock::AF_INET);
    SetHostOf(&own, host);
    if (winsock::bind(m_socket, &own, sizeof(own)) != 0)
        return LastError();
    m_bBound = true;
    return 0;
}

TNetError CSocketGate::Listen() {
    if (!m_bUsable)
        return Unusable();
    if (TNetError error = BindFirst())
        return error;
    return winsock::listen(m_socket, 5) == 0 ? 0 : LastError();
}

TNetError CSocketGate::Bind(CNetAddr* address) {
    if (!m_bUsable)
        return Unusable();
    if (!address)
        return NETERR_NOTALLOWED;
    winsock::SOCKADDR data = ToSockAddr(address);
    const DWORD host = GetNetSettings().dwBindAddress;
    // Only an "any" address is replaced; a host the caller chose is kept, and so is the port in
    // both cases.
    if (host != 0 && IsInet(data) && HostOf(data) == 0)
        SetHostOf(&data, host);
    if (winsock::bind(m_socket, &data, address->GetLength()) != 0)
        return LastError();
    m_bBound = true;
    return 0;
}

TNetError CSocketGate::Connect(CNetAddr* address) {
    if (!m_bUsable)
        return Unusable();
    if (!address)
        return NETERR_NOTALLOWED;
    if (TNetError error = BindFirst())
        return error;
    winsock::SOCKADDR data = ToSockAddr(address);
    if (winsock::connect(m_socket, &data, address->GetLength()) == 0)
        return 0;
    // Once Open has asked for events the socket no longer blocks, so this is the normal answer of
    // a connect under way. It is not recorded as an error.
    if (winsock::WSAGetLastError() == winsock::WSAEWOULDBLOCK)
        return 0;
    return LastError();
}

TNetError CSocketGate::Open(DWORD mask) {
    if (!m_bUsable)
        return Unusable();
    // The base goes first because the message number asked for below depends on m_nSlot.
    TNetError result = CNetGate::Open(mask);
    if (result != 0)
        return result;
    CNetService* service = GetNetService();
    if (winsock::WSAAsyncSelect(m_socket, service->GetSlotMessage(m_nSlot), mask) != 0)
        return LastError();
    return 0;
}

TNetError CSocketGate::Close() {
    CNetGate::Close();
    if (m_bUsable) {
        // The order matters: Winsock refuses to make a socket blocking again while event selection
        // is active on it.
        winsock::WSAAsyncSelect(m_socket, 0, 0);
        std::uint32_t blocking = 0;
        winsock::ioctlsocket(m_socket, winsock::FIONBIO, &blocking);
    }
    return 0;
}

TNetError CSocketGate::Accept(CNetGate** gate) {
    if (gate)
        *gate = nullptr;
    if (!m_bUsable)
        return Unusable();
    if (!gate)
        return NETERR_NOTALLOWED;
    winsock::SOCKET accepted = winsock::accept(m_socket, nullptr, nullptr);
    if (accepted == winsock::INVALID_SOCKET)
        return LastError();
    CSocketGate* wrapped = WrapAccepted(accepted);
    if (!wrapped) {
        // No gate took over the socket, so it has to be closed here or it would leak.
        winsock::closesocket(accepted);
        SetNetError(NETERR_NOBUFS);
        return NETERR_NOBUFS;
    }
    *gate = wrapped;
    return 0;
}

TNetError CSocketGate::Send(const void* data, DWORD length, DWORD* sent, CNetAddr* address) {
    if (sent)
        *sent = 0;
    if (!m_bUsable)
        return Unusable();
    if (TNetError error = BindFirst())
        return error;
    int result;
    if (address && m_dwType == NETGATE_DATAGRAM) {
        winsock::SOCKADDR to = ToSockAddr(address);
        const tagNetSettings& settings = GetNetSettings();
        if (settings.dwBindAddress != 0 && IsInet(to) && HostOf(to) == kBroadcastHost) {
            // Broadcasts do not reach programs bound to their own addresses:
            // each address of the range gets the datagram instead.
            result = winsock::SOCKET_ERROR;
            for (DWORD last = settings.bBroadcastFirst; last <= settings.bBroadcastLast; ++last) {
                SetHostOf(&to, (settings.dwBindAddress & 0x00FFFFFFu) | (last << 24));
                int one =
                    SendDatagramWithFaults(m_socket, data, ClampLength(length), to, address->GetLength());
                if (one != winsock::SOCKET_ERROR)
                    result = one;
            }
        } else {
            result = SendDatagramWithFaults(m_socket, data, ClampLength(length), to, address->GetLength());
        }
    } else if (address) {
        winsock::SOCKADDR to = ToSockAddr(address);
        result = winsock::sendto(m_socket, data, ClampLength(length), 0, &to, address->GetLength());
    } else {
        // Without an address the socket must be connected. A stream may take fewer bytes than
        // offered, so callers have to look at `sent`.
        result = winsock::sendto(m_socket, data, ClampLength(length), 0, nullptr, 0);
    }
    if (result == winsock::SOCKET_ERROR)
        return LastError();
    if (sent)
        *sent = static_cast<DWORD>(result);
    return 0;
}

TNetError CSocketGate::Receive(void* buffer, DWORD length, DWORD* received, CNetAddr* address) {
    if (received)
        *received = 0;
    if (!m_bUsable)
        return Unusable();
    // Starts as zeros, so a sender address the socket does not supply is passed on as zeros.
    winsock::SOCKADDR from{};
    int fromLength = sizeof(from);
    int result = winsock::recvfrom(m_socket, buffer, ClampLength(length), 0, address ? &from : nullptr,
                                   address ? &fromLength : nullptr);
    if (result == winsock::SOCKET_ERROR)
        return LastError();
    // A zero result means the end of a stream only if bytes were asked for; a read of length 0
    // returns success.
    if (result == 0 && length > 0) {
        if (m_dwType == NETGATE_DATAGRAM)
            return NETERR_WOULDBLOCK; // an empty datagram carries nothing: dropped
        SetNetError(NETERR_PEERCLOSED);
        return NETERR_PEERCLOSED;
    }
    if (address)
        address->SetData(from.data);
    if (received)
        *received = static_cast<DWORD>(result);
    return 0;
}

TNetError CSocketGate::GetLocalAddress(CNetAddr** address) {
    if (address)
        *address = nullptr;
    if (!m_bUsable)
        return Unusable();
    if (!address)
        return NETERR_NOTALLOWED;
    winsock::SOCKADDR data{};
    int length = sizeof(data);
    if (winsock::getsockname(m_socket, &data, &length) != 0)
        return LastError();
    // The transport supplies the object, so the address has the class that fits the socket. It is
    // created only after the query succeeds, leaving nothing to free on failure.
    CNetAddr* result = CreateAddress();
    if (!result)
        return NETERR_NOBUFS;
    result->SetData(data.data);
    *address = result;
    return 0;
}

TNetError CSocketGate::GetPeerAddress(CNetAddr** address) {
    if (address)
        *address = nullptr;
    if (!m_bUsable)
        return Unusable();
    if (!address)
        return NETERR_NOTALLOWED;
    winsock::SOCKADDR data{};
    int length = sizeof(data);
    // Fails while the socket has no peer, for example before a connect has completed.
    if (winsock::getpeername(m_socket, &data, &length) != 0)
        return LastError();
    CNetAddr* result = CreateAddress();
    if (!result)
        return NETERR_NOBUFS;
    result->SetData(data.data);
    *address = result;
    return 0;
}

TNetError CSocketGate::GetAvailable(DWORD* bytes) {
    if (bytes)
        *bytes = 0;
    if (!m_bUsable)
        return Unusable();
    std::uint32_t waiting = 0;
    if (winsock::ioctlsocket(m_socket, winsock::FIONREAD, &waiting) != 0)
        return LastError();
    if (bytes)
        *bytes = waiting;
    return 0;
}

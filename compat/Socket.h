// The socket calls the network transport uses, shaped like Winsock 1.1 and
// written over the host's non-blocking sockets and poll().
//
// Everything lives in the namespace `winsock`, because several of the names
// (socket, bind, connect ...) are the host's own C functions. Numbers (address
// families, options, error codes, event bits) are Winsock's: callers never see
// the host's errno values. Addresses are the 16-byte Winsock socket address:
// a little-endian u16 family, then for family 2 the port and the IPv4 address
// in network byte order and eight zero bytes.
//
// Asynchronous selection (`WSAAsyncSelect`) posts socket messages to one
// process-wide message queue instead of a window; `PollSocketMessages` fills
// the queue from the host and `GetSocketMessage` takes messages out. Events are
// posted with Winsock's edge rules, not level by level:
//   FD_READ    once per readable state, enabled again by each recv/recvfrom;
//   FD_WRITE   once after the selection or a finished connect, then only after
//              a send that would block;
//   FD_ACCEPT  once per pending connection state, enabled again by accept;
//   FD_CONNECT once when a non-blocking connect ends (with its error);
//   FD_CLOSE   once, when the peer closed and no unread data is left, or at
//              once with an error when the connection broke.
// The layer serves one thread (the game thread); only host-name lookups run a
// helper thread, which touches nothing else.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

namespace winsock {

using SOCKET = std::uint32_t;
constexpr SOCKET INVALID_SOCKET = 0xFFFFFFFFu;
constexpr int SOCKET_ERROR = -1;

// Address families, socket types and protocols.
constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int AF_IPX = 6;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;
constexpr int NSPROTO_IPX = 1000;
constexpr int NSPROTO_SPXII = 1256;

// Socket options (level SOL_SOCKET, an int value: on or off, or for the
// time limits of blocking sends (connects) and receives a DWORD of ms, 0 for
// none; a blocking call that runs out of time fails with WSAEWOULDBLOCK).
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_SNDTIMEO = 0x1005;
constexpr int SO_RCVTIMEO = 0x1006;

// Send and receive flags.
constexpr int MSG_PEEK = 0x2;
constexpr int MSG_DONTROUTE = 0x4;

// ioctlsocket commands.
constexpr std::uint32_t FIONREAD = 0x4004667Fu;
constexpr std::uint32_t FIONBIO = 0x8004667Eu;

constexpr int SOMAXCONN = 0x7FFFFFFF;

// Event bits of WSAAsyncSelect.
constexpr DWORD FD_READ = 0x01;
constexpr DWORD FD_WRITE = 0x02;
constexpr DWORD FD_OOB = 0x04;
constexpr DWORD FD_ACCEPT = 0x08;
constexpr DWORD FD_CONNECT = 0x10;
constexpr DWORD FD_CLOSE = 0x20;

// Error codes (WSAGetLastError).
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// The 16-byte socket address.
struct SOCKADDR {
    std::uint8_t data[16];
};
static_assert(sizeof(SOCKADDR) == 16);

constexpr WORD MAKEWORD(BYTE low, BYTE high) {
    return static_cast<WORD>(low | (high << 8));
}

// Starts the layer for the version asked for (at least 1.1); calls are counted
// and each needs a WSACleanup. 0, or WSAVERNOTSUPPORTED, or WSASYSNOTREADY when
// sockets are switched off (SetSocketsAvailable).
int WSAStartup(WORD version);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// Socket calls. Failures return INVALID_SOCKET or SOCKET_ERROR and leave the
// error for WSAGetLastError. Only IPv4 (AF_INET) exists: other families give
// WSAEAFNOSUPPORT. A socket starts in blocking mode; WSAAsyncSelect makes it
// non-blocking.
SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int bind(SOCKET s, const SOCKADDR* name, int namelen);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, SOCKADDR* addr, int* addrlen);
// A non-blocking connect answers SOCKET_ERROR with WSAEWOULDBLOCK and reports
// its end as FD_CONNECT.
int connect(SOCKET s, const SOCKADDR* name, int namelen);
int send(SOCKET s, const void* buf, int len, int flags);
int recv(SOCKET s, void* buf, int len, int flags);
// On a stream socket the address is ignored. A datagram longer than the buffer
// fills the buffer, is dropped and gives WSAEMSGSIZE.
int sendto(SOCKET s, const void* buf, int len, int flags, const SOCKADDR* to, int tolen);
int recvfrom(SOCKET s, void* buf, int len, int flags, SOCKADDR* from, int* fromlen);
int setsockopt(SOCKET s, int level, int optname, const void* optval, int optlen);
int getsockname(SOCKET s, SOCKADDR* name, int* namelen);
int getpeername(SOCKET s, SOCKADDR* name, int* namelen);
// FIONBIO (non-zero: non-blocking; switching back is refused while the socket
// is selected) and FIONREAD (bytes waiting).
int ioctlsocket(SOCKET s, std::uint32_t cmd, std::uint32_t* argp);

// Asks for the events in the mask as socket messages numbered `message`; a
// mask of 0 stops them. Either way, messages of the socket still waiting in
// the queue are dropped.
int WSAAsyncSelect(SOCKET s, UINT message, DWORD events);

// A posted socket message: the message number given to WSAAsyncSelect, the
// socket, and the event with its error (WSAGETSELECTEVENT / WSAGETSELECTERROR).
struct SOCKETMSG {
    UINT message;
    SOCKET socket;
    DWORD select;
};

constexpr DWORD WSAMAKESELECTREPLY(DWORD event, DWORD error) {
    return (event & 0xFFFF) | (error << 16);
}
constexpr DWORD WSAGETSELECTEVENT(DWORD select) {
    return select & 0xFFFF;
}
constexpr DWORD WSAGETSELECTERROR(DWORD select) {
    return select >> 16;
}

// Looks at every selected socket and posts what it has to report. When the
// queue is empty, waits up to timeoutMs for something to report (0: just
// looks). Returns the number of messages waiting in the queue.
int PollSocketMessages(DWORD timeoutMs);
// Takes the oldest waiting message; FALSE when there is none.
BOOL GetSocketMessage(SOCKETMSG* msg);
// Drops every waiting message with this message number.
void PurgeSocketMessages(UINT message);

// Host lookups that give up after timeoutMs: the IPv4 address of a name (as
// the four bytes of a socket address, read as a little-endian u32), or the
// name of an address. 0, or WSAHOST_NOT_FOUND, WSATRY_AGAIN (also when the time
// ran out), WSANO_RECOVERY, WSANO_DATA.
int GetHostByName(const char* name, DWORD timeoutMs, std::uint32_t* address);
int GetHostByAddr(std::uint32_t address, DWORD timeoutMs, char* name, std::uint32_t nameSize);

// Headless controls for tests.
// Switches the whole layer off (WSAStartup fails) or on again (the default).
void SetSocketsAvailable(bool available);
// Replaces the host's resolver; null restores it. A hook runs on the lookup's
// helper thread and returns what the lookup returns.
using THostNameHook = int (*)(const char* name, std::uint32_t* address);
using THostAddrHook = int (*)(std::uint32_t address, char* name, std::uint32_t nameSize);
void SetHostLookupHooks(THostNameHook byName, THostAddrHook byAddress);

} // namespace winsock

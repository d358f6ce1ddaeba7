/*
 * Runs socket calls on host file descriptors and reports the outcome in Winsock numbers, mostly as
 * a return value of 0 for success or an error code, with results passed out through pointers.
 * Input is translated first (ToHost for addresses, FlagsToHost for flags), then the host call is
 * made, and a failure is turned from errno into a code by LastError. Poll is the exception: it
 * returns a count or -1. Nothing is remembered between calls, so blocking mode, options and
 * pending errors live in the descriptor itself.
 */
#include "compat/SocketHost.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

namespace winsock::host {

namespace {

// Winsock's numbers, repeated here because this file cannot include the
// public header (its names are the host's macros).
constexpr int kWsaBase = 10000;
// Codes returned directly by checks here, without going through the errno table. The 11001 to
// 11004 group belongs to name lookups, whose failures are EAI values rather than errno values.
constexpr int kWsaEwouldblock = 10035;
constexpr int kWsaEmsgsize = 10040;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEfault = 10014;
constexpr int kWsaEnoprotoopt = 10042;
constexpr int kWsaHostNotFound = 11001;
constexpr int kWsaTryAgain = 11002;
constexpr int kWsaNoRecovery = 11003;
constexpr int kWsaNoData = 11004;

constexpr int kWinsockAfInet = 2;
constexpr int kWinsockStream = 1;
constexpr int kWinsockDgram = 2;
constexpr int kWinsockTcp = 6;
constexpr int kWinsockUdp = 17;
constexpr int kWinsockReuseAddr = 0x0004;
constexpr int kWinsockKeepAlive = 0x0008;
constexpr int kWinsockBroadcast = 0x0020;
constexpr int kWinsockSendTimeout = 0x1005;
constexpr int kWinsockReceiveTimeout = 0x1006;
constexpr int kWinsockMsgPeek = 0x2;
constexpr int kWinsockMsgDontRoute = 0x4;

struct TErrnoMap {
    int error;
    int wsa;
};

// Host errno values and the Winsock codes they stand for.
constexpr TErrnoMap kErrnoMap[] = {
    {EINTR, 10004},           {EBADF, 10009},           {EACCES, 10013},        {EPERM, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},          {EMFILE, 10024},        {ENFILE, 10024},
    {EWOULDBLOCK, 10035},     {EINPROGRESS, 10036},     {EALREADY, 10037},      {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},     {ENETRESET, 10052},       {ECONNABORTED, 10053},  {ECONNRESET, 10054},
    {EPIPE, 10054},           {ENOBUFS, 10055},         {ENOMEM, 10055},        {EISCONN, 10056},
    {ENOTCONN, 10057},        {ESHUTDOWN, 10058},       {ETOOMANYREFS, 10059},  {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},    {ELOOP, 10062},           {ENAMETOOLONG, 10063},  {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
};

// Must not be given 0: no entry matches it, so success would come out as 10000 + 2047 = 12047, the
// code for unknown errors. EAGAIN is tested apart from the table because POSIX allows it to differ
// from EWOULDBLOCK.
int FromErrno(int error) {
    if (error == EAGAIN)
        return kWsaEwouldblock;
    for (const TErrnoMap& entry : kErrnoMap)
        if (entry.error == error)
            return entry.wsa;
    // Anything the table does not know still reads as a socket error.
    return kWsaBase + 0x7FF;
}

// Call this straight after the failing host call, since any library call in between may overwrite
// errno.
int LastError() {
    return FromErrno(errno);
}

// The 16-byte Winsock address and the host's IPv4 address.
bool ToHost(const std::uint8_t* address, int length, sockaddr_in* out) {
    // False covers two cases, a null or short address and a foreign family. Bind, Connect and Send
    // repeat the length test to tell WSAEFAULT from WSAEAFNOSUPPORT.
    if (!address || length < 16)
        return false;
    std::uint16_t family = static_cast<std::uint16_t>(address[0] | (address[1] << 8));
    if (family != kWinsockAfInet)
        return false;
    std::memset(out, 0, sizeof(*out));
    out->sin_family = AF_INET;
    // Port and address are in network order on both sides, so the bytes are copied without
    // swapping: port 80 stays 00 50.
    std::memcpy(&out->sin_port, address + 2, 2);
    std::memcpy(&out->sin_addr, address + 4, 4);
    return true;
}

// The target must have room for 16 bytes. Clearing it first supplies the eight zero bytes at the
// end.
void FromHost(const sockaddr_in& in, std::uint8_t* address) {
    std::memset(address, 0, 16);
    address[0] = static_cast<std::uint8_t>(kWinsockAfInet);
    address[1] = 0;
    std::memcpy(address + 2, &in.sin_port, 2);
    std::memcpy(address + 4, &in.sin_addr, 4);
}

// Flags other than these two are dropped silently.
int FlagsToHost(int flags) {
    int result = 0;
    if (flags & kWinsockMsgPeek)
        result |= MSG_PEEK;
    if (flags & kWinsockMsgDontRoute)
        result |= MSG_DONTROUTE;
    return result;
}

// A port the system picks is the socket's own. Linux hands one port to two
// sockets that both allow address reuse, so a datagram for one of them could
// reach the other; reuse stays only where a fixed port was asked for.
void KeepPickedPortOwn(int fd) {
    int off = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof(off));
}

// Whether the socket has no local port yet: its first send picks one.
bool HasNoPort(int fd) {
    // An unbound IPv4 socket reports port 0. If the query itself fails the answer is false, which
    // leaves the reuse option alone.
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 && local.sin_port == 0;
}

} // namespace

// On every failure *fd is -1. Protocol 0 accepts the default of the type; a mismatch such as a
// stream with protocol 17 gives WSAEPROTONOSUPPORT (10043), and an unknown type gives
// WSAESOCKTNOSUPPORT (10044).
int Socket(int family, int type, int protocol, int* fd) {
    *fd = -1;
    if (family != kWinsockAfInet)
        return kWsaEafnosupport;
    int hostType;
    if (type == kWinsockStream) {
        if (protocol != 0 && protocol != kWinsockTcp)
            return 10043;
        hostType = SOCK_STREAM;
    } else if (type == kWinsockDgram) {
        if (protocol != 0 && protocol != kWinsockUdp)
            return 10043;
        hostType = SOCK_DGRAM;
    } else {
        return 10044;
    }
    // Close-on-exec keeps the descriptor from leaking into programs the process starts.
    int s = ::socket(AF_INET, hostType | SOCK_CLOEXEC, 0);
    if (s < 0)
        return LastError();
    *fd = s;
    return 0;
}

int Close(int fd) {
    return ::close(fd) == 0 ? 0 : LastError();
}

int SetNonBlocking(int fd, bool nonBlocking) {
    // The current flags are read first so that only O_NONBLOCK changes and the other status flags
    // survive.
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return LastError();
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) == 0 ? 0 : LastError();
}

int Bind(int fd, const std::uint8_t* address, int length) {
    sockaddr_in in;
    if (!ToHost(address, length, &in))
        return address && length >= 16 ? kWsaEafnosupport : kWsaEfault;
    // This has to come before bind, because bind is where the system picks the port.
    if (in.sin_port == 0)
        KeepPickedPortOwn(fd);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof(in)) == 0 ? 0 : LastError();
}

int Listen(int fd, int backlog) {
    return ::listen(fd, backlog) == 0 ? 0 : LastError();
}

int Accept(int fd, int* accepted, std::uint8_t* address) {
    sockaddr_in in{};
    socklen_t length = sizeof(in);
    // On Linux the new socket does not inherit O_NONBLOCK from the listener, so it starts out
    // blocking until SetNonBlocking is called on it.
    int s = ::accept4(fd, reinterpret_cast<sockaddr*>(&in), &length, SOCK_CLOEXEC);
    if (s < 0) {
        *accepted = -1;
        return LastError();
    }
    *accepted = s;
    if (address)
        FromHost(in, address);
    return 0;
}

int Connect(int fd, const std::uint8_t* address, int length) {
    sockaddr_in in;
    if (!ToHost(address, length, &in))
        return address && length >= 16 ? kWsaEafnosupport : kWsaEfault;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&in), sizeof(in)) == 0)
        return 0;
    // The table would turn EINPROGRESS into 10036, but Winsock callers expect WSAEWOULDBLOCK for a
    // connect still under way. On Linux a blocking connect that outlasts its send time limit ends
    // here too. The final result can be fetched with TakePendingError once the attempt is over.
    if (errno == EINPROGRESS)
        return kWsaEwouldblock;
    return LastError();
}

int Send(int fd, const void* data, int length, int flags, const std::uint8_t* to, int toLength, int* sent) {
    *sent = 0;
    // Checked before the cast to size_t, where -1 would become an enormous length.
    if (length < 0)
        return kWsaEinval;
    ssize_t n;
    // Without MSG_NOSIGNAL, sending on a broken stream would raise SIGPIPE, which by default ends
    // the process. With it the call fails with EPIPE, reported as WSAECONNRESET.
    int hostFlags = FlagsToHost(flags) | MSG_NOSIGNAL;
    if (to) {
        sockaddr_in in;
        if (!ToHost(to, toLength, &in))
            return toLength >= 16 ? kWsaEafnosupport : kWsaEfault;
        // An unbound socket gets its port during the first sendto, so reuse must be switched off
        // before that call. A socket already bound keeps its setting.
        if (HasNoPort(fd))
            KeepPickedPortOwn(fd);
        n = ::sendto(fd, data, static_cast<std::size_t>(length), hostFlags,
                     reinterpret_cast<const sockaddr*>(&in), sizeof(in));
    } else {
        n = ::send(fd, data, static_cast<std::size_t>(length), hostFlags);
    }
    // A stream may accept fewer bytes than asked, which still counts as success, so the caller has
    // to look at *sent.
    if (n < 0)
        return LastError();
    *sent = static_cast<int>(n);
    return 0;
}

int Receive(int fd, void* buffer, int length, int flags, bool datagram, std::uint8_t* from, int* received) {
    *received = 0;
    if (length < 0)
        return kWsaEinval;
    sockaddr_in in{};
    socklen_t inLength = sizeof(in);
    // With MSG_TRUNC Linux returns the full length of a datagram even when the buffer is smaller,
    // which is how the overflow below is noticed. It is left out for streams, where TCP would
    // discard the data instead of copying it.
    int hostFlags = FlagsToHost(flags) | (datagram ? MSG_TRUNC : 0);
    ssize_t n = ::recvfrom(fd, buffer, static_cast<std::size_t>(length), hostFlags,
                           from ? reinterpret_cast<sockaddr*>(&in) : nullptr, from ? &inLength : nullptr);
    if (n < 0)
        return LastError();
    if (from) {
        // The host gives no sender address on a TCP stream; the caller then gets 16 zero bytes
        // rather than stale data.
        if (inLength >= sizeof(sockaddr_in) && in.sin_family == AF_INET)
            FromHost(in, from);
        else
            std::memset(from, 0, 16);
    }
    // A 600-byte datagram read into 512 bytes gives n = 600: the buffer is full, *received is 512
    // and the result is WSAEMSGSIZE.
    if (datagram && n > length) {
        *received = length;
        return kWsaEmsgsize;
    }
    *received = static_cast<int>(n);
    return 0;
}

int SetOption(int fd, int option, int value) {
    if (option == kWinsockSendTimeout || option == kWinsockReceiveTimeout) {
        // Milliseconds are split into seconds and microseconds, so 1500 becomes 1 s and 500000 us.
        // Zero means no limit. When a limit runs out on a send or receive the host reports EAGAIN,
        // which reads as WSAEWOULDBLOCK.
        std::uint32_t ms = static_cast<std::uint32_t>(value);
        timeval limit{};
        limit.tv_sec = static_cast<time_t>(ms / 1000);
        limit.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
        int hostOption = option == kWinsockSendTimeout ? SO_SNDTIMEO : SO_RCVTIMEO;
        return ::setsockopt(fd, SOL_SOCKET, hostOption, &limit, sizeof(limit)) == 0 ? 0 : LastError();
    }
    int hostOption;
    switch (option) {
    case kWinsockReuseAddr:
        hostOption = SO_REUSEADDR;
        break;
    case kWinsockKeepAlive:
        hostOption = SO_KEEPALIVE;
        break;
    case kWinsockBroadcast:
        hostOption = SO_BROADCAST;
        break;
    default:
        return kWsaEnoprotoopt;
    }
    return ::setsockopt(fd, SOL_SOCKET, hostOption, &value, sizeof(value)) == 0 ? 0 : LastError();
}

// The address must have room for 16 bytes and is written only on success.
int GetName(int fd, bool peer, std::uint8_t* address) {
    sockaddr_in in{};
    socklen_t length = sizeof(in);
    int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&in), &length)
                      : ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length);
    if (result != 0)
        return LastError();
    FromHost(in, address);
    return 0;
}

int BytesWaiting(int fd, std::uint32_t* bytes) {
    int count = 0;
    // For a datagram socket Linux reports the size of the next datagram, not the total queued.
    if (::ioctl(fd, FIONREAD, &count) != 0) {
        *bytes = 0;
        return LastError();
    }
    *bytes = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    return 0;
}

int TakePendingError(int fd) {
    int error = 0;
    socklen_t length = sizeof(error);
    // Reading SO_ERROR also clears it, so a second call normally returns 0 and the caller must
    // keep the first answer.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return LastError();
    return error ? FromErrno(error) : 0;
}

// Returns how many entries have something to report, 0 on timeout, or -1 on failure, in which case
// the happened fields are left unchanged. A negative timeout waits without limit.
int Poll(TPollEntry* entries, std::size_t count, int timeoutMs) {
    std::vector<pollfd> fds(count);
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].fd = entries[i].fd;
        fds[i].events = static_cast<short>(((entries[i].wanted & kPollIn) ? POLLIN : 0) |
                                           ((entries[i].wanted & kPollOut) ? POLLOUT : 0) |
                                           ((entries[i].wanted & kPollPeerClosed) ? POLLRDHUP : 0));
        fds[i].revents = 0;
    }
    int n;
    do {
        // A signal restarts the wait with the full timeout, so the total can exceed timeoutMs.
        n = ::poll(fds.data(), fds.size(), timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    for (std::size_t i = 0; i < count; ++i) {
        // Error, hang-up and invalid-descriptor bits can appear without being asked for, as poll
        // always reports them.
        short r = fds[i].revents;
        entries[i].happened = ((r & POLLIN) ? kPollIn : 0) | ((r & POLLOUT) ? kPollOut : 0) |
                              ((r & POLLRDHUP) ? kPollPeerClosed : 0) | ((r & POLLERR) ? kPollError : 0) |
                              ((r & POLLHUP) ? kPollHangUp : 0) | ((r & POLLNVAL) ? kPollInvalid : 0);
    }
    return n;
}

// Blocks until the resolver answers; no time limit is applied here. The address is written only on
// success.
int LookupName(const char* name, std::uint32_t* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Fixing one socket type stops the resolver from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    int status = ::getaddrinfo(name, nullptr, &hints, &result);
    if (status != 0) {
        switch (status) {
        case EAI_NONAME:
            return kWsaHostNotFound;
        case EAI_AGAIN:
            return kWsaTryAgain;
#ifdef EAI_NODATA
        case EAI_NODATA:
            return kWsaNoData;
#endif
        default:
            return kWsaNoRecovery;
        }
    }
    // Stays in force if the list holds no usable IPv4 entry; otherwise the first one wins.
    int error = kWsaNoData;
    for (addrinfo* entry = result; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            std::uint8_t bytes[4];
            std::memcpy(bytes, &in->sin_addr, 4);
            *address = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                       (static_cast<std::uint32_t>(bytes[2]) << 16) |
                       (static_cast<std::uint32_t>(bytes[3]) << 24);
            error = 0;
            break;
        }
    }
    ::freeaddrinfo(result);
    return error;
}

int LookupAddress(std::uint32_t address, char* name, std::uint32_t nameSize) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                             static_cast<std::uint8_t>(address >> 16),
                             static_cast<std::uint8_t>(address >> 24)};
    std::memcpy(&in.sin_addr, bytes, 4);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; otherwise the numeric text would come back
    // as if it were a name.
    int status = ::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof(in), host, sizeof(host),
                               nullptr, 0, NI_NAMEREQD);
    if (status != 0)
        return status == EAI_AGAIN ? kWsaTryAgain : kWsaHostNotFound;
    // With no buffer the call still succeeds, which tells the caller only that a name exists.
    if (!name || nameSize == 0)
        return 0;
    std::size_t length = std::strlen(host);
    // A long name is cut to leave room for the terminator: 11 characters into 8 bytes keeps 7. The
    // cut is not reported.
    if (length >= nameSize)
        length = nameSize - 1;
    std::memcpy(name, host, length);
    name[length] = 0;
    return 0;
}

} // namespace winsock::host

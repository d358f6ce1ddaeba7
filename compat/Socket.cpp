/*
 * Lays a Winsock-style interface over the host's sockets, with event messages delivered through a
 * queue. One process-wide table maps each socket to its state; calls look the socket up there and
 * hand the work to the host layer. WSAAsyncSelect chooses the events, PollSocketMessages turns
 * what the host sees into queued messages, and GetSocketMessage takes them out. A posted read,
 * accept or write event is held back until recvfrom, accept or a send that would block enables it
 * again. Table and queue are used without a lock, so these calls belong on one thread; name
 * lookups run on helper threads.
 */
#include "compat/Socket.h"

#include "compat/SocketHost.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace winsock {

namespace {

// A stream moves from unconnected, through connecting when it does not block, to connected, and
// ends with closeReported. The entry lives from socket or accept until closesocket erases it.
struct TSocketState {
    int fd = -1;
    bool datagram = false;
    bool nonBlocking = false;
    bool listening = false;
    bool connected = false;  // stream: accepted, or its connect finished well
    bool connecting = false; // stream: a non-blocking connect goes on
    bool selected = false;
    UINT message = 0;
    DWORD mask = 0;
    // Whether the next event of each kind may be posted.
    bool readEnabled = false;
    // Set when a non-blocking connect ends well, by a selection on a datagram or connected socket,
    // and by a send that would block.
    bool writeEnabled = false;
    bool acceptEnabled = false;
    bool closeReported = false; // FD_CLOSE (or a failed FD_CONNECT) went out
    bool peerClosed = false;    // the end of the stream was seen
};

// The whole state of the layer: one table, reset by the tests' controls only.
struct TLayer {
    int startCount = 0;
    bool available = true;
    int lastError = 0;
    std::map<SOCKET, TSocketState> sockets;
    std::deque<SOCKETMSG> queue;
    std::atomic<THostNameHook> nameHook{nullptr};
    std::atomic<THostAddrHook> addrHook{nullptr};
};

// Built on first use, so it does not depend on the order in which static objects are set up.
TLayer& Layer() {
    static TLayer layer;
    return layer;
}

int Fail(int error) {
    Layer().lastError = error;
    return SOCKET_ERROR;
}

// The state of a socket, or null (and WSANOTINITIALISED / WSAENOTSOCK set).
TSocketState* Find(SOCKET s) {
    TLayer& layer = Layer();
    if (layer.startCount == 0) {
        layer.lastError = WSANOTINITIALISED;
        return nullptr;
    }
    auto it = layer.sockets.find(s);
    if (it == layer.sockets.end()) {
        layer.lastError = WSAENOTSOCK;
        return nullptr;
    }
    // Points into the map: adding or erasing other sockets leaves it valid, erasing this one does
    // not.
    return &it->second;
}

void PurgeSocket(SOCKET s) {
    std::deque<SOCKETMSG>& queue = Layer().queue;
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->socket == s)
            it = queue.erase(it);
        else
            ++it;
    }
}

// The message number is copied now, so a later selection does not change messages already queued.
// Event and error share one value, packed as Winsock does it.
void Post(SOCKET s, const TSocketState& state, DWORD event, int error) {
    Layer().queue.push_back(
        SOCKETMSG{state.message, s, WSAMAKESELECTREPLY(event, static_cast<DWORD>(error))});
}

// What the host should watch for a socket; false when nothing can be posted
// for it now, so it stays out of the wait.
bool Interest(const TSocketState& st, unsigned* wanted) {
    *wanted = 0;
    if (!st.selected || st.mask == 0)
        return false;
    if (st.listening) {
        if (st.acceptEnabled && (st.mask & FD_ACCEPT))
            *wanted |= host::kPollIn;
        return *wanted != 0;
    }
    if (st.datagram) {
        if (st.readEnabled && (st.mask & FD_READ))
            *wanted |= host::kPollIn;
        if (st.writeEnabled && (st.mask & FD_WRITE))
            *wanted |= host::kPollOut;
        return *wanted != 0;
    }
    // Watched whatever the mask holds, because Evaluate must notice the end of the connect to mark
    // the stream connected, even when FD_CONNECT was not asked for.
    if (st.connecting) {
        *wanted |= host::kPollOut;
        return true;
    }
    // Nothing follows the close.
    if (!st.connected || st.closeReported)
        return false;
    // FD_CLOSE alone also needs input watched: the end of a stream shows up as readable with no
    // bytes waiting.
    if (!st.peerClosed && st.readEnabled && (st.mask & (FD_READ | FD_CLOSE)))
        *wanted |= host::kPollIn | host::kPollPeerClosed;
    if (st.writeEnabled && (st.mask & FD_WRITE))
        *wanted |= host::kPollOut;
    // Even with nothing wanted, a broken connection still has its close to report.
    return *wanted != 0 || (!st.closeReported && (st.mask & FD_CLOSE));
}

// The flag is set even when the mask lacks FD_CLOSE and nothing is posted. Interest then leaves
// the socket out of later polls, and a second close is never posted.
void ReportClose(SOCKET s, TSocketState& st, int error) {
    st.peerClosed = true;
    if (!st.closeReported && (st.mask & FD_CLOSE))
        Post(s, st, FD_CLOSE, error);
    st.closeReported = true;
}

// Turns what the host saw into messages, by the edge rules of the header.
void Evaluate(SOCKET s, TSocketState& st, unsigned happened) {
    if (happened == 0 || (happened & host::kPollInvalid))
        return;
    if (st.listening) {
        if ((happened & host::kPollIn) && st.acceptEnabled) {
            Post(s, st, FD_ACCEPT, 0);
            st.acceptEnabled = false;
        }
        return;
    }
    if (st.datagram) {
        if (happened & host::kPollError)
            host::TakePendingError(st.fd); // a refused earlier datagram: nothing to report
        if ((happened & host::kPollIn) && st.readEnabled && (st.mask & FD_READ)) {
            Post(s, st, FD_READ, 0);
            st.readEnabled = false;
        }
        if ((happened & host::kPollOut) && st.writeEnabled && (st.mask & FD_WRITE)) {
            Post(s, st, FD_WRITE, 0);
            st.writeEnabled = false;
        }
        return;
    }
    if (st.connecting) {
        int error = host::TakePendingError(st.fd);
        // A wake-up that shows neither an error nor a writable socket counts as a refused connect.
        if (error == 0 && !(happened & host::kPollOut))
            error = WSAECONNREFUSED;
        st.connecting = false;
        if (st.mask & FD_CONNECT)
            Post(s, st, FD_CONNECT, error);
        if (error != 0) {
            // The connection never came: there is nothing to close.
            st.closeReported = true;
            return;
        }
        st.connected = true;
        st.writeEnabled = true;
        // FD_WRITE goes out right behind FD_CONNECT, so the program learns of the connection
        // before it is told to send.
        if (st.mask & FD_WRITE) {
            Post(s, st, FD_WRITE, 0);
            st.writeEnabled = false;
        }
        return;
    }
    if (happened & host::kPollError) {
        int error = host::TakePendingError(st.fd);
        ReportClose(s, st, error ? error : WSAECONNRESET);
        return;
    }
    // Write before close: the close is the last event of a connection.
    if ((happened & host::kPollOut) && st.writeEnabled && (st.mask & FD_WRITE)) {
        Post(s, st, FD_WRITE, 0);
        st.writeEnabled = false;
    }
    // Input is looked at only while an FD_READ may be posted or a close is still to be found; a
    // read event not yet answered by recvfrom keeps it off.
    bool inputWatched = !st.peerClosed && st.readEnabled && (st.mask & (FD_READ | FD_CLOSE));
    if (inputWatched && (happened & (host::kPollIn | host::kPollPeerClosed | host::kPollHangUp))) {
        std::uint32_t waiting = 0;
        host::BytesWaiting(st.fd, &waiting);
        // Unread bytes put off the close. If the peer sends 500 bytes and closes, FD_READ goes out
        // first; after a recv of 300 the next poll finds 200 and posts FD_READ again; after those
        // are read a poll finds 0 and posts FD_CLOSE.
        if (waiting > 0) {
            if (st.mask & FD_READ)
                Post(s, st, FD_READ, 0);
            // Nothing more on input until the data is read.
            st.readEnabled = false;
        } else {
            ReportClose(s, st, 0);
        }
    } else if ((happened & host::kPollHangUp) && !inputWatched) {
        ReportClose(s, st, 0);
    }
}

// Success leaves the last error as it was, so WSAGetLastError means something only after a call
// that failed.
int ReturnResult(int error) {
    if (error) {
        Layer().lastError = error;
        return SOCKET_ERROR;
    }
    return 0;
}

// One lookup on its helper thread; the waiting side may have given up.
struct TLookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int error = WSANO_RECOVERY;
    std::uint32_t address = 0;
    std::string name;
};

int WaitForLookup(const std::shared_ptr<TLookup>& lookup, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(lookup->mutex);
    // The condition covers a helper that finished before the wait began as well as stray wake-ups.
    // After a timeout the helper runs on and its result is dropped.
    if (!lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lookup->finished; }))
        return WSATRY_AGAIN;
    return lookup->error;
}

} // namespace

int WSAStartup(WORD version) {
    TLayer& layer = Layer();
    if (!layer.available)
        return WSASYSNOTREADY;
    // The low byte is the major version and the high byte the minor: 0x0101 is 1.1 and passes,
    // 0x0001 is 1.0 and is refused, 0x0002 is 2.0 and passes.
    int major = version & 0xFF;
    int minor = version >> 8;
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    // Starts are counted, so each needs its own WSACleanup; socket calls work while the count is
    // above 0.
    ++layer.startCount;
    return 0;
}

int WSACleanup() {
    TLayer& layer = Layer();
    if (layer.startCount == 0)
        return Fail(WSANOTINITIALISED);
    --layer.startCount;
    return 0;
}

int WSAGetLastError() {
    return Layer().lastError;
}

void WSASetLastError(int error) {
    Layer().lastError = error;
}

SOCKET socket(int af, int type, int protocol) {
    TLayer& layer = Layer();
    if (layer.startCount == 0) {
        layer.lastError = WSANOTINITIALISED;
        return INVALID_SOCKET;
    }
    int fd = -1;
    int error = host::Socket(af, type, protocol, &fd);
    if (error) {
        layer.lastError = error;
        return INVALID_SOCKET;
    }
    // The handle is the host's descriptor number, which the host may give out again after a close.
    SOCKET s = static_cast<SOCKET>(fd);
    TSocketState state;
    state.fd = fd;
    state.datagram = type == SOCK_DGRAM;
    layer.sockets[s] = state;
    return s;
}

int closesocket(SOCKET s) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    // Copied first, because st points into the entry erased on the next line.
    int fd = st->fd;
    Layer().sockets.erase(s);
    // A later socket may get the same number and would otherwise receive this one's leftover
    // messages.
    PurgeSocket(s);
    return ReturnResult(host::Close(fd));
}

int bind(SOCKET s, const SOCKADDR* name, int namelen) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    return ReturnResult(host::Bind(st->fd, name ? name->data : nullptr, namelen));
}

int listen(SOCKET s, int backlog) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    if (st->datagram)
        return Fail(WSAEOPNOTSUPP);
    int error = host::Listen(st->fd, backlog);
    if (error)
        return Fail(error);
    st->listening = true;
    st->acceptEnabled = true;
    return 0;
}

SOCKET accept(SOCKET s, SOCKADDR* addr, int* addrlen) {
    TSocketState* st = Find(s);
    if (!st)
        return INVALID_SOCKET;
    // Set before the outcome is known: even an accept that fails lets the next FD_ACCEPT be
    // posted. When more connections wait, the next poll announces them.
    st->acceptEnabled = true;
    if (!st->listening) {
        Layer().lastError = WSAEINVAL;
        return INVALID_SOCKET;
    }
    std::uint8_t address[16];
    int fd = -1;
    int error = host::Accept(st->fd, &fd, address);
    if (error) {
        Layer().lastError = error;
        return INVALID_SOCKET;
    }
    // With no room for the 16 address bytes the accept still succeeds, and the caller's buffer and
    // length stay untouched.
    if (addr && addrlen && *addrlen >= 16) {
        std::memcpy(addr->data, address, 16);
        *addrlen = 16;
    }
    SOCKET accepted = static_cast<SOCKET>(fd);
    // The accepted socket starts with no events selected and posts nothing until WSAAsyncSelect is
    // called on it.
    TSocketState state;
    state.fd = fd;
    state.connected = true;
    Layer().sockets[accepted] = state;
    return accepted;
}

int connect(SOCKET s, const SOCKADDR* name, int namelen) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    // Only streams are held to one connect; a datagram socket may connect again to change its
    // default peer.
    if (!st->datagram && (st->connected || st->connecting))
        return Fail(st->connected ? WSAEISCONN : WSAEALREADY);
    int error = host::Connect(st->fd, name ? name->data : nullptr, namelen);
    if (st->datagram)
        return ReturnResult(error);
    if (!st->nonBlocking) {
        if (error == 0)
            st->connected = true;
        return ReturnResult(error);
    }
    if (error != 0 && error != WSAEWOULDBLOCK)
        return Fail(error);
    // Finished at once or not: the end is reported as FD_CONNECT either way.
    st->connecting = true;
    // The connected flag waits for Evaluate, which sets it when a poll finds the socket writable
    // without an error.
    return Fail(WSAEWOULDBLOCK);
}

int send(SOCKET s, const void* buf, int len, int flags) {
    return sendto(s, buf, len, flags, nullptr, 0);
}

int recv(SOCKET s, void* buf, int len, int flags) {
    return recvfrom(s, buf, len, flags, nullptr, nullptr);
}

int sendto(SOCKET s, const void* buf, int len, int flags, const SOCKADDR* to, int tolen) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    if (len < 0 || (len > 0 && !buf))
        return Fail(WSAEFAULT);
    int sent = 0;
    // A target given for a stream is ignored, since its peer is fixed by the connection.
    const std::uint8_t* target = (st->datagram && to) ? to->data : nullptr;
    int error = host::Send(st->fd, buf, len, flags, target, tolen, &sent);
    // Only a send that would block asks for another FD_WRITE. A program that stops sending earlier
    // gets none, so it should send until it sees WSAEWOULDBLOCK.
    if (error == WSAEWOULDBLOCK)
        st->writeEnabled = true;
    if (error)
        return Fail(error);
    return sent;
}

int recvfrom(SOCKET s, void* buf, int len, int flags, SOCKADDR* from, int* fromlen) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    // Enabled before any check, so a failed call also lets FD_READ come again, and bytes left
    // unread are announced by the next poll.
    st->readEnabled = true;
    if (len < 0 || (len > 0 && !buf))
        return Fail(WSAEFAULT);
    // Checked before the host receives, so a bad address argument does not use up a datagram.
    if (from && (!fromlen || *fromlen < 16))
        return Fail(WSAEFAULT);
    // A stream has one peer: the address is left alone, as Winsock does.
    if (!st->datagram)
        from = nullptr;
    std::uint8_t address[16];
    int received = 0;
    int error = host::Receive(st->fd, buf, len, flags, st->datagram, from ? address : nullptr, &received);
    // WSAEMSGSIZE means the datagram was longer than the buffer; its sender is still known, so the
    // address is filled in although the call fails.
    if (from && (error == 0 || error == WSAEMSGSIZE)) {
        std::memcpy(from->data, address, 16);
        *fromlen = 16;
    }
    if (error)
        return Fail(error);
    return received;
}

int setsockopt(SOCKET s, int level, int optname, const void* optval, int optlen) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    if (level != SOL_SOCKET)
        return Fail(WSAENOPROTOOPT);
    if (!optval || optlen < 1)
        return Fail(WSAEFAULT);
    int value = 0;
    // An option shorter than four bytes is read from its first byte alone.
    if (optlen >= 4) {
        std::memcpy(&value, optval, 4);
    } else {
        value = *static_cast<const std::uint8_t*>(optval);
    }
    // The two timeouts keep their number, while other options reach the host as 0 or 1: 250 stays
    // 250 for a timeout and becomes 1 otherwise.
    if (optname == SO_SNDTIMEO || optname == SO_RCVTIMEO)
        return ReturnResult(host::SetOption(st->fd, optname, value));
    return ReturnResult(host::SetOption(st->fd, optname, value != 0 ? 1 : 0));
}

int getsockname(SOCKET s, SOCKADDR* name, int* namelen) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    if (!name || !namelen || *namelen < 16)
        return Fail(WSAEFAULT);
    int error = host::GetName(st->fd, false, name->data);
    if (error)
        return Fail(error);
    *namelen = 16;
    return 0;
}

int getpeername(SOCKET s, SOCKADDR* name, int* namelen) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    if (!name || !namelen || *namelen < 16)
        return Fail(WSAEFAULT);
    int error = host::GetName(st->fd, true, name->data);
    if (error)
        return Fail(error);
    *namelen = 16;
    return 0;
}

int ioctlsocket(SOCKET s, std::uint32_t cmd, std::uint32_t* argp) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    if (!argp)
        return Fail(WSAEFAULT);
    if (cmd == FIONREAD)
        return ReturnResult(host::BytesWaiting(st->fd, argp));
    if (cmd == FIONBIO) {
        bool nonBlocking = *argp != 0;
        // A selected socket must stay non-blocking, so the selection has to be cancelled with an
        // empty event mask first.
        if (!nonBlocking && st->selected)
            return Fail(WSAEINVAL);
        int error = host::SetNonBlocking(st->fd, nonBlocking);
        if (error)
            return Fail(error);
        st->nonBlocking = nonBlocking;
        return 0;
    }
    return Fail(WSAEINVAL);
}

int WSAAsyncSelect(SOCKET s, UINT message, DWORD events) {
    TSocketState* st = Find(s);
    if (!st)
        return SOCKET_ERROR;
    // Messages queued under the previous selection carry its message number and must not arrive
    // after the change.
    PurgeSocket(s);
    if (events == 0) {
        // The socket stays non-blocking; FIONBIO can now turn that off.
        st->selected = false;
        st->mask = 0;
        return 0;
    }
    if (!st->nonBlocking) {
        int error = host::SetNonBlocking(st->fd, true);
        if (error)
            return Fail(error);
        st->nonBlocking = true;
    }
    st->selected = true;
    st->message = message;
    st->mask = events;
    // A new selection enables every event again; write is possible at once on
    // a datagram socket or a connected stream.
    st->readEnabled = true;
    st->acceptEnabled = true;
    // A stream still connecting gets its write event from Evaluate once the connect ends.
    // closeReported is not reset, so selecting again after a close brings no second FD_CLOSE.
    st->writeEnabled = st->datagram || st->connected;
    return 0;
}

int PollSocketMessages(DWORD timeoutMs) {
    TLayer& layer = Layer();
    // Messages already waiting must not be delayed, so the host is only looked at, without a wait.
    if (!layer.queue.empty())
        timeoutMs = 0;
    // The two lists run in step: owners[i] is the socket that entries[i] watches.
    std::vector<host::TPollEntry> entries;
    std::vector<SOCKET> owners;
    for (auto& [s, st] : layer.sockets) {
        unsigned wanted = 0;
        if (Interest(st, &wanted)) {
            entries.push_back(host::TPollEntry{st.fd, wanted, 0});
            owners.push_back(s);
        }
    }
    // Without the cap a large value would turn negative as an int: 0xFFFFFFFF becomes 0x7FFFFFFF,
    // a wait of about 24 days.
    int timeout = timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
    int n = host::Poll(entries.data(), entries.size(), timeout);
    if (n > 0) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto it = layer.sockets.find(owners[i]);
            if (it != layer.sockets.end())
                Evaluate(owners[i], it->second, entries[i].happened);
        }
    }
    // Counts everything in the queue, including messages left from earlier polls.
    return static_cast<int>(layer.queue.size());
}

BOOL GetSocketMessage(SOCKETMSG* msg) {
    std::deque<SOCKETMSG>& queue = Layer().queue;
    if (queue.empty())
        return FALSE;
    // With a null msg the front message is dropped unseen.
    if (msg)
        *msg = queue.front();
    queue.pop_front();
    return TRUE;
}

// Works across all sockets that use this number. Dropping a message does not enable its event
// again; that still takes the matching call or a new selection.
void PurgeSocketMessages(UINT message) {
    std::deque<SOCKETMSG>& queue = Layer().queue;
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->message == message)
            it = queue.erase(it);
        else
            ++it;
    }
}

int GetHostByName(const char* name, DWORD timeoutMs, std::uint32_t* address) {
    // The lookups return their error directly and leave the last error alone.
    if (Layer().startCount == 0)
        return WSANOTINITIALISED;
    if (!name || !address)
        return WSAEFAULT;
    auto lookup = std::make_shared<TLookup>();
    // Read once on the calling thread, so a hook changed later does not affect a lookup already
    // started.
    THostNameHook hook = Layer().nameHook.load();
    try {
        // The name is copied because the caller's string may be gone when a timed-out lookup still
        // runs. The slow lookup itself runs without the mutex, which covers only the storing of
        // its result.
        std::thread([lookup, hook, text = std::string(name)] {
            std::uint32_t found = 0;
            int error = hook ? hook(text.c_str(), &found) : host::LookupName(text.c_str(), &found);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->error = error;
            lookup->address = found;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (...) {
        // Reached when the helper thread cannot be started.
        return WSANO_RECOVERY;
    }
    int error = WaitForLookup(lookup, timeoutMs);
    if (error == 0) {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        *address = lookup->address;
    }
    return error;
}

int GetHostByAddr(std::uint32_t address, DWORD timeoutMs, char* name, std::uint32_t nameSize) {
    if (Layer().startCount == 0)
        return WSANOTINITIALISED;
    if (!name || nameSize == 0)
        return WSAEFAULT;
    auto lookup = std::make_shared<TLookup>();
    THostAddrHook hook = Layer().addrHook.load();
    try {
        std::thread([lookup, hook, address] {
            char found[1025] = {};
            int error = hook ? hook(address, found, sizeof(found))
                             : host::LookupAddress(address, found, sizeof(found));
            // Ends the text whatever the lookup left in the buffer, before it is copied into a
            // string.
            found[sizeof(found) - 1] = 0;
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->error = error;
            lookup->name = found;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (...) {
        return WSANO_RECOVERY;
    }
    int error = WaitForLookup(lookup, timeoutMs);
    if (error == 0) {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        std::size_t length = lookup->name.size();
        // A long name is cut to fit its terminator: with nameSize 8, "example.org" comes back as
        // "example".
        if (length >= nameSize)
            length = nameSize - 1;
        std::memcpy(name, lookup->name.data(), length);
        name[length] = 0;
    }
    return error;
}

void SetSocketsAvailable(bool available) {
    // Only WSAStartup looks at this, so a layer already started goes on working.
    Layer().available = available;
}

void SetHostLookupHooks(THostNameHook byName, THostAddrHook byAddress) {
    // A null hook brings back the host's own lookup.
    Layer().nameHook.store(byName);
    Layer().addrHook.store(byAddress);
}

} // namespace winsock

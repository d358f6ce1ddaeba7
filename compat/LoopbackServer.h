// A stream server on 127.0.0.1 that runs on a thread of its own, for tests
// whose game-thread code blocks on its peer (a blocking request and answer
// cannot be served by the same thread). It uses the host's sockets directly
// and none of the socket layer's state, so the two threads share nothing but
// what the handler itself shares.
#pragma once

#include "compat/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace winsock {

class CLoopbackServer {
public:
    // One accepted connection, blocking, each call bounded by the server's
    // time limit.
    class TConnection {
    public:
        // Exactly `length` bytes; false on the end of the stream, an error or
        // the time limit.
        bool Read(void* buffer, int length);
        bool Write(const void* data, int length);
        // The peer's IPv4 address as a u32 whose little-endian bytes are the
        // four numbers in their written order (127.0.0.1 is 0x0100007F).
        std::uint32_t GetPeerAddress() const { return m_peer; }

    private:
        friend class CLoopbackServer;
        TConnection(int fd, std::uint32_t peer, int timeoutMs)
            : m_fd(fd), m_peer(peer), m_timeoutMs(timeoutMs) {}
        int m_fd;
        std::uint32_t m_peer;
        int m_timeoutMs;
    };

    // Called on the server's thread for every accepted connection, one at a
    // time; the connection closes when it returns.
    using THandler = std::function<void(TConnection& connection)>;

    explicit CLoopbackServer(THandler handler, int timeoutMs = 5000);
    // Stops accepting, waits for the handler in progress and closes.
    ~CLoopbackServer();
    CLoopbackServer(const CLoopbackServer&) = delete;
    CLoopbackServer& operator=(const CLoopbackServer&) = delete;

    bool IsListening() const { return m_fd >= 0; }
    // The port the server listens on, in host byte order (0 when it failed).
    WORD GetPort() const { return m_port; }
    // Connections whose handler has returned.
    int GetServedCount() const { return m_served.load(); }

private:
    void Run();

    THandler m_handler;
    int m_timeoutMs;
    int m_fd = -1;
    WORD m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_served{0};
    std::thread m_thread;
};

} // namespace winsock

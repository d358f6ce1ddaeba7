#include "compat/LoopbackServer.h"

#include "compat/SocketHost.h"

#include <cstring>

namespace winsock {

namespace {

constexpr int kFamilyInet = 2;
constexpr int kStream = 1;
constexpr int kTcp = 6;
constexpr int kPollStep = 20; // ms between looks at the stop flag

// Waits until the socket can be read (or written); false after the limit.
bool WaitFor(int fd, unsigned wanted, int timeoutMs) {
    host::TPollEntry entry{fd, wanted, 0};
    int result = host::Poll(&entry, 1, timeoutMs);
    // A hang-up or error also counts as ready, so the next socket call meets it without waiting
    // out the limit.
    return result > 0 && (entry.happened & (wanted | host::kPollHangUp | host::kPollError)) != 0;
}

} // namespace

bool CLoopbackServer::TConnection::Read(void* buffer, int length) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    int done = 0;
    while (done < length) {
        // The limit starts afresh for each piece received.
        if (!WaitFor(m_fd, host::kPollIn, m_timeoutMs))
            return false;
        int received = 0;
        if (host::Receive(m_fd, bytes + done, length - done, 0, false, nullptr, &received) != 0 ||
            received == 0)
            return false;
        done += received;
    }
    return true;
}

bool CLoopbackServer::TConnection::Write(const void* data, int length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    int done = 0;
    while (done < length) {
        if (!WaitFor(m_fd, host::kPollOut, m_timeoutMs))
            return false;
        int sent = 0;
        if (host::Send(m_fd, bytes + done, length - done, 0, nullptr, 0, &sent) != 0 || sent == 0)
            return false;
        done += sent;
    }
    return true;
}

CLoopbackServer::CLoopbackServer(THandler handler, int timeoutMs)
    : m_handler(std::move(handler)), m_timeoutMs(timeoutMs) {
    int fd = -1;
    if (host::Socket(kFamilyInet, kStream, kTcp, &fd) != 0)
        return;
    // Bytes 2 and 3, the port, stay zero so the system picks a free one, which GetName reads back.
    std::uint8_t address[16] = {};
    address[0] = kFamilyInet;
    address[4] = 127;
    address[7] = 1;
    std::uint8_t bound[16] = {};
    if (host::Bind(fd, address, sizeof(address)) != 0 || host::Listen(fd, 8) != 0 ||
        host::GetName(fd, false, bound) != 0) {
        host::Close(fd);
        return;
    }
    m_fd = fd;
    // High byte first: 0x1F and 0x90 give 0x1F90, port 8080.
    m_port = static_cast<WORD>((bound[2] << 8) | bound[3]);
    m_thread = std::thread([this] { Run(); });
}

CLoopbackServer::~CLoopbackServer() {
    // The join comes before the close because Run still polls m_fd until it sees the flag.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        host::Close(m_fd);
}

void CLoopbackServer::Run() {
    while (!m_stop) {
        if (!WaitFor(m_fd, host::kPollIn, kPollStep))
            continue;
        int accepted = -1;
        std::uint8_t peer[16] = {};
        if (host::Accept(m_fd, &accepted, peer) != 0)
            continue;
        std::uint32_t address;
        std::memcpy(&address, peer + 4, 4);
        TConnection connection(accepted, address, m_timeoutMs);
        m_handler(connection);
        host::Close(accepted);
        ++m_served;
    }
}

} // namespace winsock

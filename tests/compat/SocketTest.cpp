// The socket layer's own rules, on loopback sockets with ports the system
// picks. The network service's tests cover the event edges through the gates.
#include "compat/Socket.h"

#include "engine/core/ByteOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace winsock;

constexpr UINT kMessage = 0x0400;

SOCKADDR Loopback(WORD port) {
    SOCKADDR address{};
    address.data[0] = AF_INET;
    StoreBE16(address.data + 2, port); // network byte order
    address.data[4] = 127;
    address.data[7] = 1;
    return address;
}

// Reads back the port a socket really has, which is how a test learns a port the system picked. It
// returns 0 when the socket has no readable address.
WORD PortOf(SOCKET s) {
    SOCKADDR address{};
    int length = sizeof(address);
    if (getsockname(s, &address, &length) != 0)
        return 0;
    return LoadBE16(address.data + 2);
}

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(1, 1)), 0); }
    void TearDown() override {
        for (SOCKET s : m_sockets)
            closesocket(s);
        // The message queue is not tied to one socket, so whatever is left over would otherwise
        // turn up in the next test.
        while (GetSocketMessage(nullptr)) {
        }
        WSACleanup();
    }

    // Hands the socket to TearDown for closing. INVALID_SOCKET passes through unrecorded, so the
    // caller can still test for it.
    SOCKET Track(SOCKET s) {
        if (s != INVALID_SOCKET)
            m_sockets.push_back(s);
        return s;
    }

    // A connected pair: a blocking client and the accepted server socket.
    void Pair(SOCKET* client, SOCKET* server) {
        // The order of the Track calls fixes the places in m_sockets: listener 0, client 1, server
        // 2.
        SOCKET listener = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        SOCKADDR any = Loopback(0);
        ASSERT_EQ(bind(listener, &any, sizeof(any)), 0);
        ASSERT_EQ(listen(listener, 5), 0);
        *client = Track(socket(AF_INET, SOCK_STREAM, 0));
        SOCKADDR target = Loopback(PortOf(listener));
        ASSERT_EQ(connect(*client, &target, sizeof(target)), 0);
        *server = Track(accept(listener, nullptr, nullptr));
        ASSERT_NE(*server, INVALID_SOCKET);
    }

    // Waits (briefly, a bounded number of times) for the next message.
    bool Next(SOCKETMSG* msg) {
        for (int i = 0; i < 250; ++i) {
            // The queue is looked at before each poll, so a message already waiting is returned
            // without any delay.
            if (GetSocketMessage(msg))
                return true;
            PollSocketMessages(20);
        }
        return false;
    }
    // Collects what arrives within a few short waits.
    std::vector<DWORD> Drain() {
        // Keeps the select word alone, which holds the event and its error code; an empty result
        // means nothing more was reported.
        std::vector<DWORD> events;
        for (int i = 0; i < 3; ++i) {
            PollSocketMessages(5);
            SOCKETMSG msg;
            while (GetSocketMessage(&msg))
                events.push_back(msg.select);
        }
        return events;
    }

    std::vector<SOCKET> m_sockets;
};

TEST(SocketStartTest, TheLayerStartsForVersionOnePointOneAndCanBeSwitchedOff) {
    // Needs a layer that has not been started, so each earlier test must have balanced its
    // WSAStartup with a WSACleanup.
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0)), WSAVERNOTSUPPORTED);
    SetSocketsAvailable(false);
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1)), WSASYSNOTREADY);
    SetSocketsAvailable(true);
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2)), 0);
    EXPECT_EQ(socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    // TCP is a stream protocol and does not fit a datagram socket.
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, IPPROTO_TCP), INVALID_SOCKET);
    EXPECT_EQ(closesocket(12345), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(WSACleanup(), 0);
    // The two refused starts do not count: one successful WSAStartup allows one WSACleanup, and
    // the second has nothing left to end.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST_F(SocketTest, TheCloseComesOnceAndOnlyAfterTheDataIsRead) {
    SOCKET client, server;
    Pair(&client, &server);
    ASSERT_EQ(WSAAsyncSelect(server, kMessage, FD_READ | FD_CLOSE), 0);
    ASSERT_EQ(send(client, "x", 1, 0), 1);
    closesocket(client);
    // Index 1 is the client, by the order in which Pair tracks its sockets. It is already closed,
    // and TearDown must not close that handle a second time.
    m_sockets.erase(m_sockets.begin() + 1);
    SOCKETMSG msg{};
    ASSERT_TRUE(Next(&msg));
    EXPECT_EQ(msg.message, kMessage);
    EXPECT_EQ(msg.socket, server);
    EXPECT_EQ(msg.select, WSAMAKESELECTREPLY(FD_READ, 0));
    // The peer has closed, but its byte "x" is still unread, so the close is held back; the
    // pending byte is not announced twice either.
    EXPECT_TRUE(Drain().empty());

    char buffer[4];
    // Taking the last byte is what lets the FD_CLOSE through.
    ASSERT_EQ(recv(server, buffer, sizeof(buffer), 0), 1);
    ASSERT_TRUE(Next(&msg));
    EXPECT_EQ(msg.select, WSAMAKESELECTREPLY(FD_CLOSE, 0));
    // A result of 0 is the normal end of the stream, and reading it does not bring a second
    // FD_CLOSE.
    EXPECT_EQ(recv(server, buffer, sizeof(buffer), 0), 0);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(SocketTest, ASelectedSocketStaysNonBlockingUntilTheSelectionEnds) {
    SOCKET client, server;
    Pair(&client, &server);
    ASSERT_EQ(WSAAsyncSelect(server, kMessage, FD_READ), 0);
    char buffer[4];
    // Nothing was sent, so a blocking socket would hang here; the selection has made it
    // non-blocking.
    EXPECT_EQ(recv(server, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // FIONBIO with 0 asks for blocking mode, which is refused while a selection is in force.
    std::uint32_t blocking = 0;
    EXPECT_EQ(ioctlsocket(server, FIONBIO, &blocking), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    // An empty event mask ends the selection, and the very same ioctlsocket request is then
    // accepted.
    ASSERT_EQ(WSAAsyncSelect(server, 0, 0), 0);
    EXPECT_EQ(ioctlsocket(server, FIONBIO, &blocking), 0);
    ASSERT_EQ(send(client, "ab", 2, 0), 2);
    EXPECT_EQ(recv(server, buffer, sizeof(buffer), 0), 2);
}

TEST_F(SocketTest, MessagesOfASocketGoWhenItsSelectionChangesOrItCloses) {
    SOCKET a = Track(socket(AF_INET, SOCK_DGRAM, 0));
    SOCKET b = Track(socket(AF_INET, SOCK_DGRAM, 0));
    ASSERT_EQ(WSAAsyncSelect(a, kMessage, FD_WRITE), 0);
    ASSERT_EQ(WSAAsyncSelect(b, kMessage + 1, FD_WRITE), 0);
    // A fresh datagram socket can be written to at once, so a poll without waiting queues one
    // FD_WRITE for each of the two.
    ASSERT_EQ(PollSocketMessages(0), 2);
    // Neither message is read. Selecting again drops the one of a, and the purge by message number
    // drops the one of b, so the queue ends up empty.
    ASSERT_EQ(WSAAsyncSelect(a, kMessage, FD_READ), 0);
    PurgeSocketMessages(kMessage + 1);
    EXPECT_FALSE(GetSocketMessage(nullptr));
}

TEST_F(SocketTest, AStreamReceiveLeavesTheAddressAlone) {
    SOCKET client, server;
    Pair(&client, &server);
    ASSERT_EQ(send(client, "q", 1, 0), 1);
    // Port 99 is a marker: had the receive written the peer's address, the comparison of all 16
    // bytes would show it.
    SOCKADDR from = Loopback(99);
    int length = sizeof(from);
    char buffer[2];
    ASSERT_EQ(recvfrom(server, buffer, sizeof(buffer), 0, &from, &length), 1);
    SOCKADDR unchanged = Loopback(99);
    EXPECT_EQ(std::memcmp(from.data, unchanged.data, 16), 0);
}

// Sockets that allow reuse could be handed one port the system picked, and
// then a datagram for one reaches the other: a picked port (by a bind to port
// 0 or by the first send) is never shared; a fixed port still may be.
TEST_F(SocketTest, APortTheSystemPickedIsNotSharedEvenWhereReuseIsAllowed) {
    // Every socket in this test allows reuse, so a refused bind below cannot be put down to a
    // missing option.
    auto reusing = [&] {
        SOCKET s = Track(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        int on = 1;
        EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)), 0);
        return s;
    };
    SOCKET bound = reusing();
    SOCKADDR any = Loopback(0);
    ASSERT_EQ(bind(bound, &any, sizeof(any)), 0);
    SOCKET sender = reusing();
    SOCKADDR target = Loopback(PortOf(bound));
    // The sender was not bound, so this first send is what gives it a port; PortOf can read it
    // afterwards.
    ASSERT_EQ(sendto(sender, "q", 1, 0, &target, sizeof(target)), 1);
    for (SOCKET picked : {bound, sender}) {
        SOCKET intruder = reusing();
        SOCKADDR same = Loopback(PortOf(picked));
        EXPECT_EQ(bind(intruder, &same, sizeof(same)), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    }
    // Two sockets asking for one fixed port share it.
    SOCKET first = reusing();
    SOCKET second = reusing();
    // The port is read while the socket is still open. Once that is closed, the same number is
    // free and is asked for explicitly, which makes it a fixed port.
    SOCKADDR fixed = Loopback(PortOf(bound));
    closesocket(bound);
    // Already closed, so it must leave the list before TearDown runs.
    m_sockets.erase(std::find(m_sockets.begin(), m_sockets.end(), bound));
    ASSERT_EQ(bind(first, &fixed, sizeof(fixed)), 0);
    EXPECT_EQ(bind(second, &fixed, sizeof(fixed)), 0);
}

TEST_F(SocketTest, ABlockingReceiveWithATimeLimitGivesUpAsWouldBlock) {
    SOCKET client = INVALID_SOCKET, server = INVALID_SOCKET;
    Pair(&client, &server);
    int limit = 20; // ms
    ASSERT_EQ(setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)), 0);
    ASSERT_EQ(setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)), 0);
    char buffer[4];
    // Nothing has been sent, so without the limit this call would wait for good. The timeout is
    // reported with the same error as a non-blocking receive.
    EXPECT_EQ(recv(server, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // What does come is read as before.
    ASSERT_EQ(send(client, "ab", 2, 0), 2);
    EXPECT_EQ(recv(server, buffer, sizeof(buffer), 0), 2);
}

// Set by the test while the lookup is still looping on another thread, hence atomic.
std::atomic<bool> g_releaseLookup{false};

// Plays a name server that does not answer until the test releases it; then it gives address 1 and
// returns 0.
int SlowLookup(const char*, std::uint32_t* address) {
    while (!g_releaseLookup.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    *address = 1;
    return 0;
}

TEST_F(SocketTest, ALookupThatTakesTooLongCountsAsTryAgain) {
    g_releaseLookup = false;
    SetHostLookupHooks(SlowLookup, nullptr);
    std::uint32_t address = 0;
    // The hook cannot return before the flag is set further down, so this call comes back because
    // its limit of 10 has run out.
    EXPECT_EQ(GetHostByName("slow", 10, &address), WSATRY_AGAIN);
    EXPECT_EQ(address, 0u);
    // Lets the abandoned lookup leave its loop, which would otherwise go on after the test.
    g_releaseLookup = true;
    SetHostLookupHooks(nullptr, nullptr);
}

} // namespace

// The TCP/IP and IPX gates over loopback sockets: the order of their events,
// datagrams, connections, and the IPX gate that this platform cannot offer.
#include "game/net/TCPGate.h"

#include "NetTestSupport.h"
#include "game/net/IPXAddr.h"
#include "game/net/IPXGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using nettest::CEventLog;
using nettest::LoopbackAddress;

// Tests here drive gates through the base fixture's helpers. A check that no further event comes
// follows a PumpSettle, because right after PumpUntil a surplus event could still be on its way.
class TCPGateTest : public nettest::NetFixture {};

TEST_F(TCPGateTest, AReadEventComesOncePerReadableStateAndAgainAfterEachReceive) {
    auto listener = MakeListener();
    std::unique_ptr<CTCPGate> client, server;
    Connect(*listener, &client, &server);
    CEventLog log;
    server->SetReceiverObject(&log);
    ASSERT_EQ(server->Open(NETMASK_READCLOSE), 0);
    DWORD sent = 0;
    // Sends "abc" and waits for its event. "def" then arrives while "abc" is unread, so the stream
    // was readable all along and the count must stay at 1.
    ASSERT_EQ(client->Send("abc", 3, &sent, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(NETEV_READ) == 1; }));
    ASSERT_EQ(client->Send("def", 3, &sent, nullptr), 0);
    PumpSettle();
    EXPECT_EQ(log.Count(NETEV_READ), 1u);

    char buffer[16];
    DWORD received = 0;
    // Takes 2 of the 6 bytes. Nothing new arrives afterwards, so the second event can only come
    // from the receive itself, which re-arms the event while "cdef" is still waiting.
    ASSERT_EQ(server->Receive(buffer, 2, &received, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(NETEV_READ) == 2; }));
    DWORD waiting = 0;
    ASSERT_EQ(server->GetAvailable(&waiting), 0);
    EXPECT_EQ(waiting, 4u);
    // This receive empties the stream. It re-arms the event too, but with nothing left to read no
    // third one may follow.
    ASSERT_EQ(server->Receive(buffer, sizeof(buffer), &received, nullptr), 0);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::memcmp(buffer, "cdef", 4), 0);
    PumpSettle();
    EXPECT_EQ(log.Codes(), (std::vector<DWORD>{NETEV_READ, NETEV_READ}));
    EXPECT_EQ(log.entries[0].source, server.get());
}

TEST_F(TCPGateTest, AWriteEventComesAfterOpenAndThenOnlyAfterASendThatWouldBlock) {
    auto listener = MakeListener();
    std::unique_ptr<CTCPGate> client, server;
    Connect(*listener, &client, &server);
    CEventLog log;
    server->SetReceiverObject(&log);
    ASSERT_EQ(server->Open(NETMASK_READWRITECLOSE), 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(NETEV_WRITE) == 1; }));
    PumpSettle();
    EXPECT_EQ(log.Count(NETEV_WRITE), 1u);

    // Sends that go through enable nothing; the first one that would block does.
    std::vector<char> chunk(65536, 'x');
    TNetError result = 0;
    // The client reads nothing during this loop, so the socket buffers fill up until a send is
    // refused. The bound of 100000 chunks makes a socket that never blocks fail the assertion
    // below instead of looping forever.
    for (int i = 0; i < 100000 && result == 0; ++i) {
        DWORD sent = 0;
        result = server->Send(chunk.data(), static_cast<DWORD>(chunk.size()), &sent, nullptr);
    }
    ASSERT_EQ(result, NETERR_WOULDBLOCK);
    // Nothing has been drained yet, so the refused send alone must not bring a write event; the
    // socket first has to become writable again.
    PumpSettle();
    EXPECT_EQ(log.Count(NETEV_WRITE), 1u);

    std::vector<char> sink(chunk.size());
    // The client drains the stream inside the condition, because the server gets room to write
    // only as the client reads. Receive is called only when GetAvailable reports bytes, so it
    // can't stall the pump, and each read is capped at the size of the sink.
    ASSERT_TRUE(PumpUntil(
        [&] {
            DWORD waiting = 0;
            while (client->GetAvailable(&waiting) == 0 && waiting > 0) {
                DWORD received = 0;
                client->Receive(sink.data(), std::min<DWORD>(waiting, static_cast<DWORD>(sink.size())),
                                &received, nullptr);
            }
            return log.Count(NETEV_WRITE) == 2;
        },
        500));
    PumpSettle();
    EXPECT_EQ(log.Codes(), (std::vector<DWORD>{NETEV_WRITE, NETEV_WRITE}));
}

// The gate is neither bound nor connected here: opening it is enough for the one write event,
// since a datagram socket can send at once.
TEST_F(TCPGateTest, ADatagramGateGetsOneWriteEventAfterOpen) {
    CTCPGate gate(NETGATE_DATAGRAM);
    CEventLog log;
    gate.SetReceiverObject(&log);
    ASSERT_EQ(gate.Open(NETMASK_READWRITECLOSE), 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(NETEV_WRITE) == 1; }));
    PumpSettle();
    EXPECT_EQ(log.Codes(), (std::vector<DWORD>{NETEV_WRITE}));
}

TEST_F(TCPGateTest, AnAcceptEventComesAgainOnlyAfterAnAccept) {
    auto listener = MakeListener();
    CEventLog log;
    listener->SetReceiverObject(&log);
    ASSERT_EQ(listener->Open(NETMASK_ACCEPT), 0);
    // The port is read back from the listener's socket, so the test depends on no fixed port
    // number.
    CTCPAddr address = LoopbackAddress(nettest::LocalPort(*listener));
    CTCPGate first(NETGATE_STREAM), second(NETGATE_STREAM);
    // Both connections wait in the listener's queue before the first pump. Two waiting connections
    // still give one event, and the second event has to wait for the first Accept.
    ASSERT_EQ(first.Connect(&address), 0);
    ASSERT_EQ(second.Connect(&address), 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(NETEV_ACCEPT) == 1; }));
    PumpSettle();
    EXPECT_EQ(log.Count(NETEV_ACCEPT), 1u);

    CNetGate* a = nullptr;
    ASSERT_EQ(listener->Accept(&a), 0);
    // Accept hands the new gate over as a raw pointer, and the test owns it from here on.
    std::unique_ptr<CNetGate> acceptedA(a);
    EXPECT_NE(a->IsA(CLASSID_CTCPGate), nullptr);
    EXPECT_EQ(a->GetType(), NETGATE_STREAM);
    EXPECT_TRUE(a->IsUsable());
    ASSERT_TRUE(PumpUntil([&] { return log.Count(NETEV_ACCEPT) == 2; }));

    CNetGate* b = nullptr;
    ASSERT_EQ(listener->Accept(&b), 0);
    std::unique_ptr<CNetGate> acceptedB(b);
    // The second Accept empties the queue, so it re-arms the event without causing one. A third
    // Accept then finds nothing and must leave its output pointer null.
    PumpSettle();
    EXPECT_EQ(log.Count(NETEV_ACCEPT), 2u);
    CNetGate* none = nullptr;
    EXPECT_EQ(listener->Accept(&none), NETERR_WOULDBLOCK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(TCPGateTest, AConnectIsReportedOnceAndThenTheGateMayWrite) {
    auto listener = MakeListener();
    CTCPGate client(NETGATE_STREAM);
    CEventLog log;
    client.SetReceiverObject(&log);
    // The gate is opened before it connects, so Connect may return 0 while the connection is still
    // being made. The outcome then arrives as an event, and the connect event must come before the
    // write event.
    ASSERT_EQ(client.Open(NETMASK_ALL), 0);
    CTCPAddr address = LoopbackAddress(nettest::LocalPort(*listener));
    EXPECT_EQ(client.Connect(&address), 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(NETEV_WRITE) == 1; }));
    PumpSettle();
    EXPECT_EQ(log.Codes(), (std::vector<DWORD>{NETEV_CONNECT, NETEV_WRITE}));

    CNetAddr* local = nullptr;
    CNetAddr* peer = nullptr;
    ASSERT_EQ(client.GetLocalAddress(&local), 0);
    ASSERT_EQ(client.GetPeerAddress(&peer), 0);
    // Both address objects were handed out as raw pointers that the caller must delete.
    std::unique_ptr<CNetAddr> localOwner(local), peerOwner(peer);
    EXPECT_NE(peer->IsA(CLASSID_CTCPAddr), nullptr);
    EXPECT_EQ(static_cast<CTCPAddr*>(peer)->GetHost(), nettest::kLoopback);
    EXPECT_EQ(static_cast<CTCPAddr*>(peer)->GetPort(), nettest::LocalPort(*listener));
    // The client was never bound by the test, so its port is one that the system picked while
    // connecting; 0 would mean that the local address wasn't read from the socket.
    EXPECT_NE(static_cast<CTCPAddr*>(local)->GetPort(), 0);
}

TEST_F(TCPGateTest, ARefusedConnectEndsInASocketError) {
    // A bound stream socket that does not listen refuses every connection.
    CTCPGate refuser(NETGATE_STREAM);
    // Port 0 lets the system choose a free port. The refuser then holds that port for the whole
    // test, so no other listener can take it and accept the connection.
    CTCPAddr any = LoopbackAddress(0);
    ASSERT_EQ(refuser.Bind(&any), 0);
    CTCPAddr address = LoopbackAddress(nettest::LocalPort(refuser));

    CTCPGate client(NETGATE_STREAM);
    CEventLog log;
    client.SetReceiverObject(&log);
    ASSERT_EQ(client.Open(NETMASK_ALL), 0);
    TNetError result = client.Connect(&address);
    // A refusal can show up in two ways: at once as the result of Connect, or later as an event
    // that carries the error in dwValue. In the second case the mask lets every event through, and
    // still no connect or write event may appear.
    if (result == 0) {
        ASSERT_TRUE(PumpUntil([&] { return log.Count(NETEV_SOCKETERROR) == 1; }));
        PumpSettle();
        EXPECT_EQ(log.Codes(), (std::vector<DWORD>{NETEV_SOCKETERROR}));
        EXPECT_EQ(log.entries[0].event.dwValue, static_cast<DWORD>(NETERR_CONNREFUSED));
    } else {
        EXPECT_EQ(result, NETERR_CONNREFUSED);
    }
}

TEST_F(TCPGateTest, TheEndOfAStreamReadsAsPeerClosed) {
    auto listener = MakeListener();
    std::unique_ptr<CTCPGate> client, server;
    Connect(*listener, &client, &server);
    // Destroying the client's gate closes its end of the connection.
    client.reset();
    char buffer[4];
    // Starts at 7 so that the check for 0 proves that Receive stores a count even when it fails.
    DWORD received = 7;
    EXPECT_EQ(server->Receive(buffer, sizeof(buffer), &received, nullptr), NETERR_PEERCLOSED);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(GetNetError(), NETERR_PEERCLOSED);
}

// A socket read of 0 bytes means the end of a stream, but on a datagram socket it is just an empty
// datagram. The gate has to tell the two apart.
TEST_F(TCPGateTest, AnEmptyDatagramIsDroppedNotTakenForAClose) {
    CTCPGate sender(NETGATE_DATAGRAM), receiver(NETGATE_DATAGRAM);
    CTCPAddr any = LoopbackAddress(0);
    ASSERT_EQ(receiver.Bind(&any), 0);
    // The sender is bound as well, so its port is known and can be compared with the source
    // address that Receive fills in.
    ASSERT_EQ(sender.Bind(&any), 0);
    std::vector<TNetError> results;
    std::vector<std::string> payloads;
    CTCPAddr source;
    CEventLog log;
    // Reads once for each read event, from inside the handler. The empty datagram uses up the
    // first event and gives NETERR_WOULDBLOCK; that receive re-arms the event, and the second one
    // delivers "hi".
    log.answer = [&](CNetGate* gate, tagNetEvent* event) {
        if (event->dwCode == NETEV_READ) {
            char buffer[32];
            DWORD received = 0;
            TNetError result = gate->Receive(buffer, sizeof(buffer), &received, &source);
            results.push_back(result);
            if (result == 0)
                payloads.emplace_back(buffer, received);
        }
        return 0;
    };
    receiver.SetReceiverObject(&log);
    ASSERT_EQ(receiver.Open(NETMASK_READ), 0);
    CTCPAddr target = LoopbackAddress(nettest::LocalPort(receiver));
    DWORD sent = 9;
    ASSERT_EQ(sender.Send("", 0, &sent, &target), 0);
    EXPECT_EQ(sent, 0u);
    ASSERT_EQ(sender.Send("hi", 2, &sent, &target), 0);
    // Waits for a payload and not for a result, because the empty datagram adds a result first
    // without any payload.
    ASSERT_TRUE(PumpUntil([&] { return !payloads.empty(); }));
    EXPECT_EQ(results, (std::vector<TNetError>{NETERR_WOULDBLOCK, 0}));
    EXPECT_EQ(payloads, (std::vector<std::string>{"hi"}));
    EXPECT_EQ(source.GetPort(), nettest::LocalPort(sender));
    EXPECT_EQ(source.GetHost(), nettest::kLoopback);
}

// Ten bytes don't fit the buffer of 4. The first Receive reports the error and the rest of that
// datagram is gone, so the second Receive gives "ok" and not "4567".
TEST_F(TCPGateTest, ADatagramLongerThanTheBufferIsRefusedAndDropped) {
    CTCPGate sender(NETGATE_DATAGRAM), receiver(NETGATE_DATAGRAM);
    CTCPAddr any = LoopbackAddress(0);
    ASSERT_EQ(receiver.Bind(&any), 0);
    CTCPAddr target = LoopbackAddress(nettest::LocalPort(receiver));
    DWORD sent = 0;
    ASSERT_EQ(sender.Send("0123456789", 10, &sent, &target), 0);
    ASSERT_EQ(sender.Send("ok", 2, &sent, &target), 0);
    char buffer[4];
    DWORD received = 0;
    // The gate is not open, so its socket blocks until the datagram is there.
    EXPECT_EQ(receiver.Receive(buffer, sizeof(buffer), &received, nullptr), NETERR_MSGSIZE);
    EXPECT_EQ(receiver.Receive(buffer, sizeof(buffer), &received, nullptr), 0);
    EXPECT_EQ(received, 2u);
    EXPECT_EQ(std::memcmp(buffer, "ok", 2), 0);
}

TEST_F(TCPGateTest, IpxIsNotOfferedAndItsGatesRefuseEverything) {
    EXPECT_FALSE(IsIPXAvailable());
    EXPECT_TRUE(IsTCPAvailable());
    for (DWORD type : {NETGATE_DATAGRAM, NETGATE_STREAM}) {
        // Clears the last error, so the NETERR_AFNOSUPPORT checked below must have been set while
        // this gate was constructed.
        SetNetError(0);
        CIPXGate gate(type);
        EXPECT_FALSE(gate.IsUsable());
        EXPECT_EQ(GetNetError(), NETERR_AFNOSUPPORT);
        CIPXAddr address;
        address.SetAny();
        char buffer[4] = {};
        DWORD count = 0;
        CNetGate* accepted = nullptr;
        CNetAddr* found = nullptr;
        // The calls in a braced list run from left to right, so all ten are made in this order on
        // the same unusable gate.
        const TNetError results[] = {
            gate.Listen(),
            gate.Bind(&address),
            gate.Connect(&address),
            gate.Open(NETMASK_ALL),
            gate.Accept(&accepted),
            gate.Send(buffer, 4, &count, &address),
            gate.Receive(buffer, 4, &count, &address),
            gate.GetLocalAddress(&found),
            gate.GetPeerAddress(&found),
            gate.GetAvailable(&count),
        };
        for (TNetError result : results)
            EXPECT_EQ(result, NETERR_NOTOPEN);
        // The refusals have replaced the constructor's error as the last one, while the output
        // pointers stay null.
        EXPECT_EQ(GetNetError(), NETERR_NOTOPEN);
        EXPECT_EQ(accepted, nullptr);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(gate.GetSlot(), -1);
        EXPECT_NE(gate.IsA(CLASSID_CIPXGate), nullptr);
        EXPECT_NE(gate.IsA(CLASSID_CNetGate), nullptr);
        EXPECT_NE(gate.IsA(CLASSID_CNetCallBack), nullptr);
        EXPECT_EQ(gate.IsA(CLASSID_CTCPGate), nullptr);
    }
}

TEST_F(TCPGateTest, OpenAndCloseTakeAndFreeTheServiceSlot) {
    CTCPGate gate(NETGATE_DATAGRAM);
    EXPECT_TRUE(gate.IsClosed());
    ASSERT_EQ(gate.Open(NETMASK_READ), 0);
    EXPECT_FALSE(gate.IsClosed());
    // Keeps the slot number, because the gate forgets its own on Close and the service is asked
    // about it again afterwards.
    std::int32_t slot = gate.GetSlot();
    ASSERT_NE(m_service->GetSlot(slot), nullptr);
    EXPECT_EQ(m_service->GetSlot(slot)->pObject, &gate);
    EXPECT_EQ(gate.GetEventMask(), NETMASK_READ);
    // Opening again keeps the slot and changes the mask.
    ASSERT_EQ(gate.Open(NETMASK_READWRITECLOSE), 0);
    EXPECT_EQ(gate.GetSlot(), slot);
    EXPECT_EQ(gate.GetEventMask(), NETMASK_READWRITECLOSE);
    gate.Close();
    EXPECT_TRUE(gate.IsClosed());
    EXPECT_EQ(gate.GetSlot(), -1);
    EXPECT_EQ(gate.GetEventMask(), 0u);
    EXPECT_EQ(m_service->GetSlot(slot), nullptr);
    // Closed again, the socket blocks: a receive waits for its datagram.
    CTCPAddr any = LoopbackAddress(0);
    // Binding and receiving still work after Close, so Close gives up the slot and the events but
    // keeps the socket.
    ASSERT_EQ(gate.Bind(&any), 0);
    CTCPGate sender(NETGATE_DATAGRAM);
    CTCPAddr target = LoopbackAddress(nettest::LocalPort(gate));
    DWORD count = 0;
    ASSERT_EQ(sender.Send("z", 1, &count, &target), 0);
    char buffer[2];
    EXPECT_EQ(gate.Receive(buffer, sizeof(buffer), &count, nullptr), 0);
    EXPECT_EQ(count, 1u);
}

TEST_F(TCPGateTest, AGateFreesOnlyASlotThatIsStillItsOwn) {
    CTCPGate gate(NETGATE_DATAGRAM);
    ASSERT_EQ(gate.Open(NETMASK_READ), 0);
    std::int32_t slot = gate.GetSlot();
    // Replaces the service while the gate still remembers a slot number from the old one.
    DestroyNetService();
    m_service = CreateNetService(64);
    ASSERT_NE(m_service, nullptr);
    CEventLog other;
    // The new service must give out the same number, or the gate's stale slot would clash with
    // nothing and the test would prove nothing.
    ASSERT_EQ(m_service->RegisterObject(&other, NETSLOT_SOCKET), slot);
    // Close has to compare the slot's owner with the gate before freeing it. Going by the number
    // alone, it would remove the registration of the other object.
    gate.Close();
    EXPECT_NE(m_service->GetSlot(slot), nullptr);
    EXPECT_EQ(gate.GetSlot(), -1);
}

// A plain TEST without the fixture, so nothing has created the service; the first assertion makes
// sure that no earlier test left one behind.
TEST(TCPGateNoServiceTest, OpeningWithoutTheServiceFails) {
    ASSERT_EQ(GetNetService(), nullptr);
    CTCPGate gate(NETGATE_DATAGRAM);
    EXPECT_FALSE(gate.IsUsable()); // the socket layer is not started either
    EXPECT_EQ(GetNetError(), 3100);
    // Opens the base class itself, so that no derived class can answer before its check for the
    // service.
    CNetGate base(NETGATE_DATAGRAM);
    EXPECT_EQ(base.Open(NETMASK_READ), NETERR_NOTINITIALISED);
}

} // namespace

// The datagram faults of the settings (lost, doubled, held back) on real
// TCP/IP gates over 127.0.0.1, and BINDADDR's address for gates that bind
// to any address or connect.
#include "NetTestSupport.h"

#include "compat/Timer.h"
#include "game/net/DatagramFaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace nettest;

class DatagramFaultsTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        receiverGate = std::make_unique<CTCPGate>(NETGATE_DATAGRAM);
        senderGate = std::make_unique<CTCPGate>(NETGATE_DATAGRAM);
        CTCPAddr any = LoopbackAddress(0);
        ASSERT_EQ(receiver().Bind(&any), 0);
        ASSERT_EQ(sender().Bind(&any), 0);
        to = LoopbackAddress(LocalPort(receiver()));
    }
    void TearDown() override {
        receiverGate.reset();
        senderGate.reset();
        ResetNetSettings();
        NetFixture::TearDown();
    }
    // Sends `count` numbered datagrams, then gathers what arrives within
    // `ms` of pumping: their numbers in the order they came.
    std::vector<int> SendAndGather(int count, DWORD ms) {
        for (int i = 0; i < count; ++i) {
            BYTE datagram[4];
            std::memcpy(datagram, &i, sizeof i);
            DWORD sent = 0;
            EXPECT_EQ(sender().Send(datagram, sizeof datagram, &sent, &to), 0);
            EXPECT_EQ(sent, sizeof datagram);
        }
        std::vector<int> came;
        const DWORD until = GetTickCount() + ms;
        while (static_cast<std::int32_t>(GetTickCount() - until) < 0) {
            PumpNetMessages();
            BYTE datagram[16];
            DWORD received = 0;
            DWORD waiting = 0;
            while (receiver().GetAvailable(&waiting) == 0 && waiting > 0 &&
                   receiver().Receive(datagram, sizeof datagram, &received, nullptr) == 0 && received == 4) {
                int i = 0;
                std::memcpy(&i, datagram, sizeof i);
                came.push_back(i);
            }
            m_service->WaitForMessages(2);
        }
        return came;
    }

    CTCPGate& receiver() { return *receiverGate; }
    CTCPGate& sender() { return *senderGate; }

    // Made once the fixture's network service runs.
    std::unique_ptr<CTCPGate> receiverGate;
    std::unique_ptr<CTCPGate> senderGate;
    CTCPAddr to;
};

TEST_F(DatagramFaultsTest, DatagramsAreLostDoubledOrHeldBackAsTheSettingsSay) {
    struct TCase {
        const char* name;
        WORD drop, dup, jitter;
        std::size_t least, most; // of 40 sent
    };
    const TCase cases[] = {
        {"no faults", 0, 0, 0, 40, 40},
        {"every one lost", 100, 0, 0, 0, 0},
        {"every one doubled", 0, 100, 0, 80, 80},
        {"about a quarter lost", 25, 0, 0, 20, 39},
        {"held back up to 30 ms, none lost", 0, 0, 30, 40, 40},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        GetNetSettings().wDropPercent = c.drop;
        GetNetSettings().wDupPercent = c.dup;
        GetNetSettings().wJitterMs = c.jitter;
        const std::vector<int> came = SendAndGather(40, 150);
        EXPECT_GE(came.size(), c.least);
        EXPECT_LE(came.size(), c.most);
        EXPECT_EQ(CountHeldDatagrams(), 0u);
    }
}

TEST_F(DatagramFaultsTest, HeldBackDatagramsWaitForTheirTimeAndGoWithTheirGate) {
    GetNetSettings().wJitterMs = 10000;
    BYTE datagram[4] = {1, 2, 3, 4};
    DWORD sent = 0;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(sender().Send(datagram, sizeof datagram, &sent, &to), 0);
    // Of twenty held back by 0 to 10 s, hardly any is due at once; none is
    // left once the gate that sent them goes.
    PumpNetMessages();
    EXPECT_GT(CountHeldDatagrams(), 10u);
    {
        CTCPGate gone(NETGATE_DATAGRAM);
        CTCPAddr any = LoopbackAddress(0);
        ASSERT_EQ(gone.Bind(&any), 0);
        const DWORD before = CountHeldDatagrams();
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(gone.Send(datagram, sizeof datagram, &sent, &to), 0);
        EXPECT_GT(CountHeldDatagrams(), before);
    }
    ForgetHeldDatagrams(&sender());
    EXPECT_EQ(CountHeldDatagrams(), 0u);
}

// With BINDADDR a gate bound to the any-address takes that address instead
// (its port as asked), and a connection goes out from it.
TEST_F(DatagramFaultsTest, BindAddressStandsForTheAnyAddress) {
    DWORD second = 0;
    ASSERT_EQ(ParseDottedQuad("127.0.0.2", &second), 0);
    GetNetSettings().dwBindHost = second;
    CTCPGate bound(NETGATE_DATAGRAM);
    CTCPAddr any;
    any.SetAny();
    ASSERT_EQ(bound.Bind(&any), 0);
    CNetAddr* local = nullptr;
    ASSERT_EQ(bound.GetLocalAddress(&local), 0);
    EXPECT_EQ(static_cast<CTCPAddr*>(local)->GetHost(), second);
    EXPECT_NE(static_cast<CTCPAddr*>(local)->GetPort(), 0);
    delete local;

    std::unique_ptr<CTCPGate> listener = MakeListener();
    CTCPGate client(NETGATE_STREAM);
    CTCPAddr address = LoopbackAddress(LocalPort(*listener));
    ASSERT_EQ(client.Connect(&address), 0);
    CNetGate* accepted = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return listener->Accept(&accepted) == 0 && accepted; }));
    std::unique_ptr<CNetGate> server(accepted);
    CNetAddr* peer = nullptr;
    ASSERT_EQ(server->GetPeerAddress(&peer), 0);
    EXPECT_EQ(static_cast<CTCPAddr*>(peer)->GetHost(), second);
    delete peer;
}

} // namespace

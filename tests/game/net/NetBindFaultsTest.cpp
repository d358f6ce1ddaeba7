// The settings for several programs on one machine: every socket bound to the
// configured address (two hosts on the same ports side by side, found by a
// search over the broadcast range and joined from a third address), and the
// faults on outgoing datagrams.
#include "ShellTestSupport.h"
#include "game/net/NetFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace shelltest;

// Builds 127.0.0.last with the first number in the low byte, so Loopback(3) is 0x0300007F. The
// cast to DWORD keeps a last number of 128 or more from being shifted into the sign bit of an int.
constexpr DWORD Loopback(BYTE last) {
    return 0x0000007Fu | (DWORD(last) << 24);
}

// Gives the host a gate is bound to, or 0 for a null gate or a failed query. Zero never equals a
// Loopback value, so such a failure shows up in the comparisons below. The gate hands over a new
// address object, which must be deleted here.
DWORD LocalHost(CNetGate* gate) {
    CNetAddr* address = nullptr;
    if (!gate || gate->GetLocalAddress(&address) != 0 || !address)
        return 0;
    DWORD host = static_cast<CTCPAddr*>(address)->GetHost();
    delete address;
    return host;
}

TEST(NetSettingsText, BindAddressAndBroadcastRange) {
    ResetNetSettings();
    struct Case {
        const char* text;
        bool ok;
        DWORD address; // after the call
    };
    // The rows depend on their order: a refused text keeps the address from the row before, here
    // 127.0.0.3. Empty and null are accepted and clear it to 0.
    const Case binds[] = {{"127.0.0.3", true, Loopback(3)},
                          {"127.0.0", false, Loopback(3)},
                          {"127.0.0.256", false, Loopback(3)},
                          {" 127.0.0.2", false, Loopback(3)},
                          {"", true, 0},
                          {nullptr, true, 0}};
    for (const Case& c : binds) {
        EXPECT_EQ(SetBindAddressText(c.text), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(GetNetSettings().dwBindAddress, c.address) << (c.text ? c.text : "null");
    }
    struct Range {
        const char* text;
        bool ok;
        BYTE first, last;
    };
    // These rows build on each other too. After 5-5 is accepted, each refused text must leave both
    // ends at 5. The limits are 1 and 254, and the first number may not exceed the last.
    const Range ranges[] = {{"2-9", true, 2, 9},   {"5-5", true, 5, 5},    {"0-5", false, 5, 5},
                            {"6-2", false, 5, 5},  {"1-255", false, 5, 5}, {"1-16x", false, 5, 5},
                            {"-1-5", false, 5, 5}, {"1--5", false, 5, 5},  {"1000-5", false, 5, 5},
                            {"", false, 5, 5},     {"1-254", true, 1, 254}};
    for (const Range& r : ranges) {
        EXPECT_EQ(SetBroadcastRangeText(r.text), r.ok) << r.text;
        EXPECT_EQ(GetNetSettings().bBroadcastFirst, r.first) << r.text;
        EXPECT_EQ(GetNetSettings().bBroadcastLast, r.last) << r.text;
    }
    // The settings are shared by the whole program, so they are put back for the tests that
    // follow.
    ResetNetSettings();
}

class NetBindTest : public ShellFixture {
protected:
    void TearDown() override {
        ShellFixture::TearDown();
        // Reset comes after the base tear-down, which therefore still runs under the test's own
        // settings.
        ResetNetSettings();
    }
};

TEST_F(NetBindTest, HostsOnTwoAddressesShareThePortsAndAreFoundAndJoinedFromAThird) {
    // The first host's ports are picked by the system; the second asks for the same.
    ASSERT_TRUE(SetBindAddressText("127.0.0.2"));
    CNGameShell* first = Host(4, nullptr, 0x21, "First");
    ASSERT_NE(first, nullptr);
    const WORD port1 = DiscoveryPort(first);
    const WORD port2 = StreamPort(first);
    ASSERT_TRUE(SetBindAddressText("127.0.0.3"));
    GetNetSettings().wPort1 = port1;
    GetNetSettings().wPort2 = port2;
    CNGameShell* second = Host(4, nullptr, 0x22, "Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(DiscoveryPort(second), port1);
    EXPECT_EQ(StreamPort(second), port2);
    EXPECT_EQ(LocalHost(first->GetDatagramGate()), Loopback(2));
    EXPECT_EQ(LocalHost(first->GetStreamGate()), Loopback(2));
    EXPECT_EQ(LocalHost(second->GetDatagramGate()), Loopback(3));
    EXPECT_EQ(LocalHost(second->GetStreamGate()), Loopback(3));

    // A search without a host text reaches both through the broadcast range.
    ASSERT_TRUE(SetBindAddressText("127.0.0.4"));
    // The range 1 to 8 covers both hosts, at 2 and 3, while the searcher itself is bound to 4.
    ASSERT_TRUE(SetBroadcastRangeText("1-8"));
    CTCPGameLocator* locator = NewLocator();
    ASSERT_EQ(locator->Locate(nullptr, 400), 0);
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(locator, LOCATOR_FINISHED) > 0; }));
    // This must stop the test on any other count, since the loop below reads games 0 and 1 without
    // a check.
    ASSERT_EQ(locator->GetGameCount(), 2);
    std::vector<std::string> names;
    // Answers may arrive in either order, so the index to join is looked up by name.
    WORD secondIndex = 0;
    for (WORD i = 0; i < 2; ++i) {
        names.emplace_back(locator->GetGame(i)->record.GetName());
        if (names.back() == "Second")
            secondIndex = i;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "First"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Second"), names.end());

    // The client's connection and datagram gate are on its own address.
    GetNetSettings().wPort1 = 0;
    ASSERT_EQ(locator->Join(secondIndex, "Guest", nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(locator, LOCATOR_JOINED) > 0; }));
    CNGameShell* client = nullptr;
    for (const TLocatorNote& note : LocatorNotes())
        if (note.code == LOCATOR_JOINED)
            client = note.shell;
    ASSERT_NE(client, nullptr);
    // This shell came with the locator's note and not from Host, so the test adds it to the
    // fixture's list itself.
    m_shells.emplace_back(client);
    EXPECT_EQ(LocalHost(client->GetDatagramGate()), Loopback(4));
    // The host may mark the player later than the client reports the join, so this waits. The
    // first host is checked after that wait, which shows the join went to the chosen game alone.
    EXPECT_TRUE(PumpUntil([&] { return second->GetPlayer(1)->bConnected != 0; }));
    EXPECT_FALSE(first->GetPlayer(1)->bConnected);
}

// Datagrams from one gate to another on 127.0.0.1, read back as their numbers.
class NetFaultsTest : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        m_sender = std::make_unique<CTCPGate>(NETGATE_DATAGRAM);
        m_receiver = std::make_unique<CTCPGate>(NETGATE_DATAGRAM);
        // Port 0 lets the system pick a free port. It can be read back only once Bind has
        // succeeded, and then becomes the target of the sends.
        CTCPAddr any = nettest::LoopbackAddress(0);
        ASSERT_EQ(m_receiver->Bind(&any), 0);
        m_to = nettest::LoopbackAddress(nettest::LocalPort(*m_receiver));
    }
    void TearDown() override {
        // The gates go before the settings are reset and the base fixture is torn down.
        m_sender.reset();
        m_receiver.reset();
        ResetNetSettings();
        NetFixture::TearDown();
    }

    // Sends the numbers from first up to, but not including, first + count, each as 4 bytes. Send
    // must report 4 bytes even for a datagram that the fault settings drop or hold back, so a loss
    // shows only at the receiver.
    void SendNumbers(DWORD first, DWORD count) {
        for (DWORD n = first; n < first + count; ++n) {
            BYTE bytes[4];
            StoreLE32(bytes, n);
            DWORD sent = 0;
            ASSERT_EQ(m_sender->Send(bytes, 4, &sent, &m_to), 0);
            EXPECT_EQ(sent, 4u);
        }
    }
    std::vector<DWORD> ReceiveAll() {
        std::vector<DWORD> numbers;
        // Lets pending work settle first; the loop then reads without waiting and ends when
        // nothing is left or a call fails.
        PumpSettle();
        for (;;) {
            // The buffer is larger than the 4-byte payload, so a datagram of 5 to 8 bytes is told
            // apart by its length and skipped.
            BYTE bytes[8];
            DWORD received = 0;
            DWORD waiting = 0;
            if (m_receiver->GetAvailable(&waiting) != 0 || waiting == 0)
                break;
            if (m_receiver->Receive(bytes, sizeof bytes, &received, nullptr) != 0)
                break;
            if (received == 4)
                numbers.push_back(LoadLE32(bytes));
        }
        return numbers;
    }
    // Sends in rounds the socket's buffer holds, reading back after each.
    std::vector<DWORD> RoundTrip(DWORD count) {
        std::vector<DWORD> all;
        // Each round sends a full 100, so count should be a multiple of 100: 250 would send 300.
        for (DWORD first = 0; first < count; first += 100) {
            SendNumbers(first, 100);
            std::vector<DWORD> got = ReceiveAll();
            all.insert(all.end(), got.begin(), got.end());
        }
        return all;
    }

    std::unique_ptr<CTCPGate> m_sender;
    std::unique_ptr<CTCPGate> m_receiver;
    CTCPAddr m_to;
};

TEST_F(NetFaultsTest, OffByDefaultEveryDatagramArrivesOnce) {
    ASSERT_EQ(GetNetSettings().wDropPercent, 0);
    ASSERT_EQ(GetNetSettings().wDupPercent, 0);
    ASSERT_EQ(GetNetSettings().dwDelayMs, 0u);
    std::vector<DWORD> got = RoundTrip(300);
    ASSERT_EQ(got.size(), 300u);
    // Comparing each position with its own number catches loss, repeats and changes of order
    // together.
    for (DWORD n = 0; n < 300; ++n)
        EXPECT_EQ(got[n], n);
}

TEST_F(NetFaultsTest, ASeededDropRateDropsAboutThatShareTheSameOnesForTheSameSeed) {
    SetDatagramFaults(25, 0, 0, 0, 1234);
    std::vector<DWORD> first = RoundTrip(2000);
    // 1500 expected; the bounds are far beyond any seed's spread.
    EXPECT_GT(first.size(), 1380u);
    EXPECT_LT(first.size(), 1620u);
    // Setting the same seed again restarts the random sequence. Without this call the second run
    // would carry on from where the first stopped and drop other datagrams.
    SetDatagramFaults(25, 0, 0, 0, 1234);
    EXPECT_EQ(RoundTrip(2000), first);
    SetDatagramFaults(25, 0, 0, 0, 99);
    EXPECT_NE(RoundTrip(2000), first);
}

TEST_F(NetFaultsTest, DuplicatesAndDelaysOnTheServiceClock) {
    // With the virtual clock, time moves by Advance, so the checks at 49 and 70 do not depend on
    // the machine's speed.
    UseVirtualClock();
    SetDatagramFaults(0, 100, 0, 0, 1);
    EXPECT_EQ(RoundTrip(100).size(), 200u);

    SetDatagramFaults(0, 0, 50, 20, 1);
    SendNumbers(0, 10);
    // A delayed datagram is counted as held until its time comes, although Send has already
    // reported it as sent.
    EXPECT_EQ(GetHeldDatagramCount(), 10u);
    EXPECT_TRUE(ReceiveAll().empty());
    Advance(49);
    EXPECT_TRUE(ReceiveAll().empty());
    // The clock is now at 49 + 21 = 70, which is the delay of 50 plus the 20 given beside it, so
    // all ten must be out.
    Advance(21);
    std::vector<DWORD> got = ReceiveAll();
    EXPECT_EQ(got.size(), 10u);
    // Delays can differ between datagrams and change their order, so the numbers are sorted before
    // the check that each came once.
    std::sort(got.begin(), got.end());
    for (DWORD n = 0; n < got.size(); ++n)
        EXPECT_EQ(got[n], n);

    // A gate that closes takes its held datagrams with it.
    {
        CTCPGate gone(NETGATE_DATAGRAM);
        DWORD sent = 0;
        BYTE bytes[4] = {};
        ASSERT_EQ(gone.Send(bytes, 4, &sent, &m_to), 0);
        // The delay set above still applies, so this datagram is held. The clock does not move
        // before the gate is destroyed, so a count of 0 afterwards means it was discarded and not
        // delivered.
        EXPECT_EQ(GetHeldDatagramCount(), 1u);
    }
    EXPECT_EQ(GetHeldDatagramCount(), 0u);
}

} // namespace

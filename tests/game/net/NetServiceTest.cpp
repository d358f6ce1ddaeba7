/*
 * Exercises the net service, which hands out numbered slots to receivers and delivers socket
 * events, timers and lookup results to them when messages are pumped. The usual path of a test is
 * to register an object or a function, cause an event for its slot, pump, and compare what the
 * receiver recorded. Object receivers record into a CEventLog; function receivers share one global
 * list, which the fixture clears before each of its tests. Timer tests run on a virtual clock
 * moved by hand, and lookups answer from hooks.
 */
#include "game/net/NetService.h"

#include "NetTestSupport.h"
#include "compat/Socket.h"
#include "engine/core/ByteOrder.h"
#include "game/platform/support/DebugLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using nettest::CEventLog;

// Function receivers record into one list per test.
std::vector<std::pair<DWORD, tagNetEvent>> g_functionEvents;

// Stores a copy of the event, because the pointer belongs to the caller and the tests read the
// list after the call has returned. The first value of the pair is what the service passes beside
// the event.
int RecordFunction(DWORD value, tagNetEvent* event) {
    g_functionEvents.emplace_back(value, *event);
    return 0;
}

class NetServiceTest : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // The list is global, so entries of an earlier test would otherwise be counted in this
        // one.
        g_functionEvents.clear();
    }
};

TEST_F(NetServiceTest, TheSixtyFifthRegistrationFindsNoSlot) {
    CEventLog log;
    std::vector<std::int32_t> slots;
    // Objects and functions take turns to show that they share one table. Slots are given out from
    // the lowest index up, 0 to 63.
    for (int i = 0; i < 64; ++i) {
        std::int32_t slot = i % 2 ? m_service->RegisterObject(&log, NETSLOT_SOCKET)
                                  : m_service->RegisterFunction(RecordFunction, NETSLOT_SOCKET);
        EXPECT_EQ(slot, i);
        slots.push_back(slot);
    }
    EXPECT_EQ(m_service->RegisterObject(&log, NETSLOT_SOCKET), -1);
    EXPECT_EQ(m_service->RegisterFunction(RecordFunction, NETSLOT_SOCKET), -1);

    // A freed slot is the first free one again; the caller's index becomes -1.
    std::int32_t freed = slots[10];
    m_service->Unregister(&freed);
    EXPECT_EQ(freed, -1);
    EXPECT_EQ(m_service->GetSlot(10), nullptr);
    EXPECT_EQ(m_service->RegisterObject(&log, NETSLOT_SOCKET), 10);

    std::int32_t outOfRange = 64;
    // 64 is one past the last slot. Nothing is freed, but the caller's index is still set to -1.
    m_service->Unregister(&outOfRange);
    EXPECT_EQ(outOfRange, -1);
    EXPECT_EQ(m_service->GetSlot(64), nullptr);
    EXPECT_EQ(m_service->GetSlot(-1), nullptr);
}

TEST_F(NetServiceTest, SlotRecordsHoldTheReceiverAndKind) {
    CEventLog log;
    std::int32_t objectSlot = m_service->RegisterObject(&log, NETSLOT_SOCKET);
    std::int32_t lookupSlot = m_service->RegisterFunction(RecordFunction, NETSLOT_LOOKUPNAME);
    tagNetSlot* object = m_service->GetSlot(objectSlot);
    tagNetSlot* lookup = m_service->GetSlot(lookupSlot);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(object->bReceiverType, NETRECEIVER_OBJECT);
    EXPECT_EQ(object->pObject, &log);
    EXPECT_EQ(object->pLookupResult, nullptr);
    EXPECT_EQ(lookup->dwKind, NETSLOT_LOOKUPNAME);
    EXPECT_EQ(lookup->bReceiverType, NETRECEIVER_FUNCTION);
    // A lookup slot carries a buffer for its result; a socket slot has none, so code must check
    // the kind of slot before it reads the pointer.
    EXPECT_NE(lookup->pLookupResult, nullptr);
    // A kind the service does not know is refused with the same -1 as a full table.
    EXPECT_EQ(m_service->RegisterObject(&log, 3), -1);
}

TEST_F(NetServiceTest, ATimerThatRunsAlreadyIsRefusedAndKeepsItsPeriod) {
    UseVirtualClock();
    CEventLog log;
    std::int32_t slot = m_service->RegisterObject(&log, NETSLOT_SOCKET);
    EXPECT_EQ(m_service->SetTimer(slot, 3, 100), nullptr);
    // SetTimer returns null when it succeeds and an error otherwise. The refused call must leave
    // the running timer alone.
    EXPECT_EQ(m_service->SetTimer(slot, 3, 50), ERR_WHATAMESS);
    // Timer n has bit n - 1 in the mask, so timer 3 is 1 << 2, which is 0x4.
    EXPECT_EQ(m_service->GetSlot(slot)->dwTimerMask, 0x4u);

    // Had the refused period of 50 been taken over, the timer would fire in this pump; it fires
    // only when 100 have passed.
    Advance(50);
    PumpNetMessages();
    EXPECT_TRUE(log.entries.empty());
    Advance(50);
    PumpNetMessages();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].event.dwCode, NETEV_TIMER);
    EXPECT_EQ(log.entries[0].event.dwValue, 3u);
    EXPECT_EQ(log.entries[0].source, nullptr);

    // slot + 1 has not been registered, and timer numbers run from 1 to 8, so 0 and 9 are just
    // outside.
    EXPECT_EQ(m_service->SetTimer(slot + 1, 1, 10), ERR_BADPARAMS);
    EXPECT_EQ(m_service->SetTimer(slot, 0, 10), ERR_BADPARAMS);
    EXPECT_EQ(m_service->SetTimer(slot, 9, 10), ERR_BADPARAMS);
}

TEST_F(NetServiceTest, ATimerThatFellBehindFiresOnceAndRunsOnFromNow) {
    UseVirtualClock();
    CEventLog log;
    std::int32_t slot = m_service->RegisterObject(&log, NETSLOT_SOCKET);
    ASSERT_EQ(m_service->SetReadTimer(slot, 100), nullptr);
    // Ten periods pass at once but give a single event. The next one is counted from the late
    // pump: due at 1100, so nothing comes at 1099.
    Advance(1000);
    PumpNetMessages();
    EXPECT_EQ(log.entries.size(), 1u);
    Advance(99);
    PumpNetMessages();
    EXPECT_EQ(log.entries.size(), 1u);
    Advance(1);
    PumpNetMessages();
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[1].event.dwValue, static_cast<DWORD>(NET_READ_TIMER));
}

TEST_F(NetServiceTest, TimersOfNeighbouringSlotsStayApart) {
    UseVirtualClock();
    CEventLog first, second;
    std::int32_t a = m_service->RegisterObject(&first, NETSLOT_SOCKET);
    std::int32_t b = m_service->RegisterObject(&second, NETSLOT_SOCKET);
    ASSERT_EQ(b, a + 1);
    // Timer 8 of one slot and timer 1 of the next have neighbouring ids.
    ASSERT_EQ(m_service->SetTimer(a, 8, 10), nullptr);
    ASSERT_EQ(m_service->SetTimer(b, 1, 20), nullptr);
    // Timer 8 has been due twice by now, at 10 and 20, yet fires once. Each log gets its own timer
    // number, so no event has crossed into the other slot.
    Advance(20);
    PumpNetMessages();
    ASSERT_EQ(first.entries.size(), 1u);
    ASSERT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(first.entries[0].event.dwValue, 8u);
    EXPECT_EQ(second.entries[0].event.dwValue, 1u);

    m_service->KillTimer(a, 8);
    m_service->KillTimer(a, 5); // not running: ignored
    EXPECT_FALSE(m_service->IsTimerRunning(a, 8));
    // Unregistering stops the slot's timers: whoever takes the slot next
    // hears nothing of them.
    m_service->Unregister(&b);
    CEventLog third;
    ASSERT_EQ(m_service->RegisterObject(&third, NETSLOT_SOCKET), a + 1);
    EXPECT_FALSE(m_service->IsTimerRunning(a + 1, 1));
    // Five times the period of the stopped timer: had it survived in the slot, the new receiver
    // would hear it now.
    Advance(100);
    PumpNetMessages();
    EXPECT_EQ(first.entries.size(), 1u);
    EXPECT_TRUE(third.entries.empty());
}

TEST_F(NetServiceTest, ATimerStoppedByAnEarlierReceiverOfTheSamePumpDoesNotFire) {
    UseVirtualClock();
    CEventLog first, second;
    std::int32_t a = m_service->RegisterObject(&first, NETSLOT_SOCKET);
    std::int32_t b = m_service->RegisterObject(&second, NETSLOT_SOCKET);
    ASSERT_EQ(m_service->SetTimer(a, 1, 10), nullptr);
    ASSERT_EQ(m_service->SetTimer(b, 1, 20), nullptr);
    // Both timers are due in the same pump, with a's the earlier one. Its receiver stops b's
    // timer, so the service has to look again whether a timer still runs just before it delivers.
    first.answer = [&](CNetGate*, tagNetEvent*) {
        m_service->KillTimer(b, 1);
        return 0;
    };
    Advance(20);
    PumpNetMessages();
    EXPECT_EQ(first.entries.size(), 1u);
    EXPECT_TRUE(second.entries.empty());
}

TEST_F(NetServiceTest, FunctionReceiversGetTheSocketAsValue) {
    std::int32_t slot = m_service->RegisterFunction(RecordFunction, NETSLOT_SOCKET);
    CTCPGate gate(NETGATE_DATAGRAM);
    CTCPAddr any = nettest::LoopbackAddress(0);
    ASSERT_EQ(gate.Bind(&any), 0);
    // Ties the socket to the function's slot directly, without Open, which would register the gate
    // itself. An idle datagram socket can be written to, so the event comes without any traffic.
    ASSERT_EQ(winsock::WSAAsyncSelect(gate.GetSocket(), m_service->GetSlotMessage(slot), winsock::FD_WRITE),
              0);
    ASSERT_TRUE(PumpUntil([] { return !g_functionEvents.empty(); }));
    EXPECT_EQ(g_functionEvents[0].first, gate.GetSocket());
    EXPECT_EQ(g_functionEvents[0].second.dwCode, NETEV_WRITE);
    EXPECT_EQ(g_functionEvents[0].second.dwValue, gate.GetSocket());
    // Ends the notifications while the socket still exists, before the gate goes out of scope.
    winsock::WSAAsyncSelect(gate.GetSocket(), 0, 0);
}

// A receiver takes one datagram a read event, as the session does. A pump
// takes every datagram that waited since the last one (a machine that
// pumps once a slow frame, or not at all while it loads, must not fall
// ever further behind what the others send it); a datagram that arrives
// later is taken by the next pump.
TEST_F(NetServiceTest, APumpTakesEveryDatagramThatWaited) {
    constexpr int kWaiting = 40;
    CEventLog log;
    CTCPGate receiver(NETGATE_DATAGRAM), sender(NETGATE_DATAGRAM);
    CTCPAddr address = nettest::LoopbackAddress(0);
    ASSERT_EQ(receiver.Bind(&address), 0);
    std::vector<BYTE> taken;
    log.answer = [&](CNetGate*, tagNetEvent* event) {
        BYTE datagram[16];
        DWORD received = 0;
        CTCPAddr from;
        // Reads one datagram for each event and leaves the rest in the socket, so taking all 40
        // depends on the service delivering a read event for each.
        if (event->dwCode == NETEV_READ &&
            receiver.Receive(datagram, sizeof datagram, &received, &from) == 0 && received == 1)
            taken.push_back(datagram[0]);
        return 0;
    };
    receiver.SetReceiverObject(&log);
    ASSERT_EQ(receiver.Open(NETMASK_READ), 0);
    CTCPAddr target = nettest::LoopbackAddress(nettest::LocalPort(receiver));
    auto send = [&](BYTE value) {
        DWORD sent = 0;
        ASSERT_EQ(sender.Send(&value, 1, &sent, &target), 0);
    };
    for (int i = 0; i < kWaiting; ++i)
        send(static_cast<BYTE>(i));
    // One wait and one pump, not PumpUntil, which would pump again and hide a pump that leaves
    // datagrams behind.
    m_service->WaitForMessages(1000);
    m_service->PumpMessages();
    ASSERT_EQ(taken.size(), std::size_t{kWaiting});
    // The values must also be in the order they were sent, which loopback keeps.
    for (int i = 0; i < kWaiting; ++i)
        EXPECT_EQ(taken[i], i);
    send(kWaiting);
    ASSERT_TRUE(PumpUntil([&] { return taken.size() == kWaiting + 1; }));
    EXPECT_EQ(taken.back(), kWaiting);
    receiver.Close();
}

TEST_F(NetServiceTest, MessagesOfAFreedSlotReachNobody) {
    CEventLog log;
    CTCPGate receiver(NETGATE_DATAGRAM), sender(NETGATE_DATAGRAM);
    CTCPAddr address = nettest::LoopbackAddress(0);
    ASSERT_EQ(receiver.Bind(&address), 0);
    receiver.SetReceiverObject(&log);
    ASSERT_EQ(receiver.Open(NETMASK_READ), 0);
    std::int32_t slot = receiver.GetSlot();
    CTCPAddr target = nettest::LoopbackAddress(nettest::LocalPort(receiver));
    DWORD sent = 0;
    ASSERT_EQ(sender.Send("x", 1, &sent, &target), 0);
    // Wait until the read event is queued, then free the slot before the pump.
    for (int i = 0; i < 250 && winsock::PollSocketMessages(20) == 0; ++i) {
    }
    // Closing frees the slot while its read message is still waiting in the queue.
    receiver.Close();
    CEventLog next;
    // The new receiver gets the same slot number, so the number alone cannot tell an old message
    // from a new one. The waiting message has to be dropped and not given to the new owner.
    ASSERT_EQ(m_service->RegisterObject(&next, NETSLOT_SOCKET), slot);
    PumpSettle();
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(next.entries.empty());
}

TEST_F(NetServiceTest, AnUnknownReceiverTypeIsLogged) {
    UseVirtualClock();
    CDebugLogCapture capture;
    std::int32_t slot = m_service->RegisterFunction(RecordFunction, NETSLOT_SOCKET);
    // Written into the record by hand, since registering sets only the object or the function
    // type. The timer then forces a delivery through the changed record.
    m_service->GetSlot(slot)->bReceiverType = 7;
    ASSERT_EQ(m_service->SetTimer(slot, 1, 10), nullptr);
    Advance(10);
    PumpNetMessages();
    EXPECT_TRUE(g_functionEvents.empty());
    EXPECT_NE(capture.GetText().find("Unknown callback type!\n"), std::string::npos);
}

// Lookups answer from hooks, so nothing leaves the machine.
int NameHook(const char* name, std::uint32_t* address) {
    // Answers the way the host lookup does: 0 with the address filled in, or a host error number
    // with the address left untouched. The first octet, 10, sits in the lowest byte of the
    // address.
    if (std::strcmp(name, "alpha") == 0) {
        *address = 0x0100000Au; // 10.0.0.1
        return 0;
    }
    return winsock::WSAHOST_NOT_FOUND;
}

// The reverse of NameHook for the one address it knows. The name is cut to the size given and
// always ended with a null.
int AddressHook(std::uint32_t address, char* name, std::uint32_t size) {
    if (address != 0x0100000Au)
        return winsock::WSATRY_AGAIN;
    std::snprintf(name, size, "alpha");
    return 0;
}

// The hooks are shared by the whole process, so they are put in for each test and taken out again
// before the base fixture is torn down.
class NetLookupTest : public NetServiceTest {
protected:
    void SetUp() override {
        NetServiceTest::SetUp();
        winsock::SetHostLookupHooks(NameHook, AddressHook);
    }
    void TearDown() override {
        winsock::SetHostLookupHooks(nullptr, nullptr);
        NetServiceTest::TearDown();
    }
};

TEST_F(NetLookupTest, LookupSlotsReportTheirResultsInTheNextPump) {
    std::int32_t byName = m_service->RegisterFunction(RecordFunction, NETSLOT_LOOKUPNAME);
    std::int32_t byAddress = m_service->RegisterFunction(RecordFunction, NETSLOT_LOOKUPADDRESS);
    EXPECT_EQ(m_service->LookupName(byName, "alpha"), nullptr);
    // The null from LookupName only means that the lookup was accepted. The hook could answer at
    // once, yet the receiver hears of it in the pump and never inside the call.
    EXPECT_TRUE(g_functionEvents.empty());
    PumpNetMessages();
    ASSERT_EQ(g_functionEvents.size(), 1u);
    EXPECT_EQ(g_functionEvents[0].second.dwCode, NETEV_NAMEFOUND);
    EXPECT_EQ(LoadLE32(m_service->GetSlot(byName)->pLookupResult), 0x0100000Au);

    EXPECT_EQ(m_service->LookupAddress(byAddress, 0x0100000Au), nullptr);
    PumpNetMessages();
    ASSERT_EQ(g_functionEvents.size(), 2u);
    EXPECT_EQ(g_functionEvents[1].second.dwCode, NETEV_ADDRESSFOUND);
    EXPECT_STREQ(reinterpret_cast<const char*>(m_service->GetSlot(byAddress)->pLookupResult), "alpha");

    // A failure clears the result and carries the translated error.
    EXPECT_EQ(m_service->LookupName(byName, "beta"), nullptr);
    PumpNetMessages();
    ASSERT_EQ(g_functionEvents.size(), 3u);
    EXPECT_EQ(g_functionEvents[2].second.dwCode, NETEV_LOOKUPFAILED);
    EXPECT_EQ(g_functionEvents[2].second.dwValue, static_cast<DWORD>(NETERR_HOSTNOTFOUND));
    // The buffer held 0x0100000A from the lookup of "alpha", so 0 here shows that a failure wipes
    // the earlier result.
    EXPECT_EQ(LoadLE32(m_service->GetSlot(byName)->pLookupResult), 0u);
    EXPECT_EQ(GetNetError(), NETERR_HOSTNOTFOUND);

    // The wrong kind of slot, and a lookup whose slot goes away before the pump.
    EXPECT_EQ(m_service->LookupAddress(byName, 1), ERR_BADPARAMS);
    EXPECT_EQ(m_service->LookupName(byName, "alpha"), nullptr);
    // The lookup was accepted while the slot existed. Once the slot is freed its answer is
    // dropped, and the count stays at 3.
    m_service->Unregister(&byName);
    PumpNetMessages();
    EXPECT_EQ(g_functionEvents.size(), 3u);
}

// Uses no fixture, because sockets must be switched off before the service is created.
TEST(NetServiceStartTest, WithoutSocketsTheServiceExistsButDeliversNothing) {
    winsock::SetSocketsAvailable(false);
    CNetService* service = CreateNetService(8);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(GetNetService(), service);
    EXPECT_FALSE(service->IsStarted());
    std::int32_t slot = service->RegisterFunction(RecordFunction, NETSLOT_SOCKET);
    EXPECT_EQ(slot, 0);
    // Registering still works and gives slot 0, but a timer is refused, so callers have to check
    // the result of SetTimer even for a valid slot.
    EXPECT_EQ(service->SetTimer(slot, 1, 10), ERR_UNKNOWN);
    EXPECT_FALSE(IsTCPAvailable());
    PumpNetMessages();
    DestroyNetService();
    // The switch holds for the whole process; tests that run later need sockets again.
    winsock::SetSocketsAvailable(true);
    EXPECT_EQ(GetNetService(), nullptr);
}

} // namespace

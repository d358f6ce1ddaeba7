// The transfer queues of a gate, over connected TCP/IP gates on loopback.
#include "game/net/NetGate.h"

#include "NetTestSupport.h"
#include "compat/Socket.h"
#include "engine/core/Pools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using nettest::CEventLog;

// Gives each test a connected pair: m_server is the gate whose queues are tested, m_client is the
// peer that feeds or closes the stream. SetUp leaves the server without a receiver and not open,
// so a test chooses itself whether transfers are queued before or after Open.
class NetGateTest : public nettest::NetFixture {
protected:
    void SetUp() override {
        // The base fixture is set up before the gates exist and torn down after they are gone, so
        // the gates live wholly inside it.
        NetFixture::SetUp();
        m_listener = MakeListener();
        Connect(*m_listener, &m_client, &m_server);
    }
    void TearDown() override {
        // A test may have emptied one of these already, by release() or an early reset();
        // resetting an empty pointer does nothing.
        m_client.reset();
        m_server.reset();
        m_listener.reset();
        NetFixture::TearDown();
    }

    // Sends everything in one call and fails if the gate takes less. The ASSERTs leave only this
    // helper, so the test body runs on after a failure here.
    void SendFromClient(const void* data, DWORD length) {
        DWORD sent = 0;
        ASSERT_EQ(m_client->Send(data, length, &sent, nullptr), 0);
        ASSERT_EQ(sent, length);
    }

    std::unique_ptr<CTCPGate> m_listener, m_client, m_server;
    // Receives the events of the server gate. TearDown destroys the gates while this member still
    // exists, so a gate held by the fixture never outlives its receiver.
    CEventLog m_log;
};

TEST_F(NetGateTest, AReceiveThatArrivesInTwoPartsCompletesOnceAfterTheSecond) {
    // Records are released after their notifications: read them meanwhile.
    DWORD done = 0;
    m_log.answer = [&](CNetGate*, tagNetEvent* event) {
        if (event->dwCode == NETEV_RECEIVED)
            done = event->pTransfer->dwDone;
        return 0;
    };
    m_server->SetReceiverObject(&m_log);
    ASSERT_EQ(m_server->Open(NETMASK_ALL), 0);
    char buffer[8] = {};
    ASSERT_EQ(m_server->ReceiveQueued(buffer, 8, NET_NO_TIMEOUT, nullptr), 0);
    EXPECT_EQ(m_server->GetQueuedFlags(), NETQUEUE_RECEIVE);

    SendFromClient("abcd", 4);
    // After 4 of 8 bytes the record is still the head of the queue, so this pointer may be polled.
    // It must not be used once the second part has completed the transfer.
    tagNetTransfer* head = m_server->GetReceiveQueue()->GetHead();
    ASSERT_TRUE(PumpUntil([&] { return head->dwDone == 4; }));
    EXPECT_EQ(m_log.Count(NETEV_RECEIVED), 0u);

    SendFromClient("efgh", 4);
    ASSERT_TRUE(PumpUntil([&] { return m_log.Count(NETEV_RECEIVED) == 1; }));
    // Pumps on before the codes are compared, so that a second completion arriving late would show
    // up in the list.
    PumpSettle();
    // The write event after opening goes to nobody while receives are armed.
    EXPECT_EQ(m_log.Codes(), (std::vector<DWORD>{NETEV_RECEIVED, NETEV_RECEIVERELEASED}));
    EXPECT_EQ(m_log.entries[0].source, m_server.get());
    EXPECT_EQ(done, 8u);
    EXPECT_EQ(std::memcmp(buffer, "abcdefgh", 8), 0);
    EXPECT_EQ(m_server->GetQueuedFlags(), 0);
    EXPECT_TRUE(m_server->GetReceiveQueue()->IsEmpty());
}

TEST_F(NetGateTest, AGateDeletedByItsReceiverGetsNoFurtherEvents) {
    // The receiver will delete the gate, so the fixture has to give up ownership first; otherwise
    // TearDown would delete it a second time.
    CNetGate* server = m_server.release();
    m_log.answer = [&](CNetGate* source, tagNetEvent* event) {
        if (event->dwCode == NETEV_RECEIVED) {
            // After the delete, neither this lambda nor the code that called it may touch the
            // gate. Answering NET_GATE_DELETED is how the receiver passes that on.
            delete source;
            return NET_GATE_DELETED;
        }
        return 0;
    };
    server->SetReceiverObject(&m_log);
    ASSERT_EQ(server->Open(NETMASK_ALL), 0);
    // Read while the gate still exists, because the slot is looked up by this number after the
    // gate is gone.
    std::int32_t slot = server->GetSlot();
    char first[4], second[4];
    ASSERT_EQ(server->ReceiveQueued(first, 4, 500, nullptr), 0);
    ASSERT_EQ(server->ReceiveQueued(second, 4, NET_NO_TIMEOUT, nullptr), 0);
    // Both receives could complete in one pass: the first deletes the gate.
    SendFromClient("12345678", 8);
    ASSERT_TRUE(PumpUntil([&] { return m_log.Count(NETEV_RECEIVED) == 1; }));
    // Deleting the gate also frees its slot in the service, so later socket messages find no
    // receiver there.
    EXPECT_EQ(m_service->GetSlot(slot), nullptr);
    // The peer may already see the connection reset; either way nothing more
    // reaches the deleted gate's receiver.
    DWORD sent = 0;
    // The result is ignored on purpose: the send may work or fail, depending on how far the close
    // has got.
    m_client->Send("more", 4, &sent, nullptr);
    PumpSettle();
    // The list holds no release event for the first transfer and nothing at all for the second.
    EXPECT_EQ(m_log.Codes(), (std::vector<DWORD>{NETEV_RECEIVED}));
}

TEST_F(NetGateTest, ReceiversMayQueueTheNextTransferFromACompletion) {
    // Many short messages already waiting: each completion queues the next
    // receive, and the queue takes them in one loop, in order.
    std::vector<std::string> messages;
    // One buffer serves all the receives. That works because the answer copies the 4 bytes out
    // before it queues the next receive into the same place.
    char buffer[4];
    m_log.answer = [&](CNetGate* gate, tagNetEvent* event) {
        if (event->dwCode == NETEV_RECEIVED) {
            messages.emplace_back(buffer, 4);
            gate->ReceiveQueued(buffer, 4, NET_NO_TIMEOUT, nullptr);
        }
        return 0;
    };
    std::string all;
    for (int i = 0; i < 2000; ++i) {
        char text[16];
        // Four digits for each number from 0 to 1999 make every message exactly one receive long,
        // 8000 bytes in all.
        std::snprintf(text, sizeof(text), "%04d", i);
        all += text;
    }
    // Sent before the server opens, so that data is already waiting when the first receive is
    // queued and one completion can follow straight on another.
    SendFromClient(all.data(), static_cast<DWORD>(all.size()));
    m_server->SetReceiverObject(&m_log);
    ASSERT_EQ(m_server->Open(NETMASK_ALL), 0);
    ASSERT_EQ(m_server->ReceiveQueued(buffer, 4, NET_NO_TIMEOUT, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return messages.size() == 2000; }));
    EXPECT_EQ(messages.front(), "0000");
    EXPECT_EQ(messages.back(), "1999");
    // The completion of "1999" has queued one more receive, and with no data left it stays in the
    // queue.
    EXPECT_EQ(m_server->GetReceiveQueue()->GetCount(), 1u);
}

TEST_F(NetGateTest, QueuedTransfersAreForStreamGatesOnly) {
    // The refusal comes before anything is queued: both queues stay empty and no queue flag is
    // set.
    CTCPGate datagram(NETGATE_DATAGRAM);
    char buffer[4] = {};
    EXPECT_EQ(datagram.SendQueued(buffer, 4, NET_NO_TIMEOUT, nullptr), NETERR_NOTALLOWED);
    EXPECT_EQ(datagram.ReceiveQueued(buffer, 4, NET_NO_TIMEOUT, nullptr), NETERR_NOTALLOWED);
    EXPECT_TRUE(datagram.GetSendQueue()->IsEmpty());
    EXPECT_TRUE(datagram.GetReceiveQueue()->IsEmpty());
    EXPECT_EQ(datagram.GetQueuedFlags(), 0);
}

TEST_F(NetGateTest, QueuedSendsReachThePeerAndAreReported) {
    m_server->SetReceiverObject(&m_log);
    ASSERT_EQ(m_server->Open(NETMASK_ALL), 0);
    ASSERT_EQ(m_server->SendQueued("hello", 5, NET_NO_TIMEOUT, nullptr), 0);
    // No pump runs between SendQueued and this check. The socket takes the five bytes at once, so
    // the send is completed and released inside the call.
    EXPECT_EQ(m_log.Codes(), (std::vector<DWORD>{NETEV_SENT, NETEV_SENDRELEASED}));
    char buffer[5] = {};
    DWORD received = 0;
    ASSERT_EQ(m_client->Receive(buffer, 5, &received, nullptr), 0);
    EXPECT_EQ(received, 5u);
    EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);
}

TEST_F(NetGateTest, TransfersOfAGateThatIsNotOpenWaitForItsEvents) {
    char buffer[4] = {};
    // The server is still blocking: nothing may be tried on it before Open.
    ASSERT_EQ(m_server->ReceiveQueued(buffer, 4, NET_NO_TIMEOUT, nullptr), 0);
    // The receive was only stored. Trying it on a blocking socket with no data would have held up
    // the caller.
    EXPECT_EQ(m_server->GetReceiveQueue()->GetHead()->dwDone, 0u);
    SendFromClient("wxyz", 4);
    // The transfer was queued while no receiver was set; its completion goes to the receiver set
    // here.
    m_server->SetReceiverObject(&m_log);
    ASSERT_EQ(m_server->Open(NETMASK_ALL), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_log.Count(NETEV_RECEIVED) == 1; }));
    EXPECT_EQ(std::memcmp(buffer, "wxyz", 4), 0);
}

TEST_F(NetGateTest, CancellingKeepsTheQueueArmedWhileEntriesRemain) {
    // Holds the data pointers of the released transfers, which tell the entries apart. They can be
    // compared with the callers' buffers because this queue does not copy them.
    std::vector<BYTE*> released;
    m_log.answer = [&](CNetGate*, tagNetEvent* event) {
        if (event->dwCode == NETEV_RECEIVERELEASED)
            released.push_back(event->pTransfer->pData);
        return 0;
    };
    m_server->SetReceiverObject(&m_log);
    ASSERT_EQ(m_server->Open(NETMASK_ALL), 0);
    char a[4], b[4], c[4];
    ASSERT_EQ(m_server->ReceiveQueued(a, 4, NET_NO_TIMEOUT, nullptr), 0);
    ASSERT_EQ(m_server->ReceiveQueued(b, 4, NET_NO_TIMEOUT, nullptr), 0);
    ASSERT_EQ(m_server->ReceiveQueued(c, 4, NET_NO_TIMEOUT, nullptr), 0);
    // Takes one entry from the head, which is a, the oldest, and reports its release within the
    // call. The flag must stay set for b and c, or their data would never be taken.
    ASSERT_EQ(m_server->CancelQueued(NETQUEUE_RECEIVE, 1, TRUE), 0);
    EXPECT_EQ(m_log.Codes(), (std::vector<DWORD>{NETEV_RECEIVERELEASED}));
    EXPECT_EQ(released, (std::vector<BYTE*>{reinterpret_cast<BYTE*>(a)}));
    EXPECT_EQ(m_server->GetQueuedFlags(), NETQUEUE_RECEIVE);

    // Later data still goes through the queue, to the entries left.
    SendFromClient("bbbbcccc", 8);
    // The 8 bytes fill b and then c, in queue order. With the last entry gone the flag is cleared.
    ASSERT_TRUE(PumpUntil([&] { return m_log.Count(NETEV_RECEIVED) == 2; }));
    EXPECT_EQ(std::memcmp(b, "bbbb", 4), 0);
    EXPECT_EQ(std::memcmp(c, "cccc", 4), 0);
    EXPECT_EQ(m_server->GetQueuedFlags(), 0);
}

TEST_F(NetGateTest, AFailedHeadIsReportedAndTheRestStaysQueued) {
    m_server->SetReceiverObject(&m_log);
    ASSERT_EQ(m_server->Open(NETMASK_ALL), 0);
    char a[4], b[4];
    ASSERT_EQ(m_server->ReceiveQueued(a, 4, NET_NO_TIMEOUT, nullptr), 0);
    ASSERT_EQ(m_server->ReceiveQueued(b, 4, NET_NO_TIMEOUT, nullptr), 0);
    // Closes the peer's end without sending anything, so the next read on the server meets the end
    // of the stream.
    m_client.reset();
    // Moving the queue by hand, without a pump, meets the end of the stream
    // before any close event: the head fails, the second entry keeps the
    // queue armed.
    TNetError result = 0;
    // ProcessQueue gives 0 as long as there is nothing to report, and the loop stops at the first
    // other result. The limit of 250 rounds keeps a close that never shows from hanging the test.
    for (int i = 0; i < 250 && (result = m_server->ProcessQueue(NETQUEUE_RECEIVE)) == 0; ++i) {
        winsock::PollSocketMessages(20); // only to wait: the messages are dropped
        while (winsock::GetSocketMessage(nullptr)) {
        }
    }
    EXPECT_EQ(result, NETERR_PEERCLOSED);
    // Only a is failed and released. b stays, unlike after a close event, which fails every queued
    // receive.
    EXPECT_EQ(m_log.Codes(), (std::vector<DWORD>{NETEV_RECEIVEFAILED, NETEV_RECEIVERELEASED}));
    EXPECT_EQ(m_log.entries[0].event.dwValue, static_cast<DWORD>(NETERR_PEERCLOSED));
    EXPECT_EQ(m_server->GetReceiveQueue()->GetCount(), 1u);
    EXPECT_EQ(m_server->GetQueuedFlags(), NETQUEUE_RECEIVE);
}

TEST_F(NetGateTest, ACloseFailsThePendingTransfersAndIsPassedOnOnce) {
    m_server->SetReceiverObject(&m_log);
    ASSERT_EQ(m_server->Open(NETMASK_ALL), 0);
    char buffer[4];
    ASSERT_EQ(m_server->ReceiveQueued(buffer, 4, NET_NO_TIMEOUT, nullptr), 0);
    m_client.reset();
    ASSERT_TRUE(PumpUntil([&] { return m_log.Count(NETEV_CLOSE) == 1; }));
    PumpSettle();
    // The queued receive is failed and released before the close is passed on, so the receiver
    // finds the queue empty when it hears NETEV_CLOSE.
    EXPECT_EQ(m_log.Codes(), (std::vector<DWORD>{NETEV_RECEIVEFAILED, NETEV_RECEIVERELEASED, NETEV_CLOSE}));
    EXPECT_EQ(m_log.entries[0].event.dwValue, static_cast<DWORD>(NETERR_PEERCLOSED));
    EXPECT_EQ(m_server->GetQueuedFlags(), 0);
}

TEST_F(NetGateTest, ASocketErrorFailsBothQueuesAndComesOutAsFailure) {
    m_server->SetReceiverObject(&m_log);
    char buffer[4];
    // A gate that is not open keeps its transfers queued.
    ASSERT_EQ(m_server->ReceiveQueued(buffer, 4, NET_NO_TIMEOUT, nullptr), 0);
    ASSERT_EQ(m_server->SendQueued("data", 4, NET_NO_TIMEOUT, nullptr), 0);
    tagNetEvent error{};
    error.dwCode = NETEV_SOCKETERROR;
    error.dwValue = static_cast<DWORD>(NETERR_CONNRESET);
    // The event is handed to the gate directly, so no real socket error is needed and the result
    // does not depend on timing.
    EXPECT_EQ(m_server->OnEvent(nullptr, &error), 0);
    // Both heads are failed first, the receive before the send; then both are released in the same
    // order, and the error itself comes last. It goes in as NETEV_SOCKETERROR and comes out as
    // NETEV_FAILED with the same value.
    EXPECT_EQ(m_log.Codes(), (std::vector<DWORD>{NETEV_RECEIVEFAILED, NETEV_SENDFAILED, NETEV_RECEIVERELEASED,
                                                 NETEV_SENDRELEASED, NETEV_FAILED}));
    EXPECT_EQ(m_log.entries.back().event.dwValue, static_cast<DWORD>(NETERR_CONNRESET));
    EXPECT_EQ(m_server->GetQueuedFlags(), 0);

    // With nothing queued, events go straight on; with a receive queued, a
    // connect event is dropped.
    tagNetEvent connect{};
    connect.dwCode = NETEV_CONNECT;
    m_server->OnEvent(nullptr, &connect);
    EXPECT_EQ(m_log.Count(NETEV_CONNECT), 1u);
    // The same event is sent again, now with a receive waiting. The count stays at 1, where a
    // passed-on event would make it 2.
    ASSERT_EQ(m_server->ReceiveQueued(buffer, 4, NET_NO_TIMEOUT, nullptr), 0);
    m_server->OnEvent(nullptr, &connect);
    EXPECT_EQ(m_log.Count(NETEV_CONNECT), 1u);
}

TEST_F(NetGateTest, TimeOutsAskTheReceiverForANewTimeOutOrCancel) {
    UseVirtualClock();
    // The lambda reads this by reference, so the test can change the answer between pumps. 50
    // becomes the new time-out; 0 cancels the transfer.
    int answer = 50;
    m_log.answer = [&](CNetGate*, tagNetEvent* event) {
        return event->dwCode == NETEV_RECEIVETIMEOUT ? answer : 0;
    };
    m_server->SetReceiverObject(&m_log);
    ASSERT_EQ(m_server->Open(NETMASK_ALL), 0);
    std::int32_t slot = m_server->GetSlot();
    char buffer[4];
    ASSERT_EQ(m_server->ReceiveQueued(buffer, 4, 100, nullptr), 0);
    EXPECT_TRUE(m_service->IsTimerRunning(slot, NET_READ_TIMER));
    // Traced through: at 99 nothing happens, at 100 the first time-out is answered with 50, and at
    // 150 the second is answered with 0, which releases the transfer and stops the timer.
    Advance(99);
    PumpNetMessages();
    EXPECT_EQ(m_log.Count(NETEV_RECEIVETIMEOUT), 0u);
    Advance(1);
    PumpNetMessages();
    EXPECT_EQ(m_log.Count(NETEV_RECEIVETIMEOUT), 1u);
    EXPECT_EQ(m_server->GetReceiveQueue()->GetHead()->dwTimeout, 50u);
    Advance(50);
    // Set before the pump, because the receiver is asked while the messages are pumped and not
    // when the clock moves.
    answer = 0;
    PumpNetMessages();
    EXPECT_EQ(m_log.Codes(),
              (std::vector<DWORD>{NETEV_RECEIVETIMEOUT, NETEV_RECEIVETIMEOUT, NETEV_RECEIVERELEASED}));
    EXPECT_EQ(m_server->GetQueuedFlags(), 0);
    EXPECT_FALSE(m_service->IsTimerRunning(slot, NET_READ_TIMER));
}

TEST_F(NetGateTest, TheNextHeadGetsItsOwnTimeOut) {
    UseVirtualClock();
    m_server->SetReceiverObject(&m_log);
    ASSERT_EQ(m_server->Open(NETMASK_ALL), 0);
    std::int32_t slot = m_server->GetSlot();
    char a[2], b[2];
    ASSERT_EQ(m_server->ReceiveQueued(a, 2, NET_NO_TIMEOUT, nullptr), 0);
    ASSERT_EQ(m_server->ReceiveQueued(b, 2, 300, nullptr), 0);
    // Only the head of the queue is timed. It is a, which has no time-out, so the 300 of b does
    // not count yet.
    EXPECT_FALSE(m_service->IsTimerRunning(slot, NET_READ_TIMER));
    SendFromClient("aa", 2);
    ASSERT_TRUE(PumpUntil([&] { return m_log.Count(NETEV_RECEIVED) == 1; }));
    // With a completed, b has moved to the head and its own timer has started.
    EXPECT_TRUE(m_service->IsTimerRunning(slot, NET_READ_TIMER));
    // Emptying the queue has to stop the read timer too, or it would fire with no transfer left to
    // ask about.
    ASSERT_EQ(m_server->CancelQueued(NETQUEUE_RECEIVE, NETQUEUE_ALL, FALSE), 0);
    EXPECT_FALSE(m_service->IsTimerRunning(slot, NET_READ_TIMER));
    EXPECT_EQ(m_server->GetQueuedFlags(), 0);
}

TEST_F(NetGateTest, AQueuePoolHoldsCopiesOfTheQueuedBuffers) {
    auto* pool = new CPtrPool;
    auto* sendQueue = new TNetBufferQueue(pool, true);
    {
        // The gate is never opened, so the transfer stays queued and can be looked at. The scope
        // ends the gate before the queue, which the gate must not outlive.
        CTCPGate gate(NETGATE_STREAM, nullptr, sendQueue);
        char data[4] = {'p', 'o', 'o', 'l'};
        ASSERT_EQ(gate.SendQueued(data, 4, NET_NO_TIMEOUT, nullptr), 0);
        tagNetTransfer* head = sendQueue->GetHead();
        ASSERT_NE(head, nullptr);
        EXPECT_TRUE(head->bPooled);
        EXPECT_NE(head->pData, reinterpret_cast<BYTE*>(data));
        // Overwrites the caller's buffer to show that the queued bytes are a separate copy: with a
        // pool, the caller may reuse its buffer as soon as SendQueued returns.
        std::memset(data, 0, 4);
        EXPECT_EQ(std::memcmp(head->pData, "pool", 4), 0);
    }
    // A queue handed to the gate stays the caller's.
    EXPECT_EQ(sendQueue->GetCount(), 1u);
    delete sendQueue;
}

} // namespace

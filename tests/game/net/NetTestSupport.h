// What the network tests share: a fixture with a fresh network service (and a
// clock the test moves by hand), a pump that waits for loopback traffic with a
// short bound, a receiver that records every event, and connected pairs of
// TCP/IP gates on 127.0.0.1 with ports the system picks.
#pragma once

#include "game/net/NetError.h"
#include "game/net/NetService.h"
#include "game/net/NetSettings.h"
#include "game/net/TCPAddr.h"
#include "game/net/TCPGate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nettest {

constexpr DWORD kLoopback = 0x0100007Fu; // 127.0.0.1

inline CTCPAddr LoopbackAddress(WORD port) {
    CTCPAddr address;
    address.SetHost(kLoopback);
    address.SetPort(port);
    return address;
}

// The port a gate is bound to.
inline WORD LocalPort(CNetGate& gate) {
    CNetAddr* address = nullptr;
    if (gate.GetLocalAddress(&address) != 0 || !address)
        return 0;
    WORD port = static_cast<CTCPAddr*>(address)->GetPort();
    delete address;
    return port;
}

// Records every event with its source; an optional answer function decides
// what the receiver returns (0 without one).
class CEventLog : public CNetCallBack {
public:
    struct TEntry {
        CNetGate* source;
        tagNetEvent event;
    };

    int OnEvent(CNetGate* source, tagNetEvent* event) override {
        entries.push_back(TEntry{source, *event});
        return answer ? answer(source, event) : 0;
    }

    std::size_t Count(DWORD code) const {
        std::size_t n = 0;
        for (const TEntry& entry : entries)
            n += entry.event.dwCode == code;
        return n;
    }
    std::vector<DWORD> Codes() const {
        std::vector<DWORD> codes;
        for (const TEntry& entry : entries)
            codes.push_back(entry.event.dwCode);
        return codes;
    }

    std::vector<TEntry> entries;
    std::function<int(CNetGate*, tagNetEvent*)> answer;
};

// A fresh service with 64 slots for every test, torn down after it.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetNetSettings();
        SetNetError(0);
        s_now = 1000;
        m_service = CreateNetService(64);
        ASSERT_NE(m_service, nullptr);
        ASSERT_TRUE(m_service->IsStarted());
    }
    void TearDown() override { DestroyNetService(); }

    // Switches the service's timers to the hand-moved clock.
    void UseVirtualClock() { m_service->SetClock(&VirtualClock); }
    static void Advance(std::uint64_t ms) { s_now += ms; }

    // Pumps until the condition holds, waiting briefly for loopback traffic
    // between rounds; false when it never held.
    bool PumpUntil(const std::function<bool()>& done, int rounds = 250) {
        for (int i = 0; i < rounds; ++i) {
            if (done())
                return true;
            m_service->WaitForMessages(20);
            PumpNetMessages();
        }
        return done();
    }
    // A few pumps that wait for anything still on its way.
    void PumpSettle(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) {
            m_service->WaitForMessages(5);
            PumpNetMessages();
        }
    }

    // A listening stream gate on 127.0.0.1 with a port the system picks.
    std::unique_ptr<CTCPGate> MakeListener() {
        auto listener = std::make_unique<CTCPGate>(NETGATE_STREAM);
        CTCPAddr address = LoopbackAddress(0);
        EXPECT_EQ(listener->Bind(&address), 0);
        EXPECT_EQ(listener->Listen(), 0);
        return listener;
    }

    // A connected pair: the client's gate and the accepted server gate, both
    // still closed (blocking); the listener stays with the caller.
    void Connect(CTCPGate& listener, std::unique_ptr<CTCPGate>* client, std::unique_ptr<CTCPGate>* server) {
        *client = std::make_unique<CTCPGate>(NETGATE_STREAM);
        CTCPAddr address = LoopbackAddress(LocalPort(listener));
        ASSERT_EQ((*client)->Connect(&address), 0);
        CNetGate* accepted = nullptr;
        ASSERT_EQ(listener.Accept(&accepted), 0);
        ASSERT_NE(accepted, nullptr);
        server->reset(static_cast<CTCPGate*>(accepted));
    }

    static std::uint64_t VirtualClock() { return s_now; }
    static inline std::uint64_t s_now = 0;

    CNetService* m_service = nullptr;
};

} // namespace nettest

// A session built from a game shell: its players, session id and gate.
#include "ShellTestSupport.h"
#include "SessionHarness.h"

#include "game/net/NGameShell.h"
#include "game/net/NetSession.h"
#include "game/net/ShellMessages.h"
#include "game/net/TCPGate.h"

#include <gtest/gtest.h>

namespace {

using namespace shelltest;

class NetSessionShellTest : public ShellFixture {};

class CLogGame : public INetSessionGame {
public:
    std::string log;
    DWORD GetClock() override { return 0; }
    void ExecuteCommand(DWORD, DWORD) override {}
    void OnSessionMessage(WORD, const BYTE*, WORD) override {}
    void DropPlayers(WORD) override {}
    void IssueDropLaggers(WORD) override {}
    void ShowWaiting(WORD) override {}
    void WaitOver() override {}
    void MarkPlayerGone(WORD) override {}
    void CheckDefeatedPlayers() override {}
    void Log(const char* text) override { log += text; }
};

TEST_F(NetSessionShellTest, TakesThePlayersFromTheShellAndReadsItsGate) {
    CNGameShell* host = Host(4, nullptr, 0xABCD0001u);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(JoinAs(host, "Guest"), nullptr);
    // A third slot played by the computer stays out of the session.
    host->GetPlayer(2)->bJoined = 1;
    SetPlayerFlags(host->GetPlayerRecord(2), PLAYERFLAG_COMPUTER);
    const WORD port3 = GetNetSettings().wPort3;
    GetNetSettings().wPort3 = 0; // the system picks the session port
    CLogGame game;
    TNetSession session(host, 100, &game);
    GetNetSettings().wPort3 = port3;
    EXPECT_EQ(session.GetLocalPlayer(), 0);
    EXPECT_EQ(session.GetSlotCount(), 4);
    EXPECT_EQ(session.GetSessionId(), 0xABCD0001u);
    EXPECT_EQ(session.GetPresentMask(), 0b11);
    EXPECT_EQ(session.GetPresentCount(), 2);
    EXPECT_TRUE(session.IsPaused());
    ASSERT_NE(session.GetGate(), nullptr);

    // A datagram sent to the session's port is read and checked.
    CTCPGate sender(NETGATE_DATAGRAM);
    CTCPAddr any;
    any.SetAny();
    ASSERT_EQ(sender.Bind(&any), 0);
    CTCPAddr to = nettest::LoopbackAddress(GetBoundPort(session.GetGate()));
    BYTE bad[20] = {};
    DWORD sent = 0;
    ASSERT_EQ(sender.Send(bad, sizeof bad, &sent, &to), 0);
    EXPECT_TRUE(PumpUntil([&] { return !game.log.empty(); }));
    EXPECT_EQ(game.log, "Bad packet: rcvd: 20  id: 0  wSize: 0\n");
}

TEST_F(NetSessionShellTest, WithoutAShellThereIsNoGate) {
    CLogGame game;
    TNetSession session(static_cast<CNGameShell*>(nullptr), 100, &game);
    EXPECT_EQ(session.GetGate(), nullptr);
    EXPECT_EQ(session.GetPresentCount(), 0);
    EXPECT_EQ(session.GetSessionId(), 0u);
}

} // namespace

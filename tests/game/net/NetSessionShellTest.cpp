// A session built from a game shell: its players, session id and gate.
#include "ShellTestSupport.h"
#include "SessionHarness.h"

#include "game/net/NGameShell.h"
#include "game/net/NetSession.h"
#include "game/net/ShellMessages.h"
#include "game/net/TCPAddr.h"
#include "game/net/TCPGate.h"
#include "compat/Timer.h"

#include <algorithm>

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
    void PlayerLeft(WORD) override {}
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

// The game side of one player of a game over shells: runs each tick's
// commands, schedules one of its own per tick (its slot and the tick) and
// keeps what ran, on the real clock.
class CPlayingGame : public CLogGame {
public:
    DWORD GetClock() override { return GetTickCount(); }
    void ExecuteCommand(DWORD tick, DWORD) override {
        std::vector<BYTE> packet;
        for (WORD p = 0; p < session->GetSlotCount(); ++p)
            while (session->TakeCommand(packet, tick, p))
                ran.push_back({tick, p, packet});
        BYTE own[8];
        StoreLE16(own, sizeof own);
        StoreLE16(own + 2, session->GetLocalPlayer());
        StoreLE32(own + 4, tick);
        session->ScheduleCommand(own);
        session->TickDone();
    }
    TNetSession* session = nullptr;
    std::vector<nettest::TExecuted> ran;
};

DWORD LoopbackHost(const char* text) {
    DWORD host = 0;
    EXPECT_EQ(ParseDottedQuad(text, &host), 0);
    return host;
}

// A host and a client that joined it from an address of its own (as two
// programs on one machine do with BINDADDR) each make their session from
// their shell: the sessions find each other at the players' recorded
// addresses on the session port and play the same ticks in step.
TEST_F(NetSessionShellTest, SessionsOfAHostAndItsClientPlayInStep) {
    CNGameShell* host = Host(2, nullptr, 0x51DE0021u);
    ASSERT_NE(host, nullptr);
    GetNetSettings().dwBindAddress = LoopbackHost("127.0.0.2");
    CNGameShell* client = JoinAs(host, "Guest");
    ASSERT_NE(client, nullptr);
    // Each side knows both addresses: the host its own from the client's
    // connection, the client the one it joined from.
    for (CNGameShell* shell : {host, client}) {
        EXPECT_EQ(LoadLE32(GetPlayerAddress(shell->GetPlayerRecord(0)) + 4), LoopbackHost("127.0.0.1"));
        EXPECT_EQ(LoadLE32(GetPlayerAddress(shell->GetPlayerRecord(1)) + 4), LoopbackHost("127.0.0.2"));
    }

    // One session port for both, each on its own address.
    {
        CTCPGate probe(NETGATE_DATAGRAM);
        CTCPAddr any = nettest::LoopbackAddress(0);
        ASSERT_EQ(probe.Bind(&any), 0);
        GetNetSettings().wPort3 = nettest::LocalPort(probe);
    }
    CPlayingGame games[2];
    GetNetSettings().dwBindAddress = LoopbackHost("127.0.0.1");
    TNetSession hostSession(host, 30, &games[0]);
    GetNetSettings().dwBindAddress = LoopbackHost("127.0.0.2");
    TNetSession clientSession(client, 30, &games[1]);
    TNetSession* sessions[2] = {&hostSession, &clientSession};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(sessions[i]->GetGate(), nullptr) << games[i].log;
        EXPECT_EQ(sessions[i]->GetPresentMask(), 0b11);
        EXPECT_EQ(sessions[i]->GetLocalPlayer(), i);
        EXPECT_EQ(sessions[i]->GetSessionId(), 0x51DE0021u);
        games[i].session = sessions[i];
        sessions[i]->Resume();
    }
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (TNetSession* session : sessions) {
                session->GetInterpolatedTime(GetTickCount(), TRUE);
                session->CheckTick();
            }
            return hostSession.GetCurrentTick() >= 20 && clientSession.GetCurrentTick() >= 20;
        },
        2000));
    const DWORD least = std::min(hostSession.GetCurrentTick(), clientSession.GetCurrentTick());
    const auto ranByHost = nettest::ExecutedUpTo(games[0].ran, least);
    EXPECT_EQ(nettest::ExecutedUpTo(games[1].ran, least), ranByHost);
    // Both players' commands of every tick from the third on.
    EXPECT_EQ(ranByHost.size(), 2u * (least - 2));
    EXPECT_TRUE(games[0].log.empty()) << games[0].log;
    EXPECT_TRUE(games[1].log.empty()) << games[1].log;
}

TEST_F(NetSessionShellTest, WithoutAShellThereIsNoGate) {
    CLogGame game;
    TNetSession session(static_cast<CNGameShell*>(nullptr), 100, &game);
    EXPECT_EQ(session.GetGate(), nullptr);
    EXPECT_EQ(session.GetPresentCount(), 0);
    EXPECT_EQ(session.GetSessionId(), 0u);
}

} // namespace

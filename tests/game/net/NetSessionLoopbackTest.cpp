// Lock-step sessions over the real network service: each peer's session has
// its own datagram gate on 127.0.0.1 and talks to the others' recorded
// addresses, with the service's timers on a clock that the test moves by
// hand. What the timers do is measured in milliseconds of that clock.
#include "NetTestSupport.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetFaults.h"
#include "game/net/NetSession.h"
#include "game/net/SessionGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace nettest;

constexpr DWORD kTickLength = 30; // the retry interval is 10 ms
constexpr DWORD kSessionId = 0x5EED0021u;

struct TRan {
    DWORD tick;
    WORD player;
    std::vector<BYTE> packet;
    bool operator==(const TRan&) const = default;
};

// The game side of one peer: runs each tick's commands, schedules one command
// of its own per tick (its slot and the tick), drops the players it is told
// to, and notes when the session did what.
class CPeerGame : public INetSessionGame {
public:
    explicit CPeerGame(const std::uint64_t& clock) : m_clock(clock) {}
    DWORD GetClock() override { return static_cast<DWORD>(m_clock); }
    void ExecuteCommand(DWORD tick, DWORD) override {
        std::vector<BYTE> packet;
        for (WORD p = 0; p < session->GetSlotCount(); ++p)
            while (session->TakeCommand(packet, tick, p))
                ran.push_back({tick, p, packet});
        if (sending) {
            BYTE own[8];
            StoreLE16(own, sizeof own);
            StoreLE16(own + 2, session->GetLocalPlayer());
            StoreLE32(own + 4, tick);
            session->ScheduleCommand(own);
        }
        lastTickAt = m_clock;
        session->TickDone();
    }
    // A goodbye (kind 17 with the sender's slot and its last tick) marks the
    // sender as leaving.
    void OnSessionMessage(WORD sender, const BYTE* message, WORD size) override {
        if (size == 12 && message[4] == 17 && LoadLE16(message + 6) == sender)
            session->MarkLeaving(sender, LoadLE32(message + 8));
    }
    void DropPlayers(WORD mask) override {
        for (WORD p = 0; p < session->GetSlotCount(); ++p)
            if ((mask & (1u << p)) && (session->GetPresentMask() & (1u << p))) {
                dropped[p] = {session->GetCurrentTick(), m_clock};
                lastTickBeforeDrop = lastTickAt;
                session->RemovePlayer(p);
            }
    }
    void IssueDropLaggers(WORD) override {}
    void ShowWaiting(WORD mask) override {
        if (!noticeAt) {
            noticeAt = m_clock;
            lastTickBeforeNotice = lastTickAt;
        }
        noticeMask |= mask;
    }
    void WaitOver() override {}
    void MarkPlayerGone(WORD) override {}
    void PlayerLeft(WORD slot) override {
        left[slot] = {session->GetCurrentTick(), m_clock};
        lastTickBeforeLeft = lastTickAt;
    }
    void CheckDefeatedPlayers() override {}
    void Log(const char* text) override { log += text; }

    TNetSession* session = nullptr;
    bool sending = true;
    std::vector<TRan> ran;
    std::map<WORD, std::pair<DWORD, std::uint64_t>> dropped; // slot -> (tick, clock)
    // Who said goodbye and was let go: slot -> (its last tick, clock).
    std::map<WORD, std::pair<DWORD, std::uint64_t>> left;
    std::uint64_t lastTickBeforeLeft = 0;
    std::uint64_t noticeAt = 0;
    WORD noticeMask = 0;
    std::uint64_t lastTickAt = 0;           // when the last tick ran (0: none yet)
    std::uint64_t lastTickBeforeNotice = 0; // when the last tick before the notice ran
    std::uint64_t lastTickBeforeDrop = 0;
    std::string log;

private:
    const std::uint64_t& m_clock;
};

// A free UDP port on 127.0.0.1.
WORD FreePort() {
    CTCPGate probe(NETGATE_DATAGRAM);
    CTCPAddr address = LoopbackAddress(0);
    if (probe.Bind(&address) != 0)
        return 0;
    return LocalPort(probe);
}

class NetSessionLoopbackTest : public NetFixture {
protected:
    void TearDown() override {
        sessions.clear();
        NetFixture::TearDown();
    }
    void Start(WORD peers) {
        Create(peers);
        for (auto& session : sessions)
            session->Resume();
    }
    // The peers' sessions with their gates open, none resumed yet: each one
    // as its program has it while it still loads the game.
    void Create(WORD peers) {
        UseVirtualClock();
        std::vector<CTCPAddr> addresses(peers);
        std::vector<WORD> ports(peers);
        for (WORD p = 0; p < peers; ++p) {
            ports[p] = FreePort();
            ASSERT_NE(ports[p], 0);
            addresses[p] = LoopbackAddress(ports[p]);
        }
        std::array<const CNetAddr*, NETSESSION_MAX_SLOTS> table{};
        for (WORD p = 0; p < peers; ++p)
            table[p] = &addresses[p];
        for (WORD p = 0; p < peers; ++p) {
            tagNetSessionSetup setup{p, peers, kSessionId, static_cast<WORD>((1u << peers) - 1)};
            setup.pAddresses = table.data();
            setup.wGatePort = ports[p];
            games.push_back(std::make_unique<CPeerGame>(s_now));
            sessions.push_back(std::make_unique<TNetSession>(setup, kTickLength, games[p].get()));
            games[p]->session = sessions[p].get();
            ASSERT_NE(sessions[p]->GetGate(), nullptr) << games[p]->log;
        }
        m_ports = ports;
    }
    // Moves the clock by 1 ms at a time, and on each step lets the service
    // deliver what arrived and what is due, then runs each live session's
    // frame step as the program's frame loop does.
    void RunFor(std::uint64_t ms) {
        for (std::uint64_t i = 0; i < ms; ++i) {
            Advance(1);
            for (int round = 0; round < 2; ++round)
                PumpNetMessages();
            for (auto& session : sessions)
                if (session) {
                    session->GetInterpolatedTime(static_cast<DWORD>(s_now), TRUE);
                    session->CheckTick();
                }
        }
    }
    // As RunFor, with a frame loop whose passes each take `frame` ms: the
    // service delivers what fell due only `pumps` times a pass.
    void RunBusyFor(std::uint64_t ms, std::uint64_t frame, int pumps = 2) {
        for (std::uint64_t t = 0; t < ms; t += frame) {
            Advance(frame);
            for (int round = 0; round < pumps; ++round)
                PumpNetMessages();
            for (auto& session : sessions)
                if (session) {
                    session->GetInterpolatedTime(static_cast<DWORD>(s_now), TRUE);
                    session->CheckTick();
                }
        }
    }
    void Silence(WORD peer) {
        sessions[peer].reset();
        games[peer]->sending = false;
    }
    std::vector<TRan> RanUpTo(WORD peer, DWORD tick) const {
        std::vector<TRan> out;
        for (const TRan& r : games[peer]->ran)
            if (r.tick <= tick)
                out.push_back(r);
        return out;
    }

    std::vector<std::unique_ptr<CPeerGame>> games;
    std::vector<std::unique_ptr<TNetSession>> sessions;
    std::vector<WORD> m_ports;
};

TEST_F(NetSessionLoopbackTest, PeersPlayInStepOverTheNetworkService) {
    Start(3);
    RunFor(40 * kTickLength);
    for (WORD p = 0; p < 3; ++p) {
        EXPECT_GE(sessions[p]->GetCurrentTick(), 30u) << "peer " << p;
        EXPECT_TRUE(games[p]->log.empty()) << games[p]->log;
    }
    const DWORD least = std::min(
        {sessions[0]->GetCurrentTick(), sessions[1]->GetCurrentTick(), sessions[2]->GetCurrentTick()});
    EXPECT_EQ(RanUpTo(1, least), RanUpTo(0, least));
    EXPECT_EQ(RanUpTo(2, least), RanUpTo(0, least));
    // Every peer's own command of each tick ran two ticks later everywhere.
    EXPECT_EQ(RanUpTo(0, least).size(), 3u * (least - 2));
}

// A peer that stops sending is waited for by the tick timer, which fires a
// tick length after the last tick and then every retry interval (a third of
// a tick): the others ask it again at each firing, show it as missing when
// the wait counter reaches 370 and drop it when the counter runs out, 420
// firings after the last tick, or 1680 after the resume when no first tick
// could be had at all.
TEST_F(NetSessionLoopbackTest, TheTimersOfASilentPeerRunAtTheirDesignedRate) {
    const DWORD retry = kTickLength / 3;
    struct TCase {
        const char* name;
        WORD peers;
        DWORD ticksBefore; // ticks played before the peer falls silent
        WORD silent;
        DWORD counter; // the wait counter when it falls silent
    };
    const TCase cases[] = {
        {"the other player of two, silent from the start", 2, 0, 1, 1680},
        {"one of three, silent after some ticks", 3, 20, 2, 420},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        sessions.clear();
        games.clear();
        const std::uint64_t resumedAt = s_now;
        Start(c.peers);
        RunFor(c.ticksBefore * kTickLength);
        Silence(c.silent);
        RunFor(kTickLength + (c.counter + 10) * retry);
        const WORD bit = static_cast<WORD>(1u << c.silent);
        DWORD droppedAt = 0;
        for (WORD p = 0; p < c.peers; ++p) {
            if (p == c.silent)
                continue;
            SCOPED_TRACE(p);
            const CPeerGame& g = *games[p];
            // When the tick timer last started: at the last tick, or at the
            // resume when no tick ran.
            auto since = [&](std::uint64_t lastTick) { return lastTick ? lastTick : resumedAt; };
            ASSERT_EQ(g.dropped.count(c.silent), 1u);
            EXPECT_EQ(g.noticeAt - since(g.lastTickBeforeNotice),
                      kTickLength + (c.counter - 370 - 1) * retry);
            EXPECT_EQ(g.noticeMask, bit);
            EXPECT_EQ(g.dropped.at(c.silent).second - since(g.lastTickBeforeDrop),
                      kTickLength + (c.counter - 1) * retry);
            EXPECT_EQ(g.lastTickBeforeDrop, g.lastTickBeforeNotice);
            EXPECT_EQ(sessions[p]->GetPresentMask(), ((1u << c.peers) - 1) & ~bit);
            if (!droppedAt)
                droppedAt = g.dropped.at(c.silent).first;
            EXPECT_EQ(g.dropped.at(c.silent).first, droppedAt);
        }
    }
}

// The same waits when the frame loop is busy: the service delivers the tick
// timer once a pass of 45 ms, four and a half retry intervals, and the waits
// still end at their time (within a pass) instead of at a firing a pass.
TEST_F(NetSessionLoopbackTest, TheWaitsForASilentPeerKeepTheirTimeWhenTheFrameLoopIsBusy) {
    const DWORD retry = kTickLength / 3;
    const std::uint64_t frame = 45;
    Start(3);
    RunFor(20 * kTickLength);
    Silence(2);
    RunBusyFor(2 * (kTickLength + 420 * retry), frame);
    const std::uint64_t noticeDue = kTickLength + (420 - 370 - 1) * retry;
    const std::uint64_t dropDue = kTickLength + (420 - 1) * retry;
    DWORD droppedAt = 0;
    for (WORD p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const CPeerGame& g = *games[p];
        ASSERT_EQ(g.dropped.count(2), 1u);
        const std::uint64_t notice = g.noticeAt - g.lastTickBeforeNotice;
        const std::uint64_t drop = g.dropped.at(2).second - g.lastTickBeforeDrop;
        EXPECT_GE(notice, noticeDue);
        EXPECT_LE(notice, noticeDue + frame);
        EXPECT_GE(drop, dropDue);
        EXPECT_LE(drop, dropDue + frame);
        if (!droppedAt)
            droppedAt = g.dropped.at(2).first;
        EXPECT_EQ(g.dropped.at(2).first, droppedAt);
    }
    // And they play on together.
    RunFor(20 * kTickLength);
    const DWORD least = std::min(sessions[0]->GetCurrentTick(), sessions[1]->GetCurrentTick());
    EXPECT_GT(least, droppedAt + 10);
    EXPECT_EQ(RanUpTo(1, least), RanUpTo(0, least));
}

// Machines whose frame loop is slower than their datagrams come (a loaded
// machine: one pump a pass of a tick and a half, while every tick brings a
// datagram of each other peer, and each wait a request every retry
// interval) still take in a pass everything that arrived since the last
// one: they keep in step at the pace of their frames and nobody is taken for
// a silent player. Taken one datagram a pass, the others' datagrams pile up
// in each socket, every peer hears the others ever later, the waits and
// their requests grow, and the game stands.
TEST_F(NetSessionLoopbackTest, PeersWhoseFramesAreSlowerThanTheirDatagramsKeepUp) {
    const std::uint64_t frame = 45;
    const int passes = 200;
    Start(3);
    RunBusyFor(passes * frame, frame, 1);
    const DWORD least = std::min(
        {sessions[0]->GetCurrentTick(), sessions[1]->GetCurrentTick(), sessions[2]->GetCurrentTick()});
    EXPECT_GE(least, DWORD(passes / 2));
    for (WORD p = 0; p < 3; ++p) {
        EXPECT_TRUE(games[p]->dropped.empty()) << "peer " << p;
        EXPECT_EQ(games[p]->noticeAt, 0u) << "peer " << p;
        EXPECT_EQ(RanUpTo(p, least), RanUpTo(0, least)) << "peer " << p;
    }
}

// A peer whose machine loads the game more slowly than the others' resumes
// its session long after them. Until then the others run no tick and drop
// nobody: the first tick waits for every player with the start's wait,
// also when the others paused and resumed their game before it (the map's
// greeting does so as every game starts), which must not cut it to the
// wait of a later tick. Then all three play in step.
TEST_F(NetSessionLoopbackTest, APeerThatLoadsLateIsWaitedForWithTheStartsWait) {
    const DWORD retry = kTickLength / 3;
    // Longer than the wait of a later tick (420 firings), shorter than the
    // start's (1680).
    const std::uint64_t late = 600 * retry;
    for (const bool pausedBeforeTheFirstTick : {false, true}) {
        SCOPED_TRACE(pausedBeforeTheFirstTick ? "paused and resumed before the first tick" : "never paused");
        sessions.clear();
        games.clear();
        Create(3);
        sessions[0]->Resume();
        sessions[1]->Resume();
        if (pausedBeforeTheFirstTick) {
            RunFor(5);
            for (WORD p : {WORD{0}, WORD{1}})
                sessions[p]->Pause();
            RunFor(2 * kTickLength);
            for (WORD p : {WORD{0}, WORD{1}})
                sessions[p]->Resume();
        }
        RunFor(late);
        for (WORD p : {WORD{0}, WORD{1}}) {
            SCOPED_TRACE(p);
            EXPECT_TRUE(games[p]->dropped.empty());
            EXPECT_EQ(sessions[p]->GetCurrentTick(), 0u);
            EXPECT_EQ(sessions[p]->GetPresentMask(), 7);
        }
        sessions[2]->Resume();
        RunFor(40 * kTickLength);
        const DWORD least = std::min(
            {sessions[0]->GetCurrentTick(), sessions[1]->GetCurrentTick(), sessions[2]->GetCurrentTick()});
        EXPECT_GE(least, 30u);
        for (WORD p = 0; p < 3; ++p) {
            EXPECT_TRUE(games[p]->dropped.empty()) << "peer " << p;
            EXPECT_EQ(RanUpTo(p, least), RanUpTo(0, least)) << "peer " << p;
        }
    }
}

// The goodbye of the peer in `slot`: kind 17 with its slot and the last tick
// it sent.
std::vector<BYTE> Goodbye(const TNetSession& session) {
    std::vector<BYTE> m(12, 0);
    StoreLE16(m.data(), 12);
    StoreLE16(m.data() + 2, 0xFFFF);
    m[4] = 17;
    StoreLE16(m.data() + 6, session.GetLocalPlayer());
    StoreLE32(m.data() + 8, session.GetLastSentTick());
    return m;
}

// A peer that leaves says goodbye (a control message that it sends a few
// times over, as it hears no acknowledgement) with the last tick it sent:
// the others play that tick and let it go as the next one begins, at one
// tick everywhere, without waiting for it at all.
TEST_F(NetSessionLoopbackTest, APeerThatSaysGoodbyeIsLetGoAfterItsLastTickAtOneTick) {
    Start(3);
    RunFor(20 * kTickLength);
    const std::vector<BYTE> goodbye = Goodbye(*sessions[1]);
    ASSERT_TRUE(sessions[1]->SendControl(goodbye.data(), static_cast<WORD>(goodbye.size())));
    sessions[1]->FlushControl(3);
    const DWORD lastSent = sessions[1]->GetLastSentTick();
    Silence(1);
    RunFor(3 * kTickLength);
    for (WORD p : {WORD{0}, WORD{2}}) {
        SCOPED_TRACE(p);
        const CPeerGame& g = *games[p];
        ASSERT_EQ(g.left.count(1), 1u);
        EXPECT_TRUE(g.dropped.empty());
        // Let go at its last tick, as the next one began on time.
        EXPECT_EQ(g.left.at(1).first, lastSent);
        EXPECT_LE(g.left.at(1).second - g.lastTickBeforeLeft, kTickLength);
        EXPECT_EQ(sessions[p]->GetLeavingMask(), 0);
        EXPECT_EQ(sessions[p]->GetPresentMask(), 0x5);
    }
    // Every tick the leaver sent ran everywhere, with its commands, and the
    // two left play on in step.
    int leaversCommands = 0;
    for (const TRan& r : RanUpTo(0, lastSent))
        leaversCommands += r.player == 1;
    EXPECT_GT(leaversCommands, 10);
    RunFor(20 * kTickLength);
    const DWORD least = std::min(sessions[0]->GetCurrentTick(), sessions[2]->GetCurrentTick());
    EXPECT_GT(least, lastSent + 15);
    EXPECT_EQ(RanUpTo(2, least), RanUpTo(0, least));
}

// When every other peer has said goodbye, the last one lets them go after
// their last ticks too, and plays on alone.
TEST_F(NetSessionLoopbackTest, TheLastPeerLeftLetsTheLeaversGoAtTheirLastTicks) {
    Start(3);
    RunFor(20 * kTickLength);
    DWORD lastSent[3] = {};
    for (WORD leaver : {WORD{1}, WORD{2}}) {
        const std::vector<BYTE> goodbye = Goodbye(*sessions[leaver]);
        lastSent[leaver] = sessions[leaver]->GetLastSentTick();
        ASSERT_TRUE(sessions[leaver]->SendControl(goodbye.data(), static_cast<WORD>(goodbye.size())));
        sessions[leaver]->FlushControl(3);
    }
    Silence(1);
    Silence(2);
    RunFor(3 * kTickLength);
    const CPeerGame& g = *games[0];
    ASSERT_EQ(g.left.count(1), 1u);
    ASSERT_EQ(g.left.count(2), 1u);
    EXPECT_EQ(g.left.at(1).first, lastSent[1]);
    EXPECT_EQ(g.left.at(2).first, lastSent[2]);
    EXPECT_TRUE(g.dropped.empty());
    EXPECT_EQ(sessions[0]->GetPresentCount(), 1);
    const DWORD tick = sessions[0]->GetCurrentTick();
    RunFor(5 * kTickLength);
    EXPECT_GE(sessions[0]->GetCurrentTick(), tick + 4);
}

// Where datagrams are lost and held back, a goodbye sent a few times over
// just before the program closes its socket may never arrive. A leaving peer
// sends its goodbye again every retry interval until each other peer has
// acknowledged it, answering their requests for its last datagrams
// meanwhile and running no tick of its own; the others then let it go after
// its last tick, at one tick, asking each other for whatever of it they
// still miss.
TEST_F(NetSessionLoopbackTest, ALeavingPeersGoodbyeHoldsWhereDatagramsAreLost) {
    const DWORD retry = kTickLength / 3;
    Start(3);
    RunFor(20 * kTickLength);
    // From now on a third of the datagrams are lost and every one is held
    // back up to 15 ms.
    tagNetSettings& net = GetNetSettings();
    net.wDropPercent = 33;
    net.dwJitterMs = 15;
    SeedDatagramFaults(17);
    const std::vector<BYTE> goodbye = Goodbye(*sessions[1]);
    ASSERT_TRUE(sessions[1]->SendControl(goodbye.data(), static_cast<WORD>(goodbye.size())));
    sessions[1]->BeginLeave();
    const DWORD lastRun = sessions[1]->GetCurrentTick();
    std::uint64_t waited = 0;
    while (!sessions[1]->IsLeaveDone() && waited < 100 * retry) {
        RunFor(1);
        ++waited;
    }
    EXPECT_TRUE(sessions[1]->IsLeaveDone()) << "not acknowledged within " << waited << " ms";
    EXPECT_EQ(sessions[1]->GetCurrentTick(), lastRun) << "a leaving peer runs no tick";
    // Its socket closes with whatever it still held back.
    Silence(1);
    RunFor(kTickLength + 80 * retry);
    for (WORD p : {WORD{0}, WORD{2}}) {
        SCOPED_TRACE(p);
        const CPeerGame& g = *games[p];
        ASSERT_EQ(g.left.count(1), 1u);
        EXPECT_EQ(g.left.at(1).first, lastRun + 1);
        EXPECT_TRUE(g.dropped.empty());
    }
    EXPECT_EQ(RanUpTo(2, lastRun + 1), RanUpTo(0, lastRun + 1));
}

// A peer whose Quit Game has already run on the others (they removed it)
// still hears its goodbye acknowledged, from its own address, and stops
// sending it at once instead of waiting out its patience.
TEST_F(NetSessionLoopbackTest, AGoodbyeOfAPeerAlreadyRemovedIsAcknowledged) {
    Start(2);
    RunFor(10 * kTickLength);
    sessions[0]->RemovePlayer(1);
    ASSERT_EQ(sessions[0]->GetPresentCount(), 1);
    const std::vector<BYTE> goodbye = Goodbye(*sessions[1]);
    ASSERT_TRUE(sessions[1]->SendControl(goodbye.data(), static_cast<WORD>(goodbye.size())));
    sessions[1]->BeginLeave();
    EXPECT_TRUE(PumpUntil([&] { return sessions[1]->IsLeaveDone(); }));
    EXPECT_EQ(sessions[0]->GetLeavingMask(), 0);
}

TEST_F(NetSessionLoopbackTest, ASilentPeerIsDroppedEverywhereAtOneTickAndTheOthersPlayOn) {
    Start(3);
    RunFor(15 * kTickLength);
    Silence(1);
    RunFor(kTickLength + 430 * (kTickLength / 3));
    ASSERT_EQ(games[0]->dropped.count(1), 1u);
    ASSERT_EQ(games[2]->dropped.count(1), 1u);
    const DWORD droppedAt = games[0]->dropped.at(1).first;
    EXPECT_EQ(games[2]->dropped.at(1).first, droppedAt);
    RunFor(30 * kTickLength);
    const DWORD least = std::min(sessions[0]->GetCurrentTick(), sessions[2]->GetCurrentTick());
    EXPECT_GT(least, droppedAt + 20);
    EXPECT_EQ(RanUpTo(2, least), RanUpTo(0, least));
    // The silent peer's commands ran on both up to the drop, none after it.
    int silentPeersCommands = 0;
    for (const TRan& r : RanUpTo(0, least)) {
        if (r.player == 1) {
            EXPECT_LE(r.tick, droppedAt);
            ++silentPeersCommands;
        }
    }
    EXPECT_GT(silentPeersCommands, 10);
}

// A program that is no player knows the session id (any host gives the game
// id to whoever asks) and sends a command as player 1 for a coming tick, and
// a resend request in player 1's name: nothing of it reaches any machine.
TEST_F(NetSessionLoopbackTest, DatagramsForgedByAStrangerChangeNothing) {
    Start(3);
    RunFor(10 * kTickLength);
    CTCPGate stranger(NETGATE_DATAGRAM);
    CTCPAddr any = LoopbackAddress(0);
    ASSERT_EQ(stranger.Bind(&any), 0);
    const DWORD forgedTick = sessions[0]->GetCurrentTick() + 2;
    BYTE forged[NETSESSION_HEADER + 8] = {};
    StoreLE16(forged, 0);     // index
    StoreLE16(forged + 2, 1); // one datagram
    StoreLE16(forged + 4, 8); // payload
    StoreLE16(forged + 6, 1); // as player 1
    StoreLE32(forged + 8, forgedTick);
    StoreLE32(forged + 12, kSessionId);
    StoreLE16(forged + 16, 8);
    StoreLE16(forged + 18, 0xBAD);
    StoreLE32(forged + 20, 0xBADBAD);
    BYTE resend[NETSESSION_HEADER] = {};
    StoreLE16(resend, 1); // requester: player 1
    StoreLE16(resend + 2, 1);
    StoreLE16(resend + 6, NETSESSION_RESEND | 0);
    StoreLE32(resend + 8, sessions[0]->GetCurrentTick() + 1);
    StoreLE32(resend + 12, kSessionId);
    for (WORD p : {WORD{0}, WORD{2}}) {
        CTCPAddr to = LoopbackAddress(m_ports[p]);
        DWORD sent = 0;
        ASSERT_EQ(stranger.Send(forged, sizeof forged, &sent, &to), 0);
        ASSERT_EQ(stranger.Send(resend, sizeof resend, &sent, &to), 0);
    }
    RunFor(20 * kTickLength);
    const DWORD least = std::min(
        {sessions[0]->GetCurrentTick(), sessions[1]->GetCurrentTick(), sessions[2]->GetCurrentTick()});
    ASSERT_GT(least, forgedTick + 5);
    for (WORD p = 0; p < 3; ++p) {
        EXPECT_EQ(RanUpTo(p, least), RanUpTo(1, least)) << "peer " << p;
        for (const TRan& r : games[p]->ran)
            EXPECT_NE(LoadLE16(r.packet.data() + 2), 0xBAD);
        EXPECT_TRUE(games[p]->dropped.empty());
    }
    // Player 1's own command of that tick ran everywhere.
    const TRan own{forgedTick, 1, {8, 0, 1, 0, BYTE(forgedTick - 2), BYTE((forgedTick - 2) >> 8), 0, 0}};
    for (WORD p = 0; p < 3; ++p)
        EXPECT_NE(std::find(games[p]->ran.begin(), games[p]->ran.end(), own), games[p]->ran.end());
}

} // namespace

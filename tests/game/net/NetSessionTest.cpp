// The lock-step session: its command list, datagram format, tick queues,
// the single-player path, time and speed, the hostile-datagram checks, control
// messages, the 'ntev' chunk, and whole exchanges on the lossy harness.
#include "SessionHarness.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetFuzz.h"
#include "game/net/NetSession.h"
#include "game/net/TickQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace nettest;

namespace {

std::vector<BYTE> Header(WORD first, WORD second, WORD length, WORD player, DWORD tick, DWORD id) {
    std::vector<BYTE> d(NETSESSION_HEADER);
    StoreLE16(d.data(), first);
    StoreLE16(d.data() + 2, second);
    StoreLE16(d.data() + 4, length);
    StoreLE16(d.data() + 6, player);
    StoreLE32(d.data() + 8, tick);
    StoreLE32(d.data() + 12, id);
    return d;
}

// The datagrams that `from` sent to `to` with player field `field`.
std::vector<std::vector<BYTE>> SentBy(const CSessionHarness& h, WORD from, WORD to) {
    std::vector<std::vector<BYTE>> out;
    for (const auto& s : h.sent)
        if (s.from == from && s.to == to)
            out.push_back(s.bytes);
    return out;
}

// A single-player session driven by hand.
class CSinglePlayer : public ::testing::Test {
protected:
    struct CGame : INetSessionGame {
        DWORD clock = 5000;
        std::vector<TExecuted> executed;
        TNetSession* session = nullptr;
        DWORD GetClock() override { return clock; }
        void ExecuteCommand(DWORD tick, DWORD) override {
            std::vector<BYTE> p;
            while (session->TakeCommand(p, tick, 0))
                executed.push_back({tick, 0, p});
            session->TickDone();
        }
        void OnSessionMessage(WORD, const BYTE*, WORD) override {}
        void DropPlayers(WORD) override {}
        void IssueDropLaggers(WORD) override {}
        void ShowWaiting(WORD) override {}
        void WaitOver() override {}
        void MarkPlayerGone(WORD) override {}
        void PlayerLeft(WORD) override {}
        void CheckDefeatedPlayers() override {}
        void Log(const char*) override {}
    } game;
    TNetSession session{static_cast<CNGameShell*>(nullptr), 200, &game};

    void SetUp() override { game.session = &session; }
    void Frame(DWORD ms) {
        game.clock += ms;
        session.GetInterpolatedTime(game.clock, TRUE);
        session.CheckTick();
    }
};

} // namespace

TEST_F(CSinglePlayer, StartsPausedAndAdvancesWheneverExecutedAndDue) {
    EXPECT_TRUE(session.IsPaused());
    EXPECT_FALSE(session.IsStarted());
    EXPECT_EQ(session.GetSpeed(), 10u);
    EXPECT_EQ(session.GetSlotCount(), 1);
    EXPECT_EQ(session.GetPresentMask(), 0);
    session.Resume();
    EXPECT_TRUE(session.IsStarted());
    auto cmd = MakeCommand(9, 1);
    ASSERT_TRUE(session.ScheduleCommand(cmd.data()));
    Frame(100);
    EXPECT_EQ(session.GetCurrentTick(), 0u);
    Frame(100);
    EXPECT_EQ(session.GetCurrentTick(), 1u);
    Frame(200);
    EXPECT_EQ(session.GetCurrentTick(), 2u);
    ASSERT_EQ(game.executed.size(), 1u);
    EXPECT_EQ(game.executed[0].tick, 2u);
    EXPECT_EQ(game.executed[0].packet, cmd);
    EXPECT_EQ(session.GetGameTime(), 400u);
}

// Alone, a paused session holds its tick and its game time however long the
// pause lasts, and goes on from there once resumed.
TEST_F(CSinglePlayer, APausedSessionHoldsItsTicksUntilResumed) {
    session.Resume();
    Frame(200);
    Frame(200);
    const DWORD tick = session.GetCurrentTick();
    const DWORD time = session.GetGameTime();
    ASSERT_GT(tick, 0u);
    session.Pause();
    for (int i = 0; i < 10; ++i)
        Frame(200);
    EXPECT_EQ(session.GetCurrentTick(), tick);
    EXPECT_EQ(session.GetGameTime(), time);
    EXPECT_LT(session.GetInterpolatedTime(game.clock, FALSE), time + 200);
    // The pause is no time of the tick: the tick goes on where it stood.
    session.Resume();
    Frame(0);
    EXPECT_EQ(session.GetCurrentTick(), tick);
    Frame(200);
    EXPECT_EQ(session.GetCurrentTick(), tick + 1);
    Frame(200);
    EXPECT_EQ(session.GetCurrentTick(), tick + 2);
    EXPECT_EQ(session.GetGameTime(), time + 400);
}

namespace {

// A single-player session on a clock of its own, run by frames of given
// lengths, whose state after each frame (the tick, the game time, the
// measure of the ticks' lengths that the Adjust Tick commands carry) is
// kept, so that two runs can be compared frame by frame.
struct TTimedRun : INetSessionGame {
    DWORD clock = 7000;
    std::unique_ptr<TNetSession> session;
    struct TState {
        DWORD tick, gameTime, worst, second, count;
        bool operator==(const TState&) const = default;
    };
    std::vector<TState> states;

    TTimedRun() : session(std::make_unique<TNetSession>(static_cast<CNGameShell*>(nullptr), 200, this)) {}
    DWORD GetClock() override { return clock; }
    void ExecuteCommand(DWORD, DWORD) override { session->TickDone(); }
    void OnSessionMessage(WORD, const BYTE*, WORD) override {}
    void DropPlayers(WORD) override {}
    void IssueDropLaggers(WORD) override {}
    void ShowWaiting(WORD) override {}
    void WaitOver() override {}
    void MarkPlayerGone(WORD) override {}
    void PlayerLeft(WORD) override {}
    void CheckDefeatedPlayers() override {}
    void Log(const char*) override {}

    void Frame(DWORD ms) {
        clock += ms;
        session->GetInterpolatedTime(clock, TRUE);
        session->CheckTick();
        const tagTickMeasure m = session->GetTickMeasure();
        states.push_back(
            {session->GetCurrentTick(), session->GetGameTime(), m.dwWorst, m.dwSecondWorst, m.dwCount});
    }
};

// Frames of uneven lengths, as a busy machine's, for some 60 ticks.
const std::vector<DWORD>& UnevenFrames() {
    static const std::vector<DWORD> frames = [] {
        std::vector<DWORD> f;
        for (int i = 0; i < 240; ++i)
            f.push_back(static_cast<DWORD>(20 + (i * 37) % 90 + (i % 17 == 0 ? 250 : 0)));
        return f;
    }();
    return frames;
}

} // namespace

// The measure of the ticks' lengths feeds the Adjust Tick commands, and with
// them the tick length and the game time: a pause, however long and wherever
// it falls in a tick, changes none of it. The paused run goes through the
// same ticks, game times and measures frame by frame as the run never paused.
TEST(TickMeasure, APauseChangesNothingOfTheTicksOrTheirMeasure) {
    TTimedRun plain, paused;
    plain.session->Resume();
    paused.session->Resume();
    const std::vector<DWORD>& frames = UnevenFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        plain.Frame(frames[i]);
        paused.Frame(frames[i]);
        if (i == 50 || i == 51 || i == 130) {
            // Mid-tick: frames go on while the game stands.
            paused.session->Pause();
            for (int k = 0; k < 12; ++k) {
                paused.Frame(97);
                paused.states.pop_back();
            }
            paused.clock += 3333;
            paused.session->Resume();
        }
    }
    ASSERT_GT(plain.session->GetCurrentTick(), 40u);
    EXPECT_GT(plain.states.back().second, 200u) << "the uneven frames make ticks longer than the tick length";
    ASSERT_EQ(paused.states.size(), plain.states.size());
    for (std::size_t i = 0; i < plain.states.size(); ++i)
        ASSERT_EQ(paused.states[i], plain.states[i]) << "frame " << i;
}

// A saved game keeps the measure and how far the current tick had run: the
// session loaded from chunk 'ntev' with the kept measure goes on frame by
// frame as the session that saved it, wherever in a tick the save fell. One
// without the kept measure (an older save) starts a new measure, as a new
// game does.
TEST(TickMeasure, ALoadedSessionGoesOnMeasuringAsTheOneThatSaved) {
    const std::vector<DWORD>& frames = UnevenFrames();
    for (std::size_t saveAt : {std::size_t{60}, std::size_t{61}, std::size_t{62}}) {
        SCOPED_TRACE(saveAt);
        TTimedRun saving;
        saving.session->Resume();
        for (std::size_t i = 0; i <= saveAt; ++i)
            saving.Frame(frames[i]);
        std::vector<BYTE> bytes;
        ByteWriter out(bytes);
        saving.session->Save(out);
        const tagTickMeasure measure = saving.session->GetTickMeasure();

        TTimedRun loaded, older;
        loaded.clock = 91000; // another process, another clock
        ByteReader in(bytes.data(), bytes.size());
        ASSERT_EQ(loaded.session->Load(in), 0);
        loaded.session->SetTickMeasure(measure);
        loaded.session->Resume();
        ByteReader again(bytes.data(), bytes.size());
        ASSERT_EQ(older.session->Load(again), 0);
        older.session->Resume();
        const std::size_t before = saving.states.size();
        for (std::size_t i = saveAt + 1; i < frames.size(); ++i) {
            saving.Frame(frames[i]);
            loaded.Frame(frames[i]);
            older.Frame(frames[i]);
        }
        ASSERT_EQ(loaded.states.size(), saving.states.size() - before);
        for (std::size_t i = 0; i < loaded.states.size(); ++i)
            ASSERT_EQ(loaded.states[i], saving.states[before + i]) << "frame " << i << " after the load";
        EXPECT_NE(older.states, loaded.states);
    }
}

TEST_F(CSinglePlayer, EqualKeysKeepTheirOrderAndKeysSort) {
    auto a = MakeCommand(6, 1), b = MakeCommand(7, 2), c = MakeCommand(8, 3);
    ASSERT_TRUE(session.ScheduleCommand(b.data(), 5, 0));
    ASSERT_TRUE(session.ScheduleCommand(a.data(), 4, 0));
    ASSERT_TRUE(session.ScheduleCommand(c.data(), 5, 0));
    std::vector<BYTE> p;
    EXPECT_FALSE(session.TakeCommand(p, 3, 0));
    ASSERT_TRUE(session.TakeCommand(p, 5, 0));
    EXPECT_EQ(p, b);
    ASSERT_TRUE(session.TakeCommand(p, 5, 0));
    EXPECT_EQ(p, c);
    ASSERT_TRUE(session.TakeCommand(p, 4, 0));
    EXPECT_EQ(p, a);
    EXPECT_EQ(session.GetCommandCount(), 0u);
    // Malformed packets and players out of range are refused.
    BYTE tiny[2] = {1, 0};
    EXPECT_FALSE(session.ScheduleCommand(tiny));
    EXPECT_FALSE(session.ScheduleCommand(a.data(), 4, 1));
}

TEST_F(CSinglePlayer, SpeedScalingAndInterpolatedTime) {
    session.Resume();
    session.SetSpeed(5);
    Frame(200); // takes the pending speed at this tick
    DWORD before = session.GetGameTime();
    Frame(200);
    EXPECT_EQ(session.GetGameTime() - before, 150u);
    session.SetSpeed(20);
    Frame(200);
    before = session.GetGameTime();
    Frame(200);
    EXPECT_EQ(session.GetGameTime() - before, 400u);
    EXPECT_EQ(session.ScaleBySpeed(200), 400u);
    // Between ticks the time moves on from the game time, scaled.
    DWORD t = session.GetGameTime();
    EXPECT_EQ(session.GetInterpolatedTime(game.clock + 50, FALSE), t + 100 - 1);
    EXPECT_EQ(session.GetInterpolatedTime(game.clock, FALSE), t);
    // A tick length whose scaled value is 0 never gives a time before the game time.
    session.SetSpeed(0);
    session.SetTickLength(1);
    Frame(200);
    Frame(200);
    EXPECT_EQ(session.ScaleBySpeed(1), 0u);
    EXPECT_EQ(session.GetInterpolatedTime(game.clock + 10, FALSE), session.GetGameTime());
}

TEST_F(CSinglePlayer, PendingTickLengthIsTakenAtTheNextTick) {
    session.Resume();
    session.SetTickLength(300);
    EXPECT_EQ(session.GetTickLength(), 200u);
    Frame(200);
    EXPECT_EQ(session.GetTickLength(), 300u);
    EXPECT_EQ(session.GetRetryInterval(), 100u);
    EXPECT_EQ(session.GetGameTime(), 300u);
}

TEST(TickQueue, RefusesInconsistentCountsAndIgnoresDuplicates) {
    TTickQueue q(4);
    auto d = Header(0, 2, 0, 1, 7, 1);
    EXPECT_EQ(q.Store(1, 0, 2, d.data(), 16), ETickStore::Stored);
    EXPECT_EQ(q.Store(1, 0, 2, d.data(), 16), ETickStore::Duplicate);
    EXPECT_EQ(q.Store(1, 1, 3, d.data(), 16), ETickStore::Refused);
    EXPECT_EQ(q.Store(1, 2, 2, d.data(), 16), ETickStore::Refused);
    EXPECT_EQ(q.Store(4, 0, 1, d.data(), 16), ETickStore::Refused);
    EXPECT_EQ(q.Store(2, 0, NETSESSION_MAX_TICK_DATAGRAMS + 1, d.data(), 16), ETickStore::Refused);
    EXPECT_EQ(q.GetStoredCount(), 2u);
    EXPECT_EQ(q.Store(1, 1, 2, d.data(), 16), ETickStore::Completed);
    EXPECT_TRUE(q.IsComplete(1));
    // Growth: need + 8 past the first 16 slots.
    EXPECT_EQ(q.Store(2, 0, 20, d.data(), 16), ETickStore::Stored);
    EXPECT_EQ(q.GetCapacity(), 30u);
    q.Clear();
    EXPECT_FALSE(q.HasPlayer(1));
    EXPECT_EQ(q.GetStoredCount(), 0u);
    EXPECT_TRUE(q.IsSlotEmpty(0));
}

// --- two peers without loss: the datagram format ---

namespace {
class CTwoPeers : public ::testing::Test {
protected:
    CSessionHarness h{2, 200, 1};
    void SetUp() override { h.ResumeAll(); }
    // Data datagrams that peer 0 sent to 1 for `tick`.
    std::vector<std::vector<BYTE>> DataOf(DWORD tick) {
        std::vector<std::vector<BYTE>> out;
        for (auto& d : SentBy(h, 0, 1))
            if ((LoadLE16(d.data() + 6) & 0xC000) == 0 && LoadLE32(d.data() + 8) == tick)
                out.push_back(d);
        return out;
    }
};
} // namespace

TEST_F(CTwoPeers, AnEmptyTickIsOneEmptyDatagram) {
    h.Run(1000);
    EXPECT_GE(h.sessions[0]->GetCurrentTick(), 3u);
    auto d = DataOf(3);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].size(), 16u);
    EXPECT_EQ(LoadLE16(d[0].data()), 0);
    EXPECT_EQ(LoadLE16(d[0].data() + 2), 1);
    EXPECT_EQ(LoadLE16(d[0].data() + 4), 0);
    EXPECT_EQ(LoadLE16(d[0].data() + 6), 0);
    EXPECT_EQ(LoadLE32(d[0].data() + 12), 0x1234u);
}

TEST_F(CTwoPeers, SplitsAtTheDatagramBoundaryWithoutAnExtraEmptyDatagram) {
    // Tick 3: exactly two full payloads (494 + 494 bytes); tick 4: one byte more.
    auto a = MakeCommand(600, 1), b = MakeCommand(388, 2), c = MakeCommand(989, 3);
    ASSERT_TRUE(h.sessions[0]->ScheduleCommand(a.data(), 3));
    ASSERT_TRUE(h.sessions[0]->ScheduleCommand(b.data(), 3));
    ASSERT_TRUE(h.sessions[0]->ScheduleCommand(c.data(), 4));
    h.Run(1500);
    auto d3 = DataOf(3), d4 = DataOf(4);
    ASSERT_EQ(d3.size(), 2u);
    EXPECT_EQ(LoadLE16(d3[0].data() + 4), 494);
    EXPECT_EQ(LoadLE16(d3[1].data() + 4), 494);
    EXPECT_EQ(LoadLE16(d3[1].data()), 1);
    EXPECT_EQ(LoadLE16(d3[1].data() + 2), 2);
    ASSERT_EQ(d4.size(), 3u);
    EXPECT_EQ(LoadLE16(d4[2].data() + 4), 1);
    // The peer executes them whole, in order, at their ticks.
    std::vector<TExecuted> want{{3, 0, a}, {3, 0, b}, {4, 0, c}};
    std::vector<TExecuted> got;
    for (auto& e : h.games[1]->executed)
        got.push_back(e);
    EXPECT_EQ(got, want);
    EXPECT_EQ(h.games[0]->executed, want);
}

TEST_F(CTwoPeers, DuplicatesAndOtherTicksAreIgnored) {
    h.Run(700);
    TNetSession& s = *h.sessions[1];
    DWORD tick = s.GetCurrentTick();
    std::size_t commands = s.GetCommandCount();
    auto cmd = MakeCommand(10, 9);
    for (DWORD t : {tick, tick + 3, tick + 100, tick - 1}) {
        auto d = Header(0, 1, 10, 0, t, 0x1234);
        d.insert(d.end(), cmd.begin(), cmd.end());
        EXPECT_TRUE(s.ReceiveDatagram(d.data(), static_cast<DWORD>(d.size())));
    }
    h.Run(1000);
    for (auto& e : h.games[1]->executed)
        EXPECT_NE(e.packet, cmd);
    EXPECT_EQ(h.games[1]->executed, h.games[0]->executed);
    (void)commands;
}

// --- hostile datagrams ---

TEST_F(CTwoPeers, HostileDatagramsAreRefusedWithTheSessionUnchanged) {
    h.Run(500);
    TNetSession& s = *h.sessions[1];
    const DWORD t = s.GetCurrentTick() + 2;
    struct TCase {
        const char* what;
        std::vector<BYTE> bytes;
    };
    auto with = [](std::vector<BYTE> d, std::size_t extra) {
        d.resize(d.size() + extra, 0);
        return d;
    };
    std::vector<TCase> cases{
        {"short", std::vector<BYTE>(15, 0)},
        {"length past the bytes", with(Header(0, 1, 20, 0, t, 0x1234), 10)},
        {"length past the payload", with(Header(0, 1, 495, 0, t, 0x1234), 495)},
        {"another session", Header(0, 1, 0, 0, t, 0x9999)},
        {"own data looped back", Header(0, 1, 0, 1, t, 0x1234)},
        {"player out of range", Header(0, 1, 0, 0x3FFF, t, 0x1234)},
        {"player beyond the masks", Header(0, 1, 0, 40, t, 0x1234)},
        {"index past the count", Header(3, 2, 0, 0, t, 0x1234)},
        {"count zero", Header(0, 0, 0, 0, t, 0x1234)},
        {"count beyond the cap", Header(0, 60000, 0, 0, t, 0x1234)},
        {"own control looped back", Header(1, 1, 0, 1 | 0x4000, 0, 0x1234)},
        {"own resend looped back", Header(1, 1, 0, 0 | 0x8000, t, 0x1234)},
        {"resend with odd length", with(Header(0, 1, 3, 1 | 0x8000, t, 0x1234), 3)},
        {"resend from a slot out of range", Header(9, 1, 0, 1 | 0x8000, t, 0x1234)},
        {"control and resend at once", Header(0, 1, 0, 0 | 0xC000, t, 0x1234)},
        {"control with a foreign sender field", Header(1, 1, 0, 0 | 0x4000, 0, 0x1234)},
        {"control inner size past the payload",
         [&] {
             auto d = Header(0, 1, 6, 0 | 0x4000, 0, 0x1234);
             d.insert(d.end(), {50, 0, 0xFF, 0xFF, 13, 0});
             return d;
         }()},
        {"control payload shorter than a message",
         [&] {
             auto d = Header(0, 1, 2, 0 | 0x4000, 0, 0x1234);
             d.insert(d.end(), {2, 0});
             return d;
         }()},
    };
    DWORD tick = s.GetCurrentTick();
    std::size_t sentBefore = h.sent.size();
    for (auto& c : cases)
        EXPECT_FALSE(s.ReceiveDatagram(c.bytes.data(), static_cast<DWORD>(c.bytes.size()))) << c.what;
    EXPECT_EQ(s.GetCurrentTick(), tick);
    EXPECT_EQ(h.sent.size(), sentBefore);
    EXPECT_TRUE(h.games[1]->messages.empty());
    // The exchange goes on unharmed.
    h.Run(2000);
    EXPECT_GT(s.GetCurrentTick(), tick + 5);
    EXPECT_EQ(h.sessions[0]->GetCurrentTick(), s.GetCurrentTick());
}

TEST(NetSessionHostile, MalformedCommandsOfAPlayerAreDroppedForTheWholeTickOnEveryPeer) {
    struct TCase {
        const char* what;
        std::vector<BYTE> payload;
    };
    // A sound packet first, then one claiming 0 bytes / more than is left /
    // a size cut in half.
    std::vector<TCase> cases{
        {"size 0", {4, 0, 0xC1, 0, 0, 0, 0xC1, 0}},
        {"size past the tick", {4, 0, 0xC1, 0, 40, 0, 0xC1, 0}},
        {"cut size", {4, 0, 0xC1, 0, 9}},
    };
    for (const auto& c : cases) {
        CSessionHarness h(3, 200, 2);
        h.ResumeAll();
        h.Run(500);
        DWORD t = h.sessions[1]->GetCurrentTick() + 2;
        for (WORD to : {WORD{1}, WORD{2}}) {
            auto d = Header(0, 1, static_cast<WORD>(c.payload.size()), 0, t, 0x1234);
            d.insert(d.end(), c.payload.begin(), c.payload.end());
            EXPECT_TRUE(h.sessions[to]->ReceiveDatagram(d.data(), static_cast<DWORD>(d.size()))) << c.what;
        }
        h.Run(2000);
        for (WORD p : {WORD{1}, WORD{2}}) {
            for (auto& e : h.games[p]->executed)
                EXPECT_NE(e.tick, t) << c.what << " peer " << p;
            EXPECT_NE(h.games[p]->log.find("bad commands of player 0"), std::string::npos) << c.what;
            EXPECT_GT(h.sessions[p]->GetCurrentTick(), t + 3) << c.what;
        }
        EXPECT_EQ(h.games[1]->executed, h.games[2]->executed) << c.what;
    }
}

// --- whole exchanges on the lossy network ---

namespace {
void ScheduleSome(CSessionHarness& h) {
    for (auto& g : h.games) {
        g->onTick = [](CFakeGame& game, DWORD tick) {
            WORD me = game.session->GetLocalPlayer();
            DWORD k = tick * 7 + me * 13;
            if (k % 3 != 0) {
                auto c = MakeCommand(static_cast<WORD>(4 + (k * 37) % 700), k);
                game.session->ScheduleCommand(c.data());
            }
            if (k % 5 == 0) {
                auto c = MakeCommand(6, k + 1);
                game.session->ScheduleCommand(c.data());
            }
        };
    }
}
} // namespace

TEST(NetSessionHarness, FourPeersOverALossyNetworkExecuteTheSameCommandsInTheSameTicks) {
    for (std::uint32_t seed : {11u, 12u, 13u}) {
        CSessionHarness h(4, 100, seed, TNetConditions{20, 20, 1, 60});
        ScheduleSome(h);
        h.ResumeAll();
        h.Run(30000);
        DWORD least = ~0u;
        for (auto& s : h.sessions)
            least = std::min(least, s->GetCurrentTick());
        EXPECT_GT(least, 40u) << "seed " << seed;
        auto reference = ExecutedUpTo(h.games[0]->executed, least);
        EXPECT_GT(reference.size(), 40u);
        for (WORD p = 1; p < 4; ++p)
            EXPECT_EQ(ExecutedUpTo(h.games[p]->executed, least), reference)
                << "peer " << p << " seed " << seed;
        for (auto& s : h.sessions)
            EXPECT_EQ(s->GetPresentCount(), 4);
    }
}

// With other players the ticks keep their schedule: every tick waits for
// the others' datagrams and begins at a frame, but the time it came late
// comes off the next one, so that the game time keeps up with the clock (at
// speed 10 a millisecond of game time a millisecond). A long stall is not
// made up with ticks in a rush: after it the ticks come at least half a
// tick length apart.
TEST(NetSessionHarness, TheTicksKeepTheirScheduleAndAStallIsNotMadeUp) {
    for (DWORD frame : {DWORD{7}, DWORD{10}, DWORD{16}}) {
        SCOPED_TRACE(frame);
        CSessionHarness h(4, 100, 21, TNetConditions{0, 0, 1, 12});
        ScheduleSome(h);
        h.ResumeAll();
        h.Run(2000, frame);
        const DWORD start = h.Now();
        const DWORD gameStart = h.sessions[0]->GetGameTime();
        h.Run(60000, frame);
        for (auto& s : h.sessions) {
            const DWORD played = s->GetGameTime() - gameStart;
            EXPECT_GE(played + 3 * 100, h.Now() - start);
            EXPECT_LE(played, h.Now() - start + 3 * 100);
        }
        EXPECT_EQ(h.games[1]->executed, h.games[0]->executed);
    }
    CSessionHarness h(4, 100, 22, TNetConditions{0, 0, 1, 4});
    h.ResumeAll();
    h.Run(3000);
    h.SetSenderDelay(3, 1500);
    h.Run(1000);
    h.SetSenderDelay(3, 0);
    DWORD tick = h.sessions[0]->GetCurrentTick();
    DWORD last = 0;
    int ticks = 0;
    for (int ms = 0; ms < 4000; ++ms) {
        h.Run(1, 10);
        if (h.sessions[0]->GetCurrentTick() == tick)
            continue;
        tick = h.sessions[0]->GetCurrentTick();
        if (ticks++ > 0) {
            EXPECT_GE(h.Now() - last, 50u) << "tick " << tick << " came in a rush";
        }
        last = h.Now();
    }
    EXPECT_GT(ticks, 10);
}

TEST(NetSessionHarness, APlayerWhoStopsAnsweringIsDroppedOnEveryPeerAtTheSameTick) {
    CSessionHarness h(4, 100, 5, TNetConditions{10, 5, 1, 30});
    ScheduleSome(h);
    h.ResumeAll();
    h.Run(3000);
    h.Stop(2);
    h.Run(400 * 100);
    DWORD removedAt = 0;
    for (WORD p : {WORD{0}, WORD{1}, WORD{3}}) {
        auto& g = *h.games[p];
        ASSERT_EQ(g.removedAtTick.count(2), 1u) << "peer " << p;
        if (p == 0)
            removedAt = g.removedAtTick[2];
        EXPECT_EQ(g.removedAtTick[2], removedAt) << "peer " << p;
        EXPECT_EQ(g.gone, std::vector<WORD>{2});
        EXPECT_EQ(h.sessions[p]->GetPresentMask(), 0b1011);
        EXPECT_EQ(h.sessions[p]->GetPresentCount(), 3);
        EXPECT_NE(g.waitingShown & 0b100, 0);
    }
    // The others go on together after the drop.
    DWORD least = ~0u;
    for (WORD p : {WORD{0}, WORD{1}, WORD{3}})
        least = std::min(least, h.sessions[p]->GetCurrentTick());
    EXPECT_GT(least, removedAt + 10);
    EXPECT_EQ(ExecutedUpTo(h.games[1]->executed, least), ExecutedUpTo(h.games[0]->executed, least));
    EXPECT_EQ(ExecutedUpTo(h.games[3]->executed, least), ExecutedUpTo(h.games[0]->executed, least));
}

// The silent player's last datagrams reached all but one machine: that one
// fetches them from the others only once its resend requests go to everyone,
// so it waits for the silent player, and drops it, a good while after the
// others, who wait for it meanwhile. It is not voted out for that: the three
// drop the silent player alone, at one tick, and play on together.
TEST(NetSessionHarness, AMachineThatMissedTheSilentPlayersLastDatagramsIsNotVotedOut) {
    CSessionHarness h(4, 100, 7, TNetConditions{0, 0, 1, 5});
    ScheduleSome(h);
    h.ResumeAll();
    h.Run(3000);
    const DWORD last = h.sessions[3]->GetCurrentTick() + 5;
    // Machine 2 is on a slower link; the silent player's last datagrams to
    // it are lost.
    h.SetSenderDelay(2, 300);
    h.lose = [&](WORD from, WORD to, const std::vector<BYTE>& bytes) {
        return from == 3 && to == 2 && LoadLE32(bytes.data() + 8) == last + 1;
    };
    h.games[3]->onTick = [&](CFakeGame&, DWORD tick) {
        if (tick == last)
            h.Stop(3);
    };
    h.Run(120000);
    ASSERT_EQ(h.games[0]->removedAtTick.count(3), 1u);
    const DWORD removedAt = h.games[0]->removedAtTick[3];
    for (WORD p : {WORD{0}, WORD{1}, WORD{2}}) {
        EXPECT_EQ(h.games[p]->removedAtTick, (std::map<WORD, DWORD>{{3, removedAt}})) << "peer " << p;
        EXPECT_EQ(h.sessions[p]->GetPresentMask(), 0b0111) << "peer " << p;
    }
    DWORD least = ~0u;
    for (WORD p : {WORD{0}, WORD{1}, WORD{2}})
        least = std::min(least, h.sessions[p]->GetCurrentTick());
    EXPECT_GT(least, removedAt + 100);
    EXPECT_EQ(ExecutedUpTo(h.games[1]->executed, least), ExecutedUpTo(h.games[0]->executed, least));
    EXPECT_EQ(ExecutedUpTo(h.games[2]->executed, least), ExecutedUpTo(h.games[0]->executed, least));
}

// A player whose datagrams keep coming, but seconds late, is voted out: the
// votes travel as commands, so every machine, the late one too, drops at the
// same tick, and the others play on together at their own pace.
TEST(NetSessionHarness, APlayerWhoKeepsSendingLateIsDroppedOnEveryPeerAtTheSameTick) {
    CSessionHarness h(3, 100, 11, TNetConditions{0, 0, 1, 5});
    ScheduleSome(h);
    h.ResumeAll();
    h.Run(3000);
    const DWORD before = h.sessions[0]->GetCurrentTick();
    h.SetSenderDelay(2, 6000);
    h.Run(60000);
    ASSERT_EQ(h.games[0]->removedAtTick.count(2), 1u);
    const DWORD removedAt = h.games[0]->removedAtTick[2];
    EXPECT_GT(removedAt, before);
    EXPECT_EQ(h.games[1]->removedAtTick, (std::map<WORD, DWORD>{{2, removedAt}}));
    // The late machine counted the same votes at the same tick: the others
    // left it, not it them.
    EXPECT_EQ(h.games[2]->removedAtTick, (std::map<WORD, DWORD>{{0, removedAt}, {1, removedAt}}));
    for (WORD p : {WORD{0}, WORD{1}}) {
        EXPECT_EQ(h.sessions[p]->GetPresentMask(), 0b011) << "peer " << p;
        EXPECT_EQ(h.games[p]->gone, std::vector<WORD>{2});
    }
    const DWORD least = std::min(h.sessions[0]->GetCurrentTick(), h.sessions[1]->GetCurrentTick());
    EXPECT_GT(least, removedAt + 100);
    EXPECT_EQ(ExecutedUpTo(h.games[1]->executed, least), ExecutedUpTo(h.games[0]->executed, least));
    // Up to the drop, the late machine ran what the others ran.
    EXPECT_EQ(ExecutedUpTo(h.games[2]->executed, removedAt), ExecutedUpTo(h.games[0]->executed, removedAt));
}

// The count itself: a player goes once more than half of the others voted;
// a vote against the voter itself or an absent player counts for nothing;
// the machine that is voted out leaves everybody else.
TEST(NetSessionVotes, APlayerIsDroppedByMoreThanHalfOfTheOthers) {
    CSessionHarness h(4, 100, 1);
    TNetSession& s = *h.sessions[0];
    EXPECT_EQ(s.CountDropVotes(1, 0b1000), 0);      // 1 of 3 against player 3
    EXPECT_EQ(s.CountDropVotes(1, 0b1010), 0);      // its own slot does not count
    EXPECT_EQ(s.CountDropVotes(7, 0b1000), 0);      // no such voter
    EXPECT_EQ(s.CountDropVotes(2, 0b1000), 0b1000); // 2 of 3
    s.RemovePlayer(3);
    EXPECT_EQ(s.CountDropVotes(1, 0b0001), 0); // 1 of 2 against the local player
    EXPECT_EQ(s.CountDropVotes(2, 0b0001), 0b0110);
}

TEST(NetSessionHarness, APausedSessionWithOthersDoesNotAdvance) {
    CSessionHarness h(2, 100, 3);
    h.ResumeAll();
    h.Run(1000);
    h.sessions[0]->Pause();
    DWORD tick = h.sessions[0]->GetCurrentTick();
    h.Run(2000);
    EXPECT_EQ(h.sessions[0]->GetCurrentTick(), tick);
    // The other player waits for it but is not dropped for a paused peer within this time.
    h.sessions[0]->Resume();
    h.Run(2000);
    EXPECT_GT(h.sessions[0]->GetCurrentTick(), tick + 5);
    EXPECT_LE(h.sessions[1]->GetCurrentTick() - h.sessions[0]->GetCurrentTick() + 1, 2u);
}

// --- control messages ---

namespace {
std::vector<BYTE> Message(WORD mask, BYTE kind, const char* text) {
    std::vector<BYTE> m(4);
    m.push_back(kind);
    m.push_back(0);
    for (const char* c = text; *c; ++c)
        m.push_back(static_cast<BYTE>(*c));
    m.push_back(0);
    StoreLE16(m.data(), static_cast<WORD>(m.size()));
    StoreLE16(m.data() + 2, mask);
    return m;
}
} // namespace

TEST(NetSessionControl, MessagesReachTheirDestinationsInOrderThroughLoss) {
    CSessionHarness h(3, 100, 7, TNetConditions{30, 20, 1, 40});
    h.ResumeAll();
    h.Run(500);
    // To player 1 only, then to everybody, then to player 2 only, then to everybody.
    auto m1 = Message(0b010, 13, "one"), m2 = Message(0xFFFF, 13, "two"), m3 = Message(0b100, 18, "three"),
         m4 = Message(0xFFFF, 13, "four");
    for (auto* m : {&m1, &m2, &m3, &m4})
        ASSERT_TRUE(h.sessions[0]->SendControl(m->data(), static_cast<WORD>(m->size())));
    h.Run(8000);
    auto texts = [&](WORD p) {
        std::vector<std::string> out;
        for (auto& [sender, bytes] : h.games[p]->messages) {
            EXPECT_EQ(sender, 0);
            out.emplace_back(reinterpret_cast<const char*>(bytes.data() + 6));
        }
        return out;
    };
    EXPECT_EQ(texts(1), (std::vector<std::string>{"one", "two", "four"}));
    EXPECT_EQ(texts(2), (std::vector<std::string>{"two", "three", "four"}));
    EXPECT_TRUE(texts(0).empty());
    EXPECT_EQ(h.sessions[0]->GetControlQueueLength(), 0u);
    EXPECT_FALSE(h.IsTimerRunning(0, NETSESSION_CONTROL_TIMER));
}

TEST(NetSessionControl, MessagesWithoutALiveDestinationAreFreed) {
    CSessionHarness h(3, 100, 8);
    h.ResumeAll();
    h.Run(500);
    // Addressed only to the sender itself: nothing to wait for.
    auto self = Message(0b001, 13, "self");
    ASSERT_TRUE(h.sessions[0]->SendControl(self.data(), static_cast<WORD>(self.size())));
    EXPECT_EQ(h.sessions[0]->GetControlQueueLength(), 0u);
    // Player 2 stops: the message waits for it until it is removed.
    h.Stop(2);
    auto m = Message(0b110, 13, "hello");
    ASSERT_TRUE(h.sessions[0]->SendControl(m.data(), static_cast<WORD>(m.size())));
    h.Run(2000);
    EXPECT_EQ(h.sessions[0]->GetControlQueueLength(), 1u);
    h.sessions[0]->RemovePlayer(2);
    EXPECT_EQ(h.sessions[0]->GetControlQueueLength(), 0u);
    // Malformed messages are refused.
    auto bad = Message(0b010, 13, "x");
    StoreLE16(bad.data(), 99);
    EXPECT_FALSE(h.sessions[0]->SendControl(bad.data(), static_cast<WORD>(bad.size())));
}

TEST_F(CSinglePlayer, ControlMessagesNeedOtherPlayers) {
    auto m = Message(0xFFFF, 13, "alone");
    EXPECT_FALSE(session.SendControl(m.data(), static_cast<WORD>(m.size())));
}

// --- chunk 'ntev' ---

TEST_F(CSinglePlayer, NtevRoundTripsAndRejectsBadChunks) {
    session.Resume();
    auto a = MakeCommand(5, 1), b = MakeCommand(300, 2);
    session.ScheduleCommand(a.data(), 7, 0);
    session.ScheduleCommand(b.data(), 9, 0);
    session.SetSpeed(15);
    session.SetTickLength(250);
    Frame(200);
    std::vector<BYTE> bytes;
    ByteWriter w(bytes);
    session.Save(w);
    EXPECT_EQ(LoadLE32(bytes.data()), 0x6E746576u);
    EXPECT_EQ(bytes.size(), 4u + 2 + 8 * 4 + 2 + 4 + (8 + 5) + (8 + 300) + 8);

    CGame game2;
    TNetSession loaded(static_cast<CNGameShell*>(nullptr), 200, &game2);
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(r), 0);
    std::vector<BYTE> again;
    ByteWriter w2(again);
    loaded.Save(w2);
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(loaded.GetCurrentTick(), session.GetCurrentTick());
    EXPECT_EQ(loaded.GetSpeed(), 15u);
    EXPECT_EQ(loaded.GetTickLength(), 250u);
    std::vector<BYTE> p;
    ASSERT_TRUE(loaded.TakeCommand(p, 9, 0));
    EXPECT_EQ(p, b);

    // Every cut is refused and leaves the session as it was.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        ByteReader rc(bytes.data(), cut);
        EXPECT_NE(loaded.Load(rc), 0) << cut;
    }
    std::vector<BYTE> after;
    ByteWriter w3(after);
    loaded.Save(w3);
    auto expect = bytes;
    // (the command taken above is gone)
    EXPECT_EQ(loaded.GetCommandCount(), 1u);

    struct TCorrupt {
        const char* what;
        std::size_t offset;
        std::vector<BYTE> value;
        int result;
    };
    const std::size_t count = 4 + 2 + 32 + 2;
    const std::size_t firstCmd = count + 4;
    std::vector<TCorrupt> corrupt{
        {"tag", 0, {'x', 'x', 'x', 'x'}, 1},
        {"slot count 0", 4, {0, 0}, 2},
        {"slot count 17", 4, {17, 0}, 2},
        {"huge command count", count, {0xFF, 0xFF, 0xFF, 0x7F}, 2},
        {"command player beyond the slots", firstCmd, {1, 0}, 2},
        {"packet size 0", firstCmd + 6, {0, 0}, 2},
        {"packet size past the end", firstCmd + 6, {0xFF, 0xFF}, 2},
        {"packet size against its own head", firstCmd + 8, {6, 0}, 2},
    };
    for (auto& c : corrupt) {
        auto bad = bytes;
        std::copy(c.value.begin(), c.value.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.offset));
        ByteReader rb(bad.data(), bad.size());
        EXPECT_EQ(loaded.Load(rb), c.result) << c.what;
    }
    std::vector<BYTE> finally;
    ByteWriter w4(finally);
    loaded.Save(w4);
    EXPECT_EQ(finally, after);
    (void)expect;
}

// --- the fuzz entries on mutated samples ---

TEST(NetSessionFuzz, TheEntriesHoldOnMutatedSamples) {
    // A chunk with commands, and a stream of sound datagrams of players 1
    // and 2 for the first ticks, then mutated at random.
    std::vector<BYTE> chunk;
    {
        CSessionHarness h(1, 200, 1);
        TNetSession& s = *h.sessions[0];
        for (DWORD i = 0; i < 5; ++i) {
            auto c = MakeCommand(static_cast<WORD>(4 + i * 3), i);
            s.ScheduleCommand(c.data(), 3 + i / 2, 0);
        }
        ByteWriter w(chunk);
        s.Save(w);
    }
    std::vector<BYTE> stream;
    for (DWORD t = 1; t < 8; ++t)
        for (WORD p : {WORD{1}, WORD{2}}) {
            auto c = MakeCommand(static_cast<WORD>(6 + t), t);
            auto d = Header(0, 1, static_cast<WORD>(c.size()), p, t, 0x1234);
            d.insert(d.end(), c.begin(), c.end());
            stream.push_back(static_cast<BYTE>(d.size()));
            stream.push_back(0);
            stream.insert(stream.end(), d.begin(), d.end());
        }
    EXPECT_EQ(FuzzSessionChunk(chunk.data(), chunk.size()), 0);
    EXPECT_EQ(FuzzSessionDatagrams(stream.data(), stream.size()), 0);
    std::mt19937 random(77);
    for (int round = 0; round < 3000; ++round) {
        auto c = chunk;
        auto d = stream;
        for (int k = 0; k < 3; ++k) {
            c[random() % c.size()] = static_cast<BYTE>(random());
            d[random() % d.size()] = static_cast<BYTE>(random());
        }
        c.resize(random() % (c.size() + 1));
        EXPECT_EQ(FuzzSessionChunk(c.data(), c.size()), 0);
        EXPECT_EQ(FuzzSessionDatagrams(d.data(), d.size()), 0);
    }
}

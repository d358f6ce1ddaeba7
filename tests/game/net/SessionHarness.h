// An in-process harness of lock-step sessions: each peer is a session whose
// datagrams travel over a network that loses, duplicates, delays and reorders
// them under a seed, with timers and the game clock on one virtual clock.
// A fake game side records the commands it executes per tick, drops silent
// players at once and votes to drop late ones with a command, as the game
// does.
#pragma once

#include "engine/core/ByteOrder.h"
#include "game/net/NetEvent.h"
#include "game/net/NetSession.h"
#include "game/net/SessionGame.h"

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace nettest {

struct TExecuted {
    DWORD tick;
    WORD player;
    std::vector<BYTE> packet;
    bool operator==(const TExecuted&) const = default;
};

inline void PrintTo(const TExecuted& e, std::ostream* os) {
    *os << "{tick " << e.tick << ", player " << e.player << ", " << e.packet.size() << " bytes}";
}

// The commands of `executed` run at or before `tick`.
inline std::vector<TExecuted> ExecutedUpTo(const std::vector<TExecuted>& executed, DWORD tick) {
    std::vector<TExecuted> out;
    for (const TExecuted& e : executed)
        if (e.tick <= tick)
            out.push_back(e);
    return out;
}

class CSessionHarness;

class CFakeGame : public INetSessionGame {
public:
    CFakeGame(CSessionHarness& harness, WORD peer) : m_harness(harness), m_peer(peer) {}
    DWORD GetClock() override;
    void ExecuteCommand(DWORD tick, DWORD now) override;
    void OnSessionMessage(WORD sender, const BYTE* message, WORD size) override {
        messages.emplace_back(sender, std::vector<BYTE>(message, message + size));
    }
    void DropPlayers(WORD mask) override;
    void IssueDropLaggers(WORD mask) override;
    void ShowWaiting(WORD mask) override { waitingShown |= mask; }
    void WaitOver() override { ++waitOver; }
    void MarkPlayerGone(WORD slot) override { gone.push_back(slot); }
    void PlayerLeft(WORD slot) override { left.push_back(slot); }
    void CheckDefeatedPlayers() override { ++defeatChecks; }
    void Log(const char* text) override { log += text; }

    TNetSession* session = nullptr;
    std::vector<TExecuted> executed;
    std::vector<DWORD> ticks;
    std::vector<std::pair<WORD, std::vector<BYTE>>> messages;
    std::map<WORD, DWORD> removedAtTick; // slot -> tick at which it was removed
    WORD waitingShown = 0;
    int waitOver = 0;
    int defeatChecks = 0;
    std::vector<WORD> gone;
    std::vector<WORD> left;
    std::string log;
    bool autoDone = true; // the executor ends every tick with TickDone
    // Called in every executed tick before TickDone: schedule commands here.
    std::function<void(CFakeGame&, DWORD tick)> onTick;

private:
    CSessionHarness& m_harness;
    WORD m_peer;
};

// A session whose sends and timers go to the harness.
class CHarnessSession : public TNetSession {
public:
    CHarnessSession(CSessionHarness& harness, const tagNetSessionSetup& setup, DWORD tickLength,
                    INetSessionGame* game)
        : TNetSession(setup, tickLength, game), m_harness(harness) {}
    ~CHarnessSession() override;

    void FireTimer(DWORD timer) {
        tagNetEvent event{NETEV_TIMER, 0, 0, timer, nullptr};
        OnEvent(nullptr, &event);
    }

protected:
    void SendDatagram(WORD player, const BYTE* data, DWORD size) override;
    void StartTimer(DWORD timer, DWORD ms) override;
    void StopTimer(DWORD timer) override;

private:
    CSessionHarness& m_harness;
};

struct TNetConditions {
    unsigned loss = 0;      // percent of datagrams lost
    unsigned duplicate = 0; // percent sent twice
    DWORD minDelay = 1;     // ms
    DWORD maxDelay = 1;     // ms; a spread reorders
};

class CSessionHarness {
public:
    CSessionHarness(WORD peers, DWORD tickLength, std::uint32_t seed, TNetConditions conditions = {},
                    DWORD sessionId = 0x1234)
        : m_random(seed), m_conditions(conditions) {
        WORD present = static_cast<WORD>((1u << peers) - 1);
        for (WORD p = 0; p < peers; ++p) {
            games.push_back(std::make_unique<CFakeGame>(*this, p));
            tagNetSessionSetup setup{p, peers, sessionId, present};
            sessions.push_back(
                std::make_unique<CHarnessSession>(*this, setup, tickLength, games.back().get()));
            games.back()->session = sessions.back().get();
        }
        m_stopped.assign(peers, false);
        m_senderDelay.assign(peers, 0);
        m_timers.resize(peers);
    }

    DWORD Now() const { return m_now; }
    void Stop(WORD peer) { m_stopped[peer] = true; }
    // Everything `peer` sends arrives `ms` later than the conditions say: a
    // player that keeps sending, but late.
    void SetSenderDelay(WORD peer, DWORD ms) { m_senderDelay[peer] = ms; }
    bool IsStopped(WORD peer) const { return m_stopped[peer]; }
    void SetConditions(const TNetConditions& conditions) { m_conditions = conditions; }
    // Datagrams for which `lose` answers true are lost on their way.
    std::function<bool(WORD from, WORD to, const std::vector<BYTE>& bytes)> lose;

    // Every datagram sent, with sender and destination.
    struct TSent {
        WORD from;
        WORD to;
        std::vector<BYTE> bytes;
    };
    std::vector<TSent> sent;

    void ResumeAll() {
        for (WORD p = 0; p < sessions.size(); ++p)
            if (!m_stopped[p])
                sessions[p]->Resume();
    }

    // Runs the virtual clock for `ms`, one millisecond at a time: deliveries,
    // timers, then each peer's frame (time query and tick check) every
    // `frame` ms.
    void Run(DWORD ms, DWORD frame = 10) {
        for (DWORD i = 0; i < ms; ++i) {
            ++m_now;
            Deliver();
            for (WORD p = 0; p < sessions.size(); ++p) {
                if (m_stopped[p])
                    continue;
                for (auto& [timer, t] : m_timers[p]) {
                    if (t.running && m_now >= t.due) {
                        t.due = m_now + (t.period ? t.period : 1);
                        sessions[p]->FireTimer(timer);
                    }
                }
            }
            if (m_now % frame == 0)
                for (WORD p = 0; p < sessions.size(); ++p)
                    if (!m_stopped[p]) {
                        sessions[p]->GetInterpolatedTime(m_now, TRUE);
                        sessions[p]->CheckTick();
                    }
        }
    }

    void Send(WORD from, WORD to, const BYTE* data, DWORD size) {
        sent.push_back({from, to, std::vector<BYTE>(data, data + size)});
        if (m_stopped[from] || (lose && lose(from, to, sent.back().bytes)))
            return;
        int copies = Percent(m_conditions.duplicate) ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
            if (Percent(m_conditions.loss))
                continue;
            DWORD delay =
                m_senderDelay[from] + m_conditions.minDelay +
                (m_conditions.maxDelay > m_conditions.minDelay
                     ? static_cast<DWORD>(m_random() % (m_conditions.maxDelay - m_conditions.minDelay + 1))
                     : 0);
            m_flight.emplace(std::make_tuple(m_now + delay, m_order++),
                             TSent{from, to, std::vector<BYTE>(data, data + size)});
        }
    }

    void StartTimer(WORD peer, DWORD timer, DWORD ms) { m_timers[peer][timer] = {true, m_now + ms, ms}; }
    void StopTimer(WORD peer, DWORD timer) {
        if (peer < m_timers.size())
            m_timers[peer][timer].running = false;
    }
    bool IsTimerRunning(WORD peer, DWORD timer) { return m_timers[peer][timer].running; }

    std::vector<std::unique_ptr<CFakeGame>> games;
    std::vector<std::unique_ptr<CHarnessSession>> sessions;

private:
    struct TTimer {
        bool running = false;
        DWORD due = 0;
        DWORD period = 0;
    };

    bool Percent(unsigned p) { return p && m_random() % 100 < p; }

    void Deliver() {
        while (!m_flight.empty() && std::get<0>(m_flight.begin()->first) <= m_now) {
            TSent d = std::move(m_flight.begin()->second);
            m_flight.erase(m_flight.begin());
            if (d.to < sessions.size() && !m_stopped[d.to])
                sessions[d.to]->ReceiveDatagram(d.bytes.data(), static_cast<DWORD>(d.bytes.size()));
        }
    }

    std::mt19937 m_random;
    TNetConditions m_conditions;
    DWORD m_now = 1000;
    std::uint64_t m_order = 0;
    std::map<std::tuple<DWORD, std::uint64_t>, TSent> m_flight;
    std::vector<bool> m_stopped;
    std::vector<DWORD> m_senderDelay;
    std::vector<std::map<DWORD, TTimer>> m_timers;
};

inline DWORD CFakeGame::GetClock() {
    return m_harness.Now();
}

// Command packets of the fake game: {u16 size, u8 kind, u8 0, data}.
constexpr BYTE kFakeCommand = 0xC1;
// The vote to drop late players: {6, kind, 0, u16 mask}.
constexpr BYTE kFakeDropLaggers = 0xC2;

inline void CFakeGame::ExecuteCommand(DWORD tick, DWORD) {
    ticks.push_back(tick);
    std::vector<BYTE> packet;
    for (WORD p = 0; p < session->GetSlotCount(); ++p)
        while (session->TakeCommand(packet, tick, p)) {
            executed.push_back({tick, p, packet});
            if (packet.size() == 6 && packet[2] == kFakeDropLaggers)
                DropPlayers(session->CountDropVotes(p, LoadLE16(packet.data() + 4)));
        }
    if (onTick)
        onTick(*this, tick);
    if (autoDone)
        session->TickDone();
}

inline void CFakeGame::DropPlayers(WORD mask) {
    for (WORD p = 0; p < session->GetSlotCount(); ++p)
        if ((mask & (1u << p)) && (session->GetPresentMask() & (1u << p))) {
            removedAtTick[p] = session->GetCurrentTick();
            session->RemovePlayer(p);
        }
}

inline void CFakeGame::IssueDropLaggers(WORD mask) {
    BYTE packet[6] = {6, 0, kFakeDropLaggers, 0, 0, 0};
    StoreLE16(packet + 4, mask);
    session->ScheduleCommand(packet);
}

inline CHarnessSession::~CHarnessSession() = default;

inline void CHarnessSession::SendDatagram(WORD player, const BYTE* data, DWORD size) {
    WORD me = GetLocalPlayer();
    if (player == NETSESSION_BROADCAST) {
        for (WORD p = 0; p < GetSlotCount(); ++p)
            if (p != me && (GetPresentMask() & (1u << p)))
                m_harness.Send(me, p, data, size);
        return;
    }
    m_harness.Send(me, player, data, size);
}

inline void CHarnessSession::StartTimer(DWORD timer, DWORD ms) {
    m_harness.StartTimer(GetLocalPlayer(), timer, ms);
}

inline void CHarnessSession::StopTimer(DWORD timer) {
    m_harness.StopTimer(GetLocalPlayer(), timer);
}

// A fake command packet of `size` bytes (at least 4) whose bytes after the
// head are derived from `seed`.
inline std::vector<BYTE> MakeCommand(WORD size, DWORD seed) {
    std::vector<BYTE> p(size);
    StoreLE16(p.data(), size);
    p[2] = kFakeCommand;
    p[3] = 0;
    for (WORD i = 4; i < size; ++i)
        p[i] = static_cast<BYTE>(seed * 31 + i);
    return p;
}

} // namespace nettest

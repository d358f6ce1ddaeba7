#include "game/net/NetSession.h"

#include "game/net/NGameShell.h"
#include "game/net/NetAddr.h"
#include "game/net/NetGate.h"
#include "game/net/NetService.h"
#include "game/net/NetSettings.h"
#include "game/net/SessionGame.h"
#include "game/net/ShellMessages.h"
#include "game/net/TCPAddr.h"
#include "game/net/TCPGate.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace {
constexpr char kTNetSession[] = "TNetSession";
constexpr DWORD kNone = 0xFFFFFFFFu;
// The most firings of the tick timer that one late delivery stands for: more
// than the longest wait, so that no wait is cut short.
constexpr DWORD kMaxTickTimerCatchUp = 2000;
// The firings of the tick timer that a tick waits for the last datagrams of
// players who said that they leave, when those are missing here: time for
// the requests of them to the others.
constexpr DWORD kLeavingWait = 30;
// When every other player has said that it leaves, nobody is left to bring
// what is missing of them: the tick waits one tick length for what is still
// under way (or answered by a leaver before it goes), then drops them.
constexpr DWORD kAllLeavingWait = 3;
// The firings of the tick timer that the first tick waits for every player:
// longer than any later one, as the players load the game at their own pace.
constexpr DWORD kStartWait = 1680;

bool KeyLess(DWORD tickA, WORD playerA, DWORD tickB, WORD playerB) {
    return tickA != tickB ? tickA < tickB : playerA < playerB;
}

void WriteHeader(BYTE* d, WORD first, WORD second, WORD length, WORD player, DWORD tick, DWORD id) {
    StoreLE16(d, first);
    StoreLE16(d + 2, second);
    StoreLE16(d + 4, length);
    StoreLE16(d + 6, player);
    StoreLE32(d + 8, tick);
    StoreLE32(d + 12, id);
}
} // namespace

const char* const CLASSID_TNetSession = kTNetSession;

TClassID TNetSession::GetClassID() const {
    return CLASSID_TNetSession;
}

void* TNetSession::IsA(TClassID id) {
    return id == CLASSID_TNetSession ? this : CNetCallBack::IsA(id);
}

void TNetSession::InitCommon(DWORD tickLength) {
    m_bWaiting = 0;
    m_bExecuted = 1;
    m_bDue = 0;
    m_bCatchUp = 0;
    m_bPaused = 1;
    m_bStarted = 0;
    m_bIPX = 0;
    m_dwCurrentTick = 0;
    m_dwTickLength = tickLength;
    m_dwPendingTickLength = 0;
    m_dwRetryInterval = tickLength / 3;
    m_dwLastTickTime = 0;
    m_dwGameTime = 0;
    m_dwSpeed = NETSESSION_DEFAULT_SPEED;
    m_dwPendingSpeed = kNone;
    m_pGate = nullptr;
    m_pBroadcast = nullptr;
    m_nSlot = 0;
    m_wAcknowledged = 0;
    m_wLaggingMask = 0;
    m_wWaitingOnGone = 0;
    m_dwWaitCounter = 5;
    m_bAdvancing = false;
    m_dwWorstInterval = 0;
    m_dwSecondWorstInterval = 0;
    m_dwIntervalCount = 0;
    m_dwFirstMeasuredTick = 0;
}

void TNetSession::CreateQueues() {
    m_pNext = std::make_unique<TTickQueue>(m_wSlotCount);
    m_pAfterNext = std::make_unique<TTickQueue>(m_wSlotCount);
    m_pLocalNext = std::make_unique<TTickQueue>(m_wSlotCount);
    m_pLocalCurrent = std::make_unique<TTickQueue>(m_wSlotCount);
}

TNetSession::TNetSession(const tagNetSessionSetup& setup, DWORD tickLength, INetSessionGame* game)
    : m_pGame(game) {
    InitCommon(tickLength);
    m_wSlotCount = std::clamp<WORD>(setup.wSlotCount, 1, NETSESSION_MAX_SLOTS);
    m_wLocalPlayer = setup.wLocalPlayer < m_wSlotCount ? setup.wLocalPlayer : 0;
    m_dwSessionId = setup.dwSessionId;
    m_wPresentMask = static_cast<WORD>(setup.wPresentMask & ((1u << m_wSlotCount) - 1));
    if (m_wPresentMask)
        m_wPresentMask |= static_cast<WORD>(1u << m_wLocalPlayer);
    m_wPresentCount = 0;
    for (WORD p = 0; p < m_wSlotCount; ++p)
        if (m_wPresentMask & (1u << p))
            ++m_wPresentCount;
    m_bStartedWithOthers = m_wPresentCount > 1;
    if (m_wPresentMask)
        CreateQueues();
    if (!setup.pAddresses)
        return;
    for (WORD p = 0; p < m_wSlotCount; ++p)
        if (p != m_wLocalPlayer && (m_wPresentMask & (1u << p)) && setup.pAddresses[p])
            m_pAddresses[p] = CreateNetAddr(setup.pAddresses[p]->GetSockAddr());
    CreateGate(setup.wGatePort);
}

void TNetSession::CreateGate(WORD port) {
    auto* gate = new CTCPGate(NETGATE_DATAGRAM);
    CTCPAddr any;
    any.SetAny();
    any.SetPort(port);
    if (gate->Bind(&any) != 0) {
        delete gate;
        m_pGame->Log("Session gate: bind failed\n");
        return;
    }
    gate->SetReceiverObject(this);
    if (gate->Open(NETMASK_READWRITECLOSE) != 0) {
        delete gate;
        m_pGame->Log("Session gate: open failed\n");
        return;
    }
    m_pGate = gate;
    m_nSlot = gate->GetSlot();
}

bool TNetSession::IsFrom(WORD slot, const CNetAddr* from) const {
    const CNetAddr* recorded = slot < m_wSlotCount ? m_pAddresses[slot] : nullptr;
    return recorded && from && SameSocketAddress(recorded->GetSockAddr(), from->GetSockAddr());
}

TNetSession::TNetSession(CNGameShell* shell, DWORD tickLength, INetSessionGame* game) : m_pGame(game) {
    InitCommon(tickLength);
    m_wLocalPlayer = 0;
    m_wSlotCount = 1;
    m_dwSessionId = 0;
    m_wPresentMask = 0;
    m_wPresentCount = 0;
    if (!shell)
        return;
    m_wSlotCount = std::clamp<WORD>(shell->GetSlotCount(), 1, NETSESSION_MAX_SLOTS);
    m_wLocalPlayer = shell->GetLocalSlot() < m_wSlotCount ? shell->GetLocalSlot() : 0;
    m_dwSessionId = shell->GetSessionRecord().GetGameId();
    CreateQueues();
    for (WORD s = 0; s < m_wSlotCount; ++s) {
        const tagShellPlayer* player = shell->GetPlayer(s);
        const BYTE* record = shell->GetPlayerRecord(s);
        if (!player || !record || !player->bJoined || (GetPlayerFlags(record) & PLAYERFLAG_COMPUTER))
            continue;
        m_wPresentMask |= static_cast<WORD>(1u << s);
        ++m_wPresentCount;
        if (s == m_wLocalPlayer)
            continue;
        CNetAddr* address = CreateNetAddr(GetPlayerAddress(record));
        if (address)
            address->SetPort(GetNetSettings().wPort3);
        m_pAddresses[s] = address;
    }
    if (!(m_wPresentMask & (1u << m_wLocalPlayer))) {
        m_wPresentMask |= static_cast<WORD>(1u << m_wLocalPlayer);
        ++m_wPresentCount;
    }
    m_bStartedWithOthers = m_wPresentCount > 1;
    // The session's own datagram gate on the session port.
    CreateGate(GetNetSettings().wPort3);
}

TNetSession::~TNetSession() {
    StopTimer(NETSESSION_CONTROL_TIMER);
    StopTimer(NETSESSION_TICK_TIMER);
    for (auto*& a : m_pAddresses) {
        delete a;
        a = nullptr;
    }
    delete m_pBroadcast;
    if (m_pGate) {
        m_pGate->Close();
        delete m_pGate;
    }
}

// --- transport ---

void TNetSession::SendDatagram(WORD player, const BYTE* data, DWORD size) {
    if (!m_pGate)
        return;
    DWORD sent = 0;
    if (player == NETSESSION_BROADCAST) {
        if (m_pBroadcast) {
            m_pGate->Send(data, size, &sent, m_pBroadcast);
            return;
        }
        for (WORD p = 0; p < m_wSlotCount; ++p)
            if (p != m_wLocalPlayer && (m_wPresentMask & (1u << p)) && m_pAddresses[p])
                m_pGate->Send(data, size, &sent, m_pAddresses[p]);
        return;
    }
    if (player < m_wSlotCount && m_pAddresses[player])
        m_pGate->Send(data, size, &sent, m_pAddresses[player]);
}

void TNetSession::StartTimer(DWORD timer, DWORD ms) {
    // Starting a timer that runs restarts it with the new interval (the
    // service refuses to set a running timer, which would keep the old one).
    if (m_pGate && GetNetService()) {
        GetNetService()->KillTimer(m_nSlot, static_cast<std::int32_t>(timer));
        GetNetService()->SetTimer(m_nSlot, static_cast<std::int32_t>(timer), ms);
    }
}

void TNetSession::StopTimer(DWORD timer) {
    if (m_pGate && GetNetService())
        GetNetService()->KillTimer(m_nSlot, static_cast<std::int32_t>(timer));
}

int TNetSession::OnEvent(CNetGate* /*source*/, tagNetEvent* event) {
    if (!event)
        return 0;
    if (event->dwCode == NETEV_READ)
        ReadGate();
    else if (event->dwCode == NETEV_TIMER && event->dwValue == NETSESSION_TICK_TIMER)
        OnTickTimer();
    else if (event->dwCode == NETEV_TIMER && event->dwValue == NETSESSION_CONTROL_TIMER)
        SendControlHead();
    return 0;
}

void TNetSession::ReadGate() {
    if (!m_pGate)
        return;
    BYTE buffer[NETSESSION_DATAGRAM];
    DWORD received = 0;
    CTCPAddr from;
    if (m_pGate->Receive(buffer, sizeof buffer, &received, &from) != 0)
        return;
    if (!ReceiveDatagram(buffer, received, &from) && !m_bIPX) {
        char line[96];
        std::snprintf(line, sizeof line, "Bad packet: rcvd: %d  id: %d  wSize: %d\n",
                      static_cast<int>(received),
                      received >= 16 ? static_cast<int>(LoadLE32(buffer + 12)) : 0,
                      received >= 6 ? static_cast<int>(LoadLE16(buffer + 4)) : 0);
        m_pGame->Log(line);
    }
}

// --- command list ---

void TNetSession::InsertCommand(WORD player, DWORD tick, std::vector<BYTE> packet) {
    auto it = std::find_if(m_commands.begin(), m_commands.end(), [&](const tagSessionCommand& c) {
        return KeyLess(tick, player, c.dwTick, c.wPlayer);
    });
    m_commands.insert(it, tagSessionCommand{player, tick, std::move(packet)});
}

bool TNetSession::ScheduleCommand(const BYTE* packet, DWORD tick, DWORD player) {
    if (!packet)
        return false;
    WORD size = LoadLE16(packet);
    if (size < 2)
        return false;
    if (tick == kNone)
        tick = m_dwCurrentTick + 2;
    if (player == kNone)
        player = m_wLocalPlayer;
    if (player >= m_wSlotCount)
        return false;
    InsertCommand(static_cast<WORD>(player), tick, std::vector<BYTE>(packet, packet + size));
    return true;
}

bool TNetSession::TakeCommand(std::vector<BYTE>& packet, DWORD tick, DWORD player) {
    if (tick == kNone)
        tick = m_dwCurrentTick;
    if (player == kNone)
        player = m_wLocalPlayer;
    for (auto it = m_commands.begin(); it != m_commands.end(); ++it) {
        if (it->dwTick == tick && it->wPlayer == player) {
            packet = std::move(it->packet);
            m_commands.erase(it);
            return true;
        }
        if (KeyLess(tick, static_cast<WORD>(player), it->dwTick, it->wPlayer))
            break;
    }
    return false;
}

// --- speed and time ---

DWORD TNetSession::ScaleBySpeed(DWORD v) const {
    std::uint64_t s = m_dwSpeed;
    std::uint64_t r = s >= 10 ? std::uint64_t{v} * s / 10 : (s + 10) * v / 20;
    return static_cast<DWORD>(r);
}

DWORD TNetSession::GetInterpolatedTime(DWORD now, BOOL flag) {
    // While a started session is paused its time stands where the pause
    // found it.
    DWORD elapsed = (m_bPaused && m_bStarted ? m_dwPausedAt : now) - m_dwLastTickTime;
    if (elapsed >= m_dwTickLength) {
        if (flag)
            m_bCatchUp = 1;
        DWORD scaled = ScaleBySpeed(m_dwTickLength);
        return scaled == 0 ? m_dwGameTime : m_dwGameTime + scaled - 1;
    }
    DWORD scaled = ScaleBySpeed(elapsed);
    return scaled == 0 ? m_dwGameTime : m_dwGameTime + scaled - 1;
}

// --- advancing ---

bool TNetSession::IsTickComplete(WORD player) const {
    if (!m_pNext || player >= m_wSlotCount)
        return false;
    return m_pNext->IsComplete(player);
}

WORD TNetSession::DoneLeavers() const {
    WORD mask = 0;
    for (WORD p = 0; p < m_wSlotCount; ++p) {
        const WORD bit = static_cast<WORD>(1u << p);
        if ((m_wLeavingMask & m_wPresentMask & bit) && m_dwLeavingAfter[p] <= m_dwCurrentTick)
            mask |= bit;
    }
    return mask;
}

WORD TNetSession::MissingPlayers() const {
    WORD mask = 0;
    const WORD done = DoneLeavers();
    for (WORD p = 0; p < m_wSlotCount; ++p)
        if (p != m_wLocalPlayer && (m_wPresentMask & (1u << p)) && !(done & (1u << p)) && !IsTickComplete(p))
            mask |= static_cast<WORD>(1u << p);
    return mask;
}

bool TNetSession::CanAdvance() const {
    if (!m_bExecuted || !m_bDue || m_bLeaving)
        return false;
    // A paused session does not advance: alone, the game's time stands while
    // it is paused; with other players, its queues stay matched to their
    // ticks.
    if (m_bPaused)
        return false;
    if (!OthersPresent())
        return true;
    // Every present player's next tick is in, but for those who left after
    // the current one.
    return MissingPlayers() == 0;
}

void TNetSession::TryAdvance() {
    if (CanAdvance())
        Advance();
}

void TNetSession::Advance() {
    DWORD now = m_pGame->GetClock();
    // The tick was due a tick length after the last one began.
    const DWORD dueAt = m_dwLastTickTime + m_dwTickLength;
    m_bAdvancing = true;
    // Who said goodbye and whose last tick has run goes now, before the next
    // tick: at this tick on every machine, whenever its goodbye came.
    if (const WORD left = DoneLeavers()) {
        for (WORD p = 0; p < m_wSlotCount; ++p) {
            if (!(left & (1u << p)))
                continue;
            m_pGame->PlayerLeft(p);
            RemovePlayer(p);
        }
    }
    if (!m_bPaused && OthersPresent()) {
        // The tick is complete: every player it waited for has answered.
        // Those it waited for too long are not dropped here (a machine that
        // drops a player whose commands of this tick it holds would run
        // apart from the others): this machine votes to drop them with a
        // command of the tick it sends now, which every machine runs at the
        // same tick (CountDropVotes).
        // A player that kept asking for the datagrams of a player this
        // machine has already dropped was late only because it had not yet
        // dropped that player itself (it missed the silent player's last
        // datagrams and fetched them later, so its own wait ran out later):
        // no vote against it.
        const WORD laggers =
            static_cast<WORD>(m_wLaggingMask & m_wPresentMask & ~m_wWaitingOnGone & ~(1u << m_wLocalPlayer));
        m_wLaggingMask = 0;
        m_wWaitingOnGone = 0;
        if (laggers)
            m_pGame->IssueDropLaggers(laggers);
        StopTimer(NETSESSION_TICK_TIMER);
        m_dwWaitCounter = 420;
        m_bWaiting = 0;
        m_pGame->WaitOver();
        UnpackNext();
        ++m_dwCurrentTick;
        // Rotate: local-next -> local-current, next -> local-next,
        // after-next -> next, old local-current (cleared) -> after-next.
        std::unique_ptr<TTickQueue> oldLocalCurrent = std::move(m_pLocalCurrent);
        m_pLocalCurrent = std::move(m_pLocalNext);
        m_pLocalNext = std::move(m_pNext);
        m_pNext = std::move(m_pAfterNext);
        oldLocalCurrent->Clear();
        m_pAfterNext = std::move(oldLocalCurrent);
        m_pLocalNext->ClearPlayer(m_wLocalPlayer);
        PackLocal(m_dwCurrentTick + 1, *m_pLocalNext);
        SendLocal(*m_pLocalNext, NETSESSION_BROADCAST);
    } else {
        ++m_dwCurrentTick;
    }
    if (m_dwPendingTickLength) {
        m_dwTickLength = m_dwPendingTickLength;
        m_dwRetryInterval = m_dwTickLength / 3;
        m_dwPendingTickLength = 0;
    }
    // With other players a tick runs on the schedule of the ticks, not from
    // whenever the frame loop or the others' datagrams let the last one
    // begin: the time this one came late comes off the next, up to half a
    // tick length, so that a network game at full speed keeps its speed's
    // pace although every tick waits for datagrams of other machines. A
    // longer delay (a slow machine, a stall) is not made up with ticks in a
    // rush: the schedule starts again from it. The measure of the intervals
    // below is the same either way: a tick's interval is its length and the
    // time it came late. Alone, a tick begins when the frame loop finds it
    // due, which is at most a frame late, as before.
    DWORD late = OthersPresent() && static_cast<std::int32_t>(now - dueAt) > 0 ? now - dueAt : 0;
    late = std::min(late, m_dwTickLength / 2);
    StartTickTimer(m_dwTickLength - late);
    if (m_dwPendingSpeed != kNone) {
        m_dwSpeed = m_dwPendingSpeed;
        m_dwPendingSpeed = kNone;
    }
    if (m_dwCurrentTick > m_dwFirstMeasuredTick) {
        DWORD interval = now - m_dwLastTickTime;
        if (interval > m_dwWorstInterval) {
            m_dwSecondWorstInterval = m_dwWorstInterval;
            m_dwWorstInterval = interval;
        } else if (interval > m_dwSecondWorstInterval) {
            m_dwSecondWorstInterval = interval;
        }
        if (++m_dwIntervalCount % 10 == 0) {
            m_dwWorstInterval = 0;
            if (m_dwSecondWorstInterval == 0)
                m_dwSecondWorstInterval = m_dwTickLength;
        }
    }
    m_dwLastTickTime = now - late;
    m_dwGameTime += ScaleBySpeed(m_dwTickLength);
    m_bExecuted = 0;
    m_bDue = 0;
    m_bCatchUp = 0;
    m_bAdvancing = false;
    m_pGame->ExecuteCommand(m_dwCurrentTick, now);
}

void TNetSession::TickDone() {
    m_bExecuted = 1;
    TryAdvance();
}

void TNetSession::CheckTick() {
    if (!m_bCatchUp)
        return;
    m_bDue = 1;
    m_bCatchUp = 0;
    TryAdvance();
}

void TNetSession::ReportLaggers() {
    // Only the players the tick still waits for: every machine waits for the
    // same missing datagrams (they fetch a silent player's last datagrams
    // from each other), so every machine drops the same players at the same
    // tick.
    WORD mask = static_cast<WORD>(MissingPlayers() & m_wPresentMask & ~(1u << m_wLocalPlayer));
    m_wLaggingMask = 0;
    m_dwWaitCounter = 420;
    if (mask)
        m_pGame->DropPlayers(mask);
}

void TNetSession::Pause() {
    if (m_bPaused)
        return;
    m_bPaused = 1;
    m_dwPausedAt = m_pGame->GetClock();
}

tagTickMeasure TNetSession::GetTickMeasure() const {
    tagTickMeasure m;
    m.dwWorst = m_dwWorstInterval;
    m.dwSecondWorst = m_dwSecondWorstInterval;
    m.dwCount = m_dwIntervalCount;
    if (!m_bStarted) {
        m.dwElapsed = m_bMeasureKept ? m_dwKeptElapsed : 0;
    } else {
        const DWORD now = m_bPaused ? m_dwPausedAt : m_pGame->GetClock();
        m.dwElapsed = std::min(now - m_dwLastTickTime, m_dwTickLength);
    }
    return m;
}

void TNetSession::SetTickMeasure(const tagTickMeasure& measure) {
    m_dwWorstInterval = measure.dwWorst;
    m_dwSecondWorstInterval = measure.dwSecondWorst;
    m_dwIntervalCount = measure.dwCount;
    m_dwKeptElapsed = std::min(measure.dwElapsed, m_dwTickLength);
    m_bMeasureKept = true;
}

void TNetSession::Resume() {
    if (!m_bPaused)
        return;
    m_bPaused = 0;
    if (!m_bStarted) {
        // A new game measures its ticks from its fifth on: the first ones
        // take the start's time. A loaded game goes on with the measure of
        // the game that saved it.
        DWORD elapsed = 0;
        if (m_bMeasureKept) {
            elapsed = m_dwKeptElapsed;
            m_bMeasureKept = false;
        } else {
            m_dwWorstInterval = 0;
            m_dwSecondWorstInterval = 0;
            m_dwIntervalCount = 0;
            m_dwFirstMeasuredTick = m_dwCurrentTick + 4;
        }
        m_dwWaitCounter = kStartWait;
        m_dwStartTick = m_dwCurrentTick;
        if (OthersPresent()) {
            // Every player's tick current + 1 starts empty on every machine;
            // the others obtain these copies with their resend requests.
            DWORD tick = m_dwCurrentTick + 1;
            for (WORD p = 0; p < m_wSlotCount; ++p) {
                if (p == m_wLocalPlayer || !(m_wPresentMask & (1u << p)))
                    continue;
                if (m_pLocalNext->Reserve(p, 1))
                    WriteHeader(m_pLocalNext->Slot(m_pLocalNext->Entry(p).dwFirst), 0, 1, 0, p, tick,
                                m_dwSessionId);
            }
            PackLocal(tick, *m_pLocalNext);
        }
        m_bStarted = 1;
        m_bExecuted = 1;
        m_dwLastTickTime = m_pGame->GetClock() - elapsed;
        m_bDue = 0;
        m_bCatchUp = 0;
        StartTickTimer(elapsed < m_dwTickLength ? m_dwTickLength - elapsed : 1);
        return;
    }
    // The time the pause took is no time of the tick: the tick goes on where
    // it stood, and its interval measures only the time it ran.
    const DWORD now = m_pGame->GetClock();
    m_dwLastTickTime += now - m_dwPausedAt;
    if (now - m_dwLastTickTime < m_dwTickLength)
        m_bCatchUp = 0;
    // A pause before the first tick (the map's greeting pauses every game as
    // it starts) does not shorten the wait for the players still loading:
    // the first tick keeps the start's wait, or a player whose machine loads
    // more slowly than the others' would be taken for a silent one.
    m_dwWaitCounter = m_dwCurrentTick == m_dwStartTick ? kStartWait : 420;
    TryAdvance();
}

WORD TNetSession::CountDropVotes(WORD voter, WORD mask) {
    if (voter >= m_wSlotCount || !(m_wPresentMask & (1u << voter)))
        return 0;
    const WORD voterBit = static_cast<WORD>(1u << voter);
    for (WORD p = 0; p < m_wSlotCount; ++p) {
        const WORD bit = static_cast<WORD>(1u << p);
        if ((mask & bit) && p != voter && (m_wPresentMask & bit))
            m_wDropVotes[p] |= voterBit;
    }
    WORD drop = 0;
    for (WORD p = 0; p < m_wSlotCount; ++p) {
        const WORD bit = static_cast<WORD>(1u << p);
        if (!(m_wPresentMask & bit))
            continue;
        const WORD others = static_cast<WORD>(m_wPresentMask & ~bit);
        const int votes = std::popcount(static_cast<unsigned>(m_wDropVotes[p] & others));
        if (votes > 0 && 2 * votes > std::popcount(static_cast<unsigned>(others)))
            drop |= bit;
    }
    const WORD localBit = static_cast<WORD>(1u << m_wLocalPlayer);
    if (drop & localBit)
        return static_cast<WORD>(m_wPresentMask & ~localBit);
    return drop;
}

void TNetSession::RemovePlayer(WORD player) {
    if (player >= m_wSlotCount || player == m_wLocalPlayer || !(m_wPresentMask & (1u << player)))
        return;
    WORD bit = static_cast<WORD>(1u << player);
    m_wLaggingMask &= static_cast<WORD>(~bit);
    m_wWaitingOnGone &= static_cast<WORD>(~bit);
    m_wLeavingMask &= static_cast<WORD>(~bit);
    m_wDropVotes[player] = 0;
    m_wPresentMask &= static_cast<WORD>(~bit);
    --m_wPresentCount;
    if (m_pNext && m_pNext->IsComplete(player))
        m_pNext->SetCompleteCount(m_pNext->GetCompleteCount() - 1);
    if (m_pAfterNext && m_pAfterNext->IsComplete(player))
        m_pAfterNext->SetCompleteCount(m_pAfterNext->GetCompleteCount() - 1);
    if (m_pNext)
        m_pNext->ClearPlayer(player);
    if (m_pAfterNext)
        m_pAfterNext->ClearPlayer(player);
    m_pGame->MarkPlayerGone(player);
    m_pGame->CheckDefeatedPlayers();
    // The removed player no longer holds up the control queue.
    CheckControlHead();
    // The tick may have waited only for this player.
    if (m_bWaiting && !m_bAdvancing)
        TryAdvance();
}

// --- packing ---

void TNetSession::PackLocal(DWORD tick, TTickQueue& queue) {
    std::vector<BYTE> bytes;
    for (const auto& c : m_commands) {
        if (c.dwTick == tick && c.wPlayer == m_wLocalPlayer)
            bytes.insert(bytes.end(), c.packet.begin(), c.packet.end());
        else if (KeyLess(tick, m_wLocalPlayer, c.dwTick, c.wPlayer))
            break;
    }
    DWORD count = static_cast<DWORD>((bytes.size() + NETSESSION_PAYLOAD - 1) / NETSESSION_PAYLOAD);
    if (count == 0)
        count = 1;
    if (!queue.Reserve(m_wLocalPlayer, count)) {
        m_pGame->Log("Session: a tick's commands do not fit\n");
        return;
    }
    DWORD first = queue.Entry(m_wLocalPlayer).dwFirst;
    for (DWORD i = 0; i < count; ++i) {
        std::size_t from = static_cast<std::size_t>(i) * NETSESSION_PAYLOAD;
        WORD length = static_cast<WORD>(std::min<std::size_t>(NETSESSION_PAYLOAD, bytes.size() - from));
        BYTE* slot = queue.Slot(first + i);
        WriteHeader(slot, static_cast<WORD>(i), static_cast<WORD>(count), length, m_wLocalPlayer, tick,
                    m_dwSessionId);
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(from + length), slot + NETSESSION_HEADER);
    }
}

void TNetSession::SendLocal(const TTickQueue& queue, WORD to) {
    const tagTickQueueEntry& e = queue.Entry(m_wLocalPlayer);
    if (e.dwExpected == kNone)
        return;
    for (DWORD i = 0; i < e.dwExpected; ++i)
        if (!queue.IsSlotEmpty(e.dwFirst + i))
            SendDatagram(to, queue.Slot(e.dwFirst + i), queue.SlotSize(e.dwFirst + i));
}

void TNetSession::UnpackNext() {
    DWORD tick = m_dwCurrentTick + 1;
    for (WORD p = 0; p < m_wSlotCount; ++p) {
        if (p == m_wLocalPlayer || !(m_wPresentMask & (1u << p)) || !m_pNext->IsComplete(p))
            continue;
        const tagTickQueueEntry& e = m_pNext->Entry(p);
        std::vector<BYTE> bytes;
        for (DWORD i = 0; i < e.dwExpected; ++i) {
            const BYTE* slot = m_pNext->Slot(e.dwFirst + i);
            bytes.insert(bytes.end(), slot + NETSESSION_HEADER,
                         slot + NETSESSION_HEADER + LoadLE16(slot + 4));
        }
        // Check the whole tick first: a player whose packets are malformed
        // loses the whole tick on every machine alike.
        std::size_t pos = 0;
        bool ok = true;
        while (pos < bytes.size()) {
            if (bytes.size() - pos < 2) {
                ok = false;
                break;
            }
            WORD size = LoadLE16(&bytes[pos]);
            if (size < 2 || size > bytes.size() - pos) {
                ok = false;
                break;
            }
            pos += size;
        }
        if (!ok) {
            char line[80];
            std::snprintf(line, sizeof line, "Session: bad commands of player %u in tick %u\n",
                          static_cast<unsigned>(p), static_cast<unsigned>(tick));
            m_pGame->Log(line);
            continue;
        }
        for (pos = 0; pos < bytes.size();) {
            WORD size = LoadLE16(&bytes[pos]);
            InsertCommand(p, tick,
                          std::vector<BYTE>(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(pos + size)));
            pos += size;
        }
    }
}

// --- receiving ---

bool TNetSession::ReceiveDatagram(const BYTE* data, DWORD size, const CNetAddr* from) {
    // Where the players' addresses are known, a datagram that does not come
    // from the player it names is a stranger's: refused on every machine.
    bool checkSender = false;
    for (const CNetAddr* address : m_pAddresses)
        checkSender = checkSender || address != nullptr;
    if (!data || size < NETSESSION_HEADER || size > NETSESSION_DATAGRAM || !m_pNext)
        return false;
    WORD length = LoadLE16(data + 4);
    WORD field = LoadLE16(data + 6);
    DWORD tick = LoadLE32(data + 8);
    if (NETSESSION_HEADER + length > size || length > NETSESSION_PAYLOAD ||
        LoadLE32(data + 12) != m_dwSessionId)
        return false;
    if ((field & NETSESSION_CONTROL) && (field & NETSESSION_RESEND))
        return false;
    WORD player = field & NETSESSION_PLAYER_MASK;
    if (player >= m_wSlotCount)
        return false;
    if ((field & NETSESSION_CONTROL) && length != 0 && player != m_wLocalPlayer &&
        !(m_wPresentMask & (1u << player)) && IsFrom(player, from) && LoadLE16(data) == player) {
        // A player this machine has removed (its Quit Game ran, or it was
        // dropped) may still be saying goodbye: its message is acknowledged,
        // from its own address alone, so that it stops sending it; nothing
        // of it is taken.
        SendAcknowledgement(player, tick);
        return true;
    }
    if (!OthersPresent())
        return false;
    DWORD used = NETSESSION_HEADER + length;
    if (field & NETSESSION_RESEND) {
        WORD requester = LoadLE16(data) & 0xFF;
        if (requester >= m_wSlotCount || requester == m_wLocalPlayer ||
            !(m_wPresentMask & (1u << requester)) || (length & 1) != 0)
            return false;
        if (checkSender && !IsFrom(requester, from))
            return false;
        if (player != requester && player != m_wLocalPlayer && !(m_wPresentMask & (1u << player)))
            m_wWaitingOnGone |= static_cast<WORD>(1u << requester);
        OnResend(data, used, requester, player, tick);
        return true;
    }
    if (player == m_wLocalPlayer || !(m_wPresentMask & (1u << player)))
        return false;
    if (checkSender) {
        // Control datagrams come from their sender alone; a player's data
        // may also come from another present player who answers a resend
        // request with the copy it received.
        bool known = IsFrom(player, from);
        for (WORD p = 0; p < m_wSlotCount && !known && !(field & NETSESSION_CONTROL); ++p)
            known = p != m_wLocalPlayer && (m_wPresentMask & (1u << p)) && IsFrom(p, from);
        if (!known)
            return false;
    }
    if (field & NETSESSION_CONTROL) {
        if (LoadLE16(data) != player || LoadLE16(data + 2) != 1)
            return false;
        if (length != 0) {
            if (length < 4 || LoadLE16(data + NETSESSION_HEADER) != length)
                return false;
        }
        OnControl(data, used, player);
        return true;
    }
    return OnData(data, used, player, tick);
}

bool TNetSession::OnData(const BYTE* data, DWORD size, WORD player, DWORD tick) {
    if (m_bLeaving)
        return true; // no tick of the others runs here any more
    TTickQueue* queue = nullptr;
    if (tick == m_dwCurrentTick + 1)
        queue = m_pNext.get();
    else if (tick == m_dwCurrentTick + 2)
        queue = m_pAfterNext.get();
    if (!queue) {
        // Another tick: dropped, but a sound datagram all the same.
        DWORD count = LoadLE16(data + 2);
        return count != 0 && count <= NETSESSION_MAX_TICK_DATAGRAMS && LoadLE16(data) < count;
    }
    ETickStore r = queue->Store(player, LoadLE16(data), LoadLE16(data + 2), data, size);
    if (r == ETickStore::Refused)
        return false;
    m_bHeardOthers = true;
    if (r != ETickStore::Completed)
        return true;
    queue->SetCompleteCount(queue->GetCompleteCount() + 1);
    if (queue == m_pNext.get() && m_bWaiting)
        TryAdvance();
    return true;
}

void TNetSession::AnswerFrom(const TTickQueue& queue, WORD requester, WORD player, DWORD tick,
                             const BYTE* indices, WORD count) {
    const tagTickQueueEntry& e = queue.Entry(player);
    if (e.dwExpected == kNone)
        return;
    // Only copies of that very tick answer (the queue of received datagrams
    // of the current tick also holds the local player's next tick).
    auto send = [&](DWORD i) {
        if (i >= e.dwExpected || queue.IsSlotEmpty(e.dwFirst + i))
            return;
        const BYTE* slot = queue.Slot(e.dwFirst + i);
        if (LoadLE32(slot + 8) == tick)
            SendDatagram(requester, slot, queue.SlotSize(e.dwFirst + i));
    };
    if (count == 0) {
        for (DWORD i = 0; i < e.dwExpected; ++i)
            send(i);
    } else {
        for (WORD k = 0; k < count; ++k)
            send(LoadLE16(indices + 2 * k));
    }
}

void TNetSession::OnResend(const BYTE* data, DWORD /*size*/, WORD requester, WORD player, DWORD tick) {
    const BYTE* indices = data + NETSESSION_HEADER;
    WORD count = static_cast<WORD>(LoadLE16(data + 4) / 2);
    if (player == m_wLocalPlayer) {
        if (tick == m_dwCurrentTick)
            AnswerFrom(*m_pLocalCurrent, requester, player, tick, indices, count);
        else if (tick == m_dwCurrentTick + 1)
            AnswerFrom(*m_pLocalNext, requester, player, tick, indices, count);
        return;
    }
    if (tick == m_dwCurrentTick)
        AnswerFrom(*m_pLocalNext, requester, player, tick, indices, count);
    else if (tick == m_dwCurrentTick + 1) {
        AnswerFrom(*m_pNext, requester, player, tick, indices, count);
        AnswerFrom(*m_pLocalNext, requester, player, tick, indices, count);
    } else if (tick == m_dwCurrentTick + 2)
        AnswerFrom(*m_pAfterNext, requester, player, tick, indices, count);
}

void TNetSession::SendResendRequests(WORD mask) {
    DWORD tick = m_dwCurrentTick + 1;
    for (WORD p = 0; p < m_wSlotCount; ++p) {
        if (!(mask & (1u << p)))
            continue;
        const tagTickQueueEntry& e = m_pNext->Entry(p);
        std::vector<WORD> missing;
        if (e.dwExpected != kNone)
            for (DWORD i = 0; i < e.dwExpected; ++i)
                if (m_pNext->IsSlotEmpty(e.dwFirst + i))
                    missing.push_back(static_cast<WORD>(i));
        // A player who said goodbye may be gone already: what is missing of
        // it is asked of everybody at once.
        WORD to = m_dwWaitCounter < 280 || (m_wLeavingMask & (1u << p)) ? NETSESSION_BROADCAST : p;
        std::size_t from = 0;
        do {
            std::size_t n = std::min<std::size_t>(NETSESSION_MAX_RESEND_INDICES, missing.size() - from);
            BYTE d[NETSESSION_DATAGRAM];
            WriteHeader(d, m_wLocalPlayer, 1, static_cast<WORD>(2 * n),
                        static_cast<WORD>(p | NETSESSION_RESEND), tick, m_dwSessionId);
            for (std::size_t k = 0; k < n; ++k)
                StoreLE16(d + NETSESSION_HEADER + 2 * k, missing[from + k]);
            SendDatagram(to, d, static_cast<DWORD>(NETSESSION_HEADER + 2 * n));
            from += n;
        } while (from < missing.size());
    }
}

DWORD TNetSession::TimerClock() const {
    // The clock the service's timers run on when they are the service's; a
    // harness that runs the timers itself runs them on the game's clock.
    if (m_pGate && GetNetService())
        return static_cast<DWORD>(GetNetService()->Now());
    return m_pGame->GetClock();
}

void TNetSession::StartTickTimer(DWORD ms) {
    m_dwTickTimerDue = TimerClock() + ms;
    StartTimer(NETSESSION_TICK_TIMER, ms);
}

void TNetSession::OnTickTimer() {
    if (m_bLeaving)
        return;
    // The service delivers a timer at the first pass of the frame loop after
    // it fell due, and only once however late that is. The wait is counted
    // by the clock instead: a late firing stands for every retry interval
    // that has passed since the firing was due, and the next one is due a
    // whole number of intervals after it, so that the notice and the drop
    // come at their time whatever the frame loop does.
    const DWORD retry = m_dwRetryInterval ? m_dwRetryInterval : 1;
    const DWORD now = TimerClock();
    const DWORD late = now - m_dwTickTimerDue;
    DWORD firings = 1;
    if (static_cast<std::int32_t>(late) > 0)
        firings += std::min<DWORD>(late / retry, kMaxTickTimerCatchUp);
    m_dwTickTimerDue += firings * retry;
    if (static_cast<std::int32_t>(m_dwTickTimerDue - now) <= 0)
        m_dwTickTimerDue = now + retry; // further behind than counted: on from now
    if (CanAdvance()) {
        Advance();
        return;
    }
    if (!OthersPresent())
        return;
    WORD missing = MissingPlayers();
    for (DWORD firing = 1; firing <= firings; ++firing) {
        // The last datagrams of players who said that they leave are waited
        // for a short time only: they may be gone, and what is still
        // missing of them can only come from the others.
        if (missing && !(missing & ~m_wLeavingMask)) {
            const WORD others = static_cast<WORD>(m_wPresentMask & ~(1u << m_wLocalPlayer));
            const DWORD wait = (others & ~m_wLeavingMask) ? kLeavingWait : kAllLeavingWait;
            if (m_dwWaitCounter > wait)
                m_dwWaitCounter = wait;
        }
        if (!m_bPaused && m_dwWaitCounter > 0 && --m_dwWaitCounter == 0) {
            DWORD tick = m_dwCurrentTick;
            m_bWaiting = 1;
            ReportLaggers();
            if (m_dwCurrentTick != tick)
                return; // the drop let the tick advance, which restarted the timer
            missing = MissingPlayers();
        } else {
            m_bWaiting = 1;
            if (m_dwWaitCounter == 370 && missing)
                m_pGame->ShowWaiting(missing);
            if (m_dwWaitCounter < 280)
                m_wLaggingMask |= missing;
            // One round of requests for the firings of one delivery.
            if (firing == firings)
                SendResendRequests(missing);
        }
    }
    const DWORD next = m_dwTickTimerDue - now;
    StartTimer(NETSESSION_TICK_TIMER, next ? next : 1);
}

// --- control messages ---

bool TNetSession::SendControl(const BYTE* message, WORD size) {
    if (!OthersPresent() || !message || size < 4 || size > NETSESSION_PAYLOAD || LoadLE16(message) != size)
        return false;
    TControl c;
    c.datagram.resize(NETSESSION_HEADER + size);
    WriteHeader(c.datagram.data(), m_wLocalPlayer, 1, size,
                static_cast<WORD>(m_wLocalPlayer | NETSESSION_CONTROL), 0, m_dwSessionId);
    std::copy(message, message + size, c.datagram.begin() + NETSESSION_HEADER);
    WORD mask = static_cast<WORD>(LoadLE16(message + 2) & ~(1u << m_wLocalPlayer));
    StoreLE16(c.datagram.data() + NETSESSION_HEADER + 2, mask);
    // Each destination numbers the messages addressed to it on its own, so a
    // message that passes a player by leaves its numbering intact.
    c.wDestinations = static_cast<WORD>(mask & m_wPresentMask);
    for (WORD p = 0; p < m_wSlotCount; ++p)
        if (c.wDestinations & (1u << p))
            c.sequence[p] = m_dwOutSequence[p]++;
    m_control.push_back(std::move(c));
    if (m_control.size() == 1) {
        m_wAcknowledged = 0;
        CheckControlHead();
        if (!m_control.empty())
            SendControlHead();
    }
    return true;
}

void TNetSession::FlushControl(int rounds) {
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < m_control.size(); ++i) {
            TControl& c = m_control[i];
            for (WORD p = 0; p < m_wSlotCount; ++p) {
                const WORD bit = static_cast<WORD>(1u << p);
                if (!(c.wDestinations & m_wPresentMask & bit) || (i == 0 && (m_wAcknowledged & bit)))
                    continue;
                StoreLE32(c.datagram.data() + 8, c.sequence[p]);
                SendDatagram(p, c.datagram.data(), static_cast<DWORD>(c.datagram.size()));
            }
        }
    }
}

void TNetSession::MarkLeaving(WORD player, DWORD lastTick) {
    if (player >= m_wSlotCount || player == m_wLocalPlayer || !(m_wPresentMask & (1u << player)))
        return;
    const WORD bit = static_cast<WORD>(1u << player);
    // A second goodbye of the same player changes nothing: every machine
    // keeps the tick of the first that reached it, which is the same one.
    if (!(m_wLeavingMask & bit)) {
        m_wLeavingMask |= bit;
        // No machine can have run a tick past the current one + 1 of this
        // machine without this one's datagrams, so no leaver's last tick lies
        // behind the current tick here; a goodbye that says so is put at the
        // current tick, the earliest tick at which every machine can still
        // let it go.
        m_dwLeavingAfter[player] = std::max(lastTick, m_dwCurrentTick);
    }
    // Its acknowledgements no longer hold up the control queue.
    CheckControlHead();
    // The tick may have waited for it alone.
    if (m_bWaiting && !m_bAdvancing)
        TryAdvance();
}

void TNetSession::BeginLeave() {
    if (m_bLeaving)
        return;
    m_bLeaving = true;
    StopTimer(NETSESSION_TICK_TIMER);
    // The head goes out again now, and then every retry interval.
    CheckControlHead();
    SendControlHead();
}

WORD TNetSession::HeadWaitsFor() const {
    if (m_control.empty())
        return 0;
    // A player who said that it leaves acknowledges nothing more.
    return static_cast<WORD>(m_control.front().wDestinations & m_wPresentMask & ~m_wLeavingMask &
                             ~m_wAcknowledged);
}

void TNetSession::SendAcknowledgement(WORD to, DWORD sequence) {
    BYTE ack[NETSESSION_HEADER];
    WriteHeader(ack, m_wLocalPlayer, 1, 0, static_cast<WORD>(m_wLocalPlayer | NETSESSION_CONTROL), sequence,
                m_dwSessionId);
    SendDatagram(to, ack, sizeof ack);
}

void TNetSession::SendControlHead() {
    if (m_control.empty())
        return;
    TControl& c = m_control.front();
    const WORD waiting = HeadWaitsFor();
    for (WORD p = 0; p < m_wSlotCount; ++p) {
        if (!(waiting & (1u << p)))
            continue;
        StoreLE32(c.datagram.data() + 8, c.sequence[p]);
        SendDatagram(p, c.datagram.data(), static_cast<DWORD>(c.datagram.size()));
    }
    // A machine that leaves has no tick to wait for: it asks again sooner.
    const DWORD retry = m_dwRetryInterval ? m_dwRetryInterval : 1;
    StartTimer(NETSESSION_CONTROL_TIMER, m_bLeaving ? retry : m_dwTickLength);
}

void TNetSession::CheckControlHead() {
    // Frees heads that no present destination still has to acknowledge.
    bool freed = false;
    while (!m_control.empty()) {
        if (HeadWaitsFor())
            break;
        m_control.pop_front();
        m_wAcknowledged = 0;
        freed = true;
    }
    if (!freed)
        return;
    StopTimer(NETSESSION_CONTROL_TIMER);
    if (!m_control.empty())
        SendControlHead();
}

void TNetSession::OnControl(const BYTE* data, DWORD size, WORD sender) {
    WORD length = LoadLE16(data + 4);
    DWORD sequence = LoadLE32(data + 8);
    if (length == 0) {
        if (!m_control.empty() && (m_control.front().wDestinations & (1u << sender)) &&
            m_control.front().sequence[sender] == sequence) {
            m_wAcknowledged |= static_cast<WORD>(1u << sender);
            CheckControlHead();
        }
        return;
    }
    const BYTE* message = data + NETSESSION_HEADER;
    // A message not addressed to this player carries no number of its own.
    if ((LoadLE16(message + 2) & (1u << m_wLocalPlayer)) == 0)
        return;
    SendAcknowledgement(sender, sequence);
    if (sequence == m_dwExpected[sender]) {
        ++m_dwExpected[sender];
        m_pGame->OnSessionMessage(sender, message, static_cast<WORD>(size - NETSESSION_HEADER));
    }
}

// --- chunk 'ntev' ---

void TNetSession::Save(ByteWriter& out) const {
    out.U32(NETSESSION_CHUNK);
    out.U16(m_wSlotCount);
    out.U32(m_dwCurrentTick);
    out.U32(m_dwTickLength);
    out.U32(m_dwRetryInterval);
    out.U32(m_dwSessionId);
    out.U32(m_dwLastTickTime);
    out.U32(m_dwGameTime);
    out.U32(m_dwSpeed);
    out.U32(m_dwPendingSpeed);
    out.U16(m_wPresentMask);
    out.U32(static_cast<DWORD>(m_commands.size()));
    for (const auto& c : m_commands) {
        out.U16(c.wPlayer);
        out.U32(c.dwTick);
        out.U16(static_cast<WORD>(c.packet.size()));
        out.Raw(c.packet.data(), c.packet.size());
    }
    out.U32(m_dwPendingTickLength);
    out.U32(m_dwFirstMeasuredTick);
}

int TNetSession::Load(ByteReader& in) {
    if (in.U32() != NETSESSION_CHUNK || !in.Ok())
        return 1;
    WORD slots = in.U16();
    DWORD tick = in.U32(), tickLength = in.U32(), retry = in.U32(), id = in.U32(), last = in.U32(),
          gameTime = in.U32(), speed = in.U32(), pendingSpeed = in.U32();
    WORD present = in.U16();
    DWORD count = in.U32();
    if (!in.Ok() || slots == 0 || slots > NETSESSION_MAX_SLOTS || (present >> slots) != 0)
        return 2;
    // Each command takes at least 10 bytes: a count beyond what is left is a
    // lie and allocates nothing.
    if (count > in.Remaining() / 10)
        return 2;
    std::deque<tagSessionCommand> commands;
    for (DWORD i = 0; i < count; ++i) {
        WORD player = in.U16();
        DWORD t = in.U32();
        WORD size = in.U16();
        if (!in.Ok() || player >= slots || size < 2 || !in.Has(size))
            return 2;
        std::vector<BYTE> packet(size);
        in.Bytes(packet.data(), size);
        if (LoadLE16(packet.data()) != size)
            return 2;
        if (!commands.empty() && KeyLess(t, player, commands.back().dwTick, commands.back().wPlayer))
            return 2;
        commands.push_back({player, t, std::move(packet)});
    }
    DWORD pendingTick = in.U32(), firstMeasured = in.U32();
    if (!in.Ok())
        return 2;
    m_wSlotCount = slots;
    if (m_wLocalPlayer >= m_wSlotCount)
        m_wLocalPlayer = 0;
    m_dwCurrentTick = tick;
    m_dwTickLength = tickLength;
    m_dwRetryInterval = retry;
    m_dwSessionId = id;
    m_dwLastTickTime = last;
    m_dwGameTime = gameTime;
    m_dwSpeed = speed;
    m_dwPendingSpeed = pendingSpeed;
    m_wPresentMask = present;
    m_wPresentCount = 0;
    for (WORD p = 0; p < slots; ++p)
        if (m_wPresentMask & (1u << p))
            ++m_wPresentCount;
    m_commands = std::move(commands);
    m_dwPendingTickLength = pendingTick;
    m_dwFirstMeasuredTick = firstMeasured;
    if (m_wPresentMask && (!m_pNext || m_pNext->GetPlayerCount() != m_wSlotCount))
        CreateQueues();
    return 0;
}

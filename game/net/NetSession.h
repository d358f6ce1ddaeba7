// TNetSession keeps the players of one game in lock step. Every player's
// command packets are scheduled two ticks ahead, packed into fixed-size
// datagrams, sent to every other player, collected per player and tick and
// handed to the command executor only when every present player's packets of
// the tick are in. Lost datagrams are requested again; a player whose packets
// stay missing is reported and dropped. The session also carries acknowledged
// control messages, pause and resume, game speed and tick length, and the game
// time. Without other players (every single-player game) the same command
// queue serves the game and no datagram is sent.
//
// Datagram (little-endian): u16 index within the player's tick (control: the
// sender), u16 datagram count of the tick (control: 1), u16 payload length,
// u16 player field (bit 14 control, bit 15 resend request), u32 tick (control:
// sequence number), u32 session id, then at most 494 payload bytes.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/ByteOrder.h"
#include "game/net/NetCallBack.h"
#include "game/net/TickQueue.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CNetAddr;
class CNetGate;
class CNGameShell;
class INetSessionGame;

extern const char* const CLASSID_TNetSession;

constexpr WORD NETSESSION_CONTROL = 0x4000;
constexpr WORD NETSESSION_RESEND = 0x8000;
constexpr WORD NETSESSION_PLAYER_MASK = 0x3FFF;
constexpr DWORD NETSESSION_TICK_TIMER = 3;
constexpr DWORD NETSESSION_CONTROL_TIMER = 5;
constexpr DWORD NETSESSION_DEFAULT_SPEED = 10;
constexpr DWORD NETSESSION_MAX_RESEND_INDICES = 247;
// The chunk tag 'ntev' of saved games.
constexpr DWORD NETSESSION_CHUNK = 0x6E746576;
// Destination of SendDatagram for every present player at once.
constexpr WORD NETSESSION_BROADCAST = 0xFFFF;

// Who plays, for a session built without a game shell (tests, replays):
// present mask includes the local player.
struct tagNetSessionSetup {
    WORD wLocalPlayer;
    WORD wSlotCount;
    DWORD dwSessionId;
    WORD wPresentMask;
    // With addresses (one per slot, null for none; the local slot's is not
    // used): the session opens its own datagram gate on `wGatePort` and
    // talks to the players' addresses, as a session built from a shell does.
    const CNetAddr* const* pAddresses = nullptr;
    WORD wGatePort = 0;
};

// The measure of the ticks' lengths that the Adjust Tick commands carry: the
// worst and second-worst interval between two ticks and the intervals counted
// since the worst was last cleared, with how far the current tick has run.
// A saved game keeps it, so that the game loaded from it measures its ticks
// as the game that saved it goes on measuring them.
struct tagTickMeasure {
    DWORD dwWorst = 0;
    DWORD dwSecondWorst = 0;
    DWORD dwCount = 0;
    DWORD dwElapsed = 0; // ms of the current tick run so far (a pause not counted)
};

// A pending command: player, tick and the packet (its first u16 its size).
struct tagSessionCommand {
    WORD wPlayer;
    DWORD dwTick;
    std::vector<BYTE> packet;
};

class TNetSession : public CNetCallBack {
public:
    // With a shell: a network game over the session's own datagram gate.
    // Without one: a single-player session.
    TNetSession(CNGameShell* shell, DWORD tickLength, INetSessionGame* game);
    // A session of the given players without a gate; sends go through
    // SendDatagram and timers through StartTimer/StopTimer, which a harness
    // overrides.
    TNetSession(const tagNetSessionSetup& setup, DWORD tickLength, INetSessionGame* game);
    ~TNetSession() override;
    TNetSession(const TNetSession&) = delete;
    TNetSession& operator=(const TNetSession&) = delete;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;
    int OnEvent(CNetGate* source, tagNetEvent* event) override;

    // Schedules a packet (first u16 its size, at least 2); tick -1 is current
    // + 2, player -1 the local player. False for a malformed packet.
    bool ScheduleCommand(const BYTE* packet, DWORD tick = 0xFFFFFFFFu, DWORD player = 0xFFFFFFFFu);
    // Removes and returns the first command of exactly (tick, player); tick -1
    // is the current tick. False when there is none.
    bool TakeCommand(std::vector<BYTE>& packet, DWORD tick = 0xFFFFFFFFu, DWORD player = 0xFFFFFFFFu);
    // Sends a control message (u16 size, u16 destination mask, data) to the
    // players of its mask. False when no other player is present or the
    // message is malformed.
    bool SendControl(const BYTE* message, WORD size);
    // A pause stops the ticks and the game time. Resuming a started session
    // takes the pause out of the tick it fell in: the tick goes on where it
    // stood, and the measure of the ticks' lengths goes on as if there had
    // been no pause, so that the Adjust Tick commands it feeds (and with
    // them the tick length and the game time) are those of a game never
    // paused. Only the first resume of a new session starts the measure.
    void Pause();
    void Resume();
    // The measure as it stands now (a saved game keeps it), and the measure
    // of a loaded game, taken by its first resume in place of a new one.
    tagTickMeasure GetTickMeasure() const;
    void SetTickMeasure(const tagTickMeasure& measure);
    void SetTickLength(DWORD ms) { m_dwPendingTickLength = ms; }
    void SetSpeed(DWORD speed) { m_dwPendingSpeed = speed; }
    DWORD ScaleBySpeed(DWORD v) const;
    DWORD GetInterpolatedTime(DWORD now, BOOL flag);
    bool IsTickComplete(WORD player) const;
    WORD MissingPlayers() const;
    void RemovePlayer(WORD player);
    // A command of `voter` at the current tick asks to drop the players of
    // `mask`, whose ticks it had to wait for too long although they kept
    // sending. Every machine counts the same votes at the same tick: a
    // player is dropped once more than half of the other present players
    // have voted against it. Answers the players this machine removes now:
    // those, or, when the local player is among them, every other present
    // player (the rest of the game goes on without this machine). The votes
    // are not saved: a loaded game starts counting afresh on every machine.
    WORD CountDropVotes(WORD voter, WORD mask);
    void TickDone();
    void CheckTick();

    // Chunk 'ntev'.
    void Save(ByteWriter& out) const;
    // 0 on success; 1 for another tag; 2 for a chunk that is cut or whose
    // counts or sizes are out of range (the session is then unchanged).
    int Load(ByteReader& in);

    // One received datagram; returns false when it was refused. A session
    // that talks to recorded addresses takes a datagram only from a present
    // player's recorded address: a control datagram from its sender's, a
    // resend request from its requester's, a data datagram from its player's
    // or from another present player's (who answers a resend request with
    // its copy). `from` is where it came from.
    bool ReceiveDatagram(const BYTE* data, DWORD size, const CNetAddr* from = nullptr);

    DWORD GetCurrentTick() const { return m_dwCurrentTick; }
    DWORD GetGameTime() const { return m_dwGameTime; }
    DWORD GetTickLength() const { return m_dwTickLength; }
    // The tick length that the next tick takes (0: none pending).
    DWORD GetPendingTickLength() const { return m_dwPendingTickLength; }
    DWORD GetRetryInterval() const { return m_dwRetryInterval; }
    DWORD GetSpeed() const { return m_dwSpeed; }
    WORD GetLocalPlayer() const { return m_wLocalPlayer; }
    WORD GetSlotCount() const { return m_wSlotCount; }
    WORD GetPresentMask() const { return m_wPresentMask; }
    WORD GetPresentCount() const { return m_wPresentCount; }
    WORD GetLaggingMask() const { return m_wLaggingMask; }
    DWORD GetSessionId() const { return m_dwSessionId; }
    DWORD GetWaitCounter() const { return m_dwWaitCounter; }
    bool IsPaused() const { return m_bPaused != 0; }
    bool IsStarted() const { return m_bStarted != 0; }
    bool IsWaiting() const { return m_bWaiting != 0; }
    CNetGate* GetGate() const { return m_pGate; }
    std::size_t GetCommandCount() const { return m_commands.size(); }
    const std::deque<tagSessionCommand>& GetCommands() const { return m_commands; }
    std::size_t GetControlQueueLength() const { return m_control.size(); }
    // Sends every control message still queued to each present destination
    // that has not acknowledged it, `rounds` times over, without waiting for
    // answers: for a player who leaves the game and will hear none.
    void FlushControl(int rounds);
    // A player has said that it leaves: its datagrams end with tick
    // `lastTick`, the last one it sent. It plays up to that tick on every
    // machine and is removed as the next tick begins, at one tick everywhere
    // and without a wait: no tick after its last waits for it. Should its
    // own last datagrams be missing here and nobody else bring them, the
    // tick that waits for them waits a short time only.
    void MarkLeaving(WORD player, DWORD lastTick);
    WORD GetLeavingMask() const { return m_wLeavingMask; }
    // The last tick whose datagrams this machine has sent (or holds ready
    // for the others' requests): what its goodbye tells the others.
    DWORD GetLastSentTick() const { return m_dwCurrentTick + 1; }
    // This machine leaves the game. From now on the session runs no tick and
    // keeps nothing of the others' ticks, but it still answers their
    // requests for its own datagrams, and it sends the head of its control
    // queue (the goodbye last of all) again every retry interval until each
    // present player who has not said that it leaves too has acknowledged
    // it: the way its goodbye holds where datagrams are lost. The caller
    // pumps the network service until IsLeaveDone or its patience ends.
    void BeginLeave();
    bool IsLeaving() const { return m_bLeaving; }
    // Whether the game ever ran with the other people it started with: false
    // while it began with others present and no datagram of a tick of
    // theirs has come in (a game that never began for this machine); true
    // for a game alone or with the computer.
    bool HasPlayedWithOthers() const { return !m_bStartedWithOthers || m_bHeardOthers; }
    // Every control message has been acknowledged by each player waited for.
    bool IsLeaveDone() const { return m_control.empty(); }
    DWORD GetWorstInterval() const { return m_dwWorstInterval; }
    DWORD GetSecondWorstInterval() const { return m_dwSecondWorstInterval; }

protected:
    // Sends one datagram to a player slot or, with NETSESSION_BROADCAST, to
    // every present other player.
    virtual void SendDatagram(WORD player, const BYTE* data, DWORD size);
    virtual void StartTimer(DWORD timer, DWORD ms);
    virtual void StopTimer(DWORD timer);

private:
    struct TControl {
        std::vector<BYTE> datagram; // header (sequence filled per destination) + message
        std::array<DWORD, NETSESSION_MAX_SLOTS> sequence{}; // per destination
        WORD wDestinations = 0;
    };

    void InitCommon(DWORD tickLength);
    // The session's datagram gate on `port`, with this session as its
    // receiver; none (and a line in the log) when it cannot be had.
    void CreateGate(WORD port);
    // Whether `from` is the recorded address of the player of `slot`.
    bool IsFrom(WORD slot, const CNetAddr* from) const;
    void CreateQueues();
    bool OthersPresent() const { return m_wPresentCount > 1; }
    // The players who said that they leave and whose last tick has run: the
    // next tick waits for none of them.
    WORD DoneLeavers() const;
    bool CanAdvance() const;
    void TryAdvance();
    void Advance();
    void ReportLaggers();
    void PackLocal(DWORD tick, TTickQueue& queue);
    void SendLocal(const TTickQueue& queue, WORD to);
    void UnpackNext();
    void InsertCommand(WORD player, DWORD tick, std::vector<BYTE> packet);
    void SendResendRequests(WORD mask);
    void OnTickTimer();
    // Starts the tick timer to fire `ms` from now and notes when that is.
    void StartTickTimer(DWORD ms);
    DWORD TimerClock() const;
    bool OnData(const BYTE* data, DWORD size, WORD player, DWORD tick);
    void OnResend(const BYTE* data, DWORD size, WORD requester, WORD player, DWORD tick);
    void AnswerFrom(const TTickQueue& queue, WORD requester, WORD player, DWORD tick, const BYTE* indices,
                    WORD count);
    void OnControl(const BYTE* data, DWORD size, WORD sender);
    void SendControlHead();
    void CheckControlHead();
    // The players who still have to acknowledge the head of the control
    // queue.
    WORD HeadWaitsFor() const;
    void SendAcknowledgement(WORD to, DWORD sequence);
    void ReadGate();

    // Fields in the order of the design.
    DWORD m_bWaiting;
    DWORD m_bExecuted;
    DWORD m_bDue;
    DWORD m_bCatchUp;
    DWORD m_bPaused;
    DWORD m_bStarted;
    DWORD m_bIPX;
    WORD m_wLocalPlayer;
    WORD m_wSlotCount;
    WORD m_wPresentCount;
    DWORD m_dwCurrentTick;
    DWORD m_dwTickLength;
    DWORD m_dwPendingTickLength;
    DWORD m_dwRetryInterval;
    DWORD m_dwSessionId;
    DWORD m_dwLastTickTime;
    DWORD m_dwGameTime;
    DWORD m_dwSpeed;
    DWORD m_dwPendingSpeed;
    std::deque<tagSessionCommand> m_commands; // sorted by (tick, player)
    CNetGate* m_pGate;
    CNetAddr* m_pBroadcast;
    std::array<CNetAddr*, NETSESSION_MAX_SLOTS> m_pAddresses{};
    std::int32_t m_nSlot;
    std::unique_ptr<TTickQueue> m_pNext;
    std::unique_ptr<TTickQueue> m_pAfterNext;
    std::unique_ptr<TTickQueue> m_pLocalNext;
    std::unique_ptr<TTickQueue> m_pLocalCurrent;
    std::deque<TControl> m_control;
    WORD m_wAcknowledged;
    WORD m_wPresentMask;
    WORD m_wLaggingMask;
    std::array<WORD, NETSESSION_MAX_SLOTS> m_wDropVotes{}; // per player: who voted to drop it
    WORD m_wWaitingOnGone = 0; // who asked, since the last tick, for a dropped player's datagrams
    std::array<DWORD, NETSESSION_MAX_SLOTS> m_dwOutSequence{}; // per destination
    std::array<DWORD, NETSESSION_MAX_SLOTS> m_dwExpected{};    // per sender
    DWORD m_dwWaitCounter;
    DWORD m_dwWorstInterval;
    DWORD m_dwSecondWorstInterval;
    DWORD m_dwIntervalCount;
    DWORD m_dwFirstMeasuredTick;
    DWORD m_dwStartTick = 0; // the current tick at the first resume

    INetSessionGame* m_pGame;
    bool m_bAdvancing;                 // inside Advance: removals do not advance again
    bool m_bStartedWithOthers = false; // other people were present at the start
    bool m_bHeardOthers = false;       // a tick's datagram of another player came in
    // When the tick timer is meant to fire next (game clock, ms): a firing
    // that comes late, because the frame loop was busy, counts for every
    // retry interval that has passed since.
    DWORD m_dwTickTimerDue = 0;
    WORD m_wLeavingMask = 0;                                    // players who said that they leave
    std::array<DWORD, NETSESSION_MAX_SLOTS> m_dwLeavingAfter{}; // per leaver: its last tick
    DWORD m_dwPausedAt = 0;  // the game clock when the running session paused
    bool m_bLeaving = false; // this machine leaves (BeginLeave)
    // The measure of a loaded game, for its first resume.
    bool m_bMeasureKept = false;
    DWORD m_dwKeptElapsed = 0;
};

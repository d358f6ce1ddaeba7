// CNetService: the one network event service of the game. It turns socket
// events, host lookups and timers into calls of registered receivers with one
// event record, all on the game thread inside PumpNetMessages.
//
// Each registration takes a slot (at most the slot count given at creation);
// a slot's sockets post their events with the slot's message number through
// the platform layer's socket selection, and each slot has eight timers,
// numbered 1 to 8, whose timer id is slot * 8 + timer. Timers are periodic and
// coalesce: a timer that fell behind fires once and then runs on from now.
// Receivers run inside PumpMessages and may unregister slots, close sockets or
// delete the gate that called them; nothing queued for those is delivered
// afterwards.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "game/net/NetEvent.h"

#include <cstdint>
#include <deque>

class CNetCallBack;

// A function receiver: (value, event). The value is the socket for socket
// events and 0 for timers.
using TNetFunction = int (*)(DWORD value, tagNetEvent* event);
// The service's clock in milliseconds; tests may give it one of their own.
using TNetClock = std::uint64_t (*)();

// Slot kinds.
constexpr DWORD NETSLOT_SOCKET = 0;
constexpr DWORD NETSLOT_LOOKUPNAME = 1;    // host lookup by name
constexpr DWORD NETSLOT_LOOKUPADDRESS = 2; // host lookup by address

// Receiver types.
constexpr BYTE NETRECEIVER_FUNCTION = 1;
constexpr BYTE NETRECEIVER_OBJECT = 2;

// The first message number of the slots: slot n posts message NET_FIRST_MESSAGE + n.
constexpr UINT NET_FIRST_MESSAGE = 0x0400;
// Timers per slot; the read and write timers of a gate are 1 and 2.
constexpr std::int32_t NET_TIMERS_PER_SLOT = 8;
constexpr std::int32_t NET_READ_TIMER = 1;
constexpr std::int32_t NET_WRITE_TIMER = 2;
// A lookup result: the address as a u32 in the first four bytes, or the host
// name text.
constexpr std::uint32_t NET_LOOKUP_RESULT_SIZE = 260;
// How long a host lookup may take before it counts as "try again".
constexpr DWORD NET_LOOKUP_TIMEOUT = 5000;

struct tagNetSlot {
    DWORD dwKind;
    BYTE bReceiverType;
    TNetFunction pFunction;
    CNetCallBack* pObject;
    BYTE* pLookupResult; // NET_LOOKUP_RESULT_SIZE bytes for lookup slots, else null
    DWORD dwTimerMask;   // bit t - 1 for a running timer t
};

class CNetService {
public:
    CNetService(const CNetService&) = delete;
    CNetService& operator=(const CNetService&) = delete;

    virtual ~CNetService();
    // Take the first free slot for a receiver of the kind; the slot's index, or
    // -1 when none is free or memory is short.
    virtual std::int32_t RegisterObject(CNetCallBack* receiver, DWORD kind);
    virtual std::int32_t RegisterFunction(TNetFunction function, DWORD kind);
    // Stops the slot's timers, frees it and sets the caller's index to -1;
    // an index out of range just becomes -1.
    virtual void Unregister(std::int32_t* slot);
    // The slot's record, or null.
    virtual tagNetSlot* GetSlot(std::int32_t index);
    // ERR_BADPARAMS when the slot does not exist or the timer number is not
    // 1 to 8, ERR_WHATAMESS when that timer runs already (it keeps running),
    // ERR_UNKNOWN when the service has no sockets to serve, else null.
    virtual TError SetTimer(std::int32_t slot, std::int32_t timer, DWORD ms);
    virtual TError SetReadTimer(std::int32_t slot, DWORD ms);
    virtual TError SetWriteTimer(std::int32_t slot, DWORD ms);
    // Stops a timer that runs; anything else is ignored.
    virtual void KillTimer(std::int32_t slot, std::int32_t timer);
    virtual void KillReadTimer(std::int32_t slot);
    virtual void KillWriteTimer(std::int32_t slot);
    // Dispatches everything pending: socket events first, then finished
    // lookups, then the timers that are due.
    virtual void PumpMessages();

    // False when the socket layer did not start: the service then exists but
    // delivers no event.
    bool IsStarted() const { return m_bStarted; }
    BYTE GetSlotCount() const { return m_bSlotCount; }
    // The message number a socket of the slot posts its events with.
    UINT GetSlotMessage(std::int32_t slot) const { return NET_FIRST_MESSAGE + static_cast<UINT>(slot); }
    bool IsTimerRunning(std::int32_t slot, std::int32_t timer) const;

    // Host lookups of a lookup slot: the lookup runs at once (giving up after
    // NET_LOOKUP_TIMEOUT), and its end is delivered by the next pump: 3006 with
    // the address in the slot's result, 3007 with the name, or 3008 with the
    // error. ERR_BADPARAMS when the slot is not a lookup slot of that kind.
    TError LookupName(std::int32_t slot, const char* name);
    TError LookupAddress(std::int32_t slot, DWORD address);

    // Waits at most maxMs until a socket has an event to report or a timer is
    // due (for loading screens and tests that wait for the network).
    void WaitForMessages(DWORD maxMs);

    // The clock the timers run on; null restores the system's monotonic clock.
    void SetClock(TNetClock clock);
    std::uint64_t Now() const;

private:
    friend CNetService* CreateNetService(BYTE slotCount);

    struct TLookupDone {
        std::int32_t slot;
        DWORD kind;
        std::int32_t error; // host error number
    };

    explicit CNetService(BYTE slotCount);
    bool Init();
    std::int32_t Register(BYTE receiverType, TNetFunction function, CNetCallBack* receiver, DWORD kind);
    void Deliver(tagNetSlot* slot, DWORD value, tagNetEvent* event);
    void DispatchSocketMessage(UINT message, DWORD socket, DWORD select);
    void DispatchLookup(const TLookupDone& done);
    void DispatchTimers();

    // The timer heap: a binary min-heap of timer ids by (due, sequence), with
    // each id's position so that a timer can be taken out directly.
    std::uint32_t TimerId(std::int32_t slot, std::int32_t timer) const {
        return static_cast<std::uint32_t>(slot) * NET_TIMERS_PER_SLOT + static_cast<std::uint32_t>(timer);
    }
    bool TimerBefore(std::uint32_t a, std::uint32_t b) const;
    void HeapSwap(std::uint32_t i, std::uint32_t j);
    void HeapUp(std::uint32_t position);
    void HeapDown(std::uint32_t position);
    void HeapInsert(std::uint32_t id);
    void HeapRemove(std::uint32_t id);
    void StopTimer(std::uint32_t id);

    struct TTimer {
        std::uint64_t due;
        std::uint64_t sequence; // orders equal due times; new with each start
        DWORD period;
        std::uint32_t position; // 1-based heap position, 0 when not running
    };

    BYTE m_bSlotCount;
    tagNetSlot** m_pSlots;
    bool m_bStarted;
    TTimer* m_pTimers;      // by timer id, m_bSlotCount * 8 + 1 entries
    std::uint32_t* m_pHeap; // timer ids, 1-based positions
    std::uint32_t m_dwHeapCount;
    std::uint64_t m_qwSequence;
    std::deque<TLookupDone> m_lookups;
    TNetClock m_pClock;
};

// Creates the service with that many slots and makes it the global one; null
// when memory is short.
CNetService* CreateNetService(BYTE slotCount);
void DestroyNetService();
// The global service, or null.
CNetService* GetNetService();
// Dispatches pending network events when the service exists.
void PumpNetMessages();

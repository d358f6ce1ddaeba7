/*
 * Turns socket messages, finished host lookups and timers into events for receivers registered in
 * a table of slots. CreateNetService makes the single service and PumpNetMessages drives it: a
 * pump sends the held datagrams that are due, then delivers socket events, lookups and timers in
 * that order. The slot index ties these together, as it gives the socket message number, the timer
 * ids and the owner of a queued lookup; Unregister therefore clears all three before the slot can
 * be reused. Timers sit in a binary heap with the earliest at position 1.
 */
#include "game/net/NetService.h"

#include "compat/Socket.h"
#include "compat/Timer.h"
#include "engine/core/ByteOrder.h"
#include "game/net/NetCallBack.h"
#include "game/net/NetError.h"
#include "game/net/NetFaults.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/SupportMemory.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

CNetService* g_pNetService = nullptr;

// The most polls of one pump. A receiver takes one datagram or one piece of
// a stream per event, and a socket reports again only at the poll after the
// receiver took its input: the pump polls again as long as sockets report,
// so that everything that arrived since the last pump is taken in this one.
// The bound keeps a flood from holding the game thread here.
constexpr int kMaxPollRounds = 256;

std::uint64_t SystemClock() {
    return GetTickCount64();
}

} // namespace

CNetService::CNetService(BYTE slotCount)
    : m_bSlotCount(slotCount), m_pSlots(nullptr), m_bStarted(false), m_pTimers(nullptr), m_pHeap(nullptr),
      m_dwHeapCount(0), m_qwSequence(0), m_pClock(SystemClock) {}

bool CNetService::Init() {
    std::size_t slots = m_bSlotCount ? m_bSlotCount : 1;
    // Timer ids and heap positions both count from 1, hence the extra entry. A timer is in the
    // heap at most once, so HeapInsert needs no check for space.
    std::size_t timers = static_cast<std::size_t>(m_bSlotCount) * NET_TIMERS_PER_SLOT + 1;
    m_pSlots = static_cast<tagNetSlot**>(SupportAlloc(slots * sizeof(tagNetSlot*)));
    m_pTimers = static_cast<TTimer*>(SupportAlloc(timers * sizeof(TTimer)));
    m_pHeap = static_cast<std::uint32_t*>(SupportAlloc(timers * sizeof(std::uint32_t)));
    if (!m_pSlots || !m_pTimers || !m_pHeap)
        return false;
    for (std::size_t i = 0; i < slots; ++i)
        m_pSlots[i] = nullptr;
    for (std::size_t i = 0; i < timers; ++i) {
        m_pTimers[i] = TTimer{0, 0, 0, 0};
        m_pHeap[i] = 0;
    }
    // Without the socket layer the service still exists, but delivers nothing.
    m_bStarted = winsock::WSAStartup(winsock::MAKEWORD(1, 1)) == 0;
    return true;
}

CNetService::~CNetService() {
    if (m_pSlots) {
        for (std::int32_t i = 0; i < m_bSlotCount; ++i) {
            // Unregister overwrites the index it is given with -1, so it gets a copy and not the
            // loop counter.
            std::int32_t index = i;
            Unregister(&index);
        }
    }
    // Comes after the slots are freed, because Unregister still purges socket messages through the
    // socket layer.
    if (m_bStarted)
        winsock::WSACleanup();
    SupportFree(m_pSlots);
    SupportFree(m_pTimers);
    SupportFree(m_pHeap);
}

// Takes the lowest free slot and returns its index, or -1 for a kind out of range, a full table or
// a lack of memory. The receiver is kept as a plain pointer, so it has to unregister before it
// goes away.
std::int32_t CNetService::Register(BYTE receiverType, TNetFunction function, CNetCallBack* receiver,
                                   DWORD kind) {
    if (kind > NETSLOT_LOOKUPADDRESS)
        return -1;
    for (std::int32_t i = 0; i < m_bSlotCount; ++i) {
        if (m_pSlots[i])
            continue;
        auto* slot = static_cast<tagNetSlot*>(SupportAlloc(sizeof(tagNetSlot)));
        if (!slot)
            return -1;
        slot->dwKind = kind;
        slot->bReceiverType = receiverType;
        slot->pFunction = function;
        slot->pObject = receiver;
        slot->pLookupResult = nullptr;
        slot->dwTimerMask = 0;
        // Lookup slots also need a result buffer. If that allocation fails, the half-made slot is
        // freed before it ever enters the table.
        if (kind != NETSLOT_SOCKET) {
            slot->pLookupResult = static_cast<BYTE*>(SupportAlloc(NET_LOOKUP_RESULT_SIZE));
            if (!slot->pLookupResult) {
                SupportFree(slot);
                return -1;
            }
            std::memset(slot->pLookupResult, 0, NET_LOOKUP_RESULT_SIZE);
        }
        m_pSlots[i] = slot;
        return i;
    }
    return -1;
}

std::int32_t CNetService::RegisterObject(CNetCallBack* receiver, DWORD kind) {
    return Register(NETRECEIVER_OBJECT, nullptr, receiver, kind);
}

std::int32_t CNetService::RegisterFunction(TNetFunction function, DWORD kind) {
    return Register(NETRECEIVER_FUNCTION, function, nullptr, kind);
}

void CNetService::Unregister(std::int32_t* slot) {
    if (!slot)
        return;
    // The caller's index is cleared even if the slot is already empty, so a second call with the
    // same variable finds -1 and does nothing.
    std::int32_t index = *slot;
    *slot = -1;
    tagNetSlot* record = GetSlot(index);
    if (!record)
        return;
    // Done while the slot is still in the table, because KillTimer looks it up there and reads its
    // timer mask.
    for (std::int32_t timer = 1; timer <= NET_TIMERS_PER_SLOT; ++timer)
        KillTimer(index, timer);
    // Nothing queued for the slot reaches whoever takes it next.
    if (m_bStarted)
        winsock::PurgeSocketMessages(GetSlotMessage(index));
    for (auto it = m_lookups.begin(); it != m_lookups.end();) {
        if (it->slot == index)
            it = m_lookups.erase(it);
        else
            ++it;
    }
    SupportFree(record->pLookupResult);
    SupportFree(record);
    m_pSlots[index] = nullptr;
}

// Takes any index, -1 included, and gives null when it is out of range or the slot is free, so
// callers need only test the result.
tagNetSlot* CNetService::GetSlot(std::int32_t index) {
    if (index < 0 || index >= m_bSlotCount)
        return nullptr;
    return m_pSlots[index];
}

TError CNetService::SetTimer(std::int32_t slot, std::int32_t timer, DWORD ms) {
    tagNetSlot* record = GetSlot(slot);
    if (!record || timer < 1 || timer > NET_TIMERS_PER_SLOT)
        return ERR_BADPARAMS;
    // Timer 1 is bit 0, timer 2 is bit 1 and so on. A running timer is refused, not restarted: a
    // new period needs KillTimer first.
    DWORD bit = 1u << (timer - 1);
    if (record->dwTimerMask & bit)
        return ERR_WHATAMESS;
    if (!m_bStarted)
        return ERR_UNKNOWN;
    record->dwTimerMask |= bit;
    std::uint32_t id = TimerId(slot, timer);
    TTimer& t = m_pTimers[id];
    // A period of 0 would leave the timer due again at the same moment, and the loop in
    // DispatchTimers that takes due timers would not end.
    t.period = ms ? ms : 1;
    t.due = Now() + t.period;
    // Marks this start, so that DispatchTimers can tell it from an earlier run of the same timer.
    t.sequence = ++m_qwSequence;
    HeapInsert(id);
    return nullptr;
}

TError CNetService::SetReadTimer(std::int32_t slot, DWORD ms) {
    return SetTimer(slot, NET_READ_TIMER, ms);
}

TError CNetService::SetWriteTimer(std::int32_t slot, DWORD ms) {
    return SetTimer(slot, NET_WRITE_TIMER, ms);
}

void CNetService::KillTimer(std::int32_t slot, std::int32_t timer) {
    tagNetSlot* record = GetSlot(slot);
    if (!record || timer < 1 || timer > NET_TIMERS_PER_SLOT)
        return;
    DWORD bit = 1u << (timer - 1);
    if (!(record->dwTimerMask & bit))
        return;
    // The mask bit and the heap entry have to change together. A bit left set would make SetTimer
    // refuse this timer from then on.
    record->dwTimerMask &= ~bit;
    StopTimer(TimerId(slot, timer));
}

void CNetService::KillReadTimer(std::int32_t slot) {
    KillTimer(slot, NET_READ_TIMER);
}

void CNetService::KillWriteTimer(std::int32_t slot) {
    KillTimer(slot, NET_WRITE_TIMER);
}

bool CNetService::IsTimerRunning(std::int32_t slot, std::int32_t timer) const {
    if (slot < 0 || slot >= m_bSlotCount || !m_pSlots[slot] || timer < 1 || timer > NET_TIMERS_PER_SLOT)
        return false;
    return (m_pSlots[slot]->dwTimerMask >> (timer - 1)) & 1;
}

void CNetService::PumpMessages() {
    if (!m_bStarted)
        return;
    SendDueDatagrams(Now());
    // A machine that pumps less often than datagrams arrive (a slow frame, a
    // long load) would otherwise take one datagram a pump and fall ever
    // further behind the others, hearing only what they said seconds ago.
    // Only the polls add socket messages, so each round ends; a receiver that
    // closes a socket or frees a slot takes its waiting messages with it.
    for (int round = 0; round < kMaxPollRounds; ++round) {
        if (winsock::PollSocketMessages(0) == 0)
            break;
        winsock::SOCKETMSG msg;
        while (winsock::GetSocketMessage(&msg))
            DispatchSocketMessage(msg.message, msg.socket, msg.select);
    }
    // Lookups started by the receivers of this pump wait for the next one.
    for (std::size_t count = m_lookups.size(); count > 0 && !m_lookups.empty(); --count) {
        TLookupDone done = m_lookups.front();
        m_lookups.pop_front();
        DispatchLookup(done);
    }
    // Timers come last, so a transfer finished by this pump's socket events has its time-out
    // stopped before it can fire.
    DispatchTimers();
}

// The receiver may unregister its own slot, which frees `slot`, so nothing here reads it after the
// call. Only function receivers get `value`; an object receiver gets a null source and the event.
void CNetService::Deliver(tagNetSlot* slot, DWORD value, tagNetEvent* event) {
    switch (slot->bReceiverType) {
    case NETRECEIVER_FUNCTION:
        if (slot->pFunction)
            slot->pFunction(value, event);
        break;
    case NETRECEIVER_OBJECT:
        if (slot->pObject)
            slot->pObject->OnEvent(nullptr, event);
        break;
    default:
        DebugLogPrintf("Unknown callback type!\n");
        break;
    }
}

void CNetService::DispatchSocketMessage(UINT message, DWORD socket, DWORD select) {
    if (message < NET_FIRST_MESSAGE)
        return;
    // Each slot has its own message number: NET_FIRST_MESSAGE + 3 belongs to slot 3. The test
    // above keeps the unsigned subtraction from wrapping.
    std::int32_t index = static_cast<std::int32_t>(message - NET_FIRST_MESSAGE);
    tagNetSlot* slot = GetSlot(index);
    if (!slot || slot->dwKind != NETSLOT_SOCKET)
        return;
    tagNetEvent event{};
    // The select value packs the error in its high half and the event in its low half. With an
    // error, dwValue carries the translated code in place of the socket.
    DWORD error = winsock::WSAGETSELECTERROR(select);
    if (error) {
        TNetError translated = TranslateNetError(static_cast<std::int32_t>(error));
        SetNetError(translated);
        event.dwCode = NETEV_SOCKETERROR;
        event.dwValue = static_cast<DWORD>(translated);
    } else {
        switch (winsock::WSAGETSELECTEVENT(select)) {
        case winsock::FD_READ:
            event.dwCode = NETEV_READ;
            break;
        case winsock::FD_WRITE:
            event.dwCode = NETEV_WRITE;
            break;
        case winsock::FD_ACCEPT:
            event.dwCode = NETEV_ACCEPT;
            break;
        case winsock::FD_CONNECT:
            event.dwCode = NETEV_CONNECT;
            break;
        case winsock::FD_CLOSE:
            event.dwCode = NETEV_CLOSE;
            break;
        default:
            return;
        }
        event.dwValue = socket;
    }
    Deliver(slot, socket, &event);
}

void CNetService::DispatchLookup(const TLookupDone& done) {
    tagNetSlot* slot = GetSlot(done.slot);
    if (!slot || slot->dwKind != done.kind || !slot->pLookupResult)
        return;
    tagNetEvent event{};
    if (done.error) {
        // Wipes what an earlier lookup on this slot may have left, so that a failure does not show
        // an old result.
        std::memset(slot->pLookupResult, 0, NET_LOOKUP_RESULT_SIZE);
        TNetError translated = TranslateNetError(done.error);
        SetNetError(translated);
        event.dwCode = NETEV_LOOKUPFAILED;
        event.dwValue = static_cast<DWORD>(translated);
    } else {
        event.dwCode = done.kind == NETSLOT_LOOKUPNAME ? NETEV_NAMEFOUND : NETEV_ADDRESSFOUND;
    }
    Deliver(slot, 0, &event);
}

void CNetService::DispatchTimers() {
    if (m_dwHeapCount == 0)
        return;
    std::uint64_t now = Now();
    // Take every due timer first and move it on by one period from now: a
    // timer that fell behind fires once. Then deliver, skipping a timer that a
    // receiver stopped or started again meanwhile.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> fired;
    // A timer with period 100 that was due at 1000 and is reached at 1350 is next due at 1450; the
    // periods in between are dropped. Its due time now lies after `now`, so this loop takes it
    // only once.
    while (m_dwHeapCount > 0 && m_pTimers[m_pHeap[1]].due <= now) {
        std::uint32_t id = m_pHeap[1];
        TTimer& t = m_pTimers[id];
        t.due = now + t.period;
        t.sequence = ++m_qwSequence;
        // The due time has only moved later, so the entry can sink but not rise.
        HeapDown(1);
        fired.emplace_back(id, t.sequence);
    }
    for (const auto& [id, sequence] : fired) {
        const TTimer& t = m_pTimers[id];
        // Position 0 means the timer was stopped; a different sequence means it was stopped and
        // started again.
        if (t.position == 0 || t.sequence != sequence)
            continue;
        // Ids run from 1, with NET_TIMERS_PER_SLOT of them to a slot. With N timers a slot, id N +
        // 2 gives slot 1 and timer 2.
        std::int32_t slotIndex = static_cast<std::int32_t>((id - 1) / NET_TIMERS_PER_SLOT);
        std::int32_t timer = static_cast<std::int32_t>((id - 1) % NET_TIMERS_PER_SLOT + 1);
        tagNetSlot* slot = GetSlot(slotIndex);
        if (!slot)
            continue;
        tagNetEvent event{};
        event.dwCode = NETEV_TIMER;
        event.dwValue = static_cast<DWORD>(timer);
        Deliver(slot, 0, &event);
    }
}

TError CNetService::LookupName(std::int32_t slot, const char* name) {
    tagNetSlot* record = GetSlot(slot);
    if (!record || record->dwKind != NETSLOT_LOOKUPNAME || !name)
        return ERR_BADPARAMS;
    if (!m_bStarted)
        return ERR_UNKNOWN;
    std::uint32_t address = 0;
    // The lookup runs within this call and its result is stored at once, but the receiver hears of
    // it from the pump. A failed lookup therefore still returns nullptr here and arrives as
    // NETEV_LOOKUPFAILED.
    int error = winsock::GetHostByName(name, NET_LOOKUP_TIMEOUT, &address);
    if (error == 0)
        StoreLE32(record->pLookupResult, address);
    m_lookups.push_back(TLookupDone{slot, NETSLOT_LOOKUPNAME, error});
    return nullptr;
}

TError CNetService::LookupAddress(std::int32_t slot, DWORD address) {
    tagNetSlot* record = GetSlot(slot);
    if (!record || record->dwKind != NETSLOT_LOOKUPADDRESS)
        return ERR_BADPARAMS;
    if (!m_bStarted)
        return ERR_UNKNOWN;
    char name[NET_LOOKUP_RESULT_SIZE] = {};
    int error = winsock::GetHostByAddr(address, NET_LOOKUP_TIMEOUT, name, sizeof(name));
    // Both buffers hold NET_LOOKUP_RESULT_SIZE bytes and `name` starts zeroed, so copying all of
    // it also clears the rest of a longer, older name.
    if (error == 0)
        std::memcpy(record->pLookupResult, name, sizeof(name));
    m_lookups.push_back(TLookupDone{slot, NETSLOT_LOOKUPADDRESS, error});
    return nullptr;
}

// Waits for the shortest of the given time, the next timer and the next held datagram: with 50 ms
// allowed, a timer due in 20 and a datagram due in 5, it polls for 5. No receiver is called from
// here; delivery is left to PumpMessages.
void CNetService::WaitForMessages(DWORD maxMs) {
    if (!m_bStarted)
        return;
    DWORD timeout = maxMs;
    if (!m_lookups.empty())
        timeout = 0;
    if (m_dwHeapCount > 0) {
        std::uint64_t due = m_pTimers[m_pHeap[1]].due;
        std::uint64_t now = Now();
        // An overdue time gives 0 and not a wrapped unsigned difference. The cast below loses
        // nothing, as `wait` is by then smaller than a DWORD.
        std::uint64_t wait = due > now ? due - now : 0;
        if (wait < timeout)
            timeout = static_cast<DWORD>(wait);
    }
    std::uint64_t held = 0;
    if (NextHeldDatagram(&held)) {
        std::uint64_t now = Now();
        std::uint64_t wait = held > now ? held - now : 0;
        if (wait < timeout)
            timeout = static_cast<DWORD>(wait);
    }
    winsock::PollSocketMessages(timeout);
}

// Null brings back the system clock. Due times already set are not converted, so the clock should
// be chosen before timers start.
void CNetService::SetClock(TNetClock clock) {
    m_pClock = clock ? clock : SystemClock;
}

std::uint64_t CNetService::Now() const {
    return m_pClock();
}

// Equal due times go by sequence, so the timer started or moved on first also fires first.
bool CNetService::TimerBefore(std::uint32_t a, std::uint32_t b) const {
    const TTimer& ta = m_pTimers[a];
    const TTimer& tb = m_pTimers[b];
    if (ta.due != tb.due)
        return ta.due < tb.due;
    return ta.sequence < tb.sequence;
}

// A timer's position leads from its id back to its heap entry, and HeapRemove depends on it, so
// entries must be exchanged through this method.
void CNetService::HeapSwap(std::uint32_t i, std::uint32_t j) {
    std::swap(m_pHeap[i], m_pHeap[j]);
    m_pTimers[m_pHeap[i]].position = i;
    m_pTimers[m_pHeap[j]].position = j;
}

void CNetService::HeapUp(std::uint32_t position) {
    while (position > 1 && TimerBefore(m_pHeap[position], m_pHeap[position / 2])) {
        HeapSwap(position, position / 2);
        position /= 2;
    }
}

// The children of position p are 2p and 2p + 1. Swapping with the earlier of the two keeps the
// other child behind its new parent.
void CNetService::HeapDown(std::uint32_t position) {
    for (;;) {
        std::uint32_t first = position;
        std::uint32_t left = position * 2;
        std::uint32_t right = left + 1;
        if (left <= m_dwHeapCount && TimerBefore(m_pHeap[left], m_pHeap[first]))
            first = left;
        if (right <= m_dwHeapCount && TimerBefore(m_pHeap[right], m_pHeap[first]))
            first = right;
        if (first == position)
            return;
        HeapSwap(position, first);
        position = first;
    }
}

void CNetService::HeapInsert(std::uint32_t id) {
    ++m_dwHeapCount;
    m_pHeap[m_dwHeapCount] = id;
    m_pTimers[id].position = m_dwHeapCount;
    HeapUp(m_dwHeapCount);
}

void CNetService::HeapRemove(std::uint32_t id) {
    std::uint32_t position = m_pTimers[id].position;
    if (position == 0)
        return;
    std::uint32_t last = m_dwHeapCount--;
    // The last entry fills the gap. It may come from another branch of the heap and so need to
    // sink or to rise; at most one of the two calls moves anything.
    if (position != last) {
        HeapSwap(position, last);
        HeapDown(position);
        HeapUp(position);
    }
    m_pTimers[id].position = 0;
}

void CNetService::StopTimer(std::uint32_t id) {
    HeapRemove(id);
    // The new sequence makes DispatchTimers skip a firing it had already taken for this timer.
    m_pTimers[id].sequence = ++m_qwSequence;
}

CNetService* CreateNetService(BYTE slotCount) {
    // A second call gets null, not the service that already exists.
    if (g_pNetService)
        return nullptr;
    CNetService* service = new (std::nothrow) CNetService(slotCount);
    if (!service)
        return nullptr;
    if (!service->Init()) {
        delete service;
        return nullptr;
    }
    g_pNetService = service;
    return service;
}

void DestroyNetService() {
    CNetService* service = g_pNetService;
    // Cleared before the delete, so GetNetService gives null while the service is being torn down.
    g_pNetService = nullptr;
    delete service;
}

CNetService* GetNetService() {
    return g_pNetService;
}

void PumpNetMessages() {
    if (g_pNetService)
        g_pNetService->PumpMessages();
}

/*
 * Moves a socket's queued transfers along with the network service's events and tells one receiver
 * how they fare. Open takes a service slot, through which events reach OnEvent; while a queue is
 * armed they go on to ProcessQueue, FailQueues or OnQueueTimer, otherwise straight to Notify. Both
 * queues share m_wQueued, whose bits mark queues with work, and m_wProcessing, which keeps a queue
 * from being moved twice at once. The socket calls here move nothing, so a derived gate has to
 * supply Send and Receive. After NET_GATE_DELETED the gate's memory is gone, so callers return
 * without reading a member.
 */
#include "game/net/NetGate.h"

#include "game/net/NetService.h"

#include <new>

namespace {
const char kCNetGate[] = "CNetGate";

// Anything but the receive bit means the write timer, so `which` must hold exactly one bit.
std::int32_t TimerOf(WORD which) {
    return which == NETQUEUE_RECEIVE ? NET_READ_TIMER : NET_WRITE_TIMER;
}
} // namespace

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be local to this file.
const char* const CLASSID_CNetGate = kCNetGate;

CNetGate::CNetGate(DWORD type, TNetBufferQueue* receiveQueue, TNetBufferQueue* sendQueue)
    : m_dwType(type), m_bClosed(1), m_nSlot(-1), m_bReceiverType(NETGATE_RECEIVER_NONE),
      m_pReceiverFunction(nullptr), m_pReceiverObject(nullptr), m_bUsable(0), m_dwEventMask(0),
      m_dwUserValue(0), m_pReceiveQueue(receiveQueue), m_pSendQueue(sendQueue), m_bOwnsReceiveQueue(false),
      m_bOwnsSendQueue(false), m_wQueued(0), m_wProcessing(0) {
    // A failed allocation leaves a null queue: Queue then hands out null and Enqueue answers
    // NETERR_NOBUFS. The owner flag may be set all the same, as deleting null does nothing.
    if (!m_pReceiveQueue) {
        m_pReceiveQueue = new (std::nothrow) TNetBufferQueue;
        m_bOwnsReceiveQueue = true;
    }
    if (!m_pSendQueue) {
        m_pSendQueue = new (std::nothrow) TNetBufferQueue;
        m_bOwnsSendQueue = true;
    }
}

CNetGate::~CNetGate() {
    // The derived part is already destroyed at this point, so this gives back just the service
    // slot and its timers.
    CNetGate::Close();
    if (m_bOwnsReceiveQueue)
        delete m_pReceiveQueue;
    if (m_bOwnsSendQueue)
        delete m_pSendQueue;
}

TClassID CNetGate::GetClassID() const {
    return CLASSID_CNetGate;
}

void* CNetGate::IsA(TClassID id) {
    return id == CLASSID_CNetGate ? this : CNetCallBack::IsA(id);
}

BOOL CNetGate::IsUsable() const {
    return m_bUsable ? TRUE : FALSE;
}

TNetError CNetGate::Listen() {
    return 0;
}

TNetError CNetGate::Bind(CNetAddr*) {
    return 0;
}

TNetError CNetGate::Connect(CNetAddr*) {
    return 0;
}

// A gate has one receiver: setting an object drops the function, and the other way round. The
// object is held as a plain pointer and is not owned.
void CNetGate::SetReceiverObject(CNetCallBack* receiver) {
    m_pReceiverObject = receiver;
    m_pReceiverFunction = nullptr;
    m_bReceiverType = receiver ? NETGATE_RECEIVER_OBJECT : NETGATE_RECEIVER_NONE;
}

void CNetGate::SetReceiverFunction(TNetGateFunction function) {
    m_pReceiverFunction = function;
    m_pReceiverObject = nullptr;
    m_bReceiverType = function ? NETGATE_RECEIVER_FUNCTION : NETGATE_RECEIVER_NONE;
}

int CNetGate::Notify(tagNetEvent* event) {
    switch (m_bReceiverType) {
    case NETGATE_RECEIVER_FUNCTION:
        return m_pReceiverFunction ? m_pReceiverFunction(this, event) : 0;
    case NETGATE_RECEIVER_OBJECT:
        return m_pReceiverObject ? m_pReceiverObject->OnEvent(this, event) : 0;
    default:
        return 0;
    }
}

DWORD CNetGate::GetUserValue() const {
    return m_dwUserValue;
}

void CNetGate::SetUserValue(DWORD value) {
    m_dwUserValue = value;
}

TNetError CNetGate::Open(DWORD mask) {
    CNetService* service = GetNetService();
    if (!service)
        return NETERR_NOTINITIALISED;
    // A gate that already has a slot keeps it, along with its running timers, when it is opened
    // again.
    if (m_nSlot < 0) {
        m_nSlot = service->RegisterObject(this, NETSLOT_SOCKET);
        if (m_nSlot < 0)
            return NETERR_OTHER;
    }
    m_bClosed = 0;
    m_dwEventMask = mask;
    return 0;
}

TNetError CNetGate::Close() {
    // Only a slot that is still this gate's: a service made again since the
    // gate opened may have given the index to someone else.
    CNetService* service = GetNetService();
    tagNetSlot* slot = service ? service->GetSlot(m_nSlot) : nullptr;
    if (slot && slot->bReceiverType == NETRECEIVER_OBJECT && slot->pObject == this)
        service->Unregister(&m_nSlot);
    // Reached also when the slot was no longer this gate's, so a stale index is not used again.
    // The queues keep their entries.
    m_nSlot = -1;
    m_bClosed = 1;
    m_dwEventMask = 0;
    return 0;
}

TNetError CNetGate::Accept(CNetGate**) {
    return 0;
}

// Answers success without moving anything. ProcessQueue starts `moved` at 0, so it reads this as
// nothing moved and waits for the next event.
TNetError CNetGate::Send(const void*, DWORD, DWORD*, CNetAddr*) {
    return 0;
}

TNetError CNetGate::Receive(void*, DWORD, DWORD*, CNetAddr*) {
    return 0;
}

TNetError CNetGate::GetLocalAddress(CNetAddr**) {
    return 0;
}

TNetError CNetGate::GetPeerAddress(CNetAddr**) {
    return 0;
}

TNetError CNetGate::GetAvailable(DWORD*) {
    return 0;
}

TNetBufferQueue* CNetGate::Queue(WORD which) const {
    if (which == NETQUEUE_RECEIVE)
        return m_pReceiveQueue;
    if (which == NETQUEUE_SEND)
        return m_pSendQueue;
    return nullptr;
}

// The event lives in this stack frame, so a receiver may use it only during the call.
int CNetGate::NotifyCode(DWORD code, DWORD value, tagNetTransfer* record) {
    tagNetEvent event{};
    event.dwCode = code;
    event.dwValue = value;
    event.pTransfer = record;
    return Notify(&event);
}

// Times the head alone; a later entry gets its own time-out when it reaches the front.
void CNetGate::StartQueueTimer(WORD which) {
    TNetBufferQueue* queue = Queue(which);
    CNetService* service = GetNetService();
    if (!queue || !service || m_nSlot < 0)
        return;
    tagNetTransfer* head = queue->GetHead();
    // A timer already running for this queue keeps running.
    if (head && head->dwTimeout != NET_NO_TIMEOUT)
        service->SetTimer(m_nSlot, TimerOf(which), head->dwTimeout);
}

void CNetGate::StopQueueTimer(WORD which) {
    CNetService* service = GetNetService();
    if (service && m_nSlot >= 0)
        service->KillTimer(m_nSlot, TimerOf(which));
}

TNetError CNetGate::Enqueue(WORD which, const void* data, DWORD length, DWORD timeout, CNetAddr* tag) {
    if (m_dwType != NETGATE_STREAM)
        return NETERR_NOTALLOWED;
    TNetBufferQueue* queue = Queue(which);
    if (!queue || !queue->Append(data, length, timeout, tag))
        return NETERR_NOBUFS;
    // Armed before the first attempt, so that a transfer that would block is picked up by the next
    // read or write event. ProcessQueue clears the bit again if the queue empties at once.
    m_wQueued |= which;
    StartQueueTimer(which);
    return ProcessQueue(which);
}

TNetError CNetGate::SendQueued(const void* data, DWORD length, DWORD timeout, CNetAddr* tag) {
    return Enqueue(NETQUEUE_SEND, data, length, timeout, tag);
}

TNetError CNetGate::ReceiveQueued(void* buffer, DWORD length, DWORD timeout, CNetAddr* tag) {
    return Enqueue(NETQUEUE_RECEIVE, buffer, length, timeout, tag);
}

TNetError CNetGate::CancelQueued(WORD which, DWORD count, BOOL notify) {
    TNetBufferQueue* queue = Queue(which);
    if (!queue)
        return 0;
    StopQueueTimer(which);
    DWORD released = which == NETQUEUE_RECEIVE ? NETEV_RECEIVERELEASED : NETEV_SENDRELEASED;
    // With three entries and a count of 1, the first is released and the timer then starts with
    // the second's time-out. Each record is detached before its notification, so a receiver that
    // cancels from there cannot reach it a second time.
    for (DWORD n = 0; n < count && !queue->IsEmpty(); ++n) {
        tagNetTransfer* record = queue->DetachHead();
        if (notify && NotifyCode(released, 0, record) == NET_GATE_DELETED)
            return NET_GATE_DELETED;
        queue->Release(record);
    }
    // Entries left keep the queue armed, so that later events still reach them.
    if (queue->IsEmpty())
        m_wQueued &= static_cast<WORD>(~which);
    else
        StartQueueTimer(which);
    return 0;
}

TNetError CNetGate::ProcessQueue(WORD which) {
    TNetBufferQueue* queue = Queue(which);
    // A queue already being moved further up the stack takes new entries in
    // its own loop; a gate that is not open waits for its events.
    if (!queue || (m_wProcessing & which) || m_bClosed)
        return 0;
    const bool receiving = which == NETQUEUE_RECEIVE;
    const DWORD doneCode = receiving ? NETEV_RECEIVED : NETEV_SENT;
    const DWORD releasedCode = receiving ? NETEV_RECEIVERELEASED : NETEV_SENDRELEASED;
    const DWORD failedCode = receiving ? NETEV_RECEIVEFAILED : NETEV_SENDFAILED;

    // While this bit is set, a receiver that queues from a notification gets 0 at once from the
    // nested call, and the loop finds the new entry because it reads the head afresh each round.
    // The early returns leave the bit alone, since it went with the gate.
    m_wProcessing |= which;
    TNetError result = 0;
    // A receiver may close the gate from a notification, so the flag is tested before each round.
    while (!m_bClosed) {
        tagNetTransfer* record = queue->GetHead();
        if (!record)
            break;
        // An empty transfer has nothing to move and completes without a socket call.
        if (record->dwRemaining > 0) {
            DWORD moved = 0;
            TNetError status =
                receiving
                    ? Receive(record->pData + record->dwDone, record->dwRemaining, &moved, record->pAddress)
                    : Send(record->pData + record->dwDone, record->dwRemaining, &moved, record->pAddress);
            if (status == NETERR_WOULDBLOCK)
                break;
            if (status != 0) {
                if (NotifyCode(failedCode, static_cast<DWORD>(status), record) == NET_GATE_DELETED)
                    return NET_GATE_DELETED;
                // The receiver may have cancelled the transfer itself when told of the failure, so
                // it is cancelled here only if it is still the head.
                if (queue->GetHead() == record && CancelQueued(which, 1, TRUE) == NET_GATE_DELETED)
                    return NET_GATE_DELETED;
                result = status;
                break;
            }
            // Keeps the unsigned dwRemaining from wrapping below zero.
            if (moved > record->dwRemaining)
                moved = record->dwRemaining;
            // Nothing moved without an error: wait for the next event rather
            // than asking again at once.
            if (moved == 0)
                break;
            // A send of 1000 bytes that moves 600 now has 600 done and 400 remaining, and the next
            // round continues at pData + 600.
            record->dwDone += moved;
            record->dwRemaining -= moved;
            if (record->dwRemaining > 0)
                continue;
        }
        // The timer belongs to the head, so it stops before the head leaves and starts below for
        // the next one. The record is released last because both notifications carry it.
        StopQueueTimer(which);
        queue->DetachHead();
        if (NotifyCode(doneCode, 0, record) == NET_GATE_DELETED)
            return NET_GATE_DELETED;
        if (NotifyCode(releasedCode, 0, record) == NET_GATE_DELETED)
            return NET_GATE_DELETED;
        queue->Release(record);
        StartQueueTimer(which);
    }
    // Entries remain after a would-block or a close, for example, and the queue then stays armed.
    if (queue->IsEmpty())
        m_wQueued &= static_cast<WORD>(~which);
    m_wProcessing &= static_cast<WORD>(~which);
    return result;
}

// Tells both heads of the error first and then empties both queues with release notifications. The
// heads are read again for each step, since a receiver may change either queue in between.
int CNetGate::FailQueues(DWORD error) {
    if (m_pReceiveQueue && m_pReceiveQueue->GetHead() &&
        NotifyCode(NETEV_RECEIVEFAILED, error, m_pReceiveQueue->GetHead()) == NET_GATE_DELETED)
        return NET_GATE_DELETED;
    if (m_pSendQueue && m_pSendQueue->GetHead() &&
        NotifyCode(NETEV_SENDFAILED, error, m_pSendQueue->GetHead()) == NET_GATE_DELETED)
        return NET_GATE_DELETED;
    if (CancelQueued(NETQUEUE_RECEIVE, NETQUEUE_ALL, TRUE) == NET_GATE_DELETED)
        return NET_GATE_DELETED;
    if (CancelQueued(NETQUEUE_SEND, NETQUEUE_ALL, TRUE) == NET_GATE_DELETED)
        return NET_GATE_DELETED;
    return 0;
}

int CNetGate::OnQueueTimer(WORD which) {
    TNetBufferQueue* queue = Queue(which);
    tagNetTransfer* head = queue ? queue->GetHead() : nullptr;
    if (!(m_wQueued & which) || !head) {
        // The transfer it was started for is gone.
        StopQueueTimer(which);
        return 0;
    }
    DWORD code = which == NETQUEUE_RECEIVE ? NETEV_RECEIVETIMEOUT : NETEV_SENDTIMEOUT;
    int answer = NotifyCode(code, 0, head);
    if (answer == NET_GATE_DELETED)
        return NET_GATE_DELETED;
    if (queue->GetHead() != head)
        return 0; // the receiver rearranged the queue itself
    // Answer 0 gives the transfer up. Another answer becomes the head's new time-out: a head that
    // ran for 5000 ms and is answered with 2000 is asked about again 2000 ms later.
    if (answer == 0)
        return CancelQueued(which, 1, TRUE) == NET_GATE_DELETED ? NET_GATE_DELETED : 0;
    head->dwTimeout = static_cast<DWORD>(answer);
    // The service refuses to start a running timer, so the new period takes effect only after a
    // stop.
    StopQueueTimer(which);
    StartQueueTimer(which);
    return 0;
}

int CNetGate::OnEvent(CNetGate*, tagNetEvent* event) {
    if (!event)
        return 0;
    // Ordinary receiver answers are turned into 0 here and below, so the caller learns only
    // whether the gate still exists.
    if (!(m_wQueued & (NETQUEUE_RECEIVE | NETQUEUE_SEND)))
        return Notify(event) == NET_GATE_DELETED ? NET_GATE_DELETED : 0;
    switch (event->dwCode) {
    case NETEV_READ:
        if (m_wQueued & NETQUEUE_RECEIVE)
            return ProcessQueue(NETQUEUE_RECEIVE) == NET_GATE_DELETED ? NET_GATE_DELETED : 0;
        return 0;
    case NETEV_WRITE:
        if (m_wQueued & NETQUEUE_SEND)
            return ProcessQueue(NETQUEUE_SEND) == NET_GATE_DELETED ? NET_GATE_DELETED : 0;
        return 0;
    case NETEV_CLOSE:
        // The transfers fail before the close is passed on, so the receiver has had its release
        // notifications by the time it hears of it.
        if (FailQueues(static_cast<DWORD>(NETERR_PEERCLOSED)) == NET_GATE_DELETED)
            return NET_GATE_DELETED;
        return Notify(event) == NET_GATE_DELETED ? NET_GATE_DELETED : 0;
    case NETEV_TIMER:
        if (event->dwValue == static_cast<DWORD>(NET_READ_TIMER))
            return OnQueueTimer(NETQUEUE_RECEIVE);
        if (event->dwValue == static_cast<DWORD>(NET_WRITE_TIMER))
            return OnQueueTimer(NETQUEUE_SEND);
        return Notify(event) == NET_GATE_DELETED ? NET_GATE_DELETED : 0;
    case NETEV_SOCKETERROR: {
        if (FailQueues(event->dwValue) == NET_GATE_DELETED)
            return NET_GATE_DELETED;
        // A copy leaves the caller's event as it was; dwValue still carries the error.
        tagNetEvent failed = *event;
        failed.dwCode = NETEV_FAILED;
        return Notify(&failed) == NET_GATE_DELETED ? NET_GATE_DELETED : 0;
    }
    default:
        return 0;
    }
}

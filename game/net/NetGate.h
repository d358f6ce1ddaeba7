// CNetGate: one socket with an event receiver and two queues of buffer
// transfers, which it drives from the events of the network service. The
// concrete gates (TCPGate.h, IPXGate.h) own the socket; this base holds the
// receiver, the service slot and the queue logic.
//
// Queued transfers (stream gates only): SendQueued and ReceiveQueued append a
// record and try to move it at once; read and write events move the queues on;
// each finished record is reported (3010 or 3011 with the record, then 3018 or
// 3019 when it is released). A head with a time-out runs the slot's read
// (timer 1) or write (timer 2) timer.
//
// Receivers may delete the gate from any notification and say so by answering
// NET_GATE_DELETED; every operation that notifies passes that answer back and
// touches nothing of the gate afterwards. Receivers may also queue or cancel
// transfers from a notification: the queue being worked on picks them up.
#pragma once

#include "compat/WinTypes.h"
#include "game/net/NetBufferQueue.h"
#include "game/net/NetCallBack.h"
#include "game/net/NetError.h"

#include <cstdint>

class CNetAddr;

extern const char* const CLASSID_CNetGate;

// A function receiver of a gate: (the gate, the event).
using TNetGateFunction = int (*)(CNetGate* gate, tagNetEvent* event);

// Gate types.
constexpr DWORD NETGATE_DATAGRAM = 1;
constexpr DWORD NETGATE_STREAM = 2;

// Receiver types of a gate.
constexpr BYTE NETGATE_RECEIVER_NONE = 0;
constexpr BYTE NETGATE_RECEIVER_FUNCTION = 1;
constexpr BYTE NETGATE_RECEIVER_OBJECT = 2;

// Queue selectors, also the bits of the queued-transfer flags.
constexpr WORD NETQUEUE_RECEIVE = 1;
constexpr WORD NETQUEUE_SEND = 2;

// Event masks: the platform's socket event bits.
constexpr DWORD NETMASK_READ = 0x01;
constexpr DWORD NETMASK_WRITE = 0x02;
constexpr DWORD NETMASK_ACCEPT = 0x08;
constexpr DWORD NETMASK_CONNECT = 0x10;
constexpr DWORD NETMASK_CLOSE = 0x20;
constexpr DWORD NETMASK_ALL = 0x3B;
constexpr DWORD NETMASK_READWRITECLOSE = 0x23;
constexpr DWORD NETMASK_READCLOSE = 0x21;

// CancelQueued's count for every entry.
constexpr DWORD NETQUEUE_ALL = 0xFFFFFFFFu;

class CNetGate : public CNetCallBack {
public:
    // Queues given here stay the caller's; missing ones are made and owned.
    explicit CNetGate(DWORD type, TNetBufferQueue* receiveQueue = nullptr,
                      TNetBufferQueue* sendQueue = nullptr);
    ~CNetGate() override;
    CNetGate(const CNetGate&) = delete;
    CNetGate& operator=(const CNetGate&) = delete;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // The gate's own event processing: without armed queues every event goes
    // to the receiver; with armed queues read and write events move them, a
    // close or socket error fails them (3016/3017, then 3015 for an error),
    // timers 1 and 2 report time-outs (3012/3013), other timers go on, and
    // anything else is dropped.
    int OnEvent(CNetGate* source, tagNetEvent* event) override;
    virtual BOOL IsUsable() const;
    virtual TNetError Listen();
    virtual TNetError Bind(CNetAddr* address);
    virtual TNetError Connect(CNetAddr* address);
    virtual void SetReceiverObject(CNetCallBack* receiver);
    virtual void SetReceiverFunction(TNetGateFunction function);
    // Calls the receiver; 0 without one.
    virtual int Notify(tagNetEvent* event);
    virtual DWORD GetUserValue() const;
    virtual void SetUserValue(DWORD value);
    // Registers with the network service when the gate has no slot, clears the
    // closed flag and keeps the mask. 3100 without a service, -1 without a
    // free slot.
    virtual TNetError Open(DWORD mask);
    // Frees the slot (and its timers), sets the closed flag, clears the mask.
    virtual TNetError Close();
    virtual TNetError Accept(CNetGate** gate);
    virtual TNetError Send(const void* data, DWORD length, DWORD* sent, CNetAddr* address);
    virtual TNetError Receive(void* buffer, DWORD length, DWORD* received, CNetAddr* address);
    // A new address of the gate's family; the caller deletes it.
    virtual TNetError GetLocalAddress(CNetAddr** address);
    virtual TNetError GetPeerAddress(CNetAddr** address);
    // Stream gates only (else 3101 and nothing is queued). The buffer must
    // stay valid until its record is released (3019 / 3018), unless the queue
    // copies it into its pool. 3027 when memory is short; otherwise the result
    // of moving the queue (0 also when it has to wait for the next event, or
    // NET_GATE_DELETED when a receiver deleted the gate meanwhile).
    virtual TNetError SendQueued(const void* data, DWORD length, DWORD timeout, CNetAddr* tag);
    virtual TNetError ReceiveQueued(void* buffer, DWORD length, DWORD timeout, CNetAddr* tag);
    // Stops the queue's timer and removes up to `count` entries from its head,
    // each reported as released when `notify` is set. While entries remain
    // the queue stays armed and the timer runs for the new head.
    virtual TNetError CancelQueued(WORD which, DWORD count, BOOL notify);
    // Moves the queue until it would block, is empty or fails. A failure is
    // reported (3016 / 3017), its transfer cancelled and returned.
    virtual TNetError ProcessQueue(WORD which);
    virtual TNetError GetAvailable(DWORD* bytes);

    DWORD GetType() const { return m_dwType; }
    bool IsClosed() const { return m_bClosed != 0; }
    std::int32_t GetSlot() const { return m_nSlot; }
    DWORD GetEventMask() const { return m_dwEventMask; }
    WORD GetQueuedFlags() const { return m_wQueued; }
    TNetBufferQueue* GetReceiveQueue() const { return m_pReceiveQueue; }
    TNetBufferQueue* GetSendQueue() const { return m_pSendQueue; }

protected:
    DWORD m_dwType;
    DWORD m_bClosed;
    std::int32_t m_nSlot;
    BYTE m_bReceiverType;
    TNetGateFunction m_pReceiverFunction;
    CNetCallBack* m_pReceiverObject;
    DWORD m_bUsable;
    DWORD m_dwEventMask;
    DWORD m_dwUserValue;
    TNetBufferQueue* m_pReceiveQueue;
    TNetBufferQueue* m_pSendQueue;
    bool m_bOwnsReceiveQueue;
    bool m_bOwnsSendQueue;
    WORD m_wQueued;     // bit 0 receives armed, bit 1 sends armed
    WORD m_wProcessing; // queues being moved right now

private:
    TNetBufferQueue* Queue(WORD which) const;
    int NotifyCode(DWORD code, DWORD value, tagNetTransfer* record);
    TNetError Enqueue(WORD which, const void* data, DWORD length, DWORD timeout, CNetAddr* tag);
    void StartQueueTimer(WORD which);
    void StopQueueTimer(WORD which);
    int FailQueues(DWORD error);
    int OnQueueTimer(WORD which);
};

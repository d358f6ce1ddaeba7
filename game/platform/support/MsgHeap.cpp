/*
 * Holds timed messages in a fixed block of records and delivers them in order of due time. Post
 * copies a message into a free record and pushes its address on the heap; DispatchDue pops due
 * records, runs them through the hooks and then the target, and returns them to the free list.
 * Cancelling only marks a record, which stays in the heap until it comes due or a full heap is
 * purged. The dwSequence field has two uses: it breaks ties while a record is queued and links the
 * free list while it is not.
 */
#include "game/platform/support/MsgHeap.h"

#include "game/platform/support/SupportMemory.h"

std::int16_t CMsgHeap::CompareRecords(const void* first, const void* second) {
    const tagWndMsg* a = static_cast<const tagWndMsg*>(first);
    const tagWndMsg* b = static_cast<const tagWndMsg*>(second);
    // Earlier due times sort first, and equal ones fall back to the sequence: due 100 with
    // sequence 7 comes before due 100 with sequence 9.
    if (a->dwDueTime != b->dwDueTime)
        return a->dwDueTime < b->dwDueTime ? -1 : 1;
    if (a->dwSequence != b->dwSequence)
        return a->dwSequence < b->dwSequence ? -1 : 1;
    return 0;
}

CMsgHeap::CMsgHeap(std::uint32_t capacity, std::uint16_t hookCapacity)
    : m_heap(capacity, CompareRecords, nullptr),
      m_records(
          static_cast<tagWndMsg*>(SupportAlloc(static_cast<std::size_t>(capacity) * sizeof(tagWndMsg)))),
      m_recordCount(m_records ? capacity : 0), m_freeHead(0),
      m_hooks(static_cast<THook*>(SupportAlloc(static_cast<std::size_t>(hookCapacity) * sizeof(THook)))),
      m_hookCapacity(m_hooks ? hookCapacity : 0), m_hookCount(0) {
    // Chain every record in address order.
    for (std::uint32_t i = m_recordCount; i > 0; --i) {
        m_records[i - 1] = tagWndMsg{};
        // Links are indexes plus one, so that 0 can end the chain. With three records they hold 2,
        // 3 and 0, and the head is 1.
        m_records[i - 1].dwSequence = (i < m_recordCount) ? i + 1 : 0;
    }
    m_freeHead = m_recordCount ? 1 : 0;
}

CMsgHeap::~CMsgHeap() {
    SupportFree(m_records);
    SupportFree(m_hooks);
}

LRESULT CMsgHeap::DeliverCallback(tagWndMsg* msg) {
    switch (msg->wKind) {
    case WNDMSG_FUNCTION: {
        TWndMsgFunc func = reinterpret_cast<TWndMsgFunc>(msg->pTarget);
        return func ? func(msg) : 0;
    }
    case WNDMSG_OBJECT: {
        CWndMsgTarget* target = static_cast<CWndMsgTarget*>(msg->pTarget);
        return target ? target->OnWndMsg(msg) : 0;
    }
    default:
        return 0;
    }
}

void CMsgHeap::DispatchDue(DWORD now, DWORD maxCount) {
    // The limit also ends the loop when handlers keep posting messages that are already due.
    // Cancelled messages count towards it.
    for (DWORD n = 0; n < maxCount; ++n) {
        const tagWndMsg* first = static_cast<const tagWndMsg*>(m_heap.At(1));
        if (!first || first->dwDueTime > now)
            break;
        // The record leaves the heap before delivery but joins the free list only afterwards, so a
        // message posted by the handler cannot overwrite it.
        tagWndMsg* msg = static_cast<tagWndMsg*>(m_heap.Pop());
        Deliver(msg);
        FreeRecord(msg);
    }
}

DWORD CMsgHeap::PeekDueTime() const {
    const tagWndMsg* first = static_cast<const tagWndMsg*>(m_heap.At(1));
    // An empty heap gives 0, which looks the same as a message due at 0.
    return first ? first->dwDueTime : 0;
}

void CMsgHeap::CancelAt(std::uint32_t position) {
    tagWndMsg* msg = static_cast<tagWndMsg*>(m_heap.At(position));
    if (!msg)
        return;
    // Due time and sequence stay as they are, so the heap order still holds without a rebuild.
    msg->wKind = WNDMSG_CANCELLED;
    msg->pTarget = nullptr;
}

void CMsgHeap::CancelWindow(const void* window) {
    for (std::uint32_t position = 1; position <= m_heap.GetCount(); ++position) {
        tagWndMsg* msg = static_cast<tagWndMsg*>(m_heap.At(position));
        if (msg->pTarget == window) {
            msg->wKind = WNDMSG_CANCELLED;
            msg->pTarget = nullptr;
        }
        // A message the window sent to another target is still delivered, only without its sender.
        if (msg->pSender == window) {
            msg->wSenderKind = WNDMSG_SENDER_NONE;
            msg->pSender = nullptr;
        }
    }
}

TError CMsgHeap::AddHook(TMsgHook hook, std::int32_t priority) {
    if (!m_hooks || m_hookCount >= m_hookCapacity)
        return ERR_UNKNOWN;
    std::uint16_t at = 0;
    // Hooks run from high to low priority, and a new one goes in front of its equals: adding 20 to
    // 30, 20, 10 stops at index 1.
    while (at < m_hookCount && m_hooks[at].priority > priority)
        ++at;
    for (std::uint16_t i = m_hookCount; i > at; --i)
        m_hooks[i] = m_hooks[i - 1];
    m_hooks[at] = THook{priority, hook};
    ++m_hookCount;
    return nullptr;
}

TError CMsgHeap::RemoveHook(TMsgHook hook) {
    for (std::uint16_t at = 0; at < m_hookCount; ++at) {
        if (m_hooks[at].hook != hook)
            continue;
        for (std::uint16_t i = at; i + 1 < m_hookCount; ++i)
            m_hooks[i] = m_hooks[i + 1];
        --m_hookCount;
        return nullptr;
    }
    return ERR_UNKNOWN;
}

TError CMsgHeap::Post(const tagWndMsg* msg) {
    if (!msg)
        return ERR_BADPARAMS;
    // Cancelled messages still occupy places, so they are cleared out only when room is needed.
    if (m_heap.GetCount() >= m_heap.GetCapacity())
        Purge();
    tagWndMsg* record = AllocRecord();
    if (!record)
        return ERR_MHFULLHEAP;
    *record = *msg;
    // If the heap refuses the record, it goes back to the free list, so a failed post costs no
    // capacity.
    TError error = m_heap.Push(record);
    if (error)
        FreeRecord(record);
    return error;
}

LRESULT CMsgHeap::Deliver(tagWndMsg* msg) {
    if (!msg || msg->wKind == WNDMSG_CANCELLED)
        return 0;
    for (std::uint16_t i = 0; i < m_hookCount; ++i) {
        // A hook that returns 0 ends delivery, and this value becomes the result; unless the hook
        // changes it, that is the message's address.
        LRESULT result = reinterpret_cast<LRESULT>(msg);
        if (m_hooks[i].hook && m_hooks[i].hook(msg, &result) == 0)
            return result;
    }
    return DeliverCallback(msg);
}

tagWndMsg* CMsgHeap::AllocRecord() {
    if (m_freeHead == 0)
        return nullptr;
    tagWndMsg* record = &m_records[m_freeHead - 1];
    DWORD next = record->dwSequence;
    // A link beyond the block is treated as the end of the chain, so the head never indexes
    // outside the records.
    m_freeHead = (next <= m_recordCount) ? next : 0;
    return record;
}

void CMsgHeap::FreeRecord(tagWndMsg* msg) {
    // Only records of this heap's block can go on its free list.
    if (!msg || msg < m_records || msg >= m_records + m_recordCount)
        return;
    std::uint32_t index = static_cast<std::uint32_t>(msg - m_records);
    msg->dwSequence = m_freeHead;
    m_freeHead = index + 1;
}

void CMsgHeap::Purge() {
    bool removed = false;
    for (std::uint32_t position = 1; position <= m_heap.GetCount(); ++position) {
        tagWndMsg* msg = static_cast<tagWndMsg*>(m_heap.At(position));
        if (msg && msg->wKind == WNDMSG_CANCELLED) {
            FreeRecord(msg);
            // FreeRecord has just replaced the sequence with a free-list link, so the slot must
            // let go of the record before Rebuild runs.
            m_heap.SetAt(position, nullptr);
            removed = true;
        }
    }
    // Rebuilding once after the loop keeps positions from shifting during the walk.
    if (removed)
        m_heap.Rebuild();
}

/*
 * Delivers timed messages to game objects from a binary min-heap of record pointers, ordered by
 * due time and then by posting number. PostMessage queues a record, RunStep hands each due record
 * to its receiver, and the receiver's answer re-arms that record or lets it go. While a dispatch
 * runs, new records collect in a side array that is merged into the heap after each delivery, so
 * the array is empty between dispatches. The free functions at the end hold the one manager and
 * the pool its records come from, and save and load both records and manager.
 */
#include "game/objects/core/ThreadManager.h"

#include "game/objects/core/CorePools.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/TimedObject.h"

#include <algorithm>
#include <functional>
#include <cstdio>
#include <new>
#include <utility>

namespace {

const char kPendingOverchargedText[] = "Additional threads space overcharged!";
const char kThreadChangedText[] = "Current thread changed in process!";
const char kThreadTimeChangedText[] = "Thread time changed!";
const char kProgramReturnedZeroFormat[] = "Return 0 in command thread process! Info: %d, %d, %s";

constexpr std::uint32_t kGameThreadCapacity = 1024;
// The saved chunk stores the record count in 16 bits, so CanSave refuses a heap with more records
// than this.
constexpr std::uint32_t kMaxSavedCount = 0xFFFF;
constexpr std::uint32_t kMsPerMinute = 60000;

const std::uint32_t kThreadChunkTag = MakeChunkTag("thrd");

// The game's manager and its record pool.
struct TThreadModule {
    CThreadManager* manager = nullptr;
    // Owned here, not by the manager: a manager restored from a save draws on the same pool as the
    // one it replaces.
    CNamedPool* pool = nullptr;
};

TThreadModule g_threads;

} // namespace

// ---- CThreadManager ----

CThreadManager::CThreadManager(std::uint32_t capacity) : m_heap(capacity, nullptr) {
    m_pending.reserve(kPendingThreadLimit);
}

CThreadManager::~CThreadManager() {
    // This covers only the heap, so the pending records are returned separately below. The pool
    // must still exist at this point, because FreeThreadRecord does nothing without one.
    FreeAllThreads();
    for (TCmdThread* thread : m_pending)
        FreeThreadRecord(thread);
    m_pending.clear();
}

void CThreadManager::SetTime(std::uint32_t ms) {
    m_time = ms;
}

std::uint32_t CThreadManager::GetTime() const {
    return m_time;
}

// The posting number decides between equal times: of two records due at 500 with numbers 7 and 9,
// number 7 goes first. A record does not come before itself or an equal key, which is what stops
// both sifts.
bool CThreadManager::Before(const TCmdThread* a, const TCmdThread* b) {
    return a->Time < b->Time || (a->Time == b->Time && a->Sequence < b->Sequence);
}

// Positions count from 1 while the array counts from 0: position 5 is index 4, and its parent is
// position 5 / 2 = 2 at index 1. A position outside the heap is ignored.
void CThreadManager::SiftUp(std::uint32_t position) {
    if (position == 0 || position > m_count)
        return;
    while (position > 1) {
        const std::uint32_t parent = position / 2;
        if (!Before(m_heap[position - 1], m_heap[parent - 1]))
            break;
        std::swap(m_heap[position - 1], m_heap[parent - 1]);
        position = parent;
    }
}

void CThreadManager::SiftDown(std::uint32_t position) {
    if (position == 0)
        return;
    // Doubled in 64 bits, so that a large position cannot wrap round to a small one and pass the
    // test.
    while (2ull * position <= m_count) {
        std::uint32_t child = 2 * position;
        // Index child is the right-hand child, at position child + 1: position 3 has children 6
        // and 7, at indexes 5 and 6. The earlier of the two must be the one that moves up, or it
        // would end below a later record.
        if (child + 1 <= m_count && Before(m_heap[child], m_heap[child - 1]))
            ++child;
        if (!Before(m_heap[child - 1], m_heap[position - 1]))
            break;
        std::swap(m_heap[child - 1], m_heap[position - 1]);
        position = child;
    }
}

// Has to run before a record is appended, since the appends write at index m_count without a check
// of their own. It makes room only with a growth step above 0, which is why Load refuses a step of
// 0.
void CThreadManager::GrowIfFull() {
    if (m_count == m_heap.size())
        m_heap.resize(m_heap.size() + m_growth, nullptr);
}

TCmdThread* CThreadManager::PostMessage(CTimedObject* object, std::uint32_t delay, std::uint16_t messageId,
                                        std::uint16_t state, std::uint32_t params) {
    TCmdThread* thread = AllocThreadRecord();
    if (!thread)
        return nullptr;
    GrowIfFull();
    const std::uint32_t now = GetGameTime();
    thread->Object = object;
    // Inside a dispatch the base is never earlier than the message being delivered: with that
    // message due at 1000, a game time of 980 and a delay of 50, the new record is due at 1050 and
    // not at 1030.
    thread->Time = (m_dispatching ? std::max(m_dispatchDue, now) : now) + delay;
    // Numbered at posting, even for a record that goes to the pending array, so the later move
    // into the heap cannot change the order of delivery.
    thread->Sequence = m_nextSequence++;
    thread->MessageID = messageId;
    thread->State = state;
    thread->Params = params;
    // The heap must not be changed by a post while a handler runs, because RunStep expects the
    // delivered record to be at the head still when the handler returns.
    if (m_dispatching) {
        // The pending array grows past its limit; the report stays, once per
        // handler call, for the developer who wrote such a handler.
        if (m_pending.size() == kPendingThreadLimit)
            SystemMessageBox(kPendingOverchargedText, nullptr);
        m_pending.push_back(thread);
        return thread;
    }
    // The append comes first and SiftUp second: SiftUp takes the new count as the 1-based position
    // of the record just added.
    m_heap[m_count++] = thread;
    SiftUp(m_count);
    return thread;
}

// Compares addresses and reads nothing through the pointer, so it can be asked about a record that
// has already been freed.
bool CThreadManager::HoldsRecord(const TCmdThread* thread) const {
    return thread && (PositionOf(thread) != 0 || IsPending(thread));
}

void CThreadManager::CancelThread(CTimedObject*, TCmdThread* thread) {
    // Only the id changes. The due time and posting number stay, so the heap order holds without a
    // sift, and RunStep drops the record when it reaches the head.
    if (thread)
        thread->MessageID = 0;
}

void CThreadManager::CancelMessage(CTimedObject* object, std::uint16_t messageId) {
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_heap[i]->Object == object && m_heap[i]->MessageID == messageId)
            m_heap[i]->MessageID = 0;
    for (TCmdThread* thread : m_pending)
        if (thread->Object == object && thread->MessageID == messageId)
            thread->MessageID = 0;
}

// The heap array keeps its size, so the capacity survives. Pointers to these records held
// elsewhere become stale; RunStep allows for that by looking its record up again after the handler
// returns.
void CThreadManager::FreeAllThreads() {
    for (std::uint32_t i = 0; i < m_count; ++i) {
        FreeThreadRecord(m_heap[i]);
        m_heap[i] = nullptr;
    }
    m_count = 0;
}

void CThreadManager::CancelObjectThreads(CTimedObject* object) {
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_heap[i]->Object == object)
            m_heap[i]->MessageID = 0;
    for (TCmdThread* thread : m_pending)
        if (thread->Object == object)
            thread->MessageID = 0;
}

void CThreadManager::ReleaseObjectThreads(CTimedObject* object) {
    if (!object)
        return;
    // Unlike CancelObjectThreads, this clears the receiver as well. The due times are untouched,
    // so the records can stay where they are in the heap.
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_heap[i]->Object == object) {
            m_heap[i]->MessageID = 0;
            m_heap[i]->Object = nullptr;
        }
    for (TCmdThread* thread : m_pending)
        if (thread->Object == object) {
            thread->MessageID = 0;
            thread->Object = nullptr;
        }
}

// A linear search by address: the heap is ordered by time, so it gives no shortcut to a particular
// record. The result counts from 1, which leaves 0 free for "not found".
std::uint32_t CThreadManager::PositionOf(const TCmdThread* thread) const {
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_heap[i] == thread)
            return i + 1;
    return 0;
}

bool CThreadManager::IsPending(const TCmdThread* thread) const {
    return std::find(m_pending.begin(), m_pending.end(), thread) != m_pending.end();
}

void CThreadManager::Reschedule(TCmdThread* thread, std::uint32_t time) {
    if (!thread)
        return;
    // With the head due at 500, a request for 400 or 500 becomes 501. The head may be the record
    // itself, in which case it moves to one past its own time.
    if (m_count != 0 && time <= m_heap[0]->Time)
        time = m_heap[0]->Time + 1;
    const std::uint32_t position = PositionOf(thread);
    if (position == 0) {
        // A record that is neither queued nor pending has been freed: it is
        // not written to.
        if (IsPending(thread))
            thread->Time = time;
        return;
    }
    const std::uint32_t old = thread->Time;
    thread->Time = time;
    // A later time can only break the order towards the children and an earlier one only towards
    // the parent, so one sift is enough. An unchanged time needs none.
    if (time > old)
        SiftDown(position);
    else if (time < old)
        SiftUp(position);
}

TCmdThread* CThreadManager::FindObjectThread(CTimedObject* object) const {
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_heap[i]->Object == object)
            return m_heap[i];
    for (TCmdThread* thread : m_pending)
        if (thread->Object == object)
            return thread;
    return nullptr;
}

TCmdThread* CThreadManager::FindThread(CTimedObject* object, std::uint16_t messageId) const {
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_heap[i]->Object == object && m_heap[i]->MessageID == messageId)
            return m_heap[i];
    for (TCmdThread* thread : m_pending)
        if (thread->Object == object && thread->MessageID == messageId)
            return thread;
    return nullptr;
}

TCmdThread* CThreadManager::GetHeapRecord(std::uint32_t position) const {
    if (position == 0 || position > m_count)
        return nullptr;
    return m_heap[position - 1];
}

// The position must lie between 1 and the count. The last record fills the gap, and when the gap
// was the last slot itself, that slot is simply cleared.
void CThreadManager::RemoveAt(std::uint32_t position) {
    FreeThreadRecord(m_heap[position - 1]);
    --m_count;
    m_heap[position - 1] = m_heap[m_count];
    m_heap[m_count] = nullptr;
    if (position <= m_count) {
        // The record that fills the gap may come from another branch, so it can be later than its
        // new children or earlier than its new parent. If SiftDown moves it, the record left at
        // this position is already in order with its parent and SiftUp changes nothing.
        SiftDown(position);
        SiftUp(position);
    }
}

void CThreadManager::MovePendingIntoHeap() {
    // Emptied from its end, as the records were posted.
    while (!m_pending.empty()) {
        GrowIfFull();
        // Taking from the end affects only where records land in the array, which FindObjectThread
        // and FindThread can notice. Delivery still follows due time and posting number.
        m_heap[m_count++] = m_pending.back();
        m_pending.pop_back();
        SiftUp(m_count);
    }
}

// The caller must have checked that the record has a receiver. A missing draw key is printed as
// empty text, because %s needs a valid pointer.
void CThreadManager::ReportProgramEnd(const TCmdThread* thread) const {
    const TTimedObjectReport report = thread->Object->GetThreadReport();
    char text[256];
    std::snprintf(text, sizeof text, kProgramReturnedZeroFormat, thread->Object->GetHandle(), report.kingdom,
                  report.drawKey ? report.drawKey : "");
    SystemMessageBox(text, nullptr);
}

void CThreadManager::CheckTimeLimit() const {
    const TVictoryCondition& victory = GetVictoryCondition();
    if (victory.endGameShown || victory.kind != kVictoryTimeLimit)
        return;
    // In 64 bits: a limit of more than 71582 minutes does not wrap to a
    // small one.
    if (static_cast<std::uint64_t>(m_time) >
        static_cast<std::uint64_t>(victory.timeLimitMinutes) * kMsPerMinute)
        CheckDefeatedPlayers();
}

std::uint32_t CThreadManager::RunStep() {
    // A handler that calls RunStep gets an immediate return. A nested loop would start on the same
    // head record, which is still queued while it is being delivered.
    if (m_dispatching)
        return 0;
    m_dispatching = true;
    // A repeating message can be delivered several times in one call: due at 1000 with an answer
    // of 200 each time and a clock of 1500, it runs at 1000, 1200 and 1400, then waits at 1600.
    while (m_count != 0 && m_heap[0]->Time <= m_time) {
        TCmdThread* thread = m_heap[0];
        // Kept apart from the record, since the handler may change the record's time or cause the
        // record to be freed.
        const std::uint32_t due = thread->Time;
        m_dispatchDue = due;
        // The program step id is the traced bit alone, so the test for it can sit inside this one.
        // Its time is stored before the handler runs, so a tick source made by that handler
        // already sees it.
        if (thread->MessageID & kMsgTracedBit) {
            if (thread->MessageID == kMsgProgramStep)
                m_lastStepTime = due;
            TraceThread(*thread);
        }
        std::uint32_t delay = 0;
        // A cancelled record skips the call and keeps a delay of 0, which leads to its removal
        // below.
        if (thread->MessageID != 0 && thread->Object)
            delay = thread->Object->OnMessage(thread);

        // A handler that rescheduled its own record may have moved it away
        // from the head: the rest of the step works on that record where it
        // now is, never on the record that took its place.
        std::uint32_t position = 1;
        if (m_count == 0 || m_heap[0] != thread) {
            SystemMessageBox(kThreadChangedText, nullptr);
            position = PositionOf(thread);
        }
        if (m_count != 0 && m_heap[0]->Time != due)
            SystemMessageBox(kThreadTimeChangedText, nullptr);

        // Position 0 means that the handler had the record freed, for example through
        // FreeAllThreads. It must then not be read, re-armed or freed again.
        if (position != 0) {
            // The id is tested again because the handler may have cancelled its own message; the
            // cancellation then wins over a non-zero answer.
            if (delay != 0 && thread->MessageID != 0) {
                thread->Time += delay;
                if (thread->MessageID & kMsgTracedBit)
                    TraceThread(*thread);
                // The delay is added to the due time, so the record gets later and can only have
                // to move down.
                SiftDown(position);
            } else {
                if (thread->MessageID == kMsgProgramStep && thread->Object &&
                    (thread->Object->GetFlags() & kTimedFlagProgramChecked))
                    ReportProgramEnd(thread);
                RemoveAt(position);
            }
        }
        // Done before the loop looks at the head again, so that a message posted with a due time
        // already reached is delivered in this same call.
        MovePendingIntoHeap();
    }
    m_dispatching = false;
    CheckTimeLimit();
    return 0;
}

// ---- Saving ----

bool CThreadManager::CanSave() const {
    return m_count <= kMaxSavedCount;
}

// Only the heap is written. Array order is kept as it stands, because Load checks the heap order
// instead of sorting.
std::uint32_t CThreadManager::Save(CSaveWriter& writer) const {
    if (!CanSave())
        return 1;
    // The capacity only sizes the loaded heap: one that has grown past what
    // 16 bits hold is saved as the largest that they do, which still holds
    // every record.
    const std::uint32_t capacity = std::min<std::uint32_t>(GetCapacity(), kMaxSavedCount);
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_count));
    WriteSaveU16(writer, static_cast<std::uint16_t>(capacity));
    WriteSaveU16(writer, m_growth);
    WriteSaveU32(writer, m_nextSequence);
    for (std::uint32_t i = 0; i < m_count; ++i)
        WriteSaveU32(writer, writer.AddSaveChunk(m_heap[i], kSaveTypeThreadRecord));
    return 0;
}

std::uint32_t CThreadManager::Load(CSaveReader& reader) {
    const std::uint16_t count = ReadSaveU16(reader);
    const std::uint16_t capacity = ReadSaveU16(reader);
    const std::uint16_t growth = ReadSaveU16(reader);
    const std::uint32_t nextSequence = ReadSaveU32(reader);
    if (reader.Failed() || growth == 0 || count > capacity)
        return 1;

    // Everything is read into a local array first, so a bad chunk leaves the current heap
    // untouched.
    std::vector<TCmdThread*> heap(capacity, nullptr);
    std::uint32_t taken = 0;
    bool ok = true;
    for (; taken < count; ++taken) {
        const std::uint32_t id = ReadSaveU32(reader);
        void* record = reader.Failed() ? nullptr : LoadSavedObject(reader, id, kSaveTypeThreadRecord);
        if (!record) {
            ok = false;
            break;
        }
        heap[taken] = static_cast<TCmdThread*>(record);
    }
    // Compares each position from 2 up with its parent, for instance position 5 at index 4 with
    // position 2 at index 1. A heap out of order would make RunStep stop at a late head while due
    // records wait below it.
    for (std::uint32_t i = 2; ok && i <= taken; ++i)
        if (Before(heap[i - 1], heap[i / 2 - 1]))
            ok = false;
    // The order check cannot find a record listed twice, since a record does not come before
    // itself. Sorting a copy by address brings duplicates side by side; kept, they would be freed
    // twice.
    std::vector<TCmdThread*> distinct(heap.begin(), heap.begin() + taken);
    std::sort(distinct.begin(), distinct.end(), std::less<TCmdThread*>());
    if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end())
        ok = false;
    if (!ok) {
        // Each record taken goes back once, even one listed twice.
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (TCmdThread* thread : distinct)
            FreeThreadRecord(thread);
        return 1;
    }

    FreeAllThreads();
    // The old records were freed just before, so the array swapped out holds only null pointers.
    // The current time is not part of the chunk and stays as it was.
    m_heap.swap(heap);
    m_count = count;
    m_growth = growth;
    m_nextSequence = nextSequence;
    m_lastStepTime = 0;
    return 0;
}

// ---- The game's manager ----

int CreateThreadManager() {
    // An existing manager and pool are removed first, so a second call starts afresh instead of
    // losing the old pair.
    DestroyThreadManager();
    g_threads.pool = NewRecordPool<TCmdThread>(kThreadManagerPoolName, kThreadManagerPoolBlocks);
    if (!g_threads.pool)
        return 1;
    try {
        g_threads.manager = new CThreadManager(kGameThreadCapacity);
    } catch (const std::bad_alloc&) {
        g_threads.manager = nullptr;
    }
    if (!g_threads.manager) {
        delete g_threads.pool;
        g_threads.pool = nullptr;
        return 1;
    }
    return 0;
}

void DestroyThreadManager() {
    CThreadManager* manager = g_threads.manager;
    // The global is cleared before the delete, so GetThreadManager does not return a manager under
    // destruction. The pool goes last, because the destructor returns its records to it.
    g_threads.manager = nullptr;
    delete manager;
    delete g_threads.pool;
    g_threads.pool = nullptr;
}

CThreadManager* GetThreadManager() {
    return g_threads.manager;
}

CNamedPool* GetThreadPool() {
    return g_threads.pool;
}

// The block comes back without its fields set here; PostMessage fills in all six of them.
TCmdThread* AllocThreadRecord() {
    if (!g_threads.pool)
        return nullptr;
    return static_cast<TCmdThread*>(g_threads.pool->Alloc(SIZE_MAX));
}

void FreeThreadRecord(TCmdThread* thread) {
    if (thread && g_threads.pool)
        g_threads.pool->Free(thread);
}

void TraceThread(const TCmdThread& thread) {
    TSyncThreadRecord record;
    record.messageId = thread.MessageID;
    record.time = thread.Time;
    record.state = thread.State;
    record.params = thread.Params;
    if (thread.Object) {
        record.programCmd = thread.Object->GetThreadReport().programCmd;
        record.handle = thread.Object->GetHandle();
        record.kind = thread.Object->GetKind();
    }
    TraceSyncThread(record);
}

// Writes 24 bytes: 4 + 4 + 2 + 2 + 4 + 4 for the record, then the receiver's id once more.
void SaveThreadRecord(const TCmdThread& thread, CSaveWriter& writer) {
    std::uint32_t receiver = 0;
    if (thread.MessageID != 0 && thread.Object)
        receiver = writer.AddSaveChunk(thread.Object, thread.Object->GetSaveType());
    WriteSaveU32(writer, thread.Sequence);
    WriteSaveU32(writer, thread.Time);
    WriteSaveU16(writer, thread.MessageID);
    WriteSaveU16(writer, thread.State);
    WriteSaveU32(writer, thread.Params);
    WriteSaveU32(writer, receiver); // the record's own receiver field
    WriteSaveU32(writer, receiver);
}

bool LoadThreadRecord(TCmdThread& thread, CSaveReader& reader) {
    const std::uint32_t sequence = ReadSaveU32(reader);
    const std::uint32_t time = ReadSaveU32(reader);
    const std::uint16_t messageId = ReadSaveU16(reader);
    const std::uint16_t state = ReadSaveU16(reader);
    const std::uint32_t params = ReadSaveU32(reader);
    ReadSaveU32(reader); // the record's own receiver field; the id that follows counts
    const std::uint32_t receiver = ReadSaveU32(reader);
    // A cancelled record is written without its receiver: one that names a
    // receiver would load into an object that points to it, and save again
    // as a record that the object refuses.
    if (reader.Failed() || (messageId == 0 && receiver != 0))
        return false;
    CTimedObject* object = nullptr;
    if (receiver != 0 && !LoadTimedObjectRef(reader, receiver, &object))
        return false;
    // The target is written only after every check has passed, so a refused record leaves it
    // unchanged.
    thread.Sequence = sequence;
    thread.Time = time;
    thread.MessageID = messageId;
    thread.State = state;
    thread.Params = params;
    thread.Object = object;
    return true;
}

int SaveThreadManager(CSaveWriter& writer) {
    CThreadManager* manager = g_threads.manager;
    // Tested before the tag is written, so a refusal adds nothing to the save.
    if (manager && !manager->CanSave())
        return kSaveFailed;
    WriteSaveU32(writer, kThreadChunkTag);
    WriteSaveU32(writer, writer.AddSaveChunk(manager, kSaveTypeThreadManager));
    return kSaveOk;
}

int LoadThreadManager(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kThreadChunkTag)
        return kLoadWrongTag;
    const std::uint32_t id = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    CThreadManager* restored = nullptr;
    // Id 0 stands for a save without a manager: the load succeeds and GetThreadManager then
    // returns null.
    if (id != 0) {
        restored = static_cast<CThreadManager*>(LoadSavedObject(reader, id, kSaveTypeThreadManager));
        if (!restored)
            return kLoadFailed;
    }
    CThreadManager* current = g_threads.manager;
    g_threads.manager = restored;
    if (current != restored)
        delete current;
    return kLoadOk;
}

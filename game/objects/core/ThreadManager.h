// CThreadManager: the one scheduler of the game. It keeps every pending
// message (a "command thread", TCmdThread) in a binary min-heap ordered by due
// time and then by posting order, and once per frame delivers every message
// whose time has come by calling the receiver's OnMessage. A handler's result
// is the delay until the same message comes again, counted from its old due
// time; 0 ends it. Messages posted while a dispatch runs wait in a pending
// array that is moved into the heap after every delivered message, so a
// handler may post, cancel, search and reschedule freely.
//
// Cancelling only marks a record (message id 0); it stays queued until it
// comes due and is then freed without a call. The manager and its record pool
// exist from game start to game end (CreateThreadManager,
// DestroyThreadManager) and must outlive every timed object.
#pragma once

#include "game/objects/core/SessionServices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CNamedPool;
class CTimedObject;

// One scheduled message. Saved as 20 bytes: the five numbers and the
// receiver's id in place of the pointer.
struct TCmdThread {
    std::uint32_t Sequence;  // posting number: breaks ties between equal due times
    std::uint32_t Time;      // due time in game ms
    std::uint16_t MessageID; // 0 = cancelled; bit 14 set = recorded in the synchronisation trace
    std::uint16_t State;     // the poster's value, handed back to the handler
    std::uint32_t Params;    // the poster's value, handed back to the handler
    CTimedObject* Object;    // the receiver
};

constexpr std::size_t kCmdThreadSavedSize = 20;

// Message ids: bit 14 marks the ones that the synchronisation trace records;
// 16384 is a step of a unit program.
constexpr std::uint16_t kMsgTracedBit = 0x4000;
constexpr std::uint16_t kMsgProgramStep = 16384;

constexpr std::uint32_t kThreadHeapGrowth = 1024;
// The posts that one handler call makes before the manager reports that the
// pending array is overcharged (the array then grows).
constexpr std::uint32_t kPendingThreadLimit = 1024;

class CThreadManager {
public:
    // A manager whose heap holds `capacity` records before it first grows.
    explicit CThreadManager(std::uint32_t capacity);
    CThreadManager(const CThreadManager&) = delete;
    CThreadManager& operator=(const CThreadManager&) = delete;
    // Frees every queued record.
    virtual ~CThreadManager();

    virtual void SetTime(std::uint32_t ms);
    virtual std::uint32_t GetTime() const;
    // Delivers every message due at or before the current time, in order of
    // due time and then of posting, then runs the time-limit check. A call
    // made from inside a dispatch returns at once.
    virtual std::uint32_t RunStep();
    // Restore the heap order upwards and downwards from a 1-based position.
    virtual void SiftUp(std::uint32_t position);
    virtual void SiftDown(std::uint32_t position);
    // Queues a message due at delay after its time base and returns its
    // record, which stays valid until the message ends; null when the record
    // pool is gone or empty. The base is the session's game time, or inside a
    // dispatch the later of that and the due time of the message being
    // delivered: never a time that depends on how the frames fell or that a
    // saved game does not hold.
    virtual TCmdThread* PostMessage(CTimedObject* object, std::uint32_t delay, std::uint16_t messageId,
                                    std::uint16_t state, std::uint32_t params);
    // Cancels one record (the object is not used).
    virtual void CancelThread(CTimedObject* object, TCmdThread* thread);
    // Cancels every record of the object with that message id.
    virtual void CancelMessage(CTimedObject* object, std::uint16_t messageId);
    // Returns every queued record to the pool and empties the heap; records
    // waiting in the pending array stay.
    virtual void FreeAllThreads();
    // Cancels every record of the object.
    virtual void CancelObjectThreads(CTimedObject* object);
    // Moves a record to a new due time; a time at or before the head's
    // becomes the head's time + 1, so a rescheduled record never overtakes the
    // head. A record waiting in the pending array only takes the new time.
    virtual void Reschedule(TCmdThread* thread, std::uint32_t time);
    // The first record of the object in heap-array order (not due order),
    // then in the pending array; cancelled records count. Null when none.
    virtual TCmdThread* FindObjectThread(CTimedObject* object) const;
    // The same for records of the object with that message id (0 finds
    // cancelled ones).
    virtual TCmdThread* FindThread(CTimedObject* object, std::uint16_t messageId) const;
    // The manager's own chunk (save type 9): u16 heap count, u16 capacity,
    // u16 growth step, u32 next sequence number, then one u32 record id (save
    // type 7) per queued record in heap order. Load answers non-zero, and
    // keeps the manager as it was, when the chunk is bad: short, a count
    // above the capacity, a growth step of 0, an id that is not a record, a
    // record listed twice, or records out of heap order.
    virtual std::uint32_t Load(CSaveReader& reader);
    // Answers non-zero, writing nothing, when the heap holds more records
    // than the chunk's 16-bit count can say.
    virtual std::uint32_t Save(CSaveWriter& writer) const;

    // Cancels every record of an object that is going away and forgets the
    // object, so that no record can be taken for one of a later object that
    // happens to get the same address.
    void ReleaseObjectThreads(CTimedObject* object);
    // True when the manager's chunk can represent its state.
    bool CanSave() const;
    // True while the record is queued or waits in the pending array (a
    // record the manager has freed is neither).
    bool HoldsRecord(const TCmdThread* thread) const;

    std::uint32_t GetCount() const { return m_count; }
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(m_heap.size()); }
    std::uint16_t GetGrowthStep() const { return m_growth; }
    std::uint32_t GetNextSequence() const { return m_nextSequence; }
    std::uint32_t GetPendingCount() const { return static_cast<std::uint32_t>(m_pending.size()); }
    bool IsDispatching() const { return m_dispatching; }
    // The due time of the last program step (message 16384) that a dispatch
    // took up; not saved, 0 after a load.
    std::uint32_t GetLastStepTime() const { return m_lastStepTime; }
    // The record at a 1-based heap position (1 to the count), else null.
    TCmdThread* GetHeapRecord(std::uint32_t position) const;

private:
    // True when a comes before b: earlier due time, or the same time and an
    // earlier posting.
    static bool Before(const TCmdThread* a, const TCmdThread* b);
    void GrowIfFull();
    // 1-based position of a record in the heap, 0 when it is not there.
    std::uint32_t PositionOf(const TCmdThread* thread) const;
    bool IsPending(const TCmdThread* thread) const;
    // Takes the record at a 1-based position out of the heap and frees it.
    void RemoveAt(std::uint32_t position);
    void MovePendingIntoHeap();
    void ReportProgramEnd(const TCmdThread* thread) const;
    void CheckTimeLimit() const;

    std::vector<TCmdThread*> m_heap; // the heap array: its size is the capacity
    std::uint32_t m_count = 0;
    std::uint32_t m_time = 0;
    std::uint16_t m_growth = kThreadHeapGrowth;
    std::vector<TCmdThread*> m_pending;
    std::uint32_t m_nextSequence = 0;
    bool m_dispatching = false;
    std::uint32_t m_lastStepTime = 0;
    std::uint32_t m_dispatchDue = 0; // the due time of the message being delivered
};

// ---- The game's manager ----

// Makes the record pool "THREAD MANAGER" and a manager of 1024 records.
// Answers 0, or non-zero when either cannot be made: nothing is then left
// behind and the game must not start.
int CreateThreadManager();
// Deletes the manager (freeing its records) and then the pool.
void DestroyThreadManager();
// The game's manager and record pool, null outside CreateThreadManager and
// DestroyThreadManager.
CThreadManager* GetThreadManager();
CNamedPool* GetThreadPool();

// Record blocks of the pool; null when there is no pool or it is empty.
TCmdThread* AllocThreadRecord();
void FreeThreadRecord(TCmdThread* thread);

// Hands a record to the session's synchronisation trace, with what the
// receiver reports of itself.
void TraceThread(const TCmdThread& thread);

// A record as save type 7: its 20 bytes (the receiver's id in place of the
// pointer), then the receiver's id, registered under the receiver's save type.
// A cancelled record writes 0 for the receiver and registers nothing.
void SaveThreadRecord(const TCmdThread& thread, CSaveWriter& writer);
// Reads a record written by SaveThreadRecord and restores its receiver.
// False when the chunk is short, the receiver id names no timed object, or a
// cancelled record names a receiver.
bool LoadThreadRecord(TCmdThread& thread, CSaveReader& reader);

// Chunk 'thrd': the tag and the game manager's id (save type 9).
int SaveThreadManager(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag for another one.
// Otherwise restores the saved manager and puts it in place of the current
// one; a bad chunk answers kLoadFailed and keeps the current manager.
int LoadThreadManager(CSaveReader& reader);

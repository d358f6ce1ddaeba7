/*
 * Lets many objects share one repeating message: a tick source posts a single message to itself
 * and, each time it arrives, calls every live subscriber in its list. It answers with its period,
 * so the thread manager re-arms the message. Sources are made on demand and kept in two tables,
 * aligned and free, indexed by period. Unsubscribing during a sweep only marks the entry, and the
 * sweep unlinks it at the end. Saving writes both tables in full, and loading replaces them only
 * when every entry fits its place.
 */
#include "game/objects/core/TickSource.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"

#include <algorithm>
#include <set>
#include <array>
#include <new>

namespace {

const std::uint32_t kTickChunkTag = MakeChunkTag("comm");
// One more than the largest period, so that a period can be used directly as the index.
constexpr std::size_t kTableSize = kMaxTickPeriod + 1;

// The two tables of shared sources, indexed by period.
struct TTickSourceModule {
    std::array<CTickSource*, kTableSize> aligned{};
    std::array<CTickSource*, kTableSize> free{};
};

TTickSourceModule g_tickSources;

template <class TFunction> void ForEachSource(TFunction function) {
    for (CTickSource* source : g_tickSources.aligned)
        if (source)
            function(source);
    for (CTickSource* source : g_tickSources.free)
        if (source)
            function(source);
}

// Each entry is cleared before its source is deleted, so a lookup made while the destructor runs
// cannot find the dying source.
void DeleteSources(std::array<CTickSource*, kTableSize>& table) {
    for (CTickSource*& entry : table) {
        CTickSource* source = entry;
        entry = nullptr;
        delete source;
    }
}

} // namespace

CTickSource::CTickSource(std::uint32_t period, std::uint32_t aligned)
    : m_period(period), m_aligned(aligned ? 1 : 0) {
    SetSaveType(kSaveTypeTickSource);
    // A source of period 0 posts no message and so never ticks. Returning here also keeps the
    // division below from dividing by zero.
    if (period == 0)
        return;
    CThreadManager* manager = GetThreadManager();
    if (!manager)
        return;
    // A delay of 0 makes the first tick due at the manager's current time base, and that due time
    // serves as the starting value of the last tick.
    if (TCmdThread* thread = manager->PostMessage(this, 0, kMsgTickSource, 0, 0))
        m_lastTick = thread->Time;
    // Rounds the last program step down to a multiple of the period: a step at 1234 with a period
    // of 100 gives 1200.
    if (m_aligned)
        m_lastTick = manager->GetLastStepTime() / period * period;
}

CTickSource::~CTickSource() {
    FreeSubscribers();
}

void CTickSource::FreeSubscribers() {
    TTickSubscriber* subscriber = m_first;
    while (subscriber) {
        TTickSubscriber* next = subscriber->next;
        delete subscriber;
        subscriber = next;
    }
    m_first = nullptr;
    m_count = 0;
    m_hasRemoved = false;
}

// Walks by the address of the link instead of the node, so the first entry needs no special case.
// After a removal the link stays where it is, which handles several removed entries in a row. The
// count is not touched, as Unsubscribe has already lowered it.
void CTickSource::UnlinkRemoved() {
    TTickSubscriber** link = &m_first;
    while (*link) {
        TTickSubscriber* subscriber = *link;
        if (subscriber->removed) {
            *link = subscriber->next;
            delete subscriber;
        } else {
            link = &subscriber->next;
        }
    }
    m_hasRemoved = false;
}

std::uint32_t CTickSource::OnMessage(TCmdThread* thread) {
    if (thread->MessageID != kMsgTickSource)
        return 0;
    // Every subscriber gets this same due time, even if a handler changes the source's own record
    // during the sweep.
    const std::uint32_t due = thread->Time;
    m_sweeping = true;
    // Subscribe adds at the front, so an object that subscribes during the sweep is first called
    // at the next tick.
    for (TTickSubscriber* subscriber = m_first; subscriber; subscriber = subscriber->next) {
        TCmdThread& record = subscriber->thread;
        if (subscriber->removed || !record.Object)
            continue;
        record.Time = due;
        if (record.MessageID & kMsgTracedBit)
            TraceThread(record);
        // The handler receives the subscriber's own record, not the one queued in the manager. Its
        // answer is used only for the trace: 0 does not end the subscription, and the next call
        // comes with the source's next tick.
        const std::uint32_t delay = record.Object->OnMessage(&record);
        // The handler may have taken its own subscription off: the record
        // then has no object, but stays readable until the sweep ends.
        if (delay != 0 && (record.MessageID & kMsgTracedBit)) {
            record.Time += delay;
            TraceThread(record);
        }
    }
    m_sweeping = false;
    // Runs only after the walk, when no loop variable can still point at an entry that is about to
    // be deleted.
    if (m_hasRemoved)
        UnlinkRemoved();
    // Set after the sweep, so an object that subscribes from a handler is still given the previous
    // tick.
    m_lastTick = due;
    return m_period;
}

std::uint32_t CTickSource::Subscribe(CTimedObject* object, std::uint16_t messageId, std::uint16_t state,
                                     std::uint32_t params) {
    // The last tick is returned in every case, including a null object or a failed allocation, so
    // the result does not tell whether a subscription was made.
    if (!object)
        return m_lastTick;
    TTickSubscriber* subscriber = new (std::nothrow) TTickSubscriber{};
    if (!subscriber)
        return m_lastTick;
    subscriber->thread.Time = m_lastTick;
    subscriber->thread.MessageID = messageId;
    subscriber->thread.State = state;
    subscriber->thread.Params = params;
    subscriber->thread.Object = object;
    // There is no check for an existing subscription: an object added twice has two entries, is
    // called twice per tick and must be unsubscribed twice.
    subscriber->next = m_first;
    m_first = subscriber;
    ++m_count;
    ++object->m_subscriptionCount;
    return m_lastTick;
}

// Takes off one subscription per call, the newest first, because new entries go to the front. An
// object without one changes nothing.
void CTickSource::Unsubscribe(CTimedObject* object) {
    if (!object)
        return;
    for (TTickSubscriber** link = &m_first; *link; link = &(*link)->next) {
        TTickSubscriber* subscriber = *link;
        if (subscriber->removed || subscriber->thread.Object != object)
            continue;
        --m_count;
        // Guarded so that the unsigned counter cannot wrap below 0.
        if (object->m_subscriptionCount != 0)
            --object->m_subscriptionCount;
        if (m_sweeping) {
            // The sweep is walking the list: the record stays linked until
            // it ends, and is skipped.
            subscriber->removed = true;
            subscriber->thread.Object = nullptr;
            m_hasRemoved = true;
        } else {
            *link = subscriber->next;
            delete subscriber;
        }
        return;
    }
}

// Entries marked as removed do not count, even though they stay linked during a sweep. The loop in
// UnsubscribeFromTickSources relies on this to come to an end.
bool CTickSource::IsSubscribed(const CTimedObject* object) const {
    for (const TTickSubscriber* subscriber = m_first; subscriber; subscriber = subscriber->next)
        if (!subscriber->removed && subscriber->thread.Object == object)
            return true;
    return false;
}

std::uint32_t CTickSource::Save(CSaveWriter& writer) const {
    CTimedObject::Save(writer);
    WriteSaveU32(writer, m_aligned);
    WriteSaveU32(writer, m_period);
    WriteSaveU32(writer, m_lastTick);
    // Each subscription is preceded by a marker of 1 and the list ends with a marker of 0, so no
    // count is stored. Entries waiting to be unlinked are left out.
    for (const TTickSubscriber* subscriber = m_first; subscriber; subscriber = subscriber->next) {
        if (subscriber->removed)
            continue;
        WriteSaveU16(writer, 1);
        SaveThreadRecord(subscriber->thread, writer);
    }
    WriteSaveU16(writer, 0);
    return 0;
}

std::uint32_t CTickSource::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    const std::uint32_t aligned = ReadSaveU32(reader);
    const std::uint32_t period = ReadSaveU32(reader);
    const std::uint32_t lastTick = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;

    // The list is rebuilt in the saved order.
    TTickSubscriber* first = nullptr;
    // Points at the link where the next entry belongs. Appending through it keeps the saved order,
    // whereas Subscribe would reverse it.
    TTickSubscriber** tail = &first;
    std::uint32_t count = 0;
    bool ok = true;
    for (;;) {
        const std::uint16_t marker = ReadSaveU16(reader);
        if (reader.Failed() || marker > 1) {
            ok = false;
            break;
        }
        if (marker == 0)
            break;
        TTickSubscriber loaded{};
        if (!LoadThreadRecord(loaded.thread, reader)) {
            ok = false;
            break;
        }
        // A subscription whose receiver did not come with the save (a
        // cancelled record keeps none) is dropped rather than swept.
        if (!loaded.thread.Object)
            continue;
        // The copy takes its null next pointer from the zeroed local, so the new list is properly
        // ended after each append.
        TTickSubscriber* subscriber = new (std::nothrow) TTickSubscriber(loaded);
        if (!subscriber) {
            ok = false;
            break;
        }
        *tail = subscriber;
        tail = &subscriber->next;
        ++count;
    }
    if (!ok) {
        while (first) {
            TTickSubscriber* next = first->next;
            delete first;
            first = next;
        }
        return 1;
    }
    // The old list is given up only now that the whole chunk has been read. No message is posted
    // here: the queued tick is a record of the thread manager and is saved with it.
    FreeSubscribers();
    m_first = first;
    m_count = count;
    m_aligned = aligned;
    m_period = period;
    m_lastTick = lastTick;
    return 0;
}

// ---- The shared tables ----

CTickSource* GetTickSource(std::uint32_t period, std::uint32_t aligned) {
    if (period > kMaxTickPeriod)
        return nullptr;
    // A reference to the table slot, so the new source is stored where it was looked up. The table
    // owns it, and later calls with the same period and kind return the same source.
    CTickSource*& entry = aligned ? g_tickSources.aligned[period] : g_tickSources.free[period];
    if (!entry)
        entry = new (std::nothrow) CTickSource(period, aligned);
    return entry;
}

CTickSource* FindTickSource(std::uint32_t period, std::uint32_t aligned) {
    if (period > kMaxTickPeriod)
        return nullptr;
    return aligned ? g_tickSources.aligned[period] : g_tickSources.free[period];
}

void ClearTickSources() {
    FreeTickSources();
}

void FreeTickSources() {
    DeleteSources(g_tickSources.aligned);
    DeleteSources(g_tickSources.free);
}

void UnsubscribeFromTickSources(CTimedObject* object) {
    ForEachSource([object](CTickSource* source) {
        // Repeated because one object can hold several subscriptions to the same source and
        // Unsubscribe removes one at a time.
        while (source->IsSubscribed(object))
            source->Unsubscribe(object);
    });
}

int SaveTickSources(CSaveWriter& writer) {
    WriteSaveU32(writer, kTickChunkTag);
    // Empty entries are written too: an id's place in the sequence is what tells the loader its
    // table and period. Each source is passed as a CTimedObject pointer, the type that the loader
    // casts back from.
    for (CTickSource* source : g_tickSources.aligned)
        WriteSaveU32(writer, writer.AddSaveChunk(static_cast<CTimedObject*>(source), kSaveTypeTickSource));
    for (CTickSource* source : g_tickSources.free)
        WriteSaveU32(writer, writer.AddSaveChunk(static_cast<CTimedObject*>(source), kSaveTypeTickSource));
    return kSaveOk;
}

int LoadTickSources(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kTickChunkTag)
        return kLoadWrongTag;

    TTickSourceModule restored;
    bool ok = true;
    // The first kTableSize ids belong to the aligned table and the rest to the free one, so the id
    // at kTableSize + 5 is the free source of period 5.
    for (std::size_t i = 0; ok && i < 2 * kTableSize; ++i) {
        const std::uint32_t id = ReadSaveU32(reader);
        if (reader.Failed()) {
            ok = false;
            break;
        }
        if (id == 0)
            continue;
        const bool alignedTable = i < kTableSize;
        const std::uint32_t period = static_cast<std::uint32_t>(alignedTable ? i : i - kTableSize);
        void* object = LoadSavedObject(reader, id, kSaveTypeTickSource);
        if (!object) {
            ok = false;
            break;
        }
        CTickSource* source = static_cast<CTickSource*>(static_cast<CTimedObject*>(object));
        // A source sits in the entry of its own period and kind; this also
        // keeps one source from standing in two entries.
        if (source->GetPeriod() != period || source->IsAligned() != alignedTable) {
            ok = false;
            break;
        }
        (alignedTable ? restored.aligned : restored.free)[period] = source;
    }
    // The sources restored for a refused chunk stay with the save's reader,
    // which has them as restored objects; DiscardStrayTickSources ends them
    // with every other restored source that no table holds.
    if (!ok)
        return kLoadFailed;
    // The old sources must be deleted before the assignment overwrites the only table pointers to
    // them. The assignment then hands the restored sources to the global tables.
    FreeTickSources();
    g_tickSources = restored;
    return kLoadOk;
}

// Meant to run after LoadTickSources: until the tables hold the restored sources, every one of
// them would count as stray and be deleted. The list must contain only tick sources or null, since
// the casts are unchecked.
void DiscardStrayTickSources(const std::vector<void*>& restored) {
    std::set<const CTickSource*> ended; // looked up, never walked
    for (void* object : restored) {
        auto* source = static_cast<CTickSource*>(static_cast<CTimedObject*>(object));
        // The same source may be listed more than once. Its address is looked up before anything
        // is read through it, because an earlier pass may already have deleted it.
        if (!source || ended.count(source))
            continue;
        if (source != FindTickSource(source->GetPeriod(), source->IsAligned() ? 1 : 0)) {
            ended.insert(source);
            delete source;
        }
    }
}

// Shared tick sources. Instead of one scheduled message per object, the game
// keeps one CTickSource per period: it receives its own message every period
// and passes it on, in one sweep, to every object that has subscribed with a
// message id of its own. There are two sources for each period up to 2000 ms,
// an aligned one (its tick stamp starts at a multiple of the period) and a
// free one, created on first use.
//
// A subscriber's handler runs inside the source's own dispatch: it may post,
// cancel and destroy objects, and subscribe and unsubscribe any object. A
// subscriber taken off during a sweep is not called again; its record is
// unlinked when the sweep ends, and the others keep their order.
#pragma once

#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TimedObject.h"

#include <cstdint>
#include <vector>

constexpr std::uint16_t kMsgTickSource = 8709;
constexpr std::uint32_t kMaxTickPeriod = 2000;

// One subscription: the message handed to the subscriber on every tick
// (Sequence unused), and the next subscription of the source.
struct TTickSubscriber {
    TCmdThread thread;
    TTickSubscriber* next;
    bool removed; // taken off during a sweep; unlinked when the sweep ends
};

class CTickSource : public CTimedObject {
public:
    // A source of `period` ms; a non-zero period starts its ticks at once
    // (the record's due time is the first tick stamp, or for an aligned
    // source the last program step's time rounded down to the period). A
    // source of period 0 never ticks.
    CTickSource(std::uint32_t period, std::uint32_t aligned);
    // Frees every subscription (the subscribers' counts stay as they are).
    ~CTickSource() override;

    // On its own message: hands the tick to every subscriber in list order,
    // each with its record's Time set to the tick's due time (plus the delay
    // that the subscriber returns, for the trace); returns the period.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The base fields, u32 aligned flag, u32 period, u32 last tick, then per
    // subscription a u16 1 and the record as save type 7, then a u16 0.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    // Adds a subscription in front (Time = the last tick), counts it on the
    // object and returns the last tick. A null object subscribes nothing.
    virtual std::uint32_t Subscribe(CTimedObject* object, std::uint16_t messageId, std::uint16_t state,
                                    std::uint32_t params);
    // Takes off the object's first subscription, if any; an object
    // subscribed twice must unsubscribe twice.
    virtual void Unsubscribe(CTimedObject* object);

    std::uint32_t GetPeriod() const { return m_period; }
    std::uint32_t GetLastTick() const { return m_lastTick; }
    std::uint32_t GetSubscriberCount() const { return m_count; }
    bool IsAligned() const { return m_aligned != 0; }
    // The subscriptions in list order (records taken off during a sweep
    // included, marked removed).
    const TTickSubscriber* GetFirstSubscriber() const { return m_first; }
    // True when the object holds a subscription here.
    bool IsSubscribed(const CTimedObject* object) const;

private:
    void FreeSubscribers();
    void UnlinkRemoved();

    std::uint32_t m_period;
    std::uint32_t m_lastTick = 0;
    TTickSubscriber* m_first = nullptr;
    std::uint32_t m_count = 0;
    std::uint32_t m_aligned;
    bool m_sweeping = false;
    bool m_hasRemoved = false;
};

// The shared source of a period (0-2000 ms), aligned or free, created on
// first use; null for a longer period or when memory is short.
CTickSource* GetTickSource(std::uint32_t period, std::uint32_t aligned);
// The shared source of a period as it stands, null when there is none (none
// is made).
CTickSource* FindTickSource(std::uint32_t period, std::uint32_t aligned);
// Empties both tables (game start). Sources left from an earlier game are
// deleted.
void ClearTickSources();
// Deletes every source of both tables (game end).
void FreeTickSources();
// Takes an object off every source it is subscribed to (an object that goes
// away while still subscribed).
void UnsubscribeFromTickSources(CTimedObject* object);

// Chunk 'comm': the tag, then 2001 u32 source ids of the aligned table in
// period order and 2001 of the free table (0 for an empty entry), each
// registered as save type 17.
int SaveTickSources(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag for another one.
// Otherwise restores the 4002 entries and puts them in place of the current
// sources, which are deleted. A bad chunk (short, an id that is not a tick
// source, a source whose period or kind does not match its entry) answers
// kLoadFailed and keeps the current sources.
int LoadTickSources(CSaveReader& reader);
// Deletes the tick sources among `restored` (the objects a save's reader
// restored as tick sources) that the table does not hold: those of a refused
// chunk, and those that only refused messages named.
void DiscardStrayTickSources(const std::vector<void*>& restored);

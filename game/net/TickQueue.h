// TTickQueue: one tick's session datagrams of every player slot, kept in
// 510-byte slots. Each player's datagrams of the tick take a run of slots
// reserved when its first datagram arrives; a slot whose first u16 is 0xFFFF
// is empty.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <vector>

// Datagram sizes of the session.
constexpr DWORD NETSESSION_DATAGRAM = 510;
constexpr DWORD NETSESSION_HEADER = 16;
constexpr DWORD NETSESSION_PAYLOAD = NETSESSION_DATAGRAM - NETSESSION_HEADER;
// Most datagrams one player may send for one tick; a larger announced count
// is refused so that a hostile count cannot make a queue grow without bound.
constexpr DWORD NETSESSION_MAX_TICK_DATAGRAMS = 1024;
// The masks of the session have a bit per player slot.
constexpr WORD NETSESSION_MAX_SLOTS = 16;

struct tagTickQueueEntry {
    DWORD dwExpected; // datagram count of the player's tick, 0xFFFFFFFF none yet
    DWORD dwFirst;    // index of its first slot
    DWORD dwReceived; // datagrams stored
};

enum class ETickStore {
    Refused,   // inconsistent with what is stored
    Duplicate, // the slot is already filled
    Stored,
    Completed, // stored, and the player's tick is now complete
};

class TTickQueue {
public:
    explicit TTickQueue(WORD players);

    // Every expected count to none, stored and complete counts to 0.
    void Clear();
    // Stores a datagram (header included, `size` bytes) as datagram `index` of
    // `count` of `player`. The count must agree with the first one seen.
    ETickStore Store(WORD player, DWORD index, DWORD count, const BYTE* datagram, DWORD size);
    // Sets the player's entry to `count` datagrams, or appends them after the
    // datagrams already there when `append` and the player has an entry.
    // The slots are left empty for the caller to fill with Slot().
    bool Reserve(WORD player, DWORD count);
    // Forgets the player's entry (its slots stay used until Clear).
    void ClearPlayer(WORD player);

    bool IsComplete(WORD player) const;
    bool HasPlayer(WORD player) const { return m_entries[player].dwExpected != 0xFFFFFFFFu; }
    const tagTickQueueEntry& Entry(WORD player) const { return m_entries[player]; }
    BYTE* Slot(DWORD index) { return &m_buffer[static_cast<std::size_t>(index) * NETSESSION_DATAGRAM]; }
    const BYTE* Slot(DWORD index) const {
        return &m_buffer[static_cast<std::size_t>(index) * NETSESSION_DATAGRAM];
    }
    // Bytes of the datagram in a slot (header + payload), 0 when empty.
    DWORD SlotSize(DWORD index) const;
    bool IsSlotEmpty(DWORD index) const;

    WORD GetPlayerCount() const { return m_wPlayers; }
    DWORD GetCompleteCount() const { return m_dwComplete; }
    void SetCompleteCount(DWORD count) { m_dwComplete = count; }
    DWORD GetStoredCount() const { return m_dwStored; }
    DWORD GetCapacity() const { return m_dwCapacity; }

private:
    void Grow(DWORD need);

    WORD m_wPlayers;
    DWORD m_dwComplete;
    DWORD m_dwStored;
    DWORD m_dwCapacity;
    std::vector<BYTE> m_buffer;
    std::vector<tagTickQueueEntry> m_entries;
};

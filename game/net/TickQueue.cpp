/*
 * Collects the datagrams of one tick, in whatever order they arrive, into a single buffer of
 * fixed-size slots. Store checks a datagram, has Reserve open the player's run on first contact,
 * and counts arrivals until the run is full. Clear readies the queue for reuse and keeps the
 * buffer's capacity.
 */
#include "game/net/TickQueue.h"

#include "engine/core/ByteOrder.h"

TTickQueue::TTickQueue(WORD players)
    : m_wPlayers(players), m_dwComplete(0), m_dwStored(0), m_dwCapacity(0), m_entries(players) {
    Grow(16);
    Clear();
}

void TTickQueue::Grow(DWORD need) {
    if (need <= m_dwCapacity)
        return;
    DWORD old = m_dwCapacity;
    // The first call takes exactly what is asked, later ones 8 slots more: 16 at construction,
    // then a need of 17 gives 25. The resize may move the buffer, so pointers from Slot() do not
    // survive a Reserve.
    m_dwCapacity = old == 0 ? need : need + 8;
    m_buffer.resize(static_cast<std::size_t>(m_dwCapacity) * NETSESSION_DATAGRAM);
    for (DWORD i = old; i < m_dwCapacity; ++i)
        StoreLE16(Slot(i), 0xFFFF);
}

void TTickQueue::Clear() {
    for (auto& e : m_entries)
        e = {0xFFFFFFFFu, 0, 0};
    for (DWORD i = 0; i < m_dwCapacity; ++i)
        StoreLE16(Slot(i), 0xFFFF);
    m_dwStored = 0;
    m_dwComplete = 0;
}

bool TTickQueue::IsSlotEmpty(DWORD index) const {
    return index >= m_dwCapacity || LoadLE16(Slot(index)) == 0xFFFF;
}

DWORD TTickQueue::SlotSize(DWORD index) const {
    if (IsSlotEmpty(index))
        return 0;
    // The u16 at offset 4 of the header is the payload length, so a length of 100 gives 116 bytes.
    return NETSESSION_HEADER + LoadLE16(Slot(index) + 4);
}

bool TTickQueue::IsComplete(WORD player) const {
    const auto& e = m_entries[player];
    // The player must be below the player count; unlike Store, this does not check it.
    return e.dwExpected != 0xFFFFFFFFu && e.dwReceived == e.dwExpected;
}

bool TTickQueue::Reserve(WORD player, DWORD count) {
    if (player >= m_wPlayers || count == 0 || count > NETSESSION_MAX_TICK_DATAGRAMS)
        return false;
    auto& e = m_entries[player];
    if (e.dwExpected != 0xFFFFFFFFu && e.dwFirst + e.dwExpected == m_dwStored) {
        // The player's run is the last one: extend it.
        if (e.dwExpected + count > NETSESSION_MAX_TICK_DATAGRAMS)
            return false;
        Grow(m_dwStored + count);
        e.dwExpected += count;
    } else {
        Grow(m_dwStored + count);
        e = {count, m_dwStored, 0};
    }
    m_dwStored += count;
    return true;
}

void TTickQueue::ClearPlayer(WORD player) {
    // The stored count stays as it is, so a later Reserve for this player opens a new run behind
    // the old slots.
    if (player < m_wPlayers)
        m_entries[player] = {0xFFFFFFFFu, 0, 0};
}

ETickStore TTickQueue::Store(WORD player, DWORD index, DWORD count, const BYTE* datagram, DWORD size) {
    if (player >= m_wPlayers || count == 0 || count > NETSESSION_MAX_TICK_DATAGRAMS || index >= count ||
        size < NETSESSION_HEADER || size > NETSESSION_DATAGRAM)
        return ETickStore::Refused;
    auto& e = m_entries[player];
    if (e.dwExpected == 0xFFFFFFFFu) {
        if (!Reserve(player, count))
            return ETickStore::Refused;
    } else if (e.dwExpected != count) {
        return ETickStore::Refused;
    }
    // If the first player announces 3 datagrams and the next one 2, their runs start at slots 0
    // and 3, and index 1 of the second player lands in slot 4. The pointer is taken after Reserve
    // because that call may move the buffer.
    BYTE* slot = Slot(e.dwFirst + index);
    if (LoadLE16(slot) != 0xFFFF)
        return ETickStore::Duplicate;
    std::copy(datagram, datagram + size, slot);
    ++e.dwReceived;
    return e.dwReceived == e.dwExpected ? ETickStore::Completed : ETickStore::Stored;
}

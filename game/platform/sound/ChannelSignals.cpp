/*
 * Lets a streaming thread sleep until it is given work, and lets other threads wait until it has
 * stopped or gone idle. Events are bits in one mask; Wait takes one and marks the thread busy, and
 * Done or the next Wait clears that mark. Waits with different conditions share one condition
 * variable, so state changes that can end a wait wake all waiters.
 */
#include "game/platform/sound/ChannelSignals.h"

namespace {

unsigned Bit(CChannelSignals::EEvent event) {
    return 1u << unsigned(event);
}

} // namespace

void CChannelSignals::Set(EEvent event) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events |= Bit(event);
    m_changed.notify_all();
}

void CChannelSignals::Reset(EEvent event) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events &= ~Bit(event);
    m_changed.notify_all();
}

void CChannelSignals::ResetAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events = 0;
    m_changed.notify_all();
}

bool CChannelSignals::IsSet(EEvent event) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return (m_events & Bit(event)) != 0;
}

CChannelSignals::EEvent CChannelSignals::Wait() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_bBusy = false;
    m_changed.notify_all();
    m_changed.wait(guard, [&] {
        if (m_events & Bit(Quit))
            return true;
        return !m_bSuspended && m_events != 0;
    });
    m_bBusy = true;
    // One event is taken per call; the others stay set for the next Wait.
    for (EEvent event : {Quit, SegmentDone, BufferStopped}) {
        if (m_events & Bit(event)) {
            m_events &= ~Bit(event);
            return event;
        }
    }
    return None;
}

void CChannelSignals::Suspend() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bSuspended = true;
}

void CChannelSignals::Done() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bBusy = false;
    m_changed.notify_all();
}

int CChannelSignals::GetRunning() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nRunning;
}

void CChannelSignals::Resume() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_nRunning;
    m_bSuspended = false;
    m_changed.notify_all();
}

void CChannelSignals::LowerRunning() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Stops at 0, so an extra stop event cannot push the count below what WaitNotRunning waits
    // for.
    if (m_nRunning > 0)
        --m_nRunning;
    m_changed.notify_all();
}

bool CChannelSignals::WaitNotRunning(std::chrono::microseconds limit) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, limit, [&] { return m_nRunning == 0; });
}

// The caller must hold m_lock. A pending Quit counts as work even while suspended, because Wait
// returns for it; other events do not.
bool CChannelSignals::IdleLocked() const {
    if (m_bBusy)
        return false;
    if (m_events & Bit(Quit))
        return false;
    return m_bSuspended || m_events == 0;
}

void CChannelSignals::WaitIdle() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [&] { return IdleLocked(); });
}

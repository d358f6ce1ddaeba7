// CChannelSignals: what a channel's streaming thread waits on. Three
// auto-reset events (a segment has been played, the buffer stopped, quit),
// the thread's suspension (it starts suspended, suspends itself when its
// buffer stops and is resumed by the player) and its running count, all
// under one mutex so that one condition variable serves every wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CChannelSignals {
public:
    enum EEvent { SegmentDone = 0, BufferStopped = 1, Quit = 2, None = -1 };

    // Sets an event; a waiting thread takes it.
    void Set(EEvent event);
    // Clears an event that no thread has taken yet.
    void Reset(EEvent event);
    void ResetAll();
    // An event is set and not taken yet.
    bool IsSet(EEvent event) const;

    // The thread's side: waits while suspended (until resumed or quit), then
    // until an event is set, and takes it: Quit first, then the segment, then
    // the stop.
    EEvent Wait();
    // Marks the thread suspended: the next Wait waits for Resume or Quit.
    // Called by the thread itself.
    void Suspend();
    // Marks the handling of the event taken by Wait as finished.
    void Done();

    // The player's side. The running count says that the thread serves a
    // playing buffer (1) or waits for its next play (0).
    int GetRunning() const;
    // Raises the running count and resumes the thread when it is suspended.
    void Resume();
    // Lowers the running count (the thread, on the stop of its buffer).
    void LowerRunning();
    // Waits up to `limit` for the running count to reach 0; false on timeout.
    bool WaitNotRunning(std::chrono::microseconds limit);
    // Waits until the thread has handled every event set so far and sits in
    // a wait it leaves only on a new signal.
    void WaitIdle();

private:
    bool IdleLocked() const;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned m_events = 0;
    bool m_bSuspended = true;
    bool m_bBusy = false;
    int m_nRunning = 0;
};

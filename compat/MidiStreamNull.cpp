// The null MIDI stream: nothing is heard; a test moves the stream clock by
// hand and reads back the events played, and finished buffers reach the
// callback on the test's thread.
#include "compat/MidiStreamBackend.h"

#include <iterator>

namespace {

class CNullMidiStream : public CMidiStreamBackend {
public:
    // With no driver thread, finished buffers go back on the thread that moves the clock.
    bool Threaded() const override { return false; }
    MMRESULT Open(HMIDISTRM__*) override { return MMSYSERR_NOERROR; }
};

} // namespace

std::unique_ptr<CMidiStreamBackend> MakeNullMidiStream() {
    return std::make_unique<CNullMidiStream>();
}

int NullMidiStreamAdvance(HMIDISTRM hms, DWORD ms, std::vector<TNullMidiEvent>* pPlayed) {
    std::shared_ptr<HMIDISTRM__> dev = MidiStreams().Find(hms);
    if (!dev || dev->Threaded())
        return 0;
    std::unique_lock<std::mutex> guard(dev->lock);
    if (!dev->bRunning)
        return 0;
    // Widened before multiplying, as a 32-bit product would overflow from 4294968 ms on.
    dev->qwNow += std::uint64_t(ms) * 1000;
    int count = 0;
    // The clock moves once, but a callback may queue more buffers that are already due. Passes
    // therefore repeat until one finishes no buffer.
    for (;;) {
        std::vector<MIDIHDR*> finished;
        // Checked again on each pass, since a callback may have paused or stopped the stream.
        if (!dev->bRunning)
            break;
        count += MidiStreamPlayDue(dev.get(), finished,
                                   [&](std::uint64_t us, DWORD event, const BYTE* data, DWORD length) {
                                       TNullMidiEvent played{us, event, {}};
                                       // Copied because the bytes lie in the caller's buffer,
                                       // which may be reused once it is returned.
                                       if (event & MEVT_F_LONG)
                                           played.data.assign(data, data + length);
                                       dev->played.push_back(std::move(played));
                                   });
        if (finished.empty())
            break;
        dev->Deliver(guard, finished);
    }
    // Appends to the caller's list, including events left from earlier calls, so it can grow by
    // more than the returned count. Without a list they wait for NullMidiStreamTakeEvents.
    if (pPlayed) {
        pPlayed->insert(pPlayed->end(), std::make_move_iterator(dev->played.begin()),
                        std::make_move_iterator(dev->played.end()));
        dev->played.clear();
    }
    return count;
}

std::vector<TNullMidiEvent> NullMidiStreamTakeEvents(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = MidiStreams().Find(hms);
    if (!dev)
        return {};
    std::lock_guard<std::mutex> guard(dev->lock);
    std::vector<TNullMidiEvent> events;
    // The swap leaves the stream's list empty, so no event is handed out twice.
    events.swap(dev->played);
    return events;
}

int NullMidiStreamQueued(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = MidiStreams().Find(hms);
    if (!dev)
        return 0;
    std::lock_guard<std::mutex> guard(dev->lock);
    // A partly played front buffer still counts.
    return int(dev->queue.size());
}

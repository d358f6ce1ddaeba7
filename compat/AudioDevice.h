// The skeleton that the wave-out and MIDI stream devices share: the registry
// of open devices by handle, the queue of buffers with the header-flag rules of
// prepare, write and unprepare, and the delivery of finished buffers to the
// device's callback.
//
// A device whose buffers finish on an audio thread (SDL's) hands them to a
// driver thread of its own, which calls the callback in order; so a callback
// never runs on the audio thread, never while the device's lock is held, and
// may queue its buffer again at once. A null device, whose clock a caller
// moves, calls the callback on that caller's thread, with the lock let go.
//
// A device kind supplies its traits:
//   THeader, THandle, TCallback, TBackend     header, handle, callback and back-end types
//   kPrepared, kInQueue, kDone                header flag bits
//   kMsgOpen, kMsgClose, kMsgDone             callback messages
//   kUnprepared, kStillPlaying                results of the header rules
//   static THandle Handle(CAudioDevice*)      the handle the callback receives
#pragma once

#include "compat/MMTypes.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What every back end does for its device.
class CAudioBackend {
public:
    virtual ~CAudioBackend() = default;
    // True when buffers finish on an audio thread and reach the callback
    // through the device's driver thread; false for a null device.
    virtual bool Threaded() const = 0;
    // Starts the output once the device is ready to take finished buffers.
    virtual void Start() {}
    // Stops the output for good: no audio callback runs after it returns.
    // Called once, while the device's lock is not held.
    virtual void Stop() {}
};

template <class Traits> class CAudioDevice {
public:
    using TTraits = Traits;
    using THeader = typename Traits::THeader;
    using TBackend = typename Traits::TBackend;

    virtual ~CAudioDevice() = default;

    typename Traits::TCallback pCallback = nullptr;
    DWORD_PTR dwInstance = 0;
    DWORD dwVolume = 0xFFFFFFFFu;
    std::unique_ptr<TBackend> backend;

    std::mutex lock;
    std::deque<THeader*> queue; // buffers in play order

    bool Threaded() const { return backend && backend->Threaded(); }

    // Calls the callback (never with the lock held).
    void Notify(UINT msg, DWORD_PTR p1 = 0) {
        if (pCallback)
            pCallback(Traits::Handle(this), msg, dwInstance, p1, 0);
    }

    // The header rules.
    static MMRESULT Prepare(THeader* h, UINT cb) {
        if (!h || cb < sizeof(THeader) || !h->lpData)
            return MMSYSERR_INVALPARAM;
        h->dwFlags |= Traits::kPrepared;
        return MMSYSERR_NOERROR;
    }
    MMRESULT Unprepare(THeader* h, UINT cb) {
        if (!h || cb < sizeof(THeader))
            return MMSYSERR_INVALPARAM;
        std::lock_guard<std::mutex> guard(lock);
        if (h->dwFlags & Traits::kInQueue)
            return Traits::kStillPlaying;
        h->dwFlags &= ~Traits::kPrepared;
        return MMSYSERR_NOERROR;
    }
    // Queues a prepared buffer that is not queued yet.
    MMRESULT Enqueue(THeader* h, UINT cb) {
        if (!h || cb < sizeof(THeader))
            return MMSYSERR_INVALPARAM;
        std::lock_guard<std::mutex> guard(lock);
        if (!(h->dwFlags & Traits::kPrepared))
            return Traits::kUnprepared;
        if (h->dwFlags & Traits::kInQueue)
            return Traits::kStillPlaying;
        h->dwFlags = (h->dwFlags & ~Traits::kDone) | Traits::kInQueue;
        queue.push_back(h);
        return MMSYSERR_NOERROR;
    }

    // Takes the oldest queued buffer off the queue, marked done, into
    // `finished`. Called under the lock.
    void RetireFront(std::vector<THeader*>& finished) {
        THeader* h = queue.front();
        queue.pop_front();
        h->dwFlags = (h->dwFlags & ~Traits::kInQueue) | Traits::kDone;
        finished.push_back(h);
    }
    void RetireAll(std::vector<THeader*>& finished) {
        while (!queue.empty())
            RetireFront(finished);
    }

    // Hands finished buffers on, with the lock held by `guard`: to the driver
    // thread, or (null device) to the callback at once, the lock let go
    // meanwhile.
    void Deliver(std::unique_lock<std::mutex>& guard, std::vector<THeader*>& finished) {
        if (finished.empty())
            return;
        if (Threaded()) {
            PassToDriver(finished);
            return;
        }
        guard.unlock();
        for (THeader* h : finished)
            Notify(Traits::kMsgDone, reinterpret_cast<DWORD_PTR>(h));
        guard.lock();
    }
    // From the audio thread, under the lock: the driver thread delivers them.
    void PassToDriver(const std::vector<THeader*>& finished) {
        m_done.insert(m_done.end(), finished.begin(), finished.end());
        m_wake.notify_all();
    }

    // Starts the driver thread of a threaded device.
    static void StartDriver(const std::shared_ptr<CAudioDevice>& device) {
        device->m_driver = std::thread(DriverLoop, device);
    }
    // Lets the driver thread deliver what is left and end. Called without the
    // lock; from the driver's own callback the thread is let go instead.
    void StopDriver() {
        if (!m_driver.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            m_quit = true;
            m_wake.notify_all();
        }
        if (m_driver.get_id() == std::this_thread::get_id())
            m_driver.detach();
        else
            m_driver.join();
    }

private:
    static void DriverLoop(std::shared_ptr<CAudioDevice> device) {
        std::unique_lock<std::mutex> guard(device->lock);
        for (;;) {
            device->m_wake.wait(guard, [&] { return device->m_quit || !device->m_done.empty(); });
            if (device->m_done.empty())
                break;
            THeader* h = device->m_done.front();
            device->m_done.pop_front();
            guard.unlock();
            device->Notify(Traits::kMsgDone, reinterpret_cast<DWORD_PTR>(h));
            guard.lock();
        }
    }

    std::deque<THeader*> m_done; // finished buffers waiting for the driver thread
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_driver;
};

// The open devices of one kind, by handle.
template <class TDevice> class CAudioDeviceRegistry {
public:
    void Add(const std::shared_ptr<TDevice>& device) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_devices[device.get()] = device;
    }
    std::shared_ptr<TDevice> Find(const void* handle) const {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_devices.find(handle);
        return it == m_devices.end() ? nullptr : it->second;
    }
    void Remove(const void* handle) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_devices.erase(handle);
    }

    // The shared entry points.
    MMRESULT Prepare(const void* handle, typename TDevice::THeader* h, UINT cb) const {
        if (!Find(handle))
            return MMSYSERR_INVALHANDLE;
        return TDevice::Prepare(h, cb);
    }
    MMRESULT Unprepare(const void* handle, typename TDevice::THeader* h, UINT cb) const {
        std::shared_ptr<TDevice> device = Find(handle);
        return device ? device->Unprepare(h, cb) : MMSYSERR_INVALHANDLE;
    }
    MMRESULT Enqueue(const void* handle, typename TDevice::THeader* h, UINT cb) const {
        std::shared_ptr<TDevice> device = Find(handle);
        return device ? device->Enqueue(h, cb) : MMSYSERR_INVALHANDLE;
    }
    // Opens a device whose back end is set up: a threaded device starts its
    // driver thread, then its output; the device joins the registry and the
    // callback hears the open message.
    void Open(const std::shared_ptr<TDevice>& device) {
        if (device->Threaded())
            TDevice::StartDriver(device);
        if (device->backend)
            device->backend->Start();
        Add(device);
        device->Notify(TDevice::TTraits::kMsgOpen);
    }
    // Closes: refused while buffers are queued; otherwise the device leaves the
    // registry, its output stops, the driver thread delivers what is left and
    // ends, and the callback hears the close message.
    MMRESULT Close(const void* handle) {
        std::shared_ptr<TDevice> device = Find(handle);
        if (!device)
            return MMSYSERR_INVALHANDLE;
        {
            std::lock_guard<std::mutex> guard(device->lock);
            if (!device->queue.empty())
                return TDevice::TTraits::kStillPlaying;
        }
        Remove(handle);
        if (device->backend)
            device->backend->Stop();
        device->StopDriver();
        device->Notify(TDevice::TTraits::kMsgClose);
        return MMSYSERR_NOERROR;
    }

private:
    mutable std::mutex m_lock;
    std::map<const void*, std::shared_ptr<TDevice>> m_devices;
};

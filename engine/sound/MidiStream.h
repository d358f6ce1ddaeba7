// CMidiStream: plays one Standard MIDI File (format 0 or 1) through a MIDI
// stream. The whole file is read and checked at construction; playing turns
// its events, merged from all tracks, into stream buffers that the stream's
// completion callback keeps refilling until the song ends.
#pragma once

#include "compat/MidiStreamDevice.h"
#include "compat/WinTypes.h"
#include "engine/files/File.h"
#include "engine/sound/MidiSong.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CMidiStream;

// Load status.
constexpr int MIDI_STATUS_READY = 0;
constexpr int MIDI_STATUS_NOMEMORY = 1;
constexpr int MIDI_STATUS_READFAIL = 2;
constexpr int MIDI_STATUS_BADFILE = 3;

// Play states.
constexpr int MIDI_STATE_READY = 1;
constexpr int MIDI_STATE_QUEUED = 3; // buffers queued, stream paused
constexpr int MIDI_STATE_PLAYING = 4;
constexpr int MIDI_STATE_PAUSED = 5;
constexpr int MIDI_STATE_ENDING = 6; // stopping, or a buffer could not be queued
constexpr int MIDI_STATE_CLOSING = 7;

// Notification events; the mask uses the same bits.
constexpr int MIDI_EVENT_END = 1;   // the song played to its end
constexpr int MIDI_EVENT_ERROR = 2; // playing ended on an error
constexpr int MIDI_EVENT_PLAY = 4;  // playing started

// Results of Play and Stop besides 0 and 1.
constexpr int MIDI_NOT_PLAYING = 4;
constexpr int MIDI_ALREADY_PLAYING = 6;

constexpr int MIDI_BUFFER_COUNT = 4;
constexpr DWORD MIDI_BUFFER_BYTES = 1024;

// (player, event, the user value given with the callback)
using TMidiNotify = void (*)(CMidiStream* pPlayer, int nEvent, DWORD_PTR dwUser);

class CMidiStream {
public:
    // Opens `path` through the file system (status 2 when it does not open),
    // loads it, chooses the device and sets the callback.
    CMidiStream(const char* path, TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask);
    // The same from a file already open (not taken over).
    CMidiStream(CFile* pFile, TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask);
    CMidiStream(const CMidiStream&) = delete;
    CMidiStream& operator=(const CMidiStream&) = delete;
    // Stops playing and frees everything.
    virtual ~CMidiStream();

    // Reads the whole file and checks it; the status tells the outcome.
    int Load(CFile* pFile);
    bool IsOpen() const { return m_nStatus == MIDI_STATUS_READY; }
    int GetStatus() const { return m_nStatus; }

    // Picks the output device (-1: the mapper when there is one, else the
    // device chosen at set-up) and opens its stream. 0 on success.
    int SetDevice(int nDevice);
    // Without a function the mask is 0.
    void SetCallback(TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask);
    // 0 on success, 1 on failure, MIDI_ALREADY_PLAYING while playing.
    int Play();
    // Stops and waits until every buffer has come back: 0, 1 when the stream
    // refused, MIDI_NOT_PLAYING when it was not playing. The next Play starts
    // the song again.
    int Stop();

    int GetState() const;
    int GetDevice() const { return m_nDevice; }
    // The device chosen at set-up, -1 for the mapper.
    int GetChosenDevice() const { return m_nChosenDevice; }
    // The output devices set-up found: the mapper's caps first when it
    // answers, then each device's in device order.
    const std::vector<MIDIOUTCAPS>& GetDeviceList() const { return m_devices; }
    // Number of MIDI output devices (without the mapper).
    int GetDeviceCount() const { return m_nDeviceCount; }
    // Device volume capabilities: bit 0 volume, bit 1 separate left and right.
    DWORD GetVolumeCaps() const { return m_dwVolumeCaps; }
    const CMidiSong& GetSong() const { return m_song; }
    HMIDISTRM GetHandle() const { return m_hStream; }
    // Buffers queued on the stream and not yet returned.
    int GetOutstanding() const;

protected:
    // A player with the given status that has read nothing and chosen no
    // device yet; a derived player loads and sets itself up.
    explicit CMidiStream(int nStatus);
    // Takes a whole file image (copied): allocates the stream buffers and
    // parses it; the status tells the outcome.
    int LoadImage(const BYTE* pData, DWORD dwSize);
    // Chooses the device and sets the callback.
    void Setup(TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask);

private:
    void ChooseDevice();
    int OpenStream();
    void CloseStream();
    // Fills a buffer with the next events of the song. Called under the lock.
    bool FillBuffer(int nBuffer);
    // Fills and queues a buffer. Called under the lock.
    bool QueueBuffer(int nBuffer);
    void RewindSong();
    static void CALLBACK_Done(HMIDIOUT hmo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                              DWORD_PTR dwParam2);
    void OnDone(MIDIHDR* pHeader);

protected:
    // The player's state, which derived players read and change under m_lock.
    int m_nStatus = MIDI_STATUS_READY;
    int m_nDevice = -1;
    int m_nChosenDevice = -1;
    bool m_bMapperFound = false;
    std::vector<MIDIOUTCAPS> m_devices;
    int m_nDeviceCount = 0;
    DWORD m_dwVolumeCaps = 0;
    DWORD m_dwSavedVolume = 0;
    bool m_bVolumeSaved = false;
    bool m_bVolumeChanged = false;

    MIDIHDR m_headers[MIDI_BUFFER_COUNT] = {};
    std::vector<BYTE> m_buffers[MIDI_BUFFER_COUNT];
    std::vector<int> m_freeList;
    HMIDISTRM m_hStream = nullptr;
    int m_nState = MIDI_STATE_READY;
    int m_nOutstanding = 0;
    bool m_bEnded = false;
    bool m_bError = false;
    bool m_bBusy = false; // the completion callback is running
    TMidiNotify m_pfnNotify = nullptr;
    DWORD_PTR m_dwUser = 0;
    int m_nMask = 0;

    CMidiSong m_song;
    DWORD m_dwRunningTick = 0; // tick of the last event written to a buffer
    DWORD m_dwWindowEnd = 0;   // events from this tick on wait for the next buffer
    bool m_bPending = false;   // an event read from the song that did not fit its buffer
    TMidiSongEvent m_pending;
    DWORD m_dwPendingDone = 0; // bytes of a pending system-exclusive event already written

    mutable std::mutex m_lock;
    std::condition_variable m_idle;
};

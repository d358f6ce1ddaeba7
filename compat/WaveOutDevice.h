// The wave-out calls the sound output uses: a device that plays a queue of
// PCM buffers and reports each finished buffer to a callback function, over
// SDL2 audio or over a null device whose play cursor tests move by hand.
//
// Callbacks of the SDL device run on a driver thread of the device (never on
// SDL's own audio thread, and never while the device's lock is held), so a
// callback may write the buffer again at once. Callbacks of the null device run
// on the thread that moves its play cursor or resets the device.
#pragma once

#include "compat/MMTypes.h"

using HWAVEOUT = struct HWAVEOUT__*;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr WORD WAVE_FORMAT_PCM = 1;

constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
constexpr DWORD WAVE_ALLOWSYNC = 0x0002;

constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

// Callback messages.
constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;

// Header flags.
constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_INQUEUE = 0x10;

// Capability bits: dwSupport.
constexpr DWORD WAVECAPS_VOLUME = 0x0004;
constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;
// dwFormats: bit n for rate (n / 4: 11, 22, 44 kHz), then mono/stereo and 8/16 bits:
// 1M08, 1S08, 1M16, 1S16, 2M08 ... 4S16.
constexpr DWORD WAVE_FORMAT_ALL = 0x0FFF;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

struct WAVEOUTCAPS {
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    char szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};

// (device, message, instance value, first parameter (the WAVEHDR* for WOM_DONE), second parameter)
using WAVEOUTCALLBACK = void (*)(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                                 DWORD_PTR dwParam2);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(UINT uDeviceID, WAVEOUTCAPS* pCaps, UINT cbCaps);
// dwCallback is a WAVEOUTCALLBACK cast to DWORD_PTR when dwFlags has CALLBACK_FUNCTION.
MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pFormat, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD dwFlags);
MMRESULT waveOutClose(HWAVEOUT hwo);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
// Returns every queued buffer as done and sets the position back to 0.
MMRESULT waveOutReset(HWAVEOUT hwo);
MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* pmmt, UINT cbmmt);
// Left volume in the low 16 bits, right in the high 16 bits; 0xFFFF is full.
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);
MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* pdwVolume);

// Which device the calls above serve from now on: the SDL output (the
// default) or the null device. Devices already open keep their kind.
enum class EWaveOutBackend { Sdl, Null };
void WaveOutSetBackend(EWaveOutBackend backend);
EWaveOutBackend WaveOutGetBackend();

// The null device's capabilities as later opens and caps queries see them
// (defaults: every format, volume and left/right volume).
void NullWaveOutSetCaps(DWORD dwFormats, DWORD dwSupport);
// Makes the null device's next waveOutOpen fail with the given result (0: succeed).
void NullWaveOutFailNextOpen(MMRESULT result);
// Moves the play cursor of a null device by `bytes`: buffers played to their
// end are returned (WHDR_DONE, WOM_DONE callback) in queue order. Returns the
// number of buffers returned.
int NullWaveOutPlay(HWAVEOUT hwo, DWORD bytes);
// Plays the rest of the oldest queued buffer; returns 1 when there was one.
int NullWaveOutComplete(HWAVEOUT hwo);
// The number of buffers queued and the one at `index` (0 oldest), or null.
int NullWaveOutQueued(HWAVEOUT hwo);
WAVEHDR* NullWaveOutPeek(HWAVEOUT hwo, int index);

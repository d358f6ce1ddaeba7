// The flat sound and music functions that the editors call: one wave-out
// output with 8 channels for short sounds, and one MIDI player. Everything is
// harmless without an output or a player.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

#include <cstdint>

class CSoundManager;

constexpr int kQuorSoundChannels = 8;
// Largest wave file QuorPlaySound loads.
constexpr DWORD kQuorSoundMaxBytes = 200000;

// Stops an earlier output, then starts one with 8 channels of 22,050 Hz
// stereo 16-bit output and 2 buffers; a channel's sound is freed when it ends.
// 0, or the output's error code (nothing is left behind).
QUOR_API int QuorInitSounds();
QUOR_API void QuorDoneSounds();
// 0 playing (or no output), 1 the file did not load, 2 it did not start. With
// no free channel, channel 0 is stopped and used.
QUOR_API int QuorPlaySound(const char* path);
QUOR_API int QuorStopAllSounds();
// Refills the playing sounds and sends their end notifications.
QUOR_API void QuorSoundProcess();
// Kind 1 or 2 for 22,050 Hz mono or stereo 16-bit sounds (format codes 6 and
// 7), else 0; seconds = frames / rate. A file that does not read gives kind 3
// and 1.
QUOR_API int QuorSoundCheck(const char* path, std::int16_t& kind, float& seconds);
// Stops any MIDI playback, then plays the file once: 0, or 1 when it could
// not start (the player is freed).
QUOR_API int QuorPlayMidi(const char* path);
QUOR_API int QuorStopAllMidis();
// 1 when the file reads as a MIDI song, else 0.
QUOR_API int QuorCheckMidi(const char* path);

// The running output, null without one (for hosts and tests).
CSoundManager* GetQuorSoundOutput();

// The sound system: one mixer (the game's plain mixer or its 3D mixer) whose
// channels are divided among four categories of sound. Game objects, the
// weather, the main view, chat and notifications ask it to play a WAVE file
// at a map cell; it chooses a channel by category, priority and distance from
// the listener (the centre of the main view), sets volume and balance (or a
// 3D place), and frees the channel when the mixer reports its end. When the
// view moves, every playing positional sound is re-aimed.
//
// Everything runs on the game's thread: the mixer reports channel ends from
// its Update, which the frame loop calls (PumpSound), never from its own
// threads. Sound is local: nothing here feeds the simulation.
#pragma once

#include "compat/WinTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDSoundOut;
class CDSound3DOut;
class CQuorSound;
class CSoundManager;
class CWaveData;

// Categories of sound (a channel's fixed category).
enum TSoundCategory : std::uint16_t {
    kSoundCategoryNone = 0,
    kSoundCategoryNature = 1,
    kSoundCategoryObject = 2,
    kSoundCategoryUnit = 3,
    kSoundCategoryBuilding = 4,
};

// Results of the play and control functions.
constexpr int kSoundOk = 0;
constexpr int kSoundMixerRefused = 26115;
constexpr int kSoundNoMixerChannel = 26116;
constexpr int kSoundNoSound = 26117;
constexpr int kSoundNoChannel = 26118; // no channel could be had, or out of hearing range
constexpr int kSoundNoMixer = 26119;
constexpr int kSoundSuspended = 26131;
constexpr int kSoundEmulatedOk = 26134;

// Owners: none, a sound fixed at its stored cell, none for object sounds.
constexpr std::uint16_t kSoundNoOwner = 0;
constexpr std::uint16_t kSoundFixedOwner = 0xFFFE;
constexpr std::uint16_t kSoundObjectNoOwner = 0xFFFF;
constexpr std::uint16_t kSoundNoChannelNumber = 0xFFFF;
// The tag of the ambient nature sound.
constexpr std::uint32_t kAmbientSoundTag = 555;
// Object flags set on the owner while its sound plays.
constexpr std::uint32_t kObjectSoundPlaying = 0x2000000;
constexpr std::uint32_t kOwnSoundPlaying = 0x800000;

// Sound kinds 1-26: the priority name and the limit of object sounds of the
// kind that play at once.
constexpr int kSoundKindCount = 26;
struct TSoundKindDef {
    const char* priorityName;
    std::uint16_t limit;
};
const TSoundKindDef& GetSoundKindDef(int kind);

// Volume and balance for a 2D mixer (hundredths of a decibel).
struct TSoundLevel {
    int volume = 0;
    int balance = 0;
};
TSoundLevel ComputeSoundLevel(int listenerX, int listenerY, int x, int y, int viewWidth, bool wide,
                              bool swapSpeakers);
// The 3D place (X, Z; the middle coordinate is 0) for the 3D mixer.
struct TSoundPlace {
    int x = 0;
    int z = 0;
};
TSoundPlace ComputeSoundPlace(int listenerX, int listenerY, int x, int y, int viewWidth, int viewHeight,
                              bool wide);
// The effect level of an environment value: 0.1 for 0, 0.5 for 1, else 0.
float SoundEnvironmentLevel(int environment);

// One channel's record (all zero while idle).
struct TSoundChannelRecord {
    std::uint16_t owner = 0;
    std::uint32_t tag = 0;
    std::uint8_t priority = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t category = 0; // fixed
    std::uint16_t kind = 0;
    CQuorSound* sound = nullptr; // the use the channel holds
    CWaveData* stream = nullptr; // a sound its caller owns (a movie's sound track)
    bool counted = false;        // counts among its category's playing sounds
    // What was last given to the mixer.
    int volume = 0;
    int balance = 0;
    TSoundPlace place;
};

enum class ESoundMixerKind { None, Own, Direct, Direct3D };

class CSoundSystem {
public:
    CSoundSystem();
    ~CSoundSystem();
    CSoundSystem(const CSoundSystem&) = delete;
    CSoundSystem& operator=(const CSoundSystem&) = delete;

    // Starts the mixer the options name, numbers the channels, sets the
    // master volume and makes the sound cache; 0, or the mixer's failure (the
    // sound option is then off for this run). Nothing unless sound is on.
    std::uint32_t Start();
    // Restores what Start changed, deletes the mixer, empties the cache.
    void Stop();
    bool HasMixer() const { return m_mixer != nullptr; }
    ESoundMixerKind GetMixerKind() const { return m_kind; }
    CDSoundOut* GetMixer() const { return m_mixer.get(); }

    int PlayUnitSound(const char* fileName, int listenerX, int listenerY, int x, int y, int kind,
                      std::uint16_t owner);
    int PlayBuildingSound(const char* fileName, int listenerX, int listenerY, int x, int y, int kind,
                          std::uint16_t owner);
    int PlayNatureSound(const char* fileName, int listenerX, int listenerY, int x, int y, int kind,
                        int environment, std::uint32_t tag);
    int PlayObjectSound(const char* fileName, int listenerX, int listenerY, int x, int y, int kind,
                        std::uint16_t* channelOut, std::uint16_t owner, bool loop);
    // Plays a loaded sound (with one more use taken here) on any free channel
    // at the mixer's default volume.
    int PlaySoundObject(CQuorSound* sound, std::uint16_t* channelOut);
    // Plays a sound that stays the caller's (a movie's streamed sound track)
    // on any free channel at the mixer's default volume. The caller stops
    // the channel (StopSoundChannel) before the sound goes.
    int PlayStreamObject(CWaveData* sound, std::uint16_t* channelOut);

    int StopObjectSounds(std::uint16_t owner);
    void StopAllSounds();
    int StopSoundChannel(int channel);
    int PauseSoundChannel(int channel);
    int ResumeSoundChannel(int channel);
    void UpdateSoundPositions(int listenerX, int listenerY);
    void SetSoundEnvironment(int environment);
    // The environment of the view's visible area, applied when effects are on.
    void UpdateSoundEnvironment(int environment);
    void StartSoundMixing();
    void StopSoundMixing();
    // Movie mode: one plain channel for a speech or a movie.
    int InitSoundMixer();
    int DoneSoundMixer();
    bool IsMovieMode() const { return m_movieMode; }

    // Lets the mixer report the channels that ended (on this thread).
    void Pump();

    // The main view's size in pixels (taken from the view when one exists).
    void SetViewSize(int width, int height);

    // The hardware figures of the mixer (OptimizeSound and the cache).
    bool IsDirectMixer() const {
        return m_kind == ESoundMixerKind::Direct || m_kind == ESoundMixerKind::Direct3D;
    }
    DWORD GetHardwareBuffers() const { return m_hardwareBuffers; }
    DWORD GetHardwareMemory() const { return m_hardwareMemory; }
    DWORD GetBytesPerSampleFactor() const;
    bool PrepareStatic(CQuorSound* sound);

    // For tests and the options screen.
    int GetChannelCount() const { return static_cast<int>(m_channels.size()); }
    const TSoundChannelRecord& GetChannel(int channel) const { return m_channels[std::size_t(channel)]; }
    std::uint16_t GetPlayingCount(TSoundCategory category) const;
    std::uint16_t GetKindCount(int kind) const;
    bool IsAmbientPlaying() const { return m_ambientPlaying; }
    // Sounds started on a channel since the system started.
    std::uint32_t GetStartedCount() const { return m_started; }
    bool AreEffectsOn() const { return m_effectsOn; }
    float GetEnvironmentLevel() const { return m_environmentLevel; }
    // The mixer reported the end of a channel (reason 1 finished, 2 stopped).
    void ChannelDone(int channel, int reason);

private:
    struct TCategoryList {
        std::vector<int> channels;
        std::uint16_t playing = 0;
    };
    int Play(TSoundCategory category, const char* fileName, int listenerX, int listenerY, int x, int y,
             int kind, std::uint16_t owner, std::uint32_t tag, bool loop, std::uint16_t* channelOut);
    // Assigns and starts a sound on the mixer's first free channel, without
    // category or place; the caller marks the channel's record as its own.
    int PlayOnFreeChannel(CWaveData* sound, std::uint16_t* channelOut, int* channelTaken);
    bool CategoryOn(TSoundCategory category) const;
    bool IsSuspended() const;
    int ChooseChannel(TSoundCategory category, int kind, std::uint8_t priority, int distance, int listenerX,
                      int listenerY, bool kindFull);
    // Stops a channel; its record is freed even while the end callback is
    // not installed.
    void StopChannelNow(int channel);
    void ApplyPlace(int channel, int listenerX, int listenerY, int x, int y, bool wide, bool deferred);
    float EffectFor(int channel, int listenerX, int listenerY) const;
    bool OpenMixer(int channels);
    void NumberChannels();
    void RefreshViewSize();
    std::uint8_t KindPriority(int kind) const;

    std::unique_ptr<CDSoundOut> m_mixer;
    ESoundMixerKind m_kind = ESoundMixerKind::None;
    std::vector<TSoundChannelRecord> m_channels;
    std::array<TCategoryList, 5> m_categories;
    std::array<std::uint16_t, kSoundKindCount + 1> m_kindCount{};
    std::array<std::uint8_t, kSoundKindCount + 1> m_kindPriority{};
    bool m_effectsOn = false;
    float m_environmentLevel = 0.0f;
    bool m_giveBack = false;
    DWORD m_hardwareBuffers = 0;
    DWORD m_hardwareMemory = 0;
    int m_savedLeft = -1;
    int m_savedRight = -1;
    BYTE m_savedSpeakers = 0;
    bool m_speakersSaved = false;
    bool m_movieMode = false;
    bool m_mixerReplaced = false;
    bool m_ambientPlaying = false;
    bool m_mixing = false;
    int m_viewWidth = 640;
    int m_viewHeight = 480;
    bool m_viewSizeFixed = false;
    int m_listenerX = 0;
    int m_listenerY = 0;
    std::uint32_t m_started = 0;
};

// The running sound system, null while sound is off.
CSoundSystem* GetSoundSystem();
// InitSound / DoneSound: starts and ends the one sound system.
std::uint32_t InitSound();
void DoneSound();

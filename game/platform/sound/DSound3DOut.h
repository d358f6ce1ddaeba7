// CDSound3DOut: the game's sound device with 3D sound. Every channel buffer
// carries 3D settings in head-relative mode (its place is given relative to
// the listener), the device has a listener, and the speaker configuration can
// be read, set and named. Positions and distances are signed 16-bit numbers
// in hundredths of a distance unit. Channel volumes and balances do nothing
// here: the place of the sound sets them.
#pragma once

#include "game/platform/sound/DSoundOut.h"

// The buffer flags of a channel of the 3D device: position notifications,
// volume and 3D settings, no balance.
constexpr DWORD DSOUND3D_CHANNEL_FLAGS = 0x14190;

// The caller's buffer for a speaker configuration name holds this many bytes.
constexpr int DSOUND_SPEAKER_NAME_BYTES = 45;

class CDSound3DOut : public CDSoundOut {
public:
    // `bReducedFormat` plays the channels one rate step lower and in mono.
    CDSound3DOut(HWND hWnd, bool bReducedFormat, bool bWantEnvironment);
    ~CDSound3DOut() override;

    int Open(int nChannels, TSampleFormat format, int nUnused, int nDevice) override;
    int Update() override;
    int SetFormat(TSampleFormat format) override;
    int AssignSound(CWaveData* pSound, int nChannel) override;
    int SetChannelVolume(int nChannel, int nLevel) override;
    int SetChannelBalance(int nChannel, int nBalance) override;

    // Speaker configuration codes 0..8 (see the name table).
    int GetSpeakerConfig(BYTE* pCode);
    int SetSpeakerConfig(BYTE nCode);
    // Copies the name of a code ("INVALID!" for one outside the table) into a
    // buffer of DSOUND_SPEAKER_NAME_BYTES bytes.
    int GetSpeakerConfigName(BYTE nCode, char* pBuffer);

    // A nonzero `bDeferred` waits for the next CommitDeferred or Update.
    int SetListenerPosition(std::int16_t x, std::int16_t y, std::int16_t z, int bDeferred);
    int SetListenerOrientation(std::int16_t frontX, std::int16_t frontY, std::int16_t frontZ,
                               std::int16_t topX, std::int16_t topY, std::int16_t topZ, int bDeferred);
    int CommitDeferred();
    int SetChannelPosition(int nChannel, std::int16_t x, std::int16_t y, std::int16_t z, int bDeferred);
    int SetChannelMinDistance(int nChannel, std::int16_t nDistance, int bDeferred);
    int SetChannelMaxDistance(int nChannel, std::int16_t nDistance, int bDeferred);

    bool HasDeferredSettings() const { return m_bDeferredPending; }

private:
    // The checks of a 3D channel operation: 0 and the channel's buffer with 3D
    // settings (null when it has none), or the code.
    int Channel3D(int nChannel, CSoundBuffer** ppBuffer) const;

    bool m_bReducedFormat;
    bool m_bListener = false;
    bool m_bDeferredPending = false;
};

/*
 * Adds a listener and placed channels to the sound device. Opening puts every channel buffer into
 * head-relative mode, and assigning a sound hands that 3D ability on to the channel, which the
 * position and distance setters then look up. Settings can take effect at once or be deferred; a
 * deferred one raises a shared flag that makes the next Update commit everything pending in the
 * mixer.
 */
#include "game/platform/sound/DSound3DOut.h"

#include <cstring>

namespace {

// Turns the callers' integer steps into distance units: 250 becomes 2.5, and the 16-bit range
// reaches about 327.67.
constexpr float kUnitsPerStep = 0.01f;

struct TSpeakerConfig {
    DWORD dwConfig;
    const char* pszName;
};

// The index in this table is the speaker code that callers use, so the order must stay. In the
// entries with an arc, the upper 16 bits hold the degrees: 0x14 is 20. The longest name takes 44
// characters and its zero, which just fills DSOUND_SPEAKER_NAME_BYTES; a longer one would overrun
// the callers' buffers.
constexpr TSpeakerConfig kSpeakerConfigs[9] = {
    {SOUNDSPEAKER_STEREO, "Stereo speakers"},
    {0x50004, "Stereo speakers with an arc over 5 degrees"},
    {0xA0004, "Stereo speakers with an arc over 10 degrees"},
    {0x140004, "Stereo speakers with an arc over 20 degrees"},
    {0xB40004, "Stereo speakers with an arc over 180 degrees"},
    {SOUNDSPEAKER_HEADPHONE, "Headphones"},
    {SOUNDSPEAKER_QUAD, "Quadrophonic speakers"},
    {SOUNDSPEAKER_SURROUND, "Surround speakers"},
    {SOUNDSPEAKER_MONO, "Mono speakers"},
};

const char kInvalidSpeakers[] = "INVALID!";

TSoundVector Scaled(std::int16_t x, std::int16_t y, std::int16_t z) {
    return {x * kUnitsPerStep, y * kUnitsPerStep, z * kUnitsPerStep};
}

} // namespace

CDSound3DOut::CDSound3DOut(HWND hWnd, bool bReducedFormat, bool bWantEnvironment)
    : CDSoundOut(hWnd, bWantEnvironment), m_bReducedFormat(bReducedFormat) {
    m_dwChannelFlags = DSOUND3D_CHANNEL_FLAGS;
}

CDSound3DOut::~CDSound3DOut() {
    m_bListener = false;
}

int CDSound3DOut::Open(int nChannels, TSampleFormat format, int nUnused, int nDevice) {
    // Cleared first, so that a failed reopening leaves neither a listener nor a pending commit
    // from the previous one.
    m_bListener = false;
    m_bDeferredPending = false;
    const int rc = CDSoundOut::Open(nChannels, format, nUnused, nDevice);
    if (rc != 0 && rc != DSOUND_EMULATED)
        return rc;
    // The listener stands at the origin; every channel is placed relative to it.
    m_pMixer->SetListenerPosition({0.0f, 0.0f, 0.0f}, false);
    m_bListener = true;
    for (const std::unique_ptr<TChannelResources>& r : m_resources) {
        // One buffer that refuses head-relative mode fails the whole opening.
        if (!r->pBuffer->Set3DMode(SOUND3D_MODE_HEADRELATIVE, false)) {
            m_bOpen = false;
            return DSOUND_UNUSABLE;
        }
        // CDSoundOut::AssignSound copies this mark into the channel, where Channel3D reads it.
        r->b3D = true;
    }
    return rc;
}

int CDSound3DOut::SetFormat(TSampleFormat format) {
    const int rc = CDSoundOut::SetFormat(format);
    // Only the channels' format is lowered; m_nFormat keeps the requested one. Format 9, for
    // example, gives channel format 4. Numbers outside 4 to 11 keep the channel format that the
    // base class left.
    if (rc == 0 && m_bReducedFormat) {
        // One rate step lower, in mono: 4 and 5 become 0, 6 and 7 become 2 ...
        switch (m_nFormat) {
        case 4:
        case 5:
            m_nChannelFormat = 0;
            break;
        case 6:
        case 7:
            m_nChannelFormat = 2;
            break;
        case 8:
        case 9:
            m_nChannelFormat = 4;
            break;
        case 10:
        case 11:
            m_nChannelFormat = 6;
            break;
        default:
            break;
        }
    }
    return rc;
}

int CDSound3DOut::AssignSound(CWaveData* pSound, int nChannel) {
    const int rc = CDSoundOut::AssignSound(pSound, nChannel);
    if (rc != 0 || !pSound)
        return rc;
    // Read after the base call, which has rebuilt the channel record. The new sound starts at the
    // listener's place instead of where the buffer's previous sound was left.
    const TDSoundChannel& c = m_channels[WORD(nChannel)];
    if (c.b3D)
        c.pBuffer->Set3DPosition({0.0f, 0.0f, 0.0f}, false);
    return 0;
}

int CDSound3DOut::Update() {
    const int rc = CDSoundOut::Update();
    // Runs after the base update, so deferred settings made by a callback during that update are
    // committed in the same call.
    if (m_bDeferredPending)
        CommitDeferred();
    return rc;
}

// Succeeds without checking the channel. The base class's SetChannelVolumes goes through this
// method and SetChannelBalance, so it has no effect here either.
int CDSound3DOut::SetChannelVolume(int, int) {
    return 0;
}

int CDSound3DOut::SetChannelBalance(int, int) {
    return 0;
}

int CDSound3DOut::GetSpeakerConfig(BYTE* pCode) {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    const DWORD config = m_pMixer->GetSpeakerConfig();
    // A configuration that matches no table entry exactly gives DSOUND_BAD_SPEAKERS and leaves
    // *pCode as it was.
    for (BYTE code = 0; code < 9; ++code) {
        if (kSpeakerConfigs[code].dwConfig == config) {
            if (pCode)
                *pCode = code;
            return 0;
        }
    }
    return DSOUND_BAD_SPEAKERS;
}

int CDSound3DOut::SetSpeakerConfig(BYTE nCode) {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    if (nCode > 8)
        return DSOUND_BAD_SPEAKERS;
    m_pMixer->SetSpeakerConfig(kSpeakerConfigs[nCode].dwConfig);
    return 0;
}

int CDSound3DOut::GetSpeakerConfigName(BYTE nCode, char* pBuffer) {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    // An unknown code is not an error here: the caller gets the placeholder name and a result of
    // 0.
    const char* name = nCode <= 8 ? kSpeakerConfigs[nCode].pszName : kInvalidSpeakers;
    if (pBuffer)
        std::memcpy(pBuffer, name, std::strlen(name) + 1);
    return 0;
}

int CDSound3DOut::SetListenerPosition(std::int16_t x, std::int16_t y, std::int16_t z, int bDeferred) {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    if (!m_bListener)
        return 0;
    m_pMixer->SetListenerPosition(Scaled(x, y, z), bDeferred != 0);
    if (bDeferred)
        m_bDeferredPending = true;
    return 0;
}

int CDSound3DOut::SetListenerOrientation(std::int16_t frontX, std::int16_t frontY, std::int16_t frontZ,
                                         std::int16_t topX, std::int16_t topY, std::int16_t topZ,
                                         int bDeferred) {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    if (!m_bListener)
        return 0;
    // The two vectors give directions, not places, so they are passed on without the kUnitsPerStep
    // scaling.
    m_pMixer->SetListenerOrientation({float(frontX), float(frontY), float(frontZ)},
                                     {float(topX), float(topY), float(topZ)}, bDeferred != 0);
    if (bDeferred)
        m_bDeferredPending = true;
    return 0;
}

int CDSound3DOut::CommitDeferred() {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    m_pMixer->CommitDeferred();
    m_bDeferredPending = false;
    return 0;
}

// Callers must treat two outcomes apart: a nonzero code is an error to return, while 0 with a null
// buffer means a channel without 3D settings, for which the setters quietly succeed.
int CDSound3DOut::Channel3D(int nChannel, CSoundBuffer** ppBuffer) const {
    if (const int rc = CheckChannel(nChannel, true))
        return rc;
    const TDSoundChannel& c = m_channels[WORD(nChannel)];
    *ppBuffer = c.b3D ? c.pBuffer : nullptr;
    return 0;
}

int CDSound3DOut::SetChannelPosition(int nChannel, std::int16_t x, std::int16_t y, std::int16_t z,
                                     int bDeferred) {
    CSoundBuffer* buffer = nullptr;
    if (const int rc = Channel3D(nChannel, &buffer))
        return rc;
    if (!buffer)
        return 0;
    buffer->Set3DPosition(Scaled(x, y, z), bDeferred != 0);
    if (bDeferred)
        m_bDeferredPending = true;
    return 0;
}

int CDSound3DOut::SetChannelMinDistance(int nChannel, std::int16_t nDistance, int bDeferred) {
    CSoundBuffer* buffer = nullptr;
    if (const int rc = Channel3D(nChannel, &buffer))
        return rc;
    if (!buffer)
        return 0;
    // Distances use the same hundredths as positions, so 150 means 1.5 units.
    buffer->SetMinDistance(nDistance * kUnitsPerStep, bDeferred != 0);
    if (bDeferred)
        m_bDeferredPending = true;
    return 0;
}

int CDSound3DOut::SetChannelMaxDistance(int nChannel, std::int16_t nDistance, int bDeferred) {
    CSoundBuffer* buffer = nullptr;
    if (const int rc = Channel3D(nChannel, &buffer))
        return rc;
    if (!buffer)
        return 0;
    buffer->SetMaxDistance(nDistance * kUnitsPerStep, bDeferred != 0);
    if (bDeferred)
        m_bDeferredPending = true;
    return 0;
}

// The device: the list of outputs, opening with its format, the master
// volume, static sounds, the room reverb and closing. The channels and their
// streaming threads are in DSoundChannels.cpp.
#include "game/platform/sound/DSoundOut.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// Output formats from the most to the least wanted.
constexpr TSampleFormat kFormatPreference[] = {11, 10, 7, 6, 9, 8, 5, 4, 3, 2, 1, 0, SAMPLEFORMAT_NONE};

// The room reverb of each preset: environment, volume, decay time, damping.
struct TEnvironmentPreset {
    std::int32_t nEnvironment;
    float fVolume;
    float fDecayTime;
    float fDamping;
};

// Indexed by preset number, which is not the environment number: presets 0 and 1 both use
// environment 0, and preset 2 uses environment 1. Preset 0 has zero volume, so falling back to it
// silences the reverb.
constexpr TEnvironmentPreset kPresets[27] = {
    {0, 0.0f, 0.1f, 1.0f},        {0, 0.5f, 1.493f, 0.5f},       {1, 0.25f, 0.1f, 0.0f},
    {2, 0.417f, 0.4f, 0.666f},    {3, 0.653f, 1.499f, 0.166f},   {4, 0.208f, 0.478f, 0.0f},
    {5, 0.5f, 2.309f, 0.888f},    {6, 0.403f, 4.279f, 0.5f},     {7, 0.5f, 3.961f, 0.5f},
    {8, 0.5f, 2.886f, 1.304f},    {9, 0.361f, 7.284f, 0.332f},   {10, 0.5f, 10.0f, 0.3f},
    {11, 0.153f, 0.259f, 2.0f},   {12, 0.361f, 1.493f, 0.0f},    {13, 0.444f, 2.697f, 0.638f},
    {14, 0.25f, 1.752f, 0.776f},  {15, 0.111f, 3.145f, 0.472f},  {16, 0.111f, 2.767f, 0.224f},
    {17, 0.194f, 7.841f, 0.472f}, {18, 1.0f, 1.499f, 0.5f},      {19, 0.097f, 2.767f, 0.224f},
    {19, 0.097f, 2.767f, 0.224f}, {21, 0.652f, 2.886f, 0.25f},   {22, 1.0f, 1.499f, 0.0f},
    {23, 0.875f, 8.392f, 1.388f}, {24, 0.139f, 17.234f, 0.666f}, {25, 0.486f, 7.563f, 0.806f},
};

// Preset 0 for numbers outside the table.
const TEnvironmentPreset& Preset(int nPreset) {
    return kPresets[(nPreset < 0 || nPreset > 26) ? 0 : nPreset];
}

} // namespace

// Gives the size of one streaming segment for a format. Open makes each channel's buffer three of
// these: format 7 gives 8192, so a buffer of 24576 bytes. Format 11 and any number not listed take
// the default.
DWORD DSoundSegmentBytes(TSampleFormat format) {
    switch (format) {
    case 0:
        return 1024;
    case 1:
    case 2:
    case 4:
        return 2048;
    case 3:
    case 5:
    case 6:
    case 8:
        return 4096;
    case 7:
    case 9:
    case 10:
        return 8192;
    default:
        return 16384;
    }
}

// Builds the pass-through tables and the device list, but opens nothing: the mixer, the buffers
// and the threads are made in Open. The window handle is not used.
CDSoundOut::CDSoundOut(HWND, bool bWantEnvironment) : m_bWantEnvironment(bWantEnvironment) {
    // The conversion tables pass samples through unchanged: 16-bit samples are
    // looked up by their top 12 bits, bytes by their value.
    m_table16.resize(2 * VOLUME_TABLE16_ENTRIES);
    m_table8.resize(2 * VOLUME_TABLE8_ENTRIES);
    // Both halves of the table get the same values. Entry 0x800 becomes 0x8000, which is -32768 as
    // a signed sample, so the upper half of the indexes covers the negative samples.
    for (int i = 0; i < VOLUME_TABLE16_ENTRIES; ++i)
        m_table16[i] = m_table16[i + VOLUME_TABLE16_ENTRIES] = std::int16_t(std::uint16_t(i * 16));
    for (int i = 0; i < VOLUME_TABLE8_ENTRIES; ++i)
        m_table8[i] = m_table8[i + VOLUME_TABLE8_ENTRIES] = std::uint8_t(i);

    // The outputs: each device the wave-out layer has, then the default one.
    WAVEOUTCAPS caps{};
    m_bHasDefault = waveOutGetDevCaps(WAVE_MAPPER, &caps, sizeof caps) == MMSYSERR_NOERROR;
    const std::string defaultName = m_bHasDefault ? caps.szPname : "";
    const UINT count = waveOutGetNumDevs();
    if (count == 0 && !m_bHasDefault)
        return; // nothing to play on: the device stays unusable
    for (UINT i = 0; i < count; ++i) {
        WAVEOUTCAPS deviceCaps{};
        const bool named = waveOutGetDevCaps(i, &deviceCaps, sizeof deviceCaps) == MMSYSERR_NOERROR;
        // A device whose name can't be read is still listed, with an empty name, so that an index
        // in the list stays equal to the wave-out device number.
        m_devices.push_back({i, named ? deviceCaps.szPname : ""});
    }
    m_nDeviceCount = int(count);
    // The default output sits just past the numbered ones, at index m_nDeviceCount. It is added
    // even when there is no default, so that index always exists here; m_bHasDefault tells whether
    // it may be used.
    m_devices.push_back({WAVE_MAPPER, defaultName});
    m_bOpen = true;
}

CDSoundOut::~CDSoundOut() {
    // The game hears nothing of a device that is going away.
    m_bHoldCallbacks = true;
    CloseDevice();
}

// True only with a mixer, its capabilities and the primary output all in place. Most methods test
// this first, so Open must set all of these before it calls SetFormat, and CloseDevice must keep
// them until its last use of the mixer.
bool CDSoundOut::IsReady() const {
    return m_bOpen && m_pMixer && m_bPrimary && m_bCaps;
}

int CDSoundOut::GetDeviceCount() {
    return m_nDeviceCount;
}

// Takes -1 for the default output and 0 to m_nDeviceCount - 1 for the others. Returns null for any
// other number, or for -1 without a default. The text belongs to the device list, so the caller
// must not free it.
const char* CDSoundOut::GetDeviceName(int nDevice) {
    if (nDevice == -1)
        return m_bHasDefault ? m_devices[std::size_t(m_nDeviceCount)].description.c_str() : nullptr;
    if (nDevice < 0 || nDevice >= m_nDeviceCount)
        return nullptr;
    return m_devices[std::size_t(nDevice)].description.c_str();
}

// Sets up the mixer, the format, the reverb, then one buffer and one thread for each channel, and
// returns 0 on success. Each step relies on the ones before it, and a failure on the way tears
// down what was already built. The third argument is ignored.
int CDSoundOut::Open(int nChannels, TSampleFormat format, int, int nDevice) {
    if (!m_bOpen)
        return DSOUND_UNUSABLE;
    // A second open starts from a closed device.
    if (m_pMixer)
        CloseDevice();
    // The upper limit matches SetChannelReverbMix, which narrows channel numbers to a WORD.
    const int channels = std::clamp(nChannels, 0, 0xFFFF);
    UINT device;
    if (nDevice == -1 && m_bHasDefault) {
        device = WAVE_MAPPER;
    } else if (nDevice >= 0 && nDevice < m_nDeviceCount) {
        device = m_devices[std::size_t(nDevice)].uDevice;
    } else {
        // A bad device number marks the whole object unusable, so later calls to Open fail at
        // once. A mixer that can't be created leaves m_bOpen set, and Open may be tried again.
        m_bOpen = false;
        return DSOUND_BAD_DEVICE;
    }

    m_pMixer = std::make_unique<CSoundMixer>();
    if (m_pMixer->Create(device) != SOUNDMIX_OK || m_pMixer->GetCaps(&m_caps) != SOUNDMIX_OK) {
        m_pMixer.reset();
        return DSOUND_NOT_OPEN;
    }
    m_bCaps = true;
    // The mixer's output stands for the primary buffer.
    m_bPrimary = true;
    if (SetFormat(format) != 0) {
        CloseDevice();
        return DSOUND_BAD_DEVICE;
    }
    StartPrimary();
    // Everything is mixed in software: there are no hardware facts to keep.

    m_dwSegment = DSoundSegmentBytes(m_nChannelFormat);
    // The size follows m_nChannelFormat, which SetFormat may have chosen in place of the requested
    // format. The reverb has to be enabled before the loop below, because each channel copies
    // m_bEnvironmentActive into its resources.
    m_dwBufferSize = 3 * m_dwSegment;
    if (m_bWantEnvironment)
        EnableEnvironment();

    m_channels.assign(std::size_t(channels), TDSoundChannel{});
    // Reserving the full count keeps the vector from reallocating while threads started earlier in
    // the loop are running. The resources themselves are on the heap, so the pointer given to a
    // thread stays valid until CloseDevice clears the list.
    m_resources.reserve(std::size_t(channels));
    for (int i = 0; i < channels; ++i) {
        auto resources = std::make_unique<TChannelResources>();
        resources->pBuffer = m_pMixer->CreateBuffer(m_dwChannelFlags, m_nChannelFormat, m_dwBufferSize);
        // One signal at the end of each segment and one when the buffer stops. With 16384-byte
        // segments the positions are 16384, 32768 and 49151: the last is one byte short of the
        // 49152-byte end, so it still lies inside the buffer.
        const TSoundNotifyPosition notify[4] = {
            {m_dwSegment, &resources->signals, CChannelSignals::SegmentDone},
            {2 * m_dwSegment, &resources->signals, CChannelSignals::SegmentDone},
            {3 * m_dwSegment - 1, &resources->signals, CChannelSignals::SegmentDone},
            {SOUNDNOTIFY_STOP, &resources->signals, CChannelSignals::BufferStopped},
        };
        if (!resources->pBuffer || !resources->pBuffer->SetNotificationPositions(notify, 4)) {
            // This buffer is not in m_resources yet, so CloseDevice would not release it.
            if (resources->pBuffer)
                m_pMixer->ReleaseBuffer(resources->pBuffer);
            CloseDevice();
            // Cleared only after CloseDevice, which needs IsReady, and so m_bOpen, to stop the
            // channels and switch the reverb off.
            m_bOpen = false;
            return DSOUND_UNUSABLE;
        }
        resources->bReverb = m_bEnvironmentActive;
        m_resources.push_back(std::move(resources));
        // The thread starts suspended: it waits for its channel's first play.
        try {
            // The resources are already in the list here, so if the thread can't start,
            // CloseDevice still finds and releases the buffer.
            m_resources.back()->thread =
                std::thread(&CDSoundOut::StreamLoop, this, i, m_resources.back().get());
        } catch (const std::system_error&) {
            CloseDevice();
            m_bOpen = false;
            return DSOUND_UNUSABLE;
        }
        ++m_nLiveThreads;
    }
    return 0;
}

// Stops the channels, ends the threads, releases the buffers and drops the mixer, in that order.
// It also cleans up after an Open that failed halfway, and with nothing open it finds only empty
// lists. The callback hold is put back to its former value at the end, so the destructor's hold
// stays on.
void CDSoundOut::CloseDevice() {
    const bool hold = m_bHoldCallbacks;
    m_bHoldCallbacks = true;
    if (IsReady()) {
        m_bAllPaused = false;
        // Both sizes are checked because Open creates all channel records first. If the buffer for
        // channel 3 of 8 fails, there are 8 records but only 3 resources.
        for (int i = 0; i < int(m_channels.size()) && i < int(m_resources.size()); ++i) {
            StopChannel(i);
            FreeChannel(i);
        }
    }
    // Each thread leaves at its quit signal; closing waits for every one.
    for (const std::unique_ptr<TChannelResources>& r : m_resources)
        r->signals.Set(CChannelSignals::Quit);
    // All quit signals are sent before the first join, so the threads wind down together. A thread
    // that never started is not joinable and is skipped. The buffers are released only after this,
    // when no streaming thread can still be using them.
    for (const std::unique_ptr<TChannelResources>& r : m_resources)
        if (r->thread.joinable())
            r->thread.join();
    for (const std::unique_ptr<TChannelResources>& r : m_resources)
        if (r->pBuffer && m_pMixer)
            m_pMixer->ReleaseBuffer(r->pBuffer);
    m_resources.clear();
    m_channels.clear();
    // Must come before the mixer is reset, since it calls the mixer. m_bWantEnvironment is left
    // alone, so the next Open enables the reverb again if it was wanted.
    if (IsReady())
        DisableEnvironment();
    m_pMixer.reset();
    m_bPrimary = false;
    m_bCaps = false;
    m_nFormat = SAMPLEFORMAT_NONE;
    m_nChannelFormat = SAMPLEFORMAT_NONE;
    m_dwSegment = 0;
    m_dwBufferSize = 0;
    m_bAllPaused = false;
    m_bResuming = false;
    m_bHoldCallbacks = hold;
}

// Passing -1, or a format the capabilities rule out, selects the best supported one instead of
// failing. The format fields change only once the mixer has accepted the format.
int CDSoundOut::SetFormat(TSampleFormat format) {
    if (!IsReady())
        return DSOUND_UNUSABLE;
    if (format == -1 || !CapsSupportFormat(format, m_caps))
        format = ChooseFormat(m_caps);
    if (format == SAMPLEFORMAT_NONE)
        return DSOUND_NO_FORMAT;
    if (m_pMixer->SetFormat(format) != SOUNDMIX_OK)
        return DSOUND_NO_FORMAT;
    m_nFormat = format;
    m_nChannelFormat = format;
    return 0;
}

// Only the stereo and 16-bit flags are checked, so an 8-bit mono format always passes.
bool CDSoundOut::CapsSupportFormat(TSampleFormat format, const TSoundCaps& caps) {
    if (IsStereoFormat(format) && !(caps.dwFlags & SOUNDCAPS_PRIMARYSTEREO))
        return false;
    if (Is16BitFormat(format) && !(caps.dwFlags & SOUNDCAPS_PRIMARY16BIT))
        return false;
    return true;
}

// Returns the first entry of the preference list that the capabilities allow. The closing
// SAMPLEFORMAT_NONE ends the search when nothing else fits.
TSampleFormat CDSoundOut::ChooseFormat(const TSoundCaps& caps) {
    for (TSampleFormat format : kFormatPreference)
        if (format == SAMPLEFORMAT_NONE || CapsSupportFormat(format, caps))
            return format;
    return SAMPLEFORMAT_NONE;
}

bool CDSoundOut::IsFormatSupported(TSampleFormat format) const {
    return IsReady() && CapsSupportFormat(format, m_caps);
}

TSampleFormat CDSoundOut::GetBestFormat() const {
    return IsReady() ? ChooseFormat(m_caps) : SAMPLEFORMAT_NONE;
}

TSampleFormat CDSoundOut::GetFormat() const {
    return m_nFormat;
}

bool CDSoundOut::GetPauseState() const {
    return m_bAllPaused;
}

bool CDSoundOut::IsPaused() const {
    return IsReady() && m_bAllPaused;
}

// Only the environment flag is really tested. Once the device is ready, a query without that flag
// is answered with true.
bool CDSoundOut::HasCaps(DWORD dwFlags) const {
    if (!IsReady())
        return false;
    return !(dwFlags & DSOUND_CAPS_ENVIRONMENT) || m_bEnvironmentActive;
}

int CDSoundOut::StartPrimary() {
    if (!IsReady() || m_pMixer->Play() != SOUNDMIX_OK)
        return DSOUND_UNUSABLE;
    return 0;
}

// The mixer has one volume and one balance, so the louder side sets the volume and the balance
// lowers the other. With levels of -600 left and 0 right, the volume is 0 and the balance 600. A
// mono format skips the balance and plays at the louder level. GetMasterVolume reverses this.
int CDSoundOut::SetMasterVolume(int nLeft, int nRight) {
    if (!IsReady())
        return DSOUND_UNUSABLE;
    const LONG left = VolumeToLevel(WORD(std::clamp(nLeft, 0, 0xFFFF)));
    const LONG right = VolumeToLevel(WORD(std::clamp(nRight, 0, 0xFFFF)));
    if (IsStereoFormat(m_nFormat) &&
        m_pMixer->SetPan(std::clamp(right - left, SOUNDBALANCE_LEFT, SOUNDBALANCE_RIGHT)) != SOUNDMIX_OK)
        return DSOUND_REFUSED;
    if (m_pMixer->SetVolume(std::max(left, right)) != SOUNDMIX_OK)
        return DSOUND_REFUSED;
    return 0;
}

// Sets the volume alone and leaves any balance from SetMasterVolume as it was.
int CDSoundOut::SetMasterVolumeMono(int nVolume) {
    if (!IsReady())
        return DSOUND_UNUSABLE;
    if (m_pMixer->SetVolume(VolumeToLevel(WORD(std::clamp(nVolume, 0, 0xFFFF)))) != SOUNDMIX_OK)
        return DSOUND_REFUSED;
    return 0;
}

// Rebuilds the two sides from volume and balance: volume 0 with balance 600 gives -600 left and 0
// right. The lowered side stops at SOUNDLEVEL_SILENT. Either pointer may be null if that side is
// not wanted.
int CDSoundOut::GetMasterVolume(int* pLeft, int* pRight) {
    if (!IsReady())
        return DSOUND_UNUSABLE;
    const LONG volume = m_pMixer->GetVolume();
    const LONG balance = IsStereoFormat(m_nFormat) ? m_pMixer->GetPan() : 0;
    LONG left = volume;
    LONG right = volume;
    if (balance < 0)
        right = std::max(volume + balance, SOUNDLEVEL_SILENT);
    else if (balance > 0)
        left = std::max(volume - balance, SOUNDLEVEL_SILENT);
    if (pLeft)
        *pLeft = LevelToVolume(left);
    if (pRight)
        *pRight = LevelToVolume(right);
    return 0;
}

// Never succeeds: the checks only decide which error the caller gets. UnloadStaticSound answers in
// the same way.
int CDSoundOut::LoadStaticSound(CWaveData* pSound) {
    if (!IsReady())
        return DSOUND_UNUSABLE;
    if (!pSound || !pSound->IsLoaded())
        return DSOUND_BAD_SOUND;
    // Static copies live in hardware buffers, and the mixer has none.
    return DSOUND_NO_HARDWARE;
}

int CDSoundOut::UnloadStaticSound(CWaveData* pSound) {
    if (!IsReady())
        return DSOUND_UNUSABLE;
    if (!pSound || !pSound->IsLoaded())
        return DSOUND_BAD_SOUND;
    return DSOUND_NO_HARDWARE;
}

DWORD CDSoundOut::MeasureHardwareRate() {
    // Only hardware static buffers are measured, and there are none.
    return 0;
}

int CDSoundOut::EnableEnvironment() {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    m_bWantEnvironment = true;
    m_bEnvironmentActive = false;
    m_pMixer->EnableReverb(true);
    // Must be set before the preset call, which refuses while the environment is inactive. Preset
    // 0 has zero volume, so the reverb stays silent until another preset or volume is set.
    m_bEnvironmentActive = true;
    SetEnvironmentPreset(0);
    return 0;
}

int CDSoundOut::DisableEnvironment() {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    m_bEnvironmentActive = false;
    m_pMixer->EnableReverb(false);
    return 0;
}

// Replaces all four reverb values at once, including any set one by one before. A number outside
// the table, such as 30, applies preset 0.
int CDSoundOut::SetEnvironmentPreset(int nPreset) {
    if (!m_bEnvironmentActive || !m_pMixer)
        return DSOUND_REFUSED;
    const TEnvironmentPreset& preset = Preset(nPreset);
    TReverbParams params;
    params.nEnvironment = preset.nEnvironment;
    params.fVolume = preset.fVolume;
    params.fDecayTime = preset.fDecayTime;
    params.fDamping = preset.fDamping;
    m_pMixer->SetReverb(params);
    return 0;
}

// Takes a preset number but uses only its environment: 2 selects environment 1. Volume, decay time
// and damping are read back from the mixer and kept, as the three setters below also do with the
// values they don't change.
int CDSoundOut::SetEnvironment(int nPreset) {
    if (!m_bEnvironmentActive || !m_pMixer)
        return DSOUND_REFUSED;
    TReverbParams params = m_pMixer->GetReverb();
    params.nEnvironment = Preset(nPreset).nEnvironment;
    m_pMixer->SetReverb(params);
    return 0;
}

int CDSoundOut::SetReverbVolume(float fVolume) {
    if (!m_bEnvironmentActive || !m_pMixer)
        return DSOUND_REFUSED;
    TReverbParams params = m_pMixer->GetReverb();
    params.fVolume = std::clamp(fVolume, 0.0f, 1.0f);
    m_pMixer->SetReverb(params);
    return 0;
}

int CDSoundOut::SetReverbDecayTime(float fSeconds) {
    if (!m_bEnvironmentActive || !m_pMixer)
        return DSOUND_REFUSED;
    TReverbParams params = m_pMixer->GetReverb();
    // Every decay time in the preset table lies within this range, the longest being 17.234
    // seconds.
    params.fDecayTime = std::clamp(fSeconds, 0.1f, 20.0f);
    m_pMixer->SetReverb(params);
    return 0;
}

int CDSoundOut::SetReverbDamping(float fDamping) {
    if (!m_bEnvironmentActive || !m_pMixer)
        return DSOUND_REFUSED;
    TReverbParams params = m_pMixer->GetReverb();
    params.fDamping = std::clamp(fDamping, 0.0f, 2.0f);
    m_pMixer->SetReverb(params);
    return 0;
}

int CDSoundOut::SetChannelReverbMix(int nChannel, float fMix) {
    if (!m_bEnvironmentActive || !IsReady())
        return DSOUND_REFUSED;
    // A negative number turns into a large one: -1 becomes 65535. Open allows at most 65535
    // channels, so the highest index is 65534 and the check below refuses it.
    const WORD channel = WORD(nChannel);
    if (channel >= m_channels.size())
        return DSOUND_REFUSED;
    const TDSoundChannel& c = m_channels[channel];
    if (!c.bReverb || !c.pBuffer)
        return DSOUND_REFUSED;
    // The automatic mix is a marker, not an amount, so it is passed on without clamping, which
    // could change it.
    c.pBuffer->SetReverbMix(fMix == SOUNDREVERB_MIX_AUTO ? fMix : std::clamp(fMix, 0.0f, 1.0f));
    return 0;
}

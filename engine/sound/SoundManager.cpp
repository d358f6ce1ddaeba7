/*
 * Keeps a table of channels, each owning one wave sound with its position, volumes, balance and
 * prebuilt volume table, and answers device operations with fixed refusals for a derived device to
 * override. CreateChannels sizes the table, Attach puts a sound on a channel and works out its
 * length and volume table, and Start and Stop move the channel in and out of the playing count.
 * One recursive lock guards the table, and notifications go out while it is held. Helpers such as
 * FreeChannel and LeavePlaying neither lock nor check the index, so their callers do both first.
 */
#include "engine/sound/SoundManager.h"

#include <algorithm>

CSoundManager::CSoundManager() = default;

CSoundManager::~CSoundManager() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int i = 0; i < m_nChannels; ++i)
        FreeChannel(i);
}

bool CSoundManager::IsOpen() const {
    return m_bOpen;
}
int CSoundManager::SetBufferFrames(DWORD) {
    return SOUND_NOT_SUPPORTED;
}
int CSoundManager::GetDeviceCount() {
    return 0;
}
const char* CSoundManager::GetDeviceName(int) {
    return nullptr;
}
int CSoundManager::SetDevice(int) {
    return SOUND_NOT_SUPPORTED;
}
int CSoundManager::Reserved6() {
    return SOUND_NOT_SUPPORTED;
}
int CSoundManager::Init(int, TSampleFormat, int, int) {
    return SOUND_NOT_SUPPORTED;
}
int CSoundManager::Update() {
    return SOUND_NOT_SUPPORTED;
}
bool CSoundManager::HasVolumeControl(int) const {
    return false;
}
TSampleFormat CSoundManager::GetFormat() const {
    return m_nOutputFormat;
}
TSampleFormat CSoundManager::ChooseFormat() const {
    return SAMPLEFORMAT_NONE;
}
bool CSoundManager::Supports(int) const {
    return false;
}
bool CSoundManager::IsDeviceOpen() const {
    return false;
}
int CSoundManager::LoadStaticSound(CWaveData*) {
    return SOUND_NOT_SUPPORTED;
}
int CSoundManager::UnloadStaticSound(CWaveData*) {
    return SOUND_NOT_SUPPORTED;
}

// Set under the lock, so a Notify sent under it sees callback, argument and mask change together.
void CSoundManager::SetNotify(TSoundNotify pfnNotify, void* pArgument, int nMask) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_pfnNotify = pfnNotify;
    m_pNotifyArgument = pArgument;
    m_nNotifyMask = pfnNotify ? nMask : 0;
}

void CSoundManager::SetValue(DWORD dwValue) {
    m_dwValue = dwValue;
}
int CSoundManager::Open() {
    return SOUND_NOT_SUPPORTED;
}
int CSoundManager::Pause() {
    return SOUND_NOT_SUPPORTED;
}
bool CSoundManager::IsPaused() const {
    return false;
}
int CSoundManager::Resume() {
    return SOUND_NOT_SUPPORTED;
}
int CSoundManager::Close() {
    return SOUND_NOT_SUPPORTED;
}
int CSoundManager::SetFormat(TSampleFormat) {
    return SOUND_NOT_SUPPORTED;
}
int CSoundManager::SetVolume(int, int) {
    return SOUND_NO_VOLUME;
}
// Goes through the virtual two-sided call, so a device that overrides that one serves this form
// too.
int CSoundManager::SetVolume(int nBoth) {
    return SetVolume(nBoth, nBoth);
}

// The outputs are zeroed although the call fails, so a caller that ignores the result still reads
// defined values. Either pointer may be null.
int CSoundManager::GetVolume(int* pLeft, int* pRight) {
    if (pLeft)
        *pLeft = 0;
    if (pRight)
        *pRight = 0;
    return SOUND_DEVICE_FAILED;
}

int CSoundManager::FindFreeChannel() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_bOpen)
        return SOUND_NOT_OPEN;
    // A channel whose end still waits for its notification is not free, since reusing it would mix
    // up the two sounds' events. A free channel may still hold a stopped sound, which Attach then
    // deletes.
    for (int i = 0; i < m_nChannels; ++i)
        if (!m_channels[i].bPlaying && m_channels[i].nEndCount == 0)
            return i;
    return SOUND_NO_FREE_CHANNEL;
}

void CSoundManager::CreateChannels(int nChannels) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The old sounds must go first: a channel holds its sound as a raw pointer, so replacing the
    // vector's contents would leak them.
    for (int i = 0; i < m_nChannels; ++i)
        FreeChannel(i);
    // The count is kept in 16 signed bits, so it is capped at 32,767; a negative request gives an
    // empty table.
    const int count = std::clamp(nChannels, 0, 0x7FFF);
    m_channels.assign(std::size_t(count), TSoundChannel{});
    m_nChannels = std::int16_t(count);
    m_nPlaying = 0;
    m_nLastChannel = -1;
}

void CSoundManager::FreeChannel(int nChannel) {
    TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    // The playing count has to drop while bPlaying is still set, because the assignment below
    // wipes the flag.
    if (channel.bPlaying)
        LeavePlaying(nChannel);
    delete channel.pSound;
    channel = TSoundChannel{};
}

// Must run again whenever the sound, a volume, a balance or the output format changes, since the
// table has all of them baked in. An empty channel is left alone; its table is built when a sound
// is attached.
void CSoundManager::BuildChannelTable(TSoundChannel& channel) {
    if (!channel.pSound)
        return;
    const TSampleFormat source = channel.pSound->GetFormat();
    const bool source16 = Is16BitFormat(source);
    const int halves = IsStereoFormat(m_nOutputFormat) ? 2 : 1;
    const std::size_t halfBytes =
        source16 ? VOLUME_TABLE16_ENTRIES * sizeof(std::int16_t) : VOLUME_TABLE8_ENTRIES;
    // Both halves are always present: the mono-output routines read only the left one.
    channel.volumeTable.assign(2 * halfBytes + 8, 0);
    // Volumes are stored in 16 bits but read as unsigned, so 40,000 survives the round trip.
    // Balance is zero or negative and only lowers a side: volume 4,096 with left balance -1,000
    // gives 3,096. A sum below 0 is silenced by the table builder.
    const std::int32_t volume[2] = {std::int32_t(std::uint16_t(channel.nLeftVolume)) + channel.nLeftBalance,
                                    std::int32_t(std::uint16_t(channel.nRightVolume)) +
                                        channel.nRightBalance};
    for (int half = 0; half < halves; ++half) {
        std::uint8_t* p = channel.volumeTable.data() + half * halfBytes;
        if (source16)
            BuildVolumeTable16(reinterpret_cast<std::int16_t*>(p), volume[half]);
        else
            BuildVolumeTable8(p, volume[half]);
    }
}

// A null sound frees the channel even while it plays, whereas a real sound is refused until the
// channel is stopped and has no end pending. On refusal nothing has changed, so the caller still
// owns the sound.
int CSoundManager::Attach(CWaveData* pSound, int nChannel) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!ValidChannel(nChannel))
        return SOUND_CHANNEL_EMPTY;
    TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    if (!pSound) {
        FreeChannel(nChannel);
        return SOUND_OK;
    }
    if (channel.bPlaying || channel.nEndCount)
        return SOUND_CHANNEL_BUSY;
    // Attaching the sound already there restarts its position and rebuilds its table; deleting it
    // here would leave the channel with a dangling pointer.
    if (channel.pSound != pSound)
        delete channel.pSound;
    channel.pSound = pSound;
    channel.dwPosition = 0;
    // Length in output frames: the sound's frames at the output's rate.
    const std::uint64_t frames = pSound->GetLength();
    const int outShift = RateCodeOf(m_nOutputFormat) >> 2;
    const int srcShift = RateCodeOf(pSound->GetFormat()) >> 2;
    // Rates differ by powers of two, so shifts convert the length: 1,000 frames at 11,025 Hz
    // become 4,000 at 44,100 Hz. Shifting up first in 64 bits keeps the precision, and the result
    // is capped to fit a DWORD.
    channel.dwLength = DWORD(std::min<std::uint64_t>((frames << outShift) >> srcShift, 0xFFFFFFFFu));
    BuildChannelTable(channel);
    return SOUND_OK;
}

CWaveData* CSoundManager::GetChannelSound(int nChannel) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return ValidChannel(nChannel) ? m_channels[std::size_t(nChannel)].pSound : nullptr;
}

int CSoundManager::Detach(int nChannel) {
    return Attach(nullptr, nChannel);
}

// The callback runs under the manager's lock when Start or Stop sends the event. It may call back
// in on the same thread, but other threads wait until it returns.
void CSoundManager::Notify(int nEvent, int nChannel) {
    if (m_pfnNotify && (m_nNotifyMask & nEvent))
        m_pfnNotify(this, nEvent, nChannel, m_pNotifyArgument);
}

int CSoundManager::Start(int nChannel) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_bOpen)
        return SOUND_NOT_OPEN;
    if (!ValidChannel(nChannel) || !m_channels[std::size_t(nChannel)].pSound)
        return SOUND_CHANNEL_EMPTY;
    TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    // Starting a channel that already plays succeeds without a second count or event. The position
    // is not touched, so a stopped channel resumes where it was.
    if (!channel.bPlaying) {
        channel.bPlaying = 1;
        channel.nEndCount = 0;
        if (++m_nPlaying == 1)
            m_nLastChannel = nChannel;
        Notify(SOUND_EVENT_START, nChannel);
    }
    return SOUND_OK;
}

void CSoundManager::LeavePlaying(int nChannel) {
    m_channels[std::size_t(nChannel)].bPlaying = 0;
    if (m_nPlaying > 0)
        --m_nPlaying;
    // With exactly one channel left playing, the scan finds its index, so m_nLastChannel names the
    // sole player. At zero it keeps its old value.
    if (m_nPlaying == 1) {
        for (int i = 0; i < m_nChannels; ++i)
            if (m_channels[std::size_t(i)].bPlaying)
                m_nLastChannel = i;
    }
}

int CSoundManager::Stop(int nChannel) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!ValidChannel(nChannel))
        return SOUND_CHANNEL_EMPTY;
    if (m_channels[std::size_t(nChannel)].bPlaying)
        LeavePlaying(nChannel);
    // Sent even if the channel was not playing, so every Stop on a valid channel reports an event
    // to a listener that asked for it.
    Notify(SOUND_EVENT_STOP, nChannel);
    return SOUND_OK;
}

void CSoundManager::ResetPlaying(int nChannel) {
    TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    if (channel.bPlaying)
        LeavePlaying(nChannel);
    if (channel.pSound)
        channel.pSound->Rewind();
    channel.dwPosition = 0;
}

int CSoundManager::Reset(int nChannel) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!ValidChannel(nChannel))
        return SOUND_CHANNEL_EMPTY;
    TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    if (channel.nEndCount)
        channel.nEndCount = 0; // the sound was rewound when it ended
    else
        ResetPlaying(nChannel);
    // ResetPlaying has already taken the channel off the count, so this call adds only the stop
    // event.
    return Stop(nChannel);
}

int CSoundManager::SetLoop(int nChannel, bool bLoop) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!ValidChannel(nChannel))
        return SOUND_CHANNEL_EMPTY;
    m_channels[std::size_t(nChannel)].bLoop = bLoop ? 1 : 0;
    return SOUND_OK;
}

bool CSoundManager::IsChannelActive(int nChannel) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!ValidChannel(nChannel))
        return false;
    const TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    return channel.bPlaying || channel.nEndCount;
}

bool CSoundManager::GetLoop(int nChannel) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return ValidChannel(nChannel) && m_channels[std::size_t(nChannel)].bLoop;
}

int CSoundManager::SetChannelVolume(int nChannel, int nBoth) {
    return SetChannelVolume(nChannel, nBoth, nBoth);
}

int CSoundManager::SetChannelVolume(int nChannel, int nLeft, int nRight) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Equal sides need only master volume control; different sides also need left-right control.
    // The base reports neither, so it refuses before looking at the channel.
    if (!HasVolumeControl(SOUND_VOLUME_MASTER) ||
        (nLeft != nRight && !HasVolumeControl(SOUND_VOLUME_LEFTRIGHT)))
        return SOUND_NO_VOLUME;
    if (!ValidChannel(nChannel))
        return SOUND_CHANNEL_EMPTY;
    TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    channel.nLeftVolume = std::int16_t(nLeft);
    channel.nRightVolume = std::int16_t(nRight);
    BuildChannelTable(channel);
    return SOUND_OK;
}

int CSoundManager::SetChannelBalance(int nChannel, int nBalance) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!ValidChannel(nChannel))
        return SOUND_CHANNEL_EMPTY;
    TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    const std::int16_t balance = std::int16_t(std::clamp(nBalance, -32768, 32767));
    // Balance turns down the opposite side: -1,000 lowers the right by 1,000, and 1,000 lowers the
    // left. The side leaned towards keeps its full volume.
    if (balance < 0) {
        channel.nRightBalance = balance;
        channel.nLeftBalance = 0;
    } else {
        channel.nLeftBalance = std::int16_t(-balance);
        channel.nRightBalance = 0;
    }
    // Passing the current volumes back rebuilds the table with the new balance. The unsigned casts
    // keep volumes above 32,767 from turning negative. If volume control is refused, the balance
    // stays stored and enters the table at its next build.
    return SetChannelVolume(nChannel, std::uint16_t(channel.nLeftVolume),
                            std::uint16_t(channel.nRightVolume));
}

int CSoundManager::GetChannelPosition(int nChannel, DWORD* pPosition) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!ValidChannel(nChannel))
        return SOUND_CHANNEL_EMPTY;
    if (pPosition)
        *pPosition = m_channels[std::size_t(nChannel)].dwPosition;
    return SOUND_OK;
}

TError CSoundManager::Reserved41() {
    return ERR_NOTIMPLEMENTED;
}

int CSoundManager::GetChannelLength(int nChannel, DWORD* pLength) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!ValidChannel(nChannel))
        return SOUND_CHANNEL_EMPTY;
    if (pLength)
        *pLength = m_channels[std::size_t(nChannel)].dwLength;
    return SOUND_OK;
}

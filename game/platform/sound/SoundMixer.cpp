/*
 * Runs a ring of device buffers: Play mixes and queues them all, and OnDone refills and requeues
 * each one the device returns until Stop sets m_bStopping. MixPass sums the playing buffers
 * through MixBuffer, adds the reverb, applies the master levels, clips into the output format and
 * passes a copy to the dump. Create must succeed before SetFormat, and SetFormat before Play.
 * m_nOutstanding counts the queued buffers, and Stop waits for it to reach zero before the device
 * is closed or the ring is rebuilt.
 */
#include "game/platform/sound/SoundMixer.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/File.h"

#include <algorithm>
#include <cstring>

namespace {

// The highest format code with a rate of the output (codes 12 to 15 name a
// rate the format record cannot hold).
constexpr TSampleFormat kLastFormat = 11;

// Derives the PCM fields from one format code. The block size is set before the byte rate, which
// is computed from it: 22,050 Hz 16-bit stereo gives 4 bytes a frame and 88,200 bytes a second.
WAVEFORMATEX WaveFormatOf(TSampleFormat format) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = IsStereoFormat(format) ? 2 : 1;
    f.nSamplesPerSec = SampleRateOf(format);
    f.nBlockAlign = WORD(BytesPerFrameOf(format));
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.wBitsPerSample = Is16BitFormat(format) ? 16 : 8;
    return f;
}

} // namespace

CSoundMixer::CSoundMixer() = default;

CSoundMixer::~CSoundMixer() {
    // The output closes first, so no completion callback can still be mixing the buffers freed
    // below. CloseOutput takes the lock itself and so has to run before the guard.
    CloseOutput();
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffers.clear();
}

int CSoundMixer::Create(UINT uDevice) {
    WAVEOUTCAPS caps{};
    if (waveOutGetDevCaps(uDevice, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return SOUNDMIX_FAILED;
    std::lock_guard<std::mutex> guard(m_lock);
    // Only the device number is kept. An output that is already open stays on its device until
    // SetFormat reopens it.
    m_uDevice = uDevice;
    m_bCreated = true;
    return SOUNDMIX_OK;
}

int CSoundMixer::GetCaps(TSoundCaps* pCaps) {
    if (!pCaps)
        return SOUNDMIX_BADPARAM;
    UINT device;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_bCreated)
            return SOUNDMIX_FAILED;
        device = m_uDevice;
    }
    WAVEOUTCAPS caps{};
    if (waveOutGetDevCaps(device, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return SOUNDMIX_FAILED;
    *pCaps = TSoundCaps{};
    // dwFormats bit n: rate n / 4, stereo bit 0 and 16-bit bit 1 of n % 4.
    for (int n = 0; n < 12; ++n) {
        // Flags gather over all rates, so they do not tell which combinations exist. Bit 6, for
        // example, is the second rate in 16-bit mono and sets the mono and 16-bit flags.
        if (!(caps.dwFormats & (1u << n)))
            continue;
        pCaps->dwFlags |= (n & 1) ? SOUNDCAPS_PRIMARYSTEREO : SOUNDCAPS_PRIMARYMONO;
        pCaps->dwFlags |= (n & 2) ? SOUNDCAPS_PRIMARY16BIT : SOUNDCAPS_PRIMARY8BIT;
    }
    return SOUNDMIX_OK;
}

int CSoundMixer::SetFormat(TSampleFormat format) {
    if (format < 0 || format > kLastFormat)
        return SOUNDMIX_BADFORMAT;
    bool wasPlaying;
    UINT device;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_bCreated)
            return SOUNDMIX_FAILED;
        if (m_hWaveOut && m_nFormat == format)
            return SOUNDMIX_OK;
        // Read before CloseOutput, whose Stop clears m_bPlaying; otherwise the output would never
        // be restarted below.
        wasPlaying = m_bPlaying;
        device = m_uDevice;
    }
    CloseOutput();
    const WAVEFORMATEX wf = WaveFormatOf(format);
    HWAVEOUT h = nullptr;
    // The mixer's address travels as the instance value, which CALLBACK_Done casts back. The lock
    // is not held during the call.
    if (waveOutOpen(&h, device, &wf, reinterpret_cast<DWORD_PTR>(&CALLBACK_Done),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        // CloseOutput has already cleared the handle, so the output stays closed: Play fails and
        // GetPassBytes gives 0 until a later SetFormat succeeds.
        std::lock_guard<std::mutex> guard(m_lock);
        m_nFormat = SAMPLEFORMAT_NONE;
        return SOUNDMIX_BADFORMAT;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hWaveOut = h;
        m_nFormat = format;
        // Scaling by the rate keeps a pass at about 23 ms: 256 frames at 11,025 Hz, 512 at 22,050
        // Hz. The ring of four then holds about 93 ms.
        m_dwPassFrames = SOUNDMIX_PASS_FRAMES_11K * RateMultiplierOf(format);
        const std::size_t sides = IsStereoFormat(format) ? 2 : 1;
        m_mix.assign(m_dwPassFrames * sides, 0);
        // The reverb send is mono, one sum per frame whatever the output, while m_mix and m_clip
        // hold one sample per side.
        m_send.assign(m_dwPassFrames, 0);
        m_clip.assign(m_dwPassFrames * sides, 0);
        const DWORD bytes = m_dwPassFrames * BytesPerFrameOf(format);
        for (int i = 0; i < SOUNDMIX_DEVICE_BUFFERS; ++i) {
            // Assigning may move the storage, so the header takes its pointer afterwards. The
            // vector must not be resized again while the header is prepared.
            m_deviceBuffers[i].assign(bytes, SilenceByteOf(format));
            m_headers[i] = WAVEHDR{};
            m_headers[i].lpData = reinterpret_cast<char*>(m_deviceBuffers[i].data());
            m_headers[i].dwBufferLength = bytes;
            m_headers[i].dwUser = DWORD_PTR(i);
            waveOutPrepareHeader(h, &m_headers[i], sizeof m_headers[i]);
        }
        m_reverb.SetRate(SampleRateOf(format));
        // The buffers' volume tables were built for the former output format.
        MarkTablesDirty();
    }
    if (wasPlaying)
        Play();
    return SOUNDMIX_OK;
}

TSampleFormat CSoundMixer::GetFormat() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nFormat;
}

DWORD CSoundMixer::GetOutputBytes() const {
    // GetPassBytes takes the lock, and the mutex is not recursive, so no guard may be held here.
    return GetPassBytes() * SOUNDMIX_DEVICE_BUFFERS;
}

DWORD CSoundMixer::GetPassFrames() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_dwPassFrames;
}

DWORD CSoundMixer::GetPassBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nFormat == SAMPLEFORMAT_NONE ? 0 : m_dwPassFrames * BytesPerFrameOf(m_nFormat);
}

int CSoundMixer::Play() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_hWaveOut)
        return SOUNDMIX_FAILED;
    if (m_bPlaying)
        return SOUNDMIX_OK;
    m_bPlaying = true;
    m_bStopping = false;
    for (int i = 0; i < SOUNDMIX_DEVICE_BUFFERS; ++i) {
        // Every pass mixed here moves the play cursors, so they run a whole ring ahead of what is
        // heard. OnDone needs the lock, so a buffer that returns early waits until the loop has
        // finished.
        MixPass(m_deviceBuffers[i].data());
        if (waveOutWrite(m_hWaveOut, &m_headers[i], sizeof m_headers[i]) == MMSYSERR_NOERROR)
            ++m_nOutstanding;
    }
    // With nothing queued no callback would ever come to keep the ring going, so the playing state
    // is withdrawn. If only some writes succeed, the ring runs on with those buffers.
    if (m_nOutstanding == 0) {
        m_bPlaying = false;
        return SOUNDMIX_FAILED;
    }
    return SOUNDMIX_OK;
}

int CSoundMixer::Stop() {
    HWAVEOUT h;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_bPlaying)
            return SOUNDMIX_OK;
        // Set before the reset; otherwise OnDone would refill and requeue each returned buffer and
        // the count would not settle at zero.
        m_bStopping = true;
        h = m_hWaveOut;
    }
    // The device hands every queued buffer back through the callback, which
    // takes the lock: it must not be held here.
    waveOutReset(h);
    std::unique_lock<std::mutex> guard(m_lock);
    // The count is tested under the lock, so buffers that came back before this wait began are not
    // missed.
    m_returned.wait(guard, [&] { return m_nOutstanding == 0; });
    m_bPlaying = false;
    m_bStopping = false;
    return SOUNDMIX_OK;
}

bool CSoundMixer::IsPlaying() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bPlaying;
}

void CSoundMixer::CloseOutput() {
    // A header cannot be unprepared while the device still has it queued, so the ring is drained
    // first.
    Stop();
    HWAVEOUT h;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        h = m_hWaveOut;
        // Cleared under the lock so that Play sees a closed output from here on, and a second
        // CloseOutput finds null and returns.
        m_hWaveOut = nullptr;
    }
    if (!h)
        return;
    for (WAVEHDR& header : m_headers)
        waveOutUnprepareHeader(h, &header, sizeof header);
    waveOutClose(h);
}

void CSoundMixer::CALLBACK_Done(HWAVEOUT, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR) {
    // The device also reports opening and closing through this callback; those messages carry no
    // header.
    if (uMsg != WOM_DONE)
        return;
    reinterpret_cast<CSoundMixer*>(dwInstance)->OnDone(reinterpret_cast<WAVEHDR*>(dwParam1));
}

void CSoundMixer::OnDone(WAVEHDR* pHeader) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The header's place in m_headers also selects its sample storage.
    const std::ptrdiff_t index = pHeader - m_headers;
    if (index < 0 || index >= SOUNDMIX_DEVICE_BUFFERS)
        return;
    // The buffer counts as returned before any requeue, so a failed write leaves it out of the
    // ring and Stop does not wait for it.
    if (m_nOutstanding > 0)
        --m_nOutstanding;
    if (m_bPlaying && !m_bStopping && m_hWaveOut) {
        MixPass(m_deviceBuffers[index].data());
        if (waveOutWrite(m_hWaveOut, pHeader, sizeof *pHeader) == MMSYSERR_NOERROR)
            ++m_nOutstanding;
    }
    m_returned.notify_all();
}

namespace {

// The dump file; its lock is taken inside the mixer's, never the other way.
std::mutex g_captureLock;
CFile* g_captureFile = nullptr;

// The write runs under g_captureLock, so SetSoundCaptureFile cannot return while a pass is still
// going to the old file. The caller holds the mixer's lock as well, so a slow write delays the
// sound.
void CapturePass(const std::uint8_t* data, DWORD bytes) {
    std::lock_guard<std::mutex> guard(g_captureLock);
    if (!g_captureFile || bytes == 0)
        return;
    DWORD done = 0;
    // A failing disk ends the dump rather than the sound.
    if (g_captureFile->Write(data, bytes, &done) != nullptr || done != bytes)
        g_captureFile = nullptr;
}

} // namespace

void SetSoundCaptureFile(CFile* file) {
    std::lock_guard<std::mutex> guard(g_captureLock);
    g_captureFile = file;
}

CFile* GetSoundCaptureFile() {
    std::lock_guard<std::mutex> guard(g_captureLock);
    return g_captureFile;
}

// Fills one device buffer, with silence when nothing plays. The reverb is added before the master
// levels so that they scale it too, and clipping comes last so that the sum of many buffers is cut
// only once, after the master attenuation.
void CSoundMixer::MixPass(std::uint8_t* pOut) {
    const int sides = IsStereoFormat(m_nFormat) ? 2 : 1;
    const std::size_t samples = std::size_t(m_dwPassFrames) * std::size_t(sides);
    std::fill(m_mix.begin(), m_mix.end(), 0);
    if (m_bReverb)
        std::fill(m_send.begin(), m_send.end(), 0);
    for (const std::unique_ptr<CSoundBuffer>& buffer : m_buffers)
        if (buffer->m_bPlaying)
            MixBuffer(*buffer, m_dwPassFrames);
    if (m_bReverb)
        m_reverb.Process(m_send.data(), m_mix.data(), sides, std::int32_t(m_dwPassFrames));

    // A mono output ignores the balance; both gains are then equal and only the first is used.
    const TSideLevels master = BalanceLevels(m_lVolume, sides == 2 ? m_lPan : 0);
    const std::int64_t gains[2] = {LevelToGain(master.lLeft), LevelToGain(master.lRight)};
    if (gains[0] != VOLUME_UNITY || gains[1] != VOLUME_UNITY) {
        // The product needs 64 bits: a sum of 524,288 at a gain of 4096 already gives 2^31, one
        // more than a 32-bit sample holds.
        for (std::size_t i = 0; i < samples; ++i)
            m_mix[i] = std::int32_t(std::int64_t(m_mix[i]) * gains[i % std::size_t(sides)] / VOLUME_UNITY);
    }
    if (Is16BitFormat(m_nFormat)) {
        ClipToOutput16(m_clip.data(), m_mix.data(), std::int32_t(samples));
        // Stored byte by byte because PCM wave data is little-endian whatever the host's order.
        for (std::size_t i = 0; i < samples; ++i)
            StoreLE16(pOut + 2 * i, std::uint16_t(m_clip[i]));
    } else {
        ClipToOutput8(pOut, m_mix.data(), std::int32_t(samples));
    }
    CapturePass(pOut, DWORD(samples * (Is16BitFormat(m_nFormat) ? 2 : 1)));
}

// Adds up to dwFrames output frames of one buffer to m_mix, and to m_send when the reverb is on.
// Each turn of the loop converts the piece up to the end of the buffer or of the pass, so a short
// looping buffer may go round several times. Notifications are given once, for the whole distance
// from the starting cursor.
void CSoundMixer::MixBuffer(CSoundBuffer& buffer, DWORD dwFrames) {
    const TSampleFormat source = buffer.m_nFormat;
    const int sides = IsStereoFormat(m_nFormat) ? 2 : 1;
    // Table and SendTable have to match the output format and the reverb state before the
    // converters read them.
    buffer.RebuildTables(m_nFormat, m_bReverb);
    TMixRoutine add = nullptr;
    TMixRoutine sendAdd = nullptr;
    ChooseConverters(m_nFormat, source, &add, nullptr, nullptr);
    // Dropping the stereo bit selects a converter that writes one sample per frame, the layout of
    // m_send.
    if (m_bReverb)
        ChooseConverters(TSampleFormat(m_nFormat & ~SAMPLEFORMAT_STEREO), source, &sendAdd, nullptr, nullptr);
    const DWORD align = buffer.GetBlockAlign();
    const DWORD sizeFrames = buffer.m_dwSize / align;
    const std::uint64_t sourceMul = RateMultiplierOf(source);
    const std::uint64_t outputMul = RateMultiplierOf(m_nFormat);
    // Rate-raising converters make whole groups of output frames per source frame.
    const DWORD group = outputMul > sourceMul ? DWORD(outputMul / sourceMul) : 1;
    std::uint8_t* data = buffer.m_data.data();

    const DWORD from = buffer.m_dwPlay;
    DWORD moved = 0;
    DWORD done = 0;
    while (done < dwFrames) {
        const DWORD pos = buffer.m_dwPlay / align;
        // Source frames become output frames by the ratio of the rates: with multipliers 2 for the
        // source and 1 for the output, 101 remaining frames give 50, which use up 100.
        const DWORD available = DWORD(std::uint64_t(sizeFrames - pos) * outputMul / sourceMul);
        DWORD n = std::min(dwFrames - done, available);
        n -= n % group;
        if (n > 0) {
            const DWORD used = DWORD(std::uint64_t(n) * sourceMul / outputMul);
            if (pos + used >= sizeFrames) {
                // The converters that raise the rate read one frame past the
                // piece: the buffer's first frame when it loops, else silence.
                if (buffer.m_bLooping)
                    std::memcpy(data + buffer.m_dwSize, data, std::min<DWORD>(align, buffer.m_dwSize));
                else
                    std::memset(data + buffer.m_dwSize, SilenceByteOf(source), align);
            }
            add(m_mix.data() + std::size_t(done) * std::size_t(sides), data + std::size_t(pos) * align,
                buffer.Table(), std::int32_t(n));
            if (sendAdd)
                sendAdd(m_send.data() + done, data + std::size_t(pos) * align, buffer.SendTable(),
                        std::int32_t(n));
            buffer.m_dwPlay += used * align;
            moved += used * align;
            done += n;
        }
        // The end of the buffer: less than one output frame of samples is left.
        const DWORD left = sizeFrames - buffer.m_dwPlay / align;
        // In that example one source frame remains, worth half an output frame. It is skipped but
        // still counted in moved, so notifications on its bytes are not lost.
        if (std::uint64_t(left) * outputMul / sourceMul == 0) {
            moved += left * align;
            buffer.m_dwPlay = 0;
            if (!buffer.m_bLooping) {
                // Position notifications go out before StopLocked gives the stop ones. The cursor
                // is already back at 0, so the next Play starts from the beginning.
                buffer.Notify(from, moved);
                buffer.StopLocked();
                return;
            }
        } else if (n == 0) {
            // The rest of the pass is shorter than one group, so neither done nor the cursor could
            // advance again.
            break;
        }
    }
    buffer.Notify(from, moved);
}

void CSoundMixer::MarkTablesDirty() {
    for (const std::unique_ptr<CSoundBuffer>& buffer : m_buffers)
        buffer->m_bTableDirty = true;
}

int CSoundMixer::SetVolume(LONG lLevel) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Applied to the sum in MixPass, so no buffer table needs rebuilding. Passes already queued
    // keep the old level.
    m_lVolume = std::clamp(lLevel, SOUNDLEVEL_SILENT, SOUNDLEVEL_FULL);
    return SOUNDMIX_OK;
}

LONG CSoundMixer::GetVolume() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lVolume;
}

int CSoundMixer::SetPan(LONG lBalance) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lPan = std::clamp(lBalance, SOUNDBALANCE_LEFT, SOUNDBALANCE_RIGHT);
    return SOUNDMIX_OK;
}

LONG CSoundMixer::GetPan() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lPan;
}

CSoundBuffer* CSoundMixer::CreateBuffer(DWORD dwFlags, TSampleFormat format, DWORD dwBytes) {
    // Only whole frames are accepted: 16-bit stereo needs a multiple of 4 bytes. The output need
    // not be open.
    if (format < 0 || format > kLastFormat || dwBytes == 0 || dwBytes % BytesPerFrameOf(format) != 0 ||
        (dwFlags & SOUNDBUFFER_PRIMARY))
        return nullptr;
    std::unique_ptr<CSoundBuffer> buffer(new CSoundBuffer(this, dwFlags, format, dwBytes));
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffers.push_back(std::move(buffer));
    // The list owns the buffer through a pointer, so the address returned stays valid when the
    // list grows, until ReleaseBuffer or the mixer's destructor.
    return m_buffers.back().get();
}

void CSoundMixer::ReleaseBuffer(CSoundBuffer* pBuffer) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The pointer is only compared, so null or an address not in the list is ignored.
    auto it = std::find_if(m_buffers.begin(), m_buffers.end(),
                           [&](const std::unique_ptr<CSoundBuffer>& b) { return b.get() == pBuffer; });
    if (it == m_buffers.end())
        return;
    (*it)->StopLocked();
    m_buffers.erase(it);
}

void CSoundMixer::SetListenerPosition(const TSoundVector& position, bool bDeferred) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The pending copy is updated by immediate settings too; otherwise a later CommitDeferred for
    // the orientation alone would bring back an old position.
    m_listenerPending.position = position;
    if (bDeferred)
        m_bListenerPending = true;
    else
        m_listener.position = position;
}

void CSoundMixer::SetListenerOrientation(const TSoundVector& front, const TSoundVector& top, bool bDeferred) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_listenerPending.front = front;
    m_listenerPending.top = top;
    if (bDeferred) {
        m_bListenerPending = true;
    } else {
        m_listener.front = front;
        m_listener.top = top;
    }
}

TSoundVector CSoundMixer::GetListenerPosition() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_listener.position;
}

void CSoundMixer::GetListenerOrientation(TSoundVector* pFront, TSoundVector* pTop) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (pFront)
        *pFront = m_listener.front;
    if (pTop)
        *pTop = m_listener.top;
}

void CSoundMixer::CommitDeferred() {
    // Held across the whole commit, so no mix pass hears only part of the new scene.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bListenerPending) {
        m_listener = m_listenerPending;
        m_bListenerPending = false;
    }
    for (const std::unique_ptr<CSoundBuffer>& buffer : m_buffers) {
        if (!buffer->m_b3DPending)
            continue;
        buffer->m_3d = buffer->m_3dPending;
        buffer->m_b3DPending = false;
        // The 3D place is part of the levels from which the tables are built.
        buffer->m_bTableDirty = true;
    }
}

DWORD CSoundMixer::GetSpeakerConfig() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_dwSpeakerConfig;
}

void CSoundMixer::SetSpeakerConfig(DWORD dwConfig) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Stored for GetSpeakerConfig; MixPass and MixBuffer do not read it.
    m_dwSpeakerConfig = dwConfig;
}

void CSoundMixer::EnableReverb(bool bEnable) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared only when going from off to on, so an old tail is not heard again, while enabling it
    // twice leaves the current tail alone.
    if (bEnable && !m_bReverb)
        m_reverb.Clear();
    m_bReverb = bEnable;
    // The reverb state decides whether a buffer needs a send table.
    MarkTablesDirty();
}

bool CSoundMixer::IsReverbEnabled() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bReverb;
}

void CSoundMixer::SetReverb(const TReverbParams& params) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_reverb.SetParams(params);
}

TReverbParams CSoundMixer::GetReverb() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reverb.GetParams();
}

HWAVEOUT CSoundMixer::GetWaveOut() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hWaveOut;
}

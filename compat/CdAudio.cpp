/*
 * Answers CD-audio MCI commands from a folder of WAVE files. FolderDrive is the command handler:
 * MCI_OPEN reads the folder into a track list, and later commands work on that list until the next
 * open. MCI_PLAY hands the list to the track output, which loads the sounds into memory and queues
 * them on a wave-out device. Pausing closes that device and keeps the byte position; resuming
 * opens it again and queues the rest. The drive is one shared object whose lock is held for the
 * whole of a command.
 */
#include "compat/CdAudio.h"

#include "compat/WaveOutDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

namespace {

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can be, hence the cast.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A track's sound, as the wave-out device takes it.
struct TTrackSound {
    WAVEFORMATEX format{};
    std::vector<BYTE> data;
};

// Reads a PCM WAVE file through SDL: false for anything else.
bool LoadTrack(const std::string& path, TTrackSound& sound) {
    SDL_AudioSpec wave{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wave, &buffer, &length))
        return false;
    const int bits = SDL_AUDIO_BITSIZE(wave.format);
    const bool fits = (bits == 8 || bits == 16) && !SDL_AUDIO_ISFLOAT(wave.format) && wave.channels >= 1 &&
                      wave.channels <= 2 && wave.freq > 0;
    if (fits) {
        sound.format.wFormatTag = WAVE_FORMAT_PCM;
        sound.format.nChannels = WORD(wave.channels);
        sound.format.nSamplesPerSec = DWORD(wave.freq);
        sound.format.wBitsPerSample = WORD(bits);
        // Bytes of one sample frame: 16-bit stereo gives 2 * 16 / 8 = 4, and at 44100 Hz the byte
        // rate below is 176400.
        sound.format.nBlockAlign = WORD(wave.channels * bits / 8);
        sound.format.nAvgBytesPerSec = sound.format.nSamplesPerSec * sound.format.nBlockAlign;
        sound.data.assign(buffer, buffer + length);
    }
    // The samples were copied above, so SDL's buffer is freed whether or not the format fits.
    SDL_FreeWAV(buffer);
    return fits;
}

// Block size and byte rate follow from these three fields and need no comparison.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

// The tracks from the first to the end of the disc, queued as one buffer
// each on one device; a track of another format than the first ends the run.
class CWaveOutCdOutput : public CCdTrackOutput {
public:
    ~CWaveOutCdOutput() override { Stop(); }

    bool Play(const std::vector<TCdTrack>& tracks, std::size_t first) override {
        // Besides silencing the old run, this empties m_sounds, by which the loop tells the first
        // track from later ones.
        Stop();
        for (std::size_t i = first; i < tracks.size(); ++i) {
            TTrackSound sound;
            // A file that does not load also ends the run; the tracks gathered before it still
            // play.
            if (!LoadTrack(tracks[i].path, sound) ||
                (!m_sounds.empty() && !SameFormat(sound.format, m_format)))
                break;
            if (m_sounds.empty())
                m_format = sound.format;
            m_sounds.push_back(std::move(sound.data));
        }
        if (m_sounds.empty())
            return false;
        m_played = 0;
        return Start();
    }

    void Stop() override {
        Close();
        m_sounds.clear();
        m_played = 0;
    }

    bool Pause() override {
        if (!m_device)
            return false;
        MMTIME time{};
        time.wType = TIME_BYTES;
        // The device counts from its own opening, so its position is added to the earlier
        // stretches: 10000 bytes before one pause and 5000 before the next make 15000. It must be
        // read before Close resets the device.
        if (waveOutGetPosition(m_device, &time, sizeof time) == MMSYSERR_NOERROR)
            m_played += time.u.cb;
        Close();
        return true;
    }

    // Refused while the device is open, that is while playing, and after Stop, which drops the
    // sounds.
    bool Resume() override { return !m_device && !m_sounds.empty() && Start(); }

private:
    // Opens the device and queues what is left after the bytes played.
    bool Start() {
        if (waveOutOpen(&m_device, WAVE_MAPPER, &m_format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            m_device = nullptr;
            return false;
        }
        std::uint64_t skip = m_played;
        for (std::vector<BYTE>& data : m_sounds) {
            // With tracks of 1000 and 800 bytes and 1200 played, the first is passed over, leaving
            // 200, and the second is queued from byte 200 with 600 to go.
            if (skip >= data.size()) {
                skip -= data.size();
                continue;
            }
            // Each header is a heap object of its own because the device keeps its address while
            // m_headers may reallocate. Its data pointer leads into m_sounds, which must stay
            // unchanged until Close.
            auto header = std::make_unique<WAVEHDR>();
            header->lpData = reinterpret_cast<char*>(data.data() + skip);
            header->dwBufferLength = DWORD(data.size() - skip);
            skip = 0;
            if (waveOutPrepareHeader(m_device, header.get(), sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
                waveOutWrite(m_device, header.get(), sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
                break;
            m_headers.push_back(std::move(header));
        }
        return true;
    }

    void Close() {
        if (!m_device)
            return;
        // The reset comes first because it gives back the queued buffers; a buffer still queued
        // can't be unprepared, and the device would refuse to close.
        waveOutReset(m_device);
        for (auto& header : m_headers)
            waveOutUnprepareHeader(m_device, header.get(), sizeof(WAVEHDR));
        m_headers.clear();
        waveOutClose(m_device);
        m_device = nullptr;
    }

    WAVEFORMATEX m_format{};
    std::vector<std::vector<BYTE>> m_sounds;
    std::vector<std::unique_ptr<WAVEHDR>> m_headers;
    HWAVEOUT m_device = nullptr;
    // Bytes played from the start of the first loaded track, summed over pauses; Start skips this
    // many.
    std::uint64_t m_played = 0;
};

// The installed folder drive.
struct TCdDrive {
    std::mutex lock;
    std::function<std::string()> folder;
    std::unique_ptr<CCdTrackOutput> output;
    std::vector<TCdTrack> tracks;
    bool open = false;
};

TCdDrive& Drive() {
    static TCdDrive drive;
    return drive;
}

constexpr MCIDEVICEID kDriveId = 1;

MCIERROR FolderDrive(MCIDEVICEID device, UINT message, DWORD flags, void* params) {
    TCdDrive& d = Drive();
    // The lock is not recursive and covers the folder callback and the output's calls, so neither
    // may lead back into this function.
    std::lock_guard<std::mutex> hold(d.lock);
    if (message == MCI_OPEN) {
        auto* open = static_cast<MCI_OPEN_PARMS*>(params);
        // Both flags together mean that lpstrDeviceType holds a numeric type id instead of a
        // string pointer, hence the integer comparison below.
        const bool byType = (flags & MCI_OPEN_TYPE) && (flags & MCI_OPEN_TYPE_ID);
        if (!open || !byType ||
            reinterpret_cast<std::uintptr_t>(open->lpstrDeviceType) != MCI_DEVTYPE_CD_AUDIO)
            return MCIERR_DEVICE_NOT_INSTALLED;
        d.tracks = d.folder ? ReadCdFolder(d.folder()) : std::vector<TCdTrack>{};
        if (d.tracks.empty())
            return MCIERR_DEVICE_NOT_INSTALLED;
        d.open = true;
        open->wDeviceID = kDriveId;
        return 0;
    }
    if (device != kDriveId || !d.open)
        return MCIERR_INVALID_DEVICE_ID;
    switch (message) {
    case MCI_CLOSE:
        // Closing the device leaves the disc playing.
        d.open = false;
        return 0;
    case MCI_SET:
        // Accepted without storing anything: lengths are reported in minutes and seconds whatever
        // time format was set.
        return 0;
    case MCI_STATUS: {
        auto* status = static_cast<MCI_STATUS_PARMS*>(params);
        if (!status || !(flags & MCI_STATUS_ITEM))
            return MCIERR_UNRECOGNIZED_COMMAND;
        if (status->dwItem == MCI_STATUS_NUMBER_OF_TRACKS) {
            status->dwReturn = d.tracks.size();
            return 0;
        }
        if (status->dwItem == MCI_STATUS_LENGTH && (flags & MCI_TRACK)) {
            if (status->dwTrack < 1 || status->dwTrack > d.tracks.size())
                return MCIERR_UNRECOGNIZED_COMMAND;
            // Minutes in the first byte, seconds in the second.
            const std::uint32_t seconds = d.tracks[status->dwTrack - 1].seconds;
            // A track of 225 seconds gives 3 | (45 << 8) = 11523. Minutes stop at 255 so that they
            // can't spill into the seconds byte.
            status->dwReturn = std::min<std::uint32_t>(seconds / 60, 255) | ((seconds % 60) << 8);
            return 0;
        }
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
    case MCI_PLAY: {
        auto* play = static_cast<MCI_PLAY_PARMS*>(params);
        // The track is the low byte of a tracks-minutes-seconds-frames time.
        const std::size_t track = play && (flags & MCI_FROM) ? (play->dwFrom & 0xFF) : 1;
        // Tracks count from 1 here but from 0 in the output, so track 3 plays index 2. Without
        // MCI_FROM the disc starts at track 1.
        if (track < 1 || track > d.tracks.size() || !d.output)
            return MCIERR_UNRECOGNIZED_COMMAND;
        return d.output->Play(d.tracks, track - 1) ? 0 : MCIERR_UNRECOGNIZED_COMMAND;
    }
    case MCI_STOP:
        if (d.output)
            d.output->Stop();
        return 0;
    case MCI_PAUSE:
        return d.output && d.output->Pause() ? 0 : MCIERR_UNRECOGNIZED_COMMAND;
    case MCI_RESUME:
        return d.output && d.output->Resume() ? 0 : MCIERR_UNRECOGNIZED_COMMAND;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

} // namespace

std::unique_ptr<CCdTrackOutput> MakeWaveOutCdOutput() {
    return std::make_unique<CWaveOutCdOutput>();
}

std::vector<TCdTrack> ReadCdFolder(const std::string& hostFolder) {
    std::vector<TCdTrack> tracks;
    std::error_code error;
    if (hostFolder.empty() || !std::filesystem::is_directory(hostFolder, error))
        return tracks;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(hostFolder, error))
        if (entry.is_regular_file(error) && Lower(entry.path().extension().string()) == ".wav")
            files.push_back(entry.path());
    // Directory order is unspecified, and a track's number is its place in this list. Names
    // compare character by character, so track10.wav sorts before track2.wav unless the numbers
    // are padded with zeros.
    std::sort(files.begin(), files.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return Lower(a.filename().string()) < Lower(b.filename().string());
    });
    for (const std::filesystem::path& file : files) {
        TTrackSound sound;
        // A file left out takes no number, so the tracks after it move up by one.
        if (!LoadTrack(file.string(), sound))
            continue;
        const std::uint64_t rate = std::max<DWORD>(sound.format.nAvgBytesPerSec, 1);
        // Rounded up to whole seconds: 176401 bytes at 176400 a second count as 2.
        tracks.push_back({file.string(), std::uint32_t((sound.data.size() + rate - 1) / rate)});
    }
    return tracks;
}

void InstallCdAudioFolder(std::function<std::string()> folder, std::unique_ptr<CCdTrackOutput> output) {
    RemoveCdAudioFolder();
    {
        TCdDrive& d = Drive();
        std::lock_guard<std::mutex> hold(d.lock);
        d.folder = std::move(folder);
        d.output = std::move(output);
    }
    // Set last, so that the first command finds the folder and the output in place.
    SetMciBackend(FolderDrive);
}

void RemoveCdAudioFolder() {
    // Detached before the lock is taken; a command already running in FolderDrive holds that lock,
    // and the teardown waits for it.
    SetMciBackend(nullptr);
    TCdDrive& d = Drive();
    std::lock_guard<std::mutex> hold(d.lock);
    if (d.output)
        d.output->Stop();
    d.output.reset();
    d.tracks.clear();
    d.folder = nullptr;
    d.open = false;
}

/*
 * Drives an audio CD through MCI commands, each public operation opening the device, sending its
 * commands and closing it again on every path. The track count and lengths are read once at
 * construction and kept, so GetTrackLength answers from memory without touching the device. One
 * status block and one open block are allocated for the object's life and reused by the calls.
 */
#include "game/platform/support/CDPlayer.h"

#include "game/platform/support/DebugLog.h"
#include "game/platform/support/SupportMemory.h"

CCDPlayer::CCDPlayer()
    : m_trackCount(0), m_trackLengths(nullptr),
      m_status(static_cast<MCI_STATUS_PARMS*>(SupportAlloc(sizeof(MCI_STATUS_PARMS)))),
      m_open(static_cast<MCI_OPEN_PARMS*>(SupportAlloc(sizeof(MCI_OPEN_PARMS)))) {
    if (m_status)
        *m_status = MCI_STATUS_PARMS{};
    if (m_open)
        *m_open = MCI_OPEN_PARMS{};
    // Runs last because it uses both parameter blocks. Its result is dropped: without a disc or
    // device the count stays 0 and no lengths are held.
    ReadTracks();
}

CCDPlayer::~CCDPlayer() {
    SupportFree(m_trackLengths);
    SupportFree(m_status);
    SupportFree(m_open);
}

bool CCDPlayer::OpenDevice(MCIDEVICEID* device) {
    // This is the one test for failed allocations. ReadTracks uses m_status without a check
    // because it goes on only after this has succeeded.
    if (m_open && m_status) {
        *m_open = MCI_OPEN_PARMS{};
        // With MCI_OPEN_TYPE_ID the type field carries a numeric device id in place of a string
        // pointer, hence the cast.
        m_open->lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
        if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, m_open) == 0) {
            *device = m_open->wDeviceID;
            return true;
        }
    }
    DebugLogPrintf("Couldn't open CD player\n");
    return false;
}

void CCDPlayer::CloseDevice(MCIDEVICEID device) {
    MCI_GENERIC_PARMS close{};
    mciSendCommand(device, MCI_CLOSE, 0, &close);
}

bool CCDPlayer::SetTrackTimeFormat(MCIDEVICEID device) {
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    return mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT, &set) == 0;
}

int CCDPlayer::ReadTracks() {
    MCIDEVICEID device = 0;
    // A failure here or at the track count returns before the members change, so the results of an
    // earlier read survive.
    if (!OpenDevice(&device))
        return 1;
    *m_status = MCI_STATUS_PARMS{};
    m_status->dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
    if (mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, m_status) != 0) {
        DebugLogPrintf("Error getting number of tracks\n");
        CloseDevice(device);
        return 1;
    }
    m_trackCount = static_cast<std::uint16_t>(m_status->dwReturn);
    if (m_trackCount != 0) {
        SupportFree(m_trackLengths);
        // If this allocation fails the count is kept but the loop does not run, and GetTrackLength
        // then answers 1 for every track.
        m_trackLengths = static_cast<std::uint16_t*>(SupportAlloc(m_trackCount * sizeof(std::uint16_t)));
        for (std::uint32_t track = 1; m_trackLengths && track <= m_trackCount; ++track) {
            m_status->dwItem = MCI_STATUS_LENGTH;
            m_status->dwTrack = track;
            m_status->dwReturn = 0;
            std::uint16_t length = 0;
            // A track whose length cannot be read is stored as 0 and the loop goes on with the
            // next.
            if (mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, m_status) == 0) {
                // Minutes in the first byte, seconds in the second.
                std::uint32_t minutes = m_status->dwReturn & 0xFF;
                std::uint32_t seconds = (m_status->dwReturn >> 8) & 0xFF;
                // A return value of 0x1E03 means 3 minutes and 30 seconds, stored as 210. The
                // largest possible result, 255 * 60 + 255 = 15555, fits 16 bits.
                length = static_cast<std::uint16_t>(seconds + 60 * minutes);
            }
            m_trackLengths[track - 1] = length;
        }
    }
    CloseDevice(device);
    return 0;
}

int CCDPlayer::PlayTrack(int track) {
    MCIDEVICEID device = 0;
    if (!OpenDevice(&device))
        return 1;
    if (!SetTrackTimeFormat(device)) {
        CloseDevice(device);
        return 1;
    }
    MCI_PLAY_PARMS play{};
    // In TMSF the low byte is the track and the higher bytes are minute, second and frame; leaving
    // those 0 starts at the beginning of the track. SetTrackTimeFormat must have succeeded first,
    // or the number would be read in another format.
    play.dwFrom = static_cast<DWORD>(track) & 0xFF;
    // Without MCI_TO no end position is given, so play is not limited to this track.
    if (mciSendCommand(device, MCI_PLAY, MCI_FROM, &play) != 0) {
        DebugLogPrintf("Error playing track\n");
        CloseDevice(device);
        return 1;
    }
    CloseDevice(device);
    return 0;
}

int CCDPlayer::StopTrack() {
    MCIDEVICEID device = 0;
    if (!OpenDevice(&device))
        return 1;
    if (!SetTrackTimeFormat(device)) {
        CloseDevice(device);
        return 1;
    }
    MCI_GENERIC_PARMS stop{};
    if (mciSendCommand(device, MCI_STOP, MCI_WAIT, &stop) != 0) {
        DebugLogPrintf("Error playing track\n");
        CloseDevice(device);
        return 1;
    }
    CloseDevice(device);
    return 0;
}

int CCDPlayer::GetTrackLength(int track, std::uint32_t* seconds) const {
    if (!m_trackLengths || track < 1 || track > m_trackCount || !seconds)
        return 1;
    *seconds = m_trackLengths[track - 1];
    return 0;
}

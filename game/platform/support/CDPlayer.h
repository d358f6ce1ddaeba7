// CD-audio track player over the media-control layer. The device is opened
// for every call and closed again; failures answer 1 and write a line to the
// debug log. Closing the device does not stop the disc.
#pragma once

#include "compat/Mci.h"

#include <cstdint>

class CCDPlayer {
public:
    // Reads the disc's tracks.
    CCDPlayer();
    ~CCDPlayer();
    CCDPlayer(const CCDPlayer&) = delete;
    CCDPlayer& operator=(const CCDPlayer&) = delete;

    // Reads the number of tracks and each track's length; 0 or 1.
    int ReadTracks();
    // Starts playing from a track (1-based) without waiting; 0 or 1.
    int PlayTrack(int track);
    // Stops the disc; 0 or 1.
    int StopTrack();
    // Length of a track in seconds; 1 for a track outside 1 to the count or
    // when no lengths are held, else 0.
    int GetTrackLength(int track, std::uint32_t* seconds) const;
    std::uint16_t GetTrackCount() const { return m_trackCount; }

private:
    // Opens the CD-audio device; false (with the log line) when it cannot.
    bool OpenDevice(MCIDEVICEID* device);
    void CloseDevice(MCIDEVICEID device);
    bool SetTrackTimeFormat(MCIDEVICEID device);

    std::uint16_t m_trackCount;
    std::uint16_t* m_trackLengths;
    MCI_STATUS_PARMS* m_status;
    MCI_OPEN_PARMS* m_open;
};

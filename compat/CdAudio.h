// The CD drive of this platform. The game's CD-audio music talks to a drive
// through mciSendCommand (open, track count and lengths, time format, play
// from a track, stop, pause, close); here "the CD" is a folder of audio
// tracks: the WAVE files in it, in the order of their names (Track01.wav,
// Track02.wav ...). Installed, the folder answers those commands and its
// tracks sound through a track output: the wave-out device in the program
// (the SDL output in a window, the null device headless), a recording one
// in tests.
#pragma once

#include "compat/Mci.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One track of the folder: its host path and length in seconds.
struct TCdTrack {
    std::string path;
    std::uint32_t seconds = 0;
};

// Where the disc sounds. Play starts the tracks from `first` (an index into
// `tracks`) to the end of the disc, one after the other, in place of
// whatever played; Stop ends it; Pause holds it and Resume goes on from
// where it held. Each answers false when it could not.
class CCdTrackOutput {
public:
    virtual ~CCdTrackOutput() = default;
    virtual bool Play(const std::vector<TCdTrack>& tracks, std::size_t first) = 0;
    virtual void Stop() = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
};

// The output through the wave-out device.
std::unique_ptr<CCdTrackOutput> MakeWaveOutCdOutput();

// The WAVE files of a host folder, in name order, with their lengths; a file
// that is no PCM WAVE is left out. Empty when the folder is missing.
std::vector<TCdTrack> ReadCdFolder(const std::string& hostFolder);

// Makes a folder the CD-audio device of mciSendCommand, its tracks sounding
// through `output`. `folder` names the host folder at each open, where the
// folder is read again, as a drive reads its disc.
void InstallCdAudioFolder(std::function<std::string()> folder, std::unique_ptr<CCdTrackOutput> output);
// Stops the disc and puts back the default (no drive).
void RemoveCdAudioFolder();

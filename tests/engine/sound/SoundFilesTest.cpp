// Wave sounds and MIDI files opened by name through the file system.
#include "engine/files/Vfs.h"
#include "engine/sound/MidiStream.h"
#include "engine/sound/WaveSound.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct TOpened {
    std::string path;
    DWORD mode;
};

std::map<std::string, std::vector<std::uint8_t>> g_files;
std::vector<TOpened> g_opened;

// The call is recorded before the lookup, so a failed open shows up in g_opened too. Each hit
// hands out a new file object over its own copy of the bytes, so one map entry can be opened
// repeatedly.
CFile* OpenFromMap(const char* path, DWORD mode, TError* error) {
    g_opened.push_back({path, mode});
    auto it = g_files.find(path);
    if (it == g_files.end()) {
        if (error)
            *error = ERR_FILE_FILENOTFOUND;
        return nullptr;
    }
    return new CBytesFile(it->second);
}

// Serves the files of g_files through the file system's open entry point.
struct SoundFilesTest : ::testing::Test {
    void SetUp() override {
        g_files.clear();
        g_opened.clear();
        // The open hook and the MIDI backend are global, so TearDown has to put both back, or
        // later tests would look for their files in an empty map.
        GetVfsEntryPoints().pfnOpen = &OpenFromMap;
        MidiOutSetBackend(EMidiBackend::Null);
    }
    void TearDown() override {
        ResetVfsEntryPoints();
        MidiOutSetBackend(EMidiBackend::Synth);
        g_files.clear();
    }
};

} // namespace

TEST_F(SoundFilesTest, WaveSoundOpensByName) {
    TWaveDesc desc;
    desc.data = Samples16(Ramp16(64));
    g_files["SOUND\\click.wav"] = MakeWave(desc);
    CWaveSound sound;
    ASSERT_EQ(sound.Load("SOUND\\click.wav", 0xA0000, 1, 0, WAVE_WHOLE_LENGTH), 1);
    EXPECT_TRUE(sound.IsLoaded());
    EXPECT_STREQ(sound.GetName(), "SOUND\\click.wav");
    EXPECT_EQ(sound.GetLength(), 64u);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].mode, DWORD(FILEMODE_READ | FILEMODE_SHAREREAD));

    // A failed load on an object that already holds a sound leaves it empty: the earlier 64 frames
    // are gone as well.
    EXPECT_EQ(sound.Load("SOUND\\none.wav", 0xA0000, 1, 0, WAVE_WHOLE_LENGTH), 0);
    EXPECT_FALSE(sound.IsLoaded());
    EXPECT_STREQ(sound.GetLoadError(), "Fail to create CWaveSound object,file not found -  %s\n");
    EXPECT_EQ(sound.GetLength(), 0u);
}

TEST_F(SoundFilesTest, MidiPlayerOpensByName) {
    // One track: a note, then the end of the track.
    const std::vector<std::uint8_t> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0,    0,  0,   1, 0,    96,   'M',
                                           'T', 'r', 'k', 0,   0, 0, 8, 0, 0x90, 60, 100, 0, 0xFF, 0x2F, 0};
    // The header says format 0, one track and 96 ticks per quarter note. The track's 8 bytes are a
    // note-on and the end-of-track event, both with delta time 0, so one short advance passes them
    // both.
    g_files["MUSIC\\song.mid"] = smf;
    CMidiStream player("MUSIC\\song.mid", nullptr, 0, 0);
    EXPECT_EQ(player.GetStatus(), MIDI_STATUS_READY);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].mode, DWORD(FILEMODE_READ));
    EXPECT_EQ(player.SetDevice(-1), 0);
    EXPECT_EQ(player.Play(), 0);
    std::vector<TNullMidiEvent> events;
    NullMidiStreamAdvance(player.GetHandle(), 10, &events);
    ASSERT_EQ(events.size(), 1u);
    // The status is in the low byte: 0x90, then note 0x3C = 60, then velocity 0x64 = 100. The end
    // of the track adds no entry.
    EXPECT_EQ(events[0].dwEvent, 0x00643C90u);
    EXPECT_EQ(player.GetState(), MIDI_STATE_READY);

    // A missing file does not stop the construction; the status tells of it, and Play answers 1
    // where success is 0.
    CMidiStream missing("MUSIC\\none.mid", nullptr, 0, 0);
    EXPECT_EQ(missing.GetStatus(), MIDI_STATUS_READFAIL);
    EXPECT_EQ(missing.Play(), 1);
}

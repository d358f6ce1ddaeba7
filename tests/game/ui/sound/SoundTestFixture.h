// The sound tests' world: the object fixture's world over the starter
// content (its sounds and sound priorities), the null wave-out device as the
// sound output and the null MIDI device for the music. Nothing is heard
// until a test moves the output's play cursor.
#pragma once

#include "compat/MidiStreamDevice.h"
#include "compat/WaveOutDevice.h"
#include "game/platform/sound/DSoundOut.h"
#include "game/ui/sound/Music.h"
#include "game/ui/sound/QuorSound.h"
#include "game/ui/sound/SoundChannels.h"
#include "game/ui/sound/SoundOptions.h"
#include "gamedata/defs/SoundDefs.h"
#include "tests/game/platform/sound/SoundDeviceTestUtil.h"
#include "tests/support/NullSoundDevices.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

class CSoundWorldTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        UseNullSoundDevices();
        ASSERT_EQ(LoadSoundDefs(), 0);
        ResetSoundOptions();
        TSoundOptions& o = GetSoundOptions();
        o.sound = 1;
        o.soundOn = true;
        o.use3DMixer = 0;
    }
    void TearDown() override {
        DoneSound();
        StopMusic();
        DoneMusic();
        FreeGameSongList();
        ResetSoundOptions();
        FreeSoundDefs();
        UseMachineSoundDevices();
        CObjectWorldTest::TearDown();
    }
    // Starts the one sound system with the options as the test set them;
    // the view is 640 x 480.
    CSoundSystem& StartSound() {
        EXPECT_EQ(InitSound(), 0u);
        CSoundSystem* system = GetSoundSystem();
        if (system)
            system->SetViewSize(640, 480);
        return *system;
    }
    // Plays the output until the channel ended and its end was taken.
    static bool PlayUntilFree(CSoundSystem& system, int channel) {
        CDSoundOut* mixer = system.GetMixer();
        for (int pass = 0; pass < 2000 && system.GetChannel(channel).sound; ++pass) {
            NullWaveOutPlay(mixer->GetMixer()->GetWaveOut(), mixer->GetMixer()->GetPassBytes());
            for (int i = 0; i < mixer->GetChannelCount(); ++i)
                mixer->WaitForChannelThread(i);
            system.Pump();
        }
        return system.GetChannel(channel).sound == nullptr;
    }
};

// Sounds of the starter content.
inline constexpr const char* kAttackSound = "SOUND\\notify\\attack.wav";
inline constexpr const char* kBuiltSound = "SOUND\\notify\\bldgdone.wav";
inline constexpr const char* kReadySound = "SOUND\\notify\\unitdone.wav";
inline constexpr const char* kChatSound = "SOUND\\notify\\chat.wav";

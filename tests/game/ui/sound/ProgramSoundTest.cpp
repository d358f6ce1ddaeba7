// The real program, started as main starts it on a saved game of a starter
// map with the starter's settings (sound and music on): its start-up starts
// the sound system over SDL audio and the MIDI player, a unit of the local
// player speaks through the object core's sound seam, the country's ambient
// sound plays, the songs play, and everything is let go of at the end.
#include "compat/MidiStreamDevice.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/sound/GameMidiStream.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/Notifications.h"
#include "game/ui/sound/Music.h"
#include "game/ui/sound/SoundChannels.h"
#include "game/ui/sound/SoundOptions.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class ProgramSoundTest : public CProgramRunTest {
protected:
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }
    // The units of the local kingdom speak as when the player selects them,
    // until one is heard (one inside a building or under fog is not).
    static bool LocalUnitSpeaks(CSoundSystem& sound) {
        ObjList* units = GetKingdomUnits(GetGameSettings().localKingdom);
        if (!units)
            return false;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* unit = units->First(it); unit; unit = units->Next(it)) {
            const std::uint32_t before = sound.GetStartedCount();
            unit->PlayObjectSound(nullptr, "unit_select", 1, unit->GetHandle(), 0, 0);
            if (sound.GetStartedCount() > before)
                return true;
        }
        return false;
    }

    CTempFolder m_folder;
};

// The wave sounds go out through SDL audio (its dummy driver here); the
// songs through the null MIDI device, as SDL's dummy driver opens one output
// at a time (a desktop's sound server takes both at once).
TEST_F(ProgramSoundTest, TheProgramPlaysUnitSoundsAndMusic) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    MidiOutSetBackend(EMidiBackend::Null);
    bool spoke = false;
    bool songPlayed = false;
    bool ambient = false;
    std::uint16_t taunts = 0;
    ESoundMixerKind mixer = ESoundMixerKind::None;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CSoundSystem* sound = GetSoundSystem();
                      if (!GetGameSessionState().gameExists || !sound)
                          return false;
                      taunts = g_wTauntDefCount;
                      mixer = sound->GetMixerKind();
                      spoke = spoke || LocalUnitSpeaks(*sound);
                      // The view's ambient timer, as it comes every ten seconds.
                      ambient = ambient || PlayAmbientSound();
                      songPlayed = songPlayed || IsSongPlaying();
                      return spoke && songPlayed && ambient;
                  }),
              0);
    MidiOutSetBackend(EMidiBackend::Synth);
    EXPECT_EQ(mixer, ESoundMixerKind::Direct);
    EXPECT_TRUE(spoke);
    EXPECT_TRUE(songPlayed);
    EXPECT_TRUE(ambient);
    EXPECT_EQ(GetCurrentSongFile().rfind("MUSIC\\", 0), 0u);
    EXPECT_EQ(taunts, 10);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    // Everything is let go of at the end.
    EXPECT_EQ(GetSoundSystem(), nullptr);
    EXPECT_EQ(GetMusicPlayer(), nullptr);
}

} // namespace
